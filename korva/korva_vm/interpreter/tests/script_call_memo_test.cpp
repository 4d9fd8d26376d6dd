// A script function called in the loop runs with what the last call of it
// since the last collection found in its record: its Executable, its
// parameters and the context it runs in. The calls of many functions share
// the memo's entries, and a collection renumbers the functions, so every
// call must still run its own function, in its own closure, with the this
// value and the errors of an ordinary call; each case runs again with a
// collection at every safepoint.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;
using test_engine::NamedCase;

static_assert(kScriptCallMemos == 4096, "the answers below count functions E apart");

// Every script below begins with E, the count of the call memo's entries
// (functions made one after another take indices in turn, so that the ones
// E apart share an entry), and SPILL, a count of functions that, called in
// turn, put out enough memos between two collections to make the spilled
// ones.
const std::string kCounts =
    "var E = " + std::to_string(kScriptCallMemos) + ", SPILL = 2 * E + 904;";

// Runs each case after kCounts in an engine of its own, then again with a
// collection at every safepoint, where no memo outlives a call (so that
// entries take turns at no call): there over fewer functions, which the
// answers do not depend on, since a collection at every safepoint over
// thousands of them takes long.
void run_all(std::initializer_list<NamedCase> cases) {
    const std::string few = "var E = 256, SPILL = 2 * E + 904;";
    for (const NamedCase& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(kCounts + c.source), c.expected) << c.name;
    }
    for (const NamedCase& c : cases) {
        if (!c.collecting) continue;
        Engine engine;
        EXPECT_EQ(engine.run_collecting(few + c.source), c.expected) << c.name << " (collecting)";
    }
}

TEST(ScriptCallMemoTest, EveryCallRunsItsOwnFunctionInItsOwnClosure) {
    run_all({
        // More closures of one body than the memo has entries, called from
        // one site; then half of them dropped and new ones made, so that a
        // collection moves the ones kept.
        {"closures at one site",
         "function make(k) { return function () { return k; }; }"
         "function at(f) { return f(); }"
         "var fs = [], ks = [], bad = 0;"
         "function check() { for (var i = 0; i < fs.length; i++) if (at(fs[i]) !== ks[i]) bad++; }"
         "for (var i = 0; i < E + 200; i++) { fs.push(make(i)); ks.push(i); }"
         "check(); check();"
         "var kept = [], keys = [];"
         "for (var i = 1; i < fs.length; i += 2) { kept.push(fs[i]); keys.push(ks[i]); }"
         "for (var i = 0; i < 100; i++) { kept.push(make(1000 + i)); keys.push(1000 + i); }"
         "fs = kept; ks = keys; check(); check();"
         "bad + ':' + (fs.length - E / 2)",
         "'0:200'"},
        {"a function made again after a collection",
         "function at(f, x) { return f(x); }"
         "var s = '';"
         "for (var r = 0; r < 4; r++) { var f = r % 2 ? function (x) { return x + 1; } : function "
         "(x) { return x * 10; };"
         "  s += at(f, r) + ','; }"
         "s",
         "'0,2,20,4,'"},
        // The memo keeps the callee's code and tables; code compiled between
        // two calls grows the table of Executables, which moves the callee's
        // record, and the calls must still read the callee's own constants
        // and property sites.
        {"code compiled between calls",
         "function sum(o) { return o.x + o.y + 0.5; }"
         "function at(f, o) { return f(o); }"
         "var s = 0;"
         "for (var i = 0; i < 60; i++) {"
         "  s += at(sum, { x: i, y: 1 });"
         "  s += new Function('a', 'return a * ' + i)(2);"
         "  s += eval('(function () { return ' + i + '; })')();"
         "}"
         "s",
         "7170"},
    });
}

TEST(ScriptCallMemoTest, NewClosuresRunTheirOwnBodyInTheirOwnClosure) {
    // Each closure is a new function, whose first call fills a memo in
    // place of another: every call must still run its own body, with its
    // own closure, this value and constructed objects, among many bodies
    // and entries.
    run_all({
        {"closures of many bodies with different parameter lists, in turn",
         "var makers = [];"
         "for (var i = 0; i < 150; i++)"
         "  makers.push(new Function('k', i % 3 === 0 ? 'return function (a) { return ' + i + ' * "
         "1000 + k * 10 + a; };'"
         "    : i % 3 === 1 ? 'return function (a, b) { return ' + i + ' * 1000 + k * 10 + a + (b "
         "=== undefined ? 7 : b); };'"
         "    : 'return function () { return ' + i + ' * 1000 + k * 10 + arguments.length; };'));"
         "function at(f, x) { return f(x); }"
         "var sum = 0, bad = 0;"
         "for (var r = 0; r < 2; r++)"
         "  for (var i = 0; i < makers.length; i++) {"
         "    var f = makers[i](r), g = makers[(i * 7) % makers.length](r + 1);"
         "    var v = at(f, 1), w = at(g, 2);"
         "    if (v !== i * 1000 + r * 10 + (i % 3 === 0 ? 1 : i % 3 === 1 ? 8 : 1)) bad++;"
         "    sum += v + w; }"
         "bad + ':' + sum",
         "'0:44708200'"},
        {"closures that are one read off their this value, and one that is not",
         "function makeReaders(tag) {"
         "  return { own: function () { return this.v; },"
         "           named: function () { return this.o.length; },"
         "           indexed: function (p) { return this.a[p]; },"
         "           plain: function (x) { return tag + x + this.v; } }; }"
         "function at(o, m) { return o[m](1); }"
         "var s = '';"
         "for (var r = 0; r < 60; r++) {"
         "  var k = makeReaders('t' + r);"
         "  var o = { v: r, o: { length: r * 2 }, a: [r, r + 1], own: k.own, named: k.named,"
         "            indexed: k.indexed, plain: k.plain };"
         "  var line = at(o, 'own') + ',' + at(o, 'named') + ',' + at(o, 'indexed') + ',' + at(o, "
         "'plain');"
         "  if (r % 25 === 7) s += line + ';';"
         "  if (line !== r + ',' + r * 2 + ',' + (r + 1) + ',t' + r + '1' + r) s += 'bad' + r + "
         "';'; }"
         "s",
         "'7,14,8,t717;32,64,33,t32132;57,114,58,t57157;'"},
        {"arrow closures of one body, each with the this of its own call",
         "function Holder(n) { this.n = n; this.get = () => this.n + ':' + (this instanceof "
         "Holder); }"
         "function at(f) { return f(); }"
         "var s = '';"
         "for (var r = 0; r < 60; r++) { var v = at(new Holder(r).get); if (r % 30 === 3 || v "
         "!== "
         "r + ':true') s += v + ';'; }"
         "s",
         "'3:true;33:true;'"},
        {"constructors of one body, each with its own prototype",
         "function kind(tag, strict) {"
         "  var C = strict ? function (x) { 'use strict'; this.x = tag + x; }"
         "                 : function (x) { this.x = tag + x; };"
         "  C.prototype.tag = tag;"
         "  return C; }"
         "var bad = 0;"
         "for (var r = 0; r < 60; r++) {"
         "  var C = kind('c' + r, r % 2 === 1), o = new C(r);"
         "  if (!(o instanceof C) || o.tag !== 'c' + r || o.x !== 'c' + r + r) bad++;"
         "  if (Object.getPrototypeOf(o) !== C.prototype) bad++; }"
         "bad",
         "0"},
    });
}

