// Replaced boxes (img, canvas, svg) and the intrinsic sizes that layout
// asks of elements.

#include <algorithm>
#include <cmath>
#include <string>

#include "vireolay/document/text.h"
#include "vireolay/render_layout/item_edges.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay {
namespace {

constexpr float kEps = 1e-4f;
constexpr float kLimit = 33554432.0f;

std::string_view cut_at_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

float clamp_size(float v) {
    if (std::isnan(v)) return 0;
    return v < -kLimit ? -kLimit : v > kLimit ? kLimit : v;
}

// A width against the available width: percentages and calc() of it,
// other units as stored.
float resolve_width(const CssLength& length, float base) {
    return css_length::value_against(length, base);
}

std::optional<float> first_number(const Element& e, const char* name) {
    const auto it = e.attributes.find(name);
    if (it == e.attributes.end()) return std::nullopt;
    const std::vector<float> numbers = el_svg::parse_number_list(it->second);
    if (numbers.empty()) return std::nullopt;
    return numbers.front();
}

// Whether an svg has a ratio of its own: that of its viewBox, or of its
// width and height attributes when it gives both. Without, its other size
// is the default one whatever the size given.
bool svg_has_ratio(const Element& e) {
    if (const auto it = e.attributes.find("viewbox"); it != e.attributes.end()) {
        const std::vector<float> box = el_svg::parse_number_list(it->second);
        if (box.size() == 4 && box[2] > 0 && box[3] > 0) return true;
    }
    return first_number(e, "width") && first_number(e, "height");
}

}  // namespace

Size replaced_intrinsic_size(Document& document, float available_width,
                             const LayoutContext& context, ElementId element) {
    Element& e = document.at(element);
    const DocumentContainer* c = context.container();
    switch (e.kind) {
        case ElementKind::Text:
        case ElementKind::Space:
            text_element::measure(document, c, element);
            return {e.text_measure.width, e.text_measure.height};
        case ElementKind::Image: {
            std::string url;
            if (const auto* source = std::get_if<ImageSource>(&e.kind_state))
                url = std::string(cut_at_nul(source->url));
            // Until element set-up records the source, the src attribute is it.
            if (url.empty()) {
                if (const auto src = e.attributes.find("src"); src != e.attributes.end())
                    url = cut_at_nul(src->second);
            }
            if (c == nullptr || c->ops == nullptr || c->ops->image_size == nullptr) return {};
            const ImageSize size = c->ops->image_size(c->self, url, "");
            return {size.width, size.height};
        }
        case ElementKind::Svg: {
            std::vector<float> box;
            if (const auto it = e.attributes.find("viewbox"); it != e.attributes.end()) {
                box = el_svg::parse_number_list(it->second);
            }
            const std::optional<float> w = first_number(e, "width");
            const std::optional<float> h = first_number(e, "height");
            if (box.size() == 4 && box[2] > 0 && box[3] > 0) {
                const float r = box[3] / box[2];
                if (w) return {*w, h ? *h : r * *w};
                if (h) return {*h / r, *h};
                return {available_width, r * available_width};
            }
            return {w ? *w : 300.0f, h ? *h : 150.0f};
        }
        default:
            if (is_element_box(e.kind)) {
                const uint32_t d = e.style->display;
                return {d == display_value::kBlock || d == display_value::kFlowRoot
                            ? available_width
                            : 0.0f,
                        0};
            }
            return {};
    }
}

