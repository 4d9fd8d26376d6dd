// instanceof and constructs answered in the loop from a function's cached
// "prototype", and instanceof without calling Function.prototype's
// Symbol.hasInstance: every case first runs the operation a few times on the
// same kinds of operands (so the caches it reads are filled), then changes
// something the answer or its steps depend on. The answer, the thrown error
// and the script that must run (a user Symbol.hasInstance, its getter, a
// Proxy trap) must be as without the shortcut, also with a collection at
// every safepoint (which renumbers the objects and the keys the shortcut
// remembers caches of).
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

// `io` runs the operator at one site; `warm` runs it there a few times.
constexpr const char* kPrototypePathsPrelude =
    "function io(v, F) { return v instanceof F; }"
    "function warm(v, F) { var n = 0; for (var i = 0; i < 4; i++) if (io(v, F)) n++; return n; }"
    "function tally(vs, F) { var s = ''; for (var i = 0; i < vs.length; i++) s += io(vs[i], F) ? "
    "'t' : 'f'; return s; }"
    "function thrown(f) { try { f(); return 'no throw'; } catch (e) { return e.constructor.name + "
    "': ' + e.message; } }"
    "var log = [];";

using PrototypePathsCase = test_engine::NamedCase;

// Each entry holds a name, a script and the expected completion value written as script source, so
// text carries its own single quotes and a count such as 50 does not. The scripts fold several
// answers into one text: warm contributes how many of its four runs were true, hence 4 or 0 for a
// stable answer, tally one letter for each left operand, and thrown the error's class and message.
// A wrong count, letter, error text or log entry therefore fails the case. Since io holds the one
// instanceof, later calls reuse the warmed site.
TEST(InstanceofPathsTest, AnswersAndStepsAreThoseOfTheOperator) {
    // The logs pin which steps run, not just the answer. In the getter case hand is undefined for
    // the first two calls, so each logs 'get' and falls back to the default rule (true for a,
    // false for 1); the third logs 'get' and then 'call'. The arrow function's getter runs 4 times
    // in warm and once for {}, but not for 1, hence 5. The proxied chain costs one trap per walk,
    // four for F and four for Object, hence 8. F's own getter is still read through bound
    // functions, once for 1 and once for a.
    const PrototypePathsCase cases[] = {
        {"chain walk",
         "function A() {} function B() {} B.prototype = Object.create(A.prototype);"
         "var vs = [new A(), new B(), {}, Object.create(null), Object.create(new B())];"
         "warm(new B(), A); tally(vs, A) + ',' + tally(vs, B) + ',' + tally(vs, Object)",
         "'ttfft,ftfft,tttft'"},
        {"prototype written in place",
         "function F() {} var a = new F(); warm(a, F);"
         "var before = io(a, F); F.prototype = {}; var b = new F();"
         "before + ',' + io(a, F) + ',' + io(b, F)",
         "'true,false,true'"},
        {"primitives on the left",
         "function F() {} warm(new F(), F);"
         "tally([1, 1.5, 'a', 'a long text', true, null, undefined, Symbol(), 10n], F)",
         "'fffffffff'"},
        // A primitive is answered before "prototype" is read, an object
        // after: only the object meets the non-object prototype.
        {"non-object prototype",
         "function F() {} warm(new F(), F); F.prototype = 3;"
         "io(1, F) + ',' + thrown(function () { io({}, F); }) + ',' +"
         "(F.prototype = null, thrown(function () { io([], F); }))",
         "'false,TypeError: Non-object prototype found,TypeError: Non-object prototype found'"},
        {"own Symbol.hasInstance added later",
         "function F() {} var a = new F(); warm(a, F);"
         "Object.defineProperty(F, Symbol.hasInstance, {value: function (v) {"
         " log.push(typeof v); return v === 1 ? 'yes' : 0; }});"
         "io(1, F) + ',' + io(a, F) + ',' + log.join(' ')",
         "'true,false,number object'"},
        {"Symbol.hasInstance getter",
         "function F() {} var a = new F(); warm(a, F); var hand = undefined;"
         "Object.defineProperty(F, Symbol.hasInstance, {get: function () {"
         " log.push('get'); return hand; }});"
         "var r = io(a, F) + ',' + io(1, F);"
         "hand = function () { log.push('call'); return true; };"
         "r + ',' + io(2, F) + ',' + log.join(' ')",
         "'true,false,true,get get get call'"},
        {"Symbol.hasInstance on a prototype of the function",
         "function F() {} var a = new F(); warm(a, F); var P = Object.create(Function.prototype);"
         "Object.setPrototypeOf(F, P); var r = io(a, F) + ',' + warm(a, F);"
         "Object.defineProperty(P, Symbol.hasInstance, {value: function () { log.push('P'); return "
         "false; }});"
         "r + ',' + io(a, F) + ',' + log.join(' ')",
         "'true,4,false,P'"},
        // The default method found in a writable slot of another holder is
        // read again each time: a write there changes no shape.
        {"default method in a writable slot",
         "function F() {} var a = new F(); var P = Object.create(Function.prototype);"
         "Object.defineProperty(P, Symbol.hasInstance,"
         " {value: Function.prototype[Symbol.hasInstance], writable: true});"
         "Object.setPrototypeOf(F, P); var r = warm(a, F) + ',' + io({}, F);"
         "P[Symbol.hasInstance] = function (v) { log.push('P'); return v === 5; };"
         "r + ',' + io(5, F) + ',' + io(a, F) + ',' + log.join(' ')",
         "'4,false,true,false,P P'"},
        // A function without its own "prototype" may be given one with a
        // getter: the getter runs for every object on the left.
        {"prototype getter on an arrow function",
         "function F() {} var a = new F(); warm(a, F); var A = () => 0;"
         "Object.defineProperty(A, 'prototype', {get: function () { log.push('get'); return "
         "F.prototype; }});"
         "var r = warm(a, A) + ',' + io({}, A) + ',' + io(1, A) + ',' + warm(a, F);"
         "r + ',' + log.length",
         "'4,false,false,4,5'"},
        {"new function prototype with its own method",
         "function F() {} var a = new F(); warm(a, F);"
         "Object.setPrototypeOf(F, {[Symbol.hasInstance]: function (v) { log.push('m'); return v "
         "=== 7; }});"
         "io(7, F) + ',' + io(a, F) + ',' + log.join(' ')",
         "'true,false,m m'"},
        {"a method written on a function object of its own",
         "function F() {} function G() {} warm(new F(), F); warm(new G(), G);"
         "Object.defineProperty(G, Symbol.hasInstance, {value: function () { return true; }});"
         "io(new F(), F) + ',' + io({}, F) + ',' + io({}, G)",
         "'true,false,true'"},
        // Function.prototype's method is neither writable nor configurable.
        {"Function.prototype's method stays",
         "function F() {} var a = new F(); warm(a, F);"
         "Function.prototype[Symbol.hasInstance] = function () { return true; };"
         "var r = thrown(function () { 'use strict';"
         " Function.prototype[Symbol.hasInstance] = null; });"
         "r += ',' + thrown(function () { Object.defineProperty(Function.prototype,"
         " Symbol.hasInstance, {value: function () { return true; }}); });"
         "r + ',' + io({}, F) + ',' + io(a, F)",
         "'TypeError: Could not set property 'Symbol.hasInstance' of [object Function].,"
         "TypeError: Failed to defined property 'Symbol(\"Symbol.hasInstance\")' on "
         "object,false,true'"},
        {"proxy in the chain",
         "function F() {} warm(new F(), F);"
         "var p = new Proxy(new F(), {getPrototypeOf: function (t) {"
         " log.push('trap'); return Reflect.getPrototypeOf(t); }});"
         "var v = Object.create(p); var r = warm(v, F) + ',' + warm(Object.create(v), Object);"
         "r + ',' + log.length",
         "'4,4,8'"},
        {"proxy trap answering another prototype",
         "function F() {} function G() {} warm(new F(), F);"
         "var p = new Proxy({}, {getPrototypeOf: function () {"
         " return G.prototype; }});"
         "io(p, G) + ',' + io(p, F) + ',' + io(Object.create(p), G)",
         "'true,false,true'"},
        // A Proxy of a function is callable: its "prototype" is read
        // through the trap.
        {"proxy target's get trap",
         "function F() {} warm(new F(), F);"
         "var T = new Proxy(F, {get: function (t, k) { log.push(typeof k); return t[k]; }});"
         "io(new F(), T) + ',' + io(1, T) + ',' + log.join(' ')",
         "'true,false,symbol string symbol'"},
        {"callable proxy without a method",
         "function F() {} warm(new F(), F);"
         "var T = new Proxy(F, {get: function (t, k) { log.push(typeof k);"
         " return typeof k === 'symbol' ? undefined : t[k]; }});"
         "io(new F(), T) + ',' + thrown(function () { io({}, new Proxy({}, {})); })"
         " + ',' + log.join(' ')",
         "'true,TypeError: Invalid instanceof target [object Object] is not a function.,symbol "
         "string'"},
        {"bound functions",
         "function F() {} var a = new F(); warm(a, F); var B = F.bind(null); var BB = B.bind(1);"
         "var r = warm(a, B) + ',' + warm(a, BB) + ',' + io({}, BB) + ',' + io(1, BB);"
         "Object.defineProperty(F, Symbol.hasInstance, {get: function () {"
         " log.push('target'); return undefined; }});"
         "r + ',' + io(1, BB) + ',' + io(a, B) + ',' + log.join(' ')",
         "'4,4,false,false,false,true,target target'"},
        {"bound function with a method of its own",
         "function F() {} var B = F.bind(); warm(new F(), B);"
         "Object.defineProperty(B, Symbol.hasInstance, {value: function () {"
         " return true; }}); io({}, B) + ',' + warm({}, B) + ',' + io(new F(), F)",
         "'true,4,true'"},
        {"bound target that is not callable by instanceof",
         "function F() {} var B = F.bind(); warm(new F(), B);"
         "F.prototype = undefined;"
         "thrown(function () { io({}, B); }) + ',' + io(0, B)",
         "'TypeError: Non-object prototype found,false'"},
        {"classes and builtins",
         "class C {} class D extends C {} class E extends C { constructor() { super(); } }"
         "warm(new D(), C); warm([], Array);"
         "io(new D(), C) + ',' + io(new E(), D) + ',' + io(new E(), C) + ',' + io([], Array) + ','"
         "+ io(/a/, RegExp) + ',' + io(/a/, Array) + ',' + io(function () {}, Function) + ','"
         "+ io(new TypeError(), Error) + ',' + io(new Map(), Object) + ',' + io(Object(1), Number)",
         "'true,false,true,true,true,false,true,true,true,true'"},
        {"exotic objects given another prototype",
         "function F() {} warm(new F(), F);"
         "var xs = [[], function () {}, new Error(), new Date(0), new Map()];"
         "for (var i = 0; i < xs.length; i++) Object.setPrototypeOf(xs[i], F.prototype);"
         "tally(xs, F) + ',' + tally(xs, Object) + ',' + tally(xs, Array)",
         "'ttttt,ttttt,fffff'"},
        {"targets that are no constructor",
         "function F() {} warm(new F(), F);"
         "thrown(function () { io({}, () => 1); }) + ',' + io(1, () => 1) + ','"
         "+ thrown(function () { io({}, Math.max); }) + ','"
         "+ thrown(function () { io({}, {}); }) + ',' + thrown(function () { io({}, 1); })",
         "'TypeError: Non-object prototype found,false,TypeError: Non-object prototype found,"
         "TypeError: Invalid instanceof target [object Object] is not a function.,"
         "TypeError: Invalid instanceof target 1.'"},
        // Long chains run out the poll countdown on the way: the walk goes
        // on in the full form.
        {"long chains",
         "function F() {} var o = new F(); for (var i = 0; i < 3000; i++) o = Object.create(o);"
         "var q = {}; for (var j = 0; j < 3000; j++) q = Object.create(q);"
         "var n = 0; for (var k = 0; k < 50; k++) { if (io(o, F)) n++; if (io(q, F)) n += 100; } n",
         "50", false},
    };
    // The cases count on the prelude being in force with an empty log at their start: 'own
    // Symbol.hasInstance added later' expects 'number object' and nothing before it. Within a
    // script, + evaluates its operands left to right, so log.join and log.length come last; placed
    // earlier they would miss the calls that follow. Answers from before a change are saved first,
    // in r or before. The long chain case adds 1 for a hit on o and 100 for a hit on q, so 50
    // rounds give 50 only if all hundred answers are right.
    test_engine::expect_completions_collecting(kPrototypePathsPrelude, cases);
}

