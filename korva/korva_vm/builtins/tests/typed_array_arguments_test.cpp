// The argument conversions of the typed-array builtins: ToBigInt, the
// relative indexes of fill and copyWithin, the check after script shrank
// or detached the buffer, and ToIndex with the buffer rooted.
#include "korva/korva_vm/builtins/typed_array_arguments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "korva/korva_vm/realm/tests/realm_fixture.h"
#include "korva/korva_vm/value/number.h"

namespace korva {
namespace {

// The buffer that `shrink_buffer` cuts to 8 bytes, and `detach_buffer`
// detaches, when script converts an argument.
uint32_t g_buffer = 0;

// Runs in the middle of an argument conversion. The -1 it returns becomes the converted argument,
// so as a relative index against length 8 it means 7, an index past the four Uint16 elements that
// are left.
JsResult<Value> shrink_buffer(Agent& agent, Value, std::span<Value>, Value) {
    ArrayBufferRecord& b = agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{g_buffer}];
    // The recorded length and the storage are cut together, since the bounds are worked out from
    // the record while elements live in the vector.
    b.byte_length = 8;
    b.data->resize(8);
    return Value::integer(-1);
}

// The returned 0 is a valid index, so a call that fails after this one fails because of the
// detached buffer and not because of the argument.
JsResult<Value> detach_buffer(Agent& agent, Value, std::span<Value>, Value) {
    ArrayBufferRecord& b = agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{g_buffer}];
    b.data.reset();
    b.byte_length = kDetachedByteLength;
    return Value::integer(0);
}

// The helpers share g_buffer: typed_array points it at the newest buffer, and the behaviours act
// on whatever it names when they run. An array must therefore be made just before the call that is
// to disturb it.
struct TypedArrayArguments : RealmFixture {
    // A Uint16Array of `length` elements over a buffer of its own
    // (length-tracking when asked).
    Value typed_array(Tag tag, uint32_t length, bool tracking = false) {
        // Every tag other than Uint16Array counts as 8 bytes wide, so the helper suits only that
        // kind and the 64-bit ones.
        const uint32_t width = tag == Tag::Uint16Array ? 2 : 8;
        ArrayBufferRecord b;
        b.byte_length = length * width;
        b.max_byte_length = length * width;
        b.data = std::vector<uint8_t>(length * width);
        g_buffer = agent.heap.exotics.array_buffers.push(std::move(b)).one_based;
        // A tracking view stores 0 for its byte count and kLengthTracking for its length, so its
        // extent has to be derived from the buffer on each look. A fixed view keeps both numbers,
        // which go stale when the buffer shrinks.
        const TypedArrayRecord r{g_buffer, 0, tracking ? 0 : length * width, 0,
                                 tracking ? kLengthTracking : length};
        return Value::heap(tag, agent.heap.exotics.typed_arrays.push(r).one_based);
    }
    // An object whose valueOf runs `behaviour`.
    Value converting(BuiltinBehaviour behaviour) {
        // Converting an object to a number or BigInt calls its valueOf, so passing this object as
        // an argument runs the behaviour exactly when that argument is converted.
        const Value o =
            OrdinaryObject::value_of(create_empty_object(agent, record().object_prototype));
        const Value f = create_builtin_function(
            agent, behaviour, {.name = "valueOf", .length = 0, .realm = 0, .prefix = {}});
        EXPECT_TRUE(Object::internal_define_own_property(
                        agent, o, key("valueOf"), PropertyDescriptor::data(f, true, false, true))
                        .has_value());
        return o;
    }
    // Checks the kind and hands back the message, so one comparison at the call site covers both.
    std::string type_error_of(const JsError& e) {
        EXPECT_EQ(agent.heap.errors[HeapIndex<ErrorKind>{e.value.heap_index()}].kind,
                  ExceptionType::TypeError);
        return error_message(agent, e.value);
    }
};

TEST_F(TypedArrayArguments, ToBigIntConvertsOrNamesTheKind) {
    // The handle is built from a bare index, with no symbol created here; the case is about the
    // tag, which the error text names.
    const Value symbol = Value::heap(Tag::Symbol, 4);
    struct Case {
        Value value;
        const char* error;  // null: converts
        int64_t expected;
    };
    // A Number is refused even when it is integral, as 1 is, while booleans and numeric strings
    // convert. In the rows with an error text, the last column is not read.
    const Case cases[] = {
        {Value::boolean(true), nullptr, 1},
        {Value::boolean(false), nullptr, 0},
        {Value::small_bigint(-7), nullptr, -7},
        {String::from_str(agent, "12"), nullptr, 12},
        {Value::undefined(), "Invalid primitive 'undefined'", 0},
        {Value::null(), "Invalid primitive 'null'", 0},
        {Value::integer(1), "Cannot convert Number to BigInt", 0},
        {symbol, "Cannot convert Symbol to BigInt", 0},
    };
    for (const Case& c : cases) {
        auto r = to_big_int(agent, c.value);
        if (c.error) {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(type_error_of(r.error()), c.error);
        } else {
            ASSERT_TRUE(r.has_value());
            EXPECT_TRUE(r->same_handle(Value::small_bigint(c.expected)));
        }
    }
    // A string that is no BigInt keeps StringToBigInt's SyntaxError.
    auto bad = to_big_int(agent, String::from_str(agent, "1.5"));
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(agent.heap.errors[HeapIndex<ErrorKind>{bad.error().value.heap_index()}].kind,
              ExceptionType::SyntaxError);
}

