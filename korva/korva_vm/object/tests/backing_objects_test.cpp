/*
 * Checks how objects whose state lives in heap records of their own kind, such as functions,
 * errors, regular expressions, maps and iterators, answer property and prototype lookups, and what
 * changes once they get an ordinary backing object. The tests push records straight into the
 * heap's tables and wrap the index in a tagged value. Without a backing object (index 0), the
 * record and the realm's default prototype answer; Object::create_backing_object then makes an
 * ordinary object that carries own properties and a prototype of its own. The later tests turn to
 * shapes: how they are shared, when an object gets one to itself, and how they stand for objects
 * in the lookup caches.
 */
#include <vector>

#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

// Hands back its receiver, so a test can see which object a getter was run on.
JsResult<Value> this_getter(Agent&, Value this_value, std::span<Value>, Value) {
    return this_value;
}

struct BackingObjectTest : ObjectFixture {
    Value proto(ProtoIntrinsic member) { return default_prototype(realm_record(), member); }
    Value read(Value o, PropertyKey k) { return *Object::internal_get(agent, o, k, o); }
    // The own keys of an ordinary object, in order.
    std::vector<PropertyKey> keys_of(uint32_t ordinary) {
        // The shape holds the keys, not the object, so they are read through the object's shape
        // record. They are copied into a vector, which keeps the result independent of later
        // changes to the heap.
        const ObjectShapeRecord& s =
            agent.heap.shapes[OrdinaryObject::record(agent, ordinary).shape];
        std::span<const PropertyKey> k =
            agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count);
        return {k.begin(), k.end()};
    }
    Value map() { return Value::heap(Tag::Map, agent.heap.maps.push_empty().one_based); }
    Value regexp(uint32_t last_index) {
        return Value::heap(Tag::RegExp,
                           agent.heap.exotics.regexps.push(RegExpRecord{last_index, 0}).one_based);
    }
    // An empty value for message or cause means that the record holds none, which differs from
    // holding undefined.
    Value error(Value message, Value cause) {
        return create_error(agent, ErrorHeapData{message, cause, 0, ExceptionType::TypeError});
    }
};

TEST_F(BackingObjectTest, AFunctionsBackingObjectStartsWithLengthAndName) {
    BuiltinFunctionRecord r;
    r.realm = realm;
    r.length = 2;
    r.name = str("f");
    Value f = create_builtin_function(agent, r);
    // Creating the function makes no backing object; the index 0 stands for none.
    EXPECT_EQ(Object::backing_object(agent, f), 0u);
    uint32_t b = Object::create_backing_object(agent, f);
    // A second call must return the object that exists, or properties already stored on it would
    // be lost.
    EXPECT_EQ(Object::create_backing_object(agent, f), b);
    EXPECT_EQ(keys_of(b), (std::vector<PropertyKey>{length_key(), name_key()}));
    std::optional<StoredProperty> length = OrdinaryObject::get_own_property(agent, b, length_key());
    ASSERT_TRUE(length);
    // "length" gets the attributes the language gives it on functions: read-only, not enumerable,
    // but configurable, so it can be redefined as below.
    EXPECT_FALSE(length->descriptor.writable());
    EXPECT_FALSE(length->descriptor.enumerable());
    EXPECT_TRUE(length->descriptor.configurable());
    EXPECT_VALUE(*Object::internal_prototype(agent, OrdinaryObject::value_of(b)),
                 realm_record().function_prototype);

    // From now on the backing object answers, also after a redefinition.
    define(OrdinaryObject::value_of(b), length_key(), Value::integer(9));
    // The record still says 2, so reading 9 shows that the lookup no longer consults it.
    EXPECT_VALUE(read(f, length_key()), Value::integer(9));
}

TEST_F(BackingObjectTest, TheFunctionKindsWithoutRecordFieldsSynthesiseTheirOwn) {
    // These functions are created without a length or name; both follow from the kind. The
    // function passed to then takes one argument, the value thunk takes none.
    Value then_finally = create_promise_finally_function(
        agent, {kFinallyThen, Value::undefined(), Value::undefined()});
    Value thunk = create_promise_finally_function(
        agent, {kFinallyValueThunk, Value::integer(1), Value::undefined()});
    EXPECT_VALUE(read(then_finally, length_key()), Value::integer(1));
    EXPECT_VALUE(read(thunk, length_key()), Value::integer(0));
    EXPECT_VALUE(read(thunk, name_key()), Value::empty_string());
    // The backing object has to be filled with the same synthesised values, or reads would change
    // once it exists.
    uint32_t b = Object::create_backing_object(agent, thunk);
    EXPECT_VALUE(read(OrdinaryObject::value_of(b), length_key()), Value::integer(0));

    BuiltinConstructorFunctionRecord c;
    c.class_name = str("Point");
    Value ctor = Value::heap(Tag::BuiltinConstructorFunction,
                             agent.heap.functions.constructors.push(c).one_based);
    // Here the name comes from the record's class_name.
    EXPECT_VALUE(read(ctor, name_key()), str("Point"));
    // This kind can answer reads from its record, but asking for a backing object aborts the
    // process. The death test runs the call in a child process and matches the text it prints.
    EXPECT_DEATH(Object::create_backing_object(agent, ctor),
                 "internal error: entered unreachable code");
}

