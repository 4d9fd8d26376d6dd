/*
 * Exercises the lists that keep values alive from C++: scoped entries, which end with their
 * RootScope or a take, and global slots, which are freed by a take and reused. The tests watch the
 * list lengths and slots next to what the handles return. Most heap values are made up from a tag
 * and a number with no object allocated, which works because only the handles are compared.
 * Expected stops run inside EXPECT_DEATH, in a child process, so the parent's Agent is unchanged
 * by them.
 */
#include <gtest/gtest.h>

#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;

// The borrow is a temporary that ends with the statement. Keeping it longer would clash with the
// next handle that needs to change the list.
size_t scoped_length(const Agent& agent) {
    return agent.scoped_roots.borrow()->size();
}
size_t global_length(const Agent& agent) {
    return agent.global_roots.borrow()->size();
}

// The limit for symbols is pinned from both sides: number 13 takes no entry, while 14 does. Values
// without an entry are carried by the handle itself, so get must return them bit for bit.
TEST(ScopedRoots, InlineValuesAndWellKnownSymbolsTakeNoEntry) {
    Agent agent;
    const Value inline_values[] = {
        Value::undefined(),           Value::null(),
        Value::boolean(true),         Value::small_string("abcdefg"),
        Value::integer(-5),           Value::small_f64_bits(0x3FE0000000000000ull),
        Value::small_bigint(1),       Value::heap(Tag::Symbol, 4 /* Symbol.iterator */),
        Value::heap(Tag::Symbol, 13),
    };
    for (Value v : inline_values) {
        ScopedValue h = ScopedValue::scope(agent, v);
        EXPECT_FALSE(h.is_rooted());
        EXPECT_TRUE(h.get(agent).bits_equal(v)) << tag_name(v.tag());
    }
    EXPECT_EQ(scoped_length(agent), 0u);
    EXPECT_TRUE(ScopedValue::scope(agent, Value::heap(Tag::Symbol, 14)).is_rooted());
}

TEST(ScopedRoots, HeapValueIsRootedUntilItsScopeEnds) {
    Agent agent;
    Value s = String::from_str(agent, "a heap string");
    // Declared outside the block so that it outlives the entry it refers to. The scope's end
    // brings the list from 1 back to 0, and a later get must stop the process instead of reading a
    // slot that is gone.
    ScopedString handle;
    {
        RootScope scope(agent);
        handle = ScopedString::scope(agent, s);
        EXPECT_TRUE(handle.is_rooted());
        EXPECT_EQ(scoped_length(agent), 1u);
        EXPECT_TRUE(handle.get(agent).same_handle(s));
    }
    EXPECT_EQ(scoped_length(agent), 0u);
    EXPECT_DEATH(handle.get(agent), "Attempted to access dropped Scoped");
}

TEST(ScopedRoots, MismatchedKindStops) {
    Agent agent;
    // An array is accepted by the object handle, so the kind check admits a family of tags and not
    // just Tag::Object.
    ScopedObject object = ScopedObject::scope(agent, Value::heap(Tag::Array, 2));
    EXPECT_TRUE(object.get(agent).same_handle(Value::heap(Tag::Array, 2)));
    EXPECT_DEATH(ScopedString::scope(agent, Value::heap(Tag::Object, 1)),
                 "Attempted to convert mismatched Scoped");
}

// Entries stay in place while something lies above them, since other handles refer to them by
// position. Taking a and b only clears their entries, so the length stays 4; taking top removes it
// and the two cleared ones below, and stops at keep, leaving 1.
TEST(ScopedRoots, TakingTheTopTrimsEmptyEntriesBelowIt) {
    Agent agent;
    ScopedValue keep = ScopedValue::scope(agent, Value::heap(Tag::Object, 1));
    ScopedValue a = ScopedValue::scope(agent, Value::heap(Tag::Object, 2));
    ScopedValue b = ScopedValue::scope(agent, Value::heap(Tag::Object, 3));
    ScopedValue top = ScopedValue::scope(agent, Value::heap(Tag::Object, 4));
    a.take(agent);
    b.take(agent);
    EXPECT_EQ(scoped_length(agent), 4u);  // not the top: entries only cleared
    EXPECT_TRUE(top.take(agent).same_handle(Value::heap(Tag::Object, 4)));
    EXPECT_EQ(scoped_length(agent), 1u);  // lowered by three
    EXPECT_TRUE(keep.get(agent).same_handle(Value::heap(Tag::Object, 1)));
}

