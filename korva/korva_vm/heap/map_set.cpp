/*
 * Implements Map and Set operations over insertion-ordered vectors plus a hash table that stores
 * positions, not keys. Keyed operations fetch a record of column references, rebuilding a stale
 * index on the way, normalise the key, take a borrow on the index and then search it by hash.
 * Hashing and growth read keys back through their stored positions, so a table entry must never
 * point at a hole. Clearing, sizes and walks skip the lazy rebuild because their results do not
 * depend on stored hashes.
 */
#include "korva/korva_vm/heap/map_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/value/value_hash.h"
#include "korva/korva_vm/object/internal_get.h"

namespace korva {

namespace {

// Counts a reader for its lifetime. Readers may nest (0, 1, 2), but one opened while the flag is
// -1 panics.
class SharedBorrow {
  public:
    explicit SharedBorrow(GuardedPositionTable& t) : t_(t) {
        if (t_.borrow < 0) panic("already mutably borrowed");
        ++t_.borrow;
    }
    ~SharedBorrow() { --t_.borrow; }

  private:
    GuardedPositionTable& t_;
};

// Requires the flag to be exactly 0, so neither a reader nor another writer may be open; the
// destructor can therefore store 0 instead of restoring an earlier count.
class ExclusiveBorrow {
  public:
    explicit ExclusiveBorrow(GuardedPositionTable& t) : t_(t) {
        if (t_.borrow != 0) panic("already borrowed");
        t_.borrow = -1;
    }
    ~ExclusiveBorrow() { t_.borrow = 0; }

