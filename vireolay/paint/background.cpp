// Background layers: the background an element paints, one layer's tile
// and clip geometry, and gradient layers turned into gradient fills.

#include "vireolay/paint/background.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "vireolay/css_length/css_length.h"
#include "vireolay/paint/decorations.h"

namespace vireolay::paint {
namespace {

// Shared tolerance below which tile sizes, gradient lengths and ratios count as zero and angles,
// in degrees, count as equal.
constexpr float kEpsilon = 1e-4f;
// Limits the memory a repeating gradient can use. A two-stop pattern with a period of 0.0001 would
// otherwise need about ten thousand copies to cover 0 to 1.
constexpr size_t kMaxStops = 4096;

// Stricter than a test for zero alpha: a transparent red is not a zero colour, so it still gets a
// colour layer in prepare_layer, though background_visible does not count it as visible.
bool is_zero_color(const WebColor& c) {
    return c.red == 0 && c.green == 0 && c.blue == 0 && c.alpha == 0;
}

// Judges only what the style says. An image whose URL fails to load still counts as visible here.
bool layer_visible(const CssImage& image) {
    if (image.kind == 1) return !image.url.empty();
    if (image.kind == 2)
        return image.gradient.function != names::kEmpty && !image.gradient.stops.empty();
    return false;
}

bool background_visible(const ElementStyle& style) {
    if (style.background_color.alpha != 0) return true;
    return std::any_of(style.background_image.begin(), style.background_image.end(), layer_visible);
}

// Style lists shorter than the image list repeat from their start: with two entries, layer 3 uses
// entry 1. The index must not be negative, because the cast would turn it into a huge number. An
// empty list gives null.
template <class T>
const T* entry_of(const std::vector<T>& list, int32_t index) {
    if (list.empty()) return nullptr;
    return &list[static_cast<size_t>(index) % list.size()];
}

// The fallback applies only to an empty list, since a short list wraps round instead.
template <class T>
T value_of(const std::vector<T>& list, int32_t index, T fallback) {
    const T* e = entry_of(list, index);
    return e != nullptr ? *e : fallback;
}

// Clip and origin codes: border-box 0, padding-box 1, content-box 2.
Rect box_by_code(uint32_t code, const Rect& border, const Rect& padding, const Rect& content,
                 uint32_t fallback) {
    // The fallback is not checked in turn, so it has to be a valid code itself.
    if (code > 2) code = fallback;
    return code == 0 ? border : code == 1 ? padding : content;
}

// Applied twice to get from the content box outwards, first with the padding and then with the
// border. A box at x 50 and 100 wide, grown by 10 on the left and 20 on the right, ends at x 40
// and 130 wide.
Rect grow(const Rect& r, const Edges& e) {
    return Rect{r.x - e.left, r.y - e.top, r.width + e.left + e.right, r.height + e.top + e.bottom};
}

// Depends on the gradient function ids being consecutive from the linear one, with each repeating
// form directly after its plain form. Renumbering the names would break this test and the choice
// in draw_background_layer.
bool is_repeating(StringId function) {
    return function == names::kLinearGradient + 1 || function == names::kLinearGradient + 3 ||
           function == names::kLinearGradient + 5;
}

// A stop on its way to its normalised form.
struct WorkStop {
    // Fraction along the gradient, where 0 is the start and 1 the end, though values outside that
    // range are allowed. It is a double so that shifting by many periods loses little precision.
    double position = 0;
    // False means the position is still to be filled in, from an end default or from the
    // neighbours.
    bool positioned = false;
    // False for a hint, whose colour carries no meaning until fill_stop_colors replaces it.
    bool has_color = true;
    WebColor color;
};

// Converts a stop to a fraction: 90 degrees gives 0.25, and so does 50px on a gradient 200px long.
// A set angle wins over a position, and a missing or keyword position clears the flag so that the
// caller works it out.
double stop_fraction(const GradientStop& stop, float length, bool& positioned) {
    positioned = true;
    if (stop.has_angle != 0) return stop.angle / 360.0;
    if (!stop.position || stop.position->is_predefined) {
        positioned = false;
        return 0;
    }
    const CssLength& p = *stop.position;
    const bool no_length = std::fabs(length) < kEpsilon;
    if (p.unit == css_unit::kPercent) return p.value / 100.0;
    float v = p.value;
    if (p.unit == css_unit::kCalc) {
        // Percentages inside the calculation refer to the gradient length. A missing expression or
        // a non-finite result counts as 0.
        v = p.calc ? css_length::evaluate(*p.calc, nullptr, length) : 0.0f;
        if (!std::isfinite(v)) v = 0;
    }
    // With no length to divide by, the raw number is used as the fraction. A stop at 0 stays at
    // the start, and one at 20px lands at 20, far past the end.
    return no_length ? v : static_cast<double>(v) / length;
}

// Hints take their colours from their neighbours: the first from the next
// stop, the last from the one before, a middle hint becomes two stops.
std::vector<WorkStop> fill_stop_colors(const std::vector<WorkStop>& in) {
    std::vector<WorkStop> out;
    out.reserve(in.size() + 4);
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i].has_color) {
            out.push_back(in[i]);
            continue;
        }
        // Both searches read the input list, not the output, so a run of hints takes its colours
        // from real stops and not from other hints.
        const WorkStop* before = nullptr;
        for (size_t k = i; k-- > 0;) {
            if (in[k].has_color) {
                before = &in[k];
                break;
            }
        }
        const WorkStop* after = nullptr;
        for (size_t k = i + 1; k < in.size(); ++k) {
            if (in[k].has_color) {
                after = &in[k];
                break;
            }
        }
        WorkStop s = in[i];
        s.has_color = true;
        // Also covers several hints in a row at the start. If there is no coloured stop at all,
        // the hint keeps the colour it came with.
        if (i == 0 || before == nullptr) {
            s.color = after != nullptr ? after->color : s.color;
            out.push_back(s);
        } else if (i + 1 == in.size() || after == nullptr) {
            s.color = before->color;
            out.push_back(s);
        } else {
            // Two stops at one position make a sharp edge. Red at 0, a hint at 0.3 and blue at 1
            // become red 0, red 0.3, blue 0.3, blue 1.
            s.color = before->color;
            out.push_back(s);
            s.color = after->color;
            out.push_back(s);
        }
    }
    return out;
}

