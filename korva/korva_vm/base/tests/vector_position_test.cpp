#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "korva/korva_vm/base/vector_position.h"

namespace {

using namespace korva;

struct Record12 {
    uint32_t a, b, c;
};

// Positions at the ends of a vector, and positions whose low 32 bits (or
// whose byte offset's low 32 bits) would name a record of it where the
// arithmetic wrapped.
TEST(VectorPositionTest, HoldsExactlyTheVectorsPositions) {
    const std::vector<uint64_t> words(5);
    const std::vector<Record12> records(3);
    const std::vector<uint8_t> none;
    struct Case {
        uint64_t i;
        bool in_words, in_records;
    };
    const Case cases[] = {
        {0, true, true},
        {2, true, true},
        {3, true, false},
        {4, true, false},
        {5, false, false},
        {uint64_t(1) << 32, false, false},
        {(uint64_t(1) << 32) + 1, false, false},
        {uint64_t(1) << 61, false, false},        // times 8 wraps to 0
        {(uint64_t(1) << 61) + 1, false, false},  // times 8 wraps to 8
        {0x15555556, false, false},               // times 12 wraps to 8 in 32 bits
        {UINT32_MAX, false, false},
        {UINT64_MAX, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(holds_position(words, c.i), c.in_words) << c.i;
        EXPECT_EQ(holds_position(records, c.i), c.in_records) << c.i;
        EXPECT_FALSE(holds_position(none, c.i)) << c.i;
        // The same through a 32-bit position where it is one.
        if (c.i <= UINT32_MAX) {
            EXPECT_EQ(holds_position(words, uint32_t(c.i)), c.in_words) << c.i;
            EXPECT_EQ(holds_position(records, uint32_t(c.i)), c.in_records) << c.i;
        }
    }
}

}  // namespace
