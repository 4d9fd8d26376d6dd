// Objects made by `new`: once the first object of a prototype has ended
// with its keys, later ones start with storage for that many, and the
// constructor's additions are written in place. Whatever a constructor does
// (keys added on a condition or deleted, a prototype changed before or
// after, subclasses, a new.target of another function, an object returned
// in place of this) reads as it would without that storage, across
// collections too, and the storage's unused slots are charged.
#include <gtest/gtest.h>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva::testing_script {
namespace {

constexpr std::string_view kConstructedObjectsMakers =
    "function P(x, y) { this.x = x; this.y = y; this.z = x + y; }"
    "function Q(c) { this.a = 1; if (c) { this.b = 2; this.c = 3; this.d = 4; this.e = 5; } }"
    "function show(o) { return JSON.stringify(o) + '/' + Object.keys(o).join(); }"
    "function many(n) { var o = []; for (var i = 0; i < 4; i++) o.push(new P(i, n)); return o; }";

constexpr Case kConstructedObjectsCases[] = {
    // Key order and values of a warm constructor.
    {"many(1).map(show).join(' ')", R"({"x":0,"y":1,"z":1}/x,y,z {"x":1,"y":1,"z":2}/x,y,z )"
                                    R"({"x":2,"y":1,"z":3}/x,y,z {"x":3,"y":1,"z":4}/x,y,z)"},
    // Keys added on a condition: fewer or more than the first object had.
    {"[new Q(false), new Q(true), new Q(false), new Q(true)].map(show).join(' ')",
     R"({"a":1}/a {"a":1,"b":2,"c":3,"d":4,"e":5}/a,b,c,d,e {"a":1}/a {"a":1,"b":2,"c":3,"d":4,"e":5}/a,b,c,d,e)"},
    {"[new Q(true), new Q(false), new Q(true)].map(show).join(' ')",
     R"({"a":1,"b":2,"c":3,"d":4,"e":5}/a,b,c,d,e {"a":1}/a {"a":1,"b":2,"c":3,"d":4,"e":5}/a,b,c,d,e)"},
    // More keys later than the storage holds, and keys added after.
    {"function G(n) { for (var i = 0; i < n; i++) this['k' + i] = i; }"
     " new G(2); var g = new G(11); g.more = 1; Object.keys(g).length + ',' + g.k10 + ',' + "
     "show(new G(3))",
     R"(12,10,{"k0":0,"k1":1,"k2":2}/k0,k1,k2)"},
    // Deleting keys of presized objects, then adding again.
    {"many(1); var p = new P(1, 2); delete p.y; p.w = 7; var q = new P(3, 4); delete q.x; delete "
     "q.z;"
     " show(p) + ' ' + show(q) + ' ' + show(new P(5, 6))",
     R"({"x":1,"z":3,"w":7}/x,z,w {"y":4}/y {"x":5,"y":6,"z":11}/x,y,z)"},
    {"new Q(true); var q = new Q(true); delete q.a; delete q.c; q.f = 6; show(q) + ' ' + ('a' in "
     "q)",
     R"({"b":2,"d":4,"e":5,"f":6}/b,d,e,f false)"},
    // The prototype changed after construction, with room to spare and without.
    {"new Q(true); var q = new Q(false); Object.setPrototypeOf(q, {w: 9}); q.k = 1; q.m = 2;"
     " var p = many(1)[0]; Object.setPrototypeOf(p, {v: 8}); p.k = 1;"
     " show(q) + q.w + ' ' + show(p) + p.v + ' ' + show(new Q(false)) + (new Q(false).w)",
     R"({"a":1,"k":1,"m":2}/a,k,m9 {"x":0,"y":1,"z":1,"k":1}/x,y,z,k8 {"a":1}/aundefined)"},
    // The constructor's "prototype" replaced between constructs.
    {"many(1); P.prototype = {sum: function () { return this.x + this.y + this.z; }};"
     " var p = new P(1, 2); show(p) + p.sum() + (many(2)[1].sum()) + (p instanceof P)",
     R"({"x":1,"y":2,"z":3}/x,y,z66true)"},
    // Constructors whose backing objects differ in shape, taking turns, and
    // a "prototype" that is no object.
    {"function F1() { this.a = 1; } function F2() { this.b = 2; } F2.extra = 1; var r = [];"
     " for (var i = 0; i < 3; i++) r.push(Object.getPrototypeOf(new F1()) === F1.prototype,"
     " Object.getPrototypeOf(new F2()) === F2.prototype, Object.getPrototypeOf(new P(1, 2)) === "
     "P.prototype);"
     " F1.prototype = 3; r.push(Object.getPrototypeOf(new F1()) === Object.prototype); "
     "F2.prototype = F1;"
     " r.push(Object.getPrototypeOf(new F2()) === F1); r.every(function (x) { return x; }) + ',' + "
     "r.length",
     "true,11"},
    // "prototype" turned primitive and back, made read-only, kept through a
    // refused delete and a refused accessor, between warm constructs.
    {"function H() { this.a = 1; } var seen = [], o1 = {}, o2 = {}; var proto = function (x) {"
     " return x === Object.prototype ? 'O' : x === o1 ? '1' : x === o2 ? '2' : x === H.prototype ? "
     "'H' : '?'; };"
     " for (var i = 0; i < 2; i++) seen.push(proto(Object.getPrototypeOf(new H())));"
     " H.prototype = 'text'; seen.push(proto(Object.getPrototypeOf(new H()))); H.prototype = o1;"
     " seen.push(proto(Object.getPrototypeOf(new H()))); H.prototype = undefined;"
     " seen.push(proto(Object.getPrototypeOf(new H()))); H.prototype = o2;"
     " Object.defineProperty(H, 'prototype', {writable: false}); H.prototype = o1;"
     " seen.push(proto(Object.getPrototypeOf(new H())), delete H.prototype);"
     " try { Object.defineProperty(H, 'prototype', {get: function () { return o1; }}); } catch (e) "
     "{ seen.push(e.name); }"
     " seen.push(proto(Object.getPrototypeOf(new H()))); seen.join()",
     "H,H,O,1,O,2,false,TypeError,2"},
    // A constructor whose "prototype" takes turns between two objects, and
    // two constructors sharing one prototype, made warm in a loop.
    {"function A1() { this.a = 1; } var pa = {k: 'a'}, pb = {k: 'b'}, out = '';"
     " for (var i = 0; i < 6; i++) { A1.prototype = (i & 1) ? pb : pa; var o = new A1();"
     " out += o.k + (Object.getPrototypeOf(o) === ((i & 1) ? pb : pa) ? '' : '!'); }"
     " function B1() { this.b = 1; } function B2() { this.b = 2; } B2.prototype = B1.prototype;"
     " B1.prototype.m = function () { return this.b; }; var ms = [];"
     " for (var j = 0; j < 3; j++) ms.push(new B1().m(), new B2().m(), new B2() instanceof B1);"
     " out + ' ' + ms.join()",
     "ababab 1,2,true,1,2,true,1,2,true"},
    // Constructors that take their arguments as a whole or through
    // defaults (the general entry), their "prototype" replaced, turned
    // primitive and taking turns between warm constructs.
    {"function K() { this.init.apply(this, arguments); }"
     " K.prototype = {init: function (a, b) { this.a = a; this.b = b; }};"
     " var r = []; for (var i = 0; i < 3; i++) r.push(show(new K(i, 2)));"
     " var old = K.prototype; K.prototype = {init: function (a) { this.c = a; }};"
     " r.push(show(new K(5)), Object.getPrototypeOf(new K(1)) === old, new K(1) instanceof K);"
     " K.prototype = 7; try { new K(1); } catch (e) { r.push(e.name); }"
     " function Dp(a = 1, b = a + 1) { this.a = a; this.b = b; } var pa = {k: 'a'}, pb = {k: 'b'};"
     " for (var j = 0; j < 4; j++) { Dp.prototype = (j & 1) ? pb : pa; var d = new Dp(j);"
     " r.push(d.k + d.a + d.b); } r.join(' ')",
     R"({"a":0,"b":2}/a,b {"a":1,"b":2}/a,b {"a":2,"b":2}/a,b {"c":5}/c false true TypeError a01 b12 a23 b34)"},
    // Bound constructors, as the function constructed and as new.target.
    {"many(1); var B1 = P.bind(null, 7); var b = new B1(8); var b2 = new B1(9);"
     " var r = Reflect.construct(P, [1, 2], B1); var Nt = function () {}.bind(); "
     " var u = Reflect.construct(P, [3, 4], Nt);"
     " show(b) + show(b2) + (b instanceof P) + (Object.getPrototypeOf(r) === P.prototype) +"
     " (Object.getPrototypeOf(u) === Object.prototype) + show(u)",
     R"({"x":7,"y":8,"z":15}/x,y,z{"x":7,"y":9,"z":16}/x,y,ztruefalsetrue{"x":3,"y":4,"z":7}/x,y,z)"},
    // Subclasses: keys from the base constructor and from the derived one.
    {"class A { constructor(v) { this.v = v; this.u = 1; } }"
     " class B extends A { constructor(v) { super(v); this.w = 2; } }"
     " class C extends B { constructor() { super(0); this.t = 3; } }"
     " var out = []; for (var i = 0; i < 3; i++) out.push(show(new B(i)), show(new C()), show(new "
     "A(i)));"
     " out.join(' ') + (new C() instanceof A)",
     R"({"v":0,"u":1,"w":2}/v,u,w {"v":0,"u":1,"w":2,"t":3}/v,u,w,t {"v":0,"u":1}/v,u )"
     R"({"v":1,"u":1,"w":2}/v,u,w {"v":0,"u":1,"w":2,"t":3}/v,u,w,t {"v":1,"u":1}/v,u )"
     R"({"v":2,"u":1,"w":2}/v,u,w {"v":0,"u":1,"w":2,"t":3}/v,u,w,t {"v":2,"u":1}/v,utrue)"},
    // A new.target of another function: that function's prototype.
    {"many(1); new Q(true); var r = Reflect.construct(P, [1, 2], Q); var s = Reflect.construct(Q, "
     "[true], P);"
     " show(r) + (Object.getPrototypeOf(r) === Q.prototype) + ' ' + show(s) + (s instanceof P)",
     R"({"x":1,"y":2,"z":3}/x,y,ztrue {"a":1,"b":2,"c":3,"d":4,"e":5}/a,b,c,d,etrue)"},
    // An object returned in place of this; a primitive returned is ignored.
    {"function R(k) { this.x = 1; this.y = 2; if (k) return {z: 3}; return 5; }"
     " [new R(0), new R(1), new R(0), new R(1)].map(show).join(' ')",
     R"({"x":1,"y":2}/x,y {"z":3}/z {"x":1,"y":2}/x,y {"z":3}/z)"},
    // Attributes other than the default, and non-extensible objects.
    {"function D(f) { this.a = 1; Object.defineProperty(this, 'h', {value: 2, enumerable: false}); "
     "this.b = 3;"
     " if (f) Object.freeze(this); }"
     " new D(false); var d = new D(false), e = new D(true); d.h = 9; e.a = 9; e.c = 1; d.c = 4;"
     " show(d) + d.h + ' ' + show(e) + Object.isFrozen(e) + Object.getOwnPropertyNames(d).join()",
     R"({"a":1,"b":3,"c":4}/a,b,c2 {"a":1,"b":3}/a,btruea,h,b,c)"},
    {"function N() { this.a = 1; Object.preventExtensions(this); this.b = 2; }"
     " new N(); var n = new N(); show(n) + Object.isExtensible(n)",
     R"({"a":1}/afalse)"},
    // A strict constructor adding to a frozen this throws.
    {"function S() { 'use strict'; this.a = 1; Object.freeze(this); this.b = 2; }"
     " try { new S(); } catch (e) {} try { new S(); 'none' } catch (e) { e.constructor.name }",
     "TypeError"},
    // Copies and enumerations of constructed objects.
    {"many(1); var p = new P(1, 2); var c = Object.assign({}, p), s = {...p}, t = "
     "Object.assign(new Q(false), p);"
     " var keys = []; for (var k in p) keys.push(k); show(c) + ' ' + show(s) + ' ' + show(t) + ' ' "
     "+ keys.join()",
     R"({"x":1,"y":2,"z":3}/x,y,z {"x":1,"y":2,"z":3}/x,y,z {"a":1,"x":1,"y":2,"z":3}/a,x,y,z x,y,z)"},
    // Many keys, past what is presized.
    {"function W() { for (var i = 0; i < 70; i++) this['w' + i] = i; }"
     " new W(); var w = new W(); Object.keys(w).length + ',' + w.w69 + ',' + Object.keys(w)[69]",
     "70,69,w69"},
    // Objects that gain their keys after the constructor returns, past its
    // storage, until later ones are made with room for them; objects of the
    // first storage and of the larger one side by side.
    {"function I() { this.c = 0; } var made = [];"
     " for (var i = 0; i < 60; i++) { var o = new I(); o.s = i; o.h = i & 1; if (i & 1) {"
     " o.d = i * 2; o.p = 'p' + i; } made.push(o); }"
     " made[3].q = 1; delete made[41].s; made[41].s = 'back';"
     " [0, 1, 3, 40, 41, 59].map(function (k) { return show(made[k]); }).join(' ')",
     R"({"c":0,"s":0,"h":0}/c,s,h {"c":0,"s":1,"h":1,"d":2,"p":"p1"}/c,s,h,d,p )"
     R"({"c":0,"s":3,"h":1,"d":6,"p":"p3","q":1}/c,s,h,d,p,q {"c":0,"s":40,"h":0}/c,s,h )"
     R"({"c":0,"h":1,"d":82,"p":"p41","s":"back"}/c,h,d,p,s )"
     R"({"c":0,"s":59,"h":1,"d":118,"p":"p59"}/c,s,h,d,p)"},
    // Classes compiled to functions: the object returned is this, made by
    // the base's call; another object returned instead of this.
    {"function EB(p) { this.p = p; this.q = p + 1; }"
     " function ED(p, k) { var _this = EB.call(this, p) || this; _this.k = k;"
     " if (k > 1) { _this.x = k * 2; _this.y = 'y'; } return _this; }"
     " function ER(o) { this.a = 1; if (o) return o; } var other = {z: 1};"
     " [new ED(1, 1), new ED(2, 5), new ED(3, 0), new ED(4, 2)].map(show).join(' ') + ' ' +"
     " show(new ER(other)) + (new ER(other) === other) + show(new ER()) + (new ER() instanceof ER)",
     R"({"p":1,"q":2,"k":1}/p,q,k {"p":2,"q":3,"k":5,"x":10,"y":"y"}/p,q,k,x,y )"
     R"({"p":3,"q":4,"k":0}/p,q,k {"p":4,"q":5,"k":2,"x":4,"y":"y"}/p,q,k,x,y )"
     R"({"z":1}/ztrue{"a":1}/atrue)"},
    // Constructors whose objects are noted at no construct's end, past the
    // count that notes the last one made: `return _this`, and no keys
    // until the caller adds them. The objects noted were changed first:
    // a key deleted, their prototype swapped, made non-extensible.
    {"function TB(p) { this.p = p; this.q = p + 1; }"
     " function TD(p, k) { var _this = TB.call(this, p) || this; _this.k = k;"
     " if (k & 1) _this.x = k * 2; return _this; }"
     " function L() {} var r = [], s = [];"
     " for (var i = 0; i < 40; i++) { var t = new TD(i, i); if (i == 15) delete t.q;"
     " if (i == 31) Object.setPrototypeOf(t, {w: 'w'}); r.push(t);"
     " var l = new L(); if (i & 2) l.b = i; l.a = i; if (i == 15) Object.preventExtensions(l);"
     " l.c = 'c'; s.push(l); }"
     " [0, 15, 16, 31, 32, 39].map(function (k) { return show(r[k]) + r[k].w + ' ' +"
     " show(s[k]) + Object.isExtensible(s[k]); }).join(' ')",
     R"({"p":0,"q":1,"k":0}/p,q,kundefined {"a":0,"c":"c"}/a,ctrue )"
     R"({"p":15,"k":15,"x":30}/p,k,xundefined {"b":15,"a":15}/b,afalse )"
     R"({"p":16,"q":17,"k":16}/p,q,kundefined {"a":16,"c":"c"}/a,ctrue )"
     R"({"p":31,"q":32,"k":31,"x":62}/p,q,k,xw {"b":31,"a":31,"c":"c"}/b,a,ctrue )"
     R"({"p":32,"q":33,"k":32}/p,q,kundefined {"a":32,"c":"c"}/a,ctrue )"
     R"({"p":39,"q":40,"k":39,"x":78}/p,q,k,xundefined {"b":39,"a":39,"c":"c"}/b,a,ctrue)"},
    // Recursive constructors: objects made while another is half made.
    {"function T(d) { this.left = d ? new T(d - 1) : null; this.right = d ? new T(d - 1) : null; "
     "this.d = d; }"
     " function count(t) { return t ? 1 + count(t.left) + count(t.right) : 0; }"
     " var t = new T(6); count(t) + ',' + Object.keys(t.left.right).join() + ',' + t.left.left.d",
     "127,left,right,d,4"},
};

TEST_F(ScriptFixture, ConstructedObjectsReadAsTheirConstructorsMadeThem) {
    for (const Case& c : kConstructedObjectsCases)
        EXPECT_EQ(eval(std::string(kConstructedObjectsMakers) + std::string(c.source)), c.expected)
            << c.source;
}

TEST_F(ScriptFixture, ConstructedObjectsReadAsTheirConstructorsMadeThemAcrossCollections) {
    collect_at_every_safepoint();
    for (const Case& c : kConstructedObjectsCases)
        EXPECT_EQ(eval(std::string(kConstructedObjectsMakers) + std::string(c.source)), c.expected)
            << c.source;
    EXPECT_GT(agent.collection_counter, 100u) << "the collections ran";
}

// The storage of an object made after the first: of the class the first
// one's keys needed, with every key in it; a key past it grows the storage.
TEST_F(ScriptFixture, ConstructedObjectsStartWithTheStorageTheFirstOneNeeded) {
    auto shape_of = [&](std::string_view source) {
        const Value v = run(source).value;
        EXPECT_EQ(v.tag(), Tag::Object) << source;
        return agent.heap.shapes[agent.heap.objects[OrdinaryObjectIndex{v.heap_index()}].shape];
    };
    const std::string makers(kConstructedObjectsMakers);
    const ObjectShapeRecord first = shape_of(makers + "new Q(true)");
    EXPECT_EQ(first.values_class, ElementArrayKey::E3);
    const ObjectShapeRecord small = shape_of("new Q(false)");
    EXPECT_EQ(small.key_count, 1u);
    EXPECT_EQ(small.values_class, ElementArrayKey::E3) << "made with room for five keys";
    const ObjectShapeRecord grown =
        shape_of("var g = new Q(true); for (var i = 0; i < 4; i++) g['m' + i] = i; g");
    EXPECT_EQ(grown.key_count, 9u);
    EXPECT_EQ(grown.values_class, ElementArrayKey::E4);
    // The first object moves onto the chain the later ones take: all share
    // one shape.
    EXPECT_EQ(eval("var f1 = new P(1, 2), f2 = new P(3, 4), f3 = new P(5, 6); 'made'"), "made");
    auto shape_value = [&](std::string_view name) {
        return agent.heap.objects[OrdinaryObjectIndex{run(name).value.heap_index()}].shape;
    };
    EXPECT_EQ(shape_value("f1"), shape_value("f2"));
    EXPECT_EQ(shape_value("f2"), shape_value("f3"));
    EXPECT_EQ(eval("show(f1) + show(f3)"),
              R"({"x":1,"y":2,"z":3}/x,y,z{"x":5,"y":6,"z":11}/x,y,z)");
    // Made other ways, objects of the prototype keep the storage they need.
    const ObjectShapeRecord created = shape_of("var o = Object.create(Q.prototype); o.a = 1; o");
    EXPECT_EQ(created.values_class, ElementArrayKey::E1);
}

// Objects of a constructor that outgrow the storage the first one needed,
// time and again, make later ones start in the class they grew to, one
// class at a time and at most twice the first one's slots; a few that
// outgrow it change nothing.
TEST_F(ScriptFixture, ConstructedObjectsThatOutgrowTheirStorageWidenLaterOnes) {
    // The class of an object made after `fill`, by a construct that made
    // objects before.
    auto class_after = [&](std::string_view fill) {
        EXPECT_EQ(eval(std::string(fill) + "; 'filled'"), "filled") << fill;
        const Value v = run("new J()").value;
        EXPECT_EQ(v.tag(), Tag::Object) << fill;
        return agent.heap.shapes[agent.heap.objects[OrdinaryObjectIndex{v.heap_index()}].shape]
            .values_class;
    };
    ASSERT_EQ(eval(std::string(kConstructedObjectsMakers) +
                   "function J() { this.a = 1; }"
                   " function grow(o, n) { for (var i = 0; i < n; i++) o['k' + i] = i; return o; }"
                   " function fill(n, keys) { for (var i = 0; i < n; i++) grow(new J(), keys); }"
                   " new J(); 'ready'"),
              "ready");
    EXPECT_EQ(class_after("new J()"), ElementArrayKey::E1);
    EXPECT_EQ(class_after("fill(15, 2)"), ElementArrayKey::E1) << "outgrown 15 times";
    EXPECT_EQ(class_after("fill(1, 2)"), ElementArrayKey::E2);
    EXPECT_EQ(class_after("fill(40, 9)"), ElementArrayKey::E2) << "at most twice the slots";
    EXPECT_EQ(eval("show(grow(new J(), 9))"),
              R"({"a":1,"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8})"
              "/a,k0,k1,k2,k3,k4,k5,k6,k7,k8");
}

