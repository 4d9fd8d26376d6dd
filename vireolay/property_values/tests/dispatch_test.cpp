/*
 * Checks the steps that apply to a declaration whatever its property: aliases, CSS-wide keywords,
 * custom properties, raw copies, var(), substitution and importance. Text goes through the
 * fixture's parse() into the store, and the tests then look at both the typed entry and its
 * "-vl-raw-" companion. Several tests parse more than once without a reset, because what an
 * earlier declaration left behind is the thing being checked.
 */
#include "vireolay/property_values/tests/fixture.h"

namespace vireolay {
namespace {

using DispatchTest = PropertyValuesTest;

TEST_F(DispatchTest, VarValueStaysRawWithItsRawCopy) {
    parse("opacity: var(--a)");
    // A value with var() cannot be typed yet, so the property itself holds raw tokens, and both
    // entries carry has_var.
    EXPECT_EQ(value("opacity").tag(), css_value::kRaw);
    EXPECT_TRUE(at("opacity").has_var);
    EXPECT_EQ(raw_text("opacity"), "var(--a)");
    EXPECT_TRUE(at("-vl-raw-opacity").has_var);
    EXPECT_EQ(raw_text("-vl-raw-opacity"), "var(--a)");
}

TEST_F(DispatchTest, RawCopies) {
    parse("animation: spin 1s; opacity: 0.5");
    // The shorthand leaves no entry under its own name, but its text survives in the raw copy.
    EXPECT_FALSE(has("animation"));
    EXPECT_EQ(raw_text("-vl-raw-animation"), "spin 1s");
    EXPECT_FALSE(at("-vl-raw-animation").has_var);
    // Exact float comparison works because 0.5 has an exact binary form, as has 0.25 below.
    EXPECT_EQ(value("opacity").as_number(), 0.5f);
    EXPECT_EQ(raw_text("-vl-raw-opacity"), "0.5");

    reset();
    // The switch is part of the store, so it has to be set after reset(), which would replace it
    // with the default.
    store.suppress_raw_copies = true;
    parse("opacity: 0.25");
    EXPECT_EQ(value("opacity").as_number(), 0.25f);
    EXPECT_FALSE(has("-vl-raw-opacity"));

    reset();
    parse("-vl-raw-width: 3px");  // a raw copy named directly is kept as written
    EXPECT_EQ(raw_text("-vl-raw-width"), "3px");
    EXPECT_FALSE(has("width"));

    reset();
    parse("-webkit-backdrop-filter: blur(2px)");
    // The prefixed name is resolved first, so the value and its raw copy are both filed under the
    // unprefixed name.
    EXPECT_EQ(raw_text("backdrop-filter"), "blur(2px)");
    EXPECT_EQ(raw_text("-vl-raw-backdrop-filter"), "blur(2px)");
    EXPECT_FALSE(has("-webkit-backdrop-filter"));
}

TEST_F(DispatchTest, CssWideKeywordsGoToTheLonghands) {
    // Keywords match without regard to case, as UNSET shows, and a box shorthand hands its keyword
    // to all four sides instead of keeping it.
    parse("margin: inherit; padding: UNSET; display: initial; color: revert; width: revert-layer");
    for (std::string_view side : {"margin-top", "margin-right", "margin-bottom", "margin-left"}) {
        EXPECT_EQ(value(side).tag(), css_value::kInherit) << side;
    }
    for (std::string_view side :
         {"padding-top", "padding-right", "padding-bottom", "padding-left"}) {
        EXPECT_EQ(value(side).as_css_wide(), css_value::kUnset) << side;
    }
    EXPECT_FALSE(has("margin"));
    EXPECT_FALSE(has("padding"));
    EXPECT_EQ(value("display").as_css_wide(), css_value::kInitial);
    EXPECT_EQ(value("color").as_css_wide(), css_value::kRevert);
    EXPECT_FALSE(has("width"));  // no other keyword is CSS-wide

    reset();
    parse("outline: inherit; word-wrap: inherit");  // outline keeps it under its own id; aliases
                                                    // apply
    EXPECT_EQ(value("outline").tag(), css_value::kInherit);
    EXPECT_EQ(value("overflow-wrap").tag(), css_value::kInherit);
}

TEST_F(DispatchTest, CustomProperties) {
    // For custom properties, initial is ordinary text while inherit keeps its CSS-wide meaning. A
    // bare "--" is no name, an empty value is a valid one and is stored, and the empty call f()
    // makes the declaration fail.
    parse("--Accent: initial; --b: inherit; --: red; --d: ; --e: f(); --g: [x] {y}");
    EXPECT_EQ(raw_text("--Accent"), "initial");
    EXPECT_FALSE(at("--Accent").has_var);
    EXPECT_EQ(value("--b").tag(), css_value::kInherit);
    EXPECT_FALSE(has("--"));
    EXPECT_EQ(raw_text("--d"), "");
    EXPECT_FALSE(has("--e"));
    EXPECT_EQ(raw_text("--g"), "[x] {y}");
}

TEST_F(DispatchTest, CustomValueWithTopLevelSemicolonIsDropped) {
    // This calls the value parser directly because in a declaration block the semicolon would end
    // the declaration before the value parser saw it. Inside braces the semicolon is nested, so
    // the second call succeeds.
    style::parse_property_value(
        store, *names, id("--c"),
        css_parser::parse_component_values("a ; b", css_parser::kGroupAndStrip), "", false, &host);
    EXPECT_FALSE(has("--c"));
    style::parse_property_value(
        store, *names, id("--c"),
        css_parser::parse_component_values("{a ; b}", css_parser::kGroupAndStrip), "", false,
        &host);
    EXPECT_EQ(raw_text("--c"), "{a ; b}");
}

TEST_F(DispatchTest, AliasesAndUnknownProperties) {
    // The first two names are aliases and are stored under their targets. The last two leave
    // nothing under the names they were written with.
    parse(
        "word-wrap: break-word; -webkit-user-select: none; background-position-x: 10px; "
        "frobnicate: 1");
    EXPECT_EQ(value("overflow-wrap").as_integer(), 1);
    EXPECT_FALSE(has("word-wrap"));
    EXPECT_EQ(value("user-select").as_integer(), 2);
    EXPECT_FALSE(has("background-position-x"));
    EXPECT_FALSE(has("frobnicate"));
}

TEST_F(DispatchTest, InvalidValueLeavesTheEarlierOne) {
    // A rejected value does not erase what is stored: display stays block and width stays 5px.
    // color had no earlier value, so it stays absent.
    parse("display: block; display: block flex; width: 5px; width: -5px; color: nonsense");
    EXPECT_EQ(value("display").as_integer(), 1);
    EXPECT_EQ(length_text("width"), "9:5");
    EXPECT_FALSE(has("color"));
}

TEST_F(DispatchTest, ImportantSurvivesALaterNormalValue) {
    parse("color: red !important; color: blue");
    EXPECT_EQ(value("color").as_color(), WebColor::rgba(255, 0, 0));
    EXPECT_TRUE(at("color").important);
    // Only another important value replaces an important one.
    parse("color: blue !important");
    EXPECT_EQ(value("color").as_color(), WebColor::rgba(0, 0, 255));
}

TEST_F(DispatchTest, SubstitutionRewritesBeforeParsing) {
    parse("width: 50dvh");
    // The container is 300px high, so 50dvh becomes 150px.
    EXPECT_EQ(length_text("width"), "9:150");
    EXPECT_EQ(raw_text("-vl-raw-width"), "150px");  // rewritten by the second pass

    // calc() is reduced to 15px, the known inset resolves to 0, and the unknown name x falls back
    // to 12px.
    parse("height: calc(10px + 5px); margin-top: env(safe-area-inset-top); top: env(x, 12px)");
    EXPECT_EQ(length_text("height"), "9:15");
    EXPECT_EQ(length_text("margin-top"), "9:0");
    EXPECT_EQ(length_text("top"), "9:12");

    parse(
        "color: color-mix(in srgb, red, blue); background-color: color-mix(in srgb, red 25%, "
        "blue)");
    // An even mix gives 127.5 per channel, rounded to 0x80. With 25% red, red is 63.75, rounded to
    // 0x40, and blue 191.25, rounded to 0xbf.
    EXPECT_EQ(value("color").as_color(), WebColor::rgba(0x80, 0, 0x80));
    EXPECT_EQ(value("background-color").as_color(), WebColor::rgba(0x40, 0, 0xbf));

    parse("counter-reset: item calc(2*3)");  // a created token serialises to its text
    EXPECT_EQ(value("counter-reset").as_text_list(), (std::vector<std::string>{"item", "6"}));
}

TEST_F(DispatchTest, ViewportUnitsNeedAContainer) {
    // Without container callbacks there is no viewport to measure, so the typed width is dropped
    // while the raw copy keeps the unit as written.
    host.container.ops = nullptr;
    parse("width: 50dvh");
    EXPECT_FALSE(has("width"));
    EXPECT_EQ(raw_text("-vl-raw-width"), "50dvh");
}

}  // namespace
}  // namespace vireolay
