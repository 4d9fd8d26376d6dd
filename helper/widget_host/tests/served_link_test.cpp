// The engine's EngineHost on a hosting stream: validated lines, queries
// with their time limit, the loaded status, the end, and the forwarded
// notifications.
#include "helper/widget_host/host_lines.h"
#include "helper/widget_host/tests/host_rig.h"

namespace helper {
namespace {

using rig::HostRig;
using rig::text;

// Records the forwarded operations.
class ForwardLog final : public EngineHost {
  public:
    // The log is shared with the test, which reads it through its own pointer after the link under
    // test has taken ownership of this host.
    explicit ForwardLog(std::shared_ptr<rig::Lines> lines) : lines_(std::move(lines)) {}
    // The engine-to-renderer calls record a bare name. No test expects these names in the log, so
    // a call that is wrongly forwarded instead of being served by the link shows up as an extra
    // entry.
    void send_ops(RunningEngine&, std::string_view) override { add("ops"); }
    QueryResult query(std::string_view) override {
        add("query");
        return {};
    }
    void listen(std::string_view) override { add("listen"); }
    void prevent_default(std::string_view) override { add("preventDefault"); }
    void request_frame() override { add("requestFrame"); }
    void log(std::string_view l, std::string_view m) override {
        add("log " + std::string(l) + " " + std::string(m));
    }
    void diagnostic(std::string_view k, std::string_view m) override {
        add("diagnostic " + std::string(k) + " " + std::string(m));
    }
    void bridge_action(std::string_view a) override { add("bridge_action " + std::string(a)); }
    void set_resize_anchor(std::string_view a) override { add("anchor " + std::string(a)); }
    void watch_public_data(bool w) override { add(w ? "watch on" : "watch off"); }
    void storage_snapshot(const std::optional<StringMap>& l,
                          const std::optional<StringMap>&) override {
        // Only the size of the first map is logged, and an absent map logs 0 just as an empty one
        // does.
        add("storage " + std::to_string(l ? l->size() : 0));
    }
    void send_request(std::string_view label, bool wallet, RequestCompletion done) override {
        add("request " + std::string(label) + (wallet ? " wallet" : ""));
        // Completes at once, inside the call, with a closed result. The test can therefore check
        // that its own callback travelled through the link without waiting.
        done(RequestResult{true, {}});
    }
    void send_wallet_call(std::string_view call, RequestCompletion) override {
        add("wallet " + std::string(call));
    }
    void copy_text(std::string_view t) override { add("copy " + std::string(t)); }
    void bridge_call(std::string_view m, std::string_view a) override {
        add("bridge " + std::string(m) + " " + std::string(a));
    }
    void loaded() override { add("loaded"); }
    // Logs the one field that the test sets, which is enough to show that the same record arrived.
    void usage(const UsageRecord& r) override { add("usage " + std::to_string(r.e)); }
    void end(std::string_view r) override { add("end " + std::string(r)); }
    void anim(std::string_view) override { add("anim"); }
    void task_started() override { add("task started"); }
    void task_finished() override { add("task finished"); }

