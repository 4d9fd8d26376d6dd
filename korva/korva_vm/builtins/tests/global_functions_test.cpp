// The global functions: the byte classes of the coders, the number parsers'
// texts, the URI and escape texts, and the behaviours as script calls them
// (conversion order, the errors they throw, answers that keep the
// argument).
#include "korva/korva_vm/builtins/global_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/escape_characters.h"
#include "korva/korva_vm/realm/tests/realm_fixture.h"
#include "korva/korva_vm/value/number.h"

namespace korva {
namespace {

// --- byte classes -------------------------------------------------------------

TEST(EscapeCharacters, ClassesHoldExactlyTheirPunctuation) {
    // Built as std::string, so the literal's closing NUL is not part of the set and the search for
    // byte 0 finds nothing. "%" is in neither this set nor the next, which is why the coders below
    // always turn a "%" in their input into "%25".
    const std::string escape_extra = "*+-./@_";
    const std::string uri_extra = "!#$&'()*+,-./:;=?@_~";
    // The counter is wider than a byte on purpose: a uint8_t would wrap from 255 to 0 and the loop
    // would never end.
    for (uint32_t b = 0; b < 256; ++b) {
        const bool alnum =
            (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        // The bound of 128 comes before the cast, since char(b) may be negative for higher bytes.
        // Both classes hold ASCII only, so each byte of a multi-byte UTF-8 sequence has to be
        // answered with false.
        const bool in_escape =
            alnum || (b < 128 && escape_extra.find(char(b)) != std::string::npos);
        const bool in_uri = alnum || (b < 128 && uri_extra.find(char(b)) != std::string::npos);
        EXPECT_EQ(is_escape_unescaped(uint8_t(b)), in_escape) << "byte " << b;
        EXPECT_EQ(is_uri_unescaped_or_reserved(uint8_t(b)), in_uri) << "byte " << b;
    }
}

TEST(EscapeCharacters, HexDigitsAreUpperCase) {
    std::string out;
    // The last two inputs are out of range and must give "0". The value is not masked to its low
    // four bits: 200 is 0xC8 and would then print "8".
    for (uint8_t n : {0, 9, 10, 15, 16, 200}) push_hex_digit(out, n);
    EXPECT_EQ(out, "09AF00");
}

// --- number parsing -------------------------------------------------------------

bool same_double(double a, double b) {
    // NaN compares unequal to itself, so a plain == would fail each case that expects NaN. Two
    // NaNs count as the same here, and a NaN against a number does not.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    // 0.0 == -0.0 holds, so the sign bit is compared as well. Without it the "-0" cases would pass
    // on a parser that loses the sign.
    return a == b && std::signbit(a) == std::signbit(b);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Leading white space and line terminators are skipped, U+FEFF among them but not U+0085, and then
// the longest prefix that is a decimal literal counts. An exponent without digits is given back,
// so "1e+" is 1, while "1.e1" is 10. "0x10" stops at the "x" and leaves 0, and "Infinity" has to
// match in full and in case.
TEST(ParseFloatText, LongestDecimalPrefix) {
    struct Case {
        // A \x escape takes in every hex digit that follows it, so a text with a digit or a letter
        // from a to f right after such a byte is split into two literals. Written as one, "\x80"
        // and "1" would read as the single escape \x801.
        const char* text;
        double expected;
    } cases[] = {
        {"  \u2003-1.5e3xyz", -1500},
        {"\u0085 1", kNaN},
        {"\xEF\xBB\xBF\u3000\u205F 2", 2},
        {"\t\n\v\f\r 3", 3},
        {"\u00A0\u1680\u2028\u2029\u202F\u200A4", 4},
        {"Infinityx", kInf},
        {"-Infinity", -kInf},
        {"+Infinity", kInf},
        {"infinity", kNaN},
        {"Infinit", kNaN},
        {"-Infinit", kNaN},
        {".5", 0.5},
        {"5.", 5},
        {"1e", 1},
        {"1e+", 1},
        {"1E-2", 0.01},
        {"1.e1", 10},
        {"-.", kNaN},
        {"-0", -0.0},
        {"+.0", 0},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e-400", 0},
        {"", kNaN},
        {"+", kNaN},
        {".", kNaN},
        {"e5", kNaN},
        {"0x10", 0},
        {"12abc", 12},
        {"1_000", 1},
        {"\xED\xA0\x80"
         "1",
         kNaN},  // a lone surrogate ends it
        {"7\xED\xA0\x80", 7},
        {"0.1", 0.1},
        {"9007199254740993", 9007199254740992.0},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_double(parse_float_text(c.text), c.expected))
            << '"' << c.text << "\" gave " << parse_float_text(c.text);
}

// The order is white space, one sign, an optional "0x", then digits up to the first one the radix
// lacks; no digit at all gives NaN. The prefix is dropped for radix 0 and 16 only, so "0x1F" in
// radix 10 is the digit 0 and then a stop. "null" in radix 36 is 23*36^3 + 30*36^2 + 21*36 + 21 =
// 1112745.
TEST(ParseIntText, SignsPrefixesRadixesAndDigitRuns) {
    struct Case {
        const char* text;
        // 0 stands for a radix that was not given: 10, or 16 after a "0x" prefix. Values other
        // than 0 and 2 to 36 answer NaN whatever the text is.
        int32_t radix;
        // For the radix 3 pair: doubles just above 2^64 are 4096 apart, so 2^64 + 2048 lies
        // exactly halfway. Rounding 2^64 + 2049 to 64 bits first would drop the final 1, leave
        // that same tie and wrongly go down to 2^64.
        double expected;
    } cases[] = {
        {"0x1F", 0, 31},
        {"-0x1F", 0, -31},
        {"0x1F", 16, 31},
        {"0X1f", 16, 31},
        {"0x1F", 10, 0},
        {"0x", 0, kNaN},
        {"0x", 16, kNaN},
        {"10", 37, kNaN},
        {"10", 1, kNaN},
        {"10", -2, kNaN},
        {"10", 0, 10},
        {"10", 2, 2},
        {"-0", 0, -0.0},
        {"-000000000000000000", 0, -0.0},
        {"+0", 0, 0},
        {"12abc", 0, 12},
        {"\uFF11", 0, kNaN},
        {"z", 36, 35},
        {"Z", 36, 35},
        {"-", 0, kNaN},
        {"+-1", 0, kNaN},
        {"  \u3000-7", 0, -7},
        {"\u00857", 0, kNaN},
        {"fALse", 16, 250},
        {"null", 36, 1112745},
        {"0x10", 8, 0},
        {"777", 8, 511},
        {"9", 8, kNaN},
        {"1010", 2, 10},
        {"0b11", 0, 0},
        {"123456789012345678901234567890", 0, 1.2345678901234568e29},
        {"9007199254740993", 10, 9007199254740992.0},
        // Runs past 2^53 round once, to nearest and ties to even.
        {"20000000000001", 16, 9007199254740992.0},  // 2^53 + 1: a tie, down to even
        {"20000000000003", 16, 9007199254740996.0},  // 2^53 + 3: a tie, up to even
        {"1fffffffffffff", 16, 9007199254740991.0},
        {"11111111111111111111111111111111111111111111111111111", 2, 9007199254740991.0},
        {"100000000000000000000000000000000000000000000000000001", 2, 9007199254740992.0},
        {"100000000000000000000000000000000000000000000000000011", 2, 9007199254740996.0},
        // Past 64 bits in radix 3: 2^64 + 2^11 is a tie that goes down to
        // even, 2^64 + 2^11 + 1 rounds up (a double rounding would miss it).
        {"11112220022122120101211020120210220122210", 3, 18446744073709551616.0},
        {"11112220022122120101211020120210220122211", 3, 18446744073709555712.0},
        {"zzzzzzzzzzzzzzzzzzzzzzzz", 36, 2.245225770735456e37},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(same_double(parse_int_text(c.text, c.radix), c.expected))
            << '"' << c.text << "\" radix " << c.radix << " gave "
            << parse_int_text(c.text, c.radix);
}

// These runs are longer than those of the table, up to 2000 digits, and must neither wrap nor turn
// into NaN. The rounding rule stays the same, so a digit far to the right can still decide the
// result.
TEST(ParseIntText, RunsPastTheWideEvaluationStillAnswerANumber) {
    // Power-of-two radixes stay exact: a 1 followed by 40 hex zeros and a
    // set bit far below decides nothing but the tie.
    EXPECT_EQ(parse_int_text("1" + std::string(40, '0'), 16), std::ldexp(1.0, 160));
    // The first 14 digits are 2^53 + 1 and the 30 zeros multiply it by 16^30 = 2^120. It stays an
    // exact tie and goes down to the even 2^53.
    EXPECT_EQ(parse_int_text("20000000000001" + std::string(30, '0'), 16),
              std::ldexp(9007199254740992.0, 120));
    // Same length as above, but the last digit is 1, which puts the value just over the tie, so it
    // rounds up to 2^53 + 2. Code that drops low digits without noting that one was nonzero would
    // give the answer above.
    EXPECT_EQ(parse_int_text("20000000000001" + std::string(29, '0') + "1", 16),
              std::ldexp(9007199254740994.0, 120));
    EXPECT_EQ(parse_int_text(std::string(400, 'f'), 16), kInf);
    EXPECT_EQ(parse_int_text(std::string(400, '9'), 10), kInf);
    // A hundred 2s in radix 3 are 3^100 - 1, so the quotient by 3^100 should be 1. The check
    // allows a tolerance, as the last bits of such a long run are not pinned for a radix that is
    // no power of two.
    const double thirds = parse_int_text(std::string(100, '2'), 3);
    EXPECT_TRUE(std::isfinite(thirds));
    EXPECT_NEAR(thirds / std::pow(3.0, 100), 1.0, 1e-12);
    EXPECT_EQ(parse_int_text(std::string(2000, 'z'), 36), kInf);
}

// --- URI and escape texts ---------------------------------------------------------

TEST(UriText, Encoding) {
    struct Case {
        const char* text;
        // Uri leaves the characters that structure a whole URI as they are, such as "/", "?" and
        // "#", while Component escapes those too. "/" thus stays in the first case and becomes
        // "%2F" in the second.
        UriSet set;
        const char* expected;  // nullptr: unchanged
    } cases[] = {
        {"/a/b c?x=1#f", UriSet::Uri, "/a/b%20c?x=1#f"},
        {"a/b c", UriSet::Component, "a%2Fb%20c"},
        {"\u20AC", UriSet::Component, "%E2%82%AC"},
        {"\U0001F600", UriSet::Component, "%F0%9F%98%80"},
        {"%", UriSet::Uri, "%25"},
        {"abc", UriSet::Uri, nullptr},
        {"!'()*-._~az09", UriSet::Component, nullptr},
        {"#$&+,/:;=?@", UriSet::Component, "%23%24%26%2B%2C%2F%3A%3B%3D%3F%40"},
        {"[]\"<>^`{|}\\", UriSet::Uri, "%5B%5D%22%3C%3E%5E%60%7B%7C%7D%5C"},
        {"", UriSet::Uri, nullptr},
    };
    for (const Case& c : cases) {
        auto r = encode_uri_text(c.text, c.set);
        ASSERT_TRUE(r.has_value()) << c.text;
        if (c.expected == nullptr) {
            // With the flag set, the text member is not looked at: the caller is expected to go on
            // with its own argument, which is how the functions further down can return the very
            // string they were given.
            EXPECT_TRUE(r->unchanged) << c.text;
        } else {
            EXPECT_FALSE(r->unchanged) << c.text;
            EXPECT_EQ(r->text, c.expected) << c.text;
        }
    }
    // One surrogate without its partner fails the whole call under both sets, be it a lead or a
    // trail, at the start or after text that was already encoded. The decoder, in contrast, copies
    // an unescaped lone surrogate through.
    for (const char* lone : {"\xED\xA0\x80", "a b\xED\xB0\x80", "\xED\xA0\x80z"}) {
        for (UriSet set : {UriSet::Uri, UriSet::Component}) {
            auto r = encode_uri_text(lone, set);
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), "ill-formed Unicode string");
        }
    }
}

// An escape that decodes to a reserved character or "#" is kept by Uri exactly as written, lower
// case digits included: "%2f" stays "%2f" while "%41" becomes "A". "%25" is not in that group and
// decodes to "%" under both sets.
TEST(UriText, Decoding) {
    struct Case {
        const char* text;
        UriSet set;
        const char* expected;
    } cases[] = {
        {"%3B%2f%41", UriSet::Uri, "%3B%2fA"},
        {"%3B%2f%41", UriSet::Component, ";/A"},
        {"%C3%A9", UriSet::Component, "\u00E9"},
        {"%c3%a9", UriSet::Uri, "\u00E9"},
        {"%F0%9F%98%80x", UriSet::Component, "\U0001F600x"},
        {"\U0001F600", UriSet::Component, "\U0001F600"},
        {"a\xED\xA0\x80"
         "b",
         UriSet::Component,
         "a\xED\xA0\x80"
         "b"},
        {"%E2%82%AC", UriSet::Uri, "\u20AC"},
        {"%23%24%26%2B%2C%2F%3A%3B%3D%3F%40%25", UriSet::Uri, "%23%24%26%2B%2C%2F%3A%3B%3D%3F%40%"},
        {"plain", UriSet::Uri, "plain"},
    };
    for (const Case& c : cases) {
        auto r = decode_uri_text(c.text, c.set);
        // The streamed message is evaluated only when the assertion fails, so error() is not
        // called on a result that holds a value. The error test below relies on the same for *r.
        ASSERT_TRUE(r.has_value()) << c.text << ": " << r.error();
        EXPECT_EQ(*r, c.expected) << c.text;
    }
}

// The message depends on the order of the checks. Two units must follow the "%", then both must be
// hex digits, then the byte must be able to lead a sequence. Each continuation is checked for
// length, for its "%" and for its digits, and the bytes are validated as UTF-8 last. "%C0%80"
// therefore gets past the lead check and fails only at the end, whereas "%80" fails at once.
TEST(UriText, DecodingErrors) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"%", "invalid escape character found"},
        {"%4", "invalid escape character found"},
        {"a%4", "invalid escape character found"},
        // Code units count, not bytes: "%é" has one unit after the "%".
        {"%\u00E9", "invalid escape character found"},
        {"%\u00E9\u00E9", "invalid hexadecimal digit found"},
        {"%\U0001F600", "invalid hexadecimal digit found"},
        {"%G0", "invalid hexadecimal digit found"},
        {"%0G", "invalid hexadecimal digit found"},
        {"%80", "invalid escaped character found"},
        {"%BF", "invalid escaped character found"},
        {"%F8%80%80%80", "invalid escaped character found"},
        {"%FF", "invalid escaped character found"},
        {"%C3", "non-terminated escape character found"},
        {"%C3%A", "non-terminated escape character found"},
        {"%E2%82", "non-terminated escape character found"},
        {"%C3xA9", "escape characters must be preceded with a % sign"},
        {"%E2%82xAC", "escape characters must be preceded with a % sign"},
        {"%C3%G9", "invalid hexadecimal digit found"},
        {"%C0%80", "invalid UTF-8 encoding found"},
        {"%ED%A0%80", "invalid UTF-8 encoding found"},
        {"%E0%9F%BF", "invalid UTF-8 encoding found"},
        {"%F4%90%80%80", "invalid UTF-8 encoding found"},
        {"%C3%41", "invalid UTF-8 encoding found"},
    };
    for (const Case& c : cases) {
        // The set only matters for characters that were decoded, so a malformed escape gives the
        // same message under both.
        for (UriSet set : {UriSet::Uri, UriSet::Component}) {
            auto r = decode_uri_text(c.text, set);
            ASSERT_FALSE(r.has_value()) << c.text << " decoded as " << *r;
            EXPECT_EQ(r.error(), c.message) << c.text;
        }
    }
}

