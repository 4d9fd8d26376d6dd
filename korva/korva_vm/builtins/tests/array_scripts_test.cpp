// The Array constructor, Array.prototype and the array iterators as
// scripts use them: each case runs in the fixture's realm and compares the
// completion value (or the thrown error) with the expected text. Cases that
// change Array.prototype or Object.prototype have tests of their own, so
// that every test starts from a fresh realm.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/known_builtin_calls.h"
#include "korva/korva_vm/builtins/tests/realm_cases.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

// `show` lists elements with holes as "_", so that a whole result is one
// string; `log` collects the arguments a callback saw.
constexpr std::string_view kHelpers =
    "var show = function(a) { var s = ''; for (var i = 0; i < a.length; i++)"
    " s += (i ? ',' : '') + (i in a ? a[i] : '_'); return s; };\n";

// Unlike the buffer tests above, all cases of one test share the realm of its fixture. Globals and
// changes to a prototype made by one row are still there for the rows after it, so the order of
// rows can matter, and a row that must not affect its successors has to undo its change itself.
struct ArrayScripts : ScriptFixture {
    void expect_cases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            // The helper is declared again before every case, so a row that assigns to show cannot
            // affect the next one. It comes first because the completion value has to be that of
            // the case.
            const std::string source = std::string(kHelpers) + std::string(c.source);
            EXPECT_EQ(eval(source), c.expected) << c.source;
        }
    }
};

// One argument that is a Number is a length; anything else is an element. So Array('3') and
// Array(undefined) have length 1 with a real element at index 0, while Array(3) has three holes. A
// numeric length must be an integer from 0 to 2 ** 32 - 1: -0 passes as 0, and 1.5, NaN and 2 **
// 32 throw. Array.prototype is itself an array, which the tests that put elements on it rely on.
TEST_F(ArrayScripts, Constructor) {
    expect_cases({
        {"var a = Array(); Object.getPrototypeOf(a) === Array.prototype && a.length === 0", "true"},
        {"var a = new Array(3); a.length + ':' + (0 in a) + (2 in a)", "3:falsefalse"},
        {"var a = new Array('3'); a.length + ':' + a[0]", "1:3"},
        {"var a = new Array(undefined); a.length + ':' + (0 in a)", "1:true"},
        {"new Array(-0).length", "0"},
        {"show(new Array(1, 2))", "1,2"},
        {"new Array(-1)", "throws RangeError: Invalid array length"},
        {"new Array(1.5)", "throws RangeError: Invalid array length"},
        {"new Array(NaN)", "throws RangeError: Invalid array length"},
        {"new Array(2 ** 32)", "throws RangeError: Invalid array length"},
        {"(function() { class A extends Array {} var a = new A(2); return "
         "(Object.getPrototypeOf(a) === A.prototype)"
         " + ':' + a.length + ':' + Array.isArray(a); })()",
         "true:2:true"},
        {"Array.isArray(Array.prototype) + ':' + Array.prototype.length", "true:0"},
        {"Array.prototype[Symbol.iterator] === Array.prototype.values", "true"},
        {"var u = Array.prototype[Symbol.unscopables]; Object.getPrototypeOf(u) + ':' + "
         "Object.keys(u).length"
         " + ':' + u.toSorted",
         "null:16:true"},
        {"Array.isArray({length: 0}) + ':' + Array.isArray(new Proxy([], {}))", "false:true"},
        {"Array[Symbol.species] === Array", "true"},
    });
}

// 4294967295 is the largest length, so 4294967294 is the last index. The final row uses 2 ** 24 +
// 1 as its length: the write goes to the last slot, index 16777216, and push then adds index
// 16777217 and makes the length 16777218. The "12" after the colon is the two elements, 1 and 2,
// side by side.
TEST_F(ArrayScripts, ConstructorOfTheLongestLengths) {
    // Past the reserved classes the array starts without storage: the
    // longest length is made at once and its elements are written as usual.
    expect_cases({
        {"var a = new Array(4294967295); a.length + ':' + (0 in a) + (4294967294 in a)",
         "4294967295:falsefalse"},
        {"var a = new Array(4294967295); a[0] = 'x'; a[4294967294] = 'y'; a.length + ':' + a[0] + "
         "a[4294967294]",
         "4294967295:xy"},
        {"var a = new Array(16777217); a[16777216] = 1; a.push(2); a.length + ':' + a[16777216] + "
         "a[16777217]",
         "16777218:12"},
    });
}

// Array.from fills a missing index with undefined and does not leave a hole. With {k: 10} as this,
// the mapper gives 1 * 2 + 0 + 10 = 12 and 2 * 2 + 1 + 10 = 15. The mapper is checked before
// Symbol.iterator is read, so read stays false, and a mapper that throws closes the iterator
// exactly once. Both functions build their result with the receiver when it is a constructor:
// called on Object they return an object that is not an array, called on B they return a B.
TEST_F(ArrayScripts, FromAndOf) {
    expect_cases({
        {"show(Array.from({length: 2, 0: 'x'}))", "x,undefined"},
        {"show(Array.from([1, 2], function(x, i) { return x * 2 + i + this.k; }, {k: 10}))",
         "12,15"},
        {"var read = false; var items = { get [Symbol.iterator]() { read = true; } };"
         "try { Array.from(items, 5); } catch (e) { read + ':' + e.message }",
         "false:The map function of Array.from is not callable"},
        {"var closed = 0; var it = { [Symbol.iterator]() { return this; }, n: 0,"
         " next() { return {done: false, value: this.n++}; }, return() { closed++; return {}; } };"
         "try { Array.from(it, function(x) { if (x === 1) throw new Error('boom'); return x; }); }"
         "catch (e) { closed + ':' + e.message }",
         "1:boom"},
        {"Array.from.call(undefined, {length: 2 ** 32})",
         "throws RangeError: invalid array length"},
        {"var o = Array.from.call(Object, {length: 2, 0: 'a'}); Array.isArray(o) + ':' + o.length "
         "+ o[0]",
         "false:2a"},
        {"(function() { class B extends Array {} return (B.from([1]) instanceof B) + ':'"
         " + (B.from({length: 1}) instanceof B); })()",
         "true:true"},
        {"show(Array.of(7)) + '|' + Array.of().length", "7|0"},
        {"var o = Array.of.call(Object, 'a'); Array.isArray(o) + ':' + o[0] + o.length",
         "false:a1"},
        {"var F = function() {}; var o = Array.of.call(F, 1, 2); (o instanceof F) + ':' + o.length "
         "+ o[1]",
         "true:22"},
        {"var p = new Proxy(Array, {}); Object.getPrototypeOf(Array.of.call(p, 1)) === "
         "Array.prototype",
         "true"},
    });
}

// Several rows show how far a failing call gets. push on a length of 2 ** 53 - 1 fails before it
// writes, so the index stays undefined. pop on an array with a read-only length deletes the last
// element first and fails when it writes the length, hence "2false": the length is still 2 but
// index 1 is gone. Even for an empty array pop writes the length, so a read-only one throws there
// too. Plain objects with a length work as receivers.
TEST_F(ArrayScripts, PushAndPop) {
    expect_cases({
        {"var a = []; a.push() + ':' + a.length", "0:0"},
        {"[1, 2].push(3, 4)", "4"},
        {"var a = [1]; a.push(2, 3); show(a)", "1,2,3"},
        {"var a = [1]; Object.defineProperty(a, 'length', {writable: false}); try { a.push(2); } "
         "catch (e) {"
         " e.name + ':' + show(a) }",
         "TypeError:1"},
        {"var a = Object.freeze([1]); try { a.push(2); } catch (e) { e.name + ':' + a.length }",
         "TypeError:1"},
        {"var o = {length: 2 ** 53 - 1}; try { Array.prototype.push.call(o, 1); } catch (e) {"
         " e.message + ':' + (o[2 ** 53 - 1] === undefined) }",
         "Array length overflow:true"},
        {"var o = {length: 1}; Array.prototype.push.call(o, 'x') + ':' + o[1] + o.length", "2:x2"},
        {"[].pop()", "undefined"},
        {"var a = [1, 2]; a.pop() + ':' + show(a)", "2:1"},
        {"var o = {length: 2, 1: 'b'}; Array.prototype.pop.call(o) + ':' + ('1' in o) + o.length",
         "b:false1"},
        {"var a = []; Object.defineProperty(a, 'length', {writable: false}); a.pop()",
         "throws TypeError: Could not set property."},
        {"var a = [1, 2]; Object.defineProperty(a, 'length', {writable: false}); try { a.pop(); } "
         "catch (e) {"
         " e.message + ':' + a.length + (1 in a) }",
         "Could not set property.:2false"},
    });
}

