/*
 * Runs one parse in a constructor and keeps the arena, the text and the result together, so a test
 * can read messages, tree and spans for as long as the object lives.
 */
#pragma once
// Parses one text and keeps what the tests look at.
#include <string>
#include <string_view>
#include <vector>

#include "korva/js_ast/dump.h"
#include "korva/js_parser/parser.h"

namespace korva::js_parser::testing {

struct Parsed {
    // Members are initialised in this order, whatever the initialiser list says: the request that
    // builds result refers to arena and text, so both must stand above it.
    Arena arena;
    std::string text;
    ParseResult result;

    explicit Parsed(std::string_view source, SourceType type = {}, ParseOptions options = {},
                    std::optional<InterruptHook> hook = std::nullopt)
        : text(source), result(Parser::parse(ParseRequest{options, type, arena, text, hook})) {}

    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const JsDiagnostic& d : result.errors) out.emplace_back(d.message());
        return out;
    }
    std::string first_message() const {
        return result.errors.empty() ? std::string() : std::string(result.errors[0].message());
    }
    std::string tree() const { return js_ast::dump(result.program); }
    bool clean() const { return result.errors.empty() && !result.aborted; }
};

inline SourceType module_source() {
    SourceType t;
    t.module_kind = ModuleKind::Module;
    return t;
}

}  // namespace korva::js_parser::testing
