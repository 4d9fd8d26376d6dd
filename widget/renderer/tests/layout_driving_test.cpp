#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "vireolay/document/text.h"
#include "vireolay/render_tree/render_tree.h"
#include "widget/document/tests/scripted_client.h"
#include "widget/renderer/layout_driving.h"
#include "widget/renderer/renderer.h"
#include "widget/renderer/tests/scripted_renderer.h"

namespace renderer {
namespace {

// A renderer with the real layout driving.
struct Driving : testing::ScriptedRenderer {
    void SetUp() override {
        install_layout_services(*services);
        start();
        ops(R"([{"op":"el","id":1000,"adopt":"body"}])");
    }

    void ops(std::string_view batch) {
        std::optional<json::JsonValue> v = json::parse(batch);
        ASSERT_TRUE(v.has_value()) << batch;
        shadow::OutgoingMessages out;
        ASSERT_TRUE(r->shadow.apply_ops_message(*v, r->tree_services(), out)) << batch;
    }

    // A div of the given id under the body with one text child (id + 1).
    void add_div(int64_t id, std::string_view style, std::string_view text) {
        ops(R"([{"op":"el","id":)" + std::to_string(id) + R"(,"tag":"div"},{"op":"ins","id":)" +
            std::to_string(id) + R"(,"parent":1000},{"op":"style","id":)" + std::to_string(id) +
            R"(,"name":"height","value":")" + std::string(style) + R"("},{"op":"text","id":)" +
            std::to_string(id + 1) + R"(,"data":")" + std::string(text) +
            R"("},{"op":"ins","id":)" + std::to_string(id + 1) + R"(,"parent":)" +
            std::to_string(id) + "}]");
    }

    vireolay::Document& doc() {
        EXPECT_NE(r->layout.document(), nullptr);
        return *r->layout.document();
    }
    const vireolay::Element& element_of(int64_t id) {
        return doc().at(r->layout.state.node_map.at(id));
    }
    std::string text_of(int64_t id) {
        std::string out;
        for (const vireolay::ElementId child : element_of(id).children)
            out += vireolay::text_element::measured_text(doc().at(child));
        return out;
    }
};

TEST(ViewportHeight, ClampsRoundsUpAndRefusesWhatDoesNotFit) {
    const struct {
        double height, min, max;
        int32_t expected;
    } cases[] = {
        {10, 50, 600, 50},
        {120.2, 50, 600, 121},
        {2000, 50, 600, 600},
        {700, 50, 20, 50},
        {-5, -100, 600, -5},
        {3e9, 50, 3e9, -2147483648},
        {-3e9, -4e9, 600, -2147483648},
        {std::nan(""), std::nan(""), std::nan(""), -2147483648},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(clamp_viewport_height(c.height, c.min, c.max), c.expected)
            << c.height << " " << c.min << " " << c.max;
    }
}

TEST_F(Driving, TheWidgetHeightFollowsTheContentWithinItsLimits) {
    const struct {
        const char* height;
        int32_t viewport;  // 0: the content height itself
    } cases[] = {{"10px", 50}, {"300.25px", 0}, {"2000px", 600}};
    int64_t id = 10;
    for (const auto& c : cases) {
        if (id > 10) ops(R"([{"op":"rm","id":)" + std::to_string(id - 10) + "}]");
        add_div(id, c.height, "x");
        full_build(*r, true);
        const double laid_out = laid_out_height(*r);
        EXPECT_EQ(r->content_height, std::ceil(laid_out)) << c.height;
        EXPECT_GE(laid_out, std::strtod(c.height, nullptr)) << c.height;
        EXPECT_EQ(r->layout_viewport_height,
                  c.viewport != 0 ? c.viewport : static_cast<int32_t>(r->content_height))
            << c.height;
        EXPECT_EQ(r->layout.container.viewport.height, r->layout_viewport_height) << c.height;
        EXPECT_TRUE(r->needs_paint);
        id += 10;
    }
}

TEST_F(Driving, TextsAreMeasuredAheadInOneBatch) {
    ops(R"([{"op":"el","id":1,"tag":"p"},{"op":"ins","id":1,"parent":1000},
            {"op":"text","id":2,"data":"alpha beta gamma"},{"op":"ins","id":2,"parent":1},
            {"op":"el","id":3,"tag":"p"},{"op":"ins","id":3,"parent":1000},
            {"op":"text","id":4,"data":"delta epsilon"},{"op":"ins","id":4,"parent":3}])");
    full_build(*r, true);
    ASSERT_EQ(client->batches.size(), 1u);
    const std::vector<std::string>& batch = client->batches.front();
    for (const char* word : {"alpha", "beta", "gamma", "delta", "epsilon"})
        EXPECT_NE(std::find(batch.begin(), batch.end(), word), batch.end()) << word;
    // The layout's own measurements hit the cache.
    EXPECT_TRUE(client->measured.empty());
    EXPECT_EQ(text_of(1), "alpha beta gamma");
    EXPECT_TRUE(r->layout.container.pending_texts.borrow()->empty());
}

