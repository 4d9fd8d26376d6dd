#pragma once
// The engine's one representation of a JavaScript value: an 8-byte record,
// copied freely. Byte 0 is the tag; small values live in bytes 1..7, heap
// kinds carry a 1-based u32 index into their kind's heap vector in bytes 4..7.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <string_view>
#if defined(__i386__) && defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "korva/korva_vm/base/bits.h"

namespace korva {

enum class Tag : uint8_t {
    Empty = 0,  // never a value; marks a hole where an optional value is stored
    Undefined = 1,
    Null = 2,
    Boolean = 3,
    String = 4,
    SmallString = 5,
    Symbol = 6,
    Number = 7,
    Integer = 8,
    SmallF64 = 9,
    BigInt = 10,
    SmallBigInt = 11,
    Object = 12,
    BoundFunction = 13,
    BuiltinFunction = 14,
    ECMAScriptFunction = 15,
    BuiltinConstructorFunction = 16,
    BuiltinPromiseResolvingFunction = 17,
    BuiltinPromiseFinallyFunction = 18,
    BuiltinProxyRevokerFunction = 19,
    PrimitiveObject = 20,
    Arguments = 21,
    Array = 22,
    Date = 23,
    Error = 27,
    FinalizationRegistry = 28,
    Map = 29,
    Promise = 30,
    Proxy = 31,
    RegExp = 32,
    Set = 33,
    WeakMap = 34,
    WeakRef = 35,
    WeakSet = 36,
    ArrayBuffer = 37,
    DataView = 39,
    Int8Array = 41,
    Uint8Array = 42,
    Uint8ClampedArray = 43,
    Int16Array = 44,
    Uint16Array = 45,
    Int32Array = 46,
    Uint32Array = 47,
    BigInt64Array = 48,
    BigUint64Array = 49,
    Float32Array = 51,
    Float64Array = 52,
    AsyncGenerator = 65,
    ArrayIterator = 66,
    SetIterator = 67,
    MapIterator = 68,
    StringIterator = 69,
    RegExpStringIterator = 70,
    Generator = 71,
    Module = 72,
    EmbedderObject = 127,
};

// The diagnostic name of a tag ("Integer", "SmallString", ...), or an empty
// view for a tag that this engine does not assign.
std::string_view tag_name(Tag tag);
// True for the assigned tags 1..127.
bool is_assigned_tag(uint8_t tag);
namespace value_detail {
// One bit per tag whose payload is a heap index: the strings, symbols, heap
// numbers and BigInts, and every object kind but the proxy revoker.
constexpr std::array<uint64_t, 4> heap_index_tag_bits() {
    constexpr Tag tags[] = {Tag::String,
                            Tag::Symbol,
                            Tag::Number,
                            Tag::BigInt,
                            Tag::Object,
                            Tag::BoundFunction,
                            Tag::BuiltinFunction,
                            Tag::ECMAScriptFunction,
                            Tag::BuiltinConstructorFunction,
                            Tag::BuiltinPromiseResolvingFunction,
                            Tag::BuiltinPromiseFinallyFunction,
                            Tag::PrimitiveObject,
                            Tag::Arguments,
                            Tag::Array,
                            Tag::Date,
                            Tag::Error,
                            Tag::FinalizationRegistry,
                            Tag::Map,
                            Tag::Promise,
                            Tag::Proxy,
                            Tag::RegExp,
                            Tag::Set,
                            Tag::WeakMap,
                            Tag::WeakRef,
                            Tag::WeakSet,
                            Tag::ArrayBuffer,
                            Tag::DataView,
                            Tag::Int8Array,
                            Tag::Uint8Array,
                            Tag::Uint8ClampedArray,
                            Tag::Int16Array,
                            Tag::Uint16Array,
                            Tag::Int32Array,
                            Tag::Uint32Array,
                            Tag::BigInt64Array,
                            Tag::BigUint64Array,
                            Tag::Float32Array,
                            Tag::Float64Array,
                            Tag::AsyncGenerator,
                            Tag::ArrayIterator,
                            Tag::SetIterator,
                            Tag::MapIterator,
                            Tag::StringIterator,
                            Tag::RegExpStringIterator,
                            Tag::Generator,
                            Tag::Module,
                            Tag::EmbedderObject};
    std::array<uint64_t, 4> bits{};
    for (Tag t : tags) bits[uint8_t(t) >> 6] |= uint64_t(1) << (uint8_t(t) & 63);
    return bits;
}
inline constexpr std::array<uint64_t, 4> kHeapIndexTagBits = heap_index_tag_bits();

// The double of a value word's bits. On 32-bit x86 joined from its halves in
// an SSE register: there the word is mostly in two general registers, or was
// just stored as two 4-byte halves, which an 8-byte load would wait for.
[[gnu::always_inline]] inline double double_of_bits(uint64_t bits) {
#if defined(__i386__) && defined(__SSE2__)
    const __m128i low = _mm_cvtsi32_si128(int(uint32_t(bits)));
    const __m128i high = _mm_cvtsi32_si128(int(uint32_t(bits >> 32)));
    return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_unpacklo_epi32(low, high)));
#else
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
#endif
}
}  // namespace value_detail

