// Global bindings and `this` named from inside functions, run end to end:
// functions reach globals through global sites, which must give what a
// lookup along the environment chain gives, including after the global
// changes under them, when a direct eval declares a var that shadows them,
// and with the exact error texts; an enclosing function's bindings are read and
// written through binding sites on the same terms; `this` and `this.x` are
// read from the this value the call recorded; keyed compound assignments
// read and write elements in place only where a plain access would; arrays
// walked by for-of are stepped in place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Case;
using test_engine::Engine;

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
        {"var a = 1, b = 2; function f() { var s = 0; for (var i = 0; i < 3; i++) s += a * 10 + b; "
         "return s; } f()",
         "36"},
        {"let l = 3; function f() { return l; } f(); l = 4; f()", "4"},
        {"var n = 0; function f() { for (var i = 0; i < 4; i++) n++; return n; } f()", "4"},
        {"var c = 1; function f() { for (var i = 0; i < 5; i++) c += i; return c; } f()", "11"},
        {"var w; function f(v) { for (var i = 0; i < 3; i++) w = v + i; return w; } f(10)", "12"},
        {"let m = 0; function f() { for (var i = 0; i < 3; i++) m = m + 2; return m; } f()", "6"},
        {"function f() { made = 4; } f(); globalThis.made", "4"},
        {"function f() { return typeof nowhere; } f()", "'undefined'"},
        {"function outer() { return function () { return Math.max(1, 5); }; } outer()()", "5"},
        // Globals added until the global object's storage changes class,
        // and deleted ones, move the slots a site was filled for.
        {"var g = 1; function f() { return g; } var r = '' + f();"
         "for (var i = 0; i < 300; i++) globalThis['n' + i] = i; g = 2; r + f() + f() + n299",
         "'122299'"},
        {"globalThis.a1 = 1; globalThis.a2 = 2; globalThis.a3 = 3; function f() { return a2 * 10 + "
         "a3; }"
         "var r = '' + f(); delete globalThis.a1; r += f(); delete globalThis.a2;"
         "try { f(); } catch (e) { r += e.name; } r",
         "'2323ReferenceError'"},
        // A data property that becomes an accessor is read through the getter.
        {"globalThis.h = 1; function f() { return h; } var r = '' + f();"
         "Object.defineProperty(globalThis, 'h', {get() { return 7; }, configurable: true}); r + "
         "f()",
         "'17'"},
    };
    expect_each(cases);
}

// Sites read and write the global object's storage in place while its
// stamp holds: they must follow the storage when keys are added in place or
// move it to a larger class, when objects of its class grow the column it
// lies in, when the global object's prototype changes, and when a global
// is deleted and made again or made read-only; also with a collection at
// every safepoint, which renumbers the objects and their storages.
TEST_F(GlobalSitesTest, SitesFollowTheGlobalObjectsStorage) {
    using test_engine::NamedCase;
    const char* prelude =
        "var a = 1, b = 2; function f(n) { var s = 0; for (var i = 0; i < n; i++) {"
        " s += a * 10 + b; b = b + 1; } return s + ':' + b; }";
    const NamedCase cases[] = {
        {"keys added in place and past the class",
         "var r = f(2); for (var k = 0; k < 200; k++) { globalThis['x' + k] = k;"
         " if (k % 50 == 0) r += '|' + f(1); } r + '|' + f(2) + '|' + x199",
         "'25:4|14:5|15:6|16:7|17:8|37:10|199'"},
        // (Not collecting: a collection at each of its safepoints would
        // make the case slow and add nothing the other cases lack.)
        {"objects of many sizes made between",
         "var r = f(2); var keep = []; for (var j = 0; j < 40; j++) { var o = {};"
         " for (var k = 0; k < 40 + j % 3 * 60; k++) o['k' + k] = k; keep.push(o); }"
         " r + '|' + f(2) + '|' + keep[38].k159",
         "'25:4|29:6|159'", false},
        {"the prototype changed",
         "var r = f(1); Object.setPrototypeOf(globalThis,"
         " Object.create(Object.getPrototypeOf(globalThis))); r + '|' + f(1)",
         "'12:3|13:4'"},
        {"a global deleted and made again",
         "globalThis.c = 5; function g() { return c; } var r = '' + g() + g();"
         " delete globalThis.c; globalThis.c = 6; r + g() + g()",
         "'5566'"},
        {"a global made read-only",
         "var r = f(1); Object.defineProperty(globalThis, 'b', {writable: false}); r + '|' + f(2)",
         "'12:3|26:3'"},
        // Past the largest column class the storage is a vector of its own;
        // deletions bring it back into the columns.
        {"keys past the column classes and back",
         "var r = f(1); for (var k = 0; k < 4200; k++) globalThis['y' + k] = k;"
         " r += '|' + f(2) + '|' + y4199;"
         " for (var k = 0; k < 4200; k += 2) delete globalThis['y' + k];"
         " r += '|' + f(1) + '|' + y4199;"
         " for (var k = 1; k < 4200; k += 2) delete globalThis['y' + k];"
         " r + '|' + f(1) + '|' + typeof y4199",
         "'12:3|27:5|4199|15:6|4199|16:7|undefined'", false},
    };
    test_engine::expect_completions_collecting(prelude, cases);
}

