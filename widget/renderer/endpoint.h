#pragma once
// The renderer's messages to the client after every message, control and
// frame tick: the reports the client must see, the gesture answer, the
// selection text when it changed, the claims answer, and the frame (whole
// or as a delta) or, outside frames, the frame header when it changed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "widget/remote/frames.h"
#include "widget/renderer/renderer.h"

namespace renderer {

// Sends what changed. Nothing when the channel has failed; a report
// message that fails suppresses the rest of the call, frame included.
void send_updates(Renderer& r, glue::Outgoing& out, const GestureAnswer* gesture,
                  remote::Frame* frame, const std::optional<glue::ClaimAnswer>& claim);

// The header of the renderer's next frame as things stand.
remote::FrameHeader frame_header(Renderer& r);

// Rebuilds `text_fragments` from the layout, keeping the list when it is
// unchanged.
void update_target_list(Renderer& r);

// The selection's ends as a range of the fragment list, in document order;
// none when either end is in no fragment.
std::optional<FragmentRange> selection_range(const std::vector<TextFragment>& fragments,
                                             const TextSelection& selection);

// The text of a fragment range: selectable fragments only, a space between
// lines of one block, a line feed between blocks.
std::string selection_text(const std::vector<TextFragment>& fragments, const FragmentRange& range);

// Sends each canvas's commands as message 71 (the canvas id, width and
// height identify the canvas).
void send_canvas_commands(Renderer& r, shadow::DrawingRecords records);

// Fills the empty services built here: `send_updates`,
// `send_gesture_updates`, `send_canvas_records`.
void install_endpoint(Services& services);

}  // namespace renderer
