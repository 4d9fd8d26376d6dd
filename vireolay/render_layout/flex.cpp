// Flex layout: the line pass (items, order, line breaking) and the
// placement pass (flexible lengths, items at their sizes, lines on the
// cross axis, justification and alignment).

#include "vireolay/render_layout/flex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/sort/stable_sort.h"
#include "vireolay/base/invariant.h"
#include "vireolay/render_layout/item_edges.h"

namespace vireolay::render_layout::flex {
namespace {

using namespace item_edges;

constexpr float kEps = 1e-4f;

// Keyword indexes.
constexpr uint32_t kNowrap = 0, kWrapReverse = 2;  // 1 is wrap
namespace justify {
constexpr uint32_t kFlexStart = 1, kFlexEnd = 2, kCenter = 3, kSpaceBetween = 4, kSpaceAround = 5,
                   kStart = 6, kEnd = 7, kLeft = 8, kRight = 9, kSpaceEvenly = 10;
}
namespace align {
constexpr uint32_t kAuto = 0, kBaseline = 3, kCenter = 4, kStart = 5, kEnd = 6, kSelfStart = 7,
                   kSelfEnd = 8, kFlexStart = 9, kFlexEnd = 10;
constexpr uint32_t kLastBaselineFlag = 0x200;
constexpr uint32_t kSafeFlag = 0x800;
}  // namespace align
namespace content {
constexpr uint32_t kFlexStart = 0, kStart = 1, kFlexEnd = 2, kEnd = 3, kCenter = 4,
                   kSpaceBetween = 5, kSpaceAround = 6, kStretch = 7, kSpaceEvenly = 8;
}  // namespace content
namespace basis {
constexpr uint32_t kAuto = 0, kContent = 1, kFitContent = 2, kMinContent = 3, kMaxContent = 4;
}

bool significant(float v) {
    return std::fabs(v) >= kEps;
}
bool exceeds(float a, float b) {
    return a >= b + kEps;
}

// Margins, and paddings and borders unless the box is border-box.
float outer_extras(const RenderItem& i, const ElementStyle& s, bool row) {
    if (row) return i.margin.left + i.margin.right + (s.box_sizing == 1 ? 0 : hpb(i));
    return i.margin.top + i.margin.bottom + (s.box_sizing == 1 ? 0 : vpb(i));
}

// The horizontal start and end margins: the right one starts in a
// right-to-left container.
float& start_margin(RenderItem& i, bool rtl) {
    return rtl ? i.margin.right : i.margin.left;
}
float& end_margin(RenderItem& i, bool rtl) {
    return rtl ? i.margin.left : i.margin.right;
}

// A column's baseline items share the line-left edge of their border boxes
// (their synthesized baseline): the part of an item's margin box before that
// edge, on the cross axis; in a right-to-left container that is all but the
// left margin.
float baseline_lead(const RenderItem& i, bool rtl) {
    return rtl ? i.size.width + hsum(i) - i.margin.left : i.margin.left;
}

// A flex-basis length that is not negative (a calc() tested with a base of
// 0); a negative one counts as auto.
bool length_basis(const CssLength& b) {
    if (b.is_predefined) return false;
    return (b.unit == css_unit::kCalc ? length(b, 0) : b.value) >= 0;
}

// A size taken of the container's width. While the container's own width
// is being found from its items, such a size is circular: an item counts
// as if it had none (a percentage maximum as none, a minimum as 0).
bool of_container(const CssLength& l) {
    return !l.is_predefined && (l.unit == css_unit::kPercent || l.unit == css_unit::kCalc);
}

void add_checked(int32_t& counter) {
    if (counter == std::numeric_limits<int32_t>::max())
        invariant_failed("render_flex: counter overflow");
    ++counter;
}

uint64_t sum_checked(uint64_t a, uint64_t b) {
    if (a > std::numeric_limits<uint64_t>::max() - b)
        invariant_failed("render_flex: factor sum overflow");
    return a + b;
}

// Thousandths, ties to even, clamped.
uint32_t thousandths(float factor, int64_t low) {
    if (std::isnan(factor)) return 0;
    double v = std::nearbyint(static_cast<double>(factor) * 1000.0);
    v = std::clamp(v, static_cast<double>(low), 2147483647.0);
    const int64_t n = static_cast<int64_t>(v);
    return n < 0 ? 1000u : static_cast<uint32_t>(n);
}

LayoutResult measure_widths(Document& document, const LayoutContext& context, RenderItemId id,
                            const LayoutConstraints& c, FormattingContext& fc) {
    if (render_arena::get(document.render, id).box_kind == BoxKind::InlineContent) {
        return render_layout::measure_with_text_shortcut(document, context, id, c, &fc);
    }
    return render_layout::measure(document, context, id, c, &fc, nullptr);
}

// The max-content width.
float measure_width(Document& document, const LayoutContext& context, RenderItemId id,
                    const LayoutConstraints& c, FormattingContext& fc) {
    return measure_widths(document, context, id, c, fc).preferred;
}

// The min-content width.
float measure_min_width(Document& document, const LayoutContext& context, RenderItemId id,
                        const LayoutConstraints& c, FormattingContext& fc) {
    return measure_widths(document, context, id, c, fc).minimum;
}

float measure_height(Document& document, const LayoutContext& context, RenderItemId id,
                     const LayoutConstraints& c, FormattingContext& fc) {
    float height = 0;
    render_layout::measure(document, context, id, c, &fc, &height);
    return height;
}

struct Gaps {
    float main = 0;
    float cross = 0;
};

float gap_value(const CssLength& gap, bool horizontal, float w) {
    if (gap.is_predefined) return 0;
    if (gap.unit == css_unit::kCalc) return length(gap, 0);
    if (gap.unit == css_unit::kPercent) return horizontal ? length(gap, w) : 0.0f;
    return length(gap, 0);
}

Gaps gaps_of(const ElementStyle& s, bool row, float w) {
    const float column = gap_value(s.column_gap, true, w);
    const float rowg = gap_value(s.row_gap, false, w);
    return row ? Gaps{column, rowg} : Gaps{rowg, column};
}

// An item's max-content width, its edges included: measured in the
// container's width, it reports its content's widest line unbroken, wider
// than the container when that is.
// Whether the item takes its line's cross size by stretching.
bool stretches(const FlexItem& f) {
    if (f.cross_start_auto || f.cross_end_auto) return false;
    switch (f.align & 0xff) {
        case align::kBaseline:
        case align::kCenter:
        case align::kStart:
        case align::kEnd:
        case align::kFlexStart:
        case align::kFlexEnd:
            return false;
        default:
            return true;
    }
}

// A stretched height, when given, is imposed on the measurement.
float max_content_width(Document& document, const LayoutContext& context, RenderItemId item,
                        const LayoutConstraints& c, float edges, FormattingContext& fc,
                        const float* stretched = nullptr) {
    return measure_width(
        document, context, item,
        for_item(c, c.content_width.value + edges, stretched,
                 layout_flags::kMeasuring | (stretched ? layout_flags::kHeightImposed : 0)),
        fc);
}

void init_row_item(Document& document, const LayoutContext& context, FlexItem& f,
                   const LayoutConstraints& c, FormattingContext& fc, bool nowrap) {
    const float w = c.content_width.value;
    const ElementStyle& s = render_tree::element_of(document, f.item).style;
    const RenderItem& ri = render_arena::get(document.render, f.item);
    const float extras = outer_extras(ri, s, true);
    // A border-box size holds the item's padding and border at the least:
    // its content box is never negative.
    const float least = s.box_sizing == 1 ? hpb(ri) : 0;
    const auto outer = [&](const CssLength& l) { return std::max(length(l, w), least) + extras; };
    const float edges = hsum(ri);
    f.main_start_auto = (f.rtl ? s.margin_right : s.margin_left).is_predefined;
    f.main_end_auto = (f.rtl ? s.margin_left : s.margin_right).is_predefined;
    f.cross_start_auto = s.margin_top.is_predefined;
    f.cross_end_auto = s.margin_bottom.is_predefined;
    // An image stretched in a single line of a definite height has that
    // height already: its widths follow from it through its ratio.
    float stretched_height = 0;
    const float* stretched = nullptr;
    if (nowrap && !c.height.is_auto() && stretches(f) &&
        render_layout::replaced_size_is_auto(document, f.item, false)) {
        stretched_height = c.height.value - outer_extras(ri, s, false);
        stretched = &stretched_height;
    }
    const uint32_t stretch_flag = stretched ? layout_flags::kHeightImposed : 0;
    const bool width_auto = s.layout_width.is_predefined;
    const bool width_of_container = of_container(s.layout_width);
    const float width_outer = width_auto ? 0 : outer(s.layout_width);

    bool measured_min = false;
    float min_measure = 0;
    if (!s.min_width.is_predefined) {
        f.min_size = outer(s.min_width);
    } else if (s.overflow != overflow_value::kVisible && s.overflow != overflow_value::kClip) {
        f.min_size = extras;
    } else {
        // The content's min-content width, whatever width the item declares.
        min_measure =
            measure_min_width(document, context, f.item,
                              for_item(c, edges, stretched,
                                       layout_flags::kMeasuring | kContentMinimum | stretch_flag),
                              fc);
        measured_min = true;
        float m = min_measure;
        if (!width_auto && width_outer > -kEps && exceeds(m, width_outer)) m = width_outer;
        f.min_size = m;
    }
    if (!s.max_width.is_predefined) {
        f.has_max = true;
        f.max_size = outer(s.max_width);
        // The automatic minimum is never more than the maximum; a given
        // min-width is (the maximum rises to it).
        if (measured_min && exceeds(f.min_size, f.max_size)) f.min_size = f.max_size;
        if (!s.min_width.is_predefined) f.max_size = std::max(f.max_size, f.min_size);
    }
    // Its min-content contribution: its width, else its content's
    // min-content width, within its min-width and max-width.
    if (!width_auto && !width_of_container) {
        f.min_contribution = width_outer;
    } else {
        if (!measured_min) {
            min_measure = measure_min_width(
                document, context, f.item,
                for_item(c, edges, stretched,
                         layout_flags::kMeasuring | kContentMinimum | stretch_flag),
                fc);
            measured_min = true;
        }
        f.min_contribution = min_measure;
    }
    if (f.has_max) f.min_contribution = std::min(f.min_contribution, f.max_size);
    if (!s.min_width.is_predefined) f.min_contribution = std::max(f.min_contribution, f.min_size);
    const CssLength& b = s.flex_basis;
    uint32_t keyword = b.is_predefined ? b.keyword_index() : basis::kAuto;
    bool from_length = false;
    if (length_basis(b)) {
        f.base_size = outer(b);
        from_length = true;
        // The container's max-content width counts the item's max-content
        // size, held to its basis on the side it may not flex to.
        float m = width_auto || width_of_container
                      ? max_content_width(document, context, f.item, c, edges, fc, stretched)
                      : width_outer;
        if (f.grow == 0) m = std::min(m, f.base_size);
        if (f.shrink == 0) m = std::max(m, f.base_size);
        if (f.has_max) m = std::min(m, f.max_size);
        f.max_contribution = std::max(m, f.min_size);
    }
    if (!from_length) {
        if (keyword == basis::kAuto) {
            if (!width_auto) {
                f.base_size = width_outer;
                from_length = true;
                if (width_of_container) {
                    float m = max_content_width(document, context, f.item, c, edges, fc, stretched);
                    if (f.has_max && !of_container(s.max_width)) m = std::min(m, f.max_size);
                    if (!of_container(s.min_width)) m = std::max(m, f.min_size);
                    f.max_contribution = m;
                }
            } else {
                keyword = basis::kContent;
            }
        }
    }
    if (!from_length) {
        switch (keyword) {
            case basis::kContent:
            case basis::kFitContent:
            case basis::kMaxContent:
                f.base_size = max_content_width(document, context, f.item, c, edges, fc, stretched);
                break;
            case basis::kMinContent:
                f.base_size = measured_min ? min_measure
                                           : measure_min_width(
                                                 document, context, f.item,
                                                 for_item(c, edges, stretched,
                                                          layout_flags::kMeasuring | stretch_flag),
                                                 fc);
                break;
            default:
                f.base_size = 0;
                break;
        }
    }
    f.scaled_shrink = static_cast<float>(f.shrink) * (f.base_size - extras);
}

// An outer cross size held to the item's min-width and max-width.
float clamp_cross(const ElementStyle& s, float cross, float w, float extras_h) {
    if (!s.max_width.is_predefined) {
        const float m = length(s.max_width, w) + extras_h;
        if (exceeds(cross, m)) cross = m;
    }
    if (!s.min_width.is_predefined) {
        const float m = length(s.min_width, w) + extras_h;
        if (exceeds(m, cross)) cross = m;
    }
    return cross;
}

// The constraints an item of a column is measured for its height under. A
// stretched item of a container that never wraps is as wide as the
// container: its cross size is definite. Any other of auto width is as wide
// as it will be laid out, its content fitted within the container's width,
// wider than that when its narrowest content is.
LayoutConstraints column_measuring(Document& document, const LayoutContext& context,
                                   const FlexItem& f, const LayoutConstraints& c,
                                   FormattingContext& fc, bool nowrap) {
    const ElementStyle& s = render_tree::element_of(document, f.item).style;
    // A declared width is measured as held to its min-width or max-width,
    // of lengths or of the container's width: the item is laid out at that
    // width. A replaced box holds its own to its limits, a percentage of it
    // taken of the container's width.
    const bool declared = !s.layout_width.is_predefined;
    const bool limited = !s.min_width.is_predefined || !s.max_width.is_predefined;
    const bool stretched = !declared && nowrap && stretches(f);
    if ((declared &&
         (!limited || render_arena::get(document.render, f.item).box_kind == BoxKind::Replaced)) ||
        (stretched && !render_layout::replaced_size_is_auto(document, f.item, true)))
        return c;
    const float w = c.content_width.value;
    const RenderItem& ri = render_arena::get(document.render, f.item);
    const float extras_h = outer_extras(ri, s, true);
    // An image takes the stretched width only when it is imposed; its
    // height follows from that width.
    if (stretched) {
        return for_item(c, clamp_cross(s, w, w, extras_h) - extras_h, nullptr,
                        layout_flags::kWidthImposed);
    }
    float cross = 0;
    if (declared && of_container(s.layout_width)) {
        // Measuring takes a percentage width as auto: it is resolved here
        // against the container's width, as the final layout does.
        const float least = s.box_sizing == 1 ? hpb(ri) : 0;
        cross = clamp_cross(s, std::max(length(s.layout_width, w), least) + extras_h, w, extras_h);
    } else {
        const LayoutResult r = render_layout::measure(document, context, f.item, c, &fc, nullptr);
        cross = declared
                    ? r.preferred
                    : clamp_cross(s, std::min(r.preferred, std::max(r.minimum, w)), w, extras_h);
    }
    if (!exceeds(cross, w) && !exceeds(w, cross)) return c;
    return for_item(c, cross - extras_h, nullptr,
                    layout_flags::kWidthImposed | layout_flags::kIgnoreWidthLimits);
}

void init_column_item(Document& document, const LayoutContext& context, FlexItem& f,
                      const LayoutConstraints& c, FormattingContext& fc, bool nowrap) {
    const float h = c.height.value;
    const ElementStyle& s = render_tree::element_of(document, f.item).style;
    const RenderItem& ri = render_arena::get(document.render, f.item);
    const float extras = outer_extras(ri, s, false);
    const float least = s.box_sizing == 1 ? vpb(ri) : 0;
    const auto outer = [&](float size) { return std::max(size, least) + extras; };
    f.main_start_auto = s.margin_top.is_predefined;
    f.main_end_auto = s.margin_bottom.is_predefined;
    f.cross_start_auto = (f.rtl ? s.margin_right : s.margin_left).is_predefined;
    f.cross_end_auto = (f.rtl ? s.margin_left : s.margin_right).is_predefined;
    const LayoutConstraints at = column_measuring(document, context, f, c, fc, nowrap);

    bool measured = false;
    float measured_height = 0;
    // The height of the content alone, the item's own height left aside.
    const auto measure_content = [&] {
        if (measured) return;
        measured_height = measure_height(document, context, f.item,
                                         for_item(at, at.width.value, nullptr,
                                                  (at.flags & layout_flags::kWidthImposed) != 0
                                                      ? at.flags | layout_flags::kMeasuring
                                                      : layout_flags::kMeasuring),
                                         fc);
        measured = true;
    };
    if (!s.min_height.is_predefined) {
        f.min_size = outer(length(s.min_height, h));
    } else {
        measure_content();
        const bool visible =
            s.overflow == overflow_value::kVisible || s.overflow == overflow_value::kClip;
        f.min_size = (visible || c.height.is_auto()) ? measured_height : extras;
        // A definite height is the most the automatic minimum may be.
        const bool definite =
            !s.height.is_predefined &&
            ((s.height.unit != css_unit::kPercent && s.height.unit != css_unit::kCalc) ||
             c.height.kind == SizeValue::kLength);
        if (visible && definite) f.min_size = std::min(f.min_size, outer(length(s.height, h)));
    }
    if (!s.max_height.is_predefined) {
        f.has_max = true;
        f.max_size = outer(length(s.max_height, h));
        if (s.min_height.is_predefined && exceeds(f.min_size, f.max_size)) f.min_size = f.max_size;
        if (!s.min_height.is_predefined) f.max_size = std::max(f.max_size, f.min_size);
    }
    const CssLength& b = s.flex_basis;
    const uint32_t keyword = b.is_predefined ? b.keyword_index() : basis::kAuto;
    bool done = false;
    if (length_basis(b)) {
        if (b.unit != css_unit::kPercent) {
            f.base_size = outer(length(b, 0));
        } else if (c.height.kind == SizeValue::kLength) {
            f.base_size = outer(b.value * h / 100.0f);
        } else {
            // A percentage of a column of indefinite height is the content's
            // size, the item's own height left aside.
            measure_content();
            f.base_size = measured_height;
        }
        done = true;
    }
    // A content keyword is the content's height, the item's own height left
    // aside, as for a percentage of an indefinite column: a block's
    // min-content and max-content heights are both its content's.
    if (!done && keyword != basis::kAuto) {
        measure_content();
        f.base_size = measured_height;
        done = true;
    }
    // A percentage of a column of auto height counts as auto.
    const bool height_of_auto =
        (s.height.unit == css_unit::kPercent || s.height.unit == css_unit::kCalc) &&
        c.height.is_auto();
    if (!done && !s.height.is_predefined && !height_of_auto) {
        f.base_size = outer(length(s.height, h));
        done = true;
    }
    // Otherwise the item is as tall as it is laid out.
    if (!done) {
        if (s.min_height.is_predefined && context.reuse_measurement && measured) {
            f.base_size = measured_height;
        } else {
            f.base_size = measure_height(document, context, f.item, at, fc);
        }
    }
    f.scaled_shrink = static_cast<float>(f.shrink) * (f.base_size - extras);
}

void init_item(Document& document, const LayoutContext& context, FlexItem& f,
               const LayoutConstraints& c, FormattingContext& fc, uint32_t align_items,
               bool nowrap) {
    const ElementStyle& s = render_tree::element_of(document, f.item).style;
    f.grow = thousandths(s.flex_grow, 0);
    f.shrink = thousandths(s.flex_shrink, -1);
    render_layout::resolve_edges(document, f.item, c.content_width.value);
    // A border-box width or basis of a length holds the paddings.
    const bool holds_paddings =
        s.box_sizing == 1 && (is_fixed_length(s.layout_width) || is_fixed_length(s.flex_basis));
    f.percent_edges = render_layout::percent_edges(document, f.item, !holds_paddings);
    f.order = render_tree::element_of(document, f.item).style->order;
    const uint32_t self = render_tree::element_of(document, f.item).style->align_self;
    f.align = (self & 0xff) == align::kAuto ? align_items : self;
    if (f.row) {
        init_row_item(document, context, f, c, fc, nowrap);
    } else {
        init_column_item(document, context, f, c, fc, nowrap);
    }
    if (f.base_size < f.min_size - kEps) {
        f.target_size = f.min_size;
    } else if (f.has_max && exceeds(f.base_size, f.max_size)) {
        f.target_size = f.max_size;
    } else {
        f.target_size = f.base_size;
    }
    f.frozen = false;
}

bool item_less(const FlexItem& a, const FlexItem& b) {
    return a.order != b.order ? a.order < b.order : a.index < b.index;
}

void sort_items(std::vector<FlexItem>& items) {
    if (items.size() < 21) {
        for (size_t i = 1; i < items.size(); ++i) {
            FlexItem v = items[i];
            size_t j = i;
            for (; j > 0 && item_less(v, items[j - 1]); --j) items[j] = items[j - 1];
            items[j] = v;
        }
        return;
    }
    platform::stable_sort(items.begin(), items.end(), item_less);
}

std::vector<FlexLine> break_lines(std::vector<FlexItem>& items, float available, bool single_line,
                                  float gap, bool main_reversed, bool wrap_reverse) {
    std::vector<FlexLine> lines;
    FlexLine line;
    const auto start_line = [&] {
        line = FlexLine{};
        line.main_gap = gap;
        line.main_reversed = main_reversed;
        line.wrap_reverse = wrap_reverse;
    };
    start_line();
    for (FlexItem& f : items) {
        const bool has = !line.items.empty();
        if (!single_line && has && exceeds(line.main_used + gap + f.target_size, available)) {
            lines.push_back(std::move(line));
            start_line();
        }
        line.main_used += (line.items.empty() ? 0 : gap) + f.target_size;
        if (f.main_start_auto) add_checked(line.auto_start_margins);
        if (f.main_end_auto) add_checked(line.auto_end_margins);
        line.items.push_back(f);
    }
    if (!line.items.empty()) lines.push_back(std::move(line));
    return lines;
}

void resolve_flexible_lengths(FlexLine& line, float available) {
    const size_t n = line.items.size();
    const float gaps = n < 2 ? 0.0f : static_cast<float>(n - 1) * line.main_gap;
    const float f_space = available - gaps;
    const float h = line.main_used - gaps;
    const bool shrinking = f_space <= h || std::fabs(f_space - h) < kEps;
    const auto factor = [&](const FlexItem& f) { return shrinking ? f.shrink : f.grow; };
    const auto remaining = [&] {
        float sum = 0;
        for (const FlexItem& f : line.items) sum += f.frozen ? f.target_size : f.base_size;
        return f_space - sum;
    };
    bool all_frozen = true;
    for (FlexItem& f : line.items) {
        if (factor(f) == 0 || (!shrinking && exceeds(f.base_size, f.target_size)) ||
            (shrinking && f.base_size < f.target_size - kEps)) {
            f.frozen = true;
            f.violation = Violation::kInflexible;
        } else {
            all_frozen = false;
        }
    }
    if (all_frozen) return;
    const float initial = remaining();
    for (;;) {
        float r = remaining();
        uint64_t sum_factor = 0;
        float sum_scaled = 0;
        for (const FlexItem& f : line.items) {
            if (f.frozen) continue;
            sum_factor = sum_checked(sum_factor, factor(f));
            sum_scaled += f.scaled_shrink;
        }
        if (sum_factor < 1000) {
            const float g = static_cast<float>(sum_factor) * initial / 1000.0f;
            if (!shrinking && g < r) r = g;
            if (shrinking && r < g) r = g;
        }
        // No space left to share, after items froze, leaves the others at
        // their base sizes, not at their shares of the space that was.
        for (FlexItem& f : line.items) {
            if (f.frozen) continue;
            if (!significant(r)) {
                f.target_size = f.base_size;
            } else if (!shrinking) {
                f.target_size =
                    f.base_size + static_cast<float>(f.grow) * r / static_cast<float>(sum_factor);
            } else if (sum_scaled >= kEps) {
                f.target_size = f.base_size + f.scaled_shrink * r / sum_scaled;
            } else {
                f.target_size = f.base_size;
            }
        }
        float violation = 0;
        for (FlexItem& f : line.items) {
            if (f.frozen) continue;
            const float before = f.target_size;
            if (f.target_size < f.min_size - kEps) {
                f.target_size = f.min_size;
                f.violation = Violation::kMin;
            } else if (f.has_max && exceeds(f.target_size, f.max_size)) {
                f.target_size = f.max_size;
                f.violation = Violation::kMax;
            }
            violation += f.target_size - before;
        }
        if (!significant(violation)) return;
        bool any_left = false;
        for (FlexItem& f : line.items) {
            if (f.frozen) continue;
            if ((violation > 0 && f.violation == Violation::kMin) ||
                (violation <= 0 && f.violation == Violation::kMax)) {
                f.frozen = true;
            } else {
                f.violation = Violation::kNone;
                any_left = true;
            }
        }
        if (!any_left) return;
    }
}

// The limit a line's cross size is lowered to, from a size and its
// maximum; none when the size is auto and there is no maximum.
bool cross_limit(const SizeValue& size, const SizeValue& max, float& limit) {
    if (max.is_none()) {
        if (size.is_auto()) return false;
        limit = size.value;
        return true;
    }
    limit = size.is_auto() ? max.value : std::max(size.value, max.value);
    return true;
}

void layout_line_items(Document& document, const LayoutContext& context, FlexLine& line, bool row,
                       const LayoutConstraints& c, FormattingContext& fc) {
    line.main_used = 0;
    line.first_baseline = line.last_baseline = 0;
    line.first_baseline_edge = line.last_baseline_edge = 0;
    line.cross_size = 0;
    line.content_cross = 0;
    line.min_contribution = line.max_contribution = 0;
    const float w = c.content_width.value;
    // An item's baseline may lie above its top or below its bottom (its
    // content moved past its edges): the line's ascent and descent are the
    // largest of the items' own, however small, so they start from none.
    constexpr float kNone = -std::numeric_limits<float>::infinity();
    float first_ascent = kNone, first_descent = kNone, last_ascent = kNone, last_descent = kNone;
    float other = 0;
    line.first_group = line.last_group = {};
    for (size_t k = 0; k < line.items.size(); ++k) {
        FlexItem& f = line.items[k];
        const ElementStyle& s = render_tree::element_of(document, f.item).style;
        if (k > 0) line.main_used += line.main_gap;
        if (row) {
            const float extras = outer_extras(render_arena::get(document.render, f.item), s, true);
            render_layout::layout(
                document, {0, 0}, context, f.item,
                for_item(c, f.target_size - extras, nullptr, layout_flags::kWidthImposed), &fc, 0);
            const RenderItem& laid = render_arena::get(document.render, f.item);
            const float outer_h = laid.size.height + vsum(laid);
            if ((f.align & 0xff) == align::kBaseline) {
                const bool last = (f.align & align::kLastBaselineFlag) != 0;
                if (!last) {
                    line.first_baseline_edge = line.wrap_reverse ? 2 : 1;
                    const float b = render_tree::first_baseline(document, f.item);
                    first_ascent = std::max(first_ascent, b);
                    first_descent = std::max(first_descent, outer_h - b);
                } else {
                    line.last_baseline_edge = line.wrap_reverse ? 1 : 2;
                    const float b = render_tree::last_baseline(document, f.item);
                    last_ascent = std::max(last_ascent, b);
                    last_descent = std::max(last_descent, outer_h - b);
                }
            } else {
                other = std::max(other, outer_h);
            }
            line.main_used += laid.size.width + hsum(laid);
        } else {
            const LayoutResult r =
                render_layout::layout(document, {0, 0}, context, f.item, c, &fc, 0);
            const RenderItem& first = render_arena::get(document.render, f.item);
            // An auto width fits the content within the container's width:
            // no wider than that unless the content's minimum is.
            const float fit = std::min(r.preferred, std::max(r.minimum, w));
            float cross = s.layout_width.is_predefined ? fit : first.size.width + hsum(first);
            // What it adds to the container's width: a width taken of the
            // container's counts as auto there.
            const bool width_of_container = of_container(s.layout_width);
            float counted = fit;
            // Its contributions to the container's min-content and
            // max-content widths (percentages of its edges count as 0 in
            // them and in what it adds to the width).
            const bool sized = !s.layout_width.is_predefined && !width_of_container;
            float least = sized ? first.size.width + hsum(first) : r.minimum;
            float most = sized ? least : r.preferred;
            const float extras_h = outer_extras(first, s, true);
            if (!s.max_width.is_predefined) {
                const float m = length(s.max_width, w) + extras_h;
                if (exceeds(cross, m)) cross = m;
                if (!of_container(s.max_width)) {
                    counted = std::min(counted, m);
                    least = std::min(least, m);
                    most = std::min(most, m);
                }
            }
            if (!s.min_width.is_predefined) {
                const float m = length(s.min_width, w) + extras_h;
                if (exceeds(m, cross)) cross = m;
                if (!of_container(s.min_width)) {
                    counted = std::max(counted, m);
                    least = std::max(least, m);
                    most = std::max(most, m);
                }
            }
            line.min_contribution = std::max(line.min_contribution, least - f.percent_edges);
            line.max_contribution = std::max(line.max_contribution, most - f.percent_edges);
            const float extras_v = outer_extras(first, s, false);
            const float height = f.target_size - extras_v;
            // An image of auto width takes its width from its flexed height
            // through its ratio (a stretch imposes the line's later); what it
            // adds to the container's width is its own.
            // One of a width of its own resolves it against the container's
            // width, as it did when measured.
            const bool image = render_layout::replaced_size_is_auto(document, f.item, true);
            const bool own_room = image || first.box_kind == BoxKind::Replaced;
            render_layout::layout(
                document, {0, 0}, context, f.item,
                own_room ? for_item(c, c.width.value, &height, layout_flags::kHeightImposed)
                         : for_item(c, cross - extras_h, &height,
                                    layout_flags::kWidthImposed | layout_flags::kHeightImposed |
                                        layout_flags::kIgnoreWidthLimits),
                &fc, 0);
            const RenderItem& laid = render_arena::get(document.render, f.item);
            line.main_used += laid.size.height + vsum(laid);
            const float outer = laid.size.width + hsum(laid);
            line.content_cross =
                std::max(line.content_cross,
                         (width_of_container || image ? counted : outer) - f.percent_edges);
            if ((f.align & 0xff) == align::kBaseline) {
                BaselineGroup& g =
                    (f.align & align::kLastBaselineFlag) != 0 ? line.last_group : line.first_group;
                const float lead = baseline_lead(laid, f.rtl);
                g.lead = std::max(g.lead, lead);
                g.rest = std::max(g.rest, outer - lead);
            } else {
                other = std::max(other, outer);
            }
        }
    }
    other = std::max({other, line.first_group.lead + line.first_group.rest,
                      line.last_group.lead + line.last_group.rest});
    line.cross_size = std::max({first_descent + first_ascent, last_descent + last_ascent, other});
    // A single line is held to the container's cross size; the lines of a
    // container that may wrap keep theirs and may overflow it.
    float limit = 0;
    const bool limited = !line.multi_line && (row ? cross_limit(c.height, c.max_height, limit)
                                                  : cross_limit(c.width, c.max_width, limit));
    if (limited && exceeds(line.cross_size, limit)) line.cross_size = limit;
    if (limited && exceeds(line.content_cross, limit)) line.content_cross = limit;
    if (line.first_baseline_edge != 0)
        line.first_baseline = line.first_baseline_edge == 1 ? first_ascent : first_descent;
    if (line.last_baseline_edge != 0)
        line.last_baseline = line.last_baseline_edge == 1 ? last_ascent : last_descent;
}

// Lays an item out again where it stands, keeping its auto main margins.
void relayout_in_place(Document& document, const LayoutContext& context, const FlexItem& f,
                       const FlexLine& line, bool row, float main_position,
                       const LayoutConstraints& c, float width, const float* height, uint32_t flags,
                       FormattingContext& fc) {
    const Point origin =
        row ? Point{main_position, line.cross_offset} : Point{line.cross_offset, main_position};
    render_layout::layout(document, origin, context, f.item, for_item(c, width, height, flags), &fc,
                          0);
    RenderItem& ri = render_arena::get(document.render, f.item);
    if (row) {
        const float before = ri.margin.left;
        if (f.main_start_auto) start_margin(ri, f.rtl) = f.main_start_margin;
        if (f.main_end_auto) end_margin(ri, f.rtl) = f.main_end_margin;
        ri.pos.x += ri.margin.left - before;
    } else {
        if (f.main_start_auto) {
            ri.margin.top = f.main_start_margin;
            ri.pos.y += f.main_start_margin;
        }
        if (f.main_end_auto) ri.margin.bottom = f.main_end_margin;
    }
}

void place_item(Document& document, const LayoutContext& context, const FlexItem& f,
                const FlexLine& line, float position, bool row, const LayoutConstraints& c,
                FormattingContext& fc) {
    RenderItem& ri = render_arena::get(document.render, f.item);
    const ElementStyle& s = render_tree::element_of(document, f.item).style;
    if (row) {
        if (f.main_start_auto) start_margin(ri, f.rtl) = f.main_start_margin;
        if (f.main_end_auto) end_margin(ri, f.rtl) = f.main_end_margin;
        ri.pos.x = position + ri.margin.left + ri.border.left + ri.padding.left;
    } else {
        if (f.main_start_auto) ri.margin.top = f.main_start_margin;
        if (f.main_end_auto) ri.margin.bottom = f.main_end_margin;
        ri.pos.y = position + ri.margin.top + ri.border.top + ri.padding.top;
    }
    // Cross-axis geometry of the item: its start edges and outer size.
    const auto cross_start_edges = [&](const RenderItem& i) {
        return row ? i.margin.top + i.border.top + i.padding.top
                   : i.margin.left + i.border.left + i.padding.left;
    };
    const auto outer_cross = [&](const RenderItem& i) {
        return row ? i.size.height + vsum(i) : i.size.width + hsum(i);
    };
    const auto set_cross = [&](RenderItem& i, float v) { (row ? i.pos.y : i.pos.x) = v; };

    if (f.cross_start_auto || f.cross_end_auto) {
        const float free = line.cross_size - outer_cross(ri);
        const int count = (f.cross_start_auto ? 1 : 0) + (f.cross_end_auto ? 1 : 0);
        const float share = free / static_cast<float>(count);
        if (f.cross_start_auto) (row ? ri.margin.top : start_margin(ri, f.rtl)) = share;
        if (f.cross_end_auto) (row ? ri.margin.bottom : end_margin(ri, f.rtl)) = share;
        set_cross(ri, line.cross_offset + cross_start_edges(ri));
        return;
    }
    const uint32_t a = f.align & 0xff;
    const bool last = (f.align & align::kLastBaselineFlag) != 0;
    const float start = line.cross_offset + cross_start_edges(ri);
    const float end = line.cross_offset + line.cross_size - outer_cross(ri) + cross_start_edges(ri);
    // A safe alignment keeps an item that overflows its line at the start.
    if ((f.align & align::kSafeFlag) != 0 && exceeds(outer_cross(ri), line.cross_size)) {
        set_cross(ri, start);
        return;
    }
    switch (a) {
        case align::kBaseline:
            if (row) {
                const float b = last ? render_tree::last_baseline(document, f.item)
                                     : render_tree::first_baseline(document, f.item);
                const float base = last ? line.last_baseline : line.first_baseline;
                const uint8_t edge = last ? line.last_baseline_edge : line.first_baseline_edge;
                const float at = edge == 1 ? base : line.cross_size - base;
                set_cross(ri, line.cross_offset + at - b + cross_start_edges(ri));
            } else {
                // Wrap-reverse puts the cross-start edge at the far side.
                const BaselineGroup& g = last ? line.last_group : line.first_group;
                set_cross(ri, start - baseline_lead(ri, f.rtl) +
                                  (last != line.wrap_reverse ? line.cross_size - g.rest : g.lead));
            }
            return;
        case align::kCenter:
            set_cross(ri, line.cross_offset + line.cross_size / 2 - outer_cross(ri) / 2 +
                              cross_start_edges(ri));
            return;
        case align::kStart:
            set_cross(ri, start);
            return;
        case align::kEnd:
            set_cross(ri, end);
            return;
        case align::kFlexStart:
            set_cross(ri, line.wrap_reverse ? end : start);
            return;
        case align::kFlexEnd:
            set_cross(ri, line.wrap_reverse ? start : end);
            return;
        default:
            break;
    }
    // Stretch. A box that keeps its own cross size sits at the line's
    // cross-start edge, which wrap-reverse puts at the far side.
    const float main_position = position;
    if (row) {
        set_cross(ri, line.wrap_reverse ? end : start);
        if (!s.height.is_predefined || (ri.box_kind == BoxKind::Replaced &&
                                        !render_layout::size_is_auto(document, f.item, false)))
            return;
        const float width = ri.size.width + (s.box_sizing == 1 ? hpb(ri) : 0.0f);
        const float height = line.cross_size - outer_extras(ri, s, false);
        relayout_in_place(document, context, f, line, row, main_position, c, width, &height,
                          layout_flags::kWidthImposed | layout_flags::kHeightImposed, fc);
    } else {
        set_cross(ri, start);
        const float height = ri.size.height + (s.box_sizing == 1 ? vpb(ri) : 0.0f);
        // A box of its own width is not stretched: a percentage of it is of
        // the container's width, not of the line's.
        const bool own =
            !s.layout_width.is_predefined || (ri.box_kind == BoxKind::Replaced &&
                                              !render_layout::size_is_auto(document, f.item, true));
        const float width = own ? c.width.value : line.cross_size - outer_extras(ri, s, true);
        const uint32_t flags =
            layout_flags::kHeightImposed | (own ? 0 : layout_flags::kWidthImposed);
        relayout_in_place(document, context, f, line, row, main_position, c, width, &height, flags,
                          fc);
    }
    // A maximum may keep the stretched box short of the line: it stays at
    // the cross-start edge.
    if (line.wrap_reverse) {
        RenderItem& after = render_arena::get(document.render, f.item);
        set_cross(after, line.cross_offset + line.cross_size - outer_cross(after) +
                             cross_start_edges(after));
    }
}

float justify_line(Document& document, const LayoutContext& context, FlexLine& line,
                   uint32_t justify_content, bool row, const LayoutConstraints& c,
                   FormattingContext& fc, float m) {
    using namespace justify;
    uint32_t jc = justify_content;
    if (!row && (jc == kLeft || jc == kRight)) jc = kStart;
    float l = m - line.main_used;
    const int32_t autos = line.auto_start_margins + line.auto_end_margins;
    if (l >= kEps && autos > 0) {
        const float share = l / static_cast<float>(autos);
        for (FlexItem& f : line.items) {
            if (f.main_start_auto) {
                f.main_start_margin = share;
                f.target_size += share;
                line.main_used += share;
            }
            if (f.main_end_auto) {
                f.main_end_margin = share;
                f.target_size += share;
                line.main_used += share;
            }
        }
        l = m - line.main_used;
    }
    const size_t n = line.items.size();
    const bool spread = n > 1 && !(l <= -kEps);
    const bool guarded = !(l <= -kEps);
    float offset = 0, before = 0, after = 0;
    float spacings = 0;
    switch (jc) {
        case kFlexEnd:
            offset = line.main_reversed ? 0 : l;
            break;
        case kEnd:
            offset = l;
            break;
        case kCenter:
            offset = l / 2;
            break;
        case kSpaceBetween:
            if (spread) {
                after = l / static_cast<float>(n - 1);
                spacings = static_cast<float>(n - 1);
            } else {
                offset = line.main_reversed ? l : 0;
            }
            break;
        // Both fall back to a safe centre: items that overflow the line
        // start at its start edge.
        case kSpaceAround:
            if (guarded && n > 0) {
                before = after = l / static_cast<float>(2 * n);
                spacings = static_cast<float>(2 * n);
            }
            break;
        case kSpaceEvenly:
            if (guarded && n > 0) {
                before = l / static_cast<float>(n + 1);
                spacings = static_cast<float>(n + 1);
            }
            break;
        case kStart:
            offset = 0;
            break;
        // Left and right name the physical sides, which a right-to-left
        // row's positions run away from.
        case kLeft:
            offset = line.rtl ? l : 0;
            break;
        case kRight:
            offset = line.rtl ? 0 : l;
            break;
        case kFlexStart:
        default:
            offset = line.main_reversed ? l : 0;
            break;
    }
    const float spacing = before > 0 ? before : after;
    float rest = l - spacings * spacing;
    if (spacings == 0) rest = 0;
    float position = offset;
    float extent = 0;
    for (size_t k = 0; k < n; ++k) {
        FlexItem& f = line.items[k];
        position += before;
        if (before > 0 && rest >= kEps) {
            position += 1;
            rest -= 1;
        }
        place_item(document, context, f, line, position, row, c, fc);
        const RenderItem& ri = render_arena::get(document.render, f.item);
        position += (row ? ri.size.width + hsum(ri) : ri.size.height + vsum(ri)) + after;
        if (after > 0 && rest >= kEps) {
            position += 1;
            rest -= 1;
        }
        position += line.main_gap;
        extent = std::max(extent, ri.pos.y + ri.size.height + ri.padding.bottom + ri.border.bottom +
                                      ri.margin.bottom);
    }
    return extent;
}

}  // namespace

MainAxis main_axis(const Document& document, RenderItemId container, const LayoutConstraints& c) {
    const ElementStyle& s = render_tree::element_of(document, container).style;
    MainAxis out;
    const bool nowrap = s.flex_wrap == kNowrap;
    if (s.flex_direction <= 1) {
        out.available = c.content_width.value;
        out.single_line = nowrap;
        return out;
    }
    const auto is_limit = [](const SizeValue& v) {
        return v.kind == SizeValue::kLength || v.kind == SizeValue::kPercent;
    };
    if (!c.height.is_auto()) {
        out.available = c.height.value;
        if (!c.min_height.is_none() && !c.min_height.is_auto() &&
            exceeds(c.min_height.value, out.available)) {
            out.available = c.min_height.value;
        }
        if (is_limit(c.max_height) && exceeds(out.available, c.max_height.value))
            out.available = c.max_height.value;
        out.single_line = nowrap;
        return out;
    }
    out.indefinite = true;
    if (is_limit(c.max_height) && !nowrap) {
        out.available = c.max_height.value;
        out.single_line = false;
    } else {
        out.available = 0;
        if (!c.min_height.is_none() && !c.min_height.is_auto() && exceeds(c.min_height.value, 0)) {
            out.available = c.min_height.value;
        }
        out.single_line = true;
    }
    return out;
}

std::vector<FlexLine> build_lines(Document& document, const LayoutContext& context,
                                  RenderItemId container, const LayoutConstraints& c,
                                  FormattingContext& fc, float available, bool row,
                                  bool single_line) {
    const ElementStyle& cs = render_tree::element_of(document, container).style;
    const uint32_t align_items = cs.align_items;
    const Gaps gaps = gaps_of(cs, row, c.content_width.value);
    const bool main_reversed = cs.flex_direction == 1 || cs.flex_direction == 3;
    const bool wrap_reverse = cs.flex_wrap == kWrapReverse;
    const bool rtl = cs.direction == 1;
    std::vector<FlexItem> items;
    const std::vector<RenderItemId> children =
        render_arena::get(document.render, container).children;
    int32_t index = 0;
    bool orders_differ = false;
    for (const RenderItemId child : children) {
        const ElementStyle& s = render_tree::element_of(document, child).style;
        if (out_of_flow(s)) {
            if (s.display != display_value::kNone)
                render_layout::layout_positioned_child(document, context, {0, 0}, child, c, fc);
            continue;
        }
        FlexItem f;
        f.item = child;
        f.index = index;
        add_checked(index);
        f.row = row;
        f.rtl = rtl;
        init_item(document, context, f, c, fc, align_items, cs.flex_wrap == kNowrap);
        if (!items.empty() && f.order != items.front().order) orders_differ = true;
        items.push_back(f);
    }
    if (orders_differ && items.size() >= 2) sort_items(items);
    std::vector<FlexLine> lines =
        break_lines(items, available, single_line, gaps.main, main_reversed, wrap_reverse);
    for (FlexLine& line : lines) {
        line.multi_line = cs.flex_wrap != kNowrap;
        line.rtl = rtl;
    }
    return lines;
}

StaticShares static_position_shares(const ElementStyle& cs, const ElementStyle& s) {
    const bool row = cs.flex_direction < 2;
    const bool main_reversed = cs.flex_direction == 1 || cs.flex_direction == 3;
    const bool wrap_reverse = cs.flex_wrap == kWrapReverse;
    const bool rtl = cs.direction == 1;
    // The share of a side: 0 where it is the physical start (left or top).
    const auto side = [](bool far) { return far ? 1.0f : 0.0f; };
    // Main axis: its start, the writing mode's start on it, justify-content.
    // A sole item takes space-between's fallback (flex-start) and
    // space-around's and space-evenly's (the centre).
    const bool main_start_far = row ? rtl != main_reversed : main_reversed;
    const bool main_writing_far = row && rtl;
    float main;
    switch (cs.justify_content & 0xff) {
        case justify::kFlexEnd:
            main = side(!main_start_far);
            break;
        case justify::kCenter:
        case justify::kSpaceAround:
        case justify::kSpaceEvenly:
            main = 0.5f;
            break;
        case justify::kStart:
            main = side(main_writing_far);
            break;
        case justify::kEnd:
            main = side(!main_writing_far);
            break;
        // Physical in a row; a column's main axis has no left or right.
        case justify::kLeft:
            main = row ? 0.0f : side(main_writing_far);
            break;
        case justify::kRight:
            main = row ? 1.0f : side(main_writing_far);
            break;
        default:
            main = side(main_start_far);
            break;
    }
    // Cross axis: align-self (auto takes align-items); stretch, normal and
    // the baselines go to the cross-start side, which wrap-reverse turns.
    const bool cross_start_far = row ? wrap_reverse : rtl != wrap_reverse;
    const bool cross_writing_far = !row && rtl;
    const bool self_far = !row && s.direction == 1;
    const uint32_t self = (s.align_self & 0xff) == align::kAuto ? cs.align_items : s.align_self;
    float cross;
    switch (self & 0xff) {
        case align::kCenter:
            cross = 0.5f;
            break;
        case align::kStart:
            cross = side(cross_writing_far);
            break;
        case align::kEnd:
            cross = side(!cross_writing_far);
            break;
        case align::kSelfStart:
            cross = side(self_far);
            break;
        case align::kSelfEnd:
            cross = side(!self_far);
            break;
        case align::kFlexEnd:
            cross = side(!cross_start_far);
            break;
        default:
            cross = side(cross_start_far);
            break;
    }
    return row ? StaticShares{main, cross} : StaticShares{cross, main};
}

float place_lines(Document& document, const LayoutContext& context, RenderItemId container,
                  std::vector<FlexLine>& lines, const LayoutConstraints& c, FormattingContext& fc,
                  bool indefinite, bool row, bool main_reversed, float available) {
    const ElementStyle& cs = render_tree::element_of(document, container).style;
    const Gaps gaps = gaps_of(cs, row, c.content_width.value);
    const float w = c.content_width.value;
    const size_t count = lines.size();
    // A row container's max-content width is all its items on one line, so
    // the gaps where the lines broke count as well; percentages of the
    // items' edges count as 0 there.
    float reported = 0;
    if (row) {
        for (const FlexLine& line : lines) {
            reported += line.main_used;
            for (const FlexItem& f : line.items) {
                if (f.max_contribution >= 0) reported += f.max_contribution - f.target_size;
                reported -= f.percent_edges;
            }
        }
        if (count > 1) reported += static_cast<float>(count - 1) * gaps.main;
    }
    const float cross_gaps = count < 2 ? 0.0f : static_cast<float>(count - 1) * gaps.cross;
    float sum = 0;
    float largest_main = 0;
    // Measured for its content, a column that may wrap keeps its own height
    // only to break its lines at: its items keep their hypothetical sizes,
    // and its content is its longest line of them.
    const bool content_of_wrapping_column = (c.flags & kContentOfWrappingColumn) != 0;
    for (FlexLine& line : lines) {
        // A column of auto height is as tall as its items, or as its minimum
        // height where that is more: its items grow into the rest.
        if (!indefinite || (!row && count == 1 && exceeds(available, line.main_used)))
            resolve_flexible_lengths(line, content_of_wrapping_column && !indefinite
                                               ? std::min(available, line.main_used)
                                               : available);
        layout_line_items(document, context, line, row, c, fc);
    }
    // A column container's one line is held to its width; the line of a
    // container that may wrap keeps its own size, wider or not.
    if (!row && (c.flags & layout_flags::kMeasuring) == 0 && count == 1 &&
        !lines.front().multi_line) {
        const float limit = significant(w) && w > 0 ? w : 0.0f;
        if (exceeds(lines.front().cross_size, limit)) lines.front().cross_size = limit;
        if (exceeds(lines.front().content_cross, limit)) lines.front().content_cross = limit;
    }
    for (FlexLine& line : lines) {
        sum += line.cross_size;
        largest_main = std::max(largest_main, line.main_used);
        if (main_reversed) std::reverse(line.items.begin(), line.items.end());
    }
    sum += cross_gaps;
    // A column container's width is its lines' widest items side by side,
    // an item's width of the container counting as auto (so wider than the
    // width it was laid out at, when its content is); the start margin
    // baseline items share does not widen it.
    if (!row) {
        reported = cross_gaps;
        for (const FlexLine& line : lines) reported += line.content_cross;
    }

    float free = 0;
    if (row) {
        if (!c.height.is_auto()) {
            free = c.height.value - sum;
        } else if (c.min_height.kind == SizeValue::kLength ||
                   c.min_height.kind == SizeValue::kAuto) {
            const float v = c.min_height.value - sum;
            free = (v > 0 && significant(v)) ? v : 0.0f;
        }
    } else {
        free = w - sum;
    }

    using namespace content;
    uint32_t ac = cs.align_content;
    // A single-line container's line fills its cross size: align-content
    // places only the lines of a container that may wrap.
    if (cs.flex_wrap == kNowrap) ac = kStretch;
    const bool negative = significant(free) && free < 0;
    if (ac == kSpaceBetween && (count == 1 || negative)) ac = kFlexStart;
    const bool wrap_reverse = cs.flex_wrap == kWrapReverse;
    // Space-around and space-evenly fall back to a safe centre: lines that
    // overflow start at the container's top, whichever way they wrap (a
    // plain centre would push the first of them out past the top, where no
    // scrolling reaches).
    if ((ac == kSpaceAround || ac == kSpaceEvenly) && negative)
        ac = wrap_reverse ? kFlexEnd : kFlexStart;
    if ((ac == kSpaceAround || ac == kSpaceEvenly) && count == 1) ac = kCenter;
    if (ac == kStretch && count >= 1 && significant(free) && free > 0) {
        for (FlexLine& line : lines) line.cross_size += free / static_cast<float>(count);
        ac = kFlexStart;
        free = 0;  // the lines took it all
    }
    float offset = 0, between = 0, around = 0;
    if (wrap_reverse) {
        std::reverse(lines.begin(), lines.end());
        // start and end name the container's edges, whichever way the
        // lines wrap; flex-start and flex-end follow the wrapping.
        switch (ac) {
            case kStart:
                offset = 0;
                break;
            case kEnd:
                offset = free;
                break;
            case kCenter:
                offset = free / 2;
                break;
            case kSpaceBetween:
                between = count > 1 ? free / static_cast<float>(count - 1) : 0;
                break;
            case kFlexEnd:
                offset = 0;
                break;
            case kSpaceAround:
                around = free / static_cast<float>(2 * count);
                break;
            case kSpaceEvenly:
                offset = between = free / static_cast<float>(count + 1);
                break;
            default:
                offset = free;
                break;
        }
    } else {
        switch (ac) {
            case kFlexEnd:
            case kEnd:
                offset = free;
                break;
            case kCenter:
                offset = free / 2;
                break;
            case kSpaceBetween:
                between = count > 1 ? free / static_cast<float>(count - 1) : 0;
                break;
            case kSpaceAround:
                around = free / static_cast<float>(2 * count);
                break;
            case kSpaceEvenly:
                offset = between = free / static_cast<float>(count + 1);
                break;
            default:
                offset = 0;
                break;
        }
    }
    float running = offset;
    for (FlexLine& line : lines) {
        line.cross_offset = running + around;
        running += around + line.cross_size + around + between + gaps.cross;
    }

    const float m = significant(available) ? available : largest_main;
    float height = 0;
    for (FlexLine& line : lines) {
        height = std::max(height,
                          justify_line(document, context, line, cs.justify_content, row, c, fc, m));
    }
    RenderItem& ci = render_arena::get(document.render, container);
    ci.size.height = std::max(ci.size.height, height);
    return reported;
}

namespace {

// The min-content width of a row container: its items' min-content
// contributions (percentages of their edges as 0) side by side on a single
// line, else the largest of them; never more than its max-content width.
float row_minimum(const Document& document, RenderItemId container,
                  const std::vector<FlexLine>& lines, const LayoutConstraints& constraints,
                  float width) {
    float sum = 0, largest = 0;
    size_t count = 0;
    for (const FlexLine& line : lines) {
        for (const FlexItem& f : line.items) {
            const float least = f.min_contribution - f.percent_edges;
            sum += least;
            largest = std::max(largest, least);
            ++count;
        }
    }
    if (count == 0) return width;
    const ElementStyle& cs = render_tree::element_of(document, container).style;
    const float gap = gaps_of(cs, true, constraints.content_width.value).main;
    const float minimum =
        cs.flex_wrap == kNowrap ? sum + gap * static_cast<float>(count - 1) : largest;
    return std::min(minimum, width);
}

// The max-content and min-content widths of a column container whose
// width is still to be found. A single line's are the largest max-content
// and min-content contributions of its items. Lines that may wrap are laid
// out again with the largest contribution of each kind as every item's room
// across, and their cross sizes and the gaps between them summed; then the
// layout is made again at the container's own width.
LayoutResult column_widths(Document& document, const LayoutContext& context, RenderItemId container,
                           std::vector<FlexLine>& lines, const LayoutConstraints& constraints,
                           FormattingContext& fc, const MainAxis& axis, bool main_reversed) {
    float most = 0, least = 0;
    for (const FlexLine& line : lines) {
        most = std::max(most, line.max_contribution);
        least = std::max(least, line.min_contribution);
    }
    if (axis.single_line || lines.empty()) return {most, std::min(least, most)};
    const float edges = constraints.width.value - constraints.content_width.value;
    const auto across = [&](float room) {
        LayoutConstraints c = for_item(constraints, room + edges, nullptr, constraints.flags);
        c.edge_base = room;
        std::vector<FlexLine> again =
            build_lines(document, context, container, c, fc, axis.available, false, false);
        return place_lines(document, context, container, again, c, fc, axis.indefinite, false,
                           main_reversed, axis.available);
    };
    const float preferred = across(most);
    const float minimum = across(least);
    render_arena::get(document.render, container).size.height = 0;
    lines =
        build_lines(document, context, container, constraints, fc, axis.available, false, false);
    place_lines(document, context, container, lines, constraints, fc, axis.indefinite, false,
                main_reversed, axis.available);
    return {preferred, std::min(minimum, preferred)};
}

// The items of a right-to-left container, placed with the horizontal axis
// running from the left, go to the mirror places in its content width: each
// margin box as far from the right edge as it was from the left.
void mirror_items(Document& document, const std::vector<FlexLine>& lines, float width) {
    for (const FlexLine& line : lines) {
        for (const FlexItem& f : line.items) {
            RenderItem& ri = render_arena::get(document.render, f.item);
            const float left = ri.margin.left + ri.border.left + ri.padding.left;
            const float right = ri.margin.right + ri.border.right + ri.padding.right;
            ri.pos.x = width - ri.pos.x - ri.size.width - right + left;
        }
    }
}

}  // namespace

LayoutResult layout_content(Document& document, const LayoutContext& context,
                            RenderItemId container, const LayoutConstraints& container_constraints,
                            FormattingContext& fc) {
    // Percentages of the items' margins and paddings are of the container's
    // content width, whatever width each item is given. That width is also
    // the room the items are measured and laid out in: a border-box
    // container's own width holds its padding and border besides.
    LayoutConstraints constraints = container_constraints;
    constraints.edge_base = constraints.content_width.value;
    constraints.width.value = constraints.content_width.value;
    const ElementStyle& cs = render_tree::element_of(document, container).style;
    const bool row = cs.flex_direction <= 1;
    const bool main_reversed = cs.flex_direction == 1 || cs.flex_direction == 3;
    const MainAxis axis = main_axis(document, container, constraints);
    // The lines raise the content height from nothing, at each width the
    // container is laid out at.
    render_arena::get(document.render, container).size.height = 0;
    std::vector<FlexLine> lines = build_lines(document, context, container, constraints, fc,
                                              axis.available, row, axis.single_line);
    const float width = place_lines(document, context, container, lines, constraints, fc,
                                    axis.indefinite, row, main_reversed, axis.available);
    LayoutResult widths{width, width};
    if (row) {
        widths.minimum = row_minimum(document, container, lines, constraints, width);
    } else if (constraints.width.kind != SizeValue::kLength) {
        widths = column_widths(document, context, container, lines, constraints, fc, axis,
                               main_reversed);
    } else if ((constraints.flags & kContentMinimum) != 0) {
        // Measured for the content's minimum, a column of a declared width
        // reports that of its items all the same.
        LayoutConstraints plain = constraints;
        plain.flags &= ~kContentMinimum;
        widths.minimum =
            column_widths(document, context, container, lines, plain, fc, axis, main_reversed)
                .minimum;
    }
    if (cs.direction == 1) mirror_items(document, lines, constraints.content_width.value);
    // A relatively positioned item moves by its offsets from where the lines
    // put it, against the container's content box; the lines and their
    // baselines stay as laid out.
    for (const FlexLine& line : lines) {
        for (const FlexItem& f : line.items)
            render_layout::apply_relative_offset(document, f.item, constraints.content_width.value,
                                                 render_layout::height_base(constraints));
    }

    // The retained lines hold a reference on each of their items.
    std::vector<vireolay::FlexLine> kept;
    kept.reserve(lines.size());
    for (const FlexLine& line : lines) {
        vireolay::FlexLine k;
        k.cross_offset = line.cross_offset;
        k.cross_size = line.cross_size;
        for (const FlexItem& f : line.items) {
            render_arena::retain(document.render, f.item);
            k.items.push_back(f.item);
        }
        if (line.first_baseline_edge != 0) k.first_baseline = line.first_baseline;
        if (line.last_baseline_edge != 0) k.last_baseline = line.last_baseline;
        k.baseline_from_end = line.first_baseline_edge == 2;
        kept.push_back(std::move(k));
    }
    RenderItem& ci = render_arena::get(document.render, container);
    std::optional<std::vector<vireolay::FlexLine>> old = std::move(ci.flex_lines);
    ci.flex_lines = std::move(kept);
    if (old) {
        for (const vireolay::FlexLine& line : *old) {
            for (const RenderItemId id : line.items) render_tree::release(document, id);
        }
    }
    return widths;
}

}  // namespace vireolay::render_layout::flex
