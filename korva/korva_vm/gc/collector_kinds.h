#pragma once
// The collector's inside: its kinds in mark-bit order, the marker that
// pushes handles on the work queues, the compaction maps that rewrite them,
// and the row each kind has in the kind table. Only the collector's own
// sources include this.
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korva/korva_vm/gc/heap_bits.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva {
struct Vm;
struct Reference;
}  // namespace korva

namespace korva::heap_gc {

using heap_bits::BitRange;
using heap_bits::CompactionMap;
using heap_bits::HeapBits;
using heap_bits::WorkQueue;
using heap_bits::WorkQueues;

// The collector's kinds, in mark-bit order. Executables, lookup caches and
// realms are kept whole: every item is a root (a running interpreter frame
// names its Executable only in a native local, code names its caches, and
// every realm is a root), so their indexes never change; their contents are
// traced and rewritten like any other record's.
enum Kind : uint32_t {
    KindString = 0,
    KindSymbol,
    KindNumber,
    KindBigInt,
    KindError,
    KindMap,
    KindSet,
    KindDeclarativeEnvironment,
    KindFunctionEnvironment,
    KindGlobalEnvironment,
    KindModuleEnvironment,
    KindObjectEnvironment,
    KindPrivateEnvironment,
    KindRealm,
    KindExecutable,
    KindLookupCache,
    KindSourceCode,
    KindBoundFunction,
    KindBuiltinFunction,
    KindECMAScriptFunction,
    KindResolvingFunction,
    KindPromise,
    KindPromiseReaction,
    KindAwaitReaction,
    KindGenerator,
    KindAsyncGenerator,
    KindShape,
    KindObject,
    KindArray,
    KindFinalizationRegistry,
    KindWeakMap,
    KindWeakRef,
    KindWeakSet,
    // The exotic kinds of `kExoticRows`, in its order.
    KindPrimitiveObject,
    KindDate,
    KindRegExp,
    KindArrayBuffer,
    KindDataView,
    KindTypedArray,
    KindArrayIterator,
    KindSetIterator,
    KindMapIterator,
    KindStringIterator,
    KindRegExpStringIterator,
    KindModuleNamespace,
    KindBuiltinConstructorFunction,
    KindPromiseFinallyFunction,
    KindProxy,
    KindEmbedderObject,
    KindValues,                                 // E1 .. E32 value storage
    KindKeys = KindValues + kStoredClassCount,  // E1 .. E32 key lists
    kKindCount = KindKeys + kStoredClassCount,
};

inline constexpr uint32_t kExoticKindCount = KindEmbedderObject + 1 - KindPrimitiveObject;

// The storage classes E1 .. E32 by position 0 .. 10.
inline ElementArrayKey class_at(uint32_t position) {
    return ElementArrayKey(uint8_t(ElementArrayKey::E1) + position);
}
inline uint32_t class_position(ElementArrayKey cls) {
    return uint8_t(cls) - uint8_t(ElementArrayKey::E1);
}

namespace kinds_detail {
constexpr uint32_t kind_of_tag_switch(Tag tag) {
    switch (tag) {
        case Tag::String:
            return KindString;
        case Tag::Symbol:
            return KindSymbol;
        case Tag::Number:
            return KindNumber;
        case Tag::BigInt:
            return KindBigInt;
        case Tag::Error:
            return KindError;
        case Tag::Map:
            return KindMap;
        case Tag::Set:
            return KindSet;
        case Tag::Object:
        case Tag::Arguments:
            return KindObject;
        case Tag::BoundFunction:
            return KindBoundFunction;
        case Tag::BuiltinFunction:
            return KindBuiltinFunction;
        case Tag::ECMAScriptFunction:
            return KindECMAScriptFunction;
        case Tag::BuiltinPromiseResolvingFunction:
            return KindResolvingFunction;
        case Tag::Promise:
            return KindPromise;
        case Tag::Generator:
            return KindGenerator;
        case Tag::Array:
            return KindArray;
        case Tag::BuiltinConstructorFunction:
            return KindBuiltinConstructorFunction;
        case Tag::BuiltinPromiseFinallyFunction:
            return KindPromiseFinallyFunction;
        case Tag::PrimitiveObject:
            return KindPrimitiveObject;
        case Tag::Date:
            return KindDate;
        case Tag::RegExp:
            return KindRegExp;
        case Tag::FinalizationRegistry:
            return KindFinalizationRegistry;
        case Tag::WeakMap:
            return KindWeakMap;
        case Tag::WeakRef:
            return KindWeakRef;
        case Tag::WeakSet:
            return KindWeakSet;
        case Tag::ArrayBuffer:
            return KindArrayBuffer;
        case Tag::DataView:
            return KindDataView;
        case Tag::Int8Array:
        case Tag::Uint8Array:
        case Tag::Uint8ClampedArray:
        case Tag::Int16Array:
        case Tag::Uint16Array:
        case Tag::Int32Array:
        case Tag::Uint32Array:
        case Tag::BigInt64Array:
        case Tag::BigUint64Array:
        case Tag::Float32Array:
        case Tag::Float64Array:
            return KindTypedArray;
        case Tag::ArrayIterator:
            return KindArrayIterator;
        case Tag::SetIterator:
            return KindSetIterator;
        case Tag::MapIterator:
            return KindMapIterator;
        case Tag::StringIterator:
            return KindStringIterator;
        case Tag::RegExpStringIterator:
            return KindRegExpStringIterator;
        case Tag::Module:
            return KindModuleNamespace;
        case Tag::Proxy:
            return KindProxy;
        case Tag::AsyncGenerator:
            return KindAsyncGenerator;
        case Tag::EmbedderObject:
            return KindEmbedderObject;
        default:
            return kKindCount;
    }
}

constexpr std::array<uint8_t, 256> tag_kinds() {
    std::array<uint8_t, 256> kinds{};
    for (uint32_t t = 0; t < 256; ++t) kinds[t] = uint8_t(kind_of_tag_switch(Tag(t)));
    return kinds;
}
inline constexpr std::array<uint8_t, 256> kTagKinds = tag_kinds();
static_assert(kKindCount < 255);

// What marking and rewriting do with a value, from its tag alone: its kind,
// kKindCount for a heap tag of a kind without a row, or kNoHeapIndex for
// the tags whose values name no item (inline values and holes), so that a
// slot of one of those is passed over after one load and one compare.
inline constexpr uint8_t kNoHeapIndex = 255;
constexpr std::array<uint8_t, 256> value_kinds() {
    std::array<uint8_t, 256> kinds{};
    for (uint32_t t = 0; t < 256; ++t)
        kinds[t] = tag_has_heap_index(Tag(t)) ? uint8_t(kind_of_tag_switch(Tag(t))) : kNoHeapIndex;
    return kinds;
}
inline constexpr std::array<uint8_t, 256> kValueKinds = value_kinds();
}  // namespace kinds_detail

// The kind of a value tag; kKindCount for inline values and tags of kinds
// without a row.
inline uint32_t kind_of_tag(Tag tag) {
    return kinds_detail::kTagKinds[uint8_t(tag)];
}
uint32_t kind_of_environment(EnvironmentKind kind);
// Root entries hold a value tag, or a record kind from 128 on.
uint32_t kind_of_root(uint8_t kind);

struct Marker {
    HeapBits bits;
    WorkQueues queues{kKindCount};
    // The first handle met of a kind without a row: nothing has moved yet,
    // so the collection is given up.
    std::string_view unhandled;

