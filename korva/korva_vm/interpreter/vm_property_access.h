#pragma once
// Property and binding access through the caches: the garbage-free reads
// and writes that the loop tries before an instruction goes out of line,
// and the out-of-line executors of the reference, property, binding-site
// and environment instructions.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/vm.h"

namespace korva {

// The value of the slot of an ordinary object's own storage; empty when
// the slot is past the storage or holds no value (an accessor).
inline std::optional<Value> ordinary_slot_value(Agent& agent, uint32_t object, uint32_t slot) {
    ElementsVector values = OrdinaryObject::values_vector(agent, object);
    if (slot >= values.len) return std::nullopt;
    Value v = agent.heap.elements.get(values)[slot];
    if (v.is_empty()) return std::nullopt;
    return v;
}

// The way of a cache for an ordinary object's shape: its record and way
// number, or {0, 0} when the chain has none.
struct CacheWay {
    uint32_t record = 0;
    uint32_t way = 0;
};
inline CacheWay find_cache_way(const LookupCaches& caches, uint32_t cache, uint32_t shape) {
    const uint32_t count = uint32_t(caches.records.size());
    for (uint32_t r = cache; r != 0 && r <= count;) {
        const LookupCacheRecord& rec = caches.records[r - 1];
        for (uint32_t w = 0; w < 4; ++w)
            if (rec.shape[w] == shape) return CacheWay{r, w};
        r = rec.next;
    }
    return {};
}

// The shape under which an ordinary object is cached.
inline uint32_t cached_shape_of(Agent& agent, uint32_t object) {
    return OrdinaryObject::record(agent, object).shape & ~kNonExtensibleBit;
}

// A cached read of an ordinary object: the value of an own or inherited
// data property, undefined for a key absent from the whole chain, empty
// on a miss (no way for the shape, an accessor, a custom way, a holder that
// is no ordinary object, a slot past the storage).
inline std::optional<Value> cached_ordinary_read(Agent& agent, uint32_t object, uint32_t cache) {
    const LookupCaches& caches = agent.heap.lookup_caches;
    CacheWay at = find_cache_way(caches, cache, cached_shape_of(agent, object));
    if (at.record == 0) return std::nullopt;
    const uint16_t word = caches.records[at.record - 1].way[at.way];
    if (word & kWayAbsent) return Value::undefined();
    if (word & kWayCustom) return std::nullopt;
    uint32_t holder = object;
    if (word & kWayOnHolder) {
        Value h = caches.holders[at.record - 1][at.way];
        if (h.tag() != Tag::Object) return std::nullopt;
        holder = h.heap_index();
    }
    return ordinary_slot_value(agent, holder, word & kWayOffsetMask);
}

enum class CachedWrite : uint8_t { Written, Absent, NotHandled };

// A cached write of an own writable data property of an ordinary object,
// in place; Absent when the cache knows the key to be missing along the
// whole chain for the object's shape.
inline CachedWrite cached_ordinary_write(Agent& agent, uint32_t object, uint32_t cache, Value value) {
    const LookupCaches& caches = agent.heap.lookup_caches;
    CacheWay at = find_cache_way(caches, cache, cached_shape_of(agent, object));
    if (at.record == 0) return CachedWrite::NotHandled;
    const uint16_t word = caches.records[at.record - 1].way[at.way];
    if (word & kWayAbsent) return CachedWrite::Absent;
    if (word & (kWayCustom | kWayOnHolder)) return CachedWrite::NotHandled;
    ElementsVector values = OrdinaryObject::values_vector(agent, object);
    return agent.heap.elements.try_set_existing(values, word, value) ? CachedWrite::Written : CachedWrite::NotHandled;
}

// Adds `key` with `value` as a new writable, enumerable, configurable own
// property of an extensible ordinary object whose shape the cache marks
// absent, and records the new shape's own way; false when the object is
// not extensible or the addition failed (nothing changed then).
bool add_property_through_cache(Agent& agent, uint32_t object, PropertyKey key, Value value, uint32_t cache);

// The ECMAScript function that is the getter (or setter) of the cached
// accessor property for an ordinary object's shape; 0 when there is none.
uint32_t cached_accessor_function(Agent& agent, uint32_t object, uint32_t cache, bool setter);

// Whether the opcode's executor is in this family.
bool is_reference_instruction(uint8_t opcode);
// The out-of-line executor of the family; `vm.ip` points past the
// instruction.
JsResult<ColdResult> execute_reference_instruction(Agent& agent, Vm& vm, uint32_t executable,
                                                   ColdInstruction instruction);

}  // namespace korva
