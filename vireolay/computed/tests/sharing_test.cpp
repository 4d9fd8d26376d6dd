#include "vireolay/computed/tests/fixture.h"

namespace vireolay {
namespace {

using testing_support::rgb;

class SharingTest : public testing_support::StyleTest {
  protected:
    // The element boxes under `parent` in order.
    static std::vector<ElementId> boxes(const Document& d, ElementId parent) {
        std::vector<ElementId> out;
        for (const ElementId c : d.at(parent).children) {
            if (is_element_box(d.at(c).kind)) out.push_back(c);
        }
        return out;
    }
};

TEST_F(SharingTest, SiblingsWithTheSameRulesShareOneStyle) {
    Document d = create(
        "<style>.x { color: red }</style><div id=p><div class=x></div><div class=x></div></div>");
    const std::vector<ElementId> kids = boxes(d, by_id(d, "p"));
    ASSERT_EQ(kids.size(), 2u);
    const uint64_t first = d.at(kids[0]).style->style_serial;
    EXPECT_EQ(d.at(kids[1]).style->style_serial, first);
    EXPECT_EQ(d.at(kids[1]).style->color, rgb(255, 0, 0));
    // The second element copied the style: the counter moved once for both.
    EXPECT_EQ(d.style_serial_counter, first);

    // An attribute change that leaves the element unable to share computes it
    // again with a serial of its own.
    Document::set_attribute(d, *names, kids[1], "title", "t");
    computed::compute_element_style(d, options, kids[1]);
    EXPECT_NE(d.at(kids[1]).style->style_serial, first);
    EXPECT_EQ(d.at(kids[1]).style->color, rgb(255, 0, 0));
    // A class change gives other matched rules and so another key.
    Document::set_attribute(d, *names, kids[0], "class", "y");
    d.at(kids[0]).matched_rules.clear();
    computed::compute_element_style(d, options, kids[0]);
    EXPECT_NE(d.at(kids[0]).style->style_serial, first);
}

TEST_F(SharingTest, ElementsThatMayDifferNeverShare) {
    struct Case {
        std::string_view second;  // the attributes of the second sibling
        bool shares;
    };
    const Case cases[] = {
        {"class=x data-k=1", true},
        {"class=x title=t", false},
        {"class=x style='color: blue'", false},
        {"class=x id=q", true},  // no rule uses ids
    };
    for (const Case& c : cases) {
        const Document d = create("<style>.x { color: red }</style><div id=p><b class=x></b><b " +
                                  std::string(c.second) + "></b></div>");
        const std::vector<ElementId> kids = boxes(d, by_id(d, "p"));
        EXPECT_EQ(d.at(kids[0]).style->style_serial == d.at(kids[1]).style->style_serial, c.shares)
            << c.second;
    }
    // Once a rule can see ids, an element with one computes alone.
    const Document ids = create(
        "<style>.x { color: red } #none { color: blue }</style><div id=p><b class=x id=a></b><b "
        "class=x id=b></b></div>");
    const std::vector<ElementId> kids = boxes(ids, by_id(ids, "p"));
    EXPECT_NE(ids.at(kids[0]).style->style_serial, ids.at(kids[1]).style->style_serial);
    // A var() value disqualifies even when it resolves.
    const Document var =
        create("<style>b { --c: red; color: var(--c) }</style><div id=p><b></b><b></b></div>");
    const std::vector<ElementId> vk = boxes(var, by_id(var, "p"));
    EXPECT_NE(var.at(vk[0]).style->style_serial, var.at(vk[1]).style->style_serial);
    EXPECT_EQ(var.at(vk[1]).style->color, rgb(255, 0, 0));
}

// Elements with the same rules and the same style text (a script's boxes,
// each written with a style text of its own) compute one style between them;
// each still holds the text's declarations and the sheets' from before it.
TEST_F(SharingTest, ElementsWithTheSameStyleTextShareOneStyle) {
    const Document d = create(
        "<style>b { color: red }</style><div id=p>"
        "<b style='width: 5px'></b><b data-k=1 style='width: 5px'></b><b style='width: 6px'></b>"
        "<b></b><b style='--w: 5px; width: var(--w)'></b><b style='--w: 5px; width: "
        "var(--w)'></b><b title=t style='width: 5px'></b></div>");
    const std::vector<ElementId> kids = boxes(d, by_id(d, "p"));
    ASSERT_EQ(kids.size(), 7u);
    const auto shared = [&](size_t a, size_t b) {
        return d.at(kids[a]).style.same_record(d.at(kids[b]).style);
    };
    EXPECT_TRUE(shared(0, 1));
    EXPECT_FALSE(shared(1, 2));  // another text
    EXPECT_FALSE(shared(0, 3));  // no text
    EXPECT_FALSE(shared(4, 5));  // a var() of the text
    EXPECT_FALSE(shared(0, 6));  // an attribute the key does not hold
    const auto width = string_id::intern(*names, "width");
    const auto color = string_id::intern(*names, "color");
    for (const size_t i : {0, 1, 2, 4, 5}) {
        const Element& e = d.at(kids[i]);
        EXPECT_EQ(e.style->width.value, i == 2 ? 6.0f : 5.0f) << i;
        EXPECT_EQ(e.style->color, rgb(255, 0, 0)) << i;
        EXPECT_TRUE(e.declared.declarations.contains(width)) << i;
        EXPECT_EQ(e.base_saved, 1) << i;
        EXPECT_TRUE(e.base_declared.declarations.contains(color)) << i;
        EXPECT_FALSE(e.base_declared.declarations.contains(width)) << i;
    }
}

TEST_F(SharingTest, ChildrenOfSharedParentsShareInTurn) {
    const Document d = create("<div id=p><ul><li></li></ul><ul><li></li></ul></div>");
    const std::vector<ElementId> lists = boxes(d, by_id(d, "p"));
    const ElementId a = boxes(d, lists[0])[0];
    const ElementId b = boxes(d, lists[1])[0];
    EXPECT_EQ(d.at(a).style->style_serial, d.at(b).style->style_serial);
}

// The text pieces of an element, in order.
std::vector<ElementId> pieces_under(const Document& d, ElementId parent) {
    std::vector<ElementId> out;
    for (const ElementId c : d.at(parent).children) {
        const ElementKind k = d.at(c).kind;
        if (k == ElementKind::Text || k == ElementKind::Space) out.push_back(c);
    }
    return out;
}

TEST_F(SharingTest, TextPiecesOfOneParentHoldOneRecord) {
    Document d = create(
        "<p id=p style='color: red'>one two three</p><p id=q style='color: blue'>four five</p>");
    const std::vector<ElementId> p = pieces_under(d, by_id(d, "p"));
    const std::vector<ElementId> q = pieces_under(d, by_id(d, "q"));
    ASSERT_EQ(p.size(), 5u);
    ASSERT_EQ(q.size(), 3u);
    for (const ElementId t : p) {
        EXPECT_TRUE(d.at(t).style.same_record(d.at(p[0]).style));
        EXPECT_EQ(d.at(t).style->color, rgb(255, 0, 0));
        EXPECT_EQ(d.at(t).style->display, display_value::kInlineText);
    }
    for (const ElementId t : q) EXPECT_EQ(d.at(t).style->color, rgb(0, 0, 255));
    EXPECT_FALSE(d.at(q[0]).style.same_record(d.at(p[0]).style));

    // A restyle of the parent reaches every piece; none keeps the old record.
    const ElementId parent = by_id(d, "p");
    Document::set_attribute(d, *names, parent, "style", "color: lime");
    computed::compute_styles(d, options, parent, true);
    for (const ElementId t : p) {
        EXPECT_EQ(d.at(t).style->color, rgb(0, 255, 0));
        EXPECT_TRUE(d.at(t).style.same_record(d.at(p[0]).style));
    }
    for (const ElementId t : q) EXPECT_EQ(d.at(t).style->color, rgb(0, 0, 255));
}

TEST_F(SharingTest, WritingToASharedStyleLeavesItsOtherHoldersAlone) {
    Document d = create(
        "<style>.x { color: red }</style><div id=p><b class=x></b><b class=x></b><b "
        "class=x></b></div>");
    const std::vector<ElementId> kids = boxes(d, by_id(d, "p"));
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_TRUE(d.at(kids[0]).style.same_record(d.at(kids[1]).style));
    d.at(kids[1]).style.edit().color = rgb(0, 0, 255);
    EXPECT_FALSE(d.at(kids[0]).style.same_record(d.at(kids[1]).style));
    EXPECT_EQ(d.at(kids[0]).style->color, rgb(255, 0, 0));
    EXPECT_EQ(d.at(kids[2]).style->color, rgb(255, 0, 0));
    // The kept style the next sharer takes is the one computed, not the edit.
    computed::compute_element_style(d, options, kids[2]);
    EXPECT_EQ(d.at(kids[2]).style->color, rgb(255, 0, 0));
    EXPECT_TRUE(d.at(kids[2]).style.same_record(d.at(kids[0]).style));
}

TEST_F(SharingTest, HoveredAndRootElementsAndSwitchedOffSharingComputeAlone) {
    options.share_styles = 0;
    const Document off = create("<div id=p><b></b><b></b></div>");
    const std::vector<ElementId> kids = boxes(off, by_id(off, "p"));
    EXPECT_NE(off.at(kids[0]).style->style_serial, off.at(kids[1]).style->style_serial);
    EXPECT_TRUE(off.style_share_cache.empty());

    options.share_styles = 1;
    Document d = create("<div id=p><b></b><b></b></div>");
    const std::vector<ElementId> on = boxes(d, by_id(d, "p"));
    d.at(on[1]).states.push_back(names::kHover);
    computed::compute_element_style(d, options, on[1]);
    EXPECT_NE(d.at(on[1]).style->style_serial, d.at(on[0]).style->style_serial);
    // The root carries the "root" state.
    for (const auto& [key, style] : d.style_share_cache) EXPECT_FALSE(key.starts_with("0#"));
}

TEST_F(SharingTest, TheStyleAttributeSavesTheSheetDeclarationsOnce) {
    Document d = create("<style>p { color: red }</style><p id=t style='color: blue'>");
    const ElementId t = by_id(d, "t");
    EXPECT_EQ(d.at(t).base_saved, 1);
    EXPECT_EQ(d.at(t).style->color, rgb(0, 0, 255));
    const auto color = string_id::intern(*names, "color");
    EXPECT_EQ(d.at(t).base_declared.declarations.at(color).value.as_color(), rgb(255, 0, 0));
    computed::compute_element_style(d, options, t);
    EXPECT_EQ(d.at(t).base_declared.declarations.at(color).value.as_color(), rgb(255, 0, 0));
}

TEST_F(SharingTest, IdUseIsScannedOnceAndCached) {
    Document d = create("<style>:is([ID]) { color: red }</style><p>");
    EXPECT_TRUE(computed::rules_use_ids(d, *names, true));
    Document plain = create("<style>p { color: red }</style><p>");
    plain.rules_use_ids = 2;
    EXPECT_TRUE(computed::rules_use_ids(plain, *names, false));
    EXPECT_TRUE(computed::rules_use_ids(plain, *names, true));  // cached
}

}  // namespace
}  // namespace vireolay
