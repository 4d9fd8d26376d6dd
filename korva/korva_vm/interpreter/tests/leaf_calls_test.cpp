// A call of a script function whose whole code is `return this.NAME;`,
// `return this.NAME.NAME2;` or `return this.NAME[p];` answers through the
// callee's site memos without a frame when they hit. Every case runs as
// written and again with each such body given one more statement (so that
// no call of it answers without a frame), each with and without a
// collection at every safepoint: all four runs give the same completion.
// The cases change what the reads meet between calls of one site, so that
// a read the memos must not answer comes after calls that they did.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

struct LeafCallsCase {
    const char* name;
    const char* source;
    const char* expected;
};

// The source with every `{ return this.` body given a first statement.
std::string with_frames(std::string source) {
    const std::string from = "{ return this.";
    const std::string to = "{ let unused; return this.";
    for (size_t at = source.find(from); at != std::string::npos;
         at = source.find(from, at + to.size()))
        source.replace(at, from.size(), to);
    return source;
}

void leaf_calls_run_all(std::initializer_list<LeafCallsCase> cases) {
    for (bool collecting : {false, true}) {
        for (bool frames : {false, true}) {
            for (const LeafCallsCase& c : cases) {
                Engine engine;
                const std::string source = frames ? with_frames(c.source) : std::string(c.source);
                EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source),
                          c.expected)
                    << c.name << (frames ? " (with frames)" : "")
                    << (collecting ? " (collecting)" : "");
            }
        }
    }
}

// The methods of the cases: one of each form, on objects made by C.
constexpr const char* kMethods =
    "function C(a) { this.elms = a; this.x = 'x'; this.inner = { v: 'v' }; }"
    "C.prototype.own = function () { return this.x; };"
    "C.prototype.size = function () { return this.elms.length; };"
    "C.prototype.at = function (i) { return this.elms[i]; };"
    "C.prototype.deep = function () { return this.inner.v; };"
    "C.prototype.kind = function () { return this.k; };"
    "C.prototype.k = 'proto k';"
    "var c = new C([10, 20, 30]);";

std::string with_methods(const char* rest) {
    return std::string(kMethods) + rest;
}

// Methods whose whole code calls one of the methods above on a property
// of their this value, on objects made by H, and a wrapper that answers
// an error's constructor name.
constexpr const char* kHolders =
    "function H(v) { this.v = v; }H.prototype.own = function () { return this.v.own(); };"
    "H.prototype.size = function () { return this.v.size(); };H.prototype.at = function (i) "
    "{ return this.v.at(i); };H.prototype.deep = function () { return this.v.deep(); "
    "};H.prototype.kind "
    "= function () { return this.v.kind(); };var h = new H(c);function attempt(f) { try { "
    "return String(f()); } catch (e) { return e.constructor.name; } }";

std::string with_holders(const char* rest) {
    return std::string(kMethods) + kHolders + rest;
}

