// In-loop call frames: a script function called from bytecode runs in the
// caller's activation of the loop. Its caller's stack, heights, handler base,
// return offset and code wait in a slot of the Agent's frame pool until the
// callee returns, or until an error that the callee does not catch ends it.
#include <memory>
#include <type_traits>
#include <utility>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/known_builtin_calls.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/execution_context.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/env/ordinary_call_context.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_arguments.h"
#include "korva/korva_vm/interpreter/vm_calls_construct.h"
#include "korva/korva_vm/interpreter/vm_forwarded_calls.h"
#include "korva/korva_vm/interpreter/vm_plain_calls.h"
#include "korva/korva_vm/interpreter/vm_plain_constructs.h"
#include "korva/korva_vm/interpreter/vm_plain_returns.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_leaf_answers.h"
#include "korva/korva_vm/interpreter/vm_leaf_evaluation.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/function_records.h"

namespace korva {

namespace {

constexpr uint32_t kFrameStackCapacity = 32;

// The length of the code a forwarding function without parameters begins
// with when its argument list's slot is its first stack slot:
// ArgumentsOfForwardingCall of slot 0 at the entry (5 bytes) puts the
// list's position into the result register, Load moves it into the slot
// and IteratorPop drops the list's iterator. 0 for any other code. The
// forwarding entry leaves the state those instructions leave, with the
// arguments below the frame in place of the list.
uint32_t forwarding_entry_length(const bytecode::Executable& exe) {
    using bytecode::Instruction;
    constexpr uint32_t kLength = kForwardingEntryLength;
    if (!exe.instructions || exe.code_length() < kLength || exe.direct_argument_count) return 0;
    const uint8_t* code = exe.code_begin();
    const bool entry = code[0] == uint8_t(Instruction::ArgumentsOfForwardingCall) &&
                       bytecode::read_u16(code + 1) == 0 && bytecode::read_u16(code + 3) == 0 &&
                       code[5] == uint8_t(Instruction::Load) &&
                       code[6] == uint8_t(Instruction::IteratorPop);
    return entry ? kLength : 0;
}

}  // namespace

// The this value a reference gives a call.
Value call_this_of_reference(Agent& agent, const std::optional<Reference>& reference) {
    return call_this_of_reference(agent, reference ? &*reference : nullptr);
}

Value call_this_of_reference(Agent& agent, const Reference* reference) {
    if (!reference || reference->is_none()) return Value::undefined();
    switch (reference->plain_kind()) {
        case ReferenceKind::Property:
        case ReferenceKind::PropertyExpression:
            return reference->base;
        case ReferenceKind::Super:
        case ReferenceKind::SuperExpression:
            return reference->this_value;
        case ReferenceKind::Variable: {
            EnvironmentIndex env = reference->environment;
            if (env.kind == EnvironmentKind::Object) {
                const ObjectEnvironmentRecord& record = object_record(agent, env.index);
                if (record.with_environment) return record.binding_object;
            }
            return Value::undefined();
        }
        default:
            panic(
                "internal error: entered unreachable code: a call through an unresolvable "
                "reference");
    }
}

std::optional<InlineCallRequest> first_call_request(Agent& agent, uint32_t function,
                                                    uint16_t argument_count, uint8_t selector,
                                                    const ECMAScriptFunctionRecord** record) {
    if (agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function}].uncompiled ==
        0)
        return std::nullopt;
    compile_on_first_call(agent, function);
    return script_call_request(agent, function, argument_count, selector, record);
}

std::optional<InlineCallRequest> Vm::prepare_script_call(Agent& agent, uint32_t function,
                                                         uint16_t argument_count,
                                                         uint8_t selector) {
    return script_call_request(agent, function, argument_count, selector);
}

std::optional<InlineCallRequest> Vm::prepare_inline_bound_call(Agent& agent, Vm& vm, uint32_t bound,
                                                               uint16_t argument_count,
                                                               uint8_t selector) {
    const BoundFunctionRecord& record =
        agent.heap.functions.bound[HeapIndex<BoundFunctionKind>{bound}];
    if (!record.bound_arguments.empty() || record.target.tag() != Tag::ECMAScriptFunction)
        return std::nullopt;
    auto request = prepare_script_call(agent, record.target.heap_index(), argument_count, selector);
    if (!request) return std::nullopt;
    const Value bound_this = record.bound_this;
    if (selector == uint8_t(bytecode::Instruction::EvaluateCallOnThis)) {
        // The this slot lies below the callee, which lies below the arguments.
        if (vm.stack.size() < size_t(argument_count) + 2) return std::nullopt;
        vm.stack[vm.stack.size() - argument_count - 2] = bound_this;
        return request;
    }
    Reference planted = Reference::property(bound_this, prototype_key(agent), false);
    if (selector == uint8_t(bytecode::Instruction::PopReferenceAndEvaluateCall)) {
        if (vm.reference_stack.empty()) panic("interpreter: a bound call without its reference");
        vm.reference_stack.back() = planted;
    } else {
        vm.reference = planted;
    }
    return request;
}

namespace {

// The frame entry's steps, inlined into the call path; the generator steps
// reach them through the functions below.
[[gnu::always_inline]] inline InlineCallFrame& next_frame_slot(VmBufferPools& pools) {
    if (!holds_position(pools.frames, pools.frames_in_use)) [[unlikely]] {
        pools.frames.emplace_back();
        pools.frames.back().saved_stack.reserve(kFrameStackCapacity);
    }
    return pools.frames[pools.frames_in_use];
}

// The caller's code waits in the slot with the root heights at the call;
// the callee starts with the same heights. No root names the callee's
// Executable: the collector marks it through `vm.executable` while the Vm
// is parked, and each waiting caller's through its slot.
[[gnu::always_inline]] inline void record_caller(Agent& agent, VmBufferPools& pools, Vm& vm,
                                                 RunningCode& running, InlineCallFrame& slot,
                                                 InlineFrameKind kind) {
    slot.return_ip = vm.ip;
    slot.shares_stack = false;
    copy_by_moves(slot.caller, running);
    const uint32_t scoped_height = uint32_t(agent.scoped_roots.size());
    slot.caller.scoped_height = scoped_height;
    slot.caller.collections_height = uint32_t(agent.scoped_collections.size());
    running.scoped_height = scoped_height;
    slot.kind = kind;
    slot.function_environment = 0;
    ++pools.frames_in_use;
    if (vm.depth == UINT32_MAX) panic("interpreter: in-loop call depth overflow");
    ++vm.depth;
    vm.ip = 0;
}

// The callee's `count` parameters onto `stack`, which has room for them:
// the first of the `n` arguments at `from`, then undefined for the rest.
[[gnu::always_inline]] inline void push_parameters(ValueStack& stack, const Value* from, size_t n,
                                                   size_t count) {
    const size_t given = n < count ? n : count;
    for (size_t i = 0; i < given; ++i) {
        if (stack.size() == stack.capacity()) __builtin_unreachable();
        stack.push_back(from[i]);
    }
    for (size_t i = given; i < count; ++i) {
        if (stack.size() == stack.capacity()) __builtin_unreachable();
        stack.push_back(Value::undefined());
    }
}

[[gnu::always_inline]] inline void run_code(Agent& agent, Vm& vm, RunningCode& running,
                                            uint32_t executable) {
    running.handle = executable;
    vm.executable = executable;
    running.collections_height = uint32_t(agent.scoped_collections.size());
    load_memoised_code(agent, running);
}

// The same for a call: the code is the Executable's memo when a call
// read it since the last collection.
[[gnu::always_inline]] inline void run_callee_code(Agent& agent, Vm& vm, RunningCode& running,
                                                   uint32_t executable, uint32_t collections_height,
                                                   bytecode::Executable* code) {
    vm.executable = executable;
    running.handle = executable;
    if (code) {
        load_memoised_code(agent, *code, running);
    } else {
        load_memoised_code(agent, running);
    }
    running.collections_height = collections_height;
}

}  // namespace

InlineCallFrame& take_frame_slot(Agent& agent) {
    return next_frame_slot(vm_pools(agent));
}

void save_caller(Agent& agent, Vm& vm, RunningCode& running, InlineCallFrame& slot,
                 InlineFrameKind kind) {
    record_caller(agent, vm_pools(agent), vm, running, slot, kind);
}

void switch_to_code(Agent& agent, Vm& vm, RunningCode& running, uint32_t executable) {
    run_code(agent, vm, running, executable);
}

