// Promise, its statics, then/catch/finally and the combinators as scripts
// use them. Each case runs a script in a fresh realm, runs the job queue
// dry, then reads the global `out` the script's callbacks wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

// Arrays are not iterable yet: `iter(a)` walks one. `settle(p)` records how p settles: "f:<value>"
// or "r:<reason>" (an error's message for an error), appended to `out` in job order.
constexpr std::string_view kPromiseScriptsPrelude =
    "var out = '';\n"
    "var text = function(v) { return v instanceof Error ? v.constructor.name + ':' + v.message : "
    "'' + v; };\n"
    "var iter = function(a) { var i = 0; var it = {next: function() {"
    " return i < a.length ? {done: false, value: a[i++]} : {done: true}; }};"
    " it[Symbol.iterator] = function() { return it; }; return it; };\n"
    "var list = function(a) { var s = ''; for (var i = 0; i < a.length; i++) s += (i ? ',' : '') + "
    "a[i]; return s; };\n"
    "var settle = function(p, tag) { p.then(function(v) { out += (tag || '') + 'f:' + text(v) + "
    "';'; },"
    " function(e) { out += (tag || '') + 'r:' + text(e) + ';'; }); };\n";

// A fresh realm whose host queues promise jobs for the test to run.
struct PromiseRealm : ScriptFixture {
    // Filled by the host hook in the order the engine queues jobs, and emptied by drain.
    std::vector<Job> jobs;
    // Run each job with an empty execution-context stack, as a host that
    // keeps no context of its own between runs does.
    bool bare_jobs = false;

    // The hook is a plain function pointer, so the realm travels through `data`. Since that is the
    // address of this object, the object must stay where it is for as long as the agent can queue
    // jobs.
    PromiseRealm() {
        agent.host_hooks.data = this;
        agent.host_hooks.enqueue_promise_job = [](void* data, const Job& job) {
            static_cast<PromiseRealm*>(data)->jobs.push_back(job);
        };
    }
    // Gives the inherited virtual a body, so that a realm can be created as an ordinary local
    // object inside a test, one for each script, instead of being run by gtest itself.
    void TestBody() override {}

    // Runs jobs until none is left (a bounded number of turns).
    void drain() {
        // Each turn takes the whole queue and runs it in order; jobs queued meanwhile land in
        // `jobs` and wait for the next turn, which keeps the queue first in, first out. The limit
        // of 100 turns makes a script that queues jobs endlessly fail the check below instead of
        // hanging the test.
        for (int turn = 0; turn < 100 && !jobs.empty(); ++turn) {
            std::vector<Job> now = std::move(jobs);
            jobs.clear();
            for (const Job& j : now) {
                // `kept` starts empty, so the first swap parks the agent's contexts in it and
                // leaves the agent with none. The second swap puts them back.
                ExecutionContextStack kept;
                if (bare_jobs) std::swap(kept, agent.execution_context_stack);
                // The outcome is stored and asserted only after the second swap. ASSERT_TRUE
                // returns from drain on failure, and asserting earlier would leave the agent
                // without its contexts.
                const bool ran = bool(run_job(agent, j));
                if (bare_jobs) std::swap(kept, agent.execution_context_stack);
                ASSERT_TRUE(ran);
            }
        }
        EXPECT_TRUE(jobs.empty()) << "the job queue does not run dry";
    }

    // The script's completion (or thrown error), then `out` after the jobs.
    std::string settled(std::string_view source) {
        // Prelude and source run as one script, so the completion is that of the source's last
        // expression. Many cases end in `0` to give a fixed text. It is taken before any job runs,
        // so callbacks show up only in `out`: `settle(Promise.reject(5)); 0` gives "0 | r:5;".
        // When the source throws, the prelude has already set `out`, and the part after the bar is
        // whatever was written up to then.
        const std::string completion =
            eval(std::string(kPromiseScriptsPrelude) + std::string(source));
        drain();
        return completion + " | " + eval("out");
    }
};

