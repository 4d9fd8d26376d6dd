// ArrayBuffer and DataView as scripts use them: construction, resizing,
// slicing and transfer, and the views that follow a buffer's length.
#include <gtest/gtest.h>

#include "korva/korva_vm/builtins/tests/realm_cases.h"

namespace korva {
namespace {

using testing_script::Case;

void expect_cases(std::initializer_list<Case> cases, bool collect_everywhere = false) {
    testing_script::expect_cases_in_fresh_realms("", cases, collect_everywhere);
}

// The state of a buffer as one text: byteLength, maxByteLength, resizable
// and detached.
constexpr std::string_view kDescribe =
    "var d = function(b) { return [b.byteLength, b.maxByteLength, b.resizable, b.detached].join(); };\n";

void expect_described(std::initializer_list<Case> cases) {
    testing_script::expect_cases_in_fresh_realms(kDescribe, cases);
}

TEST(ArrayBufferScripts, Construction) {
    expect_described({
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
        {"new ArrayBuffer(8, {maxByteLength: 4})", "throws RangeError: Byte length is over maximumm byte length"},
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

TEST(ArrayBufferScripts, ConstructionOrder) {
    expect_cases({
        // The length, then the option's getter, then the option's valueOf.
        {"var log = []; new ArrayBuffer({valueOf() { log.push('length'); return 1; }},"
         " {get maxByteLength() { log.push('get'); return {valueOf() { log.push('max'); return 2; }}; }});"
         " log.join()",
         "length,get,max"},
        // The length check comes before the new target's "prototype".
        {"var read = false; var target = function() {}.bind();"
         "Object.defineProperty(target, 'prototype', {get() { read = true; throw 'proto'; }});"
         "try { Reflect.construct(ArrayBuffer, [8, {maxByteLength: 4}], target); } catch (e) { String(e) + read }",
         "RangeError: Byte length is over maximumm byte length" "false"},
        {"var target = function() {}.bind();"
         "Object.defineProperty(target, 'prototype', {get() { throw 'proto'; }});"
         "Reflect.construct(ArrayBuffer, [8], target)",
         "throws proto"},
        {"var B = class extends ArrayBuffer {}; var b = new B(3); (b instanceof B) + ':' + b.byteLength", "true:3"},
        {"var p = {}; var f = function() {}; f.prototype = p;"
         "Object.getPrototypeOf(Reflect.construct(ArrayBuffer, [1], f)) === p",
         "true"},
        {"new ArrayBuffer(1, {get maxByteLength() { throw 'getter'; }})", "throws getter"},
        {"new ArrayBuffer({valueOf() { throw 'length'; }}, {get maxByteLength() { throw 'getter'; }})",
         "throws length"},
    });
}

TEST(ArrayBufferScripts, AccessorsAndIsView) {
    expect_cases({
        {"ArrayBuffer.isView(new DataView(new ArrayBuffer(1)))", "true"},
        {"[new ArrayBuffer(1), {}, 1, undefined, new Proxy(new DataView(new ArrayBuffer(1)), {})]"
         ".map(v => ArrayBuffer.isView(v)).join() + ArrayBuffer.isView()",
         "false,false,false,false,falsefalse"},
        {"Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get.call({})",
         "throws TypeError: Expected this to be ArrayBuffer"},
        {"Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'resizable').get.call(new DataView(new "
         "ArrayBuffer(1)))",
         "throws TypeError: Expected this to be ArrayBuffer"},
        {"Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'detached').get.name", "get detached"},
        {"ArrayBuffer[Symbol.species] === ArrayBuffer", "true"},
        {"ArrayBuffer.prototype.resize.length + ':' + ArrayBuffer.prototype.slice.length", "1:2"},
    });
}

TEST(ArrayBufferScripts, Resize) {
    expect_described({
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); b.resize(16); d(b)", "16,16,true,false"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); b.resize(0); d(b)", "0,16,true,false"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); b.resize(2.7); d(b)", "2,16,true,false"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 16}); b.resize() === undefined && d(b)", "0,16,true,false"},
        {"var n = 0; new ArrayBuffer(4).resize({valueOf() { n++; return 1; }})",
         "throws TypeError: Attempted to resize fixed length ArrayBuffer"},
        {"var n = 0; try { new ArrayBuffer(4).resize({valueOf() { n++; return 1; }}) } catch (e) {} n", "0"},
        {"new ArrayBuffer(4, {maxByteLength: 8}).resize(-1)", "throws RangeError: Index is out of range"},
        {"new ArrayBuffer(4, {maxByteLength: 8}).resize(9)",
         "throws RangeError: Attempted to resize beyond ArrayBuffer maxByteLength"},
        {"new ArrayBuffer(4, {maxByteLength: 8}).resize(2 ** 32)",
         "throws RangeError: Attempted to resize beyond ArrayBuffer maxByteLength"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 8}); b.transfer(); b.resize(1)",
         "throws TypeError: Cannot resize a detached ArrayBuffer"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 8}); b.resize({valueOf() { b.transfer(); return 1; }})",
         "throws TypeError: Cannot resize a detached ArrayBuffer"},
        {"ArrayBuffer.prototype.resize.call({}, 1)", "throws TypeError: Expected this to be ArrayBuffer"},
        {"var b = new ArrayBuffer(4, {maxByteLength: 8}); b.transfer(); d(b)", "0,0,true,true"},
    });
}