TEST(ScriptCallMemoTest, FunctionsWhoseCallsShareAnEntryRunEachItsOwn) {
    // Calls and constructs of functions E apart in turn, and of the ones
    // E / 2 apart, fill the entries in turn.
    run_all({
        {"calls of functions of one entry and of the entry 128 away in turn",
         "function mk(k) { return function (x) { return k * 1000 + x; }; }"
         "var fs = []; for (var i = 0; i < 2 * E + 48; i++) fs.push(mk(i));"
         "function at(f, x) { return f(x); }"
         "var bad = 0, sum = 0;"
         "for (var r = 0; r < 2; r++)"
         "  for (var i = 0; i < 40; i++)"
         "    for (var j = 0; j < 2; j++) {"
         "      var a = fs[i], b = fs[i + E], c = fs[i + 2 * E], d = fs[i + E / 2];"
         "      var u = at(a, j), v = at(b, j), w = at(c, j), t = at(b, j + 1), q = at(d, j);"
         "      if (u !== i * 1000 + j || v !== (i + E) * 1000 + j || w !== (i + 2 * E) * 1000 + j"
         "          || t !== v + 1 || q !== (i + E / 2) * 1000 + j) bad++;"
         "      sum += u + v + w + q - 3500 * E; }"
         "bad + ':' + sum",
         "'0:12480320'"},
        {"constructs of two constructors of one entry in turn",
         "function kind(k) { var C = function (x) { this.v = k + x; }; C.prototype.k = k; return "
         "C; }"
         "var cs = []; for (var i = 0; i < E + 44; i++) cs.push(kind(i));"
         "var bad = 0, sum = 0;"
         "for (var r = 0; r < 2; r++)"
         "  for (var i = 0; i < 40; i++) {"
         "    var A = cs[i], B = cs[i + E];"
         "    for (var j = 0; j < 2; j++) {"
         "      var a = new A(j), b = new B(j);"
         "      if (!(a instanceof A) || b instanceof A || a.k !== i || b.k !== i + E"
         "          || a.v !== i + j || b.v !== i + E + j) bad++;"
         "      sum += a.v + b.v - E; } }"
         "bad + ':' + sum",
         "'0:6400'"},
    });
}

// Of two functions of one entry called in turn, the one called more often
// takes the entry back from the displaced memos after a run of its calls,
// and the other then waits there (also past its own runs, while its calls
// come more slowly): here the two change places many times,
// with a third function of the entry filling it now and then, and each
// call must run its own code (the three have bodies of their own), also
// when a construct of one of them comes between.
TEST(ScriptCallMemoTest, FunctionsOfOneEntryCalledAtUnequalRatesRunEachItsOwn) {
    run_all({
        {"calls five to one, then one to five, a third function between",
         "function mk0(k) { return function (x) { return k * 1000 + x; }; }"
         "function mk1(k) { return function (x) { return k * 1000 - x; }; }"
         "function mk2(k) { return function (x, y) { return k + ':' + x; }; }"
         "var mks = [mk0, mk1, mk2], fs = [];"
         "for (var i = 0; i < 2 * E + 48; i++) fs.push(mks[i % 3](i));"
         "function want(k, x) {"
         "  return k % 3 === 0 ? k * 1000 + x : k % 3 === 1 ? k * 1000 - x : k + ':' + x; }"
         "function at(f, x) { return f(x); }"
         "var bad = 0, calls = 0;"
         "for (var i = 0; i < 6; i++)"
         "  for (var r = 0; r < 300; r++) {"
         "    var n = r < 150 ? 5 : 1, m = r < 150 ? 1 : 5;"
         "    for (var j = 0; j < n; j++) { if (at(fs[i + E], j) !== want(i + E, j)) bad++; "
         "calls++; }"
         "    for (var j = 0; j < m; j++) { if (at(fs[i], j) !== want(i, j)) bad++; calls++; }"
         "    if (r % 97 === 0 && at(fs[i + 2 * E], r) !== want(i + 2 * E, r)) bad++;"
         "  }"
         "bad + ':' + calls",
         "'0:10800'"},
        // Long enough for the displaced memo of the one called less often
        // to be kept out of the entry, and then, once the rates turn, to
        // take it back. (A collection at every safepoint would leave no
        // memo to keep.)
        {"calls eight to one for long, then one to eight",
         "function mk(k) { return function (x) { return k * 1000 + x; }; }"
         "var fs = []; for (var i = 0; i < E + 44; i++) fs.push(mk(i));"
         "var f = fs[3], g = fs[E + 3], bad = 0, calls = 0;"
         "for (var r = 0; r < 2000; r++) {"
         "  var n = r < 1000 ? 1 : 8, m = r < 1000 ? 8 : 1;"
         "  for (var j = 0; j < n; j++) { if (f(r) !== 3000 + r) bad++; calls++; }"
         "  for (var j = 0; j < m; j++) { if (g(j) !== (E + 3) * 1000 + j) bad++; calls++; }"
         "}"
         "bad + ':' + calls",
         "'0:18000'", false},
        {"constructs between runs of calls of two constructors of one entry",
         "function kind(k) { var C = function (x) { this.v = k + x; return k; }; "
         "C.prototype.k = k; return C; }"
         "var cs = []; for (var i = 0; i < E + 44; i++) cs.push(kind(i));"
         "var bad = 0, sum = 0;"
         "for (var i = 0; i < 4; i++) {"
         "  var A = cs[i], B = cs[i + E];"
         "  for (var r = 0; r < 40; r++) {"
         "    for (var j = 0; j < 70; j++) if (B(j) !== i + E) bad++;"
         "    var a = new A(r), b = new B(r);"
         "    if (!(a instanceof A) || b instanceof A || a.k !== i || b.k !== i + E"
         "        || a.v !== i + r || b.v !== i + E + r || A(r) !== i) bad++;"
         "    sum += a.v + b.v - E; } }"
         "bad + ':' + sum",
         "'0:6720'"},
    });
}

