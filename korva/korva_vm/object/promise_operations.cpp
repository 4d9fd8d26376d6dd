/*
 * Turns values into promises and runs the functions that a promise's finally step hands out. Value
 * thunks and throwers answer at once; the other two kinds call the handler, pass its result
 * through `promise_resolve` and then invoke "then" on that promise with a new thunk or thrower.
 * Handles needed after a call that can run script are kept in scoped roots and read back from
 * there.
 */
#include "korva/korva_vm/object/promise_operations.h"

#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

JsResult<Value> promise_resolve(Agent& agent, Value x) {
    if (x.tag() == Tag::Promise) {
        // Reading "constructor" can run a getter and with it a collection, so `x` is rooted before
        // and fetched again after.
        ScopedValue x_root = ScopedValue::scope(agent, x);
        JsResult<Value> constructor =
            get(agent, x, PropertyKey{static_string(agent, "constructor")});
        if (!constructor) return constructor;
        x = x_root.get(agent);
        const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
        if (constructor->same_handle(realm.constructors[uint8_t(ProtoIntrinsic::Promise)]))
            return x;
    }
    uint32_t p = Promise::create(agent);
    ScopedPromise p_root = ScopedPromise::scope(agent, Promise::value_of(p));
    promise_resolve_function(agent, p, true, x);
    return p_root.get(agent);
}

JsResult<Value> promise_finally_function_call(Agent& agent, uint32_t function, Value,
                                              std::span<Value> arguments) {
    // Copied, not referenced: the handler may create more finally functions and so move the
    // records, and `r.kind` is still needed afterwards.
    const PromiseFinallyFunctionRecord r =
        agent.heap.functions.finally_functions[HeapIndex<PromiseFinallyFunctionKind>{function}];
    if (r.kind == kFinallyValueThunk) return r.first;
    if (r.kind == kFinallyThrower) return fail(JsError{r.first});
    ScopedValue v =
        ScopedValue::scope(agent, arguments.empty() ? Value::undefined() : arguments[0]);
    ScopedValue constructor = ScopedValue::scope(agent, r.second);
    JsResult<Value> result = call(agent, r.first, Value::undefined(), {});
    if (!result) return result;
    constructor.take(agent);
    JsResult<Value> p = promise_resolve(agent, *result);
    if (!p) return p;
    ScopedValue p_root = ScopedValue::scope(agent, *p);
    // The handler's own result is waited for but dropped. If a promise fulfilled with 5 has a
    // handler that returns 9, the thunk still yields 5; after a rejection the thrower passes on
    // the old reason.
    const uint32_t kind = r.kind == kFinallyThen ? kFinallyValueThunk : kFinallyThrower;
    Value follow =
        create_promise_finally_function(agent, {kind, v.get(agent), Value::undefined(), 0});
    Value then_arguments[1] = {follow};
    return invoke(agent, p_root.get(agent), PropertyKey{Value::small_string("then")},
                  then_arguments);
}

}  // namespace korva
