#pragma once
// Map and Set data: entries in insertion order in plain vectors, found
// through a `Table` index from a key's hash to its position. Deleting leaves
// a hole (an empty value) so that iteration order survives deletions. The
// cores here (Map get, has and set, Set has and add, the lazy index rebuild,
// key normalisation and key equality) never run script.
#include <cstdint>
#include <string_view>
#include <vector>

#include "korva/korva_vm/handles.h"
#include "korva/korva_vm/table.h"
#include "korva/korva_vm/value.h"

namespace korva {

struct MapKind { static constexpr std::string_view name = "Map"; };
struct SetKind { static constexpr std::string_view name = "Set"; };
using MapIndex = HeapIndex<MapKind>;
using SetIndex = HeapIndex<SetKind>;

// A position index behind a borrow flag: 0 free, > 0 shared borrows, -1
// borrowed exclusively. A borrow taken the other way is a broken invariant.
struct GuardedPositionTable {
    int32_t borrow = 0;
    Table<PositionEntry> table;
};

struct MapHeapData {
    GuardedPositionTable index;
    std::vector<Value> values;  // Empty = deleted entry
    std::vector<Value> keys;    // parallel to values; Empty = deleted
    uint32_t backing_object = 0;
    uint8_t needs_rehash = 0;
};

struct SetHeapData {
    GuardedPositionTable index;
    std::vector<Value> values;  // Empty = deleted
    uint32_t backing_object = 0;
    uint8_t needs_rehash = 0;
};

inline constexpr uint32_t kMapEntryPayloadBytes = 24;
inline constexpr uint32_t kSetValuePayloadBytes = 16;
inline constexpr uint32_t kMapSetRecordBytes = 32;

// The stored form of a key: a zero held as a SmallF64 (-0) becomes the
// Integer 0, and every NaN the canonical NaN.
Value normalize_map_key(const Agent& agent, Value key);
// SameValueZero on normalised keys, across the storage forms of numbers,
// strings and BigInts.
bool map_keys_equal(Agent& agent, Value a, Value b);

MapIndex map_create(Agent& agent);
SetIndex set_create(Agent& agent);

bool map_has(Agent& agent, MapIndex map, Value key);
// The value stored for the key, or Undefined.
Value map_get(Agent& agent, MapIndex map, Value key);
// Map.prototype.set's core: overwrites an existing key's value or appends.
void map_set_entry(Agent& agent, MapIndex map, Value key, Value value);

bool set_has(Agent& agent, SetIndex set, Value value);
// Appends the value when it is not present.
void set_add(Agent& agent, SetIndex set, Value value);

// Rebuild of a record's index from its key (Set: value) vector, skipping
// holes. Run lazily by every operation above when `needs_rehash` is set.
void map_rebuild_index(Agent& agent, MapIndex map);
void set_rebuild_index(Agent& agent, SetIndex set);

}  // namespace korva
