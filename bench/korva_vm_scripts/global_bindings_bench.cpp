// Global bindings read and written from script, run through the shell
// host (a real realm and real global declarations): each iteration runs a
// one-line script that calls a function whose loop does the access 100,000
// times, beside a property read and write and an empty loop of the same
// form, so the cost of one access is the difference. Getters and setters
// found through the property caches are measured the same way.
#include <benchmark/benchmark.h>

#include <string>

#include "korva/korva_vm/script/script.h"
#include "tools/korva_shell/shell_host.h"

namespace {

constexpr int64_t kAccesses = 100000;

constexpr const char* kSetup = R"(
var g = 1, h = 2; let lg = 3; var o = {p: 1};
function emptyLoop() { var t = 0; for (var i = 0; i < 100000; i++) { t = i; } return t; }
function propertyRead(o) { var t = 0; for (var i = 0; i < 100000; i++) { t = o.p; } return t; }
function propertyWrite(o) { for (var i = 0; i < 100000; i++) { o.p = i; } }
function globalVarRead() { var t = 0; for (var i = 0; i < 100000; i++) { t = g; } return t; }
function twoGlobalVarReads() { var t = 0; for (var i = 0; i < 50000; i++) { t = g; t = h; } return t; }
function globalLetRead() { var t = 0; for (var i = 0; i < 100000; i++) { t = lg; } return t; }
function globalVarWrite() { for (var i = 0; i < 100000; i++) { g = i; } }
var w1 = 0, w2 = 0;
function globalVarWritesInTurn() { for (var i = 0; i < 25000; i++) { g = i; h = i; w1 = i; w2 = i; } }
var count = 0;
function globalVarIncrement() { for (var i = 0; i < 100000; i++) { ++count; } }
function id(x) { return x; }
function globalVarWriteOfACall() { for (var i = 0; i < 100000; i++) { g = id(i); } }
function localWriteOfACall() { var t = 0; for (var i = 0; i < 100000; i++) { t = id(i); } return t; }
var accessors = {v: 1, get p() { return this.v; }, set p(x) { this.v = x; }};
var inheritsAccessors = Object.create(accessors);
function propertyReadThroughGetter(o) { var t = 0; for (var i = 0; i < 100000; i++) { t = o.p; } return t; }
function propertyWriteThroughSetter(o) { for (var i = 0; i < 100000; i++) { o.p = i; } }
var STATE_RUNNING = 1, STATE_SUSPENDED = 2;
function globalConstantCompares() { var n = 0; for (var i = 0; i < 50000; i++) { var s = i & 3; if (s == STATE_RUNNING || s == STATE_SUSPENDED) n++; } return n; }
function nestedGlobalRead() { return (function () { var t = 0; for (var i = 0; i < 100000; i++) { t = g; } return t; })(); }
)";

void run_call(benchmark::State& state, const char* call) {
    korva::shell::ShellHost host([](std::string_view) {});
    const uint32_t realm = host.create_shell_realm();
    if (!korva::script::run_script(host.agent(), realm, kSetup)) {
        state.SkipWithError("the setup threw");
        return;
    }
    for (auto _ : state) {
        if (!korva::script::run_script(host.agent(), realm, call)) {
            state.SkipWithError("the script threw");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kAccesses);
}

void BM_EmptyLoopInAFunction(benchmark::State& state) {
    run_call(state, "emptyLoop()");
}
void BM_PropertyReadInAFunction(benchmark::State& state) {
    run_call(state, "propertyRead(o)");
}
void BM_PropertyWriteInAFunction(benchmark::State& state) {
    run_call(state, "propertyWrite(o)");
}
void BM_GlobalVarReadInAFunction(benchmark::State& state) {
    run_call(state, "globalVarRead()");
}
void BM_TwoGlobalVarReadsInAFunction(benchmark::State& state) {
    run_call(state, "twoGlobalVarReads()");
}
// State constants kept in global vars, two compared in each turn.
void BM_GlobalConstantComparesInAFunction(benchmark::State& state) {
    run_call(state, "globalConstantCompares()");
}
void BM_GlobalLetReadInAFunction(benchmark::State& state) {
    run_call(state, "globalLetRead()");
}
void BM_GlobalVarWriteInAFunction(benchmark::State& state) {
    run_call(state, "globalVarWrite()");
}
// Four globals written in turn, as a program's state held in global vars is.
void BM_GlobalVarWritesInTurnInAFunction(benchmark::State& state) {
    run_call(state, "globalVarWritesInTurn()");
}
// A counter in a global var (its read, then the write through a resolved
// reference).
void BM_GlobalVarIncrementInAFunction(benchmark::State& state) {
    run_call(state, "globalVarIncrement()");
}
// A write of a call's result, which goes through a resolved reference too,
// beside the same call written to a local.
void BM_GlobalVarWriteOfACallInAFunction(benchmark::State& state) {
    run_call(state, "globalVarWriteOfACall()");
}
void BM_LocalWriteOfACallInAFunction(benchmark::State& state) {
    run_call(state, "localWriteOfACall()");
}
void BM_GlobalReadInANestedFunction(benchmark::State& state) {
    run_call(state, "nestedGlobalRead()");
}
void BM_OwnGetterInAFunction(benchmark::State& state) {
    run_call(state, "propertyReadThroughGetter(accessors)");
}
void BM_InheritedGetterInAFunction(benchmark::State& state) {
    run_call(state, "propertyReadThroughGetter(inheritsAccessors)");
}
void BM_OwnSetterInAFunction(benchmark::State& state) {
    run_call(state, "propertyWriteThroughSetter(accessors)");
}
// The loop counter and the target are global vars too.
void BM_GlobalVarsAtTopLevel(benchmark::State& state) {
    run_call(state, "var t = 0; for (var i = 0; i < 100000; i++) { t = g; }");
}

BENCHMARK(BM_EmptyLoopInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PropertyReadInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PropertyWriteInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnGetterInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InheritedGetterInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnSetterInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalVarReadInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoGlobalVarReadsInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalConstantComparesInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalLetReadInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalVarWriteInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalVarWritesInTurnInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalVarIncrementInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalVarWriteOfACallInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalWriteOfACallInAFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalReadInANestedFunction)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlobalVarsAtTopLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
