// The "prototype" of plain functions, which is made only when something
// first needs it: every way a script can reach a function's own properties
// must see the object, its descriptor and its place among the keys as if
// it had been made with the function. Each case runs in a fresh engine,
// then again with a collection at every safepoint (which renumbers the
// functions, the objects and the shapes the caches remember).
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

// Helpers the cases call. keys maps through String before joining, because joining a raw symbol
// would throw; Symbol.iterator comes out as Symbol(Symbol.iterator). thrown turns an exception
// into its constructor's name, so a refusal compares as plain text. attrs prints writable,
// enumerable and configurable in that order, so 'w--' means writable but hidden and fixed. It
// needs an existing property: with no descriptor, reading d.writable throws.
constexpr const char* kPrototypeCasePrelude =
    "function keys(o) { return Reflect.ownKeys(o).map(String).join(); }"
    "function thrown(f) { try { f(); return 'no throw'; } catch (e) { return e.constructor.name; "
    "} }"
    "function attrs(o, k) { var d = Object.getOwnPropertyDescriptor(o, k);"
    " return (d.writable ? 'w' : '-') + (d.enumerable ? 'e' : '-') + (d.configurable ? 'c' : "
    "'-'); }";

using PrototypeCase = test_engine::NamedCase;

// The cases differ in which operation touches "prototype" first, since a later read finds an
// object that is already there. A descriptor query, a computed key, a Proxy and a class heritage
// clause each have to arrive at the same object that a plain read gives.
TEST(FunctionPrototypeObjects, ReadsSeeOneObjectWithItsBackLink) {
    // The one-site cases warm a reader on other functions first. With r called eight times on an
    // arrow and a method, both lacking "prototype", an "absent" answer kept for that site must not
    // be reused for f. In the Proxy case the ownKeys trap leaves out "prototype"; the key is
    // non-configurable on the target, so the result has to be a TypeError even though nothing has
    // read the property yet.
    const PrototypeCase cases[] = {
        {"expression, identity and constructor",
         "var f = function() {}; var p = f.prototype;"
         "(p === f.prototype) + ':' + (p.constructor === f) + ':' +"
         " (Object.getPrototypeOf(p) === Object.prototype) + ':' + keys(p) + ':' +"
         " attrs(p, 'constructor')",
         "'true:true:true:constructor:w-c'"},
        {"declaration in a function body",
         "function outer() { function inner() {} return inner; } var g = outer();"
         "(g.prototype.constructor === g) + ':' + (outer().prototype !== g.prototype)",
         "'true:true'"},
        {"declaration of the script",
         "function d() {} (d.prototype.constructor === d) + ':' + keys(d) + ':' + attrs(d, "
         "'prototype')",
         "'true:length,name,prototype:w--'"},
        {"the descriptor's value before any read",
         "var f = function() {}; var v = Object.getOwnPropertyDescriptor(f, 'prototype').value;"
         "(v === f.prototype) + ':' + attrs(f, 'prototype')",
         "'true:w--'"},
        {"presence without a read",
         "var f = function() {}; var g = function() {};"
         "f.hasOwnProperty('prototype') + ':' + ('prototype' in g) + ':' + "
         "Object.prototype.propertyIsEnumerable.call(f, 'prototype')",
         "'true:true:false'"},
        {"a computed key",
         "var f = function() {}; var k = 'proto' + 'type';"
         "(f[k] === f.prototype) + ':' + (f[k].constructor === f)",
         "'true:true'"},
        {"a reader of prototypes at one site, first given arrows and methods",
         "function r(g) { return g.prototype; } var a = () => 1; var m = { m() {} }.m;"
         "for (var i = 0; i < 4; i++) { r(a); r(m); }"
         "var f = function() {}; typeof r(a) + ':' + typeof r(f) + ':' + (r(f).constructor === f)",
         "'undefined:object:true'"},
        {"a method read off fresh functions at one site",
         "function r(g) { return g.apply; } var a = () => 1; for (var i = 0; i < 4; i++) r(a);"
         "var f = function() {}; var fs = [f, function() {}, function*() {}];"
         "var s = ''; for (var j = 0; j < fs.length; j++) s += r(fs[j]) === "
         "Function.prototype.apply;"
         "s + ':' + keys(f) + ':' + (f.prototype.constructor === f) + ':' + f.apply(null, [])",
         "'truetruetrue:length,name,prototype:true:undefined'"},
        {"a reader of a chain through a function",
         "function r(o) { return o.prototype; } var f = function() {};"
         "class C extends f {} var c = Object.create(f);"
         "for (var i = 0; i < 4; i++) { r(c); r(C); }"
         "(r(c) === f.prototype) + ':' + (Object.getPrototypeOf(C.prototype) === f.prototype)",
         "'true:true'"},
        {"for-in lists no key of its own",
         "var f = function() {}; var s = ''; for (var k in f) s += k; f.a = 1;"
         "for (var k in f) s += k; s",
         "'a'"},
        {"through a Proxy of the function",
         "var f = function() {}; var p = new Proxy(f, {});"
         "keys(p) + ':' + (p.prototype === f.prototype) + ':' + "
         "thrown(function() { Reflect.ownKeys(new Proxy(function() {},"
         " { ownKeys() { return ['length', 'name']; } })); })",
         "'length,name,prototype:true:TypeError'"},
    };
    // String completions are expected with their single quotes, while a number stands bare, like
    // the 4 in SurvivesCollections.
    test_engine::expect_completions_collecting(kPrototypeCasePrelude, cases);
}