namespace {

// The argument list of a frame entered with the `n` values at `from`: an
// entry of the scoped collections made in place, whose vector comes from
// the spare ones, and the callee's first iterator over it. Answers the
// collections' height above the list.
[[gnu::always_inline]] inline uint32_t push_argument_list(Agent& agent, Vm& vm, const Value* from,
                                                          size_t n) {
    auto collections = agent.scoped_collections.borrow_mut();
    std::vector<ScopedCollection>& entries = *collections;
    const uint32_t position = uint32_t(entries.size());
    if (entries.size() == entries.capacity()) [[unlikely]]
        entries.reserve(entries.capacity() < 2 ? 4 : entries.capacity() * 2);
    ScopedCollection& entry = entries.emplace_back();
    entry.kind = kCollectionArguments;
    std::vector<Value>& list = entry.values;
    std::vector<std::vector<Value>>& spare = agent.argument_vector_pool;
    if (!spare.empty()) [[likely]] {
        list.swap(spare.back());
        spare.pop_back();
        list.clear();
    }
    if (list.capacity() < n) list.reserve(n);
    // The arguments (few) are copied one by one, which costs less than
    // the library's block copy.
    for (size_t i = 0; i < n; ++i) {
        if (list.size() == list.capacity()) __builtin_unreachable();
        list.push_back(from[i]);
    }
    vm.iterator_stack.push_back(VmIteratorRecord::slice(position));
    return position + 1;
}

// The frame entry, inlined where the request's fields are known, so that
// a plain call's entry leaves out the steps of the other kinds.
// A caller that has the callee's call memo and Executable hands them in
// (`memo`, `code`); nothing moves either before the entry reads them.
[[gnu::always_inline]] inline void enter_frame(Agent& agent, VmBufferPools& pools, Vm& vm,
                                               RunningCode& running,
                                               const InlineCallRequest request,
                                               const ScriptCallMemo* memo = nullptr,
                                               bytecode::Executable* code = nullptr) {
    InlineCallFrame& slot = next_frame_slot(pools);
    // The callee starts on the slot's empty stack; the caller's waits in it.
    vm.stack.swap(slot.saved_stack);
    ValueStack& caller = slot.saved_stack;
    const size_t n = request.argument_count;
    if (n > caller.size())
        panic("interpreter: an in-loop call with more arguments than its stack holds");
    const size_t first = caller.size() - n;

    // The this value's source and the cut point of the caller's stack.
    size_t cut;
    const Value this_value = take_call_this(agent, vm, request.selector, caller, first, cut);

    slot.reference_bytes = byte_length(vm.reference_stack);
    slot.iterator_bytes = byte_length(vm.iterator_stack);
    slot.caller_handler_base = vm.handler_base;
    vm.handler_base = uint32_t(vm.exception_handler_stack.size());

    // The arguments: the callee's first stack slots, or a list, which is
    // the callee's first iterator (its parameters bind from it). The
    // callee's stack is the slot's empty buffer.
    // The callee's collection height: the caller's, or above its list.
    uint32_t collections_height;
    if (request.parameter_flag == 1) {
        const size_t count = request.parameter_count;
        ValueStack& stack = vm.stack;
        // Room for every parameter first (the slot's buffer has it unless
        // it was given up after growing large), so that the pushes below
        // neither check nor grow the buffer.
        if (count != 0) {
            if (stack.capacity() - stack.size() < count) [[unlikely]]
                stack.reserve(stack.size() + count);
            push_parameters(stack, caller.data() + first, n, count);
        }
        // The cut lies below the arguments: the caller's stack only shrinks.
        caller.erase(caller.begin() + std::ptrdiff_t(cut), caller.end());
        record_caller(agent, pools, vm, running, slot, request.kind);
        collections_height = slot.caller.collections_height;
    } else {
        // The caller's heights are taken below the list.
        record_caller(agent, pools, vm, running, slot, request.kind);
        collections_height = push_argument_list(agent, vm, caller.data() + first, n);
        caller.resize(cut);
    }

    if (request.kind == InlineFrameKind::DerivedConstruct ||
        request.kind == InlineFrameKind::DerivedSuperCall) {
        // The this binding stays uninitialized until super(...) binds it;
        // the frame keeps the environment for the completion.
        const Value new_target = in_place_new_target(agent, request.function, request.kind);
        ExecutionContext& context = new_function_environment(agent, request.function, new_target);
        if (!context.runs_script() || context.lexical_environment.kind != EnvironmentKind::Function)
            panic(
                "internal error: entered unreachable code: PrepareForOrdinaryCall made no Function "
                "Environment "
                "Record");
        slot.function_environment = context.lexical_environment.index;
    } else if (request.environment_mode == 0 && (request.kind == InlineFrameKind::Construct ||
                                                 request.kind == InlineFrameKind::SuperCall)) {
        // A base constructor with a function environment of its own: its
        // new.target is the construct's, its this the object made before
        // the entry.
        const Value new_target = in_place_new_target(agent, request.function, request.kind);
        ExecutionContext& context = new_function_environment(agent, request.function, new_target);
        if (!context.runs_script() || context.lexical_environment.kind != EnvironmentKind::Function)
            panic("constructorEnv is not a Function Environment Record");
        ordinary_call_bind_this(agent, request.function, context.lexical_environment.index,
                                this_value);
    } else if (request.environment_mode != 0) {
        if (memo) {
            push_prepared_call_context(agent, memo->context, memo->this_mode,
                                       request.environment_mode, this_value);
        } else {
            push_ordinary_call_context(agent, request.function, request.environment_mode,
                                       this_value);
        }
    } else {
        prepare_ordinary_call(agent, request.function, 0, this_value);
    }

    run_callee_code(agent, vm, running, request.executable, collections_height, code);
}

}  // namespace

void enter_inline_frame(Agent& agent, Vm& vm, RunningCode& running,
                        const InlineCallRequest& requested) {
    // A copy the stores below cannot alias, so its fields stay in registers.
    enter_frame(agent, vm_pools(agent), vm, running, InlineCallRequest(requested));
}

void free_large_frame_stack(InlineCallFrame& slot) {
    ValueStack().swap(slot.saved_stack);
}

void cut_idle_frame_pool(VmBufferPools& pools) {
    pools.frames.resize(kIdleFramePoolSlots);
}

void cut_roots_after_return(Agent& agent, size_t scoped_height, size_t collections_height) {
    if (agent.scoped_roots.size() > scoped_height) {
        auto roots = agent.scoped_roots.borrow_mut();
        roots->resize(scoped_height);
    }
    if (agent.scoped_collections.size() > collections_height) {
        auto collections = agent.scoped_collections.borrow_mut();
        std::vector<std::vector<Value>>& spare = agent.argument_vector_pool;
        while (collections->size() > collections_height) {
            ScopedCollection& top = collections->back();
            if (top.kind == kCollectionArguments) {
                // An argument list's vector is kept for the next one, as
                // give_back_argument_vector keeps it, without the call.
                const size_t room = top.values.capacity();
                if (room >= 1 && room <= kArgumentPoolCapacity && spare.size() < kArgumentPoolSize)
                    [[likely]] {
                    spare.emplace_back().swap(top.values);
                } else {
                    give_back_argument_vector(agent, std::move(top.values));
                }
            }
            collections->pop_back();
        }
    }
}

std::span<InlineCallFrame> inline_call_frames_in_use(Agent& agent) {
    VmBufferPools& pools = vm_pools(agent);
    return std::span<InlineCallFrame>(pools.frames.data(), pools.frames_in_use);
}

namespace {

// The end of every in-loop frame, inlined into the return path: the
// caller is restored and the frame's slot answered, whose kind and
// completion fields hold until the next entry takes the slot.
[[gnu::always_inline]] inline InlineCallFrame& end_frame(Agent& agent, VmBufferPools& pools, Vm& vm,
                                                         RunningCode& running) {
    if (!agent.execution_context_stack.empty()) agent.execution_context_stack.pop_back();
    if (vm.depth == 0) panic("interpreter: an in-loop return without its call frame");
    --vm.depth;
    if (pools.frames_in_use == 0) panic("interpreter: an in-loop return without its call frame");
    InlineCallFrame& slot = pools.frames[--pools.frames_in_use];
    // The forwarder's context, which waited below its target's.
    if (slot.kind == InlineFrameKind::ForwardedConstruct && !agent.execution_context_stack.empty())
        agent.execution_context_stack.pop_back();

    restore_caller_stack(vm, slot);

    truncate_to_bytes(vm.reference_stack, slot.reference_bytes);
    truncate_to_bytes(vm.iterator_stack, slot.iterator_bytes);
    truncate_to_height(vm.exception_handler_stack, vm.handler_base);
    vm.handler_base = slot.caller_handler_base;

    vm.ip = slot.return_ip;
    vm.reference.reset();
    running = slot.caller;
    vm.executable = running.handle;
    const size_t scoped_height = running.scoped_height;
    const size_t collections_height = running.collections_height;

    // Slot 0 stays where it is when an idle pool is cut.
    if (pools.frames_in_use == 0 && pools.frames.size() > kIdleFramePoolSlots)
        cut_idle_frame_pool(pools);

    if (agent.scoped_roots.size() > scoped_height ||
        agent.scoped_collections.size() > collections_height)
        cut_roots_after_return(agent, scoped_height, collections_height);
    return slot;
}

[[gnu::always_inline]] inline InlineCallFrame& end_frame(Agent& agent, Vm& vm,
                                                         RunningCode& running) {
    return end_frame(agent, vm_pools(agent), vm, running);
}

// What the ended frame in `slot` hands to its completion. The this object
// made before a base constructor's entry waits on top of the restored
// caller's stack; it is taken off whether the frame delivers or not.
EndedFrame ended_frame(Vm& vm, InlineCallFrame& slot) {
    EndedFrame ended;
    ended.kind = slot.kind;
    ended.function_environment = slot.function_environment;
    slot.function_environment = 0;
    if (ended.kind == InlineFrameKind::GeneratorStep) {
        ended.generator = slot.generator;
        ended.generator_state = std::move(slot.generator_state);
        ended.step_target = slot.step_target;
        ended.reference_pushed = slot.reference_pushed;
        slot.generator = 0;
    }
    if (ended.kind == InlineFrameKind::Construct || ended.kind == InlineFrameKind::SuperCall ||
        ended.kind == InlineFrameKind::ForwardedConstruct) {
        if (!vm.stack.empty()) {
            ended.created = vm.stack.back();
            vm.stack.pop_back();
        }
    }
    return ended;
}

}  // namespace

EndedFrame end_inline_frame(Agent& agent, Vm& vm, RunningCode& running) {
    return ended_frame(vm, end_frame(agent, vm, running));
}

namespace {

// The loop's registers after a switch of the running code: the budget
// left before the switch carries over to `vm.ip` in the new code, whose
// tables `running` holds as of the present collection count.
[[gnu::always_inline]] inline void set_registers(const Agent& agent, const Vm& vm,
                                                 const RunningCode& running, uint32_t carried,
                                                 uint32_t& ip, uint32_t& limit, uint32_t& bound) {
    ip = vm.ip;
    limit = checked_offset(ip, carried);
    bound = agent.trace ? 0 : std::min(limit, running.length);
}

// The same for code whose tables are read again after a collection.
[[gnu::always_inline]] inline void switch_registers(Agent& agent, const Vm& vm,
                                                    RunningCode& running, uint32_t carried,
                                                    uint32_t& ip, uint32_t& limit,
                                                    uint32_t& bound) {
    if (agent.loaded_code_stamp() != running.seen_collections) [[unlikely]]
        load_running_code(agent, running);
    set_registers(agent, vm, running, carried, ip, limit, bound);
}

}  // namespace

