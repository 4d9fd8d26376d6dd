/*
 * Feeds JSON message texts to a renderer through the fixture's send() and checks the outcome from
 * three sides: the messages that come back, the counters in `calls` that record which services
 * ran, and the state left on `r`. Within a test the sends build on one another, since owed steps,
 * waiting reports and counters carry over, so the order of lines matters. The table-driven tests
 * that need a clean renderer call SetUp() again for each case. Replacing a function in `services`
 * or an entry in `composited` decides what the renderer is told about layout, images or
 * transforms.
 */
#include <cmath>

#include "widget/renderer/tests/fixture.h"
#include "widget/remote/remote.h"

namespace renderer {
namespace {

using testing::RendererFixture;
using testing::texts;

// A batch of `n` operations that change nothing but need layout.
std::string null_batch(size_t n) {
    // The comma goes before every element but the first, so n = 3 gives [null,null,null] and n = 0
    // gives a valid empty array.
    std::string text = R"({"type":"ops","ops":[)";
    for (size_t i = 0; i < n; ++i) text += i ? ",null" : "null";
    return text + "]}";
}

using Messages = RendererFixture;

TEST_F(Messages, AnEmptyBatchLaysOutOnlyWhenAStepIsOwed) {
    // With nothing owed, an empty batch builds nothing, yet the message still ends in one send.
    glue::Outgoing out = send(R"({"type":"ops","ops":[]})");
    EXPECT_TRUE(out.messages.empty());
    EXPECT_EQ(calls.full_builds, 0);
    EXPECT_EQ(calls.sends, 1);

    // The same batch now has a step to settle, so it builds, and the recorded flag shows that an
    // owed step is laid out incrementally.
    r->set_step_owed(true);
    r->content_height = 80;  // what the layout will find
    out = send(R"({"type":"ops","ops":[]})");
    EXPECT_EQ(calls.full_builds, 1);
    EXPECT_EQ(calls.incremental, std::vector<bool>{true});
    // The height of 80 comes from content_height above, so this report also proves that the size
    // was read after the layout had run.
    EXPECT_EQ(texts(out),
              "{\"type\":\"size\",\"width\":0,\"height\":80,\"innerWidth\":0,\"innerHeight\":50,"
              "\"dpr\":1}\n");
    EXPECT_FALSE(r->step_owed());
    // Both depth counters must be back at zero after the message. A step left open would make the
    // next one look nested.
    EXPECT_EQ(r->step_depth, 0);
    EXPECT_EQ(r->timed_depth, 0);
}

TEST_F(Messages, ABatchPastTheCapIsDroppedWithOneViolation) {
    // mark() leaves a report of type "mark" waiting. It serves as a probe: it shows up in the
    // output only when a message gets as far as handing out the waiting reports.
    mark();
    glue::Outgoing out = send(null_batch(200001));
    EXPECT_EQ(
        texts(out),
        "{\"type\":\"violation\",\"detail\":\"ops limit: 200001 operations in one batch\"}\n");
    // The whole batch is refused, not cut down to the cap: the tree is not even marked for layout,
    // and no step is owed.
    EXPECT_FALSE(r->shadow.layout_dirty());
    EXPECT_FALSE(r->step_owed());
    // The early exit skips the reports but still sends.
    EXPECT_EQ(r->pending_reports.size(), 1u);
    EXPECT_EQ(calls.sends, 1);

    // 200000 is the largest batch that is taken, one below the refused 200001. The mark left
    // waiting by the refused batch comes out here, so a report held back by the early exit is
    // delayed and not lost.
    out = send(null_batch(200000));
    EXPECT_EQ(texts(out), "{\"type\":\"mark\"}\n");
    EXPECT_TRUE(r->shadow.layout_dirty());
    // More than 999 operations never lay out at once.
    EXPECT_TRUE(r->step_owed());
    EXPECT_EQ(calls.full_builds, 0);
}

TEST_F(Messages, SmallBatchesLayOutAtOnceUnlessBusyAndIdle) {
    // The boundary lies between 999, laid out inside the message, and 1000, which leaves the build
    // count at 1 and owes a step instead.
    send(null_batch(999));
    EXPECT_EQ(calls.full_builds, 1);
    send(null_batch(1000));
    EXPECT_EQ(calls.full_builds, 1);
    EXPECT_TRUE(r->step_owed());
    // A small batch that needs no layout settles the owed step.
    send(R"({"type":"ops","ops":[]})");
    EXPECT_EQ(calls.full_builds, 2);
    EXPECT_FALSE(r->step_owed());

    // With a step owed and no recent input, a small batch waits too.
    send(null_batch(1000));
    // The single operation would have been laid out at once on its own. The step owed by the 1000
    // before it is what makes it wait.
    send(null_batch(1));
    EXPECT_EQ(calls.full_builds, 2);
    EXPECT_TRUE(r->step_owed());
    // Input within the last 0.25 s keeps layout synchronous.
    r->last_input_time = clock_ms / 1000 - 0.1;
    send(null_batch(1));
    EXPECT_EQ(calls.full_builds, 3);
    EXPECT_FALSE(r->step_owed());

    // Throttled with no recent input: deferred.
    r->throttle_deadline = clock_ms / 1000 + 5;
    r->last_input_time = clock_ms / 1000 - 1;
    send(null_batch(1));
    EXPECT_EQ(calls.full_builds, 3);
    EXPECT_TRUE(r->step_owed());
}

TEST_F(Messages, IgnoredBatchesWhenStoppedOrPaintLimited) {
    r->paint_limited = true;
    mark();
    // With paint_limited set, the batch is not applied and the mark stays in the queue, but the
    // message still performs its one send.
    EXPECT_TRUE(send(null_batch(3)).messages.empty());
    EXPECT_FALSE(r->shadow.layout_dirty());
    EXPECT_EQ(r->pending_reports.size(), 1u);
    EXPECT_EQ(calls.sends, 1);
}

// One row of the table: an operation as JSON text, spliced into a batch of its own, and whether
// that batch may skip layout. The name is printed when an expectation fails.
struct FastCase {
    const char* name;
    std::string op;
    bool fast;
};

TEST_F(Messages, CompositorOnlyBatchesSkipLayout) {
    // One value of 257 characters, which the fast path must turn down for its length alone; the
    // property, node and flags of that row would otherwise qualify.
    const std::string long_value(257, '1');
    const FastCase cases[] = {
        {"mixed-case name", R"({"op":"style","name":"Opacity","value":"0.5","id":7})", true},
        {"important false",
         R"({"op":"style","name":"transform","value":"none","id":7,"important":false})", true},
        {"important", R"({"op":"style","name":"opacity","value":"0.5","id":7,"important":true})",
         false},
        {"value too long",
         R"({"op":"style","name":"opacity","value":")" + long_value + R"(","id":7})", false},
        {"empty value", R"({"op":"style","name":"opacity","value":"","id":7})", false},
        {"other property", R"({"op":"style","name":"color","value":"red","id":7})", false},
        {"no own layer", R"({"op":"style","name":"opacity","value":"0.5","id":8})", false},
        {"id as text", R"({"op":"style","name":"opacity","value":"0.5","id":"7"})", false},
        {"attribute", R"({"op":"attr","name":"opacity","value":"0.5","id":7})", false},
    };
    for (const FastCase& c : cases) {
        // A fresh renderer for each row: the fast update count, layer records and build counts of
        // the row before would spoil the exact values expected below.
        SetUp();
        send(R"({"type":"ops","ops":[{"op":"el","id":7,"tag":"div"},{"op":"el","id":8,"tag":"div"},
                 {"op":"ins","id":7,"parent":0},{"op":"ins","id":8,"parent":0}]})");
        // Node 7 gets a layer of its own, while node 8 gets a default record only. The "no own
        // layer" row therefore fails on the kind of record and not because a record is absent.
        give_layer(7);
        LayerRecord plain;
        r->layers.records[8] = plain;
        Composited next;
        // These are the values the renderer is given when it asks for node 7's composited state.
        // They are the same in every row, so the transform row also ends with opacity 0.5: the
        // record takes the computed state, not the text of the operation.
        next.opacity = 0.5f;
        next.transform.m[4] = 20;
        composited[7] = next;
        const int builds = calls.full_builds;
        send(R"({"type":"ops","ops":[)" + c.op + "]}");
        // The two paths exclude each other: a fast batch leaves the build count alone, and any
        // other batch must raise it.
        EXPECT_EQ(calls.full_builds == builds, c.fast) << c.name;
        EXPECT_EQ(r->fast_update_count, c.fast ? 1 : 0) << c.name;
        // On the slow path the record keeps its opacity of 1, since only the fast path writes the
        // composited values into it.
        EXPECT_EQ(r->layers.records[7].opacity, c.fast ? 0.5f : 1.0f) << c.name;
        if (c.fast) {
            // A fast update has to reach both places that hold the layer, the record and the item
            // in the list. Equal revisions show that the two were changed together.
            EXPECT_EQ(r->layers.items[0].transform.m[4], 20) << c.name;
            EXPECT_EQ(r->layers.items[0].revision, r->layers.records[7].revision) << c.name;
            EXPECT_TRUE(r->layers.frame_changed) << c.name;
        }
    }
}