// The class of the storage of an object that one key fills, made by `new`
// after `fill`: a presized one has the class of the keys the prototype's
// objects were found to end their construct with.
class PresizedStorageTest : public ScriptFixture {
  protected:
    ElementArrayKey class_after(std::string_view fill, std::string_view made) {
        EXPECT_EQ(eval(std::string(fill) + "; 'filled'"), "filled") << fill;
        const Value v = run(made).value;
        EXPECT_EQ(v.tag(), Tag::Object) << made;
        return agent.heap.shapes[agent.heap.objects[OrdinaryObjectIndex{v.heap_index()}].shape]
            .values_class;
    }
};

// A constructor whose first object ended with fewer keys than the later
// ones (a first construct of another kind) makes them, once many have
// outgrown the storage within their construct, with room for the keys the
// last one ended with; a few change nothing. The widening of the class by
// objects that outgrow it comes first.
TEST_F(PresizedStorageTest, ConstructsThatEndPastTheirStorageRemakeItForTheirKeys) {
    ASSERT_EQ(eval(std::string(kConstructedObjectsMakers) +
                   "function K(n) { for (var i = 0; i < n; i++) this['k' + i] = i; }"
                   " function fill(m, n) { for (var i = 0; i < m; i++) new K(n); } new K(1);"
                   " 'ready'"),
              "ready");
    EXPECT_EQ(class_after("fill(15, 7)", "new K(1)"), ElementArrayKey::E1);
    EXPECT_EQ(class_after("fill(1, 7)", "new K(1)"), ElementArrayKey::E2) << "widened";
    EXPECT_EQ(class_after("fill(15, 7)", "new K(1)"), ElementArrayKey::E2) << "15 longer";
    EXPECT_EQ(class_after("fill(1, 7)", "new K(1)"), ElementArrayKey::E3) << "room for seven";
    EXPECT_EQ(class_after("fill(40, 2)", "new K(1)"), ElementArrayKey::E3)
        << "shorter ones change nothing";
    EXPECT_EQ(eval("show(new K(7)) + show(new K(2)) + show(new K(9))"),
              R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6}/k0,k1,k2,k3,k4,k5,k6)"
              R"({"k0":0,"k1":1}/k0,k1)"
              R"({"k0":0,"k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8})"
              "/k0,k1,k2,k3,k4,k5,k6,k7,k8");
}