namespace {

// Sets `memo` (its other fields filled, of a function that takes its
// arguments as a list and runs in mode 1 or 2) to take the forwarding
// entry when its code begins as a forwarding function's does.
[[gnu::noinline]] void note_forwarding_entry(const Agent& agent, ScriptCallMemo& memo) {
    if (forwarding_entry_length(agent.executables[memo.executable - 1]) == 0) return;
    memo.forwards = true;
    memo.parameter_bytes = uint32_t(sizeof(Value));
}

// A memo as eight 16-byte pieces, which a swap trades in as many wide
// loads and stores; a copy of the record goes by the string instructions.
using MemoPiece = unsigned char __attribute__((vector_size(16), may_alias));
static_assert(std::is_trivially_copyable_v<ScriptCallMemo> &&
              sizeof(ScriptCallMemo) == 8 * sizeof(MemoPiece));

[[gnu::always_inline]] inline MemoPiece* memo_pieces(ScriptCallMemo& memo) {
    return reinterpret_cast<MemoPiece*>(&memo);
}

// Trades the records of two memos.
[[gnu::always_inline]] inline void swap_call_memos(ScriptCallMemo& a, ScriptCallMemo& b) {
    MemoPiece* x = memo_pieces(a);
    MemoPiece* y = memo_pieces(b);
#pragma GCC unroll 8
    for (size_t i = 0; i < 8; ++i) {
        const MemoPiece kept = x[i];
        x[i] = y[i];
        y[i] = kept;
    }
}

// Counts the memo `memo`, which holds and which a fill puts out of its
// entry for another function's, and makes the spilled ones when that
// count reaches kSpillsBeforeTable between two collections.
[[gnu::noinline]] void count_put_out_memo(const Agent& agent, VmBufferPools& pools,
                                          const ScriptCallMemo& memo) {
    if (pools.put_out_collections != agent.collection_counter) {
        pools.put_out_collections = agent.collection_counter;
        pools.memos_put_out = 0;
    }
    if (++pools.memos_put_out < kSpillsBeforeTable) return;
    pools.spilled_calls = std::make_unique<SpilledCallMemos>();
    pools.leaf_forms = std::make_unique<LeafFormMemos>();
    ScriptCallMemo& kept = (*pools.spilled_calls)[memo.function % kSpilledCallMemos];
    copy_by_moves(kept, memo);
    kept.displaced_calls = 0;
}

// Keeps the memo `memo`, which an entry puts out for a function that runs
// the Executable `executable`, among the spilled ones when it holds and
// runs other code (see `put_out_call_memo`).
[[gnu::always_inline]] inline void spill_call_memo(const Agent& agent, SpilledCallMemos& spilled,
                                                   const ScriptCallMemo& memo,
                                                   uint32_t executable) {
    if (memo.function == 0 || memo.epoch != agent.collection_epoch || memo.executable == executable)
        return;
    ScriptCallMemo& kept = spilled[memo.function % kSpilledCallMemos];
    copy_by_moves(kept, memo);
    kept.displaced_calls = 0;
}

// Puts the memo of the entry `memo` out for `function`'s, which runs the
// Executable `executable`. Once the spilled memos are made, it goes there;
// before, when `function` is the one the entry's last fill put out, the
// two take the entry in turn, and the memo goes to the displaced ones for
// its next call to take back. A memo that no longer holds is dropped, and
// so is one of a closure of the same code: a loop that makes a closure and
// calls it puts out the last one's memo at every call, and would fill the
// table with memos no call takes back.
[[gnu::always_inline]] inline void put_out_call_memo(Agent& agent, VmBufferPools& pools,
                                                     ScriptCallMemo& memo, uint32_t function,
                                                     uint32_t executable) {
    if (SpilledCallMemos* const spilled = pools.spilled_calls.get()) {
        spill_call_memo(agent, *spilled, memo, executable);
        return;
    }
    const uint32_t outgoing = memo.function;
    if (outgoing == 0 || memo.epoch != agent.collection_epoch) return;
    if (memo.put_out != function) {
        memo.put_out = outgoing;
        if (memo.executable != executable) count_put_out_memo(agent, pools, memo);
        return;
    }
    ScriptCallMemo& displaced = pools.displaced_calls[outgoing % kDisplacedCallMemos];
    copy_by_moves(displaced, memo);
    displaced.displaced_calls = 0;
    pools.displaced_clocks[outgoing % kDisplacedCallMemos] = DisplacedCallClock{agent.polls, 0, 0};
}

// Takes the spilled memo of `function` into its entry `memo` when the table
// keeps one that holds, putting the entry's memo out as a fill does; false
// otherwise. The spilled memo stays where it is: the entry's copy goes back
// over it when a fill or a take puts it out.
[[gnu::always_inline]] inline bool took_spilled_call_memo(Agent& agent, VmBufferPools& pools,
                                                          ScriptCallMemo& memo, uint32_t function) {
    SpilledCallMemos* const spilled = pools.spilled_calls.get();
    if (!spilled) return false;
    ScriptCallMemo& kept = (*spilled)[function % kSpilledCallMemos];
    if (kept.function != function || kept.epoch != agent.collection_epoch) return false;
    // Two functions of one spilled entry trade it with their entry.
    if (memo.function % kSpilledCallMemos == function % kSpilledCallMemos) {
        swap_call_memos(memo, kept);
        kept.displaced_calls = 0;
        return true;
    }
    spill_call_memo(agent, *spilled, memo, kept.executable);
    copy_by_moves(memo, kept);
    return true;
}

// The leaf form of the callee's code for the memo `memo`, whose other
// fields the fill has set: it depends on that code and on the memo's
// parameter count, this mode, entry and constructor fields alone.
LeafRead leaf_form_of_code(const Agent& agent, const ScriptCallMemo& memo) {
    // A callee whose code is one read off its this value goes by the
    // general entry, where the read is tried first.
    const bytecode::Executable& exe = agent.executables[memo.executable - 1];
    const uint8_t first = leading_opcode(exe);
    LeafRead leaf = may_begin_leaf_read(first) ? leaf_read_of(exe, memo) : LeafRead{};
    // A constructor that only stores its parameters keeps the plain entry
    // for its calls; its constructs are answered without a frame (its code
    // is of the evaluated form too, which would take them to the general
    // entry).
    if (leaf.form == LeafForm::None && memo.constructs && may_begin_leaf_stores(first))
        leaf = leaf_stores_of(exe, memo);
    if (leaf.form == LeafForm::None && may_begin_leaf_evaluation(first))
        leaf = leaf_evaluation_of(exe, memo);
    return leaf;
}

// The same, taken from the leaf form memos when they keep the form found
// for the same code and fields in this collection epoch, and kept there
// otherwise. Once the epoch has stopped (the memo holds under none), every
// fill finds the form anew.
[[gnu::always_inline]] inline LeafRead leaf_form_for_fill(const Agent& agent, VmBufferPools& pools,
                                                          const ScriptCallMemo& memo) {
    LeafFormMemos* const forms = pools.leaf_forms.get();
    if (!forms || memo.epoch != agent.collection_epoch) return leaf_form_of_code(agent, memo);
    LeafFormMemo& kept = (*forms)[memo.executable % kLeafFormMemos];
    if (kept.epoch == memo.epoch && kept.executable == memo.executable &&
        kept.parameter_count == memo.parameter_count && kept.this_mode == memo.this_mode &&
        kept.plain == memo.plain && kept.constructs == memo.constructs)
        return kept.leaf;
    const LeafRead leaf = leaf_form_of_code(agent, memo);
    kept = LeafFormMemo{memo.epoch,
                        memo.executable,
                        memo.parameter_count,
                        memo.this_mode,
                        memo.plain,
                        memo.constructs,
                        leaf};
    return leaf;
}

// Fills `memo` for an in-loop call of `function` when `script_call_request`
// lets it run in place; false, with the memo as it was, otherwise. Two
// functions whose calls alternate and whose indices share the entry trade
// it with the displaced ones in place of a fill at every call.
[[gnu::noinline]] bool fill_script_call_memo(Agent& agent, ScriptCallMemo& memo, uint32_t function,
                                             uint16_t argument_count, uint8_t selector) {
    VmBufferPools& pools = vm_pools(agent);
    ScriptCallMemo& displaced = pools.displaced_calls[function % kDisplacedCallMemos];
    if (displaced.function == function && displaced.epoch == agent.collection_epoch) [[unlikely]] {
        if (agent.execution_context_stack.size() > kMaxExecutionContexts) return false;
        const uint32_t put_out = memo.put_out;
        swap_call_memos(memo, displaced);
        memo.put_out = put_out;
        displaced.displaced_calls = 0;
        pools.displaced_clocks[function % kDisplacedCallMemos] =
            DisplacedCallClock{agent.polls, 0, 0};
        return true;
    }
    if (agent.execution_context_stack.size() <= kMaxExecutionContexts &&
        took_spilled_call_memo(agent, pools, memo, function))
        return true;
    const ECMAScriptFunctionRecord* record = nullptr;
    const std::optional<InlineCallRequest> request =
        script_call_request(agent, function, argument_count, selector, &record);
    if (!request) return false;
    put_out_call_memo(agent, pools, memo, function, request->executable);
    memo.epoch = agent.collection_epoch_to_take();
    memo.function = function;
    memo.executable = request->executable;
    memo.parameter_count = request->parameter_count;
    memo.parameter_flag = request->parameter_flag;
    memo.environment_mode = request->environment_mode;
    memo.this_mode = record->this_mode;
    memo.plain = request->parameter_flag == 1 && request->environment_mode != 0;
    memo.constructs = agent.executables[request->executable - 1].executable_word == 0;
    memo.forwards = false;
    memo.parameter_bytes = uint32_t(request->parameter_count) * uint32_t(sizeof(Value));
    memo.context = prepared_call_context(*record, function);
    memo.leaf = leaf_form_for_fill(agent, pools, memo);
    if (memo.leaf.form != LeafForm::None && !is_stores_form(memo.leaf.form)) memo.plain = false;
    if (memo.parameter_flag == 0 && memo.environment_mode != 0) [[unlikely]]
        note_forwarding_entry(agent, memo);
    memo.constructed = ConstructedRoot{};
    return true;
}

}  // namespace

[[gnu::noinline]] SwitchedRegisters collect_after_entry(Agent& agent, Vm& vm, RunningCode& running,
                                                        uint32_t carried) {
    uint32_t ip = 0;
    uint32_t limit = 0;
    uint32_t bound = 0;
    park_vm(agent, vm);
    agent.collect_garbage(agent);
    unpark_vm(agent, vm);
    if (agent.termination_state != kTerminationRunning) carried = 8;
    switch_registers(agent, vm, running, carried, ip, limit, bound);
    return switched_to(ip, limit, bound);
}

namespace {

// The loop's registers after a call entered the callee's frame, with a
// collection run first when one became due at the entry.
[[gnu::always_inline]] inline void after_entry(Agent& agent, Vm& vm, RunningCode& running,
                                               uint32_t carried, uint32_t& ip, uint32_t& limit,
                                               uint32_t& bound) {
    if (collection_due(agent)) [[unlikely]] {
        const SwitchedRegisters after = collect_after_entry(agent, vm, running, carried);
        ip = switched_ip(after);
        limit = switched_limit(after);
        bound = switched_bound(after, agent.trace, running);
        return;
    }
    // The callee starts at its first instruction.
    ip = 0;
    limit = carried;
    bound = agent.trace ? 0 : std::min(limit, running.length);
}

// The general entry of a frame of `kind` for the function whose memo is
// `memo`, from the instruction at `ip` (3 bytes), whose opcode `selector`
// gives the callee's this value.
[[gnu::always_inline]] inline SwitchedRegisters enter_frame_from_memo(
    Agent& agent, VmBufferPools& pools, Vm& vm, RunningCode& running, const ScriptCallMemo& memo,
    uint32_t function, uint16_t argument_count, InlineFrameKind kind, uint8_t selector, uint32_t ip,
    uint32_t limit) {
    uint32_t bound = 0;
    InlineCallRequest request;
    request.parameter_flag = memo.parameter_flag;
    request.parameter_count = memo.parameter_count;
    request.function = function;
    request.executable = memo.executable;
    request.environment_mode = memo.environment_mode;
    request.kind = kind;
    request.argument_count = argument_count;
    request.selector = selector;
    // The memo's fill has checked the handle.
    bytecode::Executable* code = &agent.executables[request.executable - 1];
    const uint32_t next = ip + 3;
    const uint32_t carried = budget_left(next, limit);
    vm.ip = next;
    vm.limit = limit;
    // The entry reads the callee's code last, as of the present collection
    // count: only a collection run here makes it stale.
    enter_frame(agent, pools, vm, running, request, &memo, code);
    after_entry(agent, vm, running, carried, ip, limit, bound);
    return switched_to(ip, limit, bound);
}

}  // namespace

