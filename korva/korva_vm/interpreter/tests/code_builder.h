#pragma once
// Instruction bytes for hand-made Executables in the interpreter's tests:
// opcodes and little-endian operands.
#include <cstdint>
#include <vector>

#include "korva/korva_vm/compiler/instructions.h"

namespace korva::testing_code {

struct Code {
    std::vector<uint8_t> bytes;
    Code& op(bytecode::Instruction i) { return byte(uint8_t(i)); }
    Code& byte(uint8_t b) {
        bytes.push_back(b);
        return *this;
    }
    Code& u16(uint16_t v) { return byte(uint8_t(v)).byte(uint8_t(v >> 8)); }
    Code& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    uint32_t here() const { return uint32_t(bytes.size()); }
    // Patches the u32 at `at`.
    void patch(uint32_t at, uint32_t v) { bytecode::write_u32(bytes.data() + at, v); }
};

}  // namespace korva::testing_code
