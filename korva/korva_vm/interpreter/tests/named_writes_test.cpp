// Writes of named properties that the plain object store does not answer in
// line: named properties of arrays at one site (through the lookup caches
// of their backing objects and of the array root shape), and writes under
// computed keys, which take the garbage-free [[Set]] (a key the receiver
// lacks and its chain misses is added at once; an own writable data
// property is written in place) or, for a key that code names as a
// property, the key's lookup cache, and `this.p = v` in plain functions,
// which puts through the this value without pushing it. Every case first writes a few times at
// the site (so its cache is filled), then changes something the write
// depends on. The outcome, the setter calls and the errors must be as
// without these paths, also with a collection at every safepoint (which
// renumbers the objects and the keys the caches hold).
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

// `put` writes `r.pos` with `r` in a local, `putv` through a computed base,
// `sput` in strict code; `fresh` makes `n` new arrays through `put`; `show`
// lists an object's own keys with their values and attributes.
constexpr const char* kNamedWritesPrelude =
    "function put(r, v) { r.pos = v; } var h = {}; function putv(r, v) { h.r = r; h.r.pos = v; }"
    "function sput(r, v) { 'use strict'; r.pos = v; }"
    "function fresh(n) { var out = []; for (var i = 0; i < n; i++) { var a = [i]; put(a, i);"
    " out.push(a); } return out; }"
    "function show(o) { return Object.getOwnPropertyNames(o).map(function (k) {"
    " var d = Object.getOwnPropertyDescriptor(o, k); return k + '=' + d.value +"
    " (d.writable ? 'w' : '') + (d.enumerable ? 'e' : '') + (d.configurable ? 'c' : ''); }).join(' "
    "'); }"
    "function kput(o, k, v) { o[k] = v; } function skput(o, k, v) { 'use strict'; o[k] = v; }"
    "function fails(f) { try { f(); return 'no error'; } catch (e) { return e.constructor.name; } }"
    "var log = [];";

using NamedWritesCase = test_engine::NamedCase;

// `put` holds a single `r.pos = v`, so a `fresh(4)` ahead of `put(a, 1)` sends four ordinary
// arrays through the very site that then meets the changed prototype or array. That order matters:
// with the change made first, the case would test a first write and not one whose cached answer
// has gone out of date. `putv` and `sput` contain sites of their own, which `fresh` does not
// visit, so they check the same rule from sites without that history. A helper with the same text
// as `put` would not do in its place, as it would be another site.
TEST(NamedWritesTest, ArraysTakeNamedPropertiesAtOneSite) {
    // A row holds a title, the script and the text its last expression must give. `show` lists
    // integer keys first and then names in creation order, so "length", which an array has from
    // the start, comes before "pos". In the row on lengths, `fresh(4)[3]` is [3] with pos 3; the
    // push makes [3,4,5,6], the length write leaves [3,4], and writing index 1 gives '3,x' with
    // length 2 and pos still 3. Where Array.prototype is the receiver, the last slot is empty
    // because the deleted key reads as undefined, which String of an array writes as nothing.
    const NamedWritesCase cases[] = {
        {"new arrays gain the key as a plain own property after their elements",
         "var all = fresh(5); all.map(show).join(' | ') + ' / ' + Object.keys(all[4]) + ' / ' +"
         " all[4].length",
         "'0=0wec length=1w pos=0wec | 0=1wec length=1w pos=1wec | 0=2wec length=1w pos=2wec | "
         "0=3wec length=1w pos=3wec | 0=4wec length=1w pos=4wec / 0,pos / 1'"},
        {"a second write overwrites, a computed base and other keys too",
         "var a = fresh(4)[3]; put(a, 'x'); putv(a, 'y'); var b = []; b.end = 1; putv(b, 2);"
         " putv(b, 3); show(a) + ' | ' + show(b)",
         "'0=3wec length=1w pos=ywec | length=0w end=1wec pos=3wec'"},
        {"a setter later put on Array.prototype is called and adds nothing",
         "fresh(4); Object.defineProperty(Array.prototype, 'pos', {set: function (v) {"
         " log.push(Array.isArray(this) + ':' + v); }, configurable: true}); var a = [];"
         " put(a, 1); putv(a, 2); sput(a, 3); log.join(' ') + ' / ' + a.hasOwnProperty('pos')",
         "'true:1 true:2 true:3 / false'"},
        {"a setter on Object.prototype, reached through Array.prototype",
         "fresh(4); Object.defineProperty(Object.prototype, 'pos', {set: function (v) {"
         " log.push(v); }, configurable: true}); var a = []; put(a, 5); log.join() + ',' +"
         " a.hasOwnProperty('pos') + ',' + fresh(1)[0].hasOwnProperty('pos')",
         "'5,false,false'"},
        {"a read-only inherited key refuses the write, in strict code with a TypeError",
         "fresh(4); Object.defineProperty(Array.prototype, 'pos', {value: 'p', writable: false,"
         " configurable: true}); var a = []; put(a, 1); var e = fails(function () { sput(a, 2); });"
         " a.pos + ',' + a.hasOwnProperty('pos') + ',' + e",
         "'p,false,TypeError'"},
        {"an inherited writable data property is shadowed",
         "fresh(4); Array.prototype.pos = 'p'; var a = []; put(a, 1); var b = []; putv(b, 2);"
         " a.pos + ',' + b.pos + ',' + [].pos + ',' + show(a)",
         "'1,2,p,length=0w pos=1wec'"},
        {"arrays that may not be extended, frozen and with a read-only own key",
         "fresh(4); var a = Object.preventExtensions([]); put(a, 1);"
         " var e1 = fails(function () { sput(a, 1); }); var b = fresh(1)[0]; Object.freeze(b);"
         " put(b, 9); var e2 = fails(function () { sput(b, 9); }); var c = fresh(1)[0];"
         " Object.defineProperty(c, 'pos', {writable: false}); put(c, 7);"
         " [a.hasOwnProperty('pos'), e1, b.pos, e2, c.pos].join()",
         "'false,TypeError,0,TypeError,0'"},
        {"an array whose prototype is replaced",
         "fresh(4); var p = {set pos(v) { log.push('set ' + v); }}; var a = "
         "Object.setPrototypeOf([],"
         " p); put(a, 1); var b = Object.setPrototypeOf([], {}); put(b, 2);"
         " log.join() + ',' + a.hasOwnProperty('pos') + ',' + b.pos",
         "'set 1,false,2'"},
        {"arrays and plain objects take turns at the site",
         "var out = []; for (var i = 0; i < 6; i++) { var o = i % 2 ? {k: i} : [i]; put(o, i * 10);"
         " out.push(show(o)); } out.join(' | ')",
         "'0=0wec length=1w pos=0wec | k=1wec pos=10wec | 0=2wec length=1w pos=20wec | "
         "k=3wec pos=30wec | 0=4wec length=1w pos=40wec | k=5wec pos=50wec'"},
        {"Array.prototype itself as the receiver",
         "fresh(4); put(Array.prototype, 'mine'); var r = [[].pos, fresh(1)[0].pos];"
         " delete Array.prototype.pos; r.push([].pos); String(r)",
         "'mine,0,'"},
        {"length and indexes keep the array's own rules",
         "function len(r, v) { r.length = v; } function one(r, v) { r[1] = v; } var a = "
         "fresh(4)[3];"
         " a.push(4, 5, 6); len(a, 2); len(a, 2); var e = fails(function () { len([], -1); });"
         " one(a, 'x'); String(a) + ',' + a.length + ',' + e + ',' + a.pos",
         "'3,x,2,RangeError,3'"},
    };
    // The rows change shared state and mostly leave it so: one leaves a setter for "pos" on
    // Array.prototype, another a read-only value there, and several push to `log`. Their expected
    // texts hold only when a row starts from unchanged built-in prototypes and an empty `log`. The
    // row with a setter on Object.prototype shows this, as it expects exactly '5' from `log` and
    // would fail with entries left by the row before it. A new row may therefore leave such
    // changes behind, but must not count on anything an earlier row has set up.
    test_engine::expect_completions_collecting(kNamedWritesPrelude, cases);
}

