#pragma once
// Generators: resuming a suspended frame with a value, a thrown value or a
// return, the generator object's resumption (next, throw, return) that runs
// its saved frame and records the state it stops in, and async generators
// with their request queue.
#include <cstdint>
#include <span>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/interpreter/execution_result.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// The three ways back into a suspended frame. Each consumes the frame; the
// caller has pushed the frame's execution context and keeps the Executable
// rooted for the call, and pops the context afterwards. Errors of the
// resumed code come back as a Throw result.
struct SuspendedRun {
    // The value becomes the result of the suspending instruction.
    static ExecutionResult resume_with_value(Agent& agent, uint32_t executable, SuspendedVm frame,
                                             Value value);
    // Throws at the suspension point: the innermost handler of the frame
    // receives the error; without one (or while the Agent is being
    // terminated) no code runs and the answer is Throw.
    static ExecutionResult resume_throw(Agent& agent, uint32_t executable, SuspendedVm frame,
                                        Value error);
    // Skips the Jump that follows every yield and runs the return path
    // behind it with the value in the result register; a path that is a
    // bare Return answers at once. A yield not followed by a Jump is a
    // broken invariant.
    static ExecutionResult resume_return(Agent& agent, uint32_t executable, SuspendedVm frame,
                                         Value value);
};

enum class GeneratorResumeKind : uint8_t { Yielded = 0, ResultValue = 1, Done = 2, Throw = 3 };

struct GeneratorResumeResult {
    GeneratorResumeKind kind = GeneratorResumeKind::Done;
    Value value = Value::undefined();
};

// GeneratorResume of the generator with 1-based index `generator`. With
// `make_result` a yield answers an iterator result object (ResultValue) and
// completion {value, done: true}; without, a yielded value is answered raw
// (Yielded) and completion as Done. A yield of an inner iterator's result
// (the `Yield` instruction of yield*) is answered as ResultValue with that
// result in both modes. A running generator answers Throw with TypeError
// "The generator is currently running".
GeneratorResumeResult generator_resume(Agent& agent, uint32_t generator, Value value,
                                       bool make_result);

enum class GeneratorAbrupt : uint8_t { Throw = 0, Return = 1 };
// GeneratorResumeAbrupt: throw(value) or return(value) into the generator.
// A generator that never started completes without running; a completed one
// answers {value, done: true} for a return and throws the value for a throw.
JsResult<Value> generator_resume_abrupt(Agent& agent, uint32_t generator, GeneratorAbrupt kind,
                                        Value value);

// %GeneratorPrototype%.next, .return and .throw (this must be a Generator:
// TypeError "Generator expected").
JsResult<Value> generator_prototype_next(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value);
JsResult<Value> generator_prototype_return(Agent& agent, Value this_value,
                                           std::span<Value> arguments, Value);
JsResult<Value> generator_prototype_throw(Agent& agent, Value this_value,
                                          std::span<Value> arguments, Value);

// %AsyncGeneratorPrototype%.next, .return and .throw: each answers a
// promise at once (rejected with TypeError "Not an async generator object"
// for another this value), queues its request and runs the body when it is
// suspended.
JsResult<Value> async_generator_prototype_next(Agent& agent, Value this_value,
                                               std::span<Value> arguments, Value);
JsResult<Value> async_generator_prototype_return(Agent& agent, Value this_value,
                                                 std::span<Value> arguments, Value);
JsResult<Value> async_generator_prototype_throw(Agent& agent, Value this_value,
                                                std::span<Value> arguments, Value);

// The promise reaction of an async generator (handler kind 2): the value or
// reason its await waited for continues the body, or, while it drains its
// queue, completes the return request whose value was awaited.
void async_generator_reaction(Agent& agent, uint32_t generator, Value argument, bool rejected);

}  // namespace korva
