// A construct of a constructor whose whole code stores parameters into its
// this value (`function P(a, b) { this.car = a; this.cdr = b; }`, also
// with `(a ? a : K)` for a value and `if (!a) a = K;` ahead), or of a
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

// Object.keys lists own enumerable string keys in the order they were added, so the text shows
// both which stores reached the object and in what order, and leaves out whatever the prototype
// holds. Values go through string concatenation: -0 shows as 0, an empty array as nothing, and 2n
// as 2. A case that must tell such values apart has to look at them in another way, and a Symbol
// value would throw here.
constexpr const char* kShowKeys =
    "function show(o) { return Object.keys(o).map(function (k) { return k + '=' + o[k]; "
    "}).join(','); }";

// The source with every body that begins `{ this.` or `{ if (!` given a
// first statement.
std::string with_constructor_frames(std::string source) {
    // Each opening gets its own pass over the whole text. The passes do not disturb each other:
    // what the first one writes begins with `{ let`, which the second does not look for, so no
    // body receives two declarations and the order of the list does not matter.
    for (const char* const begins : {"{ this.", "{ if (!"}) {
        // The match is purely textual, with exactly one space after the brace. A new case whose
        // constructor is meant to be changed by this function must open its body with these very
        // characters. Other functions that open this way are changed too, such as a setter written
        // `{ this.seen = v; }` or the forwarding body `{ this.initialize.apply(...)`, and the
        // added declaration leaves their results alone.
        const std::string from = begins;
        // substr(2) drops the brace and the space, which the new text supplies again. For `{
        // this.` the replacement is `{ let unused; this.`, 19 characters in place of 7. A `let`
        // without a use has no effect a script can observe, but it makes the body something other
        // than pure stores, and the table of forms further down expects LeafForm::None for just
        // such a body.
        const std::string to = "{ let unused; " + from.substr(2);
        // The search goes on behind the text just written, because the string has grown by 12
        // characters at that point. Going on from at + to.size() guarantees progress and never
        // looks at the inserted part again, so the loop ends once the last match is replaced.
        for (size_t at = source.find(from); at != std::string::npos;
             at = source.find(from, at + to.size()))
            source.replace(at, from.size(), to);
    }
    // The parameter was taken by value, so the caller's text stays as it was and only this copy
    // carries the extra statements. A text that has neither opening comes back unchanged.
    return source;
}

