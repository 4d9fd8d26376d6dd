#pragma once
// The pieces the Array builtins share: their behaviours, the element read
// and write with Array fast paths, ArraySpeciesCreate, the storage tests
// that guard the fast paths, relative-index conversion and the prepared
// callback call.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/prepared_call.h"
#include "korva/korva_vm/object/array_define.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/value/property_key.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// --- behaviours -------------------------------------------------------------
#define KORVA_BUILTIN(name)                                                          \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)
KORVA_BUILTIN(array_constructor);
KORVA_BUILTIN(array_from);
KORVA_BUILTIN(array_is_array);
KORVA_BUILTIN(array_of);

KORVA_BUILTIN(array_prototype_at);
KORVA_BUILTIN(array_prototype_concat);
KORVA_BUILTIN(array_prototype_copy_within);
KORVA_BUILTIN(array_prototype_entries);
KORVA_BUILTIN(array_prototype_every);
KORVA_BUILTIN(array_prototype_fill);
KORVA_BUILTIN(array_prototype_filter);
KORVA_BUILTIN(array_prototype_find);
KORVA_BUILTIN(array_prototype_find_index);
KORVA_BUILTIN(array_prototype_find_last);
KORVA_BUILTIN(array_prototype_find_last_index);
KORVA_BUILTIN(array_prototype_flat);
KORVA_BUILTIN(array_prototype_flat_map);
KORVA_BUILTIN(array_prototype_for_each);
KORVA_BUILTIN(array_prototype_includes);
KORVA_BUILTIN(array_prototype_index_of);
KORVA_BUILTIN(array_prototype_join);
KORVA_BUILTIN(array_prototype_keys);
KORVA_BUILTIN(array_prototype_last_index_of);
KORVA_BUILTIN(array_prototype_map);
KORVA_BUILTIN(array_prototype_pop);
KORVA_BUILTIN(array_prototype_push);
KORVA_BUILTIN(array_prototype_reduce);
KORVA_BUILTIN(array_prototype_reduce_right);
KORVA_BUILTIN(array_prototype_reverse);
KORVA_BUILTIN(array_prototype_shift);
KORVA_BUILTIN(array_prototype_slice);
KORVA_BUILTIN(array_prototype_some);
KORVA_BUILTIN(array_prototype_sort);
KORVA_BUILTIN(array_prototype_splice);
KORVA_BUILTIN(array_prototype_to_locale_string);
KORVA_BUILTIN(array_prototype_to_reversed);
KORVA_BUILTIN(array_prototype_to_sorted);
KORVA_BUILTIN(array_prototype_to_spliced);
KORVA_BUILTIN(array_prototype_to_string);
KORVA_BUILTIN(array_prototype_unshift);
KORVA_BUILTIN(array_prototype_values);
KORVA_BUILTIN(array_prototype_with);
KORVA_BUILTIN(array_iterator_prototype_next);
#undef KORVA_BUILTIN

// --- keys, numbers and indexes -----------------------------------------------

inline PropertyKey index_key(uint64_t k) {
    return PropertyKey{Value::integer(int64_t(k))};
}
inline Value index_value(uint64_t k) {
    return Value::integer(int64_t(k));
}
inline Value index_value(int64_t k) {
    return Value::integer(k);
}

// The callback kinds the Array builtins accept: bound, builtin, script,
// builtin constructor, promise resolving and proxy revoker functions, and
// a Proxy whose target is callable. A promise finally function is refused.
inline bool is_callback_function(Agent& agent, Value v) {
    const uint8_t t = v.byte(0);
    return (t >= 13 && t <= 17) || t == 19 ||
           (v.tag() == Tag::Proxy && proxy_is_callable(agent, v));
}

// ToIntegerOrInfinity saturated to 64 bits: an Integer directly, anything
// else through ToNumber (which may run script).
JsResult<int64_t> relative_integer(Agent& agent, Value value);
// A relative index against `len`: negative counts from the end (at least
// 0), otherwise at most `len`.
inline uint64_t clamp_relative(int64_t relative, uint64_t len) {
    if (relative < 0) {
        const int64_t from_end = int64_t(len) + relative;
        return from_end < 0 ? 0 : uint64_t(from_end);
    }
    return uint64_t(relative) < len ? uint64_t(relative) : len;
}

