// Named property reads of strings, numbers and regular expressions at one
// site, answered through the lookup caches of their prototypes (the String
// and Number prototypes' backing objects, RegExp.prototype's root shape):
// every case first reads a few times at the site (so its cache is filled),
// then changes something the answer depends on. The answer and the getter
// calls must be as without the cache, also with a collection at every
// safepoint (which renumbers the objects and the keys the caches hold).
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

// `rd` reads `v.foo` at one site, `ex` `v.exec`, `li` `v.lastIndex`, `at1`
// `v[1]`; `warm` runs a reader a few times.
constexpr const char* kReceiverKindReadsPrelude =
    "function rd(v) { return v.foo; } function ex(v) { return v.exec; }"
    "function li(v) { return v.lastIndex; } function at1(v) { return v[1]; }"
    "function warm(f, v) { for (var i = 0; i < 4; i++) f(v); }"
    "var log = [];";

using ReceiverKindReadsCase = test_engine::NamedCase;

// Strings and numbers have no own foo, so each answer has to come from the wrapper prototype or
// from Object.prototype. The first case reads ',1,1,1,2,3,4': absent while the site is warmed,
// then 1 for a short and a longer string, still 1 because String.prototype shadows the 2 put on
// Object.prototype, 2 once that shadow is deleted, then 3 and the overwritten 4.
TEST(ReceiverKindReadsTest, PrimitiveReceiversReadTheirPrototypes) {
    // The String getter is strict, so it sees typeof 'string' and the lengths 3 and 13. The Number
    // getter is sloppy, so its this is a wrapper and the last answer is 'object'. In the index
    // case String.prototype[1] answers only for 'a', which is too short to have a character there;
    // 'ab' still gives its own 'b'.
    const ReceiverKindReadsCase cases[] = {
        {"method added, shadowed and deleted",
         "warm(rd, 'abc'); var r = [rd('abc')]; String.prototype.foo = 1; r.push(rd('abc'), rd('a "
         "longer text'));"
         "Object.prototype.foo = 2; r.push(rd('abc')); delete String.prototype.foo; "
         "r.push(rd('abc'));"
         "String.prototype.foo = 3; r.push(rd('abc')); String.prototype.foo = 4; r.push(rd('x')); "
         "String(r)",
         "',1,1,1,2,3,4'"},
        {"getter on the String prototype sees the primitive",
         "warm(rd, 'abc'); String.prototype.foo = 0;  warm(rd, 'abc');"
         "Object.defineProperty(String.prototype, 'foo', {get: function () { 'use strict';"
         " log.push(typeof this); return this.length; }});"
         "rd('abc') + ',' + rd('a longer text') + ',' + log.join(' ')",
         "'3,13,string string'"},
        {"String prototype's own prototype replaced",
         "Object.prototype.foo = 'o'; warm(rd, 'abc'); var r = rd('abc');"
         "Object.setPrototypeOf(String.prototype, {foo: 'p'}); r += rd('abc');"
         "Object.setPrototypeOf(String.prototype, Object.prototype); r + rd('abc')",
         "'opo'"},
        {"index keys stay the string's own",
         "warm(at1, 'ab'); String.prototype[1] = 'q'; at1('a') + at1('ab') + "
         "(at1('\\u00e9\\u00e8') === '\\u00e8')",
         "'qbtrue'"},
        {"keys longer than a short string, and one of eight digits",
         "function rl(v) { return v.aLongerKeyName; } function rn(v) { return v['12345678']; }"
         "warm(rl, 'abc'); warm(rn, 'abc'); var r = [rl('abc'), rn('abc')];"
         "String.prototype.aLongerKeyName = 'L'; String.prototype[12345678] = 'N';"
         "r.push(rl('abc'), rn('a longer text'), rl('\\u00e9'));"
         "String.prototype.aLongerKeyName = 'M'; r.push(rl('x'), rn('x')); String(r)",
         "',,L,N,L,M,N'"},
        {"length stays the string's own",
         "String.prototype.length2 = 1; warm(function (s) { return s.length; }, 'ab');"
         "'ab'.length + ',' + '\\u00e9t\\u00e9'.length + ',' + ''.length",
         "'2,3,0'"},
        {"number receivers",
         "warm(rd, 5); var r = [rd(5)]; Number.prototype.foo = 'n'; r.push(rd(5), rd(1.5), rd(-0));"
         "Object.defineProperty(Number.prototype, 'foo', {get: function () { return typeof this; "
         "}});"
         "r.push(rd(7)); String(r)",
         "',n,n,n,object'"},
    };
    // Cases leave their changes to the builtins behind: the third ends with Object.prototype.foo
    // still set to 'o', while the number case expects its first read of foo to be absent. The
    // expected texts therefore hold only when a case starts from fresh builtins and an empty log.
    // A string completion is expected in single quotes, which is why each text carries them.
    test_engine::expect_completions_collecting(kReceiverKindReadsPrelude, cases);
}