// Arrays that already have named properties (a backing object) take
// further ones at a site as plain objects do, through the site's memo: in
// place, or added by the transition the site took for an earlier array.
// `two` makes `n` arrays with "pos" and then "end" written at two sites.
constexpr const char* kBackedArraysPrelude =
    "function putEnd(r, v) { r.end = v; } function sputEnd(r, v) { 'use strict'; r.end = v; }"
    "function two(n) { var out = []; for (var i = 0; i < n; i++) { var a = [i]; put(a, i);"
    " putEnd(a, -i); out.push(a); } return out; }";

// The hand-made arrays in these rows get `put(a, 1)` before the step under test, because "end"
// must be written to an array that already has a named property; without it `putEnd` would meet an
// array without one, which the test above covers. The change then comes between the two writes or
// after both, as the rule needs. With `preventExtensions` after `put`, "pos" exists and "end" is
// refused, so [1] shows as '0=1wec length=1w pos=1wec'. Sealing instead drops the c from 0 and
// "pos" but keeps them writable, and freezing drops the w too.
TEST(NamedWritesTest, ArraysWithNamedPropertiesTakeMoreThroughTheSiteMemo) {
    // `two` stores i in "pos" and -i in "end", so a value that went to the wrong array or key
    // shows. In the last row 300 arrays add i - (-i) = 2i each, and twice the sum of 0 to 299 is 2
    // * 44850 = 89700. For i = 0 the stored -0 prints as '0'. In the row with turns, i = 2 gives a
    // plain object with k and q2, whose "end" is first -2 and then 4, hence 'kq2posend:2:4'. In
    // the accessor row all[1] keeps -1, since `putEnd` is sloppy and the refusal is silent there.
    const NamedWritesCase cases[] = {
        {"keys added after the first one, then overwritten in place",
         "var all = two(5); for (var i = 0; i < 5; i++) putEnd(all[i], 'e' + i);"
         " all.map(show).join(' | ') + ' / ' + all[4].length",
         "'0=0wec length=1w pos=0wec end=e0wec | 0=1wec length=1w pos=1wec end=e1wec | "
         "0=2wec length=1w pos=2wec end=e2wec | 0=3wec length=1w pos=3wec end=e3wec | "
         "0=4wec length=1w pos=4wec end=e4wec / 1'"},
        {"arrays that may not be extended, sealed and frozen ones, after the memo is made",
         "two(4); var n = [1]; put(n, 1); Object.preventExtensions(n); putEnd(n, 2);"
         " var e1 = fails(function () { sputEnd(n, 3); }); var s = [2]; put(s, 1);"
         " Object.seal(s); putEnd(s, 4); var f = two(1)[0]; Object.freeze(f); putEnd(f, 5);"
         " var e2 = fails(function () { sputEnd(f, 6); });"
         " [show(n), e1, show(s), show(f), e2].join(' | ')",
         "'0=1wec length=1w pos=1wec | TypeError | 0=2we length=1w pos=1we | "
         "0=0e length=1 pos=0e end=0e | TypeError'"},
        {"an own key made read-only or an accessor after the memo is made",
         "var all = two(4); Object.defineProperty(all[1], 'end', {writable: false});"
         " Object.defineProperty(all[2], 'end', {get: function () { return 'g'; },"
         " set: function (v) { log.push('set ' + v); }}); for (var i = 0; i < 4; i++)"
         " putEnd(all[i], 'x' + i); var e = fails(function () { sputEnd(all[1], 1); });"
         " [all[0].end, all[1].end, all[2].end, all[3].end, log.join(), e].join()",
         "'x0,-1,g,x3,set x2,TypeError'"},
        {"a setter or a read-only key put on Array.prototype after the memo is made",
         "two(4); Object.defineProperty(Array.prototype, 'end', {set: function (v) {"
         " log.push(v); }, get: function () { return 'p'; }, configurable: true}); var a = [1];"
         " put(a, 1); putEnd(a, 2); sputEnd(a, 3); var r1 = a.end + ',' + a.hasOwnProperty('end');"
         " delete Array.prototype.end; Object.defineProperty(Array.prototype, 'end',"
         " {value: 'ro', writable: false, configurable: true}); var b = [2]; put(b, 1);"
         " putEnd(b, 4); var e = fails(function () { sputEnd(b, 5); });"
         " var r2 = b.end + ',' + b.hasOwnProperty('end'); delete Array.prototype.end;"
         " [r1, log.join(), r2, e, two(1)[0].end].join()",
         "'p,false,2,3,ro,false,TypeError,0'"},
        {"an array whose prototype is replaced after it has named properties",
         "two(4); var a = [1]; put(a, 1); Object.setPrototypeOf(a, {set end(v) {"
         " log.push('set ' + v); }}); putEnd(a, 2); var b = [2]; put(b, 1);"
         " Object.setPrototypeOf(b, {}); putEnd(b, 3);"
         " [log.join(), a.hasOwnProperty('end'), b.end].join()",
         "'set 2,false,3'"},
        {"arrays, plain objects and nodes of many shapes take turns at the sites",
         "var out = []; for (var i = 0; i < 12; i++) { var o = i % 3 == 0 ? [i] : {k: i};"
         " if (i % 3 == 2) o['q' + i] = i; put(o, i); putEnd(o, -i); putEnd(o, i * 2);"
         " out.push(Object.keys(o).join('') + ':' + o.pos + ':' + o.end); } out.join(' ')",
         "'0posend:0:0 kposend:1:2 kq2posend:2:4 0posend:3:6 kposend:4:8 kq5posend:5:10 "
         "0posend:6:12 kposend:7:14 kq8posend:8:16 0posend:9:18 kposend:10:20 "
         "kq11posend:11:22'"},
        {"Array.prototype, an array of named properties of its own, as the receiver",
         "function end(r) { return r.end; } two(4); var r = [end([]), end(two(1)[0])];"
         " putEnd(Array.prototype, 'mine'); r.push(end([]), end(two(1)[0]),"
         " end(Object.create([]))); delete Array.prototype.end; r.push(end([])); String(r)",
         "',0,mine,0,mine,'"},
        {"an array subclass, and many arrays of one shape",
         "class L extends Array {} var l = new L(); put(l, 3); putEnd(l, 4); var sum = 0;"
         " var all = two(300); for (var i = 0; i < 300; i++) sum += all[i].pos - all[i].end;"
         " [l.pos, l.end, l.length, Object.keys(l).join(''), sum].join()",
         "'3,4,0,posend,89700'"},
    };
    // The first prelude is turned into a std::string because `+` does not join two `const char*`
    // values. The texts meet without a separator, which works as the first one ends with the
    // complete statement `var log = [];`. `two` calls `put` from the first prelude, so both must
    // be loaded for these rows, and the arrays then gain "pos" at the `put` site and "end" at the
    // `putEnd` site. Sharing `put` also lets `two` and the hand-made arrays pass through the same
    // two sites, on which the rows with later changes depend.
    test_engine::expect_completions_collecting(
        std::string(kNamedWritesPrelude) + kBackedArraysPrelude, cases);
}

