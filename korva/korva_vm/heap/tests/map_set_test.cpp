/*
 * Exercises the storage behind Map and Set: columns of keys and values in insertion order, with a
 * hash index that leads from a key to its position. The tests drive the map_ and set_ functions,
 * then read the heap record directly to see which slots were filled, emptied or kept. A delete or
 * clear empties slots without shifting later ones, so a walk can go on from its last position
 * while the collection changes. A collection of the heap is simulated by rewriting handles in the
 * columns and setting needs_rehash, after which the next lookup rebuilds the index.
 */
#include "korva/korva_vm/heap/map_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

class MapSetData : public ::testing::Test {
  protected:
    // The agent must stay declared before map and set: members are initialised in declaration
    // order, and both initialisers below already create records in this agent's heap.
    Agent agent;
    MapIndex map = map_create(agent);
    SetIndex set = set_create(agent);
    Value str(std::string_view s) { return String::from_str(agent, s); }
    Value num(double x) { return Number::from_f64(agent, x); }
    // Sets all exponent bits and ORs the payload into the mantissa, so the payload must be
    // non-zero (zero would give infinity) and fit in 52 bits. A payload of 0x77 gives the bits
    // 0x7FF0000000000077. The copy through memcpy keeps the exact bit pattern.
    Value nan_with_payload(uint64_t payload) {
        uint64_t bits = 0x7FF0000000000000ull | payload;
        double d;
        std::memcpy(&d, &bits, 8);
        return Number::from_f64(agent, d);
    }
    // The record is returned by value, yet writes such as record().needs_rehash = 1 reach the
    // heap, because its fields refer to the stored columns. Tests call this again for every access
    // instead of keeping the result across calls that change the map.
    MapRecord record() { return agent.heap.maps[map]; }
};

TEST_F(MapSetData, NegativeZeroIsStoredAsIntegerZero) {
    map_set_entry(agent, map, num(-0.0), str("a"));
    Value got = map_get(agent, map, Value::integer(0));
    EXPECT_TRUE(got.bits_equal(Value::small_string("a")));
    ASSERT_EQ(record().keys.size(), 1u);
    // The tag shows that the key is normalised before it is stored, not merely when it is
    // compared. A walk over the keys therefore yields 0 and not -0.
    EXPECT_EQ(record().keys[0].tag(), Tag::Integer);
    EXPECT_TRUE(map_has(agent, map, num(-0.0)));
}

TEST_F(MapSetData, EveryNaNIsOneKey) {
    Value quiet = num(NAN);
    Value payload_a = nan_with_payload(0x8000000000001ull);
    Value payload_b = nan_with_payload(0x0000000000077ull);
    // Both NaNs must have this tag for the test to mean anything: the lookup further down uses the
    // inline double form, so equality has to hold across two representations as well as across
    // payloads.
    ASSERT_EQ(payload_a.tag(), Tag::Number);
    ASSERT_EQ(payload_b.tag(), Tag::Number);
    map_set_entry(agent, map, quiet, Value::integer(1));
    EXPECT_EQ(map_get(agent, map, quiet).signed_payload(), 1);
    EXPECT_EQ(map_get(agent, map, payload_a).signed_payload(), 1);
    // An inline double NaN with other payload bits is the same key.
    EXPECT_EQ(map_get(agent, map, Value::small_f64_bits(0xFFF4000000000000ull)).signed_payload(),
              1);
    map_set_entry(agent, map, payload_b, Value::integer(2));
    EXPECT_EQ(record().keys.size(), 1u);
    EXPECT_EQ(map_get(agent, map, quiet).signed_payload(), 2);
    set_add(agent, set, payload_a);
    set_add(agent, set, payload_b);
    set_add(agent, set, quiet);
    EXPECT_EQ(agent.heap.sets[set].values.size(), 1u);
    // payload_a was added first, yet the stored element has the canonical bits, so normalisation
    // happens on insertion. The comparison is by bits because a NaN is unequal to itself as a
    // number.
    EXPECT_TRUE(
        agent.heap.sets[set].values[0].bits_equal(Value::small_f64_bits(kCanonicalNaNBits)));
}

