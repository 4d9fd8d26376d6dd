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
