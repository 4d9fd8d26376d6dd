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
#include "korva/korva_vm/interpreter/vm_double_arithmetic.h"
#include "korva/korva_vm/interpreter/vm_instanceof_memo.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_leaf_evaluation.h"
#include "korva/korva_vm/interpreter/vm_operators.h"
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

// The fill's bits of the values that are doubles of an arithmetic step:
// the stack's by position, and the result register's.
constexpr uint32_t kStackDoubles = (uint32_t(1) << kEvaluatedStackDepth) - 1;
constexpr uint32_t kResultDouble = uint32_t(1) << kEvaluatedStackDepth;

// In an evaluation, the value that stands for a double an arithmetic step
// left (beside it, in EvaluatedDoubles): a heap number's tag
// with no index (indexes count from 1), which no value has.
constexpr Value kEvaluatedDouble = Value::heap(Tag::Number, 0);

// The doubles beside such values, of the stack's values by position and
// of the result, which only the run of code of steps on numbers has.
struct EvaluatedDoubles {
    double stack[kEvaluatedStackDepth];
    double result = 0;
};

// An arithmetic step's operand `v` (or the double `beside` it stands for)
// as a double in `x`; false when it is no number.
[[gnu::always_inline]] inline bool evaluated_operand(const Agent& agent, Value v,
                                                     const double& beside, double& x) {
    if (v.bits_equal(kEvaluatedDouble)) {
        x = beside;
        return true;
    }
    return number_of(agent, v, x);
}