// The four runs of a case are not compared with each other but with one literal result written in
// the table. An error that the path without a frame and the path with one had in common would
// therefore still show, as would one that appears only while collecting.
TEST(LeafConstructsTest, ConstructsByStoresAnswerAsTheConstructorsCodeWould) {
    // A row holds a name, a script and the text of its completion value, in single quotes when
    // that is a string. Most loops first construct a few times undisturbed and then change
    // something. In the setter case, i == 2 puts a setter for cdr on the prototype: new P(2, 20)
    // keeps only car=2, p.cdr reads undefined as there is no getter, and seen gets `20 on car=2`,
    // which proves car was stored before the setter ran. From i == 4 the read-only cdr silently
    // drops the store, so p.cdr reads ro.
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
        {"stores of the leading parameters in order, with more, fewer and no arguments",
         "function T(a, b, c) { this.a = a; this.b = b; this.c = c; }"
         "function S(a, b, c) { this.a = a; this.c = c; }"
         "var out = []; for (var i = 0; i < 3; i++) out.push(show(new T(i, 'b', 'c')), show(new "
         "T(i, 1, 2, 3, 4)), show(new T(i, 'x')), show(new T()), show(new S(i, 'y', 'z')), "
         "show(new S(i)));"
         "out.join(' ')",
         "'a=0,b=b,c=c a=0,b=1,c=2 a=0,b=x,c=undefined a=undefined,b=undefined,c=undefined a=0,c=z "
         "a=0,c=undefined a=1,b=b,c=c a=1,b=1,c=2 a=1,b=x,c=undefined "
         "a=undefined,b=undefined,c=undefined a=1,c=z a=1,c=undefined a=2,b=b,c=c a=2,b=1,c=2 "
         "a=2,b=x,c=undefined a=undefined,b=undefined,c=undefined a=2,c=z a=2,c=undefined'"},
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
        {"chosen stores of values of every kind, missing and given",
         "function V(x, y, z) { this.x = (x ? x : 0); this.y = (y ? y : 'none'); this.z = (z ? z "
         ": 0.5); } var vals = [0, -0, '', 'a', NaN, null, undefined, 1.5, {}, false, true, 0n, "
         "2n, [], -1]; var out = []; for (var i = 0; i < vals.length; i++) { var a = vals[i]; "
         "out.push(show(new V(a, a, a)), show(new V(a)), show(new V())); } out.join(' ')",
         "'x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 "
         "x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=a,y=a,z=a "
         "x=a,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 "
         "x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 "
         "x=0,y=none,z=0.5 x=1.5,y=1.5,z=1.5 x=1.5,y=none,z=0.5 x=0,y=none,z=0.5 x=[object "
         "Object],y=[object Object],z=[object Object] x=[object Object],y=none,z=0.5 "
         "x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 "
         "x=true,y=true,z=true x=true,y=none,z=0.5 x=0,y=none,z=0.5 x=0,y=none,z=0.5 "
         "x=0,y=none,z=0.5 x=0,y=none,z=0.5 x=2,y=2,z=2 x=2,y=none,z=0.5 x=0,y=none,z=0.5 "
         "x=,y=,z= x=,y=none,z=0.5 x=0,y=none,z=0.5 x=-1,y=-1,z=-1 x=-1,y=none,z=0.5 "
         "x=0,y=none,z=0.5'"},
        {"chosen and replaced values of doubles computed as the script runs",
         "var Class = { create: function () { return function () { this.initialize.apply(this, "
         "arguments); }; } };"
         "function V(x, y) { this.x = (x ? x : 'dx'); this.y = (y ? y : 'dy'); }"
         "function C(r) { if (!r) r = 'dr'; this.r = r; }"
         "var W = Class.create(); W.prototype = { x: 0, initialize: function (x) { this.x = (x ? "
         "x : 'dw'); } };"
         "var vals = [0.1 * 3, 1e300 * 1e10, -1e-320, 0 / 0, Number.MIN_VALUE, -Number.MAX_VALUE, "
         "0.5 - 0.5, -(0.25 - 0.25), Math.sqrt(2), Math.sqrt(-1)];"
         "var out = []; for (var i = 0; i < vals.length; i++) { var a = vals[i]; "
         "out.push(show(new V(a, -a)), show(new C(a)), show(new W(a))); } out.join(' ')",
         "'x=0.30000000000000004,y=-0.30000000000000004 r=0.30000000000000004 "
         "x=0.30000000000000004 x=Infinity,y=-Infinity r=Infinity x=Infinity x=-1e-320,y=1e-320 "
         "r=-1e-320 x=-1e-320 x=dx,y=dy r=dr x=dw x=5e-324,y=-5e-324 r=5e-324 x=5e-324 "
         "x=-1.7976931348623157e+308,y=1.7976931348623157e+308 r=-1.7976931348623157e+308 "
         "x=-1.7976931348623157e+308 x=dx,y=dy r=dr x=dw x=dx,y=dy r=dr x=dw "
         "x=1.4142135623730951,y=-1.4142135623730951 r=1.4142135623730951 x=1.4142135623730951 "
         "x=dx,y=dy r=dr x=dw'"},
        {"parameters replaced before the stores, read again after",
         "function C(r, g, b) { if (!r) r = 0.0; if (!g) g = 'dflt'; if (!b) b = 0.25; this.red = "
         "r; this.green = g; this.blue = b; this.again = r; } var vals = [0, '', 'a', NaN, null, "
         "undefined, 3, {}, false, 0n]; var out = []; for (var i = 0; i < vals.length; i++) { var "
         "a = vals[i]; out.push(show(new C(a, a, a)), show(new C(a, 'g')), show(new C())); } "
         "out.join(' ')",
         "'red=0,green=dflt,blue=0.25,again=0 red=0,green=g,blue=0.25,again=0 "
         "red=0,green=dflt,blue=0.25,again=0 red=0,green=dflt,blue=0.25,again=0 "
         "red=0,green=g,blue=0.25,again=0 red=0,green=dflt,blue=0.25,again=0 "
         "red=a,green=a,blue=a,again=a red=a,green=g,blue=0.25,again=a "
         "red=0,green=dflt,blue=0.25,again=0 red=0,green=dflt,blue=0.25,again=0 "
         "red=0,green=g,blue=0.25,again=0 red=0,green=dflt,blue=0.25,again=0 "
         "red=0,green=dflt,blue=0.25,again=0 red=0,green=g,blue=0.25,again=0 "
         "red=0,green=dflt,blue=0.25,again=0 red=0,green=dflt,blue=0.25,again=0 "
         "red=0,green=g,blue=0.25,again=0 red=0,green=dflt,blue=0.25,again=0 "
         "red=3,green=3,blue=3,again=3 red=3,green=g,blue=0.25,again=3 "
         "red=0,green=dflt,blue=0.25,again=0 red=[object Object],green=[object "
         "Object],blue=[object Object],again=[object Object] red=[object "
         "Object],green=g,blue=0.25,again=[object Object] red=0,green=dflt,blue=0.25,again=0 "
         "red=0,green=dflt,blue=0.25,again=0 red=0,green=g,blue=0.25,again=0 "
         "red=0,green=dflt,blue=0.25,again=0 red=0,green=dflt,blue=0.25,again=0 "
         "red=0,green=g,blue=0.25,again=0 red=0,green=dflt,blue=0.25,again=0'"},
        {"a setter and a read-only property after replaced and chosen values",
         "function C(r, g) { if (!r) r = 5; if (!g) g = 'k'; this.red = r; this.green = g; } "
         "function V(x, y) { this.x = (x ? x : 'X'); this.y = (y ? y : 'Y'); } var out = [], seen "
         "= []; for (var i = 0; i < 10; i++) { if (i == 2) Object.defineProperty(C.prototype, "
         "'green', { set: function (v) { seen.push(v + ' on ' + show(this)); }, configurable: "
         "true }); if (i == 3) Object.defineProperty(V.prototype, 'y', { set: function (v) { "
         "seen.push(v + ' on ' + show(this)); }, configurable: true }); if (i == 5) "
         "Object.defineProperty(V.prototype, 'y', { value: 'ro', writable: false, configurable: "
         "true }); if (i == 6) delete C.prototype.green; if (i == 8) delete V.prototype.y; var c "
         "= new C(i % 2 ? i : 0, i % 3 ? 'g' + i : ''), v = new V(i % 2 ? 0 : i, i % 3 ? '' : 'y' "
         "+ i); out.push(show(c) + '/' + show(v) + '/' + v.y); } out.join(' ') + ' | ' + "
         "seen.join(' ')",
         "'red=5,green=k/x=X,y=y0/y0 red=1,green=g1/x=X,y=Y/Y red=5/x=2,y=Y/Y red=3/x=X/undefined "
         "red=5/x=4/undefined red=5/x=X/ro red=5,green=k/x=6/ro red=7,green=g7/x=X/ro "
         "red=5,green=g8/x=8,y=Y/Y red=9,green=k/x=X,y=y9/y9 | g2 on red=5 k on red=3 y3 on x=X "
         "g4 on red=5 Y on x=4 g5 on red=5'"},
        {"a forwarding constructor's initializer with chosen and replaced values",
         "var Class = { create: function () { return function () { this.initialize.apply(this, "
         "arguments); }; } }; var V = Class.create(); V.prototype = { x: 0, y: 0, initialize: "
         "function (x, y) { this.x = (x ? x : 0); this.y = (y ? y : 0); } }; var C = "
         "Class.create(); C.prototype = { initialize: function (r, g) { if (!r) r = 0.5; if (!g) "
         "g = 'z'; this.red = r; this.green = g; } }; var out = [], seen = []; for (var i = 0; i "
         "< 10; i++) { if (i == 2) Object.defineProperty(C.prototype, 'green', { set: function "
         "(v) { seen.push(v + ' on ' + show(this)); }, configurable: true }); if (i == 4) delete "
         "C.prototype.green; if (i == 5) Object.defineProperty(V.prototype, 'y', { get: function "
         "() { return 'got'; }, configurable: true }); if (i == 7) { delete V.prototype.y; "
         "V.prototype.initialize = function (x) { this.only = x ? x : 'o'; }; } var v = new V(i % "
         "2 ? i : null, i % 3 ? 0 : 'y'), c = new C(i % 2 ? 0 : i, i % 4 ? 'g' : undefined); "
         "out.push(show(v) + '/' + v.y + '/' + show(c) + (v instanceof V) + (c instanceof C)); } "
         "out.join(' ') + ' | ' + seen.join(' ')",
         "'x=0,y=y/y/red=0.5,green=ztruetrue x=1,y=0/0/red=0.5,green=gtruetrue "
         "x=0,y=0/0/red=2truetrue x=3,y=y/y/red=0.5truetrue x=0,y=0/0/red=4,green=ztruetrue "
         "x=5/got/red=0.5,green=gtruetrue x=0/got/red=6,green=gtruetrue "
         "only=7/undefined/red=0.5,green=gtruetrue only=o/undefined/red=8,green=ztruetrue "
         "only=9/undefined/red=0.5,green=gtruetrue | g on red=2 g on red=0.5'"},
        {"a strict constructor with chosen values meets a read-only property",
         "function T(a, b) { 'use strict'; if (!a) a = 'A'; this.a = a; this.b = (b ? b : 'B'); } "
         "var out = []; for (var i = 0; i < 6; i++) { if (i == 2) "
         "Object.defineProperty(T.prototype, 'b', { value: 0, writable: false, configurable: true "
         "}); if (i == 4) delete T.prototype.b; try { out.push(show(new T(i % 2 ? i : '', i % 2 ? "
         "0 : i))); } catch (e) { out.push(e.constructor.name); } } out.join(' ')",
         "'a=A,b=B a=1,b=B TypeError TypeError a=A,b=4 a=5,b=B'"},
        {"absent keys added among inherited, own and frozen ones",
         "function P(a, b, c) { this.car = a; this.mid = b; this.cdr = c; }"
         "function Q(a, b) { this.a = a; this.b = b; this.a = b; }"
         "var out = [];"
         "for (var i = 0; i < 8; i++) {"
         "  if (i == 2) P.prototype.mid = 'inherited';"
         "  if (i == 4) Object.freeze(P.prototype);"
         "  if (i == 6) P.prototype = { cdr: 'kept' };"
         "  var p = new P(i, -i), q = new Q(i, 'q' + i);"
         "  p.extra = i; delete p.car;"
         "  out.push(show(p) + '/' + p.mid + '/' + show(q) + '/' + show(new P('x', 'y', i)) + '/' "
         "+ Object.getPrototypeOf(p).mid); }"
         "out.join(' ')",
         "'mid=0,cdr=undefined,extra=0/0/a=q0,b=q0/car=x,mid=y,cdr=0/undefined "
         "mid=-1,cdr=undefined,extra=1/-1/a=q1,b=q1/car=x,mid=y,cdr=1/undefined "
         "mid=-2,cdr=undefined,extra=2/-2/a=q2,b=q2/car=x,mid=y,cdr=2/inherited "
         "mid=-3,cdr=undefined,extra=3/-3/a=q3,b=q3/car=x,mid=y,cdr=3/inherited "
         "cdr=undefined,extra=4/inherited/a=q4,b=q4/car=x,cdr=4/inherited "
         "cdr=undefined,extra=5/inherited/a=q5,b=q5/car=x,cdr=5/inherited "
         "mid=-6,cdr=undefined,extra=6/-6/a=q6,b=q6/car=x,mid=y,cdr=6/undefined "
         "mid=-7,cdr=undefined,extra=7/-7/a=q7,b=q7/car=x,mid=y,cdr=7/undefined'"},
        {"keys a prototype holds as plain data, made read-only, a setter and deleted",
         "function P(a, b) { this.car = a; this.cdr = b; }"
         "P.prototype = { car: 'pa', cdr: 'pd', kind: 'pair' };"
         "function R(a, b) { 'use strict'; if (!a) a = 'A'; this.x = (b ? b : 'B'); this.y = a; }"
         "R.prototype = { x: 0, y: 0 };"
         "var out = [], seen = [];"
         "for (var i = 0; i < 10; i++) {"
         "  if (i == 2) Object.defineProperty(P.prototype, 'cdr', { writable: false });"
         "  if (i == 3) Object.defineProperty(R.prototype, 'x', { set: function (v) { "
         "seen.push(v + ' on ' + show(this)); }, configurable: true });"
         "  if (i == 4) { delete P.prototype.cdr; delete R.prototype.x; }"
         "  if (i == 6) P.prototype.cdr = 'again';"
         "  if (i == 7) Object.defineProperty(R.prototype, 'y', { value: 'ro', writable: false, "
         "configurable: true });"
         "  var p = new P(i, -i), r;"
         "  try { r = show(new R(i % 2 ? i : 0, i % 3 ? 'b' + i : '')); } catch (e) { r = "
         "e.constructor.name; }"
         "  out.push(show(p) + '/' + p.kind + '/' + r); }"
         "out.join(' ') + ' | ' + seen.join(' ') + ' | ' + show(P.prototype) + ' ' + "
         "show(R.prototype)",
         "'car=0,cdr=0/pair/x=B,y=A car=1,cdr=-1/pair/x=b1,y=1 car=2/pair/x=b2,y=A "
         "car=3/pair/y=3 car=4,cdr=-4/pair/x=b4,y=A car=5,cdr=-5/pair/x=b5,y=5 "
         "car=6,cdr=-6/pair/x=B,y=A car=7,cdr=-7/pair/TypeError car=8,cdr=-8/pair/TypeError "
         "car=9,cdr=-9/pair/TypeError | B on  | car=pa,kind=pair,cdr=again y=ro'"},
        {"one constructor's code made three times over other prototypes, constructed in turn",
         "function make(proto) { function P(a, b) { this.car = a; this.cdr = b; } P.prototype "
         "= proto; return P; }"
         "var A = make({ kind: 'a' }), B = make({ kind: 'b', cdr: 'inherited' }), C = make(null);"
         "var out = [];"
         "for (var i = 0; i < 6; i++) {"
         "  var a = new A(i, -i), b = new B('b' + i), c = new C(i);"
         "  out.push(show(a) + '/' + a.kind + '/' + show(b) + '/' + b.kind + '/' + show(c) + '/' "
         "+ Object.getPrototypeOf(c).kind);"
         "}"
         "out.join(' ')",
         "'car=0,cdr=0/a/car=b0,cdr=undefined/b/car=0,cdr=undefined/undefined "
         "car=1,cdr=-1/a/car=b1,cdr=undefined/b/car=1,cdr=undefined/undefined "
         "car=2,cdr=-2/a/car=b2,cdr=undefined/b/car=2,cdr=undefined/undefined "
         "car=3,cdr=-3/a/car=b3,cdr=undefined/b/car=3,cdr=undefined/undefined "
         "car=4,cdr=-4/a/car=b4,cdr=undefined/b/car=4,cdr=undefined/undefined "
         "car=5,cdr=-5/a/car=b5,cdr=undefined/b/car=5,cdr=undefined/undefined'"},
        {"a setter on an ancestor that defines the key on this, then a prototype replaced",
         "function P(a, b) { this.car = a; this.cdr = b; }"
         "var out = [], seen = [];"
         "for (var i = 0; i < 8; i++) {"
         "  if (i == 2) Object.defineProperty(Object.prototype, 'car', { set: function (v) { "
         "seen.push('set "
         "' + v); Object.defineProperty(this, 'car', { value: v + '!', writable: true, enumerable: "
         "true, configurable: true }); }, configurable: true });"
         "  if (i == 4) delete Object.prototype.car;"
         "  if (i == 6) P.prototype = Object.create(P.prototype, { cdr: { get: function () { "
         "return "
         "'got'; }, configurable: true } });"
         "  var p = new P(i, i * 10); out.push(show(p) + '/' + p.car + '/' + p.cdr);"
         "}"
         "out.join(' ') + ' | ' + seen.join(' ')",
         "'car=0,cdr=0/0/0 car=1,cdr=10/1/10 car=2!,cdr=20/2!/20 car=3!,cdr=30/3!/30 "
         "car=4,cdr=40/4/40 "
         "car=5,cdr=50/5/50 car=6/6/got car=7/7/got | set 2 set 3'"},
        {"objects that outgrow their storage after their construct",
         "function P(a, b) { this.car = a; this.cdr = b; }"
         "var out = [], kept = [];"
         "for (var i = 0; i < 12; i++) {"
         "  var p = new P(i, 'd' + i);"
         "  if (i % 3 == 0) for (var k = 0; k < 12; k++) p['k' + k] = k;"
         "  kept.push(p);"
         "}"
         "for (var j = 0; j < kept.length; j++) out.push(show(kept[j]).length + ':' + kept[j].car "
         "+ kept[j].cdr);"
         "out.join(' ') + ' ' + show(new P(new P(1, 2), []))",
         "'76:0d0 12:1d1 12:2d2 76:3d3 12:4d4 12:5d5 76:6d6 12:7d7 12:8d8 76:9d9 14:10d10 14:11d11 "
         "car=[object Object],cdr='"},
        {"a long list of pairs, then a setter on the prototype",
         "function Pair(a, b) { this.car = a; this.cdr = b; }"
         "function list(n) { var l = null; for (var i = n; i > 0; i--) l = new Pair(i, l); return "
         "l; }"
         "var s = 0, l = list(3000), n = 0;"
         "for (var p = l; p !== null; p = p.cdr) { s += p.car; n++; }"
         "var q = new Pair(); Object.defineProperty(Pair.prototype, 'car', { set: function (v) "
         "{ this.seen = v; }, configurable: true });"
         "var r = new Pair(7, 8);"
         "s + ' ' + n + ' ' + show(q) + ' ' + show(r) + ' ' + (r instanceof Pair)",
         "'4501500 3000 car=undefined,cdr=undefined seen=7,cdr=8 true'"},
        {"storages presized by another constructor of the prototype, grown after",
         "function R(a, b, c, d) { this.w = a; this.x = b; this.y = c; this.z = d; }"
         "function P(a, b) { this.car = a; this.cdr = b; }"
         "P.prototype = R.prototype;"
         "var out = [show(new R(1, 2, 3, 4))], kept = [];"
         "for (var i = 0; i < 8; i++) {"
         "  var p = new P(i, { n: -i }), keys = '';"
         "  if (i < 3) { p.x = i; p.y = i; p.z = i; }"
         "  for (var k in p) keys += k;"
         "  kept.push(p);"
         "  out.push(show(p) + '/' + ('x' in p) + '/' + p.x + '/' + keys);"
         "}"
         "for (var j = 0; j < kept.length; j++) out.push(kept[j].cdr.n);"
         "out.join(' ')",
         "'w=1,x=2,y=3,z=4 car=0,cdr=[object Object],x=0,y=0,z=0/true/0/carcdrxyz "
         "car=1,cdr=[object "
         "Object],x=1,y=1,z=1/true/1/carcdrxyz car=2,cdr=[object "
         "Object],x=2,y=2,z=2/true/2/carcdrxyz "
         "car=3,cdr=[object Object]/false/undefined/carcdr car=4,cdr=[object "
         "Object]/false/undefined/carcdr car=5,cdr=[object Object]/false/undefined/carcdr "
         "car=6,cdr=[object Object]/false/undefined/carcdr car=7,cdr=[object "
         "Object]/false/undefined/carcdr 0 -1 -2 -3 -4 -5 -6 -7'"},
        {"objects frozen or made read-only after their construct, then dropped",
         "function P(a, b) { this.car = a; this.cdr = b; }"
         "var out = [];"
         "for (var r = 0; r < 4; r++) {"
         "  for (var i = 0; i < 200; i++) { var p = new P(i, r); if (i % 2) Object.freeze(p); "
         "else Object.defineProperty(p, 'car', { writable: false }); }"
         "  var q = new P('a', r); q.car = 'w' + r; q.cdr += 1;"
         "  out.push(show(q) + Object.isFrozen(q) + "
         "JSON.stringify(Object.getOwnPropertyDescriptor(q, 'car')));"
         "}"
         "out.join(' ')",
         "'car=w0,cdr=1false{\"value\":\"w0\",\"writable\":true,\"enumerable\":true,"
         "\"configurable\":true} car=w1,cdr=2false{\"value\":\"w1\",\"writable\":true,"
         "\"enumerable\":true,\"configurable\":true} car=w2,cdr=3false{\"value\":\"w2\","
         "\"writable\":true,\"enumerable\":true,\"configurable\":true} "
         "car=w3,cdr=4false{\"value\":\"w3\",\"writable\":true,\"enumerable\":true,"
         "\"configurable\":true}'"},
        {"constructors that return an object or a primitive after their stores",
         "function P(a, b) { this.car = a; this.cdr = b; return { made: a }; }"
         "function Q(a, b) { this.car = a; this.cdr = b; return 7; }"
         "function R(a, b) { this.car = a; this.cdr = b; }"
         "var out = [];"
         "for (var i = 0; i < 4; i++) { var p = new P(i, 1), q = new Q(i, 2), r = new R(i, 3);"
         "  out.push(show(p) + '/' + show(q) + (q instanceof Q) + '/' + show(r) + (r instanceof "
         "R)); }"
         "out.join(' ')",
         "'made=0/car=0,cdr=2true/car=0,cdr=3true made=1/car=1,cdr=2true/car=1,cdr=3true "
         "made=2/car=2,cdr=2true/car=2,cdr=3true made=3/car=3,cdr=2true/car=3,cdr=3true'"},
        {"the context limit holds for a construct",
         "function P(a) { this.v = a; }"
         "function deep(n) { try { return deep(n + 1); } catch (e) { try { return 'made ' + new "
         "P(n).v; } catch (inner) { return inner.constructor.name; } } }"
         "show(new P(1)) + ' ' + show(new P(2)) + ' ' + deep(0)",
         "'v=1 v=2 RangeError'"},
        {"forwarded constructs as prototypes, initializers, apply and attributes change",
         "var Class = { create: function () { return function () { this.initialize.apply(this, "
         "arguments); }; } }; var V = Class.create(); V.prototype = { x: 0, y: 0, z: 0, "
         "initialize: function (x, y, z) { this.x = (x ? x : 0); this.y = (y ? y : 0); this.z = "
         "(z ? z : 0); } }; var C = Class.create(); C.prototype = { red: 0, green: 0, initialize: "
         "function (r, g) { if (!r) r = 0.5; if (!g) g = 'g'; this.red = r; this.green = g; } }; "
         "var R = Class.create(); R.prototype = { initialize: function (p, d) { this.position = "
         "p; this.direction = d; } }; var out = [], seen = [], apply = Function.prototype.apply; "
         "for (var i = 0; i < 15; i++) { if (i == 3) V.prototype = { x: 'px', y: 'py', z: 'pz', "
         "w: 1, initialize: V.prototype.initialize }; if (i == 4) Function.prototype.apply = "
         "function (t, a) { seen.push('apply ' + a.length); return apply.call(this, t, a); }; if "
         "(i == 5) Function.prototype.apply = apply; if (i == 6) C.prototype.initialize.apply = "
         "function (t, a) { seen.push('own apply'); t.own = a[0]; }; if (i == 7) delete "
         "C.prototype.initialize.apply; if (i == 8) Object.defineProperty(V.prototype, 'y', { "
         "set: function (v) { seen.push('set y ' + v); }, configurable: true }); if (i == 9) "
         "Object.freeze(C.prototype); if (i == 10) { delete V.prototype.y; R.prototype.initialize "
         "= function (p) { this.only = p.x; }; } if (i == 11) Object.defineProperty(V.prototype, "
         "'z', { writable: false }); if (i == 12) Object.setPrototypeOf(C.prototype.initialize, { "
         "apply: function (t, a) { seen.push('proto apply ' + a[0]); } }); if (i == 13) "
         "V.prototype.initialize = C.prototype.initialize; var v = new V(i, i % 2 ? 0 : -i, i * "
         "0.5), c = new C(i % 3 ? i : 0, i % 2 ? 'k' : ''), r = new R(v, c); out.push(show(v) + "
         "'|' + show(c) + '|' + show(r).replace(/\\[object Object\\]/g, 'o') + (v instanceof V) + "
         "(c instanceof C)); } out.join(' ') + ' || ' + seen.join(',')",
         "'x=0,y=0,z=0|red=0.5,green=g|position=o,direction=otruetrue "
         "x=1,y=0,z=0.5|red=1,green=k|position=o,direction=otruetrue "
         "x=2,y=-2,z=1|red=2,green=g|position=o,direction=otruetrue "
         "x=3,y=0,z=1.5|red=0.5,green=k|position=o,direction=otruetrue "
         "x=4,y=-4,z=2|red=4,green=g|position=o,direction=otruetrue "
         "x=5,y=0,z=2.5|red=5,green=k|position=o,direction=otruetrue "
         "x=6,y=-6,z=3|own=0|position=o,direction=otruetrue "
         "x=7,y=0,z=3.5|red=7,green=k|position=o,direction=otruetrue "
         "x=8,z=4|red=8,green=g|position=o,direction=otruetrue "
         "x=9,z=4.5||position=o,direction=otruetrue x=10,y=-10,z=5||only=10truetrue "
         "x=11,y=0||only=11truetrue x=12,y=-12||only=12truetrue ||only=pxtruetrue "
         "||only=pxtruetrue || apply 3,apply 2,apply 2,own apply,set y -8,set y 0,proto apply "
         "0,proto apply 13,proto apply 13,proto apply 14,proto apply 14'"},
        {"forwarded constructs of subclasses, other new targets, returned objects and no room",
         "var Class = { create: function () { return function () { this.initialize.apply(this, "
         "arguments); }; } }; var P = Class.create(); P.prototype = { a: 0, initialize: function "
         "(a, b) { this.a = a; this.b = b; } }; class S extends P { constructor(a) { super(a, "
         "'s'); this.c = new.target === S; } } function N() {} N.prototype = "
         "Object.create(P.prototype); N.prototype.n = 'n'; var Q = Class.create(); Q.prototype = "
         "{ initialize: function (a) { this.a = a; return { other: a }; } }; var Ret = function "
         "() { return this.initialize.apply(this, arguments); }; Ret.prototype = { initialize: "
         "function (a) { return { made: a }; } }; function deep(n) { try { return deep(n + 1); } "
         "catch (e) { try { return 'made ' + new P(n, 1).a; } catch (inner) { return "
         "inner.constructor.name; } } } var out = []; for (var i = 0; i < 5; i++) { var r = "
         "Reflect.construct(P, [i, 2], N); out.push(show(new S(i)), show(r) + r.n, show(new "
         "Q(i)), show(new Ret(i)), new P(i) instanceof P, show(new P(i, i, i)), show(new P())); } "
         "out.join(' ') + ' ' + deep(0)",
         "'a=0,b=s,c=true a=0,b=2n a=0 made=0 true a=0,b=0 a=undefined,b=undefined a=1,b=s,c=true "
         "a=1,b=2n a=1 made=1 true a=1,b=1 a=undefined,b=undefined a=2,b=s,c=true a=2,b=2n a=2 "
         "made=2 true a=2,b=2 a=undefined,b=undefined a=3,b=s,c=true a=3,b=2n a=3 made=3 true "
         "a=3,b=3 a=undefined,b=undefined a=4,b=s,c=true a=4,b=2n a=4 made=4 true a=4,b=4 "
         "a=undefined,b=undefined RangeError'"},
        {"forwarded constructs whose objects outgrow their storage",
         "var Class = { create: function () { return function () { this.initialize.apply(this, "
         "arguments); }; } }; var W = Class.create(); W.prototype = { initialize: function (x, y) "
         "{ this.x = x; this.y = y; } }; var G = Class.create(); G.prototype = { x: 1, "
         "initialize: function (x, y) { this.x = (x ? x : 'X'); this.y = (y ? y : 'Y'); } }; var "
         "s = [], t = []; for (var i = 0; i < 300; i++) { var w = new W(i, -i), g = new G(i % 4, "
         "i % 3); if (i > 100) { w.e1 = 1; w.e2 = 2; w.e3 = i; g.more = i; } s.push(w); "
         "t.push(g); } var sum = 0; for (var j = 0; j < s.length; j++) sum += s[j].x + s[j].y + "
         "(s[j].e3 | 0) + (t[j].x | 0); show(s[0]) + ' ' + show(s[150]) + ' ' + show(s[299]) + ' "
         "' + show(t[7]) + ' ' + show(t[204]) + ' ' + sum",
         "'x=0,y=0 x=150,y=-150,e1=1,e2=2,e3=150 x=299,y=-299,e1=1,e2=2,e3=299 x=3,y=1 "
         "x=X,y=Y,more=204 40250'"},
    };
    // The collecting runs matter for values that are fresh when the construct receives them, such
    // as the `{ n: -i }` arguments or the inner pair in `new P(new P(1, 2), [])`. These have to
    // survive any collection between being made and being stored, on either path. The plain runs
    // come first, so a failure without the `(collecting)` note in its message does not depend on
    // collections.
    for (bool collecting : {false, true}) {
        // The second value of frames runs the altered text against the same expected result. If
        // only the run without the `(with frames)` note fails, the stores made without a frame are
        // the place to look; if both fail, the cause or the expected text is common to both ways.
        for (bool frames : {false, true}) {
            // The cases are independent of each other and none reads what an earlier one left, so
            // rows can be added, moved or taken out freely. Several of them construct at the same
            // site before and after a change, and shortening their loops can remove the constructs
            // that come ahead of the change.
            for (const test_engine::NamedCase& c : kCases) {
                // Every run needs an engine of its own. Scripts here put a setter on
                // Object.prototype, replace Function.prototype.apply and declare globals with the
                // same names, such as P and out, all of which would leak into the next case. A new
                // engine also starts without anything remembered from earlier constructs, so the
                // first construct at each site is a true first one.
                Engine engine;
                // show is put ahead of the case so that it is part of the same script, and so that
                // the rewriting below sees the complete text. Its own bodies open with `{ return`,
                // which is not one of the openings searched for, so the helper is the same in all
                // runs.
                std::string source = std::string(kShowKeys) + c.source;
                // The rewriting must come before the script is run, since it works on the source
                // text and not on compiled functions. The case's own string in the table is not
                // touched, so the next round starts from the original again.
                if (frames) source = with_constructor_frames(source);
                // This is an EXPECT, so a wrong answer is reported and the remaining cases still
                // run. The message names the case and adds the two flags, which together identify
                // one of the four runs.
                EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source),
                          c.expected)
                    << c.name << (frames ? " (with frames)" : "")
                    << (collecting ? " (collecting)" : "");
                // No frame may stay behind once a script has ended. This covers more than normal
                // returns: some scripts throw a TypeError out of a strict constructor's store,
                // some recurse until a RangeError, and in others a store finds a setter half-way
                // through the body. A frame that was entered for such a construct and not given
                // back would leave the count above zero even when the printed result is right. The
                // check reads the pools while this run's engine is still alive.
                EXPECT_EQ(vm_pools(engine.agent).frames_in_use, 0u) << c.name;
            }
        }
    }
}

