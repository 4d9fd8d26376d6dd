// The builtin-call fast paths: which calls they answer and which they
// decline, and that a fast call gives what the ordinary call gives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/known_builtin_calls.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/value/number.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

// Calls the fast path straight from C++, which scripts cannot do: when a fast path declines, a
// script just gets the ordinary call's result and the difference does not show. Tests use value()
// to make receivers and arguments in the fixture's agent, then fast() to call with them in that
// same agent. The script tests further down use the fixture too, and check the other half, that
// results agree whichever route was taken.
struct KnownBuiltinCalls : ScriptFixture {
    // The fast path's answer as text, or "declines".
    std::string fast(uint8_t id, std::optional<Value> receiver, std::vector<Value> arguments) {
        // The callee takes the receiver as a pointer, with null for a call that has none. The
        // pointer leads into the by-value parameter, which lives until fast() returns, so the
        // caller's own copy is not exposed.
        std::optional<Value> answer =
            try_call_known_builtin(agent, id, receiver ? &*receiver : nullptr, arguments);
        // An empty optional means declined, which differs from answering with the script value
        // undefined: reading a key from an empty Map gives the text undefined. No row may expect a
        // script string that reads declines, since the two could not be told apart.
        return answer ? text_of(*answer) : "declines";
    }
    // Sources passed here are mostly wrapped in parentheses so that they parse as expressions.
    // Without them {x: 1} would be a block with a label, and an unnamed function would be a syntax
    // error.
    Value value(std::string_view source) { return run(source).value; }
};

