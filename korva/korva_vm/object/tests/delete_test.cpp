/*
 * Deletes properties from one kind of object after another and checks both the answer and what is
 * left behind. A test builds its object, deletes through remove() or tried(), and then asks
 * has_own() whether the property is gone. A false answer is a refusal and not an error, so the
 * helpers check separately that the call itself succeeded. Several tests also read the backing
 * object index, where 0 means there is none, to see whether a deletion had to create one.
 */
#include <string>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

struct DeleteTest : ObjectFixture {
    // Takes 64 bits so that tests can also pass integers that are no array index, such as -1 and
    // 4294967295.
    PropertyKey index(int64_t i) { return PropertyKey{Value::integer(i)}; }
    // Pushes a new symbol on each call, so the key cannot equal one that an object already holds,
    // even with the same description.
    PropertyKey symbol(std::string_view description) {
        return PropertyKey{Value::heap(
            Tag::Symbol, agent.heap.symbols.push(SymbolHeapData{str(description)}).one_based)};
    }
    // Both forms must agree on every kind but Proxy.
    bool remove(Value o, PropertyKey k) {
        // The result has two layers: whether the call completed, and its answer. Only the first is
        // expected here; a completed call that answers false is returned for the test to judge.
        JsResult<bool> full = Object::internal_delete(agent, o, k);
        EXPECT_TRUE(full);
        return full && *full;
    }
    // There are three layers here: the outer one is empty when the try form gives up, the next
    // holds an error or an answer, and the innermost is the answer. The checks run in that order
    // so that no empty layer is dereferenced.
    bool tried(Value o, PropertyKey k) {
        TryResult<bool> r = Object::try_delete(agent, o, k);
        EXPECT_TRUE(r && *r);
        return r && *r && **r;
    }
    // Looks at own properties only, so a "length" or "name" inherited from a prototype does not
    // count.
    bool has_own(Value o, PropertyKey k) {
        return own_property_descriptor(agent, o, k).has_value();
    }
    // Reserves two bytes for each element, so a length of 3 makes a 6-byte buffer. The tag passed
    // in must therefore name a kind with 16-bit elements.
    Value typed_array(Tag tag, uint32_t length) {
        ArrayBufferRecord b;
        b.byte_length = length * 2;
        b.data = std::vector<uint8_t>(length * 2);
        buffer = agent.heap.exotics.array_buffers.push(std::move(b)).one_based;
        return Value::heap(
            tag, agent.heap.exotics.typed_arrays.push(TypedArrayRecord{buffer, 0, 0, 0, length})
                     .one_based);
    }
    // One-based index of the buffer typed_array() made last. It lets a test take the data away
    // while the view still exists.
    uint32_t buffer = 0;
};

TEST_F(DeleteTest, OrdinaryObjectsDeleteConfigurablePropertiesOnly) {
    Value o = object();
    define(o, key("a"), Value::integer(1));
    // The last flag makes "fixed" non-configurable; it stays writable and enumerable, so only that
    // attribute can cause the refusal below.
    define(o, key("fixed"), Value::integer(2), true, true, false);
    EXPECT_TRUE(tried(o, key("a")));
    EXPECT_FALSE(has_own(o, key("a")));
    EXPECT_FALSE(remove(o, key("fixed")));
    EXPECT_TRUE(has_own(o, key("fixed")));
    // Deleting a property that does not exist counts as success.
    EXPECT_TRUE(remove(o, key("missing")));
}

TEST_F(DeleteTest, AFunctionGetsItsBackingObjectOnlyToDeleteLengthOrName) {
    BuiltinFunctionRecord r;
    r.realm = realm;
    r.length = 2;
    r.name = str("f");
    Value f = create_builtin_function(agent, r);
    // The record can only answer "length" and "name". Any other key is absent, so the deletion
    // succeeds without creating a backing object.
    EXPECT_TRUE(remove(f, key("other")));
    EXPECT_EQ(Object::backing_object(agent, f), 0u);
    EXPECT_TRUE(remove(f, length_key()));
    EXPECT_NE(Object::backing_object(agent, f), 0u);
    EXPECT_FALSE(has_own(f, length_key()));
    // Once a backing object exists it answers for the function, so "name" has to be carried over
    // into it when "length" is deleted.
    EXPECT_TRUE(has_own(f, name_key()));
    // "length" is read from the prototype now.
    define(realm_record().function_prototype, length_key(), Value::integer(77));
    EXPECT_VALUE(*Object::internal_get(agent, f, length_key(), f), Value::integer(77));
}

