// Callbacks of the Array builtins and sort's comparator, called through a
// prepared call: a plain script function runs on one kept interpreter
// state, anything else through [[Call]]. Every call must behave as
// [[Call]] would: this binding, arguments, environments, errors, the
// recursion guard, termination and the heap limit; and the kept state must
// be whole again for the next call after any of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/builtins/tests/realm_cases.h"
#include "korva/korva_vm/interpreter/prepared_call.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::expect_cases_in_fresh_realms;
using testing_script::ScriptFixture;

constexpr std::string_view kPrelude = "var global = this;\n";

// Each case runs in a fresh realm, once as it is and once with a collection
// at every safepoint, so values held across the callbacks move under them.
void expect_in_both(std::initializer_list<Case> cases) {
    expect_cases_in_fresh_realms(kPrelude, cases);
    expect_cases_in_fresh_realms(kPrelude, cases, true);
}

TEST(PreparedCalls, ThisBinding) {
    expect_in_both({
        {"[1].map(function() { return this === global; })[0]", "true"},
        {"[1].map(function() { return this === global; }, null)[0]", "true"},
        {"[1].map(function() { 'use strict'; return this; })[0]", "undefined"},
        {"[1].map(function() { 'use strict'; return this; }, null)[0]", "null"},
        {"[1].map(function() { return typeof this + ':' + (this + 1); }, 5)[0]", "object:6"},
        {"[1].map(function() { 'use strict'; return typeof this; }, 5)[0]", "number"},
        {"var o = {k: 3}; [1].map(function() { return this === o; }, o)[0]", "true"},
        {"(function() { return [1].map(x => this.k + x)[0]; }).call({k: 10})", "11"},
        {"var ok = true; [3, 1, 2].sort(function(a, b) { if (this !== global) ok = false; return a "
         "- b; }); ok",
         "true"},
        {"var seen = ''; [3, 1].sort(function(a, b) { 'use strict'; seen = typeof this; return a - "
         "b; }); seen",
         "undefined"},
        {"[1, 2].reduce(function(a, b) { 'use strict'; return typeof this; }, 0)", "undefined"},
        {"[1].map(function() { return new.target === undefined; })[0]", "true"},
    });
}

TEST(PreparedCalls, ArgumentsAndParameters) {
    expect_in_both({
        // Missing parameters read undefined; extra arguments are dropped from
        // the parameters but stay in the arguments object.
        {"[5].reduce(function(a, b, c, d, e) { return typeof e + ':' + d.length; }, 0)",
         "undefined:1"},
        {"[7, 8].map(function(a) { return arguments.length + ':' + arguments[1] + ':' + "
         "arguments[2].length; })"
         ".join(' ')",
         "3:0:2 3:1:2"},
        {"[1, 2].map(function(...r) { return r.length + r[1]; }).join(',')", "3,4"},
        {"[4].map(function(a, b = 9, c = 9, d = 9) { return b + ':' + typeof c + ':' + d; })[0]",
         "0:object:9"},
        {"[[1, 2]].map(function([a, b], i) { return a + b + i; })[0]", "3"},
        {"[3, 1, 2].sort(function(a, b) { return arguments.length === 2 ? a - b : 0; }).join('')",
         "123"},
        {"var r = []; Array.from({length: 2}, function(v, k) { r.push(arguments.length + ':' + k); "
         "}); r.join(' ')",
         "2:0 2:1"},
    });
}

TEST(PreparedCalls, EnvironmentsOfTheirOwn) {
    expect_in_both({
        // Each call has its own environment: closures made in one call keep
        // that call's bindings.
        {"var fs = [1, 2, 3].map(function(x) { var y = x * 10; return function() { return x + y; "
         "}; });"
         "fs[0]() + ':' + fs[1]() + ':' + fs[2]()",
         "11:22:33"},
        {"var total = 0; [1, 2, 3].forEach(function(x) { total += x; }); total", "6"},
        {"var n = 0; var f = function(x) { n++; return x < 3 ? [x + 1].map(f)[0] : x; }; "
         "[0].map(f)[0] + ':' + n",
         "3:4"},
        {"[1, 2].map(function(x) { return [10, 20].map(function(y) { return x + y; }).join('/'); "
         "}).join(' ')",
         "11/21 12/22"},
        {"[1, 2].map(function(x) { let a = x; { let b = a * 2; return (() => a + b)(); } "
         "}).join(',')",
         "3,6"},
    });
}

