// [[Get]] and [[Prototype]] of the object kinds. One step reads what an
// object answers itself (its own records, then its backing object); the
// callers loop over the prototype chain.
#include "korva/korva_vm/object/internal_get.h"

#include <string>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/typed_array_reads.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

// These four names have at most 7 bytes and so are small strings, held in the value itself; a key
// can be compared with them by `==` without reading heap text.
PropertyKey length_key() {
    return PropertyKey{Value::small_string("length")};
}
PropertyKey name_key() {
    return PropertyKey{Value::small_string("name")};
}
PropertyKey message_key() {
    return PropertyKey{Value::small_string("message")};
}
PropertyKey cause_key() {
    return PropertyKey{Value::small_string("cause")};
}

namespace {

// What one object answers before its prototype is asked.
struct Step {
    // Answer ends the walk even when the property reads as unset; Prototype means nothing was
    // found here and the next object is asked; Proxy leaves the trap to the caller.
    enum class Kind : uint8_t { Answer, Prototype, Proxy };
    Kind kind = Kind::Prototype;
    // Meaningful only when `kind` is Answer.
    TryGetResult answer;
    // The ordinary object whose own property answered, and its slot (for
    // the lookup cache), or 0.
    uint32_t holder = 0;
    uint32_t slot = 0;
};

// For answers that come from a record and not from a property slot. The holder stays 0, which
// keeps try_get from recording them in the lookup cache.
Step answer(TryGetResult r) {
    return Step{Step::Kind::Answer, r, 0, 0};
}

// The own property of `key` on the ordinary storage `ordinary`.
bool own_read(Agent& agent, uint32_t ordinary, PropertyKey key, Step& out) {
    // On a miss `out` is left untouched, so a fresh Step still says Prototype. Callers that ignore
    // the returned bool depend on this.
    std::optional<uint32_t> slot = OrdinaryObject::find_property(agent, ordinary, key);
    if (!slot) return false;
    ElementsVector v = OrdinaryObject::values_vector(agent, ordinary);
    Value value = agent.heap.elements.get(v)[*slot];
    out.kind = Step::Kind::Answer;
    out.holder = ordinary;
    out.slot = *slot;
    // An empty value marks an accessor slot, whose getter is in the slot's descriptor. The getter
    // is only reported here, not called.
    if (!value.is_empty()) {
        out.answer = TryGetResult::of_value(value);
        return true;
    }
    std::optional<ElementDescriptor> d = agent.heap.elements.slot_descriptor(v, *slot);
    if (!d || !d->is_accessor()) panic("an empty property slot without an accessor descriptor");
    // An accessor without a callable getter is still an own property: it answers unset and hides a
    // property of the same name further up the chain.
    if (d->has_getter() && d->getter.is_function())
        out.answer = TryGetResult::getter(d->getter);
    else
        out.answer = TryGetResult::unset();
    return true;
}

Value function_name(Value name) {
    return name.is_empty() ? Value::empty_string() : name;
}

// The arm of the function kinds whose records hold "length" and "name".
template <class Record>
Step function_step(Agent& agent, const Record& r, PropertyKey key) {
    Step step;
    // Once there is a backing object it alone answers, "length" and "name" included. If it lacks
    // "name", the prototype is asked and the record's name is not used.
    if (r.backing_object) return own_read(agent, r.backing_object, key, step), step;
    if (key == length_key()) return answer(TryGetResult::of_value(Value::integer(r.length)));
    if (key == name_key()) return answer(TryGetResult::of_value(function_name(r.name)));
    return step;
}

// The largest array index.
constexpr int64_t kMaxArrayIndex = 4294967294;

// The arm of arrays: "length" and array indexes come from the record (a
// hole asks its element descriptor, then the prototype); other keys go to
// the backing object.
Step array_step(Agent& agent, uint32_t array, PropertyKey key) {
    Step step;
    const ElementsVector v = agent.heap.arrays.elements(ArrayIndex{array});
    if (key == length_key()) return answer(TryGetResult::of_value(Value::integer(v.len)));
    if (key.tag() == Tag::Integer) {
        // Integer keys outside the index range, such as -1 or 4294967295, are ordinary property
        // names and fall through to the backing object below.
        const int64_t k = key.value.signed_payload();
        if (k >= 0 && k <= kMaxArrayIndex) {
            // An index at or past the length is not an own property, so the backing object is not
            // searched for it either.
            if (uint64_t(k) >= v.len) return step;
            Value slot = Array::element(agent, array, uint32_t(k));
            if (!slot.is_empty()) return answer(TryGetResult::of_value(slot));
            // A sparse array can keep elements as integer-keyed properties of its backing object,
            // so that is tried before the index counts as a hole.
            if (Array::is_sparse(agent, array) &&
                own_read(agent, agent.heap.arrays.backing_object(ArrayIndex{array}), key, step))
                return step;
            std::span<Value> stored = Array::stored_elements(agent, array);
            // Fewer elements may be stored than the length says: with length 5 and 3 stored, index
            // 4 has no slot to describe and goes on to the prototype.
            if (uint64_t(k) >= stored.size()) return step;
            std::optional<ElementDescriptor> d =
                agent.heap.elements.slot_descriptor(v, uint32_t(k));
            // An empty slot without a descriptor is a true hole and may be filled by the
            // prototype; one with a descriptor is an accessor element and ends the walk.
            if (!d) return step;
            if (d->is_accessor() && d->has_getter() && d->getter.is_function())
                return answer(TryGetResult::getter(d->getter));
            return answer(TryGetResult::unset());
        }
    }
    if (uint32_t backing = agent.heap.arrays.backing_object(ArrayIndex{array}))
        own_read(agent, backing, key, step);
    return step;
}

// Whether a heap-string key holds `text` (keys longer than 7 bytes).
bool key_has_text(Agent& agent, PropertyKey key, std::string_view text) {
    if (key.tag() != Tag::String) return false;
    // The view is compared while the NoGc scope is alive, so the text cannot move or be freed
    // under it.
    NoGc scope(agent);
    StringText t(scope, key.value);
    return t.view() == text;
}

// The arm of typed arrays: canonical numeric keys read an element (absent:
// unset, never the prototype); other keys go to the backing object.
Step typed_array_step(Agent& agent, Value object, PropertyKey key) {
    Step step;
    // From here on the canonical key `k` is used, also for the backing object, so differently
    // written forms of one numeric key get the same treatment.
    PropertyKey k = canonical_numeric_key(agent, key);
    if (k.tag() == Tag::Integer) {
        std::optional<Value> element = typed_array_element(agent, object, k.value.signed_payload());
        return answer(element ? TryGetResult::of_value(*element) : TryGetResult::unset());
    }
    if (uint32_t backing = backing_object_field(agent, object)) own_read(agent, backing, k, step);
    return step;
}

// The step of `object` for `key`: its own answer, or Prototype (the caller
// then reads `Object::internal_prototype`).
Step read_step(Agent& agent, Value object, PropertyKey key) {
    Step step;
    const uint32_t index = object.heap_index();
    Heap& heap = agent.heap;
    switch (object.tag()) {
        case Tag::Object:
        case Tag::Arguments:
            own_read(agent, index, key, step);
            return step;
        case Tag::BoundFunction:
            return function_step(agent, heap.functions.bound[HeapIndex<BoundFunctionKind>{index}],
                                 key);
        case Tag::BuiltinFunction:
            return function_step(
                agent, heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{index}], key);
        case Tag::ECMAScriptFunction:
            // Reading a key that depends on the pending "prototype" first creates the backing
            // object. The record is fetched after that, so function_step sees the new backing
            // object and reads from it.
            if (reads_pending_prototype(agent, object, key))
                Object::create_backing_object(agent, object);
            return function_step(
                agent, heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{index}], key);
        case Tag::BuiltinPromiseResolvingFunction: {
            const PromiseResolvingFunctionRecord& r =
                heap.functions.resolving[HeapIndex<PromiseResolvingFunctionKind>{index}];
            if (r.backing_object) return own_read(agent, r.backing_object, key, step), step;
            if (key == length_key()) return answer(TryGetResult::of_value(Value::integer(1)));
            if (key == name_key()) return answer(TryGetResult::of_value(Value::empty_string()));
            return step;
        }
        case Tag::BuiltinConstructorFunction: {
            const BuiltinConstructorFunctionRecord& r =
                heap.functions.constructors[HeapIndex<BuiltinConstructorFunctionKind>{index}];
            if (r.backing_object) return own_read(agent, r.backing_object, key, step), step;
            // These records are made with a backing object that holds "length", so arriving here
            // without one means that rule was broken.
            if (key == length_key()) panic("internal error: entered unreachable code");
            if (key == name_key()) return answer(TryGetResult::of_value(r.class_name));
            return step;
        }
        case Tag::BuiltinPromiseFinallyFunction: {
            const PromiseFinallyFunctionRecord& r =
                heap.functions.finally_functions[HeapIndex<PromiseFinallyFunctionKind>{index}];
            if (r.backing_object) return own_read(agent, r.backing_object, key, step), step;
            // thenFinally and catchFinally (kinds 0 and 1) take one argument and report 1; the
            // value thunk and the thrower (kinds 2 and 3) take none and report 0.
            if (key == length_key())
                return answer(
                    TryGetResult::of_value(Value::integer(r.kind <= kFinallyCatch ? 1 : 0)));
            if (key == name_key()) return answer(TryGetResult::of_value(Value::empty_string()));
            return step;
        }
        case Tag::PrimitiveObject: {
            // A copy, so `r.backing_object` can still be read after string_own_property whatever
            // that call does to the record vector.
            const PrimitiveObjectRecord r =
                heap.exotics.primitive_objects[HeapIndex<PrimitiveObjectKind>{index}];
            // For a String object the string's own properties come first; other keys, and the
            // other wrapped primitives, go to the backing object.
            if (r.primitive.is_string())
                if (std::optional<Value> unit = string_own_property(agent, r.primitive, key))
                    return answer(TryGetResult::of_value(*unit));
            if (r.backing_object) own_read(agent, r.backing_object, key, step);
            return step;
        }
        case Tag::RegExp: {
            const RegExpRecord r = heap.exotics.regexps[HeapIndex<RegExpKind>{index}];
            // While the record holds lastIndex it answers directly. With the unset mark the key is
            // looked up in the backing object like any other.
            if (r.last_index != kLastIndexUnset && key_has_text(agent, key, "lastIndex"))
                return answer(TryGetResult::of_value(Value::integer(r.last_index)));
            if (r.backing_object) own_read(agent, r.backing_object, key, step);
            return step;
        }
        case Tag::Module: {
            // An exception from the namespace read leaves as Break with the thrown value, which
            // finish_try_get turns into a failure. A missing export is unset and the prototype is
            // not asked. Only try_get reaches this arm, since internal_get handles modules before
            // calling read_step.
            Value thrown = Value::empty();
            std::optional<Value> value = module_namespace_try_get(agent, index, key, thrown);
            if (!thrown.is_empty()) return answer(TryGetResult{TryGetResult::Kind::Break, thrown});
            return answer(value ? TryGetResult::of_value(*value) : TryGetResult::unset());
        }
        case Tag::Error: {
            const ErrorHeapData& r = heap.errors[ErrorIndex{index}];
            if (r.backing_object) return own_read(agent, r.backing_object, key, step), step;
            // An error without a message or cause does not own that property, so the read goes on
            // to the prototype instead of answering undefined.
            if (key == message_key() && !r.message.is_empty())
                return answer(TryGetResult::of_value(r.message));
            if (key == cause_key() && !r.cause.is_empty())
                return answer(TryGetResult::of_value(r.cause));
            return step;
        }
        case Tag::Array:
            return array_step(agent, index, key);
        case Tag::Proxy:
            // No trap runs here: try_get reports the Proxy to its caller, while internal_get calls
            // proxy_get.
            step.kind = Step::Kind::Proxy;
            return step;
        case Tag::BuiltinProxyRevokerFunction:
        case Tag::EmbedderObject:
            panic("not yet implemented");
        default:
            if (is_typed_array_tag(object.tag())) return typed_array_step(agent, object, key);
            break;
    }
    if (uint32_t backing = Object::backing_object(agent, object))
        own_read(agent, backing, key, step);
    return step;
}

