#pragma once
// A property key: eight bytes in the layout of a Value. Inline kinds: small
// string (tag 5) and integer (tag 8); heap string (tag 4) and symbol (tag 6)
// carry a u32 index. A number (tag 7) is never a key.
#include "korva/korva_vm/value/value.h"

namespace korva {

struct PropertyKey {
    Value value;

    Tag tag() const { return value.tag(); }
    friend bool operator==(const PropertyKey& a, const PropertyKey& b) { return a.value.same_handle(b.value); }
};
static_assert(sizeof(PropertyKey) == 8);

}  // namespace korva