// The answers kept per target and shape of the left operand: each is
// taken again after what it rests on changes without a new shape of the
// objects on the left.
TEST(InstanceofPathsTest, KeptAnswersFollowTheirChainsAndTargets) {
    // In the first case b still points at B.prototype, but that object's own link is cut to null,
    // so true must become false for A and Object while B stays true. In the second, a kept false
    // (warm gives 0) must become true for the old b as well as a new one. In the 80-target case
    // three rounds of own-object hits give 240; one wrong answer for a neighbour, for 1 or for
    // plain would add 1000, 100000 or 10000000. Fs[7] then takes the prototype of Fs[9] and
    // matches os[9], not os[7].
    const PrototypePathsCase cases[] = {
        {"a prototype on the chain given another prototype",
         "function A() {} function B() {} B.prototype = Object.create(A.prototype);"
         "var b = new B(); var r = warm(b, A) + ',' + warm(b, Object);"
         "Object.setPrototypeOf(B.prototype, null); var c = new B();"
         "r + ',' + io(b, A) + ',' + io(c, A) + ',' + io(c, Object) + ',' + io(c, B)",
         "'4,4,false,false,false,true'"},
        {"a prototype moved onto the chain",
         "function A() {} function B() {} var b = new B(); var r = warm(b, A);"
         "Object.setPrototypeOf(B.prototype, A.prototype); r + ',' + io(b, A) + ',' + io(new B(), "
         "A)",
         "'0,true,true'"},
        // Objects of several shapes against several targets in turn, at one
        // site: each pair keeps its own answer.
        {"several targets and shapes at one site",
         "function A() {} function B() {} function C() { this.c = 1; }"
         "B.prototype = Object.create(A.prototype); C.prototype = Object.create(B.prototype);"
         "var vs = [new A(), new B(), new C(), {}, Object.freeze(new C()), 3, 'x', null];"
         "var s = ''; for (var round = 0; round < 3; round++)"
         " s += tally(vs, A) + tally(vs, B) + tally(vs, C) + tally(vs, Object) + ' '; s",
         "'tttftffffttftffffftftffftttttfff tttftffffttftffffftftffftttttfff "
         "tttftffffttftffffftftffftttttfff '"},
        // More targets than the table has pairs, against primitives and
        // plain objects (one shape for all the targets) and their own
        // objects: targets share pairs, and an entry of the shape on the
        // left kept for another target is no answer.
        {"more targets than pairs against one shape",
         "var Fs = [], os = [], plain = {};"
         "for (var i = 0; i < 80; i++) { Fs.push(function () {}); os.push(new Fs[i]()); }"
         "var s = 0; for (var round = 0; round < 3; round++) for (var i = 0; i < 80; i++) {"
         " if (io(os[i], Fs[i])) s++; if (io(os[i], Fs[(i + 1) % 80])) s += 1000;"
         " if (io(1, Fs[i])) s += 100000; if (io(plain, Fs[i])) s += 10000000; }"
         "Fs[7].prototype = Object.getPrototypeOf(os[9]);"
         "s + ',' + io(os[9], Fs[7]) + io(os[7], Fs[7]) + io(os[9], Fs[9]) + io(1, Fs[7])",
         "'240,truefalsetruefalse'"},
        {"a method added after primitives were answered",
         "function F() {} var r = warm(1, F) + ',' + warm('s', F);"
         "Object.defineProperty(F, Symbol.hasInstance, {value: function (v) {"
         " log.push(typeof v); return true; }});"
         "r + ',' + io(1, F) + ',' + io('s', F) + ',' + log.join(' ')",
         "'0,0,true,true,number string'"},
        {"a prototype written between objects and primitives",
         "function F() {} var a = new F(); var r = warm(a, F) + ',' + warm(1, F);"
         "F.prototype = 7; r + ',' + io(1, F) + ',' + thrown(function () { io(a, F); })",
         "'4,0,false,TypeError: Non-object prototype found'"},
        {"a function given another prototype later",
         "function F() {} var a = new F(); var r = warm(a, F);"
         "Object.setPrototypeOf(F, {[Symbol.hasInstance]: function () { log.push('m');"
         " return false; }});"
         "r + ',' + io(a, F) + ',' + io(1, F) + ',' + log.join(' ')",
         "'4,false,false,m m'"},
    };
    // The tail of the table separates what a primitive depends on from what an object depends on.
    // A primitive's false rests on the target's Symbol.hasInstance but not on its prototype:
    // writing 7 there leaves io(1, F) false while io(a, F) throws, yet adding a method turns both
    // earlier zeros into true and logs 'number string'. In the shapes case target C answers
    // 'fftftfff' for the eight operands, so a frozen instance of C must match like an unfrozen
    // one. All three rounds must print the same 32 letters, although only the first meets each
    // pair anew.
    test_engine::expect_completions_collecting(kPrototypePathsPrelude, cases);
}

