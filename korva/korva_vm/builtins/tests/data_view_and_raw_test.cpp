// The DataView constructor over buffers made for the test, and String.raw.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "korva/korva_vm/builtins/tests/realm_cases.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace korva {
namespace {

using testing_script::Case;

// A realm with the globals `fixed` (8 bytes), `growable` (4 bytes of at
// most 16) and `gone` (detached).
struct DataViews : testing_script::FreshRealm {
    Value fixed, growable, gone;

    // Writes the record straight into the heap instead of running script, so a detached buffer can
    // be had without a detach step. `length` is ignored when `detach` is set: the record then has
    // no data and its byte length is the detached marker.
    Value buffer(uint32_t length, uint32_t max_length, bool detach) {
        ArrayBufferRecord r;
        if (!detach) r.data = std::vector<uint8_t>(length);
        r.byte_length = detach ? kDetachedByteLength : length;
        r.max_byte_length = max_length;
        // The record's index travels inside the Value in its one-based form.
        return Value::heap(Tag::ArrayBuffer,
                           agent.heap.exotics.array_buffers.push(std::move(r)).one_based);
    }
    // ASSERT_TRUE leaves just this function when it fails, so SetUp would still go on to the next
    // global.
    void global(std::string_view name, Value v) {
        const Value g = agent.heap.realms[RealmIndex{realm}].global_object;
        ASSERT_TRUE(create_data_property_or_throw(agent, g, intrinsic_key(agent, name), v));
    }
    void SetUp() override {
        global("fixed", buffer(8, kNoMaxByteLength, false));
        global("growable", buffer(4, 16, false));
        global("gone", buffer(0, kNoMaxByteLength, true));
    }
    // The view's offset and length, or the thrown text.
    std::string view_of(std::string_view source) {
        // The completion kind is checked first, then the tag, because the heap index selects a
        // DataView record only if the value really is a DataView.
        ExecutionResult r = run(source);
        if (r.kind == ExecutionResultKind::Throw) return "throws " + text_of(r.value);
        if (r.value.tag() != Tag::DataView) return "not a view";
        const DataViewRecord& v =
            agent.heap.exotics.data_views[HeapIndex<DataViewKind>{r.value.heap_index()}];
        // UINT32_MAX marks a view that follows its buffer's length. `new DataView(growable)`
        // stores it and prints "0+auto", while an explicit length on the same buffer prints "1+2".
        const std::string length =
            v.byte_length == UINT32_MAX ? "auto" : std::to_string(v.byte_length);
        return std::to_string(v.byte_offset) + "+" + length;
    }
};

TEST_F(DataViews, OffsetsLengthsAndTheirErrors) {
    // The offset is first converted to an index, then checked against the buffer. So 1.9 becomes 1
    // and leaves 8 - 1 = 7 bytes, NaN becomes 0, and 2 ** 53 fails the conversion while 2 ** 53 -
    // 1 passes it and fails the bounds check. Offset 8 equals the buffer's length and gives an
    // empty view; 4 + 5 = 9 goes past the end.
    const Case cases[] = {
        {"new DataView(fixed)", "0+8"},
        {"new DataView(fixed, 8)", "8+0"},
        {"new DataView(fixed, 2, 3)", "2+3"},
        {"new DataView(fixed, 1.9)", "1+7"},
        {"new DataView(fixed, NaN, undefined)", "0+8"},
        {"new DataView(growable)", "0+auto"},
        {"new DataView(growable, 1, 2)", "1+2"},
        {"DataView(fixed)",
         "throws TypeError: calling a builtin DataView constructor without new is forbidden"},
        {"new DataView({})", "throws TypeError: Expected this to be ArrayBuffer"},
        {"new DataView(fixed, 9)", "throws RangeError: offset is outside the bounds of the buffer"},
        {"new DataView(fixed, 4, 5)",
         "throws RangeError: offset is outside the bounds of the buffer"},
        {"new DataView(fixed, -1)", "throws RangeError: Index is out of range"},
        {"new DataView(fixed, 2 ** 53)", "throws RangeError: Index is out of range"},
        {"new DataView(fixed, 2 ** 53 - 1)",
         "throws RangeError: offset is outside the bounds of the buffer"},
        {"new DataView(fixed, 0, -1)", "throws RangeError: Index is out of range"},
        {"new DataView(gone)", "throws TypeError: attempting to access detached ArrayBuffer"},
        {"new DataView(fixed, {valueOf() { throw 'offset'; }})", "throws offset"},
    };
    for (const Case& c : cases) EXPECT_EQ(view_of(c.source), c.expected) << c.source;
}

TEST_F(DataViews, SubclassesGetTheirPrototype) {
    // The function wrapper keeps class V local to the expression. The prototype must come from the
    // subclass being constructed, not from DataView.
    EXPECT_EQ(eval("(function() { class V extends DataView {} return Object.getPrototypeOf(new "
                   "V(fixed, 1)) === V.prototype;"
                   " })()"),
              "true");
}

TEST(StringRaw, JoinsRawStringsAndSubstitutions) {
    // A substitution goes only between two strings, so surplus ones are dropped and absent ones
    // add nothing: three strings with one substitution give "x1yz". The four backslashes shrink to
    // two in the script and to one in its string, which is then copied without being read as a
    // newline. A string works as `raw` too, one character per piece.
    testing_script::expect_cases_in_fresh_realms(
        "", {
                {"String.raw({raw: ['a\\\\n', 'b', '']}, 1, 2)", "a\\n1b2"},
                {"String.raw({raw: ['x', 'y', 'z']}, 1)", "x1yz"},
                {"String.raw({raw: ['x', 'y']}, 1, 2, 3)", "x1y"},
                {"String.raw({raw: []}, 1)", ""},
                {"String.raw({raw: {length: 2, 0: 'long text ', 1: ' end'}}, {toString() { return "
                 "'sub'; }})",
                 "long text sub end"},
                {"String.raw({raw: 'abc'}, '-', '+')", "a-b+c"},
                {"String.raw()", "throws TypeError: Argument cannot be converted into an object"},
                {"String.raw({})", "throws TypeError: Argument cannot be converted into an object"},
                {"String.raw({raw: ['a', 'b']}, {toString() { throw 'sub'; }})", "throws sub"},
                {"String.raw.length + String.raw.name", "1raw"},
            });
}

}  // namespace
}  // namespace korva