// lastIndex belongs to each regular expression while exec is inherited, so one site must never let
// one object's lastIndex or own exec answer for another. In the first case g starts at 0, the
// match of 'a' at 0 leaves 1, the assignment leaves 3, and a new /b/ still reads 0.
TEST(ReceiverKindReadsTest, RegExpReceiversKeepTheirLastIndex) {
    // Most cases end by reading a second, untouched regular expression, which shows that the
    // change stayed with the object it was made on. In the chain case ',o,p,p,o,' foo is absent,
    // comes from Object.prototype, is shadowed by RegExp.prototype for two objects, is uncovered
    // by the first delete and is gone after the second. In 'oqtrueo' the new parent's exec stays
    // hidden behind RegExp.prototype's own one, hence the true in the middle.
    const ReceiverKindReadsCase cases[] = {
        {"lastIndex from the record and after a match",
         "var g = /a/g; warm(li, g); var r = [li(g)]; g.exec('aaa'); r.push(li(g)); g.lastIndex = "
         "3;"
         "r.push(li(g), li(/b/)); String(r)",
         "'0,1,3,0'"},
        {"exec from the prototype, then an own exec",
         "var g = /a/g; warm(ex, g); var r = [ex(g) === RegExp.prototype.exec]; g.exec = 7;"
         "r.push(ex(g), ex(/b/) === RegExp.prototype.exec, li(g)); String(r)",
         "'true,7,true,0'"},
        {"RegExp.prototype.exec replaced and made a getter",
         "warm(ex, /a/); RegExp.prototype.exec = 'replaced'; var r = ex(/b/);"
         "Object.defineProperty(RegExp.prototype, 'exec', {get: function () { "
         "log.push(this.source); return 1; }});"
         "r + ',' + ex(/c/) + ',' + log.join(' ')",
         "'replaced,1,c'"},
        {"prototype of one regexp replaced",
         "var s = /c/; s.lastIndex = 9; warm(ex, s); warm(li, s); Object.setPrototypeOf(s, {exec: "
         "'mine'});"
         "ex(s) + ',' + li(s) + ',' + (ex(/d/) === RegExp.prototype.exec)",
         "'mine,9,true'"},
        {"subclass instances",
         "class R extends RegExp { exec(t) { return null; } } warm(ex, /a/); var k = new R('x');"
         "(ex(k) === R.prototype.exec) + ',' + li(k) + ',' + (ex(/a/) === RegExp.prototype.exec)",
         "'true,0,true'"},
        {"lastIndex made read-only",
         "var g = /a/g; warm(li, g); Object.defineProperty(g, 'lastIndex', {value: 4, writable: "
         "false});"
         "li(g) + ',' + li(/z/g)",
         "'4,0'"},
        {"a key absent, then added and deleted along the chain",
         "warm(rd, /a/); var r = [rd(/a/)]; Object.prototype.foo = 'o'; r.push(rd(/b/));"
         " RegExp.prototype.foo = 'p'; r.push(rd(/c/), rd(/c/g)); delete RegExp.prototype.foo;"
         " r.push(rd(/d/)); delete Object.prototype.foo; r.push(rd(/e/)); String(r)",
         "',o,p,p,o,'"},
        {"RegExp.prototype's own prototype replaced",
         "Object.prototype.foo = 'o'; warm(rd, /a/); var r = rd(/a/);"
         " Object.setPrototypeOf(RegExp.prototype, {foo: 'q', exec: 'e'});"
         " r += rd(/b/) + (ex(/b/) === RegExp.prototype.exec);"
         " Object.setPrototypeOf(RegExp.prototype, Object.prototype); r + rd(/c/)",
         "'oqtrueo'"},
        {"an own exec getter on a warmed regexp",
         "var g = /a/; warm(ex, g); var r = [ex(g) === RegExp.prototype.exec];"
         " Object.defineProperty(g, 'exec', {get: function () { return 'own getter'; }});"
         " r.push(ex(g), ex(/b/) === RegExp.prototype.exec); String(r)",
         "'true,own getter,true'"},
    };
    // The prelude has to go in with the cases, since the readers li, ex and rd, the warm loop and
    // the log array are declared only there. A reader must stay one function for all reads of a
    // case: a second function with the same body would be a second site that was never warmed.
    test_engine::expect_completions_collecting(kReceiverKindReadsPrelude, cases);
}

