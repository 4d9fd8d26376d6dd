// A property site remembers what it last met on ordinary objects of one
// shape: an own data property (shape, slot, storage class), one found on a
// prototype (the holder and its slot), or a key missing along the chain and
// the transition a write took to add it. Every case here runs one site in a
// loop or several calls, so the memo is filled, then changes the object,
// its prototypes or its neighbours in a way that keeps the memo's shape or
// slot plausible: the next reads and writes must see the properties as
// they are now.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Case;
using test_engine::Engine;

// Each case in an engine of its own, after the script `prelude`.
void expect_all(std::span<const Case> cases, const char* prelude = "") {
    for (const Case& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(std::string(prelude) + c.source), c.expected) << c.source;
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
         "var r = '' + f(); Object.defineProperty(o, 'x', {get() { return 10; }, configurable: "
         "true});"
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
         "P.prototype.sum = function () { var s = 0; for (var i = 0; i < 3; i++) s += this.b; "
         "return s; };"
         "var p = new P(); var r = '' + p.sum(); delete p.a; r += ',' + p.sum();"
         "Object.defineProperty(p, 'b', {get() { return 4; }}); r + ',' + p.sum()",
         "'6,6,12'"},
    };
    expect_all(cases);
}

// Reads off functions at one site: script functions with and without own
// properties (a data property, one rewritten between rounds, a getter) and
// a builtin, each read for an own key, inherited methods, "prototype" and
// the keys a function answers itself.
TEST(PropertySiteMemoTest, ASiteReadsEachFunctionsOwnAndInheritedKeys) {
    Engine engine;
    EXPECT_EQ(
        engine.run(
            "function f(a, b) {} f.x = 1; function g() {} var h = function named(c) {}; h.x = 'h';"
            "Object.defineProperty(g, 'x', {get: function() { return 'got'; }});"
            "var fs = [f, g, h, function() {}, f, Math.max];"
            "function r(o) { return [o.x, typeof o.call, typeof o.prototype, o.length, "
            "o.name].join('/'); }"
            "var out; for (var k = 0; k < 3; k++) { out = []; for (var i = 0; i < fs.length; i++) "
            "out.push(r(fs[i])); if (k == 1) f.x = 2; }"
            "out.join(' ')"),
        "'2/function/object/2/f got/function/object/0/g h/function/object/1/named "
        "/function/object/0/ 2/function/object/2/f /function/undefined/2/max'");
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
         "var r = f(); Object.setPrototypeOf(q, p2); r += ',' + f(); Object.setPrototypeOf(q, "
         "null); r + ',' + f()",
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
         "Object.defineProperty(p, 'x', {get() { return 5; }, configurable: true}); r += f(); "
         "delete p.x; r + f()",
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
    expect_all(cases);
}

// A receiver that holds the key and one that only inherits it (or misses
// it) may keep different values at the slot the memo names; one site meets
// both in turn, so the memo is taken for each kind and hits for each.
TEST(PropertySiteMemoTest, ASiteTellsOwnKeysFromInheritedAndMissingOnes) {
    const Case cases[] = {
        // Read: the holder's slot 0 is the inheriting receiver's slot 0.
        {"var p = {m: 'p'}; var own = {m: 'own'}; var inh = Object.create(p); inh.a = 'a';"
         "function f(o) { return o.m; }"
         "var s = ''; for (var i = 0; i < 3; i++) s += f(inh) + f(inh) + f(own) + f(own) + ','; s",
         "'ppownown,ppownown,ppownown,'"},
        // Read of a key missing along the chain, between reads of it as own.
        {"var own = {z: 'own'}; var none = {a: 'a'};"
         "function f(o) { return o.z; }"
         "var s = ''; for (var i = 0; i < 2; i++) s = s + f(none) + f(none) + f(own) + f(own) + "
         "','; s",
         "'undefinedundefinedownown,undefinedundefinedownown,'"},
        // Write: a key inherited as a writable data property is added by the
        // remembered transition, never written over the receiver's slot 0.
        {"var p = {m: 'p'}; function make() { var o = Object.create(p); o.a = 'a'; return o; }"
         "function set(o, v) { o.m = v; } var x = [make(), make(), make(), make()];"
         "for (var i = 0; i < 4; i++) set(x[i], i);"
         "x.map(function (o) { return o.a + o.m; }).join() + ',' + p.m",
         "'a0,a1,a2,a3,p'"},
        // Write: the same with a key missing along the chain, and a receiver
        // that holds it written in place between.
        {"function make() { return {a: 'a'}; } var own = {m: 'own'};"
         "function set(o, v) { o.m = v; } var x = [make(), make(), make()];"
         "set(x[0], 0); set(own, 'w'); set(x[1], 1); set(own, 'v'); set(x[2], 2);"
         "x.map(function (o) { return o.a + o.m; }).join() + ',' + own.m",
         "'a0,a1,a2,v'"},
    };
    expect_all(cases);
}

