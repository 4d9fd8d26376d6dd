/*
 * Checks the functions that decide which edits can take a short path, from comparing two style
 * texts to matching new text with existing text nodes. The style tests are tables of texts with no
 * document behind them. The later tests build a small document with a fixture whose container
 * splits text at spaces, so the number and kind of text nodes is known beforehand. The last two
 * lay a document out, reset cached placements and lay it out again, to show that what the reset
 * drops comes back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vireolay/patch/admission.h"
#include "vireolay/render_layout/render_layout.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay::patch {
namespace {

struct ClassifyCase {
    const char* name;
    const char* old_text;
    const char* new_text;
    ChangeLevel level;
};

class ClassifyCases : public testing::TestWithParam<ClassifyCase> {};

TEST_P(ClassifyCases, GivesTheLevel) {
    EXPECT_EQ(classify_style_text_change(GetParam().old_text, GetParam().new_text),
              GetParam().level);
}

// The strongest changed declaration decides for the whole text: a changed fill outranks a changed
// color, and a removed top outranks a changed fill. Names are compared with their final values, so
// order, spacing and the letter case of names do not count, and of two declarations of color the
// last one is used. A removal is a change too: stroke: red against an empty text gives
// kChangePaint.
INSTANTIATE_TEST_SUITE_P(
    StyleText, ClassifyCases,
    testing::Values(
        ClassifyCase{"colour", "color: red", "color: blue", kChangeColour},
        ClassifyCase{"added_other_name", "color: red", "color: red; width: 5px", kChangeAnything},
        ClassifyCase{"same_in_other_order", "color: red; fill: x", "fill: x;color:red",
                     kChangeNothing},
        ClassifyCase{"ignored_background", "background: red", "background: blue", kChangeNothing},
        ClassifyCase{"paint_beats_colour", "color: red; fill: a", "color: blue; fill: b",
                     kChangePaint},
        ClassifyCase{"removed_paint", "stroke: red", "", kChangePaint},
        ClassifyCase{"other_beats_paint", "fill: a; top: 1px", "fill: b", kChangeAnything},
        ClassifyCase{"later_declaration_wins", "color: red; color: blue", "color: blue",
                     kChangeNothing},
        ClassifyCase{"names_in_any_case", "COLOR: red", "color: red", kChangeNothing},
        ClassifyCase{"semicolon_inside_function", "background: url(a;b)", "background: url(a;c)",
                     kChangeNothing},
        ClassifyCase{"semicolon_inside_quotes", "color: red; content: 'x;y'",
                     "color: red; content: 'x;y'", kChangeNothing},
        ClassifyCase{"quoted_value_changed", "content: 'x;y'", "content: 'x;z'", kChangeAnything}),
    [](const testing::TestParamInfo<ClassifyCase>& info) { return std::string(info.param.name); });

TEST(SplitDeclarations, CutsAtSemicolonsOutsideQuotesAndParentheses) {
    using List = std::vector<StyleDeclaration>;
    // Values are trimmed of spaces, tabs and line feeds, but a carriage return stays in the value.
    // Names become lower case except custom properties: Opacity turns into opacity while --My-Var
    // is kept. Empty pieces between semicolons are dropped, whereas a piece without a colon stays
    // as a name with an empty value.
    const struct {
        const char* text;
        List declarations;
    } cases[] = {
        {"a:b;;  ;c", List{{"a", "b"}, {"c", ""}}},
        {"content: 'x;y'; color : red", List{{"content", "'x;y'"}, {"color", "red"}}},
        {"content: \"a';b\"", List{{"content", "\"a';b\""}}},
        {"background: url(a;b) ; top:1px", List{{"background", "url(a;b)"}, {"top", "1px"}}},
        {"Opacity:\t0.5\n", List{{"opacity", "0.5"}}},
        {"--My-Var: 1", List{{"--My-Var", "1"}}},
        {"x: a\r", List{{"x", "a\r"}}},
        {"", List{}},
    };
    for (const auto& c : cases) EXPECT_EQ(split_declarations(c.text), c.declarations) << c.text;
}

struct StyleChangeCase {
    const char* name;
    const char* old_text;
    const char* new_text;
    bool width_only;
    bool equivalent;
    bool avoids_custom;
};

class StyleChangeCases : public testing::TestWithParam<StyleChangeCase> {};

TEST_P(StyleChangeCases, AreClassified) {
    const StyleChangeCase& c = GetParam();
    EXPECT_EQ(is_width_only_change(c.old_text, c.new_text), c.width_only);
    EXPECT_EQ(is_equivalent_style(true, c.old_text, c.new_text), c.equivalent);
    // With the leading switch off the answer is no for every row, also for the
    // ignored_declarations row that passes with it on.
    EXPECT_FALSE(is_equivalent_style(false, c.old_text, c.new_text));
    EXPECT_EQ(change_avoids_custom_properties(c.old_text, c.new_text), c.avoids_custom);
}

// A width-only change needs a single width on both sides with a plain value: 10px to 50% passes,
// while calc(), two values, -5px and a repeated width do not. A url() or a comment refuses the
// text even when it is unchanged. A custom property spoils the third answer only when its value
// changes. The counter row has two identical texts and still gets no from all three functions.
INSTANTIATE_TEST_SUITE_P(
    StyleText, StyleChangeCases,
    testing::Values(
        StyleChangeCase{"width_px_to_percent", "width:10px;color:red", "width:50%;color:red", true,
                        false, true},
        StyleChangeCase{"width_and_colour", "width:10px;color:red", "width:50%;color:blue", false,
                        false, true},
        StyleChangeCase{"width_in_calc", "width:10px", "width:calc(10px + 1%)", false, false, true},
        StyleChangeCase{"width_of_two_values", "width:10px", "width:10px 5px", false, false, true},
        StyleChangeCase{"negative_width", "width:10px", "width:-5px", false, false, true},
        StyleChangeCase{"width_twice", "width:1px;width:2px", "width:3px", false, false, true},
        StyleChangeCase{"ignored_declarations", "background-color:red;-vl-anim:a",
                        "background-color:blue", false, true, true},
        StyleChangeCase{"custom_property_changed", "--a:1;color:red", "--a:2;color:red", false,
                        false, false},
        StyleChangeCase{"custom_property_kept_around_a_change", "--a:1;color:red",
                        "--a:1;color:blue", false, false, true},
        StyleChangeCase{"url_is_never_cheap", "width:1px;background:url(a)",
                        "width:2px;background:url(a)", false, false, true},
        StyleChangeCase{"comment_is_never_cheap", "width:1px/*x*/", "width:2px/*x*/", false, false,
                        true},
        StyleChangeCase{"counter_is_never_cheap", "counter-reset:a", "counter-reset:a", false,
                        false, false}),
    [](const testing::TestParamInfo<StyleChangeCase>& info) {
        return std::string(info.param.name);
    });