// One handle passes through the possible changes: inline to heap adds an entry, heap to heap
// reuses it, and heap to inline gives up the rooting while the value stays readable.
TEST(ScopedRoots, ReplaceRootsOrUnrootsAsTheValueNeeds) {
    Agent agent;
    ScopedValue h = ScopedValue::scope(agent, Value::integer(1));
    h.replace(agent, Value::heap(Tag::Object, 9));
    EXPECT_TRUE(h.is_rooted());
    EXPECT_EQ(scoped_length(agent), 1u);
    h.replace(agent, Value::heap(Tag::Object, 10));
    EXPECT_EQ(scoped_length(agent), 1u);  // overwritten in place
    EXPECT_TRUE(h.get(agent).same_handle(Value::heap(Tag::Object, 10)));
    h.replace(agent, Value::boolean(false));
    EXPECT_FALSE(h.is_rooted());
    EXPECT_TRUE(h.get(agent).bits_equal(Value::boolean(false)));
}

TEST(ScopedRoots, StackGrowsByDoublingFromFour) {
    Agent agent;
    ScopedValue::scope(agent, Value::heap(Tag::Object, 1));
    EXPECT_EQ(agent.scoped_roots.borrow()->capacity(), 4u);
    // The returned handles are discarded but their entries stay, as no RootScope ends here. The
    // fifth entry no longer fits in four and takes the capacity to 8.
    for (uint32_t i = 0; i < 4; ++i) ScopedValue::scope(agent, Value::heap(Tag::Object, 1));
    EXPECT_EQ(agent.scoped_roots.borrow()->capacity(), 8u);
}

// An argument list handed over as a temporary entry is the entry's list: a
// pooled buffer is neither copied nor freed on the way in.
TEST(ScopedCollections, TemporaryEntryKeepsItsListStorage) {
    Agent agent;
    std::vector<Value> list;
    // A reserve well above the single element makes a copy visible: it would have other storage,
    // and its capacity need not be 16.
    list.reserve(16);
    list.push_back(Value::integer(7));
    const Value* storage = list.data();
    agent.scoped_collections.borrow_mut().push(
        ScopedCollection{kCollectionArguments, std::move(list), 0});
    // The guard is held in a variable because entry refers into the list for the rest of the test.
    auto collections = agent.scoped_collections.borrow();
    ASSERT_EQ(collections->size(), 1u);
    const ScopedCollection& entry = collections->back();
    EXPECT_EQ(entry.values.data(), storage);
    EXPECT_EQ(entry.values.capacity(), 16u);
    ASSERT_EQ(entry.values.size(), 1u);
    EXPECT_TRUE(entry.values[0].bits_equal(Value::integer(7)));
}

TEST(ScopedRoots, RecordsAndSingleKindHandlesCheckTheirKind) {
    Agent agent;
    using ScopedRealm = Scoped<OneKind<kRootRealm>>;
    // A realm is given as a kind and a row number, not as a tagged value, and is read back with
    // get_index.
    ScopedRealm realm = ScopedRealm::scope_record(agent, kRootRealm, 3);
    EXPECT_TRUE(realm.is_rooted());
    EXPECT_EQ(realm.get_index(agent), 3u);
    ScopedPromise promise = ScopedPromise::scope(agent, Value::heap(Tag::Promise, 8));
    EXPECT_EQ(promise.get_index(agent), 8u);
    EXPECT_DEATH(ScopedPromise::scope(agent, Value::heap(Tag::Object, 8)),
                 "Attempted to convert mismatched Scoped");
    EXPECT_DEATH(ScopedFunction::scope(agent, Value::heap(Tag::Array, 1)),
                 "Attempted to convert mismatched Scoped");
    // This function value is a bare tag with no row number, and the function handle must still
    // accept it.
    EXPECT_TRUE(ScopedFunction::scope(agent, Value::unit(Tag::BuiltinProxyRevokerFunction))
                    .get(agent)
                    .is_function());
}

