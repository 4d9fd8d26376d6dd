#pragma once

// What the document's selectors depend on, and whether an element may take
// a new attribute set without being built again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vireolay/css_selector/selector.h"
#include "vireolay/document/document.h"

namespace vireolay::patch {

// Flag bits of the selector-dependency summary.
inline constexpr int32_t kDependsOnSiblings = 1;
inline constexpr int32_t kDependsOnStructure = 2;
inline constexpr int32_t kDependsOnCounting = 4;

// Whether `needle` (not empty) occurs in `text`, byte for byte.
bool contains_bytes(std::string_view text, std::string_view needle);
// "counter" in any letter case directly followed by "(", "-", "s" or "S".
bool mentions_counter(std::string_view text);
// A style text whose change needs the element built again: it holds
// "counter", "var(" or "--".
bool style_text_needs_rebuild(std::string_view text);

// Sets `sibling`, `structural` and `empty` (never clears them) for what the
// selector, and every selector list nested in it, depends on.
void selector_dependency_bits(const Selector& selector, bool& sibling, bool& structural,
                              bool& empty);

// Adds the class, id and attribute names that the selector tests to the
// summary's sets; with `skip_subject` the subject compound's own tests are
// left out.
void collect_dependency_names(StringTable& names, const Selector& selector, bool skip_subject,
                              SelectorDependencies& summary);

// Whether the selector, or a list nested in it, tests an attribute named
// "style" in any letter case.
bool selector_tests_style_attribute(const StringTable& names, const Selector& selector);

// Whether a rule of the document's sheets tests the style attribute,
// computed once into `style_attribute_selectors`.
bool document_tests_style_attribute(Document& document, const StringTable& names);

struct AttributeChangeContext {
    const SelectorDependencies* summary = nullptr;
    StringTable* names = nullptr;
    bool quirks = false;
};

// Whether changing attribute `name` from `old_value` to `new_value` (either
// absent) can change which selectors match.
bool attribute_change_matters(const AttributeChangeContext& context, std::string_view name,
                              std::optional<std::string_view> old_value,
                              std::optional<std::string_view> new_value);

// The document's selector-dependency flags, computing the summary the
// first time.
int32_t selector_dependencies(Document& document, StringTable& names);

// Whether element `id` may take `new_attributes` (offered to the container,
// which may change them) in place; the summary must have been computed.
bool can_change_attributes(Document& document, const PatchOptions& options, ElementId id,
                           std::string tag_name, uint8_t is_svg, AttributeMap& new_attributes,
                           uint8_t refuse);

}  // namespace vireolay::patch
