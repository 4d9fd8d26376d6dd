/*
 * Converts property descriptors between script objects, stored properties and the internal record,
 * and decides whether a definition may change an existing property. A script object is read either
 * by `to_property_descriptor`, which may run script, or by `try_to_property_descriptor`, which
 * gives up where script would be needed. The record is then checked against the current property
 * and merged with it before it goes to storage. Throughout, an absent field differs from an
 * undefined one: an empty value, `writable` 2 or a false `has_` flag means absent.
 */
#include "korva/korva_vm/object/property_descriptor.h"

#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/same_value.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/symbol.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Symbols are described separately because ToString throws on them. If the conversion of another
// value fails, that error is dropped and the message shows "BigInt" or an empty text, so the
// caller still gets the TypeError about the descriptor.
JsError not_an_object(Agent& agent, Value value) {
    std::string text;
    if (value.is_symbol()) {
        text = text_for_message(agent, Symbol::descriptive_string(agent, value));
    } else {
        JsResult<Value> s = to_string(agent, value);
        text = s ? text_for_message(agent, *s) : std::string(value.is_bigint() ? "BigInt" : "");
    }
    return throw_exception_with_message(
        agent, ExceptionType::TypeError,
        "Property descriptor must be an object, got '" + text + "'.");
}

// Reads one field: HasProperty, then Get only when present (empty: absent).
JsResult<Value> read_field(Agent& agent, Value object, PropertyKey key) {
    // Asking for presence first is what tells a missing field from one set to undefined. On a
    // Proxy both steps are visible to script, so they can be neither merged nor swapped.
    JsResult<bool> has = has_property(agent, object, key);
    KORVA_RETURN_IF_ERROR(has);
    if (!*has) return Value::empty();
    return get(agent, object, key);
}

}  // namespace

// Each read may run getters or traps, so the order enumerable, configurable, value, writable, get,
// set can be observed by script and must stay as it is.
JsResult<PropertyDescriptor> to_property_descriptor(Agent& agent, Value value) {
    if (!value.is_object()) return fail(not_an_object(agent, value));
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(agent, value);
    PropertyDescriptor d{Value::empty(), Value::empty(), Value::empty(), 2,
                         false,          false,          false,          false};
    // These two are read before later fields whose getters may collect garbage, so they wait in
    // roots. The setter is read last and needs none.
    ScopedValue kept_value, kept_get;

    PropertyKey enumerable_key{String::from_str(agent, "enumerable")};
    PropertyKey configurable_key{String::from_str(agent, "configurable")};
    PropertyKey writable_key{String::from_str(agent, "writable")};

    // The object is fetched from its root for each field, since the read before may have moved it.
    auto field = [&](PropertyKey key) { return read_field(agent, object.get(agent), key); };
    auto accessor = [&](PropertyKey key, std::string_view message) -> JsResult<Value> {
        JsResult<Value> f = field(key);
        // An explicit undefined is accepted and kept: `{get: undefined}` still makes an accessor
        // descriptor. Any other value that is not a function is a TypeError.
        if (!f || f->is_empty() || f->is_undefined() || f->is_function()) return f;
        return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError, message));
    };

    JsResult<Value> f = field(enumerable_key);
    KORVA_RETURN_IF_ERROR(f);
    if (!f->is_empty()) d.has_enumerable = true, d.enumerable = to_boolean(agent, *f);
    f = field(configurable_key);
    KORVA_RETURN_IF_ERROR(f);
    if (!f->is_empty()) d.has_configurable = true, d.configurable = to_boolean(agent, *f);
    f = field(PropertyKey::from_string(Value::small_string("value")));
    KORVA_RETURN_IF_ERROR(f);
    bool has_value = !f->is_empty();
    if (has_value) kept_value = ScopedValue::scope(agent, *f);
    f = field(writable_key);
    KORVA_RETURN_IF_ERROR(f);
    if (!f->is_empty()) d.writable = to_boolean(agent, *f) ? 1 : 0;
    JsResult<Value> getter =
        accessor(PropertyKey::from_string(Value::small_string("get")), "getter is not callable");
    KORVA_RETURN_IF_ERROR(getter);
    if (!getter->is_empty()) kept_get = ScopedValue::scope(agent, *getter);
    bool has_get = !getter->is_empty();
    JsResult<Value> setter =
        accessor(PropertyKey::from_string(Value::small_string("set")), "setter is not callable");
    KORVA_RETURN_IF_ERROR(setter);

    // The handles are copied into the record only now, after the last read that could run script.
    if (has_value) d.value = kept_value.get(agent);
    if (has_get) d.get = kept_get.get(agent);
    d.set = *setter;
    // Mixing the kinds, such as "get" with "value" or "set" with "writable", is refused. The test
    // comes after all reads, so an error thrown by a getter wins over this one.
    if (d.is_accessor() && d.is_data())
        return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                        "Over-defined property descriptor"));
    return d;
}