// An index property on Array.prototype turns the fast paths off; the
// answers stay those of the full algorithm.
TEST_F(ArrayScripts, ElementsOnTheArrayPrototype) {
    // The first row sets Array.prototype[1] and nothing removes it, so all later rows depend on
    // that row having run. A hole at index 1 now reads as 'p': [0, , 2] gives 2 and then 'p' from
    // two pops, and sorting [3, , 1] collects 3, 'p' and 1 and writes back "1,3,p". The helper
    // show tests with "in", which also sees the prototype, so index 1 of b prints as p while its
    // index 0 prints as "_".
    expect_cases({
        {"Array.prototype[1] = 'p'; var a = [0, , 2]; var seen = [];"
         "a.forEach(function(x, i) { seen.push(i + '=' + x); }); show(seen)",
         "0=0,1=p,2=2"},
        {"var a = [0, , 2]; a.pop() + ':' + a.pop() + ':' + a.length", "2:p:1"},
        {"var a = [0, , 2]; a.copyWithin(0, 1); (0 in a) + ':' + a[0]", "true:p"},
        {"var b = []; b.length = 3; b.push(7); show(b)", "_,p,_,7"},
        {"[0, , 2].indexOf('p') + ':' + [0, , 2].includes('p') + ':' + [0, , 2].lastIndexOf('p')",
         "1:true:1"},
        {"show([0, , 2].slice())", "0,p,2"},
        {"var a = [3, , 1]; a.sort(); show(a)", "1,3,p"},
    });
}

// concat spreads an argument when Symbol.isConcatSpreadable says so, and otherwise when it is an
// array; holes stay holes. The overflow row has 1 + (2 ** 53 - 1) elements and must throw without
// walking them. copyWithin has to handle overlap: copying indexes 0 to 2 onto 1 to 3 of [1, 2, 3,
// 4, 5] gives "1,1,2,3,5", where a plain forward copy would repeat the 1. A hole in the source
// deletes the target, so [1, , 3].copyWithin(0, 1) starts with a hole.
TEST_F(ArrayScripts, ConcatAndCopyWithin) {
    expect_cases({
        {"show([1, 2].concat([3], 4))", "1,2,3,4"},
        {"var a = []; var b = a.concat(); (a !== b) + ':' + b.length", "true:0"},
        {"var a = [1, 2]; show(a.concat(a))", "1,2,1,2"},
        {"show([0].concat([1, , 3]))", "0,1,_,3"},
        {"var s = {length: 2, 0: 'a', 1: 'b'}; s[Symbol.isConcatSpreadable] = true; "
         "show([].concat(s))",
         "a,b"},
        {"var a = [1, 2]; a[Symbol.isConcatSpreadable] = false; var r = [].concat(a); r.length + "
         "':' + (r[0] === a)",
         "1:true"},
        {"var s = {length: 2 ** 53 - 1}; s[Symbol.isConcatSpreadable] = true; [1].concat(s)",
         "throws TypeError: Array overflow"},
        {"show([1, 2, 3, 4, 5].copyWithin(0, 3))", "4,5,3,4,5"},
        {"show([1, 2, 3, 4, 5].copyWithin(-2, 0))", "1,2,3,1,2"},
        {"show([1, 2, 3, 4, 5].copyWithin(1, 0, 3))", "1,1,2,3,5"},
        {"var a = [1, 2, 3]; (a.copyWithin(0, 5) === a) + ':' + show(a.copyWithin(0, 2, 1))",
         "true:1,2,3"},
        {"show([1, 2, 3, 4, 5].copyWithin(0, 1.5))", "2,3,4,5,5"},
        {"show([1, , 3].copyWithin(0, 1))", "_,3,3"},
        {"var o = {length: 3, 0: 'a', 2: 'c'}; Array.prototype.copyWithin.call(o, 0, 1); ('0' in "
         "o) + o[1]",
         "falsec"},
    });
}

// Moving a value onto a hole of an array that is not extensible adds an
// element in the block move's terms; the language says it must throw and
// leave the array as it was at that index.
TEST_F(ArrayScripts, CopyWithinOntoAHoleOfANonExtensibleArray) {
    // In the first row index 0 is the hole, so the move would have to create an element there; the
    // array still has the hole and length 2 after the error. In the second row both indexes
    // already hold elements and the move merely overwrites, which an array that is not extensible
    // allows.
    expect_cases({
        {"var a = [, 1]; Object.preventExtensions(a); try { a.copyWithin(0, 1); 'no throw' } catch "
         "(e) {"
         " e.name + ':' + (0 in a) + ':' + a.length }",
         "TypeError:false:2"},
        {"var a = [1, 2]; Object.preventExtensions(a); show(a.copyWithin(0, 1))", "2,2"},
    });
}

// The length is read once at the start, and an index is tested for presence when the loop reaches
// it. In the forEach row the callback pushes 9 and deletes index 2 on its first call, so it sees 1
// and 2 and neither the new element nor the deleted one. Receiver and length come before the
// callback check, which is why the throwing length getter wins over the bad callback 5. The
// wording of the callback error differs between methods, so the rows fix each text. An array with
// constructor 5 throws, whereas a plain array-like with the same property gets an ordinary array.
TEST_F(ArrayScripts, CallbackLoops) {
    expect_cases({
        {"var n = 0; var r = [1, , 3].map(function(x) { n++; return x * 2; }); n + ':' + r.length "
         "+ ':' + show(r)",
         "2:3:2,_,6"},
        {"[].map(5)", "throws TypeError: Callback function is not a function"},
        {"[].some(5)", "throws TypeError: Callback function is not callable"},
        {"[].every(5)", "throws TypeError: Callback is not a function"},
        {"[].forEach(new Proxy({}, {}))", "throws TypeError: Callback function is not a function"},
        {"[].filter(5)", "throws TypeError: Callback function is not callable"},
        {"Array.prototype.filter.call(undefined, 5)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var n = 0; [1, , 3].every(function(x) { n++; return x > 0; }) + ':' + n", "true:2"},
        {"var a = [1, 2, 3]; var seen = []; a.forEach(function(x) { seen.push(x); if (x === 1) { "
         "a.push(9);"
         " delete a[2]; } }); show(seen)",
         "1,2"},
        {"var n = 0; try { [1, 2, 3, 4].forEach(function() { if (++n === 3) throw new Error('t'); "
         "}); }"
         " catch (e) { n + e.message }",
         "3t"},
        {"var read = 0; var o = {length: 3, get 0() { read++; return 1; }, get 1() { read++; "
         "return 2; }};"
         "Array.prototype.some.call(o, function(x) { return x === 1; }) + ':' + read",
         "true:1"},
        {"var o = { get length() { throw new Error('len'); } }; try { Array.prototype.some.call(o, "
         "5); }"
         " catch (e) { e.message }",
         "len"},
        {"var a = [1, 2]; a.constructor = {}; a.constructor[Symbol.species] = function() { return "
         "{}; };"
         "var r = a.map(function(x) { return x + 1; }); Array.isArray(r) + ':' + r[0] + r[1]",
         "false:23"},
        {"var a = [1]; a.constructor = {}; a.constructor[Symbol.species] = function() {"
         " return Object.preventExtensions({}); }; a.map(function(x) { return x; })",
         "throws TypeError: Could not create property '0'."},
        {"var r = Array.prototype.map.call({length: 2, 0: 1, constructor: 5}, function(x) { return "
         "x; });"
         "Array.isArray(r) + ':' + r.length",
         "true:2"},
        {"var a = [1, 2]; a.constructor = 5; a.map(function(x) { return x; })",
         "throws TypeError: Not a constructor"},
        {"show([1, 2, 3, 4].filter(function(x, i, o) { return x % 2 === 0 && o.length === 4; }))",
         "2,4"},
    });
}

// A Proxy whose target is callable is a callback like any function, called
// through its apply trap or its target.
TEST_F(ArrayScripts, CallableProxiesAreCallbacks) {
    // The cases cover both ways through a Proxy: without an apply trap the target runs, and with
    // one the trap receives the argument list, so 1 and 2 come back as 10 and 20. Besides the
    // loops they include comparators, reducers, the mapper of Array.from, an own join called by
    // toString, and the typed array methods. A Proxy over a plain object is still refused, as a
    // row of CallbackLoops shows.
    expect_cases({
        {"var n = 0; [1, 2].forEach(new Proxy(function(x) { n += x; }, {})); n", "3"},
        {"var p = new Proxy(function() {}, {apply(t, self, args) { return args[0] * 10; }}); "
         "show([1, 2].map(p))",
         "10,20"},
        {"show([1, 3, 2].sort(new Proxy(function(a, b) { return b - a; }, {})))", "3,2,1"},
        {"show([3, 1, 2].toSorted(new Proxy(function(a, b) { return a - b; }, {})))", "1,2,3"},
        {"[1, 2, 3].reduce(new Proxy(function(s, x) { return s + x; }, {}))", "6"},
        {"[4, 5].find(new Proxy(function(x) { return x > 4; }, {}))", "5"},
        {"show([[1], [2]].flatMap(new Proxy(function(x) { return x; }, {})))", "1,2"},
        {"show(Array.from([1, 2], new Proxy(function(x) { return x + 1; }, {})))", "2,3"},
        {"var a = [1]; a.join = new Proxy(function() { return 'joined'; }, {}); a.toString()",
         "joined"},
        {"show(Int8Array.from([1, 2], new Proxy(function(x) { return -x; }, {})))", "-1,-2"},
        {"show(new Int8Array([3, 1, 2]).sort(new Proxy(function(a, b) { return a - b; }, {})))",
         "1,2,3"},
        {"show(new Int8Array([1, 2]).map(new Proxy(function(x) { return x * 3; }, {})))", "3,6"},
    });
}