  private:
    void add(std::string l) { lines_->add(std::move(l)); }
    std::shared_ptr<rig::Lines> lines_;
};

// The calling engine of an operation batch: records the stops asked of it.
struct StopLog final : RunningEngine {
    // Runs inside send_ops, on the caller's thread, so a test can check stops straight after the
    // call without settling the host thread.
    void stop_with_reason(std::string_view reason) override { stops.emplace_back(reason); }
    std::vector<std::string> stops;
};

// Puts the link under test between a recording host and the rig's state. Calls the link serves
// itself show up in sink_lines or frame_log, and calls it passes on show up in forwarded. Each
// test chooses which of sink, engine and validator exist, because a missing one changes what the
// link does.
class ServedLinkTest : public HostRig {
  protected:
    void SetUp() override {
        // The link is built from the rig's state and link, so the rig has to be set up first.
        HostRig::SetUp();
        served_link =
            make_served_link(state, pending, std::make_shared<ForwardLog>(forwarded), link);
    }
    // A ready session whose validator passes every batch as it is and
    // counts `nodes` nodes.
    void start_passing_batches(int nodes) {
        with_sink();
        with_engine();
        with_validator();
        ready();
        // Echoes the batch, so a line in the sink can be matched to the batch that caused it.
        script->set("__v_processOps", [](const std::vector<std::string>& a) { return text(a[0]); });
        script->set("__v_nodeCount", [nodes](const std::vector<std::string>&) {
            return sandbox::engine::RunResult::of_number(nodes);
        });
    }
    // Waits until everything posted to the host thread so far has run.
    void settle() {
        // An empty task is enough: host tasks run in the order they were posted, and on_host
        // returns only after its own task has run.
        on_host([](ServedContext&, ServedState&) {});
    }
    // Settles first, because lines are written on the host thread and could still be queued when
    // the engine call returns. Tests also use this call as the barrier before they read anything
    // else the host thread changes.
    std::vector<std::string> sent() {
        settle();
        return sink_lines->all();
    }
    // The test keeps its own reference, so it can still look at the record after the end has
    // closed the state.
    std::shared_ptr<PendingRecord> pending = std::make_shared<PendingRecord>();
    std::shared_ptr<rig::Lines> forwarded = std::make_shared<rig::Lines>();
    std::shared_ptr<EngineHost> served_link;
    StopLog running;
};

// Without a validator nothing can be checked, so the lines are dropped even though the sink is
// ready to take them.
TEST_F(ServedLinkTest, WithoutAValidatorNothingIsSent) {
    with_sink();
    ready();
    served_link->send_ops(running, "[1]");
    served_link->listen("[]");
    served_link->anim("[1]");
    // Asked on the test's own thread, which works only because the link answers at once here and
    // does not wait for a renderer.
    EXPECT_EQ(served_link->query("{}").text, R"({"error":"dead"})");
    EXPECT_TRUE(sent().empty());
}

// The validator functions return something other than their argument, so the expected lines prove
// that the result is sent and not the engine's text. The clock's 2.5 s appear in the anim line as
// 2500 ms.
TEST_F(ServedLinkTest, ValidatedLinesCarryTheValidatorsResult) {
    with_sink();
    with_validator();
    ready();
    clock->store(2.5);
    // An empty result becomes "[]", and the listen line still goes out with that empty list. An
    // anim result of "[]" is treated differently: it produces no line.
    script->set("__v_validateListen", [](const std::vector<std::string>&) { return text(""); });
    script->set("__v_validatePreventDefault",
                [](const std::vector<std::string>& a) { return text("[" + a[0] + "]"); });
    script->set("__v_validateAnim", [](const std::vector<std::string>& a) {
        return text(a[0] == "drop" ? "[]" : R"([{"id":1}])");
    });
    served_link->listen(R"(["click"])");
    served_link->prevent_default(R"("wheel")");
    served_link->anim("drop");
    served_link->anim("keep");
    served_link->request_frame();
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          R"({"type":"listen","types":[]})",
                          R"({"type":"preventDefault","keys":["wheel"]})",
                          R"({"type":"anim","now":2500.0000000000000,"anims":[{"id":1}]})",
                          R"({"type":"requestFrame"})",
                      }));
    // The dropped anim was validated too, and request_frame has no entry because it carries
    // nothing to validate.
    EXPECT_EQ(script->taken(),
              (std::vector<std::string>{R"(__v_validateListen ["click"])",
                                        R"(__v_validatePreventDefault "wheel")",
                                        "__v_validateAnim drop", "__v_validateAnim keep"}));
}

// Traces four batches. The first sends a line and reports 3 nodes. The second yields "[]" with the
// count still 3, so there is neither a line nor a notification. The third yields "[]" but the
// count is now 5, which is reported. The fourth changes nothing. This leaves one line, one
// observed batch, one delivered batch and the counts 3 and 5.
TEST_F(ServedLinkTest, BatchesAreCountedObservedAndUpdateTheNodeCount) {
    with_sink();
    with_validator();
    ready();
    std::vector<std::string> observed;
    std::vector<int32_t> counts;
    state->operation_observer = [&](std::string_view b) { observed.emplace_back(b); };
    state->node_count_notifier = [&](int32_t n) { counts.push_back(n); };
    // Captured by reference and changed between batches without settling, which relies on the
    // count being read within send_ops and not later on the host thread.
    int nodes = 3;
    script->set("__v_processOps", [](const std::vector<std::string>& a) {
        return text(a[0] == "refused" ? "" : a[0]);
    });
    script->set("__v_nodeCount", [&](const std::vector<std::string>&) {
        return sandbox::engine::RunResult::of_number(nodes);
    });
    served_link->send_ops(running, R"([{"op":1}])");
    served_link->send_ops(running,
                          "refused");  // an empty result is "[]": no line, but the count is taken
    nodes = 5;
    served_link->send_ops(running, "refused");
    served_link->send_ops(running, "[]");
    EXPECT_EQ(sent(), (std::vector<std::string>{R"({"type":"ops","ops":[{"op":1}]})"}));
    // Read after sent() has settled the host thread, so the hooks have finished writing to these
    // local vectors.
    EXPECT_EQ(observed, (std::vector<std::string>{R"([{"op":1}])"}));
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(state->status.snapshot().node_count, 5);
    on_host([](ServedContext& c, ServedState&) { EXPECT_EQ(c.delivered_batches, 1u); });
}

