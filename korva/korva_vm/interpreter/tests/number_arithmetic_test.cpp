// Arithmetic on doubles as scripts see it. The interpreter runs a run of
// + - * / whose steps feed each other through the result register on the
// doubles themselves and makes a number value only of the last step, so each
// shape below is checked against the same arithmetic done one stored step at
// a time, over operands that reach every number kind and the values whose
// encoding is special (-0, NaN, the infinities, 2^53, integer-valued steps),
// and against operands that are not numbers, where the run must hand over to
// the general path at the right step.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

// `check(f, g)` calls both functions with every triple of `inputs` and
// answers "ok" or the first triple where their results differ (Object.is).
constexpr std::string_view kPrelude =
    "var inputs = [0, -0, 1, -1, 0.5, 0.1, -2.75, 3, 1e300, -1e-300, 9007199254740991, 9007199254740992,"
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

struct Case {
    const char* name;
    const char* chained;  // the arithmetic in one expression
    const char* stepped;  // the same steps, each stored in a variable first
};

TEST(NumberArithmeticTest, ChainedStepsGiveWhatStoredStepsGive) {
    const Case cases[] = {
        {"stack operands", "return x * y + z;", "var t = x * y; return t + z;"},
        {"constants on either side", "return (x * 0.5 + y * z) - 0.25;",
         "var p = x * 0.5; var q = y * z; var t = p + q; return t - 0.25;"},
        {"locals as left operands", "return x - (y / (z + 0.1));", "var t = z + 0.1; t = y / t; return x - t;"},
        {"a long run", "return (x + (y * (z - (x / (y + 0.3))))) * 0.7;",
         "var t = y + 0.3; t = x / t; t = z - t; t = y * t; t = x + t; return t * 0.7;"},
        {"compound assignment", "var s = x; s += y * z; s *= 0.5 + z; return s;",
         "var s = x; var t = y * z; s = s + t; var u = 0.5 + z; s = s * u; return s;"},
        {"call arguments", "return Math.max(x * y + z, -(y - z * 0.5));",
         "var a = x * y; a = a + z; var b = z * 0.5; b = y - b; b = -b; return Math.max(a, b);"},
        {"properties and elements", "var o = {p: x}, e = [y]; o.p = o.p * z + e[0] / 3; e[0] = (o.p - y) * 2; return e[0];",
         "var o = {p: x}, e = [y]; var t = o.p * z; var u = e[0] / 3; o.p = t + u; var v = o.p - y; e[0] = v * 2;"
         " return e[0];"},
        {"integer-valued steps", "return (x * 0 + 2) * (y * 0 + 3) / 2 - z * 0;",
         "var a = x * 0; a = a + 2; var b = y * 0; b = b + 3; var c = a * b; c = c / 2; var d = z * 0; return c - d;"},
    };
    for (const Case& c : cases) {
        Engine engine;
        const std::string source = std::string(kPrelude) + "function f(x, y, z) { " + c.chained +
                                   " }\nfunction g(x, y, z) { " + c.stepped + " }\ncheck(f, g)";
        EXPECT_EQ(engine.run(source), "'ok'") << c.name;
    }
}

TEST(NumberArithmeticTest, ARunStopsAtAnOperandThatIsNoNumber) {
    struct Stop {
        const char* name;
        const char* body;
        const char* expected;
    };
    const Stop cases[] = {
        {"a string on the right", "return x * 0.5 + '!';", "'1.25!'"},
        {"a string on the stack", "return '#' + (x * 0.5 + y);", "'#4.25'"},
        {"a string after a run", "return (x * 0.5 - y) + ('' + z);", "'-1.753'"},
        {"an object with valueOf", "var o = {valueOf: function() { return 0.25; }}; return '' + (x * y + o) * 2;",
         "'15.5'"},
        {"a BigInt", "return x * 0.5 + 1n;",
         "throws TypeError: The left and right-hand sides do not have the same type."},
    };
    for (const Stop& c : cases) {
        Engine engine;
        EXPECT_EQ(engine.run(std::string("function f(x, y, z) { ") + c.body + " }\nf(2.5, 3, 3)"), c.expected)
            << c.name;
    }
}

TEST(NumberArithmeticTest, OnlyTheLastStepOfARunMakesAHeapNumber) {
    Engine engine;
    ASSERT_EQ(engine.run("function step(s) { return (s * 0.3 + 0.1) * 0.7 - 0.01; } var s = step(0.1); 's'"), "'s'");
    const uint32_t before = engine.agent.heap.numbers.size();
    ASSERT_EQ(engine.run("s = step(s); 's'"), "'s'");
    // Three steps feed the fourth; its value may still be inline.
    EXPECT_LE(engine.agent.heap.numbers.size() - before, 1u);
}

}  // namespace
}  // namespace korva::script
