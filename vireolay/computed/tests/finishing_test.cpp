/*
 * Checks the last stage of style computation, where form controls, fieldset legends and images get
 * values that depend on more than their own declarations. The first test calls the marker helpers
 * on a bare ElementStyle. The others parse markup with create, which already computes styles once,
 * and most then edit a computed style by hand and run finish_element or compute_styles again.
 * Finishing overwrites the marker colours and paddings it consumes, so a test has to write them
 * back before a run that should see the marked look again.
 */
#include "vireolay/computed/tests/fixture.h"

namespace vireolay {
namespace {

using testing_support::rgb;

class FinishingTest : public testing_support::StyleTest {
  protected:
    // The marked look of the user-agent sheet, as the computed values hold it.
    static void mark(ElementStyle& s, float radius) {
        s.border_left_color = s.border_top_color = s.border_right_color = s.border_bottom_color =
            computed::kBorderMarker;
        s.background_color = computed::kBackgroundMarker;
        for (CssLength* r : {&s.border_top_left_radius_x, &s.border_top_right_radius_x,
                             &s.border_bottom_right_radius_x, &s.border_bottom_left_radius_x}) {
            *r = px_length(radius);
        }
    }
    static void set_padding(ElementStyle& s, float top, float right, float bottom, float left) {
        s.padding_top = px_length(top);
        s.padding_right = px_length(right);
        s.padding_bottom = px_length(bottom);
        s.padding_left = px_length(left);
    }
    // Returns the bare numbers in the order top, right, bottom, left. Units are dropped, so a
    // percentage or em padding looks the same as a pixel one here.
    static std::vector<float> paddings(const ElementStyle& s) {
        return {s.padding_top.value, s.padding_right.value, s.padding_bottom.value,
                s.padding_left.value};
    }
    // The element must already hold a FormControlState, since std::get throws for any other
    // alternative. Changing the type does not restyle the element; a finishing call has to follow.
    static void set_type(Document& d, ElementId id, std::string type) {
        std::get<FormControlState>(d.at(id).kind_state).type = std::move(type);
    }

