// Queries, timers and storage commits as the bundle asks for them through
// __host, with the double of the script context and a recording host.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_rig.h"
#include "fake_context.h"
#include "sandbox/engine/engine.h"

namespace sandbox::engine {
namespace {

using testing::FakeBundle;
using testing::FakeContext;
using testing::RecordingHost;

using testing::base_config;
using testing::Booted;
using testing::good_stamps;

helper::SessionConfig with_max_timers(int32_t n) {
    auto c = base_config();
    c.max_timers = n;
    return c;
}

TEST(EngineHostCalls, StatisticsRandomBytesAndIntegers) {
    Booted b;
    // Fractions are cut towards zero, 3.9 to 3, and values out of range are clamped, -1e12 to
    // INT32_MIN.
    b.call("stat", R"({"cacheHits":3.9,"missed":-1e12})");
    EXPECT_EQ(b.engine->usage.cache_hits, 3);
    EXPECT_EQ(b.engine->usage.cache_misses, INT32_MIN);
    // Text that is not JSON and JSON that is not an object both leave the earlier figures in
    // place.
    b.call("stat", "not json");
    b.call("stat", "[1]");
    EXPECT_EQ(b.engine->usage.cache_hits, 3);
    // An object replaces both figures. The string "7" is not taken as a number and "missed" is
    // absent, so both become 0.
    b.call("stat", R"({"cacheHits":"7"})");
    EXPECT_EQ(b.engine->usage.cache_hits, 0);
    EXPECT_EQ(b.engine->usage.cache_misses, 0);

    HostReturn three = b.call("random", "3");
    ASSERT_EQ(three.kind, HostReturn::Kind::text);
    auto parsed = json::parse(three.text);
    ASSERT_TRUE(parsed && parsed->is_array());
    EXPECT_EQ(parsed->as_array().size(), 3u);
    for (const auto& v : parsed->as_array())
        EXPECT_TRUE(v.as_number() >= 0 && v.as_number() <= 255);
    // A negative, unreadable or empty count gives an empty array instead of an error.
    for (std::string_view p : {"-5", "abc", ""}) EXPECT_EQ(b.call("random", p).text, "[]") << p;
    // A request for 100000 bytes is cut to 65536.
    auto big = json::parse(b.call("random", "100000").text);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->as_array().size(), 65536u);

