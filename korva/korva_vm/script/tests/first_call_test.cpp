// Function bodies compiled on their first call: a script's functions hold
// no code until they run, behave as if compiled with the script, and their
// early errors still refuse the script.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/script/compiled_script.h"
#include "korva/korva_vm/script/first_call.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Case;
using test_engine::Engine;

// The source after a comment that makes it as large as a library whose
// bodies wait for their first call.
std::string library(std::string_view source) {
    return "/*" + std::string(kFirstCallScriptBytes, ' ') + "*/" + std::string(source);
}

// Runs each case as a library in an engine of its own.
void expect_library_completions(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        Engine engine;
        EXPECT_EQ(engine.run(library(cases[i].source)), cases[i].expected) << cases[i].source;
    }
}

TEST(FirstCall, OnlyTheFunctionsThatRunAreCompiled) {
    Engine engine;
    const uint32_t before = waiting_body_count(engine.agent);
    EXPECT_EQ(engine.run(library("function used(n) { return n + 1 }"
                                 "function unused() { return function nested() { return 2 } }"
                                 "var arrow = () => 3;"
                                 "var o = { method() { return 4 }, get g() { return 5 } };"
                                 "used(1)")),
              "2");
    // unused, arrow, method and getter wait; nested is not even known yet.
    EXPECT_EQ(waiting_body_count(engine.agent), before + 4);
    EXPECT_EQ(engine.run("unused()()"), "2");
    // unused ran and made nested's record, which ran in turn.
    EXPECT_EQ(waiting_body_count(engine.agent), before + 3);
    EXPECT_EQ(engine.run("arrow() + o.method() + o.g"), "12");
    EXPECT_EQ(waiting_body_count(engine.agent), before);
}

// Each form of function, run for the first time in each way a function can
// be entered, behaves as code compiled with the script does.
TEST(FirstCall, BodiesCompiledLaterBehaveAsCompiledWithTheScript) {
    const Case cases[] = {
        // Strictness from the script, the function's own directive, classes.
        {"'use strict'; function f() { return this } f() === undefined", "true"},
        {"function f() { 'use strict'; return this } f() === undefined", "true"},
        {"function f() { return this } f() === globalThis", "true"},
        {"class C { m() { return (function () { return this })() } } new C().m() === undefined",
         "true"},
        // Two closures of one function expression share the compiled body.
        {"function mk(v) { return function () { return v } } var a = mk('a'), b = mk('b');"
         "a() + b() + a()",
         "'aba'"},
        // Arrows keep the enclosing this and arguments.
        {"function f() { return (() => this.k + arguments[0])() } f.call({k: 'k'}, 'x')", "'kx'"},
        // Parameters: defaults, rest, destructuring, the mapped arguments object.
        {"function f(a, b = a * 2, ...r) { return a + b + r.length } f(1) + f(1, 1, 9, 9)", "7"},
        {"function f({x, y: [z] = [3]}) { return x + z } f({x: 1})", "4"},
        {"function f(a) { arguments[0] = 'mapped'; return a } f('p')", "'mapped'"},
        // Generators and async functions start from their first call.
        {"function* g(n) { yield n; yield n + 1 } var it = g(5); it.next().value + it.next().value",
         "11"},
        {"async function f() { return 7 } Object.prototype.toString.call(f())",
         "'[object Promise]'"},
        // Constructors, inherited ones, and super calls into waiting bodies.
        {"function P(x) { this.x = x } new P(4).x", "4"},
        {"function P(x) { this.x = x } class K extends P { constructor() { super(6) } } new K().x",
         "6"},
        {"class A { constructor() { this.a = 1 } } class B extends A {} new B().a", "1"},
        {"class C { f = (() => 'field')(); static s = 'static' } new C().f + C.s", "'fieldstatic'"},
        // Callbacks prepared by builtins.
        {"[3, 1, 2].sort(function (x, y) { return x - y }).map(v => v * 10).join()", "'10,20,30'"},
        // eval inside a body compiled later sees its scope.
        {"function f() { var local = 'seen'; return eval('local') } f()", "'seen'"},
        // The text of a function, before and after its first call.
        {"function f(a) { return a } var t = f.toString(); f(1); t + (t === f.toString())",
         "'function f(a) { return a }true'"},
        // One template object per site, however often the body runs.
        {"function t(s) { return s } function f() { return t`x` } f() === f()", "true"},
        // Errors thrown from a body compiled later.
        {"function f() { return missing } try { f() } catch (e) { e.name }", "'ReferenceError'"},
        {"function f() { return f() } try { f() } catch (e) { e.name }", "'RangeError'"},
        // Block functions of sloppy code.
        {"function f() { { function g() { return 'g' } } return g() } f()", "'g'"},
    };
    expect_library_completions(cases, std::size(cases));
}