TEST_F(Driving, SpacedAndBreakableTextsAreQueuedPieceByPiece) {
    ops(R"([{"op":"el","id":1,"tag":"p"},{"op":"ins","id":1,"parent":1000},
            {"op":"style","id":1,"name":"letter-spacing","value":"2px"},
            {"op":"text","id":2,"data":"abc"},{"op":"ins","id":2,"parent":1}])");
    full_build(*r, true);
    // The whole word for the layout, its spacing characters for painting.
    std::vector<std::string> all;
    for (const auto& b : client->batches) all.insert(all.end(), b.begin(), b.end());
    for (const char* piece : {"abc", "a", "b", "c"})
        EXPECT_NE(std::find(all.begin(), all.end(), piece), all.end()) << piece;
}

// The full load serialises the shadow document again (and lets its text go
// once the document holds it); a hole patch leaves the text alone.
constexpr std::string_view kUnloaded = "(not serialised since)";

TEST_F(Driving, AChangedTextIsPatchedInPlace) {
    add_div(1, "auto", "hello");
    full_build(*r, true);
    EXPECT_TRUE(r->layout.html_text.empty());
    ASSERT_TRUE(r->layout.loaded());
    EXPECT_NE(r->layout.state.document->source.find("hello"), std::string::npos);
    const uint64_t built = r->layout.state.documents_built;
    const uint64_t loads = r->layout.state.load.load_count;
    r->layout.html_text = kUnloaded;
    ops(R"([{"op":"data","id":2,"data":"so long"}])");
    r->layer_page.list.changed_nodes.clear();
    full_build(*r, true);
    EXPECT_EQ(r->layout.html_text, kUnloaded);
    EXPECT_EQ(r->layout.state.documents_built, built);
    EXPECT_EQ(r->layout.state.load.patched, 1);
    EXPECT_EQ(r->layout.state.load.load_count, loads + 1);
    EXPECT_EQ(text_of(1), "so long");
    EXPECT_TRUE(r->layer_page.list.changed_nodes.contains(1));
    EXPECT_TRUE(r->needs_paint);
}

TEST_F(Driving, ChangesThatHolesCannotTakeLoadInFull) {
    const struct {
        const char* name;
        const char* batch;
        bool incremental;
        double width;
        const char* text;  // the div's text afterwards
    } cases[] = {
        {"emptied text", R"([{"op":"data","id":2,"data":""}])", true, 320, ""},
        {"not incremental", R"([{"op":"data","id":2,"data":"other"}])", false, 320, "other"},
        {"width changed", R"([{"op":"data","id":2,"data":"other"}])", true, 300, "other"},
        {"markup in the text", R"([{"op":"data","id":2,"data":"a<b"}])", true, 320, "a<b"},
        {"style removed", R"([{"op":"attr","id":1,"name":"style","value":""}])", true, 320,
         "hello"},
        {"a second child", R"([{"op":"text","id":3,"data":"x"},{"op":"ins","id":3,"parent":1},
                              {"op":"data","id":2,"data":"other"}])",
         true, 320, "otherx"},
    };
    for (const auto& c : cases) {
        SetUp();
        ops(R"([{"op":"el","id":1,"tag":"div"},{"op":"ins","id":1,"parent":1000},
                {"op":"style","id":1,"name":"color","value":"red"},
                {"op":"text","id":2,"data":"hello"},{"op":"ins","id":2,"parent":1}])");
        full_build(*r, true);
        r->layout.html_text = kUnloaded;
        ops(c.batch);
        r->widget_width = c.width;
        full_build(*r, c.incremental);
        EXPECT_NE(r->layout.html_text, kUnloaded) << c.name;
        EXPECT_EQ(text_of(1), c.text) << c.name;
        EXPECT_EQ(r->layout.container.viewport.width, c.width) << c.name;
    }
}

// A script that changes an element's width, alone or with other values
// the render items take, has it laid out again on the kept render tree;
// the box takes its new size in place.
TEST_F(Driving, AScriptWidthChangeLaysOutTheKeptBoxes) {
    const struct {
        const char* name;
        const char* batch;
        bool kept;
        float width;    // of the div's content box afterwards
        float padding;  // its left padding
    } cases[] = {
        {"width alone", R"([{"op":"style","id":1,"name":"width","value":"90px"}])", true, 90, 0},
        // Half of the body's content box.
        {"to a percentage", R"([{"op":"style","id":1,"name":"width","value":"50%"}])", true, 152,
         0},
        {"width and padding",
         R"([{"op":"style","id":1,"name":"width","value":"90px"},
             {"op":"style","id":1,"name":"padding-left","value":"5px"}])",
         true, 90, 5},
    };
    for (const auto& c : cases) {
        SetUp();
        ops(R"([{"op":"el","id":1,"tag":"div"},{"op":"ins","id":1,"parent":1000},
                {"op":"style","id":1,"name":"width","value":"200px"},
                {"op":"text","id":2,"data":"some words that wrap"},{"op":"ins","id":2,"parent":1}])");
        full_build(*r, true);
        const uint64_t changes = doc().render.tree_changes;
        r->layout.html_text = kUnloaded;
        ops(c.batch);
        full_build(*r, true);
        EXPECT_EQ(r->layout.html_text, kUnloaded) << c.name;
        EXPECT_EQ(doc().render.tree_changes == changes, c.kept) << c.name;
        float width = 0;
        float padding = 0;
        for (const vireolay::RenderItemId item : element_of(1).render_items) {
            if (vireolay::render_arena::is_live(doc().render, item)) {
                width = vireolay::render_arena::get(doc().render, item).size.width;
                padding = vireolay::render_arena::get(doc().render, item).padding.left;
                break;
            }
        }
        EXPECT_EQ(width, c.width) << c.name;
        EXPECT_EQ(padding, c.padding) << c.name;
    }
}

