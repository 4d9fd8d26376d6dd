#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "platform/cstd/decimal.h"
#include "sandbox/json/json.h"

namespace {

using namespace std::string_view_literals;

constexpr std::nullopt_t kFails = std::nullopt;

struct TextCase {
    std::string_view text;
    // What the writer gives for the parsed value, or none when the text
    // must not parse.
    std::optional<std::string_view> written;
};

// The text with bytes outside printable ASCII shown as \xNN.
std::string shown(std::string_view text) {
    std::string out;
    for (unsigned char ch : text) {
        if (ch < 0x20 || ch >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", ch);
            out += buf;
        } else {
            out.push_back(static_cast<char>(ch));
        }
    }
    return out;
}

void check_texts(std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE("text `" + shown(c.text) + "`");
        auto v = json::parse(c.text);
        if (!c.written) {
            EXPECT_FALSE(v.has_value()) << "parsed to " << json::to_string(*v);
            continue;
        }
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(json::to_string(*v), *c.written);
    }
}

TEST(ParseGrammar, Whitespace) {
    check_texts({TextCase{"", kFails}, TextCase{" \t\r\n", kFails}, TextCase{" 1 ", "1"},
                 TextCase{"\t\r\n[ 1 ,\n2\t]\r\n", "[1,2]"}, TextCase{"1 2", kFails},
                 TextCase{"\xEF\xBB\xBF"
                          "1",
                          kFails},  // byte-order mark
                 TextCase{"\x0B"
                          "1",
                          kFails},  // vertical tab is not whitespace
                 TextCase{"\xC2\xA0"
                          "1",
                          kFails},  // nor is a no-break space
                 TextCase{"1\0"sv, kFails}});
}

TEST(ParseGrammar, Containers) {
    check_texts({TextCase{"[]", "[]"},
                 TextCase{"{}", "{}"},
                 TextCase{"[ ]", "[]"},
                 TextCase{"{ \n }", "{}"},
                 TextCase{R"({ "a" : [ 1 , { } ] , "b" : null })", R"({"a":[1,{}],"b":null})"},
                 TextCase{R"({"a":1,"a":2})", R"({"a":1,"a":2})"},
                 TextCase{"[1,]", kFails},
                 TextCase{"[,1]", kFails},
                 TextCase{"[1,,2]", kFails},
                 TextCase{"[1 2]", kFails},
                 TextCase{R"({"a":1,})", kFails},
                 TextCase{"{a:1}", kFails},
                 TextCase{"{'a':1}", kFails},
                 TextCase{R"({"a" 1})", kFails},
                 TextCase{R"({"a":})", kFails},
                 TextCase{R"({"a",1})", kFails},
                 TextCase{R"({1:1})", kFails},
                 TextCase{"[1", kFails},
                 TextCase{"[", kFails},
                 TextCase{R"({"a":1)", kFails},
                 TextCase{R"({"a")", kFails},
                 TextCase{"{", kFails},
                 TextCase{"]", kFails},
                 TextCase{"}", kFails},
                 TextCase{"[1]]", kFails},
                 TextCase{"[1}", kFails},
                 TextCase{R"({"a":1])", kFails}});
}

TEST(ParseGrammar, Literals) {
    check_texts({TextCase{"true", "true"}, TextCase{"false", "false"}, TextCase{"null", "null"},
                 TextCase{"tru", kFails}, TextCase{"nul", kFails}, TextCase{"True", kFails},
                 TextCase{"nulls", kFails}, TextCase{"truex", kFails}, TextCase{"[truex]", kFails},
                 TextCase{"[true,false,null]", "[true,false,null]"}, TextCase{"NaN", kFails},
                 TextCase{"Infinity", kFails}, TextCase{"undefined", kFails}});
}

