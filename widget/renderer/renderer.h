#pragma once
// The renderer proper: the state of one widget's native rendering behind
// the glue's `glue::Renderer` table. It holds the shadow document, the event
// state, the layer state with the compositor-only fast path and the
// auto-promotion table, and the step counters with the name limit; it takes
// every JSON message of the widget engine.
//
// The layout driver, the layer builder and compositor, the paint budgets,
// the animation commands, the script queries and the frame and input
// mapping are reached through `Services`, a table of operations that the
// code owning them fills in; an empty entry does nothing.
//
// Renderer task only; nothing here has a lock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "widget/glue/glue.h"
#include "sandbox/json/json.h"
#include "widget/animations/animations.h"
#include "widget/renderer/animation_step.h"
#include "widget/canvas/shadow_canvas.h"
#include "widget/events/events.h"
#include "widget/renderer/focus.h"
#include "widget/renderer/input_state.h"
#include "widget/renderer/frame_state.h"
#include "widget/paint/budget.h"
#include "widget/renderer/layers/layer_tree.h"
#include "widget/renderer/layout_driving.h"
#include "widget/renderer/page_services.h"
#include "widget/renderer/query_helpers.h"
#include "widget/shadow/shadow_tree.h"

namespace renderer {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

// A 2x3 transform (a, b, c, d, e, f): x' = a x + c y + e, y' = b x + d y + f.
struct Transform {
    float m[6] = {1, 0, 0, 1, 0, 0};
};

// A node's composed transform and opacity.
struct Composited {
    Transform transform;
    float opacity = 1;
};

// One node's layer.
struct LayerRecord {
    bool own_layer = false;
    float production_scale = 1;  // the scale the content was produced at
    Rect clip;                   // the layer's clip rectangle
    Rect content;                // the layer's content before its transform
    std::optional<Rect> content_clip;
    Transform transform;
    float opacity = 1;
    uint64_t revision = 0;
};

// One entry of the compositor's item list.
struct CompositorItem {
    int64_t node_id = 0;
    Transform transform;
    float opacity = 1;
    uint64_t revision = 0;
};

// When a node's style last changed and in how many batches in a row.
struct PromotionEntry {
    uint64_t batch = 0;
    double time = 0;  // seconds
    uint32_t streak = 0;
};

inline constexpr size_t kMaxPromoted = 256;
inline constexpr size_t kPromotionTablePrune = 4096;

// The layer part of the renderer.
struct LayerState {
    bool layers_enabled = false;
    uint64_t layer_signature = 0;  // 0: invalid, the next build is a full one
    double next_update_time = 0;
    std::map<int64_t, LayerRecord> records;
    std::vector<CompositorItem> items;
    uint64_t revision = 0;
    uint64_t update_revision = 0;  // the revision of the latest fast update
    bool frame_changed = false;
    // Auto-promotion.
    std::unordered_map<int64_t, PromotionEntry> promotion_table;
    uint64_t promotion_batch = 0;
    std::set<int64_t> promoted;
    int64_t layer_marker_node_id = 0;