// A fast path may answer only when the arguments need no conversion that could run script, and
// when the call would not throw. So the numeric string '1.5', a String or Number wrapper, a proxy
// and a wrong receiver all give declines, even where the ordinary call would succeed. Each
// declining row guards a condition that must hold before the short cut is taken.
TEST_F(KnownBuiltinCalls, AnswersAndDeclines) {
    // An explicit undefined argument is not the same as a missing one, and rows use it for both
    // roles: as a position in substring, and as the this value in the id 20 rows.
    const Value undefined = Value::undefined();
    // One object shared by several rows, with x as its only own property. It serves as a good
    // receiver for id 21, as an argument that would need converting, and as a wrong receiver for
    // the Map and RegExp rows, so no row may change it.
    const Value plain = value("({x: 1})");
    // A row is one direct call. The fields follow the order of fast()'s parameters, with the
    // expected text last.
    struct Row {
        uint8_t id;
        // An empty receiver reaches the fast path as a null pointer, which is different from a
        // receiver that is the value undefined.
        std::optional<Value> receiver;
        // The receiver is not included here. In the id 20 rows the receiver is the function to be
        // called, so the first entry is that function's this value and the real arguments start at
        // the second.
        std::vector<Value> arguments;
        // Holds the answer as text_of() writes it, where an object of any kind is just [object],
        // or the word declines.
        std::string expected;
    };
    const std::vector<Row> rows = {
        {2, std::nullopt, {Number::from_f64(agent, 2.5)}, "2"},
        {2, std::nullopt, {value("('1.5')")}, "declines"},
        {2, std::nullopt, {}, "declines"},
        {3, std::nullopt, {Value::integer(1), Value::integer(4)}, "4"},
        {3, std::nullopt, {Value::integer(1), plain}, "declines"},
        {3, std::nullopt, {}, "declines"},
        {11, std::nullopt, {Value::integer(2), Value::integer(10)}, "1024"},
        {11, std::nullopt, {Value::integer(2)}, "declines"},
        {16, std::nullopt, {}, "false"},
        {19, std::nullopt, {Value::small_f64_bits(0x8000000000000000ull)}, "true"},
        {17, std::nullopt, {Number::from_f64(agent, 1152921504606846976.0)}, "true"},
        {18, std::nullopt, {value("('NaN')")}, "false"},
        {14, std::nullopt, {value("('abc')")}, "declines"},
        {21, plain, {value("('x')")}, "true"},
        {21, plain, {value("('y')")}, "false"},
        {21, plain, {Number::from_f64(agent, 0.5)}, "declines"},
        {21, value("('str')"), {Value::integer(1)}, "declines"},
        {21, value("new Proxy({}, {})"), {value("('x')")}, "declines"},
        {21, std::nullopt, {value("('x')")}, "declines"},
        {24, Number::from_f64(agent, 1.005), {Value::integer(2)}, "1.00"},
        {24, Number::from_f64(agent, 1.5), {}, "2"},
        {24, Value::integer(1), {Value::integer(101)}, "declines"},
        {24, Value::integer(1), {value("('2')")}, "declines"},
        {24, value("new Number(1)"), {Value::integer(2)}, "declines"},
        {25, value("('ab')"), {Value::integer(2048)}, std::string(4096, 'x')},
        {25, value("('ab')"), {Value::integer(2049)}, "declines"},
        {25, value("('')"), {Value::integer(5)}, ""},
        {25, value("('ab')"), {Value::integer(-1)}, "declines"},
        {20, value("Math.floor"), {undefined, Number::from_f64(agent, 2.5)}, "2"},
        {20, value("Object.prototype.hasOwnProperty"), {plain, value("('x')")}, "true"},
        {20,
         value("Function.prototype.call"),
         {value("Math.floor"), Value::integer(1)},
         "declines"},
        {20, value("(function() {})"), {}, "declines"},
        {20, value("Math.acos"), {undefined, Value::integer(1)}, "declines"},
        {39, value("new Map([[1, 'one']])"), {Value::integer(1)}, "one"},
        {39, value("new Map()"), {}, "undefined"},
        {40, value("new Map([[0, 1]])"), {Value::small_f64_bits(0x8000000000000000ull)}, "true"},
        {41, value("new Map()"), {Value::integer(1), Value::integer(2)}, "[object]"},
        {42, value("new Set([NaN])"), {Number::from_f64(agent, std::nan(""))}, "true"},
        {43, value("new Set()"), {Value::integer(1)}, "[object]"},
        {39, value("new Set()"), {Value::integer(1)}, "declines"},
        {42, value("new Map()"), {Value::integer(1)}, "declines"},
        {41, plain, {Value::integer(1)}, "declines"},
        {43, std::nullopt, {Value::integer(1)}, "declines"},
        // charCodeAt (30): a string and an Integer position answer, NaN past
        // either end; a lone surrogate half is its own code unit.
        {30, value("('abc')"), {Value::integer(1)}, "98"},
        {30, value("('abc')"), {Value::integer(3)}, "NaN"},
        {30, value("('abc')"), {Value::integer(-1)}, "NaN"},
        {30, value("('long enough for the heap \\u00e9')"), {Value::integer(25)}, "233"},
        {30, value("('\\u{1F600}')"), {Value::integer(0)}, "55357"},
        {30, value("('\\u{1F600}')"), {Value::integer(1)}, "56832"},
        // Heap strings: ASCII text at its last unit, at its length and
        // before its start; a long concatenation read before its length is
        // counted; the trail half of a pair inside heap text.
        {30, value("('0123456789abcdef')"), {Value::integer(15)}, "102"},
        {30, value("('0123456789abcdef')"), {Value::integer(16)}, "NaN"},
        {30, value("('0123456789abcdef')"), {Value::integer(-1)}, "NaN"},
        {30, value("('\\u00e9' + 'x'.repeat(300) + 'yz')"), {Value::integer(302)}, "122"},
        {30, value("('\\u00e9' + 'x'.repeat(300) + 'yz')"), {Value::integer(303)}, "NaN"},
        {30, value("('\\u00e9' + 'x'.repeat(300) + 'yz')"), {Value::integer(0)}, "233"},
        {30, value("('long enough \\u{1F600} past a pair')"), {Value::integer(13)}, "56832"},
        {30, value("('abc')"), {}, "declines"},
        {30, value("('abc')"), {value("('1')")}, "declines"},
        {30, value("('abc')"), {Number::from_f64(agent, 1.5)}, "declines"},
        {30, value("new String('abc')"), {Value::integer(1)}, "declines"},
        {30, std::nullopt, {Value::integer(1)}, "declines"},
        // codePointAt (31): a pair's code point at its lead half, the trail
        // half alone at its own index, undefined past either end.
        {31, value("('abc')"), {Value::integer(2)}, "99"},
        {31, value("('\\u{1F600}!')"), {Value::integer(0)}, "128512"},
        {31, value("('\\u{1F600}!')"), {Value::integer(1)}, "56832"},
        {31, value("('\\ud800')"), {Value::integer(0)}, "55296"},
        {31, value("('long enough for the heap \\u{1F600}')"), {Value::integer(25)}, "128512"},
        {31, value("('abc')"), {Value::integer(3)}, "undefined"},
        {31, value("('abc')"), {Value::integer(-1)}, "undefined"},
        {31, value("('abc')"), {}, "declines"},
        {31, value("('abc')"), {Number::from_f64(agent, 0.5)}, "declines"},
        {31, value("new String('abc')"), {Value::integer(0)}, "declines"},
        {31, std::nullopt, {Value::integer(0)}, "declines"},
        // substring (32): Integer or undefined positions, clamped and put in
        // order; anything to convert declines.
        {32, value("('abcdef')"), {Value::integer(1), Value::integer(3)}, "bc"},
        {32, value("('abcdef')"), {Value::integer(4), Value::integer(1)}, "bcd"},
        {32, value("('abcdef')"), {Value::integer(-2), Value::integer(99)}, "abcdef"},
        {32, value("('abcdef')"), {Value::integer(2)}, "cdef"},
        {32, value("('abcdef')"), {undefined, Value::integer(2)}, "ab"},
        {32, value("('abcdef')"), {}, "abcdef"},
        {32,
         value("('a\\u{1F600}b and more for the heap')"),
         {Value::integer(3), Value::integer(1)},
         "\xF0\x9F\x98\x80"},
        {32, value("('abcdef')"), {Number::from_f64(agent, 1.5)}, "declines"},
        {32, value("('abcdef')"), {Value::integer(1), value("('3')")}, "declines"},
        {32, value("new String('abc')"), {Value::integer(1)}, "declines"},
        {32, std::nullopt, {Value::integer(1)}, "declines"},
        // String concat (33) of primitive arguments under the unchecked
        // length; objects, symbols, long results and eight arguments
        // decline.
        {33, value("('ab')"), {value("('cd')")}, "abcd"},
        {33, value("('')"), {value("('cd')")}, "cd"},
        {33, value("('ab')"), {value("('cd')"), value("('')"), value("('ef')")}, "abcdef"},
        {33, value("('')"), {value("('')"), value("('e')")}, "e"},
        {33,
         value("('a')"),
         {value("('b')"), value("('c')"), value("('d')"), value("('e')"), value("('f')"),
          value("('g')"), value("('h')")},
         "abcdefgh"},
        {33,
         value("('a')"),
         {value("('b')"), value("('c')"), value("('d')"), value("('e')"), value("('f')"),
          value("('g')"), value("('h')"), value("('i')")},
         "declines"},
        {33,
         value("('ab')"),
         {Value::integer(1), Number::from_f64(agent, 0.5), undefined, Value::null(),
          Value::boolean(true), value("(2n ** 64n)")},
         "ab10.5undefinednulltrue18446744073709551616"},
        {33, value("('ab')"), {value("('cd')"), plain}, "declines"},
        {33, value("('ab')"), {value("Symbol('s')")}, "declines"},
        {33, value("('ab')"), {value("(2 ** 0.5)")}, "ab1.4142135623730951"},
        {33, value("('ab')"), {}, "declines"},
        {33, value("('ab'.repeat(2048))"), {value("('c')")}, "declines"},
        {33, value("new String('ab')"), {value("('cd')")}, "declines"},
        // RegExp exec (27) and test (28): a string subject and a lastIndex
        // held in the record answer; what could throw or run script declines.
        {27, value("/b(c)?/"), {value("('abd')")}, "[object]"},
        {27, value("/x/"), {value("('abd')")}, "null"},
        {28, value("/b/"), {value("('abd')")}, "true"},
        {28, value("/x/g"), {value("('abd')")}, "false"},
        {27, value("/b/"), {Value::integer(1)}, "declines"},
        {27, value("/b/"), {}, "declines"},
        {27, plain, {value("('abd')")}, "declines"},
        {27, std::nullopt, {value("('abd')")}, "declines"},
        {27, value("var r = /b/g; r.extra = 1; r"), {value("('abd')")}, "declines"},
        {27, value("Object.freeze(/b/g)"), {value("('abd')")}, "declines"},
        {28,
         value("var t = /b/; t.exec = function() { return null; }; t"),
         {value("('b')")},
         "declines"},
        {28,
         value("/(a+)+$/"),
         {value("('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab')")},
         "declines"},
        // String.prototype.replace (29) by a RegExp with a string.
        {29, value("('a.b.c')"), {value("/\\./g"), value("('-')")}, "a-b-c"},
        {29, value("('a.b.c')"), {value("/\\./"), value("('-')")}, "a-b.c"},
        {29, value("('abc')"), {value("/x/g"), value("('-')")}, "abc"},
        {29, value("('abc')"), {value("/b/g"), value("('$&$&')")}, "declines"},
        {29, value("('abc')"), {value("/(?<n>b)/g"), value("('-')")}, "declines"},
        {29, value("('abc')"), {value("/b/g"), value("(function() {})")}, "declines"},
        {29, value("('abc')"), {value("/b/y"), value("('-')")}, "declines"},
        {29, value("('abc')"), {value("('b')"), value("('-')")}, "declines"},
        {29, value("('abc')"), {value("/b/g")}, "declines"},
        {29, value("new String('abc')"), {value("/b/g"), value("('-')")}, "declines"},
        {29,
         value("var k = /b/g; k[Symbol.replace] = function() {}; k"),
         {value("('abc')"), value("('-')")},
         "declines"},
        {29, value("('ab'.repeat(40000))"), {value("/b/"), value("('-')")}, "declines"},
        {29, value("('ab'.repeat(5000))"), {value("/b/g"), value("('')")}, "declines"},
        {29,
         value("('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab')"),
         {value("/(a+)+$/g"), value("('-')")},
         "declines"},
    };
    // Under a heap limit only the two-part concat, which the behaviour does
    // not reserve for, is answered.
    const std::optional<uint32_t> limit = agent.heap_limit;
    // The value, 1073741824, is far above what these tiny strings need, so a decline below comes
    // from a limit being set and not from the heap running out.
    agent.heap_limit = 1u << 30;
    // The receiver counts as the first part, so one argument makes two parts.
    EXPECT_EQ(fast(33, value("('ab')"), {value("('cd')")}), "abcd");
    // One more argument makes three parts and must decline. With no limit set, the table expects a
    // concat with even more parts to answer, so the limit alone makes the difference.
    EXPECT_EQ(fast(33, value("('ab')"), {value("('cd')"), value("('ef')")}), "declines");
    // The old limit has to be back before the loop, because the table's longer concats expect an
    // answer. The checks above are EXPECTs, which do not leave the function, so this line runs
    // even after one of them fails.
    agent.heap_limit = limit;
    // A failed row does not stop the loop, so one run reports every row that is wrong.
    for (const Row& row : rows) {
        // The receiver and arguments are passed by value, so the call works on copies and the row
        // keeps its own.
        std::string got = fast(row.id, row.receiver, row.arguments);
        // The repeated text is compared by length and content.
        if (row.id == 25 && row.expected.size() == 4096) {
            // The row's expected text is 4096 x's, which only supplies the length; the real answer
            // is 'ab' 2048 times. Its characters are ASCII, so the byte count equals the number of
            // UTF-16 units.
            EXPECT_EQ(got.size(), 4096u);
            // Taking substr from 0 is valid for a string of any length, so if the call declined,
            // this line reports a mismatch and does not throw.
            EXPECT_EQ(got.substr(0, 4), "abab");
            // Without this the x's would be compared with the repeated 'ab' and the row would
            // fail.
            continue;
        }
        // The cast matters because a uint8_t is printed as a character, which would make the id
        // unreadable in the failure message.
        EXPECT_EQ(got, row.expected) << "id " << int(row.id);
    }
}

