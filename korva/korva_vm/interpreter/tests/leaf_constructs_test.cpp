// A construct of a constructor whose whole code stores parameters into its
// this value (`function P(a, b) { this.car = a; this.cdr = b; }`), or of a
// forwarding constructor whose initializer's code is such, makes the
// stores through that code's own site memos without a frame when they hit,
// and enters the frame at the first store they do not answer.
// Every case runs as written and again with each such body given one more
// statement first (so that no construct of it answers without a frame),
// each with and without a collection at every safepoint: all four runs give
// the completion node gives. The cases change what the stores meet between
// constructs of one site, so that a store the memos must not answer comes
// after constructs that they did.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/script/tests/engine_fixture.h"

namespace korva::script {
namespace {

using test_engine::Engine;

constexpr const char* kShowKeys =
    "function show(o) { return Object.keys(o).map(function (k) { return k + '=' + o[k]; "
    "}).join(','); }";

// The source with every `{ this.` body given a first statement.
std::string with_constructor_frames(std::string source) {
    const std::string from = "{ this.";
    const std::string to = "{ let unused; this.";
    for (size_t at = source.find(from); at != std::string::npos;
         at = source.find(from, at + to.size()))
        source.replace(at, from.size(), to);
    return source;
}

TEST(LeafConstructsTest, ConstructsByStoresAnswerAsTheConstructorsCodeWould) {
    const test_engine::NamedCase kCases[] = {
        {"arguments in order, out of order, twice, missing and extra",
         "function P(a, b) { this.car = a; this.cdr = b; }"
         "function Q(a, b, c) { this.z = c; this.y = a; this.w = a; }"
         "var out = []; for (var i = 0; i < 4; i++) out.push(show(new P(i, -i)), show(new Q(i)), "
         "show(new Q(i, 1, 2, 3)), show(new P()));"
         "out.join(' ')",
         "'car=0,cdr=0 z=undefined,y=0,w=0 z=2,y=0,w=0 car=undefined,cdr=undefined car=1,cdr=-1 "
         "z=undefined,y=1,w=1 z=2,y=1,w=1 car=undefined,cdr=undefined car=2,cdr=-2 "
         "z=undefined,y=2,w=2 z=2,y=2,w=2 car=undefined,cdr=undefined car=3,cdr=-3 "
         "z=undefined,y=3,w=3 z=2,y=3,w=3 car=undefined,cdr=undefined'"},
        {"a setter and a read-only property met on the prototype part-way",
         "function P(a, b) { this.car = a; this.cdr = b; }"
         "var out = [], seen = [];"
         "for (var i = 0; i < 10; i++) {"
         "  if (i == 2) Object.defineProperty(P.prototype, 'cdr', { set: function (v) { "
         "seen.push(v + ' on ' + show(this)); }, configurable: true });"
         "  if (i == 4) Object.defineProperty(P.prototype, 'cdr', { value: 'ro', writable: false, "
         "configurable: true });"
         "  if (i == 6) { delete P.prototype.cdr; Object.defineProperty(P.prototype, 'car', { get: "
         "function () { return 'got'; }, configurable: true }); }"
         "  if (i == 8) delete P.prototype.car;"
         "  var p = new P(i, i * 10); out.push(show(p) + '/' + p.car + '/' + p.cdr); }"
         "out.join(' ') + ' | ' + seen.join(' ')",
         "'car=0,cdr=0/0/0 car=1,cdr=10/1/10 car=2/2/undefined car=3/3/undefined car=4/4/ro "
         "car=5/5/ro cdr=60/got/60 cdr=70/got/70 car=8,cdr=80/8/80 car=9,cdr=90/9/90 | 20 on car=2 "
         "30 on car=3'"},
        {"a strict constructor meets a read-only property",
         "function T(a, b) { 'use strict'; this.a = a; this.b = b; }"
         "var out = [];"
         "for (var i = 0; i < 6; i++) {"
         "  if (i == 2) Object.defineProperty(T.prototype, 'b', { value: 0, writable: false, "
         "configurable: true });"
         "  if (i == 4) delete T.prototype.b;"
         "  try { out.push(show(new T(i, -i))); } catch (e) { out.push(e.constructor.name); } }"
         "out.join(' ')",
         "'a=0,b=0 a=1,b=-1 TypeError TypeError a=4,b=-4 a=5,b=-5'"},
        {"the prototype replaced, turned primitive and shared",
         "function P(a) { this.v = a; } function R(a) { this.v = a; } R.prototype = P.prototype;"
         "var out = [];"
         "for (var i = 0; i < 8; i++) {"
         "  if (i == 3) P.prototype = { k: 'new' };"
         "  if (i == 5) P.prototype = 5;"
         "  if (i == 7) P.prototype = R.prototype;"
         "  var p = new P(i), r = new R(-i);"
         "  out.push(show(p) + p.k + (Object.getPrototypeOf(p) === Object.prototype) + (p "
         "instanceof R) + show(r)); }"
         "out.join(' ')",
         "'v=0undefinedfalsetruev=0 v=1undefinedfalsetruev=-1 v=2undefinedfalsetruev=-2 "
         "v=3newfalsefalsev=-3 v=4newfalsefalsev=-4 v=5undefinedtruefalsev=-5 "
         "v=6undefinedtruefalsev=-6 v=7undefinedfalsetruev=-7'"},
        {"calls without new, as methods and through call",
         "function P(a, b) { this.car = a; this.cdr = b; }"
         "var out = [], o = Object.create({ init: P }), m = {};"
         "for (var i = 0; i < 4; i++) { out.push(show(new P(i, i))); o.init(i, 'm'); P.call(m, "
         "'c', i); out.push(show(o), show(m)); }"
         "P('g', 'h'); out.push(car + cdr); out.join(' ')",
         "'car=0,cdr=0 car=0,cdr=m car=c,cdr=0 car=1,cdr=1 car=1,cdr=m car=c,cdr=1 car=2,cdr=2 "
         "car=2,cdr=m car=c,cdr=2 car=3,cdr=3 car=3,cdr=m car=c,cdr=3 gh'"},
        {"sixteen stores and seventeen",
         "var body = ''; for (var j = 0; j < 16; j++) body += 'this.k' + j + ' = a' + (j % 4) + "
         "';';"
         "var M16 = new Function('a0', 'a1', 'a2', 'a3', body);"
         "var M17 = new Function('a0', 'a1', 'a2', 'a3', body + 'this.k16 = a3;');"
         "var out = []; for (var i = 0; i < 3; i++) out.push(show(new M16(i, 'b', 'c')), "
         "Object.keys(new M17(1, 2, 3, i)).length + new M17(1, 2, 3, i).k16);"
         "out.join(' ')",
         "'k0=0,k1=b,k2=c,k3=undefined,k4=0,k5=b,k6=c,k7=undefined,k8=0,k9=b,k10=c,k11=undefined,"
         "k12=0,k13=b,k14=c,k15=undefined 17 "
         "k0=1,k1=b,k2=c,k3=undefined,k4=1,k5=b,k6=c,k7=undefined,k8=1,k9=b,k10=c,k11=undefined,"
         "k12=1,k13=b,k14=c,k15=undefined 18 "
         "k0=2,k1=b,k2=c,k3=undefined,k4=2,k5=b,k6=c,k7=undefined,k8=2,k9=b,k10=c,k11=undefined,"
         "k12=2,k13=b,k14=c,k15=undefined 19'"},
        {"subclasses and another new.target",
         "function P(a, b) { this.car = a; this.cdr = b; }"
         "class D extends P { constructor(a) { super(a, 'd'); this.e = 1; } }"
         "function N() {} N.prototype.n = 'n';"
         "var out = []; for (var i = 0; i < 4; i++) { var r = Reflect.construct(P, [i, 2], N); "
         "out.push(show(new D(i)), show(r) + r.n, new D(i) instanceof P, new P(i, 0) instanceof "
         "P); }"
         "out.join(' ')",
         "'car=0,cdr=d,e=1 car=0,cdr=2n true true car=1,cdr=d,e=1 car=1,cdr=2n true true "
         "car=2,cdr=d,e=1 car=2,cdr=2n true true car=3,cdr=d,e=1 car=3,cdr=2n true true'"},
        {"a forwarding constructor's initializer",
         "var Class = { create: function () { return function () { "
         "this.initialize.apply(this, arguments); }; } };"
         "var R = Class.create(); R.prototype = { initialize: function (pos, dir) { "
         "this.position = pos; this.direction = dir; } };"
         "var out = [], seen = [];"
         "for (var i = 0; i < 8; i++) {"
         "  if (i == 3) Object.defineProperty(R.prototype, 'direction', { set: function (v) { "
         "seen.push(v + ' on ' + show(this)); }, configurable: true });"
         "  if (i == 5) delete R.prototype.direction;"
         "  if (i == 6) R.prototype.initialize = function (pos) { this.only = pos; };"
         "  var r = new R(i, -i); out.push(show(r) + (r instanceof R)); }"
         "out.join(' ') + ' | ' + seen.join(' ')",
         "'position=0,direction=0true position=1,direction=-1true position=2,direction=-2true "
         "position=3true position=4true position=5,direction=-5true only=6true only=7true | -3 on "
         "position=3 -4 on position=4'"},
        {"the context limit holds for a construct",
         "function P(a) { this.v = a; }"
         "function deep(n) { try { return deep(n + 1); } catch (e) { try { return 'made ' + new "
         "P(n).v; } catch (inner) { return inner.constructor.name; } } }"
         "show(new P(1)) + ' ' + show(new P(2)) + ' ' + deep(0)",
         "'v=1 v=2 RangeError'"},
    };
    for (bool collecting : {false, true}) {
        for (bool frames : {false, true}) {
            for (const test_engine::NamedCase& c : kCases) {
                Engine engine;
                std::string source = std::string(kShowKeys) + c.source;
                if (frames) source = with_constructor_frames(source);
                EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source),
                          c.expected)
                    << c.name << (frames ? " (with frames)" : "")
                    << (collecting ? " (collecting)" : "");
                EXPECT_EQ(vm_pools(engine.agent).frames_in_use, 0u) << c.name;
            }
        }
    }
}

