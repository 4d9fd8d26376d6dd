#pragma once

// Selector matching against the elements of a layout document. Matching
// runs right to left: the rightmost compound against the element, then the
// combinator's relative against the selector on the left. Every call
// charges the pass's step budget so that a pathological sheet cannot stall
// a style pass.

#include <cstdint>
#include <string_view>
#include <vector>

#include "vireolay/css_selector/selector.h"
#include "vireolay/document/document.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay::cascade {

// Match answer bits; 0 is no match.
using MatchFlags = uint32_t;
inline constexpr MatchFlags kMatched = 1;
inline constexpr MatchFlags kNeedsState = 2;  // holds only if the unevaluated pseudo-classes hold
inline constexpr MatchFlags kBefore = 16;     // through the element's ::before box
inline constexpr MatchFlags kAfter = 32;      // through the element's ::after box

// Once a pass has charged more steps than this, every further match fails.
inline constexpr uint64_t kMaxSelectorSteps = 4'000'000;

struct MatchContext;

// Where the children of a parent stand among the siblings that the
// structural pseudo-classes count, found for all of them the first time one
// is asked for and kept for the rest of a style pass: :nth-child() and its
// kin then cost one walk per parent instead of one per child. A parent
// whose child list changed size is counted again.
class SiblingPositions {
  public:
    struct Place {
        ElementId parent = 0;
        uint32_t index = 0;          // from 1, among the counted siblings; 0: not counted
        uint32_t index_of_type = 0;  // from 1, among those of its type
        uint32_t count_of_type = 0;  // the counted siblings of its type
    };
    // None when `element` is not a counted sibling of its parent.
    const Place* find(const MatchContext& context, ElementId element);
    // The counted siblings of a parent already found by find().
    uint32_t count(ElementId parent) const;

  private:
    struct Parent {
        size_t children = 0;  // the size of its child list when counted
        uint32_t count = 0;
        bool counted = false;
    };
    // Both by element id, grown to the document's element count.
    std::vector<Parent> parents_;
    std::vector<Place> places_;
};

struct MatchContext {
    uint64_t* steps = nullptr;  // the running pass's counter; null: no budget
    const Document* document = nullptr;
    const StringTable* names = nullptr;
    uint8_t prune_ancestors = 0;
    uint8_t free_wide_sibling_scan = 0;
    // The running style pass's positions; null: every match counts anew.
    SiblingPositions* siblings = nullptr;
};

// Without `evaluate_state` pseudo-classes count as matching and add
// kNeedsState.
MatchFlags matches(const MatchContext& context, ElementId element, const Selector& selector,
                   bool evaluate_state);
// The rightmost compound alone.
MatchFlags matches_compound(const MatchContext& context, ElementId element,
                            const Selector& selector, bool evaluate_state);

bool match_attribute(const StringTable& names, const Document& document, ElementId element,
                     const SimpleSelector& selector);
bool match_pseudo_class(const MatchContext& context, ElementId element,
                        const SimpleSelector& selector);

// :lang() without a lang attribute in the ancestry.
bool language_is(const Document& document, std::string_view text);

// A compound whose tag is * and whose only simple selector is this one
// pseudo-element.
bool is_bare_pseudo_element(const Selector& compound);

}  // namespace vireolay::cascade
