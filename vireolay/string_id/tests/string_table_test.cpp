/*
 * Covers the name table through its public functions: fixed ids, exact matching, growth, lookups
 * that add nothing, counting per thread, independent tables and concurrent use. Each test starts
 * with a freshly seeded table, so its first new name takes the id names::kBuiltinCount. Growth
 * counters belong to the thread and outlive a table, so the tests compare differences or start a
 * thread of their own.
 */
#include "vireolay/string_id/string_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vireolay {
namespace {

using string_id::intern;
using string_id::resolve;

class StringTableTest : public testing::Test {
  protected:
    std::shared_ptr<StringTable> table = string_id::new_table();
};

struct Fixed {
    StringId id;
    const char* name;
};

TEST_F(StringTableTest, SeedingFixesTheBuiltInIds) {
    // Most ids are written as numbers on purpose: a name inserted early in the built-in list would
    // move the constants along with it, but not these literals.
    const Fixed fixed[] = {
        {0, "a"},
        {names::kCaption, "caption"},
        {names::kCol, "col"},
        {names::kColgroup, "colgroup"},
        {names::kTbody, "tbody"},
        {55, "html"},
        {120, "wbr"},
        {121, "-tag-before"},
        {122, "-tag-after"},
        {125, "root"},
        {145, "hover"},
        {146, "background"},
        {147, "background-color"},
        {164, "-vireolay-border-spacing-x"},
        {236, "width"},
        {262, "-webkit-user-select"},
        {342, "font-feature-settings"},
        {343, "deg"},
        {349, "none"},
        {355, "repeating-conic-gradient"},
        {360, "media"},
        {362, "or"},
        {371, "keyword"},
        {380, "monochrome"},
        {381, ""},
        {382, "*"},
        {383, "grid-area"},
        {386, "grid-auto-columns"},
    };
    for (const Fixed& f : fixed) {
        EXPECT_EQ(intern(*table, f.name), f.id) << f.name;
        EXPECT_EQ(*resolve(*table, f.id), f.name) << f.id;
    }
    // Interning seeded names adds nothing, so the count is still that of the seed.
    EXPECT_EQ(string_id::size(*table), names::kBuiltinCount);
}

TEST_F(StringTableTest, EveryBuiltInNameResolvesBackToItsOwnId) {
    std::set<std::string> seen;
    for (StringId id = 0; id < names::kBuiltinCount; ++id) {
        const std::string name = *resolve(*table, id);
        EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
        EXPECT_EQ(name.find('_'), std::string::npos) << name;
        // The empty name passes both searches, since nothing can be found in it; the id is printed
        // because a blank name would not show.
        EXPECT_EQ(name.find_first_of(" \n\t,"), std::string::npos) << id;
        EXPECT_EQ(intern(*table, name), id) << name;
    }
    EXPECT_EQ(string_id::size(*table), names::kBuiltinCount);
}

TEST_F(StringTableTest, InterningIsExactAndNewNamesTakeTheNextId) {
    // "Width" and " width" differ from the built-in "width" by case and by a space, so each is a
    // new name with its own id.
    const StringId upper = intern(*table, "Width");
    EXPECT_EQ(upper, names::kBuiltinCount);
    EXPECT_EQ(intern(*table, " width"), names::kBuiltinCount + 1);
    EXPECT_EQ(intern(*table, "Width"), upper);
    EXPECT_EQ(*resolve(*table, upper), "Width");
    // Names are bytes: an embedded NUL is part of the name.
    const StringId with_nul = intern(*table, std::string_view("a\0b", 3));
    EXPECT_NE(with_nul, intern(*table, "a"));
    EXPECT_EQ(resolve(*table, with_nul)->size(), 3u);
}

// A sheet may bring 100,000 class names: every one keeps its id while the
// table grows many times over, and the built-in names keep theirs.
TEST_F(StringTableTest, ManyNamesKeepTheirIdsAsTheTableGrows) {
    // The index must hold twice as many slots as names, so it doubles eight times on the way, from
    // 1024 to 262,144.
    constexpr uint32_t kNames = 100000;
    std::vector<StringId> ids;
    ids.reserve(kNames);
    for (uint32_t i = 0; i < kNames; ++i) ids.push_back(intern(*table, ".s" + std::to_string(i)));
    // A second pass, after all growth, checks ids given out at small sizes against the final
    // index.
    for (uint32_t i = 0; i < kNames; ++i) {
        const std::string name = ".s" + std::to_string(i);
        ASSERT_EQ(ids[i], names::kBuiltinCount + i) << name;
        ASSERT_EQ(intern(*table, name), ids[i]) << name;
        ASSERT_EQ(string_id::find(*table, name), std::optional<StringId>(ids[i])) << name;
        ASSERT_EQ(*resolve(*table, ids[i]), name);
    }
    // The names end at .s99999, so this one is the first that was not added.
    EXPECT_EQ(string_id::find(*table, ".s100000"), std::nullopt);
    EXPECT_EQ(string_id::find(*table, "html"), std::optional<StringId>(55));
    EXPECT_EQ(intern(*table, "caption"), names::kCaption);
    EXPECT_EQ(string_id::size(*table), names::kBuiltinCount + kNames);
}

TEST_F(StringTableTest, ResolvingPastTheEndGivesEmptyTextAndAddsNothing) {
    const uint32_t count = string_id::size(*table);
    // Ids run from 0 to count - 1, which makes count the first one past the end.
    EXPECT_EQ(*resolve(*table, count), "");
    EXPECT_EQ(*resolve(*table, 0xFFFFFFFFu), "");
    EXPECT_EQ(string_id::size(*table), count);
}

TEST_F(StringTableTest, FindingANameNeverAddsIt) {
    const uint32_t before = string_id::size(*table);
    EXPECT_EQ(string_id::find(*table, "html"), std::optional<StringId>(55));
    EXPECT_EQ(string_id::find(*table, "--never-seen"), std::nullopt);
    // Lookup folds no case, so the built-in "html" does not answer for it.
    EXPECT_EQ(string_id::find(*table, "HTML"), std::nullopt);
    EXPECT_EQ(string_id::size(*table), before);
    const StringId id = intern(*table, "--seen");
    EXPECT_EQ(string_id::find(*table, "--seen"), std::optional<StringId>(id));
}

TEST_F(StringTableTest, ThreadGrowthCountsOnlyNewNamesOfTheCallingThread) {
    // Earlier tests on this thread may have added names, so only the difference from here counts.
    const string_id::ThreadGrowth before = string_id::thread_growth();
    intern(*table, "growth-probe");
    intern(*table, "growth-probe");
    // Of the three calls only the first adds a name: the second repeats it and "width" is seeded.
    // "growth-probe" has 12 bytes.
    intern(*table, "width");
    const string_id::ThreadGrowth after = string_id::thread_growth();
    EXPECT_EQ(after.names_added - before.names_added, 1u);
    EXPECT_EQ(after.bytes_added - before.bytes_added, 12u);

    string_id::ThreadGrowth other_thread{};
    std::thread([&] {
        // Read before the thread interns anything, to show that a new thread starts at zero
        // whatever this one has added.
        other_thread = string_id::thread_growth();
        // The name is already in the table, so this charges neither thread.
        intern(*table, "growth-probe");
    }).join();
    EXPECT_EQ(other_thread.names_added, 0u);
    EXPECT_EQ(string_id::thread_growth().names_added, after.names_added);
}

// Each renderer has a table of its own: a name one table took is unknown to
// another made beside it, both give the same next id, and making a table
// charges the calling thread with none of its seeded names.
TEST_F(StringTableTest, TablesAreIndependentAndSeedingChargesNothing) {
    const string_id::ThreadGrowth before = string_id::thread_growth();
    std::shared_ptr<StringTable> other = string_id::new_table();
    const string_id::ThreadGrowth seeded = string_id::thread_growth();
    EXPECT_EQ(seeded.names_added, before.names_added);
    EXPECT_EQ(seeded.bytes_added, before.bytes_added);
    EXPECT_EQ(string_id::size(*other), names::kBuiltinCount);
    EXPECT_NE(string_id::serial(*other), string_id::serial(*table));

    const StringId mine = intern(*table, "only-in-one");
    EXPECT_EQ(string_id::find(*other, "only-in-one"), std::nullopt);
    // Both tables hold the same seed, so the first new name of each gets the same id. An id
    // therefore means nothing without its table.
    EXPECT_EQ(intern(*other, "only-in-the-other"), mine);
    EXPECT_EQ(*resolve(*other, mine), "only-in-the-other");
    EXPECT_EQ(*resolve(*table, mine), "only-in-one");
    EXPECT_EQ(intern(*other, "width"), intern(*table, "width"));
    EXPECT_EQ(string_id::find(*other, "*"), std::optional<StringId>(names::kUniversal));
    EXPECT_EQ(string_id::find(*other, ""), std::optional<StringId>(names::kEmpty));
}

TEST_F(StringTableTest, BuiltinLookupsAgreeWithEveryTableAndChargeNothing) {
    string_id::ThreadGrowth growth{};
    bool agree = true;
    // A new thread has zero counters, so growth can be checked against 0 directly. Results are
    // gathered in `agree` and read after the join.
    std::thread([&] {
        for (StringId id = 0; id < names::kBuiltinCount; ++id) {
            const std::string_view name = string_id::builtin_name(id);
            agree = agree && string_id::builtin_id(name) == id && *resolve(*table, id) == name;
        }
        // An unknown name gives the count itself, which is one past the last built-in id and so
        // resolves to an empty view.
        agree = agree && string_id::builtin_id("growth-probe-2") == names::kBuiltinCount &&
                string_id::builtin_name(names::kBuiltinCount).empty();
        growth = string_id::thread_growth();
    }).join();
    EXPECT_TRUE(agree);
    EXPECT_EQ(growth.names_added, 0u);
    EXPECT_EQ(string_id::builtin_name(names::kUniversal), "*");
    EXPECT_EQ(string_id::builtin_id(""), names::kEmpty);
}

TEST_F(StringTableTest, ConcurrentInterningGivesOneIdPerName) {
    constexpr int kThreads = 8;
    constexpr int kNames = 200;
    // Sized in full before the threads start, and each thread writes only its own row, so the
    // results need no lock.
    std::vector<std::vector<StringId>> ids(kThreads, std::vector<StringId>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // 7 and 200 share no factor, so i * 7 meets each of the 200 names once, and t * 31
            // shifts the start: thread 1 begins with 31, then 38.
            for (int i = 0; i < kNames; ++i) {
                // Every thread walks the names in another order.
                const int n = (i * 7 + t * 31) % kNames;
                ids[t][n] = intern(*table, "shared-" + std::to_string(n));
            }
        });
    }
    // All threads must be done before their rows are compared.
    for (std::thread& th : threads) th.join();
    std::set<StringId> distinct;
    for (int n = 0; n < kNames; ++n) {
        // Which thread adds a name first varies from run to run, so ids are compared with one
        // another and not with fixed numbers.
        for (int t = 1; t < kThreads; ++t) EXPECT_EQ(ids[t][n], ids[0][n]) << n;
        distinct.insert(ids[0][n]);
        EXPECT_EQ(*resolve(*table, ids[0][n]), "shared-" + std::to_string(n));
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kNames));
    // 8 threads make 1600 calls in all, yet only 200 names may be added.
    EXPECT_EQ(string_id::size(*table), names::kBuiltinCount + kNames);
}

}  // namespace
}  // namespace vireolay
