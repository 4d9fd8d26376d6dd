// Object literals, spread and rest copies and the delete operator, run as
// scripts.
#include <gtest/gtest.h>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva::testing_script {
namespace {

using ObjectLiterals = ScriptFixture;

// Member forms are checked through what a script reads back, as pairs of source and expected text.
// Where two members share a name the later one wins, in either order: a getter followed by a: 2
// reads 2, and a: 2 followed by a getter reads 1. The ten-member row adds the first, fifth, ninth
// and tenth values, 1 + 5 + 9 + 10 = 25, so a member lost or misplaced late in a long literal
// changes the sum.
TEST_F(ObjectLiterals, EveryMemberForm) {
    // The scripts reach the symbol as a global named sym, so it has to be defined before the table
    // runs.
    define_global("sym", Symbol::create(agent, String::from_str(agent, "d")));
    // The form __proto__: value sets the prototype if the value is an object or null and is
    // ignored for anything else, which is why toString is still found after __proto__: 5. The
    // computed key ['__proto__'] and the shorthand {__proto__} are ordinary members instead: they
    // create an own property, and reading it gives 5.
    expect_all(
        *this,
        {
            {"(function(){ var o = {a: 1, b: 2}; return o.a + ':' + o.b; })()", "1:2"},
            {"(function(){ var a = 4, b = 5; var o = {a, b}; return o.a * o.b; })()", "20"},
            {"(function(){ var k = {toString() { return 'x'; }}; var o = {[k]: 5}; return o.x; "
             "})()",
             "5"},
            {"(function(){ var o = {['1']: 7}; return o[1]; })()", "7"},
            {"(function(){ var o = {[sym]: 3}; return o[sym]; })()", "3"},
            {"(function(){ var o = {m() { return this.k; }, k: 3}; return o.m(); })()", "3"},
            {"(function(){ var o = {get v() { return this.w * 2; }, set v(x) { this.w = x; }}; o.v "
             "= 4; return o.v; })()",
             "8"},
            {"(function(){ var o = {set v(x) { this.w = x; }, get v() { return this.w + 1; }}; o.v "
             "= 1; return o.v; })()",
             "2"},
            {"(function(){ var p = {z: 9}; var o = {__proto__: p}; return o.z; })()", "9"},
            {"(function(){ var o = {__proto__: null}; return 'toString' in o; })()", "false"},
            {"(function(){ var o = {__proto__: 5}; return 'toString' in o; })()", "true"},
            {"(function(){ var o = {['__proto__']: 5}; return o.__proto__; })()", "5"},
            {"(function(){ var o = {a: 1, a: 2}; return o.a; })()", "2"},
            {"(function(){ var o = {get a() { return 1; }, a: 2}; return o.a; })()", "2"},
            {"(function(){ var o = {a: 2, get a() { return 1; }}; return o.a; })()", "1"},
            {"(function(){ var __proto__ = 5; var o = {__proto__}; return o.__proto__; })()", "5"},
            {"(function(){ var o = {a: 1, b: 2, c: 3, d: 4, e: 5, f: 6, g: 7, h: 8, i: 9, j: 10}; "
             "return o.a + o.e + o.i + o.j; })()",
             "25"},
        });
}

// The first script throws from toString while the key is being converted and catches the value
// itself, so the row passes when the exception leaves the literal unchanged. In the second, n is
// raised to 1 by the key conversion before the member's value reads it, giving 1:1; evaluating the
// value first would give 0:1.
TEST_F(ObjectLiterals, AComputedKeyThatThrowsEndsTheLiteral) {
    expect_all(*this, {
                          {"(function(){ var k = {toString() { throw 'no key'; }}; try { ({[k]: "
                           "1}); } catch (e) { return e; } })()",
                           "no key"},
                          // The key is converted before the value beside it is evaluated.
                          {"(function(){ var n = 0; var k = {toString() { n++; return 'a'; }}; var "
                           "o = {[k]: n}; return o.a + ':' + n; })()",
                           "1:1"},
                      });
}

TEST_F(ObjectLiterals, AccessorPairsShareOneProperty) {
    // The object is returned to the test because attributes and function names are easier to check
    // on descriptors than from script.
    ExecutionResult r =
        run("(function(){ return {get v() { return 1; }, set v(x) {}, m() {}, *g() {}}; })()");
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << text_of(r.value);
    auto v = own(r.value, "v");
    // Fatal on failure, since v is dereferenced below. The setter is defined after the getter and
    // has to join the existing accessor; replacing the property would leave get without a
    // function.
    ASSERT_TRUE(v && v->is_accessor());
    EXPECT_TRUE(v->get.is_function() && v->set.is_function());
    EXPECT_TRUE(v->enumerable && v->configurable);
    auto m = own(r.value, "m");
    ASSERT_TRUE(m && m->value.is_function());
    EXPECT_TRUE(m->writable == 1 && m->enumerable && m->configurable);
    EXPECT_FALSE(own(m->value, "prototype")) << "a plain method is no constructor";
    // Generator methods differ from plain ones here: g owns a prototype property although it is
    // written as a method. That property is writable but neither enumerable nor configurable.
    auto g = own(r.value, "g");
    ASSERT_TRUE(g && g->value.is_function());
    auto gp = own(g->value, "prototype");
    ASSERT_TRUE(gp && gp->value.is_object()) << "a generator method has its own prototype object";
    EXPECT_TRUE(gp->writable == 1 && !gp->enumerable && !gp->configurable);
    // The name is read with the function itself as receiver. The two halves share the key v, so
    // the prefixes get and set are what tell their names apart.
    EXPECT_EQ(text_of(Object::internal_get(agent, v->get, name_key(), v->get).value()), "get v");
    EXPECT_EQ(text_of(Object::internal_get(agent, v->set, name_key(), v->set).value()), "set v");
}

TEST_F(ObjectLiterals, SpreadCopiesOwnEnumerableProperties) {
    define_global("sym", Symbol::create(agent, String::from_str(agent, "d")));
    // A spread source contributes its own enumerable properties, symbols included. Array length
    // and a function's prototype and name are not enumerable and inherited properties are not own,
    // so they stay behind. The getter row gives 1:5:1 because the getter runs once, during the
    // copy; reading o.g later finds plain data and leaves n at 1. Spreads and named members
    // overwrite in source order, so {a: 0, ...{a: 1, b: 2}, b: 3} ends as a = 1, b = 3.
    expect_all(
        *this,
        {
            {"(function(){ var s = {a: 1, b: 2}; var o = {...s, c: 3}; return o.a + o.b + o.c; "
             "})()",
             "6"},
            {"(function(){ var o = {x: 1, ...null, ...undefined, ...5, ...true}; return o.x; })()",
             "1"},
            {"(function(){ var o = {...'ab'}; return o[0] + o[1] + o.length; })()", "abundefined"},
            {"(function(){ var o = {...[5, 6]}; return o[1] + ':' + o.length; })()", "6:undefined"},
            {"(function(){ var s = {[sym]: 4}; var o = {...s}; return o[sym]; })()", "4"},
            {"(function(){ var n = 0; var s = {get g() { n++; return 5; }}; var o = {...s}; return "
             "n + ':' + o.g + ':' + n; })()",
             "1:5:1"},
            {"(function(){ function f() {} f.x = 1; var o = {...f}; return ('prototype' in o) + "
             "':' + ('name' in o) + ':' + o.x; })()",
             "false:false:1"},
            {"(function(){ var p = {inherited: 1}; var s = {__proto__: p, own: 2}; var o = {...s}; "
             "return ('inherited' in o) + ':' + o.own; })()",
             "false:2"},
            {"(function(){ var o = {a: 0, ...{a: 1, b: 2}, b: 3}; return o.a + ':' + o.b; })()",
             "1:3"},
            {"(function(){ try { ({...{a: 1, get b() { throw 'stop'; }}}); } catch (e) { return e; "
             "} })()",
             "stop"},
        });
}

// The getter sits between two data properties so that one copy shows both things at once: its
// answer is stored as an ordinary writable value, and it keeps its middle place in the key order.
TEST_F(ObjectLiterals, ASpreadGetterBecomesADataPropertyInSourceOrder) {
    ExecutionResult r =
        run("(function(){ var s = {z: 1, get a() { return 2; }, m: 3}; return {...s}; })()");
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << text_of(r.value);
    auto a = own(r.value, "a");
    ASSERT_TRUE(a && !a->is_accessor());
    EXPECT_EQ(text_of(a->value), "2");
    EXPECT_TRUE(a->writable == 1 && a->enumerable && a->configurable);
    auto keys = try_own_property_keys(agent, r.value);
    ASSERT_TRUE(keys);
    std::vector<std::string> names;
    // Keys are turned into text before comparing, so a wrong order shows readable names in the
    // failure message.
    for (PropertyKey k : *keys) names.push_back(text_of(k.to_value(agent)));
    EXPECT_EQ(names, (std::vector<std::string>{"z", "a", "m"}));
}

// In the first row the sum starts with strings, so r.c + r.d appends 3 and 4 as the text 34 and
// not as 7. In the second, a and b are missing from the source and take their defaults; being
// named in the pattern, b must not turn up in r either.
TEST_F(ObjectLiterals, RestTakesEverythingButTheNamedKeys) {
    expect_all(*this, {
                          {"(function(){ var a, b, r; ({a, b, ...r} = {a: 1, b: 2, c: 3, d: 4}); "
                           "return ('a' in r) + ':' + ('b' in r) + ':' + r.c + r.d; })()",
                           "false:false:34"},
                          {"(function(){ var {a = 0, b = 0, ...r} = {c: 3}; return a + ':' + ('b' "
                           "in r) + ':' + r.c; })()",
                           "0:false:3"},
                      });
}

// A Proxy over {a: 1, b: 2} with no traps: every step goes through the
// full internal methods, which the non-collecting paths hand over to.
Value proxy_over_a_and_b(ScriptFixture& f) {
    Agent& agent = f.agent;
    Value target = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    for (auto [name, n] : {std::pair{"a", 1}, std::pair{"b", 2}}) {
        // The three true flags matter to the callers: spread and rest copy enumerable properties,
        // and the delete test needs configurable ones.
        auto defined = Object::internal_define_own_property(
            agent, target, intrinsic_key(agent, name),
            PropertyDescriptor::data(Value::integer(n), true, true, true));
        // Two answers are checked: that the define finished without throwing, and that it reported
        // success.
        EXPECT_TRUE(defined && *defined);
    }
    Value handler = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    return create_proxy(agent, target, handler);
}

// Both scripts read the same proxy and leave its target unchanged, so their order is free. The
// rest pattern has to leave out a, which it named, and still collect b.
TEST_F(ObjectLiterals, SpreadAndRestOfAProxyTakeTheFullPath) {
    define_global("proxied", proxy_over_a_and_b(*this));
    expect_all(
        *this,
        {
            {"(function(){ var o = {z: 0, ...proxied}; return o.z + ':' + o.a + ':' + o.b; })()",
             "0:1:2"},
            {"(function(){ var a, r; ({a, ...r} = proxied); return a + ':' + ('a' in r) + ':' + "
             "r.b; })()",
             "1:false:2"},
        });
}

using Delete = ScriptFixture;

// The two rows share one proxy and change its target. The first deletes a and expects b to be
// present still, so it must stay ahead of the row that deletes b.
TEST_F(Delete, ThroughAProxyRunsTheFullDelete) {
    define_global("proxied", proxy_over_a_and_b(*this));
    expect_all(
        *this,
        {
            {"(function(){ return delete proxied.a + ':' + ('a' in proxied) + ':' + ('b' in "
             "proxied); })()",
             "true:false:true"},
            {"(function(){ var k = 'b'; return delete proxied[k] + ':' + ('b' in proxied); })()",
             "true:false"},
        });
}

TEST_F(Delete, AnswersInSloppyAndStrictCode) {
    // Deleting a missing property answers true. A property that is not configurable, such as a
    // function's prototype or an array's length, answers false in sloppy code and throws a
    // TypeError in strict code. Deleting a[0] leaves a hole and keeps length at 2. With an
    // undefined base the error comes before the key is converted, so the counter in toString stays
    // 0. Deleting through super is a ReferenceError for named and computed keys alike.
    expect_all(
        *this,
        {
            {"(function(){ var o = {a: 1}; return delete o.a + ':' + ('a' in o); })()",
             "true:false"},
            {"(function(){ var o = {k: 1}; var key = 'k'; return delete o[key] + ':' + ('k' in o); "
             "})()",
             "true:false"},
            {"(function(){ var o = {}; return delete o.missing; })()", "true"},
            {"(function(){ return delete notDeclaredAnywhere; })()", "true"},
            {"(function(){ var x = 1; return delete x; })()", "false"},
            {"(function(){ function f() {} return delete f.prototype; })()", "false"},
            {"(function(){ 'use strict'; function f() {} return delete f.prototype; })()",
             "throws TypeError: Cannot delete property"},
            {"(function(){ 'use strict'; function f() {} return delete f.name; })()", "true"},
            {"(function(){ var a = [1, 2]; return delete a[0] + ':' + (0 in a) + ':' + a.length; "
             "})()",
             "true:false:2"},
            {"(function(){ var a = [1, 2]; return delete a.length; })()", "false"},
            {"(function(){ 'use strict'; return delete [1].length; })()",
             "throws TypeError: Cannot delete property"},
            {"(function(){ var u; return delete u.x; })()",
             "throws TypeError: Argument cannot be converted into an object"},
            {"(function(){ var n = 0; var k = {toString() { n++; return 'a'; }}; var u; try { "
             "delete u[k]; } catch (e) {} return n; })()",
             "0"},
            {"(function(){ var o = {m() { return delete super.x; }}; return o.m(); })()",
             "throws ReferenceError: Invalid delete involving 'super'."},
            {"(function(){ var o = {m() { return delete super[0]; }}; return o.m(); })()",
             "throws ReferenceError: Invalid delete involving 'super'."},
            {"(function(){ return delete 'abc'.length; })()", "false"},
            {"(function(){ return delete 'abc'[5]; })()", "true"},
        });
}

}  // namespace
}  // namespace korva::testing_script
