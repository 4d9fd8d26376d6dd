#pragma once

// The computed values of one element: what the computed-value pass writes
// and box layout, painting and the style queries read. Every element
// record embeds one; a fresh record holds the defaults below, which are not
// always the properties' initial values (the pass stores those).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vireolay/css_length/css_length.h"
#include "vireolay/gradient/gradient.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay {

// One entry of a box-shadow or text-shadow list.
struct Shadow {
    CssLength offset_x;
    CssLength offset_y;
    CssLength blur;    // zero when not given
    CssLength spread;  // zero when not given
    WebColor color = WebColor::current();
    bool inset = false;
};

// What the container answers about a font.
struct FontMetrics {
    float font_size = 0;
    float height = 0;
    float ascent = 0;
    float descent = 0;
    float x_height = 0;
    float ch_width = 0;
    float sub_shift = 0;    // how far subscripts drop
    float super_shift = 0;  // how far superscripts rise
    uint8_t draw_spaces = 1;
};

// A font handle with its metrics, or the mark that the platform has none.
struct FontEntry {
    uint64_t font = 0;
    FontMetrics metrics;
    bool has_metrics = false;
};

struct FontShadow {
    float x = 0;
    float y = 0;
    float blur = 0;
    WebColor color = WebColor{0, 0, 0, 0, 0};
};

// The lines one decorating box declares, in that box's look; its text and
// that of its in-flow descendants draw them.
struct DecorationLook {
    float thickness = 0;  // px at the box that declares them; 0 auto
    uint32_t lines = 0;   // text-decoration-line bits
    uint32_t style = 0;   // text-decoration-style keyword
    WebColor color = WebColor{0, 0, 0, 0, 0};
    // The box's font size and ascent: every text under the box draws the
    // lines in the box's thickness and offsets.
    float font_size = 0;
    float ascent = 0;
    // The element of the box (an ElementId), whose baseline its underline
    // keeps to on the texts under it.
    uint32_t box = 0;
    // How far below the baseline the box's underline starts, in px, where
    // its text-underline-offset is not auto.
    float underline_offset = 0;
    bool underline_offset_auto = true;
};

// The request of an element's font step.
struct FontDescription {
    CssLength decoration_thickness;
    // The element's text-underline-offset; auto unless set.
    CssLength underline_offset = [] {
        CssLength auto_offset;
        auto_offset.set_keyword(0);
        return auto_offset;
    }();
    std::string family;
    std::string emphasis_style;
    std::string features;
    std::vector<FontShadow> shadows;  // at most 8, from text-shadow
    float size = 0;                   // px
    uint32_t style = 0;
    int32_t weight = 400;
    uint32_t decoration_line = 0;
    uint32_t decoration_style = 0;
    WebColor decoration_color = WebColor{0, 0, 0, 0, 0};
    // The decorations of the ancestor boxes that propagate to the element,
    // one entry per box that declares lines, outermost first. The element's
    // own lines, in decoration_style, _thickness and _color, are those it
    // declares and those of decoration_line that no entry holds.
    std::vector<DecorationLook> inherited_decorations;
    uint32_t declared_decoration_line = 0;
    WebColor emphasis_color = WebColor{0, 0, 0, 0, 0};
    uint32_t emphasis_position = 0;
    float letter_spacing = 0;  // px
    float word_spacing = 0;    // px
    uint32_t font_smoothing = 0;
};

// Lengths as a fresh record holds them.
inline CssLength number_zero() {
    return CssLength{};
}
inline CssLength px_length(float value) {
    CssLength l;
    l.unit = css_unit::kPx;
    l.value = value;
    return l;
}
inline CssLength number_length(float value) {
    CssLength l;
    l.value = value;
    return l;
}
inline CssLength percent_length(float value) {
    CssLength l;
    l.unit = css_unit::kPercent;
    l.value = value;
    return l;
}
inline CssLength keyword_length(uint32_t index) {
    CssLength l;
    l.set_keyword(index);
    return l;
}

inline constexpr WebColor kBlack = WebColor{0, 0, 0, 0, 255};
inline constexpr WebColor kTransparent = WebColor{0, 0, 0, 0, 0};

