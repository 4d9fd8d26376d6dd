#pragma once
// Test tools over compiled code: a disassembler and a checker of the
// invariants every Executable must keep (instructions inside the code, jump
// targets on instruction starts, operands inside their tables, one stack
// depth at every instruction, no path into the zero tail).
#include <optional>
#include <string>
#include <vector>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva::bytecode::testing {

// One line per instruction: offset, name and operands.
std::string disassemble(const Agent& agent, const Executable& executable);
// The instruction names of a stream, in order.
std::vector<std::string> instruction_names(const uint8_t* code, uint32_t length);
std::vector<std::string> instruction_names(const Executable& executable);

// Nothing when the Executable is well formed, else what is wrong.
std::optional<std::string> check_executable(const Agent& agent, const Executable& executable);
// Checks the Executable and every Executable its tables name.
std::optional<std::string> check_executable_tree(const Agent& agent, uint32_t handle);

}  // namespace korva::bytecode::testing

#include "korva/korva_vm/compiler/compile_context.h"

namespace korva::bytecode::testing {

// Stand-ins for the object model's compiler services: a lookup-cache handle
// per distinct key (counted from 1) and a RegExp template that is an object
// value numbered by creation.
// The object handle the stand-in services give for %Function.prototype%.
inline constexpr uint32_t kTestFunctionPrototype = 0xFFFFFF;

struct TestServices {
    std::vector<uint64_t> keys;
    uint32_t regexps = 0;
    // Each distinct (prototype, keys) pair asked for, numbered from 1; the
    // handle carries the key count in its high 16 bits (the checker reads it).
    struct Shape {
        bool null_prototype = false;
        std::vector<uint64_t> keys;
    };
    std::vector<Shape> shapes;
    // Each template object made: the cooked and raw texts ("<undefined>"
    // for an absent cooked text); the object is Value::heap(Array, n).
    struct Template {
        std::vector<std::string> cooked;
        std::vector<std::string> raw;
    };
    std::vector<Template> templates;
    CompileServices table();
};

// The standard function compiler; with `keep_unsupported_code`, a body that
// meets a construct the compiler does not support yet is still finished from
// what was emitted (for the checker), instead of becoming code that throws
// the compile error.
FunctionCompiler checked_function_compiler(bool keep_unsupported_code = false);

// Compiles a script like `compile_script`, but finishes from the emitted code
// even when an unsupported construct was met, so that the checker sees it.
uint32_t compile_script_keeping_unsupported_code(Agent& agent, const CompileServices& services,
                                                 const js_ast::Program& program,
                                                 const js_semantic::SemanticResult& semantic,
                                                 CompileOptions options);

}  // namespace korva::bytecode::testing
