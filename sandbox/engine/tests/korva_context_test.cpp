// The engine's script context over Korva: runs, the watchdog as the
// engine moves it, host functions, kept functions, jobs and memory.
#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "engine_rig.h"
#include "fake_context.h"
#include "sandbox/engine/korva_context.h"
#include "sandbox/engine/validator.h"

namespace sandbox::engine {
namespace {

// As a deadline, plus infinity never passes; minus infinity has passed at any clock reading and
// stands for a tripped budget.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Flattens a result into one line so that a single comparison covers its kind, its error flags and
// its value. Out of memory is tested before internal, so an error with both flags reads as "oom".
// Numbers lose their fraction: 2.5 would read "number 2".
std::string describe(const RunResult& r) {
    switch (r.kind) {
        case RunResult::Kind::text:
            return "text " + r.text.value_or("<absent>");
        case RunResult::Kind::number:
            return "number " + std::to_string(int64_t(r.number));
        case RunResult::Kind::error:
            return std::string(r.out_of_memory ? "oom "
                               : r.internal    ? "internal "
                                               : "error ") +
                   r.text.value_or("");
    }
    return "?";
}

// One context with clocks that the test controls. The clocks are declared before js and so are
// destroyed after it, which matters because the platform given to the context points at them.
struct Ctx {
    testing::ManualClocks clocks;
    std::unique_ptr<JsContext> js;
    explicit Ctx(uint32_t heap_limit = 0) {
        auto made = korva_context_factory()(heap_limit, testing::make_platform(&clocks));
        EXPECT_TRUE(made.has_value()) << made.error();
        if (made) js = std::move(*made);
    }
    std::string run(std::string_view source, bool module = false) {
        return describe(js->run_script(source, module));
    }
};

// The cases share one context and depend on their order: the module sets a global that the last
// script reads. An object result and a finished module both come back as text that is absent.
TEST(KorvaContext, RunsScriptsAndModulesWithTheirResults) {
    Ctx c;
    struct Case {
        const char* source;
        bool module;
        const char* expected;
    } cases[] = {
        {"1+1", false, "number 2"},
        {"'a' + 'b'", false, "text ab"},
        {"({})", false, "text <absent>"},
        {"throw new Error('bad')", false, "error Error: bad"},
        {"globalThis.fromModule = 3;", true, "text <absent>"},
        {"fromModule", false, "number 3"},
    };
    for (const Case& k : cases) EXPECT_EQ(c.run(k.source, k.module), k.expected) << k.source;
    // Only the start is compared, which leaves the wording of the syntax message free to change.
    EXPECT_TRUE(c.run("let = ;").starts_with("error SyntaxError: "));
}

TEST(KorvaContext, TheWatchdogStopsTheScriptAndTellsWhetherADeadlinePassed) {
    struct Case {
        const char* name;
        double wall;  // relative to the steady clock
        double cpu;   // relative to the CPU clock
        bool stop_request;
        bool fired;
    } cases[] = {
        {"wall deadline passed", -1, kInf, false, true},
        {"cpu deadline passed", 10, -0.5, false, true},
        {"cpu budget tripped", 10, -kInf, false, true},
        {"stop request", 10, kInf, true, false},
    };
    for (const Case& k : cases) {
        Ctx c;
        auto w = c.js->watchdog();
        // Cleared first so that a true value afterwards can only come from this run.
        w->fired = false;
        w->wall_deadline = c.clocks.steady + k.wall;
        w->cpu_deadline = k.cpu == -kInf ? -kInf : c.clocks.cpu + k.cpu;
        w->stop_request = k.stop_request;
        // The loop sits inside a try block to show that a script cannot catch the interruption; if
        // it could, the result would be "text caught".
        EXPECT_EQ(c.run("try { for (;;) {} } catch (e) { 'caught' }"),
                  "internal InternalError: interrupted")
            << k.name;
        // The error text is the same for all four cases, so fired is what tells a passed deadline
        // from a plain stop request.
        EXPECT_EQ(w->fired, k.fired) << k.name;
        // With the deadlines moved away, the context runs again.
        *w = Watchdog{};
        EXPECT_EQ(c.run("1+1"), "number 2") << k.name;
        EXPECT_FALSE(w->fired) << k.name;
    }
}

// A passed deadline stops a builtin's long walk over an array-like (whose
// length, not its memory, sets the work) or its work on each part of a long
// text, not only a script's own loop.
TEST(KorvaContext, APassedDeadlineStopsLongBuiltinWalks) {
    // Most of these objects claim a huge length while holding almost nothing. The greatest length
    // allowed is 2 ** 53 - 1; splice and unshift start one below it because they add an element,
    // and going over would throw a TypeError before any walk began.
    const char* const walks[] = {
        "Array.prototype.join.call({length: 2 ** 32 - 1})",
        "Array.prototype.indexOf.call({length: 2 ** 53 - 1}, 1)",
        "Array.prototype.lastIndexOf.call({length: 2 ** 53 - 1}, 1)",
        "Array.prototype.includes.call({length: 2 ** 53 - 1}, 1)",
        "Array.prototype.fill.call({length: 2 ** 53 - 1}, 0)",
        "Array.prototype.reverse.call({length: 2 ** 53 - 1})",
        "Array.prototype.every.call({length: 2 ** 53 - 1}, function () { return true; })",
        "Array.prototype.reduce.call({length: 2 ** 53 - 1, 0: 1}, function (a) { return a; })",
        "Array.prototype.copyWithin.call({length: 2 ** 53 - 1}, 1, 0)",
        "Array.prototype.splice.call({length: 2 ** 53 - 2}, 0, 0, 1)",
        "Array.prototype.unshift.call({length: 2 ** 53 - 2}, 1)",
        "Array.prototype.shift.call({length: 2 ** 53 - 1})",
        "Array.prototype.findLast.call({length: 2 ** 53 - 1}, function () { return false; })",
        "Array.from({length: 2 ** 32 - 1})",
        "'ab'.repeat(1 << 23).split('').length",
        "'a'.repeat(1 << 24).replace(/a/g, 'b').length",
        "new Array(1e7).join()",
        "Array(1e7).fill(1).sort()",
    };
    for (const char* walk : walks) {
        // Some cases really allocate, such as the text of 1 << 24 characters, so the heap is 256
        // MiB to let the deadline end them and not the memory limit.
        Ctx c(256u << 20);
        auto w = c.js->watchdog();
        // The deadline already lies behind the clock when the script starts, so a walk that looks
        // at the watchdog at all must stop.
        w->cpu_deadline = c.clocks.cpu - 0.5;
        EXPECT_EQ(c.run(walk), "internal InternalError: interrupted") << walk;
        EXPECT_TRUE(w->fired) << walk;
    }
}

TEST(KorvaContext, AHostFunctionThatTripsTheBudgetStopsTheScriptAtOnce) {
    Ctx c;
    auto w = c.js->watchdog();
    std::vector<std::string> seen;
    // Registration returns an error text or nullopt, so a false value here means success.
    ASSERT_FALSE(c.js->register_host_function("trip", [&](const std::vector<std::string>& args) {
        seen = args;
        // Moves the deadline from inside the host call, while the script is running; the loop
        // after the call must notice it.
        w->cpu_deadline = -kInf;
        return HostReturn::of_text("tripped");
    }));
    // The script sees a NUL character between a and b. Arguments reach the host as text: the first
    // is cut at the NUL, -0 arrives as "0" and NaN as "nan".
    EXPECT_EQ(c.run("var got = trip('a\\0b', -0, NaN, 3); for (;;) {}"),
              "internal InternalError: interrupted");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "0", "nan", "3"}));
    EXPECT_TRUE(w->fired);
    *w = Watchdog{};
    // The host's answer had been assigned before the loop was stopped, so an interruption keeps
    // what the script had already done.
    EXPECT_EQ(c.run("got"), "text tripped");
}