// One function of a computed transform list. Translations keep their
// lengths; the rotations and skews hold radians; a matrix its six numbers
// in the order written. Fields a kind does not use are 0.
struct TransformFunction {
    enum Kind : uint8_t {
        kTranslate = 0,
        kScale = 1,
        kRotate = 2,
        kSkew = 3,
        kMatrix = 4,
        kRotateX = 5,
        kRotateY = 6
    };
    uint8_t kind = kTranslate;
    CssLength x;
    CssLength y;
    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// One function of a computed filter list. The colour-matrix functions keep
// their amount (1 leaves the colour as it is), hue-rotate its angle in
// degrees; blur and drop-shadow hold px lengths once computed.
enum class FilterKind : uint8_t {
    kBlur = 0,
    kBrightness = 1,
    kContrast = 2,
    kGrayscale = 3,
    kHueRotate = 4,
    kInvert = 5,
    kOpacity = 6,
    kSaturate = 7,
    kSepia = 8,
    kDropShadow = 9,
};

struct FilterFunction {
    CssLength offset_x;  // drop-shadow, px in [-1024, 1024]
    CssLength offset_y;
    CssLength blur;  // blur radius, px, at most 256
    float amount = 0;
    WebColor color = WebColor::current();
    FilterKind kind = FilterKind::kBlur;
};

// One grid track size. A bound's length counts only when its kind is
// kLength (or, for the maximum, kFitContent: the max-content size capped
// at that length); the fr factor only when the maximum's kind is kFlex.
struct GridTrack {
    enum Kind : uint8_t {
        kLength = 0,
        kFlex = 1,
        kAuto = 2,
        kMinContent = 3,
        kMaxContent = 4,
        kFitContent = 5
    };
    CssLength min;
    CssLength max;
    float flex = 0;
    uint8_t min_kind = kAuto;  // never kFlex
    uint8_t max_kind = kAuto;
};

// A name written in brackets before, between or after the tracks of a
// list: the interned id of the name and the line it names.
struct GridLineName {
    uint32_t line = 0;
    uint32_t name = 0;
};

// The explicit tracks of a grid axis, with the one auto-repeated group
// (auto-fill or auto-fit) inserted before `auto_index` by layout; -1 when
// there is none. The empty list is "none".
// `names` number the lines as if the group were there once (so a name
// right before the group sits at `auto_index`, one right after it at
// `auto_index + auto_tracks.size()`); `auto_names` number the group's own
// lines from 0 and repeat with it. Both are ordered by line.
struct GridTrackList {
    std::vector<GridTrack> tracks;  // at most kMaxGridTracks
    std::vector<GridTrack> auto_tracks;
    std::vector<GridLineName> names;  // at most kMaxGridLineNames with auto_names
    std::vector<GridLineName> auto_names;
    int32_t auto_index = -1;
    bool auto_fit = false;
};

// The vertical-align value of a length or percentage; its keywords come
// before it.
inline constexpr uint32_t kVerticalAlignLength = 8;
inline constexpr size_t kMaxGridTracks = 1000;
inline constexpr int32_t kMaxGridLine = 1000;
// Line names of one track list (repeat() copies included) past this many
// are dropped, and so are those of an axis past it once its auto-repeated
// group is laid out.
inline constexpr size_t kMaxGridLineNames = 4000;

// A line name of a grid placement: the interned id of the name written, or
// none.
inline constexpr uint32_t kNoGridLineName = 0xffffffffu;

// One edge of a grid item's placement on an axis. Auto is no number, no
// name and no span. A line is its number (counted back from the end when
// negative) or the `number`th line named `name` (1 when only the name is
// written; `edge_name` then holds "name-start" or "name-end", which is
// looked for first). A span covers `number` tracks or, with a name, reaches
// the `number`th line of that name.
struct GridLine {
    int32_t number = 0;  // 0 when none is written; never 0 for a line without a name
    uint32_t name = kNoGridLineName;
    uint32_t edge_name = kNoGridLineName;
    bool span = false;