TEST(PropertySiteMemoTest, AReadOfAMissingKeySeesItOnceItExists) {
    const Case cases[] = {
        // The key appears on Object.prototype, goes, and appears on the
        // object itself.
        {"var o = {a: 1};"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.z; return s; }"
         "var r = f() + ','; Object.prototype.z = 'P'; r += f() + ','; delete Object.prototype.z; "
         "o.z = 'o'; r + f()",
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
    expect_all(cases);
}

TEST(PropertySiteMemoTest, AWriteInPlaceKeepsTheAttributesAsTheyAreNow) {
    const Case cases[] = {
        // Frozen after the site wrote: sloppy writes are ignored, strict
        // ones throw.
        {"var o = {x: 0, y: 0};"
         "function w(v) { for (var i = 0; i < 3; i++) o.x = v + i; return o.x; }"
         "function ws(v) { 'use strict'; for (var i = 0; i < 3; i++) o.x = v; }"
         "var r = '' + w(1); ws(7); r += ',' + o.x; Object.freeze(o); r += ',' + w(10);"
         "try { ws(5); r += ',wrote'; } catch (e) { r += ',' + (e instanceof TypeError); } r + ',' "
         "+ o.x",
         "'3,7,7,true,7'"},
        // Made read-only in place, keeping the shape.
        {"var o = {x: 0};"
         "function w(v) { for (var i = 0; i < 2; i++) o.x = v; return o.x; }"
         "var r = '' + w(1); Object.defineProperty(o, 'x', {writable: false}); r + ',' + w(2)",
         "'1,1'"},
        // Turned into an accessor: the setter runs.
        {"var o = {x: 0}; var log = '';"
         "function w(v) { for (var i = 0; i < 2; i++) o.x = v; }"
         "w(1); Object.defineProperty(o, 'x', {set(v) { log += v; }, configurable: true}); w(2); "
         "log + ',' + o.x",
         "'22,undefined'"},
        // The site read the key from a prototype: the write adds an own
        // property and leaves the prototype's.
        {"var p = {x: 1}; var o = Object.create(p);"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) { s += o.x; o.x = 5; } return s + "
         "',' + p.x + ',' + o.x; }"
         "f()",
         "'11,1,5'"},
        // Objects of one shape written in turn: each keeps its own value.
        {"function P(x) { this.x = x; } var a = new P(0), b = new P(0);"
         "function f() { for (var i = 0; i < 4; i++) (i & 1 ? a : b).x = i; return a.x + ',' + "
         "b.x; }"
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
    expect_all(cases);
}

TEST(PropertySiteMemoTest, AnAdditionByARememberedTransitionChecksTheObjectAndItsChain) {
    const Case cases[] = {
        // An object of the same shape that is not extensible gains nothing;
        // in strict code the write throws.
        {"var objs = []; for (var i = 0; i < 4; i++) objs.push({a: i});"
         "function add(o, v) { o.b = v; }"
         "function adds(o, v) { 'use strict'; o.b = v; }"
         "add(objs[0], 1); add(objs[1], 2); var r = objs[0].b + ',' + objs[1].b; "
         "Object.preventExtensions(objs[2]);"
         "add(objs[2], 3); r += ',' + objs[2].b + ',' + ('b' in objs[2]); Object.freeze(objs[3]);"
         "try { adds(objs[3], 4); r += ',added'; } catch (e) { r += ',' + (e instanceof "
         "TypeError); }"
         "r + ',' + Object.keys(objs[3]).join('')",
         "'1,2,undefined,false,true,a'"},
        // A setter put on the prototype after the site learnt the transition.
        {"var log = ''; function P() {} var objs = [new P(), new P(), new P()];"
         "function set(o, v) { o.x = v; }"
         "set(objs[0], 1); set(objs[1], 2); Object.defineProperty(P.prototype, 'x', {set(v) { log "
         "+= v; }});"
         "set(objs[2], 3); log + ',' + objs[2].hasOwnProperty('x') + ',' + objs[1].x",
         "'3,false,2'"},
        // A read-only property put on the prototype.
        {"function P() {} var objs = [new P(), new P(), new P()];"
         "function set(o, v) { o.y = v; }"
         "set(objs[0], 1); set(objs[1], 2); Object.defineProperty(P.prototype, 'y', {value: 0, "
         "writable: false});"
         "set(objs[2], 3); objs[2].hasOwnProperty('y') + ',' + objs[2].y",
         "'false,0'"},
        // The prototype's prototype becomes one with a setter.
        {"var log = ''; function P() {} var objs = [new P(), new P(), new P()];"
         "function set(o, v) { o.x = v; }"
         "set(objs[0], 1); set(objs[1], 2); Object.setPrototypeOf(P.prototype, {set x(v) { log += "
         "v; }});"
         "set(objs[2], 3); log + ',' + objs[2].hasOwnProperty('x')",
         "'3,false'"},
        // A key the objects inherit as a writable data property (a default
        // on the prototype) is shadowed by each write, until the prototype's
        // property is made read-only, then an accessor.
        {"var log = ''; function P() {} P.prototype.r = 0; var objs = []; for (var i = 0; i < 5; "
         "i++) objs.push(new P());"
         "function set(o, v) { o.r = v; }"
         "set(objs[0], 1); set(objs[1], 2); Object.defineProperty(P.prototype, 'r', {writable: "
         "false});"
         "set(objs[2], 3); var seen = objs[2].r; Object.defineProperty(P.prototype, 'r', "
         "{writable: true}); set(objs[3], 4);"
         "Object.defineProperty(P.prototype, 'r', {set(v) { log += v; }}); set(objs[4], 5);"
         "[objs[0].r, objs[1].r, objs[2].hasOwnProperty('r'), seen, objs[3].r, "
         "objs[4].hasOwnProperty('r'), log,"
         " P.prototype.hasOwnProperty('r')].join()",
         "'1,2,false,0,4,false,5,true'"},
        // Constructors adding keys across storage classes keep every value
        // and the key order.
        {"function P(v) { this.a = v; this.b = v + 1; this.c = v + 2; this.d = v + 3; this.e = v + "
         "4;"
         " this.f = v + 5; this.g = v + 6; this.h = v + 7; this.i = v + 8; }"
         "var s = ''; for (var n = 0; n < 3; n++) { var o = new P(n * 10); var t = 0;"
         " for (var k in o) t += o[k]; s += Object.keys(o).join('') + t + ';'; } s",
         "'abcdefghi36;abcdefghi126;abcdefghi216;'"},
        // Keys added after construction by one site's writes, into the
        // storage the constructor's objects were made with and past it,
        // missing or inherited as a default: every value and the order are
        // kept, and an object whose storage carries an attribute of its own
        // keeps it.
        {"function P(v) { this.a = v; this.b = v + 1; this.c = v + 2; } P.prototype.e = -1;"
         "function more(o, v) { o.d = v; o.e = v + 1; o.f = v + 2; o.g = v + 3; o.h = v + 4; }"
         "var s = ''; for (var n = 0; n < 4; n++) { var o = new P(n);"
         " if (n == 3) Object.defineProperty(o, 'a', {writable: false});"
         " more(o, 10 * n); var t = 0; for (var k in o) t += o[k]; s += Object.keys(o).join('') + "
         "t + ';'; }"
         "s + Object.getOwnPropertyDescriptor(o, 'a').writable + ',' + P.prototype.e",
         "'abcdefgh13;abcdefgh66;abcdefgh119;abcdefgh172;false,-1'"},
        // One site adding a key to objects of different shapes.
        {"function put(o) { o.z = 1; return Object.keys(o).join(''); }"
         "put({a: 1}) + ',' + put({a: 2}) + ',' + put({b: 1, c: 2}) + ',' + put({a: 3})",
         "'az,az,bcz,az'"},
        // One site adding a key to objects of storages in a column with
        // room for it, at the column's last slot, past it (into the next
        // class) and in a class of boxed storages, in turn: each keeps its
        // keys and values and gains the key once.
        {"function mk(n) { var o = {}; for (var i = 0; i < n; i++) o['k' + i] = i; return o; }"
         "function put(o, v) { o.z = v; }"
         "var s = ''; [3, 3, 15, 15, 16, 16, 20, 20, 3, 15].forEach(function (n, j) {"
         " var o = mk(n); put(o, j); var t = 0; for (var k in o) t += o[k];"
         " var keys = Object.keys(o); s += keys.length + keys[n] + t + ';'; }); s",
         "'4z3;4z4;16z107;16z108;17z124;17z125;21z196;21z197;4z11;16z114;'"},
        // The same with the key a default on the objects' prototype, which
        // each write shadows: the prototype keeps its value.
        {"var proto = {z: -1}; function mk(n) { var o = Object.create(proto);"
         " for (var i = 0; i < n; i++) o['k' + i] = i; return o; }"
         "function put(o, v) { o.z = v; }"
         "var s = ''; [3, 3, 15, 15, 16, 16, 20, 20, 3, 15].forEach(function (n, j) {"
         " var o = mk(n); put(o, j); var t = 0; for (var k in o) t += o[k];"
         " var keys = Object.keys(o); s += keys.length + keys[n] + t + ';'; }); s + proto.z",
         "'4z3;4z4;16z107;16z108;17z124;17z125;21z196;21z197;4z11;16z114;-1'"},
    };
    expect_all(cases);
}

// An addition over a prototype's default tests the prototype's storage for
// attributes on every write. Here the prototype's storage lies past its
// class's attribute bitmap when the site learns the transition (no storage
// of that class near it has attributes), and its attributes change after:
// one of another key, its own key made read-only, a collection, and the
// key writable again. Each write must see the prototype as it is now.
TEST(PropertySiteMemoTest, AnAdditionOverADefaultSeesThePrototypesAttributesAsTheyAreNow) {
    Engine engine;
    heap_gc::install_collector(engine.agent);
    ASSERT_EQ(engine.run("var ps = []; for (var i = 0; i < 400; i++) ps.push({r: i, s: 0, t: 0});"
                         "var proto = ps[399]; 0"),
              "0");
    JsResult<Value> proto = run_script(engine.agent, engine.realm, "proto");
    ASSERT_TRUE(proto.has_value() && proto->tag() == Tag::Object);
    const OrdinaryObject& o = OrdinaryObject::record(engine.agent, proto->heap_index());
    ASSERT_FALSE(engine.agent.heap.elements.values(engine.agent.heap.shapes[o.shape].values_class)
                     .covers_descriptors_bit(o.values))
        << "the prototype's storage is to lie past its class's bitmap";
    ASSERT_EQ(engine.run("function P() {} P.prototype = proto; var objs = [];"
                         "for (var i = 0; i < 10; i++) objs.push(new P());"
                         "function set(k, v) { objs[k].r = v; objs[k + 1].r = v + 1;"
                         " var o = objs[k + 1]; return o.hasOwnProperty('r') + ',' + o.r; }"
                         "set(0, 1)"),
              "'true,2'");
    // Each change, then two writes through the site (none for a collection).
    const struct {
        const char* change;
        const char* writes;
        const char* expected;
    } steps[] = {
        {"Object.defineProperty(proto, 's', {enumerable: false})", "set(2, 3)", "'true,4'"},
        {"Object.defineProperty(proto, 'r', {writable: false})", "set(4, 5)", "'false,399'"},
        {nullptr, "set(6, 7)", "'false,399'"},
        {"Object.defineProperty(proto, 'r', {writable: true})", "set(8, 9)", "'true,10'"},
    };
    for (const auto& step : steps) {
        if (step.change)
            ASSERT_EQ(engine.run(std::string(step.change) + "; 0"), "0") << step.change;
        else
            engine.agent.collect_garbage(engine.agent);
        EXPECT_EQ(engine.run(step.writes), step.expected) << step.writes;
    }
    EXPECT_EQ(engine.run("proto.r + ',' + Object.keys(objs[9]).join()"), "'399,r'");
}

// A function's prototype keeps its "constructor" not enumerable, so its
// storage has attributes of its own: an addition over one of its defaults
// tests the attributes of that default's slot. Each case warms a site that
// adds keys the prototype holds, then changes what the slot's attributes
// allow; the writes must see them as they are now.
TEST(PropertySiteMemoTest, AnAdditionOverAFunctionPrototypesDefaultSeesItsSlotsAttributes) {
    const Case cases[] = {
        // Defaults on a declared function's prototype, shadowed by each write.
        {"function N(k) { this.k = k; } N.prototype.left = null; N.prototype.right = null; "
         "function add(o, v) { o.left = v; o.right = v + 1; return o; } "
         "var s = ''; for (var i = 0; i < 6; i++) { var o = add(new N(i), i * 10); s += "
         "Object.keys(o).join('') + (o.left + o.right) + ';'; } "
         "s + N.prototype.left + ',' + Object.keys(N.prototype).join('') + ',' + "
         "N.prototype.propertyIsEnumerable('constructor')",
         "'kleftright1;kleftright21;kleftright41;kleftright61;kleftright81;kleftright101;null,"
         "leftright,false'"},
        // The default made read-only after the site learnt the addition, then
        // writable again: sloppy writes add nothing, strict ones throw.
        {"function N() {} N.prototype.left = 0; var objs = []; for (var i = 0; i < 8; i++) "
         "objs.push(new N()); "
         "function set(o, v) { o.left = v; } function sets(o, v) { 'use strict'; o.left = v; } "
         "set(objs[0], 1); set(objs[1], 2); sets(objs[2], 3); sets(objs[3], 4); "
         "Object.defineProperty(N.prototype, 'left', {writable: false}); "
         "set(objs[4], 5); var r = objs[4].hasOwnProperty('left') + ',' + objs[4].left; "
         "try { sets(objs[5], 6); r += ',added'; } catch (e) { r += ',' + e.constructor.name; } "
         "Object.defineProperty(N.prototype, 'left', {writable: true}); set(objs[6], 7); "
         "sets(objs[7], 8); "
         "r + ',' + [objs[0].left, objs[1].left, objs[2].left, objs[3].left, objs[6].left, "
         "objs[7].left, N.prototype.left].join()",
         "'false,0,TypeError,1,2,3,4,7,8,0'"},
        // The prototype frozen after the site learnt both additions.
        {"function N() {} N.prototype.left = 0; N.prototype.right = 0; var objs = []; for (var i = "
         "0; i < 6; i++) objs.push(new N()); "
         "function set(o, v) { o.left = v; o.right = v; } "
         "set(objs[0], 1); set(objs[1], 2); Object.freeze(N.prototype); set(objs[2], 3); "
         "var r = Object.keys(objs[2]).length + ',' + objs[2].left; "
         "r + ',' + objs[0].left + objs[1].right",
         "'0,0,12'"},
        // A read-only default between two writable ones on one prototype.
        {"function N() {} N.prototype.w = 0; Object.defineProperty(N.prototype, 'ro', {value: -1, "
         "writable: false, enumerable: true}); "
         "N.prototype.w2 = 0; "
         "function set(o, v) { o.w = v; o.ro = v; o.w2 = v; return Object.keys(o).join('') + o.w + "
         "o.ro + o.w2; } "
         "var s = ''; for (var i = 0; i < 6; i++) s += set(new N(), i) + ';'; s",
         "'ww20-10;ww21-11;ww22-12;ww23-13;ww24-14;ww25-15;'"},
        // Two prototypes in turn, one of them with its default read-only.
        {"function A() {} A.prototype.x = 0; function B() {} B.prototype.x = 0; "
         "Object.defineProperty(B.prototype, 'x', {writable: false}); "
         "function set(o, v) { o.x = v; return o.hasOwnProperty('x') + ':' + o.x; } "
         "var s = ''; for (var i = 0; i < 8; i++) s += set(i & 1 ? new B() : new A(), i) + ';'; s",
         "'true:0;false:0;true:2;false:0;true:4;false:0;true:6;false:0;'"},
        // The prototype's own "constructor" (writable, not enumerable) is
        // shadowed too.
        {"function N() {} N.prototype.m = 1; "
         "function set(o, v) { o.constructor = v; return Object.keys(o).join('') + ',' + "
         "(o.constructor === v) + ',' + (N.prototype.constructor === N); } "
         "var s = ''; for (var i = 0; i < 4; i++) s += set(new N(), i) + ';'; s",
         "'constructor,true,true;constructor,true,true;constructor,true,true;constructor,true,true;"
         "'"},
        // One of two defaults made read-only after the site learnt both, then
        // the other.
        {"function N() {} N.prototype.left = 0; N.prototype.right = 0; var objs = []; for (var i = "
         "0; i < 8; i++) objs.push(new N()); "
         "function set(o, v) { o.left = v; o.right = v; } "
         "set(objs[0], 1); set(objs[1], 2); "
         "Object.defineProperty(N.prototype, 'right', {writable: false}); "
         "set(objs[2], 3); set(objs[3], 4); "
         "Object.defineProperty(N.prototype, 'right', {writable: true}); "
         "Object.defineProperty(N.prototype, 'left', {writable: false}); "
         "set(objs[4], 5); set(objs[5], 6); "
         "objs.slice(0, 6).map(function (o) { return Object.keys(o).join('') + o.left + o.right; "
         "}).join()",
         "'leftright11,leftright22,left30,left40,right05,right06'"},
    };
    expect_all(cases);
}

// A method call on a local (`o.m()` with `o` a parameter or a var of the
// function), and the reads that keep a reference to a property of one
// (`o.x++`, `o.x ||= v`, the tag of `o.t\`\``), read the property through
// the site's memo too. The cases below warm such a site, then hand it a
// receiver, or change the receiver or its chain, in a way the memo must not
// answer: the call must see the method as it is now, with the receiver as
// its this, and the write after a kept reference must go to that receiver.
// What a memo rests on changes after the site read through it: a getter
// where it found a data property or nothing, and storages at the edges of
// their storage class. The next reads, plain and of `this`, see it.
TEST(PropertySiteMemoTest, AReadSeesWhatChangedUnderItsMemo) {
    const Case cases[] = {
        // A getter on the prototype for a key found missing, read plainly
        // and as this.
        {"function P() { this.a = 1; } var o = new P();"
         "P.prototype.z = function () { var s = ''; for (var i = 0; i < 2; i++) s += this.zz; "
         "return s; };"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.zz; return s; }"
         "var r = f() + o.z() + ','; Object.defineProperty(P.prototype, 'zz', {get() { return 'g' "
         "+ this.a; }});"
         "r + f() + o.z()",
         "'undefinedundefinedundefinedundefined,g1g1g1g1'"},
        // A getter on Object.prototype, and one on an object between the
        // receiver and the data property's holder.
        {"var p = {x: 'p'}; var q = Object.create(p); var o = Object.create(q);"
         "function f() { var s = ''; for (var i = 0; i < 2; i++) s += o.x + o.w; return s; }"
         "var r = f() + ','; Object.defineProperty(Object.prototype, 'w', {get() { return 'W'; }, "
         "configurable: true});"
         "r += f() + ','; Object.defineProperty(q, 'x', {get() { return 'q'; }}); r + f()",
         "'pundefinedpundefined,pWpW,qWqW'"},
        // Storages filled to their last slot, read in turn from adjacent
        // storages of one class, then one of them grown into the next class
        // and another given back a slot.
        {"function P(i) { this.a = i; this.b = i; this.c = i; this.d = i * 10; }"
         "var ps = []; for (var k = 0; k < 6; k++) ps.push(new P(k));"
         "P.prototype.d4 = function () { var s = 0; for (var i = 0; i < 2; i++) s += this.d; "
         "return s; };"
         "function f() { var s = 0; for (var k = 0; k < ps.length; k++) s += ps[k].d + ps[k].d4(); "
         "return s; }"
         "var r = '' + f(); ps[2].e = 0; r += ',' + f(); delete ps[3].a; r += ',' + f(); ps[4].d = "
         "1; r + ',' + f()",
         "'450,450,450,333'"},
        // An object whose storage is boxed (past the largest column class),
        // read as the receiver and as a prototype.
        {"var o = {}; for (var k = 0; k < 70000; k++) o['k' + k] = k;"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) s += o.k69999 + o.k5; return s; }"
         "var r = '' + f(); o.k69999 = 1; r += ',' + f(); delete o.k0; r += ',' + f(); o.k5 = 0; r "
         "+ ',' + f()",
         "'210012,18,18,3'"},
        {"var p = {}; for (var k = 0; k < 70000; k++) p['k' + k] = k; var o = Object.create(p);"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) s += o.k69999 + o.k5; return s; }"
         "var r = '' + f(); p.k69999 = 1; r += ',' + f(); delete p.k0; r += ',' + f(); o.k5 = 0; r "
         "+ ',' + f()",
         "'210012,18,18,3'"},
    };
    expect_all(cases);
}

