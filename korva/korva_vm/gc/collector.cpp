#include "korva/korva_vm/gc/collector.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "korva/korva_vm/gc/collector_kinds.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"

namespace korva::heap_gc {

uint32_t kind_of_environment(EnvironmentKind kind) {
    if (kind == EnvironmentKind::None || uint8_t(kind) > uint8_t(EnvironmentKind::Object))
        panic("an environment handle of no environment kind");
    return KindDeclarativeEnvironment + (uint8_t(kind) - 1);
}

uint32_t kind_of_root(uint8_t kind) {
    if (kind < 128) return kind_of_tag(Tag(kind));
    if (kind >= kRootEnvironmentBase && kind <= kRootObjectEnvironment)
        return KindDeclarativeEnvironment + (kind - kRootEnvironmentBase);
    switch (kind) {
        case kRootExecutable:
            return KindExecutable;
        case kRootPromiseReaction:
            return KindPromiseReaction;
        case kRootRealm:
            return KindRealm;
        case kRootPrivateEnvironment:
            return KindPrivateEnvironment;
        case kRootLookupCache:
            return KindLookupCache;
        default:
            return kKindCount;
    }
}

namespace {

constexpr uint32_t kSymbolRecordBytes = 8;

void mark_binding_keys(const auto& table, Marker& m) {
    for (const auto& entry : table) {
        BindingKey key;
        std::memcpy(key.bytes, &entry.first, 8);
        m.mark_binding_key(key);
    }
}

uint64_t table_bytes(size_t entries, size_t entry_bytes) {
    return uint64_t(entries) * (entry_bytes + 8);
}

// --- the kind table ----------------------------------------------------------

void trace_nothing(Agent&, uint32_t, Marker&) {}

// Keys hashed from their handle (symbols and objects) put their table out
// of date when their index changes; strings, numbers and BigInts hash by
// content.
bool hashed_by_index(Value key) {
    return key.tag() == Tag::Symbol || key.is_object();
}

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

const KindRow kRows[KindRealm] = {
    {"HeapString", [](const Heap& h, const Agent&) { return h.strings.size(); }, trace_nothing,
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps&) {
         Heap& h = a.heap;
         filter(h.strings, bits, range);
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         uint64_t bytes = 0;
         for (const StringHeapData& s : h.strings.items())
             bytes += kHeapStringRecordBytes +
                      (s.storage() == StringStorage::Shared ? kSharedSliceBytes : s.len());
         return bytes;
     }},
    {"Symbol", [](const Heap& h, const Agent&) { return h.symbols.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         m.mark_value(h.symbols[SymbolIndex{i}].description);
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
         filter(h.symbols, bits, range);
         for (SymbolHeapData& s : h.symbols.items()) maps.sweep_value(s.description);
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         return uint64_t(h.symbols.size()) * kSymbolRecordBytes;
     }},
    {"HeapNumber", [](const Heap& h, const Agent&) { return h.numbers.size(); }, trace_nothing,
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps&) {
         // Heap numbers come and go fastest of all kinds (each double
         // result that no inline form holds), and the next cycle mostly
         // fills again the room this one filled: the vector keeps it
         // unless less than half was in use. Shrunk after every
         // collection, it grew back through fresh memory each cycle (on
         // 32-bit systems each step of that past half a megabyte maps
         // new pages and copies the numbers there).
         std::vector<double>& numbers = a.heap.numbers.items();
         const size_t filled = numbers.size();
         heap_bits::compact_marked_plain(numbers, bits.bits, range);
         if (2 * filled < numbers.capacity())
             heap_bits::shrink_after_compaction(numbers, numbers.size());
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         return uint64_t(h.numbers.size()) * kHeapNumberBytes;
     }},
    {"HeapBigInt", [](const Heap& h, const Agent&) { return h.bigints.size(); }, trace_nothing,
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps&) {
         Heap& h = a.heap;
         filter(h.bigints, bits, range);
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         uint64_t bytes = 0;
         for (const HeapBigInt& b : h.bigints.items())
             bytes += kHeapBigIntBytes + b.magnitude.bit_length() / 8;
         return bytes;
     }},
    {"Error", [](const Heap& h, const Agent&) { return h.errors.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         const ErrorHeapData& e = h.errors[ErrorIndex{i}];
         m.mark_value(e.message);
         m.mark_value(e.cause);
         m.mark_index(KindObject, e.backing_object);
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
         filter(h.errors, bits, range);
         for (ErrorHeapData& e : h.errors.items()) {
             maps.sweep_value(e.message);
             maps.sweep_value(e.cause);
             maps.sweep_index(KindObject, e.backing_object);
         }
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         return uint64_t(h.errors.size()) * kErrorRecordBytes;
     }},
    {"Map", [](const Heap& h, const Agent&) { return h.maps.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         MapRecord map = h.maps[MapIndex{i}];
         m.mark_index(KindObject, map.backing_object);
         for (Value k : map.keys) m.mark_value(k);
         for (Value v : map.values) m.mark_value(v);
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
         filter_columns(h.maps, bits, range);
         for (uint32_t i = 1; i <= h.maps.size(); ++i) {
             MapRecord map = h.maps[MapIndex{i}];
             if (sweep_keys(map.keys, maps)) map.needs_rehash = 1;
             maps.sweep_index(KindObject, map.backing_object);
             for (Value& v : map.values) maps.sweep_value(v);
         }
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         uint64_t bytes = 0;
         for (uint32_t r = 0; r < h.maps.size(); ++r)
             bytes += kMapSetRecordBytes +
                      8 * (h.maps.column<MapColumns::kKeys>()[r].capacity() +
                           h.maps.column<MapColumns::kValues>()[r].capacity()) +
                      index_bytes(h.maps.column<MapColumns::kIndex>()[r]);
         return bytes;
     }},
    {"Set", [](const Heap& h, const Agent&) { return h.sets.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         SetRecord set = h.sets[SetIndex{i}];
         m.mark_index(KindObject, set.backing_object);
         for (Value v : set.values) m.mark_value(v);
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
         filter_columns(h.sets, bits, range);
         for (uint32_t i = 1; i <= h.sets.size(); ++i) {
             SetRecord set = h.sets[SetIndex{i}];
             if (sweep_keys(set.values, maps)) set.needs_rehash = 1;
             maps.sweep_index(KindObject, set.backing_object);
         }
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         uint64_t bytes = 0;
         for (uint32_t r = 0; r < h.sets.size(); ++r)
             bytes += kMapSetRecordBytes + 8 * h.sets.column<SetColumns::kValues>()[r].capacity() +
                      index_bytes(h.sets.column<SetColumns::kIndex>()[r]);
         return bytes;
     }},
    {"DeclarativeEnvironment",
     [](const Heap& h, const Agent&) { return h.environments.declarative.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         const DeclarativeEnvironmentRecord& env =
             h.environments.declarative[HeapIndex<DeclarativeEnvironmentKind>{i}];
         for (const Binding& b : env.bindings) {
             m.mark_binding_key(b.name);
             m.mark_value(b.value);
         }
         m.mark_environment(env.outer);
         m.mark_index(KindObject, env.mapped_arguments);
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
         filter(h.environments.declarative, bits, range);
         for (DeclarativeEnvironmentRecord& env : h.environments.declarative.items()) {
             bool renamed = false;
             for (Binding& b : env.bindings) {
                 renamed |= maps.sweep_binding_key(b.name);
                 maps.sweep_value(b.value);
             }
             maps.sweep_environment(env.outer);
             maps.sweep_index(KindObject, env.mapped_arguments);
             if (env.index && renamed)
                 env.index = BindingMap::rebuild(env.bindings, env.bindings.capacity());
         }
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         uint64_t bytes = 0;
         for (const DeclarativeEnvironmentRecord& env : h.environments.declarative.items())
             bytes += kEnvironmentRecordBytes +
                      uint64_t(env.bindings.capacity()) * sizeof(Binding) +
                      (env.index ? env.index->counted_bytes() : 0);
         return bytes;
     }},
    {"FunctionEnvironment",
     [](const Heap& h, const Agent&) { return h.environments.function.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         const FunctionEnvironmentRecord& env =
             h.environments.function[HeapIndex<FunctionEnvironmentKind>{i}];
         m.mark_value(env.this_value);
         m.mark_value(env.new_target);
         m.mark_value(env.function);
         m.mark_value(env.override_object);
         m.mark_index(KindDeclarativeEnvironment, env.declarative);
         m.mark_environment(env.saved_variable_environment);
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
         filter(h.environments.function, bits, range);
         for (FunctionEnvironmentRecord& env : h.environments.function.items()) {
             maps.sweep_index(KindDeclarativeEnvironment, env.declarative);
             maps.sweep_value(env.function);
             maps.sweep_value(env.new_target);
             maps.sweep_value(env.this_value);
             maps.sweep_value(env.override_object);
             maps.sweep_environment(env.saved_variable_environment);
         }
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         return uint64_t(h.environments.function.size()) * kEnvironmentRecordBytes;
     }},
    {"GlobalEnvironment", [](const Heap& h, const Agent&) { return h.environments.global.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         const GlobalEnvironmentRecord& env =
             h.environments.global[HeapIndex<GlobalEnvironmentKind>{i}];
         m.mark_value(env.global_this);
         m.mark_index(KindObjectEnvironment, env.object_record);
         m.mark_index(KindDeclarativeEnvironment, env.declarative);
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
         filter(h.environments.global, bits, range);
         for (GlobalEnvironmentRecord& env : h.environments.global.items()) {
             maps.sweep_index(KindDeclarativeEnvironment, env.declarative);
             maps.sweep_value(env.global_this);
             maps.sweep_index(KindObjectEnvironment, env.object_record);
         }
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         return uint64_t(h.environments.global.size()) * kEnvironmentRecordBytes;
     }},
    {"ModuleEnvironment", [](const Heap& h, const Agent&) { return h.environments.module.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         const ModuleEnvironmentRecord& env =
             h.environments.module[HeapIndex<ModuleEnvironmentKind>{i}];
         m.mark_index(KindDeclarativeEnvironment, env.declarative);
         mark_binding_keys(env.imports, m);
         for (const auto& [local, target] : env.imports) {
             m.mark_index(KindModuleEnvironment, target.module_environment);
             m.mark_binding_key(target.name);
         }
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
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
     [](const Agent& a) {
         const Heap& h = a.heap;
         uint64_t bytes = 0;
         for (const ModuleEnvironmentRecord& env : h.environments.module.items())
             bytes += kEnvironmentRecordBytes +
                      table_bytes(env.imports.size(), 8 + sizeof(ImportBindingTarget));
         return bytes;
     }},
    {"ObjectEnvironment", [](const Heap& h, const Agent&) { return h.environments.object.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         const ObjectEnvironmentRecord& env =
             h.environments.object[HeapIndex<ObjectEnvironmentKind>{i}];
         m.mark_environment(env.outer);
         m.mark_value(env.binding_object);
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
         filter(h.environments.object, bits, range);
         for (ObjectEnvironmentRecord& env : h.environments.object.items()) {
             maps.sweep_environment(env.outer);
             maps.sweep_value(env.binding_object);
         }
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         return uint64_t(h.environments.object.size()) * kEnvironmentRecordBytes;
     }},
    {"PrivateEnvironment",
     [](const Heap& h, const Agent&) { return h.environments.private_environments.size(); },
     [](Agent& a, uint32_t i, Marker& m) {
         Heap& h = a.heap;
         const PrivateEnvironmentRecord& env =
             h.environments.private_environments[HeapIndex<PrivateEnvironmentKind>{i}];
         m.mark_index(KindPrivateEnvironment, env.outer);
         for (Value name : env.names) m.mark_value(name);
         for (const PrivateElementRecord& e : env.elements) {
             m.mark_value(e.first);
             m.mark_value(e.second);
         }
     },
     [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
         Heap& h = a.heap;
         filter(h.environments.private_environments, bits, range);
         for (PrivateEnvironmentRecord& env : h.environments.private_environments.items()) {
             maps.sweep_index(KindPrivateEnvironment, env.outer);
             for (Value& name : env.names) maps.sweep_value(name);
             for (PrivateElementRecord& e : env.elements) {
                 maps.sweep_value(e.first);
                 maps.sweep_value(e.second);
             }
         }
     },
     [](const Agent& a) {
         const Heap& h = a.heap;
         uint64_t bytes = 0;
         for (const PrivateEnvironmentRecord& env : h.environments.private_environments.items())
             bytes += kEnvironmentRecordBytes + uint64_t(env.names.capacity()) * sizeof(Value) +
                      uint64_t(env.elements.capacity()) * sizeof(PrivateElementRecord);
         return bytes;
     }},
};