// Only new values of opacity, background-color and transform, with no
// property removed and nothing to substitute, are applied property by
// property; the edit names the changed properties and their declarations.
TEST(PaintOnlyChange, TakesOnlyTheThreePropertiesAndNamesThem) {
    const std::shared_ptr<StringTable> names = string_id::new_table();
    // In the second row color is the same on both sides and drops out, while the two changed
    // declarations are written out without spaces. Refused rows expect an empty list and an empty
    // text. Reasons to refuse are a removed color, no change at all, an added color, a background
    // that is present though unchanged, and a comment, url(), !important or var() in one of the
    // texts.
    const struct {
        const char* old_text;
        const char* new_text;
        bool paint_only;
        std::vector<const char*> changed;
        const char* text;
    } cases[] = {
        {"opacity:0.5", "opacity:0.7", true, {"opacity"}, "opacity:0.7;"},
        {"color:red;Opacity:1",
         "color:red; opacity : 0.5; transform:none",
         true,
         {"opacity", "transform"},
         "opacity:0.5;transform:none;"},
        {"", "background-color:blue", true, {"background-color"}, "background-color:blue;"},
        {"color:red;opacity:0.5", "opacity:0.7", false, {}, ""},
        {"opacity:0.5", "opacity:0.5", false, {}, ""},
        {"opacity:0.5", "opacity:0.7;color:red", false, {}, ""},
        {"background:red", "background:red;opacity:0", false, {}, ""},
        {"opacity:0.5", "opacity:0.7/*x*/", false, {}, ""},
        {"background-color:red", "background-color:url(a)", false, {}, ""},
        {"opacity:0.5", "opacity:0.7 !important", false, {}, ""},
        {"opacity:var(--a)", "opacity:0.7", false, {}, ""},
        {"Opacity_x:1", "opacity:0.7", false, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.old_text) + " -> " + c.new_text);
        StyleEdit edit;
        EXPECT_EQ(is_paint_only_change(true, *names, c.old_text, c.new_text, edit), c.paint_only);
        std::vector<std::string> changed;
        for (const StringId id : edit.changed_properties)
            changed.push_back(*string_id::resolve(*names, id));
        EXPECT_EQ(changed, std::vector<std::string>(c.changed.begin(), c.changed.end()));
        EXPECT_EQ(edit.text, c.text);
        StyleEdit refused;
        EXPECT_FALSE(is_paint_only_change(false, *names, c.old_text, c.new_text, refused));
    }
}