TEST(PreparedCalls, ErrorsLeaveTheStateWhole) {
    expect_in_both({
        {"var n = 0; try { [1, 2, 3].forEach(function(x) { n++; if (x === 2) throw new Error('at ' "
         "+ x); }); }"
         " catch (e) { e.message + ':' + n }",
         "at 2:2"},
        {"[1, 2, 3].map(function(x) { try { if (x === 2) throw x; return x; } catch (e) { return e "
         "* 10; } }).join()",
         "1,20,3"},
        // An error thrown in a function the callback runs in place.
        {"[1, 2, 3].map(function(x) { function inner() { if (x === 2) throw 'two'; return x; }"
         " try { return inner(); } catch (e) { return e; } }).join()",
         "1,two,3"},
        {"var f = function(x) { function inner() { if (x === 2) throw 'out'; return x; } return "
         "inner(); };"
         "var first; try { [1, 2, 3].map(f); } catch (e) { first = e; } first + ':' + [5, "
         "6].map(f).join()",
         "out:5,6"},
        {"var f = function(a, b) { for (var i of [1]) { if (a === 2) throw 'cmp'; } return a - b; "
         "};"
         "var first; try { [3, 2, 1].sort(f); } catch (e) { first = e; } first + ':' + [9, 8, "
         "7].sort(f).join()",
         "cmp:7,8,9"},
        {"[1].find(function() { return missing; })",
         "throws ReferenceError: missing is not defined"},
        {"var r = [1, 2].findLastIndex(function(x) { return x === 1; }); r", "0"},
    });
}

TEST(PreparedCalls, CallablesThatAreNotPrepared) {
    expect_in_both({
        {"[1, 2].map(function(x) { return this.k + x; }.bind({k: 1})).join()", "2,3"},
        {"['a', 'b'].map(String.prototype.toUpperCase.call, String.prototype.toUpperCase).join()",
         "A,B"},
        {"['1', '2', '3'].map(Number).reduce(function(a, b) { return a + b; })", "6"},
        {"(function() { class C {} return [1].map(C); })()",
         "throws TypeError: class constructors must be invoked with 'new'"},
        {"(function() { class C {} return [2, 1].sort(C); })()",
         "throws TypeError: class constructors must be invoked with 'new'"},
        {"Object.prototype.toString.call([1].map(function*() {})[0])", "[object Generator]"},
        {"[1].map(async function() { return 1; })[0] instanceof Promise", "true"},
        {"[1].map(async () => 1)[0] instanceof Promise", "true"},
        {"({ m() { return [1].map(function() { return 2; })[0]; } }).m()", "2"},
        {"var o = { f(x) { return x + 1; } }; [1].map(o.f)[0]", "2"},
    });
}

TEST(PreparedCalls, ComparatorAnswers) {
    expect_in_both({
        {"[3, 1, 2].sort(function(a, b) { return (a - b) / 10; }).join('')", "123"},
        {"[3, 1, 2].sort(function(a, b) { return String(a - b); }).join('')", "123"},
        {"[3, 1, 2].sort(function(a, b) { return { valueOf() { return a - b; } }; }).join('')",
         "123"},
        {"[3, 1, 2].sort(function(a, b) { return a < b ? -Infinity : Infinity; }).join('')", "123"},
        {"[1, 2, 3].sort(function(a, b) { return -0; }).join('')", "123"},
        {"[2 ** 40, 1, 2 ** 41].sort(function(a, b) { return b - a; })[0] === 2 ** 41", "true"},
        {"[3, 1, 2].sort(function(a, b) { return 1n; })",
         "throws TypeError: cannot convert bigint to number"},
        {"[3, 1, 2].toSorted(function(a, b) { return b - a; }).join('')", "321"},
    });
}

