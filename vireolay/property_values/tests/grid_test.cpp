/*
 * Checks grid placement and template properties by comparing the longhands a declaration stores
 * with one expected string. Each table row is parsed into a fresh store, and stored() then joins
 * the raw text of the listed longhands that are present. Longhands missing from the string are
 * therefore checked too: an invalid declaration must give an empty string, and a shorthand must
 * not set more than expected. Values stay as component values here, not as typed numbers.
 */
#include "vireolay/property_values/tests/fixture.h"

namespace vireolay {
namespace {

class GridValuesTest : public PropertyValuesTest {
  protected:
    // "longhand=value" for each of `longhands` stored, joined by "; ".
    std::string stored(std::initializer_list<std::string_view> longhands) {
        // Entries follow the order of the argument, not of the declaration, so expected strings
        // must use that same order. A longhand that is not stored is skipped without a failure.
        std::string out;
        for (std::string_view longhand : longhands) {
            if (!has(longhand)) continue;
            if (!out.empty()) out += "; ";
            out += std::string(longhand) + "=" + raw_text(longhand);
        }
        return out;
    }
};

// The views refer to string literals, so they stay valid for the whole run.
struct GridValueCase {
    std::string_view block;
    std::string_view stored;  // empty: nothing stored
};

TEST_F(GridValuesTest, PlacementShorthandsSetEveryLonghand) {
    // grid-area reads row start, column start, row end, column end. An omitted end copies its
    // start only when that start is a lone name: "a / b" gives a and b twice, while 2, "2 a" and
    // "span 2" leave the end auto. With three values, "a / span 2 / c" takes c as row end and
    // column end becomes auto. Line numbers may be negative but not zero, and a span must be
    // positive. Words keep their written order, as in "x 3".
    const GridValueCase cases[] = {
        {"grid-area: a",
         "grid-row-start=a; grid-row-end=a; grid-column-start=a; grid-column-end=a"},
        {"grid-area: a / b",
         "grid-row-start=a; grid-row-end=a; grid-column-start=b; grid-column-end=b"},
        {"grid-area: 2 / 3",
         "grid-row-start=2; grid-row-end=auto; grid-column-start=3; grid-column-end=auto"},
        {"grid-area: 1 / 2 / 3 / 4",
         "grid-row-start=1; grid-row-end=3; grid-column-start=2; grid-column-end=4"},
        {"grid-area: a / span 2 / c",
         "grid-row-start=a; grid-row-end=c; grid-column-start=span 2; grid-column-end=auto"},
        {"grid-area: 2 a / b",
         "grid-row-start=2 a; grid-row-end=auto; grid-column-start=b; grid-column-end=b"},
        {"grid-row: span b / x 3", "grid-row-start=span b; grid-row-end=x 3"},
        {"grid-row: a", "grid-row-start=a; grid-row-end=a"},
        {"grid-column: -1", "grid-column-start=-1; grid-column-end=auto"},
        {"grid-column: 1 / -1", "grid-column-start=1; grid-column-end=-1"},
        {"grid-column-start: span 2 name", "grid-column-start=span 2 name"},
        // Not valid: the whole declaration is dropped.
        {"grid-area: 1 / 2 / 3 / 4 / 5", ""},
        {"grid-area: / 2", ""},
        {"grid-row: 1 / / 2", ""},
        {"grid-row: 1 / 2 / 3", ""},
        {"grid-row: 0", ""},
        {"grid-row: span 0", ""},
        {"grid-row: span -1", ""},
        {"grid-row: span", ""},
        {"grid-row: 2px", ""},
        {"grid-row: 1.5", ""},
        {"grid-row: a b", ""},
        {"grid-row: 1 2", ""},
        {"grid-row: auto 2", ""},
        {"grid-row: span auto", ""},
        {"grid-row-start: span span 2", ""},
        {"grid-column-end: 'a'", ""},
    };
    for (const GridValueCase& c : cases) {
        // Without this, a rejected row would show the longhands of the row before it.
        reset();
        parse(c.block);
        EXPECT_EQ(
            stored({"grid-row-start", "grid-row-end", "grid-column-start", "grid-column-end"}),
            c.stored)
            << c.block;
    }
}

TEST_F(GridValuesTest, TemplateShorthandsSetTheirLonghands) {
    // Rows of area strings are split into sizes and areas, with auto for a row without a size. One
    // name block may follow a row and one may precede the next, and the two merge: [mid] [x]
    // becomes [mid x], while three in a row are refused. In grid, auto-flow before the slash means
    // row flow and after it column flow, and the auto longhands are always written. The space
    // before the comma in "repeat(2 , [c] 1fr)" comes from serialising the value, so the expected
    // text must have it.
    const GridValueCase cases[] = {
        {"grid-template: none",
         "grid-template-rows=none; grid-template-columns=none; grid-template-areas=none"},
        {"grid-template: 100px 1fr / 50px auto",
         "grid-template-rows=100px 1fr; grid-template-columns=50px auto; grid-template-areas=none"},
        {"grid-template: [a] 10px [b] / repeat(2, [c] 1fr)",
         "grid-template-rows=[a] 10px [b]; grid-template-columns=repeat(2 , [c] 1fr); "
         "grid-template-areas=none"},
        // Rows of areas: each string with its size (auto when none is
        // written); the names after a row and before the next join.
        {"grid-template: 'a b' 'c d'",
         "grid-template-rows=auto auto; grid-template-columns=none; grid-template-areas='a b' 'c "
         "d'"},
        {"grid-template: [top] 'a a' 30px [mid] [x] 'b c' 1fr [bottom] / 10px [m] 20px",
         "grid-template-rows=[top] 30px [mid x] 1fr [bottom]; grid-template-columns=10px [m] 20px; "
         "grid-template-areas='a a' 'b c'"},
        {"grid: auto-flow 40px / 1fr 1fr",
         "grid-template-rows=none; grid-template-columns=1fr 1fr; grid-template-areas=none; "
         "grid-auto-rows=40px; "
         "grid-auto-columns=auto; grid-auto-flow=row"},
        {"grid: dense auto-flow / 10px",
         "grid-template-rows=none; grid-template-columns=10px; grid-template-areas=none; "
         "grid-auto-rows=auto; "
         "grid-auto-columns=auto; grid-auto-flow=row dense"},
        {"grid: 20px 30px / auto-flow dense 5px 6px",
         "grid-template-rows=20px 30px; grid-template-columns=none; grid-template-areas=none; "
         "grid-auto-rows=auto; "
         "grid-auto-columns=5px 6px; grid-auto-flow=column dense"},
        {"grid: 'a' 40px / 1fr",
         "grid-template-rows=40px; grid-template-columns=1fr; grid-template-areas='a'; "
         "grid-auto-rows=auto; "
         "grid-auto-columns=auto; grid-auto-flow=row"},
        {"grid: none",
         "grid-template-rows=none; grid-template-columns=none; grid-template-areas=none; "
         "grid-auto-rows=auto; "
         "grid-auto-columns=auto; grid-auto-flow=row"},
        // Not valid.
        {"grid: 100px 1fr", ""},
        {"grid-template: 1px / 2px / 3px", ""},
        {"grid-template: 1px /", ""},
        {"grid-template: auto-flow 1px / 2px", ""},  // only grid reads auto-flow
        {"grid-template: 'a' 'b c'", ""},            // rows of other lengths
        {"grid-template: 'a b' 'b a'", ""},          // not rectangles
        {"grid-template: 'a' 10px 20px", ""},
        {"grid-template: 'a' / repeat(auto-fill, 10px)", ""},
        {"grid-template: 'a' [x] [y] 'b'",
         "grid-template-rows=auto [x y] auto; grid-template-columns=none; grid-template-areas='a' "
         "'b'"},
        {"grid-template: 'a' [x] [y] [z] 'b'", ""},
        {"grid: auto-flow / auto-flow 1px", ""},
        {"grid: auto-flow dense dense / 1px", ""},
        {"grid: auto-flow [a] 1px / 1px", ""},
        {"grid-template-columns: 1px foo", ""},
        {"grid-template-columns: [a] [b] 1px", ""},
        {"grid-template-columns: [span] 1px", ""},
        {"grid-auto-rows: repeat(2, 1px)", ""},
        {"grid-template-areas: 'a' 'b c'", ""},
        {"grid-auto-flow: row column", ""},
    };
    for (const GridValueCase& c : cases) {
        reset();
        parse(c.block);
        // All six names are asked for in each case, so the grid-template rows also show that this
        // shorthand leaves the three auto longhands unset, unlike grid.
        EXPECT_EQ(stored({"grid-template-rows", "grid-template-columns", "grid-template-areas",
                          "grid-auto-rows", "grid-auto-columns", "grid-auto-flow"}),
                  c.stored)
            << c.block;
    }
}

}  // namespace
}  // namespace vireolay
