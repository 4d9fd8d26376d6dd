// The forms of the code of script functions whose whole code is one read
// off their this value (`return this.NAME;`, `return this.NAME.NAME2;`,
// `return this.NAME[p];`), which a call answers in the caller's frame
// (vm_leaf_answers.h), and of constructors that only store parameters into
// their this value, which a construct answers without a frame.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/known_builtin_calls.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_leaf_evaluation.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/object/function_records.h"

namespace korva {

namespace {

using bytecode::Instruction;

constexpr Value kLengthKey =
    Value::inline_payload(Tag::SmallString, 0xFF6874676E656CULL);  // "length"

constexpr uint8_t op(Instruction i) {
    return uint8_t(i);
}

}  // namespace

LeafRead leaf_read_of(const bytecode::Executable& exe, const ScriptCallMemo& memo) {
    const LeafRead none{};
    // The callee takes its this value from the call (no arrow function),
    // its arguments as its first stack slots and needs no environment of
    // its own, so that its code is all it does.
    if (!memo.plain || memo.this_mode == kThisModeLexical || !exe.instructions || !exe.code)
        return none;
    const uint32_t length = exe.code_length();
    if (length > exe.instructions->size() || length > UINT16_MAX) return none;
    const uint8_t* code = exe.code_begin();
    const uint32_t caches = uint32_t(exe.code->caches.size());
    const uint32_t constants = uint32_t(exe.code->constants.size());
    if (length < 6 || code[0] != op(Instruction::GetThisPropertyWithCache)) return none;
    LeafRead read;
    read.first_site = bytecode::read_u16(code + 3);
    read.second_site = read.first_site;
    read.code_length = uint16_t(length);
    if (length == 6 && code[5] == op(Instruction::Return)) {
        read.form = LeafForm::Own;
    } else if (length == 11 && code[5] == op(Instruction::GetPropertyWithCache) &&
               code[10] == op(Instruction::Return)) {
        const uint16_t key = bytecode::read_u16(code + 6);
        if (key >= constants) return none;
        read.form = LeafForm::Named;
        read.length = exe.code->constants[key].bits_equal(kLengthKey);
        read.second_site = bytecode::read_u16(code + 8);
    } else if (length == 9 && code[5] == op(Instruction::GetValueWithIndexKey) &&
               code[8] == op(Instruction::Return) && bytecode::read_u16(code + 6) == 0 &&
               memo.parameter_count >= 1) {
        read.form = LeafForm::Indexed;
    } else if (length >= 14 && code[5] == op(Instruction::LoadPropertyWithCachePushThis)) {
        // this.NAME.m() and this.NAME.m(p) for the first parameter.
        const uint8_t* call = code + 10;
        uint16_t arguments = 0;
        if (length == 17 && call[0] == op(Instruction::LoadFromIndex) &&
            bytecode::read_u16(call + 1) == 0 && memo.parameter_count >= 1) {
            call += 3;
            arguments = 1;
        } else if (length != 14) {
            return none;
        }
        if (call[0] != op(Instruction::EvaluateCallOnThis) ||
            bytecode::read_u16(call + 1) != arguments || call[3] != op(Instruction::Return))
            return none;
        read.form = arguments == 0 ? LeafForm::Method : LeafForm::MethodOfFirst;
        read.second_site = bytecode::read_u16(code + 8);
    } else {
        return none;
    }
    if (read.first_site >= caches || read.second_site >= caches) return none;
    read.site_bytes = (uint32_t(std::max(read.first_site, read.second_site)) + 1u) *
                      uint32_t(sizeof(bytecode::PropertySiteMemo));
    return read;
}

namespace {

// The Evaluated form of the code of `exe`, a function of `parameter_count`
// parameters (see `leaf_evaluation_of`); with `probed`, the state the
// instruction at `probe` begins with (its height and whether the result
// holds a value, `reach`'s packing), which every way into it agrees on.
LeafRead evaluation_form_of(const bytecode::Executable& exe, uint32_t parameter_count,
                            uint32_t probe, uint8_t* probed) {
    const LeafRead none{};
    if (!exe.instructions || !exe.code) return none;
    const uint32_t length = exe.code_length();
    if (length > exe.instructions->size() || length == 0 || length > kMaxEvaluatedCodeLength)
        return none;
    const uint8_t* code = exe.code_begin();
    const uint32_t caches = uint32_t(exe.code->caches.size());
    const uint32_t constants = uint32_t(exe.code->constants.size());
    const uint32_t sites = uint32_t(exe.binding_site_caches.size());
    // The state each instruction starts in, the stack's height, whether
    // the store is behind and whether the result register holds a value,
    // from the instruction before it and from the jumps to it (which go
    // forward only, so that every way into an instruction is known when it
    // is reached); all must agree, and the evaluation then tests none of
    // them. `reached` has the bits of the offsets a state was given to.
    // Most code the fills meet has an instruction of no step: a walk over
    // the opcodes alone finds it first.
    for (uint32_t at = 0; at < length;) {
        const EvaluatedStep step = kEvaluatedSteps[code[at]];
        if (step == EvaluatedStep::None) return none;
        at += evaluated_step_size(step);
    }
    uint8_t states[kMaxEvaluatedCodeLength];
    uint64_t reached = 1;
    states[0] = 0;
    auto reach = [&](uint32_t to, uint32_t height, bool stored, bool held) {
        if (to >= length) return false;
        const uint8_t state = uint8_t(height << 2 | uint32_t(stored) << 1 | uint32_t(held));
        const uint64_t bit = uint64_t(1) << to;
        if ((reached & bit) == 0) {
            reached |= bit;
            states[to] = state;
        }
        return states[to] == state;
    };
    // The instructions' starts, by bit, and the jumps' targets, to be
    // found among them.
    uint64_t starts = 0;
    uint64_t targets = 0;
    // The reads that keep their reference for the step that follows them,
    // and those steps, by bit; whether a step that may refuse comes after a
    // store (only in code that calls, where the evaluation stops there).
    uint64_t reads_for_steps = 0;
    uint64_t steps_of_reads = 0;
    bool refuses_after_store = false;
    uint32_t last_site = 0;
    bool reads_sites = false;
    uint16_t kinds = 0;
    for (uint32_t at = 0; at < length;) {
        const uint8_t* piece = code + at;
        const EvaluatedStep step = kEvaluatedSteps[piece[0]];
        const uint32_t size = evaluated_step_size(step);
        if (step == EvaluatedStep::None || at + size > length) return none;
        const uint16_t first = size >= 3 ? bytecode::read_u16(piece + 1) : 0;
        const uint16_t second = size >= 5 ? bytecode::read_u16(piece + 3) : 0;
        // An unreached instruction's state is never used.
        const bool is_reached = ((reached >> at) & 1) != 0;
        const uint8_t state = is_reached ? states[at] : 0;
        if (at == probe && probed) *probed = state;
        uint32_t height = state >> 2;
        const bool after_store = (state & 2) != 0;
        bool stored = after_store;
        bool held = (state & 1) != 0;
        // Past a store a step that may refuse stops the evaluation, which
        // only code that calls does: nothing can be undone.
        const bool may_refuse =
            step != EvaluatedStep::ParameterRead && step != EvaluatedStep::ParameterLoad &&
            step != EvaluatedStep::ConstantLoad && step != EvaluatedStep::ConstantStore &&
            step != EvaluatedStep::Load && step != EvaluatedStep::Not &&
            step != EvaluatedStep::Jump && step != EvaluatedStep::JumpIfNot &&
            step != EvaluatedStep::JumpIfTrue && step != EvaluatedStep::JumpIfTrueKeep &&
            step != EvaluatedStep::JumpIfNotKeep && step != EvaluatedStep::Return;
        // Whether the step's operands lie within the tables and the state
        // suits it; the state it leaves to the next instruction (unless it
        // ends its path) and to a jump's target.
        bool fits = true;
        bool falls = true;
        bool jumps = false;
        bool target_held = false;
        switch (step) {
            case EvaluatedStep::ThisRead:
            case EvaluatedStep::ThisLoad:
            case EvaluatedStep::Read:
                fits = second < caches && (step != EvaluatedStep::Read || held);
                last_site = std::max(last_site, uint32_t(second));
                reads_sites = true;
                if (step == EvaluatedStep::ThisLoad) {
                    fits = fits && height < kEvaluatedStackDepth;
                    ++height;
                }
                held = step != EvaluatedStep::ThisLoad;
                break;
            case EvaluatedStep::GlobalRead:
            case EvaluatedStep::GlobalLoad:
                fits = first < constants && second < sites;
                if (step == EvaluatedStep::GlobalLoad) {
                    fits = fits && height < kEvaluatedStackDepth;
                    ++height;
                }
                held = step == EvaluatedStep::GlobalRead;
                break;
            case EvaluatedStep::ParameterRead:
            case EvaluatedStep::ParameterLoad:
                fits = first < parameter_count;
                if (step == EvaluatedStep::ParameterLoad) {
                    fits = fits && height < kEvaluatedStackDepth;
                    ++height;
                }
                held = step == EvaluatedStep::ParameterRead;
                break;
            case EvaluatedStep::ConstantLoad:
                // The result register keeps what it holds.
                fits = first < constants && height < kEvaluatedStackDepth;
                ++height;
                break;
            case EvaluatedStep::ConstantStore:
                fits = first < constants;
                held = true;
                break;
            case EvaluatedStep::StrictEqualConstant:
                fits = first < constants && held;
                break;
            case EvaluatedStep::Load:
                fits = held && height < kEvaluatedStackDepth;
                ++height;
                held = false;
                break;
            case EvaluatedStep::Not:
                fits = held;
                break;
            case EvaluatedStep::LooseEqual:
            case EvaluatedStep::StrictEqual:
                fits = held && height > 0;
                --height;
                break;
            case EvaluatedStep::Bitwise:
                fits = held && height > 0 && (first & bytecode::kOperatorPushFlag) != 0;
                held = false;
                break;
            case EvaluatedStep::BitwiseOperator:
                fits = held && height > 0;
                --height;
                break;
            case EvaluatedStep::Jump:
                jumps = true;
                falls = false;
                target_held = held;
                break;
            case EvaluatedStep::JumpIfNot:
            case EvaluatedStep::JumpIfTrue:
                fits = held;
                jumps = true;
                held = false;
                break;
            case EvaluatedStep::JumpIfTrueKeep:
            case EvaluatedStep::JumpIfNotKeep:
                fits = held;
                jumps = true;
                target_held = true;
                held = false;
                break;
            case EvaluatedStep::JumpIfEqual:
            case EvaluatedStep::JumpIfNotEqual:
            case EvaluatedStep::JumpIfLooselyEqual:
            case EvaluatedStep::JumpIfNotLooselyEqual:
                fits = held && height > 0;
                --height;
                jumps = true;
                held = false;
                break;
            case EvaluatedStep::ThisStore:
            case EvaluatedStep::Store:
                fits = second < caches && held && (step == EvaluatedStep::ThisStore || height > 0);
                last_site = std::max(last_site, uint32_t(second));
                reads_sites = true;
                if (step == EvaluatedStep::Store) --height;
                stored = true;
                held = false;
                kinds |= kEvaluatedStores;
                break;
            case EvaluatedStep::ThisReadForStep:
                // `this.p++` and its kin: the read, then the step, which
                // takes the reference the read keeps.
                fits = second < caches;
                last_site = std::max(last_site, uint32_t(second));
                reads_sites = true;
                reads_for_steps |= uint64_t(1) << at;
                held = true;
                break;
            case EvaluatedStep::ThisStep:
                // The value as the flags ask for it, or none.
                fits = first < caches && held;
                last_site = std::max(last_site, uint32_t(first));
                reads_sites = true;
                steps_of_reads |= uint64_t(1) << at;
                stored = true;
                held = (second & 6) != 0;
                kinds |= kEvaluatedStores;
                break;
            case EvaluatedStep::ThisMethod:
            case EvaluatedStep::Method:
                // The object (the this value or the result) and its method.
                fits = second < caches && height + 2 <= kEvaluatedStackDepth &&
                       (step == EvaluatedStep::ThisMethod || held);
                last_site = std::max(last_site, uint32_t(second));
                reads_sites = true;
                height += 2;
                held = false;
                break;
            case EvaluatedStep::Call:
                // The callee and its this value below the arguments.
                fits = height >= uint32_t(first) + 2;
                height -= uint32_t(first) + 2;
                held = true;
                kinds |= kEvaluatedCalls;
                break;
            case EvaluatedStep::Return:
                fits = held;
                falls = false;
                break;
            case EvaluatedStep::None:
                return none;
        }
        if (is_reached && after_store && may_refuse) refuses_after_store = true;
        const uint32_t target = jumps ? bytecode::read_u32(piece + 1) : 0;
        // Forward only: the code then runs no poll point and ends.
        if (jumps && (target < at + size || target >= length)) return none;
        if (is_reached) {
            if (!fits || (jumps && !reach(target, height, stored, target_held)) ||
                (falls && !reach(at + size, height, stored, held)))
                return none;
        }
        if (jumps) targets |= uint64_t(1) << target;
        starts |= uint64_t(1) << at;
        at += size;
    }
    // Each step right after its read, which no jump passes over.
    if ((targets & ~starts) != 0 || (reads_for_steps << 5) != steps_of_reads ||
        (steps_of_reads & targets) != 0 || (refuses_after_store && (kinds & kEvaluatedCalls) == 0))
        return none;
    LeafRead form;
    form.form = LeafForm::Evaluated;
    form.steps = kinds;
    form.code_length = uint16_t(length);
    form.site_bytes =
        reads_sites ? (last_site + 1u) * uint32_t(sizeof(bytecode::PropertySiteMemo)) : 0;
    return form;
}

}  // namespace

LeafRead leaf_evaluation_of(const bytecode::Executable& exe, const ScriptCallMemo& memo) {
    // As for the reads: the plain entry's arguments as the first stack
    // slots, no environment of the callee's own, and its this value from
    // the call.
    if (!memo.plain || memo.this_mode == kThisModeLexical) return LeafRead{};
    return evaluation_form_of(exe, memo.parameter_count, 0, nullptr);
}

void evaluated_state_at(const bytecode::Executable& exe, const ScriptCallMemo& memo, uint32_t at,
                        uint32_t& height, bool& held) {
    uint8_t state = 0;
    evaluation_form_of(exe, memo.parameter_count, at, &state);
    height = state >> 2;
    held = (state & 1) != 0;
}

KORVA_ARGUMENTS_IN_REGISTERS EvaluatedOutcome
evaluate_leaf_code(Agent& agent, const ScriptCallMemo& memo, bytecode::Executable& exe,
                   Value this_value, const Value* arguments, uint32_t argument_count, Value& out,
                   uint32_t& used, uint32_t room, EvaluatedStop* stop) {
    using bytecode::read_u16;
    using bytecode::read_u32;
    std::vector<bytecode::PropertySiteMemo>& site_memos = exe.property_site_memos;
    // The memos are made when the code first runs.
    if (byte_length(site_memos) < memo.leaf.site_bytes) return EvaluatedOutcome::Refused;
    bytecode::PropertySiteMemo* const memos = site_memos.data();
    const uint8_t* const code = exe.code_begin();
    const bytecode::ExecutableCode& block = *exe.code;
    const Value* const constants = block.constants.data();
    // `top` is past the stack's last value. At a stop the stack holds the
    // values below the height its instruction begins with, and the result
    // the value it begins with where it reads one.
    Value stack[kEvaluatedStackDepth];
    Value* top = stack;
    Value result;
    // A read through the site's memo, then its lookup cache (which notes
    // what it finds in the memo, as the instruction's read does).
    auto read = [&](Value object, uint32_t site, Value & v) __attribute__((always_inline)) {
        if (object.tag() != Tag::Object) return false;
        bytecode::PropertySiteMemo& m = memos[site];
        return memo_read(agent, m, object.heap_index(), v) ||
               cached_ordinary_read_noting(agent, object.heap_index(), block.caches[site], m, v);
    };
    // A write in place through the site's memo only: a miss, an addition
    // or a setter refuses.
    auto write = [&](Value object, uint32_t site, Value v) __attribute__((always_inline)) {
        return object.tag() == Tag::Object &&
               memo_write_in_place(agent, memos[site], object.heap_index(), v);
    };
    // The method read of the instruction at `at` off `object`: an ordinary
    // object's as `read` makes it, and an array's named property through
    // its backing object, or, without one, under the array root shape, as
    // the instruction reads them.
    auto method_read = [&](Value object, const uint8_t* at, Value& v)
        __attribute__((always_inline)) {
        const uint32_t site = read_u16(at + 3);
        if (object.tag() != Tag::Array || !plain_named_key(constants[read_u16(at + 1)]))
            return read(object, site, v);
        const ArrayIndex array{object.heap_index()};
        uint32_t backing;
        if (!agent.heap.arrays.find_backing_object(array, backing)) [[unlikely]]
            backing = agent.heap.arrays.backing_object(array);
        if (backing == 0) return array_site_read(agent, object, block.caches[site], memos[site], v);
        bytecode::PropertySiteMemo& m = memos[site];
        return memo_read(agent, m, backing, v) ||
               cached_ordinary_read_noting(agent, backing, block.caches[site], m, v);
    };
    // A read through a global site; an environment site names the
    // callee's environments, which are not the running ones.
    auto global = [&](const uint8_t* at, Value& v) __attribute__((always_inline)) {
        const bytecode::BindingSiteCache& s = exe.binding_site_caches.data()[read_u16(at + 3)];
        const BindingSitePart p{s.slot, uint16_t(s.kind), uint16_t(s.property_index)};
        if (p.depth_or_marker == kSiteGlobalProperty) return read_global_property_site(agent, p, v);
        return p.depth_or_marker == kSiteGlobalLexical &&
               read_global_lexical_site(agent, p, constants[read_u16(at + 1)], v);
    };
    // The equality of the stack's top and the result, both taken.
    auto equality = [&](bool loose, bool& equal) __attribute__((always_inline)) {
        const Value l = *--top;
        if (l.tag() == Tag::Integer && result.tag() == Tag::Integer) {
            equal = l.bits_equal(result);
            return true;
        }
        return evaluated_equality(agent, loose, l, result, equal);
    };
    // A parameter (the fill checked the slot); one the call does not pass
    // is undefined.
    auto parameter = [&](const uint8_t* at) __attribute__((always_inline)) {
        const uint16_t slot = read_u16(at + 1);
        return slot < argument_count ? arguments[slot] : Value::undefined();
    };
    // A call of a method pushed with its this value: a builtin whose fast
    // path answers it (as the instruction's own call would try it first),
    // or a script function whose memo holds, in the running realm, names
    // the Evaluated form of code that calls nothing (its store, if any, is
    // its last step that may refuse), and fits the room left; its value in
    // the result. A refusal leaves the stack as it was.
    auto call = [&](uint32_t count) __attribute__((always_inline)) {
        Value* const base = top - count - 2;
        const Value method = base[1];
        if (method.tag() == Tag::BuiltinFunction && stop) {
            const uint8_t id =
                agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{method.heap_index()}]
                    .known_builtin_id;
            if (id == kNotAKnownBuiltin || known_builtin_forwards_call(id))
                return EvaluatedOutcome::Refused;
            const std::optional<Value> answer =
                try_call_known_builtin(agent, id, known_builtin_uses_receiver(id) ? base : nullptr,
                                       std::span<const Value>(base + 2, count));
            if (!answer) return EvaluatedOutcome::Refused;
            result = *answer;
            top = base;
            return EvaluatedOutcome::Answered;
        }
        if (!stop || method.tag() != Tag::ECMAScriptFunction || base[0].tag() != Tag::Object ||
            agent.execution_context_stack.size() >= kMaxExecutionContexts)
            return EvaluatedOutcome::Refused;
        const uint32_t callee = method.heap_index();
        const ScriptCallMemo& inner =
            agent.vm_buffer_pools->script_calls[callee % kScriptCallMemos];
        if (inner.function != callee || inner.epoch != agent.collection_epoch ||
            inner.leaf.form != LeafForm::Evaluated || (inner.leaf.steps & kEvaluatedCalls) != 0 ||
            inner.context.realm != memo.context.realm)
            return EvaluatedOutcome::Refused;
        // With too little of the bound left the frames would meet a poll
        // point: a refusal of the moment.
        if (inner.leaf.code_length > room) return EvaluatedOutcome::OutOfBound;
        uint32_t inner_used;
        const EvaluatedOutcome outcome =
            evaluate_leaf_code(agent, inner, agent.executables[inner.executable - 1], base[0],
                               base + 2, count, result, inner_used, 0, nullptr);
        if (outcome != EvaluatedOutcome::Answered) return outcome;
        room -= inner.leaf.code_length;
        used += inner_used;
        top = base;
        return outcome;
    };
    // The steps in their order; each goes on to the next instruction's.
    static const void* const kSteps[] = {
        &&refuse,
        &&this_read,
        &&this_load,
        &&read_step,
        &&global_read,
        &&global_load,
        &&parameter_read,
        &&parameter_load,
        &&constant_load,
        &&constant_store,
        &&load,
        &&logical_not,
        &&loose_equal,
        &&strict_equal,
        &&strict_equal_constant,
        &&bitwise,
        &&bitwise_operator,
        &&jump,
        &&jump_if_not,
        &&jump_if_true,
        &&jump_if_true_keep,
        &&jump_if_not_keep,
        &&jump_if_equal,
        &&jump_if_not_equal,
        &&jump_if_loosely_equal,
        &&jump_if_not_loosely_equal,
        &&this_store,
        &&store,
        &&this_read_for_step,
        &&this_step,
        &&this_method,
        &&method,
        &&call_step,
        &&return_step,
    };
    static_assert(std::size(kSteps) == size_t(EvaluatedStep::Return) + 1);
    // The bytes the jumps passed over, taken off the length of the code up
    // to the Return at the end; the calls' bytes come on top.
    uint32_t skipped = 0;
    uint32_t ip = 0;
    used = 0;
    const uint8_t* at = code;
    Value v;
    bool equal;
#define KORVA_EVALUATED_NEXT(SIZE)                   \
    do {                                             \
        ip += SIZE;                                  \
        at = code + ip;                              \
        goto* kSteps[uint8_t(kEvaluatedSteps[*at])]; \
    } while (0)
#define KORVA_EVALUATED_JUMP(TAKEN)                   \
    do {                                              \
        if (TAKEN) {                                  \
            const uint32_t target = read_u32(at + 1); \
            skipped += target - (ip + 5);             \
            ip = target - 5;                          \
        }                                             \
        KORVA_EVALUATED_NEXT(5);                      \
    } while (0)
    goto* kSteps[uint8_t(kEvaluatedSteps[*at])];
this_read:
this_read_for_step:
    if (!read(this_value, read_u16(at + 3), result)) goto refused;
    KORVA_EVALUATED_NEXT(5);
this_load:
    if (!read(this_value, read_u16(at + 3), v)) goto refused;
    *top++ = v;
    KORVA_EVALUATED_NEXT(5);
read_step : {
    // The instruction reads its object from the result, which a stop
    // keeps.
    const Value object = result;
    if (!read(object, read_u16(at + 3), result)) {
        result = object;
        goto refused;
    }
    KORVA_EVALUATED_NEXT(5);
}
global_read:
    if (!global(at, result)) goto refused;
    KORVA_EVALUATED_NEXT(5);
global_load:
    if (!global(at, v)) goto refused;
    *top++ = v;
    KORVA_EVALUATED_NEXT(5);
parameter_read:
    result = parameter(at);
    KORVA_EVALUATED_NEXT(3);
parameter_load:
    *top++ = parameter(at);
    KORVA_EVALUATED_NEXT(3);
constant_load:
    *top++ = constants[read_u16(at + 1)];
    KORVA_EVALUATED_NEXT(3);
constant_store:
    result = constants[read_u16(at + 1)];
    KORVA_EVALUATED_NEXT(3);
load:
    *top++ = result;
    KORVA_EVALUATED_NEXT(1);
logical_not:
    result = Value::boolean(!boolean_of(agent, result));
    KORVA_EVALUATED_NEXT(1);
loose_equal:
    if (!equality(true, equal)) goto refused;
    result = Value::boolean(equal);
    KORVA_EVALUATED_NEXT(1);
strict_equal:
    if (!equality(false, equal)) goto refused;
    result = Value::boolean(equal);
    KORVA_EVALUATED_NEXT(1);
strict_equal_constant:
    if (!evaluated_equality(agent, false, result, constants[read_u16(at + 1)], equal)) goto refused;
    result = Value::boolean(equal);
    KORVA_EVALUATED_NEXT(3);
bitwise : {
    // The pushing form (the fill checked it): the result replaces the left
    // operand.
    int64_t n;
    if (top[-1].tag() != Tag::Integer || result.tag() != Tag::Integer ||
        !evaluated_bitwise(bytecode::operator_word_code(read_u16(at + 1)), top[-1].signed_payload(),
                           result.signed_payload(), n))
        goto refused;
    top[-1] = Value::integer(n);
    KORVA_EVALUATED_NEXT(3);
}
bitwise_operator : {
    // The left operand taken, the value in the result.
    int64_t n;
    const Value l = *--top;
    if (l.tag() != Tag::Integer || result.tag() != Tag::Integer ||
        !evaluated_bitwise(uint8_t(*at - bytecode::kFirstBinaryOperator), l.signed_payload(),
                           result.signed_payload(), n))
        goto refused;
    result = Value::integer(n);
    KORVA_EVALUATED_NEXT(1);
}
jump:
    KORVA_EVALUATED_JUMP(true);
jump_if_not:
    KORVA_EVALUATED_JUMP(!boolean_of(agent, result));
jump_if_true:
    KORVA_EVALUATED_JUMP(boolean_of(agent, result));
jump_if_true_keep:
    KORVA_EVALUATED_JUMP(boolean_of(agent, result));
jump_if_not_keep:
    KORVA_EVALUATED_JUMP(!boolean_of(agent, result));
jump_if_equal:
    if (!equality(false, equal)) goto refused;
    KORVA_EVALUATED_JUMP(equal);
jump_if_not_equal:
    if (!equality(false, equal)) goto refused;
    KORVA_EVALUATED_JUMP(!equal);
jump_if_loosely_equal:
    if (!equality(true, equal)) goto refused;
    KORVA_EVALUATED_JUMP(equal);
jump_if_not_loosely_equal:
    if (!equality(true, equal)) goto refused;
    KORVA_EVALUATED_JUMP(!equal);
this_store:
    // The last step that may refuse (the fill checked it).
    if (!write(this_value, read_u16(at + 3), result)) goto refused;
    KORVA_EVALUATED_NEXT(5);
store:
    if (!write(*--top, read_u16(at + 3), result)) goto refused;
    KORVA_EVALUATED_NEXT(5);
this_step : {
    // An Integer stepped within the safe range, written back in place; a
    // refusal stops at the read, whose instruction makes the reference
    // that the step's takes.
    const uint16_t flags = read_u16(at + 3);
    const int64_t old = result.signed_payload();
    const int64_t stepped = old + ((flags & 1) ? -1 : 1);
    if (result.tag() != Tag::Integer || stepped > kMaxSafeInteger || stepped < -kMaxSafeInteger ||
        !write(this_value, read_u16(at + 1), Value::integer(stepped))) {
        ip -= 5;
        goto refused;
    }
    result = (flags & 2)   ? Value::integer(stepped)
             : (flags & 4) ? Value::integer(old)
                           : Value::undefined();
    KORVA_EVALUATED_NEXT(5);
}
this_method:
    if (!read(this_value, read_u16(at + 3), v)) goto refused;
    top[0] = this_value;
    top[1] = v;
    top += 2;
    KORVA_EVALUATED_NEXT(5);
method:
    if (!method_read(result, at, v)) goto refused;
    top[0] = result;
    top[1] = v;
    top += 2;
    KORVA_EVALUATED_NEXT(5);
call_step:
    if (const EvaluatedOutcome outcome = call(read_u16(at + 1));
        outcome != EvaluatedOutcome::Answered) {
        if (!stop) return outcome;
        stop->of_the_moment = outcome == EvaluatedOutcome::OutOfBound;
        stop->height = uint32_t(top - stack);
        goto stopped;
    }
    KORVA_EVALUATED_NEXT(3);
return_step:
    out = result;
    used += ip + 1 - skipped;
    return EvaluatedOutcome::Answered;
refuse:
refused:
    // An evaluation's callee has no step that may refuse after its store:
    // its caller stops at the call. Code that calls nothing has changed
    // nothing, and runs in its frame from the start. The fill knows the
    // height the instruction begins with.
    if (!stop || (memo.leaf.steps & kEvaluatedCalls) == 0) return EvaluatedOutcome::Refused;
    stop->of_the_moment = false;
    stop->height = kEvaluatedHeightUnknown;
stopped:
    stop->at = ip;
    stop->used = used + ip - skipped;
    stop->result = result;
    std::copy(stack, stack + kEvaluatedStackDepth, stop->stack);
    return EvaluatedOutcome::Stopped;
#undef KORVA_EVALUATED_JUMP
#undef KORVA_EVALUATED_NEXT
}

