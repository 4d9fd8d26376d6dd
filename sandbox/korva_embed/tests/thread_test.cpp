// Contexts on script threads of their own: one compiled bundle shared by
// two threads, and the memory limit stopping one context while another
// keeps running.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "sandbox/korva_embed/js_context.h"
#include "sandbox/korva_embed/tests/script_thread.h"

namespace korva_embed {
namespace {

using testing::ScriptThread;

TEST(ContextThreads, TwoThreadsShareOneCompiledBundle) {
    const std::string bundle =
        "var calls = 0; function tick(name) { calls++; var o = {}; for (var i = 0; i < 200; i++) "
        "o['k' + i] = i; "
        "return name + ':' + calls + ':' + o.k199 }";
    struct Outcome {
        bool created = false;
        bool compiled_before = false;
        std::string bundle_result;
        std::vector<std::string> ticks;
        uint32_t slot = 0;
    };
    Outcome outcomes[2];
    std::atomic<int> ready{0};
    auto body = [&](Outcome& out, std::string name) {
        auto js = JsContext::create(64u << 20, nullptr);
        if (!js) return;
        out.created = true;
        out.slot = (*js)->slot().value;
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        const auto run = (*js)->run_bundle(bundle, "shared-between-threads.js");
        out.compiled_before = run.compiled_before;
        out.bundle_result = run.result.text.value_or("<absent>");
        const std::vector<std::string> args = {name};
        for (int i = 0; i < 50; ++i)
            out.ticks.push_back((*js)->call_global("tick", args).text.value_or("<none>"));
    };
    {
        ScriptThread a([&] { body(outcomes[0], "a"); });
        ScriptThread b([&] { body(outcomes[1], "b"); });
    }
    ASSERT_TRUE(outcomes[0].created && outcomes[1].created);
    EXPECT_NE(outcomes[0].slot, outcomes[1].slot);
    // Exactly one of them compiled it; the other ran the copy.
    EXPECT_NE(outcomes[0].compiled_before, outcomes[1].compiled_before);
    const char* names[] = {"a", "b"};
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(outcomes[t].bundle_result, "<absent>");
        ASSERT_EQ(outcomes[t].ticks.size(), 50u);
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(outcomes[t].ticks[i],
                      std::string(names[t]) + ":" + std::to_string(i + 1) + ":199");
    }
}

TEST(ContextThreads, TheMemoryLimitStopsOneContextWhileAnotherKeepsRunning) {
    std::atomic<bool> bomb_started{false};
    std::atomic<bool> bomb_done{false};
    std::string bomb_result;
    int runs_during_bomb = 0;
    int wrong = 0;
    ScriptThread quiet([&] {
        auto js = JsContext::create(32u << 20, nullptr);
        if (!js) return;
        while (!bomb_started.load()) {
        }
        for (int i = 0; !bomb_done.load() || runs_during_bomb == 0; ++i) {
            const RunResult r = (*js)->run_script(
                "var t = 0; for (var j = 0; j < 1000; j++) t += j; t + " + std::to_string(i),
                false);
            if (r.kind != RunResult::Kind::Number || r.number != 499500 + i) ++wrong;
            if (!bomb_done.load()) ++runs_during_bomb;
        }
    });
    ScriptThread bomb([&] {
        auto js = JsContext::create(32u << 20, nullptr);
        bomb_started.store(true);
        if (js) {
            const RunResult r = (*js)->run_script(
                "var o = {}; for (var i = 0; ; i++) o['k' + i] = {a: i, b: 'text number ' + i};",
                false);
            bomb_result = (r.out_of_memory ? "memory "
                           : r.internal    ? "internal "
                                           : "") +
                          r.text.value_or("");
        }
        bomb_done.store(true);
    });
    bomb.join();
    quiet.join();
    EXPECT_EQ(bomb_result, "memory InternalError: out of memory");
    EXPECT_GT(runs_during_bomb, 0);
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace korva_embed
