// The frame run and the tick's composition.
#include "widget/renderer/frame_run.h"

#include <limits>
#include <utility>

#include "platform/system/fatal.h"
#include "widget/compositor/compose.h"
#include "widget/renderer/endpoint.h"
#include "widget/renderer/layer_build.h"

namespace renderer {
namespace {

// Opens a timed section; answers its start in seconds, 0 when one was open.
double open_timed_section(Renderer& r, const char* place) {
    // The check stands before the increment because overflowing a signed counter is undefined.
    // Both users of this helper hand its answer to charge_main_thread_time when their work ends.
    if (r.timed_depth == std::numeric_limits<int32_t>::max())
        platform::fatal_stop(std::string(place) + ": timed depth overflow");
    // The depth before the increment decides. At depth 0 the section is the outermost and gets the
    // clock; one opened inside it sees depth 1 and gets 0.0, so nested work has no start time of
    // its own.
    return r.timed_depth++ == 0 ? r.now_seconds() : 0.0;
}

// Works in two stages: first it finds out whether anything moves at this time, then it rebuilds
// the layers and applies the sampled styles. An idle frame leaves after the first stage, at most
// building a layer tree whose plan was reset.
void animation_frame(Renderer& r, glue::Outgoing& out, double now_ms) {
    const Services& s = r.services();
    const double now = now_ms / 1000.0;
    AnimatedStyles values;
    bool active = false;
    // The sampler is preferred because it fills `values` as well as telling whether anything is
    // active. The fallback only tells, so `values` then reaches the later steps empty.
    if (s.sample_animations)
        active = s.sample_animations(r, now, values);
    else if (s.animations_active)
        active = s.animations_active(r, now);
    // A frame without active animations still goes on once the layers' own update time has come.
    // With next_update_time 12.5, a frame at 12.4 stops here and one at 12.5 continues.
    if (!active && !(r.layers.next_update_time <= now)) {
        // A plan reset since the last build (a canvas or svg root that
        // became hot) is built in the next frame.
        if (r.layers.layers_enabled && r.layer_page.plan_hash == 0 && s.build_layer_tree)
            s.build_layer_tree(r, now);
        return;
    }
    r.layers.layer_marker_node_id = r.marker_node_id;
    if (s.build_layer_tree) s.build_layer_tree(r, now);
    if (s.interpolate_frame) s.interpolate_frame(r, now, values);
    if (s.raise_animation_events) s.raise_animation_events(r, out);
    // The styles are moved away here, so a step that needs `values` has to run before this one.
    if (s.apply_animated_styles) s.apply_animated_styles(r, std::move(values));
    if (s.check_budgets) s.check_budgets(r);
    r.report_viewport(out);
}

// What the layout gives the composition key and the link key: the count of
// layout runs, the layout document's id and its layout pass (the paint
// epoch).
struct LayoutKey {
    bool loaded = false;
    uint64_t layout_state = 0;
    uint64_t document_value = 0;
    uint32_t paint_epoch = 0;
};

// The layout count is filled in even when no document is loaded; the id and the paint epoch then
// stay 0. Callers test `loaded` where an unloaded layout must give a fixed key.
LayoutKey layout_key(Renderer& r) {
    LayoutKey key;
    key.layout_state = r.layout.layout_count;
    if (!r.layout.loaded()) return key;
    key.loaded = true;
    key.document_value = r.layout.state.document_id;
    key.paint_epoch = static_cast<uint32_t>(r.layout.document()->render.layout_generation);
    return key;
}

// Composition's way to the renderer.
class RendererComposition final : public compositor::CompositionHost {
  public:
    RendererComposition(Renderer& r, glue::Outgoing& out) : r_(r), out_(out) {}

    // Takes the state that close_step compares with: the name counters, the frozen flag and the
    // paint limit as they were before the step. The two calls must come as a pair, in this order.
    void open_step() override {
        start_ = open_timed_section(r_, "renderer::compose_frame");
        names_ = r_.open_name_step();
        was_frozen_ = r_.shadow.frozen();
        was_limited_ = r_.paint_limited;
    }
    void close_step() override {
        r_.check_name_limit(names_.first, names_.second);
        r_.charge_main_thread_time(start_);
        r_.apply_flag_rule(was_frozen_, was_limited_);
    }
    void settle_owed_step() override { r_.flush_owed_step(out_); }
    compositor::CompositionKey current_key() override {
        const LayoutKey layout = layout_key(r_);
        compositor::CompositionKey key;
        key.layout_state = layout.layout_state;
        key.paint_epoch = layout.loaded ? layout.paint_epoch : 0;
        key.layout_generation = r_.generation;
        key.device_width = compositor::device_size(r_.widget_width, r_.device_pixel_ratio);
        key.device_height = compositor::device_size(r_.device_pixel_ratio,
                                                    static_cast<double>(r_.layout_viewport_height));
        return key;
    }
    // Asking whether the page has link targets is tied to the layout key, so it happens only after
    // a new layout run or another document. Before the first layout both keys are {0, 0}, and
    // links_present keeps its initial false without a query.
    void refresh_link_targets() override {
        const LayoutKey layout = layout_key(r_);
        const uint64_t key[2] = {layout.loaded ? layout.layout_state : 0,
                                 layout.loaded ? layout.document_value : 0};
        FrameState& f = r_.frame;
        if (key[0] != f.link_key[0] || key[1] != f.link_key[1]) {
            f.link_key[0] = key[0];
            f.link_key[1] = key[1];
            f.links_present = r_.services().has_link_targets && r_.services().has_link_targets(r_);
        }
        if (!f.links_present) return;
        update_target_list(r_);
        if (r_.services().clear_link_found) r_.services().clear_link_found(r_);
    }
    std::vector<document::DisplayRecord> build_layer_list() override {
        std::vector<document::DisplayRecord> list;
        if (r_.services().build_layer_list) list = r_.services().build_layer_list(r_);
        // The list just built includes whatever asked for the redraw. If the flag stayed set,
        // send_frame in mode 1 would compose again on every tick.
        r_.layer_page.needs_redraw = false;
        return list;
    }
    void apply_link_pass(std::vector<document::DisplayRecord>& list) override {
        if (r_.services().apply_link_pass) r_.services().apply_link_pass(r_, list, 0);
    }