TEST(ParseGrammar, Numbers) {
    check_texts({TextCase{"0", "0"},        TextCase{"-0", "0"},
                 TextCase{"01", kFails},    TextCase{"-01", kFails},
                 TextCase{"00", kFails},    TextCase{"[01]", kFails},
                 TextCase{"1.", kFails},    TextCase{"1.e5", kFails},
                 TextCase{".5", kFails},    TextCase{"+1", kFails},
                 TextCase{"-", kFails},     TextCase{"--1", kFails},
                 TextCase{"- 1", kFails},   TextCase{"1e", kFails},
                 TextCase{"1e+", kFails},   TextCase{"1e-", kFails},
                 TextCase{"1E5", "100000"}, TextCase{"1e-5", "1e-05"},
                 TextCase{"1E+2", "100"},   TextCase{"0.5", "0.5"},
                 TextCase{"-0.0e0", "0"},   TextCase{"1e400", "null"},
                 TextCase{"0x10", kFails},  TextCase{"1_000", kFails},
                 TextCase{"[-]", kFails},   TextCase{"[1.5e3,-2]", "[1500,-2]"}});
}

TEST(ParseGrammar, Strings) {
    check_texts({TextCase{R"("")", R"("")"}, TextCase{R"("abc")", R"("abc")"},
                 TextCase{R"("\"\\\/\b\f\n\r\t")", R"("\"\\/\b\f\n\r\t")"},
                 TextCase{R"("\u0041\u00e9\u00E9\u20ac")", "\"A\xC3\xA9\xC3\xA9\xE2\x82\xAC\""},
                 TextCase{R"("\u0000")", R"("\u0000")"}, TextCase{R"("\u001F")", R"("\u001f")"},
                 TextCase{R"("\x41")", kFails}, TextCase{R"("\a")", kFails},
                 TextCase{R"("\U0041")", kFails}, TextCase{R"("\u004")", kFails},
                 TextCase{R"("\u00g1")", kFails}, TextCase{R"("\u")", kFails},
                 TextCase{"\"\\", kFails}, TextCase{"\"\t\"", kFails},  // raw control bytes
                 TextCase{"\"\n\"", kFails}, TextCase{"\"\0\""sv, kFails},
                 TextCase{"\"\x1F\"", kFails}, TextCase{"\"\x7F\"", "\"\x7F\""},
                 TextCase{"\"abc", kFails}, TextCase{"\"", kFails}, TextCase{"'a'", kFails},
                 // Bytes that are not UTF-8 pass through strings unchanged ...
                 TextCase{"\"\xFF\xFE\x80\"", "\"\xFF\xFE\x80\""},
                 TextCase{"\"\xC3\"", "\"\xC3\""},                  // truncated sequence
                 TextCase{"\"\xC0\xAF\"", "\"\xC0\xAF\""},          // overlong slash
                 TextCase{"\"\xED\xA0\x80\"", "\"\xED\xA0\x80\""},  // raw surrogate bytes
                 // ... and fail everywhere else.
                 TextCase{"\xFF", kFails}, TextCase{"[\xC3\xA9]", kFails},
                 TextCase{"{\"a\":1\x80}", kFails}});
}

struct SurrogateCase {
    std::string_view text;
    std::optional<std::string_view> replaced;  // keep_lone_surrogates off
    std::optional<std::string_view> kept;      // keep_lone_surrogates on
};

// Containers wider than the parser's first block of pending members, with
// members that own heap strings and containers of their own: each closed
// container keeps its members whole and in order, however often the
// pending members moved as they grew, and a text that stops at any depth
// fails without keeping a part of the tree.
TEST(ParseGrammar, WideAndDeepContainersKeepTheirMembers) {
    std::string text = "{";
    for (int32_t i = 0; i < 150; ++i) {
        if (i != 0) text += ',';
        text += "\"a key long enough for the heap " + std::to_string(i) + "\":[";
        for (int32_t j = 0; j < 90; ++j) {
            if (j != 0) text += ',';
            text += (j % 3 == 0) ? "\"a string long enough for the heap " + std::to_string(j) + "\""
                    : (j % 3 == 1) ? std::to_string(i * 1000 + j)
                                   : "{\"k\":[" + std::to_string(j) + ",{\"deep\":[\"x\",[]]}]}";
        }
        text += "]";
    }
    text += "}";
    const auto whole = json::parse(text);
    ASSERT_TRUE(whole.has_value());
    EXPECT_EQ(json::to_string(*whole), text);
    for (const size_t cut : {text.size() - 1, text.size() / 2, text.size() / 3 + 7, size_t{40}}) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        EXPECT_FALSE(json::parse(std::string_view(text).substr(0, cut)).has_value());
    }
}

