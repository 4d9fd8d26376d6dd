/*
 * Checks how a store picks and numbers the winning declaration, how its log is kept and copied,
 * and how CssValue and DeclarationMap behave by themselves. The fixture gives each store test a
 * new name table and an empty store, so orders start at 1. Colours that differ in their red
 * channel mark which call a stored value came from.
 */
#include "vireolay/declarations/declarations.h"

#include <gtest/gtest.h>

namespace vireolay {
namespace {

class DeclarationStoreTest : public ::testing::Test {
  protected:
    StringId id(std::string_view name) { return string_id::intern(*names, name); }

    // The order stays 0 here, which lets a test tell a declaration as passed from one that the
    // store has numbered.
    Declaration color(uint8_t red, bool important) {
        Declaration d;
        d.value = CssValue::color(WebColor::rgba(red, 0, 0));
        d.important = important;
        return d;
    }

    std::shared_ptr<StringTable> names = string_id::new_table();
    DeclarationStore store;
};

// The refused normal value must leave both the red of 255 and the order of 1 untouched.
TEST_F(DeclarationStoreTest, ImportanceDecidesBeforeOrder) {
    const StringId c = id("color");
    style::store_declaration(store, c, color(255, true));
    style::store_declaration(store, c, color(1, false));  // a later normal value loses
    ASSERT_EQ(store.declarations.count(c), 1u);
    EXPECT_EQ(store.declarations[c].value.as_color().red, 255);
    EXPECT_EQ(store.declarations[c].order, 1u);

    style::store_declaration(store, c, color(2, true));  // a later important value wins
    EXPECT_EQ(store.declarations[c].value.as_color().red, 2);
    EXPECT_GT(store.declarations[c].order, 1u);
}

// The three calls get orders 1, 2 and 3. Replacing the colour takes a new order instead of keeping
// 1, so it ends above the width's 2.
TEST_F(DeclarationStoreTest, LaterNormalValueWinsWithLargerOrder) {
    const StringId c = id("color"), w = id("width");
    style::store_declaration(store, c, color(1, false));
    style::store_declaration(store, w, color(9, false));
    style::store_declaration(store, c, color(2, false));
    EXPECT_EQ(store.declarations[c].value.as_color().red, 2);
    EXPECT_GT(store.declarations[c].order, store.declarations[w].order);
    EXPECT_EQ(store.next_order, 3);
}

TEST_F(DeclarationStoreTest, LogKeepsEveryCallAsPassed) {
    store.log.emplace();
    const StringId c = id("color");
    style::store_declaration(store, c, color(255, true));
    style::store_declaration(store, c, color(1, false));
    ASSERT_EQ(store.log->size(), 2u);
    EXPECT_EQ((*store.log)[0].declaration.value.as_color().red, 255);
    EXPECT_EQ((*store.log)[1].declaration.value.as_color().red, 1);
    // The second call was refused, yet it is logged, and its order is still the 0 it came with.
    EXPECT_EQ((*store.log)[1].declaration.order, 0u);
    EXPECT_EQ((*store.log)[1].property, c);
}

TEST_F(DeclarationStoreTest, ACopiedStoreKeepsItsOwnLog) {
    const StringId c = id("color");
    // Copied before the log is started, so it can later show that assigning a store without a log
    // removes the target's log.
    DeclarationStore unlogged = store;
    EXPECT_FALSE(unlogged.log.has_value());
    store.log.emplace();
    style::store_declaration(store, c, color(1, false));
    DeclarationStore copy = store;
    style::store_declaration(copy, c, color(2, false));
    ASSERT_TRUE(copy.log.has_value());
    EXPECT_EQ(copy.log->size(), 2u);
    EXPECT_EQ(store.log->size(), 1u);  // the copy's calls are not the original's
    copy = unlogged;
    EXPECT_FALSE(copy.log.has_value());
    DeclarationStore moved = std::move(store);
    ASSERT_TRUE(moved.log.has_value());
    EXPECT_EQ((*moved.log)[0].declaration.value.as_color().red, 1);
}

// An important inherit on a shorthand must reach all four sides with its flag, and leave no entry
// under margin itself.
TEST_F(DeclarationStoreTest, ShorthandKeywordGoesToEveryLonghand) {
    Declaration d;
    d.value = CssValue::inherit();
    d.important = true;
    style::apply_to_longhands(store, id("margin"), d);
    EXPECT_EQ(store.declarations.count(id("margin")), 0u);
    for (std::string_view side : {"margin-top", "margin-right", "margin-bottom", "margin-left"}) {
        // The count comes first because operator[] would insert a missing side and hide the
        // failure.
        ASSERT_EQ(store.declarations.count(id(side)), 1u) << side;
        EXPECT_EQ(store.declarations[id(side)].value.tag(), css_value::kInherit);
        EXPECT_TRUE(store.declarations[id(side)].important);
    }
    // A property without longhands takes the declaration under its own name.
    style::apply_to_longhands(store, id("display"), d);
    EXPECT_EQ(store.declarations[id("display")].value.tag(), css_value::kInherit);
}

TEST(CssValueTest, LengthTagIsItsUnitAndCopiesShareCalc) {
    CssLength px;
    px.unit = css_unit::kPx;
    px.value = 4;
    EXPECT_EQ(CssValue::length(px).tag(), 9u);

    CssLength calc;
    calc.unit = css_unit::kCalc;
    calc.calc = std::make_shared<CalcNode>();
    const CssValue a = CssValue::length(calc);
    const CssValue b = a;
    // Equal pointers show that copying the value copied the shared_ptr and not the calc tree.
    EXPECT_EQ(a.as_length().calc.get(), b.as_length().calc.get());

    const CssValue list = CssValue::text_list({"item", "0"});
    CssValue copy = list;
    EXPECT_EQ(copy.as_text_list(), list.as_text_list());
}

// Properties arrive in any order and repeat; the map keeps one entry per
// property, walks them by property id, and keeps the first of an emplace.
TEST(DeclarationMap, KeepsOneEntryPerPropertyInPropertyOrder) {
    const auto numbered = [](float n) { return Declaration{.value = CssValue::number(n)}; };
    DeclarationMap map;
    const StringId order[] = {40, 7, 93, 7, 1, 40, 65, 2, 93};
    // Each value is the position of its property in the list. 7 arrives at 1 and again at 3, and
    // keeps 1; 40 keeps 0 and 93 keeps 2.
    for (size_t i = 0; i < std::size(order); ++i) map.emplace(order[i], numbered(float(i)));
    map.insert_or_assign(65, numbered(100));
    map.insert_or_assign(3, numbered(101));
    // Inserts a default declaration for 50, whose value is none and not a number.
    map[50].order = 9;

    std::vector<std::pair<StringId, float>> seen;
    for (const auto& [property, d] : map) {
        // The tag is tested first because as_number would stop the process on 50, which is shown
        // as -1 instead.
        seen.emplace_back(property, d.value.tag() == css_value::kNumber ? d.value.as_number() : -1);
    }
    const std::vector<std::pair<StringId, float>> expected = {
        {1, 4}, {2, 7}, {3, 101}, {7, 1}, {40, 0}, {50, -1}, {65, 100}, {93, 2}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(map.at(50).order, 9u);
    // 4 falls between 3 and 7 and 94 lies past the last entry, so both ways of missing a key are
    // covered.
    EXPECT_EQ(map.find(4), map.end());
    EXPECT_EQ(map.find(94), map.end());
    EXPECT_FALSE(map.contains(0));
    EXPECT_EQ(map.count(93), 1u);
}

}  // namespace
}  // namespace vireolay
