// The producing and mutating typed-array methods run as scripts, over
// arrays that the fixture's globals make from the records: make(kind,
// [values]) a fixed-length array on a buffer of its own, tracking(kind,
// [values]) a length-tracking array on a resizable buffer, view(kind, a,
// byteOffset[, length]) another view of a's buffer, detach(a) and
// resize(a, bytes) on a's buffer, and show(a) its elements as text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korva/korva_vm/builtins/tests/realm_cases.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {
namespace {

using testing_script::Case;

// Upper limit in bytes recorded on each buffer that tracking() makes. Neither filled_array nor
// resize() compares a size with it, so scripts have to stay within 64 bytes themselves, which is
// eight Float64 elements.
constexpr uint32_t kResizableMax = 64;

// A missing argument reads as undefined, so the helpers below treat an omitted argument and an
// explicit undefined alike and need no bounds check of their own.
Value arg(std::span<Value> arguments, size_t i) {
    return i < arguments.size() ? arguments[i] : Value::undefined();
}

// Finds the kind by comparing the name with each entry in turn. Scripts leave off the "Array"
// suffix here, while show() prints the tag's full name: make('Int8', [1]) shows as "Int8Array:1".
Tag kind_named(Agent& agent, Value name) {
    const std::string n = text_for_message(agent, name);
    const std::pair<const char*, Tag> kinds[] = {{"Int8", Tag::Int8Array},
                                                 {"Uint8", Tag::Uint8Array},
                                                 {"Uint8Clamped", Tag::Uint8ClampedArray},
                                                 {"Int16", Tag::Int16Array},
                                                 {"Uint16", Tag::Uint16Array},
                                                 {"Int32", Tag::Int32Array},
                                                 {"Uint32", Tag::Uint32Array},
                                                 {"BigInt64", Tag::BigInt64Array},
                                                 {"BigUint64", Tag::BigUint64Array},
                                                 {"Float32", Tag::Float32Array},
                                                 {"Float64", Tag::Float64Array}};
    for (const auto& [text, tag] : kinds)
        if (n == text) return tag;
    // ADD_FAILURE marks the test as failed but does not leave the function, so a tag still has to
    // be returned. The script then runs on with an Int8Array, and its own result may differ as a
    // consequence of the misspelt name.
    ADD_FAILURE() << "no kind " << n;
    return Tag::Int8Array;
}

// Makes a typed array straight from a record, without running a script constructor. `buffer` is a
// heap index, `offset` counts bytes and `length` counts elements; no length means that the array
// takes its length from the buffer. Nothing here checks that the range fits or that the offset
// suits the element width, so that is up to the caller.
Value new_view(Agent& agent, Tag kind, uint32_t buffer, uint32_t offset,
               std::optional<uint32_t> length) {
    // The record is pushed empty because the setter below works on a Value, and the Value needs
    // the record's index first.
    const Value v =
        Value::heap(kind, agent.heap.exotics.typed_arrays.push(TypedArrayRecord{}).one_based);
    typed_array_set_buffer_and_lengths(agent, v, buffer, offset, length);
    return v;
}

// An array of `kind` holding the elements of the array `values` (each
// converted as a store converts it).
JsResult<Value> filled_array(Agent& agent, std::span<Value> arguments, bool tracking) {
    const Tag kind = kind_named(agent, arg(arguments, 0));
    const Value values = arg(arguments, 1);
    // With no `values` the array is empty. Otherwise the length is read as for any array-like,
    // which can throw, so the error is passed on before a buffer exists.
    JsResult<int64_t> n =
        values.is_undefined() ? JsResult<int64_t>(0) : length_of_array_like(agent, values);
    KORVA_RETURN_IF_ERROR(n);
    // The buffer is sized in bytes: three Int16 elements take 3 * 2 = 6. The narrowing to 32 bits
    // relies on the short lists that scripts pass.
    const uint32_t bytes = uint32_t(*n) * typed_array_element_width(kind);
    ArrayBufferRecord b;
    b.byte_length = bytes;
    // The maximum is what tells the two sorts of buffer apart; kNoMaxByteLength marks one of fixed
    // length.
    b.max_byte_length = tracking ? kResizableMax : kNoMaxByteLength;
    b.data = std::vector<uint8_t>(bytes);
    const uint32_t buffer = create_array_buffer(agent, std::move(b));
    // A tracking array gets no length of its own. After tracking('Int8', [1,2,3,4,5,6,7,8]) and
    // resize(a, 4) it therefore has four elements, whereas an array from make() would be out of
    // bounds.
    const Value array =
        new_view(agent, kind, buffer, 0, tracking ? std::nullopt : std::optional<uint32_t>(*n));
    // The array exists before its elements are read, so each goes through an ordinary element
    // store and takes the kind's conversion: 0.1 in a Float32 array reads back as
    // 0.10000000149011612. Both the read and the store can throw, and either error ends the fill.
    for (int64_t k = 0; k < *n; ++k) {
        JsResult<Value> v = get(agent, values, PropertyKey{Value::integer(k)});
        KORVA_RETURN_IF_ERROR(v);
        JsResult<bool> stored = typed_array_set_element(agent, array, k, *v);
        KORVA_RETURN_IF_ERROR(stored);
    }
    return array;
}

JsResult<Value> make(Agent& agent, Value, std::span<Value> arguments, Value) {
    return filled_array(agent, arguments, false);
}
JsResult<Value> tracking(Agent& agent, Value, std::span<Value> arguments, Value) {
    return filled_array(agent, arguments, true);
}
// Takes the buffer from an existing array, so both arrays see the same bytes. The offset is in
// bytes and the length in elements: view('Int8', b, 1, 2) covers bytes 1 and 2. Both are read as
// raw integer payloads with no conversion, so scripts must pass small integers, and the offset may
// not be left out.
JsResult<Value> view(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Tag kind = kind_named(agent, arg(arguments, 0));
    const uint32_t buffer = typed_array_viewed_buffer(agent, arg(arguments, 1));
    const uint32_t offset = uint32_t(arg(arguments, 2).signed_payload());
    const Value length = arg(arguments, 3);
    // Without a length the view runs to the end of the buffer: view('Int16', b, 0) over eight
    // bytes has four elements.
    return new_view(agent, kind, buffer, offset,
                    length.is_undefined()
                        ? std::nullopt
                        : std::optional<uint32_t>(uint32_t(length.signed_payload())));
}
// Detaches the buffer and not just the array, so other views of the same buffer lose their
// elements too. Scripts call it from valueOf, getters and callbacks to pull the storage away in
// the middle of a method.
JsResult<Value> detach(Agent& agent, Value, std::span<Value> arguments, Value) {
    detach_array_buffer(agent, typed_array_viewed_buffer(agent, arg(arguments, 0)));
    return Value::undefined();
}
// Changes the buffer directly, without the script-level resize and its checks, so it also works on
// the fixed-length buffers of make(). That is how a script gets a fixed-length view that no longer
// fits its buffer.
JsResult<Value> resize(Agent& agent, Value, std::span<Value> arguments, Value) {
    ArrayBufferRecord& b = agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{
        typed_array_viewed_buffer(agent, arg(arguments, 0))}];
    // The size is in bytes: resize(a, 16) leaves a Float64 tracking array two elements.
    const uint32_t bytes = uint32_t(arg(arguments, 1).signed_payload());
    b.byte_length = bytes;
    // The recorded length and the data block have to change together, since otherwise views would
    // be measured against a size that the block does not have. Growing appends zero bytes and
    // shrinking drops the tail. The buffer must still have its block.
    b.data->resize(bytes);
    return Value::undefined();
}
// The elements as text separated by commas ("-0" for a negative zero), the
// kind first; "out of bounds" for a view outside its buffer.
JsResult<Value> show(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value a = arg(arguments, 0);
    if (!a.is_typed_array()) return String::from_str(agent, "not a typed array");
    // The view is taken before any element is read, and its absence covers a detached buffer as
    // well as one that is too small. Its element count then bounds the loop, so the dereference of
    // each element stays in range.
    std::optional<TypedArrayView> v = typed_array_view(agent, a);
    if (!v) return String::from_str(agent, "out of bounds");
    std::string out(tag_name(a.tag()));
    out += ":";
    for (uint32_t i = 0; i < v->element_count; ++i) {
        if (i) out += ",";
        const Value e = *typed_array_element(agent, a, i);
        // -0 compares equal to 0 and converts to the text "0", so the sign bit has to be looked at
        // separately. The is_number test comes first to keep BigInt elements away from to_f64.
        if (e.is_number() && Number::to_f64(agent, e) == 0 &&
            std::signbit(Number::to_f64(agent, e))) {
            out += "-0";
            continue;
        }
        // Elements are Numbers or BigInts, not Symbols, which are the primitives that string
        // conversion rejects; the result is therefore used without an error check.
        JsResult<Value> t = primitive_to_string(agent, e);
        out += text_for_message(agent, *t);
    }
    return String::from_str(agent, out);
}