// Both directions work on UTF-16 code units. A unit up to 0xFF becomes "%XX" and a larger one
// "%uXXXX", so U+1F600 comes out as two escapes. There is no error result: a lone surrogate is
// escaped like any other unit, and a malformed escape is copied as it stands.
TEST(EscapeText, EscapeAndUnescape) {
    struct Case {
        const char* text;
        const char* escaped;  // nullptr: unchanged
    } escapes[] = {
        {"a b+\u00E9\u20AC", "a%20b+%E9%u20AC"},
        {"\U0001F600", "%uD83D%uDE00"},
        {"@*_+-./", nullptr},
        {"~!", "%7E%21"},
        {"x\xED\xB0\x80", "x%uDC00"},
        {"\x7F\xC2\x80", "%7F%80"},
    };
    for (const Case& c : escapes) {
        const CodedText r = escape_text(c.text);
        if (c.escaped == nullptr) {
            EXPECT_TRUE(r.unchanged) << c.text;
        } else {
            EXPECT_FALSE(r.unchanged) << c.text;
            EXPECT_EQ(r.text, c.escaped) << c.text;
        }
    }
    // The struct is reused with its roles swapped: text is the input to unescape, and the member
    // named escaped holds the expected unescaped output. "%u00411" takes exactly four digits,
    // giving "A" and then a plain "1".
    Case unescapes[] = {
        {"%u20AC%41%zz%u12", "\u20ACA%zz%u12"},
        {"%U0041", "%U0041"},
        {"%uD83D%uDE00", "\U0001F600"},
        {"\xED\xA0\xBD%uDE00", "\U0001F600"},  // a copied lead joins an unescaped trail
        {"%uD83D\xED\xB8\x80", "\U0001F600"},  // and the other way round
        {"%uD83D", "\xED\xA0\xBD"},
        {"%u004", "%u004"},
        {"%u00411", "A1"},
        {"%4", "%4"},
        {"%41%", "A%"},
        {"%%41", "%A"},
        {"%e9", "\u00E9"},
    };
    for (const Case& c : unescapes) {
        const CodedText r = unescape_text(c.text);
        // An input such as "%4" decodes to itself. The comparison accepts either the flag or an
        // equal copy for it, and reads the text member only when the flag is clear.
        const std::string got = r.unchanged ? std::string(c.text) : r.text;
        EXPECT_EQ(got, c.escaped) << c.text;
    }
    EXPECT_TRUE(unescape_text("plain").unchanged);
    // A "%" on its own does not make a text changed; what counts is whether an escape was really
    // decoded.
    EXPECT_TRUE(unescape_text("100%").unchanged);
}

