// Arithmetic on doubles as scripts see it. The interpreter runs a run of
// + - * / whose steps feed each other through the result register on the
// doubles themselves and makes a number value only of the last step, so each
// shape below is checked against the same arithmetic done one stored step at
// a time, over operands that reach every number kind and the values whose
// encoding is special (-0, NaN, the infinities, 2^53, integer-valued steps),
// and against operands that are not numbers, where the run must hand over to
// the general path at the right step. Runs also keep a sum held on the value
// stack as a double across the element reads and the property reads through
// a site's memo that feed it.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;
using test_engine::expect_completions_collecting;
using test_engine::NamedCase;

// `check(f, g)` calls both functions with every triple of `inputs` and
// answers "ok" or the first triple where their results differ (Object.is).
constexpr std::string_view kPrelude =
    "var inputs = [0, -0, 1, -1, 0.5, 0.1, -2.75, 3, 1e300, -1e-300, 9007199254740991, "
    "9007199254740992,"
    " NaN, Infinity, -Infinity, 1 / 3];\n"
    "function check(f, g) {\n"
    "  for (var i = 0; i < inputs.length; i++) for (var j = 0; j < inputs.length; j++)"
    "   for (var k = 0; k < inputs.length; k++) {\n"
    "    var x = inputs[i], y = inputs[j], z = inputs[k];\n"
    "    var a = f(x, y, z), b = g(x, y, z);\n"
    "    if (!Object.is(a, b)) return 'differs at ' + [x, y, z].join() + ': ' + a + ' vs ' + b;\n"
    "  }\n"
    "  return 'ok';\n"
    "}\n";

// A body of `function f(x, y, z)`, called as f(2.5, 3, 3), and its answer.
struct BodyCase {
    const char* name;
    const char* body;
    const char* expected;
};

void expect_bodies_of_f(std::span<const BodyCase> cases) {
    for (const BodyCase& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(std::string("function f(x, y, z) { ") + c.body + " }\nf(2.5, 3, 3)"),
                  c.expected)
            << c.name;
    }
}

struct NumberArithmeticCase {
    const char* name;
    const char* chained;  // the arithmetic in one expression
    const char* stepped;  // the same steps, each stored in a variable first
};

TEST(NumberArithmeticTest, ChainedStepsGiveWhatStoredStepsGive) {
    const NumberArithmeticCase cases[] = {
        {"stack operands", "return x * y + z;", "var t = x * y; return t + z;"},
        {"constants on either side", "return (x * 0.5 + y * z) - 0.25;",
         "var p = x * 0.5; var q = y * z; var t = p + q; return t - 0.25;"},
        {"locals as left operands", "return x - (y / (z + 0.1));",
         "var t = z + 0.1; t = y / t; return x - t;"},
        {"a long run", "return (x + (y * (z - (x / (y + 0.3))))) * 0.7;",
         "var t = y + 0.3; t = x / t; t = z - t; t = y * t; t = x + t; return t * 0.7;"},
        {"compound assignment", "var s = x; s += y * z; s *= 0.5 + z; return s;",
         "var s = x; var t = y * z; s = s + t; var u = 0.5 + z; s = s * u; return s;"},
        {"call arguments", "return Math.max(x * y + z, -(y - z * 0.5));",
         "var a = x * y; a = a + z; var b = z * 0.5; b = y - b; b = -b; return Math.max(a, b);"},
        {"properties and elements",
         "var o = {p: x}, e = [y]; o.p = o.p * z + e[0] / 3; e[0] = (o.p - y) * 2; return e[0];",
         "var o = {p: x}, e = [y]; var t = o.p * z; var u = e[0] / 3; o.p = t + u; var v = o.p - "
         "y; e[0] = v * 2;"
         " return e[0];"},
        {"sums of elements",
         "var e = [x, y, z]; var i = 0; return (e[i] + e[++i] + e[++i]) * 0.5 + x;",
         "var e = [x, y, z]; var t = e[0] + e[1]; t = t + e[2]; t = t * 0.5; return t + x;"},
        {"a held sum under a product",
         "var e = [y, z, x, 0.3]; var i = 0, j = 1, k = 2, c = 0.7;"
         " return (e[3] + x * (y + e[i++] + e[j++] + e[k++])) * c;",
         "var e = [y, z, x, 0.3]; var t = y + e[0]; t = t + e[1]; t = t + e[2]; t = x * t; t = "
         "e[3] + t; return t * 0.7;"},
        {"held sums written back",
         "var e = [x, y, z]; var l = e[0], i = 0;"
         " l = e[i] = (e[i] + z * (l + e[++i] + e[++i])) / y; return l - e[0] + e[1];",
         "var e = [x, y, z]; var t = x + y; t = t + z; t = z * t; t = x + t; t = t / y; e[0] = t;"
         " var u = t - t; return u + y;"},
        {"properties of this and of a local",
         "var o = {x: x, y: y, z: z, d: function (w) { return this.x * w.x + this.y * w.y + this.z "
         "* w.z; }};"
         " return o.d(o) - o.d({x: z, y: x, z: y}) * 0.5;",
         "var a = x * x; var b = y * y; var t = a + b; var c = z * z; t = t + c;"
         " a = x * z; b = y * x; var u = a + b; c = z * y; u = u + c; u = u * 0.5; return t - u;"},
        {"properties between held sums",
         "var o = {p: x, q: y}; var e = [z, x]; var i = 0;"
         " return (o.p + e[i] + o.q * (e[++i] + o.p)) / o.q;",
         "var t = x + z; var u = x + x; u = y * u; t = t + u; return t / y;"},
        {"a property read replaces an unboxed result",
         "var o = {p: y}; var t = (x * z, o.p); return t * x + z;", "var a = y * x; return a + z;"},
        {"integer-valued steps", "return (x * 0 + 2) * (y * 0 + 3) / 2 - z * 0;",
         "var a = x * 0; a = a + 2; var b = y * 0; b = b + 3; var c = a * b; c = c / 2; var d = z "
         "* 0; return c - d;"},
    };
    for (const NumberArithmeticCase& c : cases) {
        Engine engine;
        const std::string source = std::string(kPrelude) + "function f(x, y, z) { " + c.chained +
                                   " }\nfunction g(x, y, z) { " + c.stepped + " }\ncheck(f, g)";
        EXPECT_EQ(engine.run(source), "'ok'") << c.name;
    }
}

