/*
 * Walks the own enumerable properties of an object, either to list them as key and value pairs or
 * to copy them as data properties into a new or a given object. Each walk starts, where it can,
 * with a loop that runs no script and stops at the first key it cannot finish that way. The keys
 * and the results so far are then rooted, and a second loop goes on from that same key through the
 * full methods. Keys are thus handled in one order across both loops, and none is handled twice.
 * The last functions define a single data property with all attributes on.
 */
#include "korva/korva_vm/object/data_properties.h"

#include <optional>
#include <string>
#include <utility>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/array_define.h"
#include "korva/korva_vm/object/define_property.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/set_property.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The own property of `key` without script; none: break (a Proxy, or a
// namespace binding that cannot be read so).
std::optional<std::optional<PropertyDescriptor>> try_own(Agent& agent, Value object,
                                                         PropertyKey key) {
    TryResult<std::optional<PropertyDescriptor>> own =
        Object::try_get_own_property(agent, object, key);
    // Both outer layers fold into none, which makes the caller stop and take the key up again
    // through the full methods. An inner none is a real answer: there is no such property.
    if (!own || !*own) return std::nullopt;
    return **own;
}

// [[Get]] without script; none: break.
std::optional<Value> try_value(Agent& agent, Value object, PropertyKey key) {
    TryGetResult r = Object::try_get(agent, object, key, object);
    // A missing property is an answer, undefined, and must not look like a break.
    if (r.kind == TryGetResult::Kind::Unset) return Value::undefined();
    if (r.kind == TryGetResult::Kind::Value) return r.value;
    // A thrown error ends up here as well; the full methods then read the key again and report it.
    return std::nullopt;
}

bool enumerable(const PropertyDescriptor& d) {
    return d.enumerable;
}

// The loop without script holds its keys and earlier pairs as plain handles across this call, so
// it relies on no collection starting here.
Value entry_of(Agent& agent, PropertyKey key, Value value) {
    Value pair[2] = {key.to_value(agent), value};
    return create_array_from_list(agent, pair);
}

// The entries of the keys from `first` on, through the full methods; the
// object, the keys and the entries so far are rooted by the caller.
JsResult<> entries_with_script(Agent& agent, const ScopedValue& object,
                               const ScopedPropertyKeyVec& keys, size_t first,
                               const ScopedValueVec& out) {
    // The list of keys is fixed before the loop. A property that script deletes on the way has no
    // descriptor when its turn comes and is skipped; one that script adds is not visited.
    for (size_t i = first, n = keys.len(agent); i < n; ++i) {
        PropertyKey key = keys.get(agent, i);
        if (key.tag() == Tag::Symbol) continue;
        JsResult<std::optional<PropertyDescriptor>> own =
            Object::internal_get_own_property(agent, object.get(agent), key);
        KORVA_RETURN_IF_ERROR(own);
        if (!*own || !enumerable(**own)) continue;
        // The descriptor lookup may have run a Proxy trap and collected, so the key is fetched
        // from its root again before use.
        key = keys.get(agent, i);
        JsResult<Value> value = get(agent, object.get(agent), key);
        KORVA_RETURN_IF_ERROR(value);
        out.push(agent, entry_of(agent, keys.get(agent, i), *value));
    }
    return {};
}

}  // namespace

JsResult<std::vector<Value>> enumerable_own_entries(Agent& agent, Value object) {
    RootScope scope(agent);
    ScopedValue root = ScopedValue::scope(agent, object);
    JsResult<std::vector<PropertyKey>> keys = own_property_keys(agent, object);
    KORVA_RETURN_IF_ERROR(keys);
    // Listing the keys of a Proxy may run script, after which the old handle may be stale.
    object = root.get(agent);
    std::vector<Value> entries;
    entries.reserve(keys->size());
    size_t i = 0;
    // For a Proxy the index stays 0 and every key goes to the second loop.
    if (object.tag() != Tag::Proxy) {
        for (; i < keys->size(); ++i) {
            const PropertyKey key = (*keys)[i];
            if (key.tag() == Tag::Symbol) continue;
            std::optional<std::optional<PropertyDescriptor>> own = try_own(agent, object, key);
            if (!own) break;
            if (!*own || !enumerable(**own)) continue;
            std::optional<Value> value;
            // A data property already has its value in the descriptor, with empty standing for
            // undefined, so only an accessor needs another read.
            if (!(*own)->is_accessor())
                value = (*own)->value.is_empty() ? Value::undefined() : (*own)->value;
            else
                value = try_value(agent, object, key);
            // The index stays on the key that failed. With keys a, b, c and a script getter on b,
            // the list holds the pair for a, the index is 1, and the second loop starts at b.
            if (!value) break;
            entries.push_back(entry_of(agent, key, *value));
        }
        if (i == keys->size()) return entries;
    }
    ScopedPropertyKeyVec rooted_keys = ScopedPropertyKeyVec::from_vec(agent, *keys);
    ScopedValueVec out = ScopedValueVec::from_vec(agent, std::move(entries));
    JsResult<> rest = entries_with_script(agent, root, rooted_keys, i, out);
    // The roots are given up before the error is looked at, so a failed walk releases them too.
    std::vector<Value> made = out.take(agent);
    rooted_keys.take(agent);
    KORVA_RETURN_IF_ERROR(rest);
    return made;
}

