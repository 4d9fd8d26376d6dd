/*
 * Runs the steps of iterating a script value: getting an iterator from a method, advancing it and
 * closing it after a normal or failed end. It also tells whether arrays still iterate through the
 * realm's own intrinsics. Functions that need a value after script may have run open a RootScope,
 * keep the value in a ScopedValue and read it back afterwards. The intact and may-have-return
 * checks run no script: they use Object::try_get or read a property slot directly, and treat what
 * they cannot settle as the cautious answer.
 */
#include "korva/korva_vm/object/iterator_protocol.h"

#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/realm/realm_record.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

JsError type_error(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, text);
}

PropertyKey return_key(Agent& agent) {
    return PropertyKey::from_string(String::from_str(agent, "return"));
}

// GetMethod(iterator, "return") and its call with no arguments; nothing
// when there is no method.
JsResult<std::optional<Value>> call_return(Agent& agent, Value iterator) {
    RootScope scope(agent);
    ScopedValue root = ScopedValue::scope(agent, iterator);
    JsResult<std::optional<Value>> method = get_method(agent, iterator, return_key(agent));
    KORVA_RETURN_IF_ERROR(method);
    // An empty optional means that there was no method, which callers must tell apart from a
    // method that returned undefined.
    if (!*method) return std::optional<Value>{};
    // The lookup may have run a getter and collected garbage, so the iterator is taken from its
    // root and not from the parameter.
    JsResult<Value> r = call(agent, **method, root.get(agent), {});
    KORVA_RETURN_IF_ERROR(r);
    return std::optional<Value>{*r};
}

PropertyKey small_key(std::string_view text) {
    return PropertyKey::from_string(Value::small_string(text));
}

// "return" looked up without script: absent, a value, or unknown (a getter
// or a Proxy on the way). A thrown value cannot come from a read that runs
// no script.
enum class ReturnLookup : uint8_t { Absent, Found, Unknown };

ReturnLookup look_up_return(Agent& agent, Value iterator, Value& found) {
    TryGetResult r = Object::try_get(agent, iterator, small_key("return"), iterator);
    switch (r.kind) {
        case TryGetResult::Kind::Unset:
            return ReturnLookup::Absent;
        case TryGetResult::Kind::Value:
            // As in GetMethod, undefined and null count as no method. Other values count as found
            // without a check that they can be called.
            if (r.value.is_undefined_or_null()) return ReturnLookup::Absent;
            found = r.value;
            return ReturnLookup::Found;
        case TryGetResult::Kind::Break:
            if (!r.value.is_empty()) panic("internal error: entered unreachable code");
            return ReturnLookup::Unknown;
        default:
            return ReturnLookup::Unknown;
    }
}

RealmRecord& current_realm_record(Agent& agent) {
    return realm_record(agent, current_realm(agent));
}

}  // namespace

JsResult<Value> iterator_next(Agent& agent, Value iterator, Value next_method,
                              std::optional<Value> argument) {
    Value arg = argument ? *argument : Value::undefined();
    // No argument and an explicit undefined differ for the callee: the first passes an empty list,
    // the second a list of one.
    JsResult<Value> r = call_value(agent, next_method, iterator,
                                   argument ? std::span<Value>(&arg, 1) : std::span<Value>());
    if (!r) return r;
    if (!r->is_object()) return fail(type_error(agent, "The iterator result was not an object"));
    return r;
}

// Closes after a normal end. An error from "return", or a result that is not an object, replaces
// the completion; without a method the completion comes back unchanged.
JsResult<Value> iterator_close_with_value(Agent& agent, Value iterator, Value completion) {
    RootScope scope(agent);
    ScopedValue kept = ScopedValue::scope(agent, completion);
    JsResult<std::optional<Value>> r = call_return(agent, iterator);
    KORVA_RETURN_IF_ERROR(r);
    if (*r && !(*r)->is_object())
        return fail(type_error(agent, "Invalid iterator 'return' method return value"));
    return kept.get(agent);
}

// Closes after a failure, where the first error wins: whatever "return" gives or throws is
// dropped, so its result is not checked for being an object.
JsError iterator_close_with_error(Agent& agent, Value iterator, JsError error) {
    RootScope scope(agent);
    ScopedValue kept = ScopedValue::scope(agent, error.value);
    (void)call_return(agent, iterator);
    return JsError{kept.get(agent)};
}

bool is_callable_value(Agent& agent, Value value) {
    if (value.is_function()) return true;
    // Callable and plain proxies share one tag, so the Proxy itself has to be asked.
    return value.tag() == Tag::Proxy && proxy_is_callable(agent, value);
}

JsResult<IteratorAndNext> get_iterator_from_method(Agent& agent, Value value, Value method) {
    RootScope scope(agent);
    JsResult<Value> iterator = call_value(agent, method, value, {});
    KORVA_RETURN_IF_ERROR(iterator);
    if (!iterator->is_object()) return fail(type_error(agent, "Iterator is not an object"));
    ScopedValue root = ScopedValue::scope(agent, *iterator);
    JsResult<Value> next = get(agent, *iterator, small_key("next"));
    KORVA_RETURN_IF_ERROR(next);
    IteratorAndNext out;
    out.iterator = root.get(agent);
    // A "next" that cannot be called is not an error here: next_method keeps its default, and the
    // caller has to deal with that before stepping.
    if (is_callable_value(agent, *next)) out.next_method = *next;
    return out;
}