// Without an initial value, reduce starts from the first element that is present. [, , ] has
// length 2 but no element, so it throws as the empty array does, and [, 7, ] returns 7 without
// calling the callback. An initial value counts when it is passed at all, even as undefined.
// reduceRight over 1, 2, 3 starts with 3, so its log reads 3/2/1 and then 5/1/0. find does not
// skip holes: its callback sees index 0 of [, 1] as undefined.
TEST_F(ArrayScripts, ReduceAndFind) {
    expect_cases({
        {"[].reduce(function() {})",
         "throws TypeError: Array length is 0 and no initial value provided"},
        {"var n = 0; [].reduce(function() { n++; }, undefined) + ':' + n", "undefined:0"},
        {"[, , ].reduce(function() {})",
         "throws TypeError: Array length is 0 and no initial value provided"},
        {"[].reduce(5)", "throws TypeError: Callback function is not a function"},
        {"var log = []; [1, 2, 3].reduceRight(function(acc, x, i) { log.push(acc + '/' + x + '/' + "
         "i); return acc + x;"
         " }); show(log)",
         "3/2/1,5/1/0"},
        {"var n = 0; [, 7, ].reduce(function() { n++; }) + ':' + n", "7:0"},
        {"[1, 2, 3].reduce(function(a, b) { return a + b; }, 10)", "16"},
        {"var seen = []; [, 1].find(function(x, i) { seen.push(i + '=' + x); }); show(seen)",
         "0=undefined,1=1"},
        {"var seen = []; [1, 2, 3].findLast(function(x, i) { seen.push(i); return x === 1; }) + "
         "':' + show(seen)",
         "1:2,1,0"},
        {"[1, 2].findIndex(function(x) { return x > 5; }) + ':' + [1, 2].findLastIndex(function(x) "
         "{ return x; })",
         "-1:1"},
        {"[].find(5)", "throws TypeError: Predicate is not a function"},
    });
}

// includes treats NaN as equal to itself and reads a hole as undefined; indexOf and lastIndexOf do
// neither. A negative start counts from the end: for five elements -2 means index 3, so the 3 at
// index 2 is missed and the 4 is found. On an empty array the start is not converted, so n stays
// 0. For lastIndexOf an explicit undefined is a start of 0, unlike an omitted one, so [1, 1]
// answers 0. With three elements a start of -4 lies before the array and gives -1.
TEST_F(ArrayScripts, Search) {
    expect_cases({
        {"[NaN].includes(NaN) + ':' + [NaN].indexOf(NaN) + ':' + [NaN].lastIndexOf(NaN)",
         "true:-1:-1"},
        {"[0].includes(-0) + ':' + [-0].indexOf(0)", "true:0"},
        {"[1, , 3].includes(undefined) + ':' + [1, , 3].indexOf(undefined)", "true:-1"},
        {"var a = [1, 2, 3, 4, 5]; a.indexOf(3, -2) + ':' + a.indexOf(4, -2) + ':' + a.indexOf(1, "
         "-10) + ':'"
         " + a.includes(5, 5)",
         "-1:3:0:false"},
        {"[1].includes(1, Infinity) + ':' + [1].indexOf(1, -Infinity)", "false:0"},
        {"var n = 0; var f = { valueOf() { n++; return 0; } }; [].includes(1, f) + ':' + "
         "[].indexOf(1, f) + ':' + n",
         "false:-1:0"},
        {"var a = [1, 2, 1]; a.lastIndexOf(1) + ':' + a.lastIndexOf(1, 1) + ':' + a.lastIndexOf(1, "
         "-2) + ':'"
         " + a.lastIndexOf(1, -4)",
         "2:0:0:-1"},
        {"[1, 1].lastIndexOf(1, undefined) + ':' + [1, 2, 1].lastIndexOf(1, 1.5)", "0:0"},
        {"[1, 2, 3].at(-1) + ':' + [1, 2, 3].at(3) + ':' + [1, 2, 3].at(0.5)", "3:undefined:1"},
    });
}

// The start and end are resolved as for slice: -2 on five elements fills indexes 3 and 4, and a
// start of 2 with an end of 1 fills nothing. Holes in the range become elements. On the array-like
// of length 2, a start of 1.5 becomes 1, so index 0 stays absent.
TEST_F(ArrayScripts, Fill) {
    expect_cases({
        {"show([1, 2, 3, 4, 5].fill(0, -2))", "1,2,3,0,0"},
        {"show([1, 2, 3].fill(0, 2, 1))", "1,2,3"},
        {"var a = [1, , 3]; a.fill(9); show(a)", "9,9,9"},
        {"show(Array.prototype.fill.call({length: 2}, 'x', 1.5))", "_,x"},
        {"var a = Object.freeze([1]); a.fill(2)", "throws TypeError: Could not set property '0'."},
    });
}

// The hole at index 1 has no own property to overwrite, so the write there goes to the setter: log
// receives 0 and the array still has no own index 1. The setter stays on Array.prototype for the
// rest of the realm's life, so another case added here would run with it in place.
TEST_F(ArrayScripts, FillCallsASetterOnThePrototype) {
    expect_cases({
        {"var log = []; Object.defineProperty(Array.prototype, 1, { set(v) { log.push(v); }, "
         "configurable: true });"
         "var a = [1, , 3]; a.fill(0); show(log) + ':' + a.hasOwnProperty(1)",
         "0:false"},
    });
}

// push appends in place only while nothing on the chain could take the
// element: a setter or a read-only element on a prototype, a prototype of
// the array's own, an array that is itself a prototype and one that takes
// no new properties each see what [[Set]] does.
TEST_F(ArrayScripts, PushMeetsWhatTheChainHolds) {
    // In the first row the setter takes the 5, yet the length still becomes 2 and index 1 is not
    // an own property. A read-only element 0 on Object.prototype makes push throw with the length
    // still 0. These two rows delete their prototype property before they end, because the rows
    // after them use the same realm. In the fourth row a is the prototype of o, so both the new
    // element and the new length must be visible through o. The last row pushes 20 elements one by
    // one and then calls push() with none, which leaves the length at 20.
    expect_cases({
        {"var log = []; Object.defineProperty(Array.prototype, 1, {set(v) { log.push('set ' + v); "
         "}, configurable: true}); var a = [0]; a.push(5); var r = show(log) + ':' + a.length + "
         "':' + a.hasOwnProperty(1); delete Array.prototype[1]; r",
         "set 5:2:false"},
        {"Object.defineProperty(Object.prototype, 0, {value: 1, writable: false, configurable: "
         "true}); var a = []; var r; try { a.push(7); r = 'no throw'; } catch (e) { r = e.name; } "
         "delete Object.prototype[0]; r + ':' + a.length",
         "TypeError:0"},
        {"var p = Object.create(Array.prototype); Object.defineProperty(p, 0, {set(v) { this.got "
         "= v; }}); var a = []; Object.setPrototypeOf(a, p); a.push(3); a.got + ':' + a.length + "
         "':' + a.hasOwnProperty(0)",
         "3:1:false"},
        {"var a = [1]; var o = Object.create(a); a.push(2); o[1] + ':' + o.length", "2:2"},
        {"var a = Object.preventExtensions([1]); try { a.push(2); } catch (e) { e.name + ':' + "
         "a.length }",
         "TypeError:1"},
        {"var a = []; for (var i = 0; i < 20; i++) a.push(i); a.push(); show(a.slice(14)) + ':' + "
         "a.length",
         "14,15,16,17,18,19:20"},
    });
}

// An array that directly contains itself contributes an empty text, so a.join() is "1,", while the
// cycle through a second array runs until the call depth is exhausted and must end in a catchable
// RangeError. Holes, null and undefined are empty texts, and -0 prints as 0. An undefined
// separator means the comma, but an empty string is used as given. toString falls back to "[object
// Object]" when join is not callable, and toLocaleString separates with a comma and a space.
TEST_F(ArrayScripts, JoinAndText) {
    expect_cases({
        {"var a = [1]; a.push(a); a.join()", "1,"},
        {"[].join(Symbol.iterator)", ""},
        {"[1].join(Symbol.iterator)", "throws TypeError: Cannot turn Symbol into string"},
        {"[undefined, null, , ].join()", ",,"},
        {"[1.5, true, 'x', -0].join('-')", "1.5-true-x-0"},
        {"[1, 2].join(undefined) + '|' + [1, 2].join('')", "1,2|12"},
        {"[{ toString() { return 'o'; } }, 2].join()", "o,2"},
        {"var a = []; var b = [a]; a.push(b); try { a.join(); } catch (e) { e.name + ':' + "
         "e.message }",
         "RangeError:Maximum call stack size exceeded"},
        {"[1, [2, 3]].toString()", "1,2,3"},
        {"Array.prototype.toString.call({join: 1})", "[object Object]"},
        {"Array.prototype.toString.call({join() { return 'j'; }})", "j"},
        {"[{ toLocaleString() { return 'a'; } }, null, undefined, { toLocaleString() { return 'b'; "
         "} }]"
         ".toLocaleString()",
         "a, , , b"},
        {"[].toLocaleString()", ""},
        {"[{ toLocaleString() { return Symbol.iterator; } }].toLocaleString()",
         "throws TypeError: Cannot turn Symbol into string"},
    });
}

