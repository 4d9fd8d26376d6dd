/*
 * Asks own-property lookup, the has check and the extensibility operations about functions,
 * arrays, string wrappers, errors, regexps, maps and typed arrays. Most cases build a heap record,
 * look keys up through the fixture's shorthands, then add a property to a prototype or a backing
 * object and look again. The order matters: the early answers have to come from the record alone,
 * and anything defined on a realm prototype stays visible to later lookups in that test. The last
 * case covers the text that keys get in messages.
 */
#include "korva/korva_vm/object/internal_methods.h"

#include <vector>

#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

// Both lookups dereference the result unchecked, so they suit only keys whose lookup is expected
// not to throw. A case that expects an exception has to call the internal method and test its
// result.
struct InternalMethodsTest : ObjectFixture {
    std::optional<PropertyDescriptor> own(Value o, PropertyKey k) {
        return *Object::internal_get_own_property(agent, o, k);
    }
    bool has(Value o, PropertyKey k) { return *Object::internal_has_property(agent, o, k); }
    PropertyKey index(int64_t i) { return PropertyKey{Value::integer(i)}; }
    Value proto(ProtoIntrinsic m) { return default_prototype(realm_record(), m); }
    // Writable, enumerable, configurable as three booleans.
    static std::tuple<bool, bool, bool> flags(const PropertyDescriptor& d) {
        // writable is compared with 1 instead of being used as a truth value, so whatever else it
        // holds counts as not writable.
        return {d.writable == 1, d.enumerable, d.configurable};
    }
};

TEST_F(InternalMethodsTest, FunctionsSynthesiseLengthAndNameUntilTheyHaveABackingObject) {
    BuiltinFunctionRecord r;
    r.realm = realm;
    r.length = 3;
    Value f = create_builtin_function(agent, r);
    std::optional<PropertyDescriptor> length = own(f, length_key());
    ASSERT_TRUE(length);
    EXPECT_VALUE(length->value, Value::integer(3));
    EXPECT_EQ(flags(*length), std::make_tuple(false, false, true));
    // The record was given no name, yet the property has to exist: the arrow reads through the
    // optional.
    EXPECT_VALUE(own(f, name_key())->value, Value::empty_string());
    EXPECT_FALSE(own(f, key("prototype")));
    EXPECT_TRUE(has(f, length_key()));
    EXPECT_FALSE(has(f, key("prototype")));
    // Defined on the function prototype and not on f, so the has check finds it only by walking up
    // the prototype chain.
    define(proto(ProtoIntrinsic::Function), "call", Value::integer(1));
    EXPECT_TRUE(has(f, key("call")));

    // This record is pushed with no fields set, so the length of 1 has to follow from the kind of
    // function. ECMAScript gives promise resolving functions one parameter, while the thrower
    // below takes none and has length 0.
    Value resolving = Value::heap(Tag::BuiltinPromiseResolvingFunction,
                                  agent.heap.functions.resolving.push({}).one_based);
    EXPECT_VALUE(own(resolving, length_key())->value, Value::integer(1));
    Value thrower = create_promise_finally_function(
        agent, {kFinallyThrower, Value::undefined(), Value::undefined(), 0});
    EXPECT_VALUE(own(thrower, length_key())->value, Value::integer(0));
}

TEST_F(InternalMethodsTest, ArraysAnswerLengthAndElements) {
    Value a = *array_create(agent, 2, 2);
    // Only slot 1 is filled. Slot 0 stays a hole, which has no own property although it lies below
    // the length of 2.
    Array::stored_elements(agent, a.heap_index())[1] = Value::integer(1);
    std::optional<PropertyDescriptor> length = own(a, length_key());
    EXPECT_VALUE(length->value, Value::integer(2));
    EXPECT_EQ(flags(*length), std::make_tuple(true, false, false));
    EXPECT_FALSE(own(a, index(0)));
    EXPECT_EQ(flags(*own(a, index(1))), std::make_tuple(true, true, true));
    EXPECT_FALSE(has(a, index(0)));
    // The hole at 0 must not end the search: once the prototype has an element 0, the array is
    // said to have one too.
    define(proto(ProtoIntrinsic::Array), index(0), Value::integer(5));
    EXPECT_TRUE(has(a, index(0)));
    // 2^32 - 1 is no index: the backing object answers it.
    uint32_t b = Object::create_backing_object(agent, a);
    // The largest array index is 4294967294, because the length, one more than the last index,
    // stops at 4294967295.
    define(OrdinaryObject::value_of(b), index(4294967295), Value::integer(7));
    EXPECT_VALUE(own(a, index(4294967295))->value, Value::integer(7));
    // Having a backing object must not hide the length that the array answers itself.
    EXPECT_TRUE(has(a, length_key()));
}