TEST(NumberArithmeticTest, ARunStopsAtAnOperandThatIsNoNumber) {
    const BodyCase cases[] = {
        {"a string on the right", "return x * 0.5 + '!';", "'1.25!'"},
        {"a string on the stack", "return '#' + (x * 0.5 + y);", "'#4.25'"},
        {"a string after a run", "return (x * 0.5 - y) + ('' + z);", "'-1.753'"},
        {"an object with valueOf",
         "var o = {valueOf: function() { return 0.25; }}; return '' + (x * y + o) * 2;", "'15.5'"},
        {"a string element after a held sum",
         "var e = [x, '!']; var i = 0; return (y + e[i] + e[++i]) + z;", "'5.5!3'"},
        {"a hole after a held sum",
         "var e = [x, , y]; var i = 0; return '' + (y + e[i] + e[++i]) * 2;", "'NaN'"},
        {"a getter element after a held sum",
         "var e = [x]; Object.defineProperty(e, 1, {get: function() { return z * 0.5; }}); var i = "
         "0;"
         " return (y * 0.5 + e[i] + e[++i]) * 2;",
         "11"},
        {"a string property", "var o = {s: '!'}; return x * 0.5 + o.s;", "'1.25!'"},
        {"a getter property",
         "var o = {get p() { return z * 0.5; }}; return '' + (x * 0.5 + o.p) * 2;", "'5.5'"},
        {"an inherited getter on this",
         "var P = {get p() { return this.q * 2; }}; var o = Object.create(P); o.q = y;"
         " o.f = function () { return x * 0.5 + this.p; }; return '' + o.f();",
         "'7.25'"},
        {"an array's length", "var e = [1, 2, 3]; return '' + (x * 0.5 + e.length);", "'4.25'"},
        {"a primitive this",
         "var h = function () { 'use strict'; return x * 0.5 + this.p; }; return '' + h.call(5);",
         "'NaN'"},
        {"a property a setter call changed",
         "var o = {p: 1.5, set q(v) { this.p = v * 2; }};"
         " var r = x * 0.5 + o.p; o.q = y; return r + (x * 0.5 + o.p);",
         "10"},
        {"a BigInt", "return x * 0.5 + 1n;",
         "throws TypeError: The left and right-hand sides do not have the same type."},
    };
    expect_bodies_of_f(cases);
}

// A run's element reads step their keys (x[++c], x[c++], x[--c]) as the
// loop would: the counter keeps the stepped Integer, and a step that would
// leave the safe integers ends the run before anything changed. Answers
// from node.
TEST(NumberArithmeticTest, ARunStepsElementKeysAsTheLoopWould) {
    const BodyCase cases[] = {
        {"a key stepped up from -1",
         "var e = [x, y]; var i = -1; var r = (x * 0.5 + e[++i]) * 2; return [r, i, typeof "
         "i].join();",
         "'7.5,0,number'"},
        {"keys read before their steps",
         "var e = [x, y, z]; var i = 0; var r = (x * 0.5 + e[i++] + e[i++]) * 2; return [r, "
         "i].join();",
         "'13.5,2'"},
        {"keys stepped down",
         "var e = [x, y, z]; var i = 3; var r = (x * 0.5 + e[--i] + e[--i]) * 2; return [r, "
         "i].join();",
         "'14.5,1'"},
        {"a step to the largest safe integer",
         "var e = [x]; var i = 9007199254740990; var r = (x * 0.5 + e[++i]) * 2; return [r, "
         "i].join();",
         "'NaN,9007199254740991'"},
        {"a step past the largest safe integer",
         "var e = [x]; var i = 9007199254740991; var r = (x * 0.5 + e[++i]) * 2; return [r, "
         "i].join();",
         "'NaN,9007199254740992'"},
        {"a step past the smallest safe integer",
         "var e = [x]; var i = -9007199254740991; var r = (x * 0.5 + e[--i]) * 2; return [r, "
         "i].join();",
         "'NaN,-9007199254740992'"},
        {"an element under a constant",
         "var e = [x, y, z]; var i = 0; var t = x * y; var l = e[++i] * 0.25; return [t + l, "
         "i].join();",
         "'8.25,1'"},
        // Keys about 2^24, past which a 32-bit word's key has a high half.
        {"keys stepped up across 2^24",
         "var e = []; e[16777215] = x; e[16777216] = y; e[16777217] = z; var i = 16777214;"
         " var r = (x * 0.5 + e[++i] + e[++i] + e[++i]) * 2; return [r, i].join();",
         "'19.5,16777217'"},
        {"keys read before their steps across 2^24",
         "var e = []; e[16777215] = x; e[16777216] = y; var i = 16777215;"
         " var r = (x * 0.5 + e[i++] + e[i++]) * 2; return [r, i].join();",
         "'13.5,16777217'"},
        {"keys stepped down through 0",
         "var e = [x, y]; var i = 2; var r = (x * 0.5 + e[--i] + e[--i]) * 2;"
         " var s = (x * 0.5 + e[--i]) * 2; return [r, s, i].join();",
         "'13.5,NaN,-1'"},
        {"a key of 2^24 read as it lies",
         "var e = []; e[16777216] = y; var k = 16777216; var r = (x * 0.5 + e[k]) * 2;"
         " return [r, k].join();",
         "'8.5,16777216'"},
        {"a key stepped up to 2^24 over stored elements",
         "var e = [x, y, z]; var i = 16777215; var r = (x * 0.5 + e[++i]) * 2;"
         " var s = (x * 0.5 + e[i - 16777216]) * 2; return [r, s, i].join();",
         "'NaN,7.5,16777216'"},
        {"a key of 2^24 over stored elements",
         "var e = [x, y]; var k = 16777216; var r = (x * 0.5 + e[k]) * 2; return [r, k].join();",
         "'NaN,16777216'"},
    };
    expect_bodies_of_f(cases);
}