// Twenty doublings make s 2 ** 20 = 1048576 characters long, and 1030 of them would join to
// 1080033280 characters. The join has to refuse that with a RangeError that a script can catch.
TEST_F(ArrayScripts, JoinPastTheStringLimit) {
    expect_cases({
        {"var s = 'x'; for (var i = 0; i < 20; i++) s = s + s; var a = []; for (var i = 0; i < "
         "1030; i++) a.push(s);"
         "a.join('')",
         "throws RangeError: Invalid string length"},
    });
}

// A depth of 2 opens two levels, so [1, [2, [3, [4]]]] becomes 1, 2, 3 and [4], four elements of
// which the last is still an array. Depths of 0 and -1 flatten nothing. Holes are dropped at both
// levels. The array nested 100000 deep must end in the RangeError and not exhaust the native
// stack. flatMap reads the length before it checks the mapper, the reverse of what sort does with
// its comparator.
TEST_F(ArrayScripts, FlatAndFlatMap) {
    expect_cases({
        {"var r = [1, [2, [3, [4]]]].flat(2); r.length + ':' + r[0] + r[1] + r[2] + ':' + "
         "Array.isArray(r[3])",
         "4:123:true"},
        {"show([1, , [2, , 3]].flat())", "1,2,3"},
        {"[1, [2]].flat(0).length + ':' + [1, [2]].flat(-1).length + ':' + [1, [2, "
         "[3]]].flat(Infinity).length",
         "2:2:3"},
        {"var a = [1]; for (var i = 0; i < 100000; i++) a = [a]; a.flat(Infinity)",
         "throws RangeError: Maximum call stack size exceeded"},
        {"show([1, 2].flatMap(function(x) { return [x, x * 10]; }))", "1,10,2,20"},
        {"var read = false; var o = { get length() { read = true; return 0; } };"
         "try { Array.prototype.flatMap.call(o, 5); } catch (e) { read + ':' + e.message }",
         "true:Mapper function is not callable"},
    });
}

// Holes move along with the elements: [1, , 3, 4] reverses to "4,3,_,1". A shift on a read-only
// length has already moved the 2 to index 0 and deleted index 1 when the length write fails, which
// is what "2false2" records. An empty frozen array throws as well, because the length is written
// even then. unshift with an argument on a length of 2 ** 53 - 1 overflows, but without arguments
// it returns the length at once and does not walk the range.
TEST_F(ArrayScripts, ReverseShiftUnshift) {
    expect_cases({
        {"var a = [1, 2, 3]; (a.reverse() === a) + ':' + show(a)", "true:3,2,1"},
        {"show([1, , 3].reverse()) + '|' + show([1, , 3, 4].reverse())", "3,_,1|4,3,_,1"},
        {"Object.freeze([1, 2]).reverse()", "throws TypeError: Could not set property '0'."},
        {"[].shift()", "undefined"},
        {"var a = [, 1]; a.shift() + ':' + show(a)", "undefined:1"},
        {"var a = [1, 2]; Object.defineProperty(a, 'length', {writable: false}); try { a.shift(); "
         "} catch (e) {"
         " e.name + ':' + a[0] + (1 in a) + a.length }",
         "TypeError:2false2"},
        {"Object.freeze([]).shift()", "throws TypeError: Could not set property 'length'."},
        {"var a = [3]; a.unshift(1, 2) + ':' + show(a)", "3:1,2,3"},
        {"var a = [, 3]; a.unshift(1) + ':' + show(a)", "3:1,_,3"},
        {"var o = {length: 2 ** 53 - 1}; try { Array.prototype.unshift.call(o, 1); } catch (e) { "
         "e.message }",
         "Array length overflow"},
        {"var o = {length: 2 ** 53 - 1}; Array.prototype.unshift.call(o) === 2 ** 53 - 1", "true"},
    });
}

// slice keeps holes, while toSpliced, with and toReversed turn them into undefined and leave the
// receiver as it was. The number of elements slice copies is settled before the species
// constructor runs: when that empties the array, the result still gets length 3, all holes. splice
// goes by how many arguments it has, so splice() removes nothing and splice(1) removes the rest.
// The row "213" takes out 2, then 1, then 3. toSpliced separates two limits: a result of 2 ** 32
// elements is a RangeError, one past 2 ** 53 - 1 a TypeError.
TEST_F(ArrayScripts, SliceSpliceAndCopies) {
    expect_cases({
        {"var a = [1, 2, 3, 4]; show(a.slice(1, -1)) + '|' + show(a.slice(-2)) + '|' + "
         "a.slice(5).length + '|'"
         " + a.slice(2, 1).length",
         "2,3|3,4|0|0"},
        {"show([1, 2, 3].slice(1.5))", "2,3"},
        {"var r = [1, , 3].slice(); r.length + ':' + show(r)", "3:1,_,3"},
        {"var a = [1, 2, 3]; a.constructor = {}; a.constructor[Symbol.species] = function() { "
         "a.length = 0; return []; };"
         "var r = a.slice(0, 3); r.length + ':' + show(r)",
         "3:_,_,_"},
        {"var a = [1, 2]; a.constructor = undefined; Array.isArray(a.slice())", "true"},
        // A species result that is not extensible refuses the copied elements
        // even where the block copy could write them.
        {"var a = [1, 2]; a.constructor = {}; a.constructor[Symbol.species] = function(n) {"
         " return Object.preventExtensions(new Array(n)); }; try { a.slice(); 'no throw' } catch "
         "(e) {"
         " e.name + ':' + e.message }",
         "TypeError:Could not create property '0'."},
        {"var a = [1, 2, 3]; a.splice().length + ':' + show(a.splice(1)) + ':' + show(a)",
         "0:2,3:1"},
        {"var a = [1, 2, 3]; show(a.splice(-1, 1)) + ':' + show(a)", "3:1,2"},
        {"var a = [1, 2, 3]; show(a.splice(1, 1, 'x', 'y')) + ':' + show(a)", "2:1,x,y,3"},
        {"var a = [1, 2, 3]; show(a.splice(1.5, 1)) + show(a.splice(NaN, 1)) + "
         "show(a.splice(-Infinity, 1))",
         "213"},
        {"var o = {length: 2 ** 53 - 1}; try { Array.prototype.splice.call(o, 0, 0, 'a'); } catch "
         "(e) {"
         " e.message + ':' + (o[0] === undefined) }",
         "Target index overflowed:true"},
        {"var a = [, 1]; var r = a.toSpliced(0, 0); show(r) + ':' + show(a)", "undefined,1:_,1"},
        {"show([1, 2, 3].toSpliced(1, 1, 'x'))", "1,x,3"},
        {"Array.prototype.toSpliced.call({length: 2 ** 32 - 1}, 0, 0, 1)",
         "throws RangeError: invalid array length"},
        {"Array.prototype.toSpliced.call({length: 2 ** 53 - 1}, 0, 0, 1)",
         "throws TypeError: Target index overflowed"},
        {"var a = [1, 2, 3]; show(a.with(-1, 9)) + ':' + show(a)", "1,2,9:1,2,3"},
        {"[1, 2, 3].with(3, 9)", "throws RangeError: invalid or out-of-range index"},
        {"[1, 2, 3].with(-4, 9)", "throws RangeError: invalid or out-of-range index"},
        {"show([1, 2].with(undefined, 5)) + '|' + show([1, , 3].with(0, 0))", "5,2|0,undefined,3"},
        {"Array.prototype.with.call({length: 2 ** 32}, 0, 1)",
         "throws RangeError: invalid array length"},
        {"show([1, 2, 3].toReversed()) + '|' + show([1, , 3].toReversed())", "3,2,1|3,undefined,1"},
        {"Array.prototype.toReversed.call({length: 2 ** 32})",
         "throws RangeError: invalid array length"},
    });
}