// Positions are narrowed to float here, after the arithmetic in double is over.
std::vector<GradientStopArg> to_args(const std::vector<WorkStop>& stops) {
    std::vector<GradientStopArg> out;
    out.reserve(stops.size());
    for (const WorkStop& s : stops)
        out.push_back(GradientStopArg{static_cast<float>(s.position), s.color});
    return out;
}

bool fits_f32(double v) {
    return std::isfinite(v) && std::fabs(v) <= std::numeric_limits<float>::max();
}

// Spreads a repeating pattern over 0 … 1; false when a position would
// leave the f32 range; `too_many` when the copies pass the stop cap.
bool repeat_pattern(std::vector<WorkStop>& stops, double period, bool& too_many) {
    too_many = false;
    const double first = stops.front().position;
    const double last = stops.back().position;
    if (last > 1 || first < 0) {
        // Moves the pattern by whole periods, which leaves the picture unchanged, until its first
        // stop lies in the last period up to 0. With first 2.3 and period 0.5, k is 5 and the
        // first stop moves to -0.2. The period must be above zero, which the caller has checked.
        const double k = std::ceil(first / period);
        for (WorkStop& s : stops) {
            s.position -= k * period;
            if (!fits_f32(s.position)) return false;
        }
    }
    // Copies are taken from this fixed snapshot, because the list itself grows in the loops below.
    const std::vector<WorkStop> pattern = stops;
    double shift = 0;
    // Stops at 0.2 and 0.5 have a period of 0.3. One copy in front starts at -0.1, and two copies
    // behind end at 1.1, eight stops in all. The ends may overshoot 0 and 1 and are not trimmed.
    // The last stop of a copy meets the first of the next at the same position, which gives the
    // hard seam of a repeat.
    while (stops.front().position > 0) {
        shift -= period;
        // Tested before inserting, so the list never passes the cap in this loop. It is left
        // holding whole copies, whose average colour is that of a single period apart from
        // rounding.
        if (stops.size() + pattern.size() > kMaxStops) {
            too_many = true;
            return true;
        }
        std::vector<WorkStop> copy = pattern;
        for (WorkStop& s : copy) s.position += shift;
        stops.insert(stops.begin(), copy.begin(), copy.end());
    }
    shift = 0;
    while (stops.back().position < 1) {
        shift += period;
        if (stops.size() + pattern.size() > kMaxStops) {
            too_many = true;
            return true;
        }
        std::vector<WorkStop> copy = pattern;
        for (WorkStop& s : copy) s.position += shift;
        stops.insert(stops.end(), copy.begin(), copy.end());
    }
    return true;
}

