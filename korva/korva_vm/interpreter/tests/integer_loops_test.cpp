// Element reads and writes and Integer arithmetic in loops. The loop reads
// and writes an element in an array's storage itself, and computes the
// fused operator forms on two Integers itself; everything else (holes,
// accessors, attributes, frozen arrays, indexes past the storage or the
// length, other kinds of receiver, operands that are no Integers, results
// that are no Integers) must behave as the full operations do. The scripts
// run their accesses in loops, so that the direct path runs before and
// after the change that must stop it.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Case;
using test_engine::Engine;
using test_engine::expect_completions;

TEST(IntegerLoopsTest, ElementsInTheStorageReadAndWriteDirectly) {
    const Case cases[] = {
        // Digit arithmetic over two arrays, as multi-precision code does.
        {"function am(a, w, n) { var c = 0; for (var i = 0, j = 0; i < n; ) {"
         " var l = a[i] & 0x3fff; var h = a[i++] >> 14; var m = 3 * l + h * 5;"
         " l = 5 * l + ((m & 0x3fff) << 14) + w[j] + c; c = (l >> 28) + (m >> 14) + 3 * h;"
         " w[j++] = l & 0xfffffff; } return c; }"
         "var a = [268435455, 1, 16384, 123456789], w = [7, 0, 268435455, 5];"
         "am(a, w, 4) + '|' + w.join()",
         "'22607|268386306,98313,81919,245023090'"},
        // Values of every kind stored over the old ones read back as stored.
        {"var a = [0, 1, 2, 3, 4], o = {}; var vs = ['s', 1.5, o, null, undefined];"
         "for (var i = 0; i < 5; i++) a[i] = vs[i]; var r = true;"
         "for (var i = 0; i < 5; i++) r = r && a[i] === vs[i]; r + '|' + a.length",
         "'true|5'"},
        // A shortened array reads nothing past its new length, though its
        // storage may still hold the slots.
        {"var a = [1, 2, 3, 4, 5]; var s = 0; for (var i = 0; i < 5; i++) s += a[i]; a.length = 2;"
         "var r = []; for (var i = 0; i < 5; i++) r.push(a[i]); s + '|' + r.join() + '|' + (3 in "
         "a)",
         "'15|1,2,,,|false'"},
        // A write past the new length appends again.
        {"var a = [1, 2, 3]; a.length = 1; for (var i = 1; i < 3; i++) a[i] = i * 10; a.join()",
         "'1,10,20'"},
    };
    expect_completions(cases, std::size(cases));
}

TEST(IntegerLoopsTest, ElementsOutsideTheStorageKeepTheirRules) {
    const Case cases[] = {
        // A hole reads through the prototype chain.
        {"var a = [0, , 2]; var r = []; for (var k = 0; k < 2; k++) { for (var i = 0; i < 3; i++) "
         "r.push(a[i]);"
         " Array.prototype[1] = 'p'; } delete Array.prototype[1]; r.join()",
         "'0,,2,0,p,2'"},
        // An accessor element: its getter and setter run, also after the
        // element was plain in earlier passes.
        {"var a = [1, 2, 3], log = []; function pass() { var s = 0; for (var i = 0; i < 3; i++) { "
         "s += a[i]; a[i] = i; }"
         " return s; } var s1 = pass(); Object.defineProperty(a, 1, {get: function () { return 40; "
         "},"
         " set: function (v) { log.push(v); }}); var s2 = pass(); s1 + '|' + s2 + '|' + log.join()",
         "'6|42|1'"},
        // A read-only element and a frozen array ignore sloppy writes; a
        // strict write throws.
        {"var a = [1, 2, 3], f = [1, 2, 3]; Object.defineProperty(a, 0, {writable: false}); "
         "Object.freeze(f);"
         "for (var i = 0; i < 3; i++) { a[i] = 9; f[i] = 9; } var r = a.join() + '|' + f.join();"
         "try { (function () { 'use strict'; for (var i = 0; i < 3; i++) f[i] = 8; })(); }"
         " catch (e) { r += '|' + e.name; } r",
         "'1,9,9|1,2,3|TypeError'"},
        // Keys that are no array index are named properties.
        {"var a = [1, 2]; a['-1'] = 'm'; a['4294967295'] = 'x'; var r = [];"
         "for (var k of [-1, 0, 2, 4294967295]) r.push(a[k]); a[-2] = 7; a[4294967296] = 8;"
         "r.join() + '|' + a.length + '|' + a['-2'] + a['4294967296']",
         "'m,1,,x|2|78'"},
        // A sparse element far past the storage.
        {"var a = [1, 2]; a[200000] = 5; var s = 0; for (var i = 0; i < 2; i++) s += a[i];"
         "s + '|' + a[200000] + '|' + a.length + '|' + a[199999]",
         "'3|5|200001|undefined'"},
        // A non-extensible array writes its elements but adds none.
        {"var a = [1, 2]; Object.preventExtensions(a); for (var i = 0; i < 3; i++) a[i] = i + 5;"
         "a.join() + '|' + a.length",
         "'5,6|2'"},
    };
    expect_completions(cases, std::size(cases));
}

TEST(IntegerLoopsTest, OtherReceiversOfIntegerKeysKeepTheirRules) {
    const Case cases[] = {
        // Typed arrays convert what they store.
        {"var t = new Int8Array(2), u = new Uint8ClampedArray(2); for (var i = 0; i < 2; i++) { "
         "t[i] = 300 + i;"
         " u[i] = -5 + 400 * i; } t.join() + '|' + u.join() + '|' + t[2]",
         "'44,45|0,255|undefined'"},
        // A string's characters read; writes are ignored.
        {"var s = 'abc', r = ''; for (var i = 0; i < 4; i++) { r += s[i]; s[i] = 'z'; } r + '|' + "
         "s",
         "'abcundefined|abc'"},
        // A proxy's traps see every read and write.
        {"var log = []; var p = new Proxy([1, 2], {get: function (t, k) { log.push('g' + k); "
         "return t[k]; },"
         " set: function (t, k, v) { log.push('s' + k); t[k] = v; return true; }});"
         "for (var i = 0; i < 2; i++) p[i] = p[i] * 2; log.join()",
         "'g0,s0,g1,s1'"},
        // An arguments object keeps its parameters mapped.
        {"function g(x, y) { for (var i = 0; i < 2; i++) arguments[i] = arguments[i] * 10; return "
         "x + y; } g(1, 2)",
         "30"},
        // Plain objects under Integer keys.
        {"var o = {0: 'a', 1: 'b'}; var r = ''; for (var i = 0; i < 3; i++) { r += o[i]; o[i] = i; "
         "}"
         "r + '|' + o[2]",
         "'abundefined|2'"},
    };
    expect_completions(cases, std::size(cases));
}