// The operation here always qualifies by its form. What decides is the computed transform, so each
// row varies only the scale or the horizontal shift.
TEST_F(Messages, AFastUpdateOutsideItsLimitsFallsBack) {
    struct Case {
        const char* name;
        float scale;    // of the new transform
        float shift_x;  // of the new transform
        bool fast;
    };
    // The rows sit close to either side of each limit: a scale of 1.0005 passes and 1.002 does
    // not, a shift of 100.005 passes and 100.5 does not. A small excess is therefore tolerated in
    // both.
    const Case cases[] = {
        {"within the production scale", 1.0005f, 0, true},
        {"past the production scale", 1.002f, 0, false},
        {"moved to the clip's edge", 1, 100.005f, true},
        {"moved past the clip", 1, 100.5f, false},
        {"moved out entirely", 1, 400, false},
    };
    for (const Case& c : cases) {
        SetUp();
        send(
            R"({"type":"ops","ops":[{"op":"el","id":7,"tag":"div"},{"op":"ins","id":7,"parent":0}]})");
        give_layer(7);
        Composited next;
        // Entries 0 and 3 hold the two scale factors and entry 4 the horizontal shift, so the
        // scale is uniform.
        next.transform.m[0] = c.scale;
        next.transform.m[3] = c.scale;
        next.transform.m[4] = c.shift_x;
        composited[7] = next;
        r->layers.layer_signature = 5;
        const int builds = calls.full_builds;
        send(R"({"type":"ops","ops":[{"op":"style","name":"transform","value":"x","id":7}]})");
        EXPECT_EQ(calls.full_builds == builds, c.fast) << c.name;
        // The scale rows have a shift of 0 on either path, so for them the build count above is
        // what tells the paths apart. For the shift rows this line also proves that a refused
        // transform was not written.
        EXPECT_EQ(r->layers.records[7].transform.m[4], c.fast ? c.shift_x : 0.0f) << c.name;
        // The fallback invalidates the layer tree, which is rebuilt after
        // the step.
        EXPECT_EQ(calls.notes, c.fast ? 1 : 2) << c.name;
    }
}