// Methods of the keyed collections read at one site (`rd` reads `v.foo`,
// `gt` `v.get`): from their prototypes' root shapes while a collection has
// no properties of its own, else from its backing object.
TEST(ReceiverKindReadsTest, KeyedCollectionsReadTheirPrototypes) {
    // An empty field in a joined result stands for undefined: gt(s) gives one because
    // Set.prototype has no get. In 'p,p,p,own,p,1' the own get of n must not be answered to m, and
    // deleting it must bring the prototype's 'p' back. The getter case warms rd before foo exists,
    // so the log holds one entry per later read, the sizes 1 and 0.
    const ReceiverKindReadsCase cases[] = {
        {"methods of Map, Set, WeakMap and WeakSet instances",
         "function gt(v) { return v.get; } function hs(v) { return v.has; } var m = new Map();"
         " warm(gt, m); warm(hs, m); var s = new Set(), wm = new WeakMap(), ws = new WeakSet();"
         " warm(hs, s); [gt(m) === Map.prototype.get, hs(s) === Set.prototype.has,"
         " gt(wm) === WeakMap.prototype.get, hs(ws) === WeakSet.prototype.has, gt(s),"
         " hs(new Map()) === Map.prototype.has].join()",
         "'true,true,true,true,,true'"},
        {"a method replaced on the prototype, shadowed on one instance, then deleted",
         "function gt(v) { return v.get; } var m = new Map(), n = new Map(); warm(gt, m);"
         " Map.prototype.get = 'p'; var r = [gt(m), gt(n)]; n.get = 'own'; r.push(gt(m), gt(n));"
         " delete n.get; r.push(gt(n)); Map.prototype.foo = 1; r.push(rd(m)); String(r)",
         "'p,p,p,own,p,1'"},
        {"a getter on the prototype sees the collection",
         "var m = new Map([[1, 2]]); warm(rd, m); Object.defineProperty(Map.prototype, 'foo',"
         " {get: function () { log.push(this.size); return 'g'; }, configurable: true});"
         " rd(m) + ',' + rd(new Map()) + ',' + log.join()",
         "'g,g,1,0'"},
        {"a replaced prototype and a subclass",
         "function gt(v) { return v.get; } var m = new Map(); warm(gt, m);"
         " Object.setPrototypeOf(m, {get: 'mine'}); class M extends Map { get(k) { return 'sub'; } "
         "}"
         " var k = new M(); warm(gt, k); [gt(m), gt(k) === M.prototype.get,"
         " gt(new Map()) === Map.prototype.get, k.get(1)].join()",
         "'mine,true,true,sub'"},
    };
    // The subclass case warms the same site with a plain Map, then with an instance of M, so the
    // last read of a new Map checks that M.prototype's get did not take over the answer for plain
    // maps. k.get(1) also calls the method, which shows that the value read is the callable one
    // and not merely an equal key.
    test_engine::expect_completions_collecting(kReceiverKindReadsPrelude, cases);
}

