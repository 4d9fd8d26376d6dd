#include "korva/korva_vm/gc/heap_bits.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace korva::heap_bits {
namespace {

// One kind of `n` items, all marked except `dead` (1-based).
HeapBits marks_of(uint32_t n, std::initializer_list<uint32_t> dead,
                  uint32_t leading_kind_length = 0) {
    std::vector<uint32_t> lengths = {leading_kind_length, n};
    HeapBits bits = HeapBits::allocate(lengths);
    for (uint32_t i = 1; i <= n; ++i) {
        bool is_dead = false;
        for (uint32_t d : dead) is_dead |= d == i;
        if (!is_dead) {
            EXPECT_TRUE(bits.test_and_set(1, i));
        }
    }
    return bits;
}

TEST(CompactionMap, ItemsTwoSixtyFiveAndOneThirtyDead) {
    HeapBits bits = marks_of(130, {2, 65, 130});
    CompactionMap map = build_compaction_map(bits, bits.ranges[1]);
    EXPECT_EQ(map.dead, 3u);
    // Item 2 is dead: the first word has ranks, and so every word after it.
    EXPECT_EQ(map.rank_base, 0u);
    ASSERT_EQ(map.live_before.size(), 3u);
    EXPECT_EQ(map.live_before[1], 63u);
    EXPECT_EQ(map.live_before[2], 126u);
    EXPECT_EQ(map.kept_prefix, 1u);
    struct Case {
        uint32_t old_index, new_index;
    };
    for (Case c :
         {Case{1, 1}, Case{3, 2}, Case{64, 63}, Case{66, 64}, Case{129, 127}, Case{200, 197}}) {
        EXPECT_EQ(map.shift_index(c.old_index), c.new_index) << c.old_index;
        EXPECT_EQ(map.shift_weak_index(c.old_index), c.new_index) << c.old_index;
    }
    for (uint32_t d : {2u, 65u, 130u}) {
        EXPECT_EQ(map.shift_weak_index(d), 0u) << d;
        EXPECT_FALSE(map.is_live(d));
    }
}

TEST(CompactionMap, TheSameAtAnUnalignedBitStart) {
    // A kind whose bits start mid-byte reads the same marks.
    HeapBits bits = marks_of(130, {2, 65, 130}, 13);
    CompactionMap map = build_compaction_map(bits, bits.ranges[1]);
    EXPECT_EQ(map.shift_index(66), 64u);
    EXPECT_EQ(map.shift_index(200), 197u);
    EXPECT_EQ(map.shift_weak_index(65), 0u);
}

TEST(CompactionMap, NoDeadItemsKeepsEveryIndex) {
    HeapBits bits = marks_of(70, {});
    CompactionMap map = build_compaction_map(bits, bits.ranges[1]);
    EXPECT_EQ(map.dead, 0u);
    EXPECT_TRUE(map.ranks.empty());
    EXPECT_TRUE(map.live_before.empty());
    for (uint32_t i : {1u, 64u, 70u, 5000u}) {
        EXPECT_EQ(map.shift_index(i), i);
        EXPECT_EQ(map.shift_weak_index(i), i);
    }
}

TEST(CompactionMap, ShapeHandlesKeepTheirFlag) {
    HeapBits bits = marks_of(10, {1, 4});
    CompactionMap map = build_compaction_map(bits, bits.ranges[1]);
    EXPECT_EQ(shift_shape_handle(map, 0x8000'0000u | 5), 0x8000'0000u | 3);
    EXPECT_EQ(shift_shape_handle(map, 5), 3u);
    EXPECT_EQ(shift_weak_shape_handle(map, 0x8000'0000u | 4), 0u);
    EXPECT_DEATH(shift_shape_handle(map, 0x8000'0000u), "ObjectShape index is a non-zero u31");
}

TEST(HeapBits, TestAndSetReportsTheFirstMarkOnly) {
    std::vector<uint32_t> lengths = {3, 5};
    HeapBits bits = HeapBits::allocate(lengths);
    EXPECT_TRUE(bits.test_and_set(1, 5));
    EXPECT_FALSE(bits.test_and_set(1, 5));
    EXPECT_TRUE(bits.is_marked(1, 5));
    EXPECT_FALSE(bits.is_marked(0, 3));
    // Past the kind's range: not traced, no error.
    EXPECT_FALSE(bits.test_and_set(1, 6));
}

// The renumbering counts the live items before an index from the word's
// count, the counts of its earlier bytes and the marks below it in its own
// byte: every index of every byte lane must agree with a plain count, at
// patterns that fill, empty and split bytes and words.
TEST(CompactionMap, AgreesWithAPlainCountAtEveryIndex) {
    const uint32_t n = 64 * 5 + 37;
    std::vector<std::vector<bool>> patterns;
    uint64_t x = 0x9E37'79B9'7F4A'7C15ull;
    std::vector<bool> random(n);
    for (uint32_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        random[i] = (x & 3) != 0;
    }
    patterns.push_back(random);
    std::vector<bool> runs(n);
    for (uint32_t i = 0; i < n; ++i) runs[i] = (i / 8) % 3 != 1;  // whole bytes live or dead
    patterns.push_back(runs);
    std::vector<bool> prefix(n, true);
    prefix[200] = false;  // a long live prefix, one dead item, then live ones
    patterns.push_back(prefix);
    // The first dead item opens a word, or closes one: the ranks start at
    // that word and the whole words before it keep their indexes.
    for (uint32_t first_dead : {128u, 191u}) {
        std::vector<bool> edge(n, true);
        edge[first_dead] = false;
        edge[first_dead + 70] = false;
        patterns.push_back(edge);
    }
    std::vector<bool> last_only(n, true);
    last_only[n - 1] = false;
    patterns.push_back(last_only);
    for (size_t p = 0; p < patterns.size(); ++p) {
        std::vector<uint32_t> lengths = {n};
        HeapBits bits = HeapBits::allocate(lengths);
        for (uint32_t i = 1; i <= n; ++i)
            if (patterns[p][i - 1]) bits.test_and_set(0, i);
        CompactionMap map = build_compaction_map(bits, bits.ranges[0]);
        uint32_t live = 0;
        uint32_t first_dead = 0;
        for (uint32_t i = 1; i <= n; ++i) {
            if (!patterns[p][i - 1]) {
                if (first_dead == 0) first_dead = i;
                EXPECT_EQ(map.shift_weak_index(i), 0u) << p << " " << i;
                EXPECT_FALSE(map.is_live(i)) << p << " " << i;
                continue;
            }
            ++live;
            ASSERT_EQ(map.shift_index(i), live) << p << " " << i;
            EXPECT_EQ(map.shift_weak_index(i), live) << p << " " << i;
        }
        EXPECT_EQ(map.dead, n - live) << p;
        EXPECT_EQ(map.kept_prefix, first_dead - 1) << p;
        EXPECT_EQ(map.rank_base, (first_dead - 1) / 64 * 64) << p;
        // Past the map's words every index drops by the dead items.
        const uint32_t past = (n + 63) / 64 * 64 + 10;
        EXPECT_EQ(map.shift_index(past), past - map.dead) << p;
    }
}

TEST(ReadMarkBits, ReadsAcrossBytesAtEveryOffset) {
    std::vector<uint8_t> bytes(20);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
    auto bit = [&](uint64_t n) { return uint64_t((bytes[n / 8] >> (n % 8)) & 1); };
    // The last positions leave fewer than eight whole bytes to load.
    for (uint64_t pos : {0u, 1u, 7u, 8u, 13u, 63u, 64u, 70u, 96u, 99u, 130u, 150u, 159u}) {
        for (uint32_t count : {0u, 1u, 9u, 33u, 63u, 64u}) {
            if (pos + count > bytes.size() * 8) continue;
            uint64_t expected = 0;
            for (uint32_t k = 0; k < count; ++k) expected |= bit(pos + k) << k;
            EXPECT_EQ(read_mark_bits(bytes, pos, count), expected) << pos << " " << count;
        }
    }
    EXPECT_DEATH(read_mark_bits(bytes, 150, 20), "past the end");
}

TEST(MarkCursor, WalksEveryItemThenStops) {
    HeapBits bits = marks_of(130, {2, 65, 130}, 5);
    MarkCursor cursor(bits.bits, bits.ranges[1]);
    for (uint32_t i = 1; i <= 130; ++i)
        EXPECT_EQ(cursor.next(), i != 2 && i != 65 && i != 130) << i;
    EXPECT_DEATH(cursor.next(), "mark cursor exhausted");
}

// A work queue grows its room as a vector's push does, so the marker's
// share of a measured heap is what it was, and it hands the items back last
// first, with the values pushed after a growth intact.
TEST(WorkQueue, GrowsAsAVectorPushDoesAndPopsLastFirst) {
    WorkQueue queue;
    std::vector<uint32_t> model;
    EXPECT_TRUE(queue.empty());
    for (uint32_t i = 1; i <= 1000; ++i) {
        queue.push_back(i * 7);
        model.push_back(i * 7);
        ASSERT_EQ(queue.capacity(), model.capacity()) << i;
    }
    EXPECT_EQ(queue.size(), 1000u);
    while (!model.empty()) {
        ASSERT_FALSE(queue.empty());
        EXPECT_EQ(queue.back(), model.back());
        queue.pop_back();
        model.pop_back();
    }
    EXPECT_TRUE(queue.empty());
}

TEST(Shrink, PolicyByTheCyclesHighLengthAndBytes) {
    struct Case {
        size_t capacity, length, high, size, expected;
    };
    for (Case c : {
             // A phase that ended: room for a quarter more.
             Case{100'000, 10'000, 10'000, 16, 12'500},
             // Never below what the cycle filled, and a quarter.
             Case{100'000, 10'000, 40'000, 16, 50'000},
             // That room is over two thirds of it: kept.
             Case{100'000, 10'000, 60'000, 16, 100'000},
             Case{100'000, 0, 60'000, 8, 100'000},
             Case{1000, 0, 0, 8, 0},
             Case{1000, 100, 100, 4, 1000},  // frees under 4096 bytes
             Case{0, 0, 0, 8, 0},
             // A set-up's room: kept only up to a megabyte past the survivors'.
             Case{2'000'000, 100'000, 1'000'000, 8, 125'000 + 131'072},
             Case{2'000'000, 100'000, 1'000'000, 64, 125'000 + 16'384},
             // A small vector keeps the cycle's room where the build keeps any.
             Case{1000, 100, 400, 16, kKeptCycleRoomMinBytes > 16'000 ? 125u : 500u},
         }) {
        EXPECT_EQ(shrunk_capacity(c.capacity, c.length, c.high, c.size), c.expected)
            << c.capacity << "/" << c.length << "/" << c.high << "/" << c.size;
    }
    std::vector<uint64_t> v;
    v.reserve(100'000);
    v.resize(10'000);
    shrink_after_compaction(v, 30'000);
    EXPECT_EQ(v.capacity(), 37'500u);
    EXPECT_EQ(v.size(), 10'000u);
    std::vector<uint64_t> emptied;
    emptied.reserve(1000);
    shrink_after_compaction(emptied, 0);
    EXPECT_EQ(emptied.capacity(), 0u);
}

// A kind whose garbage between collections is 60% of what survives: its
// vector moves once, when it first outgrows its room, and not twice in
// every cycle (grown past a room cut to its survivors, then copied back
// into one).
TEST(Shrink, AVectorRefilledEachCycleKeepsItsRoom) {
    std::vector<uint64_t> v(100'000);
    uint32_t moves = 0;
    for (int cycle = 0; cycle < 10; ++cycle) {
        const uint64_t* data = v.data();
        for (uint64_t i = 0; i < 60'000; ++i) {
            v.push_back(i);
            if (v.data() != data) ++moves, data = v.data();
        }
        const size_t high = v.size();
        v.resize(100'000);
        shrink_after_compaction(v, high);
        if (v.data() != data) ++moves;
    }
    EXPECT_EQ(moves, 1u);
}

// After a phase whose room the program no longer fills, the room is given
// back within a collection, and kept from then on.
TEST(Shrink, ARoomLeftUnfilledIsGivenBack) {
    std::vector<uint64_t> v(100'000);
    v.resize(2'000);
    shrink_after_compaction(v, 100'000);
    EXPECT_GE(v.capacity(), 100'000u);
    v.resize(3'000);
    shrink_after_compaction(v, 3'000);
    EXPECT_EQ(v.capacity(), 3'750u);
    shrink_after_compaction(v, 3'000);
    EXPECT_EQ(v.capacity(), 3'750u);
}

TEST(RetainMarked, KeepsMarkedItemsInOrder) {
    HeapBits bits = marks_of(6, {2, 5});
    std::vector<int> v = {10, 20, 30, 40, 50, 60};
    retain_marked(v, bits.bits, bits.ranges[1]);
    EXPECT_EQ(v, (std::vector<int>{10, 30, 40, 60}));
}

TEST(CompactMarked, KeepsMarkedItemsInOrderAndTheCapacity) {
    HeapBits bits = marks_of(6, {1, 2, 5});
    std::vector<int> v = {10, 20, 30, 40, 50, 60};
    v.reserve(64);
    std::vector<int> seen;
    compact_marked(v, bits.bits, bits.ranges[1], 0, [&](int& x) { seen.push_back(x); });
    EXPECT_EQ(v, (std::vector<int>{30, 40, 60}));
    EXPECT_EQ(seen, v);
    EXPECT_EQ(v.capacity(), 64u);
}

// The word-at-a-time form keeps what the item-by-item walk keeps, for
// words without marks, whole words of them, mixed words, a last word cut
// short, a vector shorter than its marks and a kind whose bits start
// mid-byte.
TEST(CompactMarkedPlain, KeepsWhatTheWalkItemByItemKeeps) {
    struct Case {
        const char* name;
        uint32_t marks;
        size_t items;
        bool (*live)(uint32_t);  // by 0-based item
    };
    const Case cases[] = {
        {"none live", 130, 130, [](uint32_t) { return false; }},
        {"all live", 200, 200, [](uint32_t) { return true; }},
        {"every other", 130, 130, [](uint32_t i) { return i % 2 == 0; }},
        {"first word dead, second whole", 192, 192, [](uint32_t i) { return i >= 64; }},
        {"a whole word after a gap", 200, 200, [](uint32_t i) { return i == 3 || i >= 64; }},
        {"last word cut short", 70, 70, [](uint32_t i) { return i % 3 != 1; }},
        {"one item", 1, 1, [](uint32_t) { return true; }},
        {"empty vector", 64, 0, [](uint32_t) { return true; }},
        {"fewer items than marks", 130, 100, [](uint32_t i) { return i % 5 != 0; }},
    };
    for (const Case& c : cases) {
        for (uint32_t lead : {0u, 13u}) {
            HeapBits bits = HeapBits::allocate(std::vector<uint32_t>{lead, c.marks});
            for (uint32_t i = 0; i < c.marks; ++i) {
                if (c.live(i)) {
                    EXPECT_TRUE(bits.test_and_set(1, i + 1));
                }
            }
            std::vector<double> items;
            for (size_t i = 0; i < c.items; ++i) items.push_back(double(i) + 0.5);
            items.reserve(256);
            std::vector<double> walked = items;
            compact_marked(walked, bits.bits, bits.ranges[1], 0, [](double&) {});
            compact_marked_plain(items, bits.bits, bits.ranges[1]);
            EXPECT_EQ(items, walked) << c.name << " at " << lead;
            EXPECT_EQ(items.capacity(), 256u) << c.name;
        }
    }
}

TEST(CompactMarkedPlain, MoreItemsThanMarksStops) {
    HeapBits bits = marks_of(5, {});
    std::vector<double> v(6, 1.0);
    EXPECT_DEATH(compact_marked_plain(v, bits.bits, bits.ranges[1]), "mark cursor exhausted");
}

}  // namespace
}  // namespace korva::heap_bits