struct PromiseScripts : ::testing::Test {
    void expect_cases(std::initializer_list<Case> cases, bool bare_jobs = false) {
        for (const Case& c : cases) {
            // Created anew inside the loop, so that globals, replaced builtins such as
            // Promise.resolve and leftover jobs of one case cannot reach the next.
            PromiseRealm fresh;
            fresh.bare_jobs = bare_jobs;
            EXPECT_EQ(fresh.settled(c.source), c.expected) << c.source;
        }
    }
};

// The first call of either resolving function decides. After res(1) the thrown 'late' is dropped
// and the result is f:1, and after rej(2) the call res(3) changes nothing. An executor that throws
// before calling either one rejects the promise with the thrown error.
TEST_F(PromiseScripts, ConstructorAndExecutor) {
    // The two Reflect.construct cases fix the order of the checks: with a foreign new target, a
    // bad executor is reported first, and the subclassing error appears only once the executor is
    // callable. The `log` case reads its variable straight after `new`, so it also needs the
    // executor to run before the constructor returns.
    expect_cases({
        {"settle(new Promise(function(res) { res(1); throw new Error('late'); })); 0", "0 | f:1;"},
        {"settle(new Promise(function() { throw new TypeError('boom'); })); 0",
         "0 | r:TypeError:boom;"},
        {"settle(new Promise(function(res, rej) { rej(2); res(3); })); 0", "0 | r:2;"},
        {"var d = Promise.withResolvers(); d.resolve(d.promise); settle(d.promise); 0",
         "0 | r:TypeError:Tried to resolve a promise with itself.;"},
        {"Promise()", "throws TypeError: Promise Constructor requires 'new' | "},
        {"new Promise(1)", "throws TypeError: Not a callable value | "},
        {"Reflect.construct(Promise, [1], function() {})",
         "throws TypeError: Not a callable value | "},
        {"Reflect.construct(Promise, [function() {}], function() {})",
         "throws Error: Promise subclassing is not supported | "},
        {"var log = ''; new Promise(function(res, rej) { log = typeof res + typeof rej + "
         "res.length; }); log",
         "functionfunction1 | "},
        {"Object.getPrototypeOf(new Promise(function() {})) === Promise.prototype", "true | "},
    });
}

// Receivers fall into two groups. Values that are not constructors, such as 1, {} and undefined,
// give a TypeError, while a plain function is a constructor but not Promise and gives the
// subclassing error. Both are thrown to the caller at once and not delivered as a rejected
// promise, so they appear before the bar.
TEST_F(PromiseScripts, ResolveRejectTryAndWithResolvers) {
    // Promise.resolve and Promise.try hand back a promise they are given instead of wrapping it,
    // hence the identity checks. In the last case the completion lists the keys in creation order,
    // and r.reject(8) comes too late to replace 7.
    expect_cases({
        {"var p = Promise.resolve(1); (Promise.resolve(p) === p) + ''", "true | "},
        {"settle(Promise.resolve({then: function(r) { r('t'); }})); 0", "0 | f:t;"},
        {"settle(Promise.reject(5)); 0", "0 | r:5;"},
        {"Promise.resolve.call(1, 2)",
         "throws TypeError: Expected the this value to be a constructor. | "},
        {"Promise.reject.call({}, 2)",
         "throws TypeError: Expected the this value to be a constructor. | "},
        {"Promise.reject.call(function() {}, 2)",
         "throws Error: Promise subclassing is not supported | "},
        {"Promise.race.call(undefined, iter([]))",
         "throws TypeError: Expected the this value to be a constructor. | "},
        {"var p = Promise.resolve(1); (Promise.try(function() { return p; }) === p) + ''",
         "true | "},
        {"settle(Promise.try(function(a, b) { return a + b; }, 2, 3)); 0", "0 | f:5;"},
        {"settle(Promise.try(function() { throw new RangeError('x'); })); 0",
         "0 | r:RangeError:x;"},
        {"Promise.try.call(1, function() {})",
         "throws TypeError: Expected the this value to be a constructor. | "},
        {"Promise.try.call(function F() {}, function() {})",
         "throws Error: Promise subclassing is not supported | "},
        {"Promise.withResolvers.call({})",
         "throws TypeError: Expected the this value to be a constructor. | "},
        {"var r = Promise.withResolvers(); settle(r.promise); r.resolve(7); r.reject(8); "
         "list(Object.keys(r))",
         "promise,resolve,reject | f:7;"},
    });
}