namespace {

// Phase two of the rest copy: the keys from `first` on, one definition
// each through the full methods.
JsResult<> copy_with_script(Agent& agent, const ScopedValue& source, const ScopedValue& target,
                            const ScopedPropertyKeyVec& keys, size_t first,
                            ScopedPropertyKeySet& excluded) {
    for (size_t i = first, n = keys.len(agent); i < n; ++i) {
        PropertyKey key = keys.get(agent, i);
        // Excluded keys are passed over before the descriptor is asked for, so a Proxy source sees
        // no trap for them. Symbols are copied here, unlike in the entries walk.
        if (excluded.contains(agent, key)) continue;
        JsResult<std::optional<PropertyDescriptor>> own =
            Object::internal_get_own_property(agent, source.get(agent), key);
        KORVA_RETURN_IF_ERROR(own);
        if (!*own || !enumerable(**own)) continue;
        JsResult<Value> value = get(agent, source.get(agent), keys.get(agent, i));
        KORVA_RETURN_IF_ERROR(value);
        // The property is defined, not set, so a setter on the target's prototype chain does not
        // run.
        if (auto r =
                ordinary_create_data_property(agent, target.get(agent), keys.get(agent, i), *value);
            !r)
            return fail(r.error());
    }
    return {};
}

JsResult<Value> copy_into_new_object(Agent& agent, Value source, ScopedPropertyKeySet& excluded) {
    RootScope scope(agent);
    ScopedValue source_root = ScopedValue::scope(agent, source);
    JsResult<std::vector<PropertyKey>> keys = own_property_keys(agent, source);
    KORVA_RETURN_IF_ERROR(keys);
    source = source_root.get(agent);
    // Keys and values are gathered first, so that the object can be made once with its shape
    // complete instead of growing by one property at a time.
    std::vector<PropertyEntry> entries;
    entries.reserve(keys->size());
    size_t i = 0;
    for (; i < keys->size(); ++i) {
        const PropertyKey key = (*keys)[i];
        if (excluded.contains(agent, key)) continue;
        std::optional<std::optional<PropertyDescriptor>> own = try_own(agent, source, key);
        if (!own) break;
        if (!*own || !enumerable(**own)) continue;
        std::optional<Value> value = try_value(agent, source, key);
        if (!value) break;
        PropertyEntry e;
        e.key = key;
        e.value = *value;
        entries.push_back(e);
    }
    // The new object belongs to the running realm, whichever realm the source comes from.
    Value prototype = agent.heap.realms[RealmIndex{current_realm(agent)}].object_prototype;
    uint32_t shape = ObjectShape::get_shape_for_prototype(agent, prototype);
    // The shape grows in the order of the entries, so that each key in it lines up with the value
    // at the same place in the list.
    for (const PropertyEntry& e : entries) {
        AllocResult<uint32_t> next = ObjectShape::add_property(agent, shape, e.key);
        if (!next) return fail(throw_allocation_error(agent, next.error()));
        shape = *next;
    }
    Value target =
        OrdinaryObject::value_of(OrdinaryObject::create_with_entries(agent, shape, entries));
    // If the loop stopped early, the object already holds the properties before that key, and the
    // rest are defined on it one by one.
    if (i == keys->size()) return target;
    ScopedValue target_root = ScopedValue::scope(agent, target);
    ScopedPropertyKeyVec rooted_keys = ScopedPropertyKeyVec::from_vec(agent, *keys);
    JsResult<> rest = copy_with_script(agent, source_root, target_root, rooted_keys, i, excluded);
    rooted_keys.take(agent);
    KORVA_RETURN_IF_ERROR(rest);
    return target_root.get(agent);
}

}  // namespace

