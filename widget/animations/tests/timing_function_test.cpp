/*
 * Parses CSS easing texts into TimingFunction values and checks both the parsed fields and the
 * numbers they produce. Parsing goes through a cache keyed by text, which also stores failures and
 * empties itself when a new text arrives while it is full. Parsed functions are then used in two
 * ways: evaluate maps a plain input, and transform_progress also takes a before flag and follows
 * different rules for steps and for inputs outside 0 to 1. Expected values from Bezier curves are
 * compared with a tolerance, because the curve is solved by iteration.
 */
#include "widget/animations/timing_function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace animations {
namespace {

// Uses a new cache for each call, so the answer comes from parsing and not from an earlier text.
// The result is returned by value and outlives the local cache.
std::optional<TimingFunction> parse(std::string_view text) {
    TimingFunctionCache cache;
    return parse_timing_function(cache, text);
}

TEST(TimingFunctionParse, KeywordsAndForms) {
    // Each row states all fields, also those its kind does not use: these must hold 0, 0, 1, 1 for
    // the curve, 1 for steps and End for the position.
    struct Case {
        std::string_view text;
        TimingKind kind;
        double x1, y1, x2, y2;
        int32_t steps;
        StepPosition position;
    };
    // Keywords and function names ignore case and outer blanks. Bezier x values outside 0 to 1,
    // such as 2 and -1, are accepted, and an empty second argument, as in steps(2,), means End.
    const Case cases[] = {
        {"linear", TimingKind::Linear, 0, 0, 1, 1, 1, StepPosition::End},
        {"ease", TimingKind::CubicBezier, 0.25, 0.1, 0.25, 1, 1, StepPosition::End},
        {"EASE-IN", TimingKind::CubicBezier, 0.42, 0, 1, 1, 1, StepPosition::End},
        {" \tease-in\n", TimingKind::CubicBezier, 0.42, 0, 1, 1, 1, StepPosition::End},
        {"ease-out", TimingKind::CubicBezier, 0, 0, 0.58, 1, 1, StepPosition::End},
        {"ease-in-out", TimingKind::CubicBezier, 0.42, 0, 0.58, 1, 1, StepPosition::End},
        {"step-start", TimingKind::Steps, 0, 0, 1, 1, 1, StepPosition::Start},
        {"step-end", TimingKind::Steps, 0, 0, 1, 1, 1, StepPosition::End},
        {"cubic-bezier(2, 0, -1, 1)", TimingKind::CubicBezier, 2, 0, -1, 1, 1, StepPosition::End},
        {"Cubic-Bezier( 0.1 ,0.2, 0.3,0.4 )", TimingKind::CubicBezier, 0.1, 0.2, 0.3, 0.4, 1,
         StepPosition::End},
        {"steps(100000)", TimingKind::Steps, 0, 0, 1, 1, 100000, StepPosition::End},
        {"steps(2,)", TimingKind::Steps, 0, 0, 1, 1, 2, StepPosition::End},
        {"steps(3, jump-start)", TimingKind::Steps, 0, 0, 1, 1, 3, StepPosition::Start},
        {"steps(3, start)", TimingKind::Steps, 0, 0, 1, 1, 3, StepPosition::Start},
        {"steps(3, jump-end)", TimingKind::Steps, 0, 0, 1, 1, 3, StepPosition::End},
        {"steps(3, jump-both)", TimingKind::Steps, 0, 0, 1, 1, 3, StepPosition::Both},
        {"steps(2, jump-none)", TimingKind::Steps, 0, 0, 1, 1, 2, StepPosition::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const std::optional<TimingFunction> f = parse(c.text);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_DOUBLE_EQ(f->x1, c.x1);
        EXPECT_DOUBLE_EQ(f->y1, c.y1);
        EXPECT_DOUBLE_EQ(f->x2, c.x2);
        EXPECT_DOUBLE_EQ(f->y2, c.y2);
        EXPECT_EQ(f->steps, c.steps);
        EXPECT_EQ(f->step_position, c.position);
    }
    // The stored text is the trimmed, lower-case keyword, not the text as it was given.
    EXPECT_EQ(parse(" EASE-IN ")->text, "ease-in");
}

TEST(TimingFunctionParse, MalformedTextsAreAbsent) {
    // Builds 10001 stops that are each well formed, so the refusal can only come from their
    // number.
    const std::string many_stops = [] {
        std::string s = "linear(0";
        for (int i = 0; i < 10000; ++i) s += ", 0.5";
        return s + ")";
    }();
    // Some rows sit just past a limit: steps takes whole numbers from 1 to 100000, and jump-none
    // needs at least 2. A Bezier needs exactly four plain numbers, and the input of a linear stop
    // needs its percent sign.
    const std::string_view cases[] = {
        "",
        "bounce",
        "ease in",
        "cubic-bezier(0.1, 0.2, 0.3)",
        "cubic-bezier(0.1,0.2,0.3,)",
        "cubic-bezier(0.1, 0.2, 0.3, 0.4, 0.5)",
        "cubic-bezier(0.1, 0.2px, 0.3, 0.4)",
        "cubic-bezier(0.1, 0.2, 0.3, 0.4",
        "cubic-bezier(",
        "steps(0)",
        "steps(2.5)",
        "steps(100001)",
        "steps(-1)",
        "steps(3, middle)",
        "steps(1, jump-none)",
        "steps(1, 2, 3)",
        "steps()",
        "steps(nan)",
        "linear()",
        "linear(,)",
        "linear(0, , 1)",
        "linear(0 50, 1)",
        "linear(a, 1)",
        "linear(0 x%, 1)",
        many_stops,
    };
    for (std::string_view text : cases) {
        // The text with many stops has about 50000 characters, so the label is cut to keep a
        // failure message readable.
        SCOPED_TRACE(std::string(text.substr(0, 60)));
        EXPECT_FALSE(parse(text).has_value());
    }
}

TEST(TimingFunctionParse, LinearStopsGetTheirInputs) {
    struct Case {
        std::string_view text;
        // Points hold the input first and the output second, the reverse of the CSS text: 0.25 75%
        // becomes {0.75, 0.25}.
        std::vector<std::pair<double, double>> points;
    };
    // Stops without an input are spread evenly between their neighbours: three gaps from 0 to 1
    // give 1/3 and 2/3. A single stop becomes two points of equal output, so there is still a
    // segment to work with. Inputs above 100% are kept and not clamped.
    const Case cases[] = {
        {"linear(0.5)", {{0, 0.5}, {1, 0.5}}},
        {"linear(0, 1)", {{0, 0}, {1, 1}}},
        {"linear(0, 0.25 75%, 1)", {{0, 0}, {0.75, 0.25}, {1, 1}}},
        // The second input is raised to the running maximum; the last stop
        // takes max(1, largest earlier input).
        {"linear(0 40%, 1 20%, 0.5)", {{0.4, 0}, {0.4, 1}, {1, 0.5}}},
        {"linear(0, 0.1, 0.2, 0.3 100%)", {{0, 0}, {1.0 / 3, 0.1}, {2.0 / 3, 0.2}, {1, 0.3}}},
        {"linear(0, 1 150%)", {{0, 0}, {1.5, 1}}},
        {"linear(0 120%, 1)", {{1.2, 0}, {1.2, 1}}},
        // Two inputs on one stop make two points of the same output.
        {"linear(0, 0.5 25% 75%, 1)", {{0, 0}, {0.25, 0.5}, {0.75, 0.5}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        const std::optional<TimingFunction> f = parse(c.text);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->kind, TimingKind::PiecewiseLinear);
        // The text holds the function name without its stops, so it cannot tell two stop lists
        // apart; the points do.
        EXPECT_EQ(f->text, "linear");
        ASSERT_EQ(f->points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_NEAR(f->points[i].first, c.points[i].first, 1e-12) << i;
            EXPECT_DOUBLE_EQ(f->points[i].second, c.points[i].second) << i;
        }
    }
}

TEST(TimingFunctionParse, CacheKeepsExactTextsAndRemembersFailures) {
    TimingFunctionCache cache;
    EXPECT_TRUE(parse_timing_function(cache, "EASE-IN").has_value());
    EXPECT_TRUE(parse_timing_function(cache, " ease-in ").has_value());
    EXPECT_FALSE(parse_timing_function(cache, "nope").has_value());
    // The key is the text exactly as given, so two spellings of ease-in make two entries and the
    // failed text makes the third.
    EXPECT_EQ(cache.entries.size(), 3u);
    ASSERT_TRUE(cache.entries.contains("nope"));
    EXPECT_FALSE(cache.entries.find("nope")->second.has_value());
    // A hit answers from the cache: a planted entry is returned as stored.
    TimingFunction planted = TimingFunction::ease();
    // Parsing the text "planted" would fail, so getting 0.9 back proves that the stored entry was
    // used.
    planted.x1 = 0.9;
    cache.entries["planted"] = planted;
    EXPECT_DOUBLE_EQ(parse_timing_function(cache, "planted")->x1, 0.9);
}

TEST(TimingFunctionParse, FullCacheStartsAgainEmpty) {
    TimingFunctionCache cache;
    // Fills the cache with 256 different texts, steps(1) to steps(256), which is the most it
    // holds.
    for (int i = 0; i < 256; ++i)
        parse_timing_function(cache, "steps(" + std::to_string(i + 1) + ")");
    EXPECT_EQ(cache.entries.size(), 256u);
    EXPECT_TRUE(parse_timing_function(cache, "steps(1)").has_value());  // a hit keeps everything
    EXPECT_EQ(cache.entries.size(), 256u);
    EXPECT_TRUE(parse_timing_function(cache, "ease").has_value());
    // A miss on a full cache drops all 256 entries before storing the new one, so entries and
    // references from before are gone.
    EXPECT_EQ(cache.entries.size(), 1u);
    EXPECT_TRUE(cache.entries.contains("ease"));
}

TEST(TimingFunctionEvaluate, TableOfInputs) {
    struct Case {
        std::string_view text;
        double p;
        double expected;
    };
    // With start, steps round up: 0.3 * 4 = 1.2 gives 2/4. Otherwise they round down to 1/4, and
    // jump-both gives that value here too. Steps and Bezier curves clamp inputs outside 0 to 1,
    // but linear stops extend the nearest segment: from (0.75, 0.25) to (1, 1) the slope is 3, so
    // an input of 1.5 gives 1 + 0.5 * 3 = 2.5.
    const Case cases[] = {
        {"linear", 0.3, 0.3},
        {"linear", -2, -2},
        {"ease", 0, 0},
        {"ease", 1, 1},
        {"ease", -0.5, 0},
        {"ease", 1.5, 1},
        {"ease", 0.5, 0.8024033877399112},
        {"ease-in-out", 0.5, 0.5},
        {"cubic-bezier(0, 0, 1, 1)", 0.3, 0.3},
        {"steps(4, start)", 0, 0},
        {"steps(4, start)", 0.25, 0.25},
        {"steps(4, start)", 0.3, 0.5},
        {"steps(4)", 0.3, 0.25},
        {"steps(4)", 1, 1},
        {"steps(4, jump-both)", 0.3, 0.25},
        {"steps(4)", 1.5, 1},
        {"steps(4, start)", -0.5, 0},
        {"linear(0.5)", -3, 0.5},
        {"linear(0.5)", 7, 0.5},
        {"linear(0, 1)", 0.42, 0.42},
        {"linear(0, 0.25 75%, 1)", 0.375, 0.125},
        {"linear(0, 0.25 75%, 1)", 1.5, 2.5},
        {"linear(0, 0.25 75%, 1)", -1, -1.0 / 3},
        // Equal inputs: at or before the first input the earlier output,
        // everywhere else the later one.
        {"linear(0 40%, 1 20%, 0.5)", 0.4, 0},
        {"linear(0 40%, 1 20%, 0.5)", 0.7, 0.75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.p));
        const std::optional<TimingFunction> f = parse(c.text);
        ASSERT_TRUE(f.has_value());
        EXPECT_NEAR(f->evaluate(c.p), c.expected, 1e-5);
    }
}

TEST(TimingFunctionEvaluate, BezierIsExactAtTheEndsAndSolvesCurvedCases) {
    const TimingFunction ease = TimingFunction::ease();
    // Compared exactly, since the ends must not carry the small error of the iterative solver. NaN
    // has to come out as NaN rather than as a clamped end.
    EXPECT_EQ(ease.evaluate(0), 0.0);
    EXPECT_EQ(ease.evaluate(1), 1.0);
    EXPECT_TRUE(std::isnan(ease.evaluate(std::numeric_limits<double>::quiet_NaN())));
    // x1 outside [0, 1] still evaluates to a finite value.
    const double odd = parse("cubic-bezier(2, 0, -1, 1)")->evaluate(0.5);
    // With these x values x(t) rises, falls and rises again, so one input can match several t.
    // Only a finite result is required.
    EXPECT_TRUE(std::isfinite(odd));
    // x(t) = t^3 has a vanishing slope where Newton starts for a tiny
    // input, so the answer comes from halving: y at t = cbrt(p).
    const TimingFunction cubic = *parse("cubic-bezier(0, 0, 0, 1)");
    // With x1 = x2 = 0, y1 = 0 and y2 = 1 the curve is y = 3t^2 - 2t^3, which gives the expected
    // value directly.
    const double t = std::cbrt(1e-4);
    EXPECT_NEAR(cubic.evaluate(1e-4), 3 * t * t - 2 * t * t * t, 1e-4);
    EXPECT_NEAR(parse("cubic-bezier(0.5, 0, 0.5, 1)")->evaluate(0.5), 0.5, 1e-6);
    // Monotonic on an ordinary curve.
    double previous = 0;
    for (int i = 1; i < 100; ++i) {
        const double v = ease.evaluate(i / 100.0);
        EXPECT_GE(v, previous);
        previous = v;
    }
}

// Outside 0 to 1 a Bezier continues along its end tangent instead of clamping. For
// cubic-bezier(0.5, 1, 0.5, 1) the starting slope is 1 / 0.5 = 2, so -0.5 gives -1. For
// cubic-bezier(0.5, 0, 0.5, 2) the final slope is (1 - 2) / (1 - 0.5) = -2, so 1.5 gives 1 - 1 =
// 0.
TEST(TimingFunctionTransformProgress, BeforeFlagAndExtrapolation) {
    struct Case {
        std::string_view text;
        bool before;
        double p;
        double expected;
    };
    // Here a step counts as taken on its boundary unless the before flag is set: steps(4) at 0.5
    // gives 2/4, or 1/4 with the flag. Start and jump-both add one step, and the divisor is the
    // number of jumps: steps(3, jump-both) has four, so 0 gives 1/4, while steps(2, jump-none) has
    // one, so 0.6 gives 1.
    const Case cases[] = {
        {"steps(4, start)", false, 0, 0.25},
        {"steps(4, start)", false, 0.25, 0.5},
        {"steps(1, start)", true, 0, 0},
        {"steps(1, start)", false, 0, 1},
        {"steps(4)", true, 0.5, 0.25},
        {"steps(4)", false, 0.5, 0.5},
        {"steps(4)", false, -0.5, -0.5},
        {"steps(4)", false, 1.5, 1.5},
        {"steps(4)", false, 1, 1},
        {"steps(2, jump-none)", false, 0.6, 1},
        {"steps(2, jump-none)", false, 0.4, 0},
        {"steps(3, jump-both)", false, 0, 0.25},
        {"steps(3, jump-both)", false, 1, 1},
        {"ease-in", false, -0.5, 0},
        {"ease-out", false, -0.5, -0.5 / 0.58},  // x1 = 0 and y1 = 0: slope y2/x2
        {"cubic-bezier(0.5, 1, 0.5, 1)", false, -0.5, -1},
        {"cubic-bezier(0.5, 0, 0.5, 2)", false, 1.5, 0},
        {"ease-in", false, 1.5, 1 + 0.5 / 0.58},  // x2 = 1 and y2 = 1: slope from P1
        {"linear", true, -0.5, -0.5},
        {"linear(0, 1)", true, 1.25, 1.25},
        {"ease", false, 0.5, 0.8024033877399112},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.p));
        const std::optional<TimingFunction> f = parse(c.text);
        ASSERT_TRUE(f.has_value());
        EXPECT_NEAR(f->transform_progress(c.before, c.p), c.expected, 1e-5);
    }
}

}  // namespace
}  // namespace animations
