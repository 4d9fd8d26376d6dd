#pragma once
// The renderer's page services that tie its parts together: the frame's
// layer list painted from the layout document, the main-thread account
// that throttles a renderer after long or frequent work, and the canvas
// fonts and text widths of canvas runs.
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "widget/document/display_list.h"
#include "widget/renderer/layers/animated_layers.h"

namespace renderer {

class Renderer;
struct Services;

// The main-thread time charged to a renderer.
struct MainThreadAccount {
    double life_start = -1;  // seconds of the first charge; negative before it
    // (end time, duration) in seconds of the charged steps of the last 2 s.
    std::deque<std::pair<double, double>> recent_steps;
    int32_t penalties = 0;  // charged steps longer than 16 ms
};

// Charges an outermost step of `elapsed` seconds that ended at `now`: after
// the first second of the renderer's life, a step over 16 ms moves the
// throttle deadline by three times its length, nineteen times when the last
// 2 s hold more than 0.2 s of work with at least two steps over 50 ms.
void charge_main_thread(MainThreadAccount& account, double& throttle_deadline, double elapsed,
                        double now);

// The height the page is painted to: the laid-out content height that the
// frame header tells the client, and at least the layout viewport's height.
double page_paint_height(const Renderer& r);

// The whole laid-out document painted through the renderer's container with
// the given elements' boxes and backgrounds left out; empty without a
// document.
std::vector<document::DisplayRecord> paint_page(Renderer& r,
                                                const std::vector<uint32_t>& layered_children,
                                                const std::vector<uint32_t>& layered_backgrounds);

// The content of a background-position layer: the element's one gradient
// background drawn alone at rest in its positioning area, through the
// renderer's container. None unless the element has a live box, is not
// inline-level, has no border, and is painted by exactly one background
// layer, a gradient that does not repeat, with a padding-box origin,
// scroll attachment and a tile as large as its area at its top edge
// (percentages then move nothing and lengths move it sideways, as the
// layer's track does); none too when the drawing produced nothing.
std::optional<layers::BackgroundCapture> capture_background(Renderer& r, uint32_t element);

// Fills the layer-list, main-thread and canvas-font entries of the table.
void install_page_services(Services& services);

}  // namespace renderer