TEST_F(MapSetData, OverwriteKeepsPositionAndFirstKey) {
    map_set_entry(agent, map, Value::integer(1), str("one"));
    map_set_entry(agent, map, Value::integer(2), str("two"));
    uint32_t payload = agent.payload_bytes_since_collection;
    // 1.0 finds the integer key 1, so the value at position 0 is replaced and no slot is added.
    // That is why the payload count must not move, the stored key remains the integer 1 and the
    // index still has two items.
    map_set_entry(agent, map, num(1.0), str("uno"));
    EXPECT_EQ(record().keys.size(), 2u);
    EXPECT_EQ(agent.payload_bytes_since_collection, payload);
    EXPECT_TRUE(record().values[0].bits_equal(Value::small_string("uno")));
    EXPECT_EQ(record().keys[0].signed_payload(), 1);
    EXPECT_EQ(record().index.table.item_count(), 2u);
}

TEST_F(MapSetData, KeyEqualityAcrossForms) {
    Value heap_text = str("a longer text");
    map_set_entry(agent, map, heap_text, Value::integer(1));
    map_set_entry(agent, map, num(0.1), Value::integer(2));
    map_set_entry(agent, map, BigInt::from_i64(agent, int64_t(1) << 60), Value::integer(3));
    map_set_entry(agent, map, Value::small_bigint(5), Value::integer(4));
    map_set_entry(agent, map, Value::undefined(), Value::integer(5));
    map_set_entry(agent, map, Value::boolean(true), Value::integer(6));
    // These lookups build their keys anew instead of reusing the ones inserted above, so a match
    // may not depend on getting the same handle back. Hash and equality both have to follow the
    // contents.
    EXPECT_EQ(map_get(agent, map, str("a longer text")).signed_payload(), 1);
    EXPECT_EQ(map_get(agent, map, num(0.1)).signed_payload(), 2);  // another heap number
    EXPECT_EQ(map_get(agent, map, BigInt::from_i64(agent, int64_t(1) << 60)).signed_payload(), 3);
    EXPECT_EQ(map_get(agent, map, Value::small_bigint(5)).signed_payload(), 4);
    EXPECT_EQ(map_get(agent, map, Value::undefined()).signed_payload(), 5);
    EXPECT_EQ(map_get(agent, map, Value::boolean(true)).signed_payload(), 6);
    // A missing key yields undefined. The key undefined itself is present with the value 5, so
    // null and false must not be confused with it or with the stored true.
    EXPECT_TRUE(map_get(agent, map, Value::boolean(false)).is_undefined());
    EXPECT_TRUE(map_get(agent, map, Value::null()).is_undefined());
    EXPECT_TRUE(map_get(agent, map, Value::integer(5)).is_undefined());  // 5 is not 5n
    EXPECT_TRUE(map_get(agent, map, str("1")).is_undefined());
    // Objects and symbols by identity.
    map_set_entry(agent, map, Value::heap(Tag::Object, 3), Value::integer(7));
    EXPECT_EQ(map_get(agent, map, Value::heap(Tag::Object, 3)).signed_payload(), 7);
    EXPECT_TRUE(map_get(agent, map, Value::heap(Tag::Object, 4)).is_undefined());
    // The tag is part of the identity: Object 3 and Array 3 share an index but are different keys.
    EXPECT_TRUE(map_get(agent, map, Value::heap(Tag::Array, 3)).is_undefined());
}

TEST_F(MapSetData, SetStoresEachValueOnce) {
    Value text = str("heap string text");
    set_add(agent, set, text);
    set_add(agent, set, str("heap string text"));
    set_add(agent, set, str("short"));
    EXPECT_EQ(agent.heap.sets[set].values.size(), 2u);
    EXPECT_TRUE(set_has(agent, set, str("short")));
    // A proper prefix of a stored string must not match it.
    EXPECT_FALSE(set_has(agent, set, str("shor")));
    EXPECT_EQ(agent.payload_bytes_since_collection >= 32u, true);
}

