// Function expressions, arrows and classes run as scripts: their names and
// lengths, constructors written and default, methods, accessors, static
// elements, fields, private elements and their brand checks, and super
// property references.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva::testing_script {
namespace {

using FunctionNames = ScriptFixture;

// An anonymous function, arrow or class takes its name from the place it is written: a declared
// variable, a plain assignment, a property key or a field. One with its own name keeps it, so
// f.name is "own" and not "f". With no such place the name is an empty string, not undefined,
// which is why the case with two bare expressions gives just "|".
TEST_F(FunctionNames, EveryNamingPosition) {
    // The two symbols cover both naming rules for symbol keys: a description is put in square
    // brackets, giving "[d]", while a symbol with no description gives an empty name and no
    // brackets.
    define_global("sym", Symbol::create(agent, String::from_str(agent, "d")));
    define_global("bare", Symbol::create(agent, Value::empty()));
    // Each pair is a script and the text of its result; an error that leaves the script shows up
    // as "throws " with its name and message. The last two pairs differ in strictness alone:
    // assigning to a function expression's own name is ignored in sloppy code, so typeof g is
    // still "function", and throws in strict code.
    expect_all(
        *this,
        {
            {"(function(){ var f = function() {}; return f.name; })()", "f"},
            {"(function(){ var a = () => 1; return a.name; })()", "a"},
            {"(function(){ let g; g = function() {}; return g.name; })()", "g"},
            {"(function(){ var f = function own() {}; return f.name; })()", "own"},
            {"(function(){ function decl() {} return decl.name; })()", "decl"},
            {"(function(){ return (function() {}).name + '|' + (() => 0).name; })()", "|"},
            {"(function(){ var o = {m() {}, p: function() {}, q: () => 0}; return o.m.name + "
             "o.p.name + o.q.name; })()",
             "mpq"},
            {"(function(){ var o = {[sym]: function() {}, [bare]: () => 0}; return '<' + "
             "o[sym].name + '|' + o[bare].name + '>'; })()",
             "<[d]|>"},
            {"(function(){ var o = {1: function() {}, ['k' + 2]: () => 0}; return o[1].name + "
             "o.k2.name; })()",
             "1k2"},
            {"(function(){ var C = class {}; class D {} return C.name + D.name + (class {}).name; "
             "})()",
             "CD"},
            {"(function(){ var C = class Inner { static who() { return Inner.name; } }; return "
             "C.name + C.who(); })()",
             "InnerInner"},
            {"(function(){ var o = {c: class {}}; return o.c.name; })()", "c"},
            {"(function(){ class A { f = function() {}; static g = () => 0; #h = () => 0; n() { "
             "return this.#h.name; } } return new A().f.name + A.g.name + new A().n(); })()",
             "fg#h"},
            {"(function(){ var f = function g() { g = 1; return typeof g; }; return f(); })()",
             "function"},
            {"(function(){ var f = function g() { 'use strict'; g = 1; }; return f(); })()",
             "throws TypeError: invalid assignment to const 'g'"},
        });
}

TEST_F(FunctionNames, AccessorsArePrefixed) {
    define_global("sym", Symbol::create(agent, String::from_str(agent, "d")));
    define_global("bare", Symbol::create(agent, Value::empty()));
    // The script hands back the object itself, because reading o.a from script would call the
    // getter instead of giving the function whose name is wanted. The functions are taken from the
    // property descriptors below.
    ExecutionResult r =
        run("(function(){ return {get a() {}, set a(v) {}, get [sym]() {}, get [bare]() {}, get "
            "10() {}}; })()");
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << text_of(r.value);
    // Reads the name through the normal property lookup, with the function as its own receiver.
    auto name_of = [&](Value f) {
        return text_of(Object::internal_get(agent, f, name_key(), f).value());
    };
    auto a = own(r.value, "a");
    // The literal writes get a and set a as separate elements, and they have to end up as the two
    // halves of one property; defining the second must not drop the first.
    ASSERT_TRUE(a && a->get.is_function() && a->set.is_function());
    EXPECT_EQ(name_of(a->get), "get a");
    EXPECT_EQ(name_of(a->set), "set a");
    // The lookup has two layers: the call itself can fail, and a successful call can still find no
    // property. Both turn into "(missing)", so the comparison fails with readable text and no
    // empty descriptor is dereferenced.
    auto by_key = [&](PropertyKey k) {
        auto d = Object::internal_get_own_property(agent, r.value, k);
        return d && *d ? name_of((*d)->get) : std::string("(missing)");
    };
    // Symbol keys match by identity, not by description, so the lookups need the very symbols the
    // script used. They are read back from the global object of the realm, where define_global
    // made them visible to the script.
    Value global = agent.heap.realms[RealmIndex{realm}].global_object;
    Value sym = Object::internal_get(agent, global, intrinsic_key(agent, "sym"), global).value();
    Value bare = Object::internal_get(agent, global, intrinsic_key(agent, "bare"), global).value();
    EXPECT_EQ(by_key(PropertyKey{sym}), "get [d]");
    // The prefix and its space stay even when the key contributes no text, so the name ends in a
    // space.
    EXPECT_EQ(by_key(PropertyKey{bare}), "get ");
    // The key written as 10 in the literal is looked up as an integer, and its decimal digits
    // become the name.
    EXPECT_EQ(by_key(PropertyKey{Value::integer(10)}), "get 10");
}

TEST_F(FunctionNames, LengthCountsParametersBeforeTheFirstDefault) {
    // Builds a list of distinct names without a trailing comma: parameters(3) is "p0,p1,p2", and
    // parameters(0) is empty.
    auto parameters = [](int n) {
        std::string list;
        for (int i = 0; i < n; ++i) list += (i ? ",p" : "p") + std::to_string(i);
        return list;
    };
    // The counts sit on both sides of what one byte can hold. A count cut to eight bits would
    // still pass for 255 but give 0 for 256 and 44 for 300.
    for (int n : {0, 3, 255, 256, 300}) {
        const std::string source =
            "(function(){ return (function(" + parameters(n) + ") {}).length; })()";
        EXPECT_EQ(eval(source), std::to_string(n)) << n << " parameters";
    }
    // Counting stops at the first parameter with a default, so c is not counted although it has
    // none itself: (a, b = 1, c) gives 1. A rest parameter does not count at all.
    expect_all(*this, {
                          {"(function(){ return ((a, b = 1, c) => 0).length; })()", "1"},
                          {"(function(){ return (function(...rest) {}).length; })()", "0"},
                      });
}

using FunctionObjects = ScriptFixture;

// Having a prototype object and being a constructor are separate matters. A generator function
// gets a prototype of its own, different for g and h, yet new g() throws; object methods and
// arrows cannot be constructed, and arrows and async functions have no prototype property.
TEST_F(FunctionObjects, ConstructorsGeneratorsAndMethods) {
    // The last two cases are about capture. The arrow inside m has no this of its own and uses
    // that of m, so it reads o.v as 2. The closure holds the variable x and not its value at
    // creation, so it sees the later assignment and returns 2.
    expect_all(
        *this,
        {
            {"(function(){ function F() { this.v = 1; } F.prototype.mark = 'm'; var o = new F(); "
             "return (F.prototype.constructor === F) + ':' + o.v + o.mark; })()",
             "true:1m"},
            {"(function(){ function* g() {} function* h() {} return typeof g.prototype + ':' + "
             "(g.prototype !== h.prototype); })()",
             "object:true"},
            {"(function(){ function* g() {} try { new g(); } catch (e) { return e.name + ':' + "
             "e.message; } })()",
             "TypeError:'function* g() {}' is not a constructor."},
            {"(function(){ var o = {m() {}}; try { new o.m(); } catch (e) { return e.name; } })()",
             "TypeError"},
            {"(function(){ var a = () => 1; try { new a(); } catch (e) { return e.name; } })()",
             "TypeError"},
            {"(function(){ return typeof (() => 1).prototype + typeof (async function() "
             "{}).prototype; })()",
             "undefinedundefined"},
            {"(function(){ var o = {v: 2, m() { return (() => this.v)(); }}; return o.m(); })()",
             "2"},
            {"(function(){ var x = 1; var f = function() { return x; }; x = 2; return f(); })()",
             "2"},
        });
}

using SuperReferences = ScriptFixture;

// A super reference uses two objects: the lookup starts at the prototype of the object the method
// was defined on, while getters and calls run with the current this. In the first case super.x is
// 5 from p, and super.g() runs p's method with this as o and gives "p2", so the sum is "5p2".
TEST_F(SuperReferences, ReadTheHomeObjectsPrototypeWithTheReceiver) {
    // Writes follow the receiver too: super.w = 3 creates w on o and leaves p untouched, hence
    // "3:false". A missing property reads as undefined when the default prototype is there, but a
    // null prototype leaves nothing to read from and throws. In the getter case A's getter sees t
    // on the B instance, so 4 * 2 is 8.
    expect_all(
        *this,
        {
            {"(function(){ var p = {x: 5, g() { return 'p' + this.y; }}; var o = {__proto__: p, y: "
             "2, m() { return super.x + super.g(); }}; return o.m(); })()",
             "5p2"},
            {"(function(){ var p = {k: 'K'}; var o = {__proto__: p, m() { var key = 'k'; return "
             "super[key]; }}; return o.m(); })()",
             "K"},
            {"(function(){ var p = {x: 1}; var o = {__proto__: p, m() { return (() => super.x)(); "
             "}}; return o.m(); })()",
             "1"},
            {"(function(){ var o = {m() { return super.x; }}; return o.m(); })()", "undefined"},
            {"(function(){ var o = {__proto__: null, m() { return super.x; }}; return o.m(); })()",
             "throws TypeError: Cannot read property 'x' of null."},
            {"(function(){ var p = {}; var o = {__proto__: p, m() { super.w = 3; return this.w + "
             "':' + ('w' in p); }}; return o.m(); })()",
             "3:false"},
            {"(function(){ class A { f() { return 'A'; } } class B extends A { f() { return "
             "super.f() + 'B'; } } return new B().f(); })()",
             "AB"},
            {"(function(){ class A { static s() { return 1; } } class B extends A { static s() { "
             "return super.s() + 1; } } return B.s(); })()",
             "2"},
            {"(function(){ class A { get v() { return this.t; } } class B extends A { t = 4; get "
             "v() { return super.v * 2; } } return new B().v; })()",
             "8"},
        });
}

using Classes = ScriptFixture;

// Calling a class without new throws the same message whether its constructor is written out or
// supplied by default, so both forms are tried.
TEST_F(Classes, ConstructorsMethodsAccessorsAndStaticElements) {
    // Order matters in several cases. Fields run top to bottom, so y can read x: 1 + 2 is 3.
    // Static fields and blocks run in source order with this as the class, so w becomes 2 + 1. In
    // a derived class the fields are set once super() returns, which is why #p is ready for this.b
    // = 2 + 1. Before super(), or without it, using this or super.x throws, and so does returning
    // from the constructor.
    expect_all(
        *this,
        {
            {"(function(){ class A { constructor(x) { this.x = x; } get dbl() { return this.x * 2; "
             "} static s() { return 'S'; } } return new A(3).dbl + A.s(); })()",
             "6S"},
            {"(function(){ class A {} A.prototype.mark = 'm'; return typeof A + ':' + new A().mark "
             "+ ':' + (A.prototype.constructor === A); })()",
             "function:m:true"},
            {"(function(){ class A {} try { A(); } catch (e) { return e.message; } })()",
             "class constructors must be invoked with 'new'"},
            {"(function(){ class A { constructor() {} } try { A(); } catch (e) { return e.message; "
             "} })()",
             "class constructors must be invoked with 'new'"},
            {"(function(){ class A { x = 1; y = this.x + 1; } var a = new A(); return a.x + a.y; "
             "})()",
             "3"},
            {"(function(){ var k = 'dyn'; class A { [k] = 5; ['m' + 1]() { return 6; } } var a = "
             "new A(); return a.dyn + a.m1(); })()",
             "11"},
            {"(function(){ class A { static v = 2; static w; static { this.w = this.v + 1; } } "
             "return A.v + ':' + A.w; })()",
             "2:3"},
            {"(function(){ var seen; class A { static { seen = this; } } return seen === A; })()",
             "true"},
            {"(function(){ class A { constructor() { this.a = 1; } } A.prototype.mark = 'm'; class "
             "B extends A { b = 2; } var b = new B(); return b.a + b.b + ':' + b.mark; })()",
             "3:m"},
            {"(function(){ class A { constructor(x, y) { this.s = x + y; } } class B extends A {} "
             "return new B(2, 3).s; })()",
             "5"},
            {"(function(){ class A extends null { constructor() {} } try { new A(); } catch (e) { "
             "return e.message; } })()",
             "Uninitialized this binding"},
            {"(function(){ class A { constructor() { this.a = 1; } } class B extends A { #p = 2; "
             "constructor() { super(); this.b = this.#p + this.a; } } return new B().b; })()",
             "3"},
            {"(function(){ class A {} class B extends A { constructor() { super.x; super(); } } "
             "try { new B(); } catch (e) { return e.message; } })()",
             "Uninitialized this binding"},
        });
}

// A default derived constructor finds its parent when it is called, through the current prototype
// of the class, and not through the class named in extends. That makes it possible to swap the
// parent after the definition.
TEST_F(Classes, ADefaultDerivedConstructorNeedsAConstructorParent) {
    ExecutionResult r = run("(function(){ class A {} class B extends A {} return B; })()");
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << text_of(r.value);
    Value b = r.value;
    // B now inherits from a plain object, which cannot be constructed, in place of A.
    Object::internal_set_prototype(
        agent, b, OrdinaryObject::value_of(create_empty_object(agent, Value::null())));
    // B is passed both as the function to construct and as the new target, the same as new B()
    // with no arguments.
    auto made = construct(agent, b, {}, b);
    // A fatal check, because the next line reads the error, which exists just when the
    // construction failed.
    ASSERT_FALSE(made);
    EXPECT_EQ(text_of(made.error().value), "TypeError: Expected callable function");
}

TEST_F(Classes, DefaultConstructorProperties) {
    ExecutionResult r = run("(function(){ return class Named { m() {} }; })()");
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << text_of(r.value);
    // A class with no written constructor is represented by its own kind of function, unlike the
    // classes in WrittenConstructorKinds, which carry the ECMAScriptFunction tag. Its properties
    // are therefore checked separately here.
    ASSERT_EQ(r.value.tag(), Tag::BuiltinConstructorFunction);
    auto length = own(r.value, "length");
    ASSERT_TRUE(length);
    EXPECT_EQ(text_of(length->value), "0");
    // length cannot be assigned or enumerated but can still be redefined, in contrast to prototype
    // below, which is locked completely.
    EXPECT_TRUE(length->writable == 0 && !length->enumerable && length->configurable);
    auto name = own(r.value, "name");
    ASSERT_TRUE(name);
    EXPECT_EQ(text_of(name->value), "Named");
    auto prototype = own(r.value, "prototype");
    ASSERT_TRUE(prototype && prototype->value.is_object());
    EXPECT_TRUE(prototype->writable == 0 && !prototype->enumerable && !prototype->configurable);
    auto constructor = own(prototype->value, "constructor");
    ASSERT_TRUE(constructor);
    // Compares identity, not contents: the prototype has to point back to this very class.
    EXPECT_TRUE(constructor->value.same_handle(r.value));
    EXPECT_TRUE(constructor->writable == 1 && !constructor->enumerable &&
                constructor->configurable);
    auto m = own(prototype->value, "m");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->enumerable) << "class methods are not enumerable";
}