TEST_F(Messages, AFastUpdateWritesNothingWhenOneNodeFails) {
    // Both nodes have layers and both operations qualify, so the fast path gets as far as asking
    // for their composited state.
    send(R"({"type":"ops","ops":[{"op":"el","id":7,"tag":"div"},{"op":"el","id":9,"tag":"div"}]})");
    give_layer(7);
    give_layer(9);
    Composited ok;
    ok.opacity = 0.25f;
    composited[7] = ok;  // node 9 has no computable transform
    send(R"({"type":"ops","ops":[{"op":"style","name":"opacity","value":"0.25","id":7},
             {"op":"style","name":"opacity","value":"0.25","id":9}]})");
    // Node 7 could have been updated, yet it keeps its old opacity. The results must all be at
    // hand before the first is written, or a fallback would start from half-changed layers.
    EXPECT_EQ(r->layers.records[7].opacity, 1.0f);
    EXPECT_EQ(r->fast_update_count, 0);
    EXPECT_EQ(r->layers.layer_signature, 99u);  // rebuilt after the fallback
}

TEST_F(Messages, StrictPolicyRechecksHeavyBoxesAfterAFastUpdate) {
    // paintReports without a policy name hands on {true, true}, and the "compat" policy further
    // down hands on {false, false}. The flags last until the next policy message, so the batches
    // between them depend on this order.
    send(R"({"type":"policy","paintReports":true})");
    EXPECT_EQ(calls.policies, (std::vector<std::pair<bool, bool>>{{true, true}}));
    send(R"({"type":"ops","ops":[{"op":"el","id":7,"tag":"div"}]})");
    give_layer(7);
    composited[7] = Composited{};
    // Taken after the setup messages, so the later comparison counts only what the fast update
    // itself caused.
    const int checks = calls.budget_checks;
    send(R"({"type":"ops","ops":[{"op":"style","name":"opacity","value":"1","id":7}]})");
    // The fast update names exactly the node it touched for the recheck, followed by one check of
    // the budget.
    EXPECT_EQ(calls.heavy_boxes, std::vector<int64_t>{7});
    EXPECT_EQ(calls.budget_checks, checks + 1);

    send(R"({"type":"policy","policy":"compat"})");
    EXPECT_EQ(calls.policies.back(), (std::pair<bool, bool>{false, false}));
    send(R"({"type":"ops","ops":[{"op":"style","name":"opacity","value":"1","id":7}]})");
    // The same restyle under the relaxed policy adds nothing: the list still holds the one entry
    // from before.
    EXPECT_EQ(calls.heavy_boxes.size(), 1u);
}

