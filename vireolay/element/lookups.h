#pragma once

// Lookups on a document's elements for generated content: attr() reads an
// attribute, counter() and counters() the counters in scope.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vireolay/document/document.h"

namespace vireolay::element {

// The value of the attribute named exactly `name`; none for a record that
// is no element box or lacks the attribute.
std::optional<std::string> attribute(const ElementStore& elements, ElementId id,
                                     std::string_view name);

// The element that holds the counter in scope at `id`: the element itself,
// its earlier siblings nearest first, then the same from its parent up;
// none when no element holds it.
std::optional<ElementId> find_counter_scope(const Document& document, ElementId id,
                                            StringId counter);

// The counter's value in scope at the element (the element itself, its
// earlier siblings nearest first, then the same from its parent up), in
// decimal; "0" when no element holds it.
std::string counter_text(const Document& document, StringTable& names, ElementId id,
                         std::string_view name);

// counters(name, separator): the values of the counter on the element and
// its ancestors, outermost first, joined by the separator (its quotes
// trimmed). With no counter in scope the element gets the counter at 0 and
// the text is "0"; fewer than two arguments give the empty text.
std::string counters_text(ElementStore& elements, StringTable& names, ElementId id,
                          const std::vector<std::string>& arguments);

}  // namespace vireolay::element