// Named properties of builtin functions read at one site: from
// Function.prototype's root shape while a builtin has no backing object,
// else from its backing object; "name" and "length" stay the builtin's
// own. The last case reads objects of every such kind at one site.
TEST(ReceiverKindReadsTest, BuiltinFunctionsReadTheirNamedProperties) {
    // In ',p,p,p,own,p,p,,' the own foo of Math.max must not reach Math.min, and the last delete
    // must make both builtins read undefined. In the root shape case o inherits the empty name and
    // the length 0 of Function.prototype; the site has seen those values when Math.max comes
    // along, which must still answer 'max' and 2, and o must still answer '' afterwards.
    const ReceiverKindReadsCase cases[] = {
        {"Function.prototype's call off builtins of every sort",
         "function cl(v) { return v.call; } warm(cl, Math.max); warm(cl, parseInt);"
         " var fc = Function.prototype.call; [cl(Math.max) === fc, cl(parseInt) === fc,"
         " cl(Object) === fc, cl([].push) === fc, cl(Math.max.bind(null)) === fc].join()",
         "'true,true,true,true,true'"},
        {"a property added to Function.prototype, shadowed on one builtin, then deleted",
         "warm(rd, Math.max); var r = [rd(Math.max)]; Function.prototype.foo = 'p';"
         " r.push(rd(Math.max), rd(Math.min), rd(Object)); Math.max.foo = 'own';"
         " r.push(rd(Math.max), rd(Math.min)); delete Math.max.foo; r.push(rd(Math.max));"
         " delete Function.prototype.foo; r.push(rd(Math.max), rd(Object)); String(r)",
         "',p,p,p,own,p,p,,'"},
        {"name and length with and without a backing object",
         "function nm(v) { return v.name; } function ln(v) { return v.length; }"
         " warm(nm, Math.max); warm(ln, Math.max); var r = [nm(Math.max), nm(parseInt), nm(Map),"
         " ln(Math.max), ln(parseInt), ln(Map)]; Math.max.foo = 1; r.push(nm(Math.max),"
         " ln(Math.max)); Object.defineProperty(Math.min, 'name', {value: 'least'});"
         " r.push(nm(Math.min)); r.join()",
         "'max,parseInt,Map,2,2,0,max,2,least'"},
        {"name and length after an object of Function.prototype's root shape",
         "function nm(v) { return v.name; } function ln(v) { return v.length; }"
         " var o = Object.create(Function.prototype); warm(nm, o); warm(ln, o); warm(nm, Math.max);"
         " warm(ln, Math.max); [nm(o), ln(o), nm(Math.max), ln(Math.max), nm(parseInt),"
         " ln(parseInt), nm(Object), ln(Object), nm(o)].join()",
         "',0,max,2,parseInt,2,Object,1,'"},
        {"a constructor's statics and prototype, and long keys",
         "function ks(v) { return v.keys; } function pr(v) { return v.prototype; }"
         " function ho(v) { return v.hasOwnProperty; } warm(ks, Object); warm(pr, Map);"
         " warm(ho, Math.max); [ks(Object) === Object.keys, ks(Map), pr(Map) === Map.prototype,"
         " pr(Math.max), pr(Object) === Object.prototype,"
         " ho(Math.max) === Object.prototype.hasOwnProperty, ho(Object) === ho(parseInt)].join()",
         "'true,,true,,true,true,true'"},
        {"a builtin's prototype replaced and put back",
         "warm(rd, Math.max); Function.prototype.foo = 'p'; Object.setPrototypeOf(Math.max,"
         " {foo: 'mine'}); var r = [rd(Math.max), rd(Math.min)];"
         " Object.setPrototypeOf(Math.max, Function.prototype); r.push(rd(Math.max)); String(r)",
         "'mine,p,p'"},
        {"collections, regular expressions and builtins at one site",
         "Map.prototype.foo = 'm'; Set.prototype.foo = 's'; RegExp.prototype.foo = 'r';"
         " Function.prototype.foo = 'f'; WeakMap.prototype.foo = 'wm'; WeakSet.prototype.foo = "
         "'ws';"
         " var vs = [new Map(), new Set(), /a/, Math.max, new WeakMap(), new WeakSet(), parseInt,"
         " Object, new Map()]; vs.forEach(function (v) { warm(rd, v); }); var r = vs.map(rd);"
         " Function.prototype.foo = 'g'; delete Set.prototype.foo; r = r.concat(vs.map(rd));"
         " r.join()",
         "'m,s,r,f,wm,ws,f,f,m,m,,r,g,wm,ws,g,g,m'"},
    };
    // In the mixed case nine receivers share one site and are read twice. Between the rounds
    // Function.prototype.foo becomes 'g' and Set.prototype.foo is deleted, so the second half
    // differs from the first only at the set, now empty, and at the three functions, now 'g'.
    // Map.keys reads undefined because keys lives on Map.prototype, not on the constructor.
    test_engine::expect_completions_collecting(kReceiverKindReadsPrelude, cases);
}

