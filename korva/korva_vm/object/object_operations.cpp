/*
 * Gives access to the Agent's operations table, stopping the program when none is installed, and
 * holds two helpers that can work without one. Truthiness is decided from the value's tag and
 * stored data, so it runs no script.
 */
#include "korva/korva_vm/object/object_operations.h"

#include <cmath>
#include <string>

#include "korva/korva_vm/string/strings.h"

namespace korva {

[[noreturn]] void object_operation_missing(std::string_view name) {
    std::string message = "object model operation missing: ";
    message.append(name);
    panic(message);
}

const ObjectOperations& object_operations(const Agent& agent) {
    if (!agent.object_operations) object_operation_missing("the operations table");
    return *agent.object_operations;
}

bool to_boolean(const Agent& agent, Value value) {
    switch (value.tag()) {
        case Tag::Undefined:
        case Tag::Null:
            return false;
        case Tag::Boolean:
            return value.as_boolean();
        case Tag::SmallString:
            return value.small_string_length() != 0;
        case Tag::String:
            return true;  // heap strings hold 8 bytes or more
        case Tag::Integer:
            return value.payload() != 0;
        // The comparison with 0 also catches -0, and NaN needs its own test because it equals
        // nothing.
        case Tag::SmallF64: {
            double d = value.small_f64();
            return !(d == 0 || std::isnan(d));
        }
        case Tag::Number: {
            double d = agent.heap.numbers[NumberIndex{value.heap_index()}];
            return !(d == 0 || std::isnan(d));
        }
        case Tag::SmallBigInt:
            return value.payload() != 0;
        case Tag::BigInt:
            return true;  // a heap BigInt is never zero
        default:
            return true;
    }
}

PropertyKey property_key_from_string(Agent& agent, Value name) {
    // Reads the pointer directly instead of through object_operations, which would panic without a
    // table. With the table's converter "7" becomes the integer key 7; without it the key stays a
    // string.
    if (agent.object_operations && agent.object_operations->key_from_string)
        return agent.object_operations->key_from_string(agent, name);
    return PropertyKey{name};
}

}  // namespace korva
