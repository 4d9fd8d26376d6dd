// What a document edit asks of single elements: set-up again, the declared
// values from before the style attribute, var() use and attribute
// comparison.

#include "vireolay/cascade/cascade.h"
#include "vireolay/html_tag/html_tag.h"

namespace vireolay::cascade {

void set_up_element(Document& document, const PatchOptions& options, ElementId element) {
    html_tag::init_html_tag(document, options, element);
    store_pending_declarations(document, options, element);
}

// Copies the saved set back and then clears the flag, so a second call changes nothing until the
// flag is set again.
void restore_saved_declarations(Document& document, ElementId element) {
    Element& e = document.at(element);
    if (e.base_saved == 0) return;
    e.declared = e.base_declared;
    e.base_saved = 0;
}

bool has_var_references(const DeclarationStore& store) {
    for (const auto& [property, declaration] : store.declarations) {
        if (declaration.has_var) return true;
    }
    return false;
}

// Walks both maps in step, which relies on both iterating in the same name order. The class
// attribute is skipped on the element's side alone, so the given map must come without it: an
// element with class and id=a equals {id=a}, but not {class, id=a}.
bool attributes_equal_except_class(const Document& document, ElementId element,
                                   const AttributeMap& attributes) {
    auto other = attributes.begin();
    for (const auto& [name, value] : document.at(element).attributes) {
        if (name == "class") continue;
        if (other == attributes.end() || other->first != name || other->second != value)
            return false;
        ++other;
    }
    // Names left over in the given map make the two unequal.
    return other == attributes.end();
}

bool attributes_equal(const AttributeMap& first, const AttributeMap& second) {
    return first == second;
}

}  // namespace vireolay::cascade
