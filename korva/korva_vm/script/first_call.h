#pragma once
// Function bodies compiled on their first call. A script's compilation
// compiles its body and leaves each function's body for later: the
// function's Executable holds no code until the function is first called
// (or constructed, or prepared as a callback), when it is compiled into the
// same handle. Meanwhile the Executable keeps the script's syntax tree and
// semantic tables alive (`KeptScript`); the last body compiled or collected
// lets them go.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korva/js_allocator/arena.h"
#include "korva/js_ast/ast.h"
#include "korva/js_semantic/semantic.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/functions.h"

namespace korva {
struct Agent;
}

namespace korva::script {

// What the bodies of one script need to be compiled later: its text (which
// the tree and tables view), the tree and its tables, and its realm.
struct KeptScript : std::enable_shared_from_this<KeptScript> {
    std::shared_ptr<const std::string> text;
    Arena arena;
    std::optional<js_ast::Program> program;
    std::optional<js_semantic::SemanticResult> semantic;
    uint32_t realm = 0;
    // The string memo of the later compilations (it forgets its strings at
    // every collection).
    std::unique_ptr<bytecode::StringMemo> strings;
};

// A function of this many source bytes or more is compiled with the code
// around it: only a body this large can reach an operand limit, which
// refuses the whole script.
inline constexpr uint32_t kCompiledAtOnceBytes = 1u << 16;

// Keeping a script's tree costs more than its code (about five bytes per
// source byte against two), and compiling all of a small script is quick:
// only a script of this many bytes or more leaves bodies for their first
// call, so that loading a large library compiles what it runs.
inline constexpr uint32_t kFirstCallScriptBytes = 1u << 20;

// A body compiled on its first call is compiled on the caller's native
// stack: a script nested deeper than this compiles all its code at once.
inline constexpr uint32_t kFirstCallNestingLimit = 256;

// Whether the script's functions may wait for their first call: the
// script is large enough, the compiler reports no early error of its own
// inside it (a catch clause with a destructuring parameter may have one),
// and the text nests within the limit above.
bool may_compile_on_first_call(const js_ast::Program& program,
                               const js_semantic::SemanticResult& semantic);

// The function compiler that leaves bodies of `script` for their first
// call, and installs the compiler of such bodies in the Agent.
bytecode::FunctionCompiler first_call_function_compiler(Agent& agent, KeptScript& script);

// The record of a function of `script` with its body left for the first
// call (or compiled now, when it is large).
bytecode::FunctionExpressionRecord leave_for_first_call(
    KeptScript& script, bytecode::CompileContext& parent,
    const bytecode::FunctionBodyRequest& request);

// Compiles every body still waiting for its first call among the
// Executables and the functions they make, at any depth (before compiled
// code is copied out of the Agent).
void compile_waiting_bodies(Agent& agent, std::vector<uint32_t> executables);

// The number of Executables whose body waits for its first call.
uint32_t waiting_body_count(const Agent& agent);

}  // namespace korva::script
