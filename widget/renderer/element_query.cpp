/*
 * Finds layout elements by CSS selector and ties them to shadow-node ids. build_node_map parses
 * one attribute selector, has select_all walk the tree from the root, and files each match under
 * the id that node_id_of reads through parse_html_integer. Queries share the document's step
 * counter only when their context is budgeted.
 */
#include "widget/renderer/element_query.h"

#include <limits>
#include <string>

#include "vireolay/base/invariant.h"

namespace renderer {

using vireolay::Document;
using vireolay::ElementId;
using vireolay::Selector;

QueryContext query_context(Document& document, const vireolay::StringTable& names, bool budgeted) {
    QueryContext context;
    context.steps = budgeted ? &document.selector_steps : nullptr;
    context.document = &document;
    context.names = &names;
    return context;
}

void select_all(const QueryContext& context, ElementId start, const Selector& selector,
                std::vector<uint32_t>& out) {
    const Document& document = *context.document;
    if (start >= document.elements.size())
        vireolay::invariant_failed("renderer::select_all: element index out of range");
    // Depth first in document order without recursion: deep trees must not
    // exhaust the stack.
    std::vector<ElementId> pending{start};
    while (!pending.empty()) {
        const ElementId id = pending.back();
        pending.pop_back();
        if (id >= document.elements.size())
            vireolay::invariant_failed("renderer::select_all: child index out of range");
        const vireolay::Element& e = document.elements[id];
        if (!vireolay::is_element_box(e.kind)) continue;
        if (vireolay::cascade::matches(context, id, selector, true) != 0) out.push_back(id);
        // Pushing in reverse makes the first child the next one popped: children 4 and 7 go on as
        // 7, 4, so the whole subtree of 4 is visited before 7.
        for (auto it = e.children.rbegin(); it != e.children.rend(); ++it) pending.push_back(*it);
    }
}

int64_t parse_html_integer(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= 0x09 && text[i] <= 0x0D))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    constexpr uint64_t kHeld = uint64_t{1} << 63;
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (magnitude >= kHeld) continue;
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // The bound is tested before multiplying, so the product cannot wrap. With
        // 922337203685477580 held, a digit 8 gives exactly 2^63, while a digit 9 fails the test
        // and saturates to the same value.
        magnitude = magnitude > (kHeld - digit) / 10 ? kHeld : magnitude * 10 + digit;
    }
    if (negative) {
        // 2^63 has no positive int64_t, so the minimum is returned directly instead of by
        // negation.
        return magnitude >= kHeld ? std::numeric_limits<int64_t>::min()
                                  : -static_cast<int64_t>(magnitude);
    }
    return magnitude >= kHeld ? std::numeric_limits<int64_t>::max()
                              : static_cast<int64_t>(magnitude);
}

NodeMap build_node_map(Document& document, vireolay::StringTable& names) {
    NodeMap map;
    if (!document.root) return map;
    const vireolay::SelectorList list = vireolay::css_selector::parse(names, "[data-mwid]", 0);
    if (list.empty())
        vireolay::invariant_failed("renderer::build_node_map: the node-id selector does not parse");
    std::vector<uint32_t> found;
    // The query runs without a budget: a spent step counter would cut the map short and leave
    // later nodes without an element.
    select_all(query_context(document, names, false), *document.root, *list.front(), found);
    for (const uint32_t id : found)
        if (const std::optional<int64_t> node = node_id_of(document.elements[id])) map[*node] = id;
    return map;
}

std::optional<int64_t> node_id_of(const vireolay::Element& element) {
    static const std::string key(kNodeIdAttribute);
    const auto it = element.attributes.find(key);
    if (it == element.attributes.end()) return std::nullopt;
    std::string_view text = it->second;
    // Without a NUL, find gives npos and substr keeps the whole text. An attribute without leading
    // digits yields id 0, not nothing.
    return parse_html_integer(text.substr(0, text.find('\0')));
}

}  // namespace renderer
