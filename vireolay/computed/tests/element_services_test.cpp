/*
 * Exercises the cascade's per-element services on documents and declaration stores that are
 * changed after creation. Some tests edit an attribute in place, call the service that should pick
 * the change up, and inspect the element's pending list, its declared store or its recomputed
 * style. The others fill bare stores with set_style_text or compare attribute maps. Stores share
 * the fixture's names table and cache, and a changed style shows only after compute_styles runs
 * again.
 */
#include <gtest/gtest.h>

#include "vireolay/cascade/cascade.h"
#include "vireolay/computed/tests/fixture.h"

namespace vireolay::testing_support {
namespace {

class ElementServicesTest : public StyleTest {};

TEST_F(ElementServicesTest, SetUpAgainStoresEachNewPresentationalDeclarationOnce) {
    Document d = create("<table><tr><td id=c bgcolor=red>x</td></tr></table><span id=s>y</span>");
    const ElementId cell = by_id(d, "c");
    const StringId background = string_id::intern(*names, "background-color");
    ASSERT_TRUE(d.at(cell).declared.declarations.contains(background));
    // The order number is remembered so that storing the declaration again can be told from
    // leaving the old one in place.
    const uint32_t order = d.at(cell).declared.declarations.at(background).order;

    cascade::set_up_element(d, options, cell);
    EXPECT_EQ(d.at(cell).pending_processed, d.at(cell).pending_declarations.size());
    EXPECT_GT(d.at(cell).declared.declarations.at(background).order, order);
    cascade::set_up_element(d, options, cell);
    // One entry came from create and one from each repeated set-up. The list grows while
    // pending_processed marks how much of it has been stored, so older entries are not stored
    // twice.
    EXPECT_EQ(d.at(cell).pending_declarations.size(), 3u);

    // A kind that adds nothing stores nothing.
    const ElementId span = by_id(d, "s");
    const DeclarationStore before = d.at(span).declared;
    cascade::set_up_element(d, options, span);
    EXPECT_EQ(d.at(span).declared.next_order, before.next_order);

    // Refused values still count as stored.
    d.at(cell).attributes["bgcolor"] = "(((";
    // The value is no colour, yet the processed mark must still reach the end of the list.
    cascade::set_up_element(d, options, cell);
    EXPECT_EQ(d.at(cell).pending_processed, d.at(cell).pending_declarations.size());
}

TEST_F(ElementServicesTest, RestoringDropsTheOldStyleAttribute) {
    Document d = create("<div id=d style='color:red;margin-left:5px'>x</div><p id=p>y</p>");
    const ElementId div = by_id(d, "d");
    EXPECT_FLOAT_EQ(d.at(div).style->margin_left.value, 5.0f);
    // The sequence matters: change the attribute, restore the store, then recompute. The old
    // margin-left exists only in the replaced attribute, so it must drop back to 0.
    d.at(div).attributes["style"] = "color:blue";
    cascade::restore_saved_declarations(d, div);
    computed::compute_styles(d, options, div, true);
    EXPECT_EQ(d.at(div).style->color, rgb(0, 0, 255));
    EXPECT_FLOAT_EQ(d.at(div).style->margin_left.value, 0.0f);

    // Without a saved copy the store stays as it is.
    const ElementId p = by_id(d, "p");
    cascade::set_style_text(d.at(p).declared, *names, cache, "color:green", nullptr);
    const size_t declared = d.at(p).declared.declarations.size();
    cascade::restore_saved_declarations(d, p);
    EXPECT_EQ(d.at(p).declared.declarations.size(), declared);
}

TEST_F(ElementServicesTest, VarReferencesAnywhereInTheStore) {
    DeclarationStore store;
    EXPECT_FALSE(cascade::has_var_references(store));
    cascade::set_style_text(store, *names, cache, "color:red;margin:1px;width:var(--w)", nullptr);
    EXPECT_TRUE(cascade::has_var_references(store));
    DeclarationStore plain;
    cascade::set_style_text(plain, *names, cache, "color:red;margin:1px", nullptr);
    EXPECT_FALSE(cascade::has_var_references(plain));
}

TEST_F(ElementServicesTest, AttributeComparisons) {
    const Document d = create("<div id=x class=a>x</div>");
    const ElementId div = by_id(d, "x");
    struct Case {
        AttributeMap other;
        bool except_class;
    };
    // The element has id x and class a. A different or absent class is ignored, but values compare
    // case-sensitively, and an extra attribute makes the maps differ even when its value is empty.
    const Case cases[] = {
        {{{"id", "x"}}, true},
        {{{"class", "a"}, {"id", "x"}}, false},
        {{{"class", "b"}, {"id", "x"}}, false},
        {{{"id", "X"}}, false},
        {{}, false},
        {{{"id", "x"}, {"title", ""}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cascade::attributes_equal_except_class(d, div, c.other), c.except_class);
    EXPECT_TRUE(cascade::attributes_equal({{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}));
    EXPECT_FALSE(cascade::attributes_equal({{"a", "x"}}, {{"a", "X"}}));
    // Having the same first entry is not enough; the sizes must agree too.
    EXPECT_FALSE(cascade::attributes_equal({{"a", "x"}}, {{"a", "x"}, {"b", ""}}));
    EXPECT_FALSE(cascade::attributes_equal({{"a", "x"}}, {{"b", "x"}}));
}

}  // namespace
}  // namespace vireolay::testing_support