// `kput` and `skput` differ only in strictness, which is how a row tells a refused write from one
// that was done: after a refusal the sloppy form returns quietly and the old value must still be
// there, while the strict form must throw. `fails` reports just the name of the error's
// constructor, so the row on messages catches the errors itself. There the key is an object whose
// toString makes twenty objects before it returns the name; the converted key must outlive any
// collection in between, both for the write and for the message that quotes it.
TEST(NamedWritesTest, ComputedKeysAddAndOverwriteAsTheFullSetDoes) {
    // In the typed array row, key 1 is a valid index of the four-element array on the chain, so
    // the write goes on and adds 1 to `o`. 10, '-0' and '1.5' are numeric keys that are no valid
    // index; the typed array ends those writes and nothing is added. 'x' is not numeric and is
    // added as usual, which leaves '1,x' and element 1 of the typed array at 0. In the last row
    // `arguments` is mapped, so writing index 0 changes x to 'a0', while `super.q = 1` puts q on
    // the instance and not on B.prototype.
    const NamedWritesCase cases[] = {
        {"keys added to fresh objects, integers before strings, then overwritten",
         "var o = {b: 1}; kput(o, 'c', 2); kput(o, 3, 'i'); kput(o, 'b', 4); kput(o, 'c', 5);"
         " var n = Object.create(null); kput(n, 'x', 1); kput(n, 'x', 2); show(o) + ' | ' + "
         "show(n)",
         "'3=iwec b=4wec c=5wec | x=2wec'"},
        {"a setter on the chain is called with the receiver; nothing is added",
         "var p = {set k(v) { log.push(this.id + ':' + v); }}; var o = Object.create(p); o.id = "
         "'o';"
         " kput(o, 'k', 1); Object.defineProperty(Object.prototype, 'z', {set: function (v) {"
         " log.push('z' + v); }, configurable: true}); kput({}, 'z', 2); skput(o, 'z', 3);"
         " log.join() + ',' + o.hasOwnProperty('k') + ',' + o.hasOwnProperty('z')",
         "'o:1,z2,z3,false,false'"},
        {"a read-only key on the chain, an object that may not be extended",
         "var p = Object.defineProperty({}, 'k', {value: 'p'}); var o = Object.create(p);"
         " kput(o, 'k', 1); var e1 = fails(function () { skput(o, 'k', 2); });"
         " var f = Object.preventExtensions({a: 1}); kput(f, 'b', 1); kput(f, 'a', 2);"
         " var e2 = fails(function () { skput(f, 'b', 1); }); var s = Object.seal({a: 1});"
         " kput(s, 'a', 3); [o.k, o.hasOwnProperty('k'), e1, f.b, f.a, e2, s.a].join()",
         "'p,false,TypeError,,2,TypeError,3'"},
        {"own read-only and accessor properties",
         "var o = Object.defineProperty({}, 'r', {value: 1, enumerable: true});"
         " Object.defineProperty(o, 'g', {get: function () { return 'g'; }, set: function (v) {"
         " log.push('set ' + v); }}); kput(o, 'r', 2); kput(o, 'g', 3);"
         " var e = fails(function () { skput(o, 'r', 4); }); var fz = Object.freeze({q: 1});"
         " kput(fz, 'q', 2); [o.r, o.g, log.join(), e, fz.q].join()",
         "'1,g,set 3,TypeError,1'"},
        {"a typed array on the chain answers its numeric keys",
         "var o = Object.setPrototypeOf({}, new Int8Array(4)); kput(o, 1, 5); kput(o, 10, 6);"
         " kput(o, '-0', 7); kput(o, '1.5', 8); kput(o, 'x', 9);"
         " Object.getOwnPropertyNames(o).join() + ',' + Object.getPrototypeOf(o)[1]",
         "'1,x,0'"},
        {"arrays under computed keys: names, indexes past the end, an inherited setter",
         "var a = [1]; kput(a, 'name', 'n'); kput(a, 3, 'd'); kput(a, 'name', 'm');"
         " Object.defineProperty(Array.prototype, 'w', {set: function (v) { log.push(v); },"
         " configurable: true}); kput(a, 'w', 'set'); show(a) + ' / ' + log.join()",
         "'0=1wec 3=dwec length=4w name=mwec / set'"},
        {"a refused strict write names the key and the object, a converted key too",
         "var f = Object.freeze({a: 1, 'a longer key': [2]}); var k = {toString: function () {"
         " for (var i = 0; i < 20; i++) log.push({i: i}); return 'a longer key'; }};"
         " var m = []; try { skput(f, 'a', 2); } catch (e) { m.push(e.message); }"
         " try { skput(f, k, 2); } catch (e) { m.push(e.message); }"
         " try { skput(Object.freeze([1]), 0, 3); } catch (e) { m.push(e.message); } m.join(' | ')",
         "'Could not set property 'a' of [object Object]. | Could not set property "
         "'a longer key' of [object Object]. | Could not set property '0' of [object Array].'"},
        {"arguments objects and super properties",
         "function f(x) { kput(arguments, 0, 'a0'); kput(arguments, 3, 'a3'); return x + ','"
         " + arguments.length + ',' + arguments[3]; }"
         " class B { } class C extends B { m() { super.q = 1; return this.hasOwnProperty('q') +"
         " ',' + B.prototype.hasOwnProperty('q'); } }"
         " f('x') + ',' + new C().m()",
         "'a0,1,a3,true,false'"},
    };
    // The first prelude is enough here, as it defines `kput` and `skput`. The expected texts are
    // the printed form of a string and not script source: the outer single quotes belong to the
    // text, and quotes inside are not escaped, as the row with 'Could not set property 'a' of
    // [object Object].' shows. Where a result is joined with commas, a property that is missing
    // leaves an empty place, so ',,' in the row with `preventExtensions` means that f.b is
    // undefined and must not be taken for a slip in the text.
    test_engine::expect_completions_collecting(kNamedWritesPrelude, cases);
}

