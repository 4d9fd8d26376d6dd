#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "korva/korva_vm/base/hashing.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/value_hash.h"

namespace {

using namespace korva;

constexpr uint64_t kKey0 = 0x0706050403020100ull;  // key bytes 00..0f
constexpr uint64_t kKey1 = 0x0F0E0D0C0B0A0908ull;

template <int C, int D>
uint64_t sip(const std::vector<uint8_t>& message) {
    SipHasher<C, D> h(kKey0, kKey1);
    h.write(message.data(), message.size());
    return h.finish();
}

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> m(n);
    for (size_t i = 0; i < n; ++i) m[i] = uint8_t(i);
    return m;
}

// The construction is checked against the published SipHash-2-4 vectors
// (key 00..0f, message 00..n-1); the engine's SipHash-1-3 is the same code
// with one compression and three finalisation rounds.
TEST(SipHash, PublishedReferenceVectors) {
    EXPECT_EQ((sip<2, 4>(counting(0))), 0x726fdb47dd0e0e31ull);
    EXPECT_EQ((sip<2, 4>(counting(1))), 0x74f839c593dc67fdull);
    EXPECT_EQ((sip<2, 4>(counting(15))), 0xa129ca6149be45e5ull);
}

TEST(SipHash, PiecewiseWritesEqualOneWrite) {
    std::vector<uint8_t> m = counting(37);
    SipHasher13 chunked(kKey0, kKey1);
    chunked.write(m.data(), 3);
    chunked.write(m.data() + 3, 9);
    chunked.write(m.data() + 12, 25);
    EXPECT_EQ(chunked.finish(), (sip<1, 3>(m)));
    EXPECT_NE((sip<1, 3>(m)), (sip<2, 4>(m)));
}

// The one-pass form over bytes and a final byte agrees with the streaming
// form at every length around the word boundaries.
TEST(SipHash, OnePassWithAFinalByteEqualsStreaming) {
    uint8_t bytes[24];
    for (int i = 0; i < 24; ++i) bytes[i] = uint8_t(i * 37 + 5);
    for (size_t n = 0; n <= sizeof bytes; ++n) {
        SipHasher13 h(kKey0, kKey1);
        h.write(bytes, n);
        h.write_u8(0xFF);
        EXPECT_EQ(SipHasher13::of_bytes_then(kKey0, kKey1, bytes, n, 0xFF), h.finish()) << n;
    }
}

TEST(SipHash, ProcessKeysAreTakenOnce) {
    SipKeys a = process_sip_keys();
    SipKeys b = process_sip_keys();
    EXPECT_EQ(a.k0, b.k0);
    EXPECT_EQ(a.k1, b.k1);
}

// A hasher that records the stream it is fed, by hashing it with known keys
// and comparing with the expected bytes hashed the same way.
uint64_t stream_hash(const std::vector<uint8_t>& bytes) {
    return sip<1, 3>(bytes);
}

template <class Feed>
uint64_t fed_hash(Feed&& feed) {
    SipHasher13 h(kKey0, kKey1);
    feed(h);
    return h.finish();
}

TEST(ValueHash, ByteStreamsOfEachKind) {
    Agent agent;
    Value heap_string = String::from_str(agent, "a heap string");
    uint64_t content = string_content_hash(agent, heap_string);
    std::vector<uint8_t> content_bytes(8);
    for (int i = 0; i < 8; ++i) content_bytes[i] = uint8_t(content >> (8 * i));

    struct Case {
        const char* name;
        Value value;
        std::vector<uint8_t> stream;
    };
    const Case cases[] = {
        {"Undefined", Value::undefined(), {1}},
        {"Null", Value::null(), {2}},
        {"True", Value::boolean(true), {3, 1}},
        {"SmallString", Value::small_string("abc"), {'a', 'b', 'c', 0xFE}},
        {"EmptyString", Value::empty_string(), {0xFE}},
        {"Symbol1", Value::heap(Tag::Symbol, 1), {6, 0, 0, 0, 0}},
        {"IntegerMinusOne", Value::integer(-1), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"SmallF64Half",
         Value::small_f64_bits(0x3FE0000000000000ull),
         {0, 0, 0, 0, 0, 0, 0xE0, 0x3F}},
        {"Object", Value::heap(Tag::Map, 0x0102), {29, 2, 1, 0, 0}},
        {"HeapString", heap_string, content_bytes},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fed_hash([&](SipHasher13& h) { hash_value(agent, c.value, h); }),
                  stream_hash(c.stream))
            << c.name;
    }
}

TEST(ValueHash, EveryNaNHashesAsTheCanonicalNaN) {
    Agent agent;
    double payload_nan;
    uint64_t bits = 0x7FF8000000000001ull;  // low byte set: kept on the heap
    std::memcpy(&payload_nan, &bits, 8);
    Value heap_nan = Number::from_f64(agent, payload_nan);
    ASSERT_EQ(heap_nan.tag(), Tag::Number);
    Value canonical = Value::small_f64_bits(kCanonicalNaNBits);
    auto hash = [&](Value v) { return fed_hash([&](SipHasher13& h) { hash_value(agent, v, h); }); };
    EXPECT_EQ(hash(heap_nan), hash(canonical));
    Value heap_number = Number::from_f64(agent, 0.1);
    double point_one = 0.1;
    uint64_t point_one_bits;
    std::memcpy(&point_one_bits, &point_one, 8);
    std::vector<uint8_t> stream(8);
    for (int i = 0; i < 8; ++i) stream[i] = uint8_t(point_one_bits >> (8 * i));
    EXPECT_EQ(hash(heap_number), stream_hash(stream));
}

