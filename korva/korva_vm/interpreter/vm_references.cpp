// The out-of-line executors of references, property access, binding sites
// and environments. Every one tries the garbage-free form of its operation
// first (resolve_binding, Reference::get_value, Reference::put_value) and
// parks the Vm only for the full form, which may run script and collect.
#include <array>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/binding_site.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/env/mapped_arguments.h"
#include "korva/korva_vm/interpreter/vm_arguments.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/object/array_define.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/builtins/typed_array_builtins.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/propagate/propagate.h"

namespace korva {

using bytecode::Instruction;

namespace {

// The entry of the site's other ways (entry 0, which no site holds, until
// the site first keeps one).
VmBufferPools::OtherWays& other_ways(VmBufferPools& pools, const bytecode::PropertySiteMemo& memo) {
    return pools.other_ways[memo.other_ways];
}
VmBufferPools::OtherWays& other_ways(Agent& agent, const bytecode::PropertySiteMemo& memo) {
    return other_ways(vm_pools(agent), memo);
}
bool holds_other_ways(const VmBufferPools::OtherWays& other, uint32_t cache,
                      const bytecode::PropertySiteMemo& memo) {
    return other.site == &memo && other.cache == cache;
}

// After a hit of one of the site's other ways: it becomes the site's memo,
// and the memo takes its place, so that the inline paths (and calls
// answered without a frame) take it while the site keeps meeting its shape.
// The records are swapped whole, padding and all, in moves of 16 bytes
// (and one of 8 for the rest) held in registers; the ways an entry holds
// are copies of its site's memo, so the entry the memo names stays.
[[gnu::always_inline]] inline void swap_in_other_way(bytecode::PropertySiteMemo& way,
                                                     bytecode::PropertySiteMemo& memo) {
    constexpr size_t kSize = sizeof(bytecode::PropertySiteMemo);
    constexpr size_t kWide = kSize / 16;
    static_assert(std::is_trivially_copyable_v<bytecode::PropertySiteMemo> && kSize % 8 == 0);
    using Wide = uint64_t __attribute__((vector_size(16)));
    auto* const a = reinterpret_cast<unsigned char*>(&memo);
    auto* const b = reinterpret_cast<unsigned char*>(&way);
    Wide wide_a[kWide], wide_b[kWide];
    uint64_t rest_a = 0, rest_b = 0;
    for (size_t k = 0; k < kWide; ++k) {
        std::memcpy(&wide_a[k], a + 16 * k, 16);
        std::memcpy(&wide_b[k], b + 16 * k, 16);
    }
    if constexpr (kSize % 16 != 0) {
        std::memcpy(&rest_a, a + 16 * kWide, 8);
        std::memcpy(&rest_b, b + 16 * kWide, 8);
    }
    for (size_t k = 0; k < kWide; ++k) {
        std::memcpy(a + 16 * k, &wide_b[k], 16);
        std::memcpy(b + 16 * k, &wide_a[k], 16);
    }
    if constexpr (kSize % 16 != 0) {
        std::memcpy(a + 16 * kWide, &rest_b, 8);
        std::memcpy(b + 16 * kWide, &rest_a, 8);
    }
}

// Before a miss notes a way in the site's memo: the way it holds, while it
// is valid, goes first among the site's other ways (the oldest one drops
// out); a site keeping its first way takes the next entry, and an entry
// that held another site's ways starts afresh.
void keep_other_way(Agent& agent, VmBufferPools& pools, uint32_t cache,
                    bytecode::PropertySiteMemo& memo) {
    if (memo.shape == 0 || !memo_valid(agent, memo)) return;
    if (memo.other_ways == 0)
        memo.other_ways =
            uint8_t(1 + pools.other_ways_given++ % (VmBufferPools::kOtherWaysEntries - 1));
    VmBufferPools::OtherWays& other = other_ways(pools, memo);
    if (!holds_other_ways(other, cache, memo)) {
        other.site = &memo;
        other.cache = cache;
        other.ways.fill(bytecode::PropertySiteMemo{});
    }
    for (size_t k = other.ways.size() - 1; k != 0; --k) other.ways[k] = other.ways[k - 1];
    other.ways[0] = memo;
}

// The slot of the shared ways for the key of `cache` on receivers of
// `shape`.
VmBufferPools::SharedWay& shared_way(VmBufferPools& pools, uint32_t cache, uint32_t shape) {
    uint32_t h = (cache * 0x9E3779B1u) ^ shape;
    h *= 0x85EBCA77u;
    return pools.shared_ways[h >> pools.shared_ways_shift];
}

// The slot of the shared ways that a lookup for `cache` and `shape` at a
// site of several shapes fills (`slot` when the table keeps its size); null
// before the table is made. It is made small after 1,024 such lookups, and
// made large when, over 16 probes a slot, more than one probe in five ended
// in a lookup that put out a valid way of another key or shape: the ways
// that a large program's sites meet do not fit then, while the sites of a
// few classes put out fewer than one in seven.
VmBufferPools::SharedWay* shared_way_to_fill(Agent& agent, VmBufferPools& pools,
                                             VmBufferPools::SharedWay* slot, uint32_t cache,
                                             uint32_t shape) {
    const size_t size = pools.shared_ways.size();
    if (size == 0) {
        if (++pools.shared_ways_probes < 1024) return nullptr;
        pools.shared_ways_probes = 0;
    } else {
        if (slot->cache != 0 && memo_valid(agent, slot->way) &&
            (slot->cache != cache || memo_receiver_shape(slot->way) != shape))
            ++pools.shared_ways_conflicts;
        if (pools.shared_ways_probes < 16 * size) return slot;
        const bool grow = pools.shared_ways_conflicts * 5 > pools.shared_ways_probes &&
                          size < size_t(1) << VmBufferPools::kSharedWaysMaxBits;
        pools.shared_ways_probes = 0;
        pools.shared_ways_conflicts = 0;
        if (!grow) return slot;
    }
    const uint32_t bits =
        size == 0 ? VmBufferPools::kSharedWaysMinBits : VmBufferPools::kSharedWaysMaxBits;
    pools.shared_ways.assign(size_t(1) << bits, VmBufferPools::SharedWay{});
    pools.shared_ways_shift = 32 - bits;
    return &shared_way(pools, cache, shape);
}

// The value that the valid way `way`, for receivers of `shape` (or for
// keys they inherit), names for the ordinary object `o`; false when it
// does not answer.
[[gnu::always_inline]] inline bool read_through_way(Agent& agent,
                                                    const bytecode::PropertySiteMemo& way,
                                                    uint32_t shape, const OrdinaryObject& o,
                                                    Value& out) {
    if (way.shape != shape && way.shape != inherited_memo_shape(shape)) return false;
    return memo_valid(agent, way) &&
           (way.shape == shape ? memo_slot_value(way, o.values, out, "an own read of another way")
                               : memo_read_inherited(agent, way, out));
}

// The key at `slot` of the live shape `shape`; null past its keys.
[[gnu::always_inline]] inline const PropertyKey* key_of_shape(Agent& agent, uint32_t shape,
                                                              uint32_t slot) {
    const ObjectShapeRecord& s = agent.heap.shapes[shape];
    if (slot >= s.key_count) return nullptr;
    return &agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count)[slot];
}

// Objects that one constructor starts and later code extends by their kind
// (the nodes of a syntax tree) keep their first keys at the same slots
// whatever their shape: a site of more shapes than its ways hold finds an
// own key of the ordinary object `o` (of the cached shape `shape`) where
// its memo's shape held it, without the lookup, and notes it in the memo.
// A key of other bits is taken for another key, which the lookup decides.
bool read_own_key_at(Agent& agent, const OrdinaryObject& o, uint32_t shape, PropertyKey key,
                     uint32_t slot, bytecode::PropertySiteMemo& memo, Value& out) {
    const PropertyKey* held = key_of_shape(agent, shape, slot);
    if (held == nullptr || !held->value.bits_equal(key.value) ||
        !read_record_slot(agent, o, slot, out))
        return false;
    note_own_memo(agent, memo, shape, slot);
    return true;
}

}  // namespace

#ifdef KORVA_CHECKED
void memo_receiver_panic(uint32_t object) {
    panic("a memo is tried on object " + std::to_string(object) + ", past the objects");
}
#endif

namespace {

// The rest of `read_noting_past_other_ways` once the shared ways have not
// answered (`shared`: the slot they were probed at, null before the table
// is made): the lookup.
[[gnu::noinline]] bool read_noting_past_shared_ways(Agent& agent, uint32_t object, uint32_t cache,
                                                    bytecode::PropertySiteMemo& memo, Value& out,
                                                    VmBufferPools::SharedWay* shared) {
    const OrdinaryObject& o = live_record(agent, object);
    const uint32_t shape = o.shape & ~kNonExtensibleBit;
    VmBufferPools& pools = vm_pools(agent);
    const bool polymorphic = memo.shape != 0 && memo_valid(agent, memo);
    // The key of the memo's own property and its slot, taken before the
    // memo joins the other ways.
    const uint32_t slot = memo.slot;
    const PropertyKey* const key = polymorphic && memo.kind == bytecode::SiteMemoKind::Own
                                       ? key_of_shape(agent, memo.shape, slot)
                                       : nullptr;
    keep_other_way(agent, pools, cache, memo);
    if (!(key && read_own_key_at(agent, o, shape, *key, slot, memo, out)) &&
        !cached_read_for_shape(agent, shape, object, cache, out, &memo))
        return false;
    // The lookup noted its way in the memo unless the slot lies where no
    // memo reaches; only the sites that meet several shapes share theirs.
    if (polymorphic && memo_valid(agent, memo) &&
        (memo.shape == shape || memo.shape == inherited_memo_shape(shape))) {
        if (VmBufferPools::SharedWay* slot = shared_way_to_fill(agent, pools, shared, cache, shape))
            *slot = {cache, memo};
    }
    return true;
}

// The rest of `cached_ordinary_read_noting` once the site's other ways
// have not answered: the shared ways, then the lookup, which this leaves
// to `read_noting_past_shared_ways` as its last act (a jump), so that a
// read the shared ways answer saves and restores no register.
[[gnu::noinline]] bool read_noting_past_other_ways(Agent& agent, uint32_t object, uint32_t cache,
                                                   bytecode::PropertySiteMemo& memo, Value& out) {
    // The object is one a memo read was tried on (see `live_record`).
    const OrdinaryObject* o = &live_record(agent, object);
    // A site of more shapes than its other ways hold: the way another read
    // of the key on this shape found becomes the site's memo.
    VmBufferPools::SharedWay* shared = nullptr;
    VmBufferPools* const pools = agent.vm_buffer_pools.get();
    if (pools && !pools->shared_ways.empty()) [[likely]] {
        const uint32_t shape = o->shape & ~kNonExtensibleBit;
        ++pools->shared_ways_probes;
        shared = &shared_way(*pools, cache, shape);
        if (shared->cache == cache && read_through_way(agent, shared->way, shape, *o, out)) {
            const uint8_t entry = memo.other_ways;
            memo = shared->way;
            memo.other_ways = entry;
            return true;
        }
    }
    return read_noting_past_shared_ways(agent, object, cache, memo, out, shared);
}

}  // namespace

// A site of a few shapes meets one of its other ways here: the entry keeps
// to the registers a call may take, and leaves every other case to
// `read_noting_past_other_ways` as its last act (a jump), so that such a
// hit saves and restores none.
KORVA_ARGUMENTS_IN_REGISTERS bool cached_ordinary_read_noting(Agent& agent, uint32_t object,
                                                              uint32_t cache,
                                                              bytecode::PropertySiteMemo& memo,
                                                              Value& out) {
    if (agent.vm_buffer_pools) [[likely]] {
        VmBufferPools::OtherWays& other = other_ways(*agent.vm_buffer_pools, memo);
        if (holds_other_ways(other, cache, memo)) {
            // The object's record and shape once for all the ways: a way
            // for another shape is passed over on its shape word alone
            // (the receivers' shape, with or without the inherited bit).
            // The ways are valid memos tried on it, as the site's memo was.
            const OrdinaryObject& o = live_record(agent, object);
            const uint32_t shape = o.shape & ~kNonExtensibleBit;
            const uint32_t values = o.values;
#pragma GCC unroll 3
            for (bytecode::PropertySiteMemo& way : other.ways) {
                if (memo_receiver_shape(way) != shape || !memo_valid(agent, way)) continue;
                if (way.shape == shape
                        ? memo_slot_value(way, values, out, "an own read of another way")
                        : memo_read_inherited(agent, way, out)) {
                    swap_in_other_way(way, memo);
                    return true;
                }
            }
            return read_noting_past_other_ways(agent, object, other.cache, memo, out);
        }
    }
    return read_noting_past_other_ways(agent, object, cache, memo, out);
}

