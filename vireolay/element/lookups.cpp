/*
 * Reads attributes and CSS counters from the element tree and formats counter values as text.
 * Elements refer to each other by id, and the ids that lookups start from or follow are checked
 * against the store, a bad one ending in invariant_failed. A single counter is resolved by a scope
 * search over preceding siblings and ancestors, while the joined form collects values from the
 * element and its ancestors alone. Both intern the counter name first, because the counters are
 * keyed by string id.
 */
#include "vireolay/element/lookups.h"

#include <algorithm>

#include "vireolay/base/invariant.h"
#include "vireolay/html/strings.h"

namespace vireolay::element {
namespace {

const Element& at(const ElementStore& elements, ElementId id, const char* place) {
    if (id >= elements.size()) invariant_failed(place);
    return elements[id];
}

}  // namespace

std::optional<std::string> attribute(const ElementStore& elements, ElementId id,
                                     std::string_view name) {
    const Element& e = at(elements, id, "element::attribute: a valid element id");
    if (!is_element_box(e.kind)) return std::nullopt;
    const auto it = e.attributes.find(std::string(name));
    if (it == e.attributes.end()) return std::nullopt;
    return it->second;
}

std::optional<ElementId> find_counter_scope(const Document& document, ElementId id,
                                            StringId counter) {
    const ElementStore& elements = document.elements;
    std::optional<ElementId> current = id;
    while (current) {
        const Element& e =
            at(elements, *current, "element::find_counter_scope: a valid element id");
        if (e.counters.contains(counter)) return current;
        if (!e.parent) break;
        const Element& parent =
            at(elements, *e.parent, "element::find_counter_scope: a valid parent id");
        // Siblings are tried from the nearest back to the first, before moving up to the parent.
        // Just their own counters are looked at, not those of their descendants.
        const auto self = std::find(parent.children.begin(), parent.children.end(), *current);
        for (auto sibling = self; sibling != parent.children.begin();) {
            --sibling;
            const Element& s =
                at(elements, *sibling, "element::find_counter_scope: a valid sibling id");
            if (s.counters.contains(counter)) return *sibling;
        }
        current = e.parent;
    }
    return std::nullopt;
}

std::string counter_text(const Document& document, StringTable& names, ElementId id,
                         std::string_view name) {
    const StringId counter = string_id::intern(names, name);
    const std::optional<ElementId> scope = find_counter_scope(document, id, counter);
    // An unknown counter reads as 0 and, unlike in counters_text, nothing is stored.
    if (!scope) return "0";
    return std::to_string(document.elements[*scope].counters.at(counter));
}

std::string counters_text(ElementStore& elements, StringTable& names, ElementId id,
                          const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return {};
    const StringId counter = string_id::intern(names, arguments[0]);
    // The separator arrives with its quotes, which are stripped from both ends.
    const std::string separator = html::trim(arguments[1], "\"'");
    std::vector<int32_t> values;
    std::optional<ElementId> current = id;
    while (current) {
        const Element& e = at(elements, *current, "element::counters_text: a valid element id");
        if (const auto it = e.counters.find(counter); it != e.counters.end())
            values.push_back(it->second);
        current = e.parent;
    }
    if (values.empty()) {
        // Creates the counter on the element, so later lookups find a scope here. The id was
        // already checked by the first pass of the loop.
        elements[id].counters[counter] = 0;
        return "0";
    }
    std::string out;
    // Values were collected from the inside out, so they are read in reverse: 2 on the element and
    // 1 on an ancestor give "1.2" with the separator ".".
    for (auto it = values.rbegin(); it != values.rend(); ++it) {
        if (!out.empty()) out += separator;
        out += std::to_string(*it);
    }
    return out;
}

}  // namespace vireolay::element
