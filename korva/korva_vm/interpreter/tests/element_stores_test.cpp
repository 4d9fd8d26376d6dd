// Stores of new array elements: a hole below "length" or an append at it
// is written straight into the storage only where nothing can tell it from
// [[Set]]; everything else (an element on a prototype, a setter, a
// non-extensible or frozen array, a read-only "length", a proxy on the
// chain, an array serving as a prototype, typed arrays, the last indexes)
// must keep the full behaviour. The scripts store in loops, so the fast
// stores run before and after the change that must stop them.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/array_define.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Case;
using test_engine::Engine;
using test_engine::expect_completions;

TEST(ElementStoresTest, NewElementsOfPlainArraysReadBackAsStored) {
    const Case cases[] = {
        // Holes filled in a loop; the ones left stay holes.
        {"var a = new Array(7); for (var i = 0; i < 7; i += 2) a[i] = i * 3;"
         "a.join() + '|' + (1 in a) + (2 in a) + '|' + a.length",
         "'0,,6,,12,,18|falsetrue|7'"},
        // Appends at "length" across several storage sizes.
        {"var a = []; for (var i = 0; i < 5000; i++) a[i] = i; var s = 0;"
         "for (var i = 0; i < a.length; i++) s += a[i]; a.length + ',' + s + ',' + a[4999]",
         "'5000,12497500,4999'"},
        // Appends onto an array made with holes: the length grows by one.
        {"var a = new Array(3); for (var i = 3; i < 6; i++) a[i] = i;"
         "a.length + ',' + (0 in a) + ',' + a[5]",
         "'6,false,5'"},
        // push answers the new length each time.
        {"var a = []; var r = 0; for (var i = 0; i < 300; i++) r += a.push(i); r + ',' + a.length "
         "+ ',' + a[299]",
         "'45150,300,299'"},
        // Named properties on the array and its prototypes stop nothing.
        {"var a = new Array(4); a.tag = 't'; Array.prototype.extra = 1; Object.prototype.other = 2;"
         "for (var i = 0; i < 5; i++) a[i] = i; a.push(5); a.join() + a.tag",
         "'0,1,2,3,4,5t'"},
        // A hole below a read-only "length" is still filled.
        {"var a = new Array(4); Object.defineProperty(a, 'length', {writable: false});"
         "for (var i = 0; i < 4; i++) a[i] = i; a.join()",
         "'0,1,2,3'"},
    };
    expect_completions(cases, std::size(cases));
}