LeafRead leaf_stores_of(const bytecode::Executable& exe, const ScriptCallMemo& memo) {
    const LeafRead none{};
    // As for the reads: the plain entry's arguments, no environment of the
    // constructor's own, and its this value from the construct.
    if (!memo.plain || memo.this_mode == kThisModeLexical || !exe.instructions || !exe.code)
        return none;
    const uint32_t length = exe.code_length();
    if (length > exe.instructions->size() || length > UINT16_MAX ||
        length < kLeafStoreLength + kLeafStoresEndLength)
        return none;
    const uint8_t* code = exe.code_begin();
    const uint32_t caches = uint32_t(exe.code->caches.size());
    const uint32_t constants = uint32_t(exe.code->constants.size());
    const uint32_t stores_end = length - kLeafStoresEndLength;
    auto is_parameter = [&](uint32_t p) { return p < memo.parameter_count; };
    // The put of a store at `put`, within the code before its end.
    uint32_t last_site = 0;
    auto is_put = [&](uint32_t put) {
        if (put + kLeafPutLength > stores_end ||
            code[put] != op(Instruction::PutThisPropertyWithCache))
            return false;
        const uint16_t key = bytecode::read_u16(code + put + 1);
        const uint16_t site = bytecode::read_u16(code + put + 3);
        if (key >= constants || site >= caches) return false;
        last_site = std::max(last_site, uint32_t(site));
        return true;
    };
    auto is_constant_at = [&](uint32_t at) {
        return at + 3 <= stores_end && code[at] == op(Instruction::StoreConstant) &&
               bytecode::read_u16(code + at + 1) < constants;
    };
    uint32_t stores = 0;
    uint32_t replacements = 0;
    bool guarded = false;
    for (uint32_t at = 0; at < stores_end;) {
        const uint8_t* piece = code + at;
        const uint16_t parameter = bytecode::read_u16(piece + 1);
        if (!is_parameter(parameter)) return none;
        if (piece[0] == op(Instruction::GetValueFromIndex)) {
            if (!is_put(at + 3)) return none;
            at += kLeafStoreLength;
            ++stores;
        } else if (piece[0] == op(Instruction::JumpIfIndexNot)) {
            // this.NAME = (p ? p : K);
            if (at + kLeafChosenStoreLength > stores_end || bytecode::read_u16(piece + 3) != 0 ||
                bytecode::read_u32(piece + 5) != at + kLeafChosenConstantAt ||
                piece[9] != op(Instruction::GetValueFromIndex) ||
                bytecode::read_u16(piece + 10) != parameter || piece[12] != op(Instruction::Jump) ||
                bytecode::read_u32(piece + 13) != at + kLeafChosenConstantAt + 3 ||
                !is_constant_at(at + kLeafChosenConstantAt) || !is_put(at + 20))
                return none;
            at += kLeafChosenStoreLength;
            ++stores;
            guarded = true;
        } else if (piece[0] == op(Instruction::JumpIfIndexTrue)) {
            // if (!p) p = K;
            if (at + kLeafReplacementLength > stores_end || parameter >= kMaxReplacedParameters ||
                bytecode::read_u16(piece + 3) != 0 ||
                bytecode::read_u32(piece + 5) != at + kLeafReplacementLength ||
                !is_constant_at(at + 9) || piece[12] != op(Instruction::PutValueToIndex) ||
                bytecode::read_u16(piece + 13) != parameter)
                return none;
            at += kLeafReplacementLength;
            ++replacements;
            guarded = true;
        } else {
            return none;
        }
        if (stores > kMaxLeafStores || replacements > kMaxLeafStores) return none;
    }
    if (stores == 0 || code[stores_end] != op(Instruction::StoreConstant) ||
        code[stores_end + 3] != op(Instruction::Return))
        return none;
    const uint16_t undefined = bytecode::read_u16(code + stores_end + 1);
    if (undefined >= constants || !exe.code->constants[undefined].is_undefined()) return none;
    LeafRead form;
    form.form = guarded ? LeafForm::GuardedStores : LeafForm::Stores;
    form.code_length = uint16_t(length);
    form.site_bytes = (last_site + 1u) * uint32_t(sizeof(bytecode::PropertySiteMemo));
    return form;
}

}  // namespace korva
