/*
 * Checks the matrix built from a style's transform list and the distance by which a filter list
 * widens a painted area. Small builders fill in one transform or filter function each, leaving the
 * other fields at their defaults. The transform tests compare matrix entries or send a point
 * through the matrix with map, since a mapped point also shows the order of the functions and the
 * origin they turn about. The filter test is a table of lists with their expected outsets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vireolay/paint/effects.h"

namespace vireolay {
namespace {

TransformFunction function(uint8_t kind, float a = 0, float b = 0) {
    TransformFunction t;
    t.kind = kind;
    t.a = a;
    t.b = b;
    return t;
}

TransformFunction translate(CssLength x, CssLength y) {
    TransformFunction t;
    t.kind = TransformFunction::kTranslate;
    t.x = x;
    t.y = y;
    return t;
}

struct Mapped {
    float x, y;
};
// The matrix acts on a column vector: a and b are the image of the x axis, c and d that of the y
// axis, and e and f the shift.
Mapped map(const Affine2D& m, float x, float y) {
    return {m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f};
}

TEST(TransformMatrix, RotatesAboutTheBoxCentre) {
    ElementStyle s;
    s.transforms = {function(TransformFunction::kRotate, 1.5707964f)};
    // The centre (50, 25) must stay in place. The turn alone sends it to (-25, 50), so the shift
    // is 50 + 25 = 75 and 25 - 50 = -25.
    const Affine2D m = paint::transform_matrix(s, {0, 0, 100, 50});
    EXPECT_NEAR(m.a, 0, 1e-6);
    EXPECT_NEAR(m.b, 1, 1e-6);
    EXPECT_NEAR(m.c, -1, 1e-6);
    EXPECT_NEAR(m.e, 75, 1e-4);
    EXPECT_NEAR(m.f, -25, 1e-4);
    // A quarter turn of (0, 0, 20, 10) sends its corner (0, 0) to (15, -5).
    const Mapped p = map(paint::transform_matrix(s, {0, 0, 20, 10}), 0, 0);
    // Relative to the centre (10, 5) the corner is (-10, -5). It turns to (5, -10), and adding the
    // centre back gives (15, -5).
    EXPECT_NEAR(p.x, 15, 1e-4);
    EXPECT_NEAR(p.y, -5, 1e-4);
}

TEST(TransformMatrix, TranslationsResolvePercentagesOfTheBox) {
    ElementStyle s;
    s.transforms = {translate(percent_length(50), px_length(10))};
    const Affine2D m = paint::transform_matrix(s, {0, 0, 200, 100});
    // The x percentage is taken of the box's width, 50% of 200, while the pixel length passes
    // through unchanged.
    EXPECT_FLOAT_EQ(m.e, 100);
    EXPECT_FLOAT_EQ(m.f, 10);
    // A huge percentage is clamped to 2^25.
    s.transforms = {translate(percent_length(1e30f), px_length(0))};
    EXPECT_FLOAT_EQ(paint::transform_matrix(s, {0, 0, 200, 100}).e, 33554432);
}

TEST(TransformMatrix, FunctionsApplyRightToLeftAboutTheOrigin) {
    ElementStyle s;
    // translate(10px) then scale(2): the scale applies first.
    s.transforms = {translate(px_length(10), px_length(0)),
                    function(TransformFunction::kScale, 2, 2)};
    s.transform_origin_x = px_length(0);
    s.transform_origin_y = px_length(0);
    // The other order would move 1 to 11 and then double it to 22, giving x 27 instead of 17.
    const Mapped p = map(paint::transform_matrix(s, {5, 5, 10, 10}), 6, 5);
    // About the origin (5, 5): (6, 5) is 1 to the right, scaled to 2, then moved 10.
    EXPECT_FLOAT_EQ(p.x, 17);
    EXPECT_FLOAT_EQ(p.y, 5);
    // An empty transform list must give exactly the default matrix, even for a box away from (0,
    // 0).
    EXPECT_TRUE(paint::transform_matrix(ElementStyle{}, {1, 2, 3, 4}) == Affine2D{});
}

TEST(TransformMatrix, EveryKind) {
    struct Case {
        TransformFunction f;
        Affine2D expected;
    };
    // The builder sets only a and b, so the other four entries are filled in here.
    TransformFunction matrix = function(TransformFunction::kMatrix, 1, 2);
    matrix.c = 3;
    matrix.d = 4;
    matrix.e = 5;
    matrix.f = 6;
    const float angle = 0.5f;
    const Case cases[] = {
        {function(TransformFunction::kScale, 2, 3), {2, 0, 0, 3, 0, 0}},
        {function(TransformFunction::kSkew, angle, 0), {1, 0, std::tan(angle), 1, 0, 0}},
        {function(TransformFunction::kSkew, 0, angle), {1, std::tan(angle), 0, 1, 0, 0}},
        {matrix, {1, 2, 3, 4, 5, 6}},
        {function(TransformFunction::kRotateX, angle), {1, 0, 0, std::cos(angle), 0, 0}},
        {function(TransformFunction::kRotateY, angle), {std::cos(angle), 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.f.kind));
        ElementStyle s;
        s.transforms = {c.f};
        // With the origin at the box's corner (0, 0) no shift for the origin is mixed in, so e and
        // f show only what the function itself adds.
        s.transform_origin_x = px_length(0);
        s.transform_origin_y = px_length(0);
        const Affine2D m = paint::transform_matrix(s, {0, 0, 10, 10});
        EXPECT_FLOAT_EQ(m.a, c.expected.a);
        EXPECT_FLOAT_EQ(m.b, c.expected.b);
        EXPECT_FLOAT_EQ(m.c, c.expected.c);
        EXPECT_FLOAT_EQ(m.d, c.expected.d);
        EXPECT_FLOAT_EQ(m.e, c.expected.e);
        EXPECT_FLOAT_EQ(m.f, c.expected.f);
    }
}

FilterFunction blur(float sigma) {
    FilterFunction f;
    f.kind = FilterKind::kBlur;
    f.blur = px_length(sigma);
    return f;
}

FilterFunction drop_shadow(float x, float y, float radius) {
    FilterFunction f;
    f.kind = FilterKind::kDropShadow;
    f.offset_x = px_length(x);
    f.offset_y = px_length(y);
    f.blur = px_length(radius);
    return f;
}

TEST(FilterOutset, SumsBlursAndDropShadows) {
    FilterFunction gray;
    gray.kind = FilterKind::kGrayscale;
    gray.amount = 1;
    struct Case {
        std::vector<FilterFunction> filters;
        float outset;
    };
    // A blur reaches three times its size: 4 gives 12, -2 gives 6 as its sign is dropped, and 0.1
    // gives 0.3, which is raised to 1. A drop shadow adds its larger absolute offset, 10 + 3 * 2 =
    // 16. A list is summed, 12 + 16 + 0 = 28, and grayscale adds nothing.
    const Case cases[] = {
        {{}, 0},
        {{blur(4)}, 12},
        {{blur(0.1f)}, 1},
        {{blur(-2)}, 6},
        {{drop_shadow(3, -10, 2)}, 16},
        {{blur(4), drop_shadow(3, -10, 2), gray}, 28},
        {{gray}, 0},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(paint::filter_outset(c.filters), c.outset);
}

}  // namespace
}  // namespace vireolay
