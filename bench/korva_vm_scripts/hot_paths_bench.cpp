// The interpreter's hot paths as scripts: cached property reads and writes (of one
// shape, of two and of four in turn, additions over the defaults of literal prototypes and of
// constructors' own ones, stores into the receiver from its methods, and to records their
// callers fill in), own and inherited reads in
// methods, calls (plain, through apply and call, of a list's readers, of a holder's readers that
// hand on to them, and of methods read off a constructor's prototype), DataView method calls,
// instanceof (against one target, and several in turn), calls of type predicates, float
// arithmetic (short steps, a long run of them and sums of products of properties), a relaxation
// step on
// float elements (of arrays of up to 4,096 elements, of larger ones, and bounded by a binding of
// an outer function), steps over four grids in turn, element copies between
// larger arrays, array element reads and writes, Integer digit arithmetic on array elements (in one
// loop, and called by turns from two callers), products and sums of Integers, remainders of
// Integers, relations of Integers that decide jumps, strict equality jumps on locals and of
// results with constants, loose tests for null of links, filling the holes of new Array(n), push,
// forEach and map callbacks, a sort with a comparator, the objects made most often (constructed
// objects, object and array literals, closures, arguments objects), calls of new closures, calls of
// two functions that share a call memo entry (at equal and unequal rates, and once the spilled
// memos are made), calls that declare several captured locals, declarations of a captured var in a
// loop and strings joined from parts. Each iteration runs a compiled script whose loop does the
// work the item count says; the setup declares its functions as vars, since the runner instantiates
// no declarations.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/script_bench.h"
#include "korva/korva_vm/interpreter/vm_internal.h"

namespace {

constexpr const char* kPoints =
    "var P = function(x, y) { this.x = x; this.y = y; }; var pts = []; "
    "for (var i = 0; i < 16; i++) pts.push(new P(i, i + 1));";

void BM_CachedPropertyReads(benchmark::State& state) {
    run_script_benchmark(
        state, kPoints,
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) { var p = pts[i & 15];"
        " s += p.x + p.y; } return s; })()",
        20000);
}
// Reads off the result of a read (`w.at.x`, as namespaces and nested
// records are read), kept as values rather than summed, so that each read
// is the instruction's own.
void BM_CachedReadsOfReadResults(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var P = function(x, y) { this.x = x; this.y = y; }; var ws = [];"
        " for (var i = 0; i < 16; i++) ws.push({at: new P(i, i + 1)});",
        "(function(){ var a, b; for (var i = 0; i < 10000; i++) { var w = ws[i & 15];"
        " a = w.at.x; b = w.at.y; } return a + b; })()",
        20000);
}
void BM_CachedPropertyWrites(benchmark::State& state) {
    run_script_benchmark(state, kPoints,
                         "(function(){ for (var i = 0; i < 10000; i++) { var p = pts[i & 15];"
                         " p.x = i; p.y = i; } return pts[0].x; })()",
                         20000);
}
// A method read off the prototype that reads its receiver's and its
// argument's own properties, with a number the prototype holds: the memo
// reads of own and inherited properties that small objects' methods make.
constexpr const char* kVectors =
    "var V = function(x, y, z) { this.x = x; this.y = y; this.z = z; };"
    " V.prototype.dot = function(w) { return this.x * w.x + this.y * w.y + this.z * w.z; };"
    " V.prototype.scale = 2; var vs = [];"
    " for (var i = 0; i < 16; i++) vs.push(new V(i, i + 1, i + 2));";
void BM_OwnAndInheritedReadsInMethods(benchmark::State& state) {
    run_script_benchmark(state, kVectors,
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) {"
                         " var v = vs[i & 15]; s += v.dot(vs[(i + 1) & 15]) * v.scale; }"
                         " return s; })()",
                         10000);
}
// Sites that see objects of two shapes in turn: an own property laid out
// differently by two constructors, an inherited one on two prototypes.
constexpr const char* kTwoShapes =
    "var A = function(x) { this.x = x; this.a = 1; }; var B = function(x) { this.b = 2; this.x = "
    "x; "
    "}; var PA = function() {}; PA.prototype.k = 3; var PB = function() {}; PB.prototype.k = 4; "
    "var objs = [new A(1), new B(2)], protos = [new PA(), new PB()];";
void BM_TwoShapePropertyReads(benchmark::State& state) {
    run_script_benchmark(state, kTwoShapes,
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) {"
                         " s += objs[i & 1].x + protos[i & 1].k; } return s; })()",
                         20000);
}
void BM_TwoShapePropertyWrites(benchmark::State& state) {
    run_script_benchmark(state, kTwoShapes,
                         "(function(){ for (var i = 0; i < 10000; i++) objs[i & 1].x = i;"
                         " return objs[0].x; })()",
                         10000);
}
// A site that meets one shape seven times in eight and another between.
void BM_MostlyOneShapePropertyReads(benchmark::State& state) {
    run_script_benchmark(state, kTwoShapes,
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) {"
                         " var j = (i & 7) == 7 ? 1 : 0; s += objs[j].x + protos[j].k; }"
                         " return s; })()",
                         20000);
}
// Sites that see objects of four shapes in turn (an inherited method read
// on fresh objects of four classes, as a shared constructor wrapper does),
// and additions of keys the prototypes declare with defaults.
constexpr const char* kFourShapes =
    "var mk = function(k) { var F = function() {}; F.prototype = {x: 0, y: 0, m: k}; return F; };"
    " var Fs = [mk(1), mk(2), mk(3), mk(4)];";
