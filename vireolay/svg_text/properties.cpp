// The paint-property lookup of the SVG code: declared raw value, then the
// presentation attribute, then up the parent or use chain.

#include "vireolay/base/invariant.h"
#include "vireolay/computed/computed.h"
#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"
#include "vireolay/svg_text/svg_text.h"

namespace vireolay::svg_paint {

namespace {

constexpr uint32_t kMaxPaintVarDepth = 32;

// The element's own values of the property, when it has any: the declared
// raw tokens, else its attribute of that name with var() replaced (at most
// 32 levels deep, fallbacks checked). An attribute whose var() cannot be
// replaced gives an empty value: the paint takes its default, not the
// parent's.
std::optional<std::vector<ComponentValue>> own_values(const Document& document,
                                                      const PatchOptions& options,
                                                      ElementId element, StringId property) {
    const Element& e = document.at(element);
    if (!is_element_box(e.kind)) return std::nullopt;
    const auto declared = e.declared.declarations.find(property);
    if (declared != e.declared.declarations.end() &&
        declared->second.value.tag() == css_value::kRaw) {
        return declared->second.value.as_raw();
    }
    const SharedText name = string_id::resolve(*options.names, property);
    const auto attribute = e.attributes.find(*name);
    if (attribute == e.attributes.end()) return std::nullopt;
    std::vector<ComponentValue> values =
        css_parser::parse_component_values(attribute->second, css_parser::kGroup);
    if (css_parser::contains_var(values)) {
        const computed::CustomPropertyResolver resolver{&e.declared, &document, e.parent, &options};
        std::vector<StringId> visiting;
        computed::VarState state;
        state.depth_limit = kMaxPaintVarDepth;
        state.check_fallbacks = true;
        if (!computed::substitute_var_references(*options.names, values, resolver, visiting,
                                                 state) ||
            css_parser::contains_var(values))
            return std::vector<ComponentValue>{};
    }
    // env() takes the container's values, as declared values do.
    if (css_effects::needs_substitution(values)) {
        css_effects::substitute_values(*options.names, values, options.container, nullptr, 0);
    }
    return values;
}

}  // namespace

std::vector<ComponentValue> property_values(const Document& document, const PatchOptions& options,
                                            SvgUseStack use_stack, ElementId element,
                                            StringId property, bool inherit) {
    if (options.names == nullptr) invariant_failed("svg_paint::property_values: a name table");
    // Expansions at or inside one that was followed are not searched again,
    // so every step leaves either a tree level or an expansion behind.
    size_t open = use_stack.size();
    std::optional<ElementId> at = element;
    while (at) {
        if (auto values = own_values(document, options, *at, property)) return std::move(*values);
        if (!inherit) break;
        std::optional<ElementId> next = document.at(*at).parent;
        for (size_t i = open; i-- > 0;) {
            if (use_stack[i].target != *at) continue;
            next = use_stack[i].use;
            open = i;
            break;
        }
        at = next;
    }
    return {};
}

std::string property_text(const Document& document, const PatchOptions& options,
                          SvgUseStack use_stack, ElementId element, StringId property) {
    const std::vector<ComponentValue> values =
        property_values(document, options, use_stack, element, property, true);
    for (const ComponentValue& v : values) {
        if (v.kind == css_kind::kWhitespace) continue;
        return v.kind == css_kind::kIdent ? html::ascii_lower(v.text) : std::string();
    }
    return {};
}

}  // namespace vireolay::svg_paint
