/*
 * Lays out one form control from a scrap of markup, sets its form state by hand, draws it, and
 * compares the recorded drawing calls with texts worked out from the control's size. The first
 * fixture goes through layout and the element painter, so its order is fixed: lay out, set state,
 * then draw. The second calls the drawing primitives directly and keeps the vector shapes as data,
 * so that single path points can be checked. Both end in textual call records in which order
 * matters, since a later call paints over an earlier one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/paint/controls.h"
#include "vireolay/paint/tests/recording_container.h"

namespace vireolay {
namespace {

using testing_support::PaintTest;
using Calls = std::vector<std::string>;
using testing_support::g_paint_log;

// Adds form-control helpers to the shared paint fixture. The state is written straight into the
// laid-out element, so a test can redraw one document in several states without a new layout.
class ControlsTest : public PaintTest {
  protected:
    // A laid-out control #c of `tag` at the origin, w × h, with its look and
    // form state set as the style computation would leave them.
    Document control(const std::string& tag, float w, float h, const std::string& attributes = "") {
        // Zero padding, border and margin make the border box exactly w × h at 0,0, and with no
        // background the element box itself adds no calls. What is recorded then comes from the
        // control painter alone.
        Document d = laid_out(
            "<" + tag + " id=c " + attributes + "></" + tag + ">",
            "#c{display:block;padding:0;border:0;margin:0;width:" + testing_support::num(w) +
                "px;height:" + testing_support::num(h) + "px;background:none}");
        return d;
    }
    Element& element(Document& d) { return d.at(by_id(d, "c")); }
    // Replaces the whole form state, so a `checked` or `position` from an earlier call does not
    // linger. Of the look it touches `native_look` alone: `dark` or `disabled` set earlier on the
    // same element stay as they were.
    void set_input(Document& d, const std::string& type, bool checked = false,
                   float position = 0.5f) {
        FormControlState state;
        state.type = type;
        state.checked = checked;
        state.range_position = position;
        element(d).kind_state = state;
        element(d).form_look.native_look = true;
    }
    bool accent = false;
    WebColor accent_color = WebColor::rgba(1, 2, 3);
};

// The callback below captures nothing and takes its answer from here. The value outlives a test,
// so one that turns it on has to turn it off again.
bool g_accent = false;

// Starts from a copy of the recording operations and replaces one entry, so drawing is still
// logged while the flag query is answered by `g_accent`, whatever it is asked about.
DocumentContainerOps accent_ops() {
    DocumentContainerOps ops = testing_support::kRecordingOps;
    ops.form_control_flag = [](const void*) { return g_accent; };
    return ops;
}
// Has to have static lifetime, because the container keeps a pointer to the table and not a copy.
const DocumentContainerOps kAccentOps = accent_ops();

TEST_F(ControlsTest, AnInputWithoutStateIsATextFieldFrame) {
    Document d = control("input", 60, 20);
    // With no FormControlState in the variant the painter still draws a frame, the same as for a
    // text field.
    element(d).kind_state = std::monostate{};
    element(d).form_look.native_look = true;
    // The fill has radius 6 on the full box. The 0.5 px outline runs along its own middle, so its
    // path is inset by 0.25 and its radius is 6 - 0.25 = 5.75: it starts at x = 0.25 + 5.75 = 6
    // and the top line ends at 59.75 - 5.75 = 54.
    const Calls expected = {
        "color #ffffffff border 0,0 60x20 clip 0,0 60x20 r6/6 6/6 6/6 6/6 image 0,0 60x20 repeat 3",
        "stroke 0.5 #c5c5c5ff M 6,0.25 L 54,0.25 C 57.1756,0.25;59.75,2.82436;59.75,6 L 59.75,14 C "
        "59.75,17.1756;57.1756,19.75;54,19.75 L 6,19.75 C 2.82436,19.75;0.25,17.1756;0.25,14 L "
        "0.25,6 C "
        "0.25,2.82436;2.82436,0.25;6,0.25 Z",
    };
    EXPECT_EQ(draw(d, "c"), expected);
    // A search field differs in its corners: radius 10, half of the 20 px height, gives it round
    // ends.
    set_input(d, "search");
    EXPECT_EQ(draw(d, "c")[0],
              "color #ffffffff border 0,0 60x20 clip 0,0 60x20 r10/10 10/10 10/10 10/10 image 0,0 "
              "60x20 repeat 3");
    element(d).form_look.native_look = false;
    EXPECT_TRUE(draw(d, "c").empty());
}

// The mark is a square with the side of the smaller dimension, centred in the box: min(30, 20) =
// 20, and x = (30 - 20) / 2 = 5.
TEST_F(ControlsTest, CheckboxesAndRadios) {
    Document d = control("input", 30, 20);
    set_input(d, "checkbox");
    // s = 20, Q = (5, 0, 20, 20), r = 5.8, u = 20 / 12.
    Calls calls = draw(d, "c");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0],
              "color #ffffffff border 5,0 20x20 clip 5,0 20x20 r5.8/5.8 5.8/5.8 5.8/5.8 5.8/5.8 "
              "image 5,0 20x20 repeat 3");
    // The 2.5 px ring is stroked on a path inset by 1.25, with radius 5.8 - 1.25 = 4.55. Its top
    // line therefore runs from 5 + 1.25 + 4.55 = 10.8 to 25 - 1.25 - 4.55 = 19.2.
    EXPECT_TRUE(calls[1].starts_with("stroke 2.5 #808080ff M 10.8,1.25 L 19.2,1.25")) << calls[1];

    set_input(d, "checkbox", true);
    calls = draw(d, "c");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].starts_with("color #f3f3f3ff border 5,0 20x20")) << calls[0];
    // In units of u from the corner of Q the tick goes through (3.4, 6.4), (5.3, 8.4) and (8.7,
    // 3.7), and its width is 1.45 u. The first point is 5 + 3.4 × 1.66667 = 10.6667.
    EXPECT_EQ(calls[1], "stroke 2.41667 #252525ff M 10.6667,10.6667 L 13.8333,14 L 19.5,6.16667");

    // A radio button uses the same square with radius 10, which makes it a circle. Its dot is 7.5
    // px wide and centred: 5 + (20 - 7.5) / 2 = 11.25 across and 6.25 down.
    set_input(d, "radio", true);
    element(d).form_look.dark = true;
    calls = draw(d, "c");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].starts_with("color #282828ff border 5,0 20x20 clip 5,0 20x20 r10/10"))
        << calls[0];
    EXPECT_EQ(
        calls[1],
        "color #dededeff border 11.25,6.25 7.5x7.5 clip 11.25,6.25 7.5x7.5 r3.75/3.75 3.75/3.75 "
        "3.75/3.75 3.75/3.75 image 11.25,6.25 7.5x7.5 repeat 3");
}

TEST_F(ControlsTest, AccentModeColoursCheckedPartsUnlessDisabled) {
    // The table is swapped and the flag raised before the document is made, so that layout and
    // drawing both see accent mode.
    container.ops = &kAccentOps;
    g_accent = true;
    Document d = control("input", 20, 20);
    set_input(d, "checkbox", true);
    Calls calls = draw(d, "c");
    EXPECT_TRUE(calls[0].starts_with("color #007affff")) << calls[0];
    EXPECT_TRUE(calls[1].starts_with("stroke 2.41667 #ffffffff")) << calls[1];
    // The last four bytes are the red, green, blue and alpha of the accent fill checked above, so
    // the colour is also left on the element and not just sent to the container.
    EXPECT_EQ(element(d).form_look.painter, (std::array<uint8_t, 6>{1, 0, 0x00, 0x7A, 0xFF, 0xFF}));
    // The flag still answers true here. The disabled look wins over it and gives greys for both
    // box and tick, while the tick keeps its width.
    element(d).form_look.disabled = true;
    calls = draw(d, "c");
    EXPECT_TRUE(calls[0].starts_with("color #f8f8f8ff")) << calls[0];
    EXPECT_TRUE(calls[1].starts_with("stroke 2.41667 #8f8f8fff")) << calls[1];
    // Puts the shared flag back so that later tests start without accent mode.
    g_accent = false;
}

// The thumb moves over the width left beside it: x = position × (width - thumb width), so 0.5 ×
// (100 - 24) = 38 and 1 × 76 = 76. It is 16 px high and centred in 20, hence y = 2. On a 20 px
// control the thumb shrinks to 20 and the way to travel is 0, whatever the position.
TEST_F(ControlsTest, RangeThumbFollowsThePosition) {
    struct RangeCase {
        float width, position;
        const char* thumb;
    };
    const RangeCase cases[] = {
        {100, 0.5f, "38,2 24x16"},
        {100, 0, "0,2 24x16"},
        {100, 1, "76,2 24x16"},
        {20, 0.7f, "0,2 20x16"},  // narrower than the thumb: it never moves
    };
    for (const RangeCase& c : cases) {
        Document d = control("input", c.width, 20);
        set_input(d, "range", false, c.position);
        const Calls calls = draw(d, "c");
        ASSERT_EQ(calls.size(), 4u);
        // The track is 1 px short of the control at either end and 8 px high, so y = (20 - 8) / 2
        // = 6. It comes first because the thumb lies on top of it.
        EXPECT_TRUE(calls[0].starts_with("color #e6e6e6ff border 1,6 " +
                                         testing_support::num(c.width - 2) + "x8"))
            << calls[0];
        // The shadow has the thumb's own rectangle and must precede it, or it would darken the
        // thumb.
        EXPECT_TRUE(calls[2].starts_with(std::string("shadow ") + c.thumb +
                                         " 0,0 blur 3 spread 0 #00000038"))
            << calls[2];
        EXPECT_TRUE(calls[3].starts_with(std::string("color #ffffffff border ") + c.thumb))
            << calls[3];
    }
}

TEST_F(ControlsTest, ColourSwatchAndButtons) {
    Document d = control("input", 40, 20);
    set_input(d, "color");
    Calls calls = draw(d, "c");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].starts_with("color #f3f3f3ff border 0,0 40x20")) << calls[0];
    // The swatch is inset by 3 px on every side, 40 - 6 by 20 - 6, with its radius at half the
    // height. The state carries no colour value, and the swatch is then opaque black.
    EXPECT_TRUE(calls[1].starts_with("color #000000ff border 3,3 34x14 clip 3,3 34x14 r7/7"))
        << calls[1];
    // A button's highlight is inset by 2 px at the sides and 1.5 px above and below, which leaves
    // 36x17.
    set_input(d, "submit");
    EXPECT_EQ(draw(d, "c"), Calls{"color #ebebebff border 2,1.5 36x17 clip 2,1.5 36x17 r5/5 5/5 "
                                  "5/5 5/5 image 2,1.5 36x17 repeat 3"});
    // A file input has no native drawing of its own, so with the background off nothing is
    // recorded.
    set_input(d, "file");
    EXPECT_TRUE(draw(d, "c").empty());
}

// The spin buttons are a child element, `vl-input-spin`, that the painter finds in the input's
// layout. The flex row puts the 10 px child at the right end, x = 50 of 60.
TEST_F(ControlsTest, NumberFieldsGetSpinButtonsWhenTallEnough) {
    struct SpinCase {
        float height;
        const char* appearance;
        size_t calls;
    };
    // Heights 20 and 17 leave room for the buttons and 11 does not. `appearance: none` removes
    // them even at a height that would do.
    const SpinCase cases[] = {{20, "auto", 4}, {17, "auto", 4}, {11, "auto", 0}, {20, "none", 0}};
    for (const SpinCase& c : cases) {
        Document d = laid_out("<input id=c type=number>",
                              "#c{display:flex;appearance:" + std::string(c.appearance) +
                                  ";width:60px;height:" + testing_support::num(c.height) +
                                  "px;padding:0;border:0;margin:0;background:none}vl-input-spin{"
                                  "display:block;width:10px}");
        // Turns the text field frame off, so that the calls counted below belong to the spin
        // buttons.
        element(d).form_look.native_look = false;
        const Calls calls = draw(d, "c");
        EXPECT_EQ(calls.size(), c.calls) << c.height << " " << c.appearance;
        // The position is worked out for the 20 px case alone: the buttons' box is 12.5 px high
        // and centred, (20 - 12.5) / 2 = 3.75.
        if (c.height == 20 && calls.size() == 4) {
            EXPECT_TRUE(calls[0].starts_with("color #f3f3f3ff border 50,3.75 10x12.5")) << calls[0];
        }
    }
}

TEST_F(ControlsTest, SelectIndicatorNeedsRoomAndTheArrowFlag) {
    Document d = control("select", 25, 20);
    element(d).form_look.native_look = false;
    element(d).form_look.has_appearance = true;
    Calls calls = draw(d, "c");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "stroke 1.3 #000000ff M 8.5,8.75 L 11.5,5.75 L 14.5,8.75");
    EXPECT_EQ(calls[1], "stroke 1.3 #000000ff M 8.5,11.25 L 11.5,14.25 L 14.5,11.25");
    // The indicator needs more than 24 px of width, and an excess of 0.00005 does not count as
    // more. The look flags are the same in all three documents, so width alone decides.
    Document barely = control("select", 24.00005f, 20);
    element(barely).form_look.has_appearance = true;
    element(barely).form_look.native_look = false;
    EXPECT_TRUE(draw(barely, "c").empty());
    Document narrow = control("select", 24, 20);
    element(narrow).form_look.has_appearance = true;
    element(narrow).form_look.native_look = false;
    EXPECT_TRUE(draw(narrow, "c").empty());
}

TEST_F(ControlsTest, AButtonWithoutItsNativeLookDrawsOnlyTheElementBox) {
    Document d = laid_out("<button id=c>x</button>",
                          "#c{display:block;width:40px;height:20px;background:#010203}");
    element(d).form_look.native_look = false;
    // The one call is the CSS background: the letter in the button adds nothing to this record.
    EXPECT_EQ(draw(d, "c").size(), 1u);
    element(d).form_look.native_look = true;
    const Calls calls = draw(d, "c");
    ASSERT_EQ(calls.size(), 2u);
    // The native highlight comes after the element's background and so covers it. A text area does
    // the reverse and puts its frame underneath.
    EXPECT_TRUE(calls[1].starts_with("color #ebebebff")) << calls[1];
}

TEST_F(ControlsTest, TextAreaFrameComesFirstAndTheGripLast) {
    Document d = laid_out(
        "<textarea id=c></textarea>",
        "#c{display:block;width:13px;height:13px;padding:0;border:0;margin:0;background:#010203;"
        "resize:both}");
    // In 13x13 the grip's two diagonals end 4 px from the right and bottom edges, at 9. The longer
    // starts at 13 - 12 = 1, the shorter at 5. They must come after the background, which would
    // hide them.
    element(d).form_look.native_look = true;
    const Calls calls = draw(d, "c");
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_TRUE(calls[0].starts_with("color #ffffffff")) << calls[0];
    EXPECT_TRUE(calls[1].starts_with("stroke 0.5 #c5c5c5ff")) << calls[1];
    EXPECT_TRUE(calls[2].starts_with("color #010203ff")) << calls[2];
    EXPECT_EQ(calls[3], "stroke 1 #7a7a7aff M 1,9 L 9,1");
    EXPECT_EQ(calls[4], "stroke 1 #7a7a7aff M 5,9 L 9,5");
}

// One bar control and the fill expected over its track. `bar` is compared as a prefix, so the
// corner and image texts after it are left open.
struct BarCase {
    const char* name;
    const char* tag;
    const char* attributes;
    const char* bar;  // empty: track only
};

TEST_F(ControlsTest, MeterAndProgressBars) {
    // The track is 98 px long and the bar is its share of that: 3 of 4 gives 73.5. A progress
    // `max` of 0 falls back to 1, so 5 is cut to a full bar, and a negative value becomes 0, which
    // draws no bar. For a meter whose `max` is below `min` the range is empty, and again there is
    // the track alone.
    const BarCase cases[] = {
        {"indeterminate progress", "progress", "", ""},
        {"progress 3 of 4", "progress", "value=3 max=4", "color #aaaaaaff border 1,6 73.5x8"},
        {"progress without a usable max", "progress", "value=5 max=0",
         "color #aaaaaaff border 1,6 98x8"},
        {"negative progress", "progress", "value=-1", ""},
        {"meter in the middle", "meter", "value=0.5", "color #34c759ff border 1,4 49x12"},
        {"meter far from the optimum", "meter", "value=0.9 low=0.3 high=0.8 optimum=0.1",
         "color #ff3b30ff border 1,4 88.2x12"},
        {"meter one region off", "meter", "value=0.9 high=0.8",
         "color #ffcc00ff border 1,4 88.2x12"},
        {"meter at high", "meter", "value=0.8 high=0.8", "color #34c759ff border 1,4 78.4x12"},
        {"meter with max below min", "meter", "min=5 max=2 value=3", ""},
    };
    for (const BarCase& c : cases) {
        // The meter's colour depends on how many regions lie between value and optimum. With low
        // 0.3, high 0.8 and optimum 0.1, the value 0.9 is two regions away and red. Without an
        // optimum the middle of the range serves, so 0.9 above high 0.8 is one region off and
        // yellow. A value equal to `high` still belongs to the middle and stays green.
        Document d = control(c.tag, 100, 20, c.attributes);
        element(d).form_look.native_look = true;
        const Calls calls = draw(d, "c");
        const bool progress = std::string_view(c.tag) == "progress";
        ASSERT_FALSE(calls.empty()) << c.name;
        // A progress track is 8 px high and a meter's 12 px, both centred in the 20 px control,
        // which gives y = 6 and y = 4.
        EXPECT_TRUE(calls[0].starts_with(progress ? "color #e6e6e6ff border 1,6 98x8"
                                                  : "color #e6e6e6ff border 1,4 98x12"))
            << c.name << ": " << calls[0];
        if (std::string_view(c.bar).empty()) {
            EXPECT_EQ(calls.size(), 1u) << c.name;
        } else {
            ASSERT_EQ(calls.size(), 2u) << c.name;
            EXPECT_TRUE(calls[1].starts_with(c.bar)) << c.name << ": " << calls[1];
        }
    }
}

TEST_F(ControlsTest, ANarrowBarGetsCornersOfHalfItsWidth) {
    // The bar is 0.04 × 98 = 3.92 px wide, less than its 8 px height, so the radius is 3.92 / 2 =
    // 1.96. Half the height, 4, would be more than the bar is wide.
    Document d = control("progress", 100, 20, "value=0.04");
    element(d).form_look.native_look = true;
    const Calls calls = draw(d, "c");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[1].find("r1.96/1.96"), std::string::npos) << calls[1];
}

// The primitives alone, through a container that keeps what it was given.
class ControlPrimitivesTest : public ::testing::Test {
  protected:
    // Fills go to the text log through the global pointer, while shapes reach this object through
    // `self`. The container points into the fixture for both `self` and `ops`, so it must not
    // outlive the test.
    ControlPrimitivesTest() {
        g_paint_log = &log;
        ops.fill_background_color = [](void*, SurfaceHandle, const BackgroundPaint& p, WebColor c) {
            g_paint_log->calls.push_back("color " + testing_support::color_text(c) + " " +
                                         testing_support::layer_text(p));
        };
        ops.draw_svg_shape = [](void* self, SurfaceHandle, const ShapePath& path) {
            static_cast<ControlPrimitivesTest*>(self)->shapes.push_back(path);
        };
        container.self = this;
        container.ops = &ops;
    }
    // Clears the global pointer, which would otherwise dangle once `log` is destroyed.
    ~ControlPrimitivesTest() override { g_paint_log = nullptr; }

    testing_support::PaintLog log;
    std::vector<ShapePath> shapes;
    DocumentContainerOps ops;
    DocumentContainer container;
};

TEST_F(ControlPrimitivesTest, ControlBoxFillsAndStrokesWithClampedRadii) {
    // Radius 8 is too much for a 10 px high box, so the fill is cut to 5.
    paint::draw_control_box(container, SurfaceHandle{}, Rect{0, 0, 20, 10}, false, 8);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0],
              "color #ffffffff border 0,0 20x10 clip 0,0 20x10 r5/5 5/5 5/5 5/5 image 0,0 20x10 "
              "repeat 3");
    ASSERT_EQ(shapes.size(), 1u);
    const ShapePath& s = shapes[0];
    // Verb 0 moves, 1 draws a line, 3 a cubic curve and 4 closes. One move and four lines take 2
    // floats each and four curves take 6 each: 10 + 24 = 34 floats, while the close takes none.
    EXPECT_EQ(s.verbs, (std::vector<uint8_t>{0, 1, 3, 1, 3, 1, 3, 1, 3, 4}));
    // The outline radius is min(4.75, 8 - 0.25) on the path inset by 0.25.
    ASSERT_EQ(s.points.size(), 34u);
    EXPECT_FLOAT_EQ(s.points[0], 0.25f + 4.75f);
    EXPECT_FLOAT_EQ(s.points[1], 0.25f);
    EXPECT_FLOAT_EQ(s.points[2], 0.25f + 19.5f - 4.75f);
    // The first corner's control points lie 0.5523 r from its end points.
    EXPECT_NEAR(s.points[4], 15.0f + 4.75f * 0.5523f, 1e-3);
    EXPECT_NEAR(s.points[7], 5.0f - 4.75f * 0.5523f, 1e-3);
    // The first corner ends on the right edge of the inset path, 0.25 + 19.5, at the height where
    // the 4.75 curve is complete, 0.25 + 4.75 = 5.
    EXPECT_FLOAT_EQ(s.points[8], 19.75f);
    EXPECT_FLOAT_EQ(s.points[9], 5.0f);
    EXPECT_FALSE(s.fill);
    EXPECT_TRUE(s.stroke);
    EXPECT_EQ(s.stroke_width, 0.5f);
    EXPECT_EQ(s.stroke_color, WebColor::rgba(0xC5, 0xC5, 0xC5));
    EXPECT_EQ(s.line_cap, 1u);
    EXPECT_EQ(s.line_join, 1u);
    EXPECT_EQ(s.miter_limit, 4.0f);
    EXPECT_TRUE(s.dash.empty());

    log.calls.clear();
    shapes.clear();
    // Radius 0 still gives one fill and one outline, here in the dark scheme.
    paint::draw_control_box(container, SurfaceHandle{}, Rect{0, 0, 20, 10}, true, 0);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_TRUE(log.calls[0].starts_with("color #1e1e1eff")) << log.calls[0];
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].stroke_color, WebColor::rgba(0x54, 0x54, 0x56));
}

TEST_F(ControlPrimitivesTest, NothingIsDrawnForAnEmptyRectangleOrATransparentColour) {
    const WebColor clear = WebColor::rgba(10, 20, 30, 0);
    const WebColor red = WebColor::rgba(255, 0, 0);
    struct Case {
        const char* name;
        Rect rect;
        WebColor color;
    } cases[] = {
        {"zero width", Rect{0, 0, 0, 10}, red},
        {"negative height", Rect{0, 0, 10, -2}, red},
        {"almost zero", Rect{0, 0, 10, 5e-5f}, red},
        {"transparent", Rect{0, 0, 10, 10}, clear},
    };
    // The log is not cleared between cases because each must leave it empty. A call made by one
    // case would therefore show up in the following ones too.
    for (const Case& c : cases) {
        EXPECT_FALSE(paint::fill_rounded_rect(container, SurfaceHandle{}, c.rect, 2, c.color))
            << c.name;
        paint::stroke_rounded_rect(container, SurfaceHandle{}, c.rect, 2, 1, c.color);
        EXPECT_TRUE(log.calls.empty()) << c.name;
        EXPECT_TRUE(shapes.empty()) << c.name;
    }
    paint::draw_control_box(container, SurfaceHandle{}, Rect{0, 0, 0, 10}, false, 3);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(shapes.empty());
    // The drawable test looks at the rectangle given, not the inset path: a
    // box thinner than its stroke still gets its outline, with square corners.
    paint::stroke_rounded_rect(container, SurfaceHandle{}, Rect{0, 0, 0.5f, 10}, 4, 1, red);
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_FLOAT_EQ(shapes[0].points[0], 0.5f);
}

// Half the height is 2. A radius of 2.00005 is within the tolerance and is passed on unchanged,
// whereas 3 is cut to 2.
TEST_F(ControlPrimitivesTest, FillRadiusIsClampedOnlyWhenClearlyLarger) {
    const WebColor red = WebColor::rgba(255, 0, 0);
    EXPECT_TRUE(
        paint::fill_rounded_rect(container, SurfaceHandle{}, Rect{0, 0, 10, 4}, 2.00005f, red));
    EXPECT_TRUE(paint::fill_rounded_rect(container, SurfaceHandle{}, Rect{0, 0, 10, 4}, 3, red));
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_NE(log.calls[0].find("r2.00005/"), std::string::npos) << log.calls[0];
    EXPECT_NE(log.calls[1].find("r2/2 "), std::string::npos) << log.calls[1];
}

TEST_F(ControlPrimitivesTest, HighlightIsInsetAndPicksItsShade) {
    struct Case {
        const char* name;
        Rect rect;
        bool dark, alternate, drawn;
        const char* call;
    } cases[] = {
        {"light", Rect{0, 0, 40, 20}, false, false, true,
         "color #ebebebff border 2,1.5 36x17 clip 2,1.5 36x17 r5/5 5/5 5/5 5/5 image 2,1.5 36x17 "
         "repeat 3"},
        {"light alternate", Rect{0, 0, 40, 20}, false, true, true,
         "color #f7f7f7ff border 2,1.5 36x17"},
        {"dark", Rect{0, 0, 40, 20}, true, false, true, "color #2f2f2fff"},
        {"dark alternate", Rect{0, 0, 40, 20}, true, true, true, "color #242425ff"},
        {"low: radius of half the inset height", Rect{0, 0, 40, 7}, false, false, true,
         "color #ebebebff border 2,1.5 36x4 clip 2,1.5 36x4 r2/2"},
        {"three pixels high", Rect{0, 0, 40, 3}, false, false, false, ""},
        {"four pixels wide", Rect{0, 0, 4, 20}, false, false, false, ""},
    };
    for (const Case& c : cases) {
        log.calls.clear();
        EXPECT_EQ(
            paint::fill_control_highlight(container, SurfaceHandle{}, c.rect, c.dark, c.alternate),
            c.drawn)
            << c.name;
        if (!c.drawn) {
            EXPECT_TRUE(log.calls.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(log.calls.size(), 1u) << c.name;
        EXPECT_TRUE(log.calls[0].starts_with(c.call)) << c.name << ": " << log.calls[0];
    }
}

TEST_F(ControlPrimitivesTest, PolylinesAndSpinArrows) {
    const WebColor blue = WebColor::rgba(0, 0, 255);
    // `count` is a number of floats, two to a point. One point gives a lone move and three points
    // a move and two lines. With four points the shape still holds the first three, and with none
    // no shape is sent.
    const float points[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        size_t count;
        std::vector<uint8_t> verbs;
    } cases[] = {
        {2, {0}}, {4, {0, 1}}, {6, {0, 1, 1}}, {8, {0, 1, 1}}, {0, {}},
    };
    for (const Case& c : cases) {
        shapes.clear();
        paint::stroke_polyline(container, SurfaceHandle{}, std::span<const float>(points, c.count),
                               2, blue);
        if (c.verbs.empty()) {
            EXPECT_TRUE(shapes.empty()) << c.count;
            continue;
        }
        ASSERT_EQ(shapes.size(), 1u) << c.count;
        EXPECT_EQ(shapes[0].verbs, c.verbs) << c.count;
        EXPECT_EQ(shapes[0].points, std::vector<float>(points, points + 2 * c.verbs.size()))
            << c.count;
        EXPECT_EQ(shapes[0].stroke_width, 2.0f);
    }

    shapes.clear();
    // Around the centre (10, 20) the arrows' open ends lie 1 px above and below, at 19 and 21, and
    // the tips 3 px further out, at 16 and 24. Each arrow reaches 2.5 px to either side. The upper
    // one comes first.
    paint::draw_spin_arrows(container, SurfaceHandle{}, 10, 20, 3, 1, blue);
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].points, (std::vector<float>{7.5f, 19, 10, 16, 12.5f, 19}));
    EXPECT_EQ(shapes[1].points, (std::vector<float>{7.5f, 21, 10, 24, 12.5f, 21}));
    EXPECT_EQ(shapes[1].stroke_width, 1.0f);
    EXPECT_EQ(shapes[1].stroke_color, blue);
}

// The entries are checked by index because painters rely on their positions: 0 and 1 are the fill
// and outline that the dark control box above uses. Entry 13 is the translucent black of the range
// thumb's shadow, alpha 56, written 38 in hexadecimal in that test.
TEST(ControlPaletteTest, SchemesDifferAndTheShadowIsTranslucent) {
    EXPECT_EQ(paint::control_palette(false).colors[0], WebColor::rgba(0xFF, 0xFF, 0xFF));
    EXPECT_EQ(paint::control_palette(true).colors[0], WebColor::rgba(0x1E, 0x1E, 0x1E));
    EXPECT_EQ(paint::control_palette(true).colors[1], WebColor::rgba(0x54, 0x54, 0x56));
    EXPECT_EQ(paint::control_palette(false).colors[13], WebColor::rgba(0, 0, 0, 56));
    EXPECT_EQ(paint::control_palette(true).colors[13], WebColor::rgba(0, 0, 0, 110));
    EXPECT_EQ(paint::control_palette(true).colors[19], WebColor::rgba(0x9E, 0x9E, 0x9E));
}

}  // namespace
}  // namespace vireolay
