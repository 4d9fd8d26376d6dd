/*
 * Tests the garbage collector: first the arithmetic that decides how much may be allocated before
 * the next collection, then single collections over hand-made heaps, then random object graphs.
 * The single tests share one pattern: make items, root some of them, call collect_and_resize, then
 * read the survivors back through their roots, because a collection renumbers items and rewrites
 * the roots. The random part keeps a model next to the real heap, whose nodes refer to each other
 * by node number and not by handle. After a collection it walks model and heap together from the
 * roots, follows weak tables until nothing new is reached, and compares the size of the heap's
 * vectors with the number of reached nodes. A handle held in a plain local variable is good only
 * until the next collection, so the builders finish an item and root it before they collect.
 */
#include "korva/korva_vm/gc/collector.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/builtins/generator_records.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva::heap_gc {
namespace {

// Copies the text of a heap string out through its one-based index, so the result stays usable
// when the string vector later grows or moves. A small string has another tag and no heap index,
// so the tag is checked first; the check records a failure but does not stop the read.
std::string text_of(Agent& agent, Value v) {
    EXPECT_EQ(v.tag(), Tag::String);
    Text t = agent.heap.strings[StringIndex{v.heap_index()}].as_text();
    return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

// --- the allowance -------------------------------------------------------------

TEST(Allowance, Rules) {
    // With the unit as a uint32_t constant the expected sizes stay exact 32-bit numbers: 20 * MiB
    // is 20,971,520.
    constexpr uint32_t MiB = 1u << 20;
    // One row of the table: the input, and what compute_allowance must answer for it. The name is
    // printed with a mismatch, since the loop below reports no row number.
    struct Case {
        const char* name;
        // Filled by position: counted bytes, measured bytes if there are any, the heap limit if
        // there is one, the floor, then two flags saying that this collection, and the one before
        // it, freed little. Flags left out of a row are expected to act as false.
        AllowanceInput in;
        // The measured size where the row has one, the counted size otherwise: counted 0 with
        // measurement 100 gives 100.
        uint32_t size;
        // Measured bytes per counted byte, times 256, so 256 means one to one. Without a
        // measurement it is empty. The rows pin both ends of its range: 2 MiB measured over 1 MiB
        // counted gives 512, measurement 0 gives the lower end 256, and 100 measured over 0
        // counted would be 25,600 and is held to 4096.
        std::optional<uint32_t> ratio;
        // Without a limit and without growth this is half the heap size, at most 4 MiB and at
        // least the floor: 6 MiB gives 3 MiB, 20 MiB gives 4 MiB rather than 10, and 1000 bytes
        // give the floor.
        uint32_t threshold;
        // True only when the size is strictly above the limit; a heap of 2 MiB under a limit of 2
        // MiB is still within it.
        bool over;
    };
    // Under a limit the headroom bounds the threshold. Unmeasured, a quarter counts: 9 MiB less 1
    // MiB leaves 8, hence 2 MiB. Measured, half counts: 5 MiB less 1 MiB leaves 4, at ratio 256
    // hence 2 MiB. When little or nothing is left there is a least allowance of 256 KiB, or 2^26 /
    // ratio with a measurement, which is 128 KiB at ratio 512. The bound wins over the floor and
    // over the growth rules.
    const Case cases[] = {
        {"no limit, no measurement: the floor", {1000, {}, {}, 2 * MiB}, 1000, {}, 2 * MiB, false},
        {"a large heap raises the floor to half its size",
         {6 * MiB, {}, {}, 2 * MiB},
         6 * MiB,
         {},
         3 * MiB,
         false},
        {"the raise stops at 4 MiB", {20 * MiB, {}, {}, 2 * MiB}, 20 * MiB, {}, 4 * MiB, false},
        {"a floor of 16 per live item stays", {1000, {}, {}, 5 * MiB}, 1000, {}, 5 * MiB, false},
        {"measurement 0 clamps the ratio to 256", {1000, 0u, {}, 2 * MiB}, 0, 256u, 2 * MiB, false},
        {"counted 0 divides by 1", {0, 100u, {}, 2 * MiB}, 100, 4096u, 2 * MiB, false},
        {"a large measurement saturates",
         {1u << 30, 20u << 20, {}, 2 * MiB},
         20u << 20,
         256u,
         4 * MiB,
         false},
        {"limit without measurement: a quarter of the headroom",
         {1 * MiB, {}, 9 * MiB, 2 * MiB},
         1 * MiB,
         {},
         2 * MiB,
         false},
        {"limit without measurement, small headroom: 256 KiB",
         {1 * MiB, {}, 1 * MiB + 1000, 2 * MiB},
         1 * MiB,
         {},
         256u << 10,
         false},
        {"over the limit without measurement",
         {3 * MiB, {}, 2 * MiB, 2 * MiB},
         3 * MiB,
         {},
         256u << 10,
         true},
        {"equal to the limit is not over it",
         {2 * MiB, {}, 2 * MiB, 2 * MiB},
         2 * MiB,
         {},
         256u << 10,
         false},
        {"over the limit with a measurement: 2^26 / ratio",
         {1 * MiB, 2 * MiB, 1 * MiB, 8 * MiB},
         2 * MiB,
         512u,
         (1u << 26) / 512,
         true},
        {"measured headroom converted to counted bytes",
         {1 * MiB, 1 * MiB, 5 * MiB, 8 * MiB},
         1 * MiB,
         256u,
         2 * MiB,
         false},
        // After a collection that freed little the heap may grow by its own
        // counted size, past the 4 MiB cap of the half-size raise.
        {"a growing heap may double",
         {20 * MiB, {}, {}, 2 * MiB, true},
         20 * MiB,
         {},
         20 * MiB,
         false},
        {"a growing heap keeps a higher floor",
         {1 * MiB, {}, {}, 5 * MiB, true},
         1 * MiB,
         {},
         5 * MiB,
         false},
        {"a growing heap under a limit: the headroom still bounds it",
         {20 * MiB, {}, 60 * MiB, 2 * MiB, true},
         20 * MiB,
         {},
         10 * MiB,
         false},
        {"a growing measured heap within the headroom doubles",
         {6 * MiB, 6 * MiB, 20 * MiB, 2 * MiB, true},
         6 * MiB,
         256u,
         6 * MiB,
         false},
        {"a growing heap over the limit gets the least allowance",
         {3 * MiB, {}, 2 * MiB, 2 * MiB, true},
         3 * MiB,
         {},
         256u << 10,
         true},
        // A second collection in a row that freed little lets it grow by
        // twice its counted size.
        {"a heap growing through two collections may triple",
         {20 * MiB, {}, {}, 2 * MiB, true, true},
         20 * MiB,
         {},
         40 * MiB,
         false},
        {"a heap growing through two collections keeps a higher floor",
         {1 * MiB, {}, {}, 5 * MiB, true, true},
         1 * MiB,
         {},
         5 * MiB,
         false},
        {"tripling saturates",
         {3u << 30, {}, {}, 2 * MiB, true, true},
         3u << 30,
         {},
         UINT32_MAX,
         false},
        {"tripling under a limit: the headroom still bounds it",
         {20 * MiB, {}, 60 * MiB, 2 * MiB, true, true},
         20 * MiB,
         {},
         10 * MiB,
         false},
        {"an earlier collection that freed little alone changes nothing",
         {6 * MiB, {}, {}, 2 * MiB, false, true},
         6 * MiB,
         {},
         3 * MiB,
         false},
    };
    // The checks are EXPECTs, so one wrong row does not hide the rows after it.
    for (const Case& c : cases) {
        Allowance a = compute_allowance(c.in);
        EXPECT_EQ(a.heap_size, c.size) << c.name;
        EXPECT_EQ(a.size_ratio, c.ratio) << c.name;
        EXPECT_EQ(a.collection_threshold, c.threshold) << c.name;
        EXPECT_EQ(a.over_limit, c.over) << c.name;
    }
}

TEST(Allowance, FloorGrowsWithTheLiveItemsAndTheStructure) {
    // 512 bytes per item between 1.5 and 2 MiB for small heaps, 16 bytes
    // per item once that passes 2 MiB; 512 bytes per shape or compiled
    // Executable once that passes both.
    constexpr uint32_t MiB = 1u << 20;
    // Counts of live items and of structure items, and the floor in bytes that the two must give
    // together.
    struct Case {
        uint32_t items, structure, floor;
    };
    // The largest of the rules wins. 3584 items at 512 bytes are 1.75 MiB, between the two bounds;
    // 2^20 items at 16 bytes are 16 MiB. 16,384 structure items at 512 bytes are 8 MiB and beat
    // 80,000 items at 16 bytes, while 2000 structure items come to about 1 MB and change nothing.
    // The rows with UINT32_MAX require the products to saturate instead of wrapping round to a
    // small floor.
    for (Case c :
         {Case{0, 0, 3 * MiB / 2}, Case{10, 0, 3 * MiB / 2}, Case{3072, 0, 3 * MiB / 2},
          Case{3584, 0, 7 * MiB / 4}, Case{4096, 0, 2 * MiB}, Case{100000, 0, 2 * MiB},
          Case{1u << 20, 0, 16 * MiB}, Case{UINT32_MAX, 0, UINT32_MAX},
          // A classic benchmark's few hundred shapes and functions
          // leave the floor to its items.
          Case{3000, 2000, 3 * MiB / 2}, Case{100000, 4096, 2 * MiB},
          Case{1u << 20, 30000, 16 * MiB},
          // A large library's: 16,000 shapes and Executables over
          // 80,000 items.
          Case{80000, 16384, 8 * MiB}, Case{0, 8192, 4 * MiB}, Case{10, UINT32_MAX, UINT32_MAX}})
        EXPECT_EQ(allowance_floor_for(c.items, c.structure), c.floor)
            << c.items << " items, " << c.structure << " structure";
}

// The boundary is exact: from 1000 bytes an eighth is 125, so 876 live bytes (124 lost) count as
// little reclaimed and 875 (125 lost) do not. An empty heap loses nothing, yet must not count as
// growing, since 0 is not less than an eighth of 0.
TEST(Allowance, AGrowingLiveSetIsOneThatLostUnderAnEighth) {
    struct Case {
        uint64_t before, live;
        bool little;
    };
    for (Case c : {Case{1000, 1000, true}, Case{1000, 876, true}, Case{1000, 875, false},
                   Case{1000, 10, false}, Case{0, 0, false}}) {
        EXPECT_EQ(reclaimed_little(c.before, c.live), c.little) << c.before << " -> " << c.live;
    }
}

// --- collection ----------------------------------------------------------------

TEST(Collector, FreesWhatNoRootReachesAndRewritesTheRoots) {
    // The dead string and the dead number are made before the kept ones, so both survivors have to
    // move down from index 2 to index 1. Were they made after, the roots would stay right even if
    // the collector forgot to rewrite them.
    Agent agent;
    Value dead1 = String::from_str(agent, "dead string one");
    Value kept = String::from_str(agent, "a kept string");
    // Fractions are used because they need an item in the number vector; the vector's size is
    // checked below.
    Value dead2 = Number::from_f64(agent, 0.1);
    Value num = Number::from_f64(agent, 0.3);
    (void)dead1;
    (void)dead2;
    // Scoped roots hold their values while this scope lives, so it has to be opened before the
    // first ScopedValue is made.
    RootScope scope(agent);
    // One survivor hangs on a scoped root and the other on a global one, so the rewriting of both
    // root lists is covered.
    ScopedValue s = ScopedValue::scope(agent, kept);
    GlobalValue g = GlobalValue::make(agent, num);
    // Any number other than 0 will do here; it makes the reset to 0 after the collection visible.
    agent.allocated_since_collection = 12345;
    // Read just before the collection, so that the test does not depend on what the counter starts
    // from.
    uint64_t counter = agent.collection_counter;
    CollectionReport report = collect_and_resize(agent.gc());
    ASSERT_EQ(report.outcome, CollectionOutcome::Collected);
    // The two are the string "dead string one" and the number 0.1.
    EXPECT_EQ(report.freed_items, 2u);
    EXPECT_EQ(agent.collection_counter, counter + 1);
    EXPECT_EQ(agent.allocated_since_collection, 0u);
    EXPECT_EQ(agent.heap.strings.size(), 1u);
    EXPECT_EQ(agent.heap.numbers.size(), 1u);
    // Indexes are one-based, so 1 is the first place in the vector, left free by the dead string.
    EXPECT_EQ(s.get(agent).heap_index(), 1u);
    EXPECT_EQ(text_of(agent, s.get(agent)), "a kept string");
    EXPECT_EQ(Number::to_f64(agent, g.get(agent)), 0.3);
    // Interning still finds the survivor and makes new strings after it.
    EXPECT_TRUE(String::from_str(agent, "a kept string").same_handle(s.get(agent)));
    // The dead text must no longer be interned under its old index 1, which now belongs to the
    // survivor. A fresh string is made instead and takes the next place, 2.
    EXPECT_EQ(String::from_str(agent, "dead string one").heap_index(), 2u);
}

// Covers the case in which the collection frees something but leaves the string vector as it is,
// so the intern table stays valid with the indexes it already holds.
TEST(Collector, WhenNoStringDiesInterningStillFindsEveryStringAndAddsAfterThem) {
    Agent agent;
    RootScope scope(agent);
    std::vector<ScopedValue> kept;
    // The strings are rooted as they are made, so they take indexes 1 to 40 without a gap.
    for (int i = 0; i < 40; ++i)
        kept.push_back(ScopedValue::scope(
            agent, String::from_str(agent, "kept string number " + std::to_string(i))));
    (void)Number::from_f64(agent, 0.1);  // dies: the collection moves numbers only
    CollectionReport report = collect_and_resize(agent.gc());
    ASSERT_EQ(report.outcome, CollectionOutcome::Collected);
    // The single freed item is the number 0.1; the 40 strings show that none of them was touched.
    EXPECT_EQ(report.freed_items, 1u);
    ASSERT_EQ(agent.heap.strings.size(), 40u);
    for (int i = 0; i < 40; ++i)
        EXPECT_TRUE(String::from_str(agent, "kept string number " + std::to_string(i))
                        .same_handle(kept[i].get(agent)))
            << i;
    Value later = String::from_str(agent, "a string made after the collection");
    // With 40 survivors the next string is number 41. A smaller index would mean that an entry was
    // handed out again, a larger one that the vector was not in step with the table.
    EXPECT_EQ(later.heap_index(), 41u);
    // A second call with the same text has to find the string just added, so additions to the
    // table work after a collection too.
    EXPECT_TRUE(String::from_str(agent, "a string made after the collection").same_handle(later));
    // The next collection frees that one and renumbers nothing before it.
    collect_and_resize(agent.gc());
    EXPECT_EQ(agent.heap.strings.size(), 40u);
    // The string was not rooted, so it was freed. Making its text again gives index 41 once more,
    // which also shows that its stale entry is gone: a stale entry could return the same number
    // for an item that no longer exists, which is why the size is checked first.
    EXPECT_EQ(String::from_str(agent, "a string made after the collection").heap_index(), 41u);
    EXPECT_EQ(String::from_str(agent, "kept string number 39").heap_index(), 40u);
}

// After a collection that moves strings the intern table is rebuilt for
// the survivors alone: for counts on either side of a full table (7 per
// group), every survivor is found, and strings made after it (filling the
// table past its room) are found as well.
TEST(Collector, InterningFindsEverySurvivorAndLaterStringsAtEachTableSize) {
    // The counts sit at multiples of 7 and one above: 7 and 8, 14 and 15, 28 and 29, 56 and 57.
    // Zero checks a table rebuilt for no strings, and 200 a larger one.
    for (int survivors : {0, 1, 7, 8, 14, 15, 28, 29, 56, 57, 200}) {
        Agent agent;
        RootScope scope(agent);
        std::vector<ScopedValue> kept;
        // Dead and kept strings alternate, so the kept string i starts at index 2i + 2 and has to
        // move to i + 1: the first from 2 to 1, the last of 200 from 400 to 200.
        for (int i = 0; i < survivors; ++i) {
            (void)String::from_str(agent, "a dead string number " + std::to_string(i));
            kept.push_back(ScopedValue::scope(
                agent, String::from_str(agent, "a kept string number " + std::to_string(i))));
        }
        (void)String::from_str(agent, "the last dead string");
        ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
        // The count is checked before the lookups, because a lookup that misses would silently
        // make a new string and change the size.
        ASSERT_EQ(agent.heap.strings.size(), uint32_t(survivors));
        for (int i = 0; i < survivors; ++i)
            EXPECT_TRUE(String::from_str(agent, "a kept string number " + std::to_string(i))
                            .same_handle(kept[i].get(agent)))
                << survivors << " " << i;
        std::vector<ScopedValue> later;
        // Twenty more strings are added after the rebuild, rooted, so the table must grow or take
        // them in its spare room without losing the survivors.
        for (int i = 0; i < 20; ++i)
            later.push_back(ScopedValue::scope(
                agent, String::from_str(agent, "a later string number " + std::to_string(i))));
        for (int i = 0; i < 20; ++i) {
            const Value again =
                String::from_str(agent, "a later string number " + std::to_string(i));
            EXPECT_TRUE(again.same_handle(later[i].get(agent))) << survivors << " " << i;
            // The index proves that the second call made nothing new. With 7 survivors the later
            // strings hold 8 to 27, and asking again for the first of them must give 8.
            EXPECT_EQ(again.heap_index(), uint32_t(survivors + i + 1)) << survivors << " " << i;
        }
    }
}

// Over collections that keep the intern table's size, the survivors keep
// their slots under their new indexes. Each round makes strings of which
// every fifth dies (the later ones of the round move down) and makes again
// the texts that died the round before: interning finds every survivor, a
// dead string's text makes a fresh string after them, and the table holds
// one entry a string.
TEST(Collector, InterningFindsRenumberedSurvivorsOverCollectionsThatKeepTheTable) {
    Agent agent;
    RootScope scope(agent);
    // The text is stored beside the root, because the text is the one identity that stays the same
    // while the index changes.
    std::vector<std::pair<std::string, ScopedValue>> kept;
    std::vector<std::string> dead;
    // The round is part of the text, so strings of different rounds are never equal and interning
    // cannot merge them.
    auto text = [](int round, int i) {
        return "round " + std::to_string(round) + " string " + std::to_string(i);
    };
    for (int round = 0; round < 6; ++round) {
        // These texts were made again at the end of the round before and have not been collected
        // yet, so this finds them where they are. Nothing roots them, and they die in the coming
        // collection along with the new dead ones.
        for (const std::string& d : dead) (void)String::from_str(agent, d);
        dead.clear();
        // In each round 8 of the 40 strings die (2, 7, 12 and so on to 37) and 32 stay. In round 1
        // the first new string starts at index 41, after 32 survivors and 8 dead texts, and has to
        // move to 33.
        for (int i = 0; i < 40; ++i) {
            const Value s = String::from_str(agent, text(round, i));
            if (i % 5 == 2) {
                dead.push_back(text(round, i));
            } else {
                kept.emplace_back(text(round, i), ScopedValue::scope(agent, s));
            }
        }
        ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
        ASSERT_EQ(agent.heap.strings.size(), kept.size()) << round;
        // The vector alone could be right while the table still holds entries of dead strings, so
        // the table's own count is compared as well.
        EXPECT_EQ(agent.heap.string_table.item_count(), kept.size()) << round;
        for (const auto& [t, s] : kept) {
            // Interning returns the index from the table and the root holds the index the
            // collector wrote. Both have to agree, and the text read through the root has to be
            // the one expected.
            ASSERT_TRUE(String::from_str(agent, t).same_handle(s.get(agent))) << round << " " << t;
            EXPECT_EQ(text_of(agent, s.get(agent)), t);
        }
        // Runs after the survivors have been looked up, at which point the vector holds the
        // survivors and nothing else. So the first dead text must land directly behind them: after
        // round 0 at index 33, the last at 40.
        for (size_t d = 0; d < dead.size(); ++d) {
            const Value again = String::from_str(agent, dead[d]);
            EXPECT_EQ(again.heap_index(), uint32_t(kept.size() + d + 1)) << round << " " << d;
            EXPECT_EQ(text_of(agent, again), dead[d]);
        }
    }
}

// The heap numbers keep the room a cycle filled, so that the next one
// fills it again without growing the vector; once a cycle fills less than
// half of it, the room goes.
TEST(Collector, HeapNumbersKeepTheRoomACycleFilledUntilUnderHalfIsUsed) {
    Agent agent;
    RootScope scope(agent);
    std::vector<ScopedValue> kept;
    // 4000 numbers are made and every 400th is rooted, which leaves 10 survivors: 0.1, 400.1, up
    // to 3600.1.
    for (int i = 0; i < 4000; ++i) {
        Value n = Number::from_f64(agent, i + 0.1);
        if (i % 400 == 0) kept.push_back(ScopedValue::scope(agent, n));
    }
    // Taken after the numbers are made, so it is the room that this cycle filled, at least 4000
    // places.
    const size_t room = agent.heap.numbers.items().capacity();
    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    EXPECT_EQ(agent.heap.numbers.size(), 10u);
    // Ten items are left, but the cycle had filled the vector, so its room must stay as it was.
    EXPECT_EQ(agent.heap.numbers.items().capacity(), room);
    // The survivors are checked by value, since all but the first have moved: survivor 1 was item
    // 401 and is now item 2.
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(Number::to_f64(agent, kept[k].get(agent)), double(k * 400) + 0.1) << k;

    // A light cycle: 10 survivors and 100 new numbers are 110 items, far less than half of a room
    // for 4000.
    for (int i = 0; i < 100; ++i) (void)Number::from_f64(agent, i + 0.3);
    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    EXPECT_EQ(agent.heap.numbers.size(), 10u);
    // The room has to drop to fit the survivors. The bound of 100 leaves the exact new capacity
    // open.
    EXPECT_LT(agent.heap.numbers.items().capacity(), 100u);
    for (size_t k = 0; k < kept.size(); ++k)
        EXPECT_EQ(Number::to_f64(agent, kept[k].get(agent)), double(k * 400) + 0.1) << k;
}

TEST(Collector, KeepsTheWellKnownSymbols) {
    // No root scope and no roots here: the symbols must stay because of their place at the start
    // of the symbol vector.
    Agent agent;
    // The first symbols made take the places of the well-known ones. Each has a string as
    // description that nothing else holds, so the strings survive only if the collector marks
    // through the kept symbols.
    for (uint32_t i = 0; i < kWellKnownSymbolCount; ++i)
        Symbol::create(agent, String::from_str(agent, "Symbol.well-known-" + std::to_string(i)));
    // One more symbol, behind the well-known ones and unrooted. It has to die, or the count below
    // would be one higher.
    Symbol::create(agent, Value::empty());
    collect_and_resize(agent.gc());
    EXPECT_EQ(agent.heap.symbols.size(), kWellKnownSymbolCount);
    EXPECT_EQ(agent.heap.strings.size(), kWellKnownSymbolCount);
    // Indexes are one-based while the texts count from 0, so symbol 13 carries the text with
    // number 12.
    EXPECT_EQ(text_of(agent, agent.heap.symbols[SymbolIndex{13}].description),
              "Symbol.well-known-12");
}

TEST(Collector, DefersWhenMarkingMeetsAKindWithoutARow) {
    Agent agent;
    RootScope scope(agent);
    // The string without a root sits before the rooted one. If a deferred collection moved
    // anything, the rooted string would go from index 2 to 1, and the checks below would show it.
    String::from_str(agent, "an unrooted string");
    Value kept = String::from_str(agent, "a rooted string");
    ScopedValue s = ScopedValue::scope(agent, kept);
    // Every value kind has a row; a root entry of a record kind without one
    // stops the collection before anything moves.
    {
        // The block gives the borrow of the root list back before the collection, which needs the
        // same list.
        auto roots = agent.global_roots.borrow_mut();
        // Kind 250 stands for a root the collector cannot follow. Going on would risk freeing
        // something that this root still reaches, so the collection has to stop while marking.
        roots.push(RootEntry{250, {0, 0, 0}, 1});
    }
    // Sets a known amount of counted bytes, from which the next threshold is worked out below.
    agent.allocated_since_collection = 1000;
    uint64_t counter = agent.collection_counter;
    CollectionReport report = collect_and_resize(agent.gc());
    EXPECT_EQ(report.outcome, CollectionOutcome::Deferred);
    EXPECT_EQ(report.blocking_kind, "root of an unhandled kind");
    // A deferred collection also advances the counter, so the counter tells that an attempt was
    // made and not that something was freed.
    EXPECT_EQ(agent.collection_counter, counter + 1);
    EXPECT_EQ(agent.heap.strings.size(), 2u);
    // The old index shows that the root was left alone; together with the size of 2 it means that
    // the heap is unchanged.
    EXPECT_EQ(s.get(agent).heap_index(), 2u);
    // The next attempt waits for another allowance.
    EXPECT_EQ(agent.collection_threshold, 1000u + agent.allowance_floor);
    // Emptying the entry takes the obstacle away. The same heap can then be collected in full,
    // which shows that the attempt given up halfway left no marks that get in the way.
    agent.global_roots.borrow_mut()->back() = RootEntry{};
    EXPECT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    EXPECT_EQ(agent.heap.strings.size(), 1u);
    EXPECT_EQ(text_of(agent, s.get(agent)), "a rooted string");
}

TEST(Collector, OverTheLimitTheAgentRunsOutOfMemory) {
    AgentOptions options;
    // 100 bytes is less than the single string of 200 characters made below, so no collection can
    // bring this heap under its limit.
    options.heap_limit = 100;
    Agent agent(options);
    RootScope scope(agent);
    // The returned handle is dropped, but the root stays in the scope, so the string is live
    // during the collection.
    ScopedValue::scope(agent, String::from_str(agent, std::string(200, 'x')));
    collect_and_resize(agent.gc());
    EXPECT_EQ(agent.termination_state, kTerminationOutOfMemory);
    EXPECT_EQ(agent.poll_countdown, 1u);
    // 256 KiB is the least allowance for a heap over its limit without a measurement, the same
    // figure as in the table of the allowance test.
    EXPECT_EQ(agent.collection_threshold, 256u << 10);
}

// A collection that finds only live data lets the heap double before the
// next one, and a second one in a row lets it triple; once the data dies the
// next threshold is the ordinary floor again, that of a heap of a few items,
// and a heap that starts to grow again first only doubles.
TEST(Collector, AGrowingHeapDoublesThenTriplesBeforeItsNextCollection) {
    constexpr uint32_t MiB = 1u << 20;
    Agent agent;
    // Here the collector is installed as it is for a running agent, while the collections are
    // still asked for by hand.
    install_collector(agent);
    // Roots strings of 64 KiB each in the scope open at the time of the call. The letter repeats
    // every 26 strings, so the number at the end keeps the texts apart; equal texts would be
    // interned as one string and the heap would not grow.
    auto hold_strings = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            ScopedValue::scope(
                agent, String::from_str(
                           agent, std::string(64u << 10, char('a' + i % 26)) + std::to_string(i)));
    };
    {
        RootScope scope(agent);
        // 100 strings of 64 KiB are 6.25 MiB, all live, so this collection frees next to nothing.
        hold_strings(0, 100);
        ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
        EXPECT_GE(agent.heap_size_at_collection, 100u * (64u << 10));
        // The heap may grow by its own size. Without the growth rule the threshold would be half
        // of that, a little over 3 MiB.
        EXPECT_EQ(agent.collection_threshold, agent.heap_size_at_collection);
        hold_strings(100, 200);
        ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
        EXPECT_GE(agent.heap_size_at_collection, 200u * (64u << 10));
        // The second collection in a row without much freed: the allowance is twice the size, so a
        // heap of about 12.5 MiB may grow to about 37.5 MiB.
        EXPECT_EQ(agent.collection_threshold, 2 * agent.heap_size_at_collection);
    }
    // The scope above has closed and taken its roots along, so the 200 strings die here and the
    // run of growing collections ends.
    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    EXPECT_LT(agent.heap_size_at_collection, 1 * MiB);
    // 1.5 MiB is the floor for a heap of few items, since half of what is left is smaller than
    // that.
    EXPECT_EQ(agent.collection_threshold, 3 * MiB / 2);
    {
        RootScope scope(agent);
        hold_strings(0, 100);
        ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
        // Once the size and not twice the size: the run was broken by the collection that freed
        // the strings, so counting starts again.
        EXPECT_EQ(agent.collection_threshold, agent.heap_size_at_collection);
    }
}

// The floor's structure items are the shapes, the compiled Executables and
// the lookup-cache records that survive: code and caches freed in place keep
// their empty records, which must not count, nor must a body still waiting
// for its first call.
TEST(Collector, TheFloorCountsTheLiveShapesCompiledCodeAndCaches) {
    // An empty body is enough, since the test needs an executable whose uncompiled pointer is set
    // and whose code is missing.
    struct Waiting final : bytecode::UncompiledBody {};
    Agent agent;
    install_collector(agent);
    // Adds an executable with nine zero bytes of code or one still waiting for compilation, and
    // returns its one-based index, which is the size of the vector after the push.
    auto push = [&](bool compiled) {
        bytecode::Executable exe;
        if (compiled) {
            exe.instructions = std::make_shared<const std::vector<uint8_t>>(9, uint8_t(0));
            exe.instruction_length = 9;
        } else {
            exe.uncompiled = std::make_shared<const Waiting>();
        }
        agent.executables.push_back(std::move(exe));
        return uint32_t(agent.executables.size());
    };
    // Three groups laid out one after the other: 0 to 5999 are compiled and rooted, 6000 to 8999
    // compiled and dropped, 9000 to 10999 waiting and rooted. The dropped ones lie in front of the
    // waiting ones, so their records cannot be cut off the end of the vector.
    constexpr uint32_t kKept = 6000, kDropped = 3000, kWaiting = 2000;
    std::vector<uint32_t> slots;
    for (uint32_t i = 0; i < kKept + kDropped + kWaiting; ++i) {
        const uint32_t exe = push(i < kKept + kDropped);
        // Roots the first and the third group. The slots are kept so that the roots can be taken
        // away again later in the test.
        if (i < kKept || i >= kKept + kDropped)
            slots.push_back(global_root_record(agent, 128, exe));
    }
    RootScope scope(agent);
    constexpr uint32_t kCachesKept = 2000, kCachesDropped = 1000;
    for (uint32_t i = 0; i < kCachesKept + kCachesDropped; ++i) {
        // The key's string is rooted on its own, so a dropped cache record dies because of its own
        // missing root and not because of its key.
        const Value name =
            ScopedValue::scope(agent, String::from_str(agent, "key " + std::to_string(i)))
                .get(agent);
        // One cache record per key; the keys are 3000 different texts, so no two rounds share a
        // record.
        const uint32_t cache =
            agent.heap.lookup_caches.cache_for_key(agent, PropertyKey::from_string(name));
        // Every third one dropped, so that most of them are emptied in place.
        if (i % 3 != 2)
            (void)Scoped<OneKind<kRootLookupCache>>::scope_record(agent, kRootLookupCache, cache);
    }
    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    // 999 and not 1000: the last record, number 2999, is one of the dropped ones (2999 = 3 * 999 +
    // 2). It stands at the end and is cut off, while the other 999 have live records behind them
    // and stay as free places.
    ASSERT_EQ(agent.heap.lookup_caches.free_records.size(), kCachesDropped - 1);
    const uint32_t shapes = agent.heap.shapes.size();
    // Without the shapes this is 512 * 8000 = 4,096,000 bytes, well above what the few thousand
    // items give. Counting the 2000 waiting bodies or the emptied records would make it larger, so
    // equality shows that both are left out.
    EXPECT_EQ(agent.allowance_floor, 512 * (kKept + kCachesKept + shapes));
    EXPECT_EQ(agent.collection_threshold, agent.allowance_floor);
    // Once the code is let go its records stay, empty, and the floor falls
    // back to what the heap's size gives.
    for (uint32_t slot : slots) global_take_record(agent, slot, 128);
    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    // 512 * 6000 is what the released code alone had added. The caches are still rooted by the
    // scope and go on counting, so the floor is compared with an upper bound only.
    EXPECT_LT(agent.allowance_floor, 512 * kKept);
}

// Only the collection that follows a limit check's request counts as one the
// limit asked for; the next ordinary collection forgets it.
TEST(Collector, RemembersWhetherTheHeapLimitAskedForTheCollection) {
    AgentOptions options;
    options.heap_limit = 1u << 20;
    Agent agent(options);
    // Set by hand in place of a limit check, so the test does not have to fill the heap.
    agent.limit_collection_requested = true;
    collect_and_resize(agent.gc());
    // The request is used up by the collection: it turns into the note that such a collection ran,
    // and the request itself is cleared. If it stayed set, the second collection below would count
    // as asked for by the limit too.
    EXPECT_TRUE(agent.limit_collection_ran);
    EXPECT_FALSE(agent.limit_collection_requested);
    collect_and_resize(agent.gc());
    // Nobody asked for this second collection, so the note has to go back to false and must not
    // stay from the first.
    EXPECT_FALSE(agent.limit_collection_ran);
}

TEST(Collector, MapsAndSetsFindEveryKeyAfterTheKeysMove) {
    Agent agent;
    RootScope scope(agent);
    // Dead items of every key kind before the live ones, so that every key moves.
    for (int i = 0; i < 70; ++i) {
        String::from_str(agent, "dead key text " + std::to_string(i));
        Symbol::create(agent, Value::empty());
        Number::from_f64(agent, i + 0.7);
        BigInt::from_i64(agent, (int64_t(1) << 58) + i);
        create_empty_object(agent, kNoObject);
    }
    // Takes index 1, so the live Map starts at 2 and has to move to 1.
    map_create(agent);  // a dead Map before the live one
    MapIndex map = map_create(agent);
    SetIndex set = set_create(agent);
    std::vector<std::pair<Value, int>> keys;
    // Five kinds of key in turn, ten of each. Symbols and objects are found by identity; strings,
    // numbers and BigInts can also be found by a key made anew with the same content.
    for (int i = 0; i < 50; ++i) {
        Value key;
        switch (i % 5) {
            case 0:
                key = Symbol::create(agent, Value::empty());
                break;
            case 1:
                key = String::from_str(agent, "live key text " + std::to_string(i));
                break;
            case 2:
                key = Number::from_f64(agent, i + 0.25);
                break;
            case 3:
                key = BigInt::from_i64(agent, (int64_t(1) << 59) + i);
                break;
            default:
                key = OrdinaryObject::value_of(create_empty_object(agent, kNoObject));
                break;
        }
        // The same key goes into the Map and the Set, so their tables are checked against the same
        // moves. The value i is an integer without a heap item and ties an entry to its place in
        // the order.
        map_set_entry(agent, map, key, Value::integer(i));
        set_add(agent, set, key);
    }
    // A value held only by the Map survives with it.
    map_set_entry(agent, map, Value::integer(1000), Number::from_f64(agent, 1000.5));
    // The keys have no roots of their own. From here on the Map and the Set keep them alive, and
    // no collection runs between the making of the keys and this line.
    ScopedValue map_root = ScopedValue::scope(agent, Value::heap(Tag::Map, map.one_based));
    ScopedValue set_root = ScopedValue::scope(agent, Value::heap(Tag::Set, set.one_based));
    // The keys are found again by their content or, for symbols, by the order
    // in which the Map holds them.
    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    // The old variables map and set hold indexes from before the collection; the new ones must be
    // read from the roots.
    MapIndex moved_map{map_root.get(agent).heap_index()};
    SetIndex moved_set{set_root.get(agent).heap_index()};
    EXPECT_EQ(moved_map.one_based, 1u);
    EXPECT_EQ(agent.heap.maps.size(), 1u);
    // The collector flags both tables instead of leaving them in a state that looks valid. The
    // lookups further down are the first use after that and have to work all the same.
    EXPECT_EQ(agent.heap.maps[moved_map].needs_rehash, 1u);
    EXPECT_EQ(agent.heap.sets[moved_set].needs_rehash, 1u);
    // 70 dead symbols were made first and filled the 13 well-known places, so 13 of them stay and
    // 57 die. With the 10 live keys that makes 23.
    EXPECT_EQ(agent.heap.symbols.size(), kWellKnownSymbolCount + 10u);  // the first 13 are pinned
    EXPECT_EQ(agent.heap.objects.size(), 10u);
    // A copy in insertion order. Later calls make new strings and look things up in the Map, and
    // the loop should not hold a reference into its storage meanwhile.
    std::vector<Value> stored = agent.heap.maps[moved_map].keys;
    // The 50 keys of the loop and the integer 1000.
    ASSERT_EQ(stored.size(), 51u);
    for (int i = 0; i < 50; ++i) {
        Value key = stored[size_t(i)];
        switch (i % 5) {
            case 0:
                EXPECT_EQ(key.tag(), Tag::Symbol);
                break;
            case 1:
                EXPECT_EQ(text_of(agent, key), "live key text " + std::to_string(i));
                break;
            case 2:
                EXPECT_EQ(Number::to_f64(agent, key), i + 0.25);
                break;
            case 4:
                EXPECT_EQ(key.tag(), Tag::Object);
                // Ten objects are left, so a higher index would be one from before the move.
                EXPECT_LE(key.heap_index(), 10u);
                break;
            default:
                break;
        }
        // The values are integers with no heap item, so the handles can be compared directly.
        EXPECT_TRUE(map_get(agent, moved_map, key).same_handle(Value::integer(i))) << i;
        EXPECT_TRUE(set_has(agent, moved_set, key)) << i;
    }
    // Content-hashed keys made afresh find their entries too.
    EXPECT_TRUE(map_has(agent, moved_map, String::from_str(agent, "live key text 6")));
    // Entry 6 was a string, 7 the number 7.25 and 8 a BigInt (6, 7 and 8 leave 1, 2 and 3 when
    // divided by 5). The keys asked for here are new handles, so they match by content and not by
    // index.
    EXPECT_TRUE(map_has(agent, moved_map, Number::from_f64(agent, 7.25)));
    EXPECT_TRUE(map_has(agent, moved_map, BigInt::from_i64(agent, (int64_t(1) << 59) + 8)));
    // A new symbol without a description equals the ones in the Map in content, and a new empty
    // object does too. Neither may be found, because both kinds are compared by identity.
    EXPECT_FALSE(map_has(agent, moved_map, Symbol::create(agent, Value::empty())));
    EXPECT_FALSE(
        map_has(agent, moved_map, OrdinaryObject::value_of(create_empty_object(agent, kNoObject))));
    EXPECT_EQ(Number::to_f64(agent, map_get(agent, moved_map, Value::integer(1000))), 1000.5);
}

TEST(Collector, DeclarativeEnvironmentsKeepTheirBindingsFindable) {
    Agent agent;
    RootScope scope(agent);
    // 100 strings in front of the binding names, so the names move by 100 places and tables keyed
    // by string handles have to follow.
    for (int i = 0; i < 100; ++i)
        String::from_str(agent, "a dead binding name " + std::to_string(i));
    // The dead record takes index 1, outer gets 2 and inner 3. After the collection outer is 1 and
    // inner 2, so the link from inner to outer has to be rewritten.
    push_declarative_environment(agent, EnvironmentIndex::none());  // dead
    uint32_t outer = push_declarative_environment(agent, EnvironmentIndex::none());
    uint32_t inner = push_declarative_environment(agent, EnvironmentIndex::declarative(outer));
    // Interns the name anew at each call, so after the collection it yields the moved string and
    // not an old handle.
    auto name = [&](int i) {
        return String::from_str(agent, "binding name number " + std::to_string(i));
    };
    // Four bindings go into outer, which stays a plain list, and 20 into inner, which gets an
    // index. Both ways of finding a binding are covered.
    for (int i = 0; i < 24; ++i) {  // past 16 bindings the table has a hash index
        uint32_t record = i < 4 ? outer : inner;
        DeclarativeEnvironment::create_mutable_binding(agent, record, name(i), false);
        DeclarativeEnvironment::initialize_binding(agent, record, name(i),
                                                   Number::from_f64(agent, i + 0.5));
    }
    DeclarativeEnvironment::create_mutable_binding(agent, inner, Value::small_string("short"),
                                                   false);
    // The string for number 99 is held by this binding alone, so it survives only if binding
    // values are marked.
    DeclarativeEnvironment::initialize_binding(agent, inner, Value::small_string("short"),
                                               name(99));
    // Makes sure that inner really has its index before the collection; without it the test would
    // pass without covering the case.
    ASSERT_NE(declarative_record(agent, inner).index, nullptr);
    // Only inner is rooted. Outer has to stay alive through the link.
    uint32_t slot = scope_environment(agent, EnvironmentIndex::declarative(inner));

    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    EXPECT_EQ(agent.heap.environments.declarative.size(), 2u);
    EnvironmentIndex moved = scoped_environment(agent, slot);
    // The root's own index was rewritten from 3 to 2.
    EXPECT_EQ(moved.index, 2u);
    EnvironmentIndex moved_outer = declarative_record(agent, moved.index).outer;
    EXPECT_EQ(moved_outer, EnvironmentIndex::declarative(1));
    for (int i = 0; i < 24; ++i) {
        // Follows the same split as the building loop, with the indexes read back after the
        // collection.
        uint32_t record = i < 4 ? moved_outer.index : moved.index;
        ASSERT_TRUE(DeclarativeEnvironment::has_binding(agent, record, name(i))) << i;
        auto v = DeclarativeEnvironment::get_binding_value(agent, record, name(i));
        ASSERT_TRUE(v.has_value());
        EXPECT_EQ(Number::to_f64(agent, *v), i + 0.5) << i;
    }
    auto s =
        DeclarativeEnvironment::get_binding_value(agent, moved.index, Value::small_string("short"));
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(text_of(agent, *s), "binding name number 99");
    // The text was never bound. A name that is missing must be reported as missing and not match
    // whatever now has some old index.
    EXPECT_FALSE(DeclarativeEnvironment::has_binding(agent, moved.index, name(200)));
}

// A random graph over every kind the collector moves, checked against a
// model of what the roots reach. Every rooted value is compared by identity
// (text, number, description, message and cause, recursively) after each
// collection, and every index stored in every record is checked to lie
// inside its vector.
class RandomHeap {
  public:
    // What the test knows about one heap item. Edges are numbers of other nodes, that is positions
    // in nodes_, with -1 for none; they stay the same when a collection moves the items. One
    // struct serves all kinds, so the meaning of a field depends on the tag, and environments
    // share the tag Undefined and are told apart by env_kind and private_env.
    struct Node {
        Tag tag;
        std::string text;  // strings
        double number = 0;
        int64_t bigint = 0;
        int description = -1;  // symbols: string node
        int message = -1;      // errors: string node
        int cause = -1;        // errors: any node
        // Maps and WeakMaps: (key node, value node); finalization
        // registries: (target node, held integer).
        std::vector<std::pair<int, int>> entries;
        // Declarative environments (tag Undefined): bindings (name node or -1
        // for a small-string name, value node) and the outer environment node.
        std::vector<std::pair<int, int>> bindings;
        // Environments link to nodes made earlier, so the chain of outer links has no cycle and
        // the recursive checks along it end.
        int outer = -1;
        // The other environment kinds (tag Undefined too). Function, global
        // and module records keep the bindings above in their own declarative
        // record.
        EnvironmentKind env_kind = EnvironmentKind::Declarative;
        bool private_env = false;  // outer: the outer private environment
        // For a WeakRef this is not a node number: it is 1 if the target is kept and 0 if not.
        int held = -1;  // function: this value; global: global this; object: binding object
        std::vector<int> names;  // global: var names (string node or -1); private: names
        std::vector<std::array<int, 3>> imports;  // module: local name, target module, target name
        // Objects: properties (key node or -1 for a small key, value node,
        // whether the value is the getter of an accessor) and the prototype
        // node (-1: null). Bound functions: target and this in `held`, the
        // arguments in `items`; arrays: the elements; promises: settled with
        // the result in `held`, or pending with a reaction per handler in
        // `items`. Builtin functions: the name in `message`.
        std::vector<std::array<int, 3>> props;
        int proto = -1;
        // A node of the kind that the tag calls for, such as an ArrayBuffer for a view, a Promise
        // for a resolving function or a script function for a suspended generator.
        int target = -1;
        std::vector<int> items;
        // The exotic kinds, the other function kinds and the generators (see
        // `make_exotic`): their backing object node, or -1.
        int backing = -1;
    };

