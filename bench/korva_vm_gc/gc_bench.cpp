// The collector: index rewriting through a compaction map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <algorithm>
#include <random>
#include <vector>

#include "korva/korva_vm/gc/heap_bits.h"

namespace {

using namespace korva::heap_bits;

// A kind of n items of which about one in `dead_one_in` died.
struct Marked {
    HeapBits bits;
    CompactionMap map;
    std::vector<uint32_t> live;
};

Marked make_marks(uint32_t n, uint32_t dead_one_in) {
    std::vector<uint32_t> lengths = {n};
    Marked m{HeapBits::allocate(lengths), {}, {}};
    std::mt19937 rng(7);
    for (uint32_t i = 1; i <= n; ++i) {
        if (rng() % dead_one_in == 0) continue;
        m.bits.test_and_set(0, i);
        m.live.push_back(i);
    }
    std::shuffle(m.live.begin(), m.live.end(), rng);
    m.map = build_compaction_map(m.bits, m.bits.ranges[0]);
    return m;
}

void BM_shift_index(benchmark::State& state) {
    Marked m = make_marks(uint32_t(state.range(0)), 4);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.map.shift_index(m.live[i]));
        if (++i == m.live.size()) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_shift_index)->Arg(1 << 10)->Arg(1 << 20);

void BM_build_compaction_map(benchmark::State& state) {
    Marked m = make_marks(uint32_t(state.range(0)), 4);
    for (auto _ : state) benchmark::DoNotOptimize(build_compaction_map(m.bits, m.bits.ranges[0]));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_build_compaction_map)->Arg(1 << 20);

}  // namespace