// --- the behaviours ------------------------------------------------------------------

// Calls made by the objects' conversion methods, in order.
std::vector<std::string> g_calls;

JsResult<Value> to_string_seven(Agent& agent, Value, std::span<Value>, Value) {
    g_calls.push_back("toString");
    return String::from_str(agent, "7");
}
JsResult<Value> to_string_throws(Agent& agent, Value, std::span<Value>, Value) {
    g_calls.push_back("toString");
    return fail(
        throw_exception_with_static_message(agent, ExceptionType::RangeError, "from toString"));
}
JsResult<Value> value_of_sixteen(Agent&, Value, std::span<Value>, Value) {
    g_calls.push_back("valueOf");
    return Value::integer(16);
}

struct GlobalFunctions : RealmFixture {
    // g_calls is a global and outlives each test, while gtest builds a new fixture per test, so
    // clearing it here keeps the calls of one test out of the next.
    GlobalFunctions() { g_calls.clear(); }

    Value global(std::string_view name) { return get(record().global_object, name); }
    JsResult<Value> call_global(std::string_view name, std::vector<Value> args) {
        return call(agent, global(name), Value::undefined(), args);
    }
    double number(std::string_view name, std::vector<Value> args) {
        auto r = call_global(name, std::move(args));
        EXPECT_TRUE(r.has_value());
        return r ? Number::to_f64(agent, *r) : -12345.0;
    }
    Value str(std::string_view t) { return String::from_str(agent, t); }
    // An object with the given conversion methods.
    Value object_with(std::vector<std::pair<std::string_view, BuiltinBehaviour>> methods) {
        OrdinaryObjectBuilder b(agent, realm, record().object_prototype, uint32_t(methods.size()));
        for (auto& [k, f] : methods) b.with_method(key(k), 0, f);
        return b.build();
    }
    // "Kind: message" of a thrown error.
    std::string thrown(std::string_view name, std::vector<Value> args) {
        auto r = call_global(name, std::move(args));
        EXPECT_FALSE(r.has_value());
        if (r) return "no throw";
        const Value e = r.error().value;
        // A script can throw any value, so the tag is checked before the handle's index is used to
        // look into the heap's error table.
        if (e.tag() != Tag::Error) return "not an error";
        const ExceptionType kind = agent.heap.errors[HeapIndex<ErrorKind>{e.heap_index()}].kind;
        // The kind is printed as the enum's number: the RangeError of to_string_throws reads "3:
        // from toString". Reordering ExceptionType changes the prefixes the tests below compare
        // with.
        return std::to_string(int(kind)) + ": " + error_message(agent, e);
    }
};