namespace {

// The additions of `memo_add` that the storage makes: a transition that
// moves the storage to another class, or lengthens a boxed one.
[[gnu::noinline]] bool memo_add_by_transition(Agent& agent, const bytecode::PropertySiteMemo& memo,
                                              uint32_t object, uint32_t values, Value value) {
    if (memo.added_class != 0)
        return PropertyStorage::push_by_transition(agent, object, ElementArrayKey(memo.added_class),
                                                   memo.added, value)
            .has_value();
    const ElementArrayKey cls =
        agent.heap.shapes.records[memo_receiver_shape(memo) - 1].values_class;
    if (!is_empty_class(cls) && agent.heap.elements.values(cls).has_descriptors_bit(values))
        return false;
    return PropertyStorage::push_by_transition(agent, object, cls, memo.added, value).has_value();
}

// The addition of `memo_add` once the key's slot is found in the storage.
[[gnu::always_inline]] inline bool add_in_slot(Agent& agent, const bytecode::PropertySiteMemo& memo,
                                               OrdinaryObject& o, Value* slot, Value value) {
    *slot = value;
    agent.add_allocated(kPropertyValueBytes);
    bump_counter(agent.heap.property_change_counter, "property_change_counter");
    o.shape = memo.added;
    return true;
}

// The additions of `memo_add` into a storage of a class that boxes its
// storages, or by a transition of the storage.
[[gnu::noinline]] bool memo_add_boxed(Agent& agent, const bytecode::PropertySiteMemo& memo,
                                      uint32_t object, uint32_t values, Value value) {
    if (memo.added_class == 0) return memo_add_by_transition(agent, memo, object, values, value);
    ElementArray& array = agent.heap.elements.values(ElementArrayKey(memo.added_class));
    if (array.has_descriptors_bit(values)) return false;
    Value* slot;
    if (!array.slots.slot_at(values, memo.added_slot, slot))
        return memo_add_by_transition(agent, memo, object, values, value);
    // The caller has read the object's record: it is in the vector.
    return add_in_slot(agent, memo, agent.heap.objects.items()[object - 1], slot, value);
}

// The addition of `memo_add` into the receiver's row of the column of
// `array` (rows of 1 << `shift` slots). The receiver has the memo's shape,
// whose class is the kept one: its storage is a whole row of the column
// while the memo is valid (see `memo_storage_slot`), and the key's slot
// lies within a row.
[[gnu::always_inline]] inline bool memo_add_in_column(Agent& agent,
                                                      const bytecode::PropertySiteMemo& memo,
                                                      ElementArray& array, uint32_t shift,
                                                      uint32_t object, uint32_t values,
                                                      Value value) {
    if (array.has_descriptors_bit(values)) return false;
    Value* slot =
        column_storage_slot(array, uint8_t(shift), values, memo.added_slot, "an addition");
    // The caller has read the object's record: it is in the vector.
    return add_in_slot(agent, memo, agent.heap.objects.items()[object - 1], slot, value);
}

// The addition of a holder memo's `memo_add` once the holder is known to
// keep the key as a writable data property: the receiver's class values
// and the width of its column's rows. A transition that keeps the
// storage's class finds the key's slot there already (but for a boxed
// storage not yet lengthened to it); every other one goes by the storage.
// A class of one column was kept only with the slot below its row's width
// (`note_added_key`), so the slot lies within the receiver's row.
[[gnu::always_inline]] inline bool memo_add_past_holder(Agent& agent,
                                                        const bytecode::PropertySiteMemo& memo,
                                                        uint32_t object, uint32_t values,
                                                        Value value) {
    const uint32_t c = uint32_t(memo.added_class) - 2u;
    if (c >= kColumnClassCount) [[unlikely]]
        return memo_add_boxed(agent, memo, object, values, value);
    return memo_add_in_column(agent, memo, agent.heap.elements.stored_values(c), kColumnShift[c],
                              object, values, value);
}

// The same over a holder whose storage has attributes of its own (a
// function's prototype keeps "constructor" not enumerable): the key's
// slot must still be writable. Out of line, and reached by a jump with
// the caller's own arguments, so that the additions over holders of
// default attributes save no registers.
[[gnu::noinline]] bool memo_add_past_holder_attributes(Agent& agent,
                                                       const bytecode::PropertySiteMemo& memo,
                                                       uint32_t object, uint32_t values,
                                                       Value value) {
    if (!memo.values->writable_slot(memo_holder_record(agent, memo).values, memo.slot))
        return false;
    return memo_add_past_holder(agent, memo, object, values, value);
}

}  // namespace

KORVA_ARGUMENTS_IN_REGISTERS bool memo_add(Agent& agent, const bytecode::PropertySiteMemo& memo,
                                           uint32_t object, uint32_t values, Value value) {
    // The receiver's class values and the width of its column's rows (see
    // `memo_add_past_holder`); the shift in a word, which the 32-bit build
    // spills and reloads without widening it each time.
    ElementArray* array;
    uint32_t shift;
    if (memo.kind == bytecode::SiteMemoKind::Holder) {
        // The inherited property must still be a writable data property: a
        // value in its slot, in a storage of default attributes or one whose
        // attributes leave the slot writable. The memo names the holder's
        // class values and the slot's column, and the class's bitmap covers
        // the holder's storage (`note_added_key`).
        const OrdinaryObject& h = memo_holder_record(agent, memo);
        if ((h.shape & ~kNonExtensibleBit) != memo.holder_shape) return false;
#ifdef KORVA_CHECKED
        if (!memo.values->covers_descriptors_bit(h.values))
            panic("an addition's holder memo names a storage past its class's bitmap");
#endif
        if (memo_storage_slot(memo, h.values, "an addition's holder")->is_empty()) return false;
        if (memo.values->covered_descriptors_bit(h.values))
            return memo_add_past_holder_attributes(agent, memo, object, values, value);
        const uint32_t c = uint32_t(memo.added_class) - 2u;
        if (c >= kColumnClassCount) [[unlikely]]
            return memo_add_boxed(agent, memo, object, values, value);
        array = &agent.heap.elements.stored_values(c);
        shift = kColumnShift[c];
    } else {
        // A memo of an absent key names the column itself when the class
        // keeps one (`note_added_key`).
        if (!memo.values) [[unlikely]]
            return memo_add_boxed(agent, memo, object, values, value);
        array = memo.values;
        shift = memo.column_shift;
    }
    return memo_add_in_column(agent, memo, *array, shift, object, values, value);
}

namespace {

// The write of `read_own_key_at`: the key constant `key` of a site whose
// memo held an own property at `slot`, when the ordinary object `object`
// holds it there too, is written there in place without the lookup and
// noted in the memo. A key of other bits is taken for another key (a
// string that names an index is kept as an Integer key, so it never
// matches), which the lookup decides.
bool write_own_key_at(Agent& agent, uint32_t object, Value key, uint32_t slot,
                      bytecode::PropertySiteMemo& memo, Value value) {
    const OrdinaryObject* o = ordinary_record(agent, object);
    if (!o) return false;
    const uint32_t shape = o->shape & ~kNonExtensibleBit;
    const PropertyKey* held = key_of_shape(agent, shape, slot);
    return held && held->value.bits_equal(key) &&
           write_own_slot(agent, *o, shape, slot, value, &memo) == CachedWrite::Written;
}

}  // namespace

bool cached_site_write(Agent& agent, uint32_t object, uint32_t cache, Value key, Value value,
                       bytecode::PropertySiteMemo& memo) {
    VmBufferPools::OtherWays& other = other_ways(agent, memo);
    if (holds_other_ways(other, cache, memo))
        for (bytecode::PropertySiteMemo& way : other.ways)
            if (memo_write(agent, way, object, value)) {
                swap_in_other_way(way, memo);
                return true;
            }
    // The slot of the memo's own property, taken before the memo joins the
    // other ways: a site of many shapes writes the fields that its objects
    // keep at the same slots there, as its reads find them.
    const uint32_t slot = memo.slot;
    const bool own = memo.shape != 0 && memo.kind == bytecode::SiteMemoKind::Own;
    keep_other_way(agent, vm_pools(agent), cache, memo);
    if (own && key.is_string() && write_own_key_at(agent, object, key, slot, memo, value))
        return true;
    switch (cached_ordinary_write(agent, object, cache, value, &memo)) {
        case CachedWrite::Written:
            return true;
        case CachedWrite::Add: {
            const uint32_t before = ordinary_record(agent, object)->shape;
            if (!key.is_string() || !add_property_through_cache(
                                        agent, object, PropertyKey::from_string(key), value, cache))
                return false;
            note_added_key(agent, memo, before, ordinary_record(agent, object)->shape);
            return true;
        }
        case CachedWrite::NotHandled:
            return false;
    }
    return false;
}

KORVA_ARGUMENTS_IN_REGISTERS bool regexp_last_index_site_write(Agent& agent, Value receiver,
                                                               Value key, Value value) {
    if (receiver.tag() != Tag::RegExp || value.tag() != Tag::Integer || !key.is_string())
        return false;
    RegExpRecord& record = agent.heap.exotics.regexps[HeapIndex<RegExpKind>{receiver.heap_index()}];
    const int64_t n = value.signed_payload();
    if (record.backing_object != 0 || n < 0 || n >= int64_t(kLastIndexUnset)) return false;
    // "lastIndex" is a heap string, and a string that would become an index
    // key is a short one, so the key is compared as it is: with the key's
    // memo while it holds, without a call.
    const Agent::StaticStringMemo& memo = agent.last_index_key_memo;
    if (memo.collections == agent.collection_counter && !memo.value.is_empty()) {
        if (!key.bits_equal(memo.value)) return false;
    } else if (!(PropertyKey{key} == last_index_key(agent))) {
        return false;
    }
    record.last_index = uint32_t(n);
    return true;
}

bool add_property_through_cache(Agent& agent, uint32_t object, PropertyKey key, Value value,
                                uint32_t cache, Value owner) {
    if (OrdinaryObject::record(agent, object).shape & kNonExtensibleBit) return false;
    ElementDescriptor plain;
    plain.code = kDefaultDescriptorCode;
    if (owner.is_empty()) owner = OrdinaryObject::value_of(object);
    if (!PropertyStorage::push(agent, object, owner, key, value, plain)) return false;
    const uint32_t shape = OrdinaryObject::record(agent, object).shape;
    if (!ObjectShape::is_unique(agent.heap, shape))
        agent.heap.lookup_caches.insert_own(cache, shape & ~kNonExtensibleBit,
                                            agent.heap.shapes[shape].key_count - 1);
    return true;
}

namespace {

// The holder and slot of the property that a cache way for `shape` names
// (own ways name the ordinary object `own`); holder 0 when the way is
// missing, absent, custom or names no ordinary object.
struct CachedSlot {
    uint32_t holder = 0;
    uint32_t slot = 0;
};

CachedSlot cached_slot_for_shape(Agent& agent, uint32_t shape, uint32_t own, uint32_t cache) {
    const LookupCaches& caches = agent.heap.lookup_caches;
    CacheWay at = find_cache_way(caches, cache, shape);
    if (at.record == 0) return {};
    const uint16_t word = caches.records[at.record - 1].way[at.way];
    if (word & (kWayAbsent | kWayCustom)) return {};
    uint32_t holder = own;
    if (word & kWayOnHolder) {
        Value h = caches.holders[at.record - 1][at.way];
        if (h.tag() != Tag::Object) return {};
        holder = h.heap_index();
    }
    if (ordinary_record(agent, holder) == nullptr) return {};
    return {holder, uint32_t(word & kWayOffsetMask)};
}

// The getter (or setter) stored at a slot of an ordinary object; empty when
// the slot holds no accessor with one.
Value accessor_at_slot(Agent& agent, CachedSlot at, bool setter) {
    ElementsVector values = OrdinaryObject::values_vector(agent, at.holder);
    if (at.slot >= values.len || !agent.heap.elements.get(values)[at.slot].is_empty())
        return Value::empty();
    std::optional<ElementDescriptor> d = agent.heap.elements.slot_descriptor(values, at.slot);
    if (!d) return Value::empty();
    return setter ? (d->has_setter() ? d->setter : Value::empty())
                  : (d->has_getter() ? d->getter : Value::empty());
}

}  // namespace

// The getter (or setter) of the accessor property that a cache way for
// `shape` names, own ways read from the ordinary object `own`; empty when
// there is none.
static Value cached_accessor_for_shape(Agent& agent, uint32_t shape, uint32_t own, uint32_t cache,
                                       bool setter) {
    const CachedSlot at = cached_slot_for_shape(agent, shape, own, cache);
    if (at.holder == 0) return Value::empty();
    return accessor_at_slot(agent, at, setter);
}

uint32_t cached_accessor_function(Agent& agent, uint32_t object, uint32_t cache, bool setter) {
    const CachedSlot at =
        cached_slot_for_shape(agent, cached_shape_of(agent, object), object, cache);
    if (at.holder == 0) return 0;
    Agent::AccessorMemo& memo = setter ? agent.setter_memo : agent.getter_memo;
    const uint64_t changes = agent.heap.property_change_counter;
    if (memo.function != 0 && memo.holder == at.holder && memo.slot == at.slot &&
        memo.collections == agent.collection_counter && memo.property_changes == changes)
        return memo.function;
    const Value f = accessor_at_slot(agent, at, setter);
    if (f.tag() != Tag::ECMAScriptFunction) return 0;
    memo = {agent.collection_counter, changes, at.slot, at.holder, f.heap_index()};
    return memo.function;
}