TEST_F(DeleteTest, AStringWrapperKeepsItsLengthAndCodeUnits) {
    Value w = create_primitive_object(agent, str("abc"));
    // "abc" has code units 0 to 2. Index 2 is the last fixed one; 3 and -1 name nothing, so
    // deleting them answers true.
    struct Case {
        PropertyKey k;
        bool deleted;
    } cases[] = {{length_key(), false},
                 {index(0), false},
                 {index(2), false},
                 {index(3), true},
                 {index(-1), true}};
    for (const Case& c : cases) EXPECT_EQ(remove(w, c.k), c.deleted) << display_key(agent, c.k);
    // Index 3 lies past the string, so it can become an ordinary configurable property, which can
    // be deleted again.
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, w, index(3), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_TRUE(remove(w, index(3)));
    EXPECT_FALSE(has_own(w, index(3)));
    // A wrapper of another primitive has no fixed keys.
    EXPECT_TRUE(remove(create_primitive_object(agent, Value::integer(5)), length_key()));
}

TEST_F(DeleteTest, ArrayElementsBecomeHolesAndLengthStays) {
    Value values[3] = {Value::integer(1), Value::integer(2), Value::integer(3)};
    Value a = create_array_from_list(agent, values);
    EXPECT_FALSE(remove(a, length_key()));
    // A plain element can be deleted by the try form. Only element 1 becomes a hole: element 2
    // keeps its place and the length is still 3.
    EXPECT_TRUE(tried(a, index(1)));
    EXPECT_FALSE(has_own(a, index(1)));
    EXPECT_TRUE(has_own(a, index(2)));
    EXPECT_VALUE(own_property_descriptor(agent, a, length_key())->value, Value::integer(3));
    EXPECT_TRUE(remove(a, index(5)));

    // 2^32 - 1 is no index: the backing object holds it.
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, a, index(4294967295),
        PropertyDescriptor::data(Value::integer(9), true, true, false)));
    // The definition above made this property non-configurable. The refusal shows that deletion
    // also looks in the backing object for integer keys beyond the index range.
    EXPECT_FALSE(remove(a, index(4294967295)));
    EXPECT_TRUE(has_own(a, index(4294967295)));

    // Element 0 now has a non-configurable attribute of its own, so deletion has to consult
    // attributes and not just clear the slot.
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, a, index(0), PropertyDescriptor::data(Value::integer(1), true, true, false)));
    EXPECT_FALSE(remove(a, index(0)));
    EXPECT_TRUE(has_own(a, index(0)));
    // A configurable element with attributes of its own loses them too.
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, a, index(2), PropertyDescriptor::data(Value::integer(3), false, false, true)));
    EXPECT_TRUE(remove(a, index(2)));
    EXPECT_FALSE(has_own(a, index(2)));
    // Defines the deleted element again. The attributes read back must be those of this definition
    // and not the earlier non-writable, non-enumerable ones.
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, a, index(2), PropertyDescriptor::data(Value::integer(4), true, true, true)));
    std::optional<PropertyDescriptor> again = own_property_descriptor(agent, a, index(2));
    ASSERT_TRUE(again);
    // writable is not a bool: 0 is false, 1 is true and 2 means absent, hence the comparison with
    // 1.
    EXPECT_TRUE(again->writable == 1 && again->enumerable && again->configurable);
}