TEST(LeafCallsTest, ReadsAgreeAcrossChangesBetweenCalls) {
    const std::string plain = with_methods(
        // Calls on this, through a reference in the register and through a
        // pushed reference.
        "var out = [], ownName = 'own', atName = 'at';"
        "for (var r = 0; r < 3; r++)"
        "  out.push(c.own(), c.size(), c.at(r), c.deep(), c.kind(), c[ownName](), c.at(r, 9), "
        "c[atName](r), c.at?.(r));"
        "out.join()");
    const std::string getters = with_methods(
        // A getter appears on the prototype, as an own property, and on the
        // inner object, after calls that read data properties there.
        "var n = 0, out = [];"
        "for (var r = 0; r < 6; r++) {"
        "  if (r == 2) Object.defineProperty(C.prototype, 'k', { get: function () { return 'pk' + "
        "(++n); } });"
        "  if (r == 3) Object.defineProperty(c, 'x', { get: function () { return 'ox' + (++n); } "
        "});"
        "  if (r == 4) Object.defineProperty(c.inner, 'v', { get: function () { return 'iv' + "
        "(++n); } });"
        "  out.push(c.kind(), c.own(), c.deep()); }"
        "out.join() + ' n=' + n");
    const std::string shapes = with_methods(
        // Properties added, deleted and replaced between calls; an own
        // property over the prototype's and back.
        "var out = [];"
        "for (var r = 0; r < 8; r++) {"
        "  if (r == 1) c.extra = 1;"
        "  if (r == 2) c.k = 'own k';"
        "  if (r == 3) delete c.k;"
        "  if (r == 4) { delete c.x; C.prototype.x = 'proto x'; }"
        "  if (r == 5) { c.inner = ['a']; c.inner.v = 'array v'; }"
        "  if (r == 6) c.inner = { w: 1, v: 'other v' };"
        "  if (r == 7) { delete c.elms; C.prototype.elms = 'abcd'; }"
        "  out.push(c.kind(), c.own(), c.deep(), c.size()); }"
        "out.join()");
    const std::string array_inner = with_methods(
        // The inner object becomes an array with the named property.
        "var out = [];"
        "for (var r = 0; r < 4; r++) { if (r == 2) { c.inner = ['a']; c.inner.v = 'array v'; } "
        "out.push(c.deep()); }"
        "out.join()");
    leaf_calls_run_all({
        {"every form hits", plain.c_str(),
         "'x,3,10,v,proto k,x,10,10,10,x,3,20,v,proto k,x,20,20,20,x,3,30,v,proto k,x,30,30,30'"},
        {"getters", getters.c_str(),
         "'proto k,x,v,proto k,x,v,pk1,x,v,pk2,ox3,v,pk4,ox5,iv6,pk7,ox8,iv9 n=9'"},
        {"shape changes", shapes.c_str(),
         "'proto k,x,v,3,proto k,x,v,3,own k,x,v,3,proto k,x,v,3,proto k,proto x,v,3,"
         "proto k,proto x,array v,3,proto k,proto x,other v,3,proto k,proto x,other v,4'"},
        {"an array as the inner object", array_inner.c_str(), "'v,v,array v,array v'"},
    });
}

// A call of a function whose code is `return this.NAME.m();` or
// `return this.NAME.m(p);` answers without a frame when m is one of the
// forms above and every memo answers; the cases change what each read
// meets between calls.
TEST(LeafCallsTest, MethodCallsOfReadsAgreeAcrossChangesBetweenCalls) {
    // Calls on this, through a reference in the register and through a
    // pushed reference, with fewer and more arguments.
    const std::string hits = with_holders(
        "var out = [], sizeName = 'size', atName = 'at';for (var r = 0; r < 3; r++)  "
        "out.push(h.own(),"
        " h.size(), h.at(r), h.deep(), h.kind(), h[sizeName](), h.at(r, 9), h[atName](r), "
        "h.at?.(r),"
        " h.at());out.join()");
    // The method becomes a body of no form and one again, the object read
    // first becomes an array, another object, a getter's value, an
    // inherited value, one with a method of its own, a builtin method, a
    // proxy whose traps run for each read, and undefined.
    const std::string changes = with_holders(
        "var n = 0, out = [], c2 = new C(['a', 'b']);var handler = { get: function (t, k, r) "
        "{ out.push('get ' + String(k)); return Reflect.get(t, k, r); } };for (var r = 0; r < "
        "12; r++) {  if (r == 1) C.prototype.size = function () { var n = this.elms.length; return "
        "n * 2; };  if (r == 2) C.prototype.size = function () { return this.elms.length; }; "
        " if (r == 3) h.v = [7, 8, 9];  if (r == 4) h.v = c2;  if (r == 5) Object.defineProperty(h,"
        " 'v', { configurable: true, get: function () { n++; return c; } });  if (r == 6) { delete "
        "h.v; H.prototype.v = c2; }  if (r == 7) c2.size = function () { return 'own size'; };"
        "  if (r == 8) { delete c2.size; C.prototype.own = Math.max; }  if (r == 9) h.v = new "
        "Proxy(c, handler);  if (r == 10) { h.v = c; C.prototype.own = function () { return this.x;"
        " }; c.elms = [1, , 3]; }  if (r == 11) h.v = undefined;  out.push(attempt(function () "
        "{ return h.size(); }), attempt(function () { return h.at(1); }),           "
        "attempt(function "
        "() { return h.own(); }), attempt(function () { return h.deep(); })); }out.join() + ' "
        "n=' + n");
    // The global object, primitives and undefined as this, strict and
    // sloppy.
    const std::string receivers = with_holders(
        "var v = c;H.prototype.strictSize = function () { 'use strict'; return this.v.size();"
        " };Number.prototype.v = new C([1]);var out = [], s = h.size, t = h.strictSize;for (var "
        "r = 0; r < 3; r++)  out.push(h.size(), h.strictSize(), s(), attempt(t), "
        "H.prototype.size.call(5),"
        " t.call(6),           H.prototype.size.call(null), attempt(function () { return "
        "t.call(undefined);"
        " }),           attempt(function () { return H.prototype.size.call({}); }), (0, h.at)(2));"
        "out.join()");
    // At the context limit the call throws as the frames would.
    const std::string limit = with_holders(
        "function deep(n) {  try { return deep(n + 1); }  catch (e) { try { return 'size ' + "
        "h.size(); } catch (inner) { return inner.constructor.name; } } }h.size() + ' ' + h.at(1) "
        "+ ' ' + deep(0)");
    leaf_calls_run_all({
        {"every method form hits", hits.c_str(),
         "'x,3,10,v,proto k,3,10,10,10,,x,3,20,v,proto k,3,20,20,20,,x,3,30,v,proto k,3,30,30,"
         "30,'"},
        {"changes between calls", changes.c_str(),
         "'3,20,x,v,6,20,x,v,3,20,x,v,TypeError,8,TypeError,TypeError,2,b,x,v,3,20,x,v,2,b,x,v,"
         "own size,b,x,v,2,b,-Infinity,v,get size,get elms,get at,get elms,get own,get deep,get "
         "inner,3,20,-Infinity,v,3,undefined,x,v,TypeError,TypeError,TypeError,TypeError n=4'"},
        {"this values of sloppy and strict callers", receivers.c_str(),
         "'3,3,3,TypeError,1,1,3,TypeError,TypeError,30,3,3,3,TypeError,1,1,3,TypeError,TypeError,"
         "30,3,3,3,TypeError,1,1,3,TypeError,TypeError,30'"},
        {"the context limit holds for both calls", limit.c_str(), "'3 20 RangeError'"},
    });
}

