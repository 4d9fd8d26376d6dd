#include <gtest/gtest.h>

#include <vector>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"

namespace {

using namespace korva;
using K = ElementArrayKey;

PropertyKey shapes_key(const char* name) {
    return PropertyKey{Value::small_string(name)};
}

// An Agent with one prototype object P (null prototype) and its root shape.
struct ShapeFixture : ::testing::Test {
    Agent agent;
    uint32_t proto = 0;
    uint32_t root = 0;
    void SetUp() override {
        proto = create_empty_object(agent, kNoObject);
        root = ObjectShape::get_shape_for_prototype(agent, OrdinaryObject::value_of(proto));
    }
    ObjectShapeRecord& shape(uint32_t s) { return agent.heap.shapes[s]; }
    uint32_t add(uint32_t s, const char* name) {
        auto r = ObjectShape::add_property(agent, s, shapes_key(name));
        EXPECT_TRUE(r);
        return *r;
    }
};

TEST_F(ShapeFixture, RootShapesAndTheNullPrototype) {
    EXPECT_EQ(ObjectShape::get_shape_for_prototype(agent, kNoObject), 1u);
    EXPECT_EQ(shape(1).key_count, 0u);
    EXPECT_EQ(shape(root).keys_class, K::Empty);
    EXPECT_EQ(shape(root).values_class, K::Empty);
    EXPECT_TRUE(shape(root).prototype.same_handle(OrdinaryObject::value_of(proto)));
    EXPECT_EQ(ObjectShape::get_shape_for_prototype(agent, OrdinaryObject::value_of(proto)), root);
    // The prototype itself was given a keyless unique shape.
    uint32_t own = OrdinaryObject::record(agent, proto).shape;
    EXPECT_EQ(shape(own).keys_class, K::EmptyIntrinsic);
    EXPECT_TRUE(ObjectShape::is_unique(agent.heap, own));
    EXPECT_DEATH(
        ObjectShape::push(
            agent, ObjectShapeRecord{OrdinaryObject::value_of(proto), 0, 1, K::Empty, K::Empty}, 0),
        "Re-set prototype root Object Shape");
}

TEST_F(ShapeFixture, SameKeysShareAShapeAndSiblingsCopyTheList) {
    uint32_t a = add(root, "a");
    EXPECT_EQ(shape(a).keys_class, K::E1);  // the first shapes_key copies into a new E1 list
    uint32_t ab = add(a, "b");
    EXPECT_EQ(add(add(root, "a"), "b"), ab);
    EXPECT_EQ(shape(ab).keys, shape(a).keys);  // b took the free slot of a's list
    uint32_t ac = add(a, "c");
    EXPECT_NE(ac, ab);
    EXPECT_NE(shape(ac).keys, shape(ab).keys);  // slot 1 already held b
    std::span<const PropertyKey> keys =
        agent.heap.elements.get_keys(shape(ac).keys_class, shape(ac).keys, 2);
    EXPECT_EQ(keys[0], shapes_key("a"));
    EXPECT_EQ(keys[1], shapes_key("c"));
    EXPECT_EQ(agent.heap.shapes.links_of(ac).parent, a);
    EXPECT_EQ(ObjectShape::find_transition(agent.heap, a, shapes_key("c")), ac);
    EXPECT_EQ(ObjectShape::find_transition(agent.heap, a, shapes_key("d")), 0u);
    EXPECT_DEATH(ObjectShape::insert_transition(agent.heap, a, shapes_key("c"), ac),
                 "overwrite an existing Object Shape transition");
}

TEST_F(ShapeFixture, KeyListsMoveUpAClassWhenFull) {
    uint32_t ab = add(add(root, "a"), "b");
    uint32_t abc = add(ab, "c");
    EXPECT_EQ(shape(abc).keys_class, K::E2);
    EXPECT_EQ(shape(abc).values_class, K::E2);
    uint32_t abcd = add(abc, "d");
    EXPECT_EQ(shape(abcd).keys_class, K::E2);
    EXPECT_EQ(shape(abcd).keys, shape(abc).keys);
    EXPECT_EQ(agent.heap.elements.key_slots(K::E2, shape(abc).keys)[3], shapes_key("d"));
    EXPECT_EQ(shape(add(abcd, "e")).values_class, K::E3);
}

TEST_F(ShapeFixture, ShapesCharge44Bytes) {
    uint32_t before = agent.allocated_since_collection;
    add(root, "x");
    EXPECT_EQ(agent.allocated_since_collection - before, 44u);
    before = agent.allocated_since_collection;
    add(root, "x");  // a known transition costs nothing
    EXPECT_EQ(agent.allocated_since_collection, before);
}

TEST_F(ShapeFixture, NonExtensibleShapesBypassTheCache) {
    uint32_t a = add(root, "a");
    TransitionCache& cache = agent.heap.transition_cache;
    for (auto& e : cache.entries) e = TransitionCache::Entry{};
    uint32_t locked = root | kNonExtensibleBit;
    uint32_t via_locked = add(locked, "a");
    EXPECT_EQ(via_locked, a | kNonExtensibleBit);
    for (const auto& e : cache.entries) EXPECT_EQ(e.key.tag(), Tag(9));
    uint32_t fresh = add(locked, "z");
    EXPECT_EQ(fresh & kNonExtensibleBit, kNonExtensibleBit);
    EXPECT_EQ(ObjectShape::find_transition(agent.heap, root, shapes_key("z")), shape_index(fresh));
    for (const auto& e : cache.entries) EXPECT_EQ(e.key.tag(), Tag(9));
}

TEST_F(ShapeFixture, TheCacheAnswersRepeatsAndGoesStaleAfterACollection) {
    uint32_t a = add(root, "a");
    add(root, "a");  // found through the table and cached
    const TransitionCache::Entry& e = agent.heap.transition_cache.entries[(root - 1) % 8];
    EXPECT_EQ(e.parent, root);
    EXPECT_EQ(e.child, a);
    // An answer from the cache does not touch the table: poison the table's
    // answer to see that the cache answered.
    agent.heap.shapes.links_of(root).transitions = Table<KeyEntry>{};
    EXPECT_EQ(add(root, "a"), a);

    agent.begin_collection(agent.gc());
    EXPECT_NE(agent.heap.transition_cache.stamp, agent.collection_counter);
    uint32_t b = add(root, "b");  // a new child is not cached
    add(root, "b");               // found: the stale entries are cleared first
    TransitionCache& cache = agent.heap.transition_cache;
    EXPECT_EQ(cache.stamp, agent.collection_counter);
    uint32_t cached = 0;
    for (const auto& x : cache.entries)
        if (x.key.tag() != Tag(9)) {
            ++cached;
            EXPECT_EQ(x.child, b);
        }
    EXPECT_EQ(cached, 1u);
}

// A walk of several keys answers what adding them one at a time does; the
// memo answers only the walk it holds (same start, same keys in the same
// order) and only until a collection, and keeps no walk of a unique shape,
// which gains its keys in place.
TEST_F(ShapeFixture, AShapeWalkIsAnsweredFromItsMemoOnlyForTheSameWalk) {
    ShapeWalkMemo memo;
    auto walk = [&](uint32_t from, const std::vector<const char*>& names) {
        std::vector<PropertyKey> keys;
        for (const char* n : names) keys.push_back(shapes_key(n));
        auto r = ObjectShape::add_properties(agent, from, keys, memo);
        EXPECT_TRUE(r);
        return *r;
    };
    const uint32_t other = ObjectShape::get_shape_for_prototype(
        agent, OrdinaryObject::value_of(create_empty_object(agent, kNoObject)));
    const uint32_t abc = walk(root, {"a", "b", "c"});
    EXPECT_EQ(abc, add(add(add(root, "a"), "b"), "c"));
    struct Case {
        uint32_t from;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {root, {"a", "b"}},
        {root, {"a", "c", "b"}},
        {root, {"a", "b", "d"}},
        {other, {"a", "b", "c"}},
        {root, {}},
        {root, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        walk(root, {"a", "b", "c"});
        uint32_t one_by_one = c.from;
        for (const char* n : c.names) one_by_one = add(one_by_one, n);
        EXPECT_EQ(walk(c.from, c.names), one_by_one) << c.names.size();
    }
    // The memo answers its walk without the transitions: with the start's
    // table emptied and the transition cache stale, only the memo knows.
    walk(root, {"a", "b", "c"});
    agent.heap.shapes.links_of(root).transitions = Table<KeyEntry>{};
    agent.heap.transition_cache.stamp = agent.collection_counter + 1;
    EXPECT_EQ(walk(root, {"a", "b", "c"}), abc);
    // After a collection the same walk is taken again: new shapes now.
    agent.begin_collection(agent.gc());
    agent.heap.transition_cache.stamp = agent.collection_counter + 1;
    EXPECT_NE(walk(root, {"a", "b", "c"}), abc);
    // A unique shape gains the keys in place every time.
    const uint32_t o = create_empty_object(agent, kNoObject);
    ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent, o));
    const uint32_t unique = OrdinaryObject::record(agent, o).shape;
    EXPECT_EQ(walk(unique, {"x"}), unique);
    EXPECT_EQ(walk(unique, {"y"}), unique);
    EXPECT_EQ(walk(unique, {"x"}), unique);
    EXPECT_EQ(shape(unique).key_count, 3u);
}