// `a.length = n` at a named site: a valid Integer length over a writable
// "length" and plain elements is set at once (shrinking or growing), and
// everything else takes the full assignment; the outcome must be
// ArraySetLength's either way.
constexpr const char* kLengthWritesPrelude =
    "function len(a, n) { a.length = n; } function slen(a, n) { 'use strict'; a.length = n; }"
    "function keptlen(a, n) { return a.length = n; }";

// Two kinds of error have to be kept apart. A value that is no valid length throws a RangeError
// from sloppy `len` as well, since setting the length itself throws it; a refused write is silent
// in `len` and a TypeError only in `slen`. A read-only length refuses even its present value, so
// `slen(r, 3)` on a length of 3 throws: writability is looked at before the values are compared. A
// shortcut that skips writes which change nothing would break that row. `keptlen` answers the
// assigned value and not the resulting length, so it gives 0 for a frozen array.
TEST(NamedWritesTest, LengthWritesOfArraysSetTheirLength) {
    // Shrinking deletes from the top index down and stops at an element that cannot be deleted,
    // leaving the length one past it: with index 1 fixed, `len(a, 0)` ends at 2, and with index 2
    // fixed, `slen(s, 1)` ends at 3 and throws. Growing adds holes and does not bring back
    // elements, so lengths 1 to 4 set in turn on [1,2,3] give '1,,,'. The object with a valueOf
    // logs 'v' twice because ArraySetLength converts its value twice. A setter for "length" on a
    // prototype stays silent, since an array's own "length" is found first.
    const NamedWritesCase cases[] = {
        {"shorter, longer and the same length over plain elements",
         "var a = [1, 2, 3, 4, 5]; len(a, 2); var b = [1, 2]; len(b, 4); var c = [7]; "
         "len(c, 1); var d = [1, 2, 3]; len(d, 0); [show(a), show(b), show(c), show(d), "
         "3 in b, b[3]].join(' | ')",
         "'0=1wec 1=2wec length=2w | 0=1wec 1=2wec length=4w | 0=7wec length=1w | "
         "length=0w | false | '"},
        {"lengths set in turn, and the kept form's answer",
         "var a = [1, 2, 3]; for (var i = 0; i < 4; i++) len(a, i + 1); var r = "
         "[a.length, String(a)]; var z = [1, 2, 3]; var k = [keptlen(z, 1), keptlen(z, "
         "5), z.length, keptlen(Object.freeze([1, 2]), 0)]; [r.join(), k.join()].join(' "
         "| ')",
         "'4,1,,, | 1,5,5,0'"},
        {"a frozen array and a read-only length, in strict code with a TypeError",
         "var f = Object.freeze([1, 2, 3]); len(f, 1); var e1 = fails(function () { "
         "slen(f, 1); }); var r = Object.defineProperty([1, 2, 3], 'length', {writable: "
         "false}); len(r, 5); var e2 = fails(function () { slen(r, 0); }); var e3 = "
         "fails(function () { slen(r, 3); }); [f.length, e1, r.length, e2, e3].join()",
         "'3,TypeError,3,TypeError,TypeError'"},
        {"a non-configurable element stops the shrink; a sparse array",
         "var a = [1, 2, 3, 4]; Object.defineProperty(a, 1, {value: 'x', configurable: "
         "false}); len(a, 0); var s = [1, 2, 3, 4]; Object.defineProperty(s, 2, {value: "
         "'y', configurable: false}); var e = fails(function () { slen(s, 1); }); var h "
         "= []; h[100000] = 'far'; len(h, 5); [a.length, String(a), s.length, String(s), "
         "e, h.length, 100000 in h].join(' | ')",
         "'2 | 1,x | 3 | 1,2,y | TypeError | 5 | false'"},
        {"values that are no valid length, and those that convert",
         "var a = [1, 2, 3]; var e1 = fails(function () { len(a, -1); }); var e2 = "
         "fails(function () { len(a, 1.5); }); len(a, '2'); var b = [1, 2, 3]; len(b, "
         "2.0); var c = [1, 2]; len(c, {valueOf: function () { log.push('v'); return 1; "
         "}}); var d = []; len(d, 4294967295); var e3 = fails(function () { len([], "
         "4294967296); }); [e1, e2, a.length, b.length, c.length, log.join(), d.length, "
         "e3].join()",
         "'RangeError,RangeError,2,2,1,v,v,4294967295,RangeError'"},
        // An array of a length set near 2^32 has no elements and stays
        // plain: a length past 2^32 - 1 is still a RangeError.
        {"lengths past 2^32 - 1 near the largest",
         "var d = []; len(d, 4294967295); var e1 = fails(function () { len(d, 4294967296); });"
         " var f = [1, 2]; len(f, 4294967290); var e2 = fails(function () { slen(f, 4294967297); "
         "}); [e1, d.length, e2, f.length, f[1]].join()",
         "'RangeError,4294967295,RangeError,4294967290,2'"},
        {"growth past what needs no heap-limit check",
         "var a = []; len(a, 5000); var b = [1]; len(b, 4097); var c = [1, 2]; len(c, "
         "4098); a.push('p'); [a.length, a[5000], b.length, c.length, 4096 in b].join()",
         "'5001,p,4097,4098,false'"},
        {"an object whose prototype is an array, an array whose prototype has a setter",
         "var p = [1, 2, 3]; var o = Object.create(p); len(o, 1); var q = []; "
         "Object.setPrototypeOf(q, {set length(v) { log.push('set ' + v); }}); len(q, "
         "3); [p.length, o.length, show(o), q.length, log.join()].join(' | ')",
         "'3 | 1 | length=1wec | 3 | '"},
        {"pushes after each shrink",
         "var arrs = []; for (var i = 0; i < 6; i++) { var a = [0, 1, 2, 3, 4, 5, 6, 7]; "
         "len(a, i); a.push('x'); arrs.push(String(a) + ':' + a.length); } arrs.join(' "
         "')",
         "'x:1 0,x:2 0,1,x:3 0,1,2,x:4 0,1,2,3,x:5 0,1,2,3,4,x:6'"},
    };
    // The second prelude adds just the three length functions, while `show`, `fails` and `log`
    // come from the first, so neither is enough alone. As `len` is one site for a whole row, a row
    // can send arrays, an array-backed object or values of other types through it in turn. The
    // last row checks that the array is still usable after a shrink: `push` must write at the new
    // length, so for i = 2 the array [0,1] becomes '0,1,x' with length 3, and none of the old
    // elements above it may show up again.
    test_engine::expect_completions_collecting(
        std::string(kNamedWritesPrelude) + kLengthWritesPrelude, cases);
}