// Loops whose bodies run on doubles, ended by a compare of numbers: counters
// stepped up and down and compared with bounds of their own, with doubles
// and NaN, and with bounds read from an outer function's binding or global
// ones; compares that jump forward inside the body and back at its end,
// into an outer loop; sums that stay -0; and where the general path must
// take over: a hole, an element that is no number (the array changes its
// elements' kind part-way), a string that the body's first step meets, a
// bound not initialized yet, a global that a getter answers. Answers from
// node; each script also runs with a collection at every safepoint.
TEST(NumberArithmeticTest, LoopsOnDoublesGiveWhatNodeGives) {
    const NamedCase cases[] = {
        {"a relaxation bounded by an outer binding",
         "var relax = (function (width) { return function (x, x0, a, inv) {"
         " var l = x[0], c = 1, p = 0, n = 2; for (var i = 1; i <= width; i++)"
         " l = x[c] = (x0[c] + a * (l + x[++c] + x[++p] + x[++n])) * inv; return l; }; })(7);"
         " var x = [], x0 = [];"
         " for (var i = 0; i < 10; i++) { x.push(i * 0.37 + 0.01); x0.push(i * 0.11 + 0.03); }"
         " var l = relax(x, x0, 0.3, 0.7); [l, x.join()].join(';')",
         "'2.9729940396819443;0.01,0.5725999999999999,1.000846,1.4008776599999997,"
         "1.7949843085999995,2.1878467048059993,2.5804478080092594,2.9729940396819443,"
         "2.9699999999999998,3.34'"},
        {"a counter stepped down to a bound of its own",
         "function f(x, w) { var s = 0.5; for (var i = w; i >= 1; i--) s = s * 0.75 + x[i];"
         " return [s, i].join(); } f([0.25, 1.5, -2.5, 3.25, 0.125], 4)",
         "'1.6640625,0'"},
        {"a double bound in an outer binding",
         "var g = (function (w) { return function (x) { var s = 0.1;"
         " for (var i = 0; i < w; i++) s = (s + x[i]) * 1.5; return [s, i].join(); }; })(2.5);"
         " g([0.5, 0.25, 0.125, 4])",
         "'2.775,3'"},
        {"a NaN bound",
         "var g = (function (w) { return function (x) { var s = 0.1, i = 0;"
         " do { s = (s + x[i]) * 1.5; i++; } while (i < w); return [s, i].join(); }; })(NaN);"
         " g([0.5, 0.25])",
         "'0.8999999999999999,1'"},
        {"sums that stay -0",
         "function f(x, n) { var s = -0; for (var i = 0; i < n; i++) s = s * 0.5 + x[i];"
         " return Object.is(s, -0) + ',' + (1 / x[1]); } f([-0, -0, -0], 3)",
         "'true,-Infinity'"},
        {"a hole part-way",
         "function f(x, n) { var s = 0.5; for (var i = 0; i < n; i++) s = s * 0.5 + x[i];"
         " return s; } var e = [0.25, 1.5, , 3.25]; [f(e, 2), f(e, 4)].join()",
         "'1.75,NaN'"},
        {"an element that is no number part-way",
         "function f(x, y, n) { var l = 0.5; for (var i = 0; i < n; i++) l = x[i] = l * 0.5 + y[i];"
         " return [l, x.join('|')].join(';'); }"
         " f([0.1, 0.2, 0.3, 0.4, 0.5], [0.25, 1.5, '!', 3.25, 0.5], 5)",
         "'NaN;0.5|1.75|0.875!|NaN|NaN'"},
        {"a counter that is a double",
         "function f(x) { var s = 0.5; for (var i = 0.5; i < 3; i++) s = s * 1.25 + x[i | 0];"
         " return [s, i].join(); } f([0.25, 1.5, 2.75])",
         "'5.9921875,3.5'"},
        {"a bound in its temporal dead zone",
         "function outer(x) { function g() { var s = 0.5;"
         " for (var i = 0; i < w; i++) s = s * 1.25 + x[i]; return s; }"
         " var r; try { r = g(); } catch (e) { r = e.name; } let w = 2; return [r, g()].join(); }"
         " outer([0.25, 1.5, 2.75])",
         "'ReferenceError,2.59375'"},
        {"forward jumps that clamp each step",
         "var clamp = (function (n) { return function (x, lo, hi) { var s = 0.5;"
         " for (var i = 0; i < n; i++) { var v = x[i] * 1.5 - 0.25; if (v < lo + 0) v = lo;"
         " else if (hi + 0 < v) v = hi; s = s * 0.5 + v; } return s; }; })(5);"
         " [clamp([0.25, -3, 2.5, 0.75, 9], 0.1, 2.2),"
         " clamp([0.5, 1, 1.5, 2, 2.5], -Infinity, Infinity)].join()",
         "'3.2234375,5.578125'"},
        {"a string where the body's first step meets it on a later round",
         "var g = (function (n) { return function (x) { var s = 0.25;"
         " for (var i = 0; i < n; i++) s = x[i] + s * 0.5; return [s, i].join(); }; })(4);"
         " [g([0.5, 1.5, 2.5, 3.5]), g([0.5, 'a', 2.5, 3.5]), g([0.5, 1.5, 2.5, 'b'])].join(';')",
         "'5.203125,4;NaN,4;b1.703125,4'"},
        {"a compare of doubles that ends a do-while",
         "function f(lim) { var s = 0.1, n = 0; do { s = s * 1.5 + 0.25; n++; } while (s < lim);"
         " return [s, n].join(); } [f(1000.5), f(NaN), f(-1)].join(';')",
         "'1329.6026920318604,19;0.4,1;0.4,1'"},
        {"a negated compare with a NaN bound",
         "function f(lim) { var s = 0.1, n = 0; while (!(s >= lim)) { s = s * 1.5 + 0.25; n++;"
         " if (n > 50) break; } return [s, n].join(); } [f(100.5), f(NaN)].join(';')",
         "'116.2717041015625,13;573859349.6926446,51'"},
        {"a solver's rows, the inner loop's end going on into the outer one's",
         "var solver = (function (width, height, rowSize) { return function (x, x0) {"
         " for (var j = 1; j <= height; j++) { var lastRow = (j - 1) * rowSize,"
         " currentRow = j * rowSize, nextRow = (j + 1) * rowSize; var lastX = x[currentRow];"
         " ++currentRow; for (var i = 1; i <= width; i++) lastX = x[currentRow] ="
         " (x0[currentRow] + 0.25 * (lastX + x[++currentRow] + x[++lastRow] + x[++nextRow]))"
         " * 0.5; } return x.join(); }; })(3, 2, 5); var x = [], x0 = [];"
         " for (var q = 0; q < 20; q++) { x.push(q * 0.37 + 0.01); x0.push(q * 0.11 + 0.03); }"
         " solver(x, x0)",
         "'0.01,0.38,0.75,1.1199999999999999,1.49,1.86,1.46,1.6037499999999998,1.81546875,3.34,"
         "3.71,2.56375,2.5859375,2.76267578125,5.1899999999999995,5.56,5.93,6.3,6.67,7.04'"},
        {"a counted loop to a local bound that is a double or NaN",
         "function f(x, w) { var s = 0.5; for (var i = 0; i < w; i++) s = s * 0.75 + x[i];"
         " return [s, i].join(); } [f([0.25, 1.5, 2.75, 4], 2.5), f([0.25, 1.5], NaN),"
         " f([0.25, 1.5, 2.75, 4], 3), f([0.25, 1.5, 2.75, 4], 0)].join(';')",
         "'4.2265625,3;0.5,0;4.2265625,3;0.5,0'"},
        {"global arrays, a global sum and a global bound, one array later a getter's",
         "globalThis.ga = [0.25, 1.5, 2.75, 4.5]; var gs = 0.5; let gw = 3; function h() {"
         " for (var i = 0; i < gw; i++) gs = gs * 0.5 + ga[i] * 0.25; return gs; }"
         " var r1 = h(); ga = [1.5, 0.5, 2.5]; var r2 = h();"
         " Object.defineProperty(globalThis, 'ga', {get: function () { return [2, 4, 8]; },"
         " configurable: true}); var r3 = h(); [r1, r2, r3].join()",
         "'0.953125,0.900390625,2.737548828125'"},
        {"a bound that a getter answers",
         "Object.defineProperty(globalThis, 'gw', {get: function () { return 3; },"
         " configurable: true});"
         " function f(x) { var s = 0.5; for (var i = 0; i < gw; i++) s = s * 1.25 + x[i];"
         " return s; } String(f([0.25, 1.5, 2.75]))",
         "'5.9921875'"},
    };
    expect_completions_collecting("", cases);
}