TEST_F(GlobalFunctions, NumberFunctionsAnswerNumbersOfTheRightForm) {
    const double minus_zero = number("parseInt", {str("-0")});
    EXPECT_EQ(minus_zero, 0);
    EXPECT_TRUE(std::signbit(minus_zero));
    EXPECT_TRUE(std::signbit(number("parseFloat", {str("-0")})));
    EXPECT_EQ(number("parseFloat", {str("1e")}), 1);
    EXPECT_TRUE(std::isnan(number("parseFloat", {})));
    EXPECT_TRUE(std::isnan(number("parseInt", {str("")})));
    // Non-string arguments go through ToString.
    EXPECT_EQ(number("parseInt", {Value::boolean(false), Value::integer(16)}), 250);
    EXPECT_EQ(number("parseInt", {Value::null(), Value::integer(36)}), 1112745);
    // The radix is converted to a 32-bit integer modulo 2^32: 4294967306 is 2^32 + 10 and so means
    // 10. NaN on the next line becomes 0, which is the default radix.
    EXPECT_EQ(number("parseInt", {str("10"), Number::from_f64(agent, 4294967306.0)}), 10);
    EXPECT_EQ(number("parseInt", {str("10"), Number::from_f64(agent, kNaN)}), 10);
    EXPECT_EQ(number("parseInt", {Value::integer(-42), Value::integer(10)}), -42);
    // The number is turned into text first, "1e+21", and digits stop at the "e", so the answer is
    // 1.
    EXPECT_EQ(number("parseInt", {Number::from_f64(agent, 1e21)}), 1);
    EXPECT_EQ(number("parseFloat", {object_with({{"toString", to_string_seven}})}), 7);
    // Small integers come back in the inline integer form.
    auto r = call_global("parseInt", {str("123")});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tag(), Tag::Integer);
}

