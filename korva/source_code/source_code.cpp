/*
 * Turns source text into a checked program in two steps that the caller runs in order:
 * parse_source, then check_program on its result. Both return either a value or a list of
 * diagnostics. An interruption replaces whatever was collected with a single fixed message, which
 * is_interruption can recognise later.
 */
#include "korva/source_code/source_code.h"

#include <string>

#include "korva/js_parser/parser.h"
#include "korva/source_code/source_nesting.h"

namespace korva::source_code {

Diagnostics SourceCode::interrupted_diagnostics() {
    Diagnostics only;
    only.push_back(JsDiagnostic::error(std::string(kInterruptedMessage)));
    return only;
}

bool SourceCode::is_interruption(const Diagnostics& diagnostics) {
    // The message text is the only mark of an interruption, so this and interrupted_diagnostics
    // must use the same constant.
    return diagnostics.size() == 1 && diagnostics[0].message() == kInterruptedMessage;
}

std::expected<js_ast::Program, Diagnostics> SourceCode::parse_source(
    Arena& arena, std::string_view text, SourceKind kind,
    std::optional<js_parser::InterruptHook> interrupt) {
    // Runs before the parser, so a text that is too deep is refused before anything is put in the
    // arena.
    const uint32_t nesting = estimated_nesting_depth(text);
    if (nesting > kMaxNestingDepth) {
        Diagnostics only;
        only.push_back(JsDiagnostic::error(std::string(kTooDeepMessage)));
        return std::unexpected(std::move(only));
    }
    js_parser::SourceType type;
    type.module_kind = kind.goal == SourceKind::Goal::Module ? js_parser::ModuleKind::Module
                                                             : js_parser::ModuleKind::Script;
    js_parser::ParseResult parsed =
        js_parser::Parser::parse(js_parser::ParseRequest{{}, type, arena, text, interrupt});
    // Tested before the errors, so that an interrupted parse does not pass off its partial errors
    // as the full list.
    if (parsed.interrupted) return std::unexpected(interrupted_diagnostics());
    if (!parsed.errors.empty()) return std::unexpected(std::move(parsed.errors));
    parsed.program.estimated_nesting = nesting;
    return std::move(parsed.program);
}

std::expected<js_semantic::SemanticResult, Diagnostics> SourceCode::check_program(
    js_ast::Program& program, SourceKind kind, std::optional<js_parser::InterruptHook> interrupt,
    std::vector<std::string> private_names) {
    js_semantic::SemanticBuilder builder;
    builder.interrupt = interrupt;
    builder.outer_private_names = std::move(private_names);
    builder.strict = kind.goal == SourceKind::Goal::Eval && kind.strict_caller;
    js_semantic::SemanticResult result = js_semantic::SemanticBuilder::build(builder, program);
    if (result.interrupted) return std::unexpected(interrupted_diagnostics());
    // Has to come before the emptiness test, or errors that only the caller's place can decide
    // would reject the text.
    if (kind.goal == SourceKind::Goal::Eval && kind.direct) js_semantic::filter_eval_errors(result);
    if (!result.errors.empty()) return std::unexpected(std::move(result.errors));
    // The checks were the last readers of the nodes through the table, and
    // of the comments: code is compiled from the tree alone.
    result.nodes.drop_pointers();
    result.comments = {};
    // Swapping with an empty vector releases the storage, which clear() would keep.
    std::vector<js_parser::Comment>().swap(program.comments);
    return result;
}

}  // namespace korva::source_code
