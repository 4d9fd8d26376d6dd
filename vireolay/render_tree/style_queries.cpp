// The small style queries that edits use to decide how much restyling
// they need.

#include <algorithm>
#include <cstdint>

#include "platform/sort/stable_sort.h"
#include "vireolay/render_tree/render_tree.h"
#include "vireolay/render_tree/style_queries.h"
#include "vireolay/string_id/string_table.h"

namespace vireolay {
namespace {

// Reads declarations and matched rules and changes nothing in the document. The property queries
// search a declaration store or the stores of an element's children, while sorted_matched_rules
// copies an element's rules into a fixed order so that two lists can be compared entry by entry.
const StringId kBackgroundColor = string_id::builtin_id("background-color");

}  // namespace

bool no_child_declares(const Document& document, ElementId element) {
    const Element& e = document.at(element);
    if (e.generated) return false;
    for (const ElementId c : e.children) {
        const Element& child = document.at(c);
        // Kinds are compared by their order in the enumeration: Script and whatever follows it are
        // passed over, so moving an enumerator changes which children count.
        if (child.kind >= ElementKind::Script) continue;
        const auto it = child.declared.declarations.find(kBackgroundColor);
        if (it != child.declared.declarations.end() &&
            it->second.value.tag() == css_value::kInherit)
            return false;
    }
    return true;
}

const Declaration& declared_width(const DeclarationStore& store) {
    // Static, so the reference returned for a missing width stays valid after the call.
    static const Declaration kNone;
    const auto it = store.declarations.find(names::kWidth);
    return it == store.declarations.end() ? kNone : it->second;
}

bool declares_custom_property(const StringTable& names, const DeclarationStore& store) {
    for (const auto& [property, declaration] : store.declarations) {
        const SharedText name = string_id::resolve(names, property);
        // A bare "--" does not count: the name needs at least one more byte.
        if (name->size() > 2 && name->starts_with("--")) return true;
    }
    return false;
}

std::vector<SortedRule> sorted_matched_rules(const Document& document, ElementId element) {
    std::vector<SortedRule> out;
    for (const MatchedRule& rule : document.at(element).matched_rules) {
        out.push_back(
            SortedRule{static_cast<const void*>(rule.rule.get()), rule.applied, rule.rule});
    }
    // Comparing addresses as integers gives a total order, which < on pointers to unrelated
    // objects does not promise.
    const auto less = [](const SortedRule& a, const SortedRule& b) {
        const auto ia = reinterpret_cast<uintptr_t>(a.identity);
        const auto ib = reinterpret_cast<uintptr_t>(b.identity);
        return ia != ib ? ia < ib : a.flag < b.flag;
    };
    // Both branches are stable, so the limit of 20 affects speed and not the result.
    if (out.size() <= 20) {
        for (size_t i = 1; i < out.size(); ++i) {
            for (size_t j = i; j > 0 && less(out[j], out[j - 1]); --j)
                std::swap(out[j], out[j - 1]);
        }
    } else {
        platform::stable_sort(out.begin(), out.end(), less);
    }
    return out;
}

namespace css_effects {

size_t skip_spaces(std::string_view text, size_t position) {
    while (position < text.size() &&
           (text[position] == '\t' || text[position] == '\n' || text[position] == ' ')) {
        ++position;
    }
    return position;
}

}  // namespace css_effects
}  // namespace vireolay