// refuse(true) makes every large data block fail to allocate.
JsResult<Value> refuse(Agent&, Value, std::span<Value> arguments, Value) {
    // The trial answers false for whatever size it is asked about.
    const DataBlockTrial never = [](size_t) { return false; };
    // The comparison is with the exact value true; any other argument, or none, removes the trial
    // again.
    set_data_block_trial(arg(arguments, 0).same_handle(Value::boolean(true)) ? never : nullptr);
    return Value::undefined();
}

// Puts the helpers above on the realm's global object before each test, so that scripts call them
// as plain functions, and clears the allocation trial afterwards. A new helper needs a line in
// SetUp to become visible to scripts.
struct TypedArrayMethods : testing_script::FreshRealm {
    void global(std::string_view name, BuiltinBehaviour behaviour) {
        // The length of 2 is what the function reports to script. It does not limit the call:
        // view() still receives its fourth argument.
        const Value f = create_builtin_function(
            agent, behaviour, {.name = name, .length = 2, .realm = 0, .prefix = {}});
        const Value g = agent.heap.realms[RealmIndex{realm}].global_object;
        ASSERT_TRUE(create_data_property_or_throw(agent, g, intrinsic_key(agent, name), f));
    }
    void SetUp() override {
        global("make", make);
        global("tracking", tracking);
        global("view", view);
        global("detach", detach);
        global("resize", resize);
        global("show", show);
        global("refuse", refuse);
    }
    // The trial is set without naming an agent, so a fresh realm does not reset it. The script
    // that calls refuse(true) does not turn it off, and without this line later tests would run
    // with it still in force.
    void TearDown() override { set_data_block_trial(nullptr); }
    // Each case pairs a script with the text expected of its last value, or with "throws" followed
    // by the error's name and message.
    void expect(std::initializer_list<Case> cases) { testing_script::expect_all(*this, cases); }
};

// Negative positions count from the end and all are clamped to the length, then the count is the
// smaller of what the source range holds and what fits after the target. For copyWithin(-2, 0) on
// five elements the target is 3 and the count min(5, 2) = 2, so 1,2 land at the end.
TEST_F(TypedArrayMethods, CopyWithinMovesOneBlock) {
    // The case copyWithin(1, 0) overlaps itself: a plain forward loop over the elements would give
    // 1,1,1,1,1, so the block has to move as a whole. In the shrink case the count is first 8 - 2
    // = 6, but only two elements remain after index 2 once the array has four, which gives
    // 3,4,3,4.
    expect({
        {"show(make('Int8', [1,2,3,4,5]).copyWithin(0, 3))", "Int8Array:4,5,3,4,5"},
        {"show(make('Int8', [1,2,3,4,5]).copyWithin(1, 0))", "Int8Array:1,1,2,3,4"},
        {"show(make('Int8', [1,2,3,4,5]).copyWithin(-2, 0))", "Int8Array:1,2,3,1,2"},
        {"show(make('Int8', [1,2,3,4,5]).copyWithin(0, -2, -1))", "Int8Array:4,2,3,4,5"},
        {"show(make('Int8', [1,2,3,4,5]).copyWithin(0, 3, 2))", "Int8Array:1,2,3,4,5"},
        {"show(make('Int8', [1,2,3,4,5]).copyWithin(5, 0))", "Int8Array:1,2,3,4,5"},
        {"show(make('Int8', [1,2,3,4,5]).copyWithin(0, -Infinity))", "Int8Array:1,2,3,4,5"},
        {"show(make('Int8', [1,2,3,4,5]).copyWithin(Infinity, 0))", "Int8Array:1,2,3,4,5"},
        {"show(make('Int8', [1,2,3,4,5]).copyWithin('1', 0.5, '2'))", "Int8Array:1,1,2,4,5"},
        {"var a = make('Int8', [1]); a.copyWithin(0, 0, 0) === a", "true"},
        // The count is clamped against the length after a shrink.
        {"var a = tracking('Int8', [1,2,3,4,5,6,7,8]);"
         "a.copyWithin(0, {valueOf() { resize(a, 4); return 2; }}); show(a)",
         "Int8Array:3,4,3,4"},
        {"var a = make('Int8', [1,2]); a.copyWithin(0, {valueOf() { detach(a); return 0; }}, 0)",
         "throws TypeError: TypedArray is out of bounds"},
        {"make('Int8', [1]).copyWithin(0, Symbol())",
         "throws TypeError: cannot convert symbol to number"},
        {"var a = make('Int8', [1]); detach(a); a.copyWithin(0, 0)",
         "throws TypeError: TypedArray out of bounds"},
        {"Int8Array.prototype.copyWithin.call({}, 0, 0)",
         "throws TypeError: Expected this to be TypedArray"},
    });
}

