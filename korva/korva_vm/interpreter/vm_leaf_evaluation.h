#pragma once
// Calls of script functions whose whole code is a short straight run of
// reads (of their this value's properties, of their parameters and of
// global bindings), equality tests, bitwise operators on Integers and
// forward jumps (`return (this.d == D.FORWARD) ? this.b : this.a;`, see
// `leaf_evaluation_of`), answered in the caller's frame: the code runs here
// over a few values, through the callee's own site memos, lookup caches and
// binding sites, exactly as its instructions run it when every read hits
// and no operand needs a conversion. Anything else is refused before it
// has changed anything a script can see, and the call enters the callee's
// frame, which runs the code from the very same state.
#include <array>
#include <cstdint>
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

// The values such code may keep on its stack at once.
inline constexpr uint32_t kEvaluatedStackDepth = 4;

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
    Jump,
    JumpIfNot,
    JumpIfTrue,
    JumpIfTrueKeep,
    JumpIfNotKeep,
    JumpIfEqual,
    JumpIfNotEqual,
    JumpIfLooselyEqual,
    JumpIfNotLooselyEqual,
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
    set(Instruction::Jump, EvaluatedStep::Jump);
    set(Instruction::JumpIfNot, EvaluatedStep::JumpIfNot);
    set(Instruction::JumpIfTrue, EvaluatedStep::JumpIfTrue);
    set(Instruction::JumpIfTrueKeep, EvaluatedStep::JumpIfTrueKeep);
    set(Instruction::JumpIfNotKeep, EvaluatedStep::JumpIfNotKeep);
    set(Instruction::JumpIfStrictlyEqual, EvaluatedStep::JumpIfEqual);
    set(Instruction::JumpIfNotStrictlyEqual, EvaluatedStep::JumpIfNotEqual);
    set(Instruction::JumpIfLooselyEqual, EvaluatedStep::JumpIfLooselyEqual);
    set(Instruction::JumpIfNotLooselyEqual, EvaluatedStep::JumpIfNotLooselyEqual);
    set(Instruction::Return, EvaluatedStep::Return);
    return steps;
}();

// Whether code beginning with `first` may be of the Evaluated form.
[[gnu::always_inline]] inline bool may_begin_leaf_evaluation(uint8_t first) {
    return kEvaluatedSteps[first] != EvaluatedStep::None;
}

// The truth of `v` as the jumps take it.
[[gnu::always_inline]] inline bool evaluated_truth(const Agent& agent, Value v) {
    switch (v.tag()) {
        case Tag::Undefined:
        case Tag::Null:
            return false;
        case Tag::Boolean:
            return v.as_boolean();
        case Tag::Integer:
            return v.payload() != 0;
        case Tag::Object:
            return true;
        default:
            return to_boolean(agent, v);
    }
}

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

