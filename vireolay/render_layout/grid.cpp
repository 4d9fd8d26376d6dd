// Grid layout in eight steps over one GridLayout record.

#include "vireolay/render_layout/grid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/sort/stable_sort.h"
#include "vireolay/base/invariant.h"
#include "vireolay/render_layout/item_edges.h"

namespace vireolay::render_layout::grid {
namespace {

using namespace item_edges;

using StyleTrack = vireolay::GridTrack;

constexpr float kEps = 1e-4f;
constexpr int32_t kMaxRepeat = 1000;
// The cells across the flow that an item locked to a line may reach.
constexpr int32_t kMaxPlacedLines = 3 * kMaxRepeat;

namespace justify {
constexpr uint32_t kNormal = 0, kFlexStart = 1, kFlexEnd = 2, kCenter = 3, kSpaceBetween = 4,
                   kSpaceAround = 5, kEnd = 7, kLeft = 8, kRight = 9, kSpaceEvenly = 10,
                   kStretch = 11;
}
namespace align {
constexpr uint32_t kAuto = 0, kNormal = 1, kStretch = 2, kBaseline = 3, kCenter = 4, kStart = 5,
                   kEnd = 6, kSelfStart = 7, kSelfEnd = 8, kFlexEnd = 10, kLeft = 11, kRight = 12;
constexpr uint32_t kLastBaselineFlag = 0x200;
constexpr uint32_t kSafeFlag = 0x800;
}  // namespace align
namespace content {
constexpr uint32_t kFlexEnd = 2, kEnd = 3, kCenter = 4, kSpaceBetween = 5, kSpaceAround = 6,
                   kStretch = 7, kSpaceEvenly = 8;
}

bool significant(float v) {
    return std::fabs(v) >= kEps;
}
bool exceeds(float a, float b) {
    return a >= b + kEps;
}

float gap_value(const CssLength& gap, float base, bool base_usable) {
    if (gap.is_predefined) return 0;
    // A percentage, also inside calc(), counts as 0 against an indefinite
    // size.
    if (gap.unit == css_unit::kCalc || gap.unit == css_unit::kPercent)
        return length(gap, base_usable ? base : 0.0f);
    return length(gap, 0);
}

int32_t checked_add(int32_t a, int32_t b) {
    int32_t out = 0;
    if (__builtin_add_overflow(a, b, &out))
        invariant_failed("render_grid: line arithmetic overflow");
    return out;
}

bool is_length(uint8_t kind) {
    return kind == StyleTrack::kLength;
}
bool is_fr(const GridTrack& t) {
    return t.sizing.max_kind == StyleTrack::kFlex;
}

GridTrack track_of(const StyleTrack& sizing, bool repeated) {
    GridTrack t;
    t.sizing = sizing;
    t.flex = sizing.max_kind == StyleTrack::kFlex ? sizing.flex : 0.0f;
    t.repeated = repeated;
    return t;
}

GridTrack implicit_track() {
    StyleTrack sizing;
    sizing.min_kind = StyleTrack::kAuto;
    sizing.max_kind = StyleTrack::kAuto;
    return track_of(sizing, false);
}

// The implicit track `k` places after the explicit grid (before it when
// negative), from the pattern of grid-auto-columns or grid-auto-rows.
GridTrack auto_track(const GridTrackList& autos, int32_t k) {
    const auto n = static_cast<int32_t>(autos.tracks.size());
    if (n == 0) return implicit_track();
    return track_of(autos.tracks[static_cast<size_t>(((k % n) + n) % n)], false);
}

// A column as the grid sizes it: while an intrinsic width is measured,
// sizes that are percentages of that width count as auto (a fit-content()
// limit as none).
GridTrack column_track(const GridLayout& grid, GridTrack t) {
    if (grid.width_definite) return t;
    const auto of_width = [](uint8_t kind, const CssLength& l) {
        return kind == StyleTrack::kLength &&
               (l.unit == css_unit::kPercent || l.unit == css_unit::kCalc);
    };
    if (of_width(t.sizing.min_kind, t.sizing.min)) t.sizing.min_kind = StyleTrack::kAuto;
    if (of_width(t.sizing.max_kind, t.sizing.max)) t.sizing.max_kind = StyleTrack::kAuto;
    if (t.sizing.max_kind == StyleTrack::kFitContent &&
        (t.sizing.max.unit == css_unit::kPercent || t.sizing.max.unit == css_unit::kCalc)) {
        t.sizing.max_kind = StyleTrack::kMaxContent;
    }
    return t;
}

// An auto line while items are collected (any other value is a line,
// before the explicit grid when negative).
constexpr int32_t kAutoLine = std::numeric_limits<int32_t>::min();

float fixed_track_size(const StyleTrack& t, float w) {
    if (is_length(t.max_kind)) return length(t.max, w);
    if (is_length(t.min_kind)) return length(t.min, w);
    return 0;
}

// How often the auto-repeated group of `list` is laid out: as often as
// fits in `room` when that is definite, else as often as reaching
// `min_room` takes; at least once, and within the track cap. `basis`
// resolves percentages (0 when it is indefinite).
int32_t auto_repeats(const GridTrackList& list, float basis, float gap, float room,
                     bool room_definite, float min_room) {
    float fixed = 0;
    for (const StyleTrack& t : list.tracks) fixed += fixed_track_size(t, basis);
    const float k = static_cast<float>(list.tracks.size());
    float r = 0;
    for (const StyleTrack& t : list.auto_tracks) r += fixed_track_size(t, basis) + gap;
    const float limit =
        static_cast<float>(kMaxRepeat / static_cast<int32_t>(list.auto_tracks.size()));
    float n = 1;
    if (significant(r) && r > 0) {
        if (room_definite) {
            const float left = room - fixed - k * gap + gap;
            if (left >= kEps) n = std::floor(left / r);
        } else if (min_room >= kEps) {
            n = std::ceil((min_room - fixed - k * gap + gap) / r - kEps);
        }
    }
    return static_cast<int32_t>(std::clamp(n, 1.0f, std::max(1.0f, limit)));
}

// The occupancy of the auto-placement with its work budget, by lines of
// the flow axis (rows for row flow) and cells across them; lines grow as
// items are marked.
struct Occupancy {
    std::vector<std::vector<uint8_t>> lines;
    int64_t budget = kPlacementBudget;