// A comparator runs all its calls on one run of the interpreter, which
// begins each call again at its first instruction: every run size around
// the insertion runs and merge widths sorts stably, and what one call
// leaves (handlers, iterators, a this value, an error) never reaches the
// next.
TEST(PreparedCalls, ComparatorCallsOnOneRun) {
    std::string sizes;
    for (int n : {0, 1, 2, 3, 15, 16, 17, 31, 32, 33, 47, 48, 49, 64, 65, 257}) {
        if (!sizes.empty()) sizes += ",";
        sizes += std::to_string(n);
    }
    const std::string stable = "var ok = true; [" + sizes +
                               "].forEach(function (n) { var a = [];"
                               " for (var i = 0; i < n; i++) a.push({k: (i * 7) % 5, i: i});"
                               " var s = a.slice().sort(function (x, y) { return x.k - y.k; });"
                               " for (var j = 1; j < n; j++) if (s[j - 1].k > s[j].k || (s[j - "
                               "1].k === s[j].k && s[j - 1].i > s[j].i))"
                               " ok = false; if (s.length !== n) ok = false; }); ok";
    expect_in_both({
        {stable, "true"},
        {"[3, 1, 2].sort(function (a, b) { try { throw a; } catch (e) { return e - b; } }).join()",
         "1,2,3"},
        {"[3, 1, 2].sort(function (a, b) { for (var x of [a]) { return x - b; } }).join()",
         "1,2,3"},
        {"var n = 0; try { [3, 1, 2, 5, 4].sort(function (a, b) { if (++n === 4) throw 'out';"
         " try { return a - b; } catch (e) { return 0; } }); } catch (e) { e + n }",
         "out4"},
        {"[3, 1, 2].sort(function (a, b) { if (a > b) return 1; }).join()", "1,2,3"},
        {"[5, 4, 3].sort(function (a, b) { return this === global ? a - b : 0; }).join()", "3,4,5"},
        {"[5, 4, 3].sort(function (a, b) { 'use strict'; return this === undefined ? a - b : 0; "
         "}).join()",
         "3,4,5"},
        {"[5, 4, 3].sort((a, b) => this === global ? a - b : 0).join()", "3,4,5"},
        {"[3, undefined, 1, , 2].sort(function (a, b) { if (a === undefined || b === undefined) "
         "throw 'u';"
         " return a - b; }).join()",
         "1,2,3,,"},
        // a comparator that sorts, and one whose answer runs script
        {"[5, 4, 3].sort(function (a, b) { return [2, 1].sort(function (x, y) { return x - y; "
         "})[0] * (a - b); })"
         ".join()",
         "3,4,5"},
        {"var log = []; [3, 1, 2].sort(function (a, b) { return {valueOf: function () { "
         "log.push(a);"
         " return [9, 8].sort(function (x, y) { return x - y; })[0] * (a - b); }}; }).join() + ':' "
         "+ log.length",
         "1,2,3:3"},
        // the error of the k-th call ends the sort and leaves the array
        {"var a = []; for (var i = 0; i < 40; i++) a.push(40 - i); var n = 0;"
         " try { a.sort(function (x, y) { if (++n === 30) throw 'at ' + n; return x - y; }); }"
         " catch (e) { e + ':' + a[0] + ':' + n }",
         "at 30:40:30"},
        {"var a = [3, 2, 1]; try { a.sort(function (x, y) { return {valueOf: function () { throw "
         "'v'; }}; }); }"
         " catch (e) { e + ':' + a.join() }",
         "v:3,2,1"},
        // closures made before the comparator die while it runs, so the
        // collections renumber its function and the environment it reads
        {"var junk = []; for (var i = 0; i < 200; i++) junk.push((function (j) { return function "
         "() { return j; };"
         " })(i)); var r = (function () { var k = 1; return [3, 1, 2, 5, 4, 7, 6].sort(function "
         "(a, b) {"
         " junk = null; var t = [a, {b: b}]; return k * (t[0] - t[1].b); }).join(); })(); r",
         "1,2,3,4,5,6,7"},
        {"var f = function (a, b) { 'use strict'; return a - b; };"
         " [3, 1, 2].sort(f).join() + ':' + [9, 7, 8].sort(f).join()",
         "1,2,3:7,8,9"},
    });
}

