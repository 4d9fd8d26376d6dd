// The typed-array element kernels over arrays made from the records: the
// conversion of every pair of element kinds against values worked out by
// exact arithmetic, the copies of slice and set on shared and separate
// buffers, fill, the block move, reversal, and both sorts.
#include "korva/korva_vm/builtins/typed_array_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/merge_sort.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/tests/realm_fixture.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"

namespace korva {
namespace {

// The conversion test pairs this list with itself. Nine kinds hold Numbers and two hold BigInts,
// and only pairs within one group convert, which gives 81 + 4 = 85 pairs.
constexpr Tag kKinds[] = {Tag::Int8Array,    Tag::Uint8Array,    Tag::Uint8ClampedArray,
                          Tag::Int16Array,   Tag::Uint16Array,   Tag::Int32Array,
                          Tag::Uint32Array,  Tag::BigInt64Array, Tag::BigUint64Array,
                          Tag::Float32Array, Tag::Float64Array};

bool is_float_kind(Tag k) {
    return k == Tag::Float32Array || k == Tag::Float64Array;
}
// Decides whether exact_of sign-extends an element. The float kinds carry their own sign bit and
// are handled before this is asked.
bool is_signed_kind(Tag k) {
    return k == Tag::Int8Array || k == Tag::Int16Array || k == Tag::Int32Array ||
           k == Tag::BigInt64Array;
}

// --- exact reference of the conversions ----------------------------------------

// A source element's value: NaN, an infinity, or (-1)^negative * m * 2^e.
struct Exact {
    // When nan or inf is set, m and e stay 0 and carry no meaning, so the conversions below have
    // to look at the flags before the magnitude.
    bool nan = false;
    bool inf = false;
    bool negative = false;
    // Zero is m == 0 with `negative` kept, which is how -0 survives into the float targets.
    uint64_t m = 0;
    int e = 0;
};

// The bytes land in the low end of a zeroed word, which relies on a little-endian host. The memcpy
// also allows an unaligned p; width must not exceed 8.
uint64_t raw_bits(const uint8_t* p, uint32_t width) {
    uint64_t v = 0;
    std::memcpy(&v, p, width);
    return v;
}

// Takes the element apart with integer operations only, so the reference does not depend on the
// floating-point conversions under test.
Exact exact_of(Tag kind, const uint8_t* p) {
    const uint32_t width = typed_array_element_width(kind);
    const uint64_t bits = raw_bits(p, width);
    Exact x;
    if (kind == Tag::Float32Array || kind == Tag::Float64Array) {
        const int mantissa_bits = kind == Tag::Float32Array ? 23 : 52;
        const int exponent_bits = kind == Tag::Float32Array ? 8 : 11;
        // Gives 127 for an 8-bit exponent and 1023 for an 11-bit one.
        const int bias = (1 << (exponent_bits - 1)) - 1;
        const uint64_t mantissa = bits & ((uint64_t(1) << mantissa_bits) - 1);
        const uint64_t exponent = (bits >> mantissa_bits) & ((uint64_t(1) << exponent_bits) - 1);
        x.negative = (bits >> (mantissa_bits + exponent_bits)) & 1;
        // An exponent of all ones means NaN when any mantissa bit is set, and an infinity
        // otherwise.
        if (exponent == (uint64_t(1) << exponent_bits) - 1) {
            (mantissa ? x.nan : x.inf) = true;
        } else if (exponent == 0) {
            // A subnormal has no implicit leading bit and uses the scale of exponent field 1, so
            // the lowest bit of a Float32 is 1 - 127 - 23 = -149. Zero comes through here as well,
            // with m == 0.
            x.m = mantissa;
            x.e = 1 - bias - mantissa_bits;
        } else {
            // Adds the implicit leading bit. For 1.5f the mantissa is 0x400000 and the exponent
            // field 127, so m is 0xC00000 and e is -23: 12582912 / 8388608 = 1.5.
            x.m = mantissa | (uint64_t(1) << mantissa_bits);
            x.e = int(exponent) - bias - mantissa_bits;
        }
        return x;
    }
    if (is_signed_kind(kind)) {
        // Moves the element's top bit to bit 63 and shifts back arithmetically to extend the sign.
        // For an Int8 the shift is 56, and 0x80 becomes -128.
        const int shift = 64 - int(width) * 8;
        const int64_t v = int64_t(bits << shift) >> shift;
        x.negative = v < 0;
        // The negation is done on unsigned values because -INT64_MIN overflows a signed one; here
        // it gives 2^63.
        x.m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    } else {
        x.m = bits;
    }
    return x;
}

// The integer part modulo 2^64 (two's complement for a negative value).
uint64_t modular(const Exact& x) {
    // The integer conversions of ECMAScript turn NaN and both infinities into 0.
    if (x.nan || x.inf) return 0;
    uint64_t t = 0;
    // Shifting a 64-bit value by 64 or more is undefined in C++, so those cases are answered
    // directly. On the left, bits pushed out are multiples of 2^64 and drop out of the result
    // anyway; on the right, the fraction is cut towards zero.
    if (x.e >= 0)
        t = x.e >= 64 ? 0 : x.m << x.e;
    else
        t = -x.e >= 64 ? 0 : x.m >> -x.e;
    // The sign is applied after the fraction is gone, so -1.5 becomes -1, all ones, and not -2.
    return x.negative ? uint64_t(0) - t : t;
}

// Unlike the wrapping kinds, this one saturates to 0..255 and rounds to nearest with ties to even.
uint64_t clamped(const Exact& x) {
    // Positive infinity has m == 0 too, so it enters this branch and has to be told apart from
    // zero; NaN, zero and everything negative give 0.
    if (x.nan || x.negative || x.m == 0) return x.inf && !x.negative ? 255 : 0;
    if (x.inf) return 255;
    // With m at least 1, an exponent of 8 or more means 256 or above. Below that the shift is at
    // most 7, which a 53-bit significand has room for.
    if (x.e >= 0) return x.e >= 8 ? 255 : std::min<uint64_t>(x.m << x.e, 255);
    const int shift = -x.e;
    // A fractional source has at most 53 bits in m, so here the value is below 2^-11 and rounds to
    // 0; the shifts below would be undefined.
    if (shift >= 64) return 0;
    const uint64_t whole = x.m >> shift;
    const uint64_t rest = x.m & ((uint64_t(1) << shift) - 1);
    const uint64_t half = uint64_t(1) << (shift - 1);
    uint64_t r = whole;
    // A tie goes to the even neighbour: 2.5 has whole 2 and stays 2, 1.5 goes up to 2, and 254.5
    // stays 254. 255.5 goes up to 256, which the last line cuts back to 255.
    if (rest > half || (rest == half && (whole & 1))) ++r;
    return std::min<uint64_t>(r, 255);
}

// The nearest binary32, ties to even, found on the integer significand.
uint32_t nearest_float32(const Exact& x) {
    // Kept apart from the magnitude so that -0, and negative values too small for a Float32, come
    // out as -0.
    const uint32_t sign = x.negative ? 0x80000000u : 0;
    if (x.nan) return 0x7FC00000u;
    if (x.inf) return sign | 0x7F800000u;
    if (x.m == 0) return sign;
    const int top = int(std::bit_width(x.m)) - 1 + x.e;  // 2^top <= |x| < 2^(top + 1)
    // The weight of the result's last bit: 24 significant bits below the top one, but no finer
    // than 2^-149, the smallest subnormal. For 16777217 top is 24, so lsb is 1 and the result must
    // be a multiple of 2.
    const int lsb = std::max(top - 23, -149);
    uint64_t r = 0;
    if (lsb <= x.e) {
        r = x.m << (x.e - lsb);  // at most 24 significant bits
    } else {
        const int shift = lsb - x.e;
        // A shift of 64 is undefined, so it is worked out by hand: half is 2^63, and an exact tie
        // goes to the even 0. Any longer shift leaves less than half a unit, and r stays 0.
        if (shift == 64) {
            r = x.m > (uint64_t(1) << 63) ? 1 : 0;
        } else if (shift < 64) {
            r = x.m >> shift;
            const uint64_t rest = x.m & ((uint64_t(1) << shift) - 1);
            const uint64_t half = uint64_t(1) << (shift - 1);
            // 16777217 is 8388608.5 units of 2 and ties down to the even 8388608, giving 16777216.
            // 16777219 is 8388609.5 units and ties up to 8388610, giving 16777220.
            if (rest > half || (rest == half && (r & 1))) ++r;
        }
    }
    if (r == 0) return sign;
    // The top bit is measured again because rounding can carry. For 2^128 - 2^103, r goes from
    // 2^24 - 1 to 2^24 with lsb 104, so the top becomes 128 and the result is infinity.
    const int result_top = int(std::bit_width(r)) - 1 + lsb;
    if (result_top >= 128) return sign | 0x7F800000u;
    // r is at most 2^24 and a multiple of the target's last bit, so neither ldexp nor the cast to
    // float rounds a second time.
    return sign | std::bit_cast<uint32_t>(float(std::ldexp(double(r), lsb)));
}

uint64_t exact_float64(const Exact& x) {
    if (x.nan) return kCanonicalNaNBits;
    if (x.inf) return std::bit_cast<uint64_t>(x.negative ? -double(INFINITY) : double(INFINITY));
    // Integer kinds bring up to 32 bits in m and float kinds up to 53; both fit a double. ldexp
    // then only scales, also for subnormals, as e does not go below -1074.
    const double magnitude =
        std::ldexp(double(x.m), x.e);  // exact: at most 32 significant bits here
    return std::bit_cast<uint64_t>(x.negative ? -magnitude : magnitude);
}

// The raw target element that storing the exact value gives.
uint64_t expected_element(const Exact& x, Tag target) {
    // Results are compared as raw bits, so the signed and unsigned kinds of one width share a
    // case. The two BigInt kinds fall to the default and keep all 64 bits.
    switch (target) {
        case Tag::Int8Array:
        case Tag::Uint8Array:
            return modular(x) & 0xFF;
        case Tag::Uint8ClampedArray:
            return clamped(x);
        case Tag::Int16Array:
        case Tag::Uint16Array:
            return modular(x) & 0xFFFF;
        case Tag::Int32Array:
        case Tag::Uint32Array:
            return modular(x) & 0xFFFFFFFF;
        case Tag::Float32Array:
            return nearest_float32(x);
        case Tag::Float64Array:
            return exact_float64(x);
        default:
            return modular(x);
    }
}

bool is_nan_bits(Tag kind, uint64_t bits) {
    if (kind == Tag::Float32Array) return std::isnan(std::bit_cast<float>(uint32_t(bits)));
    if (kind == Tag::Float64Array) return std::isnan(std::bit_cast<double>(bits));
    return false;
}

// Source elements of every kind: integers taken modulo the width, and
// doubles (rounded once for Float32) around every rounding and wrapping
// edge.
std::vector<uint8_t> source_elements(Tag kind) {
    const uint32_t width = typed_array_element_width(kind);
    std::vector<uint8_t> out;
    // Appends only the low `width` bytes, which is what reduces each integer modulo the element's
    // size.
    auto push = [&](uint64_t bits) {
        const size_t at = out.size();
        out.resize(at + width);
        std::memcpy(out.data() + at, &bits, width);
    };
    if (!is_float_kind(kind)) {
        // Every value goes into every integer kind, so a narrow kind sees the low bytes: -129 is
        // stored as 127 in an Int8Array. Repeats that arise this way do no harm.
        const int64_t integers[] = {0,
                                    1,
                                    -1,
                                    2,
                                    127,
                                    128,
                                    -128,
                                    -129,
                                    200,
                                    255,
                                    256,
                                    300,
                                    -300,
                                    32767,
                                    32768,
                                    -32769,
                                    65535,
                                    65537,
                                    16777216,
                                    16777217,
                                    16777219,
                                    -16777217,
                                    2147483647,
                                    INT64_C(2147483648),
                                    INT64_C(4294967295),
                                    INT64_C(4294967297),
                                    INT64_C(-4294967297),
                                    INT64_C(9007199254740993),
                                    INT64_MIN,
                                    INT64_MAX,
                                    INT64_C(0x5555555555555555)};
        for (int64_t v : integers) push(uint64_t(v));
        return out;
    }
    // Some of the edges: 2^-150 is a tie between 0 and the smallest Float32 and goes to 0, while 3
    // * 2^-151 lies above that tie and rounds up. 2^128 - 2^104 is the largest finite Float32.
    // 2^64 + 4096 is beyond 64 bits, and its wrapped value is 4096.
    const double doubles[] = {0.0,
                              -0.0,
                              0.5,
                              -0.5,
                              1.5,
                              2.5,
                              -1.5,
                              254.5,
                              255.5,
                              253.5,
                              0.49999999999999994,
                              300.7,
                              -129.0,
                              1.1,
                              0.1,
                              1e300,
                              -1e300,
                              1e-310,
                              std::ldexp(1.0, -149),
                              std::ldexp(1.0, -150),
                              std::ldexp(3.0, -151),
                              std::ldexp(1.0, 128) - std::ldexp(1.0, 103),
                              std::ldexp(1.0, 128) - std::ldexp(1.0, 104),
                              16777217.0,
                              16777219.0,
                              4294967295.0,
                              4294967296.0 + 5,
                              -2147483649.0,
                              2147483648.0,
                              std::ldexp(1.0, 70) + 5 * std::ldexp(1.0, 20),
                              std::ldexp(1.0, 63),
                              -std::ldexp(1.0, 63),
                              std::ldexp(1.0, 64) + 4096,
                              -(std::ldexp(1.0, 64) + 4096),
                              65537.9,
                              INFINITY,
                              -INFINITY,
                              NAN};
    for (double d : doubles) {
        if (kind == Tag::Float32Array)
            push(std::bit_cast<uint32_t>(float(d)));
        else
            push(std::bit_cast<uint64_t>(d));
    }
    // Pushed as bits and not as a double in the list, because floating-point operations may quiet
    // a signalling NaN.
    push(kind == Tag::Float32Array ? 0x7FA12345u
                                   : 0x7FF0000000ABCDEFull);  // a signalling NaN with a payload
    return out;
}

std::string kind_name(Tag k) {
    return std::string(tag_name(k));
}

// Builds buffers and views from raw bytes and reads them back the same way, so a test controls and
// checks exact bit patterns without going through Number values.
struct TypedArrayKernels : RealmFixture {
    uint32_t buffer(std::vector<uint8_t> bytes, bool resizable = false) {
        ArrayBufferRecord b;
        // The size must be read before the vector is moved into the record.
        b.byte_length = uint32_t(bytes.size());
        b.max_byte_length = resizable ? 1024 : kNoMaxByteLength;
        b.data = std::move(bytes);
        return create_array_buffer(agent, std::move(b));
    }
    // A view of `kind` on `buffer`; no length: it tracks the buffer.
    Value view(Tag kind, uint32_t buffer_index, uint32_t byte_offset,
               std::optional<uint32_t> length) {
        // The handle has to exist before its buffer and lengths can be set, so an empty record is
        // pushed first.
        const Value v =
            Value::heap(kind, agent.heap.exotics.typed_arrays.push(TypedArrayRecord{}).one_based);
        typed_array_set_buffer_and_lengths(agent, v, buffer_index, byte_offset, length);
        return v;
    }
    // A fixed-length array of `kind` over a buffer of its own holding `raw`.
    Value array_of_raw(Tag kind, const std::vector<uint8_t>& raw) {
        return view(kind, buffer(raw), 0, uint32_t(raw.size() / typed_array_element_width(kind)));
    }
    // T must have the width of `kind` but need not be its natural type: uint64_t elements in a
    // Float64Array let a test choose the bits of a NaN.
    template <class T>
    Value array_of(Tag kind, std::vector<T> elements) {
        std::vector<uint8_t> raw(elements.size() * sizeof(T));
        if (!raw.empty()) std::memcpy(raw.data(), elements.data(), raw.size());
        return array_of_raw(kind, raw);
    }
    // The buffer must still have its data, so this is not for a detached one.
    std::vector<uint8_t>& bytes(uint32_t buffer_index) {
        return *agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer_index}].data;
    }
    // An out-of-bounds or detached view shows up as a count of 0, for which the copy is skipped. T
    // must match the element width, as the byte count is taken from it.
    template <class T>
    std::vector<T> elements(Value typed_array) {
        const TypedArraySlice s = typed_array_slice(agent, typed_array);
        std::vector<T> out(s.count);
        if (s.count) std::memcpy(out.data(), s.data, s.count * sizeof(T));
        return out;
    }
    // Takes the width from the tag, for tests that loop over kinds and have no C++ type to name.
    std::vector<uint64_t> raw_elements(Value typed_array) {
        const uint32_t width = typed_array_element_width(typed_array.tag());
        const TypedArraySlice s = typed_array_slice(agent, typed_array);
        std::vector<uint64_t> out;
        for (uint32_t i = 0; i < s.count; ++i) out.push_back(raw_bits(s.data + i * width, width));
        return out;
    }
    Value function(BuiltinBehaviour behaviour) {
        return create_builtin_function(agent, behaviour,
                                       {.name = "f", .length = 2, .realm = 0, .prefix = {}});
    }
};