    void give_up(std::string_view what) {
        if (unhandled.empty()) unhandled = what;
    }
    // Queues an item; the drain marks it and traces it once.
    [[gnu::always_inline]] void push(uint32_t kind, uint32_t one_based) {
        queues.push(kind, one_based);
    }
    [[gnu::always_inline]] void mark_value(Value v) {
        const uint32_t kind = kinds_detail::kValueKinds[uint8_t(v.tag())];
        if (kind >= kKindCount) {
            if (kind == kKindCount) [[unlikely]]
                give_up(tag_name(v.tag()));
            return;
        }
        // Strings, numbers and BigInts hold no handles: their bit is set at
        // once instead of through the queue.
        if (kind == KindString || kind == KindNumber || kind == KindBigInt) {
            (void)bits.test_and_set(kind, v.heap_index());
            return;
        }
        push(kind, v.heap_index());
    }
    void mark_key(const PropertyKey& key) {
        if (key.tag() == Tag::String || key.tag() == Tag::Symbol) mark_value(key.value);
    }
    void mark_root(const RootEntry& r) {
        if (r.is_empty()) return;
        if (r.kind < 128) return mark_value(r.value());
        uint32_t kind = kind_of_root(r.kind);
        if (kind == kKindCount) return give_up("root of an unhandled kind");
        push(kind, r.index);
    }
    void mark_environment(EnvironmentIndex env) {
        if (env.is_none()) return;
        push(kind_of_environment(env.kind), env.index);
    }
    // A u32 record index, 0 for none.
    void mark_index(uint32_t kind, uint32_t one_based) {
        if (one_based != 0) push(kind, one_based);
    }
    // Many objects share a shape: one already marked is not queued again.
    [[gnu::always_inline]] void mark_shape(uint32_t shape_value) {
        const uint32_t index = shape_index(shape_value);
        if (!bits.is_set(KindShape, index)) push(KindShape, index);
    }
    void mark_keys(ElementArrayKey cls, uint32_t index) {
        if (!is_empty_class(cls)) push(KindKeys + class_position(cls), index);
    }
    // A binding name that is a heap string keeps that string, whose bit is
    // set at once, as `mark_value` sets it.
    void mark_binding_key(const BindingKey& key) {
        if (key.bytes[0] == 0) (void)bits.test_and_set(KindString, uint32_t(key.number()) + 1);
    }
    // Most values of a constant table or a saved stack that name an item
    // are strings: their bits are set here, with the strings' range read
    // once for the whole span.
    void mark_values(std::span<const Value> values) {
        if (values.empty()) return;
        const BitRange strings = bits.ranges[KindString];
        uint8_t* const data = bits.bits.data();
        const uint32_t strings_length = strings.length();
        for (Value v : values) {
            const uint32_t index = v.heap_index() - 1u;
            if (v.tag() != Tag::String || index >= strings_length) {
                mark_value(v);
                continue;
            }
            (void)HeapBits::set_bit(data, strings.start + index);
        }
    }
    // Whether a weak key's item is marked. A revoker key names no item and
    // never dies; a key of a kind without a row gives the collection up.
    bool weak_key_marked(WeakKey key) {
        if (key.tag == Tag::BuiltinProxyRevokerFunction) return true;
        uint32_t kind = kind_of_tag(key.tag);
        if (kind == kKindCount) {
            give_up(tag_name(key.tag));
            return true;
        }
        return bits.is_marked(kind, key.payload);
    }
    // A WeakMap entry: its value is marked once its key is.
    void mark_ephemeron(WeakKey key, Value value) {
        if (weak_key_marked(key)) return mark_value(value);
        pending_ephemerons.emplace_back(key, value);
    }
    // WeakMap entries whose key was not marked when they were met.
    std::vector<std::pair<WeakKey, Value>> pending_ephemerons;