// A lexical binding that a later script declares shadows the global
// object's property the site was filled for.
TEST_F(GlobalSitesTest, ALaterLexicalDeclarationShadowsTheGlobalProperty) {
    EXPECT_EQ(run("globalThis.s = 1; function f() { var t = 0; for (var i = 0; i < 3; i++) t += s; "
                  "return t; } f()"),
              "3");
    EXPECT_EQ(run("let s = 5; f()"), "15");
    EXPECT_EQ(run("s = 6; f()"), "18");
    EXPECT_EQ(run("globalThis.s"), "1");
}

TEST_F(GlobalSitesTest, ADirectEvalShadowsTheGlobalForTheFunctionAndItsClosures) {
    const Case cases[] = {
        // The site was filled for the global before the eval declared its var.
        {"var g = 1; function f(c) { if (c) eval('var g = 2'); return g; } f(false) + ':' + "
         "f(true)",
         "'1:2'"},
        {"var g = 1; function f() { var s = ''; for (var i = 0; i < 2; i++) { s += g; if (i == 0) "
         "eval('var g = 2'); }"
         " return s; } f()",
         "'12'"},
        {"var g = 1; function f(c) { if (c) eval('var g = 2'); return function () { return g; }; }"
         " f(false)() + ':' + f(true)()",
         "'1:2'"},
        {"var g = 1; function f() { eval('var g = 2'); return () => g; } f()()", "2"},
        {"var g = 1; function f() { var k = function () { return g; }; eval('var g = 3'); return "
         "k(); } f()",
         "3"},
        // A strict eval keeps its vars to itself.
        {"var g = 1; function f() { 'use strict'; eval('var g = 2'); return g; } f()", "1"},
        // An eval at the top level declares on the global object.
        {"var g = 1; function f() { return g; } f(); eval('var g = 5'); f()", "5"},
    };
    expect_each(cases);
}

TEST_F(GlobalSitesTest, ErrorsFromInsideFunctionsHaveTheirTexts) {
    const Case cases[] = {
        {"function f() { return nope; } try { f(); } catch (e) { e.message }",
         "'nope is not defined'"},
        {"function f() { 'use strict'; undeclared = 1; } try { f(); } catch (e) { e.message }",
         "'Cannot assign to undeclared variable 'undeclared'.'"},
        {"function f() { return early; } var r; try { f(); } catch (e) { r = e.message; } let "
         "early = 1; r",
         "'Could not get value of binding 'early': binding is uninitialized.'"},
        {"const k = 1; function f() { k = 2; } try { f(); } catch (e) { e.message }",
         "'invalid assignment to const 'k''"},
        {"const k = 1; function f() { for (var i = 0; i < 3; i++) { try { k = i; } catch (e) {} } "
         "return k; } f()",
         "1"},
    };
    expect_each(cases);
}

