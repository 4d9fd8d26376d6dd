// The direction of the first strong character of an element's text, for
// dir=auto.

#include <cstdint>
#include <string_view>

#include "vireolay/computed/computed.h"
#include "vireolay/document/text.h"

namespace vireolay::computed {

int32_t first_strong_direction(const Document& document, ElementId element) {
    // Iterative, in document order: a stack of (element, next child index).
    std::vector<std::pair<ElementId, size_t>> stack{{element, 0}};
    while (!stack.empty()) {
        auto& [id, next] = stack.back();
        const Element& e = document.at(id);
        if (next >= e.children.size()) {
            stack.pop_back();
            continue;
        }
        const ElementId child = e.children[next++];
        const Element& c = document.at(child);
        if (c.kind == ElementKind::Text || c.kind == ElementKind::Space) {
            if (const int32_t d = text_direction(c.text); d != 0) return d;
        } else {
            stack.emplace_back(child, 0);
        }
    }
    return 0;
}

}  // namespace vireolay::computed
