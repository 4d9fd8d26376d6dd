/*
 * Hands out the operations table installed in the Agent, or panics with a named message when there
 * is none.
 */
#include "korva/korva_vm/interpreter/interpreter_operations.h"

#include <string>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva {

[[noreturn]] void interpreter_operation_missing(const char* name) {
    std::string message = "interpreter operation missing: ";
    message += name;
    panic(message);
}

const InterpreterOperations& interpreter_operations(const Agent& agent) {
    // Only the table pointer is checked here; a single operation in it may still be null.
    if (!agent.interpreter_operations) interpreter_operation_missing("the operations table");
    return *agent.interpreter_operations;
}

}  // namespace korva
