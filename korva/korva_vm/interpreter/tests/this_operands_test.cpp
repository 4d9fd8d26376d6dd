// Reads off the this value that the loop answers in one instruction with
// what the code does next: `this.p` pushed as an operand, and `this.m(...)`,
// which pushes the this value and the method for the call. Each case runs
// the site often enough for its cache to fill, then changes what the read
// depends on; the values, the getter and trap calls and the errors (and
// their order against the other operands) must be those of the read and
// the push apart, also with a collection at every safepoint.
#include <gtest/gtest.h>

#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

// Pairs small scripts with the exact text each must complete with, so a wrong value, an extra
// getter call or a changed order shows as a text difference. The three tests split the work by
// site: reads pushed as operands, method calls, and sites whose cached answer stops fitting. Each
// hands its table and this prelude to the same checker. Scripts append to log as operands, getters
// and traps run, and fails() turns a thrown error into its constructor's name. The expected texts
// count on log starting empty; being a var, it may be declared again by a script.
constexpr const char* kPrelude =
    "var log = [];"
    "function fails(f) { try { f(); return 'no error'; } catch (e) { return e.constructor.name; } "
    "}";

using test_engine::NamedCase;

// Scripts here send receivers that store a property differently through the same read site. In the
// first, sum(k) gives x + k * y + 2, the 2 being the array's length: new P(1) has x 1 and y 2, so
// sum(1) is 5, while q gives 'a' + 6 + 2 = 'a62' and r, which has no x, gives NaN. The proxy must
// log length, tag, length: one trap call a read. In class D the plain function given to fails() is
// strict as class code, so its this is undefined and it ends in a TypeError, where the arrow gets
// the ReferenceError.
TEST(ThisOperandsTest, ThisPropertiesPushedAsOperands) {
    const NamedCase cases[] = {
        {"own keys of three shapes, read as operands again and again",
         "function P(x) { this.x = x; this.y = x * 2; } P.prototype.sum = function (k) { return "
         "this.x + k * this.y + [this.x, this.y].length; }; var q = {x: 'a', y: 3, sum: "
         "P.prototype.sum}; var r = Object.create(P.prototype); r.y = 1; var out = []; for (var "
         "i = 0; i < 4; i++) out.push(new P(i).sum(1), q.sum(2), r.sum(3)); out.join()",
         "'2,a62,NaN,5,a62,NaN,8,a62,NaN,11,a62,NaN'"},
        {"doubles through the read, with heap numbers in between",
         "function V(x, y) { this.x = x; this.y = y; } V.prototype.dot = function (w) { return "
         "this.x * w.x + this.y * w.y; }; V.prototype.scaled = function (k) { return new "
         "V(this.x * k, this.y / k); }; var v = new V(0.1, 0.7), t = 0; for (var i = 0; i < 50; "
         "i++) { v = v.scaled(1.5); t += v.dot(v); } [t.toFixed(6), v.x.toFixed(3), (this.NaN + "
         "1), typeof this.nope].join()",
         "'7318101195633874.000000,63762150.021,NaN,undefined'"},
        {"getters on the chain: cached, defined later, throwing",
         "function G() { this.n = 1; } G.prototype.twice = function () { return this.n + this.g "
         "* 2; }; Object.defineProperty(G.prototype, 'g', {get: function () { log.push('g' + "
         "this.n); return this.n + 10; }, configurable: true}); var a = new G(), r = []; for "
         "(var i = 0; i < 3; i++) { a.n = i; r.push(a.twice()); } "
         "Object.defineProperty(G.prototype, 'g', {get: function () { throw new RangeError('no "
         "g'); }}); var e = fails(function () { a.twice(); }); [r.join(' '), log.join(' '), "
         "e].join()",
         "'20 23 26,g0 g1 g2,RangeError'"},
        {"a property that appears on the prototype after the site learnt its absence",
         "function H() {} H.prototype.r = function () { return String(this.m) + '/' + this.m; "
         "}; var h = new H(), r = []; for (var i = 0; i < 3; i++) r.push(h.r()); H.prototype.m "
         "= 'proto'; r.push(h.r()); h.m = 'own'; r.push(h.r()); delete h.m; r.push(h.r()); "
         "r.join(' ')",
         "'undefined/undefined undefined/undefined undefined/undefined proto/proto own/own "
         "proto/proto'"},
        {"proxies, arrays, functions and primitives as the this value",
         "function pick() { return this.length + '|' + this.tag + '|' + [this.length].length; } "
         "var p = new Proxy({length: 7}, {get: function (t, k) { log.push(String(k)); return "
         "t[k]; }}); var f = function (a, b) {}; f.tag = 'fn'; var s = [pick.call([1, 2, 3]), "
         "pick.call(p), pick.call(f), pick.call('abcd'), pick.call(5)]; s.join(' ') + ' / ' + "
         "log.join(' ')",
         "'3|undefined|1 7|undefined|1 2|fn|1 4|undefined|1 undefined|undefined|1 / length tag "
         "length'"},
        {"strict functions keep a primitive this and refuse undefined and null",
         "function s() { 'use strict'; return this.length + 1; } function m() { 'use strict'; "
         "return this.toFixed(1) + this.x; } Number.prototype.x = '!'; [s.call('ab'), "
         "s.call([0, 0, 0]), m.call(2), fails(function () { s(); }), fails(function () { "
         "s.call(null); })].join()",
         "'3,4,2.0!,TypeError,TypeError'"},
        {"a derived constructor and its arrows: the ReferenceError before the later operands run",
         "class A0 { constructor() { this.base = 5; } } function note(v) { log.push(v); return "
         "v; } class D extends A0 { constructor() { var read = () => note(this.base + 1) + "
         "note('after'); var e = fails(read); log.push(e); var e2 = fails(function () { return "
         "[this.base, note('x')]; }); super(); this.sum = read(); this.e2 = e2; } } var d = new "
         "D(); class E extends A0 { constructor() { var v = note('before') + this.base; "
         "super(); } } var e3 = fails(function () { new E(); }); [log.join(' '), d.sum, d.e2, "
         "e3].join()",
         "'ReferenceError 6 after before,6after,TypeError,ReferenceError'"},
    };
    // A collection may renumber objects, so what was pushed before a getter runs has to be right
    // after it: in this.n + this.g * 2, this.n is already read when g is entered. With n at 2, g
    // gives 12 and the sum is 2 + 24 = 26. Order counts as well: class E logs 'before' and then
    // fails on this.base, while the first call of read in D fails before note() runs at all. After
    // super() the same arrow logs 6 and after, and gives '6after'. The single quotes inside the
    // expected texts mark a string completion.
    test_engine::expect_completions_collecting(kPrelude, cases);
}

