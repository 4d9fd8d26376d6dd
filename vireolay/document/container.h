#pragma once

// The container of a layout document: the operations through which the
// engine asks its host to admit elements, split text, hear of limits, give
// the media features, measure and draw, reached together with the
// container's own data.

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/document/paint_records.h"
#include "vireolay/document/shape_path.h"
#include "vireolay/element_style/element_style.h"

namespace vireolay {

using AttributeMap = std::map<std::string, std::string>;

struct MediaFeatures {
    uint32_t media_type = 3;  // screen
    float width = 0;
    float height = 0;
    float device_width = 0;
    float device_height = 0;
    uint32_t color = 8;
    uint32_t color_index = 256;
    uint32_t monochrome = 0;
    float resolution = 96;
};

struct ViewportRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

struct ImageSize {
    float width = 0;
    float height = 0;
};

struct LanguageInfo {
    std::string language = "en";
    std::string culture;
};

// Two opaque words naming the surface drawing goes to.
struct SurfaceHandle {
    uint32_t first = 0;
    uint32_t second = 0;
};

// Receives one chunk of a split text; `is_space` marks white space.
using TextPieceSink = void (*)(void* context, std::string_view chunk, bool is_space);

// The plain answers of the slots that may not be null: the language "en"
// without a culture, nothing drawn, a path contains every
// point, content callbacks run at once, nothing cached, and the accent
// colour #007AFF.
namespace container_defaults {
inline LanguageInfo language(const void*) {
    return {};
}
inline void paint_text(void*, SurfaceHandle, std::string_view, uint64_t, WebColor, float, float,
                       float, float, std::span<const float>) {}
inline void paint_list_marker(void*, SurfaceHandle, const ListMarker&) {}
inline void draw_background_image(void*, SurfaceHandle, const BackgroundPaint&, std::string_view,
                                  std::string_view) {}
inline void fill_background_color(void*, SurfaceHandle, const BackgroundPaint&, WebColor) {}
inline void fill_gradient(void*, SurfaceHandle, const BackgroundPaint&, const GradientArgs&) {}
inline void draw_borders(void*, SurfaceHandle, const BorderSet&, const Rect&, uint8_t) {}
inline void push_clip(void*, const Rect&, const CornerRadii&) {}
inline void no_arguments(void*) {}
inline void draw_box_shadow(void*, SurfaceHandle, const Rect&, const CornerRadii&,
                            const BoxShadowPaint&) {}
inline void path_only(void*, const ShapePath&) {}
inline bool point_in_path(const void*, const ShapePath&, float, float) {
    return true;
}
inline void push_transform(void*, const TransformGroup&) {}
inline void draw_with_filters(void*, const FilterArgs&, DrawCallback content) {
    content();
}
inline void draw_backdrop_filter(void*, const FilterArgs&) {}
inline void draw_svg_shape(void*, SurfaceHandle, const ShapePath&) {}
inline bool draw_cached(void*, SurfaceHandle, uint64_t, const Rect&, DrawCallback) {
    return false;
}
inline void draw_content(void*, SurfaceHandle, uint64_t, const Rect&, DrawCallback content) {
    content();
}
inline bool form_control_flag(const void*) {
    return false;
}
inline WebColor accent_color(const void*) {
    return WebColor::rgba(0x00, 0x7A, 0xFF, 0xFF);
}
inline void set_hit_text(void*, std::string_view) {}
}  // namespace container_defaults

struct DocumentContainerOps {
    // False refuses the element; the container may change the name and the
    // attributes, and the element is created as it left them.
    bool (*admit_element)(void* self, std::string& tag, bool is_svg, AttributeMap& attributes);
    // "depth" or "elements" when a build cap is hit, "content" when a
    // generated-content charge is refused.
    void (*report_limit)(void* self, std::string_view what);
    void (*split_text)(void* self, std::string_view text, void* sink_context, TextPieceSink sink);
    MediaFeatures (*media_features)(const void* self);
    // While set, the declaration filter accepts every declaration.
    void (*set_trusted_styles)(void* self, bool trusted);
    bool (*allow_declaration)(void* self, std::string_view name,
                              const std::vector<ComponentValue>& value);
    // The style computation's questions; each may be null, which gives this
    // system's own answer: 16 px, no imported sheet, no font.
    float (*default_font_size)(const void* self) = nullptr;
    // The text of the sheet behind `url`; may rewrite `base_url`.
    std::string (*import_css)(void* self, std::string_view url, std::string& base_url) = nullptr;
    // A link element whose sheet was not queued.
    void (*link)(void* self, uint32_t element) = nullptr;
    FontEntry (*create_font)(void* self, const FontDescription& description) = nullptr;
    // Asks for a picture without waiting; `base_url` is null for none.
    void (*load_image)(void* self, std::string_view source, const std::string* base_url,
                       bool redraw_when_ready) = nullptr;
    // The family of elements that declare none.
    std::string (*default_font_name)(const void* self) = nullptr;
    // What box layout asks; each may be null. Without an answer: the media
    // features' width and height as the viewport, 96 / 72 px per point, no
    // text width, no image, no text run.
    ViewportRect (*viewport)(const void* self) = nullptr;
    float (*pt_to_px)(const void* self, float points) = nullptr;
    float (*text_width)(const void* self, std::string_view text, uint64_t font) = nullptr;
    // The natural size of the image registered under `url`; (0, 0) for none.
    ImageSize (*image_size)(const void* self, std::string_view url,
                            std::string_view base_url) = nullptr;
    // The image's own aspect-ratio preference in the syntax of SVG's
    // preserveAspectRatio; may be null, which means none (empty text).
    std::string (*image_fit)(const void* self, std::string_view url) = nullptr;
    // A new text run of `text` in `font`; 0 when the font is not held.
    uint64_t (*create_text_run)(void* self, std::string_view text, uint64_t font) = nullptr;
    // The width of the run's widest grapheme cluster; 0 for an unknown run.
    float (*text_run_width)(void* self, uint64_t run) = nullptr;
    // Element set-up's news, each may be null: a base element's href (null
    // without one) and the title element's text.
    void (*set_base_url)(void* self, const std::string* url) = nullptr;
    void (*set_caption)(void* self, std::string_view caption) = nullptr;
    // The end of the longest run of whole grapheme clusters from byte `start`
    // of the run's text that fits `room` px; `start` when none fits.
    size_t (*text_run_break)(void* self, uint64_t run, size_t start, float room) = nullptr;
    // The hover state's news, may be null: an element (when `present`)
    // gained or lost the pointer.
    void (*hover_changed)(void* self, bool present, uint32_t element, uint8_t flag) = nullptr;
    // Text elements' questions, each may be null (no transform, widths
    // measured as styles are computed, nothing to forget).
    // Rewrites the ASCII letters of `text` for a text-transform value (1
    // capitalize, 2 uppercase, 3 lowercase).
    void (*transform_text)(void* self, std::string& text, uint32_t transform) = nullptr;
    // True when widths are measured before each layout pass instead.
    bool (*defers_text_measurement)(const void* self) = nullptr;
    // Forgets a text run; an unknown run is ignored.
    void (*release_text_run)(void* self, uint64_t run) = nullptr;
    // The document's language; may not be null.
    LanguageInfo (*language)(const void* self) = container_defaults::language;

