#pragma once

// Values worked out before layout: a constant folder for sums, products,
// parentheses, calc(), min(), max() and clamp() over numbers with units,
// its result as a token, viewport-relative units, and color-mix().

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "vireolay/css_parser/value_lists.h"
#include "vireolay/css_tokenizer/component_value.h"
#include "vireolay/element_style/element_style.h"
#include "vireolay/document/container.h"
#include "vireolay/string_id/string_table.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay {

// A folded value: the unit is empty for a number, "%" for a percentage and
// the lower-cased unit of a dimension otherwise.
struct Dimension {
    double value = 0;
    std::string unit;
};

// The weights of one mix: the resulting alpha, each colour's alpha and
// weight (alphas as fractions of 1).
struct MixWeights {
    float alpha = 0;
    float alpha1 = 0;
    float weight1 = 0;
    float alpha2 = 0;
    float weight2 = 0;
};

namespace css_effects {

// Terms nested deeper than this fail.
inline constexpr int32_t kMaxDepth = 16;
inline constexpr size_t kMaxArguments = 32;

// Each skips whitespace itself and moves the cursor past what it read.
bool fold_term(std::span<const ComponentValue> values, size_t& cursor, Dimension& out,
               int32_t depth);
bool fold_product(std::span<const ComponentValue> values, size_t& cursor, Dimension& out,
                  int32_t depth);
bool fold_sum(std::span<const ComponentValue> values, size_t& cursor, Dimension& out,
              int32_t depth);

ComponentValue dimension_to_value(const Dimension& dimension);

// 0 none, 1 width-based, 2 height-based, 3 minimum, 4 maximum.
uint32_t viewport_unit_kind(const ComponentValue& value);

// One comma group of color-mix(): a colour and an optional percentage, in
// either order. `percentage` is -1 when none is given.
bool parse_mix_item(StringTable& names, std::span<const ComponentValue> values, WebColor& color,
                    float& percentage, const ColorResolver* resolver);

float mix_channel(const MixWeights& weights, float first, float second);

// color-mix(in srgb, A [p], B [q]) as a hash token of eight upper-case
// hexadecimal digits; none when the function does not mix.
std::optional<ComponentValue> resolve_color_mix(StringTable& names, const ComponentValue& function,
                                                const ColorResolver* resolver);

// Whether the list holds, at any depth, a dynamic viewport unit or an env(),
// min(), max(), calc(), clamp() or color-mix() function.
bool needs_substitution(const std::vector<ComponentValue>& values);

// Rewrites, in place, dynamic viewport units (against the container's
// viewport; they stay without one), env() references, constant math and
// color-mix() into plain tokens. True when anything was replaced. Lists
// nested deeper than kMaxDepth are left alone.
bool substitute_values(StringTable& names, std::vector<ComponentValue>& values,
                       const DocumentContainer* container, const ColorResolver* resolver,
                       int32_t depth);

// A calc() entry folded at parse time into a number, percentage or
// dimension in place; false when it cannot be folded (it stays the
// function, as an owned copy). Other values are left alone and give true.
bool fold_calc_value(css_parser::BorrowedValue& value);

// The transform functions of a `transform` value, or none for the single
// identifier none. False, with `out` empty, when the list does not parse.
bool parse_transform_functions(StringTable& names, const std::vector<ComponentValue>& values,
                               std::vector<TransformFunction>& out);

// Functions past this many make a filter list invalid.
inline constexpr size_t kMaxFilterFunctions = 32;

// The functions of a `filter` or `backdrop-filter` value as declared (lengths
// unconverted, colours possibly currentcolor); none and an empty list give
// none. False, with `out` empty, when any function does not parse.
bool parse_filter_functions(StringTable& names, const std::vector<ComponentValue>& values,
                            std::vector<FilterFunction>& out);

// One grid track breadth: auto, min-content, max-content, a non-negative
// fr factor or a non-negative length or percentage (calc() included).
bool parse_grid_track_breadth(const ComponentValue& value, uint8_t& kind, CssLength& length,
                              float& flex);

// One track size: minmax(), fit-content() or a single breadth.
bool parse_grid_track_size(const ComponentValue& value, GridTrack& out);

// The tracks of a grid-template-columns, grid-template-rows,
// grid-auto-rows or grid-auto-columns value, with the line names written
// in brackets (interned into `names`; without a table they are checked
// only). True when the whole value is valid; otherwise the list keeps
// what was read before the first invalid value.
bool parse_grid_tracks(const ComponentValue* values, size_t count, GridTrackList& out,
                       StringTable* names = nullptr);

// One edge of a grid placement, the value of grid-row-start and the other
// three longhands: auto, a line number, a line name with or without a
// number, or a span of tracks or to a named line. `end_side` picks the
// "-end" form of a name written alone. False, with `out` auto, when the
// value is not valid.
bool parse_grid_edge(const ComponentValue* values, size_t count, GridLine& out, StringTable& names,
                     bool end_side);

// The longhand values of a grid-row or grid-column value (`parts` 2: start,
// end) or of a grid-area value (4: row start, column start, row end,
// column end), each part split at "/" and checked. A missing part repeats a
// name written alone in the start it faces, else is auto. False when the
// value is not valid.
bool expand_grid_placement(const ComponentValue* values, size_t count, size_t parts,
                           std::array<std::vector<ComponentValue>, 4>& out, StringTable& names);

// A grid-template-areas value: none, or one string per row of names and
// "." cells, every row as long as the first and every name a rectangle.
// False, with `out` empty, when it is not valid.
bool parse_grid_template_areas(const ComponentValue* values, size_t count, GridTemplateAreas& out,
                               StringTable& names);

// A grid-auto-flow value: row or column, with or without dense, as
// grid_flow bits; none when it is not valid.
std::optional<uint8_t> parse_grid_auto_flow(const ComponentValue* values, size_t count);

// Limits of tokenize_transform_text.
inline constexpr size_t kMaxTransformText = 512;
inline constexpr size_t kMaxTransformFunctions = 32;
inline constexpr size_t kMaxTransformArguments = 6;

// The component values of a short transform text (a simple list of 2D
// functions with px, deg, rad and turn units, or none) without the general
// tokenizer. False, with `out` empty, for anything outside that subset.
bool tokenize_transform_text(std::string_view text, std::vector<ComponentValue>& out);

}  // namespace css_effects
}  // namespace vireolay