TEST(ElementStoresTest, WhatAPrototypeHoldsAtAnIndexTakesTheStore) {
    const Case cases[] = {
        // A setter on %Array.prototype% runs for its index and no element
        // is made; push sets "length" all the same.
        {"var log = ''; Object.defineProperty(Array.prototype, 2, {set: function (v) { log += v + "
         "';'; },"
         " configurable: true}); var a = new Array(4); for (var i = 0; i < 4; i++) a[i] = i;"
         "var b = [0, 1]; b.push(9); log + '|' + a.hasOwnProperty(2) + '|' + b.length + "
         "b.hasOwnProperty(2)",
         "'2;9;|false|3false'"},
        // The same on %Object.prototype%.
        {"var log = ''; Object.defineProperty(Object.prototype, 1, {set: function (v) { log += v + "
         "';'; },"
         " configurable: true}); var a = []; for (var i = 0; i < 3; i++) a[i] = i; a.push(7);"
         "log + '|' + a.length + a.hasOwnProperty(1)",
         "'1;|4false'"},
        // A setter added after the stores ran: the next stores call it.
        {"var log = []; function fill(a) { for (var i = 0; i < a.length; i++) a[i] = i; return a; }"
         "fill(new Array(3)); fill(new Array(3));"
         "Object.defineProperty(Array.prototype, 1, {set: function (v) { log.push('a' + v); }, "
         "configurable: true});"
         "var x = fill(new Array(3)); delete Array.prototype[1];"
         "Object.defineProperty(Object.prototype, 0, {set: function (v) { log.push('o' + v); }, "
         "configurable: true});"
         "var y = fill(new Array(3)); delete Object.prototype[0]; var z = fill(new Array(3));"
         "log.join() + '|' + x.join() + '|' + y.join() + '|' + z.join()",
         "'a1,o0|0,,2|,1,2|0,1,2'"},
        // A read-only element on %Array.prototype%: ignored, or a TypeError
        // in strict code; so is an accessor without a setter.
        {"Object.defineProperty(Array.prototype, 1, {value: 'p', writable: false, configurable: "
         "true});"
         "var a = new Array(3); for (var i = 0; i < 3; i++) a[i] = i;"
         "var r = a.join() + '|' + a[1];"
         "try { (function () { 'use strict'; var b = new Array(3); for (var i = 0; i < 3; i++) "
         "b[i] = i; })(); }"
         " catch (e) { r += '|' + e.name; }"
         "delete Array.prototype[1]; Object.defineProperty(Array.prototype, 0, {get: function () { "
         "return 'g'; },"
         " configurable: true}); var c = []; c[0] = 1; r + '|' + c.length + c[0]",
         "'0,p,2|p|TypeError|0g'"},
        // A plain element on %Array.prototype% is shadowed by the store.
        {"Array.prototype[1] = 'p'; var a = new Array(3); for (var i = 0; i < 3; i++) a[i] = i;"
         "a.join() + '|' + [, ,].join()",
         "'0,1,2|,p'"},
        // A proxy on the chain sees the stores of the missing elements.
        {"var log = []; var a = new Array(3); Object.setPrototypeOf(a, new Proxy([], {"
         " set: function (t, k, v, r) { log.push(k); return true; }}));"
         "for (var i = 0; i < 4; i++) a[i] = i; log.join() + '|' + a.length + (0 in a)",
         "'0,1,2,3|3false'"},
        // Another prototype than %Array.prototype%: its setter runs.
        {"var log = ''; var p = Object.create(Array.prototype);"
         "Object.defineProperty(p, 1, {set: function (v) { log += v + ';'; }}); var a = new "
         "Array(3);"
         "Object.setPrototypeOf(a, p); for (var i = 0; i < 3; i++) a[i] = i; log + '|' + "
         "a.hasOwnProperty(1)",
         "'1;|false'"},
        // %Array.prototype% given another prototype that holds a setter.
        {"var log = ''; var q = {}; Object.defineProperty(q, 0, {set: function (v) { log += v + "
         "';'; }});"
         "Object.setPrototypeOf(Array.prototype, q); var a = []; for (var i = 0; i < 2; i++) a[i] "
         "= i;"
         "log + '|' + a.length + a.hasOwnProperty(0)",
         "'0;|2false'"},
    };
    expect_completions(cases, std::size(cases));
}

TEST(ElementStoresTest, ArraysThatRefuseNewElementsKeepRefusing) {
    const Case cases[] = {
        // Not extensible: sloppy stores are ignored, strict ones throw, and
        // so does push.
        {"var a = new Array(3); a[0] = 1; Object.preventExtensions(a); for (var i = 0; i < 4; i++) "
         "a[i] = 5;"
         "var r = a.join() + '|' + a.length; try { (function () { 'use strict'; a[1] = 2; })(); }"
         " catch (e) { r += '|' + e.name; } try { a.push(1); } catch (e) { r += '|' + e.name; } r "
         "+ a.length",
         "'5,,|3|TypeError|TypeError3'"},
        // Frozen and sealed.
        {"var f = [1, , 3]; Object.freeze(f); var s = [1, , 3]; Object.seal(s);"
         "for (var i = 0; i < 4; i++) { f[i] = 9; s[i] = 9; } f.join() + '|' + s.join() + '|' + "
         "s.length",
         "'1,,3|9,,9|3'"},
        // A read-only "length" refuses appends: ignored, a TypeError in
        // strict code and from push.
        {"var a = [1, 2]; Object.defineProperty(a, 'length', {writable: false}); for (var i = 2; i "
         "< 4; i++) a[i] = i;"
         "var r = a.length + String(a[2]); try { (function () { 'use strict'; a[2] = 1; })(); }"
         " catch (e) { r += '|' + e.name; } try { a.push(3); } catch (e) { r += '|' + e.name; } r "
         "+ a.length",
         "'2undefined|TypeError|TypeError2'"},
        // An accessor element on the array itself, next to its holes.
        {"var log = []; var a = new Array(4); Object.defineProperty(a, 2, {set: function (v) { "
         "log.push(v); }});"
         "for (var i = 0; i < 4; i++) a[i] = i; log.join() + '|' + a[0] + a[3] + '|' + "
         "Object.keys(a).join()",
         "'2|03|0,1,3'"},
    };
    expect_completions(cases, std::size(cases));
}