// Free slots work as a stack. The first and then the third slot are released, so the fourth value
// gets the third's slot and the fifth gets the first's; the list never grows past 3. A taken
// handle still reports its old slot, which the comparisons rely on.
TEST(GlobalRoots, ReleasedSlotsAreReusedLastReleasedFirst) {
    Agent agent;
    GlobalValue first = GlobalValue::make(agent, Value::heap(Tag::Object, 1));
    GlobalValue second = GlobalValue::make(agent, Value::heap(Tag::Object, 2));
    GlobalValue third = GlobalValue::make(agent, Value::heap(Tag::Object, 3));
    EXPECT_TRUE(first.take(agent).same_handle(Value::heap(Tag::Object, 1)));
    EXPECT_TRUE(third.take(agent).same_handle(Value::heap(Tag::Object, 3)));
    GlobalValue fourth = GlobalValue::make(agent, Value::heap(Tag::Object, 4));
    EXPECT_EQ(fourth.slot(), third.slot());
    GlobalValue fifth = GlobalValue::make(agent, Value::heap(Tag::Object, 5));
    EXPECT_EQ(fifth.slot(), first.slot());
    EXPECT_EQ(global_length(agent), 3u);
    EXPECT_TRUE(second.get(agent).same_handle(Value::heap(Tag::Object, 2)));
}

TEST(GlobalRoots, StaleFreeListPositionsAreDropped) {
    Agent agent;
    // The global list is still empty, so position 40 names no slot. Making a root has to discard
    // it and append at 0.
    agent.global_free_slots.borrow_mut().push(40);  // beyond the end
    GlobalValue g = GlobalValue::make(agent, Value::heap(Tag::Object, 1));
    EXPECT_EQ(g.slot(), 0u);
    EXPECT_TRUE(agent.global_free_slots.borrow()->empty());
}

TEST(GlobalRoots, InlineValuesOccupyNoSlot) {
    Agent agent;
    GlobalValue g = GlobalValue::make(agent, Value::integer(12));
    EXPECT_FALSE(g.is_rooted());
    EXPECT_EQ(global_length(agent), 0u);
    EXPECT_TRUE(g.take(agent).bits_equal(Value::integer(12)));
}

// The caller holds a bare slot number and must name the kind it expects. The mismatched take
// happens in the child process, so the slot still yields 7 afterwards; that take empties it, and a
// second one stops.
TEST(GlobalRoots, RecordsAreRootedByKindAndAMismatchStops) {
    Agent agent;
    uint32_t slot = global_root_record(agent, kRootRealm, 7);
    EXPECT_DEATH(global_take_record(agent, slot, kRootPromiseReaction),
                 "Invalid Global returned different type than expected");
    EXPECT_EQ(global_take_record(agent, slot, kRootRealm), 7u);
    EXPECT_DEATH(global_take_record(agent, slot, kRootRealm),
                 "Invalid Global returned different type");
}

TEST(RootListsDeathTest, ReentrantBorrowStops) {
    Agent agent;
    // The guard lives to the end of the block, so the scope call asks for the list while it is
    // still mutably borrowed. Both steps have to be inside the death statement to happen in the
    // same process.
    EXPECT_DEATH(
        {
            auto held = agent.scoped_roots.borrow_mut();
            ScopedValue::scope(agent, Value::heap(Tag::Object, 1));
        },
        "root list already borrowed");
}

}  // namespace
