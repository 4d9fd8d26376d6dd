/*
 * Checks how arrays are created and how their properties are then read, in two groups of tests
 * over a shared object fixture. The first group fixes the storage class, length, backing object
 * and allocation charge that a capacity or a list of values leads to, and what happens at the heap
 * limit. The second reads keys through `internal_get` and `try_get`, and plants different values
 * on the array, its backing object and its prototype so that the result shows which of them
 * answered. Both fixtures set the realm's array prototype before a test body creates an array.
 */
#include "korva/korva_vm/object/array_create.h"

#include <algorithm>
#include <vector>

#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

struct ArrayCreateTest : ObjectFixture {
    // The realm's array prototype has to exist first: creation compares a given prototype with it
    // to decide whether the array needs a backing object.
    ArrayCreateTest() { realm_record().array_prototype = object(); }

    ElementsVector elements(Value array) {
        return agent.heap.arrays.elements(ArrayIndex{array.heap_index()});
    }
    uint32_t backing(Value array) {
        return agent.heap.arrays.backing_object(ArrayIndex{array.heap_index()});
    }

    // A host that measures the heap at 1 MiB, with `room` bytes left
    // under the limit; `m.asked` counts its measurements.
    void limit_heap_to(uint32_t room) {
        agent.host_hooks.data = &m;
        // The host hook and the size at the last collection report the same number of bytes, so
        // the room left is exactly `room` whichever of the two a check reads. `m.asked` is not
        // reset here, so a second call in one test goes on counting.
        agent.host_hooks.measured_heap_bytes = measured;
        agent.heap_size_at_collection = m.bytes;
        agent.heap_limit = m.bytes + room;
    }
    Measure m{1u << 20};
};

TEST_F(ArrayCreateTest, AnEmptyArrayHasNoStorageAndNoBackingObject) {
    Value a = *array_create(agent, 0, 0);
    EXPECT_EQ(a.tag(), Tag::Array);
    EXPECT_EQ(elements(a).cls, ElementArrayKey::Empty);
    EXPECT_EQ(elements(a).len, 0u);
    EXPECT_TRUE(Array::length_writable(agent, a.heap_index()));
    EXPECT_EQ(backing(a), 0u);
}

// Naming the realm's own prototype explicitly is the same as naming none. Another prototype is
// kept on the backing object, and asking the array for its prototype gives the same answer as
// asking that object.
TEST_F(ArrayCreateTest, OnlyAPrototypeOtherThanTheRealmsArrayPrototypeMakesABackingObject) {
    Value own = *array_create(agent, 0, 0, realm_record().array_prototype);
    EXPECT_EQ(backing(own), 0u);

    Value other_prototype = object();
    Value other = *array_create(agent, 0, 0, other_prototype);
    ASSERT_NE(backing(other), 0u);
    Value b = OrdinaryObject::value_of(backing(other));
    EXPECT_VALUE(*Object::internal_prototype(agent, b), other_prototype);
    EXPECT_VALUE(*Object::internal_prototype(agent, other), other_prototype);
}

TEST_F(ArrayCreateTest, TheCapacityChoosesTheStorageClass) {
    // Neighbouring capacities sit on both sides of a class edge: 4096 still fits E12, 4097 moves
    // to E16, and 65537 moves on to E24. The classes are not consecutive, so 17 goes straight to
    // E6.
    struct Case {
        uint32_t capacity;
        ElementArrayKey cls;
    } cases[] = {{1, ElementArrayKey::E1},        {2, ElementArrayKey::E1},
                 {3, ElementArrayKey::E2},        {4, ElementArrayKey::E2},
                 {5, ElementArrayKey::E3},        {17, ElementArrayKey::E6},
                 {4096, ElementArrayKey::E12},    {4097, ElementArrayKey::E16},
                 {65536, ElementArrayKey::E16},   {65537, ElementArrayKey::E24},
                 {16777217, ElementArrayKey::E32}};
    for (const Case& c : cases) {
        Value a = *array_create(agent, c.capacity, c.capacity);
        EXPECT_EQ(elements(a).cls, c.cls) << c.capacity;
        // The storage holds every slot below the capacity, all holes.
        std::span<Value> slots = Array::stored_elements(agent, a.heap_index());
        // The span covers the capacity asked for, not the room of the class: 5 slots for a
        // capacity of 5, although E3 also has to serve larger ones.
        ASSERT_EQ(slots.size(), c.capacity) << c.capacity;
        EXPECT_TRUE(slots.front().is_empty());
        EXPECT_TRUE(slots.back().is_empty());
    }
}

