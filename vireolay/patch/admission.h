#pragma once

// What an in-place edit may change: style-text change levels, text edits of
// existing text nodes, and resetting render-item placements after an edit.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vireolay/document/document.h"

namespace vireolay::patch {

// How far a style or class change reaches: 1 nothing that matters, 2 only
// paint properties, 3 only colour properties, 0 anything else.
using ChangeLevel = uint8_t;
inline constexpr ChangeLevel kChangeAnything = 0;
inline constexpr ChangeLevel kChangeNothing = 1;
inline constexpr ChangeLevel kChangePaint = 2;
inline constexpr ChangeLevel kChangeColour = 3;

using StyleDeclarationMap = std::map<std::string, std::string, std::less<>>;
// A declaration of a style text: its name and value.
using StyleDeclaration = std::pair<std::string, std::string>;

// A style-attribute edit that the restyle may apply property by property:
// the ids of the changed properties and the complete new text.
struct StyleEdit {
    std::vector<StringId> changed_properties;
    std::string text;
};

// The declarations of a style text in order. A ';' outside quotes and
// parentheses ends one; name and value are cut at the first ':' and
// trimmed of spaces, tabs and line feeds; a piece without ':' is a name
// with an empty value unless it is only white space. Names are lower-cased
// unless they start with "--".
std::vector<StyleDeclaration> split_declarations(std::string_view text);

// The byte filters a style text must pass before a change of it may be
// taken as a cheap one: strict (no backslash, { } ! " ', no "/*", "var(", "--",
// "counter", "-vl-", "url("), equivalence (no backslash, { }, no "/*", "counter"),
// custom-property (no "counter") and map (no " ' backslash { }, no "/*", "url(").
enum class StyleTextFilter : uint8_t { Strict, Equivalence, CustomProperty, Map };
bool passes_style_filter(StyleTextFilter filter, std::string_view text);

// Whether the change sets only opacity, background-color and transform
// to new values, removes no property and needs no substitution (false
// unless `allowed`). On success `out` holds the changed properties' ids,
// interned in `names`, and their new declarations.
bool is_paint_only_change(bool allowed, StringTable& names, std::string_view old_text,
                          std::string_view new_text, StyleEdit& out);

// Whether only the width changed, from one px or percent length to
// another, every other declaration staying byte for byte.
bool is_width_only_change(std::string_view old_text, std::string_view new_text);

// Whether the two texts say the same once "-vl-anim" and "background-color"
// are left out (false unless `allowed`).
bool is_equivalent_style(bool allowed, std::string_view old_text, std::string_view new_text);

// Whether the declarations between the unchanged head and tail of the two
// texts set no custom property.
bool change_avoids_custom_properties(std::string_view old_text, std::string_view new_text);

// The map of a style text cut at every ';' (no quote or parenthesis
// tracking); false for a text the map filter refuses or a non-blank piece
// without ':'.
bool parse_style_map(std::string_view text, StyleDeclarationMap& out);

// Whether an in-place patch may take a change of the property: one of the
// 63 patchable properties, less the offsets (top, right, bottom, left,
// margins, paddings) with `skip_offsets` and the sizes (width, height,
// min-*, max-*, margins, paddings) with `skip_sizes`.
bool is_patchable_property(bool skip_offsets, bool skip_sizes, std::string_view name);

// Both style texts as maps from property name to value text; a later
// declaration of a name replaces an earlier one.
std::pair<StyleDeclarationMap, StyleDeclarationMap> parse_style_declaration_pair(
    std::string_view old_text, std::string_view new_text);

// Folds a change of property `name` into `level`.
void fold_style_property_change(ChangeLevel& level, std::string_view name);

// The level of a change of a style attribute from `old_text` to `new_text`.
ChangeLevel classify_style_text_change(std::string_view old_text, std::string_view new_text);

// When `option` and `allowed` are both set and `id` has children that are
// all text or space nodes (and it is no list item), appends `id` and then
// its text children to `out`.
bool collect_text_children(const Document& document, uint8_t option, uint8_t allowed, ElementId id,
                           std::vector<ElementId>& out);

// Splits `text` with the container and pairs the pieces with `nodes` (the
// text and space nodes one source text produced): same count, same kinds,
// same parent, unchanged spaces. On success `out` holds each node's new text.
bool match_text_pieces(const Document& document, const PatchOptions& options,
                       std::span<const ElementId> nodes, std::string_view text,
                       std::vector<std::string>& out);

// Sets the placement of render items to zero: of the items queued for
// relayout (stale entries skipped; the queue is emptied) when `listed_only`
// is set, else of every item of the render tree that the next layout
// places again (the children of items whose layout runs; below an item
// that answers from its cache the placements stay).
void reset_render_item_caches(Document& document, bool listed_only);

}  // namespace vireolay::patch
