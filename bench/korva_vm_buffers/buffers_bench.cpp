// ArrayBuffers and DataViews from scripts: element reads and writes in both
// byte orders over a 64 KiB view, buffers made and sliced, and a resizable
// buffer grown and shrunk (items per second).
#include <benchmark/benchmark.h>

#include "bench/script_bench.h"

namespace {

// Each benchmark hands run_script_benchmark a setup script, a measured script and the number of
// items one run of the latter handles. That number is worked out by hand from the loop bounds, so
// it has to change with them.
constexpr const char* kView = "var v = new DataView(new ArrayBuffer(65536));";

void DataViewSetThenGetUint32(benchmark::State& state) {
    // Without a third argument DataView uses big-endian order. The 16384 writes and 16384 reads
    // make 32768 items.
    run_script_benchmark(state, kView,
                         "for (var i = 0; i < 65536; i += 4) v.setUint32(i, i * 7);"
                         "var s = 0; for (var i = 0; i < 65536; i += 4) s += v.getUint32(i); s",
                         32768);
}
BENCHMARK(DataViewSetThenGetUint32)->Unit(benchmark::kMicrosecond);

void DataViewSetThenGetFloat64LittleEndian(benchmark::State& state) {
    run_script_benchmark(
        state, kView,
        "for (var i = 0; i < 65536; i += 8) v.setFloat64(i, i / 3, true);"
        "var s = 0; for (var i = 0; i < 65536; i += 8) s += v.getFloat64(i, true); s",
        16384);
}
BENCHMARK(DataViewSetThenGetFloat64LittleEndian)->Unit(benchmark::kMicrosecond);

void DataViewUnalignedInt16(benchmark::State& state) {
    // Odd offsets from 1 to 65533 keep each access unaligned and inside the view: 32767 writes
    // plus 32767 reads. Values below -32768 wrap, so -40001 is stored as 25535.
    run_script_benchmark(state, kView,
                         "for (var i = 1; i < 65535; i += 2) v.setInt16(i, -i);"
                         "var s = 0; for (var i = 1; i < 65535; i += 2) s += v.getInt16(i); s",
                         65534);
}
BENCHMARK(DataViewUnalignedInt16)->Unit(benchmark::kMicrosecond);

void ArrayBufferConstructAndSlice(benchmark::State& state) {
    // The slice starts at 0 to 127 and ends at 200, so it copies 200 down to 73 bytes. Each pass
    // makes two buffers.
    run_script_benchmark(
        state, "var src = new ArrayBuffer(256);",
        "var n = 0; for (var i = 0; i < 10000; i++) n += new ArrayBuffer(64).byteLength"
        " + src.slice(i & 127, 200).byteLength; n",
        20000);
}
BENCHMARK(ArrayBufferConstructAndSlice)->Unit(benchmark::kMicrosecond);

void ResizableBufferGrowAndShrink(benchmark::State& state) {
    // The size climbs a byte at a time to 4095, then falls to 0 when i reaches 4096. It must not
    // pass maxByteLength, where resize throws. The view has no fixed length, so it follows the
    // buffer.
    run_script_benchmark(
        state, "var b = new ArrayBuffer(0, {maxByteLength: 4096}); var t = new DataView(b);",
        "for (var i = 0; i < 10000; i++) { b.resize(i & 4095); } t.byteLength", 10000);
}
BENCHMARK(ResizableBufferGrowAndShrink)->Unit(benchmark::kMicrosecond);

}  // namespace
