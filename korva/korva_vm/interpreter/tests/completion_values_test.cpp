// Statement completion values, what a script and eval answer: declarations
// complete empty and leave the value before them, branches, loops, switch
// and try settle an empty value to undefined, and break, continue and
// finally carry the value they find.
#include <gtest/gtest.h>

#include "korva/korva_vm/builtins/tests/realm_cases.h"

namespace korva::testing_script {
namespace {

// Each text runs as a script of a fresh realm, and as the text of a direct
// eval inside a function (its declarations stay in the function) in
// another: both answer the same.
void expect_completions(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        // Global let, const and class names outlive the script that declares them, so texts run in
        // one shared realm could clash or read each other's values.
        FreshRealm script;
        EXPECT_EQ(script.eval(c.source), c.expected) << "script: " << c.source;
        FreshRealm evaluated;
        // Passing the text in as a global string spares it any escaping: the quotes of `'use
        // strict'` would end a literal it was spliced into.
        evaluated.define_global("text", String::from_str(evaluated.agent, c.source));
        // The wrapper function has to stay sloppy. A direct eval inherits strictness from its
        // caller, and the texts that use `with` would then be syntax errors; those that want
        // strict code carry their own directive.
        EXPECT_EQ(evaluated.eval("(function () { return eval(text); })()"), c.expected)
            << "eval: " << c.source;
    }
}

// An initializer's value never becomes the statement's: `1; var x = 5` answers 1, and `var x = 5`
// alone has nothing before it, so undefined. The 7 in a static block stays inside the class. A
// directive is also an expression statement, so its string is a value that the `var` after it
// leaves in place.
TEST(CompletionValues, DeclarationsCompleteEmpty) {
    expect_completions({
        {"1; var x = 5", "1"},
        {"1; var y", "1"},
        {"1; var [a, b] = [2, 3], {c} = {c: 4}", "1"},
        {"1; let l = 2", "1"},
        {"1; let m", "1"},
        {"1; const k = 3", "1"},
        {"1; let [d] = [5]", "1"},
        {"class C {}", "undefined"},
        {"1; class D { static { 7; var s = 8; } }", "1"},
        {"1; function f() { return 2; }", "1"},
        {"var x = 5", "undefined"},
        {"1; ;", "1"},
        {"1; debugger;", "1"},
        {"'use strict'; var z = 1", "use strict"},
    });
}

// A block adds no value of its own, so an empty one leaves the 1 before it, while `{ 2; let b = 3
// }` answers 2. In sloppy code a function in a block is also copied to a var of the enclosing
// scope when its declaration is reached; that copy must not show up as a value.
TEST(CompletionValues, BlocksEndingInDeclarations) {
    expect_completions({
        {"1; {}", "1"},
        {"1; { var b = 2 }", "1"},
        {"1; { let b = 2 }", "1"},
        {"1; { 2; let b = 3 }", "2"},
        {"1; { 2; class B {} }", "2"},
        {"1; { function g() {} }", "1"},
        {"1; { 2; function g() {} }", "2"},
        {"'use strict'; 1; { function g() {} }", "1"},
        {"'use strict'; 1; { let q = 1; function g() { return q; } }", "1"},
        {"1; { function g() {} typeof g }", "function"},
    });
}

// Unlike a plain block, these statements replace the 1 before them even when they ran nothing. A
// finally that ends normally has its value dropped: `try { 2 } finally { 3 }` answers 2, and an
// empty catch followed by `finally { 3 }` answers undefined.
TEST(CompletionValues, BranchesWithAndTrySettleEmptyToUndefined) {
    expect_completions({
        {"1; if (true) {}", "undefined"},
        {"1; if (false) 2;", "undefined"},
        {"1; if (true) 2;", "2"},
        {"1; if (true) { var y = 5 }", "undefined"},
        {"1; if (false) {} else { 3; let q = 4 }", "3"},
        {"1; with ({}) {}", "undefined"},
        {"1; with ({}) { 2; var w = 3 }", "2"},
        {"1; try {} finally {}", "undefined"},
        {"1; try { 2 } finally { 3 }", "2"},
        {"1; try { 2; var t = 4 } finally { 3 }", "2"},
        {"1; try { var t = 2 } catch (e) {}", "undefined"},
        {"1; try { throw 0 } catch (e) {}", "undefined"},
        {"1; try { throw 0 } catch {}", "undefined"},
        {"1; try { throw 0 } catch (e) { 7; var q = 8 }", "7"},
        {"1; try { throw 0 } catch { var q = 8 }", "undefined"},
        {"1; try { throw 1 } catch (e) {} finally { 3 }", "undefined"},
    });
}

// A loop starts from undefined and takes over each value its body yields. With `i++` as the body's
// only value, i from 0 to 2 yields 0, 1, 2, so the answer is 2. In the case with `9; continue`,
// the first pass yields 9, but in the second the untaken `if` yields undefined, which replaces it.
TEST(CompletionValues, LoopsKeepTheLastValueOfTheirBody) {
    expect_completions({
        {"1; while (false);", "undefined"},
        {"var i = 0; while (i < 3) { i++; var z = 9 }", "2"},
        {"1; do { var w = 4 } while (false)", "undefined"},
        {"var n = 0; do { n++; let t = n; } while (n < 3)", "2"},
        {"1; for (var k = 0; k < 2; k++) { k; let u = 0; }", "1"},
        {"let r = 0; for (let j = 0; j < 2; j++) { r = j; let k = () => j; }", "1"},
        {"1; while (true) { 3; break; }", "3"},
        {"1; while (true) { var q = 1; break; }", "undefined"},
        {"1; outer: while (true) { 3; while (true) { break outer; } }", "undefined"},
        {"2; do { 3; continue; } while (false)", "3"},
        {"for (var i = 0; i < 2; i++) { if (i == 0) { 9; continue; } var z = 1; }", "undefined"},
        {"1; for (var p in {a: 1}) { 4; var o = 5; }", "4"},
        {"1; for (var p of [1]) { var o = 3 }", "undefined"},
        {"1; for (const p of [1, 2]) { p; const t = p; }", "2"},
    });
}

// Falling through into a case that yields nothing keeps the earlier 5. With no matching clause, or
// only empty ones, the answer is undefined and not the 1 before the switch.
TEST(CompletionValues, SwitchKeepsTheValueOfEarlierCases) {
    expect_completions({
        {"1; switch (1) {}", "undefined"},
        {"1; switch (1) { case 1: }", "undefined"},
        {"1; switch (1) { case 1: var s = 2; }", "undefined"},
        {"switch (1) { case 1: 5; case 2: var q = 1; }", "5"},
        {"switch (1) { case 1: 5; case 2: let q = 1; }", "5"},
        {"switch (1) { case 1: 5; case 2: class Q {} }", "5"},
        {"switch (1) { case 1: 5; case 2: function g() {} }", "5"},
        {"'use strict'; switch (1) { case 1: 5; case 2: function g() {} }", "5"},
        {"1; switch (1) { case 1: 3; break; }", "3"},
        {"1; switch (2) { case 1: 3; }", "undefined"},
    });
}

// A break carries the value reached so far, and a labelled block passes an empty one on, so `1; l:
// { break l; }` still answers 1. When the break leaves through an `if`, try, switch or `with`,
// that statement first turns the empty value into undefined, which then hides the earlier one:
// after `x = 1; if (x) break l;` the answer is undefined, not 1.
TEST(CompletionValues, LabelledBlocksKeepWhatTheirBreaksFind) {
    expect_completions({
        {"1; l: { 2; break l; }", "2"},
        {"1; l: { break l; }", "1"},
        {"1; l: { var v = 3; break l; }", "1"},
        {"2; l: { 3; m: { break l; } }", "3"},
        {"2; l: { var v = 1; m: { break m; } var w = 2; }", "2"},
        {"6; a: b: { var t = 1; break a; }", "6"},
        {"var x = 0; l: { x = 1; if (x) break l; var y = 3 }", "undefined"},
        {"2; l: { try { break l; } finally {} }", "undefined"},
        {"2; l: { try {} finally { break l; } }", "undefined"},
        {"2; l: { try { throw 1 } catch (e) { var q = 1; break l; } }", "undefined"},
        {"2; l: { switch (1) { case 1: break l; } }", "undefined"},
        {"2; l: with ({}) { break l; }", "undefined"},
        {"var c = 0; while (c++ < 2) { if (c == 1) { 5; continue; } l: { try { break l; } catch "
         "(e) {} } }",
         "undefined"},
    });
}

}  // namespace
}  // namespace korva::testing_script