    bool is_auto() const { return number == 0 && name == kNoGridLineName && !span; }
};

// Where a grid item sits on one axis.
struct GridLinePlacement {
    GridLine start;
    GridLine end;
};

// One named area of grid-template-areas, in 0-based cells, with the ids of
// its name and of the lines it names ("name-start", "name-end").
struct GridNamedArea {
    uint32_t name = 0;
    uint32_t start_line = 0;
    uint32_t end_line = 0;
    int32_t row = 0, column = 0;
    int32_t row_span = 1, column_span = 1;
};

// The rows and columns that grid-template-areas lays out and its areas;
// all empty for none.
struct GridTemplateAreas {
    std::vector<GridNamedArea> areas;
    int32_t rows = 0;
    int32_t columns = 0;
};

namespace grid_flow {
inline constexpr uint8_t kColumn = 1;  // otherwise row
inline constexpr uint8_t kDense = 2;
}  // namespace grid_flow

struct BackgroundSize {
    CssLength width;
    CssLength height;
};

// Keyword fields hold the keyword's index in the property's keyword list.
struct ElementStyle {
    // Box generation, positioning and overflow.
    uint32_t display = 2;  // inline
    uint32_t position = 0;
    uint32_t float_side = 0;
    uint32_t clear = 0;
    uint32_t visibility = 0;
    uint32_t box_sizing = 0;
    uint32_t overflow_x = 0;
    uint32_t overflow_y = 0;
    uint32_t overflow = 0;
    uint32_t appearance = 0;
    uint32_t resize = 0;
    CssLength z_index = px_length(0);
    CssLength left, right, top, bottom;
    // An absolutely positioned box that would be inline-level in the flow:
    // its static position is in the line.
    uint8_t static_inline = 0;
    uint32_t vertical_align = 0;  // a keyword, or kVerticalAlignLength with the raise below
    float vertical_align_px = 0;

    // Sizes, margins and paddings.
    CssLength width, layout_width, height;
    CssLength min_width, min_height, max_width, max_height;
    float aspect_ratio = 0;
    CssLength margin_left, margin_right, margin_top, margin_bottom;
    CssLength padding_left, padding_right, padding_top, padding_bottom;

    // Borders, outline and tables.
    CssLength border_left_width, border_top_width, border_right_width, border_bottom_width;
    uint32_t border_left_style = 0, border_top_style = 0, border_right_style = 0,
             border_bottom_style = 0;
    WebColor border_left_color = kBlack, border_top_color = kBlack, border_right_color = kBlack,
             border_bottom_color = kBlack;
    CssLength border_top_left_radius_x, border_top_left_radius_y, border_top_right_radius_x,
        border_top_right_radius_y, border_bottom_right_radius_x, border_bottom_right_radius_y,
        border_bottom_left_radius_x, border_bottom_left_radius_y;
    uint32_t border_collapse = 1;  // separate
    CssLength border_spacing_x, border_spacing_y;
    uint32_t table_layout = 0;
    uint32_t caption_side = 0;
    CssLength outline_width;
    uint32_t outline_style = 0;
    WebColor outline_color = kBlack;
    CssLength outline_offset;

    // Text.
    WebColor color = kBlack;
    uint32_t direction = 0;
    uint32_t text_align = 4;  // start
    CssLength text_indent;
    uint32_t text_transform = 0;
    uint32_t white_space = 0;
    uint32_t overflow_wrap = 0;
    uint32_t word_break = 0;
    uint32_t user_select = 0;
    uint32_t font_smoothing = 0;
    CssLength line_height;
    float line_height_px = 0;
    CssLength letter_spacing, word_spacing;
    CssLength tab_size = number_length(8);  // a number of spaces, or px
    std::string cursor;
    std::string content;

    // Font, text decoration and emphasis.
    CssLength font_size = px_length(0);
    CssLength font_weight;
    uint32_t font_style = 0;
    std::string font_family;
    std::string font_variant_numeric;
    std::string font_feature_settings;
    uint8_t font_size_keyword = 1;
    uint8_t font_monospace = 0;
    uint64_t font = 0;
    FontMetrics font_metrics;
    uint32_t text_decoration_line = 0;
    uint32_t text_decoration_style = 0;
    WebColor text_decoration_color = kBlack;
    CssLength text_decoration_thickness;
    // Inherited: px, a percentage (of 1em of the box that draws the
    // underline) or auto (predefined).
    CssLength text_underline_offset;
    // The boxes whose decoration this element's text draws, outermost first,
    // the element's own last when it declares lines.
    std::vector<DecorationLook> decorations;
    std::string text_emphasis_style;
    uint32_t text_emphasis_position = 0;
    WebColor text_emphasis_color = kBlack;
    std::vector<Shadow> text_shadows;

