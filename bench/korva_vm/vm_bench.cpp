// Number encoding and string building costs. The counters report heap
// allocations made by the measured code (through the global operator new,
// counted here) per operation.
// The replacement operators below pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "korva/korva_vm/base/hashing.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/wtf8/text_buffer.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<uint64_t> g_allocated_bytes{0};
}  // namespace

void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocated_bytes.fetch_add(size, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    g_allocated_bytes.fetch_add(size, std::memory_order_relaxed);
    size_t a = size_t(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
    std::free(p);
}

namespace {

using namespace korva;

struct AllocationWindow {
    uint64_t calls = g_allocations.load();
    uint64_t bytes = g_allocated_bytes.load();
    void report(benchmark::State& state, double per) {
        state.counters["allocs_per_op"] = double(g_allocations.load() - calls) / per;
        state.counters["alloc_bytes_per_op"] = double(g_allocated_bytes.load() - bytes) / per;
    }
};

void BM_FromF64Integer(benchmark::State& state) {
    Agent agent;
    AllocationWindow window;
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Number::from_f64(agent, x));
        x += 1;
    }
    window.report(state, double(state.iterations()));
}
BENCHMARK(BM_FromF64Integer);

void BM_FromF64SmallFloat(benchmark::State& state) {
    Agent agent;
    AllocationWindow window;
    double x = 0.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Number::from_f64(agent, x));
        x += 1;
    }
    window.report(state, double(state.iterations()));
}
BENCHMARK(BM_FromF64SmallFloat);

void BM_ReadInteger(benchmark::State& state) {
    Agent agent;
    Value v = Number::from_f64(agent, 123456789.0);
    AllocationWindow window;
    for (auto _ : state) benchmark::DoNotOptimize(Number::to_f64(agent, v));
    window.report(state, double(state.iterations()));
}
BENCHMARK(BM_ReadInteger);

// Heap numbers for contrast: one push each, amortised vector growth.
void BM_FromF64HeapNumber(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Agent agent;
        AllocationWindow window;
        state.ResumeTiming();
        double x = 0.1;
        for (int64_t i = 0; i < state.range(0); ++i, x += 1)
            benchmark::DoNotOptimize(Number::from_f64(agent, x));
        window.report(state, double(state.range(0)));
    }
}
BENCHMARK(BM_FromF64HeapNumber)->Arg(1'000'000);

// Interning n distinct 16-byte texts: bytes allocated per string stay
// constant as n grows.
void BM_InternStrings(benchmark::State& state) {
    const int64_t n = state.range(0);
    std::string text = "interned-0000000";
    for (auto _ : state) {
        state.PauseTiming();
        Agent agent;
        AllocationWindow window;
        state.ResumeTiming();
        for (int64_t i = 0; i < n; ++i) {
            for (int64_t k = i, pos = 15; pos >= 9; --pos, k /= 10) text[pos] = char('0' + k % 10);
            benchmark::DoNotOptimize(String::from_str(agent, text));
        }
        window.report(state, double(n));
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_InternStrings)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Complexity(benchmark::oN);

// The content hash of a text of n bytes (a capture, a short key, a replace
// result, a long text): bytes hashed per second.
void BM_StringContentHash(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::string text(n, ' ');
    for (size_t i = 0; i < n; ++i) text[i] = char(32 + (i * 7) % 90);
    const StringHasher hasher(random_u64());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    uint64_t state_word = 0;
    for (auto _ : state) {
        state_word = hasher.hash(state_word, bytes, n);
        benchmark::DoNotOptimize(state_word);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_StringContentHash)->Arg(12)->Arg(35)->Arg(470)->Arg(4096);

// K^n for the joined hash of a concatenation whose right part is n bytes
// long: a short text's, a longer short string's, a long text's.
void BM_StringHashPower(benchmark::State& state) {
    const StringHasher hasher(random_u64());
    uint64_t n = uint64_t(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(hasher.power(n));
    }
}
BENCHMARK(BM_StringHashPower)->Arg(40)->Arg(200)->Arg(4096);

// Small strings of 1 to 7 bytes made from text (captures, substrings, the
// pieces of a split): one value a length, from a buffer.
void BM_SmallStringFromText(benchmark::State& state) {
    const uint8_t text[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};
    for (auto _ : state) {
        for (uint32_t length = 1; length <= korva::kSmallStringMax; ++length) {
            benchmark::DoNotOptimize(text);
            benchmark::DoNotOptimize(korva::Value::small_string(text, length));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * korva::kSmallStringMax);
}
BENCHMARK(BM_SmallStringFromText);

// The UTF-16 length of small strings (a `length` read, a substring's
// bounds): the seven ASCII lengths, or (mixed = 1) seven texts with a
// two-byte character.
void BM_SmallStringUtf16Length(benchmark::State& state) {
    Agent agent;
    const bool mixed = state.range(0) != 0;
    Value values[kSmallStringMax];
    for (uint32_t length = 1; length <= kSmallStringMax; ++length) {
        std::string text(length, 'a');
        if (mixed && length >= 2) text.replace(length - 2, 2, "\xC3\xA9");
        values[length - 1] = Value::small_string(text);
    }
    for (auto _ : state) {
        for (Value v : values) {
            benchmark::DoNotOptimize(v);
            benchmark::DoNotOptimize(string_utf16_len(agent, v));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSmallStringMax);
}
BENCHMARK(BM_SmallStringUtf16Length)->Arg(0)->Arg(1);

// The UTF-16 length of a text of n bytes (a concatenation's operand): all
// ASCII, or with a two-byte character among every 16 bytes (mixed = 1).
void BM_Utf16Length(benchmark::State& state) {
    const size_t n = size_t(state.range(0));
    std::string text(n, ' ');
    for (size_t i = 0; i < n; ++i) text[i] = char(32 + (i * 7) % 90);
    if (state.range(1) != 0) {
        for (size_t i = 5; i + 1 < n; i += 16) {
            text[i] = char(0xC3);
            text[i + 1] = char(0xA9);
        }
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(korva::wtf8::utf16_length(bytes, uint32_t(n)));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_Utf16Length)->Args({35, 0})->Args({470, 0})->Args({4096, 0})->Args({4096, 1});

// s = s + chunk (append) or s = chunk + s (prepend), n times, from a long
// start: the store takes only the added bytes, so the cost per step does not
// grow with the string.
void concat_loop(benchmark::State& state, bool prepend) {
    const int64_t n = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        Agent agent;
        Value s = String::concat(agent, String::from_str(agent, std::string(128, 'a')),
                                 String::from_str(agent, std::string(128, 'b')));
        Value chunk = Value::small_string("0123456");
        AllocationWindow window;
        state.ResumeTiming();
        for (int64_t i = 0; i < n; ++i) {
            s = prepend ? String::concat(agent, chunk, s) : String::concat(agent, s, chunk);
        }
        window.report(state, double(n));
        benchmark::DoNotOptimize(s);
    }
    state.SetComplexityN(n);
}
void BM_ConcatAppend(benchmark::State& state) {
    concat_loop(state, false);
}
void BM_ConcatPrepend(benchmark::State& state) {
    concat_loop(state, true);
}
BENCHMARK(BM_ConcatAppend)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ConcatPrepend)
    ->RangeMultiplier(10)
    ->Range(10'000, 1'000'000)
    ->Complexity(benchmark::oN);

}  // namespace
