#pragma once
// What one run of the interpreter over an Executable ends with, and the
// machine a run starts from. The interpreter owns the machine's inner
// working; a suspended machine is its own state behind `SuspendedMachine`.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "korva/korva_vm/value/value.h"
#include "korva/korva_vm/value/value_stack.h"

namespace korva {

// The saved stacks and instruction position of a suspended run (a
// generator, an async generator or an await), made by the interpreter.
struct SuspendedMachine {
    virtual ~SuspendedMachine() = default;
};
using SuspendedVm = std::unique_ptr<SuspendedMachine>;

enum class ExecutionResultKind : uint8_t { Return = 0, Throw = 1, Await = 2, Yield = 3 };

struct ExecutionResult {
    // Member by member: a record without constructors is cleared whole,
    // padding included, on every return of a run.
    ExecutionResult() {}
    ExecutionResult(ExecutionResultKind k, Value v, SuspendedVm s)
        : kind(k), value(v), suspended(std::move(s)) {}

    ExecutionResultKind kind = ExecutionResultKind::Return;
    // The returned or thrown value, the awaited promise, the yielded value.
    Value value = Value::undefined();
    SuspendedVm suspended;     // await and yield
    bool yield_value = false;  // yield: set by YieldValue, clear by Yield
};

// The machine a run starts with: its value stack (register arguments are
// moved in before the run) and, when the arguments are kept as a list, the
// position of their entry in `scoped_collections`.
struct MachineStart {
    ValueStack stack;
    std::optional<uint32_t> arguments_entry;
};

}  // namespace korva