// The write asks first whether the global object still has the name: a
// getter that deleted its own property leaves nothing to assign to.
TEST_F(GlobalSitesTest, AStrictWriteToAGlobalThatNoLongerExistsThrows) {
    const char* getter =
        "Object.defineProperty(globalThis, 'x', {configurable: true, get() { delete globalThis.x; "
        "return 2; }});";
    const Case cases[] = {
        {"(function () { 'use strict'; try { x ^= 3; return 'no error'; } catch (e) { return "
         "e.message; } })()",
         "'Property 'x' does not exist in object.'"},
        {"(function () { 'use strict'; try { x++; } catch (e) {} return typeof x; })()",
         "'undefined'"},
        {"(function () { x ^= 3; return x; })()", "1"},
    };
    for (const Case& c : cases) {
        Engine fresh;
        EXPECT_EQ(fresh.run(std::string(getter) + c.source), c.expected) << c.source;
    }
    EXPECT_EQ(run(std::string("'use strict';") + getter +
                  "var r; try { x += 1; } catch (e) { r = e.constructor === ReferenceError; } r"),
              "true");
}

// Object.defineProperty(globalThis, 'g', {writable: false}) keeps the
// global object's shape, so the sites stay valid: every write form must
// still honour the attribute.
TEST_F(GlobalSitesTest, CachedWritesFromFunctionsNeverOverwriteANonWritableGlobal) {
    const Case cases[] = {
        {"var g = 0; function f(v) { g = v; return g; } f(1); f(2);"
         "Object.defineProperty(globalThis, 'g', {writable: false}); f(3)",
         "2"},
        {"var g = 0; function f() { g++; return g; } f(); f(); Object.defineProperty(globalThis, "
         "'g', {writable: false});"
         "f()",
         "2"},
        {"var g = 0; function f() { g += 1; return g; } f(); f(); "
         "Object.defineProperty(globalThis, 'g', {writable: false}); f()",
         "2"},
        {"var g = 0; function f(v) { 'use strict'; g = v; } f(1); f(2); "
         "Object.defineProperty(globalThis, 'g', {writable: false});"
         "try { f(3); 'no error' } catch (e) { e.message.indexOf(\"Could not set property 'g'\") + "
         "':' + g }",
         "'0:2'"},
    };
    expect_each(cases);
}

// More globals written in turn than the element write cache keeps, then
// changed under the sites: an attribute, an accessor, the storage's class,
// a frozen global object.
TEST_F(GlobalSitesTest, WritesTakingTurnsAmongManyGlobalsSeeTheirChanges) {
    const std::string six =
        "var a = 0, b = 0, c = 0; d = e = g = 0;"
        "function f(n) { for (var i = 0; i < n; i++) { a = i; b = a + 1; c = b + 1; d = c + 1;"
        " e = d + 1; g = e + 1; } return [a, b, c, d, e, g].join(); }";
    const Case cases[] = {
        {"f(3) + ':' + f(5)", "'2,3,4,5,6,7:4,5,6,7,8,9'"},
        {"f(3); Object.defineProperty(globalThis, 'd', {writable: false}); f(5)", "'4,5,6,5,6,7'"},
        {"f(3); var seen = []; Object.defineProperty(globalThis, 'e', {set(v) { seen.push(v); },"
         " get() { return 10; }}); f(2) + ':' + seen.join()",
         "'1,2,3,4,10,11:4,5'"},
        {"f(3); for (var k = 0; k < 300; k++) globalThis['n' + k] = k; f(6) + ':' + n299",
         "'5,6,7,8,9,10:299'"},
        {"f(3); Object.freeze(globalThis); f(6)", "'2,3,4,5,6,7'"},
        {"f(3); delete globalThis.n; Object.defineProperty(globalThis, 'b', {writable: false});"
         " (function () { 'use strict'; try { b = 1; return 'no error'; } catch (x) {"
         " return x.constructor.name + b; } })()",
         "'TypeError3'"},
    };
    for (const Case& c : cases) {
        Engine fresh;
        EXPECT_EQ(fresh.run(six + c.source), c.expected) << c.source;
    }
}