TEST(ElementStoresTest, OtherKindsAndIndexesKeepTheirOwnRules) {
    const Case cases[] = {
        // An array serving as a prototype: reads through the objects that
        // inherit from it see its new elements.
        {"var a = new Array(3); var o = Object.create(a); function read() { return String(o[1]); }"
         "var r = read() + read(); for (var i = 0; i < 3; i++) a[i] = i * 10; r + '|' + read() + "
         "read()",
         "'undefinedundefined|1010'"},
        // Typed arrays convert and ignore stores past their end.
        {"var t = new Int8Array(3); for (var i = 0; i < 5; i++) t[i] = i * 100;"
         "t.join() + '|' + t.length + '|' + t[4]",
         "'0,100,-56|3|undefined'"},
        // The last array index makes the length 2^32 - 1; the next index is
        // a named property.
        {"var a = []; a.length = 4294967294; a[4294967294] = 'x'; a[4294967295] = 'y';"
         "a.length + ',' + a[4294967294] + ',' + a[4294967295]",
         "'4294967295,x,y'"},
        // A store far past the end keeps the array sparse, and the holes
        // below it are filled by the full path.
        {"var a = new Array(4); a[200000] = 'far'; for (var i = 0; i < 4; i++) a[i] = i;"
         "a.length + ',' + a[3] + ',' + a[200000] + ',' + Object.keys(a).length",
         "'200001,3,far,5'"},
        // Keys that are not integers reach the same elements.
        {"var a = new Array(3); a['1'] = 'one'; a[2.0] = 'two'; a.join()", "',one,two'"},
    };
    expect_completions(cases, std::size(cases));
}

// The store itself, offered one element of an array a script made: which
// cases it takes and which it leaves to [[Set]].
TEST(ElementStoresTest, TheDirectStoreTakesOnlyUnobservableElements) {
    struct Direct {
        const char* setup;  // leaves the array in `a`
        uint32_t index;
        bool taken;
    };
    const Direct cases[] = {
        {"var a = new Array(4);", 2, true},
        {"var a = new Array(4);", 4, true},
        {"var a = [1, 2];", 2, true},
        {"var a = [];", 0, true},
        {"var a = new Array(4); a.tag = 1; Array.prototype.x = 1; Object.prototype.y = 1;", 1,
         true},
        {"var a = [1, 2];", 1, false},             // an element already there
        {"var a = [1, 2];", 3, false},             // past the end
        {"var a = []; a.length = 10;", 3, false},  // no storage below "length"
        {"var a = new Array(4); Object.preventExtensions(a);", 1, false},
        {"var a = new Array(4); Object.seal(a);", 1, false},
        {"var a = [1]; Object.defineProperty(a, 'length', {writable: false});", 1, false},
        {"var a = new Array(4); Object.defineProperty(a, 'length', {writable: false});", 1, true},
        {"var a = new Array(4); Object.defineProperty(a, 0, {get: function () {}});", 1, false},
        {"var a = new Array(4); a[100000] = 1;", 1, false},
        {"var a = new Array(4); Array.prototype[9] = 1;", 1, false},
        {"var a = new Array(4); Array.prototype[0] = 1; delete Array.prototype[0];", 1, true},
        {"var a = new Array(4); Object.prototype[9] = 1;", 1, false},
        {"var a = new Array(4); Object.setPrototypeOf(a, Object.create(Array.prototype));", 1,
         false},
        {"var a = new Array(4); Object.setPrototypeOf(Array.prototype, {});", 1, false},
        {"class B extends Array {} var a = new B(4);", 1, false},
        {"var a = new Array(4); Object.create(a);", 1, false},
    };
    for (const Direct& c : cases) {
        Engine engine;
        ASSERT_EQ(engine.run(c.setup).rfind("throws", 0), std::string::npos) << c.setup;
        std::optional<PropertyDescriptor> d = engine.global_property("a");
        ASSERT_TRUE(d && d->value.tag() == Tag::Array) << c.setup;
        Agent& agent = engine.agent;
        ExecutionContext context;
        context.realm = engine.realm;
        push_execution_context(agent, context);
        const uint32_t array = d->value.heap_index();
        const uint32_t length = Array::length(agent, array);
        EXPECT_EQ(array_try_store_new_element(agent, array, c.index, Value::integer(7)), c.taken)
            << c.setup << " [" << c.index << "]";
        if (c.taken) {
            EXPECT_EQ(Array::element(agent, array, c.index).signed_payload(), 7) << c.setup;
            EXPECT_EQ(Array::length(agent, array), c.index == length ? length + 1 : length)
                << c.setup;
        }
        pop_execution_context(agent);
    }
}

}  // namespace
}  // namespace korva::script