namespace {

// The forwarding entry of a call from the instruction at `at` whose opcode
// `selector` gives the this value, in the free slot `slot`, which fits.
[[gnu::noinline]] SwitchedRegisters call_forwarder(Agent& agent, VmBufferPools& pools, Vm& vm,
                                                   RunningCode& running, InlineCallFrame* slot,
                                                   const ScriptCallMemo& memo, uint32_t at,
                                                   uint16_t argument_count, uint8_t selector,
                                                   uint32_t limit) {
    return enter_plain_frame<true>(
        agent, pools, vm, running, slot, memo, InlineFrameKind::Call, at, argument_count, limit,
        [&](const ValueStack& caller, size_t first, size_t& cut) {
            return take_call_this(agent, vm, selector, caller, first, cut);
        });
}

// The memo of a call or construct of `function`, filled when it does not
// hold; null when the function may not run in place.
[[gnu::always_inline]] inline ScriptCallMemo* held_call_memo(Agent& agent, VmBufferPools& pools,
                                                             uint32_t function,
                                                             uint16_t argument_count,
                                                             uint8_t selector) {
    ScriptCallMemo& memo = *opaque_pointer(&pools.script_calls[function % kScriptCallMemos]);
    if (memo.function != function || memo.epoch != agent.collection_epoch) [[unlikely]] {
        if (!fill_script_call_memo(agent, memo, function, argument_count, selector)) return nullptr;
    } else if (agent.execution_context_stack.size() > kMaxExecutionContexts) {
        return nullptr;
    }
    return &memo;
}

// The key "apply".
constexpr Value kApplyKey = Value::inline_payload(Tag::SmallString, 0xFFFF796C707061ULL);

// The offsets in a construct forwarder's code, past its forwarding entry,
// of the body `this.p.apply(this, arguments);` that ends in the return of
// undefined: the read of p off this, the read of apply that pushes its
// receiver, this pushed, the forwarding call with its Load and call of two
// arguments, then StoreConstant and Return; and the code's length there.
inline constexpr uint32_t kForwarderReadAt = kForwardingEntryLength;
inline constexpr uint32_t kForwarderApplyAt = kForwarderReadAt + 5;
inline constexpr uint32_t kForwarderThisAt = kForwarderApplyAt + 5;
inline constexpr uint32_t kForwarderCallAt = kForwarderThisAt + 2;
inline constexpr uint32_t kForwarderStoreAt = kForwarderCallAt + 5 + 1 + 3;
inline constexpr uint32_t kForwarderBodyEnd = kForwarderStoreAt + 3 + 1;

// Notes in `body` whether the code of the construct forwarder whose memo
// is `memo`, loaded as `code`, is the body above, and the sites of its two
// reads; the initializer's way starts empty.
[[gnu::noinline]] void note_forwarder_body(Agent& agent, const bytecode::LoadedCode& code,
                                           const ScriptCallMemo& memo,
                                           VmBufferPools::ForwarderBody& body) {
    using bytecode::Instruction;
    using bytecode::read_u16;
    body = {};
    body.function = memo.function;
    body.epoch = agent.collection_epoch_to_take();
    if (code.length < kForwarderBodyEnd) return;
    const uint8_t* const c = code.code;
    if (c[kForwarderReadAt] != uint8_t(Instruction::GetThisPropertyWithCache) ||
        c[kForwarderApplyAt] != uint8_t(Instruction::LoadPropertyWithCachePushThis) ||
        c[kForwarderThisAt] != uint8_t(Instruction::ResolveThisBinding) ||
        c[kForwarderThisAt + 1] != uint8_t(Instruction::Load) ||
        c[kForwarderCallAt] != uint8_t(Instruction::ArgumentsOfForwardingCall) ||
        read_u16(c + kForwarderCallAt + 1) != 0 ||
        uint8_t(read_u16(c + kForwarderCallAt + 3)) != uint8_t(Instruction::EvaluateCallOnThis) ||
        c[kForwarderCallAt + 5] != uint8_t(Instruction::Load) ||
        c[kForwarderCallAt + 6] != uint8_t(Instruction::EvaluateCallOnThis) ||
        read_u16(c + kForwarderCallAt + 7) != 2 ||
        c[kForwarderStoreAt] != uint8_t(Instruction::StoreConstant) ||
        c[kForwarderStoreAt + 3] != uint8_t(Instruction::Return))
        return;
    const uint32_t read_site = read_u16(c + kForwarderReadAt + 3);
    const uint32_t apply_key = read_u16(c + kForwarderApplyAt + 1);
    const uint32_t apply_site = read_u16(c + kForwarderApplyAt + 3);
    const uint32_t undefined = read_u16(c + kForwarderStoreAt + 1);
    if (read_site >= code.cache_count || apply_site >= code.cache_count ||
        apply_key >= code.constant_count || undefined >= code.constant_count ||
        !code.constants[apply_key].bits_equal(kApplyKey) ||
        !code.constants[undefined].is_undefined())
        return;
    body.read_site = uint16_t(read_site);
    body.apply_site = uint16_t(apply_site);
    body.hands_on = true;
}

// The initializer's read of a forwarder's body `body` off the object
// `made` when the body's own way does not answer: as the loop's site would
// answer it, by its memo and then its cache (no getter is called); the way
// the site then holds becomes the body's.
[[gnu::noinline]] bool read_forwarded_initializer(Agent& agent, const bytecode::LoadedCode& code,
                                                  VmBufferPools::ForwarderBody& body, uint32_t made,
                                                  Value& target) {
    const uint32_t site = body.read_site;
    bytecode::PropertySiteMemo& read_memo = code.site_memos[site];
    if (!memo_read(agent, read_memo, made, target) &&
        !cached_ordinary_read_noting(agent, made, code.caches[site], read_memo, target))
        return false;
    body.initializer = read_memo;
    return true;
}

// The call memo of the initializer that a construct forwarder, whose memo
// is `memo`, would hand the object `object` made for it and its
// `argument_count` arguments to, when its code is loaded as of the present
// collection count and is the body above, the two reads answer as the
// loop's reads at their sites would (the initializer a script function
// whose "apply" is the builtin), the initializer's memo holds and serves
// the plain entry, and its context fits above the forwarder's. Null
// otherwise: the forwarder's frame is then entered and its code run.
[[gnu::always_inline]] inline const ScriptCallMemo* forwarded_construct_target(
    Agent& agent, VmBufferPools& pools, const ScriptCallMemo& memo, Value object,
    uint16_t argument_count) {
    const bytecode::LoadedCode& code = agent.executables[memo.executable - 1].loaded.code;
    if (code.seen_collections != agent.loaded_code_stamp() || agent.trace ||
        argument_count > kMaxCallArguments)
        return nullptr;
    // The body's form is noted once an epoch: the function keeps its code
    // until a collection.
    if (!pools.forwarder_bodies) [[unlikely]]
        pools.forwarder_bodies =
            std::make_unique<std::array<VmBufferPools::ForwarderBody,
                                        size_t(1) << VmBufferPools::kForwarderBodyBits>>();
    VmBufferPools::ForwarderBody& body = pools.forwarder_body(memo.function);
    if (body.function != memo.function || body.epoch != agent.collection_epoch) [[unlikely]]
        note_forwarder_body(agent, code, memo, body);
    if (!body.hands_on) return nullptr;
    const uint32_t made = object.heap_index();
    Value target;
    if (!memo_read(agent, body.initializer, made, target) &&
        !read_forwarded_initializer(agent, code, body, made, target))
        return nullptr;
    if (target.tag() != Tag::ECMAScriptFunction) return nullptr;
    const uint32_t function = target.heap_index();
    // A function's named properties other than "length" and "name" live
    // in its backing object.
    const uint32_t backing =
        agent.heap.functions.ecmascript.in_line(HeapIndex<ECMAScriptFunctionKind>{function})
            .backing_object;
    if (backing == 0) return nullptr;
    Value apply;
    const uint32_t apply_site = body.apply_site;
    bytecode::PropertySiteMemo& apply_memo = code.site_memos[apply_site];
    if (!memo_read(agent, apply_memo, backing, apply) &&
        !cached_ordinary_read_noting(agent, backing, code.caches[apply_site], apply_memo, apply))
        return nullptr;
    if (!is_builtin_apply(agent, apply)) return nullptr;
    const ScriptCallMemo& held = pools.script_calls[function % kScriptCallMemos];
    if (held.function != function || held.epoch != agent.collection_epoch || !held.plain ||
        agent.execution_context_stack.size() >= kMaxExecutionContexts)
        return nullptr;
    return &held;
}

// The forwarding entry of the call instruction at `ip` (3 bytes) when the
// frame fits; nothing is done otherwise, and the request path runs.
[[gnu::noinline]] SwitchedRegisters call_forwarder_at(Agent& agent, Vm& vm, RunningCode& running,
                                                      const ScriptCallMemo& memo, uint32_t ip,
                                                      uint32_t limit) {
    VmBufferPools& pools = vm_pools(agent);
    InlineCallFrame* const slot = pools.frames.data() + pools.frames_in_use;
    if (!slot_fits(pools, vm, slot, memo)) return not_switched();
    const uint8_t selector = running.code[ip];
    const uint16_t argument_count = bytecode::read_u16(running.code + ip + 1);
    return call_forwarder(agent, pools, vm, running, slot, memo, ip, argument_count, selector,
                          limit);
}

// The frame of the initializer whose memo is `target`, which the construct
// forwarder whose memo is `memo` hands its construct on to with the object
// `object` made for it, entered in the free slot `slot`, which fits, over
// the forwarder's context; at `resume` as for `enter_plain_frame`.
[[gnu::always_inline]] inline SwitchedRegisters enter_forwarded_construct(
    Agent& agent, VmBufferPools& pools, Vm& vm, RunningCode& running, InlineCallFrame* slot,
    const ScriptCallMemo& memo, const ScriptCallMemo& target, Value object, uint32_t ip,
    uint16_t argument_count, uint32_t limit, const FrameResume& resume = FrameResume{}) {
    push_prepared_call_context(agent, memo.context, memo.this_mode, memo.environment_mode, object);
    vm.result.reset();
    vm.reference.reset();
    return enter_plain_frame(
        agent, pools, vm, running, slot, target, InlineFrameKind::ForwardedConstruct, ip,
        argument_count, limit,
        [&](ValueStack& caller, size_t first, size_t& cut) {
            caller[first - 1] = object;
            cut = first;
            return object;
        },
        resume);
}

// The same for an initializer of the Stores form, whose stores are made
// without its frame when its memos answer them (`construct_by_stores`).
// Out of line: the forwarded constructs of other initializers are many
// more.
[[gnu::noinline]] SwitchedRegisters forwarded_construct_by_stores(
    Agent& agent, VmBufferPools& pools, Vm& vm, RunningCode& running, InlineCallFrame* slot,
    const ScriptCallMemo& memo, const ScriptCallMemo& target, Value object, uint32_t ip,
    uint16_t argument_count, uint32_t limit) {
    return construct_by_stores(agent, vm, running, target, object, ip, argument_count, limit,
                               [&](const FrameResume& resume) {
                                   return enter_forwarded_construct(agent, pools, vm, running, slot,
                                                                    memo, target, object, ip,
                                                                    argument_count, limit, resume);
                               });
}

// The same for an initializer of the GuardedStores form.
[[gnu::noinline]] SwitchedRegisters forwarded_construct_by_guarded_stores(
    Agent& agent, VmBufferPools& pools, Vm& vm, RunningCode& running, InlineCallFrame* slot,
    const ScriptCallMemo& memo, const ScriptCallMemo& target, Value object, uint32_t ip,
    uint16_t argument_count, uint32_t limit) {
    return construct_by_guarded_stores(agent, vm, running, target, object, ip, argument_count,
                                       limit, [&](const FrameResume& resume) {
                                           return enter_forwarded_construct(
                                               agent, pools, vm, running, slot, memo, target,
                                               object, ip, argument_count, limit, resume);
                                       });
}

// The general entry of a construct of the base constructor `function`
// whose record is `record` and whose memo is `memo`: its this object goes
// below the constructor, which takes it from the reference register, as the
// request path has it. A forwarding function takes the forwarding entry
// when its frame fits, its this object waiting in the constructor's place
// below the arguments, as for the plain entry. Built as hot code: with
// the forwarded construct's entry in it, the compiler otherwise leaves the
// two context pushes as calls.
[[gnu::noinline, gnu::hot]] SwitchedRegisters construct_from_memo(
    Agent& agent, VmBufferPools& pools, Vm& vm, RunningCode& running, ScriptCallMemo& memo,
    const ECMAScriptFunctionRecord& record, uint32_t function, uint16_t argument_count, uint32_t ip,
    uint32_t limit) {
    const Value object = constructed_this(agent, pools, memo, record, function);
    if (object.is_empty()) return not_switched();
    InlineCallFrame* const slot = pools.frames.data() + pools.frames_in_use;
    if (memo.forwards && slot_fits(pools, vm, slot, memo)) {
        // A forwarder whose body only hands its arguments on to its
        // initializer: the initializer's frame is entered at once, as the
        // forwarder's forwarding call would hand the forwarder's frame on
        // (a forwarded construct), with the forwarder's context below its
        // own; the forwarder's code does not run.
        if (const ScriptCallMemo* const target =
                forwarded_construct_target(agent, pools, memo, object, argument_count);
            target && slot_fits(pools, vm, slot, *target)) {
            // An initializer that only stores its parameters makes them
            // without a frame, and without the forwarder's, which would
            // run nothing.
            if (is_stores_form(target->leaf.form)) [[unlikely]] {
                if (target->leaf.form == LeafForm::GuardedStores)
                    return forwarded_construct_by_guarded_stores(agent, pools, vm, running, slot,
                                                                 memo, *target, object, ip,
                                                                 argument_count, limit);
                return forwarded_construct_by_stores(agent, pools, vm, running, slot, memo, *target,
                                                     object, ip, argument_count, limit);
            }
            return enter_forwarded_construct(agent, pools, vm, running, slot, memo, *target, object,
                                             ip, argument_count, limit);
        }
        vm.reference.reset();
        return enter_plain_frame<true>(agent, pools, vm, running, slot, memo,
                                       InlineFrameKind::Construct, ip, argument_count, limit,
                                       [&](ValueStack& caller, size_t first, size_t& cut) {
                                           caller[first - 1] = object;
                                           cut = first;
                                           return object;
                                       });
    }
    place_this_object(agent, vm, object, argument_count);
    return enter_frame_from_memo(agent, pools, vm, running, memo, function, argument_count,
                                 InlineFrameKind::Construct,
                                 uint8_t(bytecode::Instruction::EvaluateCall), ip, limit);
}

}  // namespace