// Whatever a memo rests on moves the collection counter or the cache
// generation; each step here moves one of them, and the memo epoch must
// move with it.
TEST(PropertySiteMemoTest, TheMemoEpochMovesWithTheCollectionsAndTheCaches) {
    Engine engine;
    heap_gc::install_collector(engine.agent);
    ASSERT_EQ(engine.run("var p = {a: 1, b: 2}; var q = Object.create(p); var o = "
                         "Object.create(q); Object.create(q);"
                         "function f() { return o.a + o.b + o.z; } f(); 0"),
              "0");
    const char* const steps[] = {
        "q.k = 1; 0",                            // a key added to a prototype
        "Object.setPrototypeOf(q, {b: 3}); 0",   // a prototype replaced
        "delete Object.getPrototypeOf(q).b; 0",  // a deleted key
        "Object.defineProperty(q, 'a', {get() { return 0; }, configurable: true}); 0",  // an
                                                                                        // accessor
                                                                                        // defined
        "",  // a collection
    };
    Agent& agent = engine.agent;
    for (const char* step : steps) {
        const uint64_t collections = agent.collection_counter;
        const uint64_t generation = agent.heap.cache_generation_counter;
        const uint64_t epoch = agent.heap.site_memo_epoch;
        if (*step)
            ASSERT_EQ(engine.run(step), "0") << step;
        else
            agent.collect_garbage(agent);
        ASSERT_TRUE(agent.collection_counter != collections ||
                    agent.heap.cache_generation_counter != generation)
            << "the step '" << step << "' moves neither counter";
        EXPECT_NE(agent.heap.site_memo_epoch, epoch) << step;
        ASSERT_EQ(engine.run("f(); 0"), "0");
    }
}