TEST_F(Classes, WrittenConstructorKinds) {
    ExecutionResult r =
        run("(function(){ class B { constructor() {} } class D extends B { constructor() { "
            "super(); } } class N extends null { constructor() {} } return [B, D, N]; })()");
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << text_of(r.value);
    // The expected values follow the order of the returned array [B, D, N]: 2 for a class without
    // extends, 3 for one with it. N shows that extends null counts as derived, although there is
    // no parent to call.
    const uint8_t expected[3] = {2, 3, 3};
    for (uint32_t i = 0; i < 3; ++i) {
        Value c =
            Object::internal_get(agent, r.value, PropertyKey{Value::integer(i)}, r.value).value();
        // The tag has to be checked first, since the heap index is then used to pick a record from
        // the table of ECMAScript functions; for another kind of function it would select an
        // unrelated entry.
        ASSERT_EQ(c.tag(), Tag::ECMAScriptFunction);
        EXPECT_EQ(agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{c.heap_index()}]
                      .constructor_status,
                  expected[i])
            << i;
        auto prototype = own(c, "prototype");
        ASSERT_TRUE(prototype);
        EXPECT_TRUE(prototype->writable == 0 && !prototype->configurable);
    }
}

using PrivateElements = ScriptFixture;

TEST_F(PrivateElements, FieldsMethodsAccessorsAndStatics) {
    // In the first case the setter #g stores 7 in #x, #m reads back 7, and the getter doubles it,
    // giving "7:14". Private names belong to one evaluation of a class: mk() runs the same source
    // twice, yet B.r rejects an instance of A. An inner class may hide an outer #x with its own,
    // and without one it reaches the outer name. The in test answers false for an object lacking
    // the element but throws for a non-object.
    expect_all(
        *this,
        {
            {"(function(){ class A { #x = 5; #m() { return this.#x; } get #g() { return this.#x * "
             "2; } set #g(v) { this.#x = v; } t() { this.#g = 7; return this.#m() + ':' + this.#g; "
             "} } return new A().t(); })()",
             "7:14"},
            {"(function(){ class A { set #g(v) { this.s = v; } get #g() { return 1; } t() { "
             "this.#g = 3; return this.#g + this.s; } } return new A().t(); })()",
             "4"},
            {"(function(){ class A { static #c = 4; static #sm() { return A.#c + 1; } static get() "
             "{ return A.#sm(); } } return A.get(); })()",
             "5"},
            {"(function(){ class A { #a = 1; #b = this.#a + 1; sum() { return this.#a + this.#b; } "
             "} return new A().sum(); })()",
             "3"},
            {"(function(){ class A { #m() {} n() { return this.#m.name; } } return new A().n(); "
             "})()",
             "#m"},
            {"(function(){ class A { #f = function() {}; n() { return this.#f.name; } } return new "
             "A().n(); })()",
             "#f"},
            {"(function(){ class A { #x; static has(o) { return #x in o; } } return A.has(new A()) "
             "+ ':' + A.has({}); })()",
             "true:false"},
            {"(function(){ class A { #m() {} static has(o) { return #m in o; } } return A.has(new "
             "A()) + ':' + A.has(A); })()",
             "true:false"},
            {"(function(){ class A { #x; static has(o) { return #x in o; } } return A.has(1); })()",
             "throws TypeError: right-hand side of 'in' should be an object, got number"},
            {"(function(){ class A { #x = 1; static r(o) { return o.#x; } } return A.r({}); })()",
             "throws TypeError: can't access private field or method: object is not the right "
             "class"},
            {"(function(){ class A { #m() {} t() { this.#m = 1; } } return new A().t(); })()",
             "throws TypeError: cannot assign to private method"},
            {"(function(){ function mk() { return class { #x = 1; static r(o) { return o.#x; } }; "
             "} var A = mk(), B = mk(); return A.r(new A()) + ':' + B.r(new A()); })()",
             "throws TypeError: can't access private field or method: object is not the right "
             "class"},
            {"(function(){ class O { #x = 'outer'; static r(o) { class I { #x = 'inner'; static "
             "q(v) { return v.#x; } } return I.q(new I()) + ':' + o.#x; } } return O.r(new O()); "
             "})()",
             "inner:outer"},
            {"(function(){ class O { #x = 'outer'; static r(o) { class I { static q(v) { return "
             "v.#x; } } return I.q(o); } } return O.r(new O()); })()",
             "outer"},
        });
}

