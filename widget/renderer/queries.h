#pragma once
// The widget scripts' questions to the renderer: computed styles, box
// metrics and rectangles, SVG geometry, the animations of an element, the
// viewport, media queries, canvas state and pixels, text metrics in a
// canvas font and the element at a point. Each arrives as a "query"
// message; the answer is computed at once against the layout that the
// owed step left, and every failure is an answer of the form
// {"error": text}.
//
// Renderer task only.
#include <cstdint>
#include <optional>

#include "widget/glue/renderer.h"
#include "sandbox/json/json.h"

namespace renderer {

class Renderer;
struct Services;

// The answer to one query object. Besides it, "imageData" leaves its
// pixels as Base64 text in the renderer's `pending_binary`, and
// "measureText" may empty the renderer's canvas-font cache.
json::JsonValue answer_query(Renderer& r, const json::JsonValue& query);

// Runs a viewport query through the message handler for its side effects
// (an owed layout step is settled) and appends what that produced to
// `out`, the query's "result" message left out.
void run_viewport_query(Renderer& r, glue::Outgoing& out);

// The node id at (x, y) through an "elementFromPoint" query; the other
// messages of the call are appended to `out`. None when the answer is not a
// number; 0 when no element was hit.
std::optional<int64_t> query_element_at(Renderer& r, double x, double y, glue::Outgoing& out);

// The renderer's entries for queries: the answer, the viewport query and
// the element at a point.
void install_query_services(Services& services);

}  // namespace renderer
