// Parameter lists, destructuring and iterator closing as scripts see them:
// each case runs in a realm of its own and answers its completion value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva {
namespace {

struct Case {
    std::string_view source;
    std::string_view expected;  // a string completion without its quotes
};

// `counted(values)` is an iterable whose next and return calls are logged
// in `log` ("n" per next, "r" per return).
constexpr std::string_view kPrelude =
    "var log = '';\n"
    "function counted(values, onReturn) { var i = 0; var it = {"
    " next: function() { log += 'n'; return i < values.length ? {done: false, value: values[i++]} : {done: true}; },"
    " return: function() { log += 'r'; return onReturn ? onReturn() : {}; } };"
    " var o = {}; o[Symbol.iterator] = function() { return it; }; return o; }\n";

void expect_cases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        script::test_engine::Engine fresh;
        std::string got = fresh.run(std::string(kPrelude) + std::string(c.source));
        if (got.size() >= 2 && got.front() == '\'' && got.back() == '\'') got = got.substr(1, got.size() - 2);
        EXPECT_EQ(got, c.expected) << c.source;
    }
}

TEST(LanguageScriptsTest, ParametersAreUninitialisedUntilBound) {
    expect_cases({
        {"function f(x = y, y) { return 1; } f()",
         "throws ReferenceError: can't access lexical declaration 'y' before initialization"},
        {"function f(x = x) { return 1; } f()",
         "throws ReferenceError: can't access lexical declaration 'x' before initialization"},
        {"var f = (a = b, b) => 1; f()", "throws ReferenceError: can't access lexical declaration 'b' before initialization"},
        {"function f([x] = [x]) {} f()", "throws ReferenceError: can't access lexical declaration 'x' before initialization"},
        {"var called = 0; function f(x = y, y) { called++; } try { f(); } catch (e) {} called", "0"},
        // Closures in the parameters keep the bindings in the environment.
        {"function f(x = (() => y)(), y) { return 1; } try { f(); } catch (e) { e instanceof ReferenceError }", "true"},
        // Earlier parameters and the outer scope are readable.
        {"function f(x = 1, y = x + 1, [z] = [y]) { return '' + x + y + z; } f()", "122"},
        {"function f({a, b = a}, [c = b] = []) { return a + b + c; } f({a: 2})", "6"},
        {"var y = 5; function f(x = y) { return x; } f()", "5"},
        {"function f(x = 1, y) { return y; } f(undefined, 7)", "7"},
    });
}

TEST(LanguageScriptsTest, PatternsCloseTheirIteratorOnAGeneratorReturn) {
    expect_cases({
        {"function* g() { var x; [x = yield] = counted([undefined]); } var it = g(); it.next();"
         " var r = it.return(5); log + r.value + r.done",
         "nr5true"},
        {"function* g() { var [x = yield] = counted([undefined]); } var it = g(); it.next(); it.return(5); log", "nr"},
        {"function* g() { for (var [x = yield] of [counted([undefined])]) {} } var it = g(); it.next(); it.return();"
         " log",
         "nr"},
        // A nested pattern closes its own iterator, then the outer one.
        {"function* g() { var x; [[x = yield]] = counted([counted([undefined])]); } var it = g(); it.next();"
         " it.return(); log",
         "nnrr"},
        // A return() that throws hands its error on; it is called once.
        {"function* g() { var x; [x = yield] = counted([undefined], function() { throw 'boom'; }); }"
         " var it = g(); it.next(); try { it.return(); } catch (e) { log += e; } log",
         "nrboom"},
        {"function* g() { var x; [x = yield] = counted([undefined], function() { return 1; }); }"
         " var it = g(); it.next(); try { it.return(); } catch (e) { log += e.constructor.name; } log",
         "nrTypeError"},
        // Inside a for-of, a throwing return() of the pattern's close is not
        // followed by a second close from the loop's handler.
        {"function* g() { for (var v of [1]) { var x; [x = yield] = counted([undefined], function() { throw 'ret'; }); } }"
         " var it = g(); it.next(); try { it.return(); } catch (e) { log += e; } log",
         "nrret"},
        // A finished pattern is not closed by a later return.
        {"function* g() { var x; [x] = counted([1]); yield; } var it = g(); it.next(); it.return(); log", "nr"},
    });
}

