// ArrayBuffer and DataView as scripts use them: construction, resizing and
// slicing, detached buffers, and the views that follow a buffer's length.
#include <gtest/gtest.h>

#include "korva/korva_vm/builtins/tests/realm_cases.h"
#include "korva/korva_vm/object/typed_arrays.h"

namespace korva {
namespace {

using testing_script::Case;

// `bytes(b)`: a buffer's bytes as digits; `put(b, [..])`: writes the first
// bytes of a buffer.
constexpr std::string_view kBytes =
    "var bytes = function(b) { var v = new DataView(b), s = ''; for (var i = 0; i < v.byteLength; "
    "i++)"
    " s += v.getUint8(i); return s; };\n"
    "var put = function(b, xs) { var v = new DataView(b); xs.forEach((x, i) => v.setUint8(i, x)); "
    "return b; };\n";

// The state of a buffer as one text: byteLength, maxByteLength, resizable
// and detached.
constexpr std::string_view kDescribe =
    "var d = function(b) { return [b.byteLength, b.maxByteLength, b.resizable, b.detached].join(); "
    "};\n";

// `detach(b)`: detaches buffer b as a host can (scripts cannot: transfer is
// not offered).
JsResult<Value> detach(Agent& agent, Value, std::span<Value> arguments, Value) {
    // Scripts call this with whatever they like, so a missing argument or a value that is not an
    // ArrayBuffer is ignored and no error is thrown. The emptiness test has to come first because
    // arguments[0] is read straight after it, and the tag test has to come before heap_index(),
    // whose result is passed on as the index of a buffer.
    if (arguments.empty() || arguments[0].tag() != Tag::ArrayBuffer) return Value::undefined();
    // The buffer object itself stays where it is, so script variables and views that refer to it
    // see the change at once. For a buffer made with length 4 and maxByteLength 8, d(b) then gives
    // "0,0,true,true": both lengths drop to 0 and resizable stays true.
    detach_array_buffer(agent, arguments[0].heap_index());
    return Value::undefined();
}

// Evaluates each case as one script, made of the helpers d, bytes and put followed by the case's
// own text, and compares the completion value, or "throws " plus the error, with the expected
// text. With collect_everywhere set, the same script runs with a collection at every safepoint, so
// a case can be checked for values that do not survive one.
void expect_cases(std::initializer_list<Case> cases, bool collect_everywhere = false) {
    for (const Case& c : cases) {
        // The realm is made inside the loop, so a case may detach buffers, declare globals or
        // replace a species constructor without the next case seeing it.
        testing_script::FreshRealm realm;
        testing_script::define_global_function(realm, "detach", detach);
        // This comes after the native has been defined and before the script is evaluated, so the
        // helper functions and their calls run under the forced collections as well.
        if (collect_everywhere) realm.collect_at_every_safepoint();
        // The case comes last in the joined text because the script's last expression is what eval
        // reports. The helper texts end in a newline, which keeps the case's first statement apart
        // from them.
        EXPECT_EQ(realm.eval(std::string(kDescribe) + std::string(kBytes) + std::string(c.source)),
                  c.expected)
            << c.source;
    }
}

// The cases of a table, each after `prelude` (a fixture of its own).
template <size_t N>
void expect_cases_after(std::string_view prelude, const Case (&cases)[N]) {
    for (const Case& c : cases) {
        // The joined text is a named local, so its characters outlive the call below, which reads
        // them through the Case built from it.
        const std::string source = std::string(prelude) + std::string(c.source);
        // Passing a list of one case gives every row its own realm and runs the prelude again, so
        // the fixture object a row starts with is untouched by the rows before it. Forced
        // collection stays off here, as the default argument says.
        expect_cases({{source, c.expected}});
    }
}

// A length is truncated to an integer before its range is checked, so -0.5 becomes 0 and is
// accepted, 1.9 becomes 1, and -1 and 2 ** 53 are refused. What makes a buffer resizable is a
// maxByteLength that is not undefined: {maxByteLength: 0} gives "0,0,true,false", whereas 5, {}
// and an explicit undefined give fixed buffers. A call without new is refused before its argument
// is converted, which is why ArrayBuffer(Symbol()) reports the missing new and not the symbol.
TEST(ArrayBufferScripts, Construction) {
    expect_cases({
        {"d(new ArrayBuffer())", "0,0,false,false"},
        {"d(new ArrayBuffer(undefined))", "0,0,false,false"},
        {"d(new ArrayBuffer(-0.5))", "0,0,false,false"},
        {"d(new ArrayBuffer(1.9))", "1,1,false,false"},
        {"d(new ArrayBuffer('3'))", "3,3,false,false"},
        {"d(new ArrayBuffer(8, undefined))", "8,8,false,false"},
        {"d(new ArrayBuffer(8, 5))", "8,8,false,false"},
        {"d(new ArrayBuffer(8, {}))", "8,8,false,false"},
        {"d(new ArrayBuffer(8, {maxByteLength: undefined}))", "8,8,false,false"},
        {"d(new ArrayBuffer(4, {maxByteLength: 4}))", "4,4,true,false"},
        {"d(new ArrayBuffer(0, {maxByteLength: 16}))", "0,16,true,false"},
        {"d(new ArrayBuffer(0, {maxByteLength: 0}))", "0,0,true,false"},
        {"new ArrayBuffer(8, {maxByteLength: 4})",
         "throws RangeError: Byte length is over maximumm byte length"},
        {"new ArrayBuffer(-1)", "throws RangeError: Index is out of range"},
        {"new ArrayBuffer(2 ** 53)", "throws RangeError: Index is out of range"},
        {"new ArrayBuffer(0, {maxByteLength: -1})", "throws RangeError: Index is out of range"},
        {"new ArrayBuffer(2 ** 32)", "throws RangeError: Allocation too large"},
        {"new ArrayBuffer(2 ** 31)", "throws RangeError: Failed to allocate ArrayBuffer"},
        {"new ArrayBuffer(0, {maxByteLength: 2 ** 32})", "throws RangeError: Allocation too large"},
        {"ArrayBuffer(8)", "throws TypeError: Constructor ArrayBuffer requires 'new'"},
        {"ArrayBuffer(Symbol())", "throws TypeError: Constructor ArrayBuffer requires 'new'"},
        {"new ArrayBuffer(Symbol())", "throws TypeError: cannot convert symbol to number"},
    });
}

// These rows pin the order of the steps that a script can observe. The targets are bound functions
// because those have no own "prototype" property, so a getter can be defined under that name; the
// one on an ordinary function is not configurable and could not be turned into a getter. In the
// second row 8 exceeds 4, so the RangeError arrives while read is still false. With a valid length
// the getter does run, and its 'proto' is what escapes.
TEST(ArrayBufferScripts, ConstructionOrder) {
    expect_cases({
        // The length, then the option's getter, then the option's valueOf.
        {"var log = []; new ArrayBuffer({valueOf() { log.push('length'); return 1; }},"
         " {get maxByteLength() { log.push('get'); return {valueOf() { log.push('max'); return 2; "
         "}}; }});"
         " log.join()",
         "length,get,max"},
        // The length check comes before the new target's "prototype".
        {"var read = false; var target = function() {}.bind();"
         "Object.defineProperty(target, 'prototype', {get() { read = true; throw 'proto'; }});"
         "try { Reflect.construct(ArrayBuffer, [8, {maxByteLength: 4}], target); } catch (e) { "
         "String(e) + read }",
         "RangeError: Byte length is over maximumm byte length"
         "false"},
        {"var target = function() {}.bind();"
         "Object.defineProperty(target, 'prototype', {get() { throw 'proto'; }});"
         "Reflect.construct(ArrayBuffer, [8], target)",
         "throws proto"},
        {"var B = class extends ArrayBuffer {}; var b = new B(3); (b instanceof B) + ':' + "
         "b.byteLength",
         "true:3"},
        {"var p = {}; var f = function() {}; f.prototype = p;"
         "Object.getPrototypeOf(Reflect.construct(ArrayBuffer, [1], f)) === p",
         "true"},
        {"new ArrayBuffer(1, {get maxByteLength() { throw 'getter'; }})", "throws getter"},
        {"new ArrayBuffer({valueOf() { throw 'length'; }}, {get maxByteLength() { throw 'getter'; "
         "}})",
         "throws length"},
    });
}

// isView goes by the kind of the object itself: a DataView and the eleven typed array kinds listed
// answer true, while a Proxy around a DataView answers false, as the buffer itself does. The five
// joined answers are followed directly by the one for a call without arguments, hence "falsefalse"
// at the end. The getters are taken from their property descriptors so that they can be called on
// a receiver of the wrong kind.
TEST(ArrayBufferScripts, AccessorsAndIsView) {
    expect_cases({
        {"ArrayBuffer.isView(new DataView(new ArrayBuffer(1)))", "true"},
        {"['Int8Array', 'Uint8Array', 'Uint8ClampedArray', 'Int16Array', 'Uint16Array', "
         "'Int32Array',"
         " 'Uint32Array', 'Float32Array', 'Float64Array', 'BigInt64Array', 'BigUint64Array']"
         ".every(n => ArrayBuffer.isView(new globalThis[n](1)))",
         "true"},
        {"[new ArrayBuffer(1), {}, 1, undefined, new Proxy(new DataView(new ArrayBuffer(1)), {})]"
         ".map(v => ArrayBuffer.isView(v)).join() + ArrayBuffer.isView()",
         "false,false,false,false,falsefalse"},
        {"Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get.call({})",
         "throws TypeError: Expected this to be ArrayBuffer"},
        {"Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'resizable').get.call(new "
         "DataView(new "
         "ArrayBuffer(1)))",
         "throws TypeError: Expected this to be ArrayBuffer"},
        {"Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'detached').get.name",
         "get detached"},
        {"ArrayBuffer[Symbol.species] === ArrayBuffer", "true"},
        {"ArrayBuffer.prototype.resize.length + ':' + ArrayBuffer.prototype.slice.length", "1:2"},
    });
}

// The order of the checks matters. A fixed-length buffer is refused before the argument is
// converted, so n stays 0. Detachment is looked at after the conversion, so a valueOf that
// detaches the buffer still ends in the TypeError. A negative length fails in the conversion,
// while 9 against a maximum of 8 fails the comparison with maxByteLength. A missing argument
// counts as 0, and 2.7 becomes 2.
TEST(ArrayBufferScripts, Resize) {
    expect_cases({
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); b.resize(16); d(b)", "16,16,true,false"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); b.resize(0); d(b)", "0,16,true,false"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); b.resize(2.7); d(b)", "2,16,true,false"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); b.resize() === undefined && d(b)",
         "0,16,true,false"},
        // Shrinking and growing again shows zeros, never the old bytes.
        {"var b = put(new ArrayBuffer(4, {maxByteLength: 8}), [7, 7, 7, 7]); b.resize(2); "
         "b.resize(6); bytes(b)",
         "770000"},
        {"var b = new ArrayBuffer(2, {maxByteLength: 32}); b.resize(16); new "
         "DataView(b).setUint8(15, 9);"
         " b.resize(8); b.resize(16); bytes(b)",
         "0000000000000000"},
        {"var n = 0; new ArrayBuffer(4).resize({valueOf() { n++; return 1; }})",
         "throws TypeError: Attempted to resize fixed length ArrayBuffer"},
        {"var n = 0; try { new ArrayBuffer(4).resize({valueOf() { n++; return 1; }}) } catch (e) "
         "{} n",
         "0"},
        {"new ArrayBuffer(4, {maxByteLength: 8}).resize(-1)",
         "throws RangeError: Index is out of range"},
        {"new ArrayBuffer(4, {maxByteLength: 8}).resize(9)",
         "throws RangeError: Attempted to resize beyond ArrayBuffer maxByteLength"},
        {"new ArrayBuffer(4, {maxByteLength: 8}).resize(2 ** 32)",
         "throws RangeError: Attempted to resize beyond ArrayBuffer maxByteLength"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 8}); detach(b); b.resize(1)",
         "throws TypeError: Cannot resize a detached ArrayBuffer"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 8}); b.resize({valueOf() { detach(b); return "
         "1; }})",
         "throws TypeError: Cannot resize a detached ArrayBuffer"},
        {"ArrayBuffer.prototype.resize.call({}, 1)",
         "throws TypeError: Expected this to be ArrayBuffer"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 8}); detach(b); d(b)", "0,0,true,true"},
    });
}

