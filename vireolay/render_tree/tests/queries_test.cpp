/*
 * Checks helpers that read or adjust a document already built: baselines, content extents and
 * fragment unions of render items, then declared styles, matched rules and the lists of parsed
 * sheets. Each test builds its own document through the fixture and finds elements or items by id.
 * The geometry tests then overwrite positions, sizes, lines or text in place and run no layout
 * afterwards, so their expected numbers follow from the values written by hand. The later tests
 * query the cascade's records, two of them after adding sheets to the finished document.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/style_queries.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

class QueryTest : public LayoutTest {
  protected:
    RenderItem& get(Document& d, RenderItemId id) { return render_arena::get(d.render, id); }
    // Sets one edge on each side, so that top_edges + height + bottom_edges is the distance from
    // the top of the margin box to the bottom of the border box. The top goes in as margin and the
    // bottom as border; other edges keep what creation gave them.
    void box(Document& d, RenderItemId id, float top_edges, float height, float bottom_edges) {
        RenderItem& r = get(d, id);
        r.margin.top = top_edges;
        r.size.height = height;
        r.border.bottom = bottom_edges;
    }
};

TEST_F(QueryTest, BaselinesByBoxKind) {
    // The radio type is in upper case, so the last expectation also needs the value to be matched
    // without regard to case.
    Document d = build(
        "<div id=o><div id=f style='float:left'></div><div id=a style='position:absolute'></div>"
        "<div id=e></div></div><div id=p><div id=c></div></div>"
        "<input id=r type=RADIO style='display:block'>");
    // All children floated, out of flow or without a line box: the bottom
    // of the border box.
    const RenderItemId o = item_of(d, "o");
    ASSERT_EQ(get(d, o).box_kind, BoxKind::BlockChildren);
    // Baselines are measured from the top of the margin box: 2 of margin, 10 of height and 3 of
    // border give 15.
    box(d, o, 2, 10, 3);
    EXPECT_FLOAT_EQ(render_tree::last_baseline(d, o), 15);
    // A block child's baseline, moved to the parent's margin box.
    const RenderItemId p = item_of(d, "p");
    const RenderItemId c = item_of(d, "c");
    ASSERT_EQ(get(d, p).box_kind, BoxKind::BlockChildren);
    box(d, p, 4, 30, 0);
    box(d, c, 1, 5, 0);
    get(d, c).pos.y = 7;
    get(d, c).line_layout->lines.push_back(LineRecord{0, 0, 0, 0, 5, 1, {}});
    // The margin of 1 plus the line's 5 less its 1 gives 5 from the top of c's margin box.
    EXPECT_FLOAT_EQ(render_tree::first_baseline(d, c), 1 + 5 - 1);
    // pos is the corner of the content box, so c's margin box starts at 7 - 1 = 6 inside p. Adding
    // c's own baseline of 5 and p's top margin of 4 gives 15.
    EXPECT_FLOAT_EQ(render_tree::first_baseline(d, p), 5 + 7 - 1 + 4);
    // A radio button without lines sits 2 px above its border box's bottom.
    // (The style of form controls makes the input a flex box; the rule is
    // that of an inline-content container.)
    const RenderItemId r = item_of(d, "r");
    get(d, r).box_kind = BoxKind::InlineContent;
    get(d, r).line_layout.emplace();
    // With a height of 13 and no edges set here, the bottom lies at 13 and the baseline at 13 - 2
    // = 11.
    box(d, r, 0, 13, 0);
    EXPECT_FLOAT_EQ(render_tree::last_baseline(d, r), 11);
}

TEST_F(QueryTest, TextAreaContentCountsATrailingNewline) {
    Document d = build(
        "<textarea id=t "
        "style='display:block;white-space:pre-wrap;line-height:10px'>ab\n</textarea>");
    const RenderItemId t = item_of(d, "t");
    RenderItem& item = get(d, t);
    ASSERT_TRUE(item.line_layout.has_value());
    ASSERT_FALSE(item.children.empty());
    // Three blank records carry no geometry of their own, so the extent must come from their count
    // and the line height: 3 x 10 = 30 before any extra line.
    item.line_layout->lines.assign(3, LineRecord{});
    Element& last = render_tree::element_of(d, item.children.back());
    last.kind = ElementKind::Space;
    last.text = "\n";
    last.style.edit().white_space = 4;
    // A last child that is a single newline adds one line: 30 + 10 = 40.
    EXPECT_FLOAT_EQ(render_tree::content_extent(d, t).height, 40);
    last.text = "\n\n";
    // Two newlines in one text do not match the trailing newline rule, so the extent falls back to
    // the three recorded lines.
    EXPECT_FLOAT_EQ(render_tree::content_extent(d, t).height, 30);
}

// Text items can be split into fragments, and the item's box is the union of theirs. The three
// items share one word element and are linked by hand, without line breaking.
TEST_F(QueryTest, FragmentUnionAndVerticalShift) {
    Document d = build("<div id=o>x</div>");
    const ElementId word = d.at(by_id(d, "o")).children.front();
    ASSERT_EQ(d.at(word).style->display, display_value::kInlineText);
    const RenderItemId text = render_tree::create(d, context, BoxKind::Text, word);
    const RenderItemId a = render_tree::create(d, context, BoxKind::Text, word);
    const RenderItemId b = render_tree::create(d, context, BoxKind::Text, word);
    get(d, a).pos = {10, 20};
    get(d, a).size = {5, 5};
    get(d, b).pos = {10.00005f, 19.99995f};
    get(d, b).size = {4.99999f, 5.00004f};
    get(d, text).fragments->fragments = {a, b};
    // An exact union would start at y = 19.99995 and be 5.00004 wide. EXPECT_FLOAT_EQ allows four
    // units in the last place, far less than that, so the fit has to absorb differences of this
    // size for 20 and 5 to come out.
    render_tree::fit_to_fragments(d, text);
    EXPECT_FLOAT_EQ(get(d, text).pos.x, 10);
    EXPECT_FLOAT_EQ(get(d, text).pos.y, 20);
    EXPECT_FLOAT_EQ(get(d, text).size.width, 5);
    EXPECT_FLOAT_EQ(get(d, text).size.height, 5);
    get(d, b).pos = {0, 30};
    // Now a covers x 10 to 15 and b x 0 to 5, while vertically they cover 20 to 25 and 30 to 35.
    // The gap between them belongs to the union, which makes it 15 by 15.
    render_tree::fit_to_fragments(d, text);
    EXPECT_NEAR(get(d, text).size.width, 15, 1e-4);
    EXPECT_NEAR(get(d, text).size.height, 15, 1e-4);
    // Shifting a text item moves its fragments.
    render_tree::shift_y(d, text, 2);
    EXPECT_FLOAT_EQ(get(d, text).pos.y, 22);
    EXPECT_FLOAT_EQ(get(d, a).pos.y, 22);
    EXPECT_FLOAT_EQ(get(d, b).pos.y, 32);
}

TEST_F(QueryTest, StyleQueriesOfEdits) {
    Document d = build(
        "<div id=p><span id=c style='background-color:inherit'></span></div><div id=q><b></b></div>"
        "<div id=v style='--x:1;width:5px'></div><div id=w style='--:1'></div>");
    EXPECT_FALSE(no_child_declares(d, by_id(d, "p")));
    EXPECT_TRUE(no_child_declares(d, by_id(d, "q")));
    // An element's own declarations do not count: c declares a background but has no children, so
    // the answer is true.
    EXPECT_TRUE(no_child_declares(d, by_id(d, "c")));
    const ElementId anon = create_anonymous_element(d, context, by_id(d, "q"), "display: block");
    // An anonymous element gets false even though nothing was added beneath it, so the answer does
    // not rest on its children alone.
    EXPECT_FALSE(no_child_declares(d, anon));
    EXPECT_TRUE(declares_custom_property(*names, d.at(by_id(d, "v")).declared));
    // A bare -- with no name after it is not a custom property.
    EXPECT_FALSE(declares_custom_property(*names, d.at(by_id(d, "w")).declared));
    EXPECT_TRUE(declared_width(d.at(by_id(d, "v")).declared).value.is_length());
    EXPECT_EQ(declared_width(d.at(by_id(d, "w")).declared).value.tag(), css_value::kNone);
    // Space, tab and newline are skipped but a carriage return is not, so the scan stops at index
    // 3, before the x.
    EXPECT_EQ(css_effects::skip_spaces(" \t\n\rx", 0), 3u);
    // When the text runs out, the result is its length.
    EXPECT_EQ(css_effects::skip_spaces("  ", 1), 2u);
}

TEST_F(QueryTest, MatchedRulesCompareAsSortedLists) {
    Document d = build("<p id=a class='x y'></p><p id=b class='x y'></p><p id=c class=x></p>",
                       ".y{} .x{} p{}");
    EXPECT_EQ(sorted_matched_rules(d, by_id(d, "a")), sorted_matched_rules(d, by_id(d, "b")));
    // c lacks class y, so the .y rule is absent from its list, while a and b match all three
    // author rules.
    EXPECT_NE(sorted_matched_rules(d, by_id(d, "a")), sorted_matched_rules(d, by_id(d, "c")));
}

// Document creation hands the master sheet and then every author sheet to
// the sheet parser; the author rules accumulate in order.
TEST_F(QueryTest, SheetsAccumulatePerOrigin) {
    Document d = build("<style>#b{width:30px}</style><div id=a></div><div id=b></div>",
                       "#a{width:10px} #b{width:20px}");
    EXPECT_FALSE(d.master_sheet.empty());
    // Two rules come from the head sheet and one from the style element in the body.
    EXPECT_EQ(d.author_sheet.size(), 3u);
    EXPECT_EQ(d.at(by_id(d, "a")).style->width.value, 10);
    EXPECT_EQ(d.at(by_id(d, "b")).style->width.value, 30);  // the later sheet wins the tie
    const size_t master = d.master_sheet.size();
    cascade::add_stylesheet(d, options, SheetOrigin::Author, "#a{height:1px}", "", nullptr);
    EXPECT_EQ(d.author_sheet.size(), 4u);
    EXPECT_EQ(d.master_sheet.size(), master);
    // A sheet added after creation continues the numbering, so its rules still win ties against
    // earlier ones of equal specificity.
    EXPECT_GT(d.author_sheet[3]->order, d.author_sheet[2]->order);
}

TEST_F(QueryTest, SheetMediaRecordsAreKeptOnce) {
    Document d = build("<style media='screen'>#a{width:1px}</style><div id=a></div>");
    const size_t before = d.rule_media.size();
    cascade::add_stylesheet(d, options, SheetOrigin::Author, "#a{height:1px}", "", nullptr);
    EXPECT_EQ(d.rule_media.size(), before);  // a sheet without media reports nothing
    cascade::add_stylesheet(d, options, SheetOrigin::Author, "@media screen { #a{height:2px} }", "",
                            nullptr);
    const size_t with_block = d.rule_media.size();
    // One media block adds one record, on top of those left by the media attribute of the style
    // element.
    EXPECT_EQ(with_block, before + 1);
    std::vector<const void*> seen;
    for (const auto& record : d.rule_media) {
        // Records are compared by address: the same object must not be listed twice.
        EXPECT_EQ(std::count(seen.begin(), seen.end(), record.get()), 0);
        seen.push_back(record.get());
    }
}

}  // namespace
}  // namespace vireolay