// A view of an empty buffer read once (its extent is cached) and then
// detached has no bytes: the cache must not answer for it.
TEST_F(TypedArrayKernels, AnEmptyViewIsOutOfBoundsOnceItsBufferIsDetached) {
    const uint32_t b = buffer({});
    const Value empty = view(Tag::Int8Array, b, 0, 0);
    // This first read is what puts the extent into the cache; without it the check after the
    // detach would not exercise a cached answer.
    ASSERT_TRUE(typed_array_view(agent, empty).has_value());
    // The view had 0 bytes before and has 0 after, so its size cannot reveal the change; only the
    // state of the buffer can.
    detach_array_buffer(agent, b);
    EXPECT_FALSE(typed_array_view(agent, empty).has_value());
}

// Every pair of kinds of one content type, through the run conversion and
// through set between separate buffers (which copies the bit-identical
// pairs as bytes).
TEST_F(TypedArrayKernels, EveryConversionAgreesWithExactArithmetic) {
    for (Tag source : kKinds) {
        const std::vector<uint8_t> raw = source_elements(source);
        const uint32_t sw = typed_array_element_width(source);
        const uint32_t n = uint32_t(raw.size() / sw);
        for (Tag target : kKinds) {
            // A BigInt kind and a Number kind do not convert into each other.
            if (is_bigint_element_kind(source) != is_bigint_element_kind(target)) continue;
            const uint32_t tw = typed_array_element_width(target);
            // The filler makes an element that was not written stand out, both here and in the
            // target of set.
            std::vector<uint8_t> converted(size_t(n) * tw, 0xEE);
            convert_element_run(source, raw.data(), target, converted.data(), n);
            const Value from = array_of_raw(source, raw);
            const Value to = array_of_raw(target, std::vector<uint8_t>(size_t(n) * tw, 0xEE));
            ASSERT_TRUE(typed_array_set_from_typed_array(agent, to, 0, from, n).has_value());
            const std::vector<uint64_t> set_result = raw_elements(to);
            for (uint32_t i = 0; i < n; ++i) {
                const Exact x = exact_of(source, raw.data() + i * sw);
                const uint64_t expected = expected_element(x, target);
                const uint64_t got = raw_bits(converted.data() + i * tw, tw);
                SCOPED_TRACE(kind_name(source) + " -> " + kind_name(target) + " element " +
                             std::to_string(i));
                // Which NaN a conversion yields is left open, so only NaN-ness is checked. A NaN
                // going to an integer kind has a definite result, 0, and takes the exact
                // comparison below.
                if (x.nan && is_float_kind(target)) {
                    EXPECT_TRUE(is_nan_bits(target, got));
                    EXPECT_TRUE(is_nan_bits(target, set_result[i]));
                    continue;
                }
                EXPECT_EQ(got, expected);
                EXPECT_EQ(set_result[i], expected);
            }
        }
    }
}