// Two closures E apart called in turn trade their entry with the
// displaced memos. A collection then frees the functions made between the
// kept ones (with no environment of their own, so that only the functions
// move), which renumbers them: fs[2 * j] takes the index of fs[j], and its
// calls must not take the memo kept for fs[j] before.
void expect_renumbered_functions_run_their_own(Engine& engine) {
    EXPECT_EQ(
        engine.run(kCounts + "function mk(k) { return function (x) { return k * 1000 + x; }; }"
                             "function at(f, x) { return f(x); }"
                             "var fs = [], junk = [];"
                             "for (var i = 0; i < E + 88; i++) {"
                             "  fs.push(mk(i)); junk.push(function (x) { return -x; }); }"
                             "var sum = 0;"
                             "for (var r = 0; r < 8; r++) for (var j = 5; j < 8; j++)"
                             "  sum += at(fs[j], r) + at(fs[j + E / 2], r) - E * 500;"
                             "sum"),
        "288168");
    EXPECT_EQ(engine.run_collecting("junk = null; at(fs[1], 0)"), "1000");
    // The answers of fs[2 * j + E] and fs[j + E / 2] less E * 1000 and
    // E * 500.
    EXPECT_EQ(
        engine.run("var out = [];"
                   "for (var r = 0; r < 2; r++) for (var j = 5; j < 8; j++)"
                   "  out.push(at(fs[2 * j], r), at(fs[2 * j + E], r) - E * 1000, at(fs[j], r),"
                   "           at(fs[j + E / 2], r) - E * 500);"
                   "out.join()"),
        "'10000,10000,5000,5000,12000,12000,6000,6000,14000,14000,7000,7000,"
        "10001,10001,5001,5001,12001,12001,6001,6001,14001,14001,7001,7001'");
}

TEST(ScriptCallMemoTest, FunctionsThatTookAnEntryInTurnRunTheirOwnAfterACollection) {
    Engine engine;
    expect_renumbered_functions_run_their_own(engine);
}

// The collection epoch the memos record stops at its last value rather
// than wrap: memos taken once it has stopped hold under no epoch, so the
// renumbered functions still run their own when the collection that
// renumbers them is the one that stops it, or comes after.
TEST(ScriptCallMemoTest, RenumberedFunctionsRunTheirOwnUpToTheLastCollectionEpoch) {
    for (const uint32_t start : {kLastMemoEpoch - 2, kLastMemoEpoch - 1, kLastMemoEpoch}) {
        SCOPED_TRACE(start);
        Engine engine;
        engine.agent.collection_epoch = start;
        expect_renumbered_functions_run_their_own(engine);
        EXPECT_EQ(engine.agent.collection_epoch, kLastMemoEpoch);
    }
}

// On 32-bit targets a frame's loaded code records the collection epoch
// too: callers that wait while their callees collect, compile new code and
// drop old code read their own code, constants and sites again on return,
// up to and past the epoch's last value.
TEST(ScriptCallMemoTest, CallersReadTheirOwnCodeAfterCollectionsUpToTheLastCollectionEpoch) {
    for (const uint32_t start : {kLastMemoEpoch - 2, kLastMemoEpoch - 1, kLastMemoEpoch}) {
        SCOPED_TRACE(start);
        Engine engine;
        engine.agent.collection_epoch = start;
        EXPECT_EQ(
            engine.run_collecting(
                "function leaf(o, i) { return new Function('a', 'return a * ' + i)(o.x); }"
                "function mid(o, i) { var t = { y: i }; return leaf(o, i) + t.y + 'k'.length; }"
                "function top(i) { var o = { x: 2 }; return mid(o, i) + o.x * 0.5; }"
                "var s = 0;"
                "for (var i = 0; i < 40; i++) { s += top(i); eval('var d' + i + ' = ' + i); }"
                "s + ':' + typeof d39"),
            "'2420:number'");
        EXPECT_EQ(engine.agent.collection_epoch, kLastMemoEpoch);
    }
}