// `copy` adds a source's keys to a target under computed keys, as a
// library's clone does; `named` has made the lookup caches of those keys
// (code names them as properties), through which such writes then go.
constexpr const char* kKeyedCopiesPrelude =
    "function named(o) { return [o.pos, o.end, o.flags, o.kind]; } named({});"
    "function copy(s, d) { for (var k in s) d[k] = s[k]; return d; }"
    "function kept(o, k, v) { return o[k] = v; }"
    "function copies(n, make) { var out = []; for (var i = 0; i < n; i++) out.push(copy({pos: "
    "i, end: i + 1, flags: 0, kind: 'k' + i}, make ? make() : {})); return out; }";

// The rows first run `copies` so that pos, end, flags and kind have been added through the one
// `d[k] = s[k]` in `copy`, and then change the prototype or the target. Later writes may come from
// `kput`, `skput` or `kept`, which are other sites but use the same keys, so an answer cached for
// a key has to notice the change wherever the write stands. `make` supplies the target; with
// `Object.create(p)` the new objects share one prototype, and that lets a single change to p
// affect every copy made afterwards.
TEST(NamedWritesTest, ComputedKeysThatCodeNamesGoThroughTheirCaches) {
    // Keys are copied in source order, and the setter row depends on it: "flags" comes before
    // "kind", so `this.kind` is undefined while the copies are made and 'k0' when `skput` writes 7
    // later. In the row with integer keys, 7 and 12345678 are array indexes and come first; '-0'
    // and '01' are not canonical, and 4294967295 is 2^32 - 1, one past the largest index, so these
    // stay in creation order. In the last row i = 34 is even, leaves 1 modulo 3 and 4 modulo 5, so
    // it has no "end": 'posflagskind:34'.
    const NamedWritesCase cases[] = {
        {"copies into fresh objects keep the source's order; another order makes other shapes",
         "copies(5).map(show).join(' | ') + ' / ' + show(copy({kind: 1, pos: 2}, {}))",
         "'pos=0wec end=1wec flags=0wec kind=k0wec | pos=1wec end=2wec flags=0wec "
         "kind=k1wec | pos=2wec end=3wec flags=0wec kind=k2wec | pos=3wec end=4wec "
         "flags=0wec kind=k3wec | pos=4wec end=5wec flags=0wec kind=k4wec / kind=1wec "
         "pos=2wec'"},
        {"a setter put on the prototype after the copies is called; once deleted, copies add again",
         "var p = {}; var a = copies(4, function () { return Object.create(p); }); "
         "Object.defineProperty(p, 'flags', {set: function (v) { log.push(this.kind + "
         "':' + v); }, configurable: true}); var b = copies(2, function () { return "
         "Object.create(p); }); skput(b[0], 'flags', 7); delete p.flags; var c = "
         "copies(1, function () { return Object.create(p); }); [show(a[3]), show(b[1]), "
         "show(c[0]), log.join(' ')].join(' | ')",
         "'pos=3wec end=4wec flags=0wec kind=k3wec | pos=1wec end=2wec kind=k1wec | "
         "pos=0wec end=1wec flags=0wec kind=k0wec | undefined:0 undefined:0 k0:7'"},
        {"a read-only key put on the prototype after the copies refuses, in strict code with a "
         "TypeError",
         "var p = {}; copies(4, function () { return Object.create(p); }); "
         "Object.defineProperty(p, 'end', {value: 'p', writable: false}); var o = "
         "copies(1, function () { return Object.create(p); })[0]; var e = fails(function "
         "() { skput(Object.create(p), 'end', 1); }); [show(o), o.end, e].join(' | ')",
         "'pos=0wec flags=0wec kind=k0wec | p | TypeError'"},
        {"an inherited writable data property is shadowed, the prototype keeps its own",
         "var p = {pos: 'p'}; var o = copies(3, function () { return Object.create(p); "
         "})[2]; kput(o, 'kind', 'again'); [show(o), show(p)].join(' | ')",
         "'pos=2wec end=3wec flags=0wec kind=againwec | pos=pwec'"},
        {"targets that may not be extended, sealed and frozen ones, after the copies",
         "copies(4); var n = copies(1, function () { return "
         "Object.preventExtensions({}); })[0]; var e1 = fails(function () { "
         "skput(Object.preventExtensions({}), 'pos', 1); }); var s = copies(1, function "
         "() { return Object.seal({pos: 'x', end: 'y'}); })[0]; var f = "
         "Object.freeze({pos: 1}); kput(f, 'pos', 2); kput(f, 'end', 3); var e2 = "
         "fails(function () { skput(f, 'kind', 4); }); [show(n), e1, show(s), show(f), "
         "e2].join(' | ')",
         "' | TypeError | pos=0we end=1we | pos=1e | TypeError'"},
        {"a proxy on the chain has its set trap called with every key",
         "var o = copies(4)[3]; var t = copies(1, function () { return "
         "Object.setPrototypeOf({}, new Proxy({}, {set: function (tg, k, v, r) { "
         "log.push(k + '=' + v); return true; }})); })[0]; [show(t), log.join(' "
         "')].join(' | ')",
         "' | pos=0 end=1 flags=0 kind=k0'"},
        {"the kept form answers the value, also where the write is refused",
         "copies(3); var o = {}; var r = [kept(o, 'pos', 1), kept(o, 'end', 'e'), "
         "kept(o, 'pos', 3), kept(Object.freeze({}), 'kind', 4)]; [r.join(), "
         "show(o)].join(' | ')",
         "'1,e,3,4 | pos=3wec end=ewec'"},
        {"integer keys, canonical or not, short and long, keep their own order",
         "copies(3); var o = {pos: 0}; kput(o, '7', 'a'); kput(o, '12345678', 'b'); "
         "kput(o, '-0', 'c'); kput(o, '01', 'd'); kput(o, 'end', 'e'); kput(o, "
         "'4294967295', 'f'); Object.keys(o).join()",
         "'7,12345678,pos,-0,01,end,4294967295'"},
        {"an own accessor of the target is called, not replaced",
         "copies(3); var o = {}; Object.defineProperty(o, 'pos', {get: function () { "
         "return 'g'; }, set: function (v) { log.push('set ' + v); }, configurable: "
         "true}); copy({pos: 1, end: 2}, o); kput(o, 'pos', 3); "
         "[show(o).replace(/undefined/g, 'u'), o.pos, log.join(' ')].join(' | ')",
         "'pos=uc end=2wec | g | set 1 set 3'"},
        {"sources of several shapes copied in turn",
         "var all = []; for (var i = 0; i < 40; i++) { var s = {}; s['pos'] = i; if (i % "
         "2) s.end = i; if (i % 3) s.flags = i; if (i % 5) s.kind = i; all.push(copy(s, "
         "{})); } all.map(function (o) { return Object.keys(o).join('') + ':' + o.pos; "
         "}).slice(-7).join(' ')",
         "'posendkind:33 posflagskind:34 posendflags:35 poskind:36 posendflagskind:37 "
         "posflagskind:38 posendkind:39'"},
    };
    // This prelude does more than define functions: it ends its first line with the call
    // `named({})`, which has to run before a row so that the four keys have been read by name. In
    // the two preludes "end", "flags" and "kind" are read with a dot only inside `named`, while
    // "pos" is also written that way by `put`. Anyone who adds a key to `copies` and wants it to
    // take the same path should add it to `named` too; otherwise its computed writes may go the
    // general way and still give the right text.
    test_engine::expect_completions_collecting(
        std::string(kNamedWritesPrelude) + kKeyedCopiesPrelude, cases);
}