TEST_F(ShapeFixture, UniqueShapesGrowInPlace) {
    uint32_t o = create_empty_object(agent, kNoObject);
    ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent, o));
    uint32_t s = OrdinaryObject::record(agent, o).shape;
    const char* names[] = {"a", "b", "c", "d"};
    for (const char* n : names) EXPECT_EQ(add(s, n), s);
    EXPECT_EQ(shape(s).values_class, K::E2);
    agent.heap.global_binding_stamp.storage_class = 0;
    EXPECT_EQ(add(s, "e"), s);
    EXPECT_EQ(shape(s).key_count, 5u);
    EXPECT_EQ(shape(s).values_class, K::E3);
    EXPECT_EQ(shape(s).keys_class, K::E3);
    EXPECT_EQ(agent.heap.global_binding_stamp.storage_class, kNoElementClass);
    agent.heap.global_binding_stamp.storage_class = 0;
    EXPECT_EQ(add(s, "f"), s);  // same class: the stamp stays
    EXPECT_EQ(agent.heap.global_binding_stamp.storage_class, 0);
    EXPECT_FALSE(agent.heap.prototype_integer_key);
    ASSERT_TRUE(ObjectShape::add_property(agent, s, PropertyKey{Value::integer(3)}));
    EXPECT_TRUE(agent.heap.prototype_integer_key);
}