TEST_F(PrivateElements, InitialisingTwiceOrThroughAProxyThrows) {
    // Both objects are empty with a null prototype, so the proxy has no traps and there is no
    // inherited behaviour to affect the result.
    Value target = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    Value handler = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    define_global("proxied", create_proxy(agent, target, handler));
    // A base constructor that returns an object makes that object the this of the derived class,
    // so the private elements of S land on an object S did not create. Passing the same o twice
    // therefore tries to add them again. The second case has a method and no field, which shows
    // that methods are guarded against this as well. The last case checks that the element really
    // was put on o.
    expect_all(
        *this,
        {
            {"(function(){ class Base { constructor(o) { return o; } } class S extends Base { #p = "
             "1; } var o = {}; new S(o); try { new S(o); } catch (e) { return e.message; } })()",
             "attempted to initialize private elements twice"},
            {"(function(){ class Base { constructor(o) { return o; } } class S extends Base { #m() "
             "{} } var o = {}; new S(o); try { new S(o); } catch (e) { return e.message; } })()",
             "attempted to initialize private elements twice"},
            {"(function(){ class Base { constructor() { return proxied; } } class S extends Base { "
             "#p = 1; } try { new S(); } catch (e) { return e.message; } })()",
             "can't access private field or method: proxy private fields are not supported yet"},
            {"(function(){ class Base { constructor(o) { return o; } } class S extends Base { #p = "
             "1; static has(o) { return #p in o; } } var o = {}; new S(o); return S.has(o); })()",
             "true"},
        });
}

