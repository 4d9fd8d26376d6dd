/*
 * Checks how names are recognised, from single code points up to whole tokens. The table test
 * walks the Unicode code space beside sorted range lists that are included as data, and the
 * keyword test ties each keyword kind to its word. The other tests lex short texts through Lexed,
 * then compare kinds, messages and names. A slice is the source as written, while name_text gives
 * the name with escapes decoded.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "korva/js_parser/lexer/unicode.h"
#include "korva/js_parser/tests/lex_fixture.h"

namespace korva::js_parser {
namespace {

#include "korva/js_parser/tests/identifier_ranges.inc"

using testing::Lexed;
using K = Kind;

bool in_ranges(const IdentifierRange* begin, const IdentifierRange* end, char32_t cp) {
    for (const IdentifierRange* r = begin; r != end; ++r)
        if (cp >= r->first && cp <= r->last) return true;
    return false;
}

TEST(UnicodeTablesTest, EveryCodePointAgreesWithTheRangeLists) {
    const IdentifierRange* start_next = std::begin(kIdStartRanges);
    const IdentifierRange* cont_next = std::begin(kIdContinueRanges);
    for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Both lists are sorted: walk them alongside the code points.
        while (start_next != std::end(kIdStartRanges) && start_next->last < cp) ++start_next;
        while (cont_next != std::end(kIdContinueRanges) && cont_next->last < cp) ++cont_next;
        // The walk stops at the first range whose last is not below cp, so only first is left to
        // test. With ranges 65-90 and 97-122, cp 91 moves on to the second range and gives false,
        // as 91 < 97.
        const bool start = start_next != std::end(kIdStartRanges) && cp >= start_next->first;
        const bool cont = cont_next != std::end(kIdContinueRanges) && cp >= cont_next->first;
        ASSERT_EQ(unicode_id_start(cp), start) << std::hex << uint32_t(cp);
        ASSERT_EQ(unicode_id_continue(cp), cont) << std::hex << uint32_t(cp);
    }
    EXPECT_FALSE(unicode_id_start(0x110000));
    // Spot checks of the encoding itself.
    EXPECT_TRUE(in_ranges(std::begin(kIdStartRanges), std::end(kIdStartRanges), U'\u00E9'));
    // U+00D7 lies among the Latin-1 letters but is a sign. The loop above takes the lists as the
    // truth, so they get checks of their own.
    EXPECT_FALSE(in_ranges(std::begin(kIdStartRanges), std::end(kIdStartRanges), U'\u00D7'));
    EXPECT_TRUE(unicode_id_start(0x1D400));
    EXPECT_TRUE(unicode_id_continue(U'0'));
    EXPECT_FALSE(unicode_id_start(U'0'));
}

TEST(KeywordTest, EveryKeywordKindMatchesItsWord) {
    // Counts through the kinds, so the keywords must stay numbered in one block from Await to
    // Null; lexer_core_test.cpp pins both ends.
    for (uint32_t k = uint32_t(K::Await); k <= uint32_t(K::Null); ++k) {
        const Kind kind = static_cast<Kind>(k);
        const std::string word = kind == K::Namespace ? "namespace" : std::string(to_str(kind));
        EXPECT_EQ(match_keyword(word), kind) << word;
        Lexed lx(word);
        EXPECT_EQ(lx.tokens[0].kind, kind) << word;
        EXPECT_EQ(match_keyword(word + "x"), K::Ident) << word;
    }
    for (const char* ident :
         {"asyncx", "namaespace", "a", "Await", "_if", "constructors", "h", "x"})
        EXPECT_EQ(Lexed(ident).tokens[0].kind, K::Ident) << ident;
}

TEST(IdentifierTest, NamesWithEscapes) {
    // An invalid escape is reported but does not end the name. The escape for a space in the third
    // case is dropped, leaving ab, and in a\x41 the digits stay as name text, giving a41. The two
    // surrogate escapes D835 and DC00 are not joined into U+1D400; together they give one error.
    struct Case {
        const char* text;
        Kind kind;
        const char* decoded;
        std::vector<std::string> errors;
    } cases[] = {
        {"\\u0069f", K::If, "if", {}},
        {"i\\u{66}", K::If, "if", {}},
        {"a\\u0020b", K::Ident, "ab", {"Invalid Character ` `"}},
        {"x\\uD835\\uDC00", K::Ident, "x", {"Invalid Unicode escape sequence"}},
        {"\\u{1D400}", K::Ident, "\U0001D400", {}},
        {"a\\x41", K::Ident, "a41", {"Invalid Unicode escape sequence"}},
        {"x\\u200Dy", K::Ident, "x\u200Dy", {}},
        {"\\u0030a", K::Ident, "a", {"Invalid Character `0`"}},
        {"a\\u{110000}", K::Ident, "a0", {"Invalid Unicode escape sequence"}},
        {"\\u00e9t\\u00e9", K::Ident, "\u00E9t\u00E9", {}},
    };
    for (const Case& c : cases) {
        Lexed lx(c.text);
        const Token t = lx.tokens[0];
        EXPECT_EQ(t.kind, c.kind) << c.text;
        EXPECT_TRUE(t.has_escape) << c.text;
        // The decoded text is looked up by the token's start offset, and an entry must exist even
        // where the token is a keyword.
        ASSERT_TRUE(lx.lexer.escaped_string(t.start)) << c.text;
        EXPECT_EQ(lx.lexer.name_text(t).view(), c.decoded) << c.text;
        EXPECT_EQ(lx.messages(), c.errors) << c.text;
    }
}

TEST(IdentifierTest, UnicodeNamesAndNonAsciiStarts) {
    Lexed lx("caf\u00E9 \u00E9t\u00E9\u200D x\u00A0y\u2028z");
    EXPECT_EQ(lx.kinds(),
              (std::vector<Kind>{K::Ident, K::Ident, K::Ident, K::Ident, K::Ident, K::Eof}));
    EXPECT_EQ(lx.slice(lx.tokens[0]), "caf\u00E9");
    EXPECT_EQ(lx.slice(lx.tokens[1]), "\u00E9t\u00E9\u200D");
    EXPECT_FALSE(lx.tokens[1].has_escape);
    EXPECT_FALSE(lx.tokens[3].on_new_line);
    EXPECT_TRUE(lx.tokens[4].on_new_line);  // U+2028 counts as a line break
    ASSERT_EQ(lx.lexer.irregular_whitespace.size(), 2u);
    // Offsets count UTF-8 bytes: the first name takes 0-5, the second 6-14 and x 15, so the two
    // bytes of U+00A0 are 16-18. The other entry is U+2028.
    EXPECT_EQ(lx.lexer.irregular_whitespace[0], (Span{16, 18}));
    EXPECT_TRUE(lx.lexer.errors.empty());
}

TEST(IdentifierTest, InvalidAndBinaryCharacters) {
    Lexed times("a \u00D7 b");
    EXPECT_EQ(times.kinds(), (std::vector<Kind>{K::Ident, K::Undetermined, K::Ident, K::Eof}));
    EXPECT_EQ(times.messages(), (std::vector<std::string>{"Invalid Character `\u00D7`"}));

    // U+00D7 above costs one Undetermined token and lexing goes on, but U+FFFD ends the token
    // stream, so b and c are not returned.
    Lexed binary("a \uFFFD b c");
    EXPECT_EQ(binary.kinds(), (std::vector<Kind>{K::Ident, K::Eof}));
    EXPECT_EQ(binary.messages(), (std::vector<std::string>{"File appears to be binary."}));
}

TEST(IdentifierTest, PrivateNames) {
    Lexed plain("#foo #\u00E9x #\\u0061b");
    EXPECT_EQ(plain.kinds(), (std::vector<Kind>{K::PrivateIdentifier, K::PrivateIdentifier,
                                                K::PrivateIdentifier, K::Eof}));
    EXPECT_EQ(plain.slice(plain.tokens[0]), "#foo");
    EXPECT_EQ(plain.lexer.name_text(plain.tokens[0]).view(), "foo");
    EXPECT_EQ(plain.lexer.name_text(plain.tokens[1]).view(), "\u00E9x");
    EXPECT_EQ(plain.lexer.name_text(plain.tokens[2]).view(), "ab");

    Lexed end("a #");
    EXPECT_EQ(end.kinds(), (std::vector<Kind>{K::Ident, K::Undetermined, K::Eof}));
    EXPECT_EQ(end.messages(), (std::vector<std::string>{"Unexpected end of file"}));

    // A # before a character that cannot start a name ends the stream at once, without the
    // Undetermined token that a # at the end of the text gives.
    Lexed space("# x y");
    EXPECT_EQ(space.kinds(), (std::vector<Kind>{K::Eof}));
    EXPECT_EQ(space.messages(), (std::vector<std::string>{"Invalid Character ` `"}));

    Lexed times("#\u00D7 y");
    EXPECT_EQ(times.kinds(), (std::vector<Kind>{K::Eof}));
    EXPECT_EQ(times.messages(), (std::vector<std::string>{"Invalid Character `\u00D7`"}));
}

}  // namespace
}  // namespace korva::js_parser
