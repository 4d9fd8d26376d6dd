// Widgets open side by side in one built helper program, as the desktop
// client starts it: the time from the first open to the last "loaded", the
// resident memory each runtime adds, and a round of one tap to every widget
// until each has answered. MW_LOAD_HELPER names another helper program to
// measure (an earlier build, for a figure before a change).
#include "mw_paths.h"
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "helper/testing/helper_process.h"
#include "helper/testing/pipe_pair.h"
#include "helper/testing/test_client.h"

namespace {

using helper::testing::FrameBytes;
using helper::testing::HelperProcess;
using helper::testing::TestClient;
using Clock = std::chrono::steady_clock;

const char* kStamp = "/* widget-sandbox version=0.6.5 protocol=1 profile=1 sdk=1 */";
const char* kConfig =
    R"({"innerWidth":360,"innerHeight":640,"devicePixelRatio":2,"theme":"dark","cpuLimitMs":500})";
const char* kPage =
    "<p id=\"t\"></p><script>var taps = 0; MarvolenWidget.on('event', function () {"
    " document.getElementById('t').textContent = 'tap ' + (++taps); });</script>";

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits for one frame of `kind` from every runtime 1..n; false on a stop or
// a time-out.
bool each_sends(TestClient& client, uint32_t n, uint8_t kind) {
    std::set<uint32_t> waiting;
    for (uint32_t r = 1; r <= n; ++r) waiting.insert(r);
    while (!waiting.empty()) {
        auto f = client.next();
        if (!f || f->kind == 86) return false;
        if (f->kind == kind) waiting.erase(f->runtime);
    }
    return true;
}

void BM_WidgetsOpenAndAnswerTaps(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    const char* other = std::getenv("MW_LOAD_HELPER");
    const std::string program = other && *other ? other : MW_HELPER_PROGRAM;
    const std::string bundle =
        file_text(MW_SOURCE_DIR "/sandbox/engine/tests/data/sandbox-bundle.js");
    if (bundle.empty()) {
        state.SkipWithError("the fixture bundle is missing");
        return;
    }
    double open_ms = 0, tap_ms = 0, per_runtime = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TestClient::Options options;
        options.serve_in_process = false;
        TestClient client(options);
        helper::testing::PipeEnd end = client.take_helper_end();
        HelperProcess helper(program, {std::to_string(end)}, end);
        helper::testing::pipe_close(end);
        client.hello(1, helper::testing::kBuild, bundle, kStamp, "");
        if (!client.next_of(64)) {
            state.SkipWithError("no answer to the hello");
            return;
        }
        const uint64_t before = helper::testing::process_status_bytes(helper.pid(), "VmRSS");
        state.ResumeTiming();

        Clock::time_point start = Clock::now();
        for (uint32_t r = 1; r <= n; ++r) {
            client.create(r);
            client.open(r, kConfig, kPage);
        }
        if (!each_sends(client, n, 84)) {
            state.SkipWithError("a widget did not load");
            return;
        }
        open_ms += ms_since(start);
        per_runtime +=
            double(helper::testing::process_status_bytes(helper.pid(), "VmRSS") - before) / n;
        start = Clock::now();
        for (uint32_t r = 1; r <= n; ++r)
            client.send(FrameBytes(r, 4).text("{\"type\":\"click\"}"));
        if (!each_sends(client, n, 68)) {
            state.SkipWithError("a widget did not answer its tap");
            return;
        }
        tap_ms += ms_since(start);

        state.PauseTiming();
        for (uint32_t r = 1; r <= n; ++r) client.close(r);
        client.finish_sending();
        while (client.next()) {
        }
        (void)helper.wait();
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["open_ms"] = open_ms / runs;
    state.counters["tap_round_ms"] = tap_ms / runs;
    state.counters["kB_per_runtime"] = per_runtime / runs / 1024;
}
BENCHMARK(BM_WidgetsOpenAndAnswerTaps)
    ->Arg(20)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