TEST_F(PrivateElements, AccessorFunctionsAreNamed) {
    ExecutionResult r =
        run("(function(){ class A { get #x() { return 1; } set #x(v) {} static #s() {} } return A; "
            "})()");
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << text_of(r.value);
    // The class's private environment keeps the instance elements.
    const PrivateEnvironmentRecord* env = nullptr;
    // Environments without elements are passed over, and the last one with elements wins; the
    // script defines a single class, so that is the one wanted. env only borrows a record from the
    // heap's list, so nothing that could change the list should be added before its last use.
    for (const PrivateEnvironmentRecord& e : agent.heap.environments.private_environments.items())
        if (!e.elements.empty()) env = &e;
    ASSERT_NE(env, nullptr);
    // The class writes three private elements, but the accessor pair shares one entry and the
    // static method #s is not counted here, which leaves 1.
    ASSERT_EQ(env->elements.size(), 1u) << "the getter and the setter are one element";
    // Kind 3 is the entry holding an accessor pair, with the getter in first and the setter in
    // second, as the two name checks below rely on.
    EXPECT_EQ(env->elements[0].kind, 3u);
    auto name_of = [&](Value f) {
        return text_of(Object::internal_get(agent, f, name_key(), f).value());
    };
    EXPECT_EQ(name_of(env->elements[0].first), "get #x");
    EXPECT_EQ(name_of(env->elements[0].second), "set #x");
}

}  // namespace
}  // namespace korva::testing_script

