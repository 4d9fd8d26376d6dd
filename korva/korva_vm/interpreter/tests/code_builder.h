#pragma once
// Instruction bytes for hand-made Executables in the interpreter's tests:
// opcodes and little-endian operands.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/function_records.h"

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

// What an installed Executable carries besides its code.
struct CodeTables {
    std::vector<Value> constants;
    std::optional<uint16_t> registers;
    uint8_t mode = 0;
    uint32_t sites = 0;
    std::vector<bytecode::CaseTableEntry> cases;
    std::vector<Value> wide;
    std::vector<uint32_t> caches;
};

// Appends the bytes (and the 8 zero bytes) as an Executable of the Agent
// and answers its handle; `block`, when given, receives the code block so
// that a test can fill its constants afterwards.
inline uint32_t install_code(Agent& agent, const std::vector<uint8_t>& program, CodeTables tables,
                             std::shared_ptr<bytecode::ExecutableCode>* block = nullptr) {
    auto bytes = std::make_shared<std::vector<uint8_t>>(program);
    bytes->insert(bytes->end(), 8, 0);
    auto code = std::make_shared<bytecode::ExecutableCode>();
    code->instructions = bytes;
    code->constants = std::move(tables.constants);
    code->caches = std::move(tables.caches);
    if (block) *block = code;
    bytecode::Executable exe;
    exe.instructions = bytes;
    exe.instruction_length = uint32_t(bytes->size());
    exe.code = code;
    exe.wide_constants = std::move(tables.wide);
    exe.case_tables =
        std::make_shared<std::vector<bytecode::CaseTableEntry>>(std::move(tables.cases));
    exe.direct_argument_count = tables.registers;
    exe.executable_byte = tables.mode;
    exe.binding_site_caches.resize(tables.sites);
    agent.executables.push_back(std::move(exe));
    return uint32_t(agent.executables.size());
}

// A strict script function of `realm` over `executable`, closed over `env`.
inline Value script_function(Agent& agent, uint32_t executable, EnvironmentIndex env,
                             uint32_t realm, uint8_t constructor_status = 0,
                             uint8_t body_kind = 0) {
    ECMAScriptFunctionRecord f;
    f.script_or_module_kind = kScriptOrModuleScript;
    f.environment = env;
    f.realm = realm;
    f.strict = 1;
    f.this_mode = kThisModeStrict;
    f.constructor_status = constructor_status;
    f.body_kind = body_kind;
    f.executable = executable;
    return Value::heap(Tag::ECMAScriptFunction, agent.heap.functions.ecmascript.push(f).one_based);
}

}  // namespace korva::testing_code