    // The empty state of a new renderer.
    static LayerState make();
};

// --- shared routines

// The first position at or after `from` where `needle` occurs.
std::optional<size_t> find_from(std::string_view haystack, std::string_view needle, size_t from);

// Whether two 16-byte keys are equal.
bool same_key(const uint8_t (&a)[16], const uint8_t (&b)[16]);

inline constexpr size_t kMaxSubtreeIds = 100000;
// The non-zero ids of the node (and, when recursive, of its subtree in
// child order), at most 100000 in `out`.
void collect_subtree_ids(const shadow::ShadowTree& tree, uint32_t node, bool recursive,
                         std::vector<int64_t>& out);
// The style elements under the node, not descending into them: their slot
// indexes, and their texts each followed by 0x01. `excluded` may be empty.
void collect_style_texts(const shadow::ShadowTree& tree, uint32_t node,
                         const std::function<bool(uint32_t)>& excluded,
                         std::vector<uint32_t>& indexes, std::string& text);

// The message type's node ids when the whole batch only changes the
// compositor properties of nodes with their own layer.
std::optional<std::vector<int64_t>> compositor_batch_ids(const json::JsonValue::Array& ops,
                                                         const LayerState& layers);

class Renderer;

// What pointer and hover input tell the client beside their messages: the
// cursor style at the pointer and, after a primary press, the claims.
struct GestureAnswer {
    std::string cursor;
    std::optional<glue::ClaimFlags> claims;
};

// What the renderer reaches of the code that owns the rest of its work.
struct Services {
    // Layout.
    std::function<void(Renderer&, bool incremental)> full_build;
    std::function<void(Renderer&)> after_layout;
    std::function<void(Renderer&)> rebuild_ua_sheet;
    // Charges the main-thread time of an outermost timed section (seconds).
    std::function<void(Renderer&, double elapsed)> charge_main_thread;
    // The records of canvas operations, for the client (one per operation).
    std::function<void(Renderer&, shadow::DrawingRecords records)> send_canvas_records;
    // Canvas text: the font of a font text and a text's width in it.
    std::function<canvas::FontInfo(Renderer&, std::string_view font_text)> canvas_font;
    std::function<float(Renderer&, uint32_t font_id, std::string_view text)> canvas_text_width;
    // Layers, compositor and paint budgets.
    std::function<void(Renderer&, const json::JsonValue::Array& ops)> note_batch;
    std::function<void(Renderer&, double now_seconds)> build_layer_tree;
    std::function<std::optional<Composited>(Renderer&, int64_t node_id)> composited_transform;
    // The compositor's transform and opacity of a node's layer at a time.
    std::function<std::optional<Composited>(Renderer&, double now_seconds, int64_t node_id)>
        find_node;
    std::function<void(Renderer&, bool strict, bool paint_reports)> set_policy;
    std::function<void(Renderer&)> check_budgets;
    // Recomputes a node's heavy-box flags with the opacity just written.
    std::function<void(Renderer&, int64_t node_id, float opacity)> update_heavy_box;
    // Animations.
    std::function<bool(Renderer&, double now_seconds)> animations_active;
    std::function<void(Renderer&, const json::JsonValue& message, double offset_ms)>
        apply_anim_commands;
    std::function<void(Renderer&)> parse_animation_properties;
    // Events and reports.
    // The union of the node's boxes in the layout, none when it has none.
    std::function<std::optional<events::Size>(Renderer&, int64_t node_id)> box_size;
    // The image registry's entry for a source, loading it when it is new.
    std::function<std::optional<shadow::DecodedImage>(Renderer&, std::string_view source)>
        image_size;
    std::function<void(Renderer&, const json::JsonValue& message)> apply_gesture_settings;
    std::function<void(Renderer&, glue::Outgoing&)> run_viewport_query;
    std::function<json::JsonValue(Renderer&, const json::JsonValue& query)> answer_query;
    std::function<void(Renderer&, glue::Outgoing&, const std::optional<glue::ClaimAnswer>&)>
        send_updates;
    std::function<void(Renderer&, glue::Outgoing&, const GestureAnswer&)> send_gesture_updates;
    // Frames and input.
    std::function<std::vector<json::JsonValue>(Renderer&, uint64_t frame_id)> run_frame;
    std::function<void(Renderer&, uint64_t frame_id, uint8_t mode, glue::Outgoing&)> send_frame;
    // One animation frame: whether anything is active (the values due
    // now into the map), the values interpolated into the map and the
    // layer records, the events that became due, the map applied to the
    // layout document.
    std::function<bool(Renderer&, double now_seconds, AnimatedStyles&)> sample_animations;
    std::function<void(Renderer&, double now_seconds, AnimatedStyles&)> interpolate_frame;
    std::function<void(Renderer&, glue::Outgoing&)> raise_animation_events;
    std::function<void(Renderer&, AnimatedStyles)> apply_animated_styles;
    // Composition: the layer list and the link targets.
    std::function<std::vector<document::DisplayRecord>(Renderer&)> build_layer_list;
    std::function<bool(Renderer&)> has_link_targets;
    std::function<void(Renderer&)> clear_link_found;
    std::function<void(Renderer&, std::vector<document::DisplayRecord>&, int64_t layer)>
        apply_link_pass;
    // The laid-out text fragments, in document order.
    std::function<std::vector<TextFragment>(Renderer&)> text_fragments;
    std::function<void(Renderer&, const remote::PointerInput&, glue::Outgoing&)> dispatch_input;
    std::function<void(Renderer&, double x, double y, uint32_t modifiers, uint32_t left,
                       glue::Outgoing&)>
        update_hover;
    std::function<void(Renderer&, glue::Outgoing&)> send_gesture_claims;
    // The frame run's hold completion for a pointer that stays still.
    std::function<void(Renderer&, glue::Outgoing&)> complete_hold;
    std::function<bool(Renderer&)> clear_selection;
    std::function<glue::ClaimFlags(Renderer&, double x, double y)> claims_at;
    std::function<uint64_t(Renderer&, double x, double y)> element_at;
    std::function<std::string(Renderer&)> cursor_at;
    std::function<void(Renderer&, glue::GlueState&, glue::Outgoing&)> update_cursor;
    std::function<void(Renderer&, glue::GlueState&)> refresh_cursor;
};

// One canvas as the drawing side lists it.
struct CanvasEntry {
    uint32_t id = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const CanvasEntry&) const = default;
};

