// The peak heap bytes of the Octane splay benchmark run through the
// engine's shell host with the collector installed: a tree of 8,000 nodes
// whose payloads are replaced at every step, so what the collector frees
// and compacts bounds the peak.
#include "mw_paths.h"
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench/peak_bytes.h"
#include "korva/korva_vm/script/script.h"
#include "tools/korva_shell/shell_host.h"

namespace {

std::string read_octane(const char* name) {
    std::ifstream in(std::string(MW_SOURCE_DIR "/../shared/bench/octane/") + name,
                     std::ios::binary);
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The benchmark's clock is a counter, so that the run does not depend on
// the Date builtins; splay only records latency samples with it.
constexpr const char* kClock =
    "var performance = { now: (function () { var t = 0; return function () { return t += 0.01; }; "
    "})() };";

void BM_splay_peak_bytes(benchmark::State& state) {
    const std::string base = read_octane("base.js");
    const std::string splay = read_octane("splay.js");
    if (base.empty() || splay.empty()) {
        state.SkipWithError("no Octane files in shared/bench/octane");
        return;
    }
    const std::string driver =
        "var suite = BenchmarkSuite.suites[BenchmarkSuite.suites.length - 1];"
        "for (var i = 0; i < suite.benchmarks.length; i++) { var b = suite.benchmarks[i]; "
        "b.Setup();"
        "for (var r = 0; r < " +
        std::to_string(state.range(0)) + "; r++) b.run(); b.TearDown(); }";
    bench::PeakBytes peak;
    double bytes = 0;
    for (auto _ : state) {
        peak.start();
        korva::shell::ShellHost host([](std::string_view) {});
        const uint32_t realm = host.create_shell_realm();
        for (const std::string* source : {&base, &splay, &driver}) {
            const std::string text = source == &base ? std::string(kClock) + "\n" + base : *source;
            if (!korva::script::run_script(host.agent(), realm, text)) {
                state.SkipWithError("the splay benchmark threw");
                return;
            }
        }
        bytes = peak.peak();
    }
    state.counters["peak_bytes"] = bytes;
}
BENCHMARK(BM_splay_peak_bytes)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
