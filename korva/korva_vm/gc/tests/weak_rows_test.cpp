/*
 * Checks what a collection does to weak keys, WeakMaps, WeakSets, WeakRefs and
 * FinalizationRegistries, and how a cleanup job passes held values to its callback. The tests give
 * objects an id, root some of them, force a collection and find the survivors by id, because a
 * Value taken before the collection may name the wrong place afterwards. Dead registry targets
 * leave their held values in `cleared`, and `cleanup_queued` stops a second job from being queued
 * while one waits. The last fixture fills `cleared` by hand, then queues and runs the job itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva::heap_gc {
namespace {

TEST(WeakKeys, Equality) {
    // The payload does not count for this tag: the table below expects payload 0 to equal payload
    // 7, while for Object keys 3 and 4 differ.
    const WeakKey revoker{Tag::BuiltinProxyRevokerFunction, 0};
    struct Case {
        WeakKey a, b;
        bool equal;
    };
    const Case cases[] = {
        {{Tag::Object, 3}, {Tag::Object, 3}, true},
        {{Tag::Object, 3}, {Tag::Object, 4}, false},
        {{Tag::Symbol, 3}, {Tag::Object, 3}, false},
        {{Tag::Object, 3}, {Tag::Array, 3}, false},
        {revoker, WeakKey{Tag::BuiltinProxyRevokerFunction, 7}, true},
        {revoker, {Tag::BoundFunction, 0}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WeakKey::eq(c.a, c.b), c.equal)
            << int(c.a.tag) << ":" << c.a.payload << " " << int(c.b.tag);
        EXPECT_EQ(WeakKey::eq(c.b, c.a), c.equal);
    }
    // A key with any other tag ends the process, even when both sides are identical. EXPECT_DEATH
    // runs the statement in a child process, so the test itself goes on.
    EXPECT_DEATH(WeakKey::eq(WeakKey{Tag::Number, 1}, WeakKey{Tag::Number, 1}),
                 "neither a Symbol nor an object");
    EXPECT_FALSE(WeakKey::from_value(Value::integer(1)));
    EXPECT_FALSE(WeakKey::from_value(Value::heap(Tag::String, 1)));
    ASSERT_TRUE(WeakKey::from_value(Value::heap(Tag::Symbol, 2)));
    // The payload is the handle's index unchanged: Symbol handle 2 gives payload 2, not a
    // zero-based 1.
    EXPECT_TRUE(
        WeakKey::eq(*WeakKey::from_value(Value::heap(Tag::Symbol, 2)), WeakKey{Tag::Symbol, 2}));
}

// Stands in for the host's job queue. `take` has the shape of the host hook and finds its Jobs
// through the untyped `data` pointer, so that pointer must be set together with the hook.
struct Jobs {
    std::vector<Job> handed;
    static void take(void* data, const Job& job) {
        static_cast<Jobs*>(data)->handed.push_back(job);
    }
};

struct WeakHeap : ::testing::Test {
    Agent agent;
    // Declared after `agent` because it is built from it, and so is also destroyed before it.
    RootScope scope{agent};
    const PropertyKey id_key{Value::small_string("id")};

    // An ordinary object that knows its name.
    Value object(int64_t id) {
        uint32_t o = create_empty_object(agent, kNoObject);
        Value v = OrdinaryObject::value_of(o);
        EXPECT_TRUE(
            PropertyStorage::push(agent, o, v, id_key, Value::integer(id), ElementDescriptor{}));
        return v;
    }
    int64_t id_of(Value v) {
        EXPECT_EQ(v.tag(), Tag::Object);
        // The index is read from the Value as it stands, so `v` must be current. The answer is -1
        // when the property is absent, which is also the id garbage objects carry; live objects
        // need other ids.
        std::optional<StoredProperty> p =
            OrdinaryObject::get_own_property(agent, v.heap_index(), id_key);
        return p ? p->value.signed_payload() : -1;
    }
    // Objects that die before every live one, so that survivors move.
    void garbage(int n) {
        for (int i = 0; i < n; ++i) object(-1);
    }
    ScopedValue root(Value v) { return ScopedValue::scope(agent, v); }
    // Dereferences the optional unchecked: `v` must be a Symbol or an object. The key holds the
    // handle of this moment, so build it again from a root after a collection.
    static WeakKey key(Value v) { return *WeakKey::from_value(v); }
    void collect() {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    }
    uint32_t objects() { return agent.heap.objects.size(); }

    WeakMapHeapData& weak_map(const ScopedValue& r) {
        // Goes through the root on each call, so it still finds the map after a collection has
        // moved it. Take the reference again after collecting or pushing another map.
        return agent.heap.exotics.weak_maps[HeapIndex<WeakMapKind>{r.get(agent).heap_index()}];
    }
    ScopedValue new_weak_map() {
        return root(Value::heap(Tag::WeakMap,
                                agent.heap.exotics.weak_maps.push(WeakMapHeapData{}).one_based));
    }
    // Answers nullopt when the key has no entry. The value found must be an Object, since id_of
    // checks the tag; entries with Integer values are read directly instead.
    std::optional<int64_t> entry_id(const ScopedValue& map, Value k) {
        auto& entries = weak_map(map).entries;
        auto it = entries.find(key(k));
        if (it == entries.end()) return std::nullopt;
        return id_of(it->second);
    }
};

TEST_F(WeakHeap, WeakMapValuesLiveWhileTheirKeysDo) {
    garbage(5);
    ScopedValue map = new_weak_map();
    Value live_key = object(1);
    ScopedValue live_key_root = root(live_key);
    weak_map(map).entries.emplace(key(live_key), object(10));
    // Only reachable as a key, and its value only through it: both go.
    weak_map(map).entries.emplace(key(object(2)), object(20));
    // A key reached only through another entry's value lives once that
    // entry's key is found live; the entry is met before its key is marked.
    Value chained = object(3);
    weak_map(map).entries.emplace(key(chained), object(30));
    Value holder = object(4);
    ScopedValue holder_root = root(holder);
    // The only way to object 3 apart from its own weak key: holder 4 is rooted, its value 3 is
    // marked, and only then does the entry 3 -> 30 count as live.
    weak_map(map).entries.emplace(key(holder), chained);
    // A symbol key, dead (past the well-known symbols, which never die).
    while (agent.heap.symbols.size() < kWellKnownSymbolCount) Symbol::create(agent, Value::empty());
    // The value 50 hangs on this key alone and goes with it. Of five entries, those of object 2
    // and of this symbol are dropped, which leaves three.
    weak_map(map).entries.emplace(key(Symbol::create(agent, Value::empty())), object(50));

    collect();
    EXPECT_EQ(objects(), 5u);  // keys 1, 3, 4 and values 10, 30 (3 is 4's value)
    EXPECT_EQ(weak_map(map).entries.size(), 3u);
    EXPECT_EQ(entry_id(map, live_key_root.get(agent)), 10);
    EXPECT_EQ(entry_id(map, holder_root.get(agent)), 3);
    // `chained` still holds the handle from before the collection, so the moved object is read
    // back through its holder's entry.
    Value chained_now = weak_map(map).entries.at(key(holder_root.get(agent)));
    EXPECT_EQ(entry_id(map, chained_now), 30);
}

TEST_F(WeakHeap, EphemeronsChainAcrossMaps) {
    ScopedValue first = new_weak_map();
    ScopedValue second = new_weak_map();
    garbage(3);
    Value a = object(1), b = object(2), c = object(3), d = object(4);
    // first: a -> b and c -> d, second: b -> c; only a is rooted. Each map
    // is traced once, so whichever goes first, d is reached in a later
    // round.
    weak_map(first).entries.emplace(key(a), b);
    // Marking must alternate between the maps: a in `first` gives b, b in `second` gives c, and c
    // back in `first` gives d. A single pass over each map would lose d.
    weak_map(first).entries.emplace(key(c), d);
    weak_map(second).entries.emplace(key(b), c);
    ScopedValue a_root = root(a);
    collect();
    EXPECT_EQ(objects(), 4u);
    // Each lookup yields the key for the next one, because only `a` has a root to read its new
    // handle from.
    Value b_now = weak_map(first).entries.at(key(a_root.get(agent)));
    EXPECT_EQ(id_of(b_now), 2);
    EXPECT_EQ(entry_id(second, b_now), 3);
    Value c_now = weak_map(second).entries.at(key(b_now));
    EXPECT_EQ(entry_id(first, c_now), 4);
}

TEST_F(WeakHeap, WeakMapTablesShrinkWhenTheirKeysDie) {
    ScopedValue map = new_weak_map();
    std::vector<ScopedValue> kept;
    for (int i = 0; i < 1000; ++i) {
        Value k = object(i);
        weak_map(map).entries.emplace(key(k), Value::integer(i));
        // Roots the keys 0, 100, up to 900, so 10 of 1000 survive. The values are Integers and
        // keep nothing on the heap.
        if (i % 100 == 0) kept.push_back(root(k));
    }
    collect();
    auto& entries = weak_map(map).entries;
    ASSERT_EQ(entries.size(), 10u);
    // Bucket count times load factor is the number of entries the table has room for. It may be at
    // most 4 * 10 + 16 = 56, so a table still sized for 1000 entries fails.
    EXPECT_LE(double(entries.bucket_count()) * entries.max_load_factor(), 4 * 10 + 16);
    for (const ScopedValue& k : kept) {
        Value now = k.get(agent);
        ASSERT_TRUE(entries.count(key(now)));
        // Key and value were made from the same `i`, so this shows that every moved key kept its
        // own value.
        EXPECT_EQ(entries.at(key(now)).signed_payload(), id_of(now));
    }
}

TEST_F(WeakHeap, WeakRefsHoldTheirTargetsOnlyWhileKept) {
    struct Case {
        const char* name;
        bool kept;
        bool rooted_elsewhere;
        bool survives;
    };
    const Case cases[] = {
        {"kept", true, false, true},
        {"not kept, unreachable", false, false, false},
        {"not kept, reachable otherwise", false, true, true},
    };
    for (const Case& c : cases) {
        // Gives up this case's roots at the end of each pass, also on `continue`, so that no
        // target or WeakRef stays rooted into the next case.
        RootScope inner(agent);
        garbage(4);
        Value target = object(7);
        std::optional<ScopedValue> target_root;
        if (c.rooted_elsewhere) target_root = root(target);
        WeakRefHeapData data;
        data.target = key(target);
        data.kept = c.kept;
        ScopedValue ref =
            root(Value::heap(Tag::WeakRef, agent.heap.exotics.weak_refs.push(data).one_based));
        collect();
        const WeakRefHeapData& after =
            agent.heap.exotics.weak_refs[HeapIndex<WeakRefKind>{ref.get(agent).heap_index()}];
        if (!c.survives) {
            // The WeakRef itself is rooted and survives; only its target is emptied.
            EXPECT_TRUE(after.target.is_none()) << c.name;
            continue;
        }
        ASSERT_FALSE(after.target.is_none()) << c.name;
        EXPECT_EQ(id_of(after.target.to_value()), 7) << c.name;
        // The collection reads `kept` but does not reset it, so a kept target stays held through
        // further collections until something else clears the flag.
        EXPECT_EQ(after.kept, c.kept) << c.name;
    }
}

TEST_F(WeakHeap, WeakSetsKeepOnlyLiveMembers) {
    ScopedValue set = root(
        Value::heap(Tag::WeakSet, agent.heap.exotics.weak_sets.push(WeakSetHeapData{}).one_based));
    auto& sets = agent.heap.exotics.weak_sets;
    garbage(3);
    Value dead = object(1), live = object(2);
    ScopedValue live_root = root(live);
    sets[HeapIndex<WeakSetKind>{set.get(agent).heap_index()}].entries.insert(key(dead));
    sets[HeapIndex<WeakSetKind>{set.get(agent).heap_index()}].entries.insert(key(live));
    // Remembers one part of the table's hash key. A different value after the collection shows
    // that the survivors sit under a new hash function, not in the old table with the dead member
    // merely erased.
    uint64_t keys_before = sets.items()[0].entries.hash_function().k0;
    collect();
    const WeakSetHeapData& after = sets[HeapIndex<WeakSetKind>{set.get(agent).heap_index()}];
    EXPECT_EQ(objects(), 1u);
    EXPECT_EQ(after.entries.size(), 1u);
    EXPECT_TRUE(after.entries.count(key(live_root.get(agent))));
    EXPECT_NE(after.entries.hash_function().k0, keys_before);
}

struct Registry : WeakHeap {
    Jobs jobs;
    ScopedValue registry;

    void SetUp() override {
        agent.host_hooks.data = &jobs;
        agent.host_hooks.enqueue_finalization_cleanup_job = &Jobs::take;
        // Realm handles count from 1, so this first record is the realm 1 that the registry names
        // below and the job's root must hold.
        agent.heap.realms.push(RealmRecord{});
        FinalizationRegistryHeapData data;
        data.realm = 1;
        data.cleanup_callback =
            Value::heap(Tag::BuiltinFunction, agent.heap.functions.builtin.push({}).one_based);
        registry =
            root(Value::heap(Tag::FinalizationRegistry,
                             agent.heap.exotics.finalization_registries.push(data).one_based));
    }
    FinalizationRegistryHeapData& data() {
        return agent.heap.exotics.finalization_registries[HeapIndex<FinalizationRegistryKind>{
            registry.get(agent).heap_index()}];
    }
};

TEST_F(Registry, DeadTargetsQueueTheirHeldValuesForOneCleanupJob) {
    garbage(4);
    Value live_target = object(1), token = object(2);
    ScopedValue live_root = root(live_target), token_root = root(token);
    data().targets.emplace(key(live_target), object(10));
    data().targets.emplace(key(object(3)), object(30));  // dies
    // A token entry maps the token to its target's key and needs both alive. Of the four entries
    // here, one loses its token and one its target; this one stays.
    data().tokens.emplace(key(token), key(live_target));
    Value dead_target = object(4);
    data().targets.emplace(key(dead_target), Value::integer(40));
    data().tokens.emplace(key(object(5)), key(live_target));  // the token dies
    Value other_token = object(6);
    ScopedValue other_token_root = root(other_token);
    data().tokens.emplace(key(other_token), key(dead_target));  // the target dies
    Value unregistered_token = object(7);
    ScopedValue unregistered_root = root(unregistered_token);
    // A token without a target has nothing that can die but itself, so its entry stays while the
    // token is rooted.
    data().tokens.emplace(key(unregistered_token), WeakKey::none());

    collect();
    // Held values are strong: 10 and 30 live, targets 3 and 4 do not.
    EXPECT_EQ(objects(), 6u);
    ASSERT_EQ(data().targets.size(), 1u);
    EXPECT_EQ(id_of(data().targets.at(key(live_root.get(agent)))), 10);
    ASSERT_EQ(data().cleared.size(), 2u);
    std::vector<int64_t> cleared;
    for (Value v : data().cleared)
        cleared.push_back(v.tag() == Tag::Object ? id_of(v) : v.signed_payload());
    // The order in which the table gives up its dead targets is not fixed, so the values are
    // sorted before comparing.
    std::sort(cleared.begin(), cleared.end());
    EXPECT_EQ(cleared, (std::vector<int64_t>{30, 40}));
    ASSERT_EQ(data().tokens.size(), 2u);
    EXPECT_TRUE(
        WeakKey::eq(data().tokens.at(key(token_root.get(agent))), key(live_root.get(agent))));
    EXPECT_TRUE(data().tokens.at(key(unregistered_root.get(agent))).is_none());
    EXPECT_FALSE(data().tokens.count(key(other_token_root.get(agent))));

    // One job, holding the registry and its realm.
    ASSERT_EQ(jobs.handed.size(), 1u);
    // A reference into the vector: the collection that hands over a second job may reallocate it,
    // so `job` is last used before that.
    const Job& job = jobs.handed[0];
    EXPECT_EQ(job.kind, kJobFinalizationCleanup);
    EXPECT_EQ(job.realm_present, 1u);
    EXPECT_TRUE(job.argument.get(agent).same_handle(registry.get(agent)));
    EXPECT_EQ(data().cleanup_queued, 1);
    {
        auto slots = agent.global_roots.borrow();
        EXPECT_EQ((*slots)[job.realm_slot].kind, kRootRealm);
        EXPECT_EQ((*slots)[job.realm_slot].index, 1u);
    }

    // While that job waits, later deaths only add to the held values.
    data().targets.emplace(key(object(8)), Value::integer(80));
    collect();
    EXPECT_EQ(jobs.handed.size(), 1u);
    // The values 30 and 40 still wait, and 80 joins them.
    EXPECT_EQ(data().cleared.size(), 3u);

    // Once the job has started, the next collection queues a new one, and
    // reuses the slots the first job gave back.
    uint32_t slots_before = uint32_t(agent.global_roots.borrow()->size());
    // Does by hand what starting the job does: the realm's slot and the argument's slot are given
    // back, and the flag below is reset. With the flag still at 1 the next collection would queue
    // nothing.
    EXPECT_EQ(global_take_record(agent, job.realm_slot, kRootRealm), 1u);
    job.argument.take(agent);
    data().cleanup_queued = 0;
    // No further target dies here; the three values still in `cleared` are enough to queue a job.
    collect();
    ASSERT_EQ(jobs.handed.size(), 2u);
    EXPECT_EQ(agent.global_roots.borrow()->size(), slots_before);
}

TEST_F(Registry, NoJobWithoutAHostQueueOrWithNothingCleared) {
    collect();
    EXPECT_TRUE(jobs.handed.empty());  // nothing died
    agent.host_hooks.enqueue_finalization_cleanup_job = nullptr;
    data().targets.emplace(key(object(1)), Value::integer(1));
    collect();
    EXPECT_EQ(data().cleared.size(), 1u);
    // With no host queue the held value is kept and the flag stays 0, so no job is marked as
    // waiting that was never handed over.
    EXPECT_EQ(data().cleanup_queued, 0);
    EXPECT_TRUE(jobs.handed.empty());
}

TEST_F(Registry, TargetsDoNotKeepThemselvesAlive) {
    // A target that is its own token and whose held value is another target.
    Value a = object(1), b = object(2);
    data().targets.emplace(key(a), Value::integer(1));
    data().targets.emplace(key(b), Value::integer(2));
    // Neither side of a token entry marks its object, so `a` dies even though it is named as
    // target, as token and as the token's target.
    data().tokens.emplace(key(a), key(a));
    collect();
    EXPECT_EQ(objects(), 0u);
    EXPECT_TRUE(data().targets.empty());
    EXPECT_TRUE(data().tokens.empty());
    EXPECT_EQ(data().cleared.size(), 2u);
}

// --- running a cleanup job ----------------------------------------------------

struct Calls {
    // Static because record_held is a plain function with no place for test data. Both fields
    // outlive a test, so each case sets them anew.
    static inline std::vector<int64_t> seen;
    static inline int64_t throw_on = -1;
};

// Records its argument (an Integer); throws when it is `throw_on`.
JsResult<Value> record_held(Agent&, Value, std::span<Value> arguments, Value) {
    int64_t v = arguments[0].signed_payload();
    // Noted before the throw, so the call that throws appears in `seen` too.
    Calls::seen.push_back(v);
    // The error carries the negated argument, so a throw on 3 is recognised by -3.
    if (v == Calls::throw_on) return fail(JsError{Value::integer(-v)});
    return Value::undefined();
}

struct CleanupJob : ::testing::Test {
    testing_doubles::EngineFixture e;
    Agent& agent = e.agent;
    // A plain index and not a root: it is right only as long as no collection moves the registry.
    uint32_t registry = 0;

    void SetUp() override {
        Calls::seen.clear();
        // The cast relies on the hooks' data pointer already naming the EngineFixture; this SetUp
        // replaces only the function.
        agent.host_hooks.enqueue_finalization_cleanup_job = [](void* data, const Job& job) {
            static_cast<testing_doubles::EngineFixture*>(data)->jobs.push_back(job);
        };
        FinalizationRegistryHeapData data;
        data.realm = e.realm;
        data.cleanup_callback = e.builtin(record_held);
        registry = agent.heap.exotics.finalization_registries.push(std::move(data)).one_based;
    }
    FinalizationRegistryHeapData& data() {
        return agent.heap.exotics
            .finalization_registries[HeapIndex<FinalizationRegistryKind>{registry}];
    }
    Job take_job() {
        EXPECT_EQ(e.jobs.size(), 1u);
        Job job = e.jobs.back();
        // Emptied so that the check after the run sees only jobs queued by the run itself.
        e.jobs.clear();
        return job;
    }
};

// The last value goes first, then the others in order; a throw ends the
// job with its error and puts back the values not yet passed, for the job a
// later collection queues.
TEST_F(CleanupJob, CallsTheCallbackOncePerHeldValueAndPutsBackTheRestOnAThrow) {
    struct Case {
        const char* name;
        std::vector<int64_t> cleared;
        int64_t throw_on;
        std::vector<int64_t> called;
        std::vector<int64_t> left;  // waiting afterwards
    };
    // With {1, 2, 3} and a throw on 1, the callback gets 3, then 1, and throws; only 2 is put
    // back. The value whose call threw counts as passed, so a throw on the last call leaves
    // nothing.
    const Case cases[] = {
        {"no throw", {1, 2, 3}, -1, {3, 1, 2}, {}},
        {"throws on the first call", {1, 2, 3}, 3, {3}, {1, 2}},
        {"throws on the second call", {1, 2, 3}, 1, {3, 1}, {2}},
        {"throws on the last call", {1, 2, 3}, 2, {3, 1, 2}, {}},
        {"nothing cleared", {}, -1, {}, {}},
    };
    for (const Case& c : cases) {
        Calls::seen.clear();
        Calls::throw_on = c.throw_on;
        data().cleared.clear();
        for (int64_t v : c.cleared) data().cleared.push_back(Value::integer(v));
        // Queues directly, without a collection, and does so even when `cleared` is empty; that
        // job then runs without calling the callback.
        ASSERT_TRUE(queue_cleanup_job(agent, registry)) << c.name;
        EXPECT_EQ(data().cleanup_queued, 1) << c.name;
        Job job = take_job();
        JsResult<> ran = run_job(agent, job);
        EXPECT_EQ(ran.has_value(), c.throw_on < 0) << c.name;
        if (!ran) {
            EXPECT_EQ(ran.error().value.signed_payload(), -c.throw_on) << c.name;
        }
        EXPECT_EQ(Calls::seen, c.called) << c.name;
        std::vector<int64_t> left;
        for (Value v : data().cleared) left.push_back(v.signed_payload());
        EXPECT_EQ(left, c.left) << c.name;
        // Values put back after a throw do not queue a job by themselves.
        EXPECT_TRUE(e.jobs.empty()) << c.name;
        // The flag must fall after a throw as well, or later collections would take the finished
        // job for a waiting one and the values left would never be passed.
        EXPECT_EQ(data().cleanup_queued, 0) << c.name;
    }
}

}  // namespace
}  // namespace korva::heap_gc
