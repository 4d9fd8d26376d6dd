/*
 * Reads elements of typed arrays out of their buffers and decides which keys and indexes name an
 * element. A property key is first normalised by canonical_numeric_key; an integer index is then
 * checked against a view, that is, the buffer, byte offset and element count in force at that
 * moment. Element reads take the view through a small cache on the heap, while the validity test
 * computes it afresh. The bytes found are decoded by element kind into a Value.
 */
#include "korva/korva_vm/object/typed_array_reads.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"

namespace korva {

namespace {

const TypedArrayRecord& record_of(Agent& agent, Value typed_array) {
    return agent.heap.exotics.typed_arrays[HeapIndex<TypedArrayKind>{typed_array.heap_index()}];
}

// The extent of a view for element width `width`, without the cache.
std::optional<TypedArrayView> compute_view(Agent& agent, Value typed_array, uint32_t width,
                                           uint32_t& byte_length) {
    const TypedArrayRecord& r = record_of(agent, typed_array);
    const ArrayBufferRecord& buffer =
        agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{r.buffer}];
    // A buffer without a data block is detached, and its arrays have no view at all.
    if (!buffer.data) return std::nullopt;
    if (buffer.byte_length == kDetachedByteLength)
        panic("a data block with the detached byte length");
    byte_length = buffer.byte_length;
    const ExoticVectors& exotics = agent.heap.exotics;
    uint32_t offset = r.byte_offset;
    // The reserved offset marks one kept outside the record, in a side table keyed by the array's
    // heap index. The fixed length below works the same way.
    if (offset == kLargeByteOffset) {
        auto it = exotics.typed_array_large_offsets.find(typed_array.heap_index());
        if (it == exotics.typed_array_large_offsets.end())
            panic("a typed array without its large byte offset");
        offset = it->second;
    }
    uint32_t count;
    if (r.array_length == kLengthTracking) {
        // Must come before the subtraction, which would wrap around in unsigned arithmetic once
        // the buffer is shorter than the offset.
        if (byte_length < offset) return std::nullopt;
        // Only whole elements count: 10 bytes with offset 2 and width 4 give 2 elements, or 1 if
        // the buffer shrinks to 9 bytes.
        count = (byte_length - offset) / width;
    } else {
        count = r.array_length;
        if (count == kLargeArrayLength) {
            auto it = exotics.typed_array_large_lengths.find(typed_array.heap_index());
            if (it == exotics.typed_array_large_lengths.end())
                panic("a typed array without its large length");
            count = it->second;
        }
        // Computed in 64 bits because count times width can exceed 32. A fixed-length view that
        // sticks out of its buffer is lost as a whole, not shortened: offset 8 with 8 elements of
        // width 4 ends at 40, so a 39-byte buffer gives no view.
        uint64_t end = uint64_t(offset) + uint64_t(count) * width;
        if (end > UINT32_MAX) panic("a typed array view past the end of u32");
        if (end > byte_length) return std::nullopt;
    }
    return TypedArrayView{r.buffer, offset, count};
}

// The byte length the view cache compares: a detached buffer gives the
// reserved length, which no live buffer has, so that an entry made for an
// empty buffer does not survive its detachment.
uint32_t current_byte_length(Agent& agent, uint32_t buffer) {
    const ArrayBufferRecord& b =
        agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer}];
    return b.data ? b.byte_length : kDetachedByteLength;
}

// Reads a little-endian value on either kind of host. memcpy allows an unaligned `p`, and T is an
// unsigned integer so that the bytes can be swapped before callers reinterpret them as signed or
// floating point.
template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
    return v;
}

Value float32_value(float f) {
    double d = f;
    // Every NaN bit pattern in the buffer collapses to one, so the payload bits do not reach the
    // Value.
    if (std::isnan(d)) return Value::small_f64_bits(kCanonicalNaNBits);
    // Whole numbers in the safe range take the Integer form: 3.0f becomes Integer 3. Negative zero
    // is kept out because an integer has no sign for zero, and infinities fail the range test.
    if (d == std::trunc(d) && std::fabs(d) <= double(kMaxSafeInteger) &&
        !(d == 0 && std::signbit(d)))
        return Value::integer(int64_t(d));
    // A widened single has at most 24 significant bits: its low 8 bits are 0.
    return Value::small_f64_bits(std::bit_cast<uint64_t>(d));
}

}  // namespace

