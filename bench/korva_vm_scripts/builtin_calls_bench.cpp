// Calls of the builtins the interpreter knows by id (Math, the Number
// predicates, toFixed, repeat, codePointAt, substring, concat,
// hasOwnProperty and calls through Function.prototype.call), run as
// scripts: each iteration runs a compiled script whose loop makes 1,000
// calls.
#include <benchmark/benchmark.h>

#include "bench/script_bench.h"

namespace {

// Times calls of builtins by handing script text to run_script_benchmark, through a wrapper that
// passes an empty setup and an item count of 1000. That count is fixed, so a script given to the
// wrapper must make 1,000 calls per run or the per-item figures are off. The scripts are function
// expressions that add each result, or a count of true answers, into a local s and return it. The
// JSON.stringify case skips the wrapper because it needs a setup and another count.
void run_script(benchmark::State& state, const char* source) {
    run_script_benchmark(state, "", source, 1000);
}

// Only every third i divides evenly, so floor meets whole quotients (3 / 3) and fractions (4 / 3
// gives 1).
void BM_MathFloor(benchmark::State& state) {
    run_script(state,
               "(function(){ var M = Math, s = 0; for (var i = 0; i < 1000; i++) s += M.floor(i / "
               "3); return s; })()");
}
// The constant wins while i is below 500 and i wins above it, so both outcomes occur about equally
// often.
void BM_MathMaxOfIntegers(benchmark::State& state) {
    run_script(state,
               "(function(){ var M = Math, s = 0; for (var i = 0; i < 1000; i++) s += M.max(i, "
               "500); return s; })()");
}
void BM_MathSqrtOfDoubles(benchmark::State& state) {
    run_script(state,
               "(function(){ var M = Math, s = 0; for (var i = 0; i < 1000; i++) s += M.sqrt(i + "
               "0.5); return s; })()");
}
void BM_MathRandom(benchmark::State& state) {
    run_script(state,
               "(function(){ var M = Math, s = 0; for (var i = 0; i < 1000; i++) s += M.random(); "
               "return s; })()");
}
// i / 2 is whole for even i only, so the answer alternates and s ends at 500.
void BM_NumberIsInteger(benchmark::State& state) {
    run_script(state,
               "(function(){ var N = Number, s = 0; for (var i = 0; i < 1000; i++) if "
               "(N.isInteger(i / 2)) s++; return s; })()");
}
void BM_HasOwnProperty(benchmark::State& state) {
    run_script(state,
               "(function(){ var o = {a: 1, b: 2}, s = 0; for (var i = 0; i < 1000; i++) if "
               "(o.hasOwnProperty('b')) s++; return s; })()");
}
// A name of more than seven bytes is a heap string, which ToPropertyKey
// reads for its integer form.
void BM_HasOwnPropertyOfALongName(benchmark::State& state) {
    run_script(state,
               "(function(){ var o = {transformFlags: 1, parent: 2}, s = 0; for (var i = 0; i < "
               "1000; i++) if (o.hasOwnProperty('transformFlags')) s++; return s; })()");
}
// The builtin is read into h once, before the loop, so each turn pays for the call through call
// and not for finding hasOwnProperty.
void BM_HasOwnPropertyThroughCall(benchmark::State& state) {
    run_script(state,
               "(function(){ var o = {a: 1}, h = Object.prototype.hasOwnProperty, s = 0; for (var "
               "i = 0; i < 1000; i++) if (h.call(o, 'a')) s++; return s; })()");
}
void BM_MathAbsThroughCall(benchmark::State& state) {
    run_script(state,
               "(function(){ var abs = Math.abs, s = 0; for (var i = 0; i < 1000; i++) s += "
               "abs.call(null, -i); return s; })()");
}
// One JSON.stringify of arrays nested 4,000 deep: the cycle test on every
// level is what grows with the depth.
void BM_StringifyDeepNesting(benchmark::State& state) {
    // The setup wraps an empty array 4,000 times, which makes 4,001 arrays and a result of 8,002
    // brackets. Items here are levels of nesting, not calls.
    run_script_benchmark(state, "var deep = []; for (var i = 0; i < 4000; i++) deep = [deep];",
                         "JSON.stringify(deep).length", 4000);
}
void BM_ToFixed(benchmark::State& state) {
    run_script(state,
               "(function(){ var s = 0; for (var i = 0; i < 1000; i++) s += (i / "
               "7).toFixed(2).length; return s; })()");
}
// i & 15 cycles through counts 0 to 15, so the results run from the empty string to 30 characters.
void BM_Repeat(benchmark::State& state) {
    run_script(state,
               "(function(){ var s = 0; for (var i = 0; i < 1000; i++) s += 'ab'.repeat(i & "
               "15).length; return s; })()");
}
// The text is 24 code units long, so i % 24 stays in range. Index 16 reads the whole surrogate
// pair as 0x1F600, and index 17 reads its trail half alone.
void BM_CodePointAt(benchmark::State& state) {
    run_script(state,
               "(function(){ var t = 'a text with one \\u{1F600} in it', s = 0;"
               " for (var i = 0; i < 1000; i++) s += t.codePointAt(i % 24); return s; })()");
}
// The loop runs 500 turns because each makes two calls, a substring and a concat, which keeps the
// count at 1,000. The end index is at most 24 in a text of 32, so each piece has five characters.
void BM_SubstringAndConcat(benchmark::State& state) {
    run_script(state,
               "(function(){ var t = 'an identifier and its neighbours', s = 0;"
               " for (var i = 0; i < 500; i++) s += t.substring(i % 20, (i % 20) + 5).concat(t)"
               ".length; return s; })()");
}
// The template-literal form older compilers emit: "".concat of strings
// and numbers.
void BM_ConcatOfTemplateParts(benchmark::State& state) {
    // Each turn is one call with four arguments, of which i must be converted to a string: for i =
    // 7 the result is 'width = 7px', 11 characters.
    run_script(state,
               "(function(){ var name = 'width', s = 0;"
               " for (var i = 0; i < 1000; i++) s += ''.concat(name, ' = ', i, 'px').length;"
               " return s; })()");
}

BENCHMARK(BM_MathFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathMaxOfIntegers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathSqrtOfDoubles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathRandom)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NumberIsInteger)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HasOwnProperty)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HasOwnPropertyOfALongName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HasOwnPropertyThroughCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathAbsThroughCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToFixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringifyDeepNesting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Repeat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CodePointAt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubstringAndConcat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConcatOfTemplateParts)->Unit(benchmark::kMicrosecond);

}  // namespace