const KindRow& row(uint32_t kind) {
    if (kind < KindRealm) return kRows[kind];
    if (kind >= KindKeys) return kKeysRows[kind - KindKeys];
    if (kind >= KindValues) return kValuesRows[kind - KindValues];
    switch (kind) {
        case KindFinalizationRegistry:
            return kFinalizationRegistryRow;
        case KindWeakMap:
            return kWeakMapRow;
        case KindWeakRef:
            return kWeakRefRow;
        case KindWeakSet:
            return kWeakSetRow;
        default:
            break;
    }
    if (kind >= KindPrimitiveObject) return kExoticRows[kind - KindPrimitiveObject];
    switch (kind) {
        case KindRealm:
            return kRealmRow;
        case KindExecutable:
            return kExecutableRow;
        case KindLookupCache:
            return kLookupCacheRow;
        case KindSourceCode:
            return kSourceCodeRow;
        case KindBoundFunction:
            return kBoundFunctionRow;
        case KindBuiltinFunction:
            return kBuiltinFunctionRow;
        case KindECMAScriptFunction:
            return kECMAScriptFunctionRow;
        case KindResolvingFunction:
            return kResolvingFunctionRow;
        case KindPromise:
            return kPromiseRow;
        case KindPromiseReaction:
            return kPromiseReactionRow;
        case KindAwaitReaction:
            return kAwaitReactionRow;
        case KindGenerator:
            return kGeneratorRow;
        case KindAsyncGenerator:
            return kAsyncGeneratorRow;
        case KindShape:
            return kShapeRow;
        case KindObject:
            return kObjectRow;
        case KindArray:
            return kArrayRow;
        default:
            panic("a collector kind without a row");
    }
}

