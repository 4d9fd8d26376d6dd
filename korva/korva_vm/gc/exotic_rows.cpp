// The collector's rows for the exotic object kinds whose records hold a
// fixed set of handles (wrappers, dates, regular expressions, buffers,
// views, iterators, module namespaces, class constructors, finally
// functions and embedder objects), and the typed arrays' side tables.
#include <unordered_map>

#include "korva/korva_vm/gc/collector_kinds.h"

namespace korva::heap_gc {

namespace {

// Every record type lists its handles once; marking and rewriting both walk
// that list. `f.value(v)` visits a Value, `f.index(kind, i)` a record index
// (0: none).
template <class F>
void visit(PrimitiveObjectRecord& r, F& f) {
    f.value(r.primitive);
    f.index(KindObject, r.backing_object);
    f.index(KindRealm, r.realm);
}
template <class F>
void visit(DateRecord& r, F& f) {
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(RegExpRecord& r, F& f) {
    f.value(r.source_text);
    f.value(r.subject_key);
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(BackedRecord& r, F& f) {
    // The embedder objects' row at the end of the table also uses this record type, so a handle
    // added to BackedRecord has to be listed here to be marked and renumbered for them.
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(RegExpStringIteratorRecord& r, F& f) {
    f.value(r.iterated_string);
    f.value(r.iterating_regexp);
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(MapIteratorRecord& r, F& f) {
    // The iterator holds its map strongly: tracing a live iterator marks the map, so the index
    // rewritten after the collection still names a surviving item.
    f.index(KindMap, r.map);
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(SetIteratorRecord& r, F& f) {
    f.index(KindSet, r.set);
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(ArrayIteratorRecord& r, F& f) {
    f.value(r.object);
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(StringIteratorRecord& r, F& f) {
    // The string sits behind a pointer that may be null; such an iterator contributes its backing
    // object alone.
    if (r.data) f.value(r.data->string);
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(ArrayBufferRecord& r, F& f) {
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(DataViewRecord& r, F& f) {
    f.index(KindArrayBuffer, r.buffer);
    f.index(KindObject, r.backing_object);
}
template <class F>
void visit(TypedArrayRecord& r, F& f) {
    f.index(KindArrayBuffer, r.buffer);
    f.index(KindObject, r.backing_object);
}
// The module is a 0-based module record index; module records are not heap
// items of this engine yet.
template <class F>
void visit(ModuleNamespaceRecord& r, F& f) {
    // Taken by reference because the sweep writes the new handle back through it; a copy would
    // leave the old one in the vector.
    for (Value& name : r.export_names) f.value(name);
}
template <class F>
void visit(BuiltinConstructorFunctionRecord& r, F& f) {
    f.value(r.class_name);
    f.value(r.prototype);
    // Environments have an index type of their own, hence a separate visitor method instead of a
    // kind passed to `index`.
    f.environment(r.environment);
    f.index(KindRealm, r.realm);
    f.index(KindObject, r.backing_object);
    f.index(KindPrivateEnvironment, r.private_environment);
    f.index(KindExecutable, r.field_initializer);
    f.index(KindSourceCode, r.source_code);
}
template <class F>
void visit(PromiseFinallyFunctionRecord& r, F& f) {
    f.value(r.first);
    f.value(r.second);
    f.index(KindObject, r.backing_object);
}

// A revoked proxy holds nothing.
template <class F>
void visit(ProxyRecord& r, F& f) {
    // The return also covers the sweep: once a proxy is no longer Live, its target and handler are
    // neither marked nor renumbered, so they must not be used as handles again.
    if (r.state != ProxyState::Live) return;
    f.value(r.target);
    f.value(r.handler);
}

// The marking side of `visit`: it reads each handle and passes it to the marker, and leaves the
// record unchanged. Index 0 is passed on too, not filtered here.
struct MarkVisit {
    Marker& m;
    void value(const Value& v) { m.mark_value(v); }
    void index(uint32_t kind, uint32_t i) { m.mark_index(kind, i); }
    void environment(EnvironmentIndex env) { m.mark_environment(env); }
};
// The rewriting side of `visit`: handles arrive by reference and are replaced in place. A `visit`
// must therefore list each handle exactly once. With item 2 dead, index 5 becomes 4; a second pass
// over the same field would turn that 4 into 3, another item.
struct SweepVisit {
    const Maps& maps;
    void value(Value& v) { maps.sweep_value(v); }
    void index(uint32_t kind, uint32_t& i) { maps.sweep_index(kind, i); }
    void environment(EnvironmentIndex& env) { maps.sweep_environment(env); }
};

// The fallback for records that own no counted buffer. The plain overloads below win for their
// exact types, so a record type that gains a buffer needs an overload too, or its bytes count as
// 0.
template <class R>
uint64_t owned_bytes(const R&) {
    return 0;
}
uint64_t owned_bytes(const ArrayBufferRecord& r) {
    return r.data ? r.data->size() : 0;
}
// The subject cache's units and the compiled pattern's charge.
uint64_t owned_bytes(const RegExpRecord& r) {
    // Capacity, not size, is counted, at two bytes a unit: room for 100 units and a charge of 500
    // give 700.
    return 2 * uint64_t(r.subject_units.capacity()) + r.memory_charge;
}
uint64_t owned_bytes(const ModuleNamespaceRecord& r) {
    return 8 * uint64_t(r.export_names.capacity());
}

// Builds the row of one kind from its vector's accessor. `Get` is a template argument so that the
// lambdas capture nothing.
template <class K, class R, HeapVector<K, R>& (*Get)(Heap&)>
constexpr KindRow record_row() {
    return KindRow{
        K::name,
        [](const Heap& h, const Agent&) { return Get(const_cast<Heap&>(h)).size(); },
        [](Agent& a, uint32_t i, Marker& m) {
            HeapVector<K, R>& vector = Get(a.heap);
            // `i` is 1-based and must not be 0, which would pass this test and wrap in `i - 1`. An
            // index past the end is ignored.
            if (i > vector.size()) return;
            MarkVisit f{m};
            visit(vector.items()[i - 1], f);
        },
        [](Agent& a, const HeapBits& bits, BitRange range, const Maps& maps) {
            HeapVector<K, R>& vector = Get(a.heap);
            // Filtering comes before the rewriting, so that the loop below meets survivors only. A
            // dead record may name dead items, which have no new index.
            filter(vector, bits, range);
            SweepVisit f{maps};
            for (R& r : vector.items()) visit(r, f);
        },
        [](const Agent& a) {
            const HeapVector<K, R>& vector = Get(const_cast<Heap&>(a.heap));
            // Each record in use costs a flat charge; buffers it owns are added per record below.
            uint64_t bytes = uint64_t(vector.size()) * kExoticRecordBytes;
            for (const R& r : vector.items()) bytes += owned_bytes(r);
            return bytes;
        },
    };
}

// Each accessor is a named function so that it can be a template argument of `record_row`. Its
// deduced return type must match the row's kind and record type, so a mismatched pair does not
// compile.
auto& primitive_objects(Heap& h) {
    return h.exotics.primitive_objects;
}
auto& dates(Heap& h) {
    return h.exotics.dates;
}
auto& regexps(Heap& h) {
    return h.exotics.regexps;
}
auto& array_buffers(Heap& h) {
    return h.exotics.array_buffers;
}
auto& data_views(Heap& h) {
    return h.exotics.data_views;
}
auto& typed_arrays(Heap& h) {
    return h.exotics.typed_arrays;
}
auto& array_iterators(Heap& h) {
    return h.exotics.array_iterators;
}
auto& set_iterators(Heap& h) {
    return h.exotics.set_iterators;
}
auto& map_iterators(Heap& h) {
    return h.exotics.map_iterators;
}
auto& string_iterators(Heap& h) {
    return h.exotics.string_iterators;
}
auto& regexp_string_iterators(Heap& h) {
    return h.exotics.regexp_string_iterators;
}
auto& module_namespaces(Heap& h) {
    return h.exotics.module_namespaces;
}
auto& constructors(Heap& h) {
    return h.functions.constructors;
}
auto& finally_functions(Heap& h) {
    return h.functions.finally_functions;
}
auto& proxies(Heap& h) {
    return h.exotics.proxies;
}
auto& embedder_objects(Heap& h) {
    return h.exotics.embedder_objects;
}

}  // namespace

const KindRow kExoticRows[kExoticKindCount] = {
    record_row<PrimitiveObjectKind, PrimitiveObjectRecord, primitive_objects>(),
    record_row<DateKind, DateRecord, dates>(),
    record_row<RegExpKind, RegExpRecord, regexps>(),
    record_row<ArrayBufferKind, ArrayBufferRecord, array_buffers>(),
    record_row<DataViewKind, DataViewRecord, data_views>(),
    record_row<TypedArrayKind, TypedArrayRecord, typed_arrays>(),
    record_row<ArrayIteratorKind, ArrayIteratorRecord, array_iterators>(),
    record_row<SetIteratorKind, SetIteratorRecord, set_iterators>(),
    record_row<MapIteratorKind, MapIteratorRecord, map_iterators>(),
    record_row<StringIteratorKind, StringIteratorRecord, string_iterators>(),
    record_row<RegExpStringIteratorKind, RegExpStringIteratorRecord, regexp_string_iterators>(),
    record_row<ModuleNamespaceKind, ModuleNamespaceRecord, module_namespaces>(),
    record_row<BuiltinConstructorFunctionKind, BuiltinConstructorFunctionRecord, constructors>(),
    record_row<PromiseFinallyFunctionKind, PromiseFinallyFunctionRecord, finally_functions>(),
    record_row<ProxyKind, ProxyRecord, proxies>(),
    record_row<EmbedderObjectKind, BackedRecord, embedder_objects>(),
};

// A side table keyed by a view's index holds its view weakly: entries of
// dead views go, the others move to the view's new index.
void sweep_view_side_table(std::unordered_map<uint32_t, uint32_t>& table,
                           const CompactionMap& map) {
    // With no dead view every index stays as it is, and the table needs no rebuild.
    if (map.dead == 0 || table.empty()) return;
    // Built apart because new keys overlap old ones: with view 2 dead, 4 moves to 3 while the old
    // entry 3 may still be waiting to move to 2.
    std::unordered_map<uint32_t, uint32_t> fresh;
    fresh.reserve(table.size());
    // The weak shift gives 0 for a dead view, which drops its entry. With view 2 of four dead,
    // entries for 2 and 4 become a single entry for 3. Live views get distinct indexes, so no two
    // entries compete for a key.
    for (const auto& [view, payload] : table)
        if (uint32_t moved = map.shift_weak_index(view); moved != 0) fresh.emplace(moved, payload);
    table = std::move(fresh);
}

// Needs the finished typed array map. The side tables are renumbered with it, while the view cache
// is emptied whole, so no old index in it can match an item that has moved into that place.
void sweep_exotic_tables(Agent& agent, const Maps& maps) {
    ExoticVectors& e = agent.heap.exotics;
    const CompactionMap& views = maps.kinds[KindTypedArray];
    sweep_view_side_table(e.typed_array_large_offsets, views);
    // Both tables go through the same map, so a view's offset and length stay under one key.
    sweep_view_side_table(e.typed_array_large_lengths, views);
    // The view cache names typed arrays and buffers by index.
    for (TypedArrayViewCacheEntry& entry : e.view_cache) entry = TypedArrayViewCacheEntry{};
}

}  // namespace korva::heap_gc
