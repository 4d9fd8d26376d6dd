/*
 * Implements property reads, method lookup and method calls for objects and primitives alike. get,
 * get_method and invoke first try a lookup that runs no script and, only if that breaks off,
 * repeat it with Object::internal_get, which may run getters or Proxy traps. For primitives,
 * read_start chooses the object where the walk begins, while the primitive itself stays the
 * receiver. Script can trigger a collection that renumbers heap values, so whatever is needed
 * after a full read has to be rooted across it.
 */
#include "korva/korva_vm/object/operations_on_objects.h"

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

JsError not_a_function(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, "not a function");
}

}  // namespace

// Copies the arguments into a new entry on the Agent's stack of scoped collections, runs the
// callback, then writes the entry's values back into the caller's span. The entry is found again
// by position rather than by pointer, since nested calls may grow the stack and move its storage.
// If the stack held 3 entries, this one sits at index 3, and the final resize to 3 removes it with
// anything left above it.
void with_rooted_arguments_run(Agent& agent, std::span<Value> arguments, void (*inner)(void*),
                               void* data) {
    uint32_t position;
    {
        // The inner block ends this borrow before the callback runs, so that nested code can
        // borrow the stack for its own entries.
        auto collections = agent.scoped_collections.borrow_mut();
        position = uint32_t(collections->size());
        collections.push(ScopedCollection{
            kCollectionArguments, std::vector<Value>(arguments.begin(), arguments.end()), 0});
    }
    inner(data);
    auto collections = agent.scoped_collections.borrow_mut();
    if (position >= collections->size() || (*collections)[position].kind != kCollectionArguments)
        panic("ArgumentsList::with_scoped: the arguments slot was replaced");
    const std::vector<Value>& values = (*collections)[position].values;
    for (size_t i = 0; i < arguments.size() && i < values.size(); ++i) arguments[i] = values[i];
    collections->resize(position);
}

// For "abc", "length" gives 3 and key 2 gives "c"; keys 3 and -1 give nothing, which sends the
// caller on to the string prototype.
std::optional<Value> string_own_property(Agent& agent, Value string, PropertyKey key) {
    if (key == length_key()) return Value::integer(string_utf16_len(agent, string));
    if (key.tag() == Tag::Integer) {
        int64_t k = key.value.signed_payload();
        if (k >= 0 && k < int64_t(string_utf16_len(agent, string)))
            return char_at(agent, string, k);
    }
    return std::nullopt;
}

// Callers check the result in a fixed order: first the error, then own, then whether the start is
// an object. When own is filled, the returned value is just the string and no walk is needed. own
// is written only for strings, so it must arrive empty.
JsResult<Value> read_start(Agent& agent, Value value, PropertyKey key, std::optional<Value>& own) {
    if (value.is_object()) return value;
    if (value.is_undefined_or_null()) {
        JsResult<Value> o = to_object(agent, value);
        KORVA_RETURN_IF_ERROR(o);
        return *o;
    }
    if (value.is_string()) {
        own = string_own_property(agent, value, key);
        if (own) return value;
    }
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    Value prototype = Value::empty();
    if (value.is_boolean())
        prototype = realm.boolean_prototype;
    else if (value.is_string())
        prototype = realm.string_prototype;
    else if (value.is_symbol())
        prototype = realm.symbol_prototype;
    else if (value.is_number())
        prototype = realm.number_prototype;
    else if (value.is_bigint())
        prototype = realm.bigint_prototype;
    // Without its intrinsic a primitive reads as if from an empty prototype.
    return prototype.is_object() ? prototype : Value::undefined();
}

JsResult<Value> get(Agent& agent, Value object, PropertyKey key) {
    TryGetResult r = Object::try_get(agent, object, key, object);
    switch (r.kind) {
        case TryGetResult::Kind::Unset:
            return Value::undefined();
        case TryGetResult::Kind::Value:
            return r.value;
        case TryGetResult::Kind::Break:
            if (!r.value.is_empty()) return fail(JsError{r.value});
            break;
        default:
            break;
    }
    // Starting over from the object is harmless, as the first attempt ran no script and so had no
    // visible effect.
    return Object::internal_get(agent, object, key, object);
}

