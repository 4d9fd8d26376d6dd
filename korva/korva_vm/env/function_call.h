#pragma once
// [[Call]] of every function kind, the execution-context stack that calls
// push and pop, the guard against too deep recursion (context depth and
// native stack), the environments a script function runs in, and the
// binding of `this`.
#include <cstdint>
#include <span>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/execution_context.h"

namespace korva {

// The running context; an empty stack stops with "Agent is corrupted".
ExecutionContext& running_context(Agent& agent);
// The realm of the running context.
uint32_t current_realm(Agent& agent);
[[noreturn]] void panic_corrupted();

void push_execution_context(Agent& agent, ExecutionContext context);
// Removes the running context (nothing on an empty stack).
void pop_execution_context(Agent& agent);

// Pops the context pushed by a call or construct on every exit path.
class ContextPop {
  public:
    explicit ContextPop(Agent& agent) : agent_(&agent) {}
    ~ContextPop() { release(); }
    ContextPop(const ContextPop&) = delete;
    ContextPop& operator=(const ContextPop&) = delete;
    // Pops now, before the scope ends (once).
    void release() {
        if (agent_ != nullptr) pop_execution_context(*agent_);
        agent_ = nullptr;
    }

  private:
    Agent* agent_;
};

// The position of the native stack, as the guard measures it.
uintptr_t native_stack_position();

// An entry into script: the outermost one (none open) records the native
// stack position the guard measures from. Every run of script code and
// every call opens one, so an Agent entered again from another stack
// position (a later job, another thread's turn) measures from there.
class ScriptEntry {
  public:
    explicit ScriptEntry(Agent& agent);
    ~ScriptEntry();
    ScriptEntry(const ScriptEntry&) = delete;
    ScriptEntry& operator=(const ScriptEntry&) = delete;

  private:
    Agent& agent_;
};

// The recursion guard of every call path: RangeError "Maximum call stack
// size exceeded" when the stack already holds more than 3,500 contexts, or
// when the native stack used since the outermost entry exceeds the budget.
JsResult<> call_guard(Agent& agent);
// The same test as a plain answer, and the error it throws.
bool within_call_limits(const Agent& agent);
JsError stack_overflow_error(Agent& agent);

struct Function {
    // [[Call]]: `this_value` may be replaced (ToObject of a sloppy call).
    static JsResult<Value> internal_call(Agent& agent, Value function, Value& this_value,
                                         std::span<Value> arguments);
};

// Call(F, this, arguments): counts one unit of the termination poll, runs
// [[Call]] and releases the scoped roots the callee left.
JsResult<Value> call(Agent& agent, Value function, Value this_value, std::span<Value> arguments);
// Call on any value: function kinds, Proxy through its apply trap, other
// values TypeError "not a function".
JsResult<Value> call_value(Agent& agent, Value function, Value this_value,
                           std::span<Value> arguments);

// PrepareForOrdinaryCall with NewFunctionEnvironment: pushes the function's
// declarative and function environments and its context.
ExecutionContext& new_function_environment(Agent& agent, uint32_t function, Value new_target);
// The context of an ordinary call by the Executable's environment mode (0 a
// function environment with the this value bound, 1 a declarative
// environment, 2 the closure's), pushed on the context stack.
void prepare_ordinary_call(Agent& agent, uint32_t function, uint8_t mode, Value this_argument);
// Compiles the body of the script function `function` (a heap index) when
// it still waits for its first call, and gives the function its code.
// Collects nothing.
void compile_on_first_call(Agent& agent, uint32_t function);
// OrdinaryCallBindThis.
void ordinary_call_bind_this(Agent& agent, uint32_t function, uint32_t function_environment,
                             Value this_argument);
// BindThisValue: ReferenceError "[[ThisBindingStatus]] is INITIALIZED" on
// an initialized binding.
JsResult<Value> bind_this_value(Agent& agent, uint32_t function_environment, Value value);
// GetThisBinding of a function, global or module environment.
JsResult<Value> get_this_binding(Agent& agent, EnvironmentIndex env);
// GetThisEnvironment from the running context's lexical environment.
EnvironmentIndex get_this_environment(Agent& agent);
// GetSuperBase: the prototype of the environment's home object.
Value get_home_object_base(Agent& agent, uint32_t function_environment);
// The realm of a function (bound functions by their innermost target).
uint32_t get_function_realm(Agent& agent, Value function);

// A builtin's [[Call]] or [[Construct]] (`new_target` empty for a call):
// guard, a context without script code in the builtin's realm, the
// behaviour.
JsResult<Value> builtin_call_or_construct(Agent& agent, uint32_t builtin, Value this_value,
                                          std::span<Value> arguments, Value new_target);
// Call of a builtin function: the [[Call]] that `call` makes of it,
// charged to the poll as `call` charges it.
JsResult<Value> call_builtin(Agent& agent, uint32_t builtin, Value this_value,
                             std::span<Value> arguments);

// Function creation for the embedding and the realm code: the records of
// builtin, bound and promise resolving functions.
Value create_builtin_function(Agent& agent, const struct BuiltinFunctionRecord& record);
Value create_bound_function(Agent& agent, Value target, Value bound_this,
                            std::span<const Value> bound_arguments);

}  // namespace korva
