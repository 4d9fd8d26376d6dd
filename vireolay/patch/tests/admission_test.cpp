#include <gtest/gtest.h>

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
  EXPECT_EQ(classify_style_text_change(GetParam().old_text, GetParam().new_text), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(
    StyleText, ClassifyCases,
    testing::Values(ClassifyCase{"colour", "color: red", "color: blue", kChangeColour},
                    ClassifyCase{"added_other_name", "color: red", "color: red; width: 5px",
                                 kChangeAnything},
                    ClassifyCase{"same_in_other_order", "color: red; fill: x", "fill: x;color:red",
                                 kChangeNothing},
                    ClassifyCase{"ignored_background", "background: red", "background: blue",
                                 kChangeNothing},
                    ClassifyCase{"paint_beats_colour", "color: red; fill: a", "color: blue; fill: b",
                                 kChangePaint},
                    ClassifyCase{"removed_paint", "stroke: red", "", kChangePaint},
                    ClassifyCase{"other_beats_paint", "fill: a; top: 1px", "fill: b", kChangeAnything},
                    ClassifyCase{"later_declaration_wins", "color: red; color: blue", "color: blue",
                                 kChangeNothing},
                    ClassifyCase{"names_in_any_case", "COLOR: red", "color: red", kChangeNothing},
                    ClassifyCase{"semicolon_inside_function", "background: url(a;b)",
                                 "background: url(a;c)", kChangeNothing}),
    [](const testing::TestParamInfo<ClassifyCase>& info) { return std::string(info.param.name); });

// A container that splits text at every space byte, each space a run of
// its own.
void split_at_spaces(void*, std::string_view text, void* sink_context, TextPieceSink sink) {
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      if (i > start) sink(sink_context, text.substr(start, i - start), false);
      if (i < text.size()) sink(sink_context, text.substr(i, 1), true);
      start = i + 1;
    }
  }
}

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
  const Document d = build("<p id=p>a b</p><p id=c>a<!--x--></p><ul><li id=li>x</li></ul><p id=e></p>");
  std::vector<ElementId> out;
  const ElementId p = by_id(d, "p");
  ASSERT_TRUE(collect_text_children(d, 1, 1, p, out));
  ASSERT_EQ(out.size(), 3u);  // the element and its two text children, not the space
  EXPECT_EQ(out[0], p);
  EXPECT_EQ(d.at(out[1]).text, "a");
  EXPECT_EQ(d.at(out[2]).text, "b");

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
  const std::vector<ElementId> nodes = d.at(by_id(d, "p")).children;
  ASSERT_EQ(nodes.size(), 3u);
  std::vector<std::string> out;
  ASSERT_TRUE(match_text_pieces(d, options, nodes, "one two", out));
  EXPECT_EQ(out, (std::vector<std::string>{"one", " ", "two"}));

  // Two spaces give four runs; one word gives one; a text cut at NUL.
  EXPECT_FALSE(match_text_pieces(d, options, nodes, "one  two", out));
  EXPECT_FALSE(match_text_pieces(d, options, nodes, "one", out));
  EXPECT_TRUE(match_text_pieces(d, options, nodes, std::string_view("x y\0 z", 6), out));
  EXPECT_EQ(out, (std::vector<std::string>{"x", " ", "y"}));

  EXPECT_FALSE(match_text_pieces(d, options, {}, "a b", out));
  PatchOptions off = options;
  off.split_text_edits = 0;
  EXPECT_FALSE(match_text_pieces(d, off, nodes, "one two", out));
}

TEST_F(EditAdmissionTest, ChangedSpaceOrOtherParentIsRefused) {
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
  nodes[2] = d.at(by_id(d, "q")).children.at(0);
  EXPECT_FALSE(match_text_pieces(d, options, nodes, "x y", out));
}

TEST_F(EditAdmissionTest, ResetsListedOrAllPlacements) {
  Document d = build("<div id=a style='height:10px'></div><div id=b style='height:20px'></div>");
  render_tree::layout_pass(d, context);
  const RenderItemId a = item_of(d, "a");
  const RenderItemId b = item_of(d, "b");
  ASSERT_GT(render_arena::get(d.render, b).pos.y, 0.f);

  // A stale listed entry is skipped.
  RenderItemId stale = a;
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
  element_changed(d, true, by_id(d, "a"));
  reset_render_item_caches(d, false);
  EXPECT_EQ(render_arena::get(d.render, a).size.height, 0.f);
  EXPECT_EQ(render_arena::get(d.render, a).size.width, 0.f);
  EXPECT_EQ(render_arena::get(d.render, b).size.height, 0.f);  // a sibling under the marked parent
  render_tree::layout_pass(d, context);
  EXPECT_EQ(render_arena::get(d.render, a).size.height, 10.f);
  EXPECT_EQ(border_box(d, "b").y, 10.f);
  EXPECT_EQ(border_box(d, "b").height, 20.f);
}

// After the full reset the next layout gives every box again, also inside
// a subtree whose root answers from its cached layout.
TEST_F(EditAdmissionTest, FullResetKeepsWhatTheNextLayoutDoesNotPlace) {
  Document d = build("<div id=c style='overflow:hidden'><div id=i style='height:10px'></div></div><p id=p>x</p>",
                     "p { margin: 3px }");
  render_tree::layout_pass(d, context);
  const Rect inner = border_box(d, "i");
  ASSERT_GT(inner.width, 0.f);
  // With an edited element marked, and with nothing marked at all (the
  // root item could answer from its cache).
  for (const bool marked : {true, false}) {
    if (marked) element_changed(d, true, by_id(d, "p"));
    reset_render_item_caches(d, false);
    render_tree::layout_pass(d, context);
    EXPECT_EQ(border_box(d, "i").y, inner.y) << marked;
    EXPECT_EQ(border_box(d, "i").height, 10.f) << marked;
    EXPECT_EQ(border_box(d, "i").width, inner.width) << marked;
  }
}

}  // namespace
}  // namespace vireolay::patch
