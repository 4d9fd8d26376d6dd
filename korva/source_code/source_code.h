#pragma once
// The front end every compile path shares: a nesting pre-scan that refuses
// texts too deep to parse, the parse under the script or module goal, and
// the static checks of the semantic pass. Nothing here throws or touches an
// engine: failures are lists of diagnostics, and each caller turns the list
// into its own error.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/js_allocator/arena.h"
#include "korva/js_ast/ast.h"
#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_parser/lexer/token.h"
#include "korva/js_semantic/semantic.h"

namespace korva::source_code {

using Diagnostics = std::vector<JsDiagnostic>;

// What kind of text is parsed. An eval body is parsed under the script goal;
// a direct eval from strict code is checked as strict code (`strict_caller`),
// whatever its own directives say. An indirect eval never has a strict caller.
struct SourceKind {
    enum class Goal : uint8_t { Script = 2, Module = 3, Eval = 0 };
    Goal goal = Goal::Script;
    bool direct = false;         // Eval: a direct call of eval
    bool strict_caller = false;  // Eval: the calling code is strict

    static SourceKind script() { return {Goal::Script, false, false}; }
    static SourceKind module() { return {Goal::Module, false, false}; }
    static SourceKind eval(bool direct, bool strict_caller) {
        return {Goal::Eval, direct, direct && strict_caller};
    }
};

inline constexpr std::string_view kInterruptedMessage = "Script terminated: interrupted";
inline constexpr std::string_view kTooDeepMessage = "Source text nests too deeply to be parsed";

struct SourceCode {
    // The pre-scan, then the parse in `arena` (which must outlive the
    // program and everything made from it). Errors: "Source text nests too
    // deeply to be parsed" without parsing; the interruption as its one
    // diagnostic; else the parser's diagnostics in order.
    static std::expected<js_ast::Program, Diagnostics> parse_source(
        Arena& arena, std::string_view text, SourceKind kind,
        std::optional<js_parser::InterruptHook> interrupt);

    // The semantic pass with its early errors over a parsed program. A
    // direct eval drops the errors its caller's place decides at run time
    // (new.target, super outside the eval text's own functions). Errors: the
    // interruption as its one diagnostic, else the checker's diagnostics in
    // order. `private_names` are those declared around a direct eval's text.
    // The result's node table keeps records and parents, not the node
    // pointers (the compiler needs none).
    static std::expected<js_semantic::SemanticResult, Diagnostics> check_program(
        js_ast::Program& program, SourceKind kind,
        std::optional<js_parser::InterruptHook> interrupt,
        std::vector<std::string> private_names = {});

    // The one diagnostic of an interrupted parse or check.
    static Diagnostics interrupted_diagnostics();

    // Whether a list is exactly the interruption.
    static bool is_interruption(const Diagnostics& diagnostics);
};

}  // namespace korva::source_code