TEST_F(TypedArrayArguments, FillRangesFollowTheRelativeIndexRule) {
    const double inf = INFINITY;
    struct Case {
        Value start, end;
        uint32_t first, count;
    };
    // Against length 8, a start of -3 gives 8 - 3 = 5 and leaves 3 elements; an end of -1 gives 7,
    // so 2 to 7 is 5 elements. A start of 10 clamps to 8, 1.9 truncates to 1, and an end of -20
    // clamps to 0. An end before the start gives a count of 0, not a negative one.
    const Case cases[] = {
        {Value::integer(0), Value::undefined(), 0, 8},
        {Value::integer(-3), Value::undefined(), 5, 3},
        {Value::integer(2), Value::integer(-1), 2, 5},
        {Number::from_f64(agent, -inf), Number::from_f64(agent, inf), 0, 8},
        {Value::integer(10), Value::undefined(), 8, 0},
        {Value::integer(5), Value::integer(2), 5, 0},
        {Number::from_f64(agent, 1.9), Value::integer(-20), 1, 0},
    };
    const Value array = typed_array(Tag::Uint16Array, 8);
    for (const Case& c : cases) {
        auto r = typed_array_fill_prepare(agent, array, 8, Value::integer(3), c.start, c.end);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->start, c.first);
        EXPECT_EQ(r->count, c.count);
        EXPECT_TRUE(r->value.same_handle(Value::integer(3)));
        EXPECT_EQ(r->kind, Tag::Uint16Array);
    }
    // The 64-bit kinds take BigInts only.
    const Value big = typed_array(Tag::BigInt64Array, 4);
    auto number = typed_array_fill_prepare(agent, big, 4, Value::integer(1), Value::integer(0),
                                           Value::undefined());
    ASSERT_FALSE(number.has_value());
    EXPECT_EQ(type_error_of(number.error()), "Cannot convert Number to BigInt");
    // A boolean passes because the value goes through ToBigInt: true becomes 1n.
    auto boolean = typed_array_fill_prepare(agent, big, 4, Value::boolean(true), Value::integer(0),
                                            Value::undefined());
    ASSERT_TRUE(boolean.has_value());
    EXPECT_TRUE(boolean->value.same_handle(Value::small_bigint(1)));
    EXPECT_EQ(boolean->count, 4u);
}

TEST_F(TypedArrayArguments, ScriptThatShrinksOrDetachesTheBufferIsSeen) {
    // A fixed-length view whose buffer shrinks below it is out of bounds
    // (fill's text differs from copyWithin's).
    const Value fixed = typed_array(Tag::Uint16Array, 8);
    // The value argument does the shrinking, and the view then needs 16 bytes of a buffer that has
    // 8.
    auto out = typed_array_fill_prepare(agent, fixed, 8, converting(shrink_buffer),
                                        Value::integer(0), Value::undefined());
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(type_error_of(out.error()), "TypedArray out of bounds");
    // A length-tracking view shrinks with it: the end is clamped.
    const Value tracking = typed_array(Tag::Uint16Array, 8, true);
    // The end converts to -1, which is 7 against the length passed in. The buffer now holds 8 / 2
    // = 4 elements, so the end is cut to 4 and the count is 4.
    auto clamped = typed_array_fill_prepare(agent, tracking, 8, Value::integer(1),
                                            Value::integer(0), converting(shrink_buffer));
    ASSERT_TRUE(clamped.has_value());
    EXPECT_EQ(clamped->start, 0u);
    EXPECT_EQ(clamped->count, 4u);
    // copyWithin answers the new length; a detached buffer is out of bounds.
    const Value tracked = typed_array(Tag::Uint16Array, 8, true);
    // The indexes are still relative to the old length 8: -2 gives 6, -1 gives 7 and undefined
    // gives 8. Only `length` reports the shrunk view, so whoever moves the elements has to clamp
    // against it.
    auto copy = typed_array_copy_within_prepare(agent, tracked, 8, Value::integer(-2),
                                                converting(shrink_buffer), Value::undefined());
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->length, 4u);
    EXPECT_EQ(copy->target, 6u);
    EXPECT_EQ(copy->start, 7u);
    EXPECT_EQ(copy->end, 8u);
    const Value detached = typed_array(Tag::Uint16Array, 8);
    // The end is the argument that detaches, so the check has to come after the last conversion.
    auto gone = typed_array_copy_within_prepare(agent, detached, 8, Value::integer(0),
                                                Value::integer(1), converting(detach_buffer));
    ASSERT_FALSE(gone.has_value());
    EXPECT_EQ(type_error_of(gone.error()), "TypedArray is out of bounds");
}

TEST_F(TypedArrayArguments, ToIndexKeepsTheBuffer) {
    // Called for its side effect of setting g_buffer; the view itself is not needed.
    typed_array(Tag::Uint16Array, 2);
    const Value buffer = Value::heap(Tag::ArrayBuffer, g_buffer);
    // Taken before both calls, so the comparison at the end covers the successful path and the
    // throwing one.
    const size_t roots = agent.scoped_roots.borrow()->size();
    auto r = to_index_with_buffer_rooted(agent, buffer, Number::from_f64(agent, 3.7));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->index, 3);
    EXPECT_TRUE(r->buffer.same_handle(buffer));
    auto negative = to_index_with_buffer_rooted(agent, buffer, Value::integer(-1));
    ASSERT_FALSE(negative.has_value());
    EXPECT_EQ(agent.heap.errors[HeapIndex<ErrorKind>{negative.error().value.heap_index()}].kind,
              ExceptionType::RangeError);
    // Every path leaves the scoped roots as it found them.
    EXPECT_EQ(agent.scoped_roots.borrow()->size(), roots);
}

}  // namespace
}  // namespace korva
