/*
 * Carries out the internal methods of Proxy objects, whose records (state, callability, target,
 * handler) live in the agent's heap. A method roots what it still needs, looks the trap up on the
 * handler, and passes the operation to the target when there is no trap. Otherwise it calls the
 * trap with the handler as this and tests the answer against what the target really holds, asked
 * after the trap has run, with a TypeError on a contradiction. Script may run and the collector
 * may move things in the trap lookup, the trap call and the target queries, since the target can
 * itself be a Proxy, so values are read again from their handles after such steps. Only proxy_call
 * opens a RootScope here; the two prototype methods run inside one opened by their callers in
 * prototypes.cpp.
 */
#include "korva/korva_vm/object/proxy.h"

#include <algorithm>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/define_property.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/iterator_protocol.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/property_descriptor.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/korva_vm/object/same_value.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The reference points into the heap's table; a caller that goes on to run script copies the
// record instead.
const ProxyRecord& record_of(Agent& agent, Value proxy) {
    return agent.heap.exotics.proxies[HeapIndex<ProxyKind>{proxy.heap_index()}];
}

JsError type_error(Agent& agent, std::string_view static_text) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError, static_text);
}

// The native stack test of the traps (the context count is not tested).
bool native_stack_exceeded(const Agent& agent) {
    // Without a budget, or while no native entry is counted, there is no limit to test.
    if (!agent.native_stack_budget || agent.native_stack_entries == 0) return false;
    uintptr_t here = native_stack_position();
    // The stack is taken to grow downwards, so use is base minus position, and a position above
    // the base counts as 0 instead of wrapping. With base 1000000 and position 400000, 600000
    // bytes are used, which exceeds a budget of 500000.
    uintptr_t used = agent.native_stack_base > here ? agent.native_stack_base - here : 0;
    return used > *agent.native_stack_budget;
}

// A key as a rooted handle (keys are inline values, heap strings or symbols).
ScopedValue scope_key(Agent& agent, PropertyKey key) {
    return ScopedValue::scope(agent, key.value);
}
// Counterpart of scope_key: gives the key as it stands now, so it is called again after each step
// that may collect.
PropertyKey key_of(const Agent& agent, const ScopedValue& key) {
    return PropertyKey{key.get(agent)};
}

// The part every trap shares: the stack guard, the revoked test, the
// rooted target, and the trap itself (empty: none). `handler` stays valid
// until the next call that may collect.
struct Frame {
    // Rooted, unlike the handler and the trap, because the target is asked again after the trap
    // has run.
    ScopedObject target;
    Value handler = Value::empty();
    Value trap = Value::empty();
};

// Keeps extra values rooted across the slow lookup of a trap.
struct Extra {
    // Points at the caller's own variables: open_frame writes the current values back through it,
    // so the caller must go on with these and not with earlier copies.
    Value* values = nullptr;
    size_t count = 0;
};

// Tries the lookup that runs no script first and falls back to get_method, which may run a getter
// or another Proxy's trap. Fails on exhausted native stack, on a revoked proxy, and on a trap that
// is neither callable nor undefined or null. The caller must have rooted its key before, since
// only the target and the extra values are looked after here.
JsResult<Frame> open_frame(Agent& agent, Value proxy, PropertyKey name, Extra extra = {}) {
    if (native_stack_exceeded(agent)) return fail(stack_overflow_error(agent));
    // Copied, so that nothing below depends on a reference into the proxy table while the lookup
    // runs.
    const ProxyRecord r = record_of(agent, proxy);
    if (r.state != ProxyState::Live) return fail(type_error(agent, "Proxy target is missing"));
    Frame frame;
    frame.target = ScopedObject::scope(agent, r.target);
    frame.handler = r.handler;
    TryGetResult found = Object::try_get(agent, r.handler, name, r.handler);
    switch (found.kind) {
        case TryGetResult::Kind::Unset:
            return frame;
        case TryGetResult::Kind::Value:
            // A trap that is present but undefined or null counts as no trap, the same as an unset
            // one.
            if (found.value.is_undefined() || found.value.is_null()) return frame;
            if (!is_callable_value(agent, found.value))
                return fail(type_error(agent, "not a function"));
            frame.trap = found.value;
            return frame;
        case TryGetResult::Kind::Break:
            // A break that carries a value is a thrown error and is passed on; an empty one only
            // means that the quick lookup cannot answer, so the full one below has to.
            if (!found.value.is_empty()) return fail(JsError{found.value});
            break;
        default:
            break;
    }
    // Only the slow path pays for these handles; the quick answers above return with the raw
    // values still valid.
    ScopedObject handler = ScopedObject::scope(agent, r.handler);
    std::vector<ScopedValue> kept;
    for (size_t i = 0; i < extra.count; ++i)
        kept.push_back(ScopedValue::scope(agent, extra.values[i]));
    JsResult<std::optional<Value>> method = get_method(agent, r.handler, name);
    KORVA_RETURN_IF_ERROR(method);
    frame.handler = handler.get(agent);
    // Done only on success: on an error the caller leaves at once and never reads its values
    // again.
    for (size_t i = 0; i < extra.count; ++i) extra.values[i] = kept[i].get(agent);
    if (*method) frame.trap = **method;
    return frame;
}

