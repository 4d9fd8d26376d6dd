/*
 * Checks that a bit set grows its 64-bit words just far enough for the highest bit inserted, and
 * that inserting a bit again changes nothing.
 */
#include "widget/document/bit_set.h"

#include <gtest/gtest.h>

namespace {

TEST(BitSet, GrowsToTheWordOfTheBit) {
    document::BitSet set;
    set.insert(0);
    EXPECT_EQ(set.words, (std::vector<uint64_t>{1}));

    document::BitSet high;
    high.insert(64);
    EXPECT_EQ(high.words, (std::vector<uint64_t>{0, 1}));

    set.insert(5);
    set.insert(200);
    ASSERT_EQ(set.words.size(), 4u);
    EXPECT_EQ(set.words[0], uint64_t{0x21});
    // 200 is 3 * 64 + 8, hence bit 8 of word 3.
    EXPECT_EQ(set.words[3], uint64_t{1} << 8);
    set.insert(200);  // already set
    EXPECT_EQ(set.words.size(), 4u);
    EXPECT_EQ(set.words[3], uint64_t{1} << 8);
    EXPECT_EQ(set.words[1], 0u);
    set.insert(63);
    EXPECT_EQ(set.words[0] >> 63, 1u);
}

}  // namespace
