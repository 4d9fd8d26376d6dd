// A property site remembers what it last met on ordinary objects of one
// shape: an own data property (shape, slot, storage class), one found on a
// prototype (the holder and its slot), or a key missing along the chain and
// the transition a write took to add it. Every case here runs one site in a
// loop or several calls, so the memo is filled, then changes the object,
// its prototypes or its neighbours in a way that keeps the memo's shape or
// slot plausible: the next reads and writes must see the properties as
// they are now.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

struct Case {
    const char* source;
    const char* expected;
};

void expect_all(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        Engine engine;
        EXPECT_EQ(engine.run(c->source), c->expected) << c->source;
    }
}

TEST(PropertySiteMemoTest, ASiteReadsThePropertyAsItIsNow) {
    const Case cases[] = {
        // Keys deleted in front of the one read: the later slots move down.
        {"var o = {a: 1, b: 2, c: 3, d: 4};"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) s += o.c; return s; }"
         "var r = '' + f(); delete o.a; r += ',' + f(); delete o.b; r + ',' + f()",
         "'9,9,9'"},
        // The same after the object has left the shared shapes once.
        {"var o = {a: 1, b: 2, c: 3, d: 4, e: 5}; delete o.e;"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.d; return s; }"
         "var r = f(); delete o.b; r += f(); delete o.a; r + f()",
         "'444444'"},
        // A prototype keeps a shape of its own, which a deletion changes in
        // place (the later slots move down) and an addition grows in place
        // (into a larger storage class).
        {"var p = {a: 1, b: 2, c: 3}; var o = Object.create(p);"
         "function f() { var s = 0; for (var i = 0; i < 2; i++) s += p.c; return s; }"
         "var r = '' + f(); delete p.a; r += ',' + f();"
         "for (var k = 0; k < 40; k++) p['k' + k] = k; r += ',' + f(); delete p.b; r + ',' + f()",
         "'6,6,6,6'"},
        // The key read is deleted: a prototype's value, then undefined.
        {"var p = {x: 'p'}; var o = Object.create(p); o.x = 'o';"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.x; return s; }"
         "var r = f(); delete o.x; r += f(); delete p.x; r + f()",
         "'ooppundefinedundefined'"},
        // The data property turned into an accessor and back.
        {"var o = {x: 1, y: 2};"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) s += o.x; return s; }"
         "var r = '' + f(); Object.defineProperty(o, 'x', {get() { return 10; }, configurable: true});"
         "r += ',' + f(); Object.defineProperty(o, 'x', {value: 5}); r + ',' + f()",
         "'3,30,15'"},
        // Objects of one shape read in turn: each gives its own value.
        {"function P(x) { this.x = x; } var a = new P(1), b = new P(100);"
         "function f() { var s = 0; for (var i = 0; i < 4; i++) s += (i & 1 ? a : b).x; return s; }"
         "f()",
         "202"},
        // Objects of two shapes with the key at different slots.
        {"var a = {x: 1, y: 2}, b = {y: 20, x: 10};"
         "function f() { var s = 0; for (var i = 0; i < 6; i++) s += (i % 3 ? a : b).y; return s; }"
         "f()",
         "48"},
        // A write in place, a key added after the one read, and a freeze.
        {"var o = {x: 1};"
         "function f() { var s = 0; for (var i = 0; i < 2; i++) s += o.x; return s; }"
         "var r = '' + f(); o.x = 7; r += ',' + f(); o.y = 0; o.z = 0; r += ',' + f();"
         "Object.freeze(o); r + ',' + f()",
         "'2,14,14,14'"},
        // The this forms of the read.
        {"function P() { this.a = 1; this.b = 2; }"
         "P.prototype.sum = function () { var s = 0; for (var i = 0; i < 3; i++) s += this.b; return s; };"
         "var p = new P(); var r = '' + p.sum(); delete p.a; r += ',' + p.sum();"
         "Object.defineProperty(p, 'b', {get() { return 4; }}); r + ',' + p.sum()",
         "'6,6,12'"},
    };
    expect_all(std::begin(cases), std::end(cases));
}