// An element of a local under a local key is one instruction, which reads
// an array's stored element itself; every other receiver and key keeps the
// full rules.
TEST(IntegerLoopsTest, ElementsOfLocalsUnderLocalKeysKeepTheirRules) {
    const Case cases[] = {
        // A hole reads through the prototype chain.
        {"function f(a) { var r = []; for (var k = 0; k < 2; k++) { for (var i = 0; i < 3; i++) "
         "r.push(a[i]);"
         " Array.prototype[1] = 'p'; } delete Array.prototype[1]; return r.join(); } f([0, , 2])",
         "'0,,2,0,p,2'"},
        // An accessor element runs its getter, also after plain passes.
        {"function f(a) { var s = 0; for (var i = 0; i < 3; i++) s += a[i]; return s; } var a = "
         "[1, 2, 3];"
         " var s1 = f(a); Object.defineProperty(a, 1, {get: function () { return 40; }}); s1 + '|' "
         "+ f(a)",
         "'6|44'"},
        // Strings, typed arrays, keys past the length and plain objects.
        {"function f(a, n) { var r = []; for (var i = 0; i < n; i++) r.push(a[i]); return "
         "r.join(); }"
         " [f('abc', 4), f(new Int8Array([1, -2, 3]), 4), f([1, 2], 3), f({0: 'a', 1: 'b'}, "
         "3)].join(' ')",
         "'a,b,c, 1,-2,3, 1,2, a,b,'"},
        // A proxy's trap sees each key.
        {"function f(a) { var r = [], i = 0; for (; i < 2; i++) r.push(a[i]); return r.join(); } "
         "var log ="
         " []; var p = new Proxy([5, 6], {get: function (t, k) { log.push(k); return t[k]; }}); "
         "f(p) + '|' +"
         " log.join()",
         "'5,6|0,1'"},
        // An arguments object.
        {"function g() { var a = arguments, r = 0; for (var i = 0; i < a.length; i++) r += a[i]; "
         "return r; }"
         " g(1, 2, 3)",
         "6"},
        // Keys that are no array index, a key object converted once, -0 and a symbol.
        {"function f(o, k) { return o[k]; } var log = []; var key = {toString: function () { "
         "log.push('s');"
         " return '1'; }}; var a = [1, 2]; a['-1'] = 'm'; a['1.5'] = 'h'; a['4294967295'] = 'x'; "
         "[f(a, -1),"
         " f(a, 1.5), f(a, '0'), f(a, key), f(a, 4294967295), f(a, -0), f(a, Symbol.iterator) ==="
         " Array.prototype.values].join() + '|' + log.join()",
         "'m,h,1,2,x,1,true|s'"},
        // A base of undefined or null throws before its key is converted.
        {"function f(o, k) { return o[k]; } var r = []; for (var b of [undefined, null]) try { f(b,"
         " {toString: function () { r.push('key'); return 'x'; }}); } catch (e) { r.push(e.name); "
         "} r.join()",
         "'TypeError,TypeError'"},
        // A sparse element past the storage, and a frozen array.
        {"function f(a) { var s = 0; for (var i = 0; i < 2; i++) s += a[i]; return s + '|' + "
         "a[200000]; } var"
         " a = [1, 2]; a[200000] = 5; f(a) + '|' + f(Object.freeze([3, 4]))",
         "'3|5|7|undefined'"},
        // Doubles read into a run of double arithmetic.
        {"function f(a) { var s = 0.5; for (var i = 0; i < a.length; i++) s = s * 0.5 + a[i]; "
         "return"
         " String(s); } f([0.25, 1.5, 3.75])",
         "'4.625'"},
        // A string element ends the Integer arithmetic.
        {"function f(a) { var s = 0; for (var i = 0; i < a.length; i++) { var k = a[i]; s = s * 3 "
         "+ k; }"
         " return String(s); } f([1, 2, 3, 'x', 4])",
         "'NaN'"},
    };
    expect_completions(cases, std::size(cases));
}

// An element under a key that steps (a[i++], a[--i]), alone or with an
// operator and a constant into a local: the key steps before the element is
// read, once, by ToNumeric of its value; the element and the operator keep
// their full rules, and a throw leaves the key stepped.
TEST(IntegerLoopsTest, ElementsUnderSteppedKeysKeepTheirRules) {
    const Case cases[] = {
        // Every form over a digit array, counting up and down.
        {"function f(a) { var r = [], i = 0, j = a.length, t; while (i < a.length) { t = a[i++] & "
         "0xff;"
         " r.push(t, a[--j] >> 1, a[i - 1]); } return r.join() + '|' + i + ',' + j; } f([258, 7, "
         "-4])",
         "'2,-2,258,7,3,7,252,129,-4|3,0'"},
        // A hole reads through the prototype, past the end is undefined,
        // and the element of a string, a typed array and a plain object.
        {"function f(a, n) { var r = [], i = 0; while (i < n) { var t = a[i++] | 0; r.push(t, a[i "
         "- 1]); }"
         " return r.join(); } Array.prototype[1] = 9; var x = f([1, , 3], 4); delete "
         "Array.prototype[1];"
         " [x, f('7x', 2), f(new Float64Array([2.5, -1]), 2), f({0: '4', 1: {}}, 2)].join(' ')",
         "'1,1,9,9,3,3,0, 7,7,0,x 2,2.5,-1,-1 4,4,0,[object Object]'"},
        // A getter on the element runs once per read.
        {"var n = 0, a = [1, 2]; Object.defineProperty(a, 1, {get: function () { n++; return 6; "
         "}});"
         "function f(a) { var s = 0, i = 0; while (i < 2) s += a[i++] * 3; return s; } f(a) + ',' "
         "+ f(a) + '|' + n",
         "'21,21|2'"},
        // A proxy's trap sees each key once.
        {"var log = []; var p = new Proxy([5, 6], {get: function (t, k) { log.push(String(k)); "
         "return t[k]; }});"
         "function f(a) { var s = 0, i = 0; while (i < 2) s += a[i++] & 7; return s; } f(p) + '|' "
         "+ log.join()",
         "'11|0,1'"},
        // A key that is no Integer: converted once by its valueOf, a
        // double, a BigInt, and one at the end of the safe range.
        {"var log = []; function f(a, i) { var t = a[i++] | 0; return t + ',' + String(i); }"
         "[f([5, 6], {valueOf: function () { log.push('v'); return 1; }}), f([5, 6], 0.5), f([5, "
         "6], 1n),"
         " f([5, 6], 9007199254740991)].join(' ') + '|' + log.join()",
         "'6,2 0,1.5 6,2 0,9007199254740992|v'"},
        // Keys that step both ways across 0, across 2^24 (where the
        // payload moves into a value's high half) and down to the end of
        // the safe range.
        {"function f(o, i) { var r = []; r.push(o[i++] | 0, i); r.push(o[i--] | 0, i);"
         " r.push(o[--i] | 0, i); r.push(o[++i] | 0, i); return r.join(); }"
         "var o = {'-2': 1, '-1': 2, '0': 3, '16777215': 4, '16777216': 5, '-16777217': 6,"
         " '-16777216': 7};"
         "[f(o, -1), f(o, 16777215), f(o, -16777216), f(o, -9007199254740991)].join(' ')",
         "'2,0,3,-1,1,-2,2,-1 4,16777216,5,16777215,0,16777214,4,16777215"
         " 7,-16777215,0,-16777216,6,-16777217,7,-16777216"
         " 0,-9007199254740990,0,-9007199254740991,0,-9007199254740992,0,-9007199254740991'"},
        // An element that is no Integer: a double past the Integers, an
        // object converted once, a string, -0, and a BigInt that throws a
        // TypeError after the key stepped.
        {"var log = []; function f(a) { var i = 0, t = a[i++] * -2; return (Object.is(t, -0) ? "
         "'-0' : String(t))"
         " + ',' + i; } var o = {valueOf: function () { log.push('o'); return 4; }};"
         "var r = [f([1e300]), f([o]), f(['3']), f([0])];"
         "function g(a) { var i = 0; try { var t = a[i++] & 1; } catch (e) { return e.name + ',' + "
         "i; } }"
         "r.push(g([1n])); r.join(' ') + '|' + log.join()",
         "'-2e+300,1 -8,1 -6,1 -0,1 TypeError,1|o'"},
        // A receiver of undefined throws after the key stepped; a key
        // that is also the receiver reads the receiver first.
        {"function f(a) { var i = 0; try { var t = a[i++] & 1; } catch (e) { return e.name + ',' + "
         "i; } }"
         "function g(i) { var t = i[i++]; return String(t) + ',' + i; } f(undefined) + ' ' + g(0)",
         "'TypeError,1 undefined,1'"},
        // The result goes into the key's slot or the receiver's.
        {"function f(a) { var i = 1; i = a[i++] & 3; var b = a; b = b[i] << 1; return i + ',' + b; "
         "} f([0, 6, 2, 9])",
         "'2,4'"},
        // Stores under stepped keys and stepped arguments: the receiver
        // and the key are pushed as they were before the step.
        {"function f(a, b) { var i = 0, j = 0; while (i < b.length) a[j++] = b[i++] & 7; return "
         "a.join() + '|' + j; }"
         "function k(x, y) { return x + ':' + y; } function m() { var i = 4, a = 'p'; return k(a, "
         "i++) + ','"
         " + k(a, --i) + ',' + k(i, i++) + ',' + i; } f([], [9, 10, 11]) + ' ' + m()",
         "'1,2,3|3 p:4,p:4,4:4,5'"},
        // A store's key converted once by its valueOf, a key past the safe
        // range, and a strict store to a frozen array that throws after the
        // key stepped.
        {"var log = []; function g(a, j) { a[j++] = 5; return a.join() + ',' + String(j); }"
         "function h(a) { 'use strict'; var j = 0; try { a[j++] = 1; } catch (e) { return e.name + "
         "',' + j; } }"
         "[g([0, 0], {valueOf: function () { log.push('v'); return 1; }}), g([], "
         "9007199254740991).length,"
         " h(Object.freeze([0]))].join(' ') + '|' + log.join()",
         "'0,5,2 17 TypeError,1|v'"},
    };
    expect_completions(cases, std::size(cases));
}

