// Contexts over engine instances: scripts and their results, thrown values
// as text, the web functions and the host functions with their argument
// conversion.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sandbox/korva_embed/js_context.h"
#include "sandbox/korva_embed/tests/run_text.h"
#include "sandbox/korva_embed/tests/test_platform.h"
#include "sandbox/korva_embed/utf8_text.h"
#include "korva/korva_vm/base/errors.h"

namespace korva_embed {
namespace {

using testing::test_platform;
using testing::TestClock;

// The clock is declared before the context, so it is destroyed after it: the platform given to
// `create` is made from this clock and stays usable while the context is torn down.
struct Context {
    TestClock clock;
    std::unique_ptr<JsContext> js;

    // A failed creation leaves `js` null, and `run` would then dereference it. The check is an
    // EXPECT because gtest's ASSERT macros cannot be used in a constructor. `error()` is evaluated
    // when the expectation fails and not otherwise, as it may not be called on a value that was
    // created.
    explicit Context(uint32_t heap_limit = 0) {
        auto created = JsContext::create(heap_limit, test_platform(clock));
        EXPECT_TRUE(created.has_value()) << created.error();
        if (created) js = std::move(*created);
    }
    // "number 2", "text a", "text <absent>", "error <text>" or "internal <text>".
    std::string run(std::string_view source, bool module = false) {
        return describe(js->run_script(source, module));
    }
    // Inside the struct this name hides `testing::describe`, so `run` reaches it unqualified.
    // Tests use it for results that did not come from `run`, such as those of jobs and calls.
    static std::string describe(const RunResult& r) { return testing::describe(r); }
};

TEST(ContextRuns, ScriptResultsAndThrownValuesBecomeRunResults) {
    // A thrown object is shown as name, colon, message, and a stack on the next line. A missing
    // name, or one whose getter throws, reads as "Error"; a message that is not a string counts as
    // empty, so {name: 'N', message: 7} gives "N: ". Without either, the object's own conversion
    // is used, and "[object Object]" if that throws too. Empty text becomes "unknown error", and a
    // lone surrogate becomes U+FFFD.
    const struct {
        const char* source;
        const char* expected;
    } cases[] = {
        {"1+1", "number 2"},
        {"0.5 * 3", "number 1.5"},
        {"'a'", "text a"},
        {"'a text longer than seven bytes'", "text a text longer than seven bytes"},
        {"'\\u00e9'", "text \xC3\xA9"},
        {"({})", "text <absent>"},
        {"undefined", "text <absent>"},
        {"null", "text <absent>"},
        {"true", "text <absent>"},
        {"10n", "text <absent>"},
        {"throw 5", "error 5"},
        {"throw 'plain'", "error plain"},
        {"throw Symbol.iterator", "error Symbol(Symbol.iterator)"},
        {"throw new TypeError('x')", "error TypeError: x"},
        {"throw {name: 'N', message: 7}", "error N: "},
        {"throw {message: 'only'}", "error Error: only"},
        {"throw {name: 'N', message: 'm', stack: 'at f'}", "error N: m\nat f"},
        {"throw {toString() { return 'converted' }}", "error converted"},
        {"throw {toString() { throw 1 }}", "error [object Object]"},
        {"throw {get name() { throw 1 }, message: 'm'}", "error Error: m"},
        {"throw ''", "error unknown error"},
        {"throw '\\uD800'", "error \xEF\xBF\xBD"},
        {"let = ;", "error SyntaxError: Unexpected token"},
        {"undefinedName", "error ReferenceError: undefinedName is not defined"},
    };
    // The rows share one context, so each also shows that the throw or syntax error before it left
    // the engine able to run.
    Context c;
    for (const auto& k : cases) {
        const std::string got = c.run(k.source);
        // For a syntax error the prefix alone is compared; the words after it are the parser's and
        // may change without failing the row.
        if (std::string(k.expected).starts_with("error SyntaxError"))
            EXPECT_TRUE(got.starts_with("error SyntaxError: ")) << k.source << " -> " << got;
        else
            EXPECT_EQ(got, k.expected) << k.source;
    }
}

TEST(ContextRuns, InvalidUtf8SourceIsRepairedAndGlobalsPersist) {
    Context c;
    EXPECT_EQ(c.run("var kept = 'x\xFFy'; kept"), "text x\xEF\xBF\xBDy");
    // The single bad byte became one U+FFFD, three bytes in UTF-8 but one UTF-16 unit: x, U+FFFD
    // and y make 3. The variable is still there because `var` at the top of a classic script makes
    // a global property.
    EXPECT_EQ(c.run("kept.length"), "number 3");
}

TEST(ContextRuns, ModulesRunWithoutImports) {
    Context c;
    // Declarations in a module stay in the module, so it has to write to `globalThis` for a later
    // script to see the value.
    EXPECT_EQ(c.run("globalThis.fromModule = 4;", true), "text <absent>");
    EXPECT_EQ(c.run("fromModule"), "number 4");
    const std::string imported = c.run("import x from './other.js'; globalThis.reached = 1;", true);
    EXPECT_EQ(imported, "error TypeError: modules cannot be imported here");
    // The import fails before the module's body is evaluated, so the assignment after it never
    // ran. `typeof` gives 'undefined' for an unknown name where a plain read would throw.
    EXPECT_EQ(c.run("typeof reached"), "text undefined");
    // Top-level await that does not settle at once leaves the run without
    // a value.
    EXPECT_EQ(c.run("await new Promise(() => {});", true), "text <absent>");
    EXPECT_EQ(c.run("throw new Error('in module')", true), "error Error: in module");
    EXPECT_TRUE(c.run("export let = 1", true).starts_with("error SyntaxError: "));
    // A dynamic import is rejected with the same error.
    c.run(
        "(async () => { try { await import('./other.js') } catch (e) { globalThis.why = e.message "
        "} })()");
    // The rejection reaches the catch block through promise jobs, which nothing runs unless the
    // embedder does. The bound of 10 keeps a job that queues further jobs from hanging the test.
    for (int i = 0; i < 10 && c.js->has_jobs(); ++i) c.js->run_job();
    EXPECT_EQ(c.run("why"), "text modules cannot be imported here");
}

TEST(ContextRuns, PromiseJobsWaitForTheEmbedder) {
    Context c;
    // An async function runs at once up to its first `await`. So 'b' is appended before 'a', and
    // 'a' follows when the job runs, giving "ba".
    EXPECT_EQ(
        c.run("var order = ''; (async () => { await 0; order += 'a' })(); order += 'b'; order"),
        "text b");
    EXPECT_TRUE(c.js->has_jobs());
    auto job = c.js->run_job();
    ASSERT_TRUE(job.has_value());
    EXPECT_EQ(Context::describe(*job), "text <absent>");
    EXPECT_FALSE(c.js->has_jobs());
    // With an empty queue the answer is no result at all, unlike a completed job, which gives a
    // Text result with absent text.
    EXPECT_FALSE(c.js->run_job().has_value());
    EXPECT_EQ(c.run("order"), "text ba");
    // A job is stopped like any run.
    c.run("(async () => { await 0; for (;;) {} })()");
    // Armed after the script above has queued its job, so the stop falls in the job's endless loop
    // and not in that script.
    c.js->state().wall_deadline = -1;
    auto stopped = c.js->run_job();
    ASSERT_TRUE(stopped.has_value());
    EXPECT_EQ(Context::describe(*stopped), "internal InternalError: interrupted");
}

TEST(ContextRuns, AJobWithoutARealmOfItsOwnRunsInTheContextsRealm) {
    // An async generator's step result whose "then" is a getter is read in a
    // job of no realm of its own. A class as "then" is a callable whose
    // realm is the running one: the job must see the context's realm to
    // queue the call, which then throws.
    Context c;
    // Resolving the step's promise with the result object {value: 1, done: false} looks up "then"
    // and finds the getter on Object.prototype. The getter deletes itself, so later lookups find
    // nothing, which needs `configurable: true`. The class it returns is callable, so a job is
    // queued to call it; calling a class without `new` throws a TypeError, and that rejects the
    // promise.
    c.run(
        "var seen = 'none'; async function* g() { yield 1; }"
        "Object.defineProperty(Object.prototype, 'then', {configurable: true,"
        " get() { delete Object.prototype.then; return class {}; }});"
        "g().next().then(() => { seen = 'no error'; }, (e) => { seen = e.constructor.name; });");
    for (int i = 0; i < 10 && c.js->has_jobs(); ++i) {
        auto job = c.js->run_job();
        ASSERT_TRUE(job.has_value());
        // The TypeError turns into a rejection of the promise, so the job that raised it still
        // completes without an error.
        EXPECT_EQ(Context::describe(*job), "text <absent>");
    }
    // 'none' here would mean that the chain had not settled within ten jobs, and 'no error' that
    // the class had been called without throwing.
    EXPECT_EQ(c.run("seen"), "text TypeError");
}

TEST(ContextRuns, CallGlobalKeepsTheFunctionAndChecksItsArguments) {
    Context c;
    c.run(
        "function join(a, b) { return a + '|' + b + '|' + arguments.length } var notFunction = 3;");
    // The second argument holds the surrogates D83D and DE00, each encoded on its own in three
    // bytes. They are joined into U+1F600, whose UTF-8 form is the four bytes F0 9F 98 80.
    const std::vector<std::string> two = {"x", "y\xED\xA0\xBD\xED\xB8\x80"};
    EXPECT_EQ(Context::describe(c.js->call_global("join", two)), "text x|y\xF0\x9F\x98\x80|2");
    EXPECT_EQ(Context::describe(c.js->call_global("notFunction", {})),
              "error notFunction is not a function");
    EXPECT_EQ(Context::describe(c.js->call_global("missing", {})),
              "error missing is not a function");
    // One more than `kMaxCallArguments`. The call is refused with an error and the list is not cut
    // short; 64 is the last count that goes through.
    const std::vector<std::string> many(65, "a");
    EXPECT_EQ(Context::describe(c.js->call_global("join", many)),
              "error more than 64 arguments to join");
    const std::vector<std::string> most(64, "a");
    EXPECT_EQ(Context::describe(c.js->call_global("join", most)), "text a|a|64");
    // The kept function outlives its global binding.
    EXPECT_EQ(Context::describe(c.js->keep_global("join")), "text <absent>");
    // A function declared by a classic script is a non-configurable global property, so `delete`
    // leaves it in place. The assignment of undefined is what takes the function away from the
    // global name.
    c.run("delete globalThis.join; var join = undefined;");
    EXPECT_EQ(Context::describe(c.js->call_global("join", two)).substr(0, 7), "text x|");
    EXPECT_EQ(Context::describe(c.js->keep_global("notFunction")),
              "error notFunction is not a function");
}

TEST(ContextRuns, AWallDeadlineInterruptsTheScript) {
    Context c;
    c.clock.real_steady = true;
    // Deadlines are in seconds and `steady_nanos` counts nanoseconds, so this lies 50 ms ahead.
    // The clock has to follow real steady time for the spinning script to reach it.
    c.js->state().wall_deadline = double(platform::steady_nanos()) / 1e9 + 0.05;
    EXPECT_EQ(c.run("for (;;) {}"), "internal InternalError: interrupted");
    EXPECT_TRUE(c.js->state().deadline_hit);
    // The engine goes on running once the deadline is lifted.
    c.js->state().wall_deadline = std::numeric_limits<double>::infinity();
    // Cleared by hand, so that the flag read after the next run speaks for that run and not for
    // the interrupted one.
    c.js->state().deadline_hit = false;
    EXPECT_EQ(c.run("1+1"), "number 2");
    EXPECT_FALSE(c.js->state().deadline_hit);
    // A deadline already past stops even a script that catches.
    c.js->state().wall_deadline = -1;
    // An interruption that the script could catch would give "text caught" here.
    EXPECT_EQ(c.run("try { for (;;) {} } catch (e) { 'caught' }"),
              "internal InternalError: interrupted");
    // The thread's CPU time is compared only with a finite CPU deadline.
    c.js->state().wall_deadline = std::numeric_limits<double>::infinity();
    // With the wall deadline lifted, the CPU deadline alone can end the loop, and the cleared flag
    // shows that passing it sets `deadline_hit` as well.
    c.js->state().deadline_hit = false;
    c.js->state().cpu_deadline = -1;
    EXPECT_EQ(c.run("for (;;) {}"), "internal InternalError: interrupted");
    EXPECT_TRUE(c.js->state().deadline_hit);
}

TEST(ContextRuns, TheTimeZoneOffsetComesFromThePlatform) {
    Context c;
    c.clock.offset = 3600;
    korva::Agent& agent = c.js->engine().core->agent;
    ASSERT_NE(agent.host_hooks.time_zone_offset, nullptr);
    // The hook finds its platform through the engine running on this thread, so the test enters
    // the context's hooks by hand. The push needs its matching pop: the query at the end expects
    // no running engine, and a creation test expects a depth of 0.
    HookStack::push(c.js->engine().hooks);
    EXPECT_EQ(agent.host_hooks.time_zone_offset(agent.host_hooks.data, 1'700'000'000), 3600);
    HookStack::pop();
    EXPECT_EQ(c.clock.last_offset_query.load(), 1'700'000'000);
    // Without a running engine on the thread the offset is 0.
    EXPECT_EQ(agent.host_hooks.time_zone_offset(agent.host_hooks.data, 5), 0);
}

TEST(EngineCreation, TheHeapLimitSetsTheFirstCollectionThreshold) {
    auto unlimited = create_engine(0, 0, std::make_unique<EmptyHooks>());
    ASSERT_TRUE(unlimited.has_value());
    korva::Agent& a = unlimited->core->agent;
    EXPECT_FALSE(a.heap_limit.has_value());
    // Without a limit the first threshold is the floor, set with the Agent:
    // the texts its realm made since have taken their bytes off it.
    EXPECT_EQ(a.collection_threshold + a.payload_bytes_since_collection +
                  a.string_store_accounting->bytes_since_collection.load(),
              2u << 20);
    // A stack budget of 0 asks for the default, while a nonzero one is taken as given, as with the
    // next engine.
    EXPECT_EQ(a.native_stack_budget, kDefaultStackBudget);
    // A limit already exceeded leaves the least threshold.
    auto tight = create_engine(1000, kContextStackBudget, std::make_unique<EmptyHooks>());
    ASSERT_TRUE(tight.has_value());
    korva::Agent& t = tight->core->agent;
    EXPECT_EQ(t.heap_limit, 1000u);
    // 1000 bytes is less than the new realm already uses, so no room is left to divide. The
    // threshold stops at 256 KiB, and creation still succeeds.
    EXPECT_EQ(t.collection_threshold, 262'144u);
    EXPECT_EQ(t.native_stack_budget, kContextStackBudget);
    // A roomy limit gives a quarter of the room, up to the floor.
    auto roomy = create_engine(4u << 20, 0, std::make_unique<EmptyHooks>());
    ASSERT_TRUE(roomy.has_value());
    korva::Agent& r = roomy->core->agent;
    const uint32_t used = korva::heap_estimate(r);
    // Under 3 MiB used leaves over 1 MiB of room, so the subtraction below cannot wrap and a
    // quarter is at least the 262,144 minimum. With 1 MiB used, for example, the threshold would
    // be (4,194,304 - 1,048,576) / 4 = 786,432.
    ASSERT_LT(used, 3u << 20);
    EXPECT_EQ(r.collection_threshold, std::max((uint32_t(4u << 20) - used) / 4, 262'144u));
    EXPECT_EQ(HookStack::depth(), 0u);
}

TEST(EngineCreation, ThrownValuesOverTheHeapLimitAreOutOfMemory) {
    auto engine = create_engine(1u << 30, 0, std::make_unique<EmptyHooks>());
    ASSERT_TRUE(engine.has_value());
    const Completion r =
        enter_engine(*engine, [](korva::Agent& agent, uint32_t realm) -> Completion {
            // Declared first so that the realm stays entered both while the exception is made and
            // while it is turned into text.
            const RealmContext context(agent, realm);
            const korva::JsError e = korva::throw_exception_with_static_message(
                agent, korva::ExceptionType::RangeError,
                "Out of memory: allocation over the heap limit");
            return std::unexpected(error_to_text(agent, e.value));
        });
    ASSERT_FALSE(r.has_value());
    // The heap is nowhere near its 1 GiB limit: the kind follows from the thrown error together
    // with a limit being set, not from the memory in use.
    EXPECT_EQ(r.error().kind, ScriptError::Kind::OutOfMemory);
    // Without a limit it is an ordinary error.
    auto free = create_engine(0, 0, std::make_unique<EmptyHooks>());
    ASSERT_TRUE(free.has_value());
    const Completion f = enter_engine(*free, [](korva::Agent& agent, uint32_t realm) -> Completion {
        const RealmContext context(agent, realm);
        const korva::JsError e = korva::throw_exception_with_static_message(
            agent, korva::ExceptionType::RangeError,
            "Out of memory: allocation over the heap limit");
        return std::unexpected(error_to_text(agent, e.value));
    });
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(f.error().kind, ScriptError::Kind::Thrown);
    EXPECT_EQ(f.error().text, "RangeError: Out of memory: allocation over the heap limit");
}

TEST(ContextRuns, DeepRecursionEndsInARangeError) {
    Context c;
    // The `+ 1` after the call keeps it from being a tail call, so each level needs its own frame.
    // Unlike an interruption, this error can be caught by the script.
    EXPECT_EQ(c.run("function f(n) { return f(n + 1) + 1 } try { f(0) } catch (e) { e instanceof "
                    "RangeError ? e.message : 'other' }"),
              "text Maximum call stack size exceeded");
}

TEST(HostBytes, InvalidUtf8BecomesTheEnginesText) {
    // WTF-8 joins a high surrogate followed by a low one, and keeps a lone or reversed one as its
    // three bytes. The lossy repair replaces each byte of a surrogate, so a pair becomes six
    // U+FFFD. A cut-off sequence such as E2 82 becomes one, while C0 80 becomes two. Some literals
    // are split before "b" because it would be read as another hex digit of the escape.
    const struct {
        std::string bytes;
        std::string wtf8;   // what string_from_host_bytes stores
        std::string lossy;  // the U+FFFD repair
    } cases[] = {
        {"plain \xC3\xA9", "plain \xC3\xA9", "plain \xC3\xA9"},
        {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a\xED\xA0\xBD"
         "b",
         "a\xED\xA0\xBD"
         "b",
         "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
         "b"},
        {"\xED\xB8\x80\xED\xA0\xBD", "\xED\xB8\x80\xED\xA0\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xFF", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"x\xE2\x82", "x\xEF\xBF\xBD", "x\xEF\xBF\xBD"},
        {"\xE2\x82y", "\xEF\xBF\xBDy", "\xEF\xBF\xBDy"},
        {"\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(wtf8_from_host_bytes(k.bytes), k.wtf8) << k.bytes;
        EXPECT_EQ(utf8_lossy(k.bytes), k.lossy) << k.bytes;
    }
    // A joined pair is one code point for the script.
    Context c;
    ASSERT_FALSE(c.js->register_host_function("pair",
                                              [](std::vector<std::string>&) {
                                                  return HostReturn::text(
                                                      "\xED\xA0\xBD\xED\xB8\x80");
                                              })
                     .has_value());
    EXPECT_EQ(c.run("pair() === '\\u{1F600}' ? 'joined' : 'apart'"), "text joined");
}

TEST(ContextRuns, AnEnginePanicFailsTheEngineForGood) {
    Context c;
    // Queues a job before the failure, so that `has_jobs` turning false afterwards shows the
    // failure's effect and not an empty queue.
    c.run("(async () => { await 0 })()");
    ASSERT_TRUE(c.js->has_jobs());
    // A compiled script without executables breaks an engine invariant.
    const korva::script::CompiledScript broken;
    // Goes to the engine directly, past the context, so the error text comes back without the
    // "InternalError: " that the context's own runs put before it.
    const Completion r = run_compiled_script(c.js->engine(), broken);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, ScriptError::Kind::EngineFailure);
    const std::string text = "the engine panicked: an exported script has its own executable";
    EXPECT_EQ(r.error().text, text);
    EXPECT_TRUE(c.js->engine().failed());
    EXPECT_FALSE(c.js->has_jobs());
    // The failure is kept: later runs and calls answer with the first panic's text and do not
    // enter the engine afresh.
    EXPECT_EQ(c.run("1+1"), "internal InternalError: " + text);
    EXPECT_EQ(Context::describe(c.js->call_global("f", {})), "internal InternalError: " + text);
    // Success is an empty optional, which `value_or` turns into "", so a registration that went
    // through would fail this comparison.
    EXPECT_EQ(
        c.js->register_host_function("h", [](std::vector<std::string>&) { return HostReturn{}; })
            .value_or(""),
        "host function h: " + text);
    // A failed engine reports 0, so a reading of 0 does not show that the context has given its
    // memory back.
    EXPECT_EQ(c.js->memory_usage(), 0u);
}

}  // namespace
}  // namespace korva_embed
