// The renderer record, its steps with the name limit, and the glue's table.
#include "widget/renderer/renderer.h"

#include <algorithm>
#include <limits>

#include "platform/system/fatal.h"
#include "vireolay/string_id/string_table.h"
#include "widget/renderer/frame_run.h"
#include "widget/renderer/layer_services.h"
#include "widget/renderer/page_services.h"
#include "widget/renderer/queries.h"
#include "widget/renderer/report_services.h"

namespace renderer {

namespace {

// The tree's callbacks are plain functions with an untyped context, which the constructor sets to
// the renderer itself.
void clear_pending_of(void* context) {
    static_cast<Renderer*>(context)->clear_pending_events();
}

std::string name_limit_detail() {
    return "name limit: more than " + std::to_string(kNameLimit) + " names or " +
           std::to_string(kNameBytesLimit) + " bytes of names";
}

}  // namespace

// Besides taking over the setup, this wires the shadow tree's callbacks to the renderer. They are
// captureless functions that get the renderer back through `context`, so nothing here owns
// anything in a cycle.
Renderer::Renderer(glue::RendererSetup setup, std::shared_ptr<const Services> services)
    : clock(std::move(setup.clock)), names(std::move(setup.names)), services_(std::move(services)) {
    // Every later method reads through this pointer unchecked. Single entries of the table may be
    // empty and are tested where they are called.
    if (!services_) platform::fatal_stop("renderer::Renderer: no services were given");
    device_pixel_ratio = setup.device_pixel_ratio;
    widget_width = setup.width;
    channel = std::move(setup.channel);
    names = layout.names;
    // Must follow the line that takes the channel from the setup, or the layout's container would
    // be given an empty one.
    layout.container.remote = channel;
    layout.closing = setup.closing;
    held_text_ = setup.held_text;
    // The page text the tree takes in is bounded by what it costs once laid
    // out: past it the widget is stopped before the text is copied on.
    shadow.set_text_budget(
        {glue::kPageTextLimit, renderer_memory_text(), std::string(kRendererMemoryTitle)});
    // Every page composes its moving and redrawn parts as layers.
    layers.layers_enabled = true;
    // The tree's callbacks hold this address, so the renderer must not be moved or copied once
    // built; make_builder creates it on the heap and hands out only the pointer.
    tree_services_.context = this;
    tree_services_.clear_pending_events = &clear_pending_of;
    tree_services_.canvas_create = [](void* context, int64_t node_id, int32_t width, int32_t height,
                                      shadow::DrawingRecords& records) {
        return canvas::create_tree_canvas(static_cast<Renderer*>(context)->shadow, node_id, width,
                                          height, records);
    };
    // Needs nothing from the renderer, only the canvas itself, and so ignores its context.
    tree_services_.canvas_resize = [](void*, shadow::CanvasState& canvas, int32_t width,
                                      int32_t height, int64_t pixels_left,
                                      shadow::DrawingRecords& records) {
        canvas::resize_tree_canvas(canvas, width, height, pixels_left, records);
    };
    tree_services_.canvas_run = &Renderer::run_canvas;
    tree_services_.send_records = [](void* context, shadow::DrawingRecords records) {
        Renderer& r = *static_cast<Renderer*>(context);
        // A closing renderer's records go nowhere: they are not encoded.
        if (closing(r)) return;
        // Without this service the records are dropped.
        if (r.services_->send_canvas_records)
            r.services_->send_canvas_records(r, std::move(records));
    };
    tree_services_.forget_node = [](void* context, int64_t node_id) {
        static_cast<Renderer*>(context)->events.forget_node(node_id);
    };
    tree_services_.sync_focused_value = [](void* context, int64_t node_id, std::string_view value) {
        sync_focused_value(*static_cast<Renderer*>(context), node_id, value);
    };
    tree_services_.call_method = [](void* context, shadow::ShadowTree&, int64_t node_id,
                                    std::string_view method, const json::JsonValue& args,
                                    shadow::OutgoingMessages& out) {
        call_method(*static_cast<Renderer*>(context), node_id, method, args, out);
    };
    // Runs after the assignments above, so whatever it sets in the table stands.
    install_canvas_hooks(tree_services_);
}

void Renderer::run_canvas(void* context, shadow::ShadowTree& tree, shadow::CanvasState& canvas,
                          const shadow::CanvasInUse& in_use, const json::JsonValue& commands,
                          shadow::DrawingRecords& records, std::vector<std::string>&) {
    // The two service records below live on this stack frame and point back at the renderer; they
    // are good only until run_tree_canvas returns.
    Renderer& r = *static_cast<Renderer*>(context);
    shadow::ImageService images;
    images.context = &r;
    // This hook is set in every case and answers none when the service is missing. The font hooks
    // below are instead left unset without their service.
    images.decode = [](void* self, std::string_view source) -> std::optional<shadow::DecodedImage> {
        Renderer& rr = *static_cast<Renderer*>(self);
        if (!rr.services_->image_size) return std::nullopt;
        return rr.services_->image_size(rr, source);
    };
    canvas::FontServices fonts;
    fonts.self = &r;
    if (r.services_->canvas_font)
        fonts.font = [](void* self, std::string_view text) {
            Renderer& rr = *static_cast<Renderer*>(self);
            return rr.services_->canvas_font(rr, text);
        };
    if (r.services_->canvas_text_width)
        fonts.text_width = [](void* self, uint32_t font, std::string_view text) {
            Renderer& rr = *static_cast<Renderer*>(self);
            return rr.services_->canvas_text_width(rr, font, text);
        };
    // A close cuts the list short, as it does a layout pass.
    canvas::run_tree_canvas(tree, canvas, in_use, commands, records, images, fonts,
                            r.layout.closing);
}

double Renderer::now_ms() const {
    // The fallback counts from its first use in the process, so times are good for differences and
    // not as dates.
    return clock ? clock() : monotonic_ms();
}

// --- steps

std::pair<uint64_t, uint64_t> Renderer::open_name_step() {
    if (step_depth == std::numeric_limits<int32_t>::max())
        platform::fatal_stop("renderer::Renderer::open_name_step: step depth overflow");
    // Only the outermost step reads the counters. A nested one gets zeros, which check_name_limit
    // never looks at because the depth is still above 0 when that step closes.
    if (step_depth++ != 0) return {0, 0};
    vireolay::string_id::ThreadGrowth g = vireolay::string_id::thread_growth();
    return {g.names_added, g.bytes_added};
}

// Leaves a step open: both depths are up by one and a record is on the stack. Whoever calls this
// must pop the record and pass it to check_name_limit and charge_main_thread_time, as end_step
// does.
void Renderer::begin_step(bool incremental) {
    if (timed_depth == std::numeric_limits<int32_t>::max())
        platform::fatal_stop("renderer::Renderer::begin_step: timed depth overflow");
    // A nested step's start is never charged, so 0 stands in and the clock is not read.
    double start = timed_depth++ == 0 ? now_seconds() : 0.0;
    auto [n, b] = open_name_step();
    step_records.push_back(StepRecord{start, n, b});
    // Cleared before the build, so a step that becomes owed during the build stays owed.
    set_step_owed(false);
    if (!layers.promoted.empty()) layers.layer_signature = 0;
    ++generation;
    if (services_->full_build) services_->full_build(*this, incremental);
    // Set after the build, so nothing done there can leave it cleared.
    paint_recount_needed = true;
    if (services_->parse_animation_properties) services_->parse_animation_properties(*this);
}

// Runs one whole step, opening included: it calls begin_step itself, so a caller must not open one
// for it.
void Renderer::end_step(bool incremental) {
    // Both flags are read before any work, because the build, the services and the name limit can
    // each change them; apply_flag_rule compares them at the very end.
    const bool was_frozen = shadow.frozen();
    const bool was_limited = paint_limited;
    layers.layer_marker_node_id = marker_node_id;
    begin_step(incremental);
    if (services_->after_layout) services_->after_layout(*this);
    if (step_records.empty()) platform::fatal_stop("renderer::Renderer::end_step: no step record");
    // Steps nest like a stack: one that runs inside after_layout pops its own record, so the last
    // one here is again this step's.
    StepRecord record = step_records.back();
    step_records.pop_back();
    check_name_limit(record.names, record.bytes);
    charge_main_thread_time(record.start);
    apply_flag_rule(was_frozen, was_limited);
}

void Renderer::check_name_limit(uint64_t names_at_start, uint64_t bytes_at_start) {
    if (step_depth <= 0)
        platform::fatal_stop("renderer::Renderer::check_name_limit: step depth underflow");
    // An inner step's names are not lost: the outermost step's difference covers everything added
    // between its start and its end.
    if (--step_depth != 0) return;
    vireolay::string_id::ThreadGrowth g = vireolay::string_id::thread_growth();
    // The thread's counters are 32 bits wide: their difference is taken at
    // that width so that a counter passing its end adds its true growth.
    name_growth_names +=
        static_cast<uint32_t>(g.names_added - static_cast<uint32_t>(names_at_start));
    // A counter that stood at 4294967290 and now reads 4 has grown by 10, which is what the 32-bit
    // subtraction yields.
    name_growth_bytes +=
        static_cast<uint32_t>(g.bytes_added - static_cast<uint32_t>(bytes_at_start));
    // The totals add up over all steps of this renderer, so many small steps can reach the limit
    // as well as one large one. Exactly the limit is still allowed. Names added on the thread
    // between steps are not counted here.
    if (name_growth_names > kNameLimit || name_growth_bytes > kNameBytesLimit)
        shadow.stop_fatal(name_limit_detail(), "Name limit exceeded", tree_services_);
}

void Renderer::charge_main_thread_time(double start) {
    if (timed_depth <= 0)
        platform::fatal_stop("renderer::Renderer::charge_main_thread_time: timed depth underflow");
    // Only the outermost step is charged; its span already contains the nested ones, which would
    // otherwise be counted twice.
    if (--timed_depth != 0) return;
    if (services_->charge_main_thread) services_->charge_main_thread(*this, now_seconds() - start);
}

// Goes further than drop_queued_events: the event state's own pending entries are cleared too, not
// just the queue.
void Renderer::clear_pending_events() {
    events::clear_pending_events(events);
    queued_events.clear();
}

void Renderer::drop_queued_events() {
    queued_events.clear();
}

// Acts on the change and not on the state: a tree already frozen when the step began clears
// nothing again. When both flags turn on in one step, the second call finds the queue already
// empty.
void Renderer::apply_flag_rule(bool was_frozen, bool was_limited) {
    if (!was_frozen && shadow.frozen()) clear_pending_events();
    if (!was_limited && paint_limited) drop_queued_events();
}

// --- the glue's table

void Renderer::rebuild_ua_sheet() {
    if (services_->rebuild_ua_sheet) services_->rebuild_ua_sheet(*this);
}

void Renderer::set_viewport(double width, double ratio) {
    // Only stores the values. No layout runs and nothing is sent; the next viewport_change sees
    // the difference.
    widget_width = width;
    device_pixel_ratio = ratio;
}

void Renderer::send_updates(glue::Outgoing& out, const std::optional<glue::ClaimAnswer>& claim) {
    if (services_->send_updates) services_->send_updates(*this, out, claim);
}

void Renderer::run_viewport_query(glue::Outgoing& out) {
    if (services_->run_viewport_query) services_->run_viewport_query(*this, out);
}

std::optional<json::JsonValue> Renderer::viewport_change() {
    // Compared exactly, without tolerance: a change in any one of the four values sends the whole
    // message.
    const double now[4] = {widget_width, content_height,
                           static_cast<double>(layout_viewport_height), device_pixel_ratio};
    bool same = true;
    for (int i = 0; i < 4; ++i) same = same && now[i] == last_reported[i];
    if (same) return std::nullopt;
    // From here the size counts as reported, so the caller must deliver the message; if it were
    // dropped, the same size would not be sent again.
    std::copy(std::begin(now), std::end(now), std::begin(last_reported));
    json::JsonValue size = json::JsonValue::make_object();
    size.insert_str("type", "size");
    size.insert_f64("width", widget_width);
    size.insert_f64("height", content_height);
    size.insert_f64("innerWidth", widget_width);
    size.insert_int("innerHeight", layout_viewport_height);
    size.insert_f64("dpr", device_pixel_ratio);
    return size;
}

// Shares the last reported values with report_viewport_pending, so one change goes out through
// whichever of the two runs first, never both.
void Renderer::report_viewport(glue::Outgoing& out) {
    if (std::optional<json::JsonValue> size = viewport_change())
        out.messages.push_back(std::move(*size));
}

void Renderer::report_viewport_pending() {
    if (std::optional<json::JsonValue> size = viewport_change())
        pending_reports.push_back(std::move(*size));
}

std::vector<json::JsonValue> Renderer::run_frame(uint64_t frame_id) {
    if (services_->run_frame) return services_->run_frame(*this, frame_id);
    return {};
}

void Renderer::send_frame(uint64_t frame_id, uint8_t mode, glue::Outgoing& out) {
    if (services_->send_frame) services_->send_frame(*this, frame_id, mode, out);
}

void Renderer::dispatch_input(const remote::PointerInput& input, glue::Outgoing& out) {
    if (services_->dispatch_input) services_->dispatch_input(*this, input, out);
}

void Renderer::update_hover(double x, double y, uint32_t modifiers, uint32_t left,
                            glue::Outgoing& out) {
    if (services_->update_hover) services_->update_hover(*this, x, y, modifiers, left, out);
}

void Renderer::send_gesture_claims(glue::Outgoing& out) {
    if (services_->send_gesture_claims) services_->send_gesture_claims(*this, out);
}

bool Renderer::clear_selection() {
    // Without the service the answer is false, as when there was nothing to clear.
    return services_->clear_selection && services_->clear_selection(*this);
}

glue::ClaimFlags Renderer::claims_at(double x, double y) {
    return services_->claims_at ? services_->claims_at(*this, x, y) : glue::ClaimFlags{};
}

uint64_t Renderer::query_element_at(double x, double y) {
    // 0 stands for no element, whether nothing was hit or no service is there to ask.
    return services_->element_at ? services_->element_at(*this, x, y) : 0;
}

std::string Renderer::cursor_at() {
    return services_->cursor_at ? services_->cursor_at(*this) : "auto";
}

void Renderer::update_cursor(glue::GlueState& glue, glue::Outgoing& out) {
    if (services_->update_cursor) services_->update_cursor(*this, glue, out);
}

void Renderer::refresh_cursor(glue::GlueState& glue) {
    if (services_->refresh_cursor) services_->refresh_cursor(*this, glue);
}

glue::RendererBuilder make_builder(std::shared_ptr<const Services> services) {
    // The installers fill a copy, so the caller's table stays unchanged; a null argument starts
    // from an empty one.
    auto filled = std::make_shared<Services>(services ? *services : Services{});
    install_input_services(*filled);
    install_cursor_services(*filled);
    install_selection_services(*filled);
    install_frame_services(*filled);
    install_query_services(*filled);
    install_layout_services(*filled);
    install_layer_services(*filled);
    install_animation_services(*filled);
    install_page_services(*filled);
    install_report_services(*filled);
    services = std::move(filled);
    // The builder holds the finished table by shared pointer. All renderers it makes read the same
    // constant table, which outlives the builder for as long as one of them exists.
    return [services](glue::RendererSetup setup) -> std::unique_ptr<glue::Renderer> {
        return std::make_unique<Renderer>(std::move(setup), services);
    };
}

}  // namespace renderer