TEST_F(GlobalFunctions, IsNaNAndIsFinite) {
    struct Case {
        Value argument;
        // Both flags are false for an infinity: it is a number but not finite. "1e400" gets there
        // by overflowing in the conversion to a number, and the blank string converts to 0.
        bool nan;
        bool finite;
    } cases[] = {
        {str("abc"), true, false},
        {str(" "), false, true},
        {str("1e400"), false, false},
        {Value::null(), false, true},
        {Value::undefined(), true, false},
        {Value::integer(5), false, true},
        {Number::from_f64(agent, -kInf), false, false},
    };
    for (const Case& c : cases) {
        auto n = call_global("isNaN", {c.argument});
        auto f = call_global("isFinite", {c.argument});
        ASSERT_TRUE(n && f);
        EXPECT_EQ(n->as_boolean(), c.nan) << text_for_message(agent, c.argument);
        EXPECT_EQ(f->as_boolean(), c.finite) << text_for_message(agent, c.argument);
    }
    EXPECT_EQ(thrown("isNaN", {Value::small_bigint(1)}).substr(0, 2), "6:");
    EXPECT_EQ(thrown("isFinite", {Value::heap(Tag::Symbol, 1)}).substr(0, 2), "6:");
}

TEST_F(GlobalFunctions, ParseIntConvertsTheStringBeforeTheRadix) {
    const Value radix = object_with({{"valueOf", value_of_sixteen}});
    // "7" reads the same in radix 10 and 16, so the result says nothing about the radix; that it
    // was converted, and after the string, shows only in g_calls.
    EXPECT_EQ(number("parseInt", {object_with({{"toString", to_string_seven}}), radix}), 7);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"toString", "valueOf"}));

    g_calls.clear();
    EXPECT_EQ(thrown("parseInt", {object_with({{"toString", to_string_throws}}), radix}),
              "3: from toString");
    EXPECT_EQ(g_calls, std::vector<std::string>{"toString"});

    // An empty string still converts its radix.
    g_calls.clear();
    // The answer is NaN whatever the radix is, yet returning early for an empty string would skip
    // valueOf, a call that scripts can observe.
    EXPECT_TRUE(std::isnan(number("parseInt", {str(""), radix})));
    EXPECT_EQ(g_calls, std::vector<std::string>{"valueOf"});
}

