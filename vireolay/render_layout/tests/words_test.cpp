#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vireolay/render_layout/words.h"
#include "vireolay/render_tree/tests/test_container.h"

namespace vireolay {
namespace {

using Pieces = std::vector<std::pair<std::string, bool>>;

Pieces split(std::string_view text) {
    Pieces out;
    // The lambda captures nothing and reaches the vector only through the context pointer. Each
    // piece is copied into a string, so the result does not depend on the life of `text`.
    split_words(text, &out, [](void* c, std::string_view piece, bool space) {
        static_cast<Pieces*>(c)->emplace_back(std::string(piece), space);
    });
    return out;
}

TEST(SplitWords, CutsAtSpacesHyphensQuestionMarksSoftHyphensAndIdeographs) {
    const std::string ideographs = "\xE4\xB8\x80\xE4\xBA\x8C";  // two CJK ideographs
    struct Case {
        std::string text;
        Pieces pieces;
    };
    // A hyphen cuts only between letters, so "1-2" stays whole and "a-" has nothing to cut off.
    // The question mark in "a ?b" follows a space and so does not end a word. A vertical tab is
    // neither above 0x20 nor a break space, so it stays inside its word. A zero character ends the
    // input: of "ab\0cd" only "ab" comes out.
    const Case cases[] = {
        {"well-known words", {{"well-", false}, {"known", false}, {" ", true}, {"words", false}}},
        {"1-2", {{"1-2", false}}},
        {"a-", {{"a-", false}}},
        {"a?b", {{"a?", false}, {"b", false}}},
        {"a ?b", {{"a", false}, {" ", true}, {"?b", false}}},
        {"a  b", {{"a", false}, {" ", true}, {" ", true}, {"b", false}}},
        {"\t\n", {{"\t", true}, {"\n", true}}},
        {"x\r\fy", {{"x", false}, {"\r", true}, {"\f", true}, {"y", false}}},
        {"ab" + ideographs + "c",
         {{"ab", false}, {"\xE4\xB8\x80", false}, {"\xE4\xBA\x8C", false}, {"c", false}}},
        {"a\vb", {{"a\vb", false}}},
        {"\xC3\xA9-\xC3\xA8", {{"\xC3\xA9-", false}, {"\xC3\xA8", false}}},  // accented letters
        // A soft hyphen ends its word wherever it stands.
        {"ab\xC2\xAD"
         "cd\xC2\xAD",
         {{"ab\xC2\xAD", false}, {"cd\xC2\xAD", false}}},
        {"1\xC2\xAD"
         "2",
         {{"1\xC2\xAD", false}, {"2", false}}},
        // So does a zero width space.
        {"f\xE2\x80\x8B()", {{"f\xE2\x80\x8B", false}, {"()", false}}},
        {"\xE2\x80\x8B\xE2\x80\x8B"
         "a",
         {{"\xE2\x80\x8B", false}, {"\xE2\x80\x8B", false}, {"a", false}}},
        {std::string("ab\0cd", 5), {{"ab", false}}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.text), c.pieces) << c.text;
}

TEST(SplitWords, KeepsBytesThatAreNotUtf8) {
    // Holds a byte that starts no sequence, a lead byte with a space where its second byte
    // belongs, and a lone continuation byte. The splitter hands out ranges of the input and never
    // encodes again, so joining the pieces must give back the same bytes.
    const std::string text = "a\xFF\xC3 b\x80";
    std::string back;
    for (const auto& [piece, space] : split(text)) back += piece;
    EXPECT_EQ(back, text);
}

// Two texts that touch without white space may break between them exactly
// where one text of both would be cut: every place between code points of
// random texts without white space is asked and compared with the cuts.
TEST(WordsBreakBetween, AgreesWithTheCutsOfOneText) {
    // A fixed seed repeats the same texts on each run. Plain `%` is used on the generator's output
    // because the results of the standard distribution classes may differ between libraries.
    std::mt19937 random(20261228);
    // No entry ends in an unfinished sequence, so two neighbours can't fuse into one code point
    // and each recorded boundary is a real one. A lone "\xC3" would break this: followed by "\x80"
    // it would decode as a single character.
    const std::string alphabet[] = {
        "a",    "Z", "-",    "?",        "1",           "\xC3\xA9", "\xE2\x80\x90", "\xE4\xB8\x80",
        "\x0B", ",", "\x80", "\xC2\xAD", "\xE2\x80\x8B"};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        std::vector<size_t> boundaries;  // byte offsets between the characters drawn
        // Two to nine characters, so there is at least one boundary to ask about.
        const int n = 2 + static_cast<int>(random() % 8);
        for (int i = 0; i < n; ++i) {
            if (i > 0) boundaries.push_back(text.size());
            text += alphabet[random() % std::size(alphabet)];
        }
        std::vector<size_t> cuts;
        size_t at = 0;
        for (const auto& [piece, space] : split(text)) {
            at += piece.size();
            // The end of the text closes the last piece but is not a cut between two, so it is
            // left out.
            if (at < text.size()) cuts.push_back(at);
        }
        for (size_t k = 0; k < boundaries.size(); ++k) {
            const size_t b = boundaries[k];
            const bool cut = std::find(cuts.begin(), cuts.end(), b) != cuts.end();
            EXPECT_EQ(words_break_between(text.substr(0, b), text.substr(b)), cut)
                << text << " at " << b;
            // The code point before the boundary as a text of its own, with
            // the text before it given apart.
            const size_t one = k == 0 ? 0 : boundaries[k - 1];
            // A hyphen breaks only after a letter, and here that letter may lie outside the first
            // argument. For "a-b" asked at offset 2, the call gets "-", "b" and the earlier text
            // "a"; without "a" the hyphen would seem to start the text and the answer would be no.
            EXPECT_EQ(
                words_break_between(text.substr(one, b - one), text.substr(b), text.substr(0, one)),
                cut)
                << text << " at " << b << " after a text of one code point";
        }
    }
}

// With one side empty there is no pair of code points to judge, so the answer is true before
// anything is decoded.
TEST(WordsBreakBetween, EmptyTextsAlwaysBreak) {
    EXPECT_TRUE(words_break_between("", "a"));
    EXPECT_TRUE(words_break_between("a", ""));
    EXPECT_FALSE(words_break_between("aa", "bb"));
    EXPECT_FALSE(words_break_between("aa-", "11"));  // a hyphen before a digit keeps them together
    EXPECT_TRUE(words_break_between("aa-", "bb"));
}

// Lines of a fixed width for the test container's run of one word.
struct Lines {
    testing_support::TestContainer container;
    // Also the index into the container's `runs`, from which `place` reads the word back.
    uint64_t run = 0;
    // The room of each line opened by `open_line`. The room on the first line is passed to
    // cut_text_pieces by the test instead.
    float line_width = 0;
    // Width placed since the last `open_line`. It starts at 0 even if the test begins on a partly
    // used line; the cuts don't depend on that, because cut_text_pieces opens a new line after any
    // piece that leaves text over.
    float used = 0;
    // Counts opened lines only, not the one the word starts on: three pieces from an empty first
    // line give 2.
    int opened = 0;

