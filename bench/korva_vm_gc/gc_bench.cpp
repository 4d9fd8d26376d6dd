// The collector: index rewriting through a compaction map, and full
// collections over heaps of numbers, strings, objects (also with tables of
// property descriptors), mixed kinds and trees.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <algorithm>
#include <random>
#include <string>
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
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"

namespace {

// Roots `chain`, times one full collection of the agent's heap and drops the
// agent; the timing is paused outside the collection.
void time_collection(benchmark::State& state, std::unique_ptr<korva::Agent>& agent,
                     korva::Value chain) {
    korva::GlobalValue::make(*agent, chain);
    state.ResumeTiming();
    benchmark::DoNotOptimize(korva::heap_gc::collect_and_resize(agent->gc()));
    state.PauseTiming();
    agent.reset();
    state.ResumeTiming();
}

// The odd steps' objects form a chain from one root: step i's object takes
// the chain so far under `key` and becomes its head.
void link_odd_step(korva::Agent& agent, uint32_t i, uint32_t o, korva::Value object,
                   korva::PropertyKey key, korva::Value& chain) {
    if (i % 2 == 0) return;
    (void)korva::PropertyStorage::push(agent, o, object, key, chain, {});
    chain = object;
}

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
        time_collection(state, agent, chain);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_full_collection)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Cycles of short-lived doubles in one agent, as a numeric loop makes them:
// each cycle makes n heap numbers that all die, and a full collection ends
// it. The numbers' room is what comes and goes here: shrunk at every
// collection, it grows back through fresh memory in the next cycle (on
// 32-bit systems a new mapping past half a megabyte).
void BM_number_cycles(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    auto agent = std::make_unique<korva::Agent>();
    for (auto _ : state) {
        for (uint32_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(korva::Number::from_f64(*agent, double(i) + 0.1));
        benchmark::DoNotOptimize(korva::heap_gc::collect_and_resize(agent->gc()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_number_cycles)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Cycles of a fluid solver's grids: six arrays of n heap numbers each from
// one root (past 4,096 elements each keeps a storage of its own). Each
// cycle stores a new number over every element, as a relaxation step boxes
// its results, then again over two elements of three, so that survivors
// and garbage lie mixed, and a full collection ends it: it marks the
// grids' numbers and moves them down over the garbage of the cycle.
void BM_grid_number_cycles(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    auto agent = std::make_unique<korva::Agent>();
    korva::RootScope scope(*agent);
    std::vector<korva::Value> grids;
    for (int g = 0; g < 6; ++g) {
        std::vector<korva::Value> cells;
        for (uint32_t i = 0; i < n; ++i) cells.push_back(korva::Number::from_f64(*agent, i + 0.1));
        grids.push_back(korva::create_array_from_list(*agent, cells));
    }
    const korva::ScopedValue root =
        korva::ScopedValue::scope(*agent, korva::create_array_from_list(*agent, grids));
    double step = 0;
    for (auto _ : state) {
        step += 1;
        for (uint32_t pass = 0; pass < 2; ++pass) {
            for (korva::Value grid :
                 korva::Array::stored_elements(*agent, root.get(*agent).heap_index())) {
                const std::span<korva::Value> cells =
                    korva::Array::stored_elements(*agent, grid.heap_index());
                for (size_t i = 0; i < cells.size(); ++i)
                    if (pass == 0 || i % 3 != 0)
                        cells[i] = korva::Number::from_f64(
                            *agent, korva::Number::to_f64(*agent, cells[i]) * 0.5 + step);
            }
        }
        benchmark::DoNotOptimize(korva::heap_gc::collect_and_resize(agent->gc()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 6 * state.range(0));
}
BENCHMARK(BM_grid_number_cycles)->Arg(16'900)->Unit(benchmark::kMillisecond);

// Cycles of short-lived strings beside a few that live on, as a text-heavy
// loop makes them: each cycle makes n heap strings that all die, and a full
// collection ends it. The string records' room is what the rule for a
// compacted vector decides: kept for the next cycle, or cut to the
// survivors and grown back through a copy at every doubling.
void BM_refilled_string_cycles(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    auto agent = std::make_unique<korva::Agent>();
    korva::RootScope scope(*agent);
    std::vector<korva::Value> kept;
    for (uint32_t i = 0; i < 100; ++i)
        kept.push_back(korva::String::from_str(*agent, "a string that stays " + std::to_string(i)));
    const korva::ScopedValue root =
        korva::ScopedValue::scope(*agent, korva::create_array_from_list(*agent, kept));
    uint64_t made = 0;
    for (auto _ : state) {
        for (uint32_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(
                korva::String::from_str(*agent, "a passing string " + std::to_string(made++)));
        benchmark::DoNotOptimize(korva::heap_gc::collect_and_resize(agent->gc()));
    }
    benchmark::DoNotOptimize(root.get(*agent));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_refilled_string_cycles)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A full collection over n heap strings, all but every k-th kept in an array
// from one root. With half of them dying (k = 2) the survivors move down and
// the intern table is made again for them; with one in sixteen dying the
// table keeps its size and its entries are renumbered where they stand.
void BM_string_collection(benchmark::State& state) {
    uint32_t n = uint32_t(state.range(0));
    uint32_t k = uint32_t(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto agent = std::make_unique<korva::Agent>();
        std::vector<korva::Value> kept;
        for (uint32_t i = 0; i < n; ++i) {
            korva::Value s =
                korva::String::from_str(*agent, "a string of text " + std::to_string(i));
            if (i % k) kept.push_back(s);
        }
        time_collection(state, agent, korva::create_array_from_list(*agent, kept));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_string_collection)
    ->Args({100'000, 2})
    ->Args({1'000'000, 2})
    ->Args({100'000, 16})
    ->Args({1'000'000, 16})
    ->Unit(benchmark::kMillisecond);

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
            (void)korva::PropertyStorage::push(*agent, o, object, value_key,
                                               korva::Number::from_f64(*agent, i + 0.5), {});
            link_odd_step(*agent, i, o, object, link_key, chain);
        }
        time_collection(state, agent, chain);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_object_collection)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A full collection over n ordinary objects, each with p non-enumerable
// properties (4: each storage keeps a list of descriptors; 12, more than a
// list holds: a table) and, for the odd ones, a link to the previous odd
// object: the odd chain survives from one root and its storages move past
// the even ones, which die.
void BM_descriptor_collection(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    const uint32_t p = uint32_t(state.range(1));
    std::vector<korva::PropertyKey> keys;
    for (uint32_t k = 0; k < p; ++k)
        keys.push_back(korva::PropertyKey{korva::Value::small_string("k" + std::to_string(k))});
    const korva::PropertyKey link_key{korva::Value::small_string("next")};
    const korva::ElementDescriptor hidden{2};
    for (auto _ : state) {
        state.PauseTiming();
        auto agent = std::make_unique<korva::Agent>();
        korva::Value chain = korva::Value::null();
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t o = korva::create_empty_object(*agent, korva::kNoObject);
            korva::Value object = korva::OrdinaryObject::value_of(o);
            for (uint32_t k = 0; k < p; ++k)
                (void)korva::PropertyStorage::push(*agent, o, object, keys[k],
                                                   korva::Value::integer(k), hidden);
            link_odd_step(*agent, i, o, object, link_key, chain);
        }
        time_collection(state, agent, chain);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_descriptor_collection)
    ->Args({10'000, 4})
    ->Args({10'000, 12})
    ->Args({100'000, 4})
    ->Args({100'000, 12})
    ->Unit(benchmark::kMillisecond);

// A full collection over a mixed heap of about n items: per step an
// ordinary object, a string, a heap number, an array of both, an error
// whose message is the string and, every eighth step, a Map of the number to
// the string (with the element storage and shapes they need). The odd
// steps' objects form a chain from one root and hold their step's items;
// the even steps' items die.
void BM_mixed_collection(benchmark::State& state) {
    const uint32_t steps = uint32_t(state.range(0)) / 5;
    const korva::PropertyKey array_key{korva::Value::small_string("a")};
    const korva::PropertyKey error_key{korva::Value::small_string("e")};
    const korva::PropertyKey map_key{korva::Value::small_string("m")};
    const korva::PropertyKey link_key{korva::Value::small_string("next")};
    for (auto _ : state) {
        state.PauseTiming();
        auto agent = std::make_unique<korva::Agent>();
        korva::Value chain = korva::Value::null();
        for (uint32_t i = 0; i < steps; ++i) {
            const uint32_t o = korva::create_empty_object(*agent, korva::kNoObject);
            const korva::Value object = korva::OrdinaryObject::value_of(o);
            const korva::Value text =
                korva::String::from_str(*agent, "mixed heap text " + std::to_string(i));
            const korva::Value number = korva::Number::from_f64(*agent, i + 0.5);
            const std::vector<korva::Value> elements = {text, number};
            korva::ElementsVector storage{2, 1, korva::smallest_class(2), 1};
            storage.index = *agent->heap.elements.push_values(storage.cls, elements, std::nullopt);
            const korva::Value array =
                korva::Array::value_of(korva::Array::allocate(*agent, storage, 0));
            korva::ErrorHeapData e;
            e.message = text;
            (void)korva::PropertyStorage::push(*agent, o, object, array_key, array, {});
            (void)korva::PropertyStorage::push(*agent, o, object, error_key,
                                               korva::create_error(*agent, e), {});
            if (i % 8 == 0) {
                korva::MapIndex map = korva::map_create(*agent);
                korva::map_set_entry(*agent, map, number, text);
                (void)korva::PropertyStorage::push(
                    *agent, o, object, map_key, korva::Value::heap(korva::Tag::Map, map.one_based),
                    {});
            }
            link_odd_step(*agent, i, o, object, link_key, chain);
        }
        time_collection(state, agent, chain);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_mixed_collection)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A full collection over two binary trees of ordinary objects made node by
// node in turns, as a splay tree's payloads are: inner nodes hold "left"
// and "right", leaves an array of ten integers and a string shared by the
// leaves of one tree. One tree is rooted and survives, the other dies; the
// argument is the leaf count of each, so each tree has about 3.5 records
// (object, storage, array, element storage) per leaf.
void BM_tree_collection(benchmark::State& state) {
    const uint32_t leaves = uint32_t(state.range(0));
    const korva::PropertyKey left_key{korva::Value::small_string("left")};
    const korva::PropertyKey right_key{korva::Value::small_string("right")};
    const korva::PropertyKey array_key{korva::Value::small_string("array")};
    const korva::PropertyKey string_key{korva::Value::small_string("string")};
    for (auto _ : state) {
        state.PauseTiming();
        auto agent = std::make_unique<korva::Agent>();
        const korva::Value texts[2] = {
            korva::String::from_str(*agent, "String for key of the live tree"),
            korva::String::from_str(*agent, "String for key of the dead tree")};
        auto node = [&](korva::PropertyKey a, korva::Value va, korva::PropertyKey b,
                        korva::Value vb) {
            const uint32_t o = korva::create_empty_object(*agent, korva::kNoObject);
            const korva::Value object = korva::OrdinaryObject::value_of(o);
            (void)korva::PropertyStorage::push(*agent, o, object, a, va, {});
            (void)korva::PropertyStorage::push(*agent, o, object, b, vb, {});
            return object;
        };
        auto leaf = [&](korva::Value text) {
            std::vector<korva::Value> elements;
            for (int64_t k = 0; k < 10; ++k) elements.push_back(korva::Value::integer(k));
            korva::ElementsVector storage{10, 1, korva::smallest_class(10), 1};
            storage.index = *agent->heap.elements.push_values(storage.cls, elements, std::nullopt);
            const korva::Value array =
                korva::Array::value_of(korva::Array::allocate(*agent, storage, 0));
            return node(array_key, array, string_key, text);
        };
        // Each level pairs up the nodes below it, for both trees in turns.
        std::vector<korva::Value> level[2];
        for (uint32_t i = 0; i < leaves; ++i)
            for (int t = 0; t < 2; ++t) level[t].push_back(leaf(texts[t]));
        while (level[0].size() > 1) {
            std::vector<korva::Value> up[2];
            for (size_t i = 0; i + 1 < level[0].size(); i += 2)
                for (int t = 0; t < 2; ++t)
                    up[t].push_back(node(left_key, level[t][i], right_key, level[t][i + 1]));
            level[0] = std::move(up[0]);
            level[1] = std::move(up[1]);
        }
        time_collection(state, agent, level[0][0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_tree_collection)->Arg(1 << 14)->Arg(1 << 17)->Unit(benchmark::kMillisecond);

}  // namespace