TEST_F(GlobalSitesTest, ClosuresReachTheirEnclosingFunctionsBindings) {
    const Case cases[] = {
        {"function outer() { var x = 1; function inner() { var s = 0; for (var i = 0; i < 3; i++) "
         "s += x; return s; }"
         " var a = inner(); x = 2; return a + ':' + inner(); } outer()",
         "'3:6'"},
        {"function outer() { var n = 0; var add = function () { for (var i = 0; i < 4; i++) n++; "
         "}; add(); add(); return n; }"
         " outer()",
         "8"},
        {"function outer() { let y = 1; return function () { return function () { return y; }; }; "
         "} outer()()()",
         "1"},
        // A direct eval in a function between the closure and the binding
        // declares a var that shadows it.
        {"function outer() { var x = 1; function mid(c) { if (c) eval('var x = 2'); return "
         "function () { return x; }; }"
         " return mid(false)() + ':' + mid(true)(); } outer()",
         "'1:2'"},
        {"function outer() { function f() { return y; } var r; try { f(); } catch (e) { r = "
         "e.message; } let y = 1;"
         " return r + ':' + f(); } outer()",
         "'Could not get value of binding 'y': binding is uninitialized.:1'"},
        {"function outer() { const k = 1; function f() { k = 2; } try { f(); } catch (e) { return "
         "e.message; } } outer()",
         "'invalid assignment to const 'k''"},
    };
    expect_each(cases);
}

// The instructions of every compiled Executable of the engine that name an
// identifier and a binding site: the count of those whose site keeps
// another identifier's key than their constant (the loop takes the site's
// key for the constant's), and of all of them.
std::pair<size_t, size_t> sites_of_other_names(const Agent& agent) {
    size_t other = 0;
    size_t all = 0;
    for (const bytecode::Executable& e : agent.executables) {
        if (!e.instructions || !e.code) continue;
        const uint8_t* code = e.instructions->data();
        const uint32_t end = e.code_length();
        for (uint32_t at = 0; at < end;) {
            const bytecode::InstructionInfo& op = bytecode::info(bytecode::Instruction(code[at]));
            if (op.bytes == 0) break;
            if (op.operand_count >= 2 && op.operands[0] == bytecode::OperandKind::Identifier &&
                op.operands[1] == bytecode::OperandKind::Site) {
                const uint16_t name = bytecode::read_u16(code + at + 1);
                const uint16_t site = bytecode::read_u16(code + at + 3);
                ++all;
                BindingKey kept;
                if (site < e.binding_site_caches.size())
                    std::memcpy(kept.bytes, e.binding_site_caches[site].name, sizeof kept.bytes);
                if (site >= e.binding_site_caches.size() || name >= e.code->constants.size() ||
                    !(kept == BindingKey::of(e.code->constants[name])))
                    ++other;
            }
            at += op.bytes;
        }
    }
    return {other, all};
}

