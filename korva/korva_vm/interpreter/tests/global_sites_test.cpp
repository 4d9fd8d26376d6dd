// Global bindings named from inside functions, run end to end: functions
// reach globals through global sites, which must give what a lookup along
// the environment chain gives, including after the global changes under
// them, when a direct eval declares a var that shadows them, and with the
// exact error texts.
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

struct GlobalSitesTest : ::testing::Test, Engine {
    // Each case in an engine of its own.
    template <size_t N>
    static void expect_each(const Case (&cases)[N]) {
        for (const Case& c : cases) {
            Engine fresh;
            EXPECT_EQ(fresh.run(c.source), c.expected) << c.source;
        }
    }
};

TEST_F(GlobalSitesTest, FunctionsReadAndWriteGlobalsAsTheChainDoes) {
    const Case cases[] = {
        {"var g = 1; function f() { return g; } f(); g = 2; f()", "2"},
        // Two names read in turn: each keeps hitting.
        {"var a = 1, b = 2; function f() { var s = 0; for (var i = 0; i < 3; i++) s += a * 10 + b; return s; } f()",
         "36"},
        {"let l = 3; function f() { return l; } f(); l = 4; f()", "4"},
        {"var n = 0; function f() { for (var i = 0; i < 4; i++) n++; return n; } f()", "4"},
        {"var c = 1; function f() { for (var i = 0; i < 5; i++) c += i; return c; } f()", "11"},
        {"var w; function f(v) { for (var i = 0; i < 3; i++) w = v + i; return w; } f(10)", "12"},
        {"let m = 0; function f() { for (var i = 0; i < 3; i++) m = m + 2; return m; } f()", "6"},
        {"function f() { made = 4; } f(); globalThis.made", "4"},
        {"function f() { return typeof nowhere; } f()", "'undefined'"},
        {"function outer() { return function () { return Math.max(1, 5); }; } outer()()", "5"},
        // A data property that becomes an accessor is read through the getter.
        {"globalThis.h = 1; function f() { return h; } var r = '' + f();"
         "Object.defineProperty(globalThis, 'h', {get() { return 7; }, configurable: true}); r + f()",
         "'17'"},
    };
    expect_each(cases);
}

// A lexical binding that a later script declares shadows the global
// object's property the site was filled for.
TEST_F(GlobalSitesTest, ALaterLexicalDeclarationShadowsTheGlobalProperty) {
    EXPECT_EQ(run("globalThis.s = 1; function f() { var t = 0; for (var i = 0; i < 3; i++) t += s; return t; } f()"),
              "3");
    EXPECT_EQ(run("let s = 5; f()"), "15");
    EXPECT_EQ(run("s = 6; f()"), "18");
    EXPECT_EQ(run("globalThis.s"), "1");
}

TEST_F(GlobalSitesTest, ADirectEvalShadowsTheGlobalForTheFunctionAndItsClosures) {
    const Case cases[] = {
        // The site was filled for the global before the eval declared its var.
        {"var g = 1; function f(c) { if (c) eval('var g = 2'); return g; } f(false) + ':' + f(true)", "'1:2'"},
        {"var g = 1; function f() { var s = ''; for (var i = 0; i < 2; i++) { s += g; if (i == 0) eval('var g = 2'); }"
         " return s; } f()",
         "'12'"},
        {"var g = 1; function f(c) { if (c) eval('var g = 2'); return function () { return g; }; }"
         " f(false)() + ':' + f(true)()",
         "'1:2'"},
        {"var g = 1; function f() { eval('var g = 2'); return () => g; } f()()", "2"},
        {"var g = 1; function f() { var k = function () { return g; }; eval('var g = 3'); return k(); } f()", "3"},
        // A strict eval keeps its vars to itself.
        {"var g = 1; function f() { 'use strict'; eval('var g = 2'); return g; } f()", "1"},
        // An eval at the top level declares on the global object.
        {"var g = 1; function f() { return g; } f(); eval('var g = 5'); f()", "5"},
    };
    expect_each(cases);
}

TEST_F(GlobalSitesTest, ErrorsFromInsideFunctionsHaveTheirTexts) {
    const Case cases[] = {
        {"function f() { return nope; } try { f(); } catch (e) { e.message }", "'nope is not defined'"},
        {"function f() { 'use strict'; undeclared = 1; } try { f(); } catch (e) { e.message }",
         "'Cannot assign to undeclared variable 'undeclared'.'"},
        {"function f() { return early; } var r; try { f(); } catch (e) { r = e.message; } let early = 1; r",
         "'Could not get value of binding 'early': binding is uninitialized.'"},
        {"const k = 1; function f() { k = 2; } try { f(); } catch (e) { e.message }",
         "'invalid assignment to const 'k''"},
        {"const k = 1; function f() { for (var i = 0; i < 3; i++) { try { k = i; } catch (e) {} } return k; } f()",
         "1"},
    };
    expect_each(cases);
}

// Object.defineProperty(globalThis, 'g', {writable: false}) keeps the
// global object's shape, so the sites stay valid: every write form must
// still honour the attribute.
TEST_F(GlobalSitesTest, CachedWritesFromFunctionsNeverOverwriteANonWritableGlobal) {
    const Case cases[] = {
        {"var g = 0; function f(v) { g = v; return g; } f(1); f(2);"
         "Object.defineProperty(globalThis, 'g', {writable: false}); f(3)",
         "2"},
        {"var g = 0; function f() { g++; return g; } f(); f(); Object.defineProperty(globalThis, 'g', {writable: false});"
         "f()",
         "2"},
        {"var g = 0; function f() { g += 1; return g; } f(); f(); "
         "Object.defineProperty(globalThis, 'g', {writable: false}); f()",
         "2"},
        {"var g = 0; function f(v) { 'use strict'; g = v; } f(1); f(2); "
         "Object.defineProperty(globalThis, 'g', {writable: false});"
         "try { f(3); 'no error' } catch (e) { e.message.indexOf(\"Could not set property 'g'\") + ':' + g }",
         "'0:2'"},
    };
    expect_each(cases);
}

}  // namespace
}  // namespace korva::script
