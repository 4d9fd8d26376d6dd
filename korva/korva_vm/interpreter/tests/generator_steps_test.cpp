// for-of over generators, which the loop resumes as frames of its own: what
// a script sees of yields, returns, errors, closing, re-entry and nesting,
// with and without a collection at every safepoint; and which steps may be
// taken in the loop at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/builtins/generator_records.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/object/internal_get.h"

namespace korva::testing_script {
namespace {

struct GeneratorSteps : ScriptFixture {
    // Every frame the loop opened is closed again and the context stack is
    // back to the script's own.
    void expect_no_open_frames() {
        EXPECT_EQ(vm_pools(agent).frames_in_use, 0u);
        EXPECT_EQ(agent.execution_context_stack.size(), 1u);
    }
    // %GeneratorPrototype%.next of a new realm.
    Value other_realms_next() {
        const Value prototype =
            agent.heap.realms[RealmIndex{create_realm(agent)}].generator_prototype;
        auto next = Object::internal_get(agent, prototype, intrinsic_key(agent, "next"), prototype);
        if (!next) panic("the new realm's generator prototype has no next");
        return *next;
    }
};

const std::vector<Case>& stepping_cases() {
    static const std::vector<Case> cases = {
        // Values in order; next's argument is undefined; the return value is
        // not a step and the loop goes on after it.
        {"(function(){ function* g() { const x = yield 1; yield typeof x; return 9; } let s = '';"
         " for (const v of g()) s += v + ','; return s + 'after'; })()",
         "1,undefined,after"},
        // A generator that returns at once; one that has finished before the
        // loop; one that finished in an earlier loop.
        {"(function(){ function* g() {} let n = 0; for (const v of g()) n++; return n; })()", "0"},
        {"(function(){ function* g() { yield 1; } const it = g(); it.next(); it.next(); let n = 0;"
         " for (const v of it) n++; return n + ':' + it.next().done; })()",
         "0:true"},
        {"(function(){ function* g() { yield 1; yield 2; } const it = g(); let s = '';"
         " for (const v of it) s += v; for (const v of it) s += v; return s + ':' + "
         "it.next().done; })()",
         "12:true"},
        // Started by hand, then stepped by the loop from its yield.
        {"(function(){ function* g() { yield 1; yield 2; yield 3; } const it = g(); let s = '' + "
         "it.next().value;"
         " for (const v of it) s += v; return s; })()",
         "123"},
        // The generator's own stack, locals and handlers survive each yield.
        {"(function(){ function* g(a, b) { let acc = a; for (let i = 0; i < 3; i++) { acc += b; "
         "yield acc; } }"
         " let s = ''; for (const v of g(1, 10)) s += v + ' '; return s; })()",
         "11 21 31 "},
        {"(function(){ function* g() { try { yield 1; throw 'x'; } catch (e) { yield 'caught ' + "
         "e; }"
         " finally { yield 'finally'; } yield 'end'; } let s = []; try { for (const v of g()) "
         "s.push(v); }"
         " catch (e) { s.push('outer ' + e); } return s.join('|'); })()",
         "1|caught x|finally|end"},
        // Values the stepping code keeps on its stack meanwhile.
        {"(function(){ function* g() { yield 2; yield 3; } return [1, ...g(), 4].join(); })()",
         "1,2,3,4"},
        {"(function(){ function* g() { yield 'b'; yield 'c'; } const o = {p: '>', m(...a) { return "
         "this.p + a.join(''); }};"
         " return o.m('a', ...g(), 'd'); })()",
         ">abcd"},
        {"(function(){ function* g() { const o = {k: 'v'}; yield o.k; yield o['k'] + 2; } let s = "
         "'';"
         " const t = {}; for (t.x of g()) s += t.x; return s; })()",
         "vv2"},
        // A generator that calls functions, which run in the loop as well.
        {"(function(){ function sq(x) { return x * x; } function* g() { for (let i = 1; i <= 3; "
         "i++) yield sq(i); }"
         " let s = 0; for (const v of g()) s += v; return s; })()",
         "14"},
        // A throw inside the generator is caught by the loop's try; nothing
        // closes the generator, which has completed.
        {"(function(){ function* g() { yield 1; throw new TypeError('boom'); } const it = g(); let "
         "closed = 0;"
         " it.return = function() { closed++; return {}; }; let s = '';"
         " try { for (const v of it) s += v; } catch (e) { s += ' caught ' + e.message; }"
         " return s + ' closed ' + closed + ' done ' + it.next().done; })()",
         "1 caught boom closed 0 done true"},
        // ... and by a catch of the function around the loop.
        {"(function(){ function* g() { yield 1; throw 'up'; } function walk() { let n = 0; for "
         "(const v of g()) n++; return n; }"
         " try { return walk(); } catch (e) { return 'walk threw ' + e; } })()",
         "walk threw up"},
        // The generator's own catch takes its error first.
        {"(function(){ function* g() { try { throw 'in'; } catch (e) { yield 'kept ' + e; } } let "
         "s = '';"
         " try { for (const v of g()) s += v; } catch (e) { s += 'lost'; } return s; })()",
         "kept in"},
        // A break, a return and a throw from the loop body close the
        // generator once: its finally runs, its return is called once.
        {"(function(){ let log = ''; function* g() { try { yield 1; yield 2; } finally { log += "
         "'F'; } }"
         " for (const v of g()) { log += v; break; } return log; })()",
         "1F"},
        {"(function(){ let calls = 0; function* g() { yield 1; yield 2; } const it = g();"
         " it.return = function() { calls++; return {}; };"
         " function first() { for (const v of it) return v; } return first() + ':' + calls; })()",
         "1:1"},
        {"(function(){ let log = ''; function* g() { try { yield 1; } finally { log += 'F'; } }"
         " try { for (const v of g()) throw 'body'; } catch (e) { log += e; } return log; })()",
         "Fbody"},
        {"(function(){ function* g() { yield 1; yield 2; } const it = g(); for (const v of it) "
         "break;"
         " return JSON.stringify(it.next()); })()",
         "{\"done\":true}"},
        // return and throw called by the loop body between two steps.
        {"(function(){ function* g() { yield 1; yield 2; yield 3; } const it = g(); let s = '';"
         " for (const v of it) { s += v; if (v === 1) it.return(); } return s; })()",
         "1"},
        {"(function(){ function* g() { try { yield 1; } catch (e) { yield 'c' + e; } yield 'end'; "
         "} const it = g();"
         " const s = []; for (const v of it) { s.push(v); if (v === 1) "
         "s.push(it.throw('x').value); } return s.join(); })()",
         "1,cx,end"},
        // Re-entry while the generator runs.
        {"(function(){ let it; function* g() { yield 1; for (const v of it) {} } it = g();"
         " try { for (const v of it) {} } catch (e) { return e.constructor.name + ': ' + "
         "e.message; } })()",
         "TypeError: The generator is currently running"},
        {"(function(){ let it; function* g() { yield 1; it.next(); } it = g();"
         " try { for (const v of it) {} } catch (e) { return e.message; } })()",
         "The generator is currently running"},
        {"(function(){ let it; function* g() { try { it.return(); } catch (e) { yield e.message; } "
         "} it = g();"
         " let s = ''; for (const v of it) s += v; return s; })()",
         "The generator is currently running"},
        // Nested generators, each stepped in the loop.
        {"(function(){ function* inner(p) { yield p + 1; yield p + 2; }"
         " function* outer() { for (const p of ['a', 'b']) for (const x of inner(p)) yield x; }"
         " let s = []; for (const v of outer()) s.push(v); return s.join(); })()",
         "a1,a2,b1,b2"},
        {"(function(){ function* leaf(n) { for (let i = 0; i < n; i++) yield i; }"
         " function* mid(n) { for (const x of leaf(n)) yield x * 10; }"
         " function* top(n) { for (const x of mid(n)) { for (const y of leaf(2)) yield x + y; } }"
         " let s = []; for (const v of top(3)) s.push(v); return s.join(); })()",
         "0,1,10,11,20,21"},
        {"(function(){ function* inner() { try { yield 1; throw 'deep'; } finally { "
         "log.push('inner F'); } }"
         " const log = []; function* outer() { try { for (const x of inner()) yield x; } catch (e) "
         "{ yield 'outer ' + e; } }"
         " for (const v of outer()) log.push(v); return log.join('|'); })()",
         "1|inner F|outer deep"},
        // Delegation hands on the inner results; the loop reads them.
        {"(function(){ function* inner() { yield 'a'; yield 'b'; return 'r'; } function* outer() { "
         "const r = yield* inner(); yield r; }"
         " let s = ''; for (const v of outer()) s += v; return s; })()",
         "abr"},
        {"(function(){ const inner = {[Symbol.iterator]() { return this; }, i: 0,"
         " next() { return this.i++ < 2 ? {value: this.i, done: false} : {value: 'no', done: "
         "true}; }};"
         " function* outer() { yield* inner; } let s = ''; for (const v of outer()) s += v; return "
         "s; })()",
         "12"},
        {"(function(){ let reads = 0; const r = {get done() { reads++; return reads > 1; }, value: "
         "'v'};"
         " const inner = {[Symbol.iterator]() { return this; }, next() { return r; }};"
         " function* outer() { yield* inner; } let s = ''; for (const v of outer()) s += v; return "
         "s + reads; })()",
         "2"},
        {"(function(){ const r = {get done() { return false; }, get value() { throw 'bad value'; "
         "}};"
         " const inner = {[Symbol.iterator]() { return this; }, next() { return r; }};"
         " function* outer() { yield* inner; } try { for (const v of outer()) {} } catch (e) { "
         "return e; } })()",
         "bad value"},
        // A replaced next is called as it is (the general step).
        {"(function(){ function* g() { yield 1; yield 2; } const it = g(); let calls = 0; const "
         "own = it.next;"
         " it.next = function(v) { calls++; return own.call(this, v); }; let s = '';"
         " for (const v of it) s += v; return s + ':' + calls; })()",
         "12:3"},
        {"(function(){ function* g() { yield 1; } const it = g(); it.next = function() { return 5; "
         "};"
         " try { for (const v of it) {} } catch (e) { return e.constructor.name; } })()",
         "TypeError"},
        // Recursion through generators to the context limit and back.
        {"(function(){ function* rec(n) { if (n > 0) for (const x of rec(n - 1)) yield x; yield n; "
         "}"
         " let s = 0; for (const x of rec(30)) s += x; return s; })()",
         "465"},
    };
    return cases;
}

// Recursion through generators past the context limit: the step that
// would open the 3501st context takes the general path, which refuses it.
TEST_F(GeneratorSteps, RecursionThroughGeneratorsEndsAtTheContextLimit) {
    EXPECT_EQ(eval("(function(){ function* rec(n) { if (n > 0) for (const x of rec(n - 1)) yield "
                   "x; yield n; }"
                   " let e1; try { for (const x of rec(5000)) {} } catch (e) { e1 = "
                   "e.constructor.name + ': ' + e.message; }"
                   " let s = 0; for (const x of rec(100)) s += x; return e1 + ' / ' + s; })()"),
              "RangeError: Maximum call stack size exceeded / 5050");
    expect_no_open_frames();
}

TEST_F(GeneratorSteps, ForOfSeesWhatTheGeneratorDoes) {
    for (const Case& c : stepping_cases()) {
        EXPECT_EQ(eval(c.source), c.expected) << c.source;
        expect_no_open_frames();
    }
}

// The generators' stacks, the callers' stacks in the frame slots and the
// generator handles in them are traced and rewritten by every collection.
TEST_F(GeneratorSteps, CollectionsAtEverySafepointChangeNoAnswer) {
    collect_at_every_safepoint();
    for (const Case& c : stepping_cases()) {
        EXPECT_EQ(eval(c.source), c.expected) << c.source;
        expect_no_open_frames();
    }
    EXPECT_GT(agent.collection_counter, 1000u) << "the collections ran";
}

// A collection while a generator frame is open moves the generator record:
// a generator made before it dies meanwhile, so the records after it shift
// down, and the frame must follow its own.
TEST_F(GeneratorSteps, AGeneratorFrameKeepsItsGeneratorAcrossACompaction) {
    collect_at_every_safepoint();
    EXPECT_EQ(eval("(function(){ let earlier = [(function*(){})(), (function*(){})()];"
                   " function* g() { earlier = null; const junk = []; for (let i = 0; i < 50; i++) "
                   "junk.push({i});"
                   " yield junk.length; (function*(){})(); yield 'second'; }"
                   " let s = ''; for (const v of g()) s += v + ';'; return s; })()"),
              "50;second;");
    expect_no_open_frames();
}

// A host interrupt inside a generator frame passes every catch, leaves no
// frame open and completes the generator.
TEST_F(GeneratorSteps, AnInterruptInsideAGeneratorFramePassesTheCallersCatch) {
    struct Host {
        static bool interrupt(void* data) { return *static_cast<bool*>(data); }
    };
    bool interrupting = true;
    agent.host_hooks.data = &interrupting;
    agent.host_hooks.interrupt_requested = &Host::interrupt;
    EXPECT_EQ(
        eval("var it = (function*() { for (;;) { for (let i = 0; i < 1000; i++) {} yield 1; } })();"
             " (function(){ try { for (const v of it) {} } catch (e) { return 'caught'; } })()"),
        "throws Error: Script terminated: interrupted");
    EXPECT_EQ(vm_pools(agent).frames_in_use, 0u);
    interrupting = false;
    reset_termination(agent);
    EXPECT_EQ(eval("it.next().done"), "true");
    expect_no_open_frames();
}

// Which iterator entries the loop may step by resuming the generator in
// place; every other one takes the general step.
TEST_F(GeneratorSteps, OnlyASuspendedGeneratorWithTheRealmsOwnNextIsSteppedInTheLoop) {
    const Value generator = run("var it = (function*(){ yield 1; })(); it").value;
    ASSERT_EQ(generator.tag(), Tag::Generator);
    const Value own_next = run("Object.getPrototypeOf(Object.getPrototypeOf(it)).next").value;
    const Value script_next = run("(function(){ return {done: true}; })").value;
    const Value async_generator = run("(async function*(){})()").value;

    const Value other_next = other_realms_next();
    ASSERT_EQ(other_next.tag(), Tag::BuiltinFunction);
    ASSERT_FALSE(other_next.same_handle(own_next));

    auto eligible = [&](VmIteratorRecord record) {
        std::vector<VmIteratorRecord> stack;
        stack.push_back(std::move(record));
        return generator_step_eligible(stack, agent);
    };
    const uint32_t index = generator.heap_index();
    EXPECT_EQ(eligible(VmIteratorRecord::generic(generator, own_next)), index);
    EXPECT_EQ(generator_step_eligible({}, agent), 0u);
    EXPECT_EQ(eligible(VmIteratorRecord::generic(generator, script_next)), 0u);
    EXPECT_EQ(eligible(VmIteratorRecord::generic(generator, other_next)), 0u);
    EXPECT_EQ(eligible(VmIteratorRecord::generic(async_generator, own_next)), 0u);
    EXPECT_EQ(eligible(VmIteratorRecord::async_from_sync(generator, own_next)), 0u);

    // Only the top entry counts.
    {
        std::vector<VmIteratorRecord> stack;
        stack.push_back(VmIteratorRecord::generic(generator, own_next));
        stack.push_back(VmIteratorRecord::empty_slice());
        EXPECT_EQ(generator_step_eligible(stack, agent), 0u);
    }

    // A running generator is never entered again; a completed one has
    // nothing to resume.
    GeneratorRecord& record = agent.heap.generators.generators[HeapIndex<GeneratorKind>{index}];
    record.state = uint32_t(GeneratorState::Executing);
    EXPECT_EQ(eligible(VmIteratorRecord::generic(generator, own_next)), 0u);
    record.state = uint32_t(GeneratorState::SuspendedStart);

    // At most 3500 execution contexts.
    const ExecutionContext context = agent.execution_context_stack.back();
    while (agent.execution_context_stack.size() < kMaxExecutionContexts)
        push_execution_context(agent, context);
    EXPECT_EQ(eligible(VmIteratorRecord::generic(generator, own_next)), index);
    push_execution_context(agent, context);
    EXPECT_EQ(eligible(VmIteratorRecord::generic(generator, own_next)), 0u);
    while (agent.execution_context_stack.size() > 1) pop_execution_context(agent);

    EXPECT_EQ(eval("it.return(0).done"), "true");
    EXPECT_EQ(eligible(VmIteratorRecord::generic(generator, own_next)), 0u);
}

// The frame's entry and its two ends, driven directly: the caller's
// reference register waits on its reference stack while the generator runs
// and comes back at a yield and at the generator's return; the caller's
// stacks, handler base and return offset are restored.
struct GeneratorFrameEnds : GeneratorSteps {
    Value generator = Value::undefined();
    Vm vm;
    RunningCode running;

