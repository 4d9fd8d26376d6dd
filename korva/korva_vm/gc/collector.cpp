#include "korva/korva_vm/gc/collector.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korva/korva_vm/gc/heap_bits.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"

namespace korva::heap_gc {

namespace {

using heap_bits::BitRange;
using heap_bits::CompactionMap;
using heap_bits::HeapBits;
using heap_bits::WorkQueues;

// The collector's kinds, in mark-bit order.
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
    kKindCount,
};

constexpr uint32_t kSymbolRecordBytes = 8;

// The kind of a value tag; kKindCount for inline values and tags of kinds
// without a row.
uint32_t kind_of_tag(Tag tag) {
    switch (tag) {
        case Tag::String: return KindString;
        case Tag::Symbol: return KindSymbol;
        case Tag::Number: return KindNumber;
        case Tag::BigInt: return KindBigInt;
        case Tag::Error: return KindError;
        case Tag::Map: return KindMap;
        case Tag::Set: return KindSet;
        default: return kKindCount;
    }
}

uint32_t kind_of_environment(EnvironmentKind kind) {
    if (kind == EnvironmentKind::None || uint8_t(kind) > uint8_t(EnvironmentKind::Object))
        panic("an environment handle of no environment kind");
    return KindDeclarativeEnvironment + (uint8_t(kind) - 1);
}

bool is_handled(Value v) { return !tag_has_heap_index(v.tag()) || kind_of_tag(v.tag()) != kKindCount; }

// Root entries hold a value tag, or a record kind from 128 on.
uint32_t kind_of_root(uint8_t kind) {
    if (kind < 128) return kind_of_tag(Tag(kind));
    if (kind >= kRootEnvironmentBase && kind <= kRootObjectEnvironment)
        return KindDeclarativeEnvironment + (kind - kRootEnvironmentBase);
    if (kind == kRootPrivateEnvironment) return KindPrivateEnvironment;
    return kKindCount;
}

bool is_handled(const RootEntry& r) {
    if (r.is_empty()) return true;
    if (r.kind < 128) return is_handled(r.value());
    return kind_of_root(r.kind) != kKindCount;
}

struct Marker {
    HeapBits bits;
    WorkQueues queues{kKindCount};

    void mark_value(Value v) {
        if (!tag_has_heap_index(v.tag())) return;
        uint32_t kind = kind_of_tag(v.tag());
        if (kind == kKindCount) panic("marked a value of a kind the collector has no row for");
        queues.push(kind, v.heap_index());
    }
    void mark_root(const RootEntry& r) {
        if (r.is_empty()) return;
        if (r.kind < 128) return mark_value(r.value());
        uint32_t kind = kind_of_root(r.kind);
        if (kind == kKindCount) panic("marked a root of a kind the collector has no row for");
        queues.push(kind, r.index);
    }
    void mark_environment(EnvironmentIndex env) {
        if (env.is_none()) return;
        queues.push(kind_of_environment(env.kind), env.index);
    }
    // A u32 record index, 0 for none.
    void mark_index(uint32_t kind, uint32_t one_based) {
        if (one_based != 0) queues.push(kind, one_based);
    }
    // A binding name that is a heap string keeps that string.
    void mark_binding_key(const BindingKey& key) {
        if (key.bytes[0] == 0) queues.push(KindString, uint32_t(key.number()) + 1);
    }
};

struct Maps {
    std::array<CompactionMap, kKindCount> kinds;

