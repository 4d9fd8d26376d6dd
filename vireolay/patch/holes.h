#pragma once

// The updatable document's holes: finding them in the source text after a
// build, and reading them back.

#include <cstdint>
#include <vector>

#include "vireolay/document/document.h"

namespace vireolay::patch {

// Rebuilds the document's literal pieces, holes and holes-by-node map from
// its parse tree and source text. Sets `holes_usable` only when every spot
// that must become a hole could become one and no two holes overlap. A
// document without a parse tree is left with everything emptied.
void finish_build(Document& document);

// The creation stage that runs finish_build.
void use_hole_discovery(CreationStages& stages);

// The elements of parse node `node`: the first text hole's elements when
// holes are usable and the node has one, else the node's built elements,
// else none.
std::vector<ElementId> elements_of_node(const Document& document, uint32_t node);

}  // namespace vireolay::patch
