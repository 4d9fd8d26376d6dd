#pragma once
// Hashing and bounding drawing records, for the layer builder and the
// compositor to tell changed layers from unchanged ones and to place them.
// The hash is 64-bit FNV-1a over each value's little-endian bytes; it is a
// change detector only and never leaves the renderer.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "widget/document/display_list.h"
#include "widget/record_hash/record_hash.h"

namespace canvas {

using RecordRect = document::Rect;
// a, b, c, d, e, f: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
using RecordTransform = document::Matrix;

inline uint64_t feed_byte(uint64_t state, uint8_t byte) {
    return (state ^ byte) * record_hash::kFnvPrime;
}
inline uint64_t feed_u32(uint64_t state, uint32_t v) {
    for (int i = 0; i < 4; ++i) state = feed_byte(state, static_cast<uint8_t>(v >> (8 * i)));
    return state;
}
inline uint64_t feed_u64(uint64_t state, uint64_t v) {
    for (int i = 0; i < 8; ++i) state = feed_byte(state, static_cast<uint8_t>(v >> (8 * i)));
    return state;
}
inline uint64_t feed_f32(uint64_t state, float v) {
    return feed_u32(state, std::bit_cast<uint32_t>(v));
}

// The pair count as a u64, then the 8 bytes of each pair.
template <class Pair>
uint64_t hash_pair_list(uint64_t state, std::span<const Pair> pairs) {
    static_assert(sizeof(Pair) == 8 && std::is_trivially_copyable_v<Pair>, "pairs of 8 bytes");
    state = feed_u64(state, pairs.size());
    for (const Pair& p : pairs) {
        uint64_t bits;
        std::memcpy(&bits, &p, 8);
        state = feed_u64(state, bits);
    }
    return state;
}

// The box of the rectangle's four corners under the transform; the
// identity gives the rectangle back unchanged.
RecordRect transform_bounds(const RecordRect& rect, const RecordTransform& t);

// Feeds every field of the record into the hash state, always in the same
// order, so that equal records hash equally wherever they are stored; the
// shape and the filter chain are fed by content.
uint64_t hash_into(uint64_t state, const document::DisplayRecord& record);

// Where the record draws, from its rectangle by its kind (the shape's
// points for a shape); all zero for the kinds that draw nothing.
RecordRect ink_bounds(const document::DisplayRecord& record);

// The display-list hash's view of a list: the per-record hash above and the
// image or canvas a record refers to.
record_hash::DisplayRecordHashing hashing_of(std::span<const document::DisplayRecord> records);

}  // namespace canvas