PropertyKey trap_name(Agent& agent, std::string_view text) {
    return PropertyKey::from_string(static_string(agent, text));
}

// Builds the message at run time because it names the key; type_error serves the fixed texts.
JsError composed_type_error(Agent& agent, std::string_view before, PropertyKey key,
                            std::string_view after) {
    std::string text(before);
    text += display_key(agent, key);
    text += after;
    return throw_exception_with_message(agent, ExceptionType::TypeError, text);
}

// An absent field counts as configurable, so only an explicit false makes the stricter checks on
// the target apply.
bool is_configurable(const PropertyDescriptor& d) {
    return !d.has_configurable || d.configurable;
}

// A trap called with the target and a key: without a trap, `fallback` of
// the target answers; with one, ToBoolean of its answer (`trapped` set).
// `answer` carries every error.
struct KeyTrap {
    // Holds a Frame only when opening succeeded; a set `trapped` implies that, so the checks after
    // a trap may use the target without testing it again.
    JsResult<Frame> frame;
    JsResult<bool> answer = false;
    // Stays false on an error too. Callers therefore test it before they read the answer's value,
    // and hand back the answer unread when it is false.
    bool trapped = false;
};

// Serves "has" and "deleteProperty", whose traps take the same two arguments. The key comes as a
// handle, because finding the trap may collect before the key is used.
KeyTrap run_key_trap(Agent& agent, Value proxy, const ScopedValue& key_root, std::string_view name,
                     JsResult<bool> (*fallback)(Agent&, Value, PropertyKey)) {
    KeyTrap run{open_frame(agent, proxy, trap_name(agent, name))};
    if (!run.frame) {
        run.answer = fail(run.frame.error());
        return run;
    }
    PropertyKey key = key_of(agent, key_root);
    Value target = run.frame->target.get(agent);
    if (run.frame->trap.is_empty()) {
        run.answer = fallback(agent, target, key);
        return run;
    }
    // Script sees keys as strings or symbols, so an Integer key 7 reaches the trap as the string
    // "7".
    Value arguments[2] = {target, key.to_value(agent)};
    JsResult<Value> result = call_value(agent, run.frame->trap, run.frame->handler, arguments);
    if (!result) {
        run.answer = fail(result.error());
        return run;
    }
    run.trapped = true;
    run.answer = to_boolean(agent, *result);
    return run;
}

}  // namespace

// Panics on a target or handler that is not an object, so script input has to be tested by the
// caller first.
Value create_proxy(Agent& agent, Value target, Value handler) {
    if (!target.is_object() || !handler.is_object())
        panic("a Proxy needs an object target and handler");
    // Decided once, here: a proxy of a proxy takes over the inner one's answer, which holds even
    // when the inner one has been revoked.
    const bool callable =
        target.is_function() || (target.tag() == Tag::Proxy && proxy_is_callable(agent, target));
    auto index =
        agent.heap.exotics.proxies.push(ProxyRecord{ProxyState::Live, callable, target, handler});
    // The record is not counted by the push, so its size is reported to the agent's allocation
    // total here.
    agent.add_allocated(kProxyRecordBytes);
    return Value::heap(Tag::Proxy, index.one_based);
}

// With a trap, the answer is checked only against a non-configurable own property of the target; a
// missing or configurable one leaves the trap free to answer anything.
JsResult<Value> proxy_get(Agent& agent, Value proxy, PropertyKey key, Value receiver) {
    ScopedValue key_root = scope_key(agent, key);
    JsResult<Frame> frame = open_frame(agent, proxy, trap_name(agent, "get"), Extra{&receiver, 1});
    KORVA_RETURN_IF_ERROR(frame);
    key = key_of(agent, key_root);
    Value target = frame->target.get(agent);
    // The receiver and not the target is passed on, so that a getter found on the target still
    // sees the object the read began on.
    if (frame->trap.is_empty()) return Object::internal_get(agent, target, key, receiver);
    Value arguments[3] = {target, key.to_value(agent), receiver};
    JsResult<Value> result = call_value(agent, frame->trap, frame->handler, arguments);
    if (!result) return result;
    // The next query can run script when the target is a Proxy, so the trap's answer is rooted
    // before it.
    ScopedValue result_root = ScopedValue::scope(agent, *result);
    JsResult<std::optional<PropertyDescriptor>> target_desc =
        Object::internal_get_own_property(agent, frame->target.get(agent), key_of(agent, key_root));
    KORVA_RETURN_IF_ERROR(target_desc);
    Value answer = result_root.get(agent);
    const std::optional<PropertyDescriptor>& d = *target_desc;
    if (!d || is_configurable(*d)) return answer;
    // A fixed, read-only value must be reported as it is: if the target holds 1 this way, a trap
    // that answers 2 is a TypeError.
    if (d->writable == 0) {
        Value expected = d->value.is_empty() ? Value::undefined() : d->value;
        if (!same_value(agent, answer, expected))
            return fail(type_error(agent, "Invalid Proxy [[Get]] method"));
    }
    // With neither accessor half present this is a data property, whose test is done above; from
    // here on it is an accessor.
    if (d->get.is_empty() && d->set.is_empty()) return answer;
    if (d->get.is_function() || answer.is_undefined()) return answer;
    return fail(type_error(agent, "Invalid Proxy [[Get]] method"));
}

