/*
 * Answers whether a value is an instance of a target, with a TypeError for a target that cannot be
 * asked. instanceof_operator prefers the target's own HasInstance method and falls back to
 * ordinary_has_instance, which hands a bound function's target back to the operator and otherwise
 * reads the constructor's "prototype" for prototype_chain_contains to look for. Lookups and calls
 * on the way can run script, so values needed after them are kept in a RootScope and read back
 * from there.
 */
#include "korva/korva_vm/object/instance_of.h"

#include <optional>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The callables of these operations: the function kinds but the promise
// finally functions, as Call on any value has them, and a Proxy whose
// target is callable.
bool is_callable(Agent& agent, Value v) {
    if (v.tag() == Tag::Proxy) return proxy_is_callable(agent, v);
    return v.is_function() && v.tag() != Tag::BuiltinPromiseFinallyFunction;
}

JsError type_error(Agent& agent, Value message) {
    ErrorHeapData record;
    record.kind = ExceptionType::TypeError;
    record.message = message;
    return JsError{create_error(agent, record)};
}

JsError invalid_target(Agent& agent, Value target, std::string_view ending) {
    Value text = value_text_for_message(agent, target);
    Value message =
        String::concat(agent, String::from_str(agent, "Invalid instanceof target "), text);
    return type_error(agent, String::concat(agent, message, String::from_str(agent, ending)));
}

}  // namespace

JsResult<bool> instanceof_operator(Agent& agent, Value value, Value target) {
    if (!target.is_object()) return fail(invalid_target(agent, target, "."));
    RootScope scope(agent);
    ScopedValue value_root = ScopedValue::scope(agent, value);
    ScopedValue target_root = ScopedValue::scope(agent, target);
    // The lookup can run a getter or a Proxy trap, so both values are taken back from their roots
    // before further use.
    KORVA_TRY(method, get_method(agent, target, well_known_key(WellKnownSymbol::HasInstance)));
    value = value_root.get(agent);
    target = target_root.get(agent);
    if (*method) {
        Value argument = value;
        KORVA_TRY(answer, call(agent, **method, target, std::span<Value>(&argument, 1)));
        return to_boolean(agent, *answer);
    }
    // A plain object as target, as in `1 instanceof {}`, finds no HasInstance method and ends here
    // with the TypeError.
    if (!is_callable(agent, target))
        return fail(invalid_target(agent, target, " is not a function."));
    return ordinary_has_instance(agent, target, value);
}

JsResult<bool> ordinary_has_instance(Agent& agent, Value constructor, Value value) {
    if (constructor.tag() == Tag::BoundFunction) {
        Value target =
            agent.heap.functions.bound[HeapIndex<BoundFunctionKind>{constructor.heap_index()}]
                .target;
        // Going back to the operator lets the bound target's own HasInstance decide; nested bound
        // functions unwind one layer per round.
        return instanceof_operator(agent, value, target);
    }
    if (!is_callable(agent, constructor)) return false;
    // A primitive is answered before "prototype" is read, so a non-object "prototype" throws only
    // for object values.
    if (!value.is_object()) return false;
    RootScope scope(agent);
    ScopedValue value_root = ScopedValue::scope(agent, value);
    const PropertyKey key = prototype_key(agent);
    // Only a plain value is taken from the quick read; a getter, a Proxy or an absent property
    // goes through the full get, which may run script.
    TryGetResult quick = Object::try_get(agent, constructor, key, constructor,
                                         agent.heap.lookup_caches.cache_for_key(agent, key));
    KORVA_TRY(prototype, quick.kind == TryGetResult::Kind::Value ? JsResult<Value>(quick.value)
                                                                 : get(agent, constructor, key));
    if (!prototype->is_object())
        return fail(throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                                        "Non-object prototype found"));
    return prototype_chain_contains(agent, value_root.get(agent), *prototype);
}

JsResult<bool> prototype_chain_contains(Agent& agent, Value object, Value prototype) {
    RootScope scope(agent);
    ScopedValue prototype_root = ScopedValue::scope(agent, prototype);
    ScopedValue object_root = ScopedValue::scope(agent, object);
    for (;;) {
        // Proxy traps can make a chain that has no end, so each step is charged and the poll can
        // stop the walk.
        if (auto poll = charge_poll_unit(agent); !poll) return fail(poll.error());
        // The parent is fetched before the comparison, so an object is not on its own chain: with
        // Object.prototype as both arguments, the first parent is null and the answer is false.
        KORVA_TRY(next, internal_get_prototype_of(agent, object_root.get(agent)));
        if (!*next) return false;
        if ((*next)->same_handle(prototype_root.get(agent))) return true;
        object_root.replace(agent, **next);
    }
}

}  // namespace korva
