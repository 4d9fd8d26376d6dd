// eval, direct and indirect, run from scripts end to end.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/script/eval.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

struct EvalTest : ::testing::Test, Engine {};

TEST_F(EvalTest, CompletionsAndErrors) {
    const struct {
        const char* source;
        const char* completion;
    } cases[] = {
        {"eval(5)", "5"},
        {"eval()", "undefined"},
        {"eval('1 + 2')", "3"},
        {"eval('')", "undefined"},
        {"eval('\"use strict\"')", "'use strict'"},
        {"eval('a b')", ""},  // checked by its prefix below
        {"(0, eval)('a b')", ""},
        {"eval('throw 7')", "throws 7"},
        {"try { eval('throw 7') } catch (e) { e * 2 }", "14"},
        {"eval('eval(\"21 * 2\")')", "42"},
        {"eval('new.target')", "throws SyntaxError: new.target only allowed within functions"},
        {"(0, eval)('new.target')", ""},
        {"eval('super.x')",
         "throws SyntaxError: use of super property accesses only valid within methods or eval "
         "code within methods"},
        // Not the realm's eval: an ordinary call of whatever `eval` names,
        // with the this value of its reference.
        {"function mine(s) { return 'mine ' + s; } { let eval = mine; eval('x') }", "'mine x'"},
        {"{ let eval = 3; eval('x') }", "throws TypeError: "},
    };
    for (const auto& c : cases) {
        Engine fresh;
        const std::string r = fresh.run(c.source);
        if (std::string_view(c.completion).empty()) {
            EXPECT_EQ(r.rfind("throws SyntaxError: Invalid eval source text: ", 0), 0u)
                << c.source << " -> " << r;
            continue;
        }
        if (std::string_view(c.completion).ends_with(": ")) {
            EXPECT_EQ(r.rfind(c.completion, 0), 0u) << c.source << " -> " << r;
            continue;
        }
        EXPECT_EQ(r, c.completion) << c.source;
    }
}

TEST_F(EvalTest, DirectEvalSeesTheCallersScopeIndirectEvalOnlyTheGlobalOne) {
    EXPECT_EQ(run("var who = 'global'; { let who = 'block'; eval('who') }"), "'block'");
    EXPECT_EQ(run("{ let who = 'block'; (0, eval)('who') }"), "'global'");
    EXPECT_EQ(run("function g() { var who = 'local'; return (0, eval)('who'); } g()"), "'global'");
    EXPECT_EQ(run("{ let l = 3; eval('l = l * 2'); l }"), "6");
    // The eval's own lexical declarations stay inside it.
    EXPECT_EQ(run("eval('let inner = 1; inner')"), "1");
    EXPECT_EQ(run("typeof inner"), "'undefined'");
}

TEST_F(EvalTest, VarsOfASloppyEvalJoinTheCallersVariables) {
    EXPECT_EQ(run("eval('var x = 1'); x"), "1");
    EXPECT_EQ(run("{ eval('function g() { return 2; }'); } g()"), "2");
    // An eval's var is a configurable property of the global object (a
    // script's is not).
    for (const char* name : {"x", "g"}) {
        auto d = global_property(name);
        ASSERT_TRUE(d.has_value()) << name;
        EXPECT_TRUE(d->configurable) << name;
    }
    EXPECT_EQ(run("(0, eval)('var w = 1'); w"), "1");
    auto d = global_property("w");
    ASSERT_TRUE(d.has_value());
    EXPECT_TRUE(d->configurable);
    // A strict eval keeps its vars to itself, whether the caller or the
    // eval text is strict.
    EXPECT_EQ(run("eval('\"use strict\"; var y = 1; y')"), "1");
    EXPECT_EQ(run("typeof y"), "'undefined'");
    EXPECT_EQ(run("'use strict'; eval('var z = 1'); typeof z"), "'undefined'");
    EXPECT_EQ(run("'use strict'; eval('function zf() {}'); typeof zf"), "'undefined'");
}

TEST_F(EvalTest, DeclarationConflicts) {
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"{ let x; eval('var x'); }", "SyntaxError: Redeclaration of variable 'x'"},
        {"{ let x2; { eval('function x2() {}'); } }",
         "SyntaxError: Redeclaration of variable 'x2'"},
        {"let y; (0, eval)('var y')", "SyntaxError: Redeclaration of lexical declaration 'y'"},
        {"let y2; eval('var y2')", "SyntaxError: Redeclaration of lexical declaration 'y2'"},
        {"(0, eval)('function NaN() {}')", "TypeError: Cannot declare global function 'NaN'."},
        {"(0, eval)('var undefined')", ""},
        {"(0, eval)('var Infinity = 1')", ""},
    };
    for (const auto& c : cases) {
        Engine fresh;
        const std::string expected =
            std::string_view(c.error).empty() ? "undefined" : std::string("throws ") + c.error;
        EXPECT_EQ(fresh.run(c.source), expected) << c.source;
        EXPECT_EQ(fresh.agent.execution_context_stack.size(), 0u) << c.source;
    }
    // A strict eval tests nothing against its caller.
    EXPECT_EQ(run("'use strict'; { let x = 1; eval('var x = 2; x') }"), "2");
}