TEST_F(GlobalSitesTest, EachBindingSiteKeepsTheKeyOfItsInstructionsIdentifier) {
    // The loop compares a closure variable's binding with the key its site
    // keeps: every instruction naming a site must name the identifier the
    // site was made for, in code of every origin (declarations, closures,
    // blocks, catch clauses, class bodies, compound and chained
    // assignments, eval and Function code), also once collections have
    // rewritten both. Answers from node.
    EXPECT_EQ(
        run("var out = [];"
            "function outer(p) {"
            "  var a = p, b = 2; let c = 3; const d = 4;"
            "  function inc() { a++; b += a; return a + b; }"
            "  var arrow = (q) => a * q + c;"
            "  { let e = 5; var blockf = function () { e = e + 1; return e + d; }; }"
            "  try { throw 7; } catch (err) { var caught = function () { return err + a; }; }"
            "  class K { m() { return c + d; } static s() { return b; } }"
            "  var x, y; var chain = function () { x = y = a; return x + y; };"
            "  var ev = eval('(function () { return a + b + c; })');"
            "  var nf = new Function('z', 'return z + 1;');"
            "  for (let i = 0; i < 2; i++) out.push(function () { return i + a; });"
            "  return [inc(), inc(), arrow(3), blockf(), blockf(), caught(), new K().m(), K.s(),"
            "          chain(), ev(), nf(a)].join(',');"
            "}"
            "outer(1) + ';' + outer(10) + ';' + out.map(function (f) { return f(); }).join(',')"),
        "'6,10,12,10,11,10,7,7,6,13,4;24,37,39,10,11,19,7,25,24,40,13;3,4,12,13'");
    const auto [other, all] = sites_of_other_names(agent);
    EXPECT_EQ(other, 0u);
    EXPECT_GT(all, 30u);
    EXPECT_EQ(run_collecting("outer(3)"), "'10,16,18,10,11,12,7,11,10,19,6'");
    EXPECT_EQ(sites_of_other_names(agent).first, 0u);
}

TEST_F(GlobalSitesTest, KeyedCompoundAssignmentsWriteOnlyWhereAPlainWriteWould) {
    const Case cases[] = {
        {"var a = [1, 2, 3]; function f() { for (var i = 0; i < 3; i++) a[i] += i; return "
         "a.join(); } f()",
         "'1,3,5'"},
        {"var h = [1, , 3]; h[1] += 1; '' + h[1] + (1 in h)", "'NaNtrue'"},
        {"Array.prototype[1] = 10; var h = [1, , 3]; h[1] += 1; h[1] + ':' + Object.keys(h)",
         "'11:0,1,2'"},
        {"var o = {get 0() { return 5; }}; o[0] += 1; o[0]", "5"},
        {"'use strict'; var a = Object.freeze([1]); var r; try { a[0] += 1; } catch (e) { r = "
         "e.constructor.name; }"
         " r + a[0]",
         "'TypeError1'"},
        {"var a = [1]; a[0] += 0.5; '' + a[0]", "'1.5'"},
    };
    expect_each(cases);
}

TEST_F(GlobalSitesTest, NamedWritesToAnObjectInASlotHonourItsProperties) {
    const Case cases[] = {
        {"function f(o) { for (var i = 0; i < 3; i++) o.p = i; return o.p; } f({p: 0}) + f({})",
         "4"},
        {"var log = ''; var o = {set p(v) { log += v; }}; function f(o) { for (var i = 0; i < 3; "
         "i++) o.p = i; }"
         " f(o); log",
         "'012'"},
        {"function f(o) { for (var i = 0; i < 2; i++) o.q = 1; return o.q; } '' + "
         "f(Object.preventExtensions({}))",
         "'undefined'"},
        {"function f(o) { 'use strict'; o.p = 1; } var r; try { f(Object.freeze({p: 0})); } catch "
         "(e) {"
         " r = e.constructor.name; } r",
         "'TypeError'"},
        {"function f(o) { o.p = 1; return o.p; } f({p: 0}); f(Object.freeze({p: 0}))", "0"},
    };
    expect_each(cases);
}