TEST_F(BackingObjectTest, AnErrorCopiesWhatItsRecordHolds) {
    // All four combinations are covered, since a field that is absent must leave no key behind: a
    // key holding undefined would hide the prototype's property. When both are present, message
    // comes before cause.
    struct Case {
        bool message, cause;
        std::vector<PropertyKey> keys;
    } cases[] = {{false, false, {}},
                 {true, false, {message_key()}},
                 {false, true, {cause_key()}},
                 {true, true, {message_key(), cause_key()}}};
    for (const Case& c : cases) {
        Value e = error(c.message ? str("m") : Value::empty(),
                        c.cause ? Value::integer(3) : Value::empty());
        uint32_t b = Object::create_backing_object(agent, e);
        EXPECT_EQ(keys_of(b), c.keys);
    }
    // Without a message the prototype answers "message".
    Value e = error(Value::empty(), Value::integer(3));
    // Slot 6 has to be the prototype for TypeError, the type that error() creates, for the read
    // below to reach this definition.
    define(realm_record().error_prototypes[6], message_key(), str("from the prototype"));
    EXPECT_VALUE(read(e, message_key()), str("from the prototype"));
    EXPECT_VALUE(read(e, cause_key()), Value::integer(3));
}

TEST_F(BackingObjectTest, ARegExpAnswersLastIndexFromItsRecordWhileItHoldsOne) {
    Value unset = regexp(kLastIndexUnset);
    uint32_t b = Object::create_backing_object(agent, unset);
    std::optional<StoredProperty> last =
        OrdinaryObject::get_own_property(agent, b, last_index_key(agent));
    ASSERT_TRUE(last);
    // The record holds no index, so the property starts as undefined. It exists all the same,
    // writable but not configurable.
    EXPECT_TRUE(last->value.is_undefined());
    EXPECT_FALSE(last->descriptor.configurable());
    EXPECT_TRUE(last->descriptor.writable());

    Value held = regexp(7);
    uint32_t hb = Object::create_backing_object(agent, held);
    // The index held by the record is copied when the backing object is made.
    EXPECT_VALUE(read(OrdinaryObject::value_of(hb), last_index_key(agent)), Value::integer(7));
    // The two places now disagree on purpose: 7 in the record, 100 on the backing object. The
    // record wins until it is marked unset, and only then does the 100 show through.
    define(OrdinaryObject::value_of(hb), last_index_key(agent), Value::integer(100));
    EXPECT_VALUE(read(held, last_index_key(agent)), Value::integer(7));
    agent.heap.exotics.regexps[HeapIndex<RegExpKind>{held.heap_index()}].last_index =
        kLastIndexUnset;
    EXPECT_VALUE(read(held, last_index_key(agent)), Value::integer(100));

    // Without a backing object, the realm's RegExp prototype answers.
    Value plain = regexp(kLastIndexUnset);
    define(proto(ProtoIntrinsic::RegExp), last_index_key(agent), Value::integer(-3));
    EXPECT_VALUE(read(plain, last_index_key(agent)), Value::integer(-3));
}