// Joins the normalised stops with four numbers whose meaning depends on the gradient type: start
// and end points for linear, centre and radii for radial, centre, start angle and reach for conic.
// A failure to normalise is passed on as no fill.
std::optional<GradientFill> fill_of(StringId function, float length,
                                    const std::vector<GradientStop>& stops,
                                    const std::array<float, 4>& geometry) {
    std::optional<std::vector<GradientStopArg>> normal =
        normalize_gradient_stops(function, length, stops);
    if (!normal) return std::nullopt;
    return GradientFill{std::move(*normal), geometry};
}

double distance(double dx, double dy) {
    return std::sqrt(dx * dx + dy * dy);
}

// Fills `out` and the layer's positioning area (by background-origin; the
// padding box for the colour layer).
bool prepare_layer(const ElementStyle& background, const Document& document,
                   const PaintContext& context, int32_t index, const Rect& content_box,
                   ElementId element, RenderItemId item, BackgroundPaint& out, Rect& positioning);

}  // namespace

// Picks the style whose background the element paints, or null for none. A root without a visible
// background borrows the one of its first body child, and that body then paints nothing itself, so
// the background is drawn once. The result points at the style held by the document and does not
// own it.
const ElementStyle* background_source(const Document& document, ElementId element) {
    const Element& e = document.at(element);
    // Relies on the order of the enum: kinds from Script onwards get no background.
    if (static_cast<uint8_t>(e.kind) >= static_cast<uint8_t>(ElementKind::Script)) return nullptr;
    if (background_visible(e.style)) {
        if (e.kind == ElementKind::Body && e.parent) {
            const Element& parent = document.at(*e.parent);
            if (static_cast<uint8_t>(parent.kind) >= static_cast<uint8_t>(ElementKind::Script))
                return nullptr;
            // The body keeps its own background only if its parent has a visible one. Otherwise
            // the root branch below has already claimed it.
            return background_visible(parent.style) ? &*e.style : nullptr;
        }
        return &*e.style;
    }
    if (e.parent) return nullptr;
    for (const ElementId child : e.children) {
        const Element& c = document.at(child);
        // The first body child decides alone. If its background is invisible, later children are
        // not tried.
        if (c.kind != ElementKind::Body) continue;
        return background_visible(c.style) ? &*c.style : nullptr;
    }
    return nullptr;
}

// Variant for callers that need only the paint data. The positioning area is computed all the same
// and then dropped.
bool prepare_background_layer(const ElementStyle& background, const Document& document,
                              const PaintContext& context, int32_t index, const Rect& content_box,
                              ElementId element, RenderItemId item, BackgroundPaint& out) {
    Rect positioning;
    return prepare_layer(background, document, context, index, content_box, element, item, out,
                         positioning);
}

// Returns the paint data together with the positioning area, or nothing when the index names no
// layer.
std::optional<BackgroundLayerGeometry> background_layer_geometry(
    const ElementStyle& background, const Document& document, const PaintContext& context,
    int32_t index, const Rect& content_box, ElementId element, RenderItemId item) {
    BackgroundLayerGeometry g;
    if (!prepare_layer(background, document, context, index, content_box, element, item, g.paint,
                       g.positioning_area))
        return std::nullopt;
    return g;
}