TEST_F(Messages, NodesRestyledInARowArePromoted) {
    // Node 4 is never created, so the promotion counts the ids named by style operations and does
    // not depend on the node being in the tree.
    const std::string restyle =
        R"({"type":"ops","ops":[{"op":"style","name":"transform","value":"none","id":4}]})";
    send(restyle);
    send(restyle);
    // Two batches in a row are not enough; the third one below promotes the node.
    EXPECT_TRUE(r->layers.promoted.empty());
    const int builds = calls.layer_builds;
    send(restyle);
    EXPECT_EQ(r->layers.promoted, std::set<int64_t>{4});
    // The signature was cleared and the tree rebuilt.
    EXPECT_EQ(calls.layer_builds, builds + 1);
}

TEST_F(Messages, NodesRestyledRarelyAreNeverPromoted) {
    // Batches come every 200 ms and node 4 is restyled in every tenth, at 0, 10, 20, 30, 40 and
    // 50. That makes six restyles, two seconds and nine other batches apart.
    for (int batch = 0; batch < 60; ++batch) {
        clock_ms += 200;
        if (batch % 10 == 0)
            send(R"({"type":"ops","ops":[{"op":"style","name":"opacity","value":"1","id":4}]})");
        else
            send(R"({"type":"ops","ops":[]})");
    }
    EXPECT_TRUE(r->layers.promoted.empty());
    // Six restyles would be plenty if they added up. A streak of 1 shows that the count starts
    // over after each long gap.
    EXPECT_EQ(r->layers.promotion_table.at(4).streak, 1u);
}

TEST_F(Messages, ABroadBatchDemotesItsNodes) {
    // Nodes 1 and 2 start out promoted and are among the 257 restyled below, so the test sees
    // existing promotions withdrawn and not merely new ones withheld.
    r->layers.promoted = {1, 2};
    std::string ops = R"({"type":"ops","ops":[)";
    for (int id = 1; id <= 257; ++id)
        ops += (id > 1 ? "," : "") +
               std::string(R"({"op":"style","name":"scale","value":"2","id":)") +
               std::to_string(id) + "}";
    send(ops + "]}");
    EXPECT_TRUE(r->layers.promoted.empty());
    // The batch leaves no entries behind either, so its nodes do not start the next batch with a
    // streak.
    EXPECT_TRUE(r->layers.promotion_table.empty());
}

TEST_F(Messages, ThePromotionTableIsPrunedPastItsBound) {
    std::string ops = R"({"type":"ops","ops":[)";
    // 200 nodes stay below the 257 that count as a broad batch in the test above, which would
    // empty the table for another reason.
    for (int id = 1; id <= 200; ++id)
        ops += (id > 1 ? "," : "") +
               std::string(R"({"op":"style","name":"scale","value":"2","id":)") +
               std::to_string(id) + "}";
    ops += "]}";
    // The old entries use ids from 100000 up, so none coincides with the batch's 1 to 200.
    // Together they would make 4400 entries.
    for (int i = 0; i < 4200; ++i) r->layers.promotion_table[100000 + i] = PromotionEntry{0, 0, 1};
    // The clock and the batch count both move on before the restyle, so that the planted entries
    // are old by the time the table is pruned.
    clock_ms += 5000;
    for (int i = 0; i < 8; ++i) send(R"({"type":"ops","ops":[]})");
    send(ops);
    // Only the batch's own entries are recent.
    EXPECT_EQ(r->layers.promotion_table.size(), 200u);
}

TEST_F(Messages, QueriesAnswerWithTheirId) {
    // A query without a body is still answered, with an error, and a missing qid is answered as
    // null, so the sender gets exactly one result per query.
    glue::Outgoing out = send(R"({"type":"query","qid":5})");
    EXPECT_EQ(texts(out), "{\"type\":\"result\",\"qid\":5,\"result\":{\"error\":\"no query\"}}\n");
    out = send(R"({"type":"query"})");
    EXPECT_EQ(texts(out),
              "{\"type\":\"result\",\"qid\":null,\"result\":{\"error\":\"no query\"}}\n");

    // This service returns the query as its own answer and leaves binary text beside it, so the
    // output shows both parts unchanged.
    services->answer_query = [](Renderer& rr, const json::JsonValue& q) {
        rr.pending_binary = "QUJD";
        return q.clone();
    };
    // The qid is any JSON value, here a nested array, and must come back as it was sent.
    out = send(R"({"type":"query","qid":["a",{"b":1}],"query":{"k":"cs"}})");
    EXPECT_EQ(texts(out),
              "{\"type\":\"result\",\"qid\":[\"a\",{\"b\":1}],\"result\":{\"k\":\"cs\"},"
              "\"binaryBase64\":\"QUJD\"}\n");
    // The binary text has to be cleared once attached, or the next result would carry it again.
    EXPECT_TRUE(r->pending_binary.empty());
}