    struct Loaded {
        std::string source;
        bool redraw;
    };
    // Static because load_image is a plain function pointer with no fixture to reach. It outlives
    // the fixture object that GoogleTest builds for each test, so a test that counts entries must
    // clear it first.
    static inline std::vector<Loaded> loaded;
    static void load_image(void*, std::string_view source, const std::string* base, bool redraw) {
        EXPECT_EQ(base, nullptr);
        // The source is copied into a string because a view need not stay valid after the callback
        // returns.
        loaded.push_back({std::string(source), redraw});
    }
};

TEST_F(FinishingTest, MarkerHelpers) {
    ElementStyle s;
    mark(s, 0);
    EXPECT_TRUE(computed::has_marked_look(s, 0));
    EXPECT_FALSE(computed::has_marked_look(s, 5));
    s.border_top_color.kind = 1;  // the kind byte is not compared
    // Radii are compared with a tolerance: the stored 0 matches 0.009 but did not match 5 above.
    EXPECT_TRUE(computed::has_marked_look(s, 0.009f));
    // A background image alone ends the marked look, even with all colours and radii still
    // matching.
    s.background_image.push_back(CssImage{1, "a.png", {}});
    EXPECT_FALSE(computed::has_marked_look(s, 0));
    s.background_image.clear();
    s.border_left_color = rgb(1, 1, 1);
    EXPECT_FALSE(computed::has_marked_look(s, 0));

    // One changed border colour: the other three are still replaced.
    WebColor background = rgb(9, 9, 9);
    computed::apply_marker_colours(s, false, rgb(128, 128, 128), background);
    EXPECT_EQ(s.border_left_color, rgb(1, 1, 1));
    EXPECT_EQ(s.border_right_color, rgb(128, 128, 128));
    EXPECT_EQ(s.background_color, rgb(9, 9, 9));
    // With the flag set, even the left border that the page changed to rgb(1, 1, 1) turns
    // transparent, and the caller's background variable is cleared along with the style.
    computed::apply_marker_colours(s, true, rgb(128, 128, 128), background);
    EXPECT_EQ(s.border_left_color, kTransparent);
    EXPECT_EQ(background, kTransparent);
    EXPECT_EQ(s.background_color, kTransparent);

    // The small fraction tags a padding as replaceable. Without the native look, top 0.01 becomes
    // 0 + 2 = 2 and bottom 1.01 becomes 1 + 2 = 3, while the sides only drop the fraction. With
    // it, all four just drop the fraction, giving 0, 6, 1, 6. The values are set again each time
    // because a replaced padding no longer carries the tag.
    set_padding(s, 0.01f, 6.01f, 1.01f, 6.01f);
    computed::replace_marker_padding(s, false);
    EXPECT_EQ(paddings(s), (std::vector<float>{2, 6, 3, 6}));
    set_padding(s, 0.01f, 6.01f, 1.01f, 6.01f);
    computed::replace_marker_padding(s, true);
    EXPECT_EQ(paddings(s), (std::vector<float>{0, 6, 1, 6}));
    set_padding(s, 0.01f, 6.01f, 1.01f, 6.01f);
    // A single padding that is not in pixels stops the whole replacement, so the right one keeps
    // its 6.01.
    s.padding_top.unit = css_unit::kEm;
    computed::replace_marker_padding(s, false);
    EXPECT_FLOAT_EQ(s.padding_right.value, 6.01f);

    // The percentage counts as 0 here, so the left padding ends as the added 8.5 alone. The calc
    // tree below sums 2 + 1 = 3 and gives 3 + 8.5 = 11.5, after which the tree is dropped because
    // the result is a plain length.
    s.padding_left = percent_length(10);
    computed::add_control_padding(s, false, 2.5f, 2.5f);
    EXPECT_FLOAT_EQ(s.padding_left.value, 8.5f);
    auto tree = std::make_shared<CalcNode>();
    tree->op = CalcNode::kSum;
    tree->children = {CalcNode{css_unit::kPx, {}, {}, 2, CalcNode::kLeaf},
                      CalcNode{css_unit::kPx, {}, {}, 1, CalcNode::kLeaf}};
    tree->signs = {1, 1};
    s.padding_left.unit = css_unit::kCalc;
    s.padding_left.calc = tree;
    computed::add_control_padding(s, false, 2.5f, 2.5f);
    EXPECT_FLOAT_EQ(s.padding_left.value, 11.5f);
    EXPECT_FALSE(s.padding_left.calc);
}

TEST_F(FinishingTest, TextInputsTakeThemePaddingsAndColours) {
    Document d = create("<input id=t style='padding: 1.01px 2.01px; font-size: 13.333px'>");
    const ElementId t = by_id(d, "t");
    // Not the marked look: every padding 1px and no native look.
    EXPECT_EQ(paddings(d.at(t).style), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_FALSE(d.at(t).form_look.native_look);
    EXPECT_EQ(d.at(t).style->display, 17u);  // inline-flex
    EXPECT_EQ(d.at(t).style->align_items, 4u);

    // The marked look of a native number input.
    ElementStyle& s = d.at(t).style.edit();
    set_type(d, t, "number");
    s.appearance = 1;
    s.display = 2;
    mark(s, 0);
    set_padding(s, 1.01f, 2.02f, 1.01f, 2.01f);
    s.color = computed::kTextMarker;
    Document::set_attribute(d, *names, t, "disabled", "");
    computed::finish_element(d, options, t, false);
    // The native number input has its own paddings: top and bottom go from 1.01 to 3, the right
    // from 2.02 to 2 and the left from 2.01 to 6.
    EXPECT_EQ(paddings(d.at(t).style), (std::vector<float>{3, 2, 3, 6}));
    EXPECT_TRUE(d.at(t).form_look.native_look);
    EXPECT_TRUE(d.at(t).form_look.disabled);
    EXPECT_EQ(d.at(t).style->border_top_color, kTransparent);
    // The text marker on a disabled control resolves to black with alpha 64 instead of an opaque
    // colour.
    EXPECT_EQ(d.at(t).style->color, (WebColor{0, 0, 0, 0, 64}));
}

TEST_F(FinishingTest, ButtonsCheckboxesAndRanges) {
    Document d =
        create("<input id=c><input id=r><span id=s></span><input id=b><button id=k>x</button>");
    const ElementId c = by_id(d, "c");
    set_type(d, c, "checkbox");
    d.at(c).style.edit().appearance = 1;
    d.at(c).style.edit().background_color = rgb(1, 2, 3);
    computed::finish_element(d, options, c, false);
    EXPECT_EQ(d.at(c).style->background_color, kTransparent);
    EXPECT_TRUE(d.at(c).form_look.native_look);
    d.at(c).style.edit().background_color = rgb(1, 2, 3);
    // With a background image the colour is kept, whereas the same colour without one was cleared
    // to transparent above.
    d.at(c).style.edit().background_image.push_back(CssImage{1, "a.png", {}});
    computed::finish_element(d, options, c, false);
    EXPECT_EQ(d.at(c).style->background_color, rgb(1, 2, 3));

    const ElementId r = by_id(d, "r");
    set_type(d, r, "range");
    d.at(r).style.edit().appearance = 1;
    const ElementId inner = Document::create_child_element(d, *names, r, "vl-range", "", "");
    // The tests pass false where the control's own style is checked and true where a child's style
    // is, as with the legends below. The range runs both in that order, and its inner box ends
    // with display 0.
    computed::finish_element(d, options, r, false);
    computed::finish_element(d, options, r, true);
    EXPECT_EQ(d.at(inner).style->display, 0u);

    const ElementId b = by_id(d, "b");
    set_type(d, b, "submit");
    set_padding(d.at(b).style.edit(), 0.01f, 6.01f, 1.01f, 6.01f);
    computed::finish_element(d, options, b, false);
    EXPECT_EQ(paddings(d.at(b).style), (std::vector<float>{2, 6, 3, 6}));
    EXPECT_EQ(d.at(b).style->center_content_vertically, 1);
    EXPECT_EQ(d.at(by_id(d, "k")).style->center_content_vertically, 1);
}

TEST_F(FinishingTest, SelectsKeepTheNativeLookWithRoundedCorners) {
    Document d = create("<select id=s style='font-size: 10px'><option>a</option></select>");
    const ElementId s = by_id(d, "s");
    ElementStyle& st = d.at(s).style.edit();
    st.appearance = 1;
    mark(st, 5);
    set_padding(st, 1, 1, 1, 1);
    computed::finish_element(d, options, s, false);
    EXPECT_TRUE(d.at(s).form_look.native_look);
    EXPECT_TRUE(d.at(s).form_look.has_appearance);
    // Each side is the declared 1 plus an amount for the control: 1 + 2.5 at top and bottom, 1 +
    // 22.7 on the right for the larger side, and 1 + 8.5 on the left.
    EXPECT_EQ(paddings(d.at(s).style), (std::vector<float>{3.5f, 23.7f, 3.5f, 9.5f}));

    ElementStyle& again = d.at(s).style.edit();
    // The first pass may have replaced the marker colours, so they are written again. That leaves
    // the radius as the reason the native look is lost: 5 keeps it, 3 does not.
    mark(again, 3);
    computed::finish_element(d, options, s, false);
    EXPECT_FALSE(d.at(s).form_look.native_look);
    // The style still held 3.5, 23.7, 3.5 and 9.5 from the first pass, yet the result is smaller,
    // so the paddings are not piled up from one pass to the next.
    EXPECT_EQ(paddings(d.at(s).style), (std::vector<float>{1, 22.7f, 1, 8.5f}));
}

TEST_F(FinishingTest, AFilledTextareaLosesItsPlaceholder) {
    Document d = create("<textarea id=full>text</textarea><textarea id=empty></textarea>");
    for (const std::string_view id : {"full", "empty"}) {
        Document::create_child_element(d, *names, by_id(d, id), "vl-placeholder", "", "hint");
        computed::compute_styles(d, options, by_id(d, id), true);
    }
    // The text is the child that remains; the placeholder added above is removed when styles are
    // computed. The empty textarea keeps its placeholder as its one child, which the inner box
    // check confirms.
    EXPECT_EQ(d.at(by_id(d, "full")).children.size(), 1u);
    EXPECT_EQ(d.at(by_id(d, "empty")).children.size(), 1u);
    EXPECT_TRUE(Document::is_inner_box(d, *names, d.at(by_id(d, "empty")).children[0]));
}

TEST_F(FinishingTest, TheLegendMovesIntoTheTopBorder) {
    Document d = create(
        "<fieldset id=f> <legend id=l>x</legend></fieldset><fieldset id=g><p></p><legend "
        "id=m></legend></fieldset>");
    const ElementId f = by_id(d, "f");
    const ElementId l = by_id(d, "l");
    ElementStyle& fs = d.at(f).style.edit();
    fs.border_top_width = px_length(2);
    fs.border_top_style = 4;
    fs.padding_top = px_length(10);
    d.at(l).style.edit().line_height_px = 20;
    // A percentage padding adds nothing to the legend's height, which stays at the line height of
    // 20 in the sums below.
    d.at(l).style.edit().padding_top = percent_length(50);
    computed::finish_element(d, options, f, true);
    // The legend is pulled up over the border and the padding: -(2 + 10) = -12. The bottom margin
    // then puts the content below the taller of legend and border, plus the padding: max(20, 2) +
    // 10 - 20 = 10. The space before the legend in the markup does not stop it from being found.
    EXPECT_FLOAT_EQ(d.at(l).style->margin_top.value, -12);
    EXPECT_FLOAT_EQ(d.at(l).style->margin_bottom.value, 10);

    d.at(f).style.edit().border_top_width = px_length(30);
    computed::finish_element(d, options, f, true);
    // The border is now taller than the legend, so the bottom margin is max(20, 30) + 10 - 20 =
    // 20.
    EXPECT_FLOAT_EQ(d.at(l).style->margin_bottom.value, 20);
    d.at(f).style.edit().border_top_style = 0;  // none: the width reads as 0
    computed::finish_element(d, options, f, true);
    // Only the padding is left to cross, -(0 + 10) = -10. Margins are set afresh on each pass and
    // not added to the earlier ones.
    EXPECT_FLOAT_EQ(d.at(l).style->margin_top.value, -10);

    // A paragraph first: no legend, and its display is left as it is.
    const ElementId m = by_id(d, "m");
    d.at(m).style.edit().display = display_value::kInline;
    d.at(by_id(d, "g")).style.edit().padding_top = px_length(10);
    computed::finish_element(d, options, by_id(d, "g"), true);
    EXPECT_EQ(d.at(m).style->margin_top.value, 0);
    EXPECT_EQ(d.at(m).style->display, display_value::kInline);
}

// The rendered legend is block-level whatever display it is given.
TEST_F(FinishingTest, TheLegendIsBlockLevel) {
    const struct {
        uint32_t given, expected;
    } cases[] = {
        {display_value::kInline, display_value::kBlock},
        {display_value::kInlineBlock, display_value::kBlock},
        {display_value::kInlineFlex, display_value::kFlex},
        {display_value::kInlineGrid, display_value::kGrid},
        {display_value::kInlineTable, display_value::kTable},
        {display_value::kFlex, display_value::kFlex},
        {display_value::kListItem, display_value::kListItem},
    };
    // Each row gets a fresh document so that no margin or display from an earlier row carries
    // over. The streamed value names the row that failed.
    for (const auto& c : cases) {
        Document d = create("<fieldset id=f><legend id=l>x</legend></fieldset>");
        const ElementId l = by_id(d, "l");
        d.at(l).style.edit().display = c.given;
        computed::finish_element(d, options, by_id(d, "f"), true);
        EXPECT_EQ(d.at(l).style->display, c.expected) << c.given;
    }
}

TEST_F(FinishingTest, ImagesAskForTheirPictureOnce) {
    static constexpr DocumentContainerOps ops = [] {
        DocumentContainerOps o{nullptr, nullptr, nullptr, viewport, nullptr, nullptr};
        o.load_image = load_image;
        return o;
    }();
    DocumentContainer images{nullptr, &ops};
    options.container = &images;
    // Cleared before create, since that call computes styles too and could already request
    // pictures.
    loaded.clear();
    Document d =
        create("<img id=a style='width: 5px; height: 5px'><img id=b style='width: 5px'><img id=c>");
    for (const std::string_view id : {"a", "b"}) {
        std::get<ImageSource>(d.at(by_id(d, id)).kind_state).url =
            std::string("pic-") + std::string(id) + std::string(1, '\0') + "x";
    }
    computed::compute_styles(d, options, *d.root, true);
    computed::compute_styles(d, options, *d.root, true);
    // Two passes over three images give two requests: the second pass asks for nothing again, and
    // the image without a url is skipped.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].source, "pic-a");
    // The redraw flag is true for the image with both width and height set, and false for the one
    // that has only a width.
    EXPECT_TRUE(loaded[0].redraw);
    EXPECT_EQ(loaded[1].source, "pic-b");
    EXPECT_FALSE(loaded[1].redraw);
}

TEST_F(FinishingTest, MetersTakeTheirLook) {
    Document d = create("<meter id=m style='appearance: auto'></meter>");
    EXPECT_TRUE(d.at(by_id(d, "m")).form_look.native_look);
}

}  // namespace
}  // namespace vireolay