TEST_F(InternalMethodsTest, StringWrappersAnswerTheirCodeUnits) {
    // Five bytes but three code units: a, b and the surrogate D800, which takes the three bytes ED
    // A0 80. The length is therefore 3 and the valid indices are 0 to 2.
    Value w = create_primitive_object(agent, str("ab\xED\xA0\x80"));
    std::optional<PropertyDescriptor> length = own(w, length_key());
    EXPECT_VALUE(length->value, Value::integer(3));
    EXPECT_EQ(flags(*length), std::make_tuple(false, false, false));
    std::optional<PropertyDescriptor> a = own(w, index(0));
    EXPECT_VALUE(a->value, str("a"));
    EXPECT_EQ(flags(*a), std::make_tuple(false, true, false));
    EXPECT_VALUE(own(w, index(2))->value, str("\xED\xA0\x80"));  // a lone surrogate stays one
    EXPECT_FALSE(own(w, index(3)));
    EXPECT_TRUE(has(w, index(2)));
    EXPECT_FALSE(has(w, index(3)));
    // An own property of the wrapper is found before the string's index.
    uint32_t b = Object::create_backing_object(agent, w);
    define(OrdinaryObject::value_of(b), index(0), Value::integer(9));
    EXPECT_VALUE(own(w, index(0))->value, Value::integer(9));
}

TEST_F(InternalMethodsTest, ErrorsAndRegExpsAnswerTheirRecordFields) {
    // The empty value in the first field leaves the error without an own message, while the 1 in
    // the second gives it a cause.
    Value plain = create_error(
        agent, ErrorHeapData{Value::empty(), Value::integer(1), 0, ExceptionType::Error});
    EXPECT_FALSE(own(plain, message_key()));
    EXPECT_EQ(flags(*own(plain, cause_key())), std::make_tuple(true, false, true));
    // The error was made with ExceptionType::Error, whose prototype is entry 0, so its message now
    // turns up through the chain.
    define(realm_record().error_prototypes[0], message_key(), str(""));
    EXPECT_TRUE(has(plain, message_key()));

    // The two records differ only in their initialisers. With explicit zeros the last index reads
    // 0, with the defaults it reads undefined, and in both it is an own property.
    Value zero =
        Value::heap(Tag::RegExp, agent.heap.exotics.regexps.push(RegExpRecord{0, 0}).one_based);
    Value unset =
        Value::heap(Tag::RegExp, agent.heap.exotics.regexps.push(RegExpRecord{}).one_based);
    std::optional<PropertyDescriptor> last = own(zero, last_index_key(agent));
    EXPECT_VALUE(last->value, Value::integer(0));
    EXPECT_EQ(flags(*last), std::make_tuple(true, false, false));
    EXPECT_TRUE(own(unset, last_index_key(agent))->value.is_undefined());
    EXPECT_TRUE(has(unset, last_index_key(agent)));
}

TEST_F(InternalMethodsTest, TemplateKindsHaveNoOwnPropertiesWithoutABackingObject) {
    Value m = Value::heap(Tag::Map, agent.heap.maps.push_empty().one_based);
    define(proto(ProtoIntrinsic::Map), "size", Value::integer(0));
    EXPECT_FALSE(own(m, key("size")));
    EXPECT_TRUE(has(m, key("size")));
    EXPECT_FALSE(has(m, key("other")));
    uint32_t b = Object::create_backing_object(agent, m);
    // The property goes straight onto the backing object; a lookup through the map itself must
    // still reach it.
    define(OrdinaryObject::value_of(b), "mine", Value::integer(1));
    EXPECT_TRUE(own(m, key("mine")));
}