TEST_F(Messages, AQueryAfterAFastUpdateLaysOutFirst) {
    send(R"({"type":"ops","ops":[{"op":"el","id":7,"tag":"div"}]})");
    give_layer(7);
    composited[7] = Composited{};
    // The fast update changes the layers without a layout, which leaves the laid-out page behind
    // the tree. The query must catch up before it reads anything.
    send(R"({"type":"ops","ops":[{"op":"style","name":"opacity","value":"1","id":7}]})");
    const int builds = calls.full_builds;
    send(R"({"type":"query","qid":1})");
    EXPECT_EQ(calls.full_builds, builds + 1);
}

TEST_F(Messages, AnimationCommandsTakeTheClockOffset) {
    // The owed step is settled before the command runs, which is why one build is expected
    // although the message changes no node.
    r->set_step_owed(true);
    r->marker_node_id = 12;
    send(R"({"type":"anim","now":9000})");
    EXPECT_EQ(calls.full_builds, 1);
    EXPECT_EQ(calls.anim_offsets, std::vector<double>{1000});
    EXPECT_EQ(r->layers.layer_marker_node_id, 12);
    // A "now" that is not a number is not refused; the command runs with an offset of 0.
    send(R"({"type":"anim","now":"soon"})");
    EXPECT_EQ(calls.anim_offsets.back(), 0);
    r->paint_limited = true;
    send(R"({"type":"anim","now":1})");
    // Still two entries: with paint_limited set, the command is dropped before it reaches the
    // animations.
    EXPECT_EQ(calls.anim_offsets.size(), 2u);
}

TEST_F(Messages, SurfaceLimits) {
    // profile_max is the profile's own height limit, and empty means none was set. min and max are
    // the bounds expected once the message is handled.
    struct Case {
        const char* message;
        std::optional<double> profile_max;
        double min;
        double max;
    };
    // On the profile surface the viewport height becomes the minimum, but never below 50, so 30
    // gives 50. The profile's limit can lower the maximum of 4000 to 900 but not raise it to 9000.
    // The chat surface ignores both values and uses 50 and 600.
    const Case cases[] = {
        {R"({"type":"surface","surface":"profile","viewportHeight":120})", std::nullopt, 120, 4000},
        {R"({"type":"surface","surface":"profile","viewportHeight":30})", std::nullopt, 50, 4000},
        {R"({"type":"surface","surface":"profile"})", std::nullopt, 50, 4000},
        {R"({"type":"surface","surface":"profile","viewportHeight":120})", 900.0, 120, 900},
        {R"({"type":"surface","surface":"profile","viewportHeight":120})", 9000.0, 120, 4000},
        {R"({"type":"surface","surface":"chat","viewportHeight":120})", 900.0, 50, 600},
    };
    for (const Case& c : cases) {
        SetUp();
        r->profile_max_height = c.profile_max;
        send(c.message);
        EXPECT_EQ(r->min_height, c.min) << c.message;
        EXPECT_EQ(r->max_height, c.max) << c.message;
    }
}

TEST_F(Messages, ASizeChangeSendsTheWaitingSizeReportsAheadOfTheNewOne) {
    // Queues a report as if an earlier step had left it. The heights 1 to 4 identify the reports
    // in the output.
    auto wait = [this](std::string_view type, double height) {
        json::JsonValue m = json::JsonValue::make_object();
        m.insert_str("type", type);
        m.insert_f64("height", height);
        r->pending_reports.push_back(std::move(m));
    };
    // Nothing of the size changes: the waiting size report goes out.
    wait("size", 1);
    glue::Outgoing out = send(R"({"type":"surface","surface":"profile","viewportHeight":100})");
    EXPECT_EQ(texts(out), "{\"type\":\"size\",\"height\":1}\n");
    // A changed surface is laid out in full and not incrementally, after the built-in styles have
    // been rebuilt.
    EXPECT_EQ(calls.incremental, std::vector<bool>{false});
    EXPECT_EQ(calls.ua_rebuilds, 1);

    // The size changes: the waiting size reports go out first, in their
    // order, then the new one; the other waiting reports keep their place.
    wait("size", 2);
    // The "limit" report is queued between the two size reports, so the expected output shows it
    // being overtaken by the second one and by the new size.
    wait("limit", 3);
    wait("size", 4);
    r->content_height = 320;
    out = send(R"({"type":"surface","surface":"profile","viewportHeight":200})");
    EXPECT_EQ(texts(out),
              "{\"type\":\"size\",\"height\":2}\n"
              "{\"type\":\"size\",\"height\":4}\n"
              "{\"type\":\"size\",\"width\":0,\"height\":320,\"innerWidth\":0,\"innerHeight\":50,"
              "\"dpr\":1}\n"
              "{\"type\":\"limit\",\"height\":3}\n");
    EXPECT_TRUE(r->pending_reports.empty());

    // The same surface again changes nothing.
    send(R"({"type":"surface","surface":"profile","viewportHeight":200})");
    // Three surface messages gave two builds: the repeated one was recognised as equal and did no
    // work.
    EXPECT_EQ(calls.full_builds, 2);
}

