#pragma once
// The document containers of the renderer. The drawing container is the
// real one, one per layout engine instance: it answers media queries from
// the renderer's viewport, filters author declarations and turns every
// drawing call into display records. The plain viewport container carries
// only the viewport and answers every other operation with the table's
// default; the document that finds the mouse cursor is built with it and
// never painted.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vireolay/document/container.h"
#include "vireolay/document/document.h"
#include "widget/document/borrow.h"
#include "widget/document/display_list.h"
#include "widget/document/fonts.h"
#include "widget/document/text_measure.h"
#include "widget/remote/remote.h"

namespace vireolay {
struct Document;
}

namespace document {

// Written by layout driving and document loading; read on every call.
struct Viewport {
    double width = 0;  // CSS px
    double device_pixel_ratio = 1;
    int32_t height = 0;  // CSS px
};

vireolay::MediaFeatures media_features_of(const Viewport& viewport);
vireolay::ViewportRect viewport_rect_of(const Viewport& viewport);

// The family of elements that declare none.
inline constexpr std::string_view kDefaultFontFamily = "-apple-system, system-ui, sans-serif";

// Changes the ASCII letters of `text` in place for a text-transform value
// (1 capitalize after a space or at the start, 2 uppercase, 3 lowercase);
// other values and every other byte are left alone.
void apply_text_transform(std::string& text, uint32_t transform);

// An image of the registry: a decoded image, a canvas, or a source that was
// refused or did not decode (both ids 0).
struct ImageEntry {
    uint32_t image_id = 0;
    uint32_t canvas_id = 0;
    float width = 0;
    float height = 0;
    uint8_t svg = 0;
};

using ImageRegistry = std::map<std::string, ImageEntry, std::less<>>;

// The registry's limits: counted sources (canvas sources are not) and
// their bytes.
inline constexpr uint32_t kMaxImageSources = 4096;
inline constexpr uint32_t kMaxImageSourceBytes = 33554432;
inline constexpr size_t kRefusalSourceBytes = 80;

struct ImageCounts {
    uint32_t last_id = 0;  // ids of raster images start at 1
    uint32_t sources = 0;
    uint32_t bytes = 0;
    uint8_t limit_reported = 0;
};

// A canvas of the shadow document, as its image source names it.
struct CanvasListEntry {
    uint32_t canvas_id = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// "image refused: " and at most the first 80 bytes of the source.
std::string refusal_text(std::string_view source);

// An element's colour for filters; tag 2 holds none.
struct ElementColor {
    uint8_t tag = 0;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
};
inline constexpr uint8_t kNoElementColor = 2;

class PlainViewportContainer {
  public:
    Viewport viewport;

    vireolay::DocumentContainer handle() { return {this, &kOps}; }
    static const vireolay::DocumentContainerOps kOps;
};

class DrawingContainer {
  public:
    DrawingContainer();
    // Tells the client that every cached font is unused.
    ~DrawingContainer();
    DrawingContainer(const DrawingContainer&) = delete;
    DrawingContainer& operator=(const DrawingContainer&) = delete;

    vireolay::DocumentContainer handle() { return {this, &kOps}; }
    static const vireolay::DocumentContainerOps kOps;