// A constructor's prototype property is read when new runs, and objects made earlier keep the link
// they were given: after F.prototype = p, a no longer matches F, while b and c, made afterwards,
// link to p. The links of new objects are compared through Object.getPrototypeOf and ===, which
// looks at the link itself and does not rest on the instanceof shortcut tested above. Where two
// objects are built after the change, the second checks that whatever the first left remembered
// about the function is right as well, so both comparisons have to be true.
TEST(ConstructPathsTest, TheNewObjectGetsThePrototypeAsItIsNow) {
    // A value that is not an object cannot be a link, so new falls back to Object.prototype: six
    // such values give six 'o' letters, and writing an object again, made[0], must bring the link
    // back to it, giving 'true'. Deleting name and length, adding a and b, or freezing F changes
    // the keys or attributes of the function around its prototype, so a remembered position must
    // not outlive that. In the class case the object is created in A but linked by the class that
    // new was applied to: new C() links to C.prototype, with a = 1 and b = 2.
    const PrototypePathsCase cases[] = {
        {"prototype written in place",
         "function F() { this.x = 1; } warm(new F(), F); var a = new F(); var p = {};"
         "F.prototype = p; var b = new F(); var c = new F();"
         "io(a, F) + ',' + (Object.getPrototypeOf(b) === p) + ',' + (Object.getPrototypeOf(c) === "
         "p)",
         "'false,true,true'"},
        {"non-object prototype",
         "function F() {} var made = []; for (var i = 0; i < 4; i++) made.push(new F());"
         "var s = ''; var values = [1, null, undefined, 'text', Symbol(), true];"
         "for (var j = 0; j < values.length; j++) { F.prototype = values[j];"
         " s += Object.getPrototypeOf(new F()) === Object.prototype ? 'o' : 'x'; }"
         "F.prototype = made[0]; s + (Object.getPrototypeOf(new F()) === made[0])",
         "'ooooootrue'"},
        {"keys before it deleted",
         "function F() {} warm(new F(), F); var p = {};"
         "delete F.name; delete F.length; F.prototype = p; var x = new F(); var y = new F();"
         "(Object.getPrototypeOf(x) === p) + ',' + (Object.getPrototypeOf(y) === p) + ',' + F.name",
         "'true,true,'"},
        {"keys added and the function frozen",
         "function F() {} warm(new F(), F); F.a = 1; F.b = 2;"
         "var p = F.prototype; Object.freeze(F); var x = new F(); var y = new F();"
         "(Object.getPrototypeOf(x) === p) + ',' + (Object.getPrototypeOf(y) === p)",
         "'true,true'"},
        {"derived classes and super",
         "class A { constructor() { this.a = 1; } } class B extends A {"
         " constructor() { super(); this.b = 2; } } class C extends B {}"
         "var s = ''; for (var i = 0; i < 4; i++) { var c = new C(); var b = new B();"
         " s += (Object.getPrototypeOf(c) === C.prototype) + '' + (Object.getPrototypeOf(b) ="
         "== B.prototype) + c.a + c.b + ' '; } s",
         "'truetrue12 truetrue12 truetrue12 truetrue12 '"},
        {"a function of its own shape",
         "function F() {} function G() {} Object.defineProperty(G, 'extra', {value: 1});"
         "warm(new F(), F); warm(new G(), G); var q = {}; G.prototype = q;"
         "(Object.getPrototypeOf(new G()) === q) + ',' + (Object.getPrototypeOf(new F()) === "
         "F.prototype)",
         "'true,true'"},
    };
    // The parentheses around the comparisons in these scripts matter: + binds tighter than ===, so
    // without them an object would be compared with joined text and the script would end in a bare
    // false. In the class case the '' between the two comparisons is needed as well: true + true +
    // 1 + 2 would add up to 5, where the text wanted is 'truetrue12'. The last case gives G an
    // extra key, warms F and G, then replaces only G.prototype: new G() must link to q while new
    // F() keeps F.prototype, so nothing remembered for one function may answer for the other.
    test_engine::expect_completions_collecting(kPrototypePathsPrelude, cases);
}

}  // namespace
}  // namespace korva::script
