// Loading a large script: the parser's real-world test scripts joined into
// one text of about 2 MB (each script in a block of its own), compiled as a
// classic script in a real realm, each iteration in a fresh engine. Reports
// the time of the compile and the heap bytes held at its peak (the engine's
// own allocations and every copy of the text), once for a text the caller
// lends (the script keeps a copy) and once for a text handed over. Then a
// script of many functions that calls few of them, compiled and run.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "bench/js_corpus.h"
#include "korva/korva_meter/meter.h"
#include "korva/korva_vm/script/script.h"
#include "tools/korva_shell/shell_host.h"

namespace {

using korva_meter::MeterSlot;

// Runs `step` (agent, realm) once per iteration in a fresh engine, timing
// it alone, and reports the heap bytes held at its peak. `prepare` runs
// first, untimed, and answers the bytes it holds that the peak does not
// count.
template <class Prepare, class Step>
void in_fresh_engines(benchmark::State& state, size_t source_bytes, Prepare prepare, Step step) {
    const MeterSlot slot = MeterSlot::current_cell() ? *MeterSlot::current_cell() : MeterSlot{};
    double peak_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<korva::shell::ShellHost> host(std::in_place, [](std::string_view) {});
        const uint32_t realm = host->create_shell_realm();
        const uint32_t before = MeterSlot::usage(slot) - prepare();
        MeterSlot::reset_peak(slot);
        state.ResumeTiming();
        const bool done = step(host->agent(), realm);
        state.PauseTiming();
        if (!done) {
            state.SkipWithError("the script failed");
            return;
        }
        peak_bytes = double(MeterSlot::peak(slot) - before);
        host.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * source_bytes));
    state.counters["peak_bytes"] = peak_bytes;
    state.counters["source_bytes"] = double(source_bytes);
}

void run_load(benchmark::State& state, bool hand_over) {
    const std::string text = bench::load_js_corpus("{\n", "\n}\n");
    if (text.empty()) {
        state.SkipWithError("korva/js_parser/tests/corpus is missing");
        return;
    }
    // The caller's text counts in both: lent, it stays beside the copy.
    std::string lent;
    std::shared_ptr<const std::string> owned;
    in_fresh_engines(
        state, text.size(),
        [&] {
            if (hand_over)
                owned = std::make_shared<const std::string>(text);
            else
                lent = text;
            return uint32_t(text.size());
        },
        [&](korva::Agent& agent, uint32_t realm) {
            auto compiled = hand_over
                                ? korva::script::compile_script(agent, std::move(owned), realm)
                                : korva::script::compile_script(agent, lent, realm);
            return compiled.has_value();
        });
}

void BM_LoadScriptFromLentText(benchmark::State& state) {
    run_load(state, false);
}
void BM_LoadScriptFromHandedText(benchmark::State& state) {
    run_load(state, true);
}

// A library-shaped script: 6,000 functions in one namespace closure (each
// with a loop, an object literal, a nested closure and a method), of which
// one in thirty runs. Each iteration compiles and runs it in a fresh engine;
// peak_bytes as above.
std::string many_functions_text() {
    std::string text = "var lib = {}; (function (lib) {\n";
    for (int i = 0; i < 6000; ++i) {
        const std::string n = std::to_string(i);
        text += "function f" + n + "(a, b) { var o = { k: a, s: 'text " + n +
                "', m() { return this.k + b; } }; for (var i = 0; i < b; i++) o.k += i; "
                "var g = function (x) { return x * " +
                n + " + o.m(); }; return g(a) + o.s.length; }\nlib.f" + n + " = f" + n + ";\n";
    }
    text +=
        "})(lib);\nvar total = 0;\n"
        "for (var i = 0; i < 6000; i += 30) total += lib['f' + i](i, 3);\n";
    return text;
}

void BM_LoadScriptCallingFewOfItsFunctions(benchmark::State& state) {
    const std::string text = many_functions_text();
    in_fresh_engines(
        state, text.size(), [] { return 0u; },
        [&](korva::Agent& agent, uint32_t realm) {
            return korva::script::run_script(agent, realm, text).has_value();
        });
}

BENCHMARK(BM_LoadScriptFromLentText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScriptFromHandedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScriptCallingFewOfItsFunctions)->Unit(benchmark::kMillisecond);

}  // namespace