// The first eight bytes are a NaN whose lowest byte is 1. Showing the Float64 view would print
// just NaN, so the bytes are read through the Uint8 array. A copy that took the element out as a
// number and stored it again could lose that 1; both copyWithin and reverse are expected to move
// the bits as they are.
TEST_F(TypedArrayMethods, CopyWithinKeepsNaNBits) {
    expect({
        {"var b = make('Uint8', [1,0,0,0,0,0,0xF8,0x7F, 0,0,0,0,0,0,0,0]);"
         "view('Float64', b, 0, 2).copyWithin(1, 0); view('Float64', b, 0, 2).reverse(); show(b)",
         "Uint8Array:1,0,0,0,0,0,248,127,1,0,0,0,0,0,248,127"},
    });
}

// The value is converted once, to the array's content type, before anything is written. Clamped
// kinds round ties to even and saturate (2.5 gives 2, 300 gives 255); the others wrap, so 200 in
// an Int8 is 200 - 256 = -56 and 2n ** 64n + 5n in a BigUint64 is 5.
TEST_F(TypedArrayMethods, FillConvertsTheValueOnce) {
    // BigInt kinds accept BigInts, booleans and numeric strings but no Numbers, and Number kinds
    // reject BigInts. In the resizing case the end is 4 when it is converted, but the array has
    // two elements by then, so two are written. The last case fills bytes 1 and 2 through a view
    // and checks that its neighbours stay 0.
    expect({
        {"show(make('Uint8Clamped', [0,0,0]).fill(2.5))", "Uint8ClampedArray:2,2,2"},
        {"show(make('Uint8Clamped', [0]).fill(300))", "Uint8ClampedArray:255"},
        {"show(make('Uint8Clamped', [9]).fill(-1))", "Uint8ClampedArray:0"},
        {"show(make('Int8', [0]).fill(200))", "Int8Array:-56"},
        {"show(make('Float32', [0]).fill(0.1))", "Float32Array:0.10000000149011612"},
        {"show(make('Int8', [0,0,0,0,0]).fill(7, 2))", "Int8Array:0,0,7,7,7"},
        {"show(make('Int8', [0,0,0,0,0]).fill(7, 4, 1))", "Int8Array:0,0,0,0,0"},
        {"show(make('Int8', [0,0,0,0,0]).fill(7, -2))", "Int8Array:0,0,0,7,7"},
        {"show(make('Int8', [0,0,0]).fill(7))", "Int8Array:7,7,7"},
        {"show(make('Int8', [0,0,0]).fill('3', undefined, {valueOf() { return 2; }}))",
         "Int8Array:3,3,0"},
        {"make('BigInt64', [0n]).fill(1)", "throws TypeError: Cannot convert Number to BigInt"},
        {"show(make('BigInt64', [0n]).fill('12'))", "BigInt64Array:12"},
        {"show(make('BigInt64', [0n]).fill(true))", "BigInt64Array:1"},
        {"show(make('BigUint64', [0n]).fill(2n ** 64n + 5n))", "BigUint64Array:5"},
        {"make('BigInt64', [0n]).fill(undefined)",
         "throws TypeError: Invalid primitive 'undefined'"},
        {"make('BigInt64', [0n]).fill(null)", "throws TypeError: Invalid primitive 'null'"},
        {"make('BigInt64', [0n]).fill(Symbol())",
         "throws TypeError: Cannot convert Symbol to BigInt"},
        {"make('Int8', [0]).fill(1n)", "throws TypeError: cannot convert bigint to number"},
        {"make('Int8', [0]).fill(Symbol(), 0)",
         "throws TypeError: cannot convert symbol to number"},
        // The value converts before start and end; a shrink clamps the end,
        // a detach throws.
        {"var log = []; make('Int8', [0]).fill({valueOf() { log.push('v'); return 1; }},"
         " {valueOf() { log.push('s'); return 0; }}); log.join()",
         "v,s"},
        {"var a = tracking('Int8', [0,0,0,0]);"
         "a.fill(5, 0, {valueOf() { resize(a, 2); return 4; }}); show(a)",
         "Int8Array:5,5"},
        {"var a = make('Int8', [0,0]); a.fill(5, 0, {valueOf() { detach(a); return 2; }})",
         "throws TypeError: TypedArray out of bounds"},
        {"var b = make('Int8', [0,0,0,0]); view('Int8', b, 1, 2).fill(9); show(b)",
         "Int8Array:0,9,9,0"},
    });
}