TEST_F(MapSetData, ManyEntriesGrowTheIndex) {
    for (int i = 0; i < 1000; ++i)
        map_set_entry(agent, map, Value::integer(i * 7), Value::integer(i));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(map_get(agent, map, Value::integer(i * 7)).signed_payload(), i);
    // 3 is not a multiple of 7, so it was not inserted; the lookup has to end at a free slot even
    // after the table has grown.
    EXPECT_FALSE(map_has(agent, map, Value::integer(3)));
    EXPECT_EQ(record().index.table.item_count(), 1000u);
}

TEST_F(MapSetData, RebuildSkipsDeletedEntries) {
    map_set_entry(agent, map, Value::integer(10), Value::integer(0));
    map_set_entry(agent, map, Value::integer(11), Value::integer(1));
    map_set_entry(agent, map, Value::integer(12), Value::integer(2));
    // The builtins delete by leaving holes; here the index is rebuilt instead.
    record().keys[1] = Value::empty();
    // Key and value are emptied together, as a delete does, but the index still leads from 11 to
    // position 1. Setting needs_rehash next is what makes this state legal; without it the lookup
    // would reach an emptied key, which stops the process as IndexEntryAtADeletedKeyStops shows.
    record().values[1] = Value::empty();
    record().needs_rehash = 1;
    EXPECT_FALSE(map_has(agent, map, Value::integer(11)));
    EXPECT_EQ(record().needs_rehash, 0);
    EXPECT_EQ(record().index.table.item_count(), 2u);
    // The table is visited in hash order, which says nothing about insertion order, so the
    // positions are sorted before they are compared.
    std::vector<uint32_t> positions;
    record().index.table.for_each([&](const PositionEntry& e) { positions.push_back(e.position); });
    std::sort(positions.begin(), positions.end());
    // Position 2 is still 2 after the rebuild: the index is made again from the columns, but the
    // columns are not compacted.
    EXPECT_EQ(positions, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(map_get(agent, map, Value::integer(12)).signed_payload(), 2);
}

TEST_F(MapSetData, RenumberedObjectKeyIsFoundAfterTheRebuild) {
    set_add(agent, set, Value::heap(Tag::Object, 40));
    // A collection renumbers object 40 to 7 and flags the record.
    agent.heap.sets[set].values[0] = Value::heap(Tag::Object, 7);
    // The index was built for handle 40, so it cannot be relied on to find the rewritten 7. The
    // flag makes the next set_has build it again from the values column, after which the old
    // handle is unknown.
    agent.heap.sets[set].needs_rehash = 1;
    EXPECT_TRUE(set_has(agent, set, Value::heap(Tag::Object, 7)));
    EXPECT_FALSE(set_has(agent, set, Value::heap(Tag::Object, 40)));
}

// The keys a walk from position 0 visits, in order.
std::vector<int64_t> walk_keys(Agent& agent, MapIndex map) {
    std::vector<int64_t> seen;
    // map_next_position gives the first filled position at or after its argument, or nothing at
    // the end, so continuing at *p + 1 passes over holes. The loop tests whether the optional
    // holds a value, so position 0 does not end it. Keys must be integers here because their
    // payload is read.
    for (auto p = map_next_position(agent, map, 0); p; p = map_next_position(agent, map, *p + 1))
        seen.push_back(agent.heap.maps[map].keys[*p].signed_payload());
    return seen;
}

TEST_F(MapSetData, DeleteLeavesHolesAndKeepsPositions) {
    for (int i = 0; i < 4; ++i)
        map_set_entry(agent, map, Value::integer(i), Value::integer(10 * i));
    EXPECT_TRUE(map_delete(agent, map, num(1.0)));
    EXPECT_FALSE(map_delete(agent, map, Value::integer(1)));
    EXPECT_FALSE(map_delete(agent, map, Value::integer(9)));
    // The size counts live entries, while keys.size() below counts slots including holes: 3
    // against 4 after one delete.
    EXPECT_EQ(map_size(agent, map), 3u);
    ASSERT_EQ(record().keys.size(), 4u);
    EXPECT_TRUE(record().keys[1].is_empty());
    EXPECT_TRUE(record().values[1].is_empty());
    EXPECT_FALSE(map_has(agent, map, Value::integer(1)));
    EXPECT_EQ(map_get(agent, map, Value::integer(3)).signed_payload(), 30);
    // Adding the key again appends it at a new position.
    map_set_entry(agent, map, Value::integer(1), Value::integer(11));
    EXPECT_EQ(walk_keys(agent, map), (std::vector<int64_t>{0, 2, 3, 1}));
    EXPECT_EQ(record().keys.size(), 5u);
}

TEST_F(MapSetData, WalkSeesMutationsMadeDuringIt) {
    for (int i = 0; i < 4; ++i) map_set_entry(agent, map, Value::integer(i), Value::integer(i));
    std::vector<int64_t> seen;
    for (auto p = map_next_position(agent, map, 0); p; p = map_next_position(agent, map, *p + 1)) {
        int64_t key = record().keys[*p].signed_payload();
        seen.push_back(key);
        // At this point the keys 0 to 3 sit at positions 0 to 3. The deletes empty positions 2 and
        // 3, key 3 comes back at position 4, and key 1 is overwritten at position 1. When the walk
        // reaches 3, key 4 is appended at position 5, which gives the order 0, 1, 3, 4.
        if (key == 0) {
            map_delete(agent, map, Value::integer(2));  // not yet visited: skipped
            map_delete(agent, map, Value::integer(3));  // deleted and added again:
            map_set_entry(agent, map, Value::integer(3), Value::integer(33));  // visited at the end
            map_set_entry(agent, map, Value::integer(1), Value::integer(-1));  // replaced in place
        }
        if (key == 1) {
            EXPECT_EQ(record().values[*p].signed_payload(), -1);
        }
        if (key == 3)
            map_set_entry(agent, map, Value::integer(4), Value::integer(4));  // appended: visited
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1, 3, 4}));
}