  private:
    Renderer& r_;
    glue::Outgoing& out_;
    double start_ = 0;
    std::pair<uint64_t, uint64_t> names_;
    bool was_frozen_ = false;
    bool was_limited_ = false;
};

}  // namespace

void deliver_queued_events(Renderer& r, glue::Outgoing& out) {
    // Moves held back for coalescing leave once the pointer has been quiet
    // for the input window; otherwise a pointer moving inside one element
    // would deliver nothing until it crossed a boundary.
    if (!r.events.pending_moves.empty() &&
        r.now_seconds() - r.last_input_time > kThrottleInputWindow)
        events::flush_pending_moves(r.events, out.messages);
    // The member is emptied before the loop, so each event leaves once and anything queued later
    // waits for the next delivery. Held-back moves flushed above come ahead of these in the
    // message list.
    std::vector<json::JsonValue> queued = std::exchange(r.queued_events, {});
    for (json::JsonValue& event : queued) {
        json::JsonValue m = json::JsonValue::make_object();
        m.insert_str("type", "event");
        m.insert("ev", std::move(event));
        m.insert_bool("trusted", true);
        out.messages.push_back(std::move(m));
    }
}

std::vector<json::JsonValue> run_frame(Renderer& r) {
    const Services& s = r.services();
    glue::Outgoing out;
    // These snapshots must precede all work of the frame, since the checks at both exits compare
    // against them to see what this frame changed.
    const std::pair<uint64_t, uint64_t> names = r.open_name_step();
    const bool was_frozen = r.shadow.frozen();
    const bool was_limited = r.paint_limited;

    // Runs ahead of the throttle test, so a finger held still gets its hold decision in a
    // throttled frame too.
    if (s.complete_hold) s.complete_hold(r, out);

    // A frame is throttled only while the deadline lies ahead and the last input is more than 0.25
    // s old. Input 0.1 s ago therefore gets a full frame despite the deadline. The short path
    // still delivers events and resize reports but opens no timed section.
    if (r.now_seconds() < r.throttle_deadline &&
        r.now_seconds() - r.last_input_time > kThrottleInputWindow) {
        deliver_queued_events(r, out);
        r.report_resizes(out);
        r.check_name_limit(names.first, names.second);
        r.apply_flag_rule(was_frozen, was_limited);
        return std::move(out.messages);
    }

    const double start = open_timed_section(r, "renderer::run_frame");
    r.flush_owed_step(out);
    deliver_queued_events(r, out);
    const double now_ms = r.now_ms();
    // Tested after the owed step, because that step may itself freeze the tree or hit the paint
    // limit.
    if (!r.shadow.frozen() && !r.paint_limited && !r.shadow.stopped())
        animation_frame(r, out, now_ms);
    r.report_resizes(out);
    r.charge_main_thread_time(start);
    r.check_name_limit(names.first, names.second);
    r.apply_flag_rule(was_frozen, was_limited);
    // A member of a local is not moved implicitly on return; without std::move the whole list
    // would be copied.
    return std::move(out.messages);
}

std::vector<document::DisplayRecord> compose_frame(Renderer& r, glue::Outgoing& out) {
    RendererComposition host(r, out);
    std::vector<document::DisplayRecord> list =
        compositor::compose_frame(r.frame.composition, r.layer_page, host);
    // Cleared after composing, so a repaint requested while the owed step was settled counts as
    // done by this list.
    r.needs_paint = false;
    return list;
}

void send_frame(Renderer& r, uint64_t frame_id, uint8_t mode, glue::Outgoing& out) {
    remote::Frame frame;
    frame.frame_id = frame_id;
    // With mode 1 and neither flag set, or on a failed channel, nothing is composed, yet
    // send_updates below still gets a frame with its id and no content.
    if (r.channel && !r.channel->failed() &&
        (mode == 2 || (mode == 1 && (r.needs_paint || r.layer_page.needs_redraw)))) {
        frame.records = compose_frame(r, out);
        send_layer_list(r);
        frame.has_content = 1;
        const compositor::DamageState& damage = r.frame.composition.damage;
        // Without valid damage the rectangles are left unset, which differs from setting an empty
        // list.
        if (damage.damage_valid) {
            std::vector<remote::FrameRect> rects;
            rects.reserve(damage.damage.size());
            for (const document::Rect& d : damage.damage)
                rects.push_back({d.x, d.y, d.width, d.height});
            frame.rects = std::move(rects);
        }
    }
    send_updates(r, out, nullptr, &frame, std::nullopt);
}

void install_frame_services(Services& services) {
    install_endpoint(services);
    // A service the caller has already set is kept, so replacements must be installed before this
    // call.
    if (!services.run_frame)
        services.run_frame = [](Renderer& r, uint64_t) { return run_frame(r); };
    if (!services.send_frame)
        services.send_frame = [](Renderer& r, uint64_t frame_id, uint8_t mode,
                                 glue::Outgoing& out) { send_frame(r, frame_id, mode, out); };
}

}  // namespace renderer