// The validator reports 9 nodes, but the status must describe what the renderer holds. As the line
// was never accepted, the count stays 0.
TEST_F(ServedLinkTest, ARefusedOpsLineLeavesTheNodeCountAlone) {
    with_validator();  // no sink: every line is refused
    script->set("__v_processOps", [](const std::vector<std::string>& a) { return text(a[0]); });
    script->set("__v_nodeCount", [](const std::vector<std::string>&) {
        return sandbox::engine::RunResult::of_number(9);
    });
    served_link->send_ops(running, "[1]");
    settle();
    EXPECT_EQ(state->status.snapshot().node_count, 0);
}

TEST_F(ServedLinkTest, AFailedValidatorStopsTheEngineAtTheNextBatch) {
    with_sink();
    with_engine();
    with_validator();
    ready();
    // The diagnostic arrives while the call is still running, and the function then returns the
    // batch as if it had passed. The failure has to win over that result, so no line may go out.
    script->set("__v_processOps", [&](const std::vector<std::string>& a) {
        if (a[0] == "fail") script->diag({"limit", "validator heap exhausted"});
        return text(a[0]);
    });
    served_link->send_ops(running, "fail");
    // The engine that sent the batch is stopped during the call, not by a
    // message that waits behind its running task.
    EXPECT_EQ(running.stops, (std::vector<std::string>{"validator heap exhausted"}));
    EXPECT_TRUE(sent().empty());
    // sent() has settled the host thread by now, so a stop posted to the session's engine would
    // already be visible here.
    EXPECT_TRUE(engine_lines->all().empty());
}

// Once the renderer has stopped the widget, the engine is asked to stop and
// the batches its script still sends are neither validated nor passed on,
// also one that was validated before the stop and is still on its way.
TEST_F(ServedLinkTest, BatchesAfterTheRenderersStopAreDroppedUnread) {
    start_passing_batches(2);
    served_link->send_ops(running, "[1]");
    // Both steps run in one host task, so nothing can come between them. The direct write stands
    // for a batch validated earlier, with a count of 3. It must be dropped, which is why the node
    // count below is still 2.
    on_host([](ServedContext& c, ServedState& s) {
        served::handle_renderer_message(
            c, s, R"({"type":"stopped","reason":"Renderer memory exceeded"})");
        served::write_ops_line("[2]", 3, s, c);
    });
    served_link->send_ops(running, "[3]");
    EXPECT_EQ(sent(), (std::vector<std::string>{R"({"type":"ops","ops":[1]})"}));
    // The batch sent after the stop must not even reach the validator, so its text may appear in
    // none of the recorded calls.
    for (const std::string& call : script->taken()) EXPECT_EQ(call.find("[3]"), std::string::npos);
    EXPECT_EQ(state->status.snapshot().node_count, 2);
    EXPECT_EQ(engine_lines->all(), (std::vector<std::string>{"message Renderer memory exceeded"}));
}

// A batch whose text passes what the renderer may take, with what it holds
// and what is on its way, is dropped as it enters, before the validator
// reads it, and so is every batch after it; the ones before it get through.
TEST_F(ServedLinkTest, BatchesPastTheRenderersPageTextAreDroppedAsTheyEnter) {
    start_passing_batches(1);
    // A renderer link needs a port, but this test uses only the link's text counters, so the port
    // does nothing.
    class NoPort final : public glue::RuntimePort {
        void send_binary(std::string) override {}
        std::optional<std::string> request(std::string) override { return std::nullopt; }
        void set_binary_entry(glue::BinaryEntry) override {}
    };
    auto renderer_link = std::make_shared<glue::RendererLink>(std::make_shared<NoPort>());
    state->set_renderer_link(renderer_link);
    const std::string fits = "[\"" + std::string(1000, 'a') + "\"]";
    const std::string past = "[\"" + std::string(5000, 'b') + "\"]";
    // Leaves room for 4000. The first batch is 1004 characters long and fits. The second is 5004
    // and is too long whether or not the first is still on its way, so the outcome does not depend
    // on thread timing.
    renderer_link->held_text.store(glue::kPageTextLimit - 4000);
    served_link->send_ops(running, fits);
    served_link->send_ops(running, past);
    // Three characters would fit in the room that is left. The batch is dropped only because the
    // refusal lasts once it has been made.
    served_link->send_ops(running, "[3]");
    EXPECT_EQ(sent(), (std::vector<std::string>{R"({"type":"ops","ops":)" + fits + "}"}));
    for (const std::string& call : script->taken()) {
        EXPECT_EQ(call.find("bbb"), std::string::npos);
        EXPECT_EQ(call.find("[3]"), std::string::npos);
    }
    EXPECT_TRUE(renderer_link->intake_refused.load());
    // What got through was given back once the renderer took it.
    EXPECT_EQ(renderer_link->text_in_flight.load(), 0u);
}