TEST(StyleMap, CutsAtEverySemicolon) {
    StyleDeclarationMap map;
    // The blank pieces are skipped, names are trimmed and put in lower case, and the second color
    // replaces the first, so red does not appear in the map.
    ASSERT_TRUE(parse_style_map(" Color : red ;;  \t; top:1px; color: blue", map));
    EXPECT_EQ(map, (StyleDeclarationMap{{"color", "blue"}, {"top", "1px"}}));
    // The first text has a piece without a colon; the others hold a quoted string, a url(), a
    // comment or braces. split_declarations takes quotes and parentheses, so the two parsers do
    // not accept the same texts.
    for (const char* refused :
         {"color:red;bare", "content:'x'", "background:url(a)", "a:b/*c*/", "a:{b}"}) {
        StyleDeclarationMap m;
        EXPECT_FALSE(parse_style_map(refused, m)) << refused;
    }
}

TEST(PatchableProperties, FollowTheTableAndTheSwitches) {
    // The two switches change the answer by property: margin-top is patchable with both off but
    // not with the first one on, while width stays patchable then. align-self passes with both on,
    // and font-size is refused even with both off.
    EXPECT_TRUE(is_patchable_property(false, false, "margin-top"));
    EXPECT_FALSE(is_patchable_property(true, false, "margin-top"));
    EXPECT_FALSE(is_patchable_property(false, true, "padding"));
    EXPECT_FALSE(is_patchable_property(true, false, "left"));
    EXPECT_TRUE(is_patchable_property(true, false, "width"));
    EXPECT_FALSE(is_patchable_property(false, true, "min-height"));
    EXPECT_TRUE(is_patchable_property(true, true, "align-self"));
    EXPECT_FALSE(is_patchable_property(false, false, "font-size"));
}

// A container that splits text at every space byte, each space a run of
// its own.
void split_at_spaces(void*, std::string_view text, void* sink_context, TextPieceSink sink) {
    size_t start = 0;
    // Runs one step past the last byte so that the final word is handed over as well. For "a b" it
    // gives a and the space at i = 1, then b at i = 3.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            // The check keeps empty words out, so two spaces in a row give two space runs with
            // nothing between them.
            if (i > start) sink(sink_context, text.substr(start, i - start), false);
            if (i < text.size()) sink(sink_context, text.substr(i, 1), true);
            start = i + 1;
        }
    }
}