// Values come first, then undefined, then holes, and without a comparator they are ordered by
// their text, so 10 sorts before 9. Sorting is stable and a NaN answer counts as equal: the 40
// elements keep their places. The sorted values are written back after the last comparison, so a
// comparator that throws leaves "2,1", and one that sets the length to 0 still ends with "1,2,3".
// Texts are not kept between comparisons: o ends up between 'a' and 'z', is compared with both,
// and toString runs twice. A single symbol is compared with nothing and is left alone.
TEST_F(ArrayScripts, Sort) {
    expect_cases({
        {"var a = [3, undefined, 1, , 2]; a.sort(); a.length + ':' + show(a)",
         "5:1,2,3,undefined,_"},
        {"show([10, 9, 1].sort()) + '|' + show(['b', undefined, 'a'].sort())",
         "1,10,9|a,b,undefined"},
        {"var a = []; for (var i = 0; i < 40; i++) a.push({k: i % 3, i: i}); a.sort(function() { "
         "return NaN; });"
         "var ok = true; for (var i = 0; i < 40; i++) if (a[i].i !== i) ok = false; ok",
         "true"},
        {"var a = []; for (var i = 0; i < 100; i++) a.push({k: i % 4, i: i});"
         "a.sort(function(x, y) { return x.k - y.k; }); var ok = true;"
         "for (var i = 1; i < 100; i++) if (a[i - 1].k > a[i].k || (a[i - 1].k === a[i].k && a[i - "
         "1].i > a[i].i))"
         " ok = false; ok",
         "true"},
        {"var a = []; for (var i = 0; i < 300; i++) a.push((i * 7919) % 301); a.sort(function(x, "
         "y) { return x - y; });"
         "var ok = true; for (var i = 1; i < 300; i++) if (a[i - 1] > a[i]) ok = false; ok + ':' + "
         "a[0]",
         "true:0"},
        {"[].sort(null)", "throws TypeError: "},
        {"[].toSorted(null)",
         "throws TypeError: The comparison function must be either a function or undefined"},
        {"var touched = false; var o = { get length() { touched = true; return 0; } };"
         "try { Array.prototype.sort.call(o, {}); } catch (e) { touched }",
         "false"},
        {"var a = [2, 1]; try { a.sort(function() { throw new Error('c'); }); } catch (e) { "
         "e.message + show(a) }",
         "c2,1"},
        {"var a = [3, 2, 1]; a.sort(function(x, y) { a.length = 0; return x - y; }); show(a)",
         "1,2,3"},
        {"show([, 1].toSorted()) + '|' + Array.prototype.toSorted.call({length: 2 ** 32})",
         "throws RangeError: invalid array length"},
        {"show([, 1].toSorted())", "1,undefined"},
        {"[Symbol.iterator].sort().length", "1"},
        {"[Symbol.iterator, Symbol.iterator].sort()",
         "throws TypeError: Cannot turn Symbol into string"},
        {"var n = 0; var o = { toString() { n++; return 'o'; } }; [o, 'a', 'z'].sort(); n", "2"},
        {"var a = [3, 1, 2]; var b = a.toSorted(); show(a) + '|' + show(b)", "3,1,2|1,2,3"},
    });
}

// An iterator reads the array's length on each step, so values() still delivers an element pushed
// before it has finished. Once it has reported done it stays done: in the entries row the later
// push(3) does not revive it, and the text ends in "truetrue". keys() includes holes. The string
// 'ab' is refused as a receiver and is not wrapped in an object.
TEST_F(ArrayScripts, Iterators) {
    expect_cases({
        {"Array.prototype.keys.call('ab')", "throws TypeError: Expected this to be an object"},
        {"Array.prototype.values.call('ab')", "throws TypeError: Expected this to be an object"},
        {"var a = [1, 2]; var it = a.entries(); var r1 = it.next(), r2 = it.next(), r3 = "
         "it.next(); a.push(3);"
         "show(r1.value) + '|' + show(r2.value) + '|' + r3.done + it.next().done",
         "0,1|1,2|truetrue"},
        {"var a = [1]; var it = a.values(); a.push(2); it.next().value + ':' + it.next().value + "
         "':' + it.next().done",
         "1:2:true"},
        {"var k = []; for (var i of [1, , 3].keys()) k.push(i); show(k)", "0,1,2"},
        {"var it = [].values(); it.next.call({})", "throws TypeError: ArrayIterator expected"},
        {"var s = 0; for (var x of [1, 2, 3]) s += x; s", "6"},
        {"Object.getPrototypeOf([].values())[Symbol.toStringTag]", "Array Iterator"},
    });
}

// The case changes Array.prototype and does not undo it, hence a test of its own. The hole at
// index 1 must come out as 'p' even though for-of over a plain array is a natural place for a
// shortcut that reads the storage directly.
TEST_F(ArrayScripts, ValuesReadHolesThroughThePrototype) {
    expect_cases({
        {"Array.prototype[1] = 'p'; var v = []; for (var x of [0, , 2]) v.push(x); show(v)",
         "0,p,2"},
    });
}

// A host interrupt reaches a sort over a huge array-like: the gather loop
// pays poll units, so the stop arrives within one poll interval.
TEST_F(ArrayScripts, SortOfAHugeArrayLikeIsInterruptible) {
    struct Polls {
        uint32_t count = 0;
    } polls;
    // The hook receives this pointer back as its data argument, which lets a function without
    // captures count in a local of the test. polls has to stay alive as long as scripts are run
    // with the hook in place.
    agent.host_hooks.data = &polls;
    agent.host_hooks.interrupt_requested = [](void* data) {
        // The first poll answers no and every later one yes. The sort is therefore known to have
        // gone on past one poll before it is stopped, and the test does not pass merely because
        // the script was refused at its start.
        return ++static_cast<Polls*>(data)->count > 1;
    };
    // The receiver claims 4294967295 elements and has none, so a gather loop without polls would
    // step through all those indexes before anything else happened.
    EXPECT_EQ(eval("Array.prototype.sort.call({length: 2 ** 32 - 1})"),
              "throws Error: Script terminated: interrupted");
    // The second poll is the one that asks for the stop, and the bound leaves room for one more. A
    // higher count would mean that the request was seen and the script carried on.
    EXPECT_LE(polls.count, 3u);
}

// The values a builtin keeps across a callback stay rooted: with a
// collection at every safepoint, each callback's garbage moves the heap
// under the builtin, and the answers still come out whole.
TEST_F(ArrayScripts, CallbacksSurviveCollections) {
    // The installed collector is then wrapped by a hook that keeps the threshold at 0.
    heap_gc::install_collector(agent);
    // Static storage lets the lambda below name the original collector without a capture. It is
    // assigned separately, not in its initializer, so that it takes this agent's collector on
    // every run of the test, even if the test is repeated in one process.
    static decltype(agent.collect_garbage) collector;
    collector = agent.collect_garbage;
    // Whatever threshold the real collector leaves behind, the wrapper puts 0 back after it, so
    // that the next safepoint collects too. Without that line a single collection could be the
    // last one of the test.
    agent.collect_garbage = [](Agent& a) {
        collector(a);
        a.collection_threshold = 0;
    };
    agent.collection_threshold = 0;
    // The count is taken before any case runs, so that the check after the cases can tell whether
    // collections really happened.
    const uint64_t before = agent.collection_counter;
    // Each callback builds objects that nobody keeps, and the results hold objects made during
    // earlier callbacks, so a value that was not rooted would show up as a wrong or missing text.
    // In the sort row (i * 7) % 40 hits each key from 0 to 39 once, so a[i].k must equal i. In the
    // toString row the texts run from "o19" down to "o0" and sort as o0, o1, o10 and so on to o9,
    // which gives the i values 19, 18, 9 and finally 10.
    expect_cases({
        {"var m = [{v: 'a1'}, {v: 'b2'}, , {v: 'c3'}].map(function(o) { var junk = [{}, {}]; "
         "return {w: o.v + '!'}; });"
         "m.length + ':' + m[0].w + m[1].w + (2 in m) + m[3].w",
         "4:a1!b2!falsec3!"},
        {"var f = [{v: 'x'}, {v: 'y'}, {v: 'z'}].filter(function(o) { [{}, {}]; return o.v !== "
         "'y'; });"
         "f.length + f[0].v + f[1].v",
         "2xz"},
        {"var r = [{n: 1}, {n: 2}, {n: 3}].reduce(function(acc, o) { [{}]; return {n: acc.n + "
         "o.n}; }); r.n",
         "6"},
        {"var r = [{n: 1}, 2, {n: 3}].reduceRight(function(acc, o) { [{}]; return typeof o === "
         "'object'"
         " ? {n: acc.n + o.n} : acc; }); r.n",
         "4"},
        {"var a = []; for (var i = 0; i < 40; i++) a.push({k: (i * 7) % 40, s: 'v' + i});"
         "a.sort(function(x, y) { [{}, {}]; return x.k - y.k; }); var ok = true;"
         "for (var i = 0; i < 40; i++) if (a[i].k !== i) ok = false; ok + ':' + a[0].s",
         "true:v0"},
        {"var objs = []; for (var i = 0; i < 20; i++) objs.push({ toString() { [{}]; return 'o' + "
         "(19 - this.i); },"
         " i: i }); objs.sort(); objs[0].i + ':' + objs[1].i + ':' + objs[2].i + ':' + objs[19].i",
         "19:18:9:10"},
        {"var found = [{v: 'p'}, {v: 'q'}].find(function(o) { [{}]; return o.v === 'q'; }); "
         "found.v",
         "q"},
        {"show([{v: 1}, {v: 2}].flatMap(function(o) { return [{w: o.v}, 'x' + o.v]; "
         "}).map(function(e) {"
         " return typeof e === 'object' ? e.w : e; }))",
         "1,x1,2,x2"},
        {"var it = { i: 0, [Symbol.iterator]() { return this; }, next() { [{}]; return this.i < 3"
         " ? {done: false, value: {v: this.i++}} : {done: true}; } };"
         "show(Array.from(it, function(o) { return o.v * 10; }))",
         "0,10,20"},
        {"[{ toString() { [{}]; return 'a'; } }, { toString() { return 'b'; } }].join('+')", "a+b"},
        {"var a = [{v: 1}, {v: 2}, {v: 3}, {v: 4}]; var cut = a.splice(1, 2, {v: 9});"
         "cut[0].v + ':' + cut[1].v + ':' + a.length + a[1].v + a[2].v",
         "2:3:394"},
        // Arguments written after script ran come from a rooted list.
        {"var o = { length: 0, set 0(v) { [{}, {}]; this.x = v; } };"
         "Array.prototype.push.call(o, {v: 'a'}, {v: 'b'}); o.x.v + o[1].v + o.length",
         "ab2"},
        {"var t = ['z']; var p = new Proxy(t, { get(t, k, r) { [{}, {}]; return Reflect.get(t, k, "
         "r); } });"
         "Array.prototype.unshift.call(p, {v: 'p'}, {v: 'q'}); t[0].v + t[1].v + t[2]",
         "pqz"},
        {"var r = Array.of.call(function() { [{}, {}]; }, {v: 'a'}, {v: 'b'}); r[0].v + r[1].v + "
         "r.length",
         "ab2"},
        {"var s = {length: 1, 0: {v: 'x'}}; s[Symbol.isConcatSpreadable] = true;"
         "var g = { get [Symbol.isConcatSpreadable]() { [{}, {}]; return false; }, v: 'g' };"
         "var c = [].concat(g, s, {v: 'y'}); c[0].v + c[1].v + c[2].v",
         "gxy"},
        {"var seen = ''; [{v: 'a'}, {v: 'b'}].forEach(function(o, i, arr) { [{}]; seen += o.v + "
         "arr.length; }); seen",
         "a2b2"},
        // The elements the Array constructor takes outlive a new target's
        // "prototype" getter.
        {"var nt = function() {}.bind(); Object.defineProperty(nt, 'prototype', { get() {"
         " [{}, {}]; return Array.prototype; } });"
         "var a = Reflect.construct(Array, [{v: 'm'}, {v: 'n'}], nt); a[0].v + a[1].v + a.length",
         "mn2"},
    });
    // Without this check all the cases could pass in a run where no collection took place, and the
    // test would prove nothing about roots.
    EXPECT_GT(agent.collection_counter, before);
    // The original collector and a threshold too high to be reached in practice are put back, so
    // the rest of the fixture's life runs without the wrapper. The checks above are EXPECTs, which
    // do not leave the function, so these lines are reached after a failed comparison as well.
    agent.collect_garbage = collector;
    agent.collection_threshold = UINT32_MAX;
}