// Named properties of arrays and arguments objects read at one site: an
// array's own ones (in its backing object) and its prototypes', beside
// arrays that have none of their own; an arguments object's own ones and
// the accessor "callee" of strict code.
TEST(ReceiverKindReadsTest, ArraysAndArgumentsReadTheirNamedProperties) {
    // The getter case logs 0 four times while warming on the empty array and 1 after the push,
    // giving 'g' and '00001'. In the length case forty arrays of length i % 7 print 0123456 five
    // times and then 01234. Then 5 elements less one pop give 4, the cut gives 1, index 9 gives
    // 10, a named property leaves it at 10, and index 4294967294 gives the largest length,
    // 4294967295.
    const ReceiverKindReadsCase cases[] = {
        {"an array's own property changed and deleted, then the prototype's",
         "var a = [1, 2]; a.foo = 'own'; var b = [3]; warm(rd, a); warm(rd, b);"
         " var r = [rd(a), rd(b)]; a.foo = 'changed'; r.push(rd(a)); delete a.foo; r.push(rd(a));"
         " Array.prototype.foo = 'proto'; r.push(rd(a), rd(b)); a.foo = 'again'; r.push(rd(a));"
         " delete Array.prototype.foo; r.push(rd(b)); String(r)",
         "'own,,changed,,proto,proto,again,'"},
        {"an own getter sees the array",
         "var a = []; a.bar = 1; Object.defineProperty(a, 'foo', {get: function () {"
         " log.push(this.length); return 'g'; }, configurable: true}); warm(rd, a); a.push(5);"
         " rd(a) + log.join('')",
         "'g00001'"},
        {"arrays of many shapes",
         "var arrs = []; for (var i = 0; i < 12; i++) { var x = [i]; x['k' + i] = i;"
         " x.foo = i * 2; arrs.push(x); } arrs.map(rd).join()",
         "'0,2,4,6,8,10,12,14,16,18,20,22'"},
        {"lengths of many arrays at one site",
         "function ln(v) { return v.length; } var arrs = [];"
         " for (var i = 0; i < 40; i++) arrs.push(new Array(i % 7));"
         " warm(ln, arrs[3]); var r = [arrs.map(ln).join('')];"
         " var a = [1, 2, 3]; a.push(4, 5); a.pop(); r.push(ln(a)); a.length = 1; r.push(ln(a));"
         " a[9] = 0; r.push(ln(a)); a.foo = 1; r.push(ln(a)); var s = []; s[4294967294] = 1;"
         " r.push(ln(s)); r.push(ln(Object.freeze([7, 8])), ln('abc'), ln([]), ln(arrs[39]));"
         " String(r)",
         "'0123456012345601234560123456012345601234,4,1,10,10,4294967295,2,3,0,4'"},
        {"an arguments object's own property deleted, then Object.prototype's",
         "function f() { arguments.foo = 'af'; warm(rd, arguments); var r = [rd(arguments)];"
         " delete arguments.foo; r.push(rd(arguments)); Object.prototype.foo = 'op';"
         " r.push(rd(arguments)); delete Object.prototype.foo; return String(r); } f(1, 2)",
         "'af,,op'"},
        {"callee of sloppy and strict arguments",
         "function cal(v) { return v.callee; } function g() { warm(cal, arguments);"
         " return cal(arguments) === g; } function s() { 'use strict'; try { cal(arguments);"
         " return 'no'; } catch (e) { return e.name; } } g() + ',' + s()",
         "'true,TypeError'"},
        {"arguments objects with and without an own property",
         "function f() { return arguments; } var a1 = f(1), a2 = f(2, 3); a2.foo = 'x';"
         " warm(rd, a1); warm(rd, a2); rd(a1) + ',' + rd(a2)",
         "'undefined,x'"},
    };
    // In the case of many shapes each array gets a differently named key before foo, so twelve
    // shapes meet at one key, and each must still give its own i * 2. For callee, sloppy arguments
    // hold the function itself, while the accessor of strict arguments throws; the try turns that
    // into the name TypeError, so a cached plain value would show up as 'no'.
    test_engine::expect_completions_collecting(kReceiverKindReadsPrelude, cases);
}

