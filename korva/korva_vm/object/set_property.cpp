// [[Set]]: OrdinarySet over the kinds, with the rules of the kinds whose
// records hold properties themselves (functions: read-only "length" and
// "name"; errors: the message and cause slots).
#include "korva/korva_vm/object/set_property.h"

#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/object/typed_arrays.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The keys an object answers read-only from its record: a function's
// "length" and "name" while it has no backing object, a String wrapper's
// "length" and code units.
bool record_read_only_key(Agent& agent, Value object, PropertyKey key) {
    if (object.tag() == Tag::PrimitiveObject) {
        Value primitive =
            agent.heap.exotics
                .primitive_objects[HeapIndex<PrimitiveObjectKind>{object.heap_index()}]
                .primitive;
        return primitive.is_string() &&
               string_wrapper_own_property(agent, primitive, key).has_value();
    }
    return object.is_function() && object.tag() != Tag::BuiltinProxyRevokerFunction &&
           Object::backing_object(agent, object) == 0 && (key == length_key() || key == name_key());
}

// The shortcut of an Error without a backing object that is its own
// receiver: a string "message" or any "cause" goes into the record's slot.
bool store_in_error_slot(Agent& agent, Value error, PropertyKey key, Value value, Value receiver) {
    if (!receiver.same_handle(error)) return false;
    ErrorHeapData& r = agent.heap.errors[ErrorIndex{error.heap_index()}];
    if (r.backing_object != 0) return false;
    if (key == message_key() && value.is_string()) {
        r.message = value;
        return true;
    }
    if (key == cause_key()) {
        r.cause = value;
        return true;
    }
    return false;
}

// The own property of a kind that reaches the ordinary steps; these reads
// never break.
std::optional<PropertyDescriptor> own_property(Agent& agent, Value object, PropertyKey key) {
    TryResult<std::optional<PropertyDescriptor>> own =
        Object::try_get_own_property(agent, object, key);
    if (!own || !*own)
        panic("internal error: entered unreachable code: an own-property read broke");
    return **own;
}

PropertyDescriptor writable_data(Value value) {
    return PropertyDescriptor::data(value, true, true, true);
}

// A descriptor holding only a value.
PropertyDescriptor value_only(Value value) {
    PropertyDescriptor d;
    d.value = value;
    d.has_enumerable = false;
    d.has_configurable = false;
    return d;
}

TrySetResult from_definition(bool defined) {
    return defined ? TrySetResult::done() : TrySetResult::unwritable();
}

// OrdinarySetWithOwnDescriptor from step 2 on, without running script;
// `same`: the receiver is the object whose own descriptor this is.
TryResult<TrySetResult> try_set_with_own_descriptor(Agent& agent, PropertyKey key, Value value,
                                                    Value receiver, const PropertyDescriptor& own,
                                                    bool same, uint32_t cache) {
    using Answer = JsResult<TrySetResult>;
    if (own.is_accessor()) {
        if (own.set.is_empty())
            panic("builtins/ordinary: an accessor descriptor without a set field");
        if (!own.set.is_function()) return Answer(TrySetResult::accessor());
        return Answer(TrySetResult::setter(own.set));
    }
    if (own.writable == 0) return Answer(TrySetResult::unwritable());
    if (!receiver.is_object()) return Answer(TrySetResult::unwritable());
    std::optional<PropertyDescriptor> existing;
    if (same) {
        existing = own;
    } else {
        TryResult<std::optional<PropertyDescriptor>> read =
            Object::try_get_own_property(agent, receiver, key, cache);
        if (!read) return std::nullopt;
        if (!*read) return Answer(fail(read->error()));
        existing = **read;
    }
    TryResult<bool> defined;
    if (!existing) {
        defined = try_create_data_property(agent, receiver, key, value, cache);
    } else {
        if (existing->is_accessor()) return Answer(TrySetResult::accessor());
        if (existing->writable == 0) return Answer(TrySetResult::unwritable());
        defined = Object::try_define_own_property(agent, receiver, key, value_only(value), cache);
    }
    if (!defined) return std::nullopt;
    if (!*defined) return Answer(fail(defined->error()));
    return Answer(from_definition(**defined));
}

// A new property on the receiver at the end of its own chain: appended to
// the storage directly.
TryResult<TrySetResult> append_on_receiver(Agent& agent, Value object, PropertyKey key,
                                           Value value) {
    using Answer = JsResult<TrySetResult>;
    uint32_t storage = Object::create_backing_object(agent, object);
    if (!OrdinaryObject::is_extensible(agent, storage)) return Answer(TrySetResult::unwritable());
    AllocResult<> r =
        PropertyStorage::push(agent, storage, object, key, value, ElementDescriptor{});
    if (!r) return Answer(fail(throw_allocation_error(agent, r.error())));
    return Answer(TrySetResult::done());
}

