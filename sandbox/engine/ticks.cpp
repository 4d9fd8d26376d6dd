#include <cmath>

#include "sandbox/engine/engine.h"

namespace sandbox::engine {

namespace {

constexpr int kPasses = 20;
constexpr int kJobsPerPass = 100;
constexpr int kScriptsPerCall = 1000;
constexpr size_t kSourceCut = 200;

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
    watchdog->wall_deadline = steady_seconds() + std::max(limit * 10, 5000.0) / 1000;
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
    for (int pass = 0; pass < kPasses; ++pass) {
        if (stopped) return;
        for (int job = 0; job < kJobsPerPass; ++job) {
            if (stopped) return;
            if (!context) break;
            ++context_depth;
            std::optional<RunResult> r = context->run_job();
            --context_depth;
            if (!r) break;
            if (!r->ok()) report_error(ErrorReport::of(*r), "promise job");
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
        dispatch("scriptDone",
                 "[" + std::to_string(id) + "," + (ok ? "true" : "false") + "]");
        run_jobs();
    }
}

}  // namespace sandbox::engine
