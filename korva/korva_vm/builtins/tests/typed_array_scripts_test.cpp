// The typed-array constructors, %TypedArray% and its statics, and the
// read-only members of %TypedArray%.prototype as scripts use them. Each
// realm gets three helpers of the test's own: `resizable(length, max)`
// makes a resizable ArrayBuffer, `resize(buffer, length)` changes its
// length and `detach(buffer)` detaches it, so that the cases can change a
// buffer under a view from inside a callback or a conversion;
// `speciesCreate(exemplar, n)` and `sameTypeCopy(exemplar, n)` run the
// creation operations the producing methods share.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/tests/realm_cases.h"
#include "korva/korva_vm/builtins/typed_array_builtins.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/exotic_records.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace korva {
namespace {

using testing_script::Case;

// Looks the record up by the value's heap index alone and does not look at its tag, so the
// argument has to be an ArrayBuffer value. Cases therefore pass `a.buffer` and not the view `a`,
// whose index belongs to another kind of record. The result is a reference into the agent's heap,
// so a write through it changes the buffer that existing views see.
ArrayBufferRecord& buffer_of(Agent& agent, Value v) {
    return agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{v.heap_index()}];
}

// Builds the record by hand instead of going through a script constructor. The arguments are read
// as raw integer payloads with no conversion, so scripts pass plain integer literals, with the
// length no greater than the maximum. Setting `max_byte_length` is what separates these buffers
// from the fixed-length ones that `new Int8Array(4).buffer` yields.
JsResult<Value> make_resizable(Agent& agent, Value, std::span<Value> arguments, Value) {
    ArrayBufferRecord r;
    r.byte_length = uint32_t(argument(arguments, 0).signed_payload());
    r.max_byte_length = uint32_t(argument(arguments, 1).signed_payload());
    // A vector built from a count is zero-filled, and cases rely on that. After `resizable(4, 8)`
    // with only `a[3] = 7` written, `a.indexOf(0)` is expected to be 0.
    r.data = std::vector<uint8_t>(r.byte_length);
    return Value::heap(Tag::ArrayBuffer, create_array_buffer(agent, std::move(r)));
}

// Changes the record in place, so views made earlier observe the new length at their next bounds
// check. It dereferences `data`, so the buffer must still hold its bytes; no case resizes a buffer
// after detaching it. The new length is not compared with the maximum, which leaves that bound to
// the case.
JsResult<Value> resize(Agent& agent, Value, std::span<Value> arguments, Value) {
    ArrayBufferRecord& r = buffer_of(agent, argument(arguments, 0));
    r.byte_length = uint32_t(argument(arguments, 1).signed_payload());
    // The byte count and the storage have to move together, since views measure themselves by one
    // and read from the other. Growth adds zero bytes: a two-byte buffer holding 1,0 that is
    // resized to 3 during a `for...of` loop yields 1,0,0. Shrinking drops the tail.
    r.data->resize(r.byte_length);
    return Value::undefined();
}

// Takes the buffer itself, by heap index, like `resize`. Returning undefined lets a case call it
// inside a getter, a `valueOf` or a callback, where the case then supplies its own return value.
JsResult<Value> detach(Agent& agent, Value, std::span<Value> arguments, Value) {
    detach_array_buffer(agent, argument(arguments, 0).heap_index());
    return Value::undefined();
}

// The shared creation operations, called as the producing methods call them.
JsResult<Value> species_create(Agent& agent, Value, std::span<Value> arguments, Value) {
    // The exemplar goes through untouched, so a case steers the outcome by setting `constructor`
    // on it beforehand. The count is a raw integer payload cast to `uint32_t`, so cases pass small
    // non-negative literals.
    return typed_array_species_create(agent, argument(arguments, 0),
                                      uint32_t(argument(arguments, 1).signed_payload()));
}
// Has the same argument layout as `species_create`, so the two operations can be compared on like
// exemplars. This one is expected to follow the exemplar's element type even after its prototype
// has been set to null.
JsResult<Value> same_type_copy(Agent& agent, Value, std::span<Value> arguments, Value) {
    return typed_array_create_same_type_copy(agent, argument(arguments, 0),
                                             uint32_t(argument(arguments, 1).signed_payload()));
}

// Adds the helpers as ordinary properties of the realm's global object, so a script calls them by
// bare name. A new realm per case also keeps damage local: some cases set `Array.prototype[1]` or
// replace `Number.prototype.toLocaleString`, and neither change may reach the next case.
struct TypedArrayRealm : testing_script::FreshRealm {
    // A separate void function because gtest's ASSERT macros return from the enclosing function
    // with no value and so cannot stand in a constructor. A failed assertion leaves only this
    // call; the constructor goes on to the next helper, and scripts using the missing name then
    // fail too.
    void define(std::string_view name, BuiltinBehaviour behaviour) {
        // The reported `length` is 0 for all five helpers although they read one or two arguments.
        // No case looks at it, and the behaviours fetch their arguments by position through
        // `argument`.
        const Value f = create_builtin_function(
            agent, behaviour, {.name = name, .length = 0, .realm = realm, .prefix = {}});
        const Value g = agent.heap.realms[RealmIndex{realm}].global_object;
        ASSERT_TRUE(create_data_property_or_throw(agent, g, intrinsic_key(agent, name), f));
    }
    TypedArrayRealm() {
        define("resizable", make_resizable);
        define("resize", resize);
        define("detach", detach);
        define("speciesCreate", species_create);
        define("sameTypeCopy", same_type_copy);
    }
};

// `show` lists a typed array's elements; `log` collects what callbacks saw.
constexpr std::string_view kHelpers =
    "var show = function(a) { return Array.prototype.join.call(a, ','); };\n"
    "var seen = []; var log = function(x) { seen.push(String(x)); };\n";

