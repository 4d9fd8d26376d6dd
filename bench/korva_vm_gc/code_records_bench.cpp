// The heap bytes a program of many small functions holds: each function
// has a code record of its own in the agent, kept while the function lives,
// so the size of that record shows in every program with many functions.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/peak_bytes.h"
#include "korva/korva_vm/script/script.h"
#include "tools/korva_shell/shell_host.h"

namespace {

// `count` functions of one line each, every one called once, and a few that
// make closures, methods and arrows.
std::string many_functions(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        if (i % 8 == 0)
            text +=
                "function f" + n + "(a) { return function (b) { return a + b + " + n + "; }; }\n";
        else if (i % 8 == 1)
            text += "function f" + n + "(a) { return { m(b) { return b * " + n + "; } }.m(a); }\n";
        else if (i % 8 == 2)
            text += "function f" + n + "(a) { return [a].map((x) => x - " + n + ")[0]; }\n";
        else
            text += "function f" + n + "(a) { return a + " + n + "; }\n";
    }
    text += "var total = 0;\n";
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += i % 8 == 0 ? "total += f" + n + "(1)(2);\n" : "total += f" + n + "(1);\n";
    }
    return text;
}

// The peak of the bytes held while the program compiles and runs, and the
// bytes it still holds at its end (the agent alive).
void BM_ManySmallFunctionsHeldBytes(benchmark::State& state) {
    const std::string source = many_functions(int(state.range(0)));
    bench::PeakBytes peak;
    double peak_bytes = 0;
    double held_bytes = 0;
    for (auto _ : state) {
        peak.start();
        const size_t before = bench::g_live_bytes.load();
        korva::shell::ShellHost host([](std::string_view) {});
        const uint32_t realm = host.create_shell_realm();
        if (!korva::script::run_script(host.agent(), realm, source)) {
            state.SkipWithError("the program threw");
            return;
        }
        peak_bytes = peak.peak();
        held_bytes = double(bench::g_live_bytes.load() - before);
    }
    state.counters["peak_bytes"] = peak_bytes;
    state.counters["held_bytes"] = held_bytes;
}
BENCHMARK(BM_ManySmallFunctionsHeldBytes)
    ->Arg(500)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
