/*
 * Follows property descriptors from a script object into storage and back, and checks the value
 * comparison that validation depends on. Descriptors are read from objects, completed with
 * defaults, validated against a current property, applied to storage and turned into objects
 * again. Throughout, an absent field differs from one that is undefined or false: an empty value,
 * a writable of 2 or a cleared has_ flag means that the descriptor says nothing about it.
 */
#include "korva/korva_vm/object/property_descriptor.h"

#include <cmath>

#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/same_value.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"

namespace korva::object_testing {
namespace {

using DescriptorTest = ObjectFixture;

// Gives the tests something callable. Getters and setters made from it are compared by handle and
// never need a result of their own.
JsResult<Value> descriptors_nothing(Agent&, Value, std::span<Value>, Value) {
    return Value::undefined();
}

TEST_F(DescriptorTest, ToPropertyDescriptorReadsOnlyPresentFields) {
    Value f = builtin(descriptors_nothing);
    Value o = object();
    // The integer 1 is not a boolean; reading the field converts it, so enumerable becomes true.
    define(o, "enumerable", Value::integer(1));
    define(o, "get", f);
    JsResult<PropertyDescriptor> d = to_property_descriptor(agent, o);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->has_enumerable && d->enumerable);
    EXPECT_FALSE(d->has_configurable);
    EXPECT_TRUE(d->value.is_empty());
    // 2 marks writable as absent, which must not be confused with 0, an explicit false.
    EXPECT_EQ(d->writable, 2);
    EXPECT_TRUE(d->get.same_handle(f));
    EXPECT_TRUE(d->set.is_empty());