TEST(KorvaContext, HostAnswersReachTheScript) {
    Ctx c;
    struct Case {
        HostReturn answer;
        const char* script;
        const char* expected;
    } cases[] = {
        {HostReturn::undefined(), "typeof h()", "text undefined"},
        {HostReturn::null(), "h() === null ? 'null' : 'other'", "text null"},
        {HostReturn::of_text("t"), "h()", "text t"},
        {HostReturn::of_number(4), "h() * 2", "number 8"},
        {HostReturn::raise("no"), "try { h() } catch (e) { e.message }", "text no"},
    };
    for (const Case& k : cases) {
        // Each case registers the same name, so each gets a new context.
        Ctx fresh;
        HostReturn answer = k.answer;
        ASSERT_FALSE(fresh.js->register_host_function(
            "h", [answer](const std::vector<std::string>&) { return answer; }));
        EXPECT_EQ(fresh.run(k.script), k.expected) << k.script;
    }
}

TEST(KorvaContext, AKeptFunctionIsCalledAfterItsGlobalIsGone) {
    Ctx c;
    EXPECT_EQ(c.run("globalThis.f = function (a, b) { return a + '|' + b; }; globalThis.n = 5; 0"),
              "number 0");
    // Here nullopt means the function was kept, and an empty string means the name holds no
    // function, whether it holds a number or nothing.
    EXPECT_EQ(c.js->capture_function("f"), std::nullopt);
    EXPECT_EQ(c.js->capture_function("n"), std::string());
    EXPECT_EQ(c.js->capture_function("missing"), std::string());
    EXPECT_EQ(c.run("delete globalThis.f; typeof f"), "text undefined");
    std::vector<std::string> args{"x", "y"};
    // The global was deleted above, so this call can only reach the kept function.
    EXPECT_EQ(describe(c.js->call("f", args)), "text x|y");
    EXPECT_EQ(describe(c.js->call("g", args)), "error g is not a function");
}

