// Grid track lists and line placements read from the declared component
// values of the grid properties.

#include <algorithm>
#include <array>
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

bool is_white_token(const ComponentValue& value) {
    return value.kind == css_kind::kWhitespace;
}

// A name a line may take: an identifier other than the words a placement
// and the cascade reserve.
bool is_line_name(const ComponentValue& value) {
    if (value.kind != css_kind::kIdent) return false;
    const std::string word = css_parser::ident_text(value);
    return word != "span" && word != "auto" && word != "inherit" && word != "initial" &&
           word != "unset" && word != "revert" && word != "default";
}

// Reads a track list, a repeat() body included, into one GridTrackList:
// tracks in order, and each bracketed name at the line it sits before.
struct TrackListReader {
    GridTrackList& out;
    StringTable* names;  // none: names are checked, not kept

    // The line the next name belongs to, counted with the auto group once.
    uint32_t line() const {
        return static_cast<uint32_t>(out.tracks.size() +
                                     (out.auto_index >= 0 ? out.auto_tracks.size() : 0));
    }

    // A bracket block of names for `line` of `into`; false when anything in
    // it is not a line name. Past the name budget the names are dropped.
    bool add_names(const ComponentValue& block, std::vector<GridLineName>& into, uint32_t at) {
        for (const ComponentValue& v : block.children) {
            if (is_white_token(v)) continue;
            if (!is_line_name(v)) return false;
            if (names == nullptr || out.names.size() + out.auto_names.size() >= kMaxGridLineNames)
                continue;
            const uint32_t id = string_id::intern(*names, v.text);
            bool present = false;
            for (auto it = into.rbegin(); it != into.rend() && it->line == at; ++it)
                present = present || it->name == id;
            if (!present) into.push_back({at, id});
        }
        return true;
    }

    // The tracks and names of a repeat() body once, the names at lines from
    // `first` (numbered within `into`); false when the body is not valid.
    bool read_body(const std::vector<BorrowedValue>& args, std::vector<GridTrack>& tracks,
                   std::vector<GridLineName>& into, uint32_t first) {
        bool names_last = false;
        size_t read = 0;
        for (size_t i = 1; i < args.size(); ++i) {
            const ComponentValue& v = args[i].get();
            if (v.kind == css_kind::kBracketBlock) {
                if (names_last) return false;
                names_last = true;
                if (!add_names(v, into, first + static_cast<uint32_t>(read))) return false;
                continue;
            }
            names_last = false;
            GridTrack track;
            if (!parse_grid_track_size(v, track)) return false;
            tracks.push_back(std::move(track));
            ++read;
        }
        return read > 0;
    }

    // A repeat() entry of a track list; false ends the walk.
    bool read_repeat(const ComponentValue& function) {
        std::vector<BorrowedValue> args;
        (void)css_parser::non_comma_values(function.children, args);
        if (args.size() < 2) return false;
        const ComponentValue& count = args[0].get();
        const std::string word = css_parser::ident_text(count);
        if (word == "auto-fill" || word == "auto-fit") {
            if (out.auto_index >= 0) return false;
            std::vector<GridTrack> repeated;
            std::vector<GridLineName> group_names;
            out.auto_index = static_cast<int32_t>(out.tracks.size());
            if (!read_body(args, repeated, group_names, 0) || repeated.size() > kMaxGridTracks) {
                out.auto_index = -1;
                return false;
            }
            out.auto_fit = word == "auto-fit";
            out.auto_tracks = std::move(repeated);
            out.auto_names = std::move(group_names);
            return true;
        }
        if (!is_integer_token(count) || !(count.number > 0)) return false;
        const size_t times = count.number >= static_cast<float>(kMaxGridTracks)
                                 ? kMaxGridTracks
                                 : static_cast<size_t>(count.number);
        // The body once, checked; then each copy with its names at its lines.
        std::vector<GridTrack> body;
        std::vector<GridLineName> unused;
        StringTable* const kept = names;
        names = nullptr;
        const bool valid = read_body(args, body, unused, 0);
        names = kept;
        if (!valid) return false;
        for (size_t n = 0; n < times; ++n) {
            if (out.tracks.size() + body.size() > kMaxGridTracks) break;
            std::vector<GridTrack> copy;
            (void)read_body(args, copy, out.names, line());
            out.tracks.insert(out.tracks.end(), body.begin(), body.end());
        }
        return true;
    }

    // The whole list; false at the first value that is not valid, with the
    // tracks and names read before it kept.
    bool read(const ComponentValue* values, size_t count) {
        bool names_last = false;
        size_t read = 0;
        for (size_t i = 0; i < count; ++i) {
            const ComponentValue& v = values[i];
            if (is_white_token(v)) continue;
            if (v.kind == css_kind::kBracketBlock) {
                if (names_last || !add_names(v, out.names, line())) return false;
                names_last = true;
                continue;
            }
            names_last = false;
            ++read;
            if (is_function_named(v, "repeat")) {
                if (!read_repeat(v)) return false;
                continue;
            }
            GridTrack track;
            if (!parse_grid_track_size(v, track)) return false;
            if (out.tracks.size() < kMaxGridTracks) out.tracks.push_back(std::move(track));
        }
        return read > 0;
    }
};

}  // namespace

