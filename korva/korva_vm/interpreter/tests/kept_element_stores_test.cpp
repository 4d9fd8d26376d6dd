// Keyed stores whose value is read (`l = x[i] = v`, `f(a[k] = v)`) put the
// element and leave the right side's value in the result register, and a run
// on doubles takes the element stores over an array's stored elements,
// boxing the stored value once. Whatever the target (a hole, an index past
// the length, a frozen array, a setter, a typed array, a proxy, a key with a
// toString), the expression's value is the right side's, the store does what
// [[Set]] does, and the stored and the kept value are one number, plainly and
// with a collection at every safepoint.
#include <gtest/gtest.h>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva::testing_script {
namespace {

constexpr Case kKeptElementStoresCases[] = {
    // A relaxation step shaped like a solver's inner loop, against the same
    // steps each stored in a variable first.
    {"(function () {"
     " function fill() { var x = []; for (var i = 0; i < 100; i++) x.push(i * 0.37 + 0.01); return "
     "x; }"
     " function kept(x, x0, a, inv) { var l = x[0], c = 1, p = 0, n = 2;"
     "   for (var i = 1; i < 98; i++) l = x[c] = (x0[c] + a * (l + x[++c] + x[++p] + x[++n])) * "
     "inv; return l; }"
     " function stepped(x, x0, a, inv) { var l = x[0], c = 1, p = 0, n = 2;"
     "   for (var i = 1; i < 98; i++) { var s = l + x[c + 1]; s = s + x[p + 1]; s = s + x[n + 1];"
     "     var t = (x0[c] + a * s) * inv; x[c] = t; l = t; c++; p++; n++; } return l; }"
     " var x = fill(), y = fill(), x0 = fill();"
     " for (var r = 0; r < 3; r++) { var k = kept(x, x0, 0.3, 0.7), s = stepped(y, x0, 0.3, 0.7);"
     "   if (!Object.is(k, s)) return 'differs: ' + k + ' vs ' + s; }"
     " for (var i = 0; i < 100; i++) if (!Object.is(x[i], y[i])) return 'element ' + i + ': ' + "
     "x[i] + ' vs ' + y[i];"
     " return 'ok'; })()",
     "ok"},
    // The kept value and the element are the same number, at the values
    // whose encoding is special.
    {"(function () { var a = [0.5, 1.5], z = 0, big = 2147483647, out = [];"
     " var values = [function () { return a[0] * 0.1; }, function () { return -1 * z; },"
     "   function () { return 0 / z; }, function () { return big + 1; }, function () { return big "
     "* 2 + 0.5; },"
     "   function () { return 9007199254740991 + 2; }, function () { return 1e300 * 1e10; },"
     "   function () { return -1e-300 * 1e-300; }];"
     " for (var i = 0; i < values.length; i++) { var r = (a[1] = values[i]() * 1);"
     "   out.push(Object.is(r, a[1]) ? (Object.is(r, -0) ? '-0' : String(r)) : 'differs'); }"
     " return out.join(); })()",
     "0.05,-0,NaN,2147483648,4294967294.5,9007199254740992,Infinity,-0"},
    // Chained stores leave one value in every target.
    {"(function () { var a = [0.5, 0.5], b = [0.5, 0.5], x = 0.1;"
     " var r = a[0] = b[1] = x * 3; return (r === 0.1 * 3) + ',' + Object.is(a[0], b[1]) + ',' + "
     "a[0]; })()",
     "true,true,0.30000000000000004"},
    // A hole and an index past the length take the new-element store.
    {"(function () { var a = new Array(3), x = 0.5; var r = (a[1] = x * 3); var s = (a[5] = x * "
     "0.5);"
     " return r + ',' + s + ',' + a.length + ',' + (0 in a) + ',' + a[1]; })()",
     "1.5,0.25,6,false,1.5"},
    // The value is the right side's, whatever the store kept.
    {"(function () { var u = new Uint8Array(2), x = 300.5; var r = (u[0] = x * 1); return r + ',' "
     "+ u[0]; })()",
     "300.5,44"},
    {"(function () { var o = {set 0(v) { this.s = v * 2; }}, x = 1.25; var r = (o[0] = x * 1);"
     " return r + ',' + o.s + ',' + Object.keys(o); })()",
     "1.25,2.5,0,s"},
    {"(function () { var p = new Proxy([], {set: function (t, k, v) { t[k] = v + 1; return true; "
     "}}), x = 0.5;"
     " var r = (p[0] = x * 1); return r + ',' + p[0]; })()",
     "0.5,1.5"},
    {"(function () { var o = {}, x = 0.1; var r = (o['k'] = x + 0.2); return r + ',' + o.k; })()",
     "0.30000000000000004,0.30000000000000004"},
    // A frozen array keeps its element: ignored in sloppy code, a TypeError
    // in strict code.
    {"(function () { var f = Object.freeze([1.5]), x = 2.5; var r = (f[0] = x * 1); return r + ',' "
     "+ f[0]; })()",
     "2.5,1.5"},
    {"(function () { 'use strict'; var f = Object.freeze([1.5]), x = 2.5, r = 'none';"
     " try { r = (f[0] = x * 1); } catch (e) { return e.constructor.name + ',' + r + ',' + f[0]; } "
     "return 'stored'; })()",
     "TypeError,none,1.5"},
    // The key is read before the right side and converted after it.
    {"(function () { var log = [], a = [0, 0], x = 2.5;"
     " var k = {toString: function () { log.push('key'); return '1'; }};"
     " var r = (a[k] = (log.push('value'), x * 3)); return log.join() + ',' + r + ',' + a[1]; })()",
     "value,key,7.5,7.5"},
    {"(function () { var a = [1.5, 2.5, 3.5], i = 0; var r = (a[i] = a[++i] * 2);"
     " return r + ',' + a.join() + ',' + i; })()",
     "5,5,2.5,3.5,1"},
    // Stores inside a run of double arithmetic that meet a hole, an element
    // with a setter, a string and a read-only element: each keeps its
    // behaviour and the run's values.
    {"(function () { var a = [0.5, , 0.5], got = [];"
     " for (var i = 0; i < 3; i++) a[i] = a[0] * 1.5 + i;"
     " var b = [0.5, 1.5]; Object.defineProperty(b, 1, {set: function (v) { got.push(v); }});"
     " for (var i = 0; i < 2; i++) b[i] = b[0] * 1.5;"
     " var c = [0.5, 0.5]; Object.defineProperty(c, 1, {value: 9, writable: false});"
     " var kept = []; for (var i = 0; i < 2; i++) kept.push(c[i] = c[0] * 0.5);"
     " var s = [0.5, 'x']; for (var i = 0; i < 2; i++) s[i] = s[i] * 2;"
     " return a.join() + '|' + got.join() + ',' + b[0] + '|' + c.join() + ',' + kept.join() + '|' "
     "+ s.join(); })()",
     "0.75,2.125,3.125|1.125,0.75|0.25,9,0.25,0.125|1,NaN"},
    // A setter that fills the heap while the kept value waits on the stack,
    // made after two numbers that the first collection frees.
    {"(function () { Object.defineProperty(Array.prototype, 7, {configurable: true, set: function "
     "(v) {"
     "   var j = null; for (var q = 0; q < 3000; q++) j = {next: j, q: q * 0.37}; this.seen = v; "
     "}});"
     " var a = [], x = 0.1, g = x * 7, h = x * 9; g = h = 0; var r = (a[7] = x * 3); delete "
     "Array.prototype[7];"
     " return (r === 0.1 * 3) + ',' + (a.seen === r) + ',' + (7 in a); })()",
     "true,true,false"},
};

TEST_F(ScriptFixture, KeptElementStoresLeaveTheRightSidesValue) {
    for (const Case& c : kKeptElementStoresCases) EXPECT_EQ(eval(c.source), c.expected) << c.source;
    // A script's completion is the value of its last store.
    EXPECT_EQ(eval("var top = [1.5], t = 0.1; top[0] = t * 3;"), "0.30000000000000004");
}

TEST_F(ScriptFixture, KeptElementStoresLeaveTheRightSidesValueAcrossCollections) {
    collect_at_every_safepoint();
    for (const Case& c : kKeptElementStoresCases) EXPECT_EQ(eval(c.source), c.expected) << c.source;
    EXPECT_EQ(eval("var top = [1.5], t = 0.1; top[0] = t * 3;"), "0.30000000000000004");
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

}  // namespace
}  // namespace korva::testing_script