// A length of 1000 over 2 stored slots is a valid array. Index 500 lies below the length but past
// the storage, and reads as a hole instead of running off the slots.
TEST_F(ArrayCreateTest, TheLengthIsIndependentOfTheCapacity) {
    Value a = *array_create(agent, 1000, 2);
    EXPECT_EQ(Array::length(agent, a.heap_index()), 1000u);
    EXPECT_EQ(elements(a).cls, ElementArrayKey::E1);
    EXPECT_EQ(Array::stored_elements(agent, a.heap_index()).size(), 2u);
    EXPECT_TRUE(Array::element(agent, a.heap_index(), 500).is_empty());
}

TEST_F(ArrayCreateTest, OnlyCapacitiesAbove4096AreTestedAgainstTheHeapLimit) {
    // 4097 elements are 32,776 bytes: one byte over the limit fails.
    limit_heap_to(32775);
    // A capacity of 4096 is created without one measurement by the host; the next slot, 4097,
    // causes the first.
    ASSERT_TRUE(array_create(agent, 0, 4096));
    EXPECT_EQ(m.asked, 0);
    JsResult<Value> over = array_create(agent, 0, 4097);
    ASSERT_FALSE(over);
    EXPECT_EQ(m.asked, 1);
    EXPECT_EQ(error_kind(agent, over.error().value), ExceptionType::RangeError);
    EXPECT_EQ(message(over.error()), "Out of memory: allocation over the heap limit");

    // An allocation that fills the room exactly is allowed: 4097 slots of 8 bytes are 32,776
    // bytes, the very room given here.
    limit_heap_to(32776);
    EXPECT_TRUE(array_create(agent, 0, 4097));
}

// The heap starts out over its limit, 1000 bytes against 1, so a request for a single byte fails
// while a request for none still passes.
TEST_F(ArrayCreateTest, CheckingZeroBytesAlwaysAllows) {
    agent.heap_limit = 1;
    agent.heap_size_at_collection = 1000;
    EXPECT_TRUE(check_heap_limit(agent, 0));
    EXPECT_FALSE(check_heap_limit(agent, 1));
}

