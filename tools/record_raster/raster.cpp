/*
 * Draws a list of display records into an RGBA picture on the CPU, and measures how far two
 * pictures differ. rasterize passes each record, or each run of repeated image tiles, to Raster,
 * which turns shapes into polygons in device space, samples them into a Coverage and blends a
 * paint through it into the topmost layer. Transforms, clips and layers are stacks that push and
 * pop records change, so the records must be drawn in their given order. Colours stay
 * premultiplied until finish folds the open layers together and converts to bytes.
 */
#include "tools/record_raster/raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace record_raster {
namespace {

using document::DisplayRecord;
using document::DisplayRecordKind;
using document::Matrix;
using document::Rgba;

struct Pt {
    double x = 0;
    double y = 0;
};
using Polygon = std::vector<Pt>;

// Premultiplied colour, channels in [0, 1].
struct Color {
    double r = 0, g = 0, b = 0, a = 0;
};

// Scaling the channels by alpha lets blending, blurring and interpolation work on all four
// channels alike. Red with alpha 128 becomes about r = 0.502 and a = 0.502.
Color premultiplied(Rgba c, double alpha = 1) {
    const double a = c.a / 255.0 * alpha;
    return {c.r / 255.0 * a, c.g / 255.0 * a, c.b / 255.0 * a, a};
}

// A matrix holds six numbers, where x' = m[0]x + m[2]y + m[4] and y' = m[1]x + m[3]y + m[5]. With
// m moving by 10 along x and n scaling by 2, the product is {2, 0, 0, 2, 10, 0}, so x = 3 goes to
// 16: scaled first, then moved.
Matrix multiply(const Matrix& m, const Matrix& n) {
    // m applied after n.
    return {m[0] * n[0] + m[2] * n[1],        m[1] * n[0] + m[3] * n[1],
            m[0] * n[2] + m[2] * n[3],        m[1] * n[2] + m[3] * n[3],
            m[0] * n[4] + m[2] * n[5] + m[4], m[1] * n[4] + m[3] * n[5] + m[5]};
}

Pt apply(const Matrix& m, Pt p) {
    return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

// Gives nothing when the matrix flattens the plane to a line or a point; the paints then fall back
// to the identity. {2, 0, 0, 2, 10, 0} has determinant 4 and inverts to {0.5, 0, 0, 0.5, -5, 0}.
std::optional<Matrix> invert(const Matrix& m) {
    const double det = double(m[0]) * m[3] - double(m[1]) * m[2];
    if (std::fabs(det) < 1e-12) return std::nullopt;
    const double a = m[3] / det, b = -m[1] / det, c = -m[2] / det, d = m[0] / det;
    return Matrix{float(a),
                  float(b),
                  float(c),
                  float(d),
                  float(-(a * m[4] + c * m[5])),
                  float(-(b * m[4] + d * m[5]))};
}

// How far a synthesized bold moves a glyph's outline out, as a share of
// the size: 1/48 up to 9 px, 1/64 from 36 px, and in between along a line.
double bold_share(double size) {
    // At 22.5 px t is 0.5 and the share about 0.0182, so the outline moves out by about 0.41 px.
    const double t = std::clamp((size - 9) / 27, 0.0, 1.0);
    return 1.0 / 48 + t * (1.0 / 64 - 1.0 / 48);
}

// The shoelace sum, with the last point joined back to the first. With y growing downwards a
// positive result means clockwise on screen: (0,0), (1,0), (1,1), (0,1) gives 1.
double signed_area(const Polygon& p) {
    double s = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Pt& u = p[i];
        const Pt& v = p[(i + 1) % p.size()];
        s += u.x * v.y - v.x * u.y;
    }
    return s / 2;
}

// Stroke pieces overlap and are filled together by the nonzero rule. Two overlapping pieces of
// opposite direction would sum to winding 0 and leave a hole, so they are all turned the same way.
void orient_positive(Polygon& p) {
    if (signed_area(p) < 0) std::reverse(p.begin(), p.end());
}

// A quarter (or any part) of an ellipse from angle a0 to a1, appended.
void arc(Polygon& out, double cx, double cy, double rx, double ry, double a0, double a1,
         int steps) {
    // Both ends are included, so steps + 1 points are appended. steps must not be zero, as it
    // divides the angle.
    for (int i = 0; i <= steps; ++i) {
        const double t = a0 + (a1 - a0) * i / steps;
        out.push_back({cx + rx * std::cos(t), cy + ry * std::sin(t)});
    }
}

// A rounded rectangle, clockwise on screen, corners as the radii give
// them (scaled down together when they overlap).
Polygon rounded_rect(double x, double y, double w, double h, const vireolay::CornerRadii& radii) {
    Polygon p;
    // A rectangle without area gives an empty polygon. For a stroke wider than its box the inner
    // outline vanishes this way, and the ring fills solid.
    if (w <= 0 || h <= 0) return p;
    double r[8] = {radii.top_left_x,    radii.top_left_y,     radii.top_right_x,
                   radii.top_right_y,   radii.bottom_right_x, radii.bottom_right_y,
                   radii.bottom_left_x, radii.bottom_left_y};
    for (double& v : r) v = std::max(0.0, v);
    // One factor serves all eight radii, so that the corners keep their proportions. Two top radii
    // of 80 on a width of 100 sum to 160, giving f = 0.625 and radii of 50 that just meet.
    double f = 1;
    auto fit = [&](double sum, double side) {
        if (sum > side && sum > 0) f = std::min(f, side / sum);
    };
    fit(r[0] + r[2], w);
    fit(r[6] + r[4], w);
    fit(r[1] + r[7], h);
    fit(r[3] + r[5], h);
    for (double& v : r) v *= f;
    constexpr double kPi = std::numbers::pi;
    const bool round = std::any_of(std::begin(r), std::end(r), [](double v) { return v > 0; });
    if (!round) return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    // The arcs run top left, top right, bottom right, bottom left, and the straight sides arise
    // from joining one arc's end to the next one's start. A corner of radius zero repeats a single
    // point, whose edges have no height and are dropped by Coverage::fill.
    arc(p, x + r[0], y + r[1], r[0], r[1], kPi, 1.5 * kPi, 10);
    arc(p, x + w - r[2], y + r[3], r[2], r[3], 1.5 * kPi, 2 * kPi, 10);
    arc(p, x + w - r[4], y + h - r[5], r[4], r[5], 0, 0.5 * kPi, 10);
    arc(p, x + r[6], y + h - r[7], r[6], r[7], 0.5 * kPi, kPi, 10);
    return p;
}

// Radii grown or shrunk by `by`; a square corner stays square.
vireolay::CornerRadii adjusted(const vireolay::CornerRadii& r, float by) {
    vireolay::CornerRadii o = r;
    for (float* v : {&o.top_left_x, &o.top_left_y, &o.top_right_x, &o.top_right_y,
                     &o.bottom_right_x, &o.bottom_right_y, &o.bottom_left_x, &o.bottom_left_y}) {
        // A radius of 4 grown by 2 becomes 6, and shrunk by 6 becomes 0, not negative. Testing
        // before adding is what keeps a zero radius at zero when growing.
        if (*v > 0) *v = std::max(0.0f, *v + by);
    }
    return o;
}

Polygon ellipse(double x, double y, double w, double h) {
    Polygon p;
    arc(p, x + w / 2, y + h / 2, w / 2, h / 2, 0, 2 * std::numbers::pi, 64);
    // The arc ends at the angle where it began, and polygons close on their own, so the repeated
    // point is removed.
    p.pop_back();
    return p;
}

// Coverage of a set of polygons over the canvas, 16 samples a pixel.
class Coverage {
  public:
    Coverage(uint32_t w, uint32_t h) : w_(w), h_(h), cov_(size_t{w} * h, 0.0f) {}