TEST_F(MapSetData, ClearEndsAWalkAndKeepsTheVectors) {
    for (int i = 0; i < 20; ++i) map_set_entry(agent, map, Value::integer(i), Value::integer(i));
    uint32_t groups = record().index.table.group_count();
    std::vector<int64_t> seen;
    for (auto p = map_next_position(agent, map, 0); p; p = map_next_position(agent, map, *p + 1)) {
        seen.push_back(record().keys[*p].signed_payload());
        // The clear comes after the visit to position 1. The walk then asks for position 2
        // onwards, finds only holes and ends.
        if (seen.size() == 2) map_clear(agent, map);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{0, 1}));
    EXPECT_EQ(map_size(agent, map), 0u);
    EXPECT_EQ(record().keys.size(), 20u);
    EXPECT_EQ(record().index.table.group_count(), groups);
    // An empty table has its full budget back, 7 insertions per group, so the clear left no
    // used-up slots behind.
    EXPECT_EQ(record().index.table.growth_left(), groups * 7);
    EXPECT_FALSE(map_has(agent, map, Value::integer(5)));
    map_set_entry(agent, map, Value::integer(5), Value::integer(50));
    EXPECT_EQ(walk_keys(agent, map), (std::vector<int64_t>{5}));
    // The new entry went to position 20, behind the 20 holes. Starting again at 0 would let a walk
    // already past that position miss it.
    EXPECT_EQ(record().keys.size(), 21u);
}

TEST_F(MapSetData, AlternatingSetAndDeleteOnlyAddsHoles) {
    for (int i = 0; i < 1000; ++i) {
        map_set_entry(agent, map, str("one key, many times"), Value::integer(i));
        ASSERT_TRUE(map_delete(agent, map, str("one key, many times")));
    }
    EXPECT_EQ(map_size(agent, map), 0u);
    EXPECT_EQ(record().keys.size(), 1000u);
    // The search has to run through all 1000 holes and report the end rather than stop at one of
    // them.
    EXPECT_EQ(map_next_position(agent, map, 0), std::nullopt);
    // Freed slots are reclaimed by rebuilding at the same size.
    EXPECT_EQ(record().index.table.group_count(), 1u);
}