namespace {

bool prepare_layer(const ElementStyle& background, const Document& document,
                   const PaintContext& context, int32_t index, const Rect& content_box,
                   ElementId element, RenderItemId item, BackgroundPaint& out, Rect& positioning) {
    const int32_t n = static_cast<int32_t>(background.background_image.size());
    // Indices 0 to n - 1 are the images and n is the colour, which exists only for a non-zero
    // colour. Two images with a colour give three layers, with the colour at index 2.
    const int32_t layers = n + 1 - (is_zero_color(background.background_color) ? 1 : 0);
    if (index < 0 || index >= layers) return false;
    const RenderItem& r = render_arena::get(document.render, item);
    const Element& e = document.at(element);
    const Rect padding = grow(content_box, r.padding);
    const Rect border = grow(padding, r.border);
    out.border_box = border;
    // The radii come from the element's own style, not from the background passed in, because a
    // root may be painting the background of its body.
    out.radii = resolve_border_radii(e.style, border.width, border.height);
    out.is_root = e.parent ? 0 : 1;
    positioning = padding;
    // A cell painted in a group above the collapsed borders the table drew
    // keeps its backgrounds off them: inside its padding box.
    const Rect& clip_border = r.cell_borders_by_table == 2 ? padding : border;
    if (index == n) {
        // The colour is clipped like the last image layer: with three images it uses the clip
        // entry for index 2. Without images it uses the first entry.
        const uint32_t clip = value_of(background.background_clip, n > 0 ? n - 1 : 0, 0u);
        out.clip_box = box_by_code(clip, clip_border, padding, content_box, 0);
        // The colour layer ends here, so its tile rectangle, attachment and repeat mode are left
        // untouched.
        return true;
    }
    out.attachment = value_of(background.background_attachment, index, 0u);
    out.repeat = value_of(background.background_repeat, index, 0u);
    out.clip_box = box_by_code(value_of(background.background_clip, index, 0u), clip_border,
                               padding, content_box, 0);
    // A missing or unknown origin means the padding box. The real border box is used here, not the
    // reduced one for collapsed cells, so only clipping changes for those and the image stays in
    // place.
    const uint32_t origin_code = value_of(background.background_origin, index, 1u);
    const Rect origin = origin_code == 2 ? content_box : origin_code == 0 ? border : padding;
    positioning = origin;

    const CssImage& image = background.background_image[static_cast<size_t>(index)];
    const BackgroundSize* size = entry_of(background.background_size, index);
    // The tile starts as the whole origin area, and stays so for an image without a usable natural
    // size.
    float tile_w = origin.width;
    float tile_h = origin.height;
    if (image.kind == 1) {
        ImageSize natural;
        const DocumentContainer* c = context.container;
        if (c != nullptr && c->ops != nullptr && c->ops->image_size != nullptr) {
            // The URL is cut at its first NUL. Without one, find returns npos and the whole string
            // is passed.
            const std::string_view url =
                std::string_view(image.url).substr(0, image.url.find('\0'));
            natural = c->ops->image_size(c->self, url, background.background_image_baseurl);
        }
        // Guards the divisions by the natural width here and by the ratio further down.
        if (std::fabs(natural.width) >= kEpsilon && std::fabs(natural.height) >= kEpsilon) {
            const float ratio = natural.height / natural.width;
            const CssLength width = size != nullptr ? size->width : keyword_length(0);
            const CssLength height = size != nullptr ? size->height : keyword_length(0);
            // Keyword 0 is the default and lets the image decide, 1 covers the area and 2 fits
            // inside it. The keyword is read from the width only.
            const uint32_t keyword = width.is_predefined ? width.keyword_index() : 0;
            if (!width.is_predefined) {
                tile_w = css_length::value_against(width, origin.width);
                tile_h = height.is_predefined ? tile_w * ratio
                                              : css_length::value_against(height, origin.height);
            } else if (keyword == 1 || keyword == 2) {
                // Height the image would have at full origin width. For a 200 by 100 image in a
                // 300 by 300 area it is 150. Keyword 1 finds that too low and uses the full
                // height, giving 600 by 300, while keyword 2 keeps 300 by 150.
                const float h = ratio * origin.width;
                const bool width_fits =
                    keyword == 1 ? h - origin.height >= kEpsilon : origin.height - h >= kEpsilon;
                // A height equal within the tolerance takes this branch for both keywords, since
                // both would give the same tile.
                if (width_fits || std::fabs(h - origin.height) < kEpsilon) {
                    tile_w = origin.width;
                    tile_h = h;
                } else {
                    tile_w = origin.height / ratio;
                    tile_h = origin.height;
                }
            } else if (keyword == 0 && !height.is_predefined) {
                // Only the height is given, so the width follows from the proportions: height 50
                // with ratio 0.5 gives width 100.
                tile_h = css_length::value_against(height, origin.height);
                tile_w = tile_h / ratio;
            } else {
                tile_w = natural.width;
                tile_h = natural.height;
            }
        }
    } else if (image.kind == 2 && size != nullptr) {
        // A gradient has no natural size or proportions, so each axis is sized separately and any
        // keyword stands for the full origin size on that axis.
        tile_w = size->width.is_predefined ? origin.width
                                           : css_length::value_against(size->width, origin.width);
        tile_h = size->height.is_predefined
                     ? origin.height
                     : css_length::value_against(size->height, origin.height);
    }
    const CssLength px = value_of(background.background_position_x, index, percent_length(0));
    const CssLength py = value_of(background.background_position_y, index, percent_length(0));
    // Percentages refer to the space the tile leaves free. At 50 percent, a 100 wide tile in a 300
    // wide area starts at 100, and a 600 wide tile starts at -150, so both are centred.
    const float ox = css_length::value_against(px, origin.width - tile_w);
    const float oy = css_length::value_against(py, origin.height - tile_h);
    out.image_rect = Rect{origin.x + ox, origin.y + oy, tile_w, tile_h};
    return true;
}

}  // namespace