// Siblings at one depth whose member counts rise, fall and jump past what
// the previous sibling held, with and without containers and arena strings
// after their first member: every container keeps exactly its members.
TEST(ParseGrammar, SiblingsOfChangingSizeKeepTheirMembers) {
    const int32_t kCounts[] = {1, 2, 3, 9, 9, 4, 70, 1, 65, 64, 63, 200, 2, 1, 5};
    for (const bool nested : {false, true}) {
        for (const bool long_strings : {false, true}) {
            std::string text = "[";
            for (size_t s = 0; s < std::size(kCounts); ++s) {
                if (s != 0) text += ',';
                const bool object = s % 2 == 1;
                text += object ? '{' : '[';
                for (int32_t m = 0; m < kCounts[s]; ++m) {
                    if (m != 0) text += ',';
                    if (object) text += "\"k" + std::to_string(m) + "\":";
                    if (nested && m % 4 == 1) {
                        text += "[" + std::to_string(m) + ",{\"x\":[" + std::to_string(s) + "]}]";
                    } else if (long_strings && m % 3 == 0) {
                        text += "\"a string past the inline limit " + std::to_string(m) + "\"";
                    } else {
                        text += std::to_string(s * 1000 + static_cast<size_t>(m));
                    }
                }
                text += object ? '}' : ']';
            }
            text += "]";
            SCOPED_TRACE(text.substr(0, 80));
            const auto doc = json::parse(text);
            ASSERT_TRUE(doc.has_value());
            EXPECT_EQ(json::to_string(*doc), text);
            const auto copy = doc->clone();
            EXPECT_EQ(json::to_string(copy), text);
        }
    }
}

