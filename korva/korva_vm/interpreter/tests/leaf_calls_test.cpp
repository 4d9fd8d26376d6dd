// A call of a script function whose whole code is `return this.NAME;`,
// `return this.NAME.NAME2;` or `return this.NAME[p];` answers through the
// callee's site memos without a frame when they hit. Every case runs as
// written and again with each such body given one more statement (so that
// no call of it answers without a frame), each with and without a
// collection at every safepoint: all four runs give the same completion.
// The cases change what the reads meet between calls of one site, so that
// a read the memos must not answer comes after calls that they did.
#include <gtest/gtest.h>

#include <span>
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

// The source with every `{ return this.` body given a first statement that
// no form without a frame takes (a bare `let` is a constant's push, which
// the evaluated bodies take).
std::string with_frames(std::string source) {
    const std::string from = "{ return this.";
    const std::string to = "{ let unused = []; return this.";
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

// The source with a first statement in every function body (after its
// directive), so that no call of it answers without a frame.
std::string with_frames_in_every_body(std::string source) {
    for (size_t at = source.find("function"); at != std::string::npos;
         at = source.find("function", at + 1)) {
        size_t body = source.find(") {", at);
        if (body == std::string::npos) break;
        body += 3;
        const std::string directive = " 'use strict';";
        if (source.compare(body, directive.size(), directive) == 0) body += directive.size();
        source.insert(body, " let unused = [];");
    }
    return source;
}

// Every case as written and with a frame for every call, each with and
// without a collection at every safepoint.
void evaluated_run_all(std::span<const LeafCallsCase> cases) {
    for (bool collecting : {false, true}) {
        for (bool frames : {false, true}) {
            for (const LeafCallsCase& c : cases) {
                Engine engine;
                const std::string source =
                    frames ? with_frames_in_every_body(c.source) : std::string(c.source);
                EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source),
                          c.expected)
                    << c.name << (frames ? " (with frames)" : "")
                    << (collecting ? " (collecting)" : "");
            }
        }
    }
}

