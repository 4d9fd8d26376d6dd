// The widget engine driven directly on the test's thread, with the double
// of the script context, a recording EngineHost and clocks the test moves.
#include "sandbox/engine/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine_rig.h"
#include "fake_context.h"
#include "sandbox/json/json.h"

namespace sandbox::engine {
namespace {

using testing::base_config;
using testing::FakeBundle;
using testing::FakeContext;
using testing::good_stamps;
using testing::kStamp;
using testing::ManualClocks;
using testing::RecordingHost;
using testing::Rig;

// Gives one member of the boot configuration as JSON text, so that a test compares exact output. A
// member that is present but null gives "null", while one that is absent gives "<missing>"; the
// two can't be confused.
std::string config_member(Rig& rig, std::string_view key) {
    json::JsonValue cfg = rig.boot_config();
    const json::JsonValue* v = cfg.get(key);
    return v ? json::to_string(*v) : "<missing>";
}

// ---------------------------------------------------------------- boot

TEST(EngineBoot, RunsTheBundleDeletesTheHostNamesAndDispatchesBootThenLoaded) {
    // Three tasks are expected: the boot, the loaded message and the event that waited. The
    // waiting event must come after loaded, since the widget is not ready for messages before
    // that.
    Rig rig;
    rig.engine->handle_message("event", "{\"a\":1}");  // before boot: queued
    rig.engine->boot();
    EXPECT_FALSE(rig.engine->stopped);
    std::vector<std::string> calls = rig.bundle->calls();
    // Asserted rather than expected, because the next lines index into the list.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "bundle sandbox-bundle.js");
    EXPECT_EQ(calls[1], "cleanup");
    // A task shows up as its message followed by endTick and nextScript, so three tasks make nine
    // dispatches. Other tests count on this shape when they look at the third dispatch from the
    // end.
    EXPECT_EQ(rig.dispatched(),
              (std::vector<std::string>{"boot", "endTick", "nextScript", "loaded", "endTick",
                                        "nextScript", "event", "endTick", "nextScript"}));
    EXPECT_EQ(json::to_string(*json::parse(rig.boot_payload())->get("html")), "\"<p id=t></p>\"");
    // The host names are gone from the global object, the dispatcher is kept.
    EXPECT_EQ(rig.engine->evaluate_query("globalThis.__host"), "undefined");
    auto lines = rig.host->lines();
    // The first task publishes at its end; the second is within 0.2 s of it;
    // the end of the boot publishes whatever the spacing.
    std::vector<std::string> expected = {"task+",  "diag boot sandbox bundle eval 0 ms (source)",
                                         "usage",  "task-",
                                         "task+",  "task-",
                                         "loaded", "usage",
                                         "task+"};
    // Only the beginning of the host's lines is compared: the last expected "task+" opens the task
    // of the queued event, and what that task reports afterwards is left open.
    ASSERT_GE(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
    // A second boot does nothing.
    size_t before = rig.bundle->calls().size();
    rig.engine->boot();
    EXPECT_EQ(rig.bundle->calls().size(), before);
    EXPECT_EQ(rig.bundle->contexts_made.load(), 1);
}

TEST(EngineBoot, ACompiledBundleIsReportedAndItsTimeIsNotCharged) {
    Rig rig;
    rig.bundle->compiled_before = true;
    // The bundle phase: 120 ms of wall time, 30 ms of CPU time.
    rig.bundle->while_bundle_runs = [&] {
        // The manual clocks count in seconds, the reports in milliseconds: 0.12 here becomes the
        // "120 ms" of the boot report.
        rig.clocks.steady = rig.clocks.steady + 0.12;
        rig.clocks.cpu = rig.clocks.cpu + 0.03;
    };
    // This handler is registered for the kind "boot", so it runs once during the real boot and
    // once more when the test sends a message of that kind by hand.
    rig.bundle->on["boot"] = [&](FakeContext&, const std::string&) {
        rig.clocks.cpu = rig.clocks.cpu + 0.004;  // 4 ms of the widget's own work
        return RunResult::of_text(std::string());
    };
    rig.engine->boot();
    EXPECT_EQ(rig.host->with("diag boot").at(0), "diag boot sandbox bundle eval 120 ms (compiled)");
    // The first task's 34 ms of CPU less the 120 ms phase count as nothing,
    // not as time given back; a later task's work is its own.
    EXPECT_EQ(rig.engine->usage.cpu_ms, 0.0);
    // The first task still counts as a task although its CPU time came to nothing; the second is
    // the loaded message.
    EXPECT_EQ(rig.engine->usage.tasks, 2);
    // Runs the 4 ms handler again, now outside the bundle phase. The total becomes exactly 4 ms:
    // had the first task left 34 - 120 = -86 ms behind, this sum would be negative.
    rig.engine->handle_message("boot", "again");
    EXPECT_NEAR(rig.engine->usage.cpu_ms, 4.0, 1e-6);
}

TEST(EngineBoot, FailuresStopWithTheirReasons) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> setup;
        std::vector<std::string> expected;  // host lines that must appear, in order
        bool bundle_runs;
    };
    // The first stamp carries an extra newline at its end and the last one is empty. Neither may
    // be reported: the expected text names the validator's stamp, which differs in its version and
    // protocol.
    auto bad_validator = [] {
        return std::make_shared<helper::BundleStamps>(helper::BundleStamps{
            kStamp + "\n", "/* widget-sandbox version=0.7.0 protocol=2 profile=1 sdk=1 */", ""});
    };
    const std::string mismatch =
        "diag bundle-mismatch validator-bundle.js is widget-sandbox 0.7.0 (protocol 2, profile "
        "1, sdk 1), this glue is widget-sandbox 0.6.5 (protocol 1, profile 1, sdk 1): the bundles "
        "and the glue must come from one release (rebuild the bundles with pnpm build:desktop)";
    // The general reason, shared by the cases that have no more exact one. A script error is
    // logged in addition, whereas a fatal error replaces this reason with its own text.
    const std::string failed = "end sandbox bundle failed to load";
    // The cases cover the bundle's evaluation, then the dispatcher it should leave behind, then
    // the removal of the host names, and last a stop requested while the bundle ran. A name that
    // can't be deleted ends the boot, as the widget's scripts could otherwise reach it.
    std::vector<Case> cases = {
        {"bundle throws",
         [](Rig& r) {
             r.bundle->bundle_result = RunResult::failure("TypeError: x is null", false);
         },
         {"log error Uncaught TypeError: x is null", failed},
         true},
        {"bundle fails fatally",
         [](Rig& r) { r.bundle->bundle_result = RunResult::failure("InternalError: boom", true); },
         {"end Engine error: InternalError: boom (sandbox-bundle.js)"},
         true},
        {"no dispatcher",
         [](Rig& r) { r.bundle->dispatch = FakeBundle::Dispatch::missing; },
         {failed},
         true},
        {"dispatcher a number",
         [](Rig& r) { r.bundle->dispatch = FakeBundle::Dispatch::number; },
         {failed},
         true},
        {"a name stays", [](Rig& r) { r.bundle->undeletable = {"__hostOps"}; }, {failed}, true},
        {"a stop was asked", [](Rig& r) { r.bundle->bundle_asks_stop = true; }, {failed}, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        c.setup(rig);
        // Queued on purpose before a boot that fails: the checks below want this event dropped
        // from the queue and never dispatched.
        rig.engine->handle_message("event", "{}");
        rig.engine->boot();
        EXPECT_TRUE(rig.engine->stopped) << c.name;
        auto lines = rig.host->lines();
        // The index moves only forward, so the wanted lines must appear in this order, though
        // other lines may stand between them. A line that is not found leaves the index at the
        // end, and the expectation fails with the case's name.
        size_t at = 0;
        for (const std::string& want : c.expected) {
            while (at < lines.size() && lines[at] != want) ++at;
            EXPECT_LT(at, lines.size()) << c.name << ": " << want;
        }
        // Exactly one end, whatever went wrong: a failure that is reported in two places must not
        // tell the host twice.
        EXPECT_EQ(rig.host->with("end").size(), 1u) << c.name;
        EXPECT_TRUE(rig.host->with("loaded").empty()) << c.name;
        EXPECT_FALSE(rig.host->with("usage").empty()) << c.name;  // boot still publishes
        EXPECT_TRUE(rig.engine->pending.empty()) << c.name;
        for (const std::string& call : rig.bundle->calls())
            EXPECT_FALSE(call.starts_with("dispatch event")) << c.name;
    }
    {
        // The stamps are compared before the bundle is run, so a mismatch leaves the list of calls
        // empty. The host gets the detailed diagnosis first and the general reason as the end.
        Rig rig(base_config(), bad_validator());
        rig.engine->boot();
        EXPECT_EQ(rig.host->with("diag bundle-mismatch").at(0), mismatch);
        EXPECT_EQ(rig.host->with("end").at(0), failed);
        EXPECT_TRUE(rig.bundle->calls().empty());  // not evaluated
    }
    {
        // An empty renderer stamp is not checked; a wrong one is.
        auto stamps = good_stamps();
        stamps->renderer_stamp = "renderer 1";
        Rig rig(base_config(), stamps);
        rig.engine->boot();
        EXPECT_TRUE(
            rig.host->with("diag bundle-mismatch")
                .at(0)
                .starts_with("diag bundle-mismatch renderer-bundle.js has no version stamp"));
    }
    {
        Rig rig;
        // Without a context there is no task and no usage to publish, so the end is the host's
        // only line. This differs from the cases above, where the context existed and the boot
        // still published.
        rig.bundle->create_failure = "the Korva engine could not be created";
        rig.engine->handle_message("event", "{}");
        rig.engine->boot();
        EXPECT_EQ(rig.host->lines(),
                  std::vector<std::string>{"end the Korva engine could not be created"});
    }
    {
        Rig rig;
        // A host function that can't be registered ends the boot just as early: again a single
        // line, with the registration's own message as the reason.
        rig.bundle->register_failure = "host function __hostBinary: more than 32 host functions";
        rig.engine->boot();
        EXPECT_EQ(rig.host->lines(),
                  std::vector<std::string>{
                      "end host function __hostBinary: more than 32 host functions"});
    }
}

TEST(EngineBoot, ConfigurationFromTheSession) {
    // The input mixes good values with ones that must be changed or dropped. maxTimers 12.9 is cut
    // to 12, "#ABCDEF" becomes lower case, and "#fff", the unknown theme name x and the unknown
    // feature "bogus" disappear. An empty publicData turns into null, and the username "abc" is
    // left out because three characters are too few.
    auto c = helper::SessionConfig::parse(R"({
        "innerWidth":360,"innerHeight":640,"devicePixelRatio":2,"theme":"dark",
        "memoryLimitBytes":67108864,"cpuLimitMs":50,"maxTimers":12.9,"policy":"compat",
        "locale":"sr-Latn-RS","themeParams":{"text_color":"#ABCDEF","bg_color":"#fff","x":"#000000"},
        "contentSafeArea":{"top":1,"right":2,"bottom":3,"left":4,"cornerLeft":5,"cornerRight":6},
        "safeArea":{"top":7,"right":8,"bottom":9,"left":10},
        "data":{"chatData":"c","publicData":""},
        "context":{"chatType":"group","canQuery":true,
                   "viewer":{"id":42,"first_name":"Ann","username":"abc"}},
        "features":["noAttrFast","bogus","webAnimations"],
        "storage":{"local":{"k":"v"}}})");
    // Parsing gives an optional result, which must hold a value before the next line dereferences
    // it.
    ASSERT_TRUE(c);
    Rig rig(*c);
    rig.engine->boot();
    std::string cfg = json::to_string(rig.boot_config());
    // The whole text is compared, so the order of the members is fixed by this test as well as
    // their values. Members the session did not give, such as cpuQuotaMs, appear with defaults,
    // and the session's safeArea of 7 to 10 shows as zeros on the message surface.
    EXPECT_EQ(
        cfg,
        R"({"memoryLimitBytes":67108864,"cpuLimitMs":50,"cpuQuotaMs":300,"cpuQuotaWindowMs":1000,)"
        R"("cpuKillAfterMs":0,"mainThreadQuotaMs":100,"maxTimers":12,"policy":"compat","visible":true,)"
        R"("viewport":{"innerWidth":360,"innerHeight":640,"dpr":2},"theme":"dark",)"
        R"("themeParams":{"text_color":"#abcdef"},"locale":"sr-Latn-RS",)"
        R"("contentSafeArea":{"top":1,"right":2,"bottom":3,"left":4,"cornerLeft":5,"cornerRight":6},)"
        R"("deviceSafeArea":{"top":0,"right":0,"bottom":0,"left":0},"surface":"message","profile":1,)"
        R"("storage":{"local":{"k":"v"},"session":{}},"chatData":"c","publicData":null,)"
        R"("isCopy":false,"canQuery":true,"isPreview":false,"chatType":"group",)"
        R"("viewer":{"id":42,"first_name":"Ann"},"wallet":false,"features":["noAttrFast","webAnimations"]})");
    EXPECT_EQ(rig.host->with("diag data-rejected"),
              std::vector<std::string>{"diag data-rejected viewer.username: not 5–32 characters of "
                                       "A–Z, a–z, 0–9 and _; the widget does not see it"});
}

TEST(EngineBoot, PreviewsProfilesAndRefusedValues) {
    {
        // A preview must hide the session's data whatever the session holds, so a chat type and
        // storage are set here in order to be hidden.
        auto c = base_config();
        c.context.preview = true;
        c.context.can_query = true;
        c.context.chat_type = "group";
        // 5000 bytes is above the limit of 4096, yet no rejection is expected: a preview gets
        // empty storage anyway, so the preload is not reported.
        c.storage.local = helper::StringMap{{"k", std::string(5000, 'v')}};
        // A locale of one letter and an unknown policy are replaced without an error, by "en-US"
        // and by "strict". An unknown policy thus falls to the stricter side.
        c.locale = "e";
        c.policy = "lenient";
        Rig rig(c);
        rig.engine->boot();
        EXPECT_EQ(config_member(rig, "storage"), "{}");
        EXPECT_EQ(config_member(rig, "chatType"), "null");
        EXPECT_EQ(config_member(rig, "viewer"), "null");
        EXPECT_EQ(config_member(rig, "locale"), "\"en-US\"");
        EXPECT_EQ(config_member(rig, "policy"), "\"strict\"");
        EXPECT_TRUE(rig.host->with("diag storage-rejected").empty());
    }
    {
        // On the profile surface the chat type is hidden as in a preview, but storage and data are
        // still checked, and what is refused is reported.
        auto c = base_config();
        c.context.profile_surface = true;
        c.context.chat_type = "group";
        c.safe_area = {1, 2, 3, NAN};
        c.storage.session = helper::StringMap{{"k", std::string(5000, 'v')}};
        // One byte above the limit of 1024. Together with the NUL below, both members are refused
        // for different reasons, and one report names the two of them.
        c.data.chat_data = std::string(1025, 'x');
        // The length is given because a string built from the literal alone would end at the NUL
        // and be accepted as "a".
        c.data.public_data = std::string("a\0b", 3);
        Rig rig(c);
        rig.engine->apply_device_safe_area({4, 5, 6, 7});  // before boot: replaces the stored one
        rig.engine->boot();
        EXPECT_EQ(config_member(rig, "deviceSafeArea"),
                  R"({"top":4,"right":5,"bottom":6,"left":7})");
        EXPECT_EQ(config_member(rig, "surface"), "\"profile\"");
        EXPECT_EQ(config_member(rig, "chatType"), "null");
        EXPECT_EQ(config_member(rig, "storage"), "{}");
        EXPECT_EQ(rig.host->with("diag storage-rejected").at(0),
                  "diag storage-rejected the preload is not { local, session } objects of strings "
                  "within 4096 bytes each; the widget starts with empty storage");
        EXPECT_EQ(rig.host->with("diag data-rejected").at(0),
                  "diag data-rejected chatData and publicData: not text of at most 1024 bytes "
                  "(UTF-8, no NUL); the widget sees null");
        // After boot a device safe area is a message of its own.
        rig.engine->apply_device_safe_area({1, INFINITY, 3, 4});
        // Nine characters are the length of "dispatch " with its space. The last call closes the
        // task and is not the safe area itself, which is why the loop below searches the whole
        // list.
        EXPECT_EQ(rig.bundle->calls().back().substr(0, 9), "dispatch ");
        bool seen = false;
        for (auto& call : rig.bundle->calls())
            seen = seen ||
                   call == R"(dispatch deviceSafeArea {"top":1,"right":0,"bottom":3,"left":4})";
        EXPECT_TRUE(seen);
    }
}

TEST(EngineBoot, StateBeforeTheBootReachesTheConfiguration) {
    // Before the boot there is no widget to tell, so visibility and safe area are stored and
    // become part of the configuration, while timer and event messages wait in a queue.
    Rig rig;
    rig.engine->set_visibility(false);
    rig.engine->update_safe_area({9, 9, 9, 9, 9, 9});
    rig.engine->handle_message("timer", "1");
    rig.engine->handle_message("event", "2");
    // None of the calls above may touch the bundle yet, not even to create something in advance.
    EXPECT_TRUE(rig.bundle->calls().empty());
    rig.engine->boot();
    EXPECT_EQ(config_member(rig, "visible"), "false");
    EXPECT_EQ(config_member(rig, "contentSafeArea"),
              R"({"top":9,"right":9,"bottom":9,"left":9,"cornerLeft":9,"cornerRight":9})");
    std::vector<std::string> kinds = rig.dispatched();
    // Gives the place of the first dispatch of a kind, so two places can be compared to check the
    // order: loaded first, then the queued messages in the order they came.
    auto pos = [&](const std::string& k) {
        return std::find(kinds.begin(), kinds.end(), k) - kinds.begin();
    };
    EXPECT_LT(pos("loaded"), pos("timer"));
    EXPECT_LT(pos("timer"), pos("event"));
    // A visibility message reaches the widget only after the boot.
    for (const std::string& k : kinds) EXPECT_NE(k, "visibility");
    rig.engine->set_visibility(true);
    // The message itself is third from the end, because endTick and nextScript follow it in the
    // same task.
    EXPECT_EQ(rig.dispatched()[rig.dispatched().size() - 3], "visibility");
    // After the boot a safe area is a message of its own, dispatched once.
    rig.engine->update_safe_area({1, 2, 3, 4, NAN, 6});
    int seen = 0;
    for (auto& call : rig.bundle->calls())
        seen +=
            call ==
            R"(dispatch safeArea {"top":1,"right":2,"bottom":3,"left":4,"cornerLeft":0,"cornerRight":6})";
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(rig.engine->content_safe_area.top, 9);  // the stored one is the boot's
}

// ---------------------------------------------------------------- ticks

TEST(EngineTicks, JobsRunInOrderWithAnEndTickAfterEachPass) {
    Rig rig;
    rig.engine->boot();
    // Filled by the jobs themselves, so it shows the order of execution independently of the calls
    // the bundle records.
    std::vector<std::string> order;
    rig.bundle->on["event"] = [&](FakeContext& ctx, const std::string&) {
        // Three jobs are queued in one go, and the first adds a fourth while the queue is being
        // emptied. The fourth must run last but still before endTick, since the queue is worked
        // off in order until nothing is left.
        for (int i = 1; i <= 3; ++i)
            ctx.queue_job([&, i](FakeContext& c) {
                // The number is captured by value: the job runs after the loop has ended, when a
                // reference to the counter would no longer be valid.
                order.push_back("job" + std::to_string(i));
                if (i == 1)
                    c.queue_job([&](FakeContext&) {
                        order.push_back("job4");
                        return RunResult::of_text(std::nullopt);
                    });
                // The second job fails without being fatal. That is logged as an uncaught error,
                // and jobs three and four still run.
                return i == 2 ? RunResult::failure("Error: two", false)
                              : RunResult::of_text(std::nullopt);
            });
        return RunResult::of_text(std::nullopt);
    };
    // Remembers how many calls the boot made, so that only those of the event are compared.
    size_t from = rig.bundle->calls().size();
    rig.engine->handle_message("event", "{}");
    EXPECT_EQ(order, (std::vector<std::string>{"job1", "job2", "job3", "job4"}));
    std::vector<std::string> calls = rig.bundle->calls();
    std::vector<std::string> tail(calls.begin() + from, calls.end());
    EXPECT_EQ(tail,
              (std::vector<std::string>{"dispatch event {}", "job 1", "job 2", "job 3", "job 4",
                                        "dispatch endTick ", "dispatch nextScript "}));
    EXPECT_EQ(rig.host->with("log").at(0), "log error Uncaught Error: two");
}

TEST(EngineTicks, EndTickAnswersAndThePassLimit) {
    struct Case {
        std::string answer;
        int end_ticks;
    };
    // Only the exact text "1" asks for another pass. "true", "01", "1 " and an empty answer all
    // end the tick after one, so the answer is compared as text and not read as a number. A bundle
    // that keeps answering "1" is cut off after 20 passes.
    for (const Case& c : std::vector<Case>{{"1", 20}, {"true", 1}, {"01", 1}, {"1 ", 1}, {"", 1}}) {
        Rig rig;
        rig.engine->boot();
        // Set after the boot, whose own ticks would otherwise run to the pass limit as well.
        rig.bundle->on["endTick"] = [&](FakeContext&, const std::string&) {
            return RunResult::of_text(c.answer);
        };
        size_t from = rig.bundle->calls().size();
        rig.engine->handle_message("event", "{}");
        int n = 0;
        auto calls = rig.bundle->calls();
        // The comparison counts as 0 or 1, so this adds up the endTick calls made since the boot.
        for (size_t i = from; i < calls.size(); ++i) n += calls[i] == "dispatch endTick ";
        EXPECT_EQ(n, c.end_ticks) << c.answer;
    }
    // A queue that never empties: 20 passes of 100 jobs each.
    Rig rig;
    rig.engine->boot();
    // A job that queues itself again, so one job is always waiting. The function refers to itself
    // by reference and must therefore outlive the last job that calls it.
    std::function<RunResult(FakeContext&)> forever = [&](FakeContext& ctx) {
        ctx.queue_job(forever);
        return RunResult::of_text(std::nullopt);
    };
    int jobs = 0, ticks = 0;
    rig.bundle->on["event"] = [&](FakeContext& ctx, const std::string&) {
        ctx.queue_job(forever);
        return RunResult::of_text(std::nullopt);
    };
    size_t from = rig.bundle->calls().size();
    rig.engine->handle_message("event", "{}");
    auto calls = rig.bundle->calls();
    for (size_t i = from; i < calls.size(); ++i) {
        jobs += calls[i].starts_with("job ");
        ticks += calls[i] == "dispatch endTick ";
    }
    // A pass stops after 100 jobs and is followed by an endTick, even though the queue is not
    // empty. With 20 passes that gives 20 endTicks and 20 x 100 = 2000 jobs, after which the task
    // returns.
    EXPECT_EQ(ticks, 20);
    EXPECT_EQ(jobs, 2000);
}

// A chain of promise jobs that goes on in tasks of its own has one task's
// wall allowance in all (5 s for a limit of 50 ms), as it has one task's
// CPU limit: on a machine so loaded that the jobs take wall time and
// little CPU time, the chain ends once its drains used the allowance,
// however long it waited between them.
TEST(EngineTicks, AChainOfJobTasksHasOneTasksWallAllowance) {
    Rig rig;
    rig.engine->boot();
    int jobs = 0;
    std::function<RunResult(FakeContext&)> forever = [&](FakeContext& ctx) {
        // Counted before the interruption is checked, so the job that is cut off is included in
        // the total.
        ++jobs;
        // Each job takes 1.5 ms of wall time but only 0.01 ms of CPU time, which imitates a
        // machine that is busy with other work.
        rig.clocks.steady = rig.clocks.steady + 0.0015;
        rig.clocks.cpu = rig.clocks.cpu + 0.00001;
        if (ctx.interrupted()) return RunResult::failure("InternalError: interrupted", true);
        ctx.queue_job(forever);
        return RunResult::of_text(std::nullopt);
    };
    rig.bundle->on["event"] = [&](FakeContext& ctx, const std::string&) {
        ctx.queue_job(forever);
        return RunResult::of_text(std::nullopt);
    };
    rig.engine->handle_message("event", "{}");
    // One drain: 3 s of wall time and 20 ms of CPU time.
    ASSERT_EQ(jobs, 2000);
    ASSERT_TRUE(rig.host->with("end").empty());
    // A minute passes between the two drains. If waiting counted, the next job would already be
    // over the allowance and the total would stay at 2001.
    rig.clocks.steady = rig.clocks.steady + 60;
    // The task's own body is empty: the work is the drain of the waiting jobs that follows it. The
    // label turns up in the reason for the end.
    rig.engine->run_task(kPromiseJobLabel, [] {});
    // The 1334th job of the next drain passes the 2 s left.
    EXPECT_EQ(jobs, 3334);
    // At this point the chain has used 3334 x 0.01 = 33.34 ms of CPU time, less than the 50 ms
    // limit, so it was the wall allowance that ended it. The host sees the same reason in both
    // cases.
    EXPECT_EQ(rig.host->with("end").at(0),
              "end CPU limit exceeded: more than 50 ms of continuous execution (promise job)");
}

TEST(EngineTicks, AFatalJobStopsTheDrainAtOnce) {
    Rig rig;
    rig.engine->boot();
    rig.bundle->on["event"] = [&](FakeContext& ctx, const std::string&) {
        // Running out of memory is fatal. The second job must not start, and endTick and
        // nextScript are not dispatched either, because the context can't be relied on any more.
        ctx.queue_job([](FakeContext&) { return RunResult::memory_exhausted(); });
        ctx.queue_job([](FakeContext&) { return RunResult::of_text(std::nullopt); });
        return RunResult::of_text(std::nullopt);
    };
    size_t from = rig.bundle->calls().size();
    rig.engine->handle_message("event", "{}");
    auto calls = rig.bundle->calls();
    EXPECT_EQ(std::vector<std::string>(calls.begin() + from, calls.end()),
              (std::vector<std::string>{"dispatch event {}", "job 1"}));
    EXPECT_EQ(rig.host->with("end").at(0), "end Memory limit exceeded (8 MB)");
}

TEST(EngineTicks, GesturesAndFramesWhileHidden) {
    Rig rig;
    rig.engine->boot();
    // Starts at -1 so that a handler that never ran can be told from one that saw no activation,
    // which is 0.
    int32_t seen = -1;
    rig.bundle->on["event"] = [&](FakeContext&, const std::string&) {
        // Read inside the handler because the grant lasts only for the dispatch; afterwards the
        // field is 0 again.
        seen = rig.engine->granted_activation;
        return RunResult::of_text(std::nullopt);
    };
    // Activations up to number 11 count as used. Number 12 is newer and is granted; number 11,
    // sent next, is not, though its event is still delivered and the handler sees 0.
    rig.engine->consumed_activation = 11;
    rig.engine->handle_message("activation:12", "P");
    EXPECT_EQ(seen, 12);
    EXPECT_EQ(rig.engine->granted_activation, 0);
    rig.engine->handle_message("activation:11", "P");
    EXPECT_EQ(seen, 0);
    rig.engine->set_visibility(false);
    // Number 42 would be new enough, but a hidden widget is granted no activation.
    rig.engine->handle_message("activation:42", "P");
    EXPECT_EQ(seen, 0);
    size_t frames = rig.host->with("frame").size();
    // Frames for a hidden widget are not dispatched. The two held back here lead to a single frame
    // request when the widget becomes visible, not to one each.
    rig.engine->handle_message("frame", "16.6");
    rig.engine->handle_message("frame", "33.2");
    for (auto& call : rig.bundle->calls()) EXPECT_FALSE(call.starts_with("dispatch frame"));
    rig.engine->set_visibility(true);
    EXPECT_EQ(rig.host->with("frame").size(), frames + 1);
}

// ---------------------------------------------------------------- scripts

TEST(EngineScripts, DescriptorsRunSkipAndReportAsTheBundleHandsThemOut) {
    Rig rig;
    // Ties the source text "throw" to a failure; the bundle double runs this function when it is
    // handed a script with that source.
    rig.bundle->sources["throw"] = [](FakeContext&) {
        return RunResult::failure("Error: thrown", false);
    };
    // What each descriptor tests: a text as src means an external script, which is skipped, while
    // the number 7 as src does not. Only the exact type "module" makes a module. Ids are cut
    // towards zero and held within range: 2.9 gives 2, -0.5 gives 0, 1e300 gives 2147483647, and
    // the text "7" gives 0. The one without code runs nothing but is still reported as done.
    rig.bundle->scripts = {
        R"j({"id":3,"code":"a()"})j",
        R"j({"id":4,"src":"x.js","code":"b()"})j",
        R"j({"id":5,"src":7,"code":"c()","type":"module"})j",
        R"j({"id":2.9,"code":"d()","type":"Module"})j",
        R"j({"id":-0.5,"code":"throw"})j",
        R"j({"id":1e300})j",
        R"j({"code":"e()","id":"7"})j",
        "[1]",
        R"j({"id":9,"code":"never()"})j",
    };
    rig.engine->boot();
    std::vector<std::string> got;
    // Keeps the scripts that ran and the answers sent for them, so the interleaving of the two can
    // be compared.
    for (auto& call : rig.bundle->calls())
        if (call.starts_with("script") || call.starts_with("dispatch scriptDone"))
            got.push_back(call);
    EXPECT_EQ(
        got,
        (std::vector<std::string>{
            "script a()", "dispatch scriptDone [3,true]", "dispatch scriptDone [4,false]",
            "script c() module", "dispatch scriptDone [5,true]", "script d()",
            "dispatch scriptDone [2,true]", "script throw", "dispatch scriptDone [0,true]",
            "dispatch scriptDone [2147483647,true]", "script e()", "dispatch scriptDone [0,true]",
            // The array ended the first tick's loading; the next tick asks again.
            "script never()", "dispatch scriptDone [9,true]"}));
    EXPECT_EQ(rig.host->with("diag script-skipped").at(0),
              "diag script-skipped external script not available: x.js");
    // A script that throws is logged and still answered with true: the flag says that the script
    // was run, not that it succeeded. The skipped one got false.
    EXPECT_EQ(rig.host->with("log").at(0), "log error Uncaught Error: thrown");
    auto calls = rig.bundle->calls();
    auto loaded = std::find(calls.begin(), calls.end(), "dispatch loaded ");
    // Shows that the last script waited for the next tick: it runs after the loaded dispatch, not
    // during the boot task.
    EXPECT_LT(loaded, std::find(calls.begin(), calls.end(), "script never()"));
}

TEST(EngineScripts, AtMostAThousandPerCallAndLongSourcesAreCut) {
    Rig rig;
    // With the external script put in front there are 1002 descriptors, two more than one task
    // takes.
    for (int i = 0; i < 1001; ++i) rig.bundle->scripts.push_back(R"({"id":1,"code":"x"})");
    // The name of 500 characters must be cut to 200 in the report, which keeps a widget from
    // filling the host's log with it.
    rig.bundle->scripts.push_front(R"({"id":1,"src":")" + std::string(500, 's') + R"("})");
    rig.engine->boot();
    // The first boot task takes 1000 descriptors (the skipped one and 999
    // scripts); the two left wait for the next tick, the "loaded" task.
    int first = 0, second = 0;
    bool after_loaded = false;
    for (auto& call : rig.bundle->calls()) {
        after_loaded = after_loaded || call == "dispatch loaded ";
        // Chooses the counter by whether the loaded dispatch has been seen, so scripts of the two
        // tasks are counted apart.
        if (call == "script x") ++(after_loaded ? second : first);
    }
    EXPECT_EQ(first, 999);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(rig.host->with("diag script-skipped").at(0),
              "diag script-skipped external script not available: " + std::string(200, 's'));
}

// ---------------------------------------------------------------- errors and stops

TEST(EngineErrors, ReportsAreLoggedOrStopTheWidget) {
    // Each case gives a report together with the engine's state, and the one host line that must
    // come of it.
    struct Case {
        const char* name;
        ErrorReport report;
        bool fired;
        double cpu_limit;
        uint32_t memory;
        std::string expected;
    };
    std::string long300(300, 'e');
    // The flags of the report decide, never its words: a script that throws "Out Of Memory" itself
    // is only logged. A fatal report with the watchdog fired is put down to the CPU limit. Figures
    // are cut, not rounded: 12.9 ms shows as 12, and 1048575 bytes, one below a mebibyte, as 0 MB.
    // In the last case the limit of 4000 includes "Uncaught ", which leaves 3991 characters of the
    // message.
    std::vector<Case> cases = {
        {"watchdog",
         {"InternalError: interrupted", true, false},
         true,
         12.9,
         0,
         "end CPU limit exceeded: more than 12 ms of continuous execution (timer)"},
        {"nan limit",
         {"InternalError: interrupted", true, false},
         true,
         NAN,
         0,
         "end CPU limit exceeded: more than 0 ms of continuous execution (timer)"},
        {"memory",
         {"InternalError: out of memory", true, true},
         false,
         50,
         67108864,
         "end Memory limit exceeded (64 MB)"},
        {"memory below a mebibyte",
         {"x", true, true},
         false,
         50,
         1048575,
         "end Memory limit exceeded (0 MB)"},
        {"words of a script",
         {"Error: Out Of Memory", false, false},
         false,
         50,
         0,
         "log error Uncaught Error: Out Of Memory"},
        {"engine failure",
         {long300, true, false},
         false,
         50,
         0,
         "end Engine error: " + std::string(200, 'e') + " (timer)"},
        {"uncaught",
         {std::string(5000, 'u'), false, false},
         false,
         50,
         0,
         "log error " + ("Uncaught " + std::string(5000, 'u')).substr(0, 4000)},
    };
    for (const Case& c : cases) {
        auto config = base_config();
        config.memory_limit_bytes = c.memory;
        Rig rig(config);
        rig.engine->boot();
        // Set after the boot, because the watchdog does not exist before it. The limit is the one
        // named in the reason, so it is set here directly for the case at hand.
        rig.engine->task_cpu_limit = c.cpu_limit;
        rig.engine->watchdog->fired = c.fired;
        size_t before = rig.host->lines().size();
        rig.engine->report_error(c.report, "timer");
        auto lines = rig.host->lines();
        // Exactly one new line: a report either goes to the log or ends the widget, not both.
        ASSERT_EQ(lines.size(), before + 1) << c.name;
        EXPECT_EQ(lines.back(), c.expected) << c.name;
    }
    // Before the boot there is no watchdog: a fatal report is only logged.
    Rig early;
    early.engine->report_error({"InternalError: boom", true, false}, "x");
    EXPECT_EQ(early.host->lines(),
              std::vector<std::string>{"log error Uncaught InternalError: boom"});
}

TEST(EngineErrors, TheFirstStopWinsAndDropsAllPendingWork) {
    Rig rig;
    rig.engine->boot();
    // The test keeps its own share of the timer's cancel object, so that it can still ask for its
    // state after the engine has emptied its map.
    auto t1 = std::make_shared<js::TimerCancel>();
    rig.engine->timers[1] = t1;
    rig.engine->deferred.push_back({"timer", "1"});
    rig.engine->stop("first");
    rig.engine->stop("second");
    EXPECT_EQ(rig.host->with("end"), std::vector<std::string>{"end first"});
    EXPECT_TRUE(t1->cancelled());
    EXPECT_TRUE(rig.engine->timers.empty());
    EXPECT_TRUE(rig.engine->deferred.empty());
    size_t calls = rig.bundle->calls().size();
    // After a stop messages, direct runs and changes of visibility are ignored without an error,
    // so a host that has not yet noticed the end can go on sending them.
    rig.engine->handle_message("event", "{}");
    rig.engine->run_host_message("timer", "1");
    rig.engine->set_visibility(false);
    EXPECT_EQ(rig.bundle->calls().size(), calls);
    EXPECT_EQ(rig.engine->evaluate_query("1+1"), "ERROR no runtime");
    // A stop request after the stop does nothing; before, it also cuts off the CPU.
    Rig other;
    other.engine->boot();
    other.engine->stop_request("asked");
    EXPECT_EQ(other.host->with("end"), std::vector<std::string>{"end asked"});
    // A deadline of minus infinity has passed at any time, so a script that is still running is
    // interrupted at its next check, however little CPU time it has used.
    EXPECT_EQ(other.engine->watchdog->cpu_deadline, -INFINITY);
}

TEST(EngineErrors, EvaluationQueries) {
    Rig rig;
    EXPECT_EQ(rig.engine->evaluate_query("1+1"), "ERROR no runtime");  // before the boot
    rig.engine->boot();
    // The answer is plain text with a prefix for what went wrong: THREW for an exception at run
    // time, ERROR for source that does not parse or when there is no context.
    EXPECT_EQ(rig.engine->evaluate_query("1+1"), "2");
    EXPECT_EQ(rig.engine->evaluate_query("boom()"), "THREW ReferenceError: boom is not defined");
    EXPECT_EQ(rig.engine->evaluate_query("("), "ERROR SyntaxError: Unexpected token");
    EXPECT_TRUE(rig.host->with("end").empty());  // a failure never stops the widget
}

// ---------------------------------------------------------------- intake, deferral, usage

// A rig whose CPU window is full: the next deferrable message is deferred.
Rig& fill_window(Rig& rig) {
    // The boot comes first, so that its own tasks are not affected by the full window.
    rig.engine->boot();
    // The budget works in milliseconds and the clock in seconds, hence the factor. The reports
    // below show 600 ms for this charge of 1000, twice the quota of 300, so a single large charge
    // can't throttle the widget without end.
    cpu_budget::charge(rig.engine->cpu_budget, 1000, rig.clocks.steady * 1000);
    return rig;
}

TEST(EngineIntake, ThrottledMessagesAreDeferredCoalescedAndReported) {
    Rig rig;
    fill_window(rig);
    // The result tells whether the message ran: false means it was put off.
    EXPECT_FALSE(rig.engine->run_host_message("timer", "7"));
    EXPECT_EQ(rig.host->with("diag cpu-throttled"),
              std::vector<std::string>{"diag cpu-throttled deferred 1 timer: 600 ms of the 300 ms "
                                       "per 1000 ms budget used"});
    // Equal timers are kept once, but timers with different payloads are separate and both stay. A
    // later frame replaces the earlier one in its place, since only the newest time matters.
    rig.engine->run_host_message("timer", "7");
    rig.engine->run_host_message("timer", "8");
    rig.engine->run_host_message("frame", "1");
    rig.engine->run_host_message("frame", "2");
    rig.engine->run_host_message("viewport", "v");
    EXPECT_TRUE(rig.engine->run_host_message("event", "e"));  // never deferred
    std::vector<std::string> queued;
    for (auto& m : rig.engine->deferred) queued.push_back(m.kind + "=" + m.payload);
    EXPECT_EQ(queued, (std::vector<std::string>{"timer=7", "timer=8", "frame=2", "viewport=v"}));
    // Counts what was put off, including messages merged into others: three timers, two frames and
    // one viewport make 6, although only four are waiting.
    EXPECT_EQ(rig.engine->usage.deferred, 6);
    EXPECT_EQ(rig.host->with("diag cpu-throttled").size(), 1u);  // once a second
    rig.clocks.steady = rig.clocks.steady + 1.0;
    // A second has passed and the window has moved on, so it is filled again to have the next
    // message deferred too.
    cpu_budget::charge(rig.engine->cpu_budget, 1000, rig.clocks.steady * 1000);
    rig.engine->run_host_message("resize", "r");
    // The report covers what was deferred since the last one: the first timer was already
    // reported, which leaves two timers, two frames, one viewport and the new resize. The kinds
    // are sorted and take an s when there is more than one.
    EXPECT_EQ(rig.host->with("diag cpu-throttled").at(1),
              "diag cpu-throttled deferred 2 frames, 1 resize, 2 timers, 1 viewport: 600 ms of "
              "the 300 ms per 1000 ms budget used");
}

TEST(EngineIntake, TheMainThreadBudgetDefersToo) {
    Rig rig;
    rig.engine->boot();
    // This budget is separate from the CPU window, which is nearly empty here. The charge of 500
    // ms is again held to twice the quota and reported as 200 of 100.
    rig.engine->charge_main_thread_time(500);
    EXPECT_FALSE(rig.engine->run_host_message("bridge", "{}"));
    EXPECT_EQ(rig.host->with("diag cpu-throttled").at(0),
              "diag cpu-throttled deferred 1 bridge: 200 ms of the 100 ms per 1000 ms main-thread "
              "budget used by layout queries and ops");
}

TEST(EngineIntake, ThrottlingForTooLongStopsTheWidget) {
    auto config = base_config();
    config.cpu_kill_after_ms = 10000;
    Rig rig(config);
    fill_window(rig);
    // The window is filled again each second, so the throttling never pauses. It begins at the
    // first round and has lasted 10 s at the eleventh, which reaches the limit of 10000 ms.
    for (int i = 0; i <= 10; ++i) {
        cpu_budget::charge(rig.engine->cpu_budget, 1000, rig.clocks.steady * 1000);
        rig.engine->run_host_message("timer", "1");
        if (rig.engine->stopped) break;
        rig.clocks.steady = rig.clocks.steady + 1.0;
    }
    EXPECT_EQ(rig.host->with("end"),
              std::vector<std::string>{"end CPU quota: throttled for 10.0 s (300 ms per 1000 ms, "
                                       "cpuKillAfterMs=10000)"});
    // A gap of more than one window starts a new episode.
    Rig gap(config);
    fill_window(gap);
    for (int i = 0; i < 12; ++i) {
        cpu_budget::charge(gap.engine->cpu_budget, 1000, gap.clocks.steady * 1000);
        gap.engine->run_host_message("timer", "1");
        // After the sixth round the clock jumps by 2.5 s, more than the window of 1000 ms. The
        // episodes before and after it last 5 s each and stay below the limit; counted as one they
        // would make 12.5 s and end the widget.
        gap.clocks.steady = gap.clocks.steady + (i == 5 ? 2.5 : 1.0);
    }
    EXPECT_TRUE(gap.host->with("end").empty());
}

TEST(EngineIntake, ResumeKeepsOrderAndRequeuesFromTheDeferredOne) {
    Rig rig;
    rig.engine->boot();
    // Put straight into the queue, so the test starts from a known order without having to
    // throttle anything first.
    for (const char* p : {"a", "b", "c"}) rig.engine->deferred.push_back({"resize", p});
    int runs = 0;
    rig.bundle->on["resize"] = [&](FakeContext&, const std::string&) {
        // The first one fills the window, so the second is deferred again.
        cpu_budget::charge(rig.engine->cpu_budget, 1000, rig.clocks.steady * 1000);
        ++runs;
        return RunResult::of_text(std::nullopt);
    };
    rig.engine->resume_deferred();
    EXPECT_EQ(runs, 1);
    // The second message is deferred again while the third still waits behind it. It must return
    // to the front: added at the end, it would give c before b.
    std::vector<std::string> queued;
    for (auto& m : rig.engine->deferred) queued.push_back(m.payload);
    EXPECT_EQ(queued, (std::vector<std::string>{"b", "c"}));
}

TEST(EngineIntake, ResumeMomentsAndPublications) {
    Rig rig;
    // Only the earliest moment is kept: a later request changes nothing, an earlier one replaces
    // it. One wake-up is enough, as everything deferred is tried again then.
    rig.engine->schedule_resume(1010.0);
    rig.engine->schedule_resume(1012.0);
    EXPECT_EQ(rig.engine->resume_moment, 1010.0);
    rig.engine->schedule_resume(1008.0);
    EXPECT_EQ(rig.engine->resume_moment, 1008.0);
    // Publications: at most one each 0.2 s unless forced.
    rig.engine->flush_stats(false);
    EXPECT_EQ(rig.host->usages().size(), 1u);
    rig.clocks.steady = rig.clocks.steady + 0.1;
    rig.engine->flush_stats(false);
    EXPECT_EQ(rig.host->usages().size(), 1u);
    // The publication that came too early is not lost; a timer is set to make it later. The forced
    // one below sends the current figures at once and so makes the timer unnecessary.
    EXPECT_TRUE(rig.engine->stats_timer);
    rig.engine->flush_stats(true);
    EXPECT_EQ(rig.host->usages().size(), 2u);
    EXPECT_FALSE(rig.engine->stats_timer);
    // A validator report of 3 ms.
    rig.clocks.steady = rig.clocks.steady + 1.0;
    // The second added above moves past the spacing, so this charge is published at once. The
    // validator's time has a total of its own and also counts in the CPU window.
    rig.engine->charge_validator_time(3);
    EXPECT_EQ(rig.engine->usage.validator_ms, 3);
    EXPECT_EQ(rig.engine->usage.cpu_window_ms, 3);
    EXPECT_EQ(rig.host->usages().back().d, 3);
    // Delays come from scripts and may be any number: too long ones are held to the maximum, while
    // negative ones and NaN become 0.
    EXPECT_EQ(clamp_timer_delay(1e300), kLongestTimerDelay);
    EXPECT_EQ(clamp_timer_delay(NAN), 0);
    EXPECT_EQ(clamp_timer_delay(-4), 0);
}

TEST(EngineUsage, TicksAccountTheirCpuMemoryAndOperations) {
    Rig rig;
    // Set before the boot, so that the bundle double reports this memory use from the first task
    // on.
    rig.bundle->memory = 777;
    rig.engine->boot();
    rig.bundle->on["event"] = [&](FakeContext& ctx, const std::string&) {
        // The clock counts in seconds, so this is 25 ms of CPU time for the event's task.
        rig.clocks.cpu = rig.clocks.cpu + 0.025;
        ctx.host(
            "ops",
            R"([{"op":"text","id":2,"data":"Hi"},{"op":"ins","id":2},{"op":"canvas","cmds":[1,[2,3],"a,b"]}])");
        return RunResult::of_text(std::nullopt);
    };
    // Two seconds on, the figures can be published at once, without waiting for the spacing after
    // the boot's publication.
    rig.clocks.steady = rig.clocks.steady + 2.0;
    rig.engine->handle_message("event", "{}");
    const UsageFigures& u = rig.engine->usage;
    EXPECT_EQ(u.tasks, 3);
    EXPECT_NEAR(u.cpu_ms, 25, 1e-6);
    EXPECT_EQ(u.heap_bytes, 777u);
    // Counts the three operations in the batch, not the batch itself, which reaches the host in a
    // single call.
    EXPECT_EQ(u.ops, 3);
    EXPECT_NEAR(u.cpu_window_ms, 25, 1e-6);
    // The charge may fall into any of the ten slots of the window, so their sum is compared: three
    // operations at 0.025 and three canvas commands at 0.002 make 0.081. The nested array and the
    // comma inside the text do not add commands.
    EXPECT_NEAR(rig.engine->main_budget.amounts[0] + rig.engine->main_budget.amounts[1] +
                    rig.engine->main_budget.amounts[2] + rig.engine->main_budget.amounts[3] +
                    rig.engine->main_budget.amounts[4] + rig.engine->main_budget.amounts[5] +
                    rig.engine->main_budget.amounts[6] + rig.engine->main_budget.amounts[7] +
                    rig.engine->main_budget.amounts[8] + rig.engine->main_budget.amounts[9],
                3 * 0.025 + 3 * 0.002, 1e-9);
    EXPECT_EQ(rig.host->with("ops").size(), 1u);
    helper::UsageRecord r = rig.host->usages().back();
    EXPECT_NEAR(r.a, 25, 1e-6);
    EXPECT_EQ(r.e, 3);
    EXPECT_EQ(r.f, 777u);
    EXPECT_EQ(r.g, 3);
}

// ---------------------------------------------------------------- host calls

TEST(EngineHostCalls, ForwardingCapsAndTheClock) {
    Rig rig;
    // Chosen to tell cutting from rounding: 12345.678 ms must be given as 12345.6, where rounding
    // would give 12345.7.
    rig.clocks.steady = 12.345678;
    rig.engine->boot();
    // The engine knows its context only by the general interface; the rig made it as the double,
    // so the cast is valid. It lets the test call host functions as a script would.
    FakeContext* ctx = static_cast<FakeContext*>(rig.engine->context.get());
    EXPECT_EQ(ctx->host("now", "").number, 12345.6);
    // An unknown name answers with undefined and does not raise an error.
    EXPECT_EQ(ctx->host("nothing", "x").kind, HostReturn::Kind::undefined);
    // One byte above the limit for this name. The call raises an error in the script and is not
    // cut short, because shortened JSON could not be read. The limit depends on the name: for stat
    // 65537 bytes are already too many.
    HostReturn capped = ctx->host("bridge", std::string(131841, 'b'));
    EXPECT_EQ(capped.kind, HostReturn::Kind::raise);
    EXPECT_EQ(capped.text, "arguments too long: 131841 bytes of JSON, at most 131840 (bridge)");
    EXPECT_EQ(ctx->host("stat", std::string(65537, 's')).kind, HostReturn::Kind::raise);
    // The text before the first colon is the level and the rest the message. Without a colon the
    // whole text is the level and the message is empty. The message is cut to 4000 characters, the
    // name of a diagnosis to 64.
    ctx->host("log", "warn:");
    ctx->host("log", "info");
    ctx->host("log", "x:" + std::string(5000, 'm'));
    ctx->host("diag", std::string(100, 'k'));
    EXPECT_EQ(rig.host->with("log"), (std::vector<std::string>{"log warn ", "log info ",
                                                               "log x " + std::string(4000, 'm')}));
    EXPECT_EQ(rig.host->with("diag k").at(0), "diag " + std::string(64, 'k') + " ");
    rig.engine->set_visibility(false);
    size_t frames = rig.host->with("frame").size();
    // Two requests while hidden send nothing to the host and are remembered as one, which goes out
    // when the widget becomes visible.
    ctx->host("raf", "");
    ctx->host("raf", "");
    EXPECT_EQ(rig.host->with("frame").size(), frames);
    rig.engine->set_visibility(true);
    EXPECT_EQ(rig.host->with("frame").size(), frames + 1);
    // The count goes by the text alone, without parsing it, so this fragment, which is not valid
    // JSON, still counts as two.
    EXPECT_EQ(count_ops(R"("op":"op":)"), 2u);
    // The lists hold 0, 1 and 3 commands. The last one has a comma and a closing bracket inside a
    // text, which must neither separate commands nor end the list.
    EXPECT_EQ(count_canvas_commands(R"({"cmds":[]},{"cmds":[1]},{"cmds":[1,[2,3],"a,]b"]})"), 4u);
    rig.engine->stop("x");
    // After the stop even a known function answers with undefined, so a script that is still
    // running its last steps gets nothing from the host.
    EXPECT_EQ(ctx->host("now", "").kind, HostReturn::Kind::undefined);
}