// Gives one of three results: a descriptor, a thrown error, or none when a field cannot be read
// without script. On none the fields read so far are dropped and the caller has to start over with
// the full conversion.
std::optional<JsResult<PropertyDescriptor>> try_to_property_descriptor(Agent& agent, Value value) {
    if (!value.is_object())
        return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                        "Property descriptor must be an object"));
    // One field: empty when absent, none to break, a value, or a thrown error.
    Value thrown = Value::empty();
    auto field = [&](std::string_view name) -> std::optional<Value> {
        const PropertyKey key = intrinsic_key(agent, name);
        const std::optional<bool> has = try_has_property_without_proxies(agent, value, key);
        if (!has) return std::nullopt;
        if (!*has) return Value::empty();
        const TryGetResult read = Object::try_get(agent, value, key, value);
        switch (read.kind) {
            // The presence test said yes but the read found nothing, so the field counts as
            // present with the value undefined.
            case TryGetResult::Kind::Unset:
                return Value::undefined();
            case TryGetResult::Kind::Value:
                return read.value;
            case TryGetResult::Kind::Break:
                // A break that carries a value is a thrown error, one without is a plain refusal.
                // Both leave the lambda as none, and `thrown` is what lets `stopped` tell them
                // apart.
                if (!read.value.is_empty()) thrown = read.value;
                return std::nullopt;
            default:
                return std::nullopt;
        }
    };
    auto stopped = [&]() -> std::optional<JsResult<PropertyDescriptor>> {
        if (thrown.is_empty()) return std::nullopt;
        return fail(JsError{thrown});
    };
    PropertyDescriptor d{Value::empty(), Value::empty(), Value::empty(), 2,
                         false,          false,          false,          false};
    std::optional<Value> f = field("enumerable");
    // From here on each failed read ends the conversion through `stopped`, so a half-filled
    // descriptor is never returned.
    if (!f) return stopped();
    if (!f->is_empty()) d.has_enumerable = true, d.enumerable = to_boolean(agent, *f);
    if (!(f = field("configurable"))) return stopped();
    if (!f->is_empty()) d.has_configurable = true, d.configurable = to_boolean(agent, *f);
    if (!(f = field("value"))) return stopped();
    d.value = *f;
    if (!(f = field("writable"))) return stopped();
    if (!f->is_empty()) d.writable = to_boolean(agent, *f) ? 1 : 0;
    // "get" comes before "set", as in `to_property_descriptor`, so when neither is callable both
    // ways report the getter.
    for (bool getter : {true, false}) {
        if (!(f = field(getter ? "get" : "set"))) return stopped();
        if (!f->is_empty() && !f->is_undefined() && !f->is_function())
            return fail(throw_exception_with_static_message(
                agent, ExceptionType::TypeError,
                getter ? "getter is not callable" : "setter is not callable"));
        (getter ? d.get : d.set) = *f;
    }
    if (d.is_accessor() && d.is_data())
        return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                        "Over-defined property descriptor"));
    return d;
}

