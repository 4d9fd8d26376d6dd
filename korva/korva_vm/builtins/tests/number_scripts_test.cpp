// Symbol, Number, Math and BigInt as scripts use them: each case runs a
// script in a fresh realm and compares its completion value (or the thrown
// error) with the expected text. Expected digits were computed with exact
// rational arithmetic.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

// The base fixture supplies eval and the agent; this type adds just the loop over a list of cases.
struct NumberScripts : ScriptFixture {
    void expect_cases(std::initializer_list<Case> cases) {
        // EXPECT_EQ does not end the test, so the remaining cases still run after a mismatch, and
        // the streamed source tells which script failed.
        for (const Case& c : cases) EXPECT_EQ(eval(c.source), c.expected) << c.source;
    }
};

// A missing or undefined description is kept apart from an empty one, and an object is converted
// through its toString.
TEST_F(NumberScripts, SymbolFunction) {
    // Under new the call is refused before the argument is converted, so the flag set in toString
    // is still false when the message is read.
    expect_cases({
        {"Symbol().description", "undefined"},
        {"Symbol(undefined).description", "undefined"},
        {"Symbol('').description === ''", "true"},
        {"Symbol({ toString() { return 'x'; } }).description", "x"},
        {"Symbol(Symbol())", "throws TypeError: Cannot turn Symbol into string"},
        {"var called = false; try { new Symbol({ toString() { called = true; return 'x'; } }); } "
         "catch (e) {"
         " called + ':' + e.message }",
         "false:Symbol is not a constructor"},
        {"typeof Symbol('a')", "symbol"},
        {"Symbol('a') === Symbol('a')", "false"},
    });
}

// The registry is keyed by the text of the key: 'ap' + 'p' finds the symbol made for 'app', and
// the number 1 finds the one for '1'. A symbol made by calling Symbol is not entered, even if its
// description matches.
TEST_F(NumberScripts, SymbolRegistry) {
    // keyFor answers undefined for symbols outside the registry, which includes Symbol.iterator,
    // but throws for a value that is not a symbol. The last case adds a second key and then reads
    // both back, so a new entry must not disturb an older one.
    expect_cases({
        {"Symbol.for('app') === Symbol.for('ap' + 'p')", "true"},
        {"Symbol.for('app') === Symbol('app')", "false"},
        {"Symbol.for(1) === Symbol.for('1')", "true"},
        {"Symbol.keyFor(Symbol.for())", "undefined"},
        {"Symbol.for().description", "undefined"},
        {"Symbol.keyFor(Symbol.for('k'))", "k"},
        {"Symbol.keyFor(Symbol.for('a long registry key'))", "a long registry key"},
        {"Symbol.keyFor(Symbol('k'))", "undefined"},
        {"Symbol.keyFor(Symbol.iterator)", "undefined"},
        {"Symbol.keyFor('k')", "throws TypeError: Symbol.keyFor argument is not a symbol"},
        {"Symbol.for(Symbol())", "throws TypeError: Cannot turn Symbol into string"},
        {"var a = Symbol.for('x'); Symbol.for('y'); Symbol.keyFor(a) + "
         "Symbol.keyFor(Symbol.for('y'))",
         "xy"},
    });
}

// These members accept a symbol or its wrapper object and throw for other receivers, such as 1 or
// a plain object.
TEST_F(NumberScripts, SymbolPrototype) {
    // The conversion method returns the symbol itself whatever hint it is given: 'number' and no
    // hint at all give the same result.
    expect_cases({
        {"Symbol('a').toString()", "Symbol(a)"},
        {"Symbol().toString()", "Symbol()"},
        {"var s = Symbol('a'); Object(s).valueOf() === s", "true"},
        {"Object(Symbol('w')).description", "w"},
        {"Symbol.prototype.valueOf.call(1)", "throws TypeError: this is not a symbol"},
        {"Object.getOwnPropertyDescriptor(Symbol.prototype, 'description').get.call({})",
         "throws TypeError: this is not a symbol"},
        {"var s = Symbol(); s[Symbol.toPrimitive]('number') === s && s[Symbol.toPrimitive]() === s",
         "true"},
        {"Symbol.prototype[Symbol.toPrimitive].name", "[Symbol.toPrimitive]"},
    });
}

