/*
 * Turns CSS easing text into a TimingFunction and maps progress values through it.
 * parse_timing_function answers from the caller's cache and, on a miss, lets parse_uncached choose
 * between the keywords and the functional forms; text that fits none of them yields no value. The
 * kind of the result decides which of its other fields matter. transform_progress handles steps,
 * and bezier progress outside 0 to 1, by itself and leaves the rest to evaluate. Evaluation
 * changes nothing, so the cache is the only state that is written.
 */
#include "widget/animations/timing_function.h"

#include <algorithm>
#include <cmath>

#include "widget/css/css.h"

namespace animations {
namespace {

constexpr size_t kMaxLinearStops = 10000;
// Also keeps the step count well inside int32_t for the cast in parse_steps.
constexpr double kMaxSteps = 100000;

TimingFunction bezier(std::string text, double x1, double y1, double x2, double y2) {
    TimingFunction f;
    f.text = std::move(text);
    f.kind = TimingKind::CubicBezier;
    f.x1 = x1;
    f.y1 = y1;
    f.x2 = x2;
    f.y2 = y2;
    return f;
}

// Drops the prefix and the closing bracket. The text must have passed wrapped with that same
// prefix, or the length could wrap around.
std::string_view inner_text(std::string_view text, size_t prefix) {
    return text.substr(prefix, text.size() - prefix - 1);
}

// The prefixes end in an opening bracket, so a text that also ends in a closing one is at least
// one character longer, and inner_text may at worst return an empty view.
bool wrapped(std::string_view text, std::string_view prefix) {
    return text.size() > prefix.size() && text.starts_with(prefix) && text.ends_with(')');
}

std::optional<TimingFunction> parse_bezier(std::string working) {
    const std::vector<std::string> pieces = css::split_top_level(inner_text(working, 13), ',');
    if (pieces.size() != 4) return std::nullopt;
    double v[4];
    for (size_t i = 0; i < 4; ++i) {
        const std::optional<double> n = css::parse_number(pieces[i]);
        if (!n) return std::nullopt;
        v[i] = *n;
    }
    // The numbers are already parsed, so the text can be moved into the result, where it stays in
    // trimmed lower case.
    return bezier(std::move(working), v[0], v[1], v[2], v[3]);
}

std::optional<TimingFunction> parse_steps(std::string working) {
    const std::vector<std::string> pieces = css::split_top_level(inner_text(working, 6), ',');
    if (pieces.empty() || pieces.size() > 2) return std::nullopt;
    const std::optional<double> count = css::parse_number(pieces[0]);
    // NaN fails the comparison with its own truncation, and infinity fails the upper limit.
    if (!count || *count != std::trunc(*count) || *count < 1 || *count > kMaxSteps)
        return std::nullopt;
    StepPosition position = StepPosition::End;
    if (pieces.size() == 2) {
        const std::string_view word = css::trim_view(pieces[1]);
        if (word == "end" || word == "jump-end") {
            position = StepPosition::End;
        } else if (word == "start" || word == "jump-start") {
            position = StepPosition::Start;
        } else if (word == "jump-both") {
            position = StepPosition::Both;
        } else if (word == "jump-none") {
            position = StepPosition::None;
        } else {
            return std::nullopt;
        }
    }
    // With "jump-none" the output has one jump fewer than steps, so a single step would make
    // transform_progress divide by zero.
    if (position == StepPosition::None && *count < 2) return std::nullopt;
    TimingFunction f;
    f.text = std::move(working);
    f.kind = TimingKind::Steps;
    f.steps = static_cast<int32_t>(*count);
    f.step_position = position;
    return f;
}

// An empty input means that no percentage was given; parse_linear_stops fills all of them in
// before it builds the points.
struct LinearStop {
    double output = 0;
    std::optional<double> input;
};

// Example: "linear(0, 0.5 20% 40%, 1)" becomes the points (0, 0), (0.2, 0.5), (0.4, 0.5) and (1,
// 1). The inputs are settled in a fixed order: first the two ends, then the rising order, then the
// gaps, since each step relies on the one before.
std::optional<TimingFunction> parse_linear_stops(std::string_view working) {
    const std::vector<std::string> pieces = css::split_top_level(inner_text(working, 7), ',');
    if (pieces.empty()) return std::nullopt;
    std::vector<LinearStop> stops;
    for (const std::string& piece : pieces) {
        // Runs of spaces leave empty pieces, which are skipped; an entry with no words at all
        // rejects the whole text.
        const std::vector<std::string> split = css::split_top_level(piece, ' ');
        std::vector<std::string_view> words;
        for (const std::string& word : split) {
            const std::string_view w = css::trim_view(word);
            if (!w.empty()) words.push_back(w);
        }
        if (words.empty()) return std::nullopt;
        const std::optional<double> output = css::parse_number(words[0]);
        if (!output) return std::nullopt;
        if (words.size() == 1) {
            stops.push_back({*output, std::nullopt});
        }
        // Each percentage adds a stop with the same output, so two of them make a flat stretch.
        for (size_t i = 1; i < words.size(); ++i) {
            const std::string_view w = words[i];
            if (!w.ends_with('%')) return std::nullopt;
            const std::optional<double> percent = css::parse_number(w.substr(0, w.size() - 1));
            if (!percent) return std::nullopt;
            stops.push_back({*output, *percent / 100});
            // Checked inside the loop too, because a single entry can carry any number of
            // percentages.
            if (stops.size() > kMaxLinearStops) return std::nullopt;
        }
        if (stops.size() > kMaxLinearStops) return std::nullopt;
    }
    TimingFunction f;
    // The stops are not kept in the text, so only kind and points set this result apart from the
    // plain keyword.
    f.text = "linear";
    f.kind = TimingKind::PiecewiseLinear;
    // One stop means a constant output. It is stored twice because evaluate_points returns its
    // input unchanged for fewer than two points.
    if (stops.size() == 1) {
        f.points = {{0.0, stops[0].output}, {1.0, stops[0].output}};
        return f;
    }
    if (!stops.front().input) stops.front().input = 0.0;
    if (!stops.back().input) {
        // The last stop defaults to 100%, or to the largest input given before it if that lies
        // further out.
        double largest = 1;
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            if (stops[i].input) largest = std::max(largest, *stops[i].input);
        }
        stops.back().input = largest;
    }
    // Inputs may not fall: 60% followed by 40% is read as 60% twice, which makes a jump.
    // evaluate_points relies on this order.
    double running = *stops.front().input;
    for (LinearStop& stop : stops) {
        if (!stop.input) continue;
        running = std::max(running, *stop.input);
        stop.input = running;
    }
    // Spreads the stops without an input evenly between their neighbours, where a is the last stop
    // with a known input. In "linear(0, 0.3, 0.9, 1)" the middle two land on 1/3 and 2/3. Both
    // ends are set by now, so no gap stays open.
    size_t a = 0;
    for (size_t b = 1; b < stops.size(); ++b) {
        if (!stops[b].input) continue;
        const double from = *stops[a].input;
        const double span = *stops[b].input - from;
        for (size_t k = a + 1; k < b; ++k) {
            stops[k].input = from + static_cast<double>(k - a) * span / static_cast<double>(b - a);
        }
        a = b;
    }
    f.points.reserve(stops.size());
    for (const LinearStop& stop : stops) f.points.emplace_back(*stop.input, stop.output);
    return f;
}

// Works on trimmed lower-case text, so " EASE" and "ease" give equal results.
std::optional<TimingFunction> parse_uncached(std::string_view text) {
    std::string working = css::ascii_lowercase(css::trim_view(text));
    if (working == "linear") {
        TimingFunction f;
        f.text = std::move(working);
        return f;
    }
    if (working == "ease") return bezier(std::move(working), 0.25, 0.1, 0.25, 1.0);
    if (working == "ease-in") return bezier(std::move(working), 0.42, 0.0, 1.0, 1.0);
    if (working == "ease-out") return bezier(std::move(working), 0.0, 0.0, 0.58, 1.0);
    if (working == "ease-in-out") return bezier(std::move(working), 0.42, 0.0, 0.58, 1.0);
    if (working == "step-start" || working == "step-end") {
        TimingFunction f;
        f.kind = TimingKind::Steps;
        // The position has to be read from the text before the next line moves it away.
        f.step_position = working == "step-start" ? StepPosition::Start : StepPosition::End;
        f.text = std::move(working);
        return f;
    }
    if (wrapped(working, "cubic-bezier(")) return parse_bezier(std::move(working));
    if (wrapped(working, "steps(")) return parse_steps(std::move(working));
    if (wrapped(working, "linear(")) return parse_linear_stops(working);
    return std::nullopt;
}

// The curve coordinate at t, with the constant term left out because both axes start at 0.
double bezier_value(double t, double a, double b, double c) {
    return ((a * t + b) * t + c) * t;
}

// Finds the t at which the curve's x equals p and returns the y there. For "ease" the x polynomial
// is t^3 - 0.75t^2 + 0.75t, so p = 0.3125 leads to t = 0.5 and the result 0.5375.
double solve_bezier(const TimingFunction& f, double p) {
    const double cx = 3 * f.x1;
    const double bx = 3 * (f.x2 - f.x1) - cx;
    const double ax = 1 - cx - bx;
    const double cy = 3 * f.y1;
    const double by = 3 * (f.y2 - f.y1) - cy;
    const double ay = 1 - cy - by;
    double t = p;
    for (int32_t i = 0; i < 8; ++i) {
        const double x = bezier_value(t, ax, bx, cx) - p;
        if (std::fabs(x) < 1e-6) return bezier_value(t, ay, by, cy);
        const double slope = (3 * ax * t + 2 * bx) * t + cx;
        // Newton's method would divide by almost zero on a flat stretch, so the search changes to
        // halving.
        if (std::fabs(slope) < 1e-6) break;
        t -= x / slope;
    }
    // Halving starts afresh from p and keeps the target between lo and hi, which assumes that x
    // rises with t. If the rounds run out, the last midpoint is used.
    double lo = 0;
    double hi = 1;
    t = p;
    for (int32_t i = 0; i < 30; ++i) {
        const double x = bezier_value(t, ax, bx, cx);
        if (std::fabs(x - p) < 1e-6) break;
        if (x < p) {
            lo = t;
        } else {
            hi = t;
        }
        t = (lo + hi) / 2;
    }
    return bezier_value(t, ay, by, cy);
}

// Finds the pair of points around p and interpolates. A p outside the points extends the line of
// the first or last pair, so the output is not clamped.
double evaluate_points(const std::vector<std::pair<double, double>>& points, double p) {
    const size_t n = points.size();
    if (n < 2) return p;
    size_t i = 1;
    bool first_pair = false;
    if (p <= points[0].first) {
        first_pair = true;
    } else {
        while (i < n && !(points[i].first >= p)) ++i;
        if (i == n) i = n - 1;
    }
    const auto& [in_a, out_a] = points[i - 1];
    const auto& [in_b, out_b] = points[i];
    // Two points with equal inputs have no slope to extend. The outer one gives the value: the
    // first before the start, the second past the end.
    if (in_a == in_b) return first_pair ? out_a : out_b;
    return out_a + (p - in_a) * (out_b - out_a) / (in_b - in_a);
}

}  // namespace

