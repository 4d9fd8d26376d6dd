// Arrays keep "length" and their elements in their record's element vector
// and everything else on a backing object. A vector's length may exceed
// what its storage holds; the slots past the storage are holes, except the
// sparse elements kept on the backing object.
#include "korva/korva_vm/object/array_define.h"

#include <algorithm>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/object/define_property.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/property_descriptor.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

constexpr int64_t kMaxArrayIndex = 4294967294;
// Growth past this many elements at once is tested against the heap limit
// first.
constexpr uint32_t kUncheckedGrowth = 4096;

std::optional<uint32_t> array_index(PropertyKey key) {
    if (key.tag() != Tag::Integer) return std::nullopt;
    int64_t k = key.value.signed_payload();
    if (k < 0 || k > kMaxArrayIndex) return std::nullopt;
    return uint32_t(k);
}

[[gnu::always_inline]] inline ElementsVector& record(Agent& agent, uint32_t array) {
    return agent.heap.arrays.elements(ArrayIndex{array});
}

// The record's vector cut to the slots its storage holds.
ElementsVector stored(Agent& agent, uint32_t array) {
    ElementsVector v = record(agent, array);
    v.len = uint32_t(Array::stored_elements(agent, array).size());
    return v;
}

bool backing_refuses_new_keys(Agent& agent, uint32_t array) {
    uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{array});
    return backing != 0 && !OrdinaryObject::is_extensible(agent, backing);
}

// The heap-limit check of growth from `from` to `to` elements, when it
// exceeds 4,096 (8 bytes an element; 2^32 - 1 bytes from 2^29 elements).
JsResult<> check_growth(Agent& agent, uint32_t from, uint64_t to) {
    if (to <= uint64_t(from) + kUncheckedGrowth) return {};
    uint64_t count = to - from;
    uint32_t bytes = count >= (uint64_t(1) << 29) ? UINT32_MAX : uint32_t(count * 8);
    return check_heap_limit(agent, bytes);
}

// Makes the storage hold at least `slots` slots; the length is unchanged.
AllocResult<> make_room(Agent& agent, uint32_t array, uint32_t slots) {
    ElementsVector v = stored(agent, array);
    if (auto r = agent.heap.elements.grow(v, slots); !r) return r;
    ElementsVector& rec = record(agent, array);
    rec.index = v.index;
    rec.cls = v.cls;
    return {};
}

// The sparse element `i` on the backing object, if there is one.
std::optional<StoredProperty> sparse_element(Agent& agent, uint32_t array, uint32_t i) {
    if (!Array::is_sparse(agent, array)) return std::nullopt;
    return OrdinaryObject::get_own_property(
        agent, agent.heap.arrays.backing_object(ArrayIndex{array}), PropertyKey{Value::integer(i)});
}

// The complete descriptor of element `i` below the length, or nothing for
// a hole.
std::optional<PropertyDescriptor> element_descriptor(Agent& agent, uint32_t array, uint32_t i) {
    ElementsVector v = stored(agent, array);
    if (i < v.len) {
        Value slot = agent.heap.elements.get(v)[i];
        std::optional<ElementDescriptor> d = agent.heap.elements.slot_descriptor(v, i);
        if (!slot.is_empty() || d)
            return descriptor_from_storage(StoredProperty{slot, d ? *d : ElementDescriptor{}});
    }
    if (std::optional<StoredProperty> s = sparse_element(agent, array, i))
        return descriptor_from_storage(*s);
    return std::nullopt;
}

// Whether a new element `i` is kept on the backing object: it lies so far
// past the storage that growing the storage would cost in proportion to
// the index rather than to the elements.
bool is_sparse_index(Agent& agent, uint32_t array, uint32_t i) {
    return uint64_t(i) >= uint64_t(Array::stored_elements(agent, array).size()) + kSparseIndexGap;
}