TEST_F(ShapeFixture, AncestorsByKeyCount) {
    uint32_t abc = add(add(add(root, "a"), "b"), "c");
    EXPECT_EQ(ObjectShape::ancestor_with_key_count(agent.heap, abc, 0), root);
    EXPECT_EQ(ObjectShape::ancestor_with_key_count(agent.heap, abc, 2), add(add(root, "a"), "b"));
    EXPECT_EQ(ObjectShape::ancestor_with_key_count(agent.heap, abc | kNonExtensibleBit, 3), abc);
    EXPECT_DEATH(ObjectShape::ancestor_with_key_count(agent.heap, abc, 4), "without its ancestor");
    EXPECT_DEATH((void)shape_index(kNonExtensibleBit), "ObjectShape index is a non-zero u31");
    EXPECT_DEATH((void)agent.heap.shapes[900], "Invalid handle ObjectShape\\(900\\)");
}

// --- lookup caches when a unique shape gains a shapes_key ---------------------------

// Objects o -> P -> Q, and an unrelated object u -> Q; P and Q are
// prototypes with unique shapes.
struct CacheFixture : ::testing::Test {
    Agent agent;
    uint32_t q = 0, p = 0, o = 0, u = 0;
    uint32_t o_shape = 0, u_shape = 0;
    void SetUp() override {
        q = create_empty_object(agent, kNoObject);
        p = create_empty_object(agent, OrdinaryObject::value_of(q));
        o = create_empty_object(agent, OrdinaryObject::value_of(p));
        u = create_empty_object(agent, OrdinaryObject::value_of(q));
        // Give P an own property so that the new shapes_key lands at slot 1.
        ASSERT_TRUE(PropertyStorage::push(agent, p, OrdinaryObject::value_of(p),
                                          shapes_key("first"), Value::integer(0),
                                          ElementDescriptor{}));
        o_shape = OrdinaryObject::record(agent, o).shape;
        u_shape = OrdinaryObject::record(agent, u).shape;
    }
    LookupCacheRecord& record(uint32_t r) { return agent.heap.lookup_caches.records[r - 1]; }
    Value& holder(uint32_t r, uint32_t w) { return agent.heap.lookup_caches.holders[r - 1][w]; }
    std::pair<uint32_t, uint32_t> way(uint32_t shape, uint16_t word, Value h) {
        return agent.heap.lookup_caches.add_way(agent.heap, shapes_key("k"), shape, word, h);
    }
    void give_p_k() {
        ASSERT_TRUE(PropertyStorage::push(agent, p, OrdinaryObject::value_of(p), shapes_key("k"),
                                          Value::integer(7), ElementDescriptor{}));
    }
};

