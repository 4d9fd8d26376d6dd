#include "korva/korva_vm/object/object_model.h"

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/property_key_conversion.h"

namespace korva {

namespace {

std::optional<JsResult<Value>> try_get_entry(Agent& agent, Value object, PropertyKey key, Value receiver,
                                             uint32_t cache) {
    TryGetResult r = Object::try_get(agent, object, key, receiver, cache);
    switch (r.kind) {
        case TryGetResult::Kind::Unset: return JsResult<Value>(Value::undefined());
        case TryGetResult::Kind::Value: return JsResult<Value>(r.value);
        case TryGetResult::Kind::Break:
            if (!r.value.is_empty()) return JsResult<Value>(fail(JsError{r.value}));
            return std::nullopt;
        default: return std::nullopt;
    }
}

// The garbage-free [[Set]] as the table answers it: a setter to call or a
// Proxy to ask is break, for the full form.
std::optional<JsResult<bool>> try_set_entry(Agent& agent, Value object, PropertyKey key, Value value,
                                            Value receiver, uint32_t cache) {
    TryResult<TrySetResult> r = Object::try_set(agent, object, key, value, receiver, cache);
    if (!r) return std::nullopt;
    if (!*r) return JsResult<bool>(fail(r->error()));
    switch ((*r)->kind) {
        case TrySetResult::Kind::Done: return JsResult<bool>(true);
        case TrySetResult::Kind::Unwritable:
        case TrySetResult::Kind::Accessor: return JsResult<bool>(false);
        default: return std::nullopt;
    }
}

std::optional<JsResult<bool>> try_has_property_entry(Agent& agent, Value object, PropertyKey key, uint32_t) {
    for (Value at = object;;) {
        if (at.tag() == Tag::Proxy) return std::nullopt;
        if (Object::has_own_property(agent, at, key)) return JsResult<bool>(true);
        std::optional<Value> prototype = Object::internal_prototype(agent, at);
        if (!prototype) return JsResult<bool>(false);
        at = *prototype;
    }
}

}  // namespace

ObjectOperations object_model_operations() {
    ObjectOperations o;
    o.has_property = has_property;
    o.get = Object::internal_get;
    o.try_has_property = try_has_property_entry;
    o.try_get = try_get_entry;
    o.set = Object::internal_set;
    o.try_set = try_set_entry;
    o.define_own_property = Object::internal_define_own_property;
    o.key_from_string = key_from_string_value;
    o.try_to_property_key = try_to_property_key;
    o.to_property_key = to_property_key;
    o.to_object = create_primitive_object;
    return o;
}

void install_object_model(Agent& agent) {
    static const ObjectOperations table = object_model_operations();
    agent.object_operations = &table;
}

}  // namespace korva
