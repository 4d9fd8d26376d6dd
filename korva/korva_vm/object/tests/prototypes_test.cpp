/*
 * Checks how prototypes are read and replaced on ordinary, exotic and module namespace objects,
 * and what a replacement does to the shared property lookup caches. The first fixture goes through
 * helpers that expect no thrown error, so a refusal shows as false. The second builds the chain o,
 * middle, grand, fills cache records by looking keys up, changes one link, and then reads the
 * records directly as well as through cached lookups.
 */
#include "korva/korva_vm/object/prototypes.h"

#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/object/tests/prototype_checks.h"

namespace korva::object_testing {
namespace {

struct PrototypeTest : ObjectFixture {
    std::optional<Value> proto_of(Value o) { return prototype_of(agent, o); }
    bool set(Value o, std::optional<Value> p) { return set_prototype(agent, o, p); }
    void freeze(Value o) { object_testing::freeze(agent, o); }
};

TEST_F(PrototypeTest, ANonExtensibleObjectKeepsItsPrototypeButAcceptsTheSameOneAgain) {
    Value a = object(), b = object();
    Value o = object(a);
    freeze(o);
    EXPECT_TRUE(set(o, a));
    EXPECT_FALSE(set(o, b));
    EXPECT_FALSE(set(o, std::nullopt));
    EXPECT_TRUE(is(proto_of(o), a));

    // A null prototype is written as Value::null() when the object is made, but the prototype
    // functions take and return it as an empty optional.
    Value n = object(Value::null());
    freeze(n);
    EXPECT_TRUE(set(n, std::nullopt));
    EXPECT_FALSE(set(n, a));
    EXPECT_FALSE(proto_of(n));
}

TEST_F(PrototypeTest, CyclesAreRefusedAndNothingChanges) {
    Value a = object();
    Value b = object(a);
    Value c = object(b);
    // c inherits from b and b from a, so this link would close the loop a, c, b, a.
    EXPECT_FALSE(set(a, c));
    EXPECT_FALSE(set(a, a));
    EXPECT_TRUE(is(proto_of(a), realm_record().object_prototype));
    // A chain far longer than the native stack could walk recursively.
    Value top = a;
    for (int i = 0; i < 200000; ++i) top = object(top);
    // a lies 200000 links below top and must still be found. c is not on that chain, so the same
    // top is accepted for it.
    EXPECT_FALSE(set(a, top));
    EXPECT_TRUE(set(c, top));
    EXPECT_TRUE(is(proto_of(c), top));
}

TEST_F(PrototypeTest, ACycleThroughAProxyIsNotFollowedPastTheProxy) {
    Value a = object();
    // The prototype of b is a proxy whose target is a. The search for a cycle stops at the proxy,
    // so the link from a to b is accepted although a is reachable again behind it.
    Value b = object(create_proxy(agent, a, object()));
    EXPECT_TRUE(set(a, b));
    EXPECT_TRUE(is(proto_of(a), b));
}

TEST_F(PrototypeTest, TheNewPrototypeGetsAShapeOfItsOwn) {
    Value o = object();
    Value p = object();
    define(p, "x", Value::integer(1));
    // p must start with a shape that is not unique, otherwise the check after the change would
    // prove nothing.
    ASSERT_FALSE(
        ObjectShape::is_unique(agent.heap, OrdinaryObject::record(agent, p.heap_index()).shape));
    EXPECT_TRUE(set(o, p));
    EXPECT_TRUE(
        ObjectShape::is_unique(agent.heap, OrdinaryObject::record(agent, p.heap_index()).shape));
    // The property has to survive the change of shape and be found through the new link.
    EXPECT_VALUE(*Object::internal_get(agent, o, key("x"), o), Value::integer(1));
}

TEST_F(PrototypeTest, ExoticKindsAnswerTheirDefaultUntilGivenAnother) {
    Value f = builtin([](Agent&, Value, std::span<Value>, Value) -> JsResult<Value> {
        return Value::undefined();
    });
    Value e = create_error(
        agent, ErrorHeapData{Value::empty(), Value::empty(), 0, ExceptionType::TypeError});
    Value other = object();
    define(other, "mark", Value::integer(3));
    // The expected defaults come from the realm record; the one for the error is picked by its
    // exception type.
    struct Case {
        Value object;
        Value default_prototype;
    } cases[] = {{f, realm_record().function_prototype},
                 {e, realm_record().error_prototypes[uint8_t(ExceptionType::TypeError)]}};
    for (const Case& c : cases) {
        EXPECT_TRUE(is(proto_of(c.object), c.default_prototype));
        EXPECT_TRUE(set(c.object, c.default_prototype));
        EXPECT_EQ(Object::backing_object(agent, c.object), 0u)
            << "the same prototype needs no backing object";
        EXPECT_TRUE(set(c.object, other));
        EXPECT_NE(Object::backing_object(agent, c.object), 0u);
        EXPECT_TRUE(is(proto_of(c.object), other));
        EXPECT_VALUE(*Object::internal_get(agent, c.object, key("mark"), c.object),
                     Value::integer(3));
        // An explicit null must not fall back to the default of the kind.
        EXPECT_TRUE(set(c.object, std::nullopt));
        EXPECT_FALSE(proto_of(c.object));
    }
    // An exotic object is refused like an ordinary one once non-extensible.
    freeze(f);
    EXPECT_FALSE(set(f, other));
}

TEST_F(PrototypeTest, AModuleNamespaceHasANullPrototypeAndAcceptsOnlyNull) {
    Value ns = Value::heap(
        Tag::Module, agent.heap.exotics.module_namespaces.push(ModuleNamespaceRecord{}).one_based);
    EXPECT_FALSE(proto_of(ns));
    EXPECT_TRUE(set(ns, std::nullopt));
    EXPECT_FALSE(set(ns, object()));
    EXPECT_FALSE(proto_of(ns));
}

// --- lookup caches after a prototype changes ------------------------------------

struct PrototypeCacheTest : PrototypeTest {
    // Declaration order matters here, because middle is initialized from grand and o from middle.
    Value grand = object();
    Value middle = object(grand);  // a prototype: it has a shape of its own
    Value o = object(middle);
    Value unrelated = object();

