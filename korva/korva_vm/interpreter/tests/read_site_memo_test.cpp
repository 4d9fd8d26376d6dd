// A property-read site remembers the own data property it last read from
// an ordinary object (shape, slot, storage class). Every case here reads
// through one site in a loop, so the memo is filled, then changes the
// object or its neighbours in a way that keeps the memo's shape or slot
// plausible: the next reads must see the property as it is now.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

struct Case {
    const char* source;
    const char* expected;
};

TEST(ReadSiteMemoTest, ASiteReadsThePropertyAsItIsNow) {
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
    for (const Case& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(c.source), c.expected) << c.source;
    }
}

}  // namespace
}  // namespace korva::script