TEST_F(TypedArrayKernels, SameKindCopiesKeepNaNPayloads) {
    const uint64_t payload = 0x7FF0000000ABCDEFull;
    const Value source =
        array_of<uint64_t>(Tag::Float64Array, {payload, std::bit_cast<uint64_t>(-0.0)});
    const Value target = array_of<uint64_t>(Tag::Float64Array, {0, 0});
    // Copying through a double or a Number could change the NaN's bits, so copies of the same kind
    // have to move bytes. Reading the elements as uint64_t keeps the check itself from disturbing
    // them, and tells -0 from 0.
    typed_array_slice_copy_elements(agent, target, source, 0, 2);
    EXPECT_EQ(elements<uint64_t>(target),
              (std::vector<uint64_t>{payload, std::bit_cast<uint64_t>(-0.0)}));
    std::vector<uint8_t> block(16);
    typed_array_copy_to_block(agent, source, 0, 2, block);
    EXPECT_EQ(raw_bits(block.data(), 8), payload);
}

// slice through a species result on the source's own buffer: the bytes a
// copy in ascending element order leaves.
TEST_F(TypedArrayKernels, SliceCopyOnOneBufferFollowsAscendingOrder) {
    struct Case {
        Tag source_kind, target_kind;
        uint32_t start, count, target_offset;
        std::vector<uint8_t> expected;
    };
    // In the first row each step reads the byte the step before wrote, so the 1 spreads; a memmove
    // would leave 1, 1, 2, 3, 4, 6. In the last row, writing element 0 as an Int16 puts 0 into
    // byte 1, which is then read as the second source element.
    const Case cases[] = {
        {Tag::Uint8Array, Tag::Uint8Array, 0, 4, 1, {1, 1, 1, 1, 1, 6}},
        {Tag::Uint8Array, Tag::Uint8Array, 0, 4, 2, {1, 2, 1, 2, 1, 2}},
        {Tag::Uint8Array, Tag::Uint8Array, 2, 4, 0, {3, 4, 5, 6, 5, 6}},
        {Tag::Uint8Array, Tag::Uint8Array, 0, 6, 0, {1, 2, 3, 4, 5, 6}},
        {Tag::Int8Array, Tag::Int16Array, 0, 2, 0, {1, 0, 0, 0, 5, 6}},
    };
    for (const Case& c : cases) {
        // The copy changes the buffer in place, so each case needs a fresh one.
        const uint32_t b = buffer({1, 2, 3, 4, 5, 6});
        const Value source = view(c.source_kind, b, 0, std::nullopt);
        const Value target = view(c.target_kind, b, c.target_offset, std::nullopt);
        typed_array_slice_copy_elements(agent, target, source, c.start, c.count);
        EXPECT_EQ(bytes(b), c.expected) << c.start << " " << c.target_offset;
    }
}