// The Stores forms are noted for the code the compiler makes of a body of
// stores of parameters into the this value (GuardedStores where falsy
// parameters give way to constants), and for no other body: with another
// statement first, storing a constant, returning the object, or choosing
// between other values than a parameter and a constant.
// Without the form every construct enters the constructor's frame, which
// gives the same answers, so only the memo shows it.
TEST(LeafConstructsTest, TheStoresFormIsNotedForCompiledStoresOfParameters) {
    // Each row pairs the source of one constructor with the form expected to be noted for it. The
    // rows never compare answers between forms, only the classification.
    struct Case {
        // The declaration has to name the function P, take a and b, and leave a in this.car when a
        // is 3, because the script and the lookups below are the same for all rows.
        const char* constructor;
        // None is the expected value for bodies that must run in a frame, so a row with None
        // guards against recognizing too much, while the other two values guard against
        // recognizing too little.
        LeafForm form;
    };
    // The second row shows that order, repeated keys and strict code do not matter for Stores.
    // Among the guarded rows, one has a replacement standing between two stores. The later None
    // rows each miss the guarded shape by one detail: `(b ? a : 0)` tests one parameter and stores
    // another, `(a ? a : b)` falls back to a parameter, `(b ? 0 : b)` has its arms exchanged, `if
    // (!a) b = 0` replaces a parameter other than the tested one, and `if (b) b = 0` replaces a
    // truthy value.
    const Case cases[] = {
        {"function P(a, b) { this.car = a; this.cdr = b; }", LeafForm::Stores},
        {"function P(a, b) { 'use strict'; this.cdr = b; this.car = b; this.car = a; }",
         LeafForm::Stores},
        {"function P(a, b) { let unused; this.car = a; this.cdr = b; }", LeafForm::None},
        {"function P(a, b) { this.car = a; this.cdr = 1; }", LeafForm::None},
        {"function P(a, b) { this.car = a; return this; }", LeafForm::None},
        {"function P(a, b) { this.car = (a ? a : 0); this.cdr = (b ? b : 'k'); }",
         LeafForm::GuardedStores},
        {"function P(a, b) { if (!a) a = 0.5; if (!b) b = 'k'; this.car = a; this.cdr = b; }",
         LeafForm::GuardedStores},
        {"function P(a, b) { if (!b) b = 1; this.car = a; if (!a) a = 2; this.cdr = (a ? a : 0); }",
         LeafForm::GuardedStores},
        {"function P(a, b) { this.car = a; this.cdr = (b ? a : 0); }", LeafForm::None},
        {"function P(a, b) { this.car = (a ? a : b); }", LeafForm::None},
        {"function P(a, b) { this.cdr = (b ? 0 : b); this.car = a; }", LeafForm::None},
        {"function P(a, b) { if (!a) a = b; this.car = a; }", LeafForm::None},
        {"function P(a, b) { if (!a) b = 0; this.car = a; }", LeafForm::None},
        {"function P(a, b) { if (b) b = 0; this.car = a; }", LeafForm::None},
    };
    // Each row gets a new engine, so the function P of one row cannot be mistaken for that of
    // another. The ASSERT lines in the body end the whole test at the first failure, while the
    // final EXPECT lets the other rows go on.
    for (const Case& c : cases) {
        // The engine has to live to the end of this round, since the memo examined below is
        // reached through its agent and held by reference.
        Engine engine;
        // One construct site runs four times, with i from 0 to 3, so both a falsy and a truthy
        // first argument pass through it. The last object comes from new P(3, -3), and every row's
        // body leaves 3 in car, also the one that first stores b there and then a. The completion
        // is a number, so its text has no quotes. A row that did not even give this answer would
        // make the memo's content meaningless, hence the ASSERT.
        ASSERT_EQ(engine.run(std::string(c.constructor) +
                             "var o; for (var i = 0; i < 4; i++) o = new P(i, -i); o.car"),
                  "3")
            << c.constructor;
        // P is a function declaration at the top level of a script, which makes it a property of
        // the global object, and that is how the test gets from the script's name to the function
        // value.
        const std::optional<PropertyDescriptor> d = engine.global_property("P");
        // The optional is tested first, so the descriptor is not read when there is no such
        // property. The tag must be checked before the heap index is taken, because only a heap
        // value of this kind has an index that identifies the function in the memos.
        ASSERT_TRUE(d && d->value.tag() == Tag::ECMAScriptFunction) << c.constructor;
        // This index serves twice: reduced by the number of memos it picks the slot, and in full
        // it tells whether the slot belongs to this function.
        const uint32_t function = d->value.heap_index();
        // The memos form a table with one slot for each remainder, without chains or probing.
        // Functions whose heap indices differ by a multiple of kScriptCallMemos share a slot, so
        // the slot alone does not say whose memo it holds. It is taken by reference and read right
        // after the script has finished, with no further script run that could fill it anew.
        const ScriptCallMemo& memo =
            vm_pools(engine.agent).script_calls[function % kScriptCallMemos];
        // Without this comparison the form of some other function in the same slot could be read,
        // and a None row could pass for the wrong reason. It also shows that a memo was noted for
        // P at all, which matters most for the None rows, where an unused slot might look like the
        // expected answer.
        ASSERT_EQ(memo.function, function) << c.constructor;
        // The form belongs to the function's code and not to the arguments of the last construct:
        // the guarded rows expect GuardedStores although the final call passes 3 and -3, which are
        // both truthy and need no replacement.
        EXPECT_EQ(memo.leaf.form, c.form) << c.constructor;
    }
}