TEST(KorvaContext, PromiseJobsRunOneAtATimeInOrder) {
    Ctx c;
    // An async function runs at once up to its first await, which gives a and then b from the
    // outer script. Each of the two awaits queues one job: the first adds c, the second d.
    EXPECT_EQ(c.run("var order = ''; (async () => { order += 'a'; await 0; order += 'c'; await 0; "
                    "order += 'd'; })();"
                    " order += 'b'; order"),
              "text ab");
    int jobs = 0;
    while (c.js->has_jobs()) {
        auto r = c.js->run_job();
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->ok());
        ++jobs;
    }
    EXPECT_EQ(jobs, 2);
    // With nothing queued, run_job returns no result at all, as opposed to a failed one.
    EXPECT_FALSE(c.js->run_job());
    EXPECT_EQ(c.run("order"), "text abcd");
}

TEST(KorvaContext, AnExhaustedHeapIsMarkedAsSuchWhateverAScriptThrows) {
    Ctx c(8u << 20);
    // The thrown text imitates the engine's own message; the flags must follow the real cause and
    // not the words.
    RunResult thrown = c.js->run_script("throw new Error('InternalError: out of memory')", false);
    EXPECT_FALSE(thrown.out_of_memory);
    EXPECT_FALSE(thrown.internal);
    RunResult bomb =
        c.js->run_script("var a = []; for (;;) a.push({ k: a.length, s: 'x' + a.length });", false);
    EXPECT_EQ(describe(bomb), "oom InternalError: out of memory");
    EXPECT_GT(c.js->memory_usage(), 0u);
}