// A run's element reads over receivers whose elements no array storage
// holds: typed arrays (within and past the view), an arguments object, an
// ordinary object under string keys, holes (one that the prototype chain
// fills), keys that the result register gives, an array whose storage
// grows part-way, and the reads of compound assignments; elements that
// are -0 and NaN. Answers from node; each script also runs with a
// collection at every safepoint.
TEST(NumberArithmeticTest, RunsReadElementsThatNoArrayStorageHolds) {
    const NamedCase cases[] = {
        {"a relaxation over Float64Arrays",
         "function relax(x, x0, n) { var l = x[0], c = 1, p = 0, q = 2; for (var i = 1; i <= n; "
         "i++)"
         " l = x[c] = (x0[c] + 0.3 * (l + x[++c] + x[++p] + x[++q])) * 0.7; return l; }"
         " var x = new Float64Array(8), x0 = new Float64Array(8);"
         " for (var i = 0; i < 8; i++) { x[i] = i * 0.37 + 0.01; x0[i] = i * 0.11 + 0.03; }"
         " [relax(x, x0, 5), Array.from(x).join()].join(';')",
         "'2.1878467048059993;0.01,0.5725999999999999,1.000846,1.4008776599999997,"
         "1.7949843085999995,2.1878467048059993,2.2299999999999995,2.5999999999999996'"},
        {"an Int32Array read past its view",
         "function f(t, n) { var s = 0.5, c = -1; for (var i = 0; i < n; i++) s = s * 0.5 + t[++c];"
         " return [s, c].join(); }"
         " [f(new Int32Array([3, -4, 5]), 3), f(new Int32Array([3, -4, 5]), 4)].join(';')",
         "'3.8125,2;NaN,3'"},
        {"an arguments object's elements",
         "function g() { var s = 0.25, c = -1; for (var i = 0; i < arguments.length; i++)"
         " s = (s + arguments[++c]) * 1.5; return s; } String(g(0.5, 1.25, -3))",
         "'0.84375'"},
        {"an object's properties under string keys",
         "function h(o, k, j) { return (o.a * 0.5 + o[k] * 0.25 + o[j]) * 2; }"
         " String(h({a: 1.5, b: 2.25, c: -0.5}, 'b', 'c'))",
         "'1.625'"},
        {"keys the result register gives",
         "function f(x, n) { var s = 0.5; for (var i = 0; i < n; i++) s = s * 0.5 + x[i + 1];"
         " return s; } [f([0.25, 1.5, 2.75, -1], 3), f([0.25, 1.5, , -1], 3), f([0.25, 1.5], "
         "3)].join()",
         "'0.8125,NaN,NaN'"},
        {"a hole that the prototype chain fills",
         "function f(x) { var c = -1; var s = (x[++c] * 0.5 + x[++c]) * 2; return s; }"
         " var p = [0.5, 3.25]; var e = Object.setPrototypeOf([0.75, , 2], p); String(f(e))",
         "'7.25'"},
        {"an array that grows part-way",
         "function f(x, n) { var s = 0.5; for (var i = 0; i < n; i++) { s = s * 0.5 + x[i];"
         " if (i == 1) for (var k = 0; k < 40; k++) x.push(k * 0.125); }"
         " return [s, x.length].join(); } f([0.25, 1.5, 2.75, -1], 6)",
         "'0.328125,44'"},
        {"elements that compound assignments read",
         "function f(x, k) { var s = x[0] * 0.5; x[k] += s * 2; x[k] -= s * 0.25; return x.join(); "
         "}"
         " function g(o, k) { var s = o.a * 0.5; o[k] += s * 2; return [o.a, o.b].join(); }"
         " [f([0.5, 1.25, 3], 1), f([0.5, 1.25, 3], 3), g({a: 1.5, b: 2.25}, 'b'),"
         " f(new Float64Array([0.5, 1.25]), 1)].join(';')",
         "'0.5,1.6875,3;0.5,1.25,3,NaN;1.5,3.75;0.5,1.6875'"},
        {"elements that are -0 and NaN",
         "function f(e) { var c = -1; var a = e[++c] * 0.5; var b = e[++c] * 0.5 + e[c];"
         " var z = e[0] * -1; return [Object.is(a, -0), b, Object.is(z, 0)].join(); } f([-0, NaN])",
         "'true,NaN,true'"},
    };
    expect_completions_collecting("", cases);
}

// A run's stepped element read (x[++c], x[c++], x[--c], x[c--]) whose
// element no fast path answers ends the run with its counter stepped
// once: by the general path, which asks a proxy for each key once, calls
// a getter once, and fills a hole from the prototype chain. Answers from
// node; each script also runs with a collection at every safepoint.
TEST(NumberArithmeticTest, RunsStepTheCountersOfReadsThatEndThemOnce) {
    const NamedCase cases[] = {
        {"an element that a getter answers",
         "var o = {0: 0.5, get 1() { return 2.5; }, 2: 4};"
         " function f(x) { var c = 0, s = x[0] * 0.5; s = s * 1.5 + x[++c];"
         " s = s * 0.5 + x[++c]; return [s, c].join(); } f(o)",
         "'5.4375,2'"},
        {"a proxy asked for each key once, in each step's form",
         "var log = []; var p = new Proxy([0.5, 1.5, 2.5, 3.5],"
         " {get(t, k) { log.push(String(k)); return t[k]; }});"
         " function f(x) { var c = 0, s = 0.25 * c; s = s * 1.5 + x[++c]; s = s * 2 + x[c++];"
         " s = s - x[--c]; s = s * 0.5 + x[c--]; return [s, c, log.join('|')].join(';'); } f(p)",
         "'3;0;1|1|1|1'"},
        {"a hole that a getter on the prototype fills",
         "var proto = []; Object.defineProperty(proto, 1, {get: function () { return -0.75; }});"
         " var e = Object.setPrototypeOf([0.5, , 2.25], proto);"
         " function f(x) { var c = 0, s = x[c] * 0.5; s = s * 1.5 + x[++c];"
         " s = s * 1.5 + x[++c]; return [s, c].join(); } f(e)",
         "'1.6875,2'"},
        {"keys past the length, stepped up and down",
         "function f(x) { var c = 1, s = x[0] * 0.5; s = s * 1.5 + x[++c];"
         " var t = x[0] * 0.5; t = t * 1.5 + x[c--]; var u = x[0] * 0.25; u = u + x[--c];"
         " return [s, t, u, c].join(); } f([0.5, 1.25])",
         "'NaN,NaN,0.625,0'"},
        {"a string and negative keys",
         "function f(x, c) { var s = 0.5 * c; s = s * 1.5 + x[++c]; return [s, c].join(); }"
         " [f('a7c', 0), f('a7c', -2), f([0.5, 1.5], -2)].join('/')",
         "'07,1/NaN,-1/NaN,-1'"},
        {"a read that ends every pass of a loop",
         "var log = 0; var p = new Proxy([0.5, 1.5, 2.5, 3.5, 4.5],"
         " {get(t, k) { log++; return t[k]; }});"
         " function f(x, n) { var c = -1, s = 0.5; for (var i = 0; i < n; i++)"
         " s = s * 0.5 + x[++c]; return [s, c, log].join(); } f(p, 4)",
         "'5.21875,3,4'"},
    };
    expect_completions_collecting("", cases);
}