TEST(EngineHostCalls, AHostStopsTheEngineInsideItsOperationBatch) {
    Rig rig;
    rig.engine->boot();
    FakeContext* ctx = static_cast<FakeContext*>(rig.engine->context.get());
    // The host calls back into the engine while the engine is still inside its own call to the
    // host. Stopping must therefore work in the middle of forwarding a batch.
    rig.host->on_ops = [](helper::RunningEngine& engine, std::string_view batch) {
        if (batch == "[2]") engine.stop_with_reason("the validator failed");
    };
    ctx->host("ops", "[1]");
    ctx->host("ops", "[2]");
    // Stopped before the call returned: the script is cut off and the
    // next batch of the same task goes nowhere.
    EXPECT_EQ(rig.engine->watchdog->cpu_deadline, -INFINITY);
    ctx->host("ops", "[3]");
    EXPECT_EQ(rig.host->with("ops"), (std::vector<std::string>{"ops [1]", "ops [2]"}));
    EXPECT_EQ(rig.host->with("end"), std::vector<std::string>{"end the validator failed"});
}

// ---------------------------------------------------------------- the handle

namespace handle_tests {

// Sets up the engine on its own thread behind the handle. The handle is declared last and so is
// destroyed first, which ends the thread while the bundle and the host it uses still exist.
struct Started {
    std::shared_ptr<FakeBundle> bundle = std::make_shared<FakeBundle>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<helper::EngineHandle> handle;

