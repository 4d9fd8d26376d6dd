// WeakMap, WeakSet, WeakRef and FinalizationRegistry as scripts use them,
// and what a collection forced between scripts leaves of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/builtins/tests/realm_cases.h"
#include "korva/korva_vm/gc/collector.h"

namespace korva {
namespace {

using testing_script::Case;

// Each case pairs a script with the text of its result, or with "throws" and the error it ends in.
// Some scripts replace built-ins such as WeakSet.prototype.add or
// Array.prototype[Symbol.iterator], so the cases depend on not sharing a realm: a later script
// would otherwise run against the altered prototype.
void weak_scripts_expect_cases(std::initializer_list<Case> cases) {
    testing_script::expect_cases_in_fresh_realms("", cases);
}

// Objects, symbols made by Symbol() and well-known symbols such as Symbol.iterator can be held
// weakly. A symbol from Symbol.for cannot: a script can get it back from its key at any time, so
// it would never count as unreachable.
TEST(WeakScripts, KeyRule) {
    // Only storing a bad key throws; get answers undefined, and has and delete answer false. A
    // lone surrogate has no UTF-8 form, so its message carries U+FFFD, the bytes EF BF BD. Keys
    // compare by identity, which is why a second Symbol('k') is not found although its description
    // matches.
    weak_scripts_expect_cases({
        {"new WeakMap().set(1, 0)",
         "throws TypeError: 1 is not a non-null object or unique symbol"},
        {"new WeakMap().set(undefined, 0)",
         "throws TypeError: undefined is not a non-null object or unique symbol"},
        {"new WeakSet().add('s')", "throws TypeError: s is not a non-null object or unique symbol"},
        {"new WeakMap().set(Symbol.for('k'), 0)",
         "throws TypeError: Symbol(k) is not a non-null object or unique symbol"},
        {"new WeakMap().set('\\ud800', 0)",
         "throws TypeError: \xEF\xBF\xBD is not a non-null object or unique symbol"},
        {"var w = new WeakMap(); var s = Symbol('k'); w.set(s, 1).set(Symbol.iterator, 2);"
         "w.get(s) + ':' + w.get(Symbol.iterator) + ':' + w.has(Symbol('k'))",
         "1:2:false"},
        {"var w = new WeakMap(); var r = Symbol.for('k'); '' + w.get(r) + w.has(r) + w.delete(r)",
         "undefinedfalsefalse"},
        {"var w = new WeakMap(); '' + w.get(1) + w.get('x') + w.has(1) + w.delete(1)",
         "undefinedundefinedfalsefalse"},
    });
}

// Covers receiver checks, return values and the constructor's handling of its iterable. The
// receiver is checked before the key: set.call({}, 1, 1) has both wrong, and the error names the
// receiver.
TEST(WeakScripts, WeakMapAndWeakSetMethods) {
    // With a null or undefined iterable the constructor must not even read the adder, so the
    // counting getter stays at 0. With an iterable it goes through the script-visible add and
    // iterator, once each for a single element, and a non-callable add throws even for an empty
    // array. An entry without a value, [k], stores undefined.
    weak_scripts_expect_cases({
        {"WeakMap.prototype.get.call(new Map(), {})", "throws TypeError: Object is not a WeakMap"},
        {"WeakMap.prototype.set.call({}, 1, 1)", "throws TypeError: Object is not a WeakMap"},
        {"WeakSet.prototype.add.call(new WeakMap(), {})",
         "throws TypeError: Expected this to be WeakSet"},
        {"WeakSet.prototype.has.call({}, {})", "throws TypeError: Expected this to be WeakSet"},
        {"var w = new WeakMap(); var k = {}; w.set(k, 1) === w && w.set(k, 2) === w && w.get(k)",
         "2"},
        {"var w = new WeakMap(); var k = {}; w.set(k, 1); w.delete(k) + ':' + w.delete(k) + ':' + "
         "w.has(k)",
         "true:false:false"},
        {"var s = new WeakSet(); var o = {}; s.add(o) === s && s.add(o) === s && s.has(o) && "
         "!s.has({})",
         "true"},
        {"var s = new WeakSet(); var o = {}; s.add(o); s.delete(o) + ':' + s.delete(o) + ':' + "
         "s.has(o) + s.delete(1)",
         "true:false:falsefalse"},
        {"WeakMap()", "throws TypeError: WeakMap Constructor requires 'new'"},
        {"WeakSet()",
         "throws TypeError: calling a builtin WeakSet constructor without new is forbidden"},
        {"var n = 0; Object.defineProperty(WeakMap.prototype, 'set', {get() { n++; }});"
         "new WeakMap(); new WeakMap(null); new WeakSet(undefined); n",
         "0"},
        {"new WeakMap([[{}, 1], [1, 2]])",
         "throws TypeError: 1 is not a non-null object or unique symbol"},
        {"new WeakMap([1])", "throws TypeError: Invalid iterator next return value"},
        {"var k = {}; var w = new WeakMap([[k]]); w.has(k) + ':' + w.get(k)", "true:undefined"},
        {"var a = {}, b = {}; var s = new WeakSet([a, b, a]); s.has(a) && s.has(b)", "true"},
        {"new WeakSet([{}, 1])", "throws TypeError: 1 is not a non-null object or unique symbol"},
        {"var o = {}; var n = 0; var add = WeakSet.prototype.add; var made;"
         "WeakSet.prototype.add = function(v) { n++; made = this; return add.call(this, v); };"
         "var s = new WeakSet([o]); n + ':' + (made === s) + s.has(o)",
         "1:truetrue"},
        {"var o = {}; var values = Array.prototype[Symbol.iterator]; var n = 0;"
         "Array.prototype[Symbol.iterator] = function() { n++; return values.call(this); };"
         "var s = new WeakSet([o]); n + ':' + s.has(o)",
         "1:true"},
        {"(function() { class S extends WeakSet {} var o = {}; var s = new S([o]);"
         " return (Object.getPrototypeOf(s) === S.prototype) + ':' + s.has(o); })()",
         "true:true"},
        {"WeakSet.prototype.add = 5; new WeakSet([])", "throws TypeError: not a function"},
    });
}

// WeakRef and register accept the same targets as the weak collections, though register words its
// error differently. A target may not be its own held value, because the registry holds that value
// strongly and the target could then never be collected.
TEST(WeakScripts, WeakRefAndRegistry) {
    // An undefined token is fine for register, where it means that no token was given, but
    // unregister rejects it. One token may cover several targets: with o1 and o2 both under t, the
    // first unregister(t) removes both and returns true, and the second finds nothing and returns
    // false.
    weak_scripts_expect_cases({
        {"WeakRef({})",
         "throws TypeError: calling a builtin WeakRef constructor without new is forbidden"},
        {"new WeakRef(1)", "throws TypeError: 1 is not a non-null object or unique symbol"},
        {"new WeakRef(Symbol.for('a'))",
         "throws TypeError: Symbol(a) is not a non-null object or unique symbol"},
        {"new WeakRef(Symbol.iterator).deref() === Symbol.iterator", "true"},
        {"var o = {}; new WeakRef(o).deref() === o", "true"},
        {"(function() { class R extends WeakRef {} var o = {}; var r = new R(o);"
         " return (Object.getPrototypeOf(r) === R.prototype) + ':' + (r.deref() === o); })()",
         "true:true"},
        {"WeakRef.prototype.deref.call({})",
         "throws TypeError: Receiver of WeakRef.deref call is not a WeakRef"},
        {"new FinalizationRegistry(1)", "throws TypeError: cleanupCallback is not a function"},
        {"FinalizationRegistry(function() {})",
         "throws TypeError: FinalizationRegistry Constructor requires 'new'"},
        {"new FinalizationRegistry(function() {}).register(1)",
         "throws TypeError: expected target to be an object or symbol"},
        {"new FinalizationRegistry(function() {}).register(Symbol.for('a'))",
         "throws TypeError: expected target to be an object or symbol"},
        {"new FinalizationRegistry(function() {}).register(Symbol('a'))", "undefined"},
        {"var o = {}; new FinalizationRegistry(function() {}).register(o, o)",
         "throws TypeError: target cannot be the held value"},
        {"new FinalizationRegistry(function() {}).register({}, 1, 5)",
         "throws TypeError: unregisterToken must be undefined, object, or a symbol"},
        {"new FinalizationRegistry(function() {}).register({}, 1, undefined)", "undefined"},
        {"new FinalizationRegistry(function() {}).unregister(undefined)",
         "throws TypeError: unregisterToken must be undefined, object, or a symbol"},
        {"FinalizationRegistry.prototype.register.call({}, {})",
         "throws TypeError: Expected this to be FinalizationRegistry"},
        {"var f = new FinalizationRegistry(function() {}); var t = {};"
         "f.register({}, 1, t); f.unregister(t) + ':' + f.unregister(t) + ':' + f.unregister({})",
         "true:false:false"},
        {"var f = new FinalizationRegistry(function() {}); var o = {}, t1 = {}, t2 = {};"
         "f.register(o, 1, t1); f.register(o, 2, t2); f.unregister(t1) + ':' + f.unregister(t2)",
         "true:false"},
        {"var f = new FinalizationRegistry(function() {}); var o1 = {}, o2 = {}, t = {};"
         "f.register(o1, 1, t); f.register(o2, 2, t); f.unregister(t) + ':' + f.unregister(t)",
         "true:false"},
    });
}

// Scripts in one realm with collections forced between them.
struct WeakCollections : testing_script::FreshRealm {
    // Filled by the host hook during a collection; a test runs the jobs itself, so it decides when
    // the cleanup callback is called.
    std::vector<Job> cleanup_jobs;