    // The key up exists on two separate chains with different values, 7 and 2, so an answer taken
    // from the wrong way shows.
    PrototypeCacheTest() {
        define(grand, "up", Value::integer(7));
        define(o, "own", Value::integer(1));
        define(unrelated, "up", Value::integer(2));
    }
    // Looks up starting at the first record of the key, so that ways already recorded can answer.
    TryGetResult cached(Value at, PropertyKey k) {
        return Object::try_get(agent, at, k, at,
                               agent.heap.lookup_caches.first_record(agent.heap, k));
    }
    void fill(Value at, PropertyKey k) {
        // Record numbers start at 1 and 0 means none, so size() + 1 names the record that would be
        // appended next.
        Object::try_get(agent, at, k, at, uint32_t(agent.heap.lookup_caches.records.size() + 1));
        ASSERT_NE(agent.heap.lookup_caches.first_record(agent.heap, k), 0u);
    }
    // The way recorded for `shape` in the chain of `k`, or null.
    struct Way {
        uint16_t word;
        Value holder;
    };
    // Follows next through the records of the key and tests the four ways of each. Record r lies
    // at index r - 1.
    std::optional<Way> way_for(PropertyKey k, uint32_t shape) {
        LookupCaches& c = agent.heap.lookup_caches;
        for (uint32_t r = c.first_record(agent.heap, k); r != 0; r = c.records[r - 1].next)
            for (uint32_t w = 0; w < 4; ++w)
                if (c.records[r - 1].shape[w] == shape)
                    return Way{c.records[r - 1].way[w], c.holders[r - 1][w]};
        return std::nullopt;
    }
    uint32_t shape_of(Value at) { return Object::object_shape(agent, at); }
    // Leaves four kinds of answer behind: found two links up, absent, found on the object itself,
    // and found on an unrelated object under the same key.
    void fill_all() {
        fill(o, key("up"));
        fill(o, key("none"));
        fill(o, key("own"));
        fill(unrelated, key("up"));
        ASSERT_TRUE(way_for(key("up"), shape_of(o)));
        ASSERT_TRUE(way_for(key("up"), shape_of(o))->holder.same_handle(grand));
    }
};

TEST_F(PrototypeCacheTest, ANullPrototypeTurnsWaysFoundAboveIntoAbsentAnswers) {
    ASSERT_TRUE(ObjectShape::is_unique(agent.heap, shape_of(middle)));
    fill_all();
    const uint64_t changes = agent.heap.prototype_change_counter;
    const size_t records = agent.heap.lookup_caches.records.size();
    EXPECT_TRUE(set(middle, std::nullopt));
    EXPECT_EQ(agent.heap.prototype_change_counter, changes + 1);

    // The shape of o has to match its way still, since only middle was changed; the way now has to
    // answer absent and name no holder.
    std::optional<Way> up = way_for(key("up"), shape_of(o));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->word, kWayAbsent);
    EXPECT_FALSE(up->holder.is_object());
    EXPECT_EQ(cached(o, key("up")).kind, TryGetResult::Kind::Unset);
    EXPECT_EQ(cached(o, key("none")).kind, TryGetResult::Kind::Unset);
    EXPECT_VALUE(cached(o, key("own")).value, Value::integer(1));
    EXPECT_VALUE(cached(unrelated, key("up")).value, Value::integer(2));
    // The lookups above were answered without appending a record.
    EXPECT_EQ(agent.heap.lookup_caches.records.size(), records);
}

TEST_F(PrototypeCacheTest, AnotherPrototypeEmptiesTheWaysThroughTheChangedObject) {
    fill_all();
    const std::optional<Way> own_before = way_for(key("own"), shape_of(o));
    const std::optional<Way> unrelated_before = way_for(key("up"), shape_of(unrelated));
    ASSERT_TRUE(own_before && unrelated_before);
    // q supplies both up and none, so a stale absent answer would be as wrong as a stale holder.
    Value q = object(Value::null());
    define(q, "up", Value::integer(5));
    define(q, "none", Value::integer(6));
    EXPECT_TRUE(set(middle, q));

    // Nothing is left that names the old chain or answers absent for o.
    EXPECT_FALSE(way_for(key("up"), shape_of(o)));
    EXPECT_FALSE(way_for(key("none"), shape_of(o)));
    LookupCaches& c = agent.heap.lookup_caches;
    for (size_t r = 0; r < c.holders.size(); ++r)
        for (const Value& h : c.holders[r]) EXPECT_FALSE(h.is_object() && h.same_handle(grand));
    // The lookups must now walk the new chain: up gives 5 instead of 7, and none gives 6 instead
    // of absent.
    EXPECT_VALUE(cached(o, key("up")).value, Value::integer(5));
    EXPECT_VALUE(cached(o, key("none")).value, Value::integer(6));
    // Own-property ways and ways of unrelated shapes stay as they were.
    std::optional<Way> own_after = way_for(key("own"), shape_of(o));
    std::optional<Way> unrelated_after = way_for(key("up"), shape_of(unrelated));
    ASSERT_TRUE(own_after && unrelated_after);
    EXPECT_EQ(own_after->word, own_before->word);
    EXPECT_EQ(unrelated_after->word, unrelated_before->word);
    EXPECT_VALUE(cached(unrelated, key("up")).value, Value::integer(2));
}

TEST_F(PrototypeCacheTest, AnObjectThatIsNoPrototypeLeavesTheCachesAlone) {
    fill_all();
    const uint64_t changes = agent.heap.prototype_change_counter;
    Value q = object(Value::null());
    // No object inherits from o, so no other lookup passes through it and the change is not
    // counted. Even so, the old way to grand must not answer for o any more.
    EXPECT_TRUE(set(o, q));
    EXPECT_EQ(agent.heap.prototype_change_counter, changes);
    EXPECT_EQ(cached(o, key("up")).kind, TryGetResult::Kind::Unset);
}

}  // namespace
}  // namespace korva::object_testing