TEST_F(ArrayCreateTest, AListFillsTheArrayInOrder) {
    std::vector<Value> values = {Value::integer(1), str("two"), Value::undefined()};
    Value a = create_array_from_list(agent, values);
    EXPECT_EQ(Array::length(agent, a.heap_index()), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_VALUE(Array::element(agent, a.heap_index(), i), values[i]);
    // Index 3 equals the length, and reading it gives the empty value, not an error.
    EXPECT_TRUE(Array::element(agent, a.heap_index(), 3).is_empty());

    Value none = create_array_from_list(agent, {});
    EXPECT_EQ(Array::length(agent, none.heap_index()), 0u);
    EXPECT_EQ(elements(none).cls, ElementArrayKey::Empty);
}

// An array made from values is the array `array_create` makes for as many
// slots, filled: the same class, length, slots and charge, at every class
// edge, past the heap-limit test's edge and in a boxed class.
TEST_F(ArrayCreateTest, AnArrayOfValuesIsTheFilledArrayOfItsCapacity) {
    for (uint32_t n : {0u, 1u, 2u, 3u, 5u, 16u, 17u, 4097u, 65537u}) {
        // The values are built before the first charge is read, so whatever `str` allocates stays
        // out of both differences. Every third value, from index 1 on, is a string, which mixes
        // the kinds of value being copied.
        std::vector<Value> values;
        for (uint32_t i = 0; i < n; ++i)
            values.push_back(i % 3 == 1 ? str("value text") : Value::integer(i));
        const uint32_t charged_before = agent.allocated_since_collection;
        Value expected = *array_create(agent, n, n);
        std::span<Value> filled = Array::stored_elements(agent, expected.heap_index());
        std::copy(values.begin(), values.end(), filled.begin());
        // `array_create` leaves holes, so filling them by hand needs this separate charge for the
        // slots. `array_of_values` must charge the sum of both steps in its one call.
        charge_element_slots(agent, n);
        const uint32_t charged_between = agent.allocated_since_collection;
        Value made = *array_of_values(agent, values);
        EXPECT_EQ(agent.allocated_since_collection - charged_between,
                  charged_between - charged_before)
            << n;
        EXPECT_EQ(elements(made).cls, elements(expected).cls) << n;
        EXPECT_EQ(elements(made).len, n);
        EXPECT_EQ(elements(made).flag, elements(expected).flag) << n;
        EXPECT_EQ(backing(made), 0u);
        std::span<Value> slots = Array::stored_elements(agent, made.heap_index());
        ASSERT_EQ(slots.size(), n);
        for (uint32_t i = 0; i < n; ++i)
            ASSERT_TRUE(slots[i].bits_equal(values[i])) << n << " at " << i;
    }
}

TEST_F(ArrayCreateTest, AnArrayOfValuesPastTheUncheckedSizeIsTestedAgainstTheHeapLimit) {
    limit_heap_to(32775);
    const std::vector<Value> values(4097, Value::integer(1));
    ASSERT_TRUE(array_of_values(agent, std::span<const Value>(values).first(4096)));
    EXPECT_EQ(m.asked, 0);
    JsResult<Value> over = array_of_values(agent, values);
    ASSERT_FALSE(over);
    EXPECT_EQ(message(over.error()), "Out of memory: allocation over the heap limit");
    limit_heap_to(32776);
    EXPECT_TRUE(array_of_values(agent, values));
}

// `create_array_from_list` returns a plain value and has no way to report an error. When 10,000
// slots, 80,000 bytes, do not fit into the 100 bytes left, the failure travels through the agent
// instead: the caller gets an empty array, and the termination state is set.
TEST_F(ArrayCreateTest, AListOverTheLimitInTerminationModeGivesAnEmptyArrayAndTerminates) {
    agent.heap_limit = 1000;
    agent.heap_size_at_collection = 900;
    agent.terminate_on_heap_limit = true;
    std::vector<Value> values(10000, Value::integer(7));
    Value a = create_array_from_list(agent, values);
    EXPECT_EQ(Array::length(agent, a.heap_index()), 0u);
    EXPECT_EQ(elements(a).cls, ElementArrayKey::Empty);
    EXPECT_EQ(agent.termination_state, kTerminationOutOfMemory);
    // With the countdown at 1, the very next `charge_poll` reports the termination, so script does
    // not run on for long with the empty array.
    EXPECT_EQ(agent.poll_countdown, 1u);
    JsResult<> poll = charge_poll(agent);
    ASSERT_FALSE(poll);
    EXPECT_EQ(message(poll.error()), "Script terminated: out of memory");
}

// A termination state that is already set wins over the out-of-memory one. The list is just as
// oversized as in the test before, yet the poll still reports the interruption.
TEST_F(ArrayCreateTest, AnInterruptedAgentStaysInterrupted) {
    agent.heap_limit = 1000;
    agent.heap_size_at_collection = 900;
    agent.terminate_on_heap_limit = true;
    agent.termination_state = kTerminationInterrupted;
    std::vector<Value> values(10000, Value::integer(7));
    create_array_from_list(agent, values);
    EXPECT_EQ(agent.termination_state, kTerminationInterrupted);
    JsResult<> poll = charge_poll(agent);
    ASSERT_FALSE(poll);
    EXPECT_EQ(message(poll.error()), "Script terminated: interrupted");
}

// A new agent holds no arrays, so index 1 is already out of range. The read must stop the process,
// which the death test observes in a child process.
TEST(ArrayRecord, AnIndexPastTheVectorStops) {
    Agent agent;
    EXPECT_DEATH(Array::length(agent, 1), "Invalid Array reference");
}

}  // namespace
}  // namespace korva::object_testing

