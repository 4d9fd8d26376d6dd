#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "widget/canvas/path_geometry.h"

namespace {

struct Path {
    std::vector<uint8_t> verbs;
    std::vector<float> coords;
    Path& move(float x, float y) { return add(0, {x, y}); }
    Path& line(float x, float y) { return add(1, {x, y}); }
    Path& quad(float cx, float cy, float x, float y) { return add(2, {cx, cy, x, y}); }
    Path& cubic(float ax, float ay, float bx, float by, float x, float y) {
        return add(3, {ax, ay, bx, by, x, y});
    }
    Path& close() { return add(4, {}); }
    Path& add(uint8_t verb, std::vector<float> points) {
        verbs.push_back(verb);
        coords.insert(coords.end(), points.begin(), points.end());
        return *this;
    }
    // A square from (x, y), clockwise or anticlockwise on screen.
    Path& square(float x, float y, float size, bool clockwise = true) {
        move(x, y);
        if (clockwise)
            line(x + size, y).line(x + size, y + size).line(x, y + size);
        else
            line(x, y + size).line(x + size, y + size).line(x + size, y);
        return close();
    }
};

Path circle(float r) {
    constexpr float k = 0.5522848f;
    Path p;
    p.move(r, 0)
        .cubic(r, k * r, k * r, r, 0, r)
        .cubic(-k * r, r, -r, k * r, -r, 0)
        .cubic(-r, -k * r, -k * r, -r, 0, -r)
        .cubic(k * r, -r, r, -k * r, r, 0)
        .close();
    return p;
}

struct ContainsCase {
    std::string name;
    Path path;
    double x, y;
    bool nonzero;  // inside under the nonzero rule
    bool evenodd;  // inside under the evenodd rule
};

std::vector<ContainsCase> cases() {
    Path truncated = Path().move(0, 0).line(10, 0).line(10, 10);
    truncated.verbs.push_back(1);
    truncated.coords.push_back(0);  // a line without its y
    Path unknown = Path().move(0, 0).line(10, 0).line(10, 10);
    unknown.verbs.push_back(9);
    unknown.line(0, 10);
    return {
        {"the middle of a square", Path().square(0, 0, 10), 5, 5, true, true},
        {"beside a square", Path().square(0, 0, 10), 15, 5, false, false},
        {"on a square's left edge", Path().square(0, 0, 10), 0, 5, true, true},
        {"on a square's right edge", Path().square(0, 0, 10), 10, 5, false, false},
        {"nested squares turning the same way", Path().square(0, 0, 10).square(2, 2, 6), 5, 5, true,
         false},
        {"nested squares turning opposite ways", Path().square(0, 0, 10).square(2, 2, 6, false), 5,
         5, false, false},
        {"between nested squares", Path().square(0, 0, 10).square(2, 2, 6), 1, 5, true, true},
        {"an unclosed triangle is closed back to its start",
         Path().move(0, 0).line(10, 0).line(10, 10), 8, 2, true, true},
        {"a line without a move starts at the origin", Path().line(10, 0).line(10, 10), 8, 2, true,
         true},
        {"inside a circle of cubics", circle(10), 6.9, 6.9, true, true},
        {"just outside a circle of cubics", circle(10), 7.2, 7.2, false, false},
        {"under a quadratic arch", Path().move(0, 0).quad(5, 10, 10, 0).close(), 5, 4, true, true},
        {"above a quadratic arch", Path().move(0, 0).quad(5, 10, 10, 0).close(), 5, 6, false,
         false},
        {"a verb without its points ends the path", truncated, 8, 2, true, true},
        {"the path before a cut-off verb only", truncated, 2, 8, false, false},
        {"an unknown verb ends the path", unknown, 2, 8, false, false},
        {"a lone point has no inside", Path().move(5, 5), 5, 5, false, false},
        {"an empty path has no inside", Path(), 0, 0, false, false},
    };
}

TEST(PathContainsPoint, Cases) {
    for (const ContainsCase& c : cases()) {
        EXPECT_EQ(canvas::path_contains_point(c.path.verbs, c.path.coords, 0, c.x, c.y), c.nonzero)
            << c.name;
        EXPECT_EQ(canvas::path_contains_point(c.path.verbs, c.path.coords, 1, c.x, c.y), c.evenodd)
            << c.name;
    }
}

}  // namespace
