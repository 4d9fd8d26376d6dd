#include "widget/geometry/element_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "vireolay/cascade/cascade.h"
#include "vireolay/el_svg/el_svg.h"
#include "vireolay/el_svg/walk.h"
#include "vireolay/hit/hit.h"
#include "vireolay/html/strings.h"
#include "vireolay/paint/effects.h"
#include "vireolay/paint/svg_root.h"
#include "vireolay/render_layout/svg_path.h"
#include "vireolay/restyle/restyle.h"
#include "vireolay/svg_text/svg_text.h"
#include "widget/css/css.h"

namespace geometry {
namespace {

using namespace vireolay;

std::optional<RenderItemId> principal_item(const Document& document, ElementId element) {
  return render_item::first_render_item(document, element);
}

// The smallest rectangle holding the four corners of `r` mapped by `m`.
ElementRect map_bounds(const Affine2D& m, float x0, float y0, float x1, float y1) {
  const std::array<float, 4> xs{x0, x1, x0, x1};
  const std::array<float, 4> ys{y0, y0, y1, y1};
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  for (size_t i = 0; i < 4; ++i) {
    const float x = m.a * xs[i] + m.c * ys[i] + m.e;
    const float y = m.b * xs[i] + m.d * ys[i] + m.f;
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
  }
  return {min_x, min_y, max_x - min_x, max_y - min_y};
}

// The bounds of a path found by sampling it at 513 evenly spaced distances.
std::optional<Rect> sampled_bounds(const PathBuilder& path) {
  const float length = svg_path::point_at_length(path, -1).length;
  float min_x = std::numeric_limits<float>::infinity(), min_y = min_x;
  float max_x = -min_x, max_y = -min_x;
  for (int32_t i = 0; i <= 512; ++i) {
    const float distance = static_cast<float>(i) * length * (1.0f / 512.0f);
    const PathPoint p = svg_path::point_at_length(path, distance);
    const float x = p.valid ? p.x : 0.0f;
    const float y = p.valid ? p.y : 0.0f;
    min_x = std::min(min_x, x);
    min_y = std::min(min_y, y);
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
  }
  if (!std::isfinite(min_x)) return std::nullopt;
  return Rect{min_x, min_y, max_x - min_x, max_y - min_y};
}

ElementRect box_rect(const Document& document, const LayoutContext& context, ElementId element) {
  const std::vector<ElementRect> fragments = fragment_rects(document, context, element);
  if (!fragments.empty()) {
    float x0 = fragments.front().x, y0 = fragments.front().y;
    float x1 = x0 + fragments.front().width, y1 = y0 + fragments.front().height;
    for (const ElementRect& f : fragments) {
      x0 = std::min(x0, f.x);
      y0 = std::min(y0, f.y);
      x1 = std::max(x1, f.x + f.width);
      y1 = std::max(y1, f.y + f.height);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
  ElementRect r = hit::element_box(document, context.container(), element);
  if (const std::optional<RenderItemId> id = principal_item(document, element)) {
    const RenderItem& item = render_arena::get(document.render, *id);
    r.x -= item.padding.left + item.border.left;
    r.y -= item.padding.top + item.border.top;
    r.width += item.padding.left + item.padding.right + item.border.left + item.border.right;
    r.height += item.padding.top + item.padding.bottom + item.border.top + item.border.bottom;
  }
  return r;
}

}  // namespace

std::vector<ElementRect> fragment_rects(const Document& document, const LayoutContext& context, ElementId element) {
  std::vector<ElementRect> out;
  const std::optional<RenderItemId> id = principal_item(document, element);
  if (!id) return out;
  const std::optional<std::vector<Rect>> boxes = restyle::fragment_rects(document, *id);
  if (!boxes) return out;
  const RenderItem& item = render_arena::get(document.render, *id);
  const Rect placed = render_item::document_rect(document, *id, context.container());
  const float ox = placed.x - item.pos.x, oy = placed.y - item.pos.y;
  for (const Rect& b : *boxes) {
    if (b.width > 0 || b.height > 0) out.push_back({b.x + ox, b.y + oy, b.width, b.height});
  }
  return out;
}

ElementRect element_rect(const Document& document, const LayoutContext& context, ElementId element) {
  if (principal_item(document, element) || context.options == nullptr || context.options->names == nullptr) {
    return box_rect(document, context, element);
  }
  const PatchOptions& options = *context.options;
  // The element and its ancestors below the nearest svg root.
  std::vector<ElementId> chain;
  std::optional<ElementId> root;
  if (document.at(element).kind != ElementKind::Svg) {
    for (std::optional<ElementId> at = element; at; at = document.at(*at).parent) {
      if (document.at(*at).kind == ElementKind::Svg) {
        root = *at;
        break;
      }
      chain.push_back(*at);
    }
  }
  if (!root) return box_rect(document, context, element);

  const Rect viewport = hit::element_box(document, context.container(), *root);
  const std::optional<Rect> view_box = el_svg::read_view_box(document, *root);
  std::string aspect;
  if (const auto it = document.at(*root).attributes.find("preserveaspectratio");
      it != document.at(*root).attributes.end()) {
    aspect = html::ascii_lower(it->second);
  }
  const paint::SvgViewport fit = paint::svg_viewport(viewport, view_box, aspect);
  const Rect reference = view_box.value_or(Rect{0, 0, viewport.width, viewport.height});

  Affine2D chain_matrix;
  for (const ElementId at : chain) {
    chain_matrix = el_svg::concat(chain_matrix, el_svg::element_transform(document, options, at, reference));
  }

  std::optional<Rect> local;
  if (const std::optional<PathBuilder> path = el_svg::shape_path(document, options, element)) {
    local = sampled_bounds(*path);
    if (!local) return box_rect(document, context, element);
  } else {
    local = el_svg::text_bounds(document, element, context);
  }
  if (!local) return box_rect(document, context, element);
  const Affine2D page =
      el_svg::concat(chain_matrix, Affine2D{fit.sx, 0, 0, fit.sy, fit.tx, fit.ty});
  return map_bounds(page, local->x, local->y, local->x + local->width, local->y + local->height);
}

ElementRect apply_box_transforms(const Document& document, const LayoutContext& context, ElementId element,
                                 const ElementRect& rect) {
  Affine2D m;
  for (std::optional<RenderItemId> id = principal_item(document, element);
       id && render_arena::is_live(document.render, *id); id = render_arena::get(document.render, *id).parent) {
    const RenderItem& item = render_arena::get(document.render, *id);
    const Element& e = document.at(item.element);
    if (e.style.transforms.empty()) continue;
    const bool inline_box = e.style.display == display::kInline || e.style.display == display::kInlineText;
    if (inline_box && e.kind != ElementKind::Image && e.kind != ElementKind::Svg) continue;
    Rect border = render_item::document_rect(document, *id, context.container());
    border.x -= item.padding.left + item.border.left;
    border.y -= item.padding.top + item.border.top;
    border.width += item.padding.left + item.padding.right + item.border.left + item.border.right;
    border.height += item.padding.top + item.padding.bottom + item.border.top + item.border.bottom;
    const AffineMatrix t = paint::transform_matrix(e.style, border);
    m = el_svg::concat(m, Affine2D{t.a, t.b, t.c, t.d, t.e, t.f});
  }
  if (m == Affine2D{}) return rect;  // bit for bit
  return map_bounds(m, rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
}

ElementRect transformed_rect(const Document& document, const LayoutContext& context, ElementId element) {
  return apply_box_transforms(document, context, element, element_rect(document, context, element));
}

BoxModel box_model(const Document& document, const LayoutContext& context, ElementId element) {
  BoxModel out;
  out.present = 1;
  if (const std::optional<RenderItemId> id = principal_item(document, element)) {
    const RenderItem& item = render_arena::get(document.render, *id);
    const auto copy = [](const Edges& e, float* to) {
      to[0] = e.top;
      to[1] = e.right;
      to[2] = e.bottom;
      to[3] = e.left;
    };
    copy(item.margin, out.margin);
    copy(item.padding, out.padding);
    copy(item.border, out.border);
  }
  const Rect box = hit::element_box(document, context.container(), element);
  out.width = box.width;
  out.height = box.height;
  return out;
}

std::string pointer_events(const Document& document, StringTable& names, ElementId element) {
  for (std::optional<ElementId> at = element; at; at = document.at(*at).parent) {
    if (!is_element_box(document.at(*at).kind)) continue;
    const std::string value = css::trim_to_string(cascade::property_text(document, names, *at, "pointer-events"));
    if (value.empty() || value == "unset" || value == "inherit") continue;
    if (value == "initial") return "auto";
    return value;
  }
  return "auto";
}

}  // namespace geometry
