// The element slots of a new array are charged to the heap count however
// the array is made, as an array literal's are: a widget's memory budget
// sees what its arrays hold, also when a builtin or a rest parameter fills
// their storage in one step.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva::testing_script {
namespace {

// Globals and helpers that the expressions in kCharges use. Each source and each helper loop is
// sized for 16 elements, so a change of that number has to be made here, in the table and in the
// checks together.
constexpr std::string_view kSetup =
    "var src = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15];"
    "var text = 'abcdefghijklmnop';"
    "var o16 = {}; for (var k = 0; k < 16; k++) o16['p' + k] = k;"
    "function rest(...r) { return r; }"
    "function forward() { return rest.apply(null, arguments); }"
    "function args() { return arguments; }"
    "function id(v) { return v; }"
    "function yes() { return true; }"
    "function fill(a) { for (var j = 0; j < 16; j++) a[j] = j; return a; }"
    "function push_each(a) { for (var j = 0; j < 16; j++) a.push(j); return a; }"
    "function push_all(a) { a.push(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); return "
    "a; }"
    "var made;";

// `make` is pasted behind `made = ` and run again and again, so it has to be an expression that
// gives 16 elements every time and leaves `src`, `text` and `o16` as they were.
struct ChargeCase {
    std::string_view name;
    // An expression that makes one array (or arguments object) of 16
    // elements; every element slot is charged.
    std::string_view make;
};

// The rows that call fill, push_each and push_all write elements into an array that already
// exists; the others get a finished array from a literal, a call or a builtin. The splice row
// works on a copy, since splicing `src` itself would leave nothing for the next run.
constexpr ChargeCase kCharges[] = {
    {"an array literal", "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]"},
    {"a rest parameter", "rest(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)"},
    {"a rest parameter of a spread call", "rest(...src)"},
    {"a rest parameter of forwarded arguments",
     "forward(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)"},
    {"an arguments object", "args(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)"},
    {"split into units", "text.split('')"},
    {"Object.keys", "Object.keys(o16)"},
    {"Object.values", "Object.values(o16)"},
    {"Array.of", "Array.of(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)"},
    {"Array with elements", "Array(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)"},
    {"Array.from", "Array.from(src)"},
    {"slice", "src.slice()"},
    {"concat", "src.concat()"},
    {"map", "src.map(id)"},
    {"filter", "src.filter(yes)"},
    {"toReversed", "src.toReversed()"},
    {"with", "src.with(0, 9)"},
    {"toSorted", "src.toSorted()"},
    {"toSpliced", "src.toSpliced(0, 0)"},
    {"splice of a copy's elements", "(made = src.slice(), made.splice(0, 16))"},
    {"stores into holes", "fill(new Array(16))"},
    {"pushes one at a time", "push_each([])"},
    {"one push of all", "push_all([])"},
};

TEST_F(ScriptFixture, NewArraysAreChargedTheirElementSlots) {
    // The last expression answers 'ready' only if the whole setup ran. The evaluations below rely
    // on the globals it leaves behind.
    ASSERT_EQ(eval(std::string(kSetup) + "'ready'"), "ready");
    constexpr uint32_t kRuns = 1000;
    for (const ChargeCase& c : kCharges) {
        const std::string once = "made = " + std::string(c.make) + "; made.length";
        // One run outside the measured span shows that the expression gives 16 elements before its
        // charges are looked at.
        ASSERT_EQ(eval(once), "16") << c.name;
        // Both counters are read right before the loop. The charge is a plain difference of two
        // readings, which holds only while no collection comes between them.
        const uint64_t collections = agent.collection_counter;
        const uint64_t before = agent.allocated_since_collection;
        ASSERT_EQ(eval("for (var i = 0; i < " + std::to_string(kRuns) +
                       "; i++) made = " + std::string(c.make) + "; made.length"),
                  "16")
            << c.name;
        ASSERT_EQ(agent.collection_counter, collections) << "no collection may reset the count";
        const uint64_t charged = agent.allocated_since_collection - before;
        // A lower bound, since anything else a run allocates may be counted too. The 1000 runs
        // must charge at least 16,000 element slots and 1000 array records.
        EXPECT_GE(charged, uint64_t(kRuns) * (16 * kPropertyValueBytes + kArrayRecordBytes))
            << c.name;
    }
}

}  // namespace
}  // namespace korva::testing_script
