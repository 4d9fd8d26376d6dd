#pragma once

// Style queries of the edit code: whether a child inherits its parent's
// background, the declared width, custom properties, an element's matched
// rules in a comparable order, and the effects parser's space skipping.

#include <cstddef>
#include <string_view>
#include <vector>

#include "vireolay/declarations/declarations.h"
#include "vireolay/document/document.h"

namespace vireolay {

// False for an anonymous element; otherwise true unless a child element
// declares background-color: inherit.
bool no_child_declares(const Document& document, ElementId element);

// The declared width, or the shared declaration that stands for none.
const Declaration& declared_width(const DeclarationStore& store);

// Whether a declared property name is longer than two bytes and begins
// with "--".
bool declares_custom_property(const StringTable& names, const DeclarationStore& store);

// A matched rule by the identity of its shared selector and its flag.
struct SortedRule {
    const void* identity = nullptr;
    uint8_t flag = 0;
    SharedSelector rule;
    friend bool operator==(const SortedRule& a, const SortedRule& b) {
        return a.identity == b.identity && a.flag == b.flag;
    }
};
// The element's matched rules sorted by identity, then flag; elements
// matched by the same rules give equal lists.
std::vector<SortedRule> sorted_matched_rules(const Document& document, ElementId element);

namespace css_effects {
// Past tabs, line feeds and spaces from `position`.
size_t skip_spaces(std::string_view text, size_t position);
}  // namespace css_effects

}  // namespace vireolay
