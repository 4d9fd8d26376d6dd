// [[Delete]] of every kind: ordinary and arguments objects delete from their
// own storage; the exotic kinds answer for what their records hold and
// delete every other key from their backing object (none: nothing to
// delete); a Proxy runs its trap.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/mapped_arguments.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/string/string_query.h"

namespace korva {

namespace {

constexpr int64_t kMaxArrayIndex = 4294967294;

// Deletion from the backing object; without one, what the record holds
// for itself answers (a non-configurable synthesised property stays).
AllocResult<bool> delete_on_backing(Agent& agent, Value object, PropertyKey key) {
    if (uint32_t backing = backing_object_field(agent, object))
        return ordinary_delete(agent, object, backing, key);
    std::optional<PropertyDescriptor> held = synthesised_own_property(agent, object, key);
    return !held || held->configurable;
}

// Functions keep "length" and "name" in their records until a backing
// object holds them; deleting one of them (or a pending "prototype",
// which stays) makes it.
AllocResult<bool> delete_on_function(Agent& agent, Value function, PropertyKey key) {
    uint32_t backing = backing_object_field(agent, function);
    if (backing == 0) {
        if (!synthesised_own_property(agent, function, key) &&
            !reads_pending_prototype(agent, function, key))
            return true;
        backing = Object::create_backing_object(agent, function);
    }
    return ordinary_delete(agent, function, backing, key);
}

AllocResult<bool> delete_on_error(Agent& agent, Value error, PropertyKey key) {
    if (uint32_t backing = backing_object_field(agent, error))
        return ordinary_delete(agent, error, backing, key);
    ErrorHeapData& record = agent.heap.errors[ErrorIndex{error.heap_index()}];
    if (key == message_key()) record.message = Value::empty();
    if (key == cause_key()) record.cause = Value::empty();
    return true;
}

AllocResult<bool> delete_on_wrapper(Agent& agent, Value wrapper, PropertyKey key) {
    Value primitive =
        agent.heap.exotics.primitive_objects[HeapIndex<PrimitiveObjectKind>{wrapper.heap_index()}]
            .primitive;
    if (primitive.is_string()) {
        if (key == length_key()) return false;
        if (key.tag() == Tag::Integer) {
            const int64_t i = key.value.signed_payload();
            if (i >= 0 && i < int64_t(string_utf16_len(agent, primitive))) return false;
        }
    }
    return delete_on_backing(agent, wrapper, key);
}

// An element becomes a hole; "length" and the element count stay.
AllocResult<bool> delete_on_array(Agent& agent, Value array, PropertyKey key) {
    if (key == length_key()) return false;
    if (key.tag() == Tag::Integer && key.value.signed_payload() >= 0 &&
        key.value.signed_payload() <= kMaxArrayIndex) {
        const uint32_t i = uint32_t(key.value.signed_payload());
        const uint32_t index = array.heap_index();
        if (i >= Array::length(agent, index)) return true;
        ElementsVector v = agent.heap.arrays.elements(ArrayIndex{index});
        v.len = uint32_t(Array::stored_elements(agent, index).size());
        if (Array::is_sparse(agent, index) &&
            (i >= v.len || (agent.heap.elements.get(v)[i].is_empty() &&
                            !agent.heap.elements.slot_descriptor(v, i))))
            return delete_on_backing(agent, array, key);  // a sparse element or a hole
        if (i >= v.len) return true;                      // past the storage: already a hole
        if (std::optional<ElementDescriptor> d = agent.heap.elements.slot_descriptor(v, i)) {
            if (!d->configurable()) return false;
            StorageAccess access = agent.heap.elements.get_descriptors(v);
            access.entry.map->remove(i);
            if (access.entry.map->empty()) access.entry.remove();
        }
        agent.heap.elements.get(v)[i] = Value::empty();
        return true;
    }
    return delete_on_backing(agent, array, key);
}

AllocResult<bool> delete_on_typed_array(Agent& agent, Value typed_array, PropertyKey key) {
    PropertyKey k = canonical_numeric_key(agent, key);
    if (k.tag() == Tag::Integer)
        return !typed_array_is_valid_index(agent, typed_array, k.value.signed_payload());
    return delete_on_backing(agent, typed_array, key);
}

// The deletion of every kind but Proxy.
AllocResult<bool> delete_own(Agent& agent, Value object, PropertyKey key) {
    switch (object.tag()) {
        case Tag::Object:
            return ordinary_delete(agent, object, object.heap_index(), key);
        case Tag::Arguments:
            return arguments_delete(agent, object, key);
        case Tag::BoundFunction:
        case Tag::BuiltinFunction:
        case Tag::ECMAScriptFunction:
        case Tag::BuiltinConstructorFunction:
        case Tag::BuiltinPromiseResolvingFunction:
        case Tag::BuiltinPromiseFinallyFunction:
            return delete_on_function(agent, object, key);
        case Tag::PrimitiveObject:
            return delete_on_wrapper(agent, object, key);
        case Tag::Array:
            return delete_on_array(agent, object, key);
        case Tag::Error:
            return delete_on_error(agent, object, key);
        case Tag::Module:
            return !module_namespace_has_property(agent, object.heap_index(), key);
        case Tag::Proxy:
            panic(
                "internal error: entered unreachable code: [[Delete]] of a Proxy without its trap");
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            panic("not yet implemented");
        default:
            if (is_typed_array_tag(object.tag())) return delete_on_typed_array(agent, object, key);
            if (!is_backing_object_kind(object.tag()))
                panic("internal error: entered unreachable code");
            return delete_on_backing(agent, object, key);
    }
}

// The deletion, a refused storage allocation as its RangeError.
JsResult<bool> delete_own_or_throw(Agent& agent, Value object, PropertyKey key) {
    AllocResult<bool> deleted = delete_own(agent, object, key);
    if (!deleted) return fail(throw_allocation_error(agent, deleted.error()));
    return *deleted;
}

}  // namespace

TryResult<bool> Object::try_delete(Agent& agent, Value object, PropertyKey key) {
    if (object.tag() == Tag::Proxy) return std::nullopt;
    return delete_own_or_throw(agent, object, key);
}

JsResult<bool> Object::internal_delete(Agent& agent, Value object, PropertyKey key) {
    if (object.tag() == Tag::Proxy) {
        RootScope scope(agent);
        return proxy_delete(agent, object, key);
    }
    return delete_own_or_throw(agent, object, key);
}

}  // namespace korva
