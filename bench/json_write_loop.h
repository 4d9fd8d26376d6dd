#pragma once
// One write benchmark body: writes `value` each iteration and reports the
// bytes written per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "sandbox/json/json.h"

namespace bench {

inline void measure_write(benchmark::State& state, const json::JsonValue& value) {
    std::string out;
    for (auto _ : state) {
        out.clear();
        json::write(value, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

}  // namespace bench