// A call of a function whose whole code is a short run of reads, equality
// tests, bitwise operators and forward jumps answers without a frame while
// its reads hit and no operand needs a conversion. Every case runs as
// written and with a frame for every call, each with and without a
// collection at every safepoint.
TEST(LeafCallsTest, EvaluatedBodiesAgreeAcrossChangesBetweenCalls) {
    const LeafCallsCase cases[] = {
        // Two shapes of this value; between calls the global's property
        // changes, the global is replaced, a getter appears on it and on the
        // this value, the compared value needs a conversion (a string, an
        // object whose valueOf is counted), and doubles, -0 and NaN meet.
        {"choices between this properties on a global's property",
         "var D = { FORWARD: 1, BACKWARD: 0 }; function B(d) { this.v1 = 'v1'; "
         "this.v2 = 'v2'; this.direction = d; } function S(d) { this.v1 = 's1'; "
         "this.v2 = 's2'; this.direction = d; this.scale = 2; "
         "} B.prototype.output = function () { return (this.direction == D.FORWARD) ? this.v2 : "
         "this.v1; "
         "}; "
         "B.prototype.input = function () { return (this.direction === D.FORWARD) ? this.v1 : "
         "this.v2; "
         "}; "
         "B.prototype.early = function () { if (this.direction != D.FORWARD) return this.v1; "
         "return this.v2; }; S.prototype = B.prototype; "
         "var n = 0, out = [], b = new B(1), s = new S(0); for (var r = 0; r < 14; "
         "r++) {   if (r == 2) D.FORWARD = 0;   if (r == 3) { D.FORWARD = 1; "
         "b.direction = '1'; }   if (r == 4) b.direction = null; "
         "  if (r == 5) { b.direction = 1; D = { FORWARD: 0 }; "
         "}   if (r == 6) Object.defineProperty(D, 'FORWARD', { configurable: true, get: function "
         "() { n++; "
         "return 1; } });   if (r == 7) { D = { FORWARD: 1 }; "
         "Object.defineProperty(b, 'direction', { configurable: true, get: function () { n++; "
         "return 0; } }); }   if (r == 8) { delete b.direction; "
         "B.prototype.direction = 1; "
         "}   if (r == 9) b.direction = { valueOf: function () { n++; return 1; } }; "
         "  if (r == 10) { b.direction = 1.0; s.direction = 1.5; "
         "}   if (r == 11) { b.direction = -0; D.FORWARD = 0; "
         "}   if (r == 12) { b.direction = NaN; D.FORWARD = NaN; "
         "}   if (r == 13) { b.direction = 1; delete b.v2; "
         "}   out.push(b.output() + b.input() + b.early(), s.output() + s.input() + s.early()); "
         "} out.join() + ' n=' + n",
         "'v2v1v2,s1s2s1,v2v1v2,s1s2s1,v1v2v1,s2s1s2,v2v2v2,s1s2s1,v1v2v1,s1s2s1,v1v2v1,s2"
         "s1s2,v2v1v2,s1s2s1,v1v2v1,s1s2s1,v2v1v2,s1s2s1,v2v2v2,s1s2s1,v2v1v2,s1s2s1,v2v1v"
         "2,s1s2s1,v1v2v1,s1s2s1,v1undefinedv1,s1s2s1 n=11'"},
        // The bit operands become a double, a string and an object with a
        // counted valueOf; states past 32 bits, negative and undefined.
        {"bit tests and comparisons with global constants",
         "var HELD = 4, SUSPENDED = 2; function T(state) { this.state = state; "
         "} T.prototype.held = function () { return (this.state & HELD) != 0 || (this.state == "
         "SUSPENDED); "
         "}; "
         "T.prototype.free = function () { return !((this.state | HELD) == this.state) && "
         "(this.state ^ SUSPENDED) !== 0; "
         "}; "
         "var n = 0, out = [], ts = [new T(0), new T(2), new T(4), new T(6), new T(7)]; "
         "for (var r = 0; r < 9; r++) {   if (r == 2) HELD = 2;   if (r == 3) HELD = 4.5; "
         "  if (r == 4) HELD = '4';   if (r == 5) HELD = { valueOf: function () { n++; "
         "return 4; } };   if (r == 6) { HELD = 4; SUSPENDED = '2'; "
         "}   if (r == 7) { SUSPENDED = 2; ts[0].state = 2 ** 40 + 4; ts[1].state = -4; "
         "}   if (r == 8) ts[2].state = undefined;   for (var i = 0; i < ts.length; "
         "i++) out.push((ts[i].held() ? 'h' : '-') + (ts[i].free() ? 'f' : '-')); "
         "} out.join() + ' n=' + n",
         "'-f,h-,h-,h-,h-,-f,h-,h-,h-,h-,-f,h-,-f,h-,h-,-f,h-,h-,h-,h-,-f,h-,h-,h-,h-,-f,h"
         "-,h-,h-,h-,-f,h-,h-,h-,h-,hf,h-,h-,h-,h-,hf,h-,-f,h-,h- n=10'"},
        // Tests for undefined or null of a this property that becomes
        // each, other falsy values, a getter's answer, the prototype's and
        // an object.
        {"null tests of this properties",
         "function N(v) { this.v = v; this.a = 'a'; this.b = 'b'; } N.prototype.pick = function () "
         "{ return this.v == null ? this.a : this.b; }; N.prototype.early = function () { if "
         "(this.v != undefined) return this.b; return this.a; }; var n = 0, out = [], x = new "
         "N(null), y = new N(1); for (var r = 0; r < 9; r++) {   if (r == 1) x.v = undefined;   if "
         "(r == 2) x.v = 0;   if (r == 3) x.v = '';   if (r == 4) Object.defineProperty(x, 'v', { "
         "configurable: true, get: function () { n++; return null; } });   if (r == 5) delete x.v; "
         "  if (r == 6) N.prototype.v = false;   if (r == 7) x.v = {};   if (r == 8) y.v = null; "
         "  out.push(x.pick() + x.early(), y.pick() + y.early()); } out.join() + ' n=' + n",
         "'aa,bb,aa,bb,bb,bb,bb,bb,aa,bb,aa,bb,bb,bb,bb,bb,bb,aa n=2'"},
        // A global let and const, a global made by assignment that
        // changes, becomes a getter and is deleted.
        {"global lexical bindings, assigned globals and a getter",
         "let LEX = 1; const CON = 'c'; globalThis.ASSIGNED = 'a'; "
         "var o = { lex: function () { return this.k == LEX ? CON : ASSIGNED; } , k: 1 }; "
         "var n = 0, out = []; for (var r = 0; r < 7; r++) {   if (r == 2) LEX = 2; "
         "  if (r == 3) o.k = 2;   if (r == 4) ASSIGNED = 'b';   if (r == 5) { o.k = 3; "
         "Object.defineProperty(globalThis, 'ASSIGNED', { configurable: true, get: function () { "
         "n++; "
         "return 'g'; } }); }   if (r == 6) delete globalThis.ASSIGNED; "
         "  try { out.push(o.lex()); } catch (e) { out.push(e.constructor.name); "
         "} } out.join() + ' n=' + n",
         "'c,c,a,c,c,g,ReferenceError n=1'"},
        // Fewer and more arguments than parameters, truthiness of other
        // kinds, empty bodies and a constant.
        {"parameters, constants and no return value",
         "function V(mark) { this.mark = mark; this.stay = false; "
         "} V.prototype.known = function (mark) { return this.mark == mark || this.stay; "
         "}; V.prototype.pick = function (a, b) { return this.stay ? b : a; }; "
         "V.prototype.nothing = function () {}; V.prototype.bare = function () { return; "
         "}; V.prototype.constant = function () { return 7; }; "
         "V.prototype.not = function (x) { return !x; }; var v = new V(3), out = []; "
         "for (var r = 0; r < 4; r++) {   if (r == 2) v.stay = 'yes'; "
         "  if (r == 3) { v.stay = 0; v.mark = undefined; "
         "}   out.push(v.known(3), v.known(), v.known(3, 4), v.pick('a', 'b'), v.pick('a'), "
         "String(v.nothing()), String(v.bare()), v.constant(), v.not(''), v.not('x'), v.not(0.5), "
         "v.not(0n)); "
         "} out.join()",
         "'true,false,true,a,a,undefined,undefined,7,true,false,false,true,true,false,true"
         ",a,a,undefined,undefined,7,true,false,false,true,true,yes,true,b,,undefined,unde"
         "fined,7,true,false,false,true,0,true,0,a,a,undefined,undefined,7,true,false,fals"
         "e,true'"},
        // Primitive this values (sloppy and strict), a proxy whose trap
        // runs for each read, and no this value.
        {"primitive, proxy and missing this values",
         "var G = 1; function f() { return this.x == G; } function g() { 'use strict'; "
         "return this === undefined ? 'u' : typeof this; } Number.prototype.x = 1; "
         "String.prototype.x = 2; "
         "var o = { x: 1, f: f, g: g }, p = new Proxy({ x: 1 }, { get: function (t, k) { "
         "out.push('get ' + String(k)); "
         "return t[k]; } }); var out = []; for (var r = 0; r < 3; "
         "r++)   out.push(o.f(), f.call(5), f.call('s'), f.call(p), o.g(), g.call(5), g(), "
         "f.call(null) === (globalThis.x == G)); "
         "out.join()",
         "'get x,true,true,false,true,object,number,u,true,get x,true,true,false,true,obje"
         "ct,number,u,true,get x,true,true,false,true,object,number,u,true'"},
        // The stored property becomes an accessor and data again, the
        // object is frozen, the property must be added, a setter appears on
        // the prototype, the value needs a conversion, and a sealed object.
        {"a store at the end, in place only",
         "var HELD = 4; function T(state) { this.state = state; this.link = null; "
         "} T.prototype.hold = function () { this.state = this.state | HELD; }; "
         "T.prototype.run = function () { this.state = HELD; }; "
         "T.prototype.keep = function (o) { this.link = o; }; "
         "var n = 0, out = [], a = new T(1), b = new T(2); for (var r = 0; r < 9; "
         "r++) {   if (r == 2) Object.defineProperty(a, 'state', { configurable: true, get: "
         "function () { n++; "
         "return 8; }, set: function (v) { n++; out.push('set ' + v); } }); "
         "  if (r == 3) { delete a.state; a.state = 16; }   if (r == 4) Object.freeze(b); "
         "  if (r == 5) { b = new T(32); delete b.link; "
         "}   if (r == 6) { Object.defineProperty(T.prototype, 'link', { configurable: true, set: "
         "function (v) { n++; "
         "out.push('proto set'); } }); }   if (r == 7) { HELD = 'x'; b = new T(1); "
         "}   if (r == 8) { HELD = 4; a = Object.seal(new T(3)); }   a.hold(); b.hold(); "
         "a.run(); b.keep(a); a.keep(r); "
         "  out.push(a.state + ':' + b.state + ':' + (b.link === a) + ':' + a.link); "
         "} out.join() + ' n=' + n",
         "'4:6:true:0,4:6:true:1,set 12,set 4,8:6:true:2,4:6:true:3,4:6:true:4,4:36:true:5"
         ",4:36:true:6,proto set,proto set,x:1:false:7,proto set,proto set,proto set,4:5:f"
         "alse:undefined n=9'"},
        // The called methods become bodies of no form, a counted one, an
        // own function, a builtin, one that stores, and one of the form
        // again; the stored property becomes an accessor; a method becomes
        // no function.
        {"calls of evaluated bodies",
         "var D = { FORWARD: 1 }; function V(v) { this.value = v; "
         "} function C(d) { this.direction = d; this.v1 = new V(1); this.v2 = new V(2); "
         "} C.prototype.output = function () { return (this.direction == D.FORWARD) ? this.v2 : "
         "this.v1; "
         "}; "
         "C.prototype.input = function () { return (this.direction == D.FORWARD) ? this.v1 : "
         "this.v2; "
         "}; "
         "C.prototype.execute = function () { this.output().value = this.input().value; "
         "}; C.prototype.inputValue = function (k) { return this.input().value == k; }; "
         "var n = 0, out = [], c = new C(1), e = new C(0); for (var r = 0; r < 10; "
         "r++) {   if (r == 2) C.prototype.output = function () { n++; return this.v2; }; "
         "  if (r == 3) C.prototype.output = function () { return (this.direction == D.FORWARD) ? "
         "this.v2 : this.v1; "
         "}; "
         "  if (r == 4) Object.defineProperty(c.v2, 'value', { configurable: true, get: function "
         "() { return 'got'; "
         "}, set: function (v) { n++; out.push('set ' + v); } }); "
         "  if (r == 5) { c.v2 = new V(5); c.input = function () { n++; return c.v1; }; "
         "}   if (r == 6) { delete c.input; C.prototype.input = Math.max; "
         "}   if (r == 7) C.prototype.input = function () { this.seen = true; "
         "return this.v1; }; "
         "  if (r == 8) { C.prototype.input = function () { return (this.direction == D.FORWARD) ? "
         "this.v1 : this.v2; "
         "}; c.v1 = { value: 'o' }; }   if (r == 9) e.output = 7;   c.v1.value = r; "
         "e.v2.value = 10 + r;   try { c.execute(); "
         "} catch (x) { out.push(x.constructor.name); }   try { e.execute(); "
         "} catch (x) { out.push(x.constructor.name); "
         "}   out.push(c.v2.value + ':' + e.v1.value + ':' + c.inputValue(r) + ':' + "
         "e.inputValue(r) + ':' + ('seen' in c)); "
         "} out.join() + ' n=' + n",
         "'0:10:true:false:false,1:11:true:false:false,2:11:true:false:false,3:13:true:fal"
         "se:false,set 4,got:14:true:false:false,5:15:true:false:false,undefined:undefined"
         ":false:false:false,7:undefined:true:false:true,8:18:true:false:true,TypeError,9:"
         "18:true:false:true n=5'"},
        // A property read off a function goes by the frame.
        {"a function's property",
         "function K() {} K.ONE = 1; var o = { k: 1, f: function () { return this.k == K.ONE; } };"
         " var out = []; for (var r = 0; r < 3; r++) out.push(o.f()); out.join()",
         "'true,true,true'"},
    };
    evaluated_run_all(cases);
}