// A thenable's then gets a resolving pair of its own: the first call of
// either function decides, and a throw after it changes nothing.
TEST_F(PromiseScripts, ThenableResolvingPairs) {
    // In the t2 case r(t2) uses up the pair although t2 has not settled yet, so the throw of
    // 'outer' is ignored and 'inner' arrives in a later job. The getter case counts reads of
    // `then`: it is read once, during Promise.resolve, so the completion is already 1. The job
    // calls the function obtained then; a second read would make it f:2.
    expect_cases({
        {"settle(Promise.resolve({then: function(r) { r(1); throw 2; }})); 0", "0 | f:1;"},
        {"var t2 = {then: function(r) { r('inner'); }};"
         "settle(Promise.resolve({then: function(r) { r(t2); throw 'outer'; }})); 0",
         "0 | f:inner;"},
        {"settle(Promise.resolve({then: function(r) { r(1); r(2); }})); 0", "0 | f:1;"},
        {"settle(Promise.resolve({then: function(r, j) { j(3); throw 4; }})); 0", "0 | r:3;"},
        {"settle(Promise.resolve({then: function() { throw 5; }})); 0", "0 | r:5;"},
        {"var n = 0; var t = {get then() { n++; return function(r) { r(n); }; }}; "
         "settle(Promise.resolve(t)); n",
         "1 | f:1;"},
    });
}

// `catch` works by calling the receiver's own `then` with the handler as second argument, so a
// stub that returns `b` gives back g. Handlers that are not callable let the settlement through
// unchanged, which is why the rejection 3 and the value 4 reach `settle` as they were.
TEST_F(PromiseScripts, ThenCatchAndFinally) {
    // A `finally` callback leaves the original outcome in place (f:1, r:2) unless it throws (r:9)
    // or returns a promise that rejects (r:8). In the case that sets n, the completion is still 0
    // because n is read before the callback's job has run. A replaced `constructor` does not
    // change what `then` creates, but a null one makes `finally` throw.
    expect_cases({
        {"Promise.prototype.then.call({}, function() {})",
         "throws TypeError: 'this' is not a promise | "},
        {"Promise.prototype.finally.call(1)", "throws TypeError: 'this' is not an Object | "},
        {"var g = function() {}; (Promise.prototype.catch.call({then: function(a, b) { return b; "
         "}}, g) === g) + ''",
         "true | "},
        {"settle(Promise.resolve(1).then(function(v) { throw v + 1; })); 0", "0 | r:2;"},
        {"settle(Promise.resolve(1).then(function(v) { return {then: function(r) { r(v + 10); }}; "
         "})); 0",
         "0 | f:11;"},
        {"settle(Promise.reject(3).then(undefined, undefined)); settle(Promise.resolve(4).then(1, "
         "null)); 0",
         "0 | r:3;f:4;"},
        {"settle(Promise.reject(3).catch(function(e) { return e * 2; })); 0", "0 | f:6;"},
        {"var n = 0; settle(Promise.resolve(1).finally(function() { n = arguments.length + 10; "
         "})); n",
         "0 | f:1;"},
        {"settle(Promise.reject(2).finally(function() { out += 'fin;'; })); 0", "0 | fin;r:2;"},
        {"settle(Promise.resolve(1).finally(function() { throw 9; })); 0", "0 | r:9;"},
        {"settle(Promise.resolve(1).finally(function() { return Promise.reject(8); })); 0",
         "0 | r:8;"},
        {"settle(Promise.resolve(1).finally(1)); 0", "0 | f:1;"},
        {"var p = Promise.resolve(1); p.constructor = function() {}; (p.then(function() {}) "
         "instanceof Promise) + ''",
         "true | "},
        {"var p = Promise.resolve(1); p.constructor = null; p.finally(function() {})",
         "throws TypeError: constructor property value is not an object | "},
        // Reactions run in registration order, one job each.
        {"var p = Promise.resolve(0); p.then(function() { out += 'a'; }); p.then(function() { out "
         "+= 'b'; });"
         "Promise.resolve().then(function() { out += 'c'; }); 0",
         "0 | abc"},
    });
}