// The container operations are copied into the fixture and the container points at that copy, so a
// test can put in its own split_text after construction and later calls see it.
class EditAdmissionTest : public testing_support::LayoutTest {
  protected:
    EditAdmissionTest() {
        ops = testing_support::TestContainer::kOps;
        ops.split_text = split_at_spaces;
        container.ops = &ops;
        options.split_text_edits = 1;
    }
    DocumentContainerOps ops{};
};

TEST_F(EditAdmissionTest, CollectsOnlyAllTextChildren) {
    const Document d =
        build("<p id=p>a b</p><p id=c>a<!--x--></p><ul><li id=li>x</li></ul><p id=e></p>");
    std::vector<ElementId> out;
    const ElementId p = by_id(d, "p");
    ASSERT_TRUE(collect_text_children(d, 1, 1, p, out));
    ASSERT_EQ(out.size(), 3u);  // the element and its two text children, not the space
    EXPECT_EQ(out[0], p);
    EXPECT_EQ(d.at(out[1]).text, "a");
    EXPECT_EQ(d.at(out[2]).text, "b");

    // The first two calls turn off one switch each, on the element accepted above; the other three
    // keep both switches on and vary the element. All five share the list, which must end empty,
    // so a refusal leaves nothing half collected.
    std::vector<ElementId> none;
    EXPECT_FALSE(collect_text_children(d, 0, 1, p, none));
    EXPECT_FALSE(collect_text_children(d, 1, 0, p, none));
    EXPECT_FALSE(collect_text_children(d, 1, 1, by_id(d, "c"), none));
    EXPECT_FALSE(collect_text_children(d, 1, 1, by_id(d, "li"), none));
    EXPECT_FALSE(collect_text_children(d, 1, 1, by_id(d, "e"), none));
    EXPECT_TRUE(none.empty());
}

TEST_F(EditAdmissionTest, MatchesNewTextToTheTextNodes) {
    const Document d = build("<p id=p>a b</p>");
    // Three nodes, word, space and word, because the fixture's splitter makes each space a run of
    // its own. New text has to fall into the same runs to be accepted.
    const std::vector<ElementId> nodes = d.at(by_id(d, "p")).children;
    ASSERT_EQ(nodes.size(), 3u);
    std::vector<std::string> out;
    ASSERT_TRUE(match_text_pieces(d, options, nodes, "one two", out));
    EXPECT_EQ(out, (std::vector<std::string>{"one", " ", "two"}));

    // Two spaces give four runs; one word gives one; a text cut at NUL.
    EXPECT_FALSE(match_text_pieces(d, options, nodes, "one  two", out));
    EXPECT_FALSE(match_text_pieces(d, options, nodes, "one", out));
    // The length is given by hand, since a view made from the literal alone would end at the NUL
    // and the function would not get the bytes after it.
    EXPECT_TRUE(match_text_pieces(d, options, nodes, std::string_view("x y\0 z", 6), out));
    EXPECT_EQ(out, (std::vector<std::string>{"x", " ", "y"}));

    EXPECT_FALSE(match_text_pieces(d, options, {}, "a b", out));
    PatchOptions off = options;
    off.split_text_edits = 0;
    EXPECT_FALSE(match_text_pieces(d, off, nodes, "one two", out));
}

TEST_F(EditAdmissionTest, ChangedSpaceOrOtherParentIsRefused) {
    // Marks the middle byte as a space whatever it is, so a tab gives the same number and kinds of
    // runs as a blank, and only the byte itself can cause the refusal.
    ops.split_text = [](void*, std::string_view text, void* sink_context, TextPieceSink sink) {
        // Splits a "w<space>w" text around its middle byte, whatever it is.
        if (text.size() != 3) return sink(sink_context, text, false);
        sink(sink_context, text.substr(0, 1), false);
        sink(sink_context, text.substr(1, 1), true);
        sink(sink_context, text.substr(2, 1), false);
    };
    const Document d = build("<p id=p>a b</p><p id=q>c</p>");
    std::vector<ElementId> nodes = d.at(by_id(d, "p")).children;
    ASSERT_EQ(nodes.size(), 3u);
    std::vector<std::string> out;
    EXPECT_TRUE(match_text_pieces(d, options, nodes, "x y", out));
    EXPECT_FALSE(match_text_pieces(d, options, nodes, "x\ty", out));  // a different space
    // The last node now comes from the other paragraph; the list still has three text nodes, but
    // they no longer share a parent.
    nodes[2] = d.at(by_id(d, "q")).children.at(0);
    EXPECT_FALSE(match_text_pieces(d, options, nodes, "x y", out));
}

