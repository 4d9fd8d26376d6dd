// Parameter lists, destructuring and iterator closing as scripts see them:
// each case runs in a realm of its own and answers its completion value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/gc/collector.h"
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
    " next: function() { log += 'n'; return i < values.length ? {done: false, value: values[i++]} "
    ": {done: true}; },"
    " return: function() { log += 'r'; return onReturn ? onReturn() : {}; } };"
    " var o = {}; o[Symbol.iterator] = function() { return it; }; return o; }\n";

void expect_cases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        script::test_engine::Engine fresh;
        std::string got = fresh.run(std::string(kPrelude) + std::string(c.source));
        if (got.size() >= 2 && got.front() == '\'' && got.back() == '\'')
            got = got.substr(1, got.size() - 2);
        EXPECT_EQ(got, c.expected) << c.source;
    }
}

TEST(LanguageScriptsTest, ParametersAreUninitialisedUntilBound) {
    expect_cases({
        {"function f(x = y, y) { return 1; } f()",
         "throws ReferenceError: can't access lexical declaration 'y' before initialization"},
        {"function f(x = x) { return 1; } f()",
         "throws ReferenceError: can't access lexical declaration 'x' before initialization"},
        {"var f = (a = b, b) => 1; f()",
         "throws ReferenceError: can't access lexical declaration 'b' before initialization"},
        {"function f([x] = [x]) {} f()",
         "throws ReferenceError: can't access lexical declaration 'x' before initialization"},
        {"var called = 0; function f(x = y, y) { called++; } try { f(); } catch (e) {} called",
         "0"},
        // Closures in the parameters keep the bindings in the environment.
        {"function f(x = (() => y)(), y) { return 1; } try { f(); } catch (e) { e instanceof "
         "ReferenceError }",
         "true"},
        // Earlier parameters and the outer scope are readable.
        {"function f(x = 1, y = x + 1, [z] = [y]) { return '' + x + y + z; } f()", "122"},
        {"function f({a, b = a}, [c = b] = []) { return a + b + c; } f({a: 2})", "6"},
        {"var y = 5; function f(x = y) { return x; } f()", "5"},
        {"function f(x = 1, y) { return y; } f(undefined, 7)", "7"},
    });
}

TEST(LanguageScriptsTest, LexicalBindingsAreUninitialisedInTheirOwnInitialiser) {
    constexpr std::string_view tdz =
        "throws ReferenceError: can't access lexical declaration 'x' before initialization";
    expect_cases({
        {"function f() { let x = x + 1; return x; } f()", tdz},
        {"{ let x = x + 1; }", tdz},
        {"function f() { const x = typeof x; } f()", tdz},
        {"function f() { let x = (x = 1); } f()", tdz},
        {"function f() { let [x] = [x]; } f()", tdz},
        {"function f() { let {a: x = x} = {}; } f()", tdz},
        {"function f() { for (let x of [x]); } f()", tdz},
        {"function f() { for (const x in x); } f()", tdz},
        {"function f() { for (let x = x; ; ) break; } f()", tdz},
        // A case past the declaration finds it uninitialised too.
        {"function f() { switch (1) { case 0: let x; case 1: x = 2; } } try { f(); } catch (e) { "
         "e.name }",
         "ReferenceError"},
        {"function f() { switch (1) { case 0: let x = 1; default: return typeof x; } } try { f(); "
         "} catch (e) { e.name }",
         "ReferenceError"},
        {"function f() { switch (0) { case 0: let y = 1; case 1: return y; } } f()", "1"},
        // The outer binding of the name is not read instead.
        {"var x = 1; function f() { let x = x + 1; return x; } try { f(); } catch (e) { e.name }",
         "ReferenceError"},
        // Bound names are readable once their part of the pattern is bound,
        // and a closure made in the initialiser reads the binding later.
        {"function f() { let [a, b = a + 1] = [1]; return '' + a + b; } f()", "12"},
        {"function f() { let g = () => g; return g() === g; } f()", "true"},
        {"function f() { let a = 1, b = a + 1; return b; } f()", "2"},
        {"function f() { for (let x of [1, 2]) { let y = x; } return 'done'; } f()", "done"},
    });
}

TEST(LanguageScriptsTest, WithBodiesLookNamesUpOnTheObject) {
    expect_cases({
        {"var x = 'outer'; var o = {x: 'inner'}; with (o) x", "inner"},
        {"var x = 'outer'; function f(o) { with (o) return x; } f({x: 1}) + ' ' + f({})",
         "1 outer"},
        {"function f(o) { var x = 'local'; with (o) { x = 'set'; } return x + ' ' + o.x; } f({x: "
         "0}) + ';' + f({})",
         "local set;set undefined"},
        // A var initialiser in the body writes the object's property when it has one.
        {"function f(o) { with (o) { var v = 2; } return v + ' ' + o.v; } f({v: 1}) + ';' + f({})",
         "undefined 2;2 undefined"},
        {"var o = {m() { return this === o; }}; with (o) m()", "true"},
        {"var o = {}; with (o) typeof nothing", "undefined"},
        {"var o = {p: 1}; with (o) { delete p; } 'p' in o", "false"},
        {"var y = 'outer'; var o = {y: 'inner', [Symbol.unscopables]: {y: true}}; with (o) y",
         "outer"},
        {"var log = []; var p = new Proxy({}, {has(t, k) { log.push(String(k)); return false; }});"
         " var z = 1; with (p) z; log.join()",
         "z"},
        // Closures made in the body keep the object in their scope.
        {"function f(o) { with (o) return function() { return x; }; } var g = f({x: 5}); g()", "5"},
        {"function f() { with ({arguments: 'own'}) return arguments; } f(1)", "own"},
        {"var n = 0; for (var i = 0; i < 5; i++) with ({i: 10}) { n++; if (n > 2) break; } n + ' ' "
         "+ i",
         "3 2"},
        {"var o = {}; try { with (o) throw 1; } catch (e) {} var w = 'after'; w", "after"},
        {"var x = 'outer'; try { with ({x: 1}) throw 0; } catch (e) { x }", "outer"},
        {"with (1) toFixed(1)", "1.0"},
        {"try { with (null) ; } catch (e) { e.name }", "TypeError"},
        {"function f(o) { let a = 1; with (o) { let a = 2; } return a; } f({a: 3})", "1"},
        {"with ({}) { 5; }", "5"},
    });
}

