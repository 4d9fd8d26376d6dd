/*
 * Checks how values become primitives, strings, numbers and fixed-width integers, and when two
 * numbers count as equal. Small builtins are set as toString, valueOf or a symbol-keyed method on
 * test objects, so a conversion calls back into this code and its result or error comes out
 * through the JsResult. Error tests first assert that the result is false and then compare the
 * message. One builtin hands what it saw to its test through a file-level variable.
 */
#include "korva/korva_vm/object/type_conversion.h"

#include <cmath>

#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"

namespace korva::object_testing {
namespace {

using ConversionTest = ObjectFixture;

// Answers with an object, which cannot be the outcome of a conversion, so the caller has to go on
// to the next method or fail.
JsResult<Value> returns_object(Agent& agent, Value, std::span<Value>, Value) {
    return OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
}
JsResult<Value> returns_seven(Agent&, Value, std::span<Value>, Value) {
    return Value::integer(7);
}
Value last_hint = Value::empty();
// Keeps the first argument for the test to read and answers with a primitive, so that the
// conversion itself succeeds.
JsResult<Value> record_hint(Agent&, Value, std::span<Value> arguments, Value) {
    last_hint = arguments.empty() ? Value::undefined() : arguments[0];
    return Value::integer(1);
}

TEST_F(ConversionTest, StringToNumber) {
    struct Case {
        std::string_view text;
        double expected;
    };
    // The last case needs correct rounding: the text is 2^57 + 17, doubles there are 32 apart, and
    // 17 is past the halfway point of 16, so the result is 2^57 + 32. Dropping the low bits would
    // give 2^57. The case before it is 2^32, one more than 32 bits can hold.
    for (Case c :
         {Case{"0x1F", 31}, Case{"0o17", 15}, Case{"  42  ", 42}, Case{"", 0},
          Case{"1e1000", INFINITY}, Case{"-Infinity", -INFINITY}, Case{"0x100000000", 4294967296.0},
          Case{"0x200000000000011", 144115188075855904.0}}) {
        double d = Number::to_f64(agent, *to_number(agent, str(c.text)));
        EXPECT_EQ(d, c.expected) << c.text;
    }
    // Rejected are a digit outside the base, a prefix without digits, a sign after the prefix and
    // a digit separator. Of the infinity spellings only the exact "Infinity" counts, although C's
    // strtod takes "inf" too.
    for (std::string_view t : {"0b102", "0X", "0x+1", "infinity", "inf", "NaN", "1_000"})
        EXPECT_TRUE(std::isnan(Number::to_f64(agent, *to_number(agent, str(t))))) << t;
    // Minus zero equals zero under ==, so the sign bit has to be looked at.
    EXPECT_TRUE(std::signbit(Number::to_f64(agent, *to_number(agent, str("-0")))));
}

TEST_F(ConversionTest, OrdinaryToPrimitiveOrderAndErrors) {
    // With a null prototype nothing is inherited, so just the methods defined here can answer.
    Value o = object(Value::null());
    define(o, "toString", builtin(returns_object));
    define(o, "valueOf", builtin(returns_seven));
    // The String hint tries toString first; its object is passed over and valueOf answers. The 7
    // stays an integer, because the hint sets the order of the calls and not the type of the
    // result.
    EXPECT_VALUE(*to_primitive(agent, o, PreferredType::String), Value::integer(7));

    Value both = object(Value::null());
    define(both, "toString", builtin(returns_object));
    define(both, "valueOf", builtin(returns_object));
    JsResult<Value> r = to_primitive(agent, both, PreferredType::Number);
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.error()), "Could not convert to primitive");

    // A toString that is no function is skipped.
    Value skip = object(Value::null());
    define(skip, "toString", Value::integer(3));
    define(skip, "valueOf", builtin(returns_seven));
    EXPECT_VALUE(*to_string(agent, skip), Value::small_string("7"));
}

TEST_F(ConversionTest, SymbolToPrimitiveGetsTheHint) {
    // This handle has to name the symbol that to_primitive looks up. The objects below have
    // neither toString nor valueOf, so with another symbol there would be no method to call.
    PropertyKey to_primitive_key{Value::heap(Tag::Symbol, 11)};
    Value o = object(Value::null());
    define(o, to_primitive_key, builtin(record_hint));
    struct Case {
        PreferredType hint;
        std::string_view text;
    };
    for (Case c : {Case{PreferredType::Default, "default"}, Case{PreferredType::String, "string"},
                   Case{PreferredType::Number, "number"}}) {
        ASSERT_TRUE(to_primitive(agent, o, c.hint));
        EXPECT_EQ(text(last_hint), c.text);
    }
    Value bad = object(Value::null());
    define(bad, to_primitive_key, builtin(returns_object));
    // The message differs from the one for toString and valueOf: an object from the symbol-keyed
    // method is an error in its own right.
    JsResult<Value> r = to_primitive(agent, bad);
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.error()), "Invalid toPrimitive return value");
    Value five = object(Value::null());
    define(five, to_primitive_key, Value::integer(5));
    // A value here that cannot be called is an error, whereas a toString that is no function is
    // skipped.
    r = to_primitive(agent, five);
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.error()), "not a function");
}