TEST(PropertySiteMemoTest, AReadThroughThePrototypeChainSeesTheChainAsItIsNow) {
    const Case cases[] = {
        // A method replaced on the prototype.
        {"function P() {} P.prototype.m = function () { return 1; }; var o = new P();"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) s += o.m(); return s; }"
         "var r = '' + f(); P.prototype.m = function () { return 10; }; r + ',' + f()",
         "'3,30'"},
        // An object between the receiver and the holder gains the key, then
        // the receiver does.
        {"var p = {x: 'p'}; var q = Object.create(p); var o = Object.create(q);"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.x; return s; }"
         "var r = f(); q.x = 'q'; r += f(); o.x = 'o'; r + f()",
         "'ppqqoo'"},
        // The prototype of the receiver's prototype changes, then goes.
        {"var p1 = {x: 1}, p2 = {x: 2}; var q = Object.create(p1); var o = Object.create(q);"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.x; return s; }"
         "var r = f(); Object.setPrototypeOf(q, p2); r += ',' + f(); Object.setPrototypeOf(q, null); r + ',' + f()",
         "'11,22,undefinedundefined'"},
        // The receiver's own prototype changes.
        {"var p1 = {x: 1}, p2 = {x: 2}; var o = Object.create(p1);"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.x; return s; }"
         "var r = f(); Object.setPrototypeOf(o, p2); r + ',' + f()",
         "'11,22'"},
        // A key in front of the one read is deleted from the holder (its
        // slots move down), then the property becomes an accessor, then goes.
        {"var p = {a: 0, x: 1}; var o = Object.create(p);"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.x; return s; }"
         "var r = f(); delete p.a; r += f();"
         "Object.defineProperty(p, 'x', {get() { return 5; }, configurable: true}); r += f(); delete p.x; r + f()",
         "'111155undefinedundefined'"},
        // A class method two levels up, then shadowed one level up.
        {"class A { m() { return 'a'; } } class B extends A {} var b = new B();"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += b.m(); return s; }"
         "var r = f(); B.prototype.m = function () { return 'b'; }; r + f()",
         "'aabb'"},
        // A receiver with a shape of its own (it is a prototype) reads an
        // inherited key, then gains it.
        {"var p = {x: 'p'}; var q = Object.create(p); Object.create(q);"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += q.x; return s; }"
         "var r = f(); q.x = 'q'; r + f()",
         "'ppqq'"},
    };
    expect_all(std::begin(cases), std::end(cases));
}

TEST(PropertySiteMemoTest, AReadOfAMissingKeySeesItOnceItExists) {
    const Case cases[] = {
        // The key appears on Object.prototype, goes, and appears on the
        // object itself.
        {"var o = {a: 1};"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.z; return s; }"
         "var r = f() + ','; Object.prototype.z = 'P'; r += f() + ','; delete Object.prototype.z; o.z = 'o'; r + f()",
         "'undefinedundefined,PP,oo'"},
        // A prototype given to the receiver's prototype holds it.
        {"var q = {}; var o = Object.create(q);"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.z; return s; }"
         "var r = f() + ','; Object.setPrototypeOf(q, {z: 'z'}); r + f()",
         "'undefinedundefined,zz'"},
        // An object without a prototype gains it.
        {"var o = Object.create(null); o.a = 1;"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.z; return s; }"
         "var r = f() + ','; o.z = 2; r + f()",
         "'undefinedundefined,22'"},
    };
    expect_all(std::begin(cases), std::end(cases));
}

TEST(PropertySiteMemoTest, AWriteInPlaceKeepsTheAttributesAsTheyAreNow) {
    const Case cases[] = {
        // Frozen after the site wrote: sloppy writes are ignored, strict
        // ones throw.
        {"var o = {x: 0, y: 0};"
         "function w(v) { for (var i = 0; i < 3; i++) o.x = v + i; return o.x; }"
         "function ws(v) { 'use strict'; for (var i = 0; i < 3; i++) o.x = v; }"
         "var r = '' + w(1); ws(7); r += ',' + o.x; Object.freeze(o); r += ',' + w(10);"
         "try { ws(5); r += ',wrote'; } catch (e) { r += ',' + (e instanceof TypeError); } r + ',' + o.x",
         "'3,7,7,true,7'"},
        // Made read-only in place, keeping the shape.
        {"var o = {x: 0};"
         "function w(v) { for (var i = 0; i < 2; i++) o.x = v; return o.x; }"
         "var r = '' + w(1); Object.defineProperty(o, 'x', {writable: false}); r + ',' + w(2)",
         "'1,1'"},
        // Turned into an accessor: the setter runs.
        {"var o = {x: 0}; var log = '';"
         "function w(v) { for (var i = 0; i < 2; i++) o.x = v; }"
         "w(1); Object.defineProperty(o, 'x', {set(v) { log += v; }, configurable: true}); w(2); log + ',' + o.x",
         "'22,undefined'"},
        // The site read the key from a prototype: the write adds an own
        // property and leaves the prototype's.
        {"var p = {x: 1}; var o = Object.create(p);"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) { s += o.x; o.x = 5; } return s + ',' + p.x + ',' + o.x; }"
         "f()",
         "'11,1,5'"},
        // Objects of one shape written in turn: each keeps its own value.
        {"function P(x) { this.x = x; } var a = new P(0), b = new P(0);"
         "function f() { for (var i = 0; i < 4; i++) (i & 1 ? a : b).x = i; return a.x + ',' + b.x; }"
         "f()",
         "'3,2'"},
        // A prototype (a shape of its own) written while its storage grows
        // into other classes and its keys move.
        {"var p = {a: 0, x: 0}; Object.create(p);"
         "function f(v) { for (var i = 0; i < 2; i++) p.x = v; return p.x; }"
         "var r = '' + f(1); for (var k = 0; k < 40; k++) p['k' + k] = k; r += ',' + f(2);"
         "delete p.a; r += ',' + f(3); r + ',' + p.k0 + ',' + p.k39 + ',' + Object.keys(p).length",
         "'1,2,3,0,39,41'"},
        // An increment in place, then on the frozen object.
        {"var o = {n: 0};"
         "function inc() { for (var i = 0; i < 3; i++) o.n++; return o.n; }"
         "var r = '' + inc(); Object.freeze(o); r + ',' + inc()",
         "'3,3'"},
    };
    expect_all(std::begin(cases), std::end(cases));
}

