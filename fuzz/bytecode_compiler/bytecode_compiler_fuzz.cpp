// Compiles every mutated program that parses and passes the semantic checks,
// as a script (bit 0 of the first byte clear) or as a function body (set),
// and runs the bytecode checker over every Executable made: jump targets on
// instruction starts, operands inside their tables, one stack depth at every
// instruction and no path into the zero tail. A finished compilation always
// gives an Executable, whatever the input. Bit 1 of the first byte denies
// global sites.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korva/js_parser/parser.h"
#include "korva/js_semantic/semantic.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/tests/bytecode_tools.h"

using namespace korva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    Arena arena;
    js_parser::ParseOptions parse_options;
    parse_options.top_level_return = (data[0] & 1) != 0;
    js_parser::ParseResult parsed = js_parser::Parser::parse(
        js_parser::ParseRequest{parse_options, {}, arena, text, std::nullopt});
    if (parsed.aborted || !parsed.errors.empty()) return 0;
    js_semantic::SemanticResult semantic = js_semantic::SemanticBuilder::build({}, parsed.program);
    if (!semantic.errors.empty()) return 0;

    Agent agent;
    bytecode::testing::TestServices services;
    bytecode::CompileOptions options;
    options.completion_value_ignored = (data[0] & 1) != 0;
    options.global_sites_permitted = (data[0] & 2) == 0;
    // Bit 2: finish from the emitted code even where a construct the compiler
    // does not support yet was met (else such a program compiles to code that
    // throws the compile error).
    const bool keep = (data[0] & 4) != 0;
    options.function_compiler = bytecode::testing::checked_function_compiler(keep);
    const uint32_t handle =
        keep ? bytecode::testing::compile_script_keeping_unsupported_code(
                   agent, services.table(), parsed.program, semantic, options)
             : bytecode::compile_script(agent, services.table(), parsed.program, semantic, options);
    if (auto error = bytecode::testing::check_executable_tree(agent, handle)) {
        std::fprintf(stderr, "bytecode check failed: %s\n%s", error->c_str(),
                     bytecode::testing::disassemble(agent, agent.executables[handle - 1]).c_str());
        std::abort();
    }
    return 0;
}