    void sweep_value(Value& v) const {
        if (!tag_has_heap_index(v.tag())) return;
        uint32_t kind = kind_of_tag(v.tag());
        if (kind == kKindCount) panic("rewrote a value of a kind the collector has no row for");
        v = Value::heap(v.tag(), kinds[kind].shift_index(v.heap_index()));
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
            if (!table.emplace(key, std::move(value)).second) panic("two binding names moved onto one");
    }
};

void mark_binding_keys(const auto& table, Marker& m) {
    for (const auto& entry : table) {
        BindingKey key;
        std::memcpy(key.bytes, &entry.first, 8);
        m.mark_binding_key(key);
    }
}

uint64_t table_bytes(size_t entries, size_t entry_bytes) { return uint64_t(entries) * (entry_bytes + 8); }

// --- the kind table ----------------------------------------------------------

struct KindRow {
    std::string_view name;
    uint32_t (*length)(const Heap&);
    // Pushes every handle that item `one_based` stores.
    void (*trace)(Heap&, uint32_t one_based, Marker&);
    // Drops the unmarked items, then rewrites what the survivors store.
    void (*compact)(Heap&, const HeapBits&, BitRange, const Maps&);
    // The counted bytes of the kind's records and out-of-line parts.
    uint64_t (*counted_bytes)(const Heap&);
};

void trace_nothing(Heap&, uint32_t, Marker&) {}

// Keys hashed from their handle (symbols and objects) put their table out
// of date when their index changes; strings, numbers and BigInts hash by
// content.
bool hashed_by_index(Value key) { return key.tag() == Tag::Symbol || key.is_object(); }

// Rewrites the stored keys; answers whether one hashed by its index moved.
bool sweep_keys(std::vector<Value>& keys, const Maps& maps) {
    bool moved = false;
    for (Value& key : keys) {
        if (key.tag() == Tag::Empty) continue;
        Value before = key;
        maps.sweep_value(key);
        moved |= hashed_by_index(key) && key.heap_index() != before.heap_index();
    }
    return moved;
}

uint64_t index_bytes(const GuardedPositionTable& index) {
    return uint64_t(index.table.group_count()) * 8 * (sizeof(PositionEntry) + 1);
}

void filter_map_columns(auto& columns, const HeapBits& bits, BitRange range) {
    heap_bits::MarkCursor cursor(bits.bits, range);
    std::vector<bool> keep(columns.size());
    for (uint32_t r = 0; r < columns.size(); ++r) keep[r] = cursor.next();
    columns.retain([&](uint32_t r) { return keep[r]; });
}

template <class Vector>
void filter(Vector& vector, const HeapBits& bits, BitRange range) {
    heap_bits::retain_marked(vector.items(), bits.bits, range);
}

const KindRow kRows[kKindCount] = {
    {"HeapString", [](const Heap& h) { return h.strings.size(); }, trace_nothing,
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps&) { filter(h.strings, bits, range); },
     [](const Heap& h) {
         uint64_t bytes = 0;
         for (const StringHeapData& s : h.strings.items())
             bytes += kHeapStringRecordBytes + (s.storage() == StringStorage::Shared ? kSharedSliceBytes : s.len());
         return bytes;
     }},
    {"Symbol", [](const Heap& h) { return h.symbols.size(); },
     [](Heap& h, uint32_t i, Marker& m) { m.mark_value(h.symbols[SymbolIndex{i}].description); },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter(h.symbols, bits, range);
         for (SymbolHeapData& s : h.symbols.items()) maps.sweep_value(s.description);
     },
     [](const Heap& h) { return uint64_t(h.symbols.size()) * kSymbolRecordBytes; }},
    {"HeapNumber", [](const Heap& h) { return h.numbers.size(); }, trace_nothing,
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps&) { filter(h.numbers, bits, range); },
     [](const Heap& h) { return uint64_t(h.numbers.size()) * kHeapNumberBytes; }},
    {"HeapBigInt", [](const Heap& h) { return h.bigints.size(); }, trace_nothing,
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps&) { filter(h.bigints, bits, range); },
     [](const Heap& h) {
         uint64_t bytes = 0;
         for (const HeapBigInt& b : h.bigints.items()) bytes += kHeapBigIntBytes + b.magnitude.bit_length() / 8;
         return bytes;
     }},
    {"Error", [](const Heap& h) { return h.errors.size(); },
     [](Heap& h, uint32_t i, Marker& m) {
         const ErrorHeapData& e = h.errors[ErrorIndex{i}];
         m.mark_value(e.message);
         m.mark_value(e.cause);
     },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter(h.errors, bits, range);
         for (ErrorHeapData& e : h.errors.items()) {
             maps.sweep_value(e.message);
             maps.sweep_value(e.cause);
         }
     },
     [](const Heap& h) { return uint64_t(h.errors.size()) * kErrorRecordBytes; }},
    {"Map", [](const Heap& h) { return h.maps.size(); },
     [](Heap& h, uint32_t i, Marker& m) {
         MapRecord map = h.maps[MapIndex{i}];
         if (map.backing_object != 0) panic("a Map's backing object without an Object row");
         for (Value k : map.keys) m.mark_value(k);
         for (Value v : map.values) m.mark_value(v);
     },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter_map_columns(h.maps, bits, range);
         for (uint32_t i = 1; i <= h.maps.size(); ++i) {
             MapRecord map = h.maps[MapIndex{i}];
             if (sweep_keys(map.keys, maps)) map.needs_rehash = 1;
             for (Value& v : map.values) maps.sweep_value(v);
         }
     },
     [](const Heap& h) {
         uint64_t bytes = 0;
         for (uint32_t r = 0; r < h.maps.size(); ++r)
             bytes += kMapSetRecordBytes + 8 * (h.maps.column<MapColumns::kKeys>()[r].capacity() +
                                                h.maps.column<MapColumns::kValues>()[r].capacity()) +
                      index_bytes(h.maps.column<MapColumns::kIndex>()[r]);
         return bytes;
     }},
    {"Set", [](const Heap& h) { return h.sets.size(); },
     [](Heap& h, uint32_t i, Marker& m) {
         SetRecord set = h.sets[SetIndex{i}];
         if (set.backing_object != 0) panic("a Set's backing object without an Object row");
         for (Value v : set.values) m.mark_value(v);
     },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter_map_columns(h.sets, bits, range);
         for (uint32_t i = 1; i <= h.sets.size(); ++i) {
             SetRecord set = h.sets[SetIndex{i}];
             if (sweep_keys(set.values, maps)) set.needs_rehash = 1;
         }
     },
     [](const Heap& h) {
         uint64_t bytes = 0;
         for (uint32_t r = 0; r < h.sets.size(); ++r)
             bytes += kMapSetRecordBytes + 8 * h.sets.column<SetColumns::kValues>()[r].capacity() +
                      index_bytes(h.sets.column<SetColumns::kIndex>()[r]);
         return bytes;
     }},
    {"DeclarativeEnvironment", [](const Heap& h) { return h.environments.declarative.size(); },
     [](Heap& h, uint32_t i, Marker& m) {
         const DeclarativeEnvironmentRecord& env = h.environments.declarative[HeapIndex<DeclarativeEnvironmentKind>{i}];
         for (const Binding& b : env.bindings) {
             m.mark_binding_key(b.name);
             m.mark_value(b.value);
         }
         m.mark_environment(env.outer);
     },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter(h.environments.declarative, bits, range);
         for (DeclarativeEnvironmentRecord& env : h.environments.declarative.items()) {
             bool renamed = false;
             for (Binding& b : env.bindings) {
                 renamed |= maps.sweep_binding_key(b.name);
                 maps.sweep_value(b.value);
             }
             maps.sweep_environment(env.outer);
             if (env.index && renamed) env.index = BindingMap::rebuild(env.bindings);
         }
     },
     [](const Heap& h) {
         uint64_t bytes = 0;
         for (const DeclarativeEnvironmentRecord& env : h.environments.declarative.items())
             bytes += kEnvironmentRecordBytes + uint64_t(env.bindings.capacity()) * sizeof(Binding) +
                      (env.index ? uint64_t(env.index->size()) * 16 : 0);
         return bytes;
     }},
    {"FunctionEnvironment", [](const Heap& h) { return h.environments.function.size(); },
     [](Heap& h, uint32_t i, Marker& m) {
         const FunctionEnvironmentRecord& env = h.environments.function[HeapIndex<FunctionEnvironmentKind>{i}];
         m.mark_value(env.this_value);
         m.mark_value(env.new_target);
         m.mark_value(env.function);
         m.mark_value(env.override_object);
         m.mark_index(KindDeclarativeEnvironment, env.declarative);
     },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter(h.environments.function, bits, range);
         for (FunctionEnvironmentRecord& env : h.environments.function.items()) {
             maps.sweep_index(KindDeclarativeEnvironment, env.declarative);
             maps.sweep_value(env.function);
             maps.sweep_value(env.new_target);
             maps.sweep_value(env.this_value);
             maps.sweep_value(env.override_object);
         }
     },
     [](const Heap& h) { return uint64_t(h.environments.function.size()) * kEnvironmentRecordBytes; }},
    {"GlobalEnvironment", [](const Heap& h) { return h.environments.global.size(); },
     [](Heap& h, uint32_t i, Marker& m) {
         const GlobalEnvironmentRecord& env = h.environments.global[HeapIndex<GlobalEnvironmentKind>{i}];
         m.mark_value(env.global_this);
         m.mark_index(KindObjectEnvironment, env.object_record);
         m.mark_index(KindDeclarativeEnvironment, env.declarative);
         mark_binding_keys(env.var_names, m);
     },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter(h.environments.global, bits, range);
         for (GlobalEnvironmentRecord& env : h.environments.global.items()) {
             maps.sweep_index(KindDeclarativeEnvironment, env.declarative);
             maps.sweep_value(env.global_this);
             maps.sweep_index(KindObjectEnvironment, env.object_record);
             maps.rekey_by_names(env.var_names);
         }
     },
     [](const Heap& h) {
         uint64_t bytes = 0;
         for (const GlobalEnvironmentRecord& env : h.environments.global.items())
             bytes += kEnvironmentRecordBytes + table_bytes(env.var_names.size(), 9);
         return bytes;
     }},
    {"ModuleEnvironment", [](const Heap& h) { return h.environments.module.size(); },
     [](Heap& h, uint32_t i, Marker& m) {
         const ModuleEnvironmentRecord& env = h.environments.module[HeapIndex<ModuleEnvironmentKind>{i}];
         m.mark_index(KindDeclarativeEnvironment, env.declarative);
         mark_binding_keys(env.imports, m);
         for (const auto& [local, target] : env.imports) {
             m.mark_index(KindModuleEnvironment, target.module_environment);
             m.mark_binding_key(target.name);
         }
     },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter(h.environments.module, bits, range);
         for (ModuleEnvironmentRecord& env : h.environments.module.items()) {
             maps.sweep_index(KindDeclarativeEnvironment, env.declarative);
             for (auto& [local, target] : env.imports) {
                 maps.sweep_index(KindModuleEnvironment, target.module_environment);
                 maps.sweep_binding_key(target.name);
             }
             maps.rekey_by_names(env.imports);
         }
     },
     [](const Heap& h) {
         uint64_t bytes = 0;
         for (const ModuleEnvironmentRecord& env : h.environments.module.items())
             bytes += kEnvironmentRecordBytes + table_bytes(env.imports.size(), 8 + sizeof(ImportBindingTarget));
         return bytes;
     }},
    {"ObjectEnvironment", [](const Heap& h) { return h.environments.object.size(); },
     [](Heap& h, uint32_t i, Marker& m) {
         const ObjectEnvironmentRecord& env = h.environments.object[HeapIndex<ObjectEnvironmentKind>{i}];
         m.mark_environment(env.outer);
         m.mark_value(env.binding_object);
     },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter(h.environments.object, bits, range);
         for (ObjectEnvironmentRecord& env : h.environments.object.items()) {
             maps.sweep_environment(env.outer);
             maps.sweep_value(env.binding_object);
         }
     },
     [](const Heap& h) { return uint64_t(h.environments.object.size()) * kEnvironmentRecordBytes; }},
    {"PrivateEnvironment", [](const Heap& h) { return h.environments.private_environments.size(); },
     [](Heap& h, uint32_t i, Marker& m) {
         const PrivateEnvironmentRecord& env = h.environments.private_environments[HeapIndex<PrivateEnvironmentKind>{i}];
         m.mark_index(KindPrivateEnvironment, env.outer);
         for (Value name : env.names) m.mark_value(name);
     },
     [](Heap& h, const HeapBits& bits, BitRange range, const Maps& maps) {
         filter(h.environments.private_environments, bits, range);
         for (PrivateEnvironmentRecord& env : h.environments.private_environments.items()) {
             maps.sweep_index(KindPrivateEnvironment, env.outer);
             for (Value& name : env.names) maps.sweep_value(name);
         }
     },
     [](const Heap& h) {
         uint64_t bytes = 0;
         for (const PrivateEnvironmentRecord& env : h.environments.private_environments.items())
             bytes += kEnvironmentRecordBytes + uint64_t(env.names.capacity()) * sizeof(Value);
         return bytes;
     }},
};