TEST_F(BackingObjectTest, TemplateKindsGetAnEmptyBackingObjectInTheirDefaultPrototype) {
    Heap& h = agent.heap;
    // The string iterator is the one entry that is given data explicitly, because an iterator
    // pushed with an empty record counts as finished and aborts on a prototype lookup.
    struct Case {
        Value object;
        ProtoIntrinsic member;
    } cases[] = {
        {map(), ProtoIntrinsic::Map},
        {Value::heap(Tag::Date, h.exotics.dates.push({}).one_based), ProtoIntrinsic::Date},
        {Value::heap(Tag::WeakRef, h.exotics.weak_refs.push({}).one_based),
         ProtoIntrinsic::WeakRef},
        {Value::heap(Tag::ArrayIterator, h.exotics.array_iterators.push({}).one_based),
         ProtoIntrinsic::ArrayIterator},
        {Value::heap(Tag::StringIterator,
                     h.exotics.string_iterators.push({StringIteratorData{}, 0}).one_based),
         ProtoIntrinsic::StringIterator},
        {Value::heap(Tag::Uint16Array, h.exotics.typed_arrays.push({}).one_based),
         ProtoIntrinsic::Uint16Array},
    };
    Value getter = builtin(this_getter);
    for (const Case& c : cases) {
        // No backing object exists yet, so the prototype is derived from the tag and the realm
        // alone.
        EXPECT_VALUE(*Object::internal_prototype(agent, c.object), proto(c.member));
        define_accessor(proto(c.member), key("me"), getter, Value::undefined());
        // A getter on the prototype runs with the object as this.
        EXPECT_VALUE(read(c.object, key("me")), c.object);
        EXPECT_TRUE(read(c.object, key("nowhere")).is_undefined());
        uint32_t b = Object::create_backing_object(agent, c.object);
        // These kinds have no own properties to copy, so the new object starts without keys but
        // must carry the same prototype as before.
        EXPECT_TRUE(keys_of(b).empty());
        EXPECT_VALUE(*Object::internal_prototype(agent, OrdinaryObject::value_of(b)),
                     proto(c.member));
        define(OrdinaryObject::value_of(b), "own", Value::integer(1));
        EXPECT_VALUE(read(c.object, key("own")), Value::integer(1));
        // The lookup now passes through the backing object, yet the getter must still receive the
        // original object as its receiver.
        EXPECT_VALUE(read(c.object, key("me")), c.object);
    }
}

TEST_F(BackingObjectTest, AFinishedStringIteratorIsABrokenInvariant) {
    Value it =
        Value::heap(Tag::StringIterator, agent.heap.exotics.string_iterators.push({}).one_based);
    // A finished iterator has dropped its data, so a prototype lookup on it aborts instead of
    // returning a default.
    EXPECT_DEATH(Object::internal_prototype(agent, it), "StringIterator use-after-free");
}

TEST_F(BackingObjectTest, SettingTheDefaultPrototypeMakesNoBackingObject) {
    Value m = map();
    Object::internal_set_prototype(agent, m, proto(ProtoIntrinsic::Map));
    // Setting the prototype that the map answers with anyway is recognised as no change, which
    // spares the allocation.
    EXPECT_EQ(Object::backing_object(agent, m), 0u);
    Value other = object();
    Object::internal_set_prototype(agent, m, other);
    // Any other prototype has to be stored somewhere, and the map's record offers no place, so a
    // backing object is made.
    EXPECT_NE(Object::backing_object(agent, m), 0u);
    EXPECT_VALUE(*Object::internal_prototype(agent, m), other);
    Object::internal_set_prototype(agent, m, std::nullopt);
    // A null prototype is stored as such; it must not fall back to the realm's default.
    EXPECT_FALSE(Object::internal_prototype(agent, m));
}

// An object without a backing object answers the home realm's default
// whichever realm runs; one made while another realm runs keeps that
// realm's, on a backing object, once that realm no longer runs.
TEST_F(BackingObjectTest, ADefaultPrototypeIsTheRealmsTheObjectWasMadeIn) {
    Value home = map();
    // Only the map prototype of the second realm is filled in, as nothing else is looked up there.
    RealmRecord second;
    second.map_prototype = object();
    uint32_t other_realm = agent.heap.realms.push(second).one_based;
    ExecutionContext context;
    context.realm = other_realm;
    // From here until the pop, the second realm is the running one.
    push_execution_context(agent, context);
    EXPECT_VALUE(*Object::internal_prototype(agent, home), proto(ProtoIntrinsic::Map));
    Value made_there = map();
    // This has to happen while the second realm's context is still on top, because the prototype
    // is taken from the running realm. Without it, the map would answer the home realm's default
    // after the pop.
    Object::keep_running_realm_prototype(agent, made_there);
    EXPECT_NE(Object::backing_object(agent, made_there), 0u);
    pop_execution_context(agent);
    // With the home realm running there is nothing to preserve, so the same call leaves the object
    // without a backing object.
    Object::keep_running_realm_prototype(agent, home);
    EXPECT_EQ(Object::backing_object(agent, home), 0u);
    EXPECT_VALUE(*Object::internal_prototype(agent, made_there), second.map_prototype);
    EXPECT_VALUE(*Object::internal_prototype(agent, home), proto(ProtoIntrinsic::Map));
}

