#pragma once
// The context of an ordinary call whose code needs no function environment,
// pushed in line where calls are hot: the loop's frame entry and prepared
// callback calls. `prepare_ordinary_call` is the one entry for every mode.
// Every context of a script function's code is filled from its record by
// `push_function_context`, or copied from a `prepared_call_context` of it.
#include <cstdint>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/function_records.h"

namespace korva {

// The this object of a sloppy call with a primitive this: the primitive
// converted, stored as the running context's this.
void box_running_this(Agent& agent, Value this_argument);

// The global this of `realm` read from its global environment, and kept
// as the Agent's memo of it.
Value read_realm_global_this(Agent& agent, uint32_t realm);

// The global this of `realm`, bound on every sloppy call with an undefined
// or null this: the memo answers while no collection came between.
[[gnu::always_inline]] inline Value realm_global_this(Agent& agent, uint32_t realm) {
    const Agent::GlobalThisMemo& memo = agent.global_this_memo;
    if (memo.realm == realm && memo.epoch == agent.collection_epoch) [[likely]]
        return memo.value;
    return read_realm_global_this(agent, realm);
}

// Pushes the context in which code of the script function `function`
// (record `f`) runs in `env`; its this binding is the caller's to set.
[[gnu::always_inline]] inline ExecutionContext& push_function_context(
    Agent& agent, const ECMAScriptFunctionRecord& f, uint32_t function, EnvironmentIndex env) {
    // Built in place: the defaults are not stored first.
    return agent.execution_context_stack.emplace_back(
        f.script_or_module_kind, f.script_or_module, env, f.source_code, f.private_environment,
        f.strict, Value::heap(Tag::ECMAScriptFunction, function), f.realm);
}

// Mode 1 runs the code in a fresh declarative environment, mode 2 in the
// closure's own. A new declarative record leaves the function records where
// they are, so `f` stays valid.
// The record `f` is the function's, read by the caller.
[[gnu::always_inline]] inline void push_ordinary_call_context(Agent& agent,
                                                              const ECMAScriptFunctionRecord& f,
                                                              uint32_t function, uint8_t mode,
                                                              Value this_argument) {
    EnvironmentIndex env = f.environment;
    if (mode == 1) env = EnvironmentIndex::declarative(push_declarative_environment(agent, env));
    ExecutionContext& context = push_function_context(agent, f, function, env);
    const uint8_t this_mode = f.this_mode;
    if (this_mode == kThisModeStrict) {
        context.this_override = ThisOverride{env, this_argument};
    } else if (this_mode == kThisModeGlobal) {
        // A sloppy call with undefined or null binds the function's realm's
        // global this value at once: resolving it later through the
        // environment chain would find the this of an enclosing function.
        if (this_argument.is_undefined_or_null()) {
            context.this_override = ThisOverride{env, realm_global_this(agent, f.realm)};
        } else {
            context.this_override = ThisOverride{env, this_argument};
            context.note_this();
            if (this_argument.is_primitive()) [[unlikely]]
                box_running_this(agent, this_argument);
            return;
        }
    }
    context.note_this();
}

// The context a call of the script function `function` (record `f`) in
// mode 1 or 2 pushes, made once for many calls: it runs in the closure's
// environment, and its this binding, when it has one, waits for the call's
// value. It holds while the function's record does not move.
inline ExecutionContext prepared_call_context(const ECMAScriptFunctionRecord& f,
                                              uint32_t function) {
    ExecutionContext context(f.script_or_module_kind, f.script_or_module, f.environment,
                             f.source_code, f.private_environment, f.strict,
                             Value::heap(Tag::ECMAScriptFunction, function), f.realm);
    if (f.this_mode == kThisModeStrict || f.this_mode == kThisModeGlobal)
        context.this_override = ThisOverride{f.environment, Value::empty()};
    return context;
}

// Pushes the context that `push_ordinary_call_context` pushes, from the
// function's prepared context and this mode.
[[gnu::always_inline]] inline void push_prepared_call_context(Agent& agent,
                                                              const ExecutionContext& prepared,
                                                              uint8_t this_mode, uint8_t mode,
                                                              Value this_argument) {
    // In mode 2 the prepared context's environments, and its this
    // binding's, are already the closure's; mode 1 reads the closure's
    // environment only on its own path.
    ExecutionContext* pushed;
    if (mode == 1) {
        const EnvironmentIndex env = EnvironmentIndex::declarative(
            push_declarative_environment(agent, prepared.lexical_environment));
        pushed = &agent.execution_context_stack.emplace_back(prepared);
        pushed->lexical_environment = env;
        pushed->variable_environment = env;
        if (this_mode == kThisModeStrict || this_mode == kThisModeGlobal)
            pushed->this_override->environment = env;
    } else {
        pushed = &agent.execution_context_stack.emplace_back(prepared);
    }
    ExecutionContext& context = *pushed;
    // The prepared context's this binding, when it has one, is for its
    // variable environment, and a script function's context runs script:
    // the value bound is the ready this value too.
    // Sloppy bodies are the common case, so they are tested first.
    if (this_mode == kThisModeGlobal) {
        if (this_argument.is_undefined_or_null()) {
            const Value global_this = realm_global_this(agent, context.realm);
            context.this_override->value = global_this;
            context.this_ready = true;
        } else {
            context.this_override->value = this_argument;
            context.this_ready = true;
            if (this_argument.is_primitive()) [[unlikely]]
                box_running_this(agent, this_argument);
        }
    } else if (this_mode == kThisModeStrict) {
        context.this_override->value = this_argument;
        context.this_ready = true;
    } else {
        context.this_ready = false;
    }
}

[[gnu::always_inline]] inline void push_ordinary_call_context(Agent& agent, uint32_t function,
                                                              uint8_t mode, Value this_argument) {
    push_ordinary_call_context(
        agent, agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function}],
        function, mode, this_argument);
}

}  // namespace korva