bool parse_grid_track_breadth(const ComponentValue& value, uint8_t& kind, CssLength& length,
                              float& flex) {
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
    if (value.kind == css_kind::kDimension && value.text.size() == 2 &&
        html::equals_ignoring_ascii_case(value.text, "fr")) {
        if (!(value.number >= 0)) return false;
        kind = GridTrack::kFlex;
        flex = value.number;
        return true;
    }
    static const std::vector<std::string_view> kNoKeywords;
    const uint32_t allowed =
        css_length::kLength | css_length::kPercentage | css_length::kNonNegative;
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
        if (!parse_grid_track_breadth(args[0].get(), track.min_kind, track.min, unused))
            return false;
        if (track.min_kind == GridTrack::kFlex) return false;
        if (!parse_grid_track_breadth(args[1].get(), track.max_kind, track.max, track.flex))
            return false;
        out = std::move(track);
        return true;
    }
    if (is_function_named(value, "fit-content")) {
        (void)css_parser::non_comma_values(value.children, args);
        if (args.size() != 1) return false;
        static const std::vector<std::string_view> kNoKeywords;
        GridTrack track;
        if (!css_length::parse(track.max, args[0].get(),
                               css_length::kLength | css_length::kPercentage, kNoKeywords)) {
            return false;
        }
        track.min_kind = GridTrack::kAuto;
        track.max_kind = GridTrack::kFitContent;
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

bool parse_grid_tracks(const ComponentValue* values, size_t count, GridTrackList& out,
                       StringTable* names) {
    out = GridTrackList{};
    size_t first = 0;
    while (first < count && is_white_token(values[first])) ++first;
    if (count - first == 1 && css_parser::ident_text(values[first]) == "none") return true;
    TrackListReader reader{out, names};
    return reader.read(values, count);
}

bool parse_grid_edge(const ComponentValue* values, size_t count, GridLine& out, StringTable& names,
                     bool end_side) {
    out = GridLine{};
    bool span = false, has_number = false, has_name = false, is_auto = false;
    size_t written = 0;
    int32_t number = 0;
    const ComponentValue* name = nullptr;
    for (size_t i = 0; i < count; ++i) {
        const ComponentValue& v = values[i];
        if (is_white_token(v)) continue;
        ++written;
        const std::string word = css_parser::ident_text(v);
        if (word == "auto") {
            is_auto = true;
        } else if (word == "span") {
            if (span) return false;
            span = true;
        } else if (is_integer_token(v)) {
            if (has_number || std::isnan(v.number) || v.number == 0) return false;
            has_number = true;
            const float clamped = std::clamp(v.number, static_cast<float>(-kMaxGridLine),
                                             static_cast<float>(kMaxGridLine));
            number = static_cast<int32_t>(clamped);
        } else if (is_line_name(v)) {
            if (has_name) return false;
            has_name = true;
            name = &v;
        } else {
            return false;
        }
    }
    if (is_auto) return written == 1;
    if (!has_number && !has_name) return false;
    if (span && has_number && number < 0) return false;
    out.span = span;
    out.number = has_number ? number : 1;
    if (has_name) {
        out.name = string_id::intern(names, name->text);
        if (!has_number && !span)
            out.edge_name = string_id::intern(names, name->text + (end_side ? "-end" : "-start"));
    }
    return true;
}

bool expand_grid_placement(const ComponentValue* values, size_t count, size_t parts,
                           std::array<std::vector<ComponentValue>, 4>& out, StringTable& names) {
    if (parts != 2 && parts != 4) return false;
    for (std::vector<ComponentValue>& part : out) part.clear();
    size_t part = 0, begin = 0;
    for (size_t i = 0; i <= count; ++i) {
        if (i < count && !css_parser::is_delim(values[i], '/')) continue;
        if (part == parts) return false;
        for (size_t k = begin; k < i; ++k) {
            if (!is_white_token(values[k])) out[part].push_back(values[k]);
        }
        GridLine edge;
        if (!parse_grid_edge(out[part].data(), out[part].size(), edge, names, part >= parts / 2))
            return false;
        ++part;
        begin = i + 1;
    }
    // A missing part repeats a lone name of the start it faces (the column
    // end faces the column start, the others the first part), else is auto.
    for (size_t k = part; k < parts; ++k) {
        const std::vector<ComponentValue>& from = out[k == 3 ? 1 : 0];
        if (from.size() == 1 && is_line_name(from[0])) {
            out[k] = from;
        } else {
            out[k] = {css_tokenizer::make_token(css_kind::kIdent, "auto")};
        }
    }
    return true;
}

namespace {

bool is_name_byte(unsigned char c) {
    return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

bool parse_grid_template_areas(const ComponentValue* values, size_t count, GridTemplateAreas& out,
                               StringTable& names) {
    out = GridTemplateAreas{};
    size_t strings = 0;
    for (size_t i = 0; i < count; ++i) {
        if (values[i].kind == css_kind::kWhitespace) continue;
        if (strings == 0 && values[i].kind == css_kind::kIdent &&
            css_parser::ident_text(values[i]) == "none") {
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
                cells.push_back(
                    string_id::intern(names, std::string_view(text).substr(from, at - from)));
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
            auto it = std::find_if(areas.begin(), areas.end(),
                                   [&](const GridNamedArea& a) { return a.name == name; });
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