TEST_F(InternalMethodsTest, TypedArraysAnswerNumericKeysFromTheirElementsAlone) {
    ArrayBufferRecord buffer;
    buffer.data = std::vector<uint8_t>{1, 2};
    buffer.byte_length = 2;
    uint32_t b = agent.heap.exotics.array_buffers.push(std::move(buffer)).one_based;
    Value a = Value::heap(Tag::Uint8Array,
                          agent.heap.exotics.typed_arrays.push({b, 0, 2, 0, 2}).one_based);
    EXPECT_EQ(flags(*own(a, index(1))), std::make_tuple(true, true, true));
    uint32_t backing = Object::create_backing_object(agent, a);
    define(OrdinaryObject::value_of(backing), "1.5", Value::integer(1));
    // A string is a numeric key when converting it to a number and back gives the same text. "1.5"
    // and "NaN" pass; "01" comes back as "1", so it is an ordinary key that the backing object may
    // answer. "-0" comes back as "0" but counts as numeric by a special rule.
    define(OrdinaryObject::value_of(backing), "01", Value::integer(1));
    define(proto(ProtoIntrinsic::Uint8Array), "NaN", Value::integer(1));
    // "1.5" sits on the backing object and "NaN" on the prototype, yet neither may be found: a
    // numeric key that names no element ends the search at once.
    for (const char* k : {"1.5", "-0", "NaN"}) {
        EXPECT_FALSE(own(a, key(k))) << k;
        EXPECT_FALSE(has(a, key(k))) << k;
    }
    EXPECT_FALSE(has(a, index(-1)));
    EXPECT_FALSE(has(a, index(2)));
    EXPECT_TRUE(has(a, key("01")));
    EXPECT_TRUE(has(a, index(1)));
}

TEST_F(InternalMethodsTest, PreventExtensionsSetsTheFlagOnTheBackingObject) {
    Value o = object();
    Value m = Value::heap(Tag::Map, agent.heap.maps.push_empty().one_based);
    for (Value x : {o, m}) {
        EXPECT_TRUE(*Object::internal_is_extensible(agent, x));
        EXPECT_TRUE(*Object::internal_prevent_extensions(agent, x));
        EXPECT_FALSE(*Object::internal_is_extensible(agent, x));
    }
    // The map began without a backing object, shown by index 0, so preventing extensions had to
    // create one to hold the flag.
    EXPECT_NE(Object::backing_object(agent, m), 0u);
    // A typed array on a resizable buffer, or one that tracks its buffer, refuses.
    ArrayBufferRecord resizable;
    resizable.data = std::vector<uint8_t>(4);
    resizable.byte_length = 4;
    resizable.max_byte_length = 8;
    uint32_t rb = agent.heap.exotics.array_buffers.push(std::move(resizable)).one_based;
    ArrayBufferRecord fixed;
    fixed.data = std::vector<uint8_t>(4);
    fixed.byte_length = 4;
    uint32_t fb = agent.heap.exotics.array_buffers.push(std::move(fixed)).one_based;
    struct Case {
        // Each refusal has a single cause. Row one has a fixed length of 4 on a buffer that may
        // grow from 4 to 8 bytes, row two tracks the length of a fixed buffer, and row three has
        // neither trait and succeeds.
        uint32_t buffer, length;
        bool prevented;
    } cases[] = {{rb, 4, false}, {fb, kLengthTracking, false}, {fb, 4, true}};
    for (const Case& c : cases) {
        Value t = Value::heap(
            Tag::Int8Array,
            agent.heap.exotics.typed_arrays.push({c.buffer, 0, 4, 0, c.length}).one_based);
        EXPECT_EQ(*Object::internal_prevent_extensions(agent, t), c.prevented);
        // A refusal is an ordinary false, not an exception, and it leaves the array extensible.
        EXPECT_EQ(*Object::internal_is_extensible(agent, t), !c.prevented);
    }
}

TEST_F(InternalMethodsTest, KeysAreDisplayedForMessages) {
    SymbolIndex described = agent.heap.symbols.push(SymbolHeapData{str("x\"y")});
    SymbolIndex bare = agent.heap.symbols.push(SymbolHeapData{});
    EXPECT_EQ(display_key(agent, index(-12)), "-12");
    EXPECT_EQ(display_key(agent, key("name")), "name");
    // The description is quoted and its own quote escaped, so x"y is shown as "x\"y"; a symbol
    // without one gets empty parentheses.
    EXPECT_EQ(display_key(agent, PropertyKey{Value::heap(Tag::Symbol, described.one_based)}),
              "Symbol(\"x\\\"y\")");
    EXPECT_EQ(display_key(agent, PropertyKey{Value::heap(Tag::Symbol, bare.one_based)}),
              "Symbol()");
}

}  // namespace
}  // namespace korva::object_testing
