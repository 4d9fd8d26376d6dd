// [[DefineOwnProperty]] of every kind: ordinary and arguments objects define
// on themselves, the other kinds on their backing object.
#include "korva/korva_vm/object/define_property.h"

#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_define.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/env/mapped_arguments.h"
#include "korva/korva_vm/object/property_descriptor.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/same_value.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/propagate/propagate.h"

namespace korva {

// Splits on whether the key is already present in `storage`: an absent key is pushed, a present
// one is judged against its current descriptor by validate_and_apply_property_descriptor. Reads
// and writes go to `storage`, while `object` is only handed on to the storage calls. False means
// the definition was refused; the one error raised here is a failed allocation.
JsResult<bool> ordinary_define_own_property(Agent& agent, Value object, uint32_t storage,
                                            PropertyKey key, const PropertyDescriptor& descriptor) {
    // Read up front because both paths need it: a new key is refused on it, and the validation of
    // an existing key takes it as an argument.
    const bool extensible = OrdinaryObject::is_extensible(agent, storage);
    if (!OrdinaryObject::find_property(agent, storage, key)) {
        // A new property: appended with the descriptor's missing fields at
        // their defaults, the key looked up once.
        if (!extensible) return false;
        // The caller's descriptor is const, so the defaults are filled into a copy. By the
        // language's rules `{value: 1}` alone becomes a property that is not writable, not
        // enumerable and not configurable.
        PropertyDescriptor complete = descriptor;
        complete_property_descriptor(complete);
        const StoredProperty stored = descriptor_to_storage(complete);
        AllocResult<> r =
            PropertyStorage::push(agent, storage, object, key, stored.value, stored.descriptor);
        if (!r) return fail(throw_allocation_error(agent, r.error()));
        return true;
    }
    // For a key that exists, a non-extensible object is no reason to refuse. The current
    // descriptor decides: repeating a frozen property's own value succeeds, changing it gives
    // false.
    std::optional<PropertyDescriptor> current = ordinary_get_own_property(agent, storage, key);
    AllocResult<bool> r = validate_and_apply_property_descriptor(agent, storage, object, key,
                                                                 extensible, descriptor, current);
    if (!r) return fail(throw_allocation_error(agent, r.error()));
    return *r;
}

// Roots only the fields that hold a real value and notes for each how to rebuild it, so that
// "absent" and "undefined" stay apart on the way back through get_descriptor.
ScopedPropertyDescriptor ScopedPropertyDescriptor::scope(Agent& agent,
                                                         const PropertyDescriptor& d) {
    ScopedPropertyDescriptor s;
    auto hold = [&](Value v, ScopedValue& slot, uint8_t& state) {
        // State 0 stays and no slot is taken; get_descriptor turns it back into the empty value,
        // which means the field was not given at all.
        if (v.is_empty()) return;
        // An undefined getter or setter takes no slot, because get_descriptor insists that an
        // accessor slot holds a function. An undefined data value is rooted like any other. So
        // `{get: undefined}` ends with get_state 1 and value_state 0.
        if (v.is_undefined() && &slot != &s.value) {
            state = 1;
            return;
        }
        slot = ScopedValue::scope(agent, v);
        state = 2;
    };
    hold(d.value, s.value, s.value_state);
    hold(d.get, s.get, s.get_state);
    hold(d.set, s.set, s.set_state);
    // The flags hold no heap handles and are simply copied. `writable` is a three-way byte whose
    // default 2 matches neither the test for 0 nor the one for 1, which is how an absent field
    // passes both.
    s.writable = d.writable;
    s.enumerable = d.enumerable;
    s.configurable = d.configurable;
    s.has_enumerable = d.has_enumerable;
    s.has_configurable = d.has_configurable;
    return s;
}

// Reads the slots as they stand now, so the handles follow a collection that moved the values. The
// result is a plain descriptor again: take it after the last call that can collect, and while the
// root scope is still open.
PropertyDescriptor ScopedPropertyDescriptor::get_descriptor(const Agent& agent) const {
    auto read = [&](const ScopedValue& slot, uint8_t state, bool function) {
        if (state == 0) return Value::empty();
        if (state == 1) return Value::undefined();
        Value v = slot.get(agent);
        if (function && !v.is_function())
            panic("a rooted descriptor's accessor slot no longer holds a function");
        return v;
    };
    PropertyDescriptor d;
    d.value = read(value, value_state, false);
    d.get = read(get, get_state, true);
    d.set = read(set, set_state, true);
    d.writable = writable;
    d.enumerable = enumerable;
    d.configurable = configurable;
    d.has_enumerable = has_enumerable;
    d.has_configurable = has_configurable;
    return d;
}

namespace {

// Compared with a symbol key's heap index, so it must agree with the position that symbol has in
// the heap.
constexpr uint32_t kSymbolToStringTag = 12;

// Being [[noreturn]] matters to the switch below, whose arms end in this call without a return or
// a break.
[[noreturn]] void kind_not_built(Value object) {
    std::string what = "[[DefineOwnProperty]] of ";
    what.append(tag_name(object.tag()));
    object_operation_missing(what);
}

// The kinds whose named properties live on a backing object created on
// first need (even when the definition then answers false).
JsResult<bool> define_on_backing_object(Agent& agent, Value object, PropertyKey key,
                                        const PropertyDescriptor& d) {
    uint32_t backing = Object::create_backing_object(agent, object);
    return ordinary_define_own_property(agent, object, backing, key, d);
}

// A String wrapper's "length" and code units are fixed: a definition is
// only checked against them. Other keys go to the backing object.
JsResult<bool> define_on_primitive_object(Agent& agent, Value object, PropertyKey key,
                                          const PropertyDescriptor& d) {
    const PrimitiveObjectRecord r =
        agent.heap.exotics.primitive_objects[HeapIndex<PrimitiveObjectKind>{object.heap_index()}];
    if (r.primitive.is_string()) {
        // For a wrapper of "abc" the keys 0, 1, 2 and "length" are answered here; key 3 finds
        // nothing fixed and is defined on the backing object.
        if (std::optional<PropertyDescriptor> fixed =
                string_wrapper_own_property(agent, r.primitive, key)) {
            // A wrapper without a backing object counts as extensible; with one, the backing
            // object's flag answers.
            bool extensible =
                r.backing_object == 0 || OrdinaryObject::is_extensible(agent, r.backing_object);
            // Nothing is written. True only says that the definition agrees with the fixed
            // property: index 0 of "abc" accepts the value "a" and refuses "b".
            return is_compatible_property_descriptor(agent, extensible, d, fixed);
        }
    }
    return define_on_backing_object(agent, object, key, d);
}

// A RegExp keeps an integer "lastIndex" in its record as well, for the
// matchers to read.
JsResult<bool> define_on_regexp(Agent& agent, Value object, PropertyKey key,
                                const PropertyDescriptor& d) {
    JsResult<bool> r = define_on_backing_object(agent, object, key, d);
    // The record follows accepted definitions that carry a value. After an error, a refusal or
    // something like `{writable: false}` its copy is left as it was.
    if (!r || !*r || d.value.is_empty() || !(key == last_index_key(agent))) return r;
    // -1 stands for a value that is not an integer and falls to the unset marker below, as
    // negative and too large integers do. The strict comparison keeps a real index from being
    // mistaken for the marker.
    const int64_t v = d.value.tag() == Tag::Integer ? d.value.signed_payload() : -1;
    agent.heap.exotics.regexps[HeapIndex<RegExpKind>{object.heap_index()}].last_index =
        v >= 0 && v < int64_t(kLastIndexUnset) ? uint32_t(v) : kLastIndexUnset;
    return r;
}

// A module namespace takes no definition that would change it: its exports
// are writable, enumerable, non-configurable data properties, and its one
// symbol property is the fixed Symbol.toStringTag.
JsResult<bool> define_on_module_namespace(Agent& agent, Value object, PropertyKey key,
                                          const PropertyDescriptor& d) {
    // Answered from the descriptor alone, without a lookup. Fields that are absent pass, so an
    // empty descriptor for this symbol gives true; other symbols are refused.
    if (key.tag() == Tag::Symbol) {
        if (key.value.heap_index() != kSymbolToStringTag) return false;
        if (d.writable == 1 || !d.get.is_empty() || !d.set.is_empty()) return false;
        if (d.has_enumerable && d.enumerable) return false;
        if (d.has_configurable && d.configurable) return false;
        if (!d.value.is_empty() &&
            !(d.value.tag() == Tag::SmallString && d.value.small_string_view() == "Module"))
            return false;
        return true;
    }
    if (key.tag() != Tag::String && key.tag() != Tag::SmallString && key.tag() != Tag::Integer)
        panic("internal error: entered unreachable code: a private name on a module namespace");
    // Rooted across the lookup that follows. After it, `d` is no longer read; code added further
    // down should use `desc` as well.
    ScopedPropertyDescriptor kept = ScopedPropertyDescriptor::scope(agent, d);
    JsResult<std::optional<PropertyDescriptor>> current =
        module_namespace_get_own_property(agent, object.heap_index(), key);
    KORVA_RETURN_IF_ERROR(current);
    // A name that is not exported is refused, since a namespace gains no properties.
    if (!*current) return false;
    const PropertyDescriptor desc = kept.get_descriptor(agent);
    if (desc.has_configurable && desc.configurable) return false;
    if (desc.has_enumerable && !desc.enumerable) return false;
    if (!desc.get.is_empty() || !desc.set.is_empty()) return false;
    if (desc.writable == 0) return false;
    // The value is compared, not stored. By SameValue, NaN matches NaN, but +0 does not match -0.
    if (!desc.value.is_empty()) return same_value(agent, desc.value, (*current)->value);
    return true;
}

}  // namespace

// Picks the place where the definition lands. False is a refusal and not an error;
// create_data_property_or_throw and define_property_or_throw turn it into a TypeError.
JsResult<bool> Object::internal_define_own_property(Agent& agent, Value object, PropertyKey key,
                                                    const PropertyDescriptor& descriptor) {
    switch (object.tag()) {
        case Tag::Object:
            return ordinary_define_own_property(agent, object, object.heap_index(), key,
                                                descriptor);
        case Tag::Arguments:
            return arguments_define_own_property(agent, object, key, descriptor);
        case Tag::Array:
            return array_define_own_property(agent, object.heap_index(), key, descriptor);
        case Tag::PrimitiveObject:
            return define_on_primitive_object(agent, object, key, descriptor);
        case Tag::RegExp:
            return define_on_regexp(agent, object, key, descriptor);
        case Tag::Proxy: {
            // The trap's roots end with the arm.
            RootScope scope(agent);
            return proxy_define_own_property(agent, object, key, descriptor);
        }
        case Tag::Module:
            return define_on_module_namespace(agent, object, key, descriptor);
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            kind_not_built(object);
        default:
            if (is_typed_array_tag(object.tag())) {
                const PropertyKey k = canonical_numeric_key(agent, key);
                // An integer key ends here whether or not it is in range, so the backing object is
                // not given elements. Other keys go on below in their original form.
                if (k.tag() == Tag::Integer)
                    return typed_array_define_element(agent, object, k.value.signed_payload(),
                                                      descriptor);
            }
            if (is_backing_object_kind(object.tag()))
                return define_on_backing_object(agent, object, key, descriptor);
            kind_not_built(object);
    }
}

// An empty result means that nothing was defined and the caller must run the full method, which is
// different from a false, the final refusal.
TryResult<bool> Object::try_define_own_property(Agent& agent, Value object, PropertyKey key,
                                                const PropertyDescriptor& descriptor, uint32_t) {
    // Only a Proxy's trap can run script; every other kind defines without
    // it, an allocation failure being the one error.
    if (object.tag() == Tag::Proxy) return std::nullopt;
    if (object.tag() == Tag::Array)
        return array_try_define_own_property(agent, object.heap_index(), key, descriptor);
    // A typed array's element value that is an object needs ToPrimitive.
    if (is_typed_array_tag(object.tag()) && descriptor.value.is_object() &&
        canonical_numeric_key(agent, key).tag() == Tag::Integer)
        return std::nullopt;
    return internal_define_own_property(agent, object, key, descriptor);
}

}  // namespace korva