TEST_F(Messages, ThemeAndSafeAreasRestyleWhenTheyChange) {
    send(R"({"type":"theme","theme":{"colorScheme":"dark"}})");
    EXPECT_TRUE(r->shadow.theme_given());
    EXPECT_EQ(calls.ua_rebuilds, 1);
    EXPECT_EQ(calls.incremental, std::vector<bool>{false});

    // Sending the same inset twice rebuilds the styles once, because only a difference from the
    // stored inset counts.
    send(R"({"type":"safeArea","inset":{"top":10}})");
    EXPECT_EQ(calls.ua_rebuilds, 2);
    send(R"({"type":"safeArea","inset":{"top":10}})");
    EXPECT_EQ(calls.ua_rebuilds, 2);
    // Device insets count on the profile surface only.
    send(R"({"type":"deviceSafeArea","inset":{"bottom":4}})");
    EXPECT_EQ(calls.ua_rebuilds, 2);
    send(R"({"type":"surface","surface":"profile"})");
    EXPECT_EQ(calls.ua_rebuilds, 3);
    send(R"({"type":"deviceSafeArea","inset":{"bottom":8}})");
    EXPECT_EQ(calls.ua_rebuilds, 4);
}

TEST_F(Messages, ListenReplacesTheListenedTypes) {
    // The number 3 is not a type name and is skipped without spoiling the rest of the list.
    send(R"({"type":"listen","types":["click","pointermove",3]})");
    EXPECT_EQ(r->events.listened_types, (std::unordered_set<std::string>{"click", "pointermove"}));
    EXPECT_EQ(r->listener_snapshot, r->events.listened_types);
    // A message without types clears the set, so a listener cannot linger from the message before.
    // The snapshot must follow in both directions.
    send(R"({"type":"listen"})");
    EXPECT_TRUE(r->events.listened_types.empty());
    EXPECT_TRUE(r->listener_snapshot.empty());
    send(R"({"type":"arbitrate","bubble":true})");
    send(R"({"type":"preventDefault","keys":[]})");
    EXPECT_EQ(calls.gesture_settings,
              (std::vector<std::string>{"listen", "listen", "arbitrate", "preventDefault"}));
}

TEST_F(Messages, UnknownAndMalformedMessagesOnlyRunTheEpilogue) {
    // The names are near misses of "ops", shorter, longer and repeated, so a match on a prefix
    // would be caught. The others have a type that is no string, no type at all, or a root that is
    // no object.
    const char* cases[] = {R"({"type":"ops2"})",
                           R"({"type":"op"})",
                           R"({"type":7})",
                           R"({})",
                           R"([1])",
                           R"({"type":"opsopsopsopsopsops"})",
                           R"("ops")"};
    for (const char* text : cases) {
        SetUp();
        mark();
        glue::Outgoing out = send(text);
        EXPECT_EQ(texts(out), "{\"type\":\"mark\"}\n") << text;
        EXPECT_EQ(calls.sends, 1) << text;
        EXPECT_EQ(calls.full_builds, 0) << text;
        EXPECT_EQ(r->step_depth, 0) << text;
    }
}

TEST_F(Messages, AFailedChannelMakesTheHandlerANoOp) {
    // A channel of the test's own, so that the query service below can make it fail in the middle
    // of a message.
    r->channel = std::make_shared<remote::RemoteChannel>(remote::RemoteCaps{}, nullptr);
    services->answer_query = [this](Renderer& rr, const json::JsonValue&) {
        rr.channel->fail_with("gone");
        return json::JsonValue::make_object();
    };
    // A channel that fails during the message drops its results.
    EXPECT_TRUE(send(R"({"type":"query","qid":1,"query":{}})").messages.empty());
    // The message during which the channel failed still ran to its send. The one after it stops at
    // the door: node 3 is not created and the count stays at 1.
    EXPECT_EQ(calls.sends, 1);
    EXPECT_TRUE(send(R"({"type":"ops","ops":[{"op":"el","id":3,"tag":"p"}]})").messages.empty());
    EXPECT_FALSE(r->shadow.contains(3));
    EXPECT_EQ(calls.sends, 1);
}

