#pragma once
// Timing functions of animations and transitions: the parse of an easing
// text (keywords, cubic-bezier(), steps() and linear() with stops) through
// a bounded per-text cache, and the two evaluators.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "widget/animations/seeded_hash.h"

namespace animations {

enum class TimingKind : uint8_t { Linear = 0, CubicBezier = 1, Steps = 2, PiecewiseLinear = 3 };
enum class StepPosition : uint8_t { End = 0, Start = 1, Both = 2, None = 3 };

struct TimingFunction {
    double x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    int32_t steps = 1;
    // (input, output) pairs, inputs non-decreasing.
    std::vector<std::pair<double, double>> points;
    // The trimmed, lower-cased source; "linear" for the piecewise kind.
    std::string text;
    TimingKind kind = TimingKind::Linear;
    StepPosition step_position = StepPosition::End;

    // The default of animations: cubic-bezier(0.25, 0.1, 0.25, 1).
    static TimingFunction ease();

    double evaluate(double p) const;
    // Like evaluate, but extrapolates outside [0, 1] and honours the
    // before flag of the effect timing model.
    double transform_progress(bool before_flag, double p) const;
};

// Parses by the exact text handed in; an absent value records a text that
// is no timing function. Emptied as a whole when a miss finds it full.
struct TimingFunctionCache {
    static constexpr size_t kMaxEntries = 256;
    std::unordered_map<std::string, std::optional<TimingFunction>, SeededTextHash, std::equal_to<>>
        entries;
};

// A copy of the cached or newly parsed timing function; none when the text
// is not one.
std::optional<TimingFunction> parse_timing_function(TimingFunctionCache& cache,
                                                    std::string_view text);

}  // namespace animations