// A run's element store whose value it goes on with (`l = x[i] = ...`)
// writes over stored elements only: a hole, a read-only element, a frozen
// array (a TypeError in strict code), a key past the length, a setter on
// the prototype, a typed array and an ordinary object take the general
// path; integral results, -0 and NaN are stored as the values they are.
// Answers from node; each script also runs with a collection at every
// safepoint.
TEST(NumberArithmeticTest, RunsStoreTheElementsTheyGoOnWith) {
    const std::string_view prelude =
        "function relax(x, y, n) { var l = 0.5; for (var i = 0; i < n; i++)"
        " l = x[i] = l * 0.5 + y[i]; return l; }\n";
    const NamedCase cases[] = {
        {"a hole in the target",
         "var x = [0.1, , 0.3, 0.4]; var l = relax(x, [0.25, 1.5, 2.75, -1], 4);"
         " [l, x.join('|'), 1 in x].join(';')",
         "'0.8125;0.5|1.75|3.625|0.8125;true'"},
        {"a read-only element",
         "var x = [0.1, 0.2, 0.3, 0.4]; Object.defineProperty(x, 2, {writable: false});"
         " var l = relax(x, [0.25, 1.5, 2.75, -1], 4); [l, x.join('|')].join(';')",
         "'0.8125;0.5|1.75|0.3|0.8125'"},
        {"a frozen array in strict code",
         "(function () { 'use strict'; var x = Object.freeze([0.1, 0.2]), r;"
         " try { var l = 0.5; for (var i = 0; i < 2; i++) l = x[i] = l * 0.5 + 0.25; r = l; }"
         " catch (e) { r = e.name; } return [r, x.join('|')].join(';'); })()",
         "'TypeError;0.1|0.2'"},
        {"keys past the length",
         "var x = [0.1, 0.2]; var l = relax(x, [0.25, 1.5, 2.75, -1], 4);"
         " [l, x.join('|'), x.length].join(';')",
         "'0.8125;0.5|1.75|3.625|0.8125;4'"},
        {"a setter on the prototype over a hole",
         "var log = [], proto = []; Object.defineProperty(proto, 1,"
         " {set: function (v) { log.push(v); }, get: function () { return 7; }});"
         " var x = Object.setPrototypeOf([0.1, , 0.3], proto);"
         " var l = relax(x, [0.25, 1.5, 2.75], 3); [l, log.join('|'), x[1], "
         "x.hasOwnProperty(1)].join(';')",
         "'3.625;1.75;7;false'"},
        {"integral results, -0 and NaN",
         "var x = [0.1, 0.2, 0.3, 0.4]; var l = relax(x, [-0.25, -0.125, NaN, 1], 4);"
         " var z = [1, 2], m = -0; for (var i = 0; i < 2; i++) m = z[i] = m * 0.5 + -0;"
         " [l, x.join('|'), Object.is(z[0], -0), Object.is(z[1], -0), Object.is(m, -0)].join(';')",
         "'NaN;0|-0.125|NaN|NaN;true;true;true'"},
        {"a typed array and an ordinary object",
         "var t = new Float64Array(3), o = {0: 1, 1: 2, 2: 3};"
         " var a = relax(t, [0.25, 1.5, 2.75], 3), b = relax(o, [0.25, 1.5, 2.75], 3);"
         " [a, Array.from(t).join('|'), b, o[2]].join(';')",
         "'3.625;0.5|1.75|3.625;3.625;3.625'"},
    };
    expect_completions_collecting(prelude, cases);
}

// The same of a store whose value nobody reads (`x[i] = s * t;`), which a
// run drops once stored (a constant stored next, `p[i] = 0`, ends it).
TEST(NumberArithmeticTest, RunsStoreTheElementsTheyDrop) {
    const std::string_view prelude =
        "function fill(x, y, n) { var s = 0.5; for (var i = 0; i < n; i++) {"
        " x[i] = s * 0.5 + y[i]; s = s * 1.5; } return s; }\n";
    const NamedCase cases[] = {
        {"a hole in the target",
         "var x = [0.1, , 0.3, 0.4]; var l = fill(x, [0.25, 1.5, 2.75, -1], 4);"
         " [l, x.join('|'), 1 in x].join(';')",
         "'2.53125;0.5|1.875|3.3125|-0.15625;true'"},
        {"a read-only element",
         "var x = [0.1, 0.2, 0.3, 0.4]; Object.defineProperty(x, 2, {writable: false});"
         " var l = fill(x, [0.25, 1.5, 2.75, -1], 4); [l, x.join('|')].join(';')",
         "'2.53125;0.5|1.875|0.3|-0.15625'"},
        {"keys past the length",
         "var x = [0.1, 0.2]; var l = fill(x, [0.25, 1.5, 2.75, -1], 4);"
         " [l, x.join('|'), x.length].join(';')",
         "'2.53125;0.5|1.875|3.3125|-0.15625;4'"},
        {"a typed array and an ordinary object",
         "var t = new Float64Array(3), o = {0: 1, 1: 2, 2: 3};"
         " var a = fill(t, [0.25, 1.5, 2.75], 3), b = fill(o, [0.25, 1.5, 2.75], 3);"
         " [a, Array.from(t).join('|'), b, o[2]].join(';')",
         "'1.6875;0.5|1.875|3.3125;1.6875;3.3125'"},
        {"the stored element read back by the next step",
         "var x = [0.1, 0.2, 0.3], m = [0.5, 1, 1.5]; var r = (function (x, n) { var c = 0;"
         " for (var i = 0; i < n; i++) { x[i] = m[i] * 2.5; c = c + x[i]; } return c; })(x, 3);"
         " [r, x.join('|')].join(';')",
         "'7.5;1.25|2.5|3.75'"},
        {"a constant stored after each step, over plain, frozen and mixed arrays",
         "function proj(u, div, p, n) { for (var i = 1; i < n; i++) {"
         " div[i] = -0.5 * (u[i + 1] - u[i - 1]); p[i] = 0; }"
         " return [div.join('|'), p.join('|')].join(';'); } var u = [0.5, 1.25, 3, 2.5, -1];"
         " [proj(u, [9, 9, 9, 9, 9], [7, 7, 7, 7, 7], 4),"
         " proj(u, [9, 9, 9, 9, 9], Object.freeze([7, 7, 7, 7, 7]), 4),"
         " proj(u, [9, 9, 9, 9, 9], [7, 'x', , 7, 7], 4)].join(' / ')",
         "'9|-1.25|-0.625|2|9;7|0|0|0|7 / 9|-1.25|-0.625|2|9;7|7|7|7|7 / "
         "9|-1.25|-0.625|2|9;7|0|0|0|7'"},
    };
    expect_completions_collecting(prelude, cases);
}

// A loop on doubles whose store's key is a counter stepped in place
// (`x[++c] = ...`) goes round in its run: the counter steps before or
// after its value is the key, up and down, as the loop would step it; a
// counter that is no Integer, one that leaves the safe integers and a
// frozen target end the run, and the loop takes over. Answers from node;
// each script also runs with a collection at every safepoint.
TEST(NumberArithmeticTest, RunsStoreUnderCountersTheyStep) {
    const std::string_view prelude =
        "var y = [0.25, 1.5, 2.75, -1];\n"
        "function pre(x, c, n) { var s = 0.5; for (var i = 0; i < n; i++) {"
        " x[++c] = s * 0.5 + y[i]; s = s * 1.5; } return [c, s].join(); }\n"
        "function post(x, c, n) { var s = 0.5; for (var i = 0; i < n; i++) {"
        " x[c++] = s * 0.5 + y[i]; s = s * 1.5; } return [c, s].join(); }\n"
        "function down(x, c, n) { var s = 0.5; for (var i = 0; i < n; i++) {"
        " x[--c] = s * 0.5 + y[i]; s = s * 1.5; } return [c, s].join(); }\n"
        "function show(x) { return Object.keys(x).map(function (k) { return k + '=' + x[k]; })"
        ".join('|'); }\n";
    const NamedCase cases[] = {
        {"stepped before the store", "var a = [0, 0, 0, 0, 0]; pre(a, 0, 4) + ';' + show(a)",
         "'4,2.53125;0=0|1=0.5|2=1.875|3=3.3125|4=-0.15625'"},
        {"stepped after the store", "var a = [0, 0, 0, 0, 0]; post(a, 0, 4) + ';' + show(a)",
         "'4,2.53125;0=0.5|1=1.875|2=3.3125|3=-0.15625|4=0'"},
        {"stepped down", "var a = [0, 0, 0, 0, 0]; down(a, 4, 4) + ';' + show(a)",
         "'0,2.53125;0=-0.15625|1=3.3125|2=1.875|3=0.5|4=0'"},
        {"stepped down past 0", "var a = [0, 0, 0]; down(a, 2, 4) + ';' + show(a)",
         "'-2,2.53125;0=1.875|1=0.5|2=0|-1=3.3125|-2=-0.15625'"},
        {"a counter that is no Integer", "var a = [0, 0, 0]; pre(a, 0.5, 3) + ';' + show(a)",
         "'3.5,1.6875;0=0|1=0|2=0|1.5=0.5|2.5=1.875|3.5=3.3125'"},
        {"a counter past the safe integers",
         "var a = [0]; pre(a, 9007199254740989, 3) + ';' + show(a)",
         "'9007199254740992,1.6875;0=0|9007199254740990=0.5|9007199254740991=1.875|"
         "9007199254740992=3.3125'"},
        {"a frozen target", "var a = Object.freeze([0, 0, 0, 0, 0]); pre(a, 0, 4) + ';' + show(a)",
         "'4,2.53125;0=0|1=0|2=0|3=0|4=0'"},
    };
    expect_completions_collecting(prelude, cases);
}