TimingFunction TimingFunction::ease() {
    return bezier("ease", 0.25, 0.1, 0.25, 1.0);
}

// Bezier and step results stay within 0 to 1 for p beyond the ends, while the linear kinds run on
// past them.
double TimingFunction::evaluate(double p) const {
    switch (kind) {
        case TimingKind::Linear:
            return p;
        case TimingKind::CubicBezier:
            if (p <= 0) return 0;
            if (p >= 1) return 1;
            return solve_bezier(*this, p);
        case TimingKind::Steps: {
            const double n = static_cast<double>(steps);
            const double s = p * n;
            const double v =
                (step_position == StepPosition::Start ? std::ceil(s) : std::floor(s)) / n;
            if (v > 1) return 1;
            if (v < 0) return 0;
            return v;
        }
        case TimingKind::PiecewiseLinear:
            return evaluate_points(points, p);
    }
    return p;
}

// Progress below 0 or above 1 extends a bezier along its tangent at that end. With "ease" the
// slope at the start is 0.1 / 0.25 = 0.4, so -0.5 becomes -0.2.
double TimingFunction::transform_progress(bool before_flag, double p) const {
    if (kind == TimingKind::CubicBezier && p < 0) {
        double slope = 0;
        if (x1 > 0) {
            // If x1 is 0, the tangent comes from the second control point, provided that the first
            // has no height either. For "ease-out" that gives 1 / 0.58, about 1.72.
            slope = y1 / x1;
        } else if (y1 == 0 && x2 > 0) {
            slope = y2 / x2;
        }
        return p * slope;
    }
    if (kind == TimingKind::CubicBezier && p > 1) {
        double slope = 0;
        // The mirror case at the end, with slopes measured from the point (1, 1); a vertical
        // tangent leaves the slope at 0 and the output at 1.
        if (x2 < 1) {
            slope = (y2 - 1) / (x2 - 1);
        } else if (x1 < 1 && y2 == 1) {
            slope = (y1 - 1) / (x1 - 1);
        }
        return (p - 1) * slope + 1;
    }
    if (kind == TimingKind::Steps) {
        const double n = static_cast<double>(steps);
        // Example with 4 steps at p = 0.5: "end" gives 2 / 4 = 0.5 and "start" gives 3 / 4 = 0.75.
        double current = std::floor(p * n);
        if (step_position == StepPosition::Start || step_position == StepPosition::Both)
            current += 1;
        // Exactly on a boundary the before flag holds back the jump, so the "end" example falls to
        // 1 / 4.
        if (before_flag && std::fmod(p * n, 1.0) == 0) current -= 1;
        // The limits apply only on the side where p itself is in range, so progress outside 0 to 1
        // can still give output outside it.
        if (p >= 0 && current < 0) current = 0;
        double jumps = n;
        // The number of jumps is the divisor that scales the output: 4 steps make 3 jumps for
        // "jump-none" and 5 for "jump-both".
        if (step_position == StepPosition::None) jumps = n - 1;
        if (step_position == StepPosition::Both) jumps = n + 1;
        if (p <= 1 && current > jumps) current = jumps;
        return current / jumps;
    }
    return evaluate(p);
}

// The key is the text as passed in, so other spellings of the same function take entries of their
// own. The result is a copy and outlives any later clearing.
std::optional<TimingFunction> parse_timing_function(TimingFunctionCache& cache,
                                                    std::string_view text) {
    if (const auto hit = cache.entries.find(text); hit != cache.entries.end()) return hit->second;
    // A full cache is emptied as a whole, with no record of which entries were used last.
    if (cache.entries.size() >= TimingFunctionCache::kMaxEntries) cache.entries.clear();
    std::optional<TimingFunction> parsed = parse_uncached(text);
    // Failed parses are stored as well, so a bad text is not parsed again while its entry lasts.
    cache.entries.emplace(std::string(text), parsed);
    return parsed;
}

}  // namespace animations