    // The seed alone decides the sequence of random numbers, so a graph that fails can be built
    // again. The agent is held by reference and must outlive this object, and a RootScope must be
    // open in it, because the builders add scoped roots. Without the symbols made below, the first
    // symbol nodes would fill the pinned places and the symbol count in verify would be off.
    RandomHeap(Agent& agent, uint32_t seed, bool collect_every_step)
        : agent_(agent), rng_(seed), collect_every_step_(collect_every_step) {
        // The well-known symbols, which every collection keeps.
        for (uint32_t i = 0; i < kWellKnownSymbolCount; ++i) Symbol::create(agent_, Value::empty());
        // One realm, whose global object is an object node from time to time.
        agent_.heap.realms.push(RealmRecord{});
    }

    // Makes one item; its edges go to rooted nodes only, so that the builder
    // can read them back after a collection.
    void step() {
        // The draws below are made one after another: 1 step in 7 makes an environment, a quarter
        // of the rest an exotic item, half of what then remains an object kind, and the others a
        // simple item. That is 4, 6, 9 and 9 out of 28.
        Node n;
        Value v;
        if (rng_() % 7 == 0) return make_environment();
        if (rng_() % 4 == 0) return make_exotic();
        if (rng_() % 2 == 0) return make_object_kind();
        switch (rng_() % 6) {
            case 0:
                n.tag = Tag::String;
                // The running number keeps the texts apart. Two nodes with one text would share a
                // single interned string, and the count of strings would fall short of the model.
                n.text =
                    "heap-text-" + std::to_string(next_id_++) + "-" + std::string(rng_() % 20, 'z');
                v = String::from_str(agent_, n.text);
                break;
            case 1:
                n.tag = Tag::Number;
                // The added 0.1 makes a fraction, which needs an item in the number vector.
                n.number = double(next_id_++) + 0.1;
                v = Number::from_f64(agent_, n.number);
                break;
            case 2:
                n.tag = Tag::BigInt;
                // Starting at 2^60 the value is too large for the small form, so it gets the tag
                // BigInt that check expects.
                n.bigint = (int64_t(1) << 60) + next_id_++;
                v = BigInt::from_i64(agent_, n.bigint);
                break;
            case 3: {
                n.tag = Tag::Symbol;
                // The pick may give -1, and the symbol is then made without a description; both
                // forms are checked later.
                n.description = pick(Tag::String);
                v = Symbol::create(agent_,
                                   n.description < 0 ? Value::empty() : value_of(n.description));
                break;
            }
            case 4: {
                n.tag = Tag::Map;
                MapIndex map = map_create(agent_);
                // Marks the keys already in this Map. Setting the same key again would replace the
                // value in the Map, while the model would list two entries.
                std::vector<bool> used(nodes_.size());
                for (int e = int(rng_() % 5); e > 0; --e) {
                    int key = pick(Tag::Empty);
                    int value = pick(Tag::Empty);
                    // An entry is skipped when a pick came back empty, so a Map may hold fewer
                    // entries than the 0 to 4 drawn, or none.
                    if (key < 0 || value < 0 || used[size_t(key)]) continue;
                    used[size_t(key)] = true;
                    n.entries.emplace_back(key, value);
                    map_set_entry(agent_, map, value_of(key), value_of(value));
                }
                v = Value::heap(Tag::Map, map.one_based);
                break;
            }
            default: {
                n.tag = Tag::Error;
                n.message = pick(Tag::String);
                n.cause = pick(Tag::Empty);
                // Fields without a node keep the record's default, which check expects to be
                // Empty.
                ErrorHeapData e;
                if (n.message >= 0) e.message = value_of(n.message);
                if (n.cause >= 0) e.cause = value_of(n.cause);
                v = create_error(agent_, e);
                break;
            }
        }
        // The new item has no root up to this point. That is sound because keep is the first place
        // in which a collection can run.
        keep(n, v);
    }