namespace render_layout {

bool size_is_auto(const Document& document, RenderItemId id, bool horizontal) {
    const Element& e = document.at(render_arena::get(document.render, id).element);
    if (!(horizontal ? e.style->layout_width : e.style->height).is_predefined) return false;
    return e.kind != ElementKind::Svg || !first_number(e, horizontal ? "width" : "height");
}

bool replaced_size_is_auto(const Document& document, RenderItemId id, bool horizontal) {
    return render_arena::get(document.render, id).box_kind == BoxKind::Replaced &&
           size_is_auto(document, id, horizontal);
}

LayoutResult layout_replaced(Document& document, Point origin, const LayoutContext& context,
                             RenderItemId id, const LayoutConstraints& constraints) {
    const float cw = constraints.width.value;
    const LayoutConstraints s = resolve_sizes(document, context, id, constraints);
    resolve_edges(document, id, edge_base(constraints));
    RenderItem& item = render_arena::get(document.render, id);
    item.pos = origin;
    const ElementId element = item.element;
    const Size intrinsic = replaced_intrinsic_size(document, cw, context, element);
    const float iw = intrinsic.width;
    const float ih = intrinsic.height;
    Element& e = document.at(element);
    RenderItem& it = render_arena::get(document.render, id);
    it.size = {iw, ih};
    e.style.edit().line_height_px = ih + it.margin.top + it.margin.bottom + it.padding.top +
                                    it.padding.bottom + it.border.top + it.border.bottom;

    const ElementStyle& st = e.style;
    // The min and max limits; a min above its max wins.
    const float min_w = s.min_width.is_none() ? 0.0f : std::max(0.0f, s.min_width.value);
    const float min_h = s.min_height.is_none() ? 0.0f : std::max(0.0f, s.min_height.value);
    const float max_w = s.max_width.is_none() ? kLimit : std::max(min_w, s.max_width.value);
    const float max_h = s.max_height.is_none() ? kLimit : std::max(min_h, s.max_height.value);
    const auto limit_w = [&](float w) { return std::clamp(w, min_w, max_w); };
    const auto limit_h = [&](float h) { return std::clamp(h, min_h, max_h); };
    const bool has_ratio =
        iw >= kEps && ih >= kEps && (e.kind != ElementKind::Svg || svg_has_ratio(e));
    const auto by_width = [&](float w) { return has_ratio ? ih * w / iw : ih; };
    const auto by_height = [&](float h) { return has_ratio ? h * iw / ih : iw; };

    // Measured for a flex basis of a content keyword, or for the content
    // size of a row item's automatic minimum, its own width in a row is
    // left aside: what is found is the width of its content alone.
    const bool measuring = (constraints.flags & layout_flags::kMeasuring) != 0;
    const bool content_basis =
        measuring && ((st.flex_basis.is_predefined && st.flex_basis.keyword_index() != 0) ||
                      (constraints.flags & item_edges::kContentMinimum) != 0);
    const Element* basis_parent =
        content_basis ? item_edges::parent_item_element(document, id) : nullptr;
    const bool row_basis = basis_parent != nullptr &&
                           (basis_parent->style->display == display_value::kFlex ||
                            basis_parent->style->display == display_value::kInlineFlex) &&
                           basis_parent->style->flex_direction <= 1;
    const bool width_auto = st.layout_width.is_predefined || row_basis;
    const bool height_auto = st.height.is_predefined;
    // A given size is the content box's, or under border-box sizing the
    // border box's, of which the padding and border take their part first
    // (the limits arrive adjusted already).
    const bool border_box = st.box_sizing == 1;
    const float h_pb = border_box ? render_layout::item_edges::hpb(it) : 0.0f;
    const float v_pb = border_box ? render_layout::item_edges::vpb(it) : 0.0f;
    const auto given_width = [&] {
        return std::max(0.0f, clamp_size(resolve_width(st.layout_width, cw)) - h_pb);
    };
    // A length is given even where it leaves no content height (0, or no
    // more than the padding and border under border-box sizing); a
    // percentage that came out 0 is taken as of an auto height.
    const bool height_given =
        !s.height.is_auto() && (s.height.kind == SizeValue::kLength || s.height.value >= kEps);
    const float given_height = height_given ? std::max(0.0f, s.height.value - v_pb) : 0.0f;
    // A flex container hands its item the flexed main size: the width in a
    // row, the height in a column. That size is the box's whatever its own
    // width or height say. Where the box's own size is auto a container may
    // impose one by stretching it (a flex line's or a grid area's cross
    // size); an auto size left free then follows the ratio.
    const uint32_t flags = constraints.flags;
    const bool width_imposed = (flags & layout_flags::kWidthImposed) != 0;
    const bool height_imposed = (flags & layout_flags::kHeightImposed) != 0;
    const Element* parent =
        width_imposed || height_imposed ? item_edges::parent_item_element(document, id) : nullptr;
    const bool flexed = parent != nullptr && (parent->style->display == display_value::kFlex ||
                                              parent->style->display == display_value::kInlineFlex);
    const bool column = flexed && parent->style->flex_direction >= 2;
    const bool take_width =
        width_imposed && ((flexed && !column) || replaced_size_is_auto(document, id, true));
    const bool take_height =
        height_imposed && (column || replaced_size_is_auto(document, id, false));
    float width;
    float height;
    if (take_width && take_height) {
        width = limit_w(std::max(0.0f, s.width.value - h_pb));
        height = limit_h(std::max(0.0f, s.height.value - v_pb));
    } else if (take_width) {
        width = limit_w(std::max(0.0f, s.width.value - h_pb));
        height = limit_h(height_given ? given_height : by_width(width));
    } else if (take_height) {
        height = limit_h(std::max(0.0f, s.height.value - v_pb));
        width = width_auto ? limit_w(by_height(height)) : limit_w(given_width());
    } else if (!width_auto && !height_auto) {
        width = limit_w(given_width());
        if (!height_given) {
            height = st.height.unit == css_unit::kPercent && iw >= kEps ? ih * width / iw : 0.0f;
        } else {
            height = given_height;
        }
        height = limit_h(height);
    } else if (!height_auto) {
        height = limit_h(height_given ? given_height : ih);
        width = limit_w(by_height(height));
    } else if (!width_auto) {
        width = limit_w(given_width());
        height = limit_h(by_width(width));
    } else if (!has_ratio) {
        width = limit_w(iw);
        height = limit_h(ih);
    } else {
        // Both auto: the intrinsic size scaled into the limits, keeping the
        // ratio as far as the limits allow.
        width = iw;
        height = ih;
        const bool wide = iw > max_w + kEps, narrow = iw < min_w - kEps;
        const bool tall = ih > max_h + kEps, low = ih < min_h - kEps;
        if (wide && tall) {
            if (max_w / iw <= max_h / ih) {
                width = max_w;
                height = std::max(min_h, by_width(max_w));
            } else {
                width = std::max(min_w, by_height(max_h));
                height = max_h;
            }
        } else if (narrow && low) {
            if (min_w / iw <= min_h / ih) {
                width = std::min(max_w, by_height(min_h));
                height = min_h;
            } else {
                width = min_w;
                height = std::min(max_h, by_width(min_w));
            }
        } else if (narrow && tall) {
            width = min_w;
            height = max_h;
        } else if (wide && low) {
            width = max_w;
            height = min_h;
        } else if (wide) {
            width = max_w;
            height = std::max(by_width(max_w), min_h);
        } else if (narrow) {
            width = min_w;
            height = std::min(by_width(min_w), max_h);
        } else if (tall) {
            width = std::max(by_height(max_h), min_w);
            height = max_h;
        } else if (low) {
            width = std::min(by_height(min_h), max_w);
            height = min_h;
        }
    }
    RenderItem& done = render_arena::get(document.render, id);
    done.size = {width, height};
    done.pos.x += done.margin.left + done.padding.left + done.border.left;
    done.pos.y += done.margin.top + done.padding.top + done.border.top;
    const float edges = done.margin.left + done.padding.left + done.border.left +
                        done.border.right + done.padding.right + done.margin.right;
    const float ow = edges + width;
    // A width taken of the containing block counts, while that block's
    // own width is being found from its content, as auto at most (its
    // intrinsic width) and as nothing at least.
    const CssLength& lw = st.layout_width;
    if (!take_width && !take_height && !lw.is_predefined &&
        (lw.unit == css_unit::kPercent || lw.unit == css_unit::kCalc)) {
        const float auto_width = height_given || !height_auto
                                     ? limit_w(by_height(limit_h(height_given ? given_height : ih)))
                                     : limit_w(iw);
        return {edges + auto_width, edges + limit_w(0)};
    }
    return {ow, ow};
}

}  // namespace render_layout

uint64_t element_text_run(Document& document, ElementId element,
                          const DocumentContainer* container) {
    Element& e = document.at(element);
    if (e.text_measure.run == 0 && container != nullptr && container->ops != nullptr &&
        container->ops->create_text_run != nullptr) {
        e.text_measure.run = container->ops->create_text_run(
            container->self, text_element::measured_text(e), e.style->font);
    }
    return e.text_measure.run;
}

}  // namespace vireolay