// The interpreter's direct calls of push (36), pop (37) and isArray (38)
// answer what the behaviours answer, or decline where the full algorithm
// must run; a declined call changes nothing.
TEST_F(ArrayScripts, DirectCallsOfPushPopAndIsArray) {
    // A row gives the state before a direct call, the id of the builtin, its answer and the state
    // after it. The last field is what proves that a declined call had no effect.
    struct Row {
        std::string_view setup;  // leaves the receiver in `a`
        uint8_t id;
        std::string_view answer;  // "declines" or the answer's text
        std::string_view after;   // show(a) afterwards
    };
    // push of 7 onto [1, 2] answers the new length 3. The array [1, , ] has length 2 with a hole
    // at the end, so pop would have to look at the prototype chain and declines. So do both calls
    // when the length is read-only, push when the array is not extensible or the receiver is a
    // plain object, and isArray for a Proxy. For a plain object isArray can answer false outright.
    const Row rows[] = {
        {"var a = [1, 2];", 36, "3", "1,2,7"},
        {"var a = [1, 2];", 37, "2", "1"},
        {"var a = [];", 37, "undefined", ""},
        {"var a = [1, , ];", 37, "declines", "1,_"},
        {"var a = [1]; Object.defineProperty(a, 'length', {writable: false});", 36, "declines",
         "1"},
        {"var a = [1]; Object.defineProperty(a, 'length', {writable: false});", 37, "declines",
         "1"},
        {"var a = Object.preventExtensions([1]);", 36, "declines", "1"},
        {"var a = {length: 0};", 36, "declines", ""},
        {"var a = [1];", 38, "true", "1"},
        {"var a = {length: 0};", 38, "false", ""},
        {"var a = new Proxy([], {});", 38, "declines", ""},
    };
    for (const Row& r : rows) {
        // The added undefined gives every setup the same completion value, so a setup that throws
        // shows up here. It is an ASSERT because the code below reads the variable a that the
        // setup leaves behind.
        ASSERT_EQ(eval(std::string(kHelpers) + std::string(r.setup) + " undefined;"), "undefined")
            << r.setup;
        // The receiver is fetched as an engine value because the direct call is made from C++ and
        // bypasses script; eval would give its text.
        const Value a = run("a").value;
        const Value seven = Value::integer(7);
        // The two kinds of call pass the array differently. isArray gets no receiver and takes a
        // as its argument, while push and pop get a pointer to a as the receiver. push is given
        // the single argument 7 and pop an empty span. An empty optional means that the call
        // declined.
        std::optional<Value> answer =
            r.id == 38
                ? try_call_known_builtin(agent, r.id, nullptr, std::span(&a, 1))
                : try_call_known_builtin(agent, r.id, &a, std::span(&seven, r.id == 36 ? 1 : 0));
        // A declined call is turned into the word "declines", so one text comparison covers both
        // outcomes and a failure shows which one occurred.
        EXPECT_EQ(answer ? text_of(*answer) : "declines", r.answer)
            << r.setup << " id " << int(r.id);
        // The receiver is read back through script after either outcome: "1,2,7" after a push that
        // was answered, and the unchanged "1,_" after a pop that declined.
        EXPECT_EQ(eval("show(a)"), r.after) << r.setup << " id " << int(r.id);
    }
}

// SpeciesConstructor, which the other builtins share: each script leaves the
// object in `o` and the species it expects (if any) in `s`.
// An element written far past the storage costs what the elements cost,
// not what the index spans; every reader still sees it as an element.
TEST_F(ArrayScripts, SparseIndexes) {
    // The last array index is 2 ** 32 - 2; a write to 2 ** 32 - 1 makes an ordinary property and
    // leaves the length at 0. Own keys list the indexes in ascending order whatever the order of
    // the writes, then length, then x. Setting the length to 150000 removes index 200000 and keeps
    // 100000. An element that cannot be deleted stops the shortening: with a non-configurable
    // index 1000000, a.length = 5 removes 2000000 and ends at 1000001. The prototype row shows
    // that an inherited sparse element is found from a plain object as well as from an array.
    expect_cases({
        {"var a = []; a[2 ** 32 - 2] = true; a.length", "4294967295"},
        {"var a = []; a[2 ** 32 - 2] = true; (4294967294 in a) + ',' + (0 in a) + ',' + "
         "a[4294967294] + ',' +"
         " a[4294967293] + ',' + (4294967295 in a)",
         "true,false,true,undefined,false"},
        {"var a = []; a[2 ** 32 - 1] = 1; a.length + ',' + Object.keys(a)", "0,4294967295"},
        {"var a = []; a.length = 2 ** 32 - 1; a[2 ** 32 - 2] = 1; a[4294967294] + ',' + a.length",
         "1,4294967295"},
        {"var a = [1, 2]; a.x = 1; a[4000000000] = 'h'; a[100000] = 'm'; a[3] = 3; "
         "Reflect.ownKeys(a).join()",
         "0,1,3,100000,4000000000,length,x"},
        {"var a = []; a[2 ** 32 - 2] = 1; (delete a[2 ** 32 - 2]) + ',' + (4294967294 in a) + ',' "
         "+ a.length + ','"
         " + Object.keys(a).length",
         "true,false,4294967295,0"},
        {"var a = []; a[2 ** 32 - 2] = 'z'; for (var i = 0; i < 1000; i++) a[i] = i;"
         "a[999] + ',' + a[4294967294] + ',' + Object.keys(a).length + ',' + Object.keys(a)[1000]",
         "999,z,1001,4294967294"},
        {"var a = [1]; a[2 ** 32 - 2] = 1; a.length = 0; a.length + ',' + (4294967294 in a) + ',' +"
         " Object.keys(a).length + ',' + (a.push(5), a.join())",
         "0,false,0,5"},
        {"var a = [1]; a[100000] = 2; a[200000] = 3; a.length = 150000; a.length + ',' + a[100000] "
         "+ ',' +"
         " (200000 in a) + ',' + Reflect.ownKeys(a)",
         "150000,2,false,0,100000,length"},
        {"var a = []; Object.defineProperty(a, 1000000, {value: 1, configurable: false}); "
         "a[2000000] = 2;"
         "a.length = 5; a.length + ',' + (2000000 in a) + ',' + a[1000000] + ',' +"
         " Reflect.defineProperty(a, 1000000, {value: 2}) + ',' + (delete a[1000000])",
         "1000001,false,1,false,false"},
        {"var a = []; Object.defineProperty(a, 100000, {get: function() { return 'g'; }, "
         "configurable: true});"
         "a[100000] + ',' + a.length + ',' + (100000 in a) + ',' + Object.keys(a).length",
         "g,100001,true,0"},
        {"var a = []; a[70000] = 1; Object.freeze(a); a[70000] = 2; a[70001] = 3;"
         "a[70000] + ',' + a.length + ',' + Object.isFrozen(a)",
         "1,70001,true"},
        {"var p = []; p[100000] = 'p'; var o = Object.create(p); var a = []; "
         "Object.setPrototypeOf(a, p);"
         "a.length = 100001; o[100000] + ',' + a[100000] + ',' + (100000 in a)",
         "p,p,true"},
    });
}