// A script's style change takes the cheapest path its texts allow: a
// background colour or opacity change copies the new value to the element
// alone (so does a background colour beside an important value), a
// change of paint values alone or of values the render items take keeps
// the render tree, and anything else builds it anew. The child's colour
// carries a mark that only a restyle of the child replaces. Whatever the
// path, the boxes and colours end as a fresh load of the page gives them.
TEST_F(Driving, AScriptStyleChangeTakesTheCheapestPath) {
    const struct {
        const char* name;
        const char* batch;
        bool tree_kept;
        bool child_restyled;
    } cases[] = {
        {"background colour", R"([{"op":"style","id":1,"name":"background-color","value":"blue"}])",
         true, false},
        {"opacity", R"([{"op":"style","id":1,"name":"opacity","value":"0.5"}])", true, false},
        {"important background colour",
         R"([{"op":"style","id":1,"name":"background-color","value":"blue","important":true}])",
         true, false},
        {"inherited colour", R"([{"op":"style","id":1,"name":"color","value":"green"}])", true,
         true},
        {"padding", R"([{"op":"style","id":1,"name":"padding-left","value":"7px"}])", true, true},
        {"font size", R"([{"op":"style","id":1,"name":"font-size","value":"30px"}])", false, true},
    };
    const vireolay::WebColor mark = vireolay::WebColor::rgba(1, 2, 3);
    for (const auto& c : cases) {
        SetUp();
        ops(R"([{"op":"el","id":1,"tag":"div"},{"op":"ins","id":1,"parent":1000},
                {"op":"style","id":1,"name":"width","value":"200px"},
                {"op":"style","id":1,"name":"background-color","value":"red"},
                {"op":"style","id":1,"name":"opacity","value":"0.9"},
                {"op":"el","id":3,"tag":"p"},{"op":"ins","id":3,"parent":1},
                {"op":"text","id":4,"data":"some words that wrap"},{"op":"ins","id":4,"parent":3},
                {"op":"el","id":5,"tag":"p"},{"op":"ins","id":5,"parent":1000},
                {"op":"text","id":6,"data":"after"},{"op":"ins","id":6,"parent":5}])");
        full_build(*r, true);
        const uint64_t built = r->layout.state.documents_built;
        const uint64_t changes = doc().render.tree_changes;
        doc().at(r->layout.state.node_map.at(3)).style.edit().color = mark;
        ops(c.batch);
        full_build(*r, true);
        ASSERT_EQ(r->layout.state.documents_built, built) << c.name;
        EXPECT_EQ(doc().render.tree_changes == changes, c.tree_kept) << c.name;
        EXPECT_EQ(element_of(3).style->color != mark, c.child_restyled) << c.name;

        const auto look = [&] {
            std::vector<vireolay::Rect> boxes;
            for (const int64_t id : {1, 3, 5}) {
                const std::optional<vireolay::RenderItemId> item =
                    vireolay::render_tree::first_render_item(doc(),
                                                             r->layout.state.node_map.at(id));
                EXPECT_TRUE(item.has_value()) << c.name << " " << id;
                boxes.push_back(item ? vireolay::render_tree::document_rect(doc(), *item, nullptr)
                                     : vireolay::Rect{});
            }
            return std::tuple{boxes, element_of(1).style->background_color,
                              element_of(1).style->color};
        };
        const auto patched = look();
        const vireolay::WebColor child_colour = element_of(3).style->color;
        r->layout.state.load.loaded = 0;
        full_build(*r, false);
        ASSERT_EQ(r->layout.state.documents_built, built + 1) << c.name;
        const auto fresh = look();
        for (size_t i = 0; i < 3; ++i) {
            const vireolay::Rect& a = std::get<0>(patched)[i];
            const vireolay::Rect& b = std::get<0>(fresh)[i];
            EXPECT_EQ(a.x, b.x) << c.name << " " << i;
            EXPECT_EQ(a.y, b.y) << c.name << " " << i;
            EXPECT_EQ(a.width, b.width) << c.name << " " << i;
            EXPECT_EQ(a.height, b.height) << c.name << " " << i;
        }
        EXPECT_EQ(std::get<1>(patched), std::get<1>(fresh)) << c.name;
        EXPECT_EQ(std::get<2>(patched), std::get<2>(fresh)) << c.name;
        if (c.child_restyled) {
            EXPECT_EQ(child_colour, element_of(3).style->color) << c.name;
        }
    }
}

