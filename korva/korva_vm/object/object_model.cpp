#include "korva/korva_vm/object/object_model.h"

#include "korva/korva_vm/heap/agent.h"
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
    o.key_from_string = key_from_string_value;
    o.try_to_property_key = try_to_property_key;
    o.to_property_key = to_property_key;
    return o;
}

void install_object_model(Agent& agent) {
    static const ObjectOperations table = object_model_operations();
    agent.object_operations = &table;
}

}  // namespace korva
