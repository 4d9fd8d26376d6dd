#pragma once
// The bytecode interpreter: one `Vm` record per running frame, and the loop
// `Vm::run` that executes an Executable on it until the code returns,
// throws, awaits or yields.
//
// The loop counts work in bytes of executed instructions: `limit` is the
// bound on `ip` at which the next fetch becomes a poll point (see
// docs/ENGINE.md, "The interpreter").
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "korva/korva_vm/base/calling_convention.h"
#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/interpreter/exception_handler_stack.h"
#include "korva/korva_vm/interpreter/execution_result.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/interpreter/vm_iteration_records.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

namespace bytecode {
struct ExecutableCode;
struct PropertySiteMemo;
}  // namespace bytecode

struct Agent;

// What a suspended run keeps: its four stacks and the offset after the
// suspending instruction.
struct SuspendedVmState final : SuspendedMachine {
    ValueStack stack;
    std::vector<Reference> reference_stack;
    std::vector<VmIteratorRecord> iterator_stack;
    ExceptionHandlerStack exception_handler_stack;
    uint32_t ip = 0;
};

// The answers of the out-of-line executors.
enum class ColdResult : uint8_t {
    Continue = 0,
    Return = 1,
    Yield = 2,
    YieldValue = 3,
    Await = 4,
    SuperCall = 5
};

// One instruction as the loop hands it out of line: the opcode and the
// operand word (the first two u16 operands).
struct ColdInstruction {
    uint8_t opcode = 0;
    uint32_t word = 0;
    uint16_t a() const { return uint16_t(word); }
    uint16_t b() const { return uint16_t(word >> 16); }
};

// What the end of an in-loop frame does with the callee's completion: a
// call keeps it as the result, a setter call drops it; constructs, super
// calls and generator steps complete through their own rules. A
// forwarded construct is a base constructor's construct whose frame, a
// forwarder's that ended in its forwarding call, its target took over:
// the target's completion is dropped for the this object, and the
// forwarder's context waits below the target's until the frame ends.
enum class InlineFrameKind : uint8_t {
    Call = 0,
    SetterCall = 1,
    Construct = 2,
    DerivedConstruct = 3,
    SuperCall = 4,
    DerivedSuperCall = 5,
    GeneratorStep = 6,
    ForwardedConstruct = 7,
};

// The code a frame of the loop runs: its Executable, its code and tables
// as the loop reads them, and the root heights the loop cuts back to after
// out-of-line instructions. The code and tables belong to the Executable
// record, which the frame keeps alive (the collector marks the Executable
// of the parked Vm and of every waiting caller): they stay valid until a
// collection, after which `seen_collections` no longer matches and the
// frame reads them from the record again.
struct RunningCode : bytecode::LoadedCode {
    uint32_t scoped_height = 0;
    uint32_t collections_height = 0;
};

// One slot of the Agent's pool of in-loop call frames: the caller's state
// while its callee runs in the same loop. A plain call's callee runs on
// the caller's stack, from its first argument up: the slot keeps the
// caller's frame base and the height its stack keeps, as offsets in the
// buffer. Other frames run on a stack of their own, and the caller's
// waits in `saved_stack`; a free slot keeps an empty stack buffer there
// for the next such call.
struct InlineCallFrame {
    ValueStack saved_stack;
    size_t caller_base = 0;
    size_t caller_top = 0;
    bool shares_stack = false;
    // The byte lengths of the reference and iterator stacks at the call.
    size_t reference_bytes = 0;
    size_t iterator_bytes = 0;
    uint32_t return_ip = 0;
    uint32_t caller_handler_base = 0;
    // The caller's running code as it left it, with the root heights at
    // the call, which the caller takes back when its callee ends; the
    // collector marks its Executable through `caller.handle`.
    RunningCode caller;
    // Generator steps only: the generator whose body runs in the frame, its
    // saved-state record (emptied while its stacks are the Vm's), the
    // stepping instruction's jump target, and whether the caller's
    // reference register waits on top of its reference stack.
    uint32_t generator = 0;
    SuspendedVm generator_state;
    uint32_t step_target = 0;
    bool reference_pushed = false;
    uint32_t function_environment = 0;
    InlineFrameKind kind = InlineFrameKind::Call;
};

// What a preparing routine hands to the loop's frame entry. A parameter
// flag of 2 means that no in-loop call is possible.
struct InlineCallRequest {
    // Provided, so that a request made in place is not zero-filled before
    // its preparing routine stores every field.
    InlineCallRequest() {}
    uint8_t parameter_flag = 2;  // 1: the callee takes its arguments as its first stack slots
    uint16_t parameter_count = 0;
    uint32_t function = 0;    // the ECMAScriptFunction
    uint32_t executable = 0;  // its Executable handle
    uint8_t environment_mode = 0;
    InlineFrameKind kind = InlineFrameKind::Call;
    uint16_t argument_count = 0;
    uint8_t selector = 131;  // the call opcode whose rule gives the this value
};

// A run that makes one call after another of the same plain function: at
// the return of the run's outermost frame the loop hands the completion
// value to `restart`, which ends that call and either begins the next one
// (its context pushed, its registers on the emptied stacks: true; the loop
// goes on at the first instruction with the budget the call left) or ends
// the run (false, or the error the run then throws). The Vm is not parked
// while `restart` runs: it empties the Vm's stacks before anything that
// may collect.
struct RunRestart {
    virtual JsResult<bool> restart(Agent& agent, Vm& vm, Value completion) = 0;