// One open step record.
struct StepRecord {
    double start = 0;  // seconds; 0 when the timed section was already open
    uint64_t names = 0;
    uint64_t bytes = 0;
};

inline constexpr uint64_t kNameLimit = 20000;
inline constexpr uint64_t kNameBytesLimit = 1048576;
inline constexpr size_t kMaxOps = 200000;
inline constexpr size_t kSyncOpsLimit = 999;

class Renderer final : public glue::Renderer {
  public:
    Renderer(glue::RendererSetup setup, std::shared_ptr<const Services> services);

    // --- state
    shadow::ShadowTree shadow;
    events::EventState events;
    bool paint_limited = false;
    // The host has been told that the tree stopped (report_resizes).
    bool stop_reported = false;
    glue::Clock clock;
    std::shared_ptr<vireolay::StringTable> names;
    double last_input_time = 0;    // seconds
    double throttle_deadline = 0;  // seconds
    int64_t marker_node_id = 0;
    std::vector<json::JsonValue> queued_events;
    std::vector<json::JsonValue> pending_reports;
    LayerState layers = LayerState::make();
    // The page's layer tree, hot sets, canvas draw counts and their
    // bookkeeping, kept by the layer routines.
    layers::PageState layer_page;
    // The paint budget's counts, marks and switches.
    paint::BudgetState budget;
    // The drawing container, the layout document and the layout run.
    LayoutDriving layout{names, nullptr};
    bool strict_policy = false;
    bool paint_reports = false;
    bool fast_path_used = false;
    int32_t fast_update_count = 0;
    std::string pending_binary;
    std::unordered_set<std::string> listener_snapshot;
    std::vector<CanvasEntry> canvas_list;
    // Pointer and hover input beyond the event state.
    InputState input;
    // The focused text field.
    FocusState focus;
    animations::Animations animations;
    AnimationStepState anim_step;
    QueryState queries;
    // The main-thread time charged to the renderer's steps.
    MainThreadAccount main_thread;
    // Steps.
    int32_t step_depth = 0;
    int32_t timed_depth = 0;
    std::vector<StepRecord> step_records;
    uint64_t name_growth_names = 0;
    uint64_t name_growth_bytes = 0;
    bool paint_recount_needed = false;
    uint32_t generation = 0;
    // The laid-out text fragments that the selection is read from.
    std::vector<TextFragment> text_fragments;
    // Frames and the endpoint.
    FrameState frame;
    // Width, content height, layout viewport height and device pixel ratio
    // as last reported.
    double last_reported[4] = {0, 0, 0, 0};

    bool step_owed() const { return shadow.relayout_pending(); }
    void set_step_owed(bool on) { shadow.set_relayout_pending(on); }
    double now_ms() const;
    double now_seconds() const { return now_ms() / 1000.0; }

    // --- steps and the name limit
    void begin_step(bool incremental);
    // Opens a name-counted step; answers the counters at its start.
    std::pair<uint64_t, uint64_t> open_name_step();
    void check_name_limit(uint64_t names_at_start, uint64_t bytes_at_start);
    void charge_main_thread_time(double start);
    void clear_pending_events();
    void drop_queued_events();
    shadow::RendererServices& tree_services() { return tree_services_; }
    const Services& services() const { return *services_; }