bool try_put_value_at_global_site(Agent& agent, BindingSitePart p,
                                  const std::optional<Reference>& reference, Value name,
                                  Value value) {
    if (p.depth_or_marker != kSiteGlobalLexical && p.depth_or_marker != kSiteGlobalProperty)
        return false;
    const uint32_t named =
        p.depth_or_marker == kSiteGlobalLexical
            ? (reference ? agent.heap.realms[RealmIndex{current_realm(agent)}].global_environment
                         : 0)
            : agent.heap.global_binding_stamp.global_environment;
    return reference_allows_global_site(reference, named) &&
           try_put_cached_global_binding(agent, p, name, value);
}

bool try_put_binding_at_depth(Agent& agent, BindingSitePart p, Value name, Value value) {
    if (agent.execution_context_stack.empty() ||
        !agent.execution_context_stack.back().runs_script())
        return false;
    DeclarativeEnvironmentRecord* record = nullptr;
    Binding* const binding =
        binding_at_depth_site(agent, agent.execution_context_stack.back().lexical_environment, p,
                              BindingKey::of(name), &record);
    if (binding == nullptr || !binding->mutable_ || binding->value.is_empty()) return false;
    binding->value = value;
    if (binding->mapped_element != 0) write_mapped_element(agent, *record, p.index, value);
    return true;
}

namespace {

constexpr Value kLengthKey =
    Value::inline_payload(Tag::SmallString, 0xFF6874676E656CULL);  // "length"

// An Integer key that is an array index (0 .. 2^32 - 2).
bool array_index_of(Value key, uint32_t& index) {
    if (key.tag() != Tag::Integer) return false;
    int64_t i = key.signed_payload();
    if (i < 0 || i > int64_t(UINT32_MAX) - 1) return false;
    index = uint32_t(i);
    return true;
}

// The kinds whose named properties the caches read: arrays, functions,
// typed arrays, DataViews, ArrayBuffers, regular expressions, the keyed
// collections and arguments objects, through their backing objects (an
// arguments object is its own) or their prototypes' root shapes.
constexpr bool cached_through_kind(Tag tag) {
    switch (tag) {
        case Tag::Arguments:
        case Tag::ArrayBuffer:
        case Tag::DataView:
        case Tag::RegExp:
        case Tag::Map:
        case Tag::Set:
        case Tag::WeakMap:
        case Tag::WeakSet:
        case Tag::Array:
        case Tag::BoundFunction:
        case Tag::BuiltinFunction:
        case Tag::ECMAScriptFunction:
        case Tag::BuiltinConstructorFunction:
        case Tag::BuiltinPromiseResolvingFunction:
            return true;
        default:
            return is_typed_array_tag(tag);
    }
}

// Whether an object of a cached kind answers `key` itself rather than from
// its named properties: an array its "length" and elements, a function its
// "length" and "name", a typed array every key that may be a numeric text
// (empty, or beginning with a digit, "-", "I" or "N"), a regular expression
// its "lastIndex" (held in its record until it has a backing object), an
// arguments object its elements (which may be mapped to parameters); a
// DataView and an ArrayBuffer keep none (their members are their
// prototypes' accessors and methods).
bool kind_keeps_key(Agent& agent, Tag tag, PropertyKey key) {
    uint32_t index;
    if (tag == Tag::ArrayBuffer || tag == Tag::DataView) return false;
    if (tag == Tag::RegExp) return key == last_index_key(agent);
    if (tag == Tag::Arguments) return array_index_of(key.value, index);
    if (tag == Tag::Array)
        return key == PropertyKey{kLengthKey} || array_index_of(key.value, index);
    if (!is_typed_array_tag(tag)) return key == PropertyKey{kLengthKey} || key == name_key();
    if (!key.value.is_string()) return !key.value.is_symbol();
    if (string_utf16_len(agent, key.value) == 0) return true;
    const uint16_t first = string_code_unit_at(agent, key.value, 0);
    return (first >= '0' && first <= '9') || first == '-' || first == 'I' || first == 'N';
}

// Whether `object`, of a cached kind, answers `key` itself: as its kind
// does, and a script constructor its "prototype" while that is still to be
// made (the full read makes it; until then the function shares its root
// shape with functions that have none).
bool keeps_key(Agent& agent, Value object, PropertyKey key) {
    return kind_keeps_key(agent, object.tag(), key) || reads_pending_prototype(agent, object, key);
}

// Whether an object of kind `tag` without a backing object is cached under
// the home realm's default prototype for its kind: every cached kind but
// ECMAScript functions (their own realm's), bound functions (their
// target's), and arrays and arguments objects (cached otherwise). Builtin
// functions take their own realm's, the home realm's for all but those of
// the other realms (`home_realm_builtin`).
constexpr bool takes_home_realm_prototype(Tag tag) {
    switch (tag) {
        case Tag::Arguments:
        case Tag::Array:
        case Tag::BoundFunction:
        case Tag::ECMAScriptFunction:
            return false;
        default:
            return cached_through_kind(tag);
    }
}

// The slot of the pools' kind memo for each tag: the kinds that take the
// home realm's prototype in turn, kNoKindShape for the others.
constexpr uint8_t kNoKindShape = 0xFF;
constexpr std::array<uint8_t, 256> kKindShapeSlots = [] {
    std::array<uint8_t, 256> slots{};
    uint8_t next = 0;
    for (uint32_t t = 0; t < slots.size(); ++t)
        slots[t] = takes_home_realm_prototype(Tag(t)) ? next++ : kNoKindShape;
    return slots;
}();
static_assert(kKindShapeSlots[uint8_t(Tag::Float64Array)] == VmBufferPools::kKindShapes - 1 &&
              kKindShapeSlots.back() == kNoKindShape);

// Whether a builtin function without a backing object is cached under the
// home realm's %Function.prototype%: one of the home realm's.
bool home_realm_builtin(Agent& agent, Value object) {
    if (object.tag() == Tag::BuiltinFunction)
        return agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{object.heap_index()}]
                   .realm == kHomeRealm;
    if (object.tag() == Tag::BuiltinConstructorFunction)
        return agent.heap.functions
                   .constructors[HeapIndex<BuiltinConstructorFunctionKind>{object.heap_index()}]
                   .realm == kHomeRealm;
    return true;
}

// The shape of `object`, of a kind with a slot in the pools' memo, noted
// there (out of line: the memo is filled anew after each collection).
[[gnu::noinline]] uint32_t note_kind_shape(Agent& agent, Value object, uint32_t slot) {
    const uint32_t shape = Object::object_shape(agent, object) & ~kNonExtensibleBit;
    if (!home_realm_builtin(agent, object)) return shape;
    VmBufferPools::KindShapeMemo& memo = vm_pools(agent).kind_shapes;
    if (memo.collections != agent.collection_counter) memo = {agent.collection_counter, {}};
    memo.shapes[slot] = shape;
    return shape;
}

// The shape the pools' memo holds for the kind slot `slot`, 0 when it holds
// none.
[[gnu::always_inline]] inline uint32_t remembered_kind_shape(const Agent& agent, uint32_t slot) {
    if (const VmBufferPools* pools = agent.vm_buffer_pools.get()) [[likely]] {
        const VmBufferPools::KindShapeMemo& memo = pools->kind_shapes;
        if (memo.collections == agent.collection_counter) return memo.shapes[slot];
    }
    return 0;
}

// The shape under which an object of a cached kind without a backing
// object is cached: for arrays the home realm's array root shape (0 when
// the realm has no run of root shapes), else its prototype's root shape;
// for the kinds whose prototype is the home realm's, through the pools'
// memo (only those kinds get a shape there, so a hit needs no test of the
// kind; a builtin function of another realm is never noted, and is told
// apart before the memo is read).
uint32_t named_property_shape(Agent& agent, Value object) {
    if (object.tag() == Tag::Array) {
        const uint32_t first = agent.heap.realms[RealmIndex{kHomeRealm}].intrinsic_shapes;
        return first == 0 ? 0 : first + 1;
    }
    const uint32_t slot = kKindShapeSlots[uint8_t(object.tag())];
    if (slot == kNoKindShape || agent.execution_context_stack.empty())
        return Object::object_shape(agent, object) & ~kNonExtensibleBit;
    if (!home_realm_builtin(agent, object))
        return Object::object_shape(agent, object) & ~kNonExtensibleBit;
    if (const uint32_t shape = remembered_kind_shape(agent, slot)) return shape;
    return note_kind_shape(agent, object, slot);
}

// The realm's prototype of a primitive's kind holds its named properties in
// itself when ordinary, or in its backing object when it is a wrapper (the
// String and Number prototypes are wrappers of "" and 0, whose only keys of
// their own are a string's "length" and indexes, which the caller answers or
// refuses first).
uint32_t primitive_prototype_holder(Agent& agent, Value prototype) {
    if (prototype.tag() == Tag::Object) return prototype.heap_index();
    return prototype.tag() == Tag::PrimitiveObject ? Object::backing_object(agent, prototype) : 0;
}

bool read_through_prototype(Agent& agent, Value prototype, uint32_t cache, Value& out) {
    const uint32_t holder = primitive_prototype_holder(agent, prototype);
    return holder != 0 && cached_ordinary_read(agent, holder, cache, out);
}

// The realm's prototype through which a string or number receiver's named
// property `key` is read; none for a key the string answers itself.
std::optional<Value> primitive_read_prototype(Agent& agent, Value receiver, PropertyKey key) {
    const RealmRecord& realm =
        agent.heap.realms[RealmIndex{agent.execution_context_stack.back().realm}];
    if (receiver.is_number()) return realm.number_prototype;
    if (!receiver.is_string()) return std::nullopt;
    uint32_t index;
    if (key == PropertyKey{kLengthKey} || array_index_of(key.value, index)) return std::nullopt;
    return realm.string_prototype;
}

}  // namespace

namespace {

// `cached_read_of_value` past the elements an array's storage holds.
[[gnu::noinline]] bool cached_read_of_value_past_elements(Agent& agent, Value receiver,
                                                          Value key_value, uint32_t cache,
                                                          Value& out) {
    const PropertyKey key =
        key_value.is_string() ? PropertyKey::from_string(key_value) : PropertyKey{key_value};
    if (receiver.is_number() || receiver.is_string()) {
        if (receiver.is_string() && key == PropertyKey{kLengthKey}) {
            out = Value::integer(string_utf16_len(agent, receiver));
            return true;
        }
        const std::optional<Value> prototype = primitive_read_prototype(agent, receiver, key);
        return prototype && read_through_prototype(agent, *prototype, cache, out);
    }
    const bool length = key == PropertyKey{kLengthKey};
    switch (receiver.tag()) {
        case Tag::Array: {
            if (length) {
                out = Value::integer(Array::length(agent, receiver.heap_index()));
                return true;
            }
            // An element at a constant index (`pair[1]`): a data element
            // answers; a hole, an accessor or an index past the end takes
            // the full read.
            if (uint32_t index; array_index_of(key.value, index)) {
                out = Array::element(agent, receiver.heap_index(), index);
                return !out.is_empty();
            }
            break;
        }
        default:
            break;
    }
    if (!cached_through_kind(receiver.tag()) || keeps_key(agent, receiver, key)) return false;
    // A function whose prototype object is still to be made gets it with
    // its backing object once one of its named properties is read: the
    // next reads take the backing object's memo in the loop.
    if (prototype_pending(agent, receiver)) Object::create_backing_object(agent, receiver);
    const uint32_t backing = Object::backing_object(agent, receiver);
    const uint32_t shape =
        backing != 0 ? cached_shape_of(agent, backing) : named_property_shape(agent, receiver);
    if (shape != 0 && cached_read_for_shape(agent, shape, backing, cache, out)) return true;
    // A typed array's "length" read through the realm's own getter: its
    // answer, without the call.
    if (length && is_typed_array_tag(receiver.tag()) && shape != 0) {
        const Value getter = cached_accessor_for_shape(agent, shape, backing, cache, false);
        if (getter.tag() == Tag::BuiltinFunction &&
            agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{getter.heap_index()}]
                    .behaviour == &typed_array_prototype_length) {
            out = typed_array_length_value(agent, receiver);
            return true;
        }
    }
    return false;
}

}  // namespace

bool cached_read_of_value(Agent& agent, Value receiver, Value key_value, uint32_t cache,
                          Value& out) {
    if (agent.execution_context_stack.empty()) return false;
    // An array's element at a constant index (`pair[1]`) that its storage
    // holds, as the keyed reads find it, without the registers the rest
    // saves; a hole, an index past the storage or a key of another kind
    // goes on there.
    if (dense_element_read(agent, receiver, key_value, out)) return true;
    return cached_read_of_value_past_elements(agent, receiver, key_value, cache, out);
}

