#pragma once
// Calls of script functions whose whole code is a short straight run of
// reads (of their this value's and their parameters' properties, of their
// parameters and of global bindings), equality tests, bitwise operators on
// Integers, `+ - *` and `/` on numbers (in doubles, which become numbers
// only where they leave the evaluation), calls of methods (other such
// code, which calls nothing, and builtins that answer at once), stores
// (`this.p = v`, `this.n++`: one at the end of code that calls nothing)
// and forward jumps (`return (this.d == D.FORWARD) ? this.b : this.a;`,
// `this.state = this.state | HELD;`, `this.output().value =
// this.input().value;`, `this.current.mark(); return this.current;`,
// `this.count++; this.current.mark(); return this.current.link;`,
// `return this.x * w.x + this.y * w.y;`, see `leaf_evaluation_of`),
// answered in the caller's frame: the code runs here
// over a few values, through the callee's own site memos, lookup caches and
// binding sites, exactly as its instructions run it when every read hits
// and no operand needs a conversion. Anything else is refused before it
// has changed anything a script can see, and the call enters the callee's
// frame, which runs the code from the very same state; or, in code that
// makes calls (which, and whose callees, may have stored), the evaluation
// stops there and the frame is entered at that instruction, to go on from
// the very state the steps before it reached.
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

#include "korva/korva_vm/base/vector_position.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/binding_site.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/interpreter/vm_values.h"
#include "korva/korva_vm/object/object_operations.h"

