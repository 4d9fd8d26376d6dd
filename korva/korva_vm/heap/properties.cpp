#include "korva/korva_vm/heap/properties.h"

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/presized_objects.h"
#include "korva/propagate/propagate.h"

namespace korva {

void counter_overflow(const char* name) {
    panic(std::string("attempt to add with overflow: ") + name);
}

namespace {

// The most shapes one deletion from a shared shape makes again (one per key
// after the deleted one) before the object takes a shape of its own.
constexpr uint32_t kMaxShapesRemadeByDelete = 8;

std::string describe(const AllocError& e) {
    if (e.capacity_overflow) return ": capacity overflow";
    return ": memory allocation of " + std::to_string(e.size) + " bytes (align " +
           std::to_string(e.align) + ") failed";
}

// Out of line, so that the allocation paths keep no string in their frames.
[[noreturn, gnu::noinline, gnu::cold]] void failed_object_panic(const AllocError& e) {
    panic("Failed to create object" + describe(e));
}

uint8_t entry_code(const PropertyEntry& e) {
    uint8_t flags = uint8_t((e.configurable ? 0 : 1) | (e.enumerable ? 0 : 2));
    switch (e.kind) {
        case 0: {
            uint8_t code = uint8_t(flags | (e.writable ? 0 : 4));
            return code == 0 ? kDefaultDescriptorCode : code;
        }
        case 2:
            return uint8_t(12 | flags);
        case 3:
            return uint8_t(16 | flags);
        case 4:
            return uint8_t(20 | flags);
        default:
            panic("internal error: entered unreachable code");
    }
}

// The attributes an entry is stored with; none for the default.
std::optional<ElementDescriptor> entry_descriptor(const PropertyEntry& e) {
    const uint8_t code = entry_code(e);
    if (code == kDefaultDescriptorCode) return std::nullopt;
    ElementDescriptor d{code, Value::empty(), Value::empty()};
    if (e.kind == 2 || e.kind == 4) d.getter = e.getter;
    if (e.kind == 3 || e.kind == 4) d.setter = e.setter;
    return d;
}

// Whether `map` holds exactly the attributes of `entries`, of which
// `needing` are not the default.
bool same_attributes(const ElementDescriptors& map, std::span<const PropertyEntry> entries,
                     uint64_t needing) {
    if (map.size() != needing) return false;
    for (uint32_t i = 0; i < entries.size(); ++i) {
        std::optional<ElementDescriptor> d = entry_descriptor(entries[i]);
        if (!d) continue;
        const ElementDescriptor* held = map.get(i);
        if (!held || !ElementDescriptor::eq(*held, *d)) return false;
    }
    return true;
}

bool same_object(const Value& a, const Value& b) {
    return a.is_object() && object_order(a, b) == 0;
}

bool same_prototype(const Value& a, const Value& b) {
    if (!a.is_object() || !b.is_object()) return !a.is_object() && !b.is_object();
    return object_order(a, b) == 0;
}

}  // namespace

StoredProperty descriptor_to_storage(const PropertyDescriptor& d) {
    StoredProperty out{d.value, ElementDescriptor{}};
    uint8_t flags = uint8_t((d.configurable ? 0 : 1) | (d.enumerable ? 0 : 2));
    if (!d.get.is_empty() || !d.set.is_empty()) {
        bool getter = d.get.is_function();
        bool setter = d.set.is_function();
        out.descriptor.code = uint8_t(8 + (getter ? 4 : 0) + (setter ? 8 : 0) + flags);
        if (getter) out.descriptor.getter = d.get;
        if (setter) out.descriptor.setter = d.set;
        return out;
    }
    uint8_t code = uint8_t(flags | (d.writable == 1 ? 0 : 4));
    out.descriptor.code = code == 0 ? kDefaultDescriptorCode : code;
    return out;
}

// --- the object record -----------------------------------------------------------

OrdinaryObject& OrdinaryObject::record(Agent& agent, uint32_t object) {
    return agent.heap.objects[OrdinaryObjectIndex{object}];
}

bool OrdinaryObject::is_extensible(Agent& agent, uint32_t object) {
    return (record(agent, object).shape & kNonExtensibleBit) == 0;
}

ElementsVector OrdinaryObject::values_vector(Agent& agent, uint32_t object) {
    const OrdinaryObject& o = record(agent, object);
    const ObjectShapeRecord& s = agent.heap.shapes[o.shape];
    return ElementsVector{s.key_count, o.values, s.values_class,
                          uint8_t((o.shape & kNonExtensibleBit) ? 0 : 1)};
}

ValuesReference OrdinaryObject::values_reference(Agent& agent, uint32_t object) {
    ElementsVector v = values_vector(agent, object);
    return ValuesReference{v.len, v.index, v.cls, v.flag};
}

std::optional<uint32_t> OrdinaryObject::find_property(Agent& agent, uint32_t object,
                                                      PropertyKey key) {
    const OrdinaryObject& o = record(agent, object);
    const ObjectShapeRecord& s = agent.heap.shapes[o.shape];
    std::span<const PropertyKey> keys =
        agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count);
    return agent.heap.elements.find_key(s.keys_class, s.keys, keys, key);
}