bool array_site_read(Agent& agent, Value array, uint32_t cache, bytecode::PropertySiteMemo& memo,
                     Value& out) {
    if (agent.execution_context_stack.empty()) return false;
    const uint32_t shape = named_property_shape(agent, array);
    return shape != 0 && (memo_read_for_shape(agent, memo, shape, out) ||
                          cached_read_for_shape(agent, shape, 0, cache, out, &memo));
}

namespace {

// The rest of `kind_site_read` once the memo has not answered on the
// kind's remembered shape.
[[gnu::noinline]] bool kind_site_read_past_memo(Agent& agent, Value object, uint32_t cache,
                                                bytecode::PropertySiteMemo& memo, Value& out) {
    const uint32_t backing =
        object.tag() == Tag::RegExp
            ? agent.heap.exotics.regexps[HeapIndex<RegExpKind>{object.heap_index()}].backing_object
            : Object::backing_object(agent, object);
    if (backing != 0)
        return memo_read(agent, memo, backing, out) ||
               cached_ordinary_read_noting(agent, backing, cache, memo, out);
    const uint32_t shape = named_property_shape(agent, object);
    return shape != 0 && (memo_read_for_shape(agent, memo, shape, out) ||
                          cached_read_for_shape(agent, shape, 0, cache, out, &memo));
}

}  // namespace

KORVA_ARGUMENTS_IN_REGISTERS bool kind_site_read(Agent& agent, Value object, uint32_t cache,
                                                 bytecode::PropertySiteMemo& memo, Value& out) {
    if (agent.execution_context_stack.empty()) return false;
    // A method read off a regular expression without a backing object
    // (re.exec) that the memo answers on the kind's remembered shape makes
    // no call, and so saves no register; the rest is a jump.
    static_assert(kKindShapeSlots[uint8_t(Tag::RegExp)] != kNoKindShape);
    if (object.tag() == Tag::RegExp &&
        agent.heap.exotics.regexps[HeapIndex<RegExpKind>{object.heap_index()}].backing_object ==
            0) {
        const uint32_t shape = remembered_kind_shape(agent, kKindShapeSlots[uint8_t(Tag::RegExp)]);
        if (shape != 0 && memo_read_for_shape(agent, memo, shape, out)) return true;
    }
    return kind_site_read_past_memo(agent, object, cache, memo, out);
}

namespace {

// The rest of `string_site_read` once the memo has not answered: the
// holder found again after a collection or in another realm, then the
// memo tried on it and the cached read.
[[gnu::noinline]] bool string_site_read_past_memo(Agent& agent, Value string, Value key,
                                                  uint32_t cache, bytecode::PropertySiteMemo& memo,
                                                  Value& out) {
    const uint32_t realm = agent.execution_context_stack.back().realm;
    VmBufferPools::StringHolderMemo& known = vm_pools(agent).string_holder;
    uint32_t holder = known.holder;
    if (known.collections != agent.collection_counter || known.realm != realm) {
        const std::optional<Value> prototype =
            primitive_read_prototype(agent, string, PropertyKey::from_string(key));
        if (!prototype) return false;
        holder = primitive_prototype_holder(agent, *prototype);
        if (holder == 0) return false;
        known = {agent.collection_counter, realm, holder};
    }
    return memo_read(agent, memo, holder, out) ||
           cached_ordinary_read_noting(agent, holder, cache, memo, out);
}

}  // namespace

KORVA_ARGUMENTS_IN_REGISTERS bool string_site_read(Agent& agent, Value string, Value key,
                                                   uint32_t cache, bytecode::PropertySiteMemo& memo,
                                                   Value& out) {
    if (agent.execution_context_stack.empty() || !key.is_string()) return false;
    // "length" and the indexes are the string's own: a key that may be an
    // index takes the full read. That is a short one beginning with a
    // digit: a key of a heap string is never an index (see
    // `PropertyKey::from_string`).
    if (key.is_small_string() && key.byte(1) >= '0' && key.byte(1) <= '9') return false;
    if (key.bits_equal(kLengthKey)) return false;
    // A read the memo answers on the holder the last one found makes no
    // call, and so saves no register; the rest is a jump.
    if (const VmBufferPools* const pools = agent.vm_buffer_pools.get()) [[likely]] {
        const VmBufferPools::StringHolderMemo& known = pools->string_holder;
        if (known.collections == agent.collection_counter &&
            known.realm == agent.execution_context_stack.back().realm &&
            memo_read(agent, memo, known.holder, out))
            return true;
    }
    return string_site_read_past_memo(agent, string, key, cache, memo, out);
}

void record_exotic_way(Agent& agent, Value receiver, PropertyKey key, uint32_t cache) {
    if (cache == 0) return;
    if (receiver.is_number() || receiver.is_string()) {
        // The garbage-free lookup on the prototype's holder records its way,
        // which the next read of a primitive of this kind takes.
        if (agent.execution_context_stack.empty()) return;
        const std::optional<Value> prototype = primitive_read_prototype(agent, receiver, key);
        if (const uint32_t holder = prototype ? primitive_prototype_holder(agent, *prototype) : 0) {
            const Value at = OrdinaryObject::value_of(holder);
            (void)Object::try_get(agent, at, key, at, cache);
        }
        return;
    }
    if (!cached_through_kind(receiver.tag()) || keeps_key(agent, receiver, key)) return;
    if (uint32_t backing = Object::backing_object(agent, receiver)) {
        const Value holder = OrdinaryObject::value_of(backing);
        (void)Object::try_get(agent, holder, key, holder, cache);
        return;
    }
    const uint32_t shape = named_property_shape(agent, receiver);
    LookupCaches& caches = agent.heap.lookup_caches;
    if (shape == 0 || find_cache_way(caches, cache, shape).record != 0) return;
    for (std::optional<Value> at = Object::internal_prototype(agent, receiver);;) {
        if (!at) {
            caches.add_way(agent.heap, key, shape, kWayAbsent, kNoObject);
            return;
        }
        uint32_t holder = 0;
        if (at->tag() == Tag::Object) {
            holder = at->heap_index();
        } else {
            if (!cached_through_kind(at->tag()) || keeps_key(agent, *at, key)) return;
            holder = Object::backing_object(agent, *at);
        }
        if (holder != 0) {
            if (std::optional<uint32_t> slot = OrdinaryObject::find_property(agent, holder, key)) {
                if (*slot <= kWayOffsetMask)
                    caches.add_way(agent.heap, key, shape, uint16_t(*slot | kWayOnHolder),
                                   OrdinaryObject::value_of(holder));
                return;
            }
        }
        at = Object::internal_prototype(agent, *at);
    }
}

namespace {

// `o.p = v` on the ordinary object `object` through the key's cache `cache`:
// in place, or as a new own property where the cache knows the key missing
// along the chain or inherited as a writable data property. A shape the
// cache has no way for yet gets one from the lookup first. False leaves the
// full write (nothing is written then).
bool cached_object_write(Agent& agent, Value object, PropertyKey key, Value value, uint32_t cache) {
    CachedWrite outcome = cached_ordinary_write(agent, object.heap_index(), cache, value);
    if (outcome == CachedWrite::NotHandled &&
        find_cache_way(agent.heap.lookup_caches, cache, cached_shape_of(agent, object.heap_index()))
                .record == 0) {
        // No way for this shape yet: the garbage-free lookup records one
        // (own, on a holder, or absent along the chain), so that an addition
        // to a fresh object goes through the cache from now on.
        (void)Object::try_get(agent, object, key, object, cache);
        outcome = cached_ordinary_write(agent, object.heap_index(), cache, value);
    }
    switch (outcome) {
        case CachedWrite::Written:
            return true;
        case CachedWrite::Add:
            return add_property_through_cache(agent, object.heap_index(), key, value, cache);
        case CachedWrite::NotHandled:
            return false;
    }
    return false;
}

// `o[k] = v` where the keyed path in the loop found no own data property to
// write: for an ordinary object and a string key that some code names as a
// property (the key has a cache), the write goes as `o.k = v` would, through
// that cache. A copy of one object's properties into another by their keys
// adds each through the ways its first copies recorded. Keys that no code
// names, such as a dictionary's, make no cache records here and take the
// full write.
bool keyed_write_through_key_cache(Agent& agent, Value object, Value key, Value value) {
    if (object.tag() != Tag::Object || !key.is_string()) return false;
    const PropertyKey k = key_from_string_value(agent, key);
    if (k.tag() == Tag::Integer) return false;
    const uint32_t cache = agent.heap.lookup_caches.existing_cache_for_key(agent, k);
    return cache != 0 && cached_object_write(agent, object, k, value, cache);
}

// Whether the cache way for `shape` lets a write add the key as a new own
// property: the key is missing along the chain, or inherited as a writable
// data property.
bool cached_add_for_shape(Agent& agent, uint32_t shape, uint32_t cache) {
    const LookupCaches& caches = agent.heap.lookup_caches;
    const CacheWay at = find_cache_way(caches, cache, shape);
    if (at.record == 0) return false;
    const uint16_t word = caches.records[at.record - 1].way[at.way];
    if (word & kWayAbsent) return true;
    return (word & kWayOnHolder) && !(word & kWayCustom) &&
           holder_slot_writable_data(agent, caches.holders[at.record - 1][at.way],
                                     word & kWayOffsetMask);
}

// `a.p = v` on an array, for a key the array does not answer itself (not
// "length" nor an index): written through the cache in its backing object,
// which is made for the first such key when the cache lets the array root
// shape add it. A shape the cache has no way for yet gets one from the
// lookup first. An array that has its backing object is written through
// the site's memo `memo` as an ordinary object is (in place, or added by
// the transition the site took before, which only shared shapes take), as
// its reads are. False leaves the full write (nothing is written then).
bool cached_array_named_write(Agent& agent, Value array, PropertyKey key, Value value,
                              uint32_t cache, bytecode::PropertySiteMemo* memo) {
    if (agent.execution_context_stack.empty() || kind_keeps_key(agent, Tag::Array, key))
        return false;
    const uint32_t backing = Object::backing_object(agent, array);
    if (backing == 0) {
        const uint32_t shape = named_property_shape(agent, array);
        if (shape == 0) return false;
        if (find_cache_way(agent.heap.lookup_caches, cache, shape).record == 0)
            record_exotic_way(agent, array, key, cache);
        if (!cached_add_for_shape(agent, shape, cache)) return false;
        return add_property_through_cache(agent, Object::create_backing_object(agent, array), key,
                                          value, cache, array);
    }
    if (memo != nullptr && memo_write(agent, *memo, backing, value)) return true;
    if (find_cache_way(agent.heap.lookup_caches, cache, cached_shape_of(agent, backing)).record ==
        0)
        record_exotic_way(agent, array, key, cache);
    // A shape of its own (a prototype's, such as Array.prototype's) takes
    // its additions in place, which update the caches of the objects that
    // inherit from the array: the site's write would name the backing
    // object to them instead.
    if (memo != nullptr &&
        !ObjectShape::is_unique(agent.heap, OrdinaryObject::record(agent, backing).shape))
        return cached_site_write(agent, backing, cache, key.value, value, *memo);
    switch (cached_ordinary_write(agent, backing, cache, value)) {
        case CachedWrite::Written:
            return true;
        case CachedWrite::Add:
            return add_property_through_cache(agent, backing, key, value, cache, array);
        case CachedWrite::NotHandled:
            return false;
    }
    return false;
}

}  // namespace

bool keyed_fast_read_general(Agent& agent, Value object, Value key, Value& out) {
    uint32_t index;
    if (object.tag() == Tag::Array && array_index_of(key, index)) {
        out = Array::element(agent, object.heap_index(), index);
        if (!out.is_empty()) return true;
        // A hole or an index past the end (a sparse table's missing entry):
        // undefined when the array has no such own element and its
        // prototypes hold no elements, as the walk along them finds.
        if (!array_prototypes_hold_no_elements(agent, object.heap_index()) ||
            array_get_own_property(agent, object.heap_index(), PropertyKey{key}))
            return false;
        out = Value::undefined();
        return true;
    }
    if (key.tag() == Tag::Integer && key.signed_payload() >= 0 &&
        (object.tag() == Tag::Arguments || is_typed_array_tag(object.tag()))) {
        std::optional<Value> element =
            try_get_indexed_element_fast(agent, object, uint64_t(key.signed_payload()));
        if (element) out = *element;
        return element.has_value();
    }
    if (object.tag() == Tag::Object && key.is_string()) {
        auto slot = OrdinaryObject::find_property(agent, object.heap_index(),
                                                  PropertyKey::from_string(key));
        return slot && read_ordinary_slot(agent, object.heap_index(), *slot, out);
    }
    return false;
}

