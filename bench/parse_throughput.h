#pragma once
// One parse benchmark body: parses `text` as `type` each iteration and
// reports MB/s and the metered bytes the result holds per source byte
// (every allocation of the program goes through the metered allocator).
#include <benchmark/benchmark.h>

#include <string>

#include "korva/js_parser/parser.h"
#include "korva/korva_meter/meter.h"

namespace bench {

inline void measure_parse(benchmark::State& state, const std::string& text,
                          korva::js_parser::SourceType type) {
    using namespace korva;
    using namespace korva::js_parser;
    const korva_meter::MeterSlot slot = korva_meter::claim_slot();
    korva_meter::MeterSlot::set_current(slot);
    double held = 0;
    for (auto _ : state) {
        const uint32_t before = korva_meter::MeterSlot::usage(slot);
        Arena arena;
        ParseResult result = Parser::parse(ParseRequest{{}, type, arena, text, std::nullopt});
        if (result.aborted || !result.errors.empty()) {
            state.SkipWithError("the corpus failed to parse");
            break;
        }
        held = static_cast<double>(korva_meter::MeterSlot::usage(slot) - before);
        benchmark::DoNotOptimize(result.program.body.data);
    }
    korva_meter::MeterSlot::set_current({0});
    korva_meter::release_slot(slot);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["MB"] = benchmark::Counter(
        static_cast<double>(text.size()) / 1e6 * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["metered_bytes_per_source_byte"] = held / static_cast<double>(text.size());
}

}  // namespace bench
