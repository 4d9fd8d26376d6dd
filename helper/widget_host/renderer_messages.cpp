// The renderer's texts on the host side: brought onto the host thread,
// parsed there and turned into engine messages, status updates, query
// answers and diagnostics.
#include <algorithm>
#include <cmath>
#include <utility>

#include "helper/widget_host/served.h"

namespace helper {

namespace {

constexpr std::string_view kBadLimit = "a limit report with an unknown code or no count";

// A number as a signed 32-bit integer: truncated toward zero and limited
// to the range; a non-finite number gives 0.
int32_t qid_of(double v) {
    // The range is tested before the cast, because casting a double that does not fit is
    // undefined. 7.9 gives 7, and 3e9 gives INT32_MAX.
    if (!std::isfinite(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The view points into the JSON value and must not outlive it. A missing type and one that is not
// a string both give an empty view.
std::string_view type_of(const json::JsonValue& value) {
    const json::JsonValue* t = value.get("type");
    return t && t->is_string() ? t->as_string() : std::string_view();
}

// A missing value and one of the wrong kind both give the fallback. handle_size passes the current
// value, so a field left out means no change.
double number_or(const json::JsonValue& message, std::string_view key, double fallback) {
    const json::JsonValue* v = message.get(key);
    return v && v->is_number() ? v->as_number() : fallback;
}

// The count is kept, so a later activation gets a new number and not one already used.
void reset_tracker(ActivationTracker& tracker) {
    tracker.last_type.clear();
    tracker.in_gesture = false;
}

void handle_size(ServedContext& c, ServedState& s, EngineHandle& engine, const json::JsonValue& m) {
    double height = served::size_height(m.get("height"), c);
    bool wake = false;
    {
        platform::LockGuard guard(s.status.lock);
        ServedStatus& st = s.status.fields;
        bool differs = !(st.height == height);
        // A size reported before any batch was delivered sets the height but not the first size
        // time. Once a batch is out, the first report wakes the waiters even when the height is
        // the same, since the time itself is news.
        if (!st.first_size_time && c.delivered_batches >= 1) {
            st.first_size_time = s.elapsed_ms();
            if (differs) st.height = height;
            wake = true;
        } else if (differs) {
            st.height = height;
            wake = true;
        }
    }
    if (wake) s.status.waiters.notify_all();

    double w = number_or(m, "innerWidth", c.inner_width);
    double h = number_or(m, "innerHeight", c.inner_height);
    double r = number_or(m, "dpr", c.device_pixel_ratio);
    // The engine hears of the viewport only when one of the three values differs from the last
    // ones kept.
    if (w == c.inner_width && h == c.inner_height && r == c.device_pixel_ratio) return;
    c.inner_width = w;
    c.inner_height = h;
    c.device_pixel_ratio = r;
    engine.post_viewport(w, h, r);
}

void handle_event(ServedContext& c, EngineHandle& engine, const json::JsonValue& m) {
    const json::JsonValue* ev = m.get("ev");
    if (c.events_off || !ev) return;
    // Done before the trust test, so an untrusted pointerdown also ends the gesture under way.
    if (type_of(*ev) == "pointerdown") reset_tracker(c.activation);
    const json::JsonValue* trusted = m.get("trusted");
    // Only an event marked trusted can reach the tracker and be posted as a gesture. The tracker's
    // 0 means no activation, and the event then goes on as a plain one.
    if (trusted && trusted->is_bool() && trusted->as_bool()) {
        if (uint32_t count = c.activation.observe(*ev)) {
            engine.post_gesture(json::to_string(*ev), static_cast<int32_t>(count));
            return;
        }
    }
    engine.post_event(json::to_string(*ev));
}

void handle_limit(ServedContext& c, ServedState& s, EngineHandle& engine,
                  const json::JsonValue& m) {
    const json::JsonValue* code = m.get("code");
    std::string_view code_text = code && code->is_string() ? code->as_string() : std::string_view();
    int code_number = code_text == "paint-limit" ? 0 : code_text == "backdrop-limit" ? 1 : -1;
    // A missing count becomes -1 and fails the same test as a negative one.
    double count = number_or(m, "count", -1);
    if (code_number < 0 || !std::isfinite(count) || count < 0) {
        DiagRecorder::report(s.status, "renderer-violation", kBadLimit);
        return;
    }
    // Comes after the format check: under "compat" a malformed report is still recorded, while a
    // well-formed one is ignored.
    if (c.policy == "compat") return;
    {
        platform::LockGuard guard(s.status.lock);
        // Once the session has an end reason, further limit reports are ignored.
        if (s.status.fields.end_reason) return;
    }
    std::string text = "Paint limit exceeded: " + json::write_number(std::trunc(count));
    text += code_number == 0 ? " boxes with shadows, filters or transparency (max 16)"
                             : " boxes with backdrop-filter (max 2)";
    DiagRecorder::report(s.status, code_number == 0 ? "paint-limit" : "backdrop-limit", text);
    // Moved last, because the report above still reads the text.
    engine.post_message(std::move(text));
}

// The renderer stopped the widget for a broken limit (its violation came
// just before): the engine stops too, with the renderer's reason, and from
// now on its batches are dropped before they are validated or copied.
void handle_stopped(ServedState& s, EngineHandle& engine, const json::JsonValue& m) {
    // The exchange lets the first report through alone; write_ops_line reads the same flag to drop
    // later batches.
    if (s.renderer_stopped.exchange(true)) return;
    const json::JsonValue* reason = m.get("reason");
    engine.post_message(reason && reason->is_string() && !reason->as_string().empty()
                            ? std::string(reason->as_string())
                            : s.stopped_label());
}

// Opens the gate once. The held lines go out in their order before the engine boots, so the theme
// and insets announced earlier precede whatever the booted widget sends.
void handle_ready(ServedContext& c, ServedState& s, EngineHandle& engine) {
    if (c.ready) return;
    c.ready = true;
    {
        platform::LockGuard guard(s.status.lock);
        s.status.fields.ready_time = s.elapsed_ms();
    }
    if (s.ready_notifier) s.ready_notifier();
    // The list and its two counters are emptied together, since host_backlog measures its caps by
    // the counters.
    std::vector<HeldMessage> held = std::exchange(c.held, {});
    c.held_count = 0;
    c.held_bytes = 0;
    if (c.renderer_sink)
        for (const HeldMessage& m : held) c.renderer_sink->host_message(m.text);
    held.clear();
    // After an overflow the host's own held lines were still delivered above, but the engine is
    // not started.
    if (!c.boot_posted && !c.backlog_overflowed) {
        c.boot_posted = true;
        engine.boot();
    }
}

void handle_result(ServedState& s, const json::JsonValue& m) {
    const json::JsonValue* qid_value = m.get("qid");
    if (!qid_value || !qid_value->is_number()) return;
    int32_t qid = qid_of(qid_value->as_number());
    // The viewport query has no entry among the requests; its answer is recorded in the status,
    // and a repeated one is ignored.
    if (qid == -1) {
        {
            platform::LockGuard guard(s.status.lock);
            ServedStatus& st = s.status.fields;
            if (st.viewport_answered) return;
            st.viewport_answered = true;
            st.viewport_answer_time = s.elapsed_ms();
        }
        s.status.waiters.notify_all();
        if (s.viewport_answer_notifier) s.viewport_answer_notifier();
        return;
    }
    {
        platform::LockGuard guard(s.queries.lock);
        // Only the pending request with this very qid takes the answer. A late result, say qid 4
        // when the pending entry has 5, is dropped here.
        if (!s.queries.pending) return;
        auto it = s.queries.entries.find(*s.queries.pending);
        if (it == s.queries.entries.end() || it->second.qid != qid) return;
    }
    std::optional<std::string> bytes;
    const json::JsonValue* b64 = m.get("binaryBase64");
    // Text that is not Base64 gives no bytes, and the answer goes out as if none had been sent.
    if (b64 && b64->is_string()) bytes = served::decode_base64(b64->as_string());
    s.deliver_answer(served::result_text(m.get("result")), std::move(bytes));
}

}  // namespace

bool is_activation_event(const json::JsonValue& event) {
    std::string_view t = type_of(event);
    if (t == "pointerdown" || t == "mousedown" || t == "pointerup" || t == "mouseup") return true;
    if (t == "click" || t == "dblclick") {
        const json::JsonValue* detail = event.get("detail");
        // The detail of a click is its click count, which is 0 for one made by keyboard or script,
        // so such a click is no activation.
        return detail && detail->is_number() && detail->as_number() > 0;
    }
    return false;
}

// Gives every event of one press the same number. From a count of 0, pointerdown gives 1, and
// mousedown, pointerup, mouseup and click carry that 1; a dblclick right after the click does too.
// In a real double click the second pointerdown gives 2, so its click and the dblclick carry 2.
uint32_t ActivationTracker::observe(const json::JsonValue& event) {
    std::string_view t = type_of(event);
    if (t.empty()) return 0;
    enum class Step { fresh, carry };
    Step step;
    if (t == "pointerdown") {
        step = Step::fresh;
    } else if (t == "mousedown") {
        // The mouse event that follows its pointer event belongs to the same press and must not
        // count again.
        if (last_type == "pointerdown") {
            in_gesture = true;
            last_type = t;
            return count;
        }
        step = Step::fresh;
    } else if (t == "pointerup" || t == "mouseup" || t == "click") {
        step = in_gesture ? Step::carry : Step::fresh;
    } else if (t == "dblclick") {
        if (last_type == "click") {
            in_gesture = false;
            last_type = t;
            return count;
        }
        step = Step::fresh;
    } else {
        // Other types, such as pointermove, leave the tracker as it is and do not break a gesture.
        return 0;
    }
    if (step == Step::fresh) {
        // An event that opens a new step without being an activation, such as a click with detail
        // 0 outside a gesture, also clears what was remembered.
        if (!is_activation_event(event)) {
            in_gesture = false;
            last_type.clear();
            return 0;
        }
        ++count;
    }
    // A click ends the gesture, so a second click without a press of its own counts anew.
    in_gesture = !(t == "click" || t == "dblclick");
    last_type = t;
    return count;
}

// Decodes six bits at a time. "TWFu" has the values 19, 22, 5 and 46: after the second, 12 bits
// are held and the top 8 give 77, "M"; the remaining characters give "a" and "n". Padding and line
// breaks are skipped wherever they stand, another foreign character refuses the whole text, and
// bits left over at the end are dropped.
std::optional<std::string> served::decode_base64(std::string_view text) {
    std::string out;
    // Three bytes for each four characters, plus room for a partial group, so a large answer does
    // not make the buffer grow.
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t bits = 0;
    int held = 0;
    for (char ch : text) {
        uint32_t v;
        if (ch >= 'A' && ch <= 'Z')
            v = static_cast<uint32_t>(ch - 'A');
        else if (ch >= 'a' && ch <= 'z')
            v = static_cast<uint32_t>(ch - 'a') + 26;
        else if (ch >= '0' && ch <= '9')
            v = static_cast<uint32_t>(ch - '0') + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else if (ch == '\r' || ch == '\n' || ch == '=')
            continue;
        else
            return std::nullopt;
        bits = (bits << 6) | v;
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(static_cast<char>((bits >> held) & 0xFF));
        }
        // Keeps just the bits not yet written, at most six, so the next shift cannot overflow.
        bits &= (1u << held) - 1;
    }
    return out;
}

std::string served::result_text(const json::JsonValue* value) {
    // A missing result and an explicit null give the same answer text.
    return value ? json::to_string(*value) : std::string("null");
}

double served::size_height(const json::JsonValue* height, const ServedContext& context) {
    double h = height && height->is_number() ? height->as_number() : 0;
    if (!std::isfinite(h)) h = 0;
    // A message surface keeps 50 to 600: a reported 700 becomes 600, and a missing height 50.
    if (!context.profile_surface) return std::clamp(h, 50.0, 600.0);
    double m = context.viewport_height;
    m = std::isfinite(m) && m > 0 && m <= 4000 ? std::round(m * 100) / 100 : 0;
    // A profile surface is at least as tall as its viewport: 300 reported with a viewport of
    // 812.35 gives 812.35, and 5000 is cut to 4000.
    return std::min(std::max({h, 50.0, m}), 4000.0);
}

void served::handle_renderer_message(ServedContext& c, ServedState& s, std::string text) {
    // Tested here on the host thread, since the state may have ended while the text waited in the
    // queue.
    if (s.dead.load() || s.closed.load()) return;
    std::optional<json::JsonValue> parsed = json::parse(text, json::kDefaultMaxDepth);
    // The text goes before anything is made of its value: a query's answer
    // may carry a canvas's pixels, 89 MB of Base64 in each.
    std::string().swap(text);
    if (!parsed) return;
    const json::JsonValue& m = *parsed;
    std::shared_ptr<EngineHandle> engine = s.engine();
    std::string_view type = type_of(m);
    // The known names run from four letters, "size", to nine, "violation", so other lengths are
    // refused before the comparisons. Without an engine no message is handled, not even a result.
    if (!engine || type.size() < 4 || type.size() > 9) return;
    if (type == "size") {
        handle_size(c, s, *engine, m);
    } else if (type == "event") {
        handle_event(c, *engine, m);
    } else if (type == "frame") {
        engine->post_frame(number_or(m, "time", 0));
    } else if (type == "limit") {
        handle_limit(c, s, *engine, m);
    } else if (type == "media") {
        // Posts the kept scheme and parameters again; the message itself carries nothing that is
        // read.
        engine->post_theme(c.color_scheme, c.theme.params);
    } else if (type == "ready") {
        handle_ready(c, s, *engine);
    } else if (type == "result") {
        handle_result(s, m);
    } else if (type == "resize") {
        if (const json::JsonValue* entries = m.get("entries"))
            engine->post_resize(json::to_string(*entries));
    } else if (type == "gesture") {
        // The mark is in milliseconds, as is the one for "release": a clock of 2.5 gives 2500.
        // Resetting the tracker makes the next activation a fresh one.
        engine->post_time_mark(s.clock() * 1000.0);
        reset_tracker(c.activation);
    } else if (type == "release") {
        engine->post_time_resume(s.clock() * 1000.0);
    } else if (type == "stopped") {
        handle_stopped(s, *engine, m);
    } else if (type == "violation") {
        // A violation without a text is still recorded, with an empty one.
        const json::JsonValue* detail = m.get("detail");
        DiagRecorder::report(
            s.status, "renderer-violation",
            detail && detail->is_string() ? detail->as_string() : std::string_view());
    }
}

// The weak reference keeps the renderer from prolonging the session's life; a message that comes
// after its end is dropped.
void served::deliver_renderer_message(const std::weak_ptr<ServedState>& weak, std::string text) {
    std::shared_ptr<ServedState> state = weak.lock();
    if (!state) return;
    on_host_thread(state, [t = std::move(text)](ServedContext& c, ServedState& s) mutable {
        handle_renderer_message(c, s, std::move(t));
    });
}

void served::deliver_diag(const std::weak_ptr<ServedState>& weak, std::string_view kind,
                          std::string_view text) {
    std::shared_ptr<ServedState> state = weak.lock();
    if (!state) return;
    // On the host thread the report is made at once, while the views are still valid, and only if
    // a context is current.
    if (platform::current_thread_id() == state->host_thread) {
        if (current_context() && !state->closed.load())
            DiagRecorder::report(state->status, kind, text);
        return;
    }
    // From another thread both texts are copied, as the caller's views may be gone when the task
    // runs. The task holds the state until then and tests for closing when it runs, not when it is
    // posted.
    HostThread::post(state->host_queue,
                     [k = std::string(kind), t = std::string(text), s = state](HostCell&) {
                         if (!s->closed.load()) DiagRecorder::report(s->status, k, t);
                     });
}

}  // namespace helper
