/*
 * Checks the rules for defining own properties: which fields a new key takes, which changes an
 * existing one allows, and when an object refuses. Descriptors are built with their fields marked
 * absent, passed to the define call through the fixture, and read back by a path that runs no
 * script. Functions, maps and errors keep their properties in a separate backing object made on
 * demand, and the tests follow when it appears and what it starts with. The last tests cover
 * descriptors held across a root scope and turned into ordinary objects.
 */
#include "korva/korva_vm/object/define_property.h"

#include <vector>

#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/property_descriptor.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

// Serves as a function value for getters and function objects; the tests compare its handle and do
// not look at its result.
JsResult<Value> define_nothing(Agent&, Value, std::span<Value>, Value) {
    return Value::undefined();
}

struct DefineTest : ObjectFixture {
    JsResult<bool> define_own(Value o, PropertyKey k, const PropertyDescriptor& d) {
        return Object::internal_define_own_property(agent, o, k, d);
    }
    // An absent property is an empty optional and no failure. The failure is for the layers around
    // it: the read gave up because it might need script, or it threw.
    std::optional<PropertyDescriptor> own(Value o, PropertyKey k) {
        TryResult<std::optional<PropertyDescriptor>> r = Object::try_get_own_property(agent, o, k);
        if (!r || !*r) ADD_FAILURE() << "the own read broke";
        return **r;
    }
    // Heap handles carry one-based indexes, which leaves 0 free to mean "none".
    Value map() { return Value::heap(Tag::Map, agent.heap.maps.push_empty().one_based); }
    // Sets the flag directly in the storing record. The argument is an index of an ordinary
    // object, so for a map or function it has to be that of the backing object.
    void prevent_extensions(uint32_t storage) {
        OrdinaryObject::record(agent, storage).shape |= kNonExtensibleBit;
    }
    // Reads the string keys from the shape in stored order. The object needs a backing object
    // already, since index 0 stands for having none.
    std::vector<std::string> keys_of(Value o) {
        uint32_t storage = Object::backing_object(agent, o);
        const ObjectShapeRecord& s =
            agent.heap.shapes[OrdinaryObject::record(agent, storage).shape];
        std::vector<std::string> out;
        for (const PropertyKey& k : agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count))
            out.push_back(text(k.value));
        return out;
    }
};

// A descriptor with all fields absent. A default one counts enumerable and configurable as
// present, so both marks are cleared. The other fields show absence in their own value: empty for
// value, get and set, and 2 for writable.
PropertyDescriptor generic() {
    PropertyDescriptor d;
    d.has_enumerable = d.has_configurable = false;
    return d;
}

PropertyDescriptor value_only(Value v) {
    PropertyDescriptor d = generic();
    d.value = v;
    return d;
}

TEST_F(DefineTest, OrdinaryDefinitionFillsAbsentFieldsAndKeepsExisting) {
    Value o = object();
    // A missing key with no fields becomes a data property of all defaults.
    ASSERT_TRUE(*define_own(o, key("fresh"), generic()));
    std::optional<PropertyDescriptor> d = own(o, key("fresh"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->value.is_undefined());
    // 0 is a present false; 2 would mean that the field is missing.
    EXPECT_EQ(d->writable, 0);
    EXPECT_FALSE(d->enumerable);
    EXPECT_FALSE(d->configurable);
    // No fields on an existing property: true, define_nothing changes.
    define(o, key("kept"), Value::integer(1), true, false, true);
    // No field is present, so there is nothing to compare or change and the answer is true.
    ASSERT_TRUE(*define_own(o, key("kept"), generic()));
    d = own(o, key("kept"));
    EXPECT_VALUE(d->value, Value::integer(1));
    EXPECT_EQ(d->writable, 1);
    EXPECT_FALSE(d->enumerable);
    // Only the present fields change.
    ASSERT_TRUE(*define_own(o, key("kept"), value_only(Value::integer(2))));
    // The new value is 2, while the cleared enumerable flag and the set configurable flag survive,
    // as the descriptor did not mention them.
    d = own(o, key("kept"));
    EXPECT_VALUE(d->value, Value::integer(2));
    EXPECT_FALSE(d->enumerable);
    EXPECT_TRUE(d->configurable);
}

JsResult<Value> answer_nothing(Agent&, Value, std::span<Value>, Value) {
    return Value::undefined();
}

// New keys take what the descriptor has and defaults for the rest, by kind.
TEST_F(DefineTest, NewKeysTakeTheDefaultsOfTheirKind) {
    Value o = object();
    const Value getter = builtin(answer_nothing);
    PropertyDescriptor get_only = generic();
    get_only.get = getter;
    ASSERT_TRUE(*define_own(o, key("g"), get_only));
    std::optional<PropertyDescriptor> d = own(o, key("g"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->is_accessor());
    EXPECT_TRUE(d->get.same_handle(getter));
    // The missing setter is filled in as undefined, a real value, and not left empty.
    EXPECT_TRUE(d->set.is_undefined());
    EXPECT_FALSE(d->enumerable);
    EXPECT_FALSE(d->configurable);
    PropertyDescriptor enumerable_value = value_only(Value::integer(4));
    // The mark and the flag both have to be set: without the mark, enumerable would count as
    // absent and fall back to false.
    enumerable_value.has_enumerable = true;
    enumerable_value.enumerable = true;
    ASSERT_TRUE(*define_own(o, key("v"), enumerable_value));
    d = own(o, key("v"));
    ASSERT_TRUE(d);
    EXPECT_VALUE(d->value, Value::integer(4));
    EXPECT_EQ(d->writable, 0);
    EXPECT_TRUE(d->enumerable);
    EXPECT_FALSE(d->configurable);
    // The keys keep their order of definition.
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"g", "v"}));
}

