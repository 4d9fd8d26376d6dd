#pragma once
// What calls, function bodies and binding sites ask of the compiled code
// and the interpreter, as one table of operations that the interpreter
// installs in the Agent (`Agent::interpreter_operations`). Executables are
// named by their 1-based handle; a scoped root of kind 128 holds one.
#include <cstdint>
#include <span>

#include "korva/korva_vm/interpreter/execution_result.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

inline constexpr uint8_t kRootExecutable = 128;

// The cacheable part of a binding site (see env/binding_site.h).
struct BindingSitePart {
    uint32_t index = 0;
    uint16_t depth_or_marker = 0xFFFE;
    uint16_t offset = 0;
};

struct InterpreterOperations {
    // `Vm::run`: runs the Executable on the prepared machine. The machine's
    // value stack is handed back in `machine.stack` for reuse.
    ExecutionResult (*run)(Agent& agent, uint32_t executable, MachineStart& machine) = nullptr;
    // Whether the handle names an Executable.
    bool (*is_executable)(Agent& agent, uint32_t executable) = nullptr;
    // Function-environment mode: 0 a full function environment, 1 a
    // declarative environment only, 2 or more none.
    uint8_t (*function_environment_mode)(Agent& agent, uint32_t executable) = nullptr;
    // The field code that a base class constructor runs over its new object
    // before its own code (0: none; its fields are then part of that code).
    uint32_t (*constructor_field_code)(Agent& agent, uint32_t executable) = nullptr;
    // Parameters taken as registers, and the number of argument registers.
    bool (*parameters_as_registers)(Agent& agent, uint32_t executable) = nullptr;
    uint16_t (*register_count)(Agent& agent, uint32_t executable) = nullptr;
    // The constant table.
    std::span<const Value> (*constants)(Agent& agent, uint32_t executable) = nullptr;
    // The number of binding sites, and the write of a site's cacheable part.
    uint32_t (*binding_site_count)(Agent& agent, uint32_t executable) = nullptr;
    void (*write_binding_site)(Agent& agent, uint32_t executable, uint32_t site,
                               BindingSitePart part) = nullptr;
    // Continues the async function suspended in an await reaction with the
    // settled promise's value (`rejected`: as a throw at the await).
    void (*resume_await)(Agent& agent, uint32_t await_reaction, Value value,
                         bool rejected) = nullptr;
    // The debug listing (trace flag).
    void (*print_executable)(Agent& agent, uint32_t executable) = nullptr;
};

// The installed table; a missing operation stops with "interpreter
// operation missing: " and its name.
const InterpreterOperations& interpreter_operations(const Agent& agent);
[[noreturn]] void interpreter_operation_missing(const char* name);

}  // namespace korva
