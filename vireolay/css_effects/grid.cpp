// Grid track lists and line placements read from the declared component
// values of the grid properties.

#include <algorithm>
#include <cmath>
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

bool parse_grid_line(const ComponentValue* values, size_t count, GridLinePlacement& out) {
  out = GridLinePlacement{};
  bool end_side = false;
  bool span = false;
  for (size_t i = 0; i < count; ++i) {
    const ComponentValue& v = values[i];
    if (css_parser::is_delim(v, '/')) {
      if (end_side) return false;
      end_side = true;
      span = false;
      continue;
    }
    const std::string word = css_parser::ident_text(v);
    if (word == "span") {
      span = true;
      continue;
    }
    if (word == "auto") continue;
    if (!is_integer_token(v) || v.number == 0 || std::isnan(v.number)) return false;
    const float clamped = std::clamp(v.number, static_cast<float>(-kMaxGridLine), static_cast<float>(kMaxGridLine));
    const auto line = static_cast<int32_t>(clamped);
    if (span) {
      if (line < 0) return false;
      out.span = line;
    } else if (end_side) {
      out.end = line;
    } else {
      out.start = line;
    }
  }
  return true;
}

}  // namespace vireolay::css_effects