// The memo epoch stops at its last value rather than wrap: a site keeps
// reading the chain as it is now whatever epoch its memos were taken in,
// also once the epoch has stopped. Each key added to or deleted from a
// prototype moves the epoch once, so the runs from the last few epochs
// cross the stop at each step; a key that shadows the holder leaves the
// receiver's and the holder's shapes as they were.
TEST(PropertySiteMemoTest, ASiteReadsTheChainAsItIsNowUpToTheLastMemoEpoch) {
    const char* const source =
        "var p = {a: 1}; var q = Object.create(p); var o = Object.create(q);"
        "function f() { return o.a; } function t() { return '' + f() + f(); } var r = t();"
        "q.x = 0; r += t(); q.a = 2; r += t(); delete q.a; r += t();"
        "q.y = 0; r += t(); q.a = 3; r += t(); r";
    constexpr uint32_t kLast = kLastMemoEpoch;
    const uint32_t starts[] = {1, kLast - 5, kLast - 4, kLast - 3, kLast - 2, kLast - 1, kLast};
    for (const uint32_t start : starts) {
        Engine engine;
        engine.agent.heap.site_memo_epoch = start;
        EXPECT_EQ(engine.run(source), "'111122111133'") << start;
    }
}

// One site meets a key on far more shapes than its chain of cache ways
// holds (the way index answers the long chain, and a full chain refuses
// new ways): each object's value as it is now, through adds to the
// prototype, deletions, an accessor and a replaced prototype, by name and
// by computed key; also with a collection at every safepoint.
TEST(PropertySiteMemoTest, AKeyOnManyShapesReadsEachObjectAsItIsNow) {
    const char* const source =
        "var P = {}; var os = [];"
        "function mk(i, withX) { var o = Object.create(P); o['k' + i] = i; if (withX) o.x = i; "
        "return o; }"
        "for (var i = 0; i < 400; i++) os.push(mk(i, i % 2 == 0));"
        "function pass(rd) { var s = 0, u = 0; for (var i = 0; i < os.length; i++) {"
        " var v = rd(os[i]); if (v === undefined) u++; else s += v; } return s + '/' + u; }"
        "function both() { var k = 'x'; return pass(function (o) { return o.x; }) + ',' +"
        " pass(function (o) { return o[k]; }); }"
        "var r = both() + ' ' + both();"
        "P.x = 1000; r += ' ' + both();"
        "for (var i = 0; i < 400; i += 4) delete os[i].x; r += ' ' + both();"
        "Object.defineProperty(P, 'x', {get: function () { return 1; }}); r += ' ' + both();"
        "Object.setPrototypeOf(P, {x: 5}); delete P.x; r + ' ' + both()";
    const char* const expected =
        "'39800/200,39800/200 39800/200,39800/200 239800/0,239800/0 320000/0,320000/0 "
        "20300/0,20300/0 21500/0,21500/0'";
    for (bool collecting : {false, true}) {
        Engine engine;
        EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source), expected)
            << (collecting ? "collecting" : "");
    }
}

// Runs each case in a fresh engine, then again with a collection at every
// safepoint.
void expect_each_collecting_or_not(std::span<const Case> cases) {
    for (bool collecting : {false, true}) {
        for (const Case& c : cases) {
            Engine engine;
            EXPECT_EQ(collecting ? engine.run_collecting(c.source) : engine.run(c.source),
                      c.expected)
                << c.source;
        }
    }
}

// A hit of a memo finds its slot with no bound test, in the column of the
// storage class the memo names: the storage of an object of the memo's
// shape must lie within that column. The cases meet storages where that
// could fail: each object read as it is made (the last storage of a column
// that grows and moves), objects that change shape under a warmed site by
// a new prototype (a presized storage kept under a shape of its own) and by
// a deletion, and a prototype that grows through every storage class, one
// key at a time, read as a receiver and as a holder after each key.
TEST(PropertySiteMemoTest, AMemoFindsEveryStorageOfItsShapeInItsColumn) {
    const Case cases[] = {
        {"function P(i) { this.a = i; this.b = i * 2; }"
         "P.prototype.m = function () { return this.a; };"
         "function rd(o) { o.b = o.b + 1; return o.b + o.m(); }"
         "var s = 0; for (var i = 0; i < 3000; i++) s += rd(new P(i)); s",
         "13498500"},
        {"function P(i) { this.a = i; this.b = i + 1; }"
         "var ps = []; for (var k = 0; k < 4; k++) ps.push(new P(k));"
         "function rd(o) { return o.a * 100 + o.b; }"
         "var r = '' + rd(ps[0]) + ',' + rd(ps[1]);"
         "Object.setPrototypeOf(ps[1], {z: 1}); r += ',' + rd(ps[1]) + ',' + rd(ps[2]);"
         "var q = {a: 5, b: 6}; r += ',' + rd(q); Object.setPrototypeOf(q, {z: 2});"
         "r += ',' + rd(q); var s = 0;"
         "for (var k = 0; k < 20; k++) { ps[1]['k' + k] = k; q['k' + k] = k;"
         " s += rd(ps[1]) + rd(q); }"
         "delete ps[2].a; r + ',' + s + ',' + rd(ps[2]) + ',' + rd(ps[3])",
         "'1,102,102,203,506,506,12160,NaN,304'"},
        {"var p = {a: 1}; var o = Object.create(p); p.x = 1000;"
         "function rd() { return p.x + o.x + o.a; } var s = rd();"
         "for (var k = 0; k < 70; k++) { p['k' + k] = k; s += rd();"
         " if (k % 7 == 3) { delete p.a; p.a = k; s += rd(); } }"
         "s",
         "164501"},
    };
    expect_each_collecting_or_not(cases);
}

// A site that meets objects of two shapes in turn keeps a way for each;
// the way in second place must see its objects, their prototypes and their
// attributes as they are now, for reads, in-place writes and additions.
TEST(PropertySiteMemoTest, ASiteOfTwoShapesSeesBothAsTheyAreNow) {
    const Case cases[] = {
        // Own properties: a value replaced, a key deleted, an accessor.
        {"function A(x) { this.x = x; this.a = 1; } function B(x) { this.b = 2; this.x = x; }"
         "var os = [new A(1), new B(2)];"
         "function rd() { var s = ''; for (var i = 0; i < 4; i++) s += os[i & 1].x; return s; }"
         "var r = rd(); os[1].x = 5; r += ',' + rd(); delete os[1].x; r += ',' + rd();"
         "Object.defineProperty(os[0], 'x', {get: function () { return 'g'; }}); r + ',' + rd()",
         "'1212,1515,1undefined1undefined,gundefinedgundefined'"},
        // Inherited from two prototypes: one's value replaced, made an
        // accessor, deleted, then shadowed on the object.
        {"function PA() {} PA.prototype.k = 3; function PB() {} PB.prototype.k = 4;"
         "var os = [new PA(), new PB()];"
         "function rd() { var s = ''; for (var i = 0; i < 4; i++) s += os[i & 1].k; return s; }"
         "var r = rd(); PB.prototype.k = 7; r += ',' + rd();"
         "Object.defineProperty(PB.prototype, 'k', {get: function () { return 'g'; }});"
         "r += ',' + rd(); delete PB.prototype.k; r += ',' + rd(); os[1].k = 'own'; r + ',' + rd()",
         "'3434,3737,3g3g,3undefined3undefined,3own3own'"},
        // Missing along both chains, then added to one prototype and to the
        // end of both.
        {"function PA() {} function PB() {} PB.prototype.q = 0; var os = [new PA(), new PB()];"
         "function rd() { var s = ''; for (var i = 0; i < 4; i++) s += os[i & 1].z; return s; }"
         "var r = rd(); PA.prototype.z = 'a'; r += ',' + rd(); Object.prototype.z = 'o';"
         "r += ',' + rd(); delete Object.prototype.z; r + ',' + rd()",
         "'undefinedundefinedundefinedundefined,aundefinedaundefined,aoao,aundefinedaundefined'"},
        // Writes in place on two shapes, then one object frozen and the
        // other's property made read-only.
        {"function A(x) { this.x = x; this.a = 1; } function B(x) { this.b = 2; this.x = x; }"
         "var os = [new A(1), new B(2)];"
         "function wr(v) { for (var i = 0; i < 4; i++) os[i & 1].x = v + i;"
         " return os[0].x + '/' + os[1].x; }"
         "var r = wr(10); Object.freeze(os[1]); r += ',' + wr(20);"
         "Object.defineProperty(os[0], 'x', {writable: false}); r += ',' + wr(30);"
         "function swr() { 'use strict'; try { os[1].x = 1; return 'wrote'; }"
         " catch (e) { return e.constructor.name; } }"
         "r + ',' + swr()",
         "'12/13,22/13,22/13,TypeError'"},
        // A key added to objects of two shapes, then inherited read-only on
        // one chain and as an accessor on the other.
        {"function PA() {} function PB() {} PB.prototype.q = 0;"
         "function add(n) { var out = []; for (var i = 0; i < n; i++) {"
         " var o = i & 1 ? new PB() : new PA(); o.y = i; out.push(o); } return out; }"
         "function show(a) { return a.map(function (o) { return o.y + ':' + "
         "Object.keys(o).join('');"
         " }).join(' '); }"
         "var r = show(add(4));"
         "Object.defineProperty(PB.prototype, 'y', {value: 'ro', writable: false});"
         "r += ' | ' + show(add(4)); var seen = [];"
         "Object.defineProperty(PA.prototype, 'y', {set: function (v) { seen.push(v); },"
         " get: function () { return 's'; }});"
         "r + ' | ' + show(add(4)) + ' ' + seen.join('')",
         "'0:y 1:y 2:y 3:y | 0:y ro: 2:y ro: | s: ro: s: ro: 02'"},
        // A prototype replaced under the way in second place, and one
        // taken off the other chain.
        {"function PA() {} PA.prototype.k = 'a'; function PB() {} PB.prototype.k = 'b';"
         "var os = [new PA(), new PB()];"
         "function rd() { var s = ''; for (var i = 0; i < 4; i++) s += os[i & 1].k; return s; }"
         "var r = rd(); Object.setPrototypeOf(os[1], {k: 'n'}); r += ',' + rd();"
         "Object.setPrototypeOf(PA.prototype, null); delete PA.prototype.k; r + ',' + rd()",
         "'abab,anan,undefinednundefinedn'"},
        // Runs of one shape long enough to take the memo's place, the
        // other's objects changed between runs: each run must see them now.
        {"function A(x) { this.x = x; this.a = 1; } function B(x) { this.b = 2; this.x = x; }"
         "var os = [new A(1), new B(2)];"
         "function rd(j, n) { var s = ''; for (var i = 0; i < n; i++) s += os[j].x; return s; }"
         "var r = rd(0, 2) + rd(1, 6); os[0].x = 3; r += ',' + rd(0, 6); delete os[1].x;"
         "r += ',' + rd(1, 2) + rd(0, 1); Object.freeze(os[0]); os[1].x = 4;"
         "r += ',' + rd(1, 6) + rd(0, 2); os[0] = new B(5); r + ',' + rd(0, 2) + rd(1, 1)",
         "'11222222,333333,undefinedundefined3,44444433,554'"},
    };
    expect_each_collecting_or_not(cases);
}