TEST_F(EvalTest, InsideFunctionsAndClasses) {
    const struct {
        const char* source;
        const char* completion;
    } cases[] = {
        // The caller's locals are seen, and a sloppy eval's vars and
        // functions join the function's variables (deletable).
        {"function f() { var who = 'local'; return eval('who'); } f()", "'local'"},
        {"var who = 'global'; function g() { var who = 'local'; return (0, eval)('who'); } g()",
         "'global'"},
        {"function f() { eval('var x = 1'); return x; } f()", "1"},
        {"function f() { eval('function g() { return 2; }'); var r = g(); delete g; return r + "
         "typeof g; } f()",
         "'2undefined'"},
        {"function s() { 'use strict'; eval('var z = 1'); return typeof z; } s()", "'undefined'"},
        {"function f() { { let x; eval('var x'); } } f()",
         "throws SyntaxError: Redeclaration of variable 'x'"},
        // The early errors that depend on where eval runs.
        {"(function () { return eval('new.target'); })()", "undefined"},
        {"class B { constructor() { eval('super()'); } } new B()",
         "throws SyntaxError: super() is only valid in derived class constructors"},
        {"class C { m() { return eval('super.toString === Object.prototype.toString'); } } new "
         "C().m()",
         "true"},
        // Arguments of a spread call: the first one is the text.
        {"eval(...['3 + 4', 'ignored'])", "7"},
    };
    for (const auto& c : cases) {
        Engine fresh;
        EXPECT_EQ(fresh.run(c.source), c.completion) << c.source;
    }
}

TEST_F(EvalTest, FunctionsOfOneNameMakeOneObjectTheLastOnes) {
    EXPECT_EQ(run("(0, eval)('function a() { return 1 } function b() {} function a() { return 3 "
                  "}'); a()"),
              "3");
    EXPECT_TRUE(global_property("b").has_value());
}

TEST_F(EvalTest, EachEvalBodyIsReleasedAfterItsRun) {
    EXPECT_EQ(run("eval('1')"), "1");
    const size_t executables = agent.executables.size();
    EXPECT_EQ(run("var s = 0; for (var i = 0; i < 50; i++) s += eval('i'); s"), "1225");
    // The script body and its one eval body are gone again.
    EXPECT_EQ(agent.executables.size(), executables);
}