TEST_F(TypedArrayKernels, SliceCopyConvertsBetweenBuffers) {
    const Value source = array_of<double>(Tag::Float64Array, {300.7, -129, -1.5, NAN, -0.0});
    const Value target = array_of<int8_t>(Tag::Int8Array, {9, 9, 9, 9});
    // Takes source elements 1 to 3: -129 wraps to 127, -1.5 truncates to -1 and NaN gives 0. The
    // last 9 shows that nothing is written past the count.
    typed_array_slice_copy_elements(agent, target, source, 1, 3);
    EXPECT_EQ(elements<int8_t>(target), (std::vector<int8_t>{127, -1, 0, 9}));
}

// set reads a source on the target's buffer from a copy of its bytes.
TEST_F(TypedArrayKernels, SetFromOverlappingViewsReadsTheOldBytes) {
    const uint32_t b = buffer({1, 2, 3, 4, 5, 6, 7, 8});
    const Value target = view(Tag::Int16Array, b, 0, 4);
    const Value source = view(Tag::Int8Array, b, 2, 4);
    // Converted in place, in ascending order, the third element would write bytes 4 and 5 before
    // the fourth is read from byte 5, which would make the last result 0 and not 6.
    ASSERT_TRUE(typed_array_set_from_typed_array(agent, target, 0, source, 4).has_value());
    EXPECT_EQ(elements<int16_t>(target), (std::vector<int16_t>{3, 4, 5, 6}));

    const uint32_t c = buffer({1, 2, 3, 4, 5, 6});
    const Value whole = view(Tag::Uint8Array, c, 0, 6);
    const Value head = view(Tag::Uint8Array, c, 0, 4);
    // The same overlap as the second slice case, with a different outcome: ascending order would
    // leave 1, 2 three times over, while set must deliver the old 3 and 4.
    ASSERT_TRUE(typed_array_set_from_typed_array(agent, whole, 2, head, 4).has_value());
    EXPECT_EQ(bytes(c), (std::vector<uint8_t>{1, 2, 1, 2, 3, 4}));
}

