#pragma once

// Flex layout: flex items with their base and hypothetical sizes, order,
// line breaking, flexible lengths, line placement with align-content,
// justify-content with auto margins, and cross-axis alignment.

#include <cstdint>
#include <vector>

#include "vireolay/render_layout/render_layout.h"

namespace vireolay::render_layout::flex {

enum class Violation : uint8_t { kNone, kInflexible, kMin, kMax };

struct FlexItem {
    RenderItemId item;
    float base_size = 0;  // all sizes are outer sizes on the main axis
    float min_size = 0;
    float min_contribution = 0;  // its min-content contribution to a row container's width
    // Its max-content contribution to a row container's width when that is
    // not its hypothetical size (a flex-basis length, a width taken of the
    // container's); negative otherwise.
    float max_contribution = -1;
    float target_size = 0;  // hypothetical, then target, then used
    // The part of its outer width that percentages of its margins and
    // paddings make, which the container's own widths leave out.
    float percent_edges = 0;
    uint32_t grow = 0;  // thousandths
    uint32_t shrink = 0;
    float scaled_shrink = 0;
    int32_t order = 0;
    int32_t index = 0;
    uint32_t align = 0;  // used align-self with its last-baseline flag
    float max_size = 0;
    bool has_max = false;
    float main_start_margin = 0;
    float main_end_margin = 0;
    bool main_start_auto = false;
    bool main_end_auto = false;
    Violation violation = Violation::kNone;
    bool row = true;
    bool rtl = false;  // the container runs right to left: the right margin starts
    bool frozen = false;
    bool cross_start_auto = false;
    bool cross_end_auto = false;
};

// A column's baseline items of one kind (first or last): they share the
// line-left edge of their border boxes, a baseline synthesized there, and go
// as one flush against the line's cross-start (first) or cross-end (last)
// edge. `lead` is the largest part of an outer cross size before that edge
// (from the cross-start side), `rest` the largest past it.
struct BaselineGroup {
    float lead = 0;
    float rest = 0;
};

struct FlexLine {
    std::vector<FlexItem> items;
    float first_baseline = 0;
    uint8_t first_baseline_edge = 0;  // 0 none, 1 cross-start, 2 cross-end
    float last_baseline = 0;
    uint8_t last_baseline_edge = 0;
    float cross_offset = 0;
    float main_used = 0;
    float cross_size = 0;
    int32_t auto_start_margins = 0;
    int32_t auto_end_margins = 0;
    float main_gap = 0;
    BaselineGroup first_group;  // a column's first-baseline items
    BaselineGroup last_group;   // and its last-baseline ones
    float content_cross = 0;    // the largest outer cross size its items add to the width
    // A column's largest min-content and max-content contributions of its
    // items to the container's width.
    float min_contribution = 0;
    float max_contribution = 0;
    bool main_reversed = false;
    bool wrap_reverse = false;
    bool multi_line = false;  // the container may wrap: its lines keep their own cross sizes
    bool rtl = false;         // the horizontal axis runs from the right
};

// The available main size and whether flexing is off and the container is
// single-line, from the container's constraints.
struct MainAxis {
    float available = 0;
    bool single_line = true;
    bool indefinite = false;
};
MainAxis main_axis(const Document& document, RenderItemId container,
                   const LayoutConstraints& constraints);

std::vector<FlexLine> build_lines(Document& document, const LayoutContext& context,
                                  RenderItemId container, const LayoutConstraints& constraints,
                                  FormattingContext& fc, float available, bool row,
                                  bool single_line);
float place_lines(Document& document, const LayoutContext& context, RenderItemId container,
                  std::vector<FlexLine>& lines, const LayoutConstraints& constraints,
                  FormattingContext& fc, bool indefinite, bool row, bool main_reversed,
                  float available);

// Where an absolutely positioned child's static position lies in its flex
// container's content box, as if it were the sole flex item: the share of
// the room its margin box leaves there that goes before it on each physical
// axis (from the left and from the top): 0, 1/2 or 1.
struct StaticShares {
    float across = 0;
    float down = 0;
};
StaticShares static_position_shares(const ElementStyle& container, const ElementStyle& child);

// The content of a flex container: both passes, the retained lines and
// the container's content height; its max-content and min-content widths.
LayoutResult layout_content(Document& document, const LayoutContext& context,
                            RenderItemId container, const LayoutConstraints& constraints,
                            FormattingContext& fc);

}  // namespace vireolay::render_layout::flex