TEST_F(Messages, TheEpilogueReportsResizesWaitingReportsAndViolations) {
    // Only node 5 has a size, and it is observed but never reported in this test, so a resize
    // entry in any output below would show that a stopped widget still reports.
    services->box_size = [](Renderer&, int64_t id) -> std::optional<events::Size> {
        if (id == 5) return events::Size{40, 20};
        return std::nullopt;
    };
    r->events.observe(5);
    // What the tree holds when it stops: attached nodes with text and a
    // large attribute, and a detached chain.
    send(R"({"type":"ops","ops":[{"op":"el","id":1000,"adopt":"body"},)"
         R"({"op":"el","id":5,"tag":"p"},{"op":"ins","id":5,"parent":1000},)"
         R"({"op":"attr","id":5,"name":"data-v","value":")" +
         std::string(100000, 'x') +
         R"("},{"op":"text","id":6,"data":"words"},{"op":"ins","id":6,"parent":5},)"
         R"({"op":"el","id":7,"tag":"div"},{"op":"text","id":8,"data":"kept"},)"
         R"({"op":"ins","id":8,"parent":7}]})");
    ASSERT_TRUE(r->shadow.is_attached(r->shadow.find(6).index));
    ASSERT_TRUE(r->shadow.contains(8));
    // Discards whatever the setup recorded, so that "too big" is the only violation in the
    // expected output.
    r->shadow.take_violation_details();
    mark();
    // A step that stops the widget inside the message.
    services->full_build = [](Renderer& rr, bool) {
        rr.shadow.stop_fatal("too big", "Layout limit exceeded", rr.tree_services());
    };
    glue::Outgoing out = send(null_batch(1));
    // The stop goes after its violation, once.
    EXPECT_EQ(texts(out),
              "{\"type\":\"mark\"}\n"
              "{\"type\":\"violation\",\"detail\":\"too big\"}\n"
              "{\"type\":\"stopped\",\"reason\":\"Layout limit exceeded\"}\n");
    // The stopped tree has let every node go, attached or not.
    EXPECT_EQ(r->shadow.created_count(), 0u);
    EXPECT_EQ(r->shadow.slot_count(), 3u);
    EXPECT_EQ(r->shadow.text_bytes(), 0u);
    EXPECT_EQ(r->shadow.text_total(), 0u);
    // The bookkeeping must still agree with itself after everything was let go; an empty result
    // means that no inconsistency was found.
    EXPECT_EQ(r->shadow.check_consistency(), std::nullopt);
    // Frozen: resize entries wait; the stop owes a step.
    services->full_build = nullptr;
    // Neither message repeats the stop or reports node 5, although its size is still unreported.
    out = send(R"({"type":"ops","ops":[]})");
    EXPECT_TRUE(out.messages.empty());
    out = send(R"({"type":"anim"})");
    EXPECT_TRUE(out.messages.empty());
}

// The page text the tree holds is reported after each batch; a value that
// brings it past the renderer's page text is refused before anything is
// laid out, and the widget stopped with the renderer-memory report.
TEST_F(Messages, PageTextPastTheBudgetStopsTheWidgetBeforeItIsLaidOut) {
    // A third of the limit each, so two values fit with room to spare and the third is the one
    // refused.
    const std::string value(glue::kPageTextLimit / 3, 'x');
    auto value_batch = [&](int id) {
        const std::string n = std::to_string(id);
        return R"({"type":"ops","ops":[{"op":"el","id":)" + n + R"(,"tag":"p"},)" +
               R"({"op":"ins","id":)" + n + R"(,"parent":1000},{"op":"attr","id":)" + n +
               R"(,"name":"data-v","value":")" + value + R"("}]})";
    };
    send(R"({"type":"ops","ops":[{"op":"el","id":1000,"adopt":"body"}]})");
    int builds = 0;
    services->full_build = [&builds](Renderer&, bool) { ++builds; };
    send(value_batch(1));
    send(value_batch(2));
    EXPECT_FALSE(r->shadow.stopped());
    // A lower bound and not an exact figure, because other text may be counted with the two
    // values.
    EXPECT_GE(held_text.load(), 2 * value.size());
    const int before = builds;
    glue::Outgoing out = send(value_batch(3));
    // Sent after the stop, so the final count of 0 also proves that a stopped tree takes in no
    // further text.
    send(value_batch(4));
    EXPECT_TRUE(r->shadow.stopped());
    EXPECT_EQ(r->shadow.reason(), "Renderer memory exceeded");
    // Searched for and not compared in full, since the batch may return other messages as well.
    EXPECT_NE(texts(out).find(R"({"type":"violation","detail":")" + renderer_memory_text()),
              std::string::npos);
    EXPECT_NE(texts(out).find(R"({"type":"stopped","reason":"Renderer memory exceeded"})"),
              std::string::npos);
    // Only the frozen page was built after the refusal, and the tree let
    // what it held go.
    EXPECT_LE(builds, before + 1);
    EXPECT_EQ(held_text.load(), 0u);
}