TEST_F(CacheFixture, AMissBecomesAHitOnTheNewHolder) {
    auto [r, w] = way(o_shape, kWayAbsent, kNoObject);
    give_p_k();
    EXPECT_EQ(record(r).shape[w], o_shape);
    EXPECT_EQ(record(r).way[w], 1 | kWayOnHolder);
    EXPECT_TRUE(holder(r, w).same_handle(OrdinaryObject::value_of(p)));
}

TEST_F(CacheFixture, AHitAboveTheNewKeyIsRedirectedOnlyThroughIt) {
    Value qv = OrdinaryObject::value_of(q);
    auto [r1, w1] = way(o_shape, 0 | kWayOnHolder, qv);  // found on Q, through P
    auto [r2, w2] = way(u_shape, 0 | kWayOnHolder, qv);  // found on Q, not through P
    uint32_t own_shape = OrdinaryObject::record(agent, p).shape;
    auto [r3, w3] = way(own_shape, kWayAbsent, kNoObject);  // P's own miss
    agent.heap.lookup_caches.records[r3 - 1].storage_class[w3] = 5;
    give_p_k();
    EXPECT_EQ(record(r1).way[w1], 1 | kWayOnHolder);
    EXPECT_TRUE(holder(r1, w1).same_handle(OrdinaryObject::value_of(p)));
    EXPECT_EQ(record(r2).way[w2], kWayOnHolder);
    EXPECT_TRUE(holder(r2, w2).same_handle(qv));
    EXPECT_EQ(record(r3).way[w3], 1);  // now P's own property
    EXPECT_FALSE(holder(r3, w3).is_object());
    EXPECT_EQ(record(r3).storage_class[w3], 5);  // left as it was
}

TEST_F(CacheFixture, OwnHitsAreNeverChanged) {
    auto [r, w] = way(o_shape, 3, kNoObject);
    give_p_k();
    EXPECT_EQ(record(r).way[w], 3);
    EXPECT_EQ(record(r).shape[w], o_shape);
}

TEST_F(CacheFixture, OffsetsPastThirteenBitsEmptyTheWay) {
    auto [r, w] = way(o_shape, kWayAbsent, kNoObject);
    uint64_t generation = agent.heap.cache_generation_counter;
    ObjectShape::update_caches_for_added_key(agent, OrdinaryObject::value_of(p),
                                             OrdinaryObject::record(agent, p).shape,
                                             shapes_key("k"), 8192);
    EXPECT_EQ(record(r).shape[w], 0u);
    EXPECT_EQ(record(r).way[w], 0);
    EXPECT_EQ(agent.heap.cache_generation_counter, generation + 1);
}

TEST_F(CacheFixture, AKeyWithoutACacheOnlyRaisesTheGeneration) {
    auto [r, w] = way(o_shape, kWayAbsent, kNoObject);
    uint64_t generation = agent.heap.cache_generation_counter;
    ASSERT_TRUE(PropertyStorage::push(agent, p, OrdinaryObject::value_of(p), shapes_key("other"),
                                      Value::integer(1), ElementDescriptor{}));
    EXPECT_EQ(agent.heap.cache_generation_counter, generation + 1);
    EXPECT_EQ(record(r).way[w], kWayAbsent);
}

TEST_F(CacheFixture, WaysChainIntoNewRecords) {
    for (uint32_t i = 0; i < 5; ++i) way(o_shape + i, kWayAbsent, kNoObject);
    LookupCaches& caches = agent.heap.lookup_caches;
    uint32_t first = caches.first_record(agent.heap, shapes_key("k"));
    ASSERT_NE(first, 0u);
    EXPECT_NE(record(first).next, 0u);
    EXPECT_EQ(caches.first_record(agent.heap, shapes_key("nothing")), 0u);
    EXPECT_EQ(object_order(Value::heap(Tag::Object, 2), Value::heap(Tag::Object, 3)), -1);
    EXPECT_EQ(object_order(Value::heap(Tag::Array, 1), Value::heap(Tag::Object, 3)), 1);
    EXPECT_EQ(object_order(Value::unit(Tag::BuiltinProxyRevokerFunction),
                           Value::unit(Tag::BuiltinProxyRevokerFunction)),
              0);
}

