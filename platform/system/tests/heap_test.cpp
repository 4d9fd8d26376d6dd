#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/system/heap.h"
#include "platform/system/seams.h"

namespace {

bool refuse_4242(size_t size) {
    return size == 4242;
}

class HeapRefusal : public ::testing::Test {
  protected:
    void SetUp() override { platform::seams::set_heap_refusal(refuse_4242); }
    void TearDown() override { platform::seams::set_heap_refusal(nullptr); }
};

TEST_F(HeapRefusal, RefusedSizeFailsEveryKindOfRequest) {
    EXPECT_EQ(platform::heap_alloc(4242), nullptr);
    EXPECT_EQ(platform::heap_alloc_zeroed(4242), nullptr);
    void* other = platform::heap_alloc(4241);
    ASSERT_NE(other, nullptr);
    std::memset(other, 0x5A, 4241);
    EXPECT_EQ(platform::heap_realloc(other, 4242), nullptr);
    // A refused resize leaves the block as it was.
    EXPECT_EQ(static_cast<unsigned char*>(other)[4240], 0x5A);
    platform::heap_free(other);
}

TEST(Heap, BlocksAreEightAlignedAndZeroedOnRequest) {
    for (size_t size : {size_t{0}, size_t{1}, size_t{7}, size_t{24}, size_t{4096}}) {
        void* p = platform::heap_alloc(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << size;
        platform::heap_free(p);
    }
    auto* z = static_cast<unsigned char*>(platform::heap_alloc_zeroed(1000));
    ASSERT_NE(z, nullptr);
    for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(z[i], 0) << i;
    platform::heap_free(z);
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// This process's resident bytes (the second field of /proc/self/statm).
uint64_t resident_bytes() {
    std::ifstream in("/proc/self/statm");
    uint64_t size = 0;
    uint64_t pages = 0;
    in >> size >> pages;
    return pages * 4096;
}

// A heap whose last block is still in use cannot shrink at its end: the
// C library keeps the 64 MB freed below it resident for later requests
// until they are given back.
TEST(Heap, GivingBackReturnsTheFreePagesOfAHeapThatCannotShrink) {
    constexpr size_t kBlock = 64 << 10;
    std::vector<void*> blocks;
    for (int i = 0; i < 1024; ++i) {
        void* p = platform::heap_alloc(kBlock);
        ASSERT_NE(p, nullptr);
        std::memset(p, 0x5A, kBlock);
        blocks.push_back(p);
    }
    for (size_t i = 0; i + 1 < blocks.size(); ++i) platform::heap_free(blocks[i]);
    const uint64_t kept = resident_bytes();
    platform::heap_give_back();
    const uint64_t given = resident_bytes();
    platform::heap_free(blocks.back());
    EXPECT_GT(kept - std::min(kept, given), uint64_t{32} << 20)
        << "resident " << (kept >> 20) << " MB before, " << (given >> 20) << " MB after";
}

#endif

}  // namespace
