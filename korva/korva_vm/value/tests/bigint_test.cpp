// Heap BigInt records: the big integer is stored as it was computed (sign,
// length and digits in the record), values are canonical, and the size limit
// holds at its edge.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/value_hash.h"

namespace {

using namespace korva;
using big_integer::BigInteger;
using big_integer::BigUint;
using big_integer::Sign;

class HeapBigInts : public ::testing::Test {
  protected:
    Agent agent;
    const HeapBigInt& record(Value v) { return agent.heap.bigints[BigIntIndex{v.heap_index()}]; }
    std::string text(Value v) {
        Value s = BigInt::to_string_radix_10(agent, v).value();
        NoGc scope(agent);
        return std::string(StringText(scope, s).view());
    }
    Value parse(std::string_view t) {
        return string_to_big_int(agent, String::from_str(agent, t)).value();
    }
};

TEST_F(HeapBigInts, RecordsHoldSignAndNormalisedDigits) {
    Value v = BigInt::subtract(agent, Value::small_bigint(0),
                               parse("0x00000001000000000000000000000000"));
    ASSERT_EQ(v.tag(), Tag::BigInt);
    const HeapBigInt& r = record(v);
    EXPECT_EQ(r.sign, Sign::Negative);
    ASSERT_EQ(r.magnitude.len(), 4u);
    EXPECT_EQ(r.magnitude.digits.back(), 1u);

    // A big integer in the inline range becomes a SmallBigInt whatever its
    // storage; zero has no heap form.
    BigInteger wide(Sign::Negative, BigUint(uint64_t(1) << 40));
    wide.magnitude.digits.reserve_more(10);
    Value small = BigInt::from_bigint(agent, std::move(wide));
    EXPECT_EQ(small.tag(), Tag::SmallBigInt);
    EXPECT_EQ(small.signed_payload(), -(int64_t(1) << 40));
    EXPECT_EQ(BigInt::from_bigint(agent, BigInteger()).tag(), Tag::SmallBigInt);
    Value big = parse("123456789012345678901234567890");
    EXPECT_EQ(BigInt::subtract(agent, big, big).tag(), Tag::SmallBigInt);
    Value neg_big = BigInt::subtract(agent, Value::small_bigint(0), big);
    EXPECT_EQ(record(neg_big).sign, Sign::Negative);
    EXPECT_EQ(BigInt::add(agent, neg_big, big).signed_payload(), 0);
}

TEST_F(HeapBigInts, OperandsAreReadBeforeTheResultIsStored) {
    // Each sum is stored as a new record, which can move the records the
    // operands were read from.
    Value v = BigInt::from_i64(agent, int64_t(1) << 60);
    Value one = BigInt::from_i64(agent, int64_t(1) << 60);
    for (int i = 0; i < 200; ++i) v = BigInt::add(agent, v, v);
    EXPECT_EQ(text(v), BigInteger(Sign::Positive, big_integer::shl(BigUint(1), 260)).to_string());
    for (int i = 0; i < 50; ++i) v = BigInt::subtract(agent, v, one);
    EXPECT_EQ(text(BigInt::subtract(agent, parse(text(v)), v)), "0");
}

TEST_F(HeapBigInts, EqualValuesOfDifferentStorageAreOneKey) {
    // 2^64 by a shift (a block with room for a carry) and by parsing (a block
    // of exactly its length).
    Value shifted = BigInt::shift_left_small(agent, 1, 64);
    Value parsed = parse("18446744073709551616");
    ASSERT_EQ(shifted.tag(), Tag::BigInt);
    ASSERT_NE(shifted.heap_index(), parsed.heap_index());
    EXPECT_TRUE(BigInt::equals(agent, shifted, parsed));
    EXPECT_EQ(sip_hash_value(agent, shifted), sip_hash_value(agent, parsed));
    EXPECT_FALSE(
        BigInt::equals(agent, shifted, BigInt::subtract(agent, Value::small_bigint(0), parsed)));
}

TEST_F(HeapBigInts, SizeLimitEdge) {
    // 2^(2^20 - 1) has exactly 2^20 bits and passes; twice that does not.
    Value at_limit = BigInt::shift_left_small(agent, 1, kMaxBigIntBits - 1);
    EXPECT_TRUE(BigInt::check_size(agent, at_limit));
    Value past = BigInt::add(agent, at_limit, at_limit);
    auto e = BigInt::check_size(agent, past);
    ASSERT_FALSE(e);
    EXPECT_EQ(error_kind(agent, e.error().value), ExceptionType::RangeError);
    EXPECT_EQ(error_message(agent, e.error().value), "BigInt is too large to allocate");
    Value negative_at_limit = BigInt::subtract(agent, Value::small_bigint(0), at_limit);
    EXPECT_TRUE(BigInt::check_size(agent, negative_at_limit));
}

}  // namespace

namespace {

TEST(BigIntFromU64, InlineBelowTwoToThe55) {
    korva::Agent agent;
    korva::Value below = korva::BigInt::from_u64(agent, (uint64_t(1) << 55) - 1);
    EXPECT_EQ(below.tag(), korva::Tag::SmallBigInt);
    EXPECT_EQ(below.signed_payload(), (int64_t(1) << 55) - 1);
    korva::Value at = korva::BigInt::from_u64(agent, uint64_t(1) << 55);
    EXPECT_EQ(at.tag(), korva::Tag::BigInt);
    korva::Value top = korva::BigInt::from_u64(agent, UINT64_MAX);
    ASSERT_EQ(top.tag(), korva::Tag::BigInt);
    EXPECT_TRUE(korva::BigInt::to_bigint(agent, top) ==
                big_integer::BigInteger::from_u64(UINT64_MAX));
    EXPECT_FALSE(korva::BigInt::equals(agent, at, top));
}

}  // namespace