TEST(ScriptCallMemoTest, FunctionsMoreThanTheEntriesRunEachItsOwnFromTheSpilledMemos) {
    // Thousands of functions, each of its own code, called in turn put out
    // more memos between two collections than the spilled ones are made
    // after, and then take theirs back from them; the ones that share a
    // spilled entry put each other out of it. Every call still runs its
    // own function with its own arguments and this. (A collection at every
    // safepoint would keep the count from the table's threshold, and take
    // long over thousands of functions.)
    static_assert(kSpilledCallMemos == 8192, "the pairs below share a spilled entry");
    const std::initializer_list<NamedCase> cases = {
        {"functions called in turn",
         "function mk(k) { return new Function('x', 'return ' + k + ' * 10 + x;'); }"
         "var fs = []; for (var i = 0; i < 11100; i++) fs.push(mk(i));"
         "function at(f, x) { return f(x); }"
         "var bad = 0, sum = 0;"
         "for (var r = 0; r < 3; r++)"
         "  for (var i = 0; i < 2900; i++) {"
         "    var u = at(fs[i], r), v = at(fs[i + 8192], r), w = at(fs[i], r + 1);"
         "    if (u !== i * 10 + r || v !== (i + 8192) * 10 + r || w !== u + 1) bad++;"
         "    sum += u + v; }"
         "bad + ':' + sum",
         "'0:964934400'"},
        {"methods and constructors called in turn",
         "function kind(k) {"
         "  var C = new Function('x', 'this.v = ' + k + ' + x;');"
         "  C.prototype.get = new Function('return this.v;');"
         "  C.prototype.add = new Function('y', 'return this.v + y + ' + k + ';');"
         "  return C; }"
         "var cs = []; for (var i = 0; i < 3000; i++) cs.push(kind(i));"
         "var bad = 0, sum = 0;"
         "for (var r = 0; r < 3; r++)"
         "  for (var i = 0; i < 3000; i++) {"
         "    var C = cs[i], o = new C(r);"
         "    if (!(o instanceof C) || Object.getPrototypeOf(o) !== C.prototype"
         "        || o.get() !== i + r || o.add(1) !== 2 * i + r + 1) bad++;"
         "    sum += o.get(); }"
         "bad + ':' + sum",
         "'0:13504500'"},
    };
    for (const NamedCase& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(c.source), c.expected) << c.name;
        EXPECT_NE(vm_pools(engine.agent).spilled_calls, nullptr) << c.name;
    }
    // A loop that makes a closure and calls it puts out the memo of the
    // last closure of the same code at every call: no call takes those
    // back, and they make no table.
    Engine engine;
    EXPECT_EQ(engine.run("var mk = function (k) { return function (x) { return x + k; }; };"
                         "var s = 0; for (var i = 0; i < 20000; i++) s += mk(i)(1); s"),
              "200010000");
    EXPECT_EQ(vm_pools(engine.agent).spilled_calls, nullptr);
}

// A script that runs CALL(LIST[i], r) for functions of LIST whose answer
// is 10 * i + r, once a collection gave LIST[2 * j] the index of LIST[j]
// (LIST[j + E] shares LIST[j]'s entry), ROUNDS times over COUNT values
// of j: the count of the wrong answers.
std::string renumbered_runs(std::string_view call, std::string_view list, int rounds, int count) {
    std::string text =
        kCounts +
        "var bad = []; for (var r = 0; r < ROUNDS; r++) for (var j = 0; j < COUNT; j++) {"
        "  if (CALL(LIST[2 * j], r) !== 20 * j + r) bad.push(2 * j);"
        "  if (CALL(LIST[j], r) !== 10 * j + r) bad.push(j);"
        "  if (CALL(LIST[j + E], r) !== 10 * (j + E) + r) bad.push(j + E); }"
        "bad.length";
    const std::pair<std::string_view, std::string> names[] = {{"ROUNDS", std::to_string(rounds)},
                                                              {"COUNT", std::to_string(count)},
                                                              {"CALL", std::string(call)},
                                                              {"LIST", std::string(list)}};
    for (const auto& [name, value] : names)
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
            text.replace(at, name.size(), value);
    return text;
}

TEST(ScriptCallMemoTest, FunctionsOfOneEntryRunTheirOwnFromTheSpilledMemosAndAfterTheirTake) {
    // Once the spilled memos are made, two functions of one entry called in
    // turn, or in runs of unequal length, run from their spilled memos for
    // a few calls before they take them into the entry: calls, reads off
    // this (also of another object's key) and constructs each still run
    // their own function. The table is made again after a collection, and
    // the renumbered functions then run their own too.
    Engine engine;
    EXPECT_EQ(
        engine.run(kCounts +
                   "function mk(k) { return new Function('x', 'return ' + k + ' * 10 + x;'); }"
                   "function at(f, x) { return f(x); }"
                   "var fs = [], junk = [];"
                   "for (var i = 0; i < SPILL; i++) {"
                   "  fs.push(mk(i)); junk.push(new Function('x', 'return -x - ' + i + ';')); }"
                   "for (var r = 0; r < 2; r++) for (var i = 0; i < SPILL; i++) at(fs[i], r);"
                   "var bad = 0, sum = 0;"
                   "for (var i = 0; i < 40; i++) {"
                   "  var a = fs[i], b = fs[i + E];"
                   "  for (var r = 0; r < 30; r++) {"
                   "    var u = at(a, r), v = at(b, r);"
                   "    if (u !== i * 10 + r || v !== (i + E) * 10 + r) bad++;"
                   "    sum += u + v - 10 * E; } }"
                   "for (var i = 0; i < 40; i++) {"
                   "  var a = fs[i + E / 2], b = fs[i + E / 2 + E];"
                   "  for (var r = 0; r < 12; r++) {"
                   "    for (var j = 0; j < r; j++) if (at(a, j) !== (i + E / 2) * 10 + j) bad++;"
                   "    for (var j = 0; j < 13 - r; j++)"
                   "      if (at(b, j) !== (i + E / 2 + E) * 10 + j) bad++; } }"
                   "var os = [];"
                   "for (var i = 0; i < E + 344; i++) {"
                   "  var o = {}; o['k' + i] = i * 3;"
                   "  o.get = new Function('return this.k' + i + ';'); os.push(o); }"
                   "for (var i = 0; i < 40; i++)"
                   "  for (var r = 0; r < 20; r++) {"
                   "    var p = os[i], q = os[i + E];"
                   "    if (p.get() !== i * 3 || q.get() !== (i + E) * 3) bad++;"
                   "    if (r % 3 === 0 && p.get.call(q) !== undefined) bad++; }"
                   "var cs = [];"
                   "for (var i = 0; i < E + 344; i++)"
                   "  cs.push(new Function('x', 'this.v = ' + i + ' + x;'));"
                   "for (var i = 0; i < 40; i++)"
                   "  for (var r = 0; r < 20; r++) {"
                   "    var A = cs[i], B = cs[i + E], a = new A(r), b = new B(r);"
                   "    if (!(a instanceof A) || b instanceof A || a.v !== i + r"
                   "        || b.v !== i + E + r) bad++;"
                   "    sum += a.v + b.v - E; }"
                   "bad + ':' + sum"),
        "'0:549200'");
    ASSERT_NE(vm_pools(engine.agent).spilled_calls, nullptr) << "the spilled memos were made";
    // The functions made between fs's go: fs[2 * j] takes the index of
    // fs[j], whose memo the spilled ones kept.
    EXPECT_EQ(engine.run_collecting("junk = null; at(fs[1], 0)"), "10");
    EXPECT_EQ(
        engine.run("for (var r = 0; r < 2; r++) for (var i = 0; i < SPILL; i++) at(fs[i], r);" +
                   renumbered_runs("at", "fs", 20, 40)),
        "0");
}

