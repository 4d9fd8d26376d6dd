/*
 * Takes in messages for the engine and decides whether each one runs now, waits or is dropped.
 * Until a watchdog exists, handle_message parks them in pending; afterwards run_host_message asks
 * two time budgets and either dispatches the message as a task or puts it in the deferred queue.
 * schedule_resume then arms a timer that leads to resume_deferred, which replays the queue through
 * run_host_message. flush_stats separately limits how often usage figures go to the host.
 */
#include <cmath>
#include <cstdio>
#include <limits>

#include "sandbox/engine/engine.h"

namespace sandbox::engine {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::string_view kActivation = "activation:";
constexpr double kThrottleReportMs = 1000;
constexpr double kStatsSpacing = 0.2;

std::string ms_text(double v) {
    return std::to_string(to_i32(v));
}

// A decimal integer after optional blanks and one sign, saturating.
int32_t parse_decimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    bool saturated = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Once saturated, the remaining digits are passed over without arithmetic, so a long
        // number cannot overflow the 64-bit value.
        if (saturated) continue;
        value = value * 10 + (text[i] - '0');
        // The negative limit is one larger: "-2147483648" is still exact, while "2147483648"
        // saturates to INT32_MAX.
        if (value > int64_t(INT32_MAX) + (negative ? 1 : 0)) saturated = true;
    }
    if (saturated) return negative ? INT32_MIN : INT32_MAX;
    return int32_t(negative ? -value : value);
}

}  // namespace

void Engine::handle_message(std::string kind, std::string payload) {
    if (stopped) return;
    if (!watchdog) {
        pending.push_back(HostMessage{std::move(kind), std::move(payload)});
        return;
    }
    // The frame's payload is dropped here; just the wish for a frame is remembered.
    if (kind == "frame" && !visible) {
        frame_wanted_while_hidden = true;
        return;
    }
    run_host_message(std::move(kind), std::move(payload));
}

// Returns true when the message needs no further handling, because it ran or the engine has
// stopped, and false when it went to the deferred queue. resume_deferred relies on this to know
// when to end its replay.
bool Engine::run_host_message(std::string kind, std::string payload) {
    if (stopped) return true;
    if (kind.size() > 10 && kind.starts_with(kActivation)) {
        int32_t granted = parse_decimal(std::string_view(kind).substr(kActivation.size()));
        // "activation:7" grants 7 while consumed_activation is 5, but 0 once it has reached 7 or
        // while the widget is hidden. The grant lasts for the nested call alone: an event deferred
        // there is replayed later as a plain "event" without it.
        granted_activation = visible && granted > consumed_activation ? granted : 0;
        bool consumed = run_host_message("event", std::move(payload));
        granted_activation = 0;
        return consumed;
    }
    double now = steady_seconds() * 1000;
    Admission cpu = cpu_budget::admit(cpu_budget, now, kind);
    Admission main = cpu_budget::admit(main_budget, now, kind);
    if (cpu.kind == Admission::Kind::run && main.kind == Admission::Kind::run) {
        if (!stopped) run_task(kind, [&] { dispatch(kind, payload); });
        return true;
    }
    const CpuBudget& b = cpu_budget;
    // A negative episode_start means that no throttling episode is open. With kill_after 5000 and
    // window 1000, an episode open since 10000 and a last deferral at 14900 stop the engine at
    // 15200: the episode has lasted 5200 and the gap is 300. A gap longer than the window spares
    // it.
    if (b.kill_after > 0 && b.episode_start >= 0) {
        double episode = now - b.episode_start;
        double since_last = now - b.last_deferral;
        if (since_last <= b.window && episode >= b.kill_after) {
            char seconds[64];
            std::snprintf(seconds, sizeof seconds, "%.1f", episode / 1000);
            stop("CPU quota: throttled for " + std::string(seconds) + " s (" +
                 ms_text(config().cpu_quota_ms) + " ms per " +
                 ms_text(config().cpu_quota_window_ms) +
                 " ms, cpuKillAfterMs=" + ms_text(config().cpu_kill_after_ms) + ")");
            return true;
        }
    }
    defer_message(kind, payload);
    if (usage.deferred < INT32_MAX) ++usage.deferred;
    ++deferred_kinds[kind];
    // Deferrals between two reports add up by kind, so a report covers those since the one before.
    // Three events and one timer read "3 events, 1 timer".
    if (now - last_throttle_report >= kThrottleReportMs) {
        last_throttle_report = now;
        std::map<std::string, uint32_t> kinds = std::move(deferred_kinds);
        deferred_kinds.clear();
        std::string summary;
        for (const auto& [k, n] : kinds) {
            if (!summary.empty()) summary += ", ";
            summary += std::to_string(n) + " " + k + (n == 1 ? "" : "s");
        }
        std::string used;
        if (cpu.kind == Admission::Kind::defer)
            used = ms_text(cpu_budget::usage(cpu_budget, now)) + " ms of the " +
                   ms_text(config().cpu_quota_ms) + " ms per " +
                   ms_text(config().cpu_quota_window_ms) + " ms budget used";
        else
            used = ms_text(cpu_budget::usage(main_budget, now)) + " ms of the " +
                   ms_text(config().main_thread_quota_ms) + " ms per " +
                   ms_text(config().cpu_quota_window_ms) +
                   " ms main-thread budget used by layout queries and ops";
        diagnostic("cpu-throttled", "deferred " + summary + ": " + used);
    }
    // The message needs both budgets, so the later retry counts: 12000 ms and 12500 ms give a
    // resume at 12.5 s.
    double retry = -kInf;
    if (cpu.kind == Admission::Kind::defer) retry = std::max(retry, cpu.retry);
    if (main.kind == Admission::Kind::defer) retry = std::max(retry, main.retry);
    schedule_resume(retry / 1000);
    return false;
}

