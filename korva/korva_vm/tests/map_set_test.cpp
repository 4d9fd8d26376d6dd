/*
 * Drives the Map and Set data operations directly on an agent's heap, without running script. The
 * tests fill a fresh map or set, then check both what lookups answer and what the heap record
 * holds: entries in insertion order, and beside them an index of positions into those entries. The
 * later tests change stored keys behind the index's back, which works only together with the
 * needs_rehash flag; the last one leaves the flag unset and expects the process to stop.
 */
#include "korva/korva_vm/map_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "korva/korva_vm/agent.h"
#include "korva/korva_vm/bigint.h"
#include "korva/korva_vm/number.h"
#include "korva/korva_vm/strings.h"

namespace {

using namespace korva;

class MapSetData : public ::testing::Test {
protected:
    // Must stay declared before the map and the set, whose initialisers allocate on this agent's
    // heap.
    Agent agent;
    MapIndex map = map_create(agent);
    SetIndex set = set_create(agent);
    Value str(std::string_view s) { return String::from_str(agent, s); }
    Value num(double x) { return Number::from_f64(agent, x); }
    // Builds a NaN bit by bit. The payload must be nonzero and fit the low 52 bits: with 0 the
    // pattern would be infinity, not NaN.
    Value nan_with_payload(uint64_t payload) {
        uint64_t bits = 0x7FF0000000000000ull | payload;
        double d;
        std::memcpy(&d, &bits, 8);
        return Number::from_f64(agent, d);
    }
    // Looks the record up anew at each use, so no reference is kept across calls that may
    // allocate.
    MapHeapData& record() { return agent.heap.maps[map]; }
};

TEST_F(MapSetData, NegativeZeroIsStoredAsIntegerZero) {
    map_set_entry(agent, map, num(-0.0), str("a"));
    Value got = map_get(agent, map, Value::integer(0));
    EXPECT_TRUE(got.bits_equal(Value::small_string("a")));
    ASSERT_EQ(record().keys.size(), 1u);
    // The key is normalised when stored, not just when compared: -0.0 went in and an integer 0 is
    // in the record.
    EXPECT_EQ(record().keys[0].tag(), Tag::Integer);
    // Lookups normalise their argument too, so -0.0 finds the entry stored as 0.
    EXPECT_TRUE(map_has(agent, map, num(-0.0)));
}

TEST_F(MapSetData, EveryNaNIsOneKey) {
    Value quiet = num(NAN);
    // Bit 51 is set here, which makes this a quiet NaN; the next payload leaves it clear, which
    // makes a signalling one.
    Value payload_a = nan_with_payload(0x8000000000001ull);
    Value payload_b = nan_with_payload(0x0000000000077ull);
    // These checks make sure that the two NaNs really are heap numbers, so the lookups below can't
    // succeed merely because the values have identical bits.
    ASSERT_EQ(payload_a.tag(), Tag::Number);
    ASSERT_EQ(payload_b.tag(), Tag::Number);
    map_set_entry(agent, map, quiet, Value::integer(1));
    EXPECT_EQ(map_get(agent, map, quiet).signed_payload(), 1);
    EXPECT_EQ(map_get(agent, map, payload_a).signed_payload(), 1);
    map_set_entry(agent, map, payload_b, Value::integer(2));
    EXPECT_EQ(record().keys.size(), 1u);
    EXPECT_EQ(map_get(agent, map, quiet).signed_payload(), 2);
    set_add(agent, set, payload_a);
    set_add(agent, set, payload_b);
    set_add(agent, set, quiet);
    EXPECT_EQ(agent.heap.sets[set].values.size(), 1u);
    // The first NaN added had another payload, yet the canonical NaN is what the set holds.
    EXPECT_TRUE(agent.heap.sets[set].values[0].bits_equal(Value::small_f64_bits(kCanonicalNaNBits)));
}

TEST_F(MapSetData, OverwriteKeepsPositionAndFirstKey) {
    map_set_entry(agent, map, Value::integer(1), str("one"));
    map_set_entry(agent, map, Value::integer(2), str("two"));
    // Taken after both insertions, so that the overwrite below is the only thing that could change
    // it.
    uint32_t payload = agent.payload_bytes_since_collection;
    // 1.0 is the same key as the integer 1. The entry at position 0 gets the new value, and since
    // no entry is appended the payload count must not move.
    map_set_entry(agent, map, num(1.0), str("uno"));
    EXPECT_EQ(record().keys.size(), 2u);
    EXPECT_EQ(agent.payload_bytes_since_collection, payload);
    EXPECT_TRUE(record().values[0].bits_equal(Value::small_string("uno")));
    EXPECT_EQ(record().keys[0].signed_payload(), 1);
    EXPECT_EQ(record().index.table.item_count(), 2u);
}

// Each lookup uses a newly made value where the key lives on the heap, so a match has to come from
// comparing contents and not heap indexes.
TEST_F(MapSetData, KeyEqualityAcrossForms) {
    Value heap_text = str("a longer text");
    map_set_entry(agent, map, heap_text, Value::integer(1));
    map_set_entry(agent, map, num(0.1), Value::integer(2));
    // 2^60 lies outside the inline BigInt range, so this key and the one looked up later are two
    // separate heap records.
    map_set_entry(agent, map, BigInt::from_i64(agent, int64_t(1) << 60), Value::integer(3));
    map_set_entry(agent, map, Value::small_bigint(5), Value::integer(4));
    map_set_entry(agent, map, Value::undefined(), Value::integer(5));
    map_set_entry(agent, map, Value::boolean(true), Value::integer(6));
    EXPECT_EQ(map_get(agent, map, str("a longer text")).signed_payload(), 1);
    EXPECT_EQ(map_get(agent, map, num(0.1)).signed_payload(), 2);  // another heap number
    EXPECT_EQ(map_get(agent, map, BigInt::from_i64(agent, int64_t(1) << 60)).signed_payload(), 3);
    EXPECT_EQ(map_get(agent, map, Value::small_bigint(5)).signed_payload(), 4);
    EXPECT_EQ(map_get(agent, map, Value::undefined()).signed_payload(), 5);
    EXPECT_EQ(map_get(agent, map, Value::boolean(true)).signed_payload(), 6);
    EXPECT_TRUE(map_get(agent, map, Value::boolean(false)).is_undefined());
    EXPECT_TRUE(map_get(agent, map, Value::null()).is_undefined());
    EXPECT_TRUE(map_get(agent, map, Value::integer(5)).is_undefined());  // 5 is not 5n
    EXPECT_TRUE(map_get(agent, map, str("1")).is_undefined());
    // Objects and symbols by identity.
    map_set_entry(agent, map, Value::heap(Tag::Object, 3), Value::integer(7));
    EXPECT_EQ(map_get(agent, map, Value::heap(Tag::Object, 3)).signed_payload(), 7);
    EXPECT_TRUE(map_get(agent, map, Value::heap(Tag::Object, 4)).is_undefined());
    // The heap index 3 matches the stored object key, but the tag differs, so identity must take
    // both into account.
    EXPECT_TRUE(map_get(agent, map, Value::heap(Tag::Array, 3)).is_undefined());
}

TEST_F(MapSetData, SetStoresEachValueOnce) {
    Value text = str("heap string text");
    set_add(agent, set, text);
    // A second heap string with the same text; it must be recognised as a duplicate by its
    // contents, leaving two values after "short" is added.
    set_add(agent, set, str("heap string text"));
    set_add(agent, set, str("short"));
    EXPECT_EQ(agent.heap.sets[set].values.size(), 2u);
    EXPECT_TRUE(set_has(agent, set, str("short")));
    EXPECT_FALSE(set_has(agent, set, str("shor")));
    EXPECT_EQ(agent.payload_bytes_since_collection >= 32u, true);
}

TEST_F(MapSetData, ManyEntriesGrowTheIndex) {
    for (int i = 0; i < 1000; ++i) map_set_entry(agent, map, Value::integer(i * 7), Value::integer(i));
    // Reads everything back after the last insertion, so entries indexed before a growth step must
    // have survived it.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(map_get(agent, map, Value::integer(i * 7)).signed_payload(), i);
    // 3 is not a multiple of 7, so it was never inserted.
    EXPECT_FALSE(map_has(agent, map, Value::integer(3)));
    EXPECT_EQ(record().index.table.item_count(), 1000u);
}

TEST_F(MapSetData, RebuildSkipsDeletedEntries) {
    map_set_entry(agent, map, Value::integer(10), Value::integer(0));
    map_set_entry(agent, map, Value::integer(11), Value::integer(1));
    map_set_entry(agent, map, Value::integer(12), Value::integer(2));
    // The builtins delete by leaving holes; here the index is rebuilt instead.
    record().keys[1] = Value::empty();
    record().values[1] = Value::empty();
    // Tells the next lookup that the index no longer matches the keys.
    record().needs_rehash = 1;
    // This lookup does the rebuild: afterwards the flag is clear and the index holds two items.
    EXPECT_FALSE(map_has(agent, map, Value::integer(11)));
    EXPECT_EQ(record().needs_rehash, 0);
    EXPECT_EQ(record().index.table.item_count(), 2u);
    std::vector<uint32_t> positions;
    record().index.table.for_each([&](const PositionEntry& e) { positions.push_back(e.position); });
    // The table's iteration order follows hashing, so positions are sorted before comparing.
    std::sort(positions.begin(), positions.end());
    // The hole keeps its place: the entry for 12 stays at position 2 and isn't moved down to 1.
    EXPECT_EQ(positions, (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(map_get(agent, map, Value::integer(12)).signed_payload(), 2);
}

TEST_F(MapSetData, RenumberedObjectKeyIsFoundAfterTheRebuild) {
    set_add(agent, set, Value::heap(Tag::Object, 40));
    // A collection renumbers object 40 to 7 and flags the record.
    agent.heap.sets[set].values[0] = Value::heap(Tag::Object, 7);
    // Without the flag the index would still file the entry under the hash of object 40.
    agent.heap.sets[set].needs_rehash = 1;
    EXPECT_TRUE(set_has(agent, set, Value::heap(Tag::Object, 7)));
    EXPECT_FALSE(set_has(agent, set, Value::heap(Tag::Object, 40)));
}

TEST_F(MapSetData, IndexEntryAtADeletedKeyStops) {
    map_set_entry(agent, map, Value::integer(1), Value::integer(1));
    // The key is emptied but needs_rehash stays 0, so the index still leads to position 0. A
    // lookup that arrives there must stop instead of reporting a plain miss.
    record().keys[0] = Value::empty();
    EXPECT_DEATH(map_has(agent, map, Value::integer(1)), "deleted key");
}

}  // namespace