TEST_F(GlobalFunctions, CodersThrowUriErrorsAndKeepUnchangedArguments) {
    EXPECT_EQ(thrown("decodeURIComponent", {str("%C0%80")}), "7: invalid UTF-8 encoding found");
    EXPECT_EQ(thrown("decodeURI", {str("%")}), "7: invalid escape character found");
    EXPECT_EQ(thrown("encodeURIComponent", {str("\xED\xA0\x80")}), "7: ill-formed Unicode string");
    // An exception raised while converting the argument passes through unchanged and is not
    // replaced by a URI error.
    EXPECT_EQ(thrown("escape", {object_with({{"toString", to_string_throws}})}),
              "3: from toString");

    const Value long_plain = str("an-unchanged-text-long-enough-for-the-heap");
    for (std::string_view f :
         {"encodeURI", "encodeURIComponent", "escape", "unescape", "decodeURI"}) {
        auto r = call_global(f, {long_plain});
        ASSERT_TRUE(r) << f;
        // Comparing handles, not text, shows that the argument itself came back. An equal but
        // newly built string would pass a comparison of the text.
        EXPECT_TRUE(r->same_handle(long_plain)) << f;
    }
    auto encoded = call_global("encodeURIComponent", {str("a b\u20AC")});
    ASSERT_TRUE(encoded);
    EXPECT_EQ(text(*encoded), "a%20b%E2%82%AC");
    auto unescaped = call_global("unescape", {str("%uD83D%uDE00")});
    ASSERT_TRUE(unescaped);
    EXPECT_EQ(text(*unescaped), "\U0001F600");
    // A missing argument is undefined and is converted like any other value, which gives the nine
    // letters of its name.
    auto undefined_text = call_global("escape", {});
    ASSERT_TRUE(undefined_text);
    EXPECT_EQ(text(*undefined_text), "undefined");
}

}  // namespace
}  // namespace korva
