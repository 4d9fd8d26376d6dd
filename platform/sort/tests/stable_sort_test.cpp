#include "platform/sort/stable_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace platform {
namespace {

// An element with a sort key and the position it started at: a stable
// sort orders by key, then by that position.
struct Keyed {
    int key;
    int position;
    friend bool operator==(const Keyed&, const Keyed&) = default;
};

std::vector<Keyed> keyed(const std::vector<int>& keys) {
    std::vector<Keyed> out;
    for (size_t i = 0; i < keys.size(); ++i) out.push_back({keys[i], int(i)});
    return out;
}

std::vector<Keyed> sorted_by_key_then_position(std::vector<Keyed> v) {
    std::sort(v.begin(), v.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.position < b.position;
    });
    return v;
}

// Keys from a small linear congruential sequence: `spread` distinct
// keys, so that longer inputs hold many equal keys.
std::vector<int> pseudo_random_keys(size_t n, uint32_t spread, uint32_t seed) {
    std::vector<int> keys;
    uint32_t x = seed;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        keys.push_back(int((x >> 8) % spread));
    }
    return keys;
}

// Sizes around the insertion runs and the merge widths: empty, one run, a
// run and one, several passes ending in the range and in the buffer.
TEST(StableSort, OrdersByKeyAndKeepsEquivalentElementsInOrder) {
    const size_t sizes[] = {0,  1,  2,  3,  15,  16,  17,  31,  32,   33,  47,
                            48, 63, 64, 65, 100, 127, 128, 129, 1000, 4099};
    const uint32_t spreads[] = {1, 2, 7, 1000000};
    for (size_t n : sizes) {
        for (uint32_t spread : spreads) {
            std::vector<Keyed> v = keyed(pseudo_random_keys(n, spread, uint32_t(n) * 31 + spread));
            const std::vector<Keyed> want = sorted_by_key_then_position(v);
            platform::stable_sort(v.begin(), v.end(),
                                  [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
            EXPECT_EQ(v, want) << "n " << n << ", " << spread << " keys";
        }
    }
}

TEST(StableSort, SortsInputsAlreadyInOrderAndInReverse) {
    for (size_t n : {17, 40, 300}) {
        std::vector<int> ascending(n);
        std::iota(ascending.begin(), ascending.end(), 0);
        std::vector<int> descending(ascending.rbegin(), ascending.rend());
        for (const std::vector<int>& keys : {ascending, descending}) {
            std::vector<Keyed> v = keyed(keys);
            const std::vector<Keyed> want = sorted_by_key_then_position(v);
            platform::stable_sort(v.begin(), v.end(),
                                  [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
            EXPECT_EQ(v, want) << n;
        }
    }
}

// The order given is the one used: here a descending one.
TEST(StableSort, FollowsTheGivenOrder) {
    std::vector<Keyed> v = keyed(pseudo_random_keys(90, 5, 3));
    std::vector<Keyed> want = v;
    std::sort(want.begin(), want.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key > b.key : a.position < b.position;
    });
    platform::stable_sort(v.begin(), v.end(),
                          [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    EXPECT_EQ(v, want);
}

// Only the range given moves; the elements around it stay.
TEST(StableSort, SortsOnlyTheRangeGiven) {
    std::vector<int> v = pseudo_random_keys(70, 50, 9);
    const std::vector<int> before = v;
    platform::stable_sort(v.begin() + 5, v.end() - 5, [](int a, int b) { return a < b; });
    EXPECT_TRUE(std::equal(v.begin(), v.begin() + 5, before.begin()));
    EXPECT_TRUE(std::equal(v.end() - 5, v.end(), before.end() - 5));
    EXPECT_TRUE(std::is_sorted(v.begin() + 5, v.end() - 5));
    std::vector<int> middle(before.begin() + 5, before.end() - 5);
    std::sort(middle.begin(), middle.end());
    EXPECT_TRUE(std::equal(middle.begin(), middle.end(), v.begin() + 5));
}

// Elements that can be moved but not copied, past one run so that the
// buffer is used: none is lost or duplicated.
TEST(StableSort, SortsMoveOnlyElements) {
    const std::vector<int> keys = pseudo_random_keys(200, 20, 5);
    std::vector<std::unique_ptr<Keyed>> v;
    for (size_t i = 0; i < keys.size(); ++i)
        v.push_back(std::make_unique<Keyed>(Keyed{keys[i], int(i)}));
    platform::stable_sort(v.begin(), v.end(),
                          [](const std::unique_ptr<Keyed>& a, const std::unique_ptr<Keyed>& b) {
                              return a->key < b->key;
                          });
    std::vector<Keyed> got;
    for (const auto& p : v) {
        ASSERT_NE(p, nullptr);
        got.push_back(*p);
    }
    EXPECT_EQ(got, sorted_by_key_then_position(keyed(keys)));
}

// Two sorted runs of each length, with equal keys within and across them:
// the merge keeps the first run's element before an equal one of the
// second, and leaves runs already in order as they are.
TEST(InplaceMerge, MergesNeighbouringSortedRunsStably) {
    struct Case {
        std::vector<int> first, second;
    };
    const Case cases[] = {
        {{}, {}},
        {{}, {1, 2}},
        {{1, 2}, {}},
        {{1, 2}, {3, 4}},        // already in order
        {{3, 4}, {1, 2}},        // the second run wholly first
        {{1, 3, 5}, {2, 4, 6}},  // interleaved
        {{2, 2, 2}, {2, 2}},     // all equal
        {{1, 2, 2, 9}, {2, 2, 3}},
        {{5}, {1, 2, 3, 4, 6, 7}},  // the buffer empties before the second run
        {{1, 2, 3, 8, 9}, {4}},     // the second run empties first
    };
    for (const Case& c : cases) {
        std::vector<int> keys = c.first;
        keys.insert(keys.end(), c.second.begin(), c.second.end());
        std::vector<Keyed> v = keyed(keys);
        platform::inplace_merge(v.begin(), v.begin() + std::ptrdiff_t(c.first.size()), v.end(),
                                [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
        EXPECT_EQ(v, sorted_by_key_then_position(keyed(keys)))
            << c.first.size() << " + " << c.second.size();
    }
}

// Strings, whose moved-from state is visible: no element is moved onto
// itself or lost when the second run's tail is already in place.
TEST(InplaceMerge, KeepsEveryStringWhenTheTailIsInPlace) {
    std::vector<std::string> v = {"b", "d", "a", "c", "e", "f", "g"};
    platform::inplace_merge(v.begin(), v.begin() + 2, v.end(),
                            [](const std::string& a, const std::string& b) { return a < b; });
    EXPECT_EQ(v, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
}

}  // namespace
}  // namespace platform
