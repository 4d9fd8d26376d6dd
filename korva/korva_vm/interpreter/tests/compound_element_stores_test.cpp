// Compound keyed stores (`o[k] += v`, `x[i++] *= s`) read the element under
// the object and key they pushed, convert the key once, before the right
// side runs, and put the operator's result under the same key. Whatever the
// target (a hole, a frozen array, an accessor, a typed array, a proxy, a
// string, null) and whatever the operands (-0, NaN, 2^31, 2^53 + 2,
// infinities, BigInts, objects with valueOf), the order of what scripts can
// see and the values are those of the reference form, plainly and with a
// collection at every safepoint.
#include <gtest/gtest.h>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva::testing_script {
namespace {

constexpr Case kCompoundElementStoresCases[] = {
    // The key converts once, after the object and key and before the right
    // side; the base is checked before the key converts.
    {"(function () { var log = [], a = [1, 2, 3];"
     " var k = {toString: function () { log.push('key'); return '1'; }};"
     " a[k] += (log.push('value'), 10); return a.join() + '|' + log.join(); })()",
     "1,12,3|key,value"},
    {"(function () { var log = [], k = {toString: function () { log.push('key'); return 'p'; }};"
     " var o = {}; o[k] = 1; o[k] -= 1; o[k] *= 5; return o.p + ',' + log.length; })()",
     "0,3"},
    {"(function () { var log = [], k = {toString: function () { log.push('key'); return 'x'; }};"
     " try { null[k] += (log.push('value'), 1); } catch (e) { return e.constructor.name + ':' + "
     "log.join(); } })()",
     "TypeError:"},
    {"(function () { var log = [];"
     " try { undefined[(log.push('key'), 0)] += (log.push('value'), 1); }"
     " catch (e) { return e.constructor.name + ':' + log.join(); } })()",
     "TypeError:key"},
    {"(function () { var i = 0, x = [0.5, 1.5]; x[i++] += x[i]; return x.join() + ',' + i; })()",
     "2,1.5,1"},
    {"(function () { var log = [], o = {get p() { log.push('get'); return 5; }, set p(v) { "
     "log.push('set' + v); }};"
     " o['p'] *= 2; return log.join(); })()",
     "get,set10"},
    {"(function () { var log = [], v = {valueOf: function () { log.push('valueOf'); return 3; }}, "
     "z = [v];"
     " z[0] += 1; return z[0] + log.join(); })()",
     "4valueOf"},
    {"(function () { var log = [], p = new Proxy([], {"
     " get: function (t, k) { log.push('get' + String(k)); return 1; },"
     " set: function (t, k, v) { log.push('set' + String(k) + '=' + v); return true; }});"
     " p[2] += 5; return log.join(); })()",
     "get2,set2=6"},
    // Targets whose store differs from a stored element's.
    {"(function () { var s = 'abc'; s[0] += 'x'; return s; })()", "abc"},
    {"(function () { var u = new Uint8Array(2); u[0] = 250; u[0] += 10; return u[0]; })()", "4"},
    {"(function () { var f = Object.freeze([1.5]); f[0] += 1; return f[0]; })()", "1.5"},
    {"(function () { 'use strict'; var f = Object.freeze([1.5]);"
     " try { f[0] += 1; } catch (e) { return e.constructor.name + ',' + f[0]; } return 'stored'; "
     "})()",
     "TypeError,1.5"},
    {"(function () { var h = [1, , 3]; h[1] += 1; return String(h[1]) + ',' + (1 in h); })()",
     "NaN,true"},
    {"(function () { var a = []; a[3] -= 1; return a.length + ',' + a[3]; })()", "4,NaN"},
    {"(function () { var q = Symbol('q'), o = {}; o[q] = 1; o[q] += 1; return o[q]; })()", "2"},
    // The values at the encodings' edges, and the other operators.
    {"(function () { var e = [2]; e[0] **= 3; e[0] <<= 1; e[0] |= 1; e[0] %= 10; e[0] >>>= 0; e[0] "
     "^= 2;"
     " return e[0]; })()",
     "5"},
    {"(function () { var m = [-0], n = [NaN], w = [2147483647], b = [9007199254740991], f = "
     "[1e308];"
     " m[0] *= 1; n[0] += 1; w[0] += 1; b[0] += 2; f[0] *= 10;"
     " return Object.is(m[0], -0) + ',' + n[0] + ',' + w[0] + ',' + b[0] + ',' + f[0]; })()",
     "true,NaN,2147483648,9007199254740992,Infinity"},
    {"(function () { var g = [1n]; g[0] += 2n; try { g[0] += 1; } catch (e) { return String(g[0]) "
     "+ ',' +"
     " e.constructor.name; } return 'mixed'; })()",
     "3,TypeError"},
    // In a loop of Integer digit steps the pushed key is read as it lies.
    {"(function () { var a = [5, 6, 7, 8], b = [1, 2, 3, 4], s = 0;"
     " for (var i = 0; i < 4; i++) { s = a[i] & 3; b[i] += s; b[i] |= a[i] >> 3; } return "
     "b.join(); })()",
     "2,4,6,5"},
    // The expression's value is the stored one; a store in a loop of
    // doubles keeps every step.
    {"(function () { var y = [1]; var r = (y[0] += 2.5); return r + ',' + y[0]; })()", "3.5,3.5"},
    {"(function () { var u = [], p = []; for (var i = 0; i < 64; i++) { u.push(i * 0.37 + 0.01); "
     "p.push(i * 0.11); }"
     " var c = 0, n = 1, q = 0; for (var i = 1; i < 63; i++) u[++c] -= 0.5 * (p[++n] - p[++q]);"
     " var s = 0; for (var i = 0; i < 64; i++) s += u[i]; return s; })()",
     "743.1499999999997"},
};

TEST_F(ScriptFixture, CompoundElementStoresKeepTheReferenceFormsOrder) {
    for (const Case& c : kCompoundElementStoresCases)
        EXPECT_EQ(eval(c.source), c.expected) << c.source;
}

TEST_F(ScriptFixture, CompoundElementStoresKeepTheReferenceFormsOrderAcrossCollections) {
    collect_at_every_safepoint();
    for (const Case& c : kCompoundElementStoresCases)
        EXPECT_EQ(eval(c.source), c.expected) << c.source;
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

}  // namespace
}  // namespace korva::testing_script