TEST_F(BackingObjectTest, AnECMAScriptFunctionsDefaultPrototypeFollowsItsBodyKindInItsOwnRealm) {
    // The mapping is not one to one: kinds 0, 4 and 5 share the function prototype, and kinds 1
    // and 6 share the async one.
    struct Case {
        uint8_t body_kind;
        ProtoIntrinsic member;
    } cases[] = {
        {0, ProtoIntrinsic::Function},          {1, ProtoIntrinsic::AsyncFunction},
        {2, ProtoIntrinsic::GeneratorFunction}, {3, ProtoIntrinsic::AsyncGeneratorFunction},
        {4, ProtoIntrinsic::Function},          {5, ProtoIntrinsic::Function},
        {6, ProtoIntrinsic::AsyncFunction}};
    for (const Case& c : cases) {
        ECMAScriptFunctionRecord r;
        r.realm = realm;
        r.body_kind = c.body_kind;
        Value f =
            Value::heap(Tag::ECMAScriptFunction, agent.heap.functions.ecmascript.push(r).one_based);
        // The kind is cast for the failure message, since a uint8_t would print as a character.
        EXPECT_VALUE(*Object::internal_prototype(agent, f), proto(c.member)) << int(c.body_kind);
    }
}

TEST_F(BackingObjectTest, AWrapperTakesThePrototypeOfItsPrimitive) {
    // The wrapper's own tag does not settle the prototype; the type of the wrapped primitive does.
    struct Case {
        Value primitive;
        ProtoIntrinsic member;
    } cases[] = {{Value::boolean(true), ProtoIntrinsic::Boolean},
                 {Value::integer(1), ProtoIntrinsic::Number},
                 {Value::small_bigint(2), ProtoIntrinsic::BigInt},
                 {str("s"), ProtoIntrinsic::String},
                 {Value::heap(Tag::Symbol, 1), ProtoIntrinsic::Symbol}};
    for (const Case& c : cases)
        EXPECT_VALUE(
            *Object::internal_prototype(agent, create_primitive_object(agent, c.primitive)),
            proto(c.member));
}

TEST_F(BackingObjectTest, AStringWrapperReadsLengthAndCodeUnits) {
    Value w = create_primitive_object(agent, str("abc"));
    // Index 3 is the first one past "abc", so the wrapper has no such property and the read goes
    // on to the prototype, giving 33. Indexes 0 to 2 are answered from the string itself.
    define(proto(ProtoIntrinsic::String), PropertyKey{Value::integer(3)}, Value::integer(33));
    EXPECT_VALUE(read(w, length_key()), Value::integer(3));
    EXPECT_VALUE(read(w, PropertyKey{Value::integer(1)}), str("b"));
    EXPECT_VALUE(Object::try_get(agent, w, PropertyKey{Value::integer(0)}, w).value, str("a"));
    EXPECT_VALUE(read(w, PropertyKey{Value::integer(3)}), Value::integer(33));
    // A backing object holds no "length" of its own.
    uint32_t b = Object::create_backing_object(agent, w);
    // "length" keeps coming from the wrapped string, even with a backing object present, so no
    // copy of it is needed.
    EXPECT_TRUE(keys_of(b).empty());
    EXPECT_VALUE(read(w, length_key()), Value::integer(3));
}

TEST_F(BackingObjectTest, APrototypeChangeReplaysTheKeysThroughSharedShapes) {
    Value p = object();
    Value q = object();
    // Both objects start from the same prototype and gain the same keys in the same order, so they
    // walk through the same shapes.
    auto make = [&] {
        Value o = object(p);
        for (const char* k : {"a", "b", "c"}) define(o, k, Value::integer(1));
        return o;
    };
    Value first = make();
    Value second = make();
    Object::internal_set_prototype(agent, first, q);
    // The bit is set straight on the second object's shape before its prototype changes. The
    // comparison below then checks two things at once: both objects reach the same new shape, and
    // the non-extensible mark survives the move.
    agent.heap.objects[OrdinaryObjectIndex{second.heap_index()}].shape |= kNonExtensibleBit;
    Object::internal_set_prototype(agent, second, q);
    uint32_t s1 = OrdinaryObject::record(agent, first.heap_index()).shape;
    uint32_t s2 = OrdinaryObject::record(agent, second.heap_index()).shape;
    EXPECT_EQ(s1 | kNonExtensibleBit, s2);
    EXPECT_VALUE(*Object::internal_prototype(agent, first), q);
    EXPECT_EQ(keys_of(first.heap_index()),
              (std::vector<PropertyKey>{key("a"), key("b"), key("c")}));
    // Key order is unchanged in the new shape, so the stored values still line up with their keys.
    EXPECT_VALUE(read(second, key("c")), Value::integer(1));
    // The same prototype again changes nothing; null works too.
    Object::internal_set_prototype(agent, first, q);
    EXPECT_EQ(OrdinaryObject::record(agent, first.heap_index()).shape, s1);
    Object::internal_set_prototype(agent, first, std::nullopt);
    EXPECT_FALSE(Object::internal_prototype(agent, first));
}

