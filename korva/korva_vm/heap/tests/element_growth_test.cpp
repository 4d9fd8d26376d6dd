// Appending to element vectors: the capacity class moves up only when the
// class is full, and only non-default attributes are recorded.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "korva/korva_vm/heap/elements.h"

namespace korva {
namespace {

TEST(ElementGrowth, AppendsMoveThroughTheCapacityClasses) {
    ElementArrays arrays;
    ElementsVector v;
    std::vector<std::pair<uint32_t, ElementArrayKey>> moves = {
        {1, ElementArrayKey::E1},     {3, ElementArrayKey::E2},     {5, ElementArrayKey::E3},
        {9, ElementArrayKey::E4},     {17, ElementArrayKey::E6},    {65, ElementArrayKey::E8},
        {257, ElementArrayKey::E10},  {1025, ElementArrayKey::E12}, {4097, ElementArrayKey::E16},
        {65537, ElementArrayKey::E24}};
    size_t next = 0;
    ElementArrayKey before = v.cls;
    for (uint32_t n = 1; n <= 65537; ++n) {
        ASSERT_TRUE(arrays.grow_for_push(v, Value::integer(n), ElementDescriptor{}));
        ASSERT_EQ(v.len, n);
        if (v.cls != before) {
            ASSERT_LT(next, moves.size()) << n;
            EXPECT_EQ(moves[next].first, n);
            EXPECT_EQ(moves[next].second, v.cls) << n;
            ++next;
            before = v.cls;
        }
    }
    EXPECT_EQ(next, moves.size());
    std::span<Value> slots = arrays.get(v);
    EXPECT_EQ(slots[0].signed_payload(), 1);
    EXPECT_EQ(slots[65536].signed_payload(), 65537);
    EXPECT_EQ(slots[4096].signed_payload(), 4097);
}

// From 4,097 slots on a storage is a vector of its own, as long as the
// growth asked for (doubled as it goes on), never the class's whole
// capacity: one element written at index 6,000 of an empty vector takes
// 6,001 slots where a column would give it 65,536.
TEST(ElementGrowth, LargeStoragesTakeTheSlotsTheirElementsNeed) {
    struct Case {
        uint32_t first_len;  // grown from nothing to this length first
        uint32_t then_len;   // then to this one
        ElementArrayKey cls;
        uint32_t slots;  // the room its vector keeps after both
    };
    const Case cases[] = {
        {6001, 6001, ElementArrayKey::E16, 6001},
        {4097, 4098, ElementArrayKey::E16, 8194},
        {4096, 4097, ElementArrayKey::E16, 8192},
        {6001, 70000, ElementArrayKey::E24, 70000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.then_len);
        ElementArrays arrays;
        ElementsVector v;
        ASSERT_TRUE(arrays.grow(v, c.first_len));
        v.len = c.first_len;
        arrays.get(v)[c.first_len - 1] = Value::integer(7);
        ASSERT_TRUE(arrays.grow(v, c.then_len));
        EXPECT_EQ(v.cls, c.cls);
        const auto& boxes = arrays.values(v.cls).slots.boxes;
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].size(), c.then_len);
        EXPECT_EQ(boxes[0].capacity(), c.slots);
        v.len = c.then_len;
        std::span<Value> slots = arrays.get(v);
        EXPECT_EQ(slots[c.first_len - 1].signed_payload(), 7);
        EXPECT_TRUE(slots[0].is_empty());
    }
}

TEST(ElementGrowth, OnlyNonDefaultAttributesAreRecorded) {
    ElementArrays arrays;
    ElementsVector v;
    ASSERT_TRUE(arrays.grow_for_push(v, Value::integer(0), ElementDescriptor{}));
    ElementDescriptor read_only{uint8_t(4), Value::empty(), Value::empty()};
    ASSERT_TRUE(arrays.grow_for_push(v, Value::integer(1), read_only));
    for (int i = 2; i < 12; ++i)
        ASSERT_TRUE(arrays.grow_for_push(v, Value::integer(i), ElementDescriptor{}));
    EXPECT_FALSE(arrays.slot_descriptor(v, 0));
    ASSERT_TRUE(arrays.slot_descriptor(v, 1));
    EXPECT_FALSE(arrays.slot_descriptor(v, 1)->writable());
    const ElementDescriptors* map = arrays.values(v.cls).find_descriptors(v.index);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->size(), 1u);
    // The map travelled with the storage through its class moves.
    EXPECT_EQ(v.cls, ElementArrayKey::E4);
    // An accessor appends an empty slot.
    ElementDescriptor accessor{uint8_t(8), Value::empty(), Value::empty()};
    ASSERT_TRUE(arrays.grow_for_push(v, Value::empty(), accessor));
    EXPECT_TRUE(arrays.get(v)[12].is_empty());
    EXPECT_TRUE(arrays.slot_descriptor(v, 12)->is_accessor());
    // Setting a default again removes the entry, and the map with the last.
    arrays.set_slot_descriptor(v, 1, ElementDescriptor{});
    arrays.set_slot_descriptor(v, 12, ElementDescriptor{});
    EXPECT_EQ(arrays.values(v.cls).find_descriptors(v.index), nullptr);
}

}  // namespace
}  // namespace korva