// hasOwnProperty answered from an ordinary object's storage: every stored
// property counts, whatever its attributes or value; inherited ones do not.
TEST_F(KnownBuiltinCalls, HasOwnPropertyOfStoredProperties) {
    // The answer must come from whether a property is stored, without reading it: the getter that
    // throws 1 is not run, and a stored undefined still counts as present. A key is compared after
    // it becomes a property key, so 7 and '7' are the same, while the symbol s and the string 's'
    // are not. Deleted properties must stop counting, also in a strict arguments object. The
    // object with 40 keys has k0 to k39, so k40 checks a miss on a larger object.
    expect_all(
        *this,
        {
            {"var o = {}; Object.defineProperty(o, 'x', {value: 1});"
             " o.hasOwnProperty('x') + ':' + o.propertyIsEnumerable('x')",
             "true:false"},
            {"var o = {get x() { throw 1; }}; o.hasOwnProperty('x')", "true"},
            {"var o = {x: undefined}; o.hasOwnProperty('x') + ':' + o.hasOwnProperty('y')",
             "true:false"},
            {"var o = Object.create({x: 1}); o.hasOwnProperty('x')", "false"},
            {"var o = {x: 1, y: 2}; delete o.x; o.hasOwnProperty('x') + ':' + "
             "o.hasOwnProperty('y')",
             "false:true"},
            {"var s = Symbol(), o = {[s]: 1}; o.hasOwnProperty(s) + ':' + o.hasOwnProperty('s')",
             "true:false"},
            {"var o = {7: 1}; o.hasOwnProperty(7) + ':' + o.hasOwnProperty('7') + ':' +"
             " o.hasOwnProperty(8)",
             "true:true:false"},
            {"var o = Object.freeze({x: 1}); o.hasOwnProperty('x')", "true"},
            {"(function (a) { return arguments.hasOwnProperty(0) + ':' +"
             " arguments.hasOwnProperty(1) + ':' + arguments.hasOwnProperty('length'); })(1)",
             "true:false:true"},
            {"(function (a) { 'use strict'; delete arguments[0];"
             " return arguments.hasOwnProperty(0); })(1)",
             "false"},
            {"var o = {}; for (var i = 0; i < 40; i++) o['k' + i] = i;"
             " o.hasOwnProperty('k39') + ':' + o.hasOwnProperty('k40')",
             "true:false"},
            {"var a = [1]; a.x = 2; a.hasOwnProperty('x') + ':' + a.hasOwnProperty('y') + ':' +"
             " [].hasOwnProperty('x')",
             "true:false:false"},
        });
}

