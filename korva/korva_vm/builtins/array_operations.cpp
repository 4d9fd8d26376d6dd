// The pieces the Array builtins share.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/array_operations.h"

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

// Infinities arrive saturated, as INT64_MAX or INT64_MIN, and `array_prototype_at` and
// `array_prototype_last_index_of` test for them before adding a length. The conversion can run
// script, so a caller must keep its other values rooted across this call and read them back
// afterwards.
JsResult<int64_t> relative_integer(Agent& agent, Value value) {
    if (value.tag() == Tag::Integer) return value.signed_payload();
    JsResult<Value> number = to_number(agent, value);
    KORVA_RETURN_IF_ERROR(number);
    return Number::to_integer_or_infinity_i64(agent, *number);
}

// For a length that fits int64_t the answer lies within 0 to `len`, so callers use it as a loop
// bound directly. With `len` 5, -2 gives 3, -9 gives 0 and 8 gives 5.
JsResult<uint64_t> relative_position(Agent& agent, Value value, uint64_t len) {
    JsResult<int64_t> relative = relative_integer(agent, value);
    KORVA_RETURN_IF_ERROR(relative);
    return clamp_relative(*relative, len);
}

JsResult<uint64_t> relative_end(Agent& agent, Value value, uint64_t len) {
    // An undefined end has to be caught before the conversion: ToNumber would make it NaN, which
    // becomes 0, and a range with no end given would be empty.
    if (value.is_undefined()) return len;
    return relative_position(agent, value, len);
}

JsResult<int64_t> object_and_length(Agent& agent, Value this_value, ScopedValue& object) {
    JsResult<Value> converted = to_object(agent, this_value);
    KORVA_RETURN_IF_ERROR(converted);
    // The object goes into the caller's root before the length is read, since a "length" getter or
    // a Proxy trap can run script. From here on callers take the object from that root.
    object.replace(agent, *converted);
    return length_of_array_like(agent, *converted);
}

JsResult<> set_length(Agent& agent, Value object, uint64_t len) {
    // An Array whose writable length already is `len` takes the Set
    // without a change, whatever its prototypes hold: "length" is its own.
    if (object.tag() == Tag::Array) {
        const uint32_t a = object.heap_index();
        if (Array::length_writable(agent, a) && Array::length(agent, a) == len) return {};
    }
    // An Array whose "length" is read-only comes here even when the value would not change,
    // because the ordinary Set must refuse it.
    return set_or_throw(agent, object, length_key(), index_value(len));
}

JsResult<> delete_index_or_throw(Agent& agent, Value object, uint64_t k) {
    JsResult<bool> deleted = Object::internal_delete(agent, object, index_key(k));
    KORVA_RETURN_IF_ERROR(deleted);
    // A refused delete, as of a non-configurable property, comes back as false and not as an
    // error; it becomes a TypeError only here.
    if (!*deleted) return fail(type_error(agent, messages::kFailedDeleteProperty));
    return {};
}

// --- element storage tests ---------------------------------------------------

bool array_is_dense(Agent& agent, uint32_t array) {
    if (!array_has_plain_elements(agent, array)) return false;
    const uint32_t len = Array::length(agent, array);
    std::span<Value> slots = Array::stored_elements(agent, array);
    // Storage may be shorter than "length". The indexes past it have no slot and count as holes,
    // so the sizes must agree before the slots are scanned.
    if (slots.size() != len) return false;
    for (const Value& v : slots)
        if (v.is_empty()) return false;
    return true;
}

// The prototypes are not examined, because defining an own element never consults them. A Set that
// may land on a hole can meet an inherited setter and needs `array_can_push_directly` instead.
bool array_can_append_directly(Agent& agent, uint32_t array) {
    return array_has_plain_elements(agent, array) && Array::length_writable(agent, array) &&
           Object::internal_extensible(agent, Array::value_of(array));
}

