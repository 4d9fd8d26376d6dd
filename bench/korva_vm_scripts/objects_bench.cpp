// Object literals, spread, classes with private elements and super
// references, and named reads of receivers that are no ordinary objects
// (a string's or a regular expression's method, an arguments object's
// length, an array element at a constant index) and a regular expression's
// lastIndex assigned, and one key read on objects of 600 shapes (a long
// chain of cache ways, found through its index), and constructs of a
// constructor that only stores its arguments into its this value, and
// deletions of many keys from one object, run as scripts: each iteration
// runs a compiled script whose loop does the work 1,000 times (or as its
// comment says).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/script_bench.h"

namespace {

void run_script(benchmark::State& state, const char* source) {
    run_script_benchmark(state, "", source, 1000);
}

void BM_ShapedLiterals(benchmark::State& state) {
    run_script(state,
               "(function(){ var s = 0; for (var i = 0; i < 1000; i++) { var o = {a: i, b: 2}; s "
               "+= o.a + o.b; } return s; })()");
}
void BM_ComputedKeysAndMethods(benchmark::State& state) {
    run_script(state,
               "(function(){ var s = 0, k = 'key'; for (var i = 0; i < 1000; i++) { var o = {[k]: "
               "i, m() { return this.key; }}; s += o.m(); } return s; })()");
}
void BM_Spread(benchmark::State& state) {
    run_script(state,
               "(function(){ var src = {a: 1, b: 2, c: 3}, s = 0; for (var i = 0; i < 1000; i++) { "
               "var o = {...src}; s += o.c; } return s; })()");
}
void BM_ClassInstancesWithPrivateFields(benchmark::State& state) {
    run_script(state,
               "(function(){ class P { #x = 0; put(x) { this.#x = x; return this; } get x() { "
               "return this.#x; } } var s = 0; for (var i = 0; i < 1000; i++) s += new "
               "P().put(i).x; return s; })()");
}
void BM_DefaultConstructorsWithFields(benchmark::State& state) {
    run_script(state,
               "(function(){ class A { a = 1; } class B extends A { b = 2; } var s = 0; for (var i "
               "= 0; i < 1000; i++) { var o = new B(); s += o.a + o.b; } return s; })()");
}
void BM_SuperMethodCalls(benchmark::State& state) {
    run_script(
        state,
        "(function(){ class A { f() { return 1; } } class B extends A { f() { return super.f() + "
        "1; } } var b = new B(), s = 0; for (var i = 0; i < 1000; i++) s += b.f(); return s; })()");
}
void BM_StringMethodRead(benchmark::State& state) {
    run_script(state,
               "(function(){ var t = 'some text', s = 0; for (var i = 0; i < 1000; i++) s += "
               "t.charAt === t.slice ? 0 : 1; return s; })()");
}
void BM_RegExpMethodRead(benchmark::State& state) {
    run_script(state,
               "(function(){ var r = /x/, s = 0; for (var i = 0; i < 1000; i++) s += r.exec === "
               "r.test ? 0 : 1; return s; })()");
}
void BM_ArgumentsLength(benchmark::State& state) {
    run_script(state,
               "(function(){ function f() { return arguments.length; } var s = 0; for (var i = 0; "
               "i < 1000; i++) s += f(i, i); return s; })()");
}
void BM_ConstantIndexRead(benchmark::State& state) {
    run_script(state,
               "(function(){ var p = [1, [2, 3]], s = 0; for (var i = 0; i < 1000; i++) s += p[0] "
               "+ p[1][1]; return s; })()");
}
void BM_RegExpLastIndexWrite(benchmark::State& state) {
    run_script(state,
               "(function(){ var o = {r: /x/g}, r = o.r, s = 0; for (var i = 0; i < 1000; i++) { "
               "r.lastIndex = i & 3; o.r.lastIndex = s & 1; s += r.lastIndex; } return s; })()");
}
void BM_KeyReadOnManyShapes(benchmark::State& state) {
    run_script_benchmark(state,
                         "var os = []; for (var i = 0; i < 600; i++) { var o = {}; o['k' + i] = "
                         "i; if (i % 3) o.x = i; os.push(o); }",
                         "(function(){ var s = 0; for (var i = 0; i < 1000; i++) { var v = "
                         "os[i % 600].x; if (v) s += v; } return s; })()",
                         1000);
}
void BM_ConstructorsThatStoreTheirArguments(benchmark::State& state) {
    run_script_benchmark(state, "Pair = function (a, b) { this.car = a; this.cdr = b; };",
                         "(function(){ var l = null; for (var i = 0; i < 1000; i++) l = new "
                         "Pair(i, l); return l.car; })()",
                         1000);
}

// Tree nodes of four fields, each a key the prototype lacks: a construct
// adds them in a row to its new object.
void BM_ConstructorsThatStoreFourArguments(benchmark::State& state) {
    run_script_benchmark(state,
                         "Node = function (key, value, left, right) { this.key = key; this.value "
                         "= value; this.left = left; this.right = right; };",
                         "(function(){ var n = null; for (var i = 0; i < 1000; i++) n = new "
                         "Node(i, 'v', n, null); return n.key; })()",
                         1000);
}

// Pairs whose constructor stores its parameters in another order than it
// takes them: the additions repeat by each store's parameter.
void BM_ConstructorsThatStoreArgumentsOutOfOrder(benchmark::State& state) {
    run_script_benchmark(state, "Swapped = function (a, b) { this.cdr = b; this.car = a; };",
                         "(function(){ var l = null; for (var i = 0; i < 1000; i++) l = new "
                         "Swapped(i, l); return l.cdr; })()",
                         1000);
}

// One constructor's code made twice over two prototypes, constructed in
// turn: each construct finds the additions the other one's last construct
// left, from another root.
void BM_ConstructorsOfOneCodeOverTwoPrototypes(benchmark::State& state) {
    run_script_benchmark(state,
                         "var make = function (p) { var P = function (a, b) { this.car = a; "
                         "this.cdr = b; }; P.prototype = p; return P; };"
                         "A = make({ kind: 1 }); B = make({ kind: 2 });",
                         "(function(){ var l = null; for (var i = 0; i < 500; i++) l = new B(i, "
                         "new A(i, l)); return l.car; })()",
                         1000);
}

// Prototype-style classes: a forwarding constructor hands its arguments to
// an initializer that guards each one, `this.x = (x ? x : 0)` or
// `if (!r) r = 0;` ahead of the stores.
constexpr const char* kForwardingClasses =
    "var Class = { create: function () { return function () { "
    "this.initialize.apply(this, arguments); }; } };"
    "Vec = Class.create(); Vec.prototype = { x: 0, y: 0, z: 0, initialize: function (x, y, "
    "z) { this.x = (x ? x : 0); this.y = (y ? y : 0); this.z = (z ? z : 0); } };"
    "Rgb = Class.create(); Rgb.prototype = { red: 0, green: 0, blue: 0, initialize: "
    "function (r, g, b) { if (!r) r = 0.0; if (!g) g = 0.0; if (!b) b = 0.0; this.red = r; "
    "this.green = g; this.blue = b; } };";

// The classes above; half the values are falsy.
void BM_ForwardedConstructsOfGuardedValues(benchmark::State& state) {
    run_script_benchmark(
        state, kForwardingClasses,
        "(function(){ var s = 0; for (var i = 0; i < 500; i++) { var v = new Vec(i & 1, 0.5, i); "
        "var c = new Rgb(0, i & 2, 0.25); s += v.x + c.green; } return s; })()",
        1000);
}

// The same classes over coordinates computed in doubles, as a ray tracer's
// vectors are: most of the values a guarded store tests are kept in the
// heap, not inline.
void BM_ForwardedConstructsOfComputedDoubles(benchmark::State& state) {
    run_script_benchmark(
        state, kForwardingClasses,
        "(function(){ var s = 0; for (var i = 0; i < 500; i++) { var d = i * 0.1 + 1 / 3; "
        "var v = new Vec(d, -d, d * d); var c = new Rgb(d / 7, 0, d * 0.3); s += v.z + c.red; "
        "} return s; })()",
        1000);
}

// Rays of a ray tracer: a forwarding constructor whose initializer stores
// its two parameters as they are, into keys its prototype lacks.
void BM_ForwardedConstructsOfPlainStores(benchmark::State& state) {
    const std::string setup =
        std::string(kForwardingClasses) +
        "Ray = Class.create(); Ray.prototype = { initialize: function (position, direction) { "
        "this.position = position; this.direction = direction; } };";
    run_script_benchmark(
        state, setup.c_str(),
        "(function(){ var s = 0, o = new Vec(1, 2, 3); for (var i = 0; i < 1000; i++) { var r = "
        "new Ray(o, i); s += r.direction; } return s; })()",
        1000);
}

BENCHMARK(BM_ShapedLiterals)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputedKeysAndMethods)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Spread)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClassInstancesWithPrivateFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DefaultConstructorsWithFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SuperMethodCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringMethodRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegExpMethodRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArgumentsLength)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConstantIndexRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RegExpLastIndexWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyReadOnManyShapes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConstructorsThatStoreTheirArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConstructorsThatStoreFourArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConstructorsThatStoreArgumentsOutOfOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConstructorsOfOneCodeOverTwoPrototypes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForwardedConstructsOfGuardedValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForwardedConstructsOfComputedDoubles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForwardedConstructsOfPlainStores)->Unit(benchmark::kMicrosecond);