// A script that asks for more than its heap holds ends with the
// out-of-memory error, however the request is made, and the context runs
// the next script as before.
TEST(KorvaContext, HugeRequestsEndWithTheOutOfMemoryError) {
    // The requests reach the limit in different ways: one allocation far above it, steady growth
    // in a loop, text doubling, typed arrays, and the compiling of very long patterns or of many
    // kept functions.
    const char* const requests[] = {
        "Array(1e9).fill(0)",
        "var a = new Array(1e8); for (var i = 0; i < 1e8; i++) a[i] = i;",
        "var a = []; a.length = 1e9; a.fill(1.5)",
        "Array.from({length: 1e8})",
        "'x'.repeat(1 << 29)",
        "var s = 'x'.repeat(1 << 20); var a = []; for (;;) a.push(s + a.length)",
        "Array(1e7).join('abcdefgh')",
        "var s = 'ab'; for (;;) s = s + s",
        "new Float64Array(1e8)",
        "new ArrayBuffer(2e9)",
        "var a = []; for (;;) a.push(new Uint8Array(1 << 20))",
        "var m = new Map(); for (var i = 0;; i++) m.set(i, {i})",
        "RegExp('x'.repeat(1 << 22))",
        "eval('/' + 'x'.repeat(1 << 22) + '/')",
        "var kept = []; for (var i = 0;; i++) kept.push(eval('(function(){ return ' + i + ' })'))",
    };
    for (const char* request : requests) {
        Ctx c(32u << 20);
        // Only the kind is compared, since the message after it may differ between requests.
        EXPECT_EQ(c.run(request).substr(0, 4), "oom ") << request;
        // Runs in the same context, so the failed request must leave it usable.
        EXPECT_EQ(c.run("1 + 1"), "number 2") << request;
    }
}

// Texts made into code and dropped are freed with their code: a script that
// evaluates many times the text its heap holds, keeping none of it, runs to
// its end (each text was once kept for the context's life).
TEST(KorvaContext, TextsEvaluatedAndDroppedAreNotKept) {
    // Each round evaluates two texts of over 64 KiB, about 250 MiB across 2000 rounds, against a
    // heap of 32 MiB. The sum of 0 to 1999 is 1999000, and the 2000 ones from the second text make
    // 2001000.
    Ctx c(32u << 20);
    EXPECT_EQ(c.run("var pad = ' '.repeat(1 << 16), s = 0;"
                    "for (var i = 0; i < 2000; i++)"
                    "  s += eval(pad + i) + new Function(pad + 'return 1')();"
                    "s"),
              "number 2001000");
}

// A query keeps nothing in the context once it is answered: a flood of them
// leaves the heap where it was (each once kept its script, its source and
// its code, and a well-behaved widget was ended for its memory limit after
// some ten thousand). The answers and thrown errors are the queries' own.
TEST(KorvaContext, QueriesKeepNothingOnceAnswered) {
    Ctx c(8u << 20);
    // The wrapped query gives its answer as text, so 1+1 reads "text 2" here and not "number 2". A
    // thrown error also comes back as text, marked THREW, and the script itself succeeds.
    auto ask = [&](std::string_view expression) { return c.run(query_script(expression)); };
    EXPECT_EQ(ask("1+1"), "text 2");
    EXPECT_EQ(ask("boom()"), "text THREW ReferenceError: boom is not defined");
    EXPECT_EQ(ask("[1, 2].map(function (x) { return x * 2; })"), "text 2,4");
    // Repeats one query before the first reading, so that growth from early use is not counted
    // against the flood.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ask("1+1"), "text 2");
    const uint32_t before = c.js->memory_usage();
    for (int i = 0; i < 20000; ++i) {
        // Odd rounds repeat one text while even rounds go through 50 others, so both repeated and
        // changing sources are covered.
        const std::string expression = i % 2 ? "1+1" : "'q' + " + std::to_string(i % 100);
        ASSERT_EQ(ask(expression), i % 2 ? "text 2" : "text q" + std::to_string(i % 100)) << i;
    }
    // 512 KiB over 20000 queries is about 26 bytes each, so keeping even a small object per query
    // would fail this.
    EXPECT_LT(c.js->memory_usage(), before + (512u << 10));
    // What a query defines stays, as it did, with the source of its text.
    const std::pair<std::string_view, std::string_view> kept[] = {
        {"(globalThis.kept = function () { return 'k'; }, kept())", "text k"},
        {"kept.toString()", "text function () { return 'k'; }"},
        {"(globalThis.K = class K { }, 'c')", "text c"},
        {"new K() instanceof K", "text true"},
        {"(globalThis.arrow = () => 'a', arrow())", "text a"},
        {"arrow.toString()", "text () => 'a'"},
    };
    // The order matters: later expressions use the function, class and arrow that earlier ones
    // defined.
    for (const auto& [expression, answer] : kept) EXPECT_EQ(ask(expression), answer) << expression;
}