// Elements missing from arrays (holes, indexes past the end, a sparse
// table's gaps) read at one site, with the array in a local (`at`) and as
// a computed base (`atv`): undefined while neither the array nor its chain
// holds the element; an element or getter put on the chain later answers.
TEST(ReceiverKindReadsTest, MissingArrayElementsReadAlongTheChain) {
    // The final '1 in a' of the first case is false, so reading a hole many times must not have
    // created the element. In the second case the getter logs the length of the array that was
    // read, 3 and then 1, not that of the prototype holding it. In the third, b reads 'q' through
    // its hole and 'r' past its end, while the frozen array's hole stays undefined.
    const ReceiverKindReadsCase cases[] = {
        {"holes, the end and a sparse table's gaps",
         "function at(a, i) { return a[i]; } var h = {}; function atv(a, i) { h.a = a;"
         " return h.a[i]; } var t = []; t[50] = 'x'; var a = [1, , 3];"
         " for (var i = 0; i < 4; i++) { at(a, 1); at(t, 7); atv(a, 9); }"
         " [at(a, 1), at(a, 3), atv(a, 9), at(t, 7), at(t, 50), at(t, 99), 1 in a].join()",
         "',,,,x,,false'"},
        {"an element and a getter put on the prototypes later",
         "function at(a, i) { return a[i]; } var a = [1, , 3]; for (var i = 0; i < 4; i++)"
         " at(a, 1); Array.prototype[1] = 'p'; Object.prototype[5] = 'o'; var r = [at(a, 1),"
         " at(a, 5), at([], 1)]; Object.defineProperty(Array.prototype, 7, {get: function () {"
         " log.push(this.length); return 'g'; }, configurable: true}); r.push(at(a, 7), at([0], "
         "7));"
         " r.join() + ';' + log.join()",
         "'p,o,p,g,g;3,1'"},
        {"an own getter element, a replaced prototype, frozen holes",
         "function at(a, i) { return a[i]; } var a = [1, 2, 3]; for (var i = 0; i < 4; i++)"
         " at(a, 5); Object.defineProperty(a, 1, {get: function () { return 'own'; }});"
         " var b = Object.setPrototypeOf([, 1], {0: 'q', 4: 'r'}); var f = Object.freeze([, 1]);"
         " [at(a, 1), at(b, 0), at(b, 4), at(f, 0), at(a, 5)].join()",
         "'own,q,r,,'"},
    };
    // The warming loops run before any element is put on a prototype, so the sites have already
    // answered undefined for these very indexes. A site that went on trusting that answer would
    // print empty fields where 'p', 'o' and 'g' are expected.
    test_engine::expect_completions_collecting(kReceiverKindReadsPrelude, cases);
}

