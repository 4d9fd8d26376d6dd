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

// Open around a walk that matches rules over a subtree without changing
// its shape (a sheet applied, a restyle): the matches of the running pass
// share one set of sibling positions while the thread's outermost scope
// lives, and the next walk counts afresh.
class SiblingScope {
  public:
    explicit SiblingScope(const Document& document);
    ~SiblingScope();
    SiblingScope(const SiblingScope&) = delete;
    SiblingScope& operator=(const SiblingScope&) = delete;

  private:
    bool owner_ = false;
};

}  // namespace vireolay::cascade
