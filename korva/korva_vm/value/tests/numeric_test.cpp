/*
 * Exercises number and BigInt arithmetic, the conversions between strings and numbers, and the
 * relational comparison that mixes them. Most tests feed a table of operands through one operation
 * and check the value; several also check the tag, because results must take the inline form when
 * they fit it. Doubles are compared with a helper that tells the zeros apart and accepts NaN. The
 * fixture owns one agent per test, and strings, heap numbers and errors made in a test live in it.
 * Tests on plain text need no agent and stand outside the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;
using big_integer::BigInteger;

class Numeric : public ::testing::Test {
  protected:
    Agent agent;
    Value num(double x) { return Number::from_f64(agent, x); }
    double f(Value v) { return Number::to_f64(agent, v); }
    Value str(std::string_view s) { return String::from_str(agent, s); }
    // The copy is made inside the NoGc scope, since the view refers to the string's own bytes.
    std::string text_of(Value v) {
        NoGc scope(agent);
        return std::string(StringText(scope, v).view());
    }
    // A text that does not parse is recorded as a failure and replaced by 0, so the rest of the
    // test still runs.
    Value big(std::string_view decimal) {
        auto r = string_to_big_int(agent, str(decimal));
        EXPECT_TRUE(r.has_value()) << decimal;
        return r ? *r : Value::small_bigint(0);
    }
    std::string big_text(Value v) { return text_of(BigInt::to_string_radix_10(agent, v).value()); }
    std::string message(const JsError& e) { return error_message(agent, e.value); }
    // Unwraps the result, so it suits operands whose comparison cannot fail; the Symbol case calls
    // the function directly to look at its error.
    LessThan less(Value x, Value y) { return is_less_than_primitive(agent, x, y).value(); }
};

// Plain == would reject two NaNs and accept 0 for -0. Here two NaNs match, and other values must
// agree in sign as well.
bool same_double(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

TEST_F(Numeric, IntegerFastPathsAndTheirLimits) {
    // The sum is 2^53, one past the largest safe integer, so it leaves the Integer form although a
    // double holds it exactly.
    Value r = Number::add(agent, Value::integer(kMaxSafeInteger), Value::integer(1));
    EXPECT_EQ(r.tag(), Tag::SmallF64);
    EXPECT_EQ(f(r), 9007199254740992.0);
    r = Number::add(agent, Value::integer(kMaxSafeInteger), Value::integer(2));
    EXPECT_EQ(f(r), 9007199254740993.0);  // rounded to 2^53 + 2
    EXPECT_EQ(r.tag(), Tag::SmallF64);
    r = Number::subtract(agent, Value::integer(-kMaxSafeInteger), Value::integer(2));
    EXPECT_FALSE(r.tag() == Tag::Integer);
    // 0 times -5 is -0, which an Integer payload cannot express, so the product must be a double.
    // With +5 in the next case the zero is positive and stays an Integer.
    r = Number::binary_operator(agent, kOpMultiply, Value::integer(0), Value::integer(-5));
    EXPECT_EQ(r.tag(), Tag::SmallF64);
    EXPECT_TRUE(same_double(f(r), -0.0));
    r = Number::binary_operator(agent, kOpMultiply, Value::integer(0), Value::integer(5));
    EXPECT_EQ(r.tag(), Tag::Integer);
    // 2^60 fits in 64 bits but lies outside the safe range, so the absence of machine overflow
    // alone does not keep a product an Integer.
    r = Number::binary_operator(agent, kOpMultiply, Value::integer(1 << 30),
                                Value::integer(1 << 30));
    EXPECT_EQ(r.tag(), Tag::SmallF64);
    EXPECT_EQ(f(r), std::ldexp(1.0, 60));
    EXPECT_EQ(f(Number::binary_operator(agent, kOpMultiply, Value::integer(3), num(0.5))), 1.5);
    // A product past 64 bits is formed in doubles.
    r = Number::binary_operator(agent, kOpMultiply, Value::integer(kMaxSafeInteger),
                                Value::integer(kMaxSafeInteger));
    EXPECT_EQ(f(r), double(kMaxSafeInteger) * double(kMaxSafeInteger));
}

// Remainder takes the sign of the dividend, so -5 % 2 is -1 and -0 % 5 is -0. Exponentiation
// follows ECMAScript where it departs from C's pow: 1 ** Infinity is NaN, not 1. The case 2 **
// -1074 must reach the smallest subnormal without falling to zero on the way.
TEST_F(Numeric, ArithmeticOperators) {
    const double inf = INFINITY, nan = NAN;
    struct Case {
        uint8_t op;
        double x, y, want;
    } cases[] = {
        {kOpRemainder, 5, 0, nan},      {kOpRemainder, -5, 2, -1},
        {kOpRemainder, 5.5, 2, 1.5},    {kOpRemainder, -0.0, 5, -0.0},
        {kOpRemainder, 5, inf, 5},      {kOpRemainder, inf, 2, nan},
        {kOpDivide, 1, 0, inf},         {kOpDivide, -1, 0, -inf},
        {kOpDivide, 0, 0, nan},         {kOpExponent, nan, 0, 1},
        {kOpExponent, 1, inf, nan},     {kOpExponent, -8, 1.0 / 3, nan},
        {kOpExponent, -inf, 3, -inf},   {kOpExponent, -inf, -3, -0.0},
        {kOpExponent, -inf, 2, inf},    {kOpExponent, -0.0, -1, -inf},
        {kOpExponent, 0, -1, inf},      {kOpExponent, -0.0, 3, -0.0},
        {kOpExponent, -0.0, 2, 0},      {kOpExponent, 2, -1074, 5e-324},
        {kOpExponent, 0.5, inf, 0},     {kOpExponent, 2, -inf, 0},
        {kOpExponent, inf, -1, 0},      {kOpExponent, 2, 10, 1024},
        {kOpSubtract, 0.5, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        double got = f(Number::binary_operator(agent, c.op, num(c.x), num(c.y)));
        EXPECT_TRUE(same_double(got, c.want))
            << int(c.op) << ": " << c.x << ", " << c.y << " gave " << got;
    }
}

// Operands are truncated toward zero and then wrapped modulo 2^32: 2147483648.5 becomes 2147483648
// and, read as signed, -2147483648. Shift counts use their low five bits, so 256 >> 36 shifts by 4
// and gives 16, and 1 << 32 is still 1. The zero-fill shift answers an unsigned value, which is
// why the expected results are 64 bits wide.
TEST_F(Numeric, ShiftAndBitwiseOperators) {
    struct Case {
        uint8_t op;
        double x, y;
        int64_t want;
    } cases[] = {
        {kOpShiftLeft, 1, 32, 1},
        {kOpShiftLeft, 1, 31, -2147483648},
        {kOpShiftRightZeroFill, -1, 0, 4294967295},
        {kOpShiftRight, -1, 31, -1},
        {kOpBitwiseOr, 4294967296.0 + 5, 0, 5},
        {kOpBitwiseOr, NAN, 0, 0},
        {kOpBitwiseOr, INFINITY, 0, 0},
        {kOpBitwiseOr, 1e21, 0, -559939584},
        {kOpBitwiseOr, -1e21, 0, 559939584},
        {kOpBitwiseOr, -2.9, 0, -2},
        // Fractions on both sides of the 32-bit range and past it.
        {kOpBitwiseOr, 2147483647.5, 0, 2147483647},
        {kOpBitwiseOr, -2147483648.5, 0, -2147483648},
        {kOpBitwiseOr, 2147483648.5, 0, -2147483648},
        {kOpBitwiseOr, -2147483649.5, 0, 2147483647},
        {kOpBitwiseOr, 4294967295.5, 0, -1},
        {kOpBitwiseOr, -0.5, 0, 0},
        {kOpShiftRightZeroFill, -1.5, 0, 4294967295},
        {kOpBitwiseAnd, 12, 10, 8},
        {kOpBitwiseXor, 12, 10, 6},
        {kOpShiftRight, 256, 36, 16},
    };
    for (const Case& c : cases) {
        Value r = Number::binary_operator(agent, c.op, num(c.x), num(c.y));
        // The tag matters as well as the value: a 32-bit result fits an Integer, even 4294967295.
        EXPECT_EQ(r.tag(), Tag::Integer);
        EXPECT_EQ(r.signed_payload(), c.want) << int(c.op) << ": " << c.x << ", " << c.y;
    }
}

TEST_F(Numeric, AbsoluteValue) {
    // The absolute value of -0 is +0, which can take the Integer form that -0 could not.
    Value r = Number::abs(agent, num(-0.0));
    EXPECT_EQ(r.tag(), Tag::Integer);
    EXPECT_EQ(r.signed_payload(), 0);
    Value tenth = num(0.1);
    // 0.1 has to be one that lives in the number vector, or the size check below would show
    // nothing.
    ASSERT_EQ(tenth.tag(), Tag::Number);
    uint32_t before = agent.heap.numbers.size();
    // A value that is already positive comes back bit for bit, and the vector's unchanged size
    // shows that no second record was pushed.
    EXPECT_TRUE(Number::abs(agent, tenth).bits_equal(tenth));
    EXPECT_EQ(agent.heap.numbers.size(), before);
    // Here the sign has to change, so the answer must be a different value from the operand.
    Value neg = num(-0.1);
    Value pos = Number::abs(agent, neg);
    EXPECT_FALSE(pos.bits_equal(neg));
    EXPECT_EQ(f(pos), 0.1);
    EXPECT_EQ(Number::abs(agent, num(-INFINITY)).small_f64(), INFINITY);
    EXPECT_EQ(Number::abs(agent, Value::integer(-7)).signed_payload(), 7);
    EXPECT_TRUE(Number::is_pos_infinity(agent, num(INFINITY)));
    EXPECT_TRUE(Number::is_neg_infinity(agent, num(-INFINITY)));
    EXPECT_FALSE(Number::is_pos_infinity(agent, Value::integer(1)));
}

// Undefined becomes NaN, while null and true become 0 and 1. Blank text is 0, but an incomplete
// exponent, a signed radix literal or trailing letters make the whole text NaN. The byte order
// mark is written as a separate literal because a hex escape in C++ takes in every hex digit that
// follows, and "7" would be one.
TEST_F(Numeric, PrimitiveToNumber) {
    EXPECT_TRUE(std::isnan(f(primitive_to_number(agent, Value::undefined()).value())));
    EXPECT_EQ(primitive_to_number(agent, Value::null())->signed_payload(), 0);
    EXPECT_EQ(primitive_to_number(agent, Value::boolean(true))->signed_payload(), 1);
    struct Case {
        const char* text;
        double want;
    } cases[] = {{"", 0},
                 {"  \n\t ", 0},
                 {" 42 ", 42},
                 {"-1.5", -1.5},
                 {"+.5", 0.5},
                 {"5.", 5},
                 {"1e3", 1000},
                 {"1e", NAN},
                 {"0x1F", 31},
                 {"0b101", 5},
                 {"0o17", 15},
                 {"-0x1", NAN},
                 {"Infinity", INFINITY},
                 {"-Infinity", -INFINITY},
                 {"inf", NAN},
                 {"1_000", NAN},
                 {"\xEF\xBB\xBF"
                  "7",
                  7},
                 {"1e400", INFINITY},
                 {"1e-400", 0},
                 {"12abc", NAN},
                 {".", NAN}};
    for (const Case& c : cases) {
        double got = f(primitive_to_number(agent, str(c.text)).value());
        EXPECT_TRUE(same_double(got, c.want)) << '"' << c.text << "\" gave " << got;
    }
    // The Symbol value is put together by hand from a tag and an index; the conversion is expected
    // to refuse it with a TypeError.
    Value sym = Value::heap(Tag::Symbol, 1);
    auto e = primitive_to_number(agent, sym);
    ASSERT_FALSE(e);
    EXPECT_EQ(message(e.error()), "cannot convert symbol to number");
    EXPECT_EQ(error_kind(agent, e.error().value), ExceptionType::TypeError);
    // A BigInt is refused as well, although its value 1 would fit a number: implicit conversion
    // between the two types is an error.
    e = primitive_to_number(agent, Value::small_bigint(1));
    ASSERT_FALSE(e);
    EXPECT_EQ(message(e.error()), "cannot convert bigint to number");
}

// The whole string-numeric grammar: white space and line terminators at
// either end, signs only on decimal literals, Infinity, 0b/0o/0x integers of
// any length rounded to nearest (ties to even), everything else NaN.
TEST(StringToNumber, Grammar) {
    const double two53 = 9007199254740992.0;
    // With 14 leading hex digits these zeros make 256 digits, or 1024 bits. FFFFFFFFFFFFF8 holds
    // 53 one bits and is the largest double; FFFFFFFFFFFFFC holds 54, which is a tie that rounds
    // to infinity.
    const std::string zeros242(242, '0');
    // Above 2^53 doubles are two apart, so 2^53 + 1 is a tie that goes down to the even neighbour
    // and 2^53 + 3 one that goes up. At 2^57 the step is 32, so 17 is just over half and rounds
    // up. The sticky case puts a single 1 far below a tie: a conversion that drops low digits
    // would miss it and round down.
    struct Case {
        std::string text;
        double want;
    } cases[] = {
        // White space and line terminators.
        {"  42  ", 42},
        {"\xC2\xA0"
         "42"
         "\xEF\xBB\xBF",
         42},                                          // U+00A0, U+FEFF
        {"\t\v\f\r\n 1 \xE2\x80\xA8\xE2\x80\xA9", 1},  // ..., U+2028, U+2029
        {"\xE1\x9A\x80\xE2\x80\x80\xE2\x80\x8A\xE2\x80\xAF\xE2\x81\x9F\xE3\x80\x80"
         "3",
         3},  // Zs
        {"\xC2\x85"
         "42",
         NAN},  // U+0085 is no white space
        {"\xE2\x80\x8B"
         "1",
         NAN},  // U+200B either
        {"\xE1\xA0\x8E"
         "1",
         NAN},  // nor U+180E
        {"4 2", NAN},
        {"\xED\xA0\x80"
         "1",
         NAN},  // a lone surrogate
        // Empty and blank texts are +0; the signed zeros.
        {"", 0},
        {" \n\t\xE3\x80\x80", 0},
        {"-0", -0.0},
        {"-0.0", -0.0},
        {"+0.0", 0},
        {"-.0e5", -0.0},
        {"-1e-400", -0.0},
        // Infinity, exactly as written.
        {"Infinity", INFINITY},
        {"+Infinity", INFINITY},
        {" -Infinity ", -INFINITY},
        {"infinity", NAN},
        {"INFINITY", NAN},
        {"inf", NAN},
        {"NaN", NAN},
        {"Infinity1", NAN},
        {"+-1", NAN},
        {"--1", NAN},
        // Decimal literals.
        {"1.", 1},
        {".5", 0.5},
        {"+.5", 0.5},
        {"5e-1", 0.5},
        {"-.5E1", -5},
        {"1.e2", 100},
        {"0123", 123},
        {"1e+3", 1000},
        {"1e", NAN},
        {"1e+", NAN},
        {".", NAN},
        {".e5", NAN},
        {"e5", NAN},
        {"+", NAN},
        {"-", NAN},
        {"1_000", NAN},
        {"12abc", NAN},
        {"1n", NAN},
        {"1e1000", INFINITY},
        {"-1e1000", -INFINITY},
        {"1e99999999999999999999", INFINITY},
        {"0e99999999999999999999", 0},
        {"1e-99999999999999999999", 0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", INFINITY},
        {"4.9406564584124654e-324", 4.9406564584124654e-324},
        {"9007199254740993", two53},                          // a tie goes to even
        {"9007199254740993.0000000000000000001", two53 + 2},  // above the tie: rounded exactly
        // Radix integers.
        {"0x1F", 31},
        {"0X1f", 31},
        {"0x1e", 30},
        {" 0x10 ", 16},
        {"0o17", 15},
        {"0O17", 15},
        {"0b101", 5},
        {"0B101", 5},
        {"0x100000000", 4294967296.0},
        {"0x", NAN},
        {"0X", NAN},
        {"0b", NAN},
        {"0x+1", NAN},
        {"0b-1", NAN},
        {"0b102", NAN},
        {"0o8", NAN},
        {"0xg", NAN},
        {"0x1.5", NAN},
        {"0x1 0", NAN},
        {"00x1", NAN},
        {"+0x10", NAN},
        {"-0x10", NAN},
        {"0x" + std::string(30, '0') + "1", 1},
        {"0b" + std::string(100, '0') + "1", 1},
        // Above 2^53 the value is rounded once, to nearest, ties to even.
        {"0x20000000000001", two53},                                         // tie: down to even
        {"0x20000000000003", two53 + 4},                                     // tie: up to even
        {"0x200000000000011", std::ldexp(two53 + 2, 4)},                     // 2^57 + 17
        {"0b1" + std::string(52, '0') + "11", std::ldexp(two53 + 2, 1)},     // 2^54 + 3
        {"0x20000000000001" + std::string(16, '0'), std::ldexp(two53, 64)},  // tie
        {"0x20000000000001" + std::string(15, '0') + "1", std::ldexp(two53 + 2, 64)},  // sticky bit
        {"0o" + std::string(22, '7'), 73786976294838206464.0},                         // 2^66 - 1
        {"0b" + std::string(64, '1'), 18446744073709551616.0},                         // 2^64 - 1
        {"0xFFFFFFFFFFFFF8" + zeros242, 1.7976931348623157e308},  // the largest double
        {"0xFFFFFFFFFFFFFC" + zeros242, INFINITY},                // halfway to 2^1024
        {"0x1" + std::string(256, '0'), INFINITY},
    };
    for (const Case& c : cases) {
        // The text goes in directly, without a String value or an agent.
        double got = string_text_to_number(c.text);
        EXPECT_TRUE(same_double(got, c.want)) << '"' << c.text << "\" gave " << got;
    }
}

// Random 0b/0o/0x texts of up to 300 digits against the C library's reading
// of the same integer written in hexadecimal (which is rounded once, to
// nearest).
TEST(StringToNumber, RadixTextsAgreeWithTheLibrary) {
    // The fixed seed gives the same texts on each run.
    std::mt19937_64 rng(20261226);
    const char* const digits = "0123456789abcdef";
    struct Radix {
        uint32_t radix;
        const char* prefix;
    } radixes[] = {{2, "0b"}, {8, "0o"}, {16, "0x"}};
    for (int n = 0; n < 3000; ++n) {
        const Radix& r = radixes[n % 3];
        // One text in ten may have up to 300 digits, the others up to 40. Since 3 and 10 share no
        // factor, each radix gets its share of the long ones. A hexadecimal text of such length
        // can pass 2^1024, and then both sides must say infinity.
        size_t length = 1 + rng() % (n % 10 == 0 ? 300 : 40);
        std::string text;
        // Long runs of one digit make the ties and near-ties that rounding
        // gets wrong.
        char run = digits[rng() % r.radix];
        for (size_t i = 0; i < length; ++i) {
            // One time in four the digit is drawn again, otherwise it repeats, so runs average
            // several digits.
            if (rng() % 4 == 0) run = digits[rng() % r.radix];
            text += run;
        }
        // The big integer holds the digits exactly, so rewriting them in base 16 loses nothing and
        // the rounding is left to strtod alone.
        auto magnitude = big_integer::from_str_radix(text, r.radix);
        ASSERT_TRUE(magnitude.has_value()) << text;
        std::string hex = "0x" + big_integer::to_str_radix(*magnitude, 16);
        double want = std::strtod(hex.c_str(), nullptr);
        double got = string_text_to_number(r.prefix + text);
        ASSERT_EQ(got, want) << r.prefix << text;
    }
}

TEST_F(Numeric, StringToNumberForms) {
    // Empty text gives zero in Integer form, not as a double.
    EXPECT_EQ(string_to_number(agent, str("")).tag(), Tag::Integer);
    // 4294967296 is past 32 bits but well inside the safe range, so it must still be an Integer.
    EXPECT_EQ(string_to_number(agent, str(" 0x100000000 ")).signed_payload(), 4294967296);
    // The sign of "-0" survives only in a double, so this zero must not be turned into an Integer.
    Value minus_zero = string_to_number(agent, str("-0"));
    EXPECT_EQ(minus_zero.tag(), Tag::SmallF64);
    EXPECT_TRUE(std::signbit(f(minus_zero)));
    // A heap string's text is read in place.
    Value long_text = str("   0.000123e2   ");
    // Makes sure the text is too long for the inline form, or the case below would not cover heap
    // strings.
    ASSERT_EQ(long_text.tag(), Tag::String);
    EXPECT_EQ(f(string_to_number(agent, long_text)), 0.0123);
    EXPECT_TRUE(std::isnan(f(string_to_number(agent, str("0x10 and more")))));
}

TEST_F(Numeric, PrimitiveToString) {
    EXPECT_EQ(text_of(primitive_to_string(agent, Value::null()).value()), "null");
    EXPECT_EQ(text_of(primitive_to_string(agent, Value::boolean(false)).value()), "false");
    EXPECT_EQ(text_of(primitive_to_string(agent, Value::undefined()).value()), "undefined");
    // The sign of negative zero is lost in text, while the BigInt case below keeps its minus.
    EXPECT_EQ(text_of(primitive_to_string(agent, num(-0.0)).value()), "0");
    EXPECT_EQ(text_of(primitive_to_string(agent, Value::small_bigint(-12)).value()), "-12");
    // Symbols are the one kind tried here that has no implicit string form, and the failure
    // arrives as an error value.
    auto e = primitive_to_string(agent, Value::heap(Tag::Symbol, 1));
    ASSERT_FALSE(e);
    EXPECT_EQ(message(e.error()), "Cannot turn Symbol into string");
}

TEST_F(Numeric, RelationalComparison) {
    // NaN gives Undefined, a third answer apart from False, so that callers can make both < and >=
    // false.
    EXPECT_EQ(less(Value::integer(1), num(NAN)), LessThan::Undefined);
    // Two strings compare by code units, so "10" comes before "9". As soon as one side is a number
    // the other is converted, and "10" against 9 is 10 < 9. Between strings that share a prefix
    // the shorter one is less.
    EXPECT_EQ(less(str("a"), str("b")), LessThan::True);
    EXPECT_EQ(less(str("10"), str("9")), LessThan::True);
    EXPECT_EQ(less(str("10"), Value::integer(9)), LessThan::False);
    EXPECT_EQ(less(str("ab"), str("abc")), LessThan::True);
    EXPECT_EQ(less(str("abc"), str("ab")), LessThan::False);
    // UTF-16 order: U+FF61 sorts after the lead surrogate of U+1F600.
    EXPECT_EQ(less(str("\xF0\x9F\x98\x80"), str("\xEF\xBD\xA1")), LessThan::True);
    // A lone lead surrogate is less than the pair that begins with it.
    EXPECT_EQ(less(str("\xED\xA0\xBD"), str("\xF0\x9F\x98\x80")), LessThan::True);
    // Heap strings, compared where they are stored.
    EXPECT_EQ(less(str("a long shared prefix \xF0\x9F\x98\x80"),
                   str("a long shared prefix \xEF\xBD\xA1")),
              LessThan::True);
    EXPECT_EQ(less(str("a long shared prefix z"), str("a long shared prefix")), LessThan::False);
    // Text beside a BigInt is read as a BigInt; "x" does not parse, which gives Undefined on
    // either side and no error.
    EXPECT_EQ(less(Value::small_bigint(1), str("2")), LessThan::True);
    EXPECT_EQ(less(Value::small_bigint(1), str("x")), LessThan::Undefined);
    EXPECT_EQ(less(str("x"), Value::small_bigint(1)), LessThan::Undefined);
    EXPECT_EQ(less(Value::integer(1), Value::small_bigint(2)), LessThan::True);
    EXPECT_EQ(less(Value::small_bigint(1), num(1.5)), LessThan::True);
    EXPECT_EQ(less(Value::small_bigint(1), num(NAN)), LessThan::Undefined);
    EXPECT_EQ(less(Value::small_bigint(1), num(INFINITY)), LessThan::True);
    EXPECT_EQ(less(num(-INFINITY), Value::small_bigint(1)), LessThan::True);
    EXPECT_EQ(less(Value::null(), Value::boolean(true)), LessThan::True);
    auto e = is_less_than_primitive(agent, Value::heap(Tag::Symbol, 1), Value::integer(1));
    ASSERT_FALSE(e);
    EXPECT_EQ(message(e.error()), "cannot convert symbol to number");
}

TEST_F(Numeric, BigIntAgainstNumbersAcrossForms) {
    // -2^60 lies below the inline range, which the tag check confirms, so the following lines set
    // a heap BigInt against inline BigInts and a number.
    Value minus_2_60 = big("-1152921504606846976");
    ASSERT_EQ(minus_2_60.tag(), Tag::BigInt);
    EXPECT_EQ(less(minus_2_60, Value::small_bigint(1)), LessThan::True);
    EXPECT_EQ(less(minus_2_60, Value::small_bigint(-5)), LessThan::True);
    EXPECT_EQ(less(minus_2_60, Value::integer(-5)), LessThan::True);
    EXPECT_EQ(less(Value::small_bigint(-5), minus_2_60), LessThan::False);
    // 2^53 + 1 has no double of its own and would round to 2^53. The comparison must therefore be
    // exact, or the two would look equal.
    Value above_2_53 = Value::small_bigint((int64_t(1) << 53) + 1);
    EXPECT_EQ(less(num(9007199254740992.0), above_2_53), LessThan::True);
    // Less is False in both directions, which is how equality shows through an operation that only
    // answers less.
    Value two_60 = big("1152921504606846976");
    EXPECT_EQ(less(two_60, num(std::ldexp(1.0, 60))), LessThan::False);
    EXPECT_EQ(less(num(std::ldexp(1.0, 60)), two_60), LessThan::False);
    EXPECT_EQ(less(Value::small_bigint(2), Value::integer(1)), LessThan::False);
}

TEST_F(Numeric, BigIntAgainstDoubles) {
    using PO = std::partial_ordering;
    // The fraction has to take part in the comparison: cutting -1.5 to -1 would make it equal to
    // -1, where -1 is in fact greater. Zero and -0.0 are equivalent.
    struct Case {
        int64_t b;
        double d;
        PO want;
    } cases[] = {{5, 5.5, PO::less},        {5, 4.5, PO::greater},      {5, 5.0, PO::equivalent},
                 {0, -0.0, PO::equivalent}, {-1, -1.5, PO::greater},    {-1, -0.5, PO::less},
                 {3, INFINITY, PO::less},   {3, -INFINITY, PO::greater}};
    for (const Case& c : cases) {
        auto r = bigint_compare_f64(BigInteger::from_i64(c.b), c.d);
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.want) << c.b << " vs " << c.d;
    }
    // NaN has no order against any integer, so there is no ordering to return.
    EXPECT_FALSE(bigint_compare_f64(BigInteger::from_i64(1), NAN));
}

JsResult<Value> throwing_to_primitive(Agent& agent, Value) {
    return fail(throw_exception_with_static_message(agent, ExceptionType::Error, "first"));
}

TEST_F(Numeric, ConversionErrorOfTheFirstOperandStopsTheComparison) {
    // A static local can be used by a lambda without capturing it, and only a lambda without
    // captures converts to the plain function pointer that the unary plus asks for.
    static int calls;
    calls = 0;
    auto counting = [](Agent& agent, Value) -> JsResult<Value> {
        ++calls;
        // The message depends on the call number, so the error that comes back tells which
        // conversion produced it.
        return fail(throw_exception_with_static_message(agent, ExceptionType::Error,
                                                        calls == 1 ? "first" : "second"));
    };
    // The two values carry only a tag and an index; the converters passed in below never look at a
    // heap object.
    Value a = Value::heap(Tag::Object, 1), b = Value::heap(Tag::Object, 2);
    auto r = is_less_than_with_conversion(agent, a, b, ConversionOrder::LeftFirst, +counting);
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.error()), "first");
    // A single call shows that the right operand was not converted once the left one had failed.
    EXPECT_EQ(calls, 1);
    // Turns each object into its own index, so a stands for 1 and b for 2. RightFirst changes
    // which operand is converted first, not the question, and 1 < 2 is still True.
    auto unwrap = [](Agent&, Value v) -> JsResult<Value> { return Value::integer(v.heap_index()); };
    EXPECT_EQ(
        is_less_than_with_conversion(agent, a, b, ConversionOrder::RightFirst, +unwrap).value(),
        LessThan::True);
    EXPECT_EQ(is_less_than_with_conversion(agent, b, Value::integer(9), ConversionOrder::LeftFirst,
                                           +unwrap)
                  .value(),
              LessThan::True);
    (void)throwing_to_primitive;
}

TEST_F(Numeric, BigIntCanonicalForms) {
    // The inline payload has 56 bits with sign, so it runs from -2^55 to 2^55 - 1. The range is
    // lopsided: the negative end reaches one further, which is why -max_inline - 1 is still
    // inline.
    int64_t max_inline = (int64_t(1) << 55) - 1;
    EXPECT_EQ(BigInt::from_i64(agent, max_inline).tag(), Tag::SmallBigInt);
    EXPECT_EQ(BigInt::from_i64(agent, max_inline + 1).tag(), Tag::BigInt);
    EXPECT_EQ(BigInt::from_i64(agent, -max_inline - 1).tag(), Tag::SmallBigInt);
    EXPECT_EQ(BigInt::from_i64(agent, -max_inline - 2).tag(), Tag::BigInt);
    // Crossing the upper edge by one moves the value to the heap, and stepping back must return it
    // to the inline form. Each value thus has one form, whichever way it was computed.
    Value up = BigInt::add(agent, Value::small_bigint(max_inline), Value::small_bigint(1));
    EXPECT_EQ(up.tag(), Tag::BigInt);
    Value down = BigInt::subtract(agent, up, Value::small_bigint(1));
    EXPECT_EQ(down.tag(), Tag::SmallBigInt);
    EXPECT_EQ(down.signed_payload(), max_inline);
    EXPECT_EQ(BigInt::subtract(agent, up, up).tag(), Tag::SmallBigInt);
    // The operands are two separate computations of 2^55, so equality has to come from sign and
    // digits and not from the index.
    EXPECT_TRUE(BigInt::equals(agent, up, BigInt::from_i64(agent, max_inline + 1)));
    EXPECT_FALSE(BigInt::equals(agent, up, Value::small_bigint(1)));
}

TEST_F(Numeric, StringToBigInt) {
    // The grammar is narrower than that for numbers: fractions, exponents and the n suffix are
    // refused, and a sign goes with decimal digits alone. Blank text is zero here too. The value
    // of twenty nines is past 64 bits and must come through exactly.
    struct Case {
        const char* text;
        const char* want;  // decimal, or nullptr for a SyntaxError
    } cases[] = {{"", "0"},
                 {"   ", "0"},
                 {" 0x1F ", "31"},
                 {"0x", nullptr},
                 {"-0x10", nullptr},
                 {"+12", "12"},
                 {"-12", "-12"},
                 {"1e3", nullptr},
                 {"\xEF\xBB\xBF"
                  "5",
                  "5"},
                 {"0b101", "5"},
                 {"0o777", "511"},
                 {"0B11", "3"},
                 {"0X1f", "31"},
                 {"12n", nullptr},
                 {"1.0", nullptr},
                 {"0x+1", nullptr},
                 {"-", nullptr},
                 {"000123", "123"},
                 {"99999999999999999999", "99999999999999999999"},
                 {"\xE3\x80\x80"
                  "7\xE2\x80\xA8",
                  "7"}};
    for (const Case& c : cases) {
        auto r = string_to_big_int(agent, str(c.text));
        if (c.want) {
            ASSERT_TRUE(r) << c.text;
            EXPECT_EQ(big_text(*r), c.want) << c.text;
        } else {
            ASSERT_FALSE(r) << c.text;
            EXPECT_EQ(error_kind(agent, r.error().value), ExceptionType::SyntaxError);
        }
    }
    // The message quotes the text as it was given, so the leading space appears as a second blank
    // after "convert".
    auto r = string_to_big_int(agent, str(" 1e3"));
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.error()), "Cannot convert  1e3 to a BigInt");
    r = string_to_big_int(agent, str("1e3"));
    EXPECT_EQ(message(r.error()), "Cannot convert 1e3 to a BigInt");
}

bool count_interrupt_polls(void* data) {
    // The hook's data pointer carries the counter, and false lets the work go on.
    ++*static_cast<int*>(data);
    return false;
}

TEST_F(Numeric, StringToBigIntSizeLimit) {
    int polls = 0;
    // The agent keeps a pointer to this local counter, which stays valid for the whole test body.
    agent.host_hooks.data = &polls;
    agent.host_hooks.interrupt_requested = count_interrupt_polls;
    // 349,526 decimal digits pass the length check (3 x 349,525 < 2^20), are
    // charged to the poll and parsed, and the value is then refused for its
    // bit length; 349,527 digits are refused before any work.
    std::string ok = "1" + std::string(349525, '0');
    auto r = string_to_big_int(agent, str(ok));
    // 10^349525 needs about 1.16 million bits, more than the 1,048,576 allowed. The estimate of
    // three bits a digit is low, which is how this text gets past the length check and is refused
    // later.
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.error()), "BigInt is too large to allocate");
    EXPECT_EQ(polls, 1);
    auto e = string_to_big_int(agent, str(ok + "0"));
    ASSERT_FALSE(e);
    EXPECT_EQ(error_kind(agent, e.error().value), ExceptionType::RangeError);
    EXPECT_EQ(message(e.error()), "BigInt is too large to allocate");
    // The unchanged count shows that the longer text was turned away before the poll.
    EXPECT_EQ(polls, 1);
    // Leading zeros do not count.
    EXPECT_EQ(message(string_to_big_int(agent, str("000" + ok)).error()),
              "BigInt is too large to allocate");
    // Three zeros in front would push the raw length over the limit, but the count goes up again,
    // so the text got past the length check.
    EXPECT_EQ(polls, 2);
    // Hexadecimal: 4 bits a digit; 2^1048572 fits the limit, 262,145 digits
    // do not.
    auto hex = string_to_big_int(agent, str("0x1" + std::string(262143, '0')));
    // The digit 1 with 262,143 zeros has 1,048,573 bits and fits. One more zero makes 2^1048576,
    // which needs one bit more than the limit.
    EXPECT_TRUE(hex) << (hex ? "" : message(hex.error()));
    EXPECT_FALSE(string_to_big_int(agent, str("0x1" + std::string(262144, '0'))));
}

TEST_F(Numeric, BigIntShiftsAndText) {
    // 2^63 is the first power of two that a signed 64-bit integer cannot hold, so the shift must
    // not be done in that type.
    Value r = BigInt::shift_left_small(agent, 1, 63);
    EXPECT_EQ(r.tag(), Tag::BigInt);
    EXPECT_EQ(big_text(r), "9223372036854775808");
    r = BigInt::shift_left_small(agent, int64_t(1) << 50, 20);
    EXPECT_EQ(big_text(r), "1180591620717411303424");
    // Right shifts round toward minus infinity: -5 / 2 is -2.5 and gives -3. However large the
    // count, a negative value ends at -1 and not at 0.
    EXPECT_EQ(BigInt::shift_right_small(agent, -5, 1).signed_payload(), -3);
    EXPECT_EQ(BigInt::shift_right_small(agent, -4, 1).signed_payload(), -2);
    EXPECT_EQ(BigInt::shift_right_small(agent, -4, 100).signed_payload(), -1);
    EXPECT_EQ(BigInt::shift_left_small(agent, -3, 2).signed_payload(), -12);
    EXPECT_EQ(big_text(BigInt::shift_left_small(agent, -1, 64)), "-18446744073709551616");
    // 1 shifted by 2^20 - 1 has exactly 2^20 bits and is accepted; one place more is refused from
    // the count, without building the value.
    EXPECT_TRUE(
        BigInt::check_shift_size(agent, Value::small_bigint(1), (int64_t(1) << 20) - 1, false));
    auto e = BigInt::check_shift_size(agent, Value::small_bigint(1), int64_t(1) << 20, false);
    ASSERT_FALSE(e);
    EXPECT_EQ(message(e.error()), "BigInt is too large to allocate");
    // With the last argument true a negative count makes the value grow, so the limit applies. A
    // positive count shrinks it, and even 2^40 is accepted.
    EXPECT_FALSE(
        BigInt::check_shift_size(agent, Value::small_bigint(1), -(int64_t(1) << 20), true));
    EXPECT_TRUE(BigInt::check_shift_size(agent, Value::small_bigint(1), int64_t(1) << 40, true));
}

TEST_F(Numeric, BigIntTextIsChargedToThePoll) {
    Value v = big("1" + std::string(2000, '0'));
    // Set after the parse, which is itself charged to the poll, so that the drop seen below comes
    // from producing the text.
    agent.poll_countdown = 2048;
    ASSERT_TRUE(BigInt::to_string_radix_10(agent, v));
    EXPECT_LT(agent.poll_countdown, 2048u);
}

}  // namespace