// "lastIndex" of a RegExp that is its own receiver: the record's slot holds
// it while there is no backing object (all ones: undefined) and mirrors an
// integer written to the backing object's property afterwards. Nothing
// for any other key or receiver.
std::optional<TryResult<TrySetResult>> regexp_last_index_set(Agent& agent, Value regexp,
                                                             PropertyKey key, Value value,
                                                             Value receiver, uint32_t cache) {
    using Answer = JsResult<TrySetResult>;
    if (!receiver.same_handle(regexp) || !(key == last_index_key(agent))) return std::nullopt;
    auto slot = [&]() -> RegExpRecord& {
        return agent.heap.exotics.regexps[HeapIndex<RegExpKind>{regexp.heap_index()}];
    };
    const int64_t v = value.tag() == Tag::Integer ? value.signed_payload() : -1;
    const uint32_t candidate =
        v >= 0 && v < int64_t(kLastIndexUnset) ? uint32_t(v) : kLastIndexUnset;
    const bool had_backing = slot().backing_object != 0;
    if (!had_backing) {
        slot().last_index = candidate;
        if (candidate != kLastIndexUnset || value.is_undefined())
            return TryResult<TrySetResult>(Answer(TrySetResult::done()));
        // Another value needs the property itself: the backing object takes
        // "lastIndex" (undefined now) and then the value.
        Object::create_backing_object(agent, regexp);
    }
    std::optional<PropertyDescriptor> own = own_property(agent, regexp, key);
    if (!own) panic("builtins/regexp: a RegExp's backing object lacks lastIndex");
    TryResult<TrySetResult> r =
        try_set_with_own_descriptor(agent, key, value, receiver, *own, true, cache);
    if (!r || !*r) panic("internal error: entered unreachable code: lastIndex broke");
    switch ((*r)->kind) {
        case TrySetResult::Kind::Done:
            if (had_backing) slot().last_index = candidate;
            return TryResult<TrySetResult>(Answer(TrySetResult::done()));
        case TrySetResult::Kind::Unwritable:
        case TrySetResult::Kind::Accessor:
            return TryResult<TrySetResult>(Answer(TrySetResult::unwritable()));
        default:
            panic("builtins/regexp: an unexpected answer of lastIndex's assignment");
    }
}

}  // namespace

TryResult<bool> try_create_data_property(Agent& agent, Value object, PropertyKey key, Value value,
                                         uint32_t cache) {
    return Object::try_define_own_property(agent, object, key, writable_data(value), cache);
}

TryResult<TrySetResult> Object::try_set(Agent& agent, Value object, PropertyKey key, Value value,
                                        Value receiver, uint32_t cache) {
    using Answer = JsResult<TrySetResult>;
    // The key the receiver was seen to lack, as it was asked of it.
    std::optional<PropertyKey> receiver_lacks;
    for (Value at = object;;) {
        switch (at.tag()) {
            case Tag::Proxy:
                return Answer(TrySetResult::proxy(at));
            case Tag::Module:
                return Answer(TrySetResult::unwritable());
            case Tag::Error:
                if (store_in_error_slot(agent, at, key, value, receiver))
                    return Answer(TrySetResult::done());
                Object::create_backing_object(agent, at);
                break;
            case Tag::RegExp:
                if (auto r = regexp_last_index_set(agent, at, key, value, receiver, cache))
                    return *r;
                break;
            default:
                if (record_read_only_key(agent, at, key)) return Answer(TrySetResult::unwritable());
                if (is_typed_array_tag(at.tag())) {
                    const PropertyKey k = canonical_numeric_key(agent, key);
                    if (k.tag() == Tag::Integer) {
                        const int64_t i = k.value.signed_payload();
                        if (receiver.same_handle(at)) {
                            if (!typed_array_has_content_type(at.tag(), value)) {
                                // An object value needs ToPrimitive: the full form.
                                std::optional<JsResult<Value>> content =
                                    typed_array_try_content(agent, at.tag(), value);
                                if (!content) return std::nullopt;
                                if (!*content) return Answer(fail(content->error()));
                                value = **content;
                            }
                            if (i >= 0) typed_array_write_element(agent, at, uint64_t(i), value);
                            return Answer(TrySetResult::done());
                        }
                        if (!typed_array_is_valid_index(agent, at, i))
                            return Answer(TrySetResult::done());
                        key = k;
                    }
                }
                break;
        }
        const bool same = receiver.same_handle(at);
        std::optional<PropertyDescriptor> own;
        if (same && at.tag() == Tag::Object) {
            // The receiver's own data property, written in place when its
            // attributes allow; its absence noted for the end of the chain.
            const std::optional<uint32_t> slot =
                OrdinaryObject::find_property(agent, at.heap_index(), key);
            if (slot) {
                if (agent.heap.elements.try_set_existing(
                        OrdinaryObject::values_vector(agent, at.heap_index()), *slot, value))
                    return Answer(TrySetResult::done());
                own = own_property(agent, at, key);
            } else {
                receiver_lacks = key;
            }
        } else {
            const std::optional<OwnPresence> presence =
                ordinary_own_presence(agent, at, key, false);
            if (presence != OwnPresence::Absent)
                own = own_property(agent, at, key);
            else if (same && at.tag() == Tag::Array)
                receiver_lacks = key;
        }
        if (!own) {
            std::optional<Value> prototype = Object::internal_prototype(agent, at);
            if (prototype) {
                at = *prototype;
                continue;
            }
            if (same && at.tag() == Tag::Array) {
                // Array indexes and "length" need the array's own definition.
                TryResult<bool> defined = try_create_data_property(agent, at, key, value, cache);
                if (!defined) return std::nullopt;
                if (!*defined) return Answer(fail(defined->error()));
                return Answer(from_definition(**defined));
            }
            // Missing along the whole chain: a receiver that was found
            // without the key (an ordinary object, or an array for a key
            // that is neither an index nor "length") gains it as a new
            // plain data property, as its definition would add it.
            if (same || (receiver_lacks && *receiver_lacks == key))
                return append_on_receiver(agent, receiver, key, value);
            own = writable_data(Value::undefined());
        }
        return try_set_with_own_descriptor(agent, key, value, receiver, *own, same, cache);
    }
}

