/*
 * Tests how the prototype of a new object is chosen from the constructor it is created with, using
 * maps as the example. The lookup answers with nothing when the kind's default prototype applies
 * and with an object when the constructor's "prototype" names another one. The garbage-free form
 * does the same but declines when a getter is involved, and the setting form applies the choice to
 * an existing object, making a backing object only if the default does not fit.
 */
#include "korva/korva_vm/object/constructor_prototypes.h"

#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

JsResult<Value> nothing(Agent&, Value, std::span<Value>, Value) {
    return Value::undefined();
}
JsResult<Value> throwing(Agent& agent, Value, std::span<Value>, Value) {
    return fail(throw_exception_with_static_message(agent, ExceptionType::Error, "no prototype"));
}

struct ConstructorPrototypeTest : ObjectFixture {
    Value map_default() { return default_prototype(realm_record(), ProtoIntrinsic::Map); }
    // A function's "prototype" property lives on its backing object, so that object is made first.
    Value function_with_prototype(Value prototype) {
        Value f = builtin(nothing, true);
        uint32_t b = Object::create_backing_object(agent, f);
        define(OrdinaryObject::value_of(b), "prototype", prototype);
        return f;
    }
    Value map() { return Value::heap(Tag::Map, agent.heap.maps.push_empty().one_based); }
    // The dereference relies on the lookup not throwing; an empty result means the default
    // applies.
    std::optional<Value> from(Value constructor) {
        return *get_prototype_from_constructor(agent, constructor, ProtoIntrinsic::Map);
    }
};

TEST_F(ConstructorPrototypeTest, TheIntrinsicConstructorAndTheDefaultPrototypeAnswerAbsent) {
    Value intrinsic = builtin(nothing, true);
    // This function has no "prototype" property and is recognised as the realm's own Map
    // constructor.
    realm_record().constructors[uint8_t(ProtoIntrinsic::Map)] = intrinsic;
    EXPECT_FALSE(from(intrinsic));
    EXPECT_FALSE(from(function_with_prototype(map_default())));
    // A "prototype" that is not an object is ignored, null included, and the default applies.
    EXPECT_FALSE(from(function_with_prototype(Value::integer(5))));
    EXPECT_FALSE(from(function_with_prototype(Value::null())));
    Value o = object();
    EXPECT_VALUE(*from(function_with_prototype(o)), o);
    auto quick =
        try_get_prototype_from_constructor(agent, function_with_prototype(o), ProtoIntrinsic::Map);
    ASSERT_TRUE(quick);
    // The three layers to unwrap are: the quick form had an answer, it did not throw, and a
    // prototype was chosen.
    EXPECT_VALUE(***quick, o);
}

TEST_F(ConstructorPrototypeTest, AGetterForcesTheFullFormAndItsErrorPropagates) {
    Value f = builtin(nothing, true);
    uint32_t b = Object::create_backing_object(agent, f);
    define_accessor(OrdinaryObject::value_of(b), key("prototype"), builtin(throwing),
                    Value::undefined());
    // Reading "prototype" would call the getter, which the garbage-free form must not do.
    EXPECT_FALSE(try_get_prototype_from_constructor(agent, f, ProtoIntrinsic::Map));
    Value m = map();
    JsResult<Value> set = set_prototype_from_constructor(agent, m, f, ProtoIntrinsic::Map);
    ASSERT_FALSE(set);
    EXPECT_EQ(message(set.error()), "no prototype");
    // The error comes before anything is written, so the map is left as it was.
    EXPECT_EQ(Object::backing_object(agent, m), 0u);
}

TEST_F(ConstructorPrototypeTest, SettingAChosenPrototypeGivesItAShapeOfItsOwn) {
    Value o = object();
    Value m = map();
    ASSERT_TRUE(
        set_prototype_from_constructor(agent, m, function_with_prototype(o), ProtoIntrinsic::Map));
    EXPECT_VALUE(*Object::internal_prototype(agent, m), o);
    // Becoming a prototype moves o off the shape it may share with other plain objects.
    EXPECT_TRUE(
        ObjectShape::is_unique(agent.heap, OrdinaryObject::record(agent, o.heap_index()).shape));
    // The default leaves the object without a backing object.
    Value plain = map();
    ASSERT_TRUE(set_prototype_from_constructor(
        agent, plain, function_with_prototype(Value::integer(1)), ProtoIntrinsic::Map));
    EXPECT_EQ(Object::backing_object(agent, plain), 0u);
}

TEST_F(ConstructorPrototypeTest, AConstructorOfAnotherRealmGivesThatRealmsDefault) {
    RealmRecord second;
    second.map_prototype = object();
    uint32_t other = agent.heap.realms.push(second).one_based;
    BuiltinFunctionRecord r;
    r.behaviour = nothing;
    r.realm = other;
    r.constructor = true;
    // The function has no "prototype" property, so the default is taken from its own realm, not
    // the running one. As this differs from what the map would answer by itself, it has to be
    // stored on the map.
    Value f = create_builtin_function(agent, r);
    Value m = map();
    ASSERT_TRUE(set_prototype_from_constructor(agent, m, f, ProtoIntrinsic::Map));
    EXPECT_VALUE(*Object::internal_prototype(agent, m), second.map_prototype);
}

}  // namespace
}  // namespace korva::object_testing