// The viewport query goes out with qid -1, while queries from the engine count up from 1, so its
// answer cannot be taken for that of a waiting query. It is also sent without a validation call:
// the validator sees only the loaded mark.
TEST_F(ServedLinkTest, LoadedSendsKind84MarksTheValidatorAndAsksTheViewportEachTime) {
    with_sink();
    with_validator();
    ready();
    clock->store(100.25);
    served_link->loaded();
    clock->store(101.5);
    served_link->loaded();
    EXPECT_EQ(sent(), (std::vector<std::string>(
                          2, R"({"type":"query","qid":-1,"query":{"q":"viewport"}})")));
    EXPECT_EQ(frame_log.kinds(), (std::vector<uint8_t>{84, 84}));
    EXPECT_EQ(script->taken(), (std::vector<std::string>{"__v_markLoaded", "__v_markLoaded"}));
    ServedStatus st = state->status.snapshot();
    EXPECT_TRUE(st.loaded);
    // The second call overwrites the first. Counted from a start at 100 s, 101.5 s gives 1500 ms,
    // where the first call at 100.25 s would have given 250.
    EXPECT_EQ(st.loaded_time, 1500);
}

// The reason given to end() is kept in the status, while the renderer gets the fixed text "Widget
// stopped". The end itself is not passed to the forwarding host, whose log later holds only the
// copy.
TEST_F(ServedLinkTest, TheEndGoesToTheClientStopsTheRuntimeAndClosesTheState) {
    with_sink();
    with_engine();
    with_validator();
    ready();
    served_link->end("out of memory");
    settle();
    EXPECT_EQ(frame_log.kinds(), (std::vector<uint8_t>{86}));
    EXPECT_EQ(state->status.snapshot().end_reason, "out of memory");
    EXPECT_TRUE(state->closed.load());
    EXPECT_FALSE(state->engine());
    EXPECT_FALSE(state->current_validator());
    {
        // The record is shared between threads, so its flag is read under its lock. The inner
        // block releases the lock before further calls are made on the link.
        platform::LockGuard g(pending->lock);
        EXPECT_TRUE(pending->stopped);
    }
    EXPECT_EQ(
        sink_lines->all(),
        (std::vector<std::string>{R"({"type":"frozen","reason":"Widget stopped","fatal":true})"}));
    // Closed: lines are dropped, notifications still reach the client's side.
    served_link->request_frame();
    served_link->copy_text("c");
    // Still just the frozen line from the end: the frame request made after closing added nothing.
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(forwarded->all(), (std::vector<std::string>{"copy c"}));
}

// Runs without sink, validator or ready session, since forwarding must depend on none of them.
TEST_F(ServedLinkTest, NotificationsAreForwardedAndTaskMarkersIgnored) {
    served_link->log("info", "m");
    served_link->diagnostic("k", "t");
    served_link->bridge_action("a");
    served_link->set_resize_anchor("bottom");
    served_link->watch_public_data(true);
    served_link->storage_snapshot(StringMap{{"a", "1"}}, std::nullopt);
    bool closed = false;
    // The local flag can be captured by reference because the recording host runs the completion
    // before send_request returns.
    served_link->send_request("label", true, [&](RequestResult r) { closed = r.closed; });
    served_link->send_wallet_call("w", [](RequestResult) {});
    served_link->copy_text("c");
    served_link->bridge_call("open", "[]");
    UsageRecord usage;
    usage.e = 4;
    served_link->usage(usage);
    served_link->task_started();
    served_link->task_finished();
    // Also once the state is gone.
    state.reset();
    served_link->copy_text("late");
    EXPECT_EQ(
        forwarded->all(),
        (std::vector<std::string>{"log info m", "diagnostic k t", "bridge_action a",
                                  "anchor bottom", "watch on", "storage 1", "request label wallet",
                                  "wallet w", "copy c", "bridge open []", "usage 4", "copy late"}));
    EXPECT_TRUE(closed);
    // Forwarded notifications reach the client's side through the host alone and must not also
    // produce frames on the link.
    EXPECT_TRUE(frame_log.kinds().empty());
}