bool array_reserve(Agent& agent, uint32_t array, uint32_t new_len) {
    ElementsVector& slot = agent.heap.arrays.elements(ArrayIndex{array});
    // Growth works on a copy of the vector record, which is stored back only after it succeeds, so
    // a failure leaves the array's own record as it was.
    ElementsVector v = slot;
    if (Array::stored_elements(agent, array).size() != v.len)
        return true;  // nothing to size up front
    if (new_len <= v.len) return true;
    if (!agent.heap.elements.grow(v, new_len)) return false;
    agent.heap.arrays.elements(ArrayIndex{array}) = v;
    return true;
}

JsError array_allocation_error(Agent& agent) {
    return throw_allocation_error(agent, AllocError{});
}

// --- shared element operations -------------------------------------------

JsResult<std::optional<Value>> array_get_if_present(Agent& agent, Value object, uint64_t k) {
    // Array indexes end at UINT32_MAX - 1, and the bound also keeps the cast below lossless. An
    // empty slot does not yet mean absent: a prototype may supply the element, so the lookup goes
    // on to HasProperty.
    if (object.tag() == Tag::Array && k < UINT32_MAX) {
        const Value slot = Array::element(agent, object.heap_index(), uint32_t(k));
        if (!slot.is_empty()) return std::optional<Value>(slot);
    }
    RootScope scope(agent);
    // HasProperty can reach a Proxy trap and so run script; the Get that follows must take the
    // object from a root.
    const ScopedValue held = ScopedValue::scope(agent, object);
    JsResult<bool> present = Object::internal_has_property(agent, object, index_key(k));
    KORVA_RETURN_IF_ERROR(present);
    if (!*present) return std::optional<Value>();
    JsResult<Value> read = get(agent, held.get(agent), index_key(k));
    KORVA_RETURN_IF_ERROR(read);
    return std::optional<Value>(*read);
}

bool array_try_set_element(Agent& agent, Value array, uint64_t k, Value value) {
    if (array.tag() != Tag::Array) return false;
    const uint32_t a = array.heap_index();
    if (!array_can_append_directly(agent, a)) return false;
    ElementsVector v = agent.heap.arrays.elements(ArrayIndex{a});
    std::span<Value> slots = Array::stored_elements(agent, a);
    if (k < v.len) {
        // An index below "length" but past the stored slots has nothing to write into, so the
        // caller defines it in full.
        if (k >= slots.size()) return false;
        // Only filling a hole adds to the allocation count; overwriting a value leaves it alone.
        if (slots[size_t(k)].is_empty()) agent.add_allocated(kPropertyValueBytes);
        slots[size_t(k)] = value;
        return true;
    }
    // Only `k` equal to the length is an append. With length 3, storing at 3 extends the array,
    // while storing at 5 would leave a gap and is refused, as are lengths at the very top of the
    // range.
    if (v.len >= UINT32_MAX - 1 || k != v.len || slots.size() != v.len) return false;
    if (!agent.heap.elements.grow_for_push(v, value, ElementDescriptor{})) return false;
    // The push changed a local copy of the record; without this store the array would keep its old
    // length and storage.
    agent.heap.arrays.elements(ArrayIndex{a}) = v;
    agent.add_allocated(kPropertyValueBytes);
    return true;
}

JsResult<> array_store_element(Agent& agent, Value target, uint64_t k, Value value) {
    if (array_try_set_element(agent, target, k, value)) return {};
    return create_data_property_or_throw(agent, target, index_key(k), value);
}

JsResult<Value> array_create_checked(Agent& agent, uint64_t length) {
    // The test must come before the casts: 4294967295 is accepted, but 4294967296 would be cut to
    // 0 and give an empty array instead of the RangeError.
    if (length > UINT32_MAX)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        messages::kInvalidArrayLength2));
    return array_create(agent, uint32_t(length), uint32_t(length));
}