// `this.p = v` in a function whose this binding is bound from its call on
// puts through the this value once `v` is computed: in place, by an
// addition, through a setter the cache finds, or out of line for every
// other receiver. What it does, and the order of its errors, must be those
// of the general sequence that pushes `this` first; a derived constructor
// and its arrows, whose `this` may not be bound yet, keep that sequence.
TEST(NamedWritesTest, ThisStoresPutThroughTheThisValue) {
    // The `log.push` inside an assigned value shows when the value is computed. In `s` the log
    // must hold 'v1 v2 v3' although all three writes throw, so the refusal comes after the value.
    // In a derived constructor it is the reverse: before `super()` the arrow fails on reading
    // `this`, so 'ReferenceError' is logged without an 'x' ahead of it, and 'early' must not
    // appear at all. In the row with three shapes `bump` runs twice on each receiver, taking n
    // from 0, 10 and 100 to 2, 12 and 102.
    const NamedWritesCase cases[] = {
        {"constructors and methods write their own keys, again and again",
         "function P(x, y) { this.x = x; this.y = y; } P.prototype.move = function (d) { "
         "this.x = this.x + d; this.z = d; }; var ps = []; for (var i = 0; i < 5; i++) { var "
         "p = new P(i, -i); p.move(10); p.move(1); ps.push(p); } ps.map(show).join(' | ')",
         "'x=11wec y=0wec z=1wec | x=12wec y=-1wec z=1wec | x=13wec y=-2wec z=1wec | x=14wec "
         "y=-3wec z=1wec | x=15wec y=-4wec z=1wec'"},
        {"a setter on the prototype, met at a site that first added the key",
         "function Q() {} Q.prototype.set = function (v) { this.s = v; }; var a = new Q(); "
         "a.set(1); a.set(2); Object.defineProperty(Q.prototype, 's', {set: function (v) { "
         "log.push(this === b ? 'b' + v : '?'); }, get: function () { return 'g'; }, "
         "configurable: true}); var b = new Q(); for (var i = 0; i < 3; i++) b.set(i); [a.s, "
         "b.s, b.hasOwnProperty('s'), log.join(' ')].join()",
         "'2,g,false,b0 b1 b2'"},
        {"a read-only default, a setter that throws, a getter without a setter",
         "function R() {} R.prototype.w = function (v) { this.k = v; }; R.prototype.sw = "
         "function (v) { 'use strict'; this.k = v; }; Object.defineProperty(R.prototype, 'k', "
         "{value: 0, writable: false}); var r = new R(); for (var i = 0; i < 3; i++) r.w(i); "
         "var e1 = fails(function () { r.sw(5); }); function T() {} T.prototype.w = function "
         "(v) { this.t = v; }; Object.defineProperty(T.prototype, 't', {set: function (v) { "
         "throw new RangeError('no ' + v); }}); var t = new T(); var m = []; for (var i = 0; "
         "i < 2; i++) { try { t.w(i); } catch (e) { m.push(e.message); } } function G() {} "
         "G.prototype.sw = function (v) { 'use strict'; this.g = v; }; "
         "Object.defineProperty(G.prototype, 'g', {get: function () { return 1; }}); var e2 = "
         "fails(function () { new G().sw(2); }); [r.k, r.hasOwnProperty('k'), e1, m.join(' "
         "'), e2].join()",
         "'0,false,TypeError,no 0 no 1,TypeError'"},
        {"frozen and non-extensible receivers",
         "function F() {} F.prototype.w = function (v) { this.a = v; }; F.prototype.sw = "
         "function (v) { 'use strict'; this.a = v; }; var fs = []; for (var i = 0; i < 4; "
         "i++) { var o = new F(); o.w(i); fs.push(o); } Object.freeze(fs[1]); fs[1].w(9); var "
         "e1 = fails(function () { fs[1].sw(9); }); var n = Object.preventExtensions(new "
         "F()); n.w(3); var e2 = fails(function () { n.sw(3); }); [fs[0].a, fs[1].a, e1, n.a, "
         "n.hasOwnProperty('a'), e2].join()",
         "'0,1,TypeError,,false,TypeError'"},
        {"a missing or primitive this: the value first, then the refusal or a wrapper",
         "function s(v) { 'use strict'; this.p = (log.push('v' + v), v); } function l(v) { "
         "this.p = v; return typeof this; } var e1 = fails(function () { s(1); }); var e2 = "
         "fails(function () { s.call(5, 2); }); var e3 = fails(function () { s.call('str', "
         "3); }); [e1, e2, e3, log.join(' '), l.call(5, 1), l.call(true, 1)].join()",
         "'TypeError,TypeError,TypeError,v1 v2 v3,object,object'"},
        {"arrays, functions and proxies as the this value",
         "function w(v) { this.tag = v; } var a = [1, 2]; for (var i = 0; i < 3; i++) "
         "w.call(a, i); var f = function () {}; for (var i = 0; i < 3; i++) w.call(f, 'f' + "
         "i); var p = new Proxy({}, {set: function (t, k, v) { log.push(k + '=' + v); t[k] = "
         "v; return true; }}); w.call(p, 'x'); w.call(p, 'y'); [a.tag, a.length, "
         "Object.keys(a).join('+'), f.tag, log.join(' '), p.tag].join()",
         "'2,2,0+1+tag,f2,tag=x tag=y,y'"},
        {"a derived constructor and its arrows read this before the value",
         "class A0 { constructor() { this.base = 1; } } class D extends A0 { constructor() { "
         "var set = () => { this.x = (log.push('x'), 1); }; var e = fails(set); log.push(e); "
         "super(); set(); } } var d = new D(); function g() { this.y = (log.push('y'), 2); } "
         "g.call(d); class E extends A0 { constructor() { this.early = (log.push('early'), "
         "0); super(); } } var e2 = fails(function () { new E(); }); [log.join(' '), d.base, "
         "d.x, d.y, e2].join()",
         "'ReferenceError x y,1,1,2,ReferenceError'"},
        {"one method on receivers of three shapes in turn",
         "function K(n) { this.n = n; } K.prototype.bump = function () { this.n = this.n + 1; "
         "this.last = this.n; }; var ks = [new K(0), {n: 10, bump: K.prototype.bump}, "
         "Object.create(K.prototype)]; ks[2].n = 100; for (var i = 0; i < 6; i++) ks[i % "
         "3].bump(); ks.map(function (k) { return k.n + ':' + k.last; }).join(' ')",
         "'2:2 12:12 102:102'"},
    };
    // The functions that hold `this.p = v` are written in the rows, since the prelude's helpers
    // store through a parameter and would not reach this path. A row therefore has to call its own
    // function more than once when it wants a site with a history, as the setter row does: `a.set`
    // adds and overwrites "s" before the setter exists, and `b.set` then meets it at the same
    // site. Its `this === b` test proves which receiver the setter was given, and `a.s` staying 2
    // shows that an own property is not touched by the later change.
    test_engine::expect_completions_collecting(kNamedWritesPrelude, cases);
}

}  // namespace
}  // namespace korva::script
