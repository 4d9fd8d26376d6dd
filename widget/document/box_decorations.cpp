// Backgrounds, gradients and borders of the drawing container.
#include <algorithm>
#include <cmath>
#include <utility>

#include "widget/document/drawing_container.h"
#include "widget/document/path_shape.h"

namespace document {

using vireolay::BackgroundPaint;
using vireolay::BorderSet;
using vireolay::BorderSide;
using vireolay::WebColor;
namespace border_style = vireolay::border_style;
namespace border_side = vireolay::border_side;

namespace {

// The styles of border_style past those it names, in the same order.
constexpr uint32_t kSolid = 4, kGroove = 6, kRidge = 7, kInset = 8, kOutset = 9;

Rect intersection(const Rect& a, const Rect& b) {
    const float x = std::max(a.x, b.x);
    const float y = std::max(a.y, b.y);
    const float w = std::min(a.x + a.width, b.x + b.width) - x;
    const float h = std::min(a.y + a.height, b.y + b.height) - y;
    return {x, y, std::max(w, 0.0f), std::max(h, 0.0f)};
}

ShapeHandle share(PathShape shape) {
    return std::make_shared<const PathShape>(std::move(shape));
}

DisplayRecord shape_record(PathShape shape) {
    DisplayRecord record(DisplayRecordKind::Shape);
    record.shape = share(std::move(shape));
    return record;
}

// A closed polygon through the points (x, y pairs).
PathShape polygon(std::initializer_list<float> points) {
    PathShape shape;
    shape.points.assign(points);
    shape.verbs.push_back(path_verb::kMove);
    for (size_t i = 2; i < shape.points.size(); i += 2) shape.verbs.push_back(path_verb::kLine);
    shape.verbs.push_back(path_verb::kClose);
    return shape;
}

bool visible(const BorderSide& s) {
    return s.width > 0 && s.style >= border_style::kDotted && s.color.alpha != 0;
}

bool equal(const BorderSide& a, const BorderSide& b) {
    return std::fabs(a.width - b.width) < 0.0001f && a.color.red == b.color.red &&
           a.color.green == b.color.green && a.color.blue == b.color.blue &&
           a.color.alpha == b.color.alpha && a.style == b.style;
}

bool patterned(const BorderSide& s) {
    return s.style == border_style::kDotted || s.style == border_style::kDashed;
}

// A double side wide enough for its two lines and the gap between them;
// a thinner one is solid.
bool split_double(const BorderSide& s) {
    return visible(s) && s.style == border_style::kDouble && s.width >= 3;
}

// The width of each line of a double side: a third of the side, in whole
// pixels, the gap taking what the lines leave.
float double_line(float width) {
    return std::round(width / 3);
}

// Whether a square side drawn before its neighbour `next` fills their shared
// corner whole, leaving the neighbour to draw the diagonal over it: two
// filled quadrilaterals that only meet along the diagonal let the colour
// beneath show through the pixels it crosses. Only opaque filled sides
// overlap without a trace.
bool fills_corner(const BorderSide& side, const BorderSide& next) {
    const auto opaque_fill = [](const BorderSide& s) {
        return visible(s) && !patterned(s) && !split_double(s) && s.color.alpha == 255;
    };
    return opaque_fill(side) && opaque_fill(next);
}

// The first side with a width when every side with a width is filled in
// one colour, else null: drawn side by side, their clips' antialiased edges
// along each corner's diagonal would let the colour beneath show through,
// so such sides are one ring.
const BorderSide* one_filled_ring(const std::array<BorderSide, 4>& sides) {
    const BorderSide* first = nullptr;
    for (const BorderSide& s : sides) {
        if (!(s.width > 0)) continue;
        if (!visible(s) || patterned(s) || split_double(s) ||
            (first != nullptr && !(s.color == first->color)))
            return nullptr;
        if (first == nullptr) first = &s;
    }
    return first;
}

// Whether every corner is square: a corner with either radius 0 is, even
// when the other is not.
bool square_corners(const CornerRadii& r) {
    const auto square = [](float x, float y) { return !(x > 0) || !(y > 0); };
    return square(r.top_left_x, r.top_left_y) && square(r.top_right_x, r.top_right_y) &&
           square(r.bottom_right_x, r.bottom_right_y) && square(r.bottom_left_x, r.bottom_left_y);
}

// Every radius less the width of the side it meets, at least 0.
CornerRadii reduced(const CornerRadii& r, float left, float top, float right, float bottom) {
    auto less = [](float v, float d) { return std::max(v - d, 0.0f); };
    return CornerRadii{less(r.top_left_x, left),      less(r.top_left_y, top),
                       less(r.top_right_x, right),    less(r.top_right_y, top),
                       less(r.bottom_right_x, right), less(r.bottom_right_y, bottom),
                       less(r.bottom_left_x, left),   less(r.bottom_left_y, bottom)};
}

CornerRadii reduced(const CornerRadii& r, float by) {
    return reduced(r, by, by, by, by);
}

Rect inset(const Rect& box, float left, float top, float right, float bottom) {
    return {box.x + left, box.y + top, box.width - left - right, box.height - top - bottom};
}

void add_rounded(PathShape& shape, const Rect& r, const CornerRadii& radii) {
    path_shape::add_rounded_rect(shape, r.x, r.y, r.width, r.height, radii);
}

// The two lines of double sides as one even-odd fill: the band between the
// border box and its edge moved in by each side's line, and the band between
// the padding box and its edge moved out by the line. A side that is not
// double takes a third of its width, which only shapes rounded corners.
PathShape double_lines(const BorderSet& borders, const Rect& box, WebColor color) {
    float out[4] = {}, in[4] = {}, whole[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        whole[i] = std::max(borders.sides[i].width, 0.0f);
        out[i] = split_double(borders.sides[i]) ? double_line(whole[i]) : whole[i] / 3;
        in[i] = whole[i] - out[i];
    }
    PathShape lines;
    lines.fill = 1;
    lines.fill_rule = 1;
    lines.fill_color = rgba_of(color);
    add_rounded(lines, box, borders.radii);
    for (const float* by : {out, in, whole}) {
        const float l = by[border_side::kLeft], t = by[border_side::kTop],
                    r = by[border_side::kRight], b = by[border_side::kBottom];
        const Rect edge = inset(box, l, t, r, b);
        if (edge.width > 0 && edge.height > 0)
            add_rounded(lines, edge, reduced(borders.radii, l, t, r, b));
    }
    return lines;
}

// The length of a corner's quarter ellipse.
float arc_length(float a, float b) {
    if (a > 0 && b > 0) {
        return 0.7853982f * (3 * (a + b) - std::sqrt((3 * a + b) * (a + 3 * b)));
    }
    return std::sqrt(a * a + b * b);
}

// The perimeter of a rounded rectangle, floored.
float perimeter(const Rect& r, const CornerRadii& radii) {
    if (!(r.width > 0) || !(r.height > 0)) return 0;
    auto fit = [](float v, float size) { return std::clamp(v, 0.0f, size * 0.5f); };
    const std::pair<float, float> corners[] = {
        {radii.top_left_x, radii.top_left_y},
        {radii.top_right_x, radii.top_right_y},
        {radii.bottom_right_x, radii.bottom_right_y},
        {radii.bottom_left_x, radii.bottom_left_y},
    };
    float length = 2 * (r.width + r.height);
    for (const auto& [x, y] : corners) {
        const float a = fit(x, r.width), b = fit(y, r.height);
        length += arc_length(a, b) - (a + b);
    }
    return std::floor(length);
}

bool shaded(const BorderSide& s) {
    return s.style >= kGroove && s.style <= kOutset;
}

// A colour's value (its brightest channel, 0 to 1) and the colour with its
// channels scaled so that its value becomes `to`.
float value_of(const WebColor& c) {
    return float(std::max({c.red, c.green, c.blue})) / 255;
}

WebColor with_value(const WebColor& c, float to) {
    const float v = value_of(c);
    auto channel = [&](uint8_t x) {
        const float scaled = v > 0 ? float(x) / 255 * (to / v) : to;
        return uint8_t(std::clamp(std::floor(scaled * 256), 0.0f, 255.0f));
    };
    return WebColor::rgba(channel(c.red), channel(c.green), channel(c.blue), c.alpha);
}

// The relative luminance of a colour, 0 to 1.
float luminance_of(const WebColor& c) {
    auto linear = [](uint8_t x) {
        const float v = float(x) / 255;
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear(c.red) + 0.7152f * linear(c.green) + 0.0722f * linear(c.blue);
}

// The two shades of a grooved, ridged, inset or outset side, as the
// reference browser draws them (measured): the light one has its value a
// third of full higher (at most full), the dark one a third lower (at least
// none); a colour too dark for its dark shade to show (luminance below
// 0.015, black among them) is lightened so first, and its shades are that
// lighter colour and its light shade.
WebColor shade_of(WebColor c, bool dark) {
    if (luminance_of(c) < 0.015f) {
        c = with_value(c, value_of(c) + 0.33f);
        return dark ? c : with_value(c, std::min(value_of(c) + 0.33f, 1.0f));
    }
    const float v = value_of(c);
    return with_value(c, dark ? std::max(v - 0.33f, 0.0f) : std::min(v + 0.33f, 1.0f));
}

}  // namespace

void DrawingContainer::fill_background_color(const BackgroundPaint& layer, WebColor color) {
    if (drawing_suppressed != 0 || color.alpha == 0) return;
    DisplayRecord record(DisplayRecordKind::FillRect);
    record.color = rgba_of(color);
    if (layer.is_root != 0) {
        record.rect = {0, 0, static_cast<float>(viewport.width),
                       static_cast<float>(viewport.height)};
    } else {
        record.rect = layer.border_box;
        record.radii = layer.radii;
        record.clip = layer.clip_box;
        record.clipped = 1;
        // Clipped to the padding or content box, a rounded box's colour
        // follows the curve of that box's own edge (the border box's radii
        // less the edges between the two), not the outer curve cut square.
        const Rect& box = layer.border_box;
        const Rect& clip = layer.clip_box;
        if ((clip.x > box.x || clip.y > box.y || clip.x + clip.width < box.x + box.width ||
             clip.y + clip.height < box.y + box.height) &&
            !square_corners(layer.radii)) {
            const Rect inner = intersection(box, clip);
            record.rect = inner;
            record.radii = reduced(layer.radii, inner.x - box.x, inner.y - box.y,
                                   box.x + box.width - inner.x - inner.width,
                                   box.y + box.height - inner.y - inner.height);
        }
    }
    push_record(std::move(record));
}

void DrawingContainer::fill_gradient(DisplayRecordKind kind, const BackgroundPaint& layer,
                                     const vireolay::GradientArgs& gradient) {
    if (drawing_suppressed != 0) return;
    // A gradient is an image of its tile's size: tiled, placed and clipped
    // as an image layer is.
    DisplayRecord base(kind);
    base.rect = layer.image_rect;
    base.geometry = gradient.geometry;
    base.stops.reserve(gradient.stops.size());
    for (const auto& s : gradient.stops) base.stops.push_back(stop_of(s));
    push_layer_tiles(std::move(base), layer);
}

void DrawingContainer::draw_background_image(const BackgroundPaint& layer, std::string_view url) {
    if (drawing_suppressed != 0) return;
    ImageEntry entry;
    {
        auto registry = images.borrow();
        const auto it = registry->find(url.substr(0, url.find('\0')));
        if (it == registry->end()) return;
        entry = it->second;
    }
    if (entry.svg != 0) {
        draw_placeholder_icon(layer, intersection(layer.border_box, layer.clip_box));
        return;
    }
    if (entry.image_id == 0 && entry.canvas_id == 0) return;
    DisplayRecord base(DisplayRecordKind::Image);
    base.image_id = entry.image_id;
    base.canvas_id = entry.canvas_id;
    base.rect = layer.image_rect;
    push_layer_tiles(std::move(base), layer);
}

void DrawingContainer::push_layer_tiles(DisplayRecord base, const BackgroundPaint& layer) {
    const Rect clip = intersection(layer.border_box, layer.clip_box);
    base.clip = clip;
    base.clipped = 1;
    // A tile wholly under an opaque border side cannot be seen: only the
    // tiles that meet the rest of the clip are drawn, and a lone one is
    // drawn as such, not as a repeated pattern.
    const Rect& box = layer.border_box;
    const auto& hidden = layer.opaque_border;
    const Rect seen = intersection(
        clip, Rect{box.x + hidden[0], box.y + hidden[1], box.width - hidden[0] - hidden[2],
                   box.height - hidden[1] - hidden[3]});
    if (layer.radii.all_zero()) {
        push_image_tiles(std::move(base), layer, seen);
        return;
    }
    // Rounded corners cut the tiles along the curve of the clip box's own
    // edge: the border box's radii less the edges between the two. A
    // record's radii would round each tile's own rectangle instead.
    push_clip(clip, reduced(layer.radii, clip.x - box.x, clip.y - box.y,
                            box.x + box.width - clip.x - clip.width,
                            box.y + box.height - clip.y - clip.height));
    push_image_tiles(std::move(base), layer, seen);
    pop_clip();
}

void DrawingContainer::push_image_tiles(DisplayRecord base, const BackgroundPaint& layer,
                                        const Rect& clip) {
    namespace repeat = vireolay::background_repeat;
    const bool repeat_x = layer.repeat == repeat::kRepeat || layer.repeat == repeat::kRepeatX;
    const bool repeat_y = layer.repeat == repeat::kRepeat || layer.repeat == repeat::kRepeatY;
    const float w = layer.image_rect.width, h = layer.image_rect.height;
    const bool gradient = base.kind != DisplayRecordKind::Image;
    auto state = display.borrow_mut();
    // A gradient too finely tiled to copy fills the clip whole.
    const auto alone = [&] {
        if (gradient && (repeat_x || repeat_y)) base.rect = clip;
        state->list.push_back(std::move(base));
    };
    if (!(clip.width > 0) || !(clip.height > 0) || !(w >= 1) || !(h >= 1) ||
        (!repeat_x && !repeat_y) || state->list.size() > 65535) {
        if (!repeat_x && !repeat_y) {
            state->list.push_back(std::move(base));
        } else {
            alone();
        }
        return;
    }
    const float px = layer.image_rect.x, py = layer.image_rect.y;
    const float start_x = repeat_x ? px - std::ceil((px - clip.x) / w) * w : px;
    const float end_x = repeat_x ? clip.x + clip.width : px + w;
    const float start_y = repeat_y ? py - std::ceil((py - clip.y) / h) * h : py;
    const float end_y = repeat_y ? clip.y + clip.height : py + h;
    const float columns = std::ceil((end_x - start_x) / w);
    const float rows = std::ceil((end_y - start_y) / h);
    if (!(columns >= 1) || !(rows >= 1)) return;
    if (columns * rows > 4096) {
        alone();
        return;
    }
    const auto cols = static_cast<uint32_t>(columns), row_count = static_cast<uint32_t>(rows);
    state->list.reserve(state->list.size() + size_t{cols} * row_count);
    for (uint32_t j = 0; j < row_count; ++j) {
        for (uint32_t i = 0; i < cols; ++i) {
            DisplayRecord tile = base;
            tile.rect = {start_x + static_cast<float>(i) * w, start_y + static_cast<float>(j) * h,
                         w, h};
            if (gradient) {
                // The gradient's points move with its tile (a conic one's
                // third and fourth numbers are an angle and a radius).
                const float dx = tile.rect.x - px, dy = tile.rect.y - py;
                tile.geometry[0] += dx;
                tile.geometry[1] += dy;
                if (base.kind == DisplayRecordKind::LinearGradient) {
                    tile.geometry[2] += dx;
                    tile.geometry[3] += dy;
                }
            }
            state->list.push_back(std::move(tile));
        }
    }
}

void DrawingContainer::draw_placeholder_icon(const BackgroundPaint& layer, const Rect& clip) {
    const Rect& tile = layer.image_rect;
    const float s = std::min(tile.width / 48, tile.height / 48);
    const float ox = tile.x + (tile.width - 48 * s) * 0.5f;
    const float oy = tile.y + (tile.height - 48 * s) * 0.5f;
    const Rgba grey{0x88, 0x88, 0x88, 0x66};

    DisplayRecord open(DisplayRecordKind::PushClip);
    open.rect = clip;
    DisplayRecord frame(DisplayRecordKind::FillRect);
    frame.rect = {ox, oy, 48 * s, 48 * s};
    frame.color = Rgba{0x88, 0x88, 0x88, 0x22};
    auto at = [&](float x, float y) { return std::pair{ox + x * s, oy + y * s}; };
    const auto [x0, y0] = at(8, 36);
    const auto [x1, y1] = at(18, 24);
    const auto [x2, y2] = at(26, 33);
    const auto [x3, y3] = at(32, 26);
    const auto [x4, y4] = at(40, 36);
    PathShape hills = polygon({x0, y0, x1, y1, x2, y2, x3, y3, x4, y4});
    hills.fill = 1;
    hills.fill_color = grey;
    DisplayRecord sun(DisplayRecordKind::FillEllipse);
    sun.rect = {ox + 29 * s, oy + 11 * s, 8 * s, 8 * s};
    sun.color = grey;

    auto state = display.borrow_mut();
    state->list.push_back(std::move(open));
    state->list.push_back(std::move(frame));
    state->list.push_back(shape_record(std::move(hills)));
    state->list.push_back(std::move(sun));
    state->list.emplace_back(DisplayRecordKind::PopClip);
}

void DrawingContainer::draw_borders(const BorderSet& borders, const Rect& box) {
    if (drawing_suppressed != 0) return;
    const auto& sides = borders.sides;
    const bool any_visible = std::any_of(sides.begin(), sides.end(), visible);
    if (!any_visible) return;
    if (!borders.radii.all_zero() && square_corners(borders.radii)) {
        BorderSet squared = borders;
        squared.radii = {};
        draw_borders(squared, box);
        return;
    }
    if (std::any_of(sides.begin(), sides.end(), shaded)) {
        draw_shaded_borders(borders, box);
        return;
    }
    const bool all_equal = std::all_of(sides.begin(), sides.end(),
                                       [&](const BorderSide& s) { return equal(s, sides[0]); });
    const bool all_visible_equal = all_equal && visible(sides[0]);
    const BorderSide& first = sides[0];
    const bool square = borders.radii.all_zero();
    if (all_visible_equal) {
        if (patterned(first) && !square) {
            draw_dashed_ring(borders, box, first);
            return;
        }
        if (split_double(first)) {
            push_record(shape_record(double_lines(borders, box, first.color)));
            return;
        }
    }
    const bool any_patterned = std::any_of(
        sides.begin(), sides.end(), [](const BorderSide& s) { return visible(s) && patterned(s); });
    if (all_visible_equal && (!square || !any_patterned)) {
        const float w = first.width;
        DisplayRecord record(DisplayRecordKind::StrokeRoundRect);
        record.rect = {box.x + w / 2, box.y + w / 2, box.width - w, box.height - w};
        record.radii = reduced(borders.radii, w / 2);
        record.color = rgba_of(first.color);
        record.line_width = w;
        push_record(std::move(record));
        return;
    }
    const BorderSide* ring_side = square ? nullptr : one_filled_ring(sides);
    if (ring_side != nullptr) {
        const float l = sides[border_side::kLeft].width, t = sides[border_side::kTop].width,
                    r = sides[border_side::kRight].width, b = sides[border_side::kBottom].width;
        PathShape ring;
        ring.fill = 1;
        ring.fill_rule = 1;
        ring.fill_color = rgba_of(ring_side->color);
        add_rounded(ring, box, borders.radii);
        const Rect inner = inset(box, l, t, r, b);
        if (inner.width > 0 && inner.height > 0)
            add_rounded(ring, inner, reduced(borders.radii, l, t, r, b));
        push_record(shape_record(std::move(ring)));
        return;
    }
    for (size_t side = 0; side < 4; ++side) {
        if (!visible(sides[side])) continue;
        if (square) {
            draw_square_side(borders, box, side);
        } else {
            draw_rounded_side(borders, box, side);
        }
    }
}

// Inset and outset sides are solid in one shade, the top and left dark for
// inset and light for outset, the others the other way; grooved and ridged
// sides are two such halves, the outer as inset (groove) or outset (ridge)
// and the inner the other way. The halves are drawn as two rings, the
// other sides with the outer one; a groove or ridge of one pixel is solid.
void DrawingContainer::draw_shaded_borders(const BorderSet& borders, const Rect& box) {
    const auto as_solid = [](BorderSide s, bool dark) {
        s.style = kSolid;
        s.color = shade_of(s.color, dark);
        return s;
    };
    BorderSet outer = borders, inner = borders;
    bool halves = false;
    float in[4] = {};
    for (size_t i = 0; i < 4; ++i) {
        const BorderSide& s = borders.sides[i];
        const bool top_left = i == border_side::kLeft || i == border_side::kTop;
        inner.sides[i].style = border_style::kNone;
        in[i] = s.width;
        if (s.style == kInset || s.style == kOutset) {
            outer.sides[i] = as_solid(s, top_left == (s.style == kInset));
        } else if (s.style == kGroove || s.style == kRidge) {
            const bool groove = s.style == kGroove;
            if (std::round(s.width) <= 1) {
                // Too thin to split: one solid line in the colour.
                outer.sides[i].style = kSolid;
                continue;
            }
            const float half = std::ceil(s.width / 2);
            outer.sides[i] = as_solid(s, top_left == groove);
            outer.sides[i].width = half;
            inner.sides[i] = as_solid(s, top_left != groove);
            inner.sides[i].width = s.width - half;
            in[i] = half;
            halves = true;
        }
    }
    draw_borders(outer, box);
    if (!halves) return;
    const Rect inner_box = inset(box, in[border_side::kLeft], in[border_side::kTop],
                                 in[border_side::kRight], in[border_side::kBottom]);
    if (!(inner_box.width > 0) || !(inner_box.height > 0)) return;
    inner.radii = reduced(borders.radii, in[border_side::kLeft], in[border_side::kTop],
                          in[border_side::kRight], in[border_side::kBottom]);
    draw_borders(inner, inner_box);
}

void DrawingContainer::draw_dashed_ring(const BorderSet& borders, const Rect& box,
                                        const BorderSide& side) {
    const float l = borders.sides[border_side::kLeft].width;
    const float t = borders.sides[border_side::kTop].width;
    const float r = borders.sides[border_side::kRight].width;
    const float b = borders.sides[border_side::kBottom].width;
    const Rect inner = inset(box, l, t, r, b);
    const CornerRadii inner_radii = reduced(borders.radii, l, t, r, b);
    const Rect centre = inset(box, l / 2, t / 2, r / 2, b / 2);
    const CornerRadii centre_radii = reduced(borders.radii, l / 2, t / 2, r / 2, b / 2);
    const bool dotted = side.style == border_style::kDotted;
    const DashPattern pattern =
        border_dash_pattern(perimeter(centre, centre_radii), side.width, dotted, true);

    PathShape ring;
    ring.fill_rule = 1;
    add_rounded(ring, box, borders.radii);
    add_rounded(ring, inner, inner_radii);
    DisplayRecord clip(DisplayRecordKind::PushClip);
    clip.rect = box;
    clip.shape = share(std::move(ring));
    open_clip(std::move(clip));

    PathShape line;
    add_rounded(line, centre, centre_radii);
    line.stroke = 1;
    line.stroke_color = rgba_of(side.color);
    line.stroke_width = dotted ? side.width : 2.2f * side.width;
    line.set_dash(pattern);
    push_record(shape_record(std::move(line)));
    pop_clip();
}

void DrawingContainer::draw_square_side(const BorderSet& borders, const Rect& box, size_t side) {
    const float x = box.x, y = box.y, W = box.width, H = box.height;
    const float l = borders.sides[border_side::kLeft].width;
    const float t = borders.sides[border_side::kTop].width;
    const float r = borders.sides[border_side::kRight].width;
    const float b = borders.sides[border_side::kBottom].width;
    const BorderSide& s = borders.sides[side];
    const float ws = s.width;
    PathShape quad;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0, edge = 0;
    switch (side) {
        case border_side::kLeft: {
            const bool top_left = fills_corner(s, borders.sides[border_side::kTop]);
            const bool bottom_left = fills_corner(s, borders.sides[border_side::kBottom]);
            quad = polygon({x, y + H, x, y, x + l, top_left ? y : y + t, x + l,
                            bottom_left ? y + H : y + H - b});
            x0 = x1 = x + ws / 2, y0 = y, y1 = y + H, edge = H;
            break;
        }
        case border_side::kTop: {
            const bool top_right = fills_corner(s, borders.sides[border_side::kRight]);
            quad = polygon({x, y, x + W, y, top_right ? x + W : x + W - r, y + t, x + l, y + t});
            x0 = x, x1 = x + W, y0 = y1 = y + ws / 2, edge = W;
            break;
        }
        case border_side::kRight: {
            const bool bottom_right = fills_corner(s, borders.sides[border_side::kBottom]);
            quad = polygon({x + W, y, x + W, y + H, x + W - r, bottom_right ? y + H : y + H - b,
                            x + W - r, y + t});
            x0 = x1 = x + W - ws / 2, y0 = y, y1 = y + H, edge = H;
            break;
        }
        default:
            quad = polygon({x + W, y + H, x, y + H, x + l, y + H - b, x + W - r, y + H - b});
            x0 = x, x1 = x + W, y0 = y1 = y + H - ws / 2, edge = W;
            break;
    }
    if (!patterned(s) && !split_double(s)) {
        quad.fill = 1;
        quad.fill_color = rgba_of(s.color);
        push_record(shape_record(std::move(quad)));
        return;
    }
    DisplayRecord clip(DisplayRecordKind::PushClip);
    clip.rect = path_shape::bounds_of(quad.points);
    clip.shape = share(std::move(quad));
    open_clip(std::move(clip));
    if (split_double(s)) {
        push_record(shape_record(double_lines(borders, box, s.color)));
        pop_clip();
        return;
    }

    const DashPattern pattern =
        border_dash_pattern(std::round(edge), ws, s.style == border_style::kDotted, false);
    if (pattern.round != 0) {
        // Pull both ends in along the line by half the width.
        if (x0 == x1) {
            y0 += ws / 2;
            y1 -= ws / 2;
        } else {
            x0 += ws / 2;
            x1 -= ws / 2;
        }
    }
    PathShape line;
    line.verbs = {path_verb::kMove, path_verb::kLine};
    line.points = {x0, y0, x1, y1};
    line.stroke = 1;
    line.stroke_width = ws;
    line.stroke_color = rgba_of(s.color);
    line.miter_limit = 4;
    line.set_dash(pattern);
    push_record(shape_record(std::move(line)));
    pop_clip();
}

void DrawingContainer::draw_rounded_side(const BorderSet& borders, const Rect& box, size_t side) {
    struct V {
        float x, y;
    };
    const float x = box.x, y = box.y, W = box.width, H = box.height;
    const float l = borders.sides[border_side::kLeft].width;
    const float t = borders.sides[border_side::kTop].width;
    const float r = borders.sides[border_side::kRight].width;
    const float b = borders.sides[border_side::kBottom].width;
    const V top_left{x, y}, top_right{x + W, y}, bottom_right{x + W, y + H}, bottom_left{x, y + H};
    const V d_top_left{l, t}, d_top_right{-r, t}, d_bottom_right{-r, -b}, d_bottom_left{l, -b};
    V p1{}, p2{}, d1{}, d2{};
    bool vertical_line = false;  // the centre line that the side faces
    switch (side) {
        case border_side::kLeft:
            p1 = bottom_left, d1 = d_bottom_left, p2 = top_left, d2 = d_top_left;
            vertical_line = true;
            break;
        case border_side::kTop:
            p1 = top_left, d1 = d_top_left, p2 = top_right, d2 = d_top_right;
            break;
        case border_side::kRight:
            p1 = top_right, d1 = d_top_right, p2 = bottom_right, d2 = d_bottom_right;
            vertical_line = true;
            break;
        default:
            p1 = bottom_right, d1 = d_bottom_right, p2 = bottom_left, d2 = d_bottom_left;
            break;
    }
    // How far along its diagonal each corner reaches the centre line.
    auto reach = [&](V p, V d) {
        return vertical_line ? (x + W / 2 - p.x) / d.x : (y + H / 2 - p.y) / d.y;
    };
    const float s1 = reach(p1, d1), s2 = reach(p2, d2);
    const V e1{p1.x + d1.x * s1, p1.y + d1.y * s1}, e2{p2.x + d2.x * s2, p2.y + d2.y * s2};
    const float cross = d1.x * d2.y - d1.y * d2.x;
    bool triangle = false;
    V meet{};
    if (cross != 0) {
        const V q{p2.x - p1.x, p2.y - p1.y};
        const float u = (q.x * d2.y - q.y * d2.x) / cross;
        const float v = (q.x * d1.y - q.y * d1.x) / cross;
        if (u > 0 && u < s1 && v > 0 && v < s2) {
            triangle = true;
            meet = {p1.x + d1.x * u, p1.y + d1.y * u};
        }
    }
    PathShape clip_shape = triangle ? polygon({p1.x, p1.y, p2.x, p2.y, meet.x, meet.y})
                                    : polygon({p1.x, p1.y, p2.x, p2.y, e2.x, e2.y, e1.x, e1.y});
    DisplayRecord clip(DisplayRecordKind::PushClip);
    clip.rect = path_shape::bounds_of(clip_shape.points);
    clip.shape = share(std::move(clip_shape));
    open_clip(std::move(clip));

    const BorderSide& s = borders.sides[side];
    if (patterned(s)) {
        draw_dashed_ring(borders, box, s);
    } else if (split_double(s)) {
        push_record(shape_record(double_lines(borders, box, s.color)));
    } else {
        PathShape ring;
        ring.fill = 1;
        ring.fill_rule = 1;
        ring.fill_color = rgba_of(s.color);
        add_rounded(ring, box, borders.radii);
        add_rounded(ring, inset(box, l, t, r, b), reduced(borders.radii, l, t, r, b));
        push_record(shape_record(std::move(ring)));
    }
    pop_clip();
}

}  // namespace document