    // Walks four sample rows a pixel, finds where the edges cross each one and adds 1/16 for each
    // sample between crossings that lies inside. Sums pile up over calls, so polygons that form
    // one shape must be passed together: only then does the winding rule count an overlap once.
    void fill(const std::vector<Polygon>& polygons, bool even_odd) {
        struct Edge {
            double x0, y0, x1, y1;
            int dir;
        };
        std::vector<Edge> edges;
        double top = 1e300, bottom = -1e300;
        for (const Polygon& p : polygons) {
            for (size_t i = 0; i < p.size(); ++i) {
                Pt a = p[i], b = p[(i + 1) % p.size()];
                // An infinite or undefined coordinate would spoil the bounds and the conversion to
                // integer rows, so such an edge is left out.
                if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
                    !std::isfinite(b.y))
                    continue;
                // A horizontal edge crosses no sample row, and would divide by zero in the
                // crossing formula below.
                if (a.y == b.y) continue;
                int dir = 1;
                // Edges are stored from top to bottom, with the original direction kept in dir for
                // the winding count.
                if (a.y > b.y) {
                    std::swap(a, b);
                    dir = -1;
                }
                edges.push_back({a.x, a.y, b.x, b.y, dir});
                top = std::min(top, a.y);
                bottom = std::max(bottom, b.y);
            }
        }
        if (edges.empty()) return;
        // Sample rows are clipped to the canvas here, so row indexes need no later check. A top of
        // 2.3 gives row 9, whose samples lie at y = 2.375.
        const int32_t s0 = std::max<int32_t>(0, int32_t(std::floor(top * 4)));
        const int32_t s1 = std::min<int32_t>(int32_t(h_) * 4, int32_t(std::ceil(bottom * 4)) + 1);
        std::vector<std::pair<double, int>> xs;
        for (int32_t s = s0; s < s1; ++s) {
            const double sy = (s + 0.5) / 4;
            xs.clear();
            for (const Edge& e : edges) {
                // The top end counts and the bottom end does not, so a vertex shared by two edges
                // that both run downwards gives one crossing, not two.
                if (sy < e.y0 || sy >= e.y1) continue;
                xs.push_back({e.x0 + (sy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
            }
            if (xs.size() < 2) continue;
            std::sort(xs.begin(), xs.end());
            int winding = 0;
            float* row = &cov_[size_t(s / 4) * w_];
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                winding += xs[i].second;
                // Inside two nested outlines of the same direction the winding is 2: the nonzero
                // rule fills there, the even-odd rule does not. Strokes of rectangles and ellipses
                // rely on the latter to get a ring.
                const bool inside = even_odd ? (winding & 1) != 0 : winding != 0;
                if (!inside) continue;
                // Sample columns k with (k + 0.5) / 4 in [xa, xb).
                const int64_t ka = std::max<int64_t>(0, int64_t(std::ceil(xs[i].first * 4 - 0.5)));
                const int64_t kb = std::min<int64_t>(int64_t(w_) * 4,
                                                     int64_t(std::ceil(xs[i + 1].first * 4 - 0.5)));
                // A span from x = 1 to 1.5 takes columns 4 and 5, both of pixel 1, and adds 2/16.
                // Over the pixel's four sample rows that makes 8/16, half covered.
                for (int64_t k = ka; k < kb; ++k) row[k / 4] += 1.0f / 16;
            }
        }
    }

    // Several fills, or a text painter writing through values(), may sum past 1, so readers get
    // the capped value.
    float at(size_t i) const { return std::min(1.0f, cov_[i]); }
    std::vector<float>& values() { return cov_; }

  private:
    uint32_t w_, h_;
    std::vector<float> cov_;
};

// A canvas-sized buffer of premultiplied colours, rows top first. A group draws into its own
// layer, and hidden, filters and opacity take effect when pop_layer folds it into the one below.
struct Layer {
    std::vector<Color> px;
    double opacity = 1;
    bool hidden = false;
    document::FilterChainHandle filters;  // a filter group's chain
};

// A Gaussian blur of standard deviation `sigma`, one axis after the other,
// with the kernel cut at three deviations; the picture's edge pixels stand
// in for what lies beyond it.
void blur(std::vector<double>& v, uint32_t w, uint32_t h, double sigma) {
    // Small deviations leave the values untouched, as the blur would hardly reach the next pixel.
    if (sigma <= 0.25 || w == 0 || h == 0) return;
    // A deviation of 2 gives r = 6 and thus 13 weights.
    const int64_t r = int64_t(std::ceil(3 * sigma));
    std::vector<double> kernel(size_t(2 * r + 1));
    double total = 0;
    for (int64_t d = -r; d <= r; ++d) {
        kernel[size_t(d + r)] = std::exp(-double(d * d) / (2 * sigma * sigma));
        total += kernel[size_t(d + r)];
    }
    // The cut kernel does not sum to 1 by itself; dividing by the total keeps a flat area at its
    // value.
    for (double& k : kernel) k /= total;
    // The second pass needs the complete result of the first one. Writing the rows straight back
    // into v would feed blurred values into their neighbours.
    std::vector<double> tmp(v.size());
    for (uint32_t y = 0; y < h; ++y) {
        const double* row = v.data() + size_t(y) * w;
        for (int64_t x = 0; x < int64_t(w); ++x) {
            double s = 0;
            for (int64_t d = -r; d <= r; ++d)
                s += row[std::clamp<int64_t>(x + d, 0, w - 1)] * kernel[size_t(d + r)];
            tmp[size_t(y) * w + size_t(x)] = s;
        }
    }
    for (int64_t y = 0; y < int64_t(h); ++y) {
        for (uint32_t x = 0; x < w; ++x) {
            double s = 0;
            for (int64_t d = -r; d <= r; ++d) {
                const int64_t yy = std::clamp<int64_t>(y + d, 0, h - 1);
                s += tmp[size_t(yy) * w + x] * kernel[size_t(d + r)];
            }
            v[size_t(y) * w + x] = s;
        }
    }
}

// The drawing state for one picture. layers_[0] is the canvas and transforms_[0] the identity;
// neither is ever popped, so back() is valid on both stacks. clips_, groups_ and filter_groups_
// may be empty and are tested before use.
class Raster {
  public:
    explicit Raster(const RasterOptions& o) : o_(o), w_(o.width), h_(o.height) {
        layers_.push_back(Layer{std::vector<Color>(size_t{w_} * h_), 1, false, nullptr});
        const Color bg = premultiplied(o.background);
        std::fill(layers_[0].px.begin(), layers_[0].px.end(), bg);
        transforms_.push_back(document::kIdentity);
    }