// An operator on two locals reads both slots itself: Integers are computed
// in the loop; every other operand takes the operator's full rules, with
// its conversions in order and its errors where the operator throws them.
TEST(IntegerLoopsTest, OperatorsOnTwoLocalsKeepTheOperatorRules) {
    const Case cases[] = {
        // Integers, then operands that change kind inside the loop.
        {"function f(x, y) { var r = []; for (var i = 0; i < 6; i++) { r.push(x * y, x - y, x & y);"
         " if (i == 1) x = 0.5; if (i == 3) y = '4'; } return r.join(); } f(6, 3)",
         "'18,3,2,18,3,2,1.5,-2.5,0,1.5,-2.5,0,2,-3.5,0,2,-3.5,0'"},
        // valueOf runs left first, once per operand and step.
        {"var log = []; function obj(n, v) { return {valueOf: function () { log.push(n); return v; "
         "}}; }"
         "function f(x, y) { var s = 0; for (var i = 0; i < 2; i++) { var t = x * y; s = s + t; } "
         "return s; }"
         "f(obj('a', 3), obj('b', 5)) + '|' + log.join()",
         "'30|a,b,a,b'"},
        // A computed left operand with a local: valueOf left first, once
        // each, and a local that changes kind inside the loop.
        {"var log = []; function obj(n, v) { return {valueOf: function () { log.push(n); return v; "
         "}}; }"
         "function f(o, y) { var s = 0, t = 0; for (var i = 0; i < 3; i++) { t = o.v - y; s = s + "
         "t;"
         " if (i == 0) y = 0.5; if (i == 1) { o.v = obj('a', 1); y = obj('b', 2); } } return s + "
         "'|' + log.join(); }"
         "f({v: 4}, obj('z', 3))",
         "'3.5|z,a,b'"},
        // A throwing valueOf throws at the operator; the loop goes on.
        {"function f(a, b) { var s = 0; for (var i = 0; i < 4; i++) { try { var t = a * b; s = s + "
         "t; }"
         " catch (e) { s = s + e; } if (i == 1) a = {valueOf: function () { throw 100; }}; } "
         "return s; } f(2, 3)",
         "212"},
        // Strings join under +, BigInts stay BigInts, mixing them with
        // numbers and symbols throws a TypeError.
        {"function f(x, y) { return x + y; } function g(x, y) { return x * y; } var r = [f('a', "
         "'b'), f('1', 2),"
         " f(1, '2'), g('3', '4'), String(g(3n, 4n))]; for (var v of [[1n, 2], [Symbol(), 1]])"
         " try { g(v[0], v[1]); } catch (e) { r.push(e.name); } r.join()",
         "'ab,12,12,12,12,TypeError,TypeError'"},
        // One slot on both sides; results past the Integer range.
        {"function sq(x) { var r = x * x; return r; } function sh(x, n) { var r = x << n; return "
         "r; }"
         "[sq(3), sq(-0.5), sq(94906267), sq(-0), sh(1, 31), sh(3, 33)].map(function (v)"
         " { return Object.is(v, -0) ? '-0' : String(v); }).join()",
         "'9,0.25,9007199515875288,0,-2147483648,6'"},
        // A sum of products of doubles, as a vector loop makes it.
        {"function dot(a, b) { var s = 0; for (var i = 0; i < a.length; i++) { var x = a[i], y = "
         "b[i];"
         " s = s + x * y; } return s; } dot([0.1, 0.2, 0.3], [3, 2.5, 1e-3])",
         "0.80030000000000001"},
    };
    expect_completions(cases, std::size(cases));
}

// A while loop in a function tests its condition before the first pass and
// at the end of each pass; a prefix step of a counter compared with a
// constant there is one instruction. Breaks, continues, labels, getters in
// the condition and counters of every kind must behave as before.
TEST(IntegerLoopsTest, WhileLoopsTestTheirConditionAtBothEnds) {
    const Case cases[] = {
        {"function f(n) { var s = 0, k = 0; while (--n >= 0) { k++; if (n == 2) continue; if (n == "
         "5) break;"
         " s = s + n; } return s + '|' + k + '|' + n; } f(4) + ' ' + f(8) + ' ' + f(0) + ' ' + "
         "f(-3)",
         "'4|4|-1 13|3|5 0|0|-1 0|0|-4'"},
        // Counters that are no Integers: doubles, strings, BigInts, objects,
        // symbols, undefined, and the end of the safe range.
        {"var log = []; function g(n) { var r = []; while (--n >= 0) r.push(n); return r.join() + "
         "'|' + n; }"
         "function up(i, c) { var k = 0; while (++i < c) k++; return k + '|' + i; } var r = "
         "[g(2.5), g('3'), g(3n),"
         " g({valueOf: function () { log.push('v'); return 2; }}), g(undefined), "
         "up(9007199254740989, 9007199254740993),"
         " up(-2, 1.5)]; try { g(Symbol()); } catch (e) { r.push(e.name); } r.join(' ') + ' ' + "
         "log.join()",
         "'1.5,0.5|-0.5 2,1,0|-1 2,1,0|-1 1,0|-1 |NaN 2|9007199254740992 3|2 TypeError v'"},
        // The other steps and compares, an empty body, and a counter that
        // the body changes.
        {"function h() { var r = [], i = 0; while (++i <= 3) r.push(i); var j = 5; while (--j > 2) "
         "r.push(j);"
         " var k = 10; while (--k > 0); var m = 0; while (++m < 100) m = m * 3; return r.join() + "
         "'|' + k + '|' + m; } h()",
         "'1,2,3,4,3|0|121'"},
        // A labelled continue of the outer loop from an inner one.
        {"function f(n) { var t = 0; outer: while (--n >= 0) { var j = 4; while (--j > 0) { if (j "
         "== 1) continue outer;"
         " t++; } t += 100; } return t + '|' + n; } f(3)",
         "'6|-1'"},
        // A getter in the condition runs once per test; a throw in the body
        // leaves the loop; a return inside the body.
        {"function f(o) { var i = 0; while (i < o.len) i++; return i; } var c = 0;"
         "var r = f({get len() { c++; return 3; }}) + '|' + c; function g(n) { try { while (--n >= "
         "0)"
         " if (n == 1) throw 'x' + n; } catch (e) { return e + '|' + n; } } function h(n) { while "
         "(--n > 0)"
         " if (n == 2) return 'r' + n; return 'end'; } r + ' ' + g(4) + ' ' + h(5) + ' ' + h(2)",
         "'3|4 x1|1 r2 end'"},
    };
    expect_completions(cases, std::size(cases));
}

