#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"

namespace vireolay {
namespace {

std::vector<ComponentValue> values_of(std::string_view text) {
  return css_parser::parse_component_values(text, css_parser::kGroupAndStrip);
}

GridTrackList tracks_of(std::string_view text) {
  const std::vector<ComponentValue> values = values_of(text);
  GridTrackList list;
  list.auto_index = 7;  // every parse starts from the empty list
  list.tracks.resize(3);
  css_effects::parse_grid_tracks(values.data(), values.size(), list);
  return list;
}

// A track written as "min/max": a length as its value and unit letter
// (p px, % percent, e em, c calc), "auto", "min", "max" or "<n>fr".
std::string bound_text(uint8_t kind, const CssLength& length, float flex) {
  switch (kind) {
    case GridTrack::kAuto: return "auto";
    case GridTrack::kMinContent: return "min";
    case GridTrack::kMaxContent: return "max";
    case GridTrack::kFlex: return std::to_string(static_cast<int>(flex)) + "fr";
    default: break;
  }
  const char unit = length.unit == css_unit::kPx        ? 'p'
                    : length.unit == css_unit::kPercent ? '%'
                    : length.unit == css_unit::kEm      ? 'e'
                    : length.unit == css_unit::kCalc    ? 'c'
                    : length.unit == css_unit::kNone    ? 'n'
                                                        : '?';
  return std::to_string(static_cast<int>(length.value)) + unit;
}

std::string track_text(const std::vector<GridTrack>& tracks) {
  std::string out;
  for (const GridTrack& t : tracks) {
    if (!out.empty()) out += ' ';
    out += bound_text(t.min_kind, t.min, 0) + "/" + bound_text(t.max_kind, t.max, t.flex);
  }
  return out;
}

struct TrackCase {
  std::string_view text;
  std::string_view tracks;
  size_t count = 0;  // checked when the list is too long to write out
};

TEST(GridTracks, ListsReadTheirTracksAndStopAtTheFirstInvalidValue) {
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
      {"fit-content(40%)", "auto/40%"},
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
      {"repeat(1000, 1px) 5px", "", 1000},     // a track past the limit is dropped
  };
  for (const TrackCase& c : cases) {
    const GridTrackList list = tracks_of(c.text);
    if (c.count != 0) {
      EXPECT_EQ(list.tracks.size(), c.count) << c.text;
    } else {
      EXPECT_EQ(track_text(list.tracks), c.tracks) << c.text;
    }
    EXPECT_EQ(list.auto_index, -1) << c.text;
    EXPECT_TRUE(list.auto_tracks.empty()) << c.text;
  }
  EXPECT_EQ(track_text({tracks_of("repeat(999, 1px 2px 3px) 5px").tracks.back()}), "5p/5p");
}

TEST(GridTracks, OneAutoRepetitionIsRecordedWithItsPosition) {
  GridTrackList list = tracks_of("10px repeat(auto-fill, 50px) 20px");
  EXPECT_EQ(track_text(list.tracks), "10p/10p 20p/20p");
  EXPECT_EQ(list.auto_index, 1);
  EXPECT_FALSE(list.auto_fit);
  EXPECT_EQ(track_text(list.auto_tracks), "50p/50p");

  list = tracks_of("repeat(AUTO-FIT, [a] 1fr 2px) 3px");
  EXPECT_EQ(list.auto_index, 0);
  EXPECT_TRUE(list.auto_fit);
  EXPECT_EQ(track_text(list.auto_tracks), "auto/1fr 2p/2p");
  EXPECT_EQ(track_text(list.tracks), "3p/3p");

  // A second auto repetition ends the walk there.
  list = tracks_of("1px repeat(auto-fill, 5px) 2px repeat(auto-fit, 6px) 3px");
  EXPECT_EQ(track_text(list.tracks), "1p/1p 2p/2p");
  EXPECT_EQ(list.auto_index, 1);
  EXPECT_EQ(track_text(list.auto_tracks), "5p/5p");
}

struct LineCase {
  std::string_view text;
  bool ok;
  GridLinePlacement placement;  // what the output holds, also after a failure
};

TEST(GridLines, PlacementsReadLinesAndSpans) {
  const LineCase cases[] = {
      {"2", true, {2, 0, 0}},
      {"2 / 4", true, {2, 4, 0}},
      {"span 2 / 3", true, {0, 3, 2}},
      {"1 / -1", true, {1, -1, 0}},
      {"auto / 3", true, {0, 3, 0}},
      {"1 / span 4", true, {1, 0, 4}},
      {"SPAN 3", true, {0, 0, 3}},
      {"5000", true, {1000, 0, 0}},
      {"-5000 / 7", true, {-1000, 7, 0}},
      {"span 5000", true, {0, 0, 1000}},
      {"", true, {0, 0, 0}},
      {"0 / 2", false, {0, 0, 0}},
      {"a / 2", false, {0, 0, 0}},
      {"1 / 2 / 3", false, {1, 2, 0}},
      {"1 / foo", false, {1, 0, 0}},
      {"span -2", false, {0, 0, 0}},
      {"1.5", false, {0, 0, 0}},
      {"2px", false, {0, 0, 0}},
  };
  for (const LineCase& c : cases) {
    const std::vector<ComponentValue> values = values_of(c.text);
    GridLinePlacement out{9, 9, 9};
    EXPECT_EQ(css_effects::parse_grid_line(values.data(), values.size(), out), c.ok) << c.text;
    EXPECT_EQ(out.start, c.placement.start) << c.text;
    EXPECT_EQ(out.end, c.placement.end) << c.text;
    EXPECT_EQ(out.span, c.placement.span) << c.text;
  }
}

// A placement written as "start/end/span" with names for named lines.
std::string placement_text(const StringTable& names, const GridLinePlacement& p) {
  const auto side = [&](int32_t line, uint32_t name) {
    return name != kNoGridLineName ? *string_id::resolve(names, name) : std::to_string(line);
  };
  return side(p.start, p.start_name) + "/" + side(p.end, p.end_name) + "/" + std::to_string(p.span);
}

TEST(GridLines, NamedLinesAreReadWhenANameTableIsGiven) {
  const struct {
    std::string_view text;
    bool ok;
    std::string_view placement;
  } cases[] = {
      {"main", true, "main/main/0"},
      {"a-start / b-end", true, "a-start/b-end/0"},
      {"2 / side", true, "2/side/0"},
      {"Foo", true, "Foo/Foo/0"},  // names keep their case
      {"a / 3", true, "a/3/0"},
      {"span a", false, ""},
      {"2 a", false, ""},
      {"a b", false, ""},
      {"a / b / c", false, ""},
  };
  auto names = string_id::new_table();
  for (const auto& c : cases) {
    const std::vector<ComponentValue> values = values_of(c.text);
    GridLinePlacement out;
    ASSERT_EQ(css_effects::parse_grid_line(values.data(), values.size(), out, names.get()), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(placement_text(*names, out), c.placement) << c.text;
    }
  }
}

TEST(GridLines, AreaShorthandFillsMissingSidesFromTheirStarts) {
  const struct {
    std::string_view text;
    bool ok;
    std::string_view row, column;
  } cases[] = {
      {"a", true, "a/a/0", "a/a/0"},
      {"a / b", true, "a/a/0", "b/b/0"},
      {"a / b / c", true, "a/c/0", "b/b/0"},
      {"1 / 2 / 3 / 4", true, "1/3/0", "2/4/0"},
      {"2 / 3", true, "2/0/0", "3/0/0"},
      {"1 / span 2 / 3", true, "1/3/0", "0/0/2"},
      {"a / 2", true, "a/a/0", "2/0/0"},
      {"1 / 2 / 3 / 4 / 5", false, "", ""},
      {"1 / / 2", false, "", ""},
      {"/ 2", false, "", ""},
      {"1px", false, "", ""},
  };
  auto names = string_id::new_table();
  for (const auto& c : cases) {
    const std::vector<ComponentValue> values = values_of(c.text);
    GridLinePlacement row, column;
    ASSERT_EQ(css_effects::parse_grid_area(values.data(), values.size(), row, column, *names), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(placement_text(*names, row), c.row) << c.text;
    EXPECT_EQ(placement_text(*names, column), c.column) << c.text;
  }
}

// Areas written as "name:row,column,rows,columns" in the order first met.
std::string areas_text(const StringTable& names, const GridTemplateAreas& a) {
  std::string out = std::to_string(a.rows) + "x" + std::to_string(a.columns);
  for (const GridNamedArea& area : a.areas) {
    out += " " + *string_id::resolve(names, area.name) + ":" + std::to_string(area.row) + "," +
           std::to_string(area.column) + "," + std::to_string(area.row_span) + "," +
           std::to_string(area.column_span);
    EXPECT_EQ(*string_id::resolve(names, area.start_line), *string_id::resolve(names, area.name) + "-start");
    EXPECT_EQ(*string_id::resolve(names, area.end_line), *string_id::resolve(names, area.name) + "-end");
  }
  return out;
}

TEST(GridAreas, TemplatesGiveRectangularAreasOrNothing) {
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
      {"'a a' 'a b'", false, ""},   // not a rectangle
      {"'a b a'", false, ""},       // split
      {"'b a' 'a a'", false, ""},   // starts right of a later cell
      {"'a b' 'c'", false, ""},     // rows of other lengths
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
    out.rows = 5;
    ASSERT_EQ(css_effects::parse_grid_template_areas(values.data(), values.size(), out, *names), c.ok) << c.text;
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
  for (size_t i = 1; i < row.size(); i += 2) row[i] = ' ';
  std::string text;
  for (int i = 0; i < 300; ++i) text += "'" + row + "' ";
  auto names = string_id::new_table();
  const std::vector<ComponentValue> values = values_of(text);
  GridTemplateAreas out;
  ASSERT_TRUE(css_effects::parse_grid_template_areas(values.data(), values.size(), out, *names));
  EXPECT_EQ(areas_text(*names, out), "300x1000 a:0,0,300,1000");
  // One cell past the track limit is refused.
  const std::vector<ComponentValue> wide = values_of("'" + row + " b'");
  EXPECT_FALSE(css_effects::parse_grid_template_areas(wide.data(), wide.size(), out, *names));
}

TEST(GridFlow, AutoFlowTakesAnAxisAndDense) {
  const struct {
    std::string_view text;
    int flow;  // -1 invalid
  } cases[] = {
      {"row", 0}, {"column", grid_flow::kColumn}, {"dense", grid_flow::kDense},
      {"row dense", grid_flow::kDense}, {"dense column", grid_flow::kColumn | grid_flow::kDense},
      {"COLUMN", grid_flow::kColumn}, {"row column", -1}, {"dense dense", -1}, {"", -1}, {"auto", -1},
  };
  for (const auto& c : cases) {
    const std::vector<ComponentValue> values = values_of(c.text);
    const std::optional<uint8_t> flow = css_effects::parse_grid_auto_flow(values.data(), values.size());
    EXPECT_EQ(flow ? static_cast<int>(*flow) : -1, c.flow) << c.text;
  }
}

}  // namespace
}  // namespace vireolay