TEST_F(DeleteTest, TypedArraysRefuseOnlyTheirValidIndexes) {
    Value t = typed_array(Tag::Uint16Array, 3);
    // With 3 elements only 0 to 2 are valid. The keys 3, -1, "1.5" and "-0" are numeric too but
    // name no element, so there is nothing to refuse.
    struct Case {
        PropertyKey k;
        bool deleted;
    } cases[] = {{index(0), false}, {index(2), false},  {index(3), true},
                 {index(-1), true}, {key("1.5"), true}, {key("-0"), true}};
    for (const Case& c : cases) EXPECT_EQ(remove(t, c.k), c.deleted) << display_key(agent, c.k);
    // "x" is not numeric, so it is stored and deleted as an ordinary property.
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, t, key("x"), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_TRUE(remove(t, key("x")));
    EXPECT_FALSE(has_own(t, key("x")));
    // Without its data the buffer leaves the view no valid index, so index 0, refused above, now
    // answers true.
    agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer}].data.reset();
    EXPECT_TRUE(remove(t, index(0)));
}

TEST_F(DeleteTest, AnErrorWithoutABackingObjectClearsItsSlots) {
    Value e = create_error(agent,
                           ErrorHeapData{str("m"), Value::integer(1), 0, ExceptionType::TypeError});
    // Message and cause are cleared one at a time, and the cause must outlive the message. Unlike
    // a function losing its "length", the error can record both absences itself, so the backing
    // object index stays 0.
    EXPECT_TRUE(remove(e, message_key()));
    EXPECT_FALSE(has_own(e, message_key()));
    EXPECT_TRUE(has_own(e, cause_key()));
    EXPECT_TRUE(remove(e, cause_key()));
    EXPECT_FALSE(has_own(e, cause_key()));
    EXPECT_EQ(Object::backing_object(agent, e), 0u);
}

TEST_F(DeleteTest, ARegExpKeepsItsLastIndex) {
    Value r =
        Value::heap(Tag::RegExp, agent.heap.exotics.regexps.push(RegExpRecord{0, 0}).one_based);
    // No property was defined on this object, so the refusal has to come from the kind itself.
    EXPECT_FALSE(remove(r, last_index_key(agent)));
    EXPECT_TRUE(has_own(r, last_index_key(agent)));
    EXPECT_TRUE(remove(r, key("other")));
}

TEST_F(DeleteTest, KindsWithBackingObjectsDeleteThere) {
    Value m = Value::heap(Tag::Map, agent.heap.maps.push_empty().one_based);
    EXPECT_TRUE(remove(m, key("x")));
    // A map without a backing object has no own properties, so deleting from it must not create
    // one.
    EXPECT_EQ(Object::backing_object(agent, m), 0u);
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, m, key("x"), PropertyDescriptor::data(Value::integer(1), true, true, false)));
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, m, key("y"), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_FALSE(remove(m, key("x")));
    EXPECT_TRUE(remove(m, key("y")));
    EXPECT_FALSE(has_own(m, key("y")));
}

TEST_F(DeleteTest, ANamespaceRefusesItsExportsAndToStringTag) {
    ModuleNamespaceRecord r;
    r.export_names = {str("a"), str("0")};
    Value ns =
        Value::heap(Tag::Module, agent.heap.exotics.module_namespaces.push(std::move(r)).one_based);
    // The export named "0" is a string, yet the integer key 0 has to match it, while 1 matches no
    // export. The two symbol rows show that one particular symbol is refused and a new one is not.
    struct Case {
        PropertyKey k;
        bool deleted;
    } cases[] = {{key("a"), false},
                 {key("b"), true},
                 {index(0), false},
                 {index(1), true},
                 {PropertyKey{Value::heap(Tag::Symbol, 12)}, false},
                 {symbol("s"), true}};
    for (const Case& c : cases) EXPECT_EQ(remove(ns, c.k), c.deleted) << display_key(agent, c.k);
}

TEST_F(DeleteTest, TheGarbageFreeFormBreaksForAProxyAndChangesNothing) {
    Value target = object();
    define(target, key("a"), Value::integer(1));
    Value p = create_proxy(agent, target, object());
    // The empty result tells the caller to repeat the deletion with the full form. The target must
    // be untouched at that point, or the repeated call would start from a changed object.
    EXPECT_FALSE(Object::try_delete(agent, p, key("a")).has_value());
    EXPECT_TRUE(has_own(target, key("a")));
    // The handler is an empty object with no trap, so the full form passes the deletion on to the
    // target.
    EXPECT_TRUE(remove(p, key("a")));
    EXPECT_FALSE(has_own(target, key("a")));
}

}  // namespace
}  // namespace korva::object_testing
