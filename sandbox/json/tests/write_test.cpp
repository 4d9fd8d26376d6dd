/*
 * Pins down the exact bytes the JSON writer produces, from single numbers and strings up to nested
 * values written into a caller's buffer. Most tests build a JsonValue, or parse one from text,
 * turn it into text and compare the result with a literal, with an independent conversion, or with
 * its separately written pieces joined by hand. The number tests call the two number writers
 * directly and show that they differ on negative zero, on digit count and on non-finite input.
 * Several string and container tests use long or heavily escaped input so that the output has to
 * grow in the middle of a value. The tests share only constants and one string-building helper, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "sandbox/json/json.h"

namespace {

using namespace std::string_view_literals;
using json::JsonValue;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The view owns nothing; it is filled from string literals, which outlive every use.
struct NumberText {
    double value;
    std::string_view text;
};

// The byte count decides the form: 0.0001 would take six bytes and 1e-04 takes five, so the
// exponent wins, while 0.000123 and 1.23e-04 both take eight and the positional form is kept.
// Negative zero loses its sign, and NaN and both infinities become null, since JSON has no
// spelling for them.
TEST(WriteNumber, ShorterOfPositionalAndExponentForm) {
    const NumberText cases[] = {
        {0.1, "0.1"},
        {1e-7, "1e-07"},
        {1e21, "1e+21"},
        {1e15, "1e+15"},
        {123456789012345, "123456789012345"},
        {999999999999999, "999999999999999"},
        {-999999999999999, "-999999999999999"},
        {0.001, "0.001"},  // five bytes either way: positional wins the tie
        {0.0001, "1e-04"},
        {0.000123, "0.000123"},
        {1.5, "1.5"},
        {-2.5, "-2.5"},
        {1000000000000000.5, "1000000000000000.5"},
        {12345678901234568, "12345678901234568"},
        {1152921504606846976.0, "1152921504606846976"},  // 2^60: the double's own digits
        {1e23, "1e+23"},
        {1.5e300, "1.5e+300"},
        {2e15, "2e+15"},
        {1234567e10, "1.234567e+16"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
        {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
        {0.30000000000000004, "0.30000000000000004"},
        {123.456, "123.456"},
        {-1e-7, "-1e-07"},
        {1.25e-5, "1.25e-05"},
        {0.0, "0"},
        {-0.0, "0"},
        {-1.0, "-1"},
        {kNaN, "null"},
        {kInf, "null"},
        {-kInf, "null"},
    };
    for (const NumberText& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json::write_number(c.value), c.text);
    }
}

// Integers of every digit count, on both sides of each power of ten, are
// written as their plain decimal digits.
TEST(WriteNumber, IntegersAroundEachPowerOfTen) {
    // Stops short of 1e15 because from there the exponent form may win, as 1e+15 does in the table
    // above. Below it an integer stays plain even when the exponent form is shorter: 100000 is
    // expected in full although 1e+05 would save a byte.
    std::vector<double> values;
    for (int32_t i = 0; i <= 12000; ++i) values.push_back(i);
    // Multiplying by ten stays exact in a double over this range, so each neighbour is a true
    // integer; for ten = 10 the values are 8, 9, 10 and 11.
    for (double ten = 10; ten < 1e15; ten *= 10) {
        for (double d : {-2.0, -1.0, 0.0, 1.0}) values.push_back(ten + d);
    }
    for (double v : values) {
        // For v = 0 the negated value is negative zero, which the cast turns into plain 0, so this
        // also expects "0" without a sign.
        for (double x : {v, -v}) {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(x));
            // to_chars writes no terminating NUL, so the expected text has to end at r.ptr.
            EXPECT_EQ(json::write_number(x), std::string(buf, r.ptr)) << x;
        }
    }
}

// All 17 digits are kept, trailing zeros included, and negative zero keeps its sign, unlike in
// write_number. The form depends on the decimal exponent and not on length: 1e-4 and 1e16 are
// positional, while 1e-5 and 1e17 switch to exponent form. With 1e16 the 17 digits fill the
// integer part, so no decimal point follows.
TEST(WriteExponent, SeventeenSignificantDigits) {
    const NumberText cases[] = {
        {1, "1.0000000000000000"},
        {0.1, "0.10000000000000001"},
        {1e-7, "9.9999999999999995e-08"},
        {1e21, "1.0000000000000000e+21"},
        {1e16, "10000000000000000"},
        {1e17, "1.0000000000000000e+17"},
        {-0.0, "-0.0000000000000000"},
        {-1.5, "-1.5000000000000000"},
        {1e-4, "0.00010000000000000000"},
        {1e-5, "1.0000000000000001e-05"},
        {123.456, "123.45600000000000"},
        {99999999999999984.0, "99999999999999984"},
        {5e-324, "4.9406564584124654e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const NumberText& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(json::write_exponent(c.value), c.text);
    }
}

// write_number turns these values into null, but here the process must end. EXPECT_DEATH runs the
// call in a child process and looks for the function's name in its error output.
TEST(WriteExponent, NonFiniteNumberStops) {
    EXPECT_DEATH((void)json::write_exponent(kNaN), "write_exponent");
    EXPECT_DEATH((void)json::write_exponent(-kInf), "write_exponent");
}

TEST(WriteString, EscapesQuotesBackslashesAndControlBytesOnly) {
    struct Case {
        std::string_view bytes;
        std::string_view written;
    };
    const Case cases[] = {
        {"\x01\x1F\x7F\xC3\xA9", R"("\u0001\u001f)"
                                 "\x7F\xC3\xA9\""},
        {"\"\\/", R"("\"\\/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {"\0\x0B\x10"sv, R"("\u0000\u000b\u0010")"},
        {"\xED\xA0\x80\xFF", "\"\xED\xA0\x80\xFF\""},  // stored bytes go out raw
        {"plain text", R"("plain text")"},
        {"", R"("")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json::to_string(JsonValue::make_string(std::string(c.bytes))), c.written);
    }
}

std::string repeated(std::string_view piece, size_t times) {
    std::string s;
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// Keys and values of up to nine bytes, with a byte to escape (or a raw
// byte from 0x7F up) at every place, come back the same through the text,
// which holds no raw quotation mark or control byte inside them.
TEST(WriteString, ShortKeysAndValuesEscapeAtEveryPlace) {
    for (size_t size = 1; size <= 9; ++size) {
        for (size_t at = 0; at < size; ++at) {
            // Each byte and the length of its written form.
            for (auto [special, written] : {std::pair{'"', 2},
                                            {'\\', 2},
                                            {'\x01', 6},
                                            {'\x1F', 6},
                                            {'\n', 2},
                                            {'\x7F', 1},
                                            {'\xC3', 1}}) {
                // Filling with 'k' means the key can't equal "n", so the object built below has
                // two distinct entries.
                std::string bytes(size, 'k');
                bytes[at] = special;
                JsonValue object;
                object.insert(bytes, JsonValue::make_string(bytes));
                object.insert("n", JsonValue::make_array());
                // Indexing entry 1 relies on entries keeping their insertion order.
                object.as_object()[1].value.as_array().push_back(JsonValue::make_string(bytes));
                const std::string text = json::to_string(object);
                SCOPED_TRACE(text);
                // {"K":"V","n":["V"]}: three strings and ten bytes more.
                EXPECT_EQ(text.size(), 3 * (size + 1 + static_cast<size_t>(written)) + 10);
                auto back = json::parse(text);
                ASSERT_TRUE(back.has_value());
                ASSERT_EQ(back->as_object().size(), 2u);
                EXPECT_EQ(back->as_object()[0].key, bytes);
                EXPECT_EQ(back->as_object()[0].value.as_string(), bytes);
                EXPECT_EQ(back->as_object()[1].value.as_array()[0].as_string(), bytes);
            }
        }
    }
}

TEST(WriteString, EscapesThatOutgrowTheRoomMadeForTheString) {
    // Each escaped byte takes up to six where it held one, so the output
    // grows part way through the string, in a key as in a value.
    struct Case {
        // These fields own their bytes because repeated() returns temporaries, which views would
        // outlive.
        std::string bytes;
        std::string written;
    };
    // The first case grows from 5000 bytes to 30002, quotes included. The last has 10000 plain
    // bytes before its only escape, so the expansion comes at the very end.
    const Case cases[] = {
        {repeated("\x01", 5000), "\"" + repeated("\\u0001", 5000) + "\""},
        {repeated("\"", 3000) + repeated("\x1F", 3000),
         "\"" + repeated("\\\"", 3000) + repeated("\\u001f", 3000) + "\""},
        {repeated("ab\ncd\\", 2000), "\"" + repeated("ab\\ncd\\\\", 2000) + "\""},
        {repeated("x", 10000) + "\t", "\"" + repeated("x", 10000) + "\\t\""},
    };
    for (const Case& c : cases) {
        // The full texts run from 10004 to 30002 bytes, so only the start labels a failure.
        SCOPED_TRACE(c.written.substr(0, 16));
        EXPECT_EQ(json::to_string(JsonValue::make_string(c.bytes)), c.written);
        JsonValue object;
        object.insert(c.bytes, JsonValue::make_number(1));
        EXPECT_EQ(json::to_string(object), "{" + c.written + ":1}");
    }
}

TEST(Write, MembersWrittenTogetherMatchMembersWrittenAlone) {
    // Many members of every kind, long numbers and strings with escapes of
    // every length around the first room made: the whole is the pieces
    // joined, however often the output grows between and inside them.
    const double numbers[] = {-1.7976931348623157e+308,
                              1152921504606846976.0,
                              -0.30000000000000004,
                              5e-324,
                              123456789012345,
                              1e21,
                              -0.000123,
                              7};
    JsonValue::Array members;
    JsonValue object;
    for (size_t i = 0; i < 600; ++i) {
        std::string text(i, 'a');
        for (size_t j = 0; j < i; j += 7)
            text[j] = static_cast<char>(j % 0x23);  // controls, quotes
        JsonValue member;
        // Cycles through string, number, array and object. The last kind starts from a default
        // JsonValue, which is null until insert_str makes it an object.
        switch (i % 4) {
            case 0:
                member = JsonValue::make_string(text);
                break;
            case 1:
                member = JsonValue::make_number(numbers[i % 8]);
                break;
            case 2: {
                JsonValue::Array inner;
                inner.push_back(JsonValue::make_number(numbers[(i + 3) % 8]));
                inner.push_back(JsonValue::make_bool(i % 8 == 2));
                inner.push_back(JsonValue::make_null());
                member = JsonValue::make_array(std::move(inner));
                break;
            }
            default:
                member.insert_str(text, text);
        }
        // The clone has to come before the move on the next line, which gives up the member's
        // contents.
        object.insert(text, member.clone());
        members.push_back(std::move(member));
    }
    std::string joined = "[";
    std::string entries = "{";
    for (size_t i = 0; i < members.size(); ++i) {
        const std::string separator = i == 0 ? "" : ",";
        joined += separator + json::to_string(members[i]);
        // The key is written as a string value, so this also requires keys and values to be
        // escaped alike. Both expected texts must be complete before members is moved from below.
        entries += separator + json::to_string(JsonValue::make_string(object.as_object()[i].key)) +
                   ":" + json::to_string(object.as_object()[i].value);
    }
    joined += "]";
    entries += "}";
    EXPECT_EQ(json::to_string(JsonValue::make_array(std::move(members))), joined);
    EXPECT_EQ(json::to_string(object), entries);
}

TEST(Write, ReusedBufferHoldsExactlyTheText) {
    // A buffer cleared but still holding a large allocation, and one with
    // text before: nothing of the room made ahead stays behind.
    std::string out(1 << 20, 'z');
    out.clear();
    json::write(JsonValue::make_array(), out);
    EXPECT_EQ(out, "[]");
    // The second write must keep the 300 bytes already there and add 802, two for each of the 400
    // newlines plus two quotes, for 1102 in all.
    out.assign(300, 'p');
    json::write(JsonValue::make_string(repeated("\n", 400)), out);
    EXPECT_EQ(out, repeated("p", 300) + "\"" + repeated("\\n", 400) + "\"");
}

TEST(Write, ALongTextIsNotDoubledPast) {
    // A message with one long text among small members, as a query answer
    // with a canvas's pixels: the output holds about the text, not twice it.
    const std::string pixels(8 << 20, 'A');
    JsonValue message;
    message.insert_str("type", "result");
    message.insert("qid", JsonValue::make_number(7));
    message.insert_str("binaryBase64", pixels);
    message.insert("after", JsonValue::make_array());
    const std::string text = json::to_string(message);
    EXPECT_EQ(text, R"({"type":"result","qid":7,"binaryBase64":")" + pixels + R"(","after":[]})");
    // The text is 54 bytes longer than the pixels, so the bound leaves 4042 bytes of spare
    // capacity; doubling a buffer that was slightly too small would go far beyond it.
    EXPECT_LT(text.capacity(), pixels.size() + 4096);
}

TEST(Write, ContainersAreCompactAndKeepEntryOrder) {
    JsonValue v;
    // Inserting b before a shows that keys are not sorted.
    v.insert_int("b", 1).insert_int("a", 2);
    EXPECT_EQ(json::to_string(v), R"({"b":1,"a":2})");

    JsonValue::Array elements;
    elements.push_back(JsonValue::make_array());
    elements.push_back(JsonValue::make_object());
    // The number rules hold inside containers too: negative zero gives 0 and infinity gives null,
    // the same text as the default-constructed value at the end.
    elements.push_back(JsonValue::make_number(-0.0));
    elements.push_back(JsonValue::make_number(kInf));
    elements.push_back(JsonValue::make_bool(false));
    elements.push_back(JsonValue());
    v.insert("list", JsonValue::make_array(std::move(elements)));
    v.insert_str("k\"ey", "v");
    EXPECT_EQ(json::to_string(v), R"({"b":1,"a":2,"list":[[],{},0,null,false,null],"k\"ey":"v"})");
}

// Empty containers first, last and alone in every kind of container, and
// containers that close several levels at once.
TEST(Write, EmptyAndNestedContainersInEveryPlace) {
    const char* const kTexts[] = {
        "[]",
        "{}",
        "[[]]",
        R"({"a":{}})",
        R"([[],{},[[]],[{}],{"a":[]}])",
        R"({"a":[],"b":{"c":{}},"d":[[],[[]]]})",
        R"([1,[2,[3,[4]]],{"x":{"y":{"z":[5]}}},6])",
        R"([[[[{}]]],[]])",
    };
    // Each text is already compact, so parsing and writing it must reproduce it byte for byte.
    for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        auto v = json::parse(text);
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(json::to_string(*v), text);
        EXPECT_EQ(json::to_string(v->clone()), text);  // heap containers too
    }
}

TEST(Write, DuplicateKeysAreWrittenAsTheyStand) {
    // The entries are pushed straight into the vector, so insert has no part in how the repeated
    // key is handled, and the writer must emit both in order.
    JsonValue::Object entries;
    entries.push_back({"a", JsonValue::make_number(1)});
    entries.push_back({"a", JsonValue::make_number(2)});
    EXPECT_EQ(json::to_string(JsonValue::make_object(std::move(entries))), R"({"a":1,"a":2})");
}

TEST(Write, AppendsToTheBuffer) {
    std::string out = "prefix:";
    // Neither call clears the buffer or puts a separator between values; a caller that writes
    // several values has to add its own.
    json::write(JsonValue::make_number(3), out);
    json::write(JsonValue::make_string("x"), out);
    EXPECT_EQ(out, R"(prefix:3"x")");
}

TEST(Write, ParsedTextComesBackCompact) {
    const char* text = " { \"z\" : [ 1.50 , -0.0 , 1E2 , \"\\u00e9\\/\" ] , \"a\" : { } } ";
    auto v = json::parse(text);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(json::to_string(*v), "{\"z\":[1.5,0,100,\"\xC3\xA9/\"],\"a\":{}}");
}

}  // namespace
