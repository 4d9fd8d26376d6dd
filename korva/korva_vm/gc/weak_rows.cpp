// The collector's rows for the records that hold items weakly: WeakMap
// entries are ephemerons (a value is marked once its key is), WeakSet
// members and finalization targets and tokens are not marked, a WeakRef
// marks its target only while it is kept. The compaction drops what died;
// a registry's held value whose target died waits for its cleanup job.
#include <utility>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/collector_kinds.h"
#include "korva/korva_vm/gc/roots.h"

namespace korva::heap_gc {

namespace {

// The room a table has before it must grow.
template <class Table>
size_t table_capacity(const Table& t) {
    return size_t(double(t.bucket_count()) * double(t.max_load_factor()));
}

// A table far larger than its entries is made again at the smallest size
// that holds them, with the same hashing keys.
template <class Table>
void shrink_table(Table& t) {
    size_t len = t.size();
    if (uint64_t(table_capacity(t)) <= 4 * uint64_t(len) + 16) return;
    Table smaller(len, t.hash_function(), t.key_eq());
    for (auto& entry : t) smaller.insert(std::move(entry));
    t = std::move(smaller);
}

auto& weak_maps(Heap& h) {
    return h.exotics.weak_maps;
}
auto& weak_refs(Heap& h) {
    return h.exotics.weak_refs;
}
auto& weak_sets(Heap& h) {
    return h.exotics.weak_sets;
}
auto& registries(Heap& h) {
    return h.exotics.finalization_registries;
}

// Entries whose key died go with their values; the values of the others are
// rewritten, and a key that moved goes back in under its new index.
void sweep_weak_map(WeakMapHeapData& map, const Maps& maps) {
    maps.sweep_index(KindObject, map.backing_object);
    std::vector<std::pair<WeakKey, Value>> moved;
    for (auto it = map.entries.begin(); it != map.entries.end();) {
        WeakKey key = maps.shift_weak_key(it->first);
        if (key.is_none()) {
            it = map.entries.erase(it);
            continue;
        }
        maps.sweep_value(it->second);
        if (WeakKey::eq(key, it->first)) {
            ++it;
            continue;
        }
        moved.emplace_back(key, it->second);
        it = map.entries.erase(it);
    }
    for (auto& [key, value] : moved)
        if (!map.entries.emplace(key, value).second) panic("two weak keys moved onto one");
    shrink_table(map.entries);
}

// Members are made again into a set with fresh hashing keys.
void sweep_weak_set(WeakSetHeapData& set, const Maps& maps) {
    maps.sweep_index(KindObject, set.backing_object);
    WeakKeySet old = std::exchange(set.entries, make_weak_key_set());
    for (WeakKey member : old) {
        WeakKey key = maps.shift_weak_key(member);
        if (!key.is_none()) set.entries.insert(key);
    }
}

// A target that died moves its held value to the values waiting for the
// cleanup callback; a token entry lasts while its token lives and its
// target (when it has one) does.
void sweep_registry(FinalizationRegistryHeapData& r, const Maps& maps) {
    maps.sweep_value(r.cleanup_callback);
    maps.sweep_index(KindRealm, r.realm);
    maps.sweep_values(r.cleared);
    maps.sweep_index(KindObject, r.backing_object);
    if (!r.targets.empty()) {
        WeakKeyMap<Value> old =
            std::exchange(r.targets, make_weak_key_map<Value>(r.targets.size()));
        for (auto& [target, held] : old) {
            maps.sweep_value(held);
            WeakKey key = maps.shift_weak_key(target);
            if (key.is_none()) {
                r.cleared.push_back(held);
            } else {
                r.targets.emplace(key, held);
            }
        }
    }
    if (!r.tokens.empty()) {
        WeakKeyMap<WeakKey> old =
            std::exchange(r.tokens, make_weak_key_map<WeakKey>(r.tokens.size()));
        for (auto& [token, target] : old) {
            WeakKey new_token = maps.shift_weak_key(token);
            WeakKey new_target = maps.shift_weak_key(target);
            if (new_token.is_none() || (new_target.is_none() && !target.is_none())) continue;
            r.tokens.emplace(new_token, new_target);
        }
    }
}

template <class K, class R, HeapVector<K, R>& (*Get)(Heap&), void (*Trace)(const R&, Marker&),
          void (*Sweep)(R&, const Maps&)>
constexpr KindRow weak_row() {
    return KindRow{
        K::name,
        [](const Heap& h, const Agent&) { return Get(const_cast<Heap&>(h)).size(); },
        [](Agent& a, uint32_t i, Marker& m) {
            HeapVector<K, R>& vector = Get(a.heap);
            if (i <= vector.size()) Trace(vector.items()[i - 1], m);
        },
        [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
            HeapVector<K, R>& vector = Get(a.heap);
            filter(vector, bits, range);
            for (R& r : vector.items()) Sweep(r, maps);
        },
        [](const Agent&) { return uint64_t(0); },
    };
}

void trace_weak_map(const WeakMapHeapData& map, Marker& m) {
    for (const auto& [key, value] : map.entries) m.mark_ephemeron(key, value);
    m.mark_index(KindObject, map.backing_object);
}
void trace_weak_set(const WeakSetHeapData& set, Marker& m) {
    m.mark_index(KindObject, set.backing_object);
}
void trace_weak_ref(const WeakRefHeapData& ref, Marker& m) {
    m.mark_index(KindObject, ref.backing_object);
    if (ref.kept && !ref.target.is_none()) m.mark_value(ref.target.to_value());
}
void sweep_weak_ref(WeakRefHeapData& ref, const Maps& maps) {
    maps.sweep_index(KindObject, ref.backing_object);
    ref.target = maps.shift_weak_key(ref.target);
}
void trace_registry(const FinalizationRegistryHeapData& r, Marker& m) {
    for (const auto& [target, held] : r.targets) m.mark_value(held);
    m.mark_value(r.cleanup_callback);
    m.mark_index(KindRealm, r.realm);
    m.mark_values(r.cleared);
    m.mark_index(KindObject, r.backing_object);
}

}  // namespace

const KindRow kWeakMapRow =
    weak_row<WeakMapKind, WeakMapHeapData, weak_maps, trace_weak_map, sweep_weak_map>();
const KindRow kWeakRefRow =
    weak_row<WeakRefKind, WeakRefHeapData, weak_refs, trace_weak_ref, sweep_weak_ref>();
const KindRow kWeakSetRow =
    weak_row<WeakSetKind, WeakSetHeapData, weak_sets, trace_weak_set, sweep_weak_set>();
const KindRow kFinalizationRegistryRow =
    weak_row<FinalizationRegistryKind, FinalizationRegistryHeapData, registries, trace_registry,
             sweep_registry>();

Job create_cleanup_job(Agent& agent, uint32_t registry) {
    const FinalizationRegistryHeapData& r =
        agent.heap.exotics.finalization_registries[HeapIndex<FinalizationRegistryKind>{registry}];
    Job job;
    job.kind = kJobFinalizationCleanup;
    job.realm_present = 1;
    job.realm_slot = global_root_record(agent, kRootRealm, r.realm);
    job.argument = GlobalValue::make(agent, Value::heap(Tag::FinalizationRegistry, registry));
    return job;
}

bool queue_cleanup_job(Agent& agent, uint32_t registry) {
    // Without a host queue for them no job is made: its roots would keep the
    // registry and its realm alive for good.
    if (!agent.host_hooks.enqueue_finalization_cleanup_job) return false;
    agent.heap.exotics.finalization_registries[HeapIndex<FinalizationRegistryKind>{registry}]
        .cleanup_queued = 1;
    agent.host_hooks.enqueue_finalization_cleanup_job(agent.host_hooks.data,
                                                      create_cleanup_job(agent, registry));
    return true;
}

void schedule_cleanup_jobs(Agent& agent) {
    auto& vector = agent.heap.exotics.finalization_registries;
    for (uint32_t i = 1; i <= vector.size(); ++i) {
        const FinalizationRegistryHeapData& r = vector.items()[i - 1];
        if (r.cleared.empty() || r.cleanup_queued) continue;
        if (!queue_cleanup_job(agent, i)) return;
    }
}

}  // namespace korva::heap_gc