// A site that meets objects of four shapes in turn keeps a way for each
// (one in its memo, the others beside it); every way must see its objects,
// their prototypes and their attributes as they are now, for reads,
// in-place writes and additions.
TEST(PropertySiteMemoTest, ASiteOfFourShapesSeesEachAsItIsNow) {
    const Case cases[] = {
        // Own properties: a value replaced, a key deleted, an accessor, each
        // on an object met after two others.
        {"function A(x) { this.x = x; this.a = 1; } function B(x) { this.b = 2; this.x = x; } "
         "function C(x) { this.c = 3; this.d = 4; this.x = x; } function D(x) { this.x = x; this.e"
         " = 5; this.f = 6; } var os = [new A(1), new B(2), new C(3), new D(4)]; function rd() { "
         "var s = ''; for (var i = 0; i < 8; i++) s += os[i & 3].x; return s; } var r = rd(); "
         "os[2].x = 7; r += ',' + rd(); delete os[3].x; r += ',' + rd(); "
         "Object.defineProperty(os[1], 'x', {get: function () { return 'g'; }}); r + ',' + rd()",
         "'12341234,12741274,127undefined127undefined,1g7undefined1g7undefined'"},
        // Inherited from four prototypes: values replaced, an accessor, a
        // deletion, shadowing, a replaced prototype and an addition to the
        // end of every chain.
        {"function PA() {} PA.prototype.k = 1; function PB() {} PB.prototype.k = 2; function PC() "
         "{} PC.prototype.k = 3; function PD() {} PD.prototype.k = 4; var os = [new PA(), new "
         "PB(), new PC(), new PD()]; function rd() { var s = ''; for (var i = 0; i < 8; i++) s += "
         "os[i & 3].k; return s; } var r = rd(); PC.prototype.k = 7; r += ',' + rd(); "
         "Object.defineProperty(PD.prototype, 'k', {get: function () { return 'g'; }}); r += ',' +"
         " rd(); delete PB.prototype.k; r += ',' + rd(); os[2].k = 'own'; r += ',' + rd(); "
         "Object.setPrototypeOf(os[3], {k: 'n'}); Object.prototype.k = 'o'; r += ',' + rd(); "
         "delete Object.prototype.k; r",
         "'12341234,12741274,127g127g,1undefined7g1undefined7g,1undefinedowng1undefinedowng,"
         "1oownn1oownn'"},
        // Writes in place on four shapes, then one object frozen and another's
        // property made read-only (and the strict write's TypeError).
        {"function A(x) { this.x = x; this.a = 1; } function B(x) { this.b = 2; this.x = x; } "
         "function C(x) { this.c = 3; this.d = 4; this.x = x; } function D(x) { this.x = x; this.e"
         " = 5; this.f = 6; } var os = [new A(1), new B(2), new C(3), new D(4)]; function wr(v) { "
         "for (var i = 0; i < 8; i++) os[i & 3].x = v + i; return os.map(function (o) { return "
         "o.x; }).join('/'); } var r = wr(10); Object.freeze(os[2]); r += ',' + wr(20); "
         "Object.defineProperty(os[3], 'x', {writable: false}); r += ',' + wr(30); function swr() "
         "{ 'use strict'; try { os[3].x = 1; return 'wrote'; } catch (e) { return "
         "e.constructor.name; } } r + ',' + swr()",
         "'14/15/16/17,24/25/16/27,34/35/16/27,TypeError'"},
        // A key added to objects of four shapes, then inherited read-only on
        // one chain and as an accessor on another.
        {"function PA() {} function PB() {} PB.prototype.q = 0; function PC() {} PC.prototype.r = "
         "0; PC.prototype.s = 0; function PD() {} PD.prototype.t = 0; var ks = [PA, PB, PC, PD]; "
         "function add(n) { var out = []; for (var i = 0; i < n; i++) { var o = new ks[i & 3](); "
         "o.y = i; out.push(o); } return out; } function show(a) { return a.map(function (o) { "
         "return o.y + ':' + Object.keys(o).join(''); }).join(' '); } var r = show(add(8)); "
         "Object.defineProperty(PC.prototype, 'y', {value: 'ro', writable: false}); r += ' | ' + "
         "show(add(8)); var seen = []; Object.defineProperty(PD.prototype, 'y', {set: function (v)"
         " { seen.push(v); }, get: function () { return 's'; }}); r + ' | ' + show(add(8)) + ' ' +"
         " seen.join('')",
         "'0:y 1:y 2:y 3:y 4:y 5:y 6:y 7:y | 0:y 1:y ro: 3:y 4:y 5:y ro: 7:y | 0:y 1:y ro: s: 4:y "
         "5:y ro: s: 37'"},
    };
    expect_each_collecting_or_not(cases);
}

