/*
 * Checks the generated Unicode tables and the lookups over them. The first tests hold the data to
 * the order that binary search depends on and pin table indexes; the later ones resolve names of
 * each kind and test membership of code points. Where two names should lead to one table, the
 * tests compare range pointers rather than contents.
 */
#include "korva/unicode_tables/property_lookup.h"

#include <gtest/gtest.h>

namespace korva::unicode_tables {
namespace {

using Kind = PropertyLookupKind;

constexpr uint32_t kLastCodePoint = 0x10FFFF;

// Covers the layout contains() relies on, for categories, scripts and script extensions alike.
TEST(UnicodeTables, RangeTablesAreSortedAndDisjoint) {
    // One count per string property, in the order of kStringProperties.
    const uint32_t string_counts[] = {1400, 12, 259, 665, 3, 1614, 3953};
    for (uint32_t i = 0; i < kStringPropertyCount; ++i) {
        EXPECT_EQ(kStringProperties[i].table.count, string_counts[i]) << kStringProperties[i].name;
    }
    for (const RangeTable* tables :
         {kGeneralCategoryTables, kScriptTables, kScriptExtensionTables}) {
        // The two script arrays share one length and one index, so only the category array needs
        // its own count.
        const uint32_t n = tables == kGeneralCategoryTables ? kGeneralCategoryCount : kScriptCount;
        for (uint32_t t = 0; t < n; ++t) {
            for (uint32_t i = 0; i < tables[t].count; ++i) {
                ASSERT_LE(tables[t].ranges[i].first, tables[t].ranges[i].last);
                ASSERT_LE(tables[t].ranges[i].last, kLastCodePoint);
                if (i > 0) {
                    // The + 1 also rejects ranges that merely touch: 41-5A followed by 5B-60
                    // fails, as the two should be one range. It cannot wrap, because the previous
                    // range's last was already held to kLastCodePoint.
                    ASSERT_GT(tables[t].ranges[i].first, tables[t].ranges[i - 1].last + 1);
                }
            }
        }
    }
}

// These indexes select entries of the table arrays, so name lists and tables must keep the same
// order. Long and short names share an index, as Adlm and Adlam do, and Z at 37 and Unknown at 174
// are the last slots of their arrays.
TEST(UnicodeTables, IndexOrders) {
    EXPECT_EQ(general_category_index("Close_Punctuation"), 0u);
    EXPECT_EQ(general_category_index("Lu"), 29u);
    EXPECT_EQ(general_category_index("LC"), 30u);
    EXPECT_EQ(general_category_index("Z"), 37u);
    EXPECT_EQ(general_category_index("Combining_Mark"), 33u);
    EXPECT_EQ(script_index("Adlm"), 0u);
    EXPECT_EQ(script_index("Adlam"), 0u);
    EXPECT_EQ(script_index("Zinh"), 172u);
    EXPECT_EQ(script_index("Zyyy"), 173u);
    EXPECT_EQ(script_index("Unknown"), 174u);
    for (const char* name : {"Beria_Erfe", "Sidetic", "Tai_Yo", "Tolong_Siki"})
        EXPECT_TRUE(script_index(name)) << name;
}

// The same name can succeed or fail depending on the kind: "space" is a binary property's alias
// but no category, and "RGI_Emoji" needs unicode_sets as well.
TEST(UnicodeTables, LookupNames) {
    struct Case {
        const char* name;
        Kind kind;
        bool unicode_sets;
        bool found;
    } cases[] = {
        {"Lu", Kind::GeneralCategory, false, true},
        {"uppercase_letter", Kind::GeneralCategory, false, false},
        {"Uppercase Letter", Kind::GeneralCategory, false, false},
        {"space", Kind::GeneralCategory, false, false},
        {"space", Kind::LoneName, false, true},
        {"RGI_Emoji", Kind::LoneName, false, false},
        {"RGI_Emoji", Kind::LoneName, true, true},
        // A value no code point has: found, and empty.
        {"Hrkt", Kind::Script, false, true},
        {"Katakana_Or_Hiragana", Kind::ScriptExtensions, false, true},
        {"Hrkt", Kind::LoneName, false, false},
        {"Latin", Kind::GeneralCategory, false, false},
        {"Lu", Kind::Script, false, false},
        {"Alpha", Kind::LoneName, false, true},
        {"Alpha", Kind::Script, false, false},
        {"Any", Kind::LoneName, false, true},
        {"Latn", Kind::LoneName, false, false},
        {"", Kind::LoneName, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookup_unicode_property(c.name, c.kind, c.unicode_sets).found(), c.found)
            << c.name << " kind " << int(c.kind);
    }
    // Equal pointers show that the short name, the long name and the lone form, which falls
    // through to the categories, all reach the same table.
    auto lu = lookup_unicode_property("Lu", Kind::GeneralCategory, false);
    auto long_name = lookup_unicode_property("Uppercase_Letter", Kind::GeneralCategory, false);
    auto lone = lookup_unicode_property("Lu", Kind::LoneName, false);
    EXPECT_EQ(lu.ranges.ranges, long_name.ranges.ranges);
    EXPECT_EQ(lu.ranges.ranges, lone.ranges.ranges);
    EXPECT_EQ(lookup_unicode_property("space", Kind::LoneName, false).ranges.ranges,
              lookup_unicode_property("White_Space", Kind::LoneName, false).ranges.ranges);
    auto emoji = lookup_unicode_property("RGI_Emoji", Kind::LoneName, true);
    EXPECT_EQ(emoji.form, PropertyLookupResult::Form::Strings);
    EXPECT_EQ(emoji.strings.count, 3953u);
}

// Qaac and Coptic are two names of one script. Lao has one range array for both properties, while
// Adlm has 3 script ranges and 7 extension ranges, so a lookup that mixed up the two arrays would
// show here.
TEST(UnicodeTables, ScriptsAndExtensions) {
    auto qaac = lookup_unicode_property("Qaac", Kind::Script, false);
    auto coptic = lookup_unicode_property("Coptic", Kind::Script, false);
    EXPECT_EQ(qaac.ranges.ranges, coptic.ranges.ranges);
    EXPECT_EQ(lookup_unicode_property("Lao", Kind::ScriptExtensions, false).ranges.ranges,
              lookup_unicode_property("Lao", Kind::Script, false).ranges.ranges);
    EXPECT_EQ(lookup_unicode_property("Adlm", Kind::Script, false).ranges.count, 3u);
    EXPECT_EQ(lookup_unicode_property("Adlm", Kind::ScriptExtensions, false).ranges.count, 7u);
    EXPECT_TRUE(contains(lookup_unicode_property("Latin", Kind::Script, false).ranges, 'a'));
    EXPECT_TRUE(
        contains(lookup_unicode_property("Zzzz", Kind::Script, false).ranges, kLastCodePoint));
}

// A handmade table puts code points on, just inside and just outside the range edges, including a
// range of a single code point. Zero lies before the first range and 0x110000 after the last, the
// two ends of the binary search.
TEST(UnicodeTables, ContainsFindsTheRangeOfACodePoint) {
    const UnicodeRange ranges[] = {{0x41, 0x5A}, {0x61, 0x61}, {0x10000, 0x10FFFF}};
    const RangeTable table{ranges, 3};
    struct Case {
        uint32_t cp;
        bool in;
    } cases[] = {
        {0x40, false},    {0x41, true},      {0x4D, true},  {0x5A, true},    {0x5B, false},
        {0x60, false},    {0x61, true},      {0x62, false}, {0xFFFF, false}, {0x10000, true},
        {0x10FFFF, true}, {0x110000, false}, {0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(contains(table, c.cp), c.in) << std::hex << c.cp;
    // With no ranges, begin and end are both null, and the search must report absence without
    // reading a range.
    EXPECT_FALSE(contains(RangeTable{nullptr, 0}, 0x41));
}

}  // namespace
}  // namespace korva::unicode_tables