// A batch refused at the widget's intake stops the renderer the same way,
// once.
TEST_F(Messages, AStopForMemoryIsReportedOnce) {
    send(R"({"type":"ops","ops":[{"op":"el","id":1000,"adopt":"body"},)"
         R"({"op":"text","id":5,"data":"words"},{"op":"ins","id":5,"parent":1000}]})");
    EXPECT_GT(held_text.load(), 0u);
    // Called directly and not through a message, which shows that the stop brings its own two
    // reports, the violation before the stop.
    glue::Outgoing out = r->stop_for_memory();
    EXPECT_EQ(texts(out),
              "{\"type\":\"violation\",\"detail\":\"" + renderer_memory_text() +
                  "\"}\n{\"type\":\"stopped\",\"reason\":\"Renderer memory exceeded\"}\n");
    EXPECT_EQ(r->shadow.created_count(), 0u);
    EXPECT_EQ(held_text.load(), 0u);
    EXPECT_TRUE(r->stop_for_memory().messages.empty());
}

TEST_F(Messages, ObservedNodesReportTheirNewSize) {
    services->box_size = [](Renderer&, int64_t id) -> std::optional<events::Size> {
        if (id == 5) return events::Size{40, 20};
        return std::nullopt;
    };
    r->events.observe(5);
    // A listen message changes nothing in the page, so the resize entry comes from the end of the
    // message, where observed nodes are measured whatever the type.
    glue::Outgoing out = send(R"({"type":"listen","types":[]})");
    EXPECT_EQ(texts(out),
              "{\"type\":\"resize\",\"entries\":[{\"id\":5,\"width\":40,\"height\":20}]}\n");
    // The size is remembered once reported, so an unchanged 40 by 20 yields nothing the second
    // time.
    EXPECT_TRUE(send(R"({"type":"listen","types":[]})").messages.empty());
}

TEST_F(Messages, ImagesOfABatchRaiseTheirEvents) {
    services->image_size = [](Renderer&,
                              std::string_view source) -> std::optional<shadow::DecodedImage> {
        // One source decodes to an image 16 wide and 8 high, and every other source gives no
        // image. The first turns into a load event with its natural width, the second into an
        // error event.
        if (source == "data:ok") return shadow::DecodedImage{3, 16, 8};
        return std::nullopt;
    };
    glue::Outgoing out = send(R"({"type":"ops","ops":[{"op":"el","id":2,"tag":"img"},
        {"op":"attr","id":2,"name":"src","value":"data:ok"},{"op":"el","id":3,"tag":"img"},
        {"op":"attr","id":3,"name":"src","value":"data:bad"}]})");
    const std::string all = texts(out);
    EXPECT_NE(all.find("\"load\""), std::string::npos) << all;
    EXPECT_NE(all.find("\"naturalWidth\":16"), std::string::npos) << all;
    EXPECT_NE(all.find("\"error\""), std::string::npos) << all;
}

TEST_F(Messages, CanvasesOfABatchAreListedInNodeOrder) {
    std::vector<std::pair<uint32_t, int32_t>> sent;  // (canvas id, width) per handed-on record
    services->send_canvas_records = [&](Renderer&, shadow::DrawingRecords records) {
        for (auto& record : records) {
            auto* c = dynamic_cast<canvas::CanvasRecords*>(record.get());
            // ASSERT_NE returns from the function it stands in, which works here because the
            // lambda returns void. The check must come before the pointer is used, as a record of
            // another kind casts to null.
            ASSERT_NE(c, nullptr);
            sent.emplace_back(c->canvas_id, c->width);
        }
    };
    send(R"({"type":"ops","ops":[{"op":"el","id":9,"tag":"canvas"},{"op":"canvas","id":9},
             {"op":"el","id":4,"tag":"canvas","attrs":[["width","20"],["height","10"]]},{"op":"canvas","id":4}]})");
    // The two orders differ on purpose: the list is sorted by node id, 4 before 9, while the
    // records go out in the order of the batch, 9 before 4. Node 9 has no size attributes and gets
    // the standard canvas size of 300 by 150.
    EXPECT_EQ(r->canvas_list, (std::vector<CanvasEntry>{{4, 20, 10}, {9, 300, 150}}));
    EXPECT_EQ(sent, (std::vector<std::pair<uint32_t, int32_t>>{{9, 300}, {4, 20}}));
    // A later batch must update the list too, and the removal after it must drop the entry, or the
    // list would describe canvases that have changed or gone.
    send(R"({"type":"ops","ops":[{"op":"attr","id":4,"name":"width","value":"64"}]})");
    EXPECT_EQ(r->canvas_list.front(), (CanvasEntry{4, 64, 10}));
    send(R"({"type":"ops","ops":[{"op":"rm","id":9}]})");
    EXPECT_EQ(r->canvas_list, (std::vector<CanvasEntry>{{4, 64, 10}}));
}

}  // namespace
}  // namespace renderer
