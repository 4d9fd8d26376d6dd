// Hosted widgets on one hosting stream of a built helper, each asking its
// renderer at once for the pixels of a 4096x4096 canvas (a 64 MB answer
// that travels as 89 MB of Base64): the peak resident memory of the helper
// above what it held with the widgets open, its peak address space above
// the same (what a 32-bit helper runs out of), and how many answers came.
// MW_LOAD_HELPER names another helper program to measure (an earlier build,
// or the 32-bit one); MW_SAY prints every frame the helper sends.
#include "mw_paths.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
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

const char* kConfig =
    R"({"innerWidth":360,"innerHeight":640,"devicePixelRatio":2,"theme":"dark","cpuLimitMs":1000})";
const char* kPage =
    "<p id=\"t\"></p><script>document.__ops([{op: 'el', id: 1000, tag: 'canvas', attrs: "
    "[['width', '4096'], ['height', '4096']]}, {op: 'ins', id: 1000, parent: 1}]);</script>";
// The widget's script asks `times` times in a row and answers with the
// renderer's last answer text.
std::string ask(int times) {
    return "(function () { var a; for (var i = 0; i < " + std::to_string(times) +
           "; i++) a = MarvolenWidget.query(JSON.stringify({kind: 'rect', q: 'imageData', "
           "id: 1000, x: 0, y: 0, w: 4096, h: 4096})); return String(a); })()";
}
const char* kAnswer = R"({"width":4096,"height":4096})";

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts the resident high-water mark of the process again from its
// resident size now.
void reset_peak(int64_t pid) {
    std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
}

std::string open_control() {
    std::string bytes = "\xFF\x01";
    const uint64_t bits = std::bit_cast<uint64_t>(1.0);
    for (int i = 0; i < 8; ++i) bytes.push_back(char(bits >> (8 * i)));
    return bytes;
}

void put_u32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(char(v >> (8 * i)));
}
uint32_t read_u32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

// The client's answer to a renderer's remote request: fonts with fresh ids
// and fixed metrics, widths of 1 px a byte, and canvas pixels as not
// ready (the renderer answers zero pixels then).
std::string remote_answer(std::string_view request) {
    static uint32_t next_font = 100;
    std::string answer;
    switch (request.empty() ? 0 : uint8_t(request[0])) {
        case 96:
            answer = {char(32), char(1)};
            put_u32(answer, next_font++);
            put_u32(answer, 30);
            answer += {char(4), char(1)};
            for (float f : {10.0f, 4.0f, 12.0f, 0.0f, 6.0f, 9.0f, 3.0f})
                put_u32(answer, std::bit_cast<uint32_t>(f));
            return answer;
        case 97:
            answer = {char(33), char(1)};
            put_u32(answer, std::bit_cast<uint32_t>(float(read_u32(request, 6))));
            return answer;
        case 99:
            return {char(35), char(1), char(0)};
        case 100: {
            const uint32_t count = read_u32(request, 2);
            answer = {char(36), char(1)};
            put_u32(answer, count);
            size_t at = 6;
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t size = read_u32(request, at + 4);
                put_u32(answer, std::bit_cast<uint32_t>(float(size)));
                at += 8 + size;
            }
            return answer;
        }
        default:
            return answer;
    }
}

// Reads frames until every runtime of `waiting` sent one of `kind` (the
// renderer's remote requests are refused on the way: an empty answer).
// False on a time-out or the end of the stream.
// `high`, when given, keeps the highest resident mark seen after each frame.
bool until_each(TestClient& client, std::set<uint32_t> waiting, uint8_t kind,
                std::map<uint32_t, std::string>* texts = nullptr, int64_t pid = 0,
                uint64_t* high = nullptr) {
    while (!waiting.empty()) {
        auto f = client.next(std::chrono::milliseconds(60000));
        if (high) *high = std::max(*high, helper::testing::process_status_bytes(pid, "VmHWM"));
        if (!f) return false;
        if (std::getenv("MW_SAY"))
            std::fprintf(stderr, "%s %s\n", helper::testing::describe(*f).c_str(),
                         f->texts.empty()
                             ? ""
                             : f->texts[0].substr(f->texts[0].size() > 6 ? 6 : 0, 200).c_str());
        if (f->kind == 97)
            client.send(FrameBytes(f->runtime, 36).text(remote_answer(f->texts.at(0))));
        if (f->kind != kind) continue;
        if (texts && !f->texts.empty()) (*texts)[f->runtime] = f->texts[0];
        waiting.erase(f->runtime);
    }
    return true;
}

