// Long random sequences of define, write, delete and copy over many objects,
// each checked against a plain model of its properties after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"

namespace {

using namespace korva;

// What the model expects of one property. An accessor has an empty value, and the code stands for
// its kind and attributes; the getter and setter functions themselves are not modelled.
struct ModelProperty {
    PropertyKey key;
    Value value;
    uint8_t code;
};

// Properties are kept in insertion order without gaps, so slots that a deletion leaves vacant in
// the heap have no counterpart here and check() has to step over them.
struct ModelObject {
    uint32_t index = 0;
    std::vector<ModelProperty> properties;
    bool extensible = true;

    // The pointer leads into the vector, so it is valid only until a property is added or erased.
    ModelProperty* find(PropertyKey k) {
        for (ModelProperty& p : properties)
            if (p.key == k) return &p;
        return nullptr;
    }
};

// Applies each random operation to the heap and to the model alike. Objects share one agent and
// often a shape, so an operation on one object could disturb another.
class RandomObjects {
  public:
    // Three keys come on top of the named ones: two integers and a symbol, so 22 named keys allow
    // at most 25 properties. The initial 12 objects also make sure that pick(4) in step() has a
    // valid range.
    RandomObjects(uint32_t seed, int named_keys) : rng_(seed) {
        for (int i = 0; i < named_keys; ++i)
            keys_.push_back(PropertyKey{Value::small_string("p" + std::to_string(i))});
        keys_.push_back(PropertyKey{Value::integer(0)});
        keys_.push_back(PropertyKey{Value::integer(7)});
        keys_.push_back(PropertyKey{Value::heap(Tag::Symbol, 3)});
        prototypes_.push_back(kNoObject);
        prototypes_.push_back(OrdinaryObject::value_of(create_empty_object(agent_, kNoObject)));
        for (int i = 0; i < 12; ++i) add_object();
    }

    void step() {
        uint32_t op = pick(1000);
        // Half of the steps go to a few objects, so that some grow large.
        ModelObject& o = objects_[pick(2) ? pick(4) : pick(uint32_t(objects_.size()))];
        // Of 1000 draws, 480 define, 200 write, 240 delete, 35 copy, 20 add an object, 10 make a
        // prototype, 10 give a shape of its own and 5 lock. Copying, adding and making a prototype
        // append to objects_, which may move its elements, so o must not be used after such an
        // append.
        if (op < 480)
            define(o);
        else if (op < 680)
            write(o);
        else if (op < 920)
            remove(o);
        else if (op < 955)
            copy(o);
        else if (op < 975)
            add_object();
        else if (op < 985)
            make_prototype(o);
        else if (op < 995)
            ASSERT_TRUE(OrdinaryObject::make_shape_unique(agent_, o.index));
        else
            lock(o);
    }

    size_t largest() const {
        size_t n = 0;
        for (const ModelObject& o : objects_) n = std::max(n, o.properties.size());
        return n;
    }

    // Goes through all objects and not only the one just changed, because damage to a shared shape
    // or storage would show up in its other users.
    void check_all() {
        for (const ModelObject& o : objects_) {
            check(o);
            if (::testing::Test::HasFailure()) return;
        }
    }

  private:
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
    PropertyKey any_key() { return keys_[pick(uint32_t(keys_.size()))]; }
    Value any_value() { return Value::integer(int64_t(pick(1000000))); }
    Value function() { return Value::heap(Tag::ECMAScriptFunction, 1 + pick(5)); }

    void add_object() {
        Value proto = prototypes_[pick(uint32_t(prototypes_.size()))];
        objects_.push_back(ModelObject{create_empty_object(agent_, proto), {}, true});
    }

    // Makes an object a prototype: new objects may inherit from it, which
    // gives it a shape of its own.
    void make_prototype(ModelObject& o) {
        prototypes_.push_back(OrdinaryObject::value_of(o.index));
        objects_.push_back(ModelObject{create_empty_object(agent_, prototypes_.back()), {}, true});
    }

    void lock(ModelObject& o) {
        // Extensibility is a bit in the object's own shape handle, so other objects with the same
        // shape stay extensible. define() may still add keys afterwards: PropertyStorage::set does
        // not check the bit.
        OrdinaryObject::record(agent_, o.index).shape |= kNonExtensibleBit;
        o.extensible = false;
    }