TEST(LanguageScriptsTest, SloppySimpleParametersAreMappedToTheArgumentsObject) {
    expect_cases({
        {"function f(a) { arguments[0] = 2; return a; } f(1)", "2"},
        {"function f(a) { a = 3; return arguments[0]; } f(1)", "3"},
        {"function f(a) { arguments[0]++; return a; } f(1)", "2"},
        {"function f(a) { (function() { a = 'inner'; })(); return arguments[0]; } f(1)", "inner"},
        {"function f(a) { var g = () => arguments; g()[0] = 'arrow'; return a; } f(1)", "arrow"},
        {"function f(a) { eval('a = 8'); return arguments[0]; } f(1)", "8"},
        {"function f(a) { for (var i = 0; i < 3; i++) a += 1; return arguments[0]; } f(1)", "4"},
        {"function f(a) { var args = arguments; return function() { args[0] = 'later'; return a; "
         "}; } f(1)()",
         "later"},
        // An inner loop reading the parameter sees element writes at once.
        {"function f(a) { var args = arguments; return function() { var s = '';"
         " for (var i = 0; i < 3; i++) { s += a; args[0] = 'x' + i; } return s; }; } f('a')()",
         "ax0x1"},
        {"function f(a) { function a() {} return typeof arguments[0]; } f(1)", "function"},
        {"function f(a) { return arguments.callee === f; } f()", "true"},
        {"function f(a) { var d = Object.getOwnPropertyDescriptor(arguments, 'callee');"
         " return d.writable + ',' + d.enumerable + ',' + d.configurable; } f()",
         "true,false,true"},
        // Only the elements passed are mapped; the last parameter of a name
        // takes its element.
        {"function f(a, b) { b = 2; return arguments.length + ',' + arguments[1]; } f(1)",
         "1,undefined"},
        {"function f(a, b) { arguments[1] = 2; return b; } f(1)", "undefined"},
        {"function f(a, a) { arguments[1] = 5; arguments[0] = 4; return a; } f(1, 2)", "5"},
        // Deleting, redefining as read-only or as an accessor ends the tie.
        {"function f(a) { delete arguments[0]; arguments[0] = 9; return a + ',' + arguments[0]; } "
         "f(1)",
         "1,9"},
        {"function f(a) { Object.defineProperty(arguments, '0', {value: 5, writable: false}); a = "
         "7;"
         " return a + ',' + arguments[0]; } f(1)",
         "7,5"},
        {"function f(a) { a = 2; Object.defineProperty(arguments, '0', {writable: false}); a = 3;"
         " return a + ',' + arguments[0]; } f(1)",
         "3,2"},
        {"function f(a) { Object.defineProperty(arguments, '0', {get() { return 'g'; }}); a = 3;"
         " return a + ',' + arguments[0]; } f(1)",
         "3,g"},
        {"function f(a) { Object.defineProperty(arguments, '0', {value: 6}); return a; } f(1)",
         "6"},
        {"function f(a) { Object.freeze(arguments); a = 3; return arguments[0] + ',' + a; } f(1)",
         "1,3"},
        {"function f(a) { a = 4; return Object.getOwnPropertyDescriptor(arguments, '0').value; } "
         "f(1)",
         "4"},
        // A receiver that inherits from the arguments object writes itself.
        {"function f(a) { var o = Object.create(arguments); o[0] = 'own'; return a; } f(1)", "1"},
        // Strict code and other parameter lists keep the unmapped form.
        {"function f(a) { 'use strict'; arguments[0] = 2; return a; } f(1)", "1"},
        {"function f(a = 0) { arguments[0] = 2; return a; } f(1)", "1"},
        {"function f(a, ...r) { arguments[0] = 2; return a; } f(1)", "1"},
        {"function f([a]) { arguments[0] = 2; return a; } f([1])", "1"},
        {"function f(a) { 'use strict'; try { return arguments.callee; } catch (e) { return "
         "e.name; } } f()",
         "TypeError"},
    });
}