// Every eval and Function text makes a source record and code; once nothing
// names them the collector frees both, so a page that keeps building code
// from text runs in the memory of what it keeps.
TEST_F(EvalTest, TextsAndCodeOfDeadEvalsAreFreed) {
    EXPECT_EQ(run_collecting("var pad = ' '.repeat(4096), s = 0;"
                             "for (var i = 0; i < 300; i++)"
                             "  s += eval(pad + '(function(){ return ' + i + ' })()') +"
                             "    new Function(pad + 'return ' + i)();"
                             "s"),
              "89700");
    ASSERT_EQ(heap_gc::collect_and_resize(agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    size_t texts = 0;
    for (const SourceCodeRecord& r : agent.script_records->source_codes) texts += r.text != nullptr;
    size_t code = 0;
    for (const bytecode::Executable& e : agent.executables) code += e.instructions != nullptr;
    EXPECT_LE(texts, 2u);
    EXPECT_LE(code, 4u);
    // Freed handles are made again: the records do not pile up either.
    EXPECT_LE(agent.script_records->source_codes.size(), 8u);
    EXPECT_LE(agent.executables.size(), 16u);
}

// What stays reachable keeps its text and its code while the records around
// it are freed and their handles made again, with a collection at every
// safepoint: functions kept from evals and Function texts, a function made
// later by code of a dead eval's text, a class and its methods, a generator
// suspended in an eval's text.
TEST(EvalSources, ReachableCodeKeepsItsTextWhileOthersAreFreed) {
    const char* churn =
        "function churn() { for (var j = 0; j < 40; j++) eval('(function(){ return ' "
        "+ j + ' })')(); }";
    const test_engine::NamedCase cases[] = {
        {"kept eval functions",
         "var kept = []; for (var i = 0; i < 60; i++) { var f = eval('(function f' + i + '(){ "
         "return ' + i + ' })'); if (i % 20 == 0) kept.push(f); churn(); }"
         "kept.map(function (f) { return f() + ':' + f.toString(); }).join(',')",
         "'0:function f0(){ return 0 },20:function f20(){ return 20 },40:function f40(){ return "
         "40 }'"},
        {"kept Function texts",
         "var kept = []; for (var i = 0; i < 30; i++) { var f = Function('a', 'return a + ' + i); "
         "if (i % 10 == 0) kept.push(f); churn(); }"
         "kept.map(function (f) { return f(1) + ':' + f.toString(); }).join(',')",
         "'1:function anonymous(a\n) {\nreturn a + 0\n},11:function anonymous(a\n) {\nreturn a + "
         "10\n},21:function anonymous(a\n) {\nreturn a + 20\n}'"},
        {"a function made after its text's eval ended",
         "var make = eval('(function(){ return function inner(){ return 7 } })'); churn();"
         "var g = make(); churn(); g() + g.toString()",
         "'7function inner(){ return 7 }'"},
        {"a class and its methods",
         "var C = eval('(class { constructor() { this.v = 5 } m() { return this.v } })'); churn();"
         "var o = new C(); churn(); o.m() + o.m.toString() + C.toString()",
         "'5m() { return this.v }class { constructor() { this.v = 5 } m() { return this.v } }'"},
        {"a generator suspended in an eval's text",
         "var it = eval('(function*(){ yield 1; yield function(){ return 2 } })')(); it.next();"
         "churn(); var h = it.next().value; churn(); h() + h.toString()",
         "'2function(){ return 2 }'"},
    };
    test_engine::expect_completions_collecting(churn, cases);
}

// A literal's pattern is compiled at its first evaluation, which holds some
// hundreds of bytes a pattern byte: the heap limit is asked first, as the
// constructor asks it, so a long literal in an eval text the heap could
// hold is refused instead of taking gigabytes for its compilation.
TEST_F(EvalTest, ARegExpLiteralIsCompiledUnderTheHeapLimit) {
    agent.heap_limit = 16u << 20;
    const std::string refused = "throws RangeError: Out of memory: allocation over the heap limit";
    EXPECT_EQ(run("RegExp('x'.repeat(1 << 20)).source.length"), refused);
    EXPECT_EQ(run("eval('/' + 'x'.repeat(1 << 20) + '/').source.length"), refused);
    EXPECT_EQ(run("eval('/' + 'x'.repeat(1 << 10) + '/').source.length"), "1024");
}

TEST_F(EvalTest, StrictEvalIsParsedAsAStrictScriptNeverAsAModule) {
    // Under the module goal these would fail: await is a keyword there and
    // HTML-like comments are not comments.
    EXPECT_EQ(run("'use strict'; eval('var await = 1; await')"), "1");
    EXPECT_EQ(run("'use strict'; eval('<!-- a comment\\n 2')"), "2");
    // Strict rules hold all the same.
    const std::string with = run("'use strict'; eval('with ({}) {}')");
    EXPECT_EQ(with.rfind("throws SyntaxError: Invalid eval source text: ", 0), 0u) << with;
    const std::string octal = run("'use strict'; eval('010')");
    EXPECT_EQ(octal.rfind("throws SyntaxError: Invalid eval source text: ", 0), 0u) << octal;
    EXPECT_EQ(run("eval('010')"), "8");
}

TEST_F(EvalTest, AnIndirectEvalWithAStrictCallerIsABrokenInvariant) {
    EXPECT_DEATH((void)perform_eval(agent, Value::undefined(), false, true),
                 "direct \\|\\| !strict_caller");
}

TEST_F(EvalTest, ATooDeepTextIsASyntaxError) {
    EXPECT_EQ(
        run("eval('" + std::string(3000, '[') + "')"),
        "throws SyntaxError: Invalid eval source text: Source text nests too deeply to be parsed");
}

TEST_F(EvalTest, AnInterruptedEvalParseEndsTheScript) {
    int calls = 0;
    agent.host_hooks.data = &calls;
    agent.host_hooks.interrupt_requested = [](void* data) {
        return ++*static_cast<int*>(data) > 1;
    };
    std::string body;
    for (int i = 0; i < 20000; ++i) body += "x=1;";
    EXPECT_EQ(run("try { eval('" + body + "') } catch (e) { 'caught' }"),
              "throws Error: Script terminated: interrupted");
    EXPECT_EQ(agent.termination_state, kTerminationInterrupted);
}

}  // namespace
}  // namespace korva::script
