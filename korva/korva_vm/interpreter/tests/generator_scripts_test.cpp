// Generators, async functions and async generators written as module texts
// and run end to end: what a script sees of next, return and throw, of the
// job order of awaits, and of async generator requests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/script/module_compile.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {
namespace {

// Runs small module texts in a live agent and compares what each leaves in its binding `r` with an
// expected string. The constructor builds the agent and one realm and points the promise job hook
// at this fixture, so that jobs land in a queue here instead of running at once. run() takes a
// text through compile, load, link and evaluate, drains that queue and only then reads the
// outcome, because async code may still change `r` in later jobs. Compile errors, rejections and
// unsettled promises come back as text too, so a failed case shows its cause in the comparison.
struct GeneratorScriptTest : ::testing::Test {
    Agent agent;
    // Jobs not yet run, oldest first: the hook appends at the back and run_jobs takes from the
    // front.
    std::vector<Job> jobs;
    uint32_t realm = 0;
    // run() passes the address of this in its options, so it is a member and stays valid across
    // calls.
    bytecode::CompileServices services;

    GeneratorScriptTest() {
        install_object_model(agent);
        install_interpreter(agent);
        // The hook below captures nothing and finds the fixture through this pointer, so the
        // fixture must not move while the agent is in use.
        agent.host_hooks.data = this;
        // Only queues the job; running it here would let the code after an await overtake the rest
        // of the synchronous script.
        agent.host_hooks.enqueue_promise_job = [](void* data, const Job& job) {
            static_cast<GeneratorScriptTest*>(data)->jobs.push_back(job);
        };
        services.lookup_cache_for_key = [](void*, Agent& a, PropertyKey key) {
            return a.heap.lookup_caches.cache_for_key(a, key);
        };
        // The context is pushed before the realm exists and gets its realm afterwards, through
        // back(), so this order must stay.
        push_execution_context(agent, ExecutionContext{});
        realm = create_realm(agent);
        agent.execution_context_stack.back().realm = realm;
    }

    // A job may enqueue more jobs, which go to the back and run in the same loop. The bound of
    // 1000 turns a script that enqueues forever into a failure instead of a hang. A failed ASSERT
    // leaves only this function; run() goes on.
    void run_jobs() {
        for (size_t n = 0; n < 1000 && !jobs.empty(); ++n) {
            // Copied and erased before it runs, because running it can append to `jobs` and so
            // move the vector's elements.
            Job job = jobs.front();
            jobs.erase(jobs.begin());
            ASSERT_TRUE(run_job(agent, job));
        }
        ASSERT_TRUE(jobs.empty());
    }
    // Runs the module text and its jobs, then answers the text of its
    // binding `r` (or the error the body ended with).
    std::string run(std::string_view source) {
        ModuleOptions options;
        options.realm = realm;
        options.services = &services;
        auto m = compile_module(agent, String::from_str(agent, source), options);
        if (!m) return "compile error: " + std::string(m.error().front().message());
        // The state is read before any job runs, so loading must have settled at once, as it can
        // for texts that import nothing. The checks here are EXPECT because ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_EQ(promise_get_state(agent, load_requested_modules(agent, *m)).kind,
                  PromiseStateView::Kind::Fulfilled);
        EXPECT_TRUE(link_module(agent, *m));
        uint32_t p = evaluate_module(agent, *m);
        run_jobs();
        PromiseStateView state = promise_get_state(agent, p);
        // Shows only what the module body itself throws. A rejection of an async call the body
        // does not await, such as main(), does not arrive here; it shows as an `r` that lacks its
        // later parts.
        if (state.kind == PromiseStateView::Kind::Rejected) {
            Value e = state.value;
            // A script can throw any value; only objects are asked for an error message, and a
            // primitive such as 3 is turned into text directly.
            return "threw " +
                   (e.is_object() ? error_message(agent, e) : text_for_message(agent, e));
        }
        // Still possible with an empty queue, for instance after a top-level await of a promise
        // that nothing settles.
        if (state.kind == PromiseStateView::Kind::Pending) return "pending";
        auto r = ModuleEnvironment::lookup(agent, source_text_module(agent, *m).environment,
                                           String::from_str(agent, "r"));
        if (!r) return "no r";
        return text_for_message(agent, *r);
    }
};