// Results are stored by input position and not by time of settling: d.promise settles after its
// neighbours and still gives 1,2,3. An empty input settles without waiting for any element, `all`
// with a real empty array. One rejection is enough to reject `all`, here with 4, although the
// other element is fulfilled.
TEST_F(PromiseScripts, AllAndAllSettled) {
    // The allSettled case joins the key names to the values, so it checks the shape and key order
    // of both kinds of entry: status then value for a fulfilled element, status then reason for a
    // rejected one.
    expect_cases({
        {"settle(Promise.all(iter([])).then(function(v) { return (v instanceof Array) + ':' + "
         "v.length; })); 0",
         "0 | f:true:0;"},
        {"var d = Promise.withResolvers(); settle(Promise.all(iter([1, d.promise, "
         "3])).then(function(v) { return list(v); }));"
         "d.resolve(2); 0",
         "0 | f:1,2,3;"},
        {"var d = Promise.withResolvers(); settle(Promise.all(iter([d.promise, "
         "Promise.reject(4)]))); d.resolve(1); 0",
         "0 | r:4;"},
        {"settle(Promise.allSettled(iter([])).then(function(v) { return v.length; })); 0",
         "0 | f:0;"},
        {"settle(Promise.allSettled(iter([Promise.resolve(1), "
         "Promise.reject(2)])).then(function(v) {"
         " return list(Object.keys(v[0])) + '=' + v[0].status + v[0].value + ',' + "
         "list(Object.keys(v[1])) + '='"
         " + v[1].status + v[1].reason; })); 0",
         "0 | f:status,value=fulfilled1,status,reason=rejected2;"},
        {"Promise.all.call(function() {}, iter([]))",
         "throws Error: Promise subclassing is not supported | "},
        // A then of the input promise is not asked.
        {"var p = Promise.resolve(5); p.then = function() { out += 'own then;'; };"
         "settle(Promise.all(iter([p])).then(function(v) { return v[0]; })); 0",
         "0 | f:5;"},
    });
}

// Once the receiver is accepted, errors met while setting up or walking the input become a
// rejection of the returned promise. That is why every completion here is 0 and the error text
// stands after the bar.
TEST_F(PromiseScripts, CombinatorErrorsRejectAndClose) {
    // Scripts that replace Promise.resolve put it back as soon as the combinator returns, because
    // the combinator looks it up during the call. In the race case the replacement throws in the
    // middle of the walk, so the iterator's `return` is called at once; 'closed;' is therefore
    // written before the job that reports the rejection.
    expect_cases({
        {"settle(Promise.all(1)); 0", "0 | r:TypeError:Iterator method cannot be undefined;"},
        {"var old = Promise.resolve; Promise.resolve = 1; var p = Promise.all(iter([])); "
         "Promise.resolve = old; settle(p); 0",
         "0 | r:TypeError:Resolve function is not callable;"},
        {"var it = {}; it[Symbol.iterator] = function() { return {next: function() { return {done: "
         "false, value: 1}; },"
         " return: function() { out += 'closed;'; return {}; }}; };"
         "var old = Promise.resolve; Promise.resolve = function() { throw new Error('r'); };"
         "var p = Promise.race(it); Promise.resolve = old; settle(p); 0",
         "0 | closed;r:Error:r;"},
        {"var it = {}; it[Symbol.iterator] = function() { return {next: function() { return 1; }}; "
         "};"
         "settle(Promise.any(it)); 0",
         "0 | r:TypeError:The iterator result was not an object;"},
    });
}

