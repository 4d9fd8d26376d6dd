#pragma once
// A frame of the renderer: the per-frame work that the client's frame tick
// runs (the hold timeout, the throttle, the owed layout step, the queued
// events, the animation frame with the layer tree and the paint budgets,
// the resize reports), and the tick's composition and frame message.
#include <cstdint>
#include <vector>

#include "sandbox/json/json.h"
#include "widget/renderer/renderer.h"

namespace renderer {

inline constexpr double kThrottleInputWindow = 0.25;  // seconds

// Runs one frame; answers what it produced for the widget's script.
std::vector<json::JsonValue> run_frame(Renderer& r);

// Moves the queued DOM events into the list as trusted "event" messages.
void deliver_queued_events(Renderer& r, glue::Outgoing& out);

// Composes the display list of the layer tree; the viewport report of an
// owed step goes to `out`. Clears `needs_paint`.
std::vector<document::DisplayRecord> compose_frame(Renderer& r, glue::Outgoing& out);

// The tick's frame: composed by `mode` (0 never, 1 when a repaint is due,
// 2 always) unless the channel has failed, then sent with the updates.
void send_frame(Renderer& r, uint64_t frame_id, uint8_t mode, glue::Outgoing& out);

// Fills the empty services built here: `run_frame`, `send_frame` and the
// endpoint's (`install_endpoint`).
void install_frame_services(Services& services);

}  // namespace renderer