void BM_FourShapeMethodReads(benchmark::State& state) {
    run_script_benchmark(state, kFourShapes,
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) {"
                         " s += new Fs[i & 3]().m; } return s; })()",
                         10000);
}
void BM_AdditionsOverPrototypeDefaults(benchmark::State& state) {
    run_script_benchmark(state, kFourShapes,
                         "(function(){ var o; for (var i = 0; i < 10000; i++) {"
                         " o = new Fs[0](); o.x = i; o.y = i; } return o.x; })()",
                         20000);
}
// The same over defaults on a constructor's own prototype, whose
// "constructor" is not enumerable (the storage has attributes of its own).
void BM_AdditionsOverConstructorPrototypeDefaults(benchmark::State& state) {
    run_script_benchmark(state,
                         "var N = function(k) { this.k = k; }; N.prototype.left = null;"
                         " N.prototype.right = null;",
                         "(function(){ var o; for (var i = 0; i < 10000; i++) {"
                         " o = new N(i); o.left = i; o.right = i; } return o.left; })()",
                         20000);
}
// Stores into the receiver from its own code: in place, from a method
// that moves a point, and additions over the defaults of a literal
// prototype, from the initializer a constructor calls (as class libraries
// write them).
constexpr const char* kThisStores =
    "var M = function(x, y) { this.x = x; this.y = y; };"
    " M.prototype.move = function(d) { this.x = this.x + d; this.y = d; };"
    " var C = function(x, y, z) { this.init(x, y, z); }; C.prototype = {x: 0, y: 0, z: 0,"
    " init: function(x, y, z) { this.x = x; this.y = y; this.z = z; }};"
    " var ms = []; for (var i = 0; i < 16; i++) ms.push(new M(i, i));";