// Runs each case in its own realm and compares the text that `eval` returns. That text is the
// script's final value as a string, or `throws` followed by the error, so a thrown string 'inner'
// reads `throws inner`. Error messages are compared in full, so rewording one in the engine means
// updating the cases here.
void expect_cases(std::initializer_list<Case> cases, bool collect_everywhere = false) {
    for (const Case& c : cases) {
        TypedArrayRealm realm;
        // Switched on after the realm and its helpers exist but before `eval`, so the prelude and
        // the case both run under collection while the setup does not.
        if (collect_everywhere) realm.collect_at_every_safepoint();
        // The prelude comes first in the same script, which makes `show`, `seen` and `log` plain
        // globals of the case. It also means that a 'use strict' at the start of a case would not
        // be a directive; the case that needs strict mode puts it inside a function.
        const std::string source = std::string(kHelpers) + std::string(c.source);
        EXPECT_EQ(realm.eval(source), c.expected) << c.source;
    }
}

// Covers the paths where the first argument is a length. It is converted to an integer index, so
// undefined, null and false give 0, '3' gives 3 and 1.9 is cut to 1. 2 ** 53 fails as an index
// because the largest one is 2 ** 53 - 1. 2 ** 30 is a valid index, but at 8 bytes per Float64
// element it asks for 2 ** 33 bytes and is refused at allocation.
TEST(TypedArrayScripts, ConstructorsFromLengthsAndPrimitives) {
    // The last two cases pin where the prototype comes from. A new target whose `prototype` is not
    // an object falls back to `Int8Array.prototype`, and that lookup comes before the source's
    // `length` is read, hence "prototype,length". The bound function is needed because it has no
    // `prototype` of its own; on an ordinary function that property is not configurable and could
    // not become a getter.
    expect_cases({
        {"Int8Array()",
         "throws TypeError: calling a builtin TypedArray constructor without new is forbidden"},
        {"[new Int8Array().length, new Int8Array(undefined).length, new Int8Array(null).length,"
         " new Int8Array(false).length, new Int8Array('3').length, new "
         "Int8Array(1.9).length].join()",
         "0,0,0,0,3,1"},
        {"new Int8Array(-1)", "throws RangeError: Index is out of range"},
        {"new Int8Array(Infinity)", "throws RangeError: Index is out of range"},
        {"new Int8Array(2 ** 53)", "throws RangeError: Index is out of range"},
        {"new Int8Array(Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"new Int8Array(1n)", "throws TypeError: cannot convert bigint to number"},
        {"new Float64Array(2 ** 30)", "throws RangeError: Allocation too large"},
        {"var u = new Uint16Array(3); [u.length, u.byteLength, u.byteOffset, u.buffer.constructor "
         "=== ArrayBuffer,"
         " show(u)].join()",
         "3,6,0,true,0,0,0"},
        {"[Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array, Int32Array, "
         "Uint32Array,"
         " BigInt64Array, BigUint64Array, Float32Array, Float64Array].map(function(C) {"
         " return C.name + C.length + ':' + C.BYTES_PER_ELEMENT + ':' + "
         "C.prototype.BYTES_PER_ELEMENT"
         " + (Object.getPrototypeOf(C.prototype) === Object.getPrototypeOf(Int8Array.prototype)); "
         "}).join(' ')",
         "Int8Array3:1:1true Uint8Array3:1:1true Uint8ClampedArray3:1:1true Int16Array3:2:2true"
         " Uint16Array3:2:2true Int32Array3:4:4true Uint32Array3:4:4true BigInt64Array3:8:8true"
         " BigUint64Array3:8:8true Float32Array3:4:4true Float64Array3:8:8true"},
        {"typeof Float16Array", "undefined"},
        {"var d = Object.getOwnPropertyDescriptor(Int8Array, 'BYTES_PER_ELEMENT');"
         " [d.writable, d.enumerable, d.configurable].join()",
         "false,false,false"},
        {"(function() { class A extends Uint8Array {} var a = new A(2);"
         " return (Object.getPrototypeOf(a) === A.prototype) + ':' + a.length; })()",
         "true:2"},
        {"var F = function() {}; F.prototype = 3; var t = Reflect.construct(Int8Array, [1], F);"
         " Object.getPrototypeOf(t) === Int8Array.prototype",
         "true"},
        {"var order = []; var nt = function() {}.bind();"
         " Object.defineProperty(nt, 'prototype', { get() { order.push('prototype'); } });"
         " var t = Reflect.construct(Int8Array, [{ get length() { order.push('length'); return 1; "
         "} }], nt);"
         " order.join() + ':' + (Object.getPrototypeOf(t) === Int8Array.prototype)",
         "prototype,length:true"},
    });
}

// Elements are converted, not copied as bytes, when the types differ. Uint8 wraps modulo 256, so
// 300 gives 44 and -1 gives 255. Int8 cuts -129.2 to -129 and wraps it to 127. The clamped type
// rounds ties to even, so 1.5 and 2.5 both give 2, and it pins -3 to 0 and 300 to 255. 16777217 is
// 2 ** 24 + 1, which a Float32 cannot hold, so it becomes 16777216. BigInt and number types do not
// mix.
TEST(TypedArrayScripts, ConstructorsFromTypedArrays) {
    // A source without an explicit length follows its buffer, so shrinking 4 bytes to 2 leaves a
    // valid source of 2 elements. One fixed at 4 elements no longer fits and is rejected. In the
    // `nt` case the shrink happens inside the `prototype` getter, so the source's bounds have to
    // be checked after that lookup; a check made earlier would pass and the copy would run beyond
    // the 2 remaining bytes.
    expect_cases({
        {"show(new Uint8ClampedArray(new Float64Array([1.5, 2.5, -3, 300, NaN])))", "2,2,0,255,0"},
        {"show(new Uint8Array(new Float64Array([1.5, -1, 300])))", "1,255,44"},
        {"show(new Int8Array(new Float32Array([300.7, -129.2])))", "44,127"},
        {"show(new Float32Array(new Int32Array([16777217])))", "16777216"},
        {"show(new Uint8ClampedArray(new Int16Array([300, -5])))", "255,0"},
        {"show(new BigUint64Array(new BigInt64Array([-1n])))", "18446744073709551615"},
        {"new Int16Array(new BigInt64Array(1))",
         "throws TypeError: bigint elements are incompatible with number elements"},
        {"new BigInt64Array(new Int16Array(1))",
         "throws TypeError: bigint elements are incompatible with number elements"},
        {"var s = new Int8Array([1, 2]); var t = new Int8Array(s); t[0] = 9;"
         " show(s) + '|' + show(t) + '|' + (t.buffer !== s.buffer)",
         "1,2|9,2|true"},
        {"var b = resizable(4, 8); var s = new Uint8Array(b); resize(b, 2); new "
         "Uint8Array(s).length",
         "2"},
        {"var b = resizable(4, 8); var s = new Uint8Array(b, 0, 4); resize(b, 2); new "
         "Uint8Array(s)",
         "throws TypeError: TypedArray out of bounds"},
        {"var s = new Uint8Array(2); detach(s.buffer); new Int8Array(s)",
         "throws TypeError: TypedArray out of bounds"},
        {"var b = resizable(4, 8); var s = new Uint8Array(b, 0, 4);"
         " var nt = function() {}.bind(); Object.defineProperty(nt, 'prototype', { get() { "
         "resize(b, 2); } });"
         " Reflect.construct(Uint8Array, [s], nt)",
         "throws TypeError: TypedArray out of bounds"},
        {"var b = resizable(4, 8); var t = new Int8Array(new Uint8Array(b));"
         " Object.getPrototypeOf(t.buffer) === ArrayBuffer.prototype",
         "true"},
    });
}

// Pins the order of checks as well as their results. A misaligned offset is reported before the
// length argument is converted, so `called` stays false. Detachment is tested after that
// conversion, because its `valueOf` can detach the buffer. The size messages differ by cause: 7
// bytes do not divide by 8, offset 16 in 8 bytes leaves -8, and offset 1 plus 4 elements needs 5
// bytes of 4.
TEST(TypedArrayScripts, ConstructorsOverBuffers) {
    // An offset equal to the buffer's length is allowed and gives an empty view. Over a resizable
    // buffer that view can grow later: Int32 at offset 8 of 8 bytes has 0 elements, and after a
    // resize to 16 it has (16 - 8) / 4 = 2. Offset 8 of a 4-byte buffer is already outside and
    // throws, even though the maximum is 16.
    expect_cases({
        {"new Int16Array(new Int8Array(4).buffer, 1)",
         "throws RangeError: offset is not a multiple of the element size"},
        {"var called = false; try { new Int16Array(new Int8Array(4).buffer, 1, { valueOf() { "
         "called = true; } }); }"
         " catch (e) { called + ':' + e.message }",
         "false:offset is not a multiple of the element size"},
        {"new Uint8Array(new Int8Array(4).buffer, 1).length", "3"},
        {"new Float64Array(new Int8Array(7).buffer)",
         "throws RangeError: buffer length is not a multiple of the element size"},
        {"new Float64Array(new Int8Array(8).buffer, 16)",
         "throws RangeError: new byte length is negative"},
        {"new Float64Array(new Int8Array(8).buffer, 8).length", "0"},
        {"new Int8Array(new Int8Array(4).buffer, 1, 4)",
         "throws RangeError: offset is outside the bounds of the buffer"},
        {"new Int32Array(resizable(4, 16), 8)",
         "throws RangeError: offset is outside the bounds of the buffer"},
        {"var b = resizable(8, 16); var t = new Int32Array(b, 8); var before = t.length; resize(b, "
         "16);"
         " before + ':' + t.length",
         "0:2"},
        {"var b = new Int8Array(4).buffer; new Int8Array(b, 0, { valueOf() { detach(b); return 1; "
         "} })",
         "throws TypeError: attempting to access detached ArrayBuffer"},
        {"var a = new Int8Array(4); var v = new Int8Array(a.buffer, 1, 2); v[0] = 5; show(a) + ':' "
         "+ v.byteOffset",
         "0,5,0,0:1"},
        {"new Int8Array(new Int8Array(4).buffer, -1)", "throws RangeError: Index is out of range"},
    });
}

// An object with a usable `Symbol.iterator` is iterated, and one where it is null or absent is
// read as an array-like, with missing elements taken as undefined and stored as 0 in an integer
// array. Plain arrays get no visible shortcut: holes read through `Array.prototype`, element
// getters run, an own iterator wins, and a replaced array-iterator `next` that finishes at once
// gives length 0.
TEST(TypedArrayScripts, ConstructorsFromObjects) {
    // In the `valueOf` case the values are gathered before any is converted, so writing `a[2] = 9`
    // and lengthening the array during conversion changes nothing and the result is 1,2,3. A proxy
    // around a typed array is not itself one: it yields the inherited iterator method, which then
    // rejects the proxy as receiver. A proxy around a plain object has no iterator and takes the
    // array-like path.
    expect_cases({
        {"show(new Int8Array([1, 2, 300]))", "1,2,44"},
        {"show(new Int8Array({length: 3, 0: 7, 2: '2'}))", "7,0,2"},
        {"show(new Int8Array({length: 2, 0: 1, [Symbol.iterator]: null}))", "1,0"},
        {"new Int8Array({[Symbol.iterator]: 1})", "throws TypeError: not a function"},
        {"new Int8Array({[Symbol.iterator]() { return 1; }})",
         "throws TypeError: Iterator is not an object"},
        {"var read = false; new Int8Array({[Symbol.iterator]() { return { get value() { read = "
         "true; }, next: 42 }; }})",
         "throws TypeError: not a function"},
        {"show(new Int16Array(new Set([3, 4])))", "3,4"},
        {"show(new Int8Array([1, , 3])) + '|' + show(Int8Array.from([1, , 3]))", "1,0,3|1,0,3"},
        {"Array.prototype[1] = 9; show(new Int8Array([1, , 3])) + '|' + show(Int8Array.from([1, , "
         "3]))",
         "1,9,3|1,9,3"},
        {"var a = [1, 2]; Object.defineProperty(a, 1, { get() { return 7; } }); show(new "
         "Int8Array(a))",
         "1,7"},
        {"var a = [1, { valueOf() { a[2] = 9; a.length = 5; return 2; } }, 3]; show(new "
         "Int8Array(a))",
         "1,2,3"},
        {"var a = [1, 2]; a[Symbol.iterator] = function*() { yield 5; }; show(new Int8Array(a))",
         "5"},
        {"var a = [1, 2]; Object.getPrototypeOf([][Symbol.iterator]()).next = function() { return "
         "{ done: true }; };"
         " new Int8Array(a).length + ':' + Int8Array.from(a).length",
         "0:0"},
        {"new Uint8Array({length: 2 ** 40})", "throws RangeError: Allocation too large"},
        {"new Int8Array(new DataView(new ArrayBuffer(4))).length", "0"},
        {"new Uint8Array(new Proxy(new Uint8Array([1, 2]), {}))",
         "throws TypeError: Expected this to be TypedArray"},
        {"new Uint8Array(new Proxy({length: 2, 1: 3}, {})).join()", "0,3"},
        {"new BigInt64Array([1])", "throws TypeError: Cannot convert Number to BigInt"},
        {"show(new BigInt64Array(['5', true]))", "5,1"},
        {"var t = new Int8Array([1, { valueOf() { throw 'inner'; } }])", "throws inner"},
    });
}

// `of` and `from` build their result through the receiver, then require a typed array with room
// for the elements. A constructor returning 1 element for 2 values throws, while one returning 3
// is accepted and keeps its last 0. With a map function, `from` passes value and index and uses
// the third argument as `this`: 1 * 10 + 0 + 0.5 is 10.5, stored as 10, and 2 * 10 + 1 + 0.5 is
// stored as 21.
TEST(TypedArrayScripts, AbstractConstructorAndStatics) {
    // The last case proves that `from` drains the iterator before it constructs anything, since
    // the length must be known first. `next` reports done once `steps` exceeds 2, so two values
    // and the final call make 3, and the subclass constructor sees 3. Undefined values show the
    // element type's conversion: 0 in an Int8Array but NaN in a Float32Array.
    expect_cases({
        {"var TA = Object.getPrototypeOf(Int8Array); TA()",
         "throws TypeError: Abstract class TypedArray not directly constructable"},
        {"var TA = Object.getPrototypeOf(Int8Array); new TA()",
         "throws TypeError: Abstract class TypedArray not directly constructable"},
        {"var TA = Object.getPrototypeOf(Int8Array); TA.name + TA.length + ':' + "
         "(TA[Symbol.species] === TA)"
         " + ':' + (TA.prototype.constructor === TA)",
         "TypedArray0:true:true"},
        {"show(Uint8Array.of(1, 2, 300)) + '|' + Uint8Array.of().length",
         "1,2,44|"
         "0"},
        {"Uint8Array.of.call({}, 1)", "throws TypeError: Not a constructor"},
        {"Int8Array.of(1n)", "throws TypeError: cannot convert bigint to number"},
        {"BigInt64Array.of(1)", "throws TypeError: Cannot convert Number to BigInt"},
        {"Uint8Array.of.call(Array, 1)", "throws TypeError: Expected this to be TypedArray"},
        {"Uint8Array.of.call(function() { return new Uint8Array(1); }, 1, 2)",
         "throws TypeError: TypedArray out of bounds"},
        {"show(Uint8Array.of.call(function() { return new Uint8Array(3); }, 1, 2))", "1,2,0"},
        {"Int8Array.from.call(() => 0, [])", "throws TypeError: Not a constructor"},
        {"Int8Array.from([], null)",
         "throws TypeError: The map function of Array.from is not callable"},
        {"Int8Array.from(undefined)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"show(Int8Array.from({length: 3}))", "0,0,0"},
        {"show(Float32Array.from({length: 2}))", "NaN,NaN"},
        {"show(Int8Array.from([1, 2], function(x, i) { return x * 10 + i + this.k; }, {k: 0.5}))",
         "10,21"},
        {"Int8Array.from({[Symbol.iterator]() { return {next: 1}; }})",
         "throws TypeError: not a function"},
        {"var steps = 0; var it = {[Symbol.iterator]() { return this; },"
         " next() { steps++; return {done: steps > 2, value: steps}; }};"
         " (function() { var made; class C extends Int8Array { constructor(n) { made = steps; "
         "super(n); } }"
         " C.from(it); return made; })()",
         "3"},
    });
}

// A species constructor may return another element type and more room than requested (n + 2 gives
// 4), but not fewer elements, nor BigInt elements for a number exemplar. A `constructor` or
// species of the wrong kind is an error; there is no silent fallback to the default.
TEST(TypedArrayScripts, SpeciesAndSameTypeCopies) {
    // The same-type copies take what the exemplar can supply and leave the rest zero. Ten bytes
    // hold two whole Float32 elements, so a copy of 3 reads 1.5,2,0, and a detached exemplar gives
    // all zeros instead of throwing. Copying starts at the view's offset and not at the buffer's
    // start: the view at byte 2 of 1,2,3 yields 2.
    expect_cases({
        {"var TA = Object.getPrototypeOf(Int8Array); Object.getOwnPropertyDescriptor(TA, "
         "Symbol.species).get.name",
         "get [Symbol.species]"},
        {"var t = speciesCreate(new Float64Array(1), 3); (t instanceof Float64Array) + ':' + "
         "t.length",
         "true:3"},
        {"var e = new Float64Array(1); e.constructor = { [Symbol.species]: function() { return new "
         "BigInt64Array(4); } };"
         " speciesCreate(e, 2)",
         "throws TypeError: TypedArray species did not match exemplar"},
        {"var e = new Int8Array(1); e.constructor = { [Symbol.species]: function(n) { return new "
         "Uint8Array(n + 2); } };"
         " speciesCreate(e, 2).length",
         "4"},
        {"var e = new Int8Array(1); e.constructor = { [Symbol.species]: function(n) { return new "
         "Uint8Array(1); } };"
         " speciesCreate(e, 2)",
         "throws TypeError: TypedArray out of bounds"},
        {"var e = new Int8Array(1); e.constructor = 1; speciesCreate(e, 2)",
         "throws TypeError: constructor property value is not an object"},
        {"var e = new Int8Array(1); e.constructor = { [Symbol.species]: {} }; speciesCreate(e, 2)",
         "throws TypeError: species constructor is not a constructor"},
        {"var e = new Int8Array(1); e.constructor = { [Symbol.species]: function() { return []; } "
         "}; speciesCreate(e, 0)",
         "throws TypeError: Expected this to be TypedArray"},
        {"var b = resizable(10, 16); var f = new Float32Array(b); f[0] = 1.5; f[1] = 2; resize(b, "
         "10);"
         " show(sameTypeCopy(f, 3))",
         "1.5,2,0"},
        {"var a = new Int8Array([1, 2]); detach(a.buffer); show(sameTypeCopy(a, 3))", "0,0,0"},
        {"var a = new Uint8ClampedArray([9]); Object.setPrototypeOf(a, null); var c = "
         "sameTypeCopy(a, 1);"
         " (Object.getPrototypeOf(c) === Uint8ClampedArray.prototype) + ':' + show(c)",
         "true:9"},
        {"var a = new Int16Array([1, 2, 3]); var v = new Int16Array(a.buffer, 2, 2); "
         "show(sameTypeCopy(v, 1))",
         "2"},
    });
}

// The name list is compared in order, so a method added to the prototype has to be added here at
// its place. `Symbol.iterator` holds the same function as `values` but is a property of its own,
// which is why spreading still works after `delete P.values`. Optional arguments do not count
// towards `length`, so `lastIndexOf` reports 1.
TEST(TypedArrayScripts, PrototypeObject) {
    expect_cases({
        {"var P = Object.getPrototypeOf(Int8Array.prototype); Object.getOwnPropertyNames(P).join()",
         "at,buffer,byteLength,byteOffset,constructor,copyWithin,entries,every,fill,filter,find,"
         "findIndex,findLast,"
         "findLastIndex,forEach,includes,indexOf,join,keys,lastIndexOf,length,map,reduce,"
         "reduceRight,reverse,set,"
         "slice,some,sort,subarray,toLocaleString,toReversed,toSorted,toString,values,with"},
        {"var P = Object.getPrototypeOf(Int8Array.prototype); "
         "Object.getOwnPropertySymbols(P).map(String).join()",
         "Symbol(Symbol.toStringTag),Symbol(Symbol.iterator)"},
        {"var P = Object.getPrototypeOf(Int8Array.prototype); var d = "
         "Object.getOwnPropertyDescriptor(P, 'length');"
         " d.get.name + d.get.length + ':' + d.set + d.enumerable + d.configurable",
         "get length0:undefinedfalsetrue"},
        {"var P = Object.getPrototypeOf(Int8Array.prototype);"
         " [P[Symbol.iterator] === P.values, P.toString === Array.prototype.toString].join()",
         "true,true"},
        {"var P = Object.getPrototypeOf(Int8Array.prototype); delete P.values; [...new "
         "Int8Array([4, 5])].join()",
         "4,5"},
        {"Object.getOwnPropertyNames(Int8Array.prototype).join()", "BYTES_PER_ELEMENT,constructor"},
        {"var P = Object.getPrototypeOf(Int8Array.prototype); ['at', 'every', 'join', 'entries', "
         "'toLocaleString',"
         " 'lastIndexOf'].map(function(k) { return P[k].length; }).join()",
         "1,1,1,0,0,1"},
        {"Object.getPrototypeOf(Int8Array.prototype).at.call(new Int8Array(1), 0)", "0"},
    });
}

// Accessors are computed from the buffer's current size. Uint16 at offset 2 of 9 bytes has 3 whole
// elements, hence byteLength 6; at 1 byte the offset is outside and all three read 0. An Int32
// view of 4 elements at offset 8 needs 24 bytes, so 23 empties it. `Symbol.toStringTag` differs
// from the others: a wrong receiver gives undefined, joined as an empty string, where `buffer` and
// `byteLength` throw.
TEST(TypedArrayScripts, Accessors) {
    expect_cases({
        {"var b = resizable(9, 16); var u = new Uint16Array(b, 2); var before = u.byteLength + ':' "
         "+ u.byteOffset;"
         " resize(b, 1); before + '|' + u.byteLength + ':' + u.byteOffset + ':' + u.length",
         "6:2|0:0:0"},
        {"var b = resizable(7, 16); var u = new Uint16Array(b, 2); var n = u.length; resize(b, 3);"
         " n + ':' + u.length + ':' + u.at",
         "2:0:function at() { [ native code ] }"},
        {"var b = resizable(32, 32); var v = new Int32Array(b, 8, 4); resize(b, 23); v.length + "
         "':' + v.byteLength",
         "0:0"},
        {"var u = new Uint8Array(4); var b = u.buffer; detach(b); [u.byteLength, u.byteOffset, "
         "u.length,"
         " u.buffer === b, u[Symbol.toStringTag]].join()",
         "0,0,0,true,Uint8Array"},
        {"var P = Object.getPrototypeOf(Int8Array.prototype); var g = "
         "Object.getOwnPropertyDescriptor(P,"
         " Symbol.toStringTag).get; [g.call({}), g.call(1), g.call(new Proxy(new Int8Array(1), "
         "{})),"
         " g.call(new BigUint64Array(1))].join()",
         ",,,BigUint64Array"},
        {"Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Int8Array.prototype), "
         "'byteLength').get.call({})",
         "throws TypeError: Expected this to be TypedArray"},
        {"Object.getOwnPropertyDescriptor(Object.getPrototypeOf(Int8Array.prototype), "
         "'buffer').get.call([])",
         "throws TypeError: Expected this to be TypedArray"},
    });
}

// The index is cut to an integer and a negative one counts from the end: -0.5 becomes 0, and -4 on
// 3 elements lands at -1 and gives undefined. 2 ** 32 has to give undefined as well; an index
// narrowed to 32 bits would become 0 and return 1. The array is validated before the index is
// converted, and the element is looked up afterwards, so a detach inside `valueOf` gives undefined
// and not an error.
TEST(TypedArrayScripts, AtAndIterators) {
    // Iterators check the array when they are created and again at `next`, so detaching between
    // the two throws. The length is also read afresh at each step, which is why growing the buffer
    // to 3 bytes after the first element adds a third one to the loop.
    expect_cases({
        {"var a = new Int8Array([1, 2, 3]); [a.at(-1), a.at(3), a.at(-4), a.at(), a.at(NaN), "
         "a.at(1.9), a.at(-0.5),"
         " a.at('2'), a.at(Infinity), a.at(-Infinity), a.at(2 ** 32)].map(String).join()",
         "3,undefined,undefined,1,1,2,1,3,undefined,undefined,undefined"},
        {"new BigInt64Array([5n]).at(0) === 5n", "true"},
        {"new Float32Array([0.1]).at(0)", "0.10000000149011612"},
        {"var a = new Int8Array(2); a.at({ valueOf() { detach(a.buffer); return 0; } })",
         "undefined"},
        {"var b = resizable(4, 8); var a = new Uint8Array(b); a.at({ valueOf() { resize(b, 1); "
         "return 2; } })",
         "undefined"},
        {"var a = new Int8Array(2); var called = false; detach(a.buffer);"
         " try { a.at({ valueOf() { called = true; } }); } catch (e) { called + ':' + e.message }",
         "false:TypedArray out of bounds"},
        {"new Int8Array(1).at(1n)", "throws TypeError: cannot convert bigint to number"},
        {"new Int8Array(1).at(Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"var f = new Float64Array([1.5, 2]); [...f.keys()].join() + '|' + "
         "[...f.entries()].join('|')",
         "0,1|0,1.5|1,2"},
        {"var a = new Int8Array(1); detach(a.buffer); a.entries()",
         "throws TypeError: TypedArray out of bounds"},
        {"var a = new Int8Array(1); var it = a.values(); detach(a.buffer); it.next()",
         "throws TypeError: TypedArray out of bounds"},
        {"var b = resizable(2, 8); var a = new Uint8Array(b); a[0] = 1; var out = [];"
         " for (var x of a) { out.push(x); if (out.length === 1) resize(b, 3); } out.join()",
         "1,0,0"},
        {"Object.getPrototypeOf(new Int8Array(1).keys()) === Object.getPrototypeOf([].keys())",
         "true"},
    });
}

// The needle is compared as it stands and not converted to the element type: 1.5 must not match 1,
// -1n must not match 2 ** 64 - 1, and the double 0.1 is not found among Float32 values. `includes`
// finds NaN where `indexOf` does not. For `lastIndexOf`, an explicit undefined start becomes 0, so
// only index 0 is examined, while leaving it out starts at the end.
TEST(TypedArrayScripts, Search) {
    // The length is taken before the start index is converted, and an empty array returns without
    // converting it. If that conversion detaches or shrinks the buffer, the lost positions still
    // count for `includes`, which reads them as undefined, but `indexOf` and `lastIndexOf` skip
    // them. So `includes(undefined)` is true where `indexOf(0)` is -1, and a backward search from
    // 3 in a buffer cut to 2 still finds the 7 at index 1.
    expect_cases({
        {"var a = new Uint8Array([1, 255, 0]); [a.indexOf(255), a.indexOf(1.5), a.indexOf('1'), "
         "a.indexOf(-0),"
         " a.includes(-0), a.includes('1')].join()",
         "1,-1,-1,2,true,false"},
        {"var a = new Int8Array([1, 2, 1]); [a.indexOf(1, 1), a.indexOf(1, -1), a.indexOf(1, -10),"
         " a.indexOf(1, Infinity), a.lastIndexOf(1), a.lastIndexOf(1, 1), a.lastIndexOf(1, -2), "
         "a.lastIndexOf(1, -4),"
         " a.lastIndexOf(1, undefined), a.lastIndexOf(2, 10), a.includes(2, 2), a.includes(1, "
         "-1)].join()",
         "2,2,0,-1,2,0,0,-1,0,1,false,true"},
        {"var f = new Float64Array([NaN, -0]); [f.indexOf(NaN), f.includes(NaN), f.indexOf(0), "
         "f.lastIndexOf(-0)].join()",
         "-1,true,1,1"},
        {"var f = new Float32Array([0.1, 0.5]); [f.indexOf(0.1), f.indexOf(Math.fround(0.1)), "
         "f.includes(0.1),"
         " f.indexOf(0.5)].join()",
         "-1,0,false,1"},
        {"var b = new BigInt64Array([1n, -1n]); [b.indexOf(1), b.indexOf(1n), b.includes(1), "
         "b.lastIndexOf(-1n)].join()",
         "-1,0,false,1"},
        {"var b = new BigUint64Array([2n ** 64n - 1n]); [b.indexOf(-1n), b.indexOf(2n ** 64n - 1n),"
         " b.includes(18446744073709551615n)].join()",
         "-1,0,true"},
        {"var a = new Uint32Array([4294967295]); a.indexOf(4294967295) + ':' + a.indexOf(-1)",
         "0:-1"},
        {"var called = false; var from = { valueOf() { called = true; return 0; } }; var e = new "
         "Int8Array(0);"
         " [e.includes(0, from), e.indexOf(0, from), e.lastIndexOf(0, from), called].join()",
         "false,-1,-1,false"},
        {"var a = new Int8Array(2); var from = { valueOf() { detach(a.buffer); return 0; } };"
         " a.includes(undefined, from)",
         "true"},
        {"var a = new Int8Array(2); a.includes(0, { valueOf() { detach(a.buffer); return 0; } })",
         "false"},
        {"var a = new Int8Array(2); a.indexOf(0, { valueOf() { detach(a.buffer); return 0; } })",
         "-1"},
        {"var a = new Int8Array(2); a.lastIndexOf(0, { valueOf() { detach(a.buffer); return 0; } "
         "})",
         "-1"},
        {"var b = resizable(4, 8); var a = new Uint8Array(b); a[3] = 7;"
         " [a.indexOf(7, { valueOf() { resize(b, 2); return 0; } }), a.indexOf(0)].join()",
         "-1,0"},
        {"var b = resizable(4, 8); var a = new Uint8Array(b); a[3] = 7; a[1] = 7;"
         " a.lastIndexOf(7, { valueOf() { resize(b, 2); return 3; } })",
         "1"},
        {"var b = resizable(4, 8); var a = new Uint8Array(b); a.includes(undefined, { valueOf() { "
         "resize(b, 2); return 0; } })",
         "true"},
        {"var a = new Int8Array(1); detach(a.buffer); a.includes(0)",
         "throws TypeError: TypedArray out of bounds"},
        {"new Int8Array(1).indexOf(0, Symbol())",
         "throws TypeError: cannot convert symbol to number"},
        {"new Int8Array(1).includes(0, 1n)", "throws TypeError: cannot convert bigint to number"},
        {"new Int8Array(1).lastIndexOf(0n) + ':' + new Int8Array(0).lastIndexOf(0, Symbol())",
         "-1:-1"},
        {"Object.getPrototypeOf(Int8Array.prototype).indexOf.call([1], 1)",
         "throws TypeError: Expected this to be TypedArray"},
    });
}

// The number of visits is fixed when the method starts, while each element is read at its turn.
// Growing 4 bytes to 8 still gives 4 calls, and shrinking to 2 gives 0,0,undefined,undefined. The
// callback is checked even when the array is empty, but after the receiver. The wording of that
// error varies by method, so a shared check would have to keep all three messages.
TEST(TypedArrayScripts, PredicatesAndVisits) {
    // `find` returns undefined both for no match and for a matched undefined, so the `findIndex`
    // case with the same callback tells them apart. The buffer is detached during the call for
    // index 1, index 2 then reads undefined and matches, and the answer is 2. The backward
    // searches start at the end: `findLast` stops at 4 after one call.
    expect_cases({
        {"var e = new Int8Array(0); [e.every(log), e.some(log), e.forEach(log), e.find(log), "
         "e.findLast(log),"
         " e.findIndex(log), e.findLastIndex(log), seen.length].map(String).join()",
         "true,false,undefined,undefined,undefined,-1,-1,0"},
        {"new Int8Array(0).every(1)", "throws TypeError: Callback is not callable"},
        {"new Int8Array(0).forEach({})", "throws TypeError: Callback is not callable"},
        {"new Int8Array(0).some(null)", "throws TypeError: not a function"},
        {"new Int8Array(0).find()", "throws TypeError: Predicate is not a function"},
        {"new Int8Array([1, 2]).findLastIndex(new Proxy(function(x) { return x === 1; }, {}))",
         "0"},
        {"new Int8Array(1).some(new Proxy(function() { return true; }, {}))", "true"},
        {"new Int8Array(0).findLastIndex(new Proxy({}, {}))",
         "throws TypeError: Predicate is not a function"},
        {"Object.getPrototypeOf(Int8Array.prototype).every.call([], 1)",
         "throws TypeError: Expected this to be TypedArray"},
        {"var n = 0; var r = new Int8Array([1, 2, 0, 4]).every(function(x) { n++; return x; }); r "
         "+ ':' + n",
         "false:3"},
        {"var n = 0; var r = new Int8Array([1, 2]).some(function() { n++; return 'x'; }); r + ':' "
         "+ n",
         "true:1"},
        {"var a = new Int8Array([7]); var t = {}; var ok;"
         " a.forEach(function(v, k, o) { ok = v === 7 && k === 0 && o === a && this === t; }, t); "
         "ok",
         "true"},
        {"var self = 0; new Int8Array(1).forEach(function() { 'use strict'; self = this; }); "
         "String(self)",
         "undefined"},
        {"var a = new Int8Array([1, 2, 3, 4]); a.forEach(function(v, k) { log(v); if (k === 1) "
         "detach(a.buffer); });"
         " seen.join()",
         "1,2,undefined,undefined"},
        {"var a = new Int8Array([1, 2, 3]); var r = a.find(function(v, k) { if (k === 1) "
         "detach(a.buffer);"
         " return v === undefined; }); String(r)",
         "undefined"},
        {"var a = new Int8Array([1, 2, 3]); a.findIndex(function(v, k) { if (k === 1) "
         "detach(a.buffer);"
         " return v === undefined; })",
         "2"},
        {"var b = resizable(4, 8); var a = new Uint8Array(b); a.forEach(function(v, k) { log(v); "
         "if (k === 0) resize(b, 8); });"
         " seen.length",
         "4"},
        {"var b = resizable(4, 8); var a = new Uint8Array(b); a.forEach(function(v, k) { log(v); "
         "if (k === 0) resize(b, 2); });"
         " seen.join()",
         "0,0,undefined,undefined"},
        {"var n = 0; var a = new Int8Array([1, 2, 3, 4]); var r = a.findLast(function(x) { n++; "
         "return x % 2 === 0; });"
         " r + ':' + n + ':' + a.findLastIndex(function(x) { return x % 2 === 0; })",
         "4:1:3"},
        {"var a = new BigInt64Array([3n]); var t; a.forEach(function(v) { t = typeof v; }); t",
         "bigint"},
        {"var r; new Float32Array([0.1]).forEach(function(v) { r = v; }); r",
         "0.10000000149011612"},
        {"var n = 0; new Int8Array([1, 2]).every(function() { n++; throw 'stop'; })",
         "throws stop"},
    });
}

// `join` fixes the length, converts the separator and then reads the elements. Elements lost
// during that conversion become empty strings but keep their separators: 3 elements give "--"
// after a detach, and 1,2,3,4 cut to 2 bytes gives "1-2--". The separator is converted even for an
// empty array, and null becomes the text "null" while undefined means a comma.
TEST(TypedArrayScripts, JoinAndToLocaleString) {
    // In the last case three empty elements are joined by two copies of a low surrogate followed
    // by a high one. The high half ending the first copy meets the low half starting the second,
    // so index 1 must read as the single code point 0x10000 while the length stays at 4. Appending
    // pieces separately, without pairing halves across the seam, would break this.
    expect_cases({
        {"var a = new Uint8Array([1, 2, 3]); [a.join(), a.join(undefined), a.join(''), "
         "a.join(null)].join('|')",
         "1,2,3|1,2,3|123|1null2null3"},
        {"var n = 0; var r = new Uint8Array(0).join({ toString() { n++; return '-'; } }); r + ':' "
         "+ n",
         ":1"},
        {"new Uint8Array(0).toLocaleString()", ""},
        {"var a = new Uint8Array(3); a.join({ toString() { detach(a.buffer); return '-'; } })",
         "--"},
        {"var b = resizable(4, 8); var a = new Uint8Array(b); a[0] = 1; a[1] = 2; a[2] = 3; a[3] = "
         "4;"
         " a.join({ toString() { resize(b, 2); return '-'; } })",
         "1-2--"},
        {"new BigInt64Array([-5n, 7n]).join()", "-5,7"},
        {"new Float64Array([-0, NaN, Infinity, -Infinity, 1.5e300]).join()",
         "0,NaN,Infinity,-Infinity,1.5e+300"},
        {"new Float32Array([0.1]).join()", "0.10000000149011612"},
        {"new Uint8Array([1]).join(Symbol())", "throws TypeError: Cannot turn Symbol into string"},
        {"new Uint8Array([1, 2]).toLocaleString()", "1, 2"},
        {"var old = Number.prototype.toLocaleString; Number.prototype.toLocaleString = function() {"
         " return '<' + old.call(this) + ':' + typeof this + '>'; }; new Int8Array([1, "
         "2]).toLocaleString()",
         "<1:object>, <2:object>"},
        {"var a = new Int8Array([1, 2, 3]); Number.prototype.toLocaleString = function() { "
         "detach(a.buffer);"
         " return 'x'; }; a.toLocaleString()",
         "x, , "},
        {"BigInt.prototype.toLocaleString = function() { return 'b' + this; }; new "
         "BigUint64Array([1n]).toLocaleString()",
         "b1"},
        {"Number.prototype.toLocaleString = 1; new Int8Array(1).toLocaleString()",
         "throws TypeError: not a function"},
        {"var a = new Int8Array(1); detach(a.buffer); a.join()",
         "throws TypeError: TypedArray out of bounds"},
        {"var a = new Int8Array(3); var r = a.join({ toString() { detach(a.buffer); return "
         "'\\uDC00\\uD800'; } });"
         " r.length + ':' + r.codePointAt(1).toString(16)",
         "4:10000"},
    });
}

// Builds its realm directly because `expect_cases` wants one exact text, and here either of two
// refusals is acceptable.
TEST(TypedArrayScripts, JoinPastTheStringLimit) {
    // 2^24 elements with a 64-byte separator pass 2^30 bytes: the limit or
    // the heap guard answers, never a stop.
    TypedArrayRealm realm;
    // The 2^24 - 1 separators come to 1073741760 bytes, 64 short of 2^30, and the 2^24 digits "0"
    // carry the total past it.
    const std::string r = realm.eval("new Uint8Array(2 ** 24).join('x'.repeat(64))");
    // `rfind` with position 0 can match only at the start, so this tests a prefix without scanning
    // the string. The error's message is left open, and the whole result is printed on failure.
    EXPECT_EQ(r.rfind("throws RangeError", 0), 0u) << r;
}

// Picks cases in which values on the heap must survive script calls: objects awaiting `valueOf`,
// values gathered from a Set, BigInt elements joined with a converted separator, and a subclass
// instance filled from an array-like. A value that native code holds without rooting could be
// collected during such a call.
TEST(TypedArrayScripts, CasesUnderCollectionAtEverySafepoint) {
    // The trailing `true` turns collection on for the whole list. The expected results are those
    // of an ordinary run, for example `at` with -1 on 3 elements reads index 2 and gives 3, so a
    // difference here that vanishes without the flag points to a lost or moved reference.
    expect_cases(
        {
            {"show(new Int16Array([1, 2, 3].map(function(x) { return { valueOf() { return x * 2; } "
             "}; })))",
             "2,4,6"},
            {"show(Float64Array.from(new Set([1.5, 2.5]), function(x) { return x * 2; }))", "3,5"},
            {"var r = []; new Float64Array([1.25, 2.5]).forEach(function(v, k) { r.push(v + k); "
             "}); r.join()",
             "1.25,3.5"},
            {"new BigInt64Array([2n ** 60n, -3n]).join({ toString() { return ';'; } })",
             "1152921504606846976;-3"},
            {"new Float64Array([1.5, 2.5]).find(function(v) { return v > 2; })", "2.5"},
            {"(function() { class A extends Int8Array {} var a = new A({ length: 2, 0: 5 });"
             " return show(a) + (a instanceof A); })()",
             "5,0true"},
            {"new Int8Array([1, 2, 3]).at({ valueOf() { return -1; } })", "3"},
            {"Uint8Array.of(1, { valueOf() { return 2; } }, 3).toLocaleString()", "1, 2, 3"},
        },
        true);
}

}  // namespace
}  // namespace korva