// Gives the stored URL and base URL as copies, or nothing when the index is out of range or the
// layer is not an image.
std::optional<std::pair<std::string, std::string>> background_image_urls(
    const ElementStyle& background, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= background.background_image.size())
        return std::nullopt;
    const CssImage& image = background.background_image[static_cast<size_t>(index)];
    if (image.kind != 1) return std::nullopt;
    return std::make_pair(image.url, background.background_image_baseurl);
}

// Hands one layer to the container's drawing callbacks. The paint data must have been prepared for
// the same index, since neither the index nor the boxes are compared here.
void draw_background_layer(const ElementStyle& background, const PaintContext& context,
                           SurfaceHandle surface, int32_t index, const BackgroundPaint& paint) {
    const DocumentContainer* c = context.container;
    if (c == nullptr || c->ops == nullptr) return;
    const int32_t n = static_cast<int32_t>(background.background_image.size());
    // Handled before the tile checks because a colour layer has no tile rectangle of its own.
    if (index == n) {
        c->ops->fill_background_color(c->self, surface, paint, background.background_color);
        return;
    }
    if (index < 0 || index > n) return;
    if (std::fabs(paint.image_rect.width) < kEpsilon) return;
    const CssImage& image = background.background_image[static_cast<size_t>(index)];
    if (image.kind == 1) {
        const auto urls = background_image_urls(background, index);
        if (urls) c->ops->draw_background_image(c->self, surface, paint, urls->first, urls->second);
        return;
    }
    if (image.kind != 2 || std::fabs(paint.image_rect.height) < kEpsilon) return;
    const StringId f = image.gradient.function;
    std::optional<GradientFill> fill;
    // The callback and the fill are chosen together below, as each callback expects its own
    // reading of the geometry numbers.
    auto slot = c->ops->fill_linear_gradient;
    if (f == names::kLinearGradient || f == names::kLinearGradient + 1) {
        fill = linear_gradient_paint(image.gradient, paint);
    } else if (f == names::kLinearGradient + 2 || f == names::kLinearGradient + 3) {
        fill = radial_gradient_paint(image.gradient, paint);
        slot = c->ops->fill_radial_gradient;
    } else if (f == names::kLinearGradient + 4 || f == names::kRepeatingConicGradient) {
        fill = conic_gradient_paint(image.gradient, paint);
        slot = c->ops->fill_conic_gradient;
    } else {
        return;
    }
    // Missing when the stops of a repeating gradient could not be brought into a finite range.
    if (!fill) return;
    slot(c->self, surface, paint, GradientArgs{fill->stops, fill->geometry});
}