// A true answer is accepted untested. A false one must not hide an own property that is
// non-configurable, nor any own property of a non-extensible target.
JsResult<bool> proxy_has_property(Agent& agent, Value proxy, PropertyKey key) {
    ScopedValue key_root = scope_key(agent, key);
    KeyTrap run = run_key_trap(agent, proxy, key_root, "has", Object::internal_has_property);
    // Covers an error, the target's own answer and a trapped true in one return; the value is read
    // only when a trap has answered.
    if (!run.trapped || *run.answer) return run.answer;
    JsResult<Frame>& frame = run.frame;
    key = key_of(agent, key_root);
    JsResult<std::optional<PropertyDescriptor>> target_desc =
        Object::internal_get_own_property(agent, frame->target.get(agent), key);
    KORVA_RETURN_IF_ERROR(target_desc);
    if (!*target_desc) return false;
    key = key_of(agent, key_root);
    if (!is_configurable(**target_desc))
        return fail(composed_type_error(agent,
                                        "proxy can't report a non-configurable own property '", key,
                                        "' as non-existent"));
    JsResult<bool> extensible = Object::internal_is_extensible(agent, frame->target.get(agent));
    if (!extensible) return extensible;
    if (!*extensible)
        return fail(type_error(agent, "proxy can't report an extensible object as non-extensible"));
    return false;
}

// Gives back the trap's descriptor, completed, and not the target's; the target's serves only to
// judge it.
JsResult<std::optional<PropertyDescriptor>> proxy_get_own_property(Agent& agent, Value proxy,
                                                                   PropertyKey key) {
    using Answer = std::optional<PropertyDescriptor>;
    ScopedValue key_root = scope_key(agent, key);
    JsResult<Frame> frame = open_frame(agent, proxy, trap_name(agent, "getOwnPropertyDescriptor"));
    KORVA_RETURN_IF_ERROR(frame);
    key = key_of(agent, key_root);
    Value target = frame->target.get(agent);
    if (frame->trap.is_empty()) return Object::internal_get_own_property(agent, target, key);
    Value arguments[2] = {target, key.to_value(agent)};
    JsResult<Value> result = call_value(agent, frame->trap, frame->handler, arguments);
    KORVA_RETURN_IF_ERROR(result);
    if (!result->is_object() && !result->is_undefined())
        return fail(
            type_error(agent, "proxy [[GetOwnProperty]] must return an object or undefined"));
    ScopedValue result_root = ScopedValue::scope(agent, *result);
    JsResult<Answer> target_desc =
        Object::internal_get_own_property(agent, frame->target.get(agent), key_of(agent, key_root));
    if (!target_desc) return target_desc;
    // "No such property" is accepted if the target lacks it too, or if it is configurable there
    // and the target is still extensible.
    if (result_root.get(agent).is_undefined()) {
        if (!*target_desc) return Answer{};
        if (!is_configurable(**target_desc))
            return fail(composed_type_error(agent,
                                            "proxy can't report a non-configurable own property '",
                                            key_of(agent, key_root), "' as non-existent."));
        JsResult<bool> extensible = Object::internal_is_extensible(agent, frame->target.get(agent));
        KORVA_RETURN_IF_ERROR(extensible);
        if (!*extensible)
            return fail(composed_type_error(agent,
                                            "proxy can't report a extensibleTarget own property '",
                                            key_of(agent, key_root), "' as non-existent."));
        return Answer{};
    }
    // Reading the trap's answer as a descriptor may run getters, and the target's descriptor holds
    // heap values, so it is kept in handles until the comparison.
    std::optional<ScopedPropertyDescriptor> kept;
    if (*target_desc) kept = ScopedPropertyDescriptor::scope(agent, **target_desc);
    JsResult<bool> extensible = Object::internal_is_extensible(agent, frame->target.get(agent));
    KORVA_RETURN_IF_ERROR(extensible);
    JsResult<PropertyDescriptor> result_desc =
        to_property_descriptor(agent, result_root.get(agent));
    KORVA_RETURN_IF_ERROR(result_desc);
    // Has to come before the checks: fields the trap left out become their defaults. An answer of
    // {value: 1} thus counts as non-configurable and is refused below if the target's property is
    // configurable.
    complete_property_descriptor(*result_desc);
    Answer current;
    if (kept) current = kept->get_descriptor(agent);
    if (!is_compatible_property_descriptor(agent, *extensible, *result_desc, current))
        return fail(type_error(agent, "valid"));
    if (!result_desc->configurable) {
        // Non-configurable is a lasting promise, so the target must already have the property in
        // that state.
        if (!current || is_configurable(*current))
            return fail(composed_type_error(agent, "proxy can't report a non-existent property '",
                                            key_of(agent, key_root), "' as non-configurable"));
        // In a descriptor `writable` is 0 for false, 1 for true and 2 for absent. A target that is
        // still writable may change its value later, so reporting it as read-only is refused.
        if (result_desc->writable == 0) {
            if (current->writable == 2) panic("assertion failed: target_desc.writable.is_some()");
            if (current->writable == 1)
                return fail(composed_type_error(agent,
                                                "proxy can't report existing writable property '",
                                                key_of(agent, key_root), "' as non-writable"));
        }
    }
    return Answer{*result_desc};
}