void Engine::resume_deferred() {
    // The old timer must be gone before the replay; otherwise schedule_resume could take it for an
    // earlier one and arm nothing for a message deferred again.
    if (resume_timer) js::cancel_timer(std::move(resume_timer));
    resume_timer.reset();
    resume_moment = kInf;
    // Takes the queue over first, since the replay itself may append to deferred.
    std::deque<HostMessage> taken = std::move(deferred);
    deferred.clear();
    while (!taken.empty()) {
        if (stopped) return;
        HostMessage m = std::move(taken.front());
        taken.pop_front();
        // The run consumes both strings, and the copy is needed to put a message deferred again
        // back at the front.
        HostMessage copy{m.kind, m.payload};
        if (run_host_message(std::move(m.kind), std::move(m.payload))) continue;
        // Deferred again: it went back to the queue; the rest follow it in
        // their order, then whatever arrived meanwhile (without that copy).
        std::deque<HostMessage> meanwhile = std::move(deferred);
        deferred.clear();
        for (auto it = meanwhile.rbegin(); it != meanwhile.rend(); ++it)
            if (it->kind == copy.kind && it->payload == copy.payload) {
                // A reverse iterator's base() lies one element further on, so the base() of the
                // next one is the matched element itself. With B deferred again, C still waiting
                // and X newly arrived, the queue becomes B, C, X.
                meanwhile.erase(std::next(it).base());
                break;
            }
        deferred.push_back(std::move(copy));
        for (HostMessage& t : taken) deferred.push_back(std::move(t));
        for (HostMessage& q : meanwhile) deferred.push_back(std::move(q));
        return;
    }
}

// An equal waiting timer makes the new one redundant, and a waiting frame keeps its place but
// takes the newest payload. Other kinds are appended, duplicates included.
void Engine::defer_message(std::string kind, std::string payload) {
    if (kind == "timer") {
        for (const HostMessage& m : deferred)
            if (m.kind == "timer" && m.payload == payload) return;
    } else if (kind == "frame") {
        for (HostMessage& m : deferred)
            if (m.kind == "frame") {
                m.payload = std::move(payload);
                return;
            }
    }
    deferred.push_back(HostMessage{std::move(kind), std::move(payload)});
}

void Engine::schedule_resume(double moment) {
    // One timer serves the whole queue and moves only to an earlier moment: with 12.5 armed, 13 is
    // ignored and 12 replaces it.
    if (resume_timer && !(moment < resume_moment)) return;
    if (resume_timer) js::cancel_timer(std::move(resume_timer));
    resume_moment = moment;
    double delay = moment - steady_seconds();
    resume_timer = schedule_self(delay, [](EngineCell& cell) {
        if (cell.engine) cell.engine->resume_deferred();
    });
}

// Calls at 10.00, 10.05 and 10.10 s send once, arm a timer for 10.25 and then do nothing. The
// record is built when it is sent, so the delayed one includes the latest figures.
void Engine::flush_stats(bool force) {
    double now = steady_seconds();
    if (force || now - last_publication > kStatsSpacing) {
        last_publication = now;
        if (stats_timer) js::cancel_timer(std::move(stats_timer));
        stats_timer.reset();
        helper::UsageRecord record = usage.record();
        if (auto host = current_host()) host->usage(record);
        return;
    }
    if (stats_timer) return;
    stats_timer = schedule_self(kStatsSpacing, [](EngineCell& cell) {
        if (!cell.engine) return;
        // Cleared first, so that the forced flush does not try to cancel the timer that is just
        // firing.
        cell.engine->stats_timer.reset();
        cell.engine->flush_stats(true);
    });
}

}  // namespace sandbox::engine
