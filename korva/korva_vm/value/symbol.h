#pragma once
// Symbol values: the descriptive text of a symbol.
#include "korva/korva_vm/heap/agent.h"

namespace korva {

struct Symbol {
    // SymbolDescriptiveString: "Symbol(" description ")"; a symbol without
    // a description answers the one heap string "Symbol()".
    static Value descriptive_string(Agent& agent, Value symbol);
    // Pushes a symbol with a description (a String value, or empty for
    // none) and answers it.
    static Value create(Agent& agent, Value description);
};

}  // namespace korva