// The trap has no freedom here: its answer as a boolean must equal the target's, so the trap can
// only observe the question or throw.
JsResult<bool> proxy_is_extensible(Agent& agent, Value proxy) {
    JsResult<Frame> frame = open_frame(agent, proxy, trap_name(agent, "isExtensible"));
    KORVA_RETURN_IF_ERROR(frame);
    Value target = frame->target.get(agent);
    if (frame->trap.is_empty()) return Object::internal_is_extensible(agent, target);
    Value arguments[1] = {target};
    JsResult<Value> result = call_value(agent, frame->trap, frame->handler, arguments);
    KORVA_RETURN_IF_ERROR(result);
    const bool answer = to_boolean(agent, *result);
    // Asked after the trap, because the trap itself may have made the target non-extensible.
    JsResult<bool> target_answer = Object::internal_is_extensible(agent, frame->target.get(agent));
    if (!target_answer) return target_answer;
    if (answer != *target_answer)
        return fail(type_error(agent, "proxy must report same extensiblitity as target"));
    return answer;
}

// A falsy answer is returned as a plain refusal; a truthy one is accepted only if the target has
// in fact become non-extensible, which the trap must bring about itself.
JsResult<bool> proxy_prevent_extensions(Agent& agent, Value proxy) {
    JsResult<Frame> frame = open_frame(agent, proxy, trap_name(agent, "preventExtensions"));
    KORVA_RETURN_IF_ERROR(frame);
    Value target = frame->target.get(agent);
    if (frame->trap.is_empty()) return Object::internal_prevent_extensions(agent, target);
    Value arguments[1] = {target};
    JsResult<Value> result = call_value(agent, frame->trap, frame->handler, arguments);
    KORVA_RETURN_IF_ERROR(result);
    if (!to_boolean(agent, *result)) return false;
    JsResult<bool> extensible = Object::internal_is_extensible(agent, frame->target.get(agent));
    if (!extensible) return extensible;
    if (*extensible)
        return fail(type_error(agent, "proxy can't report an extensible object as non-extensible"));
    return true;
}

// A truthy answer claims that the value was stored. That claim is tested against a
// non-configurable own property of the target; a falsy answer needs no test.
JsResult<bool> proxy_set(Agent& agent, Value proxy, PropertyKey key, Value value, Value receiver) {
    ScopedValue key_root = scope_key(agent, key);
    // The value and the receiver share one array so that open_frame can refresh both; they are
    // copied back from it before use.
    Value held[2] = {value, receiver};
    JsResult<Frame> frame = open_frame(agent, proxy, trap_name(agent, "set"), Extra{held, 2});
    KORVA_RETURN_IF_ERROR(frame);
    value = held[0];
    receiver = held[1];
    key = key_of(agent, key_root);
    Value target = frame->target.get(agent);
    if (frame->trap.is_empty()) return Object::internal_set(agent, target, key, value, receiver);
    // Only the value is needed after the trap, for the comparison with the target's, so the
    // receiver gets no handle here.
    ScopedValue value_root = ScopedValue::scope(agent, value);
    Value arguments[4] = {target, key.to_value(agent), value, receiver};
    JsResult<Value> result = call_value(agent, frame->trap, frame->handler, arguments);
    KORVA_RETURN_IF_ERROR(result);
    if (!to_boolean(agent, *result)) return false;
    JsResult<std::optional<PropertyDescriptor>> target_desc =
        Object::internal_get_own_property(agent, frame->target.get(agent), key_of(agent, key_root));
    KORVA_RETURN_IF_ERROR(target_desc);
    const std::optional<PropertyDescriptor>& d = *target_desc;
    if (!d || is_configurable(*d)) return true;
    // One present half is enough to make it an accessor, even if that half is undefined.
    const bool accessor = !d->get.is_empty() || !d->set.is_empty();
    // Success on a read-only property is believable only when the value written is the one already
    // there: with 1 stored, writing 1 passes and writing 2 is a TypeError.
    if (!accessor && d->writable == 0) {
        Value current = d->value.is_empty() ? Value::undefined() : d->value;
        if (!same_value(agent, value_root.get(agent), current))
            return fail(type_error(agent, "Invalid Proxy [[Set]] method"));
    }
    // Without a setter nothing could have taken the value, so a claimed success is refused.
    if (accessor && (d->set.is_empty() || d->set.is_undefined()))
        return fail(type_error(agent, "Invalid Proxy [[Set]] method"));
    return true;
}

