// The cost of the metered allocator next to the bare process heap, and the
// task throughput of a script thread.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <future>

#include "korva/korva_meter/meter.h"
#include "sandbox/js/js_thread.h"

namespace {

void BM_MeteredAllocFree(benchmark::State& state) {
    const auto size = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        void* p = korva_meter::MeteredAllocator::alloc(size, 16);
        benchmark::DoNotOptimize(p);
        korva_meter::MeteredAllocator::dealloc(p, size, 16);
    }
}
BENCHMARK(BM_MeteredAllocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_MallocFree(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        void* p = std::malloc(size);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096);

// Posts a batch of tasks from this thread and waits until the script
// thread has run them all.
void BM_JSThreadPostAndRun(benchmark::State& state) {
    using Thread = sandbox::js::JSThread<sandbox::js::NoContext>;
    auto thread =
        Thread::spawn("bench", [](platform::ThreadId) { return sandbox::js::NoContext{}; });
    if (!thread) {
        state.SkipWithError(thread.error().c_str());
        return;
    }
    const int64_t batch = state.range(0);
    uint64_t counter = 0;
    for (auto _ : state) {
        for (int64_t i = 0; i < batch; ++i)
            Thread::post(thread->shared(), [&counter](sandbox::js::NoContext&) { ++counter; });
        std::promise<void> done;
        Thread::post(thread->shared(), [&done](sandbox::js::NoContext&) { done.set_value(); });
        done.get_future().wait();
    }
    Thread::release(std::move(*thread));
    state.SetItemsProcessed(state.iterations() * batch);
    benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_JSThreadPostAndRun)->Arg(1)->Arg(1000);

}  // namespace
