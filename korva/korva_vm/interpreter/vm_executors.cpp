// The out-of-line executors: the rare instructions (cold) and the slow
// paths of the in-loop instructions whose fast path gave up (hot), and the
// interpreter's operations table.
#include <cstdio>
#include <span>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/promise_records.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/value/number.h"

namespace korva {

using bytecode::Instruction;

namespace {

Value& slot_of(Vm& vm, uint32_t i) {
    if (i >= vm.stack.size()) panic("interpreter: index slot past the value stack");
    return vm.stack[i];
}

Value constant_of(const Agent& agent, uint32_t handle, uint32_t i) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    if (!exe.code || i >= exe.code->constants.size()) panic("interpreter: constant index past the constant table");
    return exe.code->constants[i];
}

Value wide_constant_of(const Agent& agent, uint32_t handle, uint32_t i) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    if (i >= exe.wide_constants.size()) panic("interpreter: wide constant index past its table");
    return exe.wide_constants[i];
}

Value pop_value(Vm& vm) {
    if (vm.stack.empty()) panic("Trying to pop from empty stack");
    Value v = vm.stack.back();
    vm.stack.pop_back();
    return v;
}

Value take_result_value(Vm& vm) {
    if (!vm.result) panic("Expected result value to not be empty");
    Value v = *vm.result;
    vm.result.reset();
    return v;
}

uint32_t target_after(const Agent& agent, uint32_t handle, const Vm& vm) {
    // The 9-byte forms keep their target in the four bytes before `ip`.
    const bytecode::Executable& exe = executable_at(agent, handle);
    return bytecode::read_u32(exe.code_begin() + vm.ip - 4);
}

// The operands of the full operations must be primitives until the object
// model's conversions are in place.
JsResult<Value> primitive_operand(Agent& agent, Value v, uint8_t opcode) {
    if (v.is_object()) return std::unexpected(throw_unsupported_instruction(agent, opcode));
    return v;
}

// ±1 in Number or BigInt arithmetic on a numeric value.
JsResult<Value> step_numeric(Agent& agent, Value numeric, int delta, uint8_t opcode) {
    if (numeric.is_bigint()) {
        if (numeric.tag() == Tag::SmallBigInt) {
            int64_t n = numeric.signed_payload() + delta;
            if (n >= kSmallBigIntMin && n <= kSmallBigIntMax) return Value::small_bigint(n);
        }
        return std::unexpected(throw_unsupported_instruction(agent, opcode));
    }
    return Number::from_f64(agent, Number::to_f64(agent, numeric) + delta);
}

JsResult<Value> numeric_of(Agent& agent, Value v, uint8_t opcode) {
    auto p = primitive_operand(agent, v, opcode);
    if (!p) return p;
    return primitive_to_numeric(agent, *p);
}

// The relation of two operands with full IsLessThan (primitives).
JsResult<bool> full_relation(Agent& agent, Relation relation, Value x, Value y, uint8_t opcode) {
    auto px = primitive_operand(agent, x, opcode);
    if (!px) return std::unexpected(px.error());
    auto py = primitive_operand(agent, y, opcode);
    if (!py) return std::unexpected(py.error());
    return primitive_relation(agent, relation, *px, *py);
}

JsResult<bool> full_loose_equality(Agent& agent, Value x, Value y, uint8_t opcode) {
    if (same_type_group(x, y)) return strictly_equal(agent, x, y);
    if ((x.is_object() && !y.is_undefined_or_null()) || (y.is_object() && !x.is_undefined_or_null()))
        return std::unexpected(throw_unsupported_instruction(agent, opcode));
    if (x.is_object() || y.is_object()) return false;
    return primitive_loosely_equal(agent, x, y);
}

constexpr Relation kCountedRelations[4] = {Relation::Less, Relation::LessEquals, Relation::Greater,
                                           Relation::GreaterEquals};

}  // namespace