// A sparse element that the storage later reaches (the slots below it
// filled in) stays the one element of its index.
TEST_F(ArrayScripts, SparseIndexReachedByTheStorage) {
    // Index 70000 is written first, while the array is empty, and again after 0 to 69999 have been
    // filled in. If the second write made another entry, there would be 70002 keys, or indexOf and
    // lastIndexOf could disagree, or the delete would uncover the old 's'. The expected text has
    // 70001 keys, 70000 from both searches, and no element there after the delete, with the length
    // still 70001.
    expect_cases({
        {"var a = []; a[70000] = 's'; for (var i = 0; i < 70000; i++) a[i] = i; a[70000] = 't';"
         "var k = Object.keys(a); k.length + ',' + k[69999] + ',' + k[70000] + ',' + a[70000] + "
         "',' +"
         " a.indexOf('t') + ',' + a.lastIndexOf('t') + ',' + (delete a[70000]) + ',' + (70000 in "
         "a) + ',' +"
         " a.length",
         "70001,69999,70000,t,70000,70000,true,false,70001"},
    });
}

// The rows check that sparse elements take part in whole-array operations at their true index.
// slice(69999) holds a hole and then 2, which joins to "|2", and concat([9]) makes the length
// 70001 + 1 = 70002. Spreading reads holes as undefined, so index 69999 exists in b. push puts 3
// at index 70001, two pops return 3 and 2, and the length ends at 70000. reverse swaps the two
// ends and leaves the middle empty.
TEST_F(ArrayScripts, BuiltinsOnASparseArray) {
    expect_cases({
        {"var a = [3, 1]; a[70000] = 2; a.indexOf(2) + ',' + a.lastIndexOf(2) + ',' + "
         "a.includes(2) + ',' +"
         " a.slice(69999).join('|') + ',' + a.concat([9]).length + ',' + a.map(function(x) { "
         "return x * 2; })[70000]",
         "70000,70000,true,|2,70002,4"},
        {"var a = []; a[70000] = 'x'; var b = [...a]; b.length + ',' + b[70000] + ',' + (69999 in "
         "b)",
         "70001,x,true"},
        {"var a = [1]; a[70000] = 2; a.push(3); a.length + ',' + a[70001] + ',' + a.pop() + ',' + "
         "a.pop() + ','"
         " + a.length",
         "70002,3,3,2,70000"},
        {"var a = [1]; a[70000] = 2; a.reverse(); a[0] + ',' + a[70000] + ',' + (1 in a)",
         "2,1,false"},
    });
}

// The methods that make their result through the array's species read
// Array.prototype.constructor and Array[Symbol.species] anew on each call:
// each case changes one of them in a realm of its own.
TEST(ArraySpeciesOfTheIntrinsics, ChangedIntrinsicsAreSeen) {
    // These rows replace Array.prototype.constructor or Array[Symbol.species], which would change
    // every later case in a shared realm. In the second row five methods each read the getter
    // once, so n is 5; a cached constructor would give less. In the first row slice(1) of three
    // elements calls the species with 2, and the result is a plain object that receives the
    // elements and the length. With the constructor deleted, the lookup reaches Object, which has
    // no species, and the default array is made.
    testing_script::expect_cases_in_fresh_realms(
        kHelpers,
        {
            {"Array.prototype.constructor = {[Symbol.species]: function(n) { this.n = n; }};"
             "var r = [1, 2, 3].slice(1); r.n + ':' + r[0] + r[1] + ':' + r.length + ':' + "
             "Array.isArray(r)",
             "2:23:2:false"},
            {"var n = 0; Object.defineProperty(Array.prototype, 'constructor',"
             " {get() { n++; return Array; }});"
             "[1].slice(); [1].map(x => x); [1].filter(x => 1); [1].concat([2]);"
             " [1, 2].splice(0, 1); n",
             "5"},
            {"Object.defineProperty(Array, Symbol.species, {get() { return function(n) {"
             " return {len: n}; }; }}); var r = [1, 2, 3].slice(1);"
             " r.len + ':' + r[0] + r[1] + ':' + r.length",
             "2:23:2"},
            {"var seen; Object.defineProperty(Array, Symbol.species, {get() { seen = this;"
             " return undefined; }}); var r = [1, 2].map(x => x * 2);"
             " (seen === Array) + ':' + Array.isArray(r) + ':' + show(r)",
             "true:true:2,4"},
            {"Array.prototype.constructor = function C() {}; Array.isArray([1].slice())", "true"},
            {"delete Array.prototype.constructor; var r = [1, 2].slice();"
             " (Object.getPrototypeOf(r) === Array.prototype) + ':' + show(r)",
             "true:1,2"},
            {"class A extends Array {} var r = new A(1, 2, 3).slice(1);"
             " (r instanceof A) + ':' + show(r)",
             "true:2,3"},
            {"Array.prototype.constructor = 5; [1].slice()", "throws TypeError: Not a constructor"},
        });
}

// Arrays with named properties of their own or another prototype find
// their species through the same reads.
TEST_F(ArrayScripts, SpeciesOfArraysWithNamedProperties) {
    // A named property such as pos does not reach the result of slice, so r.pos is undefined. An
    // own constructor, getter or not, takes precedence over the inherited one, and the getter is
    // run once per call. The constructor may also come from a replaced prototype, either a plain
    // object or a Proxy whose get trap answers for it; the species is called with the size of the
    // result, 2 for a slice from 1 of three elements.
    expect_cases({
        {"var a = [1, 2, 3]; a.pos = 4; var r = a.slice(1);"
         " (Object.getPrototypeOf(r) === Array.prototype) + ':' + show(r) + ':' + r.pos",
         "true:2,3:undefined"},
        {"var a = [1, 2]; a.constructor = Array; Array.isArray(a.map(x => x)) + ':' + "
         "show(a.concat([3]))",
         "true:1,2,3"},
        {"var n = 0; var a = [1, 2]; Object.defineProperty(a, 'constructor', {get() { n++;"
         " return undefined; }}); var r = a.slice(); Array.isArray(r) + ':' + n",
         "true:1"},
        {"var a = [1, 2]; a.x = 1; a.constructor = {[Symbol.species]: function(n) {"
         " this.made = n; }}; a.slice().made",
         "2"},
        {"var P = {constructor: {[Symbol.species]: function(n) { this.made = n; }}};"
         " var a = [1, 2, 3]; Object.setPrototypeOf(a, P); Array.prototype.slice.call(a, 1).made",
         "2"},
        {"var a = [1, 2]; Object.setPrototypeOf(a, new Proxy(Array.prototype, {get(t, k, r) {"
         " if (k === 'constructor') return {[Symbol.species]: function() { this.p = 1; }};"
         " return Reflect.get(t, k, r); }})); Array.prototype.map.call(a, x => x).p",
         "1"},
    });
}

// Named properties of arrays as assignments, hasOwnProperty and for-in see
// them: the array's own backing object first, then its prototype chain.
TEST_F(ArrayScripts, NamedPropertiesOfArrays) {
    // for-in lists the indexes, then pos, and leaves out hid, which defineProperty made
    // non-enumerable. A setter on the prototype receives the write and no own property appears,
    // for the array a just as for the plain object o. An inherited read-only property blocks the
    // assignment: silently in sloppy code, with a TypeError in strict code. The last row shows the
    // same for an own read-only property, where end stays 7.
    expect_cases({
        {"var a = [1]; a.pos = 2; a.hasOwnProperty('pos') + ':' + a.hasOwnProperty('end') + ':' +"
         " a.hasOwnProperty('length') + ':' + a.hasOwnProperty(0) + ':' + a.hasOwnProperty(1)",
         "true:false:true:true:false"},
        {"[].hasOwnProperty('pos') + ':' + Array.prototype.hasOwnProperty('map') + ':' +"
         " Array.prototype.hasOwnProperty('pos')",
         "false:true:false"},
        {"var a = [5, 6]; a.pos = 1; Object.defineProperty(a, 'hid', {value: 2});"
         " var s = ''; for (var k in a) s += k + ','; s",
         "0,1,pos,"},
        {"var log = []; var p = []; Object.defineProperty(p, 'pos', {set(v) { log.push(v); }});"
         " var a = [1]; Object.setPrototypeOf(a, p); a.pos = 3; var o = Object.create(p); o.pos = "
         "4;"
         " log.join() + ':' + a.hasOwnProperty('pos') + ':' + o.hasOwnProperty('pos')",
         "3,4:false:false"},
        {"var p = []; Object.defineProperty(p, 'pos', {value: 1}); var a = [];"
         " Object.setPrototypeOf(a, p); a.pos = 2; var strict = (function () { 'use strict';"
         " try { a.pos = 3; return 'no'; } catch (e) { return e.name; } })();"
         " a.pos + ':' + a.hasOwnProperty('pos') + ':' + strict",
         "1:false:TypeError"},
        {"var a = [1]; a.pos = 1; a.pos = 2; Object.defineProperty(a, 'end', {value: 7});"
         " a.end = 8; a.pos + ':' + a.end",
         "2:7"},
    });
}