    // --- message handling
    bool has_pending_work();
    bool is_throttled(double last_input);
    bool try_fast_update(const std::vector<int64_t>& ids);
    void after_fast_update(const std::vector<int64_t>& ids);
    void track_promotions(const json::JsonValue::Array& ops, double now);
    void sync_canvas_list();
    void flush_owed_step(glue::Outgoing& out);
    void settle_size_change(glue::Outgoing& out);
    // Delivers the img elements waiting for an image the client has decoded.
    void settle_decoded_images(glue::Outgoing& out);
    // The resize entries of observed nodes, the waiting reports and the
    // violation texts, in that order; once the tree has stopped, then
    // {"type":"stopped","reason":...} (once), after which the tree lets its
    // nodes go.
    void report_resizes(glue::Outgoing& out);
    // Drops the pending and queued events when the page froze, the queued
    // ones when it became paint-limited, since the flags were taken.
    void apply_flag_rule(bool was_frozen, bool was_limited);

    // --- the glue's table
    void rebuild_ua_sheet() override;
    void end_step(bool incremental) override;
    void set_viewport(double width, double device_pixel_ratio) override;
    uint32_t layout_generation() override { return generation; }
    bool on_profile_surface() override { return shadow.profile_surface(); }
    bool set_document_scheme(bool dark) override { return shadow.set_color_scheme(dark); }
    void send_updates(glue::Outgoing& out, const std::optional<glue::ClaimAnswer>& claim) override;
    void run_viewport_query(glue::Outgoing& out) override;
    // Appends a "size" event when one of the four reported values changed.
    void report_viewport(glue::Outgoing& out) override;
    // The same, into `pending_reports`.
    void report_viewport_pending();
    std::vector<json::JsonValue> run_frame(uint64_t frame_id) override;
    void send_frame(uint64_t frame_id, uint8_t mode, glue::Outgoing& out) override;
    void dispatch_input(const remote::PointerInput& input, glue::Outgoing& out) override;
    void update_hover(double x, double y, uint32_t modifiers, uint32_t left,
                      glue::Outgoing& out) override;
    void send_gesture_claims(glue::Outgoing& out) override;
    bool clear_selection() override;
    glue::ClaimFlags claims_at(double x, double y) override;
    uint64_t query_element_at(double x, double y) override;
    std::string cursor_at() override;
    void update_cursor(glue::GlueState& glue, glue::Outgoing& out) override;
    void refresh_cursor(glue::GlueState& glue) override;
    glue::Outgoing handle_message(const json::JsonValue& message) override;
    void freeze_page(std::string_view reason, bool fatal) override;
    glue::Outgoing stop_for_memory() override;
    // Tells the widget's intake how much page text the tree holds.
    void report_held_text();

  private:
    bool channel_failed() const;
    events::LayoutView layout_view();
    std::optional<json::JsonValue> viewport_change();
    // The "ops" message; false when the batch was refused before it was
    // applied (the epilogue's reports are skipped then).
    bool handle_ops(const json::JsonValue& message, glue::Outgoing& out, bool was_limited);
    void handle_anim(const json::JsonValue& message, glue::Outgoing& out);
    void handle_query(const json::JsonValue& message, glue::Outgoing& out);
    void handle_surface(const json::JsonValue& message, glue::Outgoing& out);

    static void run_canvas(void* context, shadow::ShadowTree& tree, shadow::CanvasState& canvas,
                           const shadow::CanvasInUse& in_use, const json::JsonValue& commands,
                           shadow::DrawingRecords& records, std::vector<std::string>& violations);

    std::shared_ptr<const Services> services_;
    shadow::RendererServices tree_services_;
    std::atomic<uint64_t>* held_text_ = nullptr;
};

// Fills the entries of pointer and hover input (input.cpp).
void install_input_services(Services& services);
// Fills the cursor feedback entries (cursor.cpp).
void install_cursor_services(Services& services);
// Fills the link-target entries with the selection highlight (selection.cpp).
void install_selection_services(Services& services);

// Builds a `Renderer` over the services at every Open; the entries of the
// parts built here are filled in first.
glue::RendererBuilder make_builder(std::shared_ptr<const Services> services);

}  // namespace renderer