bool is_hot_instruction(uint8_t op) {
    switch (Instruction(op)) {
        case Instruction::IncrementIndex:
        case Instruction::DecrementIndex:
        case Instruction::ApplyBinaryOperatorWithConstant:
        case Instruction::ApplyBinaryOperatorToIndexWithConstant:
        case Instruction::ApplyBinaryOperatorAndMove:
        case Instruction::GetValueWithExpressionKey:
        case Instruction::GetValueWithIndexKey:
        case Instruction::PutValueWithExpressionKey:
        case Instruction::LoadPropertyWithCachePushReference:
        case Instruction::LoadPropertyWithCachePushThis:
        case Instruction::LoadIndexPropertyWithCachePushThis:
        case Instruction::LoadBindingAtSite:
        case Instruction::LoadBindingAtSiteOnce:
        case Instruction::JumpIfResultComparesWithConstant:
        case Instruction::StepValueWithCache:
        case Instruction::PutBindingAtSiteAndGet:
        case Instruction::ApplyBinaryOperatorToIndexWithResult:
        case Instruction::StepIndex: return true;
        default:
            return op >= uint8_t(Instruction::JumpIfNotLessThan) &&
                   op <= uint8_t(Instruction::DecrementIndexJumpIfGreaterThanEqualsIndex);
    }
}

JsResult<> execute_hot_instruction(Agent& agent, Vm& vm, uint32_t handle, ColdInstruction in) {
    const uint8_t op = in.opcode;
    const uint16_t a = in.a(), b = in.b();
    switch (Instruction(op)) {
        case Instruction::IncrementIndex:
        case Instruction::DecrementIndex: {
            auto numeric = numeric_of(agent, slot_of(vm, a), op);
            if (!numeric) return std::unexpected(numeric.error());
            auto stepped = step_numeric(agent, *numeric, Instruction(op) == Instruction::IncrementIndex ? 1 : -1, op);
            if (!stepped) return std::unexpected(stepped.error());
            slot_of(vm, a) = *stepped;
            vm.result.reset();
            return {};
        }
        case Instruction::StepIndex: {
            uint32_t index = a & bytecode::kStepSlotMask;
            auto numeric = numeric_of(agent, slot_of(vm, index), op);
            if (!numeric) return std::unexpected(numeric.error());
            auto stepped = step_numeric(agent, *numeric, (a & bytecode::kStepDecrement) ? -1 : 1, op);
            if (!stepped) return std::unexpected(stepped.error());
            slot_of(vm, index) = *stepped;
            vm.result = (a & bytecode::kStepResultOld) ? *numeric : *stepped;
            return {};
        }
        case Instruction::IncrementIndexJumpIfLessThanConstant:
        case Instruction::IncrementIndexJumpIfLessThanIndex:
        case Instruction::IncrementIndexJumpIfLessThanEqualsConstant:
        case Instruction::IncrementIndexJumpIfLessThanEqualsIndex:
        case Instruction::DecrementIndexJumpIfGreaterThanConstant:
        case Instruction::DecrementIndexJumpIfGreaterThanIndex:
        case Instruction::DecrementIndexJumpIfGreaterThanEqualsConstant:
        case Instruction::DecrementIndexJumpIfGreaterThanEqualsIndex: {
            uint32_t k = op - uint8_t(Instruction::IncrementIndexJumpIfLessThanConstant);
            Value limit = (k & 1) ? slot_of(vm, b) : constant_of(agent, handle, b);
            auto numeric = numeric_of(agent, slot_of(vm, a), op);
            if (!numeric) return std::unexpected(numeric.error());
            auto stepped = step_numeric(agent, *numeric, k < 4 ? 1 : -1, op);
            if (!stepped) return std::unexpected(stepped.error());
            auto taken = full_relation(agent, kCountedRelations[k >> 1], *stepped, limit, op);
            if (!taken) return std::unexpected(taken.error());
            slot_of(vm, a) = *stepped;
            vm.result.reset();
            if (*taken) vm.ip = target_after(agent, handle, vm);
            return {};
        }
        case Instruction::JumpIfNotLessThan:
        case Instruction::JumpIfNotLessThanEquals:
        case Instruction::JumpIfNotGreaterThan:
        case Instruction::JumpIfNotGreaterThanEquals:
        case Instruction::JumpIfLessThan:
        case Instruction::JumpIfLessThanEquals:
        case Instruction::JumpIfGreaterThan:
        case Instruction::JumpIfGreaterThanEquals: {
            uint32_t k = op - uint8_t(Instruction::JumpIfNotLessThan);
            Value right = take_result_value(vm);
            Value left = pop_value(vm);
            auto holds = full_relation(agent, Relation(k & 3), left, right, op);
            if (!holds) return std::unexpected(holds.error());
            if (*holds == (k >= 4)) vm.ip = in.word;
            return {};
        }
        case Instruction::JumpIfNotStrictlyEqual:
        case Instruction::JumpIfStrictlyEqual:
        case Instruction::JumpIfNotLooselyEqual:
        case Instruction::JumpIfLooselyEqual: {
            Value right = take_result_value(vm);
            Value left = pop_value(vm);
            bool loose = op >= uint8_t(Instruction::JumpIfNotLooselyEqual);
            JsResult<bool> equal = loose ? full_loose_equality(agent, left, right, op)
                                         : JsResult<bool>(strictly_equal(agent, left, right));
            if (!equal) return std::unexpected(equal.error());
            bool when_equal = Instruction(op) == Instruction::JumpIfStrictlyEqual ||
                              Instruction(op) == Instruction::JumpIfLooselyEqual;
            if (*equal == when_equal) vm.ip = in.word;
            return {};
        }
        case Instruction::JumpIfIndexNotLessThanConstant:
        case Instruction::JumpIfIndexNotLessThanIndex:
        case Instruction::JumpIfIndexNotLessThanEqualsConstant:
        case Instruction::JumpIfIndexNotLessThanEqualsIndex:
        case Instruction::JumpIfIndexNotGreaterThanConstant:
        case Instruction::JumpIfIndexNotGreaterThanIndex:
        case Instruction::JumpIfIndexNotGreaterThanEqualsConstant:
        case Instruction::JumpIfIndexNotGreaterThanEqualsIndex:
        case Instruction::JumpIfIndexLessThanConstant:
        case Instruction::JumpIfIndexLessThanIndex:
        case Instruction::JumpIfIndexLessThanEqualsConstant:
        case Instruction::JumpIfIndexLessThanEqualsIndex:
        case Instruction::JumpIfIndexGreaterThanConstant:
        case Instruction::JumpIfIndexGreaterThanIndex:
        case Instruction::JumpIfIndexGreaterThanEqualsConstant:
        case Instruction::JumpIfIndexGreaterThanEqualsIndex: {
            bool positive = op >= uint8_t(Instruction::JumpIfIndexLessThanConstant);
            uint32_t k = op - uint8_t(positive ? Instruction::JumpIfIndexLessThanConstant
                                               : Instruction::JumpIfIndexNotLessThanConstant);
            Value left = slot_of(vm, a);
            Value right = (k & 1) ? slot_of(vm, b) : constant_of(agent, handle, b);
            auto holds = full_relation(agent, Relation(k >> 1), left, right, op);
            if (!holds) return std::unexpected(holds.error());
            vm.result.reset();
            if (*holds == positive) vm.ip = target_after(agent, handle, vm);
            return {};
        }
        case Instruction::JumpIfResultComparesWithConstant: {
            Value v = take_result_value(vm);
            bool holds;
            if (a < 8) {
                auto r = full_relation(agent, Relation(a & 3), v, constant_of(agent, handle, b), op);
                if (!r) return std::unexpected(r.error());
                holds = *r != (a >= 4);
            } else if (a < 10) {
                holds = strictly_equal(agent, v, constant_of(agent, handle, b)) == (a == 8);
            } else {
                // typeof of a reference reads the binding first.
                return std::unexpected(throw_unsupported_instruction(agent, op));
            }
            if (holds) vm.ip = target_after(agent, handle, vm);
            return {};
        }
        default: return std::unexpected(throw_unsupported_instruction(agent, op));
    }
}