    // The drawing slots, in table order. None is null: each starts as the
    // plain default (draw nothing; `point_in_path` answers true,
    // `draw_with_filters` and `draw_content` run their content, `draw_cached`
    // declines), so callers call them directly. The surface handle is the
    // painter's and passes through unchanged. Texts stop at their first NUL.
    // `underline_drops` says, for each box whose decorations the text draws
    // (in the order of its style's decorations), how far the text's
    // baseline lies below that box's: an underline keeps to its box's
    // baseline under text that vertical alignment or a relative offset
    // moved. Missing entries count as 0.
    void (*paint_text)(void* self, SurfaceHandle surface, std::string_view text, uint64_t font,
                       WebColor color, float x, float y, float width, float height,
                       std::span<const float> underline_drops) = container_defaults::paint_text;
    void (*paint_list_marker)(void* self, SurfaceHandle surface,
                              const ListMarker& marker) = container_defaults::paint_list_marker;
    void (*draw_background_image)(void* self, SurfaceHandle surface, const BackgroundPaint& layer,
                                  std::string_view url, std::string_view base_url) =
        container_defaults::draw_background_image;
    void (*fill_background_color)(void* self, SurfaceHandle surface, const BackgroundPaint& layer,
                                  WebColor color) = container_defaults::fill_background_color;
    void (*fill_linear_gradient)(void* self, SurfaceHandle surface, const BackgroundPaint& layer,
                                 const GradientArgs& gradient) = container_defaults::fill_gradient;
    void (*fill_radial_gradient)(void* self, SurfaceHandle surface, const BackgroundPaint& layer,
                                 const GradientArgs& gradient) = container_defaults::fill_gradient;
    void (*fill_conic_gradient)(void* self, SurfaceHandle surface, const BackgroundPaint& layer,
                                const GradientArgs& gradient) = container_defaults::fill_gradient;
    // `is_root` is 1 for the root element's borders.
    void (*draw_borders)(void* self, SurfaceHandle surface, const BorderSet& borders,
                         const Rect& border_box,
                         uint8_t is_root) = container_defaults::draw_borders;
    void (*push_clip)(void* self, const Rect& rect,
                      const CornerRadii& radii) = container_defaults::push_clip;
    void (*pop_clip)(void* self) = container_defaults::no_arguments;
    // Closes every open clip and keeps them; `resume_clips` drops the clips
    // opened since and opens the kept ones again. Called in pairs.
    void (*suspend_clips)(void* self) = container_defaults::no_arguments;
    void (*resume_clips)(void* self) = container_defaults::no_arguments;
    void (*draw_box_shadow)(void* self, SurfaceHandle surface, const Rect& box,
                            const CornerRadii& radii,
                            const BoxShadowPaint& shadow) = container_defaults::draw_box_shadow;
    void (*push_clip_path)(void* self, const ShapePath& path) = container_defaults::path_only;
    // Whether the point lies inside the path under its fill rule.
    bool (*point_in_path)(const void* self, const ShapePath& path, float x,
                          float y) = container_defaults::point_in_path;
    void (*push_transform)(void* self,
                           const TransformGroup& group) = container_defaults::push_transform;
    void (*draw_with_filters)(void* self, const FilterArgs& filters,
                              DrawCallback content) = container_defaults::draw_with_filters;
    void (*draw_backdrop_filter)(void* self, const FilterArgs& filters) =
        container_defaults::draw_backdrop_filter;
    void (*draw_svg_shape)(void* self, SurfaceHandle surface,
                           const ShapePath& path) = container_defaults::draw_svg_shape;
    void (*pop_transform)(void* self) = container_defaults::no_arguments;
    // Offers a subtree under an opaque key that names its content and the
    // subtree's box; true when its records are drawn, false when the caller
    // must draw it through `draw_content`, which runs the content.
    bool (*draw_cached)(void* self, SurfaceHandle surface, uint64_t key, const Rect& rect,
                        DrawCallback content) = container_defaults::draw_cached;
    void (*draw_content)(void* self, SurfaceHandle surface, uint64_t key, const Rect& rect,
                         DrawCallback content) = container_defaults::draw_content;
    // Whether form controls paint their filled parts in the accent colour,
    // and the accent colour for elements without one of their own.
    bool (*form_control_flag)(const void* self) = container_defaults::form_control_flag;
    WebColor (*accent_color)(const void* self) = container_defaults::accent_color;
    // The computed `cursor` value of the element the last hit test found;
    // empty when it found none.
    void (*set_hit_text)(void* self, std::string_view text) = container_defaults::set_hit_text;
};

struct DocumentContainer {
    void* self = nullptr;
    const DocumentContainerOps* ops = nullptr;
};

}  // namespace vireolay
