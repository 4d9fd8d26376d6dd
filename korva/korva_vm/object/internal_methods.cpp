// [[GetOwnProperty]], [[HasProperty]], [[IsExtensible]] and
// [[PreventExtensions]]: one dispatch on the kind; a Proxy runs its trap
// inside a roots scope, a module namespace answers from its exports.
#include "korva/korva_vm/object/internal_methods.h"

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/property_descriptor.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva {

namespace {

[[noreturn]] void unreachable() {
    panic("internal error: entered unreachable code");
}

}  // namespace

std::optional<PropertyDescriptor> own_property_descriptor(Agent& agent, Value object,
                                                          PropertyKey key) {
    // A Proxy would have to run its trap and a module namespace answers from its exports, so
    // callers must branch on both tags before coming here.
    if (object.tag() == Tag::Proxy || object.tag() == Tag::Module) unreachable();
    TryResult<std::optional<PropertyDescriptor>> own =
        Object::try_get_own_property(agent, object, key);
    // The try breaks only for a Proxy, which is excluded above, so a stopped try here is a broken
    // invariant and not a result to pass on.
    if (!own || !*own) unreachable();
    return **own;
}

std::string display_key(Agent& agent, PropertyKey key) {
    switch (key.tag()) {
        case Tag::Integer:
            return std::to_string(key.value.signed_payload());
        case Tag::String:
        case Tag::SmallString:
            return text_for_message(agent, key.value);
        case Tag::Symbol: {
            Value description = agent.heap.symbols[SymbolIndex{key.value.heap_index()}].description;
            if (description.is_empty()) return "Symbol()";
            std::string out = "Symbol(\"";
            for (char c : text_for_message(agent, description)) {
                // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be
                // negative, compare below 0x20 and be escaped as a control character. As unsigned
                // it is 195 and is copied unchanged.
                unsigned char u = static_cast<unsigned char>(c);
                if (c == '"' || c == '\\') {
                    out += '\\';
                    out += c;
                } else if (u < 0x20) {
                    static const char* hex = "0123456789abcdef";
                    switch (c) {
                        case '\n':
                            out += "\\n";
                            break;
                        case '\r':
                            out += "\\r";
                            break;
                        case '\t':
                            out += "\\t";
                            break;
                        default:
                            out += "\\u00";
                            out += hex[u >> 4];
                            out += hex[u & 15];
                    }
                } else {
                    out += c;
                }
            }
            return out + "\")";
        }
        default:
            return "##" + std::to_string(key.value.heap_index());
    }
}

// --- [[GetOwnProperty]] ------------------------------------------------------------

JsResult<std::optional<PropertyDescriptor>> Object::internal_get_own_property(Agent& agent,
                                                                              Value object,
                                                                              PropertyKey key) {
    switch (object.tag()) {
        case Tag::Proxy: {
            RootScope scope(agent);
            return proxy_get_own_property(agent, object, key);
        }
        case Tag::Module:
            return module_namespace_get_own_property(agent, object.heap_index(), key);
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            panic("not yet implemented");
        default:
            return own_property_descriptor(agent, object, key);
    }
}

// --- [[HasProperty]] ---------------------------------------------------------------

namespace {

// What `object` itself says of `key`: a final answer (found, or a typed
// array's numeric key, or a module namespace), or none: ask the prototype.
std::optional<bool> own_presence(Agent& agent, Value object, PropertyKey key) {
    // An integer key on a typed array gets its final answer here, true or false. With four
    // elements, key 7 answers false and ends the walk, even if the prototype has a property 7.
    if (is_typed_array_tag(object.tag())) {
        PropertyKey k = canonical_numeric_key(agent, key);
        if (k.tag() == Tag::Integer)
            return typed_array_is_valid_index(agent, object, k.value.signed_payload());
    }
    // Has to come before the descriptor lookup, which panics on a module namespace.
    if (object.tag() == Tag::Module)
        return module_namespace_has_property(agent, object.heap_index(), key);
    if (own_property_descriptor(agent, object, key)) return true;
    return std::nullopt;
}

}  // namespace

// Walks the chain until an object gives a final answer or the prototype is null. Each turn tests
// for a Proxy first, because neither own_presence nor internal_prototype may be given one.
JsResult<bool> Object::internal_has_property(Agent& agent, Value object, PropertyKey key) {
    for (Value at = object;;) {
        if (at.tag() == Tag::Proxy) {
            RootScope scope(agent);
            return proxy_has_property(agent, at, key);
        }
        if (std::optional<bool> own = own_presence(agent, at, key)) return *own;
        std::optional<Value> prototype = Object::internal_prototype(agent, at);
        if (!prototype) return false;
        at = *prototype;
    }
}

// The same walk as internal_has_property, but a Proxy reached before an answer gives none; a key
// found in front of the Proxy still gives true. Callers must test for a value before reading the
// bool, since an optional holding false also converts to true.
std::optional<bool> try_has_property_without_proxies(Agent& agent, Value object, PropertyKey key) {
    for (Value at = object;;) {
        if (at.tag() == Tag::Proxy) return std::nullopt;
        if (std::optional<bool> own = own_presence(agent, at, key)) return *own;
        std::optional<Value> prototype = Object::internal_prototype(agent, at);
        if (!prototype) return false;
        at = *prototype;
    }
}

// --- [[IsExtensible]] and [[PreventExtensions]] ----------------------------------------

JsResult<bool> Object::internal_is_extensible(Agent& agent, Value object) {
    switch (object.tag()) {
        case Tag::Module:
            return false;
        case Tag::Proxy: {
            RootScope scope(agent);
            return proxy_is_extensible(agent, object);
        }
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            panic("not yet implemented");
        default:
            return Object::internal_extensible(agent, object);
    }
}

// Finds the ordinary record that stores the object's flag, then sets one bit in its shape word. A
// false result is a refusal, not a thrown error, and leaves the object as it was.
JsResult<bool> Object::internal_prevent_extensions(Agent& agent, Value object) {
    uint32_t storage = 0;
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            storage = object.heap_index();
            break;
        case Tag::Module:
            // A namespace already reports itself as not extensible, so there is nothing to mark.
            return true;
        case Tag::Proxy: {
            RootScope scope(agent);
            return proxy_prevent_extensions(agent, object);
        }
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            panic("not yet implemented");
        case Tag::BuiltinConstructorFunction:
            storage = backing_object_field(agent, object);
            if (storage == 0) unreachable();
            break;
        default:
            if (is_typed_array_tag(object.tag())) {
                const TypedArrayRecord r =
                    agent.heap.exotics.typed_arrays[HeapIndex<TypedArrayKind>{object.heap_index()}];
                // An array that follows its buffer's length can gain elements later, which a
                // non-extensible object must not do, so it refuses.
                if (r.array_length == kLengthTracking) return false;
                if (r.array_length == kLargeArrayLength &&
                    !agent.heap.exotics.typed_array_large_lengths.contains(object.heap_index()))
                    panic("a typed array without its large length");
                const ArrayBufferRecord& b =
                    agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{r.buffer}];
                // An explicit length is not enough: over a buffer with a maximum length, elements
                // can vanish and come back as the buffer is resized, so this array refuses too.
                if (b.max_byte_length != kNoMaxByteLength) return false;
            }
            // The flag lives in an ordinary record's shape, so a kind that has no such record yet
            // gets one now. Doing this after the typed array checks means that a refusal creates
            // nothing.
            storage = Object::create_backing_object(agent, object);
            break;
    }
    // The OR keeps the rest of the word and makes a second call harmless. Because object_shape
    // returns the whole word, lookup caches see a different shape from here on.
    OrdinaryObject::record(agent, storage).shape |= kNonExtensibleBit;
    return true;
}

}  // namespace korva
