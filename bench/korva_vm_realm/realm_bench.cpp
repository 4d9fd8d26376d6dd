// Realm creation: every engine instance of a widget builds one realm with
// all its intrinsics and global bindings, so its cost is paid per widget.
#include <benchmark/benchmark.h>

#include "bench/peak_bytes.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace {

using namespace korva;

// A fresh agent and its first realm, with the heap bytes that creation
// holds at its peak.
void BM_CreateFirstRealm(benchmark::State& state) {
    bench::PeakBytes peak;
    double bytes = 0;
    for (auto _ : state) {
        peak.start();
        Agent agent;
        install_object_model(agent);
        benchmark::DoNotOptimize(create_realm(agent));
        bytes = peak.peak();
    }
    state.counters["peak_bytes"] = bytes;
}
BENCHMARK(BM_CreateFirstRealm)->Unit(benchmark::kMicrosecond);

// Further realms of one agent (the well-known symbols exist already).
void BM_CreateFurtherRealm(benchmark::State& state) {
    Agent agent;
    install_object_model(agent);
    create_realm(agent);
    for (auto _ : state) {
        benchmark::DoNotOptimize(create_realm(agent));
        state.PauseTiming();
        // Keep below the root limit: free every root but the first.
        for (uint32_t root = 1; root < agent.realm_roots.size(); ++root)
            if (agent.realm_roots[root] != 0) unroot_realm(agent, root);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateFurtherRealm)->Unit(benchmark::kMicrosecond);

}  // namespace
