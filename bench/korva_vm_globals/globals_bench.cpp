// The text forms of the global functions: parseInt over short and long
// digit runs, parseFloat, the URI coders and escape over a kilobyte of
// mixed text, and the unchanged-text answers that allocate nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "korva/korva_vm/builtins/global_object.h"

namespace {

using namespace korva;

// The value is past 32 bits but below 2^53, so a double holds it exactly; the leading spaces have
// to be skipped first.
void BM_ParseIntDecimal(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_int_text("  1234567890123", 10));
}
BENCHMARK(BM_ParseIntDecimal);

// Radix 0 leaves the base to the text: the 0x after the sign selects 16, giving -(2^39 - 1).
void BM_ParseIntHexPrefix(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_int_text("-0x7fffffffff", 0));
}
BENCHMARK(BM_ParseIntHexPrefix);

// 24 digits of value 35 make 36^24 - 1, about 2^124, far past the integers a double holds exactly.
void BM_ParseIntLongRadix36(benchmark::State& state) {
    const std::string digits(24, 'z');
    for (auto _ : state) benchmark::DoNotOptimize(parse_int_text(digits, 36));
}
BENCHMARK(BM_ParseIntLongRadix36);

// The tab is skipped and the number ends before "px", giving -1.2345678.
void BM_ParseFloat(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_float_text("\t-1234.5678e-3px"));
}
BENCHMARK(BM_ParseFloat);

std::string mixed_text() {
    // Whole 36-byte units are appended, so no UTF-8 sequence is cut: 29 of them make 1044 bytes.
    std::string s;
    while (s.size() < 1024) s += "path/to a?query=v\xC3\xA9rit\xC3\xA9&x=\xE2\x82\xAC#frag ";
    return s;
}

void BM_EncodeUriComponent(benchmark::State& state) {
    const std::string text = mixed_text();
    for (auto _ : state) benchmark::DoNotOptimize(encode_uri_text(text, UriSet::Component));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_EncodeUriComponent);

void BM_DecodeUriComponent(benchmark::State& state) {
    // Encoded once outside the timed loop; the rate below counts these longer encoded bytes, not
    // the source text's.
    const std::string encoded = encode_uri_text(mixed_text(), UriSet::Component)->text;
    for (auto _ : state) benchmark::DoNotOptimize(decode_uri_text(encoded, UriSet::Component));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(encoded.size()));
}
BENCHMARK(BM_DecodeUriComponent);

// No letter needs escaping, so the whole text is scanned and nothing is rewritten.
void BM_EncodeUriUnchanged(benchmark::State& state) {
    const std::string text(1024, 'a');
    for (auto _ : state) benchmark::DoNotOptimize(encode_uri_text(text, UriSet::Uri));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_EncodeUriUnchanged);

void BM_EscapeUnescape(benchmark::State& state) {
    const std::string text = mixed_text();
    for (auto _ : state) {
        const CodedText e = escape_text(text);
        benchmark::DoNotOptimize(unescape_text(e.text));
    }
    // Each round trip counts the source bytes once, though both directions are timed.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_EscapeUnescape);

}  // namespace