void BM_ThisPropertyStores(benchmark::State& state) {
    run_script_benchmark(state, kThisStores,
                         "(function(){ var c; for (var i = 0; i < 10000; i++) {"
                         " ms[i & 15].move(i); c = new C(i, i, i); } return c.z + ms[0].x; })()",
                         50000);
}
// Properties of the receiver read as operands (`this.a ^ this.b`, the
// arguments of a call), as task queues and constraint solvers read their
// records' fields.
void BM_ThisPropertyOperands(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var pick = function(x, y, z) { return z & 1 ? x : y; };"
        " var T = function(a, b) { this.a = a; this.b = b; };"
        " T.prototype.f = function(k) { return pick(this.a, this.b, k) + (this.a ^ this.b) +"
        " (this.b & k); }; var ts = []; for (var i = 0; i < 8; i++) ts.push(new T(i, 3 * i));",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += ts[i & 7].f(i);"
        " return s; })()",
        40000);
}
// Methods calling methods of their own receiver (`this.m(...)`), as
// constraint solvers and visitors do.
void BM_ThisMethodCalls(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var C = function() { this.n = 0; this.k = 1; };"
        " C.prototype.add = function(k) { this.n = this.n + k; return this.n; };"
        " C.prototype.step = function(k) { return this.add(k) + this.scale(k); };"
        " C.prototype.scale = function(k) { return this.k * k; }; var c = new C();",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s = c.step(i & 3);"
        " return s; })()",
        20000);
}
// Records that their callers fill in after the constructor returns: keys
// past the storage the constructor's own keys needed.
void BM_RecordsFilledInByCallers(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var Info = function() { this.c = 0; };"
        " var hit = function(i) { var o = new Info(); o.s = i; o.h = true; return o; };",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += hit(i).s;"
        " return s; })()",
        10000);
}
void BM_MethodCalls(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var C = function() { this.n = 0; }; C.prototype.step = function(k) { this.n += k; return "
        "this.n; };"
        " var c = new C();",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s = c.step(1); return s; })()",
        10000);
}
// Calls of a method whose whole body reads a property off its this value,
// which are answered without a frame.
void BM_ReaderMethodCalls(benchmark::State& state) {
    run_script_benchmark(state,
                         "var C = function(v) { this.v = v; }; C.prototype.value = function() { "
                         "return this.v; }; var cs = [new C(1), new C(2)];",
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += "
                         "cs[i & 1].value(); return s; })()",
                         10000);
}
// Calls of a list's readers of its array's length and of an element, as
// a collection class has them, which are answered without a frame.
void BM_ListReaderCalls(benchmark::State& state) {
    run_script_benchmark(state,
                         "var L = function() { this.elms = [1, 2, 3, 4, 5, 6, 7, 8]; };"
                         " L.prototype.size = function() { return this.elms.length; };"
                         " L.prototype.at = function(i) { return this.elms[i]; }; var l = new L();",
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++)"
                         " s += l.at(i & 7) + l.size(); return s; })()",
                         20000);
}
// Calls of the readers of a record that holds such a list, which hand
// the call on to the list's readers (`return this.list.size();`), as a
// plan of constraints has them: both calls are answered without a frame.
void BM_HolderOfAListReaderCalls(benchmark::State& state) {
    run_script_benchmark(state,
                         "var L = function() { this.elms = [1, 2, 3, 4, 5, 6, 7, 8]; };"
                         " L.prototype.size = function() { return this.elms.length; };"
                         " L.prototype.at = function(i) { return this.elms[i]; };"
                         " var H = function() { this.list = new L(); };"
                         " H.prototype.size = function() { return this.list.size(); };"
                         " H.prototype.at = function(i) { return this.list.at(i); };"
                         " var h = new H();",
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++)"
                         " s += h.at(i & 7) + h.size(); return s; })()",
                         20000);
}
// Calls of methods whose whole body chooses between two properties of
// their this value on a loose comparison with a global's property, as a
// constraint picks its input and output, and tests bits of a property
// against global constants, as a task tests its state: answered without a
// frame.
void BM_ChoiceAndBitTestCalls(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var D = { FORWARD: 1 }, HELD = 4, SUSPENDED = 2;"
        " var B = function(d) { this.v1 = 1; this.v2 = 2; this.direction = d;"
        " this.state = d * 2; };"
        " B.prototype.output = function() {"
        " return (this.direction == D.FORWARD) ? this.v2 : this.v1; };"
        " B.prototype.held = function() {"
        " return (this.state & HELD) != 0 || this.state == SUSPENDED; };"
        " var bs = [new B(0), new B(1), new B(2), new B(3)];",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) {"
        " var b = bs[i & 3]; s += b.output() + (b.held() ? 1 : 0); } return s; })()",
        20000);
}
// Calls of methods that store one result into their this value, as a task
// marks its state, and that store what one evaluated reader answers into
// what another does, as a constraint executes: answered without a frame.
void BM_StoreAndNestedCallCalls(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var D = { FORWARD: 1 }, HELD = 4; var V = function(v) { this.value = v; };"
        " var B = function(d) { this.v1 = new V(1); this.v2 = new V(2); this.direction = d;"
        " this.state = d; };"
        " B.prototype.output = function() {"
        " return (this.direction == D.FORWARD) ? this.v2 : this.v1; };"
        " B.prototype.input = function() {"
        " return (this.direction == D.FORWARD) ? this.v1 : this.v2; };"
        " B.prototype.execute = function() { this.output().value = this.input().value; };"
        " B.prototype.mark = function() { this.state = this.state | HELD; };"
        " var bs = [new B(0), new B(1), new B(2), new B(3)];",
        "(function(){ for (var i = 0; i < 10000; i++) { var b = bs[i & 3]; b.mark(); b.execute(); }"
        " return bs[1].v2.value; })()",
        20000);
}
// Calls of a method that calls a storing method off a property value and
// reads after it, as a scheduler suspends its current task, and that
// counts in a property first, as it holds the task: answered without a
// frame.
void BM_StoringMethodCallsThenReads(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var SUSPENDED = 2, HELD = 4; var T = function(s) { this.state = s; this.link = null; };"
        " T.prototype.markAsSuspended = function() { this.state = this.state | SUSPENDED; };"
        " T.prototype.markAsHeld = function() { this.state = this.state | HELD; };"
        " var S = function(t) { this.currentTcb = t; this.holdCount = 0; };"
        " S.prototype.suspendCurrent = function() {"
        " this.currentTcb.markAsSuspended(); return this.currentTcb; };"
        " S.prototype.holdCurrent = function() {"
        " this.holdCount++; this.currentTcb.markAsHeld(); return this.currentTcb.link; };"
        " var ss = [new S(new T(0)), new S(new T(1))];",
        "(function(){ var n = 0; for (var i = 0; i < 10000; i++) { var s = ss[i & 1];"
        " if (s.suspendCurrent() !== null) n++; s.holdCurrent(); } return n + ss[0].holdCount; "
        "})()",
        20000);
}
// Calls of methods that push onto and pop off an array held in a property,
// as a collection of constraints grows and shrinks: answered without a
// frame, through the builtins' own fast paths.
void BM_PushAndPopMethodCalls(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var L = function() { this.elms = []; };"
        " L.prototype.add = function(e) { this.elms.push(e); };"
        " L.prototype.removeFirst = function() { return this.elms.pop(); };"
        " var ls = [new L(), new L()];",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) { var l = ls[i & 1];"
        " l.add(i); l.add(1); s += l.removeFirst(); l.removeFirst(); } return s; })()",
        20000);
}
// Calls of methods that multiply and add their this value's and their
// argument's coordinates, as a ray tracer takes dot products and lengths of
// vectors: answered without a frame, the sums kept as doubles until the
// return or the square root's argument.
void BM_DotProductAndLengthCalls(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var V = function(x, y, z) { this.x = x; this.y = y; this.z = z; };"
        " V.prototype.dot = function(w) { return this.x * w.x + this.y * w.y + this.z * w.z; };"
        " V.prototype.magnitude = function() {"
        " return Math.sqrt(this.x * this.x + this.y * this.y + this.z * this.z); };"
        " var vs = [new V(0.25, -1.5, 2.125), new V(1.1, 0.7, -0.3)];",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) { var v = vs[i & 1];"
        " s += v.dot(vs[1 - (i & 1)]) + v.magnitude(); } return s; })()",
        20000);
}
// The same method called on a local of the loop's function.
void BM_MethodCallsOnALocal(benchmark::State& state) {
    run_script_benchmark(state,
                         "var C = function() { this.n = 0; }; C.prototype.step = function(k) { "
                         "this.n += k; return this.n; };"
                         " var c = new C();",
                         "(function(){ var o = c; var s = 0; for (var i = 0; i < 10000; i++) s = "
                         "o.step(1); return s; })()",
                         10000);
}
void BM_DataViewMethods(benchmark::State& state) {
    run_script_benchmark(
        state, "var dv = new DataView(new ArrayBuffer(16));",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) { dv.setUint8(i & 15, i);"
        " s += dv.getUint8(i & 7); } return s; })()",
        10000);
}
void BM_InstanceOf(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var A = function() {}; var B = function() {}; B.prototype = Object.create(A.prototype);"
        " var xs = [new A(), new B(), {}];",
        "(function(){ var n = 0; for (var i = 0; i < 10000; i++) { var x = xs[i % 3];"
        " if (x instanceof B) n++; } return n; })()",
        10000);
}
// The list-library test of each value against a few constructors in turn:
// objects of three kinds and primitives on the left.
void BM_InstanceOfSeveralTargets(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var Pair = function(a, b) { this.car = a; this.cdr = b; };"
        " var Char = function(c) { this.val = c; }; var Str = function(s) { this.val = s; };"
        " var xs = [new Pair(1, null), new Char('a'), new Str('s'), 3, 'text', null];",
        "(function(){ var n = 0; for (var i = 0; i < 10000; i++) { var x = xs[i % 6];"
        " if (x instanceof Pair) n++; if (x instanceof Char) n += 2; if (x instanceof Str) n += 4; "
        "}"
        " return n; })()",
        30000);
}
// The list library's type predicates, called as plain functions on values
// of several kinds: `return p instanceof Pair;` and `return typeof n ===
// "number";`. Items are calls.
void BM_TypePredicateCalls(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var Pair = function(a, b) { this.car = a; this.cdr = b; };"
        " var isPair = function(p) { return p instanceof Pair; };"
        " var isNumber = function(n) { return typeof n === 'number'; };"
        " var xs = [new Pair(1, null), 3, 'text', null, new Pair(2, null), {}];",
        "(function(){ var n = 0; for (var i = 0; i < 10000; i++) { var x = xs[i % 6];"
        " if (isPair(x)) n++; if (isNumber(x)) n += 2; } return n; })()",
        20000);
}
void BM_FunctionCalls(benchmark::State& state) {
    run_script_benchmark(
        state, "var add = function(a, b) { return a + b; };",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s = add(s, 1); return s; })()",
        10000);
}
// The class-library constructor shape: every object made forwards its
// arguments to an initializer with apply.
void BM_ApplyArgumentsConstructor(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var Class = { create: function () { return function () {"
        " this.initialize.apply(this, arguments); }; } }; var V = Class.create();"
        " V.prototype = { initialize: function (x, y) { this.x = x; this.y = y; } };",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) { var v = new V(i, 1); s += v.x; }"
        " return s; })()",
        10000);
}
// The same with defaults on the prototype, which each initializer's
// writes shadow: every object gains its keys over inherited values.
void BM_ApplyArgumentsConstructorOverDefaults(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var Class = { create: function () { return function () {"
        " this.initialize.apply(this, arguments); }; } }; var V = Class.create();"
        " V.prototype = { x: 0, y: 0, z: 0, initialize: function (x, y) { this.x = x; this.y = y;"
        " this.z = x + y; } };",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) { var v = new V(i, 1); s += v.z; }"
        " return s; })()",
        10000);
}
// Constructors of three classes made by one such function, in turn: the
// forwarder's code, which they share, reads the initializer off objects of
// three shapes.
void BM_ApplyArgumentsConstructorsOfThreeClasses(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var Class = { create: function () { return function () {"
        " this.initialize.apply(this, arguments); }; } }; var V = Class.create();"
        " var W = Class.create(); var U = Class.create();"
        " V.prototype = { initialize: function (x, y) { this.x = x; this.y = y; } };"
        " W.prototype = { initialize: function (x) { this.x = x; } };"
        " U.prototype = { initialize: function (x, y, z) { this.x = x + y + z; } };",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) { var v = new V(i, 1);"
        " var w = new W(i); var u = new U(i, 1, 2); s += v.x + w.x + u.x; } return s; })()",
        30000);
}
// Method calls of a function that forwards its arguments to another
// method, as the constructors above forward theirs to their initializer.
void BM_ForwardingMethodCalls(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var o = { k: 1, sum: function (a, b, c) { return this.k + a + b + c; },"
        " forward: function () { return this.sum.apply(this, arguments); } };",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += o.forward(i, 1, 2) & 7;"
        " return s; })()",
        10000);
}
// Calls of a method read off a constructor's prototype, which reads a
// property off a function each time.
void BM_PrototypeMethodsReadOffAConstructor(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var V = function (x, y) { this.x = x; this.y = y; };"
        " V.prototype = { sum: function (a) { return a.x + a.y; } }; var ns = { V: V };"
        " var p = new V(1, 2);",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += ns.V.prototype.sum(p);"
        " return s; })()",
        10000);
}
void BM_FunctionCallMethod(benchmark::State& state) {
    run_script_benchmark(state,
                         "var add = function (a, b) { return this.k + a + b; }; var o = { k: 1 };",
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s = add.call(o, "
                         "s, 1); return s; })()",
                         10000);
}
void BM_FunctionApplyArray(benchmark::State& state) {
    run_script_benchmark(state,
                         "var add = function (a, b) { return this.k + a + b; }; var o = { k: 1 }; "
                         "var args = [1, 2];",
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += "
                         "add.apply(o, args); return s; })()",
                         10000);
}
void BM_FloatArithmetic(benchmark::State& state) {
    run_script_benchmark(
        state, "",
        "(function(){ var x = 0.1, y = 0.7, s = 0; for (var i = 0; i < 10000; i++) {"
        " s = s * 0.5 + x * y - 0.25; x = x + 0.001; } return s; })()",
        10000);
}
// A long run of steps on doubles, each feeding the next: a polynomial in a
// local by Horner's rule, with constants and a product of locals.
void BM_FloatPolynomialSteps(benchmark::State& state) {
    run_script_benchmark(
        state, "",
        "(function(){ var s = 0.5, x = 0.37; for (var i = 0; i < 10000; i++) {"
        " s = (((s * x + 0.5) * x - 0.25) * x + 0.125) * x - 0.0625 + x * x; x = x + 0.0001; }"
        " return s; })()",
        10000);
}
// Sums of products of properties (dot products, through a function and a
// method), whose runs push the property reads they have not used yet.
void BM_FloatDotProducts(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var V = function(x, y, z) { this.x = x; this.y = y; this.z = z; };"
        " V.prototype.dot = function(w) { return this.x * w.x + this.y * w.y + this.z * w.z; };"
        " var dot = function(v, w) { return v.x * w.x + v.y * w.y + v.z * w.z; };"
        " var p = new V(0.1, 0.2, 0.3), q = new V(0.7, 0.11, 0.13);",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += dot(p, q) + p.dot(q);"
        " return s; })()",
        20000);
}
// Lengths of arrays read at one site, as loops over arrays of arrays read
// them.
void BM_ArrayLengthReads(benchmark::State& state) {
    run_script_benchmark(state,
                         "var arrs = []; for (var i = 0; i < 16; i++) { var x = [];"
                         " for (var j = 0; j <= i; j++) x.push(j); arrs.push(x); }",
                         "(function(){ var s = 0; for (var k = 0; k < 64; k++)"
                         " for (var i = 0; i < arrs.length; i++) s += arrs[i].length;"
                         " return s; })()",
                         64 * 16);
}
void BM_FloatArrayElements(benchmark::State& state) {
    run_script_benchmark(
        state, "var f = []; for (var i = 0; i < 1024; i++) f.push(i * 0.37);",
        "(function(){ for (var i = 1; i < 1023; i++) f[i] = (f[i - 1] + f[i + 1]) * 0.499;"
        " return f[7]; })()",
        1022);
}
// A relaxation step whose stored element is also the next step's operand
// (`l = x[c] = ...`), as a fluid solver's inner loop has it.
void BM_FloatArrayRelaxation(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var x = [], x0 = []; for (var i = 0; i < 1024; i++) { x.push(i * 0.37 + 0.01);"
        " x0.push(i * 0.11 + 0.03); }",
        "(function(){ var l = x[0], c = 1, p = 0, n = 2; for (var i = 1; i < 1022; i++)"
        " l = x[c] = (x0[c] + 0.3 * (l + x[++c] + x[++p] + x[++n])) * 0.7; return l; })()",
        1021);
}
// The same step over arrays past 4,096 elements, whose storages are kept
// one vector each (a fluid solver's grids are that large).
void BM_FloatGridRelaxation(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var gx = [], gx0 = []; for (var i = 0; i < 8192; i++) { gx.push(i * 0.37 + 0.01);"
        " gx0.push(i * 0.11 + 0.03); }",
        "(function(){ var l = gx[0], c = 1, p = 0, n = 2; for (var i = 1; i < 8190; i++)"
        " l = gx[c] = (gx0[c] + 0.3 * (l + gx[++c] + gx[++p] + gx[++n])) * 0.7; return l; })()",
        8189);
}
// The same step in a solver's form: the grid's width in a binding of the
// function around the loop's, and the loop's first value read before it.
void BM_FloatGridRelaxationToAnOuterBound(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var gx = [], gx0 = []; for (var i = 0; i < 8192; i++) { gx.push(i * 0.37 + 0.01);"
        " gx0.push(i * 0.11 + 0.03); }"
        " var relax = (function(width){ return function(x, x0){ var l = x[0], c = 1, p = 0,"
        " n = 2; for (var i = 1; i <= width; i++)"
        " l = x[c] = (x0[c] + 0.3 * (l + x[++c] + x[++p] + x[++n])) * 0.7; return l; }; })(8189);",
        "relax(gx, gx0)", 8189);
}
// Bilinear reads of such a grid under keys computed in the step
// (`g[i + row]`), as a fluid solver's advection makes them: element reads
// whose keys the result register gives, inside runs on doubles.
void BM_FloatGridInterpolation(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var gd = [], gd0 = []; for (var i = 0; i < 8192; i++) { gd.push(0);"
        " gd0.push(i * 0.37 + 0.01); }",
        "(function(){ for (var j = 1; j < 127; j++) { var r1 = (j - 1) * 64, r2 = j * 64;"
        " var t1 = j * 0.005, t0 = 1 - t1; for (var i = 1; i < 63; i++) { var s1 = i * 0.01,"
        " s0 = 1 - s1; gd[i + r2] = s0 * (t0 * gd0[i + r1] + t1 * gd0[i + r2])"
        " + s1 * (t0 * gd0[i + 1 + r1] + t1 * gd0[i + 1 + r2]); } } return gd[100]; })()",
        126 * 62);
}
// A step over four grids in turn (a solver's divergence: two read, two
// written), as many arrays as a run keeps the storages of.
void BM_FloatFourGridSteps(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var gu = [], gv = [], gp = [], gdiv = []; for (var i = 0; i < 8192; i++) {"
        " gu.push(i * 0.37 + 0.01); gv.push(i * 0.11 + 0.03); gp.push(0); gdiv.push(0); }",
        "(function(){ var c = 64, n = 65, q = 63, nr = 128, pr = 0; for (var i = 1; i < 8000;"
        " i++) { gdiv[++c] = -0.5 * (gu[++n] - gu[++q] + gv[++nr] - gv[++pr]); gp[c] = 0; }"
        " return gdiv[100]; })()",
        7999);
}
// A semi-Lagrangian step (a solver's advection): each point traced back
// along a velocity, clamped to the grid, its cell found by `| 0` and its
// value interpolated from the four corners; four arrays read and written
// in turn.
void BM_FloatGridAdvection(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var au = [], av = [], ad = [], ad0 = []; for (var i = 0; i < 4356; i++) {"
        " au.push(Math.sin(i) * 3.1); av.push(Math.cos(i * 0.7) * 2.3); ad.push(0);"
        " ad0.push(i * 0.37 + 0.01); }",
        "(function(u, v, d, d0){ var w = 64, h = 64, rs = 66, w5 = w + 0.5, h5 = h + 0.5;"
        " var wdt = 0.1 * w, hdt = 0.1 * h;"
        " for (var j = 1; j <= h; j++) { var pos = j * rs; for (var i = 1; i <= w; i++) {"
        " var x = i - wdt * u[++pos]; var y = j - hdt * v[pos];"
        " if (x < 0.5) x = 0.5; else if (x > w5) x = w5; var i0 = x | 0, i1 = i0 + 1;"
        " if (y < 0.5) y = 0.5; else if (y > h5) y = h5; var j0 = y | 0, j1 = j0 + 1;"
        " var s1 = x - i0, s0 = 1 - s1, t1 = y - j0, t0 = 1 - t1, r1 = j0 * rs, r2 = j1 * rs;"
        " d[pos] = s0 * (t0 * d0[i0 + r1] + t1 * d0[i0 + r2])"
        " + s1 * (t0 * d0[i1 + r1] + t1 * d0[i1 + r2]); } } return d[100]; })(au, av, ad, ad0)",
        64 * 64);
}
// Element copies between such arrays outside a run on doubles, as a
// solver's grid copies and boundary passes make them.
void BM_GridElementCopies(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var ga = [], gb = []; for (var i = 0; i < 8192; i++) { ga.push(i * 0.37 + 0.01);"
        " gb.push(0); }",
        "(function(){ for (var i = 0; i < 8192; i++) gb[i] = ga[i]; return gb[8191]; })()", 8192);
}
void BM_ArrayElementReadsAndWrites(benchmark::State& state) {
    run_script_benchmark(
        state, "var a = []; for (var i = 0; i < 1024; i++) a.push(i);",
        "(function(){ var s = 0; for (var i = 0; i < 1024; i++) { s += a[i]; a[i] = s & 1023; }"
        " return s; })()",
        1024);
}
// Digit arithmetic as multi-precision code does it: element reads and
// writes of local arrays, masks, shifts, sums and products of small
// Integers.
void BM_IntegerDigitLoop(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var xa = [], wa = []; for (var i = 0; i < 1024; i++) { xa.push((i * 7919) & 0xfffffff);"
        " wa.push(i); }",
        "(function(xa, wa){ var x = 12345678, xl = x & 0x3fff, xh = x >> 14, c = 0;"
        " for (var i = 0, j = 0; i < 1024; ) { var l = xa[i] & 0x3fff; var h = xa[i++] >> 14;"
        " var m = xh * l + h * xl; l = xl * l + ((m & 0x3fff) << 14) + wa[j] + c;"
        " c = (l >> 28) + (m >> 14) + xh * h; wa[j++] = l & 0xfffffff; } return c; })(xa, wa)",
        1024);
}
// The same digit loop counted down by `while (--n >= 0)` with its indexes
// stepped by the element reads and writes, as multi-precision code writes
// it: the loop's test is the counted jump against a constant.
void BM_IntegerDigitLoopCountedDown(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var xa = [], wa = []; for (var i = 0; i < 1024; i++) { xa.push((i * 7919) & 0xfffffff);"
        " wa.push(i); }",
        "(function(xa, wa, n){ var x = 12345678, xl = x & 0x3fff, xh = x >> 14, c = 0, i = 0,"
        " j = 0; while (--n >= 0) { var l = xa[i] & 0x3fff; var h = xa[i++] >> 14;"
        " var m = xh * l + h * xl; l = xl * l + ((m & 0x3fff) << 14) + wa[j] + c;"
        " c = (l >> 28) + (m >> 14) + xh * h; wa[j++] = l & 0xfffffff; } return c; })(xa, wa, "
        "1024)",
        1024);
}
// The same digit loop over a few digits, called by turns from two callers
// whose frames leave the value stack at different heights, so that the
// loop starts at two stack bases in turn, as a multiply's and a square's
// calls of one digit routine do.
void BM_IntegerDigitLoopFromTwoCallers(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var xa = [], wa = []; for (var i = 0; i < 16; i++) { xa.push((i * 7919) & 0xfffffff);"
        " wa.push(i); }"
        "var am = function(x, xa, wa, n) { var xl = x & 0x3fff, xh = x >> 14, c = 0;"
        " for (var i = 0, j = 0; i < n; ) { var l = xa[i] & 0x3fff; var h = xa[i++] >> 14;"
        " var m = xh * l + h * xl; l = xl * l + ((m & 0x3fff) << 14) + wa[j] + c;"
        " c = (l >> 28) + (m >> 14) + xh * h; wa[j++] = l & 0xfffffff; } return c; };"
        "var one = function(x) { return am(x, xa, wa, 16); };"
        "var two = function(x) { var p = x + 1, q = p + 1; return am(q, xa, wa, 16) + p - q + 1; "
        "};",
        "(function(){ var c = 0; for (var k = 0; k < 512; k++) c = (c + one(k) + two(k)) & "
        "0xffffff;"
        " return c; })()",
        1024);
}
// Products and sums of two locals and of a local with an element under a
// counted loop, the operator forms that take two registers per operand on
// a 32-bit build; the same script runs in the shell there.
void BM_IntegerProductSums(benchmark::State& state) {
    run_script_benchmark(
        state, "var pa = []; for (var i = 0; i < 1024; i++) pa.push((i * 40503) & 0xffff);",
        "(function(pa){ var s = 0, t = 1; for (var i = 0; i < 1024; i++) { var x = pa[i], y = "
        "pa[i ^ 1];"
        " var p = x * y; s = (s + p - t) & 0xfffffff; t = t + x * 3; } return s + t; })(pa)",
        1024);
}
// Remainders and exact quotients of Integers, of an element by a constant
// and by a local and of a sum: a 64-bit division is a library call on a
// 32-bit build, where these take the 32-bit one; the same script runs in
// the shell there.
void BM_IntegerRemainders(benchmark::State& state) {
    run_script_benchmark(
        state, "var ra = []; for (var i = 0; i < 1024; i++) ra.push(((i * 40503) & 0xffff) + 1);",
        "(function(ra){ var s = 0; for (var i = 0; i < 1024; i++) { var x = ra[i];"
        " s = (s + x % 97 + (i * 31) % x + (x * 12) / 4) % 1000003; } return s; })(ra)",
        1024);
}
// Relations of Integers that decide jumps with an operand on the stack: a
// counter against a bound and an element against a floor, both bindings of
// the enclosing function, and a sum against a difference. On a 32-bit
// build each was a call of the relation test; the same script runs in the
// shell there.
void BM_IntegerComparisons(benchmark::State& state) {
    run_script_benchmark(
        state, "var ca = []; for (var i = 0; i < 1024; i++) ca.push((i * 40503) & 0x3ff);",
        "(function(ca){ var m = 1024, lo = 500; return (function(){ var n = 0;"
        " for (var i = 0; i < m; i++) { var x = ca[i]; if (x >= lo) n++;"
        " if (x + 1 <= m - x) n += 2; } return n; })(); })(ca)",
        1024);
}
// A new Array(n) filled by index: each store fills a hole.
// Strict equality jumps of a local against null and against another
// local holding objects, symbols or null, as list walks test their cells.
void BM_StrictEqualityJumpsOnLocals(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var s = Symbol('s'); var cells = [{}, null, s, {}, null, s, {}, 1];"
        " var test = function (a, b) { var n = 0; if (a === null) n += 1; if (a === b) n += 2;"
        " if (a !== s) n += 4; return n; };",
        "(function(){ var t = 0; for (var i = 0; i < 10000; i++) t += test(cells[i & 7], cells[(i "
        "+ 3) & 7]); return t; })()",
        10000);
}
// Results compared with constants of kinds other than numbers: property
// reads tested against true, null and a string, by jumps and as values.
void BM_StrictEqualityOfResultsWithConstants(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var cells = [{f: true, k: 'a'}, {f: false, k: 'b'}, {f: null, k: 'a'}, {f: true, k: 1}];"
        " var test = function (c) { var n = 0; if (c.f === true) n += 1; if (c.f === null) n += 2;"
        " var same = c.k === 'a'; return same ? n + 4 : n; };",
        "(function(){ var t = 0; for (var i = 0; i < 10000; i++) t += test(cells[i & 3]);"
        " return t; })()",
        10000);
}
// Results and locals compared loosely with null, as linked structures
// test their links: a walk to a list's end (`p.link != null`), a method
// whose whole body tests a this property (`this.v == null ? ...`) and a
// local tested in its caller.
void BM_LooseNullTestsOfLinks(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var N = function(v) { this.link = null; this.v = v; };"
        " N.prototype.tail = function() { var p = this; while (p.link != null) p = p.link;"
        " return p; };"
        " N.prototype.holds = function() { return this.v == null ? 0 : 1; };"
        " var heads = []; for (var i = 0; i < 4; i++) { var h = new N(i & 1 ? null : i);"
        " for (var k = 0; k < 3; k++) { var m = new N(k); m.link = h; h = m; } heads.push(h); }",
        "(function(){ var t = 0; for (var i = 0; i < 10000; i++) { var e = heads[i & 3].tail();"
        " if (e == null) break; t += e.holds(); } return t; })()",
        10000);
}
void BM_ArrayHoleFill(benchmark::State& state) {
    run_script_benchmark(
        state, "",
        "(function(){ var a = new Array(1024); for (var i = 0; i < 1024; i++) a[i] = i;"
        " return a[1023]; })()",
        1024);
}
void BM_ArrayPush(benchmark::State& state) {
    run_script_benchmark(
        state, "",
        "(function(){ var a = []; for (var i = 0; i < 1024; i++) a.push(i); return a.length; })()",
        1024);
}
// Element callbacks: a closure that adds to a variable of its caller, and
// one whose answers make the new array.
void BM_ArrayForEach(benchmark::State& state) {
    run_script_benchmark(
        state, "var xs = []; for (var i = 0; i < 10000; i++) xs.push(i);",
        "(function(){ var s = 0; xs.forEach(function(x) { s += x; }); return s; })()", 10000);
}
void BM_ArrayMap(benchmark::State& state) {
    run_script_benchmark(state, "var xs = []; for (var i = 0; i < 10000; i++) xs.push(i);",
                         "xs.map(function(x) { return x + 1; }).length", 10000);
}
void BM_SortWithComparator(benchmark::State& state) {
    run_script_benchmark(
        state, "var data = []; for (var i = 0; i < 100000; i++) data.push((i * 7919) % 100003);",
        "data.slice().sort(function(a, b) { return a - b; }).length", 100000);
}

