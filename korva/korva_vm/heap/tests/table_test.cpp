#include <gtest/gtest.h>

#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/heap/table.h"

namespace {

using namespace korva;

using PositionTable = Table<PositionEntry>;

// Hashes whose low bits pick group `g` and whose top 7 bits are `h2`.
uint64_t hash_for(uint32_t g, uint8_t h2, uint32_t salt = 0) {
    return (uint64_t(h2) << 57) | (uint64_t(salt) << 32) | g;
}

PositionEntry entry(uint32_t position) {
    return PositionEntry{1, position};
}

PositionEntry* find(PositionTable& t, uint64_t hash, uint32_t position) {
    return t.find(hash, [&](const PositionEntry& e) { return e.position == position; });
}

TEST(Table, OneGroupTakesSevenEntries) {
    PositionTable t;
    t.with_capacity(1);
    EXPECT_EQ(t.growth_left(), 7u);
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(t.insert(hash_for(0, uint8_t(i)), entry(i)), i + 1);
    EXPECT_EQ(t.growth_left(), 0u);
    for (uint32_t i = 0; i < 7; ++i) EXPECT_NE(find(t, hash_for(0, uint8_t(i)), i), nullptr);
    EXPECT_DEATH(t.insert(hash_for(0, 9), entry(9)), "hash table insert without room");
}

TEST(Table, LookupProbesPastFullAndDeletedGroups) {
    PositionTable t;
    t.with_capacity(2);
    for (uint32_t i = 0; i < 9; ++i)
        t.insert(hash_for(0, 5, i), entry(i));  // group 0 fills, 9th in group 1
    EXPECT_EQ(t.control_byte(1, 0), 5);
    EXPECT_NE(find(t, hash_for(0, 5), 8), nullptr);
    t.erase(find(t, hash_for(0, 5), 3));
    EXPECT_EQ(t.control_byte(0, 3), kTableDeleted);
    EXPECT_EQ(find(t, hash_for(0, 5), 3), nullptr);
    EXPECT_NE(find(t, hash_for(0, 5), 8), nullptr);  // DELETED does not stop the search
    EXPECT_EQ(find(t, hash_for(0, 6), 100), nullptr);
}

TEST(Table, InsertIntoADeletedSlotConsumesNoGrowth) {
    PositionTable t;
    t.with_capacity(2);
    for (uint32_t i = 0; i < 8; ++i) t.insert(hash_for(0, uint8_t(i)), entry(i));  // group 0 full
    t.erase(find(t, hash_for(0, 1), 1));
    EXPECT_EQ(t.control_byte(0, 1), kTableDeleted);
    uint32_t growth = t.growth_left();
    t.insert(hash_for(0, 20), entry(20));
    EXPECT_EQ(t.growth_left(), growth);
    EXPECT_EQ(t.control_byte(0, 1), 20);  // the lowest special slot was reused
    EXPECT_EQ(t.item_count(), 8u);
}

TEST(Table, ErasingInAGroupWithAnEmptySlotLeavesNoTombstone) {
    PositionTable t;
    t.with_capacity(1);
    t.insert(hash_for(0, 1), entry(1));
    t.insert(hash_for(0, 2), entry(2));
    uint32_t growth = t.growth_left();
    EXPECT_EQ(t.erase(find(t, hash_for(0, 1), 1)), 1u);
    EXPECT_EQ(t.control_byte(0, 0), kTableEmpty);
    EXPECT_EQ(t.growth_left(), growth + 1);
    EXPECT_NE(find(t, hash_for(0, 2), 2), nullptr);
    PositionEntry* kept = find(t, hash_for(0, 2), 2);
    EXPECT_EQ(t.erase(kept), 0u);
    EXPECT_DEATH(t.erase(kept), "erased an empty bucket");
}

TEST(Table, RehashKeepsOrGrowsBySize) {
    struct Case {
        uint32_t items;
        uint32_t groups_after;
    };
    for (Case c : {Case{10, 4}, Case{20, 8}}) {
        PositionTable t;
        t.with_capacity(4);
        for (uint32_t i = 0; i < c.items + 2; ++i)
            t.insert(hash_for(i, uint8_t(i % 100), i), entry(i));
        // Delete two entries so that the rehash has DELETED bytes to drop.
        t.erase(find(t, hash_for(c.items, uint8_t(c.items % 100), c.items), c.items));
        t.erase(
            find(t, hash_for(c.items + 1, uint8_t((c.items + 1) % 100), c.items + 1), c.items + 1));
        ASSERT_EQ(t.item_count(), c.items);
        t.reserve_rehash([](const PositionEntry& e) {
            return hash_for(e.position, uint8_t(e.position % 100), e.position);
        });
        EXPECT_EQ(t.group_count(), c.groups_after) << c.items;
        EXPECT_EQ(t.item_count(), c.items);
        EXPECT_EQ(t.growth_left(), c.groups_after * 7 - c.items);
        for (uint32_t g = 0; g < t.group_count(); ++g)
            for (uint32_t k = 0; k < 8; ++k) EXPECT_NE(t.control_byte(g, k), kTableDeleted);
        for (uint32_t i = 0; i < c.items; ++i)
            EXPECT_NE(find(t, hash_for(i, uint8_t(i % 100), i), i), nullptr) << i;
    }
}

// Rewriting in place keeps every kept entry where its probe finds it. An
// entry dropped from a group that probes pass (no EMPTY slot) leaves DELETED,
// so the entries that spilled past it are still found; one dropped from a
// group with an EMPTY slot leaves EMPTY, and the room grows by each.
TEST(Table, RewriteInPlaceDropsEntriesWithoutLosingThoseProbedPastThem) {
    PositionTable t;
    t.with_capacity(4);
    for (uint32_t i = 0; i < 10; ++i)
        t.insert(hash_for(0, 5, i), entry(i));  // group 0 full, 8 and 9 in group 1
    t.insert(hash_for(2, 7), entry(20));
    t.insert(hash_for(2, 7), entry(21));
    t.insert(hash_for(2, 7), entry(22));
    t.erase(find(t, hash_for(2, 7), 21));  // an EMPTY slot: the erase leaves EMPTY
    ASSERT_EQ(t.control_byte(2, 1), kTableEmpty);
    t.insert(hash_for(3, 9), entry(30));
    t.insert(hash_for(3, 9), entry(31));
    ASSERT_EQ(t.item_count(), 14u);
    const uint32_t growth = t.growth_left();

    // Drop 2 and 9 and 20, renumber the rest by 100; only 2's slot, in the
    // group without an EMPTY one, is left DELETED.
    const auto dropped = [](const PositionEntry& e) {
        return e.position == 2 || e.position == 9 || e.position == 20;
    };
    EXPECT_TRUE(t.rewrite_leaves_deleted_within(1, dropped));
    EXPECT_FALSE(t.rewrite_leaves_deleted_within(0, dropped));
    const uint32_t deleted = t.rewrite_in_place([](PositionEntry e) {
        if (e.position == 2 || e.position == 9 || e.position == 20) return PositionEntry{};
        return entry(e.position + 100);
    });
    EXPECT_EQ(t.item_count(), 11u);
    EXPECT_EQ(t.control_byte(0, 2), kTableDeleted);  // group 0 had no EMPTY slot
    EXPECT_EQ(t.control_byte(1, 1), kTableEmpty);
    EXPECT_EQ(t.control_byte(2, 0), kTableEmpty);
    EXPECT_EQ(deleted, 1u);
    EXPECT_EQ(t.growth_left(), growth + 2);
    for (uint32_t i : {0u, 1u, 3u, 4u, 5u, 6u, 7u, 8u})
        EXPECT_NE(find(t, hash_for(0, 5), i + 100), nullptr) << i;
    for (uint32_t i : {2u, 9u}) EXPECT_EQ(find(t, hash_for(0, 5), i + 100), nullptr) << i;
    EXPECT_NE(find(t, hash_for(2, 7), 122), nullptr);
    EXPECT_EQ(find(t, hash_for(2, 7), 120), nullptr);
    EXPECT_NE(find(t, hash_for(3, 9), 131), nullptr);
    EXPECT_EQ(t.control_byte(0, 0), 5);  // kept entries keep their slots and bytes
    EXPECT_EQ(t.control_byte(1, 0), 5);

    // What is left holds as many entries as it finds, and takes new ones.
    uint32_t seen = 0;
    t.for_each([&](const PositionEntry& e) {
        EXPECT_GE(e.position, 100u);
        ++seen;
    });
    EXPECT_EQ(seen, 11u);
    t.insert(hash_for(0, 5), entry(50));
    EXPECT_EQ(t.control_byte(0, 2), 5);  // the DELETED slot is reused first
    EXPECT_NE(find(t, hash_for(0, 5), 50), nullptr);
}

TEST(Table, EmptyTableReservesOneGroup) {
    PositionTable t;
    EXPECT_EQ(find(t, 7, 7), nullptr);
    t.reserve_one([](const PositionEntry&) { return uint64_t(0); });
    EXPECT_EQ(t.group_count(), 1u);
    EXPECT_EQ(t.growth_left(), 7u);
}

TEST(TableDeathTest, OversizedAllocationStops) {
    PositionTable t;
    EXPECT_DEATH(t.with_capacity(29826162), "allocation size out of range");
    Table<KeyEntry> k;
    EXPECT_DEATH(k.with_capacity(20648882), "allocation size out of range");
}

// The in-line push and the general one hand out the same indexes and keep
// the same records, whether the vector has room or has to grow (every
// power of two in the run), and in any mix.
TEST(HeapVector, InLinePushAgreesWithTheGeneralPush) {
    HeapVector<NumberKind, uint64_t> in_line, general, mixed;
    for (uint32_t i = 1; i <= 300; ++i) {
        const uint64_t record = uint64_t(i) * 977;
        ASSERT_EQ(in_line.push_in_line(record).one_based, i);
        ASSERT_EQ(general.push(record).one_based, i);
        ASSERT_EQ((i % 3 == 0 ? mixed.push(record) : mixed.push_in_line(record)).one_based, i);
    }
    EXPECT_EQ(in_line.items(), general.items());
    EXPECT_EQ(mixed.items(), general.items());
}

// Only the indexes 1..size name records: 0, the indexes past the end, and
// those whose byte offset passes 2^32 and wraps onto a record's (a 12-byte
// record at 2^30 + 1 lies 3 * 2^32 + 12 bytes in) name none.
TEST(HeapVector, ContainsOnlyTheIndexesOfItsRecords) {
    struct Wide {
        uint32_t a, b, c;
    };
    HeapVector<ErrorKind, Wide> records;
    for (uint32_t i = 0; i < 5; ++i) records.push(Wide{i, i, i});
    const struct {
        uint32_t one_based;
        bool named;
    } cases[] = {
        {0, false},
        {1, true},
        {5, true},
        {6, false},
        {(1u << 30) + 1, false},
        {(1u << 30) + 5, false},
        {(1u << 31) + 1, false},
        {UINT32_MAX, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(records.contains(ErrorIndex{c.one_based}), c.named) << c.one_based;
    EXPECT_EQ(records[ErrorIndex{5}].c, 4u);
}

}  // namespace