// The two methods exist and have length 0, but they throw before looking at the receiver or the
// arguments: a call on undefined gives the same error as a call on a buffer, and a valueOf that
// would throw 1 is not run. The buffer keeps "4,4,false,false" afterwards. Code that probes for
// the methods by name will therefore find them and must be ready for the error.
TEST(ArrayBufferScripts, TransferIsNotOffered) {
    expect_cases({
        {"var b = new ArrayBuffer(4); b.transfer()",
         "throws Error: ArrayBuffer.prototype.transfer not implemented"},
        {"ArrayBuffer.prototype.transfer.call(undefined)",
         "throws Error: ArrayBuffer.prototype.transfer not implemented"},
        {"new ArrayBuffer(4, {maxByteLength: 8}).transferToFixedLength(2)",
         "throws Error: ArrayBuffer.prototype.transferToFixedLength not implemented"},
        {"ArrayBuffer.prototype.transferToFixedLength.call(1, {valueOf() { throw 1; }})",
         "throws Error: ArrayBuffer.prototype.transferToFixedLength not implemented"},
        // Nothing is detached or converted.
        {"var b = new ArrayBuffer(4); try { b.transfer({valueOf() { throw 1; }}); } catch (e) {} "
         "d(b)",
         "4,4,false,false"},
        {"ArrayBuffer.prototype.transfer.length + ':' + "
         "ArrayBuffer.prototype.transferToFixedLength.length",
         "0:0"},
    });
}

