/*
 * Checks everything that changes a typed array or its buffer: allocating data blocks, attaching
 * views, storing elements with their conversions, and defining properties, along with the fast
 * indexed read. The fixture builds buffers and views through the engine's own creation functions,
 * then writes through the full set, the garbage-free set or a property definition and reads the
 * element back. Conversions can run script, so a builtin valueOf counts its calls and can detach a
 * buffer in the middle of a store. That counter, the detach target and the list of trial
 * allocations are globals, which the fixture resets before each test.
 */
#include "korva/korva_vm/object/typed_arrays.h"

#include <cmath>
#include <string>
#include <vector>

#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva::object_testing {
namespace {

// The trial allocations the data blocks asked for.
std::vector<size_t> g_trials;
// Notes the size and reports failure, so the refusal path runs without exhausting real memory.
bool refusing_trial(size_t bytes) {
    g_trials.push_back(bytes);
    return false;
}
bool granting_trial(size_t bytes) {
    g_trials.push_back(bytes);
    return true;
}

int g_value_of_calls = 0;
// While this holds a typed array, counted_value_of detaches that array's buffer before it answers;
// undefined turns this off.
Value g_detach_on_value_of = Value::undefined();
// A plain function with no captured state, which is why its counter and its target are globals. It
// answers 9, a value no test expects to read back.
JsResult<Value> counted_value_of(Agent& agent, Value, std::span<Value>, Value) {
    ++g_value_of_calls;
    if (!g_detach_on_value_of.is_undefined())
        detach_array_buffer(agent, typed_array_viewed_buffer(agent, g_detach_on_value_of));
    return Value::integer(9);
}

struct TypedArrayWriteTest : ObjectFixture {
    // Tests run in one process and share the globals, so leftovers from an earlier test would
    // spoil the counts.
    TypedArrayWriteTest() {
        g_trials.clear();
        g_value_of_calls = 0;
        g_detach_on_value_of = Value::undefined();
    }
    // The hook is set outside the fixture's own state, so it has to be taken out here or it would
    // still be in place for the next test.
    ~TypedArrayWriteTest() override { set_data_block_trial(nullptr); }

    // Data and record both come from the engine's functions, so the allocation counters move as
    // they do for a buffer made by script. Without a second argument the buffer has no maximum
    // length.
    uint32_t buffer(uint32_t bytes, uint32_t max = kNoMaxByteLength) {
        ArrayBufferRecord r;
        r.data = *create_byte_data_block(agent, bytes);
        r.byte_length = bytes;
        r.max_byte_length = max;
        return create_array_buffer(agent, std::move(r));
    }
    // Writes the record directly and does not compare the new size with max_byte_length; callers
    // have to stay within the maximum they gave.
    void resize(uint32_t b, uint32_t bytes) {
        ArrayBufferRecord& r = agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{b}];
        r.data->resize(bytes);
        r.byte_length = bytes;
    }
    // The record is pushed empty and filled in afterwards, so that the engine decides how offset
    // and length are stored. No length means that the view follows the length of its buffer.
    Value view(Tag tag, uint32_t b, uint32_t offset, std::optional<uint32_t> length) {
        Value t =
            Value::heap(tag, agent.heap.exotics.typed_arrays.push(TypedArrayRecord{}).one_based);
        typed_array_set_buffer_and_lengths(agent, t, b, offset, length);
        return t;
    }
    // The buffer is exactly as long as the elements need, so the first index past the end is also
    // past the data.
    Value array(Tag tag, uint32_t length) {
        return view(tag, buffer(length * typed_array_element_width(tag)), 0, length);
    }
    PropertyKey index(int64_t i) { return PropertyKey{Value::integer(i)}; }
    Value read(Value o, PropertyKey k) { return *Object::internal_get(agent, o, k, o); }
    Value read(Value o, int64_t i) { return read(o, index(i)); }
    // The array is its own receiver, which selects the element path. The unchecked dereference
    // limits this to stores that do not throw; tests of errors call internal_set themselves.
    bool set(Value o, PropertyKey k, Value v) { return *Object::internal_set(agent, o, k, v, o); }
    Value number(double d) { return Number::from_f64(agent, d); }
    // The value is high * 2^64 + low, negated on request: big(1, 5) is 2^64 + 5, and big(1, 0,
    // true) is -2^64.
    Value big(int64_t high, uint64_t low, bool negative = false) {
        big_integer::BigInteger b = big_integer::BigInteger::from_i128(high, low);
        return BigInt::from_bigint(agent, negative ? big_integer::neg(std::move(b)) : std::move(b));
    }
    uint32_t length(Value t) {
        return uint32_t(typed_array_length_value(agent, t).signed_payload());
    }
    // The buffer's length is read anew on each call, so the answer reflects a resize or detach
    // made just before.
    bool out_of_bounds(Value t) {
        return is_typed_array_out_of_bounds(
            agent, t, array_buffer_byte_length(agent, typed_array_viewed_buffer(agent, t)));
    }
};