// The objects of a constructor that notes none at its construct's end, as
// many as `fill` makes of a fresh one: after as many as the count that
// notes the last one made, the next (made by `probe`) is presized for the
// keys that one had; one fewer changes nothing.
TEST_F(PresizedStorageTest, ConstructsNotedAtNoEndPresizeTheObjectsAfterTheCount) {
    struct NoEndCase {
        const char* fill;
        const char* probe;
        ElementArrayKey expected;
    };
    const NoEndCase cases[] = {
        // `return _this` with five keys, and with one for the probe.
        {"fresh(); fill(16, C, 1)", "new C(0)", ElementArrayKey::E3},
        {"fresh(); fill(15, C, 1)", "new C(0)", ElementArrayKey::E1},
        // No keys until the caller adds three.
        {"fresh(); fill(16, E, 3)", "new E()", ElementArrayKey::E2},
        {"fresh(); fill(15, E, 3)", "new E()", ElementArrayKey::Empty},
        // Objects that never take a key stay as they are.
        {"fresh(); fill(40, E, 0)", "new E()", ElementArrayKey::Empty},
    };
    ASSERT_EQ(
        eval(std::string(kConstructedObjectsMakers) +
             "var C, E;"
             " function fresh() { C = function (k) { var _this = this; _this.a = 1;"
             " if (k) { _this.b = 2; _this.c = 3; _this.d = 4; _this.e = 5; } return _this; };"
             " E = function () {}; }"
             " function fill(n, F, keys) { for (var i = 0; i < n; i++) { var o ="
             " new F(1); for (var k = 0; k < keys; k++) o['k' + k] = k; } }"
             " 'ready'"),
        "ready");
    for (const NoEndCase& c : cases) EXPECT_EQ(class_after(c.fill, c.probe), c.expected) << c.fill;
    EXPECT_EQ(eval("fresh(); fill(20, C, 1); show(new C(1)) + show(new C(0))"),
              R"({"a":1,"b":2,"c":3,"d":4,"e":5}/a,b,c,d,e{"a":1}/a)");
}