// Defines element `i` on the backing object (a sparse element, new or
// existing).
JsResult<bool> define_sparse(Agent& agent, uint32_t array, uint32_t i,
                             const PropertyDescriptor& d) {
    Value object = Array::value_of(array);
    uint32_t backing = Object::create_backing_object(agent, object);
    record(agent, array).flag |= kArraySparse;
    return ordinary_define_own_property(agent, object, backing, PropertyKey{Value::integer(i)}, d);
}

// Writes element `i` (below the length, storage holding it) from a complete
// descriptor.
AllocResult<> write_element(Agent& agent, uint32_t array, uint32_t i,
                            const PropertyDescriptor& complete) {
    StoredProperty s = descriptor_to_storage(complete);
    ElementsVector v = stored(agent, array);
    if (auto r = agent.heap.elements.set_slot_descriptor(v, i, s.descriptor); !r) return r;
    agent.heap.elements.get(v)[i] = s.value;
    return {};
}

// Lookup caches that may have recorded the key as absent through an array
// serving as a prototype.
void invalidate_caches(Agent& agent, uint32_t array, PropertyKey key) {
    uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{array});
    if (backing == 0) return;
    uint32_t shape = OrdinaryObject::record(agent, backing).shape;
    if (!ObjectShape::is_unique(agent.heap, shape)) return;
    ObjectShape::update_caches_for_added_key(agent, Array::value_of(array), shape, key, UINT32_MAX);
}

// "length" without a value: only the writable flag can change.
bool define_length_attributes(Agent& agent, uint32_t array, const PropertyDescriptor& d) {
    if (d.is_generic() && !d.has_enumerable && !d.has_configurable) return true;
    if (d.has_configurable && d.configurable) return false;
    if (!d.set.is_empty() || !d.get.is_empty()) return false;
    if (d.has_enumerable && d.enumerable) return false;
    if (Array::length_writable(agent, array)) {
        if (d.writable == 0) array_set_length_non_writable(agent, array);
        return true;
    }
    return d.writable != 1;
}

// A new element at or past the end.
TryResult<bool> define_past_end(Agent& agent, uint32_t array, uint32_t i,
                                const PropertyDescriptor& d) {
    using Answer = JsResult<bool>;
    const uint32_t length = Array::length(agent, array);
    if (!Array::length_writable(agent, array) || backing_refuses_new_keys(agent, array))
        return Answer(false);
    if (is_sparse_index(agent, array, i)) {
        JsResult<bool> r = define_sparse(agent, array, i, d);
        if (r && *r) record(agent, array).len = i + 1;
        return Answer(r);
    }
    if (auto r = check_growth(agent, length, uint64_t(i) + 1); !r) return Answer(fail(r.error()));
    if (!make_room(agent, array, i + 1)) return std::nullopt;
    PropertyDescriptor complete = d;
    complete_property_descriptor(complete);
    StoredProperty s = descriptor_to_storage(complete);
    ElementsVector& rec = record(agent, array);
    rec.len = i;  // the slots between become holes
    agent.add_allocated(kPropertyValueBytes +
                        (s.descriptor.code == kDefaultDescriptorCode ? 0 : kDescriptorPairBytes));
    ElementsVector v = record(agent, array);
    if (auto r = agent.heap.elements.grow_for_push(v, s.value, s.descriptor); !r) {
        record(agent, array).len = length;
        return Answer(fail(throw_allocation_error(agent, r.error())));
    }
    record(agent, array) = v;
    invalidate_caches(agent, array, PropertyKey{Value::integer(i)});
    return Answer(true);
}