TEST_F(MapSetData, SetDeleteClearAndWalk) {
    for (int i = 0; i < 5; ++i) set_add(agent, set, Value::integer(i));
    EXPECT_TRUE(set_delete(agent, set, Value::integer(0)));
    EXPECT_FALSE(set_delete(agent, set, num(-0.0)));  // -0 is the deleted 0
    EXPECT_TRUE(set_delete(agent, set, Value::integer(3)));
    EXPECT_EQ(set_size(agent, set), 3u);
    std::vector<int64_t> seen;
    for (auto p = set_next_position(agent, set, 0); p; p = set_next_position(agent, set, *p + 1))
        seen.push_back(agent.heap.sets[set].values[*p].signed_payload());
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2, 4}));
    set_clear(agent, set);
    EXPECT_EQ(set_size(agent, set), 0u);
    EXPECT_EQ(set_next_position(agent, set, 0), std::nullopt);
    EXPECT_EQ(agent.heap.sets[set].values.size(), 5u);
    set_add(agent, set, num(-0.0));
    EXPECT_TRUE(set_has(agent, set, Value::integer(0)));
    // The five slots before it are holes left by the deletes and the clear, so the new element is
    // at position 5, again normalised from -0 to the integer 0.
    EXPECT_EQ(agent.heap.sets[set].values[5].tag(), Tag::Integer);
}

TEST_F(MapSetData, RebuildAfterDeletesAndAFlaggedCollection) {
    for (int i = 0; i < 30; ++i) set_add(agent, set, Value::heap(Tag::Object, uint32_t(100 + i)));
    for (int i = 0; i < 30; i += 2)
        set_delete(agent, set, Value::heap(Tag::Object, uint32_t(100 + i)));
    // A collection renumbers every object to (old - 90) and flags the Set.
    for (Value& v : agent.heap.sets[set].values)
        if (!v.is_empty()) v = Value::heap(Tag::Object, v.heap_index() - 90);
    agent.heap.sets[set].needs_rehash = 1;
    // The size is asked for while the index is still flagged as stale, so it has to be right
    // before any lookup has rebuilt it.
    EXPECT_EQ(set_size(agent, set), 15u);
    // Odd i survived: object 101 became 11 and is found for i = 1, while object 100 was deleted,
    // so 10 is absent for i = 0.
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(set_has(agent, set, Value::heap(Tag::Object, uint32_t(10 + i))), i % 2 == 1) << i;
    EXPECT_EQ(agent.heap.sets[set].needs_rehash, 0);
    EXPECT_EQ(agent.heap.sets[set].index.table.item_count(), 15u);
}

// Random sets, deletes, lookups, clears and simulated collections against a
// model: a list of (key, value) entries in insertion order. Keys are drawn
// from a small pool in which some ids name the same key in another form
// (-0 for 0, NaNs with other payloads), so SameValueZero is exercised too.
TEST_F(MapSetData, RandomOperationsAgreeWithAModel) {
    std::mt19937 rng(7);
    uint32_t object_base = 100;
    // Ids 0..9 integers, 10..19 heap strings, 20..29 objects, 30 NaN, 31 -0
    // (the key 0), 32 a NaN with payload bits (the key 30).
    auto canonical = [](int id) { return id == 31 ? 0 : id == 32 ? 30 : id; };
    auto key_of = [&](int id) -> Value {
        if (id < 10) return Value::integer(id);
        if (id < 20) return str("a heap string key " + std::to_string(id));
        // The handle is worked out from the current base on each call, so an id goes on naming the
        // same object after a simulated collection. Id 25 is object 125 at first and 1125 after
        // one renumbering.
        if (id < 30) return Value::heap(Tag::Object, object_base + uint32_t(id));
        if (id == 30) return num(NAN);
        if (id == 31) return num(-0.0);
        return nan_with_payload(0x0000000000077ull);
    };
    std::vector<std::pair<int, int64_t>> model;  // canonical id, value
    auto model_find = [&](int id) {
        return std::find_if(model.begin(), model.end(),
                            [&](const auto& e) { return e.first == canonical(id); });
    };
    for (int step = 0; step < 20000; ++step) {
        int id = int(rng() % 33);
        uint32_t op = rng() % 100;
        if (op < 45) {
            // The step number serves as the value, so no two writes store the same one. Comparing
            // only the values at the end therefore also proves the order of the entries.
            int64_t value = step;
            map_set_entry(agent, map, key_of(id), Value::integer(value));
            auto it = model_find(id);
            if (it != model.end())
                it->second = value;
            else
                model.emplace_back(canonical(id), value);
        } else if (op < 80) {
            auto it = model_find(id);
            // The expectation is taken from the model before the entry is erased from it, since
            // the delete must report whether the key was present.
            ASSERT_EQ(map_delete(agent, map, key_of(id)), it != model.end()) << step;
            if (it != model.end()) model.erase(it);
        } else if (op < 97) {
            auto it = model_find(id);
            Value got = map_get(agent, map, key_of(id));
            if (it == model.end()) {
                ASSERT_TRUE(got.is_undefined()) << step;
            } else {
                ASSERT_EQ(got.signed_payload(), it->second) << step;
            }
        } else if (op < 98) {
            map_clear(agent, map);
            model.clear();
        } else {
            // A collection renumbers every object and flags the record.
            for (Value& k : record().keys)
                if (k.is_object()) k = Value::heap(Tag::Object, k.heap_index() + 1000);
            // The base must rise by the same 1000 as the stored keys; otherwise later calls to
            // key_of would name objects that the map does not hold.
            object_base += 1000;
            record().needs_rehash = 1;
        }
        ASSERT_EQ(map_size(agent, map), model.size()) << step;
    }
    // The walk gives the model's entries in its order.
    std::vector<int64_t> walked, expected;
    for (auto p = map_next_position(agent, map, 0); p; p = map_next_position(agent, map, *p + 1))
        walked.push_back(record().values[*p].signed_payload());
    for (const auto& e : model) expected.push_back(e.second);
    EXPECT_EQ(walked, expected);
}

