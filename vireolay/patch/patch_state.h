#pragma once

// The bookkeeping around an update: where every render item stood before
// it, and giving back the generated-content charges of elements that the
// update left unreachable.

#include "vireolay/document/document.h"

namespace vireolay::patch {

// Lists every render item reachable from the root item, depth first (an
// item before its children), with its position summed up to the root, and
// sets `box_list_valid`.
void rebuild_box_list(Document& document);

// Gives the charges of generated content that no root of the document
// reaches any more back to the document's budget. Charges are given back
// once: the element's counts become 0.
void release_patch_state(Document& document);

// Gives the charges of one generated box back to the document's budget.
void release_content_charges(Document& document, ElementId id);

}  // namespace vireolay::patch