TEST_F(Driving, AScriptTextChangeLoadsInFull) {
    ops(R"([{"op":"el","id":1,"tag":"script"},{"op":"ins","id":1,"parent":1000},
            {"op":"text","id":2,"data":"var a"},{"op":"ins","id":2,"parent":1}])");
    full_build(*r, true);
    r->layout.html_text = kUnloaded;
    ops(R"([{"op":"data","id":2,"data":"var b"}])");
    full_build(*r, true);
    EXPECT_NE(r->layout.html_text, kUnloaded);
}

TEST_F(Driving, AClassChangeIsPatchedAndAMarkupOneLoadsEscaped) {
    ops(R"([{"op":"el","id":1,"tag":"div","attrs":[["class","a"]]},{"op":"ins","id":1,"parent":1000}])");
    full_build(*r, true);
    r->layout.html_text = kUnloaded;
    ops(R"([{"op":"attr","id":1,"name":"class","value":"b"}])");
    full_build(*r, true);
    EXPECT_EQ(r->layout.html_text, kUnloaded);
    EXPECT_EQ(element_of(1).attributes.at("class"), "b");

    ops(R"([{"op":"attr","id":1,"name":"class","value":"b\"c&d<e"}])");
    full_build(*r, true);
    EXPECT_NE(r->layout.html_text, kUnloaded);
    EXPECT_EQ(element_of(1).attributes.at("class"), "b\"c&d<e");
}

TEST_F(Driving, ARunWithoutADocumentStillCounts) {
    ASSERT_EQ(r->layout.document(), nullptr);
    r->layout.container.pending_texts.borrow_mut()->push_back({1, "x"});
    const uint64_t before = r->layout.layout_count;
    EXPECT_EQ(run_layout(*r, 320), std::nullopt);
    EXPECT_EQ(r->layout.layout_count, before + 1);
    EXPECT_TRUE(r->layout.container.pending_texts.borrow()->empty());
}

TEST_F(Driving, AHeightThatShapesTheLayoutIsSettledInUpToFourLoads) {
    const struct {
        const char* height;
        uint64_t loads;
    } cases[] = {{"120px", 1}, {"100vh", 4}};
    for (const auto& c : cases) {
        SetUp();
        add_div(1, c.height, "x");
        const uint64_t before = r->layout.state.load.load_count;
        full_build(*r, true);
        EXPECT_EQ(r->layout.state.load.load_count - before, c.loads) << c.height;
        EXPECT_EQ(r->layout.state.load.height, r->layout.container.viewport.height) << c.height;
    }
}

// Nested flex columns lay their content out again at every level, far past
// the box budget.
TEST_F(Driving, ALayoutOverItsBoxBudgetStopsTheWidgetAndLoadsTheFrozenPage) {
    std::string batch = "[";
    int64_t parent = 1000;
    for (int i = 1; i <= 18; ++i) {
        const std::string id = std::to_string(i);
        if (i != 1) batch += ',';
        batch += R"({"op":"el","id":)" + id + R"(,"tag":"div"},{"op":"ins","id":)" + id +
                 R"(,"parent":)" + std::to_string(parent) + R"(},{"op":"style","id":)" + id +
                 R"(,"name":"flex-direction","value":"column"})";
        parent = i;
    }
    ops(batch + R"(,{"op":"text","id":99,"data":"deep"},{"op":"ins","id":99,"parent":18}])");
    full_build(*r, true);
    ASSERT_FALSE(r->shadow.stopped());
    uint64_t elements = 0;
    std::vector<vireolay::ElementId> stack{*doc().root};
    while (!stack.empty()) {
        const vireolay::ElementId e = stack.back();
        stack.pop_back();
        ++elements;
        for (const vireolay::ElementId c : doc().at(e).children) stack.push_back(c);
    }
    const uint64_t budget = 100000 + 50 * elements;
    EXPECT_EQ(doc().render.step_limit, budget);

    batch = "[";
    for (int i = 1; i <= 18; ++i) {
        if (i != 1) batch += ',';
        batch +=
            R"({"op":"style","id":)" + std::to_string(i) + R"(,"name":"display","value":"flex"})";
    }
    ops(batch + "]");
    r->shadow.take_violation_details();
    full_build(*r, true);
    EXPECT_TRUE(r->shadow.stopped());
    EXPECT_EQ(r->shadow.reason(), "Layout limit exceeded");
    EXPECT_EQ(r->shadow.take_violation_details(),
              std::vector<std::string>{"layout limit: more than " + std::to_string(budget) +
                                       " boxes in one layout"});
    // The same build put the frozen page in place and laid it out.
    ASSERT_TRUE(r->layout.loaded());
    EXPECT_NE(r->layout.state.document->source.find("data-mw-badge"), std::string::npos);
    EXPECT_FALSE(doc().render.layout_stopped);
    EXPECT_TRUE(r->layout.state.node_map.empty() || !r->layout.state.node_map.contains(18));
    EXPECT_EQ(r->content_height, std::ceil(laid_out_height(*r)));
    EXPECT_TRUE(r->layout.layer_rebuild);
    EXPECT_TRUE(r->needs_paint);
}