JsResult<> copy_data_properties(Agent& agent, Value target, Value source) {
    if (target.tag() != Tag::Object)
        panic(
            "internal error: entered unreachable code: a copy into an object that is not ordinary");
    // Spreading null or undefined adds nothing and is no error. This also leaves no value for
    // which the conversion below could fail.
    if (source.is_undefined_or_null()) return {};
    // A primitive is wrapped: the string "ab" gives the keys "0" and "1", while its length is not
    // enumerable and is left out.
    JsResult<Value> converted = to_object(agent, source);
    if (!converted)
        panic(
            "internal error: entered unreachable code: ToObject of a value that is neither "
            "undefined nor null");
    Value from = *converted;
    // Two ordinary objects may be copied in one go; a false answer falls through to the walk key
    // by key.
    if (from.tag() == Tag::Object &&
        OrdinaryObject::try_copy_properties_from(agent, target.heap_index(), from.heap_index()))
        return {};
    RootScope scope(agent);
    ScopedValue source_root = ScopedValue::scope(agent, from);
    ScopedValue target_root = ScopedValue::scope(agent, target);
    std::optional<std::vector<PropertyKey>> quick = try_own_property_keys(agent, from);
    std::vector<PropertyKey> keys;
    if (quick) {
        keys = std::move(*quick);
    } else {
        JsResult<std::vector<PropertyKey>> full = own_property_keys(agent, from);
        KORVA_RETURN_IF_ERROR(full);
        keys = std::move(*full);
        // Only the full listing can have collected, so the handles are read back on this branch
        // alone.
        from = source_root.get(agent);
        target = target_root.get(agent);
    }
    size_t i = 0;
    // Without script the source cannot change, so a Proxy found on the
    // way sends every later key to the full methods.
    if (quick) {
        for (; i < keys.size(); ++i) {
            const PropertyKey key = keys[i];
            std::optional<std::optional<PropertyDescriptor>> own = try_own(agent, from, key);
            if (!own) break;
            if (!*own || !enumerable(**own)) continue;
            std::optional<Value> value = try_value(agent, from, key);
            if (!value) break;
            TryResult<bool> defined = try_create_data_property(agent, target, key, *value);
            // The definition must neither break nor throw nor answer false. The target is taken to
            // accept every key, so anything else is a broken invariant and not a script error.
            if (!defined || !*defined || !**defined)
                panic("assertion failed: try_create_data_property(agent, target, key, value)");
        }
        if (i == keys.size()) return {};
    }
    ScopedPropertyKeyVec rooted_keys = ScopedPropertyKeyVec::from_vec(agent, keys);
    // The shared second loop wants a set of excluded keys; here it is empty, so every remaining
    // key is considered.
    ScopedPropertyKeySet nothing_excluded = ScopedPropertyKeySet::make(agent, PropertyKeySet(0));
    JsResult<> rest =
        copy_with_script(agent, source_root, target_root, rooted_keys, i, nothing_excluded);
    nothing_excluded.take(agent);
    rooted_keys.take(agent);
    return rest;
}

// Takes over the rooted set and releases it on success and on failure alike, so the caller must
// not use it afterwards.
JsResult<Value> copy_data_properties_into_object(Agent& agent, Value source,
                                                 ScopedPropertyKeySet excluded) {
    JsResult<Value> made = copy_into_new_object(agent, source, excluded);
    excluded.take(agent);
    return made;
}

// The object must be one whose heap index names an ordinary object, since that index is passed on
// as it is. The property becomes writable, enumerable and configurable.
JsResult<> ordinary_create_data_property(Agent& agent, Value object, PropertyKey key, Value value) {
    JsResult<bool> defined = ordinary_define_own_property(
        agent, object, object.heap_index(), key, PropertyDescriptor::data(value, true, true, true));
    KORVA_RETURN_IF_ERROR(defined);
    // A refused definition, such as a new key on an object that is not extensible, comes back as
    // false and is turned into a TypeError here.
    if (!*defined) {
        std::string text = "Could not create property '" + display_key(agent, key) + "'.";
        return fail(throw_exception_with_message(agent, ExceptionType::TypeError, text));
    }
    return {};
}

// Unlike the ordinary form, this passes a break or a false answer on unchanged, so the caller has
// to check for both.
TryResult<bool> array_try_create_data_property(Agent& agent, uint32_t array, PropertyKey key,
                                               Value value) {
    return array_try_define_own_property(agent, array, key,
                                         PropertyDescriptor::data(value, true, true, true));
}

}  // namespace korva