// Sites that meet more shapes than their memo and other ways hold answer
// from the ways any site of the key found for a shape; every such way must
// see its objects, their prototypes and their attributes as they are now,
// and answer only its own key and shape.
TEST(PropertySiteMemoTest, SitesOfManyShapesShareWaysThatSeeEachObjectAsItIsNow) {
    // Eight constructors, each adding `x` at another slot (some inherit
    // it), and two functions that read it at sites of their own.
    const char* const shapes =
        "var ks = []; for (var n = 0; n < 8; n++) ks.push(new Function('v',"
        " 'for (var j = 0; j < ' + n + '; j++) this[\"p\" + j] = j; if (v !== undefined) this.x"
        " = v;'));"
        "for (var n = 0; n < 8; n++) ks[n].prototype.x = 'p' + n;"
        "var os = []; for (var n = 0; n < 8; n++) os.push(new ks[n](n & 1 ? undefined : n));"
        "function rd() { var s = ''; for (var i = 0; i < 16; i++) s += os[i & 7].x; return s; }"
        "function rd2() { var s = ''; for (var i = 7; i >= 0; i--) s += os[i].x; return s; }"
        "function both() { return rd() + '/' + rd2(); }";
    const Case cases[] = {
        {"var r = both(); os[2].x = 'a'; ks[3].prototype.x = 'b'; r + ',' + both()",
         "'0p12p34p56p70p12p34p56p7/p76p54p32p10,0p1ab4p56p70p1ab4p56p7/p76p54bap10'"},
        // An own key deleted (the prototype's shows), made an accessor; an
        // inherited one deleted and shadowed on the object.
        {"var r = both(); delete os[4].x;"
         "Object.defineProperty(os[6], 'x', {get: function () { return 'g'; }});"
         "delete ks[5].prototype.x; os[7].x = 'o'; r + ',' + both()",
         "'0p12p34p56p70p12p34p56p7/p76p54p32p10,0p12p3p4undefinedgo0p12p3p4undefinedgo/"
         "ogundefinedp4p32p10'"},
        // A prototype replaced, a key added at the end of every chain, a
        // chain's holder made an accessor.
        {"var r = both(); Object.setPrototypeOf(os[1], {x: 'n'});"
         "Object.defineProperty(ks[3].prototype, 'x', {get: function () { return 'G'; }});"
         "delete ks[7].prototype.x; Object.prototype.x = 'O'; r += ',' + both();"
         "delete Object.prototype.x; r + ',' + both()",
         "'0p12p34p56p70p12p34p56p7/p76p54p32p10,0n2G4p56O0n2G4p56O/O6p54G2n0,"
         "0n2G4p56undefined0n2G4p56undefined/undefined6p54G2n0'"},
    };
    for (bool collecting : {false, true}) {
        for (const Case& c : cases) {
            Engine engine;
            const std::string source = std::string(shapes) + c.source;
            EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source), c.expected)
                << c.source;
        }
    }
    // Many keys on many shapes, so that ways of other keys and other shapes
    // meet in the table: each read must give its own key's value.
    const char* const keys =
        "var ks = []; for (var n = 0; n < 12; n++) ks.push(new Function("
        " 'for (var j = 0; j < ' + n + '; j++) this[\"q\" + j] = -1;"
        " for (var k = 0; k < 24; k++) this[\"k\" + ((k + ' + n + ') % 24)] = ' + n + ' * 100 +"
        " ((k + ' + n + ') % 24);'));"
        "var os = []; for (var n = 0; n < 12; n++) os.push(new ks[n]());"
        "var src = 'var s = 0, bad = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < 12; i++)"
        " { var o = os[(i * 5 + r) % 12];';"
        "for (var k = 0; k < 24; k++) src += ' if (o.k' + k + ' % 100 !== ' + k + ') bad++;"
        " s += o.k' + k + ';';"
        "var sum = new Function(src + ' } return s + \"/\" + bad;');"
        "var r = sum() + ',' + sum(); os[3].k5 = 905; delete os[5].k7;"
        "ks[5].prototype.k7 = 1007; r + ',' + sum()";
    for (bool collecting : {false, true}) {
        Engine engine;
        EXPECT_EQ(collecting ? engine.run_collecting(keys) : engine.run(keys),
                  "'485136/0,485136/0,488436/0'")
            << collecting;
    }
    // So many ways (24 keys on 48 shapes) that the table is made large, and
    // the ways it keeps then see own values changed, an own key deleted
    // under a prototype that gains it, a getter, and a key inherited from
    // the chain's end and then gone.
    const char* const many =
        "var ks = []; for (var n = 0; n < 48; n++) ks.push(new Function("
        " 'for (var j = 0; j < ' + n + '; j++) this[\"q\" + j] = -1;' +"
        " ' for (var k = 0; k < 24; k++) this[\"k\" + ((k + ' + n + ') % 24)] = ' + n + ' * 100"
        " + ((k + ' + n + ') % 24);'));"
        "var os = []; for (var n = 0; n < 48; n++) os.push(new ks[n]());"
        "var src = 'var s = 0, bad = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < 48; i++)"
        " { var o = os[(i * 5 + r) % 48];';"
        "for (var k = 0; k < 24; k++) src += ' if (o.k' + k + ' % 100 !== ' + k + ') bad++;"
        " s += o.k' + k + ';';"
        "var sum = new Function(src + ' } return s + \"/\" + bad;');"
        "var r = sum() + ',' + sum() + ',' + sum() + ',' + sum();"
        "os[3].k5 = 905; delete os[5].k7; ks[5].prototype.k7 = 1007;"
        "Object.defineProperty(os[9], 'k2', {get: function () { return 9902; }});"
        "delete os[11].k4; Object.prototype.k4 = 4;"
        "r += ',' + sum(); delete Object.prototype.k4; r + ',' + sum()";
    // (Collecting at every safepoint would leave no memo valid to share.)
    Engine engine;
    EXPECT_EQ(engine.run(many), "'8161344/0,8161344/0,8161344/0,8161344/0,8188344/0,NaN/3'");
    EXPECT_EQ(vm_pools(engine.agent).shared_ways.size(), size_t(1)
                                                             << VmBufferPools::kSharedWaysMaxBits);
}

// A site that meets more shapes than its ways hold tries the slot where its
// memo's shape held the key on each new shape: objects whose first keys lie
// at the same slots answer from there, and every other object as it is
// now: another key at that slot, the key made an accessor there, deleted
// and inherited, deleted and added again at the end, or an object that is
// no plain one of the constructor. Each read is checked against the value
// the object was given, kept apart in an array.
TEST(PropertySiteMemoTest, ASiteOfManyShapesFindsTheKeyAtItsMemosSlotOnlyWhereItIs) {
    const char* const source =
        "function Node(k, x) { this.kind = k; this.x = x; }"
        "function Other(k, x) { this.kind = k; this.y = -1; this.z = -2; this.x = x; }"
        "Node.prototype.x = 'p';"
        "var os = [], want = [];"
        "for (var i = 0; i < 240; i++) { var v = i % 6, o;"
        " if (v == 1) { o = new Other(i, 'o' + i); want.push('o' + i); }"
        " else { o = new Node(i, 'n' + i); want.push('n' + i); }"
        " o['f' + (i >> 1)] = i;"
        " if (v == 2) { Object.defineProperty(o, 'x', {get: function () { return 'g' + this.kind;"
        " }}); want[i] = 'g' + i; }"
        " if (v == 3) { delete o.x; want[i] = 'p'; }"
        " if (v == 4) { delete o.x; o.x = 'a' + i; want[i] = 'a' + i; }"
        " if (v == 5) { o.y = 'y' + i; }"
        " os.push(o); }"
        "function rd(o) { return o.x; }"
        "var bad = 0; for (var r = 0; r < 3; r++) for (var i = 0; i < os.length; i++)"
        " if (rd(os[(i * 7 + r) % os.length]) !== want[(i * 7 + r) % os.length]) bad++;"
        "os[0].x = 'w'; want[0] = 'w'; delete os[6].x; want[6] = 'p';"
        "for (var i = 0; i < os.length; i++) if (rd(os[i]) !== want[i]) bad++;"
        "bad + '/' + rd(os[0]) + rd(os[6]) + rd(os[1]) + rd(os[2])";
    for (bool collecting : {false, true}) {
        Engine engine;
        EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source), "'0/wpo1g2'")
            << (collecting ? "collecting" : "");
    }
}

// A write site of many shapes writes the key in place where its memo's
// shape held it only on objects that hold it there as a writable data
// property: another key at that slot, the key made an accessor (its setter
// runs), read-only or frozen there, deleted and inherited (the write adds
// it), or an object that is no extensible one are each written as they
// are now, at a sloppy site and at a strict one, which throws where the
// property is read-only. Answers from node.
TEST(PropertySiteMemoTest, AWriteSiteOfManyShapesWritesAtItsMemosSlotOnlyWhereItMay) {
    const char* const source =
        "function Node(k, x) { this.kind = k; this.x = x; }"
        "function Other(k, x) { this.kind = k; this.y = -1; this.z = -2; this.x = x; }"
        "Node.prototype.x = 'p';"
        "var set = 0, os = [];"
        "for (var i = 0; i < 240; i++) { var v = i % 8, o = v == 1 ? new Other(i, 0) : new Node(i, "
        "0);"
        " o['f' + (i >> 1)] = i;"
        " if (v == 2) Object.defineProperty(o, 'x', {get: function () { return 'g' + this.kind; },"
        "  set: function (w) { set++; }});"
        " if (v == 3) delete o.x;"
        " if (v == 4) Object.defineProperty(o, 'x', {writable: false});"
        " if (v == 5) Object.freeze(o);"
        " if (v == 6) Object.preventExtensions(o);"
        " os.push(o); }"
        "function wr(o, w) { o.x = w; }"
        "function strictWr(o, w) { 'use strict'; o.x = w; }"
        "for (var r = 0; r < 3; r++) for (var i = 0; i < os.length; i++)"
        " wr(os[(i * 7 + r) % os.length], 'w' + r);"
        "var thrown = 0;"
        "for (var i = 0; i < os.length; i++) try { strictWr(os[(i * 11) % os.length], 's' + i); }"
        " catch (e) { if (e instanceof TypeError) thrown++; }"
        "var bad = 0;"
        "for (var i = 0; i < os.length; i++) { var o = os[i], v = i % 8, want;"
        " if (v == 2) want = 'g' + i; else if (v == 4 || v == 5) want = 0;"
        " else want = 's' + ((i * 131) % 240);"  // 131 * 11 = 1 (mod 240)
        " if (o.x !== want) bad++;"
        " if (v == 1 && o.y !== -1) bad++;"
        " if (v == 3 && !o.hasOwnProperty('x')) bad++; }"
        "bad + '/' + set + '/' + thrown + '/' + Node.prototype.x";
    for (bool collecting : {false, true}) {
        Engine engine;
        EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source), "'0/120/60/p'")
            << (collecting ? "collecting" : "");
    }
}