// Finds where the gradient line starts and ends for the tile, then measures stops along it. Angles
// are in degrees, with 0 pointing up and 90 pointing right.
std::optional<GradientFill> linear_gradient_paint(const Gradient& gradient,
                                                  const BackgroundPaint& paint) {
    const Rect& t = paint.image_rect;
    const float w = t.width;
    const float h = t.height;
    constexpr uint32_t kSides = gradient_flags::kLeft | gradient_flags::kRight |
                                gradient_flags::kTop | gradient_flags::kBottom;
    float a = gradient.angle;
    if ((gradient.flags & kSides) != 0) {
        const float sb = (gradient.flags & gradient_flags::kBottom) != 0 ? -1.0f : 1.0f;
        const float sl = (gradient.flags & gradient_flags::kLeft) != 0 ? -1.0f : 1.0f;
        // Width and height are swapped on purpose: this tilts the line so that its midpoint colour
        // runs through the two other corners. For top right on a 200 by 100 tile the angle is
        // about 26.6 degrees, not the 63.4 of the diagonal.
        a = 90.0f - std::atan2(sb * w, sl * h) * 180.0f / std::numbers::pi_v<float>;
    }
    a = std::fmod(a, 360.0f);
    // The remainder keeps the sign of the angle, so -90 becomes 270 here and the quadrant tests
    // below can count on a non-negative value.
    if (a < 0) a += 360.0f;
    float sx = 0, sy = 0, ex = 0, ey = 0;
    // The four straight directions are set directly, because the general case would need an
    // infinite slope or divide by a zero one.
    if (std::fabs(a) < kEpsilon) {
        sy = h;
    } else if (std::fabs(a - 90) < kEpsilon) {
        ex = w;
    } else if (std::fabs(a - 180) < kEpsilon) {
        ey = h;
    } else if (std::fabs(a - 270) < kEpsilon) {
        sx = w;
    } else {
        // Works from the tile centre with y pointing up. The line ends where a perpendicular
        // through the corner on the angle's side meets it, so that corner gets exactly the last
        // colour. At 45 degrees on a 100 by 100 tile the slope is 1, the corner is (50, 50) and
        // the end point is (50, 50) as well.
        const float g = std::tan((90.0f - a) * std::numbers::pi_v<float> / 180.0f);
        const float cx = a < 180 ? w / 2 : -w / 2;
        const float cy = (a < 90 || a >= 270) ? h / 2 : -h / 2;
        const float tn = -1.0f / g;
        const float px = (cy - tn * cx) / (g - tn);
        const float py = (cy - tn * cx) + tn * px;
        // The start mirrors the end through the centre. The signs for y are reversed because the
        // tile's y axis points down: the example runs from (0, 100) to (100, 0).
        sx = w / 2 - px;
        sy = h / 2 + py;
        ex = w / 2 + px;
        ey = h / 2 - py;
    }
    sx += t.x;
    sy += t.y;
    ex += t.x;
    ey += t.y;
    // Pixel stops are divided by this length, so it has to be measured between the final end
    // points.
    const float length =
        static_cast<float>(distance(static_cast<double>(ex) - sx, static_cast<double>(ey) - sy));
    return fill_of(gradient.function, length, gradient.stops, {sx, sy, ex, ey});
}

// Shared by radial and conic gradients. On each axis a side keyword wins over centre, and centre
// wins over an explicit position. The tile centre is the default, and the result is in the tile's
// coordinate system.
Point gradient_center(const Gradient& gradient, const Rect& tile) {
    using namespace gradient_flags;
    const uint32_t f = gradient.flags;
    Point c{tile.x + tile.width / 2, tile.y + tile.height / 2};
    if ((f & kLeft) != 0) {
        c.x = tile.x;
    } else if ((f & kRight) != 0) {
        c.x = tile.x + tile.width;
    } else if ((f & kExplicitX) != 0 && (f & kCenterX) == 0) {
        // The centre is a point, so percentages refer to the full tile width and not to leftover
        // space as they do for image positions.
        c.x = tile.x + css_length::value_against(gradient.position_x, tile.width);
    }
    if ((f & kTop) != 0) {
        c.y = tile.y;
    } else if ((f & kBottom) != 0) {
        c.y = tile.y + tile.height;
    } else if ((f & kCenterY) != 0) {
        c.y = tile.y + tile.height / 2;
    } else if ((f & kExplicitY) != 0) {
        c.y = tile.y + css_length::value_against(gradient.position_y, tile.height);
    }
    return c;
}

