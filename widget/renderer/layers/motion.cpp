/*
 * Turns an animation segment into a short list of matrix and opacity samples that straight lines
 * between them follow closely. build_track samples the start and eight equal steps, and refine
 * halves a step wherever its midpoint strays too far from the chord. Node motion and background
 * motion share both templates and differ only in the sampler passed in. Background tracks are then
 * collapsed, and reuse_background_track decides whether a stored track can stand in for a new one.
 */
#include "widget/renderer/layers/motion.h"

#include <bit>
#include <cmath>

namespace layers {
namespace {

constexpr double kMaxCornerError = 0.05;
constexpr double kMaxOpacityError = 0.002;
// Splitting is allowed at depths 0 to 8, so the finest interval is 0.125 / 512, or 1/4096 of the
// segment; at depth 9 the end is accepted without a closeness test.
constexpr uint32_t kMaxRefineDepth = 8;

void store(const css::Affine2D& m, float opacity, LayerSample& sample) {
    sample.a = m.a;
    sample.b = m.b;
    sample.c = m.c;
    sample.d = m.d;
    sample.e = m.e;
    sample.f = m.f;
    sample.opacity = opacity;
}

std::pair<double, double> apply(const LayerSample& s, const std::pair<float, float>& p) {
    return {static_cast<double>(s.a) * p.first + static_cast<double>(s.c) * p.second + s.e,
            static_cast<double>(s.b) * p.first + static_cast<double>(s.d) * p.second + s.f};
}

// Whether the midpoint sample lies close enough to the chord between the
// two ends.
bool close_enough(const Corners& corners, const LayerSample& s0, const LayerSample& sm,
                  const LayerSample& s1) {
    // Holds the largest distance of a corner from the middle of its straight path. A corner at x 0
    // and x 10 at the ends passes with 5.04 at the midpoint and forces a split with 5.06.
    double worst = 0;
    for (const auto& corner : corners) {
        const auto [x0, y0] = apply(s0, corner);
        const auto [x1, y1] = apply(s1, corner);
        const auto [xm, ym] = apply(sm, corner);
        worst = std::fmax(worst, std::hypot(xm - (x0 + x1) * 0.5, ym - (y0 + y1) * 0.5));
    }
    if (worst > kMaxCornerError || std::isnan(worst)) return false;
    const double opacity_error = std::fabs(static_cast<double>(sm.opacity) -
                                           (static_cast<double>(s0.opacity) + s1.opacity) / 2);
    return !(opacity_error > kMaxOpacityError || std::isnan(opacity_error));
}

template <typename Context, typename Sampler>
void refine(Context& context, Sampler sampler, const LayerSample& s0, double p0, double p1,
            const LayerSample& s1, uint32_t depth) {
    // Only the interval's end is ever appended, so the caller must have stored the start already.
    // The left half runs before the right, which keeps samples in time order and stores the
    // midpoint once, as the left half's end.
    if (context.failed) return;
    const double pm = (p0 + p1) * 0.5;
    LayerSample sm;
    if (!sampler(context, pm, sm)) {
        context.failed = 1;
        return;
    }
    sm.t = static_cast<float>(pm);
    if (depth <= kMaxRefineDepth && !close_enough(context.corners, s0, sm, s1)) {
        refine(context, sampler, s0, p0, pm, sm, depth + 1);
        refine(context, sampler, sm, pm, p1, s1, depth + 1);
        return;
    }
    // Fullness is read before the push, so a track of exactly kMaxTrackSamples succeeds and one
    // more sample fails it.
    const bool full = context.samples.size() >= kMaxTrackSamples;
    context.samples.push_back(s1);
    if (full) context.failed = 1;
}

template <typename Context, typename Sampler>
bool build_track(Context& context, Sampler sampler) {
    context.samples.clear();
    LayerSample first;
    if (!sampler(context, 0.0, first)) return false;
    first.t = 0;
    context.samples.push_back(first);
    LayerSample previous = first;
    // Fixed steps catch motion that one midpoint test would miss, such as a path that is back at
    // its start at position 0.5. Plain linear motion needs no splits and ends with 9 samples.
    for (int k = 1; k <= 8; ++k) {
        const double position = k * 0.125;
        LayerSample next;
        if (!sampler(context, position, next)) return false;
        next.t = static_cast<float>(position);
        refine(context, sampler, previous, (k - 1) * 0.125, position, next, 0);
        if (context.failed) return false;
        previous = next;
    }
    return true;
}

bool same_motion(const LayerSample& x, const LayerSample& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f &&
           x.opacity == y.opacity;
}

}  // namespace

Corners corners_of(const Rect& r) {
    return {
        {{r.x, r.y}, {r.x + r.width, r.y}, {r.x, r.y + r.height}, {r.x + r.width, r.y + r.height}}};
}

double time_of(const Segment& segment, double position) {
    // The end of a period is also the start of the next, where the values jump back. With start 10
    // and length 2, position 1 is read at 11.999998 instead of 12.
    const double p = segment.periodic && position >= 1.0 ? 0.999999 : position;
    return segment.segment_start + p * segment.segment_length;
}

bool sample_motion(const SampleContext& context, double position, LayerSample& sample) {
    const MotionHost& host = context.animations;
    const std::vector<NameValue> values =
        host.animated_values(context.node, time_of(context.segment, position));
    const auto translate = css::parse_translate_property(
        host.value_of(values, context.node, "translate"), context.width, context.height);
    if (!translate) return false;
    const auto rotate = css::parse_rotate_property(host.value_of(values, context.node, "rotate"));
    if (!rotate) return false;
    const auto scale = css::parse_scale_property(host.value_of(values, context.node, "scale"));
    if (!scale) return false;
    const auto transform = css::parse_transform(host.value_of(values, context.node, "transform"),
                                                context.width, context.height);
    if (!transform) return false;
    const auto opacity = css::parse_opacity(host.value_of(values, context.node, "opacity"));
    if (!opacity) return false;
    // These matrices do not commute: the nesting keeps the CSS order of translate, rotate, scale
    // and transform between the two origin shifts.
    const css::Affine2D m = css::multiply(
        context.to_origin,
        css::multiply(
            *translate,
            css::multiply(*rotate,
                          css::multiply(*scale, css::multiply(*transform, context.from_origin)))));
    store(m, *opacity, sample);
    return true;
}

void refine_motion(SampleContext& context, const LayerSample& start, double p0, double p1,
                   const LayerSample& end, uint32_t depth) {
    refine(context, sample_motion, start, p0, p1, end, depth);
}

bool sample_background_motion(const BackgroundSampleContext& context, double position,
                              LayerSample& sample) {
    const std::vector<NameValue> values =
        context.animations.animated_values(context.node, time_of(context.segment, position));
    std::string_view text =
        context.rest_position.empty() ? std::string_view("0% 0%") : context.rest_position;
    // The search runs backwards so that the last matching entry wins.
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (it->first == "background-position" || it->first == "background-position-x") {
            text = it->second;
            break;
        }
    }
    const auto x = context.animations.read_background_position(text, context.area, context.image);
    if (!x) return false;
    // The sample is an offset from the image's resting place: an image at x 10 that is animated to
    // x 40 gives e = 30.
    store(css::Affine2D{1, 0, 0, 1, *x - context.image.x, 0}, 1.0f, sample);
    return true;
}