TEST(ScriptCallMemoTest, SpilledMemosOfRenumberedFunctionsAreNotTaken) {
    // The spilled memos are made, and the last loop leaves the memos of the
    // first functions there (LIST[j + E / 2] puts out LIST[j]). A collection
    // then frees the functions made between the kept ones, which renumbers
    // them: LIST[2 * j] takes the index of LIST[j], and its constructs,
    // which run the memo a fill hands them, and its calls, which the spilled
    // memos serve where they are, must not run the one kept for LIST[j].
    struct Case {
        const char* name;
        const char* source;
        const char* expected;
        const char* call;
        const char* list;
        int rounds;
        int count;
    };
    const Case cases[] = {
        {"constructs",
         "function mk(k) { return new Function('x', 'this.v = ' + k + ' * 10 + x;'); }"
         "function make(C, x) { return new C(x).v; }"
         "var cs = [], junk = [];"
         "for (var i = 0; i < SPILL; i++) {"
         "  cs.push(mk(i)); junk.push(function (x) { return -x; }); }"
         "var sum = 0;"
         "for (var r = 0; r < 4; r++) for (var j = 0; j < SPILL; j++)"
         "  sum += make(cs[j], r);"
         "for (var j = 0; j < 1000; j++) sum += make(cs[j], 0);"
         "sum",
         "1659611976", "make", "cs", 2, 1000},
        {"calls",
         "function mk(k) { return new Function('x', 'return ' + k + ' * 10 + x;'); }"
         "function at(f, x) { return f(x); }"
         "var fs = [], junk = [];"
         "for (var i = 0; i < SPILL; i++) {"
         "  fs.push(mk(i)); junk.push(new Function('x', 'return -x - ' + i + ';')); }"
         "var sum = 0;"
         "for (var r = 0; r < 2; r++) for (var i = 0; i < SPILL; i++) sum += at(fs[i], r);"
         "for (var i = 0; i < 1000; i++) sum += at(fs[i], 0);"
         "sum",
         "832285296", "at", "fs", 3, 400},
    };
    for (const Case& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(kCounts + c.source), c.expected) << c.name;
        ASSERT_NE(vm_pools(engine.agent).spilled_calls, nullptr) << c.name;
        EXPECT_EQ(
            engine.run_collecting(std::string("junk = null; ") + c.call + "(" + c.list + "[1], 0)"),
            "10")
            << c.name;
        EXPECT_EQ(engine.run(renumbered_runs(c.call, c.list, c.rounds, c.count)), "0") << c.name;
    }
}

TEST(ScriptCallMemoTest, CallsServedFromTheSpilledMemosRunAsFromTheirEntry) {
    // Once the spilled memos are made, functions of one entry called in
    // turn run from them for a few calls each before their take: each with
    // the this value of its own mode (a primitive's boxed for sloppy code
    // only), the parameters of its own kind (arguments objects, defaults,
    // rest parameters go by the general entry), and a recursion through
    // more functions than the entries hold ends in a RangeError as from the
    // entries. Answers from node. (No collection at every safepoint: it
    // would keep the count of put out memos from the table's threshold.)
    const std::string made =
        kCounts +
        "function mk(k) { return new Function('x', 'return ' + k + ' * 10 + x;'); }"
        "function at(f, x) { return f(x); }"
        "var fs = [];"
        "for (var i = 0; i < SPILL; i++) fs.push(mk(i));"
        "for (var r = 0; r < 2; r++) for (var i = 0; i < SPILL; i++) at(fs[i], r);";
    const std::initializer_list<NamedCase> cases = {
        {"this values of sloppy and strict code",
         "var gs = [];"
         "for (var i = 0; i < E / 2 + 344; i++) {"
         "  gs.push(new Function('return typeof this + (this === undefined) + ' + i + ';'));"
         "  gs.push(new Function("
         "      '\"use strict\"; return typeof this + (this === undefined) + ' + i + ';'));"
         "  String.prototype['m' + i] = gs[gs.length - 2];"
         "  Number.prototype['m' + i] = gs[gs.length - 1]; }"
         "var out = [];"
         "for (var i = 0; i < 40; i++) {"
         "  var a = gs[2 * i], b = gs[2 * i + E], c = gs[2 * i + 1], d = gs[2 * i + E + 1];"
         "  for (var r = 0; r < 12; r++) {"
         "    var s = a() + b() + c() + d() + 'x'['m' + i]() + (7)['m' + i]();"
         "    if (r === 0 || r === 11) out.push(s); } }"
         "out.slice(0, 4).join(',') + ':' + out.length + ':' + out.join('').length",
         "'objectfalse0objectfalse2048undefinedtrue0undefinedtrue2048objectfalse0numberfalse0,"
         "objectfalse0objectfalse2048undefinedtrue0undefinedtrue2048objectfalse0numberfalse0,"
         "objectfalse1objectfalse2049undefinedtrue1undefinedtrue2049objectfalse1numberfalse1,"
         "objectfalse1objectfalse2049undefinedtrue1undefinedtrue2049objectfalse1numberfalse1:"
         "80:6800'"},
        {"parameters of every kind",
         "var hs = [];"
         "for (var i = 0; i < E + 344; i++) {"
         "  hs.push(new Function('x', 'return arguments.length * 100 + x + ' + i + ';'));"
         "  hs.push(new Function('x', 'y = ' + i, 'return x + y;'));"
         "  hs.push(new Function('x', '...r', 'return r.length + x + ' + i + ';')); }"
         "var sum = 0;"
         "for (var i = 0; i < 40; i++)"
         "  for (var r = 0; r < 12; r++)"
         "    for (var k = 0; k < 3; k++) {"
         "      var a = hs[3 * i + k], b = hs[3 * i + k + 3 * E];"
         "      sum += a(r, 1, 2) + b(r); }"
         "sum",
         "6154320"},
        {"a recursion through more functions than the entries",
         "var ring = [];"
         "for (var i = 0; i < E + 344; i++)"
         "  ring.push(new Function('n',"
         "      'return n === 0 ? ' + i + ' : 1 + ring[' + (i + 1) % (E + 344) + '](n - 1);'));"
         "var shallow = 0;"
         "for (var r = 0; r < 30; r++) shallow += ring[r](3000 + r);"
         "var deep;"
         "try { ring[0](1000000); deep = 'no error'; } catch (e) { deep = e instanceof RangeError; "
         "}"
         "shallow + ':' + deep + ':' + ring[5](11)",
         "'181305:true:27'"},
    };
    for (const NamedCase& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(made + c.source), c.expected) << c.name;
        EXPECT_NE(vm_pools(engine.agent).spilled_calls, nullptr) << c.name;
    }
}

