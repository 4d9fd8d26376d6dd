/*
 * Checks reads of typed arrays: how bytes become values, which keys count as element keys, and
 * what a view answers when its buffer shrinks or is detached. The fixture pushes buffer and view
 * records directly into the agent's heap and reads through the ordinary property lookup, with the
 * array as its own receiver. A view names its buffer by index, so a test can change the buffer
 * record and read through the same view again.
 */
#include "korva/korva_vm/object/typed_array_reads.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/value/number.h"

namespace korva::object_testing {
namespace {

struct TypedArrayTest : ObjectFixture {
    uint32_t buffer(std::vector<uint8_t> bytes) {
        ArrayBufferRecord r;
        // The length has to be taken before the next line moves the bytes away.
        r.byte_length = uint32_t(bytes.size());
        r.data = std::move(bytes);
        return agent.heap.exotics.array_buffers.push(std::move(r)).one_based;
    }
    // Offset and length go into the record as given, so a test can also pass a marker such as
    // kLengthTracking.
    Value view(Tag tag, uint32_t buffer, uint32_t offset, uint32_t length) {
        TypedArrayRecord r{buffer, 0, 0, offset, length};
        return Value::heap(tag, agent.heap.exotics.typed_arrays.push(r).one_based);
    }
    // The result is dereferenced unchecked, so this is only for reads that cannot throw.
    Value read(Value o, PropertyKey k) { return *Object::internal_get(agent, o, k, o); }
    PropertyKey index(int64_t i) { return PropertyKey{Value::integer(i)}; }
};

TEST_F(TypedArrayTest, ElementsReadByTheirType) {
    std::vector<uint8_t> bytes(16);
    // Two 0xFF bytes and then zeros tell the types apart: one byte gives -1 or 255, two give -1 or
    // 65535, and four or eight give 65535, because the zero bytes are the high ones in
    // little-endian order.
    bytes[0] = 0xFF;
    bytes[1] = 0xFF;
    uint32_t b = buffer(bytes);
    EXPECT_VALUE(read(view(Tag::Int8Array, b, 0, 16), index(0)), Value::integer(-1));
    EXPECT_VALUE(read(view(Tag::Uint8Array, b, 0, 16), index(0)), Value::integer(255));
    EXPECT_VALUE(read(view(Tag::Uint8ClampedArray, b, 0, 16), index(1)), Value::integer(255));
    EXPECT_VALUE(read(view(Tag::Int16Array, b, 0, 8), index(0)), Value::integer(-1));
    EXPECT_VALUE(read(view(Tag::Uint16Array, b, 0, 8), index(0)), Value::integer(65535));
    EXPECT_VALUE(read(view(Tag::Int32Array, b, 0, 4), index(0)), Value::integer(65535));
    Value big = read(view(Tag::BigInt64Array, b, 0, 2), index(0));
    EXPECT_VALUE(big, Value::small_bigint(65535));
}

// One buffer serves four layouts: floats at bytes 0 and 4, a double at 8, and eight 0xFF bytes at
// 16.
TEST_F(TypedArrayTest, FloatsAndWideIntegers) {
    std::vector<uint8_t> bytes(24);
    float f = 1.5f;
    std::memcpy(bytes.data(), &f, 4);
    float whole = 3.0f;
    std::memcpy(bytes.data() + 4, &whole, 4);
    double d = 0.1;
    std::memcpy(bytes.data() + 8, &d, 8);
    uint64_t u = ~uint64_t(0);
    std::memcpy(bytes.data() + 16, &u, 8);
    uint32_t b = buffer(bytes);
    Value f32 = view(Tag::Float32Array, b, 0, 2);
    EXPECT_EQ(Number::to_f64(agent, read(f32, index(0))), 1.5);
    // A float with a whole value reads back as an integer value, not as a float.
    EXPECT_VALUE(read(f32, index(1)), Value::integer(3));
    EXPECT_EQ(Number::to_f64(agent, read(view(Tag::Float64Array, b, 8, 1), index(0))), 0.1);
    EXPECT_VALUE(read(view(Tag::BigInt64Array, b, 16, 1), index(0)), Value::small_bigint(-1));
    // The same 64 one bits are -1 when signed, which fits a small bigint, but 2^64 - 1 when
    // unsigned, which needs the heap form.
    EXPECT_EQ(read(view(Tag::BigUint64Array, b, 16, 1), index(0)).tag(), Tag::BigInt);
}

TEST_F(TypedArrayTest, CanonicalNumericKeys) {
    struct Case {
        const char* text;
        std::optional<int64_t> integer;  // none: stays a string key
    } cases[] = {{"1.5", -1},
                 {"-0", -1},
                 {"NaN", -1},
                 {"Infinity", -1},
                 {"-Infinity", -1},
                 {"12345678", 12345678},
                 {"1e21", std::nullopt},
                 {"1e+21", -1},
                 {"01", std::nullopt},
                 {"foo", std::nullopt},
                 {"", std::nullopt},
                 {"-", std::nullopt},
                 {"Infinityx", std::nullopt}};
    for (const Case& c : cases) {
        // A string is a numeric key only if it is how a number prints, or "-0". 1e21 prints as
        // "1e+21", so that spelling is numeric while "1e21" stays a string. Numeric keys that can
        // never be an element all become -1, an index no array has.
        PropertyKey k = canonical_numeric_key(agent, key(c.text));
        if (c.integer) {
            ASSERT_EQ(k.tag(), Tag::Integer) << c.text;
            EXPECT_EQ(k.value.signed_payload(), *c.integer) << c.text;
        } else {
            EXPECT_TRUE(k == key(c.text)) << c.text;
        }
    }
}

TEST_F(TypedArrayTest, NonIndexNumericKeysAreAbsentAndNeverReachThePrototype) {
    uint32_t b = buffer(std::vector<uint8_t>(4, 7));
    Value a = view(Tag::Uint8Array, b, 0, 4);
    Value prototype = default_prototype(realm_record(), ProtoIntrinsic::Uint8Array);
    // The 99s are decoys: a lookup that went on to the prototype for a numeric key would return
    // one instead of undefined.
    define(prototype, "1.5", Value::integer(99));
    define(prototype, index(-1), Value::integer(99));
    define(prototype, index(4), Value::integer(99));
    define(prototype, "x", Value::integer(5));
    EXPECT_TRUE(read(a, key("1.5")).is_undefined());
    EXPECT_TRUE(read(a, index(-1)).is_undefined());
    EXPECT_TRUE(read(a, index(4)).is_undefined());
    EXPECT_EQ(Object::try_get(agent, a, key("1.5"), a).kind, TryGetResult::Kind::Unset);
    // "x" is not numeric, so it takes the ordinary path and does find the prototype's property.
    EXPECT_VALUE(read(a, key("x")), Value::integer(5));
    EXPECT_VALUE(read(a, key("3")), Value::integer(7));
    EXPECT_FALSE(typed_array_is_valid_index(agent, a, -1));
    EXPECT_TRUE(typed_array_is_valid_index(agent, a, 3));
    EXPECT_FALSE(typed_array_is_valid_index(agent, a, 4));
}

TEST_F(TypedArrayTest, ViewsFollowTheirBuffer) {
    uint32_t b = buffer(std::vector<uint8_t>(10, 1));
    Value tracking = view(Tag::Uint16Array, b, 2, kLengthTracking);
    Value fixed = view(Tag::Uint8Array, b, 8, 2);
    // Ten bytes less the offset of 2 leave 8, which is four 16-bit elements; at 6 bytes, 4 are
    // left, which is two. The fixed view needs bytes 8 and 9, so it falls outside as soon as the
    // buffer shrinks.
    EXPECT_EQ(typed_array_view(agent, tracking)->element_count, 4u);
    EXPECT_TRUE(typed_array_is_valid_index(agent, tracking, 3));
    // Shrinking the buffer makes the cached view stale.
    ArrayBufferRecord& r = agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{b}];
    // The data and the recorded length are separate fields, and both must change for the record to
    // stay consistent.
    r.data->resize(6);
    r.byte_length = 6;
    EXPECT_EQ(typed_array_view(agent, tracking)->element_count, 2u);
    EXPECT_FALSE(typed_array_view(agent, fixed));  // outside the buffer now
    EXPECT_TRUE(read(fixed, index(0)).is_undefined());
    // A detached buffer has no view at all.
    r.data.reset();
    r.byte_length = kDetachedByteLength;
    EXPECT_TRUE(read(tracking, index(0)).is_undefined());
    EXPECT_FALSE(typed_array_is_valid_index(agent, tracking, 0));
}

TEST_F(TypedArrayTest, LargeOffsetsAndLengthsComeFromTheSideTables) {
    uint32_t b = buffer({0, 0, 0, 42, 43});
    Value a = view(Tag::Uint8Array, b, kLargeByteOffset, kLargeArrayLength);
    // The record holds only the markers; the real offset 3 and length 2 are looked up by the
    // array's heap index. Element 1 is therefore byte 4, which is 43, and element 2 is past the
    // end although the marker is a larger number.
    agent.heap.exotics.typed_array_large_offsets[a.heap_index()] = 3;
    agent.heap.exotics.typed_array_large_lengths[a.heap_index()] = 2;
    EXPECT_VALUE(read(a, index(1)), Value::integer(43));
    EXPECT_TRUE(read(a, index(2)).is_undefined());
}

TEST_F(TypedArrayTest, ANamedPropertyLivesOnTheBackingObject) {
    Value a = view(Tag::Int8Array, buffer({5}), 0, 1);
    // Named properties need an ordinary object behind the array. Once it exists, index reads must
    // still come from the buffer.
    uint32_t backing = Object::create_backing_object(agent, a);
    define(OrdinaryObject::value_of(backing), "name", Value::integer(1));
    EXPECT_VALUE(read(a, key("name")), Value::integer(1));
    EXPECT_VALUE(read(a, index(0)), Value::integer(5));
}

}  // namespace
}  // namespace korva::object_testing