void BM_Constructs(benchmark::State& state) {
    run_script_benchmark(
        state, "var P = function(x, y) { this.x = x; this.y = y; };",
        "(function(){ var p; for (var i = 0; i < 10000; i++) p = new P(i, 1); return p.x; })()",
        10000);
}
// Constructs of objects with six keys: each gets a vacant eight-slot
// storage laid out for the keys its constructor adds.
void BM_ConstructsOfSixKeys(benchmark::State& state) {
    run_script_benchmark(state,
                         "var P = function (x) { this.a = x; this.b = x; this.c = x; this.d = x;"
                         " this.e = x; this.f = x; };",
                         "(function(){ var p; for (var i = 0; i < 10000; i++) p = new P(i);"
                         " return p.f; })()",
                         10000);
}
// Calls of a function that reads `arguments`: each call's frame takes
// its argument list as a scoped list from the spare vectors.
void BM_ArgumentsListCalls(benchmark::State& state) {
    run_script_benchmark(state, "var f = function () { return arguments.length; };",
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += f(i, 1);"
                         " return s; })()",
                         10000);
}
void BM_ObjectLiterals(benchmark::State& state) {
    run_script_benchmark(state, "",
                         "(function(){ var p; for (var i = 0; i < 10000; i++) p = {x: i, y: 1, z: "
                         "2}; return p.x; })()",
                         10000);
}
// Array literals of constants, as the tree benchmarks' leaves hold.
void BM_ArrayLiterals(benchmark::State& state) {
    run_script_benchmark(
        state, "",
        "(function(){ var a; for (var i = 0; i < 10000; i++) a = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9];"
        " return a.length; })()",
        10000);
}
void BM_ClosureCreation(benchmark::State& state) {
    run_script_benchmark(
        state, "",
        "(function(){ var f; for (var i = 0; i < 10000; i++) f = function() { return i; };"
        " return f(); })()",
        10000);
}
// The same with an arrow function.
void BM_ArrowClosureCreation(benchmark::State& state) {
    run_script_benchmark(state, "",
                         "(function(){ var f; for (var i = 0; i < 10000; i++) f = () => i;"
                         " return f(); })()",
                         10000);
}
// Calls of closures made just before: each is a new function, whose first
// call fills its call memo.
void BM_NewClosureCalls(benchmark::State& state) {
    run_script_benchmark(state,
                         "var make = function (k) { return function (x) { return x + k; }; };",
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += make(i)(1);"
                         " return s; })()",
                         10000);
}
// The setup of two functions whose indices lie as many apart as the call
// memo has entries (made one after another), so that they share an entry:
// f and g.
const std::string kTwoOfOneEntry =
    "var mk = function (k) { return function (x) { return x + k; }; }; var fs = [];"
    " for (var i = 0; i <= " +
    std::to_string(korva::kScriptCallMemos) + "; i++) fs.push(mk(i));" +
    " var f = fs[0], g = fs[fs.length - 1];";

