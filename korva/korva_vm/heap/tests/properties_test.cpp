/*
 * Checks how an object's properties are laid out and moved. A shape lists the keys, a values
 * vector of a matching size class holds the values, and descriptors are stored beside it only for
 * properties whose attributes are not the default. Shared shapes form a tree of transitions that
 * objects move along, while a shape of an object's own is changed in place. The tests add,
 * redefine, delete and copy properties, then read shapes, storage, allocation counts and
 * lookup-cache ways directly, so they pin down which of the two routes was taken.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"

namespace {

using namespace korva;
using K = ElementArrayKey;

PropertyKey key(const std::string& name) {
    return PropertyKey{Value::small_string(name)};
}
// Gives a function handle with no function made behind it. That is enough here, since accessors
// are stored and inspected but not called.
Value fn(uint32_t i) {
    return Value::heap(Tag::ECMAScriptFunction, i);
}
Value num(int64_t i) {
    return Value::integer(i);
}

// Gives each test a fresh agent and one prototype object. Objects from make() share that
// prototype, so equal key lists lead them to the same shape.
struct ObjectFixture : ::testing::Test {
    Agent agent;
    uint32_t proto = 0;
    Value proto_value() { return OrdinaryObject::value_of(proto); }
    void SetUp() override { proto = create_empty_object(agent, kNoObject); }

    // Values follow the position in the list: make({"a", "b", "c"}) stores 0, 1 and 2. Later
    // checks rely on this to see whether a value moved together with its key.
    uint32_t make(std::initializer_list<const char*> names) {
        uint32_t o = create_empty_object(agent, proto_value());
        int64_t i = 0;
        for (const char* n : names) put(o, n, num(i++));
        return o;
    }
    // Appends a key that the object does not have yet; define() below is the one that also handles
    // an existing key. A failed ASSERT leaves only this helper, not the calling test.
    void put(uint32_t o, const std::string& name, Value v, ElementDescriptor d = {}) {
        ASSERT_TRUE(PropertyStorage::push(agent, o, OrdinaryObject::value_of(o), key(name), v, d));
    }
    void define(uint32_t o, const std::string& name, const PropertyDescriptor& d) {
        ASSERT_TRUE(PropertyStorage::set(agent, o, OrdinaryObject::value_of(o), key(name), d));
    }
    // The result includes the non-extensible bit, so for a locked object it is not equal to the
    // plain shape index.
    uint32_t shape_of(uint32_t o) { return OrdinaryObject::record(agent, o).shape; }
    ObjectShapeRecord& shape(uint32_t s) { return agent.heap.shapes[s]; }
    // The keys in their order; slots that deletions left vacant are passed.
    std::vector<std::string> keys_of(uint32_t o) {
        const ObjectShapeRecord& s = shape(shape_of(o));
        std::vector<std::string> out;
        // The keys are read as small strings, so this must not be used on an object that holds
        // integer or symbol keys.
        for (const PropertyKey& k : agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count))
            if (!is_vacant_key(k)) out.emplace_back(k.value.small_string_view());
        return out;
    }
    uint32_t vacancies_of(uint32_t o) {
        return agent.heap.shapes.links_of(shape_of(o)).vacancies();
    }
    // Meant for properties with an integer value. An absent key fails the test and yields -1, so
    // the test can go on without reading an empty optional.
    int64_t value_of(uint32_t o, const std::string& name) {
        auto p = OrdinaryObject::get_own_property(agent, o, key(name));
        EXPECT_TRUE(p);
        return p ? p->value.signed_payload() : -1;
    }
    uint8_t code_of(uint32_t o, const std::string& name) {
        auto p = OrdinaryObject::get_own_property(agent, o, key(name));
        EXPECT_TRUE(p);
        return p ? p->descriptor.code : 255;
    }
    bool del(uint32_t o, const std::string& name) {
        return ordinary_delete(agent, OrdinaryObject::value_of(o), o, key(name)).value();
    }
};

TEST(PropertyDescriptors, CompleteDescriptorsToCodes) {
    // The fields are value, getter, setter, writable (0, 1 or 2 for absent), enumerable and
    // configurable. Within a kind the code rises by 2 when not enumerable and by 1 when not
    // configurable: read-only starts at 4, so with both off it is 7. A getter starts at 12, so 13
    // is one that is not configurable. All attributes on gives 24.
    struct Case {
        PropertyDescriptor d;
        uint8_t code;
    } cases[] = {
        {PropertyDescriptor{num(1), {}, {}, 2, true, true}, 4},  // writable absent: read-only
        {PropertyDescriptor{num(1), {}, {}, 1, true, true}, 24},
        {PropertyDescriptor{num(1), {}, {}, 1, false, true}, 2},
        {PropertyDescriptor{num(1), {}, {}, 0, false, false}, 7},
        {PropertyDescriptor{{}, Value::undefined(), {}, 2, true, true}, 8},
        {PropertyDescriptor{{}, fn(1), {}, 2, true, false}, 13},
        {PropertyDescriptor{{}, {}, fn(2), 2, false, true}, 18},
        {PropertyDescriptor{{}, fn(1), fn(2), 2, true, true}, 20},
        {PropertyDescriptor{{}, Value::undefined(), fn(2), 2, true, true}, 16},
    };
    for (const Case& c : cases) {
        StoredProperty s = descriptor_to_storage(c.d);
        EXPECT_EQ(s.descriptor.code, c.code);
        // A getter given as undefined does not count as present: with no setter the code is 8, and
        // with one it is 16, the same as for a setter alone.
        EXPECT_EQ(s.descriptor.has_getter(), s.descriptor.getter.is_function());
        EXPECT_EQ(s.descriptor.has_setter(), s.descriptor.setter.is_function());
    }
}

TEST_F(ObjectFixture, SetRedefinesAndRemovesDescriptors) {
    uint32_t o = make({"a", "b"});
    // The epoch tells whether a write went beyond replacing a value. It must stay as it is for a
    // plain overwrite and rise by one when attributes change in either direction.
    uint64_t epoch = agent.heap.property_write_epoch;
    define(o, "a", PropertyDescriptor::data(num(5), true, true, true));  // plain overwrite
    EXPECT_EQ(agent.heap.property_write_epoch, epoch);
    EXPECT_EQ(value_of(o, "a"), 5);
    define(o, "a", PropertyDescriptor::data(num(6), false, true, true));
    EXPECT_EQ(agent.heap.property_write_epoch, epoch + 1);
    EXPECT_EQ(code_of(o, "a"), 4);
    ElementsVector v = OrdinaryObject::values_vector(agent, o);
    // Descriptors are looked up by the index of the values storage. The read-only "a" is the only
    // property here that needs one, so this entry exists just for it.
    EXPECT_EQ(agent.heap.elements.values(v.cls).descriptors.count(v.index), 1u);
    uint32_t bytes = agent.allocated_since_collection;
    define(o, "a", PropertyDescriptor::data(num(7), true, true, true));
    EXPECT_EQ(code_of(o, "a"), 24);
    EXPECT_EQ(agent.heap.elements.values(v.cls).descriptors.count(v.index),
              0u);  // the last one: entry gone
    // Going back to the default attributes removes a descriptor and needs no new storage, so
    // nothing may be charged.
    EXPECT_EQ(agent.allocated_since_collection, bytes);
    EXPECT_EQ(agent.heap.property_write_epoch, epoch + 2);
    EXPECT_EQ(value_of(o, "a"), 7);
    // A new key goes through push.
    define(o, "c", PropertyDescriptor{{}, Value::undefined(), {}, 2, true, true});
    EXPECT_EQ(code_of(o, "c"), 8);
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(ObjectFixture, PushChargesAndMovesStorage) {
    uint32_t o = make({"a", "b"});
    uint32_t storage = OrdinaryObject::record(agent, o).values;
    EXPECT_EQ(OrdinaryObject::values_vector(agent, o).cls, K::E1);
    uint32_t bytes = agent.allocated_since_collection;
    // Two values fill E1, so the third key takes the object to E2, which has room for four.
    put(o, "c", num(2));
    EXPECT_EQ(OrdinaryObject::values_vector(agent, o).cls, K::E2);
    // The old E1 storage is left behind as it was.
    EXPECT_EQ(agent.heap.elements.get(ElementsVector{2, storage, K::E1, 0})[1].signed_payload(), 1);
    // The charge follows the one value added, 8 bytes, and not the capacity of the new class.
    EXPECT_EQ(agent.allocated_since_collection - bytes, 8u + 44u);  // a new shape too
    bytes = agent.allocated_since_collection;
    put(o, "d", num(3), ElementDescriptor{6, Value::empty(), Value::empty()});
    // "d" is the fourth key and still fits E2, so the values stay where they are. The push costs
    // 32 instead of 8 because it brings a descriptor with it.
    EXPECT_EQ(agent.allocated_since_collection - bytes, 32u + 44u);
    EXPECT_EQ(code_of(o, "d"), 6);
    EXPECT_EQ(value_of(o, "c"), 2);
    EXPECT_EQ(value_of(o, "a"), 0);
}

TEST_F(ObjectFixture, NonExtensibleObjectsKeepTheirFlag) {
    uint32_t o = make({"a"});
    OrdinaryObject::record(agent, o).shape |= kNonExtensibleBit;
    EXPECT_FALSE(OrdinaryObject::is_extensible(agent, o));
    // The push succeeds although the object is locked: PropertyStorage::push does not enforce
    // extensibility. What it must do is carry the bit over to the handle of the new shape, as the
    // deletion below must too.
    put(o, "b", num(1));
    EXPECT_EQ(shape_of(o) & kNonExtensibleBit, kNonExtensibleBit);
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(OrdinaryObject::values_vector(agent, o).flag, 0);
    EXPECT_TRUE(del(o, "a"));
    EXPECT_EQ(shape_of(o) & kNonExtensibleBit, kNonExtensibleBit);
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"b"}));
}

TEST_F(ObjectFixture, CreateWithEntriesChargesAndBuildsDescriptors) {
    // The root shape is fetched before the count is read, so that making it cannot enter the
    // charges measured below.
    uint32_t root = ObjectShape::get_shape_for_prototype(agent, proto_value());
    uint32_t bytes = agent.allocated_since_collection;
    uint32_t empty = OrdinaryObject::create_with_entries(agent, root, {});
    EXPECT_EQ(agent.allocated_since_collection - bytes, 8u);
    // An object without keys uses values index 1, and it returns to that index when its last
    // property is deleted.
    EXPECT_EQ(OrdinaryObject::record(agent, empty).values, 1u);

    // A function's length and name: read-only, hidden, configurable.
    uint32_t ln = *ObjectShape::add_property(
        agent, *ObjectShape::add_property(agent, root, key("length")), key("name"));
    // The entries must match the shape's keys in number and order: "length" was added to the shape
    // first, so it comes first here.
    PropertyEntry fields[2] = {
        {key("length"), 0, num(2), {}, {}, false, false, true},
        {key("name"), 0, Value::small_string("f"), {}, {}, false, false, true}};
    bytes = agent.allocated_since_collection;
    uint32_t f = OrdinaryObject::create_with_entries(agent, ln, fields);
    // 16 + 48 + 32 + 8 = 104 bytes. The empty object above cost 8 and the three plain properties
    // below cost 3 * 8 + 8 = 32, so the rest is the price of the two descriptors.
    EXPECT_EQ(agent.allocated_since_collection - bytes, 2u * 8 + 2 * 24 + 32 + 8);
    EXPECT_EQ(code_of(f, "length"), 6);
    EXPECT_EQ(code_of(f, "name"), 6);

    uint32_t s3 = root;
    std::vector<PropertyEntry> three;
    for (const char* n : {"x", "y", "z"}) {
        s3 = *ObjectShape::add_property(agent, s3, key(n));
        three.push_back(PropertyEntry{key(n), 0, num(1), {}, {}, true, true, true});
    }
    bytes = agent.allocated_since_collection;
    uint32_t o3 = OrdinaryObject::create_with_entries(agent, s3, three);
    EXPECT_EQ(agent.allocated_since_collection - bytes, 3u * 8 + 8);
    ElementsVector v = OrdinaryObject::values_vector(agent, o3);
    EXPECT_EQ(v.cls, K::E2);
    // Three values sit in a class of four, and the spare slot must be a hole rather than keep
    // whatever was there before.
    EXPECT_TRUE(agent.heap.elements.get(ElementsVector{4, v.index, K::E2, 0})[3].is_empty());
    EXPECT_FALSE(agent.heap.elements.values(K::E2).has_descriptors_bit(v.index));
    // The shape has two keys and the list three entries. Such a mismatch stops the process, since
    // values would otherwise be stored under the wrong keys.
    EXPECT_DEATH(OrdinaryObject::create_with_entries(agent, ln, three),
                 "the shape does not match the entries");
}

TEST_F(ObjectFixture, NineAccessorEntriesMakeADescriptorTable) {
    uint32_t s = ObjectShape::get_shape_for_prototype(agent, proto_value());
    std::vector<PropertyEntry> entries;
    for (int i = 0; i < 10; ++i) {
        std::string n = "g" + std::to_string(i);
        s = *ObjectShape::add_property(agent, s, key(n));
        // Kinds 2, 3 and 4 are a getter, a setter and both, and 0 is a data property. g0 is an
        // enumerable getter and gets 12; g1 is a setter that is not enumerable, 16 + 2 = 18; g2
        // has both functions and gets 20. g9 is writable data but not enumerable, so its code is
        // 2.
        uint8_t kind = i == 9 ? 0 : uint8_t(2 + i % 3);
        entries.push_back(
            PropertyEntry{key(n), kind, num(i), fn(1), fn(2), true, i % 2 == 0, true});
    }
    uint32_t o = OrdinaryObject::create_with_entries(agent, s, entries);
    ElementsVector v = OrdinaryObject::values_vector(agent, o);
    const ElementDescriptors* d = agent.heap.elements.values(v.cls).find_descriptors(v.index);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->is_table());
    EXPECT_EQ(code_of(o, "g0"), 12);
    EXPECT_EQ(code_of(o, "g1"), 18);
    EXPECT_EQ(code_of(o, "g2"), 20);
    EXPECT_EQ(code_of(o, "g9"), 2);
    // The entry for g0 supplied a value as well, but an accessor's value slot must stay empty,
    // because emptiness is how a write tells it from data.
    EXPECT_TRUE(agent.heap.elements.get(v)[0].is_empty());
}

TEST_F(ObjectFixture, FillFromEntriesGivesAUniqueShape) {
    uint32_t o = *PropertyStorage::fill_from_entries(agent, proto_value(), nullptr, 0);
    uint32_t s = shape_of(o);
    EXPECT_EQ(shape(s).keys_class, K::EmptyIntrinsic);
    // The new object does not get the shared root shape for its prototype, so adding keys to it
    // cannot affect other objects.
    EXPECT_NE(s, ObjectShape::get_shape_for_prototype(agent, proto_value()));
    put(o, "a", num(1));
    EXPECT_EQ(shape_of(o), s);  // a unique shape grows in place
    EXPECT_EQ(value_of(o, "a"), 1);

    PropertyEntry e[3] = {{key("p"), 0, num(1)},
                          {key("q"), 4, {}, fn(1), fn(2), true, false, true},
                          {key("r"), 0, num(3)}};
    uint32_t t = *PropertyStorage::fill_from_entries(agent, kNoObject, e, 3);
    EXPECT_EQ(keys_of(t), (std::vector<std::string>{"p", "q", "r"}));
    // Both functions are present and enumerable is off, so the code is 20 + 2 = 22.
    EXPECT_EQ(code_of(t, "q"), 22);
    EXPECT_EQ(shape(shape_of(t)).values_class, K::E2);
}

// --- deletion ------------------------------------------------------------------

TEST_F(ObjectFixture, DeletingAbsentAndFixedProperties) {
    uint32_t o = make({"a"});
    // Code 1 is writable data that is not configurable, which is the one thing that makes the
    // deletion below fail.
    put(o, "fixed", num(1), ElementDescriptor{1, Value::empty(), Value::empty()});
    uint64_t epoch = agent.heap.property_write_epoch;
    uint64_t generation = agent.heap.cache_generation_counter;
    // Deleting a missing key reports success but must not change anything. The counters read above
    // cover both this call and the refused one.
    EXPECT_TRUE(del(o, "missing"));
    uint32_t shape_before = shape_of(o);
    EXPECT_FALSE(del(o, "fixed"));
    EXPECT_EQ(shape_of(o), shape_before);
    EXPECT_EQ(agent.heap.property_write_epoch, epoch);
    EXPECT_EQ(agent.heap.cache_generation_counter, generation);
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"a", "fixed"}));
    uint32_t bare = create_empty_object(agent, kNoObject);
    EXPECT_TRUE(del(bare, "a"));
}

TEST_F(ObjectFixture, DeletingTheOnlyProperty) {
    uint32_t shared = make({"a"});
    EXPECT_TRUE(del(shared, "a"));
    // With a shared shape the object steps back to the root for its prototype, the same shape a
    // new empty object gets.
    EXPECT_EQ(shape_of(shared), ObjectShape::get_shape_for_prototype(agent, proto_value()));
    EXPECT_EQ(OrdinaryObject::record(agent, shared).values, 1u);

    uint32_t own = make({"a"});
    ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent, own));
    uint32_t s = shape_of(own);
    EXPECT_TRUE(del(own, "a"));
    // With a shape of its own the object keeps that shape, which is emptied in place. The put()
    // below shows that it can grow again from the empty class.
    EXPECT_EQ(shape_of(own), s);
    EXPECT_EQ(shape(s).key_count, 0u);
    EXPECT_EQ(shape(s).values_class, K::Empty);
    EXPECT_EQ(OrdinaryObject::record(agent, own).values, 1u);
    put(own, "b", num(4));
    EXPECT_EQ(value_of(own, "b"), 4);
}

// Lookups that rely on no prototype holding an integer key read the heap's
// flag: an object that already holds one when it gets a shape of its own
// raises it as well as a key added in place does.
TEST_F(ObjectFixture, AnIntegerKeyInAShapeOfItsOwnRaisesTheFlag) {
    uint32_t named = make({"a", "b"});
    ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent, named));
    // The flag belongs to the heap, not to an object, so this check has to come before any integer
    // key meets a shape of its own.
    EXPECT_FALSE(agent.heap.prototype_integer_key);
    uint32_t indexed = make({"a"});
    // An integer key on a shared shape leaves the flag alone. It is the step to a shape of its own
    // that raises it, since prototypes have such shapes.
    ASSERT_TRUE(PropertyStorage::push(agent, indexed, OrdinaryObject::value_of(indexed),
                                      PropertyKey{Value::integer(0)}, num(1), {}));
    EXPECT_FALSE(agent.heap.prototype_integer_key);
    ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent, indexed));
    EXPECT_TRUE(agent.heap.prototype_integer_key);
}

TEST_F(ObjectFixture, DeletingFromASeventeenKeyShape) {
    std::vector<std::string> names;
    uint32_t o = create_empty_object(agent, proto_value());
    for (int i = 0; i < 17; ++i) {
        names.push_back("k" + std::to_string(i));
        put(o, names.back(), num(i));
    }
    EXPECT_EQ(shape(shape_of(o)).keys_class, K::E6);
    // Near enough to the end that the shared chain is made again.
    EXPECT_TRUE(del(o, "k9"));
    // A parent other than 0 shows that the new shape is part of the shared tree and not one of the
    // object's own.
    EXPECT_NE(agent.heap.shapes.links_of(shape_of(o)).parent, 0u);
    EXPECT_EQ(shape(shape_of(o)).keys_class, K::E4);  // there is no E5
    // 16 keys are left, which is exactly what E4 holds, so the values move down a class together
    // with the keys.
    EXPECT_EQ(OrdinaryObject::values_vector(agent, o).cls, K::E4);
    names.erase(names.begin() + 9);
    EXPECT_EQ(keys_of(o), names);
    for (int i = 0; i < 17; ++i)
        if (i != 9) {
            EXPECT_EQ(value_of(o, "k" + std::to_string(i)), i);
        }
}

// An object used as a map: keys added and deleted anywhere, the long key
// list found through its position index. Deleting far from the end takes
// the object onto a shape of its own once, instead of remaking the chain of
// its later keys at every deletion.
TEST_F(ObjectFixture, AnObjectUsedAsAMapKeepsItsKeysOnAShapeOfItsOwn) {
    uint32_t o = create_empty_object(agent, proto_value());
    std::vector<std::string> model;
    std::vector<int64_t> values;
    for (int i = 0; i < 48; ++i) {
        model.push_back("k" + std::to_string(i));
        values.push_back(i);
        put(o, model.back(), num(i));
    }
    // Taken after the 48 keys were added, so the shapes that building the list made are not
    // counted against the deletions.
    const size_t shapes = agent.heap.shapes.size();
    // Compares keys, slots and values with the model. Its lookups may also extend the position
    // index, so running it only now and then leaves stretches in which deletions meet keys added
    // since.
    auto check = [&](const std::string& step) {
        SCOPED_TRACE(step);
        ASSERT_EQ(keys_of(o), model);
        // Slots in the keys' order, each key found at its own; vacant slots
        // (empty, no attributes) at most half of a list of 32 or more, and
        // none in a shorter one.
        const ObjectShapeRecord& s = shape(shape_of(o));
        std::span<const PropertyKey> slots =
            agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count);
        const std::span<Value> stored =
            agent.heap.elements.get(OrdinaryObject::values_vector(agent, o));
        std::optional<uint32_t> last;
        for (size_t i = 0; i < model.size(); ++i) {
            std::optional<uint32_t> at = OrdinaryObject::find_property(agent, o, key(model[i]));
            ASSERT_TRUE(at);
            EXPECT_TRUE(slots[*at] == key(model[i]));
            // The slots must rise strictly from key to key. This holds the insertion order even
            // where vacant slots lie between them.
            if (last) {
                EXPECT_GT(*at, *last);
            }
            last = at;
            EXPECT_EQ(value_of(o, model[i]), values[i]);
        }
        uint32_t vacant = 0;
        for (uint32_t i = 0; i < slots.size(); ++i)
            if (is_vacant_key(slots[i])) {
                ++vacant;
                EXPECT_TRUE(stored[i].is_empty()) << "slot " << i;
            }
        // The shape keeps its own count of vacant slots, which has to agree with the slots
        // actually found empty.
        EXPECT_EQ(vacant, vacancies_of(o));
        EXPECT_EQ(slots.size(), model.size() + vacant);
        EXPECT_TRUE(slots.empty() || !is_vacant_key(slots.back()));
        if (slots.size() < 32) {
            EXPECT_EQ(vacant, 0u);
        }
        EXPECT_LE(2 * vacant, slots.size());
        EXPECT_EQ(s.values_class, smallest_class(s.key_count));
    };
    check("built");
    uint32_t seed = 7;
    for (int step = 0; step < 600; ++step) {
        // A fixed seed and plain unsigned arithmetic give the same sequence on every run, so a
        // failing step can be repeated. Higher bits are used below because the low bits of such a
        // generator repeat quickly.
        seed = seed * 1103515245u + 12345u;
        const uint32_t pick = (seed >> 8) % 3;
        // A third of the steps add a key, and below 34 keys all of them do. The list thus keeps at
        // least 33 keys, which holds it above the length of 32 from which vacant slots are
        // allowed.
        if (pick == 0 || model.size() < 34) {
            // Added at the end, some after a lookup has indexed the list and
            // some before, so that deletions meet keys not indexed yet.
            const std::string name = "n" + std::to_string(step);
            model.push_back(name);
            values.push_back(1000 + step);
            put(o, name, num(1000 + step));
        } else {
            const size_t at = (seed >> 12) % model.size();
            EXPECT_TRUE(del(o, model[at]));
            EXPECT_EQ(OrdinaryObject::get_own_property(agent, o, key(model[at])), std::nullopt);
            model.erase(model.begin() + at);
            values.erase(values.begin() + at);
        }
        if (step % 5 == 0) check("step " + std::to_string(step));
    }
    check("end");
    // A parent of 0 shows that the object ended on a shape outside the shared tree.
    EXPECT_EQ(agent.heap.shapes.links_of(shape_of(o)).parent, 0u);
    // The shape of its own, made once; no chain per deletion.
    EXPECT_LE(agent.heap.shapes.size(), shapes + 1);
}

TEST_F(ObjectFixture, DeletionReusesExistingTransitions) {
    uint32_t abcd = make({"a", "b", "c", "d"});
    uint32_t last = make({"a", "b", "c", "d"});
    // Another object with the keys a, b, c makes no shape, since the two above already left that
    // chain behind. It only serves to read the index of the three-key shape.
    uint32_t abc_shape = shape_of(make({"a", "b", "c"}));
    size_t shapes = agent.heap.shapes.size();
    EXPECT_TRUE(del(last, "d"));  // the ancestor with three keys
    EXPECT_EQ(shape_of(last), abc_shape);
    EXPECT_EQ(agent.heap.shapes.size(), shapes);

    // This object makes the chain a, c, d before the count is taken, so the deletion of "b" finds
    // all the shapes it needs.
    uint32_t acd_shape = shape_of(make({"a", "c", "d"}));
    shapes = agent.heap.shapes.size();
    EXPECT_TRUE(del(abcd, "b"));
    EXPECT_EQ(shape_of(abcd), acd_shape);
    EXPECT_EQ(agent.heap.shapes.size(), shapes);
    EXPECT_EQ(value_of(abcd, "a"), 0);
    EXPECT_EQ(value_of(abcd, "c"), 2);
    EXPECT_EQ(value_of(abcd, "d"), 3);
    // Four keys to three stays in E2: the values move down in place.
    ElementsVector v = OrdinaryObject::values_vector(agent, abcd);
    EXPECT_EQ(v.cls, K::E2);
    EXPECT_TRUE(agent.heap.elements.get(ElementsVector{4, v.index, K::E2, 0})[3].is_empty());
}

TEST_F(ObjectFixture, DeletionBuildsTheMissingPartOfTheChain) {
    uint32_t o = make({"a", "b", "c", "d"});
    uint32_t ac_shape = shape_of(make({"a", "c"}));
    size_t shapes = agent.heap.shapes.size();
    EXPECT_TRUE(del(o, "b"));
    // The step from a to c exists already, so only the shape for "d" behind it has to be made: one
    // new shape, not two.
    EXPECT_EQ(agent.heap.shapes.size(), shapes + 1);
    uint32_t s = shape_of(o);
    EXPECT_EQ(agent.heap.shapes.links_of(s).parent, ac_shape);
    EXPECT_EQ(ObjectShape::find_transition(agent.heap, ac_shape, key("d")), s);
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"a", "c", "d"}));
    // A later object built the same way finds the new shape.
    EXPECT_EQ(shape_of(make({"a", "c", "d"})), s);
}

TEST_F(ObjectFixture, DeletionCrossingAClassMovesTheValues) {
    uint32_t o = make({"a", "b", "c"});
    ASSERT_TRUE(PropertyStorage::set(agent, o, OrdinaryObject::value_of(o), key("c"),
                                     PropertyDescriptor::data(num(9), false, true, true)));
    uint32_t storage = OrdinaryObject::record(agent, o).values;
    EXPECT_TRUE(del(o, "a"));
    EXPECT_EQ(OrdinaryObject::values_vector(agent, o).cls, K::E1);
    // Two values fit E1 and three needed E2, so the deletion changes class and gives the object
    // another storage. Values and the read-only descriptor of "c" have to come along.
    EXPECT_NE(OrdinaryObject::record(agent, o).values, storage);
    EXPECT_EQ(value_of(o, "b"), 1);
    EXPECT_EQ(value_of(o, "c"), 9);
    EXPECT_EQ(code_of(o, "c"), 4);  // the descriptor moved down with it
    EXPECT_EQ(code_of(o, "b"), 24);
}

TEST_F(ObjectFixture, InPlaceDeletionShiftsDescriptors) {
    uint32_t o = make({"a", "b", "c", "d", "e", "f", "g"});  // E3 from 5 to 8 keys
    // A shape of its own forces the in-place route. From seven keys down to five the class stays
    // E3, so the storage index must not change.
    ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent, o));
    define(o, "b", PropertyDescriptor::data(num(1), true, false, true));
    define(o, "d", PropertyDescriptor::data(num(3), false, true, true));
    uint32_t storage = OrdinaryObject::record(agent, o).values;
    EXPECT_TRUE(del(o, "b"));
    EXPECT_EQ(OrdinaryObject::record(agent, o).values, storage);  // removed in place
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"a", "c", "d", "e", "f", "g"}));
    // "c" moves into the slot that "b" had. It must not inherit the attributes stored for that
    // slot, while the descriptor of "d" has to move from slot 3 to slot 2.
    EXPECT_EQ(code_of(o, "c"), 24);
    EXPECT_EQ(code_of(o, "d"), 4);
    EXPECT_EQ(value_of(o, "d"), 3);
    EXPECT_EQ(value_of(o, "g"), 6);
    EXPECT_TRUE(agent.heap.elements.get(ElementsVector{8, storage, K::E3, 0})[7].is_empty());
    // "d" has the last descriptor of this storage, so after this deletion the entry itself must be
    // gone and not remain as an empty map.
    EXPECT_TRUE(del(o, "d"));
    ElementsVector v = OrdinaryObject::values_vector(agent, o);
    EXPECT_EQ(v.index, storage);
    EXPECT_EQ(agent.heap.elements.values(v.cls).descriptors.count(v.index),
              0u);  // emptied map dropped
    EXPECT_EQ(keys_of(o), (std::vector<std::string>{"a", "c", "e", "f", "g"}));
    EXPECT_EQ(value_of(o, "e"), 4);
}

// An object with its own shape and keys a, b, c, d, and lookup-cache ways.
struct InPlaceDeleteFixture : ObjectFixture {
    uint32_t o = 0;
    uint32_t w = 0;
    void SetUp() override {
        // The base SetUp has to run first, because make() creates its objects on the prototype
        // made there.
        ObjectFixture::SetUp();
        o = make({"a", "b", "c", "d"});
        ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent, o));
        w = shape_of(o);
    }
    // Adds a cache entry by hand. The word holds the slot in its low bits, combined with flags
    // such as kWayOnHolder for a property found on a prototype. The result is the record number,
    // counted from 1, and the way within that record.
    std::pair<uint32_t, uint32_t> way(const char* k, uint32_t shape, uint16_t word,
                                      Value holder = kNoObject) {
        return agent.heap.lookup_caches.add_way(agent.heap, key(k), shape, word, holder);
    }
    bool emptied(std::pair<uint32_t, uint32_t> at) {
        // Shape 0 marks an empty way. The record number counts from 1, hence the subtraction.
        return agent.heap.lookup_caches.records[at.first - 1].shape[at.second] == 0;
    }
};

TEST_F(InPlaceDeleteFixture, EmptiesExactlyTheWaysAtOrPastTheSlot) {
    auto own_c = way("c", w, 2);  // shape w, offset 2 >= 1
    auto own_a = way("a", w, 0);  // smaller offset: stays
    auto own_b = way("b", w, 1);  // the deleted slot itself
    // The receiver has another shape, 77, but the property was found on this object at slot 3.
    // Deleting slot 1 moves slot 3 down, so this way is stale even though its shape is not w.
    auto via_holder = way("d", 77, 3 | kWayOnHolder, OrdinaryObject::value_of(o));
    // The same slot on a different holder does not move, so this way has to survive.
    auto other_holder = way("d", 78, 3 | kWayOnHolder, proto_value());
    auto absent = way("c", w, kWayAbsent);  // bit 13: skipped
    auto other_shape = way("c", w + 1, 2);
    uint64_t generation = agent.heap.cache_generation_counter;
    // The object stands for the global object, whose slots the stamp
    // vouches for.
    agent.heap.global_binding_stamp.storage_class = 3;
    agent.heap.global_binding_stamp.global_object = o;
    EXPECT_TRUE(del(o, "b"));
    EXPECT_EQ(shape_of(o), w);
    // The generation rises once for the whole deletion, however many ways are emptied.
    EXPECT_EQ(agent.heap.cache_generation_counter, generation + 1);
    EXPECT_EQ(agent.heap.global_binding_stamp.storage_class, kNoElementClass);
    EXPECT_TRUE(emptied(own_c));
    EXPECT_TRUE(emptied(own_b));
    EXPECT_TRUE(emptied(via_holder));
    EXPECT_FALSE(emptied(own_a));
    EXPECT_FALSE(emptied(other_holder));
    EXPECT_FALSE(emptied(absent));
    EXPECT_FALSE(emptied(other_shape));
    const LookupCacheRecord& r = agent.heap.lookup_caches.records[own_c.first - 1];
    // Emptying a way clears its word as well as its shape.
    EXPECT_EQ(r.way[own_c.second], 0);
}

// A long own list: the deleted key's slot becomes vacant and the keys after
// it keep theirs, so only the deleted key's ways are emptied, and the stamp
// of another object's slots stays.
TEST_F(ObjectFixture, DeletionFromALongOwnListEmptiesOnlyTheKeysWays) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("k" + std::to_string(i));
    uint32_t o = create_empty_object(agent, proto_value());
    for (int i = 0; i < 40; ++i) put(o, names[i], num(i));
    ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent, o));
    const uint32_t w = shape_of(o);
    auto way = [&](const std::string& k, uint32_t shape, uint16_t word, Value holder = kNoObject) {
        return agent.heap.lookup_caches.add_way(agent.heap, key(k), shape, word, holder);
    };
    auto emptied = [&](std::pair<uint32_t, uint32_t> at) {
        return agent.heap.lookup_caches.records[at.first - 1].shape[at.second] == 0;
    };
    auto deleted_own = way("k5", w, 5);
    auto deleted_inherited = way("k5", 77, 5 | kWayOnHolder, OrdinaryObject::value_of(o));
    // k6 lies after the deleted key, but in a list this long nothing moves down, so its cached
    // slot 6 stays right. In the four-key list of the test above the same kind of way had to be
    // emptied.
    auto later_own = way("k6", w, 6);
    auto later_inherited = way("k39", 78, 39 | kWayOnHolder, OrdinaryObject::value_of(o));
    uint32_t storage = OrdinaryObject::record(agent, o).values;
    agent.heap.global_binding_stamp.storage_class = 3;
    // The stamp names another object here, so it has to stay in force after the deletion.
    agent.heap.global_binding_stamp.global_object = o + 1;
    EXPECT_TRUE(del(o, "k5"));
    EXPECT_EQ(shape_of(o), w);
    EXPECT_EQ(OrdinaryObject::record(agent, o).values, storage);
    EXPECT_EQ(vacancies_of(o), 1u);
    EXPECT_EQ(OrdinaryObject::find_property(agent, o, key("k6")), 6u);
    EXPECT_TRUE(emptied(deleted_own));
    EXPECT_TRUE(emptied(deleted_inherited));
    EXPECT_FALSE(emptied(later_own));
    EXPECT_FALSE(emptied(later_inherited));
    EXPECT_EQ(agent.heap.global_binding_stamp.storage_class, 3);
    names.erase(names.begin() + 5);
    EXPECT_EQ(keys_of(o), names);

    // The last key goes with the vacant slots before it; a re-added key
    // comes last, as new keys do.
    for (int i = 34; i < 39; ++i) EXPECT_TRUE(del(o, "k" + std::to_string(i)));
    // k5 and k34 to k38 make six vacant slots, all still followed by k39.
    EXPECT_EQ(vacancies_of(o), 6u);
    EXPECT_TRUE(del(o, "k39"));
    // Without k39 the slots 34 to 39 are all unused at the end, so the list is cut to 34 slots and
    // only the vacant slot of k5 remains within it.
    EXPECT_EQ(shape(w).key_count, 34u);
    EXPECT_EQ(vacancies_of(o), 1u);
    put(o, "k5", num(55));
    EXPECT_EQ(OrdinaryObject::find_property(agent, o, key("k5")), 34u);
    // The first 33 names are k0 to k33 without k5. The new k5 goes to slot 34 at the end, and its
    // old slot 5 is not used again.
    names.resize(33);
    names.push_back("k5");
    EXPECT_EQ(keys_of(o), names);
    EXPECT_EQ(value_of(o, "k5"), 55);
    // The position index, made by the lookups above, follows: every key is
    // found at its slot after the deletions and the addition.
    const ObjectShapeRecord& s = shape(w);
    std::span<const PropertyKey> slots =
        agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count);
    for (const std::string& name : names) {
        std::optional<uint32_t> at = OrdinaryObject::find_property(agent, o, key(name));
        ASSERT_TRUE(at) << name;
        EXPECT_TRUE(slots[*at] == key(name)) << name;
    }
}

// Vacant slots past half of a long list are closed up at once: keys move
// down in their order with their values and attributes, and every way of
// the shape from the first vacant slot on is emptied.
TEST_F(ObjectFixture, ManyVacantSlotsCompactTheListInPlace) {
    uint32_t o = create_empty_object(agent, proto_value());
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        names.push_back("k" + std::to_string(i));
        put(o, names.back(), num(i));
    }
    ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent, o));
    // The one property with attributes of its own, placed behind the deleted range so that its
    // descriptor has to travel when the list is closed up.
    define(o, "k50", PropertyDescriptor::data(num(50), false, true, true));
    const uint32_t w = shape_of(o);
    uint32_t storage = OrdinaryObject::record(agent, o).values;
    // k1 sits before the first slot that will become vacant, so it does not move and its way may
    // stay. k50 does move, so its way must go, but not before the list is actually closed up.
    auto kept_way = agent.heap.lookup_caches.add_way(agent.heap, key("k1"), w, 1, kNoObject);
    auto moved_way = agent.heap.lookup_caches.add_way(agent.heap, key("k50"), w, 50, kNoObject);
    auto emptied = [&](std::pair<uint32_t, uint32_t> at) {
        return agent.heap.lookup_caches.records[at.first - 1].shape[at.second] == 0;
    };
    for (int i = 2; i < 31; ++i) EXPECT_TRUE(del(o, "k" + std::to_string(i)));
    EXPECT_EQ(vacancies_of(o), 29u);
    EXPECT_FALSE(emptied(moved_way));
    EXPECT_TRUE(del(o, "k31"));  // 30 of 60: still half
    EXPECT_EQ(vacancies_of(o), 30u);
    EXPECT_TRUE(del(o, "k32"));  // 31 of 60: closed up
    EXPECT_EQ(vacancies_of(o), 0u);
    EXPECT_EQ(shape_of(o), w);
    // 60 slots less 31 deleted keys leave 29. The limit was passed because 2 * 31 = 62 is more
    // than 60, while 2 * 30 = 60 was not.
    EXPECT_EQ(shape(w).key_count, 29u);
    EXPECT_EQ(OrdinaryObject::values_vector(agent, o).cls, K::E6);
    EXPECT_EQ(OrdinaryObject::record(agent, o).values, storage);  // in place: 29 keys fit E6
    // Removes the 31 names k2 to k32, so k33 is now expected at slot 2.
    names.erase(names.begin() + 2, names.begin() + 33);
    EXPECT_EQ(keys_of(o), names);
    for (uint32_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(OrdinaryObject::find_property(agent, o, key(names[i])), i) << names[i];
    EXPECT_EQ(value_of(o, "k59"), 59);
    EXPECT_EQ(code_of(o, "k50"), 4);  // its attributes moved with it
    EXPECT_EQ(code_of(o, "k49"), 24);
    EXPECT_EQ(code_of(o, "k51"), 24);
    EXPECT_FALSE(emptied(kept_way));
    EXPECT_TRUE(emptied(moved_way));
}

TEST_F(InPlaceDeleteFixture, TreeShapeDeletionLeavesTheCachesAlone) {
    uint32_t shared = make({"a", "b", "c"});
    auto at = way("c", shape_of(shared), 2);
    uint64_t generation = agent.heap.cache_generation_counter;
    // The object moves on to another shape and the old one keeps its slots, so a way cached for
    // the old shape is still right for other objects that have it.
    EXPECT_TRUE(del(shared, "a"));
    EXPECT_FALSE(emptied(at));
    EXPECT_EQ(agent.heap.cache_generation_counter, generation);
}

// --- the whole-object copy -----------------------------------------------------

TEST_F(ObjectFixture, CopyPropertiesTakesTheSourceShape) {
    uint32_t src = create_empty_object(agent, proto_value());
    put(src, "a", num(1));
    put(src, "b", Value::small_string("x"));
    uint32_t target = create_empty_object(agent, proto_value());
    uint32_t bytes = agent.allocated_since_collection;
    EXPECT_TRUE(OrdinaryObject::try_copy_properties_from(agent, target, src));
    // Two values of 8 bytes each and nothing for a shape, since the target takes over the one that
    // the source has.
    EXPECT_EQ(agent.allocated_since_collection - bytes, 16u);
    EXPECT_EQ(shape_of(target), shape_of(src));
    // The shape is shared but the values are not. Otherwise the changes made to the target below
    // would show in the source.
    EXPECT_NE(OrdinaryObject::record(agent, target).values,
              OrdinaryObject::record(agent, src).values);
    put(target, "c", num(3));
    EXPECT_EQ(keys_of(src), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(keys_of(target), (std::vector<std::string>{"a", "b", "c"}));
    define(target, "a", PropertyDescriptor::data(num(5), true, true, true));
    EXPECT_EQ(value_of(src, "a"), 1);

    uint32_t empty_source = create_empty_object(agent, proto_value());
    uint32_t t2 = create_empty_object(agent, proto_value());
    uint32_t before = shape_of(t2);
    // With nothing to copy the shortcut still reports success, and the target keeps its shape.
    EXPECT_TRUE(OrdinaryObject::try_copy_properties_from(agent, t2, empty_source));
    EXPECT_EQ(shape_of(t2), before);
}

TEST_F(ObjectFixture, CopyIntoAPrototypeLeavesItsInheritorsCachesToTheGeneralPath) {
    uint32_t target = create_empty_object(agent, proto_value());
    // Making an heir turns the target into a prototype with a shape of its own, which is why the
    // shortcut has to refuse it.
    uint32_t heir = create_empty_object(agent, OrdinaryObject::value_of(target));
    uint32_t source = make({"k"});
    // A read of heir.k that found nothing along the chain.
    auto [r, w] = agent.heap.lookup_caches.add_way(agent.heap, key("k"), shape_of(heir), kWayAbsent,
                                                   kNoObject);
    EXPECT_FALSE(OrdinaryObject::try_copy_properties_from(agent, target, source));
    // The general path defines the property and redirects the cached miss.
    put(target, "k", num(0));
    // The word is the flag alone because "k" is at slot 0 of the target. The cached miss has
    // become a hit on the holder; left as it was, reads of heir.k would go on finding nothing.
    EXPECT_EQ(agent.heap.lookup_caches.records[r - 1].way[w], kWayOnHolder);
    EXPECT_TRUE(
        agent.heap.lookup_caches.holders[r - 1][w].same_handle(OrdinaryObject::value_of(target)));
}

TEST_F(ObjectFixture, CopyPropertiesRefusesWhatTheShortcutCannotCopy) {
    auto plain = [&] { return make({"a", "b"}); };
    auto fresh = [&] { return create_empty_object(agent, proto_value()); };
    // Each case sets up one pair, target first and then source, that breaks one condition of the
    // shortcut.
    struct Case {
        const char* what;
        std::function<std::pair<uint32_t, uint32_t>()> setup;
    };
    std::vector<Case> cases = {
        {"symbol key",
         [&] {
             uint32_t s = plain();
             EXPECT_TRUE(PropertyStorage::push(agent, s, OrdinaryObject::value_of(s),
                                               PropertyKey{Value::heap(Tag::Symbol, 2)}, num(1),
                                               ElementDescriptor{}));
             return std::pair{fresh(), s};
         }},
        {"read-only",
         [&] {
             uint32_t s = plain();
             define(s, "a", PropertyDescriptor::data(num(1), false, true, true));
             return std::pair{fresh(), s};
         }},
        {"getter",
         [&] {
             uint32_t s = plain();
             define(s, "g", PropertyDescriptor{{}, fn(1), {}, 2, true, true});
             return std::pair{fresh(), s};
         }},
        {"other prototype",
         [&] {
             return std::pair{create_empty_object(agent, kNoObject), plain()};
         }},
        {"target has a key",
         [&] {
             return std::pair{make({"z"}), plain()};
         }},
        {"target not extensible",
         [&] {
             uint32_t t = fresh();
             OrdinaryObject::record(agent, t).shape |= kNonExtensibleBit;
             return std::pair{t, plain()};
         }},
        {"source with its own shape",
         [&] {
             uint32_t s = plain();
             EXPECT_TRUE(OrdinaryObject::make_shape_unique(agent, s));
             return std::pair{fresh(), s};
         }},
        {"target with its own shape (a prototype)",
         [&] {
             uint32_t t = fresh();
             // The object made here is not used afterwards. Creating it is what gives t a shape of
             // its own.
             create_empty_object(agent, OrdinaryObject::value_of(t));
             return std::pair{t, plain()};
         }},
        {"onto itself",
         [&] {
             uint32_t s = plain();
             return std::pair{s, s};
         }},
    };
    for (const Case& c : cases) {
        auto [target, source] = c.setup();
        // Shape and storage are noted before the call, because a refusal must come before anything
        // in the target has changed: the caller still has to copy by another way.
        uint32_t target_shape = shape_of(target);
        uint32_t target_values = OrdinaryObject::record(agent, target).values;
        EXPECT_FALSE(OrdinaryObject::try_copy_properties_from(agent, target, source)) << c.what;
        EXPECT_EQ(shape_of(target), target_shape) << c.what;
        EXPECT_EQ(OrdinaryObject::record(agent, target).values, target_values) << c.what;
    }
}

}  // namespace

namespace {

// An object with its own shape grown past 65,536 keys: its keys and values
// move into the boxed E24 class and are removed there in place.
TEST(LargeObjects, UniqueShapesCrossIntoTheBoxedClass) {
    Agent agent;
    // Starts on a shape of its own, so the pushes below grow a single key list in place instead of
    // making one shape for every key.
    uint32_t o = *PropertyStorage::fill_from_entries(agent, kNoObject, nullptr, 0);
    Value ov = OrdinaryObject::value_of(o);
    // One more than 65,536, the number of slots E16 can hold, so the last push is the one that
    // moves keys and values into E24.
    const uint32_t n = 65537;
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_TRUE(PropertyStorage::push(agent, o, ov, PropertyKey{Value::integer(i)},
                                          Value::integer(i), {}));
    uint32_t s = OrdinaryObject::record(agent, o).shape;
    const ObjectShapeRecord& shape = agent.heap.shapes[s];
    EXPECT_EQ(shape.keys_class, ElementArrayKey::E24);
    EXPECT_EQ(shape.values_class, ElementArrayKey::E24);
    EXPECT_EQ(agent.heap.elements.key_slots(ElementArrayKey::E24, shape.keys).size(), n);
    auto value_at = [&](int64_t k) {
        auto p = OrdinaryObject::get_own_property(agent, o, PropertyKey{Value::integer(k)});
        return p ? p->value.signed_payload() : -1;
    };
    EXPECT_EQ(value_at(65536), 65536);
    EXPECT_EQ(value_at(70000), -1);

    // Removing one key leaves its slot vacant in place; removing more than
    // half closes them up, and the 32,768 keys left fit E16: the values move
    // down a class while the key list stays where it is.
    EXPECT_TRUE(ordinary_delete(agent, ov, o, PropertyKey{Value::integer(10)}).value());
    EXPECT_EQ(OrdinaryObject::record(agent, o).shape, s);
    EXPECT_EQ(agent.heap.shapes[s].values_class, ElementArrayKey::E24);
    EXPECT_EQ(agent.heap.shapes.links_of(s).vacancies(), 1u);
    EXPECT_EQ(value_at(10), -1);
    // One vacant slot shifts nothing: the last key is still at slot 65536.
    EXPECT_EQ(OrdinaryObject::find_property(agent, o, PropertyKey{Value::integer(65536)}), 65536u);
    // These 32,768 deletions and the earlier one make 32,769 vacant slots. Only the last one
    // passes the limit, since 2 * 32769 = 65538 is more than the 65,537 slots while 2 * 32768 is
    // not, so the list is closed up once, at the very end.
    for (int64_t k = 11; k < 32779; ++k)
        ASSERT_TRUE(ordinary_delete(agent, ov, o, PropertyKey{Value::integer(k)}).value());
    EXPECT_EQ(OrdinaryObject::record(agent, o).shape, s);
    EXPECT_EQ(agent.heap.shapes.links_of(s).vacancies(), 0u);
    EXPECT_EQ(agent.heap.shapes[s].key_count, 32768u);
    EXPECT_EQ(agent.heap.shapes[s].values_class, ElementArrayKey::E16);
    EXPECT_EQ(agent.heap.shapes[s].keys_class, ElementArrayKey::E24);
    EXPECT_EQ(value_at(10), -1);
    EXPECT_EQ(value_at(32778), -1);
    EXPECT_EQ(value_at(9), 9);
    EXPECT_EQ(value_at(32779), 32779);
    EXPECT_EQ(value_at(65536), 65536);
    // After the closing up the 32,768 keys fill the slots from 0 on, so the last one is at 32767.
    EXPECT_EQ(OrdinaryObject::find_property(agent, o, PropertyKey{Value::integer(65536)}), 32767u);
    // Growing again appends into the same boxed key list, the values within
    // their class.
    ASSERT_TRUE(PropertyStorage::push(agent, o, ov, PropertyKey{Value::integer(-5)},
                                      Value::integer(5), {}));
    // One key more than 32,768 still fits E16, so the values stay in their class even though the
    // key list remains in E24.
    EXPECT_EQ(agent.heap.shapes[s].values_class, ElementArrayKey::E16);
    EXPECT_EQ(value_at(-5), 5);
    EXPECT_EQ(value_at(65536), 65536);
}

}  // namespace
