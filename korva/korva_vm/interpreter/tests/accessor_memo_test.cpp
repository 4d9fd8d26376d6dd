// Getters and setters found through a lookup cache are remembered, one of
// each, by the slot and object they were found at. Every case here reads or
// writes an accessor in a loop (so the remembered function is in use) and
// then changes what that slot holds in a way the cache itself still
// accepts: the next access must call the accessor that is there now.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Case;
using test_engine::Engine;

TEST(AccessorMemoTest, AnAccessorChangedInPlaceIsCalledAsItIsNow) {
    const Case cases[] = {
        // The getter redefined on the same object, same slot.
        {"var o = {}; Object.defineProperty(o, 'x', {get() { return 1; }, configurable: true});"
         "function f() { var s = 0; for (var i = 0; i < 4; i++) s += o.x; return s; }"
         "var r = f(); Object.defineProperty(o, 'x', {get() { return 10; }, configurable: true}); "
         "r + ',' + f()",
         "'4,40'"},
        // The setter redefined.
        {"var seen = ''; var o = {set x(v) { seen += 'a' + v; }};"
         "function f() { for (var i = 0; i < 2; i++) o.x = i; }"
         "f(); Object.defineProperty(o, 'x', {set(v) { seen += 'b' + v; }}); f(); seen",
         "'a0a1b0b1'"},
        // The accessor turned into a data property and back.
        {"var o = {get x() { return 1; }, y: 0};"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) s += o.x; return s; }"
         "var r = '' + f(); Object.defineProperty(o, 'x', {value: 5}); r += f();"
         "Object.defineProperty(o, 'x', {get() { return 2; }}); r + f()",
         "'3156'"},
        // A getter on a prototype replaced there.
        {"var p = {get x() { return 1; }}; var o = Object.create(p);"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) s += o.x; return s; }"
         "var r = f(); Object.defineProperty(p, 'x', {get() { return 7; }}); r + ',' + f()",
         "'3,21'"},
        // A property deleted in front of the accessor moves it to the slot
        // another accessor had.
        {"var o = {get a() { return 'a'; }, get b() { return 'b'; }};"
         "function f(k) { var s = ''; for (var i = 0; i < 2; i++) s += k === 'a' ? o.a : o.b; "
         "return s; }"
         "var r = f('a'); delete o.a; r + f('b')",
         "'aabb'"},
        // The object's prototype replaced by one with another getter.
        {"var p = {get x() { return 1; }}, q = {get x() { return 2; }}; var o = Object.create(p);"
         "function f() { var s = 0; for (var i = 0; i < 3; i++) s += o.x; return s; }"
         "var r = f(); Object.setPrototypeOf(o, q); r + ',' + f()",
         "'3,6'"},
        // Two objects of one shape with different getters, read in turn.
        {"function make(v) { var o = {}; Object.defineProperty(o, 'x', {get() { return v; }}); "
         "return o; }"
         "var a = make(1), b = make(100);"
         "function f() { var s = 0; for (var i = 0; i < 4; i++) s += (i & 1 ? a : b).x; return s; }"
         "f()",
         "202"},
    };
    for (const Case& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(c.source), c.expected) << c.source;
    }
}

// The same getter code in two realms: each realm's Object.prototype holds
// its own getter, and each realm reads its own.
TEST(AccessorMemoTest, AnotherRealmCallsItsOwnGetter) {
    Engine engine;
    const uint32_t second = create_realm(engine.agent);
    const char* define =
        "Object.defineProperty(Object.prototype, 'p', {get() { return TAG; }});"
        "function f() { var o = {}, s = 0; for (var i = 0; i < 3; i++) s += o.p; return s; }";
    ASSERT_EQ(engine.run(std::string("var TAG = 1;") + define + "f()"), "3");
    JsResult<Value> r =
        run_script(engine.agent, second, std::string("var TAG = 5;") + define + "f()");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(engine.describe(*r), "15");
    EXPECT_EQ(engine.run("f()"), "3");
}

// After a collection the objects and functions are moved down over the
// dead ones: here the object read next moves to where the remembered holder
// sat (same shape, same slot, and no property changed since), and another
// function to where the remembered getter sat. Its own getter must be called.
TEST(AccessorMemoTest, ACollectionForgetsTheRememberedAccessor) {
    Engine engine;
    heap_gc::install_collector(engine.agent);
    auto index_of = [&](const char* name) {
        JsResult<Value> v = run_script(engine.agent, engine.realm, name);
        EXPECT_TRUE(v.has_value() && v->is_object());
        return v.has_value() ? v->heap_index() : 0;
    };
    ASSERT_EQ(
        engine.run(
            "let keep = function () { return 'kept'; };"
            "let gone = function () { return 'gone'; };"
            "let stray = function () { return 'stray'; };"
            "function make(g) { var o = {}; Object.defineProperty(o, 'x', {get: g}); return o; }"
            "function f(o) { var s = ''; for (var i = 0; i < 2; i++) s += o.x; return s; }"
            "0"),
        "0");
    engine.agent.collect_garbage(engine.agent);
    // Objects of one shape, with a dead descriptor after each: after the
    // next collection each lands one place further down than the one
    // before it, so one of them takes the first object's place.
    ASSERT_EQ(
        engine.run(
            "let bs = [], a = make(gone); for (let k = 0; k < 16; k++) bs.push(make(keep)); f(a)"),
        "'gonegone'");
    const uint32_t holder = index_of("a");
    ASSERT_EQ(engine.run("a = null; gone = null; 0"), "0");
    engine.agent.collect_garbage(engine.agent);
    int at = -1;
    for (int k = 0; k < 16 && at < 0; ++k)
        if (index_of(("bs[" + std::to_string(k) + "]").c_str()) == holder) at = k;
    ASSERT_GE(at, 0) << "no object moved to the collected one's place";
    EXPECT_EQ(engine.run("f(bs[" + std::to_string(at) + "])"), "'keptkept'");
    EXPECT_EQ(engine.run("stray()"), "'stray'");
}

}  // namespace
}  // namespace korva::script