// --- kinds without a row yet -------------------------------------------------

bool element_storage_in_use(Heap& heap) {
    for (uint8_t c = uint8_t(ElementArrayKey::E1); c < uint8_t(ElementArrayKey::E1) + kStoredClassCount; ++c) {
        auto cls = ElementArrayKey(c);
        if (heap.elements.values(cls).slots.count() != 0 || heap.elements.keys(cls).slots.count() != 0) return true;
    }
    return false;
}

std::string_view blocking_kind(Agent& agent) {
    Heap& h = agent.heap;
    if (h.objects.size() != 0) return "Object";
    if (h.shapes.size() > 1) return "ObjectShape";
    if (element_storage_in_use(h)) return "element storage";
    if (!h.lookup_caches.records.empty()) return "PropertyLookupCache";
    for (const PrivateEnvironmentRecord& env : h.environments.private_environments.items())
        for (Value name : env.names)
            if (!is_handled(name)) return "private name of an unhandled kind";
    if (h.realms.size() != 0) return "Realm";
    if (h.functions.bound.size() || h.functions.builtin.size() || h.functions.ecmascript.size() ||
        h.functions.resolving.size())
        return "Function";
    if (h.promises.promises.size() || h.promises.reactions.size() || h.promises.await_reactions.size())
        return "Promise";
    if (h.generators.generators.size() || h.generators.async_generators.size()) return "Generator";
    if (!agent.executables.empty()) return "Executable";
    if (!agent.execution_context_stack.empty()) return "ExecutionContext";
    for (const GuardedVector<RootEntry>* list : {&agent.scoped_roots, &agent.global_roots}) {
        auto entries = list->borrow();
        for (const RootEntry& r : *entries)
            if (!is_handled(r)) return "root of an unhandled kind";
    }
    auto collections = agent.scoped_collections.borrow();
    for (const ScopedCollection& c : *collections)
        for (Value v : c.values)
            if (!is_handled(v)) return "scoped collection value of an unhandled kind";
    return {};
}