bool keyed_fast_write_general(Agent& agent, Value object, Value key, Value value) {
    uint32_t index;
    if (object.tag() == Tag::Array && array_index_of(key, index)) {
        std::span<Value> stored = Array::stored_elements(agent, object.heap_index());
        if (index >= stored.size() || stored[index].is_empty())
            return array_try_store_new_element(agent, object.heap_index(), index, value);
        ElementsVector elements = agent.heap.arrays.elements(ArrayIndex{object.heap_index()});
        elements.len = uint32_t(stored.size());
        return agent.heap.elements.try_set_existing(elements, index, value);
    }
    // A typed array writes a value of its content type when the index is
    // valid and ignores it otherwise; other values convert on the full path.
    if (key.tag() == Tag::Integer && key.signed_payload() >= 0 &&
        is_typed_array_tag(object.tag()) && typed_array_has_content_type(object.tag(), value)) {
        typed_array_write_element(agent, object, uint64_t(key.signed_payload()), value);
        return true;
    }
    if (object.tag() == Tag::Object && key.is_string()) {
        auto slot = OrdinaryObject::find_property(agent, object.heap_index(),
                                                  PropertyKey::from_string(key));
        if (!slot) return false;
        return agent.heap.elements.try_set_existing(
            OrdinaryObject::values_vector(agent, object.heap_index()), *slot, value);
    }
    return false;
}

namespace {

constexpr uint8_t kPrivateNameTag = 0x86;

ExecutionContext& script_context(Agent& agent) {
    if (agent.execution_context_stack.empty()) panic("Agent is corrupted");
    ExecutionContext& context = agent.execution_context_stack.back();
    if (!context.runs_script()) panic("Agent is corrupted");
    return context;
}

bool running_strict(Agent& agent) {
    return script_context(agent).strict == 1;
}

const bytecode::Executable& code_of(const Agent& agent, uint32_t handle) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    if (!exe.code) panic("interpreter: an Executable without its code block");
    return exe;
}

Value constant_in(const std::vector<Value>& constants, uint32_t index) {
    if (index >= constants.size())
        panic("index out of bounds: the constant table of an Executable");
    return constants[index];
}

Value constant_at(const Agent& agent, uint32_t handle, uint32_t index) {
    return constant_in(code_of(agent, handle).code->constants, index);
}

Value identifier_in(const std::vector<Value>& constants, uint32_t index) {
    Value v = constant_in(constants, index);
    if (!v.is_string()) panic("Invalid identifier index: Value was not a String");
    return v;
}

Value identifier_at(const Agent& agent, uint32_t handle, uint32_t index) {
    return identifier_in(code_of(agent, handle).code->constants, index);
}

PropertyKey property_key_at(const Agent& agent, uint32_t handle, uint32_t index) {
    Value v = constant_at(agent, handle, index);
    if (v.is_string()) return PropertyKey::from_string(v);
    if (v.is_symbol() || v.tag() == Tag::Integer) return PropertyKey{v};
    panic("internal error: entered unreachable code: a property key constant of another kind");
}

uint32_t cache_at(const Agent& agent, uint32_t handle, uint32_t index) {
    const auto& caches = code_of(agent, handle).code->caches;
    if (index >= caches.size())
        panic("index out of bounds: the lookup cache table of an Executable");
    return caches[index];
}

// The third and fourth operands of a 9-byte instruction.
std::pair<uint16_t, uint16_t> operands_cd(const Agent& agent, uint32_t handle, const Vm& vm) {
    uint32_t word = bytecode::read_u32(executable_at(agent, handle).code_begin() + vm.ip - 4);
    return {uint16_t(word), uint16_t(word >> 16)};
}

Value& slot_at(Vm& vm, uint32_t index) {
    if (index >= vm.stack.size()) panic("interpreter: index slot past the value stack");
    return vm.stack[index];
}

Value take_result(Vm& vm) {
    if (!vm.result) panic("Expected result value to not be empty");
    Value v = *vm.result;
    vm.result.reset();
    return v;
}

Reference take_reference(Vm& vm) {
    if (!vm.reference || vm.reference->is_none())
        panic("interpreter: the reference register is empty");
    Reference r = *vm.reference;
    vm.reference.reset();
    return r;
}

Value pop(Vm& vm) {
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    Value v = vm.stack.back();
    vm.stack.pop_back();
    return v;
}

JsResult<ColdResult> failed(const JsError& e) {
    return std::unexpected(e);
}

// --- the three operations, garbage-free first ------------------------------------

JsResult<Value> get_value(Agent& agent, Vm& vm, const Reference& r, uint32_t cache) {
    auto got = Reference::get_value(agent, r, cache);
    if (got) return *got;
    park_vm(agent, vm);
    auto full = Reference::get_value_full(agent, r);
    unpark_vm(agent, vm);
    return full;
}

JsResult<> put_value(Agent& agent, Vm& vm, const Reference& r, Value value, uint32_t cache) {
    auto done = Reference::put_value(agent, r, value, cache);
    if (done) return *done;
    park_vm(agent, vm);
    auto full = Reference::put_value_full(agent, r, value);
    unpark_vm(agent, vm);
    return full;
}

JsResult<Reference> resolve(Agent& agent, Vm& vm, Value name, uint32_t cache) {
    script_context(agent);
    Reference quick = resolve_binding(agent, name, cache);
    if (!quick.is_none()) return quick;
    park_vm(agent, vm);
    const ExecutionContext& context = script_context(agent);
    auto full = get_identifier_reference(agent, context.lexical_environment, name, cache,
                                         context.strict == 1);
    unpark_vm(agent, vm);
    return full;
}

bool is_plain_property(const Reference& r) {
    return r.plain_kind() == ReferenceKind::Property && uint8_t(r.name.tag()) != kPrivateNameTag;
}

// After a full write through a cache: where the key now lives for the
// object's shape (own, on a prototype, or an accessor) is recorded by the
// garbage-free lookup, so that the next write hits.
void record_own_way(Agent& agent, Value object, PropertyKey key, uint32_t cache) {
    if (cache == 0 || object.tag() != Tag::Object) return;
    (void)Object::try_get(agent, object, key, object, cache);
}

// Converts the expression key of the register's reference in place.
JsResult<> convert_expression_key(Agent& agent, Vm& vm) {
    if (!vm.reference || vm.reference->is_none())
        panic("interpreter: the reference register is empty");
    Reference& r = *vm.reference;
    const ReferenceKind kind = r.plain_kind();
    if (kind != ReferenceKind::PropertyExpression && kind != ReferenceKind::SuperExpression)
        return {};
    const ObjectOperations& ops = object_operations(agent);
    std::optional<JsResult<PropertyKey>> key;
    if (ops.try_to_property_key) key = ops.try_to_property_key(agent, r.name);
    if (!key) {
        if (kind == ReferenceKind::PropertyExpression && r.base.is_undefined_or_null())
            return std::unexpected(
                throw_cannot_read_expression_key(agent, r.name, r.base.is_null()));
        if (!ops.to_property_key) object_operation_missing("to_property_key");
        park_vm(agent, vm);
        key = ops.to_property_key(agent, vm.reference->name);
        unpark_vm(agent, vm);
    }
    if (!*key) return std::unexpected(key->error());
    Reference& now = *vm.reference;
    now = kind == ReferenceKind::PropertyExpression
              ? Reference::property(now.base, **key, now.strict())
              : Reference::super_property(now.base, **key, now.this_value, now.strict());
    return {};
}

// --- binding sites ---------------------------------------------------------------

BindingSitePart site_part(const Agent& agent, uint32_t handle, uint32_t site) {
    const auto& sites = executable_at(agent, handle).binding_site_caches;
    if (site >= sites.size()) return BindingSitePart{0, kSiteNotCacheable, 0};
    const bytecode::BindingSiteCache& c = sites[site];
    return BindingSitePart{c.slot, uint16_t(c.kind), uint16_t(c.property_index)};
}

void write_site(Agent& agent, uint32_t handle, uint32_t site, BindingSitePart p) {
    auto& sites = agent.executables[handle - 1].binding_site_caches;
    if (site >= sites.size()) return;
    sites[site].slot = p.index;
    sites[site].kind = p.depth_or_marker;
    sites[site].property_index = p.offset;
}

bool same_part(BindingSitePart a, BindingSitePart b) {
    return a.index == b.index && a.depth_or_marker == b.depth_or_marker && a.offset == b.offset;
}

void refresh_site(Agent& agent, Vm& vm, uint32_t handle, uint32_t site, BindingSitePart current,
                  bool global) {
    const bool unfilled = current.index == 0 && current.offset == 0;
    const bool refill = global ? !(unfilled && current.depth_or_marker == kSiteNotCacheable)
                               : (unfilled && current.depth_or_marker == kSiteNotVariable);
    if (!refill || !vm.reference) return;
    BindingSitePart fresh = compute_binding_site(agent, *vm.reference, global);
    if (!same_part(fresh, current)) write_site(agent, handle, site, fresh);
}

JsResult<> resolve_binding_at_site(Agent& agent, Vm& vm, uint32_t handle, uint16_t id,
                                   uint16_t site, bool global) {
    Value name = identifier_at(agent, handle, id);
    BindingSitePart current = site_part(agent, handle, site);
    KORVA_TRY(reference, resolve(agent, vm, name, 0));
    vm.reference = *reference;
    refresh_site(agent, vm, handle, site, current, global);
    return {};
}

JsResult<> get_binding_at_site(Agent& agent, Vm& vm, uint32_t handle, uint16_t id, uint16_t site,
                               bool global) {
    if (auto resolved = resolve_binding_at_site(agent, vm, handle, id, site, global); !resolved)
        return resolved;
    Reference r = take_reference(vm);
    KORVA_TRY(value, get_value(agent, vm, r, 0));
    vm.result = *value;
    return {};
}

Reference global_reference(Agent& agent, Value name) {
    const ExecutionContext& context = script_context(agent);
    uint32_t global = agent.heap.realms[RealmIndex{context.realm}].global_environment;
    if (global == 0) panic("GlobalEnvironment did not match to any vector index");
    return Reference::variable(EnvironmentIndex::global(global), name, 0, context.strict == 1);
}

JsResult<> put_binding_at_site(Agent& agent, Vm& vm, uint32_t handle, uint16_t id, uint16_t site,
                               bool global) {
    BindingSitePart current = site_part(agent, handle, site);
    const uint16_t kind = current.depth_or_marker;
    if (global && (kind == kSiteGlobalUncached || kind == kSiteGlobalProperty ||
                   kind == kSiteGlobalLexical)) {
        vm.reference = global_reference(agent, identifier_at(agent, handle, id));
        BindingSitePart fresh = compute_binding_site(agent, *vm.reference, true);
        if (!same_part(fresh, current)) write_site(agent, handle, site, fresh);
    } else if (auto resolved = resolve_binding_at_site(agent, vm, handle, id, site, global);
               !resolved) {
        return resolved;
    }
    Value value = take_result(vm);
    Reference r = take_reference(vm);
    return put_value(agent, vm, r, value, 0);
}

// The fast paths of the site instructions, shared with the loop's second
// stage: a hit completes the instruction.
bool site_read(Agent& agent, uint32_t handle, uint16_t id, uint16_t site, Value& out) {
    BindingSitePart p = site_part(agent, handle, site);
    if (p.depth_or_marker == kSiteNotVariable || p.depth_or_marker == kSiteNotCacheable ||
        p.depth_or_marker == kSiteGlobalUncached)
        return false;
    return read_binding_value_at_site(agent, p, identifier_at(agent, handle, id), out);
}

// --- cached property reads --------------------------------------------------------

enum class ReadEffect : uint8_t { Get, Keep, PushReference, PushThis, Load };
enum class ReceiverFrom : uint8_t { Result, This, Slot, KeptSlot };

struct CachedReadForm {
    ReadEffect effect;
    ReceiverFrom from;
};

bool is_cached_read(Instruction op) {
    switch (op) {
        case Instruction::GetPropertyWithCache:
        case Instruction::GetPropertyWithCacheKeepReference:
        case Instruction::LoadPropertyWithCachePushReference:
        case Instruction::LoadPropertyWithCachePushThis:
        case Instruction::GetThisPropertyWithCache:
        case Instruction::LoadThisPropertyWithCache:
        case Instruction::LoadThisPropertyWithCachePushThis:
        case Instruction::GetThisPropertyWithCacheKeepReference:
        case Instruction::GetIndexPropertyWithCache:
        case Instruction::GetIndexPropertyWithCacheKeepReference:
        case Instruction::LoadIndexPropertyWithCachePushThis:
        case Instruction::GetKeptPropertyWithCache:
        case Instruction::LoadIndexPropertyWithCache:
            return true;
        default:
            return false;
    }
}