// Elements read at a constant index (`v[1]`) at one site, first with the
// site warm on a dense array: the stored element while it is there; a
// hole, the end, a sparse table's gap, an accessor element and receivers of
// other kinds as without the site; indexes that are no array indexes as
// named properties.
TEST(ReceiverKindReadsTest, ArrayElementsAtAConstantIndex) {
    // In the first case cutting the length to 1 removes 'w', and pushing 'p' and 'q' puts them at
    // 1 and 2, so the site reads 'p' and not a left-over value. 4294967295 is one past the largest
    // array index, so it and -1 are stored as named properties, while 4294967294 is a real index
    // that holds nothing: 'neg,big,,7'.
    const ReceiverKindReadsCase cases[] = {
        {"an element written, cut off by the length and pushed again",
         "var a = [1, 2, 3]; warm(at1, a); var r = [at1(a)]; a[1] = 'w'; r.push(at1(a));"
         " a.length = 1; r.push(at1(a)); a.push('p', 'q'); r.push(at1(a)); String(r)",
         "'2,w,,p'"},
        {"a hole read through the prototype's element",
         "var a = [1, , 3]; warm(at1, a); var r = [at1(a)]; Array.prototype[1] = 'proto';"
         " r.push(at1(a), at1([]), at1([0, 'own'])); delete Array.prototype[1]; r.push(at1(a));"
         " String(r)",
         "',proto,proto,own,'"},
        {"an element made a getter",
         "var a = [1, 2]; warm(at1, a); Object.defineProperty(a, 1, {get: function () {"
         " log.push(this.length); return 'g'; }}); var r = [at1(a), at1(a)];"
         " r.join() + ';' + log.join()",
         "'g,g;2,2'"},
        {"a sparse table's gap filled, a frozen array",
         "var a = []; a[70] = 'far'; warm(at1, a); var r = [at1(a)]; a[1] = 'near';"
         " r.push(at1(a)); var f = Object.freeze([0, 'frozen']); warm(at1, f); r.push(at1(f));"
         " String(r)",
         "',near,frozen'"},
        {"indexes below zero and past the last array index",
         "function m(k) { return [k[-1], k[4294967295], k[4294967294], k[0]]; } var a = [7];"
         " a[-1] = 'neg'; a[4294967295] = 'big'; warm(m, a); String(m(a))",
         "'neg,big,,7'"},
        {"an object, a string, a typed array and arguments at the site",
         "var o = {1: 'obj'}; warm(at1, [0, 1]); var r = [at1(o), at1('str'),"
         " at1(new Uint8Array([5, 6]))]; (function () { r.push(at1(arguments)); })('x', 'args');"
         " String(r)",
         "'obj,t,6,args'"},
        {"values of every kind",
         "var a = [0, 1.5, 'two', {}, null]; warm(at1, a); var b = [0, a]; warm(at1, b);"
         " [at1(a), at1(b) === a, at1([undefined, undefined])].join()",
         "'1.5,true,'"},
    };
    // The getter case expects two calls for two reads, each with the array's length 2, so neither
    // the old element 2 nor the first answer may be kept. A stored undefined and a hole both print
    // as an empty field, so the hole case adds a prototype element to tell them apart.
    test_engine::expect_completions_collecting(kReceiverKindReadsPrelude, cases);
}