// The holder value as the lookup cache stores it.
Value holder_value(uint32_t ordinary) {
    return OrdinaryObject::value_of(ordinary);
}

// The ordinary storage that the ways cached for `object` read: an ordinary
// object itself, and the backing object of a function that has one (it
// then answers every key of the function); 0 for the other kinds.
uint32_t cache_storage(Agent& agent, Value object) {
    // A result of 0 turns the cache off for the object, both probing and recording. Arrays, for
    // instance, answer from records that no shape describes.
    switch (object.tag()) {
        case Tag::Object:
            return object.heap_index();
        case Tag::BoundFunction:
        case Tag::BuiltinFunction:
        case Tag::ECMAScriptFunction:
        case Tag::BuiltinConstructorFunction:
        case Tag::BuiltinPromiseResolvingFunction:
        case Tag::BuiltinPromiseFinallyFunction:
            return Object::backing_object(agent, object);
        default:
            return 0;
    }
}

// The read at a cached way of `shape_value` for `object`.
bool read_cached(Agent& agent, Value object, uint32_t shape, uint32_t first_record,
                 TryGetResult& out) {
    const LookupCaches& caches = agent.heap.lookup_caches;
    const CacheWay at = caches.find_way(first_record, shape);
    // Record numbers start at 1 so that 0 can mean a miss; hence the `- 1` when indexing.
    if (at.record == 0) return false;
    const uint16_t word = caches.records[at.record - 1].way[at.way];
    // The key was absent from the whole chain when this way was recorded, so unset is answered
    // without a walk.
    if (word & kWayAbsent) return out = TryGetResult::unset(), true;
    Value holder = object;
    if (word & kWayOnHolder) {
        // The slot belongs to an object further up the chain, not to `object`. A holder entry that
        // is no longer an ordinary object counts as a miss, and the caller walks the chain.
        holder = caches.holders[at.record - 1][at.way];
        if (holder.tag() != Tag::Object) return false;
    }
    ElementsVector v = OrdinaryObject::values_vector(agent, holder.heap_index());
    std::span<Value> values = agent.heap.elements.get(v);
    uint32_t offset = word & kWayOffsetMask;
    // An offset past the current values is also treated as a miss, so a way is not read out of
    // bounds.
    if (offset >= values.size()) return false;
    if (!values[offset].is_empty()) return out = TryGetResult::of_value(values[offset]), true;
    // A way stores only the slot's position, not its content, so the value or getter is read
    // afresh on each hit.
    std::optional<ElementDescriptor> d = agent.heap.elements.slot_descriptor(v, offset);
    if (!d || !d->is_accessor()) panic("an empty property slot without an accessor descriptor");
    out = d->has_getter() && d->getter.is_function() ? TryGetResult::getter(d->getter)
                                                     : TryGetResult::unset();
    return true;
}

}  // namespace