// The interpreter answers charCodeAt of a string at an Integer position
// itself: heap strings of every storage (their own bytes, a slice of a
// store that is still growing, a text with units of more than one byte),
// every position, and the calls it leaves to the ordinary path (no or two
// arguments, other positions, other receivers, other call forms) give what
// the ordinary call gives. Answers from node.
TEST_F(KnownBuiltinCalls, CharCodeAtInTheLoopAnswersAsTheCall) {
    // In the growing-text case two codes are added as numbers before the comma makes a string:
    // after the first step the text is ab0, so 48 + 97 gives 145. A position of 2 ** 32 + 1 must
    // give NaN; cut to 32 bits it would be 1 and give 98. In the f.call case positions 26 to 29
    // give NaN and count as 1000, so each round of 30 adds 2847 + 4000; three rounds and the first
    // ten letters make 20541 + 1015 = 21556.
    expect_all(
        *this,
        {
            {"var t = 'abcdefghijklmnopqrstuvwxyz', c = '';"
             " for (var i = -2; i <= t.length + 1; i += 3) c += t.charCodeAt(i) + ','; c",
             "NaN,98,101,104,107,110,113,116,119,122,"},
            {"var t = '', c = ''; for (var k = 0; k < 30; k++) {"
             " t += 'ab' + k; c += t.charCodeAt(t.length - 1) + t.charCodeAt(k) + ','; }"
             " c + t.charCodeAt(70)",
             "145,147,98,148,150,102,151,153,106,154,146,100,147,149,104,150,152,108,153,155,"
             "102,146,148,106,149,151,110,152,154,114,97"},
            {"var t = ''; for (var k = 0; k < 300; k++) t += 'ab' + k;"
             " var u = 'front-' + t, c = u.charCodeAt(0) + ',';"
             " for (var i = 0; i < 60; i += 7) c += t.charCodeAt(i) + u.charCodeAt(i) + ','; c",
             "102,199,196,102,194,196,155,146,150,146,"},
            {"var t = 'h\\u00e9llo w\\u00f6rld \\u2713 \\u{1F600} end', c = '';"
             " for (var i = -1; i <= t.length; i++) c += t.charCodeAt(i) + ','; c",
             "NaN,104,233,108,108,111,32,119,246,114,108,100,32,10003,32,55357,56832,32,101,110,"
             "100,NaN,"},
            {"var t = 'abcdefghijklmnop' + '\\u{1F600}', c = '';"
             " for (var i = 14; i <= t.length; i++) c += t.charCodeAt(i) + ','; c",
             "111,112,55357,56832,NaN,"},
            {"var t = 'abcdefghijkl'; t.charCodeAt() + ':' + t.charCodeAt(1, 5) + ':' +"
             " t.charCodeAt(1.5) + ':' + t.charCodeAt(-0) + ':' + t.charCodeAt('2') + ':' +"
             " t.charCodeAt(2 ** 32 + 1) + ':' + t.charCodeAt(-(2 ** 40))",
             "97:98:98:97:99:NaN:NaN"},
            {"var o = new String('abcdefghijkl'); o.charCodeAt(3) + ':' +"
             " 'abcdefghijkl'['charCodeAt'](4) + ':' + String.prototype.charCodeAt.call(123456789, "
             "2)",
             "100:101:51"},
            {"var f = 'q'.charCodeAt, s = 0;"
             " for (var i = 0; i < 100; i++) s += f.call('abcdefghijklmnopqrstuvwxyz', i % 30) || "
             "1000;"
             " s",
             "21556"},
            {"var t = 'abcdefghijkl', s = 0; function at(k) { return t.charCodeAt(k); }"
             " for (var i = 0; i < 12; i++) s = s * 3 + at(i) | 0; s",
             "25907694"},
        });
}