// --- the cycle -----------------------------------------------------------------

void mark_roots(Agent& agent, Marker& m) {
    Heap& heap = agent.heap;
    // The well-known symbols keep their indexes for the life of the heap.
    uint32_t pinned = std::min(heap.symbols.size(), kWellKnownSymbolCount);
    for (uint32_t i = 1; i <= pinned; ++i) m.push(KindSymbol, i);
    // Every realm is a root. Executables live while a frame, a function, a
    // generator, a module or a root names them, and a key's lookup-cache
    // chain while live code, a reference or a root names it.
    for (uint32_t i = 1; i <= heap.realms.size(); ++i) m.push(KindRealm, i);
    // The root shape of the null prototype.
    m.push(KindShape, 1);
    mark_object_tables(agent, m);
    mark_module_records(agent, m);
    mark_script_sources(agent, m);
    for (const ExecutionContext& c : agent.execution_context_stack) m.mark_execution_context(c);
    for (GuardedVector<RootEntry>* list : {&agent.scoped_roots, &agent.global_roots}) {
        auto entries = list->borrow();
        for (const RootEntry& r : *entries) m.mark_root(r);
    }
    {
        auto collections = agent.scoped_collections.borrow();
        for (const ScopedCollection& c : *collections) m.mark_values(c.values);
    }
    for (const Vm* vm : agent.vm_stack) m.mark_vm(*vm);
    for (const InlineCallFrame& frame : inline_call_frames_in_use(agent)) {
        m.mark_values(frame.saved_stack.whole());
        m.mark_index(KindFunctionEnvironment, frame.function_environment);
        m.mark_index(KindExecutable, frame.caller.handle);
        m.mark_index(KindGenerator, frame.generator);
    }
}

