// Function.prototype.toString as scripts use it, run through the script
// runner so that every function keeps the source it was compiled from.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva {
namespace {

// Checks the text that functions of many kinds give for Function.prototype.toString, from arrows
// and private methods to builtins and bound functions. A case names a script and the bare text it
// should return; expect_cases adds the quotes with which the engine prints a string, unless the
// expectation is an error. The cases of the test share one engine, and their top-level classes
// have different names because a class cannot be declared twice in one global scope.
struct FunctionToStringCase {
    std::string_view source;
    std::string_view expected;  // the returned text, or "throws " and the error
};

struct FunctionToString : ::testing::Test {
    script::test_engine::Engine engine;
    void expect_cases(std::initializer_list<FunctionToStringCase> cases) {
        for (const FunctionToStringCase& c : cases) {
            // The table stays free of quoting: x=>x is compared as 'x=>x', while "throws
            // TypeError: ..." is compared as it stands. Both branches build a std::string, since a
            // string_view cannot be joined with +. A function text that itself began with "throws
            // " could not be written in this table.
            const std::string expected = c.expected.starts_with("throws ")
                                             ? std::string(c.expected)
                                             : "'" + std::string(c.expected) + "'";
            EXPECT_EQ(engine.run(c.source), expected) << c.source;
        }
    }
};

// Script functions answer the exact text they were written with; builtins
// and bound functions answer the native forms.
TEST_F(FunctionToString, Texts) {
    expect_cases({
        {"function  f ( a,b ) { return a } f.toString()", "function  f ( a,b ) { return a }"},
        {"(function  ( ) { /* c */ }).toString()", "function  ( ) { /* c */ }"},
        {"(( a ,b ) => a + b).toString()", "( a ,b ) => a + b"},
        {"(x=>x).toString()", "x=>x"},
        {"(async  x => x).toString()", "async  x => x"},
        {"(async  function  af ( ) { }).toString()", "async  function  af ( ) { }"},
        {"(function  *  g ( ) { yield 1 }).toString()", "function  *  g ( ) { yield 1 }"},
        {"(async function * ag() {}).toString()", "async function * ag() {}"},
        {"({ m ( a ) { return a } }).m.toString()", "m ( a ) { return a }"},
        {"({ * gm () {} }).gm.toString()", "* gm () {}"},
        {"({ async  am () {} }).am.toString()", "async  am () {}"},
        {"({ ['a' + 'b'] () {} }).ab.toString()", "['a' + 'b'] () {}"},
        {"Object.getOwnPropertyDescriptor({ get  x ( ) { return 1 } }, 'x').get.toString()",
         "get  x ( ) { return 1 }"},
        {"Object.getOwnPropertyDescriptor({ set  x ( v ) { } }, 'x').set.toString()",
         "set  x ( v ) { }"},
        {"class  A  extends Object { constructor ( ) { super() } m() {} } A.toString()",
         "class  A  extends Object { constructor ( ) { super() } m() {} }"},
        {"(class { constructor() {} }).toString()", "class { constructor() {} }"},
        {"class B { m ( ) { } static  s ( ) { } } B.prototype.m.toString() + '|' + B.s.toString()",
         "m ( ) { }|s ( ) { }"},
        {"class D { static  /* a */ // b\n  async  * m ( ) { } static static() {} }"
         "D.m.toString() + '|' + D.static.toString()",
         "async  * m ( ) { }|static() {}"},
        {"class C { get  g ( ) { return 1 } } Object.getOwnPropertyDescriptor(C.prototype, "
         "'g').get.toString()",
         "get  g ( ) { return 1 }"},
        {"class P { #f /* a */ ( ) { } static  /* s */ async * #g() {} get  #h() { return 1 }"
         " static t(o) { return o.#f.toString() + '|' + P.#g.toString(); } } P.t(new P())",
         "#f /* a */ ( ) { }|async * #g() {}"},
        {"function outer() { return function  inner ( ) { } } outer().toString()",
         "function  inner ( ) { }"},
        {"(function(){ return '\u00e9\u20ac\U0001F600'; }).toString()",
         "function(){ return '\u00e9\u20ac\U0001F600'; }"},
        {"var s = '\u00e9'; (() => s).toString()", "() => s"},
        {"eval('(function  e ( ) { })').toString()", "function  e ( ) { }"},
        {"new Function('a', 'b', 'return a').toString()",
         "function anonymous(a,b\n) {\nreturn a\n}"},
        {"new Function('return function  n ( ) { }')().toString()", "function  n ( ) { }"},
        {"Function.prototype.toString.call(Math.max)", "function max() { [ native code ] }"},
        {"Array.prototype[Symbol.iterator].toString()", "function values() { [ native code ] }"},
        {"Function.prototype.toString()", "function () { [ native code ] }"},
        {"(function f() {}).bind(null).toString()", "function () { [ native code ] }"},
        {"var r; new Promise(function(res) { r = res; }); r.toString()",
         "function () { [ native code ] }"},
        {"(class {}).toString()", "class { [ native code ] }"},
        {"Function.prototype.toString.call({})", "throws TypeError: Not a callable value"},
        {"Function.prototype.toString.call(1)", "throws TypeError: Not a callable value"},
        {"Function.prototype.toString.call(new Proxy(function() {}, {}))",
         "throws TypeError: Not a callable value"},
    });
}

}  // namespace
}  // namespace korva