namespace korva::testing_script {
namespace {

// The texts run as scripts: top-level functions and classes are declared
// before the body runs, and a later text of the realm sees the bindings an
// earlier one made, and may not declare them again.
using TopLevelDeclarations = ScriptFixture;

TEST_F(TopLevelDeclarations, AreInstantiatedBeforeTheBody) {
    // A script's result is the value of its last expression. In the first text early is "f"
    // because the function exists before its declaration is reached, so the sum is "ff". A var
    // reads as undefined before its assignment, whereas a let throws even under typeof until its
    // declaration has run.
    expect_all(*this, {
                          {"var early = f(); function f() { return 'f'; } early + f()", "ff"},
                          {"class C { m() { return 'm'; } } new C().m() + typeof C", "mfunction"},
                          {"var seen = typeof later + ':' + typeof hoisted; var later = 1; "
                           "function hoisted() {} seen",
                           "undefined:function"},
                          {"let before = typeof lexical; let lexical = 1; before",
                           "throws ReferenceError: Could not get value of binding 'lexical': "
                           "binding is uninitialized."},
                      });
}

// These evaluations depend on each other and must stay in this order: the first creates the
// bindings that the later ones read or collide with.
TEST_F(TopLevelDeclarations, LaterTextsOfTheRealmShareThem) {
    EXPECT_EQ(eval("let shared = 3; class K {} function read() { return shared; } 'made'"), "made");
    EXPECT_EQ(eval("read() + ':' + shared + ':' + (new K() instanceof K)"), "3:3:true");
    // Both let and var are refused when the name already has a lexical binding, though with
    // different messages.
    EXPECT_EQ(eval("let shared = 4"),
              "throws SyntaxError: Redeclaration of restricted global property 'shared'.");
    EXPECT_EQ(eval("var K"), "throws SyntaxError: Redeclaration of lexical binding 'K'.");
    // The rejected let shared = 4 must leave the old binding and its value alone.
    EXPECT_EQ(eval("shared"), "3");
}

// Values held across script that collects are read back from roots: the
// same answers with a collection at every safepoint.
TEST_F(ScriptFixture, CollectionsAtEverySafepointChangeNoAnswer) {
    // Has to be switched on before the scripts run, or they would be tested without the extra
    // collections.
    collect_at_every_safepoint();
    // The scripts make the interpreter hold a value while other script code runs and allocates: a
    // key's toString, a getter in the middle of a spread, or a field initialiser. Strings are
    // built with + at run time, as in 'key' + 1, so that new values are created along the way. A
    // held value that was not kept alive could change an answer or crash.
    expect_all(
        *this,
        {
            {"(function(){ var k = {toString() { return 'key' + 1; }}; var o = {[k]: 'v', m() { "
             "return this.key1; }}; return o.m(); })()",
             "v"},
            {"(function(){ var s = {a: 'x', get b() { return {t: 'y'}.t; }, c: 'z'}; var o = "
             "{...s}; return o.a + o.b + o.c; })()",
             "xyz"},
            {"(function(){ var n = {toString() { return 'nm'; }}; var o = {[n]: function() {}}; "
             "return o.nm.name; })()",
             "nm"},
            {"(function(){ var k = {toString() { return 'p'; }}; var o = {p: 1}; return delete "
             "o[k] + ':' + ('p' in o); })()",
             "true:false"},
            {"(function(){ class A { #x = 'a' + 1; get x() { return this.#x; } } class B extends A "
             "{ y = 'b' + 2; } var b = new B(); return b.x + b.y; })()",
             "a1b2"},
            {"(function(){ var p = {g() { return 'pg'; }}; var o = {__proto__: p, m() { var key = "
             "{toString() { return 'g'; }}; return super[key](); }}; return o.m(); })()",
             "pg"},
            {"(function(){ { function f() { return 'b' + 'f'; } } return f(); })()", "bf"},
        });
    // Without this check the answers above would also be right if no collection had happened, and
    // the test would prove nothing.
    EXPECT_GT(agent.collection_counter, 20u) << "the collections ran";
}

TEST_F(PrivateElements, RunningOutOfPrivateNamesIsACatchableError) {
    // Moves the counter to just below its 32-bit limit, so that the limit is reached without
    // creating billions of names.
    agent.private_name_counter = UINT32_MAX - 1;
    // The class needs two private names and there is no room for both, so evaluating the
    // definition throws before any instance is made, and the script's own catch receives the
    // error.
    EXPECT_EQ(eval("(function(){ try { class A { #a; #b; } } catch (e) { return e.message; } })()"),
              "PrivateName counter overflowed");
    // A class that needs a single name still works after the failure, so the failed definition has
    // not made private names unusable for the agent.
    EXPECT_EQ(eval("(function(){ class A { #a = 1; static r(o) { return o.#a; } } return A.r(new "
                   "A()); })()"),
              "1");
}

}  // namespace
}  // namespace korva::testing_script