// The fixture validator bundle on its own thread, in a Korva context: its
// entries answer, and a batch of thousands of refused operations is
// reported 1,024 times and summarised once without ending the channel.
TEST(KorvaContext, TheFixtureValidatorRunsOnItsThread) {
    std::string validator = testing::fixture_validator_bundle();
    // The loader returns an empty text when the file cannot be read, so this stops the test before
    // it fails in a less obvious way.
    ASSERT_FALSE(validator.empty());
    // The validator may report from its own thread while the test reads, so each access to diags
    // takes this lock.
    std::mutex lock;
    std::vector<std::string> diags;
    // Returns copies of the matching lines, so the caller can inspect them after the lock is
    // released.
    auto with = [&](std::string_view prefix) {
        std::lock_guard<std::mutex> g(lock);
        std::vector<std::string> out;
        for (const std::string& l : diags)
            if (l.starts_with(prefix)) out.push_back(l);
        return out;
    };
    ValidatorBundles bundles{testing::kStamp + "\nbundle();", validator, ""};
    // Declared after the lock and diags, which the callback captures by reference, so the
    // validator is destroyed before they are.
    auto made = Validator::create(korva_context_factory(), testing::make_platform(nullptr), bundles,
                                  "light", [&](std::string_view k, std::string_view t) {
                                      std::lock_guard<std::mutex> g(lock);
                                      diags.push_back(std::string(k) + " " + std::string(t));
                                  });
    ASSERT_TRUE(made) << made.error();
    Validator& v = **made;
    EXPECT_EQ(v.call("__v_processOps", {R"([{"op":"create","id":1},{"op":"eval"}])"}, true),
              R"([{"op":"create","id":1}])");
    // The index is the place in the batch: create was 0 and eval is 1.
    EXPECT_EQ(with("violation"), std::vector<std::string>{"violation operation 1 refused: eval"});
    EXPECT_EQ(v.node_count(), 1);
    std::string batch = "[";
    for (int i = 0; i < 3000; ++i) batch += (i ? "," : "") + std::string(R"({"op":"x"})");
    batch += "]";
    EXPECT_EQ(v.call("__v_processOps", {batch}, true), "[]");
    auto violations = with("violation");
    // The first is the eval refusal from the earlier batch, since diags is not cleared; then come
    // 1024 single reports and one summary.
    ASSERT_EQ(violations.size(), 1u + 1024u + 1u);
    EXPECT_EQ(violations.back(), "violation 1976 more operations refused in this batch");
    EXPECT_EQ(v.call("__v_validateQuery", {R"({"kind":"rect","id":3})"}, true),
              R"({"kind":"rect","id":3})");
    EXPECT_EQ(v.call("__v_validateQuery", {R"({"kind":"eval"})"}, true),
              R"({"error":"unknown query"})");
    EXPECT_EQ(v.call("__v_setPolicy", {"compat"}, false), "compat");
    EXPECT_EQ(v.call("__v_markLoaded", {}, false), "");
    // Limit notices do not stay in the batch; of the two sent here, the validator remembers the
    // first.
    v.call("__v_processOps", {R"([{"op":"limit","detail":"A"},{"op":"limit","detail":"B"}])"},
           true);
    EXPECT_EQ(v.first_limit(), "A");
    // A failed entry gives the caller an empty text, and the reason appears only among the
    // diagnostics, under the entry's name.
    EXPECT_EQ(v.call("__v_nothing", {}, false), "");
    EXPECT_EQ(
        with("validator-error"),
        std::vector<std::string>{"validator-error __v_nothing: __v_nothing is not a function"});
    v.stop();
    // A running validator would answer "[]" to an empty batch, so the empty text shows that the
    // call was not carried out after the stop.
    EXPECT_EQ(v.call("__v_processOps", {"[]"}, true), "");
}

}  // namespace
}  // namespace sandbox::engine
