// Rules applied to generated ::before and ::after boxes.

#include "vireolay/cascade/cascade.h"

namespace vireolay::cascade {

void create_pseudo_elements(Document& document, const PatchOptions& options, ElementId pseudo,
                            const DeclarationStore& declarations) {
  Element& box = document.at(pseudo);
  if (box.declared.declarations.empty()) box.content.generation = 0;
  apply_declarations(document, *options.names, pseudo, declarations);
}

}  // namespace vireolay::cascade
