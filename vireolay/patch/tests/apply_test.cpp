/*
 * Sends edits through apply_patch and checks the result code, the document's fields afterwards and
 * the boxes the next layout gives. A patch test builds a document, finds the hole to edit by its
 * current value, passes its index with the new text, and then compares with expected values, with
 * state saved before the edit or with a fresh document built from the new text. Two witnesses tell
 * which path was taken: render.tree_changes stays the same when an edit leaves the render tree's
 * structure alone, and a colour planted in a child's style survives only if the child was not
 * restyled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/patch/apply.h"
#include "vireolay/paint/painted_bounds.h"
#include "vireolay/patch/holes.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay::patch {
namespace {

TEST(WellFormedUtf8, TableOfBytes) {
    struct Case {
        std::string bytes;
        bool ok;
    };
    // The refused rows cover overlong forms, an encoded surrogate, code points past U+10FFFF, a
    // lead byte without its continuation and a continuation byte on its own.
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xC0\xAF", false},
        {"\xE0\x80\xAF", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xC3", false},
        {"\x80", false},
        {"\xF5\x80\x80\x80", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_well_formed_utf8(c.bytes), c.ok) << c.bytes;
}

// Switches on text splitting and class edits; a test that needs further paths sets their options
// itself. The same options object goes into creation and into apply_patch, so a change made
// between the two is seen only by the later calls.
class ApplyPatchTest : public testing_support::LayoutTest {
  protected:
    ApplyPatchTest() {
        options.split_text_edits = 1;
        options.class_edits = 1;
    }

    Document create(std::string_view body, std::string_view css = "") {
        CreationStages stages;
        // Hole discovery comes on top of the fixture's stages, since hole_of and the edits work on
        // d.holes.
        testing_support::use_every_stage(stages);
        use_hole_discovery(stages);
        return Document::create_from_html(testing_support::page_of(body, css),
                                          testing_support::kTestMasterSheet, options, stages);
    }

    // `body` with its OLD replaced by `style`, built and laid out.
    Document create_laid_out(std::string body, std::string_view style) {
        // Only the first OLD is replaced, and a body without one makes replace throw
        // std::out_of_range, so each body must hold the marker.
        body.replace(body.find("OLD"), 3, style);
        Document d = create(body);
        render_layout::layout_pass(d, context);
        return d;
    }

    // The border box of the first render item of the element with `id`.
    static Rect box_of(const Document& doc, const char* id) {
        const std::optional<RenderItemId> item =
            render_tree::first_render_item(doc, by_id(doc, id));
        // The failed expectation is recorded but does not stop the test, so an empty item must not
        // be dereferenced; an empty Rect is returned in its place.
        EXPECT_TRUE(item.has_value());
        return item ? render_tree::document_rect(doc, *item, nullptr) : Rect{};
    }

    // The element with `id` has the same border box in both documents.
    static void expect_same_box(const Document& got, const Document& want, const char* id) {
        const Rect a = box_of(got, id);
        const Rect b = box_of(want, id);
        EXPECT_EQ(a.x, b.x) << id;
        EXPECT_EQ(a.y, b.y) << id;
        EXPECT_EQ(a.width, b.width) << id;
        EXPECT_EQ(a.height, b.height) << id;
    }

    // The index of the hole whose value is `value`.
    static uint32_t hole_of(const Document& d, std::string_view value) {
        // The first hole with the value wins, so a body should not use the same text for two
        // holes. After an applied edit the hole has to be looked up by its new value.
        for (uint32_t i = 0; i < d.holes.size(); ++i) {
            if (d.holes[i].value == value) return i;
        }
        ADD_FAILURE() << "no hole " << value;
        return 0;
    }
};

// One edit that has to be refused, with the code it is refused by. The hole is named by its value
// in the freshly built document.
struct RefusalCase {
    const char* name;
    const char* body;
    const char* css;
    const char* hole;
    const char* value;
    int32_t result;
    uint8_t class_edits;
};

class Refusals : public ApplyPatchTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusals, LeaveTheDocumentAsItWas) {
    const RefusalCase& c = GetParam();
    // Replaces the value the fixture's constructor set, so that one row can show a class edit
    // refused for the switch alone.
    options.class_edits = c.class_edits;
    Document d = create(c.body, c.css);
    // Makes sure the refusal comes from the row's own edit and not from a document whose holes
    // cannot be used.
    ASSERT_EQ(d.holes_usable, 1);
    // Full copies from before the call; comparing them element by element shows that a refused
    // edit has not been carried out in part.
    const std::vector<Hole> holes = d.holes;
    const ElementStore elements_before = d.elements;
    const std::vector<HoleEdit> edits{{hole_of(d, c.hole), c.value}};
    uint8_t applied = 0;
    EXPECT_EQ(apply_patch(d, options, edits, applied), c.result);
    EXPECT_EQ(applied, 0);
    ASSERT_EQ(d.holes.size(), holes.size());
    for (size_t i = 0; i < holes.size(); ++i) EXPECT_EQ(d.holes[i].value, holes[i].value);
    ASSERT_EQ(d.elements.size(), elements_before.size());
    for (size_t i = 0; i < d.elements.size(); ++i) {
        EXPECT_EQ(d.elements[i].attributes, elements_before[i].attributes);
        EXPECT_EQ(d.elements[i].text, elements_before[i].text);
        EXPECT_EQ(d.elements[i].children, elements_before[i].children);
    }
}

// kPatchRebuild appears only where the sheet selects on the style attribute, there written in
// capitals; the other rows give kPatchNotEdits. Several rows depend on context as well as on the
// value: the line feed is refused inside pre and the class edit inside select. The same class edit
// from a to b on a paragraph fails in one row because of the switch and in another because of the
// p + p rule.
INSTANTIATE_TEST_SUITE_P(
    Batches, Refusals,
    testing::Values(
        RefusalCase{"ampersand", "<p>old</p>", "", "old", "a &amp; b", kPatchNotEdits, 1},
        RefusalCase{"carriage_return", "<p>old</p>", "", "old", "a\rb", kPatchNotEdits, 1},
        RefusalCase{"bad_utf8", "<p>old</p>", "", "old", "a\xC0\xAF", kPatchNotEdits, 1},
        RefusalCase{"spaces_only", "<p>old</p>", "", "old", "  \t", kPatchNotEdits, 1},
        RefusalCase{"line_feed_in_pre", "<pre>old</pre>", "", "old", "\nnew", kPatchNotEdits, 1},
        RefusalCase{"class_edits_off", "<p class='a'>x</p>", "", "a", "b", kPatchNotEdits, 0},
        RefusalCase{"class_on_root_child_of_select",
                    "<select><option class='a'>x</option></select>", "", "a", "b", kPatchNotEdits,
                    1},
        RefusalCase{"class_with_sibling_selector", "<p class='a'>x</p>", "p + p { color: red }",
                    "a", "b", kPatchNotEdits, 1},
        RefusalCase{"style_selector", "<p style='color: red'>x</p>", "[STYLE] { color: red }",
                    "color: red", "color: blue", kPatchRebuild, 1},
        RefusalCase{"style_sets_a_custom_property", "<p style='--a: 1'>x</p>", "", "--a: 1",
                    "--a: 2", kPatchNotEdits, 1},
        RefusalCase{"style_with_counter", "<p style='counter-reset: a'>x</p>", "",
                    "counter-reset: a", "counter-reset: b", kPatchNotEdits, 1}),
    testing_support::case_name<RefusalCase>);

TEST_F(ApplyPatchTest, NothingToChange) {
    Document d = create("<p>old</p>");
    // The first edit repeats the value the hole already has and the second names an index no hole
    // has. Both are passed over, so the call succeeds while applied stays 0 and the layout stays
    // valid.
    const std::vector<HoleEdit> edits{{hole_of(d, "old"), "old"}, {9999, "ignored"}};
    uint8_t applied = 0;
    EXPECT_EQ(apply_patch(d, options, edits, applied), kPatchApplied);
    EXPECT_EQ(applied, 0);
    EXPECT_EQ(d.layout_still_valid, 1);
    EXPECT_EQ(d.in_place_valid, 1);
    EXPECT_TRUE(d.in_place_elements.empty());
}

TEST_F(ApplyPatchTest, LineFeedOpensATextOutsidePre) {
    Document d = create("<div>old</div>");
    // An HTML parser drops a line feed directly after the pre start tag, and the table above
    // refuses such a text there; in a div the line feed is kept, so the edit goes through.
    const std::vector<HoleEdit> edits{{hole_of(d, "old"), "\nnew"}};
    uint8_t applied = 0;
    EXPECT_EQ(apply_patch(d, options, edits, applied), kPatchApplied);
    EXPECT_EQ(applied, 1);
}

TEST_F(ApplyPatchTest, StyleSelectorAnswerStays) {
    Document d = create("<p style='color: red'>x</p><p style='color: green'>y</p>",
                        "[style] p { color: red }");
    uint8_t applied = 0;
    EXPECT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "color: red"), "color: blue"}},
                    applied),
        kPatchRebuild);
    // The first call leaves its answer in the document as 1. The second edit, on the other
    // paragraph, has to get the same result with that answer in place.
    EXPECT_EQ(d.style_attribute_selectors, 1);
    EXPECT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "color: green"), "color: blue"}},
                    applied),
        kPatchRebuild);
}

TEST_F(ApplyPatchTest, TextEditsInPlaceOrWithNewElements) {
    Document d = create("<p>one two</p>");
    const uint32_t hole = hole_of(d, "one two");
    // A copy, because the hole's own list changes when an edit brings new elements.
    const std::vector<ElementId> before = d.holes[hole].text_elements;
    uint8_t applied = 0;
    // Both texts split into word, space, word, so the three text elements stay and only their text
    // changes.
    ASSERT_EQ(apply_patch(d, options, std::vector<HoleEdit>{{hole, "three four"}}, applied),
              kPatchApplied);
    EXPECT_EQ(d.holes[hole].text_elements, before);
    EXPECT_EQ(d.at(before[0]).text, "three");
    EXPECT_EQ(d.holes[hole].value, "three four");

    // One word cannot fill three text elements, so a new element takes their place. The parent's
    // children are then exactly the hole's list, with nothing of the old text left among them.
    ASSERT_EQ(apply_patch(d, options, std::vector<HoleEdit>{{hole, "five"}}, applied),
              kPatchApplied);
    ASSERT_EQ(d.holes[hole].text_elements.size(), 1u);
    EXPECT_NE(d.holes[hole].text_elements[0], before[0]);
    EXPECT_EQ(d.at(*d.at(d.holes[hole].text_elements[0]).parent).children,
              d.holes[hole].text_elements);
}

TEST_F(ApplyPatchTest, SrcEditRequestsTheNewPicture) {
    // These options allow the layout to be kept for other edits; a new picture must give it up all
    // the same, as the two zeros at the end check.
    options.keep_layout = 1;
    options.render_item_fast_path = 1;
    options.in_place_start = 1;
    Document d = create("<img id=i src='a.png'>");
    uint8_t applied = 0;
    ASSERT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "a.png"), "b.png"}}, applied),
        kPatchApplied);
    const Element& img = d.at(by_id(d, "i"));
    EXPECT_EQ(img.attributes.at("src"), "b.png");
    // Checked first because std::get throws when the variant holds another type.
    ASSERT_TRUE(std::holds_alternative<ImageSource>(img.kind_state));
    EXPECT_EQ(std::get<ImageSource>(img.kind_state).url, "b.png");
    EXPECT_EQ(d.layout_still_valid, 0);
    EXPECT_EQ(d.in_place_valid, 0);
}

TEST_F(ApplyPatchTest, PaintOnlyStyleKeepsTheLayoutUnlessALayerAppears) {
    options.keep_layout = 1;
    options.render_item_fast_path = 1;
    options.paint_only_option = 1;
    options.style_diff_option = 1;
    Document d = create("<div id=d style='color: red'>x</div><div id=o style='opacity: 1'>y</div>");
    uint8_t applied = 0;
    ASSERT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "color: red"), "color: blue"}},
                    applied),
        kPatchApplied);
    EXPECT_EQ(d.layout_still_valid, 1);
    EXPECT_EQ(d.paint_only_valid, 1);
    EXPECT_EQ(d.paint_only_elements, std::vector<ElementId>{by_id(d, "d")});
    // Opacity below 1 makes a stacking context and opacity 1 does not, so this edit updates the
    // style but gives up the layout, unlike the colour edit before it.
    ASSERT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "opacity: 1"), "opacity: 0.5"}},
                    applied),
        kPatchApplied);
    EXPECT_EQ(d.at(by_id(d, "o")).style->opacity, 0.5f);
    EXPECT_EQ(d.layout_still_valid, 0);
    // The colour could be painted alone, but a width comes with it and the whole edit gives up the
    // layout. The hole is looked up by color: blue, the value the first edit left.
    ASSERT_EQ(
        apply_patch(d, options,
                    std::vector<HoleEdit>{{hole_of(d, "color: blue"), "color: red; width: 5px"}},
                    applied),
        kPatchApplied);
    EXPECT_EQ(d.layout_still_valid, 0);
}

TEST_F(ApplyPatchTest, APaintOnlyEditLeavesNoPaintedBoundsBehind) {
    options.keep_layout = 1;
    options.render_item_fast_path = 1;
    options.paint_only_option = 1;
    options.style_diff_option = 1;
    // The blur starts at 0, so the first measurement is the width of the bounds before any blur
    // widens them.
    Document d = create("<div id=s style='width:10px;height:10px;box-shadow: 0 0 0 red'></div>");
    const RenderItemId item = *render_tree::first_render_item(d, by_id(d, "s"));
    // Asks for the bounds anew each time. The test runs no layout pass between the two calls, so
    // an answer remembered from before the edit would show up as an unchanged width.
    const auto width = [&] {
        const PaintBounds b =
            paint::painted_bounds(d, item, d.render.pass_number, paint::BoundsVariant::AsPlaced);
        return b.x1 - b.x0;
    };
    const float before = width();
    uint8_t applied = 0;
    ASSERT_EQ(apply_patch(
                  d, options,
                  std::vector<HoleEdit>{{hole_of(d, "width:10px;height:10px;box-shadow: 0 0 0 red"),
                                         "width:10px;height:10px;box-shadow: 0 0 20px red"}},
                  applied),
              kPatchApplied);
    // A blur of 20px adds 40 on each side, 80 in all.
    EXPECT_FLOAT_EQ(width(), before + 80) << "the shadow's blur widens the bounds on both sides";
}

TEST_F(ApplyPatchTest, NewTextElementsGetRenderItemsInTheKeptTree) {
    options.render_item_fast_path = 1;
    Document d = create("<p id=p>one</p>");
    const std::optional<RenderItemId> root = d.render.root_item;
    // Saved to show that the edit counts as exactly one change of the tree while the root item
    // stays.
    const uint64_t changes = d.render.tree_changes;
    uint8_t applied = 0;
    ASSERT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "one"), "one two"}}, applied),
        kPatchApplied);
    EXPECT_EQ(d.render.root_item, root);
    EXPECT_EQ(d.render.tree_changes, changes + 1);
    // Three elements for word, space and word; each must have a render item, or part of the new
    // text would be missing from the kept tree.
    const std::vector<ElementId>& texts = d.holes[hole_of(d, "one two")].text_elements;
    ASSERT_EQ(texts.size(), 3u);
    for (const ElementId id : texts)
        EXPECT_TRUE(render_tree::first_render_item(d, id).has_value()) << id;

    // Without the fast path the render tree is built anew.
    options.render_item_fast_path = 0;
    ASSERT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "one two"), "three"}}, applied),
        kPatchApplied);
    // The first edit already accounts for one change, so going past changes + 1 shows that the
    // second edit changed the tree again.
    EXPECT_GT(d.render.tree_changes, changes + 1);
}

TEST_F(ApplyPatchTest, TextOfTheSameSizeKeepsTheLayout) {
    options.keep_layout = 1;
    options.render_item_fast_path = 1;
    options.text_keeps_layout = 1;
    options.in_place_start = 1;
    options.text_in_place_list = 1;
    Document d = create("<p>one</p>");
    render_layout::layout_pass(d, context);
    uint8_t applied = 0;
    // Both words have three letters and take the same size in the test container, so the boxes can
    // stay, and the changed elements are listed as edited in place.
    ASSERT_EQ(apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "one"), "two"}}, applied),
              kPatchApplied);
    EXPECT_EQ(d.layout_still_valid, 1);
    EXPECT_EQ(d.in_place_valid, 1);
    EXPECT_EQ(d.in_place_elements, d.holes[hole_of(d, "two")].text_elements);
    // Five letters do not fit the old size: the layout is given up, and the in-place list is
    // emptied as well as marked not valid.
    ASSERT_EQ(apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "two"), "three"}}, applied),
              kPatchApplied);
    EXPECT_EQ(d.layout_still_valid, 0);
    EXPECT_EQ(d.in_place_valid, 0);
    EXPECT_TRUE(d.in_place_elements.empty());
    // The words three and seven are both five letters long, yet with the switch off the layout is
    // not kept.
    options.text_keeps_layout = 0;
    ASSERT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, "three"), "seven"}}, applied),
        kPatchApplied);
    EXPECT_EQ(d.layout_still_valid, 0);
}

// A declaration that reads a custom property does not keep its neighbours
// from being edited in place: the element is restyled and reads it again.
TEST_F(ApplyPatchTest, AnEditBesideAVarReferenceIsAppliedInPlace) {
    Document d = create("<div id=d style='color: var(--c); width: 10px'>x</div>",
                        ":root { --c: rgb(0, 0, 255) }");
    uint8_t applied = 0;
    ASSERT_EQ(apply_patch(d, options,
                          std::vector<HoleEdit>{{hole_of(d, "color: var(--c); width: 10px"),
                                                 "color: var(--c); width: 20px"}},
                          applied),
              kPatchApplied);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(d.at(by_id(d, "d")).style->color, WebColor::rgba(0, 0, 255));
    render_layout::layout_pass(d, context);
    EXPECT_FLOAT_EQ(box_of(d, "d").width, 20.0f);
}

TEST_F(ApplyPatchTest, BackgroundColourEditsRestyleTheElement) {
    options.paint_only_option = 1;
    options.render_item_fast_path = 1;
    // The child is there for the second edit: background-color is not inherited, color is.
    Document d = create("<div id=d style='background-color: red'><p id=p>x</p></div>");
    uint8_t applied = 0;
    ASSERT_EQ(apply_patch(d, options,
                          std::vector<HoleEdit>{
                              {hole_of(d, "background-color: red"), "background-color: blue"}},
                          applied),
              kPatchApplied);
    EXPECT_EQ(d.at(by_id(d, "d")).style->background_color, WebColor::rgba(0, 0, 255));
    // A colour is inherited: the paragraph takes the new one too.
    ASSERT_EQ(apply_patch(d, options,
                          std::vector<HoleEdit>{{hole_of(d, "background-color: blue"),
                                                 "background-color: blue; color: red"}},
                          applied),
              kPatchApplied);
    EXPECT_EQ(d.at(by_id(d, "p")).style->color, WebColor::rgba(255, 0, 0));
}

struct SelfOnlyCase {
    const char* name;
    const char* body;  // a parent with id x styled OLD, and its child with id c
    const char* before;
    const char* after;
    bool child_restyled;
};

class SelfOnlyRestyle : public ApplyPatchTest, public testing::WithParamInterface<SelfOnlyCase> {
  protected:
    Document create_with(std::string_view style) { return create_laid_out(GetParam().body, style); }
};

// The child's colour carries a mark that only a restyle of the child
// replaces; whatever the path, both boxes and the child's colour end as a
// fresh build of the new text gives them.
TEST_P(SelfOnlyRestyle, SkipsTheDescendantsOnlyWhenNoneCanChange) {
    options.render_item_fast_path = 1;
    options.simple_style = 1;
    const SelfOnlyCase& c = GetParam();
    Document d = create_with(c.before);
    // This colour appears in none of the texts, so finding it afterwards can only mean that the
    // child kept its old style.
    const WebColor mark = WebColor::rgba(1, 2, 3);
    d.at(by_id(d, "c")).style.edit().color = mark;
    uint8_t applied = 0;
    ASSERT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, c.before), c.after}}, applied),
        kPatchApplied);
    render_layout::layout_pass(d, context);
    Document fresh = create_with(c.after);
    const WebColor colour = d.at(by_id(d, "c")).style->color;
    EXPECT_EQ(colour != mark, c.child_restyled);
    // A child that was skipped still carries the mark, so its colour can be compared with the
    // fresh one only after a restyle.
    if (c.child_restyled) {
        EXPECT_EQ(colour, fresh.at(by_id(fresh, "c")).style->color);
    }
    for (const char* id : {"x", "c"}) {
        EXPECT_EQ(box_of(d, id).width, box_of(fresh, id).width) << id;
        EXPECT_EQ(box_of(d, id).height, box_of(fresh, id).height) << id;
    }
}

// Width and padding are not inherited, so changing them leaves a plain child alone. A changed
// color is inherited, and width:inherit or margin-left:inherit ties the child to the parent's
// value: margin:5px on the parent reaches the child through margin-left. In the last row only the
// height changes and the child inherits none of it, but with width:auto in the text it is restyled
// even so.
INSTANTIATE_TEST_SUITE_P(
    Cases, SelfOnlyRestyle,
    testing::Values(
        SelfOnlyCase{"own_width", "<div id=x style='OLD'><p id=c>y</p></div>", "width:10px",
                     "width:20px", false},
        SelfOnlyCase{"own_width_and_padding", "<div id=x style='OLD'><p id=c>y</p></div>",
                     "width:10px;padding:1px", "width:20px;padding:4px", false},
        SelfOnlyCase{"inherited_colour", "<div id=x style='OLD'><p id=c>y</p></div>",
                     "width:10px;color:red", "width:20px;color:blue", true},
        SelfOnlyCase{"child_inherits_width",
                     "<div id=x style='OLD'><p id=c style='width:inherit'>y</p></div>",
                     "width:10px", "width:20px", true},
        SelfOnlyCase{"child_inherits_margin",
                     "<div id=x style='OLD'><p id=c style='margin-left:inherit'>y</p></div>",
                     "width:10px;margin:1px", "width:10px;margin:5px", true},
        SelfOnlyCase{"width_keyword", "<div id=x style='OLD'><p id=c>y</p></div>",
                     "width:auto;height:5px", "width:auto;height:9px", true}),
    testing_support::case_name<SelfOnlyCase>);

struct WidthEditCase {
    const char* name;
    const char* body;  // an element with id x styled OLD, its child c and a box s after it
    const char* css;
    const char* before;
    const char* after;
    bool relaid_alone;  // the render tree is kept and only x is restyled
};

class WidthEdits : public ApplyPatchTest, public testing::WithParamInterface<WidthEditCase> {
  protected:
    Document create_with(std::string_view style) {
        // Done here by hand because the row's sheet has to go into create, and create_laid_out
        // does not take one.
        std::string body = GetParam().body;
        body.replace(body.find("OLD"), 3, style);
        Document d = create(body, GetParam().css);
        render_layout::layout_pass(d, context);
        return d;
    }
};

// With none of the optional fast paths switched on (the width path needs
// none of them): a width-only edit keeps the render tree and restyles the
// element alone (the child keeps a colour only its own restyle replaces),
// and whatever the path, the boxes end where a fresh build puts them.
TEST_P(WidthEdits, TakeTheWidthRelayoutOrTheFullRestyle) {
    const WidthEditCase& c = GetParam();
    Document d = create_with(c.before);
    const WebColor mark = WebColor::rgba(1, 2, 3);
    d.at(by_id(d, "c")).style.edit().color = mark;
    const uint64_t changes = d.render.tree_changes;
    uint8_t applied = 0;
    ASSERT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, c.before), c.after}}, applied),
        kPatchApplied);
    // The count and the mark are two signs of the same path: both must stay when relaid_alone is
    // true, and both must change when it is false.
    EXPECT_EQ(d.render.tree_changes == changes, c.relaid_alone);
    EXPECT_EQ(d.at(by_id(d, "c")).style->color == mark, c.relaid_alone);
    // Holds for every row: keeping the render tree does not keep the layout, as a new width has to
    // be laid out.
    EXPECT_EQ(d.layout_still_valid, 0);
    render_layout::layout_pass(d, context);
    Document fresh = create_with(c.after);
    // s stands after x, so its position shows whether the change reached the boxes around the
    // edited one.
    for (const char* id : {"x", "c", "s"}) expect_same_box(d, fresh, id);
}

// The width path takes px and percent values, here for blocks, an inline block, a float and a flex
// item. It is not taken when another declaration changes (padding from 3px to 6px), when the old
// width is calc() or auto, when the child inherits the width, or when x is inside a table cell. In
// the row with the important sheet width the path is taken although the width stays 60px under
// both texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, WidthEdits,
    testing::Values(
        WidthEditCase{"px_to_px",
                      "<div id=x style='OLD'><p id=c>some words to wrap</p></div><p id=s>y</p>", "",
                      "width:200px", "width:40px", true},
        WidthEditCase{"px_to_percent",
                      "<div id=x style='OLD'><p id=c>some words to wrap</p></div><p id=s>y</p>", "",
                      "width:40px", "width:50%", true},
        WidthEditCase{"beside_unchanged_padding",
                      "<div id=x style='OLD'><p id=c>some words</p></div><p id=s>y</p>", "",
                      "padding:3px;width:30px", "padding:3px;width:90px", true},
        WidthEditCase{"inline_block",
                      "<p><span id=x style='OLD'><b id=c>some words</b></span> <b id=s>y</b></p>",
                      "", "display:inline-block;width:30px", "display:inline-block;width:90px",
                      true},
        WidthEditCase{"float_beside_text",
                      "<div id=x style='OLD'><p id=c>a</p></div><p id=s>text that flows "
                      "beside the float</p>",
                      "", "float:left;width:30px", "float:left;width:120px", true},
        WidthEditCase{"flex_item",
                      "<div style='display:flex'><div id=x style='OLD'><p id=c>a "
                      "b</p></div><div id=s>z</div></div>",
                      "", "width:30px", "width:80px", true},
        WidthEditCase{"padding_changes_too",
                      "<div id=x style='OLD'><p id=c>some words</p></div><p id=s>y</p>", "",
                      "padding:3px;width:30px", "padding:6px;width:90px", false},
        WidthEditCase{"calc_width", "<div id=x style='OLD'><p id=c>a</p></div><p id=s>y</p>", "",
                      "width:calc(10px + 20px)", "width:90px", false},
        WidthEditCase{"from_auto", "<div id=x style='OLD'><p id=c>a</p></div><p id=s>y</p>", "",
                      "width:auto", "width:90px", false},
        WidthEditCase{"child_inherits_width",
                      "<div id=x style='OLD'><p id=c style='width:inherit'>a</p></div><p "
                      "id=s>y</p>",
                      "", "width:30px", "width:90px", false},
        // A sheet's important width wins over either text.
        WidthEditCase{"important_sheet_width",
                      "<div id=x style='OLD'><p id=c>some words</p></div><p id=s>y</p>",
                      "#x{width:60px !important}", "width:30px", "width:90px", true},
        WidthEditCase{"in_a_table",
                      "<table><tr><td><div id=x style='OLD'><p id=c>a "
                      "b</p></div></td><td id=s>z</td></tr></table>",
                      "", "width:30px", "width:90px", false}),
    testing_support::case_name<WidthEditCase>);

// The width relayout takes a batch only when every edit of it is a width
// edit: a text edit beside one sends the batch to the full restyle.
TEST_F(ApplyPatchTest, AWidthBatchKeepsTheTreeOnlyWithoutOtherEdits) {
    // c is inside a, and s comes last, so both a changed inner width and a moved following box are
    // visible.
    const char* body =
        "<div id=a style='width:30px'><p id=c>some words</p></div>"
        "<div id=b style='width:40px'>OLD</div><p id=s>y</p>";
    const struct {
        const char* name;
        const char* b_style;
        const char* text;
        bool kept;
    } cases[] = {
        {"two widths", "width:70px", "OLD", true},
        {"a width and a text", "width:40px", "longer text", false},
    };
    for (const auto& c : cases) {
        // Replacing OLD by itself leaves it in the document as ordinary text, so the hole has the
        // value OLD and can be edited below.
        Document d = create_laid_out(body, "OLD");
        const uint64_t changes = d.render.tree_changes;
        std::vector<HoleEdit> edits = {{hole_of(d, "width:30px"), "width:90px"}};
        // An edit is added only where the row differs from the built text. The second row keeps b
        // at 40px, so its batch is one width edit and one text edit.
        if (std::string_view(c.b_style) != "width:40px")
            edits.push_back({hole_of(d, "width:40px"), c.b_style});
        if (std::string_view(c.text) != "OLD") edits.push_back({hole_of(d, "OLD"), c.text});
        uint8_t applied = 0;
        ASSERT_EQ(apply_patch(d, options, edits, applied), kPatchApplied) << c.name;
        EXPECT_EQ(d.render.tree_changes == changes, c.kept) << c.name;
        render_layout::layout_pass(d, context);
        std::string after = body;
        // The 10 in both calls is the length of the declaration replaced, width:30px and
        // width:40px. In the second row b gets its own text back, so nothing changes there.
        after.replace(after.find("width:30px"), 10, "width:90px");
        after.replace(after.find("width:40px"), 10, c.b_style);
        Document fresh = create_laid_out(after, c.text);
        // y is compared too, because a new width can change the height the text takes and so move
        // what follows.
        for (const char* id : {"a", "b", "c", "s"}) {
            EXPECT_EQ(box_of(d, id).width, box_of(fresh, id).width) << c.name << " " << id;
            EXPECT_EQ(box_of(d, id).y, box_of(fresh, id).y) << c.name << " " << id;
        }
    }
}

struct StyleFastCase {
    const char* name;
    const char* body;  // holds one element with id e and style OLD
    const char* before;
    const char* after;
    bool kept;  // the render tree survives the edit
};

class StyleEditsOnTheKeptTree : public ApplyPatchTest,
                                public testing::WithParamInterface<StyleFastCase> {
  protected:
    Document create_with(std::string_view style) { return create_laid_out(GetParam().body, style); }
};

// Whatever the path, the edited element ends where a fresh build of the
// new text puts it.
TEST_P(StyleEditsOnTheKeptTree, KeepTheTreeOnlyWhenItsStructureStays) {
    options.render_item_fast_path = 1;
    const StyleFastCase& c = GetParam();
    Document d = create_with(c.before);
    const uint64_t changes = d.render.tree_changes;
    uint8_t applied = 0;
    ASSERT_EQ(
        apply_patch(d, options, std::vector<HoleEdit>{{hole_of(d, c.before), c.after}}, applied),
        kPatchApplied);
    EXPECT_EQ(d.render.tree_changes == changes, c.kept);
    render_layout::layout_pass(d, context);
    Document fresh = create_with(c.after);
    for (const char* id : {"e", "in"}) {
        // Only the vertical-align row has an element with id in; in the other bodies there is
        // nothing to look up.
        if (id == std::string_view("in") &&
            std::string_view(c.body).find("id=in") == std::string_view::npos)
            continue;
        expect_same_box(d, fresh, id);
    }
}

// Display and float change how the render tree is put together, so those edits build it anew,
// while a new width or margin on a block keeps it. The same property can go either way by element:
// margin from 1px to 9px keeps the tree on a div, but 1px to 4px on a table cell does not. Border
// edits are built anew as well, even the one that changes only border-left-width from 1px to 5px.
INSTANTIATE_TEST_SUITE_P(
    Cases, StyleEditsOnTheKeptTree,
    testing::Values(
        StyleFastCase{"block_width", "<div id=e style='OLD'>x</div><p>y</p>", "width: 30px",
                      "width: 60px", true},
        StyleFastCase{"block_margin", "<div id=e style='OLD'>x</div><p>y</p>", "margin: 1px",
                      "margin: 9px", true},
        StyleFastCase{"inline_padding", "<p>a <span id=e style='OLD'>x</span> b</p>",
                      "padding: 1px", "padding: 6px", true},
        StyleFastCase{"display", "<div id=e style='OLD'>x</div><p>y</p>", "display: block",
                      "display: inline", false},
        StyleFastCase{"float", "<div id=e style='OLD'>x</div><p>y</p>", "float: left",
                      "float: none", false},
        StyleFastCase{"border_top", "<div id=e style='OLD'>x</div><p>y</p>",
                      "border-top: 1px solid", "border-top: 7px solid", false},
        StyleFastCase{"cell_height", "<table><tr><td id=e style='OLD'>x</td></tr></table>",
                      "height: 10px", "height: 40px", false},
        StyleFastCase{"cell_margin", "<table><tr><td id=e style='OLD'>x</td></tr></table>",
                      "margin: 1px", "margin: 4px", false},
        // A cell's alignment is read by every table layout, not kept in the grid.
        StyleFastCase{"cell_vertical_align",
                      "<table><tr><td id=e style='OLD'><div "
                      "id=in>x</div></td><td>y<br>z<br>w</td></tr></table>",
                      "vertical-align: top", "vertical-align: bottom", true},
        StyleFastCase{"inline_letter_spacing", "<p>a <span id=e style='OLD'>x</span> b</p>",
                      "letter-spacing: 1px", "letter-spacing: 3px", true},
        // Only the patchable properties are laid out again on the kept tree.
        StyleFastCase{"font_size", "<div id=e style='OLD'>x</div><p>y</p>", "font-size: 10px",
                      "font-size: 20px", false},
        StyleFastCase{"border_left_width", "<div id=e style='OLD'>x</div><p>y</p>",
                      "border-left-style: solid; border-left-width: 1px",
                      "border-left-style: solid; border-left-width: 5px", false},
        // A text the plain map parser refuses is built anew.
        StyleFastCase{"width_beside_url", "<div id=e style='OLD'>x</div><p>y</p>",
                      "width: 30px; background-image: url(a.png)",
                      "width: 60px; background-image: url(a.png)", false}),
    [](const testing::TestParamInfo<StyleFastCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vireolay::patch