TEST(ScriptCallMemoTest, FillsOfManyCodesAndOfClosuresOfOneCodeTakeTheirOwnCodesForm) {
    // Once the spilled memos are made, a fill takes the form of its
    // callee's code (a read off this, a method, an evaluated body, none)
    // from the one an earlier fill found for the same code. More codes of
    // mixed forms than that memory has entries, called in turn, must each
    // run as its own code; closures of one code, each new, run their own
    // code's form, also while a collection at every safepoint ends every
    // form kept. Answers from node. (The table is made without collecting:
    // see above.)
    static_assert(kLeafFormMemos + 2000 <= 10192, "more codes than the entries");
    const std::string made =
        "function mk(k) { return new Function('x', 'return ' + k + ' * 10 + x;'); }"
        "function at(f, x) { return f(x); }"
        "var fs = [];"
        "for (var i = 0; i < 5000; i++) fs.push(mk(i));"
        "for (var r = 0; r < 2; r++) for (var i = 0; i < 5000; i++) at(fs[i], r);"
        "var G = function () { return this.v * 2; };"
        "var bodies = ['return this.v;', 'return this.o.v;', 'return this.o.get();',"
        "  'return this.v * w.v + K;',"
        "  'var s = 0; for (var j = 0; j < 2; j++) s += this.v; return s;',"
        "  'return w.v - this.v;'];"
        "var w = { v: 3 };"
        "var makers = [];"
        "for (var k = 0; k < 6; k++)"
        "  makers.push(new Function('return function (w) { ' + bodies[k].replace('K', k) + ' };'));"
        "function closures(rounds) {"
        "  var sum = 0;"
        "  for (var r = 0; r < rounds; r++) for (var k = 0; k < 6; k++) {"
        "    var o = { v: r, o: { v: r + k, get: G }, f: makers[k]() };"
        "    sum += o.f(w) + o.f({ v: r }); }"
        "  return sum; }";
    Engine engine;
    EXPECT_EQ(engine.run(made + "var codes = [], sum = 0;"
                                "for (var i = 0; i < 10192; i++)"
                                "  codes.push(new Function('w',"
                                "      bodies[(i * 7 + (i >> 4)) % 6].replace('K', i % 7)));"
                                "for (var r = 0; r < 2; r++) for (var i = 0; i < 10192; i++) {"
                                "  var o = { v: i + r, o: { v: i + 1, get: G }, f: codes[i] };"
                                "  sum += o.f(w); }"
                                "sum + ':' + closures(400)"),
              "'138589062:22378200'");
    ASSERT_NE(vm_pools(engine.agent).leaf_forms, nullptr) << "the leaf form memos were made";
    EXPECT_EQ(engine.run_collecting("closures(30)"), "15215");
}

TEST(ScriptCallMemoTest, CallsOfEveryKindAtOneSiteKeepTheirThisAndErrors) {
    run_all({
        // One site calls, in turn, functions whose calls differ in their
        // this binding, their parameters, their environment, or whether
        // they may run in place at all.
        {"kinds in turn",
         "var g = this;"
         "function strictThis() { 'use strict'; return this === undefined ? 'u' : typeof this; }"
         "function sloppyThis() { return this === g ? 'g' : typeof this; }"
         "var arrow = () => this === g ? 'a' : 'x';"
         "function add(a, b) { return '' + (a + b); }"
         "function count() { return '' + arguments.length; }"
         "function declared(a) { let b = a + 1; return '' + (function () { return b; })(); }"
         "class C {}"
         "function* gen() {}"
         "function callAt(f) {"
         "  try { var r = f(1, 2); return typeof r === 'string' ? r : typeof r; }"
         "  catch (e) { return e.constructor.name; } }"
         "var fs = [strictThis, sloppyThis, arrow, add, count, declared, C, gen];"
         "var out = '';"
         "for (var r = 0; r < 3; r++) { for (var i = 0; i < fs.length; i++) out += callAt(fs[i]) + "
         "','; out += ';'; }"
         "out",
         "'u,g,a,3,2,2,TypeError,object,;u,g,a,3,2,2,TypeError,object,;u,g,a,3,2,2,TypeError,"
         "object,;'"},
        {"primitive this values",
         "String.prototype.sloppyKind = function () { return typeof this; };"
         "String.prototype.strictKind = function () { 'use strict'; return typeof this; };"
         "function kinds(v) { return v.sloppyKind() + '/' + v.strictKind(); }"
         "kinds('x') + ' ' + kinds('y') + ' ' + kinds(new String('z'))",
         "'object/string object/string object/object'"},
        {"the depth limit holds for a function called again",
         "function deep(n) { return deep(n + 1); }"
         "function tryDeep() { try { deep(0); return 'no throw'; } catch (e) { return "
         "e.constructor.name; } }"
         "tryDeep() + ',' + tryDeep()",
         "'RangeError,RangeError'"},
    });
}

