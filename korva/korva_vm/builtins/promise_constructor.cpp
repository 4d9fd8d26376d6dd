// The Promise constructor, resolve, reject, try and withResolvers, and
// %Promise.prototype% then, catch and finally.
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/promise_builtins.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_await.h"
#include "korva/korva_vm/object/data_properties.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/promise_operations.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

// The comparison is by identity against the running realm, so a Promise constructor that belongs
// to another realm is refused like a subclass.
bool is_intrinsic_promise(Agent& agent, Value constructor) {
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    return constructor.same_handle(realm.constructors[uint8_t(ProtoIntrinsic::Promise)]);
}

JsError promise_subclassing_error(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::Error,
                                               messages::kPromiseSubclassingNotSupported);
}

JsResult<> check_promise_this(Agent& agent, Value this_value) {
    // The constructor test comes first, so that calling a static with undefined or a plain object
    // as this gives the TypeError, and only real constructors get the subclassing error.
    if (!is_constructor(agent, this_value))
        return fail(type_error(agent, messages::kExpectedThisValueConstructor));
    if (!is_intrinsic_promise(agent, this_value)) return fail(promise_subclassing_error(agent));
    return {};
}

JsResult<Value> promise_constructor(Agent& agent, Value, std::span<Value> arguments,
                                    Value new_target) {
    // A call without new arrives with an empty or undefined new target. The order of the three
    // checks decides which error is thrown when several apply: missing new, then the executor,
    // then subclassing.
    if (new_target.is_empty() || new_target.is_undefined())
        return fail(type_error(agent, messages::kPromiseConstructorRequiresNew));
    const Value executor = argument(arguments, 0);
    if (!executor.is_function()) return fail(type_error(agent, messages::kNotCallableValue));
    if (!is_intrinsic_promise(agent, new_target)) return fail(promise_subclassing_error(agent));
    RootScope scope(agent);
    // The executor, the promise and the reject function are rooted because they are needed after
    // an allocation or after the executor has run. The resolve function is needed only as an
    // argument of the call.
    const ScopedValue executor_root = ScopedValue::scope(agent, executor);
    const uint32_t promise = Promise::create(agent);
    const ScopedPromise promise_root = ScopedPromise::scope(agent, Promise::value_of(promise));
    const ResolvingFunctions pair = create_resolving_functions(agent, promise, true);
    const ScopedFunction reject_root = ScopedFunction::scope(agent, pair.reject);
    Value pair_arguments[2] = {pair.resolve, pair.reject};
    // The executor runs synchronously, before the constructor returns, and its return value is
    // ignored.
    JsResult<Value> ran = call(agent, executor_root.get(agent), Value::undefined(), pair_arguments);
    if (!ran) {
        // The reject function does nothing once either of the pair ran.
        Value reason[1] = {ran.error().value};
        // A throw therefore counts only if nothing was decided before it. An executor that calls
        // resolve(1) and then throws 2 leaves the promise fulfilled with 1, and the 2 is dropped.
        JsResult<Value> rejected = call(agent, reject_root.get(agent), Value::undefined(), reason);
        KORVA_RETURN_IF_ERROR(rejected);
    }
    return promise_root.get(agent);
}

JsResult<Value> promise_resolve_static(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    if (auto checked = check_promise_this(agent, this_value); !checked)
        return fail(checked.error());
    return promise_resolve(agent, argument(arguments, 0));
}

JsResult<Value> promise_reject_static(Agent& agent, Value this_value, std::span<Value> arguments,
                                      Value) {
    if (auto checked = check_promise_this(agent, this_value); !checked)
        return fail(checked.error());
    return create_rejected_promise(agent, argument(arguments, 0));
}

JsResult<Value> promise_try(Agent& agent, Value this_value, std::span<Value> arguments, Value) {
    if (auto checked = check_promise_this(agent, this_value); !checked)
        return fail(checked.error());
    const Value callback = argument(arguments, 0);
    // subspan(1) on an empty span is undefined behaviour, so the empty list is passed as it is.
    // For Promise.try(f, 1, 2) the callback receives 1 and 2.
    const std::span<Value> rest = arguments.empty() ? arguments : arguments.subspan(1);
    // The callback runs at once, not in a job. An error from the call becomes a rejected promise,
    // so past the check of this the caller sees no throw.
    JsResult<Value> status = call_value(agent, callback, Value::undefined(), rest);
    if (!status) return create_rejected_promise(agent, status.error().value);
    return promise_resolve(agent, *status);
}

