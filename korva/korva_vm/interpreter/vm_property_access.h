#pragma once
// Property and binding access through the caches: the garbage-free reads
// and writes that the loop tries before an instruction goes out of line,
// and the out-of-line executors of the reference, property, binding-site
// and environment instructions.
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "korva/korva_vm/base/calling_convention.h"
#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/env/binding_site.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/array_define.h"

namespace korva {

// The record of an ordinary object, or null for an index past the vector.
[[gnu::always_inline]] inline const OrdinaryObject* ordinary_record(const Agent& agent,
                                                                    uint32_t object) {
    const auto& objects = agent.heap.objects.items();
    if (!holds_position(objects, object - 1u)) return nullptr;
    return &objects[object - 1];
}

// The value in slot `slot` of the own storage of the ordinary object whose
// record is `o`; false when the slot is past the storage or holds no value
// (an accessor).
[[gnu::always_inline]] inline bool read_record_slot(Agent& agent, const OrdinaryObject& o,
                                                    uint32_t slot, Value& out) {
    const auto& shapes = agent.heap.shapes.records;
    const uint32_t shape = o.shape & ~kNonExtensibleBit;
    if (shape == 0 || shape > shapes.size()) return false;
    const ObjectShapeRecord& s = shapes[shape - 1];
    if (slot >= s.key_count || is_empty_class(s.values_class)) return false;
    Value* at;
    if (!agent.heap.elements.values(s.values_class).slots.slot_at(o.values, slot, at)) return false;
    out = *at;
    return !out.is_empty();
}
// The same of the ordinary object `object`.
[[gnu::always_inline]] inline bool read_ordinary_slot(Agent& agent, uint32_t object, uint32_t slot,
                                                      Value& out) {
    const OrdinaryObject* o = ordinary_record(agent, object);
    return o && read_record_slot(agent, *o, slot, out);
}

// The way of a cache for an ordinary object's shape: its record and way
// number, or {0, 0} when the chain has none.
[[gnu::always_inline]] inline CacheWay find_cache_way(const LookupCaches& caches, uint32_t cache,
                                                      uint32_t shape) {
    return caches.find_way(cache, shape);
}

// The shape under which an ordinary object is cached.
inline uint32_t cached_shape_of(Agent& agent, uint32_t object) {
    return OrdinaryObject::record(agent, object).shape & ~kNonExtensibleBit;
}

// Whether a site's memo was taken under the current memo epoch: no
// collection and no rewrite of the lookup caches since.
[[gnu::always_inline]] inline bool memo_valid(const Agent& agent,
                                              const bytecode::PropertySiteMemo& memo) {
    return memo.epoch == agent.heap.site_memo_epoch;
}

// The shape word of a memo: the receivers' shape for a memo of an own
// property, and that shape with the top bit (which no cached shape has)
// for a memo of a key they do not hold (on a holder, or absent), so that
// one compare with a receiver's cached shape answers both the shape and
// whether the memo is of an own property.
inline constexpr uint32_t kInheritedMemoBit = kNonExtensibleBit;
[[gnu::always_inline]] inline uint32_t inherited_memo_shape(uint32_t shape) {
    return shape | kInheritedMemoBit;
}
// The receivers' shape that a memo is for.
[[gnu::always_inline]] inline uint32_t memo_receiver_shape(const bytecode::PropertySiteMemo& memo) {
    return memo.shape & ~kInheritedMemoBit;
}

// The record of the ordinary object `object`; false for an index past the
// objects. The memo's shape word is compared by the caller.
[[gnu::always_inline]] inline bool memo_object(const Agent& agent, uint32_t object,
                                               OrdinaryObject& o) {
    const auto& objects = agent.heap.objects.items();
    if (!holds_position(objects, object - 1u)) return false;
    o = objects[object - 1];
    return true;
}
#ifdef KORVA_CHECKED
[[noreturn, gnu::noinline, gnu::cold]] void memo_receiver_panic(uint32_t object);
#endif
// The record of the ordinary object `object` that a valid memo (or a
// global stamp that holds) is tried on, with no bound test: the index is
// that of a live object (a value the running code holds, or a record's, a
// valid memo's or the stamp's own, which a collection would have moved the
// epoch for or emptied), and records leave the objects only in a
// collection. Checked builds stop on a breach.
[[gnu::always_inline]] inline const OrdinaryObject& live_record(const Agent& agent,
                                                                uint32_t object) {
    const auto& objects = agent.heap.objects.items();
#ifdef KORVA_CHECKED
    if (!holds_position(objects, object - 1u)) memo_receiver_panic(object);
#endif
    return objects.data()[object - 1];
}
[[gnu::always_inline]] inline OrdinaryObject memo_receiver(const Agent& agent, uint32_t object) {
    return live_record(agent, object);
}

// Takes a memo for receivers of `shape` from the cache way it mirrors: an
// own data property at `slot`, a data property at `slot` of the ordinary
// object `holder`, or the key absent along the chain.
// A slot is remembered only in a class whose storages share one column
// (the largest classes box theirs) and below one storage's length, so that
// a hit finds it with no bound test (`memo_storage_slot`): `shift` is then
// the log2 of the storage length.
inline bool column_slot_layout(ElementArrayKey cls, uint32_t slot, uint8_t& shift) {
    if (is_empty_class(cls) || is_boxed_class(cls) || slot >= capacity(cls)) return false;
    shift = uint8_t(std::countr_zero(capacity(cls)));
    return true;
}
inline void note_own_memo(Agent& agent, bytecode::PropertySiteMemo& memo, uint32_t shape,
                          uint32_t slot) {
    const ElementArrayKey cls = agent.heap.shapes.records[shape - 1].values_class;
    uint8_t shift;
    if (!column_slot_layout(cls, slot, shift)) return;
    memo = {agent.heap.site_memo_epoch_to_take(),
            &agent.heap.elements.values(cls),
            shape,
            0,
            0,
            0,
            uint16_t(slot),
            bytecode::SiteMemoKind::Own,
            memo.other_ways,
            0,
            0,
            shift};
}
// A memo of a key found on a holder names the holder's record and the
// key's slot in the holder's storage, of the class `memo.values`. While the
// memo is valid, a hit reads them with no bound test (`memo_holder_record`,
// `memo_storage_slot`; checked builds verify it): the records shrink only
// in a collection, which moves the memo epoch, and a holder that keeps the
// memo's holder shape has its storage within the column.
// The holder of an addition's memo has a shape of its own, so its storage
// stays the one noted while the memo is valid (`note_added_key`).
inline void note_holder_memo(Agent& agent, bytecode::PropertySiteMemo& memo, uint32_t shape,
                             uint32_t holder, uint32_t slot) {
    const uint32_t holder_shape = agent.heap.objects.items()[holder - 1].shape & ~kNonExtensibleBit;
    const ElementArrayKey cls = agent.heap.shapes.records[holder_shape - 1].values_class;
    uint8_t shift;
    if (!column_slot_layout(cls, slot, shift)) return;
    memo = {agent.heap.site_memo_epoch_to_take(),
            &agent.heap.elements.values(cls),
            inherited_memo_shape(shape),
            holder,
            holder_shape,
            0,
            uint16_t(slot),
            bytecode::SiteMemoKind::Holder,
            memo.other_ways,
            0,
            0,
            shift};
}
inline void note_absent_memo(Agent& agent, bytecode::PropertySiteMemo& memo, uint32_t shape) {
    memo = {agent.heap.site_memo_epoch_to_take(),
            nullptr,
            inherited_memo_shape(shape),
            0,
            0,
            0,
            0,
            bytecode::SiteMemoKind::Absent,
            memo.other_ways};
}

// A cached read for receivers of `shape`: the value of a data property at
// the way's offset, undefined for a key absent from the whole chain; false
// on a miss (no way for the shape, an accessor, a custom way, a holder that
// is no ordinary object, a slot past the storage). Own ways are read from
// the ordinary object `own`; with `own` 0 they miss.
// With `memo`, what the read found is recorded there.
[[gnu::always_inline]] inline bool cached_read_for_shape(
    Agent& agent, uint32_t shape, uint32_t own, uint32_t cache, Value& out,
    bytecode::PropertySiteMemo* memo = nullptr) {
    const LookupCaches& caches = agent.heap.lookup_caches;
    CacheWay at = find_cache_way(caches, cache, shape);
    if (at.record == 0) return false;
    const uint16_t word = caches.records[at.record - 1].way[at.way];
    if (word & kWayAbsent) {
        out = Value::undefined();
        if (memo) note_absent_memo(agent, *memo, shape);
        return true;
    }
    if (word & kWayCustom) return false;
    uint32_t holder = own;
    if (word & kWayOnHolder) {
        Value h = caches.holders[at.record - 1][at.way];
        if (h.tag() != Tag::Object) return false;
        holder = h.heap_index();
    }
    if (holder == 0 || !read_ordinary_slot(agent, holder, word & kWayOffsetMask, out)) return false;
    if (memo) {
        if (word & kWayOnHolder)
            note_holder_memo(agent, *memo, shape, holder, word & kWayOffsetMask);
        else
            note_own_memo(agent, *memo, shape, word & kWayOffsetMask);
    }
    return true;
}

// A cached read of an ordinary object (see `cached_read_for_shape`).
[[gnu::always_inline]] inline bool cached_ordinary_read(Agent& agent, uint32_t object,
                                                        uint32_t cache, Value& out) {
    const OrdinaryObject* o = ordinary_record(agent, object);
    return o && cached_read_for_shape(agent, o->shape & ~kNonExtensibleBit, object, cache, out);
}

// A memo of an own property or of a key on a holder names a slot of its
// class's column (`column_slot_layout`). While the memo is valid, the
// storage of an object of the memo's shape (the receivers' own for Own,
// the holder's for Holder) lies within that column, so a hit finds the
// slot with no bound test:
// - an object's storage is a whole row of its shape's class column from the
//   moment it takes the shape: a column grows by whole rows, and an object
//   takes a shape only with a storage of the shape's class (see
//   `OrdinaryObject::values`);
// - a column shrinks, and storages are renumbered, only in a collection,
//   which moves the memo epoch;
// - a shape keeps its class while the memo is valid: only a shape of an
//   object's own changes its class, with a key added or deleted in place,
//   which moves the epoch too.
// Checked builds (`KORVA_CHECKED`) verify it on every hit and stop with the
// name of the path that met a storage past its column.
#ifdef KORVA_CHECKED
inline void check_column_storage(const ElementArray& array, uint8_t shift, uint32_t values,
                                 uint32_t slot, const char* path) {
    if (values == 0 || ((uint64_t(values) - 1u) << shift) + slot >= array.slots.column.size())
        panic(std::string(path) + ": a valid memo meets a storage past its column");
}
#endif
// The classes below the boxed ones keep their storages in one column (keys
// 2 .. 9), in rows of 1 << kColumnShift[key - 2] slots.
inline constexpr uint32_t kColumnClassCount = uint32_t(kFirstBoxedClass) - 2u;
inline constexpr auto kColumnShift = [] {
    std::array<uint8_t, kColumnClassCount> shifts{};
    for (uint32_t c = 0; c < kColumnClassCount; ++c)
        shifts[c] = uint8_t(std::countr_zero(elements_detail::kCapacity[c + 2]));
    return shifts;
}();

// Slot `slot` (below the row's width 1 << `shift`) of the storage `values`
// in the column of `array`, for a storage that the reasoning above places
// within the column; `path` names the caller for the checked builds' stop.
[[gnu::always_inline]] inline Value* column_storage_slot(ElementArray& array, uint8_t shift,
                                                         uint32_t values, uint32_t slot,
                                                         [[maybe_unused]] const char* path) {
#ifdef KORVA_CHECKED
    check_column_storage(array, shift, values, slot, path);
#endif
    return array.slots.column.data() + ((size_t(values - 1u) << shift) + slot);
}
// The memo's slot in the storage `values` of an object of the memo's shape
// (see above).
[[gnu::always_inline]] inline Value* memo_storage_slot(const bytecode::PropertySiteMemo& memo,
                                                       uint32_t values, const char* path) {
    return column_storage_slot(*memo.values, memo.column_shift, values, memo.slot, path);
}

// The value in the memo's slot of the storage `values`; false for an
// empty slot (an accessor).
[[gnu::always_inline]] inline bool memo_slot_value(const bytecode::PropertySiteMemo& memo,
                                                   uint32_t values, Value& out, const char* path) {
    out = *memo_storage_slot(memo, values, path);
    return !out.is_empty();
}

#ifdef KORVA_CHECKED
// What a hit of a valid holder memo rests on (see `note_holder_memo`).
inline void check_holder_memo(const Agent& agent, const bytecode::PropertySiteMemo& memo) {
    const auto& objects = agent.heap.objects.items();
    if (!holds_position(objects, memo.holder - 1u))
        panic("a valid holder memo names a record past the objects");
}
#endif
// The holder's record of a valid holder memo.
[[gnu::always_inline]] inline const OrdinaryObject& memo_holder_record(
    const Agent& agent, const bytecode::PropertySiteMemo& memo) {
#ifdef KORVA_CHECKED
    check_holder_memo(agent, memo);
#endif
    return agent.heap.objects.items().data()[memo.holder - 1];
}

// The answer of a valid memo of a key the receiver does not hold: the
// holder's value while the holder keeps its shape, or undefined for a key
// absent along the chain.
[[gnu::always_inline]] inline bool memo_read_inherited(Agent& agent,
                                                       const bytecode::PropertySiteMemo& memo,
                                                       Value& out) {
    if (memo.kind == bytecode::SiteMemoKind::Absent) {
        out = Value::undefined();
        return true;
    }
    const OrdinaryObject& h = memo_holder_record(agent, memo);
    return (h.shape & ~kNonExtensibleBit) == memo.holder_shape &&
           memo_slot_value(memo, h.values, out, "an inherited memo read");
}

// A read through a site's memo: the property the memo names when the
// object has the memo's shape and the memo is still valid; false otherwise
// (the cached read then decides).
[[gnu::always_inline]] inline bool memo_read(Agent& agent, const bytecode::PropertySiteMemo& memo,
                                             uint32_t object, Value& out) {
    if (!memo_valid(agent, memo)) return false;
    const OrdinaryObject o = memo_receiver(agent, object);
    const uint32_t shape = o.shape & ~kNonExtensibleBit;
    if (shape == memo.shape) [[likely]]
        return memo_slot_value(memo, o.values, out, "an own memo read");
    return inherited_memo_shape(shape) == memo.shape && memo_read_inherited(agent, memo, out);
}

// The read of `memo_read` for the arithmetic run of the loop: on 32-bit x86
// the same read with the bounds a valid memo never needs (the storage's row
// within the column's whole rows, the holder's record within the objects),
// since the run's register allocation came out slower without them.
[[gnu::always_inline]] inline bool run_memo_read(Agent& agent,
                                                 const bytecode::PropertySiteMemo& memo,
                                                 uint32_t object, Value& out) {
#if defined(__i386__)
    auto bounded_slot_value = [&](uint32_t values, Value & value) __attribute__((always_inline)) {
        const SlotColumn<Value>& column = memo.values->slots.column;
        const size_t row = values - 1u;
        if (row >= (column.size() >> memo.column_shift)) return false;
        const Value* slot = column.data() + ((row << memo.column_shift) + memo.slot);
        if (slot->is_empty()) return false;
        value = *slot;
        return true;
    };
    OrdinaryObject o;
    if (!memo_object(agent, object, o)) return false;
    const uint32_t shape = o.shape & ~kNonExtensibleBit;
    if (shape == memo.shape) [[likely]]
        return memo_valid(agent, memo) && bounded_slot_value(o.values, out);
    if (!(inherited_memo_shape(shape) == memo.shape && memo_valid(agent, memo))) return false;
    if (memo.kind == bytecode::SiteMemoKind::Absent) {
        out = Value::undefined();
        return true;
    }
    const auto& objects = agent.heap.objects.items();
    if (!holds_position(objects, memo.holder - 1u)) return false;
    const OrdinaryObject& h = objects[memo.holder - 1];
    return (h.shape & ~kNonExtensibleBit) == memo.holder_shape && bounded_slot_value(h.values, out);
#else
    return memo_read(agent, memo, object, out);
#endif
}

// A read through a site's memo for a receiver that is cached under `shape`
// without an object of its own there (an array without a backing object):
// the holder's value or undefined when the memo is for that shape, names
// no own property and is still valid.
[[gnu::always_inline]] inline bool memo_read_for_shape(Agent& agent,
                                                       const bytecode::PropertySiteMemo& memo,
                                                       uint32_t shape, Value& out) {
    return memo.shape == inherited_memo_shape(shape) && memo_valid(agent, memo) &&
           memo_read_inherited(agent, memo, out);
}

// A cached read of an ordinary object that records what it found in the
// site's memo: the miss path of a memo read, out of line, on an object the
// memo read was tried on (a live one: see `live_record`).
KORVA_ARGUMENTS_IN_REGISTERS bool cached_ordinary_read_noting(Agent& agent, uint32_t object,
                                                              uint32_t cache,
                                                              bytecode::PropertySiteMemo& memo,
                                                              Value& out);

// A global-object property site (marker 0xFFFC) is valid while the site's
// stamp is the global binding stamp's, the realm is the running one
// (unless the Agent has one realm) and the global object keeps the stamped
// shape. The record of the global object when the site is valid; null
// otherwise.
[[gnu::always_inline]] inline const OrdinaryObject* valid_global_site_record(const Agent& agent,
                                                                             BindingSitePart site) {
    const GlobalBindingStamp& stamp = agent.heap.global_binding_stamp;
    if (stamp.is_empty() || stamp.counter != site.index) return nullptr;
    if (agent.global_binding_any_realm != 1) {
        if (agent.execution_context_stack.empty() ||
            agent.execution_context_stack.back().realm != stamp.realm)
            return nullptr;
    }
    const OrdinaryObject& global = live_record(agent, stamp.global_object);
    return global.shape == stamp.shape ? &global : nullptr;
}
[[gnu::always_inline]] inline bool global_property_site_valid(const Agent& agent,
                                                              BindingSitePart site) {
    return valid_global_site_record(agent, site) != nullptr;
}
// A read through such a site goes to the record the validity check found,
// in the storage class the stamp was issued for: while the stamp holds and
// the global object keeps the stamped shape, that shape keeps the class and
// every key it had (a class change and a deletion empty the stamp); false
// on a miss.
// The slot `at` such a site names, with the storage that holds it and
// that storage's array; false on a miss. The site was filled under the
// stamp with its key's offset below the storage's length, and the storage
// stays a row of the stamped class's column while the stamp holds (a
// collection, a class change and a deletion empty it), so a column class
// finds the slot with no bound test; checked builds verify it.
[[gnu::always_inline]] inline bool global_property_site_slot(Agent& agent, BindingSitePart site,
                                                             ElementArray*& array,
                                                             uint32_t& storage, Value*& at) {
    const OrdinaryObject* global = valid_global_site_record(agent, site);
    if (!global) return false;
    const GlobalBindingStamp& stamp = agent.heap.global_binding_stamp;
    storage = global->values;
    // A column class's column and shift came with the stamp.
    if (stamp.column == nullptr) [[unlikely]] {
        const ElementArrayKey cls{stamp.storage_class};
        if (is_empty_class(cls)) return false;
        array = &agent.heap.elements.values(cls);
        return array->slots.slot_at(storage, site.offset, at);
    }
    array = stamp.column;
    at = column_storage_slot(*array, stamp.column_shift, storage, site.offset,
                             "a global property site");
    return true;
}
[[gnu::always_inline]] inline bool read_global_property_site(Agent& agent, BindingSitePart site,
                                                             Value& out) {
    ElementArray* array;
    uint32_t storage;
    Value* at;
    if (!global_property_site_slot(agent, site, array, storage, at)) return false;
    out = *at;
    return !out.is_empty();
}
// A write through such a site in place, to a slot that holds a value in a
// storage of default attributes or one the write cache has proved plain
// writable data; false leaves the attribute test to
// `try_put_cached_global_binding`.
[[gnu::always_inline]] inline bool write_global_property_site(Agent& agent, BindingSitePart site,
                                                              Value value) {
    ElementArray* array;
    uint32_t storage;
    Value* at;
    if (!global_property_site_slot(agent, site, array, storage, at) || at->is_empty()) return false;
    if (array->has_descriptors_bit(storage) && !array->write_cache.holds(storage, site.offset))
        return false;
    *at = value;
    return true;
}

// A read through a global lexical site (marker 0xFFFD): the initialized
// binding bearing the name at the site's position in the running realm's
// declarative part; false on a miss.
inline bool read_global_lexical_site(const Agent& agent, BindingSitePart site, Value name,
                                     Value& out) {
    if (agent.execution_context_stack.empty()) return false;
    const RealmIndex realm{agent.execution_context_stack.back().realm};
    if (!agent.heap.realms.contains(realm)) return false;
    const auto& globals = agent.heap.environments.global.items();
    const uint32_t global = agent.heap.realms[realm].global_environment;
    if (global == 0 || global > globals.size()) return false;
    const auto& declaratives = agent.heap.environments.declarative.items();
    const uint32_t declarative = globals[global - 1].declarative;
    if (declarative == 0 || declarative > declaratives.size()) return false;
    const auto& bindings = declaratives[declarative - 1].bindings;
    if (site.index >= bindings.size()) return false;
    const Binding& b = bindings[site.index];
    if (!(b.name == BindingKey::of(name)) || b.value.is_empty()) return false;
    out = b.value;
    return true;
}

// The this value that the running context recorded with its variable
// environment, while that is still its variable environment (the context's
// ready this value); false when there is none (the general path resolves
// it through the environments).
[[gnu::always_inline]] inline bool recorded_this_value(const Agent& agent, Value& out) {
    if (agent.execution_context_stack.empty()) return false;
    out = agent.execution_context_stack.back().ready_this_value();
    return !out.is_empty();
}
// The same answer from the fields the ready this value is kept for, where
// the shorter read leaves the register allocation of a larger loop worse
// (the arithmetic runs).
[[gnu::always_inline]] inline bool recorded_this_value_from_fields(const Agent& agent, Value& out) {
    if (agent.execution_context_stack.empty()) return false;
    const ExecutionContext& context = agent.execution_context_stack.back();
    if (!context.runs_script() || !context.this_override) return false;
    if (!(context.this_override->environment == context.variable_environment)) return false;
    if (context.this_override->value.is_empty()) return false;
    out = context.this_override->value;
    return true;
}

// The global environment that a valid global site (0xFFFC or 0xFFFD) names,
// for ResolveGlobalAtSite and CheckGlobalAtSite; 0 on a miss.
inline uint32_t global_site_environment(Agent& agent, BindingSitePart site, Value name) {
    if (site.depth_or_marker == kSiteGlobalProperty)
        return global_property_site_valid(agent, site)
                   ? agent.heap.global_binding_stamp.global_environment
                   : 0;
    return global_lexical_site_environment(agent, site, name);
}

// PutValueAtSite through a global site: with an empty reference register,
// or a variable reference to the global environment that the site names,
// the value is written through the site (a 0xFFFC write goes through the
// attribute test); false leaves the general path.
bool try_put_value_at_global_site(Agent& agent, BindingSitePart site,
                                  const std::optional<Reference>& reference, Value name,
                                  Value value);
// Whether a PutValueAtSite may write through a site of the global
// environment `global`: the reference register is empty or holds a
// variable reference to that environment.
[[gnu::always_inline]] inline bool reference_allows_global_site(
    const std::optional<Reference>& reference, uint32_t global) {
    return !reference ||
           (reference->is_variable() && reference->environment.kind == EnvironmentKind::Global &&
            reference->environment.index == global);
}
// Its write in place through a global-object property site; false leaves
// it to `try_put_value_at_global_site`.
[[gnu::always_inline]] inline bool put_value_at_global_property_site(
    Agent& agent, BindingSitePart site, const std::optional<Reference>& reference, Value value) {
    return site.depth_or_marker == kSiteGlobalProperty &&
           reference_allows_global_site(reference,
                                        agent.heap.global_binding_stamp.global_environment) &&
           write_global_property_site(agent, site, value);
}

enum class CachedWrite : uint8_t { Written, Add, NotHandled };

// Whether the holder a cache way names keeps a writable data property at
// `slot`: a write to a receiver that only inherits it then adds an own
// property.
inline bool holder_slot_writable_data(Agent& agent, Value holder, uint32_t slot) {
    if (holder.tag() != Tag::Object) return false;
    const OrdinaryObject* h = ordinary_record(agent, holder.heap_index());
    if (!h) return false;
    const uint32_t shape = h->shape & ~kNonExtensibleBit;
    const auto& shapes = agent.heap.shapes.records;
    if (shape == 0 || shape > shapes.size()) return false;
    const ObjectShapeRecord& s = shapes[shape - 1];
    if (slot >= s.key_count || is_empty_class(s.values_class)) return false;
    ElementArray& values = agent.heap.elements.values(s.values_class);
    Value* base;
    size_t room;
    if (!values.slots.locate(h->values, base, room) || slot >= room || base[slot].is_empty())
        return false;
    if (!values.has_descriptors_bit(h->values)) return true;
    ElementsVector v{s.key_count, h->values, s.values_class, 1};
    std::optional<ElementDescriptor> d = agent.heap.elements.slot_descriptor(v, slot);
    return !d || d->writable();
}

// The write in place of the own data property at `slot` of the ordinary
// object whose record is `o` (of the cached shape `shape`); NotHandled when
// the slot is past the storage, holds no value (an accessor) or is not
// writable. With `memo`, a write in a storage of default attributes is
// recorded there.
[[gnu::always_inline]] inline CachedWrite write_own_slot(Agent& agent, const OrdinaryObject& o,
                                                         uint32_t shape, uint32_t slot, Value value,
                                                         bytecode::PropertySiteMemo* memo) {
    const ObjectShapeRecord& s = agent.heap.shapes.records[shape - 1];
    if (slot >= s.key_count || is_empty_class(s.values_class)) return CachedWrite::NotHandled;
    ElementArray& values = agent.heap.elements.values(s.values_class);
    Value* base;
    size_t room;
    if (!values.slots.locate(o.values, base, room) || slot >= room || base[slot].is_empty())
        return CachedWrite::NotHandled;
    // Attributes other than the default are checked by the element write.
    if (values.has_descriptors_bit(o.values)) {
        ElementsVector v{s.key_count, o.values, s.values_class, 1};
        return agent.heap.elements.try_set_existing(v, slot, value) ? CachedWrite::Written
                                                                    : CachedWrite::NotHandled;
    }
    base[slot] = value;
    if (memo) note_own_memo(agent, *memo, shape, slot);
    return CachedWrite::Written;
}

// A cached write of an own writable data property of an ordinary object,
// in place; Add when the object must gain the key as a new own property:
// the cache knows it missing along the whole chain for the object's shape,
// or found as a writable data property on a prototype.
// With `memo`, an own property written in a storage of default attributes,
// and a key missing along the chain, are recorded there.
[[gnu::always_inline]] inline CachedWrite cached_ordinary_write(
    Agent& agent, uint32_t object, uint32_t cache, Value value,
    bytecode::PropertySiteMemo* memo = nullptr) {
    const OrdinaryObject* o = ordinary_record(agent, object);
    if (!o) return CachedWrite::NotHandled;
    const LookupCaches& caches = agent.heap.lookup_caches;
    const uint32_t shape = o->shape & ~kNonExtensibleBit;
    CacheWay at = find_cache_way(caches, cache, shape);
    if (at.record == 0) return CachedWrite::NotHandled;
    const uint16_t slot = caches.records[at.record - 1].way[at.way];
    if (slot & kWayAbsent) {
        if (memo) note_absent_memo(agent, *memo, shape);
        return CachedWrite::Add;
    }
    if (slot & kWayCustom) return CachedWrite::NotHandled;
    if (slot & kWayOnHolder) {
        const Value holder = caches.holders[at.record - 1][at.way];
        if (!holder_slot_writable_data(agent, holder, slot & kWayOffsetMask))
            return CachedWrite::NotHandled;
        if (memo) note_holder_memo(agent, *memo, shape, holder.heap_index(), slot & kWayOffsetMask);
        return CachedWrite::Add;
    }
    return write_own_slot(agent, *o, shape, slot, value, memo);
}

// The addition of a memo write (out of line): see `memo_write`.
KORVA_ARGUMENTS_IN_REGISTERS bool memo_add(Agent& agent, const bytecode::PropertySiteMemo& memo,
                                           uint32_t object, uint32_t values, Value value);

// After a write of a key that the memo knows missing from, or inherited
// by, objects of the shared shape `before` (extensible) added it as an own
// property, giving the object the shape `after`: the memo remembers the
// transition, so that the next such write takes it at once.
inline void note_added_key(Agent& agent, bytecode::PropertySiteMemo& memo, uint32_t before,
                           uint32_t after) {
    if (!memo_valid(agent, memo) || (before & kNonExtensibleBit) ||
        memo.shape != inherited_memo_shape(before) || after == before ||
        (after & kNonExtensibleBit))
        return;
    const ObjectShapeRecord& from = agent.heap.shapes[before];
    const ObjectShapeRecord& to = agent.heap.shapes[after];
    const uint32_t count = from.key_count;
    if (count > kWayOffsetMask || to.key_count != count + 1) return;
    memo.added = after;
    memo.added_slot = uint16_t(count);
    // The class is kept when the transition keeps it and, for a class that
    // keeps its storages in one column, the key's slot lies within a row:
    // the addition then finds the slot in the receiver's row with no bound
    // test.
    const ElementArrayKey cls = from.values_class;
    memo.added_class = !is_empty_class(cls) && to.values_class == cls &&
                               (is_boxed_class(cls) || count < capacity(cls))
                           ? uint8_t(cls)
                           : uint8_t(0);
    // The holder's storage is tested for attributes by each addition: the
    // class's bitmap is made to cover it, so that the test needs no bound.
    // That holds while the memo is valid for a holder of a shape of its own
    // (prototypes have one), whose storage moves only with a move of the
    // epoch; the bitmap shrinks only in a collection.
    if (memo.kind == bytecode::SiteMemoKind::Holder) {
        const OrdinaryObject& h = agent.heap.objects.items()[memo.holder - 1];
        if ((h.shape & ~kNonExtensibleBit) != memo.holder_shape ||
            !agent.heap.shapes.is_unique_at(memo.holder_shape - 1) ||
            !memo.values->cover_descriptors_bit(h.values))
            memo.added = 0;
        return;
    }
    // A memo of an absent key has no slot of its own to find: when the
    // class it keeps holds its storages in one column, it takes that
    // column, so that the addition finds the key's slot there.
    if (memo.kind != bytecode::SiteMemoKind::Absent) return;
    uint8_t shift = 0;
    const bool column = memo.added_class != 0 && column_slot_layout(cls, count, shift);
    memo.values = column ? &agent.heap.elements.values(cls) : nullptr;
    memo.column_shift = column ? shift : uint8_t(0);
}

// The write of an object of a memo's shape, whose storage is `values`, in
// place: false for an empty slot (an accessor) or a storage of other
// attributes.
[[gnu::always_inline]] inline bool memo_write_own(const bytecode::PropertySiteMemo& memo,
                                                  uint32_t values, Value value) {
    Value* slot = memo_storage_slot(memo, values, "an own memo write");
    if (slot->is_empty() || memo.values->has_descriptors_bit(values)) return false;
    *slot = value;
    return true;
}

// A write through a site's memo: in place for an own data property whose
// storage keeps default attributes, or an addition by the remembered
// transition to an extensible object of the memo's shape whose storage
// keeps default attributes, when the key is missing along the chain or
// inherited as a writable data property (a holder slot that its storage's
// attributes leave writable); false otherwise (nothing changed then, and the cached write
// decides).
[[gnu::always_inline]] inline bool memo_write(Agent& agent, const bytecode::PropertySiteMemo& memo,
                                              uint32_t object, Value value) {
    if (!memo_valid(agent, memo)) return false;
    const OrdinaryObject o = memo_receiver(agent, object);
    const uint32_t shape = o.shape & ~kNonExtensibleBit;
    if (shape == memo.shape) [[likely]]
        return memo_write_own(memo, o.values, value);
    return inherited_memo_shape(shape) == memo.shape && memo.added != 0 &&
           !(o.shape & kNonExtensibleBit) && memo_add(agent, memo, object, o.values, value);
}
// The in-place part of `memo_write` alone (no addition): false, with
// nothing changed, unless the object has the memo's shape.
[[gnu::always_inline]] inline bool memo_write_in_place(Agent& agent,
                                                       const bytecode::PropertySiteMemo& memo,
                                                       uint32_t object, Value value) {
    if (!memo_valid(agent, memo)) return false;
    const OrdinaryObject o = memo_receiver(agent, object);
    return (o.shape & ~kNonExtensibleBit) == memo.shape && memo_write_own(memo, o.values, value);
}

// The miss path of a memo write, out of line: the cached write in place,
// or the addition of the key constant `key` through the cache, recording in
// the site's memo what it wrote and the transition an addition took; false
// when nothing was written.
bool cached_site_write(Agent& agent, uint32_t object, uint32_t cache, Value key, Value value,
                       bytecode::PropertySiteMemo& memo);

// `rx.lastIndex = n` of a regular expression whose lastIndex its record
// holds (it has no backing object yet, so the property is a writable data
// property) and of an integer the record can hold: written there, as the
// full assignment would; false for every other receiver, key or value.
KORVA_ARGUMENTS_IN_REGISTERS bool regexp_last_index_site_write(Agent& agent, Value receiver,
                                                               Value key, Value value);

// Adds `key` with `value` as a new writable, enumerable, configurable own
// property of an extensible ordinary object for whose shape the cache
// answers Add, and records the new shape's own way; false when the object is
// not extensible or the addition failed (nothing changed then). `owner` is
// the object whose storage this is when that is a backing object (the
// caches name the exotic object in prototype chains).
bool add_property_through_cache(Agent& agent, uint32_t object, PropertyKey key, Value value,
                                uint32_t cache, Value owner = Value::empty());

// The ECMAScript function that is the getter (or setter) of the cached
// accessor property for an ordinary object's shape; 0 when there is none.
uint32_t cached_accessor_function(Agent& agent, uint32_t object, uint32_t cache, bool setter);

// A write through an environment binding site: the binding `depth`
// outer links above the running lexical environment, at the site's
// position, bearing the name, mutable and initialized; false otherwise.
bool try_put_binding_at_depth(Agent& agent, BindingSitePart site, Value name, Value value);

// A cached read of a receiver that is no ordinary object: numbers and
// strings through the running realm's prototypes, a string's and an
// array's "length", and the named properties of arrays, functions, typed
// arrays, DataViews and ArrayBuffers through their backing objects or,
// without one, their
// prototype's root shape (for arrays the realm's array root shape); false
// on a miss, for the keys these kinds answer themselves and for every
// other kind.
bool cached_read_of_value(Agent& agent, Value receiver, Value key, uint32_t cache, Value& out);
// Whether a key constant is a named key that no array or function answers
// itself: a short string other than "length" that is no array index (no
// digit first).
[[gnu::always_inline]] inline bool plain_named_key(Value key) {
    constexpr Value length = Value::inline_payload(Tag::SmallString, 0xFF6874676E656CULL);
    return key.is_small_string() && !key.bits_equal(length) &&
           (key.byte(1) < '0' || key.byte(1) > '9');
}
// A cached read of a named property, other than "length" and the indexes,
// of an array without a backing object, through the site's memo and, on a
// miss, under the array root shape, recording there what it found (out of
// line).
bool array_site_read(Agent& agent, Value array, uint32_t cache, bytecode::PropertySiteMemo& memo,
                     Value& out);

// A cached read of a named property of a builtin function, a keyed
// collection or a RegExp through the site's memo: of its backing object
// when it has one, else under its prototype's root shape, recording there
// what it found (out of line). The key is none the object answers from its
// record without a backing object (a function's "length" and "name", a
// RegExp's "lastIndex").
KORVA_ARGUMENTS_IN_REGISTERS bool kind_site_read(Agent& agent, Value object, uint32_t cache,
                                                 bytecode::PropertySiteMemo& memo, Value& out);
// A cached read of a named property of a string primitive other than
// "length" and the indexes, through the site's memo of the running
// realm's String.prototype holder; false on a miss or for those keys (out
// of line).
KORVA_ARGUMENTS_IN_REGISTERS bool string_site_read(Agent& agent, Value string, Value key,
                                                   uint32_t cache, bytecode::PropertySiteMemo& memo,
                                                   Value& out);

// After a full read of a named property of an array, a function, a typed
// array, a DataView or an ArrayBuffer: records where the key was found, so that the next read
// hits. With a backing object, through the object model's lookup of it;
// without one, under the root shape, where the walk found the key (on an
// ordinary prototype or a prototype's backing object, or absent along the
// chain). Records nothing when the walk meets another kind, or a key a
// kind answers itself.
void record_exotic_way(Agent& agent, Value receiver, PropertyKey key, uint32_t cache);

// The keyed read and write of the fused keyed instructions without a
// lookup: an array element that is no hole (a write also adds an element
// where array_try_store_new_element can), an own data property of an
// ordinary object under a string key, an arguments object's element (read
// only) and a typed array's element under a non-negative integer key (a
// read past the view answers undefined; a write needs a value of the
// content type and is ignored past the view); false leaves the full path
// to run.
bool keyed_fast_read_general(Agent& agent, Value object, Value key, Value& out);
bool keyed_fast_write_general(Agent& agent, Value object, Value key, Value value);
// The element of an array under an Integer key where its storage holds
// it: its storage and slot (which may hold a hole); false for another kind
// or key and an index past the storage. The loop's keyed cases answer
// through it first.
[[gnu::always_inline]] inline bool dense_element_slot(Agent& agent, Value object, Value key,
                                                      ElementsVector*& elements, Value*& slot) {
    if (object.tag() != Tag::Array || key.tag() != Tag::Integer) return false;
    // A negative key wraps past every length.
    const uint64_t k = uint64_t(key.signed_payload());
    if constexpr (sizeof(size_t) < sizeof(uint64_t)) {
        // On a 32-bit word the payload is a shift across both halves and
        // the bound a compare of both: a key of 0 .. 2^32 - 1 (the only
        // ones below a length) has a high half below 2^8, and its index
        // is the low half's shift alone, bounded as a 32-bit word.
        // The index joins the halves with two single shifts (a shift
        // across two registers is the slower instruction).
        const uint32_t high = uint32_t(key.word >> 32);
        if (high >= 256u) return false;
        const uint32_t index = (uint32_t(key.word) >> 8) | (high << 24);
        elements = &agent.heap.arrays.held_elements(ArrayIndex{object.heap_index()});
        return agent.heap.elements.element_slot32(*elements, index, slot);
    }
    elements = &agent.heap.arrays.held_elements(ArrayIndex{object.heap_index()});
    return agent.heap.elements.element_slot(*elements, k, slot);
}
// The 32-bit word's form of the above for an Array `object` and a key
// that the caller has found to be an Integer. (It is not shared with the
// above: through a common helper GCC lays the loop out otherwise on both
// widths.)
[[gnu::always_inline]] inline bool array_element_slot32(Agent& agent, Value object, Value key,
                                                        ElementsVector*& elements, Value*& slot) {
    const uint32_t high = uint32_t(key.word >> 32);
    if (high >= 256u) return false;
    const uint32_t index = (uint32_t(key.word) >> 8) | (high << 24);
    elements = &agent.heap.arrays.held_elements(ArrayIndex{object.heap_index()});
    return agent.heap.elements.element_slot32(*elements, index, slot);
}
[[gnu::always_inline]] inline bool dense_element_read(Agent& agent, Value object, Value key,
                                                      Value& out) {
    ElementsVector* elements;
    Value* slot;
    if (!dense_element_slot(agent, object, key, elements, slot) || slot->is_empty()) return false;
    out = *slot;
    return true;
}
// A write over a stored element with the default attributes.
[[gnu::always_inline]] inline bool dense_element_write(Agent& agent, Value object, Value key,
                                                       Value value) {
    ElementsVector* elements;
    Value* slot;
    if (!dense_element_slot(agent, object, key, elements, slot) || slot->is_empty() ||
        agent.heap.elements.has_element_attributes(*elements))
        return false;
    *slot = value;
    return true;
}
// The keyed read and write: an element in an array's storage in line, a
// new array element through array_try_store_new_element, the rest out of
// line.
inline bool keyed_fast_read(Agent& agent, Value object, Value key, Value& out) {
    return dense_element_read(agent, object, key, out) ||
           keyed_fast_read_general(agent, object, key, out);
}
// The write in line, for the loop's element store: one look at the
// array's storage decides between the stored element, a new element and
// the general path.
[[gnu::always_inline]] inline bool keyed_write_in_line(Agent& agent, Value object, Value key,
                                                       Value value) {
    if (object.tag() == Tag::Array && key.tag() == Tag::Integer) {
        ElementsVector* elements;
        Value* slot;
        if (dense_element_slot(agent, object, key, elements, slot) && !slot->is_empty()) {
            if (!agent.heap.elements.has_element_attributes(*elements)) {
                *slot = value;
                return true;
            }
        } else if (const int64_t i = key.signed_payload(); i >= 0 && i <= int64_t(UINT32_MAX) - 1) {
            // A hole, or an index past the storage: a new element where
            // nothing can observe the store goes in directly.
            return array_try_store_new_element(agent, object.heap_index(), uint32_t(i), value);
        }
    }
    return keyed_fast_write_general(agent, object, key, value);
}
inline bool keyed_fast_write(Agent& agent, Value object, Value key, Value value) {
    return keyed_write_in_line(agent, object, key, value);
}

// Whether the opcode's executor is in this family.
bool is_reference_instruction(uint8_t opcode);
// The out-of-line executor of the family; `vm.ip` points past the
// instruction.
JsResult<ColdResult> execute_reference_instruction(Agent& agent, Vm& vm, uint32_t executable,
                                                   ColdInstruction instruction);
// CreateBinding alone, for the executor's dispatch that takes it first.
void execute_create_binding(Agent& agent, Vm& vm, uint32_t executable, ColdInstruction instruction);

}  // namespace korva