    // Objects, functions, arrays and promises.
    void make_object_kind() {
        Node n;
        Value v;
        // Cases 5 to 8 hand over to builders that call keep themselves, so they return at once and
        // must not reach the keep at the end.
        switch (rng_() % 9) {
            case 5:
                return make_weak_map();
            case 6:
                return make_registry();
            case 7:
                return make_set();
            case 8:
                return make_weak_member();
            case 0: {
                n.tag = Tag::Object;
                n.proto = pick(Tag::Object);
                // The index o is used while the properties are added. It stays right because no
                // collection can run before keep.
                uint32_t o =
                    create_empty_object(agent_, n.proto < 0 ? kNoObject : value_of(n.proto));
                std::vector<bool> used(nodes_.size());
                for (int p = int(rng_() % 24); p > 0; --p) {
                    // One time in three the property gets a small key without a node, and the same
                    // happens when the pick finds nothing. Otherwise three picks in four ask for a
                    // string and one for a symbol.
                    int key = rng_() % 3 ? pick(rng_() % 4 ? Tag::String : Tag::Symbol) : -1;
                    bool accessor = rng_() % 5 == 0;
                    int value = pick(accessor ? Tag::BuiltinFunction : Tag::Empty);
                    // A key used twice would change a property instead of adding one and put the
                    // object's key count out of step with the model. Small keys are free of this,
                    // since they are named after their position.
                    if (value < 0 || (key >= 0 && used[size_t(key)])) continue;
                    if (key >= 0) used[size_t(key)] = true;
                    PropertyKey k = property_key(key, n.props.size());
                    n.props.push_back({key, value, accessor ? 1 : 0});
                    ElementDescriptor d;
                    Value slot = value_of(value);
                    if (accessor) {
                        // For an accessor the function goes into the descriptor as getter and the
                        // value slot stays empty. The collector therefore has to follow the
                        // descriptor, because the function is not stored in the values.
                        d = ElementDescriptor{12, slot, Value::empty()};
                        slot = Value::empty();
                    }
                    EXPECT_TRUE(
                        PropertyStorage::push(agent_, o, OrdinaryObject::value_of(o), k, slot, d));
                }
                v = OrdinaryObject::value_of(o);
                break;
            }
            case 1: {
                n.tag = Tag::BuiltinFunction;
                n.message = pick(Tag::String);
                BuiltinFunctionRecord f;
                // Realm 1 is the one pushed in the constructor; indexes start at 1.
                f.realm = 1;
                if (n.message >= 0) f.name = value_of(n.message);
                v = Value::heap(Tag::BuiltinFunction,
                                agent_.heap.functions.builtin.push(f).one_based);
                break;
            }
            case 2: {
                n.tag = Tag::BoundFunction;
                n.target = pick(Tag::BuiltinFunction);
                // Without a target there is no bound function to make. Nothing has been pushed
                // yet, so the step simply ends without a node.
                if (n.target < 0) return;
                n.held = pick(Tag::Empty);
                BoundFunctionRecord f;
                f.target = value_of(n.target);
                if (n.held >= 0) f.bound_this = value_of(n.held);
                // Model and record grow together in the same branch, so argument k of the record
                // belongs to items[k] even when some picks fail.
                for (int k = int(rng_() % 4); k > 0; --k)
                    if (int a = pick(Tag::Empty); a >= 0) {
                        n.items.push_back(a);
                        f.bound_arguments.push_back(value_of(a));
                    }
                v = Value::heap(Tag::BoundFunction,
                                agent_.heap.functions.bound.push(std::move(f)).one_based);
                break;
            }
            case 3: {
                n.tag = Tag::Array;
                std::vector<Value> elements;
                for (int k = int(rng_() % 40); k > 0; --k)
                    if (int e = pick(Tag::Empty); e >= 0) {
                        n.items.push_back(e);
                        elements.push_back(value_of(e));
                    }
                ElementsVector storage{uint32_t(elements.size()), 1,
                                       smallest_class(uint32_t(elements.size())), 1};
                // An array without elements pushes no storage and keeps the values set above.
                // Otherwise the elements are stored first and the array gets the index of that
                // storage.
                if (!elements.empty()) {
                    auto index =
                        agent_.heap.elements.push_values(storage.cls, elements, std::nullopt);
                    ASSERT_TRUE(index);
                    storage.index = *index;
                }
                v = Array::value_of(Array::allocate(agent_, storage, 0));
                break;
            }
            default: {
                n.tag = Tag::Promise;
                uint32_t p = Promise::create(agent_);
                if (rng_() % 2) {
                    n.held = pick(Tag::Empty);
                    // The promise made above then stays in the heap without a node. It is garbage
                    // that the next collection must free, so the model needs no entry for it.
                    if (n.held < 0) return;
                    // The state and the result are written directly, so no job has to run to
                    // settle the promise.
                    PromiseRecord& record = Promise::record(agent_, p);
                    record.state = PromiseState::Fulfilled;
                    record.result = value_of(n.held);
                } else {
                    for (int k = int(rng_() % 3); k > 0; --k)
                        if (int f = pick(Tag::BuiltinFunction); f >= 0) {
                            n.items.push_back(f);
                            // Each reaction gets a promise of its own that is not a node. verify
                            // makes up for these by adding the number of reactions to the number
                            // of promises.
                            uint32_t capability = Promise::create(agent_);
                            uint32_t r = create_promise_reaction(
                                agent_, PromiseReactionRecord{
                                            PromiseCapabilityRecord{capability, false},
                                            PromiseReactionHandler::of_function(value_of(f)),
                                            PromiseReactionType::Fulfill});
                            Promise::record(agent_, p).fulfill_reactions.append(r);
                        }
                }
                v = Promise::value_of(p);
                break;
            }
        }
        // One object in eight becomes the realm's global object, which acts as a root. Its node
        // number is the present size of nodes_, because keep appends the node next; this has to
        // come before that call. The object it replaces loses this root and may die.
        if (n.tag == Tag::Object && rng_() % 8 == 0) {
            realm_global_ = int(nodes_.size());
            agent_.heap.realms[RealmIndex{1}].global_object = v;
        }
        keep(n, v);
    }