  private:
    GuardedPositionTable& t_;
};

bool strings_equal(Agent& agent, Value a, Value b) {
    // A small string and a heap string compare unequal without a look at their text, so equality
    // relies on a given text having one storage form.
    if (a.tag() != b.tag()) return false;
    if (a.tag() == Tag::SmallString) return a.bits_equal(b);
    if (a.heap_index() == b.heap_index()) return true;
    StringHeapData& x = agent.heap.strings[StringIndex{a.heap_index()}];
    StringHeapData& y = agent.heap.strings[StringIndex{b.heap_index()}];
    return StringHeapData::eq(x, y);
}

// Rebuilds `index` from `keys`: clears the table (keeping its group count)
// and inserts every present key at its position.
void empty_index(Table<PositionEntry>& table);

void rebuild(Agent& agent, Table<PositionEntry>& table, const std::vector<Value>& keys) {
    empty_index(table);
    // The table holds only positions, so when it grows it gets each entry's hash by hashing the
    // key at that position again.
    auto hash_at = [&](const PositionEntry& e) { return sip_hash_value(agent, keys[e.position]); };
    for (uint32_t i = 0; i < keys.size(); ++i) {
        // Holes keep their position but get no entry: keys [a, hole, c] index positions 0 and 2.
        if (keys[i].is_empty()) continue;
        table.reserve_one(hash_at);
        table.insert(sip_hash_value(agent, keys[i]), PositionEntry{1, i});
    }
}

// Returns the table's own entry, or null when the key is absent. The key must already be
// normalised and `hash` computed from that form. Identical handles match at once; other candidates
// go through `map_keys_equal`.
PositionEntry* find(Agent& agent, Table<PositionEntry>& table, const std::vector<Value>& keys,
                    Value key, uint64_t hash) {
    return table.find(hash, [&](const PositionEntry& e) {
        if (e.position >= keys.size() || keys[e.position].is_empty())
            panic("a Map or Set index entry points at a deleted key");
        Value stored = keys[e.position];
        return stored.same_handle(key) || map_keys_equal(agent, stored, key);
    });
}

// Clears an index in place: every slot empty, the group count kept.
void empty_index(Table<PositionEntry>& table) {
    // Zero items alone does not show a fresh table, so the growth room is compared too: 2 groups
    // must have all 14 left, otherwise the table is set up again.
    uint32_t full = table.group_count() * 7;
    if (table.item_count() > 0 || table.growth_left() != full)
        table.with_capacity(table.group_count());
}

// The result holds references into the columns, so clearing `needs_rehash` here changes the heap's
// record. The guard closes before returning, which lets the caller take its own borrow.
MapRecord map_record(Agent& agent, MapIndex map) {
    MapRecord m = agent.heap.maps[map];
    if (m.needs_rehash) {
        ExclusiveBorrow guard(m.index);
        rebuild(agent, m.index.table, m.keys);
        m.needs_rehash = 0;
    }
    return m;
}

SetRecord set_record(Agent& agent, SetIndex set) {
    SetRecord s = agent.heap.sets[set];
    if (s.needs_rehash) {
        ExclusiveBorrow guard(s.index);
        rebuild(agent, s.index.table, s.values);
        s.needs_rehash = 0;
    }
    return s;
}

// For [hole, b, hole], position 0 gives 1 and position 2 gives none; a start past the end also
// gives none.
std::optional<uint32_t> next_present(const std::vector<Value>& vector, uint32_t position) {
    for (uint32_t p = position; p < vector.size(); ++p)
        if (!vector[p].is_empty()) return p;
    return std::nullopt;
}

// Removes a present key: frees its index slot and makes its position a
// hole in `keys`. Answers the position, or none when the key is absent.
std::optional<uint32_t> remove_entry(Agent& agent, GuardedPositionTable& index,
                                     std::vector<Value>& keys, Value key) {
    key = normalize_map_key(agent, key);
    ExclusiveBorrow guard(index);
    PositionEntry* e = find(agent, index.table, keys, key, sip_hash_value(agent, key));
    if (!e) return std::nullopt;
    // The position is copied before the erase gives up the slot. The entry goes before its key
    // becomes a hole, since `find` panics on an entry that points at one.
    uint32_t position = e->position;
    index.table.erase(e);
    keys[position] = Value::empty();
    return position;
}

// Counts table entries, not vector length, which includes holes: three additions and one deletion
// leave length 3 but size 2.
uint32_t size_of(const GuardedPositionTable& index) {
    if (index.borrow < 0) panic("already mutably borrowed");
    return index.table.item_count();
}

}  // namespace

Value normalize_map_key(const Agent& agent, Value key) {
    if (key.tag() == Tag::SmallF64) {
        // Masking off the sign bit makes -0 (only bit 63 set) compare as 0, so both zeros become
        // Integer 0.
        if ((key.small_f64_bits() & ~(uint64_t(1) << 63)) == 0) return Value::integer(0);
        if (std::isnan(key.small_f64())) return Value::small_f64_bits(kCanonicalNaNBits);
        return key;
    }
    // A heap number keeps a NaN's payload bits; as a key every NaN is one.
    if (key.tag() == Tag::Number && std::isnan(Number::to_f64(agent, key)))
        return Value::small_f64_bits(kCanonicalNaNBits);
    return key;
}

bool map_keys_equal(Agent& agent, Value a, Value b) {
    if (a.is_number() && b.is_number()) {
        if (a.tag() == Tag::Integer && b.tag() == Tag::Integer)
            return a.signed_payload() == b.signed_payload();
        // Mixed storage forms meet as doubles, so Integer 1 equals a heap number 1.0. NaN needs
        // its own test because it never equals itself.
        double x = Number::to_f64(agent, a), y = Number::to_f64(agent, b);
        if (std::isnan(x) && std::isnan(y)) return true;
        // Stored keys are normalised; -0 and +0 differ otherwise.
        return x == y && std::signbit(x) == std::signbit(y);
    }
    if (a.is_string() && b.is_string()) return strings_equal(agent, a, b);
    if (a.is_bigint() && b.is_bigint()) return BigInt::equals(agent, a, b);
    // What remains, such as objects and symbols, is equal only by identity.
    return a.same_handle(b);
}

MapIndex map_create(Agent& agent) {
    MapIndex index = agent.heap.maps.push_empty();
    // Charges a flat amount for the empty record; entries are charged as they are appended.
    agent.add_allocated(kMapSetRecordBytes);
    Object::keep_running_realm_prototype(agent, Value::heap(Tag::Map, index.one_based));
    return index;
}

SetIndex set_create(Agent& agent) {
    SetIndex index = agent.heap.sets.push_empty();
    agent.add_allocated(kMapSetRecordBytes);
    Object::keep_running_realm_prototype(agent, Value::heap(Tag::Set, index.one_based));
    return index;
}

bool map_has(Agent& agent, MapIndex map, Value key) {
    MapRecord m = map_record(agent, map);
    key = normalize_map_key(agent, key);
    SharedBorrow guard(m.index);
    return find(agent, m.index.table, m.keys, key, sip_hash_value(agent, key)) != nullptr;
}

Value map_get(Agent& agent, MapIndex map, Value key) {
    MapRecord m = map_record(agent, map);
    key = normalize_map_key(agent, key);
    SharedBorrow guard(m.index);
    PositionEntry* e = find(agent, m.index.table, m.keys, key, sip_hash_value(agent, key));
    // Undefined is also a legal stored value, so only `map_has` tells an absent key from one
    // stored with undefined.
    if (!e) return Value::undefined();
    Value v = m.values[e->position];
    if (v.is_empty()) panic("a Map entry without its value");
    return v;
}

void map_set_entry(Agent& agent, MapIndex map, Value key, Value value) {
    MapRecord m = map_record(agent, map);
    key = normalize_map_key(agent, key);
    ExclusiveBorrow guard(m.index);
    uint64_t hash = sip_hash_value(agent, key);
    if (PositionEntry* e = find(agent, m.index.table, m.keys, key, hash)) {
        if (!e->occupied) panic("occupied entry is full");
        // Overwriting keeps the key's position and so its place in iteration order, and adds no
        // payload.
        m.values[e->position] = value;
        return;
    }
    m.index.table.reserve_one(
        [&](const PositionEntry& e) { return sip_hash_value(agent, m.keys[e.position]); });
    // The limit applies to vector length, holes included, so that every position fits in 32 bits.
    if (m.keys.size() >= UINT32_MAX) panic("a Map with 2^32 entries");
    // The new position is the length before the pushes. After deleting position 0 of 2, the next
    // new key gets position 2, so a key deleted and set again moves to the end.
    m.index.table.insert(hash, PositionEntry{1, uint32_t(m.keys.size())});
    m.keys.push_back(key);
    m.values.push_back(value);
    agent.add_payload(kMapEntryPayloadBytes);
}

bool set_has(Agent& agent, SetIndex set, Value value) {
    SetRecord s = set_record(agent, set);
    value = normalize_map_key(agent, value);
    SharedBorrow guard(s.index);
    return find(agent, s.index.table, s.values, value, sip_hash_value(agent, value)) != nullptr;
}

void set_add(Agent& agent, SetIndex set, Value value) {
    SetRecord s = set_record(agent, set);
    value = normalize_map_key(agent, value);
    ExclusiveBorrow guard(s.index);
    uint64_t hash = sip_hash_value(agent, value);
    // A value already present keeps its place, and nothing is charged.
    if (find(agent, s.index.table, s.values, value, hash)) return;
    s.index.table.reserve_one(
        [&](const PositionEntry& e) { return sip_hash_value(agent, s.values[e.position]); });
    if (s.values.size() >= UINT32_MAX) panic("a Set with 2^32 values");
    s.index.table.insert(hash, PositionEntry{1, uint32_t(s.values.size())});
    s.values.push_back(value);
    agent.add_payload(kSetValuePayloadBytes);
}

bool map_delete(Agent& agent, MapIndex map, Value key) {
    MapRecord m = map_record(agent, map);
    auto position = remove_entry(agent, m.index, m.keys, key);
    // `remove_entry` empties only the key vector; the value must become a hole at the same
    // position to keep the two parallel.
    if (position) m.values[*position] = Value::empty();
    return position.has_value();
}

void map_clear(Agent& agent, MapIndex map) {
    // Takes the record without a rebuild, as the index is emptied anyway. If `needs_rehash` is set
    // it stays set, and the later rebuild finds only holes left by this call plus nothing to
    // index.
    MapRecord m = agent.heap.maps[map];
    ExclusiveBorrow guard(m.index);
    empty_index(m.index.table);
    std::fill(m.keys.begin(), m.keys.end(), Value::empty());
    std::fill(m.values.begin(), m.values.end(), Value::empty());
}

uint32_t map_size(Agent& agent, MapIndex map) {
    // Stale hashes do not change the number of entries, so no rebuild is needed first.
    return size_of(agent.heap.maps[map].index);
}

bool set_delete(Agent& agent, SetIndex set, Value value) {
    SetRecord s = set_record(agent, set);
    return remove_entry(agent, s.index, s.values, value).has_value();
}

void set_clear(Agent& agent, SetIndex set) {
    SetRecord s = agent.heap.sets[set];
    ExclusiveBorrow guard(s.index);
    empty_index(s.index.table);
    std::fill(s.values.begin(), s.values.end(), Value::empty());
}

uint32_t set_size(Agent& agent, SetIndex set) {
    return size_of(agent.heap.sets[set].index);
}

// To continue a walk, pass the returned position plus one; passing it unchanged yields the same
// entry again while it is present.
std::optional<uint32_t> map_next_position(Agent& agent, MapIndex map, uint32_t position) {
    return next_present(agent.heap.maps[map].keys, position);
}

std::optional<uint32_t> set_next_position(Agent& agent, SetIndex set, uint32_t position) {
    return next_present(agent.heap.sets[set].values, position);
}

// Rebuilds whether or not `needs_rehash` is set, then clears it so that the next lookup does not
// repeat the work.
void map_rebuild_index(Agent& agent, MapIndex map) {
    MapRecord m = agent.heap.maps[map];
    ExclusiveBorrow guard(m.index);
    rebuild(agent, m.index.table, m.keys);
    m.needs_rehash = 0;
}

void set_rebuild_index(Agent& agent, SetIndex set) {
    SetRecord s = agent.heap.sets[set];
    ExclusiveBorrow guard(s.index);
    rebuild(agent, s.index.table, s.values);
    s.needs_rehash = 0;
}

}  // namespace korva