// Mirror image of the "has" checks: here the truthy answer is the one to test, against an own
// property that the target still has.
JsResult<bool> proxy_delete(Agent& agent, Value proxy, PropertyKey key) {
    ScopedValue key_root = scope_key(agent, key);
    KeyTrap run = run_key_trap(agent, proxy, key_root, "deleteProperty", Object::internal_delete);
    if (!run.trapped || !*run.answer) return run.answer;
    JsResult<Frame>& frame = run.frame;
    JsResult<std::optional<PropertyDescriptor>> target_desc =
        Object::internal_get_own_property(agent, frame->target.get(agent), key_of(agent, key_root));
    KORVA_RETURN_IF_ERROR(target_desc);
    // The target no longer has the property, or never had it, so the claim holds.
    if (!*target_desc) return true;
    if (!is_configurable(**target_desc))
        return fail(composed_type_error(agent, "property '", key_of(agent, key_root),
                                        "' is non-configurable and can't be deleted"));
    // Although configurable, the property is still on the target; if that can gain no new
    // properties, calling it deleted is refused.
    JsResult<bool> extensible = Object::internal_is_extensible(agent, frame->target.get(agent));
    if (!extensible) return extensible;
    if (!*extensible)
        return fail(composed_type_error(agent, "proxy can't delete property '",
                                        key_of(agent, key_root), "' on a non-extensible object"));
    return true;
}

// Null travels as an empty optional, both in the trap's converted answer and in the target's. An
// extensible target permits any object or null; a non-extensible one only its real prototype.
JsResult<std::optional<Value>> proxy_get_prototype_of(Agent& agent, Value proxy) {
    JsResult<Frame> frame = open_frame(agent, proxy, trap_name(agent, "getPrototypeOf"));
    KORVA_RETURN_IF_ERROR(frame);
    Value target = frame->target.get(agent);
    if (frame->trap.is_empty()) return internal_get_prototype_of(agent, target);
    Value arguments[1] = {target};
    JsResult<Value> result = call_value(agent, frame->trap, frame->handler, arguments);
    KORVA_RETURN_IF_ERROR(result);
    if (!result->is_null() && !result->is_object())
        return fail(type_error(agent, "Handler prototype must be an object or null"));
    std::optional<ScopedValue> kept;
    if (result->is_object()) kept = ScopedValue::scope(agent, *result);
    JsResult<bool> extensible = Object::internal_is_extensible(agent, frame->target.get(agent));
    KORVA_RETURN_IF_ERROR(extensible);
    auto answer = [&]() -> std::optional<Value> {
        if (!kept) return std::nullopt;
        return kept->get(agent);
    };
    if (*extensible) return answer();
    JsResult<std::optional<Value>> target_prototype =
        internal_get_prototype_of(agent, frame->target.get(agent));
    if (!target_prototype) return target_prototype;
    const std::optional<Value> handler_prototype = answer();
    // Two nulls are the same, a null and an object are not, and two objects are compared by
    // identity; the short circuit keeps an empty optional from being read.
    const bool same =
        handler_prototype.has_value() == target_prototype->has_value() &&
        (!handler_prototype || object_order(*handler_prototype, **target_prototype) == 0);
    if (!same)
        return fail(type_error(agent, "handlerProto and targetProto are not the same value"));
    return handler_prototype;
}

JsResult<bool> proxy_set_prototype_of(Agent& agent, Value proxy, std::optional<Value> prototype) {
    // The trap receives a real null, while the count of 0 passed below tells open_frame that there
    // is nothing to keep rooted.
    Value held[1] = {prototype ? *prototype : Value::null()};
    JsResult<Frame> frame = open_frame(agent, proxy, trap_name(agent, "setPrototypeOf"),
                                       Extra{held, prototype ? size_t(1) : size_t(0)});
    KORVA_RETURN_IF_ERROR(frame);
    // The new prototype stays rooted across the trap and the checks after it.
    ScopedValue kept = ScopedValue::scope(agent, held[0]);
    // Rebuilds the optional from the handle each time, because the `prototype` parameter may be
    // out of date once the lookup or the trap has run.
    auto new_prototype = [&]() -> std::optional<Value> {
        if (!prototype) return std::nullopt;
        return kept.get(agent);
    };
    Value target = frame->target.get(agent);
    if (frame->trap.is_empty()) return internal_set_prototype_of(agent, target, new_prototype());
    Value arguments[2] = {target, held[0]};
    JsResult<Value> result = call_value(agent, frame->trap, frame->handler, arguments);
    KORVA_RETURN_IF_ERROR(result);
    if (!to_boolean(agent, *result)) return false;
    JsResult<bool> extensible = Object::internal_is_extensible(agent, frame->target.get(agent));
    if (!extensible) return extensible;
    // A target that is still extensible could take any prototype later, so the truthy answer
    // stands without a look at its current one.
    if (*extensible) return true;
    JsResult<std::optional<Value>> target_prototype =
        internal_get_prototype_of(agent, frame->target.get(agent));
    KORVA_RETURN_IF_ERROR(target_prototype);
    const std::optional<Value> wanted = new_prototype();
    const bool same = wanted.has_value() == target_prototype->has_value() &&
                      (!wanted || object_order(*wanted, **target_prototype) == 0);
    if (!same)
        return fail(type_error(
            agent,
            "'setPrototypeOf' on proxy: trap returned truish for setting a new prototype "
            "on the non-extensible proxy target"));
    return true;
}

