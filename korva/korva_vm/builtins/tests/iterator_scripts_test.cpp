// The Iterator constructor and the eager methods of %Iterator.prototype% as
// scripts use them, and the array iterators they sit over.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/array_iterator.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

// `counted(a)` is an iterator over a whose next and return calls are
// logged in `log` ("n" per next, "R" per return).
constexpr std::string_view kIteratorScriptsPrelude =
    "var log = '';\n"
    "var counted = function(a) { var i = 0; var it = Object.create(Iterator.prototype);"
    " it.next = function() { log += 'n'; return i < a.length ? {done: false, value: a[i++]} : "
    "{done: true}; };"
    " it.return = function() { log += 'R'; return {}; }; return it; };\n";

// Runs each script in a realm of its own. The scripts write to log, replace methods and assign to
// prototypes, so sharing one realm would make a case depend on those before it.
struct IteratorScripts : ScriptFixture {
    void expect_cases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            // This object is built directly and not by gtest, so SetUp is not run on it; what eval
            // needs has to be in place once the constructors are done.
            IteratorScripts fresh;
            EXPECT_EQ(fresh.eval(std::string(kIteratorScriptsPrelude) + std::string(c.source)),
                      c.expected)
                << c.source;
        }
    }
    // testing::Test declares TestBody pure virtual and TEST_F overrides it only in the classes it
    // generates. Without this empty body the struct would be abstract and expect_cases could not
    // create one.
    void TestBody() override {}
};

// Iterator can only be constructed on behalf of another constructor, so both a plain call and a
// new.target of Iterator itself throw. The new object's prototype is read from new.target, with
// Iterator.prototype as the fallback when that is not an object. The getter case uses a bound
// function because it has no own prototype property; that of an ordinary function cannot be
// redefined as an accessor.
TEST_F(IteratorScripts, Constructor) {
    expect_cases({
        {"Iterator()", "throws TypeError: Iterator Constructor requires 'new'"},
        {"new Iterator()", "throws TypeError: Iterator constructor can't be used directly"},
        {"Reflect.construct(Iterator, [], Iterator)",
         "throws TypeError: Iterator constructor can't be used directly"},
        {"var I = class extends Iterator {}; var o = new I();"
         "(Object.getPrototypeOf(o) === I.prototype) + ':' + (Object.getPrototypeOf(I.prototype) "
         "=== Iterator.prototype)",
         "true:true"},
        {"var F = function() {}; F.prototype = 1;"
         "Object.getPrototypeOf(Reflect.construct(Iterator, [], F)) === Iterator.prototype",
         "true"},
        {"var G = function() {}.bind(); Object.defineProperty(G, 'prototype', {get: function() { "
         "throw 7; }});"
         "Reflect.construct(Iterator, [], G)",
         "throws 7"},
        {"Object.getPrototypeOf(Iterator) === Function.prototype", "true"},
    });
}

TEST_F(IteratorScripts, PredicateMethods) {
    // The log is read after the call, so it shows the whole exchange. "true:nnnn" is three values
    // and the final done, with no return call, since an exhausted iterator is not closed.
    // "false:nnR" stops at the second value and closes. An "R" without an "n" means the callback
    // was rejected, and the iterator closed, before the first step.
    expect_cases({
        {"counted([1, 2, 3]).every(function(v) { return v < 5; }) + ':' + log", "true:nnnn"},
        {"counted([1, 2, 3]).every(function(v) { return v < 2; }) + ':' + log", "false:nnR"},
        {"counted([1, 2, 3]).some(function(v) { return v == 2; }) + ':' + log", "true:nnR"},
        {"counted([]).some(function() { return true; }) + ':' + log", "false:n"},
        {"counted([4, 5, 6]).find(function(v, i) { return i == 1; }) + ':' + log", "5:nnR"},
        {"counted([4]).find(function() { return false; }) + ':' + log", "undefined:nn"},
        {"var s = ''; counted(['a', 'b']).forEach(function(v, i) { s += v + i; }); s + ':' + log",
         "a0b1:nnn"},
        {"Iterator.prototype.every.call(1, 1)", "throws TypeError: 'this' is not an object"},
        {"try { counted([1]).forEach(42); } catch (e) { log += e.message; } log",
         "R'procedure' is not callable"},
        {"try { counted([1]).find(); } catch (e) { log += e.message; } log",
         "R'predicate' is not callable"},
        {"Iterator.prototype.some.call({next: 1}, function() {})",
         "throws TypeError: not a function"},
        {"var p = new Proxy(function() {}, {}); try { counted([1]).some(p); } catch (e) { log += "
         "e.message; } log",
         "R'predicate' is not callable"},
        // The callback's error closes the iterator and wins over the close's own.
        {"var it = counted([1]); it.return = function() { log += 'R'; throw 2; };"
         "try { it.every(function() { throw 1; }); } catch (e) { log += e; } log",
         "nR1"},
        // An early end answers the close's error.
        {"var it = counted([1]); it.return = function() { throw 3; }; it.some(function() { return "
         "true; })",
         "throws 3"},
        {"var it = counted([1]); it.return = function() { return 1; }; it.find(function() { return "
         "true; })",
         "throws TypeError: Invalid iterator 'return' method return value"},
        // Errors of next never close.
        {"var it = counted([1]); it.next = function() { throw 4; }; try { it.forEach(function() "
         "{}); } catch (e) {"
         " log += e; } log",
         "4"},
    });
}

