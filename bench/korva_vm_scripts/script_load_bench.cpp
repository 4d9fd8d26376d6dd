// Loading a large script: the parser's real-world test scripts joined into
// one text of about 2 MB (each script in a block of its own), compiled as a
// classic script in a real realm, each iteration in a fresh engine. Reports
// the time of the compile and the heap bytes held at its peak (the engine's
// own allocations and every copy of the text), once for a text the caller
// lends (the script keeps a copy) and once for a text handed over.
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

void run_load(benchmark::State& state, bool hand_over) {
    const std::string text = bench::load_js_corpus("{\n", "\n}\n");
    if (text.empty()) {
        state.SkipWithError("korva/js_parser/tests/corpus is missing");
        return;
    }
    const MeterSlot slot = MeterSlot::current_cell() ? *MeterSlot::current_cell() : MeterSlot{};
    double peak_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<korva::shell::ShellHost> host(std::in_place, [](std::string_view) {});
        const uint32_t realm = host->create_shell_realm();
        // The caller's text counts in both: lent, it stays beside the copy.
        std::string lent;
        std::shared_ptr<const std::string> owned;
        if (hand_over)
            owned = std::make_shared<const std::string>(text);
        else
            lent = text;
        const uint32_t before = MeterSlot::usage(slot) - uint32_t(text.size());
        MeterSlot::reset_peak(slot);
        state.ResumeTiming();
        auto compiled = hand_over
                            ? korva::script::compile_script(host->agent(), std::move(owned), realm)
                            : korva::script::compile_script(host->agent(), lent, realm);
        state.PauseTiming();
        if (!compiled) {
            state.SkipWithError("the corpus failed to compile");
            return;
        }
        peak_bytes = double(MeterSlot::peak(slot) - before);
        host.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
    state.counters["peak_bytes"] = peak_bytes;
    state.counters["source_bytes"] = double(text.size());
}

void BM_LoadScriptFromLentText(benchmark::State& state) {
    run_load(state, false);
}
void BM_LoadScriptFromHandedText(benchmark::State& state) {
    run_load(state, true);
}
BENCHMARK(BM_LoadScriptFromLentText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScriptFromHandedText)->Unit(benchmark::kMillisecond);

}  // namespace