TEST_F(TypedArrayWriteTest, DataBlocksAreZeroedAndOnlyLargeOnesTakeTheTrialPath) {
    set_data_block_trial(granting_trial);
    // Payload bytes are counted apart from records; the checks below compare against this starting
    // value. An empty block adds nothing, a direct one exactly its size.
    const uint32_t payload = agent.payload_bytes_since_collection;
    JsResult<std::vector<uint8_t>> empty = create_byte_data_block(agent, 0);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(agent.payload_bytes_since_collection, payload);

    // The limit itself is still served directly, and one byte more is the smallest size that asks
    // for a trial.
    JsResult<std::vector<uint8_t>> direct = create_byte_data_block(agent, kDirectDataBlockBytes);
    ASSERT_TRUE(direct);
    EXPECT_TRUE(g_trials.empty());
    EXPECT_EQ(direct->size(), kDirectDataBlockBytes);
    EXPECT_EQ(agent.payload_bytes_since_collection, payload + kDirectDataBlockBytes);

    JsResult<std::vector<uint8_t>> large = create_byte_data_block(agent, kDirectDataBlockBytes + 1);
    ASSERT_TRUE(large);
    EXPECT_EQ(g_trials, std::vector<size_t>{kDirectDataBlockBytes + 1});
    bool zero = true;
    // The contents are checked on the trial path too, since a new buffer must read as zeros
    // however its memory was obtained.
    for (uint8_t b : *large) zero = zero && b == 0;
    EXPECT_TRUE(zero);
}