    Viewport viewport;
    // 1 while the master style sheet is parsed: the declaration filter
    // keeps everything.
    uint8_t user_agent_mode = 0;
    // Set for good by the first frame over a paint budget (`reduce_paint`).
    uint8_t paint_reduced = 0;
    // Set around a layer-building pass whose drawing is not wanted.
    uint8_t drawing_suppressed = 0;
    // The renderer's memory for one layout document: every element that
    // the container admits is charged kElementBytes and its attributes,
    // every text piece that it splits kTextPieceBytes and its bytes. Past
    // the limit nothing more is admitted or split and `memory_refused` is
    // set; the renderer takes it and stops the widget.
    //
    // What a laid-out element holds, from the records' sizes so that the
    // charge holds on 32- and 64-bit alike: its record and its box, its
    // declared values and, in pointers, its share of the document's other
    // records (its parse node, map entries, attribute entries, its place
    // among its parent's children). The rules it matched (some 45 user-agent
    // rules for a box) are a list that alike elements share: the document's
    // distinct lists are charged once the sheets are applied, with what the
    // document holds. bench/document_memory measures a page of boxes under
    // the renderer's user-agent sheet against it.
    static constexpr uint64_t kDeclaredValues = 8;
    static constexpr uint64_t kElementPointers = 192;
    static constexpr uint64_t kElementBytes =
        sizeof(vireolay::Element) + sizeof(vireolay::RenderSlot) +
        kDeclaredValues * sizeof(vireolay::DeclarationMap::value_type) +
        kElementPointers * sizeof(void*);
    // A text piece matches no rules and declares nothing: its record, its
    // box and a few pointers' worth of the document's records of it.
    static constexpr uint64_t kTextPiecePointers = 16;
    static constexpr uint64_t kTextPieceBytes = sizeof(vireolay::Element) +
                                                sizeof(vireolay::RenderSlot) +
                                                kTextPiecePointers * sizeof(void*);
    // An author sheet's rules are charged too: every selector entry kept
    // kSelectorBytes (its handle and rule index, as measured) and each of its
    // compounds kCompoundBytes and its simple selectors.
    static constexpr uint64_t kSelectorBytes = 256;
    static constexpr uint64_t kCompoundBytes = 56;
    static constexpr uint64_t kSimpleSelectorBytes = 32;
    static constexpr uint64_t kDocumentMemoryLimit = uint64_t{32} << 20;
    // A page's text and attribute values are held four times over while its
    // document stands: in the page text the renderer serialises, in the
    // document's source and parse tree, and in the element. A style text is
    // held again in the declared values (with and without it) and the
    // computed values: through the helper a 1 MB style text held some 8 MB.
    static constexpr uint64_t kTextCopies = 4;
    static constexpr uint64_t kStyleTextCopies = 8;
    // What an element's attributes are charged: their names, and their
    // values kTextCopies times (a style text kStyleTextCopies times).
    static uint64_t attribute_bytes(const vireolay::AttributeMap& attributes);
    uint64_t document_bytes = 0;
    uint8_t memory_refused = 0;
    // False, and `memory_refused` set, when `bytes` more would pass the
    // limit; nothing is charged then.
    bool charge_document(uint64_t bytes);

    // The way to the client; without one every font request fails.
    std::shared_ptr<remote::Remote> remote;

    BorrowCell<DisplayState> display;
    BorrowCell<FontState> fonts;
    BorrowCell<TextRunTable> text_runs;
    // Filled by layout driving with the texts of this layout run that may
    // break inside a word; the first run measurement that misses the cache
    // measures them all in one batch.
    BorrowCell<std::vector<PendingText>> pending_texts;
    BorrowCell<ImageRegistry> images;
    BorrowCell<ImageCounts> image_counts;
    // Replaced by the renderer after every script batch.
    BorrowCell<std::vector<CanvasListEntry>> canvas_list;
    // Texts for the widget's diagnostics, drained by their readers.
    BorrowCell<std::vector<std::string>> image_diagnostics;
    // Elements whose opacity survives paint-reduced mode.
    BorrowCell<std::set<uint32_t>> kept_opacity;
    BorrowCell<std::unordered_map<uint32_t, ElementColor>> element_colors;
    // The computed `cursor` value of the element that the last hit test
    // found.
    BorrowCell<std::string> hit_text;

    // Thins out expensive effects from now on and empties the replay cache.
    void reduce_paint();

    // The small operations.
    vireolay::MediaFeatures media_features() const { return media_features_of(viewport); }
    vireolay::ViewportRect viewport_rect() const { return viewport_rect_of(viewport); }
    // False drops an author declaration of display list-item or
    // inline-text, or of position sticky.
    bool filter_declaration(std::string_view name,
                            const std::vector<vireolay::ComponentValue>& value) const;
    vireolay::ImageSize image_size(std::string_view url) const;
    // Registers an image source once: a data URL of an accepted image type
    // (raster ones decoded by the client) or a current canvas; other
    // sources are refused with a diagnostic.
    void load_image(std::string_view source);
    void report_image_problem(std::string text);
    std::vector<std::string> take_image_diagnostics();

