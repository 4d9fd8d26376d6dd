#pragma once
// The entries of the Agent's execution-context stack. The running context
// is the last entry.
#include <cstdint>
#include <optional>

#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

// The this value of a script function called without a function
// environment, kept for the environment it was called in. An empty value is
// resolved the ordinary way on first use and stored here.
struct ThisOverride {
    EnvironmentIndex environment;
    Value value = Value::empty();
};

inline constexpr uint8_t kScriptOrModuleScript = 0;
inline constexpr uint8_t kScriptOrModuleModule = 1;
inline constexpr uint8_t kScriptOrModuleNone = 2;
// The strict byte of a context that runs no script code (builtin calls).
inline constexpr uint8_t kContextRunsNoScript = 2;

struct ExecutionContext {
    ExecutionContext() = default;
    // The context of script code running in `env` (lexical and variable
    // environment alike), without a this binding yet.
    ExecutionContext(uint8_t kind, uint32_t script_or_module_handle, EnvironmentIndex env,
                     uint32_t source, uint32_t private_env, uint8_t strictness,
                     Value running_function, uint32_t realm_index)
        : script_or_module_kind(kind),
          strict(strictness),
          script_or_module(script_or_module_handle),
          lexical_environment(env),
          variable_environment(env),
          source_code(source),
          private_environment(private_env),
          function(running_function),
          realm(realm_index) {}

    // The three bytes share one word.
    uint8_t script_or_module_kind = kScriptOrModuleNone;
    uint8_t strict = kContextRunsNoScript;
    // Set when `this_override` holds the this binding of the variable
    // environment of a context that runs script, so that its value (when
    // it is not empty) is the context's this value and the environments
    // need not answer: the loop reads `this` with this one test and the
    // value (`ready_this_value`). Each write of `strict`,
    // `variable_environment` or `this_override` to a context that may
    // already have one is followed by `note_this()`.
    bool this_ready = false;
    uint32_t script_or_module = 0;
    EnvironmentIndex lexical_environment;
    EnvironmentIndex variable_environment;
    std::optional<ThisOverride> this_override;
    uint32_t source_code = 0;
    uint32_t private_environment = 0;           // 0: none
    Value function = Value::unit(Tag::Object);  // tag 12: no function
    uint32_t realm = 0;

    bool runs_script() const { return strict != kContextRunsNoScript; }
    void note_this() {
        this_ready =
            runs_script() && this_override && this_override->environment == variable_environment;
    }
    // The ready this value, or empty when the environments must answer
    // (a this binding not yet initialized is empty too).
    Value ready_this_value() const { return this_ready ? this_override->value : Value::empty(); }
};

// Calls deeper than this many contexts end in RangeError "Maximum call
// stack size exceeded".
inline constexpr uint32_t kMaxExecutionContexts = 3500;

}  // namespace korva