    void draw(const DisplayRecord& d) {
        switch (d.kind) {
            case DisplayRecordKind::FillRect:
                fill({rounded_rect(d.rect.x, d.rect.y, d.rect.width, d.rect.height, d.radii)},
                     false, solid(d.color), &d);
                break;
            case DisplayRecordKind::StrokeRoundRect: {
                // The line is centred on the rectangle's edge. With x = 0, width 10 and a line of
                // 2, the outer outline starts at -1 and is 12 wide, the inner starts at 1 and is 8
                // wide, and even-odd filling leaves the ring between them.
                const float h = d.line_width / 2;
                fill({rounded_rect(d.rect.x - h, d.rect.y - h, d.rect.width + 2 * h,
                                   d.rect.height + 2 * h, adjusted(d.radii, h)),
                      rounded_rect(d.rect.x + h, d.rect.y + h, d.rect.width - 2 * h,
                                   d.rect.height - 2 * h, adjusted(d.radii, -h))},
                     true, solid(d.color), nullptr);
                break;
            }
            case DisplayRecordKind::FillEllipse:
                fill({ellipse(d.rect.x, d.rect.y, d.rect.width, d.rect.height)}, false,
                     solid(d.color), nullptr);
                break;
            case DisplayRecordKind::StrokeEllipse: {
                const double h = d.line_width / 2;
                fill({ellipse(d.rect.x - h, d.rect.y - h, d.rect.width + 2 * h,
                              d.rect.height + 2 * h),
                      ellipse(d.rect.x + h, d.rect.y + h, d.rect.width - 2 * h,
                              d.rect.height - 2 * h)},
                     true, solid(d.color), nullptr);
                break;
            }
            case DisplayRecordKind::Text:
                text(d);
                break;
            case DisplayRecordKind::Image:
                fill({rounded_rect(d.rect.x, d.rect.y, d.rect.width, d.rect.height, d.radii)},
                     false, image_paint(d, false, false), &d);
                break;
            case DisplayRecordKind::LinearGradient:
            case DisplayRecordKind::RadialGradient:
            case DisplayRecordKind::ConicGradient:
                fill({rounded_rect(d.rect.x, d.rect.y, d.rect.width, d.rect.height, d.radii)},
                     false, gradient(d), &d);
                break;
            case DisplayRecordKind::PushClip:
                push_clip(d);
                break;
            case DisplayRecordKind::PopClip:
                // A pop with no open clip is ignored. Otherwise dropping the top mask brings back
                // the one before it, which was kept whole.
                if (!clips_.empty()) clips_.pop_back();
                break;
            case DisplayRecordKind::Shape:
                if (d.shape) shape(*d.shape);
                break;
            case DisplayRecordKind::PushTransform:
                // The new transform applies first and those already open after it, so nested
                // records are placed in their parent's space.
                transforms_.push_back(multiply(transforms_.back(), d.transform));
                // A layer costs a whole canvas, so a plain transform opens none. The flag is kept
                // for each transform, so that its pop knows whether there is a layer to fold.
                groups_.push_back(d.opacity < 1 || d.hidden);
                if (groups_.back()) {
                    layers_.push_back(Layer{std::vector<Color>(size_t{w_} * h_), d.opacity,
                                            d.hidden != 0, nullptr});
                }
                break;
            case DisplayRecordKind::PopTransform:
                // The identity at the bottom stays even when there are more pops than pushes,
                // because drawing always reads back().
                if (transforms_.size() > 1) transforms_.pop_back();
                if (!groups_.empty()) {
                    if (groups_.back()) pop_layer();
                    groups_.pop_back();
                }
                break;
            case DisplayRecordKind::BoxShadow:
                box_shadow(d);
                break;
            case DisplayRecordKind::PushFilter:
                layers_.push_back(Layer{std::vector<Color>(size_t{w_} * h_), 1, false, d.filters});
                // The layer's index is remembered so that PopFilter can tell whether its own layer
                // is on top. If a transform inside the group still has a layer open, the pop is
                // ignored rather than folding the wrong one.
                filter_groups_.push_back(layers_.size() - 1);
                break;
            case DisplayRecordKind::PopFilter:
                if (!filter_groups_.empty() && filter_groups_.back() == layers_.size() - 1) {
                    filter_groups_.pop_back();
                    pop_layer();
                }
                break;
            case DisplayRecordKind::BackdropFilter:
                backdrop(d);
                break;
        }
    }

    // Tiles of one image, the records from `run` on (see `tile_run`), as one
    // pattern: the union of the tiles filled with the image repeated, so
    // that the filter reads across the seams between tiles as across the
    // image's own pixels, and the seams take no partial coverage twice.
    void tiles(std::span<const DisplayRecord> run) {
        const DisplayRecord& first = run.front();
        const double w = first.rect.width, h = first.rect.height;
        std::vector<Polygon> union_of;
        union_of.reserve(run.size());
        bool across = false, down = false;
        for (const DisplayRecord& t : run) {
            // Positions are rounded to whole steps from the first tile, so neighbours share
            // exactly the same edge. With a first tile at 5 and a width of 20, a tile at 45.01 is
            // step 2 and is drawn at 45. tile_run makes sure that neither side is zero.
            const double i = std::round((t.rect.x - first.rect.x) / w);
            const double j = std::round((t.rect.y - first.rect.y) / h);
            // The image repeats just along an axis that has more than one step. In a single row
            // the top and bottom edges therefore do not mix with the opposite side of the image.
            across = across || i != 0;
            down = down || j != 0;
            const double x = first.rect.x + i * w, y = first.rect.y + j * h;
            union_of.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        }
        fill(union_of, false, image_paint(first, across, down), &first);
    }

    Rgba8Image finish() {
        while (layers_.size() > 1) pop_layer();
        Rgba8Image out;
        out.width = w_;
        out.height = h_;
        out.pixels.resize(size_t{w_} * h_ * 4);
        for (size_t i = 0; i < layers_[0].px.size(); ++i) {
            // Bytes hold plain colour, so the channels are divided by alpha again; a fully
            // transparent pixel becomes black with alpha 0. r = 0.25 with a = 0.5 gives 0.5 and is
            // written as 128.
            const Color c = layers_[0].px[i];
            const double a = std::clamp(c.a, 0.0, 1.0);
            auto channel = [&](double v) {
                return uint8_t(std::lround(std::clamp(a > 0 ? v / a : 0.0, 0.0, 1.0) * 255));
            };
            out.pixels[i * 4] = channel(c.r);
            out.pixels[i * 4 + 1] = channel(c.g);
            out.pixels[i * 4 + 2] = channel(c.b);
            out.pixels[i * 4 + 3] = uint8_t(std::lround(a * 255));
        }
        return out;
    }

  private:
    using Paint = std::function<Color(double x, double y)>;  // at a device pixel's centre

    static Paint solid(Rgba c) {
        const Color p = premultiplied(c);
        return [p](double, double) { return p; };
    }

    Polygon mapped(const Polygon& p) const {
        Polygon out;
        out.reserve(p.size());
        for (const Pt& q : p) out.push_back(apply(transforms_.back(), q));
        return out;
    }

    // Fills the polygons (in the current transform's space) with `paint`,
    // under the open clips and, with `record`, its own clip rectangle.
    void fill(const std::vector<Polygon>& local, bool even_odd, const Paint& paint,
              const DisplayRecord* record) {
        std::vector<Polygon> device;
        for (const Polygon& p : local) {
            if (!p.empty()) device.push_back(mapped(p));
        }
        // The shape and the record's own clip are sampled into separate masks and multiplied in
        // composite. Both go through the current transform, so the clip turns and scales with the
        // shape.
        Coverage cov(w_, h_);
        cov.fill(device, even_odd);
        std::optional<Coverage> own;
        if (record != nullptr && record->clipped) {
            own.emplace(w_, h_);
            own->fill({mapped(rounded_rect(record->clip.x, record->clip.y, record->clip.width,
                                           record->clip.height, {}))},
                      false);
        }
        composite(cov, own ? &*own : nullptr, paint);
    }