// typeof and instanceof in a body that does not use its this value
// answer without a frame for calls of any this value, plain calls among
// them, as the instructions would: typeof where its answer is a short
// string, instanceof where the memo of its target and the value's shape
// holds. Every case runs as written and with a frame for every call, each
// with and without a collection at every safepoint. Expected values from
// node.
TEST(LeafCallsTest, EvaluatedTypeTestsAgreeAcrossChangesBetweenCalls) {
    const LeafCallsCase cases[] = {
        // Every kind of value, the answers that are short strings and those
        // that are not (undefined, function), proxies of both kinds.
        {"typeof tests called plainly and as a method",
         "function isNumber(n) { return typeof n === \"number\"; } function kind(v) { return "
         "typeof v; } function isString(s) { return typeof s == \"string\" ? 1 : 0; } var o = { "
         "kind: function (v) { return typeof v; } }; var values = [1, 1.5, -0, 'a', 'a longer "
         "string', true, undefined, null, {}, [], function () {}, Symbol('s'), 10n, new "
         "Proxy(function () {}, {}), new Proxy({}, {}), NaN]; var out = []; for (var r = 0; r "
         "< 3; r++) { if (r == 2) values.push(class K {}, Object(1)); for (var i = 0; i < "
         "values.length; i++) { var v = values[i]; out.push(kind(v) + (isNumber(v) ? '#' : "
         "'') + isString(v) + o.kind(v)[0]); } } out.join()",
         "'number#0n,number#0n,number#0n,string1s,string1s,boolean0b,undefined0u,object0o,obje"
         "ct0o,object0o,function0f,symbol0s,bigint0b,function0f,object0o,number#0n,number#0n,n"
         "umber#0n,number#0n,string1s,string1s,boolean0b,undefined0u,object0o,object0o,object0"
         "o,function0f,symbol0s,bigint0b,function0f,object0o,number#0n,number#0n,number#0n,num"
         "ber#0n,string1s,string1s,boolean0b,undefined0u,object0o,object0o,object0o,function0f"
         ",symbol0s,bigint0b,function0f,object0o,number#0n,function0f,object0o'"},
        // Between rounds the target's prototype is replaced (by a prototype of
        // another chain and by a primitive), a value's chain and the
        // prototype's own chain change, the target gains a Symbol.hasInstance
        // method and loses it, and the global target becomes a primitive and
        // another function.
        {"instanceof tests across changes of the target and the chains",
         "function P(a) { this.a = a; } function Q(a) { this.a = a; } function R(a) { this.a "
         "= a; } R.prototype = Object.create(P.prototype); function isP(p) { return p "
         "instanceof P; } function isQ(p) { return (p instanceof Q); } var holder = { v: "
         "null, test: function () { return this.v instanceof P; } }; function attempt(f, v) { "
         "try { return f(v) ? 'y' : 'n'; } catch (e) { return e.constructor.name[0]; } } var "
         "objs = [new P(1), new Q(2), new R(3), {}, [], 1, 'p', null, undefined, "
         "Object.create(null)]; var n = 0, out = []; for (var r = 0; r < 10; r++) { if (r == "
         "2) P.prototype = Q.prototype; if (r == 3) P.prototype = R.prototype; if (r == 4) "
         "Object.setPrototypeOf(objs[3], P.prototype); if (r == 5) Object.defineProperty(P, "
         "Symbol.hasInstance, { configurable: true, value: function (v) { n++; return v === "
         "1; } }); if (r == 6) { delete P[Symbol.hasInstance]; P.prototype = 7; } if (r == 7) "
         "{ P.prototype = Q.prototype; Q = 3; } if (r == 8) { Q = function () {}; Q.prototype "
         "= P.prototype; } if (r == 9) Object.setPrototypeOf(P.prototype, Array.prototype); "
         "var row = ''; for (var i = 0; i < objs.length; i++) { holder.v = objs[i]; row += "
         "attempt(isP, objs[i]) + attempt(isQ, objs[i]) + attempt(function () { return "
         "holder.test(); }); } out.push(row); } out.join() + ' n=' + n",
         "'ynynynynynnnnnnnnnnnnnnnnnnnnn,ynynynynynnnnnnnnnnnnnnnnnnnnn,nnnyyynnnnnnnnnnnnnnn"
         "nnnnnnnnn,nnnnynynynnnnnnnnnnnnnnnnnnnnn,nnnnynynyynynnnnnnnnnnnnnnnnnn,nnnnynnnnnnn"
         "nnnynynnnnnnnnnnnn,TnTTyTTnTTnTTnTnnnnnnnnnnnnTnT,nTnyTynTnnTnnTnnTnnTnnTnnTnnTn,nnn"
         "yyynnnnnnnnnnnnnnnnnnnnnnnn,nnnyyynnnnnnnnnnnnnnnnnnnnnnnn n=20'"},
    };
    evaluated_run_all(cases);
}