namespace korva::object_testing {
namespace {

// Returns its receiver, so a test can tell which object a getter was called on.
JsResult<Value> this_of_getter(Agent&, Value this_value, std::span<Value>, Value) {
    return this_value;
}

struct ArrayGetTest : ObjectFixture {
    Value array_prototype;
    ArrayGetTest() {
        array_prototype = object();
        realm_record().array_prototype = array_prototype;
    }
    // The object is passed as its own receiver, as in a plain `o[k]`. The result is dereferenced
    // unchecked, so this suits reads that are expected not to throw.
    Value get_key(Value o, PropertyKey k) { return *Object::internal_get(agent, o, k, o); }
    TryGetResult try_key(Value o, PropertyKey k) { return Object::try_get(agent, o, k, o); }
    // Element `k` of `array` becomes a hole with descriptor `d`.
    void describe_hole(Value array, uint32_t k, ElementDescriptor d) {
        ElementsVector v = agent.heap.arrays.elements(ArrayIndex{array.heap_index()});
        StorageAccess access = agent.heap.elements.get_descriptors(v);
        // The slot has to become a hole as well: a descriptor on a hole is what makes the property
        // an accessor here, with no value stored.
        access.all[k] = Value::empty();
        // Storage that already has a descriptor map gains an entry, which keeps the descriptors of
        // other holes; otherwise a new map is attached.
        if (access.entry.occupied()) {
            access.entry.map->insert(k, d);
            return;
        }
        ElementDescriptors map;
        map.insert(k, d);
        access.entry.attach(std::move(map));
    }
};

TEST_F(ArrayGetTest, LengthAndElementsComeFromTheRecord) {
    std::vector<Value> values = {Value::integer(10), Value::integer(11)};
    Value a = create_array_from_list(agent, values);
    EXPECT_VALUE(get_key(a, length_key()), Value::integer(2));
    EXPECT_VALUE(get_key(a, PropertyKey{Value::integer(1)}), Value::integer(11));
    EXPECT_VALUE(try_key(a, PropertyKey{Value::integer(0)}).value, Value::integer(10));
    EXPECT_TRUE(*Object::internal_has_property(agent, a, PropertyKey{Value::integer(1)}));
    // Index 2 equals the length, and the prototype, a plain object, lacks it too, so the whole
    // chain answers no.
    EXPECT_FALSE(*Object::internal_has_property(agent, a, PropertyKey{Value::integer(2)}));
}

TEST_F(ArrayGetTest, AHoleWithoutDescriptorAsksThePrototypeWithTheArrayAsThis) {
    Value a = *array_create(agent, 3, 3);
    Value getter = builtin(this_of_getter);
    define_accessor(array_prototype, PropertyKey{Value::integer(1)}, getter, Value::undefined());
    // The getter is found on the prototype but returns the array, which shows that the original
    // receiver is carried along the chain.
    EXPECT_VALUE(get_key(a, PropertyKey{Value::integer(1)}), a);
    EXPECT_TRUE(get_key(a, PropertyKey{Value::integer(2)}).is_undefined());
}

TEST_F(ArrayGetTest, AHoleWithADescriptorAnswersItsGetterOrUndefined) {
    Value a = *array_create(agent, 4, 4);
    Value getter = builtin(this_of_getter);
    // Index 2 gets a value on the prototype so that the last check means something: a read that
    // wrongly walked on would give 99, not undefined.
    define(array_prototype, PropertyKey{Value::integer(2)}, Value::integer(99));
    ElementDescriptor with_getter{12, getter, Value::empty()};
    describe_hole(a, 1, with_getter);
    EXPECT_VALUE(get_key(a, PropertyKey{Value::integer(1)}), a);
    TryGetResult r = try_key(a, PropertyKey{Value::integer(1)});
    // `try_get` does not run the getter; it answers with the kind Get and leaves the call to its
    // caller, whereas `internal_get` above made the call.
    EXPECT_EQ(r.kind, TryGetResult::Kind::Get);
    // An accessor without a getter reads undefined, never the prototype's.
    describe_hole(a, 2, ElementDescriptor{8, Value::empty(), Value::empty()});
    EXPECT_TRUE(get_key(a, PropertyKey{Value::integer(2)}).is_undefined());
}

TEST_F(ArrayGetTest, NamedKeysGoToTheBackingObjectAndIndexesNeverDo) {
    Value other = object();
    // A prototype other than the realm's forces a backing object, which the test then fills
    // directly.
    Value a = *array_create(agent, 3, 3, other);
    uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{a.heap_index()});
    Value b = OrdinaryObject::value_of(backing);
    define(b, "x", Value::integer(1));
    define(b, PropertyKey{Value::integer(5)}, Value::integer(5));
    define(b, PropertyKey{Value::integer(-1)}, Value::integer(-1));
    define(b, PropertyKey{Value::integer(4294967295)}, Value::integer(7));
    // A decoy: the array's length is 3, so an answer of 1234 would mean that the backing object
    // had been asked.
    define(b, length_key(), Value::integer(1234));
    define(other, PropertyKey{Value::integer(5)}, Value::integer(55));

    EXPECT_VALUE(get_key(a, key("x")), Value::integer(1));
    // Index 5 is past the length: the prototype answers, not the backing object.
    EXPECT_VALUE(get_key(a, PropertyKey{Value::integer(5)}), Value::integer(55));
    // -1 and 2^32 - 1 are no array indexes.
    EXPECT_VALUE(get_key(a, PropertyKey{Value::integer(-1)}), Value::integer(-1));
    EXPECT_VALUE(get_key(a, PropertyKey{Value::integer(4294967295)}), Value::integer(7));
    // "length" stays the record's.
    EXPECT_VALUE(get_key(a, length_key()), Value::integer(3));
}

// With no backing object to ask, a name and the non-index -1 both go on to the realm's array
// prototype, which is also what the array reports as its prototype.
TEST_F(ArrayGetTest, WithoutABackingObjectNonIndexKeysGoToTheRealmsArrayPrototype) {
    Value a = *array_create(agent, 0, 0);
    define(array_prototype, "push", Value::integer(8));
    define(array_prototype, PropertyKey{Value::integer(-1)}, Value::integer(9));
    EXPECT_VALUE(get_key(a, key("push")), Value::integer(8));
    EXPECT_VALUE(get_key(a, PropertyKey{Value::integer(-1)}), Value::integer(9));
    EXPECT_VALUE(*Object::internal_prototype(agent, a), array_prototype);
}

}  // namespace
}  // namespace korva::object_testing
