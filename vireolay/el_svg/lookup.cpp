// Element lookup by id within the walk's memo and budget, and the viewBox.

#include <string>

#include "vireolay/base/invariant.h"
#include "vireolay/cascade/passes.h"
#include "vireolay/css_selector/selector.h"
#include "vireolay/el_svg/el_svg.h"
#include "vireolay/svg_geometry/numbers.h"

namespace vireolay::el_svg {

std::optional<Rect> read_view_box(const Document& document, ElementId element) {
    const Element& e = document.at(element);
    if (!is_element_box(e.kind)) return std::nullopt;
    const auto it = e.attributes.find("viewbox");
    if (it == e.attributes.end()) return std::nullopt;
    const std::vector<float> n = parse_number_list(it->second);
    // Written as !(x > 0) so that a NaN size is refused along with zero and negative ones. "0 0
    // 100 50" gives a box, "0 0 100 0" gives nothing.
    if (n.size() != 4 || !(n[2] > 0) || !(n[3] > 0)) return std::nullopt;
    return Rect{n[0], n[1], n[2], n[3]};
}

// The starting element is tested first, then its descendants, with the path kept in a vector so
// that a deep document does not use up the call stack. The visit step returns true on a match and
// otherwise pushes the element so that its children get their turn.
std::optional<ElementId> find_first_match(const cascade::MatchContext& context, ElementId element,
                                          const Selector& selector) {
    const Document& document = *context.document;
    // Pre-order with an explicit stack of (element, next child).
    struct Entry {
        ElementId element;
        size_t next;
    };
    std::vector<Entry> stack;
    const auto visit = [&](ElementId id) {
        const Element& e = document.at(id);
        // Anything but an element box is neither tested nor pushed, so nothing below it is
        // searched.
        if (!is_element_box(e.kind)) return false;
        if (cascade::matches(context, id, selector, true) != 0) return true;
        stack.push_back({id, 0});
        return false;
    };
    if (visit(element)) return element;
    while (!stack.empty()) {
        Entry& top = stack.back();
        const Element& e = document.at(top.element);
        if (top.next >= e.children.size()) {
            stack.pop_back();
            continue;
        }
        // The index has to advance before visit runs: visit may push, which can move the vector's
        // storage and leave top dangling.
        const ElementId child = e.children[top.next++];
        if (visit(child)) return child;
    }
    return std::nullopt;
}

std::optional<ElementId> find_by_id(SvgLookup& lookup, Document& document,
                                    const PatchOptions& options, std::string_view id) {
    // The memo comes before the budget, so a repeated id costs nothing even inside a use
    // expansion.
    if (const auto it = lookup.id_cache.find(id); it != lookup.id_cache.end()) return it->second;
    if (lookup.use_depth > 0) {
        // With a budget of 40, two new lookups leave 24 and then 8. The third is refused and sets
        // the budget to 0. It is not memoised, so the same id can still be found later outside use
        // expansions.
        if (lookup.budget < kLookupCost) {
            lookup.budget = 0;
            return std::nullopt;
        }
        lookup.budget -= kLookupCost;
    }
    if (options.names == nullptr) invariant_failed("el_svg::find_by_id: a name table");
    std::optional<ElementId> answer;
    if (document.root) {
        std::string text = "#";
        text.append(id);
        const SelectorList selectors = css_selector::parse(*options.names, text, document.mode);
        // An id that does not parse to exactly one selector finds nothing, and that empty answer
        // is memoised too.
        if (selectors.size() == 1 && selectors.front() != nullptr) {
            const cascade::MatchContext context = cascade::match_context(document, options);
            answer = find_first_match(context, *document.root, *selectors.front());
        }
    }
    lookup.id_cache.emplace(std::string(id), answer);
    return answer;
}

std::optional<ElementId> resolve_id_reference(void* captures, std::string_view id) {
    // The captures must be an IdReference with all three pointers set, and it must outlive the
    // IdLookup that holds its address.
    IdReference& r = *static_cast<IdReference*>(captures);
    return find_by_id(*r.lookup, *r.document, *r.options, id);
}

}  // namespace vireolay::el_svg
