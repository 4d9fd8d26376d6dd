#pragma once
// What the glue needs of the renderer proper: the settings that the Open
// control and the platform input set, and a table of operations for the
// renderer's own work (layout steps, frames, input mapping, the message
// handler). The renderer proper implements it; the glue only drives it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sandbox/json/json.h"
#include "vireolay/string_id/string_table.h"
#include "widget/remote/remote.h"

namespace glue {

class CanvasFontResolver;
struct GlueState;
struct RendererShared;

// The messages an item produces for the widget engine, and whether the
// frame it ran was one that the widget had asked for.
struct Outgoing {
    std::vector<json::JsonValue> messages;
    bool frame_event = false;
};

// The three claim flags of a claims probe, and the message-69 values.
struct ClaimFlags {
    uint8_t horizontal = 0;
    uint8_t vertical = 0;
    uint8_t hold = 0;
};
struct ClaimAnswer {
    uint32_t first = 0;
    uint32_t second = 0;
    ClaimFlags flags;
};

// The page text a widget's renderer takes, in bytes: what its copy of the
// page holds and what is on its way to it. Each byte is held some eight
// times over once the page is laid out (the page text, the document's
// source, parse tree and element, a style text's declarations and
// computed values), within the renderer's 32 MB.
inline constexpr uint64_t kPageTextLimit = (uint64_t{32} << 20) / 8;

// The current time in milliseconds.
using Clock = std::function<double()>;

// What the Open control builds a renderer from.
struct RendererSetup {
    double device_pixel_ratio = 1;
    double width = 0;
    Clock clock;
    std::shared_ptr<remote::RemoteChannel> channel;
    std::shared_ptr<vireolay::StringTable> names;
    // Set by the link once the renderer is being closed; outlives the
    // renderer. Its style and layout passes stop when it is set.
    const std::atomic<bool>* closing = nullptr;
    // Where the renderer reports the page text its copy of the page holds
    // (RendererLink::held_text); outlives the renderer. None: not reported.
    std::atomic<uint64_t>* held_text = nullptr;
};

class Renderer {
  public:
    virtual ~Renderer() = default;

    // Settings the dispatcher sets and reads.
    double device_pixel_ratio = 1;
    double widget_width = 0;
    double min_height = 50.0;
    double max_height = 600.0;
    std::optional<double> profile_max_height;
    double content_height = 0.0;
    int32_t layout_viewport_height = 50;
    // The selection-changed flags; the first is the repaint flag.
    bool needs_paint = true;
    bool selection_changed = true;
    bool frame_requested = false;
    std::shared_ptr<remote::RemoteChannel> channel;
    std::unique_ptr<CanvasFontResolver> font_resolver;

    // Layout and style.
    virtual void rebuild_ua_sheet() = 0;
    virtual void end_step(bool incremental) = 0;
    virtual void set_viewport(double width, double device_pixel_ratio) = 0;
    virtual uint32_t layout_generation() = 0;
    // Whether the shadow document is on the profile surface.
    virtual bool on_profile_surface() = 0;
    // The shadow document's colour scheme; true when it changed.
    virtual bool set_document_scheme(bool dark) = 0;

    // Reports and updates to the client.
    virtual void send_updates(Outgoing& out, const std::optional<ClaimAnswer>& claim) = 0;
    virtual void run_viewport_query(Outgoing& out) = 0;
    virtual void report_viewport(Outgoing& out) = 0;

    // A frame tick: `run_frame` runs a frame when the tick asks for one and
    // answers its messages; `send_frame` composes by the tick's mode (0 the
    // header only, 1 when a repaint is due, 2 always) and sends updates
    // with the frame, which carries the tick's frame id.
    virtual std::vector<json::JsonValue> run_frame(uint64_t frame_id) = 0;
    virtual void send_frame(uint64_t frame_id, uint8_t mode, Outgoing& out) = 0;

    // Input.
    virtual void dispatch_input(const remote::PointerInput& input, Outgoing& out) = 0;
    virtual void update_hover(double x, double y, uint32_t modifiers, uint32_t left,
                              Outgoing& out) = 0;
    virtual void send_gesture_claims(Outgoing& out) = 0;
    // Empties the text selection; true when it was not collapsed.
    virtual bool clear_selection() = 0;
    virtual ClaimFlags claims_at(double x, double y) = 0;
    // The node under the point, 0 for none.
    virtual uint64_t query_element_at(double x, double y) = 0;
    // The cursor style at the pointer, lower-cased and trimmed.
    virtual std::string cursor_at() = 0;
    // The cursor feedback after pointer input, and its refresh when the
    // layout changed since its last run.
    virtual void update_cursor(GlueState& glue, Outgoing& out) = 0;
    virtual void refresh_cursor(GlueState& glue) = 0;

    // Every JSON message that the glue does not take itself.
    virtual Outgoing handle_message(const json::JsonValue& message) = 0;
    // The host has stopped the widget: the page is drawn stopped, with the
    // reason in its badge and, when fatal, a dimmed body.
    virtual void freeze_page(std::string_view reason, bool fatal) = 0;
    // A batch past kPageTextLimit was refused before it reached the
    // renderer: the widget is stopped for its renderer memory, with the
    // renderer's report of it.
    virtual Outgoing stop_for_memory() { return {}; }
};

// Builds the renderer proper at Open.
using RendererBuilder = std::function<std::unique_ptr<Renderer>(RendererSetup setup)>;

}  // namespace glue
