// The collector: index rewriting through a compaction map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <algorithm>
#include <random>
#include <vector>

#include "korva/korva_vm/gc/heap_bits.h"
#include "korva/korva_vm/heap/properties.h"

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

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/value/number.h"

namespace {

// A full collection over n heap items: n/2 numbers and n/2 errors, of which
// the odd errors form a chain of causes from one root and survive.
void BM_full_collection(benchmark::State& state) {
    uint32_t n = uint32_t(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto agent = std::make_unique<korva::Agent>();
        korva::Value chain = korva::Value::empty();
        for (uint32_t i = 0; i < n / 2; ++i) {
            korva::Value number = korva::Number::from_f64(*agent, double(i) + 0.1);
            korva::ErrorHeapData e;
            e.cause = i % 2 ? chain : number;
            korva::Value error = korva::create_error(*agent, e);
            if (i % 2) chain = error;
        }
        korva::GlobalValue::make(*agent, chain);
        state.ResumeTiming();
        benchmark::DoNotOptimize(korva::heap_gc::collect_and_resize(agent->gc()));
        state.PauseTiming();
        agent.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_full_collection)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A full collection over n ordinary objects, each with a number property
// and, for the odd ones, a link to the previous odd object: the odd chain
// survives from one root, the even objects and their numbers die.
void BM_object_collection(benchmark::State& state) {
    uint32_t n = uint32_t(state.range(0));
    const korva::PropertyKey value_key{korva::Value::small_string("v")};
    const korva::PropertyKey link_key{korva::Value::small_string("next")};
    for (auto _ : state) {
        state.PauseTiming();
        auto agent = std::make_unique<korva::Agent>();
        korva::Value chain = korva::Value::null();
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t o = korva::create_empty_object(*agent, korva::kNoObject);
            korva::Value object = korva::OrdinaryObject::value_of(o);
            (void)korva::PropertyStorage::push(*agent, o, object, value_key, korva::Number::from_f64(*agent, i + 0.5), {});
            if (i % 2) {
                (void)korva::PropertyStorage::push(*agent, o, object, link_key, chain, {});
                chain = object;
            }
        }
        korva::GlobalValue::make(*agent, chain);
        state.ResumeTiming();
        benchmark::DoNotOptimize(korva::heap_gc::collect_and_resize(agent->gc()));
        state.PauseTiming();
        agent.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_object_collection)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
