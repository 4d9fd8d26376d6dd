#pragma once

// Bringing a document to a new version of its HTML in place: the new parse
// tree is paired with the retained one, kept elements take their new
// attributes, style texts and texts, changed children lists are built
// again, and the touched elements are restyled.

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string_view>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/patch/admission.h"

namespace vireolay::patch {

// Caps of a new version that the update takes; anything larger is built
// from scratch by the caller.
inline constexpr int32_t kMaxUpdateElements = 20000;
inline constexpr int32_t kMaxUpdateDepth = 127;

// True when the document now shows `html` (`changed` says whether anything
// was modified); false when it still shows the previous version and the
// caller must build the document anew, or when the work was cancelled (see
// CancelScope): the document may then be half updated and is to be dropped.
bool update_from_html(Document& document, const PatchOptions& options, std::string_view html,
                      uint8_t& changed);

struct StyleEdit;

// Restyles the touched elements that no touched ancestor covers, each with
// its subtree, and builds the render tree again unless `restyle_fast` is set
// and a render tree is present. An element of `style_edits` (style-attribute
// edits that change only background-color, opacity or transform) is
// restyled without its descendants when nothing below it inherits those
// values and its layer stays as it was; so is an element of
// `background_only`, whose edit changed its background colour alone, and an
// element of `self_only`; a `self_only` element does not hold back the
// restyle of touched elements below it.
void restyle_after_edits(Document& document, const PatchOptions& options,
                         const std::vector<ElementId>& edited_elements,
                         const std::vector<ElementId>& new_elements, bool restyle_fast,
                         const std::vector<ElementId>& retexted_elements,
                         const std::map<ElementId, StyleEdit>* style_edits = nullptr,
                         const std::set<ElementId>* background_only = nullptr,
                         const std::set<ElementId>* self_only = nullptr);

// Gives the element exactly `attributes` and derives its declared values
// again (its matched rules, presentational declarations and generated
// boxes). With `restyle_fast` and a render tree, it also restyles the
// element's subtree and keeps its render items when only attributes that
// selectors test changed and the new styles build the same items (no table
// box, no generated box, the same displays, floats, positions, white-space
// and list markers); the items then take their new edges and, unless the
// change only repaints, are marked for layout. Answers whether the items
// were settled so; `level`, when given, receives the change level (0 when
// they were not).
bool apply_attribute_change(const AttributeMap& attributes, const PatchOptions& options,
                            Document& document, ElementId id, bool restyle_fast,
                            ChangeLevel* level);

// Replaces the text of a text or space element and drops what was derived
// from the old text.
void set_text_node_text(Document& document, const PatchOptions& options, ElementId id,
                        std::string_view text);

// The element and its ancestors, nearest first; empty without an element.
std::vector<ElementId> ancestor_path(const Document& document, std::optional<ElementId> id);

}  // namespace vireolay::patch