namespace {

// Whether ArraySpeciesCreate of `object` reads the running realm's %Array%
// through "constructor" and Symbol.species without running script: an
// Array whose "constructor" (own or inherited, read without script) is
// that realm's %Array%, and %Array%'s Symbol.species still the getter that
// answers its receiver. Construct(%Array%, length) is then
// ArrayCreate(length).
bool species_is_running_array(Agent& agent, Value object) {
    if (object.tag() != Tag::Array) return false;
    const RealmRecord& realm = realm_record(agent, current_realm(agent));
    const Value prototype = realm.array_prototype;
    const Value array_constructor = realm.constructors[uint8_t(ProtoIntrinsic::Array)];
    if (prototype.tag() != Tag::Array || array_constructor.tag() != Tag::BuiltinFunction)
        return false;
    const uint32_t holder = Object::backing_object(agent, prototype);
    if (holder == 0) return false;
    const PropertyKey constructor_key{
        memo_static_string(agent, agent.constructor_key_memo, "constructor")};
    // An array without a backing object has no own named properties and
    // the home realm's %Array.prototype% as prototype, whose named
    // properties its backing object holds.
    const TryGetResult c =
        Object::backing_object(agent, object) == 0 && current_realm(agent) == kHomeRealm
            ? Object::try_get(agent, OrdinaryObject::value_of(holder), constructor_key, object,
                              agent.heap.lookup_caches.cache_for_key(agent, constructor_key))
            : Object::try_get(agent, object, constructor_key, object);
    // An accessor, a replaced constructor or a lookup that cannot finish without script all answer
    // false, which sends the caller to the observable steps.
    if (c.kind != TryGetResult::Kind::Value || !c.value.same_handle(array_constructor))
        return false;
    const TryGetResult species = Object::try_get(
        agent, array_constructor, well_known_key(WellKnownSymbol::Species), array_constructor);
    if (species.kind != TryGetResult::Kind::Get || species.value.tag() != Tag::BuiltinFunction)
        return false;
    return agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{species.value.heap_index()}]
               .behaviour == species_getter;
}

}  // namespace

JsResult<Value> array_species_create(Agent& agent, Value object, uint64_t length) {
    // A longer length skips the shortcut, so that "constructor" and Symbol.species are still read
    // before any RangeError.
    if (length <= UINT32_MAX && species_is_running_array(agent, object))
        return array_create(agent, uint32_t(length), uint32_t(length));
    JsResult<bool> array = is_array(agent, object);
    KORVA_RETURN_IF_ERROR(array);
    if (!*array) return array_create_checked(agent, length);
    JsResult<Value> read = get(agent, object, intrinsic_key(agent, "constructor"));
    KORVA_RETURN_IF_ERROR(read);
    Value c = *read;
    if (is_constructor(agent, c)) {
        const uint32_t realm = get_function_realm(agent, c);
        // The %Array% of another realm is dropped in favour of undefined, so the result is created
        // in the running realm. Other constructors from that realm are kept.
        if (realm != current_realm(agent) &&
            c.same_handle(realm_record(agent, realm).constructors[uint8_t(ProtoIntrinsic::Array)]))
            c = Value::undefined();
    }
    if (c.is_object()) {
        JsResult<Value> species = get(agent, c, well_known_key(WellKnownSymbol::Species));
        KORVA_RETURN_IF_ERROR(species);
        // A null species means the default, the same as undefined, and both end in
        // `array_create_checked`.
        c = species->is_null() ? Value::undefined() : *species;
    }
    if (c.is_undefined()) return array_create_checked(agent, length);
    if (!is_constructor(agent, c)) return fail(type_error(agent, messages::kNotConstructor));
    Value len = Number::from_f64(agent, double(length));
    // The constructor may return something other than an Array, so elements are stored into the
    // result with `array_store_element`, whose fallback handles any object.
    return construct(agent, c, std::span<Value>(&len, 1), c);
}

RootedArguments::RootedArguments(Agent& agent, std::span<const Value> arguments)
    : agent_(agent),
      list_(ScopedValueVec::from_vec(agent,
                                     std::vector<Value>(arguments.begin(), arguments.end()))) {}

}  // namespace korva