// An element below the length: a hole is created, an element validated and
// changed.
TryResult<bool> define_below_length(Agent& agent, uint32_t array, uint32_t i,
                                    const PropertyDescriptor& d) {
    using Answer = JsResult<bool>;
    if (sparse_element(agent, array, i)) return Answer(define_sparse(agent, array, i, d));
    std::optional<PropertyDescriptor> current = element_descriptor(agent, array, i);
    PropertyDescriptor next;
    if (!current) {
        if (backing_refuses_new_keys(agent, array)) return Answer(false);
        if (is_sparse_index(agent, array, i)) return Answer(define_sparse(agent, array, i, d));
        if (!make_room(agent, array, i + 1)) return std::nullopt;
        next = d;
        complete_property_descriptor(next);
    } else {
        if (!is_compatible_property_descriptor(agent, true, d, current)) return Answer(false);
        if (d.is_generic() && !d.has_enumerable && !d.has_configurable) return Answer(true);
        next = apply_property_descriptor(d, *current);
    }
    if (auto r = write_element(agent, array, i, next); !r)
        return Answer(fail(throw_allocation_error(agent, r.error())));
    // A filled hole is charged as a new element past the end is.
    if (!current)
        agent.add_allocated(kPropertyValueBytes +
                            (descriptor_to_storage(next).descriptor.code == kDefaultDescriptorCode
                                 ? 0
                                 : kDescriptorPairBytes));
    invalidate_caches(agent, array, PropertyKey{Value::integer(i)});
    return Answer(true);
}

// The sparse elements at or above `new_length` (below `length`) of a
// shrinking array: the highest non-configurable one, or one in the
// storage's descriptor map, raises `end` just above it; those at or above
// `end` are deleted. Answers false when `end` was raised here, or the
// refused allocation of a deletion.
AllocResult<bool> shrink_sparse(Agent& agent, uint32_t array, uint32_t new_length, uint32_t length,
                                ElementsVector stored_vector, uint32_t& end) {
    const uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{array});
    std::vector<PropertyKey> keys;
    ordinary_own_property_keys(agent, backing, keys);
    std::vector<uint32_t> indexes;
    size_t kept = 0;
    for (PropertyKey k : keys) {
        if (k.tag() != Tag::Integer) break;  // the indexes come first
        const int64_t i = k.value.signed_payload();
        if (i >= int64_t(new_length) && i < int64_t(length))
            indexes.push_back(uint32_t(i));
        else
            ++kept;
    }
    uint32_t stop = new_length;
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        std::optional<StoredProperty> s =
            OrdinaryObject::get_own_property(agent, backing, PropertyKey{Value::integer(*it)});
        if (s && !s->descriptor.configurable()) {
            stop = *it + 1;
            break;
        }
    }
    // A non-configurable element of the storage above every sparse one
    // stops the deletion higher still.
    if (!is_empty_class(stored_vector.cls) && stored_vector.len > stop) {
        StorageAccess access = agent.heap.elements.get_descriptors(stored_vector);
        if (access.entry.occupied()) {
            access.entry.map->for_each([&](uint32_t slot, const ElementDescriptor& e) {
                if (slot >= stop && slot < length && !e.configurable())
                    stop = std::max(stop, slot + 1);
            });
        }
    }
    for (uint32_t i : indexes) {
        if (i < stop) {
            ++kept;
        } else if (auto deleted = ordinary_delete(agent, Array::value_of(array), backing,
                                                  PropertyKey{Value::integer(i)});
                   !deleted) {
            return deleted;
        }
    }
    if (kept == 0) record(agent, array).flag &= uint8_t(~kArraySparse);
    const bool raised = stop > end;
    end = std::max(end, stop);
    return !raised;
}

// "length" with a value that is already a valid length.
JsResult<bool> set_length_checked(Agent& agent, uint32_t array, uint32_t new_length,
                                  const PropertyDescriptor& d) {
    if (auto r = check_growth(agent, Array::length(agent, array), new_length); !r)
        return fail(r.error());
    AllocResult<bool> r = array_set_length(agent, array, new_length, d);
    if (!r) return fail(throw_allocation_error(agent, r.error()));
    return *r;
}

}  // namespace

bool array_try_put_length(Agent& agent, uint32_t array, Value value) {
    if (value.tag() != Tag::Integer) return false;
    const int64_t n = value.signed_payload();
    const uint32_t length = Array::length(agent, array);
    // A length past 2^32 - 1 is a RangeError, which the full assignment
    // throws: an array whose length is near it (set, with no elements) is
    // still plain.
    if (n < 0 || uint64_t(n) > uint64_t(length) + kUncheckedGrowth || n > int64_t(UINT32_MAX) ||
        !Array::length_writable(agent, array) || !array_has_plain_elements(agent, array))
        return false;
    PropertyDescriptor d;
    d.value = value;
    d.has_enumerable = d.has_configurable = false;
    const AllocResult<bool> set = array_set_length(agent, array, uint32_t(n), d);
    return set && *set;
}