// The sites' other ways are kept in entries the sites take in turn, not by
// where their memos happen to lie: the same script in engines whose memos
// the allocator puts elsewhere fills the same entries with the same ways
// (which sites share an entry, and so what their misses cost and how soon
// the shared ways are made, must not move with the heap's layout). A site
// keeps its entry while its memo takes one way after another.
TEST(PropertySiteMemoTest, EachSiteKeepsItsOtherWaysInOneEntryWhereverItsMemosLie) {
    // Forty functions, each reading and writing `x` (at one site: a code's
    // accesses of a key share its site) on objects of three shapes in turn.
    const char* const source =
        "function A(x) { this.x = x; } function B(x) { this.b = 0; this.x = x; }"
        "function C(x) { this.c = 0; this.d = 0; this.x = x; }"
        "var os = [new A(1), new B(2), new C(3)]; var fs = [];"
        "for (var n = 0; n < 40; n++) fs.push(new Function('os', 'var s = 0;"
        " for (var i = 0; i < 9; i++) { s += os[i % 3].x; os[i % 3].x = i + ' + n + '; }"
        " return s;'));"
        "var t = 0; for (var n = 0; n < 40; n++) t += fs[n](os); t";
    struct Entry {
        size_t at;
        uint32_t cache;
        std::array<uint32_t, VmBufferPools::kOtherWays> shapes;
        bool operator==(const Entry&) const = default;
    };
    auto held_entries = [&](Engine& engine) {
        EXPECT_EQ(engine.run(source), "8328");
        std::vector<Entry> held;
        const auto& table = vm_pools(engine.agent).other_ways;
        for (size_t k = 0; k < table.size(); ++k) {
            if (table[k].site == nullptr) continue;
            Entry entry{k, table[k].cache, {}};
            for (size_t w = 0; w < entry.shapes.size(); ++w)
                entry.shapes[w] = table[k].ways[w].shape;
            held.push_back(entry);
        }
        return held;
    };
    Engine first;
    const std::vector<Entry> expected = held_entries(first);
    // One entry for each such site, taken once, and none for the sites of
    // one shape.
    EXPECT_EQ(expected.size(), size_t(40));
    EXPECT_EQ(vm_pools(first.agent).other_ways_given, 40u);
    for (size_t pad : {size_t(40), size_t(72), size_t(136), size_t(520)}) {
        // Blocks of the sizes of the functions' memo vectors and others, kept
        // while the engine runs, so that its memos lie elsewhere.
        std::vector<std::unique_ptr<unsigned char[]>> blocks;
        for (size_t k = 0; k < 64; ++k)
            blocks.push_back(std::make_unique<unsigned char[]>(pad + k));
        Engine engine;
        EXPECT_TRUE(held_entries(engine) == expected) << pad;
    }
}

// The functions the cases share: a method call on a parameter, on a var,
// with the this value returned; an increment, a logical assignment and a
// tagged template on a parameter.
constexpr const char* kCallers =
    "function call(o) { var s = ''; for (var i = 0; i < 3; i++) s += o.m(); return s; }"
    "function callVar(x) { var o = x; var s = ''; for (var i = 0; i < 2; i++) s += o.m(); return "
    "s; }"
    "function thisOf(o) { return o.t(); }"
    "function bump(o) { for (var i = 0; i < 2; i++) o.x++; return o.x; }"
    "function fill(o, v) { for (var i = 0; i < 2; i++) o.x ||= v; return o.x; }"
    "function tagged(o) { var s = ''; for (var i = 0; i < 2; i++) s += o.m`${i}`; return s; }";

TEST(PropertySiteMemoTest, AReadFromALocalGivesTheMethodAndThisOfTheReceiver) {
    expect_all(
        std::initializer_list<Case>{
            // An own method, then one found on the prototype, then one two
            // prototypes up (a class method).
            {"call({m() { return 'a'; }})", "'aaa'"},
            {"function P() {} P.prototype.m = function () { return 'p'; }; call(new P()) + "
             "callVar(new P())",
             "'ppppp'"},
            {"class A { m() { return 'c'; } } class B extends A {} call(new B())", "'ccc'"},
            // The this value is the receiver read, for objects of one shape.
            {"function P(n) { this.n = n; } P.prototype.m = function () { return this.n; };"
             "call(new P(1)) + call(new P(2)) + callVar(new P(3))",
             "'11122233'"},
            // An increment of an own key, and of one only inherited: the second
            // adds an own property and leaves the prototype's.
            {"var o = {x: 1}; bump(o) + ',' + o.x", "'3,3'"},
            {"var p = {x: 10}; var o = Object.create(p); bump(o) + ',' + p.x + ',' + "
             "o.hasOwnProperty('x')",
             "'12,10,true'"},
            // A key missing along the chain reads undefined; a logical
            // assignment then adds it.
            {"'' + bump({}) + ',' + fill({}, 'v') + ',' + fill({x: 'own'}, 'v')", "'NaN,v,own'"},
            // A tag's this is the receiver.
            {"function P(n) { this.n = n; } P.prototype.m = function (parts, i) { return this.n + "
             "i; };"
             "tagged(new P('a')) + tagged(new P('b'))",
             "'a0a1b0b1'"},
        },
        kCallers);
}

TEST(PropertySiteMemoTest, AReadFromALocalSeesAChangedReceiverOrChain) {
    expect_all(
        std::initializer_list<Case>{
            // Another shape with the method at another slot, and one without it.
            {"var r = call({m() { return 'a'; }}); r += call({z: 0, m() { return 'b'; }});"
             "try { call({z: 0}); } catch (e) { r += e instanceof TypeError; } r",
             "'aaabbbtrue'"},
            // One shape, each object with its own method.
            {"function mk(f) { return {m: f}; } var a = mk(function () { return 'a'; }), b = "
             "mk(function () { return 'b'; });"
             "call(a) + call(b) + call(a)",
             "'aaabbbaaa'"},
            // The receiver's own prototype replaced, and its prototype's.
            {"var p1 = {m() { return 1; }}, p2 = {m() { return 2; }}; var o = Object.create(p1);"
             "var r = call(o); Object.setPrototypeOf(o, p2); r + ',' + call(o)",
             "'111,222'"},
            {"var p1 = {m() { return 1; }}, p2 = {m() { return 2; }}; var q = Object.create(p1); "
             "var o = Object.create(q);"
             "var r = call(o); Object.setPrototypeOf(q, p2); r + ',' + call(o)",
             "'111,222'"},
            // The method found on Object.prototype, then the object between
            // gains the key, then the receiver does.
            {"Object.prototype.m = function () { return 'O'; }; function P() {} var o = new P();"
             "var r = call(o); P.prototype.m = function () { return 'P'; }; r += call(o);"
             "o.m = function () { return 'o'; }; r + call(o)",
             "'OOOPPPooo'"},
            // The method replaced on its holder, and deleted there.
            {"function P() {} P.prototype.m = function () { return 1; }; var o = new P();"
             "var r = call(o); P.prototype.m = function () { return 2; }; r += call(o); delete "
             "P.prototype.m;"
             "try { call(o); } catch (e) { r += ',' + (e instanceof TypeError); } r",
             "'111222,true'"},
            // The method turned into a getter on the receiver and on the holder.
            {"var o = {m() { return 'd'; }}; var r = call(o);"
             "Object.defineProperty(o, 'm', {get() { return function () { return 'g'; }; }}); r + "
             "call(o)",
             "'dddggg'"},
            {"var p = {m() { return 'd'; }}; var o = Object.create(p); var r = call(o);"
             "Object.defineProperty(p, 'm', {get() { return function () { return 'g' + (this === "
             "o); }; }}); r + call(o)",
             "'dddgtruegtruegtrue'"},
            // A getter and a setter met by an increment, after a data property
            // of the receiver's shape, get the receiver as their this.
            {"var log = ''; var p = {get x() { log += this.tag; return 1; }, set x(v) { log += v; "
             "}};"
             "function mk() { var o = Object.create(p); o.tag = 'o'; return o; }"
             "var d = mk(); Object.defineProperty(d, 'x', {value: 5, writable: true}); bump(d); "
             "bump(mk()); log",
             "'o2o2o'"},
            // An increment and a logical assignment of a key read-only from the
            // start: sloppy code keeps the value, strict code throws each time.
            {"function bumps(o) { 'use strict'; var n = 0;"
             " for (var i = 0; i < 3; i++) try { o.x++; } catch (e) { n += e instanceof TypeError; "
             "} return n; }"
             "function fills(o) { 'use strict'; var n = 0;"
             " for (var i = 0; i < 3; i++) try { o.x ||= 1; } catch (e) { n += e instanceof "
             "TypeError; } return n; }"
             "var o = Object.defineProperty({}, 'x', {value: 0}); [bump(o), fill(o, 1), bumps(o), "
             "fills(o), o.x].join()",
             "'0,0,3,3,0'"},
            // A tag replaced by a getter.
            {"var o = {m(parts, i) { return 'm' + i; }}; var r = tagged(o);"
             "Object.defineProperty(o, 'm', {get() { return function (parts, i) { return 'g' + i + "
             "(this === o); }; }});"
             "r + tagged(o)",
             "'m0m1g0trueg1true'"},
        },
        kCallers);
}