// Own keys list integer indices first, then strings in order of creation, then symbols.
// "prototype" has to hold its place right after "length" and "name" even when the script adds,
// deletes or redefines something before the object exists.
TEST(FunctionPrototypeObjects, OwnKeysKeepTheirOrder) {
    // Each case changes the function before anything asks for "prototype". Adding x first must
    // still give length,name,prototype,x and not put x ahead. Deleting "length" must leave
    // name,prototype, so making the object later may not bring the deleted key back. In the
    // private field case Base returns its argument, which makes f the this of Stamp, so #s lands
    // on f itself; the field must survive there without showing among the keys.
    const PrototypeCase cases[] = {
        {"fresh", "keys(function() {}) + ';' + keys(function named(a, b) {})",
         "'length,name,prototype;length,name,prototype'"},
        {"a property added first",
         "var f = function() {}; f.x = 1; f[Symbol.iterator] = 2; keys(f)",
         "'length,name,prototype,x,Symbol(Symbol.iterator)'"},
        {"a property defined first",
         "var f = function() {}; Object.defineProperty(f, 'y', { value: 1 }); keys(f)",
         "'length,name,prototype,y'"},
        {"an index added first", "var f = function() {}; f[0] = 1; f.z = 2; keys(f)",
         "'0,length,name,prototype,z'"},
        {"\"length\" deleted first",
         "var f = function() {}; delete f.length; keys(f) + ':' + (f.prototype.constructor === f)",
         "'name,prototype:true'"},
        {"\"name\" redefined first",
         "var f = function() {}; Object.defineProperty(f, 'name', { value: 'q' });"
         "keys(f) + ':' + f.name",
         "'length,name,prototype:q'"},
        {"a method's name", "var o = { m: function() {} }; keys(o.m) + ':' + o.m.name",
         "'length,name,prototype:m'"},
        {"a new [[Prototype]] first",
         "var f = function() {}; Object.setPrototypeOf(f, null); keys(f) + ':' +"
         " (f.prototype.constructor === f) + ':' + (Object.getPrototypeOf(f) === null)",
         "'length,name,prototype:true:true'"},
        {"a private field stamped first",
         "class Base { constructor(o) { return o; } } class Stamp extends Base { #s = 1;"
         " static has(o) { return #s in o; } } var f = function() {}; new Stamp(f);"
         "Stamp.has(f) + ':' + keys(f) + ':' + (f.prototype.constructor === f)",
         "'true:length,name,prototype:true'"},
    };
    test_engine::expect_completions_collecting(kPrototypeCasePrelude, cases);
}