// A construct uses up the bytes of the constructor's instructions that its
// path runs (all of its code for plain stores; a taken jump uses none for
// the code it passes over) whether it answers without a frame or runs the
// constructor's instructions. With one prototype every construct after the
// first answers without a frame; with two in turn every one runs the
// constructor, whose stores find the memos taken for the other
// prototype's objects (a guarded one enters the frame at its first store,
// after its replacements). The same loop over either polls as often and
// leaves the same budget, also where a construct comes with less budget
// left than the constructor's code takes.
TEST(LeafConstructsTest, AConstructUsesUpTheBytesOfItsPathEitherWay) {
    // A row supplies the two parts of the script that vary, while the loop around them and the
    // switching of prototypes are shared by all rows.
    struct Case {
        // It serves only to mark failures, so that a difference in the budget can be traced to its
        // kind of constructor.
        const char* name;
        // This part runs before the counting starts, so that declaring the function adds nothing
        // to the measured work.
        const char* constructor;
        // These statements become part of the loop's body. They may use the counter r, and they
        // must add something to s that depends on the stored values, since s is the completion
        // that is checked.
        const char* construct;
        // The sum is the same for both ways of running the loop, as the prototypes hold none of
        // the keys that are read and every value comes from the object's own properties.
        const char* expected;
    };
    // The first sum is 0 + 1 + ... + 599 = 600 * 599 / 2 = 179700. In the second row the 200
    // rounds with r divisible by 3 run new P(0), where a becomes 1, b gives 2 and c becomes 'c',
    // so each adds 2 + 1 + 1 = 4. The other 400 add r % 7 or 2, r % 5 or 1, and a length of 1: r =
    // 1 adds 1 + 1 + 1 = 3, and r = 5 adds 5 + 1 + 1 = 7. That is 800 + 2590 = 3390. The divisors
    // 3, 5 and 7 mix falsy and truthy arguments in all combinations.
    const Case cases[] = {
        {"plain stores", "function P(a, b) { this.car = a; this.cdr = b; }",
         "s += new P(r, 1).car;", "179700"},
        {"chosen and replaced values, falsy or not, given or missing",
         "function P(a, b, c) { if (!a) a = 1; if (!c) c = 'c';"
         "this.car = (b ? b : 2); this.cdr = a; this.cxr = c; }",
         "var p = r % 3 ? new P(r % 5, r % 7, 'x') : new P(0); s += p.car + p.cdr + "
         "p.cxr.length;",
         "3390"},
    };
    // Both measurements of a row are taken inside one round and compared only with each other. No
    // absolute number of polls or budget is written down, so the test does not depend on how long
    // the compiled code happens to be.
    for (const Case& c : cases) {
        // The flag decides only whether two names refer to one object or to two. Everything that
        // is counted afterwards is the same script text in both cases, and that is what makes the
        // counts comparable.
        auto used = [&](bool two_prototypes) {
            // A new engine for each measurement keeps the memos and the budget left by one from
            // influencing the other.
            Engine engine;
            // In the run with one prototype, pb is a second name for pa rather than being left
            // out. The loop can then still choose between them and assign P.prototype in every
            // round, executing the same instructions. Leaving the assignment out would make the
            // loops differ by its bytes and spoil the comparison.
            engine.run(std::string(c.constructor) +
                       "var pa = P.prototype, pb = " + (two_prototypes ? "{};" : "pa;"));
            // The loop is a second script in the same engine, so it finds P, pa and pb as globals
            // while only its own work is counted. Even rounds use pa and odd rounds pb, which
            // means that with two objects the prototype differs from the one before in every
            // round. The closing `s` makes the sum the completion value.
            return engine.run_counting_work(
                std::string("var s = 0; for (var r = 0; r < 600; r++) { P.prototype = r % 2 ? pb : "
                            "pa; ") +
                c.construct + " } s");
        };
        // The only difference between the two results is whether the prototype changes from round
        // to round, so any difference in the counts must come from the way the constructs were
        // carried out.
        const Engine::WorkUsed one_prototype = used(false), two_prototypes = used(true);
        // The answer is checked ahead of the counts, because equal counts say little if a
        // construct stored the wrong values.
        EXPECT_EQ(one_prototype.completion, c.expected) << c.name;
        // The run with changing prototypes must reach the same sum, so here the replaced and
        // chosen values are also checked on the path that runs the constructor's instructions.
        EXPECT_EQ(two_prototypes.completion, c.expected) << c.name;
        // More than ten polls show that the loop is long enough for the budget to run low
        // repeatedly. Constructs then come at many different amounts of budget left, including
        // less than they need. A loop that hardly polled could satisfy the equalities below
        // without reaching that case, so 600 rounds should not be reduced without a look at this
        // limit.
        EXPECT_GT(one_prototype.polls, 10u) << c.name;
        // If the path without a frame charged too few bytes, its polls would come later, and over
        // 600 constructs even a small difference adds up to a different number of them.
        EXPECT_EQ(one_prototype.polls, two_prototypes.polls) << c.name;
        // The number of polls alone would miss a difference smaller than the distance between two
        // polls. Comparing the rest of the budget as well catches an error of a few bytes in the
        // whole loop.
        EXPECT_EQ(one_prototype.budget, two_prototypes.budget) << c.name;
    }
}

