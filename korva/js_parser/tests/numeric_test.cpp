/*
 * Runs numeric literals through the lexer and then turns the token text into a value, since the
 * conversion depends on the kind and the separator flag that the lexer found. Tables cover
 * well-formed numbers, malformed ones with the tokens and messages left after recovery, and BigInt
 * literals, whose value is decimal text. The last test calls the digit converters directly to pin
 * down rounding and overflow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korva/js_parser/lexer/number_value.h"
#include "korva/js_parser/tests/lex_fixture.h"

namespace korva::js_parser {
namespace {

using testing::Lexed;
using K = Kind;

// `kind` follows the spelling and `base` comes from the conversion, so they can disagree. For
// exponents without a point the base depends on the result: `1e3` gives 1000 and Decimal, `1e-3`
// gives 0.001 and Float, and `1e400` overflows to infinity and Float.
struct ValueCase {
    const char* text;
    Kind kind;
    double value;
    NumberBase base;
};

TEST(NumericTest, KindsAndValues) {
    // Worked case for the long hex rows: 0x10000000000000801 is 2^64 + 2049. Doubles there are
    // 4096 apart, so 2049 lies just past the midpoint and rounds up to 2^64 + 4096. Rounding after
    // each digit would lose the 0x80 part as a tie and end at 2^64. Likewise 9007199254740993 is
    // 2^53 + 1, an exact tie, and goes to the even neighbour below.
    const ValueCase cases[] = {
        {"0", K::Decimal, 0, NumberBase::Decimal},
        {"00", K::Octal, 0, NumberBase::Octal},
        {"07", K::Octal, 7, NumberBase::Octal},
        {"017", K::Octal, 15, NumberBase::Octal},
        {"08", K::Decimal, 8, NumberBase::Decimal},
        {"089", K::Decimal, 89, NumberBase::Decimal},
        {"09.5", K::Float, 9.5, NumberBase::Float},
        {"0e5", K::PositiveExponential, 0, NumberBase::Decimal},
        {"08e1", K::PositiveExponential, 80, NumberBase::Decimal},
        {"08E1", K::PositiveExponential, 80, NumberBase::Decimal},
        {"1_000", K::Decimal, 1000, NumberBase::Decimal},
        {".5", K::Float, 0.5, NumberBase::Float},
        {"5.", K::Float, 5, NumberBase::Float},
        {"5.e1", K::Float, 50, NumberBase::Float},
        {"5.5e-1", K::Float, 0.55, NumberBase::Float},
        {"1e3", K::PositiveExponential, 1000, NumberBase::Decimal},
        {"1e-3", K::NegativeExponential, 0.001, NumberBase::Float},
        {"1e400", K::PositiveExponential, INFINITY, NumberBase::Float},
        {"1e-400", K::NegativeExponential, 0, NumberBase::Decimal},
        {"0.000001e-99999999999999999999", K::Float, 0, NumberBase::Float},
        {"123456.7e99999999999999999999", K::Float, INFINITY, NumberBase::Float},
        {"4.9406564584124654e-324", K::Float, 4.9406564584124654e-324, NumberBase::Float},
        {"2.2250738585072011e-308", K::Float, 2.2250738585072011e-308, NumberBase::Float},
        {"1_0.2_5e1_0", K::Float, 10.25e10, NumberBase::Float},
        {"0b101", K::Binary, 5, NumberBase::Binary},
        {"0o777", K::Octal, 511, NumberBase::Octal},
        {"0xff", K::Hex, 255, NumberBase::Hex},
        {"0XFF", K::Hex, 255, NumberBase::Hex},
        {"0x1_0", K::Hex, 16, NumberBase::Hex},
        {"9007199254740993", K::Decimal, 9007199254740992.0, NumberBase::Decimal},
        {"18446744073709551615", K::Decimal, 18446744073709551616.0, NumberBase::Decimal},
        {"123456789012345678901234567890", K::Decimal, 1.2345678901234568e29, NumberBase::Decimal},
        // 17 hex digits need one rounding of the exact value, not one per digit.
        {"0x10000000000000801", K::Hex, 18446744073709555712.0, NumberBase::Hex},
        {"0x1000000000000080100", K::Hex, 4722366482869646262272.0, NumberBase::Hex},
        {"0x20000000000001000", K::Hex, 36893488147419103232.0, NumberBase::Hex},
        {"0x20000000000003000", K::Hex, 36893488147419119616.0, NumberBase::Hex},
        {"0b11111111111111111111111111111111111111111111111111111111111111111", K::Binary,
         36893488147419103232.0, NumberBase::Binary},
    };
    for (const ValueCase& c : cases) {
        Lexed lx(c.text);
        // The literal and Eof: a literal split in two would fail here.
        ASSERT_EQ(lx.tokens.size(), 2u) << c.text;
        const Token t = lx.tokens[0];
        EXPECT_EQ(t.kind, c.kind) << c.text;
        EXPECT_EQ(t.end, std::string_view(c.text).size()) << c.text;
        EXPECT_TRUE(lx.lexer.errors.empty()) << c.text;
        const auto v = parse_number_value(lx.slice(t), t.kind, t.has_numeric_separator);
        ASSERT_TRUE(v) << c.text;
        // Exact comparison on purpose; a tolerance would hide errors in the last bit.
        EXPECT_EQ(v->value, c.value) << c.text;
        EXPECT_EQ(v->base, c.base) << c.text;
    }
}

TEST(NumericTest, SplitsAndSeparatorFlag) {
    // A legacy octal literal takes no fraction, so `07` ends at the point and `.5` is a second
    // number. `09.5` is a single Float because the 9 makes it decimal.
    Lexed legacy("07.5");
    EXPECT_EQ(legacy.kinds(), (std::vector<Kind>{K::Octal, K::Float, K::Eof}));
    EXPECT_TRUE(Lexed("1_000").tokens[0].has_numeric_separator);
    EXPECT_FALSE(Lexed("1000").tokens[0].has_numeric_separator);
    Lexed spaced("3 in x");
    EXPECT_EQ(spaced.kinds(), (std::vector<Kind>{K::Decimal, K::In, K::Ident, K::Eof}));
}

TEST(NumericTest, Malformations) {
    struct Case {
        const char* text;
        std::vector<Kind> kinds;
        std::vector<std::string> errors;
    } cases[] = {
        {"3in x", {K::Eof}, {"Invalid characters after number"}},
        {"0b12", {K::Eof}, {"Invalid characters after number"}},
        {"0x1g", {K::Eof}, {"Invalid characters after number"}},
        {"1__0", {K::Eof}, {"Invalid Character `_`", "Invalid characters after number"}},
        {"1_", {K::Decimal, K::Eof}, {"Unexpected end of file"}},
        {"1_;", {K::Decimal, K::Semicolon, K::Eof}, {"Invalid Character `;`"}},
        {"0x_1", {K::Eof}, {"Invalid Character `_`"}},
        {"0x", {K::Eof}, {"Unexpected end of file"}},
        {"0b2", {K::Eof}, {"Invalid Character `2`"}},
        {"0o8", {K::Eof}, {"Invalid Character `8`"}},
        {"0x1__2", {K::Eof}, {"Invalid Character `_`"}},
        {"1e", {K::PositiveExponential, K::Eof}, {"Unexpected end of file"}},
        {"07n", {K::Eof}, {"Invalid characters after number"}},
        {"1\u00E9", {K::Eof}, {"Invalid characters after number"}},
    };
    // Two kinds of recovery show up. Bad characters directly after a number drop the token and the
    // rest of the input, leaving just Eof. A dangling `_` as in `1_;` is reported, but the number
    // and the tokens after it survive.
    for (const Case& c : cases) {
        Lexed lx(c.text);
        EXPECT_EQ(lx.kinds(), c.kinds) << c.text;
        EXPECT_EQ(lx.messages(), c.errors) << c.text;
    }
    Lexed after("3in x");
    // The label covers the offending run `in`, offset 1 and length 2, and stops at the space.
    const auto& label = (*after.lexer.errors[0].labels())[0];
    EXPECT_EQ(label.offset, 1u);
    EXPECT_EQ(label.length, 2u);

    // The lexer still hands out a token for `1e`, so the conversion has to fail by itself, and
    // callers must test its result before using it.
    Lexed bad_exponent("1e");
    EXPECT_FALSE(parse_number_value("1e", bad_exponent.tokens[0].kind, false));
}

// The value is plain decimal digits whatever the base, without prefix, separators or `n`. The hex
// rows reach 2^80 - 1 and 2^96, beyond any 64-bit integer.
TEST(NumericTest, BigIntValues) {
    struct Case {
        const char* text;
        Kind kind;
        const char* value;
    } cases[] = {
        {"0n", K::DecimalBigInt, "0"},
        {"123n", K::DecimalBigInt, "123"},
        {"1_2n", K::DecimalBigInt, "12"},
        {"0b101n", K::BinaryBigInt, "5"},
        {"0o777n", K::OctalBigInt, "511"},
        {"0x0n", K::HexBigInt, "0"},
        {"0xFFFF_FFFF_FFFF_FFFF_FFFFn", K::HexBigInt, "1208925819614629174706175"},
        {"0x1000000000000000000000000n", K::HexBigInt, "79228162514264337593543950336"},
    };
    for (const Case& c : cases) {
        Lexed lx(c.text);
        const Token t = lx.tokens[0];
        ASSERT_EQ(t.kind, c.kind) << c.text;
        const Atom value =
            *parse_bigint_value(lx.slice(t), t.kind, t.has_numeric_separator, lx.arena);
        EXPECT_EQ(value.view(), c.value) << c.text;
    }
    // Decimal digits without separators are the source slice itself.
    Lexed plain("123n");
    const Atom slice =
        *parse_bigint_value(plain.slice(plain.tokens[0]), K::DecimalBigInt, false, plain.arena);
    // Compares addresses, not text: the value points into the source and nothing was added to the
    // arena. Such an atom is good just as long as the source text lives.
    EXPECT_EQ(slice.data(), plain.text.data());
    EXPECT_EQ(plain.arena.string_count(), 0u);
}

TEST(NumericConversionTest, DigitStrings) {
    EXPECT_EQ(parse_hex_digits("ff"), 255);
    EXPECT_EQ(parse_hex_digits("FF"), 255);
    EXPECT_EQ(parse_binary_digits_with_separators("1_0_1"), 5);
    EXPECT_EQ(parse_octal_digits("777"), 511);
    EXPECT_EQ(parse_decimal_digits("123456789012345678901"), 123456789012345683968.0);
    // Ties round to even; a set bit far below the tie rounds up.
    EXPECT_EQ(parse_hex_digits("20000000000001000"), 36893488147419103232.0);
    EXPECT_EQ(parse_hex_digits("20000000000001001"), 36893488147419111424.0);
    // 300 hex digits need 1200 bits, past the double range of about 2^1024, so the result is
    // infinity rather than a failure.
    EXPECT_EQ(parse_hex_digits(std::string(300, 'f')), INFINITY);
    EXPECT_EQ(parse_decimal_digits(std::string(400, '9')), INFINITY);
    // Leading zeros add length but no magnitude, so the digit count alone must not pick the path
    // for large numbers.
    EXPECT_EQ(parse_decimal_digits("00000000000000000000000000000001"), 1);
}

}  // namespace
}  // namespace korva::js_parser
