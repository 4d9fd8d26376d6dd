// Effect groups, transform matrices and filter reach.

#include "vireolay/paint/effects.h"

#include <algorithm>
#include <cmath>

#include "vireolay/css_length/css_length.h"

namespace vireolay::paint {

AffineMatrix transform_matrix(const ElementStyle& s, const Rect& box) {
  AffineMatrix m;
  if (s.transforms.empty()) return m;
  // m = m × f: each function applies before those written to its left.
  const auto multiply = [&m](float a, float b, float c, float d, float e, float f) {
    const AffineMatrix o = m;
    m.a = o.a * a + o.c * b;
    m.b = o.b * a + o.d * b;
    m.c = o.a * c + o.c * d;
    m.d = o.b * c + o.d * d;
    m.e = o.a * e + o.c * f + o.e;
    m.f = o.b * e + o.d * f + o.f;
  };
  const float ox = box.x + css_length::value_against(s.transform_origin_x, box.width);
  const float oy = box.y + css_length::value_against(s.transform_origin_y, box.height);
  multiply(1, 0, 0, 1, ox, oy);
  for (const TransformFunction& t : s.transforms) {
    switch (t.kind) {
      case TransformFunction::kTranslate:
        multiply(1, 0, 0, 1, css_length::value_against(t.x, box.width), css_length::value_against(t.y, box.height));
        break;
      case TransformFunction::kScale: multiply(t.a, 0, 0, t.b, 0, 0); break;
      case TransformFunction::kRotate: {
        const float cs = std::cos(t.a), sn = std::sin(t.a);
        multiply(cs, sn, -sn, cs, 0, 0);
        break;
      }
      case TransformFunction::kSkew: multiply(1, std::tan(t.b), std::tan(t.a), 1, 0, 0); break;
      case TransformFunction::kMatrix: multiply(t.a, t.b, t.c, t.d, t.e, t.f); break;
      case TransformFunction::kRotateX: multiply(1, 0, 0, std::cos(t.a), 0, 0); break;
      case TransformFunction::kRotateY: multiply(std::cos(t.a), 0, 0, 1, 0, 0); break;
      default: break;
    }
  }
  multiply(1, 0, 0, 1, -ox, -oy);
  return m;
}

float filter_outset(const std::vector<FilterFunction>& filters) {
  float outset = 0;
  for (const FilterFunction& f : filters) {
    if (f.kind == FilterKind::kBlur) {
      outset += std::ceil(3 * std::fabs(css_length::fixed_value(f.blur)));
    } else if (f.kind == FilterKind::kDropShadow) {
      outset += std::ceil(3 * std::fabs(css_length::fixed_value(f.blur))) +
                std::max(std::fabs(css_length::fixed_value(f.offset_x)),
                         std::fabs(css_length::fixed_value(f.offset_y)));
    }
  }
  return outset;
}

}  // namespace vireolay::paint