std::optional<uint32_t> OrdinaryObject::find_property_expected_at(Agent& agent, uint32_t object,
                                                                  PropertyKey key,
                                                                  uint32_t expected) {
    const OrdinaryObject& o = record(agent, object);
    const ObjectShapeRecord& s = agent.heap.shapes[o.shape];
    std::span<const PropertyKey> keys =
        agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count);
    if (expected < keys.size() && keys[expected] == key) return expected;
    return agent.heap.elements.find_key(s.keys_class, s.keys, keys, key);
}

std::optional<StoredProperty> OrdinaryObject::get_own_property(Agent& agent, uint32_t object,
                                                               PropertyKey key) {
    std::optional<uint32_t> slot = find_property(agent, object, key);
    if (!slot) return std::nullopt;
    ElementsVector v = values_vector(agent, object);
    StoredProperty out{agent.heap.elements.get(v)[*slot], ElementDescriptor{}};
    if (auto d = agent.heap.elements.slot_descriptor(v, *slot)) out.descriptor = *d;
    return out;
}

std::optional<Value> OrdinaryObject::find_small_shape_value(Agent& agent, Value object,
                                                            PropertyKey key) {
    if (object.tag() != Tag::Object) return std::nullopt;
    const uint32_t index = object.heap_index();
    const OrdinaryObject& o = record(agent, index);
    const ObjectShapeRecord& s = agent.heap.shapes[o.shape];
    if (s.key_count == 0 || s.key_count > 8) return std::nullopt;
    std::span<const PropertyKey> keys =
        agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count);
    for (uint32_t i = 0; i < keys.size(); ++i) {
        if (!(keys[i] == key)) continue;
        const Value v = agent.heap.elements.get(values_vector(agent, index))[i];
        if (v.is_empty()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

uint32_t OrdinaryObject::create_with_entries(Agent& agent, uint32_t shape_value,
                                             std::span<const PropertyEntry> entries,
                                             bool share_attributes) {
    const uint32_t count = uint32_t(entries.size());
    uint64_t needing = 0;
    for (const PropertyEntry& e : entries)
        if (entry_code(e) != kDefaultDescriptorCode) ++needing;
    uint64_t charge = uint64_t(kPropertyValueBytes) * count + kDescriptorPairBytes * needing +
                      (needing ? kDescriptorListBytes : 0);
    if (charge > UINT32_MAX) panic("attempt to add with overflow: allocated_since_collection");
    agent.add_allocated(uint32_t(charge));

    std::array<Value, 16> small{};
    std::vector<Value> large;
    std::span<Value> slots;
    if (count <= small.size()) {
        slots = std::span<Value>(small.data(), count);
    } else {
        large.assign(count, Value::empty());
        slots = large;
    }
    for (uint32_t i = 0; i < count; ++i)
        slots[i] = entries[i].kind == 0 ? entries[i].value : Value::empty();

    const ElementArrayKey cls = smallest_class(count);
    ElementArrays& arrays = agent.heap.elements;
    // Objects made many times with one layout (arguments objects, new
    // functions' backing objects) share one of their class's two attribute
    // maps instead of keeping a copy each: the first ones to ask make
    // their attributes those maps, and later ones share a map that holds
    // the same attributes.
    ElementArray* store = needing && share_attributes ? &arrays.values(cls) : nullptr;
    std::optional<ElementDescriptors>* maps[2] = {nullptr, nullptr};
    if (store) {
        maps[0] = &store->shared_descriptors;
        maps[1] = &store->second_shared_descriptors;
    }
    int shared_map = -1;
    for (int k = 0; k < 2 && store && shared_map < 0; ++k)
        if (*maps[k] && same_attributes(**maps[k], entries, needing)) shared_map = k;
    std::optional<ElementDescriptors> descriptors;
    if (needing && shared_map < 0) {
        try {
            descriptors.emplace();
            descriptors->reserve(uint32_t(needing));
            for (uint32_t i = 0; i < count; ++i)
                if (std::optional<ElementDescriptor> d = entry_descriptor(entries[i]))
                    descriptors->insert(i, *d);
            for (int k = 0; k < 2 && store && shared_map < 0; ++k) {
                if (*maps[k]) continue;
                *maps[k] = std::move(*descriptors);
                descriptors.reset();
                shared_map = k;
            }
        } catch (const std::bad_alloc&) {
            panic("Failed to create object: memory allocation of the attributes failed");
        }
    }
    auto index = arrays.allocate_with_capacity(cls, slots, std::move(descriptors));
    if (!index) panic("Failed to create object" + describe(index.error()));
    if (auto r = arrays.reserve_item_length(cls, *index, count); !r)
        panic("Failed to create object" + describe(r.error()));
    if (shared_map >= 0) store->share_descriptors(*index, shared_map == 1);

    const ObjectShapeRecord& shape = agent.heap.shapes[shape_value];
    if (shape.key_count != count || capacity(shape.values_class) != capacity(cls))
        panic("assertion failed: `(left == right)`: the shape does not match the entries");
    OrdinaryObjectIndex created = agent.heap.objects.push(OrdinaryObject{shape_value, *index});
    agent.add_allocated(kObjectRecordBytes);
    return created.one_based;
}

AllocResult<> OrdinaryObject::make_shape_unique(Agent& agent, uint32_t object) {
    Heap& heap = agent.heap;
    uint32_t shape_value = record(agent, object).shape;
    if (ObjectShape::is_unique(heap, shape_value)) return {};
    ObjectShapeRecord old = heap.shapes[shape_value];
    KeyList keys{ElementArrayKey::EmptyIntrinsic, 1};
    if (old.key_count > 0) {
        KORVA_TRY(r, heap.elements.allocate_keys_with_capacity(old.key_count, old.keys_class,
                                                               old.keys, old.key_count));
        keys = *r;
    }
    for (const PropertyKey& key : heap.elements.get_keys(old.keys_class, old.keys, old.key_count))
        if (key.tag() == Tag::Integer) heap.prototype_integer_key = true;
    // The storage stays where it is, presized or not: the shape keeps its class.
    ObjectShapeRecord unique{old.prototype, old.key_count, keys.index, keys.cls, old.values_class};
    uint32_t fresh = ObjectShape::push(agent, unique, 0);
    record(agent, object).shape = fresh | (shape_value & kNonExtensibleBit);
    return {};
}

bool OrdinaryObject::try_copy_properties_from(Agent& agent, uint32_t target, uint32_t source) {
    Heap& heap = agent.heap;
    const uint32_t source_shape = record(agent, source).shape;
    if (source_shape == 1) return true;
    const ObjectShapeRecord s = heap.shapes[source_shape];
    if (s.key_count == 0) return true;
    if (target == source) return false;
    const uint32_t target_shape = record(agent, target).shape;
    if (target_shape != 1) {
        if (target_shape & kNonExtensibleBit) return false;
        if (heap.shapes[target_shape].key_count != 0) return false;
        // A target with a shape of its own may be a prototype: lookup caches
        // of the objects that inherit from it can hold answers that its new
        // keys change, and only the general path keeps them right.
        if (ObjectShape::is_unique(heap, target_shape)) return false;
    }
    if (!same_prototype(s.prototype, heap.shapes[target_shape].prototype)) return false;
    if (s.keys_class != ElementArrayKey::Empty && heap.shapes.links_of(source_shape).parent == 0)
        return false;
    ElementsVector v = values_vector(agent, source);
    ElementArray& store = heap.elements.values(v.cls);
    if (store.has_descriptors_bit(v.index) && store.find_descriptors(v.index)) return false;
    for (const PropertyKey& k : heap.elements.get_keys(s.keys_class, s.keys, s.key_count))
        if (k.tag() != Tag::String && k.tag() != Tag::SmallString && k.tag() != Tag::Integer)
            return false;
    // Without room for the copy the general path copies one property at a
    // time, and answers a refusal there.
    AllocResult<ValuesReference> copy = heap.elements.clone_item(values_reference(agent, source));
    if (!copy) return false;
    uint64_t charge = uint64_t(kPropertyValueBytes) * s.key_count;
    if (charge > UINT32_MAX) panic("attempt to multiply with overflow");
    agent.add_allocated(uint32_t(charge));
    OrdinaryObject& t = record(agent, target);
    t.shape = shape_index(source_shape);
    t.values = copy->index;
    bump_counter(heap.property_change_counter, "property_change_counter");
    return true;
}

// --- writes --------------------------------------------------------------------------

std::optional<PropertyStorageAccess> PropertyStorage::get_mut(Agent& agent, uint32_t object) {
    ElementsVector v = OrdinaryObject::values_vector(agent, object);
    if (is_empty_class(v.cls)) return std::nullopt;
    const ObjectShapeRecord& s = agent.heap.shapes[OrdinaryObject::record(agent, object).shape];
    std::span<const PropertyKey> keys =
        agent.heap.elements.get_keys(s.keys_class, s.keys, s.key_count);
    StorageAccess access = agent.heap.elements.get_descriptors(v);
    return PropertyStorageAccess{keys, access.values, access.entry};
}

AllocResult<> PropertyStorage::set(Agent& agent, uint32_t object, Value object_value,
                                   PropertyKey key, const PropertyDescriptor& descriptor) {
    StoredProperty stored = descriptor_to_storage(descriptor);
    std::optional<uint32_t> slot = OrdinaryObject::find_property(agent, object, key);
    if (!slot) return push(agent, object, object_value, key, stored.value, stored.descriptor);
    ElementsVector v = OrdinaryObject::values_vector(agent, object);
    if (is_empty_class(v.cls) || *slot >= v.len)
        panic("index out of bounds: the slot lies outside the storage");
    // The attributes first: their record is the one step that can fail.
    const bool plain = stored.descriptor.code == kDefaultDescriptorCode;
    const bool had_attributes = agent.heap.elements.slot_descriptor(v, *slot).has_value();
    if (auto r = agent.heap.elements.set_slot_descriptor(v, *slot, stored.descriptor); !r) return r;
    agent.heap.elements.get(v)[*slot] = stored.value;
    if (!plain || had_attributes)
        bump_counter(agent.heap.property_write_epoch, "property_write_epoch");
    bump_counter(agent.heap.property_change_counter, "property_change_counter");
    return {};
}

AllocResult<> PropertyStorage::push(Agent& agent, uint32_t object, Value object_value,
                                    PropertyKey key, Value value, ElementDescriptor descriptor) {
    Heap& heap = agent.heap;
    const uint32_t shape_value = OrdinaryObject::record(agent, object).shape;
    const uint32_t n = heap.shapes[shape_value].key_count;
    if (n == UINT32_MAX) panic("attempt to add with overflow: key count");
    // Every allocation comes before the first change the object can see:
    // the value storage grows into a slot past the key count, the slot's
    // attributes are recorded there, and only then does the shape take the
    // key (in place, for a shape of the object's own).
    ElementsVector handle = OrdinaryObject::values_vector(agent, object);
    if (n == capacity(handle.cls))
        ObjectShape::note_outgrown_storage(agent, shape_value, handle.cls);
    if (auto r = heap.elements.grow(handle, n + 1); !r) return r;
    handle.len = n + 1;
    bool plain = descriptor.code == kDefaultDescriptorCode;
    if (!plain) {
        if (auto r = heap.elements.set_slot_descriptor(handle, n, descriptor); !r) return r;
    }
    auto next = ObjectShape::add_property(agent, shape_value, key);
    if (!next) {
        if (!plain) (void)heap.elements.set_slot_descriptor(handle, n, ElementDescriptor{});
        return std::unexpected(next.error());
    }
    agent.add_allocated(plain ? kPropertyValueBytes : kPropertyValueBytes + kDescriptorPairBytes);
    heap.elements.get(handle)[n] = value;
    bump_counter(heap.property_change_counter, "property_change_counter");
    if (*next == shape_value)
        ObjectShape::update_caches_for_added_key(agent, object_value, shape_value, key, n);
    OrdinaryObject& o = OrdinaryObject::record(agent, object);
    o.shape = *next;
    o.values = handle.index;
    return {};
}

AllocResult<> PropertyStorage::push_by_transition(Agent& agent, uint32_t object,
                                                  ElementArrayKey cls, uint32_t child,
                                                  Value value) {
    Heap& heap = agent.heap;
    const ObjectShapeRecord& next = heap.shapes[child];
    const uint32_t n = next.key_count - 1;
    // The new key's slot lies in the storage the object has (its class
    // stays): it is written there.
    if (!is_empty_class(cls) && next.values_class == cls) {
        OrdinaryObject& o = OrdinaryObject::record(agent, object);
        if (Value * slot; heap.elements.values(cls).slots.slot_at(o.values, n, slot)) {
            *slot = value;
            agent.add_allocated(kPropertyValueBytes);
            bump_counter(heap.property_change_counter, "property_change_counter");
            o.shape = child;
            return {};
        }
    }
    ElementsVector handle = OrdinaryObject::values_vector(agent, object);
    if (n == capacity(handle.cls))
        ObjectShape::note_outgrown_storage(agent, OrdinaryObject::record(agent, object).shape,
                                           handle.cls);
    if (auto r = heap.elements.grow(handle, n + 1); !r) return r;
    handle.len = n + 1;
    agent.add_allocated(kPropertyValueBytes);
    heap.elements.get(handle)[n] = value;
    bump_counter(heap.property_change_counter, "property_change_counter");
    OrdinaryObject& o = OrdinaryObject::record(agent, object);
    o.shape = child;
    o.values = handle.index;
    return {};
}

AllocResult<KeyList> allocate_keys_for(ElementArrays& arrays, uint32_t count) {
    ElementArrayKey cls = smallest_class(count);
    if (is_empty_class(cls)) return KeyList{cls, 1};
    std::vector<PropertyKey> vacant(count, vacant_key());
    KORVA_TRY(index, arrays.push_keys(cls, vacant));
    return KeyList{cls, *index};
}

AllocResult<uint32_t> PropertyStorage::fill_from_entries(Agent& agent, Value prototype,
                                                         const PropertyEntry* entries,
                                                         uint32_t count) {
    KORVA_TRY(keys, allocate_keys_for(agent.heap.elements, count));
    std::span<PropertyKey> slots = agent.heap.elements.key_slots(keys->cls, keys->index);
    for (uint32_t i = 0; i < count; ++i) {
        slots[i] = entries[i].key;
        if (entries[i].key.tag() == Tag::Integer) agent.heap.prototype_integer_key = true;
    }
    ObjectShapeRecord record{prototype, count, keys->index,
                             count == 0 ? ElementArrayKey::EmptyIntrinsic : keys->cls,
                             smallest_class(count)};
    uint32_t shape = ObjectShape::push(agent, record, 0);
    return OrdinaryObject::create_with_entries(agent, shape,
                                               std::span<const PropertyEntry>(entries, count));
}

uint32_t OrdinaryObject::create_with_values(Agent& agent, uint32_t shape_value,
                                            std::span<const Value> values) {
    const uint32_t count = uint32_t(values.size());
    const ObjectShapeRecord& shape = agent.heap.shapes[shape_value];
    const ElementArrayKey cls = smallest_class(count);
    if (shape.key_count != count || capacity(shape.values_class) != capacity(cls))
        panic("assertion failed: `(left == right)`: the shape does not match the values");
    uint32_t storage = 1;
    if (count != 0) {
        auto index = agent.heap.elements.push_plain(cls, values);
        if (!index) [[unlikely]]
            failed_object_panic(index.error());
        if (is_boxed_class(cls))
            if (auto r = agent.heap.elements.reserve_item_length(cls, *index, count); !r)
                failed_object_panic(r.error());
        storage = *index;
    }
    OrdinaryObjectIndex created =
        agent.heap.objects.push_in_line(OrdinaryObject{shape_value, storage});
    // The values' and the record's charges in one step.
    agent.add_allocated(kPropertyValueBytes * count + kObjectRecordBytes);
    return created.one_based;
}

uint32_t create_empty_object(Agent& agent, Value prototype) {
    return OrdinaryObject::create_with_values(
        agent, ObjectShape::get_shape_for_prototype(agent, prototype), {});
}

uint32_t create_constructed_object(Agent& agent, Value prototype) {
    return create_constructed_object_of_root(
        agent, ObjectShape::get_shape_for_prototype(agent, prototype));
}

uint32_t create_constructed_object_of_root(Agent& agent, uint32_t root) {
    const PresizedObjects objects = presized_objects_of(agent, root);
    if (objects.shape == 0) return create_unpresized_constructed_object(agent, root);
    return create_presized_object_in_line(agent, objects);
}

uint32_t create_unpresized_constructed_object(Agent& agent, uint32_t root) {
    // The first object of a root is noted at its construct's end as a rule.
    if (uint8_t& made = agent.heap.shapes.links_of(root).unpresized_made; made == 0) {
        made = 1;
        return OrdinaryObject::create_with_values(agent, root, {});
    }
    ShapeTable::UnpresizedConstructs* const table = agent.heap.shapes.unpresized.get();
    if (table->stamp != agent.collection_counter) {
        table->slots.fill({});
        table->stamp = agent.collection_counter;
    }
    ShapeTable::UnpresizedConstructs::Slot& entry =
        table->slots[root % uint32_t(table->slots.size())];
    if (entry.root != root) {
        // The objects made before are counted as one.
        entry = ShapeTable::UnpresizedConstructs::Slot{root, 0, 1};
    } else if (++entry.made >= kUnpresizedBeforeNote) {
        // No collection since the last object was made: its index is its.
        entry.made = 0;
        note_constructed_object(agent, OrdinaryObject::value_of(entry.last));
        if (const PresizedObjects objects = presized_objects_of(agent, root); objects.shape != 0) {
            entry = ShapeTable::UnpresizedConstructs::Slot{};
            return create_presized_object_in_line(agent, objects);
        }
    }
    const uint32_t made = OrdinaryObject::create_with_values(agent, root, {});
    // A collection on the way cleared the slot to another stamp.
    if (table->stamp == agent.collection_counter) entry.last = made;
    return made;
}

PresizedObjects presized_objects_of(Agent& agent, uint32_t root) {
    const ShapeLinks& links = agent.heap.shapes.links_of(root);
    if (links.presized == 0) return PresizedObjects{};
    const ElementArrayKey cls = links.presized_class;
    const uint32_t charge =
        kPropertyValueBytes * (capacity(cls) - links.presized_keys) + kObjectRecordBytes;
    if (charge > UINT16_MAX) panic("a presized object's charge exceeds its field");
    return PresizedObjects{links.presized, uint16_t(charge), cls};
}

uint32_t create_presized_object(Agent& agent, const PresizedObjects& objects) {
    uint32_t storage;
    if (!agent.heap.elements.push_vacant_in_room(objects.storage_class, storage)) {
        auto index = agent.heap.elements.push_plain_general(objects.storage_class, {});
        if (!index) [[unlikely]]
            failed_object_panic(index.error());
        storage = *index;
    }
    return place_presized_object(agent, objects, storage);
}

void note_unsettled_object(Agent& agent, Value object, uint32_t shape) {
    Heap& heap = agent.heap;
    ShapeTable& shapes = heap.shapes;
    uint32_t& settled = shapes.settled_shapes[shape % uint32_t(shapes.settled_shapes.size())];
    if (shapes.settled_stamp != agent.collection_counter) {
        shapes.settled_shapes.fill(0);
        shapes.settled_stamp = agent.collection_counter;
    }
    const uint32_t keys = heap.shapes[shape].key_count;
    if (keys == 0 || keys > kPresizedKeyLimit) return;
    // Up the chain to the root the object was made from; a unique shape has
    // none.
    uint32_t at = shape;
    while (heap.shapes.records[at - 1].key_count != 0) {
        at = heap.shapes.links[at - 1].parent;
        if (at == 0) return;
    }
    uint32_t chain;
    if (!is_empty_class(heap.shapes.records[at - 1].values_class)) {
        // Made presized: its creation charged the slots past the keys the
        // first object ended with. Slots this one leaves unused are charged
        // now, and keys it added past them within its storage, charged as
        // they came, are taken back: its storage is charged whole, once.
        const uint32_t root = heap.shapes.links[at - 1].parent;
        if (root == 0) panic("a presized shape root without its prototype's root");
        const uint32_t expected = heap.shapes.links[root - 1].presized_keys;
        const uint32_t room = capacity(heap.shapes.records[shape - 1].values_class);
        const uint32_t made_room = capacity(heap.shapes.records[at - 1].values_class);
        if (keys == expected) {
            settled = shape;
        } else if (keys < expected) {
            agent.add_allocated(kPropertyValueBytes * (expected - keys));
        }
        if (keys > expected && room == made_room)
            agent.release_allocated(kPropertyValueBytes * (keys - expected));
        // An object that outgrew the storage in its construct: once enough
        // have, later ones are made for its keys, on a chain this one
        // moves onto (its storage has the class of their keys).
        if (keys <= made_room) return;
        chain = ObjectShape::note_longer_construct(agent, root, at, keys);
        if (chain == 0) return;
    } else {
        if (heap.shapes.links[at - 1].presized != 0) return;
        chain = ObjectShape::presized_root(agent, at, keys);
        if (chain == 0) return;
    }
    // The presized chain is laid with this object's keys, and the object,
    // whose storage is of the class that chain ends in, moves onto it: the
    // objects made after it share its shape, so the sites that see them all
    // keep to one shape.
    std::vector<PropertyKey> list;
    {
        const ObjectShapeRecord& s = heap.shapes[shape];
        std::span<const PropertyKey> own = heap.elements.get_keys(s.keys_class, s.keys, keys);
        list.assign(own.begin(), own.end());
    }
    for (const PropertyKey& key : list) {
        auto next = ObjectShape::add_property(agent, chain, key);
        if (!next) return;
        chain = *next;
    }
    OrdinaryObject& o = heap.objects[OrdinaryObjectIndex{object.heap_index()}];
    if (heap.shapes[chain].values_class == heap.shapes[o.shape].values_class)
        o.shape = chain | (o.shape & kNonExtensibleBit);
}

void note_constructed_object(Agent& agent, Value object) {
    note_constructed_object_in_line(agent, object);
}

// --- deletion ------------------------------------------------------------------------

namespace {

// The most vacant slots a key list keeps: more than this share of its slots,
// or any in a list short enough to be searched without a position index,
// and the list is compacted.
constexpr uint32_t kShortKeyList = 32;
bool keeps_vacancies(uint32_t slots, uint32_t vacancies) {
    return vacancies == 0 || (slots >= kShortKeyList && 2 * vacancies <= slots);
}

// Empties the global binding stamp when `object` is the global object whose
// slots it vouches for.
void forget_global_slots(Heap& heap, uint32_t object) {
    if (heap.global_binding_stamp.global_object == object)
        heap.global_binding_stamp.storage_class = kNoElementClass;
}

// Empties the ways of the lookup-cache record `i` that name the own shape `w`
// (or its object `owner`, or its ordinary storage `storage`, as a holder) at
// a slot at or past `from`.
void forget_record_ways(LookupCaches& caches, uint32_t i, uint32_t w, Value owner, Value storage,
                        uint32_t from) {
    LookupCacheRecord& rec = caches.records[i];
    for (uint32_t way = 0; way < 4; ++way) {
        if (rec.way[way] & kWayAbsent) continue;
        uint32_t offset = rec.way[way] & kWayOffsetMask;
        Value& holder = caches.holders[i][way];
        if (offset >= from &&
            (rec.shape[way] == w || same_object(holder, owner) || same_object(holder, storage))) {
            rec.shape[way] = 0;
            rec.way[way] = 0;
            holder = kNoObject;
        }
    }
}

// Empties every such way of every key: the slots from `from` on have moved.
void forget_ways_from(Heap& heap, uint32_t w, Value owner, Value storage, uint32_t from) {
    if (from > kWayOffsetMask) return;
    LookupCaches& caches = heap.lookup_caches;
    for (size_t i = 0; i < caches.records.size(); ++i)
        forget_record_ways(caches, uint32_t(i), w, owner, storage, from);
}

// Empties such ways of the one key whose chain starts at record `first` (0:
// the key has none) for its slot `slot`, which became vacant.
void forget_key_ways(Heap& heap, uint32_t first, uint32_t w, Value owner, Value storage,
                     uint32_t slot) {
    if (slot > kWayOffsetMask) return;
    LookupCaches& caches = heap.lookup_caches;
    for (uint32_t r = first; r != 0 && r <= caches.records.size(); r = caches.records[r - 1].next)
        forget_record_ways(caches, r - 1, w, owner, storage, slot);
}

// Moves the keys of the own shape of `object` down over its vacant slots,
// in their order, with their values and attributes; values that fit a
// smaller class move to a storage of it. The allocations come first: a
// refused one leaves the list as it was, vacant slots and all, which is as
// sound a list.
void compact_own_keys(Agent& agent, Value owner, uint32_t object) {
    Heap& heap = agent.heap;
    const OrdinaryObject o = OrdinaryObject::record(agent, object);
    const ObjectShapeRecord s = heap.shapes[o.shape];
    const uint32_t n = s.key_count;
    const uint32_t vacancies = heap.shapes.links_of(o.shape).vacancies();
    if (vacancies > n) panic("a key list with more vacant slots than slots");
    const uint32_t live = n - vacancies;
    const ElementArrayKey cv = s.values_class;
    const ElementArrayKey target = smallest_class(live);
    std::span<PropertyKey> keys = heap.elements.key_slots(s.keys_class, s.keys);
    if (keys.size() < n) panic("a key list shorter than its shape's key count");
    auto renumbered = heap.elements.descriptors_without_vacancies(cv, o.values, keys.first(n));
    if (!renumbered) return;
    uint32_t first_moved = 0;
    while (first_moved < n && !is_vacant_key(keys[first_moved])) ++first_moved;
    std::span<Value> values = is_empty_class(cv)
                                  ? std::span<Value>{}
                                  : heap.elements.get(ElementsVector{n, o.values, cv, 0});
    uint32_t storage = o.values;
    if (target != cv) {
        std::vector<Value> kept;
        try {
            kept.reserve(live);
        } catch (const std::bad_alloc&) {
            return;
        }
        for (uint32_t i = 0; i < n; ++i)
            if (!is_vacant_key(keys[i])) kept.push_back(values[i]);
        if (is_empty_class(target)) {
            storage = 1;
        } else {
            auto fresh = heap.elements.push_values(target, kept, std::move(*renumbered));
            if (!fresh) return;
            if (auto r = heap.elements.reserve_item_length(target, *fresh, live); !r) return;
            storage = *fresh;
        }
    } else if (first_moved < n) {
        StorageAccess access = heap.elements.values_with_descriptor_entry(cv, o.values, n);
        uint32_t at = first_moved;
        for (uint32_t i = first_moved; i < n; ++i)
            if (!is_vacant_key(keys[i])) access.all[at++] = access.all[i];
        for (; at < n; ++at) access.all[at] = Value::empty();
        if (access.entry.occupied()) {
            if (*renumbered && !(*renumbered)->empty())
                *access.entry.map = std::move(**renumbered);
            else
                access.entry.remove();
        }
    }
    uint32_t at = first_moved;
    for (uint32_t i = first_moved; i < n; ++i)
        if (!is_vacant_key(keys[i])) keys[at++] = keys[i];
    for (; at < n; ++at) keys[at] = vacant_key();
    heap.elements.forget_key_index(s.keys_class, s.keys);
    ObjectShapeRecord& rec = heap.shapes[o.shape];
    rec.key_count = live;
    rec.values_class = target;
    heap.shapes.links_of(o.shape).vacancies() = 0;
    OrdinaryObject::record(agent, object).values = storage;
    forget_global_slots(heap, object);
    forget_ways_from(heap, shape_index(o.shape), owner, OrdinaryObject::value_of(object),
                     first_moved);
}

// Deletion from the object's own shape: the key's slot becomes vacant (a
// vacant key, an empty value, no attributes), so the keys after it keep
// their slots and an object used as a map deletes from either end or
// anywhere in constant time. Vacant slots at the end of the list are given
// up at once; `compact_own_keys` closes the others once they are too many.
AllocResult<bool> delete_from_own_shape(Agent& agent, Value owner, uint32_t object, PropertyKey key,
                                        uint32_t r) {
    Heap& heap = agent.heap;
    const uint32_t w = OrdinaryObject::record(agent, object).shape;
    const ObjectShapeRecord s = heap.shapes[w];
    const uint32_t n = s.key_count;
    ElementsVector v = OrdinaryObject::values_vector(agent, object);
    if (is_empty_class(v.cls) || r >= n)
        panic("index out of bounds: a deleted key's slot lies outside the storage");
    // The attributes first: their change is the one step that can fail.
    if (auto cleared = heap.elements.set_slot_descriptor(v, r, ElementDescriptor{}); !cleared)
        return std::unexpected(cleared.error());
    heap.elements.get(v)[r] = Value::empty();
    std::span<PropertyKey> keys = heap.elements.key_slots(s.keys_class, s.keys);
    keys[r] = vacant_key();
    uint32_t vacancies = heap.shapes.links_of(w).vacancies() + 1;
    uint32_t len = n;
    while (len > 0 && is_vacant_key(keys[len - 1])) {
        --len;
        --vacancies;
    }
    heap.elements.unindex_key(s.keys_class, s.keys, key, r, len);
    heap.shapes[w].key_count = len;
    heap.shapes.links_of(w).vacancies() = vacancies;
    forget_global_slots(heap, object);
    heap.advance_cache_generation();
    // The key's own ways name its slot; the other keys' slots stay.
    forget_key_ways(heap, heap.lookup_caches.existing_cache_for_key(agent, key), shape_index(w),
                    owner, OrdinaryObject::value_of(object), r);
    if (!keeps_vacancies(len, vacancies) || smallest_class(len) != s.values_class)
        compact_own_keys(agent, owner, object);
    return true;
}

}  // namespace

AllocResult<bool> ordinary_delete(Agent& agent, Value owner, uint32_t object, PropertyKey key) {
    Heap& heap = agent.heap;
    std::optional<StoredProperty> own = OrdinaryObject::get_own_property(agent, object, key);
    if (!own) return true;
    if (!own->descriptor.configurable()) return false;
    bump_counter(heap.property_write_epoch, "property_write_epoch");
    bump_counter(heap.property_change_counter, "property_change_counter");

    const OrdinaryObject before = OrdinaryObject::record(agent, object);
    const uint32_t w = before.shape;
    const ObjectShapeRecord s = heap.shapes[w];
    const uint32_t n = s.key_count;
    std::optional<uint32_t> found = OrdinaryObject::find_property(agent, object, key);
    if (!found) return true;
    const uint32_t r = *found;

    // Deleting from a shared shape makes the chain of shapes the remaining
    // keys would have had in their order, one per key after the deleted
    // one. For an object used as a map (many keys, deletions anywhere)
    // that is quadratic in time and in shapes kept by the transition tree,
    // so past a few later keys the object takes a shape of its own, where
    // later deletions and additions change its key list in place.
    const bool own_shape =
        s.keys_class != ElementArrayKey::Empty && heap.shapes.links_of(w).parent == 0;
    if (own_shape) return delete_from_own_shape(agent, owner, object, key, r);
    if (r + 1 + kMaxShapesRemadeByDelete < n) {
        if (auto unique = OrdinaryObject::make_shape_unique(agent, object); !unique)
            return std::unexpected(unique.error());
        return ordinary_delete(agent, owner, object, key);
    }

    const ElementArrayKey cv = s.values_class;
    uint32_t values = before.values;
    // Values that change class move to a new storage without slot `r`;
    // values that stay shift down in place, and their attributes take the
    // renumbered map made here. Either is done before the object changes,
    // so that a refused allocation leaves it as it was.
    std::optional<ElementDescriptors> renumbered;
    auto move_values = [&](ElementArrayKey cv_new) -> AllocResult<> {
        if (cv_new == cv) {
            KORVA_TRY(map, heap.elements.descriptors_without(cv, values, r));
            renumbered = std::move(*map);
            return {};
        }
        KORVA_TRY(moved, heap.elements.move_values_without(cv, values, cv_new, n, r));
        values = *moved;
        return {};
    };
    uint32_t new_w;
    {
        uint32_t reached;
        if (n == 1) {
            reached = ObjectShape::get_shape_for_prototype(agent, s.prototype);
        } else {
            // Only the keys after the deleted one are walked (at most
            // `kMaxShapesRemadeByDelete` + 1 of them).
            std::span<const PropertyKey> old_keys = heap.elements.get_keys(s.keys_class, s.keys, n);
            const std::vector<PropertyKey> later(old_keys.begin() + r + 1, old_keys.end());
            reached = ObjectShape::ancestor_with_key_count(heap, w, r);
            uint32_t j = r + 1;
            for (; j < n; ++j) {
                uint32_t next = ObjectShape::find_transition(heap, reached, later[j - r - 1]);
                if (next == 0) break;
                reached = next;
            }
            if (j < n) {
                KORVA_TRY(fresh_keys, heap.elements.copy_keys_without(s.keys_class, s.keys, n, r));
                for (uint32_t k = heap.shapes[reached].key_count + 1; k <= n - 1; ++k) {
                    PropertyKey added =
                        heap.elements.key_slots(fresh_keys->cls, fresh_keys->index)[k - 1];
                    ObjectShapeRecord rec{
                        s.prototype, k, fresh_keys->index, fresh_keys->cls,
                        ObjectShape::child_values_class(heap.shapes[reached].values_class, k)};
                    uint32_t child = ObjectShape::push(agent, rec, shape_index(reached));
                    ObjectShape::insert_transition(heap, reached, added, child);
                    reached = child;
                }
            }
        }
        new_w = shape_index(reached) | (w & kNonExtensibleBit);
        // The shapes made on the way are transitions of the tree; the object
        // keeps its own until its values have moved.
        if (auto moved = move_values(heap.shapes[new_w].values_class); !moved)
            return std::unexpected(moved.error());
    }
    if (new_w == w) panic("a deletion from a shared shape kept the shape");

    if (heap.shapes[new_w].values_class == cv) {
        if (is_empty_class(cv))
            panic("internal error: entered unreachable code: an empty storage holds a key");
        StorageAccess access = heap.elements.values_with_descriptor_entry(cv, values, n);
        std::span<Value> all = access.all;
        if (r == n - 1) {
            all[r] = Value::empty();
        } else {
            std::copy(all.begin() + r + 1, all.end(), all.begin() + r);
            all[all.size() - 1] = Value::empty();
        }
        if (access.entry.occupied()) {
            if (renumbered && !renumbered->empty())
                *access.entry.map = std::move(*renumbered);
            else
                access.entry.remove();
        }
    }

    OrdinaryObject& o = OrdinaryObject::record(agent, object);
    o.values = values;
    o.shape = new_w;
    return true;
}

}  // namespace korva
