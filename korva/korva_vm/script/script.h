#pragma once
// Classic scripts: their source records, compilation (ParseScript), global
// declaration instantiation and evaluation (ScriptEvaluation), and the one
// entry a host uses to run a source text in a realm.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/js_parser/lexer/token.h"
#include "korva/korva_vm/compiler/front_end_watch.h"
#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/source_code/source_code.h"

namespace korva::bytecode {
class CompileContext;
}

namespace korva::script {

using source_code::Diagnostics;

// One compiled source: its text (valid UTF-8, owned, shared with nothing in
// the heap, so the collector need not see it) and whether it was compiled
// as a script (a classic script or the Function constructor's text) rather
// than a module or an eval body.
struct SourceCodeRecord {
    std::shared_ptr<const std::string> text;
    bool compiled_as_script = false;
};

struct LexicalDeclarationEntry {
    std::string name;
    bool is_const = false;  // `const`; `let` and classes are mutable
};

// A hoisted top-level function, compiled: its name and the function
// template that instantiation turns into a function object. The template's
// own name value is left empty (names are kept as text here, so that no
// heap handle outlives a collection in these records).
struct FunctionDeclarationEntry {
    std::string name;
    bytecode::FunctionExpressionRecord function;
};

struct ScriptRecord {
    uint32_t realm = 0;
    std::optional<uint32_t> executable;  // taken once by evaluation
    uint32_t source_code = 0;
    bool strict = false;
    std::vector<std::string> lexically_declared_names;
    std::vector<std::string> var_names;
    std::vector<FunctionDeclarationEntry>
        functions_to_initialize;                  // one per name, the last declaration, in order
    std::vector<std::string> declared_var_names;  // var declarators' names, repeats kept
    // Sloppy block functions that also bind a global var: one per name, in order.
    std::vector<std::string> block_function_names;
    std::vector<LexicalDeclarationEntry> lexically_scoped_declarations;
    // Global-root slots that keep the body's and the hoisted functions'
    // Executables alive from compilation until evaluation, so that a host
    // may compile now and run later across collections.
    std::vector<uint32_t> executable_roots;
};

// The bytes charged for one source record (its text is charged apart).
inline constexpr uint32_t kSourceCodeRecordBytes = 16;

// The Agent's scripts and source records; handles are 1-based indexes. The
// collector frees a source record that nothing names any more: its text
// goes and its handle may be made again (a record past the last live one
// goes too).
struct ScriptRecords {
    std::vector<SourceCodeRecord> source_codes;
    std::vector<ScriptRecord> scripts;
    // The freed source handles, which new records take again (the lowest
    // last).
    std::vector<uint32_t> free_source_codes;
};

ScriptRecords& script_records(Agent& agent);

// The source text of a String as UTF-8: every lone surrogate becomes U+FFFD.
std::string text_of_string(Agent& agent, Value source);

uint32_t alloc_source_code(Agent& agent, std::shared_ptr<const std::string> text,
                           bool compiled_as_script);
const SourceCodeRecord& source_code_record(Agent& agent, uint32_t handle);
uint32_t alloc_script(Agent& agent, ScriptRecord record);
ScriptRecord& script_record(Agent& agent, uint32_t handle);

// After a front-end failure: an interruption moves a running agent to the
// interrupted state and makes the next poll point act at once.
void apply_interruption_contract(Agent& agent, const Diagnostics& diagnostics);

// ParseScript: the front end, the precomputed declaration lists, the
// top-level functions and the body compiled. Runs no script code. Failure:
// the front end's diagnostics, or one diagnostic with the compiler's
// pending error (an operand limit).
std::expected<uint32_t, Diagnostics> compile_script(Agent& agent, std::string_view source,
                                                    uint32_t realm);
// The same over a text the caller hands over: the script keeps it as its
// source without a copy (a large library is held once, not twice).
std::expected<uint32_t, Diagnostics> compile_script(Agent& agent,
                                                    std::shared_ptr<const std::string> text,
                                                    uint32_t realm);

// Compiles a script or eval body into `ctx`: the last directive's string
// first (so a body made only of directives completes with it), then the
// statements and Return.
void compile_body_with_directives(bytecode::CompileContext& ctx, const js_ast::Program& program);

// GlobalDeclarationInstantiation of a script against a global environment,
// with the script's context on top of the stack.
JsResult<> global_declaration_instantiation(Agent& agent, uint32_t script,
                                            uint32_t global_environment);

// ScriptEvaluation: the script's context, its declarations, its body; the
// completion value or the thrown error. At most once per script.
JsResult<Value> script_evaluation(Agent& agent, uint32_t script);

// The text a host shows for a refused compile: "SyntaxError: " and the
// first diagnostic's message ("invalid script" for an empty list).
std::string syntax_error_text(const Diagnostics& diagnostics);

// Runs a source text as a classic script in `realm`: compile, then
// evaluate. A refused compile throws a SyntaxError carrying the first
// diagnostic's message. The agent needs the object model and the
// interpreter installed and the realm created (`create_realm`).
JsResult<Value> run_script(Agent& agent, uint32_t realm, std::string_view source);

}  // namespace korva::script