TEST_F(Driving, ImageDiagnosticsMoveToTheViolationTexts) {
    r->layout.container.image_diagnostics.borrow_mut()->push_back("first");
    r->layout.container.image_diagnostics.borrow_mut()->push_back("second");
    r->shadow.violation_details().push_back("earlier");
    hand_over_image_diagnostics(*r);
    EXPECT_EQ(r->shadow.violation_details(),
              (std::vector<std::string>{"earlier", "first", "second"}));
    EXPECT_TRUE(r->layout.container.image_diagnostics.borrow()->empty());
}

}  // namespace
}  // namespace renderer

namespace renderer {
namespace {

TEST_F(Driving, ChangesBecomeHoleEditsOrNone) {
    ops(R"([{"op":"el","id":1,"tag":"div","attrs":[["class","q\"&<"]]},{"op":"ins","id":1,"parent":1000},
            {"op":"text","id":2,"data":"x&y<z>"},{"op":"ins","id":2,"parent":1},
            {"op":"el","id":3,"tag":"textarea"},{"op":"ins","id":3,"parent":1000},
            {"op":"prop","id":3,"name":"value","value":"\nline"},
            {"op":"el","id":4,"tag":"script"},{"op":"ins","id":4,"parent":1000},
            {"op":"text","id":5,"data":"var a"},{"op":"ins","id":5,"parent":4},
            {"op":"el","id":6,"tag":"canvas","attrs":[["width","300"],["height","150"]]},
            {"op":"ins","id":6,"parent":1000},{"op":"canvas","id":6,"cmds":[]},
            {"op":"el","id":7,"tag":"div"},{"op":"ins","id":7,"parent":1000}])");
    full_build(*r, true);
    ASSERT_TRUE(r->shadow.canvases().contains(6));
    const std::string canvas = std::to_string(r->shadow.canvases().at(6).number);
    const auto slot = [&](int64_t id) { return r->shadow.find(id).index; };
    const struct {
        const char* name;
        int64_t node;
        const char* attribute;  // empty: a text change
        std::optional<std::string> value;
    } cases[] = {
        {"attribute", 1, "class", "q&quot;&amp;&lt;"},
        {"text", 1, "", "x&amp;y&lt;z&gt;"},
        {"textarea", 3, "", "\n\nline"},
        {"script text", 4, "", std::nullopt},
        {"canvas source", 6, "src", "mw-canvas:" + canvas + "/300x150"},
        {"attribute that is gone", 7, "title", std::nullopt},
        {"text without a child", 7, "", std::nullopt},
        {"style that would vanish", 7, "style", std::nullopt},
        {"node without an element", 99, "class", std::nullopt},
    };
    for (const auto& c : cases) {
        shadow::TreeChanges changes;
        const uint32_t index = c.node == 99 ? 0 : slot(c.node);
        if (*c.attribute != 0)
            changes.changed_elements[c.node] = {index, {c.attribute}};
        else
            changes.changed_texts[c.node] = index;
        const std::optional<std::vector<AttributeEdit>> edits = hole_edits(*r, changes);
        ASSERT_EQ(edits.has_value(), c.value.has_value()) << c.name;
        if (!edits) continue;
        ASSERT_EQ(edits->size(), 1u) << c.name;
        EXPECT_EQ(edits->front().value, *c.value) << c.name;
        EXPECT_EQ(edits->front().kind, *c.attribute != 0 ? 0 : 1) << c.name;
        EXPECT_EQ(edits->front().node, c.node) << c.name;
    }
    // An animated node keeps its style attribute: the animated values.
    r->layout.animated_styles[7] = {{"opacity", "0.5"}};
    shadow::TreeChanges style;
    style.changed_elements[7] = {slot(7), {"style"}};
    const std::optional<std::vector<AttributeEdit>> edits = hole_edits(*r, style);
    ASSERT_TRUE(edits.has_value());
    EXPECT_EQ(edits->front().value, "-vl-anim:1;opacity:0.5");
}

}  // namespace
}  // namespace renderer

