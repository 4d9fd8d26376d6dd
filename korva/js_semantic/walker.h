#pragma once
// The walk of the semantic pass (private to the module). One walk serves
// both the counting pre-pass (`counting_`: only the four counters move,
// nothing in the tree or the tables is written) and the pass proper, so the
// two visit the same children in the same order.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva/js_semantic/semantic.h"

namespace korva::js_semantic {

[[noreturn]] void internal_error(const char* what);

namespace masks {
inline constexpr uint32_t VarExcludes = 0x9C0A, LetExcludes = 0x9C2B, ParamUniqueExcludes = 0x9C0B,
                          ParamExcludes = 0x9C0A, FunctionExcludes = 0x1C02, ClassExcludes = 0x3D0B,
                          ImportExcludes = 0xC0;
}

class Walker {
 public:
  Walker(bool counting, std::string_view source) : counting_(counting), source_(source) {}

  Stats stats;
  AstNodes nodes;
  Scoping scoping;
  ClassTable classes;
  std::vector<JsDiagnostic> errors;
  std::vector<NodeId> unused_labels;
  js_ast::SourceType source_type{};
  bool check_ = true;
  bool interrupted_ = false;
  std::optional<js_parser::InterruptHook> hook_;
  uint32_t poll_budget_ = 4096;

  NodeId current_node_ = 0;
  ScopeId current_scope_ = 0;
  NodeId function_node_ = 0;
  uint8_t node_flags_ = 0;

  struct Pending {
    std::string_view name;
    ReferenceId reference;
  };
  std::vector<Pending> pending_;
  // Start of the pending references made by the parameter list being walked.
  uint32_t mark_ = 0;
  // Per block scope: names of vars and hoisted functions declared in or
  // below it and bound further out.
  IdMap<NameMap<SymbolId>> hoisting_;
  struct Label {
    std::string_view name;
    NodeId node;
    bool used;
  };
  std::vector<Label> labels_;
  // The scope of each class of the class table.
  std::vector<ScopeId> class_scopes_;

  // ---- walk (walker.cpp) ----
  void statements(const js_ast::List<js_ast::Statement>& list);
  void statement(js_ast::Statement s);
  void directives(js_ast::List<js_ast::Directive>& list, const js_ast::FormalParameters* params);
  void expression(js_ast::Expression e);
  void leaf(AstKind kind, const void* node, uint32_t* cell) {
    enter(kind, node, cell);
    leave();
  }
  void resolve_all();
  void final_checks(js_ast::Program& program);

  bool poll_interrupt();
  bool charge(uint32_t units);
  bool checking() const { return !counting_ && check_; }
  bool strict() const { return !counting_ && (scoping.scope_flags(current_scope_) & scope_flags::StrictMode); }
  bool javascript() const { return source_type.language == js_parser::Language::JavaScript; }
  bool module() const { return source_type.module_kind == js_parser::ModuleKind::Module; }
  void error(JsDiagnostic d) { errors.push_back(std::move(d)); }

  void enter(AstKind kind, const void* node, uint32_t* cell);
  void leave() {
    if (!counting_) current_node_ = nodes.parents[current_node_];
  }
  void enter_scope(uint16_t flags, uint32_t* cell);
  void leave_scope();

  // Binding.
  std::optional<SymbolId> find_conflicting_symbol(ScopeId scope, Span span, std::string_view name, uint32_t excludes);
  SymbolId declare_in_scope(Span span, std::string_view name, ScopeId scope, uint32_t includes, uint32_t excludes);
  static void pattern_names(js_ast::BindingPattern p, std::vector<js_ast::BindingIdentifier*>& out);
  void declare_names(js_ast::BindingPattern p, uint32_t includes, uint32_t excludes);
  void declare_var(js_ast::BindingPattern p, uint32_t includes);

  // References.
  void reference(js_ast::IdentifierReference* r, uint8_t flags);
  bool try_bind_reference(ReferenceId reference, SymbolId symbol);
  bool resolve_one(const Pending& p);
  void resolve_parameter_references();

  // Statements.
  void block(js_ast::BlockStatement* b);
  void variable_declaration(js_ast::VariableDeclaration* v);
  void for_left(js_ast::ForStatementLeft left);
  void loop_body(js_ast::Statement body);
  template <class Loop>
  void for_each(AstKind kind, Loop* f);
  void if_branch(js_ast::Statement s);
  void labeled(js_ast::LabeledStatement* l);
  void jump(AstKind kind, const void* node, uint32_t* cell, Span span, js_ast::LabelIdentifier* label, bool has_label);
  void switch_statement(js_ast::SwitchStatement* sw);
  void try_statement(js_ast::TryStatement* t);
  void label_identifier(js_ast::LabelIdentifier* l);

  // Functions.
  void params(js_ast::FormalParameters* p);
  void body(js_ast::FunctionBody* b, const js_ast::FormalParameters* params);
  void function(js_ast::Function* f, bool if_child, uint16_t extra_flags = 0);
  void bind_function_name(js_ast::Function* f, uint32_t excludes);
  void check_function_redeclaration(js_ast::Function* f);
  void arrow(js_ast::ArrowFunctionExpression* a);

  // Patterns, targets, expressions.
  void binding_identifier(js_ast::BindingIdentifier* id);
  void property_key(js_ast::PropertyName key);
  void pattern(js_ast::BindingPattern p);
  void target(js_ast::AssignmentTarget t, uint8_t flags);
  void arguments(const js_ast::List<js_ast::Argument>& args);
  void spread(js_ast::SpreadElement* sp);
  void template_literal(js_ast::TemplateLiteral* t);
  void chain_element(js_ast::ChainElement el);
  void object_expression(js_ast::ObjectExpression* o);
  void call(js_ast::CallExpression* c);
  template <class T>
  void simple(AstKind kind, js_ast::Expression e) {
    auto* n = e.as<T>();
    leaf(kind, n, &n->node_id);
  }

  // Early errors (checker.cpp); each runs only while checking.
  void check_string_literal(const js_ast::StringLiteral* s);
  void check_number(const js_ast::NumericLiteral* n);
  void check_directive(const js_ast::Directive& d, const js_ast::FormalParameters* params);
  void check_reserved(std::string_view name, Span span, std::optional<SymbolId> symbol);
  void check_binding_identifier(const js_ast::BindingIdentifier* id);
  void check_identifier_reference(const js_ast::IdentifierReference* r);
  void check_assigned_name(const js_ast::IdentifierReference* r);
  void check_jump(Span span, const js_ast::LabelIdentifier* label, bool is_continue);
  void report_undefined_label(const js_ast::LabelIdentifier* label);
  void check_duplicate_label(const js_ast::LabeledStatement* l);
  void check_labeled_function(const js_ast::LabeledStatement* l);
  void check_using(const js_ast::VariableDeclaration* v);
  void check_for_left(js_ast::ForStatementLeft left, bool is_of);
  void check_for_await(const js_ast::ForOfStatement* f);
  void check_assignment(const js_ast::AssignmentExpression* a);
  void check_delete(const js_ast::UnaryExpression* u);
  void check_await_or_yield(Span span, bool is_await);
  void check_meta_property(const js_ast::MetaProperty* m);
  void check_super(const js_ast::Super* s);
  void check_object_expression(const js_ast::ObjectExpression* o);
  void check_parameters(const js_ast::FormalParameters* p);
  std::optional<ScopeId> first_function_scope() const;

  bool counting_;
  std::string_view source_;
};

bool simple_parameters(const js_ast::FormalParameters* p);

}  // namespace korva::js_semantic
