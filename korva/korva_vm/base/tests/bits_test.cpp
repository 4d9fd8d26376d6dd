#include <gtest/gtest.h>

#include <cstdint>

#include "korva/korva_vm/base/bits.h"

namespace {

using korva::lowest_set_bit;

// Words whose lowest set bit lies in either half and at the edges of each,
// with higher bits set that a scan must not see (a 32-bit build scans the
// halves apart).
TEST(BitsTest, LowestSetBitOfWordsAcrossBothHalves) {
    struct Case {
        uint64_t word;
        uint32_t bit;
    };
    const Case cases[] = {
        {1, 0},
        {0xFFFFFFFFFFFFFFFFull, 0},
        {0x80, 7},
        {0x8000000080000000ull, 31},
        {0x0000000100000000ull, 32},
        {0xFFFFFFFF00000000ull, 32},
        {0x0080000000000000ull, 55},
        {0x8000000000000000ull, 63},
    };
    for (const Case& c : cases) EXPECT_EQ(lowest_set_bit(c.word), c.bit) << std::hex << c.word;
    static_assert(lowest_set_bit(0x0000000200000000ull) == 33);
}

}  // namespace
