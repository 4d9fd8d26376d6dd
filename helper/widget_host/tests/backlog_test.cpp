// The gate of the lines for the renderer, and the session's end.
#include "helper/widget_host/host_lines.h"
#include "helper/widget_host/tests/host_rig.h"

namespace helper {
namespace {

using rig::HostRig;

// Helpers that fill and inspect the held lines through on_host, so the context is touched in host
// tasks rather than from the test body. Engine lines enter through host_backlog and the host's own
// lines through send_to_renderer.
class Backlog : public HostRig {
  protected:
    // Separates lines marked as counted from the host's own, next to the context's counters.
    // Comparing counted with count shows whether the counters follow the list.
    struct Held {
        size_t counted = 0;
        size_t own = 0;
        uint32_t count = 0;
        uint64_t bytes = 0;
        bool overflowed = false;
        std::vector<std::string> own_texts;
    };
    Held held() {
        Held h;
        // Fills a local by reference, so on_host has to finish the task before it returns.
        on_host([&](ServedContext& c, ServedState&) {
            for (const HeldMessage& m : c.held) {
                if (m.counted)
                    ++h.counted;
                else {
                    ++h.own;
                    h.own_texts.push_back(m.text);
                }
            }
            h.count = c.held_count;
            h.bytes = c.held_bytes;
            h.overflowed = c.backlog_overflowed;
        });
        return h;
    }
    bool offer(std::string line) {
        bool taken = false;
        on_host([&](ServedContext& c, ServedState& s) {
            taken = served::host_backlog(s, c, std::move(line));
        });
        return taken;
    }
    uint32_t diagnostics_of(std::string_view kind) {
        // The snapshot is a local copy, so the iterator stays valid while it is read. A kind that
        // was not reported gives 0.
        ServedStatus st = state->status.snapshot();
        auto it = st.diagnostics.kinds.find(kind);
        return it == st.diagnostics.kinds.end() ? 0 : it->second.count;
    }
    void own(std::string text) {
        on_host([&](ServedContext& c, ServedState& s) {
            served::send_to_renderer(c, s, std::move(text));
        });
    }
    // A query waiting in the table, as ServedLink::query leaves it.
    uint64_t pending_query() {
        platform::LockGuard g(state->queries.lock);
        // Each call takes a new id and makes it the pending one, replacing an earlier pending id.
        uint64_t id = ++state->queries.request_counter;
        state->queries.entries[id] = QueryEntry{};
        state->queries.pending = id;
        return id;
    }
    std::optional<std::string> answer_of(uint64_t id) {
        platform::LockGuard g(state->queries.lock);
        // Throws if the id is not in the table; nullopt means that the entry exists but has no
        // answer yet.
        const QueryEntry& e = state->queries.entries.at(id);
        if (!e.answered) return std::nullopt;
        return e.answer_text;
    }
};

TEST_F(Backlog, WithoutASinkLinesAreDroppedUncounted) {
    EXPECT_FALSE(offer("a"));
    own("b");
    Held h = held();
    EXPECT_EQ(h.counted + h.own, 0u);
    EXPECT_EQ(h.count, 0u);
}

TEST_F(Backlog, HeldUntilReadyThenStraightToTheSink) {
    with_sink();
    EXPECT_TRUE(offer("one"));
    own("mine");
    Held h = held();
    EXPECT_EQ(h.counted, 1u);
    EXPECT_EQ(h.own, 1u);
    EXPECT_EQ(h.count, 1u);
    // Three bytes for "one"; the four of "mine" are not counted.
    EXPECT_EQ(h.bytes, 3u);
    EXPECT_TRUE(sink_lines->all().empty());
    ready();
    EXPECT_TRUE(offer("two"));
    own("mine too");
    // The two lines held earlier are not expected here: the rig's ready() opens the gate without
    // replaying them. Delivery of held lines is covered by the test that sends the renderer's own
    // ready message.
    EXPECT_EQ(sink_lines->all(), (std::vector<std::string>{"two", "mine too"}));
}

TEST_F(Backlog, TheCountCapKeeps16384LinesAndTheNextOverflows) {
    with_sink();
    with_engine();
    uint64_t query = pending_query();
    own("first own");
    on_host([](ServedContext& c, ServedState& s) {
        // Lines l0 to l16383 fill the cap exactly. A failed ASSERT_TRUE leaves only the lambda,
        // not the test.
        for (uint32_t i = 0; i < served::kHeldCountCap; ++i)
            ASSERT_TRUE(served::host_backlog(s, c, "l" + std::to_string(i)));
        // Set to a nonzero value so that the reset to 0 on overflow can be seen.
        c.delivered_batches = 5;
    });
    // Still accepted at the full cap, since the host's own lines do not count towards it.
    own("second own");
    Held h = held();
    EXPECT_EQ(h.counted, 16384u);
    EXPECT_FALSE(h.overflowed);
    // Reaching the cap is not yet an overflow, so the query is still waiting; the next engine line
    // makes it end as dead.
    EXPECT_FALSE(answer_of(query));

    EXPECT_FALSE(offer("one too many"));
    h = held();
    EXPECT_TRUE(h.overflowed);
    EXPECT_EQ(h.counted, 0u);
    EXPECT_EQ(h.count, 0u);
    EXPECT_EQ(h.bytes, 0u);
    // The overflow discards the counted lines and keeps the host's own in order, including the one
    // sent before the backlog filled.
    EXPECT_EQ(h.own_texts, (std::vector<std::string>{"first own", "second own"}));
    on_host([](ServedContext& c, ServedState&) { EXPECT_EQ(c.delivered_batches, 0u); });
    EXPECT_EQ(diagnostics_of(served::kBacklogKind), 1u);
    EXPECT_EQ(answer_of(query), R"({"error":"dead"})");
    EXPECT_TRUE(engine_lines->wait_for(1));
    EXPECT_EQ(engine_lines->all().back(), "message " + std::string(served::kBacklogSentence));

    // Final: later engine lines are refused, also once the renderer is ready,
    // and the overflow is reported once; the host's own lines still go.
    EXPECT_FALSE(offer("later"));
    ready();
    EXPECT_FALSE(offer("after ready"));
    own("own after ready");
    EXPECT_EQ(sink_lines->all(), (std::vector<std::string>{"own after ready"}));
    EXPECT_EQ(diagnostics_of(served::kBacklogKind), 1u);
}

TEST_F(Backlog, AfterAnOverflowReadyDeliversOnlyTheHostsOwnLinesInOrder) {
    with_sink();
    with_engine();
    own("a");
    EXPECT_TRUE(offer("engine"));
    own("b");
    on_host([](ServedContext& c, ServedState& s) {
        // "engine" already takes one place, so "more" is accepted 16383 times and then refused.
        // That is 6 + 4 * 16383 = 65538 bytes, so the count cap is what ends the loop.
        while (served::host_backlog(s, c, "more")) {
        }
    });
    on_host([](ServedContext& c, ServedState& s) {
        // The real ready message, which delivers what is held, unlike the rig's ready().
        served::handle_renderer_message(c, s, R"({"type":"ready"})");
    });
    EXPECT_EQ(sink_lines->all(), (std::vector<std::string>{"a", "b"}));
    // The overflow keeps the widget's scripts from starting.
    for (const std::string& line : engine_lines->all()) EXPECT_NE(line, "boot");
}

TEST_F(Backlog, TheByteCapTakesExactly64MiB) {
    with_sink();
    EXPECT_TRUE(offer(std::string(served::kHeldBytesCap, 'x')));
    EXPECT_EQ(held().bytes, served::kHeldBytesCap);
    // An empty line adds no bytes, so it still fits when the byte cap is exactly reached; one more
    // byte overflows.
    EXPECT_TRUE(offer(""));
    EXPECT_FALSE(offer("y"));
    EXPECT_TRUE(held().overflowed);

    // An overflow is final for its session, so the second half needs a new one. There a single
    // line one byte over the cap is refused even though nothing is held.
    build(SessionConfig{});
    with_sink();
    EXPECT_FALSE(offer(std::string(served::kHeldBytesCap + 1, 'x')));
    EXPECT_TRUE(held().overflowed);
}

TEST_F(Backlog, AClosedOrDeadStateTakesNothing) {
    with_sink();
    // With the gate open an accepted line would reach the sink at once, so an empty sink shows
    // that the lines were dropped.
    ready();
    state->closed.store(true);
    EXPECT_FALSE(offer("a"));
    own("b");
    // Cleared so that dead is tested on its own.
    state->closed.store(false);
    state->dead.store(true);
    EXPECT_FALSE(offer("c"));
    own("d");
    EXPECT_TRUE(sink_lines->all().empty());
}

class SessionEnd : public Backlog {
  protected:
    void end(std::string reason) {
        on_host([&](ServedContext& c, ServedState& s) {
            served::end_session(s, c, std::move(reason));
        });
    }
    std::optional<std::string> reason() { return state->status.snapshot().end_reason; }
};

// The match is exact: only "terminated" in lower case suppresses the frozen page, while
// "Terminated" and even an empty reason produce it. The page shows the stopped label, not the
// reason, and the pending query is answered as dead in each case.
TEST_F(SessionEnd, TheFrozenPageFollowsEveryReasonButTerminated) {
    struct Case {
        std::string reason;
        bool frozen;
    };
    const Case cases[] = {
        {"terminated", false}, {"Terminated", true}, {"out of time", true}, {"", true}};
    for (const Case& c : cases) {
        build(SessionConfig{});
        // The recorded lines are emptied for each case, so the comparison below sees just this
        // session's output.
        sink_lines->clear();
        with_sink();
        ready();
        uint64_t query = pending_query();
        end(c.reason);
        EXPECT_EQ(reason(), c.reason);
        EXPECT_EQ(answer_of(query), R"({"error":"dead"})") << c.reason;
        std::vector<std::string> want;
        if (c.frozen) want.push_back(R"({"type":"frozen","reason":"Widget stopped","fatal":true})");
        EXPECT_EQ(sink_lines->all(), want) << c.reason;
    }
}

TEST_F(SessionEnd, TheFirstReasonWinsAndTheLabelIsTheOpensOwn) {
    with_sink();
    ready();
    // The quotes show that the label is escaped when it is put into the JSON line.
    state->set_stopped_label("Stopped \"here\"");
    end("first");
    end("second");
    EXPECT_EQ(reason(), "first");
    EXPECT_EQ(sink_lines->all(),
              (std::vector<std::string>{
                  R"({"type":"frozen","reason":"Stopped \"here\"","fatal":true})"}));
}

TEST_F(SessionEnd, AfterAnOverflowTheReasonIsTheBacklogSentenceAndTheFrozenPageWaitsForReady) {
    with_sink();
    // Sets the flag directly instead of filling the backlog. "terminated" alone would give no
    // page, but the overflow replaces the reason, so the page is sent; as ready() was not called,
    // it is held as one of the host's own lines.
    on_host([](ServedContext& c, ServedState&) { c.backlog_overflowed = true; });
    end("terminated");
    EXPECT_EQ(reason(), std::string(served::kBacklogSentence));
    Held h = held();
    ASSERT_EQ(h.own_texts.size(), 1u);
    EXPECT_EQ(h.own_texts[0], R"({"type":"frozen","reason":"Widget stopped","fatal":true})");
}

TEST_F(SessionEnd, CloseAnswersTheQueryAndReleasesEngineAndValidatorOnce) {
    with_engine();
    with_validator();
    uint64_t query = pending_query();
    on_host([](ServedContext&, ServedState& s) { served::close(s); });
    EXPECT_TRUE(state->closed.load());
    EXPECT_EQ(answer_of(query), R"({"error":"dead"})");
    EXPECT_FALSE(state->engine());
    EXPECT_FALSE(state->current_validator());
    // A second close changes nothing.
    uint64_t second = pending_query();
    on_host([](ServedContext&, ServedState& s) { served::close(s); });
    EXPECT_FALSE(answer_of(second));
}

}  // namespace
}  // namespace helper