// A forwarding constructor's construct made whole from its initializer's
// kept additions (the keys its stores add past are held by its prototype)
// uses up the bytes that the initializer's stores use when they are made one
// by one (the keys held by two prototypes along the chain, which no kept
// additions stand for), with falsy and truthy values, missing arguments and
// constructs that come with less budget left than the initializer's code
// takes.
TEST(LeafConstructsTest, AForwardedConstructUsesUpTheBytesOfItsInitializersStores) {
    // The text is one property of an object literal, without a comma after it, since the literal
    // below is closed right behind it. Its code has the same replacements, choice and stores as
    // the guarded constructor of the preceding test, so the same sum can be expected here.
    constexpr const char* kInitializer =
        "initialize: function (a, b, c) { if (!a) a = 1; if (!c) c = 'c';"
        "this.car = (b ? b : 2); this.cdr = a; this.cxr = c; }";
    // The two variants differ only in where the keys car, cdr and cxr are found along the
    // prototype chain. The constructor, the initializer's source and the counted loop are the
    // same, so the work used for them has to be the same too.
    auto used = [&](bool one_holder) {
        // What is remembered about the initializer's stores depends on the prototypes they met, so
        // each variant starts in an engine that has seen neither.
        Engine engine;
        // With one holder, P.prototype is keys itself, which has all three keys and initialize.
        // With two, P.prototype is a new object that inherits from keys and gets its own car, so
        // car is found on it first, while cdr, cxr and initialize come from keys one step further.
        // In both, the keys are plain writable data, so each store adds an own property to the new
        // object and the zeros on the prototypes never enter the sum.
        engine.run(std::string("var P = function () { this.initialize.apply(this, arguments); };"
                               "var keys = { car: 0, cdr: 0, cxr: 0, ") +
                   kInitializer + " };" +
                   (one_holder ? "P.prototype = keys;"
                               : "P.prototype = Object.create(keys); P.prototype.car = 0;"));
        // Setting up the prototypes lies outside this script and is not counted, which is
        // necessary because that part does differ between the variants. Every third round passes a
        // single 0, so b and c are missing as well as a being falsy. For r = 3 this gives car 2,
        // cdr 1 and cxr 'c', which adds 4, and for r = 35 both remainders are 0, so new P(0, 0,
        // 'x') also adds 2 + 1 + 1 = 4.
        return engine.run_counting_work(
            "var s = 0; for (var r = 0; r < 600; r++) { var p = r % 3 ? new P(r % 5, r % 7, 'x') : "
            "new P(0); s += p.car + p.cdr + p.cxr.length; } s");
    };
    // The variable names follow the flag: true builds the chain in which one object holds all the
    // keys, false the one in which they are spread over two.
    const Engine::WorkUsed one_holder = used(true), two_holders = used(false);
    // The sum is made up as in the second row of the test before: 800 from the 200 rounds with one
    // argument and 2590 from the other 400.
    EXPECT_EQ(one_holder.completion, "3390");
    // The same sum here confirms that the inherited car on the nearer prototype does not show
    // through. If a store had failed to create an own property, a 0 would have been read in its
    // place and the sum would be too small.
    EXPECT_EQ(two_holders.completion, "3390");
    // As above, the loop has to poll often, so that some constructs begin with too little budget
    // for the initializer. The comparison of the two variants is of little use without them.
    EXPECT_GT(one_holder.polls, 10u);
    // Equal polls mean that the additions made as a whole are charged often enough and at the
    // right size to keep the rhythm of a loop that makes them singly.
    EXPECT_EQ(one_holder.polls, two_holders.polls);
    // This is the finer of the two comparisons. It fails when the charge for the whole construct
    // is off by even a few bytes for some mix of arguments, for instance by counting a replacement
    // that was jumped over.
    EXPECT_EQ(one_holder.budget, two_holders.budget);
}

}  // namespace
}  // namespace korva::script