// Without an initial value the first element becomes the memo and the callback starts at index 1:
// 1 + 2*10 + 1 = 22, then 22 + 3*10 + 2 = 54. With one, the index starts at 0. An explicit
// undefined counts as given, so only the call without a second argument throws on an empty
// iterator.
TEST_F(IteratorScripts, ReduceAndToArray) {
    expect_cases({
        {"counted([1, 2, 3]).reduce(function(a, v, i) { return a + v * 10 + i; })", "54"},
        {"counted([1, 2]).reduce(function(a, v, i) { return a + ':' + v + i; }, 's')", "s:10:21"},
        {"counted([]).reduce(function() {})", "throws TypeError: 'this' was done"},
        {"counted([]).reduce(function() {}, undefined)", "undefined"},
        // The memo moves between values kept in the handle and heap values
        // that need a root: each one stays readable on the next step.
        {"counted([1, 2, 3, 4]).reduce(function(a, v) { return v == 1 ? 1 : v == 2 ? Symbol('s' + "
         "a)"
         " : v == 3 ? a.description + 'x' : a + v; }, {})",
         "s1x4"},
        {"try { counted([1]).reduce(1); } catch (e) { log += e.message; } log",
         "R'reducer' is not callable"},
        {"try { counted([1, 2]).reduce(function() { throw 5; }); } catch (e) { log += e; } log",
         "nnR5"},
        {"var a = counted([1, 2]).toArray(); (a instanceof Array) + ':' + a.length + a[0] + a[1] + "
         "':' + log",
         "true:212:nnn"},
        {"Iterator.prototype.toArray.call({next: function() { return 1; }})",
         "throws TypeError: The iterator result was not an object"},
        {"Iterator.prototype.toArray.call(null)", "throws TypeError: 'this' is not an object"},
    });
}

// The tag is an accessor on the prototype. Its getter answers "Iterator" for any receiver. Its
// setter refuses the prototype itself and values that are not objects, and on an object that
// inherits it creates an own property, which leaves the prototype's tag as it was.
TEST_F(IteratorScripts, ToStringTag) {
    expect_cases({
        {"Object.prototype.toString.call(counted([]))", "[object Iterator]"},
        {"var d = Object.getOwnPropertyDescriptor(Iterator.prototype, Symbol.toStringTag); "
         "d.get.call(1)",
         "Iterator"},
        {"Iterator.prototype[Symbol.toStringTag] = 'x'",
         "throws TypeError: Could not create property"},
        {"var o = Object.create(Iterator.prototype); o[Symbol.toStringTag] = 'mine';"
         "Object.getOwnPropertyDescriptor(o, Symbol.toStringTag).value + ':' + "
         "Iterator.prototype[Symbol.toStringTag]",
         "mine:Iterator"},
        {"var d = Object.getOwnPropertyDescriptor(Iterator.prototype, Symbol.toStringTag); "
         "d.set.call(1, 'x')",
         "throws TypeError: this value is not an object"},
        {"var o = Object.create(Iterator.prototype); o[Symbol.toStringTag] = 'a'; "
         "o[Symbol.toStringTag] = 'b';"
         "o[Symbol.toStringTag]",
         "b"},
    });
}

TEST_F(IteratorScripts, ArrayIteratorNext) {
    const Value array =
        create_array_from_list(agent, std::array<Value, 2>{Value::integer(1), Value::integer(2)});
    // Both iterators are made in C++ and handed to the scripts as globals. A fresh realm from
    // expect_cases would not have them, so these cases run on this fixture.
    define_global("values", ArrayIterator::create(agent, array, 0, ArrayIterationKind::Values));
    define_global("entries", ArrayIterator::create(agent, array, 0, ArrayIterationKind::Entries));
    // The cases share state and their order matters: the first takes 1 from values, so the second
    // starts at 2 and then finds it done, twice, as a finished iterator stays finished. The entry
    // reads "2:01" for its length 2, index 0 and value 1.
    testing_script::expect_all(
        *this, {
                   {"var r = values.next(); var k = Object.keys(r); k.length + k[0] + k[1] + ':' + "
                    "r.value + r.done",
                    "2valuedone:1false"},
                   {"values.next().value + ':' + values.next().done + ':' + values.next().done",
                    "2:true:true"},
                   {"var e = entries.next().value; e.length + ':' + e[0] + e[1]", "2:01"},
                   {"values.next.call({})", "throws TypeError: ArrayIterator expected"},
               });
}

}  // namespace
}  // namespace korva