CachedReadForm read_form(Instruction op) {
    switch (op) {
        case Instruction::GetPropertyWithCache:
            return {ReadEffect::Get, ReceiverFrom::Result};
        case Instruction::GetPropertyWithCacheKeepReference:
            return {ReadEffect::Keep, ReceiverFrom::Result};
        case Instruction::LoadPropertyWithCachePushReference:
            return {ReadEffect::PushReference, ReceiverFrom::Result};
        case Instruction::LoadPropertyWithCachePushThis:
            return {ReadEffect::PushThis, ReceiverFrom::Result};
        case Instruction::GetThisPropertyWithCache:
            return {ReadEffect::Get, ReceiverFrom::This};
        case Instruction::GetThisPropertyWithCacheKeepReference:
            return {ReadEffect::Keep, ReceiverFrom::This};
        case Instruction::LoadThisPropertyWithCache:
            return {ReadEffect::Load, ReceiverFrom::This};
        case Instruction::LoadThisPropertyWithCachePushThis:
            return {ReadEffect::PushThis, ReceiverFrom::This};
        case Instruction::GetIndexPropertyWithCache:
            return {ReadEffect::Get, ReceiverFrom::Slot};
        case Instruction::GetIndexPropertyWithCacheKeepReference:
            return {ReadEffect::Keep, ReceiverFrom::Slot};
        case Instruction::LoadIndexPropertyWithCachePushThis:
            return {ReadEffect::PushThis, ReceiverFrom::Slot};
        case Instruction::GetKeptPropertyWithCache:
            return {ReadEffect::Get, ReceiverFrom::KeptSlot};
        case Instruction::LoadIndexPropertyWithCache:
            return {ReadEffect::Load, ReceiverFrom::Slot};
        default:
            panic("internal error: entered unreachable code: not a cached property read");
    }
}

void push_reference(Agent& agent, Vm& vm, Reference r) {
    if (vm.reference_stack.capacity() == 0) {
        auto& pool = vm_pools(agent).references;
        if (!pool.empty()) {
            vm.reference_stack = std::move(pool.back());
            pool.pop_back();
            vm.reference_stack.clear();
        }
    }
    vm.reference_stack.push_back(r);
}

JsResult<> cached_property_read(Agent& agent, Vm& vm, uint32_t handle, ColdInstruction in) {
    const CachedReadForm form = read_form(Instruction(in.opcode));
    const PropertyKey key = property_key_at(agent, handle, in.a());
    const uint32_t cache = cache_at(agent, handle, in.b());
    Value receiver = Value::undefined();
    switch (form.from) {
        case ReceiverFrom::Result:
            receiver = take_result(vm);
            break;
        case ReceiverFrom::This: {
            Value this_value;
            if (auto resolved = resolve_this_binding(agent, this_value); !resolved) return resolved;
            receiver = this_value;
            break;
        }
        case ReceiverFrom::Slot:
            receiver = slot_at(vm, operands_cd(agent, handle, vm).first);
            break;
        case ReceiverFrom::KeptSlot: {
            auto [slot, site] = operands_cd(agent, handle, vm);
            slot_at(vm, slot);
            if (vm.stack[slot].is_undefined()) {
                Value bound;
                if (!site_read(agent, handle, in.a(), site, bound)) {
                    std::optional<Value> saved = vm.result;
                    auto got = get_binding_at_site(agent, vm, handle, in.a(), site, false);
                    if (!got) return got;
                    bound = *vm.result;
                    vm.result = saved;
                }
                slot_at(vm, slot) = bound;
            }
            receiver = vm.stack[slot];
            break;
        }
    }
    if (Value hit; receiver.tag() == Tag::Object
                       ? cached_ordinary_read(agent, receiver.heap_index(), cache, hit)
                       : cached_read_of_value(agent, receiver, constant_at(agent, handle, in.a()),
                                              cache, hit)) {
        switch (form.effect) {
            case ReadEffect::Get:
                vm.reference.reset();
                vm.result = hit;
                break;
            case ReadEffect::Keep:
                vm.reference = Reference::property(receiver, key, running_strict(agent));
                vm.result = hit;
                break;
            case ReadEffect::PushReference:
                push_reference(agent, vm,
                               Reference::property(receiver, key, running_strict(agent)));
                vm.reference.reset();
                vm.stack.push_back(hit);
                break;
            case ReadEffect::PushThis:
                vm.reference.reset();
                vm.stack.push_back(receiver);
                vm.stack.push_back(hit);
                break;
            case ReadEffect::Load:
                vm.reference.reset();
                vm.stack.push_back(hit);
                break;
        }
        return {};
    }
    // The reference sits in the register while the read may collect, so
    // that the collector keeps and rewrites the receiver.
    vm.reference = Reference::property(receiver, key, running_strict(agent));
    auto value = get_value(agent, vm, *vm.reference, cache);
    if (!value) {
        vm.reference.reset();
        return std::unexpected(value.error());
    }
    record_exotic_way(agent, vm.reference->base, key, cache);
    switch (form.effect) {
        case ReadEffect::Get:
            vm.reference.reset();
            vm.result = *value;
            break;
        case ReadEffect::Keep:
            vm.result = *value;
            break;
        case ReadEffect::PushReference:
            push_reference(agent, vm, take_reference(vm));
            vm.stack.push_back(*value);
            break;
        case ReadEffect::PushThis:
            vm.stack.push_back(take_reference(vm).base);
            vm.stack.push_back(*value);
            break;
        case ReadEffect::Load:
            vm.reference.reset();
            vm.stack.push_back(*value);
            break;
    }
    return {};
}

// --- cached property writes -------------------------------------------------------

// The memo of cache site `site` of the code `handle`; null before the code
// has run (its memos are made then) and past its sites.
bytecode::PropertySiteMemo* site_memo_at(Agent& agent, uint32_t handle, uint32_t site) {
    executable_at(agent, handle);  // checks the handle
    std::vector<bytecode::PropertySiteMemo>& memos =
        agent.executables[handle - 1].property_site_memos;
    return site < memos.size() ? &memos[site] : nullptr;
}

JsResult<> cached_property_write(Agent& agent, Vm& vm, uint32_t handle, ColdInstruction in) {
    const PropertyKey key = property_key_at(agent, handle, in.a());
    const uint32_t cache = cache_at(agent, handle, in.b());
    Value object;
    switch (Instruction(in.opcode)) {
        case Instruction::PutPropertyWithCache:
            object = pop(vm);
            break;
        case Instruction::PutThisPropertyWithCache:
            // Compiled only where the this binding is bound from the call on.
            KORVA_RETURN_IF_ERROR(resolve_this_binding(agent, object));
            break;
        default:
            object = slot_at(vm, operands_cd(agent, handle, vm).first);
            break;
    }
    Value value = take_result(vm);
    if (object.tag() == Tag::Object) {
        if (cached_object_write(agent, object, key, value, cache)) return {};
    } else if (object.tag() == Tag::Array) {
        if (key == PropertyKey{kLengthKey}
                ? array_try_put_length(agent, object.heap_index(), value)
                : cached_array_named_write(agent, object, key, value, cache,
                                           site_memo_at(agent, handle, in.b())))
            return {};
    }
    std::optional<Reference> saved = vm.reference;
    vm.reference = Reference::property(object, key, running_strict(agent));
    const uint64_t collections = agent.collection_counter;
    auto done = put_value(agent, vm, *vm.reference, value, cache);
    Value written = vm.reference->base;
    vm.reference = saved;
    if (!done) return done;
    // A setter may have collected: the key is a local, unrooted.
    if (agent.collection_counter != collections) return {};
    if (written.tag() == Tag::Array)
        record_exotic_way(agent, written, key, cache);
    else
        record_own_way(agent, written, key, cache);
    return {};
}

// --- the keyed forms --------------------------------------------------------------

JsResult<> keyed_read(Agent& agent, Vm& vm, Value base, Value key) {
    vm.reference = Reference::property_expression(base, key, running_strict(agent));
    auto value = get_value(agent, vm, *vm.reference, 0);
    vm.reference.reset();
    KORVA_RETURN_IF_ERROR(value);
    vm.result = *value;
    return {};
}

// --- environments -----------------------------------------------------------------

// CreateBinding's binding in a declarative record, whose table takes its
// room and the binding at once.
void declare_in_record(Agent& agent, uint32_t record, Value name, uint16_t flags) {
    const bool undefined = (flags & bytecode::kCreateUndefined) != 0;
    DeclarativeEnvironment::declare_binding(
        agent, record, name, (flags & bytecode::kCreateImmutable) != 0,
        undefined ? Value::undefined() : Value::empty(), flags >> bytecode::kCreateRoomShift);
}

// CreateBinding in the running lexical environment; an undefined binding
// leaves the registers empty, as its resolve and initialization would.
void declare_binding(Agent& agent, Vm& vm, Value name, uint16_t flags) {
    const EnvironmentIndex env = script_context(agent).lexical_environment;
    const bool immutable = (flags & bytecode::kCreateImmutable) != 0;
    const bool undefined = (flags & bytecode::kCreateUndefined) != 0;
    const Value value = undefined ? Value::undefined() : Value::empty();
    if (env.kind == EnvironmentKind::Declarative || env.kind == EnvironmentKind::Function) {
        declare_in_record(agent, own_declarative_record(agent, env), name, flags);
    } else {
        const bool created =
            immutable ? Environment::create_immutable_binding(agent, env, name).has_value()
                      : Environment::create_mutable_binding(agent, env, name, false).has_value();
        if (!created) panic("interpreter: CreateBinding failed");
        if (undefined && !Environment::initialize_binding(agent, env, name, value))
            panic("interpreter: CreateBinding failed");
    }
    if (undefined) {
        vm.reference.reset();
        vm.result.reset();
    }
}

void initialize_variable_environment(Agent& agent, Vm& vm, uint16_t count, uint16_t strict) {
    if (strict > 1) panic("Second argument was not a boolean");
    ExecutionContext& context = script_context(agent);
    uint32_t var_env = push_declarative_environment(agent, context.lexical_environment);
    if (count > 1)
        DeclarativeEnvironment::reserve_room(agent, declarative_record(agent, var_env), count);
    for (uint32_t i = 0; i < count; ++i) {
        Value name = pop(vm);
        Value value = pop(vm);
        if (!name.is_string()) panic("interpreter: a variable name that is not a String");
        DeclarativeEnvironment::create_mutable_binding(agent, var_env, name, false);
        DeclarativeEnvironment::initialize_binding(agent, var_env, name, value);
    }
    ExecutionContext& now = script_context(agent);
    now.variable_environment = EnvironmentIndex::declarative(var_env);
    now.note_this();
    if (strict == 1) {
        now.lexical_environment = now.variable_environment;
    } else {
        uint32_t lexical = push_declarative_environment(agent, now.variable_environment);
        script_context(agent).lexical_environment = EnvironmentIndex::declarative(lexical);
    }
}

EnvironmentIndex outer_of(Agent& agent, EnvironmentIndex env) {
    EnvironmentIndex outer = Environment::get_outer(agent, env);
    if (outer.is_none()) panic("interpreter: leaving an environment without an outer one");
    return outer;
}

// A block function that also binds a var: the value in the result goes to
// the var of its name in the running code's variable environment. A global
// lexical binding of the name (a later script's `let`) keeps its value.
JsResult<> put_variable_environment_binding(Agent& agent, Vm& vm, Value name) {
    if (!vm.result) panic("interpreter: a block function's var is written without a value");
    const EnvironmentIndex var_env = script_context(agent).variable_environment;
    if (var_env.kind == EnvironmentKind::Global &&
        DeclarativeEnvironment::has_binding(agent, global_record(agent, var_env.index).declarative,
                                            name))
        return {};
    const Value value = *vm.result;
    park_vm(agent, vm);
    JsResult<> done = Environment::set_mutable_binding(agent, var_env, name, value, false);
    unpark_vm(agent, vm);
    return done;
}

// A computed key as a property key, in the result: script may run.
JsResult<> convert_to_property_key(Agent& agent, Vm& vm) {
    if (!vm.result) panic("interpreter: a computed key is converted without a value");
    const Value value = *vm.result;
    if (std::optional<PropertyKey> quick = to_property_key_fast(agent, value)) {
        vm.result = quick->to_value(agent);
        return {};
    }
    park_vm(agent, vm);
    JsResult<PropertyKey> key = to_property_key(agent, value);
    unpark_vm(agent, vm);
    KORVA_RETURN_IF_ERROR(key);
    vm.result = key->to_value(agent);
    return {};
}

}  // namespace