// The swap is confined to the view: over bytes 1 to 3 of 1,2,3,4,5 it turns 2,3,4 into 4,3,2 and
// leaves both ends alone. An odd count keeps its middle element. The last two cases keep two
// errors apart: an array whose buffer is gone, and a receiver that is not a typed array at all.
TEST_F(TypedArrayMethods, ReverseSwapsTheViewsElements) {
    expect({
        {"show(make('Int16', [1,2,3]).reverse())", "Int16Array:3,2,1"},
        {"show(make('Int16', []).reverse())", "Int16Array:"},
        {"show(make('BigUint64', [1n, 2n ** 64n - 1n]).reverse())",
         "BigUint64Array:18446744073709551615,1"},
        {"var b = make('Int8', [1,2,3,4,5]); view('Int8', b, 1, 3).reverse(); show(b)",
         "Int8Array:1,4,3,2,5"},
        {"var a = make('Int8', [1]); detach(a); a.reverse()",
         "throws TypeError: TypedArray out of bounds"},
        {"Int8Array.prototype.reverse.call([1])",
         "throws TypeError: Expected this to be TypedArray"},
    });
}

// Source and target may share a buffer, and the result must be as if the source had been read in
// full before the first write. Content types must match: a Float64 source cannot go into a
// BigInt64 array, while BigUint64 into BigInt64 keeps the 64 bits, so 2n ** 64n - 1n becomes -1.
TEST_F(TypedArrayMethods, SetFromTypedArrays) {
    // In the first case no direct loop would do. Going forward, t[2] = 5 writes bytes 4 and 5 and
    // so clears s[3] before it is read, giving 3,4,5,0. Going backward, t[1] = 4 overwrites byte
    // 2, which is s[0], giving 4,4,5,6. The second case overlaps with equal widths; a forward loop
    // there would give 1,2,1,2,1,2.
    expect({
        // Over bytes 1..8: t an Int16 view of all, s an Int8 view of 2..5.
        {"var b = make('Uint8', [1,2,3,4,5,6,7,8]); var t = view('Int16', b, 0); var s = "
         "view('Int8', b, 2, 4);"
         "t.set(s); show(t)",
         "Int16Array:3,4,5,6"},
        {"var a = make('Int8', [1,2,3,4,5,6]); a.set(view('Int8', a, 0, 4), 2); show(a)",
         "Int8Array:1,2,1,2,3,4"},
        {"var a = make('Uint8Clamped', [0,0,0]); a.set(make('Float64', [300, -5, 1.5])); show(a)",
         "Uint8ClampedArray:255,0,2"},
        {"make('BigInt64', [0n]).set(make('Float64', [1]))",
         "throws TypeError: source elements are incompatible with target"},
        {"var a = make('BigInt64', [0n]); a.set(make('BigUint64', [2n ** 64n - 1n])); show(a)",
         "BigInt64Array:-1"},
        {"make('Int8', [0]).set(make('Int8', [1, 2]))",
         "throws RangeError: source length out of target bounds"},
        {"make('Int8', [0]).set(make('Int8', [1]), Infinity)",
         "throws RangeError: targetOffset must be less than infinity"},
        {"var s = make('Int8', [1]); detach(s); make('Int8', [0]).set(s)",
         "throws TypeError: TypedArray out of bounds"},
    });
}