// A loop on doubles that clamps its values to bounds in locals or
// constants and truncates them with `| 0` (a grid's cell lookup) gives
// what node gives: values below, between and past the bounds, NaN and the
// infinities, truncations past the 32-bit range, bounds that are strings
// or objects, and `|` of two doubles. Each script also runs with a
// collection at every safepoint.
TEST(NumberArithmeticTest, RunsClampAndTruncateAsTheLoopWould) {
    const std::string_view prelude =
        "function cell(x, lo, hi, n) { var r = []; for (var i = 0; i < n; i++) {"
        " var v = x[i] * 1.5 - 0.25; if (v < 0.5) v = 0.5; else if (v > hi) v = hi;"
        " var k = v | 0; var w = x[i] * 2; if (w <= lo) w = lo; var m = (w | 0) + k * 0.5;"
        " r.push(m); } return r.join('|'); }\n"
        "function trunc(x, n) { var s = 0; for (var i = 0; i < n; i++) { var v = x[i] * 1;"
        " s = s + (v | 0) * 0.5; } return s; }\n"
        "function both(x, y, n) { var s = 0.5; for (var i = 0; i < n; i++) {"
        " var a = x[i] * 1.5, b = y[i] * 0.5; if (a >= b) s = s + (a | b); else s = s - 0.25; }"
        " return s; }\n";
    const NamedCase cases[] = {
        {"below, between and past the bounds",
         "cell([0.1, 2.5, 7.75, 100.5, -3.25, 4], 1.5, 10.5, 6)", "'1|6.5|20|206|1|10.5'"},
        {"NaN and the infinities", "cell([0.1, NaN, 7.75, Infinity, -Infinity, 4], 1.5, 10.5, 6)",
         "'1|0|20|5|1|10.5'"},
        {"a truncation past the 32-bit range",
         "cell([0.1, 2.5, 7.75, 1e10, -3.25, 4], 1.5, 2e10, 6)",
         "'1|6.5|20.5|-417287424.5|1|10.5'"},
        {"bounds that are strings", "cell([0.1, 2.5, 7.75, 100.5, -3.25, 4], '1.5', '10.5', 6)",
         "'1|6.5|20|206|1|10.5'"},
        {"a bound that is an object",
         "cell([0.1, 2.5, 7.75, 100.5, -3.25, 4], {valueOf: function () { return 2; }}, 10.5, 6)",
         "'2|6.5|20|206|2|10.5'"},
        {"truncations at and past the 32-bit bounds",
         "String(trunc([0.5, -0.75, 2147483647.5, 2147483648.5, -2147483648.75, -2147483649.5,"
         " 3e9, -1e20, NaN, 7], 10))",
         "'-1478480125.5'"},
        {"| of two doubles",
         "String(both([0.5, 1.25, 3, -2, 2147483647], [0.25, 1, 9.5, -7, 3], 5))",
         "'-1073741826.75'"},
        {"| of two doubles, one past the 32-bit range and one NaN",
         "both([0.5, 1.25, 3, -2, 1e10], [0.25, NaN, 9.5, -7, 3], 5)", "2115098110"},
    };
    expect_completions_collecting(prelude, cases);
}

// Runs that read and write four and five arrays in turn, as many as and
// more than a run keeps the storages of, and the same array under several
// names: each read and store lands in its own array's elements, a
// read-only element in one of them keeps its value, on doubles and on
// Integers. Answers from node; each script also runs with a collection at
// every safepoint.
TEST(NumberArithmeticTest, RunsKeepEachArrayTheyTouchApart) {
    const std::string_view prelude =
        "function f(a, b, c, d, e, n) { var s = 0.5; for (var i = 0; i < n; i++) {"
        " var t = a[i] = s * 0.5 + b[i]; var u = c[i] = t * 0.25 - d[i]; s = e[i] + u * 0.5; }"
        " return [s, a.join('|'), c.join('|')].join(';'); }\n"
        "function g(a, b, c, d, e, n) { for (var i = 0; i < n; i++) {"
        " a[i] = (b[i] & 7) + (c[i] >> 1) + e[i]; d[i] = (a[i] ^ e[i]) & 15; }"
        " return [a.join('|'), d.join('|')].join(';'); }\n"
        "function h(u, v, d0, d, n) { var s = 0; for (var i = 0; i < n; i++) {"
        " var t = u[i] * 0.5 + v[i] * 0.25; d[i] = t + d0[i] - d0[i + 1] * 0.5;"
        " s = s + d[i] * 0.125; } return [s, d.join('|')].join(';'); }\n"
        "var b = [1.5, 2.5, 3.5, 4.5], d = [0.25, 0.5, 0.75, 1], e = [2, 4, 8, 16];\n";
    const NamedCase cases[] = {
        {"four arrays on doubles",
         "h([0.5, 1.5, 2.5, 3.5], [4.25, 3.25, 2.25, 1.25], [1, 2, 4, 8, 16], [0, 0, 0, 0], 4)",
         "'0.84375;1.3125|1.5625|1.8125|2.0625'"},
        {"four names of two arrays",
         "var q = [0.5, 1.5, 2.5, 3.5, 4.5]; h(q, [4.25, 3.25, 2.25, 1.25], q, q, 4)",
         "'1.09375;1.0625|1.8125|2.5625|3.3125|4.5'"},
        {"five arrays on doubles", "f([0.1, 0.2, 0.3, 0.4], b, [0, 0, 0, 0], d, e, 4)",
         "'16.582786560058594;1.75|3.546875|5.5966796875|8.66229248046875;"
         "0.1875|0.38671875|0.649169921875|1.1655731201171875'"},
        {"a read-only element in the third",
         "var ro = [0, 0, 0, 0]; Object.defineProperty(ro, 2, {value: 9, writable: false});"
         " f([0.1, 0.2, 0.3, 0.4], b, ro, d, e, 4)",
         "'16.582786560058594;1.75|3.546875|5.5966796875|8.66229248046875;"
         "0.1875|0.38671875|9|1.1655731201171875'"},
        {"one array under every name", "var a = [0.1, 0.2, 0.3, 0.4]; f(a, a, a, a, a, 4)",
         "'-0.2612686157226563;-0.26249999999999996|-0.0023437500000000333|"
         "-0.22368164062499998|-0.17417907714843753;-0.26249999999999996|"
         "-0.0023437500000000333|-0.22368164062499998|-0.17417907714843753'"},
        {"two arrays under alternate names", "var c = [0, 0, 0, 0]; f(c, b, c, b, c, 4)",
         "'-5.910163879394531;-1.0625|-2.07421875|-3.013916015625|-3.9401092529296875;"
         "-1.0625|-2.07421875|-3.013916015625|-3.9401092529296875'"},
        {"five arrays on Integers",
         "g([0, 0, 0, 0, 0], [9, 10, 11, 12, 13], [4, 6, 8, 10, 12], [0, 0, 0, 0, 0],"
         " [1, 2, 3, 4, 5], 5)",
         "'4|7|10|13|16;5|5|9|9|5'"},
        {"two arrays on Integers under alternate names",
         "var q = [1, 2, 3, 4, 5], r = [9, 10, 11, 12, 13]; g(q, r, q, r, r, 5)",
         "'10|13|15|18|20;3|7|4|14|9'"},
    };
    expect_completions_collecting(prelude, cases);
}