// --- the cycle -----------------------------------------------------------------

void mark_roots(Agent& agent, Marker& m) {
    // The well-known symbols keep their indexes for the life of the heap.
    uint32_t pinned = std::min(agent.heap.symbols.size(), kWellKnownSymbolCount);
    for (uint32_t i = 1; i <= pinned; ++i) m.queues.push(KindSymbol, i);
    for (GuardedVector<RootEntry>* list : {&agent.scoped_roots, &agent.global_roots}) {
        auto entries = list->borrow();
        for (const RootEntry& r : *entries) m.mark_root(r);
    }
    auto collections = agent.scoped_collections.borrow();
    for (const ScopedCollection& c : *collections)
        for (Value v : c.values) m.mark_value(v);
}

void mark_loop(Heap& heap, Marker& m) {
    bool progress = true;
    while (progress) {
        progress = false;
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            auto& queue = m.queues.queues[kind];
            while (!queue.empty()) {
                uint32_t i = queue.back();
                queue.pop_back();
                progress = true;
                if (!m.bits.test_and_set(kind, i)) continue;
                kRows[kind].trace(heap, i, m);
            }
        }
    }
}

void rewrite_roots(Agent& agent, const Maps& maps) {
    for (GuardedVector<RootEntry>* list : {&agent.scoped_roots, &agent.global_roots}) {
        auto entries = list->borrow_mut();
        for (RootEntry& r : *entries) maps.sweep_root(r);
    }
    auto collections = agent.scoped_collections.borrow_mut();
    for (ScopedCollection& c : *collections)
        for (Value& v : c.values) maps.sweep_value(v);
}