    // Blends source over destination, with the coverage scaling the source. own may be null. Half
    // of a white pixel's coverage over opaque black gives 0.5 grey, with alpha 0.5 + 1 * 0.5 = 1.
    void composite(const Coverage& cov, const Coverage* own, const Paint& paint) {
        std::vector<Color>& dst = layers_.back().px;
        for (uint32_t y = 0; y < h_; ++y) {
            for (uint32_t x = 0; x < w_; ++x) {
                const size_t i = size_t(y) * w_ + x;
                double c = cov.at(i);
                if (c <= 0) continue;
                if (own) c *= own->at(i);
                // The top mask already contains all clips below it, so one factor is enough.
                if (!clips_.empty()) c *= clips_.back()[i];
                if (c <= 0) continue;
                // The paint is asked just for pixels that show something, since an image or
                // gradient does real work for each one. It gets the pixel's centre in device
                // space.
                const Color s = paint(x + 0.5, y + 0.5);
                Color& d = dst[i];
                const double k = 1 - s.a * c;
                d = {s.r * c + d.r * k, s.g * c + d.g * k, s.b * c + d.b * k, s.a * c + d.a * k};
            }
        }
    }

    void push_clip(const DisplayRecord& d) {
        Coverage cov(w_, h_);
        // A clip with a path takes that path and its fill rule; otherwise it is the rounded
        // rectangle. The mask is made in device space, so transforms pushed later do not move it.
        if (d.shape) {
            cov.fill(flatten(*d.shape), d.shape->fill_rule == 1);
        } else {
            cov.fill(
                {mapped(rounded_rect(d.rect.x, d.rect.y, d.rect.width, d.rect.height, d.radii))},
                false);
        }
        // Multiplying by the mask below makes the new one the intersection of all open clips.
        std::vector<float> mask(size_t{w_} * h_);
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = cov.at(i) * (clips_.empty() ? 1.0f : clips_.back()[i]);
        clips_.push_back(std::move(mask));
    }

    // A path's subpaths in device space, curves flattened.
    std::vector<Polygon> flatten(const document::PathShape& s,
                                 std::vector<bool>* closed = nullptr) const {
        std::vector<Polygon> out;
        size_t p = 0;
        // Reads the next coordinate pair, or nothing when fewer than two numbers are left, so a
        // path with too few points cannot read past the end.
        auto point = [&]() -> std::optional<Pt> {
            if (p + 1 >= s.points.size()) return std::nullopt;
            Pt q{s.points[p], s.points[p + 1]};
            p += 2;
            return q;
        };
        Polygon cur;
        bool cur_closed = false;
        // Subpaths of fewer than two points are dropped. The closed flag is pushed together with
        // the polygon, which keeps both lists in step by index.
        auto finish = [&] {
            if (cur.size() >= 2) {
                out.push_back(mapped(cur));
                if (closed) closed->push_back(cur_closed);
            }
            cur.clear();
            cur_closed = false;
        };
        for (uint8_t verb : s.verbs) {
            if (verb == document::path_verb::kMove) {
                finish();
                if (auto q = point()) cur.push_back(*q);
            } else if (verb == document::path_verb::kLine) {
                if (auto q = point()) cur.push_back(*q);
            } else if (verb == document::path_verb::kCubic) {
                // These are read one after the other, in the order of the declaration: two control
                // points, then the end point.
                auto c1 = point(), c2 = point(), e = point();
                // A cubic with missing points or no start ends the whole path; the finish() after
                // the loop still keeps what was read before it.
                if (!c1 || !c2 || !e || cur.empty()) break;
                const Pt a = cur.back();
                // Counting starts at 1, because the curve's start is already in cur. At i = 8, t
                // is 0.5 and the four points weigh 1/8, 3/8, 3/8 and 1/8.
                for (int i = 1; i <= 16; ++i) {
                    const double t = i / 16.0, u = 1 - t;
                    cur.push_back({u * u * u * a.x + 3 * u * u * t * c1->x + 3 * u * t * t * c2->x +
                                       t * t * t * e->x,
                                   u * u * u * a.y + 3 * u * u * t * c1->y + 3 * u * t * t * c2->y +
                                       t * t * t * e->y});
                }
            } else if (verb == document::path_verb::kClose) {
                cur_closed = true;
                // The start is copied before finish() clears cur. The next subpath begins there
                // when no move follows the close, and if nothing follows at all the single point
                // is dropped by the next finish().
                const Pt start = cur.empty() ? Pt{} : cur.front();
                finish();
                cur.push_back(start);
            }
        }
        finish();
        return out;
    }

    void shape(const document::PathShape& s) {
        // The fill comes first, so that the stroke lies over its edge.
        if (s.fill) {
            std::vector<Polygon> device = flatten(s);
            Coverage cov(w_, h_);
            cov.fill(device, s.fill_rule == 1);
            composite(cov, nullptr, solid(s.fill_color));
        }
        if (s.stroke && s.stroke_width > 0) {
            std::vector<bool> closed;
            const std::vector<Polygon> lines = flatten(s, &closed);
            // The width scales with the transform's mean scale.
            const Matrix& m = transforms_.back();
            // A transform that scales by 2 across and 8 down gives sqrt(16) = 4, and the width is
            // that multiple in all directions. The lines are already in device space, so width and
            // dashes have to be scaled by hand.
            const double scale = std::sqrt(std::fabs(double(m[0]) * m[3] - double(m[1]) * m[2]));
            const double half = s.stroke_width * scale / 2;
            std::vector<Polygon> pieces;
            for (size_t i = 0; i < lines.size(); ++i) {
                Polygon line = lines[i];
                // Repeating the first point gives a closed path its last segment; stroke_pieces
                // counts on this repeat when it makes the closing join.
                if (closed[i] && !line.empty()) line.push_back(line.front());
                // Dashes cut from a closed path are open lines with caps of their own, hence the
                // closed flag is passed on only without a pattern.
                for (const Polygon& dash : dashed(line, s.dash, s.dash_offset * scale, scale)) {
                    stroke_pieces(dash, half, s.line_cap, s.line_join, s.miter_limit,
                                  closed[i] && s.dash.empty(), pieces);
                }
            }
            Coverage cov(w_, h_);
            // All pieces go into one nonzero fill, so where segments, joins and caps overlap a
            // translucent stroke does not get darker.
            cov.fill(pieces, false);
            composite(cov, nullptr, solid(s.stroke_color));
        }
    }

    static std::vector<Polygon> dashed(const Polygon& line, const std::vector<float>& pattern,
                                       double offset, double scale) {
        double total = 0;
        for (float v : pattern) total += std::max(0.0f, v);
        // Without a pattern of positive length the line is returned whole; the walk below would
        // otherwise never use up any length.
        if (pattern.empty() || total <= 0) return {line};
        std::vector<Polygon> out;
        size_t idx = 0;
        double left = pattern[0] * scale;
        bool on = true;
        // Whole repeats of the pattern are taken off first, then the rest is walked. With pattern
        // 4, 2 at scale 1, an offset of 5 uses up the dash and one unit of the gap, so the line
        // begins with a gap of 1.
        double skip = std::fmod(std::max(0.0, offset), total * scale);
        while (skip > 0) {
            const double step = std::min(skip, left);
            left -= step;
            skip -= step;
            if (left <= 0) {
                idx = (idx + 1) % pattern.size();
                left = pattern[idx] * scale;
                on = !on;
            }
        }
        Polygon cur;
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            Pt a = line[i];
            const Pt b = line[i + 1];
            double len = std::hypot(b.x - a.x, b.y - a.y);
            if (on && cur.empty()) cur.push_back(a);
            // A segment is used up in steps that end at a dash boundary or at the segment's end,
            // whichever is nearer. cur is kept from one segment to the next, so a dash can bend
            // round a corner.
            while (len > 0) {
                const double step = std::min(len, left);
                const double t = step / len;
                a = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
                len -= step;
                left -= step;
                if (on) cur.push_back(a);
                // The small margin takes a remainder left by rounding as zero, so that no tiny
                // extra step follows.
                if (left <= 1e-9) {
                    if (on && cur.size() >= 1) {
                        if (cur.size() == 1) cur.push_back(a);
                        out.push_back(cur);
                    }
                    cur.clear();
                    on = !on;
                    idx = (idx + 1) % pattern.size();
                    left = pattern[idx] * scale;
                    if (on) cur.push_back(a);
                    // A very short pattern on a long line would yield endless pieces. Once this
                    // many are made, the rest of the line is left out.
                    if (out.size() > 100000) return out;
                }
            }
        }
        // The line may end in the middle of a dash, which is still kept.
        if (on && cur.size() >= 2) out.push_back(cur);
        return out;
    }