// Job order, traced for "ss|1c32": both calls of f add 's' and the body adds '|' before any job
// runs. The await of 1 and the await of the rejected promise each need one job, giving '1' and
// 'c3'. The thenable needs one job to call its then and another to resume f, so '2' comes last.
TEST_F(GeneratorScriptTest, WhatModuleTextsSee) {
    struct Case {
        const char* what;
        // Adjacent literals join without a newline, so statements need their semicolons and a line
        // comment would swallow the rest of the text.
        const char* source;
        // Values and done flags run together. In the first case next(9) starts the generator and
        // its argument is dropped, giving 1 and false; next(5) makes x 5 and yields 10; then come
        // 7 and true, and undefined and true.
        const char* expected;
    } cases[] = {
        {"next from yield to yield",
         "function* g() { const x = yield 1; yield x * 2; return 7; }"
         "const it = g(); const a = it.next(9); const b = it.next(5); const c = it.next(); const d "
         "= it.next();"
         "export const r = '' + a.value + a.done + b.value + c.value + c.done + d.value + d.done;",
         "1false107trueundefinedtrue"},
        {"return mid-way runs the finally code",
         "let log = ''; function* g() { try { yield 1; yield 2; } finally { log += 'f'; } }"
         "const it = g(); it.next(); const a = it.return(5); const b = it.next();"
         "export const r = log + a.value + a.done + b.value + b.done;",
         "f5trueundefinedtrue"},
        {"a finally that yields answers the return",
         "function* g() { try { yield 1; } finally { yield 2; } }"
         "const it = g(); it.next(); const a = it.return(5); const b = it.next();"
         "export const r = '' + a.value + a.done + b.value + b.done;",
         "2false5true"},
        {"throw into a catching generator",
         "function* g() { try { yield 1; } catch (e) { yield e + 1; } return 9; }"
         "const it = g(); it.next(); const a = it.throw(4); const b = it.next();"
         "export const r = '' + a.value + a.done + b.value + b.done;",
         "5false9true"},
        {"throw into a generator that does not catch",
         "function* g() { yield 1; } const it = g(); it.next(); let m = '';"
         "try { it.throw(3); } catch (e) { m = 'caught' + e; }"
         "export const r = m + it.next().done;",
         "caught3true"},
        {"re-entry",
         "let it; function* g() { try { it.next(); } catch (e) { yield e.message; } }"
         "it = g(); export const r = it.next().value;",
         "The generator is currently running"},
        {"return and throw before the start",
         "function* g() { throw 1; } const a = g().return(7); const it = g(); let m = '';"
         "try { it.throw(2); } catch (e) { m += e; }"
         "export const r = '' + a.value + a.done + m + it.next().done;",
         "7true2true"},
        {"next on something else",
         "function* g() {} const next = g().next; let m = '';"
         "try { next(); } catch (e) { m = e.message; } export const r = m;",
         "Generator expected"},
        {"awaits resume in job order",
         "let r = ''; async function f(v) { r += 's'; const x = await v; r += x; }"
         "async function thrower() { throw 3; }"
         "async function h() { try { await thrower(); } catch (e) { r += 'c' + e; } }"
         "function* thenable() {} async function then(resolve) { resolve(2); } thenable.then = "
         "then;"
         "f(1); f(thenable); h(); r += '|'; export { r };",
         "ss|1c32"},
        {"async generator requests",
         "async function* ag() { const x = yield 1; yield await x; return 3; }"
         "let r = ''; async function main() { const it = ag(); const p1 = it.next(); const p2 = "
         "it.next(20);"
         "const p3 = it.next(); const p4 = it.next(); let v = await p1; r += v.value + ':' + "
         "v.done + ' ';"
         "v = await p2; r += v.value + ':' + v.done + ' '; v = await p3; r += v.value + ':' + "
         "v.done + ' ';"
         "v = await p4; r += v.value + ':' + v.done; } main(); export { r };",
         "1:false 20:false 3:true undefined:true"},
        {"async generator return with finally code, and a caught await",
         "let r = ''; async function thrower() { throw 3; }"
         "async function* ag() { try { yield 1; } finally { r += 'f'; } }"
         "async function* caught() { try { await thrower(); } catch (e) { yield e; } }"
         "async function main() { const it = ag(); const a = await it.next(); const b = await "
         "it.return(5);"
         "const c = await it.next(); const d = await caught().next();"
         "r += a.value + '' + b.value + b.done + c.done + d.value; } main(); export { r };",
         "f15truetrue3"},
        {"for-of over a generator: a break closes it",
         "let r = ''; function* g() { try { yield 1; yield 2; } finally { r += 'f'; } }"
         "for (const x of g()) { r += x; break; } export { r };",
         "1f"},
        {"yield* hands values both ways",
         "function* inner() { const x = yield 1; return x + 1; } function* outer() { const y = "
         "yield* inner(); yield y; }"
         "const it = outer(); const a = it.next(); const b = it.next(5); export const r = '' + "
         "a.value + b.value;",
         "16"},
        {"yield* over an iterator without throw closes it",
         "let r = ''; function* inner() { try { yield 1; } finally { r += 'closed '; } }"
         "function* outer() { const i = inner(); i.throw = undefined; yield* i; }"
         "const o = outer(); o.next(); try { o.throw(9); } catch (e) { r += e.message; } export { "
         "r };",
         "closed iterator does not have a throw method"},
        {"for await over a synchronous iterator of promises",
         "let r = ''; async function one() { return 1; } function* g() { yield one(); yield 2; }"
         "async function main() { try { for await (const x of g()) r += x; } catch (e) { r += "
         "e.message; } }"
         "main(); export { r };",
         "12"},
        {"for await over an async generator that delegates to a synchronous one",
         "let r = ''; async function one() { return 1; } function* s() { yield one(); yield 2; }"
         "async function* ag() { yield* s(); yield 3; }"
         "async function main() { for await (const x of ag()) r += x; } main(); export { r };",
         "123"},
        {"for await: a rejected value closes the synchronous iterator",
         "let r = ''; async function thrower() { throw 3; }"
         "function* g() { try { yield thrower(); } finally { r += 'f'; } }"
         "async function main() { try { for await (const x of g()) { r += x; } } catch (e) { r += "
         "'c' + e; } }"
         "main(); export { r };",
         "fc3"},
        {"for await over an array of a promise and a value",
         "let r = ''; async function main() { for await (const x of [Promise.resolve(1), 2]) r += "
         "x; }"
         "main(); export { r };",
         "12"},
        {"async generator throw before the start",
         "let r = ''; async function* ag() { r += 'ran'; }"
         "async function main() { const it = ag(); try { await it.throw(4); } catch (e) { r += e; }"
         "const n = await it.next(); r += n.done; } main(); export { r };",
         "4true"},
    };
    // All cases share one agent and realm, so a change to a built-in object would reach later
    // cases, while top-level names such as `g` and `r` belong to each module. EXPECT lets the
    // remaining cases run after a mismatch.
    for (const Case& c : cases) EXPECT_EQ(run(c.source), c.expected) << c.what;
}

}  // namespace
}  // namespace korva