// When no element fulfils, `any` rejects with an AggregateError whose `errors` follow the input
// order. `errors` is not enumerable, so the empty case reads true:0:0. These results show as f:
// because the catch handler returns a value. A race over nothing never settles and queues no job,
// so only 'end;' is written and the queue still runs dry.
TEST_F(PromiseScripts, AnyAndRace) {
    // In the race between d.promise and Promise.resolve(2), the second element wins despite its
    // position: it is already fulfilled, so its reaction is queued while race walks the input,
    // whereas d.promise queues its own only when d.resolve(1) runs afterwards.
    expect_cases({
        {"settle(Promise.any(iter([])).catch(function(e) { return (e instanceof AggregateError) + "
         "':' + e.errors.length"
         " + ':' + Object.keys(e).length; })); 0",
         "0 | f:true:0:0;"},
        {"settle(Promise.any(iter([Promise.reject(1), Promise.reject(2)])).catch(function(e) { "
         "return list(e.errors); }));"
         " 0",
         "0 | f:1,2;"},
        {"var d = Promise.withResolvers(); settle(Promise.any(iter([d.promise, "
         "Promise.resolve(3)]))); d.reject(1); 0",
         "0 | f:3;"},
        {"settle(Promise.race(iter([]))); out += 'end;'; 0", "0 | end;"},
        {"var d = Promise.withResolvers(); settle(Promise.race(iter([d.promise, "
         "Promise.resolve(2)]))); d.resolve(1); 0",
         "0 | f:2;"},
        {"var d = Promise.withResolvers(); settle(Promise.race(iter([d.promise, new "
         "Promise(function() {})])));"
         "d.reject(7); 0",
         "0 | r:7;"},
    });
}

// Calling `next` on a wrong receiver differs between the two kinds: the plain generator throws to
// the caller, while the async one returns a promise rejected with the TypeError. For the plain
// generator, return(5) runs the finally block before it answers, so `log` already holds 'fin' when
// the completion is built.
TEST_F(PromiseScripts, GeneratorsAndAsyncGenerators) {
    // The async cases make all their requests before any job runs, so the generator has to queue
    // them and answer in order: 1, 2, then done. In the return(5) case 'fin;' precedes 'af:1;'
    // because the value 1 still passes through two reactions, the one picking r.value and the one
    // in `settle`, while the waiting return request already resumes the generator.
    expect_cases({
        {"var log = ''; var g = function*() { try { yield 1; } finally { log += 'fin'; } }; var it "
         "= g(); it.next();"
         "var r = it.return(5); log + ':' + r.value + r.done + ':' + it.next().done",
         "fin:5true:true | "},
        {"var g = function*() { yield 1; }; g.prototype.next.call({})",
         "throws TypeError: Generator expected | "},
        {"var g = async function*() { yield 1; yield 2; }; var it = g();"
         "settle(it.next().then(function(r) { return r.value; }), 'a');"
         "settle(it.next().then(function(r) { return r.value; }), 'b');"
         "settle(it.next().then(function(r) { return r.done; }), 'c'); 0",
         "0 | af:1;bf:2;cf:true;"},
        {"var g = async function*() { try { yield 1; } finally { out += 'fin;'; } }; var it = g();"
         "settle(it.next().then(function(r) { return r.value; }), 'a');"
         "settle(it.return(5).then(function(r) { return r.value + ':' + r.done; }), 'b'); 0",
         "0 | fin;af:1;bf:5:true;"},
        {"var g = async function*() {}; settle(g.prototype.next.call({})); 0",
         "0 | r:TypeError:Not an async generator object;"},
    });
}