// The element callbacks (every, forEach, filter, map, some, the reduce and
// find families) run their calls one after another on one run of the
// interpreter: each step as the language orders it, whatever a call did
// to the array, its answer or the state the next call begins with.
TEST(PreparedCalls, ElementCallbacksOnOneRun) {
    expect_in_both({
        // "length" is read once, before the callable test; a longer array
        // gets no more calls, a shorter one none past its end.
        {"var reads = 0; var o = {get length() { reads++; return 2; }, 0: 'a', 1: 'b'}; var s = '';"
         " Array.prototype.forEach.call(o, function(x) { s += x; }); s + ':' + reads",
         "ab:1"},
        {"var reads = 0; var o = {get length() { reads++; return 1; }};"
         " try { Array.prototype.map.call(o, 5); } catch (e) { e.message + ':' + reads }",
         "Callback function is not a function:1"},
        {"var a = [1, 2, 3]; var n = 0; a.forEach(function(x) { n++; a.push(x); }); n + ':' + "
         "a.length",
         "3:6"},
        {"var a = [1, 2, 3, 4]; var s = ''; a.forEach(function(x) { s += x; a.length = 2; }); s",
         "12"},
        {"var a = [1, 2, 3]; a.reduce(function(acc, x) { a.push(0); return acc + x; })", "6"},
        {"var a = [1, 2, 3]; var s = ''; a.find(function(x, i) { s += i + '=' + x + ' '; a.length "
         "= 1; }); s",
         "0=1 1=undefined 2=undefined "},
        // Holes make no call; each index is tested again when it is reached,
        // through the prototype chain and a proxy's has.
        {"var a = [1, , 3]; var s = ''; a.forEach(function(x, i) { s += i; if (i === 0) a[1] = 2; "
         "}); s",
         "012"},
        {"var a = [1, 2, 3]; var s = ''; a.forEach(function(x, i) { s += i; if (i === 0) delete "
         "a[1]; }); s",
         "02"},
        {"Array.prototype[1] = 'p'; var r = [0, , 2].map(function(x) { return x; }); delete "
         "Array.prototype[1];"
         " r.join()",
         "0,p,2"},
        {"var log = []; var p = new Proxy([5, 6], {has(t, k) { log.push('has' + String(k)); return "
         "k in t; },"
         " get(t, k) { if (k !== 'length') log.push('get' + String(k)); return t[k]; }});"
         " Array.prototype.some.call(p, function(x) { log.push('call' + x); }); log.join()",
         "has0,get0,call5,has1,get1,call6"},
        {"var n = 0; [, , 1, , ].filter(function() { n++; return true; }).length + ':' + n", "1:1"},
        {"var n = 0; [, , ].reduceRight(function() { n++; }, 'init') + ':' + n", "init:0"},
        // An answer that stops the calls early.
        {"var n = 0; [1, 2, 3, 4].some(function(x) { n++; return x === 2; }) + ':' + n", "true:2"},
        {"var n = 0; [1, 2, 3, 4].every(function(x) { n++; return x < 3; }) + ':' + n", "false:3"},
        {"var n = 0; [1, 2, 3].some(function() { n++; return ''; }) + ':' + n", "false:3"},
        {"var n = 0; [1, 2, 3].every(function() { n++; return {}; }) + ':' + n", "true:3"},
        {"var n = 0; [4, 5, 6].findIndex(function(x) { n++; return x === 5; }) + ':' + n", "1:2"},
        {"var n = 0; [4, 5, 6].findLast(function(x) { n++; return x < 6; }) + ':' + n", "5:2"},
        {"[4, 5, 6].findLastIndex(function(x) { return x > 9; }) + ':' + [4].find(function() { "
         "return 0; })",
         "-1:undefined"},
        // What each call answers, kept across the next calls.
        {"[1, 2, 3].map(function(x) { return {v: x * 2}; }).map(function(o) { return o.v; "
         "}).join()",
         "2,4,6"},
        {"var a = [1, 2, 3, 4]; a.filter(function(x, i) { a[i] = 'changed'; return x % 2 === 0; "
         "}).join()",
         "2,4"},
        {"var a = [{v: 1}, {v: 2}, {v: 3}]; a.filter(function(o, i) { a[i] = null; [{}, {}]; "
         "return o.v !== 2; })"
         ".map(function(o) { return o.v; }).join()",
         "1,3"},
        {"var a = [{k: 1}, {k: 2}]; var f = a.find(function(o, i) { a[i] = null; return o.k === 2; "
         "}); f.k",
         "2"},
        {"['a', 'b', 'c'].reduce(function(acc, x, i, o) { return acc + x + i + o.length; }, '>')",
         ">a03b13c23"},
        {"['a', 'b', 'c'].reduceRight(function(acc, x) { return [acc, x]; }).join('|')", "c,b|a"},
        {"var r = [1, 2, 3].reduce(function(acc, x) { return acc.concat([{x: x}]); }, []);"
         " r.map(function(o) { return o.x; }).join()",
         "1,2,3"},
        // Errors: from a call, from an element's getter between calls, and
        // from the store of a result; nothing after them runs.
        {"var n = 0; try { [1, 2, 3].map(function(x) { n++; if (x === 2) throw new TypeError('m' + "
         "x); return x; }); }"
         " catch (e) { e.name + ':' + e.message + ':' + n }",
         "TypeError:m2:2"},
        {"var n = 0; var a = [1, 2, 3]; Object.defineProperty(a, 1, {get() { throw 'getter'; }});"
         " try { a.forEach(function() { n++; }); } catch (e) { e + ':' + n }",
         "getter:1"},
        {"var n = 0; var a = [1, 2]; a.constructor = {}; a.constructor[Symbol.species] = "
         "function() {"
         " return Object.freeze([]); }; try { a.map(function(x) { n++; return x; }); } catch (e) { "
         "e.name + ':' + n }",
         "TypeError:1"},
        {"var n = 0; try { [1, 2, 3].reduce(function(acc, x) { n++; if (x === 3) throw 'r' + acc; "
         "return acc + x; }); }"
         " catch (e) { e + ':' + n }",
         "r3:2"},
        {"var n = 0; try { [1, 2, 3].findLast(function(x) { n++; return x.missing.deeper; }); } "
         "catch (e) { e.name + ':' + n }",
         "TypeError:1"},
        {"var f = function(x) { if (x === 2) throw 'two'; return x; }; var first;"
         " try { [1, 2, 3].map(f); } catch (e) { first = e; } first + ':' + [4, 5].map(f).join()",
         "two:4,5"},
        // Callables each call goes through [[Call]] for, and bodies that
        // take their arguments as a list.
        {"[1, 2].map(Math.abs.bind(null, -3)).join() + ':' + [-1, 2].some(Math.abs)", "3,3:true"},
        {"[1, 2].filter(function() { return arguments.length === 3 && arguments[2].length === 2; "
         "}).length",
         "2"},
        {"[3, 4].reduce(function() { return arguments[0] + arguments[1]; })", "7"},
        {"[1, 2].reduce(function(a, b, c, d, e = a * 10) { return e; }, 3)", "300"},
        {"(function() { 'use strict'; return [1].map(function() { return this; }, 7)[0]; })()",
         "7"},
        {"[1, 2].every(function() { return this === global; }) + ':' + [1].some(function() { "
         "return this.k; }, {k: 1})",
         "true:true"},
        // The same function in nested element loops, and in the answer of
        // the one outside.
        {"var f = function(x) { return typeof x === 'number' ? x : x.map(f).reduce(function(a, b) "
         "{ return a + b; }); };"
         " [[1, 2], [3, [4, 5]]].map(f).join()",
         "3,12"},
        {"var s = ''; [1, 2].forEach(function(x) { [10, 20].forEach(function(y) { s += x + y + ' "
         "'; }); }); s",
         "11 21 12 22 "},
    });
}