// Looking the method up comes before the arguments, and checking that it can be called comes after
// them; the log tells the two apart. With b.m set to 7 or deleted, note('arg') still runs before
// the TypeError, hence four arg entries for four calls. A getter that throws, an undefined this in
// strict code or a this read before super() stops the call earlier, so its argument is not logged.
// In the first script new A(i).twice(1) is 2i + (1 + i), so 4 for i = 1; own.get() answers -3, so
// own.twice(1) is -6 + (1 - 3) = -8.
TEST(ThisOperandsTest, ThisMethodCallsPushTheThisValueAndTheMethod) {
    const NamedCase cases[] = {
        {"methods of the receiver's own, prototype and replaced keys",
         "function A(n) { this.n = n; } A.prototype.get = function () { return this.n; }; "
         "A.prototype.twice = function (k) { return this.get() * 2 + this.add(k, this.get()); "
         "}; A.prototype.add = function (x, y) { return x + y; }; var own = new A(3); own.get = "
         "function () { return -this.n; }; var r = []; for (var i = 0; i < 4; i++) r.push(new "
         "A(i).twice(1), own.twice(i)); A.prototype.add = function (x, y) { return x * y; }; "
         "r.push(new A(5).twice(2)); r.join()",
         "'1,-9,4,-8,7,-7,10,-6,20'"},
        {"a callee that is no function: the arguments first, then the TypeError",
         "function note(v) { log.push(v); return v; } function B() {} B.prototype.go = function "
         "() { return this.m(note('arg')); }; B.prototype.m = function (v) { return v + '!'; }; "
         "var b = new B(), r = [b.go(), b.go()]; b.m = 7; r.push(fails(function () { b.go(); "
         "})); delete b.m; delete B.prototype.m; r.push(fails(function () { b.go(); })); "
         "[r.join(), log.join(' ')].join(' / ')",
         "'arg!,arg!,TypeError,TypeError / arg arg arg arg'"},
        {"a getter for the method: called with the receiver, and a throwing one before the "
         "arguments",
         "function note(v) { log.push(v); return v; } function C() { this.k = 'c'; } "
         "C.prototype.go = function () { return this.m(note(1)); }; "
         "Object.defineProperty(C.prototype, 'm', {get: function () { log.push('get ' + "
         "this.k); var self = this; return function (v) { return self.k + v + (this === self); "
         "}; }, configurable: true}); var c = new C(), r = [c.go(), c.go()]; "
         "Object.defineProperty(C.prototype, 'm', {get: function () { throw new RangeError('no "
         "m'); }}); r.push(fails(function () { c.go(); })); [r.join(), log.join(' ')].join(' / ')",
         "'c1true,c1true,RangeError / get c 1 get c 1'"},
        {"proxies, arrays, functions and primitives as the this value",
         "function call() { return this.toString() + ':' + this.valueOf(); } var p = new "
         "Proxy({toString: function () { return 'px'; }, valueOf: function () { return this === "
         "p; }}, {get: function (t, k) { log.push(String(k)); return t[k]; }}); var f = "
         "function () {}; f.toString = function () { return 'fn'; }; Number.prototype.half = "
         "function () { 'use strict'; return this.toFixed(1) + typeof this; }; [call.call([1, "
         "2]), call.call(p), call.call(f).slice(0, 3), call.call('s'), call.call(4), "
         "(3).half(), (3).half()].join(' ') + ' / ' + log.join(' ')",
         "'1,2:1,2 px:true fn: s:s 4:4 3.0number 3.0number / toString valueOf'"},
        {"strict functions refuse an undefined this before the arguments run",
         "function note(v) { log.push(v); return v; } function s() { 'use strict'; return "
         "this.m(note('a')); } var r = [fails(function () { s(); }), fails(function () { "
         "s.call(null); }), s.call({m: function (v) { return v + v; }})]; [r.join(), log.join(' "
         "')].join(' / ')",
         "'TypeError,TypeError,aa / a'"},
        {"a derived constructor and its arrows: the ReferenceError before the arguments run",
         "function note(v) { log.push(v); return v; } class A0 { m(v) { return 'm' + v; } } "
         "class D extends A0 { constructor() { var call = () => this.m(note('arrow')); var e = "
         "fails(call); var e2 = fails(() => this.m(note('early'))); super(); this.out = [e, e2, "
         "call(), this.m(2)].join(); } } class E extends A0 { constructor() { "
         "this.m(note('never')); super(); } } [new D().out, fails(function () { new E(); }), "
         "log.join(' ')].join(' / ')",
         "'ReferenceError,ReferenceError,marrow,m2 / ReferenceError / arrow'"},
        {"deep chains of methods calling methods, as constraint solvers do",
         "function V(x) { this.x = x; this.next = null; } V.prototype.sum = function () { "
         "return this.x + (this.next ? this.next.sum() : 0); }; V.prototype.push = function (x) "
         "{ var v = new V(x); v.next = this; return v.check(); }; V.prototype.check = function "
         "() { return this.valid() ? this : null; }; V.prototype.valid = function () { return "
         "this.x >= 0; }; var v = new V(0); for (var i = 1; i < 200; i++) v = v.push(i % 7); "
         "[v.sum(), v.check() === v, new V(-1).check()].join()",
         "'594,true,'"},
    };
    // The this value and the method wait while the arguments run, and an argument can be a whole
    // call of its own, as in this.add(k, this.get()); a collection in that time must not lose or
    // swap them. The last script adds depth: 199 pushes onto V(0) make a list of 200 nodes, and
    // sum() recurses through them all. The values i % 7 hold 28 full rounds of 21 and then 1 + 2 +
    // 3, so 588 + 6 = 594. The trailing comma in its text comes from the null that check() returns
    // for V(-1), which join() writes as nothing.
    test_engine::expect_completions_collecting(kPrelude, cases);
}