TEST(ParseSurrogates, PairsJoinAndLoneUnitsFollowTheOption) {
    const SurrogateCase cases[] = {
        SurrogateCase{R"("\ud83d\ude00")", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        SurrogateCase{R"("\uD800\uDC00")", "\xF0\x90\x80\x80", "\xF0\x90\x80\x80"},
        SurrogateCase{R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        SurrogateCase{R"("\ud800")", "\xEF\xBF\xBD", "\xED\xA0\x80"},
        SurrogateCase{R"("\udbff")", "\xEF\xBF\xBD", "\xED\xAF\xBF"},
        SurrogateCase{R"("\udc00")", "\xEF\xBF\xBD", "\xED\xB0\x80"},
        SurrogateCase{R"("\udfff")", "\xEF\xBF\xBD", "\xED\xBF\xBF"},
        SurrogateCase{R"("\ud800\u0041")",
                      "\xEF\xBF\xBD"
                      "A",
                      "\xED\xA0\x80"
                      "A"},
        SurrogateCase{R"("\ud800\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xED\xA0\x80\xED\xA0\x80"},
        // A high surrogate that is not paired gives back the escape after it,
        // which may itself start a pair.
        SurrogateCase{R"("\ud800\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80",
                      "\xED\xA0\x80\xF0\x9F\x98\x80"},
        SurrogateCase{R"("\udc00\ud800")", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xED\xB0\x80\xED\xA0\x80"},
        SurrogateCase{R"("\ude00\ud83d")", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xED\xB8\x80\xED\xA0\xBD"},
        SurrogateCase{R"("\ud800\n")", "\xEF\xBF\xBD\n", "\xED\xA0\x80\n"},
        SurrogateCase{R"("\ud800x")", "\xEF\xBF\xBDx", "\xED\xA0\x80x"},
        SurrogateCase{R"("\ud800\u00zz")", kFails, kFails},
        SurrogateCase{R"("\ud800\u")", kFails, kFails},
        SurrogateCase{R"("\ud800\q")", kFails, kFails},
        SurrogateCase{R"("\ud800)", kFails, kFails},
    };
    for (const SurrogateCase& c : cases) {
        for (bool keep : {false, true}) {
            SCOPED_TRACE(std::string(c.text) + (keep ? " kept" : " replaced"));
            auto expected = keep ? c.kept : c.replaced;
            auto v = json::parse(c.text, json::kDefaultMaxDepth, keep);
            if (!expected) {
                EXPECT_FALSE(v.has_value());
                continue;
            }
            ASSERT_TRUE(v.has_value());
            ASSERT_TRUE(v->is_string());
            EXPECT_EQ(v->as_string(), *expected);
        }
    }
}

std::string nested(int levels, std::string_view inner) {
    return std::string(static_cast<size_t>(levels), '[') + std::string(inner) +
           std::string(static_cast<size_t>(levels), ']');
}

std::string nested_objects(int levels, std::string_view inner) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"k":)";
    s += inner;
    s += std::string(static_cast<size_t>(levels), '}');
    return s;
}

TEST(ParseDepth, LimitCountsValueDepth) {
    struct DepthCase {
        std::string text;
        int32_t max_depth;
        bool parses;
    };
    const DepthCase cases[] = {
        {nested(8, "1"), 8, true},
        {nested(9, "1"), 8, false},
        {nested(9, ""), 8, true},  // an empty container at the limit
        {nested(10, ""), 8, false},
        {nested_objects(8, "1"), 8, true},
        {nested_objects(9, "1"), 8, false},
        {nested_objects(8, "{}"), 8, true},
        {nested_objects(8, R"({"x":1})"), 8, false},
        {nested(4, R"({"a":[[{"b":1}]]})"), 8, true},
        {nested(4, R"({"a":[[{"b":[1]}]]})"), 8, false},
        {"1", 0, true},
        {"[]", 0, true},
        {"[1]", 0, false},
        {"1", -1, false},
        {nested(128, "1"), 128, true},
        {nested(129, "1"), 128, false},
        {nested(129, ""), 128, true},
        {nested(130, ""), 128, false},
        {nested(100000, ""), 128, false},  // hostile nesting stops at the limit
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40) + " at limit " + std::to_string(c.max_depth));
        EXPECT_EQ(json::parse(c.text, c.max_depth, false).has_value(), c.parses);
    }
}

TEST(ParseDepth, LimitsAboveTheParserCapStopAtTheCap) {
    // Any limit is accepted; past the cap, nesting fails instead of running
    // the stack out.
    for (int32_t limit : {json::kMaxParseDepth, json::kMaxParseDepth + 1, INT32_MAX}) {
        SCOPED_TRACE(limit);
        EXPECT_TRUE(json::parse(nested(json::kMaxParseDepth, "1"), limit).has_value());
        EXPECT_FALSE(json::parse(nested(json::kMaxParseDepth + 1, "1"), limit).has_value());
        EXPECT_FALSE(json::parse(nested(200000, "1"), limit).has_value());
        EXPECT_FALSE(json::parse(nested_objects(200000, "1"), limit).has_value());
    }
}

TEST(ParseDepth, DefaultLimitIs128) {
    EXPECT_TRUE(json::parse(nested(128, "1")).has_value());
    EXPECT_FALSE(json::parse(nested(129, "1")).has_value());
}

uint64_t bits(double d) {
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

struct NumberCase {
    std::string text;
    double value;
};

TEST(ParseNumbers, CorrectlyRoundedWithInfinityAndZeroOutsideTheRange) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const NumberCase cases[] = {
        {"-0", -0.0},
        {"-0.0e+5", -0.0},
        {"0e99999", 0.0},
        {"123", 123.0},
        {"-2.5", -2.5},
        {"1e-5", 1e-5},
        {"0.1", 0.1},
        {"9007199254740993", 9007199254740992.0},  // tie goes to even
        {"9007199254740995", 9007199254740996.0},
        {"9007199254740993.000000000000001", 9007199254740994.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.7976931348623158e308", 1.7976931348623157e308},
        {"1.7976931348623159e308", kInf},
        {"1e400", kInf},
        {"-1e400", -kInf},
        {"1e99999999999999999999999", kInf},
        {"0.00001e99999999999999999999999", kInf},
        {"1" + std::string(400, '0'), kInf},
        {"-1" + std::string(400, '0') + ".5", -kInf},
        {"2.2250738585072014e-308", 2.2250738585072014e-308},  // smallest normal
        {"4.9406564584124654e-324", 5e-324},
        {"2.4703282292062328e-324", 5e-324},  // just above half the smallest subnormal
        {"2.4703282292062327e-324", 0.0},     // just below it
        {"-2.4703282292062327e-324", -0.0},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"1e-99999999999999999999999", 0.0},
        {"100000e-99999999999999999999999", 0.0},
        {"0." + std::string(400, '0') + "1", 0.0},
        {"0." + std::string(400, '0') + "1e+400", 0.1},
        {"1" + std::string(400, '0') + "e-400", 1.0},
        {"0.1" + std::string(1000, '0') + "1", 0.1},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        auto v = json::parse(c.text);
        ASSERT_TRUE(v.has_value());
        ASSERT_TRUE(v->is_number());
        EXPECT_EQ(bits(v->as_number()), bits(c.value))
            << v->as_number() << " instead of " << c.value;
    }
}

// Literals whose digits the reader gathers itself (at most 19, no
// exponent) next to the ones it hands on whole, where they meet: ties and
// values next to a midpoint in 17 to 19 digits, 19 and 20 digits, zeros
// that lead a fraction, and digit runs that end at every place of an
// eight-byte word, alone, at the end of the text and inside arrays.
TEST(ParseNumbers, GatheredAndHandedOnDigitsGiveTheNearestDouble) {
    struct Case {
        std::string text;
        uint64_t bits;
    };
    const Case cases[] = {
        {"1.000000000000000112", 0x3ff0000000000001ull},  // either side of a midpoint
        {"1.000000000000000111", 0x3ff0000000000000ull},
        {"1.0000000000000001110", 0x3ff0000000000000ull},  // 20 digits
        {"18014398509481986", 0x4350000000000000ull},      // ties to the even one
        {"18014398509481990", 0x4350000000000002ull},
        {"4503599627370496.5", 0x4330000000000000ull},
        {"4503599627370497.5", 0x4330000000000002ull},
        {"1125899906842624.125", 0x4310000000000000ull},
        {"0.30000000000000001665", 0x3fd3333333333333ull},
        {"9223372036854775807", 0x43e0000000000000ull},
        {"9999999999999999999", 0x43e158e460913d00ull},
        {"99999999999999999999", 0x4415af1d78b58c40ull},
        {"0.000000000000000000000000000000000000000000000000000012345", 0x34f2eb2d2280856aull},
        {"0.0000000000000000001", 0x3bfd83c94fb6d2acull},
        {"2.2250738585072011e-308", 0x000fffffffffffffull},
        {"5E-324", 0x0000000000000001ull},
        {"8.41e21", 0x447c7e83209e90b2ull},
        {"0.1", 0x3fb999999999999aull},
        {"7", 0x401c000000000000ull},
        {"12345678", 0x41678c29c0000000ull},
        {"123456789", 0x419d6f3454000000ull},
        {"1234567.12345678", 0x4132d6871f9add11ull},
        {"-0.0", 0x8000000000000000ull},
    };
    for (const Case& c : cases) {
        for (const std::string& text :
             {c.text, "[" + c.text + "]", "[" + c.text + "," + c.text + "]", " " + c.text + " ",
              "{\"a\":" + c.text + "}", "[" + c.text + "          ]"}) {
            SCOPED_TRACE(text);
            auto v = json::parse(text);
            ASSERT_TRUE(v.has_value());
            const json::JsonValue* number = &*v;
            if (v->is_array()) number = &v->as_array().back();
            if (v->is_object()) number = &v->as_object()[0].value;
            ASSERT_TRUE(number->is_number());
            EXPECT_EQ(bits(number->as_number()), c.bits);
        }
        if (c.text[0] != '-') {
            auto negative = json::parse("-" + c.text);
            ASSERT_TRUE(negative.has_value());
            EXPECT_EQ(bits(negative->as_number()), c.bits | 0x8000000000000000ull);
        }
    }
    // What the digits' scan leaves for the grammar to refuse.
    for (std::string_view bad : {"01", "-01.5", "1.", "1.e5", "1.5e", "1.5e+", "00.5", "-", "-a",
                                 "[1.]", "[01]", "1.5.5", "1e5.5"}) {
        EXPECT_FALSE(json::parse(bad).has_value()) << bad;
    }
}

// Digit runs of every length from 1 to 20, in the integer part and in the
// fraction, starting at every distance from the text's start and ending at
// every distance from its end: the reader gathers them in blocks whose
// edges fall at every place of a run; the value must not depend on where.
TEST(ParseNumbers, DigitRunsReadTheSameAtEveryPlaceInTheText) {
    const std::string pool = "98765432109876543210";
    for (size_t whole = 1; whole <= 20; ++whole) {
        for (size_t fraction = 0; fraction <= 20;
             fraction += (fraction < 3 || whole == 1) ? 1 : 5) {
            std::string literal = pool.substr(20 - whole);
            if (literal[0] == '0') literal[0] = '5';  // no leading zero
            if (fraction > 0) literal += "." + pool.substr(0, fraction);
            const std::optional<double> expected = cstd::decimal_to_double(literal);
            ASSERT_TRUE(expected.has_value()) << literal;
            for (size_t lead = 0; lead <= 18; ++lead) {
                for (size_t tail : {size_t{0}, size_t{1}, size_t{7}, size_t{17}}) {
                    const std::string text =
                        std::string(lead, ' ') + "[" + literal + "]" + std::string(tail, ' ');
                    SCOPED_TRACE(text);
                    auto v = json::parse(text);
                    ASSERT_TRUE(v.has_value());
                    ASSERT_EQ(v->as_array().size(), 1u);
                    EXPECT_EQ(bits(v->as_array()[0].as_number()), bits(*expected));
                }
            }
        }
    }
}

TEST(ParseStrings, EscapesThatMakeBytesCanIncludeNul) {
    auto v = json::parse(R"({"k\u0000ey":"a\u0000b"})");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->as_object().at(0).key, "k\0ey"sv);
    EXPECT_EQ(v->get("k\0ey"sv)->as_string(), "a\0b"sv);
}

