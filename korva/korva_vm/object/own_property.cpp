// Backing objects, the [[Extensible]] slot and [[GetOwnProperty]] without
// running script, by kind.
#include "korva/korva_vm/object/own_property.h"

#include <algorithm>
#include <string>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_define.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/property_descriptor.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/string/string_query.h"

namespace korva {

namespace {

// Joins operation and kind into one text, such as "[[GetOwnProperty]] of " and the tag's name, and
// does not return, so callers need no answer after it.
[[noreturn]] void kind_not_built(std::string_view operation, Value object) {
    std::string what(operation);
    what.append(" of ");
    what.append(tag_name(object.tag()));
    object_operation_missing(what);
}

}  // namespace

// Answers from the string alone: "length" is not writable, enumerable or configurable, while a
// code unit is enumerable only. For "abc" key 2 gives "c" and key 3 gives none, which leaves any
// further lookup to the caller.
std::optional<PropertyDescriptor> string_wrapper_own_property(Agent& agent, Value string,
                                                              PropertyKey key) {
    if (key == length_key())
        return PropertyDescriptor::data(Value::integer(string_utf16_len(agent, string)), false,
                                        false, false);
    if (key.tag() != Tag::Integer) return std::nullopt;
    const int64_t k = key.value.signed_payload();
    // Compared as signed 64-bit numbers, so a negative key fails the first test and never reaches
    // the string as a huge position.
    if (k < 0 || k >= int64_t(string_utf16_len(agent, string))) return std::nullopt;
    return PropertyDescriptor::data(char_at(agent, string, k), false, true, false);
}

std::optional<PropertyDescriptor> ordinary_get_own_property(Agent& agent, uint32_t storage,
                                                            PropertyKey key) {
    std::optional<StoredProperty> stored = OrdinaryObject::get_own_property(agent, storage, key);
    if (!stored) return std::nullopt;
    return descriptor_from_storage(*stored);
}

// None means that this shortcut does not cover the object or key and the caller must ask
// elsewhere; `Absent` is a definite no. Mixing up the two would hide elements of arrays and
// properties of the other kinds.
std::optional<OwnPresence> ordinary_own_presence(Agent& agent, Value object, PropertyKey key,
                                                 bool need_enumerable, uint32_t expected_slot) {
    uint32_t storage;
    if (object.tag() == Tag::Object || object.tag() == Tag::Arguments) {
        storage = object.heap_index();
    } else if (object.tag() == Tag::Array) {
        // Elements and "length" live in the array's record; any other key
        // in its backing object.
        if (key.tag() == Tag::Integer || key == length_key()) return std::nullopt;
        storage = agent.heap.arrays.backing_object(ArrayIndex{object.heap_index()});
        // The key is neither an element nor "length" here, so an array without a backing object
        // cannot have it.
        if (storage == 0) return OwnPresence::Absent;
    } else {
        return std::nullopt;
    }
    // The record and its shape once, for the key's slot and the slot's
    // attributes (hasOwnProperty and every key of a for-in walk ask here).
    const OrdinaryObject& o = agent.heap.objects[OrdinaryObjectIndex{storage}];
    const ObjectShapeRecord& shape = agent.heap.shapes[o.shape];
    const std::span<const PropertyKey> keys =
        agent.heap.elements.get_keys(shape.keys_class, shape.keys, shape.key_count);
    // The expected slot is only a hint. It is used when it lies inside the key list and holds this
    // very key, so a stale hint, or the default UINT32_MAX, merely costs the normal lookup.
    const std::optional<uint32_t> slot =
        object.tag() == Tag::Object && expected_slot < keys.size() && keys[expected_slot] == key
            ? expected_slot
            : agent.heap.elements.find_key(shape.keys_class, shape.keys, keys, key);
    if (!slot) return OwnPresence::Absent;
    // When the caller does not need enumerability the descriptor is not read, and `Enumerable`
    // then means no more than "present".
    if (!need_enumerable) return OwnPresence::Enumerable;
    // Puts the values vector together from the record and shape already at hand, which saves a
    // second lookup of both. The shape word also carries the non-extensible bit, from which the
    // last field is derived.
    const ElementsVector values{shape.key_count, o.values, shape.values_class,
                                uint8_t((o.shape & kNonExtensibleBit) ? 0 : 1)};
    const std::optional<ElementDescriptor> d = agent.heap.elements.slot_descriptor(values, *slot);
    return !d || d->enumerable() ? OwnPresence::Enumerable : OwnPresence::NotEnumerable;
}

// Decides by counting instead of looking up keys: it compares the number of keys a walk gives with
// the number of those whose descriptor is not enumerable. With two such keys, both hidden, 2
// equals 2 and the answer is false; were one of them enumerable, 1 against 2 gives true.
bool ordinary_may_hold_enumerable_keys(Agent& agent, uint32_t object) {
    const ObjectShapeRecord& shape = agent.heap.shapes[OrdinaryObject::record(agent, object).shape];
    const std::span<const PropertyKey> keys =
        agent.heap.elements.get_keys(shape.keys_class, shape.keys, shape.key_count);
    // Private names (tag byte 0x86) and symbols are no keys of a walk.
    auto walked = [](PropertyKey k) { return k.value.byte(0) != 0x86 && k.tag() != Tag::Symbol; };
    // A slot without a descriptor holds a plain data property, which is
    // enumerable.
    const ElementsVector v = OrdinaryObject::values_vector(agent, object);
    const ElementDescriptors* descriptors = nullptr;
    // A vector of the empty class has no element array behind it, so there is nothing to search
    // for descriptors.
    if (!is_empty_class(v.cls)) {
        const ElementArray& store = agent.heap.elements.values(v.cls);
        if (store.has_descriptors_bit(v.index)) descriptors = store.find_descriptors(v.index);
    }
    if (descriptors == nullptr || descriptors->empty())
        return std::any_of(keys.begin(), keys.end(), walked);
    // Each key a walk gives needs a descriptor of its own to be hidden.
    uint32_t given = 0;
    // With two descriptors and three walked keys the third key makes `given` 3, so at least one
    // key has no descriptor and is enumerable. The loop can stop there without reading a
    // descriptor.
    for (const PropertyKey k : keys)
        if (walked(k) && ++given > descriptors->size()) return true;
    uint32_t hidden = 0;
    descriptors->for_each([&](uint32_t slot, const ElementDescriptor& d) {
        // Descriptors may also belong to symbols or private names. Counting those would let
        // `hidden` reach `given` while a visible key remains, so the same filter applies to both
        // counts.
        if (slot < keys.size() && walked(keys[slot]) && !d.enumerable()) ++hidden;
    });
    return hidden != given;
}

// Objects and arguments objects carry the flag themselves, the other kinds on their backing
// object. Proxies and module namespaces must be handled by the caller before this is reached.
bool Object::internal_extensible(Agent& agent, Value object) {
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            return OrdinaryObject::is_extensible(agent, object.heap_index());
        case Tag::Proxy:
        case Tag::Module:
            panic(
                "internal error: entered unreachable code: [[Extensible]] of a kind that has none");
        default:
            break;
    }
    uint32_t backing = backing_object_field(agent, object);
    // No backing object means extensible. The flag has no other home for these kinds, so one of
    // them needs a backing object before it can become non-extensible.
    return backing == 0 || OrdinaryObject::is_extensible(agent, backing);
}