TEST(PropertySiteMemoTest, ALocalThatIsNoOrdinaryObjectIsReadByItsKind) {
    expect_all(
        std::initializer_list<Case>{
            // A proxy after an object of the target's shape: the trap runs
            // each time, with the proxy as the receiver.
            {"var log = ''; var t = {m() { return this === px ? 'P' : 't'; }};"
             "var px = new Proxy(t, {get(target, k, rec) { log += String(k); return "
             "Reflect.get(target, k, rec); }});"
             "call(t) + call(px) + ',' + log",
             "'tttPPP,mmm'"},
            // Primitives: the method of their prototype, this kept primitive in
            // strict code and boxed in sloppy code.
            {"String.prototype.t = function () { 'use strict'; return typeof this; };"
             "Number.prototype.t = function () { return typeof this; };"
             "thisOf({t() { return 'object'; }}) + thisOf('s') + thisOf('s') + thisOf(1) + "
             "thisOf(2.5)",
             "'objectstringstringobjectobject'"},
            // A string, a String object and a number after an ordinary object
            // with a method of the same name.
            {"function ch(s) { var r = ''; for (var i = 0; i < 3; i++) r += s.charAt(i); return r; "
             "}"
             "ch({charAt(i) { return i; }}) + ch('xyz') + ch(new String('uvw')) + ch({charAt(i) { "
             "return i; }})"
             "+ (function (n) { var r = ''; for (var i = 0; i < 2; i++) r += n.toFixed(1); return "
             "r; })(2)",
             "'012xyzuvw0122.02.0'"},
            // An undefined or null receiver throws a TypeError, also after warm
            // calls.
            {"var r = call({m() { return 1; }}) + bump({x: 0}); try { call(undefined); } catch (e) "
             "{ r += e instanceof TypeError; }"
             "try { bump(null); } catch (e) { r += e instanceof TypeError; } r",
             "'1112truetrue'"},
            // Arrays and functions keep their own ways.
            {"Array.prototype.m = function () { return this.length; }; Function.prototype.m = "
             "function () { return 'f'; };"
             "call([1, 2]) + call(function () {}) + call([])",
             "'222fff000'"},
        },
        kCallers);
}

// An array's "length" is its own property whatever its prototype holds;
// objects of other kinds keep theirs.
TEST(PropertySiteMemoTest, ALengthSiteReadsEachReceiversOwnLength) {
    expect_all(std::initializer_list<Case>{
        // From a local, from an expression and as this, while the array
        // grows, shrinks and gains a hole past its storage.
        {"function len(a) { var s = ''; for (var i = 0; i < 2; i++) s += a.length + ','; return s; "
         "}"
         "function lenOf(f) { return f().length; }"
         "Array.prototype.len = function () { return this.length; };"
         "var a = [1, 2, 3]; var r = len(a) + lenOf(function () { return a; }) + a.len(); "
         "a.push(4); r += len(a);"
         "a.length = 1; r += len(a) + a.len(); a[99] = 0; r += len(a); a.length = 4294967295; r + "
         "len(a)",
         "'3,3,334,4,1,1,1100,100,4294967295,4294967295,'"},
        // A prototype with a length of its own, an array subclass, and
        // receivers of other kinds after arrays.
        {"function len(a) { var s = ''; for (var i = 0; i < 2; i++) s += a.length + ','; return s; "
         "}"
         "var a = [1, 2]; Object.setPrototypeOf(a, {length: 99}); class L extends Array {} var l = "
         "new L(); l.push(7);"
         "var r = len([1]) + len(a) + len(l); r += len({length: 'own'}) + len(Object.create([1, 2, "
         "3])) + len('abcd');"
         "r += len(new Uint8Array(5)) + len(function (x, y) {}) + len(new Proxy([1, 2], {}));"
         "r + (function () { return len(arguments); })(1, 2, 3)",
         "'1,1,2,2,1,1,own,own,3,3,4,4,5,5,2,2,2,2,3,3,'"},
    });
}

// Arrays without a backing object are read under their realm's array root
// shape, and functions through their backing object, both through the
// site's memo: a method or key changed on the chain, a key of the receiver's
// own and the keys the kinds answer themselves must be seen as they are now.
TEST(PropertySiteMemoTest, ASiteReadsArraysAndFunctionsAsTheyAreNow) {
    expect_all(std::initializer_list<Case>{
        // An array method replaced, shadowed on the array (which then has a
        // backing object) and deleted; a key found missing, then added to
        // Object.prototype.
        {"function m(a) { var s = ''; for (var i = 0; i < 2; i++) s += a.at(0) + ','; return s; }"
         "function z(a) { var s = ''; for (var i = 0; i < 2; i++) s += a.zz + ','; return s; }"
         "var r = m([1]) + z([1]); Array.prototype.at = function () { return 'P'; }; r += m([2]);"
         "var own = [3]; own.at = function () { return 'own'; }; r += m(own) + m([4]); delete "
         "Array.prototype.at;"
         "try { m([5]); } catch (e) { r += e instanceof TypeError; } Object.prototype.zz = 'O'; r "
         "+ ',' + z([])",
         "'1,1,undefined,undefined,P,P,own,own,P,P,true,O,O,'"},
        // An ordinary object of the array root's prototype at the same site,
        // and an array whose prototype was replaced.
        {"function m(a) { var s = ''; for (var i = 0; i < 2; i++) s += typeof a.push + ','; return "
         "s; }"
         "var o = Object.create(Array.prototype); var p = [1]; Object.setPrototypeOf(p, {push: 1});"
         "m([]) + m(o) + m(p) + m([])",
         "'function,function,function,function,number,number,function,function,'"},
        // Function properties: a method of Function.prototype replaced, an
        // own property added, and "name", "length" and "prototype".
        {"function ap(f) { var s = ''; for (var i = 0; i < 2; i++) s += f.apply(null, [i]) + ','; "
         "return s; }"
         "function key(f) { var s = ''; for (var i = 0; i < 2; i++) s += f.name + f.length + "
         "typeof f.prototype + ','; return s; }"
         "function F(x) { return 'F' + x; } function G(x, y) { return 'G' + x; }"
         "var r = ap(F) + ap(G) + key(F) + key(G) + key(function () {});"
         "Function.prototype.apply = function () { return 'A'; }; r += ap(F);"
         "F.apply = function () { return 'own'; }; r + ap(F) + ap(G)",
         "'F0,F1,G0,G1,F1object,F1object,G2object,G2object,0object,0object,A,A,own,own,A,A,'"},
        // A function's own keys read before and after they change.
        {"function F() {} F.k = 1; function rd(f) { var s = ''; for (var i = 0; i < 2; i++) s += "
         "f.k + ','; return s; }"
         "var r = rd(F); F.k = 2; r += rd(F); delete F.k; r += rd(F); Function.prototype.k = 'P'; "
         "r + rd(F)",
         "'1,1,2,2,undefined,undefined,P,P,'"},
    });
}

// A `with` object's key of the local's name is the receiver inside the
// statement, also after the function ran once without it.
TEST(PropertySiteMemoTest, AWithObjectHoldingTheLocalsNameIsTheReceiver) {
    expect_all(
        std::initializer_list<Case>{
            {"function w(o, scope) { var s = o.m(); with (scope) { s += o.m(); } return s; }"
             "var a = {m() { return 'a'; }}, b = {m() { return 'b'; }};"
             "w(a, {}) + w(a, {}) + w(a, {o: b})",
             "'aaaaab'"},
            {"function w(o, scope) { with (scope) { o.x++; } return o.x; }"
             "var a = {x: 0}, b = {x: 10}; var r = '' + w(a, {}) + w(a, {}); r += w(a, {o: b}); r "
             "+ ',' + b.x",
             "'122,11'"},
        },
        kCallers);
}

// After a collection, objects and shapes move down over the dead ones: here
// an object of another shape takes the shape number the warm site saw, with
// a number where the memo's slot held the method. Its own method must be
// called.
TEST(PropertySiteMemoTest, ACollectionForgetsTheShapeAReadFromALocalSaw) {
    Engine engine;
    heap_gc::install_collector(engine.agent);
    auto shape_of = [&](const std::string& name) -> uint32_t {
        JsResult<Value> v = run_script(engine.agent, engine.realm, name);
        EXPECT_TRUE(v.has_value() && v->tag() == Tag::Object) << name;
        if (!v.has_value() || v->tag() != Tag::Object) return 0;
        return OrdinaryObject::record(engine.agent, v->heap_index()).shape & ~kNonExtensibleBit;
    };
    // Shapes that die before `a`'s is made: the collection moves every later
    // shape down by as many, so that one of the b shapes made after it
    // lands on the number `a`'s had.
    ASSERT_EQ(
        engine.run(std::string(kCallers) +
                   "(function() { for (var g = 0; g < 8; g++) { var t = {}; t['t' + g] = 0; } })();"
                   "var a = {gone: 1, m() { return 'a'; }}; var bs = [];"
                   "call(a)"),
        "'aaa'");
    const uint32_t remembered = shape_of("a");
    ASSERT_EQ(engine.run("a = null; for (var k = 0; k < 24; k++) {"
                         " var b = {m() { return 'b'; }}; b['k' + k] = 0; bs.push(b); } 0"),
              "0");
    engine.agent.collect_garbage(engine.agent);
    int at = -1;
    for (int k = 0; k < 24 && at < 0; ++k)
        if (shape_of("bs[" + std::to_string(k) + "]") == remembered) at = k;
    ASSERT_GE(at, 0) << "no shape moved to the collected one's place";
    EXPECT_EQ(engine.run("call(bs[" + std::to_string(at) + "])"), "'bbb'");
}

}  // namespace
}  // namespace korva::script
