#pragma once

// The value that the style sheets' rules give one property of an element,
// without selector specificity: the last matching rule wins, except that
// once an important declaration has won only a later important one
// replaces it. Rules inside @layer blocks, rules without declarations and
// rules whose media do not hold are passed over.

#include "vireolay/cascade/match.h"
#include "vireolay/document/document.h"

namespace vireolay::cascade {

// The winner so far of a walk over rules.
struct CascadeWinner {
    const CssValue* value = nullptr;
    bool important = false;
};

// Offers one rule to the walk: it replaces the winner when it declares the
// property (with a value that is not none), is important or the winner is
// not, its media hold and its selector matches the element itself.
void offer_rule(CascadeWinner& winner, const MatchContext& context, ElementId element,
                StringId property, const Selector& rule);

// The winner among every rule of the document's sheets, in the order the
// sheets and their rules were added (master, author, then the extra
// sheet); none when no rule qualifies. The caller's step counter is used
// only while a style pass runs.
CssValue cascaded_value(const Document& document, const MatchContext& context, ElementId element,
                        StringId property);

}  // namespace vireolay::cascade
