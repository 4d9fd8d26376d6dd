/*
 * Checks how elements are found for SVG references and how a viewBox is read. Each test builds a
 * small document from markup, runs the search and turns the result into a readable mark for
 * comparison. The id tests keep one SvgLookup across several calls on purpose, since its memo, use
 * depth and budget carry over from call to call, and their expectations depend on that order. The
 * remaining tests cover the selector search and parser and the viewBox rules.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "vireolay/el_svg/el_svg.h"
#include "vireolay/render_tree/tests/layout_fixture.h"

namespace vireolay {
namespace {

using testing_support::LayoutTest;

// Elements are told apart by a data-n attribute, since the ids repeat.
std::string mark_of(const Document& d, std::optional<ElementId> id) {
    // "none" and "unmarked" are kept apart so that a failure shows whether nothing was found or an
    // element without the mark.
    if (!id) return "none";
    const auto it = d.at(*id).attributes.find("data-n");
    return it == d.at(*id).attributes.end() ? "unmarked" : it->second;
}

// The id g sits on a paragraph outside the svg and again on a gradient inside it. The paragraph
// wins, so the search covers the whole document and does not care what kind of element it meets.
TEST_F(LayoutTest, FindByIdTakesTheFirstInDocumentOrder) {
    Document d = build(
        "<p id=g data-n=outside></p>"
        "<svg><linearGradient id=g data-n=inside></linearGradient><rect id=r data-n=rect /></svg>"
        "<div id=late data-n=late></div>");
    el_svg::SvgLookup lookup;
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "g")), "outside");
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "r")), "rect");
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "late")), "late");
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "missing")), "none");
    // No valid id selector: nothing, and remembered as such.
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "")), "none");
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "1x")), "none");
    // Six different ids were asked for, three found and three not, and each left one entry.
    EXPECT_EQ(lookup.id_cache.size(), 6u);
}

TEST_F(LayoutTest, FindByIdAnswersFromItsMemo) {
    Document d = build("<svg><rect id=r data-n=first /></svg>");
    el_svg::SvgLookup lookup;
    // Asserted rather than expected, since the rest of the test relies on these two answers being
    // in the memo.
    ASSERT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "r")), "first");
    ASSERT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "nothing")), "none");
    // A new element with the same id after the first lookup is not seen: the
    // memo answers, for found and missing ids alike, and charges nothing.
    const ElementId extra = Document::create_element_of_kind(d, ElementKind::Generic);
    Document::set_element_name(d, *options.names, extra, "circle");
    Document::set_attribute(d, *options.names, extra, "id", "nothing");
    Document::append_child(d, *d.root, extra);
    // With a use depth of 1 a real search would have to be paid for, so an unchanged budget of 20
    // shows that none took place.
    lookup.use_depth = 1;
    lookup.budget = 20;
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "nothing")), "none");
    EXPECT_EQ(lookup.budget, 20);
    // A fresh walk finds it.
    el_svg::SvgLookup fresh;
    // Compared by id because the new element has no data-n, and mark_of would just say "unmarked".
    EXPECT_EQ(el_svg::find_by_id(fresh, d, options, "nothing"), std::optional<ElementId>(extra));
}

TEST_F(LayoutTest, FindByIdInsideUseExpansionsSpendsTheBudget) {
    Document d = build("<svg><rect id=a data-n=a /><rect id=b data-n=b /></svg>");
    el_svg::SvgLookup lookup;
    lookup.use_depth = 1;
    // One short of two searches: the first takes 16 and leaves 15, which does not cover the
    // second.
    lookup.budget = 31;
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "a")), "a");
    EXPECT_EQ(lookup.budget, 15);
    // Too little left: refused, the budget emptied, the id not remembered.
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "b")), "none");
    EXPECT_EQ(lookup.budget, 0);
    // Were the refusal remembered as a miss, the search outside the expansion below would wrongly
    // answer "none".
    EXPECT_FALSE(lookup.id_cache.contains("b"));
    // Outside the expansion the same id is searched normally.
    lookup.use_depth = 0;
    // At depth 0 nothing is charged, so the search succeeds on an empty budget and leaves it at 0.
    EXPECT_EQ(mark_of(d, el_svg::find_by_id(lookup, d, options, "b")), "b");
    EXPECT_EQ(lookup.budget, 0);
}

TEST_F(LayoutTest, IdReferenceResolverSharesTheWalksLookup) {
    Document d = build("<svg><rect id=a data-n=a /></svg>");
    el_svg::SvgLookup lookup;
    // Holds plain pointers, so the lookup, the document and the options must outlive every call of
    // the resolver.
    el_svg::IdReference captures{&lookup, &d, &options};
    const el_svg::IdLookup resolve = el_svg::id_lookup(captures);
    EXPECT_EQ(mark_of(d, resolve("a")), "a");
    // The entry appears in the caller's own lookup, so references resolved this way and direct
    // calls of find_by_id share one memo.
    EXPECT_TRUE(lookup.id_cache.contains("a"));
}

TEST_F(LayoutTest, FindFirstMatchIsPreOrder) {
    Document d = build(
        "<div class=k data-n=outer><span class=k data-n=inner></span></div><p class=k "
        "data-n=after></p>");
    const SelectorList selectors = css_selector::parse(*options.names, ".k", d.mode);
    // The size is asserted before selectors[0] is used below.
    ASSERT_EQ(selectors.size(), 1u);
    cascade::MatchContext context;
    context.document = &d;
    context.names = options.names;
    EXPECT_EQ(mark_of(d, el_svg::find_first_match(context, *d.root, *selectors[0])), "outer");
    // Starting below the first match searches only that subtree.
    const std::optional<ElementId> outer =
        el_svg::find_first_match(context, *d.root, *selectors[0]);
    ASSERT_TRUE(outer);
    const ElementId inner = d.at(*outer).children.at(0);
    // The starting element is itself a candidate: the search begins at the span and returns that
    // same span.
    EXPECT_EQ(mark_of(d, el_svg::find_first_match(context, inner, *selectors[0])), "inner");
}

// Parsing needs no document, just a name table. The valid "#a" is the control showing that the
// empty results above it mean rejection.
TEST(SelectorText, ParseGivesNothingForNonSelectors) {
    auto names = string_id::new_table();
    EXPECT_TRUE(css_selector::parse(*names, "", 0).empty());
    EXPECT_TRUE(css_selector::parse(*names, ">", 0).empty());
    EXPECT_EQ(css_selector::parse(*names, "#a", 0).size(), 1u);
}

TEST_F(LayoutTest, ViewBoxNeedsFourNumbersAndAPositiveSize) {
    struct Case {
        const char* view_box;
        std::optional<Rect> rect;
    };
    // Commas and blanks both separate, and the origin may be negative. A zero height, a negative
    // width, three or five numbers, or words give nothing.
    const Case cases[] = {
        {"0,0,100,50", Rect{0, 0, 100, 50}}, {" -5 -6 7.5 8 ", Rect{-5, -6, 7.5f, 8}},
        {"0 0 100 0", std::nullopt},         {"0 0 -1 10", std::nullopt},
        {"0 0 100", std::nullopt},           {"0 0 100 50 60", std::nullopt},
        {"a b c d", std::nullopt},
    };
    for (const Case& c : cases) {
        const Document d = build(std::string("<svg id=s viewBox='") + c.view_box + "'></svg>");
        const std::optional<Rect> got = el_svg::read_view_box(d, by_id(d, "s"));
        // Once both sides are known to agree on having a value, one test of `got` is enough before
        // c.rect is read.
        ASSERT_EQ(got.has_value(), c.rect.has_value()) << c.view_box;
        if (!got) continue;
        EXPECT_FLOAT_EQ(got->x, c.rect->x);
        EXPECT_FLOAT_EQ(got->y, c.rect->y);
        EXPECT_FLOAT_EQ(got->width, c.rect->width);
        EXPECT_FLOAT_EQ(got->height, c.rect->height);
    }
    const Document none = build("<svg id=s></svg>");
    EXPECT_FALSE(el_svg::read_view_box(none, by_id(none, "s")));
}

}  // namespace
}  // namespace vireolay