    // The exotic kinds, the function kinds with records of their own and the
    // generators. Each may have a backing object (`backing`); what else it
    // holds is in `held` and `target` (one node each), `items` (a suspended
    // frame's stack) and `entries` (an async generator's requests: value and
    // promise). ArrayBuffers keep their byte length in `number`.
    void make_exotic() {
        // Builds one of 16 cases, two of which lead to views on an ArrayBuffer. The branches that
        // need a partner return before they push a record, so no half-made item is left behind.
        Node n;
        n.backing = rng_() % 3 == 0 ? pick(Tag::Object) : -1;
        // Records store the backing object as a bare index, with 0 for none. The index is read now
        // and stays right until keep, as no collection runs in between.
        const uint32_t backing = n.backing < 0 ? 0 : value_of(n.backing).heap_index();
        Heap& h = agent_.heap;
        ExoticVectors& x = h.exotics;
        // Gives the node's present value, or the value that stands for none in the field at hand.
        // Since that differs from field to field, check_exotic has to name the same one for each.
        auto node_or = [&](int id, Value otherwise) { return id < 0 ? otherwise : value_of(id); };
        uint32_t index = 0;
        switch (rng_() % 16) {
            case 0: {
                n.tag = Tag::PrimitiveObject;
                static constexpr Tag kPrimitives[] = {Tag::String, Tag::Number, Tag::BigInt,
                                                      Tag::Symbol};
                // The kind is drawn first, so the wrapped value may be any of four heap kinds; if
                // none is found, the record holds the boolean true.
                n.held = pick(kPrimitives[rng_() % 4]);
                index =
                    x.primitive_objects
                        .push(PrimitiveObjectRecord{node_or(n.held, Value::boolean(true)), backing})
                        .one_based;
                break;
            }
            case 1:
                n.tag = Tag::Date;
                index = x.dates.push(DateRecord{double(next_id_++), backing}).one_based;
                break;
            case 2:
                n.tag = Tag::RegExp;
                index = x.regexps.push(RegExpRecord{uint32_t(next_id_++), backing}).one_based;
                break;
            case 3: {
                n.tag = Tag::ArrayBuffer;
                n.number = double(rng_() % 24);
                ArrayBufferRecord r;
                r.backing_object = backing;
                // The number gives the fill byte too, cut to 8 bits. Lengths run from 0 to 23, so
                // empty buffers occur.
                r.data = std::vector<uint8_t>(size_t(n.number), uint8_t(next_id_++));
                r.byte_length = uint32_t(n.number);
                index = x.array_buffers.push(std::move(r)).one_based;
                break;
            }
            case 4:
            case 5: {
                n.target = pick(Tag::ArrayBuffer);
                // A view cannot exist without a buffer, so the step is given up.
                if (n.target < 0) return;
                const uint32_t buffer = value_of(n.target).heap_index();
                if (rng_() % 2) {
                    n.tag = Tag::DataView;
                    index = x.data_views.push(DataViewRecord{buffer, backing, 0, 0}).one_based;
                } else {
                    n.tag = Tag::Uint8Array;
                    index =
                        x.typed_arrays.push(TypedArrayRecord{buffer, backing, 0, 0, 0}).one_based;
                }
                break;
            }
            case 6: {
                n.tag = Tag::ArrayIterator;
                // The iterator runs over an array or an object, or over nothing, in which case the
                // field is Empty.
                n.held = pick(rng_() % 2 ? Tag::Array : Tag::Object);
                ArrayIteratorRecord r;
                r.object = node_or(n.held, Value::empty());
                r.backing_object = backing;
                index = x.array_iterators.push(r).one_based;
                break;
            }
            case 7: {
                // Set and Map iterators over a Set or Map node (`target`) or
                // none; embedder objects and RegExp string iterators hold
                // only their backing object.
                static constexpr Tag kBacked[] = {Tag::SetIterator, Tag::MapIterator,
                                                  Tag::RegExpStringIterator, Tag::EmbedderObject};
                n.tag = kBacked[rng_() % 4];
                if (n.tag == Tag::SetIterator) {
                    n.target = pick(Tag::Set);
                    const uint32_t set = n.target < 0 ? 0 : value_of(n.target).heap_index();
                    index = x.set_iterators.push(SetIteratorRecord{backing, set, 0, 1}).one_based;
                } else if (n.tag == Tag::MapIterator) {
                    n.target = pick(Tag::Map);
                    const uint32_t map = n.target < 0 ? 0 : value_of(n.target).heap_index();
                    index = x.map_iterators.push(MapIteratorRecord{backing, map, 0, 0}).one_based;
                } else if (n.tag == Tag::RegExpStringIterator) {
                    index = x.regexp_string_iterators
                                .push(RegExpStringIteratorRecord{.backing_object = backing})
                                .one_based;
                } else {
                    index = x.embedder_objects.push(BackedRecord{backing}).one_based;
                }
                break;
            }
            case 8: {
                n.tag = Tag::StringIterator;
                n.held = pick(Tag::String);
                if (n.held < 0) return;
                StringIteratorRecord r;
                r.data = StringIteratorData{value_of(n.held), 0};
                r.backing_object = backing;
                index = x.string_iterators.push(r).one_based;
                break;
            }
            case 9: {
                n.tag = Tag::Proxy;
                // A proxy record has no backing object, so the one drawn above is dropped from the
                // model; otherwise the last check in check_exotic would look for it.
                n.backing = -1;
                n.target = pick(Tag::Object);
                // The handler may itself be a proxy, which gives chains of proxies for the
                // collector to follow.
                n.held = pick(rng_() % 2 ? Tag::Object : Tag::Proxy);
                if (n.target < 0 || n.held < 0) return;
                index = x.proxies
                            .push(ProxyRecord{ProxyState::Live, false, value_of(n.target),
                                              value_of(n.held)})
                            .one_based;
                break;
            }
            case 10: {
                n.tag = Tag::ECMAScriptFunction;
                n.held = pick(Tag::Object);
                n.message = pick(Tag::String);
                ECMAScriptFunctionRecord f;
                f.home_object = node_or(n.held, Value::empty());
                f.name = node_or(n.message, Value::empty());
                f.realm = 1;
                f.backing_object = backing;
                index = h.functions.ecmascript.push(f).one_based;
                break;
            }
            case 11: {
                n.tag = Tag::BuiltinPromiseResolvingFunction;
                n.target = pick(Tag::Promise);
                if (n.target < 0) return;
                PromiseResolvingFunctionRecord f;
                f.promise = value_of(n.target).heap_index();
                f.backing_object = backing;
                index = h.functions.resolving.push(f).one_based;
                break;
            }
            case 12: {
                n.tag = Tag::BuiltinConstructorFunction;
                n.message = pick(Tag::String);
                n.held = pick(Tag::Object);
                BuiltinConstructorFunctionRecord f;
                // A missing class name is the empty string and not Empty, unlike the prototype in
                // the next line.
                f.class_name = node_or(n.message, Value::empty_string());
                f.prototype = node_or(n.held, Value::empty());
                f.realm = 1;
                f.backing_object = backing;
                index = h.functions.constructors.push(f).one_based;
                break;
            }
            case 13: {
                n.tag = Tag::BuiltinPromiseFinallyFunction;
                // Both fields accept any kind of node, and undefined stands for none.
                n.held = pick(Tag::Empty);
                n.target = pick(Tag::Empty);
                PromiseFinallyFunctionRecord f;
                f.kind = kFinallyCatch;
                f.first = node_or(n.held, Value::undefined());
                f.second = node_or(n.target, Value::undefined());
                f.backing_object = backing;
                index = h.functions.finally_functions.push(f).one_based;
                break;
            }
            case 14: {
                n.tag = Tag::Generator;
                GeneratorRecord g;
                g.backing_object = backing;
                g.state = uint32_t(GeneratorState::Completed);
                // Two thirds of the generators are suspended and own a stack and a context. The
                // others are completed, and their node keeps items empty and target at -1, which
                // check_exotic relies on.
                if (rng_() % 3) {
                    g.state = uint32_t(GeneratorState::SuspendedYield);
                    g.vm = suspended_frame(n);
                    g.context = context_of(n);
                }
                index = h.generators.generators.push(std::move(g)).one_based;
                break;
            }
            default: {
                n.tag = Tag::AsyncGenerator;
                AsyncGeneratorRecord g;
                g.backing_object = backing;
                g.realm = 1;
                g.state = uint8_t(AsyncGeneratorState::SuspendedYield);
                // Up to two requests. A request needs both a value and a promise; if one is
                // missing it is left out of the record and the model alike.
                for (int k = int(rng_() % 3); k > 0; --k) {
                    int value = pick(Tag::Empty);
                    int promise = pick(Tag::Promise);
                    if (value < 0 || promise < 0) continue;
                    n.entries.emplace_back(value, promise);
                    g.queue.push_back(AsyncGeneratorRequest{AsyncGeneratorCompletion::Normal,
                                                            value_of(value),
                                                            value_of(promise).heap_index(), 1});
                }
                // Here the state is SuspendedYield in either case, so whether there is a frame is
                // told by the vm pointer and not by the state.
                if (rng_() % 2) {
                    g.vm = suspended_frame(n);
                    g.context = context_of(n);
                }
                index = h.generators.async_generators.push(std::move(g)).one_based;
                break;
            }
        }
        keep(n, Value::heap(n.tag, index));
    }

    // A suspended frame whose stack holds any nodes (`items`), and the
    // context that runs it, whose function is a script function node
    // (`target`) or none.
    SuspendedVm suspended_frame(Node& n) {
        // The frame's stack has its own storage outside the heap vectors, so its handles stay
        // right only if the collector reaches into it.
        auto vm = std::make_unique<SuspendedVmState>();
        for (int k = int(rng_() % 6); k > 0; --k)
            if (int e = pick(Tag::Empty); e >= 0) {
                n.items.push_back(e);
                vm->stack.push_back(value_of(e));
            }
        return vm;
    }
    // Sets target in the node as a side effect. When no function is picked, the context keeps its
    // default function value.
    ExecutionContext context_of(Node& n) {
        ExecutionContext c;
        c.realm = 1;
        n.target = pick(Tag::ECMAScriptFunction);
        if (n.target >= 0) c.function = value_of(n.target);
        return c;
    }

    // A key for a weak table: a rooted object or symbol, or now and then a
    // new object that nothing else holds (its node has no root), so that
    // weakly held items die often.
    std::pair<int, Value> weak_key() {
        // The value is returned together with the number, because a node made here has no root and
        // value_of would panic on it. The pair has to be used before the next collection. The node
        // is appended to nodes_ at once, so a caller's table sized by nodes_ has to be enlarged
        // after this call.
        if (rng_() % 3 == 0) {
            Node n;
            n.tag = Tag::Object;
            Value v = OrdinaryObject::value_of(create_empty_object(agent_, kNoObject));
            nodes_.push_back(n);
            return {int(nodes_.size()) - 1, v};
        }
        int id = pick(rng_() % 3 ? Tag::Object : Tag::Symbol);
        return {id, id < 0 ? Value::empty() : value_of(id)};
    }

    // Keys are objects and symbols; values any node, often objects, so that
    // keys are reached through other entries' values.
    void make_weak_map() {
        Node n;
        n.tag = Tag::WeakMap;
        WeakMapHeapData data;
        std::vector<bool> used(nodes_.size());
        for (int e = int(rng_() % 6); e > 0; --e) {
            // The value comes from the rooted nodes, while the key may be an object that dies.
            // Half of the values are objects, which can be keys of other entries, so reaching one
            // key can bring further ones to life.
            int value = pick(rng_() % 2 ? Tag::Object : Tag::Empty);
            auto [key, key_value] = weak_key();
            // weak_key may have added a node, and its number would lie past the end of the table.
            used.resize(nodes_.size());
            if (key < 0 || value < 0 || used[size_t(key)]) continue;
            used[size_t(key)] = true;
            n.entries.emplace_back(key, value);
            // Keys are objects or symbols here, so the conversion to a weak key gives a result
            // that can be read directly.
            data.entries.emplace(*WeakKey::from_value(key_value), value_of(value));
        }
        keep(n, Value::heap(Tag::WeakMap,
                            agent_.heap.exotics.weak_maps.push(std::move(data)).one_based));
    }

    // A Set of any nodes (`items`).
    void make_set() {
        Node n;
        n.tag = Tag::Set;
        SetIndex set = set_create(agent_);
        std::vector<bool> used(nodes_.size());
        for (int e = int(rng_() % 6); e > 0; --e) {
            int value = pick(Tag::Empty);
            // The Set ignores a value it already has, so a repeated one would make items longer
            // than the stored list.
            if (value < 0 || used[size_t(value)]) continue;
            used[size_t(value)] = true;
            n.items.push_back(value);
            set_add(agent_, set, value_of(value));
        }
        keep(n, Value::heap(Tag::Set, set.one_based));
    }

    // A WeakSet of objects and symbols (`items`), or a WeakRef to one
    // (`target`), kept (`held` 1) or not.
    void make_weak_member() {
        Node n;
        if (rng_() % 2) {
            n.tag = Tag::WeakRef;
            Value target;
            // Takes the handle along with the node number, since a target made just now cannot be
            // read back from a root.
            std::tie(n.target, target) = weak_key();
            if (n.target < 0) return;
            WeakRefHeapData data;
            data.target = *WeakKey::from_value(target);
            data.kept = uint8_t(rng_() % 2);
            // Stores the flag in the node as 0 or 1, so that check can tell a strong target from a
            // weak one.
            n.held = data.kept;
            return keep(
                n, Value::heap(Tag::WeakRef, agent_.heap.exotics.weak_refs.push(data).one_based));
        }
        n.tag = Tag::WeakSet;
        WeakSetHeapData data;
        std::vector<bool> used(nodes_.size());
        for (int e = int(rng_() % 6); e > 0; --e) {
            auto [member, member_value] = weak_key();
            used.resize(nodes_.size());
            if (member < 0 || used[size_t(member)]) continue;
            used[size_t(member)] = true;
            // Members are noted even if nothing else holds them. Whether they should still be in
            // the set is decided later from what was reached.
            n.items.push_back(member);
            data.entries.insert(*WeakKey::from_value(member_value));
        }
        keep(n, Value::heap(Tag::WeakSet,
                            agent_.heap.exotics.weak_sets.push(std::move(data)).one_based));
    }