TEST(ScriptCallMemoTest, ThePlainEntryAndTheGeneralEntryAgree) {
    // A call whose memo names a callee that takes its arguments as
    // registers and needs no function environment of its own enters by the
    // plain entry when a free frame slot has room for its parameters; the
    // same calls with a pool that must grow, a parameter list larger than a
    // slot's buffer, or the arguments as a list take the general entry.
    run_all({
        {"each call form with too few, as many and too many arguments",
         "function two(a, b) { return '' + a + '/' + b; }"
         "var o = { two: two };"
         "function viaLocal(x, y, z) { var g = two; return g(x) + ' ' + g(x, y) + ' ' + g(x, y, "
         "z); }"
         "var out = [];"
         "for (var r = 0; r < 3; r++) {"
         "  out.push(two(1) + ' ' + two(1, 2) + ' ' + two(1, 2, 3));"
         "  out.push(o.two(4) + ' ' + o.two(4, 5) + ' ' + o.two(4, 5, 6));"
         "  out.push(viaLocal(7, 8, 9)); }"
         "out.join(';')",
         "'1/undefined 1/2 1/2;4/undefined 4/5 4/5;7/undefined 7/8 7/8;1/undefined 1/2 "
         "1/2;4/undefined 4/5 4/5;"
         "7/undefined 7/8 7/8;1/undefined 1/2 1/2;4/undefined 4/5 4/5;7/undefined 7/8 7/8'"},
        {"more parameters than a frame slot's buffer holds",
         "var ps = []; for (var i = 0; i < 40; i++) ps.push('p' + i);"
         "var wide = new Function(ps.join(','), 'return p0 + \":\" + p38 + \":\" + p39;');"
         "function call2(f) { return f(1, 2) + ' ' + f.apply(null, ps) + ' ' + f(3); }"
         "call2(wide) + ' | ' + call2(wide)",
         "'1:undefined:undefined p0:p38:p39 3:undefined:undefined | 1:undefined:undefined "
         "p0:p38:p39 "
         "3:undefined:undefined'"},
        {"a block scope's closure sees the this of its call",
         "var g = this;"
         "function strictScoped(k) { 'use strict'; let b = k; return (() => (this === undefined ? "
         "'u' : typeof this) + b)(); }"
         "function sloppyScoped(k) { let b = k; return (() => (this === g ? 'g' : typeof this) + "
         "b)(); }"
         "var o = { s: strictScoped, l: sloppyScoped };"
         "String.prototype.s = strictScoped; String.prototype.l = sloppyScoped;"
         "var out = '';"
         "for (var r = 0; r < 2; r++)"
         "  out += strictScoped(1) + sloppyScoped(2) + o.s(3) + o.l(4) + 'x'.s(5) + 'x'.l(6) + ',';"
         "out",
         "'u1g2object3object4string5object6,u1g2object3object4string5object6,'"},
        {"recursion deeper than the pool's slots, then shallow again",
         "function sum(n) { return n === 0 ? 0 : n + sum(n - 1); }"
         "var out = [];"
         "for (var r = 0; r < 3; r++) { out.push(sum(300)); out.push(sum(3)); out.push(sum(100)); }"
         "out.join()",
         "'45150,6,5050,45150,6,5050,45150,6,5050'"},
        {"a throw through several frames leaves the caller's values and frames as they were",
         "function down(n) { var keep = n * 10; if (n === 0) throw new Error('at ' + keep);"
         "  return down(n - 1) + keep; }"
         "function catcher(n) { var a = 'a', b = 'b';"
         "  try { return 'none ' + down(n); } catch (e) { return a + b + ' ' + e.message + ' ' + "
         "down2(2); } }"
         "function down2(n) { return n === 0 ? 'z' : n + down2(n - 1); }"
         "catcher(5) + ';' + catcher(80) + ';' + catcher(1)",
         "'ab at 0 21z;ab at 0 21z;ab at 0 21z'"},
        {"parameters that just fill a frame slot's buffer, and one more",
         "function make(k) { var ps = []; for (var i = 0; i < k; i++) ps.push('p' + i);"
         "  return [ps, new Function(ps.join(','), 'return p0 + \":\" + p' + (k - 1) + ';')]; }"
         "function use(k) { var m = make(k), f = m[1]; return f(1, 2) + ' ' + f.apply(null, m[0]) "
         "+ ' ' + f(3); }"
         "use(31) + '|' + use(32) + '|' + use(33) + '|' + use(32)",
         "'1:undefined p0:p30 3:undefined|1:undefined p0:p31 3:undefined|1:undefined p0:p32 "
         "3:undefined|"
         "1:undefined p0:p31 3:undefined'"},
        {"calls inside try and finally, with a throw the caller catches before it calls again",
         "var log = [];"
         "function inner(n) { if (n === 2) throw new Error('e' + n); return n; }"
         "function mid(n) { try { return inner(n) + 1; } finally { log.push('f' + n); } }"
         "function outer() { var s = '';"
         "  for (var i = 0; i < 4; i++) {"
         "    try { s += mid(i) + ','; } catch (e) { s += e.message + ','; }"
         "    s += inner(0); }"
         "  return s; }"
         "outer() + ' ' + log.join('')",
         "'1,02,0e2,04,0 f0f1f2f3'"},
        {"generators that call plain functions and are stepped from them",
         "function sq(x) { return x * x; }"
         "function* gen(n) { for (var i = 0; i < n; i++) yield sq(i); }"
         "function drain(n) { var s = 0; for (var v of gen(n)) s += sq(v); return s; }"
         "function firstTwo(g) { return g.next().value + g.next().value; }"
         "drain(4) + ',' + firstTwo(gen(5)) + ',' + drain(3)",
         "'98,1,17'"},
        {"returns from inside loops, blocks and handlers to callers in loops of their own",
         "function fromForOf(a) { for (var v of a) { if (v > 1) return v; } return -1; }"
         "function fromForIn(o) { for (var k in o) { if (k === 'b') return k; } return 'none'; }"
         "function fromTry(n) {"
         "  try { if (n) return 'try'; throw 0; } catch (e) { return 'catch'; } finally { n++; } }"
         "function fromNested(n) {"
         "  try { for (var v of [n, n + 1]) { try { return fromForOf([v, v + 5]); } finally { n = "
         "0; } } } finally {} }"
         "function outerLoop() { var s = '';"
         "  for (var x of ['p', 'q']) for (var k in { m: 1 }) s += x + k + fromForOf([0, 7]) + "
         "fromForIn({ a: 1, b: 2 });"
         "  return s; }"
         "var out = [];"
         "for (var r = 0; r < 3; r++)"
         "  out.push(fromForOf([0, 1, 2, 3]), fromForIn({ a: 1, b: 2, c: 3 }), fromTry(1), "
         "fromTry(0), fromNested(0),"
         "           fromNested(3), outerLoop());"
         "out.join()",
         "'2,b,try,catch,5,3,pm7bqm7b,2,b,try,catch,5,3,pm7bqm7b,2,b,try,catch,5,3,pm7bqm7b'"},
        {"one function called plainly and as a getter, a setter and a constructor",
         "function getV() { return this.v; }"
         "function setV(v) { this.v = v; }"
         "function P(x) { this.x = x; }"
         "var o = {}; Object.defineProperty(o, 'p', { get: getV, set: setV });"
         "function run() { var s = '';"
         "  for (var i = 0; i < 3; i++) { o.p = i;"
         "    s += [o.p, getV.call(o), setV.call(o, i + 5), o.v, new P(i).x, P(i), new "
         "setV(i).v].join('/') + ','; }"
         "  return s; }"
         "run()",
         "'0/0//5/0//0,1/1//6/1//1,2/2//7/2//2,'"},
    });
}

