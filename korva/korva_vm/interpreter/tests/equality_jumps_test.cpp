// Equality as scripts see it. The loop decides the equality jumps on two
// values of the same kind (no number kind but Integers) by their handles
// and hands the other pairs to the general operators; both must answer as
// the value forms of the operators do.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

// The equality jumps decide a pair of the same kind in place; each pair is
// asked through the four jumps and the two value forms, in a loop so that
// the pair also meets values of other kinds at the same sites. The answer
// lists the jumps taken (s ===, n !==, l ==, m !=) and then the values
// (S for a === b, L for a == b).
TEST(EqualityJumpsTest, SameKindPairsAgreeWithTheValueForms) {
    const std::string prelude =
        "function eq(a, b) { var r = '';"
        " if (a === b) r += 's'; if (a !== b) r += 'n'; if (a == b) r += 'l'; if (a != b) r += 'm';"
        " var strict = a === b, loose = a == b; return r + (strict ? 'S' : '') + (loose ? 'L' : "
        "''); }"
        "function all(pairs) { var out = []; for (var k = 0; k < 3; k++) {"
        " out = []; for (var i = 0; i < pairs.length; i++) out.push(eq(pairs[i][0], pairs[i][1])); "
        "}"
        " return out.join(' '); }";
    struct Pairs {
        const char* pairs;
        const char* expected;
    } cases[] = {
        {"return [[true, true], [false, false], [true, false], [false, true]]", "slSL slSL nm nm"},
        {"var s = Symbol('x'); return [[s, s], [s, Symbol('x')]]", "slSL nm"},
        {"var o = {}, a = [], f = function() {}; return [[o, o], [o, {}], [a, a], [a, []], [f, f], "
         "[f, function() {}]]",
         "slSL nm slSL nm slSL nm"},
        {"var h = 'abcdefgh', t = 'ijklmnop';"
         " return [['abc', 'abc'], ['ab' + 'c', 'abc'], [h + t, 'abcdefghijklmnop'], [h + t, h + "
         "t], [h + t, 'abcdefghijklmnoq'],"
         " ['', ''], ['a', 'b']]",
         "slSL slSL slSL slSL nm slSL nm"},
        {"return [[1, 1], [1, 2], [-1, -1], [0, -0], [-0, 0], [NaN, NaN], [0.5, 0.5], [0.1 + 0.2, "
         "0.3], [1, 1.0],"
         " [9007199254740991, 9007199254740991], [2 ** 53, 2 ** 53 + 1]]",
         "slSL nm slSL slSL slSL nm slSL nm slSL slSL slSL"},
        {"return [[1n, 1n], [1n, 2n], [10n ** 30n, 10n ** 30n], [10n ** 30n, 10n ** 30n + 1n], "
         "[1n, 1], [0n, '0']]",
         "slSL nm slSL nm nlL nlL"},
        {"return [[undefined, undefined], [null, null], [null, undefined], [undefined, null], "
         "[null, 0], [undefined, '']]",
         "slSL slSL nlL nlL nm nm"},
        {"return [[1, '1'], ['1', 1], [true, 1], [0, false], [1, true], ['', 0], [{}, null]]",
         "nlL nlL nlL nlL nlL nlL nm"},
    };
    for (const Pairs& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(prelude + "all((function() { " + c.pairs + " })())"),
                  std::string("'") + c.expected + "'")
            << c.pairs;
    }
}

// A local compared with constants of every kind jumps in place for every
// pair but two numbers of which one is no Integer (or two BigInts); each
// value meets all the constants at the same sites, and NaN differs even
// from itself.
TEST(EqualityJumpsTest, LocalsAgainstConstantsOfEveryKind) {
    Engine engine;
    EXPECT_EQ(
        engine.run(
            "function c(a) { var r = '';"
            " if (a === null) r += 'n'; if (a === undefined) r += 'u'; if (a === 1) r += '1';"
            " if (a === 0.5) r += 'h'; if (a === 'abc') r += 's'; if (a === true) r += 't';"
            " if (a === 1n) r += 'b'; if (a === 0) r += 'z'; if (a !== a) r += 'N';"
            " return r || '-'; }"
            "function all(vs) { var out = []; for (var k = 0; k < 3; k++) { out = [];"
            " for (var i = 0; i < vs.length; i++) out.push(c(vs[i])); } return out.join(' '); }"
            "var h = 'ab';"
            "all([null, undefined, 1, 1.0, 2 - 1, 0.5, 1 / 2, NaN, 'abc', h + 'c', true, false, "
            "1n, 2n ** 64n / 2n ** 64n, 0, -0, {}, [], 'a', 2 ** 53])"),
        "'n u 1 1 1 h h N s s t - b b z z - - - -'");
}

