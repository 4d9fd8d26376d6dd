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
    } else {
        return none;
    }
    if (read.first_site >= caches || read.second_site >= caches) return none;
    read.site_bytes = (uint32_t(std::max(read.first_site, read.second_site)) + 1u) *
                      uint32_t(sizeof(bytecode::PropertySiteMemo));
    return read;
}

LeafRead leaf_stores_of(const bytecode::Executable& exe, const ScriptCallMemo& memo) {
    const LeafRead none;
    // As for the reads: the plain entry's arguments, no environment of the
    // constructor's own, and its this value from the construct.
    if (!memo.plain || memo.this_mode == kThisModeLexical || !exe.instructions || !exe.code)
        return none;
    const uint32_t length = exe.code_length();
    if (length > exe.instructions->size() || length < kLeafStoreLength + kLeafStoresEndLength ||
        length > kMaxLeafStores * kLeafStoreLength + kLeafStoresEndLength ||
        (length - kLeafStoresEndLength) % kLeafStoreLength != 0)
        return none;
    const uint8_t* code = exe.code_begin();
    const uint32_t caches = uint32_t(exe.code->caches.size());
    const uint32_t constants = uint32_t(exe.code->constants.size());
    const uint32_t stores_end = length - kLeafStoresEndLength;
    uint32_t last_site = 0;
    for (uint32_t at = 0; at < stores_end; at += kLeafStoreLength) {
        const uint8_t* store = code + at;
        if (store[0] != op(Instruction::GetValueFromIndex) ||
            store[3] != op(Instruction::PutThisPropertyWithCache))
            return none;
        const uint16_t parameter = bytecode::read_u16(store + 1);
        const uint16_t key = bytecode::read_u16(store + 4);
        const uint16_t site = bytecode::read_u16(store + 6);
        if (parameter >= memo.parameter_count || key >= constants || site >= caches) return none;
        last_site = std::max(last_site, uint32_t(site));
    }
    if (code[stores_end] != op(Instruction::StoreConstant) ||
        code[stores_end + 3] != op(Instruction::Return))
        return none;
    const uint16_t undefined = bytecode::read_u16(code + stores_end + 1);
    if (undefined >= constants || !exe.code->constants[undefined].is_undefined()) return none;
    LeafRead stores;
    stores.form = LeafForm::Stores;
    stores.code_length = uint16_t(length);
    stores.site_bytes = (last_site + 1u) * uint32_t(sizeof(bytecode::PropertySiteMemo));
    return stores;
}

}  // namespace korva
