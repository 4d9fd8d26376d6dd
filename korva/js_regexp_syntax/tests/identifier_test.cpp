// Group names take the characters of identifiers: the checker's own test
// must agree with the lexer's on every code point.
#include <gtest/gtest.h>

#include "korva/js_parser/lexer/unicode.h"
#include "korva/js_regexp_syntax/identifier.h"

namespace korva::js_regexp_syntax {
namespace {

TEST(RegExpGroupNameCharacters, AgreeWithTheLexerOnEveryCodePoint) {
    uint32_t start_mismatches = 0, part_mismatches = 0;
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        if (is_group_name_start(cp) != js_parser::is_identifier_start(cp) && ++start_mismatches < 5)
            ADD_FAILURE() << "start U+" << std::hex << cp;
        if (is_group_name_part(cp) != js_parser::is_identifier_part(cp) && ++part_mismatches < 5)
            ADD_FAILURE() << "part U+" << std::hex << cp;
    }
    EXPECT_EQ(start_mismatches, 0u);
    EXPECT_EQ(part_mismatches, 0u);
}

}  // namespace
}  // namespace korva::js_regexp_syntax