    void define(ModelObject& o) {
        PropertyKey k = any_key();
        PropertyDescriptor d;
        switch (pick(4)) {
            case 0:
                d = PropertyDescriptor::data(any_value(), true, true, true);
                break;
            case 1:
                d = PropertyDescriptor::data(any_value(), pick(2), pick(2), pick(2));
                break;
            case 2:
                // The 2 stands for an absent writable attribute, which is stored as read-only.
                d = PropertyDescriptor{any_value(), {}, {}, 2, bool(pick(2)), bool(pick(2))};
                break;
            default:
                d = PropertyDescriptor{Value::empty(),
                                       pick(2) ? function() : Value::undefined(),
                                       pick(2) ? function() : Value::empty(),
                                       2,
                                       bool(pick(2)),
                                       bool(pick(2))};
        }
        ASSERT_TRUE(PropertyStorage::set(agent_, o.index, OrdinaryObject::value_of(o.index), k, d));
        // The model takes its value and code from the same conversion that the heap uses, so this
        // run checks storage and movement, not the conversion.
        StoredProperty s = descriptor_to_storage(d);
        if (ModelProperty* p = o.find(k)) {
            p->value = s.value;
            p->code = s.descriptor.code;
        } else {
            o.properties.push_back({k, s.value, s.descriptor.code});
        }
    }

    void write(ModelObject& o) {
        PropertyKey k = any_key();
        Value v = any_value();
        std::optional<uint32_t> slot = OrdinaryObject::find_property(agent_, o.index, k);
        ModelProperty* p = o.find(k);
        ASSERT_EQ(slot.has_value(), p != nullptr);
        if (!p) return;
        // Codes below 4 are writable data properties with some other attribute off, and the
        // default code has all attributes on. Codes 4 to 7 are read-only, and accessors have an
        // empty value.
        bool writable = !p->value.is_empty() && (p->code == kDefaultDescriptorCode || p->code < 4);
        bool wrote = agent_.heap.elements.try_set_existing(
            OrdinaryObject::values_vector(agent_, o.index), *slot, v);
        ASSERT_EQ(wrote, writable);
        if (wrote) p->value = v;
    }

    void remove(ModelObject& o) {
        PropertyKey k = any_key();
        // About one time in three the key is taken from the object itself, as a key drawn from the
        // whole pool often misses a small object.
        if (pick(3) == 0 && !o.properties.empty())
            k = o.properties[pick(uint32_t(o.properties.size()))].key;
        bool deleted =
            ordinary_delete(agent_, OrdinaryObject::value_of(o.index), o.index, k).value();
        ModelProperty* p = o.find(k);
        // Deleting an absent key succeeds. Bit 0 of a code marks a property that is not
        // configurable, such as 13 against 12, and only those refuse.
        bool expected = !p || (p->code & 1) == 0 || p->code == kDefaultDescriptorCode;
        ASSERT_EQ(deleted, expected);
        if (p && deleted) o.properties.erase(o.properties.begin() + (p - o.properties.data()));
    }

    void copy(ModelObject& source) {
        // The target gets the source's prototype because the shortcut refuses objects whose
        // prototypes differ. After a refusal the target is recorded with no properties, so the
        // next check also proves that it was left untouched.
        uint32_t target_index = create_empty_object(
            agent_,
            agent_.heap.shapes[OrdinaryObject::record(agent_, source.index).shape].prototype);
        ModelObject target{target_index, {}, true};
        if (OrdinaryObject::try_copy_properties_from(agent_, target_index, source.index)) {
            target.properties = source.properties;
            for (const ModelProperty& p : target.properties) {
                ASSERT_EQ(p.code, kDefaultDescriptorCode);
                ASSERT_NE(p.key.tag(), Tag::Symbol);
            }
        }
        objects_.push_back(target);
    }