// A body that calls, and stores (itself, or in a method it calls), and
// then meets a step its evaluation cannot take, goes on in its frame from
// that step, with the stack and result its steps before it left: the
// stores are made once, and getters, setters, conversions and builtins
// after them run in order. Expected values from node.
TEST(LeafCallsTest, EvaluatedBodiesGoOnInTheirFramesAfterAStore) {
    // `this.n++` and its kin, then a storing call and reads: the count
    // becomes a string, a double, the last safe integers, an accessor,
    // inherited, read-only, an object with a counted valueOf, undefined
    // and null; the read after the call a getter, inherited; the object
    // frozen; the called method a builtin. Sloppy and strict.
    const char* const this_steps_then_calls =
        "function T() { this.state = 0; this.link = 'l'; } T.prototype.markAsHeld = function "
        "() { this.state = this.state | 4; }; function S(t) { this.count = 0; this.current = "
        "t; } S.prototype.hold = function () { this.count++; this.current.markAsHeld(); "
        "return this.current.link; }; S.prototype.post = function () { return this.count++ + "
        "this.current.link; }; S.prototype.pre = function () { this.current.markAsHeld(); "
        "return --this.count; }; S.prototype.bump = function () { this.count++; }; "
        "S.prototype.bumpThenRead = function () { ++this.count; return this.current; }; var "
        "n = 0, out = [], t = new T(), s = new S(t), u = new S(new T()); for (var r = 0; r < "
        "14; r++) { if (r == 2) s.count = '5'; if (r == 3) s.count = 1.5; if (r == 4) "
        "s.count = 2 ** 53 - 3; if (r == 5) { s.count = 0; Object.defineProperty(s, 'count', "
        "{ configurable: true, get: function () { n++; return 7; }, set: function (v) { n++; "
        "out[out.length] = 'set ' + v; } }); } if (r == 6) { delete s.count; "
        "S.prototype.count = 10; } if (r == 7) { delete S.prototype.count; s.count = 3; "
        "Object.defineProperty(s, 'count', { writable: false }); } if (r == 8) { s = new "
        "S(t); Object.defineProperty(t, 'link', { configurable: true, get: function () { "
        "n++; return 'g'; } }); } if (r == 9) { delete t.link; T.prototype.link = 'p'; "
        "Object.freeze(s); } if (r == 10) { s = new S(t); s.count = -(2 ** 53) + 2; } if (r "
        "== 11) { s.count = { valueOf: function () { n++; return 20; } }; } if (r == 12) { "
        "s.count = undefined; u.count = null; } if (r == 13) { s.count = 2; s.current = u; "
        "u.current = { markAsHeld: Math.max, link: 'o' }; } var row = []; for (var x of [s, "
        "u]) { try { row[row.length] = [x.hold(), x.count, x.post(), x.count, x.pre(), "
        "x.bump(), x.count, x.bumpThenRead() === x.current, x.count].join('/'); } catch (e) "
        "{ row[row.length] = e.constructor.name + '@' + x.count; } } out[out.length] = "
        "row.join(':'); } out.join() + ' n=' + n + ' ' + t.state;";
    const std::string strict_this_steps_then_calls =
        std::string("'use strict'; ") + this_steps_then_calls;
    const LeafCallsCase cases[] = {
        // A call of a storing method off a property value, then reads: the
        // property becomes a getter, inherited, own again; the method
        // becomes counted, its stored property an accessor, its operand a
        // string, a builtin; the read after the call a getter, inherited,
        // an object; the object frozen, replaced and reshaped.
        {"a storing call, then reads",
         "var HELD = 4, SUSPENDED = 2; function T(s) { this.state = s; } "
         "T.prototype.markAsSuspended = function () { this.state = this.state | SUSPENDED; }; "
         "T.prototype.markAsHeld = function () { this.state = this.state ^ HELD; }; function "
         "S(t) { this.current = t; this.link = 'l'; this.count = 0; } S.prototype.suspend = "
         "function () { this.current.markAsSuspended(); return this.current; }; "
         "S.prototype.flip = function () { this.current.markAsHeld(); return this.link; }; "
         "S.prototype.hold = function () { this.count = this.count ^ 1; "
         "this.current.markAsHeld(); return this.link; }; var n = 0, out = [], t = new T(0), "
         "s = new S(t), u = new S(new T(1)); for (var r = 0; r < 16; r++) { if (r == 2) "
         "Object.defineProperty(s, 'current', { configurable: true, get: function () { n++; "
         "return t; } }); if (r == 3) { delete s.current; S.prototype.current = t; } if (r == "
         "4) { delete S.prototype.current; s.current = t; T.prototype.markAsSuspended = "
         "function () { n++; this.state = this.state | SUSPENDED; }; } if (r == 5) "
         "T.prototype.markAsSuspended = function () { this.state = this.state | SUSPENDED; }; "
         "if (r == 6) Object.defineProperty(t, 'state', { configurable: true, get: function "
         "() { n++; return 8; }, set: function (v) { n++; out.push('set ' + v); } }); if (r "
         "== 7) { delete t.state; t.state = 1; } if (r == 8) SUSPENDED = '2'; if (r == 9) { "
         "SUSPENDED = 2; Object.defineProperty(s, 'link', { configurable: true, get: function "
         "() { n++; return 'g'; } }); } if (r == 10) { delete s.link; S.prototype.link = 'p'; "
         "} if (r == 11) T.prototype.markAsHeld = Math.max; if (r == 12) { "
         "T.prototype.markAsHeld = function () { this.state = this.state ^ HELD; }; s.link = "
         "{ toString: function () { n++; return 'o'; } }; } if (r == 13) { Object.freeze(t); "
         "} if (r == 14) { s.current = new T(16); u.current = s.current; } if (r == 15) { "
         "s.extra = 1; delete s.count; } out.push(s.suspend().state + ':' + s.hold() + ':' + "
         "s.flip() + ':' + u.suspend().state + ':' + u.hold() + ':' + s.count + ':' + "
         "t.state); } out.join() + ' n=' + n;",
         "'2:l:l:3:l:1:2,2:l:l:7:l:0:2,2:l:l:3:l:1:2,2:l:l:7:l:0:2,2:l:l:3:l:1:2,2:l:l"
         ":7:l:0:2,set 10,set 12,set 12,8:l:l:3:l:1:8,3:l:l:7:l:0:3,3:l:l:3:l:1:3,3:g:"
         "g:7:l:0:3,3:p:p:3:l:1:3,3:p:p:7:l:0:3,3:o:o:7:l:1:3,3:o:o:3:l:0:3,18:o:o:18:"
         "l:1:3,22:o:o:22:l:1:3 n=24'"},
        // A storing call, then a comparison, a choice on a global's
        // property, a call with an argument and a read off a property
        // value: the compared values need conversions and become NaN and
        // -0, the global a getter, the read a getter and inherited, the
        // called methods counted, a builtin and of no form, the stored
        // object frozen and replaced, a property value null.
        {"a storing call, then comparisons, calls and reads",
         "var G = { F: 1 }; function T(s) { this.state = s; this.val = 0; } T.prototype.mark "
         "= function () { this.state = this.state | 1; }; T.prototype.set = function (v) { "
         "this.val = v; }; function P(t, a, b) { this.t = t; this.a = a; this.b = b; this.p = "
         "{ q: 1 }; } P.prototype.same = function () { this.t.mark(); return this.a == "
         "this.b; }; P.prototype.pick = function () { this.t.mark(); if (this.a == G.F) "
         "return this.b; return this.p.q; }; P.prototype.put = function () { this.t.mark(); "
         "this.t.set(this.a); return this.t.val; }; P.prototype.deep = function () { "
         "this.t.mark(); return this.p.q; }; var n = 0, out = [], t = new T(2), p = new P(t, "
         "1, 1), u = new P(new T(4), 2, 3); for (var r = 0; r < 14; r++) { if (r == 2) p.b = "
         "'1'; if (r == 3) { p.a = 1.5; p.b = { valueOf: function () { n++; return 1.5; } }; "
         "} if (r == 4) Object.defineProperty(G, 'F', { configurable: true, get: function () "
         "{ n++; return 1.5; } }); if (r == 5) { G = { F: 2 }; Object.defineProperty(p.p, "
         "'q', { configurable: true, get: function () { n++; return 'gq'; } }); } if (r == 6) "
         "{ p.p = Object.create({ q: 'inherited' }); } if (r == 7) T.prototype.set = function "
         "(v) { n++; this.val = v + 100; }; if (r == 8) T.prototype.set = Math.max; if (r == "
         "9) { T.prototype.set = function (v) { this.val = v; }; T.prototype.mark = function "
         "() { n++; this.state = this.state | 8; }; } if (r == 10) { T.prototype.mark = "
         "function () { this.state = this.state | 1; }; t.state = '2'; } if (r == 11) { "
         "t.state = 2; Object.freeze(t); } if (r == 12) { p.t = new T(16); p.a = NaN; p.b = "
         "NaN; u.a = -0; u.b = 0; } if (r == 13) { p.t.extra = 1; u.p = null; } var row = []; "
         "for (var x of [p, u]) { try { row.push(x.same(), x.pick(), x.put(), x.deep(), "
         "x.t.state, x.t.val); } catch (e) { row.push(e.constructor.name); } } "
         "out.push(row.join(':')); } out.join() + ' n=' + n;",
         "'true:1:1:1:3:1:false:1:2:1:5:2,true:1:1:1:3:1:false:1:2:1:5:2,true:1:1:1:3:"
         "1:false:1:2:1:5:2,true:1:1.5:1:3:1.5:false:1:2:1:5:2,true:[object "
         "Object]:1.5:1:3:1.5:false:1:2:1:5:2,true:gq:1.5:gq:3:1.5:false:3:2:1:5:2,tru"
         "e:inherited:1.5:inherited:3:1.5:false:3:2:1:5:2,true:inherited:101.5:inherit"
         "ed:3:101.5:false:3:102:1:5:102,true:inherited:101.5:inherited:3:101.5:false:"
         "3:102:1:5:102,true:inherited:1.5:inherited:11:1.5:false:3:2:1:13:2,true:inhe"
         "rited:1.5:inherited:3:1.5:false:3:2:1:13:2,true:inherited:1.5:inherited:2:1."
         "5:false:3:2:1:13:2,false:inherited:NaN:inherited:17:NaN:true:1:0:1:13:0,fals"
         "e:inherited:NaN:inherited:17:NaN:TypeError n=23'"},
        {"steps of this properties, then calls", this_steps_then_calls,
         "'l/1/1l/2/1//2/true/3:l/1/1l/2/1//2/true/3,l/4/4l/5/4//5/true/6:l/4/4l/5/4//"
         "5/true/6,l/6/6l/7/6//7/true/8:l/7/7l/8/7//8/true/9,l/2.5/2.5l/3.5/2.5//3.5/t"
         "rue/4.5:l/10/10l/11/10//11/true/12,l/9007199254740990/9007199254740990l/9007"
         "199254740991/9007199254740990//9007199254740991/true/9007199254740992:l/13/1"
         "3l/14/13//14/true/15,set 8,set 8,set 6,set 8,set "
         "8,l/7/7l/7/6//7/true/7:l/16/16l/17/16//17/true/18,l/11/11l/12/11//12/true/13"
         ":l/19/19l/20/19//20/true/21,l/3/3l/3/2//3/true/3:l/22/22l/23/22//23/true/24,"
         "g/1/1g/2/1//2/true/3:l/25/25l/26/25//26/true/27,p/3/3p/3/2//3/true/3:l/28/28"
         "l/29/28//29/true/30,p/-9007199254740989/-9007199254740989p/-9007199254740988"
         "/-9007199254740989//-9007199254740988/true/-9007199254740987:l/31/31l/32/31/"
         "/32/true/33,p/21/21p/22/21//22/true/23:l/34/34l/35/34//35/true/36,p/NaN/NaNp"
         "/NaN/NaN//NaN/true/NaN:l/1/1l/2/1//2/true/3,TypeError@3:o/4/4o/5/4//5/true/6"
         " n=17 4'"},
        {"steps of this properties, then calls, in strict code",
         strict_this_steps_then_calls.c_str(),
         "'l/1/1l/2/1//2/true/3:l/1/1l/2/1//2/true/3,l/4/4l/5/4//5/true/6:l/4/4l/5/4//"
         "5/true/6,l/6/6l/7/6//7/true/8:l/7/7l/8/7//8/true/9,l/2.5/2.5l/3.5/2.5//3.5/t"
         "rue/4.5:l/10/10l/11/10//11/true/12,l/9007199254740990/9007199254740990l/9007"
         "199254740991/9007199254740990//9007199254740991/true/9007199254740992:l/13/1"
         "3l/14/13//14/true/15,set 8,set 8,set 6,set 8,set "
         "8,l/7/7l/7/6//7/true/7:l/16/16l/17/16//17/true/18,l/11/11l/12/11//12/true/13"
         ":l/19/19l/20/19//20/true/21,TypeError@3:l/22/22l/23/22//23/true/24,g/1/1g/2/"
         "1//2/true/3:l/25/25l/26/25//26/true/27,TypeError@3:l/28/28l/29/28//29/true/3"
         "0,p/-9007199254740989/-9007199254740989p/-9007199254740988/-9007199254740989"
         "//-9007199254740988/true/-9007199254740987:l/31/31l/32/31//32/true/33,p/21/2"
         "1p/22/21//22/true/23:l/34/34l/35/34//35/true/36,p/NaN/NaNp/NaN/NaN//NaN/true"
         "/NaN:l/1/1l/2/1//2/true/3,TypeError@3:o/4/4o/5/4//5/true/6 n=17 4'"},
    };
    evaluated_run_all(cases);
}