JsResult<Value> promise_with_resolvers(Agent& agent, Value this_value, std::span<Value>, Value) {
    if (auto checked = check_promise_this(agent, this_value); !checked)
        return fail(checked.error());
    RootScope scope(agent);
    const uint32_t promise = Promise::create(agent);
    // The promise and both functions are rooted, because nothing else is sure to hold all three
    // while the result object is allocated and filled.
    const ScopedPromise promise_root = ScopedPromise::scope(agent, Promise::value_of(promise));
    const ResolvingFunctions pair = create_resolving_functions(agent, promise, true);
    const ScopedFunction resolve_root = ScopedFunction::scope(agent, pair.resolve);
    const ScopedFunction reject_root = ScopedFunction::scope(agent, pair.reject);
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    const ScopedValue result = ScopedValue::scope(
        agent, OrdinaryObject::value_of(create_empty_object(agent, realm.object_prototype)));
    // The order of the entries is the order in which script sees the keys.
    const std::pair<std::string_view, Value> entries[3] = {{"promise", promise_root.get(agent)},
                                                           {"resolve", resolve_root.get(agent)},
                                                           {"reject", reject_root.get(agent)}};
    for (const auto& [name, value] : entries) {
        JsResult<> defined = ordinary_create_data_property(agent, result.get(agent),
                                                           intrinsic_key(agent, name), value);
        // The object is new and ordinary, so a refusal can only be an engine error and is not
        // reported to script.
        if (!defined) panic("a withResolvers result refused its own property");
    }
    return result.get(agent);
}

namespace {

// Anything that is not callable becomes an empty handler, for which run_handler passes the outcome
// on. With then(null, f), a fulfilment with 3 fulfils the derived promise with 3.
PromiseReactionHandler handler_of(Value callback) {
    if (callback.is_function()) return PromiseReactionHandler::of_function(callback);
    return PromiseReactionHandler{kHandlerEmpty, Value::empty(), 0};
}

// "then" is looked up on the receiver, so catch and finally honour a "then" that script has
// overridden and do not attach reactions themselves.
JsResult<Value> invoke_then(Agent& agent, Value receiver, Value first, Value second) {
    Value then_arguments[2] = {first, second};
    return invoke(agent, receiver, PropertyKey{Value::small_string("then")}, then_arguments);
}

}  // namespace

JsResult<Value> promise_prototype_then(Agent& agent, Value this_value, std::span<Value> arguments,
                                       Value) {
    if (this_value.tag() != Tag::Promise) return fail(type_error(agent, messages::kThisNotPromise));
    // The derived promise is always a plain one of the running realm: the receiver's "constructor"
    // is not read. It becomes the capability that both reactions settle.
    const uint32_t derived = Promise::create(agent);
    perform_promise_then(agent, this_value.heap_index(), handler_of(argument(arguments, 0)),
                         handler_of(argument(arguments, 1)),
                         PromiseCapabilityRecord{derived, true, current_realm(agent)});
    return Promise::value_of(derived);
}

JsResult<Value> promise_prototype_catch(Agent& agent, Value this_value, std::span<Value> arguments,
                                        Value) {
    // There is no check of the receiver here, so what happens with one that is not a promise
    // depends on the "then" it has.
    return invoke_then(agent, this_value, Value::undefined(), argument(arguments, 0));
}

JsResult<Value> promise_prototype_finally(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value) {
    // Any object will do, not only a promise, since all the work goes through the receiver's own
    // "then".
    if (!this_value.is_object()) return fail(type_error(agent, messages::kThisNotObject2));
    RootScope scope(agent);
    const ScopedValue promise = ScopedValue::scope(agent, this_value);
    const ScopedValue on_finally = ScopedValue::scope(agent, argument(arguments, 0));
    // The species lookup can run script and throw, and it comes before the callback is examined,
    // so its error appears even if the callback is not callable.
    JsResult<Value> constructor = species_constructor(agent, this_value, ProtoIntrinsic::Promise);
    if (!constructor) return constructor;
    // A value that is not callable goes unchanged into both places, where the built-in "then"
    // treats it as an absent handler and lets the outcome through.
    if (!on_finally.get(agent).is_function())
        return invoke_then(agent, promise.get(agent), on_finally.get(agent), on_finally.get(agent));
    const ScopedValue constructor_root = ScopedValue::scope(agent, *constructor);
    // Both functions carry the callback and the constructor, and the kind separates the fulfilment
    // side from the rejection side. The first is rooted because making the second allocates.
    const ScopedValue then_finally = ScopedValue::scope(
        agent, create_promise_finally_function(
                   agent, {kFinallyThen, on_finally.get(agent), constructor_root.get(agent), 0}));
    const Value catch_finally = create_promise_finally_function(
        agent, {kFinallyCatch, on_finally.get(agent), constructor_root.get(agent), 0});
    return invoke_then(agent, promise.get(agent), then_finally.get(agent), catch_finally);
}

}  // namespace korva