TEST_F(EditAdmissionTest, ResetsListedOrAllPlacements) {
    Document d = build("<div id=a style='height:10px'></div><div id=b style='height:20px'></div>");
    render_layout::layout_pass(d, context);
    const RenderItemId a = item_of(d, "a");
    const RenderItemId b = item_of(d, "b");
    // Guards the later checks for 0: if b started at 0 they would pass without a reset.
    ASSERT_GT(render_arena::get(d.render, b).pos.y, 0.f);

    // A stale listed entry is skipped.
    RenderItemId stale = a;
    // A changed generation makes the id no longer match the item, so a must keep its height of 10
    // below.
    stale.generation += 1;
    d.render.relayout_queue = {stale, b};
    reset_render_item_caches(d, true);
    EXPECT_TRUE(d.render.relayout_queue.empty());
    EXPECT_EQ(render_arena::get(d.render, b).pos.y, 0.f);
    EXPECT_EQ(render_arena::get(d.render, b).size.height, 0.f);
    EXPECT_EQ(render_arena::get(d.render, a).size.height, 10.f);

    // The full walk resets what the next layout places again: nothing while
    // every item keeps its layout, then the children of the marked items.
    d.render.relayout_queue = {b};
    reset_render_item_caches(d, false);
    EXPECT_EQ(d.render.relayout_queue.size(), 1u);  // untouched by the full walk
    EXPECT_EQ(render_arena::get(d.render, a).size.height, 10.f);
    d.render.relayout_queue.clear();
    // Marking a is what makes the full walk act. The reset reaches b too, so both heights are 0
    // until the layout below gives 10 and 20 back.
    element_changed(d, true, by_id(d, "a"));
    reset_render_item_caches(d, false);
    EXPECT_EQ(render_arena::get(d.render, a).size.height, 0.f);
    EXPECT_EQ(render_arena::get(d.render, a).size.width, 0.f);
    EXPECT_EQ(render_arena::get(d.render, b).size.height,
              0.f);  // a sibling under the marked parent
    render_layout::layout_pass(d, context);
    EXPECT_EQ(render_arena::get(d.render, a).size.height, 10.f);
    EXPECT_EQ(border_box(d, "b").y, 10.f);
    EXPECT_EQ(border_box(d, "b").height, 20.f);
}

// After the full reset the next layout gives every box again, also inside
// a subtree whose root answers from its cached layout.
TEST_F(EditAdmissionTest, FullResetKeepsWhatTheNextLayoutDoesNotPlace) {
    Document d = build(
        "<div id=c style='overflow:hidden'><div id=i style='height:10px'></div></div><p id=p>x</p>",
        "p { margin: 3px }");
    render_layout::layout_pass(d, context);
    // Read before any reset, as the value both rounds are compared with. Its width must be above
    // 0, or a box left at 0 would pass the width check.
    const Rect inner = border_box(d, "i");
    ASSERT_GT(inner.width, 0.f);
    // With an edited element marked, and with nothing marked at all (the
    // root item could answer from its cache).
    for (const bool marked : {true, false}) {
        if (marked) element_changed(d, true, by_id(d, "p"));
        reset_render_item_caches(d, false);
        render_layout::layout_pass(d, context);
        EXPECT_EQ(border_box(d, "i").y, inner.y) << marked;
        EXPECT_EQ(border_box(d, "i").height, 10.f) << marked;
        EXPECT_EQ(border_box(d, "i").width, inner.width) << marked;
    }
}

}  // namespace
}  // namespace vireolay::patch