TEST(ParseStrings, LongStringWithoutEscapesIsCopiedWhole) {
    std::string body;
    for (int i = 0; i < 100000; ++i) body.push_back(static_cast<char>(0x20 + (i * 7) % 0x5F));
    std::string plain;
    for (char c : body) {
        if (c != '"' && c != '\\') plain.push_back(c);
    }
    auto v = json::parse("\"" + plain + "\"");
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->as_string(), plain);
}

}  // namespace

namespace {

// Strings are scanned a word at a time: a quotation mark, a backslash or a
// control byte must be found at every offset within the word, and bytes
// next to the tested ones (0x1F/0x20, 0x7F, 0x80 and above) must not stop
// the run.
// Keys and values of up to nine bytes, with an escape, a raw control byte
// or a raw byte from 0x7F up at every place, alone and in objects that end
// the text a few bytes later.
TEST(ParseStrings, ShortKeysAndValuesWithSpecialBytesAtEveryPlace) {
    struct Special {
        std::string_view text;   // as written inside the quotation marks
        std::string_view bytes;  // what it stands for; empty: the parse fails
    };
    const Special specials[] = {{"\\n", "\n"},
                                {"\\\"", "\""},
                                {"\\u00e9", "\xC3\xA9"},
                                {"\x7F", "\x7F"},
                                {"\xC3\xA9", "\xC3\xA9"},
                                {"\x01", ""},
                                {"\x1F", ""},
                                {"\\x", ""},
                                {"\\", ""}};
    for (size_t size = 0; size <= 9; ++size) {
        for (size_t at = 0; at <= size; ++at) {
            for (const Special& special : specials) {
                const std::string written =
                    std::string(at, 'a') + std::string(special.text) + std::string(size - at, 'c');
                const std::string bytes =
                    std::string(at, 'a') + std::string(special.bytes) + std::string(size - at, 'c');
                SCOPED_TRACE(written);
                const auto object = json::parse("{\"" + written + "\":\"" + written + "\"}");
                const auto array = json::parse("[\"" + written + "\",1]");
                if (special.bytes.empty()) {
                    EXPECT_FALSE(object.has_value());
                    EXPECT_FALSE(array.has_value());
                    continue;
                }
                ASSERT_TRUE(object.has_value());
                ASSERT_EQ(object->as_object().size(), 1u);
                EXPECT_EQ(object->as_object()[0].key, bytes);
                EXPECT_EQ(object->as_object()[0].value.as_string(), bytes);
                ASSERT_TRUE(array.has_value());
                EXPECT_EQ(array->as_array()[0].as_string(), bytes);
            }
        }
    }
}

TEST(ParseStrings, SpecialBytesAreFoundAtEveryOffset) {
    const std::string filler = "a \x7F\xC3\xA9!#[]\x21\x5B\x5D\xFF\xE2\x82\xAC";
    for (size_t offset = 0; offset < 20; ++offset) {
        std::string body;
        for (size_t i = 0; i < offset; ++i) body.push_back(filler[i % filler.size()]);
        SCOPED_TRACE("offset " + std::to_string(offset));
        for (std::string_view special : {"\\\"", "\\\\", "\\n", "\\u0041"}) {
            auto v = json::parse("[\"" + body + std::string(special) + body + "\"]");
            ASSERT_TRUE(v.has_value());
            std::string_view s = v->as_array()[0].as_string();
            ASSERT_EQ(s.substr(0, offset), body);
            ASSERT_EQ(s.substr(s.size() - offset), body);
            // And the writer finds the byte again at the same place.
            auto back = json::parse(json::to_string(*v));
            ASSERT_TRUE(back.has_value());
            ASSERT_EQ(back->as_array()[0].as_string(), s);
        }
        for (char control : {'\x00', '\x01', '\x1F', '\n'}) {
            std::string text = "\"" + body;
            text.push_back(control);
            text += body + "\"";
            ASSERT_FALSE(json::parse(text).has_value());
        }
        ASSERT_FALSE(json::parse("\"" + body).has_value());  // never closed
        auto plain = json::parse("\"" + body + "\"");
        ASSERT_TRUE(plain.has_value());
        ASSERT_EQ(plain->as_string(), body);
    }
}

}  // namespace