    void mark_reference(const Reference& r);
    void mark_code_state(const ExecutionContext& c);
    void mark_execution_context(const ExecutionContext& c);
    void mark_vm(const Vm& vm);
    void mark_suspended(const SuspendedVm& vm);
};

struct Maps {
    std::array<CompactionMap, kKindCount> kinds;
    // Which lookup-cache records are live. Their handles do not move (the
    // kind's entry in `kinds` is the identity); dead ones are freed in place.
    CompactionMap cache_marks;

    bool moved(uint32_t kind) const { return kinds[kind].dead != 0; }
    [[gnu::always_inline]] void sweep_value(Value& v) const {
        const uint32_t kind = kinds_detail::kValueKinds[uint8_t(v.tag())];
        if (kind >= kKindCount) {
            if (kind == kKindCount) [[unlikely]]
                unknown_value_kind_panic();
            return;
        }
        const CompactionMap& map = kinds[kind];
        const uint32_t index = v.heap_index();
        if (map.keeps(index) || map.dead == 0) return;
        v = Value::heap(v.tag(), map.shift_index(index));
    }
    [[noreturn, gnu::noinline, gnu::cold]] static void unknown_value_kind_panic();
    // Answers whether the key's index changed.
    bool sweep_key(PropertyKey& key) const {
        if (key.tag() != Tag::String && key.tag() != Tag::Symbol) return false;
        uint32_t before = key.value.heap_index();
        sweep_value(key.value);
        return key.value.heap_index() != before;
    }
    void sweep_root(RootEntry& r) const {
        if (r.is_empty()) return;
        uint32_t kind = kind_of_root(r.kind);
        if (kind == kKindCount) panic("rewrote a root of a kind the collector has no row for");
        r.index = kinds[kind].shift_index(r.index);
    }
    void sweep_environment(EnvironmentIndex& env) const {
        if (env.is_none()) return;
        env.index = kinds[kind_of_environment(env.kind)].shift_index(env.index);
    }
    void sweep_index(uint32_t kind, uint32_t& one_based) const {
        if (one_based != 0) one_based = kinds[kind].shift_index(one_based);
    }
    void sweep_shape(uint32_t& shape_value) const {
        shape_value = heap_bits::shift_shape_handle(kinds[KindShape], shape_value);
    }
    void sweep_values_index(ElementArrayKey cls, uint32_t& index) const {
        if (!is_empty_class(cls))
            index = kinds[KindValues + class_position(cls)].shift_index(index);
    }
    void sweep_keys_index(ElementArrayKey cls, uint32_t& index) const {
        if (!is_empty_class(cls)) index = kinds[KindKeys + class_position(cls)].shift_index(index);
    }
    void sweep_values(std::span<Value> values) const {
        for (Value& v : values) sweep_value(v);
    }
    // A binding name names a heap string by its 0-based position.
    bool sweep_binding_key(BindingKey& key) const {
        if (key.bytes[0] != 0) return false;
        uint32_t position = 0;
        for (int i = 0; i < 4; ++i) position |= uint32_t(key.bytes[1 + i]) << (8 * i);
        uint32_t moved = kinds[KindString].shift_index(position + 1) - 1;
        for (int i = 0; i < 4; ++i) key.bytes[1 + i] = uint8_t(moved >> (8 * i));
        return moved != position;
    }
    // Re-keys a table keyed by binding names (`BindingKey::bits`) whose
    // heap-string names moved. Only the moved entries are taken out; all of
    // them are out before any goes back, so a new key never meets an old one.
    template <class V>
    void rekey_by_names(std::unordered_map<uint64_t, V>& table) const {
        std::vector<std::pair<uint64_t, V>> moved;
        for (auto it = table.begin(); it != table.end();) {
            BindingKey key;
            std::memcpy(key.bytes, &it->first, 8);
            if (!sweep_binding_key(key)) {
                ++it;
                continue;
            }
            moved.emplace_back(key.bits(), std::move(it->second));
            it = table.erase(it);
        }
        for (auto& [key, value] : moved)
            if (!table.emplace(key, std::move(value)).second)
                panic("two binding names moved onto one");
    }
    // The weak form: none when the key's item died. A revoker key never dies.
    WeakKey shift_weak_key(WeakKey key) const {
        if (key.is_none() || key.tag == Tag::BuiltinProxyRevokerFunction) return key;
        uint32_t kind = kind_of_tag(key.tag);
        if (kind == kKindCount) panic("rewrote a weak key of a kind the collector has no row for");
        uint32_t moved = kinds[kind].shift_weak_index(key.payload);
        return moved == 0 ? WeakKey::none() : WeakKey{key.tag, moved};
    }
    void sweep_reference(Reference& r) const;
    void sweep_code_state(ExecutionContext& c) const;
    void sweep_execution_context(ExecutionContext& c) const;
    void sweep_vm(Vm& vm) const;
    void sweep_suspended(SuspendedVm& vm) const;
};

// One kind's row in the kind table.
struct KindRow {
    std::string_view name;
    uint32_t (*length)(const Heap&, const Agent&);
    // Pushes every handle that item `one_based` stores.
    void (*trace)(Agent&, uint32_t one_based, Marker&);
    // Drops the unmarked items, then rewrites what the survivors store.
    void (*compact)(Agent&, const HeapBits&, BitRange, const Maps&);
    // The counted bytes of the kind's records and out-of-line parts.
    uint64_t (*counted_bytes)(const Agent&);
};

// The rows of the object side (shapes, ordinary objects, element storage)
// and of the records of code (realms, Executables, lookup caches,
// functions, promises, generators), defined beside their records' code.
extern const KindRow kShapeRow;
extern const KindRow kObjectRow;
extern const KindRow kArrayRow;
extern const KindRow kValuesRows[kStoredClassCount];
extern const KindRow kKeysRows[kStoredClassCount];
extern const KindRow kRealmRow;
extern const KindRow kExecutableRow;
extern const KindRow kLookupCacheRow;
extern const KindRow kSourceCodeRow;
extern const KindRow kBoundFunctionRow;
extern const KindRow kBuiltinFunctionRow;
extern const KindRow kECMAScriptFunctionRow;
extern const KindRow kResolvingFunctionRow;
extern const KindRow kPromiseRow;
extern const KindRow kPromiseReactionRow;
extern const KindRow kAwaitReactionRow;
extern const KindRow kGeneratorRow;
extern const KindRow kAsyncGeneratorRow;
extern const KindRow kExoticRows[kExoticKindCount];
// The records that hold items weakly.
extern const KindRow kFinalizationRegistryRow;
extern const KindRow kWeakMapRow;
extern const KindRow kWeakRefRow;
extern const KindRow kWeakSetRow;

// Marks from the ordinary-object queue until it is empty, then from the
// array queue (the rows' trace of those kinds, read through locals kept
// for the drain).
void drain_objects_and_arrays(Agent& agent, Marker& m);

// After the compaction: every registry with held values waiting and no job
// queued gets a cleanup job, handed to the host.
void schedule_cleanup_jobs(Agent& agent);

// The Agent's tables outside the kind vectors that hold indexes: the
// prototype roots, the transition cache, the lookup caches' key table, the
// key-position indexes of key lists and the write caches.
void mark_object_tables(Agent& agent, Marker& m);
void sweep_object_tables(Agent& agent, const Maps& maps);
// The typed arrays' side tables (keyed by the view, held weakly) and their
// view cache.
void sweep_exotic_tables(Agent& agent, const Maps& maps);
// The sources of the scripts compiled and not yet evaluated (a host may
// evaluate or copy them later); an evaluated script's code and functions
// keep their source themselves.
void mark_script_sources(Agent& agent, Marker& m);
// The module records and requests, and the promises of module loads.
void mark_module_records(Agent& agent, Marker& m);
void sweep_module_records(Agent& agent, const Maps& maps);
void sweep_view_side_table(std::unordered_map<uint32_t, uint32_t>& table, const CompactionMap& map);

// The descriptor side of one value class after its storages were
// renumbered by `map`: entries of dead storages go, the others move to
// their new index, accessor functions are rewritten through `maps`, the
// presence bits are rebuilt and the write cache is emptied.
void sweep_element_descriptors(ElementArray& array, const CompactionMap& map, const Maps& maps);

template <class Vector>
void filter(Vector& vector, const HeapBits& bits, BitRange range) {
    heap_bits::retain_marked(vector.items(), bits.bits, range);
}

// The same for a vector kept in columns: whole rows are kept or dropped.
template <class Columns>
void filter_columns(Columns& columns, const HeapBits& bits, BitRange range) {
    heap_bits::MarkCursor cursor(bits.bits, range);
    std::vector<bool> keep(columns.size());
    for (uint32_t r = 0; r < columns.size(); ++r) keep[r] = cursor.next();
    columns.retain([&](uint32_t r) { return keep[r]; });
}

}  // namespace korva::heap_gc
