#pragma once
// The semantic pass over one parsed Program: the node table, the scope tree,
// symbols and references, and the early errors that need scopes to find.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "korva/js_ast/ast.h"
#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_semantic/scoping.h"

namespace korva::js_semantic {

enum class NodeKind : uint8_t {
  Program, Hashbang, Directive, StringLiteral, Statement, VariableDeclaration, VariableDeclarator,
  BindingIdentifier, IdentifierReference, IdentifierName, LabelIdentifier, PrivateIdentifier, BlockStatement,
  BreakStatement, ContinueStatement, DoWhileStatement, WhileStatement, ForStatement, ForInStatement,
  ForOfStatement, SwitchStatement, SwitchCase, LabeledStatement, TryStatement, CatchClause, CatchParameter,
  WithStatement, Function, FormalParameters, FormalParameter, FunctionBody, ArrowFunctionExpression,
  CallExpression, NewExpression, MetaProperty, Super, StaticMemberExpression, PrivateFieldExpression,
  TemplateLiteral, TemplateElement, Expression, Pattern, AssignmentTarget, Property, Elision
};

struct NodeRecord {
  NodeKind kind;
  const void* node;
  ScopeId scope;
};

// The node table: one record, one parent id and one flag byte per node.
struct AstNodes {
  std::vector<NodeRecord> records;
  std::vector<NodeId> parents;
  std::vector<uint8_t> flags;
  uint32_t size() const { return static_cast<uint32_t>(records.size()); }
};

struct Stats {
  uint32_t nodes = 0;
  uint32_t scopes = 0;
  uint32_t symbols = 0;
  uint32_t references = 0;
};

struct SemanticResult {
  AstNodes nodes;
  Scoping scoping;
  std::vector<NodeId> unused_labels;
  js_ast::SourceType source_type;
  std::string_view source_text;
  std::vector<JsDiagnostic> errors;
  bool interrupted = false;
};

// What the walk will create for a Program, counted without changing it.
Stats count_program(const js_ast::Program& program);

struct SemanticBuilder {
  bool check_syntax_error = true;
  double excess_capacity = 0.0;
  std::optional<Stats> stats;
  std::optional<js_parser::InterruptHook> interrupt;

  static SemanticResult build(SemanticBuilder builder, js_ast::Program& program);
};

// Levenshtein distance over bytes.
uint32_t edit_distance(std::string_view a, std::string_view b);

namespace diagnostics {
JsDiagnostic redeclaration(std::string_view name, Span first, Span second);
JsDiagnostic export_not_defined(std::string_view name, std::optional<std::string_view> suggestion, Span span);
JsDiagnostic invalid_break(Span span);
JsDiagnostic invalid_continue(Span span);
JsDiagnostic jump_across_function_boundary(Span span);
JsDiagnostic undefined_label(std::optional<std::string_view> suggestion, Span span);
JsDiagnostic duplicate_label(std::string_view name, Span first, Span second);
JsDiagnostic continue_non_iteration_label(Span statement, Span label);
JsDiagnostic with_statement(Span span);
JsDiagnostic duplicate_default_clause(Span first, Span second);
JsDiagnostic delete_of_unqualified(Span span);
JsDiagnostic unexpected_identifier_assign(std::string_view name, Span span);
JsDiagnostic invalid_function_declaration(Span span);
JsDiagnostic invalid_function_declaration_sloppy(Span span);
}  // namespace diagnostics

}  // namespace korva::js_semantic