    // Targets are objects and symbols; held values integers, so that the
    // ones of dead targets can be told apart.
    void make_registry() {
        Node n;
        n.tag = Tag::FinalizationRegistry;
        FinalizationRegistryHeapData data;
        data.realm = 1;
        std::vector<bool> used(nodes_.size());
        for (int e = int(rng_() % 6); e > 0; --e) {
            auto [target, target_value] = weak_key();
            used.resize(nodes_.size());
            if (target < 0 || used[size_t(target)]) continue;
            used[size_t(target)] = true;
            // The held integer comes from the running counter, so no two targets share one, and
            // the values that turn up as cleared name exactly the targets that died.
            int held = int(next_id_++);
            n.entries.emplace_back(target, held);
            data.targets.emplace(*WeakKey::from_value(target_value), Value::integer(held));
        }
        keep(n, Value::heap(
                    Tag::FinalizationRegistry,
                    agent_.heap.exotics.finalization_registries.push(std::move(data)).one_based));
    }

    // A small key is made from the property's position: the third property without a node is "k2"
    // if it is the third property of the object. check can build the same key again from the
    // position alone. String nodes go through from_string, symbols are used as they are.
    PropertyKey property_key(int key, size_t k) {
        if (key < 0) return PropertyKey{Value::small_string("k" + std::to_string(k))};
        return nodes_[size_t(key)].tag == Tag::Symbol ? PropertyKey{value_of(key)}
                                                      : PropertyKey::from_string(value_of(key));
    }

    // Records the node and roots it, or leaves it as garbage.
    void keep(const Node& n, Value v) {
        // The node's number is its position in nodes_, which only grows, so numbers stay valid for
        // the whole run even for dead nodes.
        nodes_.push_back(n);
        int id = int(nodes_.size()) - 1;
        // A quarter gets a global root, a quarter a scoped one, and half gets none. A node without
        // a root can no longer be picked, so as a rule it is garbage from the start.
        switch (rng_() % 4) {
            case 0:
                globals_[id] = GlobalValue::make(agent_, v);
                break;
            case 1:
                scoped_.emplace_back(id, ScopedValue::scope(agent_, v));
                break;
            default:
                break;  // garbage unless something else refers to it
        }
        // Now and then a global root is released.
        if (!globals_.empty() && rng_() % 6 == 0) {
            // The map's iterators move one step at a time, hence the advance. The node just added
            // may itself be chosen.
            auto it = globals_.begin();
            std::advance(it, rng_() % globals_.size());
            // The root is released in the agent before the entry goes; erasing the entry alone is
            // not relied on to do so. Other roots or records may still reach the node, and verify
            // finds that out by itself.
            it->second.take(agent_);
            globals_.erase(it);
        }
        // Runs last, when the model and the roots are complete, since collect compares them at
        // once.
        if (collect_every_step_) collect();
    }

    void make_environment() {
        if (rng_() % 6 == 0) return make_private_environment();
        Node n;
        n.tag = Tag::Undefined;
        // Kinds 1 to 5 are drawn by number: declarative, function, global, module and object, the
        // order in which verify counts them.
        n.env_kind = EnvironmentKind(1 + rng_() % 5);
        // Links to an environment that is rooted now, two times in three if there is one, which
        // builds chains of several levels.
        if (!envs_.empty() && rng_() % 3 != 0) n.outer = envs_[rng_() % envs_.size()].first;
        EnvironmentIndex outer = n.outer < 0 ? EnvironmentIndex::none() : env_of(n.outer);
        EnvironmentIndex made;
        Heap& h = agent_.heap;
        switch (n.env_kind) {
            case EnvironmentKind::Function: {
                FunctionEnvironmentRecord record;
                // The outer link and the bindings live in the declarative record that the function
                // record owns, so the check for functions goes on into that record.
                record.declarative = push_declarative_environment(agent_, outer);
                add_bindings(n, record.declarative);
                n.held = pick(Tag::Empty);
                if (n.held >= 0) record.this_value = value_of(n.held);
                made = EnvironmentIndex::function(
                    h.environments.function.push(std::move(record)).one_based);
                break;
            }
            case EnvironmentKind::Global: {
                GlobalEnvironmentRecord record;
                record.declarative = push_declarative_environment(agent_, outer);
                add_bindings(n, record.declarative);
                // Each global record also gets an object record of its own, without an outer link.
                // It has no node, and verify adds one object record per global environment.
                record.object_record = push_object_environment(agent_, Value::empty(), false,
                                                               EnvironmentIndex::none());
                n.held = pick(Tag::Empty);
                if (n.held >= 0) record.global_this = value_of(n.held);
                made = EnvironmentIndex::global(
                    h.environments.global.push(std::move(record)).one_based);
                break;
            }
            case EnvironmentKind::Module: {
                made = EnvironmentIndex::module(push_module_environment(agent_, outer));
                // The bindings are added after the module record exists, through the declarative
                // record that it names.
                add_bindings(n, module_record(agent_, made.index).declarative);
                std::vector<int> modules;
                // The modules to import from are those rooted before this one. The new module is
                // not in the list yet, so imports lead to older nodes and never round in a circle,
                // which the recursive check depends on.
                for (auto& [eid, slot] : envs_)
                    if (nodes_[size_t(eid)].env_kind == EnvironmentKind::Module)
                        modules.push_back(eid);
                std::vector<bool> used(nodes_.size());
                for (int k = int(rng_() % 8); k > 0 && !modules.empty(); --k) {
                    int local = rng_() % 2 ? pick(Tag::String) : -1;
                    int target = modules[rng_() % modules.size()];
                    int target_name = rng_() % 2 ? pick(Tag::String) : -1;
                    // One local name can be imported once per module; a second import under that
                    // name would not be a new entry.
                    if (local >= 0 && used[size_t(local)]) continue;
                    if (local >= 0) used[size_t(local)] = true;
                    // Without a node the local name is made from the number of imports so far,
                    // such as "v0" for the first, so it cannot clash and can be made again in the
                    // check.
                    Value local_value = local >= 0 ? value_of(local) : var_name(n.imports.size());
                    Value target_value =
                        target_name >= 0 ? value_of(target_name) : Value::small_string("t");
                    n.imports.push_back({local, target, target_name});
                    ModuleEnvironment::create_import_binding(agent_, made.index, local_value,
                                                             env_of(target).index, target_value);
                }
                break;
            }
            case EnvironmentKind::Object: {
                n.held = pick(Tag::Empty);
                // The new record holds the outer link directly, as there is no declarative record
                // behind an object environment.
                made = EnvironmentIndex::object(
                    push_object_environment(agent_, n.held < 0 ? Value::empty() : value_of(n.held),
                                            rng_() % 2 != 0, outer));
                break;
            }
            default:
                made = EnvironmentIndex::declarative(push_declarative_environment(agent_, outer));
                add_bindings(n, made.index);
                break;
        }
        nodes_.push_back(n);
        // Environments are rooted by a slot number in the scoped roots and not by a handle,
        // because a collection rewrites the entry in place.
        envs_.emplace_back(int(nodes_.size()) - 1, scope_environment(agent_, made));
        // Now and then an environment root is emptied; outer links may still
        // keep the environment alive.
        if (rng_() % 3 == 0) {
            // The slot is overwritten with an empty entry and not removed, so the slot numbers of
            // the other environments stay right. The victim may be the environment made just now.
            size_t victim = rng_() % envs_.size();
            (*agent_.scoped_roots.borrow_mut())[envs_[victim].second] = RootEntry{};
            envs_.erase(envs_.begin() + ptrdiff_t(victim));
        }
        if (collect_every_step_) collect();
    }

    void make_private_environment() {
        Node n;
        n.tag = Tag::Undefined;
        n.private_env = true;
        uint32_t outer = 0;
        if (!privates_.empty() && rng_() % 3 != 0) {
            // The outer environment's index has to be read from its root, because collections may
            // have moved it since it was made.
            n.outer = privates_[rng_() % privates_.size()].first;
            outer = private_of(n.outer);
        }
        uint32_t env = push_private_environment(agent_, outer);
        for (int k = int(rng_() % 5); k > 0; --k) {
            // A name may be picked twice; the names are a plain list, and model and record take it
            // twice in the same order.
            int name = pick(Tag::Symbol);
            if (name < 0) continue;
            n.names.push_back(name);
            agent_.heap.environments.private_environments[HeapIndex<PrivateEnvironmentKind>{env}]
                .names.push_back(value_of(name));
        }
        nodes_.push_back(n);
        // The outer environment was looked up before this borrow, since private_of borrows the
        // same list. The new entry's slot is the size of the list before the push.
        auto roots = agent_.scoped_roots.borrow_mut();
        uint32_t slot = uint32_t(roots->size());
        roots.push(RootEntry{kRootPrivateEnvironment, {0, 0, 0}, env});
        privates_.emplace_back(int(nodes_.size()) - 1, slot);
        // Emptied in place like the other environments. No collection runs in this method even
        // when one is due after each kept node; the next kept node brings it.
        if (rng_() % 3 == 0) {
            size_t victim = rng_() % privates_.size();
            (*roots)[privates_[victim].second] = RootEntry{};
            privates_.erase(privates_.begin() + ptrdiff_t(victim));
        }
    }

    // Reads the index from the root entry, the place that the collector updates. Asking for an
    // environment without a root is a mistake in the test itself, so it panics instead of
    // reporting a failed check.
    uint32_t private_of(int id) {
        for (auto& [pid, slot] : privates_)
            if (pid == id) return (*agent_.scoped_roots.borrow())[slot].index;
        panic("test private environment is not rooted");
    }

    // The letter differs from the "k" of properties and the "b" of bindings, and the position in
    // the list makes the name unique within one module.
    static Value var_name(size_t k) { return Value::small_string("v" + std::to_string(k)); }

    // The key of `table` that names the expected name: a string node, or the
    // small name `small`.
    template <class Table>
    std::optional<Value> find_name(const Table& table, int node, Value small) {
        // Goes through the whole table and compares texts, because the model does not know the
        // name's present index, and a lookup by key needs exactly that.
        for (const auto& entry : table) {
            BindingKey key;
            // The table's key is the name's 8 bytes as a number; they are copied back into a key
            // to get the name out.
            std::memcpy(key.bytes, &entry.first, 8);
            Value name = key.name();
            // A small name has no heap item and can be compared as a handle; a string node is
            // compared by its text.
            if (node < 0 ? name.same_handle(small)
                         : name.tag() == Tag::String &&
                               text_of(agent_, name) == nodes_[size_t(node)].text)
                return name;
        }
        return std::nullopt;
    }

    void add_bindings(Node& n, uint32_t env) {
        // Guards against binding the same string node twice in one environment, which would not be
        // a second binding.
        std::vector<bool> used(nodes_.size());
        for (int b = int(rng_() % 20); b > 0; --b) {
            int name = rng_() % 2 ? pick(Tag::String) : -1;
            int value = pick(Tag::Empty);
            if (value < 0 || (name >= 0 && used[size_t(name)])) continue;
            if (name >= 0) used[size_t(name)] = true;
            // The number is the position among all bindings of the record, not among the small
            // names: a record with one string name first has "b1" as its first small name.
            Value name_value = name >= 0 ? value_of(name) : small_name(n.bindings.size());
            n.bindings.emplace_back(name, value);
            // A binding is made first and given its value after; the names and values are rooted
            // nodes or small strings, so they stay valid through both calls.
            DeclarativeEnvironment::create_mutable_binding(agent_, env, name_value, false);
            DeclarativeEnvironment::initialize_binding(agent_, env, name_value, value_of(value));
        }
    }

    // Also used by check_declarative, which makes the expected name again from the position.
    static Value small_name(size_t k) { return Value::small_string("b" + std::to_string(k)); }

    // As with private environments, the index is read from the root slot at the time of use.
    EnvironmentIndex env_of(int id) {
        for (auto& [eid, slot] : envs_)
            if (eid == id) return scoped_environment(agent_, slot);
        panic("test environment is not rooted");
    }

    // For fields in which Empty stands for none, such as the this value of a function environment.
    void check_held(int node, Value v, std::vector<bool>& reached) {
        if (node < 0)
            EXPECT_EQ(v.tag(), Tag::Empty);
        else
            check(node, v, reached);
    }

    void check_private(int id, uint32_t env, std::vector<bool>& reached) {
        // Marks the node for the counts in verify. There is no early return for an environment met
        // before; checking it again costs time but gives the same result, and the walk ends
        // because outer links lead to older nodes.
        reached[size_t(id)] = true;
        const Node& n = nodes_[size_t(id)];
        ASSERT_TRUE(n.private_env);
        Heap& h = agent_.heap;
        ASSERT_TRUE(
            h.environments.private_environments.contains(HeapIndex<PrivateEnvironmentKind>{env}));
        // A copy of the record, so the recursive checks below do not hold a reference into the
        // vector.
        PrivateEnvironmentRecord record =
            h.environments.private_environments[HeapIndex<PrivateEnvironmentKind>{env}];
        ASSERT_EQ(record.names.size(), n.names.size());
        // Names are compared in the order in which they were added.
        for (size_t k = 0; k < n.names.size(); ++k) check(n.names[k], record.names[k], reached);
        if (n.outer < 0)
            EXPECT_EQ(record.outer, 0u);
        else
            check_private(n.outer, record.outer, reached);
    }

    void check_environment(int id, EnvironmentIndex env, std::vector<bool>& reached) {
        const Node& n = nodes_[size_t(id)];
        // Has to hold before a record is read, because the index means something only in the
        // vector of its own kind.
        ASSERT_EQ(env.kind, n.env_kind);
        reached[size_t(id)] = true;
        Heap& h = agent_.heap;
        switch (env.kind) {
            case EnvironmentKind::Function: {
                // The index is tested before the access, so a bad one is reported as a failure
                // instead of reading past the vector.
                ASSERT_TRUE(h.environments.function.contains(
                    HeapIndex<FunctionEnvironmentKind>{env.index}));
                const FunctionEnvironmentRecord& record = function_record(agent_, env.index);
                check_held(n.held, record.this_value, reached);
                return check_declarative(n, record.declarative, reached);
            }
            case EnvironmentKind::Global: {
                ASSERT_TRUE(
                    h.environments.global.contains(HeapIndex<GlobalEnvironmentKind>{env.index}));
                GlobalEnvironmentRecord& record =
                    h.environments.global[HeapIndex<GlobalEnvironmentKind>{env.index}];
                check_held(n.held, record.global_this, reached);
                ASSERT_TRUE(h.environments.object.contains(
                    HeapIndex<ObjectEnvironmentKind>{record.object_record}));
                // This record was made without an outer link, and the collector must not have
                // invented one.
                EXPECT_TRUE(object_record(agent_, record.object_record).outer.is_none());
                return check_declarative(n, record.declarative, reached);
            }
            case EnvironmentKind::Module: {
                ASSERT_TRUE(
                    h.environments.module.contains(HeapIndex<ModuleEnvironmentKind>{env.index}));
                const ModuleEnvironmentRecord& record = module_record(agent_, env.index);
                ASSERT_EQ(record.imports.size(), n.imports.size());
                for (size_t k = 0; k < n.imports.size(); ++k) {
                    auto [local, target, target_name] = n.imports[k];
                    // Import tables are unordered and keyed by handle, so the entry is found by
                    // its name and not by position.
                    std::optional<Value> name = find_name(record.imports, local, var_name(k));
                    ASSERT_TRUE(name) << k;
                    if (local >= 0) check(local, *name, reached);
                    // Uses the stored name, so this is a lookup with the key as it is after the
                    // collection. It fails if the table kept entries under old handles.
                    ImportBindingTarget t = record.imports.at(BindingKey::of(*name).bits());
                    if (target_name >= 0)
                        check(target_name, t.name.name(), reached);
                    else
                        EXPECT_TRUE(t.name.name().same_handle(Value::small_string("t")));
                    // A module stays alive because another imports from it, even when its own root
                    // is gone, so it is walked and counted as reached from here.
                    check_environment(target, EnvironmentIndex::module(t.module_environment),
                                      reached);
                }
                return check_declarative(n, module_record(agent_, env.index).declarative, reached);
            }
            case EnvironmentKind::Object: {
                ASSERT_TRUE(
                    h.environments.object.contains(HeapIndex<ObjectEnvironmentKind>{env.index}));
                ObjectEnvironmentRecord record = object_record(agent_, env.index);
                check_held(n.held, record.binding_object, reached);
                // Object environments are the one kind here that keeps the outer link in its own
                // record; for the others check_declarative follows it.
                if (n.outer < 0)
                    EXPECT_TRUE(record.outer.is_none());
                else
                    check_environment(n.outer, record.outer, reached);
                return;
            }
            default:
                return check_declarative(n, env.index, reached);
        }
    }