// Looks a property up without calling getters or Proxy traps: those come back as result kinds for
// the caller to finish, which is why the receiver goes unused. A `cache` of 0 means no lookup
// cache. The walk can still create a function's backing object through read_step.
TryGetResult Object::try_get(Agent& agent, Value object, PropertyKey key, Value, uint32_t cache) {
    // A RegExp without a backing object has no own property but lastIndex:
    // any other key is read from its prototype on, whose ways the cache
    // keeps (the methods that String.prototype looks up on a pattern).
    if (cache != 0 && object.tag() == Tag::RegExp &&
        agent.heap.exotics.regexps[HeapIndex<RegExpKind>{object.heap_index()}].backing_object ==
            0 &&
        !key_has_text(agent, key, "lastIndex")) {
        // The search now starts at the prototype, so `first`, set below, is that prototype, and a
        // hit on it is recorded as an own hit under its shape.
        const std::optional<Value> prototype = Object::internal_prototype(agent, object);
        if (!prototype) return TryGetResult::unset();
        object = *prototype;
    }
    // The first object probes the cache (a function with a backing object
    // under that object's shape); a miss is recorded once the walk has its
    // answer (an own hit, a hit on a holder, or the end of the chain).
    uint32_t shape = 0;
    if (uint32_t storage = cache != 0 ? cache_storage(agent, object) : 0; storage != 0) {
        // Masking the bit lets extensible and non-extensible objects share ways, as extensibility
        // does not affect reads. Without storage `shape` stays 0, which also stops recording
        // below, even if read_step creates a backing object during the walk.
        shape = OrdinaryObject::record(agent, storage).shape & ~kNonExtensibleBit;
        TryGetResult hit;
        if (read_cached(agent, OrdinaryObject::value_of(storage), shape, cache, hit)) return hit;
    }
    Value first = object;
    for (Value at = object;;) {
        Step step = read_step(agent, at, key);
        // The result carries the Proxy itself, perhaps found far up the chain, so the caller can
        // go on from there without repeating the walk.
        if (step.kind == Step::Kind::Proxy) return TryGetResult::proxy(at);
        if (step.kind == Step::Kind::Answer) {
            // A way is recorded only for an answer from a property slot, and only if its number
            // fits the offset bits; larger slots are found by walking each time.
            if (shape != 0 && step.holder != 0 && step.slot <= kWayOffsetMask) {
                bool own = at.same_handle(first);
                // Slot 3 on the first object is stored as plain 3 with no holder; slot 3 on a
                // prototype is stored as 3 with kWayOnHolder set, together with that prototype's
                // storage.
                agent.heap.lookup_caches.add_way(agent.heap, key, shape,
                                                 uint16_t(step.slot | (own ? 0 : kWayOnHolder)),
                                                 own ? kNoObject : holder_value(step.holder));
            }
            return step.answer;
        }
        std::optional<Value> prototype = Object::internal_prototype(agent, at);
        if (!prototype) {
            if (shape != 0)
                agent.heap.lookup_caches.add_way(agent.heap, key, shape, kWayAbsent, kNoObject);
            return TryGetResult::unset();
        }
        at = *prototype;
    }
}