JsResult<ColdResult> execute_cold_instruction(Agent& agent, Vm& vm, uint32_t handle, ColdInstruction in) {
    const uint8_t op = in.opcode;
    if (!bytecode::is_valid_opcode(op)) panic("Invalid bytecode instruction");
    switch (Instruction(op)) {
        case Instruction::StoreConstantWide: vm.result = wide_constant_of(agent, handle, in.word); return ColdResult::Continue;
        case Instruction::LoadConstantWide:
            vm.stack.push_back(wide_constant_of(agent, handle, in.word));
            return ColdResult::Continue;
        case Instruction::LoadStoreSwap: {
            Value taken = take_result_value(vm);
            vm.result = pop_value(vm);
            vm.stack.push_back(taken);
            return ColdResult::Continue;
        }
        case Instruction::Swap: {
            if (vm.stack.size() < 2) panic("interpreter: Swap on a stack of fewer than two values");
            std::swap(vm.stack[vm.stack.size() - 1], vm.stack[vm.stack.size() - 2]);
            return ColdResult::Continue;
        }
        case Instruction::Throw: return std::unexpected(JsError{take_result_value(vm)});
        case Instruction::Await: {
            if (!vm.result) panic("interpreter: an await without a value");
            // Values other than promises are turned into one by the
            // promise constructor of the object model.
            if (vm.result->tag() != Tag::Promise) return std::unexpected(throw_unsupported_instruction(agent, op));
            return ColdResult::Await;
        }
        case Instruction::Debug:
            if (agent.trace) std::fprintf(stderr, "Debug: %s\n", vm.debug_form().c_str());
            return ColdResult::Continue;
        default: return std::unexpected(throw_unsupported_instruction(agent, op));
    }
}