// range(0) widgets each ask range(1) times in a row.
void BM_ImageDataAnswersAtOnce(benchmark::State& state) {
    const uint32_t n = uint32_t(state.range(0));
    const std::string asked = ask(int(state.range(1)));
    const char* other = std::getenv("MW_LOAD_HELPER");
    const std::string program = other && *other ? other : MW_HELPER_PROGRAM;
    const std::string bundle =
        file_text(MW_SOURCE_DIR "/sandbox/engine/tests/data/sandbox-bundle.js");
    const std::string validator =
        file_text(MW_SOURCE_DIR "/sandbox/engine/tests/data/validator-bundle.js");
    if (bundle.empty() || validator.empty()) {
        state.SkipWithError("the fixture bundles are missing");
        return;
    }
    double peak = 0, space_peak = 0, answered = 0, stopped = 0;
    for (auto _ : state) {
        TestClient::Options options;
        options.serve_in_process = false;
        TestClient client(options);
        helper::testing::PipeEnd end = client.take_helper_end();
        HelperProcess helper(program, {std::to_string(end)}, end);
        helper::testing::pipe_close(end);
        client.hello(1, helper::testing::kBuild, bundle, validator, "", 32);
        if (!client.next_of(64)) {
            state.SkipWithError("no answer to the hello");
            return;
        }
        std::set<uint32_t> all;
        for (uint32_t r = 1; r <= n; ++r) {
            all.insert(r);
            client.create(r);
            client.send(FrameBytes(r, 33).text(kPage).text(kConfig).text(
                R"({"theme":{"colorScheme":"light"},"validatedOps":true})"));
            client.send(FrameBytes(r, 35).text(open_control()));
        }
        if (!until_each(client, all, 84)) {
            state.SkipWithError("a widget did not load");
            return;
        }
        const uint64_t idle = helper::testing::process_status_bytes(helper.pid(), "VmRSS");
        const uint64_t idle_space = helper::testing::process_status_bytes(helper.pid(), "VmSize");
        reset_peak(helper.pid());
        for (uint32_t r = 1; r <= n; ++r) client.send(FrameBytes(r, 18).integer(r).text(asked));
        std::map<uint32_t, std::string> answers;
        uint64_t high = 0;
        const bool all_came = until_each(client, all, 87, &answers, helper.pid(), &high);
        peak += double(high > idle ? high - idle : 0);
        const uint64_t space = helper::testing::process_status_bytes(helper.pid(), "VmPeak");
        space_peak += double(space > idle_space ? space - idle_space : 0);
        for (const auto& [runtime, text] : answers) answered += text == kAnswer ? 1 : 0;
        if (all_came)
            for (uint32_t r = 1; r <= n; ++r) client.close(r);
        client.finish_sending();
        while (client.next()) {
        }
        const auto exit = helper.wait();
        if (!exit || exit->code != 0) {
            ++stopped;
            if (exit) std::fprintf(stderr, "the helper stopped: %s\n", exit->error_output.c_str());
        }
    }
    const double runs = double(state.iterations());
    state.counters["peak_MB_above_idle"] = peak / runs / (1 << 20);
    state.counters["space_MB_above_idle"] = space_peak / runs / (1 << 20);
    state.counters["answered"] = answered / runs;
    state.counters["helper_stopped"] = stopped / runs;
}
BENCHMARK(BM_ImageDataAnswersAtOnce)
    ->Args({1, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({1, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