void drain_queues(Agent& agent, Marker& m) {
    bool progress = true;
    while (progress) {
        progress = false;
        for (uint32_t kind = 0; kind < kKindCount; ++kind) {
            auto& queue = m.queues.queues[kind];
            if (queue.empty()) continue;
            if (kind == KindObject || kind == KindArray) {
                drain_objects_and_arrays(agent, m);
                progress = true;
                continue;
            }
            const KindRow& r = row(kind);
            // The kind's bits are read once for its run: tracing queues
            // more items but lays out no bits. An item past the range
            // (never queued by a sound heap) is passed over, as
            // `test_and_set` does.
            const BitRange range = m.bits.ranges[kind];
            const uint32_t length = range.length();
            uint8_t* const bits = m.bits.bits.data();
            while (!queue.empty()) {
                const uint32_t i = queue.back();
                queue.pop_back();
                progress = true;
                if (i - 1u >= length) {
                    if (i == 0) panic("drain_queues: an item of index 0 was queued");
                    continue;
                }
                if (HeapBits::set_bit(bits, range.start + (i - 1))) r.trace(agent, i, m);
            }
        }
    }
}

// Marks until nothing more is reachable. When the queues run dry, the
// WeakMap entries whose keys were marked meanwhile give up their values,
// which may reach further keys.
void mark_loop(Agent& agent, Marker& m) {
    for (;;) {
        drain_queues(agent, m);
        if (m.pending_ephemerons.empty()) return;
        std::vector<Value> reached;
        std::erase_if(m.pending_ephemerons, [&](const std::pair<WeakKey, Value>& entry) {
            if (!m.weak_key_marked(entry.first)) return false;
            reached.push_back(entry.second);
            return true;
        });
        for (Value v : reached) m.mark_value(v);
        if (m.queues.empty()) return;
    }
}