// --- the operations table -----------------------------------------------------------

namespace {

ExecutionResult run_machine(Agent& agent, uint32_t executable, MachineStart& machine) {
    Vm vm;
    vm.stack = std::move(machine.stack);
    if (vm.stack.capacity() == 0) {
        Vm fresh = Vm::create(agent);
        vm.stack = std::move(fresh.stack);
        vm.iterator_stack = std::move(fresh.iterator_stack);
    }
    ExecutionResult result = Vm::run(agent, vm, executable);
    machine.stack = std::move(vm.stack);
    machine.stack.clear();
    Vm::release_buffers(agent, vm);
    return result;
}

bool is_executable(Agent& agent, uint32_t handle) { return handle != 0 && handle <= agent.executables.size(); }

std::span<const Value> executable_constants(Agent& agent, uint32_t handle) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    if (!exe.code) return {};
    return exe.code->constants;
}

uint32_t binding_site_count(Agent& agent, uint32_t handle) {
    return uint32_t(executable_at(agent, handle).binding_site_caches.size());
}

uint8_t function_environment_mode(Agent& agent, uint32_t handle) { return executable_at(agent, handle).executable_byte; }

bool parameters_as_registers(Agent& agent, uint32_t handle) {
    return executable_at(agent, handle).direct_argument_count.has_value();
}

uint16_t register_count(Agent& agent, uint32_t handle) {
    return executable_at(agent, handle).direct_argument_count.value_or(0);
}

// The site table is the Agent's own (the Executable record, not the shared
// code block), and its element is overwritten, never moved. A site past the
// table writes nothing.
void write_binding_site(Agent& agent, uint32_t handle, uint32_t site, BindingSitePart part) {
    if (handle == 0 || handle > agent.executables.size())
        panic("interpreter: the rooted handle does not hold an Executable");
    auto& sites = agent.executables[handle - 1].binding_site_caches;
    if (site >= sites.size()) return;
    bytecode::BindingSiteCache& cache = sites[site];
    cache.slot = part.index;
    cache.kind = part.depth_or_marker;
    cache.property_index = part.offset;
}

// Continues the async function suspended in the reaction: its context goes
// back on the stack, the settled value resumes the await (a rejection as a
// throw there), and the outcome settles the function's promise or suspends
// the body again in the same reaction.
void resume_await(Agent& agent, uint32_t reaction, Value value, bool rejected) {
    AwaitReactionRecord& record = agent.heap.promises.await_reactions[HeapIndex<AwaitReactionKind>{reaction}];
    if (!record.vm) panic("an await reaction resumed twice");
    if (!record.context) panic("an await reaction without its saved context");
    if (record.async_function.tag() != Tag::ECMAScriptFunction)
        panic("an await reaction without its async function");
    SuspendedVm suspended = std::move(record.vm);
    record.vm = nullptr;
    Value function = record.async_function;
    uint32_t promise = record.promise;
    push_execution_context(agent, *record.context);
    uint32_t executable = agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}].executable;
    if (executable == 0) panic("ECMAScript functions are created with their compiled code");
    ScriptEntry entry(agent);
    ExecutionResult result;
    if (rejected) {
        result = Vm::resume_with_error(agent, executable, std::move(suspended), JsError{value});
    } else {
        if (agent.trace) std::fprintf(stderr, "Resuming function with value\n\n");
        result = Vm::resume(agent, executable, std::move(suspended), value);
    }
    settle_async_run(agent, function, promise, std::move(result), reaction);
    pop_execution_context(agent);
}

const InterpreterOperations kOperations = [] {
    InterpreterOperations ops;
    ops.run = run_machine;
    ops.is_executable = is_executable;
    ops.function_environment_mode = function_environment_mode;
    ops.parameters_as_registers = parameters_as_registers;
    ops.register_count = register_count;
    ops.constants = executable_constants;
    ops.binding_site_count = binding_site_count;
    ops.write_binding_site = write_binding_site;
    ops.resume_await = resume_await;
    ops.print_executable = Vm::print_executable;
    return ops;
}();

}  // namespace

const InterpreterOperations& vm_interpreter_operations() { return kOperations; }

void install_interpreter(Agent& agent) { agent.interpreter_operations = &kOperations; }

}  // namespace korva