// A shapes_key's chain stops at its record limit: shapes past it are not cached,
// the ways it holds still answer, and a way emptied later is taken again.
TEST(LookupChains, StopGrowingAtTheirLimit) {
    Agent agent;
    LookupCaches& caches = agent.heap.lookup_caches;
    const uint32_t ways = kLookupChainRecordLimit * 4;
    uint32_t first = 0;
    for (uint32_t shape = 1; shape <= ways; ++shape) {
        auto [r, w] =
            caches.add_way(agent.heap, shapes_key("k"), shape, uint16_t(shape % 100), kNoObject);
        ASSERT_NE(r, 0u) << shape;
        if (shape == 1) first = r;
    }
    const size_t records = caches.records.size();
    EXPECT_EQ(caches.add_way(agent.heap, shapes_key("k"), ways + 1, 0, kNoObject),
              (std::pair<uint32_t, uint32_t>{0, 0}));
    caches.insert_own(first, ways + 2, 0);
    EXPECT_EQ(caches.records.size(), records);
    uint32_t length = 0, last = 0;
    for (uint32_t r = first; r != 0; r = caches.records[r - 1].next) ++length, last = r;
    EXPECT_EQ(length, kLookupChainRecordLimit);
    EXPECT_EQ(caches.records[last - 1].shape[3], ways);
    // Another shapes_key has a chain of its own.
    EXPECT_NE(caches.add_way(agent.heap, shapes_key("j"), ways + 1, 0, kNoObject).first, 0u);
    caches.records[last - 1].shape[3] = 0;
    caches.insert_own(first, ways + 3, 5);
    EXPECT_EQ(caches.records[last - 1].shape[3], ways + 3);
    EXPECT_EQ(caches.records[last - 1].way[3], 5);
}

// The first way of a chain that names `shape`, by walking every record.
CacheWay walked_way(const LookupCaches& caches, uint32_t first, uint32_t shape) {
    for (uint32_t r = first; r != 0; r = caches.records[r - 1].next)
        for (uint32_t w = 0; w < 4; ++w)
            if (caches.records[r - 1].shape[w] == shape) return CacheWay{r, w};
    return {};
}

void expect_same_ways(const LookupCaches& caches, uint32_t first, uint32_t shapes) {
    for (uint32_t shape = 1; shape <= shapes; ++shape) {
        const CacheWay a = caches.find_way(first, shape), b = walked_way(caches, first, shape);
        EXPECT_EQ(a.record, b.record) << shape;
        EXPECT_EQ(a.way, b.way) << shape;
    }
}

// Long chains are found through an index of (chain, shape): every answer,
// asked twice (the second from the index), must be the walk's, also after
// ways were emptied, after shapes that had no way were given one, and for
// two keys whose pairs share index slots.
TEST(LookupChains, LongChainsAnswerAsTheWalk) {
    Agent agent;
    LookupCaches& caches = agent.heap.lookup_caches;
    constexpr uint32_t kShapes = 300;
    for (uint32_t shape = 2; shape <= kShapes; shape += 2) {
        ASSERT_NE(caches.add_way(agent.heap, key("k"), shape, 1, kNoObject).first, 0u);
        ASSERT_NE(caches.add_way(agent.heap, key("j"), kShapes + 1 - shape, 2, kNoObject).first,
                  0u);
    }
    const uint32_t k = caches.first_record(agent.heap, key("k"));
    const uint32_t j = caches.first_record(agent.heap, key("j"));
    for (int round = 0; round < 2; ++round) {
        expect_same_ways(caches, k, kShapes);
        expect_same_ways(caches, j, kShapes);
    }
    // An emptied way is no longer answered; a shape the index knew as
    // missing is found once a way names it.
    const CacheWay emptied = caches.find_way(k, 40);
    ASSERT_NE(emptied.record, 0u);
    caches.records[emptied.record - 1].shape[emptied.way] = 0;
    EXPECT_EQ(caches.find_way(k, 40).record, 0u);
    EXPECT_EQ(caches.find_way(k, 41).record, 0u);
    const auto [r41, w41] = caches.add_way(agent.heap, key("k"), 41, 3, kNoObject);
    ASSERT_NE(r41, 0u);
    EXPECT_EQ(caches.find_way(k, 41).record, r41);
    EXPECT_EQ(caches.find_way(k, 41).way, w41);
    EXPECT_EQ(caches.find_way(k, 43).record, 0u);
    caches.insert_own(k, 43, 4);
    EXPECT_NE(caches.find_way(k, 43).record, 0u);
    expect_same_ways(caches, k, kShapes);
    expect_same_ways(caches, j, kShapes);
}

