/*
 * Checks the defaults of a newly built style record, and that a calc tree shared by a record and
 * its copy lives until the last of them is destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "vireolay/element_style/element_style.h"

namespace vireolay {
namespace {

TEST(ElementStyleTest, AFreshRecordHoldsTheDefaults) {
    const ElementStyle s;
    EXPECT_EQ(s.display, 2u);              // inline
    EXPECT_EQ(s.text_align, 4u);           // start
    EXPECT_EQ(s.border_collapse, 1u);      // separate
    EXPECT_EQ(s.list_style_position, 1u);  // outside
    EXPECT_EQ(s.flex_shrink, 1.0f);
    EXPECT_EQ(s.opacity, 1.0f);
    EXPECT_EQ(s.transform_origin_x.unit, css_unit::kPercent);
    EXPECT_EQ(s.transform_origin_x.value, 50.0f);
    EXPECT_EQ(s.transform_origin_y.value, 50.0f);
    EXPECT_EQ(s.width.unit, css_unit::kNone);
    EXPECT_EQ(s.font_size.unit, css_unit::kPx);
    EXPECT_EQ(s.font_size_keyword, 1);
    EXPECT_EQ(s.font_metrics.draw_spaces, 1);
    EXPECT_EQ(s.background_color, kBlack);
    EXPECT_EQ(s.accent_color, (WebColor{0, 0, 0, 0, 0}));
}

TEST(ElementStyleTest, ACalcTreeOutlivesEitherRecordThatSharesIt) {
    auto tree = std::make_shared<CalcNode>();
    tree->value = 7;
    // Watches the tree without owning it, so expired() turns true once the last strong owner is
    // gone.
    std::weak_ptr<const CalcNode> watch = tree;
    auto parent = std::make_unique<ElementStyle>();
    parent->width.unit = css_unit::kCalc;
    // Moving leaves the test with no strong reference of its own; a leftover one would make the
    // final check fail.
    parent->width.calc = std::move(tree);
    auto child = std::make_unique<ElementStyle>(copy_style(*parent));
    parent.reset();
    // Stops the test if the copy did not keep the tree, since the next line dereferences it.
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(child->width.calc->value, 7.0f);
    child.reset();
    EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace vireolay