// Each operator over operand pairs that reach the edges of the Integer
// path: results past the safe range or the int32 range, -0, NaN, the
// infinities, shift counts and ToInt32 and ToUint32 wraps, and operands
// that are no Integers. Every row runs in the forms the compiler fuses (a
// local with a constant, a read result with a constant, a local with a
// computed result, two locals moved into a third, a read result with a
// constant into a local, an element with a constant into a local, under a
// plain and a stepped key, and a computed value with a local into a local,
// into the result and onto the stack), in seven of them after an element
// read with an operator on Integers (which a run of steps on Integers
// follows: two locals, an element with a constant and with a local, a
// local with a constant and with a computed value, two elements, and an
// element with a local left on the stack), and in the plain form on two
// property reads; all must answer the same.
struct OperatorCase {
    const char* op;
    const char* x;
    const char* y;
    const char* expected;
};

std::string operator_script(const OperatorCase& c) {
    const std::string op = c.op, x = c.x, y = c.y;
    return "function show(r) { return Object.is(r, -0) ? '-0' : typeof r + ' ' + String(r); }"
           "var o = {x: " +
           x + ", y: " + y +
           "};"
           "function local_constant(x) { return x " +
           op + " (" + y +
           "); }"
           "function result_constant(o) { return o.x " +
           op + " (" + y +
           "); }"
           "function local_result(x, y) { return x " +
           op +
           " (y * 1); }"
           "function move(x, y) { var t = 0; t = x " +
           op +
           " y; return t; }"
           "function plain(o) { return o.x " +
           op +
           " o.y; }"
           "function result_into(o) { var t = 0; t = o.x " +
           op + " (" + y +
           "); return t; }"
           "function element_into(a) { var i = 0, t = 0; t = a[i] " +
           op + " (" + y +
           "); return t; }"
           "function stepped_into(a) { var i = 0, t = 0; t = a[i++] " +
           op + " (" + y +
           "); return i === 1 ? t : 'i ' + i; }"
           "function top_into(o, y) { var t = 0; t = o.x " +
           op +
           " y; return t; }"
           "function top_result(o, y) { return o.x " +
           op +
           " y; }"
           "function id(v) { return v; } function top_push(o, y) { return id(o.x " +
           op +
           " y); }"
           // The same after an element read with an operator on Integers,
           // so that the operator runs in a run of steps on Integers.
           "function run_locals(x, y) { var e = [1], k = 0, t = 0; t = e[k] * 1; t = x " +
           op +
           " y; return t; }"
           "function run_element(a) { var e = [1], k = 0, i = 0, t = 0, u = 0; t = e[k] * 1; u = k "
           "+ k;"
           " t = a[i] " +
           op + " (" + y +
           "); return t; }"
           "function run_element_local(a, y) { var e = [1], k = 0, i = 0, t = 0; t = e[k] * 1; t = "
           "a[i] " +
           op +
           " y; return t; }"
           "function run_local_constant(x) { var e = [1], k = 0, t = 0, u = 0; t = e[k] * 1; u = "
           "x " +
           op + " (" + y +
           ");"
           " return u; }"
           "function run_local_result(x, y) { var e = [1], k = 0, t = 0, u = 0; t = e[k] * 1; u = "
           "x " +
           op +
           " (y * 1);"
           " return u; }"
           "function run_elements(a, b) { var e = [1], k = 0, i = 0, j = 0, t = 0, u = 0; t = e[k] "
           "* 1;"
           " u = a[i] " +
           op +
           " b[j]; return u; }"
           "function run_element_top(a, y) { var e = [1], k = 0, i = 0, t = 0, u = 0; t = e[k] * 1;"
           " u = a[i] " +
           op +
           " y; return u; }"
           "var r = []; for (var i = 0; i < 3; i++) r = [local_constant(o.x), result_constant(o), "
           "local_result(o.x, o.y),"
           " move(o.x, o.y), plain(o), result_into(o), element_into([o.x]), stepped_into([o.x]), "
           "top_into(o, o.y),"
           " top_result(o, o.y), top_push(o, o.y), run_locals(o.x, o.y), run_element([o.x]), "
           "run_element_local([o.x], o.y), run_local_constant(o.x),"
           " run_local_result(o.x, o.y), run_elements([o.x], [o.y]), run_element_top([o.x], "
           "o.y)].map(show);"
           " r.join(' | ')";
}

TEST(IntegerLoopsTest, FusedOperatorsAnswerWhatTheOperatorsAnswer) {
    const OperatorCase cases[] = {
        {"+", "5", "7", "number 12"},
        {"+", "9007199254740991", "1", "number 9007199254740992"},
        {"+", "-9007199254740991", "-2", "number -9007199254740992"},
        // Past the safe range by more than one: a double, which rounds
        // away the odd sum an Integer would keep.
        {"+", "9007199254740991", "2", "number 9007199254740992"},
        {"-", "-9007199254740991", "2", "number -9007199254740992"},
        // Within the safe range by less than 2^24 below its low end.
        {"-", "-9007199254740990", "1", "number -9007199254740991"},
        {"+", "-9007199254000000", "-740991", "number -9007199254740991"},
        {"+", "2147483647", "1", "number 2147483648"},
        {"+", "0.5", "1", "number 1.5"},
        {"+", "'7'", "1", "string 71"},
        {"+", "undefined", "1", "number NaN"},
        {"-", "0", "0", "number 0"},
        {"-", "-2147483648", "1", "number -2147483649"},
        {"-", "'7'", "1", "number 6"},
        {"*", "-1", "0", "-0"},
        {"*", "0", "-5", "-0"},
        {"*", "-0", "5", "-0"},
        {"*", "65536", "65536", "number 4294967296"},
        {"*", "134217728", "134217728", "number 18014398509481984"},
        {"/", "12", "4", "number 3"},
        {"/", "7", "2", "number 3.5"},
        {"/", "0", "-5", "-0"},
        {"/", "5", "0", "number Infinity"},
        {"/", "-6", "3", "number -2"},
        {"%", "7", "3", "number 1"},
        {"%", "-7", "3", "number -1"},
        {"%", "7", "-3", "number 1"},
        {"%", "5", "0", "number NaN"},
        {"%", "-4", "2", "-0"},
        {"<<", "1", "31", "number -2147483648"},
        {"<<", "1", "32", "number 1"},
        {"<<", "3", "-1", "number -2147483648"},
        {"<<", "4294967297", "1", "number 2"},
        {"<<", "1.9", "1", "number 2"},
        {">>", "-1", "28", "number -1"},
        {">>", "4294967295", "1", "number -1"},
        {">>", "2147483648", "0", "number -2147483648"},
        {">>>", "-1", "0", "number 4294967295"},
        {">>>", "-2147483648", "0", "number 2147483648"},
        {">>>", "-1", "28", "number 15"},
        {">>>", "-0.5", "0", "number 0"},
        {"|", "2147483648", "0", "number -2147483648"},
        {"|", "NaN", "1", "number 1"},
        {"^", "-1", "4294967295", "number 0"},
        {"&", "9007199254740991", "268435455", "number 268435455"},
        {"&", "-1", "16383", "number 16383"},
        {"&", "'12'", "4", "number 4"},
        {"&", "4278190080", "-1", "number -16777216"},
        {"|", "-16777216", "255", "number -16776961"},
        {"^", "-9007199254740991", "16777216", "number 16777217"},
        {"<<", "16777215", "8", "number -256"},
        {"<<", "5", "4294967299", "number 40"},
        {">>", "4278190080", "24", "number -1"},
        {">>>", "-9007199254740991", "1", "number 0"},
        // Products of a payload that fits 32 bits with one that fits 24
        // (a 32-bit build multiplies their words' halves), either way
        // round, past and at the ends of the safe range, and -0; sums and
        // remainders near the ends of 32 bits and of the safe range.
        {"*", "2147483647", "8388607", "number 18014396353609728"},
        {"*", "-2147483648", "-8388608", "number 18014398509481984"},
        {"*", "1073741824", "-8388608", "number -9007199254740992"},
        {"*", "-8388608", "2147483647", "number -18014398501093376"},
        {"*", "2147483648", "5", "number 10737418240"},
        {"*", "0", "-8388608", "-0"},
        {"%", "-2147483648", "5", "number -3"},
        {"%", "4294967301", "4294967296", "number 5"},
        {"-", "-9007199237963776", "16777215", "number -9007199254740991"},
        {"+", "9007199237963776", "16777215", "number 9007199254740991"},
    };
    for (const OperatorCase& c : cases) {
        Engine engine;
        const std::string one = c.expected;
        std::string all = "'" + one;
        for (int form = 1; form < 18; ++form) all += " | " + one;
        all += "'";
        EXPECT_EQ(engine.run(operator_script(c)), all) << c.x << ' ' << c.op << ' ' << c.y;
    }
}