// Assignments to lastIndex at one site, with the regular expression in a
// local (`put`) and as a computed base (`putv`), strict (`sput`) too: the
// record takes integers while it has no backing object; other values,
// another key and a read-only lastIndex take the full assignment.
TEST(ReceiverKindReadsTest, RegExpLastIndexWrites) {
    // A global match starts at lastIndex, which checks that the number written is the one the
    // matcher uses: 3 on 'aaaaa' matches at 3 and leaves 4. With 4294967295 the start lies past
    // the end of 'aaaa', so exec gives null, printed empty, and resets lastIndex to 0. The
    // read-only cases expect silence in sloppy code, a TypeError in strict code, and the old value
    // in both.
    const ReceiverKindReadsCase cases[] = {
        {"integers written are read and matched from",
         "function put(v, n) { v.lastIndex = n; } var h = {r: /a/g}; function putv(n) { "
         "h.r.lastIndex = n; }"
         "var g = /a/g; for (var i = 0; i < 4; i++) put(g, i); var r = [li(g), "
         "g.exec('aaaaa').index, li(g)];"
         "for (var i = 0; i < 4; i++) putv(i); r.push(li(h.r), h.r.exec('baaa').index, li(h.r)); "
         "String(r)",
         "'3,3,4,3,3,4'"},
        {"other values, then integers again",
         "function put(v, n) { v.lastIndex = n; } var g = /a/g; warm(li, g); put(g, 1); put(g, 2); "
         "var r = [li(g)];"
         "put(g, 1.5); r.push(li(g)); put(g, -1); r.push(li(g)); put(g, 'x'); r.push(li(g)); "
         "put(g, undefined);"
         "r.push(li(g)); put(g, 2); r.push(li(g), g.exec('aaaa').index, li(g)); put(g, 4294967295);"
         "r.push(li(g), g.exec('aaaa'), li(g)); put(g, 4294967294); r.push(li(g)); String(r)",
         "'2,1.5,-1,x,,2,2,3,4294967295,,0,4294967294'"},
        {"read-only lastIndex refuses",
         "function put(v, n) { v.lastIndex = n; } function sput(v, n) { 'use strict'; v.lastIndex "
         "= n; }"
         "var g = /a/g; put(g, 1); sput(g, 2); Object.defineProperty(g, 'lastIndex', {writable: "
         "false}); put(g, 3);"
         "var e; try { sput(g, 4); } catch (x) { e = x.constructor.name; } var f = "
         "Object.freeze(/b/g);"
         "try { sput(f, 1); } catch (x) { e += ',' + x.constructor.name; } li(g) + ',' + e + ',' + "
         "li(f)",
         "'2,TypeError,TypeError,0'"},
        {"another key and a subclass",
         "function put(v, n) { v.lastIndex = n; } function foo(v, n) { v.foo = n; } var g = /a/g;"
         "put(g, 1); foo(g, 5); foo(g, 6); class R extends RegExp {} var k = new R('a', 'g'); "
         "put(k, 2); put(k, 1);"
         "g.foo + ',' + li(g) + ',' + li(k) + ',' + k.exec('aaa').index + ',' + "
         "g.hasOwnProperty('lastIndex')",
         "'6,1,1,1,true'"},
        {"names near lastIndex, long and short, on RegExps without own properties",
         "function p1(v, n) { v.lastIndeX = n; } function p2(v, n) { v.lastInd = n; }"
         "function p3(v, n) { v.lastIndex = n; } var out = [];"
         "for (var i = 0; i < 3; i++) { var a = /a/g, b = /b/g, c = /c/g; p1(a, 7); p2(b, 8);"
         "p3(c, 2); out.push(li(a) + '/' + a.lastIndeX, li(b) + '/' + b.lastInd, li(c)); }"
         "String(out)",
         "'0/7,0/8,2,0/7,0/8,2,0/7,0/8,2'"},
    };
    // The case of near names writes lastIndeX, which differs only in its last letter, and the
    // shorter lastInd. Both must become ordinary properties and leave lastIndex at 0. Each of the
    // three rounds makes new regular expressions, so the warmed sites again meet objects without
    // own properties instead of the ones they changed before.
    test_engine::expect_completions_collecting(kReceiverKindReadsPrelude, cases);
}

}  // namespace
}  // namespace korva::script