TEST(ArrayBufferScripts, Slice) {
    // The six bytes hold their position plus one, so an expected text such as "2345" shows
    // directly that the bytes at indexes 1 to 4 were copied.
    constexpr std::string_view prelude = "var src = put(new ArrayBuffer(6), [1, 2, 3, 4, 5, 6]);\n";
    // Negative bounds count from the end and the rest are clamped: slice(1, -1) on six bytes
    // covers indexes 1 up to 5 and gives "2345", and slice(4, 2) gives an empty buffer. A larger
    // species result is allowed: slice(1, 3) asks for 2 bytes, gets 4 and leaves the last two at
    // zero, "2300". When the species constructor shrinks the source, the size asked for stays:
    // slice(1) asks for 5, resize(3) leaves the bytes 2 and 3, and the result reads "23000".
    const Case cases[] = {
        {"bytes(src.slice())", "123456"},
        {"bytes(src.slice(-2))", "56"},
        {"bytes(src.slice(1, -1))", "2345"},
        {"bytes(src.slice(4, 2))", ""},
        {"bytes(src.slice(-Infinity, Infinity))", "123456"},
        {"bytes(src.slice(NaN, 2))", "12"},
        {"var r = new ArrayBuffer(4, {maxByteLength: 8}).slice(); r.resizable + ':' + r.byteLength",
         "false:4"},
        {"src.slice() !== src && src.slice().constructor === ArrayBuffer", "true"},
        // The species constructor's results, in the order of the checks.
        {"src.constructor = {[Symbol.species]: function() { return {}; }}; src.slice()",
         "throws TypeError: Expected this to be ArrayBuffer"},
        {"var gone = new ArrayBuffer(8); detach(gone);"
         "src.constructor = {[Symbol.species]: function() { return gone; }}; src.slice()",
         "throws TypeError: Construction produced a detached ArrayBuffer"},
        {"src.constructor = {[Symbol.species]: function() { return src; }}; src.slice()",
         "throws TypeError: Construction returned the original ArrayBuffer"},
        {"src.constructor = {[Symbol.species]: function() { return new ArrayBuffer(1); }}; "
         "src.slice(0, 2)",
         "throws TypeError: Construction returned a smaller ArrayBuffer than requested"},
        {"src.constructor = {[Symbol.species]: function(n) { detach(src); return new "
         "ArrayBuffer(n); }};"
         " src.slice()",
         "throws TypeError: Construction detached ArrayBuffer being sliced"},
        {"src.constructor = {[Symbol.species]: function(n) { return new ArrayBuffer(n + 2); }};"
         " bytes(src.slice(1, 3))",
         "2300"},
        {"src.constructor = 1; src.slice()",
         "throws TypeError: constructor property value is not an object"},
        {"src.constructor = {[Symbol.species]: 1}; src.slice()",
         "throws TypeError: species constructor is not a constructor"},
        {"detach(src); src.slice()", "throws TypeError: Cannot slice a detached ArrayBuffer"},
        {"ArrayBuffer.prototype.slice.call(new DataView(src))",
         "throws TypeError: Expected this to be ArrayBuffer"},
        // The arguments convert before the species lookup.
        {"var log = []; Object.defineProperty(src, 'constructor', {get() { log.push('ctor'); }});"
         "src.slice({valueOf() { log.push('start'); return 0; }}, {valueOf() { log.push('end'); "
         "return 1; }});"
         "log.join()",
         "start,end,ctor"},
        // A species constructor that shrinks the receiver: the copy takes
        // only what is left after the start, and nothing past it.
        {"var r = put(new ArrayBuffer(6, {maxByteLength: 6}), [1, 2, 3, 4, 5, 6]);"
         "r.constructor = {[Symbol.species]: function(m) { r.resize(3); return new ArrayBuffer(m); "
         "}};"
         "bytes(r.slice(1))",
         "23000"},
        {"var r = put(new ArrayBuffer(6, {maxByteLength: 6}), [1, 2, 3, 4, 5, 6]);"
         "r.constructor = {[Symbol.species]: function(m) { r.resize(1); return new ArrayBuffer(m); "
         "}};"
         "bytes(r.slice(2, 4))",
         "00"},
    };
    // Several rows detach src or replace its constructor, so the prelude has to make a new src for
    // each of them.
    expect_cases_after(prelude, cases);
}