bool array_has_plain_elements(Agent& agent, uint32_t array) {
    const ElementsVector v = record(agent, array);
    if (v.flag & kArraySparse) return false;
    if (is_empty_class(v.cls)) return true;
    ElementArray& store = agent.heap.elements.values(v.cls);
    if (!store.has_descriptors_bit(v.index)) return true;
    const ElementDescriptors* d = store.find_descriptors(v.index);
    return d == nullptr || d->empty();
}

namespace {

// The shape word of an ordinary object.
[[gnu::always_inline]] inline uint32_t shape_word(Heap& heap, uint32_t object) {
    return heap.objects[OrdinaryObjectIndex{object}].shape;
}

// Whether the shape's prototype is `prototype`, an object.
[[gnu::always_inline]] inline bool shape_prototype_is(Heap& heap, uint32_t shape, Value prototype) {
    const Value p = heap.shapes[shape].prototype;
    return p.tag() == prototype.tag() && p.heap_index() == prototype.heap_index();
}

bool holds_integer_keys(Agent& agent, uint32_t object) {
    const ObjectShapeRecord& shape = agent.heap.shapes[shape_word(agent.heap, object)];
    for (const PropertyKey& key :
         agent.heap.elements.get_keys(shape.keys_class, shape.keys, shape.key_count))
        if (key.tag() == Tag::Integer) return true;
    return false;
}

// `array_prototypes_hold_no_elements` for an array whose backing object
// (0: none) the caller has read.
bool prototypes_hold_no_elements(Agent& agent, uint32_t backing) {
    Heap& heap = agent.heap;
    // Without a backing object an array inherits from the home realm's
    // %Array.prototype%; with one, the running realm's is the one looked for.
    uint32_t realm_index = kHomeRealm;
    if (backing != 0) {
        if (agent.execution_context_stack.empty()) return false;
        realm_index = agent.execution_context_stack.back().realm;
    }
    const RealmRecord& realm = heap.realms[RealmIndex{realm_index}];
    const Value array_prototype = realm.array_prototype;
    if (backing != 0 && !shape_prototype_is(heap, shape_word(heap, backing), array_prototype))
        return false;
    if (array_prototype.tag() != Tag::Array) return false;
    const ArrayIndex proto_array{array_prototype.heap_index()};
    // One row for both of the prototype's columns.
    const uint32_t proto_row = heap.arrays.checked_row(proto_array);
    if (const ElementsVector& v = heap.arrays.column<ArrayColumns::kElements>()[proto_row];
        !is_empty_class(v.cls) || (v.flag & kArraySparse)) {
        if (!array_has_plain_elements(agent, proto_array.one_based)) return false;
        for (const Value& slot : Array::stored_elements(heap.elements, v))
            if (!slot.is_empty()) return false;
    }
    const uint32_t proto_backing = heap.arrays.column<ArrayColumns::kBackingObject>()[proto_row];
    const Value object_prototype = realm.object_prototype;
    if (proto_backing == 0 || object_prototype.tag() != Tag::Object ||
        !shape_prototype_is(heap, shape_word(heap, proto_backing), object_prototype))
        return false;
    const uint32_t object_shape = shape_word(heap, object_prototype.heap_index());
    if (heap.shapes[object_shape].prototype.is_object()) return false;
    // A prototype's own shape takes every new key in place, and an integer
    // key there raises the heap's flag: while it is down, the keys need no
    // walk.
    if (heap.prototype_integer_key || !ObjectShape::is_unique(heap, object_shape))
        return !holds_integer_keys(agent, object_prototype.heap_index());
    return true;
}

}  // namespace

bool array_prototypes_hold_no_elements(Agent& agent, uint32_t array) {
    return prototypes_hold_no_elements(agent, agent.heap.arrays.backing_object(ArrayIndex{array}));
}