// Works out the two radii from the size code, lets explicit radii override them, and measures the
// stops along the horizontal radius.
std::optional<GradientFill> radial_gradient_paint(const Gradient& gradient,
                                                  const BackgroundPaint& paint) {
    const Rect& t = paint.image_rect;
    const Point c = gradient_center(gradient, t);
    const double l = t.x, r = static_cast<double>(t.x) + t.width, top = t.y,
                 b = static_cast<double>(t.y) + t.height;
    // Absolute distances keep this working when the centre lies outside the tile.
    const double dl = std::fabs(c.x - l), dr = std::fabs(c.x - r), dt = std::fabs(c.y - top),
                 db = std::fabs(c.y - b);
    const bool circle = gradient.shape == 1;
    float rx = 0, ry = 0;
    switch (gradient.size) {
        // Codes 2 and 4 reach to the nearest or farthest sides. On a 200 by 100 tile with its
        // centre at (50, 50), the nearest give 50 by 50 and the farthest 150 by 50. A circle takes
        // the smaller or larger of the two.
        case 2:
        case 4: {
            const bool closest = gradient.size == 2;
            const double hx = closest ? std::min(dl, dr) : std::max(dl, dr);
            const double hy = closest ? std::min(dt, db) : std::max(dt, db);
            if (circle) {
                rx = ry = static_cast<float>(closest ? std::min(hx, hy) : std::max(hx, hy));
            } else {
                rx = static_cast<float>(hx);
                ry = static_cast<float>(hy);
            }
            break;
        }
        case 1:
        case 3: {
            const bool closest = gradient.size == 1;
            const double corners[4][2] = {{l, top}, {r, top}, {r, b}, {l, b}};
            // Both start values lose to the first corner tested. On a tie the earlier corner
            // stays.
            double best = closest ? std::numeric_limits<double>::infinity() : -1;
            double bdx = 0, bdy = 0;
            for (const auto& k : corners) {
                const double dx = k[0] - c.x, dy = k[1] - c.y;
                const double d = distance(dx, dy);
                if (closest ? d < best : d > best) {
                    best = d;
                    bdx = dx;
                    bdy = dy;
                }
            }
            if (circle) {
                rx = ry = static_cast<float>(best);
            } else {
                // The ellipse keeps the width to height ratio of the matching side distances and
                // is enlarged until it passes through the chosen corner. From the middle of a 200
                // by 100 tile, q is 2 and the corner is (100, 50) away, so rx is about 141.4 and
                // ry about 70.7.
                const double q = closest ? std::min(dl, dr) / std::min(dt, db)
                                         : std::max(dl, dr) / std::max(dt, db);
                // A centre on an edge can make the ratio zero, infinite or undefined. The radii
                // then stay at 0.
                if (std::isfinite(q) && q >= kEpsilon) {
                    const double x = std::sqrt(bdy * bdy * q * q + bdx * bdx);
                    rx = static_cast<float>(x);
                    ry = static_cast<float>(x / q);
                }
            }
            break;
        }
        default:
            break;
    }
    // A given horizontal radius replaces whatever the size code produced. With no vertical one the
    // shape becomes a circle.
    if (!gradient.radius_x.is_predefined) {
        rx = css_length::value_against(gradient.radius_x, t.width);
        ry = gradient.radius_y.is_predefined
                 ? rx
                 : css_length::value_against(gradient.radius_y, t.height);
    }
    return fill_of(gradient.function, rx, gradient.stops, {c.x, c.y, rx, ry});
}

std::optional<GradientFill> conic_gradient_paint(const Gradient& gradient,
                                                 const BackgroundPaint& paint) {
    const Rect& t = paint.image_rect;
    const Point c = gradient_center(gradient, t);
    const double xs[2] = {t.x, static_cast<double>(t.x) + t.width};
    const double ys[2] = {t.y, static_cast<double>(t.y) + t.height};
    // Distance to the farthest corner, so a disc of this radius covers the tile even when the
    // centre is off to one side. It also serves as the length for stops given in pixels, while
    // stops given as angles do not use it.
    double reach = 0;
    for (const double x : xs) {
        for (const double y : ys) reach = std::max(reach, distance(x - c.x, y - c.y));
    }
    const float farthest = static_cast<float>(reach);
    // The start angle is passed on with the geometry and is not added to the stop positions.
    return fill_of(gradient.function, farthest, gradient.stops,
                   {c.x, c.y, gradient.from_angle, farthest});
}

