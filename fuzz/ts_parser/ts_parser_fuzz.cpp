// Feeds arbitrary bytes to the parser as TypeScript, declaration-file, TSX
// and JSX sources, and runs the semantic pass over every clean parse. The
// first byte picks the language (bits 0-1: JavaScript with JSX, TypeScript,
// declarations), JSX (bit 2), module or script (bit 3), a `.mts` extension
// (bit 4) and the parentheses option (bit 5); the rest is the text.
// Checks: an aborted parse has an empty program and an error, labels lie in
// the text, the tree can be dumped whole, and the semantic walk makes the
// nodes the counting walk counted.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/parse_checks.h"
#include "korva/js_ast/dump.h"
#include "korva/js_parser/parser.h"
#include "korva/js_semantic/semantic.h"

using namespace korva;
using namespace korva::js_parser;
using namespace korva::js_semantic;

using fuzz::fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    SourceType type;
    switch (mode & 3) {
        case 0:
            type.language = Language::JavaScript;
            type.jsx = 1;
            break;
        case 2:
            type.language = Language::TypeScriptDeclarations;
            break;
        default:
            type.language = Language::TypeScript;
            break;
    }
    if (mode & 0x04) type.jsx = 1;
    type.module_kind = (mode & 0x08) ? ModuleKind::Script : ModuleKind::Module;
    if (mode & 0x10) type.extension = 5;
    ParseOptions options;
    options.keep_parentheses = (mode & 0x20) == 0;

    Arena arena;
    ParseResult result = Parser::parse(ParseRequest{options, type, arena, text, std::nullopt});
    const js_ast::Program& program = result.program;
    fuzz::check_parse_result(result, text);
    if (text.size() <= 8192 && js_ast::dump(program).empty()) fail("empty dump");
    if (result.aborted || !result.errors.empty()) return 0;

    const Stats counted = count_program(result.program);
    SemanticResult semantic = SemanticBuilder::build(SemanticBuilder{}, result.program);
    if (!semantic.interrupted && semantic.nodes.size() != counted.nodes)
        fail("node count differs from the counting pass");
    fuzz::check_labels(semantic.errors, text.size());
    return 0;
}
