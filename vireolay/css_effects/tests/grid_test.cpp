/*
 * Checks the grid parsers of css_effects by turning CSS text into component values, parsing them
 * and writing the result back as a short string that a table row can hold. Track lists, line
 * edges, placement shorthands, template areas and auto-flow have their own tables, and the row's
 * text is printed on a mismatch. Several out parameters are filled with junk before the call, so a
 * parser that leaves old contents behind fails. Names are stored as ids, so the table handed to
 * the parser must also be the one used to resolve them.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"

namespace vireolay {
namespace {

// The grid parsers take a pointer and a count into the returned vector, so callers keep it in a
// local that lives through the call.
std::vector<ComponentValue> values_of(std::string_view text) {
    return css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
}

// Gives the tracks even when the list is refused, because the tables check what was kept before
// the first invalid value. No string table is passed here; the tests of line names call the parser
// themselves.
GridTrackList tracks_of(std::string_view text) {
    const std::vector<ComponentValue> values = values_of(text);
    GridTrackList list;
    list.auto_index = 7;  // every parse starts from the empty list
    // Three default tracks that must be gone after the parse; otherwise the row "none", which
    // expects no text at all, would show them.
    list.tracks.resize(3);
    (void)css_effects::parse_grid_tracks(values.data(), values.size(), list);
    return list;
}

// A track written as "min/max": a length as its value and unit letter
// (p px, % percent, e em, c calc), "auto", "min", "max", "<n>fr" or "fit"
// and a length for fit-content().
std::string bound_text(uint8_t kind, const CssLength& length, float flex) {
    // A fit-content() track keeps its limit in the same length field, so a second call with
    // kLength writes the number and unit: 40% becomes "40%" and then "fit40%".
    if (kind == GridTrack::kFitContent) return "fit" + bound_text(GridTrack::kLength, length, flex);
    switch (kind) {
        case GridTrack::kAuto:
            return "auto";
        case GridTrack::kMinContent:
            return "min";
        case GridTrack::kMaxContent:
            return "max";
        case GridTrack::kFlex:
            // The cast drops any fraction, so rows can only tell whole fr values apart.
            return std::to_string(static_cast<int>(flex)) + "fr";
        default:
            break;
    }
    // A zero without a unit gets 'n', so "2em 0" reads "2e/2e 0n/0n". A unit outside this list
    // becomes '?', which no row expects, so it shows up as a mismatch.
    const char unit = length.unit == css_unit::kPx        ? 'p'
                      : length.unit == css_unit::kPercent ? '%'
                      : length.unit == css_unit::kEm      ? 'e'
                      : length.unit == css_unit::kCalc    ? 'c'
                      : length.unit == css_unit::kNone    ? 'n'
                                                          : '?';
    // For a calc() length only the stored value and the unit letter are written. The row
    // "calc(10px + 5%)" therefore expects "0c" and says nothing about the expression itself.
    return std::to_string(static_cast<int>(length.value)) + unit;
}

std::string track_text(const std::vector<GridTrack>& tracks) {
    std::string out;
    for (const GridTrack& t : tracks) {
        if (!out.empty()) out += ' ';
        // A track has one flex factor and it belongs to the maximum, so the minimum is written
        // with 0. "1fr" gives "auto/1fr": the minimum is auto and the factor appears once.
        out += bound_text(t.min_kind, t.min, 0) + "/" + bound_text(t.max_kind, t.max, t.flex);
    }
    return out;
}

// A row with a count other than zero compares only the number of tracks; its text is then left
// empty and not looked at.
struct TrackCase {
    std::string_view text;
    std::string_view tracks;
    size_t count = 0;  // checked when the list is too long to write out
};

TEST(GridTracks, ListsReadTheirTracksAndStopAtTheFirstInvalidValue) {
    // An invalid value ends the list but keeps the tracks before it: "10px foo 20px" leaves one
    // track. A faulty repeat() adds none of its own tracks, so "5px repeat(2, 1px bad) 6px" leaves
    // only 5px. Repetitions are added whole: with three tracks each, 333 of them make 999, and one
    // more would make 1002, past the limit of 1000.
    const TrackCase cases[] = {
        {"none", ""},
        {"NONE", ""},
        {"none none", ""},
        {"100px 1fr auto", "100p/100p auto/1fr auto/auto"},
        {"[a] 10px [b c] 20%", "10p/10p 20%/20%"},
        {"min-content MAX-CONTENT", "min/min max/max"},
        {"2em 0", "2e/2e 0n/0n"},
        {"calc(10px + 5%)", "0c/0c"},
        {"minmax(100px, 1fr)", "100p/1fr"},
        {"minmax(auto, 50%)", "auto/50%"},
        {"minmax(1fr, 100px) 10px", ""},
        {"minmax(10px) 10px", ""},
        {"minmax(10px, 20px, 30px)", ""},
        {"fit-content(40%)", "auto/fit40%"},
        {"fit-content(40px, 2px)", ""},
        {"fit-content(auto)", ""},
        {"10px -1fr 20px", "10p/10p"},
        {"10px -5px 20px", "10p/10p"},
        {"10px foo 20px", "10p/10p"},
        {"2FR", "auto/2fr"},
        {"repeat(3, 10px)", "10p/10p 10p/10p 10p/10p"},
        {"Repeat(2, [x] 1fr [y] 5px)", "auto/1fr 5p/5p auto/1fr 5p/5p"},
        {"5px repeat(0, 10px) 6px", "5p/5p"},
        {"5px repeat(2.5, 10px) 6px", "5p/5p"},
        {"5px repeat(2) 6px", "5p/5p"},
        {"5px repeat(2, [a]) 6px", "5p/5p"},
        {"5px repeat(2, 1px bad) 6px", "5p/5p"},
        {"5px repeat(x, 1px) 6px", "5p/5p"},
        {"repeat(2000, 10px)", "", 1000},
        {"repeat(999, 1px 1px 1px)", "", 999},
        {"repeat(999, 1px 1px 1px) 5px", "", 1000},  // 333 repetitions fit, then 5px
        {"repeat(1000, 1px) 5px", "", 1000},         // a track past the limit is dropped
    };
    for (const TrackCase& c : cases) {
        const GridTrackList list = tracks_of(c.text);
        if (c.count != 0) {
            EXPECT_EQ(list.tracks.size(), c.count) << c.text;
        } else {
            EXPECT_EQ(track_text(list.tracks), c.tracks) << c.text;
        }
        // The 7 set in tracks_of must be back at -1, the value for a list without an auto
        // repetition, and this also holds for rows whose list is refused.
        EXPECT_EQ(list.auto_index, -1) << c.text;
        EXPECT_TRUE(list.auto_tracks.empty()) << c.text;
    }
    // The count of 1000 alone can't tell 5px from the first track of a cut-off repetition, so the
    // last track is compared too. 333 times 3 fills 999 places and 5px takes the last one; a cut
    // repetition would leave 1px there.
    EXPECT_EQ(track_text({tracks_of("repeat(999, 1px 2px 3px) 5px").tracks.back()}), "5p/5p");
}

TEST(GridTracks, OneAutoRepetitionIsRecordedWithItsPosition) {
    // The repeated tracks go to auto_tracks and the fixed ones close up in tracks. auto_index is
    // the number of fixed tracks before the repetition, here 1 for 10px.
    GridTrackList list = tracks_of("10px repeat(auto-fill, 50px) 20px");
    EXPECT_EQ(track_text(list.tracks), "10p/10p 20p/20p");
    EXPECT_EQ(list.auto_index, 1);
    EXPECT_FALSE(list.auto_fit);
    EXPECT_EQ(track_text(list.auto_tracks), "50p/50p");

    list = tracks_of("repeat(AUTO-FIT, [a] 1fr 2px) 3px");
    // Index 0 is a real position, in front of the first fixed track, so code must test for -1 and
    // not for zero to learn that there is no auto repetition.
    EXPECT_EQ(list.auto_index, 0);
    EXPECT_TRUE(list.auto_fit);
    EXPECT_EQ(track_text(list.auto_tracks), "auto/1fr 2p/2p");
    EXPECT_EQ(track_text(list.tracks), "3p/3p");

    // A second auto repetition ends the walk there.
    list = tracks_of("1px repeat(auto-fill, 5px) 2px repeat(auto-fit, 6px) 3px");
    // 2px comes before the second auto repetition and stays; 3px comes after it and is not read.
    // The first repetition keeps its own track and index.
    EXPECT_EQ(track_text(list.tracks), "1p/1p 2p/2p");
    EXPECT_EQ(list.auto_index, 1);
    EXPECT_EQ(track_text(list.auto_tracks), "5p/5p");
}

// Names written as "line:name" in order.
std::string names_text(const StringTable& table, const std::vector<GridLineName>& names) {
    std::string out;
    for (const GridLineName& n : names) {
        if (!out.empty()) out += ' ';
        // The looked-up name is dereferenced without a check, so every id must come from the table
        // passed in.
        out += std::to_string(n.line) + ":" + *string_id::resolve(table, n.name);
    }
    return out;
}

TEST(GridTracks, LineNamesAreKeptAtTheirLines) {
    const struct {
        std::string_view text;
        bool valid;
        std::string_view names, auto_names;
    } cases[] = {
        {"[a] 1fr [b c] 2fr [d]", true, "0:a 1:b 1:c 2:d", ""},
        {"10px [x] repeat(2, [a] 1fr [b]) [y]", true, "1:x 1:a 2:b 2:a 3:b 3:y", ""},
        {"repeat(2, [a] 1px [a])", true, "0:a 1:a 2:a", ""},  // one name once per line
        {"[s] 5px [t] repeat(auto-fill, [u] 10px [v]) [w] 6px [z]", true, "0:s 1:t 2:w 3:z",
         "0:u 1:v"},
        {"[Top] 5px", true, "0:Top", ""},  // names keep their case
        {"[a] [b] 5px", false, "", ""},
        {"[span] 5px", false, "", ""},
        {"[auto] 5px", false, "", ""},
        {"[1] 5px", false, "", ""},
        {"5px repeat(2, [a] [b] 1px)", false, "", ""},
        {"[a]", false, "", ""},
        {"none", true, "", ""},
    };
    auto table = string_id::new_table();
    for (const auto& c : cases) {
        const std::vector<ComponentValue> values = values_of(c.text);
        GridTrackList list;
        // With a table the parser records names and its return value is checked, unlike in
        // tracks_of.
        EXPECT_EQ(css_effects::parse_grid_tracks(values.data(), values.size(), list, table.get()),
                  c.valid)
            << c.text;
        // What a refused list leaves behind is not compared here, which is why those rows have
        // empty name texts.
        if (!c.valid) continue;
        EXPECT_EQ(names_text(*table, list.names), c.names) << c.text;
        EXPECT_EQ(names_text(*table, list.auto_names), c.auto_names) << c.text;
    }
}

TEST(GridTracks, RepeatedNamesStayWithinTheirBudget) {
    // A thousand copies of many names: the tracks stop at their limit and the
    // names at theirs.
    std::string text = "repeat(1000, [";
    // Fifty different names per repetition ask for 1000 * 50 = 50000 entries, while the tracks ask
    // for exactly their limit.
    for (int i = 0; i < 50; ++i) text += "n" + std::to_string(i) + " ";
    text += "] 1px)";
    auto table = string_id::new_table();
    const std::vector<ComponentValue> values = values_of(text);
    GridTrackList list;
    EXPECT_TRUE(css_effects::parse_grid_tracks(values.data(), values.size(), list, table.get()));
    EXPECT_EQ(list.tracks.size(), kMaxGridTracks);
    EXPECT_EQ(list.names.size(), kMaxGridLineNames);
    EXPECT_EQ(list.names.back().line, kMaxGridLineNames / 50 - 1);
}

// An edge written as "auto", "<number>", "<number> <name>", "span <number>"
// or "span <number> <name>", with "|<edge name>" for a name written alone.
std::string edge_text(const StringTable& names, const GridLine& e) {
    // The auto edge is written first and alone, so the number and names of such an edge are not
    // shown.
    if (e.is_auto()) return "auto";
    std::string out = (e.span ? "span " : "") + std::to_string(e.number);
    if (e.name != kNoGridLineName) out += " " + *string_id::resolve(names, e.name);
    if (e.edge_name != kNoGridLineName) out += "|" + *string_id::resolve(names, e.edge_name);
    return out;
}

TEST(GridLines, EdgesReadLinesNamesAndSpans) {
    // Numbers beyond 1000 in either direction are clamped, so "-5000" reads -1000, but zero and
    // negative spans are refused and not clamped. The parts may come in any order, as "a 2 span"
    // shows. A name without a number gets 1, and only when it stands alone without span does it
    // also get an edge name.
    const struct {
        std::string_view text;
        std::string_view start, end;  // empty: not valid
    } cases[] = {
        {"2", "2", "2"},
        {"-1", "-1", "-1"},
        {"auto", "auto", "auto"},
        {"AUTO", "auto", "auto"},
        {"span 3", "span 3", "span 3"},
        {"3 SPAN", "span 3", "span 3"},
        {"main", "1 main|main-start", "1 main|main-end"},
        {"Foo", "1 Foo|Foo-start", "1 Foo|Foo-end"},  // names keep their case
        {"2 a", "2 a", "2 a"},
        {"a -2", "-2 a", "-2 a"},
        {"span a", "span 1 a", "span 1 a"},
        {"span 2 a", "span 2 a", "span 2 a"},
        {"a 2 span", "span 2 a", "span 2 a"},
        {"5000", "1000", "1000"},
        {"-5000", "-1000", "-1000"},
        {"span 5000", "span 1000", "span 1000"},
        {"", "", ""},
        {"0", "", ""},
        {"0 a", "", ""},
        {"span", "", ""},
        {"span 0", "", ""},
        {"span -2", "", ""},
        {"span span 2", "", ""},
        {"1 2", "", ""},
        {"a b", "", ""},
        {"auto 2", "", ""},
        {"auto auto", "", ""},
        {"span auto", "", ""},
        {"inherit", "", ""},
        {"1.5", "", ""},
        {"2px", "", ""},
        {"'a'", "", ""},
        {"1 / 2", "", ""},
    };
    auto names = string_id::new_table();
    for (const auto& c : cases) {
        const std::vector<ComponentValue> values = values_of(c.text);
        // Each text is parsed as a start and as an end edge. The results differ only for a lone
        // name, where "main" looks for main-start or main-end.
        for (const bool end : {false, true}) {
            GridLine out;
            // A number left from before must not survive a refused text, which has to leave an
            // auto edge behind.
            out.number = 9;
            const bool ok =
                css_effects::parse_grid_edge(values.data(), values.size(), out, *names, end);
            const std::string_view expected = end ? c.end : c.start;
            EXPECT_EQ(ok, !expected.empty()) << c.text;
            EXPECT_EQ(edge_text(*names, out), ok ? expected : "auto") << c.text;
        }
    }
}

TEST(GridLines, PlacementShorthandsFillMissingPartsFromTheStartsTheyFace) {
    // With four parts the order is row start, column start, row end, column end; with two it is
    // start, end. A missing part copies the start it faces only if that is a bare name, and is
    // auto otherwise: "a / 2" gives "a|2|a|auto", and "2 a / b" gives "2 a|b|auto|b". A missing
    // column start faces the row start, so "a" alone fills all four. Empty parts and surplus parts
    // are refused.
    const struct {
        std::string_view text;
        size_t parts;
        std::string_view longhands;  // "|"-separated; empty: not valid
    } cases[] = {
        {"a", 4, "a|a|a|a"},
        {"a / b", 4, "a|b|a|b"},
        {"a / b / c", 4, "a|b|c|b"},
        {"1 / 2 / 3 / 4", 4, "1|2|3|4"},
        {"2 / 3", 4, "2|3|auto|auto"},
        {"1 / span 2 / 3", 4, "1|span 2|3|auto"},
        {"a / 2", 4, "a|2|a|auto"},
        {"2 a / b", 4, "2 a|b|auto|b"},
        {"span a", 2, "span a|auto"},
        {"a", 2, "a|a"},
        {"3 / a", 2, "3|a"},
        {"1 / 2 / 3 / 4 / 5", 4, ""},
        {"1 / 2 / 3", 2, ""},
        {"1 / / 2", 4, ""},
        {"/ 2", 4, ""},
        {"2 /", 2, ""},
        {"1px", 4, ""},
    };
    auto names = string_id::new_table();
    for (const auto& c : cases) {
        const std::vector<ComponentValue> values = values_of(c.text);
        // There are four slots whatever the property; for a two-part shorthand only the first two
        // are read below.
        std::array<std::vector<ComponentValue>, 4> out;
        const bool ok =
            css_effects::expand_grid_placement(values.data(), values.size(), c.parts, out, *names);
        // A wrong verdict ends the whole test, since the slots could not be compared in a useful
        // way after it.
        ASSERT_EQ(ok, !c.longhands.empty()) << c.text;
        if (!ok) continue;
        std::string text;
        for (size_t k = 0; k < c.parts; ++k) {
            if (k > 0) text += "|";
            text += css_parser::serialize_component_values(out[k], -1, true);
        }
        EXPECT_EQ(text, c.longhands) << c.text;
    }
}

// Areas written as "name:row,column,rows,columns" in the order first met.
std::string areas_text(const StringTable& names, const GridTemplateAreas& a) {
    // The size comes first, so a template without areas still gives a text to compare: "none"
    // reads "0x0".
    std::string out = std::to_string(a.rows) + "x" + std::to_string(a.columns);
    for (const GridNamedArea& area : a.areas) {
        out += " " + *string_id::resolve(names, area.name) + ":" + std::to_string(area.row) + "," +
               std::to_string(area.column) + "," + std::to_string(area.row_span) + "," +
               std::to_string(area.column_span);
        // The line names of each area are checked here and not in the rows, so every accepted
        // template tests them. A mismatch is reported, but the text is still finished.
        EXPECT_EQ(*string_id::resolve(names, area.start_line),
                  *string_id::resolve(names, area.name) + "-start");
        EXPECT_EQ(*string_id::resolve(names, area.end_line),
                  *string_id::resolve(names, area.name) + "-end");
    }
    return out;
}

TEST(GridAreas, TemplatesGiveRectangularAreasOrNothing) {
    // In "'a b' 'c c'" the area c starts at row 1, column 0 and covers 1 row and 2 columns, hence
    // "c:1,0,1,2". A run of dots is one empty cell: it counts as a column but belongs to no area,
    // so "'. a' '... a'" is 2x2 with a single area in column 1.
    const struct {
        std::string_view text;
        bool ok;
        std::string_view areas;
    } cases[] = {
        {"'a b' 'c c'", true, "2x2 a:0,0,1,1 b:0,1,1,1 c:1,0,1,2"},
        {"'side top top' 'side main main'", true, "2x3 side:0,0,2,1 top:0,1,1,2 main:1,1,1,2"},
        {"'. a' '... a'", true, "2x2 a:0,1,2,1"},
        {"'a.b'", true, "1x3 a:0,0,1,1 b:0,2,1,1"},  // a dot ends a name
        {"'  x\ty  '", true, "1x2 x:0,0,1,1 y:0,1,1,1"},
        {"none", true, "0x0"},
        {"'a a' 'a b'", false, ""},  // not a rectangle
        {"'a b a'", false, ""},      // split
        {"'b a' 'a a'", false, ""},  // starts right of a later cell
        {"'a b' 'c'", false, ""},    // rows of other lengths
        {"''", false, ""},
        {"'a' none", false, ""},
        {"none 'a'", false, ""},
        {"'a' b", false, ""},
        {"'a #'", false, ""},
    };
    auto names = string_id::new_table();
    for (const auto& c : cases) {
        const std::vector<ComponentValue> values = values_of(c.text);
        GridTemplateAreas out;
        // Junk that a refused template must clear: the else branch below wants zero rows and
        // columns, not the old size.
        out.rows = 5;
        ASSERT_EQ(css_effects::parse_grid_template_areas(values.data(), values.size(), out, *names),
                  c.ok)
            << c.text;
        if (c.ok) {
            EXPECT_EQ(areas_text(*names, out), c.areas) << c.text;
        } else {
            EXPECT_TRUE(out.areas.empty() && out.rows == 0 && out.columns == 0) << c.text;
        }
    }
}

TEST(GridAreas, AHugeTemplateIsBoundedByItsText) {
    // One name over a long row and many rows: parsed once, cell by cell.
    std::string row(1999, 'a');
    // The letters stay at the even positions 0 to 1998, which makes 1000 cells of one letter each.
    for (size_t i = 1; i < row.size(); i += 2) row[i] = ' ';
    std::string text;
    for (int i = 0; i < 300; ++i) text += "'" + row + "' ";
    auto names = string_id::new_table();
    const std::vector<ComponentValue> values = values_of(text);
    GridTemplateAreas out;
    ASSERT_TRUE(css_effects::parse_grid_template_areas(values.data(), values.size(), out, *names));
    // All 300 * 1000 cells merge into one area, with the row exactly as wide as the track limit.
    EXPECT_EQ(areas_text(*names, out), "300x1000 a:0,0,300,1000");
    // One cell past the track limit is refused.
    const std::vector<ComponentValue> wide = values_of("'" + row + " b'");
    // The row with " b" added has 1001 cells. The same out is used again, but only the verdict is
    // checked.
    EXPECT_FALSE(css_effects::parse_grid_template_areas(wide.data(), wide.size(), out, *names));
}

TEST(GridFlow, AutoFlowTakesAnAxisAndDense) {
    // The result is a set of bits in which row adds nothing, so "row dense" equals "dense" and
    // "row" is 0. An axis or dense may be given once, in either order.
    const struct {
        std::string_view text;
        int flow;  // -1 invalid
    } cases[] = {
        {"row", 0},
        {"column", grid_flow::kColumn},
        {"dense", grid_flow::kDense},
        {"row dense", grid_flow::kDense},
        {"dense column", grid_flow::kColumn | grid_flow::kDense},
        {"COLUMN", grid_flow::kColumn},
        {"row column", -1},
        {"dense dense", -1},
        {"", -1},
        {"auto", -1},
    };
    for (const auto& c : cases) {
        const std::vector<ComponentValue> values = values_of(c.text);
        const std::optional<uint8_t> flow =
            css_effects::parse_grid_auto_flow(values.data(), values.size());
        // Zero is a valid flow, so a refused text is shown as -1, which no uint8_t value can
        // equal.
        EXPECT_EQ(flow ? static_cast<int>(*flow) : -1, c.flow) << c.text;
    }
}

}  // namespace
}  // namespace vireolay
