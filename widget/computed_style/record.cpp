// The computed-style record: the element's computed values copied out of
// its ElementStyle with every length resolved to a number, the raw
// declared texts the answer writes as declared, the ancestry for the
// inherited texts, the SVG paints and the ::before and ::after records.

#include <climits>
#include <cmath>

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/cascade.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/el_svg/svg_paint.h"
#include "vireolay/web_color/web_color.h"
#include "widget/computed_style/computed_style.h"

namespace computed_style {
namespace {

using vireolay::CssLength;
using vireolay::Document;
using vireolay::Element;
using vireolay::ElementId;
using vireolay::ElementStyle;
using vireolay::WebColor;

Rgba rgba_of(const WebColor& c) {
    return Rgba{c.red, c.green, c.blue, c.alpha};
}

// A keyword gives 0 here, because resolve_length leaves the value untouched for keywords. A
// letter-spacing or word-spacing held as a keyword therefore reaches the record as 0.
float number_of(const CssLength& length) {
    return resolve_length(length).value;
}

// A keyword such as auto becomes 0, the same number as a written 0, so the record's z_index alone
// cannot tell the two apart.
int32_t z_index_of(const CssLength& z) {
    if (z.is_predefined) return 0;
    const float v = number_of(z);
    // NaN compares false with both limits below and would reach the integer cast, which is
    // undefined for it, so it has to leave first.
    if (std::isnan(v)) return INT32_MIN;
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2. The step through double matters
    // for the limits, since a float cannot hold INT32_MAX exactly while a double can.
    const double t = std::trunc(static_cast<double>(v));
    if (t <= INT32_MIN) return INT32_MIN;
    if (t >= INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(t);
}

// The SVG paint of fill or stroke, by the lookup that painting uses (var()
// references, presentational attributes, inheritance); without any value
// the default paint is black for fill and none for stroke.
PaintColor paint_of(const Document& document, const QueryContext& context, ElementId element,
                    std::string_view name, bool black_by_default) {
    // The fallback options carry the names table and nothing else. They live in the function's
    // scope because the reference below may bind to them until the lookup is over. The names table
    // itself is dereferenced in either case, so context.names must not be null.
    vireolay::PatchOptions own;
    own.names = context.names;
    const vireolay::PatchOptions& options = context.options != nullptr ? *context.options : own;
    const vireolay::StringId property = vireolay::string_id::intern(*context.names, name);
    WebColor color;
    // A failed lookup gives kind 2, no paint, whatever default was asked for; the default colour
    // only arrives through a lookup that succeeds.
    if (!vireolay::svg_paint::resolve_color(document, options, {}, element, property,
                                            black_by_default, color))
        return PaintColor{};
    // The kind is passed on unchanged, so PaintColor shares its numbering with WebColor. The
    // colour bytes are filled in for kind 2 as well and mean nothing there.
    return PaintColor{color.kind, rgba_of(color)};
}

std::pair<ResolvedLength, ResolvedLength> pair_of(const CssLength& x, const CssLength& y) {
    return {resolve_length(x), resolve_length(y)};
}

// Fills what can be read straight from the ElementStyle. Ancestry, paints, declared texts and
// pseudo records are build_record's work, and the box geometry stays at its defaults. The record
// must be fresh: the background layers and sizes are appended, so a second call would double them.
void copy_values(ComputedStyle& r, const ElementStyle& s, const QueryContext& context) {
    // The three arrays list the sides as top, right, bottom, left, the order of r.border. One
    // index joins width, style and colour, so a change of order has to be made in all three.
    const CssLength* const widths[] = {&s.border_top_width, &s.border_right_width,
                                       &s.border_bottom_width, &s.border_left_width};
    const uint32_t styles[] = {s.border_top_style, s.border_right_style, s.border_bottom_style,
                               s.border_left_style};
    const WebColor colors[] = {s.border_top_color, s.border_right_color, s.border_bottom_color,
                               s.border_left_color};
    for (size_t i = 0; i < 4; ++i)
        r.border[i] = BorderSide{resolve_length(*widths[i]), styles[i], rgba_of(colors[i])};
    // The corners run clockwise from the top left, each as its horizontal radius and then its
    // vertical one.
    r.radius = {pair_of(s.border_top_left_radius_x, s.border_top_left_radius_y),
                pair_of(s.border_top_right_radius_x, s.border_top_right_radius_y),
                pair_of(s.border_bottom_right_radius_x, s.border_bottom_right_radius_y),
                pair_of(s.border_bottom_left_radius_x, s.border_bottom_left_radius_y)};
    r.margin = {resolve_length(s.margin_top), resolve_length(s.margin_right),
                resolve_length(s.margin_bottom), resolve_length(s.margin_left)};
    r.padding = {resolve_length(s.padding_top), resolve_length(s.padding_right),
                 resolve_length(s.padding_bottom), resolve_length(s.padding_left)};
    r.width = resolve_length(s.width);
    r.height = resolve_length(s.height);
    r.border_spacing_x = resolve_length(s.border_spacing_x);
    r.border_spacing_y = resolve_length(s.border_spacing_y);
    r.min_width = resolve_length(s.min_width);
    r.min_height = resolve_length(s.min_height);
    r.max_width = resolve_length(s.max_width);
    r.max_height = resolve_length(s.max_height);
    r.top = resolve_length(s.top);
    r.right = resolve_length(s.right);
    r.bottom = resolve_length(s.bottom);
    r.left = resolve_length(s.left);
    r.text_indent = resolve_length(s.text_indent);
    r.transform_origin_x = resolve_length(s.transform_origin_x);
    r.transform_origin_y = resolve_length(s.transform_origin_y);
    r.outline_width = resolve_length(s.outline_width);
    r.outline_style = s.outline_style;
    r.outline_color = rgba_of(s.outline_color);
    r.flex_basis = resolve_length(s.flex_basis);
    r.row_gap = resolve_length(s.row_gap);
    r.column_gap = resolve_length(s.column_gap);
    r.font_family = s.font_family;
    r.list_style_image = s.list_style_image;
    r.cursor = s.cursor;
    r.content = s.content;
    for (const vireolay::CssImage& image : s.background_image) {
        BackgroundLayer layer;
        layer.url = image.url;
        layer.kind = image.kind;
        if (image.kind == 2) {
            // The function name is stored as an id and has to be looked up in the names table. An
            // id that resolves to nothing leaves the gradient name empty, and the layer is still
            // kept.
            const vireolay::SharedText name =
                vireolay::string_id::resolve(*context.names, image.gradient.function);
            if (name) layer.gradient = *name;
        }
        // Layers of every kind are pushed, also those without an image, so positions in this list
        // match those in the style's list.
        r.background_layers.push_back(std::move(layer));
    }
    for (const vireolay::BackgroundSize& size : s.background_size)
        r.background_sizes.push_back(pair_of(size.width, size.height));
    r.background_position_x = resolve_lengths(s.background_position_x);
    r.background_position_y = resolve_lengths(s.background_position_y);
    r.background_repeat = s.background_repeat;

    r.display = s.display;
    r.position = s.position;
    r.float_mode = s.float_side;
    r.clear = s.clear;
    r.box_sizing = s.box_sizing;
    r.visibility = s.visibility;
    r.direction = s.direction;
    r.border_collapse = s.border_collapse;
    r.caption_side = s.caption_side;
    r.overflow_x = s.overflow_x;
    r.overflow_y = s.overflow_y;
    r.white_space = s.white_space;
    r.overflow_wrap = s.overflow_wrap;
    r.word_break = s.word_break;
    r.font_style = s.font_style;
    r.text_align = s.text_align;
    r.text_transform = s.text_transform;
    r.vertical_align = s.vertical_align;
    r.vertical_align_px = s.vertical_align_px;
    r.text_decoration_style = s.text_decoration_style;
    r.user_select = s.user_select;
    r.list_style_type = s.list_style_type;
    r.list_style_position = s.list_style_position;
    r.flex_direction = s.flex_direction;
    r.flex_wrap = s.flex_wrap;
    r.justify_content = s.justify_content;
    r.align_content = s.align_content;
    r.text_decoration_line = s.text_decoration_line;
    r.align_items = s.align_items;
    r.align_self = s.align_self;
    r.z_index = z_index_of(s.z_index);
    r.order = s.order;
    // Only the number is taken and the unit is dropped, so font-size must already be in px in the
    // style; a size in another unit would give a wrong em base.
    r.font_size = number_of(s.font_size);
    r.font_weight = number_of(s.font_weight);
    r.line_height = s.line_height_px;
    // Whichever keyword line-height holds, it counts as normal. The px height is copied beside it
    // in both cases.
    r.line_height_normal = s.line_height.is_predefined;
    r.letter_spacing = number_of(s.letter_spacing);
    r.word_spacing = number_of(s.word_spacing);
    r.opacity = s.opacity;
    r.outline_offset = number_of(s.outline_offset);
    r.flex_grow = s.flex_grow;
    r.flex_shrink = s.flex_shrink;
    r.aspect_ratio = s.aspect_ratio;
    r.color = rgba_of(s.color);
    r.text_decoration_color = rgba_of(s.text_decoration_color);
    r.background_color = rgba_of(s.background_color);
}

}  // namespace

// Keeps the unit in all cases, but only one of keyword and value is set. A calc() is evaluated
// with a base of 0, so its percentages add nothing: calc(50% + 10px) becomes 10, still marked with
// the calc unit.
ResolvedLength resolve_length(const CssLength& length) {
    ResolvedLength r;
    if (length.is_predefined) {
        r.is_keyword = true;
        r.keyword = length.keyword_index();
        r.units = static_cast<uint32_t>(length.unit);
        return r;
    }
    r.units = static_cast<uint32_t>(length.unit);
    if (length.unit == vireolay::css_unit::kCalc) {
        // A calc unit without an expression counts as 0, and so does a result that is infinite or
        // NaN. Plain lengths are not filtered this way, so their value may still be NaN.
        const float v =
            length.calc ? vireolay::css_length::evaluate(*length.calc, nullptr, 0) : 0.0f;
        r.value = std::isfinite(v) ? v : 0.0f;
    } else {
        r.value = length.value;
    }
    return r;
}

// Order and count are kept, which matters for lists that are matched by index, such as the x and y
// background positions.
std::vector<ResolvedLength> resolve_lengths(const std::vector<CssLength>& lengths) {
    std::vector<ResolvedLength> out;
    out.reserve(lengths.size());
    for (const CssLength& l : lengths) out.push_back(resolve_length(l));
    return out;
}

ComputedStyle build_record(const Document& document, const QueryContext& context, ElementId element,
                           uint32_t depth) {
    // The check comes before the first access to the element. Pseudo-element children pass through
    // it too, since their records are built by this same function.
    if (element >= document.elements.size())
        vireolay::invariant_failed("computed_style::build_record: an element index");
    const Element& e = document.at(element);
    ComputedStyle r;
    r.is_element = vireolay::is_element_box(e.kind);
    // The walk starts at the element itself and ends at the node without a parent. Nodes that are
    // not elements get an entry too, with empty texts, so an index in the list is the number of
    // levels above the element.
    for (std::optional<ElementId> at = element; at; at = document.at(*at).parent) {
        AncestryEntry entry;
        if (vireolay::is_element_box(document.at(*at).kind)) {
            entry.is_element = true;
            // The text is stored for each level as found, without following inheritance, so that
            // an inherit can be traced upward through the list later.
            entry.pointer_events =
                vireolay::cascade::property_text(document, *context.names, *at, "pointer-events");
            entry.quotes =
                vireolay::cascade::property_text(document, *context.names, *at, "quotes");
        }
        r.ancestry.push_back(std::move(entry));
    }
    // For a node that is no element, such as a text node, both paints stay at kind 2.
    if (r.is_element) {
        r.fill = paint_of(document, context, element, "fill", true);
        r.stroke = paint_of(document, context, element, "stroke", false);
    }
    copy_values(r, e.style, context);
    // Each name gets an entry even when there is no element to ask. The list thus has the same
    // length and order in every record.
    for (std::string_view name : kDeclaredNames) {
        std::string text =
            r.is_element ? vireolay::cascade::property_text(document, *context.names, element, name)
                         : "";
        r.declared.emplace_back(std::string(name), std::move(text));
    }
    // Pseudo records are built with depth 1 and stop here, which bounds the recursion at one
    // level.
    if (depth == 0 && r.is_element) {
        for (const ElementId child : e.children) {
            const vireolay::ElementKind kind = document.at(child).kind;
            // The pseudo-element boxes are ordinary children in the document. The first child of
            // each kind wins, and later ones are ignored.
            if (kind == vireolay::ElementKind::Before && !r.before) {
                r.before = std::make_unique<ComputedStyle>(
                    build_record(document, context, child, depth + 1));
            } else if (kind == vireolay::ElementKind::After && !r.after) {
                r.after = build_pseudo(document, context, child, depth + 1);
            }
        }
    }
    return r;
}

// Hands the depth on as it is. A caller that wants a plain pseudo record passes 1 or more; with 0
// the children of the pseudo-element would be searched as well.
std::unique_ptr<ComputedStyle> build_pseudo(const Document& document, const QueryContext& context,
                                            ElementId element, uint32_t depth) {
    return std::make_unique<ComputedStyle>(build_record(document, context, element, depth));
}

}  // namespace computed_style