// Gives the bytes per element, used both to scale an index and to divide the space of a
// length-tracking array. A tag that is not a typed array panics.
uint32_t typed_array_element_width(Tag tag) {
    switch (tag) {
        case Tag::Int8Array:
        case Tag::Uint8Array:
        case Tag::Uint8ClampedArray:
            return 1;
        case Tag::Int16Array:
        case Tag::Uint16Array:
            return 2;
        case Tag::Int32Array:
        case Tag::Uint32Array:
        case Tag::Float32Array:
            return 4;
        case Tag::BigInt64Array:
        case Tag::BigUint64Array:
        case Tag::Float64Array:
            return 8;
        default:
            panic("internal error: entered unreachable code");
    }
}

ProtoIntrinsic typed_array_kind_member(Tag kind) {
    switch (kind) {
        case Tag::Int8Array:
            return ProtoIntrinsic::Int8Array;
        case Tag::Uint8Array:
            return ProtoIntrinsic::Uint8Array;
        case Tag::Uint8ClampedArray:
            return ProtoIntrinsic::Uint8ClampedArray;
        case Tag::Int16Array:
            return ProtoIntrinsic::Int16Array;
        case Tag::Uint16Array:
            return ProtoIntrinsic::Uint16Array;
        case Tag::Int32Array:
            return ProtoIntrinsic::Int32Array;
        case Tag::Uint32Array:
            return ProtoIntrinsic::Uint32Array;
        case Tag::BigInt64Array:
            return ProtoIntrinsic::BigInt64Array;
        case Tag::BigUint64Array:
            return ProtoIntrinsic::BigUint64Array;
        case Tag::Float32Array:
            return ProtoIntrinsic::Float32Array;
        case Tag::Float64Array:
            return ProtoIntrinsic::Float64Array;
        default:
            panic(
                "internal error: entered unreachable code: a typed-array kind without a "
                "constructor");
    }
}

// Maps a string that is the exact printed form of a number to an Integer key and leaves other
// strings alone. "7" becomes 7, while "01" parses to 1, prints as "1" and so stays a string.
// Numbers that cannot be an index, such as "1.5" or "NaN", become -1, which the index checks in
// this file refuse.
PropertyKey canonical_numeric_key(Agent& agent, PropertyKey key) {
    const Tag tag = key.tag();
    if (tag == Tag::Integer || tag == Tag::Symbol) return key;
    if (tag != Tag::String && tag != Tag::SmallString)
        panic("internal error: entered unreachable code");
    {
        // The text is only borrowed from the string, so collection is barred while it is in use.
        // The block ends before the conversions below, which may allocate.
        NoGc scope(agent);
        StringText text(scope, key.value);
        std::string_view t = text.view();
        if (t.empty()) return key;
        char c = t[0];
        // A printed number can only start with a digit, a minus sign, or the first letter of NaN
        // or Infinity, so ordinary names leave here without being parsed.
        if (!((c >= '0' && c <= '9') || c == '-' || c == 'N' || c == 'I')) return key;
        // Negative zero prints as "0", so the round trip below would wrongly take "-0" for an
        // ordinary name.
        if (t == "-0") return PropertyKey{Value::integer(-1)};
    }
    Value number = string_to_number(agent, key.value);
    JsResult<Value> printed = primitive_to_string(agent, number);
    if (!printed) panic("internal error: entered unreachable code");
    {
        NoGc scope(agent);
        StringText a(scope, key.value);
        StringText b(scope, *printed);
        if (a.view() != b.view()) return key;
    }
    if (number.tag() == Tag::Integer) return PropertyKey{number};
    return PropertyKey{Value::integer(-1)};
}