TEST_F(DefineTest, ANonExtensibleObjectRefusesNewKeysOnly) {
    Value o = object();
    define(o, "a", Value::integer(1));
    prevent_extensions(o.heap_index());
    // The refusal is the answer false, not an error, so the result may still be read with a star.
    EXPECT_FALSE(
        *define_own(o, key("b"), PropertyDescriptor::data(Value::integer(2), true, true, true)));
    EXPECT_FALSE(own(o, key("b")));
    // "a" already exists and is writable, and the object's flag has no say over changes to
    // existing keys.
    ASSERT_TRUE(*define_own(o, key("a"), value_only(Value::integer(3))));
    EXPECT_VALUE(own(o, key("a"))->value, Value::integer(3));
}

TEST_F(DefineTest, AFrozenPropertyTakesOnlyItsOwnValue) {
    Value o = object();
    // Neither writable nor configurable, so every change has to be refused; repeating the value 7
    // changes nothing and is accepted.
    define(o, key("k"), Value::integer(7), false, true, false);
    Value f = builtin(define_nothing);
    PropertyDescriptor writable = generic();
    writable.writable = 1;
    PropertyDescriptor configurable = generic();
    configurable.has_configurable = configurable.configurable = true;
    PropertyDescriptor getter = generic();
    getter.get = f;
    struct Case {
        const char* what;
        PropertyDescriptor d;
        bool answer;
    };
    for (const Case& c :
         {Case{"same value", value_only(Value::integer(7)), true},
          Case{"other value", value_only(Value::integer(8)), false},
          Case{"writable", writable, false}, Case{"configurable", configurable, false},
          Case{"getter", getter, false}}) {
        EXPECT_EQ(*define_own(o, key("k"), c.d), c.answer) << c.what;
        // Read again after each case, so that a refused definition cannot have altered the value
        // on its way to the answer.
        EXPECT_VALUE(own(o, key("k"))->value, Value::integer(7));
    }
}

TEST_F(DefineTest, AGetterTurnsADataPropertyIntoAnAccessorKeepingItsFlags) {
    Value o = object();
    define(o, key("k"), Value::integer(1), true, false, true);
    Value f = builtin(define_nothing);
    PropertyDescriptor d = generic();
    d.get = f;
    // The change of kind is allowed because the property is configurable. Value and writable go
    // away, while enumerable and configurable carry over as false and true.
    ASSERT_TRUE(*define_own(o, key("k"), d));
    std::optional<PropertyDescriptor> now = own(o, key("k"));
    EXPECT_VALUE(now->get, f);
    EXPECT_TRUE(now->set.is_undefined());
    EXPECT_FALSE(now->enumerable);
    EXPECT_TRUE(now->configurable);
}

