// Object creation through shape transitions, property appends and
// deletions on ordinary objects.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"

namespace {

using namespace korva;

std::vector<PropertyKey> keys(uint32_t n) {
    std::vector<PropertyKey> out;
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(PropertyKey{Value::small_string("k" + std::to_string(i))});
    return out;
}

void add(Agent& agent, uint32_t o, PropertyKey k, int64_t v) {
    if (!PropertyStorage::push(agent, o, OrdinaryObject::value_of(o), k, Value::integer(v),
                               ElementDescriptor{}))
        std::abort();
}

// 10^6 objects built the same way: after the first, every added key is
// answered by the transition cache.
void BM_MillionObjectsOfOneShape(benchmark::State& state) {
    std::vector<PropertyKey> k = keys(4);
    for (auto _ : state) {
        state.PauseTiming();
        auto agent = std::make_unique<Agent>();
        uint32_t proto = create_empty_object(*agent, kNoObject);
        Value p = OrdinaryObject::value_of(proto);
        state.ResumeTiming();
        for (uint32_t i = 0; i < 1000000; ++i) {
            uint32_t o = create_empty_object(*agent, p);
            for (uint32_t j = 0; j < 4; ++j) add(*agent, o, k[j], j);
        }
        benchmark::DoNotOptimize(agent->heap.objects.size());
        state.PauseTiming();
        agent.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_MillionObjectsOfOneShape)->Unit(benchmark::kMillisecond);

// Appending n keys to one object: a walk down the transition tree, moving
// the values up a class at every power of two.
void BM_AppendProperties(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    std::vector<PropertyKey> k = keys(n);
    Agent agent;
    uint32_t proto = create_empty_object(agent, kNoObject);
    for (auto _ : state) {
        uint32_t o = create_empty_object(agent, OrdinaryObject::value_of(proto));
        for (uint32_t j = 0; j < n; ++j) add(agent, o, k[j], j);
        benchmark::DoNotOptimize(o);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendProperties)->Arg(4)->Arg(16)->Arg(64);

// Appending to an object with its own shape (in place, with the lookup
// caches kept right).
void BM_AppendToUniqueShape(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    std::vector<PropertyKey> k = keys(n);
    Agent agent;
    for (auto _ : state) {
        uint32_t o = *PropertyStorage::fill_from_entries(agent, kNoObject, nullptr, 0);
        for (uint32_t j = 0; j < n; ++j) add(agent, o, k[j], j);
        benchmark::DoNotOptimize(o);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AppendToUniqueShape)->Arg(16)->Arg(64);

// Deleting the middle key of objects that share a shape: after the first
// deletion, the rebuilt chain is found through existing transitions.
void BM_DeleteMiddleKey(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    std::vector<PropertyKey> k = keys(n);
    Agent agent;
    uint32_t proto = create_empty_object(agent, kNoObject);
    std::vector<uint32_t> objects;
    for (auto _ : state) {
        state.PauseTiming();
        objects.clear();
        for (int i = 0; i < 1000; ++i) {
            uint32_t o = create_empty_object(agent, OrdinaryObject::value_of(proto));
            for (uint32_t j = 0; j < n; ++j) add(agent, o, k[j], j);
            objects.push_back(o);
        }
        state.ResumeTiming();
        for (uint32_t o : objects)
            benchmark::DoNotOptimize(
                ordinary_delete(agent, OrdinaryObject::value_of(o), o, k[n / 2]));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DeleteMiddleKey)->Arg(4)->Arg(16);

// Deleting from objects with their own shapes: keys and values move down in
// place and the lookup caches are swept.
void BM_DeleteInPlace(benchmark::State& state) {
    const uint32_t n = 16;
    std::vector<PropertyKey> k = keys(n);
    Agent agent;
    std::vector<uint32_t> objects;
    for (auto _ : state) {
        state.PauseTiming();
        objects.clear();
        for (int i = 0; i < 1000; ++i) {
            uint32_t o = *PropertyStorage::fill_from_entries(agent, kNoObject, nullptr, 0);
            for (uint32_t j = 0; j < n; ++j) add(agent, o, k[j], j);
            objects.push_back(o);
        }
        state.ResumeTiming();
        for (uint32_t o : objects)
            benchmark::DoNotOptimize(ordinary_delete(agent, OrdinaryObject::value_of(o), o, k[3]));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DeleteInPlace);

// One object used as a first-in, first-out cache of N keys: each step
// deletes the oldest key and adds a new one, looking one up between.
void BM_ObjectUsedAsAFifoCache(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    Agent agent;
    uint32_t proto = create_empty_object(agent, kNoObject);
    uint32_t o = create_empty_object(agent, OrdinaryObject::value_of(proto));
    const Value ov = OrdinaryObject::value_of(o);
    uint32_t next = 0;
    // Names of at most seven bytes, reused past a million steps.
    auto name = [](uint32_t i) {
        return PropertyKey{Value::small_string("c" + std::to_string(i % 1000000))};
    };
    for (; next < n; ++next) add(agent, o, name(next), next);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ordinary_delete(agent, ov, o, name(next - n)));
        add(agent, o, name(next), next);
        benchmark::DoNotOptimize(OrdinaryObject::find_property(agent, o, name(next - n / 2)));
        ++next;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ObjectUsedAsAFifoCache)->Arg(64)->Arg(1000);

}  // namespace