    void check(const ModelObject& o) {
        const OrdinaryObject& record = OrdinaryObject::record(agent_, o.index);
        ASSERT_EQ((record.shape & kNonExtensibleBit) == 0, o.extensible);
        const ObjectShapeRecord& shape = agent_.heap.shapes[record.shape];
        // Slots a deletion left vacant (only a shape of the object's own
        // has them) hold no value and no attributes; the others hold the
        // properties in their order.
        const uint32_t vacant = agent_.heap.shapes.is_unique(record.shape)
                                    ? agent_.heap.shapes.links_of(record.shape).vacancies()
                                    : 0;
        // key_count counts slots, vacant ones included, and so decides the storage class as well.
        ASSERT_EQ(shape.key_count, o.properties.size() + vacant);
        ASSERT_EQ(shape.values_class, smallest_class(shape.key_count));
        std::span<const PropertyKey> keys =
            agent_.heap.elements.get_keys(shape.keys_class, shape.keys, shape.key_count);
        ElementsVector v = OrdinaryObject::values_vector(agent_, o.index);
        std::span<Value> values = agent_.heap.elements.get(v);
        // Two cursors run side by side: i over the model and slot over the heap. With the slots
        // p0, vacant, p2, the second property is compared at slot 2 after the vacant one was found
        // empty.
        uint32_t slot = 0;
        for (uint32_t i = 0; i < o.properties.size(); ++i, ++slot) {
            for (; slot < keys.size() && is_vacant_key(keys[slot]); ++slot) {
                ASSERT_TRUE(values[slot].is_empty()) << "object " << o.index << " slot " << slot;
                ASSERT_FALSE(agent_.heap.elements.slot_descriptor(v, slot))
                    << "object " << o.index << " slot " << slot;
            }
            ASSERT_LT(slot, keys.size()) << "object " << o.index;
            const ModelProperty& p = o.properties[i];
            ASSERT_EQ(keys[slot], p.key) << "object " << o.index << " slot " << slot;
            ASSERT_TRUE(values[slot].bits_equal(p.value))
                << "object " << o.index << " slot " << slot;
            auto d = agent_.heap.elements.slot_descriptor(v, slot);
            ASSERT_EQ(d ? d->code : kDefaultDescriptorCode, p.code)
                << "object " << o.index << " slot " << slot;
        }
        // The cursor stops right behind the last property, so a vacant slot at the end of the list
        // fails here.
        ASSERT_EQ(slot, keys.size()) << "object " << o.index << ": vacant slots at the end";
        // Slots past the keys of an inline storage are holes.
        if (!is_empty_class(v.cls) && uint8_t(v.cls) < uint8_t(ElementArrayKey::E24)) {
            // Asks for the full capacity instead of the key count, which makes the unused tail
            // visible. A value left behind by a deletion would otherwise go unnoticed.
            std::span<Value> all =
                agent_.heap.elements.get(ElementsVector{capacity(v.cls), v.index, v.cls, 0});
            for (uint32_t i = shape.key_count; i < all.size(); ++i) ASSERT_TRUE(all[i].is_empty());
        }
    }

    Agent agent_;
    std::mt19937 rng_;
    std::vector<PropertyKey> keys_;
    std::vector<Value> prototypes_;
    std::vector<ModelObject> objects_;
};

void run_model(int named_keys, int steps, size_t* largest) {
    for (uint32_t seed : {1u, 2u, 20261221u}) {
        RandomObjects run(seed, named_keys);
        for (int step = 0; step < steps; ++step) {
            run.step();
            // An ASSERT inside a step only returns from that helper, so the failure has to be
            // looked for here before the objects are checked.
            if (::testing::Test::HasFatalFailure()) return;
            run.check_all();
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "seed " << seed << " step " << step;
                return;
            }
        }
        *largest = std::max(*largest, run.largest());
    }
}

// Objects of up to about 25 keys: classes E1 to E6 and back.
TEST(RandomObjectModel, EveryObjectMatchesItsModelAfterEveryStep) {
    size_t largest = 0;
    run_model(22, 2000, &largest);
    // Guards the test itself: without an object of 17 keys the run would pass without having tried
    // the move between E4 and E6.
    EXPECT_GE(largest, 17u);  // the run crossed into E6
}

// Larger objects, whose keys are found through the position index.
TEST(RandomObjectModel, LargeObjectsMatchTheirModel) {
    size_t largest = 0;
    run_model(90, 2000, &largest);
    EXPECT_GE(largest, 40u);
}

}  // namespace

namespace {

// A record released right after it was made gives its charge back; a
// collection in between leaves less counted than the release, and the count
// stops at 0 instead of wrapping.
TEST(AllocationCount, ReleasingSaturatesAtZero) {
    korva::Agent agent;
    agent.add_allocated(100);
    agent.release_allocated(72);
    EXPECT_EQ(agent.allocated_since_collection, 28u);
    // 28 minus 72 in unsigned arithmetic would wrap to a huge count, so the release has to stop at
    // 0.
    agent.release_allocated(72);
    EXPECT_EQ(agent.allocated_since_collection, 0u);
}

}  // namespace