// The Array `v` names, or 0.
inline uint32_t as_array(Value v) {
    return v.tag() == Tag::Array ? v.heap_index() : 0;
}

// The prologue most of the builtins share: ToObject of the this value,
// stored into `object` (a root of the caller's scope), then
// LengthOfArrayLike.
JsResult<int64_t> object_and_length(Agent& agent, Value this_value, ScopedValue& object);

// A start or end position of slice, fill and copyWithin: the relative
// index against `len`; an undefined end is `len`.
JsResult<uint64_t> relative_position(Agent& agent, Value value, uint64_t len);
JsResult<uint64_t> relative_end(Agent& agent, Value value, uint64_t len);

// Set(O, "length", len, true).
JsResult<> set_length(Agent& agent, Value object, uint64_t len);
// DeletePropertyOrThrow(O, k).
JsResult<> delete_index_or_throw(Agent& agent, Value object, uint64_t k);

// --- element storage tests ---------------------------------------------------

// (array_has_plain_elements and array_prototypes_hold_no_elements: in
// object/array_define.h)
// Every index below "length" holds a plain element (plain elements and no
// hole).
bool array_is_dense(Agent& agent, uint32_t array);
// Writes that append or overwrite plain elements cannot be told apart from
// the full algorithm: plain elements, a writable length and extensible.
bool array_can_append_directly(Agent& agent, uint32_t array);
// Appends and inserts that read holes through the prototype chain cannot
// be told apart from the full algorithm.
inline bool array_can_push_directly(Agent& agent, uint32_t array) {
    return array_can_append_directly(agent, array) &&
           array_prototypes_hold_no_elements(agent, array);
}
// Makes room for `new_len` slots; false when the storage cannot be had.
bool array_reserve(Agent& agent, uint32_t array, uint32_t new_len);
// The allocation RangeError of a storage that could not grow.
JsError array_allocation_error(Agent& agent);

// --- shared element operations -------------------------------------------

// The element at `k`: an Array slot directly, else HasProperty and Get.
// None when absent.
JsResult<std::optional<Value>> array_get_if_present(Agent& agent, Value object, uint64_t k);
// A direct store into an Array's storage at an index inside it, or an
// append at its length; false when the caller must define the element in
// full.
bool array_try_set_element(Agent& agent, Value array, uint64_t k, Value value);
// The store of map and filter: the direct store, else
// CreateDataPropertyOrThrow.
JsResult<> array_store_element(Agent& agent, Value target, uint64_t k, Value value);
// ArraySpeciesCreate(O, length).
JsResult<Value> array_species_create(Agent& agent, Value object, uint64_t length);
// ArrayCreate(length) with the intrinsic prototype; RangeError "invalid
// array length" from 2^32 on.
JsResult<Value> array_create_checked(Agent& agent, uint64_t length);

// --- direct forms of push and pop ------------------------------------------------

// What a direct form did: nothing (the full algorithm must run), the
// answer, or a refusal the caller reports (the storage could not grow, the
// length is not writable). Nothing observable has happened unless Done.
struct DirectAnswer {
    enum class Kind : uint8_t { NotTaken, Done, OutOfMemory, NotWritable };
    Kind kind = Kind::NotTaken;
    Value value = Value::undefined();
};
// push on an Array whose appends cannot be told apart from the full
// algorithm.
DirectAnswer array_push_directly(Agent& agent, Value this_value, std::span<const Value> arguments);
// pop on an Array with plain elements whose last slot holds a value, or
// that is empty.
DirectAnswer array_pop_directly(Agent& agent, Value this_value);

// --- rooted argument lists ---------------------------------------------------

// A builtin's arguments kept in a rooted list while script runs (the
// argument span itself is not updated by a collection); `finish` ends the
// rooting on every way out and passes the answer through.
class RootedArguments {
  public:
    RootedArguments(Agent& agent, std::span<const Value> arguments);
    size_t len(Agent& agent) const { return list_.len(agent); }
    Value get(Agent& agent, size_t i) const { return list_.get(agent, i); }
    JsResult<Value> finish(JsResult<Value> answer) const {
        list_.take(agent_);
        return answer;
    }

  private:
    Agent& agent_;
    ScopedValueVec list_;
};

}  // namespace korva