// The global roots end after their last used slot; free slots past the new
// end leave the free list.
void trim_global_roots(Agent& agent) {
    auto entries = agent.global_roots.borrow_mut();
    size_t used = entries->size();
    while (used > 0 && (*entries)[used - 1].is_empty()) --used;
    if (used == 0) used = entries->size();
    entries->resize(used);
    auto free_slots = agent.global_free_slots.borrow_mut();
    std::erase_if(*free_slots, [&](uint32_t slot) { return slot >= used; });
}

void rewrite_roots(Agent& agent, const Maps& maps) {
    for (ExecutionContext& c : agent.execution_context_stack) maps.sweep_execution_context(c);
    for (GuardedVector<RootEntry>* list : {&agent.scoped_roots, &agent.global_roots}) {
        auto entries = list->borrow_mut();
        for (RootEntry& r : *entries) maps.sweep_root(r);
    }
    {
        auto collections = agent.scoped_collections.borrow_mut();
        for (ScopedCollection& c : *collections) maps.sweep_values(c.values);
    }
    for (Vm* vm : agent.vm_stack) maps.sweep_vm(*vm);
    for (InlineCallFrame& frame : inline_call_frames_in_use(agent)) {
        maps.sweep_values(frame.saved_stack.whole());
        maps.sweep_index(KindFunctionEnvironment, frame.function_environment);
        maps.sweep_index(KindGenerator, frame.generator);
    }
    sweep_object_tables(agent, maps);
    sweep_exotic_tables(agent, maps);
    sweep_module_records(agent, maps);
}

// The groups a string table is built with for `count` strings: the fewest,
// a power of two, with room for 7 each (what growing by one entry at a time
// ends with, without the rehashes on the way).
uint32_t string_table_groups(uint32_t count) {
    uint64_t groups = 0;
    if (count != 0)
        for (groups = 1; groups * 7 < count;) groups <<= 1;
    return uint32_t(groups);
}

// Interning is by content hash, which a collection keeps. While the table
// has the size the survivors would be built with, they keep their slots and
// take their new indexes there, and the dead ones' slots empty; a table that
// would shrink, or that the dead would leave with more DELETED slots than one
// in sixteen, is built afresh over the survivors. Out of line, so that its
// loops do not share the registers of the cycle.
[[gnu::noinline]] void sweep_string_table(Heap& heap, const CompactionMap& map) {
    const uint32_t count = uint32_t(heap.strings.size());
    const uint32_t groups = string_table_groups(count);
    Table<uint32_t>& table = heap.string_table;
    const auto renumbered = [&map](uint32_t index) {
        return map.keeps(index) ? index : map.shift_weak_index(index);
    };
    if (table.group_count() == groups &&
        uint64_t(table.item_count()) == uint64_t(count) + map.dead &&
        table.rewrite_leaves_deleted_within(
            groups / 2, [&renumbered](uint32_t index) { return renumbered(index) == 0; })) {
        table.rewrite_in_place(renumbered);
        return;
    }
    table = Table<uint32_t>{};
    table.with_capacity(groups);
    // The records in order, read from the collector's view: their indexes
    // are their places plus one.
    uint32_t index = 0;
    for (const StringHeapData& record : heap.strings.items())
        table.insert(string_table_hash(heap, record.hash()), ++index);
}