// An own way for a shape that a long chain holds already is not added
// again, whether the index has the pair or the walk finds it; once the
// index names a way that no longer holds the shape (emptied, or taken by
// another), the shape is given a way again.
TEST(LookupChains, OwnWaysOfShapesTheChainHoldsAreNotAddedTwice) {
    Agent agent;
    LookupCaches& caches = agent.heap.lookup_caches;
    constexpr uint32_t kShapes = 40;
    for (uint32_t shape = 1; shape <= kShapes; ++shape)
        ASSERT_NE(caches.add_way(agent.heap, key("k"), shape, 1, kNoObject).first, 0u);
    const uint32_t k = caches.first_record(agent.heap, key("k"));
    auto ways_naming = [&](uint32_t shape) {
        uint32_t count = 0;
        for (uint32_t r = k; r != 0; r = caches.records[r - 1].next)
            for (uint32_t w = 0; w < 4; ++w) count += caches.records[r - 1].shape[w] == shape;
        return count;
    };
    struct Emptying {
        uint32_t shape;
        uint32_t replaced_by;  // 0: the way is emptied
    };
    for (const Emptying e : {Emptying{30, 0}, Emptying{31, kShapes + 5}, Emptying{2, 0}}) {
        // Twice: by the walk, then by the index that walk noted.
        const size_t records = caches.records.size();
        for (int round = 0; round < 2; ++round) {
            caches.insert_own(k, e.shape, 7);
            EXPECT_EQ(ways_naming(e.shape), 1u) << e.shape;
            EXPECT_EQ(caches.records.size(), records) << e.shape;
        }
        const CacheWay held = walked_way(caches, k, e.shape);
        ASSERT_NE(held.record, 0u) << e.shape;
        caches.records[held.record - 1].shape[held.way] = e.replaced_by;
        caches.insert_own(k, e.shape, 7);
        EXPECT_EQ(ways_naming(e.shape), 1u) << e.shape;
        const CacheWay given = caches.find_way(k, e.shape);
        ASSERT_NE(given.record, 0u) << e.shape;
        EXPECT_EQ(caches.records[given.record - 1].way[given.way], 7) << e.shape;
    }
    expect_same_ways(caches, k, kShapes + 5);
}

// A full chain refuses new ways without walking until the index is
// emptied (as every collection does); then an emptied way is taken again.
TEST(LookupChains, AFullChainRefusesWaysUntilTheIndexIsEmptied) {
    Agent agent;
    LookupCaches& caches = agent.heap.lookup_caches;
    const uint32_t ways = kLookupChainRecordLimit * 4;
    for (uint32_t shape = 1; shape <= ways; ++shape)
        ASSERT_NE(caches.add_way(agent.heap, key("k"), shape, 0, kNoObject).first, 0u);
    const uint32_t first = caches.first_record(agent.heap, key("k"));
    EXPECT_EQ(caches.add_way(agent.heap, key("k"), ways + 1, 0, kNoObject).first, 0u);
    const CacheWay hole = caches.find_way(first, 7);
    caches.records[hole.record - 1].shape[hole.way] = 0;
    EXPECT_EQ(caches.add_way(agent.heap, key("k"), ways + 1, 0, kNoObject).first, 0u);
    caches.forget_way_index();
    const auto [r, w] = caches.add_way(agent.heap, key("k"), ways + 1, 0, kNoObject);
    EXPECT_EQ(r, hole.record);
    EXPECT_EQ(w, hole.way);
    EXPECT_EQ(caches.find_way(first, ways + 1).record, hole.record);
    expect_same_ways(caches, first, ways + 2);
}

}  // namespace