TEST(LeafCallsTest, ElementReadsAgreeOnKeysAndHoles) {
    const std::string keys = with_methods(
        // Keys the element read must not answer, each after hits: past the
        // end, a string, negative and fractional numbers (named properties
        // here), no argument (the key undefined), a hole, a hole that the
        // array's prototype fills, and an element that is an accessor.
        "var a = c.elms; a['-1'] = 'minus one'; a['1.5'] = 'one and a half'; a.undefined = "
        "'undefined key';"
        "var out = [];"
        "function each(k) { out.push(c.at(0) + ':' + c.at(k)); }"
        "function none() { var v1 = c.at(2); var v2 = c.at(); return v1 + ':' + v2; }"
        "each(5); each('1'); each(-1); each(1.5); out.push(none(), none());"
        "c.elms = [1, , 3]; each(1);"
        "Array.prototype[1] = 'from the prototype'; each(1); delete Array.prototype[1];"
        "Object.defineProperty(c.elms, 2, { get: function () { return 'element getter'; } }); "
        "each(2);"
        "c.elms = { 0: 'object zero', 1: 'object one' }; each(1);"
        "c.elms = 'str'; each(1);"
        "out.join()");
    const std::string lengths = with_methods(
        // The length read of an array, and of what is no array: an ordinary
        // object with a length, a string, a function, a typed array and an
        // object without a length.
        "var out = [];"
        "function size() { out.push(c.size()); }"
        "size(); size(); c.elms.push(40); size();"
        "c.elms = { length: 'object length' }; size(); size();"
        "c.elms = 'four'; size();"
        "c.elms = function (a, b) {}; size();"
        "c.elms = new Uint8Array(7); size();"
        "c.elms = {}; size();"
        "c.elms = [1, 2]; size();"
        "out.join()");
    leaf_calls_run_all({
        {"keys and holes", keys.c_str(),
         "'10:undefined,10:20,10:minus one,10:one and a half,30:undefined key,30:undefined "
         "key,1:undefined,"
         "1:from the prototype,1:element getter,object zero:object one,s:t'"},
        {"lengths", lengths.c_str(), "'3,3,4,object length,object length,4,2,7,,2'"},
    });
}