    // The angle grows clockwise on screen, so the area is already positive and needs no turning,
    // unlike the quads and bevels.
    static Polygon circle(Pt c, double r) {
        Polygon p;
        arc(p, c.x, c.y, r, r, 0, 2 * std::numbers::pi, 24);
        p.pop_back();
        return p;
    }

    // Appends a quad for each segment, a join at each corner and caps at the ends of an open line;
    // the caller fills their union. A join of 0 is mitred, 1 round and others bevelled; a cap of 1
    // is round, 2 square, and others add nothing. A closed line must repeat its first point at the
    // end.
    static void stroke_pieces(const Polygon& line, double half, uint32_t cap, uint32_t join,
                              float miter_limit, bool closed, std::vector<Polygon>& out) {
        if (line.size() < 2) return;
        auto normal = [&](Pt a, Pt b) {
            // The offset is at right angles to the segment and half the stroke long. Coinciding
            // points give zero, which the segment loop skips.
            const double len = std::hypot(b.x - a.x, b.y - a.y);
            return len > 0 ? Pt{-(b.y - a.y) / len * half, (b.x - a.x) / len * half} : Pt{0, 0};
        };
        for (size_t i = 0; i + 1 < line.size(); ++i) {
            const Pt a = line[i], b = line[i + 1];
            const Pt n = normal(a, b);
            if (n.x == 0 && n.y == 0) continue;
            Polygon q{{a.x + n.x, a.y + n.y},
                      {b.x + n.x, b.y + n.y},
                      {b.x - n.x, b.y - n.y},
                      {a.x - n.x, a.y - n.y}};
            orient_positive(q);
            out.push_back(std::move(q));
        }
        const size_t last = line.size() - 1;
        for (size_t i = 1; i <= last; ++i) {
            if (i == last && !closed) break;
            const Pt v = line[i];
            const Pt prev = line[i - 1];
            // On a closed line the last point equals the first, so the neighbour after it is
            // line[1]; line[0] would be a segment without length.
            const Pt next = i == last ? line[1] : line[i + 1];
            if (join == 1) {
                out.push_back(circle(v, half));
                continue;
            }
            const Pt n1 = normal(prev, v), n2 = normal(v, next);
            // Joins are made on both sides without asking which one is the outside of the bend. On
            // the inner side the piece falls over the segments, where the shared fill counts it
            // once.
            for (int side : {1, -1}) {
                const Pt a{v.x + side * n1.x, v.y + side * n1.y},
                    b{v.x + side * n2.x, v.y + side * n2.y};
                Polygon bevel{v, a, b};
                // Where the line runs straight on, both offsets agree and there is no gap to fill.
                if (std::fabs(signed_area(bevel)) < 1e-12) continue;
                if (join == 0) {
                    // The miter point: where the two offset edges meet.
                    const Pt d1{v.x - prev.x, v.y - prev.y}, d2{next.x - v.x, next.y - v.y};
                    const double den = d1.x * d2.y - d1.y * d2.x;
                    if (std::fabs(den) > 1e-12) {
                        const double t = ((b.x - a.x) * d2.y - (b.y - a.y) * d2.x) / den;
                        const Pt m{a.x + d1.x * t, a.y + d1.y * t};
                        // At a right angle the miter point lies about 1.414 * half from the
                        // corner, so a limit of 4 keeps it and a limit of 1 falls back to the
                        // plain bevel.
                        if (std::hypot(m.x - v.x, m.y - v.y) <= miter_limit * half)
                            bevel = {v, a, m, b};
                    }
                }
                orient_positive(bevel);
                out.push_back(std::move(bevel));
            }
        }
        if (!closed) {
            for (int end = 0; end < 2; ++end) {
                const Pt p = end == 0 ? line.front() : line.back();
                // The neighbouring point gives the direction in which the cap sticks out, away
                // from the line.
                const Pt q = end == 0 ? line[1] : line[last - 1];
                if (cap == 1) {
                    out.push_back(circle(p, half));
                } else if (cap == 2) {
                    const double len = std::hypot(p.x - q.x, p.y - q.y);
                    if (len <= 0) continue;
                    const Pt d{(p.x - q.x) / len * half, (p.y - q.y) / len * half};
                    const Pt n{-d.y, d.x};
                    Polygon sq{{p.x + n.x, p.y + n.y},
                               {p.x + n.x + d.x, p.y + n.y + d.y},
                               {p.x - n.x + d.x, p.y - n.y + d.y},
                               {p.x - n.x, p.y - n.y}};
                    orient_positive(sq);
                    out.push_back(std::move(sq));
                }
            }
        }
    }

    // The decoded image stretched over the record's rectangle, sampled
    // bilinearly, repeated beyond it along the axes asked (else its edge
    // pixels stand for what lies beyond); the flat colour without one.
    Paint image_paint(const DisplayRecord& d, bool repeat_x, bool repeat_y) const {
        const Rgba8Image* img = o_.images ? o_.images->image(d.image_id) : nullptr;
        if (img == nullptr || img->width == 0 || img->height == 0 || d.rect.width <= 0 ||
            d.rect.height <= 0)
            return solid(o_.image_color);
        // Paints are called with device pixels, so each one is taken back to the record's space,
        // where the rectangle is given.
        const auto inverse = invert(transforms_.back()).value_or(document::kIdentity);
        const document::Rect r = d.rect;
        // The two pixels of one axis a sample falls between, and the
        // weight of the second.
        struct Pair {
            uint32_t a = 0, b = 0;
            double f = 0;
        };
        const auto pair = [](double at, uint32_t n, bool repeat) {
            if (!repeat) {
                // Without repeating, positions beyond the centres of the edge pixels are held
                // there: with n = 4, 3.6 becomes 3 and both pixels are number 3.
                const double u = std::clamp(at, 0.0, n - 1.0);
                const auto a = uint32_t(u);
                return Pair{a, std::min(a + 1, n - 1), u - a};
            }
            const double whole = std::floor(at);
            // The subtraction wraps negative positions too. With n = 4, -0.25 has whole = -1,
            // which wraps to 3, so the sample mixes pixel 3 with pixel 0 at a weight of 0.75.
            const double a = whole - n * std::floor(whole / n);
            // Guards against rounding that could bring the wrapped value up to n, one past the
            // last pixel.
            const auto ia = std::min(uint32_t(a), n - 1);
            return Pair{ia, ia + 1 == n ? 0 : ia + 1, at - whole};
        };
        return [img, inverse, r, pair, repeat_x, repeat_y](double x, double y) {
            const Pt p = apply(inverse, {x, y});
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return Color{};
            // Pixel centres lie at halves, hence the 0.5. For an 8-pixel image over a width of 16,
            // a point 1 unit in gives 1 / 16 * 8 - 0.5 = 0, exactly the first pixel.
            const Pair px = pair((p.x - r.x) / r.width * img->width - 0.5, img->width, repeat_x);
            const Pair py = pair((p.y - r.y) / r.height * img->height - 0.5, img->height, repeat_y);
            const uint32_t x0 = px.a, x1 = px.b, y0 = py.a, y1 = py.b;
            const double fx = px.f, fy = py.f;
            Color c;
            auto add = [&](uint32_t px, uint32_t py, double wgt) {
                const uint8_t* s = &img->pixels[(size_t(py) * img->width + px) * 4];
                // Each pixel is premultiplied before it is weighted, so the hidden colour of a
                // transparent pixel does not bleed into its neighbours.
                const Color q = premultiplied({s[0], s[1], s[2], s[3]});
                c = {c.r + q.r * wgt, c.g + q.g * wgt, c.b + q.b * wgt, c.a + q.a * wgt};
            };
            add(x0, y0, (1 - fx) * (1 - fy));
            add(x1, y0, fx * (1 - fy));
            add(x0, y1, (1 - fx) * fy);
            add(x1, y1, fx * fy);
            return c;
        };
    }

