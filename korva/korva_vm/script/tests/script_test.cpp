// Scripts run end to end: compiled from source text, their global
// declarations instantiated, and evaluated in a realm.
#include <gtest/gtest.h>

#include <pthread.h>

#include <string>

#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

struct ScriptTest : ::testing::Test, Engine {};

TEST_F(ScriptTest, CompletionValues) {
    const struct {
        const char* source;
        const char* completion;
    } cases[] = {
        {"", "undefined"},
        {"1 + 2", "3"},
        {"'use strict'", "'use strict'"},
        {"'use strict'; 'other'", "'other'"},
        {"'a'; 'b'; 7", "7"},
        {"var x = 5; x", "5"},
        {"let y = 2; const z = 3; y * z", "6"},
        {"function f() { return 1; } function f() { return 2; } f()", "2"},
        {"g(); function g() { return 'hoisted'; }", "'hoisted'"},
        {"var n = 0; for (var i = 0; i < 10; i++) n += i; n", "45"},
        {"throw 5", "throws 5"},
        {"try { throw 1 } catch (e) { e + 1 }", "2"},
        {"undeclared", "throws ReferenceError: undeclared is not defined"},
        {"let q; let q;", "throws SyntaxError: Identifier `q` has already been declared"},
        // Instructions run out of line inside a function called in the
        // loop read the function's own tables, not its caller's.
        {"function t() { return typeof globalThis; } t()", "'object'"},
        {"function s(x) { switch (x) { case 1: return 'one'; case 2: return 'two'; } return "
         "'none'; } s(2) + s(3)",
         "'twonone'"},
    };
    for (const auto& c : cases) {
        Engine fresh;
        EXPECT_EQ(fresh.run(c.source), c.completion) << c.source;
    }
}

TEST_F(ScriptTest, ASyntaxErrorCarriesTheFirstDiagnostic) {
    const std::string r = run("a b");
    EXPECT_EQ(r.rfind("throws SyntaxError: ", 0), 0u) << r;
    auto compiled = compile_script(agent, "a b", realm);
    ASSERT_FALSE(compiled.has_value());
    EXPECT_EQ("throws " + syntax_error_text(compiled.error()), r);
    EXPECT_EQ(syntax_error_text({}), "SyntaxError: invalid script");
}

TEST_F(ScriptTest, UseStrictMakesTheScriptStrictUnlessWrittenWithAnEscape) {
    EXPECT_EQ(run("'use strict'; undeclared_1 = 1"),
              "throws ReferenceError: Cannot assign to undeclared variable 'undeclared_1'.");
    EXPECT_EQ(run("'use\\x20strict'; undeclared_2 = 2; undeclared_2"), "2");
}

