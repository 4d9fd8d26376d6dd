#pragma once
// The records that hold other items weakly: WeakMap and WeakSet (keyed by
// their keys), WeakRef (one target) and FinalizationRegistry (registered
// targets with their held values, unregister tokens, and the held values
// whose targets were collected). The collector drops what died and moves
// the rest; these records only keep the tables.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "korva/korva_vm/base/hashing.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// A key held weakly: a Symbol (tag 6) or an object handle (its own tag and
// its 1-based index). In an optional slot the tag 5, which never names a
// weak key, stands for none. The proxy revoker kind carries no index.
struct WeakKey {
    Tag tag = Tag::SmallString;
    uint32_t payload = 0;

    static WeakKey none() { return WeakKey{}; }
    bool is_none() const { return tag == Tag::SmallString; }
    // Objects and Symbols; every other value cannot be a weak key.
    static std::optional<WeakKey> from_value(Value v) {
        if (v.tag() == Tag::BuiltinProxyRevokerFunction) return WeakKey{v.tag(), 0};
        if (v.is_object() || v.tag() == Tag::Symbol) return WeakKey{v.tag(), v.heap_index()};
        return std::nullopt;
    }
    Value to_value() const {
        if (tag == Tag::BuiltinProxyRevokerFunction) return Value::heap(tag, 0);
        return Value::heap(tag, payload);
    }
    // Same tag, and the same index for every kind but the revoker.
    static bool eq(WeakKey a, WeakKey b) {
        if (!names_weak_item(a.tag) || !names_weak_item(b.tag))
            panic("a weak key that is neither a Symbol nor an object");
        if (a.tag != b.tag) return false;
        return a.tag == Tag::BuiltinProxyRevokerFunction || a.payload == b.payload;
    }
    static bool names_weak_item(Tag t) { return t == Tag::Symbol || uint8_t(t) >= 12; }
};

// Hashes a key's tag and index with the table's own pair of keys, drawn
// when the table is made.
struct WeakKeyHasher {
    uint64_t k0 = 0;
    uint64_t k1 = 0;

    // A fresh pair from this thread's source, which moves on with every draw.
    static WeakKeyHasher fresh() {
        thread_local uint64_t state = random_u64();
        state += 0x9E3779B97F4A7C15ull;
        uint64_t a = splitmix64_finish(state);
        state += 0x9E3779B97F4A7C15ull;
        return WeakKeyHasher{a, splitmix64_finish(state)};
    }
    size_t operator()(WeakKey key) const {
        SipHasher13 h(k0, k1);
        h.write_u8(uint8_t(key.tag));
        if (key.tag != Tag::BuiltinProxyRevokerFunction) h.write_u32(key.payload);
        return size_t(h.finish());
    }
};
struct WeakKeyEqual {
    bool operator()(WeakKey a, WeakKey b) const { return WeakKey::eq(a, b); }
};

template <class V>
using WeakKeyMap = std::unordered_map<WeakKey, V, WeakKeyHasher, WeakKeyEqual>;
using WeakKeySet = std::unordered_set<WeakKey, WeakKeyHasher, WeakKeyEqual>;

template <class V>
WeakKeyMap<V> make_weak_key_map(size_t reserve = 0) {
    return WeakKeyMap<V>(reserve, WeakKeyHasher::fresh());
}
inline WeakKeySet make_weak_key_set(size_t reserve = 0) {
    return WeakKeySet(reserve, WeakKeyHasher::fresh());
}

// A WeakMap: an entry lives while its key does.
struct WeakMapHeapData {
    WeakKeyMap<Value> entries = make_weak_key_map<Value>();
    uint32_t backing_object = 0;
};

// A WeakSet: a member lives while it is reachable otherwise.
struct WeakSetHeapData {
    WeakKeySet entries = make_weak_key_set();
    uint32_t backing_object = 0;
};

// A WeakRef: its target (none once it died) is held strongly while `kept`.
struct WeakRefHeapData {
    WeakKey target = WeakKey::none();
    uint32_t backing_object = 0;
    uint8_t kept = 0;
};

// A FinalizationRegistry: registered targets with their held values (held
// strongly), unregister tokens with their targets (none: the registration
// is gone), the held values whose targets were collected and that wait for
// the cleanup callback, and whether a cleanup job is waiting to run.
struct FinalizationRegistryHeapData {
    WeakKeyMap<Value> targets = make_weak_key_map<Value>();
    WeakKeyMap<WeakKey> tokens = make_weak_key_map<WeakKey>();
    std::vector<Value> cleared;
    Value cleanup_callback = Value::undefined();
    uint32_t realm = 0;
    uint8_t cleanup_queued = 0;
    uint32_t backing_object = 0;
};

}  // namespace korva
