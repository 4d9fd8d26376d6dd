// Definition and assignment on the kinds with rules of their own: String
// wrappers, RegExp "lastIndex" and the promise finally functions.
#include "korva/korva_vm/object/define_property.h"

#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/value/number.h"

namespace korva::object_testing {
namespace {

// Assignments go through try_kind() or internal_set and definitions through define_own(). Tests
// then look at regexp_record() and backing() to learn where a value ended up: in the record of the
// kind itself or in a backing object.
struct ExoticDefineTest : ObjectFixture {
    Value regexp() {
        return Value::heap(Tag::RegExp, agent.heap.exotics.regexps.push(RegExpRecord{}).one_based);
    }
    // Looks the record up again on each call, so a check made after an assignment sees its effect.
    RegExpRecord& regexp_record(Value r) {
        return agent.heap.exotics.regexps[HeapIndex<RegExpKind>{r.heap_index()}];
    }
    PropertyKey last_index() { return last_index_key(agent); }
    PropertyKey index(int64_t i) { return PropertyKey{Value::integer(i)}; }
    // Assigns with the object as its own receiver. If the try form gives up or fails, the test is
    // marked as failed, and Done is returned only because the function needs some answer.
    TrySetResult::Kind try_kind(Value o, PropertyKey k, Value v) {
        TryResult<TrySetResult> r = Object::try_set(agent, o, k, v, o);
        if (!r || !*r) {
            ADD_FAILURE() << "the garbage-free set broke";
            return TrySetResult::Kind::Done;
        }
        return (*r)->kind;
    }
    JsResult<bool> define_own(Value o, PropertyKey k, const PropertyDescriptor& d) {
        return Object::internal_define_own_property(agent, o, k, d);
    }
    // Clears both has_ flags so that the definition speaks of the value alone. If they were left
    // set, it would also ask for attributes and could be refused for that reason.
    static PropertyDescriptor value_only(Value v) {
        PropertyDescriptor d;
        d.value = v;
        d.has_enumerable = d.has_configurable = false;
        return d;
    }
    uint32_t backing(Value o) { return Object::backing_object(agent, o); }
};

TEST_F(ExoticDefineTest, AStringWrappersLengthAndCodeUnitsAreFixed) {
    Value w = create_primitive_object(agent, str("abc"));
    // Both routes must report the refusal: the full form answers false and the try form answers
    // Unwritable.
    for (PropertyKey k : {index(1), key("length")}) {
        EXPECT_FALSE(*Object::internal_set(agent, w, k, Value::integer(5), w));
        EXPECT_EQ(try_kind(w, k, Value::integer(5)), TrySetResult::Kind::Unwritable);
    }
    // A refused assignment stores nothing, so it must not create a backing object either.
    EXPECT_EQ(backing(w), 0u);
    // "abc" ends at index 2, so these three keys are free and become ordinary properties of the
    // wrapper.
    for (PropertyKey k : {index(3), index(-1), key("other")}) {
        EXPECT_TRUE(*Object::internal_set(agent, w, k, Value::integer(5), w));
        EXPECT_VALUE(*Object::internal_get(agent, w, k, w), Value::integer(5));
    }
    // The two stars remove the try layer and the error layer; what remains is an optional
    // descriptor, empty if there is no such property.
    std::optional<PropertyDescriptor> unit = **Object::try_get_own_property(agent, w, index(0));
    EXPECT_EQ(text(unit->value), "a");
    EXPECT_EQ(unit->writable, 0);
    EXPECT_TRUE(unit->enumerable);
    EXPECT_FALSE(unit->configurable);
}

TEST_F(ExoticDefineTest, DefiningOnAStringWrapperChecksTheFixedProperties) {
    Value w = create_primitive_object(agent, str("ab"));
    struct Case {
        PropertyKey key;
        Value value;
        bool answer;
    };
    // Defining a fixed property again with the value it already has is allowed: "a" at index 0, or
    // 2 as the length of "ab". A different value is refused.
    for (const Case& c : {Case{index(0), str("a"), true}, Case{index(0), str("z"), false},
                          Case{key("length"), Value::integer(2), true},
                          Case{key("length"), Value::integer(3), false}}) {
        EXPECT_EQ(*define_own(w, c.key, value_only(c.value)), c.answer);
    }
    // Even the definitions that answered true changed nothing, so there is still no backing
    // object. The next one adds a property and needs it.
    EXPECT_EQ(backing(w), 0u);
    EXPECT_TRUE(
        *define_own(w, index(2), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_NE(backing(w), 0u);
    // The non-extensible bit is part of the shape word of an ordinary object record, so a backing
    // object has to exist before the bit can be set. Or-ing it in keeps the rest of the shape.
    Value frozen = create_primitive_object(agent, str("ab"));
    OrdinaryObject::record(agent, Object::create_backing_object(agent, frozen)).shape |=
        kNonExtensibleBit;
    EXPECT_FALSE(*define_own(frozen, index(2),
                             PropertyDescriptor::data(Value::integer(1), true, true, true)));
    // Still compatible with the fixed ones.
    EXPECT_TRUE(*define_own(frozen, index(1), value_only(str("b"))));
    // Wrappers of other primitives have no fixed properties.
    Value n = create_primitive_object(agent, Value::integer(5));
    // On a wrapper of a number "length" is a free name, so a writable and configurable property is
    // accepted.
    EXPECT_TRUE(*define_own(n, key("length"),
                            PropertyDescriptor::data(Value::integer(1), true, true, true)));
}

TEST_F(ExoticDefineTest, ARegExpKeepsAnIntegerLastIndexInItsRecord) {
    Value r = regexp();
    EXPECT_EQ(try_kind(r, last_index(), Value::integer(7)), TrySetResult::Kind::Done);
    EXPECT_EQ(regexp_record(r).last_index, 7u);
    EXPECT_EQ(backing(r), 0u);
    // Undefined has a marker of its own in the record, so this value needs no backing object
    // either.
    EXPECT_EQ(try_kind(r, last_index(), Value::undefined()), TrySetResult::Kind::Done);
    EXPECT_EQ(regexp_record(r).last_index, kLastIndexUnset);
    EXPECT_EQ(backing(r), 0u);
    // Any other value needs the property itself.
    EXPECT_TRUE(*Object::internal_set(agent, r, last_index(), Value::small_string("7"), r));
    // The string "7" is not converted to 7. It goes into a backing object, and the record is
    // marked unset so that a read does not return a stale integer.
    ASSERT_NE(backing(r), 0u);
    EXPECT_EQ(regexp_record(r).last_index, kLastIndexUnset);
    EXPECT_EQ(text(*Object::internal_get(agent, r, last_index(), r)), "7");
    // An integer written later shows in the record again.
    EXPECT_EQ(try_kind(r, last_index(), Value::integer(3)), TrySetResult::Kind::Done);
    // The record takes integers again even though a backing object now exists, and reads must
    // agree with it.
    EXPECT_EQ(regexp_record(r).last_index, 3u);
    EXPECT_VALUE(*Object::internal_get(agent, r, last_index(), r), Value::integer(3));
}

TEST_F(ExoticDefineTest, AReadOnlyLastIndexRefusesAssignments) {
    Value r = regexp();
    ASSERT_TRUE(*Object::internal_set(agent, r, last_index(), Value::integer(4), r));
    // Mentions writable alone, so the definition must leave the value 4 in place.
    PropertyDescriptor read_only;
    read_only.writable = 0;
    read_only.has_enumerable = read_only.has_configurable = false;
    ASSERT_TRUE(*define_own(r, last_index(), read_only));
    EXPECT_EQ(try_kind(r, last_index(), Value::integer(9)), TrySetResult::Kind::Unwritable);
    EXPECT_FALSE(*Object::internal_set(agent, r, last_index(), Value::integer(9), r));
    // Neither refused route may have written 9 to the record.
    EXPECT_EQ(regexp_record(r).last_index, 4u);
    // Another receiver takes the ordinary path: its own property.
    Value child = object(r);
    // The property is found on r and is read-only, so the assignment is refused although the
    // receiver is another object.
    EXPECT_FALSE(*Object::internal_set(agent, r, last_index(), Value::integer(9), child));
}

TEST_F(ExoticDefineTest, DefiningLastIndexUpdatesTheRecord) {
    Value r = regexp();
    ASSERT_TRUE(*define_own(r, last_index(), value_only(Value::integer(5))));
    EXPECT_EQ(regexp_record(r).last_index, 5u);
    // None of these fits the record: one is negative, one has a fraction, and 4294967296 is 2^32,
    // one more than 32 unsigned bits hold. The definition still succeeds, and the record must show
    // the unset marker, not a truncated number.
    for (Value v : {Value::integer(-1), Number::from_f64(agent, 1.5), Value::integer(4294967296)}) {
        ASSERT_TRUE(*define_own(r, last_index(), value_only(v)));
        EXPECT_EQ(regexp_record(r).last_index, kLastIndexUnset);
    }
    // Puts an integer back into the record, so that the refused definition below has something it
    // could wrongly overwrite.
    ASSERT_TRUE(*define_own(r, last_index(), value_only(Value::integer(6))));
    // "lastIndex" is not configurable: this definition answers false.
    PropertyDescriptor configurable = value_only(Value::integer(8));
    configurable.has_configurable = configurable.configurable = true;
    EXPECT_FALSE(*define_own(r, last_index(), configurable));
    // The record still holds 6 and not 8, so it may be updated only after the definition has been
    // accepted.
    EXPECT_EQ(regexp_record(r).last_index, 6u);
}

TEST_F(ExoticDefineTest, AFinallyFunctionsLengthAndNameAreReadOnly) {
    Value f = create_promise_finally_function(agent, PromiseFinallyFunctionRecord{});
    EXPECT_FALSE(*Object::internal_set(agent, f, key("length"), Value::integer(3), f));
    EXPECT_EQ(try_kind(f, key("name"), Value::integer(3)), TrySetResult::Kind::Unwritable);
    // Refusing both keys and answering for them needs no backing object.
    EXPECT_EQ(backing(f), 0u);
    std::optional<PropertyDescriptor> length =
        **Object::try_get_own_property(agent, f, key("length"));
    EXPECT_VALUE(length->value, Value::integer(1));
    EXPECT_EQ(length->writable, 0);
}

}  // namespace
}  // namespace korva::object_testing