namespace korva {

// Whether the evaluations take typeof and instanceof: not on 32-bit x86,
// where their steps, even out of line, cost the run's other steps their
// registers (a Scheme program's pair tests gained less than the method
// calls of two others lost).
#if defined(__i386__)
#define KORVA_EVALUATED_TYPE_TESTS 0
#else
#define KORVA_EVALUATED_TYPE_TESTS 1
#endif

// The values such code may keep on its stack at once.
inline constexpr uint32_t kEvaluatedStackDepth = 6;

// What the evaluation does for each opcode; None for the instructions
// that the form does not take.
enum class EvaluatedStep : uint8_t {
    None,
    ThisRead,
    ThisLoad,
    Read,
    GlobalRead,
    GlobalLoad,
    ParameterRead,
    ParameterLoad,
    ConstantLoad,
    ConstantStore,
    Load,
    Not,
    LooseEqual,
    StrictEqual,
    StrictEqualConstant,
    Bitwise,
    BitwiseOperator,
    Jump,
    JumpIfNot,
    JumpIfTrue,
    JumpIfTrueKeep,
    JumpIfNotKeep,
    JumpIfEqual,
    JumpIfNotEqual,
    JumpIfLooselyEqual,
    JumpIfNotLooselyEqual,
    JumpIfNullish,
    ThisStore,
    Store,
    ThisReadForStep,
    ThisStep,
    ThisMethod,
    Method,
    Call,
    Typeof,
    Instanceof,
    IndexRead,
    IndexLoad,
    Arithmetic,
    Return
};
inline constexpr std::array<EvaluatedStep, 256> kEvaluatedSteps = [] {
    using bytecode::Instruction;
    std::array<EvaluatedStep, 256> steps{};
    auto set = [&](Instruction i, EvaluatedStep s) { steps[uint8_t(i)] = s; };
    set(Instruction::GetThisPropertyWithCache, EvaluatedStep::ThisRead);
    set(Instruction::LoadThisPropertyWithCache, EvaluatedStep::ThisLoad);
    set(Instruction::GetPropertyWithCache, EvaluatedStep::Read);
    set(Instruction::GetGlobalAtSite, EvaluatedStep::GlobalRead);
    set(Instruction::GetBindingAtSite, EvaluatedStep::GlobalRead);
    set(Instruction::LoadBindingAtSite, EvaluatedStep::GlobalLoad);
    set(Instruction::GetValueFromIndex, EvaluatedStep::ParameterRead);
    set(Instruction::LoadFromIndex, EvaluatedStep::ParameterLoad);
    set(Instruction::LoadConstant, EvaluatedStep::ConstantLoad);
    set(Instruction::StoreConstant, EvaluatedStep::ConstantStore);
    set(Instruction::Load, EvaluatedStep::Load);
    set(Instruction::LogicalNot, EvaluatedStep::Not);
    set(Instruction::IsLooselyEqual, EvaluatedStep::LooseEqual);
    set(Instruction::IsStrictlyEqual, EvaluatedStep::StrictEqual);
    set(Instruction::IsStrictlyEqualConstant, EvaluatedStep::StrictEqualConstant);
    set(Instruction::ApplyBinaryOperatorAndMove, EvaluatedStep::Bitwise);
    set(Instruction::ApplyBitwiseAndBinaryOperator, EvaluatedStep::BitwiseOperator);
    set(Instruction::ApplyBitwiseORBinaryOperator, EvaluatedStep::BitwiseOperator);
    set(Instruction::ApplyBitwiseXORBinaryOperator, EvaluatedStep::BitwiseOperator);
    set(Instruction::Jump, EvaluatedStep::Jump);
    set(Instruction::JumpIfNot, EvaluatedStep::JumpIfNot);
    set(Instruction::JumpIfTrue, EvaluatedStep::JumpIfTrue);
    set(Instruction::JumpIfTrueKeep, EvaluatedStep::JumpIfTrueKeep);
    set(Instruction::JumpIfNotKeep, EvaluatedStep::JumpIfNotKeep);
    set(Instruction::JumpIfStrictlyEqual, EvaluatedStep::JumpIfEqual);
    set(Instruction::JumpIfNotStrictlyEqual, EvaluatedStep::JumpIfNotEqual);
    set(Instruction::JumpIfLooselyEqual, EvaluatedStep::JumpIfLooselyEqual);
    set(Instruction::JumpIfNotLooselyEqual, EvaluatedStep::JumpIfNotLooselyEqual);
    // Of its tests, the fill takes those for undefined or null only.
    set(Instruction::JumpIfResultComparesWithConstant, EvaluatedStep::JumpIfNullish);
    set(Instruction::PutThisPropertyWithCache, EvaluatedStep::ThisStore);
    set(Instruction::PutPropertyWithCache, EvaluatedStep::Store);
    set(Instruction::GetThisPropertyWithCacheKeepReference, EvaluatedStep::ThisReadForStep);
    set(Instruction::StepValueWithCache, EvaluatedStep::ThisStep);
    set(Instruction::LoadThisPropertyWithCachePushThis, EvaluatedStep::ThisMethod);
    set(Instruction::LoadPropertyWithCachePushThis, EvaluatedStep::Method);
    set(Instruction::EvaluateCallOnThis, EvaluatedStep::Call);
    if (KORVA_EVALUATED_TYPE_TESTS) {
        set(Instruction::Typeof, EvaluatedStep::Typeof);
        set(Instruction::InstanceofOperator, EvaluatedStep::Instanceof);
    }
    set(Instruction::GetIndexPropertyWithCache, EvaluatedStep::IndexRead);
    set(Instruction::LoadIndexPropertyWithCache, EvaluatedStep::IndexLoad);
    set(Instruction::ApplyAdditionBinaryOperator, EvaluatedStep::Arithmetic);
    set(Instruction::ApplySubtractionBinaryOperator, EvaluatedStep::Arithmetic);
    set(Instruction::ApplyMultiplicationBinaryOperator, EvaluatedStep::Arithmetic);
    set(Instruction::ApplyDivisionBinaryOperator, EvaluatedStep::Arithmetic);
    set(Instruction::Return, EvaluatedStep::Return);
    return steps;
}();

// Whether code beginning with `first` may be of the Evaluated form.
[[gnu::always_inline]] inline bool may_begin_leaf_evaluation(uint8_t first) {
    return kEvaluatedSteps[first] != EvaluatedStep::None;
}

// The last operator code (the opcode minus kFirstBinaryOperator) of the
// arithmetic that evaluations take: `+ - * /`.
inline constexpr uint8_t kLastArithmeticCode = 3;

// The length of the instructions of `step`.
constexpr uint32_t evaluated_step_size(EvaluatedStep step) {
    switch (step) {
        case EvaluatedStep::ThisRead:
        case EvaluatedStep::ThisLoad:
        case EvaluatedStep::Read:
        case EvaluatedStep::GlobalRead:
        case EvaluatedStep::GlobalLoad:
        case EvaluatedStep::Jump:
        case EvaluatedStep::JumpIfNot:
        case EvaluatedStep::JumpIfTrue:
        case EvaluatedStep::JumpIfTrueKeep:
        case EvaluatedStep::JumpIfNotKeep:
        case EvaluatedStep::JumpIfEqual:
        case EvaluatedStep::JumpIfNotEqual:
        case EvaluatedStep::JumpIfLooselyEqual:
        case EvaluatedStep::JumpIfNotLooselyEqual:
        case EvaluatedStep::ThisStore:
        case EvaluatedStep::Store:
        case EvaluatedStep::ThisReadForStep:
        case EvaluatedStep::ThisStep:
        case EvaluatedStep::ThisMethod:
        case EvaluatedStep::Method:
            return 5;
        case EvaluatedStep::IndexRead:
        case EvaluatedStep::IndexLoad:
        case EvaluatedStep::JumpIfNullish:
            return 9;
        case EvaluatedStep::Call:
        case EvaluatedStep::ParameterRead:
        case EvaluatedStep::ParameterLoad:
        case EvaluatedStep::ConstantLoad:
        case EvaluatedStep::ConstantStore:
        case EvaluatedStep::StrictEqualConstant:
        case EvaluatedStep::Bitwise:
            return 3;
        default:
            return 1;
    }
}

// The length of each opcode's instruction where it has a step, else 0:
// the fill's first walk over the opcodes takes one load an instruction.
inline constexpr std::array<uint8_t, 256> kEvaluatedStepSizes = [] {
    std::array<uint8_t, 256> sizes{};
    for (size_t op = 0; op < sizes.size(); ++op)
        if (kEvaluatedSteps[op] != EvaluatedStep::None)
            sizes[op] = uint8_t(evaluated_step_size(kEvaluatedSteps[op]));
    return sizes;
}();

// Loose or strict equality of `l` and `r` where neither needs a
// conversion (`equal`); false when one does, which the code's own
// instruction makes.
[[gnu::always_inline]] inline bool evaluated_equality(const Agent& agent, bool loose, Value l,
                                                      Value r, bool& equal) {
    if (l.tag() == r.tag() && (!l.is_numeric() || l.tag() == Tag::Integer)) {
        equal = l.same_handle(r);
        return true;
    }
    if (loose) return loosely_equal_without_conversion(agent, l, r, equal);
    equal = strictly_equal(agent, l, r);
    return true;
}

// The exact Integer result of a bitwise operator of code `code` (the
// opcode minus kFirstBinaryOperator); false for any other operator.
[[gnu::always_inline]] inline bool evaluated_bitwise(uint8_t code, int64_t a, int64_t b,
                                                     int64_t& out) {
    using bytecode::Instruction;
    const uint64_t x = uint64_t(a), y = uint64_t(b);
    switch (Instruction(code + bytecode::kFirstBinaryOperator)) {
        case Instruction::ApplyBitwiseAndBinaryOperator:
            out = int32_t(uint32_t(x & y));
            return true;
        case Instruction::ApplyBitwiseORBinaryOperator:
            out = int32_t(uint32_t(x | y));
            return true;
        case Instruction::ApplyBitwiseXORBinaryOperator:
            out = int32_t(uint32_t(x ^ y));
            return true;
        default:
            return false;
    }
}

// Where an evaluation stopped at a step it cannot take: the offset of
// that instruction, the bytes of the work bound the path up to it used
// (those of the calls it made included), the stack (its `height` values,
// or all of it with kEvaluatedHeightUnknown where the fill's state tells
// the height, `evaluated_state_at`) and the result register as the
// instructions before it left them. The frame entered there
// (`FrameResume`) runs the rest of the code, from the state its own
// instructions would have reached: the steps before it changed nothing a
// script sees but what those instructions change (a store, a call of code
// that stores, a builtin's). `of_the_moment` tells a stop at a call that
// found too little of the bound left. Left unset until the evaluation
// stops: a call's record costs nothing.
inline constexpr uint32_t kEvaluatedHeightUnknown = UINT32_MAX;
struct EvaluatedStop {
    uint32_t at;
    uint32_t used;
    uint32_t height;
    bool of_the_moment;
    Value result;
    Value stack[kEvaluatedStackDepth];
};

// The code of `exe` (the function of `memo`, whose form is Evaluated) run
// on the object `this_value` and the call's `argument_count` arguments at
// `arguments`: Answered, with its return value in `out` and the bytes of
// the instructions its path ran (and those of the calls it made) in
// `used` (a taken jump uses none for the code it passes over), when every
// read hits and every operator is answered without a conversion;
// otherwise, for code that calls and with `stop`, Stopped, with `stop`
// filled, at the first step it cannot take, and else Refused there, with
// nothing a script sees changed. A call it makes must find room for its callee's code in `room`
// bytes of the work bound, which it uses up (OutOfBound, a stop or refusal
// of the moment, when it does not). Calls are made only with `stop` (the
// callee may have stored when a later step refuses): an evaluation's
// callee makes none. The fill checked the code: each instruction has a
// step, its operands lie within the tables, every jump goes forward to an
// instruction's start, every path into an instruction brings the stack
// height and result it needs (so that none is tested here) and ends at a
// Return with a result, and in code that calls nothing no step can refuse
// after its store.
// Out of line: its table of steps' labels keeps it whole. Its first three
// arguments come in registers on 32-bit x86, where a call pushed twelve
// words. Code of the steps on numbers (a parameter's property, `+ - * /`:
// the EvaluatedNumbers form) runs in `evaluate_numbers_code`, the same
// steps and those, whose doubles would cost the other code's steps their
// registers; it calls code of either form.
enum class EvaluatedOutcome : uint8_t { Answered, Refused, OutOfBound, Stopped };
KORVA_ARGUMENTS_IN_REGISTERS EvaluatedOutcome
evaluate_leaf_code(Agent& agent, const ScriptCallMemo& memo, bytecode::Executable& exe,
                   Value this_value, const Value* arguments, uint32_t argument_count, Value& out,
                   uint32_t& used, uint32_t room, EvaluatedStop* stop);
KORVA_ARGUMENTS_IN_REGISTERS EvaluatedOutcome
evaluate_numbers_code(Agent& agent, const ScriptCallMemo& memo, bytecode::Executable& exe,
                      Value this_value, const Value* arguments, uint32_t argument_count, Value& out,
                      uint32_t& used, uint32_t room, EvaluatedStop* stop);

}  // namespace korva