namespace {

// Whitespace is passed a word at a time: runs of every length, with a tab,
// line feed or carriage return at every offset, are skipped between every
// pair of tokens, and a byte that is not whitespace (one above or below a
// whitespace byte, or 0xA0) at any offset of a run fails the parse.
TEST(ParseGrammar, WhitespaceRunsOfEveryLengthAndMix) {
    for (size_t length = 0; length < 20; ++length) {
        for (size_t at = 0; at <= length; ++at) {
            for (char mixed : {' ', '\t', '\n', '\r'}) {
                std::string run(length, ' ');
                if (at < length) run[at] = mixed;
                SCOPED_TRACE("length " + std::to_string(length) + ", byte " +
                             std::to_string(mixed) + " at " + std::to_string(at));
                const std::string text = run + "{" + run + "\"a\"" + run + ":" + run + "[" + run +
                                         "1" + run + "," + run + "true" + run + "]" + run + "," +
                                         run + "\"b\"" + run + ":" + run + "null" + run + "}" + run;
                auto v = json::parse(text);
                ASSERT_TRUE(v.has_value());
                ASSERT_EQ(json::to_string(*v), "{\"a\":[1,true],\"b\":null}");
            }
            if (at == length) continue;
            for (char stray : {'\x0B', '\x0C', '\x08', '\x1F', '\x21', '\xA0', '\0'}) {
                std::string run(length, ' ');
                run[at] = stray;
                SCOPED_TRACE("stray byte " + std::to_string(static_cast<unsigned char>(stray)) +
                             " at " + std::to_string(at) + " of " + std::to_string(length));
                ASSERT_FALSE(json::parse("[1" + run + "]").has_value());
                ASSERT_FALSE(json::parse(run + "1").has_value());
                ASSERT_FALSE(json::parse("1" + run).has_value());
            }
        }
    }
}

}  // namespace