    void text(const DisplayRecord& d) {
        // A text painter adds its glyph coverage straight to the canvas-sized buffer and applies
        // the transform itself. Without one, the boxes of the test font are drawn.
        if (o_.text) {
            Coverage cov(w_, h_);
            o_.text->paint(d, transforms_.back(), cov.values(), w_, h_);
            composite(cov, nullptr, solid(d.color));
            return;
        }
        const TestFace face = o_.font_face ? o_.font_face(d.font) : TestFace{};
        const double size = face.size;
        const double out = face.bold ? size * bold_share(size) : 0;
        const double slant = face.italic ? 0.25 : 0;
        // value0 and value1 are the pen's start and the baseline. At size 10, neither bold nor
        // italic, a glyph is a box 7 high, from 0.5 to 4.5 after the pen, and the pen moves on by
        // 5.
        const double base = d.value1, top = base - 0.7 * size - out, bottom = base + out;
        std::vector<Polygon> boxes;
        double pen = d.value0;
        for_each_test_font_glyph(d.text, [&](size_t, uint32_t cp) {
            // Blank characters draw no box but still advance the pen.
            if (cp != ' ' && cp != '\t' && cp != '\n' && cp != 0xA0) {
                const double x0 = pen + 0.05 * size - out, x1 = pen + 0.45 * size + out;
                // Italic shifts each point by a quarter of its height above the baseline: at size
                // 10 the top edge moves 1.75 to the right, and the baseline stays put.
                const double lean_top = slant * (base - top), lean_bottom = slant * (base - bottom);
                boxes.push_back({{x0 + lean_top, top},
                                 {x1 + lean_top, top},
                                 {x1 + lean_bottom, bottom},
                                 {x0 + lean_bottom, bottom}});
            }
            pen += 0.5 * size;
        });
        std::vector<Polygon> device;
        for (const Polygon& p : boxes) device.push_back(mapped(p));
        Coverage cov(w_, h_);
        cov.fill(device, false);
        composite(cov, nullptr, solid(d.color));
    }

    Paint gradient(const DisplayRecord& d) const {
        std::vector<document::GradientStop> stops = d.stops;
        if (stops.empty()) return solid({0, 0, 0, 0});
        const auto inverse = invert(transforms_.back()).value_or(document::kIdentity);
        const auto g = d.geometry;
        const DisplayRecordKind kind = d.kind;
        return [stops, inverse, g, kind](double x, double y) {
            const Pt p = apply(inverse, {x, y});
            double t = 0;
            if (kind == DisplayRecordKind::LinearGradient) {
                const double dx = g[2] - g[0], dy = g[3] - g[1];
                const double len2 = dx * dx + dy * dy;
                // The point is projected onto the line from (g[0], g[1]) to (g[2], g[3]): 0 at the
                // start, 1 at the end. If both ends coincide, t stays 0.
                t = len2 > 0 ? ((p.x - g[0]) * dx + (p.y - g[1]) * dy) / len2 : 0;
            } else if (kind == DisplayRecordKind::RadialGradient) {
                // Each axis is divided by its own radius, so t = 1 is the ellipse with these
                // radii. A radius of zero contributes nothing.
                const double rx = g[2] > 0 ? (p.x - g[0]) / g[2] : 0,
                             ry = g[3] > 0 ? (p.y - g[1]) / g[3] : 0;
                t = std::hypot(rx, ry);
            } else {
                // Angles from the top, clockwise, in degrees from the start.
                double a = std::atan2(p.x - g[0], -(p.y - g[1])) * 180 / std::numbers::pi - g[2];
                // fmod keeps the sign of its input, so 360 is added and the remainder taken again:
                // -90 becomes 270 and t = 0.75.
                a = std::fmod(std::fmod(a, 360) + 360, 360);
                t = a / 360;
            }
            // Before the first stop its colour holds, and after the last one the final return does
            // the same. The search takes the first stop at or past t, so of two stops at one
            // offset the earlier wins there and the later takes over beyond it, a hard edge.
            if (t <= stops.front().offset)
                return premultiplied(
                    {stops.front().r, stops.front().g, stops.front().b, stops.front().a});
            for (size_t i = 1; i < stops.size(); ++i) {
                if (t <= stops[i].offset) {
                    const auto& s0 = stops[i - 1];
                    const auto& s1 = stops[i];
                    const double span = s1.offset - s0.offset;
                    const double f = span > 0 ? (t - s0.offset) / span : 1;
                    // Mixing premultiplied colours keeps a fade to transparent from passing
                    // through the transparent stop's own colour.
                    const Color c0 = premultiplied({s0.r, s0.g, s0.b, s0.a}),
                                c1 = premultiplied({s1.r, s1.g, s1.b, s1.a});
                    return Color{c0.r + (c1.r - c0.r) * f, c0.g + (c1.g - c0.g) * f,
                                 c0.b + (c1.b - c0.b) * f, c0.a + (c1.a - c0.a) * f};
                }
            }
            return premultiplied({stops.back().r, stops.back().g, stops.back().b, stops.back().a});
        };
    }

    void box_shadow(const DisplayRecord& d) {
        const double dx = d.geometry[0], dy = d.geometry[1], blur_radius = d.geometry[2],
                     spread = d.geometry[3];
        const auto& r = d.rect;
        Coverage box(w_, h_);
        box.fill({mapped(rounded_rect(r.x, r.y, r.width, r.height, d.radii))}, false);
        Coverage shadow(w_, h_);
        // An inset shadow is the outside of a hole: the spread shrinks the hole, and the values
        // are inverted below. An outer shadow grows by the spread instead.
        if (d.inset) {
            shadow.fill(
                {mapped(rounded_rect(r.x + dx + spread, r.y + dy + spread, r.width - 2 * spread,
                                     r.height - 2 * spread, adjusted(d.radii, float(-spread))))},
                false);
        } else {
            shadow.fill(
                {mapped(rounded_rect(r.x + dx - spread, r.y + dy - spread, r.width + 2 * spread,
                                     r.height + 2 * spread, adjusted(d.radii, float(spread))))},
                false);
        }
        std::vector<double> s(size_t{w_} * h_);
        for (size_t i = 0; i < s.size(); ++i) s[i] = d.inset ? 1 - shadow.at(i) : shadow.at(i);
        // The Gaussian's deviation is half of the blur radius.
        blur(s, w_, h_, blur_radius / 2);
        Coverage out(w_, h_);
        for (size_t i = 0; i < s.size(); ++i) {
            // An outer shadow is cut away under the box, so it does not show through a translucent
            // one; an inset shadow stays within the box. A value of 0.6 stays 0.6 outside the box
            // for an outer shadow and becomes 0 inside.
            out.values()[i] = float(d.inset ? s[i] * box.at(i) : s[i] * (1 - box.at(i)));
        }
        composite(out, nullptr, solid(d.color));
    }