// Calls through a chain of 1,000 proxies without traps and constructs through
// a chain of 1,000 bound functions: each level asks whether the next one
// may be called or constructed.
void BM_CallsThroughAChainOfProxies(benchmark::State& state) {
    run_script_benchmark(state,
                         "chain = function () { return 1; };"
                         "for (var i = 0; i < 1000; i++) chain = new Proxy(chain, {});",
                         "(function(){ var s = 0; for (var i = 0; i < 10; i++) s += chain(); "
                         "return s; })()",
                         10);
}
void BM_ConstructsThroughAChainOfBoundFunctions(benchmark::State& state) {
    run_script_benchmark(state,
                         "chain = function () { this.a = 1; };"
                         "for (var i = 0; i < 1000; i++) chain = chain.bind(null);",
                         "(function(){ var s = 0; for (var i = 0; i < 10; i++) s += new "
                         "chain().a; return s; })()",
                         10);
}
BENCHMARK(BM_CallsThroughAChainOfProxies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConstructsThroughAChainOfBoundFunctions)->Unit(benchmark::kMicrosecond);

// An object of 5,000 keys made and emptied: from the front, from the back,
// in a scrambled order, and one used as a map that keeps 500 keys while
// 5,000 come and go.
constexpr const char* kManyKeys =
    "var names = []; for (var i = 0; i < 5000; i++) names.push('k' + i);"
    "var scrambled = names.slice(); for (var i = 4999, s = 7; i > 0; i--) {"
    "s = (s * 1103515245 + 12345) & 0x7fffffff; var j = s % (i + 1), t = scrambled[i];"
    "scrambled[i] = scrambled[j]; scrambled[j] = t; }";
