#pragma once

// The container of a layout document: the operations through which the
// engine asks its host to admit elements, split text, hear of limits and
// give the media features, reached together with the container's own data.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"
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

// Two opaque words naming the surface drawing goes to.
struct SurfaceHandle {
  uint32_t first = 0;
  uint32_t second = 0;
};

// Receives one chunk of a split text; `is_space` marks white space.
using TextPieceSink = void (*)(void* context, std::string_view chunk, bool is_space);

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
  void (*load_image)(void* self, std::string_view source, const std::string* base_url, bool redraw_when_ready) = nullptr;
  // The family of elements that declare none.
  std::string (*default_font_name)(const void* self) = nullptr;
  // What box layout asks; each may be null. Without an answer: the media
  // features' width and height as the viewport, 96 / 72 px per point, no
  // text width, no image, no text run.
  ViewportRect (*viewport)(const void* self) = nullptr;
  float (*pt_to_px)(const void* self, float points) = nullptr;
  float (*text_width)(const void* self, std::string_view text, uint64_t font) = nullptr;
  // The natural size of the image registered under `url`; (0, 0) for none.
  ImageSize (*image_size)(const void* self, std::string_view url, std::string_view base_url) = nullptr;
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
  // The hover state's news, each may be null: an element (when `present`)
  // gained or lost the pointer, and the text shown while it is hovered.
  void (*hover_changed)(void* self, bool present, uint32_t element, uint8_t flag) = nullptr;
  void (*set_hover_text)(void* self, std::string_view text) = nullptr;
  // Whether the point lies inside the path under its fill rule; may be
  // null, and then a clip shape does not narrow hit testing.
  bool (*point_in_path)(const void* self, const ShapePath& path, float x, float y) = nullptr;
  // Text elements' questions, each may be null (no transform, widths
  // measured as styles are computed, nothing to forget, nothing drawn).
  // Rewrites the ASCII letters of `text` for a text-transform value (1
  // capitalize, 2 uppercase, 3 lowercase).
  void (*transform_text)(void* self, std::string& text, uint32_t transform) = nullptr;
  // True when widths are measured before each layout pass instead.
  bool (*defers_text_measurement)(const void* self) = nullptr;
  // Forgets a text run; an unknown run is ignored.
  void (*release_text_run)(void* self, uint64_t run) = nullptr;
  void (*draw_text)(void* self, SurfaceHandle surface, std::string_view text, uint64_t font, WebColor color, float x,
                    float y, float width, float height) = nullptr;
};

struct DocumentContainer {
  void* self = nullptr;
  const DocumentContainerOps* ops = nullptr;
};

}  // namespace vireolay