TEST(ValueHash, PropertyKeyStreams) {
    Agent agent;
    struct Case {
        const char* name;
        PropertyKey key;
        std::vector<uint8_t> stream;
    };
    const Case cases[] = {
        {"Symbol1", {Value::heap(Tag::Symbol, 1)}, {6, 1, 0, 0, 0}},
        {"SmallString", {Value::small_string("length")}, {'l', 'e', 'n', 'g', 't', 'h', 0xFE}},
        {"Integer", {Value::integer(5)}, {5, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fed_hash([&](SipHasher13& h) { hash_property_key(agent, c.key, h); }),
                  stream_hash(c.stream))
            << c.name;
}

TEST(MultiplyFold, FoldsTheHighAndLowHalvesOfTheProduct) {
    // (1 ^ 0) * 2^63 = 2^63: high half 0, low half 2^63.
    EXPECT_EQ(multiply_fold(1, 0, uint64_t(1) << 63), uint64_t(1) << 63);
    // (3 ^ 1) * 2^63 = 2^64: high half 1, low half 0.
    EXPECT_EQ(multiply_fold(3, 1, uint64_t(1) << 63), 1u);
    // The full product, with carries across the 32-bit halves.
    struct Product {
        uint64_t a, b, high, low;
    };
    const Product products[] = {
        {~uint64_t(0), ~uint64_t(0), ~uint64_t(0) - 1, 1},
        {(uint64_t(1) << 32) + 1, (uint64_t(1) << 32) - 1, 0, ~uint64_t(0)},
        {uint64_t(1) << 63, 2, 1, 0},
        {0xFFFFFFFFull, 0xFFFFFFFFull, 0, 0xFFFFFFFE00000001ull},
    };
    for (const Product& p : products) {
        uint64_t hi, lo;
        mul_64x64(p.a, p.b, hi, lo);
        EXPECT_EQ(hi, p.high) << p.a << " * " << p.b;
        EXPECT_EQ(lo, p.low) << p.a << " * " << p.b;
    }
    // Key words: a heap string feeds its index minus one under its kind byte.
    PropertyKey key{Value::heap(Tag::String, 5)};
    EXPECT_EQ(fold_hash_property_key(key, 0, 1), (uint64_t(4) << 56) | 4);
    PropertyKey small{Value::small_string("a")};
    EXPECT_EQ(fold_hash_property_key(small, 0, 1), (uint64_t(5) << 56) | small.value.payload());
}

TEST(StringHasher, ComposesAcrossConcatenationAndPowers) {
    StringHasher hasher(0x123456789ABCDEFull);
    const uint8_t text[] = "the quick brown fox jumps";
    uint64_t x = hasher.hash(0, text, 10);
    uint64_t y = hasher.hash(0, text + 10, 15);
    uint64_t whole = hasher.hash(0, text, 25);
    EXPECT_EQ(hasher.hash(x, text + 10, 15), whole);
    EXPECT_EQ(add_mod_prime(mul_mod_prime(x, hasher.power(15)), y), whole);
    EXPECT_EQ(hasher.hash(0, text, 0), 0u);
    // Every power: from the table (to 128), as one product of two of its
    // entries (to 256) and past that, against the chain of products.
    uint64_t by_steps = 1;
    for (uint32_t i = 0; i <= 300; ++i) {
        EXPECT_EQ(hasher.power(i), by_steps) << i;
        by_steps = mul_mod_prime(by_steps, hasher.multiplier());
    }
    EXPECT_EQ(hasher.power(8), mul_mod_prime(hasher.power(4), hasher.power(4)));
    EXPECT_EQ(hasher.power(1000), mul_mod_prime(hasher.power(500), hasher.power(500)));
}

// The hash read in blocks agrees with the one-byte-at-a-time definition for
// every length around the block size, from any starting state and for
// bytes at both ends of the range.
TEST(StringHasher, BlockedHashAgreesWithTheByteChain) {
    const uint64_t multipliers[] = {2, 0x123456789ABCDEFull, kHashPrime - 1, ~uint64_t(0)};
    // Lengths past two whole steps, a mixed text and one of only 0xFF (the
    // largest sums), read from an odd address as well.
    constexpr size_t kSize = 2 * StringHasher::kStepBytes + 33;
    uint8_t mixed[kSize], high[kSize];
    for (size_t i = 0; i < sizeof mixed; ++i) {
        mixed[i] = uint8_t(i % 3 == 0 ? 0xFF : i % 3 == 1 ? 0x00 : 37 * i);
        high[i] = 0xFF;
    }
    for (const uint8_t* text : {mixed, high + 0, mixed + 1}) {
        const size_t size = text == mixed + 1 ? sizeof mixed - 1 : sizeof mixed;
        for (uint64_t m : multipliers) {
            StringHasher hasher(m);
            for (uint64_t state : {uint64_t(0), uint64_t(1), kHashPrime - 1}) {
                uint64_t chain = state;
                for (size_t length = 0; length <= size; ++length) {
                    EXPECT_EQ(hasher.hash(state, text, length), chain)
                        << "multiplier " << m << " length " << length;
                    if (length < size)
                        chain = add_mod_prime(mul_mod_prime(chain, hasher.multiplier()),
                                              uint64_t(text[length]) + 1);
                }
            }
        }
    }
}

}  // namespace
