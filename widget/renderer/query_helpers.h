#pragma once
// What stands behind the widget scripts' layout questions and the input
// code's hit test: the element under a point through the composited layers,
// canvas fonts with their metrics (cached by their exact text), computed
// styles and custom properties, SVG geometry, the inner box of a textarea,
// the number after "min-width" in a media text, and small JSON helpers.
//
// Every operation that takes a node id finds its layout element through the
// renderer's node map; an id that is not there, or a renderer without a
// layout document, gives the operation's neutral result, never an error.
// Renderer task only; nothing here changes the renderer but the canvas-font
// cache.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sandbox/json/json.h"
#include "vireolay/document/document.h"
#include "vireolay/render_tree/render_tree.h"
#include "widget/remote/remote.h"
#include "widget/renderer/element_query.h"

namespace renderer {

class Renderer;
struct Rect;

// The layout document as the queries and the hit test read it; a null
// document means that none is held.
struct LayoutAccess {
    vireolay::Document* document = nullptr;
    const NodeMap* node_map = nullptr;
    vireolay::LayoutContext context;  // with the layout's options
    vireolay::StringTable* names = nullptr;
};

// Ascent, descent, line height, x-height, zero-digit width, em-height
// ascent and em-height descent, as the client's font answer gives them.
using CanvasFontMetrics = remote::FontFaceMetrics;

struct CachedCanvasFont {
    uint32_t handle = 0;
    CanvasFontMetrics metrics;
};

// The renderer's own canvas fonts (used when no canvas-font resolver is
// installed), by their exact text, and the handles they hold.
struct QueryState {
    std::unordered_map<std::string, CachedCanvasFont> font_cache;
    std::vector<uint32_t> font_handles;
};

// "measureText" empties the cache once it holds this many fonts.
inline constexpr size_t kCanvasFontCacheLimit = 65;

// The layout the renderer holds now.
LayoutAccess layout_access(Renderer& r);
// The node id an element carries in its "data-mwid" attribute (read up to
// its first NUL byte); 0 for none.
int64_t node_id_of(const vireolay::Document& document, std::optional<vireolay::ElementId> element);
// The live layout element of a node, none without a document or when the
// node map does not hold the id.
std::optional<vireolay::ElementId> layout_element(const LayoutAccess& layout, int64_t node_id);

// The shadow node id of the element at (x, y) in widget coordinates, 0 when
// none: the layers of the page's layer tree topmost first (higher paint
// index, then higher node id), then the whole document. With `out` the
// rectangle of the element that carries the id is written there.
int64_t element_at_point(Renderer& r, Rect* out, double x, double y);

// The font of a canvas font text and its metrics; handle 0 means no font.
std::pair<uint32_t, CanvasFontMetrics> resolve_canvas_font(Renderer& r, std::string_view font_text);
// Releases every font of the renderer's own cache on the remote channel and
// empties it.
void release_canvas_fonts(Renderer& r);

// The value of a custom property as the element or its nearest ancestor
// declares it, as CSS text; empty when none does.
std::string custom_property_value(Renderer& r, int64_t node_id, std::string_view property);

// The element's computed values (with its ::before and ::after boxes) as
// CSS text; an empty object without a layout element.
json::JsonValue computed_style_object(
    Renderer& r, int64_t node_id, std::string_view pseudo,
    const std::vector<std::pair<std::string, std::string>>& animated);

struct TextareaBox {
    float padding_left = 0;
    float padding_top = 0;
    float padding_right = 0;
    float padding_bottom = 0;
    float content_width = 0;
    float content_height = 0;
};
// The paddings and the laid-out text extent of a textarea's inline-content
// box.
std::optional<TextareaBox> textarea_inner_box(Renderer& r, int64_t node_id);

// The box of an SVG text element's runs.
std::optional<Rect> svg_text_box(Renderer& r, int64_t node_id);
bool has_svg_shape(Renderer& r, int64_t node_id);

struct PathMeasure {
    float length = 0;
    float x = 0;
    float y = 0;
};
// A negative distance gives the total length; any other the point at that
// distance (zeros when the path has none there). Zeros without a shape.
PathMeasure svg_path_measure(Renderer& r, int64_t node_id, float distance);

struct Bounds {
    float min_x = 0;
    float min_y = 0;
    float max_x = 0;
    float max_y = 0;
};
// The bounds of the shape's path sampled at 513 distances.
std::optional<Bounds> svg_shape_bbox(Renderer& r, int64_t node_id);

// The number after the first "min-width" (colons and spaces skipped); NaN
// without one.
double media_min_width(std::string_view text);
// The same for any keyword: the number text runs to the end or to the first
// NUL byte and is read as C's strtod reads it.
double number_after_keyword(std::string_view text, std::string_view keyword);

// The value rounded to f32, also where float arithmetic runs wider (x87).
float to_f32(float value);

// "x", "y", "width", "height", "top", "left", "right", "bottom"; right and
// bottom are f32 sums.
json::JsonValue rect_to_json(const Rect& rect);
// Appends to an array value; any other value first becomes an empty array.
void push(json::JsonValue& array, json::JsonValue element);
void push_int(json::JsonValue& array, int32_t value);

// Milliseconds since the first call in the process.
double monotonic_ms();

}  // namespace renderer