// `v` as the value that leaves the evaluation: the number of the double
// `beside` it where it stands for one, its heap number pushed in line as
// the loop's run on doubles pushes its own (not on 32-bit x86, where the
// pushes laid out in line cost more than the calls they save).
#if defined(__i386__)
constexpr bool kEvaluatedBoxesInLine = false;
#else
constexpr bool kEvaluatedBoxesInLine = true;
#endif
[[gnu::always_inline]] inline Value evaluated_value(Agent& agent, Value v, double beside) {
    return v.bits_equal(kEvaluatedDouble) ? Number::from_f64<kEvaluatedBoxesInLine>(agent, beside)
                                          : v;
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
// parameters (see `leaf_evaluation_of`); with `probed`, only the state the
// instruction at `probe` begins with (its height and whether the result
// holds a value, `reach`'s packing), which every way into it agrees on.
LeafRead evaluation_form_of(const bytecode::Executable& exe, uint32_t parameter_count,
                            uint32_t probe, uint16_t* probed) {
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
    // the store is behind, whether the result register holds a value and
    // which of the values (the stack's by bit, the result's as bit 6) are
    // doubles an arithmetic step left, which only arithmetic, a call's
    // arguments and the Return take,
    // from the instruction before it and from the jumps to it (which go
    // forward only, so that every way into an instruction is known when it
    // is reached); all must agree, and the evaluation then tests none of
    // them. `reached` has the bits of the offsets a state was given to.
    // Most code the fills meet has an instruction of no step: a walk over
    // the opcodes alone finds it first.
    for (uint32_t at = 0; at < length;) {
        const uint32_t size = kEvaluatedStepSizes[code[at]];
        if (size == 0) return none;
        at += size;
    }
    uint16_t states[kMaxEvaluatedCodeLength];
    uint64_t reached = 1;
    states[0] = 0;
    auto reach = [&](uint32_t to, uint32_t height, bool stored, bool held, uint32_t doubles) {
        if (to >= length) return false;
        const uint16_t state =
            uint16_t(doubles << 5 | height << 2 | uint32_t(stored) << 1 | uint32_t(held));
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
    // Whether the code takes steps on numbers.
    bool numbers = false;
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
        const uint16_t state = is_reached ? states[at] : 0;
        // Every way into an instruction comes from before it: its state is
        // whole when the walk reaches it, and the walk for a probe ends
        // there.
        if (at == probe && probed) {
            *probed = state;
            return none;
        }
        uint32_t height = (state >> 2) & 7;
        const bool after_store = (state & 2) != 0;
        bool stored = after_store;
        bool held = (state & 1) != 0;
        const uint32_t height_before = height;
        uint32_t doubles = state >> 5;
        // Whether the result and the stack's top are such doubles.
        const bool result_double = (doubles & kResultDouble) != 0;
        const bool top_double = height > 0 && ((doubles >> (height - 1)) & 1) != 0;
        if (step == EvaluatedStep::ThisRead || step == EvaluatedStep::ThisLoad ||
            step == EvaluatedStep::ThisStore || step == EvaluatedStep::ThisReadForStep ||
            step == EvaluatedStep::ThisStep || step == EvaluatedStep::ThisMethod)
            kinds |= kEvaluatedThis;
        // Past a store a step that may refuse stops the evaluation, which
        // only code that calls does: nothing can be undone.
        const bool may_refuse =
            step != EvaluatedStep::ParameterRead && step != EvaluatedStep::ParameterLoad &&
            step != EvaluatedStep::ConstantLoad && step != EvaluatedStep::ConstantStore &&
            step != EvaluatedStep::Load && step != EvaluatedStep::Not &&
            step != EvaluatedStep::Jump && step != EvaluatedStep::JumpIfNot &&
            step != EvaluatedStep::JumpIfTrue && step != EvaluatedStep::JumpIfTrueKeep &&
            step != EvaluatedStep::JumpIfNotKeep && step != EvaluatedStep::JumpIfNullish &&
            step != EvaluatedStep::Return;
        // Whether the step's operands lie within the tables and the state
        // suits it; the state it leaves to the next instruction (unless it
        // ends its path) and to a jump's target.
        bool fits = true;
        bool falls = true;
        bool jumps = false;
        bool target_held = false;
        bool moved_double = false;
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
                // `+ - * /` leave a double in the left operand's place;
                // the bitwise operators take values.
                fits = held && height > 0 && (first & bytecode::kOperatorPushFlag) != 0;
                if (bytecode::operator_word_code(first) <= kLastArithmeticCode) {
                    moved_double = true;
                    numbers = true;
                } else
                    fits = fits && !result_double && !top_double;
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
            case EvaluatedStep::JumpIfNullish:
                // The result tested for undefined or null (`this.p == null`).
                fits = held && (first == bytecode::compare_code::Nullish ||
                                first == bytecode::compare_code::NotNullish);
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
            case EvaluatedStep::Typeof:
                fits = held;
                break;
            case EvaluatedStep::Instanceof:
                // The value taken off the stack, the target in the result.
                // Its poll units are charged as a store is made, for good.
                fits = held && height > 0;
                --height;
                stored = true;
                break;
            case EvaluatedStep::IndexRead:
            case EvaluatedStep::IndexLoad:
                // A property of a parameter.
                fits = second < caches && bytecode::read_u16(piece + 5) < parameter_count;
                numbers = true;
                last_site = std::max(last_site, uint32_t(second));
                reads_sites = true;
                if (step == EvaluatedStep::IndexLoad) {
                    fits = fits && height < kEvaluatedStackDepth;
                    ++height;
                }
                held = step == EvaluatedStep::IndexRead;
                break;
            case EvaluatedStep::Arithmetic:
                // The left operand taken, a double in the result.
                fits = held && height > 0;
                --height;
                numbers = true;
                break;
            case EvaluatedStep::Return:
                fits = held;
                falls = false;
                break;
            case EvaluatedStep::None:
                return none;
        }
        // Only arithmetic takes a double of the result or the stack's top
        // (a call its arguments', which it makes values of first, and the
        // Return its result's): the values the others take and the
        // callee and this value of a call are no doubles.
        switch (step) {
            case EvaluatedStep::Read:
            case EvaluatedStep::StrictEqualConstant:
            case EvaluatedStep::Load:
            case EvaluatedStep::Not:
            case EvaluatedStep::Typeof:
            case EvaluatedStep::JumpIfNot:
            case EvaluatedStep::JumpIfTrue:
            case EvaluatedStep::JumpIfTrueKeep:
            case EvaluatedStep::JumpIfNotKeep:
            case EvaluatedStep::JumpIfNullish:
            case EvaluatedStep::ThisStore:
            case EvaluatedStep::Method:
                fits = fits && !result_double;
                break;
            case EvaluatedStep::LooseEqual:
            case EvaluatedStep::StrictEqual:
            case EvaluatedStep::Instanceof:
            case EvaluatedStep::BitwiseOperator:
            case EvaluatedStep::JumpIfEqual:
            case EvaluatedStep::JumpIfNotEqual:
            case EvaluatedStep::JumpIfLooselyEqual:
            case EvaluatedStep::JumpIfNotLooselyEqual:
            case EvaluatedStep::Store:
                fits = fits && !result_double && !top_double;
                break;
            case EvaluatedStep::Call:
                fits = fits && ((doubles >> height) & 3) == 0;
                break;
            default:
                break;
        }
        // The result is such a double after arithmetic, keeps what it
        // holds through a constant pushed and an unconditioned jump, and is
        // a value after any other step; the values a step pushes are
        // values, and the one `+ - * /` leaves on the stack is a double.
        const bool keeps_result =
            step == EvaluatedStep::ConstantLoad || step == EvaluatedStep::Jump;
        doubles &= keeps_result ? kResultDouble | kStackDoubles : kStackDoubles;
        if (step == EvaluatedStep::Arithmetic) doubles |= kResultDouble;
        if (height > height_before)
            doubles &= ~((uint32_t(1) << height) - (uint32_t(1) << height_before));
        doubles &= kResultDouble | ((uint32_t(1) << height) - 1);
        if (moved_double) doubles |= uint32_t(1) << (height - 1);
        if (is_reached && after_store && may_refuse) refuses_after_store = true;
        // A jump's target is its instruction's last operand.
        const uint32_t target = jumps ? bytecode::read_u32(piece + size - 4) : 0;
        // Forward only: the code then runs no poll point and ends.
        if (jumps && (target < at + size || target >= length)) return none;
        if (is_reached) {
            if (!fits || (jumps && !reach(target, height, stored, target_held, doubles)) ||
                (falls && !reach(at + size, height, stored, held, doubles)))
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
    form.form = numbers ? LeafForm::EvaluatedNumbers : LeafForm::Evaluated;
    form.steps = kinds;
    form.code_length = uint16_t(length);
    form.site_bytes =
        reads_sites ? (last_site + 1u) * uint32_t(sizeof(bytecode::PropertySiteMemo)) : 0;
    return form;
}

}  // namespace

#if KORVA_EVALUATED_TYPE_TESTS
namespace {

// The steps of the type tests, out of line, where their work would cost
// the run's other steps their registers. Each answers a value's
// word, or 0 (the empty value) where the instruction must decide.
// typeof where its answer is a short string (the others are made as heap
// strings).
[[gnu::noinline]] KORVA_ARGUMENTS_IN_REGISTERS uint64_t evaluated_typeof(Agent& agent, Value v) {
    const uint8_t code = typeof_code(agent, v);
    if (code == 0 || code == 7) return Value::empty().word;
    return typeof_operator(agent, v).word;
}
// instanceof answered by the memo of the target and the value's shape, the
// walk's poll units charged.
[[gnu::noinline]] KORVA_ARGUMENTS_IN_REGISTERS uint64_t evaluated_instanceof(Agent& agent,
                                                                             Value value,
                                                                             Value target) {
    bool holds;
    if (!instanceof_from_memo(agent, value, target, holds)) return Value::empty().word;
    return Value::boolean(holds).word;
}

}  // namespace
#endif

LeafRead leaf_evaluation_of(const bytecode::Executable& exe, const ScriptCallMemo& memo) {
    // As for the reads: the plain entry's arguments as the first stack
    // slots, no environment of the callee's own, and its this value from
    // the call.
    if (!memo.plain || memo.this_mode == kThisModeLexical) return LeafRead{};
    return evaluation_form_of(exe, memo.parameter_count, 0, nullptr);
}

void evaluated_state_at(const bytecode::Executable& exe, const ScriptCallMemo& memo, uint32_t at,
                        uint32_t& height, bool& held) {
    uint16_t state = 0;
    evaluation_form_of(exe, memo.parameter_count, at, &state);
    height = (state >> 2) & 7;
    held = (state & 1) != 0;
}

KORVA_ARGUMENTS_IN_REGISTERS EvaluatedOutcome
evaluate_leaf_code(Agent& agent, const ScriptCallMemo& memo, bytecode::Executable& exe,
                   Value this_value, const Value* arguments, uint32_t argument_count, Value& out,
                   uint32_t& used, uint32_t room, EvaluatedStop* stop){
#define KORVA_EVALUATED_NUMBERS 0
#include "korva/korva_vm/interpreter/vm_leaf_evaluation_steps.inc"
#undef KORVA_EVALUATED_NUMBERS
}

KORVA_ARGUMENTS_IN_REGISTERS EvaluatedOutcome
    evaluate_numbers_code(Agent& agent, const ScriptCallMemo& memo, bytecode::Executable& exe,
                          Value this_value, const Value* arguments, uint32_t argument_count,
                          Value& out, uint32_t& used, uint32_t room, EvaluatedStop* stop){
#define KORVA_EVALUATED_NUMBERS 1
#include "korva/korva_vm/interpreter/vm_leaf_evaluation_steps.inc"
#undef KORVA_EVALUATED_NUMBERS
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