// Parameters and array-pattern declarations that closures capture live in
// the environment, where each is initialised once with its own value.
TEST(LanguageScriptsTest, CapturedPatternBindingsTakeTheirValues) {
    expect_cases({
        {"function f(a, b) { return () => a + b; } f(1, 2)()", "3"},
        {"function f(a, b, c) { return () => '' + a + b + c; } f(1)()", "1undefinedundefined"},
        {"function f(a, b) { return () => a + b; } f(1, 2, 3)()", "3"},
        {"var a = 'outer'; function f(a) { return () => a; } f('inner')() + a", "innerouter"},
        {"function f(a) { var g = () => a; arguments[0] = 5; return g(); } f(1)", "5"},
        {"function f(a) { var g = () => a; return arguments[0] + g(); } f('x')", "xx"},
        {"function f() { const [p, , q] = [1, 2, 3]; return () => p + q; } f()()", "4"},
        {"var g; { let [x, y] = [1, 2]; g = () => x * 10 + y; } g()", "12"},
        {"function f(n) { var gs = []; for (let [i] = [0]; i < n; i++) gs.push(() => i);"
         " return gs.map((h) => h()).join(); } f(3)",
         "0,1,2"},
        {"function f(a, b) { b = a + b; return () => a + ',' + b; } f(1, 2)()", "1,3"},
        // Lists whose later elements are a rest, a nested pattern or an
        // uncaptured parameter, called with too few, none or more arguments.
        {"function f(a, b, ...r) { return () => [a, b, r.length, r[0]].join(); }"
         " f(1)() + '|' + f(1, 2, 3, 4)()",
         "1,,0,|1,2,2,3"},
        {"function f(a, x, [b, c], d) { var s = x * 2; return () => [a, s, b, c, d].join(); }"
         " f(1, 2, [3, 4], 5)()",
         "1,4,3,4,5"},
        {"function f(a, x, [b, c]) { return () => a; } try { f(1, 2); } catch (e) { e.name }",
         "TypeError"},
        {"function f(a, {b}, c) { return () => a + b + c; } f(1, {b: 2}, 3)()", "6"},
        {"function f(a, b) { return () => typeof a + typeof b; } f()()", "undefinedundefined"},
        // Duplicate names bind in order; the last one wins.
        {"function f(a, a) { return () => a; } f(1, 2)() + ',' + f(1)()", "2,undefined"},
        {"function f(a) { function a() {} return () => typeof a; } f(1)()", "function"},
        {"function* g(a, b) { yield () => a + b; } g(1, 2).next().value()", "3"},
        {"function f(a, b) { var g = () => a + b; arguments[1] = 'y'; return g(); } f('x', 'z')",
         "xy"},
        // A list long enough for its record to take an index.
        {"function f(p0, p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15, p16,"
         " p17, p18, p19) { return () => [p0, p9, p16, p19].join(); }"
         " f(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18)()",
         "0,9,16,"},
    });
}

// Closures of every kind with their names, lengths and prototypes: named
// by their own name, by the binding they are assigned to or by a computed
// key of each kind, constructors or not as their kind says, and past the
// parameter count a function record holds.
TEST(LanguageScriptsTest, ClosuresTakeTheirNamesAndPrototypesAsTheirKindSays) {
    expect_cases({
        {"(function () {}).name === '' && (() => 1).name === ''", "true"},
        {"(function g(a, b) { return g; })().name + (function (a, b) {}).length", "g2"},
        {"var f = function () {}; var a = () => 1; f.name + a.name", "fa"},
        {"var s = Symbol('s'); var o = {[s]: function () {}, [1]: () => 2,"
         " [Symbol()]: function () {}};"
         " o[s].name + o[1].name + '|' + o[Object.getOwnPropertySymbols(o)[1]].name + '|'",
         "[s]1||"},
        {"var F = function () { this.x = 1; }; var o = new F(); [o.x, o instanceof F,"
         " F.prototype.constructor === F, ['length', 'name', 'prototype'].every((k) =>"
         " F.hasOwnProperty(k)), Object.getOwnPropertyDescriptor(F, 'prototype').writable].join()",
         "1,true,true,true,true"},
        {"var a = () => 1; var h = async function () {}; var g = function* () {};"
         " ['prototype' in a, 'prototype' in h, typeof g.prototype, h.name, g.name].join()",
         "false,false,object,h,g"},
        {"var out = []; for (var k of [() => 1, async function () {}, function* () {},"
         " async () => 1]) { try { new k(); out.push('made'); } catch (e) { out.push(e.name); } }"
         " out.join()",
         "TypeError,TypeError,TypeError,TypeError"},
        {"var f = eval('(function (' + Array.from({length: 300}, (_, i) => 'p' + i).join() +"
         " ') {})'); f.length + f.name + typeof f.prototype",
         "300object"},
        {"var fs = []; for (var i = 0; i < 3; i++) fs.push(function () { return i; }, (x) => x + "
         "i);"
         " fs.map((f) => f(1)).join() + fs[0].name + fs[1].name",
         "3,4,3,4,3,4"},
    });
}

// A call's captured declarations of every kind, made one after another in
// its record (past the size that takes an index in the last case), each
// with its own start: undefined, uninitialized or a function.
TEST(LanguageScriptsTest, DeclarationsKeptByClosuresStartAsTheirKindSays) {
    expect_cases({
        {"function f() { var a, b = 2; let c = 3; const d = 4;"
         " function g() { return [a, b, c, d, typeof g].join(); } return g; } f()()",
         ",2,3,4,function"},
        {"function f() { function g() { try { return c; } catch (e) { return e.name; } }"
         " var r = g(); let c = 1; return r + c; } f()",
         "ReferenceError1"},
        {"function f() { const k = 1; function set() { k = 2; }"
         " try { set(); } catch (e) { return e.name + k; } } f()",
         "TypeError1"},
        {"function f(p) { var p; var q = p; function h() { return p + q; } return h(); } f(5)",
         "10"},
        {"function f() { function d() { return 1; } function d() { return 2; }"
         " return () => d(); } f()()",
         "2"},
        {"function f() { var v0 = 0, v1 = 1, v2 = 2, v3 = 3, v4 = 4, "
         "v5 = 5, v6 = 6, v7 = 7, v8 = 8, v9 = 9, v10 = 10, v11 = 11, v12 = 12, "
         "v13 = 13, v14 = 14, v15 = 15, v16 = 16, v17 = 17, v18 = 18, v19 = 19;"
         " let w = 'w'; return () => [v0, v1, v2, v3, v4, v5, v6, v7, v8, v9, v10, v11,"
         " v12, v13, v14, v15, v16, v17, v18, v19].join('') + w; } f()()",
         "012345678910111213141516171819w"},
    });
}