// The Stores form is noted for the code the compiler makes of a body of
// stores of parameters into the this value, and for no other body: with
// another statement first, storing a constant, or returning the object.
// Without the form every construct enters the constructor's frame, which
// gives the same answers, so only the memo shows it.
TEST(LeafConstructsTest, TheStoresFormIsNotedForCompiledStoresOfParameters) {
    struct Case {
        const char* constructor;
        bool stores;
    };
    const Case cases[] = {
        {"function P(a, b) { this.car = a; this.cdr = b; }", true},
        {"function P(a, b) { 'use strict'; this.cdr = b; this.car = b; this.car = a; }", true},
        {"function P(a, b) { let unused; this.car = a; this.cdr = b; }", false},
        {"function P(a, b) { this.car = a; this.cdr = 1; }", false},
        {"function P(a, b) { this.car = a; return this; }", false},
    };
    for (const Case& c : cases) {
        Engine engine;
        ASSERT_EQ(engine.run(std::string(c.constructor) +
                             "var o; for (var i = 0; i < 4; i++) o = new P(i, -i); o.car"),
                  "3")
            << c.constructor;
        const std::optional<PropertyDescriptor> d = engine.global_property("P");
        ASSERT_TRUE(d && d->value.tag() == Tag::ECMAScriptFunction) << c.constructor;
        const uint32_t function = d->value.heap_index();
        const ScriptCallMemo& memo =
            vm_pools(engine.agent).script_calls[function % kScriptCallMemos];
        ASSERT_EQ(memo.function, function) << c.constructor;
        EXPECT_EQ(memo.leaf.form == LeafForm::Stores, c.stores) << c.constructor;
    }
}