// Runs that push more values than the value stack has room for (a
// frame's part starts with room for 32): a run keeps the stack's top to
// itself, so a push past the buffer's end must end the run before it (the
// loop then grows the buffer) rather than write past it. Each sum's 41
// terms are pushed inside a run that goes round its loop; sums of quarters
// and eighths are exact.
TEST(NumberArithmeticTest, RunsThatOutgrowTheValueStackEndBeforeIt) {
    std::string products = "s", elements = "a[0]", constants = "0.25";
    for (int i = 0; i < 40; ++i) {
        products = "(s * 0.5 + " + products + ")";
        elements = "(a[0] + " + elements + ")";
        constants = "(t * 0 + (0.25 + " + constants + "))";
    }
    const std::string prelude =
        "function products(s) { var t = 0.5; for (var i = 0; i < 3; i++) t = t * 0.5 + " +
        products +
        "; return t; }\n"
        "function elements(a) { var t = 0.5; for (var i = 0; i < 3; i++) t = t * 0.5 + " +
        elements +
        "; return t; }\n"
        "function constants(s) { var t = 0.5; for (var i = 0; i < 3; i++) t = t * 0.5 + " +
        constants + "; return t; }\n";
    const NamedCase cases[] = {
        {"products pushed", "String(products(0.25))", "'9.25'"},
        {"element reads pushed", "elements([0.25])", "18"},
        {"constants pushed", "constants(0)", "18"},
        {"calls in turn, from a deeper frame",
         "(function (x) { var r = []; for (var i = 0; i < 3; i++)"
         " r.push(products(0.25), elements([0.25]), constants(x)); return r.join(); })(0)",
         "'9.25,18,18,9.25,18,18,9.25,18,18'"},
    };
    expect_completions_collecting(prelude, cases);
}

// A relaxation loop on doubles takes from the work budget what the same
// code takes on Integers (its polls included), and passes the safepoint of
// every jump back: with a collection at every safepoint, each collects.
TEST(NumberArithmeticTest, LoopsOnDoublesKeepTheBudgetAndTheSafepoints) {
    const std::string relax =
        "var relax = (function (width) { return function (x, x0, a, inv) {"
        " var l = x[0], c = 1, p = 0, n = 2; for (var i = 1; i <= width; i++)"
        " l = x[c] = (x0[c] + a * (l + x[++c] + x[++p] + x[++n])) * inv; return l; }; })(2000);"
        " var d = [], d0 = [], k = [], k0 = [];"
        " for (var i = 0; i < 2003; i++) { d.push(i * 0.37 + 0.01); d0.push(i * 0.11 + 0.03);"
        " k.push(i & 7); k0.push(i & 3); } 'ready'";
    Engine engine;
    ASSERT_EQ(engine.run(relax), "'ready'");
    const Engine::WorkUsed doubles = engine.run_counting_work("String(relax(d, d0, 0.3, 0.7))");
    const Engine::WorkUsed integers = engine.run_counting_work("String(relax(k, k0, 0, 1))");
    EXPECT_EQ(doubles.completion, "'785.2885675372536'");
    EXPECT_EQ(integers.completion, "'0'");
    EXPECT_EQ(doubles.polls, integers.polls);
    EXPECT_EQ(doubles.budget, integers.budget);
    EXPECT_GT(doubles.polls, 0u);

    heap_gc::install_collector_at_every_safepoint(engine.agent);
    const uint64_t before = engine.agent.collection_counter;
    EXPECT_EQ(engine.run("relax(d, d0, 0.3, 0.7) > 0"), "true");
    EXPECT_GE(engine.agent.collection_counter - before, 2000u);
    engine.agent.collect_garbage = nullptr;
}

// Loops whose runs on doubles go round them through forward jumps (a
// clamp of each step) and stop where they started on a later round (an
// element that is a string) take from the work budget what the same code
// takes on Integers, polls included.
TEST(NumberArithmeticTest, LoopsOnDoublesWithJumpsInsideKeepTheBudget) {
    struct BudgetCase {
        const char* name;
        const char* doubles;
        const char* integers;
        const char* doubles_completion;
        const char* integers_completion;
    };
    const std::string setup =
        "var clamp = (function (n) { return function (x, a, b, lo, hi) { var s = 0;"
        " for (var i = 0; i < n; i++) { var v = x[i] * a - b; if (v < lo + 0) v = lo;"
        " else if (hi + 0 < v) v = hi; s = s + v; } return s; }; })(2000);"
        " var mixed = (function (n) { return function (x, m) { var s = 0;"
        " for (var i = 0; i < n; i++) s = x[i] + s * m; return s; }; })(2000);"
        " var cell = (function (n) { return function (x, a, b, hi) { var s = 0;"
        " for (var i = 0; i < n; i++) { var v = x[i] * a - b; if (v < 0.5) v = 0.5;"
        " else if (v > hi) v = hi; s = s + (v | 0); } return s; }; })(2000);"
        " var d = [], k = [], ds = [], ks = [], dq = [];"
        " for (var i = 0; i < 2000; i++) { d.push(i * 0.37 + 0.01); k.push(i & 7);"
        " ds.push(i * 0.37 + 0.01); ks.push(i & 7); dq.push((i & 7) + 0.25); }"
        " ds[1500] = 'a'; ks[1500] = 'a'; 'ready'";
    const BudgetCase cases[] = {
        {"clamped steps", "String(clamp(d, 1.5, 0.25, -1e9, 1e9))",
         "String(clamp(k, 1, 0, -1e9, 1e9))", "'1108975'", "'7000'"},
        {"a string part-way", "String(mixed(ds, 0.5))", "String(mixed(ks, 1))", "'NaN'", "'NaN'"},
        {"steps clamped and truncated", "String(cell(dq, 1, 0, 5))", "String(cell(k, 1, 0, 4.5))",
         "'6250'", "'5500'"},
    };
    for (const BudgetCase& c : cases) {
        Engine engine;
        ASSERT_EQ(engine.run(setup), "'ready'");
        const Engine::WorkUsed doubles = engine.run_counting_work(c.doubles);
        const Engine::WorkUsed integers = engine.run_counting_work(c.integers);
        EXPECT_EQ(doubles.completion, c.doubles_completion) << c.name;
        EXPECT_EQ(integers.completion, c.integers_completion) << c.name;
        EXPECT_EQ(doubles.polls, integers.polls) << c.name;
        EXPECT_EQ(doubles.budget, integers.budget) << c.name;
        EXPECT_GT(doubles.polls, 0u) << c.name;
    }
}