    // Applies one per-pixel filter step in place. The functions are defined on plain colour, so
    // each pixel is divided by its alpha first and multiplied again at the end; fully transparent
    // pixels have no colour to change and are skipped.
    static void color_matrix(std::vector<Color>& px, const document::FilterStep& f) {
        const double v = f.amount;
        for (Color& c : px) {
            if (c.a <= 0) continue;
            double r = c.r / c.a, g = c.g / c.a, b = c.b / c.a, a = c.a;
            switch (f.function) {
                case 1:
                    r *= v;
                    g *= v;
                    b *= v;
                    break;
                case 2:
                    // Contrast turns about the middle: an amount of 2 takes 0.75 to 1 and leaves
                    // 0.5 alone.
                    r = (r - 0.5) * v + 0.5;
                    g = (g - 0.5) * v + 0.5;
                    b = (b - 0.5) * v + 0.5;
                    break;
                case 3: {
                    // At k = 1 all three rows weigh the channels alike, which gives grey; at k = 0
                    // they leave the colour unchanged.
                    const double k = std::clamp(v, 0.0, 1.0);
                    const double nr = (0.2126 + 0.7874 * (1 - k)) * r +
                                      (0.7152 - 0.7152 * (1 - k)) * g +
                                      (0.0722 - 0.0722 * (1 - k)) * b;
                    const double ng = (0.2126 - 0.2126 * (1 - k)) * r +
                                      (0.7152 + 0.2848 * (1 - k)) * g +
                                      (0.0722 - 0.0722 * (1 - k)) * b;
                    const double nb = (0.2126 - 0.2126 * (1 - k)) * r +
                                      (0.7152 - 0.7152 * (1 - k)) * g +
                                      (0.0722 + 0.9278 * (1 - k)) * b;
                    r = nr;
                    g = ng;
                    b = nb;
                    break;
                }
                case 4: {
                    // The amount is an angle in degrees, and 0 leaves the colour unchanged. The
                    // weights of each row sum to 1 at any angle, so greys keep their value.
                    const double a1 = v * std::numbers::pi / 180, cs = std::cos(a1),
                                 sn = std::sin(a1);
                    const double nr = (0.213 + cs * 0.787 - sn * 0.213) * r +
                                      (0.715 - cs * 0.715 - sn * 0.715) * g +
                                      (0.072 - cs * 0.072 + sn * 0.928) * b;
                    const double ng = (0.213 - cs * 0.213 + sn * 0.143) * r +
                                      (0.715 + cs * 0.285 + sn * 0.140) * g +
                                      (0.072 - cs * 0.072 - sn * 0.283) * b;
                    const double nb = (0.213 - cs * 0.213 - sn * 0.787) * r +
                                      (0.715 - cs * 0.715 + sn * 0.715) * g +
                                      (0.072 + cs * 0.928 + sn * 0.072) * b;
                    r = nr;
                    g = ng;
                    b = nb;
                    break;
                }
                case 5: {
                    const double k = std::clamp(v, 0.0, 1.0);
                    // Moves each channel towards its opposite. At k = 0.5 each colour becomes
                    // middle grey, and at 1 it is fully inverted.
                    r = r * (1 - k) + (1 - r) * k;
                    g = g * (1 - k) + (1 - g) * k;
                    b = b * (1 - k) + (1 - b) * k;
                    break;
                }
                case 6:
                    a *= std::clamp(v, 0.0, 1.0);
                    break;
                case 7: {
                    // An amount of 0 gives grey and 1 the colour unchanged. The amount is not
                    // capped here, so values above 1 push the channels further apart.
                    const double nr =
                        (0.213 + 0.787 * v) * r + (0.715 - 0.715 * v) * g + (0.072 - 0.072 * v) * b;
                    const double ng =
                        (0.213 - 0.213 * v) * r + (0.715 + 0.285 * v) * g + (0.072 - 0.072 * v) * b;
                    const double nb =
                        (0.213 - 0.213 * v) * r + (0.715 - 0.715 * v) * g + (0.072 + 0.928 * v) * b;
                    r = nr;
                    g = ng;
                    b = nb;
                    break;
                }
                case 8: {
                    const double k = std::clamp(v, 0.0, 1.0);
                    const double nr = (0.393 + 0.607 * (1 - k)) * r +
                                      (0.769 - 0.769 * (1 - k)) * g + (0.189 - 0.189 * (1 - k)) * b;
                    const double ng = (0.349 - 0.349 * (1 - k)) * r +
                                      (0.686 + 0.314 * (1 - k)) * g + (0.168 - 0.168 * (1 - k)) * b;
                    const double nb = (0.272 - 0.272 * (1 - k)) * r +
                                      (0.534 - 0.534 * (1 - k)) * g + (0.131 + 0.869 * (1 - k)) * b;
                    r = nr;
                    g = ng;
                    b = nb;
                    break;
                }
                default:
                    break;
            }
            // Several functions can leave the range: full sepia on white sums to 0.393 + 0.769 +
            // 0.189 = 1.351 in red, which is cut to 1.
            r = std::clamp(r, 0.0, 1.0);
            g = std::clamp(g, 0.0, 1.0);
            b = std::clamp(b, 0.0, 1.0);
            c = {r * a, g * a, b * a, a};
        }
    }

    // Runs the steps in order, each on the result of the one before. Functions 1 to 8 change
    // pixels one by one, 9 lays a shadow under the picture, and any other number is taken as a
    // blur.
    void apply_filters(std::vector<Color>& px, const document::FilterChain& chain) const {
        for (const document::FilterStep& f : chain) {
            if (f.function >= 1 && f.function <= 8) {
                color_matrix(px, f);
                continue;
            }
            // Blurs the four premultiplied channels separately, alpha included, so soft edges keep
            // their colour.
            auto blurred = [&](const std::vector<Color>& src, double sigma) {
                std::vector<Color> out = src;
                std::vector<double> ch(src.size());
                for (int k = 0; k < 4; ++k) {
                    for (size_t i = 0; i < src.size(); ++i)
                        ch[i] = k == 0   ? src[i].r
                                : k == 1 ? src[i].g
                                : k == 2 ? src[i].b
                                         : src[i].a;
                    blur(ch, w_, h_, sigma);
                    for (size_t i = 0; i < src.size(); ++i)
                        (k == 0   ? out[i].r
                         : k == 1 ? out[i].g
                         : k == 2 ? out[i].b
                                  : out[i].a) = ch[i];
                }
                return out;
            };
            if (f.function == 9) {
                std::vector<double> alpha(px.size(), 0);
                // The shadow's offset is rounded to whole pixels, so its source is always one
                // exact pixel.
                const int64_t ox = std::lround(f.dx), oy = std::lround(f.dy);
                for (int64_t y = 0; y < int64_t(h_); ++y) {
                    for (int64_t x = 0; x < int64_t(w_); ++x) {
                        const int64_t sx = x - ox, sy = y - oy;
                        // What would come from outside the canvas counts as transparent.
                        if (sx >= 0 && sy >= 0 && sx < int64_t(w_) && sy < int64_t(h_)) {
                            alpha[size_t(y) * w_ + size_t(x)] = px[size_t(sy) * w_ + size_t(sx)].a;
                        }
                    }
                }
                blur(alpha, w_, h_, f.amount);
                const Color sc = premultiplied(f.color);
                for (size_t i = 0; i < px.size(); ++i) {
                    // The shadow lies underneath, so it shows just as far as the pixel lets it
                    // through: not at all under an opaque one.
                    const double k = 1 - px[i].a;
                    px[i] = {px[i].r + sc.r * alpha[i] * k, px[i].g + sc.g * alpha[i] * k,
                             px[i].b + sc.b * alpha[i] * k, px[i].a + sc.a * alpha[i] * k};
                }
            } else {
                px = blurred(px, f.amount);
            }
        }
    }