// A construct uses up the constructor's code length of the work bound
// whether it answers without a frame or runs the constructor's
// instructions. With one prototype every construct after the first
// answers without a frame; with two in turn every one runs the
// constructor, whose stores find the memos taken for the other
// prototype's objects. The same loop over either polls as often and
// leaves the same budget, also where a construct comes with less budget
// left than the constructor's code takes.
TEST(LeafConstructsTest, AConstructUsesUpTheConstructorsWorkBoundEitherWay) {
    auto used = [](bool two_prototypes) {
        Engine engine;
        engine.run(std::string("function P(a, b) { this.car = a; this.cdr = b; }"
                               "var pa = P.prototype, pb = ") +
                   (two_prototypes ? "{};" : "pa;"));
        return engine.run_counting_work(
            "var s = 0;"
            "for (var r = 0; r < 600; r++) {"
            "  P.prototype = r % 2 ? pb : pa; s += new P(r, 1).car; }"
            "s");
    };
    const Engine::WorkUsed one_prototype = used(false), two_prototypes = used(true);
    EXPECT_EQ(one_prototype.completion, "179700");
    EXPECT_EQ(two_prototypes.completion, "179700");
    EXPECT_GT(one_prototype.polls, 10u);
    EXPECT_EQ(one_prototype.polls, two_prototypes.polls);
    EXPECT_EQ(one_prototype.budget, two_prototypes.budget);
}

}  // namespace
}  // namespace korva::script