// Shifts and bitwise operators on doubles take each operand's 32-bit
// integer (truncated, modulo 2^32; 0 for NaN and the infinities), whatever
// form the operator has: each form is checked against the same operator on
// objects whose valueOf gives the operands, and a few results by value.
TEST(NumberArithmeticTest, ShiftsAndBitwiseOperatorsOnDoublesTakeTheir32BitIntegers) {
    const std::string_view prelude =
        "var values = [0, -0, 0.5, -0.75, 1.5, -7.5, 3.9, 33.5, 2147483647.5, 2147483648.5, "
        "-2147483649.25,"
        " 3000000000.25, 4294967295.9, 4294967296.7, -4294967297.5, 5e9, 1e20, -1e20, "
        "9007199254740993,"
        " NaN, Infinity, -Infinity, 7, -1];\n"
        "function box(v) { return {valueOf: function () { return v; }}; }\n"
        "function check(f, g) {\n"
        "  for (var i = 0; i < values.length; i++) for (var j = 0; j < values.length; j++) {\n"
        "    var x = values[i], y = values[j], a = f(x, y), b = g(box(x), box(y));\n"
        "    if (!Object.is(a, b)) return 'differs at ' + x + ', ' + y + ': ' + a + ' vs ' + b;\n"
        "  }\n"
        "  return 'ok';\n"
        "}\n";
    struct Form {
        const char* name;
        const char* body;  // of f(x, y); g runs the same body on boxed operands
    };
    const Form forms[] = {
        {"two locals", "return x | y;"},
        {"a local and a constant", "return (x ^ 0.5) + (y >> 1) * 4 + (x >>> 31);"},
        {"a result and a local", "return (x * 1) & y;"},
        {"the stack top and a result", "var o = {p: x, q: y}; return o.p << o.q;"},
        {"an element and a constant",
         "var e = [x, y]; var i = 0; return (e[i] >> 3) - (e[++i] << 2);"},
        {"stored into a local", "var t = y; t = x >>> y; return t;"},
        {"compound assignments", "var s = x; s |= y; s ^= 3.5; s <<= y; s >>>= 1; return s;"},
    };
    for (const Form& form : forms) {
        Engine engine;
        const std::string source =
            std::string(prelude) + "function f(x, y) { " + form.body + " }\ncheck(f, f)";
        EXPECT_EQ(engine.run(source), "'ok'") << form.name;
    }
    struct Known {
        const char* expression;
        const char* expected;
    };
    const Known known[] = {
        {"var x = 5e9, y = 3.9; x << y", "1345294336"},
        {"var x = -7.5, y = 1.2; x >> y", "-4"},
        {"var x = -5.5, y = 1.9; x >>> y", "2147483645"},
        {"var x = 2147483648.5; x | 0", "-2147483648"},
        {"var x = 3000000000.25, y = -0.75; x ^ y", "-1294967296"},
        {"var x = 1e20, y = -1; x & y", "1661992960"},
        {"var x = NaN, y = Infinity; x | y", "0"},
        {"var x = -1.5, y = 33.5; x << y", "-2"},
    };
    for (const Known& k : known) {
        Engine engine;
        EXPECT_EQ(engine.run(k.expression), k.expected) << k.expression;
    }
}

// A getter that fills the heap until collections run, while a run holds a
// sum on the stack as a double: the sum must be a number value by then.
TEST(NumberArithmeticTest, AHeldSumSurvivesACollectionInAGetter) {
    struct Held {
        const char* name;
        const char* script;    // defines f; JUNK stands for the getter's body
        const char* expected;  // f(0.7, 3) done step by step
    };
    const char* const junk =
        "var junk = []; for (var q = 0; q < 50000; q++) junk.push(q * 0.37); return 0.3;";
    const Held cases[] = {
        {"an element getter",
         "var e = [0.1, 0.2]; Object.defineProperty(e, 2, {get: function() { JUNK }});"
         " function f(a, b) { var i = 0; return (a * 0.5 + e[i] + e[++i] + e[++i]) * b; }",
         "(0.7 * 0.5 + 0.1 + 0.2 + 0.3) * 3"},
        {"a property getter after a property read",
         "var o = {a: 0.1, get b() { JUNK }};"
         " function f(a, c) { var r = 0; for (var i = 0; i < 3; i++) r = (a * 0.5 + o.a + o.b) * "
         "c; return r; }",
         "(0.7 * 0.5 + 0.1 + 0.3) * 3"},
    };
    for (const Held& c : cases) {
        std::string script = c.script;
        script.replace(script.find("JUNK"), 4, junk);
        Engine engine;
        EXPECT_EQ(engine.run(script + " var r = f(0.7, 3); r === " + c.expected + " ? 'ok' : r"),
                  "'ok'")
            << c.name;
    }
}

// How many heap numbers a run makes: a script sets up and warms a loop, and
// a second run of it must stay within the bound.
TEST(NumberArithmeticTest, RunsMakeHeapNumbersOnlyOfWhatTheyLeave) {
    struct Made {
        const char* name;
        const char* setup;
        const char* step;  // answers 'done' when its result is right
        uint32_t at_most;
    };
    const Made cases[] = {
        // The stored element of each of the 997 steps may need a heap number
        // (and a run cut at a poll point boxes its values early); the three
        // sums before it stay doubles.
        {"sums held between element reads",
         "var x = [], x0 = [];"
         " for (var i = 0; i < 1000; i++) { x.push(i * 0.37 + 0.01); x0.push(i * 0.11 + 0.03); }"
         " function relax(x, x0, a, inv) { var l = x[0], c = 1, p = 0, n = 2;"
         "   for (var i = 1; i < 998; i++) l = x[c] = (x0[c] + a * (l + x[++c] + x[++p] + x[++n])) "
         "* inv; }"
         " relax(x, x0, 0.3, 0.7);",
         "relax(x, x0, 0.3, 0.7); 'done'", 1100},
        // A dot product of this and an argument (`this.x * w.x + ...`): one
        // result per call; the two products and the partial sum made three
        // more each when every property read ended the run.
        {"products of properties",
         "function V(x, y, z) { this.x = x; this.y = y; this.z = z; }"
         " V.prototype.dot = function (w) { return this.x * w.x + this.y * w.y + this.z * w.z; };"
         " var v = new V(0.1, 0.2, 0.3), w = new V(0.4, 0.5, 0.6), s = 0;"
         " function many() { for (var i = 0; i < 1000; i++) s = v.dot(w); } many();",
         "many(); s === 0.1 * 0.4 + 0.2 * 0.5 + 0.3 * 0.6 ? 'done' : s", 1100},
        // Three steps feed the fourth; its value may still be inline.
        {"only the last step of a run",
         "function step(s) { return (s * 0.3 + 0.1) * 0.7 - 0.01; } var s = step(0.1);",
         "s = step(s); 'done'", 1},
    };
    for (const Made& c : cases) {
        Engine engine;
        ASSERT_EQ(engine.run(std::string(c.setup) + " 'ready'"), "'ready'") << c.name;
        const uint32_t before = engine.agent.heap.numbers.size();
        ASSERT_EQ(engine.run(c.step), "'done'") << c.name;
        EXPECT_LE(engine.agent.heap.numbers.size() - before, c.at_most) << c.name;
    }
}

}  // namespace
}  // namespace korva::script
