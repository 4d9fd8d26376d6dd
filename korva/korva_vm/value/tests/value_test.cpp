/*
 * Checks how a value packs into one 64-bit word and how numbers choose between the inline
 * encodings and the heap. Doubles go through Number::from_f64 and back through Number::to_f64,
 * with the agent's number vector and allocation count showing whether the heap was used. Further
 * tests pin the byte layout, small strings, handle identity, the kind predicates and the tag
 * table. The death tests at the end cover invalid handles and, in checked builds, the rules that
 * tie unrooted handles to collections.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "korva/korva_vm/value/number.h"

namespace {

using namespace korva;

// Comparing bits rather than doubles tells -0.0 from 0.0, which compare equal with ==.
uint64_t bits_of(double x) {
    uint64_t b;
    std::memcpy(&b, &x, 8);
    return b;
}
// Builds doubles by bit pattern, which the NaN cases need to set an exact payload.
double from_bits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, 8);
    return x;
}

// The tag is the encoding expected for x: Integer and SmallF64 are held inside the value, Number
// lives on the heap.
struct FromF64Case {
    const char* name;
    double x;
    Tag tag;
};

class NumberFromF64 : public testing::TestWithParam<FromF64Case> {};

TEST_P(NumberFromF64, ChoosesTheEncodingAndReadsBackTheSameBits) {
    Agent agent;
    const auto& c = GetParam();
    Value v = Number::from_f64(agent, c.x);
    EXPECT_EQ(v.tag(), c.tag);
    double back = Number::to_f64(agent, v);
    // A NaN never equals itself and its payload may have been replaced, so only its being a NaN is
    // checked.
    if (std::isnan(c.x)) {
        EXPECT_TRUE(std::isnan(back));
    } else {
        EXPECT_EQ(bits_of(back), bits_of(c.x));
    }
    // A fresh agent holds no heap numbers, so one entry and a charge of 16 bytes appear exactly
    // when the heap encoding was chosen.
    EXPECT_EQ(agent.heap.numbers.size(), c.tag == Tag::Number ? 1u : 0u);
    EXPECT_EQ(agent.allocated_since_collection, c.tag == Tag::Number ? 16u : 0u);
}

// This is one above the largest safe integer, the first whole number that no longer gets the
// Integer encoding.
constexpr double kTwo53 = 9007199254740992.0;

INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFromF64,
    testing::Values(
        FromF64Case{"Zero", 0.0, Tag::Integer}, FromF64Case{"NegativeZero", -0.0, Tag::SmallF64},
        FromF64Case{"MaxSafe", 9007199254740991.0, Tag::Integer},
        FromF64Case{"MinSafe", -9007199254740991.0, Tag::Integer},
        FromF64Case{"TwoPow53", kTwo53, Tag::SmallF64},
        FromF64Case{"TwoPow53Plus2", kTwo53 + 2, Tag::Number},
        FromF64Case{"Half", 0.5, Tag::SmallF64}, FromF64Case{"OneAndHalf", 1.5, Tag::SmallF64},
        FromF64Case{"ThirtyBillion", 3.0e10, Tag::Integer},
        FromF64Case{"PointOne", 0.1, Tag::Number}, FromF64Case{"OneE300", 1e300, Tag::Number},
        FromF64Case{"PlusInfinity", std::numeric_limits<double>::infinity(), Tag::SmallF64},
        FromF64Case{"MinusInfinity", -std::numeric_limits<double>::infinity(), Tag::SmallF64},
        FromF64Case{"CanonicalNaN", from_bits(0x7FF8000000000000ull), Tag::SmallF64},
        FromF64Case{"NegativeInteger", -42.0, Tag::Integer},
        // Both sides of the 32-bit range, which a 32-bit build converts apart.
        FromF64Case{"Int32Max", 2147483647.0, Tag::Integer},
        FromF64Case{"TwoPow31", 2147483648.0, Tag::Integer},
        FromF64Case{"Int32Min", -2147483648.0, Tag::Integer},
        FromF64Case{"BelowInt32Min", -2147483649.0, Tag::Integer},
        FromF64Case{"HalfBelowTwoPow31", 2147483647.5, Tag::SmallF64},
        FromF64Case{"HalfBelowInt32Min", -2147483648.5, Tag::SmallF64},
        FromF64Case{"OneAndHalfBelowInt32Min", -2147483649.5, Tag::SmallF64},
        FromF64Case{"TwoPow32", 4294967296.0, Tag::Integer},
        FromF64Case{"MinusThirtyBillion", -3.0e10, Tag::Integer},
        FromF64Case{"HalfPastTwoPow31", 2147483648.5, Tag::SmallF64},
        FromF64Case{"HalfPastTwoPow33", 8589934592.5, Tag::SmallF64},
        FromF64Case{"QuarterBelowMinusTwoPow33", -8589934592.25, Tag::SmallF64},
        FromF64Case{"TenthPastTwoPow32", 4294967296.1, Tag::Number},
        FromF64Case{"NegativeHalf", -0.5, Tag::SmallF64},
        FromF64Case{"NegativeTwoPow53", -kTwo53, Tag::SmallF64}),
    [](const auto& info) { return info.param.name; });

// A heap number whose charge would pass the count stops the engine, as
// every charge does.
TEST(NumberFromF64DeathTest, AChargePastTheCountStops) {
    Agent agent;
    // Only 8 more bytes fit in the 32-bit count, while a heap number is charged 16.
    agent.allocated_since_collection = UINT32_MAX - 8;
    EXPECT_DEATH(Number::from_f64(agent, 0.1), "attempt to add with overflow");
}

TEST(NumberFromF64, NegativeZeroHasTheSignByteOnly) {
    Agent agent;
    Value v = Number::from_f64(agent, -0.0);
    // Byte 0 is the SmallF64 tag in place of the double's zero low byte, and byte 7 keeps the top
    // byte with the sign bit.
    const uint8_t expected[8] = {9, 0, 0, 0, 0, 0, 0, 0x80};
    EXPECT_EQ(std::memcmp(&v.word, expected, 8), 0);
    EXPECT_TRUE(std::signbit(Number::to_f64(agent, v)));
}

TEST(NumberFromF64, NaNWithZeroLowBitsBecomesCanonicalOtherwiseKeepsItsPayload) {
    Agent agent;
    // The low byte of this NaN is zero, so it could be stored inline as it stands, but the payload
    // is dropped and the canonical bits are stored.
    Value quiet_with_payload = Number::from_f64(agent, from_bits(0x7FF8000000012300ull));
    EXPECT_EQ(quiet_with_payload.tag(), Tag::SmallF64);
    EXPECT_EQ(quiet_with_payload.small_f64_bits(), kCanonicalNaNBits);
    // Here the low byte is 1, which an inline value has no place for, so the NaN goes to the heap
    // with all its bits intact.
    Value odd = Number::from_f64(agent, from_bits(0x7FF8000000000001ull));
    ASSERT_EQ(odd.tag(), Tag::Number);
    EXPECT_EQ(bits_of(Number::to_f64(agent, odd)), 0x7FF8000000000001ull);
}

TEST(NumberFromF64, EveryHeapResultGetsItsOwnHandle) {
    Agent agent;
    Value a = Number::from_f64(agent, 0.1);
    Value b = Number::from_f64(agent, 0.1);
    // Equal numbers are not shared on the heap: two calls make two entries, charged 2 * 16 = 32
    // bytes.
    EXPECT_FALSE(a.same_handle(b));
    EXPECT_EQ(Number::to_f64(agent, a), Number::to_f64(agent, b));
    EXPECT_EQ(agent.allocated_since_collection, 32u);
}

// Heap numbers made while the numbers' vector has room and when it has to
// grow (every power of two in the run) take consecutive handles, keep their
// own values and each count their bytes once.
TEST(NumberFromF64, HeapResultsKeepTheirValuesAsTheVectorGrows) {
    Agent agent;
    const uint32_t first = agent.heap.numbers.size();
    std::vector<Value> made;
    for (uint32_t i = 0; i < 1000; ++i) made.push_back(Number::from_f64(agent, i + 0.1));
    for (uint32_t i = 0; i < made.size(); ++i) {
        ASSERT_EQ(made[i].tag(), Tag::Number);
        // Handles count from one, so the number stored at position 0 has heap index 1.
        EXPECT_EQ(made[i].heap_index(), first + i + 1);
        EXPECT_EQ(Number::to_f64(agent, made[i]), i + 0.1);
    }
    EXPECT_EQ(agent.allocated_since_collection, 16u * 1000);
}

TEST(ValueEncoding, IntegerRoundTripsThroughSignExtension) {
    // The payload is 56 bits wide, so negative values must have their sign spread over the top
    // byte when read. -256 is a case whose lowest payload byte is zero.
    for (int64_t i :
         {int64_t(0), int64_t(1), int64_t(-1), kMaxSafeInteger, -kMaxSafeInteger, int64_t(-256)}) {
        Value v = Value::integer(i);
        EXPECT_EQ(v.signed_payload(), i);
    }
    // The small bigint limits are the extremes of the payload: the minimum sets just its top bit.
    EXPECT_EQ(Value::small_bigint(kSmallBigIntMin).signed_payload(), kSmallBigIntMin);
    EXPECT_EQ(Value::small_bigint(kSmallBigIntMax).signed_payload(), kSmallBigIntMax);
}

TEST(ValueEncoding, IntegersReadAsTheSameDoubles) {
    Agent agent;
    // These values lie at zero, on both sides of the 32-bit signed limits, around 2^32 and at the
    // safe limits. None exceeds 2^53 in magnitude, so the cast to double used as the reference is
    // exact.
    for (int64_t i :
         {int64_t(0), int64_t(-1), int64_t(INT32_MAX), int64_t(INT32_MIN), int64_t(INT32_MAX) + 1,
          int64_t(INT32_MIN) - 1, int64_t(UINT32_MAX), int64_t(1) << 32, -(int64_t(1) << 32) - 1,
          kMaxSafeInteger, -kMaxSafeInteger}) {
        EXPECT_EQ(Number::to_f64(agent, Value::integer(i)), static_cast<double>(i)) << i;
        EXPECT_EQ(integer_to_f64(i), static_cast<double>(i)) << i;
    }
}

// The record's bytes as the heap, the handles and the embedder read them:
// byte 0 the tag, an index little-endian in bytes 4..7, a payload in 1..7.
TEST(ValueEncoding, EachConstructorLaysOutItsBytes) {
    struct Case {
        const char* name;
        Value value;
        uint8_t bytes[8];
    };
    // The numbers are chosen so that a swapped byte shows: index 0x04030201 must appear as 1, 2,
    // 3, 4 in bytes 4 to 7, and 258, which is 0x102, as 2, 1 from byte 1 on.
    const Case cases[] = {
        {"Empty", Value::empty(), {0, 0, 0, 0, 0, 0, 0, 0}},
        {"Undefined", Value::undefined(), {1, 0, 0, 0, 0, 0, 0, 0}},
        {"True", Value::boolean(true), {3, 1, 0, 0, 0, 0, 0, 0}},
        {"False", Value::boolean(false), {3, 0, 0, 0, 0, 0, 0, 0}},
        {"HeapObject", Value::heap(Tag::Object, 0x04030201u), {12, 0, 0, 0, 1, 2, 3, 4}},
        {"HeapIndexTopBit", Value::heap(Tag::Number, 0x80000000u), {7, 0, 0, 0, 0, 0, 0, 0x80}},
        {"IntegerMinusOne", Value::integer(-1), {8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"Integer258", Value::integer(258), {8, 2, 1, 0, 0, 0, 0, 0}},
        {"SmallBigIntMin", Value::small_bigint(kSmallBigIntMin), {11, 0, 0, 0, 0, 0, 0, 0x80}},
        {"SmallF64One",
         Value::small_f64_bits(0x3FF0000000000000ull),
         {9, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"EmptyString", Value::empty_string(), {5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"SmallStringAb", Value::small_string("ab"), {5, 'a', 'b', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        uint8_t got[8];
        std::memcpy(got, &c.value, 8);
        for (uint32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(got[i], c.bytes[i]) << c.name << " byte " << i;
            // The byte accessor is checked against the copied memory as well, so both ways of
            // reading the record must agree.
            EXPECT_EQ(c.value.byte(i), c.bytes[i]) << c.name << " byte " << i;
        }
    }
    EXPECT_EQ(Value::heap(Tag::Object, 0x04030201u).heap_index(), 0x04030201u);
    // An index with its top bit set must come back unsigned, without being taken for a negative
    // number.
    EXPECT_EQ(Value::heap(Tag::Number, 0x80000000u).heap_index(), 0x80000000u);
    EXPECT_EQ(Value::integer(-1).signed_payload(), -1);
    EXPECT_EQ(Value::small_string("ab").small_string_view(), "ab");
}

TEST(ValueEncoding, SmallStringBytes) {
    Value null_text = Value::small_string("null");
    const uint8_t expected[8] = {5, 'n', 'u', 'l', 'l', 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(&null_text.word, expected, 8), 0);
    EXPECT_EQ(null_text.small_string_length(), 4u);

    Value empty = Value::empty_string();
    EXPECT_EQ(empty.small_string_length(), 0u);
    // Empty text has one representation, so it can be compared by its bits.
    EXPECT_TRUE(Value::small_string("").bits_equal(empty));

    // Seven bytes fill the whole payload and leave no 0xFF to mark the end, so the length has to
    // stop at seven by itself.
    Value seven = Value::small_string("abcdefg");
    EXPECT_EQ(seven.small_string_length(), 7u);
    for (int i = 1; i < 8; ++i) EXPECT_NE(seven.byte(i), 0xFF);
}

// The length is the count of bytes before the first 0xFF, whatever the
// bytes of the text: a NUL, bytes with the top bit, 0xFE, and a 0xFF
// inside the text, which ends it as padding does.
TEST(ValueEncoding, SmallStringLengthOfEveryTextWidth) {
    const uint8_t fills[] = {0x00, 0x01, 0x7F, 0x80, 0xC3, 0xFE, 'a'};
    for (uint32_t length = 0; length <= kSmallStringMax; ++length)
        for (uint8_t fill : fills) {
            uint8_t text[7];
            // The index is added just for 'a', giving "abcdefg"; the other fills repeat one byte,
            // so 0xFE never turns into 0xFF.
            for (uint32_t i = 0; i < 7; ++i) text[i] = uint8_t(fill + i * (fill == 'a'));
            EXPECT_EQ(Value::small_string(text, length).small_string_length(), length)
                << length << " bytes of " << int(fill);
        }
    struct Case {
        uint8_t text[7];
        uint32_t length;
    };
    // All seven bytes are passed in each case, and the expected length is the position of the
    // first 0xFF, or 7 if there is none.
    const Case cut[] = {
        {{0xFF, 'a', 'b', 'c', 'd', 'e', 'f'}, 0},
        {{'a', 0xFF, 'b', 'c', 'd', 'e', 'f'}, 1},
        {{0x00, 0x00, 0x00, 0xFF, 0x01, 0x01, 0x01}, 3},
        {{0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF}, 6},
        {{0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}, 7},
    };
    for (const Case& c : cut)
        EXPECT_EQ(Value::small_string(c.text, 7).small_string_length(), c.length) << c.length;
}

// Every length from text of distinct bytes at the end of its buffer: the
// tag, the text in order, then 0xFF to the end of the word.
TEST(ValueEncoding, SmallStringHoldsTheTextInOrderAtEveryLength) {
    const uint8_t source[] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76};
    for (uint32_t length = 0; length <= kSmallStringMax; ++length) {
        // The start moves so that the text ends where the array ends: length 2 starts at offset 5
        // and takes 0x65 and 0x76. A constructor that loads more than `length` bytes would read
        // past the array.
        const Value s = Value::small_string(source + (kSmallStringMax - length), length);
        EXPECT_EQ(s.byte(0), uint8_t(Tag::SmallString)) << length;
        for (uint32_t i = 1; i < 8; ++i) {
            // Byte i of the word holds text byte i - 1, since the tag comes first. For length 2
            // and i = 1 this is source[5], or 0x65.
            const uint8_t expected = i <= length ? source[kSmallStringMax - length + i - 1] : 0xFF;
            EXPECT_EQ(s.byte(i), expected) << length << " byte " << i;
        }
    }
}

TEST(ValueIdentity, HeapKindsIgnoreBytesOneToThree) {
    Value a = Value::heap(Tag::Object, 7);
    Value b = a;
    // The shift by 16 puts 0x55 into byte 2, between the tag in byte 0 and the index in bytes 4 to
    // 7, so the words differ while the handle stays the same.
    b = Value::from_word(b.word | uint64_t(0x55) << 16);
    EXPECT_TRUE(a.same_handle(b));
    EXPECT_FALSE(a.same_handle(Value::heap(Tag::Object, 8)));
    EXPECT_FALSE(a.same_handle(Value::heap(Tag::Array, 7)));
    EXPECT_TRUE(Value::boolean(true).same_handle(Value::boolean(true)));
    // A boolean keeps its payload in byte 1, so the bytes ignored for heap kinds have to count
    // here.
    EXPECT_FALSE(Value::boolean(true).same_handle(Value::boolean(false)));
    EXPECT_TRUE(Value::undefined().same_handle(Value::undefined()));
    // The payloads are both 1, so the tag alone tells these two apart.
    EXPECT_FALSE(Value::integer(1).same_handle(Value::small_bigint(1)));
}

TEST(ValueClassification, RangeTests) {
    struct Case {
        Value v;
        bool primitive, object, number, numeric, string, function, typed_array;
    };
    // The rows cover the borders between kinds: a small bigint is numeric but not a number, inline
    // and heap strings are both strings, and the proxy revoker counts as an object and a function
    // although it carries no heap index.
    const Case cases[] = {
        {Value::undefined(), true, false, false, false, false, false, false},
        {Value::integer(3), true, false, true, true, false, false, false},
        {Value::heap(Tag::Number, 1), true, false, true, true, false, false, false},
        {Value::small_bigint(3), true, false, false, true, false, false, false},
        {Value::small_string("x"), true, false, false, false, true, false, false},
        {Value::heap(Tag::String, 1), true, false, false, false, true, false, false},
        {Value::heap(Tag::Object, 1), false, true, false, false, false, false, false},
        {Value::heap(Tag::BoundFunction, 1), false, true, false, false, false, true, false},
        {Value::unit(Tag::BuiltinProxyRevokerFunction), false, true, false, false, false, true,
         false},
        {Value::heap(Tag::Int8Array, 1), false, true, false, false, false, false, true},
        {Value::heap(Tag::Float64Array, 1), false, true, false, false, false, false, true},
        {Value::heap(Tag::EmbedderObject, 1), false, true, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        // The trace adds the tag's name to a failure, since the predicate checks themselves do not
        // say which row they belong to.
        SCOPED_TRACE(std::string(tag_name(c.v.tag())));
        EXPECT_EQ(c.v.is_primitive(), c.primitive);
        EXPECT_EQ(c.v.is_object(), c.object);
        EXPECT_EQ(c.v.is_number(), c.number);
        EXPECT_EQ(c.v.is_numeric(), c.numeric);
        EXPECT_EQ(c.v.is_string(), c.string);
        EXPECT_EQ(c.v.is_function(), c.function);
        EXPECT_EQ(c.v.is_typed_array(), c.typed_array);
    }
}

TEST(ValueTags, UnassignedTagsHaveNoName) {
    // These are gaps between and around the assigned tags, so a range check over the tag numbers
    // would not be enough.
    for (uint8_t t : {24, 25, 26, 38, 40, 50, 53, 64, 73, 126})
        EXPECT_FALSE(is_assigned_tag(t)) << int(t);
    EXPECT_EQ(tag_name(Tag::SmallF64), "SmallF64");
    EXPECT_EQ(tag_name(Tag::EmbedderObject), "EmbedderObject");
}

// Every named tag carries a heap index except the unit and inline kinds;
// the bits the collector tests must agree with the names for all 256 tags.
TEST(ValueTags, HeapIndexTagsAreTheNamedTagsWithoutInlinePayloads) {
    const Tag inline_kinds[] = {
        Tag::Undefined, Tag::Null,     Tag::Boolean,     Tag::SmallString,
        Tag::Integer,   Tag::SmallF64, Tag::SmallBigInt, Tag::BuiltinProxyRevokerFunction};
    // The counter is wider than a tag on purpose: a uint8_t would wrap from 255 to 0 and the loop
    // would never end.
    for (uint32_t t = 0; t < 256; ++t) {
        // The expectation starts from whether the tag has a name and is then cleared for the
        // inline kinds, so unassigned tags must report no heap index either.
        bool expected = is_assigned_tag(uint8_t(t));
        for (Tag k : inline_kinds)
            if (uint8_t(k) == t) expected = false;
        EXPECT_EQ(tag_has_heap_index(Tag(t)), expected) << t;
    }
}

TEST(HeapVectorDeathTest, InvalidHandleStopsTheEngine) {
    Agent agent;
    // The agent has no heap numbers yet, so even the first handle, 1, lies past the end of the
    // vector.
    EXPECT_DEATH(Number::to_f64(agent, Value::heap(Tag::Number, 1)),
                 "Invalid handle HeapNumber\\(1\\)");
    // Index 0 is never a valid handle, because handles count from one; it must stop too and not
    // wrap around to some other entry.
    EXPECT_DEATH(Number::to_f64(agent, Value::heap(Tag::Number, 0)),
                 "Invalid handle HeapNumber\\(0\\)");
}

TEST(CollectionTokensDeathTest, CollectionInsideANoCollectionScopeStops) {
#ifndef KORVA_CHECKED
    GTEST_SKIP() << "checked builds only";
#else
    Agent agent;
    // The block runs in the death test's child process, where the NoGc scope is still open when
    // the collection begins.
    EXPECT_DEATH(
        {
            NoGc scope = agent.gc().nogc();
            agent.begin_collection(agent.gc());
        },
        "no-collection scope is open");
#endif
}

TEST(CollectionTokensDeathTest, LocalHandleReadAfterACollectionStops) {
#ifndef KORVA_CHECKED
    GTEST_SKIP() << "checked builds only";
#else
    Agent agent;
    // The optional lets the local handle outlive the scope it was made from, which the test needs
    // in order to read it after the collection.
    std::optional<Local<Value> > local;
    {
        NoGc scope(agent);
        local.emplace(scope, Value::heap(Tag::Object, 3));
        // Before any collection the handle reads normally, which shows that the later stop comes
        // from the collection.
        EXPECT_TRUE(local->get().same_handle(Value::heap(Tag::Object, 3)));
    }
    // The NoGc scope has closed by now; were it still open, beginning the collection would stop
    // the engine before the handle is read.
    agent.begin_collection(agent.gc());
    EXPECT_DEATH(local->get(), "unrooted handle was used after a garbage collection");
#endif
}

}  // namespace
