// Grid track lists and line placements read from the declared component
// values of the grid properties.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_length/css_length.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"

namespace vireolay::css_effects {
namespace {

using css_parser::BorrowedValue;

bool is_function_named(const ComponentValue& value, std::string_view name) {
  return value.kind == css_kind::kFunction && value.text.size() == name.size() &&
         html::equals_ignoring_ascii_case(value.text, name);
}

// An integer number token, neither fraction nor exponent written.
bool is_integer_token(const ComponentValue& value) {
  return value.kind == css_kind::kNumber && value.number_type == 0;
}

// The tracks of a repeat() body; "[" line-name groups are skipped.
bool read_repeated_tracks(const std::vector<BorrowedValue>& args, std::vector<GridTrack>& out) {
  for (size_t i = 1; i < args.size(); ++i) {
    const ComponentValue& v = args[i].get();
    if (v.kind == css_kind::kBracketBlock) continue;
    GridTrack track;
    if (!parse_grid_track_size(v, track)) return false;
    out.push_back(std::move(track));
  }
  return !out.empty();
}

// A repeat() entry of a track list; false ends the walk.
bool read_repeat(const ComponentValue& function, GridTrackList& out) {
  std::vector<BorrowedValue> args;
  (void)css_parser::non_comma_values(function.children, args);
  if (args.size() < 2) return false;
  std::vector<GridTrack> repeated;
  if (!read_repeated_tracks(args, repeated)) return false;
  const ComponentValue& count = args[0].get();
  const std::string word = css_parser::ident_text(count);
  if (word == "auto-fill" || word == "auto-fit") {
    if (out.auto_index >= 0 || repeated.size() > kMaxGridTracks) return false;
    out.auto_index = static_cast<int32_t>(out.tracks.size());
    out.auto_fit = word == "auto-fit";
    out.auto_tracks = std::move(repeated);
    return true;
  }
  if (!is_integer_token(count) || !(count.number > 0)) return false;
  const size_t times = count.number >= static_cast<float>(kMaxGridTracks) ? kMaxGridTracks
                                                                           : static_cast<size_t>(count.number);
  for (size_t n = 0; n < times; ++n) {
    if (out.tracks.size() + repeated.size() > kMaxGridTracks) break;
    out.tracks.insert(out.tracks.end(), repeated.begin(), repeated.end());
  }
  return true;
}

}  // namespace

bool parse_grid_track_breadth(const ComponentValue& value, uint8_t& kind, CssLength& length, float& flex) {
  const std::string word = css_parser::ident_text(value);
  if (word == "auto") {
    kind = GridTrack::kAuto;
    return true;
  }
  if (word == "min-content") {
    kind = GridTrack::kMinContent;
    return true;
  }
  if (word == "max-content") {
    kind = GridTrack::kMaxContent;
    return true;
  }
  if (value.kind == css_kind::kDimension && value.text.size() == 2 && html::equals_ignoring_ascii_case(value.text, "fr")) {
    if (!(value.number >= 0)) return false;
    kind = GridTrack::kFlex;
    flex = value.number;
    return true;
  }
  static const std::vector<std::string_view> kNoKeywords;
  const uint32_t allowed = css_length::kLength | css_length::kPercentage | css_length::kNonNegative;
  if (!css_length::parse(length, value, allowed, kNoKeywords)) return false;
  kind = GridTrack::kLength;
  return true;
}

bool parse_grid_track_size(const ComponentValue& value, GridTrack& out) {
  std::vector<BorrowedValue> args;
  if (is_function_named(value, "minmax")) {
    (void)css_parser::non_comma_values(value.children, args);
    if (args.size() != 2) return false;
    GridTrack track;
    float unused = 0;
    if (!parse_grid_track_breadth(args[0].get(), track.min_kind, track.min, unused)) return false;
    if (track.min_kind == GridTrack::kFlex) return false;
    if (!parse_grid_track_breadth(args[1].get(), track.max_kind, track.max, track.flex)) return false;
    out = std::move(track);
    return true;
  }
  if (is_function_named(value, "fit-content")) {
    (void)css_parser::non_comma_values(value.children, args);
    if (args.size() != 1) return false;
    static const std::vector<std::string_view> kNoKeywords;
    GridTrack track;
    if (!css_length::parse(track.max, args[0].get(), css_length::kLength | css_length::kPercentage, kNoKeywords)) {
      return false;
    }
    track.min_kind = GridTrack::kAuto;
    track.max_kind = GridTrack::kLength;
    out = std::move(track);
    return true;
  }
  GridTrack track;
  if (!parse_grid_track_breadth(value, track.max_kind, track.max, track.flex)) return false;
  if (track.max_kind == GridTrack::kFlex) {
    track.min_kind = GridTrack::kAuto;
  } else {
    track.min_kind = track.max_kind;
    track.min = track.max;
  }
  out = std::move(track);
  return true;
}

void parse_grid_tracks(const ComponentValue* values, size_t count, GridTrackList& out) {
  out = GridTrackList{};
  if (count == 1 && css_parser::ident_text(values[0]) == "none") return;
  for (size_t i = 0; i < count; ++i) {
    const ComponentValue& v = values[i];
    if (v.kind == css_kind::kBracketBlock) continue;
    if (is_function_named(v, "repeat")) {
      if (!read_repeat(v, out)) return;
      continue;
    }
    GridTrack track;
    if (!parse_grid_track_size(v, track)) return;
    if (out.tracks.size() < kMaxGridTracks) out.tracks.push_back(std::move(track));
  }
}

bool parse_grid_line(const ComponentValue* values, size_t count, GridLinePlacement& out, StringTable* names) {
  out = GridLinePlacement{};
  bool end_side = false;
  bool span = false;
  bool side_taken = false;  // a number or a name given on this side
  for (size_t i = 0; i < count; ++i) {
    const ComponentValue& v = values[i];
    if (v.kind == css_kind::kWhitespace) continue;
    if (css_parser::is_delim(v, '/')) {
      if (end_side) return false;
      end_side = true;
      span = false;
      side_taken = false;
      continue;
    }
    const std::string word = css_parser::ident_text(v);
    if (word == "span") {
      span = true;
      continue;
    }
    if (word == "auto") continue;
    if (names != nullptr && v.kind == css_kind::kIdent) {
      // A line name alone on its side.
      if (span || side_taken) return false;
      side_taken = true;
      (end_side ? out.end_name : out.start_name) = string_id::intern(*names, v.text);
      continue;
    }
    if (!is_integer_token(v) || v.number == 0 || std::isnan(v.number)) return false;
    const float clamped = std::clamp(v.number, static_cast<float>(-kMaxGridLine), static_cast<float>(kMaxGridLine));
    const auto line = static_cast<int32_t>(clamped);
    if (span) {
      if (line < 0) return false;
      out.span = line;
    } else if (names != nullptr && side_taken) {
      return false;
    } else if (end_side) {
      out.end = line;
      side_taken = true;
    } else {
      out.start = line;
      side_taken = true;
    }
  }
  if (!end_side && out.start_name != kNoGridLineName) out.end_name = out.start_name;
  return true;
}

bool parse_grid_area(const ComponentValue* values, size_t count, GridLinePlacement& row, GridLinePlacement& column,
                     StringTable& names) {
  // Each "/"-separated part read as the start side of a placement.
  GridLinePlacement parts[4];
  bool given[4] = {false, false, false, false};
  size_t part = 0, begin = 0;
  for (size_t i = 0; i <= count; ++i) {
    if (i < count && !css_parser::is_delim(values[i], '/')) continue;
    if (part == 4) return false;
    size_t n = 0;
    for (size_t k = begin; k < i; ++k) n += values[k].kind == css_kind::kWhitespace ? 0 : 1;
    if (n == 0) return false;
    if (!parse_grid_line(values + begin, i - begin, parts[part], &names)) return false;
    given[part] = true;
    ++part;
    begin = i + 1;
  }
  const auto name_of = [&](size_t k) { return given[k] ? parts[k].start_name : kNoGridLineName; };
  row = GridLinePlacement{};
  column = GridLinePlacement{};
  row.start = parts[0].start;
  row.start_name = parts[0].start_name;
  row.span = parts[0].span;
  column.start = parts[1].start;
  column.start_name = name_of(1);
  column.span = parts[1].span;
  if (given[2]) {
    row.end = parts[2].start;
    row.end_name = parts[2].start_name;
    if (parts[2].span != 0) row.span = parts[2].span;
  } else {
    row.end_name = row.start_name;
  }
  if (given[3]) {
    column.end = parts[3].start;
    column.end_name = parts[3].start_name;
    if (parts[3].span != 0) column.span = parts[3].span;
  } else {
    column.end_name = given[1] ? column.start_name : row.start_name;
  }
  if (!given[1]) column.start_name = row.start_name;
  return true;
}

namespace {

bool is_name_byte(unsigned char c) {
  return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

}  // namespace

bool parse_grid_template_areas(const ComponentValue* values, size_t count, GridTemplateAreas& out,
                               StringTable& names) {
  out = GridTemplateAreas{};
  size_t strings = 0;
  for (size_t i = 0; i < count; ++i) {
    if (values[i].kind == css_kind::kWhitespace) continue;
    if (strings == 0 && values[i].kind == css_kind::kIdent && css_parser::ident_text(values[i]) == "none") {
      for (size_t k = i + 1; k < count; ++k) {
        if (values[k].kind != css_kind::kWhitespace) return false;
      }
      return true;
    }
    if (values[i].kind != css_kind::kString) return false;
    ++strings;
  }
  if (strings == 0 || strings > kMaxGridTracks) return false;
  // Each cell's name (kNoGridLineName for "."), row by row.
  std::vector<uint32_t> cells;
  int32_t columns = -1;
  int32_t rows = 0;
  for (size_t i = 0; i < count; ++i) {
    if (values[i].kind != css_kind::kString) continue;
    const std::string& text = values[i].text;
    int32_t in_row = 0;
    for (size_t at = 0; at < text.size();) {
      if (is_white(text[at])) {
        ++at;
        continue;
      }
      const size_t from = at;
      if (text[at] == '.') {
        while (at < text.size() && text[at] == '.') ++at;
        cells.push_back(kNoGridLineName);
      } else if (is_name_byte(static_cast<unsigned char>(text[at]))) {
        while (at < text.size() && is_name_byte(static_cast<unsigned char>(text[at]))) ++at;
        cells.push_back(string_id::intern(names, std::string_view(text).substr(from, at - from)));
      } else {
        return false;
      }
      if (++in_row > static_cast<int32_t>(kMaxGridTracks)) return false;
    }
    if (in_row == 0 || (columns >= 0 && in_row != columns)) return false;
    columns = in_row;
    ++rows;
  }
  // Every name covers the bounding box of its cells, and only it.
  std::vector<GridNamedArea> areas;
  for (int32_t r = 0; r < rows; ++r) {
    for (int32_t c = 0; c < columns; ++c) {
      const uint32_t name = cells[static_cast<size_t>(r) * columns + c];
      if (name == kNoGridLineName) continue;
      auto it = std::find_if(areas.begin(), areas.end(), [&](const GridNamedArea& a) { return a.name == name; });
      if (it == areas.end()) {
        GridNamedArea a;
        a.name = name;
        a.row = r;
        a.column = c;
        a.row_span = a.column_span = 0;
        areas.push_back(a);
        it = areas.end() - 1;
      }
      if (c < it->column) return false;
      it->row_span = std::max(it->row_span, r - it->row + 1);
      it->column_span = std::max(it->column_span, c - it->column + 1);
    }
  }
  size_t covered = 0;
  for (const GridNamedArea& a : areas) {
    for (int32_t r = a.row; r < a.row + a.row_span; ++r) {
      for (int32_t c = a.column; c < a.column + a.column_span; ++c) {
        if (cells[static_cast<size_t>(r) * columns + c] != a.name) return false;
      }
    }
    covered += static_cast<size_t>(a.row_span) * static_cast<size_t>(a.column_span);
  }
  size_t named = 0;
  for (const uint32_t name : cells) named += name == kNoGridLineName ? 0 : 1;
  if (covered != named) return false;
  for (GridNamedArea& a : areas) {
    const SharedText text = string_id::resolve(names, a.name);
    a.start_line = string_id::intern(names, *text + "-start");
    a.end_line = string_id::intern(names, *text + "-end");
  }
  out.areas = std::move(areas);
  out.rows = rows;
  out.columns = columns;
  return true;
}

std::optional<uint8_t> parse_grid_auto_flow(const ComponentValue* values, size_t count) {
  uint8_t flow = 0;
  bool axis = false, dense = false;
  for (size_t i = 0; i < count; ++i) {
    if (values[i].kind == css_kind::kWhitespace) continue;
    const std::string word = css_parser::ident_text(values[i]);
    if ((word == "row" || word == "column") && !axis) {
      axis = true;
      if (word == "column") flow |= grid_flow::kColumn;
    } else if (word == "dense" && !dense) {
      dense = true;
      flow |= grid_flow::kDense;
    } else {
      return std::nullopt;
    }
  }
  if (!axis && !dense) return std::nullopt;
  return flow;
}

}  // namespace vireolay::css_effects