TEST_F(BackingObjectTest, AnObjectUsedAsAPrototypeChangesItsOwnPrototypeInPlace) {
    Value p = object();
    define(p, "x", Value::integer(1));
    object(p);  // p becomes a prototype: a shape of its own
    uint32_t shape = OrdinaryObject::record(agent, p.heap_index()).shape;
    Value q = object();
    Object::internal_set_prototype(agent, p, q);
    // The shape belongs to p alone, so the new prototype can be written into it without affecting
    // another object, and its index stays the same. In a shared shape, the same write would change
    // the prototype of every object using it.
    EXPECT_EQ(OrdinaryObject::record(agent, p.heap_index()).shape, shape);
    EXPECT_VALUE(*Object::internal_prototype(agent, p), q);
}

TEST_F(BackingObjectTest, AnExoticPrototypeGetsABackingObjectWithAShapeOfItsOwn) {
    Value m = map();
    // Serving as a prototype requires a shape of its own, and a map has none until it gets a
    // backing object, so creating the child makes one.
    Value child = object(m);
    uint32_t b = Object::backing_object(agent, m);
    ASSERT_NE(b, 0u);
    EXPECT_TRUE(ObjectShape::is_unique(agent.heap, OrdinaryObject::record(agent, b).shape));
    // The child's prototype is the map itself and not the backing object, which must stay hidden.
    EXPECT_VALUE(*Object::internal_prototype(agent, child), m);
    // The GC-free [[GetPrototypeOf]] of the shapes answers every kind.
    EXPECT_VALUE(*try_get_prototype_of(agent, m), proto(ProtoIntrinsic::Map));
    EXPECT_VALUE(*try_get_prototype_of(agent, map()), proto(ProtoIntrinsic::Map));
    // Asking a proxy for its prototype can run a trap in its handler, so the garbage-free form has
    // no answer for it.
    EXPECT_FALSE(try_get_prototype_of(agent, Value::heap(Tag::Proxy, 1)));
}

TEST_F(BackingObjectTest, ObjectShapesStandForObjectsInTheLookupCaches) {
    // Two arrays without backing objects share the realm's array shape.
    realm_record().intrinsic_shapes = 1;
    Value a = Value::heap(Tag::Array, Array::allocate(agent, {}, 0));
    Value b = Value::heap(Tag::Array, Array::allocate(agent, {}, 0));
    // With intrinsic_shapes at 1, arrays answer 2, Number wrappers 3 and String wrappers 4, all
    // without a backing object.
    EXPECT_EQ(Object::object_shape(agent, a), 2u);
    EXPECT_EQ(Object::object_shape(agent, b), 2u);
    EXPECT_EQ(Object::object_shape(agent, create_primitive_object(agent, Value::integer(1))), 3u);
    EXPECT_EQ(Object::object_shape(agent, create_primitive_object(agent, str("s"))), 4u);
    uint32_t backing = Object::create_backing_object(agent, b);
    // Once a backing object exists, the array may differ from its peers, so it has to leave the
    // common shape and answer with the backing object's.
    EXPECT_EQ(Object::object_shape(agent, b), OrdinaryObject::record(agent, backing).shape);
    // A Map shares the root shape of its prototype; a non-extensible object
    // differs from an extensible one of the same shape.
    Value m = map();
    EXPECT_EQ(Object::object_shape(agent, m),
              ObjectShape::get_shape_for_prototype(agent, proto(ProtoIntrinsic::Map)));
    Value x = object();
    Value y = object();
    ASSERT_EQ(Object::object_shape(agent, x), Object::object_shape(agent, y));
    Object::internal_prevent_extensions(agent, y);
    // The mark is part of the shape value that caches compare, so a cached result for adding a
    // property to x cannot be applied to y.
    EXPECT_NE(Object::object_shape(agent, x), Object::object_shape(agent, y));
}

}  // namespace
}  // namespace korva::object_testing
