/*
 * Runs a Lexer to the end of its text inside the constructor, so that a test starts with a
 * finished token list and can still ask the lexer for errors, comments and decoded names.
 */
#pragma once
// Lexes a whole text and keeps the tokens for inspection.
#include <string>
#include <string_view>
#include <vector>

#include "korva/js_parser/lexer/lexer.h"

namespace korva::js_parser::testing {

// Members are initialised in the order declared, so arena and text must stay above lexer, whose
// constructor receives both. It is given the copy in text, not the caller's source.
struct Lexed {
    Arena arena;
    std::string text;
    Lexer lexer;
    std::vector<Token> tokens;  // up to and including the first Eof

    explicit Lexed(std::string_view source, SourceType type = {},
                   std::optional<InterruptHook> hook = std::nullopt)
        : text(source), lexer(arena, text, type, hook) {
        Token t = lexer.first_token();
        for (;;) {
            tokens.push_back(t);
            if (t.kind == Kind::Eof) break;
            t = lexer.next_token();
        }
    }

    std::vector<Kind> kinds() const {
        std::vector<Kind> out;
        for (const Token& t : tokens) out.push_back(t.kind);
        return out;
    }
    std::string_view slice(const Token& t) const {
        return std::string_view(text).substr(t.start, t.end - t.start);
    }
    // Covers lexer.errors only; entries in module_only_errors do not appear here.
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const JsDiagnostic& d : lexer.errors) out.emplace_back(d.message());
        return out;
    }
};

}  // namespace korva::js_parser::testing
