#include <cmath>
#include <limits>

#include "sandbox/engine/engine.h"

namespace sandbox::engine {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kPasses = 20;
constexpr int kJobsPerPass = 100;
constexpr int kScriptsPerCall = 1000;
constexpr size_t kSourceCut = 200;

// The wall time (ms) a task of the CPU limit `limit_ms` may run: ten times
// the limit, at least 5 s.
double wall_allowance_ms(double limit_ms) {
    return std::max(limit_ms * 10, 5000.0);
}

// The descriptor's id: a finite number truncated and clamped, else 0.
int32_t script_id(const json::JsonValue* v) {
    if (!v || !v->is_number() || !std::isfinite(v->as_number())) return 0;
    return to_i32(v->as_number());
}

}  // namespace

void Engine::arm_watchdog() {
    if (!watchdog) return;
    watchdog->fired = false;
    double limit = task_cpu_limit;
    watchdog->cpu_deadline = thread_cpu_seconds() + limit / 1000;
    watchdog->wall_deadline = steady_seconds() + wall_allowance_ms(limit) / 1000;
}

bool Engine::watchdog_passed() {
    if (!watchdog) return false;
    Watchdog& w = *watchdog;
    if (w.closing && w.closing->load(std::memory_order_relaxed)) return true;
    bool passed = steady_seconds() > w.wall_deadline ||
                  (w.cpu_deadline < kInf && thread_cpu_seconds() > w.cpu_deadline);
    if (passed && !w.stop_request) w.fired = true;
    return passed;
}

std::optional<std::string> Engine::dispatch(std::string_view kind, std::string_view payload) {
    if (stopped || !context) return std::nullopt;
    const std::string arguments[2] = {std::string(kind), std::string(payload)};
    ++context_depth;
    RunResult r = context->call(kDispatchName, arguments);
    --context_depth;
    switch (r.kind) {
        case RunResult::Kind::text:
            return r.text.value_or(std::string());
        case RunResult::Kind::number:
            return json::write_number(r.number);
        case RunResult::Kind::error:
            break;
    }
    report_error(ErrorReport::of(r), kind);
    return std::nullopt;
}

void Engine::run_jobs() {
    double start = thread_cpu_seconds();
    double wall_start = steady_seconds();
    // A chain that already ran past earlier drains has only what is left
    // of one task's CPU limit and of its wall allowance, so that a chain
    // on a loaded machine ends when one task would.
    if (watchdog && (job_chain_ms > 0 || job_chain_wall_ms > 0)) {
        watchdog->cpu_deadline =
            std::min(watchdog->cpu_deadline, start + (task_cpu_limit - job_chain_ms) / 1000);
        watchdog->wall_deadline =
            std::min(watchdog->wall_deadline,
                     wall_start + (wall_allowance_ms(task_cpu_limit) - job_chain_wall_ms) / 1000);
    }
    // Blocking host queries move the wall deadline later by their waits,
    // which the chain does not count.
    const double armed_wall = watchdog ? watchdog->wall_deadline : 0;
    drain_jobs();
    if (stopped) return;
    if (!context || !context->has_jobs()) {
        job_chain_ms = 0;
        job_chain_wall_ms = 0;
        return;
    }
    // Jobs are left over: they run in a task of their own after what is
    // queued now, and their CPU and wall time add up until the queue
    // empties.
    job_chain_ms += std::max(0.0, (thread_cpu_seconds() - start) * 1000);
    const double waited = watchdog ? watchdog->wall_deadline - armed_wall : 0;
    job_chain_wall_ms += std::max(0.0, (steady_seconds() - wall_start - waited) * 1000);
    if (jobs_task_posted) return;
    jobs_task_posted = post_self([](EngineCell& cell) {
        if (!cell.engine) return;
        Engine& e = *cell.engine;
        e.jobs_task_posted = false;
        e.run_task(kPromiseJobLabel, [] {});
    });
}

void Engine::drain_jobs() {
    for (int pass = 0; pass < kPasses; ++pass) {
        if (stopped) return;
        // Jobs too short to reach the interpreter's poll still meet the
        // deadlines here, once per pass after the first.
        if (pass > 0 && watchdog_passed()) {
            report_error(ErrorReport{"InternalError: interrupted", true, false}, kPromiseJobLabel);
            return;
        }
        for (int job = 0; job < kJobsPerPass; ++job) {
            if (stopped) return;
            if (!context) break;
            ++context_depth;
            std::optional<RunResult> r = context->run_job();
            --context_depth;
            if (!r) break;
            if (!r->ok()) report_error(ErrorReport::of(*r), kPromiseJobLabel);
        }
        if (stopped) return;
        std::optional<std::string> answer = dispatch("endTick", "");
        if (answer && *answer == "1") continue;
        if (context && context->has_jobs()) continue;
        return;
    }
}

void Engine::load_scripts() {
    for (int taken = 0; taken < kScriptsPerCall; ++taken) {
        if (stopped) return;
        std::optional<std::string> answer = dispatch("nextScript", "");
        if (!answer || answer->empty()) return;
        std::optional<json::JsonValue> descriptor = json::parse(*answer, json::kDefaultMaxDepth);
        if (!descriptor || !descriptor->is_object()) return;
        int32_t id = script_id(descriptor->get("id"));
        bool ok = true;
        arm_watchdog();
        const json::JsonValue* src = descriptor->get("src");
        const json::JsonValue* code = descriptor->get("code");
        if (src && src->is_string()) {
            ok = false;
            diagnostic("script-skipped",
                       "external script not available: " + cut_bytes(src->as_string(), kSourceCut));
        } else if (code && code->is_string()) {
            const json::JsonValue* type = descriptor->get("type");
            bool module = type && type->is_string() && type->as_string() == "module";
            if (!context) platform::fatal_stop("Engine::load_scripts: ", "no script context");
            ++context_depth;
            RunResult r = context->run_script(code->as_string(), module);
            --context_depth;
            if (!r.ok())
                report_error(ErrorReport::of(r), "inline-script-" + std::to_string(id) + ".js");
        }
        if (stopped) return;
        run_jobs();
        dispatch("scriptDone", "[" + std::to_string(id) + "," + (ok ? "true" : "false") + "]");
        run_jobs();
    }
}

}  // namespace sandbox::engine
