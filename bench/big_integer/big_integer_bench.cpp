// Costs of the big-integer storage: one-digit values (inline, no block),
// owned against borrowed operands, and the two's-complement bit operations
// and right shifts of negative values at growing sizes.
#include <benchmark/benchmark.h>

#include <random>

#include "korva/big_integer/big_integer.h"

namespace {

using namespace big_integer;

BigInteger random_value(size_t digits, uint64_t seed, bool negative) {
    std::mt19937_64 rng(seed);
    BigUint m;
    for (size_t i = 0; i < digits; ++i)
        m.digits.push_back(uint32_t(rng()) | (i + 1 == digits ? 1u : 0u));
    return BigInteger(negative ? Sign::Negative : Sign::Positive, std::move(m));
}

// Sums of one-digit values: the operands and the result stay inline.
void BM_AddOneDigit(benchmark::State& state) {
    BigInteger a = BigInteger::from_i64(123456789), b = BigInteger::from_i64(-987654);
    for (auto _ : state) {
        BigInteger r = add(a, b);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_AddOneDigit);

// An accumulator that owns its storage adds in place; the borrowed form
// copies the longer operand for every sum.
void BM_AccumulateOwned(benchmark::State& state) {
    BigInteger step = random_value(size_t(state.range(0)), 1, false);
    BigInteger acc = random_value(size_t(state.range(0)), 2, false);
    for (auto _ : state) {
        acc = add(std::move(acc), step);
        acc = sub(std::move(acc), step);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_AccumulateOwned)->Arg(4)->Arg(64)->Arg(1024);

void BM_AccumulateBorrowed(benchmark::State& state) {
    BigInteger step = random_value(size_t(state.range(0)), 1, false);
    BigInteger acc = random_value(size_t(state.range(0)), 2, false);
    for (auto _ : state) {
        BigInteger up = add(acc, step);
        acc = sub(up, step);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_AccumulateBorrowed)->Arg(4)->Arg(64)->Arg(1024);

// x ^= y twice gives x back, so the operation runs in place on one value.
// Arguments: digits of x and of y; y is negative.
void BM_BitXorMixedSigns(benchmark::State& state) {
    BigInteger x = random_value(size_t(state.range(0)), 3, false);
    BigInteger y = random_value(size_t(state.range(1)), 4, true);
    for (auto _ : state) {
        bitxor_assign(x, y);
        benchmark::DoNotOptimize(x);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 4);
}
BENCHMARK(BM_BitXorMixedSigns)
    ->Args({1, 1})
    ->Args({64, 64})
    ->Args({1024, 1024})
    ->Args({1024, 16})
    ->Args({16, 1024});

void BM_BitAndBothNegative(benchmark::State& state) {
    BigInteger a = random_value(size_t(state.range(0)), 5, true);
    BigInteger b = random_value(size_t(state.range(0)), 6, true);
    for (auto _ : state) {
        BigInteger x = a;
        bitand_assign(x, b);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_BitAndBothNegative)->Arg(1)->Arg(64)->Arg(1024);

void BM_ShiftRightNegative(benchmark::State& state) {
    BigInteger a = random_value(size_t(state.range(0)), 7, true);
    for (auto _ : state) {
        BigInteger r = shr(a, 37);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ShiftRightNegative)->Arg(2)->Arg(64)->Arg(1024);

}  // namespace