// Revoking does not change the answer: the two revoked states keep apart what could be called
// before, and a live proxy uses the flag set by create_proxy.
bool proxy_is_callable(Agent& agent, Value proxy) {
    const ProxyRecord& r = record_of(agent, proxy);
    if (r.state == ProxyState::RevokedCallable) return true;
    if (r.state == ProxyState::RevokedNotCallable) return false;
    return r.callable;
}

// Does the work of open_frame itself, because the argument list must also stay rooted during the
// slow lookup. Being callable is tested first, so a revoked proxy of a function gets past that
// test and fails with the missing target message.
JsResult<Value> proxy_call(Agent& agent, Value proxy, Value this_value,
                           std::span<Value> arguments) {
    if (!proxy_is_callable(agent, proxy)) return fail(type_error(agent, "not a function"));
    if (auto poll = charge_poll(agent, 1); !poll) return fail(poll.error());
    RootScope scope(agent);
    if (native_stack_exceeded(agent)) return fail(stack_overflow_error(agent));
    const ProxyRecord r = record_of(agent, proxy);
    if (r.state != ProxyState::Live) return fail(type_error(agent, "Proxy target is missing"));
    Value target = r.target;
    Value handler = r.handler;
    // The name is short enough to be an inline value and needs no handle across the lookup.
    const PropertyKey apply = PropertyKey{Value::small_string("apply")};
    Value trap = Value::empty();
    TryGetResult found = Object::try_get(agent, handler, apply, handler);
    if (found.kind == TryGetResult::Kind::Value) {
        if (!found.value.is_undefined() && !found.value.is_null()) {
            if (!is_callable_value(agent, found.value))
                return fail(type_error(agent, "not a function"));
            trap = found.value;
        }
    } else if (found.kind == TryGetResult::Kind::Break && !found.value.is_empty()) {
        return fail(JsError{found.value});
    } else if (found.kind != TryGetResult::Kind::Unset) {
        ScopedObject handler_root = ScopedObject::scope(agent, handler);
        ScopedObject target_root = ScopedObject::scope(agent, target);
        ScopedValue this_root = ScopedValue::scope(agent, this_value);
        JsResult<std::optional<Value>> method = Value::undefined();
        // The guard covers the whole span for the duration of the lookup, since a getter for
        // "apply" may run script before the arguments are passed on.
        with_rooted_arguments(agent, arguments,
                              [&] { method = get_method(agent, handler, apply); });
        KORVA_RETURN_IF_ERROR(method);
        handler = handler_root.get(agent);
        target = target_root.get(agent);
        this_value = this_root.get(agent);
        if (*method) trap = **method;
    }
    if (trap.is_empty()) return call_value(agent, target, this_value, arguments);
    // The trap takes the arguments as one array: p(1, 2) calls it with the target, the this value
    // and [1, 2].
    Value array = create_array_from_list(agent, arguments);
    Value trap_arguments[3] = {target, this_value, array};
    return call_value(agent, trap, handler, trap_arguments);
}

