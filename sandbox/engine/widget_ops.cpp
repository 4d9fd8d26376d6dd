// The bundle's heavier requests: layout queries with their per-task budget,
// the widget's timers and storage commits.
#include <cmath>
#include <limits>

#include "sandbox/engine/engine.h"
#include "sandbox/sdk_policy/sdk_policy.h"

namespace sandbox::engine {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// The limit test is strictly greater, so a task's 128th query still passes and the 129th trips the
// budget.
constexpr uint32_t kTaskQueryCount = 128;
constexpr double kTaskQueryMs = 1000;
constexpr double kLongestWidgetDelay = 86400;  // seconds
constexpr size_t kLargestCommit = 98368;
constexpr int32_t kStorageDiagnostics = 20;

bool int_blank(char c) {
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

}  // namespace

// Reads blanks, an optional sign and digits from the front, and answers the value with the index
// just past the last digit. "  -12px" gives -12 and 5. Without a digit both are 0, even when
// blanks or a sign were passed over.
ParsedInt parse_int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && int_blank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    bool saturated = false;
    size_t digits_start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The digits after saturation are still stepped over, so the end index covers the whole
        // number, while the value stays put and cannot overflow 64 bits.
        if (saturated) continue;
        value = value * 10 + (text[i] - '0');
        // The negative side reaches one further: 2147483648 saturates without a minus sign but
        // fits exactly with one.
        if (value > int64_t(INT32_MAX) + (negative ? 1 : 0)) saturated = true;
    }
    if (i == digits_start) return ParsedInt{0, 0};
    if (saturated) return ParsedInt{negative ? INT32_MIN : INT32_MAX, i};
    return ParsedInt{int32_t(negative ? -value : value), i};
}

std::optional<json::JsonValue> parse_json_text(std::string_view text) {
    return json::parse(text, 128);
}

// Blocks the engine's thread for the host's answer and charges the task for the part of the wait
// that the host did not report as its own time. The query that crosses a limit still gets its
// answer; the next one is refused above the host call.
std::string Engine::query(std::string_view request) {
    std::shared_ptr<helper::EngineHost> host = current_host();
    if (!host) return R"({"error":"no host"})";
    if (!trip_reason.empty()) return R"({"error":"query budget exceeded"})";
    // The bytes of an earlier answer go before the next one comes: the
    // script cannot take them while it waits, and a canvas's pixels are up
    // to 64 MB.
    latest_query_binary.reset();
    double t0 = steady_seconds();
    helper::QueryResult answer = host->query(request);
    double elapsed = steady_seconds() - t0;
    // The wall deadline moves back by the whole wait, so a slow client does not use up the
    // script's wall time.
    if (watchdog) watchdog->wall_deadline += elapsed;
    // The reported time counts only up to what really elapsed, so the charge cannot go negative.
    // Of 0.5 s elapsed with 0.2 s reported, 300 ms are charged; with 0.9 s reported, nothing is.
    double reported = std::clamp(answer.time, 0.0, std::max(elapsed, 0.0));
    // A NaN passes through clamp unchanged and fails this comparison, so the full elapsed time is
    // charged.
    if (!(answer.time >= 0)) reported = 0;
    double charged = (elapsed - reported) * 1000;
    usage.queries = usage.queries == INT32_MAX ? INT32_MAX : usage.queries + 1;
    usage.query_ms += charged;
    task_query_ms += charged;
    ++task_query_count;
    if (task_query_count > kTaskQueryCount)
        trip_reason = "count";
    else if (task_query_ms > kTaskQueryMs)
        trip_reason = "time";
    latest_query_binary = std::move(answer.bytes);
    // Minus infinity lies before every CPU clock reading, so the deadline counts as passed from
    // here on.
    if (!trip_reason.empty() && watchdog) watchdog->cpu_deadline = -kInf;
    return std::move(answer.text);
}

