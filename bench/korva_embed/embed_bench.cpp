// The embedding's costs per widget: creating a context, bringing a bundle
// into it (compiled from its text, or installed from the process-wide
// cache of compiled bundles), and a script's calls of a host function.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sandbox/korva_embed/js_context.h"

namespace {

using korva_embed::HostReturn;
using korva_embed::JsContext;
using korva_embed::RunResult;

// A bundle of `functions` small functions and a table that refers to them.
std::string make_bundle(int functions) {
    std::string text = "var table = {};\n";
    for (int i = 0; i < functions; ++i) {
        const std::string n = std::to_string(i);
        text += "function handler" + n +
                "(event, data) { var total = 0; for (var k = 0; k < data; k++) total += k * " + n +
                "; if (event === 'name" + n + "') return 'handled ' + total; return null }\n";
        text += "table['name" + n + "'] = handler" + n + ";\n";
    }
    text +=
        "function dispatch(event, data) { var h = table[event]; return h ? h(event, +data) : "
        "'none' }\n";
    return text;
}

std::unique_ptr<JsContext> context() {
    auto created = JsContext::create(64u << 20, nullptr);
    return created ? std::move(*created) : nullptr;
}

void BM_CreateContext(benchmark::State& state) {
    for (auto _ : state) {
        auto js = context();
        benchmark::DoNotOptimize(js.get());
    }
}
BENCHMARK(BM_CreateContext)->Unit(benchmark::kMicrosecond);

// The bundle compiled from its text in every new context.
void BM_BundleCompiledEachTime(benchmark::State& state) {
    const std::string bundle = make_bundle(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto js = context();
        state.ResumeTiming();
        const RunResult r = js->run_script(bundle, false);
        if (!r.ok()) state.SkipWithError(r.text.value_or("").c_str());
        state.PauseTiming();
        js.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bundle.size()));
}
BENCHMARK(BM_BundleCompiledEachTime)->Arg(50)->Arg(400)->Unit(benchmark::kMicrosecond);

// The same bundle installed from the cache (compiled by the first call).
void BM_BundleFromCache(benchmark::State& state) {
    const std::string bundle = make_bundle(int(state.range(0)));
    const std::string name = "bench-" + std::to_string(state.range(0)) + ".js";
    for (auto _ : state) {
        state.PauseTiming();
        auto js = context();
        state.ResumeTiming();
        const JsContext::BundleRun r = js->run_bundle(bundle, name);
        if (!r.result.ok()) state.SkipWithError(r.result.text.value_or("").c_str());
        state.PauseTiming();
        js.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bundle.size()));
}
BENCHMARK(BM_BundleFromCache)->Arg(50)->Arg(400)->Unit(benchmark::kMicrosecond);

// A script calling a host function with a string and a number.
void BM_HostCalls(benchmark::State& state) {
    auto js = context();
    uint64_t calls = 0;
    js->register_host_function("__host", [&](std::vector<std::string>& arguments) {
        calls += arguments.size();
        return HostReturn::text("ok");
    });
    const int n = 1000;
    const std::string script =
        "for (var i = 0; i < " + std::to_string(n) + "; i++) __host('event', i);";
    for (auto _ : state) {
        const RunResult r = js->run_script(script, false);
        if (!r.ok()) state.SkipWithError(r.text.value_or("").c_str());
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_HostCalls)->Unit(benchmark::kMicrosecond);

// The embedder calling a global function of a bundle, as a widget's ticks do.
void BM_CallGlobal(benchmark::State& state) {
    auto js = context();
    js->run_bundle(make_bundle(50), "bench-call.js");
    const std::vector<std::string> arguments = {"name7", "10"};
    for (auto _ : state) {
        const RunResult r = js->call_global("dispatch", arguments);
        if (!r.ok()) state.SkipWithError(r.text.value_or("").c_str());
        benchmark::DoNotOptimize(r.text);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CallGlobal)->Unit(benchmark::kMicrosecond);

// How long an allocation bomb runs under a 32 MiB limit before the engine
// stops it as out of memory: many tiny objects (0) or objects holding a
// text each (1). The collections it took are a counter beside the time.
void BM_AllocationBombStop(benchmark::State& state) {
    const char* bombs[] = {
        "var o = {}; for (var i = 0; ; i++) o['k' + i] = {a: i};",
        "var o = {}; for (var i = 0; ; i++) o['k' + i] = {a: i, b: 'text number ' + i};",
    };
    const char* bomb = bombs[state.range(0)];
    uint64_t collections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto created = JsContext::create(32u << 20, nullptr);
        if (!created) {
            state.SkipWithError("no context");
            break;
        }
        auto js = std::move(*created);
        state.ResumeTiming();
        const RunResult r = js->run_script(bomb, false);
        if (!r.out_of_memory) state.SkipWithError("the bomb was not stopped as out of memory");
        collections += js->engine().core->agent.collection_counter;
        state.PauseTiming();
        js.reset();
        state.ResumeTiming();
    }
    state.counters["collections"] =
        benchmark::Counter(double(collections), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_AllocationBombStop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