    void check_declarative(const Node& n, uint32_t env, std::vector<bool>& reached) {
        ASSERT_TRUE(agent_.heap.environments.declarative.contains(
            HeapIndex<DeclarativeEnvironmentKind>{env}));
        // Bindings keep the order in which they were made, so binding b belongs to entry b of the
        // model. The copy lets the checks below recurse freely.
        std::vector<Binding> bindings = declarative_record(agent_, env).bindings;
        ASSERT_EQ(bindings.size(), n.bindings.size());
        for (size_t b = 0; b < bindings.size(); ++b) {
            Value name = bindings[b].name.name();
            if (n.bindings[b].first >= 0)
                check(n.bindings[b].first, name, reached);
            else
                EXPECT_TRUE(name.same_handle(small_name(b)));
            check(n.bindings[b].second, bindings[b].value, reached);
            // The list being right is not enough: a record with many bindings is searched through
            // its index, and that has to find the name under its new handle.
            EXPECT_TRUE(DeclarativeEnvironment::has_binding(agent_, env, name));
        }
        // Read from the record again after the recursive checks instead of through a reference
        // held across them.
        EnvironmentIndex outer = declarative_record(agent_, env).outer;
        if (n.outer < 0)
            EXPECT_TRUE(outer.is_none());
        else
            check_environment(n.outer, outer, reached);
    }

    // Collects and compares at once. If the collection does not finish, the ASSERT leaves before
    // verify runs against a heap in an unknown state.
    void collect() {
        ASSERT_EQ(collect_and_resize(agent_.gc()).outcome, CollectionOutcome::Collected);
        verify();
    }

    // The order matters. First everything the strong roots reach is checked and marked, then the
    // weak tables add what they keep alive, and only then are the counts taken, as they need the
    // final set of reached nodes. Equal counts show that nothing dead was left and nothing live
    // was lost. Last come the range checks over whole vectors, which also cover records that are
    // not nodes.
    void verify() {
        std::vector<bool> reached(nodes_.size());
        weak_seen_.clear();
        // The values noted in the last run are stale after a collection, so each run starts with
        // none.
        seen_.assign(nodes_.size(), Value::empty());
        for (auto& [id, g] : globals_) check(id, g.get(agent_), reached);
        for (auto& [id, s] : scoped_) check(id, s.get(agent_), reached);
        for (auto& [id, slot] : envs_)
            check_environment(id, scoped_environment(agent_, slot), reached);
        for (auto& [id, slot] : privates_) check_private(id, private_of(id), reached);
        // The realm holds its global object strongly, with or without another root.
        if (realm_global_ >= 0)
            check(realm_global_, agent_.heap.realms[RealmIndex{1}].global_object, reached);
        verify_weak(reached);
        // One counter per kind, at the place that slot() gives for the tag.
        size_t counts[36] = {};
        size_t reactions = 0;
        size_t env_counts[6] = {};  // by kind byte; 0: private
        for (size_t i = 0; i < nodes_.size(); ++i) {
            if (!reached[i]) continue;
            // Environments share one tag and are counted by kind instead; their total number of
            // declarative records is worked out below.
            const Node& n = nodes_[i];
            if (n.tag != Tag::Undefined)
                ++counts[slot(n.tag)];
            else
                ++env_counts[n.private_env ? 0 : uint8_t(n.env_kind)];
            // Promises without a result are the pending ones, with one reaction for each handler
            // in items.
            if (n.tag == Tag::Promise && n.held < 0) reactions += n.items.size();
        }
        // Function, global and module records own a declarative record,
        // global records an object record too.
        counts[6] = env_counts[1] + env_counts[2] + env_counts[3] + env_counts[4];
        // Object environments (kind 5) are left out of the sum above, as they own no declarative
        // record.
        Heap& h = agent_.heap;
        EXPECT_EQ(h.environments.function.size(), env_counts[2]);
        EXPECT_EQ(h.environments.global.size(), env_counts[3]);
        EXPECT_EQ(h.environments.module.size(), env_counts[4]);
        // One record for each object environment and one more for each global environment.
        EXPECT_EQ(h.environments.object.size(), env_counts[5] + env_counts[3]);
        EXPECT_EQ(h.environments.private_environments.size(), env_counts[0]);
        verify_environment_indexes();
        EXPECT_EQ(h.strings.size(), counts[0]);
        EXPECT_EQ(h.numbers.size(), counts[1]);
        EXPECT_EQ(h.bigints.size(), counts[2]);
        // The pinned symbols are not nodes, so they are added here.
        EXPECT_EQ(h.symbols.size(), counts[3] + kWellKnownSymbolCount);
        EXPECT_EQ(h.errors.size(), counts[4]);
        EXPECT_EQ(h.maps.size(), counts[5]);
        EXPECT_EQ(h.objects.size(), counts[7]);
        EXPECT_EQ(h.functions.builtin.size(), counts[8]);
        EXPECT_EQ(h.functions.bound.size(), counts[9]);
        EXPECT_EQ(h.arrays.size(), counts[10]);
        EXPECT_EQ(h.exotics.weak_maps.size(), counts[12]);
        EXPECT_EQ(h.exotics.finalization_registries.size(), counts[13]);
        EXPECT_EQ(h.sets.size(), counts[14]);
        EXPECT_EQ(h.exotics.weak_sets.size(), counts[15]);
        EXPECT_EQ(h.exotics.weak_refs.size(), counts[16]);
        const ExoticVectors& x = h.exotics;
        // The order has to follow slot(): entry 0 is compared with counter 17 and entry 18 with
        // counter 35. A kind added in one place needs the same position in the other.
        const size_t exotic_sizes[] = {x.primitive_objects.size(),
                                       x.dates.size(),
                                       x.regexps.size(),
                                       x.array_buffers.size(),
                                       x.data_views.size(),
                                       x.typed_arrays.size(),
                                       x.array_iterators.size(),
                                       x.set_iterators.size(),
                                       x.map_iterators.size(),
                                       x.string_iterators.size(),
                                       x.regexp_string_iterators.size(),
                                       x.proxies.size(),
                                       h.functions.ecmascript.size(),
                                       h.functions.resolving.size(),
                                       h.functions.constructors.size(),
                                       h.functions.finally_functions.size(),
                                       h.generators.generators.size(),
                                       h.generators.async_generators.size(),
                                       x.embedder_objects.size()};
        for (size_t k = 0; k < std::size(exotic_sizes); ++k)
            EXPECT_EQ(exotic_sizes[k], counts[17 + k]) << "slot " << 17 + k;
        verify_exotic_indexes();
        // A pending promise's reactions each carry a capability promise.
        EXPECT_EQ(h.promises.promises.size(), counts[11] + reactions);
        // Reactions belong to their promise, so those of dead promises must be gone.
        EXPECT_EQ(h.promises.reactions.size(), reactions);
        verify_object_indexes();
        EXPECT_EQ(h.environments.declarative.size(), counts[6]);
        // These loops go over the vectors and not over the nodes, so an index gone stale in any
        // survivor is seen, whatever path keeps it alive.
        for (const DeclarativeEnvironmentRecord& env : h.environments.declarative.items()) {
            for (const Binding& b : env.bindings) {
                in_range(b.name.name());
                in_range(b.value);
            }
            environment_in_range(env.outer);
        }
        for (uint32_t m = 1; m <= h.maps.size(); ++m) {
            MapRecord map = h.maps[MapIndex{m}];
            for (Value k : map.keys) in_range(k);
            for (Value v : map.values) in_range(v);
        }
        for (uint32_t i = 1; i <= h.sets.size(); ++i)
            for (Value v : h.sets[SetIndex{i}].values) in_range(v);
        for (const SymbolHeapData& s : h.symbols.items()) in_range(s.description);
        for (const ErrorHeapData& e : h.errors.items()) {
            in_range(e.message);
            in_range(e.cause);
        }
        // Every survivor is still interned under its text.
        for (uint32_t i = 1; i <= h.strings.size(); ++i) {
            // The text is copied first, because interning a text that is missing would add to the
            // vector being read. In that case the index would be a new one and not i, and the
            // check would fail.
            Text t = h.strings[StringIndex{i}].as_text();
            std::string text(reinterpret_cast<const char*>(t.data), t.length);
            EXPECT_EQ(String::from_str(agent_, text).heap_index(), i);
        }
    }

  private:
    // WeakMap values are reached once their keys are, which may reach
    // further keys; then every map holds exactly the entries of live keys,
    // and every registry the targets that live, the held values of the
    // others waiting in `cleared`.
    void verify_weak(std::vector<bool>& reached) {
        Heap& h = agent_.heap;
        // Entries already dealt with, as pairs of WeakMap node and entry number. Each is checked
        // once, so the loop has to end.
        std::set<std::pair<int, size_t>> done;
        // Repeats until a full pass finds no new entry. If one map holds k1 with value k2 and
        // another holds k2 with value x, x is reached only after k1 has led to k2, and the map
        // with k2 may already have been passed in that round.
        for (bool more = true; more;) {
            more = false;
            // Checking a value may meet further maps.
            for (size_t w = 0; w < weak_seen_.size(); ++w) {
                auto [id, map] = weak_seen_[w];
                if (nodes_[size_t(id)].tag != Tag::WeakMap) continue;
                const auto& entries = h.exotics.weak_maps[HeapIndex<WeakMapKind>{map}].entries;
                const Node& n = nodes_[size_t(id)];
                for (size_t e = 0; e < n.entries.size(); ++e) {
                    auto [key, value] = n.entries[e];
                    // An entry whose key is not reached yet is left for a later pass; if the key
                    // is never reached the entry is dead.
                    if (!reached[size_t(key)] || done.contains({id, e})) continue;
                    done.insert({id, e});
                    more = true;
                    // Looks the key up with the handle it was seen with in this run, so the map
                    // must be keyed by the new handle and not by the one from before the
                    // collection.
                    auto it = entries.find(*WeakKey::from_value(seen_[size_t(key)]));
                    ASSERT_NE(it, entries.end()) << "weak map node " << id << " entry " << e;
                    check(value, it->second, reached);
                }
            }
        }
        // From here on reached is final, since nothing below calls check, so live and dead members
        // can be told apart.
        for (auto [id, index] : weak_seen_) {
            const Node& n = nodes_[size_t(id)];
            if (n.tag == Tag::WeakSet) {
                const WeakSetHeapData& set = h.exotics.weak_sets[HeapIndex<WeakSetKind>{index}];
                size_t live = 0;
                for (int member : n.items) {
                    if (!reached[size_t(member)]) continue;
                    ++live;
                    EXPECT_TRUE(set.entries.contains(*WeakKey::from_value(seen_[size_t(member)])))
                        << id;
                }
                // Together with the lookups this excludes extra members: all live ones were found,
                // and there are no more than those.
                EXPECT_EQ(set.entries.size(), live) << id;
                for (WeakKey k : set.entries) in_range(k.to_value());
                continue;
            }
            if (n.tag == Tag::WeakRef) {
                WeakKey target = h.exotics.weak_refs[HeapIndex<WeakRefKind>{index}].target;
                if (!reached[size_t(n.target)]) {
                    // The reference to a dead target must be emptied. Left as it was, it would
                    // name whatever item has moved to that index.
                    EXPECT_TRUE(target.is_none()) << id;
                } else {
                    ASSERT_FALSE(target.is_none()) << id;
                    // A live target must be the very item that the strong walk met.
                    EXPECT_TRUE(target.to_value().same_handle(seen_[size_t(n.target)])) << id;
                }
                continue;
            }
            size_t live = 0;
            // Adds 1 for each entry whose key was reached. The value plays no part, as a dead key
            // takes the entry with it even if the value lives on.
            for (auto [key, value] : n.entries) live += reached[size_t(key)];
            if (n.tag == Tag::WeakMap) {
                EXPECT_EQ(h.exotics.weak_maps[HeapIndex<WeakMapKind>{index}].entries.size(), live)
                    << id;
                continue;
            }
            const FinalizationRegistryHeapData& r =
                h.exotics.finalization_registries[HeapIndex<FinalizationRegistryKind>{index}];
            EXPECT_EQ(r.targets.size(), live) << id;
            // Nothing takes the cleared values away during the test, so they add up over the
            // collections; the expected ones are those of all targets that have died so far. The
            // order in which they were cleared is left open.
            std::multiset<int64_t> cleared, expected;
            for (Value held : r.cleared) cleared.insert(held.signed_payload());
            for (auto [target, held] : n.entries) {
                if (!reached[size_t(target)]) {
                    expected.insert(held);
                    continue;
                }
                auto it = r.targets.find(*WeakKey::from_value(seen_[size_t(target)]));
                ASSERT_NE(it, r.targets.end()) << "registry node " << id;
                // The held value is compared as an integer, for in this table the second number of
                // an entry is not a node.
                EXPECT_EQ(it->second.signed_payload(), held);
            }
            EXPECT_EQ(cleared, expected) << id;
        }
        // Goes over the tables themselves, so keys of entries the model does not know would be
        // caught as well.
        for (const WeakMapHeapData& map : h.exotics.weak_maps.items())
            for (const auto& [key, value] : map.entries) {
                in_range(key.to_value());
                in_range(value);
            }
        for (const FinalizationRegistryHeapData& r : h.exotics.finalization_registries.items())
            for (const auto& [target, held] : r.targets) in_range(target.to_value());
    }

    // The switch covers the kinds by name and has no default. A kind byte outside of them, as from
    // a damaged record, falls through to the failure at the end.
    void environment_in_range(EnvironmentIndex env) {
        Heap& h = agent_.heap;
        switch (env.kind) {
            case EnvironmentKind::None:
                return;
            case EnvironmentKind::Declarative:
                EXPECT_TRUE(h.environments.declarative.contains(
                    HeapIndex<DeclarativeEnvironmentKind>{env.index}));
                return;
            case EnvironmentKind::Function:
                EXPECT_TRUE(h.environments.function.contains(
                    HeapIndex<FunctionEnvironmentKind>{env.index}));
                return;
            case EnvironmentKind::Global:
                EXPECT_TRUE(
                    h.environments.global.contains(HeapIndex<GlobalEnvironmentKind>{env.index}));
                return;
            case EnvironmentKind::Module:
                EXPECT_TRUE(
                    h.environments.module.contains(HeapIndex<ModuleEnvironmentKind>{env.index}));
                return;
            case EnvironmentKind::Object:
                EXPECT_TRUE(
                    h.environments.object.contains(HeapIndex<ObjectEnvironmentKind>{env.index}));
                return;
        }
        ADD_FAILURE() << "environment kind " << int(env.kind);
    }

    // For tables keyed by a name's 8 bytes; takes any such table, whatever its values are.
    void names_in_range(const auto& table) {
        for (const auto& entry : table) {
            BindingKey key;
            std::memcpy(key.bytes, &entry.first, 8);
            in_range(key.name());
        }
    }

    // Every index stored in an object, shape, element storage, function,
    // array or promise names a live item.
    void verify_object_indexes() {
        Heap& h = agent_.heap;
        for (const OrdinaryObject& o : h.objects.items()) {
            // Stops the method when the shape is out of range, because the next line reads that
            // shape.
            ASSERT_LE(shape_index(o.shape), h.shapes.size());
            const ObjectShapeRecord& s = h.shapes[o.shape];
            // An object without value slots has no storage, and its index then means nothing.
            if (!is_empty_class(s.values_class)) {
                EXPECT_LE(o.values, h.elements.values(s.values_class).slots.count());
                // The object's one-based index is worked out from its place in the vector: the
                // element at offset 0 is object 1.
                for (Value v : h.elements.get(OrdinaryObject::values_vector(
                         agent_, uint32_t(&o - h.objects.items().data()) + 1)))
                    in_range(v);
            }
        }
        for (uint32_t i = 1; i <= h.shapes.size(); ++i) {
            const ObjectShapeRecord& s = h.shapes[i];
            in_range(s.prototype);
            if (!is_empty_class(s.keys_class)) {
                EXPECT_LE(s.keys, h.elements.keys(s.keys_class).slots.count());
                // The number of keys comes from the shape, so only the used part of the key
                // storage is read.
                for (const PropertyKey& k : h.elements.get_keys(s.keys_class, s.keys, s.key_count))
                    in_range(k.value);
            }
            // A parent of 0 means that the shape has none.
            uint32_t parent = h.shapes.links_of(i).parent;
            if (parent != 0) {
                EXPECT_LE(shape_index(parent), h.shapes.size());
            }
            // Shapes also lead to the shapes made from them by adding a key. Both the key and the
            // target shape are indexes that a collection can change.
            h.shapes.links_of(i).transitions.for_each([&](const KeyEntry& e) {
                EXPECT_LE(shape_index(e.value), h.shapes.size());
                Value key;
                std::memcpy(&key.word, e.key, 8);
                in_range(key);
            });
        }
        // The map from prototypes to their first shapes is one more place that stores shape
        // indexes outside of the shapes.
        for (const auto& [key, shape] : h.prototype_roots.map)
            EXPECT_LE(shape_index(shape), h.shapes.size());
        for (const BoundFunctionRecord& f : h.functions.bound.items()) {
            in_range(f.target);
            in_range(f.bound_this);
            for (Value a : f.bound_arguments) in_range(a);
        }
        for (const BuiltinFunctionRecord& f : h.functions.builtin.items()) in_range(f.name);
        for (uint32_t a = 1; a <= h.arrays.size(); ++a)
            for (Value v : Array::stored_elements(agent_, a)) in_range(v);
        for (const PromiseRecord& p : h.promises.promises.items()) {
            in_range(p.result);
            // Reactions are held by bare index in the promise's list, so they are looked for
            // directly in their vector.
            for (uint32_t r : p.fulfill_reactions.to_vector())
                EXPECT_TRUE(h.promises.reactions.contains(HeapIndex<PromiseReactionKind>{r}));
        }
        for (const PromiseReactionRecord& r : h.promises.reactions.items()) {
            in_range(r.handler.function);
            // The capability promise has no node, so this is where its index is checked to name a
            // live promise.
            EXPECT_TRUE(
                h.promises.promises.contains(HeapIndex<PromiseKind>{r.capability->promise}));
        }
    }