// Runs `body` on a thread with a 256 MiB stack: the compiler recurses once
// per nesting level, and sanitizer builds make every frame several times
// larger than the script threads' 8 MiB were sized for.
template <class Body>
void on_large_stack(Body body) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, size_t(256) << 20), 0);
    pthread_t thread;
    auto run = [](void* data) -> void* {
        (*static_cast<Body*>(data))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_F(ScriptTest, NestingPastTheLimitIsASyntaxError) {
    on_large_stack([this] {
        EXPECT_EQ(run(std::string(3000, '[')),
                  "throws SyntaxError: Source text nests too deeply to be parsed");
        std::string deep = std::string(2999, '(') + "1" + std::string(2999, ')');
        EXPECT_EQ(run(deep), "1");
    });
}

TEST_F(ScriptTest, DeclarationsBecomeGlobalBindingsOfTheirKinds) {
    EXPECT_EQ(run("var v = 1; function fn() {} let l = 2; const c = 3;"), "undefined");
    for (const char* name : {"v", "fn"}) {
        auto d = global_property(name);
        ASSERT_TRUE(d.has_value()) << name;
        EXPECT_FALSE(d->configurable) << name;  // script declarations cannot be deleted
        EXPECT_TRUE(d->enumerable) << name;
    }
    for (const char* name : {"l", "c"}) EXPECT_FALSE(global_property(name).has_value()) << name;
    EXPECT_EQ(run("l + c"), "5");
    EXPECT_EQ(run("c = 4"), "throws TypeError: invalid assignment to const 'c'");
    EXPECT_EQ(run("typeof fn.prototype"), "'object'");
    EXPECT_EQ(run("fn.prototype.constructor === fn"), "true");
}

// A declared function's "length" past what its record keeps in a byte:
// declarations of a script, of an eval and of the Function constructor.
TEST_F(ScriptTest, DeclaredFunctionsKeepLongParameterCounts) {
    EXPECT_EQ(run("var ps = []; for (var i = 0; i < 300; i++) ps.push('a' + i); var list ="
                  " ps.join(); eval('function e(' + list + ') {}');"
                  " var g = Function(list, ''); e.length + ':' + g.length + ':' +"
                  " Reflect.ownKeys(e).join() + ':' + (e.prototype.constructor === e)"),
              "'300:300:length,name,prototype:true'");
    std::string params;
    for (int i = 0; i < 256; ++i) params += (i ? ",p" : "p") + std::to_string(i);
    EXPECT_EQ(run("function d(" + params + ") {} d.length"), "256");
    EXPECT_EQ(run("function d255(" + params.substr(0, params.rfind(',')) + ") {} d255.length"),
              "255");
}

TEST_F(ScriptTest, ConflictsWithEarlierDeclarationsStopTheWholeScript) {
    const struct {
        const char* first;
        const char* second;
        const char* error;
    } cases[] = {
        {"var x;", "let x;", "SyntaxError: Redeclaration of restricted global property 'x'."},
        {"let y;", "var y;", "SyntaxError: Redeclaration of lexical binding 'y'."},
        {"let w;", "let w;", "SyntaxError: Redeclaration of restricted global property 'w'."},
        {"function h() {}", "const h = 1;",
         "SyntaxError: Redeclaration of restricted global property 'h'."},
        {"", "let undefined;",
         "SyntaxError: Redeclaration of restricted global property 'undefined'."},
        {"", "function NaN() {}", "TypeError: Cannot declare of global function 'NaN'."},
        {"", "function NaN() {} function Infinity() {}",
         "TypeError: Cannot declare of global function 'Infinity'."},
        {"", "var undefined; var NaN;", "<none>"},
        {"", "let ok; var Infinity;", "<none>"},
        // What an eval declared is configurable: a lexical declaration
        // shadows it.
        {"eval('var e; function ef() {}')", "let e; const ef = 1;", "<none>"},
        {"eval('if (true) { function bf() {} }')", "let bf;", "<none>"},
    };
    for (const auto& c : cases) {
        Engine fresh;
        EXPECT_EQ(fresh.run(c.first), "undefined") << c.first;
        const size_t depth = fresh.agent.execution_context_stack.size();
        const std::string r = fresh.run(std::string(c.second) + " var marker = 1;");
        if (std::string_view(c.error) == "<none>") {
            EXPECT_EQ(r, "undefined") << c.second;
            continue;
        }
        EXPECT_EQ(r, std::string("throws ") + c.error) << c.second;
        EXPECT_EQ(fresh.agent.execution_context_stack.size(), depth);
        // None of the refused script's bindings was made.
        EXPECT_FALSE(fresh.global_property("marker").has_value()) << c.second;
    }
}

// A sloppy function declaration in a block, a case clause or an `if` branch
// also binds a var of the enclosing code, which holds undefined until the
// declaration is evaluated; inside the block the name is the block's own.
TEST_F(ScriptTest, BlockFunctionsAlsoBindAVarOfTheEnclosingCode) {
    const struct {
        const char* source;
        const char* result;
    } cases[] = {
        // Script code: a global var, set when the block runs.
        {"var before = typeof f; { function f() { return 1; } } before + ' ' + f()",
         "'undefined 1'"},
        {"if (true) function g() { return 2; } g()", "2"},
        {"switch (1) { case 1: function h() { return 3; } } h()", "3"},
        {"{ function k() {} } Object.getOwnPropertyDescriptor(globalThis, 'k').configurable",
         "false"},
        // The block's binding is its own: assigning it leaves the var alone.
        {"{ function m() { return 'decl'; } m = 5; } typeof m", "'function'"},
        {"var inner; { function n() { inner = n; } } n(); n = 1; typeof inner", "'function'"},
        // Function code: the var starts undefined, parameters are not touched.
        {"(function () { var a = typeof f; { function f() {} } return a + ' ' + typeof f; })()",
         "'undefined function'"},
        {"(function (f) { { function f() {} } return f; })(7)", "7"},
        {"(function (x = 1) { { function f() { return 4; } } return f(); })()", "4"},
        {"(function () { if (false) { function f() {} } return f; })()", "undefined"},
        // Eval code binds it in the caller's variable environment.
        {"(function () { eval('{ function e() { return 6; } }'); return e(); })()", "6"},
        {"eval('{ function ge() { return 8; } }'); ge()", "8"},
        // No var where one would be an early error, nor in strict code.
        {"(function () { let f = 1; { function f() {} } return f; })()", "1"},
        {"(function () { { let f = 1; { function f() {} } } return typeof f; })()", "'undefined'"},
        {"(function () { 'use strict'; { function f() {} } return typeof f; })()", "'undefined'"},
        {"(function () { { function* f() {} } return typeof f; })()", "'undefined'"},
        {"(function () { { function f() { return 1; } } { function f() { return 2; } } return f(); "
         "})()",
         "2"},
        {"(function () { try { throw 0; } catch (f) { { function f() { return 9; } } } return f(); "
         "})()",
         "9"},
    };
    for (const auto& c : cases) {
        Engine fresh;
        EXPECT_EQ(fresh.run(c.source), c.result) << c.source;
    }
}

TEST_F(ScriptTest, ABlockFunctionLeavesALaterScriptsLexicalBindingAlone) {
    EXPECT_EQ(run("let f = 1;"), "undefined");
    EXPECT_EQ(run("{ function f() {} } f"), "1");
    EXPECT_FALSE(global_property("f").has_value());
}

TEST_F(ScriptTest, AConfigurableGlobalPropertyMayBecomeALexicalBinding) {
    EXPECT_EQ(run("globalThis.p = 1; p"), "1");
    EXPECT_EQ(run("let p = 2; p"), "2");
    EXPECT_EQ(run("globalThis.p"), "1");
}

TEST_F(ScriptTest, AScriptIsEvaluatedOnceAndItsBodyReleased) {
    auto compiled = compile_script(agent, "1", realm);
    ASSERT_TRUE(compiled.has_value());
    const size_t executables = agent.executables.size();
    ASSERT_TRUE(script_evaluation(agent, *compiled).has_value());
    EXPECT_FALSE(script_record(agent, *compiled).executable.has_value());
    EXPECT_EQ(agent.executables.size(), executables - 1);  // the body was the last one made
    EXPECT_DEATH((void)script_evaluation(agent, *compiled), "a Script is evaluated once");
}

// A host may compile now and evaluate later: the compiled code (the body
// and its hoisted functions, with their strings) lives across collections
// until the script runs, and is free to go afterwards.
TEST_F(ScriptTest, ACompiledScriptWaitingToRunSurvivesCollections) {
    auto later = compile_script(agent,
                                "function pick(n) { return n > 1 ? 'many ' + n : 'one' }"
                                "var total = 0; for (let i = 0; i < 5; ++i) total += i;"
                                "pick(total) + ' ' + pick(1)",
                                realm);
    ASSERT_TRUE(later.has_value());
    const uint32_t body = *script_record(agent, *later).executable;
    // Code and strings made and dropped after it move nothing it needs.
    EXPECT_EQ(run("var garbage = []; for (let i = 0; i < 200; ++i) garbage.push('g' + i); garbage "
                  "= null; 2"),
              "2");
    ASSERT_EQ(heap_gc::collect_and_resize(agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    for (int i = 0; i < 3; ++i) (void)String::from_str(agent, "dropped text " + std::to_string(i));
    ASSERT_EQ(heap_gc::collect_and_resize(agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    ASSERT_LE(body, agent.executables.size());
    EXPECT_NE(agent.executables[body - 1].instructions, nullptr);
    JsResult<Value> result = script_evaluation(agent, *later);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(describe(*result), "'many 10 one'");
    EXPECT_EQ(run("pick(3)"), "'many 3'");
    EXPECT_TRUE(script_record(agent, *later).executable_roots.empty());
}

// A script compiled and not yet run keeps its text (a host may run or copy
// it later) while the texts of evals made and dropped meanwhile are freed.
TEST_F(ScriptTest, AWaitingScriptKeepsItsTextAcrossCollections) {
    auto later =
        compile_script(agent, "function later() { return 'later' } later.toString()", realm);
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(run_collecting("for (var i = 0; i < 50; i++) eval('(function(){ return ' + i + ' "
                             "})')(); 1"),
              "1");
    ASSERT_EQ(heap_gc::collect_and_resize(agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    JsResult<Value> result = script_evaluation(agent, *later);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(describe(*result), "'function later() { return 'later' }'");
}

// An instantiation that fails gives its code back as well: nothing stays
// rooted for a script that can never run.
TEST_F(ScriptTest, AFailedInstantiationReleasesTheCodeRoots) {
    EXPECT_EQ(run("let taken = 1"), "undefined");
    const size_t roots = agent.global_roots.borrow()->size();
    auto clash = compile_script(agent, "function g() {} var taken = 2", realm);
    ASSERT_TRUE(clash.has_value());
    EXPECT_EQ(script_record(agent, *clash).executable_roots.size(), 2u);
    EXPECT_FALSE(script_evaluation(agent, *clash).has_value());
    EXPECT_TRUE(script_record(agent, *clash).executable_roots.empty());
    EXPECT_FALSE(script_record(agent, *clash).executable.has_value());
    auto slots = agent.global_roots.borrow();
    for (size_t i = roots; i < slots->size(); ++i) EXPECT_TRUE((*slots)[i].is_empty());
}

// A long-running script that names ever new property keys in code it
// compiles and drops: the lookup caches of those keys go with the code, so
// the cache records stay bounded however many keys the script makes.
TEST_F(ScriptTest, CachesOfDroppedCodeDoNotGrowWithTheKeysAScriptMakes) {
    heap_gc::install_collector(agent);
    const uint64_t collections = agent.collection_counter;
    EXPECT_EQ(run("var o = {k0: 0}, sum = 0;"
                  "for (let i = 0; i < 100000; ++i) sum += eval('o.k' + i) === undefined ? 1 : 0;"
                  "sum"),
              "99999");
    EXPECT_GT(agent.collection_counter, collections + 1);
    EXPECT_LT(agent.heap.lookup_caches.records.size(), 50000u);
    EXPECT_LT(agent.heap.lookup_caches.by_key.item_count(), 50000u);
    // The caches that live code still names keep working.
    EXPECT_EQ(run("function read(x) { return x.k0 } read(o) + read({k0: 5})"), "5");
}

TEST_F(ScriptTest, CompileListsTheDeclarationsInOrder) {
    auto compiled =
        compile_script(agent,
                       "var a, a; let [b, {c, d: e = 1}, ...f] = []; const g = 1; class H {}"
                       "function i() { return 1 } function j() {} function i() { return 2 }",
                       realm);
    ASSERT_TRUE(compiled.has_value());
    const ScriptRecord& s = script_record(agent, *compiled);
    EXPECT_EQ(s.declared_var_names, (std::vector<std::string>{"a", "a"}));
    EXPECT_EQ(s.var_names, (std::vector<std::string>{"a", "a", "i", "j", "i"}));
    std::vector<std::string> lexical;
    for (const auto& d : s.lexically_scoped_declarations)
        lexical.push_back(d.name + (d.is_const ? "=" : ""));
    EXPECT_EQ(lexical, (std::vector<std::string>{"b", "c", "e", "f", "g=", "H"}));
    EXPECT_EQ(s.lexically_declared_names, (std::vector<std::string>{"b", "c", "e", "f", "g", "H"}));
    std::vector<std::string> functions;
    for (const auto& f : s.functions_to_initialize) functions.push_back(f.name);
    EXPECT_EQ(functions, (std::vector<std::string>{"j", "i"}));  // the last i, at its own place
}

TEST_F(ScriptTest, AnEndlessLoopIsInterruptedAndNoCatchTakesIt) {
    for (const char* source : {"for (;;) {}", "try { while (true) {} } catch (e) { 'caught' }",
                               "try { for (;;) {} } finally { 'finally' }"}) {
        Engine fresh;
        int polls = 0;
        fresh.agent.host_hooks.data = &polls;
        fresh.agent.host_hooks.interrupt_requested = [](void* data) {
            ++*static_cast<int*>(data);
            return *static_cast<int*>(data) > 1;  // the first poll lets the loop start
        };
        EXPECT_EQ(fresh.run(source), "throws Error: Script terminated: interrupted") << source;
        EXPECT_EQ(fresh.agent.termination_state, kTerminationInterrupted);
    }
}

// A builtin that registers a rooted list and a scoped root and leaves them
// behind, returning normally or throwing.
JsResult<Value> leaving_roots(Agent& agent, Value, std::span<Value> arguments, Value) {
    {
        auto collections = agent.scoped_collections.borrow_mut();
        collections.push(ScopedCollection{2, {Value::integer(1)}, 0});
    }
    (void)ScopedValue::scope(agent, String::from_str(agent, "a rooted heap string"));
    if (!arguments.empty() && arguments[0].is_boolean() && arguments[0].as_boolean())
        return fail(
            throw_exception_with_static_message(agent, ExceptionType::TypeError, "left its roots"));
    return Value::integer(7);
}

TEST_F(ScriptTest, BuiltinsGiveBackTheRootsTheyRegisterOnEveryReturn) {
    ExecutionContext host;
    host.realm = realm;
    agent.execution_context_stack.push_back(host);
    const Value f = create_builtin_function(
        agent, &leaving_roots, BuiltinFunctionArgs{Value::empty(), "leave", 1, realm, {}});
    agent.execution_context_stack.pop_back();
    ASSERT_TRUE(Object::internal_define_own_property(
                    agent, global_object(),
                    PropertyKey::from_string(String::from_str(agent, "leave")),
                    PropertyDescriptor::data(f, true, false, true))
                    .value_or(false));
    const struct {
        const char* source;
        const char* completion;
    } cases[] = {
        {"leave()", "7"},
        {"leave(false) + leave(false)", "14"},
        {"try { leave(true) } catch (e) { 'caught' }", "'caught'"},
        {"function inner() { return leave(false, 2); } inner() + inner()", "14"},
        {"leave(true)", "throws TypeError: left its roots"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.source), c.completion) << c.source;
        EXPECT_EQ(agent.scoped_collections.borrow()->size(), 0u) << c.source;
        EXPECT_EQ(agent.scoped_roots.borrow()->size(), 0u) << c.source;
    }
    // A call from the host (as a job makes it) gives them back too.
    agent.execution_context_stack.push_back(host);
    EXPECT_TRUE(call_value(agent, f, Value::undefined(), {}).has_value());
    agent.execution_context_stack.pop_back();
    EXPECT_EQ(agent.scoped_collections.borrow()->size(), 0u);
}

bool always_interrupt(void*) {
    return true;
}

TEST_F(ScriptTest, AnInterruptWhileParsingStopsTheAgent) {
    agent.host_hooks.interrupt_requested = &always_interrupt;
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "x = 1;\n";
    auto compiled = compile_script(agent, text, realm);
    ASSERT_FALSE(compiled.has_value());
    EXPECT_TRUE(source_code::SourceCode::is_interruption(compiled.error()));
    EXPECT_EQ(agent.termination_state, kTerminationInterrupted);
    EXPECT_EQ(agent.poll_countdown, 1u);
    EXPECT_EQ(run(text), "throws Error: Script terminated: interrupted");
}

TEST(SourceText, LoneSurrogatesBecomeReplacementCharacters) {
    Agent agent;
    const std::string lone = "a\xED\xA0\x80z long enough";  // a lone lead surrogate (WTF-8)
    EXPECT_EQ(text_of_string(agent, String::from_str(agent, lone)), "a\xEF\xBF\xBDz long enough");
    EXPECT_EQ(text_of_string(agent, String::from_str(agent, "\xED\xA0\x80")), "\xEF\xBF\xBD");
    EXPECT_EQ(text_of_string(agent, String::from_str(agent, "short")), "short");
}

// Collecting at every safepoint, with garbage made between and during the
// steps so that what lives moves: a value reached through each kind of
// reference (property storage, elements, map and set entries, a weak map
// entry, a weak ref and a finalization registry's target, a closure's
// environment, a bound function, a suspended generator's frame, and the
// values of callers waiting in their frames) is still there and still the
// same item.
TEST(ScriptCollection, EveryKindOfReferenceKeepsItsValueWhenCollectingAtEverySafepoint) {
    const char* source = R"js(
var junk = [];
function litter(n) { for (var i = 0; i < n; i++) junk.push({g: i, s: 'junk ' + i, a: [i, 'j' + i]}); junk = []; }
litter(50);
var o = {a: {x: 'property'}, b: [1, {y: 'element'}, 'elem' + 'ent string']};
var key = {k: 1};
var m = new Map([[key, {v: 'map value'}], ['s' + 1, [key]]]);
var s = new Set([key, 'set ' + 'string']);
var wm = new WeakMap([[key, {w: 'weak map value'}]]);
var target = {t: 'weak ref target'};
var wr = new WeakRef(target);
var fr = new FinalizationRegistry(function () {});
fr.register(target, {h: 'held'});
function make(v) { var inner = {c: v}; return function () { return inner.c; }; }
var closure = make('closure ' + 'value');
function f(a, b) { return this.p + a + b; }
var bound = f.bind({p: 'bound:'}, 'x');
function* gen() { var local = {g: 'generator local'}; yield 1; litter(50); yield local.g; }
var it = gen();
it.next();
function down(n) { var mine = {n: n, s: 'frame ' + n}; if (n === 0) { litter(100); return ''; } var r = down(n - 1); return r + (mine.s === 'frame ' + n ? mine.n % 10 : '?'); }
litter(100);
[o.a.x, o.b[1].y, o.b[2], m.get(key).v, m.get('s1')[0] === key, s.has(key), s.has('set string'), wm.get(key).w,
 wr.deref().t, closure(), bound('y'), it.next().value, down(25)].join(",")
)js";
    const char* expected =
        "'property,element,element string,map value,true,true,true,weak map value,weak ref target,"
        "closure value,bound:xy,generator local,1234567890123456789012345'";
    for (bool collecting : {false, true}) {
        Engine engine;
        EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source), expected)
            << (collecting ? "collecting" : "not collecting");
    }
}

}  // namespace
}  // namespace korva::script
