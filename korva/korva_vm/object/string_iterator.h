#pragma once
// Stepping a %StringIterator% instance: one code point per step, read from
// the iterated string's WTF-8 text.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

struct StringIterator {
    // The next code point of the iterator record (1-based index) as a
    // SmallString of its 1 to 4 bytes, or nothing once the text is used up.
    // A lone surrogate comes back as itself.
    static std::optional<Value> next_code_point(Agent& agent, uint32_t string_iterator);
};

}  // namespace korva
