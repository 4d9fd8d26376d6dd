/*
 * Checks that data held in the garbage-collected heap stays reachable and correct once a
 * collection has dropped dead items and moved the survivors to lower indexes. The first tests
 * build marks and index maps by hand and call a single sweep or compaction step, so the expected
 * index of every survivor can be worked out on paper. The later ones share a fixture that owns a
 * whole agent: they allocate garbage first, root a few values, run a full collection and read
 * everything back through the roots. Heap indexes start at 1, and a raw index or value taken
 * before a collection is stale after it. Anything needed afterwards therefore has to be rooted and
 * fetched again.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/collector_kinds.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/bigint.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva::heap_gc {
namespace {

// Copies the characters out of the heap, so the result stays valid when strings are later added or
// moved. The tag check is an EXPECT: a value of another tag is reported, but the lookup below
// still runs with its index.
std::string object_rows_text_of(Agent& agent, Value v) {
    EXPECT_EQ(v.tag(), Tag::String);
    Text t = agent.heap.strings[StringIndex{v.heap_index()}].as_text();
    return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

// The bits of one kind of `count` items, all marked but `dead`.
HeapBits marks(uint32_t count, std::initializer_list<uint32_t> dead) {
    // There is just one kind, so callers find its range in ranges[0] and its bits are set under
    // kind 0. Items count from 1, which is why the loop includes `count` itself.
    const uint32_t lengths[1] = {count};
    HeapBits bits = HeapBits::allocate(lengths);
    for (uint32_t i = 1; i <= count; ++i)
        if (std::find(dead.begin(), dead.end(), i) == dead.end()) bits.test_and_set(0, i);
    return bits;
}

// Only the getter names a function; the setter stays empty. The function index is used as given,
// so a test that works on maps alone needs no function record behind it.
ElementDescriptors getter_at(uint32_t slot, uint32_t function) {
    ElementDescriptors d;
    d.insert(slot,
             ElementDescriptor{12, Value::heap(Tag::BuiltinFunction, function), Value::empty()});
    return d;
}

// A storage without descriptors and a slot without an entry both give the empty value. A lost
// entry then fails the caller's handle comparison instead of dereferencing null.
Value getter_of(const ElementArray& array, uint32_t storage, uint32_t slot) {
    const ElementDescriptors* d = array.find_descriptors(storage);
    if (!d || !d->get(slot)) return Value::empty();
    return d->get(slot)->getter;
}

// Two maps are at work at once: the storage map gives the new keys of the descriptor entries, and
// the function map gives the new handles inside them. An index drops by the number of dead items
// below it, so 10 becomes 9 (3 died) and 20 becomes 18 (3 and 15 died).
TEST(ElementDescriptors, FollowTheirStoragesToTheirNewIndexes) {
    // Storages 10 and 20 have descriptors; 3 and 15 died; 5 (live, so 4
    // afterwards) and 15 share the class's shared descriptors.
    ElementArray array;
    array.insert_descriptors(10, getter_at(0, 4));
    array.insert_descriptors(20, getter_at(1, 6));
    array.insert_descriptors(3, getter_at(0, 4));
    array.shared_descriptors = getter_at(2, 6);
    // A sharer has both its bits on but no entry of its own in `descriptors`; its accessors are
    // looked up in the one shared set. That is why the map is expected to hold two entries later,
    // not three or four.
    for (uint32_t shared : {5u, 15u}) {
        auto [word, mask] = array.mark_has_descriptors(shared);
        word->has |= mask;
        word->shared |= mask;
    }
    // Puts an index that is about to change into the write cache. Storage 10 is called 9 after the
    // sweep, so a remembered 10 would point at the wrong storage; the sweep is expected to leave
    // the cache empty.
    array.write_cache.note(10, 0);
    HeapBits bits = marks(20, {3, 15});
    CompactionMap map = heap_bits::build_compaction_map(bits, bits.ranges[0]);
    Maps maps;
    HeapBits function_bits = marks(6, {1});  // builtin function 1 died: 4 -> 3, 6 -> 5
    maps.kinds[KindBuiltinFunction] =
        heap_bits::build_compaction_map(function_bits, function_bits.ranges[0]);

    sweep_element_descriptors(array, map, maps);
    EXPECT_EQ(array.descriptors.size(), 2u);
    EXPECT_TRUE(getter_of(array, 9, 0).same_handle(Value::heap(Tag::BuiltinFunction, 3)));
    EXPECT_TRUE(getter_of(array, 18, 1).same_handle(Value::heap(Tag::BuiltinFunction, 5)));
    // Goes up to the old count of 20 although 18 storages remain. Bits left behind at the old
    // indexes 5, 10 and 20, or past the new end, are caught as well as missing ones.
    for (uint32_t i = 1; i <= 20; ++i) {
        EXPECT_EQ(array.has_descriptors_bit(i), i == 9 || i == 18 || i == 4) << i;
        EXPECT_EQ(array.shared_descriptors_bit(i), i == 4) << i;
    }
    ASSERT_TRUE(array.shared_descriptors);
    // Storage 4 has no entry of its own, so this lookup has to go through the shared set. It also
    // shows that the shared getter was renumbered, from 6 to 5.
    EXPECT_TRUE(getter_of(array, 4, 2).same_handle(Value::heap(Tag::BuiltinFunction, 5)));
    EXPECT_TRUE(array.write_cache.empty());

    // When the last sharer dies the shared descriptors go.
    HeapBits later = marks(18, {4});
    // Only storage 4 dies here, so 9 becomes 8 and 18 becomes 17. The empty Maps has no map for
    // functions, and function handles are left as they are.
    sweep_element_descriptors(array, heap_bits::build_compaction_map(later, later.ranges[0]),
                              Maps{});
    EXPECT_FALSE(array.shared_descriptors);
    EXPECT_EQ(array.descriptors.size(), 2u);
    EXPECT_TRUE(array.has_descriptors_bit(8));
    EXPECT_TRUE(array.has_descriptors_bit(17));
    for (uint32_t i = 1; i <= 18; ++i) EXPECT_FALSE(array.shared_descriptors_bit(i)) << i;
}

// With nothing dead the storage map changes no index, so the entry, its bit and its function
// handle must all read the same as before. The clear bit at index 1 shows that no neighbour was
// marked on the way.
TEST(ElementDescriptors, NoDeadStorageMovesNoEntry) {
    ElementArray array;
    array.insert_descriptors(2, getter_at(0, 2));
    HeapBits bits = marks(3, {});
    sweep_element_descriptors(array, heap_bits::build_compaction_map(bits, bits.ranges[0]), Maps{});
    EXPECT_TRUE(getter_of(array, 2, 0).same_handle(Value::heap(Tag::BuiltinFunction, 2)));
    EXPECT_TRUE(array.has_descriptors_bit(2));
    EXPECT_FALSE(array.has_descriptors_bit(1));
}

TEST(ElementDescriptors, ATableKeepsEverySlotAndRenumbersItsFunctions) {
    // Twelve slots, more than a list holds: a getter on each, a setter as
    // well on every third. Builtin function 1 died (n -> n - 1) and so did
    // storage 2 (7 -> 6).
    const auto getter = [](uint32_t slot) { return Value::heap(Tag::BuiltinFunction, 2 + slot); };
    const auto setter = [](uint32_t slot) { return Value::heap(Tag::BuiltinFunction, 20 + slot); };
    ElementDescriptors d;
    for (uint32_t slot = 0; slot < 12; ++slot) {
        const bool both = slot % 3 == 0;
        d.insert(slot, ElementDescriptor{uint8_t(both ? 20 : 12), getter(slot),
                                         both ? setter(slot) : Value::empty()});
    }
    // Confirms that twelve entries really took the table form. Without this the rest could pass
    // while exercising the list form only.
    ASSERT_TRUE(d.is_table());
    ElementArray array;
    array.insert_descriptors(7, std::move(d));
    HeapBits bits = marks(8, {2});
    Maps maps;
    HeapBits function_bits = marks(40, {1});
    // The map covers functions 1 to 40, more than the highest handle in use, 29, so every getter
    // and setter has an entry to be renumbered through.
    maps.kinds[KindBuiltinFunction] =
        heap_bits::build_compaction_map(function_bits, function_bits.ranges[0]);

    sweep_element_descriptors(array, heap_bits::build_compaction_map(bits, bits.ranges[0]), maps);
    // Index 7 is in use again after the sweep, by the storage that was 8 and has no descriptors.
    // An entry left at 7 would hand that storage the accessors of another one.
    EXPECT_EQ(array.find_descriptors(7), nullptr);
    const ElementDescriptors* moved = array.find_descriptors(6);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(moved->is_table());
    EXPECT_EQ(moved->size(), 12u);
    // Every slot must still be there under its own number: slots are positions inside a storage
    // and do not change when the storage moves. Only the handles drop by one, so slot 3 goes from
    // getter 5 and setter 23 to 4 and 22.
    for (uint32_t slot = 0; slot < 12; ++slot) {
        const ElementDescriptor* e = moved->get(slot);
        ASSERT_NE(e, nullptr) << slot;
        const bool both = slot % 3 == 0;
        EXPECT_EQ(e->code, both ? 20 : 12) << slot;
        EXPECT_TRUE(e->getter.same_handle(Value::heap(Tag::BuiltinFunction, 1 + slot))) << slot;
        if (both)
            EXPECT_TRUE(e->setter.same_handle(Value::heap(Tag::BuiltinFunction, 19 + slot)))
                << slot;
        else
            EXPECT_TRUE(e->setter.is_empty()) << slot;
    }
}

// Storage classes shrink their slot buffers after a collection by the rule
// of every vector: to what the cycle that ended filled plus a quarter, when
// that is under two thirds of the room and frees 4096 bytes or more.
TEST(SlotStores, ShrinkAfterCompaction) {
    // One row of the table: how much room is reserved, how many storages are then filled and how
    // many of them survive. `capacity_after` is in the units of the vector in use, which is values
    // for a flat store and boxes for a boxed one.
    struct Case {
        const char* name;
        bool boxed;
        uint32_t room, storages, live;  // room: storages reserved first (0: none)
        size_t capacity_after;          // 0: the capacity stays
    };
    // A flat storage takes two values, so the first row reserves 80,000 and fills 20,000; a
    // quarter more is 25,000, under two thirds of the room. The 1,000 survivors do not enter into
    // it, as the row where none survive gives 25,000 too. The boxed row counts one box per
    // storage: 10,000 plus 2,500 is 12,500.
    const Case cases[] = {
        {"flat, a quarter of the room filled", false, 40'000, 10'000, 1'000, 25'000},
        {"flat, the room filled, 9 of 10 dead", false, 0, 40'000, 4'000, 0},
        {"flat, frees under 4096 bytes", false, 150, 50, 5, 0},
        {"flat, none survive", false, 40'000, 10'000, 0, 25'000},
        {"boxed, a quarter of the room filled", true, 50'000, 10'000, 1'000, 12'500},
        {"boxed, the room filled, 9 of 10 dead", true, 0, 50'000, 5'000, 0},
        {"no storages", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh agent per case, so that no capacity grown by an earlier case is carried into the
        // next one.
        Agent agent;
        ElementArray& array = agent.heap.elements.values(ElementArrayKey::E1);
        SlotStore<Value>& store = array.slots;
        // The layout has to be set before anything is stored: 1 means that storages live in
        // `boxes`, 0 that they lie one after another in `column`.
        store.layout = c.boxed ? 1 : 0;
        // Gives the case without storages some room of its own. The check for that row is that
        // this room is still there afterwards, which would show nothing if the capacity were 0
        // from the start.
        if (c.storages == 0) store.column.reserve(4096);
        if (c.room != 0) {
            if (c.boxed)
                store.boxes.reserve(c.room);
            else
                store.column.reserve(2 * size_t(c.room));
        }
        // Storage i + 1 holds the integer i in its first slot. The value thus tells which storage
        // it came from, whatever index it has later.
        for (uint32_t i = 0; i < c.storages; ++i) {
            Value v = Value::integer(int64_t(i));
            if (c.boxed) {
                store.boxes.emplace_back(1, v);
            } else {
                // Two pushes make one flat storage: the value and then a hole. The second push
                // keeps the stride at two; without it, every later storage would start at the
                // wrong offset.
                store.column.push_back(v);
                store.column.push_back(Value::empty());
            }
        }
        // The first `live` storages of every `storages / live` survive.
        const uint32_t lengths[1] = {c.storages};
        HeapBits bits = HeapBits::allocate(lengths);
        // Spreads the survivors evenly: 10,000 storages with 1,000 live give a step of 10, so 1,
        // 11, 21 and so on survive. With none live the step is 1, which avoids a division by zero,
        // and the second condition below then marks nothing.
        uint32_t step = c.live == 0 ? 1 : c.storages / c.live;
        for (uint32_t i = 1; i <= c.storages; ++i)
            if ((i - 1) % step == 0 && (i - 1) / step < c.live) bits.test_and_set(0, i);
        Maps maps;
        maps.kinds[KindValues] = heap_bits::build_compaction_map(bits, bits.ranges[0]);
        // Both capacities are read before the compaction, since the expected result of a row that
        // does not shrink is the old capacity.
        size_t column_before = store.column.capacity(), boxes_before = store.boxes.capacity();
        // Runs this one compaction step directly instead of a whole collection. What survives is
        // decided by the bits set above, so nothing has to be rooted.
        kValuesRows[0].compact(agent, bits, bits.ranges[0], maps);

        ASSERT_EQ(store.count(), c.live) << c.name;
        // Survivors keep their order, so new index k + 1 holds what was storage k * step + 1. With
        // a step of 10, the third survivor (k = 2) must hold the integer 20.
        for (uint32_t k = 0; k < c.live; ++k) {
            Value* base = nullptr;
            size_t room = 0;
            ASSERT_TRUE(store.locate(k + 1, base, room)) << c.name;
            EXPECT_TRUE(base[0].same_handle(Value::integer(int64_t(k * step))))
                << c.name << " " << k;
        }
        // Only the vector that the layout uses may change its capacity; the other one is expected
        // to stay as it was in every row.
        size_t column_expected =
            c.capacity_after == 0 || c.boxed ? column_before : c.capacity_after;
        size_t boxes_expected = c.capacity_after == 0 || !c.boxed ? boxes_before : c.capacity_after;
        EXPECT_EQ(store.column.capacity(), column_expected) << c.name;
        EXPECT_EQ(store.boxes.capacity(), boxes_expected) << c.name;
    }
}

// --- ordinary objects, shapes and their tables -----------------------------------

struct ObjectHeap : ::testing::Test {
    // Members are built in the order they are declared and destroyed in reverse, so the agent
    // exists before the scope and outlives it. Swapping the two lines would hand the scope an
    // agent that is not constructed yet.
    Agent agent;
    RootScope scope{agent};

    // Returns a bare heap index, which is no root: the object dies at the next collection unless
    // something rooted names it.
    uint32_t object(Value prototype = kNoObject) { return create_empty_object(agent, prototype); }
    // ASSERT_TRUE returns from the enclosing function, so this helper has to return void. It ends
    // only the helper on failure; the test that called it goes on.
    void put(uint32_t o, PropertyKey k, Value v, ElementDescriptor d = {}) {
        ASSERT_TRUE(PropertyStorage::push(agent, o, OrdinaryObject::value_of(o), k, v, d));
    }
    // An absent property reads as the empty value, so a lost property shows as a failed comparison
    // in the caller. For an accessor, look at the stored descriptor instead, as its getter is not
    // called here.
    Value get(uint32_t o, PropertyKey k) {
        std::optional<StoredProperty> p = OrdinaryObject::get_own_property(agent, o, k);
        return p ? p->value : Value::empty();
    }
    // The handle is the way to reach a value across a collection: call `get(agent)` on it
    // afterwards for the current value, and do not reuse the one passed in.
    ScopedValue root(Value v) { return ScopedValue::scope(agent, v); }
    static PropertyKey key(Value v) { return PropertyKey::from_string(v); }
    // Fails unless the collection really took place. Otherwise the checks after it would run on a
    // heap where nothing has moved.
    void collect() {
        ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    }
};

TEST_F(ObjectHeap, ObjectsKeepTheirPropertiesWhenEverythingMoves) {
    // Garbage of every kind the live objects use, made first so that every
    // live index moves.
    for (int i = 0; i < 40; ++i) {
        // i * 10 + k runs from 0 to 399, so every dead property has a key of its own and the dead
        // objects do not share the shapes made for those keys.
        uint32_t dead = object();
        for (int k = 0; k < 10; ++k)
            put(dead, key(String::from_str(agent, "dead-key-" + std::to_string(i * 10 + k))),
                Number::from_f64(agent, i + 0.5));
    }
    // The prototype is made before the object, and that order fixes their indexes after the
    // collection: 1 and 2.
    uint32_t prototype = object();
    ScopedValue prototype_root = root(OrdinaryObject::value_of(prototype));
    uint32_t o = object(OrdinaryObject::value_of(prototype));
    ScopedValue o_root = root(OrdinaryObject::value_of(o));
    Value sym = Symbol::create(agent, String::from_str(agent, "a described symbol"));
    ScopedValue sym_root = root(sym);
    // The function is not rooted. Only the descriptor of the accessor added below names it, so it
    // survives only if descriptors are traced along with the object's storage.
    Value getter = Value::heap(
        Tag::BuiltinFunction, agent.heap.functions.builtin.push(BuiltinFunctionRecord{}).one_based);
    std::vector<ScopedValue> names;
    // Twenty properties: heap-string keys with number values, then a symbol
    // key, a small key holding an object, an integer key and an accessor.
    for (int k = 0; k < 20; ++k) {
        Value name = String::from_str(agent, "live-property-name-" + std::to_string(k));
        // The names are rooted too, because a lookup after the collection needs the key's new
        // handle. The object would keep the strings alive without this, but the test could not
        // name them.
        names.push_back(root(name));
        put(o, key(name), Number::from_f64(agent, k + 0.25));
    }
    put(o, PropertyKey{sym}, String::from_str(agent, "the symbol's value"));
    put(o, PropertyKey{Value::small_string("p")}, OrdinaryObject::value_of(prototype));
    put(o, PropertyKey{Value::integer(7)}, Value::integer(70));
    put(o, PropertyKey{Value::small_string("acc")}, Value::empty(),
        ElementDescriptor{12, getter, Value::empty()});
    uint32_t objects_before = agent.heap.objects.size();

    collect();
    EXPECT_EQ(agent.heap.objects.size(), 2u);
    EXPECT_LT(agent.heap.objects.size(), objects_before);
    // Both indexes were taken before the collection and are stale now. They are fetched again
    // through the roots before any property is read.
    o = o_root.get(agent).heap_index();
    prototype = prototype_root.get(agent).heap_index();
    EXPECT_EQ(o, 2u);
    EXPECT_EQ(prototype, 1u);
    for (int k = 0; k < 20; ++k) {
        Value name = names[size_t(k)].get(agent);
        EXPECT_EQ(object_rows_text_of(agent, name), "live-property-name-" + std::to_string(k));
        EXPECT_EQ(Number::to_f64(agent, get(o, key(name))), k + 0.25) << k;
    }
    EXPECT_EQ(object_rows_text_of(agent, get(o, PropertyKey{sym_root.get(agent)})),
              "the symbol's value");
    EXPECT_TRUE(get(o, PropertyKey{Value::small_string("p")})
                    .same_handle(OrdinaryObject::value_of(prototype)));
    EXPECT_TRUE(get(o, PropertyKey{Value::integer(7)}).same_handle(Value::integer(70)));
    // Reads the stored property itself, since the plain getter helper returns only the value, and
    // this property keeps its function in the descriptor.
    std::optional<StoredProperty> acc =
        OrdinaryObject::get_own_property(agent, o, PropertyKey{Value::small_string("acc")});
    ASSERT_TRUE(acc);
    EXPECT_TRUE(acc->descriptor.getter.same_handle(Value::heap(Tag::BuiltinFunction, 1)));
    EXPECT_TRUE(agent.heap.shapes[OrdinaryObject::record(agent, o).shape].prototype.same_handle(
        OrdinaryObject::value_of(prototype)));
    EXPECT_EQ(agent.heap.elements.key_index_count(), 0u);
    // The survivors take new properties as before.
    put(o, PropertyKey{Value::small_string("new")}, Value::integer(1));
    EXPECT_TRUE(get(o, PropertyKey{Value::small_string("new")}).same_handle(Value::integer(1)));
}

// A storage is traced with its owner, and slots that name no item are
// passed over in groups: a heap value at any slot among integers and holes,
// in the groups or the slots after them, keeps its item, and its handle
// follows it.
TEST_F(ObjectHeap, AHeapValueAmongInlineSlotsSurvivesAtEveryPosition) {
    // Tries every position in each width, 46 collections in all (1 + 3 + 4 + 5 + 8 + 9 + 16), so a
    // slot skipped at the start, the end or between groups cannot go unseen.
    for (uint32_t slots : {1u, 3u, 4u, 5u, 8u, 9u, 16u}) {
        for (uint32_t at = 0; at < slots; ++at) {
            SCOPED_TRACE(std::to_string(slots) + " slots, heap value at " + std::to_string(at));
            // The roots of one position end with its iteration. If they lasted, numbers from
            // earlier iterations would stay alive and the count of exactly two at the end would
            // fail.
            RootScope iteration{agent};
            // Garbage first, so that the live items move.
            for (int i = 0; i < 5; ++i) (void)Number::from_f64(agent, i + 0.1);
            (void)object();
            // The object holds this value and the array its negative, for instance 2.3 and -2.3 at
            // position 2. A handle that ends up at the other one's number is told apart by its
            // sign.
            const double kept = at + 0.3;
            uint32_t o = object();
            ScopedValue o_root = root(OrdinaryObject::value_of(o));
            std::vector<Value> elements;
            // Object and array get different fillers around the heap value: integers and booleans
            // in the object, holes and integers in the array. Between them, three sorts of slot
            // that name no heap item are passed over.
            for (uint32_t k = 0; k < slots; ++k) {
                const Value v = k == at ? Number::from_f64(agent, kept)
                                : k % 2 ? Value::integer(int64_t(k))
                                        : Value::boolean(true);
                put(o, PropertyKey{Value::small_string("k" + std::to_string(k))}, v);
                elements.push_back(k == at ? Number::from_f64(agent, -kept)
                                   : k % 2 ? Value::empty()
                                           : Value::integer(7));
            }
            ElementsVector storage{slots, 1, smallest_class(slots), 1};
            // The storage's index is known only once the values are pushed, so it is filled in
            // here, before the vector is handed to the array. The result is dereferenced directly,
            // so the push has to succeed.
            storage.index = *agent.heap.elements.push_values(storage.cls, elements, std::nullopt);
            ScopedValue array_root = root(Array::value_of(Array::allocate(agent, storage, 0)));

            collect();
            o = o_root.get(agent).heap_index();
            const Value read = get(o, PropertyKey{Value::small_string("k" + std::to_string(at))});
            ASSERT_EQ(read.tag(), Tag::Number);
            EXPECT_EQ(Number::to_f64(agent, read), kept);
            const std::span<Value> stored =
                Array::stored_elements(agent, array_root.get(agent).heap_index());
            // Guards the index below: a storage that came back too short ends the test here
            // instead of being read past its end.
            ASSERT_GT(stored.size(), at);
            ASSERT_EQ(stored[at].tag(), Tag::Number);
            EXPECT_EQ(Number::to_f64(agent, stored[at]), -kept);
            // One number in the object and one in the array. The five garbage numbers made above
            // and the pair from the previous position must be gone.
            EXPECT_EQ(agent.heap.numbers.size(), 2u);
        }
    }
}

// The storages of a class move down past dead ones over two collections,
// the second starting from the compacted survivors of the first, some of
// which then die. A storage whose slots name no item is moved as it is;
// one that names a heap number among inline values is rewritten even where
// it stays, and the number's handle follows the number as garbage numbers
// before it go.
TEST_F(ObjectHeap, StoragesMovePastDeadOnesKeepingWhatTheirSlotsHold) {
    // 24 is twice 12, so each pairing of i % 3 (holds a number or not) and i % 4 (when it dies)
    // occurs exactly twice. Change it only to another multiple of 12 if that is to stay so.
    constexpr uint32_t kStorages = 24;
    for (uint32_t length : {2u, 4u, 8u, 10u, 40u}) {
        SCOPED_TRACE(std::to_string(length) + " elements");
        RootScope iteration{agent};
        const ElementArrayKey cls = smallest_class(length);
        // Storage i holds a heap number at slot i % length when i % 3 == 0,
        // else integers and holes only. i % 4 == 1 dies in the first
        // collection and i % 4 == 3 in the second.
        auto expected = [&](uint32_t i, uint32_t k) {
            // The empty value here only fills the position; the builder puts the heap number in
            // its place, and `check` tests that slot separately and does not compare it with this.
            if (i % 3 == 0 && k == i % length) return Value::empty();  // the number
            // The integer encodes both storage and slot: slot 3 of storage 5 holds 503. A slot
            // copied from a neighbouring storage or shifted by one therefore gives a wrong number.
            return k % 2 ? Value::integer(int64_t(i * 100 + k)) : Value::empty();
        };
        auto number_of = [](uint32_t i) { return i + 0.1; };
        // These are plain values, not roots, and are good only up to the first collection. The
        // loops below root the ones that have to outlive it.
        std::vector<Value> arrays;
        for (uint32_t i = 0; i < kStorages; ++i) {
            (void)Number::from_f64(agent, -0.3 - i);  // garbage before each number
            std::vector<Value> elements;
            for (uint32_t k = 0; k < length; ++k) {
                const Value e = expected(i, k);
                const bool number = i % 3 == 0 && k == i % length;
                elements.push_back(number ? Number::from_f64(agent, number_of(i)) : e);
            }
            ElementsVector storage{length, 1, cls, 1};
            storage.index = *agent.heap.elements.push_values(cls, elements, std::nullopt);
            arrays.push_back(Array::value_of(Array::allocate(agent, storage, 0)));
        }
        // Holds the even storages, twelve of them, for the whole iteration. They sit between
        // storages that die in the first or the second collection, so most of them have to move
        // down past a gap.
        std::vector<ScopedValue> lasting;
        for (uint32_t i = 0; i < kStorages; ++i)
            if (i % 4 == 0 || i % 4 == 2) lasting.push_back(root(arrays[i]));
        // Expects a handle already fetched through its root. The storage number i is the original
        // one, from which the expected contents are computed, not the index after the move.
        auto check = [&](uint32_t i, Value array) {
            SCOPED_TRACE("storage " + std::to_string(i));
            ASSERT_EQ(array.tag(), Tag::Array);
            const std::span<Value> stored = Array::stored_elements(agent, array.heap_index());
            ASSERT_EQ(stored.size(), length);
            for (uint32_t k = 0; k < length; ++k) {
                if (i % 3 == 0 && k == i % length) {
                    ASSERT_EQ(stored[k].tag(), Tag::Number) << k;
                    EXPECT_EQ(Number::to_f64(agent, stored[k]), number_of(i)) << k;
                } else {
                    EXPECT_TRUE(stored[k].same_handle(expected(i, k))) << k;
                }
            }
        };
        {
            // This block decides when the i % 4 == 3 storages die: its end drops their roots, so
            // the first collection keeps them and the second does not. Moving the second
            // collection inside the block would keep them alive.
            RootScope second_death{agent};
            std::vector<ScopedValue> dying;
            for (uint32_t i = 0; i < kStorages; ++i)
                if (i % 4 == 3) dying.push_back(root(arrays[i]));
            collect();
            // `l` and `d` step through the two root lists in the order they were filled, since
            // only the matching i advance them. Storage 4, for instance, is the third entry of
            // `lasting`, after 0 and 2.
            for (uint32_t i = 0, l = 0, d = 0; i < kStorages; ++i) {
                if (i % 4 == 0 || i % 4 == 2) check(i, lasting[l++].get(agent));
                if (i % 4 == 3) check(i, dying[d++].get(agent));
            }
        }
        collect();
        for (uint32_t i = 0, l = 0; i < kStorages; ++i)
            if (i % 4 == 0 || i % 4 == 2) check(i, lasting[l++].get(agent));
        // Half of the storages are left, 12 of 24. It also shows that storages of earlier lengths,
        // which may share this class, were dropped with their iteration.
        EXPECT_EQ(agent.heap.elements.values(cls).slots.count(), kStorages / 2);
    }
}

// Objects and arrays are marked from their own drain: a chain that goes
// object, array, object... through slots and through an array's backing
// object keeps every link and every kind its slots name (strings, numbers,
// BigInts, symbols, functions), in inline and boxed storages, while
// garbage of each kind before it makes every handle move.
TEST_F(ObjectHeap, ChainsOfObjectsAndArraysKeepWhatTheirSlotsName) {
    // 60 is a multiple of 2, 3 and 5, so every mix of object or array, backing object and boxed
    // storage occurs. Links 15 and 45 are arrays with both.
    constexpr int kLinks = 60;
    // Makes one dead item of each kind before every link. The dead BigInts end in 0 to 60 and the
    // live ones start 1000 higher, so a handle left pointing at garbage reads a different value.
    auto garbage = [&](int i) {
        (void)String::from_str(agent, "dead chain text " + std::to_string(i));
        (void)Number::from_f64(agent, i + 0.3);
        (void)BigInt::from_i64(agent, (int64_t(1) << 58) + i);
        (void)Symbol::create(agent, Value::empty());
        (void)object();
        (void)Array::allocate(agent, ElementsVector{0, 1, ElementArrayKey::Empty, 1}, 0);
    };
    // A single function that all 60 links name. It is rooted as well, which gives the test a
    // current handle to compare each link with.
    Value function = Value::heap(
        Tag::BuiltinFunction, agent.heap.functions.builtin.push(BuiltinFunctionRecord{}).one_based);
    ScopedValue function_root = root(function);
    // Built from the far end: link k holds the values of k and link k + 1.
    Value next = Value::null();
    // Built backwards because a link has to hold the one after it, which must therefore exist
    // already. The finished `next` is link 0, the head of the chain.
    for (int k = kLinks - 1; k >= 0; --k) {
        garbage(k);
        const Value text = String::from_str(agent, "chain text " + std::to_string(k));
        const Value number = Number::from_f64(agent, k + 0.1);
        const Value big = BigInt::from_i64(agent, (int64_t(1) << 58) + 1000 + k);
        const Value symbol =
            Symbol::create(agent, String::from_str(agent, "chain symbol " + std::to_string(k)));
        if (k % 2 == 0) {
            const uint32_t o = object();
            put(o, PropertyKey{Value::small_string("t")}, text);
            put(o, PropertyKey{Value::small_string("n")}, number);
            put(o, PropertyKey{Value::small_string("b")}, big);
            put(o, PropertyKey{Value::small_string("s")}, symbol);
            put(o, PropertyKey{Value::small_string("f")}, function);
            put(o, PropertyKey{Value::small_string("next")}, next);
            next = OrdinaryObject::value_of(o);
        } else {
            // Every third array keeps its next link on its backing object and
            // every fifth lives in a boxed storage.
            const bool on_backing = k % 3 == 0;
            const uint32_t len = k % 5 == 0 ? 65537 : 6;
            // The slots follow the order in which the object links name theirs, so one loop can
            // check both. When the link goes on the backing object the sixth slot is a hole, and
            // the rest of the chain can be reached only through that object.
            std::vector<Value> elements{text,   number,   big,
                                        symbol, function, on_backing ? Value::empty() : next};
            ElementsVector storage{len, 1, smallest_class(len), 1};
            storage.index = *agent.heap.elements.push_values(storage.cls, elements, std::nullopt);
            // Only six values were pushed, so a storage of 65,537 slots has to be extended to its
            // full length here. The walk below checks that this length survives.
            ASSERT_TRUE(agent.heap.elements.reserve_item_length(storage.cls, storage.index, len));
            // 0 stands for an array without a backing object.
            uint32_t backing = 0;
            if (on_backing) {
                backing = object();
                put(backing, PropertyKey{Value::small_string("next")}, next);
            }
            next = Array::value_of(Array::allocate(agent, storage, backing));
        }
    }
    // The only root of the chain. Any link not traced from the one before it is lost together with
    // everything after it.
    ScopedValue head = root(next);
    garbage(kLinks);

    collect();
    // The counts are taken before the walk, because the walk itself makes new BigInts to compare
    // with.
    EXPECT_EQ(agent.heap.numbers.size(), uint32_t(kLinks));
    EXPECT_EQ(agent.heap.bigints.size(), uint32_t(kLinks));
    Value at = head.get(agent);
    function = function_root.get(agent);
    for (int k = 0; k < kLinks; ++k) {
        SCOPED_TRACE("link " + std::to_string(k));
        std::vector<Value> slots;
        Value following;
        // Brings both sorts of link to the same form, five values and the following link, so that
        // the checks after it are written once.
        if (k % 2 == 0) {
            ASSERT_EQ(at.tag(), Tag::Object);
            for (const char* name : {"t", "n", "b", "s", "f"})
                slots.push_back(get(at.heap_index(), PropertyKey{Value::small_string(name)}));
            following = get(at.heap_index(), PropertyKey{Value::small_string("next")});
        } else {
            ASSERT_EQ(at.tag(), Tag::Array);
            const std::span<Value> stored = Array::stored_elements(agent, at.heap_index());
            ASSERT_GE(stored.size(), 6u);
            slots.assign(stored.begin(), stored.begin() + 5);
            const uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{at.heap_index()});
            following =
                k % 3 == 0 ? get(backing, PropertyKey{Value::small_string("next")}) : stored[5];
            EXPECT_EQ(stored.size(), k % 5 == 0 ? 65537u : 6u);
        }
        EXPECT_EQ(object_rows_text_of(agent, slots[0]), "chain text " + std::to_string(k));
        EXPECT_EQ(Number::to_f64(agent, slots[1]), k + 0.1);
        EXPECT_EQ(BigInt::to_bigint(agent, slots[2]),
                  BigInt::to_bigint(agent, BigInt::from_i64(agent, (int64_t(1) << 58) + 1000 + k)));
        ASSERT_EQ(slots[3].tag(), Tag::Symbol);
        EXPECT_EQ(object_rows_text_of(
                      agent, agent.heap.symbols[SymbolIndex{slots[3].heap_index()}].description),
                  "chain symbol " + std::to_string(k));
        // Compared with the handle fetched again after the collection, not the one from before it.
        EXPECT_TRUE(slots[4].same_handle(function));
        at = following;
    }
    // Ending at null after exactly 60 steps shows that no link was skipped or joined to a later
    // one.
    EXPECT_TRUE(at.same_handle(Value::null()));
}

// A boxed storage is traced from the drain like an inline one: its slots
// and the accessor functions of its descriptors, which nothing else names,
// survive and follow their new indexes, and what lies past a slot the
// storage holds is not read.
TEST_F(ObjectHeap, ABoxedStorageKeepsItsSlotsAndItsAccessors) {
    (void)agent.heap.functions.builtin.push(BuiltinFunctionRecord{});  // dead
    // The second function pushed, so its index is 2. It must read 1 afterwards, when the dead one
    // before it is gone.
    const uint32_t getter = agent.heap.functions.builtin.push(BuiltinFunctionRecord{}).one_based;
    (void)Number::from_f64(agent, 0.3);  // dead
    std::vector<Value> elements;
    for (int k = 0; k < 7; ++k) elements.push_back(Number::from_f64(agent, k + 0.1));
    const ElementArrayKey cls = smallest_class(70'000);
    // The test is only about boxed storages, so it stops if the class chosen for 70,000 elements
    // is not one of them.
    ASSERT_TRUE(is_boxed_class(cls));
    ElementsVector storage{70'000, 1, cls, 1};
    // The storage is declared with room for 70,000 but given seven values, and afterwards seven
    // are expected, not 70,000. The descriptors go in with the values and put an accessor on slot
    // 2.
    storage.index = *agent.heap.elements.push_values(cls, elements, getter_at(2, getter));
    ScopedValue array = root(Array::value_of(Array::allocate(agent, storage, 0)));

    collect();
    EXPECT_EQ(agent.heap.functions.builtin.size(), 1u);
    EXPECT_EQ(agent.heap.numbers.size(), 7u);
    const uint32_t a = array.get(agent).heap_index();
    // Read again from the array, as the storage may have a new index by now; the `storage`
    // variable still describes it as it was before.
    const ElementsVector after = agent.heap.arrays.elements(ArrayIndex{a});
    EXPECT_TRUE(getter_of(agent.heap.elements.values(after.cls), after.index, 2)
                    .same_handle(Value::heap(Tag::BuiltinFunction, 1)));
    const std::span<Value> stored = Array::stored_elements(agent, a);
    ASSERT_EQ(stored.size(), 7u);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(Number::to_f64(agent, stored[k]), k + 0.1) << k;
}

// The marker remembers the value class of the shapes it met last by shape
// index: objects of many shapes, whose indexes fall on the same entries
// with different classes (1 to 13 slots), each keep what their own storage
// holds. Only the last object is a root; each names the one before it.
TEST_F(ObjectHeap, ObjectsOfManyShapesKeepWhatTheirOwnStoragesHold) {
    constexpr int kObjects = 150;
    // 5 and 13 share no factor, so any 13 objects in a row take every width from 1 to 13 once, in
    // the order 1, 6, 11, 3, 8, 13 and so on. Neighbouring objects thus have quite different
    // sizes.
    auto width = [](int k) { return 1 + (k * 5) % 13; };
    for (int i = 0; i < 20; ++i)
        (void)String::from_str(agent, "dead shape text " + std::to_string(i));
    Value previous = Value::null();
    for (int k = 0; k < kObjects; ++k) {
        (void)object();  // garbage between the live objects
        const uint32_t o = object();
        put(o, PropertyKey{Value::small_string("prev")}, previous);
        for (int j = 1; j < width(k); ++j) {
            // Names contain the object's number, so beyond "prev" no two objects share a key, and
            // their shapes part after that first property. Objects of width 1 have just "prev" and
            // one shape in common.
            const std::string name = "p" + std::to_string(k) + "_" + std::to_string(j);
            put(o, key(String::from_str(agent, name)), String::from_str(agent, "value " + name));
        }
        previous = OrdinaryObject::value_of(o);
    }
    ScopedValue last = root(previous);
    // Makes sure there are enough shapes for the test to mean something. The objects have 898
    // properties with names of their own, so the count passes 256 by far.
    ASSERT_GT(agent.heap.shapes.size(), 256u);

    // The second round starts from storages and shapes that have already been compacted, so
    // indexes wrongly written by the first collection come to light.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("collection " + std::to_string(round));
        collect();
        // Each live object had a dead one made just before it; all 150 dead ones must be gone.
        EXPECT_EQ(agent.heap.objects.size(), uint32_t(kObjects));
        Value at = last.get(agent);
        // Walks from the newest object back, the only direction the links go, so k counts down to
        // match the width each object was built with.
        for (int k = kObjects - 1; k >= 0; --k) {
            SCOPED_TRACE("object " + std::to_string(k));
            ASSERT_EQ(at.tag(), Tag::Object);
            for (int j = 1; j < width(k); ++j) {
                const std::string name = "p" + std::to_string(k) + "_" + std::to_string(j);
                const Value value = get(at.heap_index(), key(String::from_str(agent, name)));
                ASSERT_EQ(value.tag(), Tag::String) << name;
                EXPECT_EQ(object_rows_text_of(agent, value), "value " + name);
            }
            at = get(at.heap_index(), PropertyKey{Value::small_string("prev")});
        }
        EXPECT_TRUE(at.same_handle(Value::null()));
    }
}

// The two objects start from the same shape and add one key each, which leaves that shape with two
// transitions. Only the first object is rooted, so one transition has to go and the other has to
// be found under a key whose handle has changed.
TEST_F(ObjectHeap, TransitionsToDeadShapesGoAndLiveOnesAreFoundUnderMovedKeys) {
    for (int i = 0; i < 30; ++i) String::from_str(agent, "garbage-" + std::to_string(i));
    Value x = String::from_str(agent, "transition-key-x");
    Value y = String::from_str(agent, "transition-key-y");
    ScopedValue x_root = root(x), y_root = root(y);
    uint32_t a = object();
    put(a, key(x), Value::integer(1));
    uint32_t b = object();
    put(b, key(y), Value::integer(2));  // b's shape dies with b
    ScopedValue a_root = root(OrdinaryObject::value_of(a));
    uint32_t root_shape = 1;
    // Shows that the transition exists before the collection. Otherwise finding none afterwards
    // would prove nothing.
    EXPECT_NE(ObjectShape::find_transition(agent.heap, root_shape, key(y)), 0u);
    collect();
    x = x_root.get(agent);
    y = y_root.get(agent);
    // The 30 garbage strings came first, so the key has really moved, to index 1. Looking it up
    // with the old handle would no longer name this string.
    EXPECT_EQ(x.heap_index(), 1u);
    EXPECT_EQ(ObjectShape::find_transition(agent.heap, root_shape, key(y)), 0u);
    uint32_t child = ObjectShape::find_transition(agent.heap, root_shape, key(x));
    ASSERT_NE(child, 0u);
    // The transition's target moves like any other shape, and it must agree with the shape
    // recorded in the object that survived.
    EXPECT_EQ(child, OrdinaryObject::record(agent, a_root.get(agent).heap_index()).shape);
    // A new object with the same key takes the surviving transition.
    uint32_t c = object();
    put(c, key(x), Value::integer(3));
    // The same shape, not an equal copy: a second shape for the same key would split objects that
    // ought to share one.
    EXPECT_EQ(OrdinaryObject::record(agent, c).shape, child);
}

TEST_F(ObjectHeap, APrototypeWhoseRootShapeDiedGetsANewOne) {
    uint32_t prototype = object();
    ScopedValue prototype_root = root(OrdinaryObject::value_of(prototype));
    object(OrdinaryObject::value_of(prototype));  // the only user of the root shape
    // This prototype has no root. It lives only because the shape of `kept` names it, and `kept`
    // is rooted.
    uint32_t other_prototype = object();
    uint32_t kept = object(OrdinaryObject::value_of(other_prototype));
    ScopedValue kept_root = root(OrdinaryObject::value_of(kept));
    collect();
    // The prototype map keeps its prototypes; only the entry whose shape died goes.
    EXPECT_EQ(agent.heap.prototype_roots.map.size(), 1u);
    // The map has no entry for this prototype any more, so a new root shape has to be made, and it
    // must name the prototype by its current handle.
    uint32_t fresh = object(prototype_root.get(agent));
    EXPECT_TRUE(agent.heap.shapes[OrdinaryObject::record(agent, fresh).shape].prototype.same_handle(
        prototype_root.get(agent)));
    // With no root of its own, the second prototype is reached through the shape of the object
    // that kept it alive.
    Value kept_prototype =
        agent.heap.shapes[OrdinaryObject::record(agent, kept_root.get(agent).heap_index()).shape]
            .prototype;
    uint32_t made = object(kept_prototype);
    // A new object goes at the end of the vector, so its index equals the count. It then has to
    // share the shape of `kept`, which shows that the surviving map entry is found under the
    // prototype's new handle.
    EXPECT_EQ(made, agent.heap.objects.size());
    EXPECT_EQ(OrdinaryObject::record(agent, made).shape,
              OrdinaryObject::record(agent, kept_root.get(agent).heap_index()).shape);
}

TEST_F(ObjectHeap, LookupCacheKeysAreFoundAfterTheyMove) {
    for (int i = 0; i < 10; ++i) String::from_str(agent, "garbage-" + std::to_string(i));
    Value name = String::from_str(agent, "cached-property-name");
    ScopedValue name_root = root(name);
    uint32_t holder = object();
    ScopedValue holder_root = root(OrdinaryObject::value_of(holder));
    uint32_t shape = OrdinaryObject::record(agent, holder).shape;
    // Returns the record and the position inside it; the checks below use both. Scoping the record
    // next makes it a root, and the chain is kept because of that.
    auto [record, way] = agent.heap.lookup_caches.add_way(
        agent.heap, key(name), shape, kWayOnHolder, OrdinaryObject::value_of(holder));
    (void)Scoped<OneKind<kRootLookupCache>>::scope_record(agent, kRootLookupCache, record);
    collect();
    // The key string and the holder have moved, but the record has not: the lookup with the new
    // key must give the same record number as before.
    EXPECT_EQ(agent.heap.lookup_caches.first_record(agent.heap, key(name_root.get(agent))), record);
    // Record numbers start at 1 and the vectors at 0, hence the subtraction.
    EXPECT_TRUE(
        agent.heap.lookup_caches.holders[record - 1][way].same_handle(holder_root.get(agent)));
    EXPECT_EQ(agent.heap.lookup_caches.records[record - 1].shape[way],
              OrdinaryObject::record(agent, holder_root.get(agent).heap_index()).shape);
}

}  // namespace
}  // namespace korva::heap_gc

namespace korva::heap_gc {
namespace {

// Each exotic kind: a dead record, then a live one whose backing object and
// values moved. The backing object is marked with the kind's tag.
TEST_F(ObjectHeap, ExoticRecordsFollowTheirBackingObjectsAndValues) {
    Heap& h = agent.heap;
    ExoticVectors& e = h.exotics;
    for (int i = 0; i < 20; ++i) object();  // dead objects before every backing object
    // Realm 1 has to exist, since the constructor record made below names it.
    agent.heap.realms.push(RealmRecord{});
    // Stores the kind's tag as a property of the object, so that the object can be recognised by
    // its contents after its index has changed.
    auto backing = [&](Tag tag) {
        uint32_t o = object();
        put(o, PropertyKey{Value::small_string("tag")}, Value::integer(int64_t(tag)));
        return o;
    };
    auto text = [&](const std::string& s) { return String::from_str(agent, "exotic text " + s); };
    std::vector<ScopedValue> roots;
    // Runs `make` twice, first with 0 as the backing object, then with a real one. The live record
    // is number 2 at first and must become 1. Strings made inside `make` are made twice too, so
    // the live record's strings lie behind the dead ones.
    auto both = [&](auto& vector, Tag tag, auto make) {
        vector.push(make(0));  // dead, with a dead backing object
        roots.push_back(root(Value::heap(tag, vector.push(make(backing(tag))).one_based)));
    };
    // The array buffer's `make` sets this to the index its record is about to get, so it ends as
    // 2, the live buffer. The data view and typed array records read it, so they have to come
    // after the buffers.
    uint32_t buffer = 0;
    both(e.primitive_objects, Tag::PrimitiveObject, [&](uint32_t b) {
        return PrimitiveObjectRecord{text("wrapped"), b};
    });
    both(e.dates, Tag::Date, [&](uint32_t b) { return DateRecord{1.0, b}; });
    both(e.regexps, Tag::RegExp, [&](uint32_t b) { return RegExpRecord{0, b}; });
    // Takes the record by value, sets the one field and returns it, for kinds whose other fields
    // can stay at their defaults.
    auto backed = [](auto record, uint32_t b) {
        record.backing_object = b;
        return record;
    };
    both(e.finalization_registries, Tag::FinalizationRegistry,
         [&](uint32_t b) { return backed(FinalizationRegistryHeapData{}, b); });
    both(e.weak_maps, Tag::WeakMap, [&](uint32_t b) { return backed(WeakMapHeapData{}, b); });
    both(e.weak_refs, Tag::WeakRef, [&](uint32_t b) { return backed(WeakRefHeapData{}, b); });
    both(e.weak_sets, Tag::WeakSet, [&](uint32_t b) { return backed(WeakSetHeapData{}, b); });
    both(e.array_buffers, Tag::ArrayBuffer, [&](uint32_t b) {
        ArrayBufferRecord r;
        r.backing_object = b;
        r.data = std::vector<uint8_t>(8);
        r.byte_length = 8;
        buffer = e.array_buffers.size() + 1;
        return r;
    });
    both(e.data_views, Tag::DataView, [&](uint32_t b) { return DataViewRecord{buffer, b, 8, 0}; });
    // The byte offset in the record is only a marker that the real one is kept in the side table,
    // which is filled in below under the record's index.
    both(e.typed_arrays, Tag::Uint8Array, [&](uint32_t b) {
        return TypedArrayRecord{buffer, b, 8, kLargeByteOffset, 8};
    });
    both(e.array_iterators, Tag::ArrayIterator,
         [&](uint32_t b) { return ArrayIteratorRecord{.backing_object = b}; });
    both(e.set_iterators, Tag::SetIterator, [&](uint32_t b) { return SetIteratorRecord{b}; });
    both(e.map_iterators, Tag::MapIterator, [&](uint32_t b) { return MapIteratorRecord{b}; });
    both(e.string_iterators, Tag::StringIterator, [&](uint32_t b) {
        return StringIteratorRecord{StringIteratorData{text("iterated"), 0}, b};
    });
    both(e.regexp_string_iterators, Tag::RegExpStringIterator, [&](uint32_t b) {
        return RegExpStringIteratorRecord{.backing_object = b, .iterated_string = text("subject")};
    });
    // Ignores the backing object it is offered and has none, so only its export name is checked
    // later.
    both(e.module_namespaces, Tag::Module, [&](uint32_t) {
        return ModuleNamespaceRecord{{text("export")}, 0};
    });
    both(h.functions.constructors, Tag::BuiltinConstructorFunction, [&](uint32_t b) {
        BuiltinConstructorFunctionRecord r;
        r.class_name = text("class");
        r.realm = 1;
        r.backing_object = b;
        return r;
    });
    both(h.functions.finally_functions, Tag::BuiltinPromiseFinallyFunction, [&](uint32_t b) {
        return PromiseFinallyFunctionRecord{kFinallyValueThunk, text("thunk"), Value::undefined(),
                                            b};
    });
    // A proxy has no backing object; the tagged object serves as its handler instead and is
    // checked through that field.
    both(e.proxies, Tag::Proxy, [&](uint32_t b) {
        return ProxyRecord{ProxyState::Live, false, text("proxy target stand-in"),
                           OrdinaryObject::value_of(b)};
    });
    // A revoked proxy holds nothing, so its stale target is left alone.
    roots.push_back(root(Value::heap(
        Tag::Proxy, e.proxies
                        .push(ProxyRecord{ProxyState::RevokedCallable, true,
                                          Value::heap(Tag::Object, 9999), Value::empty()})
                        .one_based)));
    // Large offsets of the dead typed array (1) and the live one (2).
    e.typed_array_large_offsets = {{1, 100}, {2, 200}};

    collect();
    auto backing_tag = [&](uint32_t b) { return get(b, PropertyKey{Value::small_string("tag")}); };
    for (const ScopedValue& r : roots) {
        Value v = r.get(agent);
        // Proxies are left out because two of them survive, at 1 and 2; every other kind has a
        // single survivor, which must be at 1.
        if (v.tag() != Tag::Proxy) {
            EXPECT_EQ(v.heap_index(), 1u) << tag_name(v.tag());
        }
    }
    // Fails if the record still has its old index, which by now names another object or none, or
    // if it was given the object of another kind.
    auto expect_backing = [&](uint32_t b, Tag tag) {
        EXPECT_TRUE(backing_tag(b).same_handle(Value::integer(int64_t(tag)))) << tag_name(tag);
    };
    expect_backing(e.primitive_objects.items()[0].backing_object, Tag::PrimitiveObject);
    EXPECT_EQ(object_rows_text_of(agent, e.primitive_objects.items()[0].primitive),
              "exotic text wrapped");
    expect_backing(e.dates.items()[0].backing_object, Tag::Date);
    expect_backing(e.regexps.items()[0].backing_object, Tag::RegExp);
    expect_backing(e.finalization_registries.items()[0].backing_object, Tag::FinalizationRegistry);
    expect_backing(e.weak_maps.items()[0].backing_object, Tag::WeakMap);
    expect_backing(e.weak_refs.items()[0].backing_object, Tag::WeakRef);
    expect_backing(e.weak_sets.items()[0].backing_object, Tag::WeakSet);
    expect_backing(e.array_buffers.items()[0].backing_object, Tag::ArrayBuffer);
    expect_backing(e.data_views.items()[0].backing_object, Tag::DataView);
    // The view named buffer 2 before. The dead buffer is gone, so the reference has to follow the
    // live one to 1.
    EXPECT_EQ(e.data_views.items()[0].buffer, 1u);
    expect_backing(e.typed_arrays.items()[0].backing_object, Tag::Uint8Array);
    EXPECT_EQ(e.typed_arrays.items()[0].buffer, 1u);
    expect_backing(e.array_iterators.items()[0].backing_object, Tag::ArrayIterator);
    expect_backing(e.set_iterators.items()[0].backing_object, Tag::SetIterator);
    expect_backing(e.map_iterators.items()[0].backing_object, Tag::MapIterator);
    expect_backing(e.string_iterators.items()[0].backing_object, Tag::StringIterator);
    EXPECT_EQ(object_rows_text_of(agent, e.string_iterators.items()[0].data->string),
              "exotic text iterated");
    expect_backing(e.regexp_string_iterators.items()[0].backing_object, Tag::RegExpStringIterator);
    EXPECT_EQ(object_rows_text_of(agent, e.module_namespaces.items()[0].export_names[0]),
              "exotic text export");
    expect_backing(h.functions.constructors.items()[0].backing_object,
                   Tag::BuiltinConstructorFunction);
    EXPECT_EQ(object_rows_text_of(agent, h.functions.constructors.items()[0].class_name),
              "exotic text class");
    expect_backing(h.functions.finally_functions.items()[0].backing_object,
                   Tag::BuiltinPromiseFinallyFunction);
    EXPECT_EQ(object_rows_text_of(agent, h.functions.finally_functions.items()[0].first),
              "exotic text thunk");
    // Three proxies were made; the live one and the revoked one are left, in that order, which the
    // indexes 0 and 1 below depend on.
    ASSERT_EQ(e.proxies.size(), 2u);
    EXPECT_EQ(object_rows_text_of(agent, e.proxies.items()[0].target),
              "exotic text proxy target stand-in");
    expect_backing(e.proxies.items()[0].handler.heap_index(), Tag::Proxy);
    EXPECT_TRUE(e.proxies.items()[1].target.same_handle(Value::heap(Tag::Object, 9999)));
    // The dead view's side-table entry went; the live one's follows it.
    EXPECT_EQ(e.typed_array_large_offsets, (std::unordered_map<uint32_t, uint32_t>{{1, 200}}));
}

// Random chains of lookup-cache records over several collections: a chain
// lives while something names its first record, keeps its handle, its ways
// and its holders; a chain nothing names is freed, its key leaves the key
// table, and new chains take the freed records before the vector grows.
TEST_F(ObjectHeap, LookupCacheChainsLiveWhileNamedAndDeadOnesAreReused) {
    // The seed is fixed and the raw output is used without a distribution, so every run builds the
    // same chains and a failure can be repeated.
    std::mt19937 random(2817);
    LookupCaches& caches = agent.heap.lookup_caches;
    // What a chain should look like afterwards. `handle` is a plain record number, kept across the
    // collection on purpose: records are expected to stay where they are.
    struct Chain {
        ScopedValue name;
        uint32_t handle = 0;
        std::vector<ScopedValue> holders;  // one per way, in way order
        bool named = false;
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Ends with the round and takes the names of its chains with it. They are then freed by
        // the next round's collection, not by their own.
        RootScope round_scope(agent);
        for (int i = 0; i < 30; ++i)
            String::from_str(agent, "garbage " + std::to_string(round * 100 + i));
        // Both sizes are taken before any chain is made, so they describe what the last collection
        // left behind.
        const size_t records_before = caches.records.size();
        const size_t free_before = caches.free_records.size();
        std::vector<Chain> chains(40);
        size_t needed = 0;  // records the chains take
        for (size_t c = 0; c < chains.size(); ++c) {
            Chain& chain = chains[c];
            chain.name = root(
                String::from_str(agent, "key " + std::to_string(round) + "/" + std::to_string(c)));
            // Takes a record for the key at once, even if no way follows, so a chain with no ways
            // still uses one record.
            chain.handle = caches.cache_for_key(agent, key(chain.name.get(agent)));
            // Up to nine ways, so that some chains run over three records.
            const uint32_t ways = random() % 10;
            // Four ways fit in a record, and the division rounds up: 5 ways need 2 records and 9
            // need (9 + 3) / 4 = 3. The first case is there for 0 ways, which would otherwise
            // count as no record.
            needed += ways <= 4 ? 1 : (ways + 3) / 4;
            for (uint32_t w = 0; w < ways; ++w) {
                uint32_t holder = object();
                chain.holders.push_back(root(OrdinaryObject::value_of(holder)));
                // The way number equals the position in the chain, which lets the walk below check
                // both the order and the stored number.
                caches.add_way(agent.heap, key(chain.name.get(agent)),
                               OrdinaryObject::record(agent, holder).shape,
                               uint16_t(w | kWayOnHolder), OrdinaryObject::value_of(holder));
            }
            chain.named = random() % 2 == 0;
            if (chain.named)
                (void)Scoped<OneKind<kRootLookupCache>>::scope_record(agent, kRootLookupCache,
                                                                      chain.handle);
        }
        // The records freed by the last collection were taken first.
        EXPECT_EQ(caches.records.size(),
                  records_before + (needed > free_before ? needed - free_before : 0));
        // With 30 free and 50 needed, the vector grows by 20 and no free record is left; with 50
        // free and 30 needed, it does not grow and 20 remain. This has to be checked before the
        // collection, which frees more.
        EXPECT_EQ(caches.free_records.size(), needed > free_before ? 0 : free_before - needed);
        collect();
        // One entry more than there are records, as record numbers start at 1.
        std::vector<bool> in_live_chain(caches.records.size() + 1, false);
        for (const Chain& chain : chains) {
            const uint32_t found = caches.first_record(agent.heap, key(chain.name.get(agent)));
            // The key itself is still alive through its root, so only the missing name for the
            // record can be why its entry leaves the table. Nothing more of such a chain can be
            // checked here.
            if (!chain.named) {
                EXPECT_EQ(found, 0u);
                continue;
            }
            ASSERT_EQ(found, chain.handle);
            size_t way = 0;
            // Follows the chain until `next` is 0. The bound is checked first, because the record
            // number is used as an index right after.
            for (uint32_t r = chain.handle; r != 0; r = caches.records[r - 1].next) {
                ASSERT_LE(r, caches.records.size());
                in_live_chain[r] = true;
                // A shape of 0 ends the ways of a record before its fourth place. `w` restarts in
                // each record while `way` counts on, so the sixth way of a chain (way 5) is place
                // 1 of its second record.
                for (uint32_t w = 0; w < 4 && caches.records[r - 1].shape[w] != 0; ++w, ++way) {
                    ASSERT_LT(way, chain.holders.size());
                    const Value holder = chain.holders[way].get(agent);
                    EXPECT_TRUE(caches.holders[r - 1][w].same_handle(holder));
                    EXPECT_EQ(caches.records[r - 1].shape[w],
                              OrdinaryObject::record(agent, holder.heap_index()).shape);
                    EXPECT_EQ(caches.records[r - 1].way[w], uint16_t(way | kWayOnHolder));
                }
            }
            // All ways were met; a chain cut short by a lost `next` would pass the loop but fail
            // here.
            EXPECT_EQ(way, chain.holders.size());
        }
        // Free records are empty, listed once each, and in no live chain.
        std::vector<bool> seen(caches.records.size() + 1, false);
        // A number listed twice could be given to two chains, and one still in a live chain would
        // be overwritten on reuse. A freed record must also be cleared, since a shape left in it
        // would be read as a way of the next chain.
        for (uint32_t r : caches.free_records) {
            ASSERT_TRUE(r >= 1 && r <= caches.records.size());
            EXPECT_FALSE(seen[r]);
            seen[r] = true;
            EXPECT_FALSE(in_live_chain[r]);
            EXPECT_EQ(caches.records[r - 1].shape[0], 0u);
            EXPECT_TRUE(caches.holders[r - 1][0].same_handle(kNoObject));
        }
        // The two vectors run side by side under the same index, so they must always have the same
        // length.
        EXPECT_EQ(caches.records.size(), caches.holders.size());
    }
}

}  // namespace
}  // namespace korva::heap_gc
