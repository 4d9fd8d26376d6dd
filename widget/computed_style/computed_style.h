#pragma once
// The computed-style answer of a script's query: a snapshot record of one
// element's computed values (`ComputedStyle`), built from the layout
// document, and the answer object written from it with every value as the
// CSS text browsers give.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sandbox/json/json.h"
#include "vireolay/css_length/css_length.h"
#include "vireolay/document/document.h"

namespace computed_style {

// A length with its keyword or its number; calc() already evaluated
// against 0.
struct ResolvedLength {
    uint32_t units = 0;    // the layout engine's unit kinds, 16 for calc()
    uint32_t keyword = 0;  // when is_keyword
    float value = 0;
    bool is_keyword = false;
};

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct BorderSide {
    ResolvedLength width;
    uint32_t style = 0;
    Rgba color;
};

struct BackgroundLayer {
    std::string url;
    std::string gradient;  // the gradient function's name for kind 2
    uint8_t kind = 0;      // 1 image reference, 2 gradient, other: none
};

struct AncestryEntry {
    std::string pointer_events;
    bool is_element = false;
    std::string quotes;
};

struct PaintColor {
    uint8_t kind = 2;  // 2: no paint
    Rgba rgba;
};

// The raw declared texts the answer writes as declared.
inline constexpr std::array<std::string_view, 11> kDeclaredNames = {
    "touch-action", "font-variant-numeric",
    "filter",       "backdrop-filter",
    "box-shadow",   "translate",
    "rotate",       "scale",
    "transform",    "fill",
    "stroke"};

struct ComputedStyle {
    // Box geometry, filled by the caller from the render items.
    bool has_box = false;
    std::array<float, 4> used_margin{};  // top, right, bottom, left
    std::array<float, 4> used_padding{};
    std::array<float, 4> used_border{};
    std::array<float, 2> box_size{};  // width, height

    std::array<BorderSide, 4> border;  // top, right, bottom, left
    std::array<std::pair<ResolvedLength, ResolvedLength>, 4>
        radius;  // top-left, top-right, bottom-right, bottom-left
    std::array<ResolvedLength, 4> margin;
    std::array<ResolvedLength, 4> padding;
    ResolvedLength width, height;
    ResolvedLength border_spacing_x, border_spacing_y;
    ResolvedLength min_width, min_height, max_width, max_height;
    ResolvedLength top, right, bottom, left;
    ResolvedLength text_indent;
    ResolvedLength transform_origin_x, transform_origin_y;
    ResolvedLength outline_width;
    uint32_t outline_style = 0;
    Rgba outline_color;
    ResolvedLength flex_basis;
    ResolvedLength row_gap, column_gap;
    std::string font_family;
    std::string list_style_image;  // may hold invalid UTF-8
    std::string cursor;
    std::string content;
    std::vector<BackgroundLayer> background_layers;
    std::vector<std::pair<ResolvedLength, ResolvedLength>> background_sizes;
    std::vector<ResolvedLength> background_position_x, background_position_y;
    std::vector<uint32_t> background_repeat;
    std::vector<std::pair<std::string, std::string>> declared;  // kDeclaredNames in order
    std::vector<AncestryEntry> ancestry;  // the element first, then its ancestors

    uint32_t display = 0, position = 0, float_mode = 0, clear = 0, box_sizing = 0, visibility = 0,
             direction = 0, border_collapse = 0, caption_side = 0, overflow_x = 0, overflow_y = 0,
             white_space = 0, overflow_wrap = 0, word_break = 0, font_style = 0, text_align = 0,
             text_transform = 0, vertical_align = 0, text_decoration_style = 0, user_select = 0,
             list_style_type = 0, list_style_position = 0, flex_direction = 0, flex_wrap = 0,
             justify_content = 0, align_content = 0;
    uint32_t text_decoration_line = 0;  // 1 underline, 2 overline, 4 line-through
    uint32_t align_items = 0,
             align_self = 0;  // keyword in the low byte; 0x200 last, 0x400 unsafe, 0x800 safe
    int32_t z_index = 0;
    int32_t order = 0;
    float font_size = 0;  // px, the em base of the answer's lengths
    float font_weight = 0;
    float line_height = 0;  // px
    bool line_height_normal = false;
    float letter_spacing = 0, word_spacing = 0;
    float vertical_align_px = 0;  // the raise of a length or percentage alignment
    float opacity = 1;
    float outline_offset = 0;
    float flex_grow = 0, flex_shrink = 1;
    float aspect_ratio = 0;
    Rgba color, text_decoration_color, background_color;
    PaintColor fill, stroke;
    std::unique_ptr<ComputedStyle> before, after;
    bool is_element = false;
};

// What the record's lookups need of the query's layout side.
struct QueryContext {
    vireolay::StringTable* names = nullptr;
    // The layout's options (names, container, style cache), for the paint
    // lookup that painting uses; without them a lookup of its own names.
    const vireolay::PatchOptions* options = nullptr;
};

// The record of `element`; depth 0 also builds its ::before and ::after
// records. An element index outside the document stops the process.
ComputedStyle build_record(const vireolay::Document& document, const QueryContext& context,
                           vireolay::ElementId element, uint32_t depth);
std::unique_ptr<ComputedStyle> build_pseudo(const vireolay::Document& document,
                                            const QueryContext& context,
                                            vireolay::ElementId element, uint32_t depth);
std::vector<ResolvedLength> resolve_lengths(const std::vector<vireolay::CssLength>& lengths);
ResolvedLength resolve_length(const vireolay::CssLength& length);

// The answer object: 122 members in a fixed order, or "content" and
// "display" alone for a pseudo-element box that is not there. `overrides`
// are the element's animated values, (property, CSS text).
json::JsonValue compute(const ComputedStyle& record, std::string_view pseudo,
                        const std::vector<std::pair<std::string, std::string>>& overrides);

// Value texts.
std::string px_text(double x);
std::string integer_text(int32_t x);
std::string length_text(const ResolvedLength& length, float em_base, std::string_view keyword_text);
std::string color_text(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
std::string radius_text(const ResolvedLength& x, const ResolvedLength& y, float em_base);
std::string alignment_text(uint32_t value);
std::string four_sides(const std::string& top, const std::string& right, const std::string& bottom,
                       const std::string& left);

}  // namespace computed_style
