/*
 * Checks the font longhands and the font shorthand, including which longhands the shorthand resets
 * without naming them. Family lists and feature settings are read back as normalised text, sizes
 * and weights through length_text(), and the remaining keywords as integers. Invalid input is
 * checked by finding nothing stored, or by finding an earlier value still there.
 */
#include "vireolay/property_values/tests/fixture.h"

namespace vireolay {
namespace {

using FontTest = PropertyValuesTest;

TEST_F(FontTest, TextValues) {
    // Family names lose their quotes and extra spaces and are joined by bare commas; inherit is
    // refused inside a list. Features come out with kern before liga even when written the other
    // way round. A tag without a number means 1, the last setting of a repeated tag wins, and
    // 70000 is capped at 65535.
    const struct {
        const char* declaration;
        const char* property;
        const char* expected;  // nullptr: nothing stored
    } cases[] = {
        {"font-family: 'Helvetica Neue', Arial", "font-family", "Helvetica Neue,Arial"},
        {"font-family: Segoe  UI, serif", "font-family", "Segoe UI,serif"},
        {"font-family: inherit, serif", "font-family", nullptr},
        {"font-family: Arial, 12px", "font-family", nullptr},
        {"font-family: Arial,, serif", "font-family", nullptr},
        {"font-variant-numeric: tabular-nums slashed-zero", "font-variant-numeric",
         "tnum=1,zero=1"},
        {"font-variant-numeric: ordinal ordinal", "font-variant-numeric", nullptr},
        {"font-variant-numeric: normal", "font-variant-numeric", ""},
        {"font-variant-numeric: bogus", "font-variant-numeric", nullptr},
        {"font-feature-settings: 'liga' 0, 'kern'", "font-feature-settings", "kern=1,liga=0"},
        {"font-feature-settings: 'liga' 2, 'liga' off", "font-feature-settings", "liga=0"},
        {"font-feature-settings: 'lig' 1", "font-feature-settings", nullptr},
        {"font-feature-settings: 'liga' 70000", "font-feature-settings", "liga=65535"},
        {"font-feature-settings: 'liga' 1.5", "font-feature-settings", nullptr},
        {"font-feature-settings: 'liga' on 1", "font-feature-settings", nullptr},
    };
    for (const auto& c : cases) {
        reset();
        parse(c.declaration);
        // nullptr means rejected; an empty string is a stored value, as normal gives.
        if (c.expected == nullptr) {
            EXPECT_FALSE(has(c.property)) << c.declaration;
        } else {
            EXPECT_EQ(value(c.property).as_text(), c.expected) << c.declaration;
        }
    }
}

TEST_F(FontTest, Weight) {
    parse("font-weight: 650");
    EXPECT_EQ(length_text("font-weight"), "0:650");
    // Both lie just outside the accepted range, so 650 stays. Numeric weights are stored as
    // lengths with unit 0.
    parse("font-weight: 0; font-weight: 1001");
    EXPECT_EQ(length_text("font-weight"), "0:650");
    parse("font-weight: BOLD");
    EXPECT_EQ(length_text("font-weight"), "k1");
}

TEST_F(FontTest, Shorthand) {
    parse("font: italic bold 12px/30px Georgia, serif");
    EXPECT_EQ(value("font-style").as_integer(), 1);
    // From here on, parts that the text leaves out are still written with their defaults.
    EXPECT_EQ(value("font-variant").as_integer(), 0);
    EXPECT_EQ(value("font-variant-numeric").as_text(), "");
    EXPECT_EQ(length_text("font-weight"), "k1");
    EXPECT_EQ(length_text("font-size"), "9:12");
    EXPECT_EQ(length_text("line-height"), "9:30");
    EXPECT_EQ(value("font-family").as_text(), "Georgia,serif");

    reset();
    parse("font: small-caps 12px");
    EXPECT_EQ(value("font-variant").as_integer(), 1);
    EXPECT_EQ(length_text("line-height"), "k0");
    // A missing family does not invalidate the shorthand; it is stored as empty text.
    EXPECT_EQ(value("font-family").as_text(), "");

    reset();
    parse("font: menu");
    // A system font keyword stands alone: its name becomes the family and the size is a keyword.
    EXPECT_EQ(value("font-family").as_text(), "menu");
    EXPECT_EQ(length_text("font-size"), "k3");
    EXPECT_EQ(length_text("font-weight"), "k0");

    // In order: no size, too many normals before the size, a slash with nothing after it, a bad
    // line height, a negative size, and a quoted name followed by a stray word.
    for (const char* block :
         {"font: bold", "font: normal normal normal normal 10px x", "font: 12px/", "font: 12px/x",
          "font: -1px serif", "font: 12px 'a' b"}) {
        reset();
        parse(block);
        EXPECT_TRUE(store.declarations.empty()) << block;
    }
}

TEST_F(FontTest, ShorthandResetsNumericVariantUnlessItWasImportant) {
    parse("font-variant-numeric: tabular-nums; font: bold 12px");
    EXPECT_EQ(value("font-variant-numeric").as_text(), "");
    reset();
    // The shorthand's reset is a normal declaration, so it cannot displace the important value.
    parse("font-variant-numeric: tabular-nums !important; font: bold 12px");
    EXPECT_EQ(value("font-variant-numeric").as_text(), "tnum=1");
}

}  // namespace
}  // namespace vireolay