  protected:
    ~RunRestart() = default;
};

struct Vm {
    uint32_t ip = 0;
    ValueStack stack;
    std::vector<Reference> reference_stack;
    std::vector<VmIteratorRecord> iterator_stack;
    ExceptionHandlerStack exception_handler_stack;
    std::optional<Value> result;
    std::optional<Reference> reference;
    uint32_t depth = 0;
    uint32_t handler_base = 0;
    uint32_t limit = 0;
    uint32_t counted_from = 0;
    // The Executable the innermost frame runs (the run's own, or an in-loop
    // callee's), where the collector sees it while the Vm is parked: code
    // that no frame, function or root names any more is freed.
    uint32_t executable = 0;
    // Set for a run of successive calls (see RunRestart).
    RunRestart* restart = nullptr;

    // A fresh record whose value stack comes from the Agent's pools.
    static Vm create(Agent& agent);
    // A record rebuilt from a suspension.
    static Vm from_suspended(SuspendedVmState&& state);

    // Runs the Executable (1-based handle) on `vm`.
    static ExecutionResult run(Agent& agent, Vm& vm, uint32_t executable);
    // Resumes a suspended run with a value in the result register, or
    // routes an error at the suspension point first.
    static ExecutionResult resume(Agent& agent, uint32_t executable, SuspendedVm suspended,
                                  Value value);
    static ExecutionResult resume_with_error(Agent& agent, uint32_t executable,
                                             SuspendedVm suspended, JsError error);

    // Exception routing's first step: pops the top handler of the running
    // code and moves `ip` to its target. Acts only while the Agent runs.
    static bool handle_error(Agent& agent, Vm& vm, const JsError& error);
    // Hands the run's remaining budget to the innermost parked Vm, or to
    // the Agent's budget pool.
    static void hand_back_budget(Agent& agent, const Vm& vm);
    // The request of an in-loop call of a script function, when the
    // function may run in place (plain body, no class constructor, compiled,
    // at most 3500 execution contexts); empty otherwise.
    static std::optional<InlineCallRequest> prepare_script_call(Agent& agent, uint32_t function,
                                                                uint16_t argument_count,
                                                                uint8_t selector);
    // The same for a bound function without bound arguments whose target
    // may run in place: the bound this is planted where the call's this
    // rule reads it (the reference register, the top of the reference
    // stack, or the slot below the callee, which must exist).
    static std::optional<InlineCallRequest> prepare_inline_bound_call(Agent& agent, Vm& vm,
                                                                      uint32_t bound,
                                                                      uint16_t argument_count,
                                                                      uint8_t selector);
    // Moves the four vectors and `ip` into a trimmed suspension and leaves
    // the record empty.
    static SuspendedVm suspend(Vm& vm);
    // Gives the finished record's buffers back to the Agent's pools.
    static void release_buffers(Agent& agent, Vm& vm);
    // The listing printed before a run in trace mode.
    static void print_executable(Agent& agent, uint32_t executable);
    static std::string executable_listing(const Agent& agent, uint32_t executable);

    // One step of a generic iterator from the result of its next method:
    // the value, or nothing when done. Runs with the caller parked on the
    // Agent's `vm_stack`; on an error the caller's top iterator entry is
    // released, so the failed iterator is not closed again while the error
    // unwinds.
    static JsResult<std::optional<Value>> iterator_step_result(Agent& agent, Value result);
    // Finishes the top entry of an iterator stack: it becomes an
    // EmptySliceIterator (a for-in walk is freed). Nothing on an empty
    // stack; the stack keeps its length.
    static void release_top_iterator(std::vector<VmIteratorRecord>& iterator_stack);

    std::string debug_form() const;
};

// The slots of the frame pool whose in-loop calls are still running: their
// saved stacks hold the callers' values, which the collector must trace.
std::span<InlineCallFrame> inline_call_frames_in_use(Agent& agent);

// Parking: a Vm is on the Agent's `vm_stack` while a collection or a call
// out of an instruction runs, so the collector sees its values.
void park_vm(Agent& agent, Vm& vm);
void unpark_vm(Agent& agent, Vm& vm);

// The out-of-line executors; `vm.ip` already points past the instruction.
// The cold one and the literal executors it hands on to take their first
// words in registers on 32-bit x86 (the result's address, the agent, the
// Vm), where each hop pushed five words.
KORVA_ARGUMENTS_IN_REGISTERS JsResult<ColdResult> execute_cold_instruction(
    Agent& agent, Vm& vm, uint32_t executable, ColdInstruction instruction);
JsResult<> execute_hot_instruction(Agent& agent, Vm& vm, uint32_t executable,
                                   ColdInstruction instruction);

// The shared throw routines of the interpreter.
JsError throw_termination_error(Agent& agent);
JsError throw_unsupported_instruction(Agent& agent, uint8_t opcode);

// The interpreter's operations table; `install_interpreter` puts it into
// the Agent.
const InterpreterOperations& vm_interpreter_operations();
void install_interpreter(Agent& agent);

// Value stacks above this many values are freed, not pooled.
inline constexpr uint32_t kPooledBufferCapacity = 1024;
inline constexpr uint32_t kBufferPoolEntries = 32;
inline constexpr uint32_t kBudgetBytes = 2048;
inline constexpr uint32_t kRunPollUnits = 8;
// An idle frame pool above this many slots is cut back to it.
inline constexpr uint32_t kIdleFramePoolSlots = 64;

}  // namespace korva