// Scripts reach the fast paths through direct calls and through call; the
// results are those of the ordinary calls.
TEST_F(KnownBuiltinCalls, ScriptsSeeTheSameResults) {
    expect_all(
        *this,
        {
            {"Math.floor('1.5')", "1"},
            {"var n = 0; Math.max(1, { valueOf() { n++; return 2; } }) + ':' + n", "2:1"},
            {"Math.floor.call(null, 2.5)", "2"},
            {"var o = {x: 1}; o.hasOwnProperty('x') + ':' + o.hasOwnProperty(0.5)", "true:false"},
            {"var n = 0; var p = new Proxy({}, { getOwnPropertyDescriptor() { n++; } }); "
             "p.hasOwnProperty('x') + ':' + n",
             "false:1"},
            {"(1.005).toFixed(2) === Number.prototype.toFixed.call(1.005, 2)", "true"},
            {"(1).toFixed(101)", "throws RangeError: Fraction digits count out of range"},
            {"(1.25).toFixed('1')", "1.3"},
            {"'ab'.repeat(2049).length + ':' + 'ab'.repeat(2048).length + ':' + ('' === "
             "''.repeat(5))",
             "4098:4096:true"},
            {"'x'.repeat(-1)", "throws RangeError: count must not be negative"},
            {"Object.prototype.hasOwnProperty.call('abc', 1)", "true"},
            {"var t = 'a\\u00e9\\u{1F600}', c = ''; for (var i = -1; i <= t.length; i++)"
             " c += t.charCodeAt(i) + ','; c",
             "NaN,97,233,55357,56832,NaN,"},
            {"'abc'.charCodeAt('1') + ':' + 'abc'.charCodeAt() + ':' + 'abc'.charCodeAt(1.9) +"
             " ':' + String.prototype.charCodeAt.call('xyz', 2) + ':' +"
             " String.prototype.charCodeAt.call(12, 1)",
             "98:97:98:122:50"},
            {"String.prototype.charCodeAt.call(undefined, 0)",
             "throws TypeError: Argument cannot be converted into an object"},
            {"var o = String.prototype.charCodeAt; String.prototype.charCodeAt = function(i) {"
             " return i * 2; }; var r = 'q'.charCodeAt(3); String.prototype.charCodeAt = o;"
             " r + ':' + 'q'.charCodeAt(0)",
             "6:113"},
            {"var t = 'a\\u{1F600}\\udc00', c = ''; for (var i = -1; i <= t.length; i++)"
             " c += t.codePointAt(i) + ','; c",
             "undefined,97,128512,56832,56320,undefined,"},
            {"'abc'.codePointAt('1') + ':' + 'abc'.codePointAt() + ':' + 'abc'.codePointAt(1.9) +"
             " ':' + String.prototype.codePointAt.call(12, 1) + ':' + 'abc'.codePointAt(-0)",
             "98:97:98:50:97"},
            {"String.prototype.codePointAt.call(null, 0)",
             "throws TypeError: Argument cannot be converted into an object"},
            {"var o = String.prototype.codePointAt; String.prototype.codePointAt = function(i) {"
             " return -i; }; var r = 'q'.codePointAt(3); String.prototype.codePointAt = o;"
             " r + ':' + 'q'.codePointAt(0)",
             "-3:113"},
            {"var u = function(s) { var r = ''; for (var k = 0; k < s.length; k++)"
             " r += s.charCodeAt(k).toString(16) + ' '; return r; };"
             " var t = 'ab\\u{1F600}c', c = ''; for (var i = -1; i <= t.length + 1; i++)"
             " c += u(t.substring(i, 3)) + '|' + u(t.substring(i)) + ','; c",
             "61 62 d83d |61 62 d83d de00 63 ,61 62 d83d |61 62 d83d de00 63 ,"
             "62 d83d |62 d83d de00 63 ,d83d |d83d de00 63 ,|de00 63 ,de00 |63 ,"
             "de00 63 |,de00 63 |,"},
            {"'abcdef'.substring('1', 3.5) + ':' + 'abcdef'.substring(NaN, -Infinity) + ':' +"
             " String.prototype.substring.call(12345, 1, 3) + ':' + 'abc'.substring(undefined, 2)",
             "bc::23:ab"},
            {"String.prototype.substring.call(null, 0)",
             "throws TypeError: Argument cannot be converted into an object"},
            {"var o = String.prototype.substring; String.prototype.substring = function(a, b) {"
             " return a + b; }; var r = 'q'.substring(3, 4); String.prototype.substring = o;"
             " r + ':' + 'qrs'.substring(1)",
             "7:rs"},
            {"'ab'.concat('cd', '', 'ef') + ':' + 'ab'.concat(1, null) + ':' + 'ab'.concat() + ':' "
             "+"
             " String.prototype.concat.call(7, 'x') + ':' + 'ab'.concat({ toString() { return 'o'; "
             "} })",
             "abcdef:ab1null:ab:7x:abo"},
            {"'x'.concat(-0, 1e21, 0.1, 2n, false) + ':' + 'x'.concat(NaN, -Infinity)",
             "x01e+210.12false:xNaN-Infinity"},
            {"'x'.concat('y', Symbol('s'))", "throws TypeError: Cannot turn Symbol into string"},
            {"String.prototype.concat.call(undefined, 'x')",
             "throws TypeError: Argument cannot be converted into an object"},
            {"'\\ud83d'.concat('\\ude00') === '\\u{1F600}'", "true"},
            {"var o = String.prototype.concat; String.prototype.concat = function(x) {"
             " return x + x; }; var r = 'q'.concat('z'); String.prototype.concat = o;"
             " r + ':' + 'q'.concat('z')",
             "zz:qz"},
            {"Number.isSafeInteger.call(null, -0) + ':' + Number.isInteger(2 ** 60)", "true:true"},
            {"var m = new Map(); m.set(-0, 'z').set('k', 'v'); m.get(0) + m.get('k') + m.has(-0) + "
             "m.size +"
             " Map.prototype.get.call(m, 'k')",
             "zvtrue2v"},
            {"var s = new Set(); s.add(1).add(1).add(2); s.has(1) + ':' + s.size + ':' + "
             "Set.prototype.has.call(s, 2)",
             "true:2:true"},
            {"Map.prototype.get.call({}, 1)", "throws TypeError: Object is not a Map"},
            {"Set.prototype.add.call(new Map(), 1)", "throws TypeError: Object is not a Set"},
            {"var r = /(\\d)(x)?/g, s = 'a1b2', out = ''; var m;"
             " while ((m = r.exec(s)) !== null)"
             "   out += m[0] + m[1] + m[2] + m.index + m.input + r.lastIndex + ';';"
             " out + r.lastIndex",
             "11undefined1a1b22;22undefined3a1b24;0"},
            {"var y = /b/y; y.lastIndex = 1; y.test('ab') + ':' + y.lastIndex + ':' + "
             "y.test('ab') + ':' + y.lastIndex",
             "true:2:false:0"},
            {"var g = /a/g; g.lastIndex = 9; g.exec('aa') + ':' + g.lastIndex", "null:0"},
            {"RegExp.prototype.exec.call(/(?<n>q)/, 'xq').groups.n", "q"},
            {"var d = /a/g; Object.defineProperty(d, 'lastIndex', {writable: false}); d.exec('a')",
             "throws TypeError: Could not set property 'lastIndex'."},
            {"/a/.exec({toString() { return 'za'; }}).index", "1"},
            {"/(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab')",
             "throws RangeError: regular expression is too complex to match"},
            {"var g = /a/g; g.lastIndex = 2; var t = 'aXa'.replace(g, 'b'); t + g.lastIndex",
             "bXb0"},
            {"var n = /a/; n.lastIndex = 2; 'aXa'.replace(n, 'b') + n.lastIndex", "bXa2"},
            {"'aaa'.replace(/a*/g, '-') + '|' + '\\u{1F600}x'.replace(/(?:)/gu, '.').length + '|' +"
             " '\\u{1F600}x'.replace(/(?:)/g, '.').length",
             "--|6|7"},
            {"'x\\u00e9y\\u00e9'.replace(/\\u00e9/g, 'E')", "xEyE"},
            {"var f = /a/g; Object.defineProperty(f, 'lastIndex', {writable: false});"
             " 'aa'.replace(f, 'b')",
             "throws TypeError: Could not set property 'lastIndex'."},
            {"var d = Object.getOwnPropertyDescriptor(RegExp.prototype, Symbol.replace), n = 0;"
             " Object.defineProperty(RegExp.prototype, Symbol.replace, {get() { n++; return "
             "d.value; },"
             " configurable: true}); var k = 'abc'.replace(/c/, 'z');"
             " Object.defineProperty(RegExp.prototype, Symbol.replace, d); k + n",
             "abz1"},
            {"'ab'.repeat(5000).replace(/b/g, '').length + ':' + 'ab'.repeat(40000).replace(/a/, "
             "'').length",
             "5000:79999"},
            {"'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab'.replace(/(a+)+$/g, 'x')",
             "throws RangeError: regular expression is too complex to match"},
            {"String.prototype.replace.call('q.q', /\\./g, '!') + 'abc'.replace(/b/g, 7) +"
             " 'abc'.replace(/b/g)",
             "q!qa7caundefinedc"},
            {"var f = Math.random; var a = f(); var b = f.call(null); a >= 0 && a < 1 && b >= 0 && "
             "b < 1 && a !== b",
             "true"},
        });
}