TEST(ScriptCallMemoTest, ConstructsThroughTheMemoAnswerAsTheGeneralPath) {
    // A construct of a script function reads the memo its calls fill: a
    // base constructor enters its frame from it, with the this object made
    // from the "prototype" of the moment; a function that is no
    // constructor, a class constructor, or one whose memo another function
    // holds must still construct, or throw, as the general path does.
    run_all({
        {"calls and constructs of one function",
         "function P(a, b) { this.a = a; this.b = b; return 7; } "
         "var o = { P: P }; var out = ''; "
         "for (var r = 0; r < 3; r++) { var v = o.P(r, 'x'); var p = new P(r, 'y'); "
         "  out += v + ':' + o.a + o.b + ':' + p.a + p.b + ':' + (p instanceof P) + ','; } "
         "out",
         "'7:0x:0y:true,7:1x:1y:true,7:2x:2y:true,'"},
        {"an object returned in place of the this object",
         "function Q(x) { this.x = x; if (x > 1) return { y: x }; if (x < 0) return null; return "
         "5; } "
         "var out = ''; for (var i = -1; i < 4; i++) { var q = new Q(i); out += (q instanceof Q) + "
         "'/' + q.x + '/' + q.y + ','; } "
         "out",
         "'true/-1/undefined,true/0/undefined,true/1/undefined,false/undefined/2,false/undefined/"
         "3,'"},
        {"too few, as many and too many arguments",
         "function R(a, b, c) { 'use strict'; this.s = '' + a + b + c; } "
         "function S(a, b) { this.s = '' + a + b + typeof this; } "
         "var out = []; for (var r = 0; r < 2; r++) out.push(new R(1).s, new R(1, 2, 3).s, new "
         "R(1, 2, 3, 4, 5).s, new S().s, new S(1, 2, 3).s); "
         "out.join(' ')",
         "'1undefinedundefined 123 123 undefinedundefinedobject 12object 1undefinedundefined 123 "
         "123 undefinedundefinedobject 12object'"},
        {"the prototype read at each construct",
         "function F() { this.own = 1; } "
         "var out = ''; for (var r = 0; r < 4; r++) { "
         "  F.prototype = r % 2 ? { k: r } : 5; var f = new F(); "
         "  out += (Object.getPrototypeOf(f) === Object.prototype ? 'O' : f.k) + f.own + ','; } "
         "out",
         "'O1,2,O1,4,'"},
        {"prototypes of other kinds in turn",
         "function G() { this.own = 1; } "
         "var protos = [{ k: 'o' }, ['a'], function () {}, new Date(0), { k: 'p' }, /r/]; "
         "var bad = 0; for (var r = 0; r < 24; r++) { var p = protos[r % protos.length]; "
         "  G.prototype = p; var g = new G(); if (Object.getPrototypeOf(g) !== p || g.own !== 1) "
         "bad++; } "
         "bad",
         "0"},
        {"callees that are no constructors",
         "var o = { m() { return 1; } }; var arrow = () => 2; class C { constructor(x) { this.x = "
         "x; } } "
         "function at(f) { try { return '' + new f(3).x; } catch (e) { return e.constructor.name; "
         "} } "
         "function call(f) { try { return '' + f(3); } catch (e) { return e.constructor.name; } } "
         "var out = ''; for (var r = 0; r < 2; r++) out += call(o.m) + at(o.m) + call(arrow) + "
         "at(arrow) + call(C) + at(C) + ';'; "
         "out",
         "'1TypeError2TypeErrorTypeError3;1TypeError2TypeErrorTypeError3;'"},
        {"constructors with a function environment or an argument list",
         "function A() { this.n = arguments.length; this.s = arguments[1]; } "
         "function N() { this.t = new.target === N; } "
         "function D(a) { var f = function () { return a; }; this.v = f(); } "
         "var out = ''; for (var r = 0; r < 2; r++) { var a = new A(1, 'x', 3); out += a.n + a.s + "
         "new N().t + new D(r).v + (N(), ','); } "
         "out",
         "'3xtrue0,3xtrue1,'"},
        {"more constructors than the memo has entries",
         "function mk(k) { return function (d) { this.k = k + d; }; } "
         "var cs = []; for (var i = 0; i < 150; i++) cs.push(mk(i)); "
         "var sum = 0; for (var r = 0; r < 2; r++) for (var i = 0; i < cs.length; i++) { var o = "
         "new cs[i](r); if (o instanceof cs[i]) sum += o.k; } "
         "sum",
         "22500"},
        {"a throw in a constructor reaches its caller",
         "function T(x) { this.x = x; if (x) throw new Error('t' + x); } "
         "function build(x) { var list = [1, new T(0).x, 3]; try { return list.concat([1 + new "
         "T(x).x]).join(''); } catch (e) { return list.join('') + e.message; } } "
         "build(0) + ' ' + build(2) + ' ' + build(0)",
         "'1031 103t2 1031'"},
        {"constructs nested to a depth",
         "function Node(n) { this.next = n > 0 ? new Node(n - 1) : null; this.n = n; } "
         "var count = 0; for (var p = new Node(1000); p; p = p.next) count += p.n; count",
         "500500"},
    });
}

}  // namespace
}  // namespace korva::script