// The property starts writable, non-enumerable and non-configurable. Its value can therefore be
// replaced and writable switched off, but turning on either other attribute, changing it to an
// accessor or deleting it has to be refused, even if the object was not made before the attempt.
TEST(FunctionPrototypeObjects, WritesAndIntegrityLevels) {
    // Refusals surface differently by route: Object.defineProperty throws, Reflect.defineProperty
    // answers false, and delete answers false in sloppy code but throws in strict code. Freezing
    // drops only the writable flag here, 'w--' to '---', and is shallow, so f.prototype itself
    // stays unfrozen. Sealing leaves 'w--' because the property was already non-configurable.
    // After preventExtensions the first read must still yield the object: "prototype" counts as an
    // existing key, not as an addition.
    const PrototypeCase cases[] = {
        {"assignment replaces it",
         "var f = function() {}; var p = { q: 1 }; f.prototype = p;"
         "(f.prototype === p) + ':' + (Object.getPrototypeOf(new f()) === p) + ':' + attrs(f, "
         "'prototype')",
         "'true:true:w--'"},
        {"definition of a value",
         "var f = function() {}; Object.defineProperty(f, 'prototype', { value: 7, writable: false "
         "});"
         "f.prototype + ':' + attrs(f, 'prototype') + ':' + keys(f)",
         "'7:---:length,name,prototype'"},
        {"redefinitions it refuses",
         "var f = function() {};"
         "thrown(function() { Object.defineProperty(f, 'prototype', { configurable: true }); }) +"
         " ':' + thrown(function() { Object.defineProperty(f, 'prototype', { enumerable: true }); "
         "}) + ':' + Reflect.defineProperty(function() {}, 'prototype', { get() {} })",
         "'TypeError:TypeError:false'"},
        {"delete answers false",
         "var f = function() {}; var g = function() {};"
         "(delete f.prototype) + ':' + thrown(function() { 'use strict'; delete g.prototype; }) +"
         " ':' + (f.prototype.constructor === f) + ':' + keys(g)",
         "'false:TypeError:true:length,name,prototype'"},
        {"freeze",
         "var f = function() {}; Object.freeze(f);"
         "Object.isFrozen(f) + ':' + attrs(f, 'prototype') + ':' + (f.prototype.constructor === "
         "f) + ':' + Object.isFrozen(f.prototype)",
         "'true:---:true:false'"},
        {"seal",
         "var f = function() {}; Object.seal(f); Object.isSealed(f) + ':' + attrs(f, 'prototype')",
         "'true:w--'"},
        {"preventExtensions",
         "var f = function() {}; Object.isFrozen(f) + ':' + Object.isExtensible(f) + ':' +"
         " Object.preventExtensions(f).prototype.constructor.name + ':' + Object.isExtensible(f)"
         " + ':' + keys(f)",
         "'false:true:f:false:length,name,prototype'"},
        {"a strict assignment to a frozen function",
         "var f = function() {}; Object.freeze(f);"
         "thrown(function() { 'use strict'; f.prototype = {}; })",
         "'TypeError'"},
    };
    test_engine::expect_completions_collecting(kPrototypeCasePrelude, cases);
}

// Construction takes the new object's [[Prototype]] from the new target's "prototype", and
// instanceof compares against it, so either can be the first operation that needs the object.
TEST(FunctionPrototypeObjects, ConstructsAndInstanceofUseIt) {
    // The one-site loops create a new function on each pass from the same source text, so a
    // prototype remembered for the code instead of the function would give an 'f' from the second
    // pass on. The instanceof loop adds two letters a pass, 'f' for a plain object and 't' for an
    // instance, hence six times 'ft'. A bound function has no "prototype" of its own, and both new
    // and instanceof go through to its target. Classes and generators are the contrast: a class's
    // property is not writable, and a generator's object has no own "constructor".
    const PrototypeCase cases[] = {
        {"this of a construct",
         "function F() { this.p = Object.getPrototypeOf(this); } var o = new F();"
         "(o.p === F.prototype) + ':' + (o instanceof F) + ':' + (o.constructor === F)",
         "'true:true:true'"},
        {"constructs at one site of many fresh functions",
         "function make() { return function() { this.k = 1; }; } var s = '';"
         "for (var i = 0; i < 6; i++) { var C = make(); var o = new C();"
         " s += (Object.getPrototypeOf(o) === C.prototype) ? 't' : 'f'; } s",
         "'tttttt'"},
        {"instanceof before any read",
         "var f = function() {}; var g = function() {};"
         "({} instanceof f) + ':' + (Object.create(g.prototype) instanceof g) + ':' +"
         " (5 instanceof f)",
         "'false:true:false'"},
        {"instanceof at one site of many fresh functions",
         "function io(v, F) { return v instanceof F; } var s = '';"
         "for (var i = 0; i < 6; i++) { var F = function() {}; s += io({}, F) ? 't' : 'f';"
         " s += io(new F(), F) ? 't' : 'f'; } s",
         "'ftftftftftft'"},
        {"a bound function constructs with the target's",
         "var f = function() {}; var b = f.bind(null); var o = new b();"
         "(o instanceof f) + ':' + (o instanceof b) + ':' + ('prototype' in b)",
         "'true:true:false'"},
        {"Reflect.construct with it as new target",
         "var f = function() {}; var o = Reflect.construct(Array, [], f);"
         "(Object.getPrototypeOf(o) === f.prototype) + ':' + Array.isArray(o)",
         "'true:true'"},
        {"class constructors keep theirs fixed",
         "class K {} function P() {} class D extends P {}"
         "attrs(K, 'prototype') + ':' + (Object.getPrototypeOf(D.prototype) === P.prototype) +"
         " ':' + keys(K)",
         "'---:true:length,name,prototype'"},
        {"generators keep theirs",
         "function* g() {} var p = Object.getPrototypeOf(g.prototype);"
         "(p === Object.getPrototypeOf(function*() {}).prototype) + ':' + keys(g) + ':' +"
         " g.prototype.hasOwnProperty('constructor')",
         "'true:length,name,prototype:false'"},
    };
    test_engine::expect_completions_collecting(kPrototypeCasePrelude, cases);
}

