/*
 * Checks how CSS declarations become stored property values: keywords, lengths, numbers, colours,
 * texts, bit sets and counter lists. The table-driven tests call reset before each row, so a row
 * sees nothing left by the one before. Several others parse again without a reset and rely on a
 * dropped declaration leaving the earlier value in place. The last test queries the keyword lists
 * directly, once from a second thread.
 */
#include "vireolay/property_values/tests/fixture.h"

#include <thread>

namespace vireolay {
namespace {

using SimpleValuesTest = PropertyValuesTest;

struct Case {
    const char* declaration;
    const char* property;
    const char* expected;  // empty: nothing stored
};

// A keyword matches whatever its case, so Inline-Grid gives the same 19 as inline-grid. The quoted
// "block" is a string, not a keyword, and stores nothing.
TEST_F(SimpleValuesTest, Keywords) {
    const Case cases[] = {
        {"display: inline-grid", "display", "19"},
        {"display: Inline-Grid", "display", "19"},
        {"display: flow-root", "display", "20"},
        {"display: \"block\"", "display", ""},
        {"display: block flex", "display", ""},
        {"position: sticky", "position", "4"},
        {"text-align: -internal-th-center", "text-align", "6"},
        {"list-style-type: upper-roman", "list-style-type", "22"},
        {"border-left-style: outset", "border-left-style", "9"},
        {"justify-content: stretch", "justify-content", "11"},
        {"align-content: stretch", "align-content", "7"},
        {"align-content: space-evenly", "align-content", "8"},
        {"table-layout: fixed", "table-layout", "1"},
        {"float: center", "float", ""},
    };
    for (const Case& c : cases) {
        reset();
        parse(c.declaration);
        if (*c.expected == 0) {
            EXPECT_FALSE(has(c.property)) << c.declaration;
        } else {
            EXPECT_EQ(std::to_string(value(c.property).as_integer()), c.expected) << c.declaration;
        }
    }
}

// The expected text is k and a number for a keyword, else a unit number, a colon and the amount: 0
// marks a plain number, 1 a percentage, 5 em and 9 px, so 2em reads 5:2. Negative amounts depend
// on the property: margin-left keeps -5px, while width and tab-size drop theirs.
TEST_F(SimpleValuesTest, Lengths) {
    const Case cases[] = {
        {"width: fit-content", "width", "k3"},
        {"width: -5px", "width", ""},
        {"margin-left: -5px", "margin-left", "9:-5"},
        {"z-index: 3", "z-index", "0:3"},
        {"z-index: 1.5", "z-index", ""},
        {"line-height: 1.5", "line-height", "0:1.5"},
        {"line-height: -1", "line-height", ""},
        {"font-size: larger", "font-size", "k8"},
        {"max-height: none", "max-height", "k0"},
        {"padding-top: 10%", "padding-top", "1:10"},
        {"letter-spacing: 10%", "letter-spacing", ""},
        {"grid-row-gap: 4px", "row-gap", "9:4"},
        {"flex-basis: content", "flex-basis", "k1"},
        {"top: auto", "top", "k0"},
        {"height: 1px 2px", "height", ""},
        {"tab-size: 4", "tab-size", "0:4"},
        {"tab-size: 0", "tab-size", "0:0"},
        {"tab-size: 2em", "tab-size", "5:2"},
        {"tab-size: -1", "tab-size", ""},
        {"tab-size: -1px", "tab-size", ""},
        {"tab-size: 10%", "tab-size", ""},
        {"tab-size: auto", "tab-size", ""},
    };
    for (const Case& c : cases) {
        reset();
        parse(c.declaration);
        if (*c.expected == 0) {
            EXPECT_FALSE(has(c.property)) << c.declaration;
        } else {
            EXPECT_EQ(length_text(c.property), c.expected) << c.declaration;
        }
    }
}

TEST_F(SimpleValuesTest, Numbers) {
    const struct {
        const char* declaration;
        const char* property;
        float expected;  // negative: nothing stored
    } cases[] = {
        {"opacity: 150%", "opacity", 1.0f},
        {"opacity: -2", "opacity", 0.0f},
        {"opacity: 40%", "opacity", 0.4f},
        {"opacity: 1px", "opacity", -1},
        {"flex-grow: 2", "flex-grow", 2.0f},
        {"flex-shrink: -1", "flex-shrink", -1},
        {"aspect-ratio: 16 / 9", "aspect-ratio", 16.0f / 9.0f},
        {"aspect-ratio: auto 4/3", "aspect-ratio", 4.0f / 3.0f},
        {"aspect-ratio: auto", "aspect-ratio", -1},
        {"aspect-ratio: 0 / 1", "aspect-ratio", -1},
        {"aspect-ratio: 2", "aspect-ratio", 2.0f},
        {"aspect-ratio: 1 2 3", "aspect-ratio", -1},
    };
    for (const auto& c : cases) {
        reset();
        parse(c.declaration);
        // A negative number can mark "nothing stored" because no row stores one: opacity -2 is
        // clamped to 0 and flex-shrink -1 is dropped.
        if (c.expected < 0) {
            EXPECT_FALSE(has(c.property)) << c.declaration;
        } else {
            EXPECT_NEAR(value(c.property).as_number(), c.expected, 1e-5) << c.declaration;
        }
    }
}

TEST_F(SimpleValuesTest, OrderIsAnIntegerToken) {
    // 2.0 is a whole amount but is written as a decimal number, which order does not take.
    parse("order: 2.0");
    EXPECT_FALSE(has("order"));
    parse("order: 3");
    EXPECT_EQ(value("order").as_integer(), 3);
    // Integers out of range are stored at the nearest 32-bit limit, not dropped.
    parse("order: 99999999999");
    EXPECT_EQ(value("order").as_integer(), 2147483647);
    parse("order: -99999999999");
    EXPECT_EQ(value("order").as_integer(), -2147483647 - 1);
}

TEST_F(SimpleValuesTest, Colours) {
    parse(
        "color: currentColor; border-top-color: #0f08; outline-color: rgb(1 2 3); accent-color: "
        "auto");
    // On color itself currentColor would refer to its own value, so it is stored as the inherit
    // tag; background-color below keeps it as a current colour.
    EXPECT_EQ(value("color").tag(), css_value::kInherit);
    // Each digit of the short form is doubled: 0f08 gives 00, ff, 00 and alpha 88.
    EXPECT_EQ(value("border-top-color").as_color(), WebColor::rgba(0, 255, 0, 0x88));
    EXPECT_EQ(value("outline-color").as_color(), WebColor::rgba(1, 2, 3));
    EXPECT_EQ(value("accent-color").as_color(), (WebColor{0, 0, 0, 0, 0}));
    parse("background-color: currentcolor; color: red blue");
    EXPECT_TRUE(value("background-color").as_color().is_current());
    EXPECT_EQ(value("color").tag(), css_value::kInherit);  // the two-colour value was dropped
}

TEST_F(SimpleValuesTest, TextsAndSets) {
    parse("content: \"a\"   attr(x); cursor: pointer; contain: strict; color-scheme: light dark");
    EXPECT_EQ(value("content").as_text(), "\"a\" attr(x)");
    EXPECT_EQ(value("cursor").as_text(), "pointer");
    EXPECT_EQ(value("contain").as_integer(), 29);
    EXPECT_EQ(value("color-scheme").as_integer(), 0);
    parse("contain: size size; color-scheme: only dark; backface-visibility: hidden");
    // A repeated word sets the same bit again, giving 1. Had the declaration been dropped, the 29
    // of strict would still be here.
    EXPECT_EQ(value("contain").as_integer(), 1);
    EXPECT_EQ(value("color-scheme").as_integer(), 1);
    EXPECT_EQ(value("backface-visibility").as_integer(), 1);
    parse("contain: none paint; backface-visibility: collapse");
    // none cannot be joined with other words. The 1 is left from "size size" above; an accepted
    // none would give 0, as it does below.
    EXPECT_EQ(value("contain").as_integer(), 1);
    EXPECT_EQ(value("backface-visibility").as_integer(), 1);
    parse("contain: none");
    EXPECT_EQ(value("contain").as_integer(), 0);
}

TEST_F(SimpleValuesTest, OverflowSetsBothAxes) {
    parse("overflow: hidden scroll");
    EXPECT_EQ(value("overflow").as_integer(), 1);
    EXPECT_EQ(value("overflow-x").as_integer(), 1);
    EXPECT_EQ(value("overflow-y").as_integer(), 2);
    parse("overflow: clip; overflow: auto auto auto; overflow: hidden bogus");
    // The 6 comes from clip, which as a single word sets both axes. The three-word value and the
    // one with an unknown second word are dropped whole, so neither overwrites it.
    EXPECT_EQ(value("overflow").as_integer(), 6);
    EXPECT_EQ(value("overflow-y").as_integer(), 6);
}

TEST_F(SimpleValuesTest, Counters) {
    parse("counter-reset: item 0; counter-increment: a -2 b");
    EXPECT_EQ(value("counter-reset").as_text_list(), (std::vector<std::string>{"item", "0"}));
    // b has no number and none is filled in, so the flat list has three entries; a reader must
    // tell names from numbers itself.
    EXPECT_EQ(value("counter-increment").as_text_list(),
              (std::vector<std::string>{"a", "-2", "b"}));
}

TEST(KeywordListTest, SharedListsAndExactMatch) {
    const auto names = string_id::new_table();
    const auto list = style::keyword_list(string_id::intern(*names, "background-repeat"));
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(style::find_keyword(list, "no-repeat"), 3u);
    // find_keyword does not fold case, so a caller that wants to accept this spelling must lower
    // it first.
    EXPECT_EQ(style::find_keyword(list, "No-repeat"), std::nullopt);
    EXPECT_EQ(style::find_keyword(list, ""), std::nullopt);
    EXPECT_EQ(style::keyword_list(string_id::intern(*names, "font-weight")).size(), 4u);
    EXPECT_TRUE(style::keyword_list(string_id::intern(*names, "width")).empty());
    // The first lookup on a thread adds no names to that thread's count.
    const StringId repeat = string_id::intern(*names, "background-repeat");
    string_id::ThreadGrowth growth{};
    size_t size = 0;
    // The name is interned outside, so the new thread's count covers the lookup alone. Joining
    // first makes its writes visible to the checks, and a size of 4 proves the lookup ran, so the
    // 0 below is not just the initial value.
    std::thread([&] {
        size = style::keyword_list(repeat).size();
        growth = string_id::thread_growth();
    }).join();
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(growth.names_added, 0u);
}

}  // namespace
}  // namespace vireolay