namespace {

// OrdinarySetWithOwnDescriptor from step 2 on; may run script.
JsResult<bool> set_with_own_descriptor(Agent& agent, PropertyKey key, Value value, Value receiver,
                                       const PropertyDescriptor& own) {
    if (own.is_accessor()) {
        if (!own.set.is_function()) return false;
        JsResult<Value> r = call(agent, own.set, receiver, std::span<Value>(&value, 1));
        KORVA_RETURN_IF_ERROR(r);
        return true;
    }
    if (own.writable == 0) return false;
    if (!receiver.is_object()) return false;
    std::optional<PropertyDescriptor> existing;
    TryResult<std::optional<PropertyDescriptor>> read =
        Object::try_get_own_property(agent, receiver, key);
    if (read && *read) {
        existing = **read;
    } else {
        // The receiver's own read needs script (a Proxy's trap).
        ScopedValue kept_key = ScopedValue::scope(agent, key.value);
        ScopedValue kept_value = ScopedValue::scope(agent, value);
        ScopedValue kept_receiver = ScopedValue::scope(agent, receiver);
        JsResult<std::optional<PropertyDescriptor>> full =
            Object::internal_get_own_property(agent, receiver, key);
        KORVA_RETURN_IF_ERROR(full);
        existing = *full;
        key = PropertyKey{kept_key.get(agent)};
        value = kept_value.get(agent);
        receiver = kept_receiver.get(agent);
    }
    if (existing) {
        if (existing->is_accessor()) return false;
        if (existing->writable == 0) return false;
        return Object::internal_define_own_property(agent, receiver, key, value_only(value));
    }
    return Object::internal_define_own_property(agent, receiver, key, writable_data(value));
}

// OrdinarySet walked down the chain; `special_first`: whether the first
// object's kind applies its own rules.
JsResult<bool> set_walk(Agent& agent, Value object, PropertyKey key, Value value, Value receiver,
                        bool special_first) {
    for (Value at = object;; special_first = true) {
        if (special_first) {
            switch (at.tag()) {
                case Tag::Proxy: {
                    const ObjectOperations& ops = object_operations(agent);
                    if (!ops.proxy_set) object_operation_missing("proxy_set");
                    RootScope scope(agent);
                    return ops.proxy_set(agent, at, key, value, receiver);
                }
                case Tag::Module:
                    return false;
                case Tag::Error:
                    if (store_in_error_slot(agent, at, key, value, receiver)) return true;
                    Object::create_backing_object(agent, at);
                    break;
                case Tag::RegExp:
                    if (auto r = regexp_last_index_set(agent, at, key, value, receiver, 0)) {
                        if (!*r || !**r)
                            panic("internal error: entered unreachable code: lastIndex broke");
                        return (**r)->kind == TrySetResult::Kind::Done;
                    }
                    break;
                default:
                    if (record_read_only_key(agent, at, key)) return false;
                    if (is_typed_array_tag(at.tag())) {
                        const PropertyKey k = canonical_numeric_key(agent, key);
                        if (k.tag() == Tag::Integer) {
                            const int64_t i = k.value.signed_payload();
                            if (receiver.same_handle(at))
                                return typed_array_set_element(agent, at, i, value);
                            if (!typed_array_is_valid_index(agent, at, i)) return true;
                            key = k;
                        }
                    }
                    break;
            }
        }
        std::optional<PropertyDescriptor> own = own_property(agent, at, key);
        if (own) return set_with_own_descriptor(agent, key, value, receiver, *own);
        std::optional<Value> prototype = Object::internal_prototype(agent, at);
        if (!prototype)
            return set_with_own_descriptor(agent, key, value, receiver,
                                           writable_data(Value::undefined()));
        at = *prototype;
    }
}

}  // namespace

JsResult<bool> ordinary_set(Agent& agent, Value object, PropertyKey key, Value value,
                            Value receiver) {
    return set_walk(agent, object, key, value, receiver, false);
}

JsResult<bool> Object::internal_set(Agent& agent, Value object, PropertyKey key, Value value,
                                    Value receiver) {
    return set_walk(agent, object, key, value, receiver, true);
}

}  // namespace korva