// The view checks its buffer again when it is read. Detaching leaves no bytes for the view at all,
// so the error is a TypeError about the view, unlike the RangeError for an index past the end of a
// view that is still valid.
TEST(ArrayBufferScripts, AViewOfADetachedBufferIsOutOfBounds) {
    expect_cases({
        {"var b = new ArrayBuffer(4); var v = new DataView(b); detach(b); v.getUint8(0)",
         "throws TypeError: DataView is out of bounds"},
    });
}
// The bounds of a view are worked out from the buffer's present length whenever they are asked
// for. The tracking view at offset 4 reports 16 - 4 = 12, then 6 after resize(10); at 3 bytes its
// offset is past the end, so both accessors throw; at 8 it is back with length 4; at 4 the offset
// equals the end, which is still in bounds, with length 0. The fixed view needs 4 + 8 = 12 bytes,
// so it fails at 11 and works again at 12. The buffer accessor keeps working after a detach.
TEST(DataViewScripts, Accessors) {
    expect_cases({
        {"var v = new DataView(new ArrayBuffer(8), 2, 3); [v.byteOffset, v.byteLength, "
         "v.buffer.byteLength].join()",
         "2,3,8"},
        {"var b = new ArrayBuffer(8); new DataView(b).buffer === b", "true"},
        {"var b = new ArrayBuffer(8); var v = new DataView(b, 1); detach(b); v.buffer === b",
         "true"},
        {"var b = new ArrayBuffer(8); var v = new DataView(b, 1); detach(b); v.byteLength",
         "throws TypeError: DataView is out of bounds"},
        {"var b = new ArrayBuffer(8); var v = new DataView(b, 1); detach(b); v.byteOffset",
         "throws TypeError: DataView is out of bounds"},
        // A length-tracking view at offset 4 of a resizable buffer.
        {"var b = new ArrayBuffer(16, {maxByteLength: 32}); var v = new DataView(b, 4); var seen = "
         "[v.byteLength];"
         "b.resize(10); seen.push(v.byteLength); b.resize(3);"
         "try { v.byteLength } catch (e) { seen.push(e.message) }"
         "try { v.byteOffset } catch (e) { seen.push(e.message) }"
         "b.resize(8); seen.push(v.byteLength, v.byteOffset); b.resize(4); "
         "seen.push(v.byteLength); seen.join()",
         "12,6,DataView is out of bounds,DataView is out of bounds,4,4,0"},
        // A fixed view of a resizable buffer leaves it when its end does.
        {"var b = new ArrayBuffer(16, {maxByteLength: 32}); var v = new DataView(b, 4, 8); "
         "b.resize(11);"
         "var seen = []; try { v.byteLength } catch (e) { seen.push(e.message) }"
         "b.resize(12); seen.push(v.byteLength); seen.join()",
         "DataView is out of bounds,8"},
        {"var g = Object.getOwnPropertyDescriptor(DataView.prototype, 'byteLength').get; g.name + "
         "':' + g.length",
         "get byteLength:0"},
        {"Object.getOwnPropertyDescriptor(DataView.prototype, 'byteLength').get.call(new "
         "ArrayBuffer(1))",
         "throws TypeError: Expected this to be DataView"},
        {"Object.getOwnPropertyDescriptor(DataView.prototype, "
         "'buffer').get.call(Object.create(DataView.prototype))",
         "throws TypeError: Expected this to be DataView"},
        {"Object.getOwnPropertyDescriptor(DataView.prototype, 'byteOffset').get.call("
         "new Proxy(new DataView(new ArrayBuffer(1)), {}))",
         "throws TypeError: Expected this to be DataView"},
        // A detached buffer is refused, as is one detached
        // while the offset converts.
        {"var b = new ArrayBuffer(4); detach(b); new DataView(b)",
         "throws TypeError: attempting to access detached ArrayBuffer"},
        {"var b = new ArrayBuffer(4); new DataView(b, {valueOf() { detach(b); return 0; }})",
         "throws TypeError: attempting to access detached ArrayBuffer"},
        {"DataView.prototype[Symbol.toStringTag]", "DataView"},
        {"DataView.prototype.setInt8.name + DataView.prototype.setUint8.name + "
         "DataView.prototype.getFloat64.length"
         " + DataView.prototype.setBigInt64.length",
         "setInt8setUint812"},
        {"DataView.prototype.setInt8 !== DataView.prototype.setUint8", "true"},
    });
}