// True for tags whose payload is a heap index (a bit test: the collector
// asks it of every value it marks).
constexpr bool tag_has_heap_index(Tag tag) {
    const uint8_t t = uint8_t(tag);
    return (value_detail::kHeapIndexTagBits[t >> 6] >> (t & 63)) & 1;
}

inline constexpr int64_t kMaxSafeInteger = 9007199254740991;  // 2^53 - 1
inline constexpr int64_t kSmallBigIntMin = -(int64_t(1) << 55);
inline constexpr int64_t kSmallBigIntMax = (int64_t(1) << 55) - 1;
inline constexpr uint64_t kCanonicalNaNBits = 0x7FF8000000000000ull;
inline constexpr uint32_t kSmallStringMax = 7;

// The word reads and writes of the payload assume little-endian bytes (x86
// and every target of the engine).
static_assert(std::endian::native == std::endian::little);

// The storage word of a value: byte i of the record is bits 8i..8i+7. Held
// at 4-byte alignment, as the heap's records lay their values out. A word
// type rather than bytes, so that storing a value tells the compiler it
// touches no pointer or counter of the code that stores it.
typedef uint64_t ValueWord __attribute__((aligned(4)));

struct alignas(4) Value {
    ValueWord word;

    // --- construction -----------------------------------------------------
    static constexpr Value from_word(uint64_t w) {
        Value v{};
        v.word = w;
        return v;
    }
    static constexpr Value unit(Tag tag) { return from_word(uint8_t(tag)); }
    static constexpr Value empty() { return Value{}; }
    static constexpr Value undefined() { return unit(Tag::Undefined); }
    static constexpr Value null() { return unit(Tag::Null); }
    static constexpr Value boolean(bool b) {
        return from_word(uint8_t(Tag::Boolean) | (b ? 0x100u : 0u));
    }
    // A heap kind with its 1-based index.
    static constexpr Value heap(Tag tag, uint32_t index) {
        return from_word(uint64_t(uint8_t(tag)) | uint64_t(index) << 32);
    }
    // An inline kind with its 56-bit payload (the low 7 bytes of `payload`).
    static constexpr Value inline_payload(Tag tag, uint64_t payload) {
        return from_word(uint64_t(uint8_t(tag)) | (payload << 8));
    }
    // An Integer; `i` must be a safe integer.
    static constexpr Value integer(int64_t i) { return inline_payload(Tag::Integer, uint64_t(i)); }
    // A SmallF64 from the bits of a double whose lowest 8 bits are zero.
    static constexpr Value small_f64_bits(uint64_t bits) {
        return inline_payload(Tag::SmallF64, bits >> 8);
    }
    // A SmallBigInt; `i` must lie in -2^55 .. 2^55 - 1.
    static constexpr Value small_bigint(int64_t i) {
        return inline_payload(Tag::SmallBigInt, uint64_t(i));
    }
    // A SmallString of 0..7 bytes of WTF-8 text, the rest filled with 0xFF.
    static Value small_string(const uint8_t* text, uint32_t length);
    static Value small_string(std::string_view text) {
        return small_string(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    }
    static constexpr Value empty_string() {
        return from_word(0xFFFFFFFFFFFFFF00ull | uint8_t(Tag::SmallString));
    }

    // --- reading ----------------------------------------------------------
    constexpr Tag tag() const { return Tag(uint8_t(word)); }
    // Byte `i` (0..7) of the record.
    constexpr uint8_t byte(uint32_t i) const { return uint8_t(word >> (8 * i)); }
    constexpr uint32_t heap_index() const { return uint32_t(word >> 32); }
    // Bytes 1..7 as an unsigned 56-bit number.
    constexpr uint64_t payload() const { return word >> 8; }
    // Bytes 1..7 sign-extended from bit 55 (Integer, SmallBigInt).
    constexpr int64_t signed_payload() const { return int64_t(word) >> 8; }
    constexpr bool as_boolean() const { return byte(1) != 0; }
    constexpr uint64_t small_f64_bits() const { return word & ~uint64_t(0xFF); }
    double small_f64() const { return value_detail::double_of_bits(small_f64_bits()); }
    // Text length of a SmallString: the position of the first 0xFF byte.
    constexpr uint32_t small_string_length() const {
        // The text ends at the first 0xFF byte of the seven: made 0 here,
        // it is the lowest byte the zero-byte test marks.
        const uint64_t x = ~(word >> 8) & 0x00FFFFFFFFFFFFFFull;
        const uint64_t zeros = (x - 0x0001010101010101ull) & ~x & 0x0080808080808080ull;
        return zeros == 0 ? 7u : lowest_set_bit(zeros) / 8;
    }
    // The text bytes of a SmallString, inside this record.
    const uint8_t* small_string_text() const { return reinterpret_cast<const uint8_t*>(&word) + 1; }
    std::string_view small_string_view() const {
        return {reinterpret_cast<const char*>(&word) + 1, small_string_length()};
    }

    // --- classification (each a range or set test on byte 0) -------------
    constexpr bool is_empty() const { return byte(0) == 0; }
    constexpr bool is_undefined() const { return tag() == Tag::Undefined; }
    constexpr bool is_null() const { return tag() == Tag::Null; }
    constexpr bool is_undefined_or_null() const { return byte(0) == 1 || byte(0) == 2; }
    constexpr bool is_boolean() const { return tag() == Tag::Boolean; }
    constexpr bool is_string() const { return byte(0) == 4 || byte(0) == 5; }
    constexpr bool is_heap_string() const { return tag() == Tag::String; }
    constexpr bool is_small_string() const { return tag() == Tag::SmallString; }
    constexpr bool is_symbol() const { return tag() == Tag::Symbol; }
    constexpr bool is_number() const { return byte(0) >= 7 && byte(0) <= 9; }
    constexpr bool is_bigint() const { return byte(0) == 10 || byte(0) == 11; }
    constexpr bool is_numeric() const { return byte(0) >= 7 && byte(0) <= 11; }
    constexpr bool is_primitive() const { return byte(0) >= 1 && byte(0) <= 11; }
    constexpr bool is_object() const { return byte(0) >= 12; }
    constexpr bool is_function() const { return byte(0) >= 13 && byte(0) <= 19; }
    constexpr bool is_typed_array() const {
        return byte(0) >= 41 && byte(0) <= 52 && byte(0) != 50;
    }

    // Handle identity: same tag and, for heap kinds, the same index (bytes
    // 1..3 ignored); inline kinds compare their payload; unit kinds the tag.
    constexpr bool same_handle(const Value& other) const {
        if (byte(0) != other.byte(0)) return false;
        const Tag t = tag();
        if (t == Tag::Boolean) return byte(1) == other.byte(1);
        if (t == Tag::SmallString || t == Tag::Integer || t == Tag::SmallF64 ||
            t == Tag::SmallBigInt)
            return payload() == other.payload();
        if (tag_has_heap_index(t)) return heap_index() == other.heap_index();
        return true;
    }
    // Equality of the 8 bytes.
    constexpr bool bits_equal(const Value& other) const { return word == other.word; }
};
static_assert(sizeof(Value) == 8 && alignof(Value) == 4);

}  // namespace korva