// An array walked by for-of is stepped in place while its next element is
// stored; holes, the end and a shrinking array take the general step.
TEST_F(GlobalSitesTest, ForOfOverAnArrayStepsAsTheIteratorDoes) {
    const Case cases[] = {
        {"var s = 0; for (var x of [1, 2, 3]) s += x; s", "6"},
        {"var r = []; for (var x of [1, , 3]) r.push(x); r.length + ':' + r[1]", "'3:undefined'"},
        {"Array.prototype[1] = 'p'; var r = ''; for (var x of [0, , 2]) r += x; r", "'0p2'"},
        {"var a = [1, 2, 3]; var r = ''; for (var x of a) { r += x; if (x == 1) a.length = 2; } r",
         "'12'"},
        {"var a = [1]; var r = ''; for (var x of a) { r += x; if (a.length < 3) a.push(x + 1); } r",
         "'123'"},
        {"function f(a) { var s = 0; for (const x of a) { if (x == 3) break; s += x; } return s; } "
         "f([1, 2, 3, 4])",
         "3"},
        {"[...[1, 2, 3]].join()", "'1,2,3'"},
    };
    expect_each(cases);
}

// A typed array's length read through the cache answers what the realm's
// getter would, and any other getter or an own property wins as it should.
TEST_F(GlobalSitesTest, TypedArrayLengthReadsAsItsGetterAnswers) {
    const Case cases[] = {
        {"function f(t) { var s = 0; for (var i = 0; i < 3; i++) s += t.length; return s; } f(new "
         "Int8Array(5))",
         "15"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); var u = new Uint8Array(b);"
         " function f() { return u.length; } var r = '' + f() + f(); b.resize(12); r + f()",
         "'4412'"},
        {"var t = new Int16Array(2); function f() { return t.length; } f(); f();"
         " Object.defineProperty(Int16Array.prototype, 'length', {get() { return 42; }}); f()",
         "42"},
        {"var t = new Float64Array(3); function f() { return t.length; } f(); f();"
         " Object.defineProperty(t, 'length', {value: 7}); f()",
         "7"},
        {"var t = new Uint32Array(6); var o = Object.create(t); function f(x) { return x.length; } "
         "f(t); f(t);"
         " var r; try { f(o); } catch (e) { r = e.constructor.name; } r",
         "'TypeError'"},
    };
    expect_each(cases);
}

TEST_F(GlobalSitesTest, ThisAndItsPropertiesReadInLoopsAsTheyResolve) {
    const Case cases[] = {
        {"function P() { this.v = 2; } P.prototype.sum = function () { var s = 0; for (var i = 0; "
         "i < 3; i++) s += this.v;"
         " return s; }; new P().sum()",
         "6"},
        // A getter on the prototype runs with the receiver as this.
        {"var proto = { get w() { return this.k * 2; } }; var o = Object.create(proto); o.k = 5;"
         "o.f = function () { var s = 0; for (var i = 0; i < 2; i++) s += this.w; return s; }; "
         "o.f()",
         "20"},
        // A primitive this in strict code, and the global object in sloppy code.
        {"String.prototype.size = function () { 'use strict'; var n = 0; for (var i = 0; i < 2; "
         "i++) n += this.length;"
         " return n; }; 'abc'.size()",
         "6"},
        {"var q = 4; function f() { var s = 0; for (var i = 0; i < 2; i++) s += this.q; return s; "
         "} f()",
         "8"},
        {"function f() { 'use strict'; return this; } typeof f()", "'undefined'"},
        // The receiver changes between calls of one function.
        {"function g() { return this.n; } var a = {n: 1, g: g}, b = {m: 0, n: 2, g: g}; '' + a.g() "
         "+ b.g() + a.g()",
         "'121'"},
        // A derived constructor's this exists only after super().
        {"class A { constructor() { this.a = 1; } } class B extends A { constructor() { var r; try "
         "{ this.a; }"
         " catch (e) { r = e.constructor.name; } super(); this.r = r + this.a; } } new B().r",
         "'ReferenceError1'"},
    };
    expect_each(cases);
}

}  // namespace
}  // namespace korva::script