// Runs of steps on Integers, which start after an element read with an
// operator: a run leaves the loop at the first step whose operands or
// result are no Integers, or whose element is no stored element, and the
// loop goes on from there with what the run left.
TEST(IntegerLoopsTest, RunsOfIntegerStepsLeaveWhatTheStepsLeave) {
    const Case cases[] = {
        // A product past the safe range goes on in doubles; the same loop
        // over properties, which no run takes, answers the same.
        {"function f(a, n) { var p = 1, s = 0, k = 0, d = 0; for (var i = 0; i < n; i++) { d = "
         "a[k] * 1; p = p * d;"
         " s = s + (p & 0xff); } return p + ',' + s; } function g(a, n) { var o = {p: 1, s: 0};"
         " for (var i = 0; i < n; i++) { o.p = o.p * a[0]; o.s = o.s + (o.p & 0xff); } return o.p "
         "+ ',' + o.s; }"
         "var r = f([7], 30); r === g([7], 30) ? r : r + ' differs from ' + g([7], 30)",
         "'2.253934029069226e+25,2736'"},
        // Three arrays read and written in one body, elements read back
        // after their stores.
        {"function f(a, b, c, n) { for (var i = 0; i < n; i++) { var x = a[i] & 0xffff; c[i] = (x "
         "+ b[i]) & 0xffff;"
         " a[i] = c[i] ^ b[i]; b[i] = a[i] + c[i]; } return a.join() + '|' + b.join() + '|' + "
         "c.join(); }"
         "f([1, 2, 3], [10, 20, 30], [0, 0, 0], 3)",
         "'1,2,63|12,24,96|11,22,33'"},
        // A product of two elements squared each pass goes past the safe
        // range and on in doubles, as the loop over properties does.
        {"function f(a, n) { var e = [1], k = 0, i = 0, j = 0, t = 0; for (var c = 0; c < n; c++) "
         "{ t = e[k] * 1;"
         " a[0] = a[i] * a[j]; } return String(a[0]); } function g(o, n) { for (var c = 0; c < n; "
         "c++)"
         " o.v = o.v * o.v; return String(o.v); } var r = f([3], 7); r === g({v: 3}, 7) ? r : r + "
         "' differs'",
         "'1.1790184577738583e+61'"},
        // A binding read before its declaration throws inside a run's body.
        {"function f(a) { var k = 0, d = 0, t = 0; d = a[k] & 3; t = d + 1; t = t * 2; try { t = t "
         "+ z; }"
         " catch (e) { return e.name + t; } let z = 1; return t; } f([5])",
         "'ReferenceError4'"},
        // -0 from a product of Integers.
        {"function f(a) { var t = 0, u = 0; for (var i = 0; i < 2; i++) { t = a[i] * 1; u = t * "
         "-1; }"
         " return Object.is(u, -0); } f([1, 0])",
         "true"},
        // A loop bound that is no Integer, and a counter made a double.
        {"function f(a, n) { var s = 0, k = 0, d = 0; for (var i = 0; i < n; i++) { d = a[k] * 2; "
         "s = s + i * d; }"
         " return s; } function g(a) { var s = 0, k = 0, d = 0; for (var i = 0; i < 6; i++) { d = "
         "a[k] * 2;"
         " s = s + i * d; i = i + 0.5; } return s + ',' + i; } f([1], 2.5) + '|' + f([1], 4) + '|' "
         "+ g([1])",
         "'6|12|18,6'"},
        // Stores past the end add elements; an element that is a string is
        // no operand of the Integer steps.
        {"function f(a) { var w = [], e = [1], s = 0, k = 0, d = 0; for (var j = 0; j < 3; j++) { "
         "d = e[k] * 1;"
         " w[j] = (j * 3) & 7; s = s + a[j] * 2; } return w.join() + '|' + s; } f([1, '2', 3])",
         "'0,3,6|12'"},
        // A body whose operands stack up deeper than a run's room above
        // the stack's top: the run hands the rest to the loop.
        {"function f(a, n) { var s = 0, k = 0, d = 0; for (var i = 0; i < n; i++) { d = a[k] & "
         "0xff;"
         " s = (s + (d * 1 + (d * 2 + (d * 3 + (d * 4 + (d * 5 + (d * 6 + (d * 7 + (d * 8 + (d * 9 "
         "+ (d * 10"
         " + (d * 11 + i)))))))))))) & 0xffff; } return s; } function g(a, n) { var o = {s: 0, d: "
         "0};"
         " for (var i = 0; i < n; i++) { o.d = a[0] & 0xff; o.s = (o.s + (o.d * 1 + (o.d * 2 + "
         "(o.d * 3 + (o.d * 4"
         " + (o.d * 5 + (o.d * 6 + (o.d * 7 + (o.d * 8 + (o.d * 9 + (o.d * 10 + (o.d * 11 + "
         "i)))))))))))) & 0xffff; }"
         " return o.s; } f([300], 50) + '|' + g([300], 50)",
         "'15353|15353'"},
    };
    expect_completions(cases, std::size(cases));
}

// A loop of steps on Integers keeps its poll points: a host interrupt
// stops it.
TEST(IntegerLoopsTest, IntegerLoopsReachTheirPollPoints) {
    const char* const sources[] = {
        "(function () { var a = [1], k = 0, s = 0, d = 0, t = 0; for (;;) { d = a[k] & 3; s = (s + "
        "d) & 0xffff;"
        " t = s ^ d; } })()",
        "function f(n) { var a = [1], k = 0, s = 0, d = 0; while (--n >= 0) { d = a[k] & 3; s = (s "
        "+ d) & 0xffff; }"
        " return s; } f(1e15)",
        "function f(n) { var a = [1], k = 0, s = 0, d = 0; for (var i = 0; i < n; i++) { d = a[k] "
        "& 3;"
        " s = (s + d) & 0xffff; } return s; } f(1e15)",
        // A digit loop whose body reads and writes elements.
        "function f(n) { var a = [5], w = [0], k = 0, c = 0; while (--n >= 0) { var l = a[k] & "
        "0x3fff;"
        " var h = a[k] >> 14; l = 3 * l + w[k] + c; c = (l >> 28) + h; w[k] = l & 0xfffffff; } "
        "return c; } f(1e15)",
    };
    for (const char* source : sources) {
        Engine engine;
        struct Polls {
            uint32_t count = 0;
        } polls;
        engine.agent.host_hooks.data = &polls;
        engine.agent.host_hooks.interrupt_requested = [](void* data) {
            return ++static_cast<Polls*>(data)->count > 2;
        };
        EXPECT_EQ(engine.run(source), "throws Error: Script terminated: interrupted") << source;
        EXPECT_LE(polls.count, 4u) << source;
    }
}

