// The direct-eval call: `eval(...)` resolves the name `eval` itself; when it
// names the running realm's %eval%, the first argument goes to PerformEval
// with the caller's strictness, otherwise the call is an ordinary one.
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

constexpr uint16_t kSpreadCount = 0xFFFF;

// The number of argument values on the stack and where the first one is.
struct ArgumentSpan {
    size_t first = 0;
    size_t count = 0;
};

ArgumentSpan argument_span(const Vm& vm, uint16_t operand) {
    size_t n = operand;
    if (operand == kSpreadCount) {
        if (!vm.result || vm.result->tag() != Tag::Integer || vm.result->signed_payload() < 0)
            panic("Expected the number of function arguments to be an integer");
        n = size_t(vm.result->signed_payload());
    }
    if (n > vm.stack.size()) panic("interpreter: a call with more arguments than the stack holds");
    return {vm.stack.size() - n, n};
}

}  // namespace

JsResult<> execute_direct_eval_call(Agent& agent, Vm& vm, uint16_t count) {
    park_vm(agent, vm);
    JsResult<Reference> reference =
        resolve_binding_in_running_context(agent, Value::small_string("eval"), std::nullopt);
    if (!reference) {
        unpark_vm(agent, vm);
        return fail(reference.error());
    }
    // Kept in the parked Vm's register, so that a collection while the
    // value is read rewrites its base.
    vm.reference = *reference;
    JsResult<Value> callee = Reference::get_value_full(agent, *vm.reference);
    unpark_vm(agent, vm);
    if (!callee) {
        vm.reference.reset();
        return fail(callee.error());
    }
    const Value eval = realm_record(agent, current_realm(agent)).global_functions[0];
    if (!callee->same_handle(eval) || !agent.perform_eval) {
        // An ordinary call: the callee goes below its arguments (and below a
        // spread call's count slot) as EvaluateCall expects it.
        const ArgumentSpan span = argument_span(vm, count);
        const size_t at = count == kSpreadCount ? span.first - 1 : span.first;
        vm.stack.insert(vm.stack.begin() + std::ptrdiff_t(at), *callee);
        return execute_call_instruction(
            agent, vm,
            ColdInstruction{uint8_t(bytecode::Instruction::EvaluateCall), uint32_t(count)});
    }
    vm.reference.reset();
    const ArgumentSpan span = argument_span(vm, count);
    const Value x = span.count == 0 ? Value::undefined() : vm.stack[span.first];
    vm.stack.resize(span.first);
    if (count == kSpreadCount) {
        vm.result.reset();
        vm.stack.pop_back();  // the count slot
    }
    const bool strict = running_context(agent).strict == 1;
    park_vm(agent, vm);
    JsResult<Value> answer = agent.perform_eval(agent, x, true, strict);
    unpark_vm(agent, vm);
    KORVA_RETURN_IF_ERROR(answer);
    vm.result = *answer;
    return {};
}

}  // namespace korva
