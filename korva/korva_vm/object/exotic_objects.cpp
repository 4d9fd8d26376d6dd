/*
 * Both makers append a record to its heap table, charge its fixed size to the agent and return a
 * handle tagged with the record's one-based index.
 */
#include "korva/korva_vm/object/exotic_objects.h"

#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"

namespace korva {

Value create_primitive_object(Agent& agent, Value primitive) {
    // The 0 stands for "no backing object"; a definition that needs one creates it later.
    auto index = agent.heap.exotics.primitive_objects.push(
        PrimitiveObjectRecord{primitive, 0, current_realm(agent)});
    agent.add_allocated(kPrimitiveObjectRecordBytes);
    return Value::heap(Tag::PrimitiveObject, index.one_based);
}

Value create_promise_finally_function(Agent& agent, const PromiseFinallyFunctionRecord& record) {
    auto index = agent.heap.functions.finally_functions.push(record);
    agent.add_allocated(kFinallyFunctionRecordBytes);
    const Value function = Value::heap(Tag::BuiltinPromiseFinallyFunction, index.one_based);
    Object::keep_running_realm_prototype(agent, function);
    return function;
}

}  // namespace korva