// The result has two layers. A bare none says that the question cannot be answered without script,
// while an `Answer` holding none says that the property does not exist.
TryResult<std::optional<PropertyDescriptor>> Object::try_get_own_property(Agent& agent,
                                                                          Value object,
                                                                          PropertyKey key,
                                                                          uint32_t) {
    using Answer = JsResult<std::optional<PropertyDescriptor>>;
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            return Answer(ordinary_get_own_property(agent, object.heap_index(), key));
        case Tag::Array:
            return Answer(array_get_own_property(agent, object.heap_index(), key));
        case Tag::Proxy:
            // Only the proxy's trap can tell, and running it is left to the caller.
            return std::nullopt;
        case Tag::Module:
            return module_namespace_get_own_property(agent, object.heap_index(), key);
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            panic("not yet implemented");
        case Tag::PrimitiveObject: {
            Value primitive =
                agent.heap.exotics
                    .primitive_objects[HeapIndex<PrimitiveObjectKind>{object.heap_index()}]
                    .primitive;
            // The backing object is asked first, then the string.
            if (uint32_t backing = backing_object_field(agent, object))
                if (auto d = ordinary_get_own_property(agent, backing, key)) return Answer(d);
            // Reached when the backing object has no such key or there is none yet; this is where
            // a String wrapper's "length" and code units are found.
            if (primitive.is_string())
                if (auto d = string_wrapper_own_property(agent, primitive, key)) return Answer(d);
            break;
        }
        default:
            if (is_typed_array_tag(object.tag())) {
                PropertyKey k = canonical_numeric_key(agent, key);
                // A key that turns out to be an integer is settled here and never falls through to
                // the backing object, so an index outside the array is absent whatever is stored
                // there.
                if (k.tag() == Tag::Integer) {
                    std::optional<Value> element =
                        typed_array_element(agent, object, k.value.signed_payload());
                    if (!element) return Answer(std::nullopt);
                    return Answer(PropertyDescriptor::data(*element, true, true, true));
                }
            }
            if (!is_backing_object_kind(object.tag())) kind_not_built("[[GetOwnProperty]]", object);
            // A pending "prototype" has to exist before it can be described. The backing object is
            // therefore made first, and the field is read afterwards, so that the lookup below
            // finds the new object.
            if (reads_pending_prototype(agent, object, key))
                Object::create_backing_object(agent, object);
            break;
    }
    if (uint32_t backing = backing_object_field(agent, object))
        return Answer(ordinary_get_own_property(agent, backing, key));
    // Without a backing object the record itself answers, for example for a function's "length"
    // and "name".
    return Answer(synthesised_own_property(agent, object, key));
}

}  // namespace korva