TEST_F(TypedArrayKernels, FillEncodesTheValueOnceByKind) {
    struct Case {
        Tag kind;
        Value value;
        uint64_t expected;
    };
    // Integer kinds wrap: -129 + 256 = 127, and 65537.9 truncates to 65537, which is 1 modulo
    // 2^16. The clamped kind sends ties to even, and 1e40 exceeds the Float32 range and becomes
    // infinity.
    const Case cases[] = {
        {Tag::Int8Array, Value::integer(255), 0xFF},
        {Tag::Int8Array, Value::integer(-129), 127},
        {Tag::Uint16Array, Number::from_f64(agent, std::ldexp(1.0, 64) + 4096), 4096},
        {Tag::Int32Array, Number::from_f64(agent, -(std::ldexp(1.0, 64) + 4096)), uint32_t(-4096)},
        {Tag::Int16Array, Value::integer(32768), 0x8000},
        {Tag::Uint16Array, Number::from_f64(agent, 65537.9), 1},
        {Tag::Uint32Array, Number::from_f64(agent, -0.0), 0},
        {Tag::Uint8ClampedArray, Number::from_f64(agent, 2.5), 2},
        {Tag::Uint8ClampedArray, Number::from_f64(agent, 254.5), 254},
        {Tag::Uint8ClampedArray, Number::from_f64(agent, NAN), 0},
        {Tag::Float32Array, Number::from_f64(agent, 1.1), std::bit_cast<uint32_t>(1.1f)},
        {Tag::Float32Array, Number::from_f64(agent, 1e40), 0x7F800000},
        {Tag::BigUint64Array, Value::small_bigint(-1), UINT64_MAX},
        {Tag::Float64Array, Value::integer(7), std::bit_cast<uint64_t>(7.0)},
    };
    for (const Case& c : cases) {
        const uint32_t width = typed_array_element_width(c.kind);
        const uint32_t b = buffer(std::vector<uint8_t>(6 * width, 0xAA));
        // The view starts one element into the buffer, so filling its elements 1 and 2 must change
        // elements 2 and 3 of the buffer. The other four show a missed byte offset or a run that
        // is too long.
        const Value sub = view(c.kind, b, width, 4);  // elements 1..4 of the buffer
        typed_array_fill_elements(agent, sub, c.value, 1, 2);
        const std::vector<uint8_t>& data = bytes(b);
        uint64_t filler = 0;
        // Sets only the low `width` bytes, to match what raw_bits returns for an untouched
        // element.
        std::memset(&filler, 0xAA, width);
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_EQ(raw_bits(data.data() + i * width, width),
                      i == 2 || i == 3 ? c.expected : filler)
                << kind_name(c.kind) << " element " << i;
    }
}

TEST_F(TypedArrayKernels, MoveIsOneBlockMove) {
    const Value a = array_of<int8_t>(Tag::Int8Array, {1, 2, 3, 4, 5});
    // The arguments are target, start and count. Here the target lies above the start within the
    // range, so an ascending element copy would spread the 1; the second move overlaps the other
    // way.
    typed_array_move_elements(agent, a, 1, 0, 4);
    EXPECT_EQ(elements<int8_t>(a), (std::vector<int8_t>{1, 1, 2, 3, 4}));
    typed_array_move_elements(agent, a, 0, 2, 3);
    EXPECT_EQ(elements<int8_t>(a), (std::vector<int8_t>{2, 3, 4, 3, 4}));
}

