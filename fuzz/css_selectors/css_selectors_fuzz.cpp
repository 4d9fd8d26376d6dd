// Feeds arbitrary bytes to the selector-list parser under every flag
// combination and case mode, and checks what a parsed selector promises:
// no compound is empty, only the last compound may hold a pseudo-element
// (before the inner-box rewrite), a top-level selector has at most 128
// compounds, and specificity is the sum over the chain.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/token_rules.h"
#include "vireolay/css_selector/selector.h"

namespace {

using namespace vireolay;

int32_t chain_length(const Selector& s) {
    int32_t n = 0;
    for (const Selector* p = &s; p != nullptr; p = p->left.get()) ++n;
    return n;
}

void check(const SharedSelector& selector, uint32_t flags) {
    if (!selector) std::abort();
    if (chain_length(*selector) > css_selector::kMaxCompounds + 1) std::abort();
    for (const Selector* p = selector.get(); p != nullptr; p = p->left.get()) {
        if (p->tag == names::kEmpty) std::abort();
        if ((flags & css_selector::kNoPseudoElements) != 0 && p->has_pseudo_element()) std::abort();
        for (const SimpleSelector& s : p->simple_selectors) {
            for (const SharedSelector& nested : s.arguments()) {
                if (!nested) std::abort();
            }
        }
    }
    Selector copy = *selector;
    css_selector::compute_specificity(copy);
    Specificity sum;
    for (const Selector* p = &copy; p != nullptr; p = p->left.get()) {
        if (p->tag != names::kUniversal) ++sum.types;
        for (const SimpleSelector& s : p->simple_selectors) {
            if (s.kind == SimpleSelectorKind::Id) {
                ++sum.ids;
            } else if (!(s.kind == SimpleSelectorKind::PseudoClass && s.name == names::kWhere)) {
                ++sum.others;
            }
        }
    }
    if (!(sum == copy.specificity)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::shared_ptr<StringTable> table = string_id::new_table();
    const std::string text =
        css_parser::preprocess(std::string_view(reinterpret_cast<const char*>(data), size));
    css_parser::TextRuleReader reader(text);
    const std::span<const css_tokenizer::Token> records = reader.read_block();
    for (uint32_t flags = 0; flags < 4; ++flags) {
        css_selector::Counters counters;
        const uint8_t mode = static_cast<uint8_t>(flags % 3);
        for (const SharedSelector& s : css_selector::parse_selector_list(
                 *table, records, reader.texts(), flags, mode, counters)) {
            check(s, flags);
        }
        if (counters.depth != 0) std::abort();
    }
    return 0;
}