// sort writes its order back with Set; what the comparator or a setter
// did to the array meanwhile decides each write.
TEST(PreparedCalls, SortWritesBackThroughSet) {
    expect_in_both({
        {"var a = [3, 1, 2]; try { a.sort(function(x, y) { Object.freeze(a); return x - y; }); }"
         " catch (e) { e.name + ':' + e.message + ':' + a.join() }",
         "TypeError:Could not set property '0'.:3,1,2"},
        {"var seen = ''; var b = [3, 1, 2]; var once = false; b.sort(function(x, y) { if (!once) { "
         "once = true;"
         " Object.defineProperty(b, '0', {get() { return 'g'; }, set(v) { seen += v; }, "
         "configurable: true}); }"
         " return x - y; }); b.join() + ':' + seen",
         "g,2,3:1"},
        {"var c = [3, 1, 2]; var cut = false; c.sort(function(x, y) { if (!cut) { cut = true; "
         "c.length = 0; }"
         " return x - y; }); c.join() + ':' + c.length",
         "1,2,3:3"},
        // A setter met by the first write freezes the array: the next write
        // must throw, not store into the slot.
        {"Object.defineProperty(Array.prototype, '0', {set(v) { Object.freeze(this); }, "
         "configurable: true});"
         "var d = [, 3, 1, 2]; try { d.sort(); 'no error' } catch (e) { e.name + ':' + d[1] + ':' "
         "+ Object.isFrozen(d) }",
         "TypeError:3:true"},
    });
}