    void collect() { heap_gc::collect_and_resize(agent.gc()); }

    // Must be called before the collection whose jobs a test wants to see. The hook keeps a raw
    // pointer to this fixture.
    void queue_cleanup_jobs() {
        agent.host_hooks.data = this;
        // The lambda captures nothing and reaches the fixture through the data pointer set above.
        // It only stores the job, so no script runs from inside the hook.
        agent.host_hooks.enqueue_finalization_cleanup_job = [](void* data, const Job& job) {
            static_cast<WeakCollections*>(data)->cleanup_jobs.push_back(job);
        };
    }

    // Reads the entry count straight from the heap, since scripts have no way to ask a WeakMap for
    // its size. The global is evaluated anew on each call, so no handle from before a collection
    // is reused.
    size_t weak_map_entries(std::string_view global) {
        ExecutionResult r = run(global);
        EXPECT_EQ(r.value.tag(), Tag::WeakMap);
        return agent.heap.exotics.weak_maps[HeapIndex<WeakMapKind>{r.value.heap_index()}]
            .entries.size();
    }
};

// An entry's value must not keep its own key alive. The value stored under lost points back to
// lost, so a collector that marked values unconditionally would never drop that entry.
TEST_F(WeakCollections, AnEntryGoesWithItsUnreachableKey) {
    // The function keeps lost and dropped out of the global scope, so nothing reaches them once it
    // returns. The closing 0 makes the script's result a plain number instead of the map that set
    // returns.
    eval(
        "var w = new WeakMap(); var kept = {}; w.set(kept, 'kept');"
        "(function() { var lost = {}; w.set(lost, {back: lost}); var dropped = {}; w.set(dropped, "
        "1); })();"
        "var s = Symbol('alive'); w.set(s, 2); 0");
    // Four keys went in: kept, lost, dropped and the symbol s. The collection leaves the two that
    // globals still hold, kept and s.
    EXPECT_EQ(weak_map_entries("w"), 4u);
    collect();
    EXPECT_EQ(weak_map_entries("w"), 2u);
    EXPECT_EQ(eval("w.get(kept) + ':' + w.get(s) + ':' + w.has({})"), "kept:2:false");
}

// Entries and targets refer to objects by heap position, so a collection that moves survivors has
// to update them as well.
TEST_F(WeakCollections, WeakSetMembersAndWeakRefTargetsSurviveRenumbering) {
    // The 40 junk objects are allocated before a and b. Dropping them frees places below the
    // survivors, which gives the collection a reason to renumber a and b.
    eval(
        "var junk = []; for (var i = 0; i < 40; i++) junk[i] = {i: i};"
        "var a = {}, b = {}; var set = new WeakSet([a, b]); var ref = new WeakRef(b); junk = null; "
        "0");
    collect();
    // The final has({}) checks that a newly allocated object is not mistaken for a member through
    // a stale position.
    EXPECT_EQ(eval("set.has(a) + ':' + set.has(b) + ':' + (ref.deref() === b) + ':' + set.has({})"),
              "true:true:true:false");
}

// Two targets of one registry die in the same collection and share a single cleanup job, which
// calls the callback once per held value.
TEST_F(WeakCollections, CleanupCallbackSeesTheHeldValuesOfCollectedTargets) {
    queue_cleanup_jobs();
    // The function leaves the first two targets without any reference, while the global kept holds
    // the third and its 'k' must not be reported.
    eval(
        "var seen = ''; var f = new FinalizationRegistry(function(held) { seen += held + ';'; });"
        "(function() { f.register({}, 'a'); f.register({}, 'b'); })(); var kept = {}; "
        "f.register(kept, 'k'); 0");
    collect();
    // An ASSERT, because the next line indexes the first job.
    ASSERT_EQ(cleanup_jobs.size(), 1u);
    EXPECT_TRUE(run_job(agent, cleanup_jobs[0]).has_value());
    const std::string seen = eval("seen");
    // The order of the callbacks is left open, so both are accepted. Comparing the whole string
    // also rules out a 'k;' or a value reported twice.
    EXPECT_TRUE(seen == "b;a;" || seen == "a;b;") << seen;
    // The registry must still take registrations after its cleanup has run.
    EXPECT_EQ(eval("f.register({}, 'c'); 'accepted'"), "accepted");
}

}  // namespace
}  // namespace korva
