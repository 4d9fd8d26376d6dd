/*
 * Checks what a renderer does when it closes a step: it counts newly interned names against a
 * limit, charges the elapsed time and clears state after a stop. The tests replace the
 * `full_build` service with a lambda that causes the effect under test, then call `end_step` and
 * read the renderer's fields. The last test builds a renderer through the builder instead and
 * checks its starting values.
 */
#include "vireolay/string_id/string_table.h"
#include "widget/renderer/tests/fixture.h"

namespace renderer {
namespace {

using testing::RendererFixture;

// Tables made ahead, since seeding a table interns the built-in names.
std::vector<std::shared_ptr<vireolay::StringTable>> make_tables(size_t n) {
    std::vector<std::shared_ptr<vireolay::StringTable>> tables;
    for (size_t i = 0; i < n; ++i) tables.push_back(vireolay::string_id::new_table());
    return tables;
}

// Interns `count` names of `length` bytes each, new to the table.
void intern_new(vireolay::StringTable& table, size_t count, size_t length) {
    // Names are the decimal index padded with 'x', so they differ within one call. `length` is a
    // minimum: with length 1, index 12345 still takes five bytes. A second call on the same table
    // would repeat names it already holds, which is why each step gets a table of its own.
    for (size_t i = 0; i < count; ++i) {
        std::string name = std::to_string(i);
        name.resize(std::max(length, name.size()), 'x');
        vireolay::string_id::intern(table, name);
    }
}

using Steps = RendererFixture;

// Both limits are inclusive, so 20000 names pass and 20001 stop the tree. The short names add up
// to 88890 bytes, far below the byte limit, so those rows test the name count alone. 16 names of
// 65536 bytes make exactly 1048576, and one more byte in a second step goes over. Growth adds up
// over steps and over tables.
TEST_F(Steps, TheNameLimit) {
    struct Case {
        const char* name;
        std::vector<std::pair<size_t, size_t>> steps;  // (names, bytes each) per step
        bool stops;
    };
    const Case cases[] = {
        {"20000 names", {{20000, 1}}, false},
        {"20001 names", {{20001, 1}}, true},
        {"20001 names over two steps", {{10000, 1}, {10001, 1}}, true},
        {"1048576 bytes", {{16, 65536}}, false},
        {"one byte more", {{16, 65536}, {1, 1}}, true},
    };
    for (const Case& c : cases) {
        // Run again for each case, so that the names counted and the stop of one case don't reach
        // the next.
        SetUp();
        size_t step = 0;
        auto tables = make_tables(c.steps.size());
        services->full_build = [&](Renderer&, bool) {
            intern_new(*tables[step], c.steps[step].first, c.steps[step].second);
            ++step;
        };
        for (size_t i = 0; i < c.steps.size(); ++i) r->end_step(true);
        EXPECT_EQ(r->shadow.stopped(), c.stops) << c.name;
        EXPECT_EQ(r->shadow.frozen(), c.stops) << c.name;
        if (c.stops) {
            EXPECT_EQ(r->shadow.reason(), "Name limit exceeded") << c.name;
            EXPECT_EQ(r->shadow.violation_details(),
                      std::vector<std::string>{
                          "name limit: more than 20000 names or 1048576 bytes of names"})
                << c.name;
            EXPECT_TRUE(r->step_owed()) << c.name;
        }
    }
}

// The outer build interns 15000 names and then closes a step inside itself, whose build interns
// 15000 more. Only the outermost step adds them up, giving 30000. An inner step that also counted
// would add its own names twice.
TEST_F(Steps, NestedStepsCountOnceAtTheOutermost) {
    int depth = 0;
    auto tables = make_tables(2);
    services->full_build = [&](Renderer& rr, bool) {
        intern_new(*tables[depth], 15000, 1);
        if (depth++ == 0) {
            rr.end_step(true);
            // The inner step closed without counting.
            EXPECT_EQ(rr.name_growth_names, 0u);
            EXPECT_FALSE(rr.shadow.stopped());
        }
    };
    r->end_step(true);
    EXPECT_EQ(r->name_growth_names, 30000u);
    EXPECT_TRUE(r->shadow.stopped());
    // Both depths must return to 0 even though the step ended in a stop, or the next step would be
    // taken for a nested one.
    EXPECT_EQ(r->step_depth, 0);
    EXPECT_EQ(r->timed_depth, 0);
    EXPECT_TRUE(r->step_records.empty());
}

// The build moves the clock by 30 ms and stops the tree. The charge is in seconds, hence 0.03, and
// is made once despite the stop. Queued events and the layer signature are dropped, while the
// marker id is carried over to the layers.
TEST_F(Steps, AStepChargesItsTimeOnceAndClearsWhatAStopLeaves) {
    std::vector<double> charged;
    services->charge_main_thread = [&](Renderer&, double elapsed) { charged.push_back(elapsed); };
    services->full_build = [&](Renderer& rr, bool) {
        clock_ms += 30;
        rr.shadow.stop_fatal("too much", "Layout limit exceeded", rr.tree_services());
    };
    r->queued_events.push_back(json::JsonValue::make_object());
    r->layers.promoted = {3};
    r->layers.layer_signature = 7;
    r->marker_node_id = 21;
    r->end_step(false);
    ASSERT_EQ(charged.size(), 1u);
    EXPECT_NEAR(charged[0], 0.03, 1e-9);
    EXPECT_TRUE(r->queued_events.empty());
    EXPECT_EQ(r->layers.layer_signature, 0u);
    EXPECT_EQ(r->layers.layer_marker_node_id, 21);
    EXPECT_TRUE(r->paint_recount_needed);
}

// Reaching the paint limit is milder than a stop: the queued events go, but the hover target
// stays.
TEST_F(Steps, APaintLimitDuringAStepDropsQueuedEventsOnly) {
    services->full_build = [](Renderer& rr, bool) { rr.paint_limited = true; };
    r->queued_events.push_back(json::JsonValue::make_object());
    r->events.hover_target = 5;
    r->end_step(true);
    EXPECT_TRUE(r->queued_events.empty());
    EXPECT_EQ(r->events.hover_target, 5);
}

TEST(RendererBuilder, BuildsFromTheOpenSetup) {
    glue::RendererBuilder build = make_builder(nullptr);
    glue::RendererSetup setup;
    setup.device_pixel_ratio = 2;
    setup.width = 320;
    // The clock gives milliseconds and `now_seconds` divides them, so 1500 reads as 1.5.
    setup.clock = [] { return 1500.0; };
    std::unique_ptr<glue::Renderer> made = build(std::move(setup));
    auto* real = dynamic_cast<Renderer*>(made.get());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->device_pixel_ratio, 2);
    EXPECT_EQ(real->widget_width, 320);
    EXPECT_EQ(real->now_seconds(), 1.5);
    EXPECT_EQ(real->layers.revision, 1u);
    EXPECT_EQ(real->layers.next_update_time, std::numeric_limits<double>::infinity());
    // With no services every message still answers.
    std::optional<json::JsonValue> q =
        json::parse(R"({"type":"query","qid":2,"query":{"type":"cs"}})");
    glue::Outgoing out = made->handle_message(*q);
    EXPECT_EQ(out.messages.size(), 1u);
}

}  // namespace
}  // namespace renderer