TEST_F(TypedArrayWriteTest, AFailedTrialAllocationIsARangeError) {
    set_data_block_trial(refusing_trial);
    JsResult<std::vector<uint8_t>> refused =
        create_byte_data_block(agent, kDirectDataBlockBytes + 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(message(refused.error()), "Failed to allocate ArrayBuffer");
    EXPECT_EQ(g_trials.size(), 1u);
    // Past what the heap guard takes at once, the guard's error comes first.
    JsResult<std::vector<uint8_t>> huge = create_byte_data_block(agent, uint64_t(1) << 32);
    ASSERT_FALSE(huge);
    EXPECT_EQ(message(huge.error()), "Allocation too large");
    EXPECT_EQ(g_trials.size(), 1u);
}

TEST_F(TypedArrayWriteTest, AnEmptyBufferIsLiveAndEachRecordIsCharged) {
    const uint32_t before = agent.allocated_since_collection;
    uint32_t empty = buffer(0);
    // The record costs 16 bytes even though there is no data to charge for.
    EXPECT_EQ(agent.allocated_since_collection, before + 16);
    EXPECT_EQ(array_buffer_byte_length(agent, empty), 0u);
    Value t = view(Tag::Uint8Array, empty, 0, std::nullopt);
    EXPECT_FALSE(out_of_bounds(t));
    EXPECT_EQ(length(t), 0u);
    detach_array_buffer(agent, empty);
    // Detaching has its own length value, distinct from 0. Without it, an empty buffer would look
    // detached and its views out of bounds.
    EXPECT_EQ(array_buffer_byte_length(agent, empty), kDetachedByteLength);
    EXPECT_TRUE(out_of_bounds(t));
    EXPECT_EQ(length(t), 0u);
}

TEST_F(TypedArrayWriteTest, ViewsFollowTheirBuffersLength) {
    // Length-tracking Float64Array at offset 8 on 36 bytes: 3 elements, 4 at 40.
    uint32_t b = buffer(36, 64);
    Value tracking = view(Tag::Float64Array, b, 8, std::nullopt);
    // 36 - 8 leaves 28 bytes: three whole doubles, with the last 4 bytes ignored. At 40 bytes the
    // fourth fits, and at 4 the offset itself lies past the end.
    EXPECT_EQ(length(tracking), 3u);
    // The listed keys are worked out from the current length, so they shrink and grow with the
    // buffer.
    EXPECT_EQ(*try_own_property_keys(agent, tracking),
              (std::vector<PropertyKey>{index(0), index(1), index(2)}));
    resize(b, 40);
    EXPECT_EQ(length(tracking), 4u);
    resize(b, 4);
    EXPECT_TRUE(out_of_bounds(tracking));
    EXPECT_EQ(length(tracking), 0u);

    // A fixed Int16Array of 4 at offset 2: out of bounds at 9 bytes, not at 10.
    uint32_t c = buffer(16, 16);
    Value fixed = view(Tag::Int16Array, c, 2, 4);
    EXPECT_EQ(typed_array_array_length(agent, fixed), 4u);
    // The view needs 2 + 4 * 2 = 10 bytes. At 9 it loses all its elements, not just the last, and
    // it gets all four back at 10.
    resize(c, 9);
    EXPECT_TRUE(out_of_bounds(fixed));
    EXPECT_TRUE(try_own_property_keys(agent, fixed)->empty());
    resize(c, 10);
    EXPECT_FALSE(out_of_bounds(fixed));
    EXPECT_EQ(length(fixed), 4u);

    // A view starting at the end of its buffer is empty, not out of bounds.
    Value at_end = view(Tag::Uint8Array, buffer(4), 4, std::nullopt);
    EXPECT_FALSE(out_of_bounds(at_end));
    EXPECT_EQ(length(at_end), 0u);

    // An array buffer is a heap object of a related kind, but it is refused; a typed array comes
    // back unchanged, even an empty one.
    JsResult<Value> refused =
        typed_array_try_from_object(agent, Value::heap(Tag::ArrayBuffer, buffer(1)));
    ASSERT_FALSE(refused);
    EXPECT_EQ(message(refused.error()), "Expected this to be TypedArray");
    EXPECT_VALUE(*typed_array_try_from_object(agent, at_end), at_end);
}

TEST_F(TypedArrayWriteTest, OffsetsAndLengthsThatCollideWithTheMarkersLiveInTheSideTables) {
    Value t = Value::heap(Tag::Uint8Array,
                          agent.heap.exotics.typed_arrays.push(TypedArrayRecord{}).one_based);
    const uint32_t b = buffer(1);
    // Taken after the buffer and the record exist, so that the 16 bytes below are the cost of the
    // call alone, which adds one entry to each side table.
    const uint32_t before = agent.allocated_since_collection;
    // Both numbers are real values here that happen to equal the markers. The record cannot tell
    // the two meanings apart, so the values must go to the tables. The one-byte buffer shows that
    // this call does not check bounds.
    typed_array_set_buffer_and_lengths(agent, t, b, kLargeByteOffset, kLargeArrayLength);
    EXPECT_EQ(agent.allocated_since_collection, before + 16);
    EXPECT_EQ(
        agent.heap.exotics.typed_arrays[HeapIndex<TypedArrayKind>{t.heap_index()}].byte_offset,
        kLargeByteOffset);
    EXPECT_EQ(typed_array_byte_offset(agent, t), kLargeByteOffset);
    EXPECT_EQ(typed_array_array_length(agent, t), kLargeArrayLength);
    // Rewritten with plain values, the entries go.
    typed_array_set_buffer_and_lengths(agent, t, typed_array_viewed_buffer(agent, t), 0, 1);
    // An entry left behind would be stale data kept under this array's index.
    EXPECT_TRUE(agent.heap.exotics.typed_array_large_offsets.empty());
    EXPECT_TRUE(agent.heap.exotics.typed_array_large_lengths.empty());
    EXPECT_EQ(typed_array_array_length(agent, t), 1u);
}

TEST_F(TypedArrayWriteTest, NumberElementsAreEncodedByTheirType) {
    const double nan = std::nan("");
    // Integer types truncate and then keep the low bits: 200 becomes 200 - 256 = -56, -129 becomes
    // 127, and -3.7 becomes -3. 1e300 is a multiple of 256 and gives 0, as NaN and infinity do.
    // The clamped type limits to 0..255 and rounds ties to the even neighbour, so 2.5 gives 2 but
    // 3.5 gives 4. 16777217 is 2^24 + 1, which a float cannot hold, so it becomes 2^24.
    struct Case {
        Tag tag;
        Value written;
        Value expected;
    } cases[] = {
        {Tag::Int8Array, Value::integer(200), Value::integer(-56)},
        {Tag::Int8Array, Value::integer(-129), Value::integer(127)},
        {Tag::Int8Array, Value::integer((int64_t(1) << 40) + 1), Value::integer(1)},
        {Tag::Int8Array, number(1e300), Value::integer(0)},
        {Tag::Int8Array, number(nan), Value::integer(0)},
        {Tag::Int8Array, number(INFINITY), Value::integer(0)},
        {Tag::Int8Array, number(-3.7), Value::integer(-3)},
        {Tag::Uint8ClampedArray, Value::integer(300), Value::integer(255)},
        {Tag::Uint8ClampedArray, Value::integer(-5), Value::integer(0)},
        {Tag::Uint8ClampedArray, number(2.5), Value::integer(2)},
        {Tag::Uint8ClampedArray, number(3.5), Value::integer(4)},
        {Tag::Uint8ClampedArray, number(0.5), Value::integer(0)},
        {Tag::Uint8ClampedArray, number(254.5), Value::integer(254)},
        {Tag::Uint8ClampedArray, number(-0.7), Value::integer(0)},
        {Tag::Uint8ClampedArray, number(nan), Value::integer(0)},
        {Tag::Uint16Array, Value::integer(-1), Value::integer(65535)},
        {Tag::Uint32Array, Value::integer(-1), Value::integer(4294967295)},
        {Tag::Int32Array, number(4294967295.0), Value::integer(-1)},
        {Tag::Int32Array, number(1e20), Value::integer(1661992960)},
        {Tag::Float32Array, Value::integer(16777217), Value::integer(16777216)},
    };
    for (const Case& c : cases) {
        Value t = array(c.tag, 2);
        EXPECT_TRUE(set(t, index(1), c.written));
        EXPECT_VALUE(read(t, 1), c.expected)
            << tag_name(c.tag) << " " << Number::to_f64(agent, c.written);
        // Element 0 must still be zero, which would catch a store at the wrong byte offset.
        EXPECT_VALUE(read(t, 0), Value::integer(0));
    }
    Value f32 = array(Tag::Float32Array, 2);
    set(f32, index(0), number(0.1));
    EXPECT_EQ(read(f32, 0).tag(), Tag::SmallF64);
    // 0.1 is rounded to the nearest float on the way in, and that float is widened exactly on the
    // way out.
    EXPECT_EQ(Number::to_f64(agent, read(f32, 0)), 0.10000000149011612);
    set(f32, index(1), number(-0.0));
    // -0.0 compares equal to 0.0, so only the sign bit shows that the zero kept its sign.
    EXPECT_TRUE(std::signbit(Number::to_f64(agent, read(f32, 1))));
    Value f64 = array(Tag::Float64Array, 1);
    set(f64, index(0), number(-0.0));
    EXPECT_TRUE(std::signbit(Number::to_f64(agent, read(f64, 0))));
    set(f64, index(0), number(0.1));
    EXPECT_EQ(Number::to_f64(agent, read(f64, 0)), 0.1);
}

TEST_F(TypedArrayWriteTest, BigIntElementsKeepTheValueModulo2To64) {
    // The low 64 bits are kept and read by the element's type: 2^63 turns into -2^63 when signed,
    // -1 into 2^64 - 1 when unsigned, and 2^64 + 5 into 5. Booleans and numeric strings are
    // converted first.
    struct Case {
        Tag tag;
        Value written;
        Value expected;
    } cases[] = {
        {Tag::BigInt64Array, big(0, uint64_t(1) << 63), big(0, uint64_t(1) << 63, true)},
        {Tag::BigUint64Array, Value::small_bigint(-1), big(0, ~uint64_t(0))},
        {Tag::BigInt64Array, big(1, 0, true), Value::small_bigint(0)},
        {Tag::BigUint64Array, big(1, 0, true), Value::small_bigint(0)},
        {Tag::BigInt64Array, big(1, 5), Value::small_bigint(5)},
        {Tag::BigInt64Array, Value::boolean(true), Value::small_bigint(1)},
        {Tag::BigInt64Array, str("12"), Value::small_bigint(12)},
    };
    for (const Case& c : cases) {
        Value t = array(c.tag, 1);
        EXPECT_TRUE(set(t, index(0), c.written));
        // Compared as numbers, because values of this size live in heap records.
        EXPECT_TRUE(BigInt::equals(agent, read(t, 0), c.expected)) << tag_name(c.tag);
    }
    // A Number is refused even when it is whole, as the 1 here: the language has no implicit
    // conversion from Number to BigInt.
    struct Refused {
        Value written;
        const char* text;
    } refused[] = {{Value::integer(1), "Cannot convert Number to BigInt"},
                   {Value::undefined(), "Invalid primitive 'undefined'"},
                   {Value::null(), "Invalid primitive 'null'"},
                   {Symbol::create(agent, str("s")), "Cannot convert Symbol to BigInt"}};
    for (const Refused& r : refused) {
        Value t = array(Tag::BigInt64Array, 1);
        JsResult<bool> answer = Object::internal_set(agent, t, index(0), r.written, t);
        ASSERT_FALSE(answer);
        EXPECT_EQ(message(answer.error()), r.text);
    }
}

TEST_F(TypedArrayWriteTest, SetConvertsForEveryElementKeyButWritesOnlyValidIndexes) {
    Value t = array(Tag::Uint8Array, 4);
    Value v = object();
    define(v, "valueOf", builtin(counted_value_of));
    // Index 10 is past the end, yet the value is still converted, because conversion may have
    // effects that script can see. The set then answers true and writes nothing.
    EXPECT_TRUE(set(t, index(10), v));
    EXPECT_EQ(g_value_of_calls, 1);
    // These names are numeric but can never be elements. Each set converts once more, which brings
    // the count from 1 to 4, and leaves no property behind.
    for (const char* name : {"1.5", "-0", "NaN"}) {
        EXPECT_TRUE(set(t, key(name), v)) << name;
        EXPECT_FALSE(own_property_descriptor(agent, t, key(name))) << name;
    }
    EXPECT_EQ(g_value_of_calls, 4);
    // Zero means no backing object: none of the ignored stores created one.
    EXPECT_EQ(Object::backing_object(agent, t), 0u);
    // No number prints as one of these names, so they become ordinary properties of the array.
    for (const char* name : {"01", "+1", "foo"}) {
        EXPECT_TRUE(set(t, key(name), Value::integer(3))) << name;
        EXPECT_VALUE(own_property_descriptor(agent, t, key(name))->value, Value::integer(3));
    }
    EXPECT_EQ(g_value_of_calls, 4);
    // A conversion that detaches the buffer: true, nothing written.
    g_detach_on_value_of = t;
    EXPECT_TRUE(set(t, index(0), v));
    // The index was valid when the set began, so validity has to be checked after the conversion,
    // when the bytes may be gone.
    EXPECT_EQ(length(t), 0u);
}

TEST_F(TypedArrayWriteTest, AnotherReceiverGetsOrdinarySetOnlyForValidIndexes) {
    Value t = array(Tag::Uint8Array, 2);
    Value receiver = object();
    Value v = object();
    define(v, "valueOf", builtin(counted_value_of));
    // With another receiver, an invalid index ends the set at once: true, no conversion, and
    // nothing defined on the receiver.
    EXPECT_TRUE(*Object::internal_set(agent, t, index(5), v, receiver));
    EXPECT_EQ(g_value_of_calls, 0);
    EXPECT_FALSE(own_property_descriptor(agent, receiver, index(5)));
    // A valid index continues as an ordinary set, which defines the property on the receiver and
    // leaves the array's own element at 0.
    EXPECT_TRUE(*Object::internal_set(agent, t, index(1), Value::integer(7), receiver));
    EXPECT_VALUE(own_property_descriptor(agent, receiver, index(1))->value, Value::integer(7));
    EXPECT_VALUE(read(t, 1), Value::integer(0));
    // Through the chain: a typed array as a prototype.
    Value child = object(t);
    // The child has no property 0, so the lookup reaches the array, but the receiver is still the
    // child and gets the value.
    EXPECT_TRUE(*Object::internal_set(agent, child, index(0), Value::integer(8), child));
    EXPECT_VALUE(own_property_descriptor(agent, child, index(0))->value, Value::integer(8));
    EXPECT_VALUE(read(t, 0), Value::integer(0));
}

TEST_F(TypedArrayWriteTest, TheGarbageFreeSetConvertsPrimitivesAndBreaksForObjects) {
    Value t = array(Tag::Int32Array, 2);
    // No answer at all means that the caller must repeat the store with the full set: converting
    // an object may run script, which this path must not do.
    EXPECT_FALSE(Object::try_set(agent, t, index(0), object(), t).has_value());
    // The answer has two layers: the outer one is empty when the path gives up, and the inner one
    // holds either an error or the outcome.
    auto answer = [&](Value target, PropertyKey k, Value v) {
        return Object::try_set(agent, target, k, v, target);
    };
    TryResult<TrySetResult> stored = answer(t, index(0), str("12"));
    ASSERT_TRUE(stored && *stored);
    EXPECT_EQ((*stored)->kind, TrySetResult::Kind::Done);
    EXPECT_VALUE(read(t, 0), Value::integer(12));
    TryResult<TrySetResult> symbol = answer(t, index(0), Symbol::create(agent, str("s")));
    ASSERT_TRUE(symbol && !*symbol);
    EXPECT_EQ(message(symbol->error()), "cannot convert symbol to number");
    // Out of range is a finished store, not a reason to give up: script sees such a write succeed
    // silently.
    TryResult<TrySetResult> outside = answer(t, index(9), Value::integer(1));
    ASSERT_TRUE(outside && *outside);
    EXPECT_EQ((*outside)->kind, TrySetResult::Kind::Done);

    Value b = array(Tag::BigInt64Array, 1);
    TryResult<TrySetResult> big_symbol = answer(b, index(0), Symbol::create(agent, str("s")));
    ASSERT_TRUE(big_symbol && !*big_symbol);
    EXPECT_EQ(message(big_symbol->error()), "Cannot convert Symbol to BigInt");
    // "1.5" is a valid Number but not a valid BigInt, so the conversion fails with an error
    // instead of rounding.
    TryResult<TrySetResult> fraction = answer(b, index(0), str("1.5"));
    ASSERT_TRUE(fraction && !*fraction);
    TryResult<TrySetResult> twelve = answer(b, index(0), str("12"));
    ASSERT_TRUE(twelve && *twelve);
    EXPECT_VALUE(read(b, 0), Value::small_bigint(12));

    // Another receiver, an index out of range: done, the receiver untouched.
    Value receiver = object();
    TryResult<TrySetResult> other =
        Object::try_set(agent, t, index(7), Value::integer(1), receiver);
    ASSERT_TRUE(other && *other);
    EXPECT_EQ((*other)->kind, TrySetResult::Kind::Done);
    EXPECT_FALSE(own_property_descriptor(agent, receiver, index(7)));
}

TEST_F(TypedArrayWriteTest, DefinitionsOfElementsAcceptOnlyWritableEnumerableConfigurableData) {
    Value t = array(Tag::Int8Array, 2);
    // Records a failure if the definition throws; a plain refusal comes back as false.
    auto define_element = [&](PropertyKey k, const PropertyDescriptor& d) {
        JsResult<bool> r = Object::internal_define_own_property(agent, t, k, d);
        EXPECT_TRUE(r);
        return r && *r;
    };
    PropertyDescriptor value_only;
    value_only.value = Value::integer(5);
    // Clearing both flags marks the fields as absent, and an absent attribute cannot conflict with
    // those of an element.
    value_only.has_enumerable = value_only.has_configurable = false;
    EXPECT_TRUE(define_element(index(0), value_only));
    EXPECT_VALUE(read(t, 0), Value::integer(5));
    EXPECT_TRUE(
        define_element(index(1), PropertyDescriptor::data(Value::integer(6), true, true, true)));
    EXPECT_VALUE(read(t, 1), Value::integer(6));

    PropertyDescriptor not_configurable = value_only, not_enumerable = value_only,
                       read_only = value_only, getter = value_only;
    // Only the presence flag is set, so the attribute counts as given and false, which an element
    // cannot be.
    not_configurable.has_configurable = true;
    not_enumerable.has_enumerable = true;
    read_only.writable = 0;
    getter.value = Value::empty();
    // A getter of undefined still makes this an accessor definition, and an element must hold
    // data.
    getter.get = Value::undefined();
    PropertyDescriptor changing = value_only;
    changing.value = Value::integer(7);
    for (PropertyDescriptor d : {not_configurable, not_enumerable, read_only, getter}) {
        // The element holds 5, so a refused definition that wrote its 7 anyway would show in the
        // read after the loop. The accessor must keep its value empty, or it would no longer be
        // purely an accessor.
        if (!d.value.is_empty()) d.value = Value::integer(7);
        EXPECT_FALSE(define_element(index(0), d));
    }
    EXPECT_VALUE(read(t, 0), Value::integer(5));
    PropertyDescriptor empty;
    empty.has_enumerable = empty.has_configurable = false;
    // A definition that asks for nothing succeeds on an existing element and leaves it alone.
    EXPECT_TRUE(define_element(index(0), empty));
    EXPECT_FALSE(define_element(index(2), changing));
    EXPECT_FALSE(define_element(key("1.5"), changing));
    EXPECT_FALSE(define_element(key("-0"), changing));
    // "01" is not a numeric key, so it gets an ordinary property where the two keys before it are
    // refused.
    EXPECT_TRUE(define_element(key("01"), changing));
    EXPECT_VALUE(own_property_descriptor(agent, t, key("01"))->value, Value::integer(7));

    Value b = array(Tag::BigInt64Array, 1);
    // The attributes are acceptable, so the definition gets as far as converting the value, and
    // that throws instead of answering false.
    JsResult<bool> number = Object::internal_define_own_property(agent, b, index(0), value_only);
    ASSERT_FALSE(number);
    EXPECT_EQ(message(number.error()), "Cannot convert Number to BigInt");
    PropertyDescriptor seven = value_only;
    seven.value = str("7");
    EXPECT_TRUE(*Object::internal_define_own_property(agent, b, index(0), seven));
    EXPECT_VALUE(read(b, 0), Value::small_bigint(7));

    // Detached: every element definition is refused.
    detach_array_buffer(agent, typed_array_viewed_buffer(agent, t));
    EXPECT_FALSE(define_element(index(0), changing));
}

}  // namespace
}  // namespace korva::object_testing