// The code of `exe` (the function of `memo`, whose form is Evaluated) run
// on the object `this_value` and the call's `argument_count` arguments at
// `arguments`: true, with its return value in `out` and the bytes of the
// instructions its path ran in `used` (a taken jump uses none for the code
// it passes over), when every read hits and every operator is answered
// without a conversion; false, with nothing a script sees changed,
// otherwise. The fill checked the code: each instruction has a step, its
// operands lie within the tables, every jump goes forward to an
// instruction's start and the last instruction is a Return.
[[gnu::always_inline]] inline bool evaluate_leaf_code(Agent& agent, const ScriptCallMemo& memo,
                                                      bytecode::Executable& exe, Value this_value,
                                                      const Value* arguments,
                                                      uint32_t argument_count, Value& out,
                                                      uint32_t& used) {
    using bytecode::read_u16;
    using bytecode::read_u32;
    std::vector<bytecode::PropertySiteMemo>& site_memos = exe.property_site_memos;
    // The memos are made when the code first runs.
    if (byte_length(site_memos) < memo.leaf.site_bytes) return false;
    bytecode::PropertySiteMemo* const memos = site_memos.data();
    const uint8_t* const code = exe.code_begin();
    const bytecode::ExecutableCode& block = *exe.code;
    const Value* const constants = block.constants.data();
    const bytecode::BindingSiteCache* const sites = exe.binding_site_caches.data();
    Value stack[kEvaluatedStackDepth];
    uint32_t height = 0;
    Value result;
    bool held = false;
    // A read through the site's memo, then its lookup cache (which notes
    // what it finds in the memo, as the instruction's read does).
    auto read = [&](Value object, uint32_t site, Value & v) __attribute__((always_inline)) {
        if (object.tag() != Tag::Object) return false;
        bytecode::PropertySiteMemo& m = memos[site];
        return memo_read(agent, m, object.heap_index(), v) ||
               cached_ordinary_read_noting(agent, object.heap_index(), block.caches[site], m, v);
    };
    // A read through a global site; an environment site names the
    // callee's environments, which are not the running ones.
    auto global = [&](const uint8_t* at, Value& v) __attribute__((always_inline)) {
        const bytecode::BindingSiteCache& s = sites[read_u16(at + 3)];
        const BindingSitePart p{s.slot, uint16_t(s.kind), uint16_t(s.property_index)};
        if (p.depth_or_marker == kSiteGlobalProperty) return read_global_property_site(agent, p, v);
        return p.depth_or_marker == kSiteGlobalLexical &&
               read_global_lexical_site(agent, p, constants[read_u16(at + 1)], v);
    };
    auto push = [&](Value v) __attribute__((always_inline)) {
        if (height == kEvaluatedStackDepth) return false;
        stack[height++] = v;
        held = false;
        return true;
    };
    auto put = [&](Value v) __attribute__((always_inline)) {
        result = v;
        held = true;
    };
    // The operands of an equality: the stack's top and the result, both
    // taken.
    auto equality = [&](bool loose, bool& equal) __attribute__((always_inline)) {
        if (!held || height == 0) return false;
        const Value l = stack[height - 1];
        if (l.tag() == Tag::Integer && result.tag() == Tag::Integer) {
            equal = l.bits_equal(result);
        } else if (!evaluated_equality(agent, loose, l, result, equal)) {
            return false;
        }
        --height;
        held = false;
        return true;
    };
    // The bytes the jumps passed over, taken off the length of the code up
    // to the Return at the end.
    uint32_t skipped = 0;
    uint32_t ip = 0;
    for (;;) {
        const uint8_t* const at = code + ip;
        uint32_t target;
        switch (kEvaluatedSteps[at[0]]) {
            case EvaluatedStep::ThisRead: {
                Value v;
                if (!read(this_value, read_u16(at + 3), v)) return false;
                put(v);
                ip += 5;
                continue;
            }
            case EvaluatedStep::ThisLoad: {
                Value v;
                if (!read(this_value, read_u16(at + 3), v) || !push(v)) return false;
                ip += 5;
                continue;
            }
            case EvaluatedStep::Read: {
                Value v;
                if (!held || !read(result, read_u16(at + 3), v)) return false;
                put(v);
                ip += 5;
                continue;
            }
            case EvaluatedStep::GlobalRead: {
                Value v;
                if (!global(at, v)) return false;
                put(v);
                ip += 5;
                continue;
            }
            case EvaluatedStep::GlobalLoad: {
                Value v;
                if (!global(at, v) || !push(v)) return false;
                ip += 5;
                continue;
            }
            case EvaluatedStep::ParameterRead:
            case EvaluatedStep::ParameterLoad: {
                // A parameter (the fill checked the slot); one the call
                // does not pass is undefined.
                const uint16_t slot = read_u16(at + 1);
                const Value v = slot < argument_count ? arguments[slot] : Value::undefined();
                if (kEvaluatedSteps[at[0]] == EvaluatedStep::ParameterRead)
                    put(v);
                else if (!push(v))
                    return false;
                ip += 3;
                continue;
            }
            case EvaluatedStep::ConstantLoad:
                // The result register keeps its value.
                if (height == kEvaluatedStackDepth) return false;
                stack[height++] = constants[read_u16(at + 1)];
                ip += 3;
                continue;
            case EvaluatedStep::ConstantStore:
                put(constants[read_u16(at + 1)]);
                ip += 3;
                continue;
            case EvaluatedStep::Load:
                if (!held || !push(result)) return false;
                ip += 1;
                continue;
            case EvaluatedStep::Not:
                if (!held) return false;
                result = Value::boolean(!evaluated_truth(agent, result));
                ip += 1;
                continue;
            case EvaluatedStep::LooseEqual:
            case EvaluatedStep::StrictEqual: {
                bool equal;
                if (!equality(kEvaluatedSteps[at[0]] == EvaluatedStep::LooseEqual, equal))
                    return false;
                put(Value::boolean(equal));
                ip += 1;
                continue;
            }
            case EvaluatedStep::StrictEqualConstant: {
                bool equal;
                if (!held ||
                    !evaluated_equality(agent, false, result, constants[read_u16(at + 1)], equal))
                    return false;
                put(Value::boolean(equal));
                ip += 3;
                continue;
            }
            case EvaluatedStep::Bitwise: {
                // The pushing form (the fill checked it): the result
                // replaces the left operand.
                int64_t v;
                if (!held || height == 0 || stack[height - 1].tag() != Tag::Integer ||
                    result.tag() != Tag::Integer ||
                    !evaluated_bitwise(bytecode::operator_word_code(read_u16(at + 1)),
                                       stack[height - 1].signed_payload(), result.signed_payload(),
                                       v))
                    return false;
                stack[height - 1] = Value::integer(v);
                held = false;
                ip += 3;
                continue;
            }
            case EvaluatedStep::Jump:
                break;
            case EvaluatedStep::JumpIfNot:
            case EvaluatedStep::JumpIfTrue:
                if (!held) return false;
                held = false;
                if (evaluated_truth(agent, result) ==
                    (kEvaluatedSteps[at[0]] == EvaluatedStep::JumpIfTrue))
                    break;
                ip += 5;
                continue;
            case EvaluatedStep::JumpIfTrueKeep:
            case EvaluatedStep::JumpIfNotKeep:
                if (!held) return false;
                if (evaluated_truth(agent, result) ==
                    (kEvaluatedSteps[at[0]] == EvaluatedStep::JumpIfTrueKeep))
                    break;
                held = false;
                ip += 5;
                continue;
            case EvaluatedStep::JumpIfEqual:
            case EvaluatedStep::JumpIfNotEqual:
            case EvaluatedStep::JumpIfLooselyEqual:
            case EvaluatedStep::JumpIfNotLooselyEqual: {
                const EvaluatedStep step = kEvaluatedSteps[at[0]];
                bool equal;
                if (!equality(step >= EvaluatedStep::JumpIfLooselyEqual, equal)) return false;
                if (equal == (step == EvaluatedStep::JumpIfEqual ||
                              step == EvaluatedStep::JumpIfLooselyEqual))
                    break;
                ip += 5;
                continue;
            }
            case EvaluatedStep::Return:
                out = held ? result : Value::undefined();
                used = ip + 1 - skipped;
                return true;
            case EvaluatedStep::None:
                return false;
        }
        // A taken jump.
        target = read_u32(at + 1);
        skipped += target - (ip + 5);
        ip = target;
    }
}

}  // namespace korva