// A body that calls a builtin whose fast path answers (a push, a pop,
// Math.sqrt) gets the builtin's answer without a frame, and stops at the
// call when the fast path declines: the builtins replaced by script
// functions, by other builtins and by one of no fast path, an array with
// properties of its own, a method of its own, a frozen array, another
// prototype, holes, a getter after the call, an object that is no array.
// `take` (`return this.elms.pop();`) is of a method form first, which
// gives up at the builtin. Expected values from node.
TEST(LeafCallsTest, EvaluatedBodiesCallBuiltinsAsTheirInstructionsWould) {
    const LeafCallsCase cases[] = {
        {"pushes, pops and a square root",
         "var savedPush = Array.prototype.push, savedSqrt = Math.sqrt; function L() { "
         "this.elms = []; this.k = 1; } L.prototype.add = function (e) { this.elms.push(e); "
         "}; L.prototype.take = function () { return this.elms.pop(); }; "
         "L.prototype.addAndCount = function (e) { return this.elms.push(e) == this.k; }; "
         "L.prototype.top = function (e) { this.elms.push(e); return this.k; }; "
         "L.prototype.root = function (x) { return Math.sqrt(x) == this.k; }; function put(a, "
         "v) { a[a.length] = v; } var n = 0, out = [], l = new L(), m = new L(); for (var r = "
         "0; r < 16; r++) { if (r == 2) Array.prototype.push = function (v) { n++; "
         "this[this.length] = v; return this.length; }; if (r == 3) Array.prototype.push = "
         "Math.max; if (r == 4) { Array.prototype.push = [].pop; } if (r == 5) { "
         "Array.prototype.push = [].concat; } if (r == 6) { delete Array.prototype.push; "
         "Array.prototype.push = Object.getPrototypeOf([]).unshift; } if (r == 7) { "
         "Array.prototype.push = function push() { return Array.prototype.unshift.apply(this, "
         "arguments); }; } if (r == 8) { Array.prototype.push = savedPush; l.elms.extra = "
         "'x'; } if (r == 9) { l.elms.push = function (v) { n++; put(out, 'own ' + v); return "
         "0; }; } if (r == 10) { delete l.elms.push; Object.freeze(m.elms); } if (r == 11) { "
         "m.elms = [1, , 3]; Object.setPrototypeOf(l.elms, { push: function (v) { n++; return "
         "-1; }, pop: function () { return 'p'; } }); } if (r == 12) { l.elms = []; "
         "Object.defineProperty(L.prototype, 'k', { configurable: true, get: function () { "
         "n++; return 2; } }); } if (r == 13) { delete L.prototype.k; Math.sqrt = function "
         "(x) { n++; return 1; }; l.k = 1; m.k = 1; } if (r == 14) { Math.sqrt = savedSqrt; "
         "l.elms = new Array(3); } if (r == 15) { m.elms = { push: function () { return "
         "'obj'; }, pop: function () { return 'objpop'; } }; } var row = []; for (var x of "
         "[l, m]) { try { x.add(r); x.add('s' + r); put(row, x.take()); put(row, "
         "x.addAndCount(r)); put(row, x.top(r)); put(row, x.root(r)); put(row, x.take()); "
         "put(row, x.elms.length); } catch (e) { put(row, e.constructor.name); } } put(out, "
         "row.join(':')); } out.join() + ' n=' + n;",
         "'s0:false:1:false:0:2:s0:false:1:false:0:2,s1:false:1:true:1:4:s1:false:1:tr"
         "ue:1:4,s2:false:1:false:2:6:s2:false:1:false:2:6,2:false:1:false:2:4:2:false"
         ":1:false:2:4,0:false:1:false::0:0:false:1:false::0,:false:1:false::0::false:"
         "1:false::0,6:false:1:false:s6:2:6:false:1:false:s6:2,6:false:1:false:6:4:6:f"
         "alse:1:false:6:4,s8:false:1:false:8:6:s8:false:1:false:8:6,own 9,own s9,own "
         "9,own 9,8:false:1:false:8:4:s9:false:1:false:9:8,s10:false:1:false:10:6:Type"
         "Error,p:false:1:false:p:6:s11:false:1:false:11:5,s12:false:1:false:12:2:s12:"
         "false:1:false:12:7,s13:false:1:true:13:4:s13:false:1:true:13:9,s14:false:1:f"
         "alse:14:5:s14:false:1:false:14:11,s15:false:1:false:15:7:objpop:false:1:fals"
         "e:objpop: n=18'"},
    };
    evaluated_run_all(cases);
}

