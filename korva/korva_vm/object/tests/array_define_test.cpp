/*
 * Exercises own-property definition on arrays: elements, holes, "length" and keys that are not
 * array indexes. The fixture's helpers build partial descriptors and pass them to
 * Object::internal_define_own_property; the tests then read the result back through the
 * garbage-free lookup, the length in the array's record and, where storage matters, the element
 * slots or the backing object. Two kinds of failure are kept apart: a result holding false is a
 * refused definition, while a result holding an error is a thrown exception. Some cases also
 * compare the full form with the garbage-free one, which gives no answer when it cannot finish the
 * work itself.
 */
#include "korva/korva_vm/object/array_define.h"

#include <cmath>
#include <vector>

#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/value/number.h"

namespace korva::object_testing {
namespace {

JsResult<Value> two(Agent&, Value, std::span<Value>, Value) {
    return Value::integer(2);
}

struct ArrayDefineTest : ObjectFixture {
    // The realm needs an array prototype before a test creates its first array; a fresh ordinary
    // object serves.
    ArrayDefineTest() { realm_record().array_prototype = object(); }

    Value array(std::initializer_list<Value> values) {
        std::vector<Value> v(values);
        return create_array_from_list(agent, v);
    }
    uint32_t length(Value a) { return Array::length(agent, a.heap_index()); }
    JsResult<bool> define_own(Value a, PropertyKey k, const PropertyDescriptor& d) {
        return Object::internal_define_own_property(agent, a, k, d);
    }
    JsResult<bool> set_length(Value a, Value v) {
        return define_own(a, key("length"), value_only(v));
    }
    // The first dereference relies on the garbage-free form having an answer, the second on that
    // answer not being an error. What remains is empty for a hole or for an index past the end.
    std::optional<PropertyDescriptor> own(Value a, int64_t i) {
        return **Object::try_get_own_property(agent, a, PropertyKey{Value::integer(i)});
    }
    // Both presence flags are cleared, so the descriptor names no attribute at all. The helpers
    // below add just the field under test, and everything else on the property has to stay as it
    // was.
    static PropertyDescriptor generic() {
        PropertyDescriptor d;
        d.has_enumerable = d.has_configurable = false;
        return d;
    }
    static PropertyDescriptor value_only(Value v) {
        PropertyDescriptor d = generic();
        d.value = v;
        return d;
    }
    static PropertyDescriptor with_writable(bool w) {
        PropertyDescriptor d = generic();
        d.writable = w ? 1 : 0;
        return d;
    }
    PropertyKey index(int64_t i) { return PropertyKey{Value::integer(i)}; }
    // Setting has_configurable is what makes the false count; without it the descriptor would not
    // mention the attribute. A failed ASSERT_TRUE returns from this helper alone, so the calling
    // test would carry on.
    void make_non_configurable(Value a, int64_t i) {
        PropertyDescriptor d = generic();
        d.has_configurable = true;
        d.configurable = false;
        ASSERT_TRUE(*define_own(a, index(i), d));
    }
};

TEST_F(ArrayDefineTest, ShrinkingDeletesFromTheTopAndStopsAboveANonConfigurableElement) {
    Value a = array({Value::integer(1), Value::integer(2), Value::integer(3)});
    ASSERT_TRUE(*set_length(a, Value::integer(0)));
    EXPECT_EQ(length(a), 0u);
    EXPECT_FALSE(own(a, 0));

    Value b = array({Value::integer(1), Value::integer(2), Value::integer(3)});
    make_non_configurable(b, 1);
    // Index 2 is deleted, index 1 refuses, and the length settles at 1 + 1 = 2. The call reports
    // false although part of the shrink has happened.
    EXPECT_FALSE(*set_length(b, Value::integer(0)));
    EXPECT_EQ(length(b), 2u);
    EXPECT_FALSE(own(b, 2));
    EXPECT_VALUE(own(b, 1)->value, Value::integer(2));
    EXPECT_VALUE(own(b, 0)->value, Value::integer(1));
    // Growing again gives holes where the deleted elements were.
    ASSERT_TRUE(*set_length(b, Value::integer(3)));
    EXPECT_FALSE(own(b, 2));
}

TEST_F(ArrayDefineTest, ANewLengthMustSurviveToUint32) {
    Value a = array({Value::integer(1), Value::integer(2), Value::integer(3)});
    // A length is valid only if its uint32 conversion equals the number itself. 3.5 becomes 3, -1
    // becomes 4294967295, and both 2^32 and NaN become 0, so all four differ from their input.
    for (double bad : {3.5, -1.0, 4294967296.0, std::nan("")}) {
        JsResult<bool> r = set_length(a, Number::from_f64(agent, bad));
        ASSERT_FALSE(r) << bad;
        // A bad length throws instead of returning false, and the old length of 3 must survive the
        // attempt.
        EXPECT_EQ(error_kind(agent, r.error().value), ExceptionType::RangeError);
        EXPECT_EQ(message(r.error()), "invalid array length");
        EXPECT_EQ(length(a), 3u);
        // The garbage-free form leaves it to the full one.
        EXPECT_FALSE(Object::try_define_own_property(agent, a, key("length"),
                                                     value_only(Number::from_f64(agent, bad))));
    }
    // The string converts to the number 2 first, so it passes the same check as a numeric length.
    ASSERT_TRUE(*set_length(a, Value::small_string("2")));
    EXPECT_EQ(length(a), 2u);
    // Converting this object calls its valueOf, which can run arbitrary code. The garbage-free
    // form therefore declines, while the full form calls two() and shrinks the array from 3 to 2.
    Value valued = object();
    define(valued, "valueOf", builtin(two));
    Value c = array({Value::integer(1), Value::integer(2), Value::integer(3)});
    EXPECT_FALSE(Object::try_define_own_property(agent, c, key("length"), value_only(valued)));
    ASSERT_TRUE(*set_length(c, valued));
    EXPECT_EQ(length(c), 2u);
}

TEST_F(ArrayDefineTest, AReadOnlyLength) {
    Value a = array({Value::integer(1), Value::integer(2)});
    ASSERT_TRUE(*define_own(a, key("length"), with_writable(false)));
    // Locking "length" leaves the elements' own attributes alone.
    EXPECT_EQ(own(a, 0)->writable, 1);
    std::optional<PropertyDescriptor> d = **Object::try_get_own_property(agent, a, key("length"));
    EXPECT_EQ(d->writable, 0);
    EXPECT_FALSE(d->enumerable || d->configurable);
    // Index 2 equals the current length, so adding it would have to raise the length to 3.
    EXPECT_FALSE(
        *define_own(a, index(2), PropertyDescriptor::data(Value::integer(3), true, true, true)));
    // With "length" read-only, growing and shrinking are both refused, and so is making it
    // writable again, because the property is not configurable. Setting the value it already has
    // changes nothing and succeeds.
    EXPECT_FALSE(*set_length(a, Value::integer(5)));
    EXPECT_FALSE(*set_length(a, Value::integer(1)));
    EXPECT_FALSE(*define_own(a, key("length"), with_writable(true)));
    EXPECT_TRUE(*set_length(a, Value::integer(2)));
    EXPECT_EQ(length(a), 2u);
    // Existing elements can still change.
    EXPECT_TRUE(*define_own(a, index(0), value_only(Value::integer(9))));

    Value b = array({});
    // "length" is neither enumerable nor configurable, so a descriptor asking for either is
    // refused even while the length is still writable. One that names no field asks for no change
    // and is accepted.
    PropertyDescriptor enumerable = generic();
    enumerable.has_enumerable = enumerable.enumerable = true;
    PropertyDescriptor configurable = generic();
    configurable.has_configurable = configurable.configurable = true;
    EXPECT_FALSE(*define_own(b, key("length"), enumerable));
    EXPECT_FALSE(*define_own(b, key("length"), configurable));
    EXPECT_TRUE(*define_own(b, key("length"), generic()));
}

TEST_F(ArrayDefineTest, IndexesPastTheEndLeaveHolesAndOtherKeysGoToTheBackingObject) {
    Value a = array({Value::integer(1), Value::integer(2)});
    ASSERT_TRUE(
        *define_own(a, index(10), PropertyDescriptor::data(Value::integer(11), true, true, true)));
    // The length becomes 10 + 1 = 11. Indexes 2 to 9 read as absent, and the gap alone is no
    // reason to create a backing object.
    EXPECT_EQ(length(a), 11u);
    for (int64_t i = 2; i < 10; ++i) EXPECT_FALSE(own(a, i)) << i;
    EXPECT_VALUE(own(a, 10)->value, Value::integer(11));
    EXPECT_EQ(agent.heap.arrays.backing_object(ArrayIndex{a.heap_index()}), 0u);
    // 2^32 - 1 is not an array index.
    ASSERT_TRUE(*define_own(a, index(4294967295),
                            PropertyDescriptor::data(Value::integer(1), true, true, true)));
    // The largest array index is 4294967294, so this key is an ordinary property and must not move
    // the length. Storing it is what creates the backing object, and reads through the array have
    // to find it there.
    EXPECT_EQ(length(a), 11u);
    uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{a.heap_index()});
    ASSERT_NE(backing, 0u);
    EXPECT_TRUE(OrdinaryObject::get_own_property(agent, backing, index(4294967295)));
    EXPECT_VALUE(*Object::internal_get(agent, a, index(4294967295), a), Value::integer(1));
    // A default element keeps no descriptor entry.
    ElementsVector v = agent.heap.arrays.elements(ArrayIndex{a.heap_index()});
    EXPECT_FALSE(agent.heap.elements.slot_descriptor(v, 10));
}

TEST_F(ArrayDefineTest, AHoleTakesAnAccessorWithoutFunctions) {
    // An empty value in the list stands for a hole.
    Value a = array({Value::empty(), Value::integer(1)});
    PropertyDescriptor d = generic();
    // A getter field that is present but undefined is enough to make this an accessor descriptor.
    // The fields left out take the defaults of a new property: set is undefined, enumerable and
    // configurable are false.
    d.get = Value::undefined();
    ASSERT_TRUE(*define_own(a, index(0), d));
    std::optional<PropertyDescriptor> e = own(a, 0);
    ASSERT_TRUE(e);
    EXPECT_TRUE(e->is_accessor());
    EXPECT_TRUE(e->get.is_undefined() && e->set.is_undefined());
    EXPECT_FALSE(e->enumerable || e->configurable);
    EXPECT_TRUE(Object::internal_get(agent, a, index(0), a)->is_undefined());
    // An accessor with a getter answers reads through it.
    Value f = builtin(two);
    PropertyDescriptor getter = generic();
    getter.get = f;
    Value b = array({Value::empty()});
    ASSERT_TRUE(*define_own(b, index(0), getter));
    EXPECT_VALUE(*Object::internal_get(agent, b, index(0), b), Value::integer(2));
}

TEST_F(ArrayDefineTest, ANonExtensibleArrayRefusesNewElementsAndHoles) {
    Value a = array({Value::integer(1), Value::empty()});
    // The non-extensible flag is a bit in the backing object's shape, so the array needs a backing
    // object before it can be marked.
    uint32_t backing = Object::create_backing_object(agent, a);
    OrdinaryObject::record(agent, backing).shape |= kNonExtensibleBit;
    EXPECT_FALSE(Object::internal_extensible(agent, a));
    EXPECT_FALSE(
        *define_own(a, index(2), PropertyDescriptor::data(Value::integer(3), true, true, true)));
    // Index 1 lies below the length but is a hole, so defining it would create a property and is
    // refused just like index 2. Index 0 exists and can still change.
    EXPECT_FALSE(
        *define_own(a, index(1), PropertyDescriptor::data(Value::integer(3), true, true, true)));
    EXPECT_TRUE(*define_own(a, index(0), value_only(Value::integer(5))));
    EXPECT_VALUE(own(a, 0)->value, Value::integer(5));
    EXPECT_EQ(length(a), 2u);
}

TEST_F(ArrayDefineTest, AFrozenElementTakesOnlyItsOwnValue) {
    Value a = array({Value::integer(1)});
    ASSERT_TRUE(
        *define_own(a, index(0), PropertyDescriptor::data(Value::integer(1), false, true, false)));
    // An element that is neither writable nor configurable accepts a definition that changes
    // nothing, so 1 passes and 2 is refused.
    EXPECT_TRUE(*define_own(a, index(0), value_only(Value::integer(1))));
    EXPECT_FALSE(*define_own(a, index(0), value_only(Value::integer(2))));
    EXPECT_VALUE(own(a, 0)->value, Value::integer(1));
    // Making it the default again drops its descriptor entry.
    Value b = array({Value::integer(1)});
    // The element stays configurable, which is why writable can be switched back on further down.
    // Meanwhile the slot needs a descriptor entry, as its attributes are no longer the default
    // ones.
    ASSERT_TRUE(*define_own(b, index(0), with_writable(false)));
    ElementsVector v = agent.heap.arrays.elements(ArrayIndex{b.heap_index()});
    EXPECT_TRUE(agent.heap.elements.slot_descriptor(v, 0));
    ASSERT_TRUE(*define_own(b, index(0), with_writable(true)));
    EXPECT_FALSE(agent.heap.elements.slot_descriptor(v, 0));
}

TEST_F(ArrayDefineTest, OnlyGrowthPast4096IsTestedAgainstTheHeapLimit) {
    Measure m{1u << 20};
    agent.host_hooks.data = &m;
    agent.host_hooks.measured_heap_bytes = measured;
    agent.heap_size_at_collection = m.bytes;
    agent.heap_limit = m.bytes + 32775;  // one byte short of 4,097 elements
    Value a = array({});
    // 4,096 elements would fit under the limit anyway, at 32,768 bytes, so success proves little
    // here. The count of 0 measurements below is what shows that growth up to this size skips the
    // test.
    ASSERT_TRUE(*set_length(a, Value::integer(4096)));
    Value b = array({});
    ASSERT_TRUE(
        *define_own(b, index(4095), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_EQ(m.asked, 0);
    // Index 4096 and length 4097 both need 4,097 elements, so both routes have to meet the limit.
    // Each failing attempt measures the heap once and leaves the length at 0.
    for (bool by_index : {false, true}) {
        Value c = array({});
        JsResult<bool> r =
            by_index ? define_own(c, index(4096),
                                  PropertyDescriptor::data(Value::integer(1), true, true, true))
                     : set_length(c, Value::integer(4097));
        ASSERT_FALSE(r) << by_index;
        EXPECT_EQ(message(r.error()), "Out of memory: allocation over the heap limit");
        EXPECT_EQ(length(c), 0u);
    }
    EXPECT_EQ(m.asked, 2);
    // 4,097 elements of 8 bytes are 32,776 bytes, so this growth lands exactly on the limit, which
    // is still allowed.
    agent.heap_limit = m.bytes + 32776;
    Value d = array({});
    EXPECT_TRUE(
        *define_own(d, index(4096), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_EQ(length(d), 4097u);
}

TEST_F(ArrayDefineTest, AssigningPastTheEndOfANullPrototypeArrayDefinesTheElement) {
    Value a = *array_create(agent, 0, 0, Value::null());
    // With a null prototype there is no chain to search for a setter or a read-only property, so
    // the garbage-free form can define the element directly. The length becomes 5 + 1 = 6.
    TryResult<TrySetResult> r = Object::try_set(agent, a, index(5), Value::integer(7), a);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->kind, TrySetResult::Kind::Done);
    EXPECT_EQ(length(a), 6u);
    EXPECT_VALUE(own(a, 5)->value, Value::integer(7));
    uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{a.heap_index()});
    ASSERT_NE(backing, 0u);  // it carries the null prototype
    // Having a backing object must not divert elements: index 5 belongs in the array's own
    // storage.
    EXPECT_FALSE(OrdinaryObject::get_own_property(agent, backing, index(5)));
    // The full form through the ordinary path sets "length" too.
    EXPECT_TRUE(*Object::internal_set(agent, a, key("length"), Value::integer(2), a));
    EXPECT_EQ(length(a), 2u);
}

TEST_F(ArrayDefineTest, LengthOfArrayLikeReadsAnArraysRecord) {
    Value a = array({Value::integer(1), Value::integer(2), Value::integer(3), Value::integer(4),
                     Value::integer(5)});
    EXPECT_EQ(*length_of_array_like(agent, a), 5);
    // 2^32 - 1 is the largest length an array can have; the result must come back whole, since a
    // signed 32-bit integer could not hold it.
    ASSERT_TRUE(*set_length(a, Value::integer(4294967295)));
    EXPECT_EQ(*length_of_array_like(agent, a), 4294967295);
}

}  // namespace
}  // namespace korva::object_testing