// The length written last to the new array goes through [[Set]] when it
// could fail: a species result whose length is already right but not
// writable throws.
TEST_F(ArrayScripts, LengthOfASpeciesResultThatCannotBeWritten) {
    // In the first two rows new Array(n) already has the length that would be written, so
    // comparing the values and skipping the write would hide the error. For splice the failure
    // comes before the receiver is touched, and a still shows "1,2,3". In the Proxy row the set
    // trap records the key of the last write it sees, which is "length".
    expect_cases({
        {"var a = [1, 2]; a.constructor = {[Symbol.species]: function(n) { var r = new Array(n);"
         " Object.defineProperty(r, 'length', {writable: false}); return r; }};"
         " try { a.slice(); 'no throw' } catch (e) { e.name }",
         "TypeError"},
        {"var a = [1, 2, 3]; a.constructor = {[Symbol.species]: function(n) { var r = new Array(n);"
         " Object.defineProperty(r, 'length', {writable: false}); return r; }};"
         " try { a.splice(0, 2); 'no throw' } catch (e) { e.name + ':' + show(a) }",
         "TypeError:1,2,3"},
        {"var a = [1, 2]; a.constructor = {[Symbol.species]: function(n) { var r = new Array(n);"
         " return new Proxy(r, {set(t, k, v) { t.log = k; return Reflect.set(t, k, v); }}); }};"
         " var r = a.slice(); r.log",
         "length"},
    });
}

// A method called on an array of another realm whose "constructor" is
// that realm's %Array% makes its result in its own realm; the other realm's
// prototype answering another constructor is followed (answers from node).
TEST_F(ArrayScripts, SpeciesAcrossRealms) {
    // The rows below use the global other, so the test stops here if the second realm could not be
    // set up.
    ASSERT_NO_FATAL_FAILURE(share_a_second_realm());
    // The method's own realm decides, not the array's: slice from this realm makes an array of
    // this realm, and map taken from other makes one of that realm, whichever realm its receiver
    // belongs to. The third row changes other.Array.prototype for the rest of the test, so it has
    // to stay last. Its species gets 2 as n, and the object it makes receives both elements.
    expect_cases({
        {"var r = Array.prototype.slice.call(new other.Array(1, 2));"
         " (Object.getPrototypeOf(r) === Array.prototype) + ':' + show(r)",
         "true:1,2"},
        {"var r = other.Array.prototype.map.call([1, 2], function(x) { return x; });"
         " (Object.getPrototypeOf(r) === other.Array.prototype) + ':' + show(r)",
         "true:1,2"},
        {"other.Array.prototype.constructor = {[Symbol.species]: function(n) { this.n = n; }};"
         " var r = Array.prototype.slice.call(new other.Array(1, 2));"
         " (Object.getPrototypeOf(r) === Array.prototype) + ':' + show(r) + ':' + r.n",
         "false:1,2:2"},
    });
}

// species_constructor is called from C++ here, so its answer can be compared by identity, without
// a builtin's later steps in between. Array is passed as the fallback constructor.
TEST_F(ArrayScripts, SpeciesConstructor) {
    // A missing or undefined constructor and a species that is undefined or null all lead to the
    // default. A constructor that is null is an error, since it is neither undefined nor an
    // object, and a species that is an arrow function is refused because it cannot be used with
    // new.
    const Case cases[] = {
        {"var o = {}; var s;", "default"},
        {"var o = {constructor: undefined}; var s;", "default"},
        {"var o = {constructor: null}; var s;",
         "throws TypeError: constructor property value is not an object"},
        {"var o = {constructor: {}}; var s;", "default"},
        {"var o = {constructor: {[Symbol.species]: null}}; var s;", "default"},
        {"var s = function() {}; var o = {constructor: {[Symbol.species]: s}};", "species"},
        {"var s; var o = {constructor: {[Symbol.species]: () => 1}};",
         "throws TypeError: species constructor is not a constructor"},
        {"var s; var o = {constructor: {[Symbol.species]: new Proxy(function() {}, {})}};",
         "throws TypeError: species constructor is not a constructor"},
        {"var s; var o = { get constructor() { throw 'getter'; } };", "throws getter"},
    };
    for (const Case& c : cases) {
        // var statements have no completion value, so a good setup evaluates to undefined. The
        // getter that throws is defined at this point but not yet run; it runs when
        // species_constructor reads the property.
        ASSERT_EQ(eval(c.source), "undefined") << c.source;
        const Value o = run("o").value;
        JsResult<Value> answer = species_constructor(agent, o, ProtoIntrinsic::Array);
        // The outcome is reduced to one word so that errors and values fit the same expected
        // column. "default" means the very Array constructor of this realm, "species" means the
        // value the script left in s, and "another value" catches anything else, so a wrong answer
        // cannot pass as either of them.
        std::string got;
        if (!answer)
            got = "throws " + text_of(answer.error().value);
        else if (answer->same_handle(agent.heap.realms[RealmIndex{realm}]
                                         .constructors[uint8_t(ProtoIntrinsic::Array)]))
            got = "default";
        else if (answer->same_handle(run("s").value))
            got = "species";
        else
            got = "another value";
        EXPECT_EQ(got, c.expected) << c.source;
    }
}

// Splices of dense arrays move the later elements in the storage; the
// answers are those of the steps, and arrays whose moves the steps would
// let a script see (holes, a prototype's setter, a fixed length, frozen or
// not extensible, a species that changes the array) take the steps.
TEST_F(ArrayScripts, SplicesOfDenseArraysAnswerAsTheSteps) {
    // In the long row each round removes two elements at index 10 and inserts one, so 300 rounds
    // take 1000 down to 700; after the first round one of the two is the text put in before, so
    // the numbers 10 to 310 are gone and index 310 holds 610. Where the species returns a itself,
    // the removed 1 and 2 are first written over a and its length becomes 2; the later steps still
    // count from the old length 4 and end with "1,x,_". The old length also holds when valueOf
    // shortens the array, hence 5 - 2 + 1 = 4.
    expect_cases({
        {"var a = [0, 1, 2, 3, 4, 5]; show(a.splice(1, 2)) + ':' + show(a) + ':' + a.length",
         "1,2:0,3,4,5:4"},
        {"var a = [0, 1, 2, 3, 4, 5]; show(a.splice(2, 1, 'x', 'y', 'z')) + ':' + show(a) + ':' + "
         "a.length",
         "2:0,1,x,y,z,3,4,5:8"},
        {"var a = [0, 1, 2, 3, 4, 5]; show(a.splice(-2)) + ':' + show(a)", "4,5:0,1,2,3"},
        {"var a = [0, 1, 2, 3, 4, 5]; show(a.splice(0, 0, 'x')) + ':' + show(a)", ":x,0,1,2,3,4,5"},
        {"var a = [0, 1, 2, 3, 4, 5]; show(a.splice(6, 0, 'x', 'y')) + ':' + show(a)",
         ":0,1,2,3,4,5,x,y"},
        {"var a = []; for (var i = 0; i < 1000; i++) a.push(i);"
         "for (var i = 0; i < 300; i++) a.splice(10, 2, 'n' + i);"
         "a.length + ':' + a[9] + ':' + a[10] + ':' + a[309] + ':' + a[310] + ':' + a[a.length - "
         "1]",
         "700:9:n299:609:610:999"},
        {"var a = [0, , 2, 3]; show(a.splice(0, 1)) + ':' + show(a) + ':' + a.length", "0:_,2,3:3"},
        {"var log = []; Object.defineProperty(Array.prototype, 3, {set(v) { log.push(v); },"
         " configurable: true}); var a = [0, 1, 2]; a.splice(0, 0, 'x');"
         "delete Array.prototype[3]; show(a) + ':' + log",
         "x,0,1,_:2"},
        {"var a = [0, 1, 2]; Object.defineProperty(a, 'length', {writable: false});"
         "try { a.splice(0, 1); 'no throw' } catch (e) { e.name + ':' + show(a) }",
         "TypeError:1,2,_"},
        {"var a = Object.freeze([0, 1, 2]); try { a.splice(1, 0, 'x'); 'no throw' } catch (e) {"
         " e.name + ':' + show(a) }",
         "TypeError:0,1,2"},
        {"var a = Object.preventExtensions([0, 1, 2]); try { a.splice(1, 0, 'x'); 'no throw' }"
         " catch (e) { e.name + ':' + show(a) }",
         "TypeError:0,1,2"},
        {"var a = [0, 1, 2, 3]; a.constructor = {[Symbol.species]: function () { return a; }};"
         "var r = a.splice(1, 2, 'x'); (r === a) + ':' + show(a)",
         "true:1,x,_"},
        {"var a = [0, 1, 2, 3, 4]; var r = a.splice({valueOf() { a.length = 2; return 1; }}, 2, "
         "'x'); show(r) + ':' + show(a) + ':' + a.length",
         "1,_:0,x,_,_:4"},
        {"var a = [0, 1, 2, 3, 4]; a.constructor = {[Symbol.species]: function (n) {"
         " a.push('late'); return []; }}; var r = a.splice(1, 1); show(r) + ':' + show(a)",
         "1:0,2,3,4"},
    });
}

}  // namespace
}  // namespace korva