// The shapes, the compiled Executables and the lookup-cache records the
// compaction left (the emptied records of both kinds stay in place).
uint32_t structure_items(const Agent& agent) {
    const LookupCaches& caches = agent.heap.lookup_caches;
    uint64_t items = row(KindShape).length(agent.heap, agent) + caches.records.size() -
                     std::min(caches.free_records.size(), caches.records.size());
    for (const bytecode::Executable& e : agent.executables) items += e.instructions != nullptr;
    return items > UINT32_MAX ? UINT32_MAX : uint32_t(items);
}

uint32_t saturate(uint64_t v) {
    return v > UINT32_MAX ? UINT32_MAX : uint32_t(v);
}

uint32_t saturating_mul_256(uint32_t v) {
    return saturate(uint64_t(v) * 256);
}

}  // namespace

uint32_t allowance_floor_for(uint32_t live_items, uint32_t structure_items) {
    // A heap of a few thousand items is traced in little time: 512 bytes
    // of allowance per item, from 1.5 MiB up to 2 MiB, keep the garbage it
    // holds between collections, not its tracing, from setting its peak.
    const uint32_t small_heap =
        std::clamp(saturate(uint64_t(live_items) * 512), uint32_t(3u << 19), uint32_t(2u << 20));
    // Shapes, compiled code and the lookup caches its sites use are the
    // program's structure: they live as long as it does, and each costs a
    // collection many times what a data item costs (a shape's key list and
    // transition table are rewritten and hashed again, an Executable's
    // constants and sites traced and rewritten, a cache's ways rewritten
    // and its key table made again). A program of much structure, such as
    // a compiler library of thousands of functions, would spend most of
    // every collection on it under the floor its item count gives: 512
    // bytes per structure item keep that share as small as a small heap's.
    const uint32_t structure = saturate(uint64_t(structure_items) * 512);
    return std::max({saturate(uint64_t(live_items) * 16), small_heap, structure});
}

bool reclaimed_little(uint64_t before, uint64_t live) {
    return live <= before && (before - live) * 8 < before;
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
    out.allowance_floor =
        std::max(out.allowance_floor, std::min(out.heap_size / 2, uint32_t(4u << 20)));
    // While the live set grows each collection finds little garbage and
    // costs a trace of the whole heap; letting the heap double first keeps
    // their number logarithmic in its final size instead of in steps of the
    // capped floor. A live set that went on growing through the collection
    // before is taken to keep growing: the heap may triple, which takes a
    // third of the traces off a heap built up from nothing while its garbage
    // stays as small a share as before.
    if (in.reclaimed_little)
        out.allowance_floor = std::max(
            out.allowance_floor,
            in.reclaimed_little_before ? saturate(uint64_t(in.counted_size) * 2) : in.counted_size);
    out.collection_threshold =
        threshold_for(out.heap_size, out.size_ratio, in.heap_limit, out.allowance_floor);
    out.over_limit = in.heap_limit && out.heap_size > *in.heap_limit;
    return out;
}

uint32_t threshold_for(uint32_t heap_size, std::optional<uint32_t> size_ratio,
                       std::optional<uint32_t> heap_limit, uint32_t allowance_floor) {
    if (!heap_limit) return allowance_floor;
    uint32_t limit = *heap_limit;
    uint32_t headroom = heap_size > limit ? 0 : limit - heap_size;
    uint32_t a;
    if (size_ratio) {
        uint32_t ratio = *size_ratio;
        a = std::max(saturating_mul_256(headroom) / ratio / 2, minimum_allowance(size_ratio));
    } else {
        a = std::max(headroom / 4, minimum_allowance(size_ratio));
    }
    return std::min(a, allowance_floor);
}