TEST(LeafCallsTest, ThisValuesAndProxiesAgree) {
    const std::string proxies = with_methods(
        // A proxy as this and as the inner object: its traps run once for
        // each read, as the callee's instructions make them.
        "var log = [];"
        "var handler = { get: function (t, k, r) { log.push(String(k)); return Reflect.get(t, k, "
        "r); } };"
        "var out = [];"
        "for (var r = 0; r < 3; r++) out.push(c.own(), c.deep());"
        "var p = new Proxy(c, handler);"
        "out.push(p.own(), p.size(), p.at(2));"
        "c.inner = new Proxy({ v: 'proxied v' }, handler);"
        "out.push(c.deep(), c.deep());"
        "out.join() + ' ' + log.join()");
    leaf_calls_run_all({
        {"proxies", proxies.c_str(),
         "'x,v,x,v,x,v,x,3,30,proxied v,proxied v own,x,size,elms,at,elms,v,v'"},
        {"primitive and missing this values in sloppy and strict callees",
         "var x = 'global x';"
         "String.prototype.sloppyLength = function () { return this.length; };"
         "String.prototype.strictLength = function () { 'use strict'; return this.length; };"
         "Number.prototype.t = 'number t';"
         "Number.prototype.sloppyT = function () { return this.t; };"
         "Number.prototype.strictT = function () { 'use strict'; return this.t; };"
         "var o = { x: 'o x', sloppy: function () { return this.x; },"
         "          strict: function () { 'use strict'; return this.x; } };"
         "function attempt(f) { try { return f(); } catch (e) { return e.constructor.name; } }"
         "var out = [];"
         "for (var r = 0; r < 3; r++) {"
         "  out.push(o.sloppy(), o.strict(), 'abc'.sloppyLength(), 'abcd'.strictLength(), "
         "(5).sloppyT(), (6).strictT());"
         "  var s = o.sloppy, t = o.strict;"
         "  out.push(s(), attempt(t), (0, o.sloppy)(), attempt(function () { return (0, "
         "o.strict)(); }),"
         "           s.call(null), attempt(function () { return t.call(null); }), "
         "String(t.call('str')), String(s.call(7))); }"
         "out.join()",
         "'o x,o x,3,4,number t,number t,global x,TypeError,global x,TypeError,global "
         "x,TypeError,undefined,undefined,"
         "o x,o x,3,4,number t,number t,global x,TypeError,global x,TypeError,global "
         "x,TypeError,undefined,undefined,"
         "o x,o x,3,4,number t,number t,global x,TypeError,global x,TypeError,global "
         "x,TypeError,undefined,undefined'"},
        {"lexical this, with and super",
         "var x = 'global x';"
         "var o = { x: 'o x', arrow: () => this.x, method() { return this.x; } };"
         "class B { m() { return this.x; } }"
         "class D extends B { constructor() { super(); this.x = 'd x'; } n() { return super.m(); } "
         "}"
         "o.captured = (function () { return () => this.x; }).call({ x: 'captured x' });"
         "B.prototype.x = 'b proto x';"
         "var d = new D(), out = [];"
         "for (var r = 0; r < 3; r++) {"
         "  out.push(o.arrow(), o.captured(), o.method(), B.prototype.m(), d.m(), d.n());"
         "  with (o) out.push(method()); }"
         "out.join()",
         "'global x,captured x,o x,b proto x,d x,d x,o x,global x,captured x,o x,b proto x,d x,d "
         "x,o x,"
         "global x,captured x,o x,b proto x,d x,d x,o x'"},
    });
}