namespace renderer {
namespace {

// A word that has to break inside a narrow box is pending for the line
// breaker: its first miss asks for every character in one batch.
TEST_F(Driving, ABreakableTextIsMeasuredByCharacterInOneBatch) {
    ops(R"([{"op":"el","id":1,"tag":"div"},{"op":"ins","id":1,"parent":1000},
            {"op":"style","id":1,"name":"width","value":"5px"},
            {"op":"style","id":1,"name":"overflow-wrap","value":"anywhere"},
            {"op":"text","id":2,"data":"abcdefghij"},{"op":"ins","id":2,"parent":1}])");
    full_build(*r, true);
    const std::vector<std::string> characters{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    EXPECT_NE(std::find(client->batches.begin(), client->batches.end(), characters),
              client->batches.end());
    for (const std::string& c : characters)
        EXPECT_EQ(std::count(client->measured.begin(), client->measured.end(), c), 0) << c;
    EXPECT_TRUE(r->layout.container.pending_texts.borrow()->empty());
}

}  // namespace
}  // namespace renderer

namespace renderer {
namespace {

// An author sheet's selectors are charged to the document's renderer
// memory: a sheet that fits keeps its rules, one past the limit keeps none,
// and the widget is stopped with the frozen page in place (a sheet of
// 100,000 selectors once held some 34 MB outside every budget, and then
// left some 10 MB of its names in the process's table).
TEST_F(Driving, AuthorSheetsArePaidFromTheRendererMemory) {
    struct Case {
        uint32_t selectors;
        bool stopped;
    };
    for (const Case c : {Case{1000, false}, Case{100000, true}}) {
        SCOPED_TRACE(c.selectors);
        SetUp();  // a fresh renderer for each sheet
        std::string sheet;
        for (uint32_t i = 0; i < c.selectors; ++i) sheet += ".s" + std::to_string(i) + ",";
        sheet += ".last{color:red}";
        ops(R"([{"op":"el","id":1,"tag":"style"},{"op":"ins","id":1,"parent":1000},)"
            R"({"op":"css","id":1,"text":")" +
            sheet + R"("}])");
        r->shadow.take_violation_details();
        const uint32_t names_before = vireolay::string_id::size(*r->layout.names);
        full_build(*r, true);
        EXPECT_EQ(r->shadow.stopped(), c.stopped);
        if (c.stopped) {
            // Refused from its text: none of its names joined the process's
            // table, where they would have stayed.
            EXPECT_LT(vireolay::string_id::size(*r->layout.names), names_before + 100);
            EXPECT_EQ(r->shadow.reason(), "Renderer memory exceeded");
            EXPECT_EQ(r->shadow.take_violation_details(),
                      std::vector<std::string>{renderer_memory_text()});
            ASSERT_TRUE(r->layout.loaded());
            EXPECT_LT(doc().author_sheet.size(), 100u);
        } else {
            EXPECT_EQ(doc().author_sheet.size(), c.selectors + 1);
            EXPECT_GE(r->layout.container.document_bytes,
                      (c.selectors + 1) * (document::DrawingContainer::kSelectorBytes +
                                           document::DrawingContainer::kCompoundBytes));
        }
    }
}

// A stopped widget shows only the frozen page: it is built on a fresh name
// table, and the table that held the page's own names goes at the stop, not
// at the close (a 90,000-name sheet once kept some 9 MB, and the freed pages
// among its names, until the client closed the widget).
TEST_F(Driving, AStoppedWidgetsNamesGoAtTheStop) {
    std::string sheet;
    for (int i = 0; i < 200; ++i) sheet += ".own" + std::to_string(i) + ",";
    sheet += ".own{color:red}";
    ops(R"([{"op":"el","id":1,"tag":"style"},{"op":"ins","id":1,"parent":1000},)"
        R"({"op":"css","id":1,"text":")" +
        sheet + R"("},{"op":"el","id":2,"tag":"p"},{"op":"ins","id":2,"parent":1000}])");
    full_build(*r, true);
    ASSERT_FALSE(r->shadow.stopped());
    ASSERT_TRUE(vireolay::string_id::find(*r->layout.names, "own7").has_value());
    const std::weak_ptr<vireolay::StringTable> before = r->layout.names;
    r->stop_for_memory();
    ASSERT_TRUE(r->shadow.stopped());
    EXPECT_TRUE(before.expired());
    ASSERT_NE(r->layout.names, nullptr);
    EXPECT_EQ(r->names, r->layout.names);
    EXPECT_EQ(r->layout.options.names, r->layout.names.get());
    EXPECT_FALSE(vireolay::string_id::find(*r->layout.names, "own7").has_value());
    // The frozen page is laid out on the new table, and later builds keep it.
    ASSERT_TRUE(r->layout.loaded());
    EXPECT_NE(r->layout.state.document->source.find("data-mw-badge"), std::string::npos);
    EXPECT_GT(r->layout.state.document->author_sheet.size(), 0u);
    const vireolay::StringTable* frozen_table = r->layout.names.get();
    full_build(*r, true);
    EXPECT_EQ(r->layout.names.get(), frozen_table);
    ASSERT_TRUE(r->layout.loaded());
    EXPECT_NE(r->layout.state.document->source.find("data-mw-badge"), std::string::npos);
}

