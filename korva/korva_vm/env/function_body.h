#pragma once
// Running the body of a script function once its context is pushed
// (OrdinaryCallEvaluateBody), the entry that runs one Executable with an
// argument list, and the conversion of a run's result into a completion.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/promise_records.h"
#include "korva/korva_vm/interpreter/execution_result.h"

namespace korva {

// Called with the callee's context on top of the stack: a plain body's
// completion, a new generator or async generator object, or the promise of
// an async function.
JsResult<Value> evaluate_body(Agent& agent, uint32_t function, std::span<Value> arguments);

struct ArgumentsList {
    // Runs the Executable held in scoped-roots slot `executable_slot` with
    // the arguments (absent: none). Register parameters take the arguments
    // straight into the machine's value stack; otherwise they are kept as a
    // list in `scoped_collections` while the run lasts, and copied back into
    // `arguments` afterwards so that the caller holds the current handles.
    static ExecutionResult with_scoped(Agent& agent, uint32_t executable_slot,
                                       std::optional<std::span<Value>> arguments);
};

// The spare argument vectors: an empty vector from the pool (or a new one),
// and the hand-back of a finished list (kept when it holds 1 to 64 values'
// room and the pool has fewer than 16, else freed).
inline constexpr uint32_t kArgumentPoolSize = 16;
inline constexpr uint32_t kArgumentPoolCapacity = 64;
std::vector<Value> take_argument_vector(Agent& agent);
void give_back_argument_vector(Agent& agent, std::vector<Value>&& list);

// Return → the value, throw → the thrown value; await or yield stop the
// process ("Unexpected yield or await").
JsResult<Value> into_js_result(ExecutionResult result);

// Appends an await reaction (132 bytes counted) and answers its index.
uint32_t create_await_reaction(Agent& agent, AwaitReactionRecord record);

// Settles an async function's promise by the outcome of a run of its body:
// a return resolves it, a throw rejects it, an await of a promise suspends
// the body in an await reaction (a new one when `reaction` is 0, else the
// given one, which takes the new state and the running context) registered
// on that promise for both outcomes. The caller pops the context afterwards.
void settle_async_run(Agent& agent, Value function, uint32_t promise, ExecutionResult result,
                      uint32_t reaction);

// The body kinds of a script function record.
enum class BodyGroup : uint8_t { Plain, Generator, Async, AsyncGenerator };
BodyGroup body_group(uint8_t body_kind);

}  // namespace korva