// The digit loop of multi-precision code (am), with its locals in an
// object in the reference (ref), which no run on Integers takes.
constexpr const char* kDigitLoops =
    "function am(a, w, x, n, i, j, c) { var xl = x & 0x3fff, xh = x >> 14; while (--n >= 0) {"
    " var l = a[i] & 0x3fff; var h = a[i++] >> 14; var m = xh * l + h * xl;"
    " l = xl * l + ((m & 0x3fff) << 14) + w[j] + c; c = (l >> 28) + (m >> 14) + xh * h;"
    " w[j++] = l & 0xfffffff; } return c; }"
    "function ref(a, w, x, n, i, j, c) { var o = {xl: x & 0x3fff, xh: x >> 14, n: n, i: i, j: j, "
    "c: c, l: 0, h: 0,"
    " m: 0}; while (--o.n >= 0) { o.l = a[o.i] & 0x3fff; o.h = a[o.i] >> 14; o.i = o.i + 1;"
    " o.m = o.xh * o.l + o.h * o.xl; o.l = o.xl * o.l + ((o.m & 0x3fff) << 14) + w[o.j] + o.c;"
    " o.c = (o.l >> 28) + (o.m >> 14) + o.xh * o.h; w[o.j] = o.l & 0xfffffff; o.j = o.j + 1; } "
    "return o.c; }"
    // Both on copies made by `make` (a function of the pass), three passes,
    // so that the loop starts from its decoded form in the later ones.
    "function both(make, x, n) { var r = []; for (var p = 0; p < 3; p++) { var s = make(p), t = "
    "make(p);"
    " var u = String(am(s.a, s.w, x, n, 0, 0, 0)) + ':' + s.w.join();"
    " var v = String(ref(t.a, t.w, x, n, 0, 0, 0)) + ':' + t.w.join();"
    " r.push(u === v ? u : u + ' differs from ' + v); } return r[2] === r[0] ? r[2] : r.join(' / "
    "'); }";

// A loop run from its decoded form ends at the step whose operands, element
// or store the form cannot take, before anything of it changed, and the
// loop goes on from there as the operations say.
TEST(IntegerLoopsTest, DecodedLoopsEndWhereTheirStepsCannotGoOn) {
    const Case cases[] = {
        // Digits that stay Integers.
        {"both(function () { return {a: [268435455, 1, 16384, 123456789], w: [7, 0, 268435455, "
         "5]}; }, 12345678, 4)",
         "'5677930:256089785,24691355,139689983,35222621'"},
        // Digits that are a double, a string, an object with valueOf, and
        // undefined past the array's end.
        {"both(function () { return {a: [5, 6.5, '7', {valueOf: function () { return 9; }}, 11], "
         "w: [1, 2, 3, 4, 5, 6]};"
         " }, 300000, 6)",
         "'0:1500001,1800002,2100003,2700004,3300005,6'"},
        // A hole read through the prototype, mid-way.
        {"Array.prototype[2] = 40000; var r = both(function () { return {a: [5, 6, , 8], w: [1, 2, "
         "3, 4]}; },"
         " 268435455, 4); delete Array.prototype[2]; r",
         "'8:268435452,0,268395465,39995'"},
        // A result array shorter than the loop grows by its stores; one that
        // holds a double and a hole.
        {"both(function () { return {a: [1, 2, 3, 4, 5], w: [9]}; }, 77777, 5) + '|' +"
         " both(function () { return {a: [1, 2, 3, 4], w: [0.5, 2, , 4]}; }, 77777, 4)",
         "'0:77786,0,0,0,0|0:77777,155556,0,311112'"},
        // An element of the result array with attributes: a read-only one
        // keeps its value; an accessor's getter and setter run.
        {"var log = []; both(function () { var w = [1, 2, 3, 4]; Object.defineProperty(w, 1, "
         "{writable: false});"
         " return {a: [10, 20, 30, 40], w: w}; }, 999999, 4) + '|' + both(function () { var w = "
         "[1, 2, 3, 4];"
         " Object.defineProperty(w, 2, {get: function () { log.push('g'); return 5; }, set: "
         "function (v)"
         " { log.push(v & 0xff); }}); return {a: [10, 20, 30, 40], w: w}; }, 999999, 4) + '|' + "
         "log.length",
         "'0:9999991,2,29999973,39999964|0:9999991,19999982,5,39999964|18'"},
        // Digits enough for the loop to span several work budgets, so that
        // it ends at a backward jump and goes on stepped, then decoded again.
        {"var r = both(function () { var a = [], w = []; for (var k = 0; k < 400; k++) {"
         " a.push((k * 7919) & 0xfffffff); w.push(k * 31); } return {a: a, w: w}; }, 123456789, "
         "400);"
         " r.indexOf(' differs from ') < 0 && r.indexOf(' / ') < 0 ? 'same' : r",
         "'same'"},
        // One array read and written: each read sees the store before it.
        {"both(function () { var a = [3, 1, 4, 1, 5, 9, 2, 6]; return {a: a, w: a}; }, 0x7ffffff, "
         "8)",
         "'3:134217728,134217729,0,134217730,134217728,134217730,4,1'"},
        // A count that is no Integer, and receivers that are no arrays.
        {"both(function () { return {a: [1, 2, 3], w: [4, 5, 6]}; }, 5000, 2.5) + '|' +"
         " both(function () { return {a: {0: 1, 1: 2, 2: 3}, w: new Int32Array([4, 5, 6])}; }, "
         "5000, 3)",
         "'0:5004,10005,6|0:5004,10005,15006'"},
    };
    for (const Case& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(std::string(kDigitLoops) + c.source), c.expected) << c.source;
    }
}

// A decoded loop knows at each step whether the result register holds a
// value: steps that leave one there (a store that keeps its value, a
// slot's push with another's read) hand it to the steps after them, and a
// run that ends after such a step leaves the value for the loop to go on
// with.
TEST(IntegerLoopsTest, DecodedLoopsHandOnTheValuesTheirStepsLeave) {
    const Case cases[] = {
        // A store that keeps its value, which a push then takes; a result
        // array too short for the stores ends the runs at the store.
        {"function f(a, w, n) { var i = 0, j = 0, t = 0, u = 0; while (--n >= 0) {"
         " var l = a[i++] & 0xff; t = (w[j++] = l) + t; u = t; } return t + ',' + u + ',' + "
         "w.join(); }"
         " f([1, 2, 3, 4], [0, 0, 0, 0], 4) + '|' + f([1, 2, 3, 4], [0, 0], 4)",
         "'10,10,1,2,3,4|10,10,1,2,3,4'"},
        // A slot pushed with another's read, then summed: the sum ends the
        // runs where the read is a double or a string.
        {"function g(a, b, w, n) { var i = 0, t = 0, x = 3, y = 0; while (--n >= 0) {"
         " var l = a[i] & 0xff; y = b[i++]; t = t + (x, y); w[l & 3] = y; } return t + ',' + "
         "w.join(); }"
         " g([1, 2, 3, 4], [5, 6, 7, 8], [0, 0, 0, 0], 4) + '|' + g([1, 2, 3, 4], [5, 6, 0.5, 8],"
         " [0, 0, 0, 0], 4) + '|' + g([1, 2, 3, 4], [5, 'x', 7, 8], [0, 0, 0, 0], 4)",
         "'26,8,5,6,7|19.5,8,5,6,0.5|5x78,8,5,x,7'"},
    };
    expect_completions(cases, std::size(cases));
}

