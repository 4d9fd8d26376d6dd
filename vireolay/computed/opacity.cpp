// The opacity step of the style computation.

#include "vireolay/computed/opacity.h"

#include "vireolay/cascade/cascaded_value.h"

namespace vireolay::computed {
namespace {

// Computes one element's opacity from its declaration, reading the parent's finished style for
// inherit and running the cascade again for a revert, so parents have to be computed before their
// children.
float parent_opacity(const Document& document, ElementId element) {
    const std::optional<ElementId> parent = document.at(element).parent;
    return parent ? document.at(*parent).style->opacity : 1.0f;
}

}  // namespace

void compute_opacity(ElementStyle& style, const StyleContext& context) {
    const Document& document = *context.document;
    const DeclarationStore& store = document.at(context.element).declared;
    const auto it = store.declarations.find(names::kOpacity);
    // Set first, so that a missing declaration and each value not handled below end as 1.
    style.opacity = 1.0f;
    if (it == store.declarations.end()) return;
    const CssValue& declared = it->second.value;
    if (declared.tag() == css_value::kNumber) {
        style.opacity = declared.as_number();
    } else if (declared.tag() == css_value::kInherit) {
        style.opacity = parent_opacity(document, context.element);
    } else if (declared.tag() == css_value::kCssWide &&
               declared.as_css_wide() == css_value::kRevert) {
        // The element's stored declaration is the revert itself, so the value has to be looked up
        // again from the sheets.
        cascade::MatchContext match;
        match.document = &document;
        match.names = context.options->names;
        match.prune_ancestors = context.options->prune_ancestors;
        const CssValue sheet =
            cascade::cascaded_value(document, match, context.element, names::kOpacity);
        // A sheet value that is neither a number nor inherit leaves the 1 set above.
        if (sheet.tag() == css_value::kNumber) {
            style.opacity = sheet.as_number();
        } else if (sheet.tag() == css_value::kInherit) {
            style.opacity = parent_opacity(document, context.element);
        }
    }
}

}  // namespace vireolay::computed
