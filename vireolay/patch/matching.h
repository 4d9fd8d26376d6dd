#pragma once

// Pairing the parse tree of a new HTML version with the retained one: which
// new nodes keep the elements that old nodes built, which kept elements
// change their attributes, style text or text, and which children lists
// are built again. Nothing in the document changes here except its cached
// answer to whether a selector tests the style attribute.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vireolay/document/document.h"
#include "vireolay/html_parser/mod.h"

namespace vireolay::patch {

struct ChildrenRebuild {
    std::vector<std::vector<ElementId>> kept;  // per new child: the elements it keeps
    std::vector<uint8_t> rebuild;              // per new child: 1 builds it anew
    ElementId parent = 0;
    uint32_t node = 0;  // the new parent node
};

struct TextChange {
    std::vector<ElementId> elements;
    std::vector<std::string> texts;  // one per element
};

struct MatchResult {
    std::vector<std::pair<ElementId, std::string>> style_changes;
    std::vector<std::pair<ElementId, AttributeMap>> attribute_changes;
    std::vector<ChildrenRebuild> rebuilds;
    std::vector<std::pair<uint32_t, ElementId>> node_pairs;
    std::vector<std::pair<uint32_t, std::vector<ElementId>>> node_lists;
    std::vector<TextChange> text_changes;
};

// One side of the match: a parse tree and the source its spans index.
struct TreeSide {
    const html_parser::ParseOutput* tree = nullptr;
    std::string_view source;
};

struct MatchContext {
    MatchResult result;
    Document* document = nullptr;
    const PatchOptions* options = nullptr;
    TreeSide old_side;
    TreeSide new_side;
    bool sibling_dependent = false;
    bool structural = false;
};

// Whether the element has a generated ::before or ::after box.
bool has_generated_box(const Document& document, ElementId id);

// The number of element and template nodes under `root` (itself included)
// and the depth of the deepest one, the root at level 0.
std::pair<int32_t, int32_t> measure_tree(const std::vector<html_parser::ParseNode>& nodes,
                                         uint32_t count, uint32_t root);

// The tag name of an element node: the table name of a known tag, else the
// name as written in its start tag.
std::string tag_name_of_node(const TreeSide& side, uint32_t node);

// Element or template nodes of one type, tag and namespace (and name, for
// tags outside the table).
bool same_element(const TreeSide& old_side, uint32_t old_node, const TreeSide& new_side,
                  uint32_t new_node);

// Identical subtrees: types, elements, attributes, texts and child counts.
bool same_subtree(const TreeSide& old_side, uint32_t old_node, const TreeSide& new_side,
                  uint32_t new_node);

// Whether the subtree holds an element that may be neither rebuilt in place
// nor removed (html, head, title, base, link, meta, style, script, body,
// select, datalist, optgroup, option, frameset).
bool contains_special_element(const html_parser::ParseOutput& tree, uint32_t node);

// The old and new element changes of a style text that can alter generated
// ::before or ::after content.
bool style_change_touches_generated_content(std::string_view old_text, std::string_view new_text);

// Pairs the children of `old_node` and `new_node`; false when the new
// version cannot be reached by edits.
bool match_tree(MatchContext& context, uint32_t old_node, uint32_t new_node, bool rebuild_allowed,
                ElementId parent, bool frozen);

// Whether element `element`, built from `old_node`, can stand for
// `new_node`: 0 it stays, 1 its parent builds it anew, 2 the update is
// refused.
int match_element(MatchContext& context, uint32_t old_node, uint32_t new_node, ElementId element,
                  bool frozen);

}  // namespace vireolay::patch