// Jobs that resume an async generator enter its realm, and the jobs of a
// combinator's elements enter the combinator's, so neither needs a context
// that the host keeps.
TEST_F(PromiseScripts, JobsRunWithoutAHostContext) {
    // The final `true` turns on bare_jobs, so drain gives each job an empty context stack; the
    // script itself still runs with the normal one. The awaits make the generator resume from jobs
    // instead of from the script's own calls to next.
    expect_cases(
        {
            {"var g = async function*() { await 0; yield 1; await 0; yield 2; }; var it = g();"
             "settle(it.next().then(function(r) { return r.value; }), 'a');"
             "settle(it.next().then(function(r) { return r.value; }), 'b');"
             "settle(it.next().then(function(r) { return r.done; }), 'c'); 0",
             "0 | af:1;bf:2;cf:true;"},
            {"settle(Promise.allSettled(iter([Promise.resolve(1)])).then(function(v) { return "
             "v[0].status; })); 0",
             "0 | f:fulfilled;"},
            {"settle(Promise.any(iter([Promise.reject(1)])).catch(function(e) { return "
             "e.errors.length; })); 0",
             "0 | f:1;"},
            // A reaction without a handler settles its derived promise in
            // the realm that promise was made in: a promise that waits on it
            // through its resolving functions finds a context to queue in.
            {"settle(Promise.resolve().then(function() { return Promise.resolve(5).then().then(); "
             "})); 0",
             "0 | f:5;"},
            {"settle(Promise.resolve().then(function() { return Promise.reject(3).then(); })); 0",
             "0 | r:3;"},
            {"settle(Promise.resolve().then(function() { return "
             "Promise.race(iter([Promise.resolve(7)])); })); 0",
             "0 | f:7;"},
        },
        true);
}

// A stop inside a reaction is the job's answer, even though the handler's
// error became the rejection of the derived promise.
TEST_F(PromiseScripts, AStopInsideAJobIsItsAnswer) {
    PromiseRealm realm;
    // Static so that the hook, a lambda without captures, can read it. It is set to false again
    // below because a static keeps its value if the test is run more than once in a process.
    static bool stop = false;
    stop = false;
    realm.agent.host_hooks.interrupt_requested = [](void*) { return stop; };
    EXPECT_EQ(
        realm.eval("var looped = 0; Promise.resolve().then(function() { for (;;) looped++; }); 0"),
        "0");
    // The promise is already fulfilled when `then` is called, so its reaction is queued during the
    // script and the endless loop has not started yet.
    ASSERT_EQ(realm.jobs.size(), 1u);
    // Raised only now, so that the script finishes normally and the stop is met by the loop inside
    // the job. Without it the loop would never end.
    stop = true;
    // Copied, because clearing the queue destroys the element that front() refers to.
    const Job job = realm.jobs.front();
    realm.jobs.clear();
    // Called directly and not through drain, which asserts that every job succeeds.
    JsResult<> ran = run_job(realm.agent, job);
    ASSERT_FALSE(ran);
    EXPECT_EQ(error_message(realm.agent, ran.error().value), "Script terminated: interrupted");
}

// The element reactions hold their group through a collection.
TEST_F(PromiseScripts, GroupsSurviveCollections) {
    PromiseRealm realm;
    // Switched on before the script runs, so collections happen both while the combinators build
    // their groups and while the jobs run. Anything reachable only from a waiting reaction is lost
    // if that reaction does not keep it alive.
    realm.collect_at_every_safepoint();
    // ds[1] is resolved first. allSettled waits for that element alone and reports b first, while
    // `all` also needs ds[0] and then lists the values by input position, giving a,b even though b
    // arrived earlier.
    EXPECT_EQ(realm.settled("var ds = [Promise.withResolvers(), Promise.withResolvers()];"
                            "settle(Promise.all(iter([ds[0].promise, "
                            "ds[1].promise])).then(function(v) { return list(v); }));"
                            "settle(Promise.allSettled(iter([ds[1].promise])).then(function(v) { "
                            "return v[0].value; }));"
                            "ds[1].resolve('b'); ds[0].resolve('a'); 0"),
              "0 | f:b;f:a,b;");
}

}  // namespace
}  // namespace korva