TEST_F(TypedArrayKernels, ReversalMovesRawElementsOfTheViewOnly) {
    std::vector<uint8_t> raw(37);
    // The values are their own indexes, so any misplaced element is visible. The length is odd,
    // which leaves a middle element that must stay where it is.
    for (uint8_t i = 0; i < 37; ++i) raw[i] = i;
    const Value bytes37 = array_of_raw(Tag::Uint8Array, raw);
    typed_array_reverse_elements(agent, bytes37, 37);
    std::vector<uint8_t> reversed(raw.rbegin(), raw.rend());
    EXPECT_EQ(elements<uint8_t>(bytes37), reversed);

    const uint64_t payload = 0x7FF0000000ABCDEFull, minus_zero = std::bit_cast<uint64_t>(-0.0);
    const Value floats = array_of<uint64_t>(Tag::Float64Array, {payload, 1, minus_zero});
    typed_array_reverse_elements(agent, floats, 3);
    EXPECT_EQ(elements<uint64_t>(floats), (std::vector<uint64_t>{minus_zero, 1, payload}));

    const uint32_t b = buffer({1, 0, 2, 0, 3, 0, 4, 0});
    // Covers bytes 2 to 5 of 8, so the outer elements 1 and 4 must stay, and each Int16 must move
    // whole instead of having its bytes reversed.
    const Value middle = view(Tag::Int16Array, b, 2, 2);
    typed_array_reverse_elements(agent, middle, 2);
    EXPECT_EQ(bytes(b), (std::vector<uint8_t>{1, 0, 3, 0, 2, 0, 4, 0}));
}

// The default order as stated, for the reference sort.
template <class T>
bool sorts_before(T a, T b) {
    // Only floats have NaN and two zeros; integer types go straight to the plain comparison.
    if constexpr (std::is_floating_point_v<T>) {
        // Testing a first makes two NaNs equivalent, since neither sorts before the other. That
        // keeps this a valid ordering for std::stable_sort and leaves NaNs in their original order
        // after all numbers.
        if (std::isnan(a)) return false;
        if (std::isnan(b)) return true;
        // The operator < treats the zeros as equal, so the sign has to decide: -0 sorts before 0.
        if (a == 0 && b == 0) return std::signbit(a) && !std::signbit(b);
    }
    return a < b;
}

TEST_F(TypedArrayKernels, DefaultSortOrdersByKind) {
    const double inf = INFINITY;
    const Value f64 = array_of<double>(Tag::Float64Array, {3, NAN, -0.0, 0, -inf, 1});
    typed_array_sort_default(agent, f64, 6);
    const std::vector<double> sorted = elements<double>(f64);
    const std::vector<uint64_t> expected = {
        std::bit_cast<uint64_t>(-inf), std::bit_cast<uint64_t>(-0.0), 0,
        std::bit_cast<uint64_t>(1.0), std::bit_cast<uint64_t>(3.0)};
    // Compared as bits because == does not separate -0 from 0; the NaN in the last place is
    // checked on its own.
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(std::bit_cast<uint64_t>(sorted[i]), expected[i]) << i;
    EXPECT_TRUE(std::isnan(sorted[5]));

    const Value u32 = array_of<uint32_t>(Tag::Uint32Array, {4294967295u, 0, 1});
    // 4294967295 must come last; read as a signed value it would be -1 and come first. The Int8
    // and BigInt64 cases check the opposite mistake.
    typed_array_sort_default(agent, u32, 3);
    EXPECT_EQ(elements<uint32_t>(u32), (std::vector<uint32_t>{0, 1, 4294967295u}));
    const Value i8 = array_of<int8_t>(Tag::Int8Array, {127, -128, -1});
    typed_array_sort_default(agent, i8, 3);
    EXPECT_EQ(elements<int8_t>(i8), (std::vector<int8_t>{-128, -1, 127}));
    const Value i64 = array_of<int64_t>(Tag::BigInt64Array, {1, -1});
    typed_array_sort_default(agent, i64, 2);
    EXPECT_EQ(elements<int64_t>(i64), (std::vector<int64_t>{-1, 1}));
    const Value u64 = array_of<uint64_t>(Tag::BigUint64Array, {UINT64_MAX, 0});
    typed_array_sort_default(agent, u64, 2);
    EXPECT_EQ(elements<uint64_t>(u64), (std::vector<uint64_t>{0, UINT64_MAX}));
    const Value f32 = array_of<float>(Tag::Float32Array, {0.0f, -0.0f});
    typed_array_sort_default(agent, f32, 2);
    EXPECT_TRUE(std::signbit(elements<float>(f32)[0]));
}

TEST_F(TypedArrayKernels, DefaultSortKeepsNaNBitsAndOrderAndOnlyTheFirstLen) {
    const uint64_t nan1 = 0x7FF8000000000001ull, nan2 = 0xFFF8000000000002ull;
    const Value a = array_of<uint64_t>(
        Tag::Float64Array, {nan1, std::bit_cast<uint64_t>(2.0), nan2, std::bit_cast<uint64_t>(1.0),
                            std::bit_cast<uint64_t>(0.5)});
    // Sorts four of five elements, so the trailing 0.5 stays although it is the smallest. nan2 has
    // its sign bit set, and an order on raw bits or sign would move it to the front; both NaNs
    // must instead follow the numbers in their original order.
    typed_array_sort_default(agent, a, 4);
    EXPECT_EQ(elements<uint64_t>(a),
              (std::vector<uint64_t>{std::bit_cast<uint64_t>(1.0), std::bit_cast<uint64_t>(2.0),
                                     nan1, nan2, std::bit_cast<uint64_t>(0.5)}));
}

