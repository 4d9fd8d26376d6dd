// Checking throughput: a mix of patterns as widget scripts write them, and
// long generated patterns that stress the pre-scan and the class parser.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "korva/js_regexp_syntax/pattern.h"

namespace {

using namespace korva;
using namespace korva::js_regexp_syntax;

// Measures parse_pattern on three loads: a table of short everyday patterns, one pattern with very
// many named groups, and one very long character class. The generated patterns are built before
// the timed loop, so only the parsing is measured. Results go to DoNotOptimize whether or not the
// pattern was accepted.
struct Sample {
    const char* pattern;
    const char* flags;
};

constexpr Sample kTypical[] = {
    {"^\\s+|\\s+$", "g"},
    {"^[\\w.+-]+@[\\w-]+\\.[\\w.-]+$", "i"},
    {"(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2})", ""},
    {"(?<year>\\d{4})-(?<month>\\d{2})-(?<day>\\d{2})", "u"},
    {"^#?([a-f\\d]{2})([a-f\\d]{2})([a-f\\d]{2})$", "i"},
    {"\\p{Extended_Pictographic}(\\u200d\\p{Extended_Pictographic})*", "gu"},
    {"[\\p{L}--[a-z]]+", "v"},
    {"https?:\\/\\/(www\\.)?[-a-zA-Z0-9@:%._\\+~#=]{1,256}\\.[a-zA-Z0-9()]{1,6}\\b", "g"},
    {"(?:\\r\\n|[\\n\\r\\u2028\\u2029])", "g"},
    {"^(?:[^\"\\\\]|\\\\.)*$", ""},
};

void BM_TypicalPatterns(benchmark::State& state) {
    size_t bytes = 0;
    // One iteration parses the whole table, so the reported time is for all the rows together.
    for (auto _ : state) {
        for (const Sample& s : kTypical) {
            auto r = parse_pattern(
                PatternInput{nullptr, s.pattern, std::string_view(s.flags), 0, 0, {}});
            benchmark::DoNotOptimize(r);
            // Adds up over all iterations, which is why the total below is not multiplied by the
            // iteration count as in the other benchmarks.
            bytes += std::char_traits<char>::length(s.pattern);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TypicalPatterns);

// For a count of 2 the pattern is `(?<n>a)(?<m0>b)|(?<n>a)(?<m1>b)`. The name n may repeat only
// because each use sits in a different alternative, while the m names are all distinct, so the set
// of names grows with the count. Comparing 100 with 10000 shows whether the cost per byte grows
// too.
void BM_ManyNamedAlternatives(benchmark::State& state) {
    std::string pattern;
    for (int64_t i = 0; i < state.range(0); ++i)
        pattern += (i ? "|(?<n>a)(?<m" : "(?<n>a)(?<m") + std::to_string(i) + ">b)";
    for (auto _ : state) {
        auto r = parse_pattern(PatternInput{nullptr, pattern, std::string_view("u"), 0, 0, {}});
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pattern.size()));
}
BENCHMARK(BM_ManyNamedAlternatives)->Arg(100)->Arg(10000);

void BM_LongClassSet(benchmark::State& state) {
    std::string pattern = "[";
    // Each round adds 18 characters: a range, a string alternative and a nested class with a
    // subtraction. The last two need the v flag. With 1000 rounds the pattern is 18,002 bytes
    // long.
    for (int64_t i = 0; i < state.range(0); ++i) pattern += "a-z\\q{ab|c}[\\d--5]";
    pattern += "]";
    for (auto _ : state) {
        auto r = parse_pattern(PatternInput{nullptr, pattern, std::string_view("v"), 0, 0, {}});
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pattern.size()));
}
BENCHMARK(BM_LongClassSet)->Arg(1000);

}  // namespace