TEST(PropertySiteMemoTest, AnAdditionByARememberedTransitionChecksTheObjectAndItsChain) {
    const Case cases[] = {
        // An object of the same shape that is not extensible gains nothing;
        // in strict code the write throws.
        {"var objs = []; for (var i = 0; i < 4; i++) objs.push({a: i});"
         "function add(o, v) { o.b = v; }"
         "function adds(o, v) { 'use strict'; o.b = v; }"
         "add(objs[0], 1); add(objs[1], 2); var r = objs[0].b + ',' + objs[1].b; Object.preventExtensions(objs[2]);"
         "add(objs[2], 3); r += ',' + objs[2].b + ',' + ('b' in objs[2]); Object.freeze(objs[3]);"
         "try { adds(objs[3], 4); r += ',added'; } catch (e) { r += ',' + (e instanceof TypeError); }"
         "r + ',' + Object.keys(objs[3]).join('')",
         "'1,2,undefined,false,true,a'"},
        // A setter put on the prototype after the site learnt the transition.
        {"var log = ''; function P() {} var objs = [new P(), new P(), new P()];"
         "function set(o, v) { o.x = v; }"
         "set(objs[0], 1); set(objs[1], 2); Object.defineProperty(P.prototype, 'x', {set(v) { log += v; }});"
         "set(objs[2], 3); log + ',' + objs[2].hasOwnProperty('x') + ',' + objs[1].x",
         "'3,false,2'"},
        // A read-only property put on the prototype.
        {"function P() {} var objs = [new P(), new P(), new P()];"
         "function set(o, v) { o.y = v; }"
         "set(objs[0], 1); set(objs[1], 2); Object.defineProperty(P.prototype, 'y', {value: 0, writable: false});"
         "set(objs[2], 3); objs[2].hasOwnProperty('y') + ',' + objs[2].y",
         "'false,0'"},
        // The prototype's prototype becomes one with a setter.
        {"var log = ''; function P() {} var objs = [new P(), new P(), new P()];"
         "function set(o, v) { o.x = v; }"
         "set(objs[0], 1); set(objs[1], 2); Object.setPrototypeOf(P.prototype, {set x(v) { log += v; }});"
         "set(objs[2], 3); log + ',' + objs[2].hasOwnProperty('x')",
         "'3,false'"},
        // A key the objects inherit as a writable data property (a default
        // on the prototype) is shadowed by each write, until the prototype's
        // property is made read-only, then an accessor.
        {"var log = ''; function P() {} P.prototype.r = 0; var objs = []; for (var i = 0; i < 5; i++) objs.push(new P());"
         "function set(o, v) { o.r = v; }"
         "set(objs[0], 1); set(objs[1], 2); Object.defineProperty(P.prototype, 'r', {writable: false});"
         "set(objs[2], 3); var seen = objs[2].r; Object.defineProperty(P.prototype, 'r', {writable: true}); set(objs[3], 4);"
         "Object.defineProperty(P.prototype, 'r', {set(v) { log += v; }}); set(objs[4], 5);"
         "[objs[0].r, objs[1].r, objs[2].hasOwnProperty('r'), seen, objs[3].r, objs[4].hasOwnProperty('r'), log,"
         " P.prototype.hasOwnProperty('r')].join()",
         "'1,2,false,0,4,false,5,true'"},
        // Constructors adding keys across storage classes keep every value
        // and the key order.
        {"function P(v) { this.a = v; this.b = v + 1; this.c = v + 2; this.d = v + 3; this.e = v + 4;"
         " this.f = v + 5; this.g = v + 6; this.h = v + 7; this.i = v + 8; }"
         "var s = ''; for (var n = 0; n < 3; n++) { var o = new P(n * 10); var t = 0;"
         " for (var k in o) t += o[k]; s += Object.keys(o).join('') + t + ';'; } s",
         "'abcdefghi36;abcdefghi126;abcdefghi216;'"},
        // One site adding a key to objects of different shapes.
        {"function put(o) { o.z = 1; return Object.keys(o).join(''); }"
         "put({a: 1}) + ',' + put({a: 2}) + ',' + put({b: 1, c: 2}) + ',' + put({a: 3})",
         "'az,az,bcz,az'"},
    };
    expect_all(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace korva::script