std::optional<TypedArrayView> typed_array_view(Agent& agent, Value typed_array) {
    const uint32_t index = typed_array.heap_index();
    // Four slots are shared by heap index: arrays 1 and 5 both use slot 0 and evict each other.
    TypedArrayViewCacheEntry& entry = agent.heap.exotics.view_cache[(index - 1) % 4];
    // An entry holds only for the same array, within the same collection cycle, and while the
    // buffer keeps its length. The length is compared last, because the stored buffer index may be
    // used only once the entry is known to be filled and no collection has happened since.
    if (entry.buffer != 0 && entry.typed_array == index &&
        entry.collection_counter == agent.collection_counter &&
        entry.buffer_byte_length == current_byte_length(agent, entry.buffer))
        return TypedArrayView{entry.buffer, entry.byte_offset, entry.element_count};
    uint32_t byte_length = 0;
    std::optional<TypedArrayView> view =
        compute_view(agent, typed_array, typed_array_element_width(typed_array.tag()), byte_length);
    // A missing view is not stored, so it is computed again on the next call.
    if (!view) return std::nullopt;
    entry = TypedArrayViewCacheEntry{
        agent.collection_counter, index, view->buffer, byte_length, view->byte_offset,
        view->element_count};
    return view;
}

bool typed_array_is_valid_index(Agent& agent, Value typed_array, int64_t index) {
    if (index < 0) return false;
    uint32_t byte_length = 0;
    std::optional<TypedArrayView> view =
        compute_view(agent, typed_array, typed_array_element_width(typed_array.tag()), byte_length);
    if (!view) return false;
    // An index of 2^32 or more is replaced by UINT32_MAX, which no 32-bit element count can
    // exceed, so the comparison below is false.
    uint64_t i = index >= (int64_t(1) << 32) ? UINT32_MAX : uint64_t(index);
    return i < view->element_count;
}

std::optional<Value> typed_array_element(Agent& agent, Value typed_array, int64_t index) {
    // One test refuses both ends: a negative index turns into a huge unsigned number, so -1 has
    // high bits set just as 2^32 does.
    if (uint64_t(index) >> 32) return std::nullopt;
    std::optional<TypedArrayView> view = typed_array_view(agent, typed_array);
    if (!view || uint64_t(index) >= view->element_count) return std::nullopt;
    const uint32_t width = typed_array_element_width(typed_array.tag());
    // With byte offset 8, index 3 and width 4 the element starts at byte 20.
    const uint64_t address = uint64_t(view->byte_offset) + uint64_t(index) * width;
    if (address + width > UINT32_MAX) panic("DataBlock byte offset overflows");
    const ArrayBufferRecord& buffer =
        agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{view->buffer}];
    // The view has already bounded the index, so a range outside the real data block means
    // inconsistent heap state and panics instead of reading as absent.
    if (!buffer.data || address + width > buffer.data->size())
        panic("DataBlock byte offset overflows");
    return typed_array_element_from_bytes(agent, typed_array.tag(), buffer.data->data() + address);
}

// `p` must have a full element's bytes behind it; nothing is checked here. The tag alone decides
// the meaning: byte 0xFF is -1 for Int8Array and 255 for Uint8Array. Clamping matters only when
// writing, so the clamped kind reads like Uint8Array.
Value typed_array_element_from_bytes(Agent& agent, Tag tag, const uint8_t* p) {
    switch (tag) {
        case Tag::Int8Array:
            return Value::integer(int8_t(p[0]));
        case Tag::Uint8Array:
        case Tag::Uint8ClampedArray:
            return Value::integer(p[0]);
        case Tag::Int16Array:
            return Value::integer(int16_t(load<uint16_t>(p)));
        case Tag::Uint16Array:
            return Value::integer(load<uint16_t>(p));
        case Tag::Int32Array:
            return Value::integer(int32_t(load<uint32_t>(p)));
        case Tag::Uint32Array:
            return Value::integer(load<uint32_t>(p));
        case Tag::Float32Array:
            return float32_value(std::bit_cast<float>(load<uint32_t>(p)));
        case Tag::Float64Array:
            return Number::from_f64(agent, std::bit_cast<double>(load<uint64_t>(p)));
        case Tag::BigInt64Array:
            // The bytes are loaded before BigInt runs, so `p` is no longer needed if making the
            // value allocates.
            return BigInt::from_i64(agent, int64_t(load<uint64_t>(p)));
        case Tag::BigUint64Array:
            return BigInt::from_u64(agent, load<uint64_t>(p));
        default:
            panic("internal error: entered unreachable code");
    }
}

}  // namespace korva