// The tie survives collections that move the arguments object and the
// parameters' record, and goes with them when neither is reachable.
TEST(LanguageScriptsTest, MappedArgumentsSurviveCollections) {
    script::test_engine::Engine engine;
    heap_gc::install_collector(engine.agent);
    engine.agent.collect_garbage = [](Agent& a) {
        heap_gc::collect_and_resize(a.gc());
        a.collection_threshold = 0;
    };
    engine.agent.collection_threshold = 0;
    const std::string got = engine.run(
        "var junk = []; function f(a, b) { for (var i = 0; i < 20; i++) junk.push({i: i});"
        " var args = arguments; return function(v) { var more = []; for (var j = 0; j < 5; j++) "
        "more.push([j]);"
        " args[1] = v; return a + b + args[0]; }; }"
        "var gs = []; for (var k = 0; k < 30; k++) gs.push(f('a' + k, 'b'));"
        "junk = null; var out = gs[3]('x') + gs[29]('y'); gs = null; out");
    EXPECT_EQ(got, "'a3xa3a29ya29'");
    engine.agent.collect_garbage(engine.agent);
    EXPECT_TRUE(engine.agent.heap.environments.mapped_arguments.empty());
}

TEST(LanguageScriptsTest, PatternsCloseTheirIteratorOnAGeneratorReturn) {
    expect_cases({
        {"function* g() { var x; [x = yield] = counted([undefined]); } var it = g(); it.next();"
         " var r = it.return(5); log + r.value + r.done",
         "nr5true"},
        {"function* g() { var [x = yield] = counted([undefined]); } var it = g(); it.next(); "
         "it.return(5); log",
         "nr"},
        {"function* g() { for (var [x = yield] of [counted([undefined])]) {} } var it = g(); "
         "it.next(); it.return();"
         " log",
         "nr"},
        // A nested pattern closes its own iterator, then the outer one.
        {"function* g() { var x; [[x = yield]] = counted([counted([undefined])]); } var it = g(); "
         "it.next();"
         " it.return(); log",
         "nnrr"},
        // A return() that throws hands its error on; it is called once.
        {"function* g() { var x; [x = yield] = counted([undefined], function() { throw 'boom'; }); "
         "}"
         " var it = g(); it.next(); try { it.return(); } catch (e) { log += e; } log",
         "nrboom"},
        {"function* g() { var x; [x = yield] = counted([undefined], function() { return 1; }); }"
         " var it = g(); it.next(); try { it.return(); } catch (e) { log += e.constructor.name; } "
         "log",
         "nrTypeError"},
        // Inside a for-of, a throwing return() of the pattern's close is not
        // followed by a second close from the loop's handler.
        {"function* g() { for (var v of [1]) { var x; [x = yield] = counted([undefined], "
         "function() { throw 'ret'; }); } }"
         " var it = g(); it.next(); try { it.return(); } catch (e) { log += e; } log",
         "nrret"},
        // A finished pattern is not closed by a later return.
        {"function* g() { var x; [x] = counted([1]); yield; } var it = g(); it.next(); "
         "it.return(); log",
         "nr"},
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
        {"var o = {}; var k = function() { log += 'k'; return 'p'; }; [o[k()]] = counted([4]); log "
         "+ o.p",
         "knr4"},
        // An error of the closing return() after a normal end is not closed again.
        {"var x; try { [x] = counted([1, 2], function() { throw 'ret'; }); } catch (e) { log += e; "
         "} log",
         "nrret"},
        {"try { var [x] = counted([1, 2], function() { throw 'ret'; }); } catch (e) { log += e; } "
         "log",
         "nrret"},
        {"try { var [] = counted([1], function() { throw 'ret'; }); } catch (e) { log += e; } log",
         "rret"},
        // Inside a for-of the pattern's failed close is not followed by
        // another close of the same iterator.
        {"var x; try { for ([x] of [counted([1, 2], function() { throw 'ret'; })]) log += 'b'; } "
         "catch (e) { log += e; }"
         " log",
         "nrret"},
        {"try { for (var [x] of [counted([1, 2], function() { throw 'ret'; })]) log += 'b'; } "
         "catch (e) { log += e; }"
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
        // A computed key is converted first, then the target made, then read.
        {"var src = { get a() { log += 'g'; return 2; } }; var o = {};"
         " var key = { toString() { log += 'c'; return 'a'; } };"
         " function k() { log += 'k'; return 'x'; } ({[key]: o[k()] = 9} = src); log + o.x",
         "ckg2"},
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
        {"var log = ''; (function() { try { throw 'x'; } catch (err) { log += err; for (var err of "
         "[2, 3]) log += err;"
         " log += err; } log += typeof err; })(); log",
         "x233undefined"},
        {"var log = ''; (function() { try { throw 'x'; } catch (err) { for (var err in {k: 1}) log "
         "+= err; log += err; }"
         " })(); log",
         "kk"},
    });
}

// A name declared by `var` more than once in a function is one binding,
// hoisted and undefined until assigned, whether it lives in a slot or in
// the environment (a parameter, a function, `with`, eval, a closure).
// A captured var or function of a function's scope is written where the
// name leads at the time: each call's own record, the catch parameter a var
// redeclares, the object of a with body, past bindings an eval added or took.
TEST(LanguageScriptsTest, CapturedDeclarationsWriteTheBindingTheirNameFinds) {
    expect_cases({
        {"function f(n) { var x = n; var g = function () { return x; }; if (n > 0) { var inner = "
         "f(n - 1); } var y = g(); return y + (inner || ''); } f(3)",
         "3210"},
        {"function f(o) { with (o) { var z = 5; } return [z, o.z, (function () { return z; "
         "})()].join(); } f({z: 1})",
         ",5,"},
        {"function f() { var a = 1; var g = function () { return a + b; }; eval('var b = 2'); var "
         "a = 10; return g(); } f()",
         "12"},
        {"function f() { eval('var d = 1'); var x = 2; var g = function () { return x; }; delete "
         "d; var x = 3; return g(); } f()",
         "3"},
        {"function* gen() { var x = yield 1; var f = function () { return x; }; yield f(); } var "
         "it = gen(); it.next(); it.next(7).value",
         "7"},
        {"function f() { function h() { return 'h'; } var k = function () { return h; }; var h = "
         "'v'; return k(); } f()",
         "v"},
        {"function f() { var a0 = 0, a1 = 1, a2 = 2, a3 = 3, a4 = 4, a5 = 5, a6 = 6, a7 = 7, a8 = "
         "8, a9 = 9, b0 = 10, b1 = 11, b2 = 12, b3 = 13, b4 = 14, b5 = 15, b6 = 16, b7 = 17, b8 = "
         "18, b9 = 19; var g = function () { return a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + "
         "a9 "
         "+ b0 + b1 + b2 + b3 + b4 + b5 + b6 + b7 + b8 + b9; }; return g(); } f()",
         "190"},
        {"function f(p) { var p = p * 2; var g = function () { return p; }; return g() + "
         "arguments[0]; } f(3)",
         "12"},
        {"function f() { try { throw 'e'; } catch (e) { var e = 'var'; var g = function () { "
         "return e; }; } return g() + '/' + e; } f()",
         "var/undefined"},
        {"function f() { var x = 1; var g = function () { x = x + 1; return x; }; var x = g() * "
         "10; return x + '/' + g(); } f()",
         "20/21"},
        // Parameters of one name, a strict arguments binding, and lexical
        // names that a sloppy eval's record keeps apart from the vars.
        {"function f(a, a) { var g = function () { return a; }; return g(); } f(1, 2)", "2"},
        {"function f(a, a) { var g = function () { return a; }; return g(); } String(f(1))",
         "undefined"},
        {"function f() { 'use strict'; const k = 3; let m; var g = () => k + arguments.length + "
         "String(m); m = 1; return g(); } f(0, 0)",
         "51"},
        {"function f() { var v = 1; let w = 2; eval('var e = 3'); var g = () => v + w + e; return "
         "g(); } f()",
         "6"},
        {"function f() { var g = () => typeof u + typeof q; var u; return g(); function q() {} } "
         "f()",
         "undefinedfunction"},
    });
}

TEST(LanguageScriptsTest, VarsDeclaredMoreThanOnceAreOneBinding) {
    expect_cases({
        {"function f(c) { if (c) { for (var i = 0; i < 3; i++) {} } else { for (var i = 0; i < 5; "
         "i++) {} } return i; }"
         " f(1) + ',' + f(0)",
         "3,5"},
        {"(function() { var x = 1; var x; return x; })()", "1"},
        {"(function() { var r = typeof s; var s = 1; var s; return r + s; })()", "undefined1"},
        {"(function() { 'use strict'; var a = 1; var a = a + 1; return a; })()", "2"},
        {"(function() { var t = []; for (var i = 0; i < 2; i++) t.push(i); for (var i = 5; i < 7; "
         "i++) t.push(i);"
         " return t.join() + ':' + i; })()",
         "0,1,5,6:7"},
        {"(function() { var fs = []; for (var i = 0; i < 2; i++) fs.push(function() { return i; "
         "}); var i;"
         " return fs[0](); })()",
         "2"},
        {"(function() { var d = 1; var d; return delete d; })()", "false"},
        {"(function() { var v = 1; var v; eval('v = 5'); return v; })()", "5"},
        {"(function(a) { var a; return a; })(7)", "7"},
        {"(function(a) { var a = 3; return a + arguments[0]; })(7)", "6"},
        {"(function() { var q = 1; function q() {} var q; return typeof q; })()", "number"},
        {"(function(o) { var z = 1; with (o) { var z = 2; } return z + ',' + o.z; })({z: 9})",
         "1,2"},
        {"(function(o) { var z = 1; with (o) { var z = 2; } return z + ',' + o.z; })({})",
         "2,undefined"},
        {"(function() { function* g() { var n = 1; yield n; var n = n + 1; yield n; } return "
         "[...g()].join(); })()",
         "1,2"},
    });
}

// A sloppy for-in `var` with an initialiser assigns it once, before the
// object is evaluated.
TEST(LanguageScriptsTest, ForInVarInitialiserRunsFirst) {
    expect_cases({
        {"var n = 0; (function() { for (var a = ++n in {}); return a + ':' + n; })()", "1:1"},
        {"(function() { var seen; for (var a = 5 in seen = a, {x: 1}); return seen + ':' + a; })()",
         "5:x"},
    });
}

TEST(LanguageScriptsTest, SloppyBlockFunctions) {
    expect_cases({
        {"var r; { r = f(); function f() { return 1; } function f() { return 2; } } r", "2"},
        {"var r; (function() { { function f() { return 1; } function f() { return 2; } r = f(); } "
         "})(); r",
         "2"},
        {"var r; { function f() { return 1; } { function f() { return 2; } } r = f(); } r", "1"},
    });
}

// A computed key is converted to a property key where it is written, before
// the value beside it runs; `super[key]` reads `this` before the key.
TEST(LanguageScriptsTest, ComputedKeysAndSuperThisAreEvaluatedInOrder) {
    expect_cases({
        {"var k = { toString() { log += 'k'; return 'p'; } }; var o = { [k]: (log += 'v', 1) }; "
         "log + o.p",
         "kv1"},
        {"var k = { [Symbol.toPrimitive]() { throw 'key'; } }; try { class C { [k] = 1; } 'none' } "
         "catch (e) { e }",
         "key"},
        {"var k = { toString() { log += 'k'; return 'f'; } }; class C { [k] = (log += 'i', 2); } "
         "log += 'n';"
         " new C().f + log",
         "2kni"},
        {"class B { constructor() { throw 'base'; } } class D extends B { constructor() { return "
         "super[super()]; } }"
         " try { new D(); } catch (e) { e instanceof ReferenceError }",
         "true"},
    });
}

// A name bound by `key: name` in an object pattern is resolved after the key
// is converted and before the property is read; inside `with` the object
// sees the lookup.
TEST(LanguageScriptsTest, AKeyedBindingResolvesItsNameBeforeTheRead) {
    expect_cases({
        {"var seen = []; var env = new Proxy({}, { has(t, k) { seen.push(k); return false; } });"
         " var src = { get p() { seen.push('get'); } }; var k = { toString() { seen.push('key'); "
         "return 'p'; } };"
         " var t; with (env) { var { [k]: t = 1 } = src; } seen.join() + ':' + t",
         "src,k,key,t,get:1"},
        {"var seen = []; var env = new Proxy({}, { has(t, k) { seen.push(k); return false; } });"
         " var src = { get p() { seen.push('get'); return 2; } }; var t; with (env) { var { p: t } "
         "= src; }"
         " seen.join() + ':' + t",
         "src,t,get:2"},
        {"(function() { var { ['a' + 1]: x = 5, b: y } = { a1: undefined, b: 3 }; return x + y; "
         "})()",
         "8"},
    });
}

// A name an array pattern binds is resolved before the iterator is stepped
// for its value; inside `with` the object sees the lookup first.
TEST(LanguageScriptsTest, AnArrayBindingResolvesItsNameBeforeTheStep) {
    constexpr std::string_view kLogged =
        "var seen = []; var env = new Proxy({}, { has(t, k) { if (typeof k === 'string') "
        "seen.push(k); return false; } });"
        " function src(n) { var i = 0; return { [Symbol.iterator]() { return {"
        " next() { seen.push('next'); return i++ < n ? {value: i, done: false} : {done: true}; },"
        " return() { seen.push('ret'); return {}; } }; } }; }\n";
    const Case cases[] = {
        {"with (env) { var [a, b = 7] = src(1); } seen.join() + ':' + a + b",
         "src,a,next,b,next:17"},
        {"with (env) { var [, a] = src(3); } seen.join() + ':' + a", "src,next,a,next,ret:2"},
        {"with (env) { var [...r] = src(2); } seen.join() + ':' + r", "src,r,next,next,next:1,2"},
        {"with (env) { var [[c]] = [src(3)]; } seen.join() + ':' + c", "src,c,next,ret:1"},
        {"with (env) { for (var [d] of [src(3)]) ; } seen.join() + ':' + d", "src,d,next,ret:1"},
        {"with (env) { [e] = src(3); } seen.join() + ':' + e", "src,e,next,ret:1"},
        {"(function() { var t; with (env) { var [t] = src(1); } return seen.join() + ':' + t; })()",
         "src,t,next,ret:1"},
        // A deleted binding is still the one the name was resolved to.
        {"var x = 'global'; var o = {x: 0}; var it = { [Symbol.iterator]() { return {"
         " next() { delete o.x; return {value: 2, done: false}; }, return() { return {}; } }; } };"
         " with (o) { var [x] = it; } o.x + ' ' + x",
         "2 global"},
    };
    for (const Case& c : cases)
        expect_cases({{std::string(kLogged) + std::string(c.source), c.expected}});
}

// A read from undefined or null fails before its key is converted.
TEST(LanguageScriptsTest, AReadFromNothingFailsBeforeItsKeyConverts) {
    expect_cases({
        {"var k = { toString() { throw 'key'; } }; try { null[k]; } catch (e) { e instanceof "
         "TypeError }",
         "true"},
        {"var k = { toString() { throw 'key'; } }; var u; try { u[k]; } catch (e) { e instanceof "
         "TypeError }",
         "true"},
        {"var u; try { u['p' + 1]; } catch (e) { e.message }",
         "Cannot read property 'p1' of undefined."},
    });
}

// A function declared over a global property that cannot be reconfigured
// only changes its value.
TEST(LanguageScriptsTest, AGlobalFunctionOverAFixedPropertyKeepsItsAttributes) {
    expect_cases({
        {"Object.defineProperty(globalThis, 'f', { writable: true, enumerable: true, configurable: "
         "false });"
         " eval('function f() { return 3; }'); var d = Object.getOwnPropertyDescriptor(globalThis, "
         "'f');"
         " '' + f() + d.enumerable + d.configurable",
         "3truefalse"},
    });
}

// A direct eval in a field runs in the field's own environment, also when
// the class writes its constructor: it sees no arguments, no new.target
// and none of the constructor's vars.
TEST(LanguageScriptsTest, AnEvalInAFieldRunsInTheFieldsEnvironment) {
    expect_cases({
        {"var ran = false; class C { #x = eval('ran = true; () => arguments'); constructor() { "
         "this.#x(); } }"
         " try { new C(); 'none' } catch (e) { (e instanceof SyntaxError) + ':' + ran }",
         "true:false"},
        {"class C { x = eval('new.target'); constructor() {} } String(new C().x)", "undefined"},
        {"class C { x = eval('var v = 2; v'); constructor(a) { this.t = typeof v; } } var c = new "
         "C(1); c.x + c.t",
         "2undefined"},
        {"class C { x = (log += 'f', eval('this.y = 1')); constructor(a = (log += 'p')) { log += "
         "this.y; } } new C();"
         " log",
         "fp1"},
        {"class C { #p = 3; x = eval('this.#p'); constructor(a, b) { this.s = a + b; } } var c = "
         "new C(1, 2); c.x + c.s",
         "6"},
    });
}

// A private field exists on an instance only from its own definition on.
TEST(LanguageScriptsTest, PrivateFieldsAreAbsentUntilDefined) {
    const std::string wrong =
        "throws TypeError: can't access private field or method: object is not the right class";
    expect_cases({
        {"class C { y = this.#x; #x; } new C()", wrong},
        {"class C { y = (this.#x = 1); #x; } new C()", wrong},
        {"class C { a = #x in this; #x = 1; b = #x in this; static t() { var c = new C(); return "
         "'' + c.a + c.b; } }"
         " C.t()",
         "falsetrue"},
        {"class C { #x = 1; y = this.#x + 1; static t() { return new C().y; } } C.t()", "2"},
        // Methods and accessors are there before any field is defined.
        {"class C { y = this.#m() + this.#g; #m() { return 7; } get #g() { return 1; } static t() "
         "{ return new C().y; } }"
         " C.t()",
         "8"},
        {"class C { static a = C.#s; static #s = 1; }", wrong},
    });
}

// A direct eval in class code sees the class's home object and private names.
TEST(LanguageScriptsTest, DirectEvalInClassCode) {
    expect_cases({
        {"class A { get x() { return 'ax'; } } class C extends A { x = eval('super.x'); } new "
         "C().x",
         "ax"},
        {"class A { get x() { return 'ax'; } } class C extends A { x = eval('super.x'); "
         "constructor() { super(); } }"
         " new C().x",
         "ax"},
        {"class C { x = eval('typeof super.constructor'); } new C().x", "function"},
        {"class A {} class C extends A { x = (() => eval('super.toString === "
         "Object.prototype.toString'))(); }"
         " new C().x",
         "true"},
        {"class A { static y = 3; } class C extends A { static x = eval('super.y'); } C.x", "3"},
        {"class A {} class C extends A { static x = eval('super()'); }",
         "throws SyntaxError: super() is only valid in derived class constructors"},
        {"class C { x = eval('arguments'); } new C()",
         "throws SyntaxError: arguments is not valid in fields"},
        {"class C { #m = 44; get() { return eval('this.#m'); } } new C().get()", "44"},
        {"class C { #m = 1; has(o) { return eval('#m in o'); } } var c = new C(); '' + c.has(c) + "
         "c.has({})",
         "truefalse"},
        {"class C { #m = 5; inner() { return eval('(class { f(o) { return o.#m; } })'); } }"
         " var c = new C(); new (c.inner())().f(c)",
         "5"},
        {"class C { #m = 1; get() { return eval('this.#m'); } } try { new C().get.call({}); } "
         "catch (e) { e.name }",
         "TypeError"},
        {"class C { #m = 1; f() { return eval('this.#n'); } } new C().f()",
         "throws SyntaxError: Invalid eval source text: Private identifier '#n' is not allowed "
         "outside class bodies"},
        {"eval('this.#m')",
         "throws SyntaxError: Invalid eval source text: Private identifier '#m' is not allowed "
         "outside class bodies"},
    });
}

// Jobs run as a host runs them between scripts: with no execution context.
TEST(LanguageScriptsTest, ForAwaitOverAnArrayRunsItsJobsWithoutAContext) {
    struct Case {
        std::string_view source;
        std::string_view expected;
    } cases[] = {
        {"var r = ''; (async function() { for await (const x of [Promise.resolve(1), 2]) r += x; "
         "})(); undefined",
         "12"},
        // The rejection closes the array's iterator, which reads its return
        // method in the realm the loop ran in.
        {"var r = ''; (async function() { try { for await (const x of [Promise.reject(3), 2]) r += "
         "x; }"
         " catch (e) { r += 'c' + e; } })(); undefined",
         "c3"},
        {"var r = ''; var log = counted([Promise.reject(4), 5]);"
         " (async function() { try { for await (const x of log) r += x; } catch (e) { r += 'c' + "
         "e; } })(); undefined",
         "c4"},
    };
    for (const Case& c : cases) {
        script::test_engine::Engine engine;
        std::vector<Job> jobs;
        engine.agent.host_hooks.data = &jobs;
        engine.agent.host_hooks.enqueue_promise_job = [](void* data, const Job& job) {
            static_cast<std::vector<Job>*>(data)->push_back(job);
        };
        ASSERT_EQ(engine.run(std::string(kPrelude) + std::string(c.source)), "undefined")
            << c.source;
        for (size_t n = 0; n < jobs.size() && n < 1000; ++n) {
            ASSERT_TRUE(engine.agent.execution_context_stack.empty());
            ASSERT_TRUE(run_job(engine.agent, jobs[n])) << c.source;
        }
        EXPECT_EQ(engine.run("r"), "'" + std::string(c.expected) + "'") << c.source;
    }
}

// A switch whose Integer cases span a wide range finds its case by value,
// whether the range is too wide for a table indexed by value or its cases
// are many enough for one: the first of equal cases, none for a value
// between or past them, and for a value that is no Integer the case that
// is strictly equal (a fraction, -0 and a numeric string as a switch).
TEST(LanguageScriptsTest, SwitchesOverWideIntegerRangesFindTheirCases) {
    constexpr std::string_view kSparse =
        "function f(v) { switch (v) { case 300: return 'a'; case -5: return 'b';"
        " case 0: return 'c'; case 300: return 'dup'; case 4294967296: return 'd';"
        " case 77: return 'e'; case 1000: return 'f'; default: return '-'; } }";
    // 20 cases over -15 .. 270, 15 apart, with 270 twice and 0 among them.
    std::string spread = "function f(v) { switch (v) {";
    for (int k = 0; k < 20; ++k)
        spread +=
            " case " + std::to_string(-15 + 15 * k) + ": return 'k" + std::to_string(k) + "';";
    spread += " case 270: return 'dup'; default: return '-'; } }";
    const struct {
        std::string_view function;
        std::string_view args;
        std::string_view expected;
    } cases[] = {
        {kSparse, "[300, -5, 0, 4294967296, 77, 1000]", "a,b,c,d,e,f"},
        {kSparse, "[299, 301, -6, -4, 1, 76, 78, 999, 1001, -1000, 4294967295, 2147483648]",
         "-,-,-,-,-,-,-,-,-,-,-,-"},
        {kSparse, "[-0, 300.5, '300', 1000.0, 77 / 1, null, undefined]", "c,-,-,f,e,-,-"},
        {spread, "[-15, 0, 270, 135, 15]", "k0,k1,k19,k10,k2"},
        {spread, "[-16, -14, 1, 269, 271, 1000, -4294967296]", "-,-,-,-,-,-,-"},
        {spread, "[-0, 270.5, '270', 270.0, 135 / 1, null]", "k1,-,-,k19,k10,-"},
    };
    for (const auto& c : cases) {
        script::test_engine::Engine fresh;
        const std::string source = std::string(c.function) + std::string(c.args) + ".map(f).join()";
        EXPECT_EQ(fresh.run(source), "'" + std::string(c.expected) + "'") << c.args;
    }
}

// Strings joined from several parts are the same strings as the ones written
// whole: keys of objects and Maps, equal under === and in a switch, and with
// a surrogate pair split over the parts (across an empty part too) merged.
TEST(LanguageScriptsTest, JoinedStringsAreTheStringsWrittenWhole) {
    expect_cases({
        {"var k = 0.25; var s = 'String for key ' + k + ' in leaf node';"
         " s === 'String for key 0.25 in leaf node'",
         "true"},
        {"var o = {}; var k = 7; o['key ' + k + ' of eight'] = 1; o['key 7 of eight'] + "
         "Object.keys(o).length",
         "2"},
        {"var o = {'key 7 of eight': 3}; var k = 7; o['key ' + k + ' of eight']", "3"},
        {"var m = new Map(); var k = 'x'; m.set('part ' + k + ' and more', 1); m.set('part x and "
         "more', 2);"
         " m.size + ':' + m.get('part ' + k + ' and more')",
         "1:2"},
        {"var k = 'b'; switch ('a ' + k + ' c long') { case 'a b c long': 'hit'; break; default: "
         "'miss'; }",
         "hit"},
        {"var a = 'abc', b = 'defgh'; `${a}${b}` === 'abcdefgh' && `${a}-${b}` === 'abc' + '-' + b",
         "true"},
        {"var lead = '\\uD83D', e = ''; ('' + lead + e + '\\uDE00') === '\\u{1F600}' && ('x' + "
         "lead + e + '\\uDE00yz').length",
         "5"},
        {"var lead = 'abcdefgh\\uD83D'; var s = '' + lead + '\\uDE00' + 'tail'; s === "
         "'abcdefgh\\u{1F600}tail' && s.length",
         "14"},
        {"var k = 1; var o = {}; o['long key number ' + k + '!'] = 1; o['long key number ' + (k + "
         "1) + '!'] = 2;"
         " Object.keys(o).join()",
         "long key number 1!,long key number 2!"},
    });
}

}  // namespace
}  // namespace korva
