// WeakMap, WeakSet, WeakRef and FinalizationRegistry: their constructors
// and prototype methods over the weak records, with the key rule they share.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/weak_objects.h"

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/map_objects.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/same_value.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Size passed to add_allocated for one new weak record. WeakMap, WeakSet and WeakRef constructors
// count it once, or 32 bytes, and the registry constructor counts it three times, or 96. Entries
// added later are not counted in this file.
constexpr uint32_t kWeakRecordBytes = 32;

// Looks the record up by the value's heap index without testing the tag, so a caller must have
// established Tag::WeakMap first. An index taken from another kind of value would select an
// unrelated record. The three helpers below carry the same precondition for their own tags.
WeakMapHeapData& weak_map(Agent& agent, Value v) {
    return agent.heap.exotics.weak_maps[HeapIndex<WeakMapKind>{v.heap_index()}];
}
WeakSetHeapData& weak_set(Agent& agent, Value v) {
    return agent.heap.exotics.weak_sets[HeapIndex<WeakSetKind>{v.heap_index()}];
}
WeakRefHeapData& weak_ref(Agent& agent, Value v) {
    return agent.heap.exotics.weak_refs[HeapIndex<WeakRefKind>{v.heap_index()}];
}
FinalizationRegistryHeapData& registry(Agent& agent, Value v) {
    return agent.heap.exotics
        .finalization_registries[HeapIndex<FinalizationRegistryKind>{v.heap_index()}];
}

// The NewTarget check every constructor here shares.
JsResult<> check_new_target(Agent& agent, Value new_target, std::string_view without_new) {
    // A plain call such as WeakMap() reaches here with an empty or undefined NewTarget, and both
    // count as a missing new.
    if (new_target.is_empty() || new_target.is_undefined())
        return fail(type_error(agent, without_new));
    // A NewTarget that is present but not a function value gets a separate message, so it is not
    // mistaken for a call without new.
    if (!new_target.is_function())
        return fail(type_error(agent, messages::kFunctionProxiesNotYetSupported));
    return {};
}

}  // namespace

// The one test for WeakMap keys, WeakSet values, WeakRef targets, and registry targets and tokens.
// An empty result means the value cannot be held; each caller decides whether that is an error or
// a quiet miss.
std::optional<WeakKey> can_be_held_weakly(Agent& agent, Value value) {
    if (value.is_symbol()) {
        // A symbol of the global registry lives as long as the agent.
        Value args[1] = {value};
        // Runs the Symbol.keyFor builtin directly. Symbol.for("x") yields its key "x" and is
        // refused, while Symbol("x") yields undefined and goes on to from_value. A failed lookup
        // is also treated as a refusal, and its error is dropped.
        JsResult<Value> key = symbol_key_for(agent, Value::undefined(), args, Value::empty());
        if (!key || !key->is_undefined()) return std::nullopt;
    }
    return WeakKey::from_value(value);
}

// Builds the error but does not return it to script itself; callers wrap it in fail. WeakMap set,
// the WeakSet adder and constructor, and WeakRef share this text, while the registry methods use
// fixed messages.
JsError not_held_weakly_error(Agent& agent, Value value) {
    return throw_exception_with_message(
        agent, ExceptionType::TypeError,
        display_text(agent, value) + " is not a non-null object or unique symbol");
}

// --- WeakMap ---------------------------------------------------------------------

JsResult<Value> weak_map_constructor(Agent& agent, Value, std::span<Value> arguments,
                                     Value new_target) {
    if (auto checked = check_new_target(agent, new_target, "WeakMap Constructor requires 'new'");
        !checked)
        return fail(checked.error());
    RootScope scope(agent);
    // The iterable is rooted before the record is allocated and the prototype is looked up,
    // because it is needed again after both. Later reads go through iterable.get rather than the
    // arguments span.
    const ScopedValue iterable = ScopedValue::scope(agent, argument(arguments, 0));
    agent.add_allocated(kWeakRecordBytes);
    const Value fresh =
        Value::heap(Tag::WeakMap, agent.heap.exotics.weak_maps.push(WeakMapHeapData{}).one_based);
    JsResult<Value> made =
        set_prototype_from_constructor(agent, fresh, new_target, ProtoIntrinsic::WeakMap);
    KORVA_RETURN_IF_ERROR(made);
    // new WeakMap() and new WeakMap(null) finish here with an empty map, before "set" is looked
    // up, so an unusable "set" matters only when there are entries to add.
    if (iterable.get(agent).is_undefined_or_null()) return *made;
    const ScopedValue map = ScopedValue::scope(agent, *made);
    // The adder is read once, from the new map itself, so an override on a subclass prototype or a
    // patched WeakMap.prototype.set is the one used. The read can run a getter, which is why the
    // map is rooted first.
    JsResult<Value> adder = get(agent, *made, intrinsic_key(agent, "set"));
    KORVA_RETURN_IF_ERROR(adder);
    if (!adder->is_function())
        return fail(type_error(agent, messages::kWeakMapPrototypeSetNotCallable));
    JsResult<Value> filled =
        add_entries_from_iterable(agent, map.get(agent), iterable.get(agent), *adder);
    KORVA_RETURN_IF_ERROR(filled);
    // The filling helper hands back the target it was given, so any other tag here is an internal
    // fault and not a script error.
    if (filled->tag() != Tag::WeakMap) panic("target is still of the type that was passed in");
    return *filled;
}