    // Folds the topmost layer into the one below, filters first and opacity after. The canvas
    // itself stays, so calling this with nothing open does nothing.
    void pop_layer() {
        if (layers_.size() < 2) return;
        Layer top = std::move(layers_.back());
        layers_.pop_back();
        // After the removal, an index at or past the layer count names a layer that is gone, so
        // its filter group is forgotten as well. PopFilter has already taken its entry off by
        // then.
        if (!filter_groups_.empty() && filter_groups_.back() >= layers_.size())
            filter_groups_.pop_back();
        if (top.hidden) return;
        if (top.filters) apply_filters(top.px, *top.filters);
        std::vector<Color>& dst = layers_.back().px;
        for (size_t i = 0; i < dst.size(); ++i) {
            const Color s = top.px[i];
            const double o = top.opacity;
            const double k = 1 - s.a * o;
            dst[i] = {s.r * o + dst[i].r * k, s.g * o + dst[i].g * k, s.b * o + dst[i].b * k,
                      s.a * o + dst[i].a * k};
        }
    }

    void backdrop(const DisplayRecord& d) {
        if (!d.filters) return;
        Coverage area(w_, h_);
        area.fill({mapped(rounded_rect(d.rect.x, d.rect.y, d.rect.width, d.rect.height, d.radii))},
                  false);
        // The whole layer is filtered in a copy, so that a blur near the area's border can draw on
        // pixels beyond it.
        std::vector<Color> filtered = layers_.back().px;
        apply_filters(filtered, *d.filters);
        std::vector<Color>& dst = layers_.back().px;
        for (size_t i = 0; i < dst.size(); ++i) {
            // The filtered picture replaces the old one in proportion to the coverage: at 0.5 a
            // pixel ends up halfway between the two.
            const double c = area.at(i) * (clips_.empty() ? 1.0 : clips_.back()[i]);
            if (c <= 0) continue;
            dst[i] = {dst[i].r + (filtered[i].r - dst[i].r) * c,
                      dst[i].g + (filtered[i].g - dst[i].g) * c,
                      dst[i].b + (filtered[i].b - dst[i].b) * c,
                      dst[i].a + (filtered[i].a - dst[i].a) * c};
        }
    }

    // Held by reference, so the options must outlive the Raster.
    const RasterOptions& o_;
    uint32_t w_, h_;
    std::vector<Layer> layers_;
    std::vector<Matrix> transforms_;
    std::vector<bool> groups_;  // per open transform: whether it opened a layer
    // Indexes into layers_ of the open filter groups, innermost last.
    std::vector<size_t> filter_groups_;
    std::vector<std::vector<float>> clips_;
};

// How many records from `i` on are tiles of one image at one scale, laid
// out as a repeated background lays them (one after the other along its
// rows, each the tile's size away from the first); 1 for any other record.
size_t tile_run(std::span<const DisplayRecord> records, size_t i) {
    const DisplayRecord& f = records[i];
    const double w = f.rect.width, h = f.rect.height;
    // Written as !(w > 0), the test also turns away an undefined size. Rounded corners rule out a
    // run, because the joined tiles are plain rectangles.
    if (f.kind != DisplayRecordKind::Image || !(w > 0) || !(h > 0) || !f.radii.all_zero()) return 1;
    double last_i = 0, last_j = 0;
    size_t n = 1;
    for (; i + n < records.size(); ++n) {
        const DisplayRecord& t = records[i + n];
        if (t.kind != DisplayRecordKind::Image || t.image_id != f.image_id ||
            t.canvas_id != f.canvas_id || t.rect.width != f.rect.width ||
            t.rect.height != f.rect.height || !t.radii.all_zero() || t.clipped != f.clipped ||
            (f.clipped && (t.clip.x != f.clip.x || t.clip.y != f.clip.y ||
                           t.clip.width != f.clip.width || t.clip.height != f.clip.height)))
            break;
        const double ti = (t.rect.x - f.rect.x) / w, tj = (t.rect.y - f.rect.y) / h;
        const double ri = std::round(ti), rj = std::round(tj);
        // A tile may stray from the grid by a thousandth of its size, to allow for rounding in the
        // records.
        if (std::fabs(ti - ri) > 1e-3 || std::fabs(tj - rj) > 1e-3) break;
        // A tile at or before the last one starts another layer.
        if (rj < last_j || (rj == last_j && ri <= last_i)) break;
        // Tiles must advance along a row or start a lower one. Steps (0,0), (1,0), (0,1) form one
        // run; a second (0,1) ends it, since a translucent image drawn twice in one place must be
        // blended twice.
        last_i = ri;
        last_j = rj;
    }
    return n;
}

// Tells whether one of up to eight neighbours differs from the pixel by more than the tolerance in
// a colour channel. Neighbours beyond the border are skipped, and alpha is not compared.
bool near_edge(const Rgba8Image& img, uint32_t x, uint32_t y, uint8_t tolerance) {
    const uint8_t* c = &img.pixels[(size_t(y) * img.width + x) * 4];
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
            if (nx < 0 || ny < 0 || nx >= int64_t(img.width) || ny >= int64_t(img.height)) continue;
            const uint8_t* n = &img.pixels[(size_t(ny) * img.width + size_t(nx)) * 4];
            for (int k = 0; k < 3; ++k) {
                if (std::abs(int(c[k]) - int(n[k])) > tolerance) return true;
            }
        }
    }
    return false;
}

}  // namespace

Rgba8Image rasterize(std::span<const document::DisplayRecord> records,
                     const RasterOptions& options) {
    Raster r(options);
    for (size_t i = 0; i < records.size();) {
        // The result is at least 1, so the loop always moves forward.
        const size_t n = tile_run(records, i);
        if (n > 1) {
            r.tiles(records.subspan(i, n));
        } else {
            r.draw(records[i]);
        }
        i += n;
    }
    return r.finish();
}

bool invisible_in_test_font(uint32_t cp) {
    // The bounds of each range are included; code points outside these ranges give false.
    return cp == 0x34F || cp == 0x61C || (cp >= 0x180B && cp <= 0x180F) ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF ||
           (cp >= 0xE0000 && cp <= 0xE0FFF);
}

double differing_share(const Rgba8Image& a, const Rgba8Image& b, uint8_t tolerance) {
    const uint32_t w = std::max(a.width, b.width), h = std::max(a.height, b.height);
    if (w == 0 || h == 0) return 0;
    const uint32_t cw = std::min(a.width, b.width), ch = std::min(a.height, b.height);
    // Starts with the area that only one picture could cover. For 10 x 10 against 10 x 12 that is
    // 120 - 100 = 20, so the share is at least 20 / 120.
    uint64_t differing = uint64_t{w} * h - uint64_t{cw} * ch;
    for (uint32_t y = 0; y < ch; ++y) {
        for (uint32_t x = 0; x < cw; ++x) {
            const uint8_t* p = &a.pixels[(size_t(y) * a.width + x) * 4];
            const uint8_t* q = &b.pixels[(size_t(y) * b.width + x) * 4];
            bool differs = false;
            for (int k = 0; k < 3; ++k)
                differs = differs || std::abs(int(p[k]) - int(q[k])) > tolerance;
            if (!differs) continue;
            // A differing pixel beside an edge in either picture is forgiven, since edges are
            // smoothed differently from one renderer to another.
            if (near_edge(a, x, y, tolerance) || near_edge(b, x, y, tolerance)) continue;
            ++differing;
        }
    }
    return double(differing) / (double(w) * h);
}

}  // namespace record_raster
