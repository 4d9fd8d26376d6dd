// The this value as scripts see it. A call records the value it binds as
// the context's ready this value, and the loop reads `this` from there
// while the context's variable environment is the one the binding was made
// for; everywhere else the environments answer. Each case reads `this`
// several times, in code where the two could differ.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Case;
using test_engine::Engine;

TEST(ThisValuesTest, TheRecordedValueAgreesWithTheEnvironments) {
    const Case cases[] = {
        // Sloppy calls box a primitive this and take the global object for
        // undefined; strict calls keep the value as it is.
        {"function f() { return typeof this + (this === globalThis); } f() + f.call(5) + "
         "f.call('s') + f.call(null)",
         "'objecttrueobjectfalseobjectfalseobjecttrue'"},
        {"function f() { 'use strict'; return typeof this; } f() + f.call(5) + f.call(null) + "
         "f.call({})",
         "'undefinednumberobjectobject'"},
        {"Number.prototype.me = function () { return [typeof this, this.valueOf(), "
         "this.valueOf()].join(); };"
         "(7).me() + ';' + (8).me()",
         "'object,7,7;object,8,8'"},
        // A method, an arrow inside it, a closure that is no arrow.
        {"var o = {v: 1, m() { var a = () => this.v + 1; function g() { return this === "
         "globalThis; }"
         " return [this.v, a(), g(), this.v].join(); }}; o.m() + ';' + o.m()",
         "'1,2,true,1;1,2,true,1'"},
        // A class static block inside a method has the class as its this;
        // the method's this is back after the block and in a catch.
        {"var o = {v: 4, m() { var r = []; r.push(this.v);"
         " class C { static { r.push(this === C, typeof this.v); } } r.push(this.v);"
         " try { class D { static { throw this; } } } catch (e) { r.push(e.name === 'D', this.v); }"
         " return r.join(); }}; o.m() + ';' + o.m()",
         "'4,true,undefined,4,true,4;4,true,undefined,4,true,4'"},
        {"class K { static s = 1; static { this.t = this.s + 1; } static m() { return this.t; } } "
         "K.m() + K.m()",
         "4"},
        // Derived constructors: no this before super(), the new object after.
        {"class A { constructor() { this.a = 1; } }"
         "class B extends A { constructor() { var r = ''; try { this.x; } catch (e) { r = "
         "e.constructor.name; }"
         " super(); this.b = this.a + 1; this.r = r; } }"
         "var b = new B(); b.r + b.a + b.b + new B().b",
         "'ReferenceError122'"},
        // Parameter expressions and direct eval see the call's this.
        {"var o = {v: 3, m(a = this.v) { var b = this.v; return [a, b, this.v].join(); }}; o.m() + "
         "';' + o.m(1)",
         "'3,3,3;1,3,3'"},
        {"var o = {v: 5, m() { var r = eval('var q = this.v; this.v + q'); return r + this.v; }}; "
         "o.m() + o.m()",
         "30"},
        {"var o = {v: 6, m() { 'use strict'; return eval('this.v') + eval('var w = 1; this.v + w') "
         "+ this.v; }};"
         "o.m() + o.m()",
         "38"},
        // Generators resumed, and callbacks called by natives with a this.
        {"var o = {v: 8, *g() { yield this.v; yield this.v + 1; }}; [...o.g(), ...o.g()].join()",
         "'8,9,8,9'"},
        {"[1, 2].map(function (x) { return typeof this + this.valueOf() + x; }, 5).join()",
         "'object51,object52'"},
        {"[1, 2].map(function (x) { 'use strict'; return this + x; }, 5).join()", "'6,7'"},
        // Getters on the prototype chain and through a proxy.
        {"var p = {get g() { return this.v; }}; var o = Object.create(p); o.v = 9;"
         "var q = new Proxy(o, {}); [o.g, q.g, o.g].join()",
         "'9,9,9'"},
    };
    for (const Case& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(c.source), c.expected) << c.source;
    }
}

// Code in blocks, loops, catch clauses and with statements of a body runs
// in environments of its own (a closure that captures a block's binding
// keeps that block's), and sees the body's this all the same, whether the
// function has a function environment, a declarative one or none.
TEST(ThisValuesTest, NestedScopesOfABodySeeItsThis) {
    const Case cases[] = {
        {"var o = {v: 7, m() { { let x = 1; (function () { x; }); return this.v + x; } }}; o.m() + "
         "o.m()",
         "16"},
        {"var o = {v: 7, m() { for (let i = 0; i < 2; i++) { (function () { i; }); if (i) return "
         "this.v + i; } }};"
         " o.m()",
         "8"},
        {"var o = {v: 7, m() { try { throw 2; } catch (e) { (function () { e; }); return this.v * "
         "e; } }}; o.m()",
         "14"},
        {"var o = {v: 7, m() { with ({v: 1}) { return this.v + v; } }}; o.m() + ';' + o.m()",
         "'8;8'"},
        {"function F() { this.v = 3; } F.prototype.g = function () { with ({}) { { let y = 2; (() "
         "=> y);"
         " return this.v + y; } } }; new F().g()",
         "5"},
        {"var o = {v: 7, m() { with ({}) { return [(() => this.v)(), this === o].join(); } }}; "
         "o.m()",
         "'7,true'"},
        {"var o = {v: 7, m() { 'use strict'; { let x = 1; (function () { x; }); return this.v + x; "
         "} }}; o.m()",
         "8"},
        {"function f() { 'use strict'; { let x = 1; (function () { x; }); return this; } } "
         "String(f()) + f.call(4)",
         "'undefined4'"},
        {"function f() { with ({}) { return this === globalThis; } } f()", "true"},
        {"var o = {v: 7, m() { var a = arguments; with ({v: 1}) { return this.v + a.length; } }}; "
         "o.m(1, 2)",
         "9"},
        {"var o = {v: 7, m() { with ({}) { return eval('this.v'); } }}; o.m()", "7"},
    };
    for (const Case& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(c.source), c.expected) << c.source;
    }
}

// Collections may renumber objects: a call that goes on after one reads
// its this value as the collector left it.
TEST(ThisValuesTest, TheRecordedValueFollowsACollection) {
    Engine engine;
    heap_gc::install_collector(engine.agent);
    EXPECT_EQ(
        engine.run("function T(n) { this.n = n; }"
                   "T.prototype.m = function () { var before = this.n; var junk = [];"
                   " for (var i = 0; i < 300000; i++) junk.push({i: i});"
                   " junk = null; for (var i = 0; i < 300000; i++) [i];"
                   " return before + this.n; };"
                   "var s = 0; for (var k = 0; k < 40; k++) { new T(-1); s += new T(k).m(); } s"),
        "1560");
}

}  // namespace
}  // namespace korva::script