TEST(LanguageScriptsTest, ArrayAssignmentOrderAndClosing) {
    expect_cases({
        // The target's reference is made before the iterator is stepped.
        {"var thrower = function() { throw 'lref'; };"
         " try { [{}[thrower()]] = counted([1]); } catch (e) { log += e; } log",
         "rlref"},
        {"var thrower = function() { throw 'lref'; };"
         " try { [...{}[thrower()]] = counted([1]); } catch (e) { log += e; } log",
         "rlref"},
        {"var o = {}; var k = function() { log += 'k'; return 'p'; }; [o[k()]] = counted([4]); log + o.p", "knr4"},
        // An error of the closing return() after a normal end is not closed again.
        {"var x; try { [x] = counted([1, 2], function() { throw 'ret'; }); } catch (e) { log += e; } log", "nrret"},
        {"try { var [x] = counted([1, 2], function() { throw 'ret'; }); } catch (e) { log += e; } log", "nrret"},
        {"try { var [] = counted([1], function() { throw 'ret'; }); } catch (e) { log += e; } log", "rret"},
        // Inside a for-of the pattern's failed close is not followed by
        // another close of the same iterator.
        {"var x; try { for ([x] of [counted([1, 2], function() { throw 'ret'; })]) log += 'b'; } catch (e) { log += e; }"
         " log",
         "nrret"},
        {"try { for (var [x] of [counted([1, 2], function() { throw 'ret'; })]) log += 'b'; } catch (e) { log += e; }"
         " log",
         "nrret"},
        {"var a, b; [a, b] = counted([1]); log + a + b", "nn1undefined"},
        // An iterator that ran out is not closed.
        {"let [a, b] = counted([1]); log + a + b", "nn1undefined"},
        {"var a, r; [a, ...r] = counted([1, 2, 3]); log + a + r.length", "nnnn12"},
    });
}

TEST(LanguageScriptsTest, ObjectAssignmentMakesTheTargetBeforeReading) {
    expect_cases({
        {"var src = { get a() { log += 'g'; return 1; } }; var o = {};"
         " function k() { log += 'k'; return 'x'; } ({a: o[k()]} = src); log + o.x",
         "kg1"},
        {"var src = { get a() { log += 'g'; } }; var o = { set x(v) { log += 's' + v; } };"
         " ({a: o.x = 5} = src); log",
         "gs5"},
        {"class C extends class {} { #f; constructor() { var init = () => super();"
         " var obj = { get a() { log += 'g'; init(); } };"
         " try { ({a: this.#f} = obj); } catch (e) { log += e.name; } init(); } } new C(); log",
         "ReferenceError"},
        {"var r, x; r = ({a: x} = {a: 3}); '' + x + (typeof r)", "3object"},
    });
}

TEST(LanguageScriptsTest, DefaultsInAssignmentPatternsNameFunctions) {
    expect_cases({
        {"var f; [f = function() {}] = []; f.name", "f"},
        {"var f; [f = () => {}] = []; f.name", "f"},
        {"var f; [f = class {}] = []; f.name", "f"},
        {"var f; ({f = function*() {}} = {}); f.name", "f"},
        {"var g; ({x: g = () => {}} = {}); g.name", "g"},
        {"var f; [f = (function() {})] = []; f.name", "f"},
        {"var o = {}; [o.f = function() {}] = []; o.f.name", ""},
        {"var f; [f = function named() {}] = []; f.name", "named"},
    });
}

// Sloppy block functions: of two declarations in one block the second wins,
// from the block's start on.
// A var of a catch body that redeclares the simple parameter names the
// parameter: a for-of head writes it, and the function's var stays unset.
TEST(LanguageScriptsTest, CatchBodyVarsRedeclaringTheParameter) {
    expect_cases({
        {"var log = ''; (function() { try { throw 'x'; } catch (err) { log += err; for (var err of [2, 3]) log += err;"
         " log += err; } log += typeof err; })(); log",
         "x233undefined"},
        {"var log = ''; (function() { try { throw 'x'; } catch (err) { for (var err in {k: 1}) log += err; log += err; }"
         " })(); log",
         "kk"},
    });
}

TEST(LanguageScriptsTest, SloppyBlockFunctions) {
    expect_cases({
        {"var r; { r = f(); function f() { return 1; } function f() { return 2; } } r", "2"},
        {"var r; (function() { { function f() { return 1; } function f() { return 2; } r = f(); } })(); r", "2"},
        {"var r; { function f() { return 1; } { function f() { return 2; } } r = f(); } r", "1"},
    });
}