// Decoded loops at the edges of the Integer range: sums and differences by
// the safe bound and across it, products that reach or pass 2^53 or make
// -0, remainders of negative operands, operands past 32 bits, counters
// stepped by the bound and keys past 2^32 whose low bits name a stored
// element. Each operator's loop is checked against the same operations
// on an object's properties.
TEST(IntegerLoopsTest, DecodedLoopsAnswerAsTheOperatorsAtTheEdges) {
    const char* const compare =
        "function show(v) { return Object.is(v, -0) ? '-0' : String(v); }"
        "function check(op, pairs) { var a = [], b = []; for (var p of pairs) { a.push(p[0]); "
        "b.push(p[1]); }"
        " var loop = new Function('a', 'b', 'w', 'n', 'var i = 0, j = 0; while (--n >= 0) {"
        " var x = a[i], y = b[i++]; w[j++] = x ' + op + ' y; } return j;');"
        // The same loop after an element read with an operator, from where
        // it runs as a run on Integers.
        " var run = new Function('a', 'b', 'w', 'n', 'var i = 0, j = 0; while (--n >= 0) {"
        " var x = a[i] * 1, y = b[i++] * 1; w[j++] = x ' + op + ' y; } return j;');"
        " var ref = new Function('a', 'b', 'n', 'var o = {}, r = []; for (var i = 0; i < n; i++) {"
        " o.x = a[i]; o.y = b[i]; r.push(o.x ' + op + ' o.y); } return r;');"
        " var expected = ref(a, b, a.length).map(show).join(), bad = [];"
        " for (var pass = 0; pass < 6; pass++) { var w = []; (pass & 1 ? run : loop)(a, b, w, "
        "a.length);"
        " var got = w.map(show).join(); if (got !== expected) bad.push(got); }"
        " return bad.length ? op + ': ' + bad[0] + ' for ' + expected : expected; }";
    const Case cases[] = {
        {"check('+', [[9007199254740991, 0], [9007199254740990, 1], [9007199254740991, 1],"
         " [-9007199254740991, -1], [4503599627370496, 4503599627370495], [4503599627370496, "
         "4503599627370496],"
         " [9007199237963775, 1], [9007199237963776, 16777215], [-9007199237963776, -1], [-5, 3]])",
         "'9007199254740991,9007199254740991,9007199254740992,-9007199254740992,9007199254740991,"
         "9007199254740992,9007199237963776,9007199254740991,-9007199237963777,-2'"},
        {"check('-', [[-9007199254740991, 1], [9007199254740991, -1], [-9007199237963776, "
         "16777215],"
         " [0, 9007199254740991], [5, 7], [-9007199254740990, 1]])",
         "'-9007199254740992,9007199254740992,-9007199254740991,-9007199254740991,-2,"
         "-9007199254740991'"},
        {"check('*', [[-2147483648, 4194304], [2147483647, 4194304], [-2147483648, -4194304],"
         " [94906265, 94906265], [94906267, 94906267], [0, -5], [-5, 0], [0, 0], [-3, -7],"
         " [2147483647, 2147483647], [4294967296, 2097151], [-2147483649, 3]])",
         "'-9007199254740992,9007199250546688,9007199254740992,9007199136250225,"
         "9007199515875288,-0,-0,0,21,4611686014132420600,9007194959773696,-6442450947'"},
        // Right payloads at the ends of 24 bits and past them, either
        // operand the narrow one, products at the ends of the safe range
        // and -0 from a negative narrow operand.
        {"check('*', [[2147483647, 8388607], [2147483647, 8388608], [-2147483648, -8388608],"
         " [-2147483648, -8388609], [1073741824, 8388607], [1073741824, -8388608],"
         " [1073741824, 8388608], [8388607, 2147483647], [-8388608, 2147483647], [0, -8388608],"
         " [-2147483648, 0], [2147483648, 5], [-1, -8388608], [268435455, 16777215],"
         " [-16777216, -16777216]])",
         "'18014396353609728,18014398501093376,18014398509481984,18014400656965630,"
         "9007198180999168,-9007199254740992,9007199254740992,18014396353609728,"
         "-18014398501093376,-0,-0,10737418240,8388608,4503599342157825,281474976710656'"},
        {"check('%', [[-7, 3], [7, -3], [7, 3], [1099511627776, 7], [0, -1], [2147483647, 2],"
         " [-2147483648, 5], [5, 0], [4294967301, 4294967296]])",
         "'-1,1,1,2,0,1,-3,NaN,5'"},
        {"check('<<', [[1, 31], [4294967301, 1], [-1, 33]]) + '|' + check('&', [[-1, 4294967295],"
         " [9007199254740991, 255], [-9007199254740991, -1]]) + '|' + check('>>>', [[-1, 0], [-8, "
         "1]])",
         "'-2147483648,10,-2|-1,255,1|4294967295,2147483644'"},
        // The shifts and bitwise operators take the low 32 bits of payloads
        // past them, with their bits 24..31 set or clear and a sign from
        // bit 31; a count takes its low five bits.
        {"check('^', [[-1, 4294967295], [1101659111424, 1], [-9007199254740991, 16777216],"
         " [2147483647, -1], [-16777217, 16777216], [4278190080, 16777215]]) + '|' +"
         " check('|', [[-9007199254740991, 2147483648], [4278190080, 0], [-16777216, 255],"
         " [1099511627775, 0]]) + '|' + check('&', [[-9007199254740991, -2147483648],"
         " [4278190080, -1], [-16777216, 2147483647], [9007199254740991, -16777216]])",
         "'0,-2147483647,16777217,-2147483648,-1,-1|-2147483647,-16777216,-16776961,-1|"
         "0,-16777216,2130706432,-16777216'"},
        {"check('<<', [[16777215, 8], [4503599627370499, 30], [-9007199254740991, 31], [255, 24],"
         " [1, -2], [5, 4294967299]]) + '|' + check('>>', [[-9007199254740991, 0], [4278190080, "
         "24],"
         " [1101659111424, 31], [2147483648, 32], [-1, 0], [-2147483648, -1]]) + '|' +"
         " check('>>>', [[-9007199254740991, 1], [-1, 32], [4278190080, 0], [-16777216, 4],"
         " [1099511627776, 0]])",
         "'-256,-1073741824,-2147483648,-16777216,1073741824,40|1,-1,-1,-2147483648,-1,-1|"
         "0,4294967295,4278190080,267386880,0'"},
    };
    for (const Case& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(std::string(compare) + c.source), c.expected) << c.source;
    }
    const Case loops[] = {
        // Counters stepped to the safe bound and past it, and across the
        // place where a payload's high half changes.
        {"function up(s, e) { var k = 0, i; for (i = s; i < e; i++) k++; return k + ':' + i; }"
         "function down(s, e) { var k = 0, i; for (i = s; i > e; i--) k++; return k + ':' + i; }"
         "var r = []; for (var p = 0; p < 3; p++) r.push(up(9007199254740988, 9007199254740992),"
         " down(-9007199254740988, -9007199254740992), up(9007199237963774, 9007199237963778),"
         " up(4294967293, 4294967298)); r.slice(8).join()",
         "'4:9007199254740992,4:-9007199254740992,4:9007199237963778,5:4294967298'"},
        // A decrement down to a bound in a slot, inclusive: the step and
        // the compare of the slots apart.
        {"function downTo(s, e) { var k = 0, i; for (i = s; i >= e; i--) k++; return k + ':' + i; }"
         "var r = []; for (var p = 0; p < 3; p++) r.push(downTo(5, 2), downTo(3, 2.5), downTo(2,"
         " 'x'), downTo(1, '0'), downTo(-9007199254740988, -9007199254740991)); r.slice(10).join()",
         "'4:1,1:2,0:2,2:-1,4:-9007199254740992'"},
        // Stepped keys below 0 and past 2^32 read nothing of the stored
        // elements that their low bits would name.
        {"function rd(a, i, n) { var t = 0; while (--n >= 0) { t = t + (a[i++] | 0); } return t; }"
         "var a = [1, 2, 3]; a['-1'] = 100; a['4294967296'] = 1000; var r = [];"
         "for (var p = 0; p < 3; p++) r.push(rd(a, -2, 6), rd(a, 4294967294, 4), rd(a, "
         "9007199254740990, 2)); r.join()",
         "'106,1000,0,106,1000,0,106,1000,0'"},
        // Keys whose payload has bits 24..31 set, stepped and plain, read
        // nothing of the stored elements that their low 24 bits would name.
        {"function rd(a, i, n) { var t = 0; while (--n >= 0) { t = t + (a[i++] | 0); } return t; }"
         "function at(a, k, n) { var t = 0; for (var j = 0; j < n; j++) t = t + (a[k] | 0) * 1;"
         " return t; } var b = [1, 2, 3]; b['16777216'] = 1000; var r = [];"
         "for (var p = 0; p < 3; p++) r.push(rd(b, 16777215, 4), rd(b, 33554432, 3),"
         " at(b, 4278190081, 2), at(b, 16777216, 2)); r.join()",
         "'1000,0,0,2000,1000,0,0,2000,1000,0,0,2000'"},
    };
    expect_completions(loops, std::size(loops));
}