    void SetUp() override {
        generator = run("var it = (function*(){ yield 'first'; })(); it").value;
        ASSERT_EQ(generator.tag(), Tag::Generator);
        const Value next = run("it.next").value;
        const uint32_t caller = compile("0");
        ASSERT_NE(caller, 0u);
        running.handle = caller;
        running.code = executable_at(agent, caller).instructions->data();
        vm.stack = {Value::integer(7), Value::integer(8)};
        vm.iterator_stack.push_back(VmIteratorRecord::generic(generator, next));
        vm.exception_handler_stack.push_back(ExceptionHandler{});
        vm.reference = Reference::property(Value::integer(1),
                                           PropertyKey{String::from_str(agent, "x")}, false);
        vm.ip = 5;
        enter_generator_frame(agent, vm, running, generator.heap_index(), 99);
    }
    GeneratorRecord& record() {
        return agent.heap.generators.generators[HeapIndex<GeneratorKind>{generator.heap_index()}];
    }
    void expect_caller_restored() {
        ASSERT_TRUE(vm.reference.has_value());
        EXPECT_EQ(vm.reference->plain_kind(), ReferenceKind::Property);
        EXPECT_TRUE(vm.reference_stack.empty());
        ASSERT_EQ(vm.stack.size(), 2u);
        EXPECT_EQ(vm.stack[1].signed_payload(), 8);
        EXPECT_EQ(vm.exception_handler_stack.size(), 1u);
        EXPECT_EQ(vm.handler_base, 0u);
        EXPECT_EQ(vm.depth, 0u);
        EXPECT_EQ(vm.iterator_stack.size(), 1u);
        expect_no_open_frames();
    }
};

TEST_F(GeneratorFrameEnds, EntrySavesTheReferenceRegisterAndAYieldGivesItBack) {
    EXPECT_FALSE(vm.reference.has_value());
    EXPECT_EQ(vm.reference_stack.size(), 1u);
    EXPECT_EQ(vm.handler_base, 1u);
    EXPECT_EQ(vm.depth, 1u);
    EXPECT_EQ(record().state, uint32_t(GeneratorState::Executing));
    EXPECT_EQ(agent.execution_context_stack.size(), 2u);
    EXPECT_EQ(running.handle, record().executable);
    ASSERT_TRUE(vm.result.has_value());
    EXPECT_TRUE(vm.result->is_undefined());

    EXPECT_EQ(yield_from_generator_frame(agent, vm, running), 99u);
    EXPECT_EQ(vm.ip, 5u);
    expect_caller_restored();
    EXPECT_EQ(record().state, uint32_t(GeneratorState::SuspendedYield));
    // Its saved state is whole: the next step runs its code from where it was.
    vm = Vm{};
    EXPECT_EQ(eval("it.next().value"), "first");
}

TEST_F(GeneratorFrameEnds, AReturnCompletesTheGeneratorAndJumpsToTheTarget) {
    vm.result = Value::integer(3);
    ASSERT_TRUE(pop_call_frame(agent, vm, running, true));
    EXPECT_EQ(vm.ip, 99u);
    EXPECT_FALSE(vm.result.has_value());
    expect_caller_restored();
    EXPECT_EQ(vm.iterator_stack.back().kind, VmIteratorKind::GenericIterator);
    EXPECT_EQ(record().state, uint32_t(GeneratorState::Completed));
    vm = Vm{};
    EXPECT_EQ(eval("it.next().done"), "true");
}

TEST_F(GeneratorFrameEnds, AnErrorCompletesTheGeneratorWithoutAJumpAndFinishesTheEntry) {
    vm.result = Value::integer(3);
    ASSERT_TRUE(pop_call_frame(agent, vm, running, false));
    EXPECT_EQ(vm.ip, 5u);
    ASSERT_TRUE(vm.result.has_value());
    expect_caller_restored();
    EXPECT_EQ(vm.iterator_stack.back().kind, VmIteratorKind::EmptySliceIterator);
    EXPECT_EQ(record().state, uint32_t(GeneratorState::Completed));
}

// Another realm's next steps the generator through the general path with
// the same values.
TEST_F(GeneratorSteps, AnotherRealmsNextGivesTheSameValues) {
    define_global("otherNext", other_realms_next());
    EXPECT_EQ(
        eval("(function(){ function* g() { yield 1; yield 2; return 3; } const it = g(); it.next = "
             "otherNext;"
             " let s = ''; for (const v of it) s += v; return s + ':' + it.next().done; })()"),
        "12:true");
    expect_no_open_frames();
}

}  // namespace
}  // namespace korva::testing_script
