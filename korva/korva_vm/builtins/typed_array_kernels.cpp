/*
 * Reads, converts, moves, fills, reverses and sorts typed-array elements directly in the bytes of
 * their buffers. Apart from the species slice copy, which works out byte offsets itself, the
 * kernels get a pointer and element count from typed_array_slice and panic if the requested range
 * does not fit. Conversion dispatches twice before its loop starts: the source kind selects a C++
 * type and the target kind a Writer. Copies between kinds whose stored bytes agree bypass that and
 * move memory. The default sort maps elements to unsigned keys and back, while the comparator sort
 * works on a copy, because its calls can run script that changes the buffer.
 */
#include "korva/korva_vm/builtins/typed_array_kernels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/merge_sort.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Gives a reference into the agent's table, so writes through it reach the live record.
ArrayBufferRecord& buffer_of(Agent& agent, uint32_t buffer) {
    return agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer}];
}

// Elements are read and written through memcpy because the storage is plain bytes: casting the
// pointer to T* would break aliasing rules and assume alignment.
template <class T>
T load(const uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <class T>
void store(uint8_t* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

// --- conversion of one element -----------------------------------------------

// ToInt32 and its narrower kin share the low bits of this.
uint64_t float_integer_bits(double d) {
    // The common range first: the conversion truncates toward zero (NaN
    // fails both tests).
    if (d > -9007199254740992.0 && d < 9007199254740992.0) return uint64_t(int64_t(d));
    // NaN and both infinities convert to 0.
    if (!std::isfinite(d)) return 0;
    d = std::trunc(d);
    // From 2^63 on, a cast to int64_t would be undefined. Reducing modulo 2^32 first keeps the low
    // 32 bits, enough for the widest integer target a float can reach here: 2^63 + 2048 becomes
    // 2048.
    if (std::fabs(d) >= 9223372036854775808.0) d = std::fmod(d, 4294967296.0);
    // Going through int64_t gives negative values their two's complement bits, where a direct cast
    // of a negative double to unsigned would be undefined. A remainder of -2048 ends in 0xF800.
    return uint64_t(int64_t(d));
}

// Both ends are settled before rounding, so the final cast sees a value from 0 to 255. Under the
// default rounding mode nearbyint sends ties to even: 2.5 gives 2, 3.5 gives 4 and 254.5 gives
// 254.
uint8_t float_clamp(double d) {
    if (!(d > 0)) return 0;  // NaN too
    if (d >= 255) return 255;
    return uint8_t(std::nearbyint(d));
}

// A NaN of whatever sign or payload is written as one fixed pattern. Same-kind copies do not come
// through here and keep their NaN bits.
uint32_t float32_bits_of(double d) {
    if (std::isnan(d)) return 0x7FC00000u;
    return std::bit_cast<uint32_t>(static_cast<float>(d));
}

uint64_t float64_bits_of(double d) {
    return std::isnan(d) ? kCanonicalNaNBits : std::bit_cast<uint64_t>(d);
}

// The element types by what a conversion reads from them.
enum class Reader : uint8_t { I8, U8, I16, U16, I32, U32, F32, F64, B64 };

// Clamped bytes read like plain ones, since clamping matters only on a write. Both BigInt kinds
// read as uint64_t because converting between them leaves the bits alone.
Reader reader_of(Tag kind) {
    switch (kind) {
        case Tag::Int8Array:
            return Reader::I8;
        case Tag::Uint8Array:
        case Tag::Uint8ClampedArray:
            return Reader::U8;
        case Tag::Int16Array:
            return Reader::I16;
        case Tag::Uint16Array:
            return Reader::U16;
        case Tag::Int32Array:
            return Reader::I32;
        case Tag::Uint32Array:
            return Reader::U32;
        case Tag::Float32Array:
            return Reader::F32;
        case Tag::Float64Array:
            return Reader::F64;
        case Tag::BigInt64Array:
        case Tag::BigUint64Array:
            return Reader::B64;
        default:
            panic("internal error: entered unreachable code: an element kind without a type");
    }
}

// The targets by what a conversion writes (the signed and unsigned kinds of
// one width write the same bits).
enum class Writer : uint8_t { B8, Clamped, B16, B32, F32, F64, B64 };

Writer writer_of(Tag kind) {
    switch (kind) {
        case Tag::Int8Array:
        case Tag::Uint8Array:
            return Writer::B8;
        case Tag::Uint8ClampedArray:
            return Writer::Clamped;
        case Tag::Int16Array:
        case Tag::Uint16Array:
            return Writer::B16;
        case Tag::Int32Array:
        case Tag::Uint32Array:
            return Writer::B32;
        case Tag::Float32Array:
            return Writer::F32;
        case Tag::Float64Array:
            return Writer::F64;
        case Tag::BigInt64Array:
        case Tag::BigUint64Array:
            return Writer::B64;
        default:
            panic("internal error: entered unreachable code: an element kind without a type");
    }
}

// The return type fixes the width of the stored element, and convert_loop derives its target
// stride from it. Integer sources narrow by plain C++ conversion, which is modular: 300 becomes 44
// as a byte and -1 becomes 255. Floats need float_integer_bits, since casting an out-of-range
// float to an integer is undefined.
template <class S, Writer W>
auto convert_one(S x) {
    constexpr bool from_float = std::is_floating_point_v<S>;
    if constexpr (W == Writer::B8) {
        if constexpr (from_float)
            return uint8_t(float_integer_bits(x));
        else
            return uint8_t(x);
    } else if constexpr (W == Writer::B16) {
        if constexpr (from_float)
            return uint16_t(float_integer_bits(x));
        else
            return uint16_t(x);
    } else if constexpr (W == Writer::B32) {
        if constexpr (from_float)
            return uint32_t(float_integer_bits(x));
        else
            return uint32_t(x);
    } else if constexpr (W == Writer::Clamped) {
        if constexpr (from_float)
            return float_clamp(double(x));
        else {
            // Widening to int64_t first lets signed and unsigned sources share one comparison: a
            // uint32_t of 4294967295 stays positive and clamps to 255, while an int8_t of -5
            // clamps to 0.
            const int64_t v = int64_t(x);
            return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    } else if constexpr (W == Writer::F32) {
        return float32_bits_of(double(x));  // integers are exact as doubles, so one rounding
    } else if constexpr (W == Writer::F64) {
        return float64_bits_of(double(x));
    } else {
        // At run time x is a uint64_t here, because convert_element_run rejects a mix of BigInt
        // and Number kinds. The other instantiations exist because convert_from names this Writer
        // for each source type.
        return uint64_t(x);
    }
}

template <class S, Writer W>
void convert_loop(const uint8_t* source, uint8_t* target, uint32_t count) {
    using D = decltype(convert_one<S, W>(S{}));
    for (uint32_t i = 0; i < count; ++i)
        store<D>(target + size_t(i) * sizeof(D),
                 convert_one<S, W>(load<S>(source + size_t(i) * sizeof(S))));
}

// Chooses the Writer once per run, so the loop it enters has no per-element branch on kind.
template <class S>
void convert_from(const uint8_t* source, Writer w, uint8_t* target, uint32_t count) {
    switch (w) {
        case Writer::B8:
            return convert_loop<S, Writer::B8>(source, target, count);
        case Writer::Clamped:
            return convert_loop<S, Writer::Clamped>(source, target, count);
        case Writer::B16:
            return convert_loop<S, Writer::B16>(source, target, count);
        case Writer::B32:
            return convert_loop<S, Writer::B32>(source, target, count);
        case Writer::F32:
            return convert_loop<S, Writer::F32>(source, target, count);
        case Writer::F64:
            return convert_loop<S, Writer::F64>(source, target, count);
        case Writer::B64:
            return convert_loop<S, Writer::B64>(source, target, count);
    }
}

// Whether storing an element of `source` into `target` keeps its bytes.
bool keeps_bits(Tag source, Tag target) {
    if (source == target) return true;
    const uint32_t width = typed_array_element_width(source);
    if (width != typed_array_element_width(target)) return false;
    // Uint8 values already lie within the clamp range, but Int8 values may not: -1 is stored as
    // 0xFF and must become 0. In the other direction, clamped bytes written to Int8 or Uint8 reach
    // the final return and keep their bits.
    if (target == Tag::Uint8ClampedArray) return source == Tag::Uint8Array;
    // Equal width is not enough once a float is involved: 1 is 0x3F800000 in a Float32Array and
    // 0x00000001 in an Int32Array.
    if (source == Tag::Float32Array || target == Tag::Float32Array) return false;
    if (source == Tag::Float64Array || target == Tag::Float64Array) return false;
    // Two integer kinds of one width remain, and modular conversion keeps their bits: Int16 -1 and
    // Uint16 65535 are both 0xFFFF.
    return true;
}

// The two runs should not overlap. The memmove branch would tolerate it, but the converting branch
// could overwrite source elements before reading them, so callers pass separate buffers or a
// snapshot.
void copy_or_convert(Tag source_kind, const uint8_t* source, Tag target_kind, uint8_t* target,
                     uint32_t count) {
    if (count == 0) return;
    if (keeps_bits(source_kind, target_kind)) {
        std::memmove(target, source, size_t(count) * typed_array_element_width(source_kind));
        return;
    }
    convert_element_run(source_kind, source, target_kind, target, count);
}

// The type of `v` sets the stride, so callers must cast the value to the element width before the
// call.
template <class U>
void fill_units(uint8_t* p, U v, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) store(p + size_t(i) * sizeof(U), v);
}

// Needs len of at least 1: with 0, `len - 1` wraps to the largest uint32_t and the loop would run
// far outside the view. typed_array_reverse_elements returns early below 2.
template <class U>
void reverse_units(uint8_t* p, uint32_t len) {
    for (uint32_t i = 0, j = len - 1; i < j; ++i, --j) {
        const U a = load<U>(p + size_t(i) * sizeof(U)), b = load<U>(p + size_t(j) * sizeof(U));
        store(p + size_t(i) * sizeof(U), b);
        store(p + size_t(j) * sizeof(U), a);
    }
}

// --- sorts ------------------------------------------------------------------

template <class T>
struct ElementType {
    using type = T;
};

// Calls `f` once, before returning, with an empty object whose type names the element type; the
// callable recovers it with decltype. Unlike Reader, this keeps the two BigInt kinds apart,
// because their sort order depends on the sign.
template <class F>
void with_element_type(Tag kind, F&& f) {
    switch (kind) {
        case Tag::Int8Array:
            return f(ElementType<int8_t>{});
        case Tag::Uint8Array:
        case Tag::Uint8ClampedArray:
            return f(ElementType<uint8_t>{});
        case Tag::Int16Array:
            return f(ElementType<int16_t>{});
        case Tag::Uint16Array:
            return f(ElementType<uint16_t>{});
        case Tag::Int32Array:
            return f(ElementType<int32_t>{});
        case Tag::Uint32Array:
            return f(ElementType<uint32_t>{});
        case Tag::Float32Array:
            return f(ElementType<float>{});
        case Tag::Float64Array:
            return f(ElementType<double>{});
        case Tag::BigInt64Array:
            return f(ElementType<int64_t>{});
        case Tag::BigUint64Array:
            return f(ElementType<uint64_t>{});
        default:
            panic("internal error: entered unreachable code: an element kind without a type");
    }
}

// Floats ordered as unsigned keys: negatives reversed below the positives,
// so -0 comes before +0. NaNs are kept apart.
template <class F>
auto float_key(F x) {
    using U = std::conditional_t<sizeof(F) == 4, uint32_t, uint64_t>;
    // In binary32, -1 (0xBF800000) maps to 0x407FFFFF, -0 to 0x7FFFFFFF, +0 to 0x80000000 and 1 to
    // 0xBF800000, so comparing the keys as unsigned gives the wanted order.
    constexpr U sign = U(1) << (sizeof(U) * 8 - 1);
    const U bits = std::bit_cast<U>(x);
    return (bits & sign) ? U(~bits) : U(bits | sign);
}

// Undoes float_key exactly. A set top bit in the key marks a value whose sign bit was clear; a
// clear one means the bits were complemented. The round trip is bit for bit, so -0 survives.
template <class F>
F float_from_key(decltype(float_key(F{})) key) {
    using U = decltype(key);
    constexpr U sign = U(1) << (sizeof(U) * 8 - 1);
    return std::bit_cast<F>((key & sign) ? U(key & ~sign) : U(~key));
}

// Sorts unsigned keys ascending: below kRadixFrom by comparison, else by
// least-significant-digit radix passes (11-bit digits for keys of 32 bits
// and more, bytes for the narrower ones); a pass whose digit is the same in
// every key is skipped.
constexpr uint32_t kRadixFrom = 256;

template <class U>
void sort_keys(std::vector<U>& keys) {
    const size_t n = keys.size();
    if (n < kRadixFrom) {
        std::sort(keys.begin(), keys.end());
        return;
    }
    constexpr unsigned kBits = sizeof(U) >= 4 ? 11 : 8;
    constexpr size_t kBuckets = size_t(1) << kBits;
    // Rounds up so that the last digit covers the leftover high bits: 1 digit for 8-bit keys, 2
    // for 16, 3 for 32 and 6 for 64.
    constexpr size_t kDigits = (sizeof(U) * 8 + kBits - 1) / kBits;
    constexpr U kMask = U(kBuckets - 1);
    // The tables live on the heap because they are large: for 64-bit keys, six tables of 2048
    // four-byte counters take 48 KiB.
    std::vector<std::array<uint32_t, kBuckets>> counts(kDigits);
    for (auto& c : counts) c.fill(0);
    // One read of the keys fills the histograms of all digits. They stay valid through the later
    // passes, since scattering reorders the keys but does not change how often a digit occurs.
    for (const U key : keys)
        for (size_t d = 0; d < kDigits; ++d) ++counts[d][(key >> (kBits * d)) & kMask];
    std::vector<U> scratch(n);
    U* from = keys.data();
    U* to = scratch.data();
    for (size_t d = 0; d < kDigits; ++d) {
        std::array<uint32_t, kBuckets>& c = counts[d];
        const unsigned shift = unsigned(kBits * d);
        // If the first key's bucket holds all n keys, the pass would only copy them in the same
        // order. Int32 values from 0 to 2047 differ in the lowest digit alone, so they need one
        // pass out of three.
        if (c[(from[0] >> shift) & kMask] == n) continue;
        uint32_t position = 0;
        // Turns counts into the start position of each bucket: counts of 2, 0, 3 become 0, 2, 2.
        for (uint32_t& bucket : c) {
            const uint32_t here = bucket;
            bucket = position;
            position += here;
        }
        // Keys must be taken front to back and placed at rising positions, so that keys with equal
        // digits keep the order set by the lower digits. Without that stability the earlier passes
        // would be lost.
        for (size_t i = 0; i < n; ++i) {
            const U key = from[i];
            to[c[(key >> shift) & kMask]++] = key;
        }
        std::swap(from, to);
    }
    // Passes swap the two arrays, so an odd number of passes actually run leaves the result in
    // scratch. Skipped passes do not swap and so do not count.
    if (from != keys.data()) std::memcpy(keys.data(), from, n * sizeof(U));
}

// Signed integers as unsigned keys in the same order.
template <class T>
auto integer_key(T x) {
    using U = std::make_unsigned_t<T>;
    // Flipping the sign bit moves negatives below the positives: for int8_t, -128, -1, 0 and 127
    // become 0, 127, 128 and 255.
    if constexpr (std::is_signed_v<T>)
        return U(U(x) ^ (U(1) << (sizeof(U) * 8 - 1)));
    else
        return U(x);
}

template <class T>
T integer_from_key(decltype(integer_key(T{})) key) {
    using U = decltype(key);
    // The same flip restores the value, since applying XOR twice cancels out.
    if constexpr (std::is_signed_v<T>)
        return T(U(key ^ (U(1) << (sizeof(U) * 8 - 1))));
    else
        return T(key);
}

template <class T>
void sort_in_default_order(uint8_t* elements, uint32_t len) {
    // Each float goes either to the keys or to the NaN list, so the two together write back
    // exactly len elements. For example, NaN, 0, -0, -1 becomes -1, -0, 0, NaN.
    if constexpr (std::is_floating_point_v<T>) {
        using U = decltype(float_key(T{}));
        std::vector<U> keys;
        // A NaN with its sign bit set would get a low key and sort to the front, so NaNs are held
        // as raw values and appended after the numbers.
        std::vector<T> nans;
        keys.reserve(len);
        for (uint32_t i = 0; i < len; ++i) {
            const T x = load<T>(elements + size_t(i) * sizeof(T));
            if (std::isnan(x))
                nans.push_back(x);
            else
                keys.push_back(float_key(x));
        }
        sort_keys(keys);
        uint8_t* out = elements;
        for (U key : keys) {
            store<T>(out, float_from_key<T>(key));
            out += sizeof(T);
        }
        for (T nan : nans) {
            store<T>(out, nan);
            out += sizeof(T);
        }
    } else {
        using U = decltype(integer_key(T{}));
        std::vector<U> keys(len);
        for (uint32_t i = 0; i < len; ++i)
            keys[i] = integer_key(load<T>(elements + size_t(i) * sizeof(T)));
        sort_keys(keys);
        for (uint32_t i = 0; i < len; ++i)
            store<T>(elements + size_t(i) * sizeof(T), integer_from_key<T>(keys[i]));
    }
}

}  // namespace

// A live view of no elements gives the same empty result as a detached one, so a caller cannot
// tell them apart here. The pointer refers to the buffer's current storage; take a new slice after
// anything that may replace or resize it.
TypedArraySlice typed_array_slice(Agent& agent, Value typed_array) {
    std::optional<TypedArrayView> view = typed_array_view(agent, typed_array);
    if (!view || view->element_count == 0) return {};
    ArrayBufferRecord& buffer = buffer_of(agent, view->buffer);
    if (!buffer.data) return {};
    // Offset and length are combined in 64 bits, so the comparison with the block size cannot be
    // fooled by wraparound.
    const uint64_t end =
        uint64_t(view->byte_offset) +
        uint64_t(view->element_count) * typed_array_element_width(typed_array.tag());
    if (end > buffer.data->size()) panic("a typed array view past the end of its data block");
    return {buffer.data->data() + view->byte_offset, view->element_count};
}

void convert_element_run(Tag source_kind, const uint8_t* source, Tag target_kind, uint8_t* target,
                         uint32_t count) {
    // Mixed content types must have been turned away by the caller. This check also keeps the
    // 64-bit reader from being paired with Number targets.
    if (is_bigint_element_kind(source_kind) != is_bigint_element_kind(target_kind))
        panic(
            "internal error: entered unreachable code: a conversion between BigInt and Number "
            "elements");
    const Writer w = writer_of(target_kind);
    switch (reader_of(source_kind)) {
        case Reader::I8:
            return convert_from<int8_t>(source, w, target, count);
        case Reader::U8:
            return convert_from<uint8_t>(source, w, target, count);
        case Reader::I16:
            return convert_from<int16_t>(source, w, target, count);
        case Reader::U16:
            return convert_from<uint16_t>(source, w, target, count);
        case Reader::I32:
            return convert_from<int32_t>(source, w, target, count);
        case Reader::U32:
            return convert_from<uint32_t>(source, w, target, count);
        case Reader::F32:
            return convert_from<float>(source, w, target, count);
        case Reader::F64:
            return convert_from<double>(source, w, target, count);
        case Reader::B64:
            return convert_from<uint64_t>(source, w, target, count);
    }
}

void typed_array_slice_copy_elements(Agent& agent, Value target, Value source, uint32_t start,
                                     uint32_t count) {
    // An empty copy returns before the buffers are looked at, so a detached buffer causes no panic
    // when count is 0.
    if (count == 0) return;
    const Tag sk = source.tag(), tk = target.tag();
    const uint32_t s = typed_array_element_width(sk), t = typed_array_element_width(tk);
    const uint32_t source_buffer = typed_array_viewed_buffer(agent, source);
    const uint32_t target_buffer = typed_array_viewed_buffer(agent, target);
    // `start` applies to the source alone; the target is written from its own first element. Both
    // positions are byte offsets within the buffer, not within the view.
    const uint64_t source_byte =
        uint64_t(typed_array_byte_offset(agent, source)) + uint64_t(start) * s;
    const uint64_t target_byte = typed_array_byte_offset(agent, target);
    const uint64_t source_end = source_byte + uint64_t(count) * s;
    if (source_end > UINT32_MAX) panic("a slice copy past the end of u32");
    if (source_buffer == target_buffer) {
        ArrayBufferRecord& buffer = buffer_of(agent, source_buffer);
        if (!buffer.data)
            panic("internal error: entered unreachable code: a slice copy on a detached buffer");
        const uint64_t length = buffer.data->size();
        // Compared in whole elements of each kind's own width, because the two sides may differ in
        // size and so cover different byte lengths.
        if (source_byte / s + count > length / s || target_byte / t + count > length / t)
            panic("copy range out of bounds");
        uint8_t* base = buffer.data->data();
        if (sk == tk) {
            // The bytes a copy in ascending order leaves: a target that
            // starts inside the source range repeats the bytes between.
            const uint64_t n = uint64_t(count) * s;
            // Chunks of `step` bytes never overlap within themselves, and each later chunk reads
            // what an earlier one wrote. With bytes 1 2 3 4 5, copying 3 from offset 0 to offset 2
            // moves 1 2, then the new 1, leaving 1 2 1 2 1. One memmove would leave 1 2 1 2 3.
            if (source_byte < target_byte && target_byte < source_end) {
                const uint64_t step = target_byte - source_byte;
                for (uint64_t done = 0; done < n; done += step)
                    std::memmove(base + target_byte + done, base + source_byte + done,
                                 size_t(std::min(step, n - done)));
            } else {
                // With the target before the source, or the ranges apart, an ascending copy never
                // reads a byte it has already written, so one memmove gives the same result.
                std::memmove(base + target_byte, base + source_byte, size_t(n));
            }
            return;
        }
        // Element by element: a write may land on a source element that a
        // later index reads.
        for (uint32_t i = 0; i < count; ++i)
            convert_element_run(sk, base + source_byte + uint64_t(i) * s, tk,
                                base + target_byte + uint64_t(i) * t, 1);
        return;
    }
    ArrayBufferRecord& from = buffer_of(agent, source_buffer);
    ArrayBufferRecord& to = buffer_of(agent, target_buffer);
    if (!from.data || !to.data)
        panic("internal error: entered unreachable code: a slice copy on a detached buffer");
    if (source_end > from.data->size()) panic("a slice copy past the end of the source");
    // A target offset past the end counts as no room; subtracting directly would wrap to a huge
    // unsigned number and let the check pass.
    const uint64_t room = target_byte > to.data->size() ? 0 : (to.data->size() - target_byte) / t;
    if (count > room) panic("a slice copy past the end of the target");
    copy_or_convert(sk, from.data->data() + source_byte, tk, to.data->data() + target_byte, count);
}

void typed_array_copy_to_block(Agent& agent, Value source, uint32_t start, uint32_t count,
                               std::span<uint8_t> block) {
    if (count == 0) return;
    const uint32_t s = typed_array_element_width(source.tag());
    const TypedArraySlice slice = typed_array_slice(agent, source);
    // The block must have space for count * s bytes. It may be larger, in which case the bytes
    // after the copy are left untouched.
    if (uint64_t(start) + count > slice.count || uint64_t(count) * s > block.size())
        panic("a same-kind slice copy outside its views");
    std::memcpy(block.data(), slice.data + size_t(start) * s, size_t(count) * s);
}

JsResult<> typed_array_set_from_typed_array(Agent& agent, Value target, uint32_t target_offset,
                                            Value source, uint32_t source_length) {
    if (source_length == 0) return {};
    const Tag sk = source.tag(), tk = target.tag();
    const uint32_t s = typed_array_element_width(sk), t = typed_array_element_width(tk);
    const TypedArraySlice from = typed_array_slice(agent, source);
    const TypedArraySlice to = typed_array_slice(agent, target);
    if (source_length > from.count || uint64_t(target_offset) + source_length > to.count)
        panic("a typed-array set outside its views");
    uint8_t* destination = to.data + size_t(target_offset) * t;
    // Different buffers cannot overlap, so this path needs no snapshot and cannot fail on
    // allocation.
    if (typed_array_viewed_buffer(agent, source) != typed_array_viewed_buffer(agent, target)) {
        copy_or_convert(sk, from.data, tk, destination, source_length);
        return {};
    }
    // One buffer: the source is read from a copy of its bytes, so that
    // overlapping views read the old contents.
    JsResult<std::vector<uint8_t>> snapshot =
        create_byte_data_block(agent, uint64_t(source_length) * s);
    KORVA_RETURN_IF_ERROR(snapshot);
    // Both slices are taken afresh after the allocation instead of reusing the pointers obtained
    // before it.
    const TypedArraySlice source_now = typed_array_slice(agent, source);
    const TypedArraySlice target_now = typed_array_slice(agent, target);
    std::memcpy(snapshot->data(), source_now.data, size_t(source_length) * s);
    copy_or_convert(sk, snapshot->data(), tk, target_now.data + size_t(target_offset) * t,
                    source_length);
    return {};
}

void typed_array_fill_elements(Agent& agent, Value typed_array, Value content, uint32_t start,
                               uint32_t count) {
    const Tag kind = typed_array.tag();
    // Conversion of the fill value belongs to the caller. Converting can run script that detaches
    // or shrinks the buffer, so it has to happen before the range is settled.
    if (!typed_array_has_content_type(kind, content))
        panic("internal error: entered unreachable code: a fill value of another type");
    // The encoded value sits in the low bytes of a 64-bit word, and the switch below narrows it to
    // the element width.
    const uint64_t bits = typed_array_element_bits(agent, kind, content);
    const TypedArraySlice slice = typed_array_slice(agent, typed_array);
    if (uint64_t(start) + count > slice.count) panic("a typed-array fill outside its view");
    const uint32_t width = typed_array_element_width(kind);
    uint8_t* p = slice.data + size_t(start) * width;
    switch (width) {
        case 1:
            // For one-byte elements the element count is also the byte count that memset expects.
            std::memset(p, int(uint8_t(bits)), count);
            return;
        case 2:
            return fill_units(p, uint16_t(bits), count);
        case 4:
            return fill_units(p, uint32_t(bits), count);
        default:
            return fill_units(p, bits, count);
    }
}

void typed_array_move_elements(Agent& agent, Value typed_array, uint32_t target, uint32_t start,
                               uint32_t count) {
    const TypedArraySlice slice = typed_array_slice(agent, typed_array);
    if (uint64_t(start) + count > slice.count || uint64_t(target) + count > slice.count)
        panic("a typed-array move outside its view");
    const uint32_t width = typed_array_element_width(typed_array.tag());
    // Source and destination may overlap, which memcpy does not allow. Moving 3 elements of 1 2 3
    // 4 5 from index 0 to index 1 gives 1 1 2 3 5.
    std::memmove(slice.data + size_t(target) * width, slice.data + size_t(start) * width,
                 size_t(count) * width);
}

void typed_array_reverse_elements(Agent& agent, Value typed_array, uint32_t len) {
    const TypedArraySlice slice = typed_array_slice(agent, typed_array);
    if (len > slice.count) panic("a typed-array reversal past its view");
    if (len < 2) return;
    const uint32_t width = typed_array_element_width(typed_array.tag());
    uint8_t* p = slice.data;
    // Swapping unsigned units of the element's width, whatever its kind, keeps float bit patterns
    // such as NaN payloads intact.
    switch (width) {
        case 1:
            std::reverse(p, p + len);
            return;
        case 2:
            return reverse_units<uint16_t>(p, len);
        case 4:
            return reverse_units<uint32_t>(p, len);
        default:
            return reverse_units<uint64_t>(p, len);
    }
}

void typed_array_sort_default(Agent& agent, Value typed_array, uint32_t len) {
    const TypedArraySlice slice = typed_array_slice(agent, typed_array);
    if (len > slice.count) panic("a typed-array sort past its view");
    // Zero or one element is already in order. Returning here also keeps a null pointer from an
    // empty slice out of the sort.
    if (len < 2) return;
    with_element_type(typed_array.tag(), [&](auto type) {
        using T = typename decltype(type)::type;
        sort_in_default_order<T>(slice.data, len);
    });
}

JsResult<> typed_array_sort_with_comparator(Agent& agent, Value typed_array, uint32_t len,
                                            Value comparefn) {
    const Tag kind = typed_array.tag();
    const uint32_t width = typed_array_element_width(kind);
    const TypedArraySlice slice = typed_array_slice(agent, typed_array);
    if (len > slice.count) panic("a typed-array sort past its view");
    JsResult<> answer;
    with_element_type(kind, [&](auto type) {
        using T = typename decltype(type)::type;
        // Sorting works on raw element values held outside the buffer, so a comparator that writes
        // to, shrinks or detaches the array does not disturb the elements being sorted.
        std::vector<T> elements(len);
        if (len) std::memcpy(elements.data(), slice.data, size_t(len) * width);
        RootScope scope(agent);
        // The comparator can trigger a collection, so the array is kept as a scoped root and
        // fetched again through `kept` for the write-back; the plain handle is not used after the
        // calls.
        const ScopedValue kept = ScopedValue::scope(agent, typed_array);
        const PreparedCall compare(agent, comparefn);
        // Tells the merge sort whether x must go after y. A NaN result, as from a comparator
        // returning undefined, is not above 0 and so counts as equal, leaving the pair in its
        // existing order.
        auto greater = [&](T x, T y) -> JsResult<bool> {
            Value arguments[2];
            arguments[0] =
                typed_array_element_from_bytes(agent, kind, reinterpret_cast<const uint8_t*>(&x));
            arguments[1] =
                typed_array_element_from_bytes(agent, kind, reinterpret_cast<const uint8_t*>(&y));
            JsResult<Value> result = compare.call(agent, Value::undefined(), arguments);
            KORVA_RETURN_IF_ERROR(result);
            JsResult<double> number = to_number_f64(agent, *result);
            KORVA_RETURN_IF_ERROR(number);
            return *number > 0;
        };
        // A failure leaves before the write-back, so the partly sorted copy is dropped along with
        // the vector.
        if (auto sorted = comparator_merge_sort(elements, greater); !sorted) {
            answer = fail(sorted.error());
            return;
        }
        // `slice` may be out of date after the calls, so the view is read again. If 10 elements
        // were sorted and the view now has 6, the first 6 sorted elements are stored and the rest
        // are discarded.
        const TypedArraySlice now = typed_array_slice(agent, kept.get(agent));
        const uint32_t count = std::min(now.count, len);
        if (count) std::memcpy(now.data, elements.data(), size_t(count) * width);
    });
    return answer;
}

}  // namespace korva
