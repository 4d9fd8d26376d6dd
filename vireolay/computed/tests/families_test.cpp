// Declared against computed values, family by family: declared values,
// the CSS-wide keywords, values of the wrong kind falling back to the
// initial value, and lengths resolved against the element and its parent.

#include <cmath>

#include "vireolay/computed/tests/fixture.h"

namespace vireolay {
namespace {

class FamiliesTest : public testing_support::StyleTest {};

struct DisplayCase {
  std::string_view html;
  uint32_t display;
  uint32_t float_side;
};

TEST_F(FamiliesTest, TheDisplayFixUpMakesDisplayPositionAndFloatAgree) {
  const DisplayCase cases[] = {
      {"<div><span id=t style='float: left'></span></div>", 1, 1},
      {"<div><span id=t style='float: left; display: inline-table'></span></div>", 6, 1},
      {"<div><span id=t style='float: left; display: inline-flex'></span></div>", 17, 1},
      {"<div><span id=t style='float: left; display: list-item'></span></div>", 5, 1},
      {"<div><span id=t style='float: left; display: table-row'></span></div>", 1, 1},
      {"<div><span id=t style='position: absolute; float: left'></span></div>", 1, 0},
      {"<div><span id=t style='position: fixed; float: right; display: inline-block'></span></div>", 1, 0},
      {"<div><span id=t style='display: none; float: right'></span></div>", 0, 0},
      {"<div><img id=t></div>", 3, 0},
      {"<div><canvas id=t></canvas></div>", 3, 0},
      {"<div><svg id=t></svg></div>", 3, 0},
      {"<div><span id=t></span></div>", 2, 0},
      {"<div><span id=t style='float: sideways'></span></div>", 2, 0},  // not a float keyword: initial
      {"<div><img id=t style='float: left; display: inline'></div>", 1, 1},
  };
  for (const DisplayCase& c : cases) {
    const Document d = create(c.html);
    EXPECT_EQ(style(d, "t").display, c.display) << c.html;
    EXPECT_EQ(style(d, "t").float_side, c.float_side) << c.html;
  }
}

TEST_F(FamiliesTest, TheRootElementIsBlockified) {
  const std::pair<std::string_view, uint32_t> cases[] = {
      {"", 1}, {"inline-block", 1}, {"list-item", 1}, {"inline-table", 6}, {"flex", 16}, {"none", 0}, {"table-cell", 1},
  };
  for (const auto& [declared, display] : cases) {
    const std::string html = "<html style='display: " + std::string(declared) + "'><body></body></html>";
    const Document d = create(html);
    ASSERT_TRUE(d.root);
    EXPECT_EQ(d.at(*d.root).style.display, display) << declared;
  }
}

struct FlexCase {
  std::string_view html;
  uint32_t display;
  uint32_t justify_content;
  uint32_t align_items;
  uint32_t flex_direction;
  float flex_grow;
  int32_t basis_unit;  // -1: the keyword auto
  float basis;
};

TEST_F(FamiliesTest, FlexAndGridValuesApplyOnlyToContainersAndItems) {
  const FlexCase cases[] = {
      // Container properties only for containers.
      {"<div id=t style='display: block; justify-content: center; flex-direction: column'></div>", 1, 1, 2, 0, 0,
       css_unit::kNone, 0},
      {"<div id=t style='display: flex; justify-content: center; flex-direction: column'></div>", 16, 3, 1, 2, 0,
       css_unit::kNone, 0},
      {"<div id=t style='display: flex'></div>", 16, 1, 1, 0, 0, css_unit::kNone, 0},
      {"<div id=t style='display: grid; align-items: center; flex-direction: column'></div>", 18, 1, 4, 0, 0,
       css_unit::kNone, 0},
      {"<div id=t style='display: flex; justify-content: inherit'></div>", 16, 1, 1, 0, 0, css_unit::kNone, 0},
      // Item properties only for items, which are blockified.
      {"<div style='display: flex'><span id=t style='flex-grow: 2; flex-basis: 0'></span></div>", 1, 1, 2, 0, 2,
       css_unit::kPx, 0},
      {"<div style='display: flex'><span id=t style='flex-basis: 5'></span></div>", 1, 1, 2, 0, 0, -1, 0},
      {"<div style='display: flex; font-size: 10px'><span id=t style='flex-basis: 2em'></span></div>", 1, 1, 2, 0,
       0, css_unit::kPx, 20},
      {"<div style='display: flex'><span id=t style='flex-basis: 30%'></span></div>", 1, 1, 2, 0, 0,
       css_unit::kPercent, 30},
      {"<div style='display: flex'><span id=t></span></div>", 1, 1, 2, 0, 0, -1, 0},
      {"<div style='display: flex'><span id=t style='flex-grow: red'></span></div>", 1, 1, 2, 0, 0, -1, 0},
      {"<div><span id=t style='flex-grow: 2; flex-basis: 2em'></span></div>", 2, 1, 2, 0, 0, css_unit::kNone, 0},
      {"<div style='display: flex'><span id=t style='display: inline-grid'></span></div>", 19, 1, 1, 0, 0, -1, 0},
      {"<div style='display: grid'><span id=t style='display: inline-grid'></span></div>", 18, 1, 1, 0, 0,
       css_unit::kNone, 0},
      {"<div style='display: grid'><span id=t style='display: inline-table'></span></div>", 6, 1, 2, 0, 0,
       css_unit::kNone, 0},
      {"<div style='display: flex'><span id=t style='display: inline-flex'></span></div>", 16, 1, 1, 0, 0, -1, 0},
  };
  for (const FlexCase& c : cases) {
    const Document d = create(c.html);
    const ElementStyle& s = style(d, "t");
    EXPECT_EQ(s.display, c.display) << c.html;
    EXPECT_EQ(s.justify_content, c.justify_content) << c.html;
    EXPECT_EQ(s.align_items, c.align_items) << c.html;
    EXPECT_EQ(s.flex_direction, c.flex_direction) << c.html;
    EXPECT_EQ(s.flex_grow, c.flex_grow) << c.html;
    if (c.basis_unit < 0) {
      EXPECT_TRUE(s.flex_basis.is_predefined) << c.html;
    } else {
      EXPECT_FALSE(s.flex_basis.is_predefined) << c.html;
      EXPECT_EQ(s.flex_basis.unit, c.basis_unit) << c.html;
      EXPECT_EQ(s.flex_basis.value, c.basis) << c.html;
    }
  }
  const Document d = create("<div id=g style='display: grid; justify-items: center'><span id=t "
                            "style='justify-self: end'></span></div><div><span id=u style='justify-self: end'></span></div>");
  EXPECT_NE(style(d, "g").justify_items, 1u);
  EXPECT_NE(style(d, "t").justify_self, 0u);
  EXPECT_EQ(style(d, "u").justify_self, 0u);
}

struct TransformCase {
  std::string_view declarations;
  std::vector<uint8_t> kinds;
  int32_t x_unit;  // of the first function
  float x;
};

TEST_F(FamiliesTest, TheTransformListComesFromTheIndividualPropertiesThenTransform) {
  const TransformCase cases[] = {
      {"transform: rotate(45deg) translate(10px, 20%)", {TransformFunction::kRotate, TransformFunction::kTranslate},
       css_unit::kNone, 0},
      {"translate: 10px 20px; rotate: 45deg; transform: scale(2)",
       {TransformFunction::kTranslate, TransformFunction::kRotate, TransformFunction::kScale}, css_unit::kPx, 10},
      {"scale: none; rotate: none", {}, css_unit::kNone, 0},
      {"translate: 2em", {TransformFunction::kTranslate}, css_unit::kPx, 20},
      {"translate: 50%", {TransformFunction::kTranslate}, css_unit::kPercent, 50},
      {"transform: translate(1rem)", {TransformFunction::kTranslate}, css_unit::kPx, 16},
      {"transform: translate(10vw)", {TransformFunction::kTranslate}, css_unit::kPx, 40},
      {"transform: inherit", {}, css_unit::kNone, 0},
      {"transform: initial; scale: 2", {TransformFunction::kScale}, css_unit::kNone, 0},
      {"transform: rotate(1deg) bogus(2)", {}, css_unit::kNone, 0},
      {"transform: rotate(1deg) bogus(2); scale: 3", {TransformFunction::kScale}, css_unit::kNone, 0},
      {"transform: none", {}, css_unit::kNone, 0},
  };
  for (const TransformCase& c : cases) {
    const std::string html = "<html style='font-size: 16px'><div style='font-size: 10px; transform: scale(3)'><p id=t style='" +
                             std::string(c.declarations) + "'></p></div></html>";
    const Document d = create(html);
    const ElementStyle& s = style(d, "t");
    std::vector<uint8_t> kinds;
    for (const TransformFunction& f : s.transforms) kinds.push_back(f.kind);
    EXPECT_EQ(kinds, c.kinds) << c.declarations;
    if (!s.transforms.empty() && s.transforms[0].kind == TransformFunction::kTranslate) {
      EXPECT_EQ(s.transforms[0].x.unit, c.x_unit) << c.declarations;
      EXPECT_FLOAT_EQ(s.transforms[0].x.value, c.x) << c.declarations;
    }
  }
  const Document d = create("<p id=t style='transform: rotate(45deg) translate(10px, 20%)'></p>");
  const ElementStyle& s = style(d, "t");
  ASSERT_EQ(s.transforms.size(), 2u);
  EXPECT_FLOAT_EQ(s.transforms[0].a, 0.7853982f);
  EXPECT_EQ(s.transforms[1].x.unit, css_unit::kPx);
  EXPECT_EQ(s.transforms[1].x.value, 10);
  EXPECT_EQ(s.transforms[1].y.unit, css_unit::kPercent);
  EXPECT_EQ(s.transforms[1].y.value, 20);
}

}  // namespace
}  // namespace vireolay