    bool free_at(int32_t major, int32_t minor, int32_t major_span, int32_t minor_span) {
        for (int32_t r = major; r < major + major_span; ++r) {
            budget -= minor_span;
            if (r >= static_cast<int32_t>(lines.size())) continue;
            const std::vector<uint8_t>& line = lines[r];
            for (int32_t c = minor; c < minor + minor_span && c < static_cast<int32_t>(line.size());
                 ++c) {
                if (line[c] != 0) return false;
            }
        }
        return true;
    }
    void mark(int32_t major, int32_t minor, int32_t major_span, int32_t minor_span) {
        if (budget <= 0) return;
        budget -= static_cast<int64_t>(major_span) * minor_span;
        if (static_cast<int32_t>(lines.size()) < major + major_span)
            lines.resize(major + major_span);
        for (int32_t r = major; r < major + major_span; ++r) {
            std::vector<uint8_t>& line = lines[r];
            if (static_cast<int32_t>(line.size()) < minor + minor_span)
                line.resize(minor + minor_span, 0);
            for (int32_t c = minor; c < minor + minor_span; ++c) line[c] = 1;
        }
    }
};

// Shares `leftover` among the flexible tracks by their fr factors, at most
// 16 rounds; tracks whose base is above their share stop being flexible.
void resolve_fr(std::vector<GridTrack>& tracks, float leftover) {
    std::vector<uint8_t> flexible(tracks.size(), 0);
    for (size_t i = 0; i < tracks.size(); ++i)
        flexible[i] = is_fr(tracks[i]) && !tracks[i].collapsed ? 1 : 0;
    float fr = 0;
    for (int pass = 0; pass < 16; ++pass) {
        float sum = 0;
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (flexible[i] != 0) sum += tracks[i].flex;
        }
        fr = leftover / (sum > 1 ? sum : 1.0f);
        bool changed = false;
        for (size_t i = 0; i < tracks.size(); ++i) {
            if (flexible[i] != 0 && exceeds(tracks[i].base, tracks[i].flex * fr)) {
                flexible[i] = 0;
                leftover -= tracks[i].base;
                changed = true;
            }
        }
        if (!changed) break;
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (flexible[i] != 0) tracks[i].base = std::max(tracks[i].base, tracks[i].flex * fr);
    }
}

uint32_t used_self(uint32_t self, uint32_t items) {
    return (self & 0xff) == align::kAuto ? (items & 0xff) : (self & 0xff);
}

bool stretches(uint32_t a) {
    return a == align::kAuto || a == align::kNormal || a == align::kStretch;
}

// Whether an item is stretched on an axis by the used alignment `a`: an
// image of an auto size there (one with a ratio or a size of its own) only
// by an explicit stretch; normal puts it at the start.
bool stretched(const Document& document, RenderItemId item, uint32_t a, bool horizontal) {
    if (render_layout::replaced_size_is_auto(document, item, horizontal))
        return a == align::kStretch;
    return stretches(a);
}

// Whether the used alignment of `self` (that of `items` for auto) is safe:
// an item that overflows its area then keeps to the area's start.
bool safe_alignment(uint32_t self, uint32_t items) {
    return (((self & 0xff) == align::kAuto ? items : self) & align::kSafeFlag) != 0;
}

float self_offset(uint32_t a, float room) {
    if (a == align::kCenter) return room / 2;
    if (a == align::kEnd || a == align::kSelfEnd || a == align::kFlexEnd) return room;
    return 0;
}

// A justify-self value as the grid's start and end see it: self-start and
// self-end name the item's own sides, the grid's other ones when the item
// runs the other way; left and right are the physical sides, the end and
// the start of a right-to-left grid.
uint32_t justify_in(uint32_t a, uint32_t item_direction, uint32_t grid_direction) {
    const bool rtl = grid_direction == 1;
    if (a == align::kLeft) return rtl ? align::kEnd : align::kStart;
    if (a == align::kRight) return rtl ? align::kStart : align::kEnd;
    if (item_direction == grid_direction) return a;
    if (a == align::kSelfStart) return align::kEnd;
    if (a == align::kSelfEnd) return align::kStart;
    return a;
}

// Row r's track: from grid-template-rows inside the explicit rows it
// lists, else from the pattern of grid-auto-rows (auto when it is empty).
// A percentage of an indefinite height counts as auto.
GridTrack row_track(const ElementStyle& s, const GridLayout& grid, int32_t r) {
    const int32_t k = r - grid.leading_rows;
    const std::vector<StyleTrack>& explicit_rows = grid.row_sizes;
    const auto listed = static_cast<int32_t>(explicit_rows.size());
    GridTrack t = k >= 0 && k < listed ? track_of(explicit_rows[k], false)
                                       : auto_track(s.grid_auto_rows, k - listed);
    if (!grid.height_definite) {
        const auto percent = [](uint8_t kind, const CssLength& l) {
            return kind == StyleTrack::kLength && l.unit == css_unit::kPercent;
        };
        if (percent(t.sizing.min_kind, t.sizing.min)) t.sizing.min_kind = StyleTrack::kAuto;
        if (percent(t.sizing.max_kind, t.sizing.max)) t.sizing.max_kind = StyleTrack::kAuto;
    }
    return t;
}

bool has_percent_rows(const ElementStyle& s) {
    const auto percent = [](const CssLength& l) {
        return !l.is_predefined && l.unit == css_unit::kPercent;
    };
    if (percent(s.row_gap)) return true;
    for (const GridTrackList* list : {&s.grid_template_rows, &s.grid_auto_rows}) {
        for (const StyleTrack& t : list->tracks) {
            if ((t.min_kind == StyleTrack::kLength && percent(t.min)) ||
                (t.max_kind == StyleTrack::kLength && percent(t.max))) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

namespace {

// The `nth` line named `name` counted from the explicit grid's start (from
// its end when `nth` is negative); past the named lines there are, the
// implicit lines on that side count.
int32_t nth_named_line(const std::vector<GridLineName>& names, uint32_t name, int32_t nth,
                       int32_t n) {
    int32_t found = 0, last = std::numeric_limits<int32_t>::min();
    if (nth > 0) {
        for (const GridLineName& l : names) {
            const auto line = static_cast<int32_t>(l.line);
            if (l.name != name || line > n || line == last) continue;
            last = line;
            if (++found == nth) return line;
        }
        return checked_add(n, nth - found);
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const auto line = static_cast<int32_t>(it->line);
        if (it->name != name || line > n || line == last) continue;
        last = line;
        if (++found == -nth) return line;
    }
    return -(-nth - found);
}

// The line a span to the `nth` line named `name` reaches from line `from`,
// forward or back; implicit lines past the explicit grid count as named.
int32_t span_to_named_line(const std::vector<GridLineName>& names, uint32_t name, int32_t nth,
                           int32_t from, int32_t n, bool forward) {
    int32_t found = 0, last = std::numeric_limits<int32_t>::min();
    if (forward) {
        for (const GridLineName& l : names) {
            const auto line = static_cast<int32_t>(l.line);
            if (l.name != name || line <= from || line > n || line == last) continue;
            last = line;
            if (++found == nth) return line;
        }
        return checked_add(std::max(from, n), nth - found);
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        const auto line = static_cast<int32_t>(it->line);
        if (it->name != name || line >= from || line > n || line == last) continue;
        last = line;
        if (++found == nth) return line;
    }
    return checked_add(std::min(from, 0), -(nth - found));
}

bool is_line(const vireolay::GridLine& edge) {
    return !edge.span && !edge.is_auto();
}

// The line an edge that is a line names (0 the explicit grid's first).
int32_t line_of(const vireolay::GridLine& edge, const std::vector<GridLineName>& names, int32_t n) {
    if (edge.name == kNoGridLineName) {
        return edge.number > 0 ? edge.number - 1 : checked_add(checked_add(n, 1), edge.number);
    }
    if (edge.edge_name != kNoGridLineName) {
        for (const GridLineName& l : names) {
            if (l.name == edge.edge_name && static_cast<int32_t>(l.line) <= n)
                return static_cast<int32_t>(l.line);
        }
    }
    return nth_named_line(names, edge.name, edge.number, n);
}

}  // namespace

ResolvedLines resolve_lines(const GridLinePlacement& p, int32_t n,
                            const std::vector<GridLineName>& names) {
    ResolvedLines out;
    const bool start_line = is_line(p.start), end_line = is_line(p.end);
    if (start_line && end_line) {
        int32_t a = line_of(p.start, names, n), b = line_of(p.end, names, n);
        if (a > b) std::swap(a, b);
        out.index = a;
        out.span = std::max(1, b - a);
        out.definite = true;
    } else if (start_line) {
        out.index = line_of(p.start, names, n);
        out.definite = true;
        if (p.end.span) {
            const int32_t b =
                p.end.name != kNoGridLineName
                    ? span_to_named_line(names, p.end.name, p.end.number, out.index, n, true)
                    : checked_add(out.index, p.end.number);
            out.span = std::max(1, b - out.index);
        }
    } else if (end_line) {
        const int32_t b = line_of(p.end, names, n);
        int32_t a = checked_add(b, -1);
        if (p.start.span) {
            a = p.start.name != kNoGridLineName
                    ? span_to_named_line(names, p.start.name, p.start.number, b, n, false)
                    : checked_add(b, -p.start.number);
        }
        out.index = a;
        out.span = std::max(1, b - a);
        out.definite = true;
    } else {
        // Auto-placed: the start's span wins over the end's; a span to a name
        // covers one track.
        const vireolay::GridLine& span = p.start.span ? p.start : p.end;
        if (span.span) out.span = span.name != kNoGridLineName ? 1 : std::max(1, span.number);
    }
    return out;
}

void axis_line_names(const GridTrackList& list, int32_t repeats, const GridTemplateAreas& areas,
                     bool columns, std::vector<GridLineName>& out) {
    out.clear();
    const auto room = [&out] { return out.size() < kMaxGridLineNames; };
    const int64_t at = list.auto_index;
    const int64_t group = at >= 0 ? static_cast<int64_t>(list.auto_tracks.size()) : 0;
    for (const GridLineName& l : list.names) {
        if (!room()) break;
        int64_t line = l.line;
        if (at >= 0 && line >= at + group) line += (static_cast<int64_t>(repeats) - 1) * group;
        out.push_back({static_cast<uint32_t>(line), l.name});
    }
    for (int64_t k = 0; at >= 0 && k < repeats && room(); ++k) {
        for (const GridLineName& l : list.auto_names) {
            if (!room()) break;
            out.push_back({static_cast<uint32_t>(at + k * group + l.line), l.name});
        }
    }
    for (const GridNamedArea& a : areas.areas) {
        if (!room()) break;
        const int32_t first = columns ? a.column : a.row;
        out.push_back({static_cast<uint32_t>(first), a.start_line});
        out.push_back(
            {static_cast<uint32_t>(first + (columns ? a.column_span : a.row_span)), a.end_line});
    }
    platform::stable_sort(out.begin(), out.end(), [](const GridLineName& x, const GridLineName& y) {
        return x.line < y.line;
    });
}

void build_tracks(Document& document, RenderItemId container, GridLayout& grid,
                  const LayoutConstraints& c) {
    const ElementStyle& s = render_tree::element_of(document, container).style;
    grid.container = container;
    const float w = c.content_width.value;
    grid.width = (w > 0 && significant(w)) ? w : 0.0f;
    grid.height_definite = c.height.kind == SizeValue::kLength && c.height.value >= kEps;
    grid.height = grid.height_definite ? c.height.value : 0.0f;
    // While an intrinsic width is measured, percentages of it count as 0.
    grid.column_gap = gap_value(s.column_gap, grid.width,
                                (c.flags & layout_flags::kMeasuring) == 0 && grid.width >= kEps);
    grid.row_gap = gap_value(s.row_gap, grid.height, grid.height_definite && grid.height >= kEps);

    const GridTrackList& list = s.grid_template_columns;
    const bool has_repeat = list.auto_index >= 0 && !list.auto_tracks.empty();
    // An intrinsic measure has no definite width: the group is laid out to
    // fit a max-width, to reach a min-width, or once.
    const bool measuring = (c.flags & layout_flags::kMeasuring) != 0;
    const auto definite = [](const SizeValue& v) { return v.kind == SizeValue::kLength; };
    int32_t repeats = 0;
    if (has_repeat) {
        const bool room_definite = !measuring || definite(c.max_width);
        repeats = auto_repeats(list, measuring ? 0.0f : grid.width, grid.column_gap,
                               !measuring ? grid.width : c.max_width.value, room_definite,
                               definite(c.min_width) ? c.min_width.value : 0.0f);
    }
    grid.width_definite = !measuring;
    grid.columns.clear();
    for (size_t i = 0; i <= list.tracks.size(); ++i) {
        if (has_repeat && static_cast<int32_t>(i) == list.auto_index) {
            for (int32_t k = 0; k < repeats; ++k) {
                for (const StyleTrack& t : list.auto_tracks)
                    grid.columns.push_back(track_of(t, true));
            }
        }
        if (i < list.tracks.size()) grid.columns.push_back(track_of(list.tracks[i], false));
    }
    for (GridTrack& t : grid.columns) t = column_track(grid, t);
    // The areas' template makes the explicit grid at least as large as it.
    const auto template_columns = static_cast<int32_t>(grid.columns.size());
    while (static_cast<int32_t>(grid.columns.size()) < s.grid_template_areas.columns) {
        grid.columns.push_back(column_track(
            grid, auto_track(s.grid_auto_columns,
                             static_cast<int32_t>(grid.columns.size()) - template_columns)));
    }
    grid.explicit_columns = static_cast<int32_t>(grid.columns.size());

    // The explicit rows, the auto-repeated group laid out to fit a definite
    // height or max-height, to reach a min-height, or once.
    const GridTrackList& rows = s.grid_template_rows;
    const bool rows_repeat = rows.auto_index >= 0 && !rows.auto_tracks.empty();
    int32_t row_repeats = 0;
    if (rows_repeat) {
        const bool room_definite = grid.height_definite || definite(c.max_height);
        row_repeats =
            auto_repeats(rows, grid.height_definite ? grid.height : 0.0f, grid.row_gap,
                         grid.height_definite ? grid.height : c.max_height.value, room_definite,
                         definite(c.min_height) ? c.min_height.value : 0.0f);
    }
    grid.row_sizes.clear();
    for (size_t i = 0; i <= rows.tracks.size(); ++i) {
        if (rows_repeat && static_cast<int32_t>(i) == rows.auto_index) {
            for (int32_t k = 0; k < row_repeats; ++k) {
                grid.row_sizes.insert(grid.row_sizes.end(), rows.auto_tracks.begin(),
                                      rows.auto_tracks.end());
            }
        }
        if (i < rows.tracks.size()) grid.row_sizes.push_back(rows.tracks[i]);
    }
    grid.explicit_rows =
        std::max(static_cast<int32_t>(grid.row_sizes.size()), s.grid_template_areas.rows);
    grid.min_height = definite(c.min_height) ? c.min_height.value : 0.0f;
    grid.max_height =
        definite(c.max_height) ? c.max_height.value : std::numeric_limits<float>::infinity();
    axis_line_names(list, has_repeat ? repeats : 0, s.grid_template_areas, true, grid.column_names);
    axis_line_names(rows, rows_repeat ? row_repeats : 0, s.grid_template_areas, false,
                    grid.row_names);
}

void collect_items(Document& document, const LayoutContext& context, RenderItemId container,
                   GridLayout& grid, const LayoutConstraints& c, FormattingContext& fc) {
    const std::vector<RenderItemId> children =
        render_arena::get(document.render, container).children;
    grid.items.clear();
    grid.positioned.clear();
    for (const RenderItemId child : children) {
        const ElementStyle& s = render_tree::element_of(document, child).style;
        if (out_of_flow(s)) {
            LayoutConstraints positioned = c;
            positioned.flags = 0;
            if (s.display != display_value::kNone) {
                render_layout::layout_positioned_child(document, context, {0, 0}, child, positioned,
                                                       fc);
                grid.positioned.push_back(child);
            }
            continue;
        }
        GridItem item;
        item.item = child;
        const ResolvedLines column =
            resolve_lines(s.grid_column, grid.explicit_columns, grid.column_names);
        const ResolvedLines row = resolve_lines(s.grid_row, grid.explicit_rows, grid.row_names);
        item.column = column.definite ? column.index : kAutoLine;
        item.column_span = column.span;
        item.row = row.definite ? row.index : kAutoLine;
        item.row_span = row.span;
        grid.items.push_back(item);
    }
    // Lines before the explicit grid add implicit tracks before it; every
    // index then counts from the first of them.
    int32_t first_column = 0, first_row = 0;
    for (const GridItem& i : grid.items) {
        if (i.column != kAutoLine) first_column = std::min(first_column, i.column);
        if (i.row != kAutoLine) first_row = std::min(first_row, i.row);
    }
    grid.leading_columns = -first_column;
    grid.leading_rows = -first_row;
    for (GridItem& i : grid.items) {
        i.column = i.column == kAutoLine ? -1 : checked_add(i.column, grid.leading_columns);
        i.row = i.row == kAutoLine ? -1 : checked_add(i.row, grid.leading_rows);
    }
    if (grid.leading_columns > 0) {
        const ElementStyle& cs = render_tree::element_of(document, container).style;
        std::vector<GridTrack> before;
        for (int32_t k = -grid.leading_columns; k < 0; ++k)
            before.push_back(column_track(grid, auto_track(cs.grid_auto_columns, k)));
        grid.columns.insert(grid.columns.begin(), before.begin(), before.end());
    }
    grid.explicit_columns = checked_add(grid.explicit_columns, grid.leading_columns);
    grid.explicit_rows = checked_add(grid.explicit_rows, grid.leading_rows);
    const auto order_of = [&](const GridItem& i) {
        return render_tree::element_of(document, i.item).style->order;
    };
    const auto less = [&](const GridItem& a, const GridItem& b) {
        return order_of(a) < order_of(b);
    };
    if (grid.items.size() < 21) {
        for (size_t i = 1; i < grid.items.size(); ++i) {
            const GridItem v = grid.items[i];
            size_t j = i;
            for (; j > 0 && less(v, grid.items[j - 1]); --j) grid.items[j] = grid.items[j - 1];
            grid.items[j] = v;
        }
    } else {
        platform::stable_sort(grid.items.begin(), grid.items.end(), less);
    }
}

void place_items(Document& document, RenderItemId container, GridLayout& grid) {
    const ElementStyle& cs = render_tree::element_of(document, container).style;
    const bool by_column = (cs.grid_auto_flow & grid_flow::kColumn) != 0;
    const bool dense = (cs.grid_auto_flow & grid_flow::kDense) != 0;
    // Placement runs along the flow: the major axis is the one that grows
    // (rows for row flow), the minor one is filled across first.
    struct Slot {
        int32_t major, major_span, minor, minor_span;
    };
    std::vector<Slot> slots;
    slots.reserve(grid.items.size());
    for (const GridItem& i : grid.items) {
        slots.push_back(by_column ? Slot{i.column, i.column_span, i.row, i.row_span}
                                  : Slot{i.row, i.row_span, i.column, i.column_span});
    }
    int32_t minors = std::max(1, by_column ? grid.explicit_rows : grid.explicit_columns);
    for (const Slot& i : slots)
        minors = std::max(minors, checked_add(std::max(0, i.minor), i.minor_span));

    Occupancy occ;
    int32_t next_fresh = 0;  // the first major line past every item placed
    for (const Slot& i : slots) {
        if (i.major < 0) continue;
        next_fresh = std::max(next_fresh, checked_add(i.major, i.major_span));
        if (i.minor >= 0) occ.mark(i.major, i.minor, i.major_span, i.minor_span);
    }
    // Items locked to a major line: the first free cells across it, past the
    // items this step put on that line before (from the start when dense).
    std::vector<std::pair<int32_t, int32_t>> locked_cursors;  // (major line, next minor)
    for (Slot& i : slots) {
        if (i.major < 0 || i.minor >= 0) continue;
        int32_t from = 0;
        auto cursor = std::find_if(locked_cursors.begin(), locked_cursors.end(),
                                   [&](const auto& c) { return c.first == i.major; });
        if (!dense && cursor != locked_cursors.end()) from = cursor->second;
        // Past the lines the template and the spans can make, the item goes
        // to the first cell over what is there.
        const int32_t limit = std::max(minors, kMaxPlacedLines);
        int32_t c = from;
        while (occ.budget > 0 && c + i.minor_span <= limit &&
               !occ.free_at(i.major, c, i.major_span, i.minor_span)) {
            c = checked_add(c, 1);
        }
        if (c + i.minor_span > limit) c = 0;
        i.minor = c;
        occ.mark(i.major, i.minor, i.major_span, i.minor_span);
        minors = std::max(minors, checked_add(c, i.minor_span));
        const int32_t after = checked_add(c, i.minor_span);
        if (cursor != locked_cursors.end())
            cursor->second = after;
        else
            locked_cursors.emplace_back(i.major, after);
    }
    int32_t cursor_major = 0, cursor_minor = 0;
    bool exhausted = false;
    for (Slot& i : slots) {
        if (i.major >= 0) continue;
        if (exhausted) {
            i.major = next_fresh;
            i.major_span = 1;
            i.minor = std::max(0, i.minor);
            next_fresh = checked_add(next_fresh, 1);
            continue;
        }
        if (i.minor >= 0) {
            if (dense)
                cursor_major = 0;
            else if (i.minor < cursor_minor)
                cursor_major = checked_add(cursor_major, 1);
            int32_t r = cursor_major;
            while (!occ.free_at(r, i.minor, i.major_span, i.minor_span)) {
                if (occ.budget <= 0) break;
                r = checked_add(r, 1);
            }
            i.major = r;
            cursor_major = r;
            cursor_minor = checked_add(i.minor, i.minor_span);
        } else {
            int32_t r = dense ? 0 : cursor_major, c = dense ? 0 : cursor_minor;
            for (;;) {
                if (c + i.minor_span > minors) {
                    c = 0;
                    r = checked_add(r, 1);
                    continue;
                }
                if (occ.free_at(r, c, i.major_span, i.minor_span) || occ.budget <= 0) break;
                ++c;
            }
            i.major = r;
            i.minor = c;
            cursor_major = r;
            cursor_minor = checked_add(c, i.minor_span);
        }
        if (occ.budget <= 0) exhausted = true;
        occ.mark(i.major, i.minor, i.major_span, i.minor_span);
        next_fresh = std::max(next_fresh, checked_add(i.major, i.major_span));
    }
    for (size_t k = 0; k < slots.size(); ++k) {
        GridItem& i = grid.items[k];
        const Slot& sl = slots[k];
        if (by_column) {
            i.column = sl.major;
            i.column_span = sl.major_span;
            i.row = sl.minor;
            i.row_span = sl.minor_span;
        } else {
            i.row = sl.major;
            i.row_span = sl.major_span;
            i.column = sl.minor;
            i.column_span = sl.minor_span;
        }
    }

    int32_t columns = std::max(1, grid.explicit_columns);
    int32_t rows = grid.explicit_rows;
    for (const GridItem& i : grid.items) {
        columns = std::max(columns, checked_add(i.column, i.column_span));
        rows = std::max(rows, checked_add(i.row, i.row_span));
    }
    while (static_cast<int32_t>(grid.columns.size()) < columns) {
        grid.columns.push_back(column_track(
            grid, auto_track(cs.grid_auto_columns,
                             static_cast<int32_t>(grid.columns.size()) - grid.explicit_columns)));
    }
    grid.rows.assign(rows, GridTrack{});
    for (const GridItem& i : grid.items) {
        for (int32_t c = i.column; c < i.column + i.column_span; ++c)
            grid.columns.at(c).occupied = true;
    }
    if (cs.grid_template_columns.auto_fit) {
        for (GridTrack& t : grid.columns) {
            if (t.repeated && !t.occupied) t.collapsed = true;
        }
    }
}

void measure_items(Document& document, const LayoutContext& context, GridLayout& grid,
                   const LayoutConstraints& c, FormattingContext& fc) {
    for (GridItem& i : grid.items) {
        const Element& e = render_tree::element_of(document, i.item);
        const ElementStyle& s = e.style;
        const CssLength& width = s.layout_width;
        const bool plain = is_fixed_length(width);
        i.width_given = plain;
        // The tracks are sized before the areas they make are known:
        // percentages of the item's margins and paddings count as 0 in its
        // contributions.
        if (plain) {
            render_layout::layout(document, {0, 0}, context, i.item,
                                  for_item(c, grid.width, nullptr, 0), &fc, 0);
            const RenderItem& laid = render_arena::get(document.render, i.item);
            i.percent_edges = render_layout::percent_edges(document, i.item, true);
            i.min_contribution = i.max_contribution = render_layout::without_percent_edges(
                document, i.item, laid.size.width + hsum(laid));
        } else {
            const LayoutResult r = render_layout::layout(
                document, {0, 0}, context, i.item,
                for_item(c, grid.width, nullptr, layout_flags::kMeasuring), &fc, 0);
            i.percent_edges = render_layout::percent_edges(document, i.item, true);
            i.max_contribution = r.preferred - i.percent_edges;
            i.min_contribution = r.minimum - i.percent_edges;
            if (is_replaced(e) && !width.is_predefined) i.min_contribution = 0;
            // Either contribution is held to a given max-width.
            const CssLength& most = s.max_width;
            if (is_fixed_length(most)) {
                const RenderItem& ri = render_arena::get(document.render, i.item);
                const float m =
                    hsum(ri) - i.percent_edges +
                    std::max(0.0f, length(most, grid.width) - (s.box_sizing == 1 ? hpb(ri) : 0.0f));
                i.max_contribution = std::min(i.max_contribution, m);
                i.min_contribution = std::min(i.min_contribution, m);
            }
        }
        i.min_content = i.min_contribution;
        i.min_width_auto = s.min_width.is_predefined;
        i.scrolls = s.overflow != overflow_value::kVisible && s.overflow != overflow_value::kClip;
        if (!i.min_width_auto) {
            const RenderItem& ri = render_arena::get(document.render, i.item);
            const float min =
                length(s.min_width, grid.width) - (s.box_sizing == 1 ? hpb(ri) : 0.0f);
            i.min_contribution = hsum(ri) - i.percent_edges + std::max(0.0f, min);
        }
    }
}

namespace {

// Which of a track's sizes a distribution over spanned tracks grows.
enum class Grows { kBase, kLimit };

// An item's place on one axis and its contributions to it: its minimum
// contribution (from its minimum size) and its min- and max-content ones.
struct Spanning {
    int32_t first = 0;
    int32_t span = 1;
    float least = 0;
    float min = 0;
    float max = 0;
};

bool intrinsic_min(const GridTrack& t) {
    return !t.collapsed && !is_length(t.sizing.min_kind);
}
bool content_min(const GridTrack& t) {
    const uint8_t mn = t.sizing.min_kind;
    return !t.collapsed && (mn == StyleTrack::kMinContent || mn == StyleTrack::kMaxContent);
}
bool max_content_min(const GridTrack& t) {
    return !t.collapsed && t.sizing.min_kind == StyleTrack::kMaxContent;
}
bool intrinsic_max(const GridTrack& t) {
    const uint8_t mx = t.sizing.max_kind;
    return !t.collapsed && (mx == StyleTrack::kAuto || mx == StyleTrack::kMinContent ||
                            mx == StyleTrack::kMaxContent || mx == StyleTrack::kFitContent);
}
bool max_content_max(const GridTrack& t) {
    const uint8_t mx = t.sizing.max_kind;
    return !t.collapsed && (mx == StyleTrack::kAuto || mx == StyleTrack::kMaxContent ||
                            mx == StyleTrack::kFitContent);
}

// Shares what `contribution` needs beyond the sizes of the tracks the item
// spans over those `affected` picks: equally, each stopping at its limit
// (a base at its growth limit, a growth limit where it is finite and was
// not first set by a spanning item); what is left goes past the limits to
// those `beyond` picks too, else to all affected ones. `planned` keeps,
// per track, the largest increase an item asks for; `increase` and `open`
// are room for the work.
void distribute(const std::vector<GridTrack>& cols, const Spanning& i, float contribution,
                float gap, Grows what, const std::vector<uint8_t>& growable,
                bool (*affected)(const GridTrack&), bool (*beyond)(const GridTrack&),
                std::vector<float>& planned, std::vector<float>& increase,
                std::vector<uint8_t>& open) {
    const auto first = static_cast<size_t>(i.first);
    const auto span = static_cast<size_t>(i.span);
    const auto size_of = [&](const GridTrack& t) {
        return what == Grows::kBase || t.limit_infinite ? t.base : t.limit;
    };
    float space = contribution - static_cast<float>(span - 1) * gap;
    for (size_t c = first; c < first + span; ++c) space -= size_of(cols[c]);
    if (space < kEps) return;
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const auto limit_of = [&](size_t c) {
        const GridTrack& t = cols[c];
        if (what == Grows::kBase) return t.limit_infinite ? kNone : t.limit;
        return t.limit_infinite || growable[c] != 0 ? kNone : t.limit;
    };
    const size_t n = span;
    increase.assign(n, 0.0f);
    open.assign(n, 0);
    size_t opened = 0;
    for (size_t k = 0; k < n; ++k) {
        open[k] = affected(cols[first + k]) ? 1 : 0;
        opened += open[k];
    }
    if (opened == 0) return;
    // Equal shares; a track whose room is below the share takes its room
    // and stops, and the rest is shared again.
    while (opened > 0 && space >= kEps) {
        const float share = space / static_cast<float>(opened);
        bool stopped = false;
        for (size_t k = 0; k < n; ++k) {
            if (open[k] == 0) continue;
            const float room = limit_of(first + k) - size_of(cols[first + k]) - increase[k];
            if (room < share) {
                const float add = std::max(0.0f, room);
                increase[k] += add;
                space -= add;
                open[k] = 0;
                --opened;
                stopped = true;
            }
        }
        if (stopped) continue;
        for (size_t k = 0; k < n; ++k) {
            if (open[k] != 0) increase[k] += share;
        }
        space = 0;
    }
    if (space >= kEps) {
        size_t past = 0;
        for (size_t k = 0; k < n; ++k) {
            const GridTrack& t = cols[first + k];
            past += affected(t) && beyond(t) ? 1 : 0;
        }
        size_t all = 0;
        for (size_t k = 0; k < n; ++k) all += affected(cols[first + k]) ? 1 : 0;
        for (size_t k = 0; k < n; ++k) {
            const GridTrack& t = cols[first + k];
            if (affected(t) && (past == 0 || beyond(t)))
                increase[k] += space / static_cast<float>(past == 0 ? all : past);
        }
    }
    for (size_t k = 0; k < n; ++k) planned[first + k] = std::max(planned[first + k], increase[k]);
}

// The minimum contribution of an item without an automatic minimum: its
// min-width with its edges, or its edges alone.
float without_automatic_minimum(const Document& document, const GridItem& i) {
    return i.min_width_auto && !i.width_given
               ? hsum(render_arena::get(document.render, i.item)) - i.percent_edges
               : i.min_contribution;
}

// The minimum contribution of an item in a column whose minimum is auto:
// its content's minimum, or its edges alone for a scroll container of an
// auto width and min-width, whose automatic minimum is 0.
float auto_minimum(const Document& document, const GridItem& i) {
    return i.scrolls ? without_automatic_minimum(document, i) : i.min_contribution;
}

// The minimum contribution of an item spanning several columns: its
// automatic minimum when it spans a column whose minimum is auto.
float minimum_contribution(const Document& document, const std::vector<GridTrack>& cols,
                           const GridItem& i) {
    for (int32_t c = i.column; c < i.column + i.column_span; ++c) {
        const GridTrack& t = cols[static_cast<size_t>(c)];
        if (!t.collapsed && t.sizing.min_kind == StyleTrack::kAuto)
            return auto_minimum(document, i);
    }
    return without_automatic_minimum(document, i);
}

bool crosses_fr(const std::vector<GridTrack>& tracks, int32_t first, int32_t span) {
    for (int32_t t = first; t < first + span; ++t) {
        if (is_fr(tracks.at(static_cast<size_t>(t)))) return true;
    }
    return false;
}

// Grows the tracks for items spanning several of them and no fr track,
// fewer tracks first: those of one span grow the tracks together, each
// track by the largest increase one of them asks for. Bases follow the
// minimum contributions, then those of min-content and max-content
// minimums the min-content ones, then those of max-content minimums the
// max-content ones; growth limits follow the min-content and then the
// max-content contributions.
void grow_for_spans(std::vector<GridTrack>& tracks, std::vector<Spanning>& items, float gap) {
    if (items.empty()) return;
    platform::stable_sort(items.begin(), items.end(),
                          [](const Spanning& a, const Spanning& b) { return a.span < b.span; });
    std::vector<uint8_t> growable(tracks.size(), 0), spanned(tracks.size(), 0);
    std::vector<float> planned(tracks.size(), 0.0f), increase;
    std::vector<uint8_t> open;
    for (size_t first = 0; first < items.size();) {
        size_t end = first;
        while (end < items.size() && items[end].span == items[first].span) ++end;
        // Only the limits this span's items set first may grow past them;
        // a track none of them spans keeps its sizes.
        std::fill(growable.begin(), growable.end(), 0);
        std::fill(spanned.begin(), spanned.end(), 0);
        for (size_t k = first; k < end; ++k) {
            const auto from = static_cast<size_t>(items[k].first);
            std::fill_n(spanned.begin() + static_cast<std::ptrdiff_t>(from),
                        static_cast<size_t>(items[k].span), uint8_t{1});
        }
        const auto round = [&](Grows what, bool (*affected)(const GridTrack&),
                               bool (*beyond)(const GridTrack&), float Spanning::*by) {
            std::fill(planned.begin(), planned.end(), 0.0f);
            for (size_t k = first; k < end; ++k) {
                distribute(tracks, items[k], items[k].*by, gap, what, growable, affected, beyond,
                           planned, increase, open);
            }
            for (size_t t = 0; t < tracks.size(); ++t) {
                GridTrack& track = tracks[t];
                if (!affected(track) || spanned[t] == 0) continue;
                if (what == Grows::kBase) {
                    track.base += planned[t];
                } else if (track.limit_infinite) {
                    // The first limit a spanning item gives: the track may
                    // grow past it for these items' max-content contributions.
                    track.limit = track.base + planned[t];
                    track.limit_infinite = false;
                    growable[t] = 1;
                } else {
                    track.limit += planned[t];
                }
            }
        };
        round(Grows::kBase, intrinsic_min, intrinsic_max, &Spanning::least);
        round(Grows::kBase, content_min, intrinsic_max, &Spanning::min);
        round(Grows::kBase, max_content_min, max_content_max, &Spanning::max);
        for (GridTrack& t : tracks) {
            if (!t.limit_infinite) t.limit = std::max(t.limit, t.base);
        }
        round(Grows::kLimit, intrinsic_max, intrinsic_max, &Spanning::min);
        round(Grows::kLimit, max_content_max, max_content_max, &Spanning::max);
        first = end;
    }
}

// An item crossing fr tracks shares what it needs beyond the other tracks
// it spans among the fr tracks whose minimum follows content, by their
// factors; each such base grows to at least its share (a length minimum
// stays).
void grow_fr_bases(std::vector<GridTrack>& tracks, int32_t first, int32_t span, float size,
                   float gap) {
    const auto grows = [](const GridTrack& t) { return is_fr(t) && intrinsic_min(t); };
    float space = size - static_cast<float>(span - 1) * gap;
    float flex = 0;
    for (int32_t t = first; t < first + span; ++t) {
        if (grows(tracks[t]))
            flex += tracks[t].flex;
        else
            space -= tracks[t].base;
    }
    if (flex <= 0 || space < kEps) return;
    for (int32_t t = first; t < first + span; ++t) {
        if (grows(tracks[t]))
            tracks[t].base = std::max(tracks[t].base, space * tracks[t].flex / flex);
    }
}

}  // namespace

LayoutResult size_columns(Document& document, RenderItemId container, GridLayout& grid) {
    const float w = grid.width;
    const float gap = grid.column_gap;
    std::vector<GridTrack>& cols = grid.columns;
    for (GridTrack& t : cols) {
        t.base = is_length(t.sizing.min_kind) ? length(t.sizing.min, w) : 0.0f;
        if (is_length(t.sizing.max_kind)) {
            t.limit = std::max(length(t.sizing.max, w), t.base);
            t.limit_infinite = false;
        }
    }
    for (const GridItem& i : grid.items) {
        if (i.column_span != 1) continue;
        GridTrack& t = cols.at(i.column);
        t.max_content = std::max(t.max_content, i.max_contribution);
        t.min_content = std::max(t.min_content, i.min_contribution);
        const uint8_t mn = t.sizing.min_kind, mx = t.sizing.max_kind;
        if (mn == StyleTrack::kAuto) t.base = std::max(t.base, auto_minimum(document, i));
        if (mn == StyleTrack::kMinContent) t.base = std::max(t.base, i.min_contribution);
        if (mn == StyleTrack::kMaxContent) t.base = std::max(t.base, i.max_contribution);
        if (mx == StyleTrack::kAuto || mx == StyleTrack::kMaxContent ||
            mx == StyleTrack::kFitContent) {
            t.limit = std::max(t.limit, i.max_contribution);
        }
        if (mx == StyleTrack::kMinContent) t.limit = std::max(t.limit, i.min_contribution);
    }
    // Single-span items make the limits of content-sized tracks finite.
    for (const GridItem& i : grid.items) {
        if (i.column_span == 1 && intrinsic_max(cols.at(i.column))) {
            cols[i.column].limit_infinite = false;
        }
    }
    for (GridTrack& t : cols) {
        if (!t.limit_infinite) t.limit = std::max(t.limit, t.base);
    }
    // Items spanning several tracks; those crossing an fr track grow only
    // the fr tracks' bases, by their min-width or width when that is a
    // length, else by their edges alone (their automatic minimum is 0).
    std::vector<Spanning> spanning;
    for (const GridItem& i : grid.items) {
        if (i.column_span < 2) continue;
        if (i.column < 0 || i.column + i.column_span > static_cast<int32_t>(cols.size())) {
            invariant_failed("render_layout::grid::size_columns: a span inside the columns");
        }
        if (crosses_fr(cols, i.column, i.column_span)) continue;
        // Its min-content contribution is held to its min-width.
        spanning.push_back({i.column, i.column_span, minimum_contribution(document, cols, i),
                            std::max(i.min_content, i.min_contribution), i.max_contribution});
    }
    grow_for_spans(cols, spanning, gap);
    for (const GridItem& i : grid.items) {
        if (i.column_span < 2 || !crosses_fr(cols, i.column, i.column_span)) continue;
        grow_fr_bases(cols, i.column, i.column_span, without_automatic_minimum(document, i), gap);
    }
    int32_t open = 0;
    bool any_fr = false;
    for (GridTrack& t : cols) {
        if (t.collapsed) {
            t.base = t.limit = 0;
            continue;
        }
        ++open;
        if (!is_length(t.sizing.max_kind) && !is_fr(t)) t.limit_infinite = false;
        // fit-content() grows to the max-content size, at most to its length.
        if (t.sizing.max_kind == StyleTrack::kFitContent)
            t.limit = std::min(t.limit, length(t.sizing.max, w));
        t.limit = std::max(t.base, t.limit);
        any_fr = any_fr || is_fr(t);
    }
    const float gaps = open > 1 ? static_cast<float>(open - 1) * gap : 0.0f;
    // The grid's intrinsic widths, from the tracks before free room is
    // shared: at its min-content width every track keeps its base size; at
    // its max-content width every track grows to its limit and every fr
    // track takes its factor of one fr size, the largest of each fr track's
    // max-content size, or its base when larger (a minmax() minimum), over
    // its factor (over 1 below a factor of 1).
    float fr_size = 0;
    for (const GridTrack& t : cols) {
        if (!t.collapsed && is_fr(t))
            fr_size = std::max(fr_size, std::max(t.max_content, t.base) / std::max(t.flex, 1.0f));
    }
    // An item spanning fr tracks asks for what its max-content width needs
    // beyond the other tracks it spans, over the factors it spans (whatever
    // its minimum, which only keeps it from growing the bases).
    for (const GridItem& i : grid.items) {
        if (i.column_span < 2 || !crosses_fr(cols, i.column, i.column_span)) continue;
        float rest = i.max_contribution - static_cast<float>(i.column_span - 1) * gap, flex = 0;
        for (int32_t c = i.column; c < i.column + i.column_span; ++c) {
            if (is_fr(cols[c]))
                flex += cols[c].flex;
            else
                rest -= cols[c].limit;
        }
        fr_size = std::max(fr_size, rest / std::max(flex, 1.0f));
    }
    LayoutResult widths;
    for (const GridTrack& t : cols) {
        if (t.collapsed) continue;
        widths.minimum += t.base;
        widths.preferred += is_fr(t) ? std::max(t.base, t.flex * fr_size) : t.limit;
    }
    widths.minimum += gaps;
    widths.preferred += gaps;
    const auto base_sum = [&] {
        float sum = 0;
        for (const GridTrack& t : cols) sum += t.base;
        return sum;
    };
    // Free width goes to the tracks below their limits in equal shares, to
    // the last fraction of a pixel.
    for (int pass = 0; pass < 8; ++pass) {
        const float free = w - base_sum() - gaps;
        if (free < kEps) break;
        int32_t growing = 0;
        for (const GridTrack& t : cols) {
            if (!is_fr(t) && !t.collapsed && t.base < t.limit - kEps) ++growing;
        }
        if (growing == 0) break;
        const float share = free / static_cast<float>(growing);
        for (GridTrack& t : cols) {
            if (!is_fr(t) && !t.collapsed && t.base < t.limit - kEps)
                t.base = std::min(t.base + share, t.limit);
        }
    }
    if (any_fr) {
        float others = 0;
        for (const GridTrack& t : cols) {
            if (!t.collapsed && !is_fr(t)) others += t.base;
        }
        resolve_fr(cols, w - gaps - others);
    }
    const ElementStyle& cs = render_tree::element_of(document, container).style;
    const uint32_t jc = cs.justify_content;
    // The positions run from the start side: left and right name physical
    // sides, the end and the start of a right-to-left grid.
    const bool at_end = jc == justify::kFlexEnd || jc == justify::kEnd ||
                        jc == (cs.direction == 1 ? justify::kLeft : justify::kRight);
    if (!any_fr &&
        (jc == justify::kNormal || jc == justify::kFlexStart || jc == justify::kStretch)) {
        const float free = w - gaps - base_sum();
        int32_t autos = 0;
        for (const GridTrack& t : cols) {
            if (!t.collapsed && t.sizing.max_kind == StyleTrack::kAuto) ++autos;
        }
        if (significant(free) && free > 0 && autos > 0) {
            for (GridTrack& t : cols) {
                if (!t.collapsed && t.sizing.max_kind == StyleTrack::kAuto)
                    t.base += free / static_cast<float>(autos);
            }
        }
    }
    float open_sum = 0;
    for (const GridTrack& t : cols) {
        if (!t.collapsed) open_sum += t.base;
    }
    const float free = w - (open_sum + gaps);
    float offset = 0, spacing = 0;
    if (significant(free) && free < 0 && open > 0) {
        // Tracks wider than the grid overflow it on the start side when
        // centred or at the end; a distribution falls back to the start.
        if (jc == justify::kCenter) offset = free / 2;
        if (at_end) offset = free;
    } else if (significant(free) && open > 0) {
        const float n = static_cast<float>(open);
        if (at_end) offset = free;
        switch (jc) {
            case justify::kCenter:
                offset = free / 2;
                break;
            case justify::kSpaceBetween:
                spacing = open > 1 ? free / (n - 1) : 0;
                break;
            case justify::kSpaceAround:
                spacing = free / n;
                offset = spacing / 2;
                break;
            case justify::kSpaceEvenly:
                offset = spacing = free / (n + 1);
                break;
            default:
                break;
        }
    }
    grid.column_positions.assign(cols.size() + 1, 0);
    float at = offset;
    bool first = true;
    float end = offset;
    for (size_t c = 0; c < cols.size(); ++c) {
        if (cols[c].collapsed) {
            grid.column_positions[c] = first ? at : at + gap + spacing;
            continue;
        }
        if (!first) at += gap + spacing;
        grid.column_positions[c] = at;
        at += cols[c].base;
        end = at;
        first = false;
    }
    grid.column_positions[cols.size()] = end;

    return widths;
}

namespace {

float column_area(const GridLayout& grid, const GridItem& i) {
    const int32_t last = i.column + i.column_span - 1;
    return grid.column_positions.at(last) + grid.columns.at(last).base -
           grid.column_positions.at(i.column);
}

float row_area(const GridLayout& grid, const GridItem& i) {
    const int32_t last = i.row + i.row_span - 1;
    return grid.row_positions.at(last) + grid.rows.at(last).base - grid.row_positions.at(i.row);
}

// A row's ascent (or descent) before any item shares it: the largest of
// the items' own is taken, however small.
constexpr float kNoBaseline = -std::numeric_limits<float>::infinity();

// The room a baseline-aligned item needs beyond its margin box to sit on
// its row's shared baseline: above it for a first baseline, below it for a
// last one.
float baseline_shim(const GridLayout& grid, const GridItem& i) {
    if (i.shares == GridItem::Shares::kFirst) return grid.row_ascent.at(i.row) - i.baseline;
    if (i.shares == GridItem::Shares::kLast)
        return grid.row_descent.at(i.row + i.row_span - 1) - (i.outer_height - i.last_baseline);
    return 0;
}

// A grid's baseline item as `RenderItem::baseline_child` holds it, and
// whether it gives its last baseline.
struct BaselineChild {
    uint32_t index = 0;
    bool last = false;
};

// An item as one more than its index among the container's children; 0
// when it is not among them.
uint32_t child_number(const Document& document, RenderItemId container, RenderItemId item) {
    const std::vector<RenderItemId>& children =
        render_arena::get(document.render, container).children;
    for (size_t k = 0; k < children.size(); ++k) {
        if (children[k] == item) return static_cast<uint32_t>(k + 1);
    }
    return 0;
}

}  // namespace

// The constraints of an item laid out `width` wide in an area `area` wide:
// percentages of its margins and paddings are of the area.
LayoutConstraints in_area(const LayoutConstraints& c, float width, const float* height,
                          uint32_t flags, float area) {
    LayoutConstraints out = for_item(c, width, height, flags);
    out.edge_base = area;
    return out;
}

void layout_items(Document& document, const LayoutContext& context, RenderItemId container,
                  GridLayout& grid, const LayoutConstraints& c, FormattingContext& fc) {
    const uint32_t items_justify =
        render_tree::element_of(document, container).style->justify_items;
    const uint32_t items_align = render_tree::element_of(document, container).style->align_items;
    grid.row_ascent.clear();
    grid.row_descent.clear();
    for (GridItem& i : grid.items) {
        const ElementStyle& s = render_tree::element_of(document, i.item).style;
        const float area = column_area(grid, i);
        const bool auto_margin = s.margin_left.is_predefined || s.margin_right.is_predefined;
        const uint32_t js = used_self(s.justify_self, items_justify);
        const bool image = render_layout::replaced_size_is_auto(document, i.item, true);
        // An image keeps its own width unless it is stretched.
        if (!render_layout::size_is_auto(document, i.item, true) ||
            (image && (auto_margin || !stretched(document, i.item, js, true)))) {
            render_layout::layout(document, {0, 0}, context, i.item, for_item(c, area, nullptr, 0),
                                  &fc, 0);
        } else {
            render_layout::resolve_edges(document, i.item, area);
            const RenderItem& ri = render_arena::get(document.render, i.item);
            const float extras =
                ri.margin.left + ri.margin.right + (s.box_sizing == 1 ? 0.0f : hpb(ri));
            // An auto margin, like an alignment other than stretch, leaves the
            // item at its max-content width.
            // Aligned otherwise, it takes its fit-content width: its max-content
            // width within the area, never below its min-content width, with
            // percentages of its edges taken of the area.
            float room = area;
            if (!stretches(js) || auto_margin) {
                const float edges = render_layout::percent_edges(document, i.item, true);
                room = std::min(i.max_contribution + edges, std::max(i.min_content + edges, area));
            }
            render_layout::layout(
                document, {0, 0}, context, i.item,
                in_area(c, room - extras, nullptr, layout_flags::kWidthImposed, area), &fc, 0);
        }
        const RenderItem& laid = render_arena::get(document.render, i.item);
        i.outer_width = laid.size.width + hsum(laid);
        i.outer_height = laid.size.height + vsum(laid);
        // Items of one row aligned by their first baselines share one.
        const uint32_t as = s.align_self == align::kAuto ? items_align : s.align_self;
        i.shares = GridItem::Shares::kNone;
        // An item with an auto margin on the column axis takes no part.
        if ((as & 0xff) != align::kBaseline || s.margin_top.is_predefined ||
            s.margin_bottom.is_predefined)
            continue;
        // An item over several rows shares its first row's first baseline,
        // or its last row's last baseline.
        if ((as & align::kLastBaselineFlag) == 0) {
            i.shares = GridItem::Shares::kFirst;
            i.baseline = render_tree::first_baseline(document, i.item);
            if (grid.row_ascent.size() <= static_cast<size_t>(i.row))
                grid.row_ascent.resize(static_cast<size_t>(i.row) + 1, kNoBaseline);
            grid.row_ascent[i.row] = std::max(grid.row_ascent[i.row], i.baseline);
        } else {
            i.shares = GridItem::Shares::kLast;
            i.last_baseline = render_tree::last_baseline(document, i.item);
            const auto r = static_cast<size_t>(i.row + i.row_span - 1);
            if (grid.row_descent.size() <= r) grid.row_descent.resize(r + 1, kNoBaseline);
            grid.row_descent[r] = std::max(grid.row_descent[r], i.outer_height - i.last_baseline);
        }
    }
}

// The item a grid takes its baseline from: of the items in its first
// occupied row, the first aligned by its first baseline, else the first
// aligned in that one row by its last (they share one), else the first in grid
// order (along the row, then order-modified document order), as one more
// than its index among the children; 0 for none. `last` tells whether that
// item gives its last baseline.
BaselineChild baseline_child(const Document& document, RenderItemId container,
                             const GridLayout& grid) {
    // Items sharing a first baseline come before those sharing a last one.
    const auto part = [](const GridItem& i) {
        return i.shares == GridItem::Shares::kFirst                     ? 0
               : i.shares == GridItem::Shares::kLast && i.row_span == 1 ? 1
                                                                        : 2;
    };
    const GridItem* best = nullptr;
    const auto before = [&](const GridItem& a, const GridItem& b) {
        if (a.row != b.row) return a.row < b.row;
        if (part(a) != part(b)) return part(a) < part(b);
        return a.column < b.column;
    };
    for (const GridItem& i : grid.items) {
        if (!best || before(i, *best)) best = &i;
    }
    if (!best) return {};
    return {child_number(document, container, best->item), part(*best) == 1};
}

// The item a grid takes its last baseline from, as `baseline_child` the
// first, from the end: of the items reaching its last occupied row, the
// last aligned by its last baseline along that row, else the last aligned
// in that one row by its first, else the last in grid order. `last` tells
// whether that item gives its last baseline.
BaselineChild last_baseline_child(const Document& document, RenderItemId container,
                                  const GridLayout& grid) {
    const auto end_row = [](const GridItem& i) { return i.row + i.row_span - 1; };
    const auto part = [](const GridItem& i) {
        return i.shares == GridItem::Shares::kLast                       ? 0
               : i.shares == GridItem::Shares::kFirst && i.row_span == 1 ? 1
                                                                         : 2;
    };
    const GridItem* best = nullptr;
    const auto over = [&](const GridItem& a, const GridItem& b) {
        if (end_row(a) != end_row(b)) return end_row(a) > end_row(b);
        if (part(a) != part(b)) return part(a) < part(b);
        return a.column >= b.column;
    };
    for (const GridItem& i : grid.items) {
        if (!best || over(i, *best)) best = &i;
    }
    if (!best) return {};
    return {child_number(document, container, best->item), part(*best) != 1};
}

void size_rows(Document& document, RenderItemId container, GridLayout& grid) {
    const ElementStyle& s = render_tree::element_of(document, container).style;
    const float h = grid.height;
    const float gap = grid.row_gap;
    std::vector<GridTrack>& rows = grid.rows;
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r] = row_track(s, grid, static_cast<int32_t>(r));
        GridTrack& t = rows[r];
        t.base = is_length(t.sizing.min_kind) ? length(t.sizing.min, h) : 0.0f;
        t.limit_infinite = !is_length(t.sizing.max_kind);
        t.limit = t.limit_infinite ? 0.0f : std::max(t.base, length(t.sizing.max, h));
    }
    // An item in one row raises its base where the minimum follows content
    // (to at most a length maximum) and its limit where the maximum does.
    const auto fits = [](GridTrack& t, float height) {
        if (intrinsic_min(t))
            t.base =
                std::max(t.base, is_length(t.sizing.max_kind) ? std::min(height, t.limit) : height);
        if (intrinsic_max(t)) {
            t.limit = t.limit_infinite ? height : std::max(t.limit, height);
            t.limit_infinite = false;
        }
    };
    for (const GridItem& i : grid.items) {
        if (i.row_span == 1) fits(rows.at(i.row), i.outer_height);
    }
    // A baseline-aligned item in one row is moved to the row's baseline.
    for (const GridItem& i : grid.items) {
        if (i.row_span == 1 && i.shares != GridItem::Shares::kNone)
            fits(rows.at(i.row), i.outer_height + baseline_shim(grid, i));
    }
    for (GridTrack& t : rows) {
        if (!t.limit_infinite) t.limit = std::max(t.limit, t.base);
    }
    // Items spanning several rows, as for the columns; those crossing an fr
    // row grow the fr rows.
    std::vector<Spanning> spanning;
    for (const GridItem& i : grid.items) {
        if (i.row_span < 2 || crosses_fr(rows, i.row, i.row_span)) continue;
        // A baseline-aligned item is moved to its row's baseline.
        const float shim = baseline_shim(grid, i);
        const float h = i.outer_height + shim;
        spanning.push_back({i.row, i.row_span, h, h, h});
    }
    grow_for_spans(rows, spanning, gap);
    for (const GridItem& i : grid.items) {
        if (i.row_span < 2 || !crosses_fr(rows, i.row, i.row_span)) continue;
        // As for the columns: without a height its min-height counts, and
        // an auto one leaves the edges alone.
        const ElementStyle& is = render_tree::element_of(document, i.item).style;
        float least = i.outer_height;
        if (!is_fixed_length(is.height) &&
            (is.min_height.is_predefined || is_fixed_length(is.min_height))) {
            const RenderItem& ri = render_arena::get(document.render, i.item);
            least = vsum(ri);
            if (!is.min_height.is_predefined)
                least += std::max(0.0f, length(is.min_height, grid.height) -
                                            (is.box_sizing == 1 ? vpb(ri) : 0.0f));
        }
        grow_fr_bases(rows, i.row, i.row_span, least, gap);
    }
    for (GridTrack& t : rows) {
        if (t.limit_infinite) t.limit = t.base;
        t.limit = std::max(t.limit, t.base);
    }
    const float gaps = rows.size() > 1 ? static_cast<float>(rows.size() - 1) * gap : 0.0f;
    // Rows grow to their limits: all the way without a definite height,
    // else by equal shares of the free height.
    if (!grid.height_definite) {
        for (GridTrack& t : rows) {
            if (!is_fr(t)) t.base = t.limit;
        }
    } else {
        for (int pass = 0; pass < 8; ++pass) {
            float sum = gaps;
            int32_t growing = 0;
            for (const GridTrack& t : rows) {
                sum += t.base;
                if (!is_fr(t) && t.base < t.limit - kEps) ++growing;
            }
            if (growing == 0 || h - sum < kEps) break;
            const float share = (h - sum) / static_cast<float>(growing);
            for (GridTrack& t : rows) {
                if (!is_fr(t) && t.base < t.limit - kEps)
                    t.base = std::min(t.base + share, t.limit);
            }
        }
    }
    // Without a definite height, one fr is the largest of the fr rows'
    // bases over their factors and of what each item in fr rows needs
    // beyond the other rows it spans over the factors it spans (a factor,
    // or a sum of them, below 1 counts as 1); a baseline-aligned item needs
    // its room to the shared baseline as well. Rows that would end below a
    // min-height or past a max-height share that height instead.
    const bool fr_rows = std::any_of(rows.begin(), rows.end(), is_fr);
    bool fr_resolved = grid.height_definite;
    float fr_room = h;
    if (fr_rows && !grid.height_definite) {
        float fr_size = 0;
        for (const GridTrack& t : rows) {
            if (is_fr(t)) fr_size = std::max(fr_size, t.base / std::max(t.flex, 1.0f));
        }
        for (const GridItem& i : grid.items) {
            float rest = i.outer_height + baseline_shim(grid, i) -
                         static_cast<float>(i.row_span - 1) * gap,
                  flex = 0;
            for (int32_t r = i.row; r < i.row + i.row_span; ++r) {
                const GridTrack& t = rows.at(r);
                if (is_fr(t))
                    flex += t.flex;
                else
                    rest -= t.base;
            }
            if (flex > 0) fr_size = std::max(fr_size, rest / std::max(flex, 1.0f));
        }
        float total = gaps;
        for (const GridTrack& t : rows)
            total += is_fr(t) ? std::max(t.base, t.flex * fr_size) : t.base;
        if (grid.min_height >= kEps && exceeds(grid.min_height, total)) {
            fr_resolved = true;
            fr_room = grid.min_height;
        } else if (exceeds(total, grid.max_height)) {
            fr_resolved = true;
            fr_room = grid.max_height;
        } else {
            for (GridTrack& t : rows) {
                if (is_fr(t)) t.base = std::max(t.base, t.flex * fr_size);
            }
        }
    }
    if (fr_resolved && fr_rows) {
        float others = 0;
        for (const GridTrack& t : rows) others += is_fr(t) ? 0.0f : t.base;
        resolve_fr(rows, fr_room - gaps - others);
    }
    // Without a definite height a min-height is the room the rows align in.
    const float room = grid.height_definite ? h : grid.min_height;
    float sum = 0;
    for (const GridTrack& t : rows) sum += t.base;
    const float free = room - (sum + gaps);
    float offset = 0, spacing = 0;
    const uint32_t ac = s.align_content;
    if (free <= -kEps && !rows.empty() && grid.height_definite) {
        // Rows taller than the grid overflow it on the start side when
        // centred or at the end.
        if (ac == content::kCenter) offset = free / 2;
        if (ac == content::kFlexEnd || ac == content::kEnd) offset = free;
    } else if (free > 0) {
        if (ac == content::kStretch) {
            int32_t autos = 0;
            for (const GridTrack& t : rows) autos += t.sizing.max_kind == StyleTrack::kAuto ? 1 : 0;
            if (free >= kEps && autos > 0) {
                for (GridTrack& t : rows) {
                    if (t.sizing.max_kind == StyleTrack::kAuto)
                        t.base += free / static_cast<float>(autos);
                }
            }
        } else if (free >= kEps) {
            const float n = static_cast<float>(rows.size());
            switch (ac) {
                case content::kFlexEnd:
                case content::kEnd:
                    offset = free;
                    break;
                case content::kCenter:
                    offset = free / 2;
                    break;
                case content::kSpaceBetween:
                    spacing = rows.size() > 1 ? free / (n - 1) : 0;
                    break;
                case content::kSpaceAround:
                    spacing = rows.empty() ? 0 : free / n;
                    offset = spacing / 2;
                    break;
                case content::kSpaceEvenly:
                    offset = spacing = free / (n + 1);
                    break;
                default:
                    break;
            }
        }
    }
    grid.row_positions.assign(rows.size() + 1, 0);
    float at = offset;
    for (size_t r = 0; r < rows.size(); ++r) {
        grid.row_positions[r] = at;
        at += rows[r].base + gap + spacing;
    }
    grid.row_positions[rows.size()] = rows.empty() ? 0.0f : at - gap - spacing;
}

namespace {

// A stretched item taller than its rows' area takes the area's height
// unless an automatic minimum holds it at its content's: a min-height of
// auto on an item of visible overflow in a row of an auto minimum whose
// maximum is not a length (a length maximum caps that minimum).
bool shrinks_to_area(const GridLayout& grid, const GridItem& i, const ElementStyle& s) {
    if (!s.min_height.is_predefined || !s.max_height.is_predefined) return false;
    // Over several rows of which one is an fr row, the automatic minimum is 0.
    if (i.row_span > 1 && crosses_fr(grid.rows, i.row, i.row_span)) return true;
    if (s.overflow == overflow_value::kVisible || s.overflow == overflow_value::kClip) {
        for (int32_t r = i.row; r < i.row + i.row_span; ++r) {
            const StyleTrack& t = grid.rows.at(r).sizing;
            if (t.min_kind == StyleTrack::kAuto && !is_length(t.max_kind)) return false;
        }
    }
    return true;
}

}  // namespace

void align_items(Document& document, const LayoutContext& context, RenderItemId container,
                 GridLayout& grid, const LayoutConstraints& c, FormattingContext& fc) {
    const ElementStyle& cs = render_tree::element_of(document, container).style;
    const uint32_t items_align = cs.align_items;
    const uint32_t items_justify = cs.justify_items;
    const bool rtl = cs.direction == 1;
    for (GridItem& i : grid.items) {
        const ElementStyle& s = render_tree::element_of(document, i.item).style;
        const uint32_t as = used_self(s.align_self, items_align);
        const uint32_t js = used_self(s.justify_self, items_justify);
        const float area_w = column_area(grid, i);
        const float area_h = row_area(grid, i);
        const bool auto_top = s.margin_top.is_predefined,
                   auto_bottom = s.margin_bottom.is_predefined;
        // The width an item was laid out at is imposed again, but for an
        // image's of its own (its height may change it through the ratio).
        const bool own_width = render_layout::replaced_size_is_auto(document, i.item, true) &&
                               (s.margin_left.is_predefined || s.margin_right.is_predefined ||
                                !stretched(document, i.item, js, true));
        const uint32_t width_flag = own_width ? 0 : layout_flags::kWidthImposed;
        if (!s.height.is_predefined &&
            (s.height.unit == css_unit::kPercent || s.height.unit == css_unit::kCalc)) {
            // A percentage height is of the grid area's height, known only now.
            const RenderItem& ri = render_arena::get(document.render, i.item);
            const float width =
                own_width ? area_w : ri.size.width + (s.box_sizing == 1 ? hpb(ri) : 0.0f);
            render_layout::layout(document, {0, 0}, context, i.item,
                                  in_area(c, width, &area_h, width_flag, area_w), &fc, 0);
            const RenderItem& laid = render_arena::get(document.render, i.item);
            i.outer_width = laid.size.width + hsum(laid);
            i.outer_height = laid.size.height + vsum(laid);
        } else if (stretched(document, i.item, as, false) && !auto_top && !auto_bottom &&
                   render_layout::size_is_auto(document, i.item, false) &&
                   (i.outer_height < area_h - kEps ||
                    (i.outer_height > area_h + kEps && shrinks_to_area(grid, i, s)))) {
            const RenderItem& ri = render_arena::get(document.render, i.item);
            const bool border_box = s.box_sizing == 1;
            const float width = own_width ? area_w : ri.size.width + (border_box ? hpb(ri) : 0.0f);
            const float height = std::max(0.0f, area_h - vsum(ri)) + (border_box ? vpb(ri) : 0.0f);
            render_layout::layout(
                document, {0, 0}, context, i.item,
                in_area(c, width, &height, width_flag | layout_flags::kHeightImposed, area_w), &fc,
                0);
            const RenderItem& laid = render_arena::get(document.render, i.item);
            i.outer_width = laid.size.width + hsum(laid);
            i.outer_height = laid.size.height + vsum(laid);
        }
        // Auto margins take the room left in the area before any alignment.
        const auto margins_offset = [](bool first_auto, bool second_auto, float room) {
            return std::max(0.0f, first_auto ? (second_auto ? room / 2 : room) : 0.0f);
        };
        // Across, the offsets run from the start side: the right one in a
        // right-to-left grid, whose right margin is then the start one.
        const bool auto_start = (rtl ? s.margin_right : s.margin_left).is_predefined,
                   auto_end = (rtl ? s.margin_left : s.margin_right).is_predefined;
        const float room_x = area_w - i.outer_width, room_y = area_h - i.outer_height;
        const float dx = auto_start || auto_end ? margins_offset(auto_start, auto_end, room_x)
                         : room_x < 0 && safe_alignment(s.justify_self, items_justify)
                             ? 0.0f
                             : self_offset(justify_in(js, s.direction, cs.direction), room_x);
        float dy = auto_top || auto_bottom ? margins_offset(auto_top, auto_bottom, room_y)
                   : stretches(as) || (room_y < 0 && safe_alignment(s.align_self, items_align))
                       ? 0.0f
                       : self_offset(as, room_y);
        if (i.shares == GridItem::Shares::kFirst && !auto_top && !auto_bottom)
            dy = grid.row_ascent.at(i.row) - i.baseline;
        if (i.shares == GridItem::Shares::kLast && !auto_top && !auto_bottom)
            dy = area_h - grid.row_descent.at(i.row + i.row_span - 1) - i.last_baseline;
        RenderItem& ri = render_arena::get(document.render, i.item);
        const float start = grid.column_positions.at(i.column) + dx;
        ri.pos = {
            (rtl ? grid.width - start - i.outer_width : start) + ri.margin.left + ri.padding.left +
                ri.border.left,
            grid.row_positions.at(i.row) + dy + ri.margin.top + ri.padding.top + ri.border.top};
        // A relatively positioned item moves by its offsets from where the
        // grid puts it, against its area.
        render_layout::apply_relative_offset(document, i.item, area_w, area_h);
    }
}

namespace {

// The lines of an absolutely positioned child's area on one axis, as
// indices into the track positions (0 the first implicit line); -1 stands
// for the padding edge: an auto line, a span with no line to count from,
// or a line the grid does not have.
struct AreaLines {
    int32_t start = -1;
    int32_t end = -1;
};

AreaLines area_lines(const GridLinePlacement& p, int32_t explicit_count, int32_t leading,
                     size_t tracks, const std::vector<GridLineName>& names) {
    const ResolvedLines r = resolve_lines(p, explicit_count, names);
    if (!r.definite) return {};
    const auto inside = [&](int64_t line) {
        const int64_t k = line + leading;
        return k >= 0 && k <= static_cast<int64_t>(tracks) ? static_cast<int32_t>(k) : -1;
    };
    // resolve_lines gives a line beside an auto one a span of 1.
    AreaLines out;
    if (!p.start.is_auto()) out.start = inside(r.index);
    if (!p.end.is_auto()) out.end = inside(static_cast<int64_t>(r.index) + r.span);
    return out;
}

// Where line k starts the tracks after it and ends those before it.
float start_of_line(const std::vector<float>& positions, int32_t k) {
    return positions.at(static_cast<size_t>(k));
}
float end_of_line(const std::vector<float>& positions, const std::vector<GridTrack>& tracks,
                  int32_t k) {
    if (k == 0) return positions.at(0);
    return positions.at(static_cast<size_t>(k - 1)) + tracks.at(static_cast<size_t>(k - 1)).base;
}

}  // namespace

void place_positioned_areas(Document& document, RenderItemId container, const GridLayout& grid) {
    if (grid.positioned.empty()) return;
    const ElementStyle& cs = render_tree::element_of(document, container).style;
    const bool rtl = cs.direction == 1;
    constexpr float kPaddingEdge = std::numeric_limits<float>::infinity();
    for (const RenderItemId child : grid.positioned) {
        const ElementStyle& s = render_tree::element_of(document, child).style;
        const AreaLines across =
            area_lines(s.grid_column, grid.explicit_columns - grid.leading_columns,
                       grid.leading_columns, grid.columns.size(), grid.column_names);
        const AreaLines down = area_lines(s.grid_row, grid.explicit_rows - grid.leading_rows,
                                          grid.leading_rows, grid.rows.size(), grid.row_names);
        // The positions run from the start side: from the right edge of a
        // right-to-left grid's content box.
        const auto x = [&](float at) { return rtl ? grid.width - at : at; };
        const float from = across.start < 0 ? (rtl ? kPaddingEdge : -kPaddingEdge)
                                            : x(start_of_line(grid.column_positions, across.start));
        const float to = across.end < 0
                             ? (rtl ? -kPaddingEdge : kPaddingEdge)
                             : x(end_of_line(grid.column_positions, grid.columns, across.end));
        GridArea area;
        area.item = child;
        area.left = rtl ? to : from;
        area.right = rtl ? from : to;
        area.top = down.start < 0 ? -kPaddingEdge : start_of_line(grid.row_positions, down.start);
        area.bottom =
            down.end < 0 ? kPaddingEdge : end_of_line(grid.row_positions, grid.rows, down.end);
        document.render.grid_areas[child.index] = area;
    }
}

flex::StaticShares static_position_shares(const ElementStyle& cs, const ElementStyle& s) {
    // Offsets in an area of size 1 from its start side.
    const float justify = self_offset(
        justify_in(used_self(s.justify_self, cs.justify_items), s.direction, cs.direction), 1.0f);
    return {cs.direction == 1 ? 1.0f - justify : justify,
            self_offset(used_self(s.align_self, cs.align_items), 1.0f)};
}

namespace {

// Whether the columns laid out at a width differ from those of the
// intrinsic widths: an auto-repeated group, or a percentage of the width
// in a track (explicit or implicit) or the gap.
bool columns_depend_on_width(const ElementStyle& s) {
    const GridTrackList& list = s.grid_template_columns;
    if (list.auto_index >= 0) return true;
    const auto of_width = [](const CssLength& l) {
        return l.unit == css_unit::kPercent || l.unit == css_unit::kCalc;
    };
    if (!s.column_gap.is_predefined && of_width(s.column_gap)) return true;
    const auto any_of_width = [&](const std::vector<StyleTrack>& tracks) {
        for (const StyleTrack& t : tracks) {
            if ((t.min_kind == StyleTrack::kLength && of_width(t.min)) ||
                ((t.max_kind == StyleTrack::kLength || t.max_kind == StyleTrack::kFitContent) &&
                 of_width(t.max))) {
                return true;
            }
        }
        return false;
    };
    // The implicit columns too.
    return any_of_width(list.tracks) || any_of_width(s.grid_auto_columns.tracks);
}

}  // namespace

LayoutResult layout_content(Document& document, const LayoutContext& context,
                            RenderItemId container, const LayoutConstraints& constraints,
                            FormattingContext& fc) {
    LayoutConstraints c = constraints;
    if (c.height.is_auto()) c.height.value = 0;
    // The intrinsic widths come from the columns of an indefinite width; when
    // those differ from the columns laid out, they are found first on their
    // own.
    std::optional<LayoutResult> intrinsic;
    if ((c.flags & layout_flags::kMeasuring) == 0 &&
        columns_depend_on_width(render_tree::element_of(document, container).style)) {
        LayoutConstraints m = c;
        m.flags |= layout_flags::kMeasuring;
        GridLayout probe;
        build_tracks(document, container, probe, m);
        collect_items(document, context, container, probe, m, fc);
        place_items(document, container, probe);
        measure_items(document, context, probe, m, fc);
        intrinsic = size_columns(document, container, probe);
    }
    GridLayout grid;
    build_tracks(document, container, grid, c);
    collect_items(document, context, container, grid, c, fc);
    place_items(document, container, grid);
    measure_items(document, context, grid, c, fc);
    const LayoutResult widths = size_columns(document, container, grid);
    layout_items(document, context, container, grid, c, fc);
    size_rows(document, container, grid);
    const float height = grid.row_positions.back();
    if (!grid.height_definite &&
        has_percent_rows(render_tree::element_of(document, container).style)) {
        // Percentages of an indefinite height count as auto (and a gap as 0)
        // while the height is found; the rows are then sized again against the
        // height found, which stays the container's.
        grid.height = height;
        grid.height_definite = true;
        grid.row_gap =
            gap_value(render_tree::element_of(document, container).style->row_gap, height, true);
        size_rows(document, container, grid);
    }
    align_items(document, context, container, grid, c, fc);
    place_positioned_areas(document, container, grid);
    RenderItem& ci = render_arena::get(document.render, container);
    ci.size.height = height;
    const BaselineChild by = baseline_child(document, container, grid);
    ci.baseline_child = by.index;
    ci.baseline_child_last = by.last;
    const BaselineChild last = last_baseline_child(document, container, grid);
    const size_t from_end = last.index == 0 ? 0 : ci.children.size() + 1 - last.index;
    ci.last_baseline_child =
        from_end <= std::numeric_limits<uint16_t>::max() ? static_cast<uint16_t>(from_end) : 0;
    ci.last_baseline_child_first = !last.last;
    return intrinsic.value_or(widths);
}

}  // namespace vireolay::render_layout::grid
