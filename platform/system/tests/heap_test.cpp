#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

}  // namespace