// A result (here a property read) compared with constants of every kind,
// by the compare-and-jump on the result and by the value form: in place
// but for two numbers of which one is no Integer (or two BigInts). 3 / 10
// is a heap number apart from the constant 0.3, and -0 equals 0.
TEST(EqualityJumpsTest, ResultsAgainstConstantsOfEveryKind) {
    Engine engine;
    EXPECT_EQ(
        engine.run(
            "function c(o) { var r = '';"
            " if (o.v === null) r += 'n'; if (o.v === undefined) r += 'u'; if (o.v === 1) r += '1';"
            " if (o.v === 0.5) r += 'h'; if (o.v === 0.3) r += 'x'; if (o.v === 'abc') r += 's';"
            " if (o.v === true) r += 't'; if (o.v === 1n) r += 'b'; if (o.v === 0) r += 'z';"
            " if (o.v !== 'abc') r += 'S';"
            " var e = o.v === 0.3, f = o.v === 'abc', g = o.v === null, k = o.v === 1,"
            " m = o.v === -0;"
            " return (r || '-') + (e ? 'E' : '') + (f ? 'F' : '') + (g ? 'G' : '') +"
            " (k ? 'K' : '') + (m ? 'M' : ''); }"
            "function all(vs) { var out = []; for (var k = 0; k < 3; k++) { out = [];"
            " for (var i = 0; i < vs.length; i++) out.push(c({v: vs[i]})); }"
            " return out.join(' '); }"
            "var h = 'ab';"
            "all([null, undefined, 1, 1.0, 2 - 1, 0.5, 1 / 2, 3 / 10, 0.1 + 0.2, NaN, 'abc',"
            " h + 'c', true, false, 1n, 2n ** 64n / 2n ** 64n, 0, -0, {}, [], 'a', 2 ** 53])"),
        "'nSG uS 1SK 1SK 1SK hS hS xSE S S sF sF tS S bS bS zSM zSM S S S S'");
}

// Loose equality to null or undefined is whether the value is one of them:
// each value of every kind, read as a property (a getter's too) and as a
// local, through the jumps and the value forms, at the same sites.
TEST(EqualityJumpsTest, LooseEqualityToNullOrUndefined) {
    Engine engine;
    EXPECT_EQ(
        engine.run(
            "function c(o, a) { var r = '';"
            " if (o.v == null) r += 'n'; if (o.v != null) r += 'N'; if (o.v == undefined) r += 'u';"
            " if (o.v != undefined) r += 'U'; if (a == null) r += 'l'; if (a != void 0) r += 'L';"
            " if (null == o.v) r += 'r';"
            " var e = o.v == null, f = a != undefined;"
            " return r + (e ? 'E' : '') + (f ? 'F' : ''); }"
            "function all(vs) { var out = []; for (var k = 0; k < 3; k++) { out = [];"
            " for (var i = 0; i < vs.length; i++) {"
            " out.push(c({v: vs[i]}, vs[i]));"
            " out.push(c({get v() { return vs[i]; }}, vs[i])); } }"
            " return out.join(' '); }"
            "var h = 'ab';"
            "all([null, undefined, 0, -0, NaN, '', h + 'c', false, true, 0n, Symbol('s'),"
            " {}, [], function() {}, 0.5])"),
        "'nulrE nulrE nulrE nulrE NULF NULF NULF NULF NULF NULF NULF NULF NULF NULF NULF NULF "
        "NULF NULF NULF NULF NULF NULF NULF NULF NULF NULF NULF NULF NULF NULF'");
}

}  // namespace
}  // namespace korva::script