    // Every index stored in the exotic, function and generator records names
    // a live item.
    void verify_exotic_indexes() {
        Heap& h = agent_.heap;
        const ExoticVectors& x = h.exotics;
        // An index of 0 stands for no backing object and is skipped; others are wrapped as an
        // object value, so that in_range can judge them.
        auto object = [&](uint32_t backing) {
            if (backing != 0) in_range(Value::heap(Tag::Object, backing));
        };
        auto buffer = [&](uint32_t b) { in_range(Value::heap(Tag::ArrayBuffer, b)); };
        auto frame = [&](const SuspendedVm& vm, const std::optional<ExecutionContext>& c) {
            // The frame is known to the generator by its base type. The cast to the type that
            // suspended_frame made would throw if it were something else.
            if (vm)
                for (Value v : dynamic_cast<const SuspendedVmState&>(*vm).stack) in_range(v);
            // A function with the tag Object is how a context says that it has none, so there is
            // no index to check.
            if (c && c->function.tag() != Tag::Object) in_range(c->function);
        };
        for (const PrimitiveObjectRecord& r : x.primitive_objects.items()) {
            in_range(r.primitive);
            object(r.backing_object);
        }
        for (const DateRecord& r : x.dates.items()) object(r.backing_object);
        for (const RegExpRecord& r : x.regexps.items()) object(r.backing_object);
        for (const ArrayBufferRecord& r : x.array_buffers.items()) object(r.backing_object);
        for (const DataViewRecord& r : x.data_views.items()) {
            buffer(r.buffer);
            object(r.backing_object);
        }
        for (const TypedArrayRecord& r : x.typed_arrays.items()) {
            buffer(r.buffer);
            object(r.backing_object);
        }
        for (const ArrayIteratorRecord& r : x.array_iterators.items()) {
            in_range(r.object);
            object(r.backing_object);
        }
        for (const SetIteratorRecord& r : x.set_iterators.items()) {
            // Iterators keep a bare index too, with 0 for one that runs over nothing.
            if (r.set != 0) in_range(Value::heap(Tag::Set, r.set));
            object(r.backing_object);
        }
        for (const MapIteratorRecord& r : x.map_iterators.items()) {
            if (r.map != 0) in_range(Value::heap(Tag::Map, r.map));
            object(r.backing_object);
        }
        for (const RegExpStringIteratorRecord& r : x.regexp_string_iterators.items())
            object(r.backing_object);
        for (const BackedRecord& r : x.embedder_objects.items()) object(r.backing_object);
        for (const StringIteratorRecord& r : x.string_iterators.items()) {
            if (r.data) in_range(r.data->string);
            object(r.backing_object);
        }
        for (const ProxyRecord& r : x.proxies.items()) {
            in_range(r.target);
            in_range(r.handler);
        }
        for (const ECMAScriptFunctionRecord& f : h.functions.ecmascript.items()) {
            in_range(f.home_object);
            in_range(f.name);
            object(f.backing_object);
        }
        for (const PromiseResolvingFunctionRecord& f : h.functions.resolving.items()) {
            in_range(Value::heap(Tag::Promise, f.promise));
            object(f.backing_object);
        }
        for (const BuiltinConstructorFunctionRecord& f : h.functions.constructors.items()) {
            in_range(f.class_name);
            in_range(f.prototype);
            object(f.backing_object);
        }
        for (const PromiseFinallyFunctionRecord& f : h.functions.finally_functions.items()) {
            in_range(f.first);
            in_range(f.second);
            object(f.backing_object);
        }
        for (const GeneratorRecord& g : h.generators.generators.items()) {
            frame(g.vm, g.context);
            object(g.backing_object);
        }
        for (const AsyncGeneratorRecord& g : h.generators.async_generators.items()) {
            frame(g.vm, g.context);
            object(g.backing_object);
            for (const AsyncGeneratorRequest& r : g.queue) {
                in_range(r.value);
                in_range(Value::heap(Tag::Promise, r.promise));
            }
        }
    }

    // Every index stored in an environment record names a live item.
    void verify_environment_indexes() {
        // Covers each kind of environment record apart from the declarative ones, which verify
        // goes through itself.
        Heap& h = agent_.heap;
        for (const FunctionEnvironmentRecord& env : h.environments.function.items()) {
            in_range(env.this_value);
            environment_in_range(EnvironmentIndex::declarative(env.declarative));
        }
        for (const GlobalEnvironmentRecord& env : h.environments.global.items()) {
            in_range(env.global_this);
            environment_in_range(EnvironmentIndex::declarative(env.declarative));
            environment_in_range(EnvironmentIndex::object(env.object_record));
        }
        for (const ModuleEnvironmentRecord& env : h.environments.module.items()) {
            environment_in_range(EnvironmentIndex::declarative(env.declarative));
            names_in_range(env.imports);
            for (const auto& [local, target] : env.imports) {
                in_range(target.name.name());
                environment_in_range(EnvironmentIndex::module(target.module_environment));
            }
        }
        for (const ObjectEnvironmentRecord& env : h.environments.object.items()) {
            in_range(env.binding_object);
            environment_in_range(env.outer);
        }
        for (const PrivateEnvironmentRecord& env : h.environments.private_environments.items()) {
            for (Value name : env.names) in_range(name);
            // Private environments link by bare index, where 0 ends the chain.
            if (env.outer != 0) {
                EXPECT_TRUE(h.environments.private_environments.contains(
                    HeapIndex<PrivateEnvironmentKind>{env.outer}));
            }
        }
    }

    // Gives the counter for a tag. Errors have no case of their own and get 4 by default, so a new
    // kind without a case here would be counted as an error. Numbers from 17 up have to match the
    // list of sizes in verify, and the counter array there has room for 0 to 35.
    static int slot(Tag t) {
        switch (t) {
            case Tag::String:
                return 0;
            case Tag::Number:
                return 1;
            case Tag::BigInt:
                return 2;
            case Tag::Symbol:
                return 3;
            case Tag::Map:
                return 5;
            case Tag::Undefined:
                return 6;
            case Tag::Object:
                return 7;
            case Tag::BuiltinFunction:
                return 8;
            case Tag::BoundFunction:
                return 9;
            case Tag::Array:
                return 10;
            case Tag::Promise:
                return 11;
            case Tag::WeakMap:
                return 12;
            case Tag::FinalizationRegistry:
                return 13;
            case Tag::Set:
                return 14;
            case Tag::WeakSet:
                return 15;
            case Tag::WeakRef:
                return 16;
            case Tag::PrimitiveObject:
                return 17;
            case Tag::Date:
                return 18;
            case Tag::RegExp:
                return 19;
            case Tag::ArrayBuffer:
                return 20;
            case Tag::DataView:
                return 21;
            case Tag::Uint8Array:
                return 22;
            case Tag::ArrayIterator:
                return 23;
            case Tag::SetIterator:
                return 24;
            case Tag::MapIterator:
                return 25;
            case Tag::StringIterator:
                return 26;
            case Tag::RegExpStringIterator:
                return 27;
            case Tag::Proxy:
                return 28;
            case Tag::ECMAScriptFunction:
                return 29;
            case Tag::BuiltinPromiseResolvingFunction:
                return 30;
            case Tag::BuiltinConstructorFunction:
                return 31;
            case Tag::BuiltinPromiseFinallyFunction:
                return 32;
            case Tag::Generator:
                return 33;
            case Tag::AsyncGenerator:
                return 34;
            case Tag::EmbedderObject:
                return 35;
            default:
                return 4;
        }
    }

    // Reports a value whose index does not name an item. Kinds whose vector is asked directly are
    // handled in the first switch and return; the rest go on to the second, which compares against
    // the size and shares one test for the lower bound at the end.
    void in_range(Value v) {
        Heap& h = agent_.heap;
        switch (v.tag()) {
            case Tag::Empty:
            case Tag::SmallString:
                return;
            case Tag::String:
                EXPECT_TRUE(h.strings.contains(StringIndex{v.heap_index()}));
                return;
            case Tag::Symbol:
                EXPECT_TRUE(h.symbols.contains(SymbolIndex{v.heap_index()}));
                return;
            case Tag::Number:
                EXPECT_TRUE(h.numbers.contains(NumberIndex{v.heap_index()}));
                return;
            case Tag::BigInt:
                EXPECT_TRUE(h.bigints.contains(BigIntIndex{v.heap_index()}));
                return;
            case Tag::Error:
                EXPECT_TRUE(h.errors.contains(ErrorIndex{v.heap_index()}));
                return;
            case Tag::Map:
                EXPECT_TRUE(h.maps.contains(MapIndex{v.heap_index()}));
                return;
            case Tag::Object:
                EXPECT_TRUE(h.objects.contains(OrdinaryObjectIndex{v.heap_index()}));
                return;
            case Tag::BuiltinFunction:
                EXPECT_TRUE(
                    h.functions.builtin.contains(HeapIndex<BuiltinFunctionKind>{v.heap_index()}));
                return;
            case Tag::BoundFunction:
                EXPECT_TRUE(
                    h.functions.bound.contains(HeapIndex<BoundFunctionKind>{v.heap_index()}));
                return;
            case Tag::Array:
                EXPECT_TRUE(h.arrays.contains(ArrayIndex{v.heap_index()}));
                return;
            case Tag::Promise:
                EXPECT_TRUE(h.promises.promises.contains(HeapIndex<PromiseKind>{v.heap_index()}));
                return;
            case Tag::WeakMap:
                EXPECT_TRUE(h.exotics.weak_maps.contains(HeapIndex<WeakMapKind>{v.heap_index()}));
                return;
            case Tag::Set:
                EXPECT_TRUE(h.sets.contains(SetIndex{v.heap_index()}));
                return;
            case Tag::WeakSet:
                EXPECT_TRUE(h.exotics.weak_sets.contains(HeapIndex<WeakSetKind>{v.heap_index()}));
                return;
            case Tag::WeakRef:
                EXPECT_TRUE(h.exotics.weak_refs.contains(HeapIndex<WeakRefKind>{v.heap_index()}));
                return;
            case Tag::FinalizationRegistry:
                EXPECT_TRUE(h.exotics.finalization_registries.contains(
                    HeapIndex<FinalizationRegistryKind>{v.heap_index()}));
                return;
            case Tag::Undefined:
            case Tag::Integer:
            case Tag::SmallBigInt:
            case Tag::Boolean:
                return;  // 11 is also "no object"
            default:
                break;
        }
        const ExoticVectors& x = h.exotics;
        // Read only now, after the values that carry no heap index have returned.
        const uint32_t i = v.heap_index();
        switch (v.tag()) {
            case Tag::PrimitiveObject:
                EXPECT_LE(i, x.primitive_objects.size());
                break;
            case Tag::Date:
                EXPECT_LE(i, x.dates.size());
                break;
            case Tag::RegExp:
                EXPECT_LE(i, x.regexps.size());
                break;
            case Tag::ArrayBuffer:
                EXPECT_LE(i, x.array_buffers.size());
                break;
            case Tag::DataView:
                EXPECT_LE(i, x.data_views.size());
                break;
            case Tag::Uint8Array:
                EXPECT_LE(i, x.typed_arrays.size());
                break;
            case Tag::ArrayIterator:
                EXPECT_LE(i, x.array_iterators.size());
                break;
            case Tag::SetIterator:
                EXPECT_LE(i, x.set_iterators.size());
                break;
            case Tag::MapIterator:
                EXPECT_LE(i, x.map_iterators.size());
                break;
            case Tag::StringIterator:
                EXPECT_LE(i, x.string_iterators.size());
                break;
            case Tag::RegExpStringIterator:
                EXPECT_LE(i, x.regexp_string_iterators.size());
                break;
            case Tag::Proxy:
                EXPECT_LE(i, x.proxies.size());
                break;
            case Tag::ECMAScriptFunction:
                EXPECT_LE(i, h.functions.ecmascript.size());
                break;
            case Tag::BuiltinPromiseResolvingFunction:
                EXPECT_LE(i, h.functions.resolving.size());
                break;
            case Tag::BuiltinConstructorFunction:
                EXPECT_LE(i, h.functions.constructors.size());
                break;
            case Tag::BuiltinPromiseFinallyFunction:
                EXPECT_LE(i, h.functions.finally_functions.size());
                break;
            case Tag::Generator:
                EXPECT_LE(i, h.generators.generators.size());
                break;
            case Tag::AsyncGenerator:
                EXPECT_LE(i, h.generators.async_generators.size());
                break;
            case Tag::EmbedderObject:
                EXPECT_LE(i, x.embedder_objects.size());
                break;
            default:
                // A tag that no builder stores is a failure in itself, and there is no vector to
                // compare its index with.
                ADD_FAILURE() << "unexpected tag " << int(v.tag());
                return;
        }
        // Indexes start at 1, so 0 would pass the comparisons above without naming an item.
        EXPECT_GE(i, 1u) << int(v.tag());
    }

    // A rooted node of the tag (Empty: any tag), or -1.
    int pick(Tag tag) {
        // Goes through the roots anew each time, so a node whose root was released cannot be
        // picked, even if it still lives. This keeps value_of from being asked for a node that it
        // cannot read. Environments are kept in other lists and are not offered here.
        std::vector<int> candidates;
        for (auto& [id, g] : globals_)
            if (tag == Tag::Empty || nodes_[size_t(id)].tag == tag) candidates.push_back(id);
        for (auto& [id, s] : scoped_)
            if (tag == Tag::Empty || nodes_[size_t(id)].tag == tag) candidates.push_back(id);
        // One time in five it gives nothing although there are candidates, so items without an
        // optional part go on being made when the heap is full of nodes.
        if (candidates.empty() || rng_() % 5 == 0) return -1;
        return candidates[rng_() % candidates.size()];
    }

    // Reads the value through the node's root at each call, because the root is what a collection
    // rewrites. A result kept across a collection would be stale.
    Value value_of(int id) {
        if (auto it = globals_.find(id); it != globals_.end()) return it->second.get(agent_);
        for (auto& [sid, s] : scoped_)
            if (sid == id) return s.get(agent_);
        panic("test node is not rooted");
    }

