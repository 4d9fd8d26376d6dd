/*
 * Runs the item parsers, the feature map text and the longhand lookup on fixed inputs. Most tests
 * walk a table of cases: text becomes component values, the parser runs, and its results are
 * compared as short strings or plain values. For parsers with a cursor, the number of values
 * consumed is checked on failure as well as on success. One shorthand test depends on its place in
 * the file, because it observes the first lookup of the program.
 */
#include "vireolay/style/value_items.h"

#include <gtest/gtest.h>

#include <thread>

#include "vireolay/css_parser/component_values.h"

namespace vireolay {
namespace {

// The parsers step one value per item, so white space must be gone before they run; otherwise the
// value after "left" in "left 10px" would be a space.
std::vector<ComponentValue> values_of(std::string_view text) {
    return css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
}

// A length written back for comparison: "kw:N" for keywords, "V" + unit id.
std::string describe(const CssLength& l) {
    if (l.is_predefined) return "kw" + std::to_string(l.keyword_index());
    char buf[64];
    // "%g" drops trailing zeros, so 50 percent with unit id 1 reads "50/1" and not "50.000000/1".
    std::snprintf(buf, sizeof buf, "%g/%d", static_cast<double>(l.value), l.unit);
    return buf;
}

TEST(Position, PairsAndSingleValues) {
    const std::string pct = "/" + std::to_string(css_unit::kPercent);
    const std::string px = "/" + std::to_string(css_unit::kPx);
    struct {
        const char* text;
        bool convert;
        bool ok;
        // The cursor expected afterwards. It starts at 0, so the rows with 0 check that a failed
        // parse leaves it where it was, and "10px 20% red" with 2 checks that a third value stays
        // unread.
        size_t consumed;
        std::string x, y;
    } cases[] = {
        {"right", true, true, 1, "100" + pct, "50" + pct},
        {"bottom", true, true, 1, "50" + pct, "100" + pct},
        {"center center", true, true, 2, "50" + pct, "50" + pct},
        {"10px", true, true, 1, "10" + px, "50" + pct},
        {"top left", false, true, 2, "kw0", "kw2"},
        {"left top", false, true, 2, "kw0", "kw2"},
        {"center top", false, true, 2, "kw4", "kw2"},
        {"left 10px", false, true, 2, "kw0", "10" + px},
        {"10px 20% red", false, true, 2, "10" + px, "20" + pct},
        {"left right", false, false, 0, "", ""},
        {"top bottom", false, false, 0, "", ""},
        {"top 10px", false, false, 0, "", ""},
        {"10px left", false, false, 0, "", ""},
        {"red", false, false, 0, "", ""},
    };
    for (const auto& c : cases) {
        auto v = values_of(c.text);
        size_t cursor = 0;
        CssLength x, y;
        // The assertion ends the whole test at the first row whose success differs, since its
        // outputs would mean nothing; the expectations below let the later rows run.
        ASSERT_EQ(style::parse_position(v, cursor, x, y, c.convert), c.ok) << c.text;
        EXPECT_EQ(cursor, c.consumed) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(describe(x), c.x) << c.text;
        EXPECT_EQ(describe(y), c.y) << c.text;
    }
}

// Sizes that stop early are the subtle rows: in "auto cover" and "10px -5px" the second value is
// not a valid height, so one value is consumed and the height becomes auto ("kw0") instead of the
// parse failing.
TEST(BackgroundSize, KeywordsAndPairs) {
    struct {
        const char* text;
        bool ok;
        size_t consumed;
        std::string w, h;
    } cases[] = {
        {"cover", true, 1, "kw1", "kw1"},
        {"50% auto", true, 2, "50/1", "kw0"},
        {"auto cover", true, 1, "kw0", "kw0"},
        {"10px 20px", true, 2, "10/9", "20/9"},
        {"-5px", false, 0, "", ""},
        {"10px -5px", true, 1, "10/9", "kw0"},
    };
    for (const auto& c : cases) {
        auto v = values_of(c.text);
        size_t cursor = 0;
        CssLength w, h;
        ASSERT_EQ(style::parse_background_size(v, cursor, w, h), c.ok) << c.text;
        EXPECT_EQ(cursor, c.consumed) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(describe(w), c.w) << c.text;
        EXPECT_EQ(describe(h), c.h) << c.text;
    }
}

// Style numbers are positions in kBorderStyles, so "solid" is 4 and "dashed" is 3. The empty text
// succeeds and shows the defaults: 3px, style 0 and the current colour.
TEST(BorderItems, AnyOrderEachOnce) {
    auto names = string_id::new_table();
    struct {
        const char* text;
        bool ok;
        std::string width;
        uint32_t style;
        WebColor color;
    } cases[] = {
        {"solid", true, "3/9", 4, WebColor::current()},
        {"red 2px dashed", true, "2/9", 3, WebColor::rgba(255, 0, 0)},
        {"thick double #00f", true, "5/9", 5, WebColor::rgba(0, 0, 255)},
        {"", true, "3/9", 0, WebColor::current()},
        {"solid dotted", false, "", 0, {}},
        {"red blue", false, "", 0, {}},
        {"thin thick", false, "", 0, {}},
        {"-1px solid", false, "", 0, {}},
    };
    for (const auto& c : cases) {
        auto v = values_of(c.text);
        auto items = style::parse_border_items(*names, v, nullptr);
        ASSERT_EQ(items.has_value(), c.ok) << c.text;
        if (!items) continue;
        EXPECT_EQ(describe(items->width), c.width) << c.text;
        EXPECT_EQ(items->style, c.style) << c.text;
        EXPECT_EQ(items->color, c.color) << c.text;
    }
}

TEST(FeatureMapText, InMapOrder) {
    // The entries are given as lnum, frac but come out as frac, lnum, because std::map orders its
    // keys.
    EXPECT_EQ(style::feature_map_text({{"lnum", 1}, {"frac", 1}}), "frac=1,lnum=1");
    EXPECT_EQ(style::feature_map_text({{"kern", -2}}), "kern=-2");
    EXPECT_EQ(style::feature_map_text({}), "");
}

// Placed before the other lookups of this program, so that it makes the first.
TEST(Shorthands, FirstLookupOnAThreadAddsNoNames) {
    string_id::ThreadGrowth growth{};
    size_t found = 0;
    // The growth is read on the same thread that made the lookup. The join must come before the
    // checks, as the thread writes both locals by reference.
    std::thread([&] {
        found = style::shorthand_longhands(202).size();  // margin
        growth = string_id::thread_growth();
    }).join();
    EXPECT_EQ(found, 4u);
    EXPECT_EQ(growth.names_added, 0u);
}

TEST(Shorthands, LonghandsInOrder) {
    auto names = string_id::new_table();
    // Turns the ids back into names joined by single spaces, so that one string comparison checks
    // the members and their order.
    auto text_of = [&](StringId shorthand) {
        std::string out;
        for (StringId id : style::shorthand_longhands(shorthand)) {
            out += (out.empty() ? "" : " ") + *string_id::resolve(*names, id);
        }
        return out;
    };
    // Interning "margin" in a fresh table has to give the id that the numbered row uses, or the
    // lookup would come back empty.
    EXPECT_EQ(text_of(string_id::intern(*names, "margin")),
              "margin-top margin-right margin-bottom margin-left");
    EXPECT_EQ(text_of(string_id::intern(*names, "flex")), "flex-grow flex-shrink flex-basis");
    // Four sides times width, style and colour.
    EXPECT_EQ(style::shorthand_longhands(string_id::intern(*names, "border")).size(), 12u);
    // A corner's keyword reaches both of its radii; border-radius's all eight.
    EXPECT_EQ(text_of(string_id::intern(*names, "border-top-right-radius")),
              "border-top-right-radius-x border-top-right-radius-y");
    EXPECT_EQ(style::shorthand_longhands(string_id::intern(*names, "border-radius")).size(), 8u);
    // The grid shorthands reach every longhand they set, so that a CSS-wide
    // keyword or a var() value does too.
    EXPECT_EQ(text_of(string_id::intern(*names, "grid-area")),
              "grid-row-start grid-column-start grid-row-end grid-column-end");
    EXPECT_EQ(text_of(string_id::intern(*names, "grid")),
              "grid-template-rows grid-template-columns grid-template-areas grid-auto-rows "
              "grid-auto-columns "
              "grid-auto-flow");
    // The first three have no row in either table, and the last two are longhands; both kinds give
    // an empty span.
    for (const char* none : {"outline", "gap", "place-items", "margin-top", "color"}) {
        EXPECT_TRUE(style::shorthand_longhands(string_id::intern(*names, none)).empty()) << none;
    }
}

}  // namespace
}  // namespace vireolay