TEST(ArrayBufferScripts, TransferLengths) {
    expect_described({
        {"var b = new ArrayBuffer(4); var t = b.transfer(); d(b) + '|' + d(t)", "0,0,false,true|4,4,false,false"},
        {"d(new ArrayBuffer(4).transfer(2))", "2,2,false,false"},
        {"d(new ArrayBuffer(4, {maxByteLength: 8}).transfer())", "4,8,true,false"},
        {"d(new ArrayBuffer(4, {maxByteLength: 8}).transfer(0))", "0,8,true,false"},
        {"d(new ArrayBuffer(4, {maxByteLength: 8}).transferToFixedLength())", "4,4,false,false"},
        {"d(new ArrayBuffer(4, {maxByteLength: 8}).transferToFixedLength(10))", "10,10,false,false"},
        {"new ArrayBuffer(4, {maxByteLength: 8}).transfer(9)",
         "throws RangeError: Byte length is over maximumm byte length"},
        {"var b = new ArrayBuffer(4); b.transfer(); b.transfer()",
         "throws TypeError: Cannot transfer a detached ArrayBuffer"},
        {"var b = new ArrayBuffer(4); b.transfer({valueOf() { b.transfer(); return 1; }})",
         "throws TypeError: Cannot transfer a detached ArrayBuffer"},
        {"new ArrayBuffer(4).transfer(-1)", "throws RangeError: Index is out of range"},
        {"ArrayBuffer.prototype.transfer.call(undefined)", "throws TypeError: Expected this to be ArrayBuffer"},
        {"ArrayBuffer.prototype.transferToFixedLength.length", "0"},
    });
}

// Buffers made, resized, sliced and transferred with a collection at every
// safepoint: every value a builtin keeps across script must survive it.
TEST(ArrayBufferScripts, UnderCollectionAtEverySafepoint) {
    expect_cases(
        {
            {"var b = new ArrayBuffer({valueOf() { new ArrayBuffer(64); return 4; }},"
             " {get maxByteLength() { [1, 2, 3].map(x => ({x})); return 8; }}); b.resize(6);"
             " [b.byteLength, b.maxByteLength].join()",
             "6,8"},
            {"var b = new ArrayBuffer(3, {maxByteLength: 9}); b.resize({valueOf() { ({}); return 7; }}); b.byteLength",
             "7"},
        },
        true);
}

}  // namespace
}  // namespace korva
