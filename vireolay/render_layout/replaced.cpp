// Replaced boxes (img, canvas, svg) and the intrinsic sizes that layout
// asks of elements.

#include <cmath>
#include <string>

#include "vireolay/document/text.h"
#include "vireolay/render_layout/render_layout.h"

namespace vireolay {
namespace {

constexpr float kEps = 1e-4f;
constexpr float kLimit = 33554432.0f;

std::string_view cut_at_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

float clamp_size(float v) {
  if (std::isnan(v)) return 0;
  return v < -kLimit ? -kLimit : v > kLimit ? kLimit : v;
}

// A width against the available width: percentages and calc() of it,
// other units as stored.
float resolve_width(const CssLength& length, float base) { return css_length::value_against(length, base); }

std::optional<float> first_number(const Element& e, const char* name) {
  const auto it = e.attributes.find(name);
  if (it == e.attributes.end()) return std::nullopt;
  const std::vector<float> numbers = el_svg::parse_number_list(it->second);
  if (numbers.empty()) return std::nullopt;
  return numbers.front();
}

}  // namespace

Size replaced_intrinsic_size(Document& document, float available_width, const LayoutContext& context,
                             ElementId element) {
  Element& e = document.at(element);
  const DocumentContainer* c = context.container();
  switch (e.kind) {
    case ElementKind::Text:
    case ElementKind::Space:
      text_element::measure(document, c, element);
      return {e.text_measure.width, e.text_measure.height};
    case ElementKind::Image: {
      std::string url;
      if (const auto* source = std::get_if<ImageSource>(&e.kind_state)) url = std::string(cut_at_nul(source->url));
      // Until element set-up records the source, the src attribute is it.
      if (url.empty()) {
        if (const auto src = e.attributes.find("src"); src != e.attributes.end()) url = cut_at_nul(src->second);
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
        const uint32_t d = e.style.display;
        return {d == display_value::kBlock || d == display_value::kFlowRoot ? available_width : 0.0f, 0};
      }
      return {};
  }
}

namespace render_item {

LayoutResult layout_replaced(Document& document, Point origin, const LayoutContext& context, RenderItemId id,
                             const LayoutConstraints& constraints) {
  const float cw = constraints.width.value;
  const float ch = constraints.height.value;
  const LayoutConstraints s = resolve_sizes(document, context, id, constraints);
  resolve_edges(document, id, cw);
  RenderItem& item = render_arena::get(document.render, id);
  item.pos = origin;
  const ElementId element = item.element;
  const Size intrinsic = replaced_intrinsic_size(document, cw, context, element);
  const float iw = intrinsic.width;
  const float ih = intrinsic.height;
  Element& e = document.at(element);
  RenderItem& it = render_arena::get(document.render, id);
  it.size = {iw, ih};
  e.style.line_height_px = ih + it.margin.top + it.margin.bottom + it.padding.top + it.padding.bottom +
                           it.border.top + it.border.bottom;

  const ElementStyle& st = e.style;
  const css_length::PxContext px = px_context(document, context, element);
  const bool has_max_w = !st.max_width.is_predefined;
  const bool has_max_h = !st.max_height.is_predefined;
  const float max_w = css_length::to_px(px, st.max_width, cw);
  const float max_h = css_length::to_px(px, st.max_height, std::fabs(ch) < kEps ? ih : ch);
  const auto apply_max_w = [&](float& w) {
    if (has_max_w && w > max_w + kEps) w = max_w;
  };
  const auto apply_max_h = [&](float& h) {
    if (has_max_h && h > max_h + kEps) h = max_h;
  };
  const auto by_width = [&](float w) { return std::fabs(iw) < kEps ? ih : ih * w / iw; };
  const auto by_height = [&](float h) { return std::fabs(ih) < kEps ? iw : h * iw / ih; };

  const bool width_auto = st.layout_width.is_predefined;
  const bool height_auto = st.height.is_predefined;
  float width;
  float height;
  if (!width_auto && !height_auto) {
    width = clamp_size(resolve_width(st.layout_width, cw));
    if (s.height.is_auto() || s.height.value < kEps) {
      height = st.height.unit == css_unit::kPercent && std::fabs(iw) >= kEps ? ih * width / iw : 0.0f;
    } else {
      height = s.height.value;
    }
    apply_max_h(height);
    apply_max_w(width);
  } else if (!height_auto) {
    height = !s.height.is_auto() && s.height.value >= kEps ? s.height.value : ih;
    apply_max_h(height);
    width = by_height(height);
  } else if (!width_auto) {
    width = clamp_size(resolve_width(st.layout_width, cw));
    apply_max_w(width);
    height = by_width(width);
  } else {
    width = iw;
    apply_max_w(width);
    height = by_width(width);
    if (has_max_h) {
      apply_max_h(height);
      width = by_height(height);
    }
  }
  RenderItem& done = render_arena::get(document.render, id);
  done.size = {width, height};
  done.pos.x += done.margin.left + done.padding.left + done.border.left;
  done.pos.y += done.margin.top + done.padding.top + done.border.top;
  const float ow = done.margin.left + done.padding.left + done.border.left + width + done.border.right +
                   done.padding.right + done.margin.right;
  return {ow, ow};
}

}  // namespace render_item

uint64_t element_text_run(Document& document, ElementId element, const DocumentContainer* container) {
  Element& e = document.at(element);
  if (e.text_measure.run == 0 && container != nullptr && container->ops != nullptr &&
      container->ops->create_text_run != nullptr) {
    e.text_measure.run = container->ops->create_text_run(container->self, text_element::measured_text(e), e.style.font);
  }
  return e.text_measure.run;
}

}  // namespace vireolay