TEST_F(TypedArrayKernels, DefaultSortMatchesTheStatedOrderOnRandomArrays) {
    // The fixed seed gives the same arrays on each run, so a failure can be repeated.
    std::mt19937 random(53);
    const double specials[] = {0.0, -0.0, NAN, INFINITY, -INFINITY, 1.5, -1.5};
    for (uint32_t len : {2u, 20u, 21u, 1000u}) {
        std::vector<double> doubles(len);
        std::vector<int16_t> shorts(len);
        for (uint32_t i = 0; i < len; ++i) {
            // About a quarter are special values; the rest are quarters from -25 to 24.75, which
            // makes duplicates common. The cast to int comes before the subtraction, as an
            // unsigned result would wrap below zero.
            doubles[i] =
                random() % 4 == 0 ? specials[random() % 7] : double(int(random() % 200) - 100) / 4;
            shorts[i] = int16_t(random());
        }
        const Value f = array_of(Tag::Float64Array, doubles);
        const Value s = array_of(Tag::Int16Array, shorts);
        typed_array_sort_default(agent, f, len);
        typed_array_sort_default(agent, s, len);
        // The reference sorts the plain vectors, while the arrays were filled from copies made
        // before.
        std::stable_sort(doubles.begin(), doubles.end(), sorts_before<double>);
        std::stable_sort(shorts.begin(), shorts.end(), sorts_before<int16_t>);
        const std::vector<double> got = elements<double>(f);
        for (uint32_t i = 0; i < len; ++i)
            ASSERT_EQ(std::bit_cast<uint64_t>(got[i]), std::bit_cast<uint64_t>(doubles[i]))
                << len << " " << i;
        EXPECT_EQ(elements<int16_t>(s), shorts);
    }
}

// --- the comparator merge sort -------------------------------------------------

struct Recorder {
    // The argument pairs in call order, which is visible to script and therefore part of what the
    // tests pin down.
    std::vector<std::pair<int, int>> calls;
    int answer = 0;  // 1: greater, 0: not
    // Counted from 1, as the call is recorded before the comparison; the default is out of reach,
    // so nothing fails.
    size_t fail_at = SIZE_MAX;
    // True means that a belongs after b. The 99 is only a recognisable value, so a test can tell
    // that its own error came back.
    JsResult<bool> operator()(int a, int b) {
        calls.push_back({a, b});
        if (calls.size() == fail_at) return fail(JsError{Value::integer(99)});
        return answer == 1;
    }
};

TEST(ComparatorMergeSort, CallsFollowTheRunsAndMerges) {
    std::vector<int> v = {1, 2, 3};
    Recorder r;
    r.answer = 1;
    // std::ref makes the sort use this very recorder; a copy would take the recorded calls with
    // it. Inserting 2 asks (1, 2); inserting 3 scans from the right of {2, 1}, asking (1, 3) and
    // then (2, 3).
    ASSERT_TRUE(comparator_merge_sort(v, std::ref(r)).has_value());
    EXPECT_EQ(v, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(r.calls, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {2, 3}}));

    for (size_t n : {0u, 1u}) {
        std::vector<int> few(n, 5);
        Recorder none;
        ASSERT_TRUE(comparator_merge_sort(few, std::ref(none)).has_value());
        EXPECT_TRUE(none.calls.empty());
    }

    std::vector<int> seventeen(17);
    for (int i = 0; i < 17; ++i) seventeen[i] = i;
    const std::vector<int> before = seventeen;
    Recorder equal;
    ASSERT_TRUE(comparator_merge_sort(seventeen, std::ref(equal)).has_value());
    // The first run of 16 takes one call for each of its 15 insertions, and the second run has one
    // element and needs none. In the merge a tie takes the left element, so all 16 of the left run
    // are compared before the last one is copied.
    EXPECT_EQ(equal.calls.size(), 15u + 16u);
    EXPECT_EQ(seventeen, before);

    // Always greater reverses any length, through one, two or three passes.
    for (int n : {17, 33, 65, 100}) {
        // With runs of 16, 17 elements make two runs and one merge pass, 33 make three runs and
        // two passes, and 65 and 100 need three passes.
        std::vector<int> w(n);
        for (int i = 0; i < n; ++i) w[i] = i;
        Recorder greater;
        greater.answer = 1;
        ASSERT_TRUE(comparator_merge_sort(w, std::ref(greater)).has_value());
        std::vector<int> expected(n);
        for (int i = 0; i < n; ++i) expected[i] = n - 1 - i;
        EXPECT_EQ(w, expected) << n;
    }
}

TEST(ComparatorMergeSort, StopsAtTheFirstErrorAndStaysAPermutation) {
    for (size_t k : {1u, 5u, 40u}) {
        std::vector<int> v(50);
        // 37 and 50 share no factor, so this is a permutation of 0 to 49, which the check at the
        // end relies on.
        for (int i = 0; i < 50; ++i) v[i] = (i * 37) % 50;
        Recorder r;
        r.answer = 1;
        // With every answer greater, the element at index i takes i calls to insert. The first
        // nine elements use 36, so call 40 falls in the middle of the tenth one's insertion, when
        // that element is out of its place and has to be put back.
        r.fail_at = k;
        auto sorted = comparator_merge_sort(v, std::ref(r));
        ASSERT_FALSE(sorted.has_value());
        EXPECT_TRUE(sorted.error().value.same_handle(Value::integer(99)));
        // No further call may follow the one that failed.
        EXPECT_EQ(r.calls.size(), k);
        // Sorting must give back 0 to 49, which proves that no element was lost or doubled when
        // the sort stopped.
        std::sort(v.begin(), v.end());
        for (int i = 0; i < 50; ++i) EXPECT_EQ(v[i], i);
    }
}