// The relations of two Integers (and of doubles beside them) as jumps on
// two reads, as values and as jumps against a constant, against the sign
// of the operands' difference: operands on both sides of 2^24 (where a
// 32-bit build's Integer word changes halves), of 2^31 and 2^32, of 0 and
// at the ends of the safe range.
TEST(IntegerLoopsTest, RelationsOfIntegersAnswerAsTheSignOfTheirDifference) {
    const char* const script =
        "var values = [0, 1, -1, 255, 256, -256, 16777215, 16777216, -16777216, -16777217,"
        " 2147483647, 2147483648, -2147483648, -2147483649, 4294967295, 4294967296,"
        " 9007199254740991, -9007199254740991, 9007199254740990, 0.5, -0.5];"
        "function want(x, y) { var d = Math.sign(x - y);"
        " return (d < 0 ? 'a' : '') + (d <= 0 ? 'b' : '') + (d > 0 ? 'c' : '') + (d >= 0 ? 'd' : "
        "''); }"
        "function jumps(o) { var r = ''; if (o.x < o.y) r += 'a'; if (o.x <= o.y) r += 'b';"
        " if (o.x > o.y) r += 'c'; if (o.x >= o.y) r += 'd'; return r; }"
        "function results(x, y) { var a = x < y, b = x <= y, c = x > y, d = x >= y;"
        " return (a ? 'a' : '') + (b ? 'b' : '') + (c ? 'c' : '') + (d ? 'd' : ''); }"
        "var bad = [];"
        "for (var y of values) {"
        " var constant = new Function('o', \"var r = ''; if (o.x < \" + y + \") r += 'a';"
        " if (o.x <= \" + y + \") r += 'b'; if (o.x > \" + y + \") r += 'c';"
        " if (o.x >= \" + y + \") r += 'd'; return r;\");"
        " for (var x of values) { var w = want(x, y), o = {x: x, y: y};"
        "  var got = [jumps(o), results(x, y), constant(o)];"
        "  for (var g of got) if (g !== w) bad.push(x + ' ? ' + y + ': ' + got.join('/') + ' for ' "
        "+ w); } }"
        "bad.length + (bad.length ? ' ' + bad[0] : '')";
    Engine engine;
    EXPECT_EQ(engine.run(script), "'0'");
}

// A decoded loop runs from frames at different heights of the value stack,
// also after deep recursion has grown the stack (and moved its storage), and
// answers and writes the same each time.
TEST(IntegerLoopsTest, DecodedLoopsRunAlikeAtEveryStackHeight) {
    const Case cases[] = {
        {"function digits(a, w, n) { var c = 0, i = 0, j = 0; while (--n >= 0) {"
         " var l = a[i++] & 0x3fff; c = (c + l * 3 + (c >> 4)) & 0xffffff; w[j++] = c & 0xff; }"
         " return c; }"
         "function at(depth, a, w, n) { return depth === 0 ? digits(a, w, n) : at(depth - 1, a, w, "
         "n) + 0; }"
         "function wide(x, y, z, a, w, n) { var p = x + 1, q = y + 2; return digits(a, w, n) + p + "
         "q - 3; }"
         "var a = [], w = []; for (var i = 0; i < 40; i++) a.push(i * 7919 % 16411); var r = [];"
         "for (var d of [0, 3, 1, 300, 2, 0, 3000, 5, 0]) r.push(at(d, a, w, 40) + ':' + w[39],"
         " wide(0, 0, 0, a, w, 40) + ':' + w[39]);"
         "r.every(function (v) { return v === r[0]; }) ? r[0] + '|' + r.length : r.join()",
         "'4316044:140|18'"},
    };
    expect_completions(cases, std::size(cases));
}

// Each loop of a body runs from its own decoded form: two loops of the same
// shape with different operators, alternated, and functions made anew with
// the same text but another operator while collections free the code of
// the ones before, so that a new function's code may take the place of a
// freed one's.
TEST(IntegerLoopsTest, EachLoopRunsItsOwnDecodedForm) {
    const char* const two_loops =
        "function f(a, w, n) { var i = 0, j = 0, c = 0; while (--n >= 0) { var l = a[i++] & 0xff; "
        "c = (c + l) ^ 5;"
        " w[j++] = c & 0xfff; } n = 3; i = 0; while (--n >= 0) { var l = a[i++] & 0xff; c = (c + "
        "l) | 5;"
        " w[j++] = c & 0xfff; } return c; }"
        "var r = []; for (var p = 0; p < 4; p++) { var w = []; r.push(f([1, 2, 3, 4], w, 4 - (p & "
        "1)) + ':' + w.join()); }"
        " r.join(' ')";
    // Each generation's function with its operator, checked against the
    // same arithmetic on an object's properties; garbage between them so
    // that collections run.
    const char* const generations =
        "var ops = ['+', '-', '^', '|', '&', '*', '<<', '>>'], bad = [];"
        "for (var g = 0; g < generation_count; g++) { var op = ops[g % ops.length];"
        " var fn = new Function('a', 'w', 'n', 'var i = 0, j = 0, c = 3; while (--n >= 0) { var l "
        "= a[i++] & 0xff;"
        " c = (c ' + op + ' l) & 0xffff; w[j++] = c; } return c;');"
        " var h = new Function('a', 'n', 'var o = {c: 3}; for (var i = 0; i < n; i++) o.c = (o.c ' "
        "+ op + ' (a[i] & 0xff))"
        " & 0xffff; return o.c;');"
        " var a = [7, 200, 33, 14, 9, 250], w = [];"
        " for (var k = 0; k < 3; k++) { var x = fn(a, w, 6), y = h(a, 6); if (x !== y) bad.push(op "
        "+ ' ' + x + ' ' + y); }"
        " var junk = []; for (var k = 0; k < junk_count; k++) junk.push({k: k, s: 'v' + k}); }"
        "bad.length ? bad.join() : 'same'";
    {
        Engine engine;
        EXPECT_EQ(engine.run(two_loops),
                  "'21:4,3,3,2,7,13,21 15:4,3,3,5,7,15 21:4,3,3,2,7,13,21 15:4,3,3,5,7,15'");
    }
    {
        // A collection after each small allowance, so that loops also run
        // while none is due.
        Engine engine;
        engine.agent.collect_garbage = [](Agent& a) {
            (void)heap_gc::collect_and_resize(a.gc());
            a.collection_threshold = 1u << 16;
        };
        engine.agent.collection_threshold = 1u << 16;
        const uint64_t before = engine.agent.collection_counter;
        EXPECT_EQ(
            engine.run(std::string("var generation_count = 40, junk_count = 2000;") + generations),
            "'same'");
        EXPECT_GT(engine.agent.collection_counter, before + 10);
    }
    {
        // Collecting at every safepoint needs no garbage to collect often.
        Engine engine;
        const uint64_t before = engine.agent.collection_counter;
        EXPECT_EQ(engine.run_collecting(std::string("var generation_count = 16, junk_count = 0;") +
                                        generations),
                  "'same'");
        EXPECT_GT(engine.agent.collection_counter, before + 10);
    }
}

}  // namespace
}  // namespace korva::script
