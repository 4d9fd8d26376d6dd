#pragma once
// A property key: eight bytes in the layout of a Value. Inline kinds: small
// string (tag 5) and integer (tag 8); heap string (tag 4) and symbol (tag 6)
// carry a u32 index. A number (tag 7) is never a key.
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

struct PropertyKey {
    Value value;

    // The key of a String value: a SmallString in canonical decimal integer
    // form ("0", "-5", "1234567") becomes an Integer key; every other small
    // string, and every heap string, is the string itself.
    static PropertyKey from_string(Value string);
    // The key as a script value: strings and symbols unchanged, integers in
    // decimal (interned when longer than 7 bytes). A private name stops the
    // process.
    Value to_value(Agent& agent) const;

    Tag tag() const { return value.tag(); }
    friend bool operator==(const PropertyKey& a, const PropertyKey& b) { return a.value.same_handle(b.value); }
};
static_assert(sizeof(PropertyKey) == 8);

}  // namespace korva