TEST_F(DefineTest, BackingObjectsAreMadeOnFirstDefinitionAndReused) {
    BuiltinFunctionRecord r;
    r.behaviour = define_nothing;
    r.realm = realm;
    r.length = 2;
    r.name = str("doSomething");
    Value f = create_builtin_function(agent, r);
    Value m = map();
    Value e = create_error(
        agent, ErrorHeapData{str("went wrong"), Value::empty(), 0, ExceptionType::TypeError});
    for (Value o : {f, m, e}) {
        // 0 means that there is no backing object yet; such a value still counts as extensible.
        EXPECT_EQ(Object::backing_object(agent, o), 0u);
        EXPECT_TRUE(Object::internal_extensible(agent, o));
        ASSERT_TRUE(*define_own(o, key("extra"),
                                PropertyDescriptor::data(Value::integer(1), true, true, true)));
        uint32_t backing = Object::backing_object(agent, o);
        ASSERT_NE(backing, 0u);
        ASSERT_TRUE(*define_own(o, key("more"),
                                PropertyDescriptor::data(Value::integer(2), true, true, true)));
        // A second backing object would lose "extra" and all that the first one held.
        EXPECT_EQ(Object::backing_object(agent, o), backing);
        EXPECT_VALUE(*Object::internal_get(agent, o, key("more"), o), Value::integer(2));
    }
    // The backing object takes the kind's prototype and what the record held.
    EXPECT_VALUE(*Object::internal_prototype(agent, f), realm_record().function_prototype);
    EXPECT_VALUE(*Object::internal_prototype(agent, m), realm_record().map_prototype);
    // "length" and "name" come first, because they are copied from the function's record when the
    // backing object is made, before "extra" is added.
    EXPECT_EQ(keys_of(f), (std::vector<std::string>{"length", "name", "extra", "more"}));
    std::optional<PropertyDescriptor> length = own(f, key("length"));
    EXPECT_VALUE(length->value, Value::integer(2));
    EXPECT_EQ(length->writable, 0);
    EXPECT_FALSE(length->enumerable);
    EXPECT_TRUE(length->configurable);
    EXPECT_EQ(text(own(f, key("name"))->value), "doSomething");
    // The error was made with a message but an empty cause, so "message" is the one key taken from
    // its record.
    EXPECT_EQ(keys_of(e), (std::vector<std::string>{"message", "extra", "more"}));
    std::optional<PropertyDescriptor> message = own(e, key("message"));
    EXPECT_EQ(text(message->value), "went wrong");
    EXPECT_EQ(message->writable, 1);
    EXPECT_FALSE(message->enumerable);
    EXPECT_EQ(keys_of(m), (std::vector<std::string>{"extra", "more"}));
}

TEST_F(DefineTest, ARefusedDefinitionStillLeavesTheBackingObject) {
    Value f = builtin(define_nothing);
    // "length" is read-only and configurable: a new value on a read-only
    // property is refused only when it is not configurable, so make it so.
    PropertyDescriptor freeze = generic();
    // Only configurable is present, so "length" keeps its value and stays read-only; with both
    // flags false the next definition has to fail.
    freeze.has_configurable = true;
    freeze.configurable = false;
    ASSERT_TRUE(*define_own(f, key("length"), freeze));
    EXPECT_FALSE(*define_own(f, key("length"), value_only(Value::integer(9))));
    EXPECT_NE(Object::backing_object(agent, f), 0u);
    // The old length of 0 is now read from the backing object, and the refused 9 has left no
    // trace.
    EXPECT_VALUE(*Object::internal_get(agent, f, key("length"), f), Value::integer(0));
}

