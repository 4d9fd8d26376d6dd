/*
 * Feeds command lists as JSON text to a canvas and reads back its state and the records drawn.
 * State carries over between runs on the same Fixture, while run() hands back the records of the
 * latest list alone, so several tests build on their earlier lists. The limits on pixels, path
 * coordinates, saved states, gradients and stored paths are tried at the last value that fits and
 * the first that does not. The closing tests call the argument parser, the id conversion and the
 * name tables without a list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "widget/canvas/tests/fixture.h"

namespace canvas {
namespace {

using testing::Fixture;

// A list that is not an array, or an operation with a missing or wrongly typed part, is passed
// over without a record and without ending the run.
TEST(CanvasCommands, MalformedListsAndOperationsAreSkipped) {
    Fixture f;
    for (const char* list :
         {"{}", "5", "[]", "[1, null, [], [\"c\"], [5, \"fillRect\"], [\"x\", 1, 2]]",
          "[[\"c\", 5, 0, 0, 10, 10], [\"s\", \"lineWidth\"], [\"s\", 3, 4]]"}) {
        EXPECT_TRUE(f.run(list).empty()) << list;
    }
    // Neither the property without a value nor the one named by a number touched the default.
    EXPECT_EQ(f.state.drawing.line_width, 1);
    // A list goes on after a bad operation.
    EXPECT_EQ(f.run(R"([["q"], ["c", "fillRect", 0, 0, 10, 10]])").size(), 1u);
}

TEST(CanvasCommands, MethodsNeedACanvasWithASize) {
    Fixture f;
    // A canvas of 0 by 0 asks for no pixels, so an empty budget is enough.
    f.state = new_canvas(7, 0, 0, {});
    EXPECT_TRUE(f.run(R"([["c", "fillRect", 0, 0, 10, 10], ["c", "moveTo", 1, 1]])").empty());
    // Path building is refused as well, not only drawing.
    EXPECT_TRUE(f.state.path.verbs.empty());
    // The resize takes effect within the list, so the method after it finds a canvas with pixels.
    DrawRecords& out = f.run(R"([["r", 100, 100], ["c", "fillRect", 0, 0, 10, 10]])");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, RecordKind::Reset);
    EXPECT_EQ(out[1].kind, RecordKind::Fill);
}

// A list is cut short once its work is cancelled (its renderer closing):
// what was drawn before stays, nothing after is drawn or set.
TEST(CanvasCommands, ARunStopsOnceItsWorkIsCancelled) {
    Fixture f;
    // The flag goes up while fillText is at work. That method still finishes and leaves its
    // record, and the stop comes before the next operation.
    f.cancel_at_font = true;
    DrawRecords& out =
        f.run(R"([["c", "fillRect", 0, 0, 10, 10], ["c", "fillText", "ab", 0, 10],)"
              R"( ["c", "fillRect", 0, 0, 10, 10], ["s", "lineWidth", 5], ["r", 20, 20]])");
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, RecordKind::Fill);
    EXPECT_EQ(out[1].kind, RecordKind::Text);
    // The property and the resize after the stop had no effect either.
    EXPECT_EQ(f.state.drawing.line_width, 1);
    EXPECT_EQ(f.state.width, 100);
    // The flag stays set, so a new list ends before its first operation.
    EXPECT_TRUE(f.run(R"([["c", "fillRect", 0, 0, 10, 10]])").empty());
}

TEST(CanvasCommands, ResizeStaysWithinThePixelsLeft) {
    Fixture f;
    // Leaves this canvas 100 pixels: 10 x 11 needs 110 and is refused, 10 x 10 needs exactly 100
    // and fits.
    f.others_pixels = kPixelBudget - 100;
    f.run(R"([["r", 10, 11]])");
    EXPECT_EQ(f.state.width, 100);
    f.run(R"([["r", 10, 10]])");
    EXPECT_EQ(f.state.width, 10);
    f.run(R"([["r", "20", null]])");  // not numbers: 0 by 0
    EXPECT_EQ(f.state.width, 0);
    EXPECT_EQ(f.state.height, 0);
    f.run(R"([["r", 1e300, 5]])");  // saturates to the side limit, which does not fit
    // The width saturates to 8192, and 8192 x 5 is 40960 pixels against the 100 left, so the
    // canvas keeps its 0 by 0.
    EXPECT_EQ(f.state.width, 0);
}

// Each row applies one setter to a new canvas. A refused value leaves the default in place, so a
// row that expects the default shows a value being ignored, unless its note says otherwise.
TEST(CanvasCommands, PropertyRules) {
    struct Case {
        std::string op;
        std::string field;  // what to read back
        double want;
    };
    // Out-of-range values are not all treated alike: an alpha of 1.5 or a line width of 0 is
    // dropped, while a blur of 250 is cut to 100. Enum names must match in case, so "Multiply"
    // changes nothing.
    const std::vector<Case> cases = {
        {R"(["s","globalAlpha",1.5])", "alpha", 1},
        {R"(["s","globalAlpha","0.5"])", "alpha", 1},
        {R"(["s","globalAlpha",0])", "alpha", 0},
        {R"(["s","globalAlpha",0.25])", "alpha", 0.25},
        {R"(["s","lineWidth",0])", "lineWidth", 1},
        {R"(["s","lineWidth",-1])", "lineWidth", 1},
        {R"(["s","lineWidth",2.5])", "lineWidth", 2.5},
        {R"(["s","lineWidth",true])", "lineWidth", 1},  // a boolean is the number 1
        {R"(["s","miterLimit",3])", "miterLimit", 3},
        {R"(["s","shadowBlur",250])", "shadowBlur", 100},
        {R"(["s","shadowBlur",-1])", "shadowBlur", 0},
        {R"(["s","shadowOffsetX",-4])", "shadowOffsetX", -4},
        {R"(["s","shadowOffsetY",7])", "shadowOffsetY", 7},
        {R"(["s","lineDashOffset",3])", "lineDashOffset", 3},
        {R"(["s","imageSmoothingEnabled",false])", "smoothing", 0},
        {R"(["s","imageSmoothingEnabled","no"])", "smoothing", 1},
        {R"(["s","globalCompositeOperation","multiply"])", "composite", 11},
        {R"(["s","globalCompositeOperation","Multiply"])", "composite", 0},
        {R"(["s","globalCompositeOperation","luminosity"])", "composite", 25},
        {R"(["s","lineCap","square"])", "lineCap", 2},
        {R"(["s","lineCap","Round"])", "lineCap", 0},
        {R"(["s","lineJoin","bevel"])", "lineJoin", 2},
        {R"(["s","textAlign","center"])", "textAlign", 4},
        {R"(["s","textBaseline","bottom"])", "textBaseline", 5},
        {R"(["s","textBaseline","low"])", "textBaseline", 0},
        {R"(["s","fillStyle","red"])", "fill", 0xff0000ff},
        {R"(["s","fillStyle","nonsense"])", "fill", 0xff000000},
        {R"(["s","strokeStyle","#0000ff"])", "stroke", 0xffff0000},
        {R"(["s","shadowColor","lime"])", "shadowColor", 0xff00ff00},
        {R"(["s","shadowColor",5])", "shadowColor", 0},
        {R"(["s","lineWidth",1,"extra"])", "lineWidth", 1},
    };
    for (const Case& c : cases) {
        // A new canvas per row keeps one setter from showing up in the next row's result.
        Fixture f;
        f.run("[" + c.op + "]");
        const DrawingState& d = f.state.drawing;
        // Bytes, 32-bit colours and floats all fit a double exactly, so one comparison serves
        // every field.
        const std::map<std::string, double> fields = {
            {"alpha", d.global_alpha},
            {"lineWidth", d.line_width},
            {"miterLimit", d.miter_limit},
            {"shadowBlur", d.shadow_blur},
            {"shadowOffsetX", d.shadow_offset_x},
            {"shadowOffsetY", d.shadow_offset_y},
            {"lineDashOffset", d.line_dash_offset},
            {"smoothing", d.image_smoothing},
            {"composite", d.composite},
            {"lineCap", d.line_cap},
            {"lineJoin", d.line_join},
            {"textAlign", d.text_align},
            {"textBaseline", d.text_baseline},
            {"fill", d.fill_style.color},
            {"stroke", d.stroke_style.color},
            {"shadowColor", d.shadow_color},
        };
        // A misspelt field name makes at() throw, so the row fails instead of passing unnoticed.
        EXPECT_EQ(fields.at(c.field), c.want) << c.op;
    }
}

// A gradient reference is stored by its id, and no gradient 4 has to exist yet. A path reference
// is no style and leaves the stroke a plain colour; an empty font text is ignored.
TEST(CanvasCommands, StylesTakeGradientReferencesAndFontsTheirLength) {
    Fixture f;
    f.run(R"([["s","fillStyle",{"g":4}], ["s","font","bold 12px serif"], ["s","font",""],
              ["s","strokeStyle",{"p":4}]])");
    EXPECT_EQ(f.state.drawing.fill_style.kind, 1);
    EXPECT_EQ(f.state.drawing.fill_style.gradient, 4);
    EXPECT_EQ(f.state.drawing.stroke_style.kind, 0);
    EXPECT_EQ(f.state.drawing.font, "bold 12px serif");
    // 513 bytes are one too many and the old font stays; 512 are taken as they are, even though
    // the text names no font.
    f.run("[[\"s\",\"font\",\"" + std::string(513, 'a') + "\"]]");
    EXPECT_EQ(f.state.drawing.font, "bold 12px serif");
    f.run("[[\"s\",\"font\",\"" + std::string(512, 'a') + "\"]]");
    EXPECT_EQ(f.state.drawing.font.size(), 512u);
}

TEST(CanvasCommands, Transforms) {
    struct Case {
        std::string list;
        Transform want;
    };
    // A new step applies before those already there, so order matters: scaling by 2 and 3 first
    // turns a move of 5, 6 into 10, 18. Missing arguments take the value that changes nothing, and
    // text or null counts as 0 in a move.
    const std::vector<Case> cases = {
        {R"([["c","scale",2]])", {2, 0, 0, 1, 0, 0}},
        {R"([["c","translate",5,6],["c","scale",2,3]])", {2, 0, 0, 3, 5, 6}},
        {R"([["c","scale",2,3],["c","translate",5,6]])", {2, 0, 0, 3, 10, 18}},
        {R"([["c","transform",1,0,0,1,4]])", {1, 0, 0, 1, 4, 0}},
        {R"([["c","translate",1,1],["c","setTransform",2,0,0,2,0,0]])", {2, 0, 0, 2, 0, 0}},
        {R"([["c","setTransform",[1,2,3,4,5,6,7]]])", {1, 2, 3, 4, 5, 6}},
        {R"([["c","setTransform",[1,2,3]]])", {1, 0, 0, 1, 0, 0}},
        {R"([["c","scale",2],["c","resetTransform"]])", {1, 0, 0, 1, 0, 0}},
        {R"([["c","translate","5",null]])", {1, 0, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.run(c.list);
        EXPECT_EQ(f.state.drawing.transform, c.want) << c.list;
    }
    // The cosine of a quarter turn is not exactly 0 in double, so these checks allow a small
    // difference.
    Fixture f;
    f.run(R"([["c","rotate",1.5707963267948966]])");
    const Transform& t = f.state.drawing.transform;
    EXPECT_NEAR(t[0], 0, 1e-12);
    EXPECT_NEAR(t[1], 1, 1e-12);
    EXPECT_NEAR(t[2], -1, 1e-12);
}

TEST(CanvasCommands, LineDash) {
    struct Case {
        std::string list;
        std::vector<float> want;
    };
    // Builds an array of 65 ones, one more than is accepted. The spaces are plain JSON whitespace
    // and add no entries.
    const std::string sixty_five = "[" + std::string(64 * 2, ' ') + "1" + [] {
        std::string s;
        for (int i = 0; i < 64; ++i) s += ",1";
        return s;
    }() + "]";
    // An odd list is repeated to make it even. One negative entry refuses the whole list and keeps
    // the old dash, whereas an empty list clears it.
    const std::vector<Case> cases = {
        {R"([["c","setLineDash",[1,2,3]]])", {1, 2, 3, 1, 2, 3}},
        {R"([["c","setLineDash",[4,2]]])", {4, 2}},
        {R"([["c","setLineDash",[4,2]],["c","setLineDash",[1,-2]]])", {4, 2}},
        {R"([["c","setLineDash",[4,2]],["c","setLineDash",[]]])", {}},
        {R"([["c","setLineDash",[-0.0]]])", {-0.0f, -0.0f}},
        {R"([["c","setLineDash",5]])", {}},
        {"[[\"c\",\"setLineDash\"," + sixty_five + "]]", {}},
    };
    // Minus zero equals zero in this comparison, so that row checks that it is accepted and
    // doubled, not which sign it keeps.
    for (const Case& c : cases) {
        Fixture f;
        f.run(c.list);
        EXPECT_EQ(f.state.drawing.line_dash, c.want) << c.list;
    }
}

TEST(CanvasCommands, SaveAndRestore) {
    Fixture f;
    // Each round sets the width to i and then saves, so the entry saved in round i holds i.
    std::string list = "[";
    for (int i = 1; i <= 513; ++i)
        list += "[\"s\",\"lineWidth\"," + std::to_string(i) + "],[\"c\",\"save\"],";
    list += "[\"c\",\"restore\"]]";
    f.run(list);
    // The stack stops at 512 entries, and the restore takes one off.
    EXPECT_EQ(f.state.saved.size(), 511u);
    // The 513th save was ignored: the restore brings back the 512th state.
    EXPECT_EQ(f.state.drawing.line_width, 512);
    // The point is added after the save that this restore undoes, and it is still there.
    f.run(R"([["c","beginPath"],["c","moveTo",1,1],["c","restore"]])");
    EXPECT_EQ(f.state.path.verbs.size(), 1u);  // the path is not part of the state
    // A restore with nothing saved does nothing, and the list goes on.
    Fixture g;
    g.run(
        R"([["c","restore"],["s","lineWidth",3],["c","save"],["s","lineWidth",5],["c","restore"]])");
    EXPECT_EQ(g.state.drawing.line_width, 3);
    EXPECT_TRUE(g.state.saved.empty());
}

TEST(CanvasCommands, Gradients) {
    Fixture f;
    // Stops are kept in order of offset, with a later one placed after an equal one: red then blue
    // at 0.5. Offsets are limited to 0 through 1, so -3 and 7 land on the ends. A stop with an
    // unreadable colour, or for a gradient that does not exist, is skipped.
    f.run(
        R"([["g",1,"linear",0,0,"x",10,20],["gs",1,0.5,"red"],["gs",1,0.2,"lime"],["gs",1,0.5,"blue"],
              ["gs",1,-3,"red"],["gs",1,7,"red"],["gs",1,0.1,"no colour"],["gs",1,0.1,5],["gs",2,0.1,"red"],
              ["g",3,5],["g",4]])");
    // Gradients 3 and 4 are not stored, because neither comes with a kind as text.
    ASSERT_EQ(f.state.gradients.size(), 1u);
    const GradientDef& g = f.state.gradients.at(1);
    EXPECT_EQ(g.kind, "linear");
    // The "x" is not a number and holds its place as 0, so the values after it do not shift.
    EXPECT_EQ(g.params, (std::vector<float>{0, 0, 0, 10, 20}));
    const std::vector<ColorStop> want = {{0, 0xff0000ff},
                                         {0.2f, 0xff00ff00},
                                         {0.5f, 0xff0000ff},
                                         {0.5f, 0xffff0000},
                                         {1, 0xff0000ff}};
    EXPECT_EQ(g.stops, want);
    // Replacing a gradient loses its stops.
    f.run(R"([["g",1,"radial"]])");
    EXPECT_TRUE(f.state.gradients.at(1).stops.empty());

    std::string stops = "[";
    // The replacement above left no stops, so the count starts at zero and the 257th is dropped.
    for (int i = 0; i < 257; ++i) stops += std::string(i ? "," : "") + "[\"gs\",1,0,\"red\"]";
    f.run(stops + "]");
    EXPECT_EQ(f.state.gradients.at(1).stops.size(), 256u);
}

TEST(CanvasCommands, TheOldestGradientIdGivesWayPastTheLimit) {
    Fixture f;
    std::string list = "[";
    // Ids 10 through 4106 make 4097 gradients, one over the limit. Id 10 is both the first added
    // and the lowest.
    for (int i = 0; i < 4097; ++i)
        list += std::string(i ? "," : "") + "[\"g\"," + std::to_string(i + 10) + ",\"linear\"]";
    f.run(list + "]");
    EXPECT_EQ(f.state.gradients.size(), 4096u);
    EXPECT_FALSE(f.state.gradients.contains(10));
    EXPECT_TRUE(f.state.gradients.contains(11));
    EXPECT_TRUE(f.state.gradients.contains(4106));
    f.run(R"([["g",11,"conic"]])");  // a replacement removes nothing
    EXPECT_EQ(f.state.gradients.size(), 4096u);
    // Id 12 would be among the next to go if replacing 11 counted as an addition.
    EXPECT_TRUE(f.state.gradients.contains(12));
}

TEST(CanvasCommands, StoredPathObjects) {
    Fixture f;
    // Path 1 holds three points and path 3 two. Path 2 has no data and path 4 has a number instead
    // of text, and both are stored empty.
    f.run(R"([["pn",1,"M0 0 L10 0 L10 10"],["pn",2],["pn",3,"M0 0 L5 5 Z"],["pn",4,7]])");
    ASSERT_EQ(f.state.paths.size(), 4u);
    const CanvasPath& a = f.state.paths.at(1);
    EXPECT_EQ(a.current, (Point{10, 10}));
    EXPECT_EQ(a.has_current, 1);
    EXPECT_EQ(a.open, 1);
    // The closing Z ends the subpath, so nothing is left open, unlike in path 1.
    EXPECT_EQ(f.state.paths.at(3).open, 0);
    EXPECT_EQ(f.state.paths.at(2).has_current, 0);
    EXPECT_EQ(f.state.stored_path_coords, 6u + 4u);
    // Replacing a path corrects the count.
    f.run(R"([["pn",1,"M1 1"]])");
    // The six coordinates of the old path come off before the two of the new one are added.
    EXPECT_EQ(f.state.stored_path_coords, 2u + 4u);
    // Methods on a stored path use the identity transform.
    f.run(
        R"([["c","scale",10],["pc",2,"moveTo",1,2],["pc",2,"lineTo",3,4],["pc",9,"lineTo",1,1],["pc",2,5]])");
    // With the canvas's scale the first point would be 10, 20. The call on the missing path 9 and
    // the one with a number for a method are skipped.
    EXPECT_EQ(f.state.paths.at(2).coords, (std::vector<float>{1, 2, 3, 4}));
    // Methods on a stored path keep the count in step too: 6 before, and 4 more for the two
    // points.
    EXPECT_EQ(f.state.stored_path_coords, 10u);
    // Adding a path to itself finds nothing while it is out of the map.
    f.run(R"([["pc",1,"addPath",{"p":1}]])");
    EXPECT_EQ(f.state.paths.at(1).coords.size(), 2u);
    // Path 2 brings its four coordinates to the two already here, and the total goes from 10 to
    // 14.
    f.run(R"([["pc",1,"addPath",{"p":2}]])");
    EXPECT_EQ(f.state.paths.at(1).coords.size(), 6u);
    EXPECT_EQ(f.state.stored_path_coords, 14u);
}

TEST(CanvasCommands, TheStoredPathLimitRefusesNewIds) {
    Fixture f;
    std::string list = "[";
    // Ids 0 through 4096 are one more than fits. Unlike gradients, a full store turns the new id
    // away and removes nothing.
    for (int i = 0; i < 4097; ++i)
        list += std::string(i ? "," : "") + "[\"pn\"," + std::to_string(i) + "]";
    f.run(list + ",[\"pn\",0,\"M1 1\"]]");
    EXPECT_EQ(f.state.paths.size(), 4096u);
    EXPECT_FALSE(f.state.paths.contains(4096));
    EXPECT_EQ(f.state.paths.at(0).coords.size(), 2u);  // an existing id may still be replaced
}

TEST(CanvasCommands, ThePathCoordinateBudgetCoversEveryCanvas) {
    Fixture f;
    // Leaves room for four coordinates, which the first two methods use up, so the third finds
    // nothing left.
    f.others_coords = kPathCoordBudget - 4;
    f.run(R"([["c","moveTo",0,0],["c","lineTo",1,1],["c","lineTo",2,2]])");
    // The budget is looked at before each method: the second one still runs.
    EXPECT_EQ(f.state.path.coords.size(), 4u);
    EXPECT_EQ(path_budget_left(f.state, f.context()), 0u);
    // With the budget at zero, an empty path can still be created, but the moveTo on it is
    // refused.
    f.run(R"([["pn",1,"M0 0"],["pn",2],["pc",2,"moveTo",1,1]])");
    EXPECT_FALSE(f.state.paths.contains(1));  // 2 coordinates do not fit
    ASSERT_TRUE(f.state.paths.contains(2));   // an empty one does
    EXPECT_TRUE(f.state.paths.at(2).coords.empty());
    // beginPath gives back the current path's four coordinates, and the moveTo takes two of them.
    // The new path needs four: the two left plus the two of the path it replaces.
    f.run(R"([["c","beginPath"],["pc",2,"moveTo",1,1],["pn",2,"M0 0 L1 1"]])");
    EXPECT_EQ(f.state.paths.at(2).coords.size(), 4u);  // replacing counts the old path as free
    // Six coordinates are more than the four that replacing would free, so the old path stays.
    f.run(R"([["pn",2,"M0 0 L1 1 L2 2"]])");
    EXPECT_EQ(f.state.paths.at(2).coords.size(), 4u);
}

TEST(CanvasCommands, PathDataOverTheByteLimitGivesAnEmptyPath) {
    Fixture f;
    // The data is a valid path followed by spaces, so only its length can be the reason to reject
    // it.
    std::string data = "M0 0";
    data.resize(kMaxPathDataBytes + 1, ' ');
    f.run("[[\"pn\",1,\"" + data + "\"]]");
    // The id is stored all the same, so later operations on it find an empty path.
    ASSERT_TRUE(f.state.paths.contains(1));
    EXPECT_TRUE(f.state.paths.at(1).verbs.empty());
}

// Each index below is the argument's position in this array. A value that cannot be used still
// yields an entry, so the arguments after it keep their places.
TEST(CanvasArgs, Conversion) {
    const std::optional<json::JsonValue> v = json::parse(
        R"([null, 2.5, true, "t", [1, "x", 3], {"g": 3}, {"p": 4.9}, {"n": -2}, {"b64": "AQID\nBA=="},
            {"b64": 5}, {"w": 1}, {"p": "x"}, {"g": 1, "p": 2}, {"b64": "AQ", "w": 2, "h": 1e99}])");
    ASSERT_TRUE(v);
    const CanvasArgs a = parse_args({v->as_array().data(), v->as_array().size()});
    ASSERT_EQ(a.size(), 14u);
    EXPECT_EQ(a[0].tag, CanvasArg::None);
    EXPECT_EQ(a[1].number, 2.5);
    EXPECT_EQ(a[2].number, 1);
    EXPECT_EQ(a[3].text, "t");
    // A list entry that is not a number becomes 0 rather than being left out.
    EXPECT_EQ(a[4].numbers, (std::vector<float>{1, 0, 3}));
    EXPECT_EQ(a[5].tag, CanvasArg::GradientRef);
    EXPECT_EQ(a[5].id, 3);
    // A fraction in an id is cut off, so 4.9 refers to 4.
    EXPECT_EQ(a[6].id, 4);
    EXPECT_EQ(a[7].tag, CanvasArg::ImageRef);
    EXPECT_EQ(a[7].id, -2);
    ASSERT_EQ(a[8].tag, CanvasArg::Pixels);
    // The line break inside the base64 text is skipped: AQID gives 1, 2, 3 and BA== gives 4.
    EXPECT_EQ(*a[8].pixels, (std::vector<uint8_t>{1, 2, 3, 4}));
    // Pixel data must be text, and a width alone does not make an image, so both of these become
    // no argument.
    EXPECT_EQ(a[9].tag, CanvasArg::None);
    EXPECT_EQ(a[10].tag, CanvasArg::None);
    EXPECT_EQ(a[11].tag, CanvasArg::PathRef);
    // The key alone decides the kind; an id that is not a number falls back to 0.
    EXPECT_EQ(a[11].id, 0);
    // With both keys present, the gradient is taken before the path.
    EXPECT_EQ(a[12].tag, CanvasArg::GradientRef);
    // For pixel data the id field carries the width.
    EXPECT_EQ(a[13].id, 2);
    EXPECT_EQ(a[13].height, 2147483647);
    // Base64 without its padding is accepted: AQ is the single byte 1.
    EXPECT_EQ(*a[13].pixels, (std::vector<uint8_t>{1}));
}

TEST(CanvasArgs, IdsSaturate) {
    // Conversion cuts towards zero, so -3.9 gives -3 and not -4.
    EXPECT_EQ(to_id(-3.9), -3);
    EXPECT_EQ(to_id(1e10), 2147483647);
    // The minimum is written as a subtraction because 2147483648 does not fit an int.
    EXPECT_EQ(to_id(-1e10), -2147483647 - 1);
    EXPECT_EQ(to_id(std::nan("")), 0);
    // Infinity gives 0 like NaN, whereas a finite number that is too large goes to the nearest
    // limit.
    EXPECT_EQ(to_id(HUGE_VAL), 0);
}

// A name that is not in the table, even by the case of one letter, gives 0.
TEST(CanvasCodes, NamesAreExact) {
    EXPECT_EQ(method_code("beginPath"), 1);
    EXPECT_EQ(method_code("roundRect"), 31);
    EXPECT_EQ(method_code("addPath"), 21);
    EXPECT_EQ(method_code("Fill"), 0);
    EXPECT_EQ(property_code("textBaseline"), 17);
    EXPECT_EQ(property_code("fillstyle"), 0);
}

}  // namespace
}  // namespace canvas
