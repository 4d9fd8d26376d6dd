// Array iterator objects: entries, keys and values make them, and
// %ArrayIteratorPrototype%.next advances them.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_iterator.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Primitives are refused, not wrapped.
JsResult<Value> create_array_iterator(Agent& agent, Value this_value, ArrayIterationKind kind) {
    // Only object-ness is checked, so a plain object with a length is accepted as readily as an
    // array, while a string such as "abc" gets the TypeError.
    if (!this_value.is_object()) return fail(type_error(agent, messages::kExpectedThisObject));
    return ArrayIterator::create(agent, this_value, 0, kind);
}

}  // namespace

JsResult<Value> array_prototype_entries(Agent& agent, Value this_value, std::span<Value>, Value) {
    return create_array_iterator(agent, this_value, ArrayIterationKind::Entries);
}

JsResult<Value> array_prototype_keys(Agent& agent, Value this_value, std::span<Value>, Value) {
    return create_array_iterator(agent, this_value, ArrayIterationKind::Keys);
}

JsResult<Value> array_prototype_values(Agent& agent, Value this_value, std::span<Value>, Value) {
    return create_array_iterator(agent, this_value, ArrayIterationKind::Values);
}

JsResult<Value> array_iterator_prototype_next(Agent& agent, Value this_value, std::span<Value>,
                                              Value) {
    // The tag is tested before heap_index() is read, because step receives only a bare index and
    // no longer sees what kind of value it came from.
    if (this_value.tag() != Tag::ArrayIterator)
        return fail(type_error(agent, messages::kArrayIteratorExpected));
    // Three outcomes come back: an error, an optional without a value once the iterator is
    // finished, or the next value.
    JsResult<std::optional<Value>> step = ArrayIterator::step(agent, this_value.heap_index());
    KORVA_RETURN_IF_ERROR(step);
    const uint32_t realm = current_realm(agent);
    // The test is on the optional, not on the value inside it. An optional that holds undefined
    // takes the last line and reports done as false.
    if (!*step) return create_iter_result_object(agent, realm, Value::undefined(), true);
    // The first star opens the result and the second the optional, which the line above has shown
    // to be filled.
    return create_iter_result_object(agent, realm, **step, false);
}

}  // namespace korva