// A callback that recurses through the same builtin ends with the
// recursion guard's RangeError, which the builtins pass on.
TEST(PreparedCalls, DeepRecursionThroughCallbacks) {
    expect_cases_in_fresh_realms(
        kPrelude,
        {
            {"var deep = function(n) { return [n].map(function(x) { return deep(x + 1); }); };"
             "try { deep(0); } catch (e) { e.name + ': ' + e.message }",
             "RangeError: Maximum call stack size exceeded"},
            {"var deep = function(n) { return [2, 1].sort(function(a, b) { deep(n + 1); return a - "
             "b; }); };"
             "try { deep(0); } catch (e) { e.name + ': ' + e.message }",
             "RangeError: Maximum call stack size exceeded"},
        });
}

// The host asks to interrupt from its fourth poll on.
struct PreparedCallTermination : ScriptFixture {
    uint32_t polls = 0;
    void interrupt_after_three_polls() {
        agent.host_hooks.data = &polls;
        agent.host_hooks.interrupt_requested = [](void* data) {
            return ++*static_cast<uint32_t*>(data) > 3;
        };
    }
};

// A host interrupt reaches a callback's own loop, a catch inside the
// callback does not stop it, and the builtin ends with the termination.
TEST_F(PreparedCallTermination, InterruptInsideACallback) {
    interrupt_after_three_polls();
    EXPECT_EQ(eval("[1].forEach(function() { try { for (;;) {} } catch (e) {} })"),
              "throws Error: Script terminated: interrupted");
    EXPECT_LE(polls, 5u);
}

TEST_F(PreparedCallTermination, InterruptInsideAComparator) {
    interrupt_after_three_polls();
    EXPECT_EQ(
        eval("[2, 1, 3].sort(function(a, b) { try { for (;;) {} } catch (e) {} return a - b; })"),
        "throws Error: Script terminated: interrupted");
    EXPECT_LE(polls, 5u);
}

TEST_F(PreparedCallTermination, InterruptBetweenCallbacks) {
    interrupt_after_three_polls();
    EXPECT_EQ(eval("var a = []; a.length = 1000000; a.fill(1); var n = 0;"
                   "a.sort(function(x, y) { n++; return 0; })"),
              "throws Error: Script terminated: interrupted");
}

TEST_F(PreparedCallTermination, InterruptBetweenElementCallbacks) {
    interrupt_after_three_polls();
    EXPECT_EQ(eval("var a = []; a.length = 1000000; a.fill(1); a.forEach(function(x) {})"),
              "throws Error: Script terminated: interrupted");
}