    // Lists.
    uint32_t list_style_type = 0;
    uint32_t list_style_position = 1;  // outside
    std::string list_style_image;
    std::string list_style_image_baseurl;

    // Background, one entry per layer.
    WebColor background_color = kBlack;
    std::vector<CssImage> background_image;
    std::string background_image_baseurl;
    std::vector<CssLength> background_position_x;
    std::vector<CssLength> background_position_y;
    std::vector<BackgroundSize> background_size;
    std::vector<uint32_t> background_attachment;
    std::vector<uint32_t> background_repeat;
    std::vector<uint32_t> background_clip;
    std::vector<uint32_t> background_origin;

    // Flex and grid.
    uint32_t flex_direction = 0;
    uint32_t flex_wrap = 0;
    uint32_t justify_content = 1;  // flex-start
    uint32_t align_items = 2;      // stretch
    uint32_t align_content = 7;    // stretch
    uint32_t align_self = 0;
    float flex_grow = 0;
    float flex_shrink = 1;
    CssLength flex_basis;
    int32_t order = 0;
    CssLength row_gap, column_gap;
    uint32_t justify_items = 1;  // normal
    uint32_t justify_self = 0;
    GridTrackList grid_template_columns;
    GridTrackList grid_template_rows;
    GridTrackList grid_auto_rows;
    GridTrackList grid_auto_columns;
    GridTemplateAreas grid_template_areas;
    uint8_t grid_auto_flow = 0;  // grid_flow bits
    GridLinePlacement grid_column;
    GridLinePlacement grid_row;

    // Effects. The transform and filter lists and the clip shape join these
    // with the computed effect values.
    float opacity = 1.0f;
    std::vector<TransformFunction> transforms;     // never inherited
    std::vector<FilterFunction> filters;           // never inherited
    std::vector<FilterFunction> backdrop_filters;  // never inherited
    // clip-path: 0 none, 1 inset, 2 circle, 3 ellipse, 4 polygon, with its
    // numbers (inset: top, right, bottom, left[, radius]; circle: radius, x,
    // y; ellipse: two radii, x, y; polygon: x1, y1, x2, y2, ...).
    uint8_t clip_shape = 0;
    uint8_t clip_fill_evenodd = 0;
    std::vector<CssLength> clip_shape_values;
    CssLength transform_origin_x = percent_length(50);
    CssLength transform_origin_y = percent_length(50);
    uint8_t transform_box_fill = 0;
    uint32_t backface_visibility = 0;
    std::vector<Shadow> box_shadows;
    uint32_t contain = 0;
    uint32_t color_scheme = 0;
    WebColor accent_color = WebColor{0, 0, 0, 0, 0};

    // Bookkeeping.
    uint64_t style_serial = 0;  // the document's style counter when this was computed
    uint8_t center_content_vertically = 0;
};

// Text and list members are copied; calc() trees stay shared.
inline ElementStyle copy_style(const ElementStyle& style) {
    return style;
}

// An element's computed values, shared between elements whose values are
// equal. Readers see the record through `*` and `->`; a writer calls edit(),
// which first copies a record that is held anywhere else, so a record with
// more than one holder never changes.
class SharedStyle {
  public:
    // The record a fresh element holds: the defaults above, with `display`.
    SharedStyle();
    explicit SharedStyle(uint32_t display);
    SharedStyle(const ElementStyle& style);  // NOLINT: a record is a style
    SharedStyle(ElementStyle&& style);       // NOLINT

    const ElementStyle& operator*() const { return *record_; }
    const ElementStyle* operator->() const { return record_.get(); }
    operator const ElementStyle&() const { return *record_; }  // NOLINT

    // The record to write to, held by this handle alone.
    ElementStyle& edit();
    // Whether both handles hold one record.
    bool same_record(const SharedStyle& other) const { return record_ == other.record_; }

  private:
    std::shared_ptr<ElementStyle> record_;
};

}  // namespace vireolay