// An early error in a function that never runs still refuses the whole
// script (a redeclared catch parameter is also one the compiler checks).
TEST(FirstCall, EarlyErrorsOfFunctionsThatNeverRunRefuseTheScript) {
    const Case cases[] = {
        {"function never() { try {} catch ([x]) { for (var x of []); } } 1",
         "throws SyntaxError: Identifier `x` has already been declared"},
        {"var never = () => { try {} catch ({x}) { for (var x of []); } }; 1",
         "throws SyntaxError: Identifier `x` has already been declared"},
        {"function outer() { function inner() { let y; var y } } 1",
         "throws SyntaxError: Identifier `y` has already been declared"},
        {"function never() { 'use strict'; with (o) {} } 1",
         "throws SyntaxError: 'with' statements are not allowed"},
    };
    expect_library_completions(cases, std::size(cases));
    // A destructuring catch parameter without the clash runs as before.
    Engine engine;
    EXPECT_EQ(
        engine.run(library("function f() { try { throw [1] } catch ([x]) { return x } } f()")),
        "1");
}

// Small scripts, scripts the compiler may refuse and scripts that nest
// deeply compile every body at once.
TEST(FirstCall, SomeScriptsCompileAllTheirCodeAtOnce) {
    const std::string deep =
        "function deep() { return " + std::string(300, '(') + "1" + std::string(300, ')') + " } 0";
    const std::string sources[] = {
        "function small() { return 1 } 0",
        library("function f() { try { throw [1] } catch ([x]) { return x } } 0"),
        library(deep),
    };
    for (const std::string& source : sources) {
        Engine engine;
        EXPECT_EQ(engine.run(source), "0");
        EXPECT_EQ(waiting_body_count(engine.agent), 0u) << source.substr(source.size() - 80);
    }
    Engine engine;
    EXPECT_EQ(engine.run(library("function shallow() { return (((1))) } 0")), "0");
    EXPECT_EQ(waiting_body_count(engine.agent), 1u);
}

// A function made before its body is compiled survives collections, and so
// does the tree its body is compiled from.
TEST(FirstCall, FunctionsWaitingForTheirFirstCallSurviveCollections) {
    Engine engine;
    EXPECT_EQ(engine.run(library("function mk(s) { return function () { return 'made ' + s } }"
                                 "var waiting = mk('early'); var junk = [];"
                                 "for (var i = 0; i < 300; i++) junk.push({i: i, s: 'junk ' + i});"
                                 "junk = null; 0")),
              "0");
    ASSERT_EQ(heap_gc::collect_and_resize(engine.agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    EXPECT_EQ(engine.run("waiting()"), "'made early'");
    ASSERT_EQ(heap_gc::collect_and_resize(engine.agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    EXPECT_EQ(engine.run("mk('late')()"), "'made late'");

    Engine stressed;
    EXPECT_EQ(stressed.run_collecting(
                  library("function mk(s) { return [function () { return s + 1 },"
                          " (t) => s + t, { m() { return s + 3 } }] }"
                          "var fs = mk('v'); for (var i = 0; i < 50; i++) [i, 'x' + i];"
                          "fs[0]() + fs[1](2) + fs[2].m()")),
              "'v1v2v3'");
}

// A body that is never called goes with its function: nothing else keeps
// its Executable.
TEST(FirstCall, AnUncalledBodyGoesWithItsFunction) {
    Engine engine;
    EXPECT_EQ(engine.run(library("var f = function () { return 1 }; f = null; 0")), "0");
    const uint32_t waiting = waiting_body_count(engine.agent);
    ASSERT_GE(waiting, 1u);
    ASSERT_EQ(heap_gc::collect_and_resize(engine.agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    EXPECT_EQ(waiting_body_count(engine.agent), waiting - 1);
}

// A compiled script copied out of its agent takes every body compiled,
// those its agent never ran included, at any depth.
TEST(FirstCall, ACopiedScriptHoldsEveryBodyCompiled) {
    const char* sources[] = {
        "function outer() { return function inner(k) { return [1, 2].map(x => x * k).join() } }"
        "outer()(3)",
        "class C { m() { return () => 'method arrow' } } new C().m()()",
    };
    for (const char* source : sources) {
        Engine original;
        const std::string expected = original.run(source);
        Engine from;
        auto compiled = compile_script(from.agent, library(source), from.realm);
        ASSERT_TRUE(compiled.has_value()) << source;
        EXPECT_GT(waiting_body_count(from.agent), 0u) << source;
        auto copy = copy_compiled_script(from.agent, *compiled);
        ASSERT_TRUE(copy.has_value()) << source;
        EXPECT_EQ(waiting_body_count(from.agent), 0u) << source;
        Engine into;
        JsResult<Value> r = install_compiled_script(into.agent, into.realm, **copy);
        ASSERT_TRUE(r.has_value()) << source;
        EXPECT_EQ(into.describe(*r), expected) << source;
    }
}

}  // namespace
}  // namespace korva::script