JsResult<Value> weak_map_prototype_delete(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    if (this_value.tag() != Tag::WeakMap)
        return fail(type_error(agent, messages::kObjectNotWeakMap));
    std::optional<WeakKey> key = can_be_held_weakly(agent, argument(arguments, 0));
    // A value that cannot be held could never have been stored by set, so delete, get and has
    // answer with a plain miss instead of throwing. Only set rejects such a key.
    if (!key) return Value::boolean(false);
    return Value::boolean(weak_map(agent, this_value).entries.erase(*key) != 0);
}

JsResult<Value> weak_map_prototype_get(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    if (this_value.tag() != Tag::WeakMap)
        return fail(type_error(agent, messages::kObjectNotWeakMap));
    std::optional<WeakKey> key = can_be_held_weakly(agent, argument(arguments, 0));
    if (!key) return Value::undefined();
    const WeakKeyMap<Value>& entries = weak_map(agent, this_value).entries;
    if (entries.empty()) return Value::undefined();
    auto found = entries.find(*key);
    // An absent key and a key stored with the value undefined give the same result here; has tells
    // them apart.
    return found == entries.end() ? Value::undefined() : found->second;
}

JsResult<Value> weak_map_prototype_has(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    if (this_value.tag() != Tag::WeakMap)
        return fail(type_error(agent, messages::kObjectNotWeakMap));
    std::optional<WeakKey> key = can_be_held_weakly(agent, argument(arguments, 0));
    if (!key) return Value::boolean(false);
    const WeakKeyMap<Value>& entries = weak_map(agent, this_value).entries;
    return Value::boolean(!entries.empty() && entries.contains(*key));
}

JsResult<Value> weak_map_prototype_set(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    if (this_value.tag() != Tag::WeakMap)
        return fail(type_error(agent, messages::kObjectNotWeakMap));
    const Value key_value = argument(arguments, 0);
    std::optional<WeakKey> key = can_be_held_weakly(agent, key_value);
    if (!key) return fail(not_held_weakly_error(agent, key_value));
    // A repeated key replaces the value and adds no second entry: after set(k, 1) and set(k, 2),
    // get(k) gives 2. The key check comes first, so a refused key leaves the map unchanged.
    weak_map(agent, this_value).entries.insert_or_assign(*key, argument(arguments, 1));
    // Returning the receiver is what lets calls be chained, as in m.set(a, 1).set(b, 2).
    return this_value;
}

// --- WeakSet ---------------------------------------------------------------------

