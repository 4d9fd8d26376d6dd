// A property addition whose allocations fail one after another: each
// failure is answered as the RangeError of a failed allocation and leaves
// the object as it was, readable and able to take the property later.
// Every allocation of this program goes through the metered allocator,
// whose heap the test refuses one request at a time.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_model.h"
#include "platform/system/seams.h"

namespace korva {
namespace {

// Counts heap requests while installed and refuses the one numbered
// `refuse` (1-based; 0 refuses none).
struct Requests {
    static inline size_t seen = 0, refuse = 0;
    explicit Requests(size_t refused) {
        seen = 0;
        refuse = refused;
        platform::seams::set_heap_refusal([](size_t) { return ++seen == refuse; });
    }
    ~Requests() { platform::seams::set_heap_refusal(nullptr); }
};

PropertyKey key(const char* name) {
    return PropertyKey{Value::small_string(name)};
}

// An object with a shape of its own (as a prototype has) and four keys: a
// fifth moves both its values and its keys to the next class.
struct Transition {
    std::unique_ptr<Agent> agent = std::make_unique<Agent>();
    uint32_t o = 0;
    Transition() {
        install_object_model(*agent);
        o = create_empty_object(*agent, kNoObject);
        if (!OrdinaryObject::make_shape_unique(*agent, o)) ADD_FAILURE() << "no unique shape";
        for (int i = 0; i < 4; ++i) {
            const char* names[] = {"a", "b", "c", "d"};
            if (!PropertyStorage::push(*agent, o, OrdinaryObject::value_of(o), key(names[i]),
                                       Value::integer(i), {}))
                ADD_FAILURE() << "setup push failed";
        }
    }
    // The fifth key, not enumerable: it needs a descriptor entry too.
    JsResult<bool> add() {
        return Object::internal_define_own_property(
            *agent, OrdinaryObject::value_of(o), key("e"),
            PropertyDescriptor::data(Value::integer(9), true, false, true));
    }
};

TEST(TransitionFailure, EachFailedAllocationLeavesTheObjectAsItWas) {
    size_t requests;
    {
        Transition dry;
        Requests count(0);
        ASSERT_TRUE(*dry.add());
        requests = Requests::seen;
    }
    // Values, keys and the descriptor map each allocate at least once.
    ASSERT_GE(requests, 3u);
    for (size_t k = 1; k <= requests; ++k) {
        Transition t;
        Agent& agent = *t.agent;
        const OrdinaryObject before = OrdinaryObject::record(agent, t.o);
        const ObjectShapeRecord shape_before = agent.heap.shapes[before.shape];
        const uint32_t charged = agent.allocated_since_collection;
        JsResult<bool> r;
        {
            Requests refuse(k);
            r = t.add();
        }
        ASSERT_FALSE(r) << "request " << k;
        EXPECT_EQ(error_kind(agent, r.error().value), ExceptionType::RangeError);
        EXPECT_EQ(
            error_message(agent, r.error().value).rfind("memory allocation failed because", 0), 0u);
        const OrdinaryObject after = OrdinaryObject::record(agent, t.o);
        EXPECT_EQ(after.shape, before.shape) << k;
        EXPECT_EQ(after.values, before.values) << k;
        const ObjectShapeRecord& shape_after = agent.heap.shapes[after.shape];
        EXPECT_EQ(shape_after.key_count, 4u) << k;
        EXPECT_EQ(shape_after.keys, shape_before.keys) << k;
        EXPECT_EQ(shape_after.keys_class, shape_before.keys_class) << k;
        EXPECT_EQ(shape_after.values_class, shape_before.values_class) << k;
        EXPECT_GE(agent.allocated_since_collection, charged);
        int i = 0;
        for (const char* name : {"a", "b", "c", "d"}) {
            std::optional<StoredProperty> p =
                OrdinaryObject::get_own_property(agent, t.o, key(name));
            ASSERT_TRUE(p) << name << " after request " << k;
            EXPECT_EQ(p->value.signed_payload(), i++);
            EXPECT_EQ(p->descriptor.code, kDefaultDescriptorCode);
        }
        EXPECT_FALSE(OrdinaryObject::get_own_property(agent, t.o, key("e"))) << k;
        // With memory back the same definition succeeds.
        ASSERT_TRUE(*t.add()) << k;
        std::optional<StoredProperty> e = OrdinaryObject::get_own_property(agent, t.o, key("e"));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->value.signed_payload(), 9);
        EXPECT_FALSE(e->descriptor.enumerable());
        EXPECT_EQ(OrdinaryObject::get_own_property(agent, t.o, key("d"))->descriptor.code,
                  kDefaultDescriptorCode);
    }
}

TEST(TransitionFailure, AnAssignmentThatCannotAddItsPropertyBreaksWithTheError) {
    Transition t;
    Agent& agent = *t.agent;
    Value o = OrdinaryObject::value_of(t.o);
    TryResult<TrySetResult> r;
    {
        Requests refuse(1);
        r = Object::try_set(agent, o, key("e"), Value::integer(1), o);
    }
    ASSERT_TRUE(r);
    ASSERT_FALSE(*r);
    EXPECT_EQ(error_kind(agent, r->error().value), ExceptionType::RangeError);
    EXPECT_FALSE(OrdinaryObject::get_own_property(agent, t.o, key("e")));
    TryResult<TrySetResult> again = Object::try_set(agent, o, key("e"), Value::integer(1), o);
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->kind, TrySetResult::Kind::Done);
}

}  // namespace
}  // namespace korva