// Large values added one build at a time are paid for as the document
// keeps them, with the elements that its updates replaced: once they pass
// the renderer memory the widget is stopped (each update was once charged
// only for the elements it built, and 60 such values held over 600 MB).
// A value is charged for the copies made of it.
TEST_F(Driving, ValuesKeptAcrossUpdatesArePaidFromTheRendererMemory) {
    using document::DrawingContainer;
    struct Case {
        const char* name;
        size_t size;
        uint64_t copies;
    };
    for (const Case c : {Case{"data-v", 512 << 10, DrawingContainer::kTextCopies},
                         Case{"style", 512 << 10, DrawingContainer::kStyleTextCopies}}) {
        SCOPED_TRACE(c.name);
        SetUp();  // a fresh renderer for each attribute
        // The document's own charge: the tree's budget of page text, which
        // stops such a page before it is laid out, is lifted.
        r->shadow.set_text_budget({});
        const std::string value = std::string(c.name) == "style" ? "--v:" + std::string(c.size, 'x')
                                                                 : std::string(c.size, 'x');
        const uint64_t fit = DrawingContainer::kDocumentMemoryLimit / (value.size() * c.copies);
        uint64_t built = 0;
        while (!r->shadow.stopped() && built <= fit + 1) {
            const std::string id = std::to_string(100 + built);
            ops(R"([{"op":"el","id":)" + id + R"(,"tag":"p"},{"op":"ins","id":)" + id +
                R"(,"parent":1000},{"op":"attr","id":)" + id + R"(,"name":")" + c.name +
                R"(","value":")" + value + R"("}])");
            full_build(*r, true);
            ++built;
            if (!r->shadow.stopped()) {
                EXPECT_GE(r->layout.container.document_bytes, built * value.size() * c.copies);
            }
        }
        EXPECT_TRUE(r->shadow.stopped());
        EXPECT_EQ(r->shadow.reason(), "Renderer memory exceeded");
        // What updates left behind is dropped by a fresh build once it
        // passes what the document shows, so at least half the budget is
        // left to the values themselves.
        EXPECT_GT(built, fit / 2);
        EXPECT_LE(built, fit + 1);
    }
}

// Boxes are charged what they hold under the renderer's own sheet: a chat
// widget's 1,000 messages lay out, while a page of more boxes than the
// renderer memory holds is stopped for its memory before any layout (each
// box was once charged less than half of what it held, and 10,000 floats
// passed 64 MB in the helper; the boxes built before the limit were laid
// out, and their floats' layout limit hid the memory report).
TEST_F(Driving, BoxesArePaidWhatTheyHold) {
    using document::DrawingContainer;
    const struct {
        const char* what;
        uint64_t boxes;
        bool texts;
        bool floats;
        const char* stopped;  // null: laid out
    } cases[] = {
        {"1,000 messages", 1000, true, false, nullptr},
        {"more boxes than fit",
         DrawingContainer::kDocumentMemoryLimit / DrawingContainer::kElementBytes + 1, false, false,
         "Renderer memory exceeded"},
        {"more floats than fit, in 35 sizes",
         DrawingContainer::kDocumentMemoryLimit / DrawingContainer::kElementBytes + 1, false, true,
         "Renderer memory exceeded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        full_build(*r, true);
        std::string batch = "[";
        for (uint64_t i = 0; i < c.boxes; ++i) {
            const std::string id = std::to_string(2000 + 2 * i);
            batch += R"({"op":"el","id":)" + id + R"(,"tag":"div"},{"op":"ins","id":)" + id +
                     R"(,"parent":1000},)";
            if (c.texts) {
                const std::string text = std::to_string(2001 + 2 * i);
                batch += R"({"op":"text","id":)" + text + R"(,"data":"message )" + id +
                         R"("},{"op":"ins","id":)" + text + R"(,"parent":)" + id + "},";
            }
            if (c.floats) {
                const std::string style = R"({"op":"style","id":)" + id + R"(,"name":)";
                batch += style + R"("float","value":"left"},)" + style + R"("width","value":")" +
                         std::to_string(10 + i % 7) + R"(px"},)" + style + R"("height","value":")" +
                         std::to_string(10 + i % 5) + R"(px"},)";
            }
        }
        batch.back() = ']';
        ops(batch);
        full_build(*r, true);
        EXPECT_EQ(r->shadow.stopped(), c.stopped != nullptr);
        if (c.stopped != nullptr) {
            EXPECT_EQ(r->shadow.reason(), c.stopped);
        } else {
            ASSERT_TRUE(r->layout.loaded());
            EXPECT_GE(doc().elements.size(), 2 * c.boxes);
            EXPECT_GE(
                r->layout.container.document_bytes,
                c.boxes * (DrawingContainer::kElementBytes + DrawingContainer::kTextPieceBytes));
        }
    }
}

