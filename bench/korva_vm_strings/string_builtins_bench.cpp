// The String builtins run as scripts: a setup script makes the text once,
// and each iteration runs a loop that calls the method 1,000 times.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/script_bench.h"

namespace {

// `setup` makes the text `t` once; the measured script runs `body` 1,000
// times.
void run_script(benchmark::State& state, const char* setup, const char* body) {
    const std::string source =
        std::string("(function(){ var r = 0; for (var i = 0; i < 1000; i++) { ") + body +
        " } return r; })()";
    run_script_benchmark(state, setup, source.c_str(), 1000);
}

constexpr const char* kAsciiText =
    "var t = ''; for (var k = 0; k < 64; k++) t += 'the quick brown fox jumps over the lazy dog ';";
constexpr const char* kMixedText =
    "var t = ''; for (var k = 0; k < 64; k++) t += 'caf\\u00e9 \\u00fcber na\\u00efve \\u{1F600} "
    "\\u03a3\\u03bf\\u03c6\\u03af\\u03b1 ';";

// The loop alone, the base the others are read against.
void BM_LoopOnly(benchmark::State& state) {
    run_script(state, kMixedText, "r += i;");
}
void BM_CharCodeAtAscii(benchmark::State& state) {
    run_script(state, kAsciiText, "r += t.charCodeAt(i);");
}
void BM_CharCodeAtMixed(benchmark::State& state) {
    run_script(state, kMixedText, "r += t.charCodeAt(i);");
}
void BM_SliceMixed(benchmark::State& state) {
    run_script(state, kMixedText, "r += t.slice(i, i + 8).length;");
}
// A fresh long string each time (its text hashed as it is made), and its
// length (the first one finds its ASCII prefix).
void BM_LongSliceLengthAscii(benchmark::State& state) {
    run_script(state, kAsciiText, "r += t.slice(i & 7, 400 + (i & 7)).length;");
}
// The length of a fresh long replace result with units above 127: it is
// counted and kept, with no index table.
void BM_FreshReplaceResultLengthMixed(benchmark::State& state) {
    run_script(state, kMixedText, "r += (i + t).replace(/caf/, 'tea').length;");
}
void BM_IndexOfAscii(benchmark::State& state) {
    run_script(state, kAsciiText, "r += t.indexOf('lazy cat');");
}
void BM_LastIndexOfAscii(benchmark::State& state) {
    run_script(state, kAsciiText, "r += t.lastIndexOf('quick brown', 2000);");
}
void BM_IncludesMixed(benchmark::State& state) {
    run_script(state, kMixedText, "r += t.includes('na\\u00efve x') ? 1 : 0;");
}
void BM_SplitAscii(benchmark::State& state) {
    run_script(state, kAsciiText, "r += t.split(' ').length;");
}
void BM_ReplaceAllAscii(benchmark::State& state) {
    run_script(state, kAsciiText, "r += t.replaceAll('fox', 'cat').length;");
}
// A needle that is half of a surrogate pair is searched in UTF-16 copies,
// made once per call rather than once per match.
void BM_ReplaceAllHalfPair(benchmark::State& state) {
    run_script(state, kMixedText, "r += t.replaceAll('\\uDE00', 'x').length;");
}
void BM_SplitHalfPair(benchmark::State& state) {
    run_script(state, kMixedText, "r += t.split('\\uDE00').length;");
}
void BM_ToUpperCaseAscii(benchmark::State& state) {
    run_script(state, kAsciiText, "r += t.toUpperCase().length;");
}
void BM_ToLowerCaseMixed(benchmark::State& state) {
    run_script(state, kMixedText, "r += t.toLowerCase().length;");
}
void BM_NormalizeAlreadyNfc(benchmark::State& state) {
    run_script(state, kMixedText, "r += t.normalize().length;");
}
void BM_NormalizeNfd(benchmark::State& state) {
    run_script(state, kMixedText, "r += t.normalize('NFD').length;");
}
void BM_TrimNothing(benchmark::State& state) {
    run_script(state, kMixedText, "r += t.trimStart().length;");
}
// Lengths of strings short enough to live in the value itself, ASCII and
// not.
void BM_ShortStringLength(benchmark::State& state) {
    run_script(state, "var w = ['a', 'ab1', 'abcdefg', 'x\\u00e9'];", "r += w[i & 3].length;");
}
// Lengths of heap strings under 65 bytes with units above 127 (they get
// no index table: the length is counted once and kept).
void BM_ShortMixedHeapStringLength(benchmark::State& state) {
    run_script(state,
               "var w = ['caf\\u00e9 au lait, na\\u00efve', '\\u03a3\\u03bf\\u03c6\\u03af\\u03b1 "
               "\\u{1F600} x', '\\u00fcber alles und mehr', 'd\\u00e9j\\u00e0 vu again'];",
               "r += w[i & 3].length;");
}
void BM_PadStart(benchmark::State& state) {
    run_script(state, "var t = 'abc';", "r += t.padStart(40, 'xy').length;");
}

// Named reads of string primitives, without the calls: "length" and a
// String.prototype method of short and long strings.
void BM_StringNamedReads(benchmark::State& state) {
    run_script(
        state,
        "var ca = String.prototype.charAt;"
        " var ss = ['abc', 'caf\\u00e9', 'a longer string of text', 'na\\u00efve and long'];",
        "var s = ss[i & 3]; r += s.length + (s.charAt === ca ? 1 : 0);");
}

BENCHMARK(BM_LoopOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharCodeAtAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CharCodeAtMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SliceMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreshReplaceResultLengthMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IndexOfAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LastIndexOfAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IncludesMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceAllAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceAllHalfPair)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SplitHalfPair)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToUpperCaseAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToLowerCaseMixed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NormalizeAlreadyNfc)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NormalizeNfd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TrimNothing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShortStringLength)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShortMixedHeapStringLength)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PadStart)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongSliceLengthAscii)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringNamedReads)->Unit(benchmark::kMicrosecond);

}  // namespace