void install_collector(Agent& agent) {
    agent.collect_garbage = [](Agent& a) { collect_and_resize(a.gc()); };
    agent.collection_threshold = threshold_for(agent.heap_size_at_collection, agent.size_ratio,
                                               agent.heap_limit, agent.allowance_floor);
}

void install_collector_at_every_safepoint(Agent& agent) {
    agent.collect_garbage = [](Agent& a) {
        (void)collect_and_resize(a.gc());
        a.collection_threshold = 0;
    };
    agent.collection_threshold = 0;
}

CollectionReport collect_and_resize(GcToken& gc) {
    Agent& agent = gc.agent();
    Heap& heap = agent.heap;
    agent.begin_collection(gc);
    CollectionReport report;
    std::array<uint32_t, kKindCount> lengths{};
    uint64_t before = 0;
    for (uint32_t k = 0; k < kKindCount; ++k) before += lengths[k] = row(k).length(heap, agent);
    Marker marker{HeapBits::allocate(lengths), WorkQueues{kKindCount}, {}, {}};
    mark_roots(agent, marker);
    mark_loop(agent, marker);
    if (!marker.unhandled.empty()) {
        // Nothing has moved. The next attempt waits for another allowance.
        report.outcome = CollectionOutcome::Deferred;
        report.blocking_kind = marker.unhandled;
        agent.collection_threshold =
            saturate(uint64_t(agent.allocated_since_collection) + agent.allowance_floor);
        return report;
    }
    trim_global_roots(agent);
    // Marking is over: its stacks give their room back before the
    // compaction maps and the compacted vectors take theirs.
    marker.queues = WorkQueues(0);
    std::vector<std::pair<WeakKey, Value>>().swap(marker.pending_ephemerons);

    Maps maps;
    for (uint32_t k = 0; k < kKindCount; ++k)
        maps.kinds[k] = heap_bits::build_compaction_map(marker.bits, marker.bits.ranges[k]);
    // Executables, source records and lookup-cache records are freed in
    // place: their handles stay.
    maps.kinds[KindExecutable] = CompactionMap{};
    maps.kinds[KindSourceCode] = CompactionMap{};
    maps.cache_marks = std::move(maps.kinds[KindLookupCache]);
    maps.kinds[KindLookupCache] = CompactionMap{};
    rewrite_roots(agent, maps);
    for (uint32_t k = 0; k < kKindCount; ++k)
        row(k).compact(agent, marker.bits, marker.bits.ranges[k], maps);
    // Without a dead string every index and hash stays as it was.
    if (maps.moved(KindString)) sweep_string_table(heap, maps.kinds[KindString]);
    heap.global_binding_stamp.clear();
    schedule_cleanup_jobs(agent);

    uint64_t live = 0;
    uint64_t counted = 0;
    for (uint32_t k = 0; k < kKindCount; ++k) {
        live += row(k).length(heap, agent);
        counted += row(k).counted_bytes(agent);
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
    if (agent.host_hooks.measured_heap_bytes)
        input.measured_size = agent.host_hooks.measured_heap_bytes(agent.host_hooks.data);
    input.heap_limit = agent.heap_limit;
    input.allowance_floor = allowance_floor_for(report.live_items, structure_items(agent));
    input.reclaimed_little = reclaimed_little(before, live);
    input.reclaimed_little_before = agent.last_collection_reclaimed_little;
    agent.last_collection_reclaimed_little = input.reclaimed_little;
    Allowance a = compute_allowance(input);
    agent.heap_size_at_collection = a.heap_size;
    agent.size_ratio = a.size_ratio;
    agent.allowance_floor = a.allowance_floor;
    agent.collection_threshold = a.collection_threshold;
    agent.collection_may_free = false;
    agent.limit_collection_ran = agent.limit_collection_requested;
    agent.limit_collection_requested = false;
    if (a.over_limit) {
        if (agent.termination_state == kTerminationRunning)
            agent.termination_state = kTerminationOutOfMemory;
        agent.poll_countdown = 1;
    }
    return report;
}

}  // namespace korva::heap_gc
