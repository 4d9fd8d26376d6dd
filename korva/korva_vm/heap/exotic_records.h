#pragma once
// The heap records of the exotic object kinds that the object model reads:
// primitive wrappers, dates, regular expressions, the weak collections and
// the finalization registry, array buffers, data views, typed arrays, the
// iterators and module namespaces. Each record holds its backing object
// (ordinary-object index, 0 = none), written once when it is made; the
// builtins of each kind keep their own state beside the fields here.
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/heap/weak_records.h"
#include "korva/korva_vm/value/value.h"

namespace korva::regex_engine {
struct RegexProgram;
}

namespace korva {

// A wrapper of a primitive (tag 20): Boolean, Number, String, Symbol and
// BigInt objects.
struct PrimitiveObjectRecord {
    Value primitive = Value::undefined();  // tags 3..11
    uint32_t backing_object = 0;
    // The realm the wrapper was made in, whose prototypes it takes while it
    // has no backing object; 0: the realm that runs when it is asked.
    uint32_t realm = 0;
};
inline constexpr uint32_t kPrimitiveObjectRecordBytes = 16;

struct DateRecord {
    double time_value = std::numeric_limits<double>::quiet_NaN();
    uint32_t backing_object = 0;
};

// "lastIndex" held in the record; the marker means the record holds none.
inline constexpr uint32_t kLastIndexUnset = UINT32_MAX;
// A RegExp object: its lastIndex slot and backing object, its source text
// and flag byte, the compiled program (shared by every object made from
// one literal, compiled on first use) or the error its compilation gave,
// and the UTF-16 form of the last non-ASCII subject it matched.
enum class RegExpMatcherState : uint8_t { NotCompiled = 0, Compiled = 1, Failed = 2 };
struct RegExpRecord {
    uint32_t last_index = kLastIndexUnset;
    uint32_t backing_object = 0;
    Value source_text = Value::empty_string();
    Value subject_key = Value::undefined();  // the heap string `subject_units` holds
    std::shared_ptr<const regex_engine::RegexProgram> program = nullptr;
    std::shared_ptr<const std::string> compile_error = nullptr;
    std::vector<uint16_t> subject_units = {};
    uint32_t memory_charge = 0;
    uint8_t flag_bits = 0;
    RegExpMatcherState matcher = RegExpMatcherState::NotCompiled;
};

// The kinds whose object-model state is their backing object alone
// (embedder objects). The weak collections and the finalization registry
// are in weak_records.h.
struct BackedRecord {
    uint32_t backing_object = 0;
};

// A RegExp String Iterator: the iterated string, the matcher object (any
// object a species constructor made), whether the flags held "g" and "u"
// or "v", and whether the iteration has ended.
struct RegExpStringIteratorRecord {
    uint32_t backing_object = 0;
    Value iterated_string = Value::empty_string();
    Value iterating_regexp = Value::undefined();
    bool global = false;
    bool full_unicode = false;
    bool done = false;
};

// A MapIterator or SetIterator: the walked collection's index (0 once the
// iterator has finished), the next position to look at and the kind (0
// keys, 1 values, 2 entries; a SetIterator is never of kind 0).
struct MapIteratorRecord {
    uint32_t backing_object = 0;
    uint32_t map = 0;
    uint32_t next_index = 0;
    uint8_t kind = 0;
};
struct SetIteratorRecord {
    uint32_t backing_object = 0;
    uint32_t set = 0;
    uint32_t next_index = 0;
    uint8_t kind = 1;
};

// An ArrayIterator: the iterated object (empty once the iterator is
// exhausted), the next index and the kind (0 keys, 1 values, 2 entries).
struct ArrayIteratorRecord {
    Value object = Value::empty();
    uint64_t next_index = 0;
    uint8_t kind = 1;
    uint32_t backing_object = 0;
};

// A StringIterator; its data is gone once the iteration is done, and any
// later use of the record is a broken invariant.
struct StringIteratorData {
    Value string = Value::empty_string();
    uint32_t position = 0;
};
struct StringIteratorRecord {
    std::optional<StringIteratorData> data;
    uint32_t backing_object = 0;
};

// An ArrayBuffer: its bytes (absent when detached) and their length (the
// reserved length marks a detached buffer), and its maximum length (the
// marker: a fixed-length buffer).
inline constexpr uint32_t kDetachedByteLength = UINT32_MAX;
inline constexpr uint32_t kNoMaxByteLength = UINT32_MAX;
struct ArrayBufferRecord {
    uint32_t backing_object = 0;
    std::optional<std::vector<uint8_t>> data;
    uint32_t byte_length = 0;
    uint32_t max_byte_length = kNoMaxByteLength;
};

struct DataViewRecord {
    uint32_t buffer = 0;
    uint32_t backing_object = 0;
    uint32_t byte_length = 0;
    uint32_t byte_offset = 0;
};

// A typed array of any element type (the object's tag tells which). A
// byte offset of 2^32 - 1 lives in `large_offsets`; an array length of
// 2^32 - 1 tracks the buffer's length, one of 2^32 - 2 lives in
// `large_lengths`.
inline constexpr uint32_t kLargeByteOffset = UINT32_MAX;
inline constexpr uint32_t kLengthTracking = UINT32_MAX;
inline constexpr uint32_t kLargeArrayLength = UINT32_MAX - 1;
struct TypedArrayRecord {
    uint32_t buffer = 0;
    uint32_t backing_object = 0;
    uint32_t byte_length = 0;
    uint32_t byte_offset = 0;
    uint32_t array_length = 0;
};

// The four-entry view cache of the typed-array element reads: array i uses
// entry (i - 1) mod 4. An entry is valid while its buffer is not 0, its
// collection counter is the agent's and the buffer's byte length is the
// one recorded.
struct TypedArrayViewCacheEntry {
    uint64_t collection_counter = 0;
    uint32_t typed_array = 0;
    uint32_t buffer = 0;  // 0: empty
    uint32_t buffer_byte_length = 0;
    uint32_t byte_offset = 0;
    uint32_t element_count = 0;
};

// A Proxy (tag 31): live with its target and handler, or revoked (the
// record then remembers whether its target was callable).
enum class ProxyState : uint8_t { Live = 0, RevokedCallable = 1, RevokedNotCallable = 2 };
struct ProxyRecord {
    ProxyState state = ProxyState::Live;
    // Whether the proxy has [[Call]]: its target's, fixed when it is made.
    bool callable = false;
    Value target = Value::empty();
    Value handler = Value::empty();  // empty once revoked
};
inline constexpr uint32_t kProxyRecordBytes = 16;

// A module namespace object (tag 72): the export names in byte order and
// the 0-based index of its module record.
struct ModuleNamespaceRecord {
    std::vector<Value> export_names;
    uint32_t module = 0;
};

struct PrimitiveObjectKind {
    static constexpr std::string_view name = "PrimitiveObject";
};
struct DateKind {
    static constexpr std::string_view name = "Date";
};
struct RegExpKind {
    static constexpr std::string_view name = "RegExp";
};
struct FinalizationRegistryKind {
    static constexpr std::string_view name = "FinalizationRegistry";
};
struct WeakMapKind {
    static constexpr std::string_view name = "WeakMap";
};
struct WeakRefKind {
    static constexpr std::string_view name = "WeakRef";
};
struct WeakSetKind {
    static constexpr std::string_view name = "WeakSet";
};
struct ArrayBufferKind {
    static constexpr std::string_view name = "ArrayBuffer";
};
struct DataViewKind {
    static constexpr std::string_view name = "DataView";
};
struct TypedArrayKind {
    static constexpr std::string_view name = "TypedArray";
};
struct ArrayIteratorKind {
    static constexpr std::string_view name = "ArrayIterator";
};
struct SetIteratorKind {
    static constexpr std::string_view name = "SetIterator";
};
struct MapIteratorKind {
    static constexpr std::string_view name = "MapIterator";
};
struct StringIteratorKind {
    static constexpr std::string_view name = "StringIterator";
};
struct RegExpStringIteratorKind {
    static constexpr std::string_view name = "RegExpStringIterator";
};
struct ProxyKind {
    static constexpr std::string_view name = "Proxy";
};
struct ModuleNamespaceKind {
    static constexpr std::string_view name = "Module";
};
// Objects an embedding defines (tag 127): the record holds only its backing
// object. The object model gives them no behaviour, and nothing makes them
// yet; the collector moves them like any other kind.
struct EmbedderObjectKind {
    static constexpr std::string_view name = "EmbedderObject";
};

inline constexpr uint32_t kExoticRecordBytes = 16;

struct ExoticVectors {
    HeapVector<PrimitiveObjectKind, PrimitiveObjectRecord> primitive_objects;
    HeapVector<DateKind, DateRecord> dates;
    HeapVector<RegExpKind, RegExpRecord> regexps;
    HeapVector<FinalizationRegistryKind, FinalizationRegistryHeapData> finalization_registries;
    HeapVector<WeakMapKind, WeakMapHeapData> weak_maps;
    HeapVector<WeakRefKind, WeakRefHeapData> weak_refs;
    HeapVector<WeakSetKind, WeakSetHeapData> weak_sets;
    HeapVector<ArrayBufferKind, ArrayBufferRecord> array_buffers;
    HeapVector<DataViewKind, DataViewRecord> data_views;
    HeapVector<TypedArrayKind, TypedArrayRecord> typed_arrays;
    HeapVector<ArrayIteratorKind, ArrayIteratorRecord> array_iterators;
    HeapVector<SetIteratorKind, SetIteratorRecord> set_iterators;
    HeapVector<MapIteratorKind, MapIteratorRecord> map_iterators;
    HeapVector<StringIteratorKind, StringIteratorRecord> string_iterators;
    HeapVector<RegExpStringIteratorKind, RegExpStringIteratorRecord> regexp_string_iterators;
    HeapVector<ProxyKind, ProxyRecord> proxies;
    HeapVector<ModuleNamespaceKind, ModuleNamespaceRecord> module_namespaces;
    HeapVector<EmbedderObjectKind, BackedRecord> embedder_objects;
    // The typed arrays' byte offsets and lengths too large for their
    // records, by typed-array index.
    std::unordered_map<uint32_t, uint32_t> typed_array_large_offsets;
    std::unordered_map<uint32_t, uint32_t> typed_array_large_lengths;
    TypedArrayViewCacheEntry view_cache[4];
};

}  // namespace korva