// Takes a two-element array of id and delay in milliseconds; a payload of another shape is dropped
// without a report.
void Engine::arm_timer(std::string_view payload) {
    std::optional<json::JsonValue> value = parse_json_text(payload);
    if (!value || !value->is_array() || value->as_array().size() != 2 ||
        !value->as_array()[0].is_number())
        return;
    const json::JsonValue::Array& pair = value->as_array();
    double raw_id = pair[0].as_number();
    int32_t id = std::isfinite(raw_id) ? to_i32(raw_id) : 0;
    // A delay that is not a number, is negative or is NaN becomes 0.
    double delay = pair[1].is_number() && pair[1].as_number() > 0 ? pair[1].as_number() : 0;
    delay = std::min(delay / 1000, kLongestWidgetDelay);
    // Hidden widgets wait longer for short delays: 0 s becomes 1 s and 0.5 s becomes 1.05 s. From
    // about 1.11 s on, the requested delay is the larger one and stays.
    if (!visible) delay = std::max(delay, delay / 10 + 1);
    // Arming an id again replaces its timer. This is tested before the limit, so a replacement
    // works even when the table is full.
    if (auto found = timers.find(id); found != timers.end()) {
        found->second->set();
        timers.erase(found);
    } else if (int64_t(timers.size()) >= int64_t(config().max_timers)) {
        // The flag keeps a script that goes on arming timers from producing a diagnostic for each
        // refusal.
        if (!timer_limit_reported) {
            timer_limit_reported = true;
            diagnostic("timer-limit-enforced", "engine refused a timer beyond maxTimers=" +
                                                   std::to_string(config().max_timers) +
                                                   "; the shim did not stop it");
        }
        return;
    }
    // The task captures only the id and reaches the engine through the cell, so it does nothing if
    // the engine is gone by then.
    timers[id] = schedule_self(delay, [id](EngineCell& cell) {
        if (cell.engine) cell.engine->fire_timer(id);
    });
}

void Engine::clear_timer(int32_t id) {
    auto found = timers.find(id);
    if (found == timers.end()) return;
    found->second->set();
    timers.erase(found);
}

void Engine::fire_timer(int32_t id) {
    if (stopped) return;
    // The entry goes before the message runs, so a script that arms the same id from its handler
    // gets a fresh timer that is not erased afterwards.
    timers.erase(id);
    std::string payload = std::to_string(id);
    if (visible) {
        run_host_message("timer", std::move(payload));
        return;
    }
    defer_message("timer", std::move(payload));
    // Timers that fire while hidden share one resume moment, a second after the first of them; 0
    // means that none is set.
    if (hidden_timer_moment == 0) hidden_timer_moment = steady_seconds() + 1;
    schedule_resume(hidden_timer_moment);
}

void Engine::commit_storage(std::string_view payload,
                            const std::shared_ptr<helper::EngineHost>& host) {
    if (config().context.preview) return;
    // Tested before parsing, so an oversized payload costs no parse.
    if (payload.size() > kLargestCommit) {
        report_storage_rejected("a commit of " + std::to_string(payload.size()) +
                                " bytes cannot be within the quota");
        return;
    }
    // Index 0 is local and 1 is session. An area missing from the commit stays empty as an
    // optional, which the host can tell from an area present with no entries.
    std::optional<helper::StringMap> areas[2];
    bool shaped = false;
    if (std::optional<json::JsonValue> value = parse_json_text(payload);
        value && value->is_object()) {
        shaped = true;
        for (const json::JsonValue::Entry& entry : value->as_object()) {
            int which = entry.key == "local" ? 0 : entry.key == "session" ? 1 : -1;
            // One unknown key or non-object area refuses the whole commit; nothing is taken in
            // part.
            if (which < 0 || !entry.value.is_object()) {
                shaped = false;
                break;
            }
            helper::StringMap area;
            for (const json::JsonValue::Entry& item : entry.value.as_object()) {
                if (!item.value.is_string()) {
                    shaped = false;
                    break;
                }
                area[item.key.str()] = item.value.as_string();
            }
            // The break above leaves only the inner loop; this one ends the outer loop too.
            if (!shaped) break;
            areas[which] = std::move(area);
        }
        // The quota holds for each area by itself, not for their sum.
        for (const auto& area : areas)
            if (area && sdk_policy::area_size(*area) > sdk_policy::kStorageQuota) shaped = false;
        // An empty object names no area and is refused as well.
        if (!areas[0] && !areas[1]) shaped = false;
    }
    if (!shaped) {
        report_storage_rejected(
            "a storage commit that is not { local?, session? } objects of strings within " +
            std::to_string(sdk_policy::kStorageQuota) +
            " bytes each; the client keeps the previous content");
        return;
    }
    if (host) host->storage_snapshot(areas[0], areas[1]);
}

void Engine::report_storage_rejected(std::string_view message) {
    if (storage_diagnostics >= kStorageDiagnostics) return;
    std::shared_ptr<helper::EngineHost> host = current_host();
    if (!host) return;
    // Counted only once a host is there to take the message, so rejections without a host do not
    // use up the allowance.
    ++storage_diagnostics;
    host->diagnostic("storage-rejected", message);
}

}  // namespace sandbox::engine
