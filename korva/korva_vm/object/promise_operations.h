#pragma once
// PromiseResolve and the [[Call]] of the functions Promise.prototype.finally
// makes (the records, settlement and jobs are builtins/promise_jobs.h's).
#include <cstdint>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// PromiseResolve(%Promise%, x): x itself when it is a promise whose
// "constructor" is the running realm's %Promise%, else a new promise
// resolved with x.
JsResult<Value> promise_resolve(Agent& agent, Value x);

// [[Call]] of a promise finally function: a value thunk answers its value,
// a thrower throws its reason; thenFinally and catchFinally call onFinally,
// then chain a thunk or thrower of their argument on its result.
JsResult<Value> promise_finally_function_call(Agent& agent, uint32_t function, Value this_value,
                                              std::span<Value> arguments);

}  // namespace korva