TEST_F(ConversionTest, IntegerConversions) {
    // The fraction is cut toward zero; rounding down would give -4.
    EXPECT_EQ(*to_integer_or_infinity(agent, Value::small_string("-3.7")), -3);
    EXPECT_EQ(*to_integer_or_infinity(agent, Value::undefined()), 0);
    EXPECT_EQ(*to_length(agent, Number::from_f64(agent, 1e300)), kMaxSafeInteger);
    // Wraps modulo 2^32, so 2^32 + 5 leaves 5, and -1 in the next line becomes 2^32 - 1. to_length
    // above clamps instead.
    EXPECT_EQ(*to_int32(agent, Number::from_f64(agent, 4294967296.0 + 5)), 5);
    EXPECT_EQ(*to_uint32(agent, Value::integer(-1)), 4294967295u);
    JsResult<int64_t> index = to_index(agent, Value::integer(-1));
    ASSERT_FALSE(index);
    EXPECT_EQ(message(index.error()), "Index out of range");
    JsResult<Value> o = to_object(agent, Value::undefined());
    ASSERT_FALSE(o);
    EXPECT_EQ(message(o.error()), "Argument cannot be converted into an object");
    JsResult<Value> s = to_string(agent, Value::heap(Tag::Symbol, 1));
    ASSERT_FALSE(s);
    EXPECT_EQ(message(s.error()), "Cannot turn Symbol into string");
}

JsResult<Value> throws(Agent& agent, Value, std::span<Value>, Value) {
    return fail(
        throw_exception_with_static_message(agent, ExceptionType::TypeError, "valueOf threw"));
}

TEST_F(ConversionTest, SixteenAndThirtyTwoBitIntegers) {
    struct Case {
        double x;
        uint16_t u16;
    };
    const double two63 = 9223372036854775808.0;
    // Values wrap modulo 2^16 after the fraction is cut. The fourth case is -(2^63 + 6144), just
    // below the int64_t range, so a plain cast could not carry it: 2^63 is a multiple of 65536,
    // which leaves -6144 + 65536 = 59392.
    for (Case c : {Case{65537, 1}, Case{-1, 65535}, Case{18446744073709551616.0 + 65536.0, 0},
                   Case{-(two63 + 3 * 2048.0), 59392}, Case{std::nan(""), 0}, Case{-INFINITY, 0},
                   Case{-0.0, 0}, Case{65535.9, 65535}}) {
        Value v = Number::from_f64(agent, c.x);
        EXPECT_EQ(to_uint16(agent, v), c.u16) << c.x;
    }
    EXPECT_EQ(*to_uint32(agent, Number::from_f64(agent, 4294967296.0 + 5)), 5u);
    EXPECT_EQ(*to_uint32(agent, Value::integer(-1)), 4294967295u);
    Value bad = object();
    define(bad, "valueOf", builtin(throws));
    JsResult<uint32_t> thrown = to_uint32(agent, bad);
    ASSERT_FALSE(thrown);
    EXPECT_EQ(message(thrown.error()), "valueOf threw");
}

TEST_F(ConversionTest, SameValueZeroOfNumbers) {
    Value nan = Number::from_f64(agent, std::nan(""));
    Value minus_zero = Number::from_f64(agent, -0.0);
    Value a = Number::from_f64(agent, 0.1), b = Number::from_f64(agent, 0.1);
    EXPECT_TRUE(number_same_value_zero(agent, nan, Number::from_f64(agent, std::nan(""))));
    EXPECT_TRUE(number_same_value_zero(agent, Value::integer(0), minus_zero));
    EXPECT_TRUE(number_same_value_zero(agent, a, b));  // two heap numbers, equal doubles
    // Cutting 1.5 to an integer before comparing would make these two equal.
    EXPECT_FALSE(number_same_value_zero(agent, Value::integer(1), Number::from_f64(agent, 1.5)));
    EXPECT_FALSE(number_same_value_zero(agent, nan, Value::integer(0)));
}

TEST_F(ConversionTest, IntegerOrInfinityInSixtyFourBits) {
    struct Case {
        double x;
        int64_t expected;
    };
    // Finite values clamp one step inside the int64_t range, which keeps INT64_MAX and INT64_MIN
    // for the infinities. 2^63 is the first double too large for int64_t and so gives INT64_MAX -
    // 1.
    for (Case c :
         {Case{1e300, INT64_MAX - 1}, Case{-1e300, INT64_MIN + 1}, Case{INFINITY, INT64_MAX},
          Case{-INFINITY, INT64_MIN}, Case{-2.7, -2}, Case{std::nan(""), 0}, Case{-0.0, 0},
          Case{9223372036854775808.0, INT64_MAX - 1}, Case{1e15 + 0.5, 1000000000000000}}) {
        EXPECT_EQ(Number::to_integer_or_infinity_i64(agent, Number::from_f64(agent, c.x)),
                  c.expected)
            << c.x;
    }
    EXPECT_EQ(Number::to_integer_or_infinity_i64(agent, Value::integer(-kMaxSafeInteger)),
              -kMaxSafeInteger);
}

TEST_F(ConversionTest, NumbersOfSymbolsAndBigIntsThrow) {
    JsResult<Value> symbol = to_number(agent, Value::heap(Tag::Symbol, 1));
    ASSERT_FALSE(symbol);
    EXPECT_EQ(message(symbol.error()), "cannot convert symbol to number");
    JsResult<Value> bigint = to_number(agent, Value::inline_payload(Tag::SmallBigInt, 10));
    ASSERT_FALSE(bigint);
    EXPECT_EQ(message(bigint.error()), "cannot convert bigint to number");
}

}  // namespace
}  // namespace korva::object_testing