// A body of `+ - * /` over its this value's and its parameters'
// properties (`this.x * w.x + this.y * w.y`, `Math.sqrt(this.x * this.x +
// ...)`) computes in doubles and leaves numbers where its values leave it
// (its Return, a call's arguments, a stop), as the instructions would: the
// operands become Integers, -0, doubles past 2^53, the infinities, NaN,
// strings (a conversion, and `+` of a string), an object with a counted
// valueOf, a getter, inherited, a BigInt; the parameter a primitive,
// undefined, too few, a frozen object; Math.sqrt replaced; a stop with a
// double in the result or on the stack; a double stored,
// compared, negated, tested or taken by a bitwise operator (bodies that
// stay framed). Expected values from node.
TEST(LeafCallsTest, EvaluatedBodiesComputeAsTheirInstructionsWould) {
    const LeafCallsCase cases[] = {
        {"products, sums and quotients of properties",
         "var n = 0, out = []; function V(x, y, z) { this.x = x; this.y = y; this.z = z; this.list"
         " = []; this.k = 1; } V.prototype.dot = function (w) { return this.x * w.x + this.y * w.y"
         " + this.z * w.z; }; V.prototype.mag = function () { return Math.sqrt(this.x * this.x + t"
         "his.y * this.y + this.z * this.z); }; V.prototype.less = function (w) { return (this.x -"
         " w.x) / w.y; }; V.prototype.scale = function (k) { return k * this.z; }; V.prototype.sca"
         "led = function (w) { return this.scale(this.x * w.x + 0.5); }; V.prototype.id = function"
         " (v) { return v; }; V.prototype.mixed = function (w) { return this.id(this.k + this.x * "
         "w.x); }; V.prototype.keep = function (w) { this.list.push(this.x * w.y); return this.lis"
         "t.length; }; V.prototype.stored = function (w) { this.total = this.x * w.x; }; V.prototy"
         "pe.same = function (w) { return (this.x * w.x) == 6; }; V.prototype.not = function (w) {"
         " return !(this.x - w.x); }; V.prototype.pick = function (w) { return this.x * w.x ? 'a' "
         ": 'b'; }; V.prototype.bits = function (w) { return (this.x + w.x) | 0; }; function put(a"
         ", v) { a[a.length] = v; } var a = new V(1.5, 2.25, -3), b = new V(0.1, 0.2, 0.3), saved "
         "= Math.sqrt; for (var r = 0; r < 16; r++) { if (r == 2) { a.x = 2; b.x = 3; } if (r == 3"
         ") { a.y = -0; b.y = 0; } if (r == 4) { a.x = 2 ** 53; b.x = 3; a.z = 1 / 0; } if (r == 5"
         ") { a.x = '2'; a.z = NaN; } if (r == 6) { a.k = 'k'; a.x = 'x'; b.x = { valueOf: functio"
         "n () { n++; return 4; } }; } if (r == 7) { a.k = 'k'; a.x = 1.25; Object.defineProperty("
         "b, 'x', { configurable: true, get: function () { n++; return 2.5; } }); } if (r == 8) { "
         "delete b.x; V.prototype.x = 0.75; Math.sqrt = function (v) { n++; return v; }; } if (r ="
         "= 9) { b = 7; Math.sqrt = saved; } if (r == 10) { b = undefined; } if (r == 11) { b = ne"
         "w V(-1, 2, 4); b.extra = 1; Object.freeze(b); a.y = 1e308; b.y = 1e308; } if (r == 12) {"
         " a = new V(0.1, 0.2, 0.3); b = { x: 0.7, y: 0.1 }; } if (r == 13) { a.x = -0; a.z = '4';"
         " b.x = 5; b.y = -0; } if (r == 14) { b.x = 1n; } if (r == 15) { b = { x: 2 }; a.x = 3; a"
         ".z = 2; } var row = []; for (var f of ['dot', 'mag', 'less', 'scaled', 'mixed', 'keep', "
         "'stored', 'same', 'not', 'pick', 'bits']) { try { var v = a[f](b); put(row, Object.is(v,"
         " -0) ? '-0' : String(v)); } catch (e) { put(row, e.constructor.name); } } put(row, Strin"
         "g(a.total)); put(out, row.join(':')); } out.join() + ' n=' + n;",
         "'-0.2999999999999998:4.038873605350878:6.999999999999999:-1.9500000000000002:1.15:1:unde"
         "fined:false:false:a:1:0.15000000000000002,-0.2999999999999998:4.038873605350878:6.999999"
         "999999999:-1.9500000000000002:1.15:2:undefined:false:false:a:1:0.15000000000000002,5.550"
         "000000000001:4.25:-5:-19.5:7:3:undefined:true:false:a:5:6,5.1:3.605551275463989:-Infinit"
         "y:-19.5:7:4:undefined:true:false:a:5:6,Infinity:Infinity:Infinity:Infinity:2702159776422"
         "2976:5:undefined:false:false:a:4:27021597764222976,NaN:NaN:-Infinity:NaN:7:6:undefined:t"
         "rue:false:a:23:6,NaN:NaN:NaN:NaN:kNaN:7:undefined:false:true:b:0:NaN,NaN:NaN:-Infinity:N"
         "aN:k3.125:8:undefined:false:false:a:3:3.125,NaN:NaN:Infinity:NaN:k0.9375:9:undefined:fal"
         "se:false:a:2:0.9375,NaN:NaN:NaN:NaN:kNaN:10:undefined:false:true:b:0:NaN,TypeError:NaN:T"
         "ypeError:TypeError:TypeError:TypeError:TypeError:TypeError:TypeError:TypeError:TypeError"
         ":NaN,NaN:NaN:1.125:NaN:k-1.25:11:undefined:false:false:a:0:-1.25,NaN:0.37416573867739417"
         ":-5.999999999999999:0.17099999999999999:1.07:1:undefined:false:false:a:0:0.0699999999999"
         "9999,NaN:4.004996878900157:Infinity:2:1:2:undefined:false:false:b:5:0,TypeError:4.004996"
         "878900157:TypeError:TypeError:TypeError:3:TypeError:TypeError:TypeError:TypeError:TypeEr"
         "ror:0,NaN:3.6110940170535577:NaN:13:7:4:undefined:true:false:a:5:6 n=19'"},
    };
    evaluated_run_all(cases);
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

// A call of an evaluated body uses up the bytes of the path its code takes
// (and of the calls it makes) of the work bound whether it answers without
// a frame or runs the callee: the same loop over objects whose compared
// value is an Integer (answered) and its string (a conversion, so the frame
// runs, or goes on from the comparison or the arithmetic after a store)
// polls as often and leaves the same budget.
TEST(LeafCallsTest, AnEvaluatedCallUsesUpTheBytesOfItsPathEitherWay) {
    auto work = [](const char* value) {
        Engine engine;
        engine.run(
            std::string(
                "var G = { F: 1 }, BIT = 1;"
                "function E(d) { this.d = d; this.a = 2; this.b = 3; }"
                "E.prototype.choice = function () { return (this.d == G.F) ? this.a : "
                "this.b; };"
                "E.prototype.early = function () { if (this.d != G.F) return this.b; "
                "return this.a; };"
                "E.prototype.bits = function () { return (this.d & BIT) != 0 || this.d "
                "== 2; };"
                "E.prototype.both = function () { return this.choice() == this.early(); };"
                "E.prototype.mark = function () { this.a = this.a | BIT; };"
                "E.prototype.tick = function () { this.self.mark(); return (this.d & BIT) !== 0; };"
                "E.prototype.hold = function () { this.self.mark(); return this.d == 2; };"
                "E.prototype.keep = function () { this.list.push(this.a); return this.d == 1; };"
                "E.prototype.sum = function () { return this.d * this.a + this.b; };"
                "E.prototype.grow = function () { this.self.mark(); return this.d * this.a - "
                "this.b; };"
                "E.prototype.none = function () { return (this.n == null ? this.a : this.b) +"
                " (this.d & BIT); };"
                "var objs = []; for (var i = 0; i < 16; i++) {"
                "  var e = new E(") +
            value + "); e.self = e; e.list = []; e.n = i % 3 ? null : e; objs.push(e); }");
        return engine.run_counting_work(
            "var s = 0;"
            "for (var r = 0; r < 40; r++)"
            "  for (var i = 0; i < objs.length; i++) { var o = objs[i];"
            "    o.mark(); s += o.choice() + o.early() + (o.bits() ? 1 : 0) + (o.both() ? 1 : 0)"
            "      + (o.tick() ? 1 : 0) + (o.hold() ? 1 : 0) + (o.keep() ? 1 : 0) + o.sum()"
            "      + o.grow() + o.none(); }"
            "s");
    };
    const Engine::WorkUsed integers = work("i % 2"), strings = work("String(i % 2)");
    EXPECT_EQ(integers.completion, "9600");
    EXPECT_EQ(strings.completion, "9600");
    EXPECT_GT(integers.polls, 10u);
    EXPECT_EQ(integers.polls, strings.polls);
    EXPECT_EQ(integers.budget, strings.budget);
}

// instanceof in an evaluated body charges the poll units of its walk once,
// whether the call answers without a frame or not: in a body that calls
// nothing (whose form then leaves every call to the frame, as a refusal
// after it would charge the walk twice) and in one that calls, which stops
// after it and goes on in the frame. The same calls on objects of a long
// chain whose compared value is a boolean (answered) and an Integer (a
// conversion) poll as often and leave the same budget and native
// countdown.
TEST(LeafCallsTest, AnEvaluatedInstanceofChargesItsWalkOnceEitherWay) {
    auto work = [](const char* body, const char* compared, uint32_t& countdown) {
        Engine engine;
        engine.run(std::string("function A() {} A.prototype.f = function () { return this.k; };"
                               "var D = A; for (var d = 0; d < 40; d++) {"
                               "  var F = function () {}; F.prototype = Object.create(D.prototype);"
                               "  D = F; }"
                               "function isA(p) { ") +
                   body +
                   " } var objs = []; for (var i = 0; i < 8; i++) {"
                   "  var o = new D(); o.k = " +
                   compared + "; objs.push(o); }");
        engine.agent.poll_countdown = kPollInterval;
        const Engine::WorkUsed used = engine.run_counting_work(
            "var s = 0; for (var r = 0; r < 3; r++)"
            "  for (var i = 0; i < objs.length; i++) s += isA(objs[i]) ? 1 : 0; s");
        countdown = engine.agent.poll_countdown;
        return used;
    };
    for (const char* body :
         {"return (p instanceof A) == p.k;", "return (p instanceof A) == p.f();"}) {
        uint32_t answered_countdown = 0, refused_countdown = 0;
        const Engine::WorkUsed answered = work(body, "true", answered_countdown);
        const Engine::WorkUsed refused = work(body, "1", refused_countdown);
        EXPECT_EQ(answered.completion, "24") << body;
        EXPECT_EQ(refused.completion, "24") << body;
        EXPECT_EQ(answered.polls, refused.polls) << body;
        EXPECT_EQ(answered.budget, refused.budget) << body;
        EXPECT_LT(answered_countdown, kPollInterval - 4 * 40) << body;
        EXPECT_EQ(answered_countdown, refused_countdown) << body;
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

// Trace mode prints every instruction of a callee whose frame is entered
// in place, by each of the ways in (the forms that answer calls without a
// frame refuse in trace mode and enter it), and of its caller after the
// return: the caller's Typeof after the call runs (and is printed) once per
// round, four times, and the callees' `callee` instruction `callee_runs`
// times.
TEST(LeafCallsTest, TraceModePrintsTheCalleeAndTheCallerAfterItsReturn) {
    struct TraceCase {
        const char* name;
        const char* source;
        const char* callee;
        size_t callee_runs;
        const char* expected;
    };
    const TraceCase cases[] = {
        {"plain frame",
         "function f(a) { var b = [a]; return b[0]; } var t = '';"
         "for (var i = 0; i < 4; i++) t += typeof f(i); t",
         "ArrayFromStack", 4, "'numbernumbernumbernumber'"},
        {"evaluated method",
         "var o = { x: 1, m: function (a) { return this.x - a; } }, t = '';"
         "for (var i = 0; i < 4; i++) t += typeof o.m(i); t",
         "LoadThisPropertyWithCache", 4, "'numbernumbernumbernumber'"},
        {"method of a property",
         "var o = { v: { w: 's', own: function () { return this.w; } },"
         "  get: function () { return this.v.own(); } }, t = '';"
         "for (var i = 0; i < 4; i++) t += typeof o.get(); t",
         "GetThisPropertyWithCache", 8, "'stringstringstringstring'"},
        {"stores construct",
         "function P(a) { this.a = a; } var t = '';"
         "for (var i = 0; i < 4; i++) t += typeof new P(i); t",
         "PutThisPropertyWithCache", 4, "'objectobjectobjectobject'"},
        {"construct with a frame",
         "function Q(a) { var b = [a]; this.a = b[0]; } var t = '';"
         "for (var i = 0; i < 4; i++) t += typeof new Q(i); t",
         "ArrayFromStack", 4, "'objectobjectobjectobject'"},
        {"forwarding call",
         "function g(a) { var b = [a]; return b[0]; }"
         "var o = { fw: function () { return g.apply(this, arguments); } }, t = '';"
         "for (var i = 0; i < 4; i++) t += typeof o.fw(i); t",
         "ArrayFromStack", 4, "'numbernumbernumbernumber'"},
        {"forwarded construct",
         "function B(a) { var b = [a]; this.a = b[0]; }"
         "function F() { B.apply(this, arguments); } var t = '';"
         "for (var i = 0; i < 4; i++) t += typeof new F(i); t",
         "ArrayFromStack", 4, "'objectobjectobjectobject'"},
        {"bound function",
         "function f(a) { var b = [a]; return b[0]; } var bf = f.bind(null);"
         "var t = ''; for (var i = 0; i < 4; i++) t += typeof bf(i); t",
         "ArrayFromStack", 4, "'numbernumbernumbernumber'"},
    };
    auto count = [](const std::string& out, const std::string& instruction) {
        const std::string line = "Executing: " + instruction + "\n";
        size_t n = 0;
        for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1)) ++n;
        return n;
    };
    for (const TraceCase& c : cases) {
        Engine engine;
        engine.agent.trace = true;
        testing::internal::CaptureStderr();
        const std::string completion = engine.run(c.source);
        const std::string out = testing::internal::GetCapturedStderr();
        engine.agent.trace = false;
        EXPECT_EQ(completion, c.expected) << c.name;
        EXPECT_EQ(count(out, "Typeof"), 4u) << c.name;
        EXPECT_EQ(count(out, c.callee), c.callee_runs) << c.name;
    }
}

}  // namespace
}  // namespace korva::script
