// The Function constructors and the Proxy constructor as scripts use them,
// run through the script runner (hoisted declarations included).
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva {
namespace {

// Runs scripts through an engine and compares the printed completion value or thrown error with an
// expected text, for functions compiled from strings at run time and for Proxy. Each test has its
// own fixture and engine, and hands expect_cases a list of pairs that run in order on that engine.
// What is put on the global object stays there between cases: the realm test stores a second
// realm's global object as `other` once and its cases then read it. The collection test runs one
// script on the ordinary engine and again on a collecting one, and wants the same text from both.
struct DynamicFunctionCase {
    std::string_view source;
    // A string result is printed in single quotes and other values bare, so typeof of a missing
    // name is 'undefined' with quotes while the value undefined has none. A thrown value follows
    // "throws ".
    std::string_view expected;
};

struct ScriptCases : ::testing::Test {
    script::test_engine::Engine engine;
    void expect_cases(std::initializer_list<DynamicFunctionCase> cases) {
        // EXPECT lets the remaining cases run after a mismatch, and the streamed source tells
        // which one failed.
        for (const DynamicFunctionCase& c : cases)
            EXPECT_EQ(engine.run(c.source), c.expected) << c.source;
    }
};

// The last argument is the body and those before it are parameters. They become strings from left
// to right and the first throw ends the conversion, so the log case stops at 'pb2'.
TEST_F(ScriptCases, FunctionConstructorAssemblesOneDeclaration) {
    expect_cases({
        {"Function('a', 'b', 'return a+b')(1, 2)", "3"},
        {"Function('a,b', 'return b')(1, 2)", "2"},
        {"var f = Function(); f() === undefined && f.name === 'anonymous' && f.length === 0",
         "true"},
        {"new Function('return this')() === Function('return this')()", "true"},
        {"Function(\"'use strict'; return this\")()", "undefined"},
        {"Function('a /*', '*/) {').length", "1"},
        {"Function('}; x = 1; {')", "throws SyntaxError: Invalid function source text."},
        {"try { Function('}; x = 1; {'); } catch (e) {} typeof x", "'undefined'"},
        {"var f = Function('', ''); f.prototype.constructor === f", "true"},
        {"Function({ toString() { throw 1; } })", "throws 1"},
        {"var log = ''; try { Function({ toString() { log += 'p'; return 'a'; } },"
         " { toString() { log += 'b'; throw 2; } }); } catch (e) { log += e; } log",
         "'pb2'"},
        {"Function(Symbol.iterator, '')", "throws TypeError: Cannot turn Symbol into string"},
        {"function F() {} var f = Reflect.construct(Function, ['return 5'], F); "
         "Object.getPrototypeOf(f) === F.prototype && f()",
         "5"},
        {"Object.getPrototypeOf(Function('')) === Function.prototype", "true"},
    });
    // The stray bracket makes the joined text fail to parse at all, so the error has another
    // message than the one for text that parses to more than one function.
    EXPECT_TRUE(engine.run("Function('}); (function(){')").starts_with("throws SyntaxError: "));
    EXPECT_NE(engine.run("Function('}); (function(){')"),
              "throws SyntaxError: Invalid function source text.");
}

// These constructors are not globals, so the scripts reach them through the prototype of a
// function literal of the same kind.
TEST_F(ScriptCases, GeneratorAndAsyncFunctionConstructors) {
    // The ':' makes the sum a string early, so the three attributes are appended as words:
    // writable, then neither enumerable nor configurable. An async function cannot be constructed
    // and so owns no "prototype".
    expect_cases({
        {"var GeneratorFunction = Object.getPrototypeOf(function* () {}).constructor;"
         "var g = GeneratorFunction('yield 1'); var d = Object.getOwnPropertyDescriptor(g, "
         "'prototype');"
         "(Object.getPrototypeOf(d.value) === "
         "Object.getPrototypeOf(GeneratorFunction.prototype.prototype) ||"
         " Object.getPrototypeOf(d.value) === GeneratorFunction.prototype.prototype) + ':' + "
         "d.writable + d.enumerable"
         " + d.configurable",
         "'true:truefalsefalse'"},
        {"var GeneratorFunction = Object.getPrototypeOf(function* () {}).constructor; "
         "GeneratorFunction('yield 1')().next().value",
         "1"},
        {"var AsyncFunction = Object.getPrototypeOf(async function () {}).constructor;"
         "Object.hasOwn(AsyncFunction('await 1'), 'prototype')",
         "false"},
        {"var AsyncFunction = Object.getPrototypeOf(async function () {}).constructor; "
         "AsyncFunction('await 1; }; async function g() {')",
         "throws SyntaxError: Invalid function source text."},
    });
}

// With a second realm as `other`: a new target whose "prototype" is no
// object gives the default of its own realm; a class of the other realm
// called without new throws that realm's TypeError.
TEST_F(ScriptCases, AcrossRealms) {
    const uint32_t other = create_realm(engine.agent);
    // The cases below all read `other`, so the test ends here if it could not be defined.
    ASSERT_TRUE(create_data_property_or_throw(engine.agent, engine.global_object(),
                                              intrinsic_key(engine.agent, "other"),
                                              realm_record(engine.agent, other).global_object)
                    .has_value());
    // Calling a class without new fails inside the callee's realm. What a derived constructor
    // returned, or a this that super never bound, is judged after its context is left, so those
    // errors belong to the calling realm. In the 'true:4' case only the function's own prototype
    // follows C; the object in f.prototype is made by the running constructor's realm.
    expect_cases({
        {"var C = new other.Function(); C.prototype = null;"
         "Object.getPrototypeOf(Reflect.construct(Function, [], C)) === other.Function.prototype",
         "true"},
        {"var C = new other.Function(); C.prototype = null; var f = Reflect.construct(Function, "
         "['return 4'], C);"
         "(Object.getPrototypeOf(f.prototype) === Object.prototype) + ':' + f()",
         "'true:4'"},
        {"var D = function() {}; D.prototype = 1; "
         "Object.getPrototypeOf(Reflect.construct(other.Function, [], D))"
         " === Function.prototype",
         "true"},
        {"var C = other.Function('return class {}')(); try { C(); 'none' }"
         " catch (e) { (Object.getPrototypeOf(e) === other.TypeError.prototype) + ':' + (e "
         "instanceof TypeError) }",
         "'true:false'"},
        {"var C = other.Function('return class extends Object { constructor() { return null; } "
         "}')();"
         "var seen = ''; for (var make of [function() { return new C(); }, function() { return "
         "Reflect.construct(C, []); }])"
         " try { make(); } catch (e) { seen += (e instanceof TypeError) + ',' + (e instanceof "
         "other.TypeError) + ';'; } seen",
         "'true,false;true,false;'"},
        {"var C = other.Function('return class extends Object { constructor() {} }')();"
         "var seen = ''; for (var make of [function() { return new C(); }, function() { return "
         "Reflect.construct(C, []); }])"
         " try { make(); } catch (e) { seen += (e instanceof ReferenceError) + ',' + (e instanceof "
         "other.ReferenceError) + ';'; }"
         " seen",
         "'true,false;true,false;'"},
    });
}

// The new target's "prototype" is read after the body is compiled, and a
// getter there may run anything: the compiled body and the function's text
// must outlive the collections it makes.
TEST_F(ScriptCases, FunctionConstructorKeepsItsCodeWhileThePrototypeGetterCollects) {
    // A bound function has no own "prototype", so the lookup on b reaches the getter on
    // Function.prototype. The getter is deleted once f exists, so the later reads do not run it
    // again.
    const std::string source =
        "function P() {} var b = P.bind(null); var texts = [];"
        "Object.defineProperty(Function.prototype, 'prototype', { configurable: true,"
        "  get() { for (var i = 0; i < 20; i++) texts.push(eval('(function(){ return ' + i +"
        "  ' })').toString()); return P.prototype; } });"
        "var f = Reflect.construct(Function, ['a', 'return a * 5'], b);"
        "delete Function.prototype.prototype;"
        "f(3) + ';' + (Object.getPrototypeOf(f) === P.prototype) + ';' +"
        "Function.prototype.toString.call(f) + ';' +"
        "texts[19]";
    // f(3) is 3 * 5. The line breaks after the parameter and around the body come from the
    // assembly, and the parentheses given to eval are not part of the last text.
    const char* expected =
        "'15;true;function anonymous(a\n) {\nreturn a * 5\n};"
        "function(){ return 19 }'";
    EXPECT_EQ(engine.run(source), expected);
    // A second engine starts without the accessor and globals that the first run defined.
    script::test_engine::Engine collecting;
    EXPECT_EQ(collecting.run_collecting(source), expected);
}

TEST_F(ScriptCases, ProxyConstructor) {
    // new Proxy(1, 2) has two bad arguments and reports the target, which is checked first. In the
    // last case Object.assign asks for the keys, then for the descriptor to learn whether 'a' is
    // enumerable, then for the value: 'kdg' and 2. The target is extensible and lacks 'a', so the
    // traps may report it as long as it is configurable.
    expect_cases({
        {"Proxy({}, {})",
         "throws TypeError: calling a builtin Proxy constructor without new is forbidden"},
        {"new Proxy(1, 2)", "throws TypeError: Proxy target must be an object"},
        {"new Proxy({}, null)", "throws TypeError: Proxy handler must be an object"},
        {"var p = new Proxy({a: 1}, { get(t, k) { return k === 'a' ? 7 : t[k]; } }); p.a", "7"},
        {"new Proxy(new Proxy({}, {}), {}) !== undefined", "true"},
        {"Proxy.revocable({}, {})", "throws Error: Proxy.revocable not implemented"},
        {"Proxy.revocable.length + ':' + Object.hasOwn(Proxy, 'prototype')", "'2:false'"},
        {"var log = ''; var p = new Proxy({}, { ownKeys(t) { log += 'k'; return ['a']; },"
         " getOwnPropertyDescriptor(t, k) { log += 'd'; return {value: 1, enumerable: true, "
         "configurable: true}; },"
         " get(t, k) { log += 'g'; return 2; } }); var o = Object.assign({}, p); log + o.a",
         "'kdg2'"},
    });
}

}  // namespace
}  // namespace korva