JsResult<Value> weak_set_constructor(Agent& agent, Value, std::span<Value> arguments,
                                     Value new_target) {
    RootScope scope(agent);
    const ScopedValue iterable = ScopedValue::scope(agent, argument(arguments, 0));
    if (auto checked = check_new_target(
            agent, new_target, "calling a builtin WeakSet constructor without new is forbidden");
        !checked)
        return fail(checked.error());
    agent.add_allocated(kWeakRecordBytes);
    const Value fresh =
        Value::heap(Tag::WeakSet, agent.heap.exotics.weak_sets.push(WeakSetHeapData{}).one_based);
    JsResult<Value> made =
        set_prototype_from_constructor(agent, fresh, new_target, ProtoIntrinsic::WeakSet);
    KORVA_RETURN_IF_ERROR(made);
    // As with WeakMap, an undefined or null iterable yields an empty set without reading "add".
    if (iterable.get(agent).is_undefined_or_null()) return *made;
    const ScopedValue set = ScopedValue::scope(agent, *made);
    JsResult<Value> adder = get(agent, *made, intrinsic_key(agent, "add"));
    KORVA_RETURN_IF_ERROR(adder);
    if (!adder->is_function()) return fail(type_error(agent, messages::kNotFunction));
    const ScopedValue add = ScopedValue::scope(agent, *adder);
    // The intrinsic adder over a plain Array: every element is checked
    // before any is added.
    const Value source = iterable.get(agent);
    // The shortcut skips the iterator protocol and the adder calls, so it is taken only when
    // script could not notice: "add" must be the builtin below, the source a real Array, and array
    // iteration unmodified. A subclass with its own add fails the behaviour comparison and takes
    // the general route.
    if (adder->tag() == Tag::BuiltinFunction &&
        agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{adder->heap_index()}]
                .behaviour == weak_set_prototype_add &&
        source.tag() == Tag::Array && is_array_iteration_intact(agent, source)) {
        // Even an intact array may offer no plain element span; control then falls through to the
        // general route at the end.
        if (std::optional<std::span<Value>> elements = plain_array_elements(agent, source)) {
            std::vector<WeakKey> keys;
            keys.reserve(elements->size());
            for (Value element : *elements) {
                std::optional<WeakKey> key = can_be_held_weakly(agent, element);
                // Stops at the first bad element. For [a, 1] with a an object, the error names 1
                // and the set's entries have not been touched.
                if (!key) return fail(not_held_weakly_error(agent, element));
                keys.push_back(*key);
            }
            WeakKeySet& entries = weak_set(agent, set.get(agent)).entries;
            // Duplicates collapse here: [a, b, a] gives three keys but two entries.
            for (WeakKey key : keys) entries.insert(key);
            return set.get(agent);
        }
    }
    return add_values_from_iterable(agent, set.get(agent), source, add.get(agent));
}

JsResult<Value> weak_set_prototype_add(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    if (this_value.tag() != Tag::WeakSet)
        return fail(type_error(agent, messages::kExpectedThisWeakSet));
    const Value value = argument(arguments, 0);
    std::optional<WeakKey> key = can_be_held_weakly(agent, value);
    if (!key) return fail(not_held_weakly_error(agent, value));
    // Adding a value that is already present changes nothing, and the receiver is returned either
    // way.
    weak_set(agent, this_value).entries.insert(*key);
    return this_value;
}

JsResult<Value> weak_set_prototype_delete(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    if (this_value.tag() != Tag::WeakSet)
        return fail(type_error(agent, messages::kExpectedThisWeakSet));
    std::optional<WeakKey> key = can_be_held_weakly(agent, argument(arguments, 0));
    if (!key) return Value::boolean(false);
    return Value::boolean(weak_set(agent, this_value).entries.erase(*key) != 0);
}

JsResult<Value> weak_set_prototype_has(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    if (this_value.tag() != Tag::WeakSet)
        return fail(type_error(agent, messages::kExpectedThisWeakSet));
    std::optional<WeakKey> key = can_be_held_weakly(agent, argument(arguments, 0));
    if (!key) return Value::boolean(false);
    const WeakKeySet& entries = weak_set(agent, this_value).entries;
    return Value::boolean(!entries.empty() && entries.contains(*key));
}

// --- WeakRef ---------------------------------------------------------------------

JsResult<Value> weak_ref_constructor(Agent& agent, Value, std::span<Value> arguments,
                                     Value new_target) {
    if (auto checked = check_new_target(
            agent, new_target, "calling a builtin WeakRef constructor without new is forbidden");
        !checked)
        return fail(checked.error());
    const Value target = argument(arguments, 0);
    // The target is tested before anything is allocated, so a refused target leaves no record
    // behind.
    if (!can_be_held_weakly(agent, target)) return fail(not_held_weakly_error(agent, target));
    RootScope scope(agent);
    const ScopedValue held = ScopedValue::scope(agent, target);
    agent.add_allocated(kWeakRecordBytes);
    const Value fresh =
        Value::heap(Tag::WeakRef, agent.heap.exotics.weak_refs.push(WeakRefHeapData{}).one_based);
    JsResult<Value> made =
        set_prototype_from_constructor(agent, fresh, new_target, ProtoIntrinsic::WeakRef);
    KORVA_RETURN_IF_ERROR(made);
    // The tag must hold before weak_ref uses the index, since that helper does not test it.
    if (made->tag() != Tag::WeakRef) panic("WeakRef constructor: not a WeakRef");
    WeakRefHeapData& r = weak_ref(agent, *made);
    // Dereferencing the optional relies on the can_be_held_weakly test at the top having passed
    // for this same value. The target is read back through its root because the prototype lookup
    // came in between.
    r.target = *WeakKey::from_value(held.get(agent));
    // ECMAScript asks that a target stay alive for the rest of the job that created the WeakRef or
    // read it through deref. The flag is set at those two points.
    r.kept = 1;
    return *made;
}

