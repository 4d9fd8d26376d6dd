// Stores that run script (a setter, a conversion of the key) while the
// interpreter keeps the reference in hand: with a collection at every
// safepoint, and objects dropped while the store runs so that the
// collections renumber the store's object, each store still reaches it.
// Calls run in place keep their code while nothing else names it.
#include <gtest/gtest.h>

#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva::testing_script {
namespace {

TEST_F(ScriptFixture, StoresThatRunScriptKeepTheirObjectAcrossCollections) {
    collect_at_every_safepoint();
    // Objects made ahead of the store's object and dropped by its setter:
    // the collections inside the setter move that object down.
    const std::string junk = "var junk = []; for (var j = 0; j < 300; j++) junk.push({j: j});";
    const Case cases[] = {
        {"var o = {set t(x) { junk = null; this.last = x; }}; for (var i = 0; i < 20; i++) o.t = "
         "'item ' + i; o.last",
         "item 19"},
        {"var o = {n: 0, set t(x) { junk = null; this.n += x; }}; for (var i = 0; i < 20; i++) o.t "
         "= (function () { return 1; })(); o.n",
         "20"},
        {"var o = {v: 1, get t() { return this.v; }, set t(x) { junk = null; this.v = x; }}; for "
         "(var i = 0; i < 20; i++) o.t += 2; o.v",
         "41"},
        {"var o = {v: 0, get t() { return this.v; }, set t(x) { junk = null; this.v = x; }}; for "
         "(var i = 0; i < 20; i++) o.t++; o.v",
         "20"},
        {"var o = {set t(x) { junk = null; this.last = x; }}; var k = 't'; for (var i = 0; i < 20; "
         "i++) o[k] = 'k' + i; o.last",
         "k19"},
        {"var o = {set t(x) { this.last = x; }}; var k = {toString() { junk = null; return 't'; "
         "}}; for (var i = 0; i < 20; i++) o[k] = i; o.last",
         "19"},
        {"(function () { var o = {set t(x) { junk = null; this.last = x; }}; for (var i = 0; i < "
         "20; i++) o.t = 'in ' + i; return o.last; })()",
         "in 19"},
        // Nodes as a document shim makes them: a setter on each, defined
        // with its own closure, then written once each.
        {"var made = []; for (var i = 0; i < 30; i++) { (function (node) { "
         "Object.defineProperty(node, 'text', {"
         " set: function (x) { junk = null; node.kids = [x]; } }); made.push(node); })({id: i}); }"
         " for (var i = 0; i < made.length; i++) made[i].text = 'n' + i; made[29].kids[0] + "
         "made[0].kids[0]",
         "n29n0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(junk + std::string(c.source)), c.expected) << c.source;
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

TEST_F(ScriptFixture, CallsRunInPlaceKeepTheirCodeWhileNothingElseNamesIt) {
    collect_at_every_safepoint();
    // Callers and callees that drop the last value naming them and then
    // allocate: their code must stay while their frames run, and a caller
    // must go on with its own code after the callee's return.
    const Case cases[] = {
        {"var f = function () { f = null; var a = []; for (var i = 0; i < 50; i++) a.push({i: i});"
         " return a.length + (function () { return 1; })(); }; f()",
         "51"},
        {"var g = function (k) { var a = []; for (var i = 0; i < 40; i++) a.push([i]); return k; };"
         " var h = function () { h = null; var r = g(2); g = null; var s = 0; for (var i = 0; i < "
         "30; i++) s += r;"
         " return s; }; h()",
         "60"},
        {"var fib = function (n) { var junk = [n, {n: n}]; return n < 2 ? n : fib(n - 1) + fib(n - "
         "2); };"
         " var r = fib(12); fib = null; r",
         "144"},
        {"var o = {k: 3, m: function (x) { o = null; var t = [{}, {}]; return this.k * x + "
         "t.length; }};"
         " o.m(5)",
         "17"},
        {"var P = function (x) { P = null; this.x = x; this.t = [x, {}]; }; var Q = P; var s = 0;"
         " for (var i = 0; i < 30; i++) s += new Q(i).x; s",
         "435"},
        {"var V = function () { this.k = arguments.length; this.a = [arguments[0], {}]; }; var s = "
         "0;"
         " for (var i = 0; i < 30; i++) s += new V(i, 1).k + new V(i).a[0]; s",
         "495"},
        {"var C = function () { this.init.apply(this, arguments); }; C.prototype.init = function "
         "(x, y) {"
         " this.x = x + y; if (new.target !== undefined) throw 1; }; var t = 0;"
         " for (var i = 0; i < 20; i++) t += new C(i, 1).x; t",
         "210"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

// One caller's frame slot calls callees in turn: each call runs its own
// callee's code, closures of one code keep their own environments, a
// callee's arguments (in registers or as a list) and its this are its own,
// with no collection between the calls and with one at every safepoint.
const Case kCallSequences[] = {
    {"var a = function (x) { return x + 1; }; var b = function (x) { return x * 10; }; var s = '';"
     " for (var i = 0; i < 6; i++) s += (i % 3 ? a : b)(i) + ','; s",
     "0,2,3,30,5,6,"},
    {"var mk = function (k) { return function (x) { return x + k; }; }; var fs = [mk(1), mk(100), "
     "mk(10000)];"
     " var s = 0; for (var i = 0; i < 9; i++) s += fs[i % 3](i); s",
     "30339"},
    {"var d = function (x, y = 7) { return x + y; }; var r = function (...xs) { return xs.length; "
     "};"
     " var p = function (x, y) { return x - (y === undefined ? 0 : y); }; var s = '';"
     " for (var i = 0; i < 3; i++) s += d(i) + ':' + r(i, i, i) + ':' + p(i) + ':' + p(9, i) + "
     "','; s",
     "7:3:0:9,8:3:1:8,9:3:2:7,"},
    {"var sloppy = function () { return typeof this; }; var strict = function () { 'use strict'; "
     "return typeof this; };"
     " var glob = function () { return this === globalThis; }; var s = '';"
     " for (var i = 0; i < 2; i++) s += sloppy.call(i) + strict.call(i) + glob() + sloppy() + "
     "strict() + ','; s",
     "objectnumbertrueobjectundefined,objectnumbertrueobjectundefined,"},
    {"var o = {k: 2, m: function (x) { return this.k * x; }}; var q = {k: 5, m: o.m}; var s = 0;"
     " for (var i = 1; i < 5; i++) s += (i & 1 ? o : q).m(i); s",
     "38"},
    // Functions made between the calls grow the Agent's Executables, which
    // moves the records whose code and site memos the calls read.
    {"var f = function (o) { return o.a + o.b; }; var s = 0; for (var i = 0; i < 40; i++) {"
     " var g = new Function('o', 'return o.a * ' + i); s += f({a: i, b: 1}) + g({a: 2}); } s",
     "2380"},
    // One function's code run in place, through calls of their own and as a
    // generator's body stepped in place, with Executables made in between.
    {"var f = function (x) { return this.k + x; }; var o = {k: 1}; var s = 0; for (var i = 0; i < "
     "10; i++) {"
     " s += f.call(o, i) + Reflect.apply(f, o, [i]) + [i].map(f, o)[0] + f.bind(o)(i); new "
     "Function('return ' + i); } s",
     "220"},
    {"var g = function* (n) { for (var i = 0; i < n; i++) yield {v: i}; }; var s = 0;"
     " for (var r = 0; r < 3; r++) { for (var x of g(4)) s += x.v; new Function('return ' + r); } "
     "s",
     "18"},
    // Eval bodies given back at once: the next one takes the same handle.
    {"var s = ''; for (var i = 0; i < 4; i++) { s += eval('i * 10') + ':' + eval('(function (x) { "
     "return x.k + ' + i + '; })')({k: i}) + ','; } s",
     "0:0,10:2,20:4,30:6,"},
    // Plain calls returning inside frames of other kinds: each frame ends
    // by its own kind (a setter's completion dropped, a constructor's
    // object kept, a getter's value read, a generator step resumed).
    {"var twice = function (x) { return 2 * x; }; var o = {set t(x) { this.v = twice(x); }};"
     " var s = ''; for (var i = 0; i < 3; i++) s += (o.t = i) + ':' + o.v + ','; s",
     "0:0,1:2,2:4,"},
    {"var id = function (x) { return x; }; var P = function (x) { this.x = id(x); id({}); };"
     " var o = {get g() { return id(this.k) + 1; }, k: 4}; var s = '';"
     " for (var i = 0; i < 3; i++) s += new P(i).x + ':' + o.g + ','; s",
     "0:5,1:5,2:5,"},
    {"var sq = function (x) { return x * x; }; var g = function* (n) { for (var i = 0; i < n; i++) "
     "yield sq(i); };"
     " var s = 0; for (var r = 0; r < 2; r++) for (var x of g(4)) s += x + sq(r); s",
     "32"},
    // Method calls whose arguments are method calls, callees taking an
    // arguments object, a list (defaults, rest) or a function environment
    // of their own (eval), sloppy and strict, nested three deep.
    {"var o = {k: 1, m: function (x, y) { return this.k + x + (y || 0); }}; var p = {k: 10, m: "
     "o.m};"
     " var a = function () { return arguments.length + arguments[0]; };"
     " var e = function (x) { return eval('x + 1'); }; var d = function (x, ...r) { return x + "
     "r.length; };"
     " var st = function (x) { 'use strict'; return this === undefined ? x : -1; };"
     " var s = 0; for (var i = 0; i < 4; i++) s += o.m(p.m(i), o.m(a(i, i), d(st(i), e(i), 2))); s",
     "82"},
    // Errors thrown two plain calls down, caught by the caller, between
    // calls that return normally.
    {"var t = function (x) { if (x & 1) throw x; return x; }; var m = function (x) { return t(x) + "
     "1; };"
     " var s = 0; for (var i = 0; i < 6; i++) { try { s += m(i); } catch (e) { s += 100 * e; } s "
     "+= m(0); } s",
     "915"},
};

TEST_F(ScriptFixture, EachCallOfACallerRunsItsOwnCalleesCodeAndBindings) {
    for (const Case& c : kCallSequences)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
}

TEST_F(ScriptFixture, EachCallOfACallerRunsItsOwnCalleesCodeAcrossCollections) {
    collect_at_every_safepoint();
    for (const Case& c : kCallSequences)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
    EXPECT_GT(agent.collection_counter, 10u) << "the collections ran";
}

// A for-in walk keeps the keys it has passed in a set that every
// collection renumbers: with a collection at every safepoint, strings
// made ahead of the keys dropped while the walk is on the middle object
// and a body that allocates, the keys that own and non-enumerable
// properties hide on a chain of three objects stay hidden, and every
// other one is given once.
TEST_F(ScriptFixture, ForInHidesPassedKeysAcrossCollections) {
    collect_at_every_safepoint();
    const char* source =
        "var junk = []; for (var j = 0; j < 300; j++) junk.push('a dropped string ' + j);"
        " var top = {}; for (var i = 0; i < 20; i++) top['inherited key number ' + i] = i;"
        " top.s = 1; top[7] = 1; var mid = Object.create(top);"
        " for (var i = 0; i < 20; i += 2) Object.defineProperty(mid, 'inherited key number ' + i,"
        " {value: 0, enumerable: false}); mid.m = 1; mid[3] = 1;"
        " var o = Object.create(mid); o.s = 2; o.own = 1; o['inherited key number 5'] = 9;"
        " o[7] = 2; var s = []; for (var k in o) { if (k === 'm') junk = null; var t = [];"
        " for (var j = 0; j < 5; j++) t.push({j: 'x' + j}); s.push(k); } s.join()";
    EXPECT_EQ(eval(source),
              "7,s,own,inherited key number 5,3,m,inherited key number 1,inherited key number 3,"
              "inherited key number 7,inherited key number 9,inherited key number 11,inherited "
              "key number 13,inherited key number 15,inherited key number 17,inherited key number "
              "19");
    EXPECT_GT(agent.collection_counter, 20u) << "the collections ran";
}

}  // namespace
}  // namespace korva::testing_script

namespace korva::testing_script {
namespace {

// 300 objects that churn() drops before it allocates 50 more: a collection
// after it renumbers every object made later.
constexpr std::string_view kJunkAndChurn =
    "var junk = []; for (var j = 0; j < 300; j++) junk.push({j: j});"
    "function churn() { junk = null; var t = []; for (var k = 0; k < 50; k++) t.push({k: k});"
    " return t.length; }";

// Each case after the junk, churn() and `more`, with the collections that
// ran at the safepoints.
void expect_after_churn(ScriptFixture& f, std::span<const Case> cases, std::string_view more = {}) {
    const std::string prelude = std::string(kJunkAndChurn) + std::string(more);
    for (const Case& c : cases)
        EXPECT_EQ(f.eval(prelude + std::string(c.source)), c.expected) << c.source;
    EXPECT_GT(f.agent.collection_counter, 10u) << "the collections ran";
}

// Elements under stepped keys, alone and with an operator and a constant
// into a local, where the key's conversion, the element's getter or its
// valueOf run script that drops objects and allocates: the collections
// renumber the receiver, held for the read meanwhile, and the element
// read afterwards is still the receiver's.
TEST_F(ScriptFixture, ElementsUnderSteppedKeysKeepTheirReceiverAcrossCollections) {
    collect_at_every_safepoint();
    const Case cases[] = {
        {"var a = [3, 5, 7]; function f(a, i) { var s = 0; for (var n = 0; n < 3; n++) { var t = "
         "a[i++] & 0xff;"
         " s = s * 10 + t; } return s; } f(a, {valueOf: function () { return churn() - 50; }})",
         "357"},
        {"var a = [1, 2, 3]; Object.defineProperty(a, 1, {get: function () { return churn(); }});"
         "function f(a) { var s = 0, i = 0; while (i < 3) { var t = a[i++] >> 1; s += t; } return "
         "s; } f(a) + f(a)",
         "52"},
        {"var a = [{valueOf: function () { return churn(); }}, 4]; function f(a) { var i = 0, t = "
         "0, s = 0;"
         " while (i < 2) { t = a[i++] * 2; s += t; } return s; } f(a)",
         "108"},
        {"var a = [9, 8]; function f(a, i) { var r = a[i++]; return r + ',' + i; }"
         " f(a, {valueOf: function () { churn(); return 1; }})",
         "8,2"},
        {"var a = [9, 8]; function f(a, i) { a[i++] = 4; return a.join() + ',' + i; }"
         " f(a, {valueOf: function () { churn(); return 0; }})",
         "4,8,1"},
    };
    expect_after_churn(*this, cases);
}

// Calls its first argument, then answers its second as it reads it then:
// a builtin that leaves the rooting of its arguments to its caller.
JsResult<Value> call_then_second(Agent& agent, Value, std::span<Value> arguments, Value) {
    if (arguments.size() < 2) return Value::undefined();
    JsResult<Value> called = call_value(agent, arguments[0], Value::undefined(), {});
    if (!called) return called;
    return arguments[1];
}

// A builtin reads its arguments where the call left them: a conversion or
// callback that runs script between two reads drops objects and allocates,
// and each later argument the builtin reads is still the caller's.
TEST_F(ScriptFixture, BuiltinArgumentsKeepTheirValuesAcrossCollections) {
    collect_at_every_safepoint();
    BuiltinFunctionRecord probe;
    probe.behaviour = call_then_second;
    probe.realm = realm;
    const Value global = run("this").value;
    const Value function = create_builtin_function(agent, probe);
    ASSERT_TRUE(
        create_data_property_or_throw(agent, global, intrinsic_key(agent, "probe"), function)
            .has_value());
    const Case cases[] = {
        {"'a'.concat({toString: function () { churn(); return 'b'; }}, late('c'), late('d'))",
         "abcd"},
        {"Math.max({valueOf: function () { return churn(); }}, {valueOf: function () { return 70; "
         "}})",
         "70"},
        {"var o = {}; Object.defineProperty(o, late('k'), {get value() { churn(); return 5; }});"
         " Object.getOwnPropertyNames(o).join() + o.k",
         "k5"},
        {"var t = {m: 3}; [1, 2, 3].map(function (x) { churn(); return x * this.m; }, t).join()",
         "3,6,9"},
        {"[4, 5].reduce(function (acc, x) { churn(); acc.s += x; return acc; }, {s: 1}).s", "10"},
        {"var s = 0; for (var i = 0; i < 5; i++) s += parseInt(late(String(churn() + i)), 10); s",
         "260"},
        {"Reflect.apply(function (a, b) { churn(); return this.p + a.q + b; }, {p: 'x'}, [{q: 'y'},"
         " 'z'])",
         "xyz"},
        {"var o = {f: function () { churn(); }}; var s = '';"
         " for (var i = 0; i < 3; i++) s += probe(o.f, {v: i}).v + probe.call(o, o.f, 'x'); s",
         "0x1x2x"},
        {"var r = ''; try { [].reduce(function () {}); } catch (e) { r = e.constructor.name; }"
         " r + [1, 2].concat([3], late('4')).length",
         "TypeError4"},
    };
    expect_after_churn(*this, cases,
                       "function late(s) { return {toString: function () { return s; }}; }");
}

}  // namespace
}  // namespace korva::testing_script