// Hands the trap a fresh descriptor object. After a truthy answer the descriptor as asked for, not
// whatever the trap did to that object, is compared with the target's property.
JsResult<bool> proxy_define_own_property(Agent& agent, Value proxy, PropertyKey key,
                                         const PropertyDescriptor& descriptor) {
    ScopedValue key_root = scope_key(agent, key);
    ScopedPropertyDescriptor desc_root = ScopedPropertyDescriptor::scope(agent, descriptor);
    JsResult<Frame> frame = open_frame(agent, proxy, trap_name(agent, "defineProperty"));
    KORVA_RETURN_IF_ERROR(frame);
    Value target = frame->target.get(agent);
    if (frame->trap.is_empty())
        return Object::internal_define_own_property(agent, target, key_of(agent, key_root),
                                                    desc_root.get_descriptor(agent));
    // Building the descriptor object comes between opening the frame and calling the trap, so the
    // handler gets a handle of its own, and target and key are read afterwards.
    ScopedValue handler = ScopedValue::scope(agent, frame->handler);
    Value object_prototype = agent.heap.realms[RealmIndex{current_realm(agent)}].object_prototype;
    Value descriptor_object =
        from_property_descriptor(agent, desc_root.get_descriptor(agent), object_prototype);
    Value arguments[3] = {frame->target.get(agent), key_of(agent, key_root).to_value(agent),
                          descriptor_object};
    JsResult<Value> result = call_value(agent, frame->trap, handler.get(agent), arguments);
    KORVA_RETURN_IF_ERROR(result);
    if (!to_boolean(agent, *result)) return false;
    JsResult<std::optional<PropertyDescriptor>> target_desc =
        Object::internal_get_own_property(agent, frame->target.get(agent), key_of(agent, key_root));
    KORVA_RETURN_IF_ERROR(target_desc);
    JsResult<bool> extensible = Object::internal_is_extensible(agent, frame->target.get(agent));
    if (!extensible) return extensible;
    const PropertyDescriptor d = desc_root.get_descriptor(agent);
    key = key_of(agent, key_root);
    // Only an explicit false counts: {value: 1} asks for nothing here, though defining it on an
    // empty target would give a non-configurable property.
    const bool setting_config_false = d.has_configurable && !d.configurable;
    // The trap claimed success but the target has no such property. That passes only if the target
    // could still gain it and no lasting non-configurable promise was asked for.
    if (!*target_desc) {
        if (!*extensible)
            return fail(composed_type_error(agent, "proxy can't define a new property '", key,
                                            "' on a non-extensible object"));
        if (setting_config_false)
            return fail(composed_type_error(agent, "proxy can't define a non-existent '", key,
                                            "' property as non-configurable"));
        return true;
    }
    const PropertyDescriptor& t = **target_desc;
    if (!is_compatible_property_descriptor(agent, *extensible, d, t))
        return fail(composed_type_error(
            agent, "proxy can't define an incompatible property descriptor ('", key,
            "', proxy can't report an existing non-configurable property as configurable)"));
    if (setting_config_false && is_configurable(t))
        return fail(composed_type_error(
            agent, "proxy can't define an incompatible property descriptor ('", key,
            "', proxy can't define an existing configurable property as non-configurable)"));
    // Non-configurable but writable may still become read-only on an ordinary object, so the
    // compatibility test lets it through. It is refused here, since the target stayed writable (1)
    // while the request said false (0); an absent field (2) passes.
    if (t.is_data() && !is_configurable(t) && t.writable == 1 && d.writable == 0)
        return fail(composed_type_error(
            agent, "proxy can't define an incompatible property descriptor ('", key,
            "', proxy can't define an existing non-configurable writable property as "
            "non-writable)"));
    return true;
}

namespace {

// A rooted key list that is taken back on every way out.
struct RootedKeys {
    Agent& agent;
    ScopedPropertyKeyVec list;
    // Set by take(), so that the destructor does not take the list back a second time.
    bool taken = false;
    RootedKeys(Agent& a, const std::vector<PropertyKey>& keys)
        : agent(a), list(ScopedPropertyKeyVec::from_vec(a, keys)) {}
    // A copy would take the same rooted list back twice.
    RootedKeys(const RootedKeys&) = delete;
    RootedKeys& operator=(const RootedKeys&) = delete;
    ~RootedKeys() {
        if (!taken) list.take(agent);
    }
    std::vector<PropertyKey> take() {
        taken = true;
        return list.take(agent);
    }
};

// CreateListFromArrayLike of the trap's answer, strings and symbols only,
// into `out` (rooted).
JsResult<> keys_from_array_like(Agent& agent, Value result, RootedKeys& out) {
    ScopedValue array = ScopedValue::scope(agent, result);
    JsResult<int64_t> length = length_of_array_like(agent, result);
    KORVA_RETURN_IF_ERROR(length);
    // Caps the number of elements read at 4294967295, however large a length the answer claims.
    const uint64_t len = std::min<uint64_t>(uint64_t(*length), 4294967295u);
    for (uint64_t i = 0; i < len; ++i) {
        if (auto polled = charge_poll(agent); !polled) return polled;
        // The answer may be an object with a huge length, so the heap limit is tested every 4096
        // elements, first at i = 4095 with 8 * 4095 = 32760 bytes. The minimum keeps the size from
        // wrapping in 32 bits once i reaches 536870912.
        if (i % 4096 == 4095)
            if (auto r = check_heap_limit(agent, uint32_t(std::min<uint64_t>(8 * i, UINT32_MAX)));
                !r)
                return r;
        // An element read may run a getter, which is why the array is taken from its handle each
        // time round and the keys gathered so far sit in a rooted list.
        JsResult<Value> next =
            get(agent, array.get(agent), PropertyKey{Value::integer(int64_t(i))});
        KORVA_RETURN_IF_ERROR(next);
        if (next->is_string()) {
            // Conversion matters for the later comparisons: "7" becomes the Integer key 7, the
            // form in which the target lists it. The number 7 itself is not a string and is
            // refused below.
            out.list.push(agent, key_from_string_value(agent, *next));
        } else if (next->tag() == Tag::Symbol) {
            out.list.push(agent, PropertyKey{*next});
        } else {
            return fail(type_error(agent,
                                   "proxy [[OwnPropertyKeys]] must return an array with only "
                                   "string and symbol elements"));
        }
    }
    return {};
}

}  // namespace