// Math.random draws from the agent's one generator whichever route the call
// takes (direct, through call, through Reflect.apply, which is an ordinary
// call), with no gaps; two agents never share a sequence.
TEST(MathRandomState, OneSequencePerAgent) {
    // Takes the runner by reference, so each call carries on from the generator state the previous
    // one left.
    auto text = [](testing_script::ScriptRunner& runner, const char* source) {
        const uint32_t exe = runner.compile(source);
        // An EXPECT is used because the ASSERT forms return void and cannot stand in a lambda that
        // returns a value.
        EXPECT_NE(exe, 0u);
        return text_for_message(runner.agent, runner.run_compiled(exe).value);
    };
    testing_script::ScriptRunner first;
    // Both runners are alive at once, each with its own agent, so the final comparison is between
    // two generators that exist side by side.
    testing_script::ScriptRunner second;
    // Only the draw matters here, and its text is dropped. The state copied next then belongs to a
    // generator already in use.
    text(first, "Math.random() + ''");
    // These are copies, so the prediction loop does not advance the agent's generator. They must
    // be taken before the draws script runs, or the prediction would start too late.
    uint64_t s0 = first.agent.math_random_state[0];
    uint64_t s1 = first.agent.math_random_state[1];
    std::string expected;
    // One round for each of the four draws in the script below.
    for (int i = 0; i < 4; ++i) {
        // Repeats one generator step in plain arithmetic. With s0 = 1 and s1 = 2, t is 8388609, t
        // >> 17 is 64 and s1 >> 26 is 0, so y is 8388675. The shifts rely on unsigned 64-bit
        // words, where bits pushed out at the top are simply lost.
        const uint64_t t = s0 ^ (s0 << 23);
        const uint64_t y = t ^ (t >> 17) ^ s1 ^ (s1 >> 26);
        // The old s1 must move down before y replaces it; in the other order both words would hold
        // y.
        s0 = s1;
        s1 = y;
        // The comma matches the default separator of join().
        if (i) expected += ",";
        // Here s0 is already the old s1, so the sum is of the two newest words and may wrap.
        // Dropping 11 bits leaves 53, which a double holds exactly, and scaling by 2 to the power
        // -53 puts the result at 0 or above and below 1. In the example above, 8388677 >> 11 is
        // 4096, giving 2 to the power -41.
        expected += number_to_js_string(std::ldexp(double((y + s0) >> 11), -53)).view();
    }
    // Array elements are evaluated from left to right, so the order of the routes is fixed and
    // each number can be matched to its round.
    const char* draws =
        "var f = Math.random; [f(), f.call(null), Reflect.apply(f, null, []), f()].join()";
    // A route with its own generator, or one that drew an extra number, would shift or change a
    // value and break the match.
    EXPECT_EQ(text(first, draws), expected);
    // The first runner has moved on by now, so its next four numbers are compared with the second
    // runner's first four. Only the whole joined texts have to differ.
    EXPECT_NE(text(second, draws), text(first, draws));
}

}  // namespace
}  // namespace korva
