/*
 * Looks after a Vm before, between and after its runs: it supplies and recycles the stack buffers,
 * parks a Vm during nested work, saves and restores it around a yield, and routes thrown errors to
 * handlers. In the usual path create() takes buffers from the agent's pools, run() executes, and
 * release_buffers() returns them. A yield instead moves the stacks into a SuspendedVmState, and
 * resume() or resume_with_error() moves them into a new Vm. The agent holds what the Vms share:
 * the pools, the list of parked Vms, the poll budget and the termination state.
 */
#include "korva/korva_vm/interpreter/vm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/object_operations.h"

namespace korva {

using bytecode::Instruction;

// --- buffer pools -------------------------------------------------------

// calloc's block, with the aligned record inside it and the block's address
// in the word below the record. A large block comes as fresh pages, which
// stay untouched until written.
void* VmBufferPools::operator new(std::size_t size, std::align_val_t alignment) {
    const size_t align = size_t(alignment);
    static_assert(alignof(VmBufferPools) >= 2 * sizeof(void*));
    void* const block = std::calloc(1, size + align);
    if (!block) throw std::bad_alloc();
    // Rounds down after adding a whole alignment, so the record starts above the block and still
    // fits its size + align bytes. With align 64 and a block at 0x1010, 0x1050 rounds to 0x1040,
    // which leaves 0x30 bytes below the record for the saved address.
    const uintptr_t record = (reinterpret_cast<uintptr_t>(block) + align) & ~uintptr_t(align - 1);
    reinterpret_cast<void**>(record)[-1] = block;
    return reinterpret_cast<void*>(record);
}

void VmBufferPools::operator delete(void* pools, std::align_val_t) noexcept {
    // The record's own address did not come from calloc. The word below it holds the one that
    // free() needs.
    if (pools) std::free(static_cast<void**>(pools)[-1]);
}

// Replaces the pools the agent had before, so a reference to the old ones should not be kept
// across this call.
VmBufferPools& make_vm_pools(Agent& agent) {
    // Default-initialized: the call memo entries keep the zero bytes.
    agent.vm_buffer_pools = std::shared_ptr<VmBufferPools>(new VmBufferPools);
    return *agent.vm_buffer_pools;
}

namespace {

// Clearing destroys the elements but keeps the capacity, which is what the pool is for. A buffer
// that never allocated, one that is too large, or one that finds the pool full is freed instead.
template <class Buffer>
void pool_or_free(std::vector<Buffer>& pool, Buffer& buffer) {
    buffer.clear();
    if (buffer.capacity() >= 1 && buffer.capacity() <= kPooledBufferCapacity &&
        pool.size() < kBufferPoolEntries)
        pool.push_back(std::move(buffer));
    // Leaves the caller with an empty buffer on both paths, and frees the storage if it was not
    // pooled.
    Buffer().swap(buffer);
}

constexpr uint32_t kFreshStackCapacity = 32;

}  // namespace

Vm Vm::create(Agent& agent) {
    Vm vm;
    // The value stack and the iterator stack are pooled as a pair and come out together. The other
    // two stacks start without a buffer.
    auto& pool = vm_pools(agent).stack_pairs;
    if (!pool.empty()) {
        vm.stack = std::move(pool.back().first);
        vm.iterator_stack = std::move(pool.back().second);
        pool.pop_back();
    } else {
        vm.stack.reserve(kFreshStackCapacity);
    }
    return vm;
}

// Restores only the four stacks and the instruction pointer. The result register starts out unset,
// so the caller has to supply the value or the error that continues the run.
Vm Vm::from_suspended(SuspendedVmState&& state) {
    Vm vm;
    vm.stack = std::move(state.stack);
    vm.reference_stack = std::move(state.reference_stack);
    vm.iterator_stack = std::move(state.iterator_stack);
    vm.exception_handler_stack = std::move(state.exception_handler_stack);
    vm.ip = state.ip;
    return vm;
}

void Vm::release_buffers(Agent& agent, Vm& vm) {
    VmBufferPools& p = vm_pools(agent);
    pool_or_free(p.references, vm.reference_stack);
    pool_or_free(p.handlers, vm.exception_handler_stack);
    vm.iterator_stack.clear();
    vm.stack.reset();
    // The pair is kept or dropped as a whole, so an oversized iterator stack also costs the value
    // stack its place. The iterator stack may have no capacity at all; the value stack must have
    // some.
    if (vm.iterator_stack.capacity() <= kPooledBufferCapacity && vm.stack.capacity() >= 1 &&
        vm.stack.capacity() <= kPooledBufferCapacity && p.stack_pairs.size() < kBufferPoolEntries) {
        p.stack_pairs.emplace_back(std::move(vm.stack), std::move(vm.iterator_stack));
    }
    ValueStack().swap(vm.stack);
    std::vector<VmIteratorRecord>().swap(vm.iterator_stack);
}

// --- parking --------------------------------------------------------------

void park_vm(Agent& agent, Vm& vm) {
    // The list holds the address, so the Vm must neither move nor be destroyed until unpark_vm.
    agent.vm_stack.push_back(&vm);
}

void unpark_vm(Agent& agent, Vm& vm) {
    // Parking is strictly last in, first out. The budget and iterator code here act on the last
    // entry, so a mismatch stops the process.
    if (agent.vm_stack.empty() || agent.vm_stack.back() != &vm) panic("VM Stack was misused");
    agent.vm_stack.pop_back();
}

// --- suspension -------------------------------------------------------------

namespace {

// Cuts spare capacity before a stack is put away for an unknown time. One entry in a buffer for
// 100 moves to a buffer for 8, while ten entries in a buffer for 28 stay, since 28 is not above 20
// + 8.
template <class Stack>
void trim_for_suspension(Stack& v) {
    if (v.empty()) {
        Stack().swap(v);
        return;
    }
    size_t wanted = std::max<size_t>(8, 2 * v.size());
    if (v.capacity() <= wanted + 8) return;
    Stack trimmed;
    trimmed.reserve(wanted);
    for (auto& entry : v) trimmed.push_back(std::move(entry));
    v.swap(trimmed);
}

}  // namespace

SuspendedVm Vm::suspend(Vm& vm) {
    auto state = std::make_unique<SuspendedVmState>();
    // A non-zero base offset means the stack currently belongs to an inner call, and the saved
    // state has no field for that offset.
    if (vm.stack.base_offset() != 0) panic("Vm::suspend: a suspension inside an in-loop call");
    trim_for_suspension(vm.stack);
    trim_for_suspension(vm.reference_stack);
    trim_for_suspension(vm.iterator_stack);
    trim_for_suspension(vm.exception_handler_stack);
    state->stack = std::move(vm.stack);
    state->reference_stack = std::move(vm.reference_stack);
    state->iterator_stack = std::move(vm.iterator_stack);
    state->exception_handler_stack = std::move(vm.exception_handler_stack);
    // Saved as it stands, so it must already point past the yielding instruction. The result
    // register is not saved; resumption provides a new one.
    state->ip = vm.ip;
    // Leaves a blank Vm behind, so a later release_buffers() on it does not touch the stacks that
    // now belong to the state.
    vm = Vm{};
    return state;
}

// --- budget -----------------------------------------------------------------

void Vm::hand_back_budget(Agent& agent, const Vm& vm) {
    uint32_t remaining = remaining_budget_of(vm.ip, vm.limit);
    if (!agent.vm_stack.empty()) {
        Vm& inner = *agent.vm_stack.back();
        // The last parked Vm is the one that continues next, so it gets the unused bytes as a new
        // limit. With its pointer at 100 and 497 bytes left, the limit becomes 100 + 497 + 8 =
        // 605.
        inner.limit = checked_offset(checked_offset(inner.ip, remaining), 8);
        return;
    }
    // With nobody parked, the rest goes back to the agent for the next run, capped at one full
    // budget.
    agent.interpreter_poll_countdown = std::min(remaining, kBudgetBytes);
}

// --- throw routines -----------------------------------------------------------

JsError throw_termination_error(Agent& agent) {
    // Every state other than interrupted is reported as out of memory, so this is to be called
    // only once the agent is terminating.
    return throw_exception_with_static_message(agent, ExceptionType::Error,
                                               agent.termination_state == kTerminationInterrupted
                                                   ? "Script terminated: interrupted"
                                                   : "Script terminated: out of memory");
}

JsError throw_unsupported_instruction(Agent& agent, uint8_t opcode) {
    std::string text(bytecode::instruction_name(Instruction(opcode)));
    text += " is not supported by the interpreter yet";
    return throw_exception_with_message(agent, ExceptionType::SyntaxError, text);
}

// --- exception routing ----------------------------------------------------------

bool Vm::handle_error(Agent& agent, Vm& vm, const JsError& error) {
    // Checked before any handler is popped, so a script's catch block cannot swallow an interrupt
    // or an out-of-memory stop.
    if (agent.termination_state != kTerminationRunning) return false;
    // Handlers below handler_base are not for the current call. With one handler and a base of 1
    // the error is passed on and the handler stays.
    if (vm.exception_handler_stack.size() <= vm.handler_base) return false;
    // Copied, because popping destroys the entry that back() refers to.
    ExceptionHandler handler = vm.exception_handler_stack.back();
    vm.exception_handler_stack.pop_back();
    if (handler.kind == ExceptionHandlerKind::CatchBlock) {
        if (agent.trace) {
            std::fprintf(stderr, "Error: %s\n", debug_value(agent, error.value).c_str());
            std::fprintf(stderr, "Jumping to catch block in %u\n\n", handler.ip);
        }
        if (!agent.execution_context_stack.empty()) {
            ExecutionContext& context = agent.execution_context_stack.back();
            // The throw may come from inside nested scopes, so the block continues with the
            // environments kept in its handler. note_this() comes after both assignments and
            // therefore works on the restored ones.
            context.lexical_environment = handler.lexical_environment;
            context.variable_environment = handler.variable_environment;
            context.note_this();
        }
        vm.ip = handler.ip;
        vm.result = error.value;
        return true;
    }
    // The error is dropped and execution goes on one byte further, so this handler only suits a
    // one-byte instruction. The result register is left alone.
    vm.ip = checked_offset(vm.ip, 1);
    if (agent.trace) std::fprintf(stderr, "Ignoring throw error and skipping to %u\n\n", vm.ip);
    return true;
}

// --- resumption -------------------------------------------------------------------

namespace {

SuspendedVmState& suspended_state(SuspendedVm& suspended) {
    auto* state = dynamic_cast<SuspendedVmState*>(suspended.get());
    // A null pointer also fails the cast, so an already consumed suspension ends here too.
    if (!state) panic("interpreter: a suspended machine that the interpreter did not make");
    return *state;
}

ExecutionResult finish_resumed(Agent& agent, Vm& vm, uint32_t executable) {
    ExecutionResult result = Vm::run(agent, vm, executable);
    // Done for every outcome. After another yield the stacks have already moved into the new
    // state, so none of them is pooled here.
    Vm::release_buffers(agent, vm);
    return result;
}

}  // namespace

ExecutionResult Vm::resume(Agent& agent, uint32_t executable, SuspendedVm suspended, Value value) {
    Vm vm = from_suspended(std::move(suspended_state(suspended)));
    // Takes the place of the yielded value in the result register, where the instruction after the
    // yield finds it.
    vm.result = value;
    return finish_resumed(agent, vm, executable);
}

ExecutionResult Vm::resume_with_error(Agent& agent, uint32_t executable, SuspendedVm suspended,
                                      JsError error) {
    Vm vm = from_suspended(std::move(suspended_state(suspended)));
    // The error is routed before any instruction runs, as if the yield itself had thrown. Without
    // a handler the bytecode is not entered at all, and the buffers go straight back.
    if (!handle_error(agent, vm, error)) {
        release_buffers(agent, vm);
        return ExecutionResult{ExecutionResultKind::Throw, error.value, nullptr};
    }
    return finish_resumed(agent, vm, executable);
}

// --- debug forms ----------------------------------------------------------------

JsResult<std::optional<Value>> Vm::iterator_step_result(Agent& agent, Value result) {
    JsResult<std::optional<Value>> step = iterator_result_done_and_value(agent, result);
    // When reading the result throws, the iterator is dropped from the parked Vm that asked for
    // the step, so a Vm has to be parked before this is called.
    if (!step) {
        if (agent.vm_stack.empty()) panic("No VM found");
        release_top_iterator(agent.vm_stack.back()->iterator_stack);
    }
    return step;
}

void Vm::release_top_iterator(std::vector<VmIteratorRecord>& iterator_stack) {
    if (iterator_stack.empty()) return;
    // The record is overwritten, not popped, so the depth of the stack stays the same for the code
    // that pops it later.
    iterator_stack.back() = VmIteratorRecord::empty_slice();
}

std::string Vm::debug_form() const {
    std::string out = "Vm { ip: " + std::to_string(ip) + ", stack: [";
    for (size_t i = 0; i < stack.size(); ++i) {
        if (i) out += ", ";
        out += raw_value_text(stack[i]);
    }
    out += "], reference_stack: " + std::to_string(reference_stack.size()) + " entries";
    out += ", iterator_stack: " + std::to_string(iterator_stack.size()) + " entries";
    out += ", exception_handler_stack: [";
    for (size_t i = 0; i < exception_handler_stack.size(); ++i) {
        if (i) out += ", ";
        const ExceptionHandler& h = exception_handler_stack[i];
        out += h.kind == ExceptionHandlerKind::CatchBlock
                   ? "CatchBlock { ip: " + std::to_string(h.ip) + " }"
                   : std::string("IgnoreErrorAndNextInstruction");
    }
    out += "], result: " + (result ? raw_value_text(*result) : std::string("None"));
    out += ", reference: " + std::string(reference ? "Some" : "None");
    out += ", depth: " + std::to_string(depth) + ", handler_base: " + std::to_string(handler_base);
    out += ", limit: " + std::to_string(limit) + ", counted_from: " + std::to_string(counted_from) +
           " }";
    return out;
}

std::string Vm::executable_listing(const Agent& agent, uint32_t handle) {
    const bytecode::Executable& exe = executable_at(agent, handle);
    std::string out;
    const uint8_t* code = exe.code_begin();
    uint32_t end = exe.code_length();
    uint32_t ip = 0;
    while (ip < end) {
        uint8_t op = code[ip];
        out += std::to_string(ip) + ": ";
        const auto& info = bytecode::info(Instruction(op));
        out += info.name;
        for (uint32_t i = 0; i < info.operand_count; ++i) {
            uint32_t at = ip + bytecode::operand_offset(Instruction(op), i);
            bool wide = bytecode::operand_units(info.operands[i]) == 2;
            // Stops at an operand that would cross the end of the code and prints the instruction
            // without it. A Jump at offset 3 has its operand at 4 and needs 8 bytes of code in
            // all.
            if (at + (wide ? 4u : 2u) > end) break;
            out += i ? ", " : " ";
            out += std::to_string(wide ? bytecode::read_u32(code + at)
                                       : bytecode::read_u16(code + at));
        }
        out += '\n';
        // Moves by the instruction's full size, even if operands were cut off, so the loop ends at
        // or past the end.
        ip += info.bytes;
    }
    return out;
}

void Vm::print_executable(Agent& agent, uint32_t handle) {
    std::fputs(executable_listing(agent, handle).c_str(), stderr);
}

}  // namespace korva