// Unused slots are charged as the storage is made: a thousand objects of
// one key, made with room for five, are charged their eight slots each;
// with constructors of two prototypes taking turns, each object is charged
// its own storage whole (P's three keys in four slots, Q's one in eight).
TEST_F(ScriptFixture, ConstructedObjectsAreChargedTheirWholeStorage) {
    struct ChargeCase {
        const char* warm;
        const char* loop;
        uint64_t slots;    // the slots charged for each round of the loop
        uint64_t objects;  // the object records made in each round
    };
    const ChargeCase cases[] = {
        {"new Q(true); new Q(false); 'ready'",
         "for (var i = 0; i < 1000; i++) new Q(false); 'done'", 8, 1},
        {"new Q(true); new Q(false); new P(1, 2); new P(1, 2); 'ready'",
         "for (var i = 0; i < 1000; i++) { new P(i, 1); new Q(false); } 'done'", 4 + 8, 2},
    };
    for (const ChargeCase& c : cases) {
        ASSERT_EQ(eval(std::string(kConstructedObjectsMakers) + c.warm), "ready");
        const uint64_t collections = agent.collection_counter;
        const uint64_t before = agent.allocated_since_collection;
        ASSERT_EQ(eval(c.loop), "done");
        ASSERT_EQ(agent.collection_counter, collections) << "no collection may reset the count";
        const uint64_t charged = agent.allocated_since_collection - before;
        const uint64_t whole =
            1000u * (c.slots * kPropertyValueBytes + c.objects * kObjectRecordBytes);
        EXPECT_GE(charged, whole) << c.loop;
        EXPECT_LT(charged, whole + 4000u) << c.loop;
    }
}

}  // namespace
}  // namespace korva::testing_script
