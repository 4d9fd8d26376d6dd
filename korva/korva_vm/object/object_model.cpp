/*
 * Gathers the object model's functions into one table of function pointers and points an Agent at
 * it, so environments, calls and promise jobs can reach them without knowing the object model.
 * Most entries are the functions themselves; small adapters reshape those whose results or
 * parameters differ from the table's. In the garbage-free entries an empty optional tells the
 * caller to repeat the step with the full form, while a filled one is final, whether it holds a
 * value or a thrown error.
 */
#include "korva/korva_vm/object/object_model.h"

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/promise_operations.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/object/set_failure.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// An absent property is a final answer here, undefined, so it must not come back as an empty
// optional: the caller would then walk the chain a second time.
std::optional<JsResult<Value>> try_get_entry(Agent& agent, Value object, PropertyKey key,
                                             Value receiver, uint32_t cache) {
    TryGetResult r = Object::try_get(agent, object, key, receiver, cache);
    switch (r.kind) {
        case TryGetResult::Kind::Unset:
            return JsResult<Value>(Value::undefined());
        case TryGetResult::Kind::Value:
            return JsResult<Value>(r.value);
        case TryGetResult::Kind::Break:
            // A break that carries a value is a thrown error, and repeating the read would be
            // wrong; only a break without one asks for the full form.
            if (!r.value.is_empty()) return JsResult<Value>(fail(JsError{r.value}));
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// The garbage-free [[Set]] as the table answers it: a setter to call or a
// Proxy to ask is break, for the full form.
std::optional<JsResult<bool>> try_set_entry(Agent& agent, Value object, PropertyKey key,
                                            Value value, Value receiver, uint32_t cache) {
    TryResult<TrySetResult> r = Object::try_set(agent, object, key, value, receiver, cache);
    if (!r) return std::nullopt;
    // Two layers are unwrapped in order: no result at all is break, and a result holding an error
    // is passed on as thrown.
    if (!*r) return JsResult<bool>(fail(r->error()));
    switch ((*r)->kind) {
        case TrySetResult::Kind::Done:
            return JsResult<bool>(true);
        case TrySetResult::Kind::Unwritable:
        case TrySetResult::Kind::Accessor:
            // A refusal is a plain false, not an error, and which of the two kinds refused is lost
            // to the caller.
            return JsResult<bool>(false);
        default:
            return std::nullopt;
    }
}

std::optional<JsResult<bool>> try_has_property_entry(Agent& agent, Value object, PropertyKey key,
                                                     uint32_t) {
    std::optional<bool> found = try_has_property_without_proxies(agent, object, key);
    // Tests whether there is an answer, not the answer itself: a found false is returned as a
    // definite "no such property".
    if (!found) return std::nullopt;
    return JsResult<bool>(*found);
}

// The generator starts pass the default prototype itself; its kind follows
// from the object made.
JsResult<> set_prototype_from_constructor_entry(Agent& agent, Value object, Value constructor,
                                                Value) {
    ProtoIntrinsic member = object.tag() == Tag::AsyncGenerator ? ProtoIntrinsic::AsyncGenerator
                                                                : ProtoIntrinsic::Generator;
    JsResult<Value> set = set_prototype_from_constructor(agent, object, constructor, member);
    KORVA_RETURN_IF_ERROR(set);
    return {};
}

}  // namespace

// The entries for internal promise reactions, ordinary function creation and function names are
// left null here.
ObjectOperations object_model_operations() {
    ObjectOperations o;
    o.has_property = Object::internal_has_property;
    o.get_own_property = Object::internal_get_own_property;
    o.is_extensible = Object::internal_is_extensible;
    o.proxy_get = proxy_get;
    o.proxy_has_property = proxy_has_property;
    o.proxy_set = proxy_set;
    o.delete_property = Object::internal_delete;
    o.proxy_call = proxy_call;
    o.promise_finally_call = promise_finally_function_call;
    o.set_prototype_from_constructor = set_prototype_from_constructor_entry;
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
    o.builtin_tag = builtin_tag;
    o.is_private_name = is_private_name_key;
    o.private_element_find = private_element_find;
    o.private_field_set = private_field_set;
    // Function declarations of scripts and modules become constructors with
    // a fresh, writable "prototype".
    o.make_constructor = [](Agent& agent, Value function) {
        make_constructor(agent, function, true);
    };
    return o;
}

void install_object_model(Agent& agent) {
    // Built on the first call and then shared by every Agent installed this way, which is why it
    // is const. Calling this replaces whatever table the Agent pointed to before.
    static const ObjectOperations table = object_model_operations();
    agent.object_operations = &table;
}

}  // namespace korva