// A query blocks its caller until it is answered, times out or the state closes, so it runs on a
// second thread while the test plays renderer and clock. One query at a time: answered() must join
// before the next ask(), because assigning to a std::thread that is still joinable terminates the
// program.
class QueryTest : public ServedLinkTest {
  protected:
    void SetUp() override {
        ServedLinkTest::SetUp();
        with_sink();
        with_validator();
        ready();
        // Passes every query unchanged except "bad", whose empty result means it was rejected.
        script->set("__v_validateQuery", [](const std::vector<std::string>& a) {
            return text(a[0] == "bad" ? "" : a[0]);
        });
    }
    // Asks on a thread of its own, as the engine thread would.
    void ask(std::string q) {
        // The text is captured by value, since ask() returns while the thread may not have started
        // yet.
        asking = std::thread([this, q] { result = served_link->query(q); });
    }
    QueryResult answered() {
        // The join also makes it valid to read result, which the other thread writes without a
        // lock.
        asking.join();
        return result;
    }
    void TearDown() override {
        // A failed assertion can leave the test early with the thread still running. It uses the
        // link and the result, so it has to finish before the fixture is taken down.
        if (asking.joinable()) asking.join();
        ServedLinkTest::TearDown();
    }
    // Moves the clock and wakes the waiting query.
    void advance(double seconds) {
        clock->store(clock->load() + seconds);
        // The lock is taken after the clock has moved. A query that has just checked the old time
        // holds this lock until it sleeps, so the wake-up cannot fall between its check and its
        // sleep and get lost.
        platform::LockGuard g(state->queries.lock);
        state->queries.waiters.notify_all();
    }
    std::thread asking;
    QueryResult result;
};

TEST_F(QueryTest, TheRenderersAnswerReturnsWithItsBytes) {
    ask(R"({"q":"rect"})");
    // Seeing the line means the query is pending. An answer delivered earlier would find nothing
    // to answer and be lost.
    ASSERT_TRUE(sink_lines->wait_for(1));
    EXPECT_EQ(sink_lines->all()[0], R"({"type":"query","qid":1,"query":{"q":"rect"}})");
    state->deliver_answer(R"({"w":3})", std::string("AB"));
    QueryResult r = answered();
    EXPECT_EQ(r.text, R"({"w":3})");
    EXPECT_EQ(r.bytes, "AB");
    EXPECT_EQ(r.time, 0);
    platform::LockGuard g(state->queries.lock);
    // An answered query must also remove its entry, or entries would pile up over the session.
    EXPECT_TRUE(state->queries.entries.empty());
}

// The two steps add up to 3.1 s, which is past the limit. The timed-out query has used up qid 1,
// so the next line carries 2, and the late answer must not be kept and handed to that second
// query.
TEST_F(QueryTest, AnUnansweredQueryTimesOutAndTheNextTakesTheNextQid) {
    ask("{}");
    ASSERT_TRUE(sink_lines->wait_for(1));
    advance(2.9);
    advance(0.2);
    QueryResult r = answered();
    EXPECT_EQ(r.text, R"({"error":"timeout"})");
    EXPECT_FALSE(r.bytes);
    // A late answer finds nothing pending.
    state->deliver_answer("late", std::nullopt);
    ask("{}");
    ASSERT_TRUE(sink_lines->wait_for(2));
    EXPECT_EQ(sink_lines->all()[1], R"({"type":"query","qid":2,"query":{}})");
    state->deliver_answer("second", std::nullopt);
    EXPECT_EQ(answered().text, "second");
}

