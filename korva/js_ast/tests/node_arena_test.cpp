// The tree's storage: what a large list takes from the allocator, and the
// small nodes carved around it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "korva/js_ast/node_arena.h"

namespace korva::js_ast {
namespace {

TEST(NodeArena, ALargeListTakesItsOwnSizeAndSmallNodesKeepTheirBlock) {
    for (const uint32_t count : {(1u << 20) / 8 + 1, 1u << 20, 3'000'001u}) {
        NodeArena arena;
        uint64_t* first = arena.make<uint64_t>(uint64_t(1));
        const uint64_t before = arena.reserved_bytes();
        std::vector<uint64_t> items(count);
        for (uint32_t i = 0; i < count; ++i) items[i] = i;
        const List<uint64_t> list = arena.list(items);
        const uint64_t taken = arena.reserved_bytes() - before;
        // The items and a block header, not a block doubled to fit them.
        EXPECT_GE(taken, uint64_t(count) * 8) << count;
        EXPECT_LE(taken, uint64_t(count) * 8 + 64) << count;
        // Small nodes after it come from the block they came from before.
        uint64_t* second = arena.make<uint64_t>(uint64_t(2));
        EXPECT_EQ(arena.reserved_bytes() - before, taken) << count;
        EXPECT_EQ(second, first + 1) << count;
        ASSERT_EQ(list.size(), count);
        EXPECT_EQ(list[0], 0u);
        EXPECT_EQ(list[count - 1], count - 1);
        EXPECT_EQ(*first, 1u);
    }
    // A large list first of all, then small nodes and another large list.
    NodeArena arena;
    const List<uint64_t> big = arena.list(std::vector<uint64_t>(1u << 18, 7));
    uint64_t* small = arena.make<uint64_t>(uint64_t(3));
    const List<uint64_t> other = arena.list(std::vector<uint64_t>(1u << 18, 9));
    EXPECT_EQ(big[(1u << 18) - 1], 7u);
    EXPECT_EQ(other[0], 9u);
    EXPECT_EQ(*small, 3u);
}

}  // namespace
}  // namespace korva::js_ast
