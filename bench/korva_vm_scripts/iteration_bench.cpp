// Iteration run as scripts: destructuring with a rest element, spread
// calls, rest parameters, for-of over a Map, a Set, a string and an array
// iterator, and for-in over an object of 8 keys. Each iteration runs a
// compiled script whose loop does the work 1,000 times.
#include <benchmark/benchmark.h>

#include "bench/script_bench.h"

namespace {

void run_script(benchmark::State& state, const char* setup, const char* source) {
    run_script_benchmark(state, setup, source, 1000);
}

void BM_DestructuringWithRest(benchmark::State& state) {
    run_script(state, "var arr = [1, 2, 3, 4, 5];",
               "(function(){ var s = 0; for (var i = 0; i < 1000; i++) { let [a, b, ...r] = arr; s "
               "+= a + b + r.length; } return s; })()");
}
void BM_SpreadCall(benchmark::State& state) {
    run_script(
        state, "var arr = [1, 2, 3, 4]; var f = function (a, b, c, d) { return a + b + c + d; };",
        "(function(){ var s = 0; for (var i = 0; i < 1000; i++) s += f(...arr); return s; })()");
}
void BM_RestParameter(benchmark::State& state) {
    run_script(state, "var f = function (a, ...r) { return a + r.length; };",
               "(function(){ var s = 0; for (var i = 0; i < 1000; i++) s += f(i, 2, 3, 4); return "
               "s; })()");
}
void BM_ForOfMap(benchmark::State& state) {
    run_script(state, "var m = new Map(); for (var i = 0; i < 1000; i++) m.set(i, i);",
               "(function(){ var s = 0; for (var [k, v] of m) s += v; return s; })()");
}
void BM_ForOfMapValues(benchmark::State& state) {
    run_script(state, "var m = new Map(); for (var i = 0; i < 1000; i++) m.set(i, i);",
               "(function(){ var s = 0; for (var v of m.values()) s += v; return s; })()");
}
void BM_ForOfSet(benchmark::State& state) {
    run_script(state, "var t = new Set(); for (var i = 0; i < 1000; i++) t.add(i);",
               "(function(){ var s = 0; for (var v of t) s += v; return s; })()");
}
void BM_ForOfString(benchmark::State& state) {
    run_script(state, "var str = 'abcdefghij'.repeat(100);",
               "(function(){ var s = 0; for (var c of str) s += c.length; return s; })()");
}
void BM_ForOfArrayIterator(benchmark::State& state) {
    run_script(state, "var arr = []; for (var i = 0; i < 1000; i++) arr.push(i);",
               "(function(){ var s = 0; for (var v of arr.values()) s += v; return s; })()");
}
void BM_ForInEightKeys(benchmark::State& state) {
    run_script(state, "var o = {a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8};",
               "(function(){ var s = 0; for (var i = 0; i < 125; i++) for (var k in o) s += "
               "k.length; return s; })()");
}
// An instance of a class whose methods are enumerable properties of its
// prototype, as compiled classes assign them: twelve own keys, each
// recorded as seen before the prototype's six are looked up.
void BM_ForInOverAnInstance(benchmark::State& state) {
    run_script(state,
               "var C = function() { for (var i = 0; i < 12; i++) this['f' + i] = i; };"
               " for (var m = 0; m < 6; m++) C.prototype['m' + m] = function() {};"
               " var o = new C();",
               "(function(){ var s = 0; for (var i = 0; i < 125; i++) for (var k in o) s += "
               "k.length; return s; })()");
}
// An object used as a map of sixty entries: past the short key lists that
// a lookup scans, so each key's presence is asked of the key index.
void BM_ForInOverAMapOfSixtyKeys(benchmark::State& state) {
    run_script(state, "var o = Object.create(null); for (var i = 0; i < 60; i++) o['key' + i] = i;",
               "(function(){ var s = 0; for (var i = 0; i < 25; i++) for (var k in o) s += "
               "o[k]; return s; })()");
}

BENCHMARK(BM_DestructuringWithRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpreadCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RestParameter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForOfMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForOfMapValues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForOfSet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForOfString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForOfArrayIterator)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForInEightKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForInOverAnInstance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForInOverAMapOfSixtyKeys)->Unit(benchmark::kMicrosecond);

}  // namespace
