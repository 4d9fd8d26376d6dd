/*
 * Turns a value into the text a function is named by, such as "[foo]" for a symbol described as
 * foo. Strings and symbols are settled at once; other values are converted with the Vm parked.
 */
#include "korva/korva_vm/interpreter/vm_calls_naming.h"

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

JsResult<Value> function_name_text(Agent& agent, Vm& vm, Value value) {
    if (value.is_string()) return value;
    if (value.is_symbol()) {
        const Value description = agent.heap.symbols[SymbolIndex{value.heap_index()}].description;
        if (description.is_empty()) return Value::empty_string();
        const Value opened = String::concat(agent, Value::small_string("["), description);
        return String::concat(agent, opened, Value::small_string("]"));
    }
    park_vm(agent, vm);
    auto text = to_string(agent, value);
    // Runs before the result is looked at, so a failed conversion also leaves the Vm unparked.
    unpark_vm(agent, vm);
    return text;
}

}  // namespace korva