namespace {

// Whether a new plain element of the array cannot be told apart from one
// [[Set]] defines: plain elements (an empty slot of a storage with
// descriptors may be an accessor), extensible, no prototype itself (the
// full path mends the lookup caches then), and nothing on the chain that
// could take the element.
bool takes_new_plain_element(Agent& agent, uint32_t array, const ElementsVector& v) {
    Heap& heap = agent.heap;
    if (v.flag & kArraySparse) return false;
    if (!is_empty_class(v.cls) && heap.elements.values(v.cls).has_descriptors_bit(v.index))
        return false;
    const uint32_t backing = heap.arrays.backing_object(ArrayIndex{array});
    if (backing != 0) {
        const uint32_t shape = shape_word(heap, backing);
        if ((shape & kNonExtensibleBit) || ObjectShape::is_unique(heap, shape)) return false;
    }
    return prototypes_hold_no_elements(agent, backing);
}

}  // namespace

bool array_try_append_element(Agent& agent, uint32_t array, Value value) {
    Heap& heap = agent.heap;
    const ElementsVector v = record(agent, array);
    if (!(v.flag & kArrayLengthWritable) || v.len >= UINT32_MAX - 1) return false;
    Value* base = nullptr;
    size_t room = 0;
    if (!is_empty_class(v.cls) && !heap.elements.values(v.cls).slots.locate(v.index, base, room))
        return false;
    // Every slot below "length" must be in the storage.
    if (room < v.len || !takes_new_plain_element(agent, array, v)) return false;
    if (v.len < room) {
        base[v.len] = value;
        record(agent, array).len = v.len + 1;
        return true;
    }
    ElementsVector grown = v;
    if (!heap.elements.grow_for_push(grown, value, ElementDescriptor{})) return false;
    record(agent, array) = grown;
    return true;
}

bool array_try_store_new_element(Agent& agent, uint32_t array, uint32_t index, Value value) {
    const ElementsVector v = record(agent, array);
    if (index == v.len) {
        if (!array_try_append_element(agent, array, value)) return false;
        agent.add_allocated(kPropertyValueBytes);
        return true;
    }
    std::span<Value> slots = Array::stored_elements(agent.heap.elements, v);
    if (index >= slots.size() || !slots[index].is_empty() ||
        !takes_new_plain_element(agent, array, v))
        return false;
    slots[index] = value;
    agent.add_allocated(kPropertyValueBytes);
    return true;
}

void array_set_length_non_writable(Agent& agent, uint32_t array) {
    record(agent, array).flag &= uint8_t(~kArrayLengthWritable);
}

std::optional<PropertyDescriptor> array_get_own_property(Agent& agent, uint32_t array,
                                                         PropertyKey key) {
    if (key == length_key()) {
        return PropertyDescriptor::data(Value::integer(Array::length(agent, array)),
                                        Array::length_writable(agent, array), false, false);
    }
    if (std::optional<uint32_t> i = array_index(key)) {
        if (*i >= Array::length(agent, array)) return std::nullopt;
        return element_descriptor(agent, array, *i);
    }
    uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{array});
    if (backing == 0) return std::nullopt;
    std::optional<StoredProperty> s = OrdinaryObject::get_own_property(agent, backing, key);
    if (!s) return std::nullopt;
    return descriptor_from_storage(*s);
}

