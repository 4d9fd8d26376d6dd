#pragma once
// Map and Set data: entries in insertion order in plain vectors, found
// through a `Table` index from a key's hash to its position. Deleting leaves
// a hole (an empty value) so that iteration order survives deletions; the
// vectors never shrink and positions are never reused. The cores here (Map
// get, has, set and delete, Set has, add and delete, clearing, the lazy
// index rebuild, key normalisation and key equality) never run script.
//
// The heap keeps all Maps (and all Sets) column by column: one vector per
// field, row i of every column belonging to the record with index i + 1.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/heap/table.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct MapKind {
    static constexpr std::string_view name = "Map";
};
struct SetKind {
    static constexpr std::string_view name = "Set";
};
using MapIndex = HeapIndex<MapKind>;
using SetIndex = HeapIndex<SetKind>;

// A position index behind a borrow flag: 0 free, > 0 shared borrows, -1
// borrowed exclusively. A borrow taken the other way is a broken invariant.
struct GuardedPositionTable {
    int32_t borrow = 0;
    Table<PositionEntry> table;
};

// Records of one heap kind stored column by column. Every column has one
// element per record; a column shorter than the common length is a broken
// invariant.
template <class Kind, class... Fields>
class ColumnVector {
  public:
    using Index = HeapIndex<Kind>;

    Index push(Fields... fields) {
        if (length_ == UINT32_MAX) panic("heap vector is full");
        check_columns();
        push_each(std::index_sequence_for<Fields...>{}, std::move(fields)...);
        return Index{++length_};
    }
    uint32_t size() const { return length_; }
    bool contains(Index index) const { return index.one_based != 0 && index.one_based <= length_; }

    // The row of a record, after checking the index against every column.
    uint32_t row(Index index) const {
        if (!contains(index)) [[unlikely]]
            invalid_index_panic(index);
        check_columns();
        return index.position();
    }
    template <size_t C>
    auto& column() {
        return std::get<C>(columns_);
    }
    template <size_t C>
    const auto& column() const {
        return std::get<C>(columns_);
    }

    // The collector's compaction: keeps the rows for which keep(row) is
    // true in their old order, exchanging whole rows in every column, and
    // cuts every column to the number kept. Dropped rows release what they
    // own; the columns keep their capacity.
    template <class Keep>
    void retain(Keep&& keep) {
        check_columns();
        uint32_t write = 0;
        for (uint32_t read = 0; read < length_; ++read) {
            if (!keep(read)) continue;
            if (read != write) swap_rows(std::index_sequence_for<Fields...>{}, read, write);
            ++write;
        }
        std::apply([&](auto&... c) { (c.erase(c.begin() + write, c.end()), ...); }, columns_);
        length_ = write;
    }

  private:
    void check_columns() const {
        std::apply(
            [&](const auto&... c) {
                if (((c.size() < length_) || ...)) panic("SoAVec column too short");
            },
            columns_);
    }
    template <size_t... I>
    void push_each(std::index_sequence<I...>, Fields&&... fields) {
        (std::get<I>(columns_).push_back(std::move(fields)), ...);
    }
    template <size_t... I>
    void swap_rows(std::index_sequence<I...>, uint32_t a, uint32_t b) {
        using std::swap;
        (swap(std::get<I>(columns_)[a], std::get<I>(columns_)[b]), ...);
    }

    std::tuple<std::vector<Fields>...> columns_;
    uint32_t length_ = 0;
};

// One Map's fields, by reference into the columns; valid until the next
// record is pushed or the columns are compacted.
struct MapRecord {
    GuardedPositionTable& index;
    std::vector<Value>& values;  // Empty = deleted entry
    std::vector<Value>& keys;    // parallel to values; Empty = deleted
    uint32_t& backing_object;    // ordinary-object index, 0 = none
    // 1: rebuild the index before its next use. The collector sets it when
    // a key whose hash comes from its handle (an object or a symbol) got a
    // new index; the next lookup rebuilds and clears it.
    uint8_t& needs_rehash;
};

struct SetRecord {
    GuardedPositionTable& index;
    std::vector<Value>& values;  // Empty = deleted
    uint32_t& backing_object;
    uint8_t& needs_rehash;
};

class MapColumns : public ColumnVector<MapKind, GuardedPositionTable, std::vector<Value>,
                                       std::vector<Value>, uint32_t, uint8_t> {
  public:
    enum Column : size_t { kIndex, kValues, kKeys, kBackingObject, kNeedsRehash };
    MapIndex push_empty() { return push(GuardedPositionTable{}, {}, {}, 0, 0); }
    MapRecord operator[](MapIndex map) {
        uint32_t r = row(map);
        return {column<kIndex>()[r], column<kValues>()[r], column<kKeys>()[r],
                column<kBackingObject>()[r], column<kNeedsRehash>()[r]};
    }
};

class SetColumns
    : public ColumnVector<SetKind, GuardedPositionTable, std::vector<Value>, uint32_t, uint8_t> {
  public:
    enum Column : size_t { kIndex, kValues, kBackingObject, kNeedsRehash };
    SetIndex push_empty() { return push(GuardedPositionTable{}, {}, 0, 0); }
    SetRecord operator[](SetIndex set) {
        uint32_t r = row(set);
        return {column<kIndex>()[r], column<kValues>()[r], column<kBackingObject>()[r],
                column<kNeedsRehash>()[r]};
    }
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
// Removes a present key: its index slot is freed and its position becomes a
// hole in both vectors. False when the key is absent.
bool map_delete(Agent& agent, MapIndex map, Value key);
// Empties the index (keeping its groups) and turns every position into a
// hole; the vectors keep their length, so a walk in progress ends.
void map_clear(Agent& agent, MapIndex map);
// The number of present entries.
uint32_t map_size(Agent& agent, MapIndex map);

bool set_has(Agent& agent, SetIndex set, Value value);
// Appends the value when it is not present.
void set_add(Agent& agent, SetIndex set, Value value);
bool set_delete(Agent& agent, SetIndex set, Value value);
void set_clear(Agent& agent, SetIndex set);
uint32_t set_size(Agent& agent, SetIndex set);

// One step of a walk in insertion order: the first present position at or
// after `position`, or none at the end. The vector length is read again at
// every step, so entries appended during a walk are visited, entries
// deleted before the walk reaches them are not, and after a clear the walk
// ends.
std::optional<uint32_t> map_next_position(Agent& agent, MapIndex map, uint32_t position);
std::optional<uint32_t> set_next_position(Agent& agent, SetIndex set, uint32_t position);

// Rebuild of a record's index from its key (Set: value) vector, skipping
// holes. Run lazily by every operation above when `needs_rehash` is set.
void map_rebuild_index(Agent& agent, MapIndex map);
void set_rebuild_index(Agent& agent, SetIndex set);

}  // namespace korva
