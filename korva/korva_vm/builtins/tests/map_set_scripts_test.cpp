// Map, Set, their iterators, the set methods and the grouping statics as
// scripts use them: each case runs in a fresh realm and compares its
// completion value (or the thrown error) with the expected text.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/builtins/tests/realm_cases.h"

namespace korva {
namespace {

using testing_script::Case;

// Lists an iterable's (or an Array's) values as text; pairs show as "k=v".
// Arrays are read by index and iterables are made by `iter`, so that the
// cases stand on Map and Set alone.
constexpr std::string_view kMapSetScriptsShow =
    "var text = function(x) { return x instanceof Array ? x[0] + '=' + x[1] : (Object.is(x, -0) ? "
    "'-0' : '' + x); };\n"
    "var show = function(it) { var s = ''; if (it instanceof Array) { for (var i = 0; i < "
    "it.length; i++)"
    " s += (i ? ',' : '') + text(it[i]); return s; } for (var x of it) s += (s ? ',' : '') + "
    "text(x); return s; };\n"
    "var iter = function(list) { return { list: list, i: 0, closed: 0, [Symbol.iterator]() { "
    "return this; },"
    " next() { return this.i < this.list.length ? {done: false, value: this.list[this.i++]} : "
    "{done: true}; },"
    " return() { this.closed++; return {}; } }; };\n"
    "var contains = function(list, v) { for (var i = 0; i < list.length; i++) if (list[i] === v) "
    "return true;"
    " return false; };\n"
    "var setLike = function(list, size) { return { size: size === undefined ? list.length : size,"
    " has(v) { return contains(list, v); }, keys() { return iter(list); } }; };\n";

// GoogleTest builds a new fixture object for each test, so the collection flag starts out false
// and a test that sets it cannot affect the others. Fresh realms matter as much: several cases
// replace or delete builtins such as Map.prototype.set, and in a shared realm those changes would
// reach the cases after them.
struct MapSetScripts : ::testing::Test {
    // Read when expect_cases is called, so it has to be set before the cases it is meant for.
    bool collect_everywhere = false;
    void collect_at_every_safepoint() { collect_everywhere = true; }
    // Each case pairs a script with the text of its completion value. An expected text that begins
    // with "throws" stands for an uncaught error, so the wording of messages is pinned too.
    void expect_cases(std::initializer_list<Case> cases) {
        // The prelude travels with each list of cases because the scripts call its show, iter and
        // setLike. Its text helper prints negative zero as "-0", which is how an expected "0"
        // shows that a stored -0 was turned into 0.
        testing_script::expect_cases_in_fresh_realms(kMapSetScriptsShow, cases, collect_everywhere);
    }
};

// Keys compare by value for numbers, strings and BigInts and by identity for objects. NaN matches
// NaN: setting NaN to 1 and then 0 / 0 to 2 leaves one entry holding 2, hence "1:2". A string key
// joined at run time must be found by an equal literal, so the lookup has to depend on content.
TEST_F(MapSetScripts, MapKeysAreSameValueZero) {
    // Zero is normalised when it is stored, not just when it is looked up: the first case lists
    // the key as "0", then get(0) and get(-0) both give 1. A repeated key in the constructor's
    // list overwrites the value and keeps one entry, giving "1b".
    expect_cases({
        {"var m = new Map([[-0, 1]]); show(m.keys()) + ':' + m.get(0) + m.get(-0)", "0:11"},
        {"var m = new Map(); m.set(-0, 'a'); Object.is([...m.keys()][0], 0)", "true"},
        {"var m = new Map(); m.set(NaN, 1); m.set(0 / 0, 2); m.size + ':' + m.get(NaN)", "1:2"},
        {"var m = new Map(); var k = 'ab'; m.set(k + 'cdefghij', 1); m.get('abcdefghij')", "1"},
        {"var m = new Map(); m.set(1n, 'big'); m.get(1n) + ':' + m.get(1)", "big:undefined"},
        {"var m = new Map(); var o = {}; m.set(o, 1).set({}, 2); m.size + ':' + m.get(o)", "2:1"},
        {"var m = new Map([[1, 'a'], [1, 'b']]); m.size + m.get(1)", "1b"},
        {"new Map().delete('x')", "false"},
    });
}

// The adder is looked up only if there is something to iterate: the counting getter stays at 0 for
// a missing, undefined or null argument. With an iterable it is checked before the first step, so
// a non-callable set throws even for an empty array. The subclass case doubles 2 to 4 because the
// adder is found through the new object.
TEST_F(MapSetScripts, MapConstructor) {
    // Who closes the iterator depends on where the failure arises. An adder that throws on the
    // second entry closes it once ("stop1"), while a next that cannot be called leaves it unclosed
    // ("not a function0"). A hole in an array is yielded as undefined, which is not an entry and
    // so throws. For the generator, two values take three calls of next, the last one reporting
    // done.
    expect_cases({
        {"Map()", "throws TypeError: Constructor Map requires 'new'"},
        {"var n = 0; Object.defineProperty(Map.prototype, 'set', {get() { n++; return function() "
         "{}; }});"
         "new Map(); new Map(undefined); new Map(null); n",
         "0"},
        {"Map.prototype.set = 5; new Map([])",
         "throws TypeError: Map.prototype.set is not callable"},
        {"new Map(5)", "throws TypeError: Iterator method cannot be undefined"},
        {"new Map(iter([1]))", "throws TypeError: Invalid iterator next return value"},
        {"new Map(iter([[1, 2, 3]])).get(1)", "2"},
        {"new Map([[1, 2, 3]]).get(1)", "2"},
        {"new Map([[1, 'x'], , [2, 'y']])", "throws TypeError: Invalid iterator next return value"},
        {"var n = 0; var values = Array.prototype[Symbol.iterator];"
         "Object.defineProperty(Array.prototype, Symbol.iterator, {get() { n++; return values; }});"
         "new Map([[1, 2]]).get(1) + ':' + n",
         "2:1"},
        {"var log = ''; var set = Map.prototype.set; Map.prototype.set = function(k, v) { log += k "
         "+ v;"
         " return set.call(this, k, v); }; new Map(iter([['a', 1], ['b', 2]])).size + log",
         "2a1b2"},
        {"var it = iter([[1, 1], [2, 2]]); var n = 0; Map.prototype.set = function() { if (++n == "
         "2) throw 'stop'; };"
         "try { new Map(it); } catch (e) { e + it.closed }",
         "stop1"},
        {"var it = iter([]); it.next = 3; try { new Map(it); } catch (e) { e.message + it.closed }",
         "not a function0"},
        {"var m = new Map(iter([[1, 'x'], undefined]))",
         "throws TypeError: Invalid iterator next return value"},
        {"(function() { class M extends Map { set(k, v) { return super.set(k, v * 2); } } var m = "
         "new M(iter([[1, 2]]));"
         "return (m instanceof M) + ':' + m.get(1); })()",
         "true:4"},
        {"var g = function*() { yield ['a', 1]; yield ['b', 2]; }; show(new Map(g()))", "a=1,b=2"},
        {"var g = function*() { yield 1; yield 2; }; var G = Object.getPrototypeOf(g.prototype);"
         "var next = G.next; var n = 0; G.next = function() { n++; return next.call(this); };"
         "show(new Set(g())) + ':' + n",
         "1,2:3"},
        {"var g = function*() { yield 1; throw 'inside'; }; var it = g(); try { new Set(it); } "
         "catch (e) { e + it.next().done }",
         "insidetrue"},
        {"var g = function*() { yield* iter([5, 6]); yield 7; }; show(Map.groupBy(g(), function(v) "
         "{ return v % 2; }).get(1))",
         "5,7"},
    });
}

// The receiver is checked before the arguments: forEach on a plain object with 5 as callback
// complains about the object, not about the 5.
TEST_F(MapSetScripts, MapMethods) {
    // forEach walks the live map. Deleting 2 and adding 4 while visiting 1 gives visits 1, 3, 4;
    // deleting 2 and setting it again moves it to the end, so the order is 1, 3, 2. Clearing
    // during the first visit ends the walk after one call. The loop of 1000 insertions and
    // deletions checks that removed entries are neither counted nor visited.
    expect_cases({
        {"Map.prototype.get.call(new Set(), 1)", "throws TypeError: Object is not a Map"},
        {"Object.getOwnPropertyDescriptor(Map.prototype, 'size').get.call({})",
         "throws TypeError: Object is not a Map"},
        {"Map.prototype.forEach.call({}, 5)", "throws TypeError: Object is not a Map"},
        {"new Map().forEach(new Proxy(function() {}, {}))",
         "throws TypeError: Callback function parameter is not callable"},
        {"Map.prototype[Symbol.iterator] === Map.prototype.entries", "true"},
        {"var m = new Map([[1, 'a']]); m.clear(); m.size", "0"},
        {"var m = new Map([[1, 'a'], [2, 'b'], [3, 'c']]); var s = '';"
         "m.forEach(function(v, k, map) { s += k + v + (map === m) + this.t; if (k == 1) { "
         "m.delete(2); m.set(4, 'd'); } },"
         " {t: ';'}); s",
         "1atrue;3ctrue;4dtrue;"},
        {"var m = new Map([[1, 'a'], [2, 'b'], [3, 'c']]); var s = ''; m.forEach(function(v, k) { "
         "s += k;"
         " if (k == 1) { m.delete(2); m.set(2, 'x'); } }); s",
         "132"},
        {"var m = new Map([[1, 'a'], [2, 'b']]); var n = 0; m.forEach(function() { n++; m.clear(); "
         "}); n",
         "1"},
        {"var m = new Map([[1, 1], [2, 2]]); var n = 0;"
         "try { m.forEach(function() { if (++n == 2) throw new Error('two'); }); } catch (e) { "
         "e.message + n }",
         "two2"},
        {"var m = new Map(); for (var i = 0; i < 1000; i++) { m.set('k', i); m.delete('k'); } var "
         "n = 0;"
         "m.forEach(function() { n++; }); m.size + ':' + n",
         "0:0"},
    });
}

// An iterator that has once reported done stays done: after clear and a finishing next, adding 3
// does not revive it. One that has not yet reported done does see later additions, so the values
// iterator goes on to 6 after the entry that was last when it was read.
TEST_F(MapSetScripts, MapIterators) {
    // Map and Set iterators each have their own next, which rejects the other kind, yet both
    // inherit from the same iterator prototype. The last case reaches that prototype in three
    // steps from a generator object and in two from a collection iterator.
    expect_cases({
        {"var it = new Map([[1, 2]]).entries(); var r = it.next(); var a = r.value;"
         "(a instanceof Array) + ':' + a[0] + a[1] + r.done + ':' + (it.next().done)",
         "true:12false:true"},
        {"var m = new Map([[1, 2]]); var it = m.keys(); m.clear(); var d = it.next().done; "
         "m.set(3, 4);"
         "d + ':' + it.next().done",
         "true:true"},
        {"var m = new Map([[1, 2]]); var it = m.values(); it.next(); m.set(5, 6); it.next().value",
         "6"},
        {"var it = new Map().keys(); it.next().done + ':' + it.next().done", "true:true"},
        {"var mi = new Map().keys(); mi.next.call(new Set().values())",
         "throws TypeError: MapIterator expected"},
        {"var si = new Set().values(); si.next.call(new Map().keys())",
         "throws TypeError: SetIterator expected"},
        {"Object.prototype.toString.call(new Map().keys()) + Object.prototype.toString.call(new "
         "Set().values())",
         "[object Map Iterator][object Set Iterator]"},
        {"var g = (function*() {})(); var iteratorPrototype = "
         "Object.getPrototypeOf(Object.getPrototypeOf(Object.getPrototypeOf(g)));"
         "Object.getPrototypeOf(Object.getPrototypeOf(new Map().keys())) === iteratorPrototype &&"
         " Object.getPrototypeOf(Object.getPrototypeOf(new Set().values())) === iteratorPrototype",
         "true"},
    });
}

// In the mixed list the two 1s shown are the number and the string; -0 and 0 merge, and so do the
// NaNs, leaving four values. Array holes become undefined members, and a getter on an element runs
// once, which rules out reading an element twice.
TEST_F(MapSetScripts, SetConstructorAndMethods) {
    // The done field is tested for truthiness and before value: with done 'x' the throwing value
    // getter is not reached, and with done i++ the first step gives 0, so one value is added.
    // Adding a present value keeps its place, whereas deleting 2 and adding it again moves it
    // last, giving "1,3,2". A replaced add is called with the new set as its receiver, and if it
    // throws the iterator is closed.
    expect_cases({
        {"Set()", "throws TypeError: Cannot call Set as a function"},
        {"var s = new Set([1, 1, '1', -0, 0, NaN, NaN]); s.size + ':' + show(s) + ':' + s.has(-0)",
         "4:1,1,0,NaN:true"},
        {"var o = {}; new Set([o, o]).size", "1"},
        {"show(new Set([1, , 3]))", "1,undefined,3"},
        {"var n = 0; var a = [1]; Object.defineProperty(a, 1, {get() { n++; return 2; }}); new "
         "Set(a).size + ':' + n",
         "2:1"},
        {"delete Set.prototype.add; new Set([])", "throws TypeError: Invalid adder function"},
        {"var n = 0; Object.defineProperty(Set.prototype, 'add', {get() { n++; }}); new Set(); new "
         "Set(null); n",
         "0"},
        {"var log = ''; var add = Set.prototype.add; var seen = [];"
         "Set.prototype.add = function(v) { log += v; seen[seen.length] = this; return "
         "add.call(this, v); };"
         "var made = new Set(iter([1, 2])); log + (seen[0] === made) + (seen[1] === made) + "
         "made.size",
         "12truetrue2"},
        {"(function() { class S extends Set { add(v) { return super.add(v * 2); } } return "
         "show(new S(iter([1]))); })()",
         "2"},
        {"var it = iter([1, 2]); var n = 0; Set.prototype.add = function() { if (++n == 2) throw "
         "'stop'; };"
         "try { new Set(it); } catch (e) { e + it.closed }",
         "stop1"},
        {"new Set(5)", "throws TypeError: Iterator method cannot be undefined"},
        {"new Set({[Symbol.iterator]() { return 1; }})",
         "throws TypeError: Iterator is not an object"},
        {"new Set({[Symbol.iterator]() { return {next() { return 1; }}; }})",
         "throws TypeError: The iterator result was not an object"},
        {"new Set({[Symbol.iterator]() { return {next() { return {done: 'x', get value() { throw "
         "1; }}; }}; }}).size",
         "0"},
        {"show(new Set({[Symbol.iterator]() { var i = 0; return {next() { return {done: i++, "
         "value: 1}; }}; }}))",
         "1"},
        {"Set.prototype.keys === Set.prototype.values && Set.prototype[Symbol.iterator] === "
         "Set.prototype.values",
         "true"},
        {"var s = new Set([1, 2, 3]); s.add(1); s.delete(2); s.add(2); show(s)", "1,3,2"},
        {"var s = ''; new Set(['a']).forEach(function(x, y, set) { s += x + y + (set instanceof "
         "Set); }); s",
         "aatrue"},
        {"new Set().forEach(1)", "throws TypeError: Callback function is not a function"},
        {"Set.prototype.has.call(new Map(), 1)", "throws TypeError: Object is not a Set"},
        {"var it = new Set([1]).entries().next().value; it.length + ':' + it[0] + it[1]", "2:11"},
    });
}

// The sizes decide which side is walked, and that shows in the order of an intersection. {1,2,3}
// with the smaller {3,2} follows the argument and gives "3,2". With a claimed size of 10 the
// receiver is walked and the argument's has is asked instead; there has deletes 2 while 1 is being
// visited, so the result is "1,3".
TEST_F(MapSetScripts, SetMethods) {
    // A method that knows its answer early must close the keys iterator: isSupersetOf stops at 5
    // and isDisjointFrom at 2, and each closes it once. The invalid arguments break one field at a
    // time, so each message can be tied to its own check; an undefined size becomes NaN and is
    // reported as not a number. A -0 from the argument is stored as 0.
    expect_cases({
        {"show(new Set([1, 2]).union(new Set([2, 3])))", "1,2,3"},
        {"show(new Set([1, 2, 3]).intersection(new Set([3, 2])))", "3,2"},
        {"show(new Set([1, 2, 3, 4]).intersection(setLike([4, 1])))", "4,1"},
        {"show(new Set([1, 2, 3]).difference(new Set([2])))", "1,3"},
        {"show(new Set([1, 2, 3]).difference(setLike([2], 1)))", "1,3"},
        {"show(new Set([1, 2]).symmetricDifference(new Set([2, 3])))", "1,3"},
        {"new Set([1]).isSubsetOf(new Set([1, 2])) + ':' + new Set([1, 3]).isSubsetOf(new Set([1, "
         "2]))",
         "true:false"},
        {"new Set([1, 2]).isSupersetOf(new Set([1])) + ':' + new Set([1]).isSupersetOf(new Set([1, "
         "2]))",
         "true:false"},
        {"new Set([1, 2]).isDisjointFrom(new Set([3])) + ':' + new Set([1, 2]).isDisjointFrom(new "
         "Set([2]))",
         "true:false"},
        {"show(new Set([1]).union(setLike([-0])))", "1,0"},
        {"var o = setLike([1, 5]); var it; o.keys = function() { it = iter([1, 5]); return it; };"
         "new Set([1, 2, 3]).isSupersetOf(o) + ':' + it.closed",
         "false:1"},
        {"var o = setLike([9, 2, 7]); var it; o.keys = function() { it = iter([9, 2, 7]); return "
         "it; };"
         "new Set([2, 3, 4, 5]).isDisjointFrom(o) + ':' + it.closed",
         "false:1"},
        {"new Set().union(1)", "throws TypeError: The argument is not a set-like object"},
        {"new Set().union({size: undefined, has() {}, keys() {}})",
         "throws TypeError: The size of the set-like object is not a number"},
        {"new Set().union({size: -1, has() {}, keys() {}})",
         "throws RangeError: The size of the set-like object is negative"},
        {"new Set().union({size: 1, has: 1, keys() {}})",
         "throws TypeError: The has method of the set-like object is not callable"},
        {"new Set().union({size: 1, has() {}, keys: 1})",
         "throws TypeError: The keys method of the set-like object is not callable"},
        {"new Set([1]).union({size: 1, has() {}, keys() { return 1; }})",
         "throws TypeError: Iterator is not an object"},
        {"Set.prototype.union.call(new Map(), new Set())", "throws TypeError: Object is not a Set"},
        {"var s = new Set([1, 2, 3]); var o = setLike([]); o.size = 10;"
         "o.has = function(v) { if (v == 1) s.delete(2); return true; }; show(s.intersection(o))",
         "1,3"},
        {"var u = new Set([1]).union(new Set()); Object.getPrototypeOf(u) === Set.prototype",
         "true"},
    });
}

// Groups appear in the order in which their keys are first returned: 1, 2, 3 by remainder gives
// keys "1,0" with groups "1,3" and "2". The callback gets the value and its index, with this
// undefined in strict code. Map.groupBy merges keys as Map does, so -0 and 0 share a group while
// two new objects make two.
TEST_F(MapSetScripts, GroupBy) {
    // The items argument is checked before the callback, so null with 5 reports the null. A
    // throwing callback closes the iterator. Map.groupBy fills its result without calling
    // Map.prototype.set, which here would throw. Object.groupBy turns keys into property names, so
    // 1 and '1' share a group, and its result has a null prototype.
    expect_cases({
        {"Map.groupBy(iter([]), function() { throw 1; }).size", "0"},
        {"var log = ''; var m = Map.groupBy(iter([1, 2, 3]), function(v, i) { 'use strict'; log += "
         "i + '' + this; return v % 2; });"
         "show(m.keys()) + '|' + show(m.get(1)) + '|' + show(m.get(0)) + '|' + log",
         "1,0|1,3|2|0undefined1undefined2undefined"},
        {"var m = Map.groupBy(iter([1, 2]), function(v) { return v == 1 ? -0 : 0; }); m.size + ':' "
         "+ Object.is([...m.keys()][0], 0)",
         "1:true"},
        {"Map.groupBy(iter([1, 2]), function() { return 0 / 0; }).size", "1"},
        {"var m = Map.groupBy(iter([1, 2]), function(v) { return 'ab' + 'cdefgh' + 'ij'; }); "
         "m.size + ':' + m.get('abcdefghij').length",
         "1:2"},
        {"Map.groupBy(iter([1, 2]), function() { return {}; }).size", "2"},
        {"Map.groupBy(null, 5)", "throws TypeError: Argument cannot be converted into an object"},
        {"Map.groupBy([1], 5)", "throws TypeError: Callback is not callable"},
        {"var it = iter([1, 2, 3]); var n = 0; try { Map.groupBy(it, function() { if (++n == 2) "
         "throw 'x'; }); }"
         "catch (e) { e + it.closed }",
         "x1"},
        {"Map.prototype.set = function() { throw 1; }; Map.groupBy(iter([1]), function(v) { return "
         "v; }).get(1)[0]",
         "1"},
        {"var o = Object.groupBy(iter([1, 2, 3]), function(v) { return v % 2 ? 'odd' : 'even'; });"
         "Object.getPrototypeOf(o) + ':' + show(Object.keys(o)) + ':' + show(o.odd) + ':' + "
         "show(o.even)",
         "null:odd,even:1,3:2"},
        {"var o = Object.groupBy(iter(['a', 'b']), function(v, i) { return i; }); "
         "show(Object.keys(o)) + ':' + show(o[0]) + show(o['1'])",
         "0,1:ab"},
        {"var o = Object.groupBy(iter([1, 2]), function(v) { return v == 1 ? 1 : '1'; }); "
         "Object.keys(o).length + ':' + show(o[1])",
         "1:1,2"},
        {"Object.groupBy(undefined, function() {})",
         "throws TypeError: Argument cannot be converted into an object"},
        {"Object.groupBy(iter([1]), function() { return {toString() { throw 'bad key'; }}; })",
         "throws bad key"},
    });
}

// A collection at every safepoint renumbers the object and symbol keys that
// the collections hold: lookups, updates and groups must still find them.
TEST_F(MapSetScripts, KeysSurviveRenumberingCollections) {
    // The switch has to come before expect_cases, which passes the flag on at the moment it is
    // called.
    collect_at_every_safepoint();
    // The scripts drop objects made before or beside the keys and then allocate more, so that
    // collections have something to free while the keys stay in use. In the third case the
    // callback itself allocates, which puts collections in the middle of grouping. The last one
    // holds an iterator across collections: after one next, the following one must still give the
    // second entry, objs[1] with 1.
    expect_cases({
        {"var garbage = []; for (var i = 0; i < 50; i++) garbage[i] = {i: i}; garbage = null;"
         "var a = {}, b = {}; var s = Symbol.iterator; var m = new Map([[a, 1], [b, 2], [s, 3]]);"
         "for (var i = 0; i < 20; i++) ({}); m.set(a, 10);"
         "m.size + ':' + m.get(a) + m.get(b) + m.get(s) + m.has(b) + m.has({})",
         "3:1023truefalse"},
        {"var junk = []; for (var i = 0; i < 30; i++) junk[i] = [i]; var keys = [];"
         "for (var i = 0; i < 30; i++) keys[i] = {}; var st = new Set(keys); junk = null;"
         "for (var i = 0; i < 20; i++) ({}); var n = 0; for (var i = 0; i < 30; i++) if "
         "(st.has(keys[i])) n++;"
         "st.add(keys[3]); n + ':' + st.size",
         "30:30"},
        {"var x = {}, y = {}; var m = Map.groupBy(iter([1, 2, 3, 4]), function(v) { for (var i = "
         "0; i < 5; i++) ({});"
         " return v % 2 ? x : y; }); m.size + ':' + show(m.get(x)) + ':' + show(m.get(y))",
         "2:1,3:2,4"},
        {"var m = new Map(); var objs = []; for (var i = 0; i < 40; i++) { objs[i] = {}; "
         "m.set(objs[i], i); }"
         "var it = m.entries(); it.next(); for (var i = 0; i < 10; i++) ({}); var r = "
         "it.next().value;"
         "(r[0] === objs[1]) + ':' + r[1]",
         "true:1"},
    });
}

}  // namespace
}  // namespace korva
