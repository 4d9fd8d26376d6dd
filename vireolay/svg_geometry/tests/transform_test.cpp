/*
 * Feeds transform lists and number lists to the parsers and compares the outcome with values
 * worked out by hand. Matrices are judged mainly by where they send a sample point, so a swapped
 * function order or coefficient shows up as a wrong coordinate. The product test builds its
 * matrices directly, which pins the argument order apart from any parsing.
 */
#include <gtest/gtest.h>

#include <string>

#include "vireolay/render_item/render_item.h"
#include "vireolay/svg_geometry/numbers.h"
#include "vireolay/svg_geometry/transform.h"

namespace vireolay {
namespace {

// Takes the point as a column vector; e and f are the translation, added after the linear part.
Point apply(const Affine2D& m, Point p) {
    return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

TEST(TransformList, MapsPoints) {
    struct Case {
        std::string text;
        Point in;
        Point out;
    };
    // In the first row scale(2) takes (1, 1) to (2, 2) and translate(10) moves that to (12, 2);
    // the second row gives (1 + 10) * 2 = 22. The row with a NUL passes its length, 25, because a
    // plain literal would end at the NUL.
    const Case cases[] = {
        {"translate(10) scale(2)", {1, 1}, {12, 2}},
        {"scale(2) translate(10)", {1, 1}, {22, 2}},
        {"rotate(90, 10, 10)", {20, 10}, {10, 20}},
        {"rotate(90, 10)", {20, 10}, {-10, 20}},  // two numbers: about the origin
        {"SCALE(2)", {1, 3}, {2, 6}},
        {"scale (2)", {1, 3}, {2, 6}},
        {"scale(2, 3)", {1, 1}, {2, 3}},
        {"translate(5px, 10%)", {0, 0}, {5, 10}},
        {"matrix(1 0 0 1 5)", {1, 1}, {1, 1}},
        {"matrix(2,0,0,2,5,6)", {1, 1}, {7, 8}},
        {"skewX()", {1, 1}, {1, 1}},
        {"skewX(45)", {0, 10}, {10, 10}},
        {"skewY(45)", {10, 0}, {10, 10}},
        {"translate(10) foo(3) scale(2)", {1, 1}, {12, 2}},
        {"translate(10", {1, 1}, {1, 1}},
        {"translate(10) scale(2", {1, 1}, {11, 1}},
        {"translateX(5)", {1, 1}, {1, 1}},
        {"", {3, 4}, {3, 4}},
        {"translate", {3, 4}, {3, 4}},
        {std::string("translate(1)\0translate(5)", 25), {0, 0}, {1, 0}},
        {",, translate(1,2),translate(3 4)", {0, 0}, {4, 6}},
    };
    for (const Case& c : cases) {
        const Point p = apply(el_svg::parse_transform(c.text), c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-4) << c.text;
        EXPECT_NEAR(p.y, c.out.y, 1e-4) << c.text;
    }
}

TEST(TransformList, ConcatAppliesTheFirstFirst) {
    const Affine2D translate{1, 0, 0, 1, 10, 0};
    const Affine2D scale{2, 0, 0, 2, 0, 0};
    // (1, 1) moves to (11, 1) and is then doubled; the other order would give (12, 2).
    const Point p = apply(el_svg::concat(translate, scale), {1, 1});
    EXPECT_FLOAT_EQ(p.x, 22);
    EXPECT_FLOAT_EQ(p.y, 2);
    EXPECT_EQ(el_svg::concat(Affine2D{}, scale), scale);
    EXPECT_EQ(el_svg::concat(scale, Affine2D{}), scale);
}

TEST(SvgNumberReader, StopsWhereTheGrammarEnds) {
    struct Case {
        std::string text;
        std::vector<float> numbers;
    };
    // A second point starts a new number, and an exponent without digits is left unread, so "1e"
    // still gives 1.
    const Case cases[] = {
        {"10, 20 30px,40%", {10, 20, 30, 40}},
        {".5e1", {5}},
        {"-.5.5", {-0.5f, 0.5f}},
        {"1e", {1}},
        {"1e+", {1}},
        {"+.", {}},
        {std::string("1\0 2", 4), {1}},
        {"7 x 8", {7}},
        {"3%4", {3, 4}},
    };
    for (const Case& c : cases) EXPECT_EQ(el_svg::parse_number_list(c.text), c.numbers) << c.text;
}

}  // namespace
}  // namespace vireolay
