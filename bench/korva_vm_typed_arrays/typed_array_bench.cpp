// The typed-array kernels on a million elements: the default numeric sort
// of Float64 and Int32 arrays (each iteration first copies the scrambled
// elements back in, one block copy), and set between arrays of several
// pairs of kinds.
#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "korva/korva_vm/builtins/typed_array_kernels.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace korva {
namespace {

// Times two engine kernels directly, with no script in between. An Arrays object owns an agent
// with one realm and turns raw bytes into typed arrays on its heap, while scrambled makes those
// bytes from a fixed formula, so repeated runs see the same input. The sort and set templates
// build their arrays before the timed loop and report elements per second. The C++ element type
// and the Tag passed with it must agree in layout, because the bytes go into the buffer
// unconverted.
constexpr uint32_t kElements = 1000000;

struct Arrays {
    Agent agent;
    Arrays() {
        install_object_model(agent);
        ExecutionContext context;
        context.realm = create_realm(agent);
        agent.execution_context_stack.push_back(context);
    }
    Value make(Tag kind, const std::vector<uint8_t>& raw) {
        ArrayBufferRecord b;
        b.byte_length = uint32_t(raw.size());
        b.data = raw;
        const uint32_t buffer = create_array_buffer(agent, std::move(b));
        // The record is pushed empty and gets its buffer and length from the next call, so the
        // value is not ready for use between the two.
        const Value v =
            Value::heap(kind, agent.heap.exotics.typed_arrays.push(TypedArrayRecord{}).one_based);
        // The length is counted in elements: 8,000,000 bytes of Float64 data give 8,000,000 / 8 =
        // 1,000,000.
        typed_array_set_buffer_and_lengths(agent, v, buffer, 0,
                                           uint32_t(raw.size() / typed_array_element_width(kind)));
        return v;
    }
};

template <class T>
std::vector<uint8_t> scrambled(double scale) {
    std::vector<uint8_t> raw(size_t(kElements) * sizeof(T));
    for (uint32_t i = 0; i < kElements; ++i) {
        // 7919 and 1000003 share no factor, so the remainders are all different. The product
        // outgrows 32 bits (999999 * 7919 is about 7.9 billion), hence the 64-bit step. With
        // int32_t and scale 1, i = 1 gives 7919 - 400000 = -392081.
        const T v = T(double((uint64_t(i) * 7919) % 1000003) * scale - 400000 * scale);
        std::memcpy(raw.data() + size_t(i) * sizeof(T), &v, sizeof(T));
    }
    return raw;
}

template <class T>
void sort_default(benchmark::State& state, Tag kind, double scale) {
    Arrays a;
    const std::vector<uint8_t> raw = scrambled<T>(scale);
    const Value array = a.make(kind, raw);
    for (auto _ : state) {
        // Without this copy, iterations after the first would sort an array that is already in
        // order.
        std::memcpy(typed_array_slice(a.agent, array).data, raw.data(), raw.size());
        typed_array_sort_default(a.agent, array, kElements);
        benchmark::DoNotOptimize(typed_array_slice(a.agent, array).data[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}

void BM_DefaultSortFloat64(benchmark::State& state) {
    sort_default<double>(state, Tag::Float64Array, 0.37);
}
void BM_DefaultSortInt32(benchmark::State& state) {
    sort_default<int32_t>(state, Tag::Int32Array, 1);
}

template <class S>
void set_between(benchmark::State& state, Tag source_kind, Tag target_kind) {
    Arrays a;
    const Value source = a.make(source_kind, scrambled<S>(1));
    // The target is sized by its own element width: Int16 to Float64 reads 2,000,000 bytes and
    // fills 8,000,000.
    const Value target =
        a.make(target_kind,
               std::vector<uint8_t>(size_t(kElements) * typed_array_element_width(target_kind)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            typed_array_set_from_typed_array(a.agent, target, 0, source, kElements));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kElements);
}

void BM_SetInt16FromInt16(benchmark::State& state) {
    set_between<int16_t>(state, Tag::Int16Array, Tag::Int16Array);
}
void BM_SetFloat64FromInt16(benchmark::State& state) {
    set_between<int16_t>(state, Tag::Int16Array, Tag::Float64Array);
}
// The source values are distinct whole numbers, so at most 256 of them lie in 0 to 255 and nearly
// all need clamping.
void BM_SetUint8ClampedFromFloat64(benchmark::State& state) {
    set_between<double>(state, Tag::Float64Array, Tag::Uint8ClampedArray);
}
void BM_SetInt8FromFloat64(benchmark::State& state) {
    set_between<double>(state, Tag::Float64Array, Tag::Int8Array);
}
// Source magnitudes stay at or below 600002, under 2^24, so a float holds each one exactly.
void BM_SetFloat32FromInt32(benchmark::State& state) {
    set_between<int32_t>(state, Tag::Int32Array, Tag::Float32Array);
}

BENCHMARK(BM_DefaultSortFloat64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultSortInt32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetInt16FromInt16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetFloat64FromInt16)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetUint8ClampedFromFloat64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetInt8FromFloat64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetFloat32FromInt32)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korva
