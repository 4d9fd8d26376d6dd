#include "korva/korva_vm/string/string_query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

// a, U+1F600, b
const std::string kAstral =
    "a\xF0\x9F\x98\x80"
    "b";
const std::string kStringQueryGrin = "\xF0\x9F\x98\x80";
const std::string kLead = "\xED\xA0\xBD";   // D83D alone
const std::string kTrail = "\xED\xB8\x80";  // DE00 alone

class SmallStringMapping : public ::testing::Test {};

TEST_F(SmallStringMapping, AstralCharacterTable) {
    Value s = Value::small_string(kAstral);
    EXPECT_EQ(SmallString::utf16_len(s), 4u);
    struct Case {
        uint32_t utf16;
        std::optional<uint32_t> byte;
    } cases[] = {{0, 0}, {1, 1}, {2, std::nullopt}, {3, 5}, {4, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(SmallString::utf16_to_utf8_index(s, c.utf16), c.byte) << c.utf16;
    EXPECT_EQ(SmallString::code_unit_at(s, 1), 0xD83D);
    EXPECT_EQ(SmallString::code_unit_at(s, 2), 0xDE00);
    EXPECT_EQ(SmallString::code_point_at(s, 1), 0x1F600u);
    EXPECT_EQ(SmallString::code_point_at(s, 2), 0xDE00u);
    EXPECT_EQ(SmallString::code_point_at(s, 3), uint32_t('b'));
    EXPECT_EQ(SmallString::utf8_to_utf16_index(s, 5), 3u);
    EXPECT_EQ(SmallString::utf8_to_utf16_index(s, 6), 4u);
    EXPECT_EQ(SmallString::utf8_to_utf16_index(s, 1), 1u);
}

TEST_F(SmallStringMapping, AsciiAndEmptyAndLoneSurrogates) {
    Value empty = Value::empty_string();
    EXPECT_EQ(SmallString::utf16_len(empty), 0u);
    Value abc = Value::small_string("abc");
    EXPECT_EQ(SmallString::utf16_to_utf8_index(abc, 3), 3u);
    EXPECT_EQ(SmallString::utf16_to_utf8_index(abc, 10), 10u);
    EXPECT_EQ(SmallString::code_unit_at(abc, 2), 'c');
    Value lone = Value::small_string("\xED\xA0\x80");
    EXPECT_EQ(SmallString::utf16_len(lone), 1u);
    EXPECT_EQ(SmallString::code_unit_at(lone, 0), 0xD800);
    EXPECT_EQ(SmallString::to_string_lossy(lone), "\xEF\xBF\xBD");
    Value seven = Value::small_string("abcdefg");
    EXPECT_EQ(SmallString::utf16_len(seven), 7u);
    Value accented = Value::small_string("caf\xC3\xA9");
    EXPECT_EQ(SmallString::utf16_len(accented), 4u);
    EXPECT_EQ(SmallString::code_point_at(accented, 3), 0xE9u);
}

// ASCII text of every length, its last byte the largest ASCII one, is a
// unit a byte; a two-byte character at any place of a text of any length
// makes it other text, one unit short of its bytes.
TEST_F(SmallStringMapping, AsciiLengthAtEveryLengthAndPlace) {
    for (uint32_t length = 0; length <= kSmallStringMax; ++length) {
        std::string text;
        for (uint32_t i = 0; i < length; ++i) text += char(i + 1 == length ? 0x7F : 'a' + i);
        const Value s = Value::small_string(text);
        EXPECT_EQ(SmallString::ascii_length(s), length) << length;
        EXPECT_EQ(SmallString::utf16_len(s), length) << length;
        for (uint32_t place = 0; place + 2 <= length; ++place) {
            std::string mixed = text;
            mixed.replace(place, 2, "\xC3\xA9");
            const Value m = Value::small_string(mixed);
            EXPECT_EQ(SmallString::ascii_length(m), std::nullopt) << length << " at " << place;
            EXPECT_EQ(SmallString::utf16_len(m), length - 1) << length << " at " << place;
        }
    }
}

// The UTF-16 length of every mix of code point widths that fits in seven
// bytes, checked against the units the code points give one by one.
TEST_F(SmallStringMapping, Utf16LengthOfEachWidthMix) {
    const std::string pieces[] = {"a",   "\xC3\xA9", "\xE2\x82\xAC",     kStringQueryGrin,
                                  kLead, kTrail,     "\xF4\x8F\xBF\xBF", "\x7F"};
    const uint32_t units[] = {1, 1, 1, 2, 1, 1, 2, 1};
    for (size_t a = 0; a < std::size(pieces); ++a)
        for (size_t b = 0; b < std::size(pieces); ++b)
            for (size_t c = 0; c < std::size(pieces); ++c) {
                std::string text = pieces[a] + pieces[b];
                if (text.size() > 7) continue;
                uint32_t expected = units[a] + units[b];
                if (text.size() + pieces[c].size() <= 7) {
                    text += pieces[c];
                    expected += units[c];
                }
                Value s = Value::small_string(text);
                EXPECT_EQ(SmallString::utf16_len(s), expected) << a << " " << b << " " << c;
                const bool ascii =
                    std::ranges::all_of(text, [](char ch) { return uint8_t(ch) < 0x80; });
                EXPECT_EQ(SmallString::ascii_length(s),
                          ascii ? std::optional<uint32_t>(uint32_t(text.size())) : std::nullopt)
                    << a << " " << b << " " << c;
            }
}

// The ASCII test at the ends of the record: no text, a full one, and a
// unit above 127 in the last byte or the first.
TEST_F(SmallStringMapping, AsciiLengthAtTheRecordsEnds) {
    const struct {
        std::string text;
        std::optional<uint32_t> expected;
    } cases[] = {
        {"", 0u},
        {"abcdefg", 7u},
        {"abcdef\x7F", 7u},
        {"abcde\xC3\xA9", std::nullopt},
        {"\xC3\xA9"
         "abcde",
         std::nullopt},
        {"ab" + kLead, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmallString::ascii_length(Value::small_string(c.text)), c.expected) << c.text;
}

TEST_F(SmallStringMapping, IndexInsideACharacterStops) {
    Value s = Value::small_string(kAstral);
    EXPECT_DEATH(SmallString::utf8_to_utf16_index(s, 2), "idx < utf8_idx");
    EXPECT_DEATH(SmallString::utf8_to_utf16_index(s, 7), "byte index past the text");
}

class StringQuery : public ::testing::Test {
  protected:
    Agent agent;
    Value str(std::string_view s) { return String::from_str(agent, s); }
    std::string text_of(Value v) {
        NoGc scope(agent);
        return std::string(StringText(scope, v).view());
    }
};

TEST_F(StringQuery, HeapStringCodeUnits) {
    Value s = str("abcdef" + kStringQueryGrin + "b");
    ASSERT_EQ(s.tag(), Tag::String);
    EXPECT_EQ(string_utf16_len(agent, s), 9u);
    EXPECT_EQ(string_code_unit_at(agent, s, 6), 0xD83D);
    EXPECT_EQ(string_code_unit_at(agent, s, 7), 0xDE00);
    EXPECT_EQ(string_code_unit_at(agent, s, 8), 'b');
    StringHeapData& h = agent.heap.strings[StringIndex{s.heap_index()}];
    EXPECT_EQ(h.code_point_at(6), 0x1F600u);
    EXPECT_EQ(h.code_point_at(7), 0xDE00u);
    EXPECT_EQ(h.code_point_at(0), uint32_t('a'));
}

// Every unit of heap strings short and long (long text gets an index
// table when it is not all ASCII), read before and after the length is
// counted: all-ASCII text is read byte for byte, other text by its index.
TEST_F(StringQuery, HeapStringUnitsOfEveryForm) {
    const std::string long_ascii(70, 'x');
    const std::u16string long_ascii16(70, u'x');
    const struct {
        std::string text;
        std::u16string units;
    } cases[] = {
        {"abcdefgh", u"abcdefgh"},
        {long_ascii + "yz", long_ascii16 + u"yz"},
        {"caf\xC3\xA9 au lait", u"caf\u00E9 au lait"},
        {"ab" + kStringQueryGrin + "cdefg", u"ab\U0001F600cdefg"},
        {long_ascii + "\xC3\xA9" + kStringQueryGrin + "z", long_ascii16 + u"\u00E9\U0001F600z"},
    };
    for (const auto& c : cases) {
        for (const bool length_first : {false, true}) {
            const Value s = str(c.text);
            ASSERT_EQ(s.tag(), Tag::String) << c.text;
            if (length_first) {
                EXPECT_EQ(string_utf16_len(agent, s), c.units.size()) << c.text;
            }
            for (size_t i = 0; i < c.units.size(); ++i) {
                EXPECT_EQ(utf16_code_unit_at(agent, s, int64_t(i)).signed_payload(), c.units[i])
                    << c.text << " at " << i;
                const bool lead = c.units[i] >= 0xD800 && c.units[i] < 0xDC00;
                const int64_t point =
                    lead ? 0x10000 + ((c.units[i] - 0xD800) << 10) + (c.units[i + 1] - 0xDC00)
                         : c.units[i];
                EXPECT_EQ(utf16_code_point_at(agent, s, int64_t(i)).signed_payload(), point)
                    << c.text << " at " << i;
            }
            EXPECT_TRUE(
                std::isnan(utf16_code_unit_at(agent, s, int64_t(c.units.size())).small_f64()));
        }
    }
}

TEST_F(StringQuery, CodeUnitAndOneUnitString) {
    Value s = str(kAstral);
    EXPECT_EQ(utf16_code_unit_at(agent, s, 1).signed_payload(), 0xD83D);
    EXPECT_TRUE(std::isnan(utf16_code_unit_at(agent, s, 4).small_f64()));
    EXPECT_TRUE(std::isnan(utf16_code_unit_at(agent, s, -1).small_f64()));
    Value half = char_at(agent, s, 2);
    EXPECT_EQ(half.tag(), Tag::SmallString);
    EXPECT_EQ(text_of(half), kTrail);
    EXPECT_EQ(text_of(char_at(agent, s, 4)), "");
    EXPECT_EQ(text_of(char_at(agent, str("x\xC3\xA9"), 1)), "\xC3\xA9");
}

TEST_F(StringQuery, SubstringsCutThroughPairs) {
    Value grin = str(kStringQueryGrin);
    EXPECT_EQ(text_of(substring_utf16(agent, grin, 1, 2)), kTrail);
    EXPECT_EQ(text_of(substring_utf16(agent, grin, 0, 1)), kLead);
    EXPECT_EQ(substring_utf16(agent, grin, 1, 2).tag(), Tag::SmallString);
    Value long_text = str("0123456789" + kStringQueryGrin + "abcdefghij");
    struct Case {
        int64_t start;
        std::optional<int64_t> end;
        std::string want;
    } cases[] = {
        {0, std::nullopt, "0123456789" + kStringQueryGrin + "abcdefghij"},
        {-5, 100, "0123456789" + kStringQueryGrin + "abcdefghij"},
        {2, 5, "234"},
        {5, 2, "234"},
        {0, 11, "0123456789" + kLead},
        {11, 22, kTrail + "abcdefghij"},
        {10, 12, kStringQueryGrin},
        {9, 13, "9" + kStringQueryGrin + "a"},
        {12, 22, "abcdefghij"},
        {3, 3, ""},
        {1, 15, "123456789" + kStringQueryGrin + "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text_of(substring(agent, long_text, c.start, c.end)), c.want) << c.start;
    // Substrings are interned: an equal existing string is returned.
    Value tail = str("abcdefghij");
    EXPECT_TRUE(substring(agent, long_text, 12, std::nullopt).bits_equal(tail));
    EXPECT_TRUE(substring(agent, long_text, 0, std::nullopt).bits_equal(long_text));
    EXPECT_DEATH(substring_utf16(agent, long_text, 0, 23), "to <= utf16_len");
}

// ASCII text, whose unit indexes are its byte offsets: short pieces are
// inline strings, longer ones interned, the whole text is itself.
TEST_F(StringQuery, SubstringsOfAsciiText) {
    Value text = str("0123456789abcdefghij");
    ASSERT_EQ(text.tag(), Tag::String);
    struct Case {
        uint32_t from, to;
        std::string want;
    } cases[] = {
        {0, 7, "0123456"},
        {13, 20, "defghij"},
        {0, 8, "01234567"},
        {12, 20, "cdefghij"},
        {5, 5, ""},
        {9, 3, ""},
        {1, 19, "123456789abcdefghi"},
    };
    for (const Case& c : cases) {
        const Value piece = substring_utf16(agent, text, c.from, c.to);
        EXPECT_EQ(text_of(piece), c.want) << c.from << " " << c.to;
        EXPECT_EQ(piece.tag() == Tag::SmallString, c.want.size() < 8) << c.from << " " << c.to;
    }
    EXPECT_TRUE(substring_utf16(agent, text, 0, 20).bits_equal(text));
    EXPECT_TRUE(substring_utf16(agent, text, 12, 20).bits_equal(str("cdefghij")));
    EXPECT_DEATH(substring_utf16(agent, text, 3, 21), "to <= utf16_len");
}

TEST_F(StringQuery, IndexOf) {
    Value hay = str("abc" + kStringQueryGrin + "abc" + kStringQueryGrin + "xyz");
    struct Case {
        std::string needle;
        uint32_t from;
        std::optional<uint32_t> want;
    } cases[] = {
        {"", 13, 13},
        {"", 14, std::nullopt},
        {"abc", 0, 0},
        {"abc", 1, 5},
        {"abc", 6, std::nullopt},
        {kStringQueryGrin, 0, 3},
        {kStringQueryGrin, 4, 8},  // from on a trail half: the search starts after it
        {kTrail, 0, 4},
        {kTrail, 5, 9},
        {kLead, 0, 3},
        {kTrail + "abc", 0, 4},
        {"xyz", 10, 10},
        {"xyzw", 0, std::nullopt},
        {"c" + kStringQueryGrin + "a", 0, 2},
    };
    for (const Case& c : cases) {
        Value needle = str(c.needle);
        EXPECT_EQ(index_of(agent, hay, needle, c.from), c.want) << c.needle << " from " << c.from;
    }
}

TEST_F(StringQuery, TwoWayAgreesWithPlainSearch) {
    // Periodic and non-periodic needles over a small alphabet.
    std::string hay = "abaabaabbabaababaabaaabaabaabaabababbbabaabaabaab";
    const char* needles[] = {"aba", "abaab", "aab",         "baab", "abab",
                             "bbb", "aaaa",  "abaabaabaab", "a",    "babaababaa"};
    for (const char* n : needles) {
        std::string_view nv(n);
        auto nb = std::span(reinterpret_cast<const uint8_t*>(nv.data()), nv.size());
        auto hb = std::span(reinterpret_cast<const uint8_t*>(hay.data()), hay.size());
        TwoWaySearcher<uint8_t> searcher(nb);
        for (size_t start = 0; start <= hay.size(); ++start) {
            size_t plain = hay.find(n, start);
            auto got = searcher.next(hb, start);
            EXPECT_EQ(got.has_value(), plain != std::string::npos) << n << " @" << start;
            if (got && plain != std::string::npos) {
                EXPECT_EQ(*got, plain) << n << " @" << start;
            }
        }
    }
}

TEST_F(StringQuery, MatchesAtAndEndsWith) {
    Value hay = str("ab" + kStringQueryGrin + "cd");
    EXPECT_TRUE(matches_at(agent, hay, str(kTrail + "c"), 3));
    EXPECT_TRUE(matches_at(agent, hay, str(kTrail), 3));
    EXPECT_FALSE(matches_at(agent, hay, str("c"), 3));
    EXPECT_TRUE(matches_at(agent, hay, str("cd"), 4));
    EXPECT_FALSE(matches_at(agent, hay, str("cde"), 4));
    EXPECT_TRUE(matches_at(agent, hay, str(""), 6));
    EXPECT_FALSE(matches_at(agent, hay, str(""), 7));
    EXPECT_TRUE(matches_at(agent, hay, str(kLead), 2));
    EXPECT_TRUE(string_ends_with(agent, hay, str("cd"), 100));
    EXPECT_TRUE(string_ends_with(agent, hay, str(kStringQueryGrin), 4));
    EXPECT_TRUE(string_ends_with(agent, hay, str(kLead), 3));
    EXPECT_FALSE(string_ends_with(agent, hay, str("ab" + kStringQueryGrin + "cdx"), 100));
    EXPECT_FALSE(string_ends_with(agent, hay, str("b"), 1));
}

TEST_F(StringQuery, Padding) {
    struct Case {
        std::string s;
        uint64_t max;
        std::string fill;
        PadPlacement where;
        std::string want;
    } cases[] = {
        {"abc", 10, "123", PadPlacement::Start, "1231231abc"},
        {"abc", 10, "123", PadPlacement::End, "abc1231231"},
        {"abc", 2, "123", PadPlacement::Start, "abc"},
        {"abc", 10, "", PadPlacement::Start, "abc"},
        {"abc", 6, kStringQueryGrin, PadPlacement::Start, kStringQueryGrin + kLead + "abc"},
        {"x", 5, kTrail + kLead, PadPlacement::End, "x" + kTrail + kStringQueryGrin + kLead},
        {"x", 4, kTrail + "y" + kLead, PadPlacement::End, "x" + kTrail + "y" + kLead},
        {"x", 7, kTrail + "y" + kLead, PadPlacement::End,
         "x" + kTrail + "y" + kStringQueryGrin + "y" + kLead},
    };
    for (const Case& c : cases) {
        auto r = string_pad(agent, str(c.s), c.max, str(c.fill), c.where);
        ASSERT_TRUE(r);
        EXPECT_EQ(text_of(*r), c.want) << c.s << " " << c.max;
    }
    auto e = string_pad(agent, str("a"), uint64_t(1) << 30, str("b"), PadPlacement::End);
    ASSERT_FALSE(e);
    EXPECT_EQ(error_message(agent, e.error().value), "Invalid string length");
    EXPECT_EQ(error_kind(agent, e.error().value), ExceptionType::RangeError);
}

// Text held in a shared store (repeated concatenation) is searched, cut and
// copied where it lies; substrings of it are copies, never slices.
TEST_F(StringQuery, QueriesOverStoreBackedText) {
    Value s = String::concat(agent, str(std::string(128, 'a')), str(std::string(128, 'b')));
    s = String::concat(agent, s, str(kStringQueryGrin + "xyz"));
    s = String::concat(agent, s, str("tail end"));
    ASSERT_EQ(agent.heap.strings[StringIndex{s.heap_index()}].storage(), StringStorage::Shared);
    const uint32_t grin = 256;  // UTF-16 index of U+1F600
    EXPECT_EQ(index_of(agent, s, str("bbx"), 0), std::nullopt);
    EXPECT_EQ(index_of(agent, s, str("b" + kStringQueryGrin + "x"), 0), grin - 1);
    EXPECT_EQ(index_of(agent, s, str(kTrail + "xyz"), 0), grin + 1);
    EXPECT_EQ(index_of(agent, s, str("tail end"), grin + 1), grin + 5);
    EXPECT_TRUE(matches_at(agent, s, str("xyztail"), grin + 2));
    EXPECT_TRUE(matches_at(agent, s, str(kTrail + "x"), grin + 1));
    EXPECT_FALSE(matches_at(agent, s, str("xyztail"), grin + 1));
    Value cut = substring(agent, s, grin - 10, grin + 2);
    EXPECT_EQ(text_of(cut), std::string(10, 'b') + kStringQueryGrin);
    EXPECT_EQ(agent.heap.strings[StringIndex{cut.heap_index()}].storage(), StringStorage::Owned);
    EXPECT_EQ(text_of(substring(agent, s, grin + 1, grin + 4)), kTrail + "xy");
    EXPECT_EQ(text_of(substring(agent, s, grin + 5, std::nullopt)), "tail end");
    auto padded =
        string_pad(agent, str("!"), 2 * string_utf16_len(agent, s) + 1, s, PadPlacement::End);
    ASSERT_TRUE(padded);
    EXPECT_EQ(text_of(*padded), "!" + text_of(s) + text_of(s));
}

TEST_F(StringQuery, Utf16Units) {
    EXPECT_EQ(to_utf16_units(agent, str("a" + kStringQueryGrin)),
              (std::vector<uint16_t>{0x61, 0xD83D, 0xDE00}));
    EXPECT_TRUE(to_utf16_units(agent, Value::empty_string()).empty());
    std::vector<uint16_t> units;
    push_utf16_units(units, kLead + "\xC3\xA9" + kTrail);
    EXPECT_EQ(units, (std::vector<uint16_t>{0xD83D, 0xE9, 0xDE00}));
    // A four-byte lead cut short by the end still gives its two units: one
    // more than the bytes.
    std::vector<uint16_t> cut;
    push_utf16_units(cut, "\xF1");
    EXPECT_EQ(cut, (std::vector<uint16_t>{0xD8C0, 0xDC00}));
}

// Long ASCII runs between other code points, appended after units already
// there and across the points where the vector grows, give the units of
// each code point in order.
TEST_F(StringQuery, Utf16UnitsOfAsciiRunsBetweenOtherCodePoints) {
    // Runs of differing bytes too: one copied out of order shows.
    std::string varied;
    for (int k = 0; k < 75; ++k) varied.push_back(char(' ' + (k * 7) % 95));
    const std::string pieces[] = {std::string(37, 'a'), "\xC3\xA9", std::string(200, 'b'),
                                  kStringQueryGrin,     "c",        kLead,
                                  std::string(5, 'd'),  kTrail,     std::string(64, 'e'),
                                  "\xE2\x80\xB0",       varied,     "\xC2\xA4",
                                  varied.substr(3)};
    std::string text;
    std::vector<uint16_t> expected = {0x7A, 0x7A};
    for (const std::string& piece : pieces) {
        text += piece;
        if (piece == "\xC3\xA9") {
            expected.push_back(0xE9);
        } else if (piece == "\xE2\x80\xB0" || piece == "\xC2\xA4") {
            expected.push_back(piece == "\xC2\xA4" ? 0xA4 : 0x2030);
        } else if (piece == kStringQueryGrin) {
            expected.insert(expected.end(), {0xD83D, 0xDE00});
        } else if (piece == kLead || piece == kTrail) {
            expected.push_back(piece == kLead ? 0xD83D : 0xDE00);
        } else {
            expected.insert(expected.end(), piece.begin(), piece.end());
        }
    }
    for (const size_t ahead : {size_t(0), size_t(1), size_t(300)}) {
        std::vector<uint16_t> units = {0x7A, 0x7A};
        units.reserve(2 + ahead);
        push_utf16_units(units, text);
        EXPECT_EQ(units, expected) << ahead;
    }
}

}  // namespace
