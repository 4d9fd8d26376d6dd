/*
 * Three tests cover the text for a failed property write, the description of a value that may call
 * its own toString, and the lookup of private elements. A shared counter, raised by both toString
 * builtins and reset by the fixture's constructor, shows whether a conversion ran. The private
 * elements go into the same property storage as ordinary keys and are read back in two ways: by
 * bare index and by key.
 */
#include "korva/korva_vm/object/set_failure.h"

#include <string>

#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva::object_testing {
namespace {

// Global because the builtins below are plain functions with no state of their own to count in.
int g_to_string_calls = 0;
JsResult<Value> foo_to_string(Agent& agent, Value, std::span<Value>, Value) {
    ++g_to_string_calls;
    return String::from_str(agent, "FOO");
}
// Counts before it fails, so a conversion that threw can be told from one that was not called.
JsResult<Value> throwing_to_string(Agent& agent, Value, std::span<Value>, Value) {
    ++g_to_string_calls;
    return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError, "no text"));
}

struct SetFailureTest : ObjectFixture {
    SetFailureTest() { g_to_string_calls = 0; }
    std::string failed(Value base, PropertyKey k) {
        return message(throw_set_property_failed(agent, base, k));
    }
    // The heap index of the key is the number find_private_element takes bare, so private_name(3)
    // and 3 mean the same element.
    PropertyKey private_name(uint32_t index) { return PropertyKey{Value::heap(Tag(0x86), index)}; }
};

TEST_F(SetFailureTest, TheMessageNamesTheKeyAndDescribesTheBase) {
    Value sym = Symbol::create(agent, str("s"));
    // A symbol key is printed by its description alone, 'k', while a symbol as the base keeps its
    // wrapper, Symbol(s). In the last row the bytes ED A0 80 encode a lone surrogate, which is not
    // valid UTF-8, so one U+FFFD (EF BF BD) takes their place.
    struct Case {
        Value base;
        PropertyKey k;
        const char* expected;
    } cases[] = {
        {object(), key("x"), "Could not set property 'x' of [object Object]."},
        {str("abc"), PropertyKey{Value::integer(0)}, "Could not set property '0' of abc."},
        {Number::from_f64(agent, 1.5), key("x"), "Could not set property 'x' of 1.5."},
        {Value::undefined(), key("x"), "Could not set property 'x' of undefined."},
        {Value::null(), key("x"), "Could not set property 'x' of null."},
        {Value::boolean(true), key("x"), "Could not set property 'x' of true."},
        {sym, key("x"), "Could not set property 'x' of Symbol(s)."},
        {object(), PropertyKey{Symbol::create(agent, str("k"))},
         "Could not set property 'k' of [object Object]."},
        {*array_create(agent, 0, 0), key("x"), "Could not set property 'x' of [object Array]."},
        {builtin(foo_to_string), key("x"), "Could not set property 'x' of [object Function]."},
        {create_error(agent, ErrorHeapData{}), key("x"),
         "Could not set property 'x' of [object Error]."},
        {str("a\xED\xA0\x80z"), key("x"), "Could not set property 'x' of a\xEF\xBF\xBDz."},
    };
    for (const Case& c : cases) EXPECT_EQ(failed(c.base, c.k), c.expected);
    // One base is itself the counting builtin, so zero shows that building the message did not
    // call it.
    EXPECT_EQ(g_to_string_calls, 0);
}

TEST_F(SetFailureTest, DescribingABaseRunsItsConversionAndFallsBackToItsTag) {
    Value o = object();
    define(o, "toString", builtin(foo_to_string));
    JsResult<Value> described = describe_value_for_message(agent, o);
    ASSERT_TRUE(described);
    EXPECT_EQ(text(*described), "FOO");
    EXPECT_EQ(g_to_string_calls, 1);

    Value refusing = *array_create(agent, 0, 0);
    // The array finds this toString through its prototype. The RangeError must not reach the
    // caller: the result still holds a value, the tag text, and the count going from 1 to 2 proves
    // the conversion was tried first.
    define(realm_record().array_prototype, "toString", builtin(throwing_to_string));
    described = describe_value_for_message(agent, refusing);
    ASSERT_TRUE(described);
    EXPECT_EQ(text(*described), "[object Array]");
    EXPECT_EQ(g_to_string_calls, 2);

    // Ordinary string conversion of a symbol throws in JavaScript, yet describing one has to
    // succeed.
    EXPECT_EQ(text(*describe_value_for_message(agent, Symbol::create(agent, str("d")))),
              "Symbol(d)");
    EXPECT_EQ(text(*describe_value_for_message(agent, Value::integer(12))), "12");
}

TEST_F(SetFailureTest, PrivateElementsAreFoundByTheirNames) {
    Value o = object();
    // An ordinary key goes in first, so the private lookups run over storage that holds both
    // sorts.
    define(o, key("public"), Value::integer(0));
    Value method = builtin(foo_to_string);
    Value getter = builtin(foo_to_string);
    ASSERT_TRUE(PropertyStorage::push(agent, o.heap_index(), o, private_name(1), Value::integer(10),
                                      ElementDescriptor{}));
    // How an element is stored settles the kind reported below: the default descriptor above gives
    // Field, a value with all three flags false gives Method, and a getter and setter pair gives
    // Accessor.
    ASSERT_TRUE(PropertyStorage::set(agent, o.heap_index(), o, private_name(2),
                                     PropertyDescriptor::data(method, false, false, false)));
    PropertyDescriptor accessor;
    accessor.get = getter;
    accessor.set = Value::undefined();
    ASSERT_TRUE(PropertyStorage::set(agent, o.heap_index(), o, private_name(3), accessor));

    EXPECT_FALSE(find_private_element(agent, o.heap_index(), 4));
    EXPECT_FALSE(private_element_find(agent, o, private_name(4)));
    std::optional<FoundPrivateElement> field = find_private_element(agent, o.heap_index(), 1);
    ASSERT_TRUE(field && field->value);
    EXPECT_VALUE(*field->value, Value::integer(10));
    std::optional<FoundPrivateElement> held = find_private_element(agent, o.heap_index(), 3);
    ASSERT_TRUE(held && held->descriptor);
    // An accessor fills descriptor and leaves value empty, so check which one is present before
    // dereferencing.
    EXPECT_FALSE(held->value);

    struct Case {
        uint32_t name;
        PrivateElement::Kind kind;
    } cases[] = {{1, PrivateElement::Kind::Field},
                 {2, PrivateElement::Kind::Method},
                 {3, PrivateElement::Kind::Accessor}};
    for (const Case& c : cases) {
        std::optional<PrivateElement> e = private_element_find(agent, o, private_name(c.name));
        ASSERT_TRUE(e) << c.name;
        EXPECT_EQ(e->kind, c.kind) << c.name;
    }
    EXPECT_VALUE(private_element_find(agent, o, private_name(2))->value, method);
    EXPECT_VALUE(private_element_find(agent, o, private_name(3))->getter, getter);
    private_field_set(agent, o, private_name(1), Value::integer(11));
    EXPECT_VALUE(private_element_find(agent, o, private_name(1))->value, Value::integer(11));
    // An exotic object without a backing object carries none.
    EXPECT_FALSE(private_element_find(agent, *array_create(agent, 0, 0), private_name(1)));
}

}  // namespace
}  // namespace korva::object_testing