    // A node met again must be the same value; its contents were checked
    // the first time.
    void check(int id, Value v, std::vector<bool>& reached) {
        // Compares one node with the value found in the heap and goes on to whatever it refers to
        // strongly. Weak tables are only noted here, as what they hold depends on which keys the
        // whole walk reaches.
        const Node& n = nodes_[size_t(id)];
        ASSERT_EQ(v.tag(), n.tag);
        if (seen_.size() < nodes_.size()) seen_.resize(nodes_.size());
        // Both conditions count: a node reached earlier in this run has its value in seen_.
        // Returning here also ends the recursion where several paths lead to one node.
        if (reached[size_t(id)] && !seen_[size_t(id)].is_empty()) {
            EXPECT_TRUE(v.same_handle(seen_[size_t(id)])) << "node " << id;
            return;
        }
        // Marked and noted before going deeper, so a path that comes back to this node finds it
        // done.
        reached[size_t(id)] = true;
        seen_[size_t(id)] = v;
        switch (n.tag) {
            case Tag::String:
                EXPECT_EQ(text_of(agent_, v), n.text);
                break;
            case Tag::Number:
                EXPECT_EQ(Number::to_f64(agent_, v), n.number);
                break;
            case Tag::BigInt: {
                // Sign and magnitude are compared apart, with the expected number built afresh in
                // the same form.
                const HeapBigInt& b = agent_.heap.bigints[BigIntIndex{v.heap_index()}];
                HeapBigInt expected = HeapBigInt::from_i64(n.bigint);
                EXPECT_TRUE(b.sign == expected.sign && b.magnitude == expected.magnitude);
                break;
            }
            case Tag::Symbol: {
                Value d = agent_.heap.symbols[SymbolIndex{v.heap_index()}].description;
                if (n.description < 0)
                    EXPECT_EQ(d.tag(), Tag::Empty);
                else
                    check(n.description, d, reached);
                break;
            }
            case Tag::Map: {
                MapIndex map{v.heap_index()};
                // The lists are copied, as the recursion and the lookups in the loop run while
                // they are read.
                std::vector<Value> keys = agent_.heap.maps[map].keys;
                std::vector<Value> values = agent_.heap.maps[map].values;
                ASSERT_EQ(keys.size(), n.entries.size());
                for (size_t e = 0; e < keys.size(); ++e) {
                    check(n.entries[e].first, keys[e], reached);
                    check(n.entries[e].second, values[e], reached);
                    // The lookup goes through the hash table, so keys hashed by identity have to
                    // be found under their new index.
                    EXPECT_TRUE(map_get(agent_, map, keys[e]).same_handle(values[e]));
                }
                break;
            }
            case Tag::Object: {
                uint32_t o = v.heap_index();
                // Keys and prototype are read from the shape and not from the object, so a wrongly
                // moved shape index shows up as a wrong property or prototype.
                const ObjectShapeRecord& shape =
                    agent_.heap.shapes[OrdinaryObject::record(agent_, o).shape];
                // A tag of 11 in the prototype stands for no object.
                if (n.proto < 0)
                    EXPECT_EQ(shape.prototype.tag(), Tag(11));
                else
                    check(n.proto, shape.prototype, reached);
                ASSERT_EQ(shape.key_count, n.props.size());
                for (size_t k = 0; k < n.props.size(); ++k) {
                    auto [key, value, accessor] = n.props[k];
                    // The keys are fetched again for each property, since check and the lookup run
                    // between two reads. Their order is the order of adding.
                    PropertyKey stored = agent_.heap.elements.get_keys(shape.keys_class, shape.keys,
                                                                       shape.key_count)[k];
                    if (key >= 0)
                        check(key, stored.value, reached);
                    else
                        EXPECT_TRUE(stored == property_key(-1, k));
                    std::optional<StoredProperty> p =
                        OrdinaryObject::get_own_property(agent_, o, stored);
                    ASSERT_TRUE(p) << k;
                    // For an accessor the function is in the descriptor's getter, where
                    // make_object_kind put it, and the property's value is not looked at.
                    check(value, accessor ? p->descriptor.getter : p->value, reached);
                }
                break;
            }
            case Tag::BuiltinFunction: {
                Value name =
                    agent_.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{v.heap_index()}]
                        .name;
                if (n.message < 0)
                    EXPECT_EQ(name.tag(), Tag::Empty);
                else
                    check(n.message, name, reached);
                break;
            }
            case Tag::BoundFunction: {
                BoundFunctionRecord f =
                    agent_.heap.functions.bound[HeapIndex<BoundFunctionKind>{v.heap_index()}];
                check(n.target, f.target, reached);
                // A missing this value is the record's default, undefined, and not Empty as in
                // other kinds.
                if (n.held < 0)
                    EXPECT_TRUE(f.bound_this.same_handle(Value::undefined()));
                else
                    check(n.held, f.bound_this, reached);
                ASSERT_EQ(f.bound_arguments.size(), n.items.size());
                for (size_t k = 0; k < n.items.size(); ++k)
                    check(n.items[k], f.bound_arguments[k], reached);
                break;
            }
            case Tag::Array: {
                std::span<Value> elements = Array::stored_elements(agent_, v.heap_index());
                // The span points into the element storage, so its contents are copied before
                // anything else runs.
                std::vector<Value> copy(elements.begin(), elements.end());
                ASSERT_EQ(copy.size(), n.items.size());
                for (size_t k = 0; k < n.items.size(); ++k) check(n.items[k], copy[k], reached);
                break;
            }
            case Tag::WeakRef:
                // A kept target is held strongly.
                if (n.held == 1) {
                    WeakKey target =
                        agent_.heap.exotics.weak_refs[HeapIndex<WeakRefKind>{v.heap_index()}]
                            .target;
                    ASSERT_FALSE(target.is_none());
                    check(n.target, target.to_value(), reached);
                }
                // Added in both cases, since verify_weak compares the target of a kept reference
                // as well as that of a weak one.
                weak_seen_.emplace_back(id, v.heap_index());
                break;
            case Tag::WeakMap:
            case Tag::WeakSet:
            case Tag::FinalizationRegistry:
                // Since a node met again returns early, each table is noted once per run, together
                // with its present index.
                weak_seen_.emplace_back(id, v.heap_index());
                break;
            case Tag::Set: {
                SetIndex set{v.heap_index()};
                std::vector<Value> values = agent_.heap.sets[set].values;
                ASSERT_EQ(values.size(), n.items.size());
                for (size_t k = 0; k < values.size(); ++k) {
                    check(n.items[k], values[k], reached);
                    // The list of values and the table that finds them are moved separately, so
                    // both are tested.
                    EXPECT_TRUE(set_has(agent_, set, values[k]));
                }
                break;
            }
            case Tag::PrimitiveObject:
            case Tag::Date:
            case Tag::RegExp:
            case Tag::ArrayBuffer:
            case Tag::DataView:
            case Tag::Uint8Array:
            case Tag::ArrayIterator:
            case Tag::SetIterator:
            case Tag::MapIterator:
            case Tag::StringIterator:
            case Tag::RegExpStringIterator:
            case Tag::EmbedderObject:
            case Tag::Proxy:
            case Tag::ECMAScriptFunction:
            case Tag::BuiltinPromiseResolvingFunction:
            case Tag::BuiltinConstructorFunction:
            case Tag::BuiltinPromiseFinallyFunction:
            case Tag::Generator:
            case Tag::AsyncGenerator:
                check_exotic(n, v, reached);
                break;
            case Tag::Promise: {
                PromiseRecord p = Promise::record(agent_, v.heap_index());
                // A result in the model means that the promise was settled when it was made; the
                // reactions need no look then.
                if (n.held >= 0) {
                    EXPECT_EQ(p.state, PromiseState::Fulfilled);
                    check(n.held, p.result, reached);
                    break;
                }
                std::vector<uint32_t> reactions = p.fulfill_reactions.to_vector();
                ASSERT_EQ(reactions.size(), n.items.size());
                for (size_t k = 0; k < n.items.size(); ++k) {
                    PromiseReactionRecord r =
                        agent_.heap.promises
                            .reactions[HeapIndex<PromiseReactionKind>{reactions[k]}];
                    // Reactions keep the order in which they were appended, so reaction k has the
                    // handler items[k].
                    check(n.items[k], r.handler.function, reached);
                    ASSERT_TRUE(r.capability);
                    // No job runs during the test, so a capability promise in any other state
                    // would mean that the index leads to a different promise.
                    EXPECT_EQ(Promise::record(agent_, r.capability->promise).state,
                              PromiseState::Pending);
                }
                break;
            }
            // Errors are the one kind left for the default.
            default: {
                const ErrorHeapData e = agent_.heap.errors[ErrorIndex{v.heap_index()}];
                if (n.message < 0)
                    EXPECT_EQ(e.message.tag(), Tag::Empty);
                else
                    check(n.message, e.message, reached);
                if (n.cause < 0)
                    EXPECT_EQ(e.cause.tag(), Tag::Empty);
                else
                    check(n.cause, e.cause, reached);
                break;
            }
        }
    }

    // `held` and `target` are checked against the record's fields, -1
    // against the value that stands for none.
    void check_or(int id, Value stored, Value none, std::vector<bool>& reached) {
        // Compares the raw bits for the none value, as it may be undefined, Empty, true or the
        // empty string, depending on the field.
        if (id < 0)
            EXPECT_TRUE(stored.bits_equal(none)) << "tag " << int(stored.tag());
        else
            check(id, stored, reached);
    }
    void check_frame(const Node& n, const SuspendedVm& vm, const std::optional<ExecutionContext>& c,
                     std::vector<bool>& reached) {
        ASSERT_TRUE(vm);
        // The order on the stack has to be kept, since the positions are what the resumed code
        // would use.
        const ValueStack& stack = dynamic_cast<const SuspendedVmState&>(*vm).stack;
        ASSERT_EQ(stack.size(), n.items.size());
        for (size_t k = 0; k < stack.size(); ++k) check(n.items[k], stack[k], reached);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->realm, 1u);
        // A context without a function holds the bare Object tag, the value that a new context
        // starts with.
        check_or(n.target, c->function, Value::unit(Tag::Object), reached);
    }
    void check_exotic(const Node& n, Value v, std::vector<bool>& reached) {
        Heap& h = agent_.heap;
        ExoticVectors& x = h.exotics;
        const uint32_t i = v.heap_index();
        // The cases below check what is special to their kind and leave the backing object's index
        // here; it is compared once after the switch. A proxy leaves it at 0, which agrees with
        // its node having none.
        uint32_t backing = 0;
        switch (n.tag) {
            case Tag::PrimitiveObject: {
                PrimitiveObjectRecord r = x.primitive_objects[HeapIndex<PrimitiveObjectKind>{i}];
                check_or(n.held, r.primitive, Value::boolean(true), reached);
                backing = r.backing_object;
                break;
            }
            case Tag::Date:
                backing = x.dates[HeapIndex<DateKind>{i}].backing_object;
                break;
            case Tag::RegExp:
                backing = x.regexps[HeapIndex<RegExpKind>{i}].backing_object;
                break;
            case Tag::ArrayBuffer: {
                const ArrayBufferRecord& r = x.array_buffers[HeapIndex<ArrayBufferKind>{i}];
                ASSERT_TRUE(r.data);
                // The length is compared and not the bytes. Buffers differ in length only by
                // chance, so this does not prove that it is the same buffer; the rest comes from
                // the handles.
                EXPECT_EQ(r.data->size(), size_t(n.number));
                backing = r.backing_object;
                break;
            }
            case Tag::DataView: {
                DataViewRecord r = x.data_views[HeapIndex<DataViewKind>{i}];
                // The record stores a bare index, which is wrapped with the buffer's tag so that
                // the common check can follow it.
                check(n.target, Value::heap(Tag::ArrayBuffer, r.buffer), reached);
                backing = r.backing_object;
                break;
            }
            case Tag::Uint8Array: {
                TypedArrayRecord r = x.typed_arrays[HeapIndex<TypedArrayKind>{i}];
                check(n.target, Value::heap(Tag::ArrayBuffer, r.buffer), reached);
                backing = r.backing_object;
                break;
            }
            case Tag::ArrayIterator: {
                ArrayIteratorRecord r = x.array_iterators[HeapIndex<ArrayIteratorKind>{i}];
                check_or(n.held, r.object, Value::empty(), reached);
                backing = r.backing_object;
                break;
            }
            case Tag::SetIterator: {
                SetIteratorRecord r = x.set_iterators[HeapIndex<SetIteratorKind>{i}];
                if (n.target < 0)
                    EXPECT_EQ(r.set, 0u);
                else
                    check(n.target, Value::heap(Tag::Set, r.set), reached);
                backing = r.backing_object;
                break;
            }
            case Tag::MapIterator: {
                MapIteratorRecord r = x.map_iterators[HeapIndex<MapIteratorKind>{i}];
                if (n.target < 0)
                    EXPECT_EQ(r.map, 0u);
                else
                    check(n.target, Value::heap(Tag::Map, r.map), reached);
                backing = r.backing_object;
                break;
            }
            case Tag::EmbedderObject:
                backing = x.embedder_objects[HeapIndex<EmbedderObjectKind>{i}].backing_object;
                break;
            case Tag::RegExpStringIterator:
                backing = x.regexp_string_iterators[HeapIndex<RegExpStringIteratorKind>{i}]
                              .backing_object;
                break;
            case Tag::StringIterator: {
                StringIteratorRecord r = x.string_iterators[HeapIndex<StringIteratorKind>{i}];
                // Every string iterator is made with its data, so missing data means that it was
                // lost in the move.
                ASSERT_TRUE(r.data);
                check(n.held, r.data->string, reached);
                backing = r.backing_object;
                break;
            }
            case Tag::Proxy: {
                ProxyRecord r = x.proxies[HeapIndex<ProxyKind>{i}];
                check(n.target, r.target, reached);
                check(n.held, r.handler, reached);
                break;
            }
            case Tag::ECMAScriptFunction: {
                ECMAScriptFunctionRecord f =
                    h.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{i}];
                check_or(n.held, f.home_object, Value::empty(), reached);
                check_or(n.message, f.name, Value::empty(), reached);
                backing = f.backing_object;
                break;
            }
            case Tag::BuiltinPromiseResolvingFunction: {
                PromiseResolvingFunctionRecord f =
                    h.functions.resolving[HeapIndex<PromiseResolvingFunctionKind>{i}];
                check(n.target, Promise::value_of(f.promise), reached);
                backing = f.backing_object;
                break;
            }
            case Tag::BuiltinConstructorFunction: {
                BuiltinConstructorFunctionRecord f =
                    h.functions.constructors[HeapIndex<BuiltinConstructorFunctionKind>{i}];
                check_or(n.message, f.class_name, Value::empty_string(), reached);
                check_or(n.held, f.prototype, Value::empty(), reached);
                backing = f.backing_object;
                break;
            }
            case Tag::BuiltinPromiseFinallyFunction: {
                PromiseFinallyFunctionRecord f =
                    h.functions.finally_functions[HeapIndex<PromiseFinallyFunctionKind>{i}];
                check_or(n.held, f.first, Value::undefined(), reached);
                check_or(n.target, f.second, Value::undefined(), reached);
                backing = f.backing_object;
                break;
            }
            case Tag::Generator: {
                const GeneratorRecord& g = h.generators.generators[HeapIndex<GeneratorKind>{i}];
                backing = g.backing_object;
                if (g.state == uint32_t(GeneratorState::Completed)) {
                    // A completed generator was made without a frame, so a node with stack items
                    // here would mean that the record belongs to another one. The break still
                    // leads to the check of the backing object.
                    EXPECT_TRUE(n.items.empty() && n.target < 0);
                    break;
                }
                check_frame(n, g.vm, g.context, reached);
                break;
            }
            default: {
                const AsyncGeneratorRecord& g =
                    h.generators.async_generators[HeapIndex<AsyncGeneratorKind>{i}];
                backing = g.backing_object;
                // The queue is copied before the recursion, and the record is read again after it
                // instead of through the first reference.
                std::vector<AsyncGeneratorRequest> queue(g.queue.begin(), g.queue.end());
                const bool suspended = bool(g.vm);
                ASSERT_EQ(queue.size(), n.entries.size());
                for (size_t k = 0; k < queue.size(); ++k) {
                    check(n.entries[k].first, queue[k].value, reached);
                    check(n.entries[k].second, Promise::value_of(queue[k].promise), reached);
                }
                if (suspended) {
                    const AsyncGeneratorRecord& again =
                        h.generators.async_generators[HeapIndex<AsyncGeneratorKind>{i}];
                    check_frame(n, again.vm, again.context, reached);
                } else {
                    // Without a frame the node must have no stack items and no function, because
                    // make_exotic fills both together.
                    EXPECT_TRUE(n.items.empty() && n.target < 0);
                }
                break;
            }
        }
        if (n.backing < 0)
            EXPECT_EQ(backing, 0u) << "tag " << int(n.tag);
        else
            check(n.backing, Value::heap(Tag::Object, backing), reached);
    }

    Agent& agent_;
    // The one source of choice in the class; an extra draw anywhere changes everything built after
    // it for a given seed.
    std::mt19937 rng_;
    bool collect_every_step_;
    // Shared by texts, numbers, BigInts and held integers. It only counts up, so no two of them
    // are made from the same number.
    int64_t next_id_ = 0;
    // Grows for the whole run and keeps dead nodes as well, because the numbers stored in other
    // nodes are positions in here.
    std::vector<Node> nodes_;
    // A map by node number, so that a root can be found and released in the middle of the run.
    std::map<int, GlobalValue> globals_;
    // Scoped roots stay until the scope of the test ends, so nodes in here live to the end of the
    // run.
    std::vector<std::pair<int, ScopedValue>> scoped_;
    std::vector<std::pair<int, uint32_t>> envs_;      // node, scoped root slot
    std::vector<std::pair<int, uint32_t>> privates_;  // node, scoped root slot
    int realm_global_ = -1;                           // the node the realm's global object holds
    std::vector<Value> seen_;                         // by node: its value in this verification
    std::vector<std::pair<int, uint32_t>>
        weak_seen_;  // weak map and registry nodes met, with their index
};

TEST(Collector, RandomGraphsMatchTheReachabilityModel) {
    // Twelve seeds, each with a new agent and 6 rounds of 150 steps. The survivors of one round
    // are the material of the next, so later collections work on indexes that have already been
    // rewritten several times.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        Agent agent;
        RootScope scope(agent);
        RandomHeap heap(agent, seed, false);
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 150; ++i) heap.step();
            heap.collect();
            // A fatal failure inside a method of RandomHeap returns from that method only. The
            // test has to ask and stop by itself, or one error would be followed by a flood of
            // others.
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
}

// Collects after nearly each step instead of once in 150, so a builder that reads a stale handle
// is caught close to where it happens. The graphs are smaller, 300 steps for 4 seeds, because each
// collection is followed by a full comparison.
TEST(Collector, RandomGraphsCollectingAtEverySafepoint) {
    for (uint32_t seed = 100; seed <= 103; ++seed) {
        Agent agent;
        RootScope scope(agent);
        // The flag makes keep and make_environment collect at their end; steps that give up early
        // and private environments do not collect themselves.
        RandomHeap heap(agent, seed, true);
        for (int i = 0; i < 300; ++i) {
            heap.step();
            if (HasFatalFailure() || HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace korva::heap_gc