// The complete read, which runs getters and traps itself. `receiver` stays the same for the whole
// walk, so a getter found on a prototype sees the original object as `this`, not the prototype.
JsResult<Value> Object::internal_get(Agent& agent, Value object, PropertyKey key, Value receiver) {
    for (Value at = object;;) {
        if (at.tag() == Tag::Module) return module_namespace_get(agent, at.heap_index(), key);
        Step step = read_step(agent, at, key);
        if (step.kind == Step::Kind::Proxy) {
            // The Proxy arm runs its trap inside a roots scope of its own.
            const ObjectOperations& ops = object_operations(agent);
            // The Proxy operations are reached through a table of function pointers, so an entry
            // that was not filled in is reported before the call.
            if (!ops.proxy_get) object_operation_missing("proxy_get");
            RootScope scope(agent);
            return ops.proxy_get(agent, at, key, receiver);
        }
        if (step.kind == Step::Kind::Answer) {
            switch (step.answer.kind) {
                case TryGetResult::Kind::Value:
                    return step.answer.value;
                case TryGetResult::Kind::Get:
                    return call(agent, step.answer.value, receiver, {});
                // What is left here is unset, such as an accessor without a getter or a typed
                // array index out of range: the read gives undefined and goes no further up.
                default:
                    return Value::undefined();
            }
        }
        std::optional<Value> prototype = Object::internal_prototype(agent, at);
        if (!prototype) return Value::undefined();
        at = *prototype;
    }
}

// Turns a try_get result into a completion, running the getter or trap that try_get only reported.
// `object` serves as the receiver, so it must be the object the lookup was made for.
JsResult<Value> finish_try_get(Agent& agent, Value object, PropertyKey key,
                               const TryGetResult& result) {
    switch (result.kind) {
        case TryGetResult::Kind::Unset:
            return Value::undefined();
        case TryGetResult::Kind::Value:
            return result.value;
        case TryGetResult::Kind::Get:
            return call(agent, result.value, object, {});
        case TryGetResult::Kind::Proxy: {
            const ObjectOperations& ops = object_operations(agent);
            if (!ops.proxy_get) object_operation_missing("proxy_get");
            // `result.value` is the Proxy where the walk stopped; the objects before it have
            // already been found not to have the key.
            return ops.proxy_get(agent, result.value, key, object);
        }
        // Break with a value is an exception to pass on; Break without one means the quick read
        // gave up, and the whole lookup is done again in full.
        case TryGetResult::Kind::Break:
            if (!result.value.is_empty()) return fail(JsError{result.value});
            return Object::internal_get(agent, object, key, object);
    }
    panic("internal error: entered unreachable code");
}

}  // namespace korva
