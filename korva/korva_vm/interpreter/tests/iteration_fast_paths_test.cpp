// Iteration where the interpreter steps in place and where it must give
// way to the general step: holes and accessors, arrays that change length,
// replaced iterator methods, the Map, Set and String iterators, for-in
// walks that change under the loop or meet a proxy, argument lists with
// rest parameters, and all of these with a collection at every safepoint.
#include <gtest/gtest.h>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva::testing_script {
namespace {

// One script and the text its last value must give. Numbers and booleans are compared as text too,
// such as "6" or "true".
struct Case {
    // Printed with the source when a case fails, as the line of the check is the same for all
    // cases.
    const char* what;
    const char* source;
    const char* expected;
};

// Each test gets a new fixture and with it a realm of its own, so what one test does to the
// builtin prototypes does not reach another.
struct IterationFastPaths : ScriptFixture {
    // Cases run in order in one realm. Their `var` names and prototype changes carry over, and
    // several lists depend on that: a later case may use `proto`, `real` or `saved` from an
    // earlier one, so cases cannot be freely reordered or taken out. A failed case does not stop
    // the ones after it.
    void run_cases(std::initializer_list<Case> cases) {
        for (const Case& c : cases)
            EXPECT_EQ(eval(c.source), c.expected) << c.what << "\n" << c.source;
    }
};

// Run twice, here and with a collection at every safepoint, so the cases leave the builtin
// prototypes alone. The growing array shows that length is read at each step: 1, 2 and 3 push 3, 4
// and 5, and the walk gives 12345. In the last case the first spread gives 2 values, push answers
// 3 as one more, and the second spread sees 3 elements, 6 in total.
const std::initializer_list<Case> kArrayCases = {
    {"a hole reads undefined in for-of", "var s = ''; for (var x of [1, , 3]) s += x + ','; s",
     "1,undefined,3,"},
    {"a hole reads undefined in a pattern", "var [a, b, c] = [1, , 3]; '' + a + b + c",
     "1undefined3"},
    {"a hole reads undefined before a default", "var [a, b = 'd', c] = [1, , 3]; '' + a + b + c",
     "1d3"},
    {"a hole reads undefined in a spread",
     "(function (...r) { return r.length + ':' + r[1]; })(...[1, , 3])", "3:undefined"},
    {"an accessor element runs its getter",
     "var a = [1, 2, 3]; Object.defineProperty(a, 1, {get() { return 'g'; }}); var s = ''; for "
     "(var x of a) s += x; "
     "var [p, q = 0, r] = a; var [u, v] = a; s + q + v",
     "1g3gg"},
    {"a throwing getter ends the loop with its error",
     "var a = [1, 2]; Object.defineProperty(a, 1, {get() { throw 'bad'; }}); var s = ''; "
     "try { for (var x of a) s += x; } catch (e) { s += e; } try { var [p, q = 1] = a; } catch (e) "
     "{ s += e; } s",
     "1badbad"},
    {"an array that grows is walked to its end",
     "var a = [1, 2]; var s = ''; for (var x of a) { if (x < 4) a.push(x + 2); s += x; } s",
     "12345"},
    {"an array shortened in the loop ends at its new length",
     "var a = [1, 2, 3, 4]; var s = ''; for (var x of a) { s += x; a.length = 2; } s", "12"},
    {"an array shortened by a default ends the pattern",
     "var a = [1, undefined, 3]; var [p = 0, q = (a.length = 1, 'd'), r] = a; '' + p + q + r",
     "1dundefined"},
    {"the rest of a pattern sees elements added before it",
     "var a = [1, undefined]; var [p, q = a.push(7, 8), ...r] = a; q + ':' + r.join()", "4:7,8"},
    {"spread over a grown array",
     "var a = [1, 2]; (function () { return arguments.length; })(...a, a.push(3), ...a)", "6"},
};

// An index step is valid while the element is a plain value of the array itself. A hole needs a
// lookup along the prototype chain and an accessor a call, which may throw or change the array.
TEST_F(IterationFastPaths, ArraysStepInPlaceAndGiveWayAtHolesAndAccessors) {
    run_cases(kArrayCases);
}

// The first case puts 9 on Array.prototype at index 1 and the others rely on it still being there.
TEST_F(IterationFastPaths, AnInheritedElementFillsAHole) {
    // The hole at index 1 must read 9 in each form, so 1, 9, 3 gives "193". In the pattern with a
    // default the 9 is not undefined, so the default 0 is not taken. A step that turned holes
    // straight into undefined would fail here while passing the array cases.
    run_cases({
        {"for-of", "Array.prototype[1] = 9; var s = ''; for (var x of [1, , 3]) s += x; s", "193"},
        {"a pattern", "var [a, b, c] = [1, , 3]; '' + a + b + c", "193"},
        {"a pattern with a default", "var [a, b = 0, c] = [1, , 3]; '' + a + b + c", "193"},
        {"spread", "(function (...r) { return r.join(''); })(...[1, , 3])", "193"},
    });
}

// Each replacement in a realm of its own.
TEST_F(IterationFastPaths, AReplacedArrayIteratorNextIsCalled) {
    // The new next counts its calls and is done at the third, so the loop sees 1 and 2 and not the
    // elements 7, 8, 9. After the reset the pattern takes 1 and 2, the third call says done and c
    // is undefined. The pattern has a default in it, so that form of destructuring has to notice
    // the replacement as well.
    run_cases({
        {"for-of and a pattern",
         "var proto = Object.getPrototypeOf([][Symbol.iterator]()); var n = 0; "
         "proto.next = function () { n++; return {done: n > 2, value: n}; }; "
         "var s = ''; for (var x of [7, 8, 9]) s += x; n = 0; var [a, b = 0, c] = [7, 8, 9]; s + "
         "':' + a + b + c",
         "12:12undefined"},
    });
}

// Here the original next is still what gets called, or would be, but it can no longer be assumed
// to sit on the iterator prototype as a plain property.
TEST_F(IterationFastPaths, AnArrayIteratorNextThatIsNotPlainIsRead) {
    // The cases build on each other. The getter counts 1 for two elements, as next is read once
    // when the loop begins and not at each step. It is configurable so that the second case can
    // delete it; calling the missing next is a TypeError. The third puts the function one
    // prototype further up, where an ordinary property read still finds it.
    run_cases({
        {"the same next behind a getter",
         "var proto = Object.getPrototypeOf([][Symbol.iterator]()); var real = proto.next; var got "
         "= 0; "
         "Object.defineProperty(proto, 'next', {get() { got++; return real; }, configurable: "
         "true}); "
         "var s = ''; for (var x of [1, 2]) s += x; s + ':' + got",
         "12:1"},
        {"no next at all",
         "delete proto.next; var s; try { for (var x of [1]); s = 'no error'; } catch (e) { s = "
         "e.name; } s",
         "TypeError"},
        {"an inherited next is not the own one",
         "Object.getPrototypeOf(proto).next = real; var s = ''; for (var x of [1, 2]) s += x; s",
         "12"},
    });
}

// With Symbol.iterator itself replaced, the array's elements no longer matter at all.
TEST_F(IterationFastPaths, AReplacedArrayIteratorMethodIsCalled) {
    // The generator yields x and y whatever the array holds. The loop over three elements gives
    // "xy", the pattern takes x and y, and the spread of two elements gives "xy" again.
    run_cases({
        {"for-of, patterns and spread",
         "Array.prototype[Symbol.iterator] = function* () { yield 'x'; yield 'y'; }; "
         "var s = ''; for (var v of [1, 2, 3]) s += v; var [p, q = 0] = [1, 2]; "
         "s + p + q + (function (...r) { return r.join(''); })(...[1, 2])",
         "xyxyxy"},
    });
}

TEST_F(IterationFastPaths, TheIteratorMethodIsFoundAlongTheArraysChain) {
    // The order matters from the third case on: it saves the original method and deletes it, so
    // the fourth can find the generator on Object.prototype. The fifth puts the saved method back,
    // which hides that generator although it is still there. The last turns the property into a
    // getter that answers the original method; the result is the usual 1,2, but the getter must
    // have run, and once for one spread.
    run_cases({
        {"an array's own method",
         "var a = [1]; a[Symbol.iterator] = function* () { yield 'own'; }; [...a].join()", "own"},
        {"an array with another prototype",
         "var a = [1, 2]; Object.setPrototypeOf(a, {*[Symbol.iterator]() { yield 'p'; }}); "
         "[...a].join()",
         "p"},
        {"a method deleted from Array.prototype",
         "var saved = Array.prototype[Symbol.iterator]; delete Array.prototype[Symbol.iterator]; "
         "var s; "
         "try { for (var x of [1]); s = 'no error'; } catch (e) { s = e.name; } s",
         "TypeError"},
        {"a method inherited from Object.prototype",
         "Object.prototype[Symbol.iterator] = function* () { yield 'o'; }; [...[1, 2]].join()",
         "o"},
        {"the method put back", "Array.prototype[Symbol.iterator] = saved; [...[1, 2]].join()",
         "1,2"},
        {"a getter on Array.prototype",
         "var got = 0; Object.defineProperty(Array.prototype, Symbol.iterator, {get() { got++; "
         "return saved; }, "
         "configurable: true}); [...[1, 2]].join() + ':' + got",
         "1,2:1"},
    });
}

// Unlike a loop over the array itself, these iterators exist as objects that script can keep, step
// by hand or change before the loop gets them.
TEST_F(IterationFastPaths, ScriptMadeArrayIteratorsStepTheArray) {
    // In the resizing case, values() gives 1, then the length becomes 2 and it ends after 2. The
    // keys of the one-element array give 0 and 1, each adding an element, then 2, which adds none,
    // so the total is "12012". An iterator that has once reported its end must not start again
    // when the array grows, and a next set on the iterator object itself comes before the
    // inherited one.
    run_cases({
        {"values, entries and keys",
         "var a = [1, , 3]; var s = ''; for (var v of a.values()) s += v; for (var [k, v] of "
         "a.entries()) s += k; "
         "for (var k of a.keys()) s += k; s",
         "1undefined3012012"},
        {"an inherited element fills a hole of the iterated array",
         "var a = [1, , 3]; Object.setPrototypeOf(a, Object.create(Array.prototype, {1: {value: "
         "'p'}})); "
         "var s = ''; for (var v of a.values()) s += v; for (var [k, v] of a.entries()) s += v; s",
         "1p31p3"},
        {"the iterated array shrinks and grows",
         "var a = [1, 2, 3]; var s = ''; for (var v of a.values()) { s += v; if (v == 1) a.length "
         "= 2; } "
         "var b = [1]; for (var v of b.keys()) { s += v; if (v < 2) b.push(0); } s",
         "12012"},
        {"an exhausted iterator stays exhausted after the array grows",
         "var a = [1]; var it = a.values(); for (var v of it); a.push(2); it.next().done", "true"},
        {"an array-like object steps through its reads",
         "var o = {length: 2, get 0() { return 'g'; }, 1: 'b'}; var s = ''; for (var v of "
         "Array.prototype.values.call(o)) s += v; s",
         "gb"},
        {"a typed array", "var s = 0; for (var v of new Uint8Array([1, 2, 3]).values()) s += v; s",
         "6"},
        {"another next on an array iterator",
         "var it = [1, 2].values(); it.next = function () { return {done: true}; }; var s = 'x'; "
         "for (var v of {[Symbol.iterator]() { return it; }}) s += v; s",
         "x"},
    });
}

// These iterators keep their own position in a collection that may change under them, so a deleted
// entry must be passed over and an added one still reached.
TEST_F(IterationFastPaths, MapSetAndStringIteratorsStepThemselves) {
    // The string gives code points: a, é, one surrogate pair and b have lengths 1, 1, 2, 1, so
    // "1121", while a lone surrogate counts as one value. The wrapper put on the set iterator
    // prototype stays there for the case after it, so the next given to the map iterator is that
    // wrapper; it calls the set's next on a map iterator, which is a TypeError.
    run_cases({
        {"map entries",
         "var m = new Map([[1, 'a'], [2, 'b']]); var s = ''; for (var [k, v] of m) s += k + v; s",
         "1a2b"},
        {"map keys and values",
         "var m = new Map([[1, 'a'], [2, 'b']]); var s = ''; for (var k of m.keys()) s += k; "
         "for (var v of m.values()) s += v; s",
         "12ab"},
        {"set values and entries",
         "var t = new Set([1, 2, 3]); var s = ''; for (var v of t) s += v; for (var [a, b] of "
         "t.entries()) s += a + b; s",
         "123246"},
        {"an entry deleted before it is reached is skipped",
         "var t = new Set([1, 2, 3]); var s = ''; for (var v of t) { if (v == 1) t.delete(2); s += "
         "v; } s",
         "13"},
        {"an entry added during the walk is reached",
         "var m = new Map([[1, 1]]); var s = ''; for (var [k] of m) { if (k < 3) m.set(k + 1, 0); "
         "s += k; } s",
         "123"},
        {"a finished iterator stays finished",
         "var it = new Set([1]).values(); for (var v of it); it.next().done + ',' + [...it].length",
         "true,0"},
        {"code points of a string",
         "var s = ''; for (var c of 'a\\u00e9\\ud83d\\ude00b') s += c.length; s", "1121"},
        {"a lone surrogate is one value", "var n = 0; for (var c of '\\ud800x') n++; n", "2"},
        {"a replaced next of the set iterator prototype is called",
         "var proto = Object.getPrototypeOf(new Set().values()); var real = proto.next; "
         "proto.next = function () { var r = real.call(this); if (!r.done) r.value *= 10; return "
         "r; }; "
         "var s = ''; for (var v of new Set([1, 2])) s += v; s",
         "1020"},
        {"a next of another kind is not taken for the iterator's own",
         "var it = new Map([[1, 2]]).keys(); it.next = Set.prototype.values.call(new Set()).next; "
         "var s = ''; try { for (var v of {[Symbol.iterator]() { return it; }}) s += v; } catch "
         "(e) { s = e.name; } s",
         "TypeError"},
        {"a string iterator's own next is read from the iterator",
         "var it = 'ab'[Symbol.iterator](); it.next = function () { return {done: true}; }; "
         "var s = 'x'; for (var v of {[Symbol.iterator]() { return it; }}) s += v; s",
         "x"},
    });
}

// The keys of an object are fixed when the walk reaches it, but whether a key is still there and
// enumerable is decided when its turn comes. Hence a deleted key is skipped, an added one is not
// visited, and a key deleted and added again keeps its old turn with its new value.
TEST_F(IterationFastPaths, ForInWalksThatChangeUnderTheLoop) {
    // 4294967294 is the largest array index, so it sorts with the integer keys; 4294967295 is an
    // ordinary string key and stays in insertion order behind b. A key hides an inherited one if
    // the object has it when visited, even non-enumerable, but not if it was deleted first: that
    // case gives "ba", the a coming from the prototype. With forty keys, each visit deletes the
    // next, leaving 0, 2, up to 38, whose sum is 380.
    run_cases({
        {"eight keys in order",
         "var s = ''; for (var k in {a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8}) s += k; s",
         "abcdefgh"},
        {"integer keys first, long ones as text",
         "var s = []; for (var k in {b: 1, 4294967294: 0, 7: 0, 4294967295: 0}) s.push(typeof k + "
         "k); s.join()",
         "string7,string4294967294,stringb,string4294967295"},
        {"a key deleted before it is reached",
         "var o = {a: 1, b: 2, c: 3}; var s = ''; for (var k in o) { delete o.b; s += k; } s",
         "ac"},
        {"a key added during the loop is not visited",
         "var o = {a: 1}; var s = ''; for (var k in o) { o.z = 1; s += k; } s", "a"},
        {"a deleted own key does not hide the inherited one",
         "var o = Object.create({a: 'p'}); o.b = 1; o.a = 2; var s = ''; for (var k in o) { delete "
         "o.a; s += k; } s",
         "ba"},
        {"an own key hides the inherited one",
         "var o = Object.create({a: 1, b: 2}); o.a = 3; var s = ''; for (var k in o) s += k; s",
         "ab"},
        {"a non-enumerable own key hides the inherited one",
         "var o = Object.create({a: 1, b: 2}); Object.defineProperty(o, 'a', {value: 0}); var s = "
         "''; "
         "for (var k in o) s += k; s",
         "b"},
        {"a break and a second walk",
         "var o = {a: 1, b: 2}; var s = ''; for (var k in o) { s += k; break; } "
         "for (var k in o) s += k; s",
         "aab"},
        {"non-enumerable own keys among enumerable ones",
         "var o = Object.create(null); o.a = 1; Object.defineProperty(o, 'b', {value: 2});"
         " o.c = 3; Object.defineProperty(o, 'd', {get() {}, enumerable: true});"
         " var s = ''; for (var k in o) s += k; s",
         "acd"},
        {"a key made non-enumerable before it is reached",
         "var o = {a: 1, b: 2, c: 3}; var s = ''; for (var k in o) {"
         " Object.defineProperty(o, 'b', {enumerable: false}); s += k; } s",
         "ac"},
        {"an array's named keys, enumerable and not",
         "var b = [1, 2]; b.x = 1; Object.defineProperty(b, 'y', {value: 1}); var s = ''; for (var "
         "k in b) s += k; s",
         "01x"},
        {"an arguments object's non-enumerable key",
         "var args = (function () { return arguments; })(1, 2); Object.defineProperty(args, 'z', "
         "{value: 0}); var t = ''; for (var k in args) t += k; t",
         "01"},
        {"the keys of an arguments object",
         "(function (a, b) { var s = ''; for (var k in arguments) s += k; return s; })(1, 2, 3)",
         "012"},
        {"a walk as the pattern of a default",
         "var s = ''; for (var [k = 'd'] in {ab: 1, '': 2}) s += k + ','; s", "a,d,"},
        // Keys that no longer stand where the walk took them.
        {"a key deleted and added again moves behind the others",
         "var o = {a: 1, b: 2, c: 3}; var s = ''; for (var k in o) {"
         " if (k == 'a') { delete o.b; o.b = 4; } s += k + o[k]; } s",
         "a1b4c3"},
        {"an earlier key deleted moves the later ones forward",
         "var o = {a: 1, b: 2, c: 3, d: 4}; var s = ''; for (var k in o) {"
         " if (k == 'b') delete o.a; s += k; } s",
         "abcd"},
        {"a symbol key between string keys",
         "var o = {a: 1}; o[Symbol()] = 2; o.b = 3; Object.defineProperty(o, 'c', {value: 4});"
         " o.d = 5; var s = ''; for (var k in o) s += k; s",
         "abd"},
        {"forty keys, each next one deleted on the way",
         "var o = {}; for (var i = 0; i < 40; i++) o['k' + i] = i; var s = 0; for (var k in o) {"
         " delete o['k' + (o[k] + 1)]; s += o[k]; } s",
         "380"},
        {"forty keys, one made non-enumerable on the way",
         "var o = {}; for (var i = 0; i < 40; i++) o['k' + i] = i; var n = 0; for (var k in o) {"
         " Object.defineProperty(o, 'k39', {enumerable: false}); n++; } n",
         "39"},
    });
}

// Enumerable keys at the end of the chain, on Object.prototype.
TEST_F(IterationFastPaths, ForInKeysOfTheLastPrototypeAreShadowed) {
    // The first case leaves y and w on Object.prototype for the others. Own keys y and z come
    // first and the inherited y is not repeated, so "yzw". A non-enumerable own y gives nothing
    // itself yet still hides the inherited one, leaving w. The middle prototype gives w and v, so
    // the last one adds y alone. An object without a prototype shows neither.
    run_cases({
        {"an own key hides the same key of the last prototype",
         "Object.prototype.y = 1; Object.prototype.w = 1; var s = ''; for (var k in {y: 2, z: 3}) "
         "s += k; s",
         "yzw"},
        {"a non-enumerable own key hides it too",
         "var o = {}; Object.defineProperty(o, 'y', {value: 0}); var s = ''; for (var k in o) s += "
         "k; s",
         "w"},
        {"a key of a middle prototype hides it",
         "var o = Object.create({w: 0, v: 0}); var s = ''; for (var k in o) s += k; s", "wvy"},
        {"a null-prototype object has no last prototype",
         "var o = Object.create(null); o.a = 1; o.y = 2; var s = ''; for (var k in o) s += k; s",
         "ay"},
    });
}

// Chains of many keys, where the visited keys' set grows while the walk
// records an object's keys, and prototypes that shadow some of them: every
// shadowed key is left out once, also with a collection at every safepoint
// (which makes the set again from the rewritten list).
const std::initializer_list<Case> kLongChainCases = {
    {"twenty own keys hide two of the prototype's",
     "var p = {k5: 0, x: 0, k18: 0, y: 0}; var o = Object.create(p);"
     " for (var i = 0; i < 20; i++) o['k' + i] = i; var s = []; for (var k in o) s.push(k);"
     " s.join()",
     "k0,k1,k2,k3,k4,k5,k6,k7,k8,k9,k10,k11,k12,k13,k14,k15,k16,k17,k18,k19,x,y"},
    {"the list outgrown in the middle of a prototype",
     "var q = {}; var p = Object.create(q); var o = Object.create(p); for (var i = 0; i < 30;"
     " i++) { if (i < 10) o['a' + i] = 1; if (i % 2) p['a' + i] = 1; if (i % 3 == 0)"
     " q['a' + i] = 1; } var s = []; for (var k in o) s.push(k); s.join()",
     "a0,a1,a2,a3,a4,a5,a6,a7,a8,a9,a11,a13,a15,a17,a19,a21,a23,a25,a27,a29,a12,a18,a24"},
    {"non-enumerable own keys hide inherited ones of a long prototype",
     "var p = {}; for (var i = 0; i < 20; i++) p['n' + i] = i; var o = Object.create(p);"
     " for (var i = 0; i < 20; i += 3) Object.defineProperty(o, 'n' + i, {value: 0}); o.own = 1;"
     " var s = []; for (var k in o) s.push(k); s.join()",
     "own,n1,n2,n4,n5,n7,n8,n10,n11,n13,n14,n16,n17,n19"},
    {"keys of a middle prototype given, then hidden on the last one",
     "var r = {m: 0, n: 0, z: 0}; var q = Object.create(r); q.m = 1; q.n = 1; q.y = 1;"
     " var o = Object.create(q); o.a = 1; o.y = 2; var s = []; for (var k in o) s.push(k);"
     " s.join()",
     "a,y,m,n,z"},
    {"methods of two constructors' prototypes",
     "function C() { this.a = 1; } C.prototype.m = function () {}; C.prototype.a = 0;"
     " function D() { C.call(this); this.b = 2; } D.prototype = Object.create(C.prototype);"
     " D.prototype.m = 1; D.prototype.n = 2; var t = []; for (var k in new D()) t.push(k);"
     " t.join()",
     "a,b,m,n"},
    {"integer keys of both",
     "var p = {}; for (var i = 0; i < 18; i++) p[i] = i; p.t = 0; var o = Object.create(p);"
     " for (var i = 0; i < 18; i += 2) o[i] = 'o'; var s = []; for (var k in o) s.push(k);"
     " s.join()",
     "0,2,4,6,8,10,12,14,16,1,3,5,7,9,11,13,15,17,t"},
};

// The cases set up their own objects and leave the builtin prototypes alone, which is what lets
// the same list run twice in one realm.
TEST_F(IterationFastPaths, ForInOverLongChainsLeavesEachShadowedKeyOut) {
    // In the second case the object has a0 to a9, its prototype the odd numbers and the last one
    // the multiples of three. The middle prototype therefore adds 11, 13 and so on to 29, and the
    // last adds 12, 18 and 24, since its other keys were already seen on one of the two before it.
    run_cases(kLongChainCases);
    // Comes between the two runs, so a failure after it and not before points at a value that a
    // collection moved or freed.
    collect_at_every_safepoint();
    run_cases(kLongChainCases);
}

// Walks that end on a last prototype without enumerable keys
// (%Object.prototype% as made, or one of the script's own), which give
// nothing of it, also past middle prototypes, and the changes that make
// such a prototype give keys: each case takes back what it puts on
// %Object.prototype%.
const std::initializer_list<Case> kLastPrototypeCases = {
    {"a plain object", "var s = ''; for (var k in {a: 1, b: 2}) s += k; s", "ab"},
    {"a class instance",
     "(function () { class C { m() {} } var o = new C(); o.x = 1; var s = ''; for (var k in o) s "
     "+= k; return s; })()",
     "x"},
    {"an array", "var s = ''; for (var k in [5, 6]) s += k; s", "01"},
    {"a builtin key made enumerable",
     "Object.defineProperty(Object.prototype, 'toString', {enumerable: true}); var s = ''; for "
     "(var k in {a: 1}) s += k; Object.defineProperty(Object.prototype, 'toString', {enumerable: "
     "false}); s",
     "atoString"},
    {"an index key",
     "Object.prototype[3] = 0; var s = ''; for (var k in {a: 1}) s += k; delete "
     "Object.prototype[3]; s",
     "a3"},
    {"a symbol key",
     "var y = Symbol(); Object.prototype[y] = 1; var s = ''; for (var k in {a: 1}) s += k; delete "
     "Object.prototype[y]; s",
     "a"},
    {"an enumerable accessor",
     "Object.defineProperty(Object.prototype, 'g', {get() { return 1; }, enumerable: true, "
     "configurable: true}); var s = ''; for (var k in {a: 1}) s += k; delete Object.prototype.g; "
     "s",
     "ag"},
    {"after the keys are taken away again", "var s = ''; for (var k in {a: 1}) s += k; s", "a"},
    {"a last prototype of non-enumerable keys",
     "var p = Object.create(null); Object.defineProperty(p, 'h', {value: 1}); var o = "
     "Object.create(p); o.a = 1; var s = ''; for (var k in o) s += k; s",
     "a"},
    {"one of two keys made non-enumerable, then the other",
     "var p = Object.create(null); p.a = 1; p.b = 2; Object.defineProperty(p, 'a', {enumerable: "
     "false}); var o = Object.create(p); var s = ''; for (var k in o) s += k; s += ':'; "
     "Object.defineProperty(p, 'b', {enumerable: false}); for (var k in o) s += k; s",
     "b:"},
    {"a private name only, then a non-enumerable key",
     "(function () { class B { constructor(o) { return o; } } class D extends B { #p = 1; "
     "constructor(o) { super(o); } } var p = Object.create(null); new D(p); var o = "
     "Object.create(p); o.a = 1; var s = ''; for (var k in o) s += k; s += ':'; "
     "Object.defineProperty(p, 'q', {value: 0}); for (var k in o) s += k; return s; })()",
     "a:a"},
    {"a constructor's instance",
     "function F() { this.a = 1; } var s = ''; for (var k in new F()) s += k; s", "a"},
    {"a key of the constructor's prototype",
     "function G() { this.a = 1; } G.prototype.m = 1; var s = ''; for (var k in new G()) s += k; "
     "s",
     "am"},
    {"a middle prototype without enumerable keys before one with them",
     "var p = Object.create({z: 1}); Object.defineProperty(p, 'h', {value: 0}); var o = "
     "Object.create(p); o.a = 1; var s = ''; for (var k in o) s += k; s",
     "az"},
    {"a non-enumerable key of a middle prototype hides the last one's",
     "var q = {h: 1, z: 2}; var p = Object.create(q); Object.defineProperty(p, 'h', {value: 0}); "
     "var o = Object.create(p); o.a = 1; var s = ''; for (var k in o) s += k; s",
     "az"},
    {"two middle prototypes without enumerable keys",
     "function P() {} function Q() {} Q.prototype = Object.create(P.prototype); "
     "Object.defineProperty(Q.prototype, 'constructor', {value: Q}); var o = new Q(); o.x = 1; "
     "o.y = 2; var s = ''; for (var k in o) s += k; s",
     "xy"},
    {"a walk of the last object itself",
     "var s = ''; for (var k in Object.prototype) s += k; s += ':'; for (var k in "
     "Object.create(null)) s += k; s",
     ":"},
};

// Leaving out the last prototype is right while it has no enumerable string key, so the cases
// change that in each direction: by adding a key, by changing an attribute, and by taking the key
// away again.
TEST_F(IterationFastPaths, ForInGivesNothingOfALastPrototypeWithoutEnumerableKeys) {
    // Order matters here too: the case named for keys taken away follows those that added them,
    // and fails if an earlier answer about Object.prototype is kept too long. Symbols and private
    // names are not for-in keys, so they must not make the prototype count as having some. With
    // two keys on it, hiding a still leaves b to give; once b is hidden as well, nothing is left,
    // hence "b:".
    run_cases(kLastPrototypeCases);
    collect_at_every_safepoint();
    // Starts from the same Object.prototype as the first run, toString being non-enumerable again
    // and the added keys deleted.
    run_cases(kLastPrototypeCases);
}

// A proxy's keys and prototype can be learned only by asking it, and each question can run script,
// so both the number of questions and their moment can be seen.
TEST_F(IterationFastPaths, ForInOverAProxyAsksItsTraps) {
    // In the first case the own keys y and z come first. The proxy is then asked once for its
    // keys, and for the descriptor of x alone, as y is already taken: the log is "keys,x". In the
    // second, a has been visited before the trap throws, which shows that a prototype is not asked
    // until the walk reaches it. In the third, the prototype comes from the trap and adds b to the
    // target's a.
    run_cases({
        {"a proxy in the prototype chain",
         "var log = []; var p = new Proxy({x: 1, y: 2}, {ownKeys(t) { log.push('keys'); return "
         "Reflect.ownKeys(t); }, "
         "getOwnPropertyDescriptor(t, k) { log.push(k); return Reflect.getOwnPropertyDescriptor(t, "
         "k); }}); "
         "var o = Object.create(p); o.y = 0; o.z = 0; var s = ''; for (var k in o) s += k; s + ':' "
         "+ log.join()",
         "yzx:keys,x"},
        {"a proxy whose ownKeys throws",
         "var p = new Proxy({}, {ownKeys() { throw 'no keys'; }}); var o = Object.create(p); o.a = "
         "1; var s = ''; "
         "try { for (var k in o) s += k; } catch (e) { s += e; } s",
         "ano keys"},
        {"a proxy prototype trap",
         "var o = {a: 1}; var p = new Proxy(o, {getPrototypeOf() { return {b: 1}; }}); "
         "var s = ''; for (var k in p) s += k; s",
         "ab"},
    });
}

// Rest arrays are checked at 16 and 17 values, the sizes whose results the third case compares as
// two forms, and then together with defaults, patterns and spread calls.
TEST_F(IterationFastPaths, RestParametersAndSpreadCalls) {
    // The first argument goes to a, so with arguments 0 to 16 the rest holds 1 to 16 and its last
    // element, r[15], is 16. With a single argument 5, b takes its default 2 and the rest is an
    // empty array, giving "7:", not undefined. An explicit undefined also takes the default but
    // still uses up its place, so 3 and 4 are the rest.
    run_cases({
        {"16 extra arguments",
         "(function (a, ...r) { return r.length + ':' + r[15]; "
         "})(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)",
         "16:16"},
        {"17 extra arguments",
         "(function (a, ...r) { return r.length + ':' + r[16]; "
         "})(0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17)",
         "17:17"},
        {"the two forms give equal arrays",
         "var f = function (...r) { return r; }; var a = f(...Array(16).fill(0).map((_, i) => i)); "
         "var b = f(...Array(17).fill(0).map((_, i) => i)); a.join() == b.slice(0, 16).join() && "
         "Array.isArray(a)",
         "true"},
        {"a rest after defaults",
         "(function (a = 1, b = 2, ...r) { return a + b + ':' + r.join(); })(5)", "7:"},
        {"defaults and a rest over many arguments",
         "(function (a, b = 2, ...r) { return a + b + ':' + r.join(); })(1, undefined, 3, 4)",
         "3:3,4"},
        {"a rest that is a pattern", "(function (a, ...[b, c]) { return '' + a + b + c; })(1, 2)",
         "12undefined"},
        {"a spread call",
         "var arr = [1, 2, 3, 4]; (function (a, b, c, d) { return a + b + c + d; })(...arr)", "10"},
        {"a spread call over a Set and a string",
         "(function (...r) { return r.join(''); })(...new Set([1, 2]), ...'ab')", "12ab"},
    });
}

// The collector runs at every safepoint: the steps hold no value across
// one that it could move or free.
TEST_F(IterationFastPaths, ACollectionAtEverySafepointChangesNoResult) {
    // Switched on before the first script, so that setting up the arrays and iterators is covered
    // as well as the steps.
    collect_at_every_safepoint();
    // The same list as in the first test, with the same expected text: a collection may change
    // where values are, not what the scripts answer.
    run_cases(kArrayCases);
    // These cases make new strings and objects as they go, so there is something to move or free.
    // In the first, the values 0 to 19 sum to 190, the keys' lengths to 10 times 2 plus 10 times
    // 3, which is 50, and the string has 31 characters: 271. The key lengths are 4 for one digit
    // and 5 for two, ten of each. The last adds a rest array of 3 values twenty times, 60.
    run_cases({
        {"map entries and strings",
         "var m = new Map(); for (var i = 0; i < 20; i++) m.set('k' + i, {v: i}); var s = 0; "
         "for (var [k, v] of m) s += v.v + k.length; for (var c of 'x'.repeat(30) + 'y') s += "
         "c.length; s",
         "271"},
        {"for-in over made keys",
         "var o = {}; for (var i = 0; i < 20; i++) o['key' + i] = i; var s = ''; for (var k in o) "
         "s += k.length; s",
         "44444444445555555555"},
        {"rest parameters",
         "var f = function (...r) { return r; }; var t = 0; for (var i = 0; i < 20; i++) "
         "t += f(...[{}, {}, 'a' + i]).length; t",
         "60"},
    });
}

}  // namespace
}  // namespace korva::testing_script
