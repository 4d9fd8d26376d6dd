/*
 * Checks a growing set of property keys, and the scoped lists and sets that keep their content in
 * the agent's shared scoped_collections. A scoped handle is a position in that collection, and
 * taking it hands the content back. Entries leave only from the end, so one taken early stays as a
 * taken entry until those after it are taken as well. That is why the tests compare the
 * collection's size before and after.
 */
#include "korva/korva_vm/object/key_sets.h"

#include <vector>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

struct KeySetTest : ObjectFixture {
    // Counts entries that are already taken but not yet trimmed as well as live ones.
    size_t lists() { return agent.scoped_collections.borrow()->size(); }
};

TEST_F(KeySetTest, ASetIsSizedForItsKeysInGroupsOfSeven) {
    // A group serves seven keys, and the number of groups is rounded up to a power of two: 15 keys
    // need three groups and get 4, 29 need five and get 8.
    struct Case {
        uint32_t keys;
        uint32_t groups;
    } cases[] = {{0, 0}, {1, 1}, {7, 1}, {8, 2}, {14, 2}, {15, 4}, {29, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(PropertyKeySet::groups_for(c.keys), c.groups) << c.keys;
        EXPECT_EQ(PropertyKeySet(c.keys).table().group_count(), c.groups) << c.keys;
    }
}

TEST_F(KeySetTest, KeysAreAddedOnceFoundByKindAndPayloadAndRemoved) {
    PropertyKeySet set;
    EXPECT_FALSE(set.contains(agent, key("a")));
    const PropertyKey keys[] = {key("a"), key("a long heap string key"),
                                PropertyKey{Value::integer(1)},
                                PropertyKey{Value::heap(Tag::Symbol, 3)}};
    // insert answers whether the key was new, so the same keys give true on this pass and false on
    // the next.
    for (PropertyKey k : keys) EXPECT_TRUE(set.insert(agent, k));
    for (PropertyKey k : keys) EXPECT_FALSE(set.insert(agent, k));
    EXPECT_EQ(set.size(), 4u);
    EXPECT_TRUE(set.contains(agent, key("a long heap string key")));
    // The set holds the integer 1, but "01" is not how that number is written, so it is a
    // different key.
    EXPECT_FALSE(set.contains(agent, key("01")));
    EXPECT_FALSE(set.contains(agent, PropertyKey{Value::heap(Tag::Symbol, 4)}));
    EXPECT_TRUE(set.remove(agent, key("a")));
    EXPECT_FALSE(set.remove(agent, key("a")));
    EXPECT_FALSE(set.contains(agent, key("a")));
    EXPECT_EQ(set.size(), 3u);
    // Growing past its first size keeps every key.
    PropertyKeySet small(1);
    for (int64_t i = 0; i < 100; ++i) small.insert(agent, PropertyKey{Value::integer(i)});
    for (int64_t i = 0; i < 100; ++i)
        EXPECT_TRUE(small.contains(agent, PropertyKey{Value::integer(i)}));
}

TEST_F(KeySetTest, ScopedListsAreReadPushedAndTakenBackWithTrailingTakenEntries) {
    // Sizes are compared with this starting point, so the test doesn't depend on the collection
    // being empty.
    const size_t before = lists();
    ScopedPropertyKeyVec first = ScopedPropertyKeyVec::from_vec(agent, {key("a")});
    ScopedValueVec second = ScopedValueVec::from_vec(agent, {Value::integer(7)});
    first.push(agent, key("b"));
    second.push(agent, Value::integer(8));
    EXPECT_EQ(first.len(agent), 2u);
    EXPECT_TRUE(first.get(agent, 1) == key("b"));
    EXPECT_EQ(first.to_vec(agent, 1).size(), 1u);
    EXPECT_EQ(second.get(agent, 1).signed_payload(), 8);
    // Taken out of order: the first stays as a taken entry until the last goes.
    std::vector<PropertyKey> keys = first.take(agent);
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_EQ(lists(), before + 2);
    EXPECT_EQ(second.take(agent).size(), 2u);
    EXPECT_EQ(lists(), before);
}

TEST_F(KeySetTest, AScopedListOfAnotherKindOrReadPastItsEndStops) {
    ScopedValueVec values = ScopedValueVec::from_vec(agent, {});
    // Built from a position alone, so nothing is checked here; the mismatch shows only when the
    // list is used.
    ScopedPropertyKeyVec wrong{values.position};
    // googletest runs the dying statement in a child process, so the parent's collection is
    // untouched and values can still be taken.
    EXPECT_DEATH(wrong.len(agent), "scoped list of another kind");
    values.take(agent);
    ScopedPropertyKeyVec keys = ScopedPropertyKeyVec::from_vec(agent, {key("a")});
    EXPECT_DEATH(keys.get(agent, 1), "read after its collection was dropped");
    // Keeps the entry of keys from being trimmed, so the read below meets a taken entry and not a
    // position past the end.
    ScopedPropertyKeyVec outer = ScopedPropertyKeyVec::from_vec(agent, {key("b")});
    keys.take(agent);
    EXPECT_DEATH(keys.get(agent, 0), "read after its collection was dropped");
    outer.take(agent);
}

TEST_F(KeySetTest, AScopedSetIsRootedUntilTakenAndTrimsTrailingTakenEntries) {
    const size_t before = lists();
    ScopedPropertyKeyVec list = ScopedPropertyKeyVec::from_vec(agent, {key("a")});
    PropertyKeySet plain;
    plain.insert(agent, key("x"));
    ScopedPropertyKeySet set = ScopedPropertyKeySet::make(agent, std::move(plain));
    // The list took the position equal to before, so the set gets the next one.
    EXPECT_EQ(set.position(), before + 1);
    set.insert(agent, PropertyKey{Value::integer(4)});
    set.insert(agent, PropertyKey{Value::integer(4)});
    EXPECT_TRUE(set.contains(agent, key("x")));
    EXPECT_TRUE(set.contains(agent, PropertyKey{Value::integer(4)}));
    EXPECT_FALSE(set.contains(agent, key("a")));
    // The rooted entry holds each key once.
    EXPECT_EQ((*agent.scoped_collections.borrow())[set.position()].values.size(), 2u);
    // The set lies above the list and is still live, so nothing can be trimmed until it is taken
    // too.
    list.take(agent);
    EXPECT_EQ(lists(), before + 2);
    PropertyKeySet back = set.take(agent);
    EXPECT_EQ(back.size(), 2u);
    EXPECT_EQ(lists(), before);
}

}  // namespace
}  // namespace korva::object_testing