// Fills the absent fields with their defaults and leaves the given ones alone. A descriptor with
// neither accessor nor data fields becomes a data property: `{enumerable: true}` turns into value
// undefined, not writable, enumerable, not configurable.
void complete_property_descriptor(PropertyDescriptor& d) {
    if (d.is_accessor()) {
        if (d.get.is_empty()) d.get = Value::undefined();
        if (d.set.is_empty()) d.set = Value::undefined();
    } else {
        if (d.value.is_empty()) d.value = Value::undefined();
        if (d.writable == 2) d.writable = 0;
    }
    if (!d.has_enumerable) d.has_enumerable = true, d.enumerable = false;
    if (!d.has_configurable) d.has_configurable = true, d.configurable = false;
}

// Builds a full descriptor from a stored slot, taking the value only for data properties. The
// `has_` flags stay at the struct's defaults; `validate_and_apply_property_descriptor` panics on a
// current descriptor without `has_configurable`.
PropertyDescriptor descriptor_from_storage(const StoredProperty& stored) {
    const ElementDescriptor& e = stored.descriptor;
    PropertyDescriptor d;
    d.enumerable = e.enumerable();
    d.configurable = e.configurable();
    if (e.is_accessor()) {
        // A missing half of an accessor becomes undefined, not empty, so that it reads as present
        // and `from_property_descriptor` lists both "get" and "set".
        d.get = e.has_getter() ? e.getter : Value::undefined();
        d.set = e.has_setter() ? e.setter : Value::undefined();
    } else {
        d.value = stored.value;
        d.writable = e.writable() ? 1 : 0;
    }
    return d;
}

// Gives undefined for no descriptor, else a new object with only the fields that are present, in
// the order value, writable, get, set, enumerable, configurable. A data property thus shows no
// "get" or "set".
Value from_property_descriptor(Agent& agent, const std::optional<PropertyDescriptor>& descriptor,
                               Value object_prototype) {
    if (!descriptor) return Value::undefined();
    const PropertyDescriptor& d = *descriptor;
    // Four entries suffice: value, writable, get and set are collected here, while the two flags
    // are pushed directly at the end.
    PropertyEntry entries[4];
    uint32_t n = 0;
    auto add = [&](PropertyKey key, Value v) { entries[n++] = PropertyEntry{key, 0, v}; };
    if (!d.value.is_empty()) add(PropertyKey::from_string(Value::small_string("value")), d.value);
    if (d.writable != 2)
        add(PropertyKey{String::from_str(agent, "writable")}, Value::boolean(d.writable == 1));
    if (!d.get.is_empty()) add(PropertyKey::from_string(Value::small_string("get")), d.get);
    if (!d.set.is_empty()) add(PropertyKey::from_string(Value::small_string("set")), d.set);
    uint32_t object = create_empty_object(agent, object_prototype);
    Value owner = OrdinaryObject::value_of(object);
    auto push = [&](PropertyKey key, Value v) {
        // This function has no way to return an error, so a failed push ends in a panic.
        if (!PropertyStorage::push(agent, object, owner, key, v, ElementDescriptor{}))
            panic("Failed to create object");
    };
    for (uint32_t i = 0; i < n; ++i) push(entries[i].key, entries[i].value);
    if (d.has_enumerable)
        push(PropertyKey{String::from_str(agent, "enumerable")}, Value::boolean(d.enumerable));
    if (d.has_configurable)
        push(PropertyKey{String::from_str(agent, "configurable")}, Value::boolean(d.configurable));
    return owner;
}

namespace {

// Accessor functions are compared by identity: two functions with the same code are still
// different.
bool same_function(Value a, Value b) {
    return a.same_handle(b);
}

}  // namespace

