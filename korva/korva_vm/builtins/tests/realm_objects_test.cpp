// Objects made in one realm and read in another: each keeps the prototype
// of the realm it was made in, whichever realm reads it, and reads its
// methods from there, also through the property caches. `other` is the
// global object of a second realm; the answers are node's (vm contexts).
#include <string>
#include <string_view>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva::testing_script {
namespace {

// Runs tables of small scripts in an agent that holds two realms and compares the string each
// script ends on with the expected one. `expect_realm_cases` builds a `RealmObjectsRun` per row
// and per collection mode, shares the second realm, then evaluates this prelude followed by the
// row. The fixture's constructor takes over promise jobs, so a row can create promises without a
// host loop. Many rows give one letter or digit per object checked: "1111111" means seven objects
// had the expected prototype, and a 0 marks the position of the one that did not.
constexpr std::string_view kRealmObjectsPrelude = "var P = Object.getPrototypeOf;\n";

// The cases' promise jobs are queued and never run: they read what the
// promises were made as.
struct RealmObjectsRun : ScriptFixture {
    // Filled by the hook below and not drained, so a `then` reaction or the rest of an async
    // function stays pending until the run is destroyed.
    std::vector<Job> jobs;

    // The base fixture is constructed first, so `agent` already exists here, and the hook is in
    // place before a script can create a promise. The agent keeps a raw pointer to this object: a
    // copied or moved run would leave its hook writing to the old address.
    RealmObjectsRun() {
        agent.host_hooks.data = this;
        // The lambda captures nothing; the object it works on arrives through `data`, which is the
        // pointer stored one line above.
        agent.host_hooks.enqueue_promise_job = [](void* data, const Job& job) {
            // The cast must name the type whose pointer was stored. If `data` were set from a
            // pointer to the base fixture instead, going through void* and back would no longer be
            // valid.
            static_cast<RealmObjectsRun*>(data)->jobs.push_back(job);
        };
    }
    // gtest leaves this pure virtual; the empty body lets the fixture be created as a local
    // variable, once per row, instead of through TEST_F.
    void TestBody() override {}
};

// Each case in an agent of its own with a second realm, then again with a
// collection at every safepoint.
void expect_realm_cases(std::initializer_list<Case> cases) {
    // The plain pass comes first, so a row failing in both passes points at the prototype logic,
    // and a row failing just in the second points at a value lost or moved by a collection.
    for (const bool collect : {false, true}) {
        for (const Case& c : cases) {
            // Rows set markers on prototypes and replace `exec` without restoring them, so the run
            // must be local to the loop body; reusing it would let one row change the answers of
            // the next.
            RealmObjectsRun run;
            // Must come before the evaluation, since the rows name `other`. A fatal failure in the
            // helper would otherwise end just the helper; the macro turns it into a return from
            // this function, and the remaining rows are skipped.
            ASSERT_NO_FATAL_FAILURE(run.share_a_second_realm());
            if (collect) run.collect_at_every_safepoint();
            // The prelude's `P` becomes a global of the main realm. Code inside `other.eval` has a
            // different global object, so the rows spell out Object.getPrototypeOf there.
            EXPECT_EQ(run.eval(std::string(kRealmObjectsPrelude) + std::string(c.source)),
                      c.expected)
                << (collect ? "collecting everywhere: " : "") << c.source;
        }
    }
}

// Arrays of every way of making one: literals, rest and template
// arrays, the constructor's forms, builtins' results, species across realms,
// methods read through the property caches in either realm, iteration.
TEST(RealmObjects, ArraysKeepTheirRealmsPrototype) {
    // The marker rows read one property site over arrays of alternating realms, three rounds each,
    // so the site is warm when the prototype changes: four arrays times three rounds give
    // "momomomomomo", and a cache that ignored the realm would repeat one letter. Species across
    // realms yields an array of the running method's realm, so other's map called on a main array
    // gives an array of other. A new target whose prototype is null falls back to its own realm's
    // Array.prototype. In the sort row the length becomes 6 with three holes, which sort moves
    // behind 0,1,3.
    expect_realm_cases({
        {"P(new other.Array()) === other.Array.prototype", "true"},
        {"[other.Array(3), other.Array.of(1), other.Array.from([1]), other.eval('[1, 2]'), "
         "other.eval('[]'), other.eval('(function (...a) { return a; })(1)'), "
         "other.eval('(function (s) { return s; })`a`')].map(function (a) { return P(a) === "
         "other.Array.prototype ? 1 : 0; }).join('')",
         "1111111"},
        {"[other.String.prototype.split.call('a,b', ','), other.JSON.parse('{\"a\": [1]}').a, "
         "other.Object.keys({a: 1}), other.Object.entries({a: 1})[0], "
         "other.eval(\"'abc'.match(/b/)\"), other.RegExp.prototype.exec.call(/b/, 'abc'), "
         "other.Object.getOwnPropertyNames(other)].map(function (a) { return P(a) === "
         "other.Array.prototype ? 1 : 0; }).join('')",
         "1111111"},
        {"(P(other.Array.prototype.map.call([1], function (x) { return x; })) === "
         "other.Array.prototype) + ',' + (P(Array.prototype.slice.call(other.eval('[1]'))) === "
         "Array.prototype) + ',' + (P(other.eval('[1, 2]').filter(function () { return true; })) "
         "=== other.Array.prototype)",
         "true,true,true"},
        {"var f = other.eval('(function () {})'); f.prototype = null; (P(Reflect.construct(Array, "
         "[], f)) === other.Array.prototype) + ',' + (P(Reflect.construct(other.Array, [], Array)) "
         "=== Array.prototype)",
         "true,true"},
        {"Array.prototype.marker = 'main'; other.Array.prototype.marker = 'other'; var xs = [[], "
         "other.eval('[]'), [1], other.eval('[1]')]; var s = ''; for (var k = 0; k < 3; k++) for "
         "(var i = 0; i < xs.length; i++) s += xs[i].marker[0]; s",
         "momomomomomo"},
        {"Array.prototype.marker = 'main'; other.Array.prototype.marker = 'other'; other.xs = [[], "
         "other.eval('[]')]; other.eval(\"var s = ''; for (var k = 0; k < 3; k++) for (var i = 0; "
         "i < xs.length; i++) s += xs[i].marker[0]; s\")",
         "momomo"},
        {"var a = other.eval('[]'); (a.push === other.Array.prototype.push) + ',' + (a instanceof "
         "other.Array) + ',' + (a instanceof Array) + ',' + Array.isArray(a)",
         "true,true,false,true"},
        {"other.a = [1]; other.eval('(Object.getPrototypeOf(a) === Array.prototype) + \",\" + (a "
         "instanceof Array) + \",\" + Array.isArray(a) + \",\" + (a.push === "
         "Array.prototype.push)')",
         "false,false,true,false"},
        {"JSON.stringify(other.eval('[1, [2]]')) + "
         "Object.prototype.toString.call(other.eval('[]'))",
         "[1,[2]][object Array]"},
        {"var a = other.eval('[1]'); Object.setPrototypeOf(a, Array.prototype); (P(a) === "
         "Array.prototype) + ',' + a.length + ',' + Object.getOwnPropertyNames(a).join()",
         "true,1,0,length"},
        {"var a = other.eval('[3, 1, 2]'); a.length = 2; a[5] = 0; a.sort(); a.join() + ',' + "
         "(P(a) === other.Array.prototype)",
         "0,1,3,,,,true"},
        {"var s = 0; for (var x of other.eval('[1, 2, 3]')) s += x; s + ',' + [...other.eval('[4, "
         "5]')].length + ',' + Math.max.apply(null, other.eval('[6, 7]'))",
         "6,2,7"},
        {"var it = other.eval('[].values()'); (P(it) === P(other.eval('[][Symbol.iterator]()'))) + "
         "',' + (P(it) === P([].values()))",
         "true,false"},
        {"var a = other.eval('Object.freeze([1])'); Object.isFrozen(a) + ',' + (P(a) === "
         "other.Array.prototype)",
         "true,true"},
    });
}

// RegExps of literals and the constructor; methods of the realm the
// RegExp was made in, also where a builtin would take a shortcut for an
// untouched RegExp.
TEST(RealmObjects, RegExpsKeepTheirRealmsPrototype) {
    // With `exec` replaced in the other realm alone, whether a RegExp counts as untouched has to
    // be judged by the prototype it inherits from, not by the running realm's. So
    // 'abc'.replace(other.eval('/b/'), 'x') stays "abc" although main's replace runs, while main's
    // own /b/ gives "axc". The split row does the same through the splitter: its exec returns
    // null, so one piece is left against two for the main literal. The marker row alternates two
    // RegExps for three rounds, giving "momomo" from a warm site.
    expect_realm_cases({
        {"[new other.RegExp('x'), other.RegExp('x'), other.eval('/x/'), other.eval('/x/g'), "
         "other.RegExp(/x/)].map(function (r) { return P(r) === other.RegExp.prototype ? 1 : 0; "
         "}).join('')",
         "11111"},
        {"RegExp.prototype.marker = 'main'; other.RegExp.prototype.marker = 'other'; var rs = "
         "[/x/, other.eval('/x/')]; var s = ''; for (var k = 0; k < 3; k++) for (var i = 0; i < "
         "rs.length; i++) s += rs[i].marker[0]; s",
         "momomo"},
        {"var r = other.eval('/x/g'); r.lastIndex = 3; r.lastIndex + ',' + (P(r) === "
         "other.RegExp.prototype) + ',' + (r instanceof RegExp) + ',' + (r instanceof "
         "other.RegExp)",
         "3,true,false,true"},
        {"other.RegExp.prototype.exec = function () { return null; }; "
         "other.eval(\"'abc'.replace(/b/, 'x')\") + ',' + 'abc'.replace(other.eval('/b/'), 'x') + "
         "',' + 'abc'.replace(/b/, 'x') + ',' + other.eval('/b/').test('abc')",
         "abc,abc,axc,false"},
        {"other.RegExp.prototype.exec = function () { return null; }; "
         "'a,b'.split(other.eval('/,/')).length + ',' + 'a,b'.split(/,/).length + ',' + "
         "'a,b'.search(other.eval('/,/'))",
         "1,2,-1"},
        {"(P(other.eval(\"'a'.matchAll(/a/g)\")) === P(other.eval(\"'b'.matchAll(/b/g)\"))) + ',' "
         "+ (P(other.eval(\"'a'.matchAll(/a/g)\")) === P('a'.matchAll(/a/g)))",
         "true,false"},
    });
}

// Keyed and weak collections, dates, promises, buffers, views, typed
// arrays and iterators, made by constructors, by builtins and by code of
// the other realm; a constructor's realm when its new target has no
// prototype object.
TEST(RealmObjects, CollectionsBuffersPromisesAndIteratorsKeepTheirRealmsPrototype) {
    // Each pair holds an object and the constructor whose prototype it must have, so a wrong realm
    // shows as a 0 at that pair's position. The iterator row compares with the main realm's
    // iterators and expects them to differ, because their prototypes have no global name to
    // compare against. With f.prototype null, Reflect.construct(Map, [], f) takes the default from
    // f's realm, not from Map's. In the marker row the inner loop stops at 2, so the Set in the
    // list is not read and the answer is "momomo".
    expect_realm_cases({
        {"var made = [[new other.Map(), other.Map], [new other.Set(), other.Set], [new "
         "other.WeakMap(), other.WeakMap], [new other.WeakSet(), other.WeakSet], [new "
         "other.WeakRef({}), other.WeakRef], [new other.FinalizationRegistry(function () {}), "
         "other.FinalizationRegistry], [new other.Date(0), other.Date], [new "
         "other.Promise(function () {}), other.Promise], [new other.ArrayBuffer(8), "
         "other.ArrayBuffer], [new other.DataView(new other.ArrayBuffer(8)), other.DataView]]; "
         "made.map(function (p) { return P(p[0]) === p[1].prototype ? 1 : 0; }).join('')",
         "1111111111"},
        {"['Int8Array', 'Uint8Array', 'Uint8ClampedArray', 'Int16Array', 'Uint16Array', "
         "'Int32Array', 'Uint32Array', 'Float32Array', 'Float64Array', 'BigInt64Array', "
         "'BigUint64Array'].map(function (n) { return P(new other[n](2)) === other[n].prototype ? "
         "1 : 0; }).join('')",
         "11111111111"},
        {"[[other.Promise.resolve(1), other.Promise], [other.eval('Promise.resolve(1).then()'), "
         "other.Promise], [other.eval('(async function () {})()'), other.Promise], "
         "[other.eval('new Uint8Array(4).subarray(1)'), other.Uint8Array], [other.eval('new "
         "ArrayBuffer(4).slice(1)'), other.ArrayBuffer], [other.eval('new Set([1])'), other.Set], "
         "[other.eval('new Map([[1, 2]])'), other.Map]].map(function (p) { return P(p[0]) === "
         "p[1].prototype ? 1 : 0; }).join('')",
         "1111111"},
        {"[other.eval('new Map().keys()'), other.eval('new Set().values()'), "
         "other.eval(\"''[Symbol.iterator]()\"), other.eval('[].keys()')].map(function (it, i) { "
         "var mine = [new Map().keys(), new Set().values(), ''[Symbol.iterator](), [].keys()][i]; "
         "return P(it) !== P(mine) ? 1 : 0; }).join('')",
         "1111"},
        {"var f = other.eval('(function () {})'); f.prototype = null; (P(Reflect.construct(Map, "
         "[], f)) === other.Map.prototype) + ',' + (P(Reflect.construct(RegExp, ['x'], f)) === "
         "other.RegExp.prototype) + ',' + (P(Reflect.construct(Uint8Array, [1], f)) === "
         "other.Uint8Array.prototype) + ',' + (P(Reflect.construct(other.Set, [], Set)) === "
         "Set.prototype)",
         "true,true,true,true"},
        {"Map.prototype.marker = 'main'; other.Map.prototype.marker = 'other'; var ms = [new "
         "Map(), new other.Map(), new Set()]; var s = ''; for (var k = 0; k < 3; k++) for (var i = "
         "0; i < 2; i++) s += ms[i].marker[0]; s + ',' + (new other.Map().set(1, 2).get(1))",
         "momomo,2"},
        {"other.m = new Map(); other.u = new Uint8Array(1); other.eval('(m instanceof Map) + \",\" "
         "+ (u instanceof Uint8Array) + \",\" + (Object.getPrototypeOf(m) === Map.prototype)')",
         "false,false,false"},
    });
}

// Builtin, script, bound and promise-resolving functions, and errors
// thrown by another realm's builtins.
TEST(RealmObjects, FunctionsKeepTheirRealmsPrototype) {
    // A bound function takes the prototype its target has at the moment of binding: `b` is bound
    // before f's prototype becomes null and keeps Function.prototype, while `g` is changed first
    // and its bound function gets Array.prototype. bind goes through call there because g no
    // longer inherits it. The resolve and reject functions belong to the realm of the Promise
    // constructor that made them. The error row calls other's forEach on a main array, so the
    // TypeError comes from the callee's realm and `instanceof TypeError` is false in main.
    expect_realm_cases({
        {"[other.parseInt, other.Array.prototype.push, other.Map, other.eval('(function () {})'), "
         "other.Function.prototype.bind.call(other.eval('(function () {})'))].map(function (f) { "
         "return P(f) === other.Function.prototype ? 1 : 0; }).join('')",
         "11111"},
        {"Function.prototype.marker = 'main'; other.Function.prototype.marker = 'other'; var fs = "
         "[parseInt, other.parseInt, Math.max, other.Math.max]; var s = ''; for (var k = 0; k < 3; "
         "k++) for (var i = 0; i < fs.length; i++) s += fs[i].marker[0]; s",
         "momomomomomo"},
        {"var f = function () {}; var b = f.bind(); Object.setPrototypeOf(f, null); var g = "
         "function () {}; Object.setPrototypeOf(g, Array.prototype); (P(b) === Function.prototype) "
         "+ ',' + (P(Function.prototype.bind.call(g)) === Array.prototype) + ',' + "
         "(P(Function.prototype.bind.call(other.eval('(function () {})'))) === "
         "other.Function.prototype)",
         "true,true,true"},
        {"var r, j; new other.Promise(function (res, rej) { r = res; j = rej; }); (P(r) === "
         "other.Function.prototype) + ',' + (P(j) === other.Function.prototype)",
         "true,true"},
        {"try { other.Array.prototype.forEach.call([1], 0); } catch (e) { (P(e) === "
         "other.TypeError.prototype) + ',' + (e instanceof TypeError) }",
         "true,false"},
    });
}

}  // namespace
}  // namespace korva::testing_script
