/*
 * Checks how values become property keys and how keys turn back into values. A canonical integer
 * text within the safe range becomes an Integer key, and other texts stay strings, so that one
 * property has one key form. The conversions differ in reach: from_string looks at inline strings
 * alone, key_from_string_value also at heap strings, to_property_key_fast gives up where text must
 * be made, and to_property_key may call an object's methods. The last test covers key equality,
 * which needs no agent.
 */
#include "korva/korva_vm/object/property_key_conversion.h"

#include <cmath>
#include <optional>
#include <string>

#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/value/number.h"

namespace korva::object_testing {
namespace {

using PropertyKeyTest = ObjectFixture;

TEST_F(PropertyKeyTest, HeapStringsAreInternedAndShortTextsStayInline) {
    Value a = str("prototype"), b = str("prototype");
    ASSERT_EQ(a.tag(), Tag::String);
    EXPECT_EQ(a.heap_index(), b.heap_index());
    // Counted after "prototype" is interned. The two short texts below fit inline at up to seven
    // bytes, so "12345678" with its eight is the one new heap string.
    uint32_t strings = agent.heap.strings.size();
    EXPECT_EQ(str("length").tag(), Tag::SmallString);
    EXPECT_EQ(str("1234567").tag(), Tag::SmallString);
    EXPECT_EQ(str("12345678").tag(), Tag::String);
    EXPECT_EQ(agent.heap.strings.size(), strings + 1);
}

TEST_F(PropertyKeyTest, CanonicalIntegerTextsBecomeIntegerKeys) {
    struct Case {
        std::string_view text;
        int64_t integer;
    };
    for (Case c :
         {Case{"0", 0}, Case{"7", 7}, Case{"123", 123}, Case{"-5", -5}, Case{"1234567", 1234567}}) {
        PropertyKey k = PropertyKey::from_string(str(c.text));
        ASSERT_EQ(k.tag(), Tag::Integer) << c.text;
        EXPECT_EQ(k.value.signed_payload(), c.integer) << c.text;
        // Going back to text must give the original spelling, which is what makes a text
        // canonical.
        EXPECT_EQ(text(k.to_value(agent)), c.text);
    }
    // None of these is how an integer prints: 0 prints as "0", not "-0", and 7 as "7", not "007".
    // Turning them into integers would merge different properties.
    for (std::string_view t : {"-0", "00", "007", "+5", "-", "+", "5a", "1e3", ""}) {
        PropertyKey k = PropertyKey::from_string(str(t));
        EXPECT_EQ(k.tag(), Tag::SmallString) << t;
    }
    // A heap string is never examined by from_string.
    EXPECT_EQ(PropertyKey::from_string(str("12345678")).tag(), Tag::String);
}

TEST_F(PropertyKeyTest, ToValueOfIntegersAndSymbols) {
    Value v = PropertyKey{Value::integer(-kMaxSafeInteger)}.to_value(agent);
    EXPECT_EQ(v.tag(), Tag::String);
    EXPECT_EQ(text(v), "-9007199254740991");
    // The 17-character text is made on the heap, and converting the same key again must find the
    // interned string, not add another.
    EXPECT_TRUE(v.same_handle(PropertyKey{Value::integer(-kMaxSafeInteger)}.to_value(agent)));
    EXPECT_EQ(PropertyKey{Value::integer(0)}.to_value(agent).tag(), Tag::SmallString);
    Value symbol = Value::heap(Tag::Symbol, 4);
    EXPECT_TRUE(PropertyKey{symbol}.to_value(agent).same_handle(symbol));
}

TEST_F(PropertyKeyTest, ToPropertyKeyNormalisesLongIntegerTexts) {
    // Heap strings (8 bytes or more), as written and as a slice of a
    // longer text: an integer key for each canonical safe integer text.
    struct Case {
        std::string_view text;
        std::optional<int64_t> integer;
    };
    for (Case c :
         {Case{"12345678", 12345678}, Case{"-1234567", -1234567},
          Case{"9007199254740991", kMaxSafeInteger}, Case{"-9007199254740991", -kMaxSafeInteger},
          Case{"9007199254740992", std::nullopt},  // past 2^53 - 1
          Case{"123456789012345678", std::nullopt}, Case{"01234567", std::nullopt},
          Case{"-0000000", std::nullopt}, Case{"12345678x", std::nullopt},
          Case{"x1234567", std::nullopt}, Case{"+1234567", std::nullopt},
          Case{"transformFlags", std::nullopt}}) {
        const Value whole = str(c.text);
        // Wraps the text in parentheses and cuts them off again. For "12345678" that is the range
        // 1 to 9 of "(12345678)", so the digits do not start at the beginning of the underlying
        // text.
        const Value slice =
            substring(agent, str("(" + std::string(c.text) + ")"), 1, int64_t(c.text.size()) + 1);
        ASSERT_EQ(text(slice), c.text);
        for (const Value name : {whole, slice}) {
            const PropertyKey k = key_from_string_value(agent, name);
            if (c.integer) {
                ASSERT_EQ(k.tag(), Tag::Integer) << c.text;
                EXPECT_EQ(k.value.signed_payload(), *c.integer) << c.text;
            } else {
                EXPECT_EQ(k.tag(), Tag::String) << c.text;
                // A text that is no integer key keeps the very handle it came with, including when
                // that handle is a slice.
                EXPECT_TRUE(k.value.same_handle(name)) << c.text;
            }
        }
    }

    auto number_key =
        try_to_property_key(agent, Value::small_f64_bits(0x8000000000000000ull));  // -0
    // Two layers are tested: whether the conversion could be done without running script, and
    // whether it succeeded. The object further down fails the first, since its conversion may call
    // methods.
    ASSERT_TRUE(number_key && *number_key);
    // Negative zero and zero name the same property, so the key is the integer 0.
    EXPECT_EQ((*number_key)->value.signed_payload(), 0);
    EXPECT_EQ((*number_key)->tag(), Tag::Integer);
    auto boolean_key = try_to_property_key(agent, Value::boolean(true));
    ASSERT_TRUE(boolean_key && *boolean_key);
    EXPECT_EQ(text((*boolean_key)->value), "true");
    EXPECT_FALSE(try_to_property_key(agent, object()).has_value());
}

TEST_F(PropertyKeyTest, KeysOf007And7AreDistinctProperties) {
    Value o = object();
    define(o, key("007"), Value::integer(1));
    define(o, key("7"), Value::integer(2));
    // The slots follow definition order: "007" is in slot 0 and "7" in slot 1. The second lookup
    // uses the integer 7 and finds what was defined through the text.
    EXPECT_EQ(OrdinaryObject::find_property(agent, o.heap_index(), key("007")), 0u);
    EXPECT_EQ(OrdinaryObject::find_property(agent, o.heap_index(), PropertyKey{Value::integer(7)}),
              1u);
}

JsResult<Value> seven_text(Agent&, Value, std::span<Value>, Value) {
    return Value::small_string("7");
}
JsResult<Value> property_key_throws(Agent& agent, Value, std::span<Value>, Value) {
    return fail(
        throw_exception_with_static_message(agent, ExceptionType::TypeError, "no key here"));
}

TEST_F(PropertyKeyTest, TheFastFormAnswersFixedKeysWithoutAllocating) {
    struct Case {
        Value value;
        std::optional<int64_t> integer;  // an Integer key, else the string key `text`
        std::string_view text;
    };
    // 2^53, one past the largest safe integer. It is still an inline value but cannot become an
    // Integer key, so its text would be needed.
    Value big_small_bigint = Value::inline_payload(Tag::SmallBigInt, uint64_t(kMaxSafeInteger) + 1);
    // At nine bytes the text does not fit inline. Without this line, the check below that no
    // string is added could fail for the undefined case.
    str("undefined");  // a realm's setup interns it
    for (const Case& c :
         {Case{str("123"), 123, ""}, Case{str("-5"), -5, ""}, Case{str("0123"), {}, "0123"},
          Case{str("-0123"), {}, "-0123"}, Case{str("-00"), {}, "-00"}, Case{str("+5"), {}, "+5"},
          Case{str("1.0"), {}, "1.0"}, Case{str("-0"), {}, "-0"},
          Case{str("9007199254740991"), kMaxSafeInteger, ""},
          Case{str("9007199254740992"), {}, "9007199254740992"},
          Case{Value::small_f64_bits(0x8000000000000000ull), 0, ""},
          Case{Value::inline_payload(Tag::SmallBigInt, 5), 5, ""},
          Case{Value::undefined(), {}, "undefined"}, Case{Value::null(), {}, "null"},
          Case{Value::boolean(true), {}, "true"}, Case{Value::boolean(false), {}, "false"}}) {
        // Taken inside the loop, after the strings of all cases have been made, so that a growth
        // can come from the conversion alone.
        uint32_t strings = agent.heap.strings.size();
        std::optional<PropertyKey> k = to_property_key_fast(agent, c.value);
        ASSERT_TRUE(k) << c.text;
        EXPECT_EQ(agent.heap.strings.size(), strings) << c.text;
        if (c.integer) {
            ASSERT_EQ(k->tag(), Tag::Integer) << *c.integer;
            EXPECT_EQ(k->value.signed_payload(), *c.integer);
        } else {
            EXPECT_NE(k->tag(), Tag::Integer) << c.text;
            EXPECT_EQ(text(k->value), c.text);
        }
    }
    // Keys that need their text, or ToPrimitive.
    for (Value v :
         {Number::from_f64(agent, 1.5), Number::from_f64(agent, 0.1), big_small_bigint, object()})
        EXPECT_FALSE(to_property_key_fast(agent, v));
    EXPECT_EQ(parse_integer_key("-12")->value.signed_payload(), -12);
    // The twenty nines exceed 64 bits, so the parser must reject them and not wrap around.
    // 9007199254740992 fits in 64 bits but is past the safe range.
    for (std::string_view t :
         {"", "-", "-0", "01", "1a", "99999999999999999999", "9007199254740992"})
        EXPECT_FALSE(parse_integer_key(t)) << t;
}

TEST_F(PropertyKeyTest, TheFullFormConvertsNumbersAndObjects) {
    struct Case {
        Value value;
        std::string_view text;
    };
    // These values need their text made, which the fast form declines to do. None gives an Integer
    // key, not even the BigInt 2^53, whose text is all digits but past the safe range.
    for (const Case& c :
         {Case{Number::from_f64(agent, 1.5), "1.5"}, Case{Number::from_f64(agent, 1e21), "1e+21"},
          Case{Number::from_f64(agent, std::nan("")), "NaN"},
          Case{Value::inline_payload(Tag::SmallBigInt, uint64_t(kMaxSafeInteger) + 1),
               "9007199254740992"}}) {
        JsResult<PropertyKey> k = to_property_key(agent, c.value);
        ASSERT_TRUE(k);
        EXPECT_NE(k->tag(), Tag::Integer) << c.text;
        EXPECT_EQ(text(k->value), c.text);
    }
    Value seven = object();
    // The object converts through its own "toString" to the text "7", and that result is
    // normalised like any other string, giving the integer key 7.
    define(seven, "toString", builtin(seven_text));
    JsResult<PropertyKey> k = to_property_key(agent, seven);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->tag(), Tag::Integer);
    EXPECT_EQ(k->value.signed_payload(), 7);
    Value bad = object();
    define(bad, "toString", builtin(property_key_throws));
    JsResult<PropertyKey> thrown = to_property_key(agent, bad);
    // The error thrown by "toString" reaches the caller unchanged.
    ASSERT_FALSE(thrown);
    EXPECT_EQ(message(thrown.error()), "no key here");
}

TEST_F(PropertyKeyTest, IntegerKeysBecomeStringsForEnumeration) {
    // Eight digits are one too many for an inline string, so this text goes to the heap, while
    // "-5" below stays inline.
    Value long_text = PropertyKey{Value::integer(12345678)}.to_value(agent);
    EXPECT_EQ(long_text.tag(), Tag::String);
    EXPECT_EQ(text(long_text), "12345678");
    Value short_text = PropertyKey{Value::integer(-5)}.to_value(agent);
    EXPECT_EQ(short_text.tag(), Tag::SmallString);
    EXPECT_EQ(text(short_text), "-5");
}

}  // namespace
}  // namespace korva::object_testing

namespace korva::object_testing {
namespace {

// Equality compares the tag and the payload without normalising: the string "7" differs from the
// integer 7, so keys must be converted before they are compared. Index 3 as a String and index 3
// as a Symbol differ by tag alone, and "ab" must not match the longer "abc" that starts with it.
TEST(PropertyKeyEquality, ComparesByVariantAndPayload) {
    PropertyKey private_a{Value::heap(Tag(0x86), 1)}, private_b{Value::heap(Tag(0x86), 2)};
    EXPECT_FALSE(private_a == private_b);
    EXPECT_TRUE(private_a == PropertyKey{Value::heap(Tag(0x86), 1)});
    EXPECT_FALSE(PropertyKey{Value::small_string("7")} == PropertyKey{Value::integer(7)});
    EXPECT_FALSE(PropertyKey{Value::heap(Tag::String, 3)} ==
                 PropertyKey{Value::heap(Tag::Symbol, 3)});
    EXPECT_TRUE(PropertyKey{Value::integer(-5)} == PropertyKey{Value::integer(-5)});
    EXPECT_FALSE(PropertyKey{Value::small_string("ab")} == PropertyKey{Value::small_string("abc")});
}

}  // namespace
}  // namespace korva::object_testing