// Turns authored stops into ordered, coloured offsets. The order of steps matters: end defaults,
// then sorting out backward positions, then gaps, then padding, then hint colours, and last the
// repetition. No result means that a repeating position is out of range, which is different from
// an empty list for no stops.
std::optional<std::vector<GradientStopArg>> normalize_gradient_stops(
    StringId function, float length, const std::vector<GradientStop>& stops) {
    if (stops.empty()) return std::vector<GradientStopArg>{};
    std::vector<WorkStop> work;
    work.reserve(stops.size() + 2);
    for (const GradientStop& s : stops) {
        WorkStop w;
        w.position = stop_fraction(s, length, w.positioned);
        w.has_color = s.is_hint == 0;
        w.color = s.color;
        work.push_back(w);
    }
    // Fixing both ends first guarantees that each gap filled below has a positioned stop on either
    // side.
    if (!work.front().positioned) {
        work.front().position = 0;
        work.front().positioned = true;
    }
    if (!work.back().positioned) {
        work.back().position = 1;
        work.back().positioned = true;
    }
    double highest = -std::numeric_limits<double>::infinity();
    for (WorkStop& w : work) {
        if (!w.positioned) continue;
        // A stop placed before an earlier one is pulled up to it: 0.6 followed by 0.4 becomes 0.6
        // twice, a sharp edge. This comes before the gaps are filled, so they are spaced between
        // the corrected positions.
        if (w.position < highest) w.position = highest;
        highest = w.position;
    }
    for (size_t i = 0; i < work.size();) {
        if (work[i].positioned) {
            ++i;
            continue;
        }
        size_t end = i;
        while (!work[end].positioned) ++end;  // the last stop is positioned
        // Spreads a run of unplaced stops evenly. Between 0 and 0.9 two stops give m = 2 and land
        // on 0.3 and 0.6. Index i is at least 1, since the first stop is positioned.
        const double p = work[i - 1].position;
        const double q = work[end].position;
        const size_t m = end - i;
        for (size_t k = 1; k <= m; ++k)
            work[i + k - 1].position = p + static_cast<double>(k) * (q - p) / (m + 1);
        i = end;
    }
    const bool repeating = is_repeating(function);
    if (!repeating) {
        // Plain gradients are extended to 0 and 1 with copies of their end stops. A copied hint is
        // still a hint and gets its colour in the next step. Stops already beyond the range are
        // kept.
        if (work.front().position > 0) {
            WorkStop first = work.front();
            first.position = 0;
            work.insert(work.begin(), first);
        }
        if (work.back().position < 1) {
            WorkStop last = work.back();
            last.position = 1;
            work.push_back(last);
        }
    }
    work = fill_stop_colors(work);
    if (!repeating) return to_args(work);
    // The period arithmetic and the loops that follow need finite numbers.
    for (const WorkStop& w : work) {
        if (!std::isfinite(w.position)) return std::nullopt;
    }
    const double period = work.back().position - work.front().position;
    // Reads the stop list at the time of the call, which after a failed spread holds several
    // copies of the pattern.
    const auto average = [&] {
        const WebColor color = gradient_average_color(to_args(work));
        return std::vector<GradientStopArg>{GradientStopArg{0, color}};
    };
    // A single stop or stops at one place have no period to repeat, so one solid colour stands in.
    // The negated test also catches a NaN.
    if (!(period > 0) || work.size() > kMaxStops) return average();
    bool too_many = false;
    if (!repeat_pattern(work, period, too_many)) return std::nullopt;
    if (too_many) return average();
    return to_args(work);
}

// Averages colour over the length of the gradient, weighting each channel by alpha so that
// transparent stretches do not tint the result. Opaque red fading to fully transparent blue gives
// pure red with alpha 128.
WebColor gradient_average_color(const std::vector<GradientStopArg>& stops) {
    if (stops.empty()) return kTransparent;
    double width = 0, alpha = 0, red = 0, green = 0, blue = 0;
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        const double d = static_cast<double>(stops[i + 1].offset) - stops[i].offset;
        // Sharp edges have no length and add nothing.
        if (!(d > 0)) continue;
        const WebColor& a = stops[i].color;
        const WebColor& b = stops[i + 1].color;
        width += d;
        alpha += d * (a.alpha + b.alpha) / 2;
        red += d * (a.red * a.alpha + b.red * b.alpha) / 2;
        green += d * (a.green * a.alpha + b.green * b.alpha) / 2;
        blue += d * (a.blue * a.alpha + b.blue * b.alpha) / 2;
    }
    // Covers a single stop and stops sharing one position, where the last colour is the one that
    // would extend onwards.
    if (!(width > 0)) return stops.back().color;
    const auto byte = [](double v) {
        return static_cast<uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
    };
    // A fully transparent gradient has no colour weight, and dividing by it would be undefined.
    if (!(alpha > 0)) return WebColor::rgba(0, 0, 0, 0);
    return WebColor::rgba(byte(red / alpha), byte(green / alpha), byte(blue / alpha),
                          byte(alpha / width));
}

}  // namespace vireolay::paint