// A callback that allocates past the heap limit ends the builtin the same
// way through the prepared state and through [[Call]] (a bound function).
TEST_F(PreparedCallTermination, HeapLimitInsideACallback) {
    const std::string prepared = [&] {
        testing_script::FreshRealm other;
        other.agent.heap_limit = 12u << 20;
        return other.eval(
            "var keep = []; [1].forEach(function() { for (;;) keep.push({a: [1, 2, 3]}); })");
    }();
    const std::string generic = [&] {
        testing_script::FreshRealm other;
        other.agent.heap_limit = 12u << 20;
        return other.eval(
            "var keep = []; [1].forEach(function() { for (;;) keep.push({a: [1, 2, 3]}); "
            "}.bind())");
    }();
    EXPECT_EQ(prepared, generic);
    EXPECT_NE(prepared.find("throws"), std::string::npos) << prepared;
}

// Which callables run on the kept state: plain script functions, arrows
// and methods do; bound functions, builtins, class constructors,
// generators and async functions go through [[Call]]. Calls through the
// record give the callee's answers.
struct PreparedCallRecords : ScriptFixture {
    Value value_of(std::string_view source) {
        ExecutionResult r = run(source);
        EXPECT_EQ(r.kind, ExecutionResultKind::Return) << source;
        return r.value;
    }
};

TEST_F(PreparedCallRecords, WhichFunctionsArePrepared) {
    struct Row {
        std::string_view source;
        bool prepared;
    };
    const Row rows[] = {
        {"(function(a, b) { return a + b; })", true},
        {"((a, b) => a + b)", true},
        {"({ m(a, b) { return a + b; } }).m", true},
        {"(function(a, b) { return arguments.length; })", true},
        {"(function(a, b) { return a + b; }).bind(null)", false},
        {"Math.max", false},
        {"(function() { return class C {}; })()", false},
        {"(function*() {})", false},
        {"(async function() {})", false},
        {"(async () => 1)", false},
    };
    for (const Row& row : rows) {
        RootScope scope(agent);
        const Value f = value_of(row.source);
        PreparedCall prepared(agent, f);
        EXPECT_EQ(prepared.is_prepared(), row.prepared) << row.source;
    }
}

TEST_F(PreparedCallRecords, CallsGiveTheCalleesAnswers) {
    RootScope scope(agent);
    const Value f = value_of(
        "var calls = 0; (function(a, b, c) { calls++; if (a === 'boom') throw 'b';"
        " return a * 10 + (b === undefined ? 7 : b) + (c === undefined ? 0 : 100); })");
    PreparedCall prepared(agent, f);
    ASSERT_TRUE(prepared.is_prepared());
    struct Row {
        std::vector<Value> arguments;
        std::string expected;
    };
    const Row rows[] = {
        {{Value::integer(1), Value::integer(2)}, "12"},
        {{Value::integer(3)}, "37"},
        {{}, "NaN"},
        {{Value::integer(1), Value::integer(2), Value::integer(0), Value::integer(9)}, "112"},
    };
    for (const Row& row : rows) {
        std::vector<Value> arguments = row.arguments;
        JsResult<Value> r = prepared.call(agent, Value::undefined(), arguments);
        ASSERT_TRUE(r.has_value()) << row.expected;
        EXPECT_EQ(text_of(*r), row.expected);
    }
    Value boom[1] = {String::from_str(agent, "boom")};
    JsResult<Value> thrown = prepared.call(agent, Value::undefined(), boom);
    ASSERT_FALSE(thrown.has_value());
    EXPECT_EQ(text_of(thrown.error().value), "b");
    // The state is whole after the error.
    Value again[2] = {Value::integer(4), Value::integer(5)};
    JsResult<Value> r = prepared.call(agent, Value::undefined(), again);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(text_of(*r), "45");
    EXPECT_EQ(eval("calls"), "6");
    EXPECT_EQ(agent.execution_context_stack.size(), 1u);
}

}  // namespace
}  // namespace korva
