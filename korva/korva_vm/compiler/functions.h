#pragma once
// Functions: every function, arrow, method and constructor is compiled into
// an Executable of its own while the enclosing code is compiled. The scans
// here read a function's syntax tree; `compile_function_body` compiles it
// (declaration instantiation, kept captures, the body) and describes it in
// a function-expression record.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "korva/js_ast/ast.h"
#include "korva/korva_vm/compiler/compile_context.h"

namespace korva::bytecode {

// A set of names: a short list, with a hash index once it grows, so that a
// function with thousands of declarations is not searched quadratically.
class NameSet {
  public:
    bool contains(std::string_view name) const {
        if (!index_.empty()) return index_.contains(name);
        return std::find(names_.begin(), names_.end(), name) != names_.end();
    }
    // False when the name was in the set already.
    bool insert(std::string_view name) {
        if (contains(name)) return false;
        // Room for the names of most functions in one block.
        if (names_.empty()) names_.reserve(kListLimit / 2);
        names_.push_back(name);
        if (!index_.empty()) {
            index_.insert(name);
        } else if (names_.size() > kListLimit) {
            index_.reserve(names_.size() * 2);
            index_.insert(names_.begin(), names_.end());
        }
        return true;
    }
    size_t size() const { return names_.size(); }
    // In the order of insertion.
    const std::vector<std::string_view>& names() const { return names_; }

  private:
    static constexpr size_t kListLimit = 16;
    std::vector<std::string_view> names_;
    std::unordered_set<std::string_view> index_;
};

// What a function uses of its environment, from one walk of its parameters
// and body that does not enter nested ordinary functions, and enters
// classes only for their heritage and keys.
struct FunctionEnvironmentUse {
    // `super` or `new.target` anywhere, or `this` inside an arrow.
    bool needs_function_environment = false;
    // A reference named `arguments`, or a direct `eval` call.
    bool uses_arguments = false;
    // Such a reference inside an arrow or a `with` body (where it is found
    // by name), or a direct `eval` call.
    bool arguments_in_arrow = false;
    // The references named `arguments`, and the calls among them that are
    // `E.apply(T, arguments)` outside arrows and `with` bodies.
    uint32_t arguments_references = 0;
    uint32_t forwarding_calls = 0;
};

// Whether the call is `E.apply(T, arguments)`: a plain call of a named
// "apply" member of an object that is not `super`, with exactly two
// arguments, neither spread, the second the identifier `arguments`.
bool is_apply_forwarding_call(const js_ast::CallExpression& call);

FunctionEnvironmentUse function_environment_use(const js_ast::FormalParameters* params,
                                                const js_ast::FunctionBody* body);
// The same walk over one expression (a class field initializer).
FunctionEnvironmentUse expression_environment_use(const js_ast::Expression& expression);
// Whether a function, arrow or class expression occurs in the parameters.
bool parameters_contain_closure(const js_ast::FormalParameters* params);

struct FunctionBodyRequest {
    FunctionKind kind = FunctionKind::Function;
    const js_ast::Expression& function;  // a function or arrow function node
    bool strict = false;                 // strict code whatever the body says (class code)
    // Tools only: finish from the emitted code even where a construct the
    // compiler does not build was met.
    bool keep_unsupported_code = false;
};

// What a function body's compilation takes from the code around it.
struct EnclosingCode {
    Agent& agent;
    const CompileServices& services;
    const js_semantic::SemanticResult& semantic;
    bool strict = false;
    bool global_sites_permitted = true;
    FunctionCompiler function_compiler;
    StringMemo* strings = nullptr;  // none: the compilation makes its own
};
EnclosingCode enclosing_code_of(CompileContext& parent);

// Compiles the function into an Executable of its own (the parent's agent,
// services, semantic tables and function compiler) and describes it: span,
// length, kind, strictness, own-name flag, the Executable. The emitter fills
// the name and the naming mode.
FunctionExpressionRecord compile_function_body(CompileContext& parent,
                                               const FunctionBodyRequest& request);
FunctionExpressionRecord compile_function_body(const EnclosingCode& enclosing,
                                               const FunctionBodyRequest& request);
// The record `compile_function_body` gives, with `executable` in place of
// compiling the body.
FunctionExpressionRecord function_body_record(const EnclosingCode& enclosing,
                                              const FunctionBodyRequest& request,
                                              uint32_t executable);
// The record of a function node without compiling it.
FunctionExpressionRecord function_record_from(FunctionKind kind, const js_ast::Expression& function,
                                              uint32_t executable);
// 2 × generator + async for a function node; Arrow or AsyncArrow for an arrow.
FunctionKind function_kind_of(const js_ast::Expression& function);
// Compiles a function node into `ctx` after the code it holds already (a
// class constructor after its field code); answers the environment mode.
uint8_t compile_function_into(CompileContext& ctx, FunctionKind kind, const js_ast::Function& f,
                              bool direct_arguments_allowed);
// Creates the function object of a declaration into the result register
// through the context's function compiler (InstantiateOrdinaryFunctionExpression).
void instantiate_function_declaration(CompileContext& ctx, const js_ast::Function& f);

// The function declarations of sloppy code that stand directly in a block,
// a case clause or an `if` branch and also bind a var of the enclosing
// function, script or eval body: plain functions whose replacement by a
// `var` of the same name would be no early error (no lexical declaration of
// the name in an enclosing block or at the body's top level), and whose
// name is not in `excluded` (the parameters). In source order.
std::vector<const js_ast::Function*> var_bound_block_functions(
    const js_ast::List<js_ast::Statement>& body, const NameSet* excluded);

// The function compiler of every compilation that sets none.
FunctionCompiler standard_function_compiler(bool keep_unsupported_code = false);

}  // namespace korva::bytecode