TEST_F(DefineTest, ExtensibilityIsTheStoringObjectsFlag) {
    Value o = object();
    EXPECT_TRUE(Object::internal_extensible(agent, o));
    prevent_extensions(o.heap_index());
    EXPECT_FALSE(Object::internal_extensible(agent, o));

    Value m = map();
    // Made by hand here, since the flag to be set lives in the backing object and the map has none
    // before its first definition.
    Object::create_backing_object(agent, m);
    EXPECT_TRUE(Object::internal_extensible(agent, m));
    prevent_extensions(Object::backing_object(agent, m));
    EXPECT_FALSE(Object::internal_extensible(agent, m));
    // The map refuses on account of its backing object's flag, although the map's own record was
    // not touched.
    EXPECT_FALSE(
        *define_own(m, key("x"), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    // An ordinary object is its own backing object.
    EXPECT_EQ(Object::create_backing_object(agent, o), o.heap_index());
}

TEST_F(DefineTest, OwnReadsWithoutScript) {
    Value m = map();
    // Without a backing object there is nowhere for a property to be, so the read finds none.
    EXPECT_FALSE(own(m, key("size")));
    ASSERT_TRUE(
        *define_own(m, key("size"), PropertyDescriptor::data(Value::integer(4), true, true, true)));
    EXPECT_VALUE(own(m, key("size"))->value, Value::integer(4));
    // A function answers from its record without getting a backing object.
    Value f = builtin(define_nothing);
    std::optional<PropertyDescriptor> name = own(f, key("name"));
    EXPECT_VALUE(name->value, Value::empty_string());
    EXPECT_EQ(name->writable, 0);
    EXPECT_TRUE(name->configurable);
    EXPECT_FALSE(own(f, key("other")));
    // Reading "name" and a missing key must not create the backing object; a definition does that.
    EXPECT_EQ(Object::backing_object(agent, f), 0u);
    // An Error without a message has no own "message".
    Value e = create_error(
        agent, ErrorHeapData{Value::empty(), Value::integer(1), 0, ExceptionType::Error});
    // The empty message means absent, so no property is reported, whereas the cause below is
    // present and answers 1.
    EXPECT_FALSE(own(e, key("message")));
    EXPECT_VALUE(own(e, key("cause"))->value, Value::integer(1));
    // A Proxy breaks, whatever its trap would do.
    EXPECT_FALSE(Object::try_get_own_property(agent, Value::heap(Tag::Proxy, 1), key("x")));
    // False is the outermost layer here: the attempt gave up, which says nothing about whether the
    // definition would be accepted. A proxy's trap is script, and the try path may not run any.
    EXPECT_FALSE(
        Object::try_define_own_property(agent, Value::heap(Tag::Proxy, 1), key("x"), generic()));
}

TEST_F(DefineTest, AScopedDescriptorKeepsAbsentUndefinedAndHeldFields) {
    Value f = builtin(define_nothing);
    PropertyDescriptor d = generic();
    d.get = f;
    // Undefined is a present field and differs from the empty value that is left in "value"; the
    // round trip has to keep the two apart.
    d.set = Value::undefined();
    d.has_enumerable = true;
    d.enumerable = true;
    // The scoped descriptor keeps its handles as roots, so a scope has to be open before it is
    // made.
    RootScope scope(agent);
    ScopedPropertyDescriptor s = ScopedPropertyDescriptor::scope(agent, d);
    PropertyDescriptor back = s.get_descriptor(agent);
    EXPECT_VALUE(back.get, f);
    EXPECT_TRUE(back.set.is_undefined());
    EXPECT_TRUE(back.value.is_empty());
    // Still absent after the round trip, while the data descriptor further down has to come back
    // with 0, a present false.
    EXPECT_EQ(back.writable, 2);
    EXPECT_TRUE(back.has_enumerable && back.enumerable);
    EXPECT_FALSE(back.has_configurable);
    PropertyDescriptor data =
        PropertyDescriptor::data(str("a longer text value"), false, true, false);
    PropertyDescriptor data_back =
        ScopedPropertyDescriptor::scope(agent, data).get_descriptor(agent);
    EXPECT_VALUE(data_back.value, data.value);
    EXPECT_TRUE(data_back.get.is_empty() && data_back.set.is_empty());
    EXPECT_EQ(data_back.writable, 0);
}

TEST_F(DefineTest, FromPropertyDescriptorListsFieldsInOrder) {
    Value f = builtin(define_nothing);
    Value data = from_property_descriptor(
        agent, PropertyDescriptor::data(Value::integer(1), true, true, true),
        realm_record().object_prototype);
    EXPECT_EQ(keys_of(data),
              (std::vector<std::string>{"value", "writable", "enumerable", "configurable"}));
    PropertyDescriptor getter = generic();
    getter.get = f;
    // Marks the field as present whatever its flag says, so "configurable" is listed. "set" and
    // "enumerable" are absent and get no key, not even one holding undefined.
    getter.has_configurable = true;
    Value accessor = from_property_descriptor(agent, getter, realm_record().object_prototype);
    EXPECT_EQ(keys_of(accessor), (std::vector<std::string>{"get", "configurable"}));
}

}  // namespace
}  // namespace korva::object_testing