// Calls of two functions of one entry in turn.
void BM_CallsOfTwoFunctionsOfOneEntry(benchmark::State& state) {
    run_script_benchmark(state, kTwoOfOneEntry.c_str(),
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += f(i) + g(i);"
                         " return s; })()",
                         10000);
}
// The same with one of them called four times as often, the one whose
// memo the order of the first calls leaves among the displaced ones.
void BM_CallsOfTwoFunctionsOfOneEntryAtUnequalRates(benchmark::State& state) {
    run_script_benchmark(state, kTwoOfOneEntry.c_str(),
                         "(function(){ var s = 0; for (var i = 0; i < 2000; i++)"
                         " s += f(i) + g(i) + g(i + 1) + g(i + 2) + g(i + 3); return s; })()",
                         10000);
}
// Calls of a function whose loop is left by a return, most often in its
// first pass, as compiled list walks are: every loop statement pushes a
// catch target as it begins, which the return drops.
void BM_LoopsLeftByAReturn(benchmark::State& state) {
    run_script_benchmark(state,
                         "var l = null; for (var i = 0; i < 4; i++) l = {car: i, cdr: l};"
                         " var has = function (l, x) { while (true) { if (l === null) return false;"
                         " if (l.car === x) return true; l = l.cdr; } };",
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++)"
                         " if (has(l, i & 3)) s++; return s; })()",
                         10000);
}
// Reads of arrays' elements at constant indexes (`p[0]`, `p[1]`), which
// take the out-of-line cached read: pairs kept as two-element arrays.
void BM_ArrayElementsAtConstantIndexes(benchmark::State& state) {
    run_script_benchmark(state, "var ps = []; for (var i = 0; i < 100; i++) ps.push([i, i + 1]);",
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++)"
                         " { var p = ps[i % 100]; s += p[0] + p[1]; } return s; })()",
                         20000);
}
// Calls of two functions of one entry in turn, once 9,096 functions of
// their own code called in turn (twice as many as the entries, and more)
// have made the spilled memos: each call finds the other function's memo
// in its entry. (The runner has no Function constructor: the functions are
// declared in the setup.)
void BM_CallsOfTwoFunctionsOfOneEntryPastTheSpilledMemos(benchmark::State& state) {
    const uint32_t count = 2 * korva::kScriptCallMemos + 904;
    std::string setup = "var fs = [];";
    for (uint32_t i = 0; i < count; ++i)
        setup += "fs.push(function (x) { return x + " + std::to_string(i) + "; });";
    setup +=
        "for (var r = 0; r < 2; r++) for (var i = 0; i < fs.length; i++) fs[i](r);"
        " var f = fs[0], g = fs[" +
        std::to_string(korva::kScriptCallMemos) + "];";
    run_script_benchmark(state, setup.c_str(),
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += f(i) + g(i);"
                         " return s; })()",
                         10000);
}
// Calls of 2000 functions of their own code in turn: each call finds its
// callee's memo in its entry only when the entries hold that many functions
// at once, and another function's otherwise. The script runner has no
// Function constructor, so the functions are written out in the setup.
void BM_CallsOfManyCodesInTurn(benchmark::State& state) {
    std::string setup = "var fs = [];";
    for (int i = 0; i < 2000; i++)
        setup += "fs.push(function (x) { return x + " + std::to_string(i) + "; });";
    run_script_benchmark(
        state, setup.c_str(),
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += fs[i % 2000](i);"
        " return s; })()",
        10000);
}
// Calls of 5000 functions of their own code in turn, once the spilled
// memos are made: more functions than the entries hold, which each call
// finds among the spilled memos when they hold them all.
void BM_CallsOfFiveThousandCodesInTurn(benchmark::State& state) {
    std::string setup = "var fs = [];";
    for (int i = 0; i < 5000; i++)
        setup += "fs.push(function (x) { return x + " + std::to_string(i) + "; });";
    setup += "for (var r = 0; r < 2; r++) for (var i = 0; i < 5000; i++) fs[i](r);";
    run_script_benchmark(state, setup.c_str(),
                         "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s = (s + fs[i % "
                         "5000](i)) & 0xffff;"
                         " return s; })()",
                         10000);
}
// Calls of 2000 closures of a method that calls a storing method and then
// compares a string with a number, in turn: each call fills its memo (the
// fill's analysis of the code) and its evaluation stops at the comparison
// (the state of the stop's instruction), then the frame goes on.
void BM_StoppingCallsOfManyFunctionsInTurn(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var T = { n: 0, mark: function () { this.n = this.n | 1; } }; var os = [];"
        " for (var k = 0; k < 2000; k++) os.push({ t: T, s: '1', m: function () {"
        " this.t.mark(); return this.s == 1; } });",
        "(function(){ var n = 0; for (var i = 0; i < 10000; i++) if (os[i % 2000].m()) n++;"
        " return n; })()",
        10000);
}
// Calls of a maker whose parameters, vars and inner function are all
// captured: each call declares five bindings in a record of its own.
void BM_CallsWithSeveralCapturedLocals(benchmark::State& state) {
    run_script_benchmark(
        state,
        "var make = function (a, b) { var sum = a + b; var count = 0;"
        " function add(x) { count++; return sum + x + a + b; } return add; };",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += make(i, 1)(2);"
        " return s; })()",
        10000);
}
// A captured var declared with a value in a loop of the function that
// owns it: every declaration writes the binding.
void BM_CapturedVarDeclarationsInALoop(benchmark::State& state) {
    run_script_benchmark(state, "",
                         "(function(){ var read = function () { return last; };"
                         " for (var i = 0; i < 10000; i++) { var last = i * 2; }"
                         " return read(); })()",
                         10000);
}
void BM_ArgumentsObjects(benchmark::State& state) {
    run_script_benchmark(
        state, "var g = function() { return arguments.length; };",
        "(function(){ var s = 0; for (var i = 0; i < 10000; i++) s += g(i, 1); return s; })()",
        10000);
}
// Strings joined from a literal, a variable and a literal, as the tree
// benchmarks label their nodes: most results already exist.
void BM_StringConcatenation(benchmark::State& state) {
    run_script_benchmark(
        state, "var tags = []; for (var i = 0; i < 64; i++) tags.push(String(i * 0.1234567));",
        "(function(){ var n = 0; for (var i = 0; i < 10000; i++)"
        " n += ('String for key ' + tags[i & 63] + ' in leaf node').length; return n; })()",
        10000);
}

