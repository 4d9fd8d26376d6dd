// Easing texts, value texts and animation declarations over arbitrary
// bytes: nothing may crash, hang or read past its input, and the results
// keep their promises. A parsed timing function is one of its kinds with
// non-decreasing points, steps stay within [0, 1] inside the interval, and
// the same text parses the same way from the cache; mixing returns the
// end texts unchanged at 0 and 1; composites and declarations never fail.
// @keyframes rules come out sorted, and an animation message read from the
// input keeps its stores within their limits and its keyframes in order.
// The input is "from\nto" (or one text used as both).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "widget/animations/declarations.h"
#include "widget/animations/interpolate.h"
#include "widget/animations/keyframe_effect.h"
#include "widget/animations/script_animations.h"
#include "widget/animations/timing_function.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

void check_timing(animations::TimingFunctionCache& cache, std::string_view text) {
    const std::optional<animations::TimingFunction> f =
        animations::parse_timing_function(cache, text);
    const std::optional<animations::TimingFunction> again =
        animations::parse_timing_function(cache, text);
    require(f.has_value() == again.has_value());
    if (!f) return;
    require(static_cast<uint8_t>(f->kind) <= 3);
    for (size_t i = 1; i < f->points.size(); ++i)
        require(f->points[i - 1].first <= f->points[i].first);
    for (const double p : {-1.0, 0.0, 0.25, 0.5, 1.0, 2.0}) {
        const double v = f->evaluate(p);
        const double w = f->transform_progress(p < 0.5, p);
        if (f->kind == animations::TimingKind::Steps) {
            require(v >= 0 && v <= 1);
            if (p >= 0 && p <= 1) require(w >= 0 && w <= 1);
        }
        if (f->kind == animations::TimingKind::CubicBezier) {
            if (p <= 0) require(v == 0);
            if (p >= 1) require(v == 1);
        }
        (void)w;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\n');
    const std::string_view from = cut == std::string_view::npos ? input : input.substr(0, cut);
    const std::string_view to = cut == std::string_view::npos ? input : input.substr(cut + 1);

    animations::TimingFunctionCache timing;
    check_timing(timing, from);
    check_timing(timing, to);

    animations::InterpolationCache mixing;
    require(animations::interpolate_value(mixing, 0, from, to) == from);
    require(animations::interpolate_value(mixing, 1, from, to) == to);
    for (const double t : {0.25, 0.5, 1.5, -0.5}) {
        (void)animations::interpolate_value(mixing, t, from, to);
        (void)animations::interpolate_value(mixing, t, from, to);
    }
    require(mixing.key_bytes <= animations::InterpolationCache::kMaxKeyBytes);

    (void)animations::composite_values(from, to, "transform", true);
    (void)animations::composite_values(from, to, "width", false);
    (void)animations::join_value_components(animations::split_value_components(input));

    const animations::ValueMap declarations = {
        {"animation", std::string(from)},           {"animation-duration", std::string(to)},
        {"transition", std::string(from)},          {"transition-property", std::string(to)},
        {"transition-duration", std::string(from)},
    };
    for (const animations::AnimationLonghands& a :
         animations::collect_animation_specs(declarations, timing)) {
        require(!a.name.empty() && a.name != "none");
    }
    for (const animations::TransitionSpec& t :
         animations::collect_transition_specs(declarations, timing)) {
        require(t.duration > 0 && t.property != "none");
    }
    const animations::KeyframesRules rules = animations::scan_keyframes_rules({from, to}, timing);
    for (const auto& [name, frames] : rules) {
        for (size_t i = 1; i < frames.size(); ++i)
            require(!(frames[i].offset < frames[i - 1].offset));
    }

    if (const std::optional<json::JsonValue> message = json::parse(input)) {
        animations::Animations state;
        animations::sync_script_animations(state, *message, 0);
        require(state.script_animations.size() <= animations::kMaxScriptAnimations);
        require(state.controls.size() <= animations::kMaxControlledElements);
        for (const auto& [id, record] : state.script_animations) {
            require(record.start_time || record.hold_time);
            for (size_t i = 1; i < record.keyframes.size(); ++i) {
                require(record.keyframes[i - 1].offset <= record.keyframes[i].offset);
            }
        }
    }
    return 0;
}
