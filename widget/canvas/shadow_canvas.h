#pragma once
// The canvas module behind the shadow tree's canvas operations.
//
// The tree keeps each canvas element's shadow::CanvasState in its registry;
// the canvas module's own state rides in its body. The tree's size fields
// follow the canvas after every operation, and its two retained-data
// counters hold the current path's and the stored paths' coordinates, so
// that the tree's sums over the other canvases are the pixel and path
// coordinate budgets of the command lists. Records leave the tree as one
// CanvasRecords per operation, with the canvas's id and new size.
#include <atomic>
#include <cstdint>
#include <string_view>

#include "sandbox/json/json.h"
#include "widget/canvas/commands.h"
#include "widget/shadow/shadow_tree.h"

namespace canvas {

struct CanvasBodyState : shadow::CanvasBody {
    CanvasState state;
};

struct CanvasRecords : shadow::DrawingRecord {
    uint32_t canvas_id = 0;
    int32_t width = 0;
    int32_t height = 0;
    DrawRecords records;
};

// The renderer's font and text-width services for canvas text.
struct FontServices {
    void* self = nullptr;
    FontInfo (*font)(void* self, std::string_view font_text) = nullptr;
    float (*text_width)(void* self, uint32_t font_id, std::string_view text) = nullptr;
};

// The canvas of a canvas element: id = the low 32 bits of the node id,
// sized within what the tree's other canvases leave; its reset record goes
// to `records`.
shadow::CanvasState create_tree_canvas(const shadow::ShadowTree& tree, int64_t node_id,
                                       int32_t width, int32_t height,
                                       shadow::DrawingRecords& records);

// The tree's resize of a canvas whose "width" or "height" changed.
void resize_tree_canvas(shadow::CanvasState& canvas, int32_t width, int32_t height,
                        int64_t pixels_left, shadow::DrawingRecords& records);

// Runs a command list on a canvas that the tree has taken out of its
// registry for the run; it stops once `cancelled` is set (see
// CanvasContext::cancelled).
void run_tree_canvas(const shadow::ShadowTree& tree, shadow::CanvasState& canvas,
                     const shadow::CanvasInUse& in_use, const json::JsonValue& commands,
                     shadow::DrawingRecords& records, const shadow::ImageService& images,
                     const FontServices& fonts, const std::atomic<bool>* cancelled = nullptr);

// The canvas module's state of a tree canvas; a canvas made elsewhere is a
// broken invariant.
CanvasState& state_of(shadow::CanvasState& canvas);
const CanvasState& state_of(const shadow::CanvasState& canvas);

}  // namespace canvas
