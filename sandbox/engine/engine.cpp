/*
 * Builds a widget's engine from its session configuration, ends it, and applies what the client
 * reports about visibility, safe areas, bot data and time spent elsewhere. The stopped flag
 * governs the rest: stop sets it once and empties the queues and timers, and from then on host
 * updates and time charges are ignored. Surroundings that change before a watchdog exists are kept
 * in fields; later changes go to the script as messages. Failed runs end up in report_error, which
 * either stops the widget or only logs the text.
 */
#include "sandbox/engine/engine.h"

#include <cmath>
#include <limits>

#include "sandbox/engine/json_fields.h"
#include "sandbox/sdk_policy/sdk_policy.h"

namespace sandbox::engine {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr size_t kLogCut = 4000;
constexpr size_t kReasonCut = 200;

}  // namespace

double clamp_timer_delay(double seconds) {
    // The negated test also catches NaN, for which every comparison is false. An infinite delay
    // fails the next test instead and becomes kLongestTimerDelay.
    if (!(seconds > 0)) return 0;
    return seconds < kLongestTimerDelay ? seconds : kLongestTimerDelay;
}

int32_t to_i32(double v) {
    // The three tests come before the cast because converting NaN or an out-of-range double to an
    // integer is undefined behaviour. So 3e9 gives INT32_MAX and -3.9 gives -3.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

std::string cut_bytes(std::string_view text, size_t max) {
    return std::string(text.substr(0, max));
}

helper::UsageRecord UsageFigures::record() const {
    // The record's letters do not follow the order of the figures, so each pair is written out. A
    // new figure needs its own line here to be published.
    helper::UsageRecord r;
    r.a = cpu_ms;
    r.e = tasks;
    r.f = heap_bytes;
    r.g = ops;
    r.h = queries;
    r.b = query_ms;
    r.i = cache_hits;
    r.j = cache_misses;
    r.k = deferred;
    r.c = cpu_window_ms;
    r.d = validator_ms;
    return r;
}

std::shared_ptr<Engine> Engine::create(Setup setup) {
    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<Engine> e(new Engine());
    e->core = std::move(setup.core);
    e->html = std::move(setup.html);
    e->intl = std::move(setup.requests);
    e->contexts = std::move(setup.contexts);
    // Read through e->core, since setup.core was moved from above.
    const helper::SessionConfig& c = e->core->config;
    e->visible = c.visible;
    e->content_safe_area = c.content_safe_area;
    e->device_safe_area = c.safe_area;
    e->cpu_budget =
        CpuBudget::make(c.cpu_limit_ms, c.cpu_quota_ms, c.cpu_quota_window_ms, c.cpu_kill_after_ms);
    e->main_budget =
        CpuBudget::make(c.cpu_limit_ms, c.main_thread_quota_ms, c.cpu_quota_window_ms, 0);
    // Infinity stands for no resume being scheduled; stop puts the same value back.
    e->resume_moment = kInf;
    return e;
}

double Engine::steady_seconds() const {
    return platform().steady_seconds();
}
double Engine::thread_cpu_seconds() const {
    return platform().thread_cpu_seconds();
}

void Engine::diagnostic(std::string_view kind, std::string_view message) {
    if (auto host = current_host()) host->diagnostic(kind, message);
}

void Engine::report_error(const ErrorReport& report, std::string_view name) {
    // A run cut short by the runtime's close ends the widget as the close
    // does.
    if (core->closing->load(std::memory_order_relaxed)) {
        stop(kTerminated);
        return;
    }
    // One flag serves two limits: with a trip reason the layout-query budget ended the run,
    // without one the CPU time did.
    bool fired = watchdog && watchdog->fired;
    if (fired && !trip_reason.empty()) {
        stop(cpu_budget::layout_query_message(trip_reason, label) + " (" + std::string(name) + ")");
        return;
    }
    if (fired) {
        stop("CPU limit exceeded: more than " + std::to_string(to_i32(task_cpu_limit)) +
             " ms of continuous execution (" + std::string(name) + ")");
        return;
    }
    // An exhausted heap is known by the engine's own mark on a fatal
    // report; a script that throws those words is only an uncaught error.
    if (report.fatal && report.out_of_memory) {
        stop(memory_limit_message());
        return;
    }
    if (report.fatal && watchdog) {
        stop("Engine error: " + cut_bytes(report.text, kReasonCut) + " (" + std::string(name) +
             ")");
        return;
    }
    // The widget lives on after an ordinary uncaught error. The cut covers the prefix too, so at
    // most 3991 bytes of the script's own text remain out of 4000.
    if (auto host = current_host())
        host->log("error", cut_bytes("Uncaught " + report.text, kLogCut));
}

std::string Engine::memory_limit_message() const {
    // Divides by 1024 * 1024: a limit of 67108864 bytes reads as 64 MB.
    return "Memory limit exceeded (" + std::to_string(config().memory_limit_bytes / 1048576) +
           " MB)";
}

void Engine::stop(std::string_view reason) {
    if (stopped) return;
    // Set before anything else, so a call that comes back in while the host is being told returns
    // at once and the first reason stands.
    stopped = true;
    last_background_request.reset();
    pending.clear();
    // Clearing the map alone would only drop this side's reference; the flag is what tells an
    // already scheduled timer that it is cancelled.
    for (auto& [id, cancel] : timers) cancel->set();
    timers.clear();
    deferred.clear();
    if (resume_timer) js::cancel_timer(std::move(resume_timer));
    resume_timer.reset();
    resume_moment = kInf;
    if (stats_timer) js::cancel_timer(std::move(stats_timer));
    stats_timer.reset();
    // Comes last, when the queues and timers are already empty.
    if (auto host = current_host()) host->end(reason);
}

void Engine::stop_request(std::string_view reason) {
    if (stopped) return;
    stop(reason);
    // Minus infinity lies before any CPU time, so a script still running beneath this call is past
    // its deadline at the next check. A plain stop leaves the deadline alone.
    if (watchdog) watchdog->cpu_deadline = -kInf;
}

void Engine::set_visibility(bool now_visible) {
    if (stopped || now_visible == visible) return;
    visible = now_visible;
    if (!visible) {
        if (watchdog) run_host_message("visibility", R"({"visible":false})");
        return;
    }
    last_background_request.reset();
    // Timer messages that wait from now on wait for a new moment.
    hidden_timer_moment = 0;
    if (parked_request) {
        // Moved out and the slot emptied before sending, so that send_request finds no parked
        // request. The time is noted again because this request still counts as a background one.
        auto [id, request_label] = std::move(*parked_request);
        parked_request.reset();
        last_background_request = steady_seconds() * 1000;
        send_request(id, request_label, false);
    }
    if (watchdog) run_host_message("visibility", R"({"visible":true})");
    if (frame_wanted_while_hidden) {
        frame_wanted_while_hidden = false;
        if (auto host = current_host()) host->request_frame();
    }
    // Deferred messages go on only after the script has been told that it is visible.
    if (!deferred.empty()) resume_deferred();
}

void Engine::update_safe_area(const helper::ContentSafeArea& area) {
    if (stopped) return;
    // Without a watchdog the area is only stored and no message goes out; with one, the field
    // stays as it is and the message carries the area.
    if (!watchdog) {
        content_safe_area = area;
        return;
    }
    std::string text;
    json::write(safe_area_json(area), text);
    handle_message("safeArea", std::move(text));
}

void Engine::apply_device_safe_area(const helper::SafeArea& area) {
    if (stopped) return;
    if (!watchdog) {
        device_safe_area = area;
        return;
    }
    // Outside a profile surface the message is still sent, but with default insets in place of the
    // real ones.
    helper::SafeArea insets = config().context.profile_surface ? area : helper::SafeArea{};
    handle_message("deviceSafeArea", json::to_string(insets_json(insets)));
}

void Engine::deliver_data_update(const helper::DataTexts& raw) {
    if (stopped) return;
    sdk_policy::CheckedData checked = sdk_policy::check_bot_data(raw, config().context.is_copy);
    json::JsonValue obj = json::JsonValue::make_object();
    obj.insert_str("type", "data");
    insert_message_data(obj, checked.data, checked.dropped);
    handle_message("bridge", json::to_string(obj));
}

void Engine::insert_message_data(json::JsonValue& target, const helper::DataTexts& data,
                                 const std::vector<std::string_view>& dropped) {
    // A missing text becomes null while an empty one stays a string, so the widget can tell them
    // apart. Both keys are set in either case.
    auto text_or_null = [](const std::optional<std::string>& t) {
        return t ? json::JsonValue::make_string(*t) : json::JsonValue::make_null();
    };
    target.insert("chatData", text_or_null(data.chat_data));
    target.insert("publicData", text_or_null(data.public_data));
    if (dropped.empty()) return;
    std::string names;
    for (std::string_view n : dropped) {
        if (!names.empty()) names += " and ";
        names += n;
    }
    diagnostic("data-rejected", names + ": not text of at most " +
                                    std::to_string(sdk_policy::kBotDataMaxBytes) +
                                    " bytes (UTF-8, no NUL); the widget sees null");
}

void Engine::charge_main_thread_time(double ms) {
    // Written as a negation so that NaN is turned away together with zero and negative times.
    if (stopped || !(ms > 0)) return;
    cpu_budget::charge(main_budget, ms, steady_seconds() * 1000);
}

void Engine::charge_validator_time(double ms) {
    if (stopped) return;
    // One reading of the clock, in milliseconds, serves both the charge and the window figure, so
    // they describe the same moment. This time is spent outside run_task, hence the figures are
    // refreshed here.
    double now = steady_seconds() * 1000;
    cpu_budget::charge(cpu_budget, ms, now);
    usage.validator_ms += ms;
    usage.cpu_window_ms = cpu_budget::usage(cpu_budget, now);
    flush_stats(false);
}

// The expression is pasted in as it stands: `1+1` becomes `String(1+1)` and answers "2". The catch
// covers what the expression throws, not a syntax error, which fails the whole script before it
// runs.
std::string query_script(std::string_view expression) {
    // A statement, not a function called at once: the script then compiles
    // no code but its body, and the engine keeps nothing of it once it ran.
    return "try { String(" + std::string(expression) + ") } catch (e) { 'THREW ' + e }";
}

std::string Engine::evaluate_query(std::string_view expression) {
    // A query is refused while another run of the context is in progress, so it never nests inside
    // widget code. The depth is raised around the run for the same reason.
    if (stopped || context_depth > 0 || !context) return std::string(kNoRuntime);
    ++context_depth;
    RunResult r = context->run_script(query_script(expression), false);
    --context_depth;
    switch (r.kind) {
        case RunResult::Kind::text:
            return r.text ? *r.text : std::string("undefined");
        case RunResult::Kind::number:
            return json::write_number(r.number);
        case RunResult::Kind::error:
            break;
    }
    // Reached when the script itself failed, for instance because it did not compile; a thrown
    // value has already come back as "THREW " text.
    return "ERROR " + r.text.value_or(std::string());
}

}  // namespace sandbox::engine
