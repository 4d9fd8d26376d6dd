/*
 * Pins down the interval arithmetic of CodePointSet, first with hand-picked cases and then against
 * std::set<uint32_t> on random input. The exact comparisons all lean on one form of the range
 * list: sorted, inclusive at both ends, with at least one missing code point between neighbours.
 * The random test checks that form as well as membership, so a set that holds the right members in
 * split or touching ranges still fails.
 */
#include "korva/regex_engine/code_point_set.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <random>
#include <set>

namespace korva::regex_engine {
namespace {

CodePointSet make(std::initializer_list<CodePointRange> ranges) {
    CodePointSet s;
    for (const auto& r : ranges) s.add_range(r.first, r.last);
    return s;
}

using Ranges = std::vector<CodePointRange>;

TEST(CodePointSet, AddRangeMergesOverlappingAndTouchingIntervals) {
    struct Case {
        // Goes to the constructor as it stands, so the lists below are already sorted and
        // separated. Ends are inclusive: adding {4, 6} touches both 3 and 7 and leaves {1, 9},
        // while {5, 5} leaves 4 and 6 missing and stays apart.
        Ranges start;
        CodePointRange added;
        Ranges expected;
    } cases[] = {
        {{{1, 3}, {7, 9}}, {4, 6}, {{1, 9}}},
        {{{1, 3}, {7, 9}}, {5, 5}, {{1, 3}, {5, 5}, {7, 9}}},
        {{{1, 3}, {7, 9}}, {0, 20}, {{0, 20}}},
        {{{5, 6}}, {0, 3}, {{0, 3}, {5, 6}}},
        {{{5, 6}}, {7, 7}, {{5, 7}}},
        {{{5, 6}}, {0, 4}, {{0, 6}}},
        {{{1, 2}, {10, 12}, {20, 22}}, {11, 21}, {{1, 2}, {10, 22}}},
        {{}, {kMaxCodePoint, kMaxCodePoint}, {{kMaxCodePoint, kMaxCodePoint}}},
        {{{0, 0x10FFFE}}, {kMaxCodePoint, kMaxCodePoint}, {{0, kMaxCodePoint}}},
    };
    for (const Case& c : cases) {
        CodePointSet s(c.start);
        s.add_range(c.added.first, c.added.last);
        EXPECT_EQ(s.ranges(), c.expected)
            << "adding [" << c.added.first << ", " << c.added.last << "]";
    }
}

TEST(CodePointSet, InvertedCoversTheComplement) {
    EXPECT_EQ(make({{0, 0x40}}).inverted().ranges(), (Ranges{{0x41, kMaxCodePoint}}));
    EXPECT_EQ(make({{kMaxCodePoint, kMaxCodePoint}}).inverted().ranges(), (Ranges{{0, 0x10FFFE}}));
    EXPECT_EQ(CodePointSet().inverted().ranges(), (Ranges{{0, kMaxCodePoint}}));
    EXPECT_TRUE(make({{0, kMaxCodePoint}}).inverted().empty());
    EXPECT_EQ(make({{3, 5}, {9, 9}}).inverted().ranges(),
              (Ranges{{0, 2}, {6, 8}, {10, kMaxCodePoint}}));
}

TEST(CodePointSet, SubtractAndIntersect) {
    CodePointSet s = make({{1, 10}});
    s.subtract(make({{3, 3}, {5, 6}}));
    EXPECT_EQ(s.ranges(), (Ranges{{1, 2}, {4, 4}, {7, 10}}));

    // One interval of the subtrahend spanning two of the set.
    s = make({{1, 5}, {8, 12}, {20, 30}});
    // {4, 9} cuts the tail of the first range and the head of the second; {25, 40} runs past the
    // end of the set.
    s.subtract(make({{4, 9}, {25, 40}}));
    EXPECT_EQ(s.ranges(), (Ranges{{1, 3}, {10, 12}, {20, 24}}));

    s = make({{1, 5}, {8, 12}, {20, 30}});
    s.intersect(make({{4, 9}, {25, 40}}));
    EXPECT_EQ(s.ranges(), (Ranges{{4, 5}, {8, 9}, {25, 30}}));
}

// Compares every operation with a plain set of integers over a small universe.
TEST(CodePointSet, OperationsAgreeWithAPlainSet) {
    std::mt19937 rng(7);
    auto random_set = [&](CodePointSet& s, std::set<uint32_t>& plain) {
        int n = rng() % 6;
        for (int i = 0; i < n; ++i) {
            // a is at most 63 and b at most 70, so the probe up to 79 in check covers every member
            // and some code points beyond.
            uint32_t a = rng() % 64, b = a + rng() % 8;
            s.add_range(a, b);
            for (uint32_t c = a; c <= b; ++c) plain.insert(c);
        }
    };
    auto check = [](const CodePointSet& s, const std::set<uint32_t>& plain) {
        for (size_t i = 0; i < s.ranges().size(); ++i) {
            ASSERT_LE(s.ranges()[i].first, s.ranges()[i].last);
            if (i > 0) {
                // Strictly more than last + 1: {1, 3} followed by {4, 6} fails here, because the
                // two should have been merged.
                ASSERT_GT(s.ranges()[i].first, s.ranges()[i - 1].last + 1);
            }
        }
        for (uint32_t c = 0; c < 80; ++c) ASSERT_EQ(s.contains(c), plain.count(c) == 1) << c;
    };
    for (int round = 0; round < 300; ++round) {
        CodePointSet a, b;
        std::set<uint32_t> pa, pb;
        random_set(a, pa);
        random_set(b, pb);
        check(a, pa);

        CodePointSet u = a, i = a, d = a, bcopy = b;
        // Consumes a copy, since b itself is still needed for intersect and subtract below.
        u.add_set(std::move(bcopy));
        std::set<uint32_t> pu = pa, pi, pd;
        pu.insert(pb.begin(), pb.end());
        // One pass splits pa: members also in pb form the intersection, the rest the difference.
        for (uint32_t c : pa) (pb.count(c) ? pi : pd).insert(c);
        i.intersect(b);
        d.subtract(b);
        check(u, pu);
        check(i, pi);
        check(d, pd);
        CodePointSet back = a.inverted().inverted();
        EXPECT_EQ(back, a);
    }
}

}  // namespace
}  // namespace korva::regex_engine
