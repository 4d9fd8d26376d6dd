// Worst-case latency of a "too complex" stop, the compile of a long literal
// pattern, the steps of a pattern of many
// groups (with its optional parts there or left out), the throughput of the single-character loop
// scanner (over long runs and over short ones), the fixed cost of short
// searches on a kept matcher and the pass over the units that cannot begin a
// match.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "korva/regex_engine/tests/driver.h"

namespace korva::regex_engine {
namespace {

using namespace test;

// /(a+)+b/ on forty a then "cb": catastrophic backtracking until the
// 200,000,000 steps of the standard budget are spent (the b the pattern
// needs is there, so the search cannot end before it runs).
void BM_ExhaustStepBudget(benchmark::State& state) {
    auto program = compile_tree(seq_of(
        loop(group(0, loop1(ch('a'), 1, std::nullopt)), 1, std::nullopt, true, {0, 1}), ch('b')));
    const std::u16string subject = std::u16string(40, u'a') + u"cb";
    for (auto _ : state) {
        ExecResult r = exec(program, subject);
        if (r.status != BudgetStatus::StepsExhausted)
            state.SkipWithError("the budget did not run out");
        benchmark::DoNotOptimize(r.steps_used);
    }
    state.counters["steps"] = static_cast<double>(kTotalSteps - 1);
}
BENCHMARK(BM_ExhaustStepBudget)->Unit(benchmark::kMillisecond)->Iterations(3);

// The compile of a pattern of 1,000,000 literal characters: its syntax tree,
// its lowered form and its program are each as long as the pattern.
void BM_CompileALongLiteralPattern(benchmark::State& state) {
    const std::string pattern(1000000, 'x');
    for (auto _ : state) {
        auto program = compile_pattern(pattern, 0);
        if (!program) state.SkipWithError("the pattern did not compile");
        benchmark::DoNotOptimize(program);
    }
}
BENCHMARK(BM_CompileALongLiteralPattern)->Unit(benchmark::kMillisecond);

// The URL pattern of the regexp classic.
constexpr const char* kUrlPattern =
    "(((\\w+):\\/\\/)([^\\/:]*)(:(\\d+))?)?([^#?]*)(\\?([^#]*))?(#(.*))?";

// The pattern on a URL with every part: a run steps through groups,
// alternatives, classes and loops, so most of its time goes to fetching and
// dispatching instructions.
void BM_UrlPatternSteps(benchmark::State& state) {
    auto program = compile_pattern(kUrlPattern, 0);
    const std::u16string subject = ascii16("uggc://jjj.snprobbx.pbz:8080/ybtva.cuc?n=1&o=2#gbc");
    for (auto _ : state) {
        ExecResult r = exec(program, subject);
        if (!r.match) state.SkipWithError("the URL did not match");
        benchmark::DoNotOptimize(r.steps_used);
    }
}
BENCHMARK(BM_UrlPatternSteps)->Unit(benchmark::kMicrosecond);

// The same pattern on URLs that leave out some of its optional parts (the
// scheme and host, the port, the query, the fragment): each part left out
// is an optional group tried and passed over.
void BM_UrlPatternOptionalParts(benchmark::State& state) {
    auto program = compile_pattern(kUrlPattern, 0);
    const std::u16string subjects[] = {
        ascii16("uggc://jjj.snprobbx.pbz/ybtva.cuc"),
        ascii16("/ybtva.cuc?n=1"),
        ascii16("ybtva.cuc#gbc"),
        ascii16("uggcf://jjj.tbbtyr.pbz:443"),
        ascii16("/vzntrf/ybtb.cat"),
    };
    for (auto _ : state) {
        for (const std::u16string& subject : subjects) {
            ExecResult r = exec(program, subject);
            if (!r.match) state.SkipWithError("a URL did not match");
            benchmark::DoNotOptimize(r.steps_used);
        }
    }
}
BENCHMARK(BM_UrlPatternOptionalParts)->Unit(benchmark::kMicrosecond);

// /[a-z]+$/ over 1 MiB of lowercase ASCII: one greedy scan of the subject.
void BM_CharLoopScanBytes(benchmark::State& state) {
    auto program = compile_tree(seq_of(loop1(bracket({{'a', 'z'}}), 1, std::nullopt), eol()));
    std::string subject;
    for (size_t i = 0; i < (1u << 20); ++i) subject.push_back(static_cast<char>('a' + i % 26));
    const ByteInput in{reinterpret_cast<const uint8_t*>(subject.data()),
                       static_cast<uint32_t>(subject.size()), false};
    for (auto _ : state) {
        Backtracker bt(program, StepBudget{});
        RunResult r = bt.run_bytes(in, 0, 0);
        if (!r.matched) state.SkipWithError("no match");
        benchmark::DoNotOptimize(r.end);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(subject.size()));
}
BENCHMARK(BM_CharLoopScanBytes)->Unit(benchmark::kMillisecond);

// /.*$/u over 1 MiB of UTF-16 text with surrogate pairs: the code-point scan.
void BM_CharLoopScanUtf16(benchmark::State& state) {
    RegexFlags flags;
    flags.unicode = true;
    auto program = compile_tree(seq_of(loop1(dot(), 0, std::nullopt), eol()), flags);
    std::u16string subject;
    while (subject.size() < (1u << 19)) subject += u"caf\u00E9 \U0001F600 ";
    const Utf16Input in{reinterpret_cast<const uint16_t*>(subject.data()),
                        static_cast<uint32_t>(subject.size()), true};
    for (auto _ : state) {
        Backtracker bt(program, StepBudget{});
        RunResult r = bt.run_utf16(in, 0, 0);
        if (!r.matched) state.SkipWithError("no match");
        benchmark::DoNotOptimize(r.end);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(subject.size() * 2));
}
BENCHMARK(BM_CharLoopScanUtf16)->Unit(benchmark::kMillisecond);

// Searches of four byte subjects in turn on one kept matcher, restarted for
// each; `matching` of them match.
void search_four_on_kept_matcher(benchmark::State& state, const char* pattern,
                                 const std::string (&subjects)[4], uint64_t matching) {
    auto program = compile_pattern(pattern, 0);
    Backtracker kept(program, StepBudget{});
    uint64_t matches = 0;
    for (auto _ : state) {
        for (const std::string& subject : subjects) {
            kept.restart(StepBudget{});
            const ByteInput in{reinterpret_cast<const uint8_t*>(subject.data()),
                               static_cast<uint32_t>(subject.size()), false};
            matches += regex_search_bytes(kept, in, 0, false).matched;
        }
    }
    if (matches != static_cast<uint64_t>(state.iterations()) * matching)
        state.SkipWithError("another number of subjects matched");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 4);
}

// Many short searches on one kept matcher, as a script's test() in a loop
// gives: the URL pattern's eleven groups, each search restarted for the same
// program, most of them failing at their first start position.
void BM_KeptMatcherShortSearches(benchmark::State& state) {
    const std::string subjects[4] = {"uggc://jjj.pbz/", "n=1&o=2", "ybtva.cuc#gbcx", "#"};
    search_four_on_kept_matcher(
        state, "^(((\\w+):\\/\\/)([^\\/:]*)(:(\\d+))?)?([^#?]*)(\\?([^#]*))?(#(.*))?x$", subjects,
        1);
}
BENCHMARK(BM_KeptMatcherShortSearches)->Unit(benchmark::kNanosecond);

// Short searches whose start positions come from the first-unit table (a
// class of first units, no sole unit): most of each subject is passed over
// before the one position that can begin a match.
void BM_FirstUnitTableShortSubjects(benchmark::State& state) {
    const std::string subjects[4] = {"ybtva.cuc?n=1&o=2q7", "jjj.snprobbx.pbz/k42", "abcdefgz1",
                                     "uggc://jjj.pbz/ybtva.cuc#gbc"};
    search_four_on_kept_matcher(state, "[qxz]\\d+", subjects, 2);
}
BENCHMARK(BM_FirstUnitTableShortSubjects)->Unit(benchmark::kNanosecond);

// Short searches made mostly of short greedy loops over classes with code
// points past ASCII (the pieces of a query string): each loop is one scan
// of a few units, so the scan's call and set-up weigh as much as its reads.
void BM_ShortBracketLoops(benchmark::State& state) {
    const std::string subjects[4] = {"n=1&o=22&", "xrl=inyhr&cntr=3&", "d=&", "ybtva.cuc"};
    search_four_on_kept_matcher(state, "[^=&]+=[^&]*&[^=&]*", subjects, 3);
}
BENCHMARK(BM_ShortBracketLoops)->Unit(benchmark::kNanosecond);

// One kept matcher taken by a different program for each short search, as a
// script that tries many RegExps on one string in turn gives: each reset
// switches programs of different loop and group counts, and the matches
// leave their records dirty.
void BM_KeptMatcherSwitchingPrograms(benchmark::State& state) {
    const char* const patterns[] = {"(a)(b)?c",        "x",           "(?:(\\d+)|q)+z",
                                    "^(\\w+)=(\\w*)$", "b(?:c|d){2}", "(?:(a)|(b)|(c))*$"};
    std::vector<std::shared_ptr<const RegexProgram>> programs;
    for (const char* pattern : patterns) programs.push_back(compile_pattern(pattern, 0));
    const std::string subject = "abc=bcd";
    const ByteInput in{reinterpret_cast<const uint8_t*>(subject.data()),
                       static_cast<uint32_t>(subject.size()), false};
    Backtracker kept(programs.back(), StepBudget{});
    uint64_t matches = 0;
    for (auto _ : state) {
        for (const auto& program : programs) {
            kept.reset(*program, StepBudget{});
            matches += regex_search_bytes(kept, in, 0, false).matched;
        }
    }
    if (matches != static_cast<uint64_t>(state.iterations()) * 4)
        state.SkipWithError("four programs in six should match");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(programs.size()));
}
BENCHMARK(BM_KeptMatcherSwitchingPrograms)->Unit(benchmark::kNanosecond);

// Lookaheads with groups inside, tried at every word of a short subject: each
// nested run saves the groups its body may set and puts them back on failure.
void BM_LookaheadsWithGroups(benchmark::State& state) {
    auto program = compile_pattern("\\b(\\w)(?=(\\w)(\\d))(?!(\\w)\\4)", 0);
    const std::string subject = "ab1 cd2 ee3 xy4 zz5 q6 rs7 tu8";
    const ByteInput in{reinterpret_cast<const uint8_t*>(subject.data()),
                       static_cast<uint32_t>(subject.size()), false};
    Backtracker kept(program, StepBudget{});
    uint64_t found = 0;
    for (auto _ : state) {
        for (uint32_t start = 0; start < in.length; start += 4) {
            kept.restart(StepBudget{});
            const SearchResult r = regex_search_bytes(kept, in, start, false);
            found += r.matched ? r.start : 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 8);
}
BENCHMARK(BM_LookaheadsWithGroups)->Unit(benchmark::kNanosecond);

}  // namespace
}  // namespace korva::regex_engine