// Compaction of the columns: the surviving records keep their order and
// every field of a record moves with it.
TEST(MapColumnStore, RetainMovesWholeRows) {
    Agent agent;
    MapIndex maps[4];
    for (int i = 0; i < 4; ++i) {
        maps[i] = map_create(agent);
        map_set_entry(agent, maps[i], Value::integer(i), Value::integer(100 + i));
        agent.heap.maps[maps[i]].backing_object = uint32_t(7 + i);
    }
    agent.heap.maps[maps[3]].needs_rehash = 1;
    // The predicate gets zero-based rows, while handles count from 1: rows 1 and 3 survive and
    // become the handles 1 and 2 used below.
    agent.heap.maps.retain([](uint32_t row) { return row == 1 || row == 3; });
    ASSERT_EQ(agent.heap.maps.size(), 2u);
    struct Want {
        int64_t key;
        uint32_t backing;
        uint8_t rehash;
    } want[] = {{1, 8, 0}, {3, 10, 1}};
    for (uint32_t k = 0; k < 2; ++k) {
        MapIndex m{k + 1};
        EXPECT_EQ(agent.heap.maps[m].backing_object, want[k].backing);
        EXPECT_EQ(agent.heap.maps[m].needs_rehash, want[k].rehash);
        // needs_rehash is read before this lookup, because the lookup rebuilds a flagged index and
        // resets the flag.
        EXPECT_EQ(map_get(agent, m, Value::integer(want[k].key)).signed_payload(),
                  100 + want[k].key);
        EXPECT_EQ(map_size(agent, m), 1u);
    }
    // Two rows are left, so handle 3 is out of range. The death test runs the statement in a child
    // process, and the agent here stays usable.
    EXPECT_DEATH(agent.heap.maps[MapIndex{3}], "Map\\(3\\)");
    // A column that lost a row is a broken invariant.
    agent.heap.maps.column<MapColumns::kNeedsRehash>().pop_back();
    // Handle 1 is the first row, which every column still has. The stop comes from comparing the
    // column's length with the row count, not from the index being out of range.
    EXPECT_DEATH(agent.heap.maps[MapIndex{1}], "SoAVec column too short");
}

TEST_F(MapSetData, IndexEntryAtADeletedKeyStops) {
    map_set_entry(agent, map, Value::integer(1), Value::integer(1));
    // The key is emptied without setting needs_rehash, so the index still leads to position 0. A
    // lookup that arrives at an emptied key must stop instead of reporting the key as absent.
    record().keys[0] = Value::empty();
    EXPECT_DEATH(map_has(agent, map, Value::integer(1)), "deleted key");
}

}  // namespace