// The call's operands are read again here, so that the hops pass only
// what the answer without a frame takes. A forwarding function's call
// takes the forwarding entry.
SwitchedRegisters enter_call_from_memo(Agent& agent, Vm& vm, RunningCode& running,
                                       const ScriptCallMemo& memo, uint32_t ip, uint32_t limit) {
    if (memo.forwards) [[unlikely]]
        return call_forwarder_at(agent, vm, running, memo, ip, limit);
    const uint8_t selector = running.code[ip];
    const uint16_t argument_count = bytecode::read_u16(running.code + ip + 1);
    const uint32_t function = vm.stack[vm.stack.size() - argument_count - 1].heap_index();
    return enter_frame_from_memo(agent, vm_pools(agent), vm, running, memo, function,
                                 argument_count, InlineFrameKind::Call, selector, ip, limit);
}

namespace {

// The frame of the call instruction at `ip` of a function whose leaf form
// did not answer it: the plain entry when a free slot of the pool fits the
// memo, the general entry otherwise. Out of line, with the call's operands
// read again here: in the answers' functions, or with the operands passed,
// it made their answered paths dearer.
[[gnu::noinline]] SwitchedRegisters enter_call_frame_of_leaf_form(Agent& agent, Vm& vm,
                                                                  RunningCode& running,
                                                                  const ScriptCallMemo& memo,
                                                                  uint32_t ip, uint32_t limit) {
    const uint8_t selector = running.code[ip];
    const uint16_t argument_count = bytecode::read_u16(running.code + ip + 1);
    VmBufferPools& pools = *agent.vm_buffer_pools;
    InlineCallFrame* const slot = pools.frames.data() + pools.frames_in_use;
    if (!slot_fits(pools, vm, slot, memo))
        return enter_call_from_memo(agent, vm, running, memo, ip, limit);
    return enter_plain_frame(agent, pools, vm, running, slot, memo, InlineFrameKind::Call, ip,
                             argument_count, limit,
                             [&](const ValueStack& caller, size_t first, size_t& cut) {
                                 return take_call_this(agent, vm, selector, caller, first, cut);
                             });
}

// What a try to answer a call of one of the method forms came to: the
// answer, a refusal that the next call may not meet (a memo made before
// the last collection, the work bound, trace mode), or one that it would
// meet again, after which the memo gives the form up.
enum class MethodAnswer : uint8_t { Answered, NotNow, Never };

// A call instruction at `ip` (3 bytes, opcode `selector`, with
// `argument_count` arguments) of the function whose memo `memo` names one
// of the method forms, `return this.NAME.m()` or `return this.NAME.m(p)`,
// answered without a frame (in `answered`) when the function's site memos
// answer its two reads, the method is a function whose memo holds and
// names one of the read forms and that function's own memos answer its
// read off the object read first, as both frames' instructions would read
// them. Both calls would have run in place: the contexts leave room for
// the second. Nothing changes unless it is answered.
MethodAnswer answered_method_call(Agent& agent, Vm& vm, const RunningCode& running,
                                  const ScriptCallMemo& memo, uint8_t selector,
                                  uint16_t argument_count, uint32_t ip, uint32_t limit,
                                  SwitchedRegisters& answered) {
    if (agent.execution_context_stack.size() >= kMaxExecutionContexts) return MethodAnswer::NotNow;
    Value this_value = Value::undefined();
    size_t keep;
    bool popped;
    if (!leaf_call_this(vm, selector, argument_count, this_value, keep, popped))
        return MethodAnswer::Never;
    const std::vector<bytecode::PropertySiteMemo>& memos =
        agent.executables[memo.executable - 1].property_site_memos;
    // The memos are made when the code first runs.
    if (byte_length(memos) < memo.leaf.site_bytes) return MethodAnswer::NotNow;
    const bytecode::PropertySiteMemo& object_site = memos[memo.leaf.first_site];
    const bytecode::PropertySiteMemo& method_site = memos[memo.leaf.second_site];
    // Memos of an earlier epoch are taken again by the function's own run.
    if (!memo_valid(agent, object_site) || !memo_valid(agent, method_site))
        return MethodAnswer::NotNow;
    Value object = Value::undefined();
    Value method = Value::undefined();
    if (!memo_read(agent, object_site, this_value.heap_index(), object) ||
        object.tag() != Tag::Object ||
        !memo_read(agent, method_site, object.heap_index(), method) ||
        method.tag() != Tag::ECMAScriptFunction)
        return MethodAnswer::Never;
    const uint32_t callee = method.heap_index();
    const ScriptCallMemo& inner = agent.vm_buffer_pools->script_calls[callee % kScriptCallMemos];
    if (inner.function != callee || inner.epoch != agent.collection_epoch ||
        !is_read_form(inner.leaf.form))
        return MethodAnswer::Never;
    const uint32_t used = uint32_t(memo.leaf.code_length) + inner.leaf.code_length;
    if (!may_answer_call(agent, ip, limit, used)) return MethodAnswer::NotNow;
    // The method's first argument, the key of an indexed read, is the
    // function's first parameter.
    Value key = Value::undefined();
    if (inner.leaf.form == LeafForm::Indexed) {
        if (memo.leaf.form != LeafForm::MethodOfFirst || argument_count == 0)
            return MethodAnswer::Never;
        key = vm.stack[vm.stack.size() - argument_count];
    }
    const std::vector<bytecode::PropertySiteMemo>& inner_memos =
        agent.executables[inner.executable - 1].property_site_memos;
    if (byte_length(inner_memos) < inner.leaf.site_bytes) return MethodAnswer::NotNow;
    Value out;
    if (!leaf_read(agent, inner, inner_memos, object, key, out))
        return memo_valid(agent, inner_memos[inner.leaf.first_site]) ? MethodAnswer::Never
                                                                     : MethodAnswer::NotNow;
    answered = end_answered_call(vm, running, popped, keep, out, ip, limit, used);
    return MethodAnswer::Answered;
}

// The call instruction at `ip` of the function whose memo `memo` names
// one of the method forms: answered without a frame when it can be, and
// its frame entered by the plain entry otherwise (the form is given up
// when the next call would not be answered either, so that later calls
// take the plain entry in line). A memo of a method form serves the plain
// entry: the form is found only for code that it serves. Out of line, as
// the read forms' answers are the frequent ones here.
[[gnu::noinline]] SwitchedRegisters method_call_in_place(Agent& agent, Vm& vm, RunningCode& running,
                                                         ScriptCallMemo& memo, uint32_t ip,
                                                         uint32_t limit) {
    const uint8_t selector = running.code[ip];
    const uint16_t argument_count = bytecode::read_u16(running.code + ip + 1);
    SwitchedRegisters answered;
    const MethodAnswer outcome = answered_method_call(agent, vm, running, memo, selector,
                                                      argument_count, ip, limit, answered);
    if (outcome == MethodAnswer::Answered) [[likely]]
        return answered;
    if (outcome == MethodAnswer::Never) {
        // Code whose method is no such function (a builtin's, say) may be
        // of the Evaluated form.
        memo.leaf = LeafRead{};
        memo.plain = true;
        memo.leaf = leaf_evaluation_of(agent.executables[memo.executable - 1], memo);
        if (memo.leaf.form != LeafForm::None) memo.plain = false;
    }
    return enter_call_frame_of_leaf_form(agent, vm, running, memo, ip, limit);
}

// The frame of the call instruction at `ip` of the function whose memo
// `memo` names the Evaluated form, entered where its evaluation stopped
// after it had changed something: the instructions before `stop.at` are
// done, and the frame goes on with the stack and result they left. A pool
// slot and stack room are made when there are none: the plain entry is
// the only one that can go on part-way.
[[gnu::noinline]] SwitchedRegisters enter_stopped_call_frame(Agent& agent, Vm& vm,
                                                             RunningCode& running,
                                                             const ScriptCallMemo& memo,
                                                             uint32_t ip, uint32_t limit,
                                                             const EvaluatedStop& stop) {
    const uint8_t selector = running.code[ip];
    const uint16_t argument_count = bytecode::read_u16(running.code + ip + 1);
    VmBufferPools& pools = *agent.vm_buffer_pools;
    InlineCallFrame* const slot = &next_frame_slot(pools);
    vm.stack.make_room(memo.parameter_count);
    // At a call the height is known, and the call reads no result. Where
    // the instructions before the stop put no value in the result
    // register, none is read before one is.
    uint32_t height = stop.height;
    bool held = false;
    if (height == kEvaluatedHeightUnknown)
        evaluated_state_at(agent.executables[memo.executable - 1], memo, stop.at, height, held);
    vm.result = held ? stop.result : Value::undefined();
    FrameResume resume;
    resume.at = stop.at;
    resume.used = stop.used;
    resume.height = height;
    resume.stack = stop.stack;
    return enter_plain_frame(
        agent, pools, vm, running, slot, memo, InlineFrameKind::Call, ip, argument_count, limit,
        [&](const ValueStack& caller, size_t first, size_t& cut) {
            return take_call_this(agent, vm, selector, caller, first, cut);
        },
        resume);
}

// The call instruction at `ip` of the function whose memo `memo` names the
// Evaluated form: answered without a frame when its code runs to its
// Return here (the callee's code used up of the work bound as its path
// uses it, and the code of the calls it makes, within the bound left past
// its whole code); otherwise code that calls has its frame entered where
// the evaluation stopped (a callee may have stored), and other code by the
// plain entry, from its first instruction. After
// kEvaluatedRefusalsBeforeGivingUp refusals and stops that the bound or
// trace mode did not make, the form is given up until the memo is filled
// again.
// The EvaluatedNumbers form's calls take `kNumbers`.
template <bool kNumbers>
[[gnu::noinline]] SwitchedRegisters evaluated_call_in_place(Agent& agent, Vm& vm,
                                                            RunningCode& running,
                                                            ScriptCallMemo& memo, uint32_t ip,
                                                            uint32_t limit) {
    const uint8_t selector = running.code[ip];
    const uint16_t argument_count = bytecode::read_u16(running.code + ip + 1);
    if (may_answer_call(agent, ip, limit, memo.leaf.code_length)) [[likely]] {
        Value this_value = Value::undefined();
        size_t keep;
        bool popped;
        Value out;
        uint32_t used;
        EvaluatedStop stop;
        // Global sites are read in the running realm, which must be the
        // callee's.
        // A call of no object this value (a plain call of a function, a
        // primitive's method) is met again by the next calls: it gives the
        // form up at once.
        EvaluatedOutcome outcome = EvaluatedOutcome::Refused;
        // Code that does not use its this value takes any call.
        const bool on_object =
            leaf_call_this(vm, selector, argument_count, this_value, keep, popped) ||
            ((memo.leaf.steps & kEvaluatedThis) == 0 &&
             leaf_call_without_this(vm, selector, argument_count, keep, popped));
        if (on_object && agent.execution_context_stack.back().realm == memo.context.realm)
            outcome = (kNumbers ? evaluate_numbers_code : evaluate_leaf_code)(
                agent, memo, agent.executables[memo.executable - 1], this_value,
                vm.stack.data() + (vm.stack.size() - argument_count), argument_count, out, used,
                limit - ip - (3 + memo.leaf.code_length + kLeafBoundMargin), &stop);
        if (outcome == EvaluatedOutcome::Answered) [[likely]] {
            const SwitchedRegisters answered =
                end_answered_call(vm, running, popped, keep, out, ip, limit, used);
            return answered;
        }
        const bool of_the_moment = outcome == EvaluatedOutcome::OutOfBound ||
                                   (outcome == EvaluatedOutcome::Stopped && stop.of_the_moment);
        if (!of_the_moment &&
            (!on_object || ++memo.leaf.refusals >= kEvaluatedRefusalsBeforeGivingUp)) {
            memo.leaf = LeafRead{};
            memo.plain = true;
        }
        if (outcome == EvaluatedOutcome::Stopped)
            return enter_stopped_call_frame(agent, vm, running, memo, ip, limit, stop);
    }
    return enter_call_frame_of_leaf_form(agent, vm, running, memo, ip, limit);
}

SwitchedRegisters call_in_place_after_fill(Agent& agent, Vm& vm, RunningCode& running, uint32_t ip,
                                           uint32_t limit);

}  // namespace