BENCHMARK(BM_CachedPropertyReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedReadsOfReadResults)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CachedPropertyWrites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OwnAndInheritedReadsInMethods)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoShapePropertyReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TwoShapePropertyWrites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MostlyOneShapePropertyReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FourShapeMethodReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdditionsOverPrototypeDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdditionsOverConstructorPrototypeDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThisPropertyStores)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThisPropertyOperands)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ThisMethodCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordsFilledInByCallers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MethodCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaderMethodCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListReaderCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HolderOfAListReaderCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChoiceAndBitTestCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreAndNestedCallCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoringMethodCallsThenReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PushAndPopMethodCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DotProductAndLengthCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MethodCallsOnALocal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FunctionCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyArgumentsConstructor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyArgumentsConstructorOverDefaults)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyArgumentsConstructorsOfThreeClasses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ForwardingMethodCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PrototypeMethodsReadOffAConstructor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FunctionCallMethod)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FunctionApplyArray)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DataViewMethods)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstanceOf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InstanceOfSeveralTargets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypePredicateCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatArithmetic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatPolynomialSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatDotProducts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayLengthReads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatArrayElements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatArrayRelaxation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatGridRelaxation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatGridRelaxationToAnOuterBound)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatGridInterpolation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatFourGridSteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloatGridAdvection)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridElementCopies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayElementReadsAndWrites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerDigitLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerDigitLoopCountedDown)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerDigitLoopFromTwoCallers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerProductSums)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerRemainders)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntegerComparisons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrictEqualityJumpsOnLocals)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StrictEqualityOfResultsWithConstants)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LooseNullTestsOfLinks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayHoleFill)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayPush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayForEach)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortWithComparator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Constructs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConstructsOfSixKeys)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArgumentsListCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ObjectLiterals)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayLiterals)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClosureCreation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrowClosureCreation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NewClosureCalls)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsWithSeveralCapturedLocals)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapturedVarDeclarationsInALoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsOfTwoFunctionsOfOneEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsOfTwoFunctionsOfOneEntryAtUnequalRates)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsOfTwoFunctionsOfOneEntryPastTheSpilledMemos)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoopsLeftByAReturn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayElementsAtConstantIndexes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsOfManyCodesInTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CallsOfFiveThousandCodesInTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoppingCallsOfManyFunctionsInTurn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArgumentsObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringConcatenation)->Unit(benchmark::kMicrosecond);

}  // namespace