TEST(ComparatorMergeSort, IsStable) {
    std::mt19937 random(7);
    for (int n : {5, 16, 17, 40, 300}) {
        std::vector<std::pair<int, int>> v(n);
        // Six keys over up to 300 elements force many ties. The second member is the original
        // position, which the comparator ignores but the final equality check sees.
        for (int i = 0; i < n; ++i) v[i] = {int(random() % 6), i};
        std::vector<std::pair<int, int>> expected = v;
        std::stable_sort(expected.begin(), expected.end(),
                         [](auto a, auto b) { return a.first < b.first; });
        auto greater = [](std::pair<int, int> a, std::pair<int, int> b) -> JsResult<bool> {
            return a.first > b.first;
        };
        ASSERT_TRUE(comparator_merge_sort(v, greater).has_value());
        EXPECT_EQ(v, expected) << n;
    }
}

// --- the typed-array sort with a comparison function ---------------------------

int g_calls = 0;
// The call, counted from 1, that throws. At 0 none does, because g_calls is raised before the
// comparison.
int g_throw_at = 0;
// The buffer that an effect acts on; a test has to set it before sorting with one.
uint32_t g_buffer = 0;
enum class Effect { None, Detach, Shrink } g_effect = Effect::None;

// A numeric comparison function that can also throw or disturb the buffer, as script may do in any
// call of a comparator.
JsResult<Value> subtracting(Agent& agent, Value, std::span<Value> arguments, Value) {
    ++g_calls;
    if (g_calls == g_throw_at) return fail(JsError{Value::integer(-7)});
    if (g_effect != Effect::None) {
        ArrayBufferRecord& b =
            agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{g_buffer}];
        // The comparator runs many times per sort, so both effects test the buffer first and act
        // only once: a detached buffer has no data, and a shrunk one is no longer above 2 bytes.
        if (g_effect == Effect::Detach && b.data) detach_array_buffer(agent, g_buffer);
        if (g_effect == Effect::Shrink && b.data && b.byte_length > 2) {
            b.byte_length = 2;
            b.data->resize(2);
        }
    }
    const double x = Number::to_f64(agent, arguments[0]), y = Number::to_f64(agent, arguments[1]);
    return Number::from_f64(agent, x - y);
}

// The globals outlive a test, so each test starts by clearing the counters and the effect.
// g_buffer is left alone, as it is only read when an effect is set.
struct ComparatorSort : TypedArrayKernels {
    ComparatorSort() {
        g_calls = 0;
        g_throw_at = 0;
        g_effect = Effect::None;
    }
};

TEST_F(ComparatorSort, SortsAndPassesElementValues) {
    const Value a = array_of<float>(Tag::Float32Array, {3.5f, -1, 0.1f, 2});
    ASSERT_TRUE(typed_array_sort_with_comparator(agent, a, 4, function(subtracting)).has_value());
    // 0.1f has to come back with its exact value even though the comparator sees it widened to a
    // double.
    EXPECT_EQ(elements<float>(a), (std::vector<float>{-1, 0.1f, 2, 3.5f}));
}

TEST_F(ComparatorSort, AnErrorOnTheFifthCallLeavesTheArrayUnchanged) {
    const std::vector<int32_t> before = {9, 3, 7, 1, 8, 2, 6, 4, 5, 0};
    const Value a = array_of(Tag::Int32Array, before);
    g_throw_at = 5;
    auto sorted = typed_array_sort_with_comparator(agent, a, 10, function(subtracting));
    ASSERT_FALSE(sorted.has_value());
    EXPECT_TRUE(sorted.error().value.same_handle(Value::integer(-7)));
    EXPECT_EQ(g_calls, 5);
    // The sort works on values taken out of the array and writes them back only after the last
    // comparison, so a throw leaves the elements as they were.
    EXPECT_EQ(elements<int32_t>(a), before);
}

TEST_F(ComparatorSort, WritesBackOverTheViewAsItIsAfterTheCalls) {
    // Detached: nothing is written and nothing is thrown.
    g_buffer = buffer({4, 3, 2, 1});
    const Value fixed = view(Tag::Uint8Array, g_buffer, 0, 4);
    // Takes effect on the first comparison; the remaining calls still compare the values read
    // beforehand.
    g_effect = Effect::Detach;
    EXPECT_TRUE(
        typed_array_sort_with_comparator(agent, fixed, 4, function(subtracting)).has_value());
    EXPECT_EQ(typed_array_slice(agent, fixed).count, 0u);

    // A length-tracking view shrunk to two elements gets the first two.
    g_buffer = buffer({4, 3, 2, 1}, true);
    const Value tracking = view(Tag::Uint8Array, g_buffer, 0, std::nullopt);
    g_effect = Effect::Shrink;
    EXPECT_TRUE(
        typed_array_sort_with_comparator(agent, tracking, 4, function(subtracting)).has_value());
    // All four values were read before the shrink and sorted to 1, 2, 3, 4; the two that fit are
    // written. Sorting only what was left in the buffer would have given 3, 4.
    EXPECT_EQ(bytes(g_buffer), (std::vector<uint8_t>{1, 2}));

    // A fixed-length view of the shrunk buffer is out of bounds: untouched.
    g_buffer = buffer({4, 3, 2, 1}, true);
    // The shrink effect is still set from the case above. This view needs 4 bytes and the buffer
    // keeps 2, so the write-back is dropped as a whole and the first two old bytes, 4 and 3,
    // remain.
    const Value out_of_bounds = view(Tag::Uint8Array, g_buffer, 0, 4);
    EXPECT_TRUE(typed_array_sort_with_comparator(agent, out_of_bounds, 4, function(subtracting))
                    .has_value());
    EXPECT_EQ(bytes(g_buffer), (std::vector<uint8_t>{4, 3}));
}

}  // namespace
}  // namespace korva