    struct Case {
        std::string_view text;
        int32_t value;
        size_t end;
    };
    // end is the number of bytes consumed, including leading space and sign: "+7x" stops at 2. A
    // lone sign consumes nothing. Digits beyond the range are still consumed while the value is
    // clamped, so "5000000000" gives INT32_MAX with end 10.
    for (const Case& c : {Case{"12", 12, 2}, Case{" -3", -3, 3}, Case{"+7x", 7, 2}, Case{"", 0, 0},
                          Case{"-", 0, 0}, Case{"5000000000", INT32_MAX, 10},
                          Case{"-2147483648", INT32_MIN, 11}, Case{"-9999999999", INT32_MIN, 11}}) {
        ParsedInt p = parse_int(c.text);
        EXPECT_EQ(p.value, c.value) << c.text;
        EXPECT_EQ(p.end, c.end) << c.text;
    }
    // "intl" without a client to format answers the empty text.
    EXPECT_EQ(b.call("intl", "[1]").text, "");
    EXPECT_EQ(b.call("intl", "{}").kind, HostReturn::Kind::text);
}

TEST(EngineQueries, TheBudgetOfATask) {
    Booted b;
    double wait = 0, reported = 0;
    // Moving the fake steady clock inside the callback is what the engine sees as time spent
    // waiting for the client. The wait is zero here, so only the count can trip.
    b.host->on_query = [&](std::string_view r) {
        b.clocks.steady = b.clocks.steady + wait;
        return helper::QueryResult{reported, "answer " + std::string(r), std::nullopt};
    };
    // 128 queries reach the client; the 129th too, and trips; the 130th does not.
    std::vector<std::string> answers;
    b.engine->run_task("event", [&] {
        for (int i = 0; i < 130; ++i) answers.push_back(b.call("query", "q").text);
        EXPECT_EQ(b.engine->trip_reason, "count");
        // A deadline of minus infinity has passed for any CPU reading, so the next watchdog poll
        // interrupts the script.
        EXPECT_EQ(b.engine->watchdog->cpu_deadline, -INFINITY);
    });
    // Indexes start at zero: 128 is the 129th query, still answered by the client, and 129 is the
    // 130th, refused by the engine.
    EXPECT_EQ(answers[128], "answer q");
    EXPECT_EQ(answers[129], R"({"error":"query budget exceeded"})");
    EXPECT_EQ(b.host->with("query").size(), 129u);
    EXPECT_EQ(b.engine->usage.queries, 129);
    // The message names the task's label, and the trip ends the widget once although a further
    // query followed it.
    EXPECT_EQ(
        b.host->with("end"),
        std::vector<std::string>{"end " + cpu_budget::layout_query_message("count", "event")});

    // Two waits of 600 ms trip "time" with the second; the reported time is
    // subtracted within the wait.
    struct Case {
        double wait, reported, charged;
    };
    // Waits and reported times are in seconds, charges in milliseconds. 0.8 less 0.5 leaves 300; a
    // negative report subtracts nothing, so 800; a report longer than the wait subtracts no more
    // than the wait, so 0.
    for (const Case& c : {Case{0.8, 0.5, 300}, Case{0.8, -1, 800}, Case{0.8, 2, 0}}) {
        Booted one;
        one.host->on_query = [&](std::string_view) {
            one.clocks.steady = one.clocks.steady + c.wait;
            return helper::QueryResult{c.reported, "a", std::nullopt};
        };
        one.engine->run_task("frame", [&] { one.call("query", "q"); });
        EXPECT_NEAR(one.engine->usage.query_ms, c.charged, 1e-6) << c.reported;
    }
    Booted timed;
    wait = 0.6;
    timed.host->on_query = [&](std::string_view) {
        timed.clocks.steady = timed.clocks.steady + wait;
        return helper::QueryResult{0, "a", std::nullopt};
    };
    double wall = 0;
    timed.engine->run_task("frame", [&] {
        // Read inside the task, because the watchdog is armed anew when a task starts.
        wall = timed.engine->watchdog->wall_deadline;
        timed.call("query", "q");
        EXPECT_TRUE(timed.engine->trip_reason.empty());
        // The wall deadline moves later by the wait, so a slow client does not use up the script's
        // own wall allowance. The time is charged to the query budget instead.
        EXPECT_NEAR(timed.engine->watchdog->wall_deadline, wall + 0.6, 1e-9);
        timed.call("query", "q");
        // The first wait brings the charge to 600 ms, which is within the budget; the second
        // brings it to 1200 ms and trips it.
        EXPECT_EQ(timed.engine->trip_reason, "time");
    });
    EXPECT_EQ(timed.host->with("end"),
              std::vector<std::string>{"end " + cpu_budget::layout_query_message("time", "frame")});
}

TEST(EngineQueries, BinaryPartsAndNoHost) {
    Booted b;
    std::optional<std::string> bytes = std::string("\x01\x02", 2);
    b.host->on_query = [&](std::string_view) { return helper::QueryResult{0, "a", bytes}; };
    b.call("query", "q");
    // A script that calls this name through the ordinary host call gets undefined and does not use
    // up the bytes, which the next line still finds.
    EXPECT_EQ(b.call("__binary", "").kind, HostReturn::Kind::undefined);
    EXPECT_EQ(b.engine->host_binary().text, std::string("\x01\x02", 2));
    // Reading hands the bytes over once; a second read finds null.
    EXPECT_EQ(b.engine->host_binary().kind, HostReturn::Kind::null);
    // These bytes are left unread on purpose. The following query has no binary part and must
    // clear them, or its answer would be paired with stale bytes.
    b.call("query", "q");
    bytes.reset();
    b.call("query", "q");
    EXPECT_EQ(b.engine->host_binary().kind, HostReturn::Kind::null);

    b.core->set_host(nullptr);
    int32_t before = b.engine->usage.queries;
    EXPECT_EQ(b.call("query", "q").text, R"({"error":"no host"})");
    // A query that no host could receive is not counted against the budget.
    EXPECT_EQ(b.engine->usage.queries, before);
}

TEST(EngineTimers, ArmingRearmingAndTheLimit) {
    Booted b(with_max_timers(3));
    b.call("timer", "[1,100]");
    // The same id replaces its earlier timer, so the limit counts distinct ids and not calls.
    b.call("timer", "[1,200]");
    EXPECT_EQ(b.engine->timers.size(), 1u);
    // Ids are cut towards zero, so 3.9 and -3.9 become the separate ids 3 and -3. With id 1 they
    // fill the limit of three.
    b.call("timer", "[3.9,0]");
    b.call("timer", "[-3.9,0]");
    EXPECT_EQ(b.engine->timers.count(3), 1u);
    EXPECT_EQ(b.engine->timers.count(-3), 1u);
    b.call("timer", "[1e12,0]");  // a fourth id: refused and reported
    b.call("timer", "[99,0]");    // refused silently
    EXPECT_EQ(b.engine->timers.size(), 3u);
    EXPECT_EQ(b.host->with("diag timer-limit-enforced"),
              std::vector<std::string>{"diag timer-limit-enforced engine refused a timer beyond "
                                       "maxTimers=3; the shim did not stop it"});
    b.call("timer", "[3,5]");  // re-arming an armed id still works
    EXPECT_EQ(b.engine->timers.size(), 3u);
    for (std::string_view bad : {"[1,2,3]", R"({"a":1})", R"(["1",2])", "[1,2] x", "nope"})
        b.call("timer", bad);
    EXPECT_EQ(b.engine->timers.size(), 3u);
    // Clearing needs the whole payload to be the id.
    for (std::string_view bad : {"1 ", "1x", "x"}) b.call("clearTimer", bad);
    EXPECT_EQ(b.engine->timers.size(), 3u);
    // Keeps the handle beyond its removal from the map, to show that clearing also cancels the
    // pending firing and does not merely forget the id.
    std::shared_ptr<js::TimerCancel> handle = b.engine->timers[-3];
    // Leading space and a plus sign are part of the integer syntax, unlike the trailing characters
    // refused above.
    b.call("clearTimer", " -3");
    EXPECT_EQ(b.engine->timers.count(-3), 0u);
    EXPECT_TRUE(handle->cancelled());
    b.call("clearTimer", "+1");
    EXPECT_EQ(b.engine->timers.size(), 1u);
    // The id to clear is clamped like other integers: 5000000000 becomes INT32_MAX and so removes
    // this timer.
    b.call("timer", "[2147483647,0]");
    b.call("clearTimer", "5000000000");
    EXPECT_EQ(b.engine->timers.count(INT32_MAX), 0u);
    // A limit of zero refuses even the first timer.
    Booted none(with_max_timers(0));
    none.call("timer", "[1,0]");
    EXPECT_TRUE(none.engine->timers.empty());
}

TEST(EngineTimers, FiringVisibleHiddenAndStopped) {
    Booted b;
    b.call("timer", "[7,0]");
    // Called directly in place of a real delay; the firing takes the id out of the map and
    // dispatches it as decimal text.
    b.engine->fire_timer(7);
    EXPECT_TRUE(b.engine->timers.empty());
    EXPECT_EQ(b.dispatched("timer"), std::vector<std::string>{"7"});
    // Hidden: the firing waits, coalesced by id, until a second from the
    // first hidden firing or the widget shows again.
    b.engine->set_visibility(false);
    // Neither -8 nor the later 9 was armed: fire_timer works from the id alone.
    b.engine->fire_timer(-8);
    b.engine->fire_timer(-8);
    EXPECT_EQ(b.dispatched("timer").size(), 1u);
    EXPECT_EQ(b.engine->hidden_timer_moment, b.clocks.steady + 1);
    EXPECT_EQ(b.engine->deferred.size(), 1u);
    b.engine->set_visibility(true);
    EXPECT_EQ(b.dispatched("timer"), (std::vector<std::string>{"7", "-8"}));
    // Shown again, the moment is cleared: the next hidden firing waits a
    // full second from its own time, not from the old moment.
    EXPECT_EQ(b.engine->hidden_timer_moment, 0);
    // The jump of 30 seconds sets the old moment far apart from a fresh one, so a value left over
    // would show in the comparison below.
    b.clocks.steady = b.clocks.steady + 30;
    b.engine->set_visibility(false);
    b.engine->fire_timer(9);
    EXPECT_EQ(b.engine->hidden_timer_moment, b.clocks.steady + 1);
    // Timer 9 is still deferred, and stopping the engine then keeps timer 10 from being dispatched
    // as well.
    EXPECT_EQ(b.dispatched("timer").size(), 2u);
    b.engine->stop("x");
    b.engine->fire_timer(10);
    EXPECT_EQ(b.dispatched("timer").size(), 2u);
}

TEST(EngineStorage, CommitsAndTheirRejections) {
    Booted b;
    const std::string shape =
        "diag storage-rejected a storage commit that is not { local?, session? } objects of "
        "strings within 4096 bytes each; the client keeps the previous content";
    struct Case {
        std::string payload;
        std::string line;
    };
    // Key and value count together: "k" and 4095 bytes make exactly 4096 and are accepted, and the
    // case with one more "v" is refused.
    std::string full_value(4096 - 1, 'v');
    // Accepted commits are recorded with local before session and keys sorted, whatever the order
    // in the payload; of a repeated member the last wins. The two payloads of spaces show that
    // size is judged before parsing: 98369 bytes are refused for their length, 98368 reach the
    // parser and fail on shape.
    std::vector<Case> cases = {
        {R"({"local":{"k":"v"}})", "storage local{k=v;}"},
        {R"( {"local":{}} )", "storage local{}"},
        {R"({"session":{"b":"2","a":"1"},"local":{"x":"y"}})",
         "storage local{x=y;} session{a=1;b=2;}"},
        {R"({"local":{"k":"1"},"local":{"k":"2"}})", "storage local{k=2;}"},
        {R"({"local":{"k":")" + full_value + R"("}})", "storage local{k=" + full_value + ";}"},
        {R"({"local":{"k":")" + full_value + R"(v"}})", shape},
        {"{}", shape},
        {R"({"other":{}})", shape},
        {R"({"local":{"k":1}})", shape},
        {R"({"local":[]})", shape},
        {R"({"local":{}} x)", shape},
        {"[]", shape},
        {std::string(98369, ' '),
         "diag storage-rejected a commit of 98369 bytes cannot be within the quota"},
        {std::string(98368, ' '), shape},
    };
    for (const Case& c : cases) {
        size_t before = b.host->lines().size();
        b.call("storage", c.payload);
        auto lines = b.host->lines();
        // Each payload yields exactly one line, either the commit or its rejection.
        ASSERT_EQ(lines.size(), before + 1) << c.payload.substr(0, 80);
        EXPECT_EQ(lines.back(), c.line) << c.payload.substr(0, 80);
    }
    // Twenty rejections in all are reported; later ones are silent.
    for (int i = 0; i < 30; ++i) b.call("storage", "{}");
    // The table above already produced nine rejections, of size and shape alike, so only the first
    // eleven of these thirty are reported.
    EXPECT_EQ(b.host->with("diag storage-rejected").size(), 20u);
    // A preview examines nothing.
    auto preview = base_config();
    preview.context.preview = true;
    Booted p(preview);
    size_t before = p.host->lines().size();
    // Neither a well-formed commit nor a malformed one leaves a line, so even the rejection report
    // is absent.
    p.call("storage", R"({"local":{"k":"v"}})");
    p.call("storage", "bad");
    EXPECT_EQ(p.host->lines().size(), before);
}

// Timers on the engine's own thread fire in deadline order; a cleared one
// never fires and one armed by a firing takes its place in the order.
TEST(EngineTimers, FireInDeadlineOrderOnTheScriptThread) {
    auto bundle = std::make_shared<FakeBundle>();
    auto host = std::make_shared<RecordingHost>();
    // Armed out of order on purpose. With 3 cleared, the delays 5, 20 and 80 ms give 4, 2, 1.
    bundle->on["boot"] = [](FakeContext& ctx, const std::string&) {
        ctx.host("timer", "[1,80]");
        ctx.host("timer", "[2,20]");
        ctx.host("timer", "[3,40]");
        ctx.host("timer", "[4,5]");
        ctx.host("clearTimer", "3");
        return RunResult::of_text(std::nullopt);
    };
    bundle->on["timer"] = [](FakeContext& ctx, const std::string& id) {
        // Armed when timer 2 fires at about 20 ms, timer 5 is due about 1 ms later, well before
        // timer 1 at 80 ms.
        if (id == "2") ctx.host("timer", "[5,1]");
        // Timer 1 is the last due, so its log line tells the waiting test that the other firings
        // are recorded.
        if (id == "1") ctx.host("log", "info:done");
        return RunResult::of_text(std::nullopt);
    };
    std::shared_ptr<helper::EngineHandle> handle =
        testing::start_engine(bundle, host, base_config(), nullptr);
    ASSERT_TRUE(handle);
    ASSERT_TRUE(host->wait_for("log info done"));
    std::vector<std::string> order;
    for (const std::string& c : bundle->calls())
        if (c.starts_with("dispatch timer ")) order.push_back(c.substr(15));
    EXPECT_EQ(order, (std::vector<std::string>{"4", "2", "5", "1"}));
    handle.reset();
}

}  // namespace
}  // namespace sandbox::engine
