#pragma once

// Shared by the cascade's sources: the matching context of the running
// pass, and entering a pass.

#include <cstdint>

#include "vireolay/cascade/match.h"
#include "vireolay/document/document.h"

namespace vireolay::cascade {

// The step budget is charged only while a style application or a restyle
// runs; the wide-sibling switch applies only to style application.
MatchContext match_context(Document& document, const PatchOptions& options);

// Raises `depth` (one of the document's two pass depths); the outermost
// pass starts with a fresh step budget.
void enter_pass(Document& document, int32_t& depth);

}  // namespace vireolay::cascade
