// Searching a 10 MB log text through the engine's search entry, the way a
// script's global match loop does: every match from the start of the text to
// its end, one search per match, the matcher built once per workload and the
// step budget of each search reset in place.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "korva/regex_engine/search.h"
#include "korva/regex_engine/tests/driver.h"

namespace korva::regex_engine {
namespace {

using namespace test;

// A deterministic log: timestamped lines of four levels, worker names,
// requests, addresses, durations, now and then a word said twice and an
// e-mail address, about 10 MB in all.
const std::string& log_text() {
    static const std::string text = [] {
        static const char* const kLevels[] = {"INFO", "DEBUG", "INFO",  "WARN",
                                              "INFO", "ERROR", "DEBUG", "INFO"};
        static const char* const kWords[] = {"request", "served",  "cache",   "lookup",  "session",
                                             "opened",  "closed",  "the",     "user",    "record",
                                             "written", "queue",   "drained", "index",   "rebuilt",
                                             "timeout", "refused", "worker",  "started", "stopped"};
        static const char* const kUsers[] = {"alice.smith", "bob", "carol-ann", "dave+logs",
                                             "eve_ops"};
        static const char* const kHosts[] = {"example.com", "mail.example.org", "corp-net.io"};
        std::string out;
        out.reserve(10'600'000);
        uint64_t state = 0x2545F4914F6CDD1Dull;
        auto next = [&](uint32_t n) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<uint32_t>(state >> 33) % n;
        };
        auto two = [&](uint32_t v) {
            out.push_back(static_cast<char>('0' + v / 10 % 10));
            out.push_back(static_cast<char>('0' + v % 10));
        };
        uint32_t seconds = 0;
        while (out.size() < 10'000'000) {
            seconds += next(3);
            out += "2026-12-";
            two(1 + seconds / 86400 % 28);
            out.push_back(' ');
            two(seconds / 3600 % 24);
            out.push_back(':');
            two(seconds / 60 % 60);
            out.push_back(':');
            two(seconds % 60);
            out.push_back('.');
            out += std::to_string(100 + next(900));
            out.push_back(' ');
            out += kLevels[next(8)];
            out += " [worker-";
            out += std::to_string(next(16));
            out += "] ";
            const uint32_t words = 4 + next(9);
            for (uint32_t w = 0; w < words; ++w) {
                const char* word = kWords[next(20)];
                out += word;
                out.push_back(' ');
                if (next(40) == 0) {
                    out += word;
                    out.push_back(' ');
                }
            }
            if (next(6) == 0) {
                out += "user=";
                out += kUsers[next(5)];
                out.push_back('@');
                out += kHosts[next(3)];
                out.push_back(' ');
            }
            out += "GET /api/v1/items/";
            out += std::to_string(next(100000));
            out += " from 10.0.";
            out += std::to_string(next(256));
            out.push_back('.');
            out += std::to_string(next(256));
            out += " took ";
            out += std::to_string(next(2000));
            out += " ms\n";
        }
        return out;
    }();
    return text;
}

void search_all(benchmark::State& state, const char* pattern, uint8_t flags) {
    std::string error;
    auto program = compile_pattern(pattern, flags, &error);
    if (!program) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string& text = log_text();
    const ByteInput in{reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<uint32_t>(text.size()), program->flags.unicode};
    Backtracker bt(program, StepBudget{});
    uint64_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        for (uint32_t pos = 0; pos <= in.length;) {
            bt.budget() = StepBudget{};
            const SearchResult r = regex_search_bytes(bt, in, pos, false);
            if (!r.matched) {
                if (bt.budget().status != BudgetStatus::Running)
                    state.SkipWithError("the search stopped");
                break;
            }
            ++matches;
            benchmark::DoNotOptimize(bt.build_match(r.start, r.end));
            pos = r.end > r.start ? r.end : r.end + 1;
        }
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

// Every ERROR or WARN line, taken apart into date, time, level, worker and
// message.
void BM_LogLines(benchmark::State& state) {
    search_all(state,
               "^(\\d{4}-\\d{2}-\\d{2}) (\\d{2}:\\d{2}:\\d{2}\\.\\d{3}) (ERROR|WARN) "
               "\\[([\\w-]+)\\] (.*)$",
               kFlagMultiline);
}
BENCHMARK(BM_LogLines)->Unit(benchmark::kMillisecond);

// The two ends of a text, as a trim of both sides runs it: a match can
// begin at the start, at a space, or at the end, so the walk between them
// needs no run at the other positions.
void BM_TrimBothEnds(benchmark::State& state) {
    search_all(state, "^\\s*|\\s*$", 0);
}
BENCHMARK(BM_TrimBothEnds)->Unit(benchmark::kMillisecond);

// A word said twice.
void BM_RepeatedWords(benchmark::State& state) {
    search_all(state, "(\\w+)\\s+\\1", 0);
}
BENCHMARK(BM_RepeatedWords)->Unit(benchmark::kMillisecond);

// Any of twenty words, in any case.
void BM_TwentyWordsIgnoringCase(benchmark::State& state) {
    search_all(state,
               "error|warning|timeout|refused|denied|failed|invalid|expired|missing|unknown|"
               "blocked|dropped|"
               "retry|panic|fatal|abort|reset|corrupt|overflow|stalled",
               kFlagIgnoreCase);
}
BENCHMARK(BM_TwentyWordsIgnoringCase)->Unit(benchmark::kMillisecond);

// E-mail addresses.
void BM_EmailAddresses(benchmark::State& state) {
    search_all(state, "[\\w.+-]+@[\\w-]+\\.[\\w.-]+", 0);
}
BENCHMARK(BM_EmailAddresses)->Unit(benchmark::kMillisecond);

// Every at-sign: a pattern whose matches begin with one character.
void BM_OneCharacter(benchmark::State& state) {
    search_all(state, "@", 0);
}
BENCHMARK(BM_OneCharacter)->Unit(benchmark::kMillisecond);

// Every at-sign or number sign: matches that begin with one of a few.
void BM_CharacterSet(benchmark::State& state) {
    search_all(state, "[@#]", 0);
}
BENCHMARK(BM_CharacterSet)->Unit(benchmark::kMillisecond);

// /(a+)+b/ on twenty-eight a: the search ends with the budget's stop.
void BM_CatastrophicStops(benchmark::State& state) {
    auto program = compile_pattern("(a+)+b", 0);
    const std::string text(28, 'a');
    const ByteInput in{reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<uint32_t>(text.size()), false};
    Backtracker bt(program, StepBudget{});
    for (auto _ : state) {
        bt.budget() = StepBudget{};
        const SearchResult r = regex_search_bytes(bt, in, 0, false);
        if (r.matched || bt.budget().status != BudgetStatus::StepsExhausted)
            state.SkipWithError("no step-budget stop");
    }
}
BENCHMARK(BM_CatastrophicStops)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace korva::regex_engine