// Interning is by content hash; the table is rebuilt over the survivors.
void rebuild_string_table(Heap& heap) {
    heap.string_table = Table<uint32_t>{};
    for (uint32_t i = 1; i <= heap.strings.size(); ++i) {
        heap.string_table.reserve_one(
            [&](uint32_t s) { return string_table_hash(heap, heap.strings[StringIndex{s}].hash()); });
        heap.string_table.insert(string_table_hash(heap, heap.strings[StringIndex{i}].hash()), i);
    }
}

uint32_t saturate(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : uint32_t(v); }

uint32_t saturating_mul_256(uint32_t v) { return saturate(uint64_t(v) * 256); }

}  // namespace

uint32_t allowance_floor_for(uint32_t live_items) {
    return std::max(saturate(uint64_t(live_items) * 16), uint32_t(2u << 20));
}

Allowance compute_allowance(const AllowanceInput& in) {
    Allowance out;
    out.allowance_floor = in.allowance_floor;
    if (in.measured_size) {
        uint32_t m = *in.measured_size;
        uint32_t ratio = saturating_mul_256(m) / std::max(in.counted_size, 1u);
        out.size_ratio = std::clamp(ratio, 256u, 4096u);
        out.heap_size = m;
    } else {
        out.heap_size = in.counted_size;
    }
    out.allowance_floor = std::max(out.allowance_floor, std::min(out.heap_size / 2, uint32_t(4u << 20)));
    if (!in.heap_limit) {
        out.collection_threshold = out.allowance_floor;
        return out;
    }
    uint32_t limit = *in.heap_limit;
    uint32_t headroom = out.heap_size > limit ? 0 : limit - out.heap_size;
    uint32_t a;
    if (out.size_ratio) {
        uint32_t ratio = *out.size_ratio;
        a = std::max(saturating_mul_256(headroom) / ratio / 2, uint32_t((1u << 26) / ratio));
    } else {
        a = std::max(headroom / 4, uint32_t(256u << 10));
    }
    out.collection_threshold = std::min(a, out.allowance_floor);
    out.over_limit = out.heap_size > limit;
    return out;
}

