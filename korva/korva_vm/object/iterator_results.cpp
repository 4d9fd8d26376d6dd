/*
 * Reads the result of an iterator's next method as either done or a value, and builds such result
 * objects for the engine. Reading first looks both properties up through the object's shape and
 * falls back to full property reads when that does not settle the answer. Full reads may run
 * script and collect, so the result is rooted for that path.
 */
#include "korva/korva_vm/object/iterator_results.h"

#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/propagate/propagate.h"

namespace korva {

JsResult<std::optional<Value>> iterator_result_done_and_value(Agent& agent, Value result) {
    if (!result.is_object())
        return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                        "Iterator returned a non-object result"));
    const PropertyKey done_key = PropertyKey::from_string(Value::small_string("done"));
    const PropertyKey value_key = PropertyKey::from_string(Value::small_string("value"));
    // The usual result: a small ordinary object holding both as data.
    if (std::optional<Value> done =
            OrdinaryObject::find_small_shape_value(agent, result, done_key)) {
        if (to_boolean(agent, *done)) return std::optional<Value>{};
        if (std::optional<Value> value =
                OrdinaryObject::find_small_shape_value(agent, result, value_key))
            return std::optional<Value>{*value};
    }
    // This path is also reached when the shape lookup found a false "done" but no "value"; "done"
    // is then read a second time. A getter or Proxy may run script here and the collector may move
    // the object, so the second read takes the result from the root, not from the parameter.
    RootScope scope(agent);
    ScopedValue root = ScopedValue::scope(agent, result);
    JsResult<Value> done = get(agent, result, done_key);
    KORVA_RETURN_IF_ERROR(done);
    // A done result answers before "value" is touched, so a getter on "value" does not run.
    if (to_boolean(agent, *done)) return std::optional<Value>{};
    JsResult<Value> value = get(agent, root.get(agent), value_key);
    KORVA_RETURN_IF_ERROR(value);
    return std::optional<Value>{*value};
}

JsResult<Value> create_iter_result_object(Agent& agent, uint32_t realm, Value value, bool done) {
    Value prototype = agent.heap.realms[RealmIndex{realm}].object_prototype;
    uint32_t object = create_empty_object(agent, prototype);
    Value owner = OrdinaryObject::value_of(object);
    // The two pushes follow the transitions "value", "done" from the
    // prototype's root shape, so every result shares one shape.
    const PropertyKey value_key = PropertyKey::from_string(Value::small_string("value"));
    const PropertyKey done_key = PropertyKey::from_string(Value::small_string("done"));
    if (auto r = PropertyStorage::push(agent, object, owner, value_key, value, ElementDescriptor{});
        !r)
        return fail(throw_allocation_error(agent, r.error()));
    if (auto r = PropertyStorage::push(agent, object, owner, done_key, Value::boolean(done),
                                       ElementDescriptor{});
        !r)
        return fail(throw_allocation_error(agent, r.error()));
    return owner;
}

}  // namespace korva