namespace {

SwitchedRegisters call_in_place_after_take_back(Agent& agent, Vm& vm, RunningCode& running,
                                                uint32_t ip, uint32_t limit);

}  // namespace

namespace {

// What a caller of `call_by_memo` knows of the callee's entry: nothing,
// that it holds the callee's memo of this epoch, or that it does not (the
// pools made either way).
enum class MemoEntry : uint8_t { Unknown, Holds, Misses };

// The call instruction at `ip` of the script function `function` by its
// memo: taken or filled when the entry does not hold it, then the plain
// entry, a leaf answer or the general entry.
template <MemoEntry kEntry>
[[gnu::always_inline]] inline SwitchedRegisters call_by_memo(Agent& agent, Vm& vm,
                                                             RunningCode& running, uint32_t ip,
                                                             uint32_t limit, uint32_t function) {
    // The instruction's opcode and argument count, as the loop has checked
    // them.
    const uint32_t at = ip;
    const uint8_t selector = running.code[at];
    const uint16_t argument_count = bytecode::read_u16(running.code + at + 1);
    VmBufferPools& pools = kEntry == MemoEntry::Unknown ? vm_pools(agent) : *agent.vm_buffer_pools;
    ScriptCallMemo* held = opaque_pointer(&pools.script_calls[function % kScriptCallMemos]);
    if (kEntry == MemoEntry::Misses ||
        (kEntry == MemoEntry::Unknown &&
         (held->function != function || held->epoch != agent.collection_epoch))) [[unlikely]] {
        // The memo's fill or take runs out of this entry, which then runs
        // again: the paths up to the entries make no call, so that the
        // answers without a frame need none of the registers the plain
        // entry saves.
        if (SpilledCallMemos* const spilled = pools.spilled_calls.get()) {
            // A spilled memo serves its first calls where it is, and is
            // taken into its entry at the kSpilledCallsBeforeTake-th.
            held = &(*spilled)[function % kSpilledCallMemos];
            if (held->function != function || held->epoch != agent.collection_epoch ||
                ++held->displaced_calls >= kSpilledCallsBeforeTake)
                return call_in_place_after_fill(agent, vm, running, ip, limit);
        } else {
            // A function whose calls alternate with another's of its entry
            // finds its memo among the displaced ones, and takes it there.
            held = &pools.displaced_calls[function % kDisplacedCallMemos];
            if (held->function != function || held->epoch != agent.collection_epoch)
                return call_in_place_after_fill(agent, vm, running, ip, limit);
            if (++held->displaced_calls >= kDisplacedCallsBeforeTake) [[unlikely]]
                return call_in_place_after_take_back(agent, vm, running, ip, limit);
        }
    }
    const ScriptCallMemo& memo = *held;
    if (agent.execution_context_stack.size() > kMaxExecutionContexts) return not_switched();
    // The plain entry when the memo serves it and a free slot of the pool
    // has a buffer with room for every parameter. Everything else takes
    // the general entry.
    InlineCallFrame* const slot = pools.frames.data() + pools.frames_in_use;
    if (!memo.plain || !slot_fits(pools, vm, slot, memo)) [[unlikely]] {
        // A callee whose code is one read off its this value answers
        // without a frame when it can, and enters its frame otherwise.
        if (memo.leaf.form != LeafForm::None && !is_stores_form(memo.leaf.form)) {
            if (!is_read_form(memo.leaf.form)) [[unlikely]] {
                if (is_method_form(memo.leaf.form))
                    return method_call_in_place(agent, vm, running, *held, ip, limit);
                if (memo.leaf.form == LeafForm::EvaluatedNumbers)
                    return evaluated_call_in_place<true>(agent, vm, running, *held, ip, limit);
                return evaluated_call_in_place<false>(agent, vm, running, *held, ip, limit);
            }
            const SwitchedRegisters answered =
                answered_leaf_call(agent, vm, running, memo, selector, argument_count, ip, limit);
            if (is_switched(answered)) [[likely]]
                return answered;
        }
        return enter_call_from_memo(agent, vm, running, memo, ip, limit);
    }
    return enter_plain_frame(agent, pools, vm, running, slot, memo, InlineFrameKind::Call, at,
                             argument_count, limit,
                             [&](const ValueStack& caller, size_t first, size_t& cut) {
                                 return take_call_this(agent, vm, selector, caller, first, cut);
                             });
}

// The by-memo call before the pools are made, where the entry holds the
// callee's memo, and where it does not: the last two do not look the entry
// up again.
[[gnu::noinline]] SwitchedRegisters call_in_place_first(Agent& agent, Vm& vm, RunningCode& running,
                                                        uint32_t ip, uint32_t limit,
                                                        uint32_t function) {
    return call_by_memo<MemoEntry::Unknown>(agent, vm, running, ip, limit, function);
}
[[gnu::noinline]] SwitchedRegisters call_in_place_held(Agent& agent, Vm& vm, RunningCode& running,
                                                       uint32_t ip, uint32_t limit,
                                                       uint32_t function) {
    return call_by_memo<MemoEntry::Holds>(agent, vm, running, ip, limit, function);
}
[[gnu::noinline]] SwitchedRegisters call_in_place_missed(Agent& agent, Vm& vm, RunningCode& running,
                                                         uint32_t ip, uint32_t limit,
                                                         uint32_t function) {
    return call_by_memo<MemoEntry::Misses>(agent, vm, running, ip, limit, function);
}

}  // namespace

// A callee whose memo in its entry names the Evaluated form or a method
// form goes to its answer before anything else (the EvaluatedNumbers form
// after them): those answers are out of line, and the memo's other uses
// save registers that they need not pay for. Every other call goes by its
// memo. Each way on is a jump: the loop passes the callee `function`
// (which lies below the arguments), so that on 32-bit x86, where the ways
// on take it and the two offsets on the stack, this entry's own stack
// arguments have room for theirs.
KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters call_in_place(Agent& agent, Vm& vm,
                                                             RunningCode& running, uint32_t ip,
                                                             uint32_t limit, uint32_t function) {
    VmBufferPools* const pools = agent.vm_buffer_pools.get();
    if (!pools) [[unlikely]]
        return call_in_place_first(agent, vm, running, ip, limit, function);
    ScriptCallMemo& memo = pools->script_calls[function % kScriptCallMemos];
    if (memo.function != function || memo.epoch != agent.collection_epoch)
        return call_in_place_missed(agent, vm, running, ip, limit, function);
    if (agent.execution_context_stack.size() <= kMaxExecutionContexts) {
        if (memo.leaf.form == LeafForm::Evaluated)
            return evaluated_call_in_place<false>(agent, vm, running, memo, ip, limit);
        if (is_method_form(memo.leaf.form))
            return method_call_in_place(agent, vm, running, memo, ip, limit);
        if (memo.leaf.form == LeafForm::EvaluatedNumbers)
            return evaluated_call_in_place<true>(agent, vm, running, memo, ip, limit);
    }
    return call_in_place_held(agent, vm, running, ip, limit, function);
}