JsResult<Value> weak_ref_prototype_deref(Agent& agent, Value this_value, std::span<Value>, Value) {
    if (this_value.tag() != Tag::WeakRef)
        return fail(type_error(agent, messages::kReceiverWeakRefDerefCallNot));
    WeakRefHeapData& r = weak_ref(agent, this_value);
    // A cleared target gives undefined, and kept is left as it was.
    if (r.target.is_none()) return Value::undefined();
    r.kept = 1;
    return r.target.to_value();
}

// --- FinalizationRegistry ----------------------------------------------------------

JsResult<Value> finalization_registry_constructor(Agent& agent, Value, std::span<Value> arguments,
                                                  Value new_target) {
    if (auto checked =
            check_new_target(agent, new_target, "FinalizationRegistry Constructor requires 'new'");
        !checked)
        return fail(checked.error());
    const Value callback = argument(arguments, 0);
    // Checked before allocation, so a registry record is only created once there is a callable to
    // store in it.
    if (!callback.is_function())
        return fail(type_error(agent, messages::kCleanupCallbackNotFunction));
    RootScope scope(agent);
    const ScopedValue held = ScopedValue::scope(agent, callback);
    agent.add_allocated(3 * kWeakRecordBytes);
    const Value fresh = Value::heap(
        Tag::FinalizationRegistry,
        agent.heap.exotics.finalization_registries.push(FinalizationRegistryHeapData{}).one_based);
    JsResult<Value> made = set_prototype_from_constructor(agent, fresh, new_target,
                                                          ProtoIntrinsic::FinalizationRegistry);
    KORVA_RETURN_IF_ERROR(made);
    if (made->tag() != Tag::FinalizationRegistry)
        panic("FinalizationRegistry constructor: not a registry");
    FinalizationRegistryHeapData& r = registry(agent, *made);
    // The callback and realm are filled in last, after the prototype step has succeeded; until
    // then the record holds its default contents.
    r.cleanup_callback = held.get(agent);
    r.realm = current_realm(agent);
    return *made;
}

// All three arguments are validated before the registry is touched, so a call that throws
// registers nothing.
JsResult<Value> finalization_registry_prototype_register(Agent& agent, Value this_value,
                                                         std::span<Value> arguments, Value) {
    if (this_value.tag() != Tag::FinalizationRegistry)
        return fail(type_error(agent, messages::kExpectedThisFinalizationRegistry));
    const Value target = argument(arguments, 0);
    const Value held_value = argument(arguments, 1);
    const Value token = argument(arguments, 2);
    std::optional<WeakKey> t = can_be_held_weakly(agent, target);
    if (!t) return fail(type_error(agent, messages::kExpectedTargetObjectSymbol));
    // A held value that is the target itself would keep the target reachable, and its cleanup
    // would never come due.
    if (same_value(agent, target, held_value))
        return fail(type_error(agent, messages::kTargetCannotHeldValue));
    std::optional<WeakKey> k;
    // An undefined token is allowed and means the registration cannot be undone through
    // unregister. Other unsuitable tokens, null included, throw.
    if (!token.is_undefined()) {
        k = can_be_held_weakly(agent, token);
        if (!k) return fail(type_error(agent, messages::kUnregisterTokenUndefinedObjectSymbol));
    }
    FinalizationRegistryHeapData& r = registry(agent, this_value);
    r.targets.insert_or_assign(*t, held_value);
    // The token maps to the target's key and not to the held value, which is how unregister gets
    // from a token to the entry in targets.
    if (k) r.tokens.insert_or_assign(*k, *t);
    return Value::undefined();
}

// Works in two steps, token to target and then target to entry. After register(t, h, k), the first
// unregister(k) removes both and returns true; a second finds no token and returns false.
JsResult<Value> finalization_registry_prototype_unregister(Agent& agent, Value this_value,
                                                           std::span<Value> arguments, Value) {
    if (this_value.tag() != Tag::FinalizationRegistry)
        return fail(type_error(agent, messages::kExpectedThisFinalizationRegistry));
    std::optional<WeakKey> k = can_be_held_weakly(agent, argument(arguments, 0));
    if (!k) return fail(type_error(agent, messages::kUnregisterTokenUndefinedObjectSymbol));
    FinalizationRegistryHeapData& r = registry(agent, this_value);
    auto found = r.tokens.find(*k);
    if (found == r.tokens.end()) return Value::boolean(false);
    // Copied out before the erase, which invalidates the iterator.
    const WeakKey target = found->second;
    r.tokens.erase(found);
    // A token whose target is already cleared has nothing left to cancel, so the answer is false
    // even though the token entry was removed.
    if (target.is_none()) return Value::boolean(false);
    return Value::boolean(r.targets.erase(target) != 0);
}

}  // namespace korva