    // Inherited fields count.
    Value child = object(o);
    // The child has no fields of its own, so "get" is found only if the read follows the prototype
    // chain.
    EXPECT_TRUE(to_property_descriptor(agent, child)->get.same_handle(f));
}

TEST_F(DescriptorTest, ToPropertyDescriptorErrors) {
    struct Case {
        std::string_view field;
        Value value;
        std::string_view message;
    };
    Value f = builtin(descriptors_nothing);
    // A getter or setter may be undefined or callable. Null is neither, so it is an error too.
    for (Case c : {Case{"get", Value::null(), "getter is not callable"},
                   Case{"set", Value::integer(1), "setter is not callable"},
                   Case{"value", Value::integer(1), "Over-defined property descriptor"},
                   Case{"writable", Value::boolean(false), "Over-defined property descriptor"}}) {
        Value o = object();
        define(o, c.field, c.value);
        // "value" and "writable" are each valid alone. The getter added here makes the descriptor
        // both data and accessor, and that combination is the error.
        if (c.field == "value" || c.field == "writable") define(o, "get", f);
        JsResult<PropertyDescriptor> d = to_property_descriptor(agent, o);
        ASSERT_FALSE(d) << c.field;
        EXPECT_EQ(message(d.error()), c.message);
    }
    JsResult<PropertyDescriptor> d = to_property_descriptor(agent, Value::integer(5));
    ASSERT_FALSE(d);
    EXPECT_EQ(message(d.error()), "Property descriptor must be an object, got '5'.");
}

TEST_F(DescriptorTest, CompleteFillsDefaults) {
    // Spells out a descriptor in which nothing is present, so that whatever appears afterwards was
    // filled in by completion.
    PropertyDescriptor generic{Value::empty(), Value::empty(), Value::empty(), 2,
                               false,          false,          false,          false};
    complete_property_descriptor(generic);
    // With neither a value nor a getter or setter, the descriptor is completed as a data property:
    // undefined and not writable.
    EXPECT_TRUE(generic.value.is_undefined());
    EXPECT_EQ(generic.writable, 0);
    EXPECT_TRUE(generic.has_enumerable && !generic.enumerable);
    // The copy is already completed as data, so value and writable have to be made absent again
    // before it can serve as an accessor. With just a setter present, completion adds an undefined
    // getter and leaves the value empty.
    PropertyDescriptor accessor = generic;
    accessor.value = Value::empty();
    accessor.writable = 2;
    accessor.set = builtin(descriptors_nothing);
    complete_property_descriptor(accessor);
    EXPECT_TRUE(accessor.get.is_undefined());
    EXPECT_TRUE(accessor.value.is_empty());
}

// Returns a descriptor with no field present. Tests add the fields they mean, so validation sees a
// request about those and nothing else.
PropertyDescriptor only() {
    return PropertyDescriptor{Value::empty(), Value::empty(), Value::empty(), 2,
                              false,          false,          false,          false};
}

TEST_F(DescriptorTest, ValidationAgainstANonConfigurableProperty) {
    Value g = builtin(descriptors_nothing), h = builtin(descriptors_nothing);
    Value nan = Number::from_f64(agent, std::nan(""));
    Value minus_zero = Number::from_f64(agent, -0.0);
    PropertyDescriptor frozen_nan = PropertyDescriptor::data(nan, false, true, false);
    PropertyDescriptor frozen_zero =
        PropertyDescriptor::data(Value::integer(0), false, true, false);
    PropertyDescriptor writable = PropertyDescriptor::data(Value::integer(1), true, true, false);
    PropertyDescriptor accessor = only();
    accessor.get = g;
    accessor.set = Value::undefined();
    // Both flags are present while their values remain false, which makes this current property
    // non-enumerable and non-configurable.
    accessor.has_enumerable = accessor.has_configurable = true;

    // Starts from only() and applies one change, so a row in the table shows just the fields it
    // asks for.
    auto with = [&](auto change) {
        PropertyDescriptor d = only();
        change(d);
        return d;
    };
    // desc is the requested change and current is the property as it stands; expected tells
    // whether the change is allowed.
    struct Case {
        const char* name;
        PropertyDescriptor desc;
        PropertyDescriptor current;
        bool expected;
    };
    // The frozen properties accept only requests that change nothing. NaN equals NaN and passes,
    // while -0 against the stored 0 is a change and fails. A non-configurable property that is
    // still writable may take the new value 2 and become read-only in the same step, but the way
    // back is refused. For the accessor, an explicit undefined getter is a change from g, unlike a
    // getter that is left out.
    Case cases[] = {
        {"empty", only(), frozen_zero, true},
        {"configurable true",
         with([](auto& d) { d.has_configurable = true, d.configurable = true; }), frozen_zero,
         false},
        {"enumerable differs", with([](auto& d) { d.has_enumerable = true, d.enumerable = false; }),
         frozen_zero, false},
        {"enumerable same", with([](auto& d) { d.has_enumerable = true, d.enumerable = true; }),
         frozen_zero, true},
        {"getter on data", with([&](auto& d) { d.get = g; }), frozen_zero, false},
        {"NaN is NaN", with([&](auto& d) { d.value = Number::from_f64(agent, std::nan("")); }),
         frozen_nan, true},
        {"-0 is not +0", with([&](auto& d) { d.value = minus_zero; }), frozen_zero, false},
        {"writable true", with([](auto& d) { d.writable = 1; }), frozen_zero, false},
        {"writable may change value",
         with([](auto& d) { d.value = Value::integer(2), d.writable = 0; }), writable, true},
        {"same getter", with([&](auto& d) { d.get = g; }), accessor, true},
        {"other getter", with([&](auto& d) { d.get = h; }), accessor, false},
        {"undefined getter", with([&](auto& d) { d.get = Value::undefined(); }), accessor, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_compatible_property_descriptor(agent, true, c.desc, c.current), c.expected)
            << c.name;
    }
    // With no current property the answer depends on the extensible flag alone.
    EXPECT_FALSE(is_compatible_property_descriptor(agent, false, only(), std::nullopt));
    EXPECT_TRUE(is_compatible_property_descriptor(agent, true, only(), std::nullopt));
}

TEST_F(DescriptorTest, ApplyingConvertsBetweenDataAndAccessor) {
    Value f = builtin(descriptors_nothing);
    Value o = object();
    PropertyKey k = key("p");
    // Reads storage anew on each call, so each step is validated against what the previous one
    // left behind.
    auto current = [&]() -> std::optional<PropertyDescriptor> {
        auto s = OrdinaryObject::get_own_property(agent, o.heap_index(), k);
        if (!s) return std::nullopt;
        return descriptor_from_storage(*s);
    };
    // Created with every absent attribute false.
    PropertyDescriptor create = only();
    create.value = Value::integer(1);
    ASSERT_TRUE(*validate_and_apply_property_descriptor(agent, o.heap_index(), o, k, true, create,
                                                        current()));
    PropertyDescriptor now = *current();
    // The descriptor left writable absent, yet storage reports 0 and not 2: a new property gets a
    // definite false for what was not given.
    EXPECT_EQ(now.writable, 0);
    EXPECT_FALSE(now.enumerable || now.configurable);

    (void)PropertyStorage::set(agent, o.heap_index(), o, k,
                               PropertyDescriptor::data(Value::integer(1), true, true, true));
    // Creation left "p" non-configurable, which would forbid the conversion. The direct write to
    // storage above makes it configurable first.
    PropertyDescriptor to_accessor = only();
    to_accessor.get = f;
    ASSERT_TRUE(*validate_and_apply_property_descriptor(agent, o.heap_index(), o, k, true,
                                                        to_accessor, current()));
    now = *current();
    EXPECT_TRUE(now.get.same_handle(f));
    // The missing half of the accessor becomes undefined. Enumerable and configurable were not
    // mentioned, so they keep the true of the data property.
    EXPECT_TRUE(now.set.is_undefined());
    EXPECT_TRUE(now.enumerable && now.configurable);

    // The way back to data is allowed because "p" is still configurable. Writable ends as 0: the
    // true it had before it became an accessor is not remembered, while the two shared flags are
    // kept.
    PropertyDescriptor to_data = only();
    to_data.value = Value::integer(2);
    ASSERT_TRUE(*validate_and_apply_property_descriptor(agent, o.heap_index(), o, k, true, to_data,
                                                        current()));
    now = *current();
    EXPECT_TRUE(now.value.same_handle(Value::integer(2)));
    EXPECT_EQ(now.writable, 0);
    EXPECT_TRUE(now.enumerable && now.configurable);

    // A not extensible object takes no new property.
    EXPECT_FALSE(*validate_and_apply_property_descriptor(agent, o.heap_index(), o, key("q"), false,
                                                         create, std::nullopt));
    // Besides answering false, the refused definition must not leave a half-made property behind.
    EXPECT_FALSE(OrdinaryObject::find_property(agent, o.heap_index(), key("q")));
}

TEST_F(DescriptorTest, FromPropertyDescriptorMakesAnObject) {
    Value o = from_property_descriptor(
        agent, PropertyDescriptor::data(Value::integer(4), true, false, true),
        realm_record().object_prototype);
    EXPECT_TRUE(Object::internal_get(agent, o, key("value"), o)->same_handle(Value::integer(4)));
    EXPECT_TRUE(
        Object::internal_get(agent, o, key("enumerable"), o)->same_handle(Value::boolean(false)));
    // No descriptor gives undefined and not an empty object, so the prototype argument does not
    // matter here.
    EXPECT_TRUE(from_property_descriptor(agent, std::nullopt, Value::null()).is_undefined());
}

TEST_F(DescriptorTest, SameValue) {
    // All NaNs are one value here, whatever their bits. std::nan("1") asks for a payload of its
    // own and is compared with the canonical bits.
    Value nan_heap = Number::from_f64(agent, std::nan("1"));
    Value nan_small = Value::small_f64_bits(kCanonicalNaNBits);
    Value a = Number::from_f64(agent, 0.1), b = Number::from_f64(agent, 0.1);
    Value minus_zero = Number::from_f64(agent, -0.0);
    EXPECT_TRUE(same_value(agent, nan_heap, nan_small));
    // Both orders are checked because the operands are represented differently: one is an integer
    // and the other a floating-point zero with a sign.
    EXPECT_FALSE(same_value(agent, Value::integer(0), minus_zero));
    EXPECT_FALSE(same_value(agent, minus_zero, Value::integer(0)));
    EXPECT_TRUE(same_value(agent, minus_zero, minus_zero));
    // a and b were made by separate calls, so they have to compare by number and not by where they
    // are kept.
    EXPECT_TRUE(same_value(agent, a, b));
    EXPECT_TRUE(same_value(agent, Number::from_f64(agent, 1.0), Value::integer(1)));
    EXPECT_TRUE(same_value(agent, str("a longer text"), str("a longer text")));
    // The first text is a prefix of the second, seven characters against eight, so the length has
    // to count as well.
    EXPECT_FALSE(same_value(agent, str("1234567"), str("12345678")));
    // The two big integers are built separately from the same number, so equality must come from
    // their contents.
    Value big = BigInt::from_bigint(agent, big_integer::BigInteger::from_i64(INT64_MIN));
    Value big2 = BigInt::from_bigint(agent, big_integer::BigInteger::from_i64(INT64_MIN));
    EXPECT_TRUE(same_value(agent, big, big2));
    EXPECT_TRUE(same_value(agent, Value::small_bigint(1), Value::small_bigint(1)));
    EXPECT_FALSE(same_value(agent, Value::undefined(), Value::null()));
    // Nothing is converted before comparing: a string and a number differ even when they look
    // alike.
    EXPECT_FALSE(same_value(agent, Value::small_string("1"), Value::integer(1)));
    // Objects are compared by identity, so two new empty ones differ.
    EXPECT_FALSE(same_value(agent, object(), object()));
}

}  // namespace
}  // namespace korva::object_testing