// Unlike call_return, this can hand a value to the method, and it returns the result unchecked;
// verify_return_result is the separate check for that.
JsResult<std::optional<Value>> call_return_method(Agent& agent, Value iterator,
                                                  std::optional<Value> value) {
    RootScope scope(agent);
    ScopedValue kept = ScopedValue::scope(agent, value.value_or(Value::undefined()));
    ScopedValue iterator_root = ScopedValue::scope(agent, iterator);
    JsResult<std::optional<Value>> method = get_method(agent, iterator, small_key("return"));
    KORVA_RETURN_IF_ERROR(method);
    if (!*method) return std::optional<Value>{};
    Value argument = kept.get(agent);
    JsResult<Value> result =
        call_value(agent, **method, iterator_root.get(agent),
                   value ? std::span<Value>(&argument, 1) : std::span<Value>());
    KORVA_RETURN_IF_ERROR(result);
    return std::optional<Value>{*result};
}

JsResult<> verify_return_result(Agent& agent, Value value) {
    if (value.is_object()) return {};
    return fail(throw_exception_with_message(agent, ExceptionType::TypeError,
                                             "iterator.return() returned a non-object value"));
}

// Only false is certain. A getter or a Proxy on the chain makes the lookup unknown, which answers
// true.
bool iterator_may_have_return(Agent& agent, Value iterator) {
    if (!iterator.is_object()) return false;
    Value found = Value::undefined();
    return look_up_return(agent, iterator, found) != ReturnLookup::Absent;
}

bool is_array_iterator_next_intact(Agent& agent) {
    RealmRecord& realm = current_realm_record(agent);
    Value prototype = default_prototype(realm, ProtoIntrinsic::ArrayIterator);
    Value next = realm_intrinsic(realm, RealmIntrinsic::ArrayIteratorNext);
    // The slot reads below use the heap index as an ordinary object's, so any other kind of
    // prototype must stop here.
    if (prototype.tag() != Tag::Object || next.is_empty()) return false;
    // The slot of "next" in the shape's keys; an accessor's slot holds no
    // value.
    static const PropertyKey next_key = small_key("next");
    const std::optional<uint32_t> slot =
        OrdinaryObject::find_property(agent, prototype.heap_index(), next_key);
    if (!slot) return false;
    const std::span<Value> values =
        agent.heap.elements.get(OrdinaryObject::values_vector(agent, prototype.heap_index()));
    // Compares identity, not history: a "next" that was replaced and then put back passes, while
    // an accessor fails because its slot holds no value.
    return *slot < values.size() && values[*slot].same_handle(next);
}

bool is_array_iteration_intact(Agent& agent, Value array) {
    if (array.tag() != Tag::Array) return false;
    // The expected function is the running realm's, while the prototype below is the home realm's.
    // An array that inherits another realm's values function therefore does not count as intact.
    Value values =
        realm_intrinsic(current_realm_record(agent), RealmIntrinsic::ArrayPrototypeValues);
    if (values.is_empty()) return false;
    // An array without a backing object has no own named properties and
    // the home realm's %Array.prototype% as its prototype; the named
    // properties of that one, and its prototype, are its backing object's,
    // an ordinary object read through the key's lookup cache.
    const PropertyKey key = well_known_key(WellKnownSymbol::Iterator);
    const Value prototype =
        default_prototype(agent.heap.realms[RealmIndex{kHomeRealm}], ProtoIntrinsic::Array);
    const uint32_t holder =
        Object::backing_object(agent, array) == 0 && prototype.tag() == Tag::Array
            ? Object::backing_object(agent, prototype)
            : 0;
    TryGetResult r = holder != 0
                         ? Object::try_get(agent, OrdinaryObject::value_of(holder), key, array,
                                           agent.heap.lookup_caches.cache_for_key(agent, key))
                         : Object::try_get(agent, array, key, array);
    // A getter or a Proxy fails as well, since learning its answer would need script.
    if (r.kind != TryGetResult::Kind::Value || !r.value.same_handle(values)) return false;
    return is_array_iterator_next_intact(agent);
}

// Judges a method the caller has already looked up, so the array's iterator property is not read
// again. On success the target is the array itself.
std::optional<Value> array_values_method_target(Agent& agent, Value value, Value method) {
    if (value.tag() != Tag::Array) return std::nullopt;
    Value values =
        realm_intrinsic(current_realm_record(agent), RealmIntrinsic::ArrayPrototypeValues);
    if (values.is_empty() || !method.same_handle(values) || !is_array_iterator_next_intact(agent))
        return std::nullopt;
    return value;
}

bool array_iterator_prototype_has_return(Agent& agent) {
    Value prototype = default_prototype(current_realm_record(agent), ProtoIntrinsic::ArrayIterator);
    if (!prototype.is_object()) return false;
    // The lookup walks the whole chain, so a "return" added to an object further up counts too.
    return iterator_may_have_return(agent, prototype);
}

}  // namespace korva
