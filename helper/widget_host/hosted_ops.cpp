// What the client's operations do to a built hosted widget: the theme, the
// insets and the viewport height change what the renderer has been told
// (on the host thread), the data, visibility and messages go to the
// engine, and the renderer's first messages follow the build.
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "helper/widget_host/host_lines.h"
#include "helper/widget_host/served_lines.h"
#include "helper/widget_host/widget_host.h"

namespace helper {
namespace served {

namespace {

constexpr std::string_view kNoRuntime = "ERROR no runtime";
constexpr double kTallestViewport = 4000;

json::JsonValue string_object(const StringMap& map) {
    json::JsonValue obj = json::JsonValue::make_object();
    for (const auto& [k, v] : map) obj.as_object().push_back({k, json::JsonValue::make_string(v)});
    return obj;
}

void put_text(json::JsonValue& obj, std::string_view key, const std::optional<std::string>& v) {
    if (v) obj.insert_str(key, *v);
}

// JSON has no form for NaN or infinity, so such a number is left out like a missing one.
void put_number(json::JsonValue& obj, std::string_view key, const std::optional<double>& v) {
    if (v && std::isfinite(*v)) obj.insert_f64(key, *v);
}

}  // namespace

// Waits until the host thread has run every task posted before this call.
// Returns at once when the thread takes no more tasks.
void flush_host_queue(ServedState& state) {
    // Shared by the waiting caller and the posted task. Shared ownership keeps the condition
    // variable alive while finish() still notifies, even if the caller has already woken and
    // returned.
    struct Done {
        std::mutex lock;
        std::condition_variable cond;
        bool done = false;
        void finish() {
            {
                // Set under the lock, so the change cannot fall between the waiter's test and its
                // sleep and be missed.
                std::lock_guard<std::mutex> g(lock);
                done = true;
            }
            cond.notify_all();
        }
    };
    // The task signals when it runs, and also when it is destroyed unrun.
    struct Signal {
        std::shared_ptr<Done> done;
        explicit Signal(std::shared_ptr<Done> d) : done(std::move(d)) {}
        // Moving empties the source's pointer, so the temporaries left behind on the way into the
        // queue do not signal. Only the last holder does.
        Signal(Signal&&) noexcept = default;
        ~Signal() {
            if (done) done->finish();
        }
    };
    auto done = std::make_shared<Done>();
    // The body is empty: the signal comes from the destructor of the capture, when the task is let
    // go.
    HostThread::post(state.host_queue, [signal = Signal(done)](HostCell&) {});
    std::unique_lock<std::mutex> g(done->lock);
    // The predicate also covers a task that was finished before this wait began.
    done->cond.wait(g, [&] { return done->done; });
}

// The scheme is read from the context and the rest from its theme; apply_theme sets both together.
// Button and text values that are not set leave their keys out, while the "button" and "text"
// objects are present even when empty.
std::string theme_message(const ServedContext& context) {
    const HostTheme& theme = context.theme;
    json::JsonValue msg = json::JsonValue::make_object();
    msg.insert_str("colorScheme", context.color_scheme);
    msg.insert("params", string_object(theme.params));
    json::JsonValue button = json::JsonValue::make_object();
    put_text(button, "bg", theme.button.bg);
    put_text(button, "text", theme.button.text);
    put_text(button, "radius", theme.button.radius);
    put_text(button, "font", theme.button.font);
    put_text(button, "padding", theme.button.padding);
    put_text(button, "height", theme.button.height);
    put_number(button, "pressedOpacity", theme.button.pressed_opacity);
    put_number(button, "disabledOpacity", theme.button.disabled_opacity);
    msg.insert("button", std::move(button));
    json::JsonValue text = json::JsonValue::make_object();
    put_number(text, "fontSize", theme.text.font_size);
    put_number(text, "lineHeight", theme.text.line_height);
    put_text(text, "padding", theme.text.padding);
    msg.insert("text", std::move(text));
    msg.insert_str("type", "theme");
    return json::to_string(msg);
}

// The height is the one accepted_viewport_height let through, so 0 here tells the renderer that
// there is none.
std::string surface_message(const ServedContext& context) {
    json::JsonValue msg = json::JsonValue::make_object();
    msg.insert_str("type", "surface");
    msg.insert_str("surface", context.profile_surface ? "profile" : "message");
    msg.insert_f64("viewportHeight", context.viewport_height);
    return json::to_string(msg);
}

namespace {

// An "inset" object's four sides.
json::JsonValue inset_sides(double top, double right, double bottom, double left) {
    json::JsonValue inset = json::JsonValue::make_object();
    inset.insert_f64("top", top);
    inset.insert_f64("right", right);
    inset.insert_f64("bottom", bottom);
    inset.insert_f64("left", left);
    return inset;
}

}  // namespace

std::string safe_area_message(const ServedContext& context) {
    const ContentSafeArea& a = context.content_safe_area;
    json::JsonValue inset = inset_sides(a.top, a.right, a.bottom, a.left);
    inset.insert_f64("cornerLeft", a.corner_left);
    inset.insert_f64("cornerRight", a.corner_right);
    json::JsonValue msg = json::JsonValue::make_object();
    msg.insert_str("type", "safeArea");
    msg.insert("inset", std::move(inset));
    return json::to_string(msg);
}

std::string device_safe_area_message(const ServedContext& context) {
    const SafeArea& a = context.safe_area;
    json::JsonValue inset = inset_sides(a.top, a.right, a.bottom, a.left);
    json::JsonValue msg = json::JsonValue::make_object();
    msg.insert_str("type", "deviceSafeArea");
    msg.insert("inset", std::move(inset));
    return json::to_string(msg);
}

// Every policy other than "compat" is announced as strict, an unknown one included.
std::string policy_message(const ServedContext& context) {
    return context.policy == "compat" ? R"({"type":"policy","policy":"compat"})"
                                      : R"({"type":"policy","policy":"strict"})";
}

// The negated comparison refuses zero and negative heights. A positive height below 0.005 also
// ends as 0, through the rounding.
double accepted_viewport_height(const ServedContext& context, double height) {
    if (!context.profile_surface || !std::isfinite(height) || !(height > 0) ||
        height > kTallestViewport)
        return 0;
    // Each step is rounded to a double, as the target's arithmetic does
    // (812.345 gives 812.35), also where the compiler would keep it wider.
    volatile double scaled = height * 100;
    // For 812.345 the scaled double is 81234.5; std::round takes a half away from zero, to 81235,
    // and the division gives 812.35.
    volatile double rounded = std::round(scaled) / 100;
    return rounded;
}

// Tells the renderer the context's whole state once, then asks it to become ready. Until then the
// lines are held in this order, and handle_ready passes them on before it boots the engine. The
// sink must be set before this call: without one the lines are dropped, and the flag bars a second
// announcement.
void announce(ServedContext& context, ServedState& state) {
    if (context.announced || state.dead.load()) return;
    // From here on the apply functions send their own updates. Before it they just change the
    // context, and the messages below carry the latest values.
    context.announced = true;
    send_to_renderer(context, state, theme_message(context));
    send_to_renderer(context, state, surface_message(context));
    send_to_renderer(context, state, safe_area_message(context));
    send_to_renderer(context, state, device_safe_area_message(context));
    send_to_renderer(context, state, policy_message(context));
    if (context.renderer_sink) context.renderer_sink->request_ready();
}

// Unlike the other apply functions, this one still stores the theme when the state is closed and
// passes it to an engine that is still there; the renderer and the validator are then left out.
void apply_theme(ServedContext& context, ServedState& state, HostTheme theme) {
    if (state.dead.load()) return;
    // Copied before the move below, which may leave the source's string empty.
    context.color_scheme = theme.color_scheme;
    context.theme = std::move(theme);
    if (!state.closed.load()) {
        if (context.renderer_sink) context.renderer_sink->set_scheme(context.color_scheme);
        // The theme goes before the validator's operations, so the renderer knows the new scheme
        // when the operations that follow from it arrive.
        if (context.announced) send_to_renderer(context, state, theme_message(context));
        std::shared_ptr<sandbox::engine::Validator> validator =
            context.closing ? nullptr : state.current_validator();
        if (validator) {
            // The validator is told the scheme even before the announcement; its operations are
            // then not sent, and the observer does not hear of them.
            std::string ops =
                or_empty_list(validator->call("__v_setTheme", {context.color_scheme}, false));
            if (context.announced) {
                // Sent as the host's own message: while the renderer is not ready it is held
                // outside the caps, and it does not raise delivered_batches, which handle_size
                // waits for. An empty list is sent too, though the observer hears of non-empty
                // ones alone.
                send_to_renderer(context, state, ops_line(ops));
                if (ops != kEmptyList && state.operation_observer) state.operation_observer(ops);
            }
        }
    }
    if (std::shared_ptr<EngineHandle> engine = state.engine())
        engine->post_theme(context.color_scheme, context.theme.params);
}

void apply_content_safe_area(ServedContext& context, ServedState& state, ContentSafeArea area) {
    if (state.closed.load() || state.dead.load()) return;
    // Stored first, since the message is built from the context and not from the argument.
    context.content_safe_area = area;
    if (context.announced) send_to_renderer(context, state, safe_area_message(context));
    if (std::shared_ptr<EngineHandle> engine = state.engine()) engine->post_content_safe_area(area);
}

void apply_safe_area(ServedContext& context, ServedState& state, SafeArea area) {
    if (state.closed.load() || state.dead.load()) return;
    context.safe_area = area;
    if (context.announced) send_to_renderer(context, state, device_safe_area_message(context));
    if (std::shared_ptr<EngineHandle> engine = state.engine()) engine->post_safe_area(area);
}

// Only the renderer is told. A refused height replaces the former one: 5000 is stored and
// announced as 0, not limited to 4000.
void apply_viewport_height(ServedContext& context, ServedState& state, double height) {
    if (state.closed.load() || state.dead.load()) return;
    context.viewport_height = accepted_viewport_height(context, height);
    if (context.announced) send_to_renderer(context, state, surface_message(context));
}

void set_theme(const ServedSession& session, HostTheme theme) {
    // The lambda is mutable so that it can move the theme out, which leaves its own copy spent
    // after one run.
    on_host_thread(session.state(),
                   [t = std::move(theme)](ServedContext& c, ServedState& s) mutable {
                       apply_theme(c, s, std::move(t));
                   });
}

void set_content_safe_area(const ServedSession& session, ContentSafeArea area) {
    on_host_thread(session.state(), [area](ServedContext& c, ServedState& s) {
        apply_content_safe_area(c, s, area);
    });
}

void set_safe_area(const ServedSession& session, SafeArea area) {
    on_host_thread(session.state(),
                   [area](ServedContext& c, ServedState& s) { apply_safe_area(c, s, area); });
}

void set_viewport_height(const ServedSession& session, double height) {
    on_host_thread(session.state(), [height](ServedContext& c, ServedState& s) {
        apply_viewport_height(c, s, height);
    });
}

// Control bytes 1 to 8 cannot open a JSON text: its leading white space starts at tab, 9, and an
// object opens with 0x7B. An empty message counts as text.
bool is_binary_for_renderer(std::string_view message) {
    if (message.empty()) return false;
    uint8_t first = static_cast<uint8_t>(message[0]);
    return first == 0xFF || (first >= 1 && first <= 8);
}

// Goes straight to the transport on the calling thread, past send_to_renderer: the message is not
// held for a renderer that is not ready, and is dropped when the transport has no entry or sink.
void renderer_message(const ServedSession&, TimedTransport& transport, std::string text) {
    if (is_binary_for_renderer(text)) {
        if (glue::BinaryEntry entry = transport.binary_entry()) entry(text);
        return;
    }
    if (std::shared_ptr<glue::HostMessageSink> sink = transport.sink()) sink->host_message(text);
}

// This and the next two calls hand over to the engine on the calling thread instead of going
// through the host thread, so data set right after a theme may reach the engine first. The local
// reference keeps the engine alive during the call; without an engine the call does nothing.
void set_data(const ServedSession& session, DataTexts data) {
    if (std::shared_ptr<EngineHandle> engine = session.state()->engine())
        engine->post_data(std::move(data));
}

void set_visible(const ServedSession& session, bool visible) {
    if (std::shared_ptr<EngineHandle> engine = session.state()->engine())
        engine->post_visibility(visible);
}

void post_message(const ServedSession& session, std::string text) {
    if (std::shared_ptr<EngineHandle> engine = session.state()->engine())
        engine->post_message(std::move(text));
}

std::string query(const ServedSession& session, std::string_view text) {
    ServedState& state = *session.state();
    // Lets the operations posted earlier, such as a new theme, take effect before the engine sees
    // the query.
    flush_host_queue(state);
    std::shared_ptr<EngineHandle> engine = state.engine();
    std::string answer = engine ? engine->query_blocking(text) : std::string(kNoRuntime);
    // Released before the second flush: close() counts on dropping the last reference to stop the
    // engine's thread, and a reference kept here would outlast it.
    engine.reset();
    // The tasks posted while the query ran are done before the caller gets its answer, so the
    // status it reads next includes their updates.
    flush_host_queue(state);
    return answer;
}

}  // namespace served
}  // namespace helper
