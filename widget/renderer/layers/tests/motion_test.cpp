/*
 * Checks how animated property text becomes layer samples: transforms and opacity through
 * build_motion_track and sample_motion, background positions through build_background_track, and
 * the reuse of a finished background track. FakeMotion plays the animation state: its values
 * function turns segment progress into property text, and its lookup methods hand that text to the
 * builders. The tests then compare the sampled matrices, opacities and times with positions worked
 * out by hand.
 */
#include "widget/renderer/layers/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <functional>
#include <map>

#include "widget/renderer/layers/position.h"

namespace layers {
namespace {

// Animated values from a function of the segment progress (0 at 10 s,
// 1 at 12 s); the renderer's own background-position reader.
class FakeMotion : public MotionHost {
  public:
    // While this is empty nothing is animated, so lookups end in own or in the default text. Some
    // tests set it back to nullptr for that purpose.
    std::function<std::vector<NameValue>(double progress)> values;
    std::map<std::string, std::string> own;
    // Mutable because animated_values is const. Its length tells how many moments a builder asked
    // for before it finished or gave up.
    mutable std::vector<double> times;

    std::vector<NameValue> animated_values(int64_t, double time) const override {
        times.push_back(time);
        // Progress is tied to the segment from 10 s to 12 s: 11.5 s gives (11.5 - 10) / 2 = 0.75.
        // A test with another start or length needs another mapping here.
        return values ? values((time - 10.0) / 2.0) : std::vector<NameValue>{};
    }
    std::string value_of(const std::vector<NameValue>& list, int64_t,
                         std::string_view property) const override {
        // The search runs from the back, so the later of two entries with one name wins. A listed
        // entry hides own, and own hides the default.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->first == property) return it->second;
        const auto found = own.find(std::string(property));
        if (found != own.end()) return found->second;
        return property == "opacity" ? "1" : "none";
    }
    std::optional<float> read_background_position(std::string_view text, const Rect& area,
                                                  const Rect& image) const override {
        return resolve_position(area, image, text);
    }
};

std::string px(double v) {
    // std::to_string writes six decimals, so 12.5 becomes 12.500000px. Finer differences are lost
    // in the text, which is one reason the positions are compared with a tolerance.
    return std::to_string(v) + "px";
}

struct Track {
    std::vector<LayerSample> samples;
    bool ok = false;
};

// Builds the track of node 7 for a w by h box at (0, 0). The transform origin (ox, oy) goes in as
// two opposite translations, so a rotation turns about that point; with the default (0, 0) both
// are the identity. The builder fills track.samples through the context, so track must exist
// first.
Track motion_track(const FakeMotion& host, float w, float h, Segment segment = {10, 2, 0},
                   float ox = 0, float oy = 0) {
    Track track;
    SampleContext context{host,
                          7,
                          segment,
                          w,
                          h,
                          css::Affine2D{1, 0, 0, 1, ox, oy},
                          css::Affine2D{1, 0, 0, 1, -ox, -oy},
                          track.samples,
                          corners_of({0, 0, w, h})};
    track.ok = build_motion_track(context);
    return track;
}

// Strict increase rules out two samples at one time, which would leave an interval of zero length.
// The ASSERT guards front and back against an empty list, but it returns from this helper only, so
// the calling test carries on.
void expect_increasing_t(const std::vector<LayerSample>& samples) {
    ASSERT_FALSE(samples.empty());
    EXPECT_EQ(samples.front().t, 0.0f);
    EXPECT_EQ(samples.back().t, 1.0f);
    for (size_t i = 1; i < samples.size(); ++i) EXPECT_LT(samples[i - 1].t, samples[i].t) << i;
}

TEST(MotionSampling, ConstantSpeedTranslationTakesNineSamples) {
    FakeMotion host;
    host.values = [](double p) {
        return std::vector<NameValue>{{"translate", px(100 * p) + " 0px"}};
    };
    const Track track = motion_track(host, 50, 50);
    ASSERT_TRUE(track.ok);
    ASSERT_EQ(track.samples.size(), 9u);
    // Nine samples bound eight equal intervals, so sample 4 lies at t = 0.5 with e = 50. An even,
    // straight move coincides with its chords, hence no extra samples.
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_FLOAT_EQ(track.samples[k].t, k / 8.0f);
        EXPECT_NEAR(track.samples[k].e, 100.0 * k / 8, 1e-3);
        EXPECT_EQ(track.samples[k].f, 0.0f);
    }
}

TEST(MotionSampling, FullTurnIsRefinedUntilTheChordIsClose) {
    FakeMotion host;
    host.values = [](double p) {
        return std::vector<NameValue>{{"rotate", std::to_string(360 * p) + "deg"}};
    };
    // The corners lie about 70.7 px from the centre. With nine samples each step would turn 45
    // degrees, and a chord's midpoint would miss the arc by 70.7 * (1 - cos 22.5°), about 5.4 px,
    // so intervals have to be split.
    const Track small = motion_track(host, 100, 100, {10, 2, 0}, 50, 50);
    ASSERT_TRUE(small.ok);
    EXPECT_GT(small.samples.size(), 9u);
    expect_increasing_t(small.samples);
    // Every kept interval's midpoint lies within 0.05 px of its chord.
    for (size_t i = 1; i < small.samples.size(); ++i) {
        const LayerSample& s0 = small.samples[i - 1];
        const LayerSample& s1 = small.samples[i];
        // The turn runs evenly, so the mean of two sample times gives the true angle halfway
        // between them: t = 0.25 and 0.5 give 0.375 of a turn, or 135 degrees.
        const double angle = (s0.t + s1.t) * 0.5 * 2 * std::numbers::pi;
        // The corner (0, 0) about the centre (50, 50).
        const double xm = 50 - 50 * std::cos(angle) + 50 * std::sin(angle);
        const double ym = 50 - 50 * std::sin(angle) - 50 * std::cos(angle);
        // A matrix sends the corner (0, 0) to (e, f), so the mean of two such pairs is the
        // midpoint of that corner's chord.
        const double xc = (s0.e + s1.e) * 0.5;
        const double yc = (s0.f + s1.f) * 0.5;
        // The limit is 0.01 px wider than the 0.05 px above, which leaves room for float samples
        // and six-decimal angles.
        EXPECT_LE(std::hypot(xm - xc, ym - yc), 0.06) << i;
    }
    // Here the corners lie about 141421 px from the centre. Staying within 0.05 px would take some
    // 3700 equal steps for the turn, and the builder is expected to return false instead of
    // delivering such a track.
    const Track large = motion_track(host, 200000, 200000, {10, 2, 0}, 100000, 100000);
    EXPECT_FALSE(large.ok);
}

TEST(MotionSampling, OpacityCurveGetsExtraSamplesOnlyWhereItBends) {
    FakeMotion host;
    host.values = [](double p) { return std::vector<NameValue>{{"opacity", std::to_string(p)}}; };
    EXPECT_EQ(motion_track(host, 10, 10).samples.size(), 9u);
    // The square bends equally everywhere: over an interval of 1/8 the chord's midpoint is off by
    // (1/16)², about 0.004. That must already be enough to cause a split, while the linear opacity
    // before it stays at nine samples.
    host.values = [](double p) {
        return std::vector<NameValue>{{"opacity", std::to_string(p * p)}};
    };
    const Track eased = motion_track(host, 10, 10);
    ASSERT_TRUE(eased.ok);
    EXPECT_GT(eased.samples.size(), 9u);
    expect_increasing_t(eased.samples);
}

TEST(MotionSampling, TransformOriginAndPropertyOrder) {
    FakeMotion host;
    host.own["rotate"] = "90deg";
    host.own["translate"] = "5px 0px";
    LayerSample sample;
    std::vector<LayerSample> samples;
    SampleContext context{host,
                          7,
                          {10, 2, 0},
                          100,
                          100,
                          css::Affine2D{1, 0, 0, 1, 60, 60},
                          css::Affine2D{1, 0, 0, 1, -60, -60},
                          samples,
                          corners_of({10, 10, 100, 100})};
    // No values function is set, so both properties come from own. The order matters: moving
    // before turning would take the corner to (110, 15) instead of (115, 10).
    ASSERT_TRUE(sample_motion(context, 0.5, sample));
    // The corner (10, 10) turns about (60, 60) to (110, 10), then moves 5 px.
    EXPECT_NEAR(sample.a * 10 + sample.c * 10 + sample.e, 115, 1e-3);
    EXPECT_NEAR(sample.b * 10 + sample.d * 10 + sample.f, 10, 1e-3);
    EXPECT_EQ(sample.opacity, 1.0f);
}

TEST(MotionSampling, UnreadableValueFailsAtOnce) {
    for (const char* text : {"perspective(100px)", "rotate3d(1, 0, 0, 30deg)"}) {
        SCOPED_TRACE(text);
        FakeMotion host;
        host.own["transform"] = text;
        const Track track = motion_track(host, 10, 10);
        EXPECT_FALSE(track.ok);
        // One recorded time means the builder stopped at its first sample and did not try the
        // others with the same unreadable text.
        EXPECT_EQ(host.times.size(), 1u);
    }
}

TEST(MotionSampling, PeriodicEndSamplesJustBeforeThePeriodEnds) {
    // At the exact end of a period the animation would already show the start of the next one, so
    // progress 1 is pulled back slightly. One-shot segments keep their true end, and progress 0.5
    // is the same for both.
    EXPECT_DOUBLE_EQ(time_of({10, 2, 1}, 1.0), 10 + 0.999999 * 2);
    EXPECT_DOUBLE_EQ(time_of({10, 2, 0}, 1.0), 12.0);
    EXPECT_DOUBLE_EQ(time_of({10, 2, 1}, 0.5), 11.0);
}

struct BackgroundFixture : ::testing::Test {
    FakeMotion host;
    Rect area{0, 0, 300, 50};
    Rect rect{0, 0, 100, 50};
    std::vector<LayerSample> out;

