// The module instructions out of line: import(specifier, options) and
// import.meta.
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/promise_jobs.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/script/module.h"

namespace korva {

namespace {

using bytecode::Instruction;

// The module whose code runs: import.meta occurs only in module code.
uint32_t running_module(Agent& agent) {
    const auto& stack = agent.execution_context_stack;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->script_or_module_kind == kScriptOrModuleModule) return it->script_or_module;
        if (it->script_or_module_kind == kScriptOrModuleScript) break;
    }
    panic("internal error: entered unreachable code: import.meta outside module code");
}

}  // namespace

bool is_module_instruction(uint8_t opcode) {
    return opcode == uint8_t(Instruction::ImportCall) || opcode == uint8_t(Instruction::ImportMeta);
}

JsResult<> execute_module_instruction(Agent& agent, Vm& vm, ColdInstruction in) {
    if (in.opcode == uint8_t(Instruction::ImportMeta)) {
        vm.result = module_import_meta(agent, running_module(agent));
        return {};
    }
    // The specifier on the stack, the options (if any) in the result.
    if (vm.stack.empty()) panic("interpreter: ImportCall without its specifier");
    Value specifier = vm.stack.back();
    vm.stack.pop_back();
    std::optional<Value> options = vm.result;
    vm.result.reset();
    park_vm(agent, vm);
    uint32_t promise = evaluate_import_call(agent, specifier, options);
    unpark_vm(agent, vm);
    vm.result = Promise::value_of(promise);
    return {};
}

}  // namespace korva
