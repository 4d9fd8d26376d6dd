/*
 * Refills a list with pointers to the top-level non-comma values of another, which must outlive it
 * unmoved.
 */
#include "vireolay/css_parser/value_lists.h"

namespace vireolay::css_parser {

bool non_comma_values(const std::vector<ComponentValue>& values, std::vector<BorrowedValue>& out) {
    out.clear();
    for (const ComponentValue& value : values) {
        if (value.kind != css_kind::kComma) out.emplace_back(value);
    }
    return !out.empty();
}

}  // namespace vireolay::css_parser