void refine_background_motion(BackgroundSampleContext& context, const LayerSample& start, double p0,
                              double p1, const LayerSample& end, uint32_t depth) {
    refine(context, sample_background_motion, start, p0, p1, end, depth);
}

bool build_motion_track(SampleContext& context) {
    return build_track(context, sample_motion);
}

bool build_background_track(const BackgroundTrackInputs& inputs, std::vector<LayerSample>& out) {
    std::vector<LayerSample> samples;
    BackgroundSampleContext context{
        inputs.animations, inputs.node,          inputs.segment, inputs.area,
        inputs.rect,       inputs.rest_position, samples,        corners_of(inputs.rect)};
    // Clearing first means a failed build leaves the caller an empty track, not a partial or old
    // one.
    out.clear();
    if (!build_track(context, sample_background_motion)) return false;
    out = collapse_runs(samples);
    return true;
}

std::vector<LayerSample> collapse_runs(const std::vector<LayerSample>& samples) {
    std::vector<LayerSample> out;
    out.reserve(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const LayerSample& current = samples[i];
        const size_t kept = out.size();
        // A run of equal samples shrinks to its first and last, so the pause keeps its length.
        // Equal samples at 0, 0.125, 0.25 and 0.375 before a different one at 0.5 leave 0, 0.375
        // and 0.5. The final sample is always pushed, so the track still reaches its end.
        if (kept >= 2 && same_motion(out[kept - 2], out[kept - 1]) &&
            same_motion(current, out[kept - 1]) && i + 1 < samples.size()) {
            out[kept - 1].t = current.t;
        } else {
            out.push_back(current);
        }
    }
    return out;
}

std::optional<ReusedTrack> reuse_background_track(const Segment& candidate, const Rect& rect,
                                                  uint64_t signature, const Layer& old) {
    if (old.background != 1) return std::nullopt;
    if (candidate.periodic) {
        if (!old.periodic || !(std::fabs(old.segment_length - candidate.segment_length) < 0.000001))
            return std::nullopt;
    } else {
        // A segment planned later can start later yet end at the same time, so ends are compared:
        // 10 + 2 and 11 + 1 both give 12 and match.
        const double old_end = old.segment_start + old.segment_length;
        const double new_end = candidate.segment_start + candidate.segment_length;
        if (old.periodic || !(std::fabs(old_end - new_end) < 0.001)) return std::nullopt;
    }
    if (old.layer_id != signature) return std::nullopt;
    const auto bits = [](const Rect& r) {
        return std::array<uint32_t, 4>{std::bit_cast<uint32_t>(r.x), std::bit_cast<uint32_t>(r.y),
                                       std::bit_cast<uint32_t>(r.width),
                                       std::bit_cast<uint32_t>(r.height)};
    };
    if (bits(old.rect) != bits(rect)) return std::nullopt;
    // Sample positions are fractions of the old segment, so its start and length must be returned
    // with them.
    return ReusedTrack{old.segment_start, old.segment_length, old.samples, candidate.periodic,
                       old.content_serial};
}

}  // namespace layers
