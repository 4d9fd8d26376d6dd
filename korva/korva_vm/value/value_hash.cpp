/*
 * Hashes values and property keys to 64 bits by two routes. The streaming route chooses bytes by
 * tag and feeds them to a SipHasher13, going to the agent's heap when the handle alone does not
 * hold the content. The folding route reads no heap and mixes the handle's bits with a seed and
 * multiplier from the caller. Value hashes and key hashes must not be mixed: a symbol at index 5
 * feeds 4 to the first and 5 to the second.
 */
#include "korva/korva_vm/value/value_hash.h"

#include <cstring>

namespace korva {

namespace {

void hash_heap_string(Agent& agent, uint32_t index, SipHasher13& hasher) {
    StringHeapData& record = agent.heap.strings[StringIndex{index}];
    // A hash already held by the record stands in for the text. One computed below is not stored
    // back.
    if (record.hash() != kHashNotComputed) {
        hasher.write_u64(record.hash());
        return;
    }
    record.with_text([&](Text t) {
        hasher.write(t.data, t.length);
        return 0;
    });
    hasher.write_u8(0xFE);
}

void hash_small_string(Value v, SipHasher13& hasher) {
    // The length stops before the 0xFF filler, so only text is fed. WTF-8 never contains 0xFE, so
    // that byte marks the end when more data follows in the same hasher.
    hasher.write(v.small_string_text(), v.small_string_length());
    hasher.write_u8(0xFE);
}

}  // namespace

void hash_value(Agent& agent, Value v, SipHasher13& hasher) {
    switch (v.tag()) {
        case Tag::Undefined:
            hasher.write_u8(1);
            return;
        case Tag::Null:
            hasher.write_u8(2);
            return;
        case Tag::Boolean:
            hasher.write_u8(3);
            hasher.write_u8(v.as_boolean() ? 1 : 0);
            return;
        case Tag::String:
            hash_heap_string(agent, v.heap_index(), hasher);
            return;
        case Tag::SmallString:
            hash_small_string(v, hasher);
            return;
        case Tag::Symbol:
            hasher.write_u8(6);
            hasher.write_u32(v.heap_index() - 1);
            return;
        case Tag::Number: {
            // A heap number keeps a NaN's payload bits; every NaN hashes as
            // the canonical NaN, so that two NaNs used as keys meet.
            double d = agent.heap.numbers[NumberIndex{v.heap_index()}];
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            hasher.write_u64(d != d ? kCanonicalNaNBits : bits);
            return;
        }
        case Tag::Integer:
        case Tag::SmallBigInt:
            // Integer 5 and SmallBigInt 5 feed the same eight bytes, so a table must tell them
            // apart by comparing the keys.
            hasher.write_u64(uint64_t(v.signed_payload()));
            return;
        case Tag::SmallF64:
            hasher.write_u64(v.small_f64_bits());
            return;
        case Tag::BigInt: {
            const HeapBigInt& b = agent.heap.bigints[BigIntIndex{v.heap_index()}];
            hasher.write_u32(uint32_t(b.sign));
            if (!b.is_zero()) {
                // The length goes before the digits, so what follows in the hasher cannot be taken
                // for more digits.
                hasher.write_u32(uint32_t(b.magnitude.len()));
                for (uint32_t d : b.magnitude.digits) hasher.write_u32(d);
            }
            return;
        }
        case Tag::BuiltinProxyRevokerFunction:
            // This kind carries no heap index, so its values all hash alike, just as same_handle
            // finds them equal.
            hasher.write_u8(uint8_t(v.tag()));
            return;
        case Tag::Empty:
            panic("hash of an empty value");
        default:
            if (!v.is_object()) panic("hash of a value with an unassigned tag");
            // Objects hash by identity, not content. The tag is needed because each kind has its
            // own index space: array 3 and map 3 are different objects.
            hasher.write_u8(uint8_t(v.tag()));
            hasher.write_u32(v.heap_index());
            return;
    }
}

uint64_t sip_hash_value(Agent& agent, Value value) {
    SipHasher13 hasher = SipHasher13::with_process_keys();
    hash_value(agent, value, hasher);
    return hasher.finish();
}

void hash_property_key(Agent& agent, PropertyKey key, SipHasher13& hasher) {
    Value v = key.value;
    switch (v.tag()) {
        case Tag::String:
            hash_heap_string(agent, v.heap_index(), hasher);
            return;
        case Tag::SmallString:
            hash_small_string(v, hasher);
            return;
        case Tag::Symbol:
            hasher.write_u8(6);
            hasher.write_u32(v.heap_index());
            return;
        case Tag::Integer:
            hasher.write_u64(uint64_t(v.signed_payload()));
            return;
        case Tag::Number:
            panic("a heap number used as a property key");
        default:
            hasher.write_u8(0x86);
            hasher.write_u32(v.heap_index());
            return;
    }
}

uint64_t hash_value_for_table(Agent& agent, PropertyKey key) {
    SipHasher13 hasher = SipHasher13::with_process_keys();
    hash_property_key(agent, key, hasher);
    return hasher.finish();
}

uint64_t fold_hash_property_key(PropertyKey key, uint64_t seed, uint64_t multiplier) {
    Value v = key.value;
    uint64_t low;
    switch (v.tag()) {
        case Tag::String:
        case Tag::Symbol:
            // Heap strings count by index, not text, so equal text matches only under the same
            // index.
            low = uint64_t(v.heap_index() - 1);
            break;
        case Tag::SmallString:
        case Tag::Integer:
            low = v.payload();
            break;
        default:
            low = v.heap_index();
            break;
    }
    // The tag moves to the top byte, above 56 bits of payload: a String at index 3 gives
    // 0x0400000000000002.
    uint64_t word = uint64_t(uint8_t(v.tag())) << 56 | (low & 0x00FFFFFFFFFFFFFFull);
    return multiply_fold(word, seed, multiplier);
}

}  // namespace korva
