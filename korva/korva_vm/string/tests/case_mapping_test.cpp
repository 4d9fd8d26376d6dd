// Full case mapping of UTF-8 text: special casings, final sigma and the
// ASCII blocks.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/string/case_mapping.h"
#include "korva/wtf8/text_buffer.h"

namespace korva::unicode {
namespace {

std::string text(std::initializer_list<uint32_t> cps) {
    std::string out;
    for (uint32_t cp : cps) {
        uint8_t bytes[4];
        // The encoder runs while the arguments are evaluated, so bytes is filled before append
        // reads it, and its return value is the byte count to append. {0x391, 0x3A3} becomes CE 91
        // CE A3.
        out.append(reinterpret_cast<const char*>(bytes), wtf8::encode_code_point(cp, bytes));
    }
    return out;
}

// Sigma (0x3A3) lowercases to the final form 0x3C2 when a cased letter comes before it and none
// after, looking past case-ignorable characters: with an apostrophe and then 0x391 behind it, it
// stays 0x3C3. A lone sigma has no letter before it and also gives 0x3C3. Some rows change the
// number of code points, as 0xDF does in becoming SS, so a one-to-one mapping would fail them.
TEST(CaseMapping, FullMappings) {
    const struct {
        std::string source;
        CaseMapping mapping;
        std::string expected;
    } cases[] = {
        {text({0x391, 0x3A3}), CaseMapping::Lower, text({0x3B1, 0x3C2})},
        {text({0x391, 0x3A3, 0x391}), CaseMapping::Lower, text({0x3B1, 0x3C3, 0x3B1})},
        {text({0x3A3}), CaseMapping::Lower, text({0x3C3})},
        {text({0x391, 0x3A3, '.'}), CaseMapping::Lower, text({0x3B1, 0x3C2, '.'})},
        {text({0x391, 0x3A3, '\'', 0x391}), CaseMapping::Lower, text({0x3B1, 0x3C3, '\'', 0x3B1})},
        {text({0x391, '\'', 0x3A3}), CaseMapping::Lower, text({0x3B1, '\'', 0x3C2})},
        {text({0x130}), CaseMapping::Lower, text({0x69, 0x307})},
        {text({0xDF}), CaseMapping::Upper, "SS"},
        {text({0x149}), CaseMapping::Upper, text({0x2BC, 'N'})},
        {text({0xFB00}), CaseMapping::Upper, "FF"},
        {text({0x10428}), CaseMapping::Upper, text({0x10400})},
        {text({0x10400}), CaseMapping::Lower, text({0x10428})},
        {"I", CaseMapping::Lower, "i"},
        {text({0x1F0}), CaseMapping::Upper, text({0x4A, 0x30C})},
        {"The Quick Brown Fox Jumps Over 13 Lazy Dogs!", CaseMapping::Upper,
         "THE QUICK BROWN FOX JUMPS OVER 13 LAZY DOGS!"},
        {"The Quick Brown Fox Jumps Over 13 Lazy Dogs!", CaseMapping::Lower,
         "the quick brown fox jumps over 13 lazy dogs!"},
        {"abcdefghijklmnop@[`{" + text({0xE9}), CaseMapping::Upper,
         "ABCDEFGHIJKLMNOP@[`{" + text({0xC9})},
    };
    for (const auto& c : cases) EXPECT_EQ(map_case(c.source, c.mapping), c.expected) << c.source;
}

// Every ASCII byte, in blocks long enough for the word-at-a-time path and
// in a tail shorter than a block.
TEST(CaseMapping, AsciiBlocksMatchTheLetterRanges) {
    std::string all;
    for (int rep = 0; rep < 3; ++rep)
        for (int b = 0; b < 128; ++b) all.push_back(char(b));
    // The loops give 384 bytes, a multiple of 8, 16, 32, 64 and 128, so for blocks of those sizes
    // these seven are left as the tail. They sit at the edges of the letter ranges, where an
    // off-by-one comparison would show.
    all += "@Z[`az{";
    std::string upper = all, lower = all;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    EXPECT_EQ(map_case(all, CaseMapping::Upper), upper);
    EXPECT_EQ(map_case(all, CaseMapping::Lower), lower);
    // A block after a non-ASCII character.
    EXPECT_EQ(map_case(text({0xE9}) + "abcdefghijklmnopqrstuvwxyz", CaseMapping::Upper),
              text({0xC9}) + "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(CaseMapping, CasedAndCaseIgnorable) {
    EXPECT_TRUE(is_cased('a'));
    EXPECT_TRUE(is_cased(0x3A3));
    EXPECT_FALSE(is_cased('1'));
    EXPECT_TRUE(is_case_ignorable('\''));
    EXPECT_TRUE(is_case_ignorable(0x301));
    EXPECT_FALSE(is_case_ignorable('a'));
    // One past the last code point, 0x10FFFF: the lookup must answer false here.
    EXPECT_FALSE(is_cased(0x110000));
}

}  // namespace
}  // namespace korva::unicode
