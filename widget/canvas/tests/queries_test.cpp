#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "widget/canvas/queries.h"
#include "widget/canvas/tests/fixture.h"

namespace canvas {
namespace {

using testing::Fixture;

std::string ask(Fixture& f, std::string_view method, std::string_view args) {
    const std::optional<json::JsonValue> a = json::parse(args);
    EXPECT_TRUE(a) << args;
    static const json::JsonValue none;
    return json::to_string(answer_query(f.state, method, a ? *a : none));
}

TEST(CanvasQueries, TransformAndLineDash) {
    Fixture f;
    EXPECT_EQ(ask(f, "getTransform", "null"), "[1,0,0,1,0,0]");
    EXPECT_EQ(ask(f, "getLineDash", "[]"), "[]");
    f.run(R"([["c","transform",2,0.5,0,3,4,5],["c","setLineDash",[1.5,2,3]]])");
    EXPECT_EQ(ask(f, "getTransform", "[]"), "[2,0.5,0,3,4,5]");
    EXPECT_EQ(ask(f, "getLineDash", "[]"), "[1.5,2,3,1.5,2,3]");
    EXPECT_EQ(ask(f, "GetTransform", "[]"), R"({"error":"unsupported"})");
    EXPECT_EQ(ask(f, "toDataURL", "[]"), R"({"error":"unsupported"})");
}

TEST(CanvasQueries, PointInPath) {
    struct Case {
        std::string args;
        bool inside;
    };
    Fixture f;
    // Two nested squares turning the same way, and a stored square at the
    // origin drawn under a translation.
    f.run(
        R"([["c","rect",1,0,10,10],["c","rect",3,2,6,6],["pn",1,"M0 0 h4 v4 h-4 z"],["c","translate",20,0]])");
    const std::vector<Case> cases = {
        {"[5,5]", true},
        {R"([5,5,"evenodd"])", false},
        {R"([5,5,"EvenOdd"])", true},
        {"[2,5]", true},
        {"[1,5]", true},  // on the left edge
        {"[15,5]", false},
        {R"(["5",5])", false},  // x as text counts as 0
        {R"(["x",-1])", false},
        {R"([{"p":1},22,2])", true},  // the stored path is mapped by the transform
        {R"([{"p":1},2,2])", false},
        {R"([{"p":9},5,5])", false},  // never stored
        {"[]", false},
        {"{}", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(f, "isPointInPath", c.args), c.inside ? "true" : "false") << c.args;
    }
}

TEST(CanvasQueries, PointInStrokeScalesTheTolerance) {
    Fixture f;
    f.run(R"([["c","moveTo",0,10],["c","lineTo",100,10]])");
    EXPECT_EQ(ask(f, "isPointInStroke", "[50,10.5]"), "true");
    EXPECT_EQ(ask(f, "isPointInStroke", "[50,10.6]"), "false");
    // After a scale by 2 a line width of 1 reaches 1 pixel from the line.
    f.run(R"([["c","scale",2,2]])");
    EXPECT_EQ(ask(f, "isPointInStroke", "[50,11]"), "true");
    EXPECT_EQ(ask(f, "isPointInStroke", "[50,11.1]"), "false");
    f.run(R"([["pn",2,"M0 0 L10 0"]])");
    EXPECT_EQ(ask(f, "isPointInStroke", R"([{"p":2},10,0.9])"), "true");  // mapped: (0,0) to (20,0)
    EXPECT_EQ(ask(f, "isPointInStroke", R"([{"p":2},25,0])"), "false");
    EXPECT_EQ(ask(f, "isPointInStroke", R"([{"p":3},0,0])"), "false");
}

}  // namespace
}  // namespace canvas