    // Fonts. A failed request gives handle 0 with zero metrics.
    vireolay::FontEntry create_font(const vireolay::FontDescription& description);
    // Takes the document out of `document` and drops it with the handles of
    // its font table; the fonts stay cached.
    void release_document_fonts(std::unique_ptr<vireolay::Document>& document);
    void release_font_handles(const std::vector<uint64_t>& handles);
    // Releases every cached font to the client (message 70 each).
    void release_all_fonts();
    size_t live_font_handles() const;

    // Text measurement. Handle 0 and released handles measure 0.
    float text_width(std::string_view text, uint64_t font);
    uint64_t create_text_run(std::string_view text, uint64_t font);
    float text_run_width(uint64_t run);
    size_t text_run_break(uint64_t run, size_t start, float available);
    void delete_text_run(uint64_t run);

    // Text and list markers; nothing for a handle that is not live (shape
    // markers need none). `underline_drops` is as the container slot
    // paint_text has it.
    void paint_text(std::string_view text, uint64_t font, vireolay::WebColor color, const Rect& box,
                    std::span<const float> underline_drops = {});
    void paint_list_marker(const vireolay::ListMarker& marker);

    // Display records.
    void push_record(DisplayRecord record);
    std::vector<DisplayRecord> take_list() { return display.borrow_mut()->take_list(); }
    bool draw_cached(uint64_t key, const Rect& rect, vireolay::DrawCallback content);

    // Backgrounds, gradients and borders.
    void draw_background_image(const vireolay::BackgroundPaint& layer, std::string_view url);
    void fill_background_color(const vireolay::BackgroundPaint& layer, vireolay::WebColor color);
    void fill_gradient(DisplayRecordKind kind, const vireolay::BackgroundPaint& layer,
                       const vireolay::GradientArgs& gradient);
    void draw_borders(const vireolay::BorderSet& borders, const Rect& box);

    // Clips, transforms, shadows, filters and SVG shapes.
    void push_clip(const Rect& rect, const CornerRadii& radii);
    void pop_clip();
    void suspend_clips();
    void resume_clips();
    void draw_box_shadow(const Rect& box, const CornerRadii& radii,
                         const vireolay::BoxShadowPaint& shadow);
    void push_clip_path(const vireolay::ShapePath& path);
    bool point_in_path(const vireolay::ShapePath& path, float x, float y) const;
    void push_transform(const vireolay::TransformGroup& group);
    void pop_transform();
    // None for an empty filter list.
    FilterChainHandle build_filter_chain(const vireolay::FilterArgs& args);
    void draw_with_filters(const vireolay::FilterArgs& args, vireolay::DrawCallback content);
    void draw_backdrop_filter(const vireolay::FilterArgs& args);
    void draw_svg_shape(const vireolay::ShapePath& path);
    void set_hit_text(std::string_view text);

  private:
    // One decoration line of `style` whose solid form has its top at `top`
    // (`exact_top` before whole pixels); `away` is 1 for an underline, -1
    // for an overline, 0 for a line-through.
    void paint_decoration_line(uint32_t style, const DecorationLines& lines, float top,
                               float exact_top, int away, float x, float length, Rgba color);
    void evict_fonts(FontState& state);
    // The width of bytes a..b of the run (up to a NUL); with `prefetch`, a
    // miss first measures every character of the pending texts in one batch.
    float segment_width(const TextRun& run, size_t a, size_t b, bool prefetch);
    // Sends the record's font back to the client and drops the record.
    void forget_font_record(FontState& state, uint64_t font_key);
    // Appends a PushClip and keeps its copy on the clip stack.
    void open_clip(DisplayRecord clip);
    void draw_placeholder_icon(const vireolay::BackgroundPaint& layer, const Rect& clip);
    void push_layer_tiles(DisplayRecord base, const vireolay::BackgroundPaint& layer);
    void push_image_tiles(DisplayRecord base, const vireolay::BackgroundPaint& layer,
                          const Rect& clip);
    void draw_dashed_ring(const vireolay::BorderSet& borders, const Rect& box,
                          const vireolay::BorderSide& side);
    void draw_shaded_borders(const vireolay::BorderSet& borders, const Rect& box);
    void draw_square_side(const vireolay::BorderSet& borders, const Rect& box, size_t side);
    void draw_rounded_side(const vireolay::BorderSet& borders, const Rect& box, size_t side);
};

}  // namespace document