JsResult<Value> get_v(Agent& agent, Value value, PropertyKey key) {
    std::optional<Value> own;
    JsResult<Value> start = read_start(agent, value, key, own);
    if (!start) return start;
    // Must come before the object test: for "abc".length the start is the string itself, which is
    // no object, and the other order would answer undefined instead of 3.
    if (own) return *own;
    if (!start->is_object()) return Value::undefined();
    // The walk starts at the prototype but the receiver is the original value, so a getter found
    // there sees the primitive.
    return Object::internal_get(agent, *start, key, value);
}

namespace {

// Takes the whole result of a read, so a failed read passes through unchanged. An empty optional
// inside a success means there is no method, which callers must keep apart from an error.
JsResult<std::optional<Value>> method_of(Agent& agent, JsResult<Value> func) {
    KORVA_RETURN_IF_ERROR(func);
    if (func->is_undefined_or_null()) return std::optional<Value>{};
    if (func->is_function()) return std::optional<Value>{*func};
    return fail(not_a_function(agent));
}

}  // namespace

JsResult<std::optional<Value>> get_method(Agent& agent, Value object, PropertyKey key) {
    // Through the key's lookup cache first: methods such as
    // Symbol.hasInstance are looked up on the same kinds of object again
    // and again.
    TryGetResult r = Object::try_get(agent, object, key, object,
                                     agent.heap.lookup_caches.cache_for_key(agent, key));
    switch (r.kind) {
        case TryGetResult::Kind::Unset:
            return method_of(agent, Value::undefined());
        case TryGetResult::Kind::Value:
            return method_of(agent, r.value);
        case TryGetResult::Kind::Break:
            if (!r.value.is_empty()) return fail(JsError{r.value});
            break;
        default:
            break;
    }
    return method_of(agent, Object::internal_get(agent, object, key, object));
}

JsResult<std::optional<Value>> get_method_of_value(Agent& agent, Value value, PropertyKey key) {
    return method_of(agent, get_v(agent, value, key));
}

JsResult<Value> invoke(Agent& agent, Value value, PropertyKey key, std::span<Value> arguments) {
    std::optional<Value> own;
    JsResult<Value> start = read_start(agent, value, key, own);
    if (!start) return start;
    Value func = Value::undefined();
    if (own) {
        func = *own;
    } else if (start->is_object()) {
        TryGetResult r = Object::try_get(agent, *start, key, value);
        if (r.kind == TryGetResult::Kind::Value) {
            func = r.value;
        } else if (r.kind == TryGetResult::Kind::Break && !r.value.is_empty()) {
            // An unset property falls through all the branches and leaves func undefined, so
            // call_value is what deals with the missing method.
            return fail(JsError{r.value});
        } else if (r.kind != TryGetResult::Kind::Unset) {
            // The full read may run script: keep the receiver and the
            // arguments rooted across it.
            ScopedValue receiver = ScopedValue::scope(agent, value);
            JsResult<Value> full = Value::undefined();
            // Needed because the arguments are used again by the call below; after the read the
            // span holds their current, possibly renumbered, values.
            with_rooted_arguments(agent, arguments,
                                  [&] { full = Object::internal_get(agent, *start, key, value); });
            if (!full) return full;
            func = *full;
            // The old handle may be stale after a collection, so the receiver is fetched again
            // from its root before it becomes the call's this value.
            value = receiver.get(agent);
        }
    }
    return call_value(agent, func, value, arguments);
}

JsResult<bool> has_property(Agent& agent, Value object, PropertyKey key) {
    return Object::internal_has_property(agent, object, key);
}

JsResult<int64_t> length_of_array_like(Agent& agent, Value object) {
    // An Array's "length" is its record's, without a property lookup.
    if (object.tag() == Tag::Array) return int64_t(Array::length(agent, object.heap_index()));
    JsResult<Value> length = get(agent, object, length_key());
    KORVA_RETURN_IF_ERROR(length);
    // Both the read and the conversion can run script, for instance a length getter or a valueOf
    // method. ToLength clamps and truncates: -5 becomes 0 and 3.7 becomes 3.
    return to_length(agent, *length);
}

}  // namespace korva