TEST(LeafCallsTest, CalleesOfOtherKindsAndBodiesAgree) {
    leaf_calls_run_all({
        // Bodies like the forms that are not one of them, and callees of
        // other kinds with a form's body.
        {"near forms",
         "var o = { x: 'o x', a: [1, 2, 3], n: 0,"
         "  second: function (i, j) { return this.a[j]; },"
         "  local: function () { var i; return this.a[i]; },"
         "  counted: function () { this.n++; return this.x; },"
         "  constant: function () { return this.a[0]; },"
         "  keyed: function (k) { return this[k]; } };"
         "o.a.undefined = 'undefined key';"
         "var out = [];"
         "for (var r = 0; r < 3; r++)"
         "  out.push(o.second(0, 2), o.local(1), o.counted(), o.constant(), o.keyed('x'));"
         "out.join() + ' n=' + o.n",
         "'3,undefined key,o x,1,o x,3,undefined key,o x,1,o x,3,undefined key,o x,1,o x n=3'"},
        {"class constructors and generators",
         "class K { constructor() { return this.x; } }"
         "function* g() { return this.x; }"
         "var o = { x: 'o x', K: K, g: g }, out = [];"
         "for (var r = 0; r < 3; r++) {"
         "  try { o.K(); } catch (e) { out.push(e.constructor.name); }"
         "  out.push(o.g().next().value, new K() instanceof K); }"
         "out.join()",
         "'TypeError,o x,true,TypeError,o x,true,TypeError,o x,true'"},
        {"the context limit holds for a read",
         "var o = { x: 'o x', own: function () { return this.x; } };"
         "function deep(n) {"
         "  try { return deep(n + 1); }"
         "  catch (e) { try { return 'own ' + o.own(); } catch (inner) { return "
         "inner.constructor.name; } } }"
         "o.own() + ' ' + o.own() + ' ' + deep(0)",
         "'o x o x RangeError'"},
    });
}

// The work a loop of calls over the objects `make` makes uses.
Engine::WorkUsed work_of_calls(const std::string& make) {
    Engine engine;
    engine.run(std::string(kMethods) + kHolders + "var objs = [];" +
               "for (var i = 0; i < 16; i++) { " + make + " objs.push(o); }");
    return engine.run_counting_work(
        "var s = 0;"
        "for (var r = 0; r < 40; r++)"
        "  for (var i = 0; i < objs.length; i++) { var o = objs[i]; s += "
        "o.size() + o.at(0); o.own(); }"
        "s");
}

// A call uses up the callee's code length of the work bound whether it
// answers without a frame or runs the callee's instructions. Calls on
// objects of one shape answer without a frame after the first; calls on
// objects of two shapes in turn all run the callee, whose reads find the
// memo taken for the other shape. The same loop over either polls for an
// interrupt as often and leaves the same budget, also where a call comes
// with less budget left than the callee's code takes. A call of a method
// form uses up both callees' code, answered or not.
TEST(LeafCallsTest, ACallUsesUpTheCalleesWorkBoundEitherWay) {
    // Objects of one shape and of two; holders (whose methods hand the
    // reads on to the objects') of one shape and of two, and over objects
    // of two.
    const char* const objects = "var o = new C([i]);";
    const char* const holders = "var o = new H(new C([i]));";
    const std::pair<const char*, const char*> pairs[] = {
        {objects, "var o = new C([i]); if (i % 2) o.y = 0;"},
        {holders, "var o = new H(new C([i])); if (i % 2) o.y = 0;"},
        {holders, "var c = new C([i]); if (i % 2) c.y = 0; var o = new H(c);"},
    };
    for (const auto& [one, two] : pairs) {
        const Engine::WorkUsed one_shape = work_of_calls(one), two_shapes = work_of_calls(two);
        EXPECT_EQ(one_shape.completion, "5440") << one;
        EXPECT_EQ(two_shapes.completion, "5440") << two;
        EXPECT_GT(one_shape.polls, 10u) << one;
        EXPECT_EQ(one_shape.polls, two_shapes.polls) << two;
        EXPECT_EQ(one_shape.budget, two_shapes.budget) << two;
    }
}

// Trace mode prints every instruction of every callee.
TEST(LeafCallsTest, TraceModeRunsTheCallee) {
    Engine engine;
    engine.agent.trace = true;
    testing::internal::CaptureStderr();
    const std::string completion = engine.run(
        "var o = { x: 2, own: function () { return this.x; } }, s = 0;"
        "for (var i = 0; i < 4; i++) s += o.own();"
        "s");
    const std::string out = testing::internal::GetCapturedStderr();
    engine.agent.trace = false;
    EXPECT_EQ(completion, "8");
    size_t reads = 0;
    for (size_t at = out.find("Executing: GetThisPropertyWithCache"); at != std::string::npos;
         at = out.find("Executing: GetThisPropertyWithCache", at + 1))
        ++reads;
    EXPECT_EQ(reads, 4u);
}

}  // namespace
}  // namespace korva::script