CollectionReport collect_and_resize(GcToken& gc) {
    Agent& agent = gc.agent();
    Heap& heap = agent.heap;
    agent.begin_collection(gc);
    CollectionReport report;
    if (std::string_view blocking = blocking_kind(agent); !blocking.empty()) {
        report.outcome = CollectionOutcome::Deferred;
        report.blocking_kind = blocking;
        return report;
    }

    std::array<uint32_t, kKindCount> lengths{};
    uint64_t before = 0;
    for (uint32_t k = 0; k < kKindCount; ++k) before += lengths[k] = kRows[k].length(heap);
    Marker marker{HeapBits::allocate(lengths)};
    mark_roots(agent, marker);
    mark_loop(heap, marker);

    Maps maps;
    for (uint32_t k = 0; k < kKindCount; ++k)
        maps.kinds[k] = heap_bits::build_compaction_map(marker.bits, marker.bits.ranges[k]);
    rewrite_roots(agent, maps);
    for (uint32_t k = 0; k < kKindCount; ++k) kRows[k].compact(heap, marker.bits, marker.bits.ranges[k], maps);
    rebuild_string_table(heap);
    heap.global_binding_stamp.clear();

    uint64_t live = 0;
    uint64_t counted = 0;
    for (uint32_t k = 0; k < kKindCount; ++k) {
        live += kRows[k].length(heap);
        counted += kRows[k].counted_bytes(heap);
    }
    counted += agent.string_store_accounting->live_bytes.load(std::memory_order_relaxed);
    report.live_items = uint32_t(live);
    report.freed_items = uint32_t(before - live);

    // Accounting for the next cycle.
    agent.allocated_since_collection = 0;
    agent.payload_bytes_since_collection = 0;
    agent.string_store_accounting->bytes_since_collection.store(0, std::memory_order_relaxed);
    AllowanceInput input;
    input.counted_size = saturate(counted);
    if (agent.host_hooks.measured_heap_bytes) input.measured_size = agent.host_hooks.measured_heap_bytes(agent.host_hooks.data);
    input.heap_limit = agent.heap_limit;
    input.allowance_floor = allowance_floor_for(report.live_items);
    Allowance a = compute_allowance(input);
    agent.heap_size_at_collection = a.heap_size;
    agent.size_ratio = a.size_ratio;
    agent.allowance_floor = a.allowance_floor;
    agent.collection_threshold = a.collection_threshold;
    agent.collection_may_free = false;
    if (a.over_limit) {
        if (agent.termination_state == kTerminationRunning) agent.termination_state = kTerminationOutOfMemory;
        agent.poll_countdown = 1;
    }
    return report;
}

}  // namespace korva::heap_gc