// Elements are read and stored one at a time, so script can run between two stores. A getter that
// throws at index 1 leaves the 5 already stored at index 0, and a getter that detaches the target
// does not stop the walk: the stores have no effect and the call still returns undefined.
TEST_F(TypedArrayMethods, SetFromArrayLikes) {
    // The offset plus the source length may equal the target length but not pass it, so an empty
    // source at offset 4 of 4 is fine and two elements at offset 3 are not. The offset 2 ** 32
    // guards against truncation, since its low 32 bits are 0, which would fit. The number 5
    // becomes an object without a length and so stores nothing.
    expect({
        {"var a = make('Int8', [0,0,0,0]); a.set([1, 2], 2); show(a)", "Int8Array:0,0,1,2"},
        {"make('Int8', [0,0,0,0]).set([1, 2], 3)",
         "throws RangeError: source length out of target bounds"},
        {"make('Int8', [0,0,0,0]).set([], 4)", "undefined"},
        {"make('Int8', [0]).set([1], -1)", "throws RangeError: invalid array length"},
        {"make('Int8', [0]).set([1], Infinity)",
         "throws RangeError: targetOffset must be less than infinity"},
        {"make('Int8', [0]).set([1], 2 ** 32)",
         "throws RangeError: source length out of target bounds"},
        {"make('Int8', [0]).set(undefined)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"make('Int8', [0]).set(5)", "undefined"},
        {"make('Int8', [0]).set([1], Symbol())",
         "throws TypeError: cannot convert symbol to number"},
        {"var a = make('Int8', [0,0]); a.set({length: 2, 0: '3', 1: {valueOf() { return 4; }}}); "
         "show(a)",
         "Int8Array:3,4"},
        {"var a = make('Int8', [0,0]); try { a.set({length: 2, get 0() { throw 1; }, 1: 4}); } "
         "catch (e) {} show(a)",
         "Int8Array:0,0"},
        {"var a = make('Int8', [0,0]); try { a.set({length: 2, 0: 5, get 1() { throw 1; }}); } "
         "catch (e) {} show(a)",
         "Int8Array:5,0"},
        {"var a = make('Int8', [0,0]); a.set({length: 2, get 0() { detach(a); return 1; }, 1: 2})",
         "undefined"},
        {"var a = make('Int8', [0]); a.set([1], {valueOf() { detach(a); return 0; }})",
         "throws TypeError: TypedArray out of bounds"},
        {"var a = make('BigInt64', [0n,0n]); a.set(['7', true]); show(a)", "BigInt64Array:7,1"},
        {"make('BigInt64', [0n]).set([1])", "throws TypeError: Cannot convert Number to BigInt"},
        {"var a = make('Uint8Clamped', [0,0,0]); a.set([300, -5, 1.5]); show(a)",
         "Uint8ClampedArray:255,0,2"},
        {"Int8Array.prototype.set.call({}, [])",
         "throws TypeError: Expected this to be TypedArray"},
    });
}

// Default order is numeric by the element kind, with -0 before 0 and NaN last. The comparator is
// checked before the receiver: sort.call({}, null) complains about the comparator, and
// sort.call({}) about the receiver.
TEST_F(TypedArrayMethods, SortInDefaultOrderAndWithAComparator) {
    // A comparator works on values taken out beforehand, and the sorted result is written back at
    // the end, as far as the array still reaches. With 4,3,2,1 shrunk to two elements, the sorted
    // 1,2,3,4 leaves 1,2; after a detach nothing is written and nothing throws. Six elements need
    // at least five comparisons, so the comparator that throws on its fifth call does get there.
    // Equal elements keep their order: 1.5 stays before 1.2 when both floor to 1.
    expect({
        {"show(make('Float64', [3, NaN, -0, 0, -Infinity, 1]).sort())",
         "Float64Array:-Infinity,-0,0,1,3,NaN"},
        {"show(make('Int8', [-1, 2, -3]).sort())", "Int8Array:-3,-1,2"},
        {"show(make('Uint8', [255, 1]).sort())", "Uint8Array:1,255"},
        {"show(make('BigInt64', [2n, -1n]).sort())", "BigInt64Array:-1,2"},
        {"show(make('Int16', [1, 3, 2]).sort((a, b) => b - a))", "Int16Array:3,2,1"},
        {"Int8Array.prototype.sort.call({}, null)",
         "throws TypeError: The comparison function must be either a function or undefined"},
        {"make('Int8', []).sort({})",
         "throws TypeError: The comparison function must be either a function or undefined"},
        {"Int8Array.prototype.sort.call({})", "throws TypeError: Expected this to be TypedArray"},
        {"var a = make('Int8', [1, 2]); a.sort() === a", "true"},
        // NaN and non-numeric answers keep the order; a throwing comparator
        // on its fifth call leaves the array as it was.
        {"show(make('Int8', [3, 1, 2]).sort(() => NaN))", "Int8Array:3,1,2"},
        {"show(make('Int8', [3, 1, 2]).sort(() => 'x'))", "Int8Array:3,1,2"},
        {"var a = make('Int8', [5, 4, 3, 2, 1, 0]); var n = 0;"
         "try { a.sort((x, y) => { if (++n == 5) throw 0; return x - y; }); } catch (e) {} n + ' ' "
         "+ show(a)",
         "5 Int8Array:5,4,3,2,1,0"},
        {"make('BigInt64', [2n, 1n]).sort((a, b) => a - b)",
         "throws TypeError: cannot convert bigint to number"},
        {"var a = make('Int8', [2, 1]); a.sort(() => { detach(a); return 1; }); show(a)",
         "out of bounds"},
        {"var a = tracking('Uint8', [4, 3, 2, 1]); a.sort((x, y) => { resize(a, 2); return x - y; "
         "}); show(a)",
         "Uint8Array:1,2"},
        {"show(make('Float64', [1.5, 1.2, 0.5]).sort((a, b) => Math.floor(a) - Math.floor(b)))",
         "Float64Array:0.5,1.5,1.2"},
        {"var seen = []; make('Float32', [0.1, -0]).sort((a, b) => { seen.push(a, Object.is(b, "
         "-0)); return 0; });"
         "seen.join()",
         "0.10000000149011612,true"},
        {"var seen; make('BigUint64', [2n ** 64n - 1n, 0n]).sort((a, b) => { seen = a; return 0; "
         "}); seen === 2n ** 64n - 1n",
         "true"},
    });
}

// Whether there is an initial value depends on the argument being passed, not on what it is: an
// explicit undefined is returned for an empty array, where leaving it out throws. A single element
// with no initial value is returned without a call. The direction shows in the subtraction: (1 -
// 2) - 3 = -4 from the left, (3 - 2) - 1 = 0 from the right.
TEST_F(TypedArrayMethods, ReduceAndReduceRightFold) {
    // The length is read once at the start, so after a detach at index 0 the walk still makes all
    // three calls and passes undefined for the elements that are gone. The joined text begins with
    // a comma because the strict callback's `this` is undefined, which join writes as nothing.
    expect({
        {"make('Float64', []).reduce((a, b) => a + b)",
         "throws TypeError: Array length is 0 and no initial value provided"},
        {"make('Float64', []).reduceRight((a, b) => a + b)",
         "throws TypeError: Array length is 0 and no initial value provided"},
        {"make('Float64', []).reduce(() => { throw 1; }, 7)", "7"},
        {"make('Float64', [4]).reduce(() => { throw 1; })", "4"},
        {"make('Float64', []).reduce(() => 1, undefined)", "undefined"},
        {"make('Int8', [1, 2, 3]).reduce((a, b) => a - b)", "-4"},
        {"make('Int8', [1, 2, 3]).reduceRight((a, b) => a - b)", "0"},
        {"var seen = []; make('Int8', [5, 6]).reduce(function(a, b, k, o) { 'use strict'; "
         "seen.push(this, a, b, k); return a + b; }, 1);"
         "seen.join()",
         ",1,5,0,,6,6,1"},
        {"var a = make('Int8', [1, 2, 3]); a.reduce((s, x, k) => { if (k == 0) detach(a); return s "
         "+ ',' + x; }, 'r')",
         "r,1,undefined,undefined"},
        {"make('Int8', [1]).reduce(null)", "throws TypeError: Callback is not callable"},
        {"var a = make('Int8', [1]); detach(a); a.reduce(null)",
         "throws TypeError: TypedArray out of bounds"},
    });
}

// The result array is created before the first callback, and each answer is stored as soon as it
// is returned. That is why a species of the wrong content type fails with the call count at 0, and
// why an answer of the wrong type, such as 1n for an Int8Array, throws during the walk.
TEST_F(TypedArrayMethods, MapStoresThroughTheSpeciesResult) {
    // A species result may be longer than asked, and its extra elements are left alone, hence the
    // 9 at index 3; a shorter one throws. The species function is asked even for length 0. After a
    // detach the callback receives undefined, which a Float64 result stores as NaN.
    expect({
        {"show(new Uint8Array([1, 2]).map(() => 300))", "Uint8Array:44,44"},
        {"show(make('Int16', [1, 2, 3]).map((x, k, o) => x * 10 + k))", "Int16Array:10,21,32"},
        {"var seen = []; new Int8Array([7]).map(function(x, k, o) { seen.push(this.tag, x, k, "
         "o.length); }, {tag: 't'});"
         "seen.join()",
         "t,7,0,1"},
        // A species of the other content type throws before any call.
        {"var a = new Int8Array(2); var n = 0; a.constructor = {[Symbol.species]: function(len) {"
         " return new BigInt64Array(len); }}; try { a.map(() => ++n); } catch (e) { e.message + ' "
         "' + n }",
         "TypedArray species did not match exemplar 0"},
        {"var a = new Int8Array(0); var asked; a.constructor = {[Symbol.species]: function(len) {"
         " asked = len; return new Int8Array(len); }}; a.map(() => 1); asked",
         "0"},
        {"var a = new Int8Array(2); a.constructor = {[Symbol.species]: function(len) {"
         " var r = new Int8Array(4); r[3] = 9; return r; }}; show(a.map(() => 1))",
         "Int8Array:1,1,0,9"},
        {"var a = new Int8Array(2); a.constructor = {[Symbol.species]: function() { return new "
         "Int8Array(1); }};"
         "a.map(() => 1)",
         "throws TypeError: TypedArray out of bounds"},
        {"var r; try { new Int8Array([1, 2]).map((x, k) => k ? 1n : 5); } catch (e) { r = "
         "e.message } r",
         "cannot convert bigint to number"},
        {"var a = make('Float64', [1, 2, 3]); show(a.map((x, k) => { if (k == 0) detach(a); return "
         "x; }))",
         "Float64Array:1,NaN,NaN"},
        {"new Int8Array(1).map(null)", "throws TypeError: Callback is not callable"},
        {"Int8Array.prototype.map.call([], () => 1)",
         "throws TypeError: Expected this to be TypedArray"},
    });
}

// Unlike map, filter cannot know the result length until the walk is over, so the species
// constructor runs afterwards. The content type mismatch is therefore reported with the count at
// 2, where map reports 0.
TEST_F(TypedArrayMethods, FilterKeepsRawElementsAndCopiesAfterTheWalk) {
    // An element is kept as it was read before its callback, so writing a[k] = 99 inside the
    // callback does not show. Elements that vanish are kept in the source's kind: an Int16 source
    // with a Float64 species gives 4,0 and not 4,NaN, as the filler is chosen before the
    // conversion. In the last case the source is built before refuse(true), and its block of 2 **
    // 18 * 8 bytes is 2 MiB; a count of 0 shows that the refusal came before any callback.
    expect({
        {"show(new Int16Array([1, -2, 3, -4]).filter(x => x < 0))", "Int16Array:-2,-4"},
        {"var a = new Int16Array([1, -2, 3, -4]); a.constructor = {[Symbol.species]: Float32Array};"
         "show(a.filter(x => x < 0))",
         "Float32Array:-2,-4"},
        {"var a = new Int8Array([-1, 5]); a.constructor = {[Symbol.species]: Uint8ClampedArray};"
         "show(a.filter(() => true))",
         "Uint8ClampedArray:0,5"},
        {"show(new Int8Array([1, 2]).filter(() => false))", "Int8Array:"},
        // A detach at index 0 keeps element 0 as read before; the rest are
        // the filler of the kind.
        {"var a = make('Float64', [1.5, 2, 3]); show(a.filter((x, k) => { if (k == 0) detach(a); "
         "return true; }))",
         "Float64Array:1.5,NaN,NaN"},
        {"var a = make('Int16', [4, 2, 3]); show(a.filter((x, k) => { if (k == 0) detach(a); "
         "return true; }))",
         "Int16Array:4,0,0"},
        {"var a = make('BigInt64', [4n, 2n]); show(a.filter((x, k) => { if (k == 0) detach(a); "
         "return true; }))",
         "BigInt64Array:4,0"},
        {"var a = make('Int16', [4, 2]); a.constructor = {[Symbol.species]: Float64Array};"
         "show(a.filter((x, k) => { if (k == 0) detach(a); return true; }))",
         "Float64Array:4,0"},
        {"var a = make('Int8', [1, 2]); show(a.filter((x, k) => { a[k] = 99; return true; }))",
         "Int8Array:1,2"},
        {"var b = make('Uint8', [0,0,0,0,0,0,0xC1,0x7F]); show(new Uint8Array(view('Float64', b, "
         "0, 1).filter(() => true).buffer))",
         "Uint8Array:0,0,0,0,0,0,193,127"},
        {"var a = new Int8Array(2); var n = 0; a.constructor = {[Symbol.species]: function(len) {"
         " return new BigInt64Array(len); }}; try { a.filter(() => ++n); } catch (e) { e.message + "
         "' ' + n }",
         "TypedArray species did not match exemplar 2"},
        {"var a = new Int8Array([1, 2, 3]); a.constructor = {[Symbol.species]: function(len) {"
         " var r = new Int8Array(new ArrayBuffer(8), 2, 5); r.fill(7); return r; }}; "
         "show(a.filter(x => x != 2))",
         "Int8Array:1,3,7,7,7"},
        {"var n = 0; try { new Int8Array(10).filter((x, k) => { n = k; if (k == 3) throw 0; }); } "
         "catch (e) {} n",
         "3"},
        {"new Int8Array(1).filter({})", "throws TypeError: Callback is not callable"},
        // The kept block is allocated before the first call.
        {"var a = new Float64Array(1 << 18); var n = 0; refuse(true);"
         "try { a.filter(() => ++n); } catch (e) { e.name + ': ' + e.message + ' ' + n }",
         "RangeError: Failed to allocate ArrayBuffer 0"},
    });
}

// The count is fixed from the length at the start, and the result is created with that count. The
// source is then looked at again: if it shrank from five to two elements, two are copied and the
// rest stay 0. After a detach the call throws when there is something to copy, but with a count of
// 0 it returns an empty array.
TEST_F(TypedArrayMethods, SliceCopiesThroughEitherPath) {
    // When source and result have the same kind, the bytes are copied in ascending order, which
    // shows if the species returns an overlapping view. With the result one byte ahead, each byte
    // written is the next one read, so the first 1 spreads to 1,1,1,1,1,6; a block move as in
    // copyWithin would give 1,1,2,3,4,6. The byte copy also keeps a NaN's payload, the 5 in the
    // last case. Another kind is converted element by element.
    expect({
        {"show(new Int8Array([1,2,3,4,5]).slice())", "Int8Array:1,2,3,4,5"},
        {"show(new Int8Array([1,2,3,4,5]).slice(-2))", "Int8Array:4,5"},
        {"show(new Int8Array([1,2,3,4,5]).slice(3, 1))", "Int8Array:"},
        {"show(new Float64Array([1,2,3]).slice('1', {valueOf() { return 5; }}))",
         "Float64Array:2,3"},
        {"new Int8Array(1).slice(1n)", "throws TypeError: cannot convert bigint to number"},
        {"var a = make('Int8', [1, 2, 3]); a.slice({valueOf() { detach(a); return 0; }})",
         "throws TypeError: TypedArray out of bounds"},
        {"var a = make('Int8', [1, 2, 3]); show(a.slice({valueOf() { detach(a); return 0; }}, 0))",
         "Int8Array:"},
        {"var a = tracking('Uint8', [1, 2, 3, 4, 5]); show(a.slice(0, {valueOf() { resize(a, 2); "
         "return 5; }}))",
         "Uint8Array:1,2,0,0,0"},
        // Species results: converted, longer, shorter, the other content type.
        {"var a = new Int32Array([1, -2]); a.constructor = {[Symbol.species]: Float64Array}; "
         "show(a.slice())",
         "Float64Array:1,-2"},
        {"var a = new Int8Array([1, 2]); a.constructor = {[Symbol.species]: function(n) { return "
         "new Int8Array(4); }};"
         "show(a.slice())",
         "Int8Array:1,2,0,0"},
        {"var a = new Int8Array([1, 2]); a.constructor = {[Symbol.species]: function(n) { return "
         "new Int8Array(1); }};"
         "a.slice()",
         "throws TypeError: TypedArray out of bounds"},
        {"var a = new Float64Array([1]); a.constructor = {[Symbol.species]: BigInt64Array}; "
         "a.slice()",
         "throws TypeError: TypedArray species did not match exemplar"},
        {"var a = new Int8Array(1); a.constructor = 5; a.slice()",
         "throws TypeError: constructor property value is not an object"},
        {"var a = new Int8Array(1); a.constructor = {[Symbol.species]: {}}; a.slice()",
         "throws TypeError: species constructor is not a constructor"},
        {"var a = new Int8Array([3]); a.constructor = undefined; show(a.slice())", "Int8Array:3"},
        {"var n = 0; var a = new Int8Array([3]); Object.defineProperty(a, 'constructor', {get() { "
         "++n; return Int8Array; }});"
         "a.slice(); n",
         "1"},
        {"var b = make('Uint8', [1,2,3,4,5,6]); var a = view('Uint8', b, 0, 4);"
         "a.constructor = {[Symbol.species]: function(n) { return view('Uint8', b, 1, n); }}; "
         "a.slice(); show(b)",
         "Uint8Array:1,1,1,1,1,6"},
        {"var b = new Float64Array([NaN]); var raw = new Uint8Array(b.buffer); raw[0] = 5;"
         "new Uint8Array(b.slice().buffer)[0]",
         "5"},
    });
}

// The start is counted in elements but becomes a byte offset: index 1 of an Int16Array is byte 2.
// Writes through the result are seen in the source because no bytes are copied.
TEST_F(TypedArrayMethods, SubarrayViewsTheSameBuffer) {
    // Without an end, a subarray of a tracking array goes on tracking: from index 1 it has four
    // elements after a resize to five bytes. With an end its length is fixed, so it stays at 1. A
    // source that is out of bounds counts as having length 0 and gives an empty result instead of
    // throwing, provided its offset still fits the buffer.
    expect({
        {"var a = new Int16Array([1,2,3,4,5]); var s = a.subarray(1, 3); s[0] = 9;"
         "[s.byteOffset, s.length, s.buffer === a.buffer, a[1]].join()",
         "2,2,true,9"},
        {"var a = tracking('Int8', [1, 2, 3]); var s = a.subarray(1); resize(a, 5); s.length", "4"},
        {"var a = tracking('Int8', [1, 2, 3]); var s = a.subarray(1, 2); resize(a, 5); s.length",
         "1"},
        {"var a = make('Int8', [1, 2, 3]); resize(a, 1); show(a.subarray(0))", "Int8Array:"},
        {"var a = new Float64Array(1); a.constructor = {[Symbol.species]: function(b, o, n) { "
         "return new BigInt64Array(b, o, n); }};"
         "a.subarray()",
         "throws TypeError: can't convert BigInt to number"},
        {"var a = new Int8Array(4); a.constructor = {[Symbol.species]: function(b, o, n) { return "
         "new Int8Array(1); }};"
         "a.subarray(0, 2)",
         "throws TypeError: TypedArray out of bounds"},
        {"Int8Array.prototype.subarray.call({})",
         "throws TypeError: Expected this to be TypedArray"},
        {"var a = new Int8Array(4); var r = a.subarray(-1, Infinity); [r.byteOffset, "
         "r.length].join()",
         "3,1"},
    });
}

// The steps go in the order index, value, range check. A value whose valueOf runs is therefore
// converted even if the index is bad, which "RangeError1" shows, and the check uses the length
// that is left after that conversion. A negative index is added to the length read at the start:
// -1 + 3 = 2.
TEST_F(TypedArrayMethods, WithCopiesAndChangesOneElement) {
    // The copy keeps the original length after a shrink. With four Float64 elements cut to 16
    // bytes, index 1 is still valid and the two lost elements read as undefined, giving
    // 1,8,NaN,NaN. For BigInt64 the same undefined cannot be converted and throws, and index 3 is
    // rejected since two elements remain. The species is ignored: the result has the source's own
    // kind.
    expect({
        {"var a = new Int8Array([1,2,3]); show(a.with(-1, 9)) + ' ' + show(a)",
         "Int8Array:1,2,9 Int8Array:1,2,3"},
        {"show(new Int8Array([1,2,3]).with(0, 300))", "Int8Array:44,2,3"},
        {"new Int8Array(3).with(3, 0)", "throws RangeError: Index out of bounds"},
        {"new Int8Array(3).with(-4, 0)", "throws RangeError: Index out of bounds"},
        {"new Int8Array(3).with(Infinity, 0)", "throws RangeError: Index out of bounds"},
        {"show(new Int8Array(3).with(1.7, 5))", "Int8Array:0,5,0"},
        {"show(new Int8Array(3).with('1', 5))", "Int8Array:0,5,0"},
        {"var n = 0; try { new Int8Array(1).with(5, {valueOf() { ++n; return 1; }}); } catch (e) { "
         "e.name + n }",
         "RangeError1"},
        {"new BigInt64Array(1).with(0, 1)", "throws TypeError: Cannot convert Number to BigInt"},
        {"show(new BigInt64Array(1).with(0, '7'))", "BigInt64Array:7"},
        {"var a = tracking('Float64', [1, 2, 3, 4]); show(a.with(1, {valueOf() { resize(a, 16); "
         "return 8; }}))",
         "Float64Array:1,8,NaN,NaN"},
        {"var a = tracking('BigInt64', [1n, 2n, 3n, 4n]); a.with(1, {valueOf() { resize(a, 16); "
         "return 8n; }})",
         "throws TypeError: Cannot convert undefined to a BigInt"},
        {"var a = tracking('Float64', [1, 2, 3, 4]); a.with(3, {valueOf() { resize(a, 16); return "
         "8; }})",
         "throws RangeError: Index out of bounds"},
        {"var a = make('Int8', [1]); a.with({valueOf() { detach(a); return 0; }}, 1)",
         "throws RangeError: Index out of bounds"},
        {"var a = new Int8Array(1); a.constructor = {[Symbol.species]: Uint8Array}; show(a.with(0, "
         "1))",
         "Int8Array:1"},
        {"show(new Uint8ClampedArray(1).with(0, 1.5))", "Uint8ClampedArray:2"},
    });
}

// Both methods write to a new array, so the source is shown next to the result to prove it
// unchanged.
TEST_F(TypedArrayMethods, ToSortedAndToReversedLeaveTheSource) {
    // The sort runs on the copy, so a comparator that detaches the source does not affect the
    // outcome. That case also fixes the order of the arguments: with a comparator that answers 1
    // every time, 2,1 turns into 1,2 if the earlier element is passed first, because 1 means that
    // the first argument goes after the second.
    expect({
        {"var a = new Int8Array([3, 1, 2]); show(a.toSorted()) + ' ' + show(a)",
         "Int8Array:1,2,3 Int8Array:3,1,2"},
        {"show(new Uint8ClampedArray([3, 1]).toSorted(undefined))", "Uint8ClampedArray:1,3"},
        {"show(new Int8Array([1, 3, 2]).toSorted((a, b) => b - a))", "Int8Array:3,2,1"},
        {"var a = make('Int8', [2, 1]); show(a.toSorted(() => { detach(a); return 1; }))",
         "Int8Array:1,2"},
        {"new Int8Array(1).toSorted(null)",
         "throws TypeError: The comparison function must be either a function or undefined"},
        {"var a = new Int8Array([1, 2, 3]); show(a.toReversed()) + ' ' + show(a)",
         "Int8Array:3,2,1 Int8Array:1,2,3"},
        {"show(new Float32Array(0).toReversed())", "Float32Array:"},
        {"var a = make('Int8', [1]); detach(a); a.toReversed()",
         "throws TypeError: TypedArray out of bounds"},
    });
}

// The loops that call script keep their arrays and values rooted while a
// collection runs at every safepoint.
TEST_F(TypedArrayMethods, LoopsThatCallScriptSurviveCollections) {
    // Has to come before the scripts, since it turns on the collections that they are meant to run
    // under.
    collect_at_every_safepoint();
    // The callbacks allocate objects, through junk.push or a bare [{}], to give the collector work
    // while the method is in the middle of its loop. A result array, accumulator or element that
    // the loop holds without a root could then be lost, and would show up as a wrong number in the
    // text. The values are mostly fractions and large BigInts, so that a mix-up between elements
    // stands out: 0.125 + 0.5 + 0.25 must come to exactly 0.875.
    expect({
        {"var junk = []; show(make('Float64', [0.5, 3.25, -1.75, 2.5]).sort((a, b) => { "
         "junk.push({}); return a - b; }))",
         "Float64Array:-1.75,0.5,2.5,3.25"},
        {"var junk = []; make('Float64', [0.5, 0.25]).reduce((a, b) => { junk.push({}); return a + "
         "b; }, 0.125)",
         "0.875"},
        {"var junk = []; show(new Float64Array([0.7, 0.1, 0.3]).sort((a, b) => { junk.push([a, "
         "b]); return a - b; }))",
         "Float64Array:0.1,0.3,0.7"},
        {"var junk = []; show(new BigInt64Array([2n ** 60n, -(2n ** 62n), 3n]).sort((a, b) => { "
         "junk.push([a, b]);"
         " return a < b ? -1 : 1; }))",
         "BigInt64Array:-4611686018427387904,3,1152921504606846976"},
        {"show(new Float64Array([0.1, 0.2]).map(x => { [{}]; return x * 3; }))",
         "Float64Array:0.30000000000000004,0.6000000000000001"},
        {"show(new Float64Array([0.1, 0.2, 0.7]).filter(x => { [{}]; return x != 0.2; }))",
         "Float64Array:0.1,0.7"},
        {"var a = make('Float64', [0, 0]); a.set({length: 2, get 0() { [{}]; return 1.5; }, 1: "
         "2.5}); show(a)",
         "Float64Array:1.5,2.5"},
        {"var a = make('Float64', [1, 2, 3]); a.fill({valueOf() { [{}]; return 0.5; }}, {valueOf() "
         "{ [{}]; return 1; }}); show(a)",
         "Float64Array:1,0.5,0.5"},
        {"show(new Float64Array([0.5, 1.5, 2.5]).map(x => { [{}]; return x * 3.25; }))",
         "Float64Array:1.625,4.875,8.125"},
        {"show(new Float64Array([0.5, 1.5, 2.5]).filter(x => { [{}]; return x > 1; }))",
         "Float64Array:1.5,2.5"},
        {"var a = new Float64Array([0.5, 1.5]); a.constructor = {[Symbol.species]: function(n) { "
         "[{}]; return new Float64Array(n); }};"
         "show(a.slice(1))",
         "Float64Array:1.5"},
        {"show(new Float64Array([0.5, 1.5]).with({valueOf() { [{}]; return 1; }}, {valueOf() { "
         "[{}]; return 2.75; }}))",
         "Float64Array:0.5,2.75"},
    });
}

}  // namespace
}  // namespace korva
