// Backing objects, the [[Extensible]] slot and [[GetOwnProperty]] without
// running script, by kind.
#include "korva/korva_vm/object/own_property.h"

#include <string>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_define.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/property_descriptor.h"

namespace korva {

namespace {

[[noreturn]] void kind_not_built(std::string_view operation, Value object) {
    std::string what(operation);
    what.append(" of ");
    what.append(tag_name(object.tag()));
    object_operation_missing(what);
}

}  // namespace

namespace {

Value function_name(Value name) { return name.is_empty() ? Value::empty_string() : name; }

// The "length" and "name" a function record answers, or false for a kind
// whose record holds neither.
bool function_record_values(Agent& agent, Value object, Value& length, Value& name) {
    const uint32_t index = object.heap_index();
    Heap& heap = agent.heap;
    switch (object.tag()) {
        case Tag::BoundFunction: {
            const BoundFunctionRecord& r = heap.functions.bound[HeapIndex<BoundFunctionKind>{index}];
            length = Value::integer(r.length), name = function_name(r.name);
            return true;
        }
        case Tag::BuiltinFunction: {
            const BuiltinFunctionRecord& r = heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{index}];
            length = Value::integer(r.length), name = function_name(r.name);
            return true;
        }
        case Tag::ECMAScriptFunction: {
            const ECMAScriptFunctionRecord& r = heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{index}];
            length = Value::integer(r.length), name = function_name(r.name);
            return true;
        }
        case Tag::BuiltinPromiseResolvingFunction:
            length = Value::integer(1), name = Value::empty_string();
            return true;
        default: return false;
    }
}

std::optional<PropertyDescriptor> record_property(Agent& agent, Value object, PropertyKey key) {
    Value length, name;
    if (function_record_values(agent, object, length, name)) {
        if (key == length_key()) return function_record_property(length);
        if (key == name_key()) return function_record_property(name);
        return std::nullopt;
    }
    if (object.tag() == Tag::Error) {
        const ErrorHeapData& r = agent.heap.errors[ErrorIndex{object.heap_index()}];
        if (key == message_key() && !r.message.is_empty()) return error_record_property(r.message);
        if (key == cause_key() && !r.cause.is_empty()) return error_record_property(r.cause);
    }
    return std::nullopt;
}

}  // namespace

PropertyDescriptor function_record_property(Value value) { return PropertyDescriptor::data(value, false, false, true); }
PropertyDescriptor error_record_property(Value value) { return PropertyDescriptor::data(value, true, false, true); }

std::optional<PropertyDescriptor> ordinary_get_own_property(Agent& agent, uint32_t storage, PropertyKey key) {
    std::optional<StoredProperty> stored = OrdinaryObject::get_own_property(agent, storage, key);
    if (!stored) return std::nullopt;
    return descriptor_from_storage(*stored);
}

bool Object::internal_extensible(Agent& agent, Value object) {
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments: return OrdinaryObject::is_extensible(agent, object.heap_index());
        case Tag::Proxy:
        case Tag::Module: panic("internal error: entered unreachable code: [[Extensible]] of a kind that has none");
        default: break;
    }
    uint32_t backing = backing_object_field(agent, object);
    return backing == 0 || OrdinaryObject::is_extensible(agent, backing);
}

TryResult<std::optional<PropertyDescriptor>> Object::try_get_own_property(Agent& agent, Value object, PropertyKey key,
                                                                          uint32_t) {
    using Answer = JsResult<std::optional<PropertyDescriptor>>;
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments: return Answer(ordinary_get_own_property(agent, object.heap_index(), key));
        case Tag::Array: return Answer(array_get_own_property(agent, object.heap_index(), key));
        case Tag::Proxy: return std::nullopt;
        default:
            if (!is_backing_object_kind(object.tag())) kind_not_built("[[GetOwnProperty]]", object);
            break;
    }
    if (uint32_t backing = backing_object_field(agent, object)) return Answer(ordinary_get_own_property(agent, backing, key));
    return Answer(record_property(agent, object, key));
}

}  // namespace korva