// Multi-byte reads are big-endian unless the last argument is truthy, so 0 keeps big-endian and
// 'yes' selects little-endian. Two different errors guard the index: one that is negative or 2 **
// 53 fails in the conversion with "Index is out of range", while a valid integer whose element
// would pass the end of the view gives "Index out of bounds". The receiver is checked before
// either, so -1 and Symbol() passed with a wrong receiver are not reported.
TEST(DataViewScripts, ByteOrderAndIndexes) {
    // Four different bytes make each byte order and offset give a different number: as decimals
    // they are 18, 52, 86 and 120.
    constexpr std::string_view prelude =
        "var v = new DataView(put(new ArrayBuffer(4), [0x12, 0x34, 0x56, 0x78]));\n";
    // getInt16(0) reads 0x1234, which is 4660, and with true it reads 0x3412, which is 13330;
    // getInt16(1) needs no alignment and reads 0x3456, 13398. The bound covers the whole element:
    // getInt32(1) would need 1 + 4 = 5 bytes of the 4. For the view at offset 1 with length 2,
    // getUint16(1) needs 3 bytes and fails, although the buffer itself does have the bytes.
    const Case cases[] = {
        {"v.getInt16(0)", "4660"},
        {"v.getInt16(0, true)", "13330"},
        {"v.getInt16(0, 0)", "4660"},
        {"v.getInt16(0, 'yes')", "13330"},
        {"v.getUint8(1, true)", "52"},
        {"v.getUint32(0)", "305419896"},
        {"v.getUint32(0, true)", "2018915346"},
        {"v.getInt16(1)", "13398"},
        {"v.getUint8() + ':' + v.getUint8(undefined) + ':' + v.getUint8(1.9) + ':' + "
         "v.getUint8('2')",
         "18:18:52:86"},
        {"v.getUint8(-1)", "throws RangeError: Index is out of range"},
        {"v.getUint8(2 ** 53)", "throws RangeError: Index is out of range"},
        {"v.getUint8(2 ** 32)", "throws RangeError: Index out of bounds"},
        {"v.getUint8(2 ** 32 - 1)", "throws RangeError: Index out of bounds"},
        {"v.getUint8(4)", "throws RangeError: Index out of bounds"},
        {"v.getInt32(0) + ':' + v.getInt16(2)", "305419896:22136"},
        {"v.getInt32(1)", "throws RangeError: Index out of bounds"},
        {"v.getInt16(3)", "throws RangeError: Index out of bounds"},
        {"v.getUint8(Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"v.getUint8(1n)", "throws TypeError: cannot convert bigint to number"},
        {"v.getUint8({valueOf() { throw 'index'; }})", "throws index"},
        {"v.getInt8.call(Object.create(DataView.prototype), -1)",
         "throws TypeError: Expected this to be DataView"},
        {"v.setInt8.call(new ArrayBuffer(4), Symbol())",
         "throws TypeError: Expected this to be DataView"},
        // A view at an offset counts its indexes from there.
        {"var w = new DataView(v.buffer, 1, 2); w.getUint16(0) + ':' + w.getUint8(1)", "13398:86"},
        {"new DataView(v.buffer, 1, 2).getUint16(1)", "throws RangeError: Index out of bounds"},
        {"new DataView(v.buffer, 4).getUint8(0)", "throws RangeError: Index out of bounds"},
    };
    expect_cases_after(prelude, cases);
}

// Integer setters truncate the number and keep its low bits, and the getter then decides on the
// sign: 256 + 7.9 becomes 263 and is stored as 7, and 255 stored in one byte reads back as -1 or
// 255. NaN and Infinity are stored as 0. The BigInt setters wrap in the same way at 64 bits, so 2n
// ** 63n reads back negative; they take strings and booleans but refuse a Number, just as the
// Number setters refuse a BigInt.
TEST(DataViewScripts, ElementConversions) {
    // Eight zero bytes have room for one 64-bit element or two 32-bit ones, and bytes a setter
    // leaves alone show up as 0.
    constexpr std::string_view prelude = "var v = new DataView(new ArrayBuffer(8));\n";
    // bytes() joins decimal values without a separator, which matters when reading the expected
    // texts: the double 1 is stored as 63, 240 and six zeros, so it prints "63240000000", and in
    // little-endian order "00000024063". The last two rows separate the two index checks: -1 fails
    // in its conversion, so the value's valueOf does not run and n is 0, while 9 is an acceptable
    // integer that fails against the length after the value has been converted, so n is 1.
    const Case cases[] = {
        {"v.setInt8(0, 255); v.getInt8(0) + ':' + v.getUint8(0)", "-1:255"},
        {"v.setUint8(0, -1); v.getUint8(0)", "255"},
        {"v.setInt8(0, 256 + 7.9); v.getUint8(0)", "7"},
        {"v.setInt16(0, 65535); v.getUint16(0) + ':' + v.getInt16(0)", "65535:-1"},
        {"v.setUint16(0, -1); bytes(v.buffer)", "255255000000"},
        {"v.setInt32(0, 2 ** 32 + 5); v.getInt32(0)", "5"},
        {"v.setUint32(0, -2); v.getUint32(0) + ':' + v.getInt32(0)", "4294967294:-2"},
        {"v.setInt16(0, NaN); v.setInt32(4, Infinity); bytes(v.buffer)", "00000000"},
        {"v.setInt32(0, -(2 ** 63) - 2 ** 40 * 3); v.getInt32(0)", "0"},
        {"v.setFloat32(0, 1.1); v.getFloat32(0)", "1.100000023841858"},
        {"v.setFloat32(0, 2 ** 128); v.getFloat32(0)", "Infinity"},
        {"v.setFloat32(0, -0); 1 / v.getFloat32(0)", "-Infinity"},
        {"v.setUint32(0, 0x7FC00001); v.getFloat32(0)", "NaN"},
        {"v.setFloat64(0, Math.PI, true); v.getFloat64(0, true)", "3.141592653589793"},
        {"v.setFloat64(0, 1); bytes(v.buffer)", "63240000000"},
        {"v.setFloat64(0, 1, true); bytes(v.buffer)", "00000024063"},
        {"v.setFloat32(0, 0.5, true); v.getFloat32(0, true) + ':' + v.getUint8(3)", "0.5:63"},
        {"v.setUint32(0, 0xFFFFFFFF); v.setUint32(4, 0xFFFFFFFF); v.getBigUint64(0) + ':' + "
         "v.getBigInt64(0)",
         "18446744073709551615:-1"},
        {"v.setBigInt64(0, -(2n ** 64n)); bytes(v.buffer)", "00000000"},
        {"v.setBigUint64(0, -1n); '' + v.getBigUint64(0)", "18446744073709551615"},
        {"v.setBigInt64(0, 2n ** 63n); '' + v.getBigInt64(0)", "-9223372036854775808"},
        {"v.setBigInt64(0, 0x0102030405060708n, true); v.getUint8(0) + ':' + v.getBigInt64(0, "
         "true)",
         "8:72623859790382856"},
        {"v.setBigInt64(0, '12'); '' + v.getBigInt64(0)", "12"},
        {"v.setBigUint64(0, true); '' + v.getBigUint64(0)", "1"},
        {"v.setBigInt64(0, 1)", "throws TypeError: Cannot convert Number to BigInt"},
        {"v.setBigInt64(0)", "throws TypeError: Invalid primitive 'undefined'"},
        {"v.setBigInt64(0, null)", "throws TypeError: Invalid primitive 'null'"},
        {"v.setBigInt64(0, Symbol())", "throws TypeError: Cannot convert Symbol to BigInt"},
        {"v.setBigInt64(0, 'x')", "throws SyntaxError: Cannot convert x to a BigInt"},
        {"v.setInt8(0, Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"v.setFloat64(0, 1n)", "throws TypeError: cannot convert bigint to number"},
        {"v.setInt8(0) === undefined && v.getInt8(0) === 0", "true"},
        {"v.setInt16(0, {valueOf() { return 258; }}); v.getInt16(0)", "258"},
        {"v.setUint8(8, 1)", "throws RangeError: Index out of bounds"},
        {"v.setUint8(-1, 1)", "throws RangeError: Index is out of range"},
        // The index converts before the value, and an index error comes
        // before the value is looked at.
        {"var log = []; v.setInt8({valueOf() { log.push('index'); return 0; }},"
         " {valueOf() { log.push('value'); return 1; }}); log.join()",
         "index,value"},
        {"var n = 0; try { v.setInt8(-1, {valueOf() { n++; return 1; }}) } catch (e) {} n", "0"},
        {"var n = 0; try { v.setInt8(9, {valueOf() { n++; return 1; }}) } catch (e) {} n", "1"},
    };
    expect_cases_after(prelude, cases);
}

// An argument's valueOf can resize or detach the buffer in the middle of a call, so the bounds
// must be taken after both conversions. Index 6 is valid for 8 bytes, but after resize(4) the
// write is refused, and growing back to 8 shows zeros only. For the view of 4 bytes at offset 4,
// resize(6) cuts off the view's own end, so the error names the view and not the index. The
// reverse also holds: index 7 of a 2-byte buffer is accepted once its valueOf has grown the buffer
// to 8.
TEST(DataViewScripts, ScriptThatChangesTheBuffer) {
    expect_cases({
        // The value's valueOf shrinks the buffer under the index: nothing
        // is written.
        {"var b = new ArrayBuffer(8, {maxByteLength: 8}); var v = new DataView(b);"
         "try { v.setUint8(6, {valueOf() { b.resize(4); return 9; }}) } catch (e) { var m = "
         "e.message }"
         "b.resize(8); m + ':' + bytes(b)",
         "Index out of bounds:00000000"},
        {"var b = new ArrayBuffer(8, {maxByteLength: 8}); var v = new DataView(b, 4, 4);"
         "v.setUint8(0, {valueOf() { b.resize(6); return 9; }})",
         "throws TypeError: DataView is out of bounds"},
        {"var b = new ArrayBuffer(8); var v = new DataView(b);"
         "v.setUint8(0, {valueOf() { detach(b); return 9; }})",
         "throws TypeError: DataView is out of bounds"},
        {"var b = new ArrayBuffer(8); var v = new DataView(b);"
         "v.getUint8({valueOf() { detach(b); return 0; }})",
         "throws TypeError: DataView is out of bounds"},
        // Growing under a length-tracking view makes the index valid.
        {"var b = new ArrayBuffer(2, {maxByteLength: 8}); var v = new DataView(b);"
         "v.setUint8({valueOf() { b.resize(8); return 7; }}, 5); v.getUint8(7)",
         "5"},
        // Typed arrays over the same buffer see what the DataView writes.
        {"var b = new ArrayBuffer(4, {maxByteLength: 8}); var u = new Uint8Array(b); var v = new "
         "DataView(b);"
         "v.setUint16(0, 0x0102); b.resize(8); v.setUint8(7, 9); u.length + ':' + u.join('')",
         "8:12000009"},
        // After `resize(16)` and `resize(8)` a view reads the bytes there now.
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); var v = new DataView(b); v.setUint32(0, "
         "0x01020304);"
         "b.resize(16); v.setUint8(12, 9); b.resize(8); [v.byteLength, bytes(b)].join()",
         "8,12340000"},
    });
}

// Blocks that the heap limit or the allocator refuse: the error, and the
// buffer left as it was.
struct BufferLimits : testing_script::ScriptFixture {
    // The trial is set through a free function that takes no agent, so it is not tied to this
    // fixture's agent. Clearing it in the destructor also covers a test that an ASSERT ends early;
    // otherwise the refusal could reach the tests that run after it.
    ~BufferLimits() override { set_data_block_trial(nullptr); }
};

// b starts with 16 bytes and a maximum of 2 ** 26, 64 MiB, and a marker value of 7 in its last
// byte. It has to be made before the limit is set, since the second script in the loop shows that
// such a maximum is refused under it.
TEST_F(BufferLimits, TheHeapLimitRefusesLengthsMaximumsAndGrowth) {
    ASSERT_EQ(eval("var b = new ArrayBuffer(16, {maxByteLength: 2 ** 26}); new "
                   "DataView(b).setUint8(15, 7); 1"),
              "1");
    // 8u << 20 is 8 MiB, an eighth of the 2 ** 26 bytes that the three scripts below ask for as a
    // length, as a maximum and as growth.
    agent.heap_limit = 8u << 20;
    for (std::string_view source :
         {"new ArrayBuffer(2 ** 26)", "new ArrayBuffer(0, {maxByteLength: 2 ** 26})",
          "b.resize(2 ** 26)"})
        EXPECT_EQ(eval(source), "throws RangeError: Out of memory: allocation over the heap limit")
            << source;
    // A refused growth must leave the buffer as it was: still 16 bytes, still attached, and with
    // the marker in byte 15 intact.
    EXPECT_EQ(eval("[b.byteLength, b.detached, new DataView(b).getUint8(15)].join()"),
              "16,false,7");
    // With the limit gone, the resize that was refused before succeeds and reaches the full
    // maximum of 67108864 bytes, so the failed attempt left nothing behind that blocks a later
    // one.
    agent.heap_limit.reset();
    EXPECT_EQ(eval("b.resize(2 ** 26); b.byteLength"), "67108864");
}

TEST_F(BufferLimits, ARefusedLargeBlockIsARangeError) {
    // The buffer is made before the trial is installed, so the refused resize below starts from a
    // buffer that exists. Its maximum of 2 ** 22 keeps that resize within maxByteLength, which
    // leaves the allocation as the step that fails.
    ASSERT_EQ(eval("var b = new ArrayBuffer(16, {maxByteLength: 2 ** 22}); 1"), "1");
    // This trial turns down whatever size it is asked about, which stands for an allocator that
    // has run out without using up any memory. The error it leads to differs from the heap limit's
    // "Out of memory" text, so the two causes can be told apart.
    set_data_block_trial([](size_t) { return false; });
    for (std::string_view source :
         {"new ArrayBuffer(2 ** 21)", "new ArrayBuffer(1, {maxByteLength: 2 ** 21})",
          "b.resize(2 ** 22)"})
        EXPECT_EQ(eval(source), "throws RangeError: Failed to allocate ArrayBuffer") << source;
    // Blocks up to 1 MiB need no trial.
    EXPECT_EQ(eval("b.resize(2 ** 20); new ArrayBuffer(2 ** 20).byteLength + ':' + b.byteLength"),
              "1048576:1048576");
}

// Lengths and indexes near 2^32, where 32-bit sizes would wrap.
TEST(ArrayBufferScripts, LengthsNearTwoToThe32) {
    // Each large number is chosen so that cutting it, or a sum with it, to 32 bits would give a
    // plausible small one. 2 ** 32 + 1 would become 1, and slice would return "234" where "" is
    // right. For setUint32 at 2 ** 32 - 2 the end of the element would wrap to 2, within the 4
    // bytes. For the view at offset 2, index 2 ** 32 - 2 plus the offset would wrap to 0. Slice
    // bounds are clamped instead of refused, so the range from -(2 ** 32) - 1 to 2 ** 32 + 2
    // covers all four bytes.
    expect_cases({
        {"new ArrayBuffer(2 ** 32 - 1)", "throws RangeError: Allocation too large"},
        {"new ArrayBuffer(2 ** 32 + 1)", "throws RangeError: Allocation too large"},
        {"new ArrayBuffer(1, {maxByteLength: 2 ** 32 + 1})",
         "throws RangeError: Allocation too large"},
        {"new ArrayBuffer(2 ** 32 + 1, {maxByteLength: 2 ** 32})",
         "throws RangeError: Byte length is over maximumm byte length"},
        {"new ArrayBuffer(4, {maxByteLength: 8}).resize(2 ** 32 + 4)",
         "throws RangeError: Attempted to resize beyond ArrayBuffer maxByteLength"},
        {"bytes(put(new ArrayBuffer(4), [1, 2, 3, 4]).slice(2 ** 32 + 1))", ""},
        {"bytes(put(new ArrayBuffer(4), [1, 2, 3, 4]).slice(-(2 ** 32) - 1, 2 ** 32 + 2))", "1234"},
        {"new DataView(new ArrayBuffer(4)).getUint8(2 ** 32 + 1)",
         "throws RangeError: Index out of bounds"},
        {"new DataView(new ArrayBuffer(4)).setUint32(2 ** 32 - 2, 1)",
         "throws RangeError: Index out of bounds"},
        {"new DataView(new ArrayBuffer(4), 2).getUint16(2 ** 32 - 2)",
         "throws RangeError: Index out of bounds"},
        {"new DataView(new ArrayBuffer(4), 2).getUint16(2 ** 32 - 1)",
         "throws RangeError: Index out of bounds"},
    });
}

// Buffers made, resized and sliced with a collection at every
// safepoint: every value a builtin keeps across script must survive it.
TEST(ArrayBufferScripts, UnderCollectionAtEverySafepoint) {
    // The valueOf functions, the getter and the species constructor create throwaway objects or
    // buffers, so there is allocation while the builtin is halfway through its arguments. The
    // third case uses a view of 24 - 8 = 16 bytes: the double goes to index 0 and the BigInt 2n **
    // 62n to index 8, and both must read back whole. The argument true at the end is what switches
    // on collect_at_every_safepoint for these cases.
    expect_cases(
        {
            {"var b = new ArrayBuffer({valueOf() { new ArrayBuffer(64); return 4; }},"
             " {get maxByteLength() { [1, 2, 3].map(x => ({x})); return 8; }}); b.resize(6);"
             " [b.byteLength, b.maxByteLength].join()",
             "6,8"},
            {"var src = put(new ArrayBuffer(4), [1, 2, 3, 4]);"
             "src.constructor = {[Symbol.species]: function(n) { for (var i = 0; i < 20; i++) new "
             "ArrayBuffer(16);"
             " return new ArrayBuffer(n); }};"
             "bytes(src.slice({valueOf() { ({}); return 1; }}, {valueOf() { [{}]; return 3; }}))",
             "23"},
            {"var v = new DataView(new ArrayBuffer(24), 8);"
             "v.setFloat64({valueOf() { [{}, {}]; return 0; }}, {valueOf() { ({}); return 0.1; }});"
             "v.setBigInt64(8, {valueOf() { [{}]; return 2n ** 62n; }}, true);"
             "v.getFloat64(0) + ':' + v.getBigInt64({valueOf() { ({}); return 8; }}, 1)",
             "0.1:4611686018427387904"},
            {"var b = new ArrayBuffer(3, {maxByteLength: 9}); b.resize({valueOf() { ({}); return "
             "7; }}); b.byteLength",
             "7"},
        },
        true);
}

}  // namespace
}  // namespace korva