// A site whose memo stops answering: the read or write that misses, and
// the kept reference of `this.p++`, find the receiver and the key again
// (the cached read or write, a getter or setter, a receiver of another
// kind); also with a collection at every safepoint.
TEST(ThisOperandsTest, ASiteWhoseMemoMissesReadsAndWritesTheRightReceiversKey) {
    // In f each turn reads p, adds k, adds 1 and reads again: p = 2 with k = 1 gives 2/5q, since p
    // becomes 4 and the text shows 4 + k; the next turn starts at 4 and gives 4/7q. For c, whose
    // getter stays at 7, one turn logs get, get, set9, get, set8, get, so a miss that repeated a
    // read would add an entry. The string 'xy' is boxed once for the call, so the NaN written in
    // the first turn is read in the second. The double space in W's text is w.v, undefined behind
    // a lone setter.
    const NamedCase cases[] = {
        {"this reads as a value, an operand and a kept reference over shapes, accessors, an array "
         "and a string",
         "function A(n) { this.p = n; this.q = 'q'; } "
         "A.prototype.f = function (k) { var s = ''; for (var j = 0; j < 2; j++) { var a = this.p; "
         "this.p += k; this.p++; s += a + '/' + (this.p + k) + this.q + ';'; } return s; }; "
         "var log = [], r = [], objs = [new A(1), new A(2)]; "
         "for (var i = 0; i < 3; i++) r.push(objs[i % 2].f(i)); "
         "var b = {q: 'b', f: A.prototype.f}; b.p = 10; r.push(b.f(1)); "
         "var c = Object.create(A.prototype, {p: {get: function () { log.push('get'); return 7; }, "
         "set: function (v) { log.push('set' + v); }, configurable: true}, q: {value: 'c'}}); "
         "r.push(c.f(2), A.prototype.f.call([5], 1), A.prototype.f.call('xy', 1)); "
         "r.join(' ') + ' ' + log.join(',')",
         "'1/2q;2/3q; 2/5q;4/7q; 3/8q;6/11q; 10/13b;12/15b; 7/9c;7/9c; "
         "undefined/NaNundefined;NaN/NaNundefined; undefined/NaNundefined;NaN/NaNundefined; "
         "get,get,set9,get,set8,get,get,get,set9,get,set8,get'"},
        {"this writes that add, meet a setter on a new prototype, a frozen object and another "
         "shape",
         "function W(x) { for (var j = 0; j < 2; j++) this.v = x + j; } "
         "var log = [], r = []; "
         "for (var i = 0; i < 3; i++) r.push(new W(i).v); "
         "W.prototype = {set v(x) { log.push('set' + x); }}; "
         "var w = new W(5); r.push(w.v, Object.keys(w).length); "
         "function S(x) { 'use strict'; for (var j = 0; j < 2; j++) this.v = x; return this.v; } "
         "var fz = Object.freeze({v: 1}), e; "
         "try { S.call(fz, 2); } catch (err) { e = err.constructor.name; } "
         "var plain = {v: 0}; r.push(S.call(plain, 3), S.call({w: 1}, 4), S.call(plain, 5), e); "
         "r.join(' ') + ' ' + log.join(',')",
         "'1 2 3  0 3 4 5 TypeError set5,set6'"},
        {"reads off a read and method calls off it over shapes, a getter, primitives, arrays and "
         "functions",
         "function get(h) { var s = []; for (var j = 0; j < 2; j++) s.push(h.o.p); return "
         "s.join(); } "
         "function call(h) { var s = []; for (var j = 0; j < 2; j++) s.push(h.o.m()); return "
         "s.join(); } "
         "var r = [], objs = [{p: 1, m: function () { return 'a' + this.p; }}, {p: 2, q: 0, m: "
         "function () { return 'b' + this.p; }}]; "
         "for (var i = 0; i < 4; i++) r.push(get({o: objs[i % 2]}), call({o: objs[i % 2]})); "
         "var g = {get p() { return 'g'; }, m: function () { return 'gm'; }}; "
         "String.prototype.p = 'sp'; Array.prototype.p = 'ap'; Function.prototype.p = 'fp'; "
         "r.push(get({o: g}), call({o: g}), get({o: 'str'}), get({o: [1]}), get({o: function () "
         "{}})); "
         "String.prototype.m = function () { return 'sm' + this.length; }; "
         "r.push(call({o: 'abc'})); "
         "Object.defineProperty(objs[0], 'p', {get: function () { return 'late'; }}); "
         "r.push(get({o: objs[0]}), call({o: objs[0]})); "
         "r.join(' ')",
         "'1,1 a1,a1 2,2 b2,b2 1,1 a1,a1 2,2 b2,b2 g,g gm,gm sp,sp ap,ap fp,fp sm3,sm3 late,late "
         "alate,alate'"},
        {"this.p++ over two shapes, a read-only property, sloppy and strict, and a proxy's set "
         "trap",
         "function T(k) { for (var j = 0; j < 2; j++) this.p++; return this.p; } "
         "function U(k) { 'use strict'; for (var j = 0; j < 2; j++) this.p++; return this.p; } "
         "var r = [], plain = [{p: 1}, {p: 2, z: 0}]; "
         "for (var i = 0; i < 3; i++) r.push(T.call(plain[i % 2], i), U.call(plain[i % 2], 1)); "
         "var ro = Object.defineProperty({}, 'p', {value: 1, writable: false}); "
         "r.push(T.call(ro, 1), Object.keys(ro).length); "
         "try { U.call(ro, 1); } catch (e) { r.push(e.constructor.name); } "
         "var px = new Proxy({p: 3}, {set: function (t, k, v) { r.push('set ' + String(k) + '=' + "
         "v); t[k] = v; return true; }}); "
         "r.push(T.call(px, 1)); "
         "r.join(' ')",
         "'3 5 4 6 7 9 1 0 TypeError set p=4 set p=5 5'"},
    };
    // A kept reference has to outlive what runs between its read and its write: for c the getter
    // runs script before the setter is called, and set8 must still reach c with 7 + 1. Failed
    // writes differ by mode: T on the read-only p leaves 1 and throws nothing, while U throws a
    // TypeError. T and U share the two plain objects, so the first climbs from 1 to 3 and 5, then
    // to 7 and 9 when i is 2. The proxy has no get trap, so reads go to its target and just the
    // two writes are recorded.
    test_engine::expect_completions_collecting(kPrelude, cases);
}

}  // namespace
}  // namespace korva::script