    bool build(std::string_view rest = "") {
        // Tests call this several times with the same out, so a build has to replace the earlier
        // samples and not append to them.
        return build_background_track({host, 7, {10, 2, 0}, area, rect, rest, 1}, out);
    }
};

TEST_F(BackgroundFixture, PercentageMoveAcrossTheArea) {
    host.values = [](double p) {
        return std::vector<NameValue>{{"background-position", std::to_string(100 * p) + "% 0%"}};
    };
    ASSERT_TRUE(build());
    ASSERT_EQ(out.size(), 9u);
    for (size_t k = 0; k < 9; ++k) {
        // A percentage applies to the free width, 300 - 100 = 200 px, and not to the whole area.
        // At k = 4 the text says 50%, which gives 100 px.
        EXPECT_NEAR(out[k].e, 200.0 * k / 8, 1e-3);
        EXPECT_EQ(out[k].f, 0.0f);
        EXPECT_EQ(out[k].a, 1.0f);
    }
}

TEST_F(BackgroundFixture, VerticalMoveOrUnreadableTextFails) {
    for (const char* text : {"0% 10px", "left top bottom", "", "wide"}) {
        SCOPED_TRACE(text);
        host.values = [text](double) {
            return std::vector<NameValue>{{"background-position", text}};
        };
        EXPECT_FALSE(build());
    }
}

TEST_F(BackgroundFixture, LastPositionEntryWinsAndRestIsTheFallback) {
    host.values = [](double) {
        // The later color entry must not hide the position entry before it. 50% of the 200 px free
        // width gives 100.
        return std::vector<NameValue>{{"background-position-x", "50%"}, {"color", "red"}};
    };
    ASSERT_TRUE(build());
    EXPECT_NEAR(out.front().e, 100, 1e-3);
    host.values = nullptr;
    // With nothing animated, rest supplies the position: right puts the image at 300 - 100 = 200.
    // The next build passes no rest and starts at 0.
    ASSERT_TRUE(build("right"));
    EXPECT_NEAR(out.front().e, 200, 1e-3);
    ASSERT_TRUE(build());
    EXPECT_EQ(out.front().e, 0.0f);
}

TEST_F(BackgroundFixture, StillStretchesCollapse) {
    host.values = nullptr;
    ASSERT_TRUE(build("10px"));
    // Between equal positions interpolation gives the same value, so the samples inside a still
    // stretch can go. The one at 0.875, next to the end, stays even here.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].t, 0.0f);
    EXPECT_EQ(out[1].t, 0.875f);
    EXPECT_EQ(out[2].t, 1.0f);

    // Moves over the first and last quarters, holds still in between.
    host.values = [](double p) {
        // The position runs from 0 to 100 px, rests there, then goes on to 200 px. The samples at
        // 0.375, 0.5 and 0.625 lie inside the rest and drop out; those at 0.25 and 0.75 must stay,
        // or the moves would spread into it.
        const double x = p < 0.25 ? p * 400 : p < 0.75 ? 100 : 100 + (p - 0.75) * 400;
        return std::vector<NameValue>{{"background-position", px(x)}};
    };
    ASSERT_TRUE(build());
    std::vector<float> ts;
    for (const LayerSample& s : out) ts.push_back(s.t);
    EXPECT_EQ(ts, (std::vector<float>{0, 0.125f, 0.25f, 0.75f, 0.875f, 1}));
}

TEST(BackgroundReuse, OldTrackServesOnlyTheSameTimingSignatureAndRect) {
    Layer old;
    old.background = 1;
    old.segment_start = 10;
    old.segment_length = 2;
    old.layer_id = 42;
    old.rect = {0, 0, 100, 50};
    old.content_serial = 9;
    old.samples = {{}, {}};
    struct Case {
        const char* name;
        Segment candidate;
        bool old_periodic;
        uint8_t background;
        uint64_t signature;
        Rect rect;
        bool reused;
    };
    const Rect r{0, 0, 100, 50};
    // One-shot tracks are matched by their end: 10.5 + 1.5005 = 12.0005 is close enough to 12
    // although the start differs, while 12.002 is not. Periodic tracks are matched by period,
    // whatever their start. The last case is refused although -0.0f == 0.0f, so the rect has to
    // match more strictly than by float equality.
    const Case cases[] = {
        {"ends 0.0005 s later", {10.5, 1.5005, 0}, false, 1, 42, r, true},
        {"ends 0.002 s later", {10, 2.002, 0}, false, 1, 42, r, false},
        {"periodic, same period", {30, 2.0000001, 1}, true, 1, 42, r, true},
        {"periodic, other period", {10, 2.1, 1}, true, 1, 42, r, false},
        {"periodic against one-shot", {10, 2, 1}, false, 1, 42, r, false},
        {"one-shot against periodic", {10, 2, 0}, true, 1, 42, r, false},
        {"not a background layer", {10, 2, 0}, false, 0, 42, r, false},
        {"other signature", {10, 2, 0}, false, 1, 43, r, false},
        {"other rect", {10, 2, 0}, false, 1, 42, {0, 0, 100, 51}, false},
        {"negative zero", {10, 2, 0}, false, 1, 42, {-0.0f, 0, 100, 50}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        old.periodic = c.old_periodic;
        old.background = c.background;
        const auto reused = reuse_background_track(c.candidate, c.rect, c.signature, old);
        ASSERT_EQ(reused.has_value(), c.reused);
        if (!reused) continue;
        // The result carries the old start and length, not the candidate's, because the stored
        // samples are spaced over the old segment.
        EXPECT_EQ(reused->segment_start, 10);
        EXPECT_EQ(reused->segment_length, 2);
        EXPECT_EQ(reused->periodic, c.candidate.periodic);
        EXPECT_EQ(reused->content_serial, 9u);
        EXPECT_EQ(reused->samples.size(), 2u);
    }
}

}  // namespace
}  // namespace layers