// Alike boxes share one list of the rules they matched; boxes whose matches
// all differ hold a list each, and are charged it once the sheets are
// applied (an element's own charge holds no list).
TEST_F(Driving, BoxesWhoseMatchesDifferArePaidTheirLists) {
    using document::DrawingContainer;
    constexpr uint32_t kBoxes = 500;
    const auto charged = [&](bool distinct) {
        SetUp();
        full_build(*r, true);
        std::string sheet;
        std::string batch = "[";
        for (uint32_t i = 0; i < kBoxes; ++i) {
            const std::string id = std::to_string(2000 + i);
            const std::string name = distinct ? "c" + std::to_string(i) : "c";
            if (distinct || i == 0) sheet += "." + name + "{color:red}";
            batch += R"({"op":"el","id":)" + id + R"(,"tag":"div"},{"op":"ins","id":)" + id +
                     R"(,"parent":1000},{"op":"attr","id":)" + id + R"(,"name":"class","value":")" +
                     name + R"("},)";
        }
        batch += R"({"op":"el","id":1,"tag":"style"},{"op":"ins","id":1,"parent":1000},)"
                 R"({"op":"css","id":1,"text":")" +
                 sheet + R"("}])";
        ops(batch);
        full_build(*r, true);
        EXPECT_FALSE(r->shadow.stopped());
        EXPECT_TRUE(r->layout.loaded());
        return std::pair{r->layout.container.document_bytes, doc().matched_rule_lists.size()};
    };
    const auto [alike, alike_lists] = charged(false);
    const auto [distinct, distinct_lists] = charged(true);
    EXPECT_LT(alike_lists, 50u);
    EXPECT_GE(distinct_lists, kBoxes);
    // Each distinct box holds its rule and a list of some 45 entries.
    EXPECT_GE(distinct - alike,
              kBoxes * (DrawingContainer::kSelectorBytes + DrawingContainer::kCompoundBytes +
                        40 * sizeof(vireolay::MatchedRule)));
}

}  // namespace
}  // namespace renderer

namespace renderer {
namespace {

// A renderer that is being closed lays nothing out: its layout step ends
// at once, with no load and no report.
TEST_F(Driving, AClosingRendererLaysNothingOut) {
    std::atomic<bool> closing{true};
    r->layout.closing = &closing;
    add_div(1, "10px", "text");
    full_build(*r, true);
    EXPECT_FALSE(r->layout.loaded());
    EXPECT_FALSE(r->shadow.stopped());
    closing = false;
    full_build(*r, true);
    EXPECT_TRUE(r->layout.loaded());
}

}  // namespace
}  // namespace renderer

namespace renderer {
namespace {

// A client that sets `flag` when it is asked for a font: the renderer is
// closed while it styles the page.
struct ClosingClient : document::ScriptedClient {
    std::atomic<bool>* flag = nullptr;
    std::optional<remote::Bytes> request(remote::Bytes b) override {
        if (flag != nullptr && uint8_t(b[0]) == 96) flag->store(true);
        return ScriptedClient::request(std::move(b));
    }
};

// A close in the middle of a build leaves no half-made document behind:
// what the update had changed is dropped, nothing is built anew and no
// limit is reported. A build once the flag is clear loads the page again.
TEST_F(Driving, ACloseDuringTheBuildDropsTheHalfMadeDocument) {
    auto closer = std::make_shared<ClosingClient>();
    client = closer;
    channel = std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, client);
    SetUp();
    std::atomic<bool> closing{false};
    r->layout.closing = &closing;
    add_div(1, "10px", "text");
    full_build(*r, true);
    ASSERT_TRUE(r->layout.loaded());
    const uint64_t built = r->layout.state.documents_built;

    std::string batch = "[";
    for (int64_t id = 10; id < 400; id += 2) {
        const std::string n = std::to_string(id);
        batch += (id == 10 ? "" : ",") + std::string(R"({"op":"el","id":)") + n +
                 R"(,"tag":"div"},{"op":"ins","id":)" + n +
                 R"(,"parent":1000},{"op":"style","id":)" + n +
                 R"(,"name":"font-size","value":"13px"},{"op":"text","id":)" +
                 std::to_string(id + 1) + R"(,"data":"t"},{"op":"ins","id":)" +
                 std::to_string(id + 1) + R"(,"parent":)" + n + "}";
    }
    ops(batch + "]");
    closer->flag = &closing;
    full_build(*r, true);
    EXPECT_TRUE(closing.load());
    EXPECT_FALSE(r->layout.loaded());
    EXPECT_EQ(r->layout.document(), nullptr);
    EXPECT_TRUE(r->layout.state.node_map.empty());
    EXPECT_EQ(r->layout.state.documents_built, built);
    EXPECT_FALSE(r->shadow.stopped());
    EXPECT_TRUE(r->shadow.take_violation_details().empty());

    closer->flag = nullptr;
    closing = false;
    full_build(*r, true);
    ASSERT_TRUE(r->layout.loaded());
    EXPECT_EQ(r->layout.state.documents_built, built + 1);
    EXPECT_EQ(text_of(398), "t");
}

}  // namespace
}  // namespace renderer
