#pragma once
// The context of an ordinary call whose code needs no function environment,
// pushed in line where calls are hot: the loop's frame entry and prepared
// callback calls. `prepare_ordinary_call` is the one entry for every mode.
// Every context of a script function's code is filled from its record by
// `push_function_context`.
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

// The global this of `realm`, read on every sloppy call with an undefined or
// null this.
[[gnu::always_inline]] inline Value realm_global_this(const Agent& agent, uint32_t realm) {
    const uint32_t global = agent.heap.realms[RealmIndex{realm}].global_environment;
    if (global == 0) [[unlikely]] panic("the function's realm has no global environment");
    const auto& globals = agent.heap.environments.global.items();
    if (global > globals.size()) [[unlikely]] panic("Invalid environment handle");
    return globals[global - 1].global_this;
}

// Pushes the context in which code of the script function `function`
// (record `f`) runs in `env`; its this binding is the caller's to set.
[[gnu::always_inline]] inline ExecutionContext& push_function_context(Agent& agent, const ECMAScriptFunctionRecord& f,
                                                                     uint32_t function, EnvironmentIndex env) {
    ExecutionContext& context = agent.execution_context_stack.emplace_back();
    context.script_or_module_kind = f.script_or_module_kind;
    context.script_or_module = f.script_or_module;
    context.lexical_environment = env;
    context.variable_environment = env;
    context.source_code = f.source_code;
    context.private_environment = f.private_environment;
    context.strict = f.strict;
    context.function = Value::heap(Tag::ECMAScriptFunction, function);
    context.realm = f.realm;
    return context;
}

// Mode 1 runs the code in a fresh declarative environment, mode 2 in the
// closure's own. A new declarative record leaves the function records where
// they are, so `f` stays valid.
[[gnu::always_inline]] inline void push_ordinary_call_context(Agent& agent, uint32_t function, uint8_t mode,
                                                              Value this_argument) {
    const ECMAScriptFunctionRecord& f = agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function}];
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
            if (this_argument.is_primitive()) [[unlikely]] box_running_this(agent, this_argument);
        }
    }
}

}  // namespace korva
