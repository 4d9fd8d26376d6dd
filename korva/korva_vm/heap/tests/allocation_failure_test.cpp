// Running out of memory while storage grows: the operations answer the
// failure and leave what they were changing as it was. Every allocation of
// this program goes through the metered allocator, whose heap the test
// refuses.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "platform/system/seams.h"

namespace {

using namespace korva;

PropertyKey key(const char* name) {
    return PropertyKey{Value::small_string(name)};
}

// Refuses the heap requests whose size lies in [low, high] while installed
// (a request is the block plus the meter's header).
struct RefuseRequests {
    static inline size_t low = 0, high = 0;
    RefuseRequests(size_t from, size_t to) {
        low = from;
        high = to;
        platform::seams::set_heap_refusal([](size_t size) { return size >= low && size <= high; });
    }
    ~RefuseRequests() { platform::seams::set_heap_refusal(nullptr); }
};

TEST(AllocationFailure, APushThatCannotGrowLeavesTheObjectAsItWas) {
    Agent agent;
    uint32_t o = create_empty_object(agent, kNoObject);
    for (const char* n : {"a", "b", "c", "d"})
        ASSERT_TRUE(PropertyStorage::push(agent, o, OrdinaryObject::value_of(o), key(n),
                                          Value::integer(1), {}));
    OrdinaryObject before = OrdinaryObject::record(agent, o);
    uint32_t shapes = agent.heap.shapes.size();
    uint32_t bytes = agent.allocated_since_collection;
    AllocResult<> r;
    {
        // The fifth key moves the values to E3, whose column is still empty:
        // the column asks for 8 slots of 8 bytes.
        RefuseRequests refuse(64, 64 + 64);
        r = PropertyStorage::push(agent, o, OrdinaryObject::value_of(o), key("e"),
                                  Value::integer(2), {});
    }
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().capacity_overflow);
    EXPECT_GE(r.error().size, 64u);
    EXPECT_EQ(OrdinaryObject::record(agent, o).shape, before.shape);
    EXPECT_EQ(OrdinaryObject::record(agent, o).values, before.values);
    EXPECT_EQ(agent.heap.shapes.size(), shapes);
    EXPECT_EQ(agent.allocated_since_collection, bytes);
    EXPECT_EQ(agent.heap.elements.values(ElementArrayKey::E3).slots.count(), 0u);
    // With memory back, the same push succeeds.
    ASSERT_TRUE(PropertyStorage::push(agent, o, OrdinaryObject::value_of(o), key("e"),
                                      Value::integer(2), {}));
    EXPECT_EQ(OrdinaryObject::get_own_property(agent, o, key("e"))->value.signed_payload(), 2);
}

TEST(AllocationFailure, KeyListAndStoragePushesAnswerTheError) {
    ElementArrays a;
    AllocResult<uint32_t> keys, values, boxed;
    {
        RefuseRequests refuse(16, SIZE_MAX);
        keys = a.push_keys(ElementArrayKey::E4, {});
        values = a.push_values(ElementArrayKey::E6, {}, std::nullopt);
        boxed = a.push_values(ElementArrayKey::E24, {}, std::nullopt);  // the outer vector
    }
    EXPECT_FALSE(keys);
    EXPECT_FALSE(values);
    EXPECT_FALSE(boxed);
    EXPECT_EQ(a.keys(ElementArrayKey::E4).slots.count(), 0u);
    EXPECT_EQ(a.values(ElementArrayKey::E6).slots.count(), 0u);
    EXPECT_EQ(a.values(ElementArrayKey::E24).slots.count(), 0u);
}

TEST(AllocationFailureDeathTest, ObjectCreationThatCannotAllocateStops) {
    EXPECT_DEATH(
        {
            Agent agent;
            uint32_t root = ObjectShape::get_shape_for_prototype(agent, kNoObject);
            uint32_t s = root;
            for (int i = 0; i < 17; ++i)
                s = *ObjectShape::add_property(agent, s, PropertyKey{Value::integer(i)});
            PropertyEntry e{key("a")};
            // The first E6 storage asks for 64 slots of 8 bytes.
            RefuseRequests refuse(512, 512 + 64);
            std::vector<PropertyEntry> entries(17, e);
            OrdinaryObject::create_with_entries(agent, s, entries);
        },
        "Failed to create object: memory allocation of");
}

}  // namespace