// Gathers the trap's keys, refuses duplicates, then sorts the target's keys into configurable and
// non-configurable ones and checks that the trap left out none that it must report. The result
// keeps the trap's order.
JsResult<std::vector<PropertyKey>> proxy_own_property_keys(Agent& agent, Value proxy) {
    JsResult<Frame> frame = open_frame(agent, proxy, trap_name(agent, "ownKeys"));
    KORVA_RETURN_IF_ERROR(frame);
    if (frame->trap.is_empty()) return own_property_keys(agent, frame->target.get(agent));
    Value arguments[1] = {frame->target.get(agent)};
    JsResult<Value> result = call_value(agent, frame->trap, frame->handler, arguments);
    KORVA_RETURN_IF_ERROR(result);
    if (!result->is_object()) return fail(type_error(agent, "Not an object"));
    RootedKeys trap_keys(agent, {});
    if (auto r = keys_from_array_like(agent, *result, trap_keys); !r) return fail(r.error());
    {
        // The plain copy and the set live only in this block, so neither is in use when the target
        // is queried below.
        std::vector<PropertyKey> keys = trap_keys.list.to_vec(agent);
        PropertyKeySet seen(uint32_t(keys.size()));
        for (PropertyKey k : keys) {
            if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
            if (!seen.insert(agent, k))
                return fail(composed_type_error(agent,
                                                "proxy [[OwnPropertyKeys]] can't report property '",
                                                k, "' more than once"));
        }
    }
    JsResult<bool> extensible = Object::internal_is_extensible(agent, frame->target.get(agent));
    KORVA_RETURN_IF_ERROR(extensible);
    JsResult<std::vector<PropertyKey>> target_keys =
        own_property_keys(agent, frame->target.get(agent));
    if (!target_keys) return target_keys;
    // Describing each key may run a trap if the target is a Proxy, so the target's keys are walked
    // through a rooted list and not through the plain vector.
    RootedKeys target_list(agent, *target_keys);
    RootedKeys configurable(agent, {});
    RootedKeys nonconfigurable(agent, {});
    for (size_t i = 0, n = target_list.list.len(agent); i < n; ++i) {
        PropertyKey k = target_list.list.get(agent, i);
        JsResult<std::optional<PropertyDescriptor>> d =
            Object::internal_get_own_property(agent, frame->target.get(agent), k);
        KORVA_RETURN_IF_ERROR(d);
        // Read again, since the query just made may have collected.
        k = target_list.list.get(agent, i);
        // A key that has vanished since it was listed goes with the configurable ones.
        if (*d && !is_configurable(**d))
            nonconfigurable.list.push(agent, k);
        else
            configurable.list.push(agent, k);
    }
    std::vector<PropertyKey> answer = trap_keys.list.to_vec(agent);
    // An extensible target without fixed properties allows the trap any list free of duplicates.
    if (*extensible && nonconfigurable.list.is_empty(agent)) return answer;
    // No script runs from here on: the sets and plain lists stay valid.
    std::vector<PropertyKey> fixed = nonconfigurable.take();
    // The two lists are taken back in the reverse order of their creation, as their destructors
    // would do it.
    std::vector<PropertyKey> others = configurable.take();
    // Starts as the trap's whole answer; each target key found is struck out, and what remains are
    // keys the target does not have.
    PropertyKeySet unchecked(uint32_t(answer.size()));
    for (PropertyKey k : answer) unchecked.insert(agent, k);
    for (PropertyKey k : fixed)
        if (!unchecked.remove(agent, k))
            return fail(composed_type_error(agent, "proxy can't skip a non-configurable property '",
                                            k, "'"));
    // An extensible target may hide configurable keys and show extra ones, so only the fixed keys
    // had to be there.
    if (*extensible) return answer;
    // A non-extensible target needs an exact match in any order. With target keys a and b, an
    // answer of [b, a] passes, [a] fails here for the missing b, and [a, b, c] fails below because
    // c is left over.
    for (PropertyKey k : others)
        if (!unchecked.remove(agent, k))
            return fail(composed_type_error(agent, "proxy can't report an existing own property '",
                                            k, "' as non-existent on a non-extensible object"));
    if (!unchecked.empty())
        return fail(
            type_error(agent, "trap returned extra keys but proxy target is non-extensible"));
    return answer;
}

}  // namespace korva
