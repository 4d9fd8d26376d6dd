// Costs of number text, the numeric operators, big-integer kernels at
// growing sizes, StringToNumber, substring search and Map inserts and
// lookups.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "korva/big_integer/big_integer.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;
using big_integer::BigUint;

// Times number formatting and parsing, one integer operator, big-integer arithmetic, substring
// search and maps by calling the engine's functions directly. Inputs come from generators with
// fixed seeds, so repeated runs of one build measure the same values. All but the map benchmark
// prepare their inputs before the timed loop; the map one builds its whole state inside it.
// Results pass through DoNotOptimize so that the compiler cannot drop the measured calls.
std::vector<double> random_doubles(size_t n) {
    std::mt19937_64 rng(1);
    std::uniform_real_distribution<double> dist(-1e6, 1e6);
    std::vector<double> v(n);
    for (double& x : v) x = dist(rng);
    return v;
}

void BM_NumberToJsString(benchmark::State& state) {
    auto values = random_doubles(1024);
    size_t i = 0;
    for (auto _ : state) {
        // The mask wraps the index because 1024 is a power of two: i = 1024 reads values[0] again.
        // It must stay one less than the vector's size.
        NumberTextBuffer b = number_to_js_string(values[i++ & 1023]);
        benchmark::DoNotOptimize(b);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_NumberToJsString);

void BM_ToFixed(benchmark::State& state) {
    Agent agent;
    auto values = random_doubles(1024);
    std::vector<Value> numbers;
    // Converted ahead of the loop, so that only the formatting is timed and not the making of the
    // values.
    for (double x : values) numbers.push_back(Number::from_f64(agent, x));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            number_to_fixed_text(agent, numbers[i++ & 1023], uint32_t(state.range(0))));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ToFixed)->Arg(2)->Arg(30);

void BM_IntegerMultiply(benchmark::State& state) {
    Agent agent;
    Value a = Value::integer(12345), b = Value::integer(-678);
    for (auto _ : state)
        benchmark::DoNotOptimize(Number::binary_operator(agent, kOpMultiply, a, b));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_IntegerMultiply);

// Builds a magnitude of exactly `digits` 32-bit digits, keeping the low half of each 64-bit draw.
// The last digit pushed gets its lowest bit set, so it is never zero and the number does not end
// in an empty digit; for digits = 4 that is index 3. Zero digits give an empty vector.
BigUint random_magnitude(size_t digits, uint64_t seed) {
    std::mt19937_64 rng(seed);
    BigUint r;
    for (size_t i = 0; i < digits; ++i)
        r.digits.push_back(uint32_t(rng()) | (i + 1 == digits ? 1u : 0u));
    return r;
}

void BM_BigMul(benchmark::State& state) {
    BigUint a = random_magnitude(size_t(state.range(0)), 1),
            b = random_magnitude(size_t(state.range(0)), 2);
    for (auto _ : state) benchmark::DoNotOptimize(big_integer::mul(a, b));
    // N is the operand length in digits, the variable against which Complexity() fits the times.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BigMul)->RangeMultiplier(4)->Range(4, 4096)->Complexity();

void BM_BigDivRem(benchmark::State& state) {
    // The dividend has twice the divisor's digits, which keeps the quotient about as long as the
    // divisor. Operands of equal length would leave almost no division work.
    BigUint a = random_magnitude(size_t(state.range(0)) * 2, 3),
            b = random_magnitude(size_t(state.range(0)), 4);
    for (auto _ : state) benchmark::DoNotOptimize(big_integer::div_rem(a, b));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BigDivRem)->RangeMultiplier(4)->Range(4, 4096)->Complexity();

void BM_BigDecimalText(benchmark::State& state) {
    BigUint a = random_magnitude(size_t(state.range(0)), 5);
    for (auto _ : state) benchmark::DoNotOptimize(big_integer::to_str_radix(a, 10));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BigDecimalText)->RangeMultiplier(4)->Range(4, 4096)->Complexity();

void BM_BigDecimalParse(benchmark::State& state) {
    // The text is made before timing starts, so only parsing is measured. N still counts 32-bit
    // digits and not characters: N = 4 gives a text of up to 39 decimal characters.
    std::string text = big_integer::to_str_radix(random_magnitude(size_t(state.range(0)), 6), 10);
    for (auto _ : state) benchmark::DoNotOptimize(big_integer::from_str_radix(text, 10));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BigDecimalParse)->RangeMultiplier(4)->Range(4, 4096)->Complexity();

void BM_IndexOf(benchmark::State& state) {
    Agent agent;
    // The filler letter does not occur in the needle, so the only match starts at index range(0)
    // and the search has to pass the whole filler first.
    std::string hay(size_t(state.range(0)), 'a');
    hay += "needle";
    Value h = String::from_str(agent, hay);
    Value n = String::from_str(agent, "needle");
    for (auto _ : state) benchmark::DoNotOptimize(index_of(agent, h, n, 0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_IndexOf)->Arg(1 << 10)->Arg(1 << 16);

// StringToNumber of a short integer, a decimal with white space and a
// 64-digit hexadecimal text (rounded bit by bit).
void BM_StringToNumber(benchmark::State& state) {
    // The hexadecimal text is 2^256 - 1, far more than the 53 significant bits of a double, so it
    // cannot be converted exactly.
    static const std::string texts[] = {"42", "  3.14159e-2  ", "0x" + std::string(64, 'f')};
    const std::string& text = texts[state.range(0)];
    for (auto _ : state) benchmark::DoNotOptimize(string_text_to_number(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
// DenseRange includes both ends, giving indexes 0, 1 and 2 into the texts; a text added there
// needs a larger upper bound here.
BENCHMARK(BM_StringToNumber)->DenseRange(0, 2);

void BM_MapSetThenGet(benchmark::State& state) {
    for (auto _ : state) {
        // A new Agent in each iteration makes the map start empty, so the inserts include its
        // growth every time. Creating and destroying the Agent is part of the measured time.
        Agent agent;
        MapIndex map = map_create(agent);
        for (int64_t i = 0; i < state.range(0); ++i)
            map_set_entry(agent, map, Value::integer(i), Value::integer(i));
        // Summing the values read gives the lookups a result that is used; 1000 entries add up to
        // 499500.
        int64_t found = 0;
        for (int64_t i = 0; i < state.range(0); ++i)
            found += map_get(agent, map, Value::integer(i)).signed_payload();
        benchmark::DoNotOptimize(found);
    }
    // An item is one entry, that is one insert plus one lookup.
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MapSetThenGet)->Arg(1000)->Arg(100000);

}  // namespace

// Defines the main function that runs the benchmarks registered above, so a program may contain it
// only once.
BENCHMARK_MAIN();