// Number() is 0 but Number(undefined) is NaN, so the constructor has to look at whether an
// argument was passed and not just at its value. A BigInt is accepted both directly and as the
// result of valueOf.
TEST_F(NumberScripts, NumberConstructor) {
    // A BigInt too large for a double becomes Infinity instead of throwing. In the last case the
    // wrapper gets F's prototype, which is Number.prototype, so adding 1 unwraps the 3 and gives
    // 4.
    expect_cases({
        {"Number()", "0"},
        {"Number(undefined)", "NaN"},
        {"typeof new Number()", "object"},
        {"new Number(7).valueOf()", "7"},
        {"Number(10n)", "10"},
        {"Number(2n ** 53n) === 9007199254740992", "true"},
        {"Number(-(2n ** 64n)) === -18446744073709551616", "true"},
        {"Number(2n ** 1100n)", "Infinity"},
        {"Number(Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"Number({ valueOf() { return 5n; } })", "5"},
        {"Number('  0x10 ')", "16"},
        {"var F = function() {}; F.prototype = Number.prototype; Reflect.construct(Number, [3], F) "
         "+ 1",
         "4"},
    });
}

// A BigInt converts to the nearest Number in one rounding, ties to even.
TEST_F(NumberScripts, BigIntToNumberRoundsOnce) {
    // Doubles just above 2 ** 53 are 2 apart, so + 1 is a tie that goes down to the even neighbour
    // and + 3 a tie that goes up to + 4. Just above 2 ** 64 they are 2 ** 12 apart: 2 ** 11 is a
    // tie and one more tips it upwards. 2 ** 1024 - 2 ** 970 lies halfway past the largest double
    // and becomes Infinity, while one less gives MAX_VALUE.
    expect_cases({
        {"Number(2n ** 64n + 1n) === 2 ** 64", "true"},
        {"Number(2n ** 53n + 1n) === 2 ** 53", "true"},
        {"Number(2n ** 53n + 3n) === 2 ** 53 + 4", "true"},
        {"Number(2n ** 64n + 2n ** 11n) === 2 ** 64", "true"},
        {"Number(2n ** 64n + 2n ** 11n + 1n) === 2 ** 64 + 2 ** 12", "true"},
        // Rounding limb by limb would make this a tie and round it down.
        {"Number(2n ** 128n + 2n ** 75n + 1n) === 2 ** 128 + 2 ** 76", "true"},
        {"Number(-(2n ** 128n + 2n ** 75n + 1n)) === -(2 ** 128 + 2 ** 76)", "true"},
        {"Number(2n ** 1024n - 2n ** 970n)", "Infinity"},
        {"Number(2n ** 1024n - 2n ** 970n - 1n) === Number.MAX_VALUE", "true"},
        {"Number(2n ** 55n - 1n) === 2 ** 55", "true"},
    });
}

// The checks on Number do not convert their argument, unlike the global functions: 'abc' is not
// NaN for Number.isNaN but is for isNaN. parseFloat and parseInt must be the very same function
// objects as the globals.
TEST_F(NumberScripts, NumberStatics) {
    // The safe range ends at 2 ** 53 - 1, so 2 ** 53 fails there although it is an integer.
    // isInteger has no such limit and accepts 1e300. Half of MIN_VALUE is a tie that rounds to 0.
    expect_cases({
        {"Number.MIN_VALUE === 5e-324 && Number.MIN_VALUE / 2 === 0", "true"},
        {"Number.EPSILON === 2 ** -52", "true"},
        {"Number.isSafeInteger(-0) && Number.isInteger(-0)", "true"},
        {"Number.isSafeInteger(2 ** 53)", "false"},
        {"Number.isSafeInteger(2 ** 53 - 1)", "true"},
        {"Number.isSafeInteger(1.5)", "false"},
        {"Number.isInteger(1e300) && Number.isInteger(2 ** 60)", "true"},
        {"Number.isInteger(Infinity)", "false"},
        {"Number.isNaN('abc') + ':' + isNaN('abc')", "false:true"},
        {"Number.isFinite('12') + ':' + isFinite('12')", "false:true"},
        {"Number.isNaN(NaN) && !Number.isNaN(1)", "true"},
        {"Number.parseFloat === parseFloat && Number.parseInt === parseInt", "true"},
    });
}

// A double has a finite binary expansion, but 0.3 has none in base 3, so that case pins where the
// digits stop. Radix 10 takes the ordinary decimal form, exponent included, also when it is given
// as a string.
TEST_F(NumberScripts, NumberToStringInARadix) {
    // The lengths can be worked out: MIN_VALUE is 2 ** -1074, so base 2 needs 1074 digits after
    // "0.", 1076 characters in all, and its double needs one fewer. For (2 ** 52 - 1) * MIN_VALUE
    // in base 16, 1074 bits fill 268 digits and leave 2 bits over, so the last digits are those of
    // 2 ** 54 - 4, a 3, twelve f's and a c.
    expect_cases({
        {"(255).toString(16)", "ff"},
        {"(255).toString(36)", "73"},
        {"(-255).toString(2)", "-11111111"},
        {"(0.5).toString(2)", "0.1"},
        {"(0.1).toString(2)", "0.0001100110011001100110011001100110011001100110011001101"},
        {"(-0.5).toString(16)", "-0.8"},
        {"(255.5).toString(16)", "ff.8"},
        {"(0.3).toString(3)", "0.0220022002200220022002200220022002"},
        {"(1e21).toString(36)", "5v1j4f4ds7c000"},
        {"(2 ** 53 + 2).toString(2)", "100000000000000000000000000000000000000000000000000010"},
        {"(-0).toString(2)", "0"},
        {"NaN.toString(16)", "NaN"},
        {"(-Infinity).toString(2)", "-Infinity"},
        {"(1e21).toString('10')", "1e+21"},
        {"Number.MAX_VALUE.toString(2).length", "1024"},
        // Subnormals are written with their exact half-ulp bound, so the
        // smallest ones keep a digit that identifies them.
        {"var m = Number.MIN_VALUE.toString(2); m.length + ':' + m.slice(0, 4) + ':' + m.slice(-2)",
         "1076:0.00:01"},
        {"(2 * Number.MIN_VALUE).toString(2).length + ':' + "
         "(-Number.MIN_VALUE).toString(36).slice(-3)",
         "1075:003"},
        {"(12345 * Number.MIN_VALUE).toString(36).slice(-6) + ':' + ((2 ** 52 - 1) * "
         "Number.MIN_VALUE).toString(16).slice(-16)",
         "000o6r:003ffffffffffffc"},
        {"((2 ** 52 - 1) * Number.MIN_VALUE).toString(3).slice(-20) + ':' + (2 ** "
         "-1022).toString(2).length",
         "02010110012122122012:1024"},
        {"(10).toString(1)",
         "throws RangeError: radix must be an integer at least 2 and no greater than 36"},
        {"(10).toString(37)",
         "throws RangeError: radix must be an integer at least 2 and no greater than 36"},
        {"(10).toString(NaN)",
         "throws RangeError: radix must be an integer at least 2 and no greater than 36"},
        {"Number.prototype.toString.call(new Number(5))", "5"},
        {"Number.prototype.valueOf.call('5')", "throws TypeError: Not a Number"},
        {"(12).toLocaleString('de')", "12"},
    });
}

// Rounding works on the exact stored value, not on the digits in the source. 1.005 and 1.45 are
// stored slightly low and give "1.00" and "1.4"; 8.345 is stored slightly high and gives "8.35".
// 2.5 is a real tie and goes up to 3.
TEST_F(NumberScripts, ToFixed) {
    // A small negative number keeps its sign even when the digits shown are all zero, but -0
    // prints without one. From 1e21 on the digit count is ignored in favour of the ordinary text.
    // Counts of -1 and 101 are refused.
    expect_cases({
        {"(0.000001).toFixed(7)", "0.0000010"},
        {"(1.005).toFixed(2)", "1.00"},
        {"(2.5).toFixed(0)", "3"},
        {"(-0.0001).toFixed(2)", "-0.00"},
        {"(-0).toFixed(2)", "0.00"},
        {"(123.456).toFixed(2)", "123.46"},
        {"(8.345).toFixed(2)", "8.35"},
        {"(1.45).toFixed(1)", "1.4"},
        {"(1e21).toFixed(2)", "1e+21"},
        {"(1).toFixed(101)", "throws RangeError: Fraction digits count out of range"},
        {"(1).toFixed(-1)", "throws RangeError: Fraction digits count out of range"},
        {"(1.5).toFixed('1')", "1.5"},
    });
}

TEST_F(NumberScripts, ToExponential) {
    // The order of the steps shows at the edges. The argument is converted first, so valueOf runs
    // once even for Infinity; then NaN and infinities return their names; only after that is the
    // range checked, so NaN with 200 digits does not throw but 1 with 101 does.
    expect_cases({
        {"(123.456).toExponential(2)", "1.23e+2"},
        {"(123.456).toExponential()", "1.23456e+2"},
        {"(0).toExponential()", "0e+0"},
        {"(-0).toExponential(2)", "0.00e+0"},
        {"(1.25).toExponential(1)", "1.3e+0"},
        {"(1.25).toExponential(0)", "1e+0"},
        {"(1.45).toExponential(1)", "1.4e+0"},
        {"(0.00015).toExponential(1)", "1.5e-4"},
        {"(0.00015).toExponential()", "1.5e-4"},
        {"(5e-324).toExponential(2)", "4.94e-324"},
        {"Number.MAX_VALUE.toExponential(20)", "1.79769313486231570815e+308"},
        {"(0.1).toExponential(30)", "1.000000000000000055511151231258e-1"},
        {"NaN.toExponential(200)", "NaN"},
        {"(1).toExponential(101)", "throws RangeError: Fraction digits count out of range"},
        {"var n = 0; Infinity.toExponential({ valueOf() { n++; return 1; } }) + n", "Infinity1"},
    });
}

// The form depends on the decimal exponent after rounding: below -6, or not less than the
// precision, gives the exponential form. 99.99 at three digits rounds to exponent 2 and prints
// "100"; 999 at two digits rounds up to exponent 3 and prints "1.0e+3".
TEST_F(NumberScripts, ToPrecision) {
    // Ties go away from zero here, so -1.5 at one digit is -2 and 2.5 is 3. An undefined precision
    // gives the plain text. A precision of 0 is refused for 1 but not for Infinity, whose name is
    // returned before the range check.
    expect_cases({
        {"(123.456).toPrecision(4)", "123.5"},
        {"(0.000123).toPrecision(2)", "0.00012"},
        {"(0.0000001).toPrecision(1)", "1e-7"},
        {"(123456).toPrecision(2)", "1.2e+5"},
        {"(99.99).toPrecision(3)", "100"},
        {"(999).toPrecision(2)", "1.0e+3"},
        {"(0).toPrecision(3)", "0.00"},
        {"(-1.5).toPrecision(1)", "-2"},
        {"(2.5).toPrecision(1)", "3"},
        {"(1e-200).toPrecision(3)", "1.00e-200"},
        {"(0.1).toPrecision(25)", "0.1000000000000000055511151"},
        {"(1e21).toPrecision(3)", "1.00e+21"},
        {"(1.5).toPrecision()", "1.5"},
        {"(1).toPrecision(0)", "throws RangeError: Precision out of range"},
        {"Infinity.toPrecision(0)", "Infinity"},
    });
}

// The first case pins the order of the property names as well as their number: eight names precede
// abs and sumPrecise comes last. A new or moved Math property therefore changes this expectation.
TEST_F(NumberScripts, MathObject) {
    // Constants ignore assignment in sloppy code, whereas functions can be deleted. The product of
    // the two square-root constants is sensitive to their last bits, so a constant that is off by
    // one unit can show up here.
    expect_cases({
        {"var k = Object.getOwnPropertyNames(Math); k.length + ':' + k[0] + ':' + k[8] + ':' + "
         "k[k.length - 1]",
         "44:E:abs:sumPrecise"},
        {"Object.getOwnPropertySymbols(Math).length + ':' + Math[Symbol.toStringTag]", "1:Math"},
        {"Object.prototype.toString.call(Math)", "[object Math]"},
        {"Math.random.length + ':' + Math.max.length + ':' + Math.hypot.length + ':' + "
         "Math.sumPrecise.length",
         "0:2:2:1"},
        {"Math.PI = 3; Math.PI", "3.141592653589793"},
        {"delete Math.abs; 'abs' in Math", "false"},
        {"Math.SQRT1_2 * Math.SQRT2", "1.0000000000000002"},
    });
}

// The results go through Object.is where zero is involved, because === cannot tell -0 from 0 and
// these functions keep the sign of a zero result.
TEST_F(NumberScripts, MathRounding) {
    // Ties round towards positive infinity: 2.5 gives 3 and -2.5 gives -2. Adding 0.5 and taking
    // the floor is not enough, since 0.49999999999999994 + 0.5 rounds to 1 as a double and the
    // answer would be 1 instead of 0.
    expect_cases({
        {"Object.is(Math.floor(-0), -0) && Object.is(Math.ceil(-0.5), -0)", "true"},
        {"Object.is(Math.trunc(-0.9), -0) && Object.is(Math.trunc(0.9), 0)", "true"},
        {"Object.is(Math.round(0.49999999999999994), 0)", "true"},
        {"Math.round(0.5) + ':' + Math.round(2.5) + ':' + Math.round(-2.5)", "1:3:-2"},
        {"Object.is(Math.round(-0.5), -0)", "true"},
        {"Math.round(2 ** 60) === 2 ** 60 && Math.floor(Infinity) === Infinity", "true"},
        {"Math.floor('1.5')", "1"},
        {"Math.ceil(NaN)", "NaN"},
        {"Object.is(Math.sign(-0), -0) + ':' + Math.sign(NaN) + ':' + Math.sign(-1e-300) + ':' + "
         "Math.sign('5')",
         "true:NaN:-1:1"},
        {"Object.is(Math.sqrt(-0), -0) + ':' + Math.sqrt(-Infinity) + ':' + Math.sqrt(4)",
         "true:NaN:2"},
        {"Object.is(Math.sin(-0), -0) + ':' + Math.cos(-0) + ':' + Math.sin(Infinity) + ':' + "
         "Math.cos(-Infinity)",
         "true:1:NaN:NaN"},
        {"Object.is(Math.abs(-0), 0) + ':' + Math.abs(-(2 ** 53 - 1)) + ':' + Math.abs(-1.5)",
         "true:9007199254740991:1.5"},
    });
}

// With no arguments each function returns the value that any number would replace: -Infinity for
// max and Infinity for min. -0 counts as smaller than 0 in either argument order, which a plain
// comparison would miss.
TEST_F(NumberScripts, MathMinAndMax) {
    // A NaN settles the result but must not end the conversions: the valueOf after it still runs,
    // and a symbol after it still throws. An exception does end them, so the counter stays at 0
    // when the first argument throws.
    expect_cases({
        {"Math.max() + ':' + Math.min()", "-Infinity:Infinity"},
        {"Math.min(3, 1) + ':' + Math.max(3, 1)", "1:3"},
        {"Object.is(Math.min(0, -0), -0) && Object.is(Math.min(-0, 0), -0)", "true"},
        {"Object.is(Math.max(0, -0), 0) && Object.is(Math.max(-0, 0), 0)", "true"},
        {"Math.min(1.5, 2) + ':' + Math.max(1.5, 2)", "1.5:2"},
        {"var n = 0; Math.min(NaN, { valueOf() { n++; return 1; } }) + ':' + n", "NaN:1"},
        {"Math.min(NaN, Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"Math.max(1, Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"Math.max(1n)", "throws TypeError: cannot convert bigint to number"},
        {"var n = 0; try { Math.max({ valueOf() { throw 1; } }, { valueOf() { n++; } }); } catch "
         "(e) {} n",
         "0"},
        {"Math.min(1, '2', { valueOf() { return -1; } }, 5)", "-1"},
        {"Math.max(1, '7', 2.5)", "7"},
    });
}

// The rules differ from the C library in places: pow(1, Infinity) is NaN here and 1 in C, so the
// call cannot simply be passed on.
TEST_F(NumberScripts, MathPow) {
    // For a zero or infinite base the sign of the result depends on whether the exponent is an odd
    // integer: -0 to the power -3 is -Infinity, to the power -2 it is Infinity. A negative base
    // with a fractional exponent gives NaN. The base is converted before the exponent, which the
    // log "be" records.
    expect_cases({
        {"Math.pow(2, 10)", "1024"},
        {"Math.pow(2, 53) === 9007199254740992", "true"},
        {"Math.pow(NaN, 0) + ':' + Math.pow(1, Infinity) + ':' + Math.pow(-8, 1 / 3)", "1:NaN:NaN"},
        {"Math.pow(-0, -3) + ':' + Math.pow(-0, -2) + ':' + Math.pow(-Infinity, 3)",
         "-Infinity:Infinity:-Infinity"},
        {"Object.is(Math.pow(-Infinity, -3), -0) && Object.is(Math.pow(-0, 3), -0)", "true"},
        {"Math.pow(3, -1) === 1 / 3", "true"},
        {"Math.pow(-3, 3)", "-27"},
        {"Math.pow(2, 70) === 1180591620717411303424", "true"},
        {"Math.pow({ valueOf() { return 2; } }, { valueOf() { return 3; } })", "8"},
        {"var log = ''; Math.pow({ valueOf() { log += 'b'; return 2; } }, { valueOf() { log += "
         "'e'; return 3; } });"
         "log",
         "be"},
    });
}

// The values cannot be predicted, so the cases test properties: 1000 draws from 0 up to but not
// including 1, and more than 95 different values among 100. The second bound catches a generator
// that sticks or cycles quickly.
TEST_F(NumberScripts, MathRandom) {
    expect_cases({
        {"var ok = true; for (var i = 0; i < 1000; i++) { var r = Math.random(); ok = ok && r >= 0 "
         "&& r < 1; } ok",
         "true"},
        {"var seen = {}; var distinct = 0; for (var i = 0; i < 100; i++) { var r = Math.random();"
         " if (!seen[r]) { seen[r] = 1; distinct++; } } distinct > 95",
         "true"},
    });
}

// Some results are compared with === to an equivalent formula, so they must agree to the last bit:
// atanh(0.5) is half the logarithm of 1.5 / 0.5 = 3, which is log1p(2) * 0.5.
TEST_F(NumberScripts, MathLibraryFunctions) {
    // The integer functions first reduce their arguments to 32 bits: 4294967295 becomes -1, so
    // imul with 5 gives -5, and 2 ** 31 times 2 wraps to 0. clz32(0.5) sees 0 and counts 32.
    // fround(2 ** -150) is halfway between 0 and the smallest float and goes to 0. atan2 converts
    // y before x.
    expect_cases({
        {"Math.atanh(0.5) === 0.5 * Math.log1p(2)", "true"},
        {"Object.is(Math.atanh(-0), -0) + ':' + Math.atanh(1) + ':' + Math.atanh(2)",
         "true:Infinity:NaN"},
        {"Object.is(Math.acosh(1), 0) + ':' + Math.acosh(0.5)", "true:NaN"},
        {"Object.is(Math.exp(-Infinity), 0) + ':' + Math.exp(0)", "true:1"},
        {"Math.log(-0) + ':' + Math.log(-1) + ':' + Math.log(1)", "-Infinity:NaN:0"},
        {"Math.atan(Infinity) === Math.PI / 2 && Math.atan(-Infinity) === -Math.PI / 2", "true"},
        {"Math.tanh(Infinity) + ':' + Math.tanh(-Infinity) + ':' + Math.expm1(Infinity)",
         "1:-1:Infinity"},
        {"Math.cbrt(8) + ':' + Object.is(Math.cbrt(-0), -0)", "2:true"},
        {"Math.atan2(1) + ':' + Math.atan2(0, -0)", "NaN:3.141592653589793"},
        {"var log = ''; Math.atan2({ valueOf() { log += 'y'; return 1; } }, { valueOf() { log += "
         "'x'; return 1; } });"
         "log",
         "yx"},
        {"Math.clz32(0) + ':' + Math.clz32(-1) + ':' + Math.clz32(0.5) + ':' + Math.clz32(1)",
         "32:0:32:31"},
        {"Math.imul(4294967295, 5) + ':' + Math.imul(2 ** 31, 2) + ':' + Math.imul(3, 4)",
         "-5:0:12"},
        {"Math.fround(5.5) + ':' + Math.fround(5.05) + ':' + Math.fround(2 ** 128)",
         "5.5:5.050000190734863:Infinity"},
        {"Object.is(Math.fround(-0), -0) && Math.fround(2 ** -150) === 0", "true"},
    });
}

// An infinite argument outranks NaN, and the result for zeros is 0 even if all of them are
// negative.
TEST_F(NumberScripts, MathHypot) {
    // Finding an infinity must not cut the conversions short: the valueOf after Infinity runs
    // once, and a throwing argument before it wins. For the scaled cases, squaring 1e200 directly
    // would overflow to Infinity and squaring 3e-200 would give 0.
    expect_cases({
        {"Object.is(Math.hypot(), 0) && Object.is(Math.hypot(-0, -0), 0)", "true"},
        {"Math.hypot(3, 4) + ':' + Math.hypot(NaN, Infinity) + ':' + Math.hypot(NaN, 1)",
         "5:Infinity:NaN"},
        // Squares past the largest double or below the smallest are scaled,
        // not lost.
        {"Math.hypot(1e200, 1e200) === 1e200 * Math.SQRT2", "true"},
        {"Math.hypot(3e-200, 4e-200) === 5e-200", "true"},
        {"Math.hypot({ valueOf() { throw 'first'; } }, Infinity)", "throws first"},
        {"var n = 0; Math.hypot(Infinity, { valueOf() { n++; return 1; } }) + ':' + n",
         "Infinity:1"},
    });
}

// The lists go through an iterator of their own, so the cases need no
// array iteration.
TEST_F(NumberScripts, MathSumPrecise) {
    // Each call of sum has its own index, so a case may call it several times. A finished iterator
    // reports done without a value.
    constexpr std::string_view kSum =
        "var sum = function(list) { var i = 0; return Math.sumPrecise({ [Symbol.iterator]() { "
        "return this; },"
        " next() { return i < list.length ? {done: false, value: list[i++]} : {done: true}; } }); "
        "};\n";
    // Capturing by reference also gives the lambda access to the fixture, whose eval it calls.
    auto expect_sums = [&](std::initializer_list<Case> cases) {
        // The prelude is placed in front of each script as text; a failure prints just the case
        // itself.
        for (const Case& c : cases)
            EXPECT_EQ(eval(std::string(kSum) + std::string(c.source)), c.expected) << c.source;
    };
    // The sum is exact and rounded once at the end. Adding step by step, 1e20 + 0.1 - 1e20 would
    // lose the 0.1, and two values of 1e308 would overflow before the third brought them back.
    // MAX_VALUE + 2 ** 970 is halfway to the next step and becomes Infinity; with 2 ** 969 it
    // stays. An empty sum is -0, and a single 0 or a cancelling pair makes it 0. Items are not
    // converted: '2' throws, and the iterator is closed.
    expect_sums({
        {"sum([1e20, 0.1, -1e20])", "0.1"},
        {"sum([1e308, 1e308, -1e308])", "1e+308"},
        {"sum([1e308, 1e308])", "Infinity"},
        {"Object.is(sum([]), -0) && Object.is(sum([-0, -0]), -0)", "true"},
        {"Object.is(sum([-0, 0]), 0) && Object.is(sum([1, -1]), 0)", "true"},
        {"sum([0.1, 0.2])", "0.30000000000000004"},
        {"sum([Infinity, -Infinity]) + ':' + sum([NaN, 1]) + ':' +"
         " sum([Infinity, 1])",
         "NaN:NaN:Infinity"},
        {"sum([5e-324, 5e-324, -5e-324]) === 5e-324", "true"},
        {"sum([Number.MAX_VALUE, 2 ** 970]) + ':' + sum([Number.MAX_VALUE, 2 ** 969])",
         "Infinity:1.7976931348623157e+308"},
        {"sum([1.5, 1.5])", "3"},
        {"sum([-1e300, -1e300, 1e-300]) === -2e300", "true"},
        {"sum([1, '2'])", "throws TypeError: Iterator may only contain numbers"},
        {"sum([1n])", "throws TypeError: Iterator may only contain numbers"},
        {"var closed = 0; var it = { [Symbol.iterator]() { return this; }, next() { return {done: "
         "false, value: 'x'}; },"
         " return() { closed++; return {}; } }; try { Math.sumPrecise(it); } catch (e) {} closed",
         "1"},
        {"Math.sumPrecise()", "throws TypeError: Argument cannot be converted into an object"},
        {"Math.sumPrecise(5)", "throws TypeError: Iterator method cannot be undefined"},
    });
}

// The kind of error depends on the input: a Number that is not an integer gives a RangeError, text
// that does not parse a SyntaxError, and undefined, null or a symbol a TypeError. new is refused
// before the argument is converted, so the counter stays at 0.
TEST_F(NumberScripts, BigIntFunction) {
    // Large Numbers convert exactly, not through their printed digits: MAX_VALUE must equal 2n **
    // 1024n - 2n ** 971n. The operand -(2 ** 54) - 4 is itself exact because doubles of that size
    // are 4 apart.
    expect_cases({
        {"BigInt(true) === 1n && BigInt(false) === 0n && BigInt(-0) === 0n", "true"},
        {"BigInt(1.5)",
         "throws RangeError: Can't convert number to BigInt because it isn't an integer"},
        {"BigInt(NaN)",
         "throws RangeError: Can't convert number to BigInt because it isn't an integer"},
        {"BigInt(Infinity)",
         "throws RangeError: Can't convert number to BigInt because it isn't an integer"},
        {"BigInt(2 ** 60) === 1152921504606846976n", "true"},
        {"BigInt(2 ** 55) === 2n ** 55n && BigInt(-(2 ** 54) - 4) === -(2n ** 54n) - 4n", "true"},
        {"BigInt(1e20) === 100000000000000000000n && BigInt(-(2 ** 64)) === -18446744073709551616n",
         "true"},
        {"BigInt(Number.MAX_VALUE) === 2n ** 1024n - 2n ** 971n", "true"},
        {"BigInt('1.5')", "throws SyntaxError: Cannot convert 1.5 to a BigInt"},
        {"BigInt(Symbol())", "throws TypeError: Cannot convert Symbol to BigInt"},
        {"BigInt()", "throws TypeError: Invalid primitive 'undefined'"},
        {"BigInt(null)", "throws TypeError: Invalid primitive 'null'"},
        {"BigInt({ valueOf() { return 7; } }) === 7n", "true"},
        {"var n = 0; try { new BigInt({ valueOf() { n++; return 1; } }); } catch (e) { n + ':' + "
         "e.message }",
         "0:BigInt is not a constructor"},
    });
}

// Both functions keep the low bits; asIntN then reads the top one as a sign. With 8 bits, 255
// becomes -1, 128 becomes -128, and -129 leaves 127. The widths around 55, 60, 63 and 64 and the
// operands beyond 64 bits exercise values at and past the edge of a machine word.
TEST_F(NumberScripts, BigIntWrap) {
    // The width passes two limits: -1 and 2 ** 53 are no valid index, and 2 ** 32 is one but is
    // still refused. A large width is fine if the value already fits, so 5n comes back unchanged
    // at 2 ** 21 bits; an unsigned -1n would need all those bits set and is too large to allocate.
    // The width is converted before the value, and a string is accepted as value where a Number is
    // not: '300' gives 300 - 256 = 44.
    expect_cases({
        {"BigInt.asIntN(0, 5n) === 0n && BigInt.asUintN(0, -5n) === 0n", "true"},
        {"BigInt.asIntN(8, 255n) === -1n && BigInt.asIntN(8, 128n) === -128n && BigInt.asIntN(8, "
         "-129n) === 127n",
         "true"},
        {"BigInt.asUintN(8, -1n) === 255n", "true"},
        {"BigInt.asUintN(64, -1n) === 18446744073709551615n", "true"},
        {"BigInt.asIntN(64, 2n ** 63n) === -9223372036854775808n", "true"},
        {"BigInt.asUintN(60, -1n) === 1152921504606846975n && BigInt.asUintN(55, -1n) === "
         "36028797018963967n",
         "true"},
        {"BigInt.asIntN(8, -(2n ** 60n) - 200n) === 56n", "true"},
        {"BigInt.asIntN(64, -(2n ** 63n) - 5n) === 9223372036854775803n", "true"},
        {"BigInt.asIntN(63, 2n ** 62n) === -4611686018427387904n", "true"},
        {"BigInt.asIntN(63, -(2n ** 62n) - 1n) === 4611686018427387903n", "true"},
        {"BigInt.asIntN(200, 2n ** 199n) === -(2n ** 199n) && BigInt.asIntN(200, 2n ** 199n - 1n) "
         "=== 2n ** 199n - 1n",
         "true"},
        {"BigInt.asUintN(100, -(2n ** 80n)) === 2n ** 100n - 2n ** 80n", "true"},
        {"var x = 2n ** 3000n + 5n; BigInt.asIntN(2 ** 21, x) === x && BigInt.asIntN(2 ** 21, -x) "
         "=== -x",
         "true"},
        {"BigInt.asUintN(2 ** 21, 5n) === 5n", "true"},
        {"BigInt.asUintN(2 ** 21, -1n)", "throws RangeError: BigInt is too large to allocate"},
        {"BigInt.asIntN(2 ** 32, 1n)",
         "throws RangeError: Ridiculous bits value for BigInt.asIntN"},
        {"BigInt.asUintN(2 ** 32, 1n)",
         "throws RangeError: Ridiculous bits value for BigInt.asUintN"},
        {"BigInt.asIntN(2 ** 32 - 1, 1n) === 1n", "true"},
        {"BigInt.asIntN(-1, 1n)", "throws RangeError: Index is out of range"},
        {"BigInt.asUintN(2 ** 53, 1n)", "throws RangeError: Index is out of range"},
        {"BigInt.asIntN(NaN, 7n) === 0n", "true"},
        {"BigInt.asIntN(8, 1)", "throws TypeError: Cannot convert Number to BigInt"},
        {"BigInt.asIntN(8, '300') === 44n", "true"},
        {"var log = ''; try { BigInt.asIntN({ valueOf() { log += 'bits'; throw 0; } },"
         " { valueOf() { log += 'x'; return 1n; } }); } catch (e) {} log",
         "bits"},
    });
}

// The radix is truncated to an integer, so 10.9 acts as 10, and NaN falls outside the range like 1
// and 37 do.
TEST_F(NumberScripts, BigIntPrototype) {
    // A negative value prints as a minus sign and the digits of its magnitude, not as two's
    // complement: -(2n ** 63n) in base 2 is a minus, a 1 and 63 zeros. The locale argument adds no
    // grouping.
    expect_cases({
        {"(255n).toString(16) + ':' + (-255n).toString(2) + ':' + (0n).toString(36)",
         "ff:-11111111:0"},
        {"(10n).toString(10.9) + ':' + (10n).toString('16')", "10:a"},
        {"(10n).toString(1)",
         "throws RangeError: radix must be an integer at least 2 and no greater than 36"},
        {"(10n).toString(37)",
         "throws RangeError: radix must be an integer at least 2 and no greater than 36"},
        {"(10n).toString(NaN)",
         "throws RangeError: radix must be an integer at least 2 and no greater than 36"},
        {"BigInt.prototype.toString.call(1)", "throws TypeError: Not a BigInt"},
        {"BigInt.prototype.valueOf.call(Object(5n)) === 5n", "true"},
        {"(2n ** 64n).toString(16)", "10000000000000000"},
        {"(-(2n ** 63n)).toString(2)",
         "-1000000000000000000000000000000000000000000000000000000000000000"},
        {"(-(2n ** 54n)).toString(2)", "-1000000000000000000000000000000000000000000000000000000"},
        {"(12345678901234567890n).toLocaleString('de')", "12345678901234567890"},
    });
}

// String called as a function describes a symbol, but as a constructor it refuses one, so the two
// paths cannot share a single conversion.
TEST_F(NumberScripts, StringConstructor) {
    // The wrapper takes its prototype from the new target if that property is an object;
    // F.prototype = 1 falls back to String.prototype. The wrapper still answers length and index
    // reads from the string it holds.
    expect_cases({
        {"String() === ''", "true"},
        {"var s = new String(); typeof s + ':' + s.length", "object:0"},
        {"String(Symbol('a')) + ':' + String(Symbol())", "Symbol(a):Symbol()"},
        {"new String(Symbol('a'))", "throws TypeError: Cannot turn Symbol into string"},
        {"String(12) + ':' + String(null) + ':' + String({ toString() { return 'x'; } })",
         "12:null:x"},
        {"var s = new String('ab'); typeof s + ':' + (Object.getPrototypeOf(s) === "
         "String.prototype) + ':' + s.length +"
         " ':' + s[1]",
         "object:true:2:b"},
        {"var F = function() {}; F.prototype = { k: 7 }; var s = Reflect.construct(String, ['a'], "
         "F);"
         "Object.getPrototypeOf(s) === F.prototype && s.k",
         "7"},
        {"var F = function() {}; F.prototype = 1; Object.getPrototypeOf(Reflect.construct(String, "
         "['a'], F))"
         " === String.prototype",
         "true"},
    });
}

// The count is truncated before it is checked, so 2.9 means 2 and -0.5 means 0, while -1 is
// refused. The length limit applies to the result, not the count: an empty string may be repeated
// 2 ** 31 times, but 'x' 2 ** 30 times or 'xy' 2 ** 29 times is too long.
TEST_F(NumberScripts, StringRepeat) {
    // The receiver comes first: undefined is reported ahead of the count of -1, and the log "sc"
    // shows its toString running before the count's valueOf. Lengths count UTF-16 units, so
    // repeating two lone surrogates twice gives 4 even where a pair forms at the seam.
    expect_cases({
        {"'ab'.repeat(3)", "ababab"},
        {"'ab'.repeat(0) === '' && ''.repeat(2 ** 31) === ''", "true"},
        {"'ab'.repeat(2.9) + ':' + ('x'.repeat(-0.5) === '') + ':' + ('x'.repeat(NaN) === '') + "
         "':' +"
         " ('x'.repeat('a') === '')",
         "abab:true:true:true"},
        {"'x'.repeat(-1)", "throws RangeError: count must not be negative"},
        {"'x'.repeat(-Infinity)", "throws RangeError: count must not be negative"},
        {"'x'.repeat(Infinity)", "throws RangeError: count must be less than infinity"},
        {"'x'.repeat(1e19)", "throws RangeError: count must be less than infinity"},
        {"'x'.repeat(2 ** 30)", "throws RangeError: Invalid string length"},
        {"'xy'.repeat(2 ** 29)", "throws RangeError: Invalid string length"},
        // The lead surrogate at the end of one copy and the trail surrogate
        // at the start of the next become one character.
        {"var s = '\\uDC00\\uD800'.repeat(2); s.length + ':' + (s === "
         "'\\uDC00\\uD800\\uDC00\\uD800') + ':' +"
         " (s === '\\uDC00\\uD800' + '\\uDC00\\uD800') + ':' + (s === '\\uDC00\\u{10000}\\uD800')",
         "4:true:true:true"},
        {"String.prototype.repeat.call(undefined, -1)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"var log = ''; String.prototype.repeat.call({ toString() { log += 's'; return 'q'; } },"
         " { valueOf() { log += 'c'; return 3; } }) + log",
         "qqqsc"},
        {"'é'.repeat(2049).length", "2049"},
        {"String.prototype.repeat.call(12, 2)", "1212"},
        {"'a'.repeat(1n)", "throws TypeError: cannot convert bigint to number"},
    });
}

// Each native error constructor makes errors of its own kind, called or
// constructed.
TEST_F(NumberScripts, NativeErrorConstructors) {
    // The loop adds "truetruexytrue," for each of the six names: both prototypes match, then the
    // messages x and y, then the name. An error made by calling and one made with new must thus be
    // of the same kind. A given cause becomes an own property.
    expect_cases({
        {"var names = ['EvalError', 'RangeError', 'ReferenceError', 'SyntaxError', 'TypeError', "
         "'URIError'];"
         "var out = ''; for (var i = 0; i < names.length; i++) { var C = this[names[i]]; var a = "
         "C('x');"
         " var b = new C('y'); out += (Object.getPrototypeOf(a) === C.prototype) + '' +"
         " (Object.getPrototypeOf(b) === C.prototype) + a.message + b.message + (a.name === "
         "names[i]) + ','; } out",
         "truetruexytrue,truetruexytrue,truetruexytrue,truetruexytrue,truetruexytrue,"
         "truetruexytrue,"},
        {"RangeError('x') instanceof RangeError && !(RangeError('x') instanceof TypeError)",
         "true"},
        {"new URIError(Symbol())", "throws TypeError: Cannot turn Symbol into string"},
        {"var e = new TypeError('m', { cause: 7 }); e.cause + ':' + "
         "Object.prototype.hasOwnProperty.call(e, 'cause')",
         "7:true"},
        {"EvalError === RangeError", "false"},
    });
}

// The accessors for caller and arguments share one function: the getter of one is the same object
// as the setter of the other.
TEST_F(NumberScripts, RestrictedPropertyThrower) {
    // Each call creates a new TypeError, so two caught errors differ. The last script ends in a
    // chain of && whose value is the function's length, hence the expected "0" in place of "true".
    expect_cases({
        {"var t = Object.getOwnPropertyDescriptor(Function.prototype, 'caller').get; t.call(1, 2)",
         "throws TypeError: 'caller', 'callee', and 'arguments' properties may not be accessed on "
         "strict mode "
         "functions or the arguments objects for calls to them"},
        {"var t = Object.getOwnPropertyDescriptor(Function.prototype, 'caller').get; var a, b;"
         "try { t(); } catch (e) { a = e; } try { t(); } catch (e) { b = e; } a !== b && a "
         "instanceof TypeError",
         "true"},
        {"var t = Object.getOwnPropertyDescriptor(Function.prototype, 'arguments').get;"
         "t === Object.getOwnPropertyDescriptor(Function.prototype, 'caller').set && t.name === '' "
         "&& t.length",
         "0"},
    });
}

// The same behaviours with a collection at every safepoint: what a builtin
// holds across a conversion that runs script stays rooted, and the symbol
// registry keeps its entries as the collector renumbers the heap.
TEST_F(NumberScripts, HoldUpUnderCollections) {
    // This has to run before the cases so that the collector is active from the first script on.
    heap_gc::install_collector_at_every_safepoint(agent);
    // The valueOf functions allocate a hundred objects in the middle of a builtin, so the receiver
    // and the arguments already read must survive the collections this causes. With v giving 3,
    // 1.25 prints as "1.250" and 2.5 cubed is 15.625; with k giving 70, the low bits of 2n ** 80n
    // - 1n are 2n ** 70n - 1n.
    expect_cases({
        {"var a = Symbol.for('kept'); var junk = []; for (var i = 0; i < 200; i++) junk.push({i: i "
         "+ 0.5});"
         "Symbol.for('kept') === a && Symbol.keyFor(a) === 'kept' && Symbol.keyFor(Symbol('x')) "
         "=== undefined",
         "true"},
        {"var o = { valueOf() { var t = []; for (var i = 0; i < 100; i++) t.push({v: i + 0.25}); "
         "return 1.5; } };"
         "Math.min(0.75, o, 2.25, o) + ':' + Math.max(o, 2.5, o)",
         "0.75:2.5"},
        {"var v = { valueOf() { var t = []; for (var i = 0; i < 100; i++) t.push({v: i + 0.5}); "
         "return 3; } };"
         "(1.25).toFixed(v) + ':' + (123.456).toPrecision(v) + ':' + (0.5).toString(v) + ':' + "
         "Math.pow(2.5, v)",
         "1.250:123:0.1111111111111111111111111111111112:15.625"},
        {"var b = 2n ** 80n; var k = { valueOf() { var t = []; for (var i = 0; i < 100; i++) "
         "t.push({v: i}); return 70; } };"
         "var r = { valueOf() { var t = []; for (var i = 0; i < 100; i++) t.push({v: i}); return "
         "16; } };"
         "(BigInt.asUintN(k, b - 1n) === 2n ** 70n - 1n) + ':' + (Number(b) === 2 ** 80) + ':' + "
         "b.toString(r)",
         "true:true:100000000000000000000"},
        {"var s = new String('ab'); var n = new Number(0.5); s.length + ':' + (n.valueOf() + 0.25)",
         "2:0.75"},
    });
}

}  // namespace
}  // namespace korva