// A private field exists on an instance only from its own definition on.
TEST(LanguageScriptsTest, PrivateFieldsAreAbsentUntilDefined) {
    const std::string wrong = "throws TypeError: can't access private field or method: object is not the right class";
    expect_cases({
        {"class C { y = this.#x; #x; } new C()", wrong},
        {"class C { y = (this.#x = 1); #x; } new C()", wrong},
        {"class C { a = #x in this; #x = 1; b = #x in this; static t() { var c = new C(); return '' + c.a + c.b; } }"
         " C.t()",
         "falsetrue"},
        {"class C { #x = 1; y = this.#x + 1; static t() { return new C().y; } } C.t()", "2"},
        // Methods and accessors are there before any field is defined.
        {"class C { y = this.#m() + this.#g; #m() { return 7; } get #g() { return 1; } static t() { return new C().y; } }"
         " C.t()",
         "8"},
        {"class C { static a = C.#s; static #s = 1; }", wrong},
    });
}

// A direct eval in class code sees the class's home object and private names.
TEST(LanguageScriptsTest, DirectEvalInClassCode) {
    expect_cases({
        {"class A { get x() { return 'ax'; } } class C extends A { x = eval('super.x'); } new C().x", "ax"},
        {"class A { get x() { return 'ax'; } } class C extends A { x = eval('super.x'); constructor() { super(); } }"
         " new C().x",
         "ax"},
        {"class C { x = eval('typeof super.constructor'); } new C().x", "function"},
        {"class A {} class C extends A { x = (() => eval('super.toString === Object.prototype.toString'))(); }"
         " new C().x",
         "true"},
        {"class A { static y = 3; } class C extends A { static x = eval('super.y'); } C.x", "3"},
        {"class A {} class C extends A { static x = eval('super()'); }",
         "throws SyntaxError: super() is only valid in derived class constructors"},
        {"class C { x = eval('arguments'); } new C()", "throws SyntaxError: arguments is not valid in fields"},
        {"class C { #m = 44; get() { return eval('this.#m'); } } new C().get()", "44"},
        {"class C { #m = 1; has(o) { return eval('#m in o'); } } var c = new C(); '' + c.has(c) + c.has({})",
         "truefalse"},
        {"class C { #m = 5; inner() { return eval('(class { f(o) { return o.#m; } })'); } }"
         " var c = new C(); new (c.inner())().f(c)",
         "5"},
        {"class C { #m = 1; get() { return eval('this.#m'); } } try { new C().get.call({}); } catch (e) { e.name }",
         "TypeError"},
        {"class C { #m = 1; f() { return eval('this.#n'); } } new C().f()",
         "throws SyntaxError: Invalid eval source text: Private identifier '#n' is not allowed outside class bodies"},
        {"eval('this.#m')",
         "throws SyntaxError: Invalid eval source text: Private identifier '#m' is not allowed outside class bodies"},
    });
}

// Jobs run as a host runs them between scripts: with no execution context.
TEST(LanguageScriptsTest, ForAwaitOverAnArrayRunsItsJobsWithoutAContext) {
    struct Case {
        std::string_view source;
        std::string_view expected;
    } cases[] = {
        {"var r = ''; (async function() { for await (const x of [Promise.resolve(1), 2]) r += x; })(); undefined", "12"},
        // The rejection closes the array's iterator, which reads its return
        // method in the realm the loop ran in.
        {"var r = ''; (async function() { try { for await (const x of [Promise.reject(3), 2]) r += x; }"
         " catch (e) { r += 'c' + e; } })(); undefined",
         "c3"},
        {"var r = ''; var log = counted([Promise.reject(4), 5]);"
         " (async function() { try { for await (const x of log) r += x; } catch (e) { r += 'c' + e; } })(); undefined",
         "c4"},
    };
    for (const Case& c : cases) {
        script::test_engine::Engine engine;
        std::vector<Job> jobs;
        engine.agent.host_hooks.data = &jobs;
        engine.agent.host_hooks.enqueue_promise_job = [](void* data, const Job& job) {
            static_cast<std::vector<Job>*>(data)->push_back(job);
        };
        ASSERT_EQ(engine.run(std::string(kPrelude) + std::string(c.source)), "undefined") << c.source;
        for (size_t n = 0; n < jobs.size() && n < 1000; ++n) {
            ASSERT_TRUE(engine.agent.execution_context_stack.empty());
            ASSERT_TRUE(run_job(engine.agent, jobs[n])) << c.source;
        }
        EXPECT_EQ(engine.run("r"), "'" + std::string(c.expected) + "'") << c.source;
    }
}

}  // namespace
}  // namespace korva