TEST_F(QueryTest, BlockedRendererTimeMovesTheLimitAndIsReported) {
    std::atomic<double> blocked{0};
    std::atomic<bool> busy{false};
    // Set before the query starts, because the waiting thread calls it. It refers to locals of
    // this test, which is fine as answered() joins that thread before they go out of scope.
    state->renderer_time = [&] { return RendererTime{clock->load(), blocked.load(), busy.load()}; };
    ask("{}");
    ASSERT_TRUE(sink_lines->wait_for(1));
    blocked.store(1.0);
    advance(3.5);  // 3.5 s passed, 1 s of it blocked: not yet
    EXPECT_TRUE(asking.joinable());
    busy.store(true);
    advance(10);  // while a request is under way the wait does not time out
    busy.store(false);
    blocked.store(1.0);
    // The clock now stands 13.6 s after the start, 1 s of it blocked. With busy cleared, the
    // remaining 12.6 s are well past the limit, so this wake-up ends the wait.
    advance(0.1);
    QueryResult r = answered();
    EXPECT_EQ(r.text, R"({"error":"timeout"})");
    // The result reports the time the renderer was blocked during the wait, not the length of the
    // wait.
    EXPECT_DOUBLE_EQ(r.time, 1.0);
}

TEST_F(QueryTest, ARejectedQueryIsAnsweredInvalidWithoutALine) {
    ask("bad");
    // Joins without any answer being delivered: a rejected query returns by itself and never
    // becomes pending.
    EXPECT_EQ(answered().text, R"({"error":"invalid query"})");
    EXPECT_TRUE(sent().empty());
}

TEST_F(QueryTest, MediaQueriesAreRewrittenBeforeTheyGo) {
    // The function receives the bare query text without its JSON quotes, and its result is put
    // back in the same place in the validated query.
    script->set("__v_rewriteMediaQuery",
                [](const std::vector<std::string>& a) { return text("(x) " + a[0]); });
    ask(R"j({"q":"matchMedia","query":"(dark)"})j");
    ASSERT_TRUE(sink_lines->wait_for(1));
    EXPECT_EQ(sink_lines->all()[0],
              R"j({"type":"query","qid":1,"query":{"q":"matchMedia","query":"(x) (dark)"}})j");
    state->deliver_answer("true", std::nullopt);
    EXPECT_EQ(answered().text, "true");
}

TEST_F(QueryTest, AClosingStateAnswersTheWaitingQueryDead) {
    ask("{}");
    ASSERT_TRUE(sink_lines->wait_for(1));
    // Closing has to wake the waiting query itself. The clock stands still and nobody else
    // notifies, so without that wake-up the join below would never return.
    on_host([](ServedContext&, ServedState& s) { served::close(s); });
    EXPECT_EQ(answered().text, R"({"error":"dead"})");
    EXPECT_EQ(served_link->query("{}").text, R"({"error":"dead"})");
}

TEST_F(ServedLinkTest, ValidatorDiagnosticsAndTime) {
    with_engine();
    with_validator();
    auto diag = served::validator_diag(state);
    auto time = served::validator_time(state);
    diag("validator-error", "e1");
    // Sets only the flag instead of closing the state, so the engine stays attached and the time
    // reports further down can still reach it.
    state->closed.store(true);
    diag("validator-error", "e2");  // not busy: recorded even when closed
    state->set_validator_busy(true);
    diag("validator-error", "e3");  // busy and closed: dropped
    state->set_validator_busy(false);
    settle();
    EXPECT_EQ(state->status.snapshot().diagnostics.kinds.at("validator-error").texts,
              (std::vector<std::string>{"e1", "e2"}));
    // Zero and negative times are dropped; only the 2.5 is passed on to the engine.
    time(0);
    time(-1);
    time(2.5);
    EXPECT_EQ(engine_lines->all(), (std::vector<std::string>{"main time 2.5"}));
    // A weak reference does not keep the state alive, so the callback made from it can outlive the
    // state.
    std::weak_ptr<ServedState> weak = state;
    auto late = served::validator_diag(weak);
    // Called by hand to drop the state in the middle of the test. GoogleTest calls TearDown again
    // after the body, so the fixture's TearDown has to cope with running twice.
    TearDown();
    late("k", "t");  // the state is gone: nothing happens
}

// Each callback must send the kind its name carries. The calls are made out of numeric order, so
// the expected list also checks that frames leave in call order.
TEST(LinkCallbacks, EachSendsItsKind) {
    rig::FrameLog log;
    LinkCallbacks callbacks = served::make_link_callbacks(rig::recording_link(log));
    callbacks.kind101(7);
    callbacks.kind100();
    callbacks.kind99();
    callbacks.kind76("k", "t");
    EXPECT_EQ(log.kinds(), (std::vector<uint8_t>{101, 100, 99, 76}));
}

}  // namespace
}  // namespace helper