void run_deletions(benchmark::State& state, const char* order) {
    const std::string source =
        std::string("(function(){ var o = {}; for (var i = 0; i < 5000; i++) o[names[i]] = i; ") +
        order + " return Object.keys(o).length; })()";
    run_script_benchmark(state, kManyKeys, source.c_str(), 5000);
}
void BM_DeletesManyKeysFromTheFront(benchmark::State& state) {
    run_deletions(state, "for (var i = 0; i < 5000; i++) delete o[names[i]];");
}
void BM_DeletesManyKeysFromTheBack(benchmark::State& state) {
    run_deletions(state, "for (var i = 4999; i >= 0; i--) delete o[names[i]];");
}
void BM_DeletesManyKeysInAScrambledOrder(benchmark::State& state) {
    run_deletions(state, "for (var i = 0; i < 5000; i++) delete o[scrambled[i]];");
}
void BM_AnObjectUsedAsAMap(benchmark::State& state) {
    run_script_benchmark(state, kManyKeys,
                         "(function(){ var o = {}; for (var i = 0; i < 5000; i++) { "
                         "o[names[i]] = i; if (i >= 500) delete o[names[i - 500]]; } "
                         "return Object.keys(o).length; })()",
                         5000);
}
BENCHMARK(BM_DeletesManyKeysFromTheFront)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeletesManyKeysFromTheBack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeletesManyKeysInAScrambledOrder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnObjectUsedAsAMap)->Unit(benchmark::kMicrosecond);

}  // namespace