// True means allowed, false means refused, and an error comes only from storing. With `object` 0
// the rules are checked and nothing is written, so `owner` and `key` go unused.
AllocResult<bool> validate_and_apply_property_descriptor(
    Agent& agent, uint32_t object, Value owner, PropertyKey key, bool extensible,
    const PropertyDescriptor& desc, const std::optional<PropertyDescriptor>& current) {
    if (!current) {
        if (!extensible) return false;
        if (object == 0) return true;
        // A new property is stored complete, hence the copy: `desc` itself keeps its absent
        // fields.
        PropertyDescriptor stored = desc;
        complete_property_descriptor(stored);
        if (auto r = PropertyStorage::set(agent, object, owner, key, stored); !r)
            return std::unexpected(r.error());
        return true;
    }
    const PropertyDescriptor& cur = *current;
    // An empty descriptor asks for no change, so it is accepted without a write, whatever the
    // current property is.
    if (desc.is_generic() && !desc.has_enumerable && !desc.has_configurable) return true;
    if (!cur.has_configurable) panic("a current property descriptor without configurable");
    // A configurable property accepts any change and skips these tests. For the others, becoming
    // configurable, changing enumerability or switching between data and accessor is refused.
    if (!cur.configurable) {
        if (desc.has_configurable && desc.configurable) return false;
        if (desc.has_enumerable && desc.enumerable != cur.enumerable) return false;
        if (!desc.is_generic() && desc.is_accessor() != cur.is_accessor()) return false;
        if (cur.is_accessor()) {
            // An absent field asks for nothing and passes; a given one has to be the function
            // already there.
            if (!desc.get.is_empty() && !same_function(desc.get, cur.get)) return false;
            if (!desc.set.is_empty() && !same_function(desc.set, cur.set)) return false;
        } else if (cur.writable == 0) {
            if (desc.writable == 1) return false;
            if (!desc.value.is_empty()) {
                if (cur.value.is_empty() || !same_value(agent, desc.value, cur.value)) return false;
            }
        }
    }
    if (object == 0) return true;
    // The merged descriptor is written, not `desc`, so fields the caller left out keep their
    // current state.
    if (auto r =
            PropertyStorage::set(agent, object, owner, key, apply_property_descriptor(desc, cur));
        !r)
        return std::unexpected(r.error());
    return true;
}

// Merges a change into the current property without checking whether it is allowed; the validation
// has to come first. On a change of kind the result starts fresh, so nothing of the old kind
// survives: an enumerable, configurable data property of value 5 given only a getter keeps both
// flags, loses the 5 and gets undefined as setter.
PropertyDescriptor apply_property_descriptor(const PropertyDescriptor& desc,
                                             const PropertyDescriptor& cur) {
    PropertyDescriptor next;
    if (cur.is_data() && desc.is_accessor()) {
        next.get = desc.get.is_empty() ? Value::undefined() : desc.get;
        next.set = desc.set.is_empty() ? Value::undefined() : desc.set;
        next.enumerable = desc.has_enumerable ? desc.enumerable : cur.enumerable;
        next.configurable = desc.has_configurable ? desc.configurable : cur.configurable;
    } else if (cur.is_accessor() && desc.is_data()) {
        next.value = desc.value.is_empty() ? Value::undefined() : desc.value;
        // An accessor has no writable state to inherit, so an absent field means not writable.
        next.writable = desc.writable == 2 ? 0 : desc.writable;
        next.enumerable = desc.has_enumerable ? desc.enumerable : cur.enumerable;
        next.configurable = desc.has_configurable ? desc.configurable : cur.configurable;
    } else {
        // Same kind, or flags only: the current descriptor is the base and just the given fields
        // replace it. A change of `{value: 7}` keeps `writable` and both flags.
        next = cur;
        if (!desc.value.is_empty()) next.value = desc.value;
        if (desc.writable != 2) next.writable = desc.writable;
        if (!desc.get.is_empty()) next.get = desc.get;
        if (!desc.set.is_empty()) next.set = desc.set;
        if (desc.has_enumerable) next.enumerable = desc.enumerable;
        if (desc.has_configurable) next.configurable = desc.configurable;
    }
    return next;
}

// The same rules as a check alone: object 0 stops the validation before any write, so no storage
// error can arise and the key passed here is never looked at.
bool is_compatible_property_descriptor(Agent& agent, bool extensible,
                                       const PropertyDescriptor& descriptor,
                                       const std::optional<PropertyDescriptor>& current) {
    AllocResult<bool> r = validate_and_apply_property_descriptor(
        agent, 0, Value::undefined(), PropertyKey::from_string(Value::empty_string()), extensible,
        descriptor, current);
    return r && *r;
}

}  // namespace korva
