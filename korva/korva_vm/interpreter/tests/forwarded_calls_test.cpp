// Function.prototype.apply and call on a script function run the target in
// the caller's loop when the arguments can be read without script; every
// other list (holes, accessors, a changed length, extra keys, proxies,
// array-likes) takes the builtin, with the same answers either way.
#include <gtest/gtest.h>

#include <algorithm>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/interpreter/vm_internal.h"

namespace korva::testing_script {
namespace {

// A strict target that shows its this value and every argument it got.
constexpr std::string_view kShow =
    "var show = function () { 'use strict'; var s = this === undefined ? 'u' : String(this);"
    " for (var i = 0; i < arguments.length; i++) s += ',' + arguments[i]; return s + ':' + "
    "arguments.length; };";

TEST_F(ScriptFixture, ApplyAndCallForwardTheirArgumentsAndThis) {
    const Case cases[] = {
        // call
        {"show.call()", "u:0"},
        {"show.call(1)", "1:0"},
        {"show.call(1, 2, 3)", "1,2,3:2"},
        {"var o = {f: show}; o.f.call('t', 'a')", "t,a:1"},
        {"(function () { return this === globalThis; }).call(undefined)", "true"},
        {"(function () { return typeof this; }).call(5)", "object"},
        // apply with no list, null, undefined and arrays
        {"show.apply()", "u:0"},
        {"show.apply(1)", "1:0"},
        {"show.apply(1, null)", "1:0"},
        {"show.apply(1, undefined)", "1:0"},
        {"show.apply(1, [])", "1:0"},
        {"show.apply(1, [2, 3], 'ignored')", "1,2,3:2"},
        {"var a = [1, 2, 3]; a.length = 2; show.apply(0, a)", "0,1,2:2"},
        // holes read through the prototype chain
        {"show.apply(0, [, 2])", "0,undefined,2:2"},
        {"Array.prototype[0] = 'p'; var r = show.apply(0, [, 2]); delete Array.prototype[0]; r",
         "0,p,2:2"},
        {"Object.prototype[1] = 'o'; var r = show.apply(0, new Array(2)); delete "
         "Object.prototype[1]; r",
         "0,undefined,o:2"},
        // accessors and exotic lists run their script in order
        {"var log = ''; var a = [1, 2]; Object.defineProperty(a, 0, {get: function () { log += "
         "'g'; return 'x'; }});"
         " show.apply(0, a) + log",
         "0,x,2:2g"},
        {"var log = []; var p = new Proxy([5, 6], {get: function (t, k) { log.push(String(k)); "
         "return t[k]; }});"
         " show.apply(0, p) + ' ' + log.join()",
         "0,5,6:2 length,0,1"},
        {"show.apply(0, {length: 2, 0: 'a', 1: 'b'})", "0,a,b:2"},
        {"show.apply(0, {length: {valueOf: function () { return 1; }}, 0: 'v'})", "0,v:1"},
        {"show.apply(0, 'ab')", "throws TypeError: Not an object"},
        {"show.apply(0, 2)", "throws TypeError: Not an object"},
        {"show.apply(0, new Uint8Array([7, 8]))", "0,7,8:2"},
        // targets that may not run in place
        {"try { (class {}).apply(null, []); } catch (e) { e.constructor.name }", "TypeError"},
        {"try { (class {}).call(null); } catch (e) { e.constructor.name }", "TypeError"},
        {"(function* (a) { yield a; }).apply(null, [4]).next().value", "4"},
        {"Math.max.apply(null, [1, 9, 3])", "9"},
        {"(function (a) { return a; }).bind(null, 'b').apply(null, ['c'])", "b"},
        // an apply or call that is no longer the builtin
        {"var f = function () { return 'own'; }; f.apply = function () { return 'replaced'; }; "
         "f.apply(null, [])",
         "replaced"},
        {"var keep = Function.prototype.call; Function.prototype.call = function () { return "
         "'patched'; };"
         " var r = show.call(1, 2); Function.prototype.call = keep; r",
         "patched"},
        // errors of the target reach the caller's handlers
        {"try { (function () { throw 'e' + arguments.length; }).apply(null, [1, 2]); } catch (e) { "
         "e }",
         "e2"},
        {"function rec(n) { return n === 0 ? 0 : 1 + rec.apply(null, [n - 1]); } rec(200)", "200"},
        {"function deep() { return deep.apply(null, arguments); } try { deep(); } catch (e) { "
         "e.constructor.name }",
         "RangeError"},
        {"function deep2() { return deep2.call(null); } try { deep2(); } catch (e) { "
         "e.constructor.name }",
         "RangeError"},
        {"var big = []; big.length = 70000; try { show.apply(0, big); } catch (e) { e.message }",
         "Too many arguments in function call (only 65535 allowed)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(std::string(kShow) + std::string(c.source)), c.expected) << c.source;
}

TEST_F(ScriptFixture, ApplyReadsAnArgumentsObjectAsItNowIs) {
    const Case cases[] = {
        {"function f() { return show.apply(1, arguments); } f(2, 3)", "1,2,3:2"},
        {"function f() { return show.apply(1, arguments); } f()", "1:0"},
        {"function f(a) { a = 9; return show.apply(1, arguments); } f(2, 3)", "1,9,3:2"},
        {"function f(a) { 'use strict'; a = 9; return show.apply(1, arguments); } f(2, 3)",
         "1,2,3:2"},
        {"function f() { arguments[0] = 'w'; return show.apply(1, arguments); } f(2, 3)",
         "1,w,3:2"},
        // a changed length, shorter or longer than the values
        {"function f() { arguments.length = 1; return show.apply(1, arguments); } f(2, 3)",
         "1,2:1"},
        {"function f() { arguments.length = 3; return show.apply(1, arguments); } f(2, 3)",
         "1,2,3,undefined:3"},
        {"Object.prototype[2] = 'p'; function f() { arguments.length = 3; return show.apply(1, "
         "arguments); }"
         " var r = f(2, 3); delete Object.prototype[2]; r",
         "1,2,3,p:3"},
        {"function f() { arguments.length = '1'; return show.apply(1, arguments); } f(2, 3)",
         "1,2:1"},
        {"function f() { var log = ''; Object.defineProperty(arguments, 'length', {get: function "
         "() { log += 'L';"
         " return 1; }}); return show.apply(1, arguments) + log; } f(2, 3)",
         "1,2:1L"},
        // elements deleted, made accessors or read-only, keys added
        {"function f() { delete arguments[0]; return show.apply(1, arguments); } f(2, 3)",
         "1,undefined,3:2"},
        {"function f() { delete arguments[0]; arguments.length = 1; return show.apply(1, "
         "arguments); } f(2, 3)",
         "1,undefined:1"},
        {"function f() { Object.defineProperty(arguments, 0, {get: function () { return 'g'; }});"
         " return show.apply(1, arguments); } f(2, 3)",
         "1,g,3:2"},
        {"function f() { Object.defineProperty(arguments, 1, {writable: false});"
         " return show.apply(1, arguments); } f(2, 3)",
         "1,2,3:2"},
        {"function f() { arguments.extra = 1; arguments[5] = 6; return show.apply(1, arguments); } "
         "f(2, 3)",
         "1,2,3:2"},
        {"function f() { Object.freeze(arguments); return show.apply(1, arguments); } f(2, 3)",
         "1,2,3:2"},
        {"function f() { Object.setPrototypeOf(arguments, Array.prototype); return show.apply(1, "
         "arguments); } f(2)",
         "1,2:1"},
        // the constructor shape: a this made by new, forwarded arguments
        {"var C = function () { this.init.apply(this, arguments); };"
         " C.prototype.init = function (x, y) { this.s = x + y + arguments.length; }; new C(1, "
         "2).s",
         "5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(std::string(kShow) + std::string(c.source)), c.expected) << c.source;
}

TEST_F(ScriptFixture, ForwardedCallsRunInTheCallersLoop) {
    // Run in place, each level of the recursion waits in a frame of the
    // pool; through the builtin, each level is a run of its own instead.
    const Case cases[] = {
        {"function a(n) { return n === 0 ? 0 : 1 + a.apply(null, [n - 1]); } a(12)", "12"},
        {"function b() { return arguments.length === 0 ? 0 : 1 + b.apply(null, "
         "[].slice.call(arguments, 1)); }"
         " b(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12)",
         "12"},
        {"function c(n) { return n === 0 ? 0 : 1 + c.call(null, n - 1); } c(12)", "12"},
        {"var o = {d: function (n) { return n === 0 ? 0 : 1 + this.d.apply(this, [n - 1]); }}; "
         "o.d(12)",
         "12"},
    };
    for (const Case& c : cases) {
        vm_pools(agent).frames.clear();
        EXPECT_EQ(eval(c.source), c.expected) << c.source;
        EXPECT_GE(vm_pools(agent).frames.size(), 12u) << c.source;
    }
}

TEST_F(ScriptFixture, ForwardedArgumentsSurviveCollections) {
    collect_at_every_safepoint();
    const Case cases[] = {
        {"var f = function (a, b) { var t = [{}]; return a.k * b.k + t.length; }; var s = 0;"
         " for (var i = 0; i < 20; i++) s += f.apply(null, [{k: i}, {k: 2}]); s",
         "400"},
        {"var g = function (a) { var t = [{}]; return this.k + a.k + t.length; }; var s = 0;"
         " for (var i = 0; i < 20; i++) s += g.call({k: i}, {k: 1}); s",
         "230"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

// A function without parameters whose only use of `arguments` is
// `E.apply(T, arguments)` makes no arguments object for the builtin apply;
// every other callee gets one, made once per call, of the form the
// function's code would have made.
TEST_F(ScriptFixture, ArgumentsHandedToApplyWithoutAnObject) {
    // `look` shows the list it got as an apply replacement sees it.
    constexpr std::string_view kLook =
        "var look = function (t, a) { var s = Object.prototype.toString.call(a) + a.length; for "
        "(var i = 0;"
        " i < a.length; i++) s += ',' + a[i]; return s; };";
    const Case cases[] = {
        // counts from none to many, through new and through a method call
        {"var C = function () { this.init.apply(this, arguments); };"
         " C.prototype.init = function () { this.n = arguments.length; this.s = "
         "[].join.call(arguments, ''); };"
         " var a = new C(), b = new C(1), c = new C(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, "
         "15, 16, 17, 18);"
         " [a.n, a.s, b.n, b.s, c.n, c.s].join(' ')",
         "0  1 1 18 123456789101112131415161718"},
        {"function f() { return show.apply(1, arguments); } [f(), f(2), f(2, 3, 4)].join(' ')",
         "1:0 1,2:1 1,2,3,4:3"},
        {"var o = {t: show, k: 'x'}; function f() { return o.t.apply(o.k, arguments); } f(1, 2)",
         "x,1,2:2"},
        {"var o = {t: show}; function f() { return o['t'].apply('e', arguments); } f(1)", "e,1:1"},
        {"var o = {t: show, m: function () { return this.t.apply(this.k, arguments); }, k: 'm'}; "
         "o.m(3)",
         "m,3:1"},
        {"function f() { return show.apply(undefined, arguments); } f(5)", "u,5:1"},
        {"function f() { var s = ''; for (var i = 0; i < 3; i++) s += show.apply(i, arguments) + "
         "';'; return s; }"
         " f('a')",
         "0,a:1;1,a:1;2,a:1;"},
        {"function f() { return show.apply(show.apply(0, arguments), arguments); } f(1)",
         "0,1:1,1:1"},
        // apply replaced, deleted, or Function.prototype.apply patched
        {"var t = function () { return 'a' + arguments.length; }; function f() { return "
         "t.apply(null, arguments); }"
         " var r = f(1, 2); t.apply = look; r += ' ' + f(1, 2); delete t.apply; r + ' ' + f(1, 2)",
         "a2 [object Arguments]2,1,2 a2"},
        {"var keep = Function.prototype.apply; function f() { return show.apply(0, arguments); }"
         " Function.prototype.apply = look; var r = f(7, 8); Function.prototype.apply = keep; r + "
         "' ' + f(7, 8)",
         "[object Arguments]2,7,8 0,7,8:2"},
        {"function f() { return show.apply((show.apply = look, 1), arguments); } var r = f(1, 2);"
         " r + ' ' + f(1, 2)",
         "1,1,2:2 [object Arguments]2,1,2"},
        // the object a replacement gets: mapped in sloppy code, unmapped in strict code
        {"var t = {apply: function (x, a) { return (a.callee === f) + ' ' + Object.keys(a).join(); "
         "}};"
         " function f() { return t.apply(null, arguments); } f('p', 'q')",
         "true 0,1"},
        {"var t = {apply: function (x, a) { try { a.callee; return 'read'; } catch (e) { return "
         "e.constructor.name; } }};"
         " function f() { 'use strict'; return t.apply(null, arguments); } f()",
         "TypeError"},
        {"var t = {apply: function (x, a) { return Object.getOwnPropertyDescriptor(a, "
         "'callee').value === f; }};"
         " function f() { return t.apply(null, arguments); } f()",
         "true"},
        // one object per call, shared by the sites that meet other callees
        {"var seen = []; var t = {apply: function (x, a) { seen.push(a); a[0] = 'w'; return a; }};"
         " function f() { t.apply(null, arguments); t.apply(null, arguments); return show.apply(0, "
         "arguments); }"
         " var r = f(1); r + ' ' + (seen[0] === seen[1]) + ' ' + f(2) + ' ' + (seen[1] === "
         "seen[2])",
         "0,w:1 true 0,w:1 false"},
        // callees that may not run in place, and this values that are no functions
        {"var p = new Proxy(show, {get: function (t, k) { return k === 'apply' ? look : t[k]; }});"
         " function f() { return p.apply('p', arguments); } f(1, 2)",
         "[object Arguments]2,1,2"},
        {"var b = show.bind('b', 'x'); function f() { return b.apply(1, arguments); } f(2)",
         "b,x,2:2"},
        {"function f() { return Math.max.apply(null, arguments); } f(1, 9, 3)", "9"},
        {"function f() { return (function* () { yield arguments.length; }).apply(null, "
         "arguments).next().value; }"
         " f(1, 2)",
         "2"},
        {"class K {} function f() { return K.apply(null, arguments); } try { f(); } catch (e) { "
         "e.constructor.name }",
         "TypeError"},
        {"var o = {apply: Function.prototype.apply}; function f() { return o.apply(null, "
         "arguments); }"
         " try { f(); } catch (e) { e.constructor.name }",
         "TypeError"},
        {"var o = {}; function f() { return o.apply(null, arguments); } try { f(); } catch (e) { "
         "e.constructor.name }",
         "TypeError"},
        // functions the form does not cover keep their arguments object
        {"function f() { show.apply(1, arguments); return arguments.length; } f(1, 2)", "2"},
        {"function f(a) { a = 'm'; return show.apply(1, arguments); } f(1, 2)", "1,m,2:2"},
        {"function f() { return (() => show.apply(1, arguments))(); } f(7)", "1,7:1"},
        {"function* g() { yield show.apply(1, arguments); } g(5).next().value", "1,5:1"},
        {"function f() { { let arguments = [8]; return show.apply(1, arguments); } } f(7)",
         "1,8:1"},
        {"function f() { try { throw [9]; } catch (arguments) { return show.apply(1, arguments); } "
         "} f(7)",
         "1,9:1"},
        {"function f() { var arguments; return show.apply(1, arguments); } f(7)", "1,7:1"},
        {"function f() { return show.apply(1, arguments, 'x'); } f(7)", "1,7:1"},
        // errors reach the caller's handlers
        {"var t = function () { throw 'x' + arguments.length; }; function f() { return "
         "t.apply(null, arguments); }"
         " try { f(1, 2, 3); } catch (e) { e }",
         "x3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(std::string(kShow) + std::string(kLook) + std::string(c.source)), c.expected)
            << c.source;
}

// The argument list of a frame entered in place takes a spare vector: it
// holds only its own values whatever the vector held before, also past the
// room or the count of vectors kept, after errors unwind frames holding
// lists, and through constructs that forward their arguments.
TEST_F(ScriptFixture, ArgumentListsOfInPlaceFramesHoldOnlyTheirOwnValues) {
    const Case cases[] = {
        {"function f() { return arguments.length + ':' + [].join.call(arguments, ''); }"
         " var big = []; for (var i = 0; i < 70; i++) big.push(i % 10);"
         " [f.apply(null, big).length, f(1, 2), f(), f(3), f.apply(null, big).slice(0, 6)].join(' "
         "')",
         "73 2:12 0: 1:3 70:012"},
        {"function r(n) { if (n === 0) return '' + arguments.length;"
         " return r(n - 1, 1, 2, 3) + ',' + arguments.length + arguments[arguments.length - 1]; }"
         " r(20, 'a') + ' ' + r(1)",
         "4,43,43,43,43,43,43,43,43,43,43,43,43,43,43,43,43,43,43,43,2a 4,11"},
        {"function t() { throw arguments.length; } function g() { try { t(1, 2, 3); } catch (e) {"
         " return e + ':' + arguments.length + ':' + arguments[0]; } } g('x') + ' ' + g()",
         "3:1:x 3:0:undefined"},
        {"var C = function () { this.init.apply(this, arguments); }; C.prototype.init = function "
         "(a) {"
         " if (a === 'bad') throw 'no' + arguments.length; this.a = a; }; var r = [];"
         " for (var i = 0; i < 3; i++) { try { new C('bad', 1, 2); } catch (e) { r.push(e); }"
         " r.push(new C(i).a); } r.join()",
         "no3,0,no3,1,no3,2"},
        {"function d(n) { return n > 0 ? d(n - 1, n, n) + d.apply(null, [n - 1]) : "
         "arguments.length; }"
         " d(6)",
         "128"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
}

// A forwarding call whose target's call memo holds enters the target as
// a direct call does: the this argument by the target's this rule, its
// parameters from the list whatever their count, a target that is one read
// off its this value, and the caller going on past the call.
TEST_F(ScriptFixture, ForwardedListsEnterTheirTargetsAsDirectCallsDo) {
    const Case cases[] = {
        {"var o = {x: 5, get: function () { return this.x; },"
         " f: function () { return this.get.apply(this, arguments); }}; o.f() + o.f(1)",
         "10"},
        {"function t(a, b) { return a + '|' + b; } function f() { return t.apply(null, arguments); "
         "}"
         " [t(1), f(1, 2, 3), t(4, 5), f(), f(6)].join(' ')",
         "1|undefined 1|2 4|5 undefined|undefined 6|undefined"},
        {"function f() { return show.apply(1, arguments) + '!'; } f(2) + f()", "1,2:1!1:0!"},
        {"function a() { return b.apply(this, arguments); } function b() { return c.apply(this, "
         "arguments); }"
         " function c(x, y) { return [this.k, x, y].join(); } var o = {k: 'K', a: a}; o.a(1, 2)",
         "K,1,2"},
        {"function t() { return typeof this; }"
         " function f() { return t.apply(undefined, arguments) + t.apply(5, arguments); } f()",
         "objectobject"},
        {"function t() { 'use strict'; return typeof this; }"
         " function f() { return t.apply(undefined, arguments) + t.apply(5, arguments); } f()",
         "undefinednumber"},
        {"var n = 0; function t() { n += arguments.length; }"
         " function f() { for (var i = 0; i < 5; i++) t.apply(null, arguments); return n; }"
         " f(1, 2) + f()",
         "20"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(std::string(kShow) + std::string(c.source)), c.expected) << c.source;
}

TEST_F(ScriptFixture, ArgumentsHandedToApplySurviveCollections) {
    collect_at_every_safepoint();
    const Case cases[] = {
        {"var C = function () { this.init.apply(this, arguments); }; C.prototype.init = function "
         "(x, y) {"
         " var t = [{}, {}]; this.v = x.k + y.k + t.length; }; var s = 0;"
         " for (var i = 0; i < 20; i++) s += new C({k: i}, {k: 1}).v; s",
         "250"},
        // the object made for another callee after collections moved the list's values
        {"var t = {apply: function (x, a) { var g = [{}]; return a[0].k + a[1].k + g.length; }};"
         " function f() { var g = [{}, {}]; return t.apply(null, arguments) + show.apply(0, "
         "arguments).length; }"
         " var show = function () { return arguments; }; var s = 0;"
         " for (var i = 0; i < 20; i++) s += f({k: i}, {k: 1}); s",
         "270"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

// A function without parameters that only forwards its arguments, called or
// constructed in place, leaves them on its caller's stack below its frame:
// its forwarding calls, the objects made for other callees and the caller's
// values around the call must all see them as the list would have held them,
// also as the stack grows, errors unwind the frames and recursion runs deep.
const Case kForwardersOnTheCallersStack[] = {
    // the caller's values below and around the call stay as they were
    {"function t(a, b, c) { return [a, b, c].join('.'); } function f() { return t.apply(null, "
     "arguments); }"
     " [0, f(1), 2 + f(3, 4), [f(5, 6, 7, 8)], f()].join(' ')",
     "0 1.. 23.4. 5.6.7 .."},
    // constructs, a constructor's object result, and an initializer's throw
    {"var C = function () { return this.init.apply(this, arguments); };"
     " C.prototype.init = function (a, b) { if (a === 'x') throw b; this.s = a + b;"
     " return a === 'o' ? {s: 'other'} : 1; }; var r = [];"
     " for (var i = 0; i < 3; i++) { try { new C('x', i); } catch (e) { r.push('e' + e); }"
     " r.push(new C(i, 'k').s, new C('o').s); } r.join()",
     "e0,0k,other,e1,1k,other,e2,2k,other"},
    // many arguments, deep through a forwarder, so that the stack grows
    // while the values below the frame are placed for the call
    {"function g(n) { if (n === 0) return 0; var a = []; for (var i = 0; i < 40; i++) a.push(n);"
     " return arguments.length + f.apply(null, [n - 1].concat(a)); }"
     " function f() { return g.apply(null, arguments); } f(60) + ' ' + f(60)",
     "2420 2420"},
    // the form entered in turn with a list (through call and apply, and out
    // of the loop) and with the arguments on the stack
    {"function t() { return [].join.call(arguments, ''); } function f() { return t.apply(null, "
     "arguments); }"
     " [f(1, 2), f.call(null, 3, 4), f.apply(null, [5]), [6, 7].map(f).join('/'), f()].join(' ')",
     "12 34 5 606,7/716,7 "},
    // nested forwarders, and a forwarder whose this value is primitive
    {"function c() { return typeof this + arguments.length + [].join.call(arguments, ''); }"
     " function b() { return c.apply(this, arguments); } function a() { return b.apply(this, "
     "arguments); }"
     " a(1, 2) + ' ' + a.call(5, 3) + ' ' + new a(4).constructor.name",
     "object212 object13 a"},
    // other callees get an arguments object of the values below the frame
    {"var t = {apply: function (x, a) { return a.length + ':' + [].join.call(a, '') + ':' +"
     " (a.callee === f); }}; function f() { return t.apply(null, arguments); } f(1, 2) + ' ' + f()",
     "2:12:true 0::true"},
    {"var t = {apply: function (x, a) { try { a.callee; } catch (e) { return a.length + "
     "e.constructor.name; } }};"
     " function f() { 'use strict'; return t.apply(null, arguments); } f(1, 2, 3)",
     "3TypeError"},
    {"var t = {}; function f() { return t.apply(null, arguments); }"
     " var r; try { f(1); } catch (e) { r = e.constructor.name; } t = Math.max; r + ' ' + f(1, 3)",
     "TypeError 3"},
    // a recursion through a forwarder that ends in a RangeError, and the
    // calls after it
    {"function f() { return f.apply(this, arguments); } function g() { return 'g' + "
     "arguments.length; }"
     " var r; try { f(1, 2); } catch (e) { r = e.constructor.name; } f = g; r + ' ' + f(1, 2)",
     "RangeError g2"},
    // values made in the forwarder before its forwarding call
    {"function t(a, b) { return a.k + b.k; } function f() { var g = [{k: 1}, {k: 2}];"
     " var s = g[0].k + g[1].k; return s + t.apply(null, arguments); } var s = 0;"
     " for (var i = 0; i < 20; i++) s += f({k: i}, {k: 1}); s",
     "270"},
    // each form of the call that hands the values on: a method read off
    // this, off another object, by computed keys and off a local, and
    // where its this argument goes
    {"var o = { k: 'o', m: function (a, b) { return this.k + a + b; },"
     " viaThis: function () { return this.m.apply(this, arguments); },"
     " viaOther: function () { return o.m.apply({k: 'x'}, arguments); },"
     " viaKey: function () { return this['m']['apply'](this, arguments); } };"
     " function viaVar() { var m = o.m; return m.apply(o, arguments); } var r = [];"
     " for (var i = 0; i < 3; i++) r.push(o.viaThis(1, i), o.viaOther(3, 4), o.viaKey(5, 6),"
     " viaVar(7, 8), o.viaThis(9)); r.join(' ')",
     "o10 x34 o56 o78 o9undefined o11 x34 o56 o78 o9undefined o12 x34 o56 o78 o9undefined"},
    // primitive and undefined this arguments for strict and sloppy targets
    {"function s() { 'use strict'; return typeof this + arguments.length; }"
     " function p() { return typeof this + arguments.length; }"
     " function fs() { 'use strict'; return s.apply(this, arguments); }"
     " function fp() { 'use strict'; return p.apply(this, arguments); } var r = [];"
     " for (var i = 0; i < 3; i++) r.push(fs(1), fs.call(5, 1, 2), fp(), fp.call(5, 1, 2),"
     " fs.call('t')); r.join(' ')",
     "undefined1 number2 object0 object2 string0 undefined1 number2 object0 object2 string0"
     " undefined1 number2 object0 object2 string0"},
    // the target's own apply, another builtin in its place, then apply again
    {"function t() { return typeof this + arguments.length + ':' + arguments[0]; }"
     " function f() { return t.apply(this, arguments); } var r = [f(1, 2)];"
     " t.apply = Function.prototype.call; for (var i = 0; i < 3; i++) r.push(f(i, 2));"
     " delete t.apply; r.push(f(7)); t.apply = Function.prototype.bind; r.push(typeof f(8));"
     " r.join(' ')",
     "object2:1 object1:[object Arguments] object1:[object Arguments] object1:[object Arguments]"
     " object1:7 function"},
};

TEST_F(ScriptFixture, ForwardersKeepTheirArgumentsOnTheCallersStack) {
    for (const Case& c : kForwardersOnTheCallersStack)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
    // The cases ran the form: a forwarder's memo serves it.
    EXPECT_TRUE(std::ranges::any_of(vm_pools(agent).script_calls,
                                    [](const ScriptCallMemo& m) { return m.forwards; }));
}

TEST_F(ScriptFixture, ForwardersKeepTheirArgumentsAcrossCollections) {
    collect_at_every_safepoint();
    for (const Case& c : kForwardersOnTheCallersStack)
        EXPECT_EQ(eval(std::string(c.source)), c.expected) << c.source;
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

// Constructors of the class-library shape, whose only statement hands
// their arguments to an initializer: the object made is the construct's
// result whatever the initializer does or returns, and every way out of it
// leaves the caller as a forwarder that returned would.
constexpr std::string_view kClass =
    "var Class = { create: function () { return function () {"
    " this.initialize.apply(this, arguments); }; } };";
const Case kForwardedConstructs[] = {
    // the initializer's this, arguments (fewer, as many and more than its
    // parameters), new.target and result
    {"var C = Class.create(); C.prototype = { initialize: function (a, b) { this.a = a; this.b = b;"
     " this.t = new.target === undefined; return {other: true}; } }; var r = [];"
     " for (var i = 0; i < 3; i++) { var o = new C(i), p = new C(i, 2, 3), q = new C();"
     " r.push(o instanceof C, o.other, o.a, o.b, p.a + p.b, q.a, o.t); } r.join()",
     "true,,0,,2,,true,true,,1,,3,,true,true,,2,,4,,true"},
    // a this argument other than the object made, primitive ones for
    // sloppy and strict targets
    {"var seen = []; var o = { k: 'o', init: function (a) { seen.push(this.k + a); } };"
     " function s() { 'use strict'; seen.push(typeof this); } function p() { seen.push(typeof "
     "this); }"
     " var A = function () { o.init.apply(o, arguments); }; var S = function () { s.apply(5, "
     "arguments); };"
     " var P = function () { p.apply(5, arguments); };"
     " for (var i = 0; i < 2; i++) seen.push(new A(i) instanceof A, new S() instanceof S, new P() "
     "instanceof P);"
     " seen.join()",
     "o0,number,object,true,true,true,o1,number,object,true,true,true"},
    // errors of the initializer reach the construct's caller, or the
    // forwarder's own handler, and constructs go on after them
    {"var C = Class.create(); C.prototype.initialize = function (x) { if (x) throw 'bad' + x;"
     " this.ok = 1; }; var r = [];"
     " for (var i = 0; i < 3; i++) { try { new C(i); r.push('made'); } catch (e) { r.push(e); } }"
     " r.push(new C(0).ok); r.join()",
     "made,bad1,bad2,1"},
    {"var C = function () { try { this.initialize.apply(this, arguments); } catch (e) { this.e = "
     "e; "
     "} };"
     " C.prototype.initialize = function (x) { throw 'in' + x; }; var c = new C(1); c.e + (c "
     "instanceof C)",
     "in1true"},
    // a forwarder that does more after its call, one called without new,
    // and initializers that construct in turn
    {"var C = function () { this.initialize.apply(this, arguments); this.after = this.n + 1; };"
     " C.prototype.initialize = function (n) { this.n = n; return 7; }; var c = new C(2);"
     " var o = { initialize: function (n) { this.m = n; return 9; }, f: Class.create() };"
     " [c.n, c.after, o.f(3), o.m].join()",
     "2,3,,3"},
    {"var Inner = Class.create(); Inner.prototype.initialize = function (a, b) { this.s = a + b; };"
     " var Outer = Class.create(); Outer.prototype.initialize = function (n) {"
     " this.inner = n > 0 ? new Outer(n - 1) : new Inner(n, 10); };"
     " var o = new Outer(5); var d = 0; while (o.inner instanceof Outer) { o = o.inner; d++; }"
     " d + ' ' + o.inner.s",
     "5 10"},
    // a recursion through forwarded constructs ends in a RangeError at
    // the depth of one through forwarders that keep their frames
    {"var n = 0, m = 0; var C = Class.create(); C.prototype.initialize = function () { n++; new "
     "C(); "
     "};"
     " var D = function () { this.initialize.apply(this, arguments); this.after; };"
     " D.prototype.initialize = function () { m++; new D(); }; var r = [];"
     " try { new C(); } catch (e) { r.push(e.constructor.name); }"
     " try { new D(); } catch (e) { r.push(e.constructor.name); }"
     " r.push(n === m, n > 100); r.join()",
     "RangeError,RangeError,true,true"},
    // constructs after the first ones, which the forwarder's memos answer,
    // see the initializer, the prototype, a getter in the initializer's
    // place, apply and the initializer's own apply as they are now
    {"var C = Class.create(); C.prototype.initialize = function (a) { this.v = 'a' + a; }; var "
     "r = []; for (var i = 0; i < 6; i++) { if (i == 3) C.prototype.initialize = function (a) "
     "{ this.v = 'b' + a; }; r.push(new C(i).v); } r.join()",
     "a0,a1,a2,b3,b4,b5"},
    {"var C = Class.create(); C.prototype.initialize = function (a) { this.v = a; }; var r = "
     "[]; for (var i = 0; i < 6; i++) { if (i == 3) C.prototype = { initialize: function (a) { "
     "this.w = -a; } }; var o = new C(i); r.push(o.v, o.w, o instanceof C); } r.join()",
     "0,,true,1,,true,2,,true,,-3,true,,-4,true,,-5,true"},
    {"var C = Class.create(); var n = 0; C.prototype.initialize = function (a) { this.v = a; "
     "}; var r = []; for (var i = 0; i < 6; i++) { if (i == 3) "
     "Object.defineProperty(C.prototype, 'initialize', { get: function () { n++; var self = "
     "this; return function (a) { self.g = a + (this === self); }; } }); var o = new C(i); "
     "r.push(o.v, o.g); } r.push(n); r.join()",
     "0,,1,,2,,,4,,5,,6,3"},
    {"var C = Class.create(); C.prototype.initialize = function (a) { this.v = a; }; var r = "
     "[], saved = Function.prototype.apply; for (var i = 0; i < 6; i++) { if (i == 3) "
     "Function.prototype.apply = function (t, args) { r.push('own' + args.length); return "
     "saved.call(this, t, [9]); }; r.push(new C(i, i).v); } Function.prototype.apply = saved; "
     "r.join()",
     "0,1,2,own2,9,own2,9,own2,9"},
    {"var C = Class.create(); var init = function (a) { this.v = a; }; C.prototype.initialize "
     "= init; var r = []; for (var i = 0; i < 6; i++) { if (i == 3) init.apply = function (t, "
     "args) { t.v = 'mine' + args[0]; }; r.push(new C(i).v); } r.join()",
     "0,1,2,mine3,mine4,mine5"},
    // an initializer that is no function, a bound or builtin one, a class
    // constructor or a generator
    {"var C = Class.create(); C.prototype.initialize = function (a) { this.v = a; }; var r = "
     "[]; for (var i = 0; i < 6; i++) { if (i == 3) C.prototype.initialize = 7; try { "
     "r.push(new C(i).v); } catch (e) { r.push(e.constructor.name); } } r.join()",
     "0,1,2,TypeError,TypeError,TypeError"},
    {"var C = Class.create(); var o = {}; C.prototype.initialize = function (a) { this.v = a; "
     "}; var r = []; for (var i = 0; i < 6; i++) { if (i == 2) C.prototype.initialize = "
     "function (a, b) { this.v = a + b; }.bind(o, 10); if (i == 4) C.prototype.initialize = "
     "Array.prototype.push; var x = new C(i); r.push(x.v, o.v, x.length, x[0]); } r.join()",
     "0,,,,1,,,,,12,,,,13,,,,13,1,4,,13,1,5"},
    {"var C = Class.create(); C.prototype.initialize = class { constructor() { this.k = 1; } "
     "}; var r = []; for (var i = 0; i < 4; i++) { try { r.push(new C(i).k); } catch (e) { "
     "r.push(e.constructor.name); } } r.join()",
     "TypeError,TypeError,TypeError,TypeError"},
    {"var C = Class.create(); var g = 0; C.prototype.initialize = function* (a) { g++; this.v "
     "= a; }; var r = []; for (var i = 0; i < 4; i++) { var o = new C(i); r.push(o.v, o "
     "instanceof C); } r.push(g); r.join()",
     ",true,,true,,true,,true,0"},
    // constructors of several prototypes sharing the forwarder's code, a
    // strict forwarder, errors, new.target and Reflect.construct
    {"var A = Class.create(), B = Class.create(), D = Class.create(); A.prototype.initialize = "
     "function (a) { this.a = a; }; B.prototype = { x: 1, initialize: function (a, b) { this.b "
     "= a * b; } }; D.prototype = { y: 2, z: 3, initialize: function () { this.d = "
     "arguments.length; } }; var r = []; for (var i = 0; i < 5; i++) { var a = new A(i), b = "
     "new B(i, 2), d = new D(1, 2, 3, i); r.push(a.a, b.b, d.d, a instanceof A, b instanceof "
     "B, d instanceof D); } r.join()",
     "0,0,4,true,true,true,1,2,4,true,true,true,2,4,4,true,true,true,3,6,4,true,true,true,4,8,4,"
     "true,true,true"},
    {"var C = function () { 'use strict'; this.initialize.apply(this, arguments); }; "
     "C.prototype.initialize = function (a, b) { 'use strict'; this.s = a + ':' + b + ':' + "
     "arguments.length; }; var r = []; for (var i = 0; i < 4; i++) r.push(new C(i).s, new C(i, "
     "1, 2).s); r.join()",
     "0:undefined:1,0:1:3,1:undefined:1,1:1:3,2:undefined:1,2:1:3,3:undefined:1,3:1:3"},
    {"var C = Class.create(); C.prototype.initialize = function (a) { if (a % 2) throw new "
     "Error('odd' + a); this.v = a; }; var r = []; for (var i = 0; i < 6; i++) { try { "
     "r.push(new C(i).v); } catch (e) { r.push(e.message); } } r.join()",
     "0,odd1,2,odd3,4,odd5"},
    {"var C = Class.create(); C.prototype.initialize = function (a) { this.t = typeof "
     "new.target; this.v = a; return { other: 1 }; }; var r = []; for (var i = 0; i < 4; i++) "
     "{ var o = new C(i); r.push(o.t, o.v, o.other, Object.getPrototypeOf(o) === C.prototype); "
     "} r.join()",
     "undefined,0,,true,undefined,1,,true,undefined,2,,true,undefined,3,,true"},
    {"function N() {} N.prototype.initialize = function (a) { this.n = -a; }; var C = "
     "Class.create(); C.prototype.initialize = function (a) { this.v = a; }; var r = []; for "
     "(var i = 0; i < 4; i++) { var o = Reflect.construct(C, [i]); var p = "
     "Reflect.construct(C, [i], N); r.push(o.v, p.n, o instanceof C, p instanceof N); } "
     "r.join()",
     "0,0,true,true,1,-1,true,true,2,-2,true,true,3,-3,true,true"},
    // more classes than the forwarders' notes hold, constructed in turn,
    // whose initializers, prototypes and a getter change part-way; an
    // initializer inherited from further up, then shadowed, deleted and
    // replaced there; forwarders that hand on and others that do more,
    // in turn
    {"var cs = []; for (var k = 0; k < 40; k++) { var C = Class.create(); "
     "C.prototype.initialize = function (k) { return function (a) { this.v = k * 100 + a; }; "
     "}(k); cs.push(C); } var r = 0; for (var i = 0; i < 4; i++) { if (i == 2) { for (var k = "
     "0; k < 40; k += 7) cs[k].prototype.initialize = function (a) { this.v = -a; }; for (var "
     "k = 3; k < 40; k += 9) cs[k].prototype = { initialize: function (a) { this.v = 5000 + a; "
     "} }; Object.defineProperty(cs[1].prototype, 'initialize', { get: function () { return "
     "function (a) { this.v = 7000 + a; }; } }); } for (var k = 0; k < 40; k++) { var o = new "
     "cs[k](i); r = (r * 31 + o.v + (o instanceof cs[k] ? 1 : 0)) % 1000000007; } } r",
     "628405276"},
    {"function Base() {} Base.prototype.initialize = function (a) { this.v = 'base' + a; }; var "
     "A = Class.create(), B = Class.create(); A.prototype = Object.create(Base.prototype); "
     "B.prototype = Object.create(Base.prototype); var r = []; for (var i = 0; i < 8; i++) { if "
     "(i == 2) A.prototype.initialize = function (a) { this.v = 'a' + a; }; if (i == 4) delete "
     "A.prototype.initialize; if (i == 5) Base.prototype.initialize = function (a) { this.v = "
     "'new' + a; }; if (i == 6) B.prototype.initialize = function (a) { this.v = 'b' + a; }; "
     "r.push(new A(i).v, new B(i).v); } r.join()",
     "base0,base0,base1,base1,a2,base2,a3,base3,base4,base4,new5,new5,new6,b6,new7,b7"},
    {"var cs = []; for (var k = 0; k < 36; k++) { var C = k % 2 ? Class.create() : function () "
     "{ this.initialize.apply(this, arguments); this.after = 1; }; C.prototype.initialize = "
     "function (a) { this.v = a; }; cs.push(C); } var r = []; for (var i = 0; i < 3; i++) for "
     "(var k = 0; k < 36; k += 5) { var o = new cs[k](k); r.push(o.v + (o.after ? 'x' : '')); "
     "} r.join()",
     "0x,5,10x,15,20x,25,30x,35,0x,5,10x,15,20x,25,30x,35,0x,5,10x,15,20x,25,30x,35"},
};

TEST_F(ScriptFixture, ForwardedConstructsCompleteToTheirObject) {
    const size_t contexts = agent.execution_context_stack.size();
    for (const Case& c : kForwardedConstructs) {
        EXPECT_EQ(eval(std::string(kClass) + std::string(c.source)), c.expected) << c.source;
        EXPECT_EQ(vm_pools(agent).frames_in_use, 0u) << c.source;
        EXPECT_EQ(agent.execution_context_stack.size(), contexts) << c.source;
    }
}

TEST_F(ScriptFixture, ForwardedConstructsAcrossCollections) {
    collect_at_every_safepoint();
    for (const Case& c : kForwardedConstructs)
        EXPECT_EQ(eval(std::string(kClass) + std::string(c.source)), c.expected) << c.source;
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

}  // namespace
}  // namespace korva::testing_script