namespace {

// The script function the call instruction at `ip` calls, below its
// arguments, as the loop has checked it.
[[gnu::always_inline]] inline uint32_t callee_of_call_at(const Vm& vm, const RunningCode& running,
                                                         uint32_t ip) {
    const uint16_t argument_count = bytecode::read_u16(running.code + ip + 1);
    return vm.stack[vm.stack.size() - argument_count - 1].heap_index();
}

// The memo of the call instruction at `ip` filled for its callee, and the
// call made again from the entry, which then finds it; nothing is done
// when the callee may not run in place.
[[gnu::noinline]] SwitchedRegisters call_in_place_after_full_fill(Agent& agent, Vm& vm,
                                                                  RunningCode& running, uint32_t ip,
                                                                  uint32_t limit) {
    const uint8_t selector = running.code[ip];
    const uint16_t argument_count = bytecode::read_u16(running.code + ip + 1);
    const uint32_t function = vm.stack[vm.stack.size() - argument_count - 1].heap_index();
    ScriptCallMemo& memo = vm_pools(agent).script_calls[function % kScriptCallMemos];
    if (!fill_script_call_memo(agent, memo, function, argument_count, selector))
        return not_switched();
    // Once the collection epoch has stopped, a memo holds under none and
    // the entry would not find it: the call goes the general way.
    if (memo.epoch != agent.collection_epoch) [[unlikely]]
        return not_switched();
    return call_in_place(agent, vm, running, ip, limit, function);
}

// The memo of the call instruction at `ip` taken from the spilled ones
// when they keep it (filled otherwise), and the call made again from the
// entry. Most misses of a program that calls more functions in turn than
// the entries hold end in the take, which makes no call but the last: it
// saves few registers. The entry has made the pools.
[[gnu::noinline]] SwitchedRegisters call_in_place_after_fill(Agent& agent, Vm& vm,
                                                             RunningCode& running, uint32_t ip,
                                                             uint32_t limit) {
    const uint32_t function = callee_of_call_at(vm, running, ip);
    VmBufferPools& pools = *agent.vm_buffer_pools;
    ScriptCallMemo& memo = pools.script_calls[function % kScriptCallMemos];
    if (!took_spilled_call_memo(agent, pools, memo, function))
        return call_in_place_after_full_fill(agent, vm, running, ip, limit);
    if (memo.epoch != agent.collection_epoch) [[unlikely]]
        return not_switched();
    return call_in_place(agent, vm, running, ip, limit, function);
}

// The displaced memo of the callee of the call instruction at `ip`, which
// has served kDisplacedCallsBeforeTake calls, traded with the memo of its
// entry as the entry's fill would have put that one out, and the call made
// again from the entry; or, when the take back is refused, counted again
// from this call, which it serves where it is.
[[gnu::noinline]] SwitchedRegisters call_in_place_after_take_back(Agent& agent, Vm& vm,
                                                                  RunningCode& running, uint32_t ip,
                                                                  uint32_t limit) {
    const uint32_t function = callee_of_call_at(vm, running, ip);
    VmBufferPools& pools = *agent.vm_buffer_pools;
    ScriptCallMemo& entry = pools.script_calls[function % kScriptCallMemos];
    ScriptCallMemo& displaced = pools.displaced_calls[function % kDisplacedCallMemos];
    DisplacedCallClock& clock = pools.displaced_clocks[function % kDisplacedCallMemos];
    const uint32_t period = agent.polls - clock.since;
    displaced.displaced_calls = 0;
    if (clock.entry_period != 0 && period > clock.entry_period &&
        clock.refusals < kDisplacedTakeRefusals) {
        ++clock.refusals;
        clock.since = agent.polls;
        return call_in_place(agent, vm, running, ip, limit, function);
    }
    const uint32_t outgoing = entry.function;
    swap_call_memos(entry, displaced);
    // The function put out is the one whose next fill of the entry puts
    // this one out again.
    entry.put_out = outgoing;
    displaced.displaced_calls = 0;
    clock = DisplacedCallClock{agent.polls, period == 0 ? 1 : period, 0};
    return call_in_place(agent, vm, running, ip, limit, function);
}

}  // namespace

namespace {

// The count of the arguments below the running frame that the forwarding
// call `target.apply(this, arguments)` ahead hands on, when it is a call
// on this (`call`'s low byte the call's opcode), as a method read off an
// object is, the callee is the builtin apply, its this value below it is
// the script function `target` and the slot `slot` holds the count in
// the stack form; -1 when it is anything else, which the general search
// then looks at.
[[gnu::always_inline]] inline int64_t forwarded_below_frame(const Agent& agent, const Vm& vm,
                                                            uint16_t slot, uint16_t call) {
    const ValueStack& stack = vm.stack;
    const size_t length = stack.size();
    if (uint8_t(call) != uint8_t(bytecode::Instruction::EvaluateCallOnThis) || slot >= length ||
        length < 3 || stack[length - 3].tag() != Tag::ECMAScriptFunction)
        return -1;
    const Value held = stack[slot];
    if (held.tag() != Tag::Integer) return -1;
    const int64_t position = held.signed_payload();
    if (position >= 0 || !is_builtin_apply(agent, stack[length - 2])) return -1;
    const size_t count = size_t(-1 - position);
    // Counts past the frame's base stop the process on the general path.
    if (count > stack.base_offset() || count > kMaxCallArguments) return -1;
    return int64_t(count);
}

// Rewrites the stack of `forwarded_below_frame`'s call of `count` values
// into the call of its target: the target stands where apply stood, the
// this argument below it, where the call on this reads it, and the values
// follow it, copied from below the frame.
[[gnu::always_inline]] inline void place_below_frame_values(Vm& vm, size_t count) {
    ValueStack& stack = vm.stack;
    const size_t first = stack.size() - 1;
    const Value target = stack[first - 2];
    stack[first - 2] = stack[first];
    stack[first - 1] = target;
    stack.pop_back();
    // The room first: growing the buffer moves the values.
    stack.reserve(first + count);
    const Value* from = stack.data() - count;
    for (size_t i = 0; i < count; ++i) {
        if (stack.size() == stack.capacity()) __builtin_unreachable();
        stack.push_back(from[i]);
    }
}

// The slot of the running frame when it is a forwarder's, entered for a
// construct by the forwarding entry with its `count` arguments between its
// caller's top and its own base, and its target may take the frame over
// from the forwarding call that ends at `next`: the forwarder then only
// returns undefined, none of its handlers waits, its roots stand at the
// entry's heights and the stack has room for the target's parameters from
// the first argument on. Null otherwise.
[[gnu::always_inline]] inline InlineCallFrame* construct_to_hand_on(
    const Agent& agent, VmBufferPools& pools, const Vm& vm, const RunningCode& running,
    const ScriptCallMemo& memo, size_t count, uint32_t next) {
    using bytecode::Instruction;
    const uint32_t in_use = pools.frames_in_use;
    if (in_use == 0) return nullptr;
    InlineCallFrame& slot = pools.frames[in_use - 1];
    if (slot.kind != InlineFrameKind::Construct || !memo.plain || agent.trace) return nullptr;
    const ValueStack& stack = vm.stack;
    if (!slot.shares_stack || stack.base_offset() != slot.caller_top + count ||
        slot.caller_top + memo.parameter_count > stack.base_offset() + stack.capacity())
        return nullptr;
    if (vm.exception_handler_stack.size() != vm.handler_base ||
        agent.scoped_roots.size() != running.scoped_height ||
        agent.scoped_collections.size() != running.collections_height)
        return nullptr;
    // StoreConstant of undefined (3 bytes), then Return.
    if (running.length < next + 4) return nullptr;
    const uint8_t* const code = running.code + next;
    if (code[0] != uint8_t(Instruction::StoreConstant) || code[3] != uint8_t(Instruction::Return))
        return nullptr;
    const uint16_t constant = bytecode::read_u16(code + 1);
    if (constant >= running.constant_count || !running.constants[constant].is_undefined())
        return nullptr;
    return &slot;
}

// The frame of `construct_to_hand_on`'s forwarder taken over by the target
// whose memo is `memo`, called on the this argument on top of the stack:
// the forwarder's stacks end as its return would end them, the target's
// frame begins at the first of the `count` arguments, and its context goes
// above the forwarder's, which the frame's end takes off with it.
[[gnu::always_inline]] inline SwitchedRegisters hand_on_construct(
    Agent& agent, Vm& vm, RunningCode& running, InlineCallFrame& slot, const ScriptCallMemo& memo,
    size_t count, uint32_t next, uint32_t limit) {
    const uint32_t carried = budget_left(next, limit);
    vm.limit = limit;
    ValueStack& stack = vm.stack;
    const Value this_value = stack.back();
    truncate_to_bytes(vm.reference_stack, slot.reference_bytes);
    truncate_to_bytes(vm.iterator_stack, slot.iterator_bytes);
    vm.reference.reset();
    stack.leave_frame(slot.caller_base, slot.caller_top + count);
    stack.enter_frame(slot.caller_top - slot.caller_base, memo.parameter_count);
    slot.kind = InlineFrameKind::ForwardedConstruct;
    vm.ip = 0;
    push_prepared_call_context(agent, memo.context, memo.this_mode, memo.environment_mode,
                               this_value);
    // The memo's fill has checked the handle; the root heights stay the
    // forwarder's, which are the entry's.
    const uint32_t executable = memo.executable;
    vm.executable = executable;
    running.handle = executable;
    load_memoised_code(agent, agent.executables[executable - 1], running);
    if (collection_due(agent)) [[unlikely]]
        return collect_after_entry(agent, vm, running, carried);
    return switched_to(0, carried, agent.trace ? 0 : std::min(carried, running.length));
}

}  // namespace

KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters forwarding_call_in_place(Agent& agent, Vm& vm,
                                                                        RunningCode& running,
                                                                        uint16_t slot,
                                                                        uint16_t call, uint32_t ip,
                                                                        uint32_t limit) {
    // A forwarder's arguments below its frame, handed on to a method read
    // off an object, are found and placed directly; any other form goes by
    // the general search.
    const int64_t below = forwarded_below_frame(agent, vm, slot, call);
    std::optional<ForwardingCall> forwarding;
    uint32_t function;
    uint16_t argument_count;
    if (below >= 0) [[likely]] {
        function = vm.stack[vm.stack.size() - 3].heap_index();
        argument_count = uint16_t(below);
    } else {
        forwarding = arguments_forwarding_call(agent, vm, slot, call);
        if (!forwarding) return not_switched();
        function = forwarding->function;
        argument_count = uint16_t(forwarding->values.size());
    }
    const uint8_t selector = uint8_t(call);
    VmBufferPools& pools = vm_pools(agent);
    ScriptCallMemo* const held = held_call_memo(agent, pools, function, argument_count, selector);
    if (!held) return not_switched();
    const ScriptCallMemo& memo = *held;
    // The call goes on past the instruction, its Load and the call it
    // stands for (5, 1 and 3 bytes): the entries take the call's 3 bytes
    // as ending there.
    const uint32_t at = ip + 5 + 1;
    if (below >= 0) [[likely]] {
        // A construct's forwarder that only returns after the call hands
        // its frame on to the target.
        if (InlineCallFrame* const ending =
                construct_to_hand_on(agent, pools, vm, running, memo, argument_count, at + 3))
            return hand_on_construct(agent, vm, running, *ending, memo, argument_count, at + 3,
                                     limit);
        place_below_frame_values(vm, argument_count);
    } else {
        place_forwarding_call(vm, *forwarding);
    }
    InlineCallFrame* const frame = pools.frames.data() + pools.frames_in_use;
    if (!memo.plain || !slot_fits(pools, vm, frame, memo)) [[unlikely]] {
        if (memo.forwards && slot_fits(pools, vm, frame, memo))
            return call_forwarder(agent, pools, vm, running, frame, memo, at, argument_count,
                                  selector, limit);
        return enter_frame_from_memo(agent, pools, vm, running, memo, function, argument_count,
                                     InlineFrameKind::Call, selector, at, limit);
    }
    return enter_plain_frame(agent, pools, vm, running, frame, memo, InlineFrameKind::Call, at,
                             argument_count, limit,
                             [&](const ValueStack& caller, size_t first, size_t& cut) {
                                 return take_call_this(agent, vm, selector, caller, first, cut);
                             });
}

namespace {

// A construct in place of a constructor of the GuardedStores form, by the
// plain entry's slot `slot` when a store is not answered. Out of line: the
// constructs of plain stores are far more.
[[gnu::noinline]] SwitchedRegisters construct_by_guarded_stores_in_place(
    Agent& agent, VmBufferPools& pools, Vm& vm, RunningCode& running, InlineCallFrame* slot,
    const ScriptCallMemo& memo, Value created, uint32_t at, uint16_t argument_count,
    uint32_t limit) {
    return construct_by_guarded_stores(agent, vm, running, memo, created, at, argument_count, limit,
                                       [&](const FrameResume& resume) {
                                           return enter_plain_construct(
                                               agent, pools, vm, running, slot, memo, created, at,
                                               argument_count, limit, resume);
                                       });
}

}  // namespace

KORVA_ARGUMENTS_IN_REGISTERS SwitchedRegisters construct_in_place(Agent& agent, Vm& vm,
                                                                  RunningCode& running,
                                                                  uint32_t function, uint32_t ip,
                                                                  uint32_t limit) {
    const uint32_t at = ip;
    const uint16_t argument_count = bytecode::read_u16(running.code + at + 1);
    VmBufferPools& pools = vm_pools(agent);
    ScriptCallMemo* const held = held_call_memo(agent, pools, function, argument_count,
                                                uint8_t(bytecode::Instruction::EvaluateCall));
    if (!held) return not_switched();
    ScriptCallMemo& memo = *held;
    // The status is read from the record: it may change after the memo's
    // fill, when a function is made a constructor.
    const ECMAScriptFunctionRecord& record =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function}];
    if (!memo.constructs || record.constructor_status != 1) return not_switched();
    // The plain entry when the constructor takes its arguments as its first
    // stack slots, runs in mode 1 or 2 and a free slot of the pool has a
    // buffer with room for every parameter; the general entry otherwise.
    InlineCallFrame* const slot = pools.frames.data() + pools.frames_in_use;
    if (memo.parameter_flag != 1 || memo.environment_mode == 0 || !slot_fits(pools, vm, slot, memo))
        return construct_from_memo(agent, pools, vm, running, memo, record, function,
                                   argument_count, ip, limit);
    const Value created = constructed_this(agent, pools, memo, record, function);
    if (created.is_empty()) return not_switched();
    if (memo.leaf.form == LeafForm::Stores)
        return construct_by_stores(agent, vm, running, memo, created, at, argument_count, limit,
                                   [&](const FrameResume& resume) {
                                       return enter_plain_construct(agent, pools, vm, running, slot,
                                                                    memo, created, at,
                                                                    argument_count, limit, resume);
                                   });
    if (memo.leaf.form == LeafForm::GuardedStores) [[unlikely]]
        return construct_by_guarded_stores_in_place(agent, pools, vm, running, slot, memo, created,
                                                    at, argument_count, limit);
    return enter_plain_construct(agent, pools, vm, running, slot, memo, created, at, argument_count,
                                 limit);
}

namespace {

// The end of a frame of `kind` (a plain call, a setter call or a base
// constructor's construct) at a return.
[[gnu::always_inline]] inline void return_from_frame(Agent& agent, VmBufferPools& pools, Vm& vm,
                                                     RunningCode& running, InlineFrameKind kind,
                                                     uint32_t& ip, uint32_t& limit,
                                                     uint32_t& bound) {
    const uint32_t carried = budget_left(ip, limit);
    vm.ip = ip;
    InlineCallFrame& slot = end_frame(agent, pools, vm, running);
    if (kind == InlineFrameKind::SetterCall) {
        vm.result.reset();
    } else if (kind == InlineFrameKind::Construct) {
        // The this object made before the entry waits on top of the
        // restored caller's stack; it is the result unless the
        // constructor returned an object.
        slot.function_environment = 0;
        Value created = Value::empty();
        if (!vm.stack.empty()) {
            created = vm.stack.back();
            vm.stack.pop_back();
        }
        if (!vm.result || !vm.result->is_object()) {
            vm.result = created;
            note_constructed_object(agent, created);
        }
    }
    switch_registers(agent, vm, running, carried, ip, limit, bound);
}

// The innermost slot of the pools, in use at a return.
[[gnu::always_inline]] inline InlineCallFrame& innermost_slot(VmBufferPools& pools) {
    return *opaque_pointer(&pools.frames[pools.frames_in_use - 1]);
}

// The ends of the innermost frame at a return, by its kind, each out of
// line with the return's own operands, so that the return's test of the
// kind goes on to them without a frame of its own.
[[gnu::noinline]] SwitchedRegisters return_from_setter_call(Agent& agent, Vm& vm,
                                                            RunningCode& running, uint32_t ip,
                                                            uint32_t limit) {
    uint32_t bound = 0;
    return_from_frame(agent, *agent.vm_buffer_pools, vm, running, InlineFrameKind::SetterCall, ip,
                      limit, bound);
    return switched_to(ip, limit, bound);
}

// A plain call's end of the innermost frame, and the loop's registers.
[[gnu::always_inline]] inline SwitchedRegisters end_innermost_call(Agent& agent, Vm& vm,
                                                                   RunningCode& running,
                                                                   uint32_t ip, uint32_t limit) {
    VmBufferPools& pools = *agent.vm_buffer_pools;
    uint32_t bound = 0;
    return_from_call(agent, pools, innermost_slot(pools), pools.frames_in_use, vm, running, ip,
                     limit, bound);
    return switched_to(ip, limit, bound);
}

[[gnu::noinline]] SwitchedRegisters return_from_plain_frame(Agent& agent, Vm& vm,
                                                            RunningCode& running, uint32_t ip,
                                                            uint32_t limit) {
    return end_innermost_call(agent, vm, running, ip, limit);
}

// A base constructor's frame: the plain call's end, then the completion.
[[gnu::noinline]] SwitchedRegisters return_from_construct(Agent& agent, Vm& vm,
                                                          RunningCode& running, uint32_t ip,
                                                          uint32_t limit) {
    const SwitchedRegisters back = end_innermost_call(agent, vm, running, ip, limit);
    complete_construct_return(agent, vm);
    return back;
}

// A forwarded construct's frame at its target's return: the forwarder's
// context goes with the target's, and the forwarder's result, undefined,
// completes the construct to its this object.
[[gnu::noinline]] SwitchedRegisters return_from_forwarded_construct(Agent& agent, Vm& vm,
                                                                    RunningCode& running,
                                                                    uint32_t ip, uint32_t limit) {
    if (!agent.execution_context_stack.empty()) agent.execution_context_stack.pop_back();
    const SwitchedRegisters back = end_innermost_call(agent, vm, running, ip, limit);
    vm.result.reset();
    complete_construct_return(agent, vm);
    return back;
}

}  // namespace

SwitchedRegisters return_in_place(Agent& agent, Vm& vm, RunningCode& running, uint32_t ip,
                                  uint32_t limit) {
    // Pools not made yet have no frame in use.
    if (!agent.vm_buffer_pools || agent.vm_buffer_pools->frames_in_use == 0) return not_switched();
    switch (innermost_slot(*agent.vm_buffer_pools).kind) {
        case InlineFrameKind::Call:
            return return_from_plain_frame(agent, vm, running, ip, limit);
        case InlineFrameKind::Construct:
            return return_from_construct(agent, vm, running, ip, limit);
        case InlineFrameKind::ForwardedConstruct:
            return return_from_forwarded_construct(agent, vm, running, ip, limit);
        case InlineFrameKind::SetterCall:
            return return_from_setter_call(agent, vm, running, ip, limit);
        default:
            return not_switched();
    }
}

JsResult<> pop_call_frame(Agent& agent, Vm& vm, RunningCode& running, bool deliver) {
    InlineCallFrame& slot = end_frame(agent, vm, running);
    // A plain call's completion stays in the result register as it is.
    if (slot.kind == InlineFrameKind::Call) return {};
    EndedFrame ended = ended_frame(vm, slot);
    const InlineFrameKind kind = ended.kind;
    if (deliver && kind == InlineFrameKind::SetterCall) vm.result.reset();
    if (kind == InlineFrameKind::GeneratorStep) {
        complete_generator_frame(agent, vm, ended, deliver);
        return {};
    }
    const Value created = ended.created;
    const uint32_t callee_environment = ended.function_environment;
    if (!deliver) return {};
    switch (kind) {
        case InlineFrameKind::Call:
        case InlineFrameKind::SetterCall:
            return {};
        case InlineFrameKind::Construct:
            if (!vm.result || !vm.result->is_object()) {
                vm.result = created;
                note_constructed_object(agent, created);
            }
            break;
        case InlineFrameKind::ForwardedConstruct:
            // The forwarder returned undefined.
            vm.result = created;
            note_constructed_object(agent, created);
            break;
        case InlineFrameKind::SuperCall:
            if (!vm.result || !vm.result->is_object()) vm.result = created;
            break;
        case InlineFrameKind::DerivedConstruct:
        case InlineFrameKind::DerivedSuperCall: {
            auto completed = derived_construct_result(agent, vm.result, callee_environment);
            if (!completed) {
                vm.result.reset();
                return fail(completed.error());
            }
            vm.result = *completed;
            if (kind == InlineFrameKind::DerivedConstruct)
                note_constructed_object(agent, *completed);
            break;
        }
        case InlineFrameKind::GeneratorStep:
            break;  // completed above
    }
    if (kind == InlineFrameKind::SuperCall || kind == InlineFrameKind::DerivedSuperCall) {
        if (!vm.result->is_object())
            panic(
                "internal error: entered unreachable code: a constructor run in place is "
                "constructed to an object");
        return bind_this_and_initialize_fields(agent, vm, *vm.result);
    }
    return {};
}

}  // namespace korva