    explicit Started(helper::SessionConfig config = base_config()) {
        handle = testing::start_engine(bundle, host, std::move(config), nullptr);
        // An ASSERT can't be used in a constructor, as it returns from the function. The tests
        // therefore check the handle again themselves before they use it.
        EXPECT_TRUE(handle);
    }
    bool saw(const std::string& call) {
        auto calls = bundle->calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
};

TEST(EngineHandle, PostsTheClientsMessagesAsHostMessages) {
    Started s;
    ASSERT_TRUE(s.handle);
    // Frame times are cut to tenths: the quotient just below 333 gives 332 tenths, hence 33.2, and
    // 0.05 gives 0.
    s.handle->post_frame(33.3);  // 33.3 / 0.1 lies just below 333
    s.handle->post_frame(0.05);
    s.handle->post_viewport(360, 640.5, 2);
    s.handle->post_resize("[1]");
    // The unknown name x is dropped and the colours become lower case. The dispatched text has its
    // names in alphabetical order, whatever the order here.
    s.handle->post_theme("dark",
                         {{"text_color", "#FFFFFF"}, {"bg_color", "#000000"}, {"x", "#111111"}});
    // The first text is above 1024 bytes and becomes null with a report, while the second is
    // passed on: one refused member does not spoil the other.
    s.handle->post_data({std::string(2000, 'c'), std::string("p")});
    s.handle->post_gesture("G", 42);
    EXPECT_EQ(s.handle->query_blocking("1+1"), "2");  // runs after everything posted before it
    EXPECT_TRUE(s.saw("dispatch frame 33.2"));
    EXPECT_TRUE(s.saw("dispatch frame 0"));
    EXPECT_TRUE(s.saw(R"(dispatch viewport {"innerWidth":360,"innerHeight":640.5,"dpr":2})"));
    EXPECT_TRUE(s.saw("dispatch resize [1]"));
    EXPECT_TRUE(s.saw(
        R"(dispatch theme {"theme":"dark","themeParams":{"bg_color":"#000000","text_color":"#ffffff"}})"));
    EXPECT_TRUE(s.saw(R"(dispatch bridge {"type":"data","chatData":null,"publicData":"p"})"));
    EXPECT_TRUE(s.saw("dispatch event G"));
    EXPECT_EQ(s.host->with("diag data-rejected").at(0),
              "diag data-rejected chatData: not text of at most 1024 bytes (UTF-8, no NUL); the "
              "widget sees null");
    // A message of the client for the widget is its stop request.
    s.handle->post_message("closed by the client");
    EXPECT_EQ(s.handle->query_blocking("1+1"), "ERROR no runtime");
    EXPECT_EQ(s.host->with("end"), std::vector<std::string>{"end closed by the client"});
    // The widget has already ended, so terminating it again must not give the host a second end,
    // and later queries still get an answer and do not block.
    s.handle->terminate();
    EXPECT_EQ(s.handle->query_blocking("1+1"), "ERROR no runtime");
    EXPECT_EQ(s.host->with("end").size(), 1u);
    // Dropping the handle ends the thread, and the context with it.
    s.handle.reset();
    // Checked without any waiting, so letting go of the handle must return only after the thread
    // has destroyed its context.
    EXPECT_EQ(s.bundle->contexts_alive.load(), 0);
}

TEST(EngineHandle, APreviewGetsNoEventsButFrames) {
    auto config = base_config();
    config.context.preview = true;
    Started s(config);
    ASSERT_TRUE(s.handle);
    s.handle->post_event("E");
    s.handle->post_gesture("G", 1);
    s.handle->post_frame(16.679);
    // The query is answered after the messages posted before it, which makes the checks for absent
    // events meaningful: by now they would have been dispatched.
    EXPECT_EQ(s.handle->query_blocking("1+1"), "2");
    EXPECT_FALSE(s.saw("dispatch event E"));
    EXPECT_FALSE(s.saw("dispatch event G"));
    EXPECT_TRUE(s.saw("dispatch frame 16.6"));
}

TEST(EngineHandle, TheDelayedPublicationCatchesTheLastChange) {
    Started s;
    ASSERT_TRUE(s.handle);
    // The boot runs on the other thread. Waiting for the loaded line and then for a query makes
    // sure that its publications are done before they are counted.
    ASSERT_TRUE(s.host->wait_for("loaded"));
    EXPECT_EQ(s.handle->query_blocking("1+1"), "2");
    size_t before = s.host->usages().size();
    s.handle->post_event("E");  // a tick within 0.2 s of the boot's publication
    EXPECT_EQ(s.handle->query_blocking("1+1"), "2");
    EXPECT_EQ(s.host->usages().size(), before);
    // The publication comes from a timer, so the test polls for it: up to 500 rounds of at least 2
    // ms, about a second in all and well above the spacing of 0.2 s. It stops as soon as the count
    // changes.
    for (int i = 0; i < 500 && s.host->usages().size() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(s.host->usages().size(), before + 1);
    EXPECT_EQ(s.host->usages().back().e, 3);  // boot's two tasks and the event
}

}  // namespace handle_tests
}  // namespace
}  // namespace sandbox::engine
