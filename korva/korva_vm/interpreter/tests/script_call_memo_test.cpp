// A script function called in the loop runs with what the last call of it
// since the last collection found in its record: its Executable, its
// parameters and the context it runs in. The calls of many functions share
// the memo's entries, and a collection renumbers the functions, so every
// call must still run its own function, in its own closure, with the this
// value and the errors of an ordinary call; each case runs again with a
// collection at every safepoint.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

struct Case {
    const char* name;
    const char* source;
    const char* expected;
};

void run_all(std::initializer_list<Case> cases) {
    for (bool collecting : {false, true}) {
        for (const Case& c : cases) {
            Engine engine;
            if (collecting) heap_gc::install_collector_at_every_safepoint(engine.agent);
            EXPECT_EQ(engine.run(c.source), c.expected) << c.name << (collecting ? " (collecting)" : "");
        }
    }
}

TEST(ScriptCallMemoTest, EveryCallRunsItsOwnFunctionInItsOwnClosure) {
    run_all({
        // More closures of one body than the memo has entries, called from
        // one site; then half of them dropped and new ones made, so that a
        // collection moves the ones kept.
        {"closures at one site",
         "function make(k) { return function () { return k; }; }"
         "function at(f) { return f(); }"
         "var fs = [], ks = [], bad = 0;"
         "function check() { for (var i = 0; i < fs.length; i++) if (at(fs[i]) !== ks[i]) bad++; }"
         "for (var i = 0; i < 200; i++) { fs.push(make(i)); ks.push(i); }"
         "check(); check();"
         "var kept = [], keys = [];"
         "for (var i = 1; i < fs.length; i += 2) { kept.push(fs[i]); keys.push(ks[i]); }"
         "for (var i = 0; i < 100; i++) { kept.push(make(1000 + i)); keys.push(1000 + i); }"
         "fs = kept; ks = keys; check(); check();"
         "bad + ':' + fs.length",
         "'0:200'"},
        {"a function made again after a collection",
         "function at(f, x) { return f(x); }"
         "var s = '';"
         "for (var r = 0; r < 4; r++) { var f = r % 2 ? function (x) { return x + 1; } : function (x) { return x * 10; };"
         "  s += at(f, r) + ','; }"
         "s",
         "'0,2,20,4,'"},
    });
}

TEST(ScriptCallMemoTest, CallsOfEveryKindAtOneSiteKeepTheirThisAndErrors) {
    run_all({
        // One site calls, in turn, functions whose calls differ in their
        // this binding, their parameters, their environment, or whether
        // they may run in place at all.
        {"kinds in turn",
         "var g = this;"
         "function strictThis() { 'use strict'; return this === undefined ? 'u' : typeof this; }"
         "function sloppyThis() { return this === g ? 'g' : typeof this; }"
         "var arrow = () => this === g ? 'a' : 'x';"
         "function add(a, b) { return '' + (a + b); }"
         "function count() { return '' + arguments.length; }"
         "function declared(a) { let b = a + 1; return '' + (function () { return b; })(); }"
         "class C {}"
         "function* gen() {}"
         "function callAt(f) {"
         "  try { var r = f(1, 2); return typeof r === 'string' ? r : typeof r; }"
         "  catch (e) { return e.constructor.name; } }"
         "var fs = [strictThis, sloppyThis, arrow, add, count, declared, C, gen];"
         "var out = '';"
         "for (var r = 0; r < 3; r++) { for (var i = 0; i < fs.length; i++) out += callAt(fs[i]) + ','; out += ';'; }"
         "out",
         "'u,g,a,3,2,2,TypeError,object,;u,g,a,3,2,2,TypeError,object,;u,g,a,3,2,2,TypeError,object,;'"},
        {"primitive this values",
         "String.prototype.sloppyKind = function () { return typeof this; };"
         "String.prototype.strictKind = function () { 'use strict'; return typeof this; };"
         "function kinds(v) { return v.sloppyKind() + '/' + v.strictKind(); }"
         "kinds('x') + ' ' + kinds('y') + ' ' + kinds(new String('z'))",
         "'object/string object/string object/object'"},
        {"the depth limit holds for a function called again",
         "function deep(n) { return deep(n + 1); }"
         "function tryDeep() { try { deep(0); return 'no throw'; } catch (e) { return e.constructor.name; } }"
         "tryDeep() + ',' + tryDeep()",
         "'RangeError,RangeError'"},
    });
}

}  // namespace
}  // namespace korva::script
