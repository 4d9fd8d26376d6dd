#pragma once
// Typed arrays as integer-indexed objects, the read side: the canonical
// numeric keys, the current extent of a view (through the agent's
// four-entry view cache), the element readers and the valid-index test.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/realm/realm_record.h"
#include "korva/korva_vm/value/property_key.h"

namespace korva {

struct Agent;

constexpr bool is_typed_array_tag(Tag tag) {
    const uint8_t t = uint8_t(tag);
    return (t >= 41 && t <= 49) || t == 51 || t == 52;
}
// The element width of a typed-array tag in bytes.
uint32_t typed_array_element_width(Tag tag);
// The intrinsic (constructor and prototype) of a typed-array kind.
ProtoIntrinsic typed_array_kind_member(Tag kind);

// The key as typed arrays see it: a canonical numeric string becomes its
// Integer key, or -1 (never a valid index) for a canonical numeric string
// that is no integer ("1.5", "NaN", "-Infinity", "-0"). Other keys stay.
PropertyKey canonical_numeric_key(Agent& agent, PropertyKey key);

// A view's extent: the viewed buffer, byte offset and element count.
struct TypedArrayView {
    uint32_t buffer = 0;
    uint32_t byte_offset = 0;
    uint32_t element_count = 0;
};
// The current view through the cache entry of the array, filling it on a
// miss; none when the buffer is detached or the view lies outside it.
std::optional<TypedArrayView> typed_array_view(Agent& agent, Value typed_array);
// Element `index` as a Number or BigInt; none when it is no valid integer
// index of the current view.
std::optional<Value> typed_array_element(Agent& agent, Value typed_array, int64_t index);
// The value of the raw element at `p` of the kind `tag` (may add a heap
// Number or BigInt; runs no script).
Value typed_array_element_from_bytes(Agent& agent, Tag tag, const uint8_t* p);
// Whether `index` is below the view's current element count (the cache is
// neither read nor filled).
bool typed_array_is_valid_index(Agent& agent, Value typed_array, int64_t index);

}  // namespace korva