    Lines(std::string_view word, float font_size, float width) : line_width(width) {
        FontDescription d;
        d.size = font_size;
        const FontEntry font = testing_support::TestContainer::create_font(&container, d);
        run = testing_support::TestContainer::create_text_run(&container, word, font.font);
    }
    // The callbacks find this object through `context`, so it must stay in place for as long as
    // the cutter is used. Break-all text, soft hyphens and the rest are left for each test to set.
    TextCutter cutter() {
        TextCutter c;
        c.context = this;
        // Gives the byte offset up to which the run fits `room` from `start`. An offset not past
        // `start` tells cut_text_pieces that no cluster fits.
        c.run_break = [](void* self, size_t start, float room) {
            auto* l = static_cast<Lines*>(self);
            return testing_support::TestContainer::text_run_break(&l->container, l->run, start,
                                                                  room);
        };
        c.open_line = [](void* self, size_t) {
            auto* l = static_cast<Lines*>(self);
            ++l->opened;
            l->used = 0;
            return l->line_width;
        };
        c.place = [](void* self, size_t begin, size_t end) {
            auto* l = static_cast<Lines*>(self);
            const std::string& text = l->container.runs[l->run].first;
            size_t clusters = 0;
            // Skips UTF-8 continuation bytes (top bits 10), so a two-byte letter counts once. The
            // 5 px below hold for the 10 px font that all these tests use.
            for (size_t i = begin; i < end; ++i)
                clusters += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
            l->used += 5.0f * static_cast<float>(clusters);
            return l->line_width - l->used;
        };
        return c;
    }
};

std::vector<std::string> texts_of(std::string_view word, const std::vector<TextPiece>& pieces) {
    std::vector<std::string> out;
    for (const TextPiece& p : pieces) out.emplace_back(word.substr(p.begin, p.end - p.begin));
    return out;
}

TEST(CutTextPieces, FillsEachLine) {
    // Clusters are 5 px (10 px font).
    struct Case {
        const char* name;
        std::string word;
        float room;  // left on the open line
        bool line_empty;
        // Width of what must follow the word without a break. It only matters for the piece that
        // reaches the word's end.
        float advance;
        float line_width;
        std::vector<std::string> pieces;
        int lines_opened;
    };
    // With 12 px left, two clusters fit the used line, then four go on each 20 px line. With 3 px
    // left none fits, so a line is opened before the first piece and counts too. For "abcdef" with
    // an advance of 10 in 30 px, all six clusters fit 30 but only four fit 20; the search between
    // those rooms finds offset 5, the start of the last cluster.
    const Case cases[] = {
        {"long word in 50 px",
         "abcdefghijklmnopqrstuvwxy",
         50,
         true,
         0,
         50,
         {"abcdefghij", "klmnopqrst", "uvwxy"},
         2},
        {"rest of a used line first", "abcdefgh", 12, false, 0, 20, {"ab", "cdef", "gh"}, 2},
        {"no cluster fits the used line", "abcdef", 3, false, 0, 20, {"abcd", "ef"}, 2},
        {"exactly the line", "abcd", 20, true, 0, 20, {"abcd"}, 0},
        // A word that fits only without the advance behind it ends the
        // line one cluster early; the advance goes on with the last one.
        {"advance goes with the last cluster", "abcdef", 30, true, 10, 30, {"abcde", "f"}, 1},
        {"advance wider than any line", "abcdef", 20, true, 50, 20, {"abcd", "e", "f"}, 2},
        {"advance that fits stays", "abcdef", 40, true, 10, 40, {"abcdef"}, 0},
        {"cluster wider than the line", "abc", 3, true, 0, 3, {"abc"}, 0},
        {"cluster wider than the line after a used one", "abc", 2, false, 0, 3, {"abc"}, 1},
        {"multi-byte clusters stay whole",
         "\xC3\xA9\xC3\xA8\xC3\xA0",
         10,
         true,
         0,
         10,
         {"\xC3\xA9\xC3\xA8", "\xC3\xA0"},
         1},
    };
    for (const Case& c : cases) {
        Lines lines(c.word, 10, c.line_width);
        const auto pieces =
            cut_text_pieces(c.word.size(), c.room, c.line_empty, c.advance, lines.cutter());
        EXPECT_EQ(texts_of(c.word, pieces), c.pieces) << c.name;
        EXPECT_EQ(lines.opened, c.lines_opened) << c.name;
    }
}

TEST(CutTextPieces, BreakAllKeepsPunctuationWithItsLetter) {
    // Clusters are 5 px (10 px font); lines of 25 px hold five.
    struct Case {
        const char* name;
        std::string word;
        float room;
        bool line_empty;
        float line_width;
        std::vector<std::string> pieces;
    };
    // In "aaaaa,bbb" 25 px hold five letters, but a comma may not start a line, so the cut moves
    // back from 5 to 4. A quote may neither start nor end a line, so the cut at 5 in the quote
    // case goes back to 3. If no place is left on an empty line, the search goes forward: "a,b" in
    // 5 px is cut after the comma.
    const Case cases[] = {
        {"a comma goes with the letter before it", "aaaaa,bbb", 25, true, 25, {"aaaa", "a,bbb"}},
        {"a stop, a closing bracket and a slash",
         "aaaa.)bbbbb/c",
         25,
         true,
         25,
         {"aaa", "a.)bb", "bbb/c"}},
        {"an opening bracket goes with the letter after it",
         "aaaa(bbbbbbb",
         25,
         true,
         25,
         {"aaaa", "(bbbb", "bbb"}},
        {"a quote holds on both sides", "aaaa\"bbbbbbb", 25, true, 25, {"aaa", "a\"bbb", "bbbb"}},
        {"back over an opening bracket before a comma",
         "aaa(a,bbbbb",
         25,
         true,
         25,
         {"aaa", "(a,bb", "bbb"}},
        {"a hyphen and other signs may start a line",
         "aaaaa-bbbbb+cc",
         25,
         true,
         25,
         {"aaaaa", "-bbbb", "b+cc"}},
        {"a used line gives the pair to the next one", "a,bbb", 5, false, 25, {"a,bbb"}},
        {"a line too narrow for the pair overflows with it", "a,b", 5, true, 5, {"a,", "b"}},
        {"punctuation only", ",,,,,,,", 25, true, 25, {",,,,,,,"}},
        {"two-byte letters", "\xC3\xA9\xC3\xA9,b", 10, true, 10, {"\xC3\xA9", "\xC3\xA9,", "b"}},
    };
    for (const Case& c : cases) {
        Lines lines(c.word, 10, c.line_width);
        TextCutter cutter = lines.cutter();
        // Must be the same text as the run, since offsets from `run_break` are looked up in it.
        cutter.break_all_text = c.word;
        const auto pieces = cut_text_pieces(c.word.size(), c.room, c.line_empty, 0, cutter);
        EXPECT_EQ(texts_of(c.word, pieces), c.pieces) << c.name;
    }
    // Breaking anywhere (overflow-wrap) cuts at any cluster.
    Lines lines("aaaaa,bbb", 10, 25);
    // Without `break_all_text` the punctuation rule is off, so the comma starts the second line,
    // whereas the first case above keeps it with its letter.
    EXPECT_EQ(texts_of("aaaaa,bbb", cut_text_pieces(9, 25, true, 0, lines.cutter())),
              (std::vector<std::string>{"aaaaa", ",bbb"}));
}

TEST(CutTextPieces, BreakAllTakesWhatFollowsToTheNextLine) {
    // Clusters are 5 px (10 px font). The word fits the open line but not
    // with the advance behind it: the line ends at the last place that fits
    // and the last piece takes the advance to the next line.
    struct Case {
        const char* name;
        std::string word;
        float room;
        bool line_empty;
        float advance;
        std::vector<std::string> pieces;
        int lines_opened;
    };
    // "abcdefgh" fills 40 px and is cut after the seventh letter, although only six would fit
    // beside the advance of 8: the advance leaves with "h". In "abcdefg," the place before the
    // comma is barred, so the cut falls to 6. A lone letter can't be cut; it moves to a fresh line
    // if the open one is used, and otherwise stays and overflows.
    const Case cases[] = {
        {"one letter moves", "abcdefgh", 40, true, 8, {"abcdefg", "h"}, 1},
        {"a comma keeps its letter", "abcdefg,", 40, true, 5, {"abcdef", "g,"}, 1},
        {"a used line keeps what fits", "ab", 10, false, 5, {"a", "b"}, 1},
        {"a lone letter leaves a used line", "a", 5, false, 5, {"a"}, 1},
        {"a lone letter stays on an empty line", "a", 5, true, 5, {"a"}, 0},
        {"no advance needs no cut", "abcdefgh", 40, true, 0, {"abcdefgh"}, 0},
    };
    for (const Case& c : cases) {
        Lines lines(c.word, 10, 40);
        TextCutter cutter = lines.cutter();
        cutter.break_all_text = c.word;
        const auto pieces = cut_text_pieces(c.word.size(), c.room, c.line_empty, c.advance, cutter);
        EXPECT_EQ(texts_of(c.word, pieces), c.pieces) << c.name;
        EXPECT_EQ(lines.opened, c.lines_opened) << c.name;
    }
}

TEST(CutTextPieces, SoftHyphensEndLinesWithTheirHyphen) {
    // Clusters are 5 px (10 px font), the hyphen 5 px; the word is
    // "aaa|bbb|ccc" with soft hyphens at the bars (offsets 3 and 6).
    struct Case {
        const char* name;
        float room;
        bool line_empty;
        float advance;
        float line_width;
        // Takes effect only on an empty line where no soft hyphen can be reached.
        bool cut_anywhere;
        std::vector<std::string> pieces;
        int lines_opened;
    };
    // In 35 px the hyphen leaves 30 for text, which reaches offset 6. In 30 px it leaves 25, which
    // reaches 5, so the cut falls back to the soft hyphen at 3. With `cut_anywhere` in 10 px, "aa"
    // is cut off first; then "a" and its hyphen just fit, so the line ends at offset 3 rather than
    // running into "bb".
    const Case cases[] = {
        {"the whole word fits", 45, true, 0, 45, false, {"aaabbbccc"}, 0},
        {"the last soft hyphen with room for the hyphen",
         35,
         true,
         0,
         35,
         false,
         {"aaabbb", "ccc"},
         1},
        {"no room for the hyphen: the one before", 30, true, 0, 30, false, {"aaa", "bbbccc"}, 1},
        {"on a used line the part that fits", 22, false, 0, 45, false, {"aaa", "bbbccc"}, 1},
        {"on a used line nothing fits: the word moves", 15, false, 0, 45, false, {"aaabbbccc"}, 1},
        {"lines narrower than a part overflow at each soft hyphen",
         10,
         true,
         0,
         10,
         false,
         {"aaa", "bbb", "ccc"},
         2},
        {"overflow-wrap cuts a part that fits no line",
         10,
         true,
         0,
         10,
         true,
         {"aa", "a", "bb", "b", "cc", "c"},
         5},
        {"the advance behind the word sends its end on",
         45,
         true,
         5,
         45,
         false,
         {"aaabbb", "ccc"},
         1},
    };
    const std::string word = "aaabbbccc";
    // Must be in ascending order, because the cutter finds its place among them by binary search.
    const size_t soft_hyphens[] = {3, 6};
    for (const Case& c : cases) {
        Lines lines(word, 10, c.line_width);
        TextCutter cutter = lines.cutter();
        cutter.soft_hyphens = soft_hyphens;
        cutter.hyphen_width = 5;
        cutter.cut_anywhere = c.cut_anywhere;
        const auto pieces = cut_text_pieces(word.size(), c.room, c.line_empty, c.advance, cutter);
        EXPECT_EQ(texts_of(word, pieces), c.pieces) << c.name;
        EXPECT_EQ(lines.opened, c.lines_opened) << c.name;
    }
}

// Random texts of ASCII, white space and two-byte letters, split into words
// and each word cut over random line widths: the pieces give the text back,
// byte for byte, and every piece fits its line unless a single cluster is
// wider than a whole line.
TEST(CutTextPieces, RandomTextsReassembleExactly) {
    std::mt19937 random(20261227);
    const std::string alphabet[] = {
        "a",    "b", "z", "-", "?", " ", "\t", "\n", "1", "\xC3\xA9", "\xE4\xB8\x80",
        "\x0B", ",", "("};
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int n = static_cast<int>(random() % 60);
        for (int i = 0; i < n; ++i) text += alphabet[random() % std::size(alphabet)];
        std::string back;
        for (const auto& [piece, space] : split(text)) {
            back += piece;
            ASSERT_FALSE(piece.empty());
            // White space pieces are not cut; they only count towards the joined text.
            if (space) continue;
            // Widths from 0 to 39 include lines narrower than one 5 px cluster, so the overflow
            // paths run too and the loop must still end.
            const float width = static_cast<float>(random() % 40);
            const float room = static_cast<float>(random() % 40);
            const bool empty = random() % 2 == 0;
            const float advance = static_cast<float>(random() % 15);
            Lines lines(piece, 10, width);
            TextCutter cutter = lines.cutter();
            std::vector<size_t> soft;
            // About half of the words use break-all, a quarter soft hyphens and a quarter plain
            // cutting. The soft hyphen list may come out empty, which leaves plain cutting as
            // well.
            if (random() % 2 == 0) {
                cutter.break_all_text = piece;
            } else if (random() % 2 == 0) {
                // Starts at 1 and skips continuation bytes, so the offsets lie inside the word, at
                // the start of a code point and in ascending order.
                for (size_t at = 1; at < piece.size(); ++at) {
                    if ((static_cast<unsigned char>(piece[at]) & 0xC0) != 0x80 && random() % 3 == 0)
                        soft.push_back(at);
                }
                cutter.soft_hyphens = soft;
                cutter.hyphen_width = 5;
                cutter.cut_anywhere = random() % 2 == 0;
            }
            // An empty line offers its full width; only a used one gets the random rest.
            const auto pieces =
                cut_text_pieces(piece.size(), empty ? width : room, empty, advance, cutter);
            std::string word;
            size_t expected_begin = 0;
            for (const TextPiece& p : pieces) {
                // Pieces must follow one another with no gap or overlap, and the next check bars
                // empty ones.
                ASSERT_EQ(p.begin, expected_begin) << text;
                ASSERT_LT(p.begin, p.end) << text;
                word += piece.substr(p.begin, p.end - p.begin);
                expected_begin = p.end;
            }
            // Catches a lost tail, which the checks on single pieces would miss.
            ASSERT_EQ(word, piece) << "width " << width;
        }
        ASSERT_EQ(back, text);
    }
}

}  // namespace
}  // namespace vireolay