namespace korva::object_testing {
namespace {

TEST_F(TypedArrayWriteTest, TheFastIndexedReadAnswersElementsAndArgumentsOnly) {
    uint32_t b = buffer(4, 8);
    Value tracking = view(Tag::Uint8Array, b, 0, std::nullopt);
    EXPECT_VALUE(*try_get_indexed_element_fast(agent, tracking, 1), Value::integer(0));
    EXPECT_VALUE(*try_get_indexed_element_fast(agent, tracking, 3), Value::integer(0));
    // A resize makes the cached view stale: element 3 is the current byte.
    resize(b, 8);
    // The byte is changed behind the view's back; only a view worked out again after the resize
    // covers index 5.
    agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{b}].data->at(5) = 42;
    EXPECT_VALUE(*try_get_indexed_element_fast(agent, tracking, 5), Value::integer(42));
    resize(b, 2);
    // Past the end, the fast path does have an answer, undefined, since a typed array never asks
    // its prototype for an index.
    EXPECT_VALUE(*try_get_indexed_element_fast(agent, tracking, 3), Value::undefined());
    // 2^32 cut down to 32 bits would be 0, an existing element, so the index must be compared at
    // full width.
    EXPECT_VALUE(*try_get_indexed_element_fast(agent, tracking, uint64_t(1) << 32),
                 Value::undefined());

    Value f64 = array(Tag::Float64Array, 1);
    set(f64, index(0), number(0.1));
    EXPECT_EQ(Number::to_f64(agent, *try_get_indexed_element_fast(agent, f64, 0)), 0.1);

    // The same heap record seen under the arguments tag, which is enough to choose the path for
    // arguments objects.
    Value arguments = Value::heap(Tag::Arguments, object().heap_index());
    define(arguments, index(0), Value::integer(7));
    define_accessor(arguments, index(1), builtin(counted_value_of), Value::undefined());
    EXPECT_VALUE(*try_get_indexed_element_fast(agent, arguments, 0), Value::integer(7));
    // No answer for an accessor, whose getter would have to run, nor for a missing index, which
    // the prototype may have. Ordinary objects are not handled here at all.
    EXPECT_FALSE(try_get_indexed_element_fast(agent, arguments, 1));
    EXPECT_FALSE(try_get_indexed_element_fast(agent, arguments, 2));
    EXPECT_FALSE(try_get_indexed_element_fast(agent, object(), 0));
    // The builtin served as the getter above, so a count of zero shows that the fast path never
    // called it.
    EXPECT_EQ(g_value_of_calls, 0);
}

}  // namespace
}  // namespace korva::object_testing