// Many functions made and dropped between collections, and a few kept:
// the kept ones still make their prototype objects right after the
// collections moved them.
TEST(FunctionPrototypeObjects, SurvivesCollections) {
    // The first loop keeps the functions made at i = 0, 500, 1000 and 1500, which gives the
    // expected 4, and reads no prototype until it has ended. The second case is the reverse: the
    // object already exists and is reachable only through f, so losing it and making a new one
    // would show as a missing mark.
    const PrototypeCase cases[] = {
        {"kept functions read after the collections",
         "var kept = [];"
         "for (var i = 0; i < 2000; i++) { var f = function() { return i; };"
         " if (i % 500 === 0) kept.push(f); }"
         "var ok = 0; for (var j = 0; j < kept.length; j++)"
         " if (kept[j].prototype.constructor === kept[j] && keys(kept[j]) ==="
         " 'length,name,prototype') ok++; ok",
         "4"},
        {"a prototype read, then kept only through the function",
         "var f = function() {}; f.prototype.mark = 'm'; for (var i = 0; i < 2000; i++) ({ i });"
         "f.prototype.mark + ':' + (f.prototype.constructor === f)",
         "'m:true'"},
    };
    test_engine::expect_completions_collecting(kPrototypeCasePrelude, cases);
}

// The point of the deferral: calling a fresh function, passing it on and
// reading what it answers itself ("length", "name") make no objects, and
// the first read of "prototype" makes them in the function's own realm.
TEST(FunctionPrototypeObjects, MadeOnlyWhenNeededInTheFunctionsRealm) {
    // The function is made in a second realm beside the engine's own, so that a prototype object
    // built from the wrong realm's Object.prototype can be told apart.
    Engine engine;
    const uint32_t other = create_realm(engine.agent);
    // The script's last expression is f, which hands the function back as the completion value.
    // Everything before it reads, calls or passes the function without touching "prototype".
    JsResult<Value> made = run_script(engine.agent, other,
                                      "var f = function(a) {}; f.length + f.name.length;"
                                      " f(1); [1, 2].forEach(f); typeof f; f");
    // Fatal on failure, because the result is dereferenced just below.
    ASSERT_TRUE(made.has_value());
    Agent& agent = engine.agent;
    const Value f = *made;
    ASSERT_EQ(f.tag(), Tag::ECMAScriptFunction);
    // Shows that none of the script's uses made the object; without this check the later ones
    // would also pass if it were made together with the function.
    EXPECT_TRUE(prototype_pending(agent, f));

    // The function is passed twice, as the object to search and as the receiver of the read. This
    // first read is what ends the pending state.
    JsResult<Value> prototype = Object::internal_get(agent, f, prototype_key(agent), f);
    ASSERT_TRUE(prototype.has_value());
    ASSERT_TRUE(prototype->is_object());
    EXPECT_FALSE(prototype_pending(agent, f));
    const std::optional<Value> parent = Object::internal_prototype(agent, *prototype);
    ASSERT_TRUE(parent.has_value());
    EXPECT_TRUE(parent->same_handle(realm_record(agent, other).object_prototype));
    // Guards the check above: if both realms shared one Object.prototype, the match would prove
    // nothing about the realm.
    EXPECT_FALSE(parent->same_handle(realm_record(agent, engine.realm).object_prototype));
    // A second read must return the stored object and not make another, or properties set on the
    // first would be lost.
    JsResult<Value> again = Object::internal_get(agent, f, prototype_key(agent), f);
    ASSERT_TRUE(again.has_value());
    EXPECT_TRUE(again->same_handle(*prototype));
}

}  // namespace
}  // namespace korva::script
