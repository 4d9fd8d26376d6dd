// Feeds arbitrary bytes to the JavaScript parser. The first byte picks the
// source kind and the parse options; the rest is the text as it is (invalid
// UTF-8 included, which the parse entry must refuse with a diagnostic).
// Checks: an aborted parse has an empty program and an error, every
// reported problem is a diagnostic, spans lie inside the text, and the tree
// can be walked from end to end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/parse_checks.h"
#include "korva/js_ast/dump.h"
#include "korva/js_parser/parser.h"

using namespace korva;
using namespace korva::js_parser;

using fuzz::fail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    SourceType type;
    type.module_kind = static_cast<ModuleKind>(mode & 3);
    ParseOptions options;
    options.top_level_return = (mode & 0x04) != 0;
    options.keep_parentheses = (mode & 0x08) == 0;
    options.native_intrinsics = (mode & 0x10) != 0;
    options.validate_regexp = (mode & 0x20) == 0;

    Arena arena;
    ParseResult result = Parser::parse(ParseRequest{options, type, arena, text, std::nullopt});
    const js_ast::Program& program = result.program;
    fuzz::check_parse_result(result, text);
    for (const js_parser::Comment& c : program.comments)
        if (c.start > c.end || c.end > text.size()) fail("comment outside the text");
    // Walking the whole tree touches every node and list it holds.
    if (text.size() <= 8192) {
        const std::string shape = js_ast::dump(program);
        if (shape.empty()) fail("empty dump");
    }
    return 0;
}