bool is_reference_instruction(uint8_t op) {
    if (is_cached_read(Instruction(op))) return true;
    switch (Instruction(op)) {
        case Instruction::ResolveBinding:
        case Instruction::GetValue:
        case Instruction::GetValueWithCache:
        case Instruction::GetValueKeepReference:
        case Instruction::GetValueWithCacheKeepReference:
        case Instruction::PutValue:
        case Instruction::PutValueWithCache:
        case Instruction::CreateImmutableBinding:
        case Instruction::CreateMutableBinding:
        case Instruction::CreateBinding:
        case Instruction::InitializeReferencedBinding:
        case Instruction::PushReference:
        case Instruction::PopReference:
        case Instruction::PushReferenceAndLoad:
        case Instruction::DropReference:
        case Instruction::EvaluatePropertyAccessWithIdentifierKey:
        case Instruction::EvaluatePropertyAccessWithExpressionKey:
        case Instruction::GetValueWithExpressionKey:
        case Instruction::GetValueWithIndexKey:
        case Instruction::GetIndexValueWithIndexKey:
        case Instruction::PutValueWithExpressionKey:
        case Instruction::PutValueWithExpressionKeyKeepValue:
        case Instruction::PutPropertyWithCache:
        case Instruction::PutThisPropertyWithCache:
        case Instruction::PutIndexPropertyWithCache:
        case Instruction::ResolveBindingWithCache:
        case Instruction::ResolveBindingAtSite:
        case Instruction::GetBindingAtSite:
        case Instruction::LoadBindingAtSite:
        case Instruction::GetBindingAtSiteOnce:
        case Instruction::LoadBindingAtSiteOnce:
        case Instruction::PutBindingAtSite:
        case Instruction::ResolveGlobalAtSite:
        case Instruction::GetGlobalAtSite:
        case Instruction::PutGlobalAtSite:
        case Instruction::PutValueAtSite:
        case Instruction::ResolveThisBinding:
        case Instruction::PutBindingAtSiteAndGet:
        case Instruction::CheckGlobalAtSite:
        case Instruction::InitializeVariableEnvironment:
        case Instruction::EnterDeclarativeEnvironment:
        case Instruction::EnterObjectEnvironment:
        case Instruction::MapArgumentsElement:
        case Instruction::PutVariableEnvironmentBinding:
        case Instruction::ToPropertyKey:
        case Instruction::ExitDeclarativeEnvironment:
        case Instruction::ExitVariableEnvironment:
        case Instruction::EnterClassStaticElementEnvironment:
        case Instruction::EnterPrivateEnvironment:
        case Instruction::ExitPrivateEnvironment:
            return true;
        default:
            return false;
    }
}

namespace {

// The entry of the declaration runs that the run at `at` of the code
// `handle` takes; null before the table is made, which the second pass of
// a run (as far as the filter of passed runs tells) makes.
VmBufferPools::DeclaredRun* declared_run_entry(const Agent& agent, VmBufferPools& pools,
                                               uint32_t handle, uint32_t at) {
    const uint32_t h = ((handle * 0x9E3779B1u) ^ (at * 0x85EBCA77u)) * 0xC2B2AE35u;
    if (pools.declared_runs.empty()) [[unlikely]] {
        uint64_t& word = pools.declared_runs_seen[h >> 30];
        const uint64_t bit = uint64_t(1) << ((h >> 24) & 63);
        if ((word & bit) == 0) {
            word |= bit;
            return nullptr;
        }
        pools.declared_runs.resize(size_t(1) << VmBufferPools::kDeclaredRunMinBits);
        pools.declared_runs_shift = 32 - VmBufferPools::kDeclaredRunMinBits;
    }
    // Two entries for each run, so that two runs of one pair keep theirs:
    // the one that holds the run, or else the one to take, an entry that
    // holds nothing of the epoch or else the one that served fewer runs.
    VmBufferPools::DeclaredRun* const pair =
        &pools.declared_runs[(h >> pools.declared_runs_shift) & ~1u];
    for (uint32_t k = 0; k < 2; ++k)
        if (pair[k].handle == handle && pair[k].at == at) return &pair[k];
    for (uint32_t k = 0; k < 2; ++k)
        if (!pair[k].ready || pair[k].epoch != agent.collection_epoch) return &pair[k];
    // The other one ages, so that an entry that served many runs once
    // gives way in the end.
    const uint32_t k = pair[0].uses <= pair[1].uses ? 0 : 1;
    pair[k ^ 1].uses /= 2;
    return &pair[k];
}

// Takes `run`, the entry of the run at `at` of the code `handle`, for that
// run; the table is made large first when takes put out filled entries of
// the epoch often (the answer is then the run's entry there).
VmBufferPools::DeclaredRun& take_declared_run(Agent& agent, VmBufferPools& pools,
                                              VmBufferPools::DeclaredRun& run, uint32_t handle,
                                              uint32_t at) {
    VmBufferPools::DeclaredRun* taken = &run;
    if (run.ready && run.epoch == agent.collection_epoch &&
        pools.declared_runs_shift != 32 - VmBufferPools::kDeclaredRunMaxBits &&
        ++pools.declared_run_conflicts >= VmBufferPools::kDeclaredRunConflicts) {
        pools.declared_runs.clear();
        pools.declared_runs.resize(size_t(1) << VmBufferPools::kDeclaredRunMaxBits);
        pools.declared_runs_shift = 32 - VmBufferPools::kDeclaredRunMaxBits;
        taken = declared_run_entry(agent, pools, handle, at);
    }
    *taken = VmBufferPools::DeclaredRun{};
    taken->handle = handle;
    taken->at = at;
    taken->epoch = agent.collection_epoch_to_take();
    return *taken;
}

// Whether the record `r` meets the table that the run `run` met when it was
// filled: its length and room, and without an index its first bindings;
// with one, the run must not overwrite a binding.
bool meets_run_start(const VmBufferPools::DeclaredRun& run, const DeclarativeEnvironmentRecord& r) {
    if (r.bindings.size() != run.start || r.bindings.capacity() != run.start_capacity ||
        bool(r.index) != run.start_indexed)
        return false;
    if (r.index) return (run.flags & bytecode::kCreateImmutable) == 0;
    for (uint32_t i = 0; i < run.start; ++i)
        if (!(r.bindings[i].name == run.bindings[i].name)) return false;
    return true;
}

// The bindings the run `run` adds.
std::span<const Binding> run_additions(const VmBufferPools::DeclaredRun& run) {
    const std::span<const Binding> kept(run.bindings);
    return run.start_indexed ? kept : kept.subspan(run.start);
}

}  // namespace

void execute_create_binding(Agent& agent, Vm& vm, uint32_t handle, ColdInstruction in) {
    const EnvironmentIndex env = script_context(agent).lexical_environment;
    if (agent.trace ||
        (env.kind != EnvironmentKind::Declarative && env.kind != EnvironmentKind::Function)) {
        declare_binding(agent, vm, identifier_at(agent, handle, in.b()), in.a());
        return;
    }
    // A call's declarations come in runs into its record: the CreateBinding
    // instructions that follow are taken here too (a traced run shows each
    // one), and the registers are left empty once if any binding is
    // undefined. Declaring runs no script and does not collect: the code
    // and its constants are read in place.
    const uint32_t record = own_declarative_record(agent, env);
    uint16_t flags = in.a();
    uint16_t identifier = in.b();
    // A run into a record that takes an index is made whole from what the
    // same run made before (`VmBufferPools::DeclaredRun`), or noted.
    VmBufferPools::DeclaredRun* filled = nullptr;
    uint32_t start = 0;
    size_t start_capacity = 0;
    bool start_indexed = false;
    if ((flags >> bytecode::kCreateRoomShift) > kBindingIndexThreshold) {
        DeclarativeEnvironmentRecord& r = declarative_record(agent, record);
        if (VmBufferPools::DeclaredRun* const run =
                declared_run_entry(agent, vm_pools(agent), handle, vm.ip)) {
            if (run->handle == handle && run->at == vm.ip && run->epoch == agent.collection_epoch) {
                if (run->ready && meets_run_start(*run, r)) {
                    DeclarativeEnvironment::append_declared(agent, r, run_additions(*run),
                                                            run->capacity, run->index.get());
                    if (run->uses != UINT32_MAX) ++run->uses;
                    vm.ip = run->end;
                    if ((run->flags & bytecode::kCreateUndefined) != 0) {
                        vm.reference.reset();
                        vm.result.reset();
                    }
                    return;
                }
                if (!run->ready) filled = run;
            } else {
                filled = &take_declared_run(agent, vm_pools(agent), *run, handle, vm.ip);
            }
            start = uint32_t(r.bindings.size());
            start_capacity = r.bindings.capacity();
            start_indexed = bool(r.index);
        }
    }
    const bytecode::Executable& exe = code_of(agent, handle);
    const uint8_t* code = exe.code_begin();
    const uint32_t end = exe.code_length();
    const std::vector<Value>& constants = exe.code->constants;
    constexpr uint32_t length = bytecode::instruction_length(Instruction::CreateBinding);
    uint16_t seen = 0;
    uint32_t declared = 0;
    uint32_t ip = vm.ip;
    for (;;) {
        declare_in_record(agent, record, identifier_in(constants, identifier), flags);
        seen |= flags;
        ++declared;
        if (uint64_t(ip) + length > end || code[ip] != uint8_t(Instruction::CreateBinding)) break;
        flags = bytecode::read_u16(code + ip + 1);
        identifier = bytecode::read_u16(code + ip + 3);
        ip += length;
    }
    if (filled) {
        // Kept only when each declaration added its binding.
        const DeclarativeEnvironmentRecord& r = declarative_record(agent, record);
        if (r.bindings.size() == size_t(start) + declared) {
            filled->end = ip;
            filled->flags = seen;
            filled->start = start;
            filled->start_capacity = start_capacity;
            filled->start_indexed = start_indexed;
            filled->capacity = r.bindings.capacity();
            filled->bindings.assign(r.bindings.begin() + (start_indexed ? start : 0),
                                    r.bindings.end());
            if (r.index && !start_indexed) filled->index = std::make_unique<BindingMap>(*r.index);
            filled->ready = true;
        }
    }
    vm.ip = ip;
    if ((seen & bytecode::kCreateUndefined) != 0) {
        vm.reference.reset();
        vm.result.reset();
    }
}

