#pragma once
// A property key: eight bytes in the layout of a Value. Inline kinds: small
// string (tag 5) and integer (tag 8); heap string (tag 4) and symbol (tag 6)
// carry a u32 index. A number (tag 7) is never a key.
#include <cstring>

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
    // Whether keys of tag byte `tag` are told apart by their heap index
    // alone: heap strings, symbols and private names (tag 0x86).
    static constexpr bool keyed_by_index(uint8_t tag) {
        return tag == uint8_t(Tag::String) || tag == uint8_t(Tag::Symbol) || tag == 0x86;
    }
    // Equal tags, then the heap kinds by their index and the inline kinds
    // by their seven payload bytes.
    friend bool operator==(const PropertyKey& a, const PropertyKey& b) {
        const uint8_t tag = a.value.byte(0);
        if (tag != b.value.byte(0)) return false;
        if (keyed_by_index(tag)) return a.value.heap_index() == b.value.heap_index();
        return a.value.payload() == b.value.payload();
    }
};
static_assert(sizeof(PropertyKey) == 8);

}  // namespace korva
