// The forms of the code of script functions whose whole code is one read
// off their this value (`return this.NAME;`, `return this.NAME.NAME2;`,
// `return this.NAME[p];`), which a call answers in the caller's frame
// (vm_leaf_answers.h), and of constructors that only store parameters into
// their this value, which a construct answers without a frame.
#include <algorithm>
#include <cstdint>
#include <vector>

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
    const LeafRead none;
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

LeafRead leaf_evaluation_of(const bytecode::Executable& exe, const ScriptCallMemo& memo) {
    const LeafRead none;
    // As for the reads: the plain entry's arguments as the first stack
    // slots, no environment of the callee's own, and its this value from
    // the call.
    if (!memo.plain || memo.this_mode == kThisModeLexical || !exe.instructions || !exe.code)
        return none;
    const uint32_t length = exe.code_length();
    if (length > exe.instructions->size() || length == 0 || length > kMaxEvaluatedCodeLength)
        return none;
    const uint8_t* code = exe.code_begin();
    const uint32_t caches = uint32_t(exe.code->caches.size());
    const uint32_t constants = uint32_t(exe.code->constants.size());
    const uint32_t sites = uint32_t(exe.binding_site_caches.size());
    // The instructions' starts, by bit, and the jumps' targets, to be
    // found among them.
    uint64_t starts = 0;
    uint64_t targets = 0;
    uint32_t last_site = 0;
    bool reads_sites = false;
    uint32_t at = 0;
    uint32_t last = 0;
    while (at < length) {
        const uint8_t* piece = code + at;
        uint32_t size = 1;
        bool fits = true;
        switch (kEvaluatedSteps[piece[0]]) {
            case EvaluatedStep::ThisRead:
            case EvaluatedStep::ThisLoad:
            case EvaluatedStep::Read:
                size = 5;
                if (at + size > length) return none;
                fits = bytecode::read_u16(piece + 3) < caches;
                last_site = std::max(last_site, uint32_t(bytecode::read_u16(piece + 3)));
                reads_sites = true;
                break;
            case EvaluatedStep::GlobalRead:
            case EvaluatedStep::GlobalLoad:
                size = 5;
                if (at + size > length) return none;
                fits = bytecode::read_u16(piece + 1) < constants &&
                       bytecode::read_u16(piece + 3) < sites;
                break;
            case EvaluatedStep::ParameterRead:
            case EvaluatedStep::ParameterLoad:
                size = 3;
                if (at + size > length) return none;
                fits = bytecode::read_u16(piece + 1) < memo.parameter_count;
                break;
            case EvaluatedStep::ConstantLoad:
            case EvaluatedStep::ConstantStore:
            case EvaluatedStep::StrictEqualConstant:
                size = 3;
                if (at + size > length) return none;
                fits = bytecode::read_u16(piece + 1) < constants;
                break;
            case EvaluatedStep::Bitwise:
                size = 3;
                if (at + size > length) return none;
                fits = (bytecode::read_u16(piece + 1) & bytecode::kOperatorPushFlag) != 0;
                break;
            case EvaluatedStep::Jump:
            case EvaluatedStep::JumpIfNot:
            case EvaluatedStep::JumpIfTrue:
            case EvaluatedStep::JumpIfTrueKeep:
            case EvaluatedStep::JumpIfNotKeep:
            case EvaluatedStep::JumpIfEqual:
            case EvaluatedStep::JumpIfNotEqual:
            case EvaluatedStep::JumpIfLooselyEqual:
            case EvaluatedStep::JumpIfNotLooselyEqual: {
                size = 5;
                if (at + size > length) return none;
                // Forward only: the code then runs no poll point and ends.
                const uint32_t target = bytecode::read_u32(piece + 1);
                fits = target >= at + size && target < length;
                if (fits) targets |= uint64_t(1) << target;
                break;
            }
            case EvaluatedStep::Load:
            case EvaluatedStep::Not:
            case EvaluatedStep::LooseEqual:
            case EvaluatedStep::StrictEqual:
            case EvaluatedStep::Return:
                break;
            case EvaluatedStep::None:
                return none;
        }
        if (!fits) return none;
        starts |= uint64_t(1) << at;
        last = at;
        at += size;
    }
    if ((targets & ~starts) != 0 || code[last] != op(Instruction::Return)) return none;
    LeafRead form;
    form.form = LeafForm::Evaluated;
    form.code_length = uint16_t(length);
    form.site_bytes =
        reads_sites ? (last_site + 1u) * uint32_t(sizeof(bytecode::PropertySiteMemo)) : 0;
    return form;
}

LeafRead leaf_stores_of(const bytecode::Executable& exe, const ScriptCallMemo& memo) {
    const LeafRead none;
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