JsResult<ColdResult> execute_reference_instruction(Agent& agent, Vm& vm, uint32_t handle,
                                                   ColdInstruction in) {
    const Instruction op = Instruction(in.opcode);
    const uint16_t a = in.a(), b = in.b();
    auto done = [](const JsResult<>& r) -> JsResult<ColdResult> {
        KORVA_RETURN_IF_ERROR(r);
        return ColdResult::Continue;
    };
    if (is_cached_read(op)) return done(cached_property_read(agent, vm, handle, in));
    switch (op) {
        // --- the reference register and its stack
        case Instruction::ResolveBinding:
        case Instruction::ResolveBindingWithCache: {
            Value name = identifier_at(agent, handle, a);
            uint32_t cache =
                op == Instruction::ResolveBindingWithCache ? cache_at(agent, handle, b) : 0;
            auto reference = resolve(agent, vm, name, cache);
            if (!reference) return failed(reference.error());
            vm.reference = *reference;
            return ColdResult::Continue;
        }
        case Instruction::PushReference:
            push_reference(agent, vm, take_reference(vm));
            return ColdResult::Continue;
        case Instruction::PushReferenceAndLoad: {
            Reference r = take_reference(vm);
            Value v = take_result(vm);
            push_reference(agent, vm, r);
            vm.stack.push_back(v);
            return ColdResult::Continue;
        }
        case Instruction::PopReference:
            if (vm.reference_stack.empty())
                panic("interpreter: PopReference on an empty reference stack");
            vm.reference = vm.reference_stack.back();
            vm.reference_stack.pop_back();
            return ColdResult::Continue;
        case Instruction::DropReference:
            vm.reference.reset();
            return ColdResult::Continue;

        // --- creating and initializing bindings
        case Instruction::CreateImmutableBinding:
        case Instruction::CreateMutableBinding: {
            Value name = identifier_at(agent, handle, a);
            EnvironmentIndex env = script_context(agent).lexical_environment;
            if (op == Instruction::CreateImmutableBinding) {
                if (!Environment::create_immutable_binding(agent, env, name))
                    panic("interpreter: CreateImmutableBinding failed");
            } else if (!Environment::create_mutable_binding(agent, env, name, false)) {
                panic("interpreter: CreateMutableBinding failed");
            }
            return ColdResult::Continue;
        }
        case Instruction::CreateBinding:
            declare_binding(agent, vm, identifier_at(agent, handle, b), a);
            return ColdResult::Continue;
        case Instruction::InitializeReferencedBinding: {
            Reference r = take_reference(vm);
            Value value = take_result(vm);
            if (!r.is_variable())
                panic("interpreter: InitializeReferencedBinding of a reference that is no binding");
            if (!Environment::initialize_binding(agent, r.environment, r.name, value))
                panic("interpreter: InitializeReferencedBinding failed");
            return ColdResult::Continue;
        }

        // --- reading and writing through the register
        case Instruction::GetValue:
        case Instruction::GetValueWithCache: {
            uint32_t cache = op == Instruction::GetValueWithCache ? cache_at(agent, handle, a) : 0;
            Reference r = take_reference(vm);
            auto value = get_value(agent, vm, r, cache);
            if (!value) return failed(value.error());
            vm.result = *value;
            return ColdResult::Continue;
        }
        case Instruction::GetValueKeepReference:
        case Instruction::GetValueWithCacheKeepReference: {
            uint32_t cache =
                op == Instruction::GetValueWithCacheKeepReference ? cache_at(agent, handle, a) : 0;
            if (auto converted = convert_expression_key(agent, vm); !converted)
                return failed(converted.error());
            auto value = get_value(agent, vm, *vm.reference, cache);
            if (!value) return failed(value.error());
            vm.result = *value;
            return ColdResult::Continue;
        }
        case Instruction::PutValue:
        case Instruction::PutValueWithCache: {
            uint32_t cache = op == Instruction::PutValueWithCache ? cache_at(agent, handle, a) : 0;
            Value value = take_result(vm);
            Reference r = take_reference(vm);
            if (cache != 0 && is_plain_property(r) && r.base.tag() == Tag::Object &&
                cached_ordinary_write(agent, r.base.heap_index(), cache, value) ==
                    CachedWrite::Written)
                return ColdResult::Continue;
            const uint64_t collections = agent.collection_counter;
            auto put = put_value(agent, vm, r, value, cache);
            if (!put) return failed(put.error());
            // The reference is a local: after a collection (a setter ran
            // script) its base and name may name other items.
            if (is_plain_property(r) && agent.collection_counter == collections)
                record_own_way(agent, r.base, PropertyKey{r.name}, cache);
            return ColdResult::Continue;
        }

        // --- property references
        case Instruction::EvaluatePropertyAccessWithIdentifierKey: {
            PropertyKey key = property_key_at(agent, handle, a);
            vm.reference = Reference::property(take_result(vm), key, running_strict(agent));
            return ColdResult::Continue;
        }
        case Instruction::EvaluatePropertyAccessWithExpressionKey: {
            Value key = take_result(vm);
            Value base = pop(vm);
            vm.reference = Reference::property_expression(base, key, running_strict(agent));
            return ColdResult::Continue;
        }
        case Instruction::GetValueWithExpressionKey: {
            Value key = take_result(vm);
            Value base = pop(vm);
            return done(keyed_read(agent, vm, base, key));
        }
        case Instruction::GetValueWithIndexKey: {
            Value key = slot_at(vm, a);
            Value base = take_result(vm);
            return done(keyed_read(agent, vm, base, key));
        }
        case Instruction::GetIndexValueWithIndexKey: {
            Value base = slot_at(vm, a);
            if (!bytecode::key_word_converts(b))
                return done(keyed_read(agent, vm, base, slot_at(vm, b)));
            // A compound store's key: converted as a reference's is before
            // its read (after the check of the base), and kept converted in
            // its slot for the put.
            const uint32_t key_slot = b & bytecode::kStepSlotMask;
            vm.reference =
                Reference::property_expression(base, slot_at(vm, key_slot), running_strict(agent));
            if (auto converted = convert_expression_key(agent, vm); !converted) {
                vm.reference.reset();
                return failed(converted.error());
            }
            slot_at(vm, key_slot) = vm.reference->name;
            auto value = get_value(agent, vm, *vm.reference, 0);
            vm.reference.reset();
            if (!value) return failed(value.error());
            vm.result = *value;
            return ColdResult::Continue;
        }
        case Instruction::PutValueWithExpressionKey:
        case Instruction::PutValueWithExpressionKeyKeepValue: {
            Value value = take_result(vm);
            Value key = pop(vm);
            Value base = pop(vm);
            vm.reference.reset();
            if (keyed_write_through_key_cache(agent, base, key, value)) {
                if (op == Instruction::PutValueWithExpressionKeyKeepValue) vm.result = value;
                return ColdResult::Continue;
            }
            Reference r = Reference::property_expression(base, key, running_strict(agent));
            if (op == Instruction::PutValueWithExpressionKey)
                return done(put_value(agent, vm, r, value, 0));
            // The kept value waits on the stack, where a collection renumbers it.
            vm.stack.push_back(value);
            const JsResult<> put = put_value(agent, vm, r, value, 0);
            vm.result = pop(vm);
            return done(put);
        }

        // --- cached property access (reads are dispatched before the switch)
        case Instruction::PutPropertyWithCache:
        case Instruction::PutThisPropertyWithCache:
        case Instruction::PutIndexPropertyWithCache:
            return done(cached_property_write(agent, vm, handle, in));

        // --- binding sites
        case Instruction::ResolveBindingAtSite:
        case Instruction::ResolveGlobalAtSite:
            return done(resolve_binding_at_site(agent, vm, handle, a, b,
                                                op == Instruction::ResolveGlobalAtSite));
        case Instruction::CheckGlobalAtSite: {
            script_context(agent);
            if (global_site_environment(agent, site_part(agent, handle, b),
                                        identifier_at(agent, handle, a)) != 0) {
                vm.reference.reset();
                return ColdResult::Continue;
            }
            return done(resolve_binding_at_site(agent, vm, handle, a, b, true));
        }
        case Instruction::GetBindingAtSite:
        case Instruction::GetGlobalAtSite:
        case Instruction::LoadBindingAtSite: {
            Value v;
            if (site_read(agent, handle, a, b, v)) {
                vm.result = v;
            } else if (auto got = get_binding_at_site(agent, vm, handle, a, b,
                                                      op == Instruction::GetGlobalAtSite);
                       !got) {
                return failed(got.error());
            }
            vm.reference.reset();
            if (op == Instruction::LoadBindingAtSite) vm.stack.push_back(take_result(vm));
            return ColdResult::Continue;
        }
        case Instruction::GetBindingAtSiteOnce:
        case Instruction::LoadBindingAtSiteOnce: {
            const uint16_t memo = operands_cd(agent, handle, vm).first;
            Value v;
            if (memo < vm.stack.size() && !vm.stack[memo].is_undefined()) {
                v = vm.stack[memo];
            } else if (site_read(agent, handle, a, b, v)) {
                if (memo < vm.stack.size()) vm.stack[memo] = v;
            } else {
                if (auto got = get_binding_at_site(agent, vm, handle, a, b, false); !got)
                    return failed(got.error());
                v = take_result(vm);
            }
            vm.reference.reset();
            if (op == Instruction::LoadBindingAtSiteOnce) {
                vm.result.reset();
                vm.stack.push_back(v);
            } else {
                vm.result = v;
            }
            return ColdResult::Continue;
        }
        case Instruction::PutBindingAtSite:
        case Instruction::PutGlobalAtSite:
        case Instruction::PutBindingAtSiteAndGet: {
            if (!vm.result) panic("Expected result value to not be empty");
            BindingSitePart p = site_part(agent, handle, b);
            Value name = identifier_at(agent, handle, a);
            Value value = *vm.result;
            bool written = false;
            if (p.depth_or_marker <= kSiteMaxDepth) {
                written = try_put_binding_at_depth(agent, p, name, value);
            } else if (p.depth_or_marker == kSiteGlobalLexical ||
                       p.depth_or_marker == kSiteGlobalProperty) {
                written = try_put_cached_global_binding(agent, p, name, value);
            }
            if (!written) {
                std::optional<Reference> saved = vm.reference;
                auto put = put_binding_at_site(agent, vm, handle, a, b,
                                               op == Instruction::PutGlobalAtSite);
                if (!put) return failed(put.error());
                vm.reference = saved;
            }
            if (op == Instruction::PutBindingAtSiteAndGet && !written) {
                std::optional<Reference> saved = vm.reference;
                if (auto got = get_binding_at_site(agent, vm, handle, a, b, false); !got)
                    return failed(got.error());
                vm.reference = saved;
            } else if (op != Instruction::PutBindingAtSiteAndGet) {
                vm.result.reset();
            }
            return ColdResult::Continue;
        }
        case Instruction::PutValueAtSite: {
            if (!vm.result) panic("Expected result value to not be empty");
            script_context(agent);
            if (try_put_value_at_global_site(agent, site_part(agent, handle, b), vm.reference,
                                             identifier_at(agent, handle, a), *vm.result)) {
                vm.result.reset();
                vm.reference.reset();
                return ColdResult::Continue;
            }
            if (!vm.reference)
                vm.reference = global_reference(agent, identifier_at(agent, handle, a));
            Value value = take_result(vm);
            Reference r = take_reference(vm);
            return done(put_value(agent, vm, r, value, 0));
        }
        case Instruction::ResolveThisBinding: {
            Value this_value;
            if (auto resolved = resolve_this_binding(agent, this_value); !resolved)
                return failed(resolved.error());
            vm.result = this_value;
            return ColdResult::Continue;
        }

        // --- environments
        case Instruction::InitializeVariableEnvironment:
            initialize_variable_environment(agent, vm, a, b);
            return ColdResult::Continue;
        case Instruction::EnterDeclarativeEnvironment: {
            EnvironmentIndex outer = script_context(agent).lexical_environment;
            uint32_t env = push_declarative_environment(agent, outer);
            script_context(agent).lexical_environment = EnvironmentIndex::declarative(env);
            return ColdResult::Continue;
        }
        case Instruction::MapArgumentsElement:
            map_arguments_element_to_parameter(agent, vm, a, identifier_at(agent, handle, b));
            return ColdResult::Continue;
        case Instruction::PutVariableEnvironmentBinding:
            return done(
                put_variable_environment_binding(agent, vm, identifier_at(agent, handle, a)));
        case Instruction::ToPropertyKey:
            // A computed key is converted where it is written, before the
            // value beside it is evaluated.
            return done(convert_to_property_key(agent, vm));
        case Instruction::EnterObjectEnvironment: {
            // The `with` statement's object, converted already, in the result.
            if (!vm.result || !vm.result->is_object())
                panic("interpreter: a with statement over a value that is no object");
            EnvironmentIndex outer = script_context(agent).lexical_environment;
            uint32_t env = push_object_environment(agent, *vm.result, true, outer);
            script_context(agent).lexical_environment = EnvironmentIndex::object(env);
            return ColdResult::Continue;
        }
        case Instruction::ExitDeclarativeEnvironment: {
            EnvironmentIndex outer = outer_of(agent, script_context(agent).lexical_environment);
            script_context(agent).lexical_environment = outer;
            return ColdResult::Continue;
        }
        case Instruction::ExitVariableEnvironment: {
            EnvironmentIndex var_env = script_context(agent).variable_environment;
            EnvironmentIndex next;
            if (var_env.kind == EnvironmentKind::Function)
                next = function_record(agent, var_env.index).saved_variable_environment;
            if (next.is_none()) next = outer_of(agent, var_env);
            script_context(agent).variable_environment = next;
            script_context(agent).note_this();
            return ColdResult::Continue;
        }
        case Instruction::EnterClassStaticElementEnvironment: {
            if (vm.stack.empty()) panic("interpreter: a class static element without its class");
            Value f = vm.stack.back();
            switch (f.tag()) {
                case Tag::BoundFunction:
                case Tag::BuiltinFunction:
                case Tag::ECMAScriptFunction:
                case Tag::BuiltinConstructorFunction:
                case Tag::BuiltinPromiseResolvingFunction:
                case Tag::BuiltinProxyRevokerFunction:
                    break;
                default:
                    panic("interpreter: a class static element whose class is no function");
            }
            ExecutionContext& context = script_context(agent);
            FunctionEnvironmentRecord record;
            record.this_value = f;
            record.new_target = f;
            record.function = f;
            record.saved_variable_environment = context.variable_environment;
            record.declarative = push_declarative_environment(agent, context.lexical_environment);
            record.this_binding_status = ThisBindingStatus::Initialized;
            record.class_element_environment = 1;
            agent.add_allocated(kEnvironmentRecordBytes);
            EnvironmentIndex env =
                EnvironmentIndex::function(agent.heap.environments.function.push(record).one_based);
            ExecutionContext& now = script_context(agent);
            now.lexical_environment = env;
            now.variable_environment = env;
            now.note_this();
            return ColdResult::Continue;
        }
        case Instruction::EnterPrivateEnvironment: {
            uint32_t first = agent.private_name_counter;
            uint32_t end;
            // Script can evaluate class bodies until the numbers run out:
            // that is a catchable error, not a stop of the process.
            if (__builtin_add_overflow(first, uint32_t(a), &end))
                return failed(throw_exception_with_static_message(
                    agent, ExceptionType::RangeError, "PrivateName counter overflowed"));
            agent.private_name_counter = end;
            uint32_t outer = script_context(agent).private_environment;
            uint32_t env = push_private_environment(agent, outer);
            agent.add_allocated(64 - kEnvironmentRecordBytes);
            PrivateEnvironmentRecord& record =
                agent.heap.environments
                    .private_environments[HeapIndex<PrivateEnvironmentKind>{env}];
            record.first_name = first;
            record.unassigned = a;
            record.names.reserve(a);
            script_context(agent).private_environment = env;
            return ColdResult::Continue;
        }
        case Instruction::ExitPrivateEnvironment: {
            uint32_t env = script_context(agent).private_environment;
            if (env == 0) panic("interpreter: leaving a private environment that is not there");
            auto& records = agent.heap.environments.private_environments;
            if (env > records.size()) panic("PrivateEnvironment did not match to any vector index");
            script_context(agent).private_environment =
                records[HeapIndex<PrivateEnvironmentKind>{env}].outer;
            return ColdResult::Continue;
        }
        default:
            panic("internal error: entered unreachable code: not a reference instruction");
    }
}

}  // namespace korva