AllocResult<bool> array_set_length(Agent& agent, uint32_t array, uint32_t new_length,
                                   const PropertyDescriptor& d) {
    const bool bad = (d.has_configurable && d.configurable) || (d.has_enumerable && d.enumerable);
    const uint32_t length = Array::length(agent, array);
    const bool writable = Array::length_writable(agent, array);
    if (new_length >= length) {
        if (bad || (!writable && (new_length != length || d.writable == 1))) return false;
        // The slots past the storage are holes: a longer length needs no
        // storage now.
        ElementsVector& rec = record(agent, array);
        rec.len = new_length;
        if (d.writable != 2)
            rec.flag =
                uint8_t((rec.flag & kArraySparse) | (d.writable == 1 ? kArrayLengthWritable : 0));
        return true;
    }
    if (!writable || bad) return false;
    const uint8_t new_flag = d.writable == 0 ? 0 : kArrayLengthWritable;
    ElementsVector v = stored(agent, array);
    uint32_t end = new_length;
    bool stopped = false;
    if (Array::is_sparse(agent, array)) {
        AllocResult<bool> shrunk = shrink_sparse(agent, array, new_length, length, v, end);
        if (!shrunk) return shrunk;
        if (!*shrunk) stopped = true;
    }
    if (!is_empty_class(v.cls) && v.len > new_length) {
        StorageAccess access = agent.heap.elements.get_descriptors(v);
        if (access.entry.occupied()) {
            // The highest non-configurable element at or above the new
            // length stops the deletion just above it.
            ElementDescriptors& map = *access.entry.map;
            map.for_each([&](uint32_t slot, const ElementDescriptor& e) {
                if (slot >= new_length && slot < length && !e.configurable() && slot + 1 > end) {
                    end = slot + 1;
                    stopped = true;
                }
            });
            std::vector<uint32_t> removed;
            map.for_each([&](uint32_t slot, const ElementDescriptor&) {
                if (slot >= end && slot < length) removed.push_back(slot);
            });
            for (uint32_t slot : removed) map.remove(slot);
            if (map.empty()) access.entry.remove();
        }
        std::span<Value> slots = agent.heap.elements.get(v);
        for (uint32_t k = end; k < v.len; ++k) slots[k] = Value::empty();
    }
    ElementsVector& rec = record(agent, array);
    rec.len = end;
    rec.flag = uint8_t((rec.flag & kArraySparse) | new_flag);
    return !stopped;
}

TryResult<bool> array_try_define_own_property(Agent& agent, uint32_t array, PropertyKey key,
                                              const PropertyDescriptor& d) {
    using Answer = JsResult<bool>;
    if (key == length_key()) {
        if (d.value.is_empty()) return Answer(define_length_attributes(agent, array, d));
        if (!d.value.is_number()) return std::nullopt;
        uint32_t new_length = Number::to_uint32(agent, d.value);
        if (!number_same_value_zero(agent, Value::integer(new_length), d.value))
            return std::nullopt;
        return set_length_checked(agent, array, new_length, d);
    }
    if (std::optional<uint32_t> i = array_index(key)) {
        if (*i >= Array::length(agent, array)) return define_past_end(agent, array, *i, d);
        return define_below_length(agent, array, *i, d);
    }
    Value object = Array::value_of(array);
    uint32_t backing = Object::create_backing_object(agent, object);
    return ordinary_define_own_property(agent, object, backing, key, d);
}

JsResult<bool> array_define_own_property(Agent& agent, uint32_t array, PropertyKey key,
                                         const PropertyDescriptor& d) {
    if (key == length_key() && !d.value.is_empty()) {
        RootScope scope(agent);
        ScopedValue kept_array = ScopedValue::scope(agent, Array::value_of(array));
        ScopedPropertyDescriptor kept = ScopedPropertyDescriptor::scope(agent, d);
        JsResult<uint32_t> new_length = to_uint32(agent, d.value);
        KORVA_RETURN_IF_ERROR(new_length);
        JsResult<Value> number = to_number(agent, kept.get_descriptor(agent).value);
        KORVA_RETURN_IF_ERROR(number);
        if (!number_same_value_zero(agent, Value::integer(*new_length), *number))
            return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                            "invalid array length"));
        Value a = kept_array.get(agent);
        if (a.tag() != Tag::Array) panic("Invalid Array reference");
        return set_length_checked(agent, a.heap_index(), *new_length, kept.get_descriptor(agent));
    }
    TryResult<bool> r = array_try_define_own_property(agent, array, key, d);
    if (!r)
        return fail(throw_exception_with_static_message(
            agent, ExceptionType::RangeError, "Out of memory: array storage could not grow"));
    return *r;
}

}  // namespace korva
