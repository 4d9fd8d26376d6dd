#include "korva/js_semantic/semantic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>

namespace korva::js_semantic {

using namespace js_ast;

namespace diagnostics {

JsDiagnostic redeclaration(std::string_view name, Span first, Span second) {
  return JsDiagnostic::error(fill_template("Identifier `{}` has already been declared", {name}))
      .with_labels(LabeledSpan::with_text(first, fill_template("`{}` has already been declared here", {name})),
                   LabeledSpan::with_text(second, "It can not be redeclared here"));
}

JsDiagnostic export_not_defined(std::string_view name, std::optional<std::string_view> suggestion, Span span) {
  JsDiagnostic d = JsDiagnostic::error(fill_template("Export '{}' is not defined", {name})).with_label(span);
  if (suggestion) d = std::move(d).with_help(fill_template("Did you mean '{}'?", {*suggestion}));
  return d;
}

JsDiagnostic invalid_break(Span span) {
  return JsDiagnostic::error("Illegal break statement")
      .with_help("A `break` statement can only be used within an enclosing iteration or switch statement.")
      .with_label(span);
}

JsDiagnostic invalid_continue(Span span) {
  return JsDiagnostic::error("Illegal continue statement: no surrounding iteration statement")
      .with_help("A `continue` statement can only be used within an enclosing `for`, `while` or `do while` ")
      .with_label(span);
}

JsDiagnostic jump_across_function_boundary(Span span) {
  return JsDiagnostic::error("Jump target cannot cross function boundary.").with_label(span);
}

JsDiagnostic undefined_label(std::optional<std::string_view> suggestion, Span span) {
  JsDiagnostic d = JsDiagnostic::error("Use of undefined label").with_label(span);
  if (suggestion) d = std::move(d).with_help(fill_template("Did you mean '{}'?", {*suggestion}));
  return d;
}

JsDiagnostic duplicate_label(std::string_view name, Span first, Span second) {
  return JsDiagnostic::error(fill_template("Label `{}` has already been declared", {name}))
      .with_labels(LabeledSpan::with_text(first, fill_template("`{}` has already been declared here", {name})),
                   LabeledSpan::with_text(second, "It can not be redeclared here"));
}

JsDiagnostic continue_non_iteration_label(Span statement, Span label) {
  return JsDiagnostic::error(
             "A `continue` statement can only jump to a label of an enclosing `for`, `while` or `do while` "
             "statement.")
      .with_labels(LabeledSpan::with_text(statement, "This is an non-iteration statement"),
                   LabeledSpan::with_text(label, "for this label"));
}

JsDiagnostic with_statement(Span span) {
  return JsDiagnostic::error("'with' statements are not allowed").with_label(span);
}

JsDiagnostic duplicate_default_clause(Span first, Span second) {
  return JsDiagnostic::error("A 'default' clause cannot appear more than once in a 'switch' statement.")
      .with_error_code("TS", "1113")
      .with_labels(LabeledSpan::with_text(first, "First 'default' clause is here."),
                   LabeledSpan::with_text(second, "Another 'default' clause cannot appear here."));
}

JsDiagnostic delete_of_unqualified(Span span) {
  return JsDiagnostic::error("Delete of an unqualified identifier in strict mode.").with_label(span);
}

JsDiagnostic unexpected_identifier_assign(std::string_view name, Span span) {
  return JsDiagnostic::error(fill_template("Cannot assign to '{}' in strict mode", {name})).with_label(span);
}

JsDiagnostic invalid_function_declaration(Span span) {
  return JsDiagnostic::error("Invalid function declaration")
      .with_help("In strict mode code, functions can only be declared at top level or inside a block")
      .with_label(span);
}

JsDiagnostic invalid_function_declaration_sloppy(Span span) {
  return JsDiagnostic::error("Invalid function declaration")
      .with_help(
          "In non-strict mode code, functions can only be declared at top level, inside a block, or as the body "
          "of an if statement")
      .with_label(span);
}

}  // namespace diagnostics

uint32_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<uint32_t> row(b.size() + 1);
  for (uint32_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (uint32_t i = 1; i <= a.size(); ++i) {
    uint32_t diag = row[0];
    row[0] = i;
    for (uint32_t j = 1; j <= b.size(); ++j) {
      uint32_t up = row[j];
      uint32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + cost});
      diag = up;
    }
  }
  return row[b.size()];
}

namespace {

[[noreturn]] void internal_error(const char* what) {
  std::fprintf(stderr, "js_semantic::SemanticBuilder: %s\n", what);
  std::abort();
}

// Declaration kinds' includes and excludes.
namespace masks {
inline constexpr uint32_t VarExcludes = 0x9C0A, LetExcludes = 0x9C2B, ParamUniqueExcludes = 0x9C0B,
                          ParamExcludes = 0x9C0A, FunctionExcludes = 0x1C02;
}

bool uses_strict(const List<Directive>& directives) {
  for (const Directive& d : directives)
    if (d.directive.view() == "use strict") return true;
  return false;
}

// One walk serves both the counting pre-pass (`counting_`: only the four
// counters move, nothing in the tree or the tables is written) and the
// semantic pass proper.
class Walker {
 public:
  Walker(bool counting, std::string_view source) : counting_(counting), source_(source) {}

  Stats stats;
  AstNodes nodes;
  Scoping scoping;
  std::vector<JsDiagnostic> errors;
  std::vector<NodeId> unused_labels;
  SourceType source_type{};
  bool check_ = true;
  bool interrupted_ = false;
  std::optional<js_parser::InterruptHook> hook_;
  uint32_t poll_budget_ = 4096;

  NodeId current_node_ = 0;
  ScopeId current_scope_ = 0;

  struct Pending {
    std::string_view name;
    ReferenceId reference;
  };
  std::vector<Pending> pending_;
  // Per block scope: names of vars and hoisted functions declared in or
  // below it and bound further out.
  std::unordered_map<ScopeId, std::unordered_map<std::string, SymbolId>> hoisting_;
  struct Label {
    std::string_view name;
    NodeId node;
    bool used;
  };
  std::vector<Label> labels_;

  bool poll_interrupt() {
    poll_budget_ = 4096;
    if (interrupted_) return true;
    if (!hook_ || !hook_->ops || !hook_->ops->should_interrupt) return false;
    if (hook_->ops->should_interrupt(hook_->data)) interrupted_ = true;
    return interrupted_;
  }
  bool charge(uint32_t units) {
    if (poll_budget_ > units) {
      poll_budget_ -= units;
      return interrupted_;
    }
    return poll_interrupt();
  }

  // ---- nodes and scopes ----

  void enter(NodeKind kind, const void* node, uint32_t* cell) {
    if (counting_) {
      ++stats.nodes;
      return;
    }
    NodeId id = nodes.size();
    nodes.records.push_back({kind, node, current_scope_});
    nodes.parents.push_back(current_node_);
    nodes.flags.push_back(0);
    if (cell) *cell = id;
    current_node_ = id;
    if (id % 4096 == 0 && poll_interrupt()) check_ = false;
  }
  void leave() {
    if (!counting_) current_node_ = nodes.parents[current_node_];
  }
  void leaf(NodeKind kind, const void* node, uint32_t* cell) {
    enter(kind, node, cell);
    leave();
  }

  void enter_scope(uint16_t flags, uint32_t* cell) {
    if (counting_) {
      ++stats.scopes;
      return;
    }
    flags |= scoping.scope_flags(current_scope_) & scope_flags::StrictMode;
    ScopeId id = scoping.push_scope(current_scope_, current_node_, flags);
    if (cell) *cell = id;
    current_scope_ = id;
  }
  void leave_scope() {
    if (counting_) return;
    ScopeId parent = *scoping.scope_parent(current_scope_);
    if (scoping.scope_flags(current_scope_) & scope_flags::DirectEval)
      scoping.add_scope_flags(parent, scope_flags::DirectEval);
    current_scope_ = parent;
  }
  bool strict() const { return !counting_ && (scoping.scope_flags(current_scope_) & scope_flags::StrictMode); }

  void reference(IdentifierReference* r, uint8_t flags) {
    if (counting_) {
      ++stats.nodes;
      ++stats.references;
      return;
    }
    enter(NodeKind::IdentifierReference, r, &r->node_id);
    r->reference_id = scoping.push_reference(r->node_id, current_scope_, flags);
    pending_.push_back({r->name.view(), r->reference_id});
    leave();
  }

  // ---- binding ----

  std::optional<SymbolId> find_conflicting_symbol(ScopeId scope, Span span, std::string_view name, uint32_t excludes) {
    std::optional<SymbolId> found = scoping.lookup_in_scope(scope, name);
    if (!found) {
      auto h = hoisting_.find(scope);
      if (h != hoisting_.end()) {
        auto it = h->second.find(std::string(name));
        if (it != h->second.end()) found = it->second;
      }
    }
    if (!found) return std::nullopt;
    if (scoping.symbol_flags(*found) & symbol_flags::Function) {
      const NodeRecord& decl = nodes.records[scoping.symbol_declaration(*found)];
      if (decl.kind == NodeKind::Function &&
          static_cast<const Function*>(decl.node)->type == FunctionType::FunctionExpression)
        return std::nullopt;
    }
    if (scoping.symbol_flags(*found) & excludes)
      errors.push_back(diagnostics::redeclaration(name, scoping.symbol_span(*found), span));
    return found;
  }

  SymbolId declare_in_scope(Span span, std::string_view name, ScopeId scope, uint32_t includes, uint32_t excludes) {
    if (auto found = find_conflicting_symbol(scope, span, name, excludes)) {
      scoping.record_redeclaration(*found, includes, current_node_, span);
      scoping.add_symbol_flags(*found, includes);
      return *found;
    }
    SymbolId s = scoping.push_symbol(span, name, includes, scope, current_node_);
    scoping.bind_name(scope, name, s);
    return s;
  }

  // The binding identifiers of a pattern, in pattern order.
  static void pattern_names(BindingPattern p, std::vector<BindingIdentifier*>& out) {
    switch (p.tag) {
      case BindingTag::Identifier: out.push_back(p.as<BindingIdentifier>()); break;
      case BindingTag::Object: {
        auto* o = p.as<ObjectPattern>();
        for (BindingProperty& prop : o->properties) pattern_names(prop.value, out);
        if (o->rest) pattern_names(o->rest->argument, out);
        break;
      }
      case BindingTag::Array: {
        auto* a = p.as<ArrayPattern>();
        for (BindingPattern& el : a->elements) pattern_names(el, out);
        if (a->rest) pattern_names(a->rest->argument, out);
        break;
      }
      case BindingTag::Assignment: pattern_names(p.as<AssignmentPattern>()->left, out); break;
      case BindingTag::Absent: break;
    }
  }

  void declare_names(BindingPattern p, uint32_t includes, uint32_t excludes) {
    if (counting_) return;
    std::vector<BindingIdentifier*> ids;
    pattern_names(p, ids);
    for (BindingIdentifier* id : ids)
      id->symbol_id = declare_in_scope(id->span, id->name.view(), current_scope_, includes, excludes);
  }

  void declare_var(BindingPattern p, uint32_t includes) {
    if (counting_) return;
    std::vector<ScopeId> passed;
    ScopeId target = current_scope_;
    while (!(scoping.scope_flags(target) & scope_flags::VarScope)) {
      passed.push_back(target);
      target = *scoping.scope_parent(target);
    }
    std::vector<BindingIdentifier*> ids;
    pattern_names(p, ids);
    for (BindingIdentifier* id : ids) {
      std::string_view name = id->name.view();
      bool merged = false;
      for (ScopeId scope : passed) {
        auto found = find_conflicting_symbol(scope, id->span, name, masks::VarExcludes);
        if (!found) continue;
        scoping.record_redeclaration(*found, includes, current_node_, id->span);
        if (!scoping.scope_binds(target, name)) {
          scoping.unbind_name(scope, name);
          scoping.bind_name(target, name, *found);
          scoping.set_symbol_scope(*found, target);
        }
        id->symbol_id = *found;
        merged = true;
        break;
      }
      if (!merged) id->symbol_id = declare_in_scope(id->span, name, target, includes, masks::VarExcludes);
      for (ScopeId scope : passed) hoisting_[scope].insert_or_assign(std::string(name), id->symbol_id);
    }
    // A var after a function of the same name in a block or at module level.
    uint16_t f = scoping.scope_flags(current_scope_);
    bool module = source_type.module_kind == js_parser::ModuleKind::Module;
    if (check_ && source_type.language == js_parser::Language::JavaScript &&
        (!(f & (scope_flags::Top | scope_flags::Function)) || ((f & scope_flags::Top) && module))) {
      for (BindingIdentifier* id : ids) {
        const auto& list = scoping.symbol_redeclarations(id->symbol_id);
        if (list.size() >= 2 && (list[list.size() - 2].flags & symbol_flags::Function))
          errors.push_back(diagnostics::redeclaration(id->name.view(), list[list.size() - 2].span, id->span));
      }
    }
  }

  // ---- statements ----

  void statements(const List<Statement>& list) {
    for (const Statement& s : list) statement(s);
  }

  void directives(List<Directive>& list) {
    for (Directive& d : list) {
      enter(NodeKind::Directive, &d, &d.node_id);
      leaf(NodeKind::StringLiteral, &d.expression, &d.expression.node_id);
      leave();
    }
  }

  void block(BlockStatement* b) {
    enter(NodeKind::BlockStatement, b, &b->node_id);
    enter_scope(0, &b->scope_id);
    statements(b->body);
    leave_scope();
    leave();
  }

  void variable_declaration(VariableDeclaration* v) {
    enter(NodeKind::VariableDeclaration, v, &v->node_id);
    for (VariableDeclarator& d : v->declarations) {
      enter(NodeKind::VariableDeclarator, &d, &d.node_id);
      uint32_t ambient = v->declare ? symbol_flags::Ambient : 0;
      if (d.kind == VariableDeclarationKind::Var) {
        pattern(d.id);
        declare_var(d.id, symbol_flags::FunctionScopedVariable | ambient);
      } else {
        uint32_t includes = symbol_flags::BlockScopedVariable | ambient;
        if (d.kind != VariableDeclarationKind::Let) includes |= symbol_flags::ConstVariable;
        pattern(d.id);
        declare_names(d.id, includes, masks::LetExcludes);
      }
      expression(d.init);
      leave();
    }
    leave();
  }

  void for_left(ForStatementLeft left) {
    if (left.tag == static_cast<uint8_t>(ForLeftTag::VariableDeclaration))
      variable_declaration(left.as<VariableDeclaration>());
    else
      target(AssignmentTarget{static_cast<TargetTag>(left.tag), left.node}, reference_flags::Write);
  }

  // A function declaration as the body of a loop or `with` is never allowed.
  void loop_body(Statement body) {
    if (!counting_ && check_ && body.tag == StatementTag::FunctionDeclaration) {
      Span span = body.as<Function>()->span;
      errors.push_back(strict() ? diagnostics::invalid_function_declaration(span)
                                : diagnostics::invalid_function_declaration_sloppy(span));
    }
    statement(body);
  }

  template <class Loop>
  void for_each(NodeKind kind, Loop* f) {
    enter(kind, f, &f->node_id);
    enter_scope(0, &f->scope_id);
    for_left(f->left);
    expression(f->right);
    loop_body(f->body);
    leave_scope();
    leave();
  }

  void statement(Statement s) {
    if (interrupted_) return;
    switch (s.tag) {
      case StatementTag::BlockStatement: block(s.as<BlockStatement>()); break;
      case StatementTag::BreakStatement: {
        auto* b = s.as<BreakStatement>();
        enter(NodeKind::BreakStatement, b, &b->node_id);
        if (b->has_label) leaf(NodeKind::LabelIdentifier, &b->label, &b->label.node_id);
        if (!counting_ && check_) check_jump(b->span, b->has_label ? &b->label : nullptr, false);
        leave();
        break;
      }
      case StatementTag::ContinueStatement: {
        auto* c = s.as<ContinueStatement>();
        enter(NodeKind::ContinueStatement, c, &c->node_id);
        if (c->has_label) leaf(NodeKind::LabelIdentifier, &c->label, &c->label.node_id);
        if (!counting_ && check_) check_jump(c->span, c->has_label ? &c->label : nullptr, true);
        leave();
        break;
      }
      case StatementTag::DebuggerStatement: {
        auto* d = s.as<DebuggerStatement>();
        leaf(NodeKind::Statement, d, &d->node_id);
        break;
      }
      case StatementTag::EmptyStatement: {
        auto* d = s.as<EmptyStatement>();
        leaf(NodeKind::Statement, d, &d->node_id);
        break;
      }
      case StatementTag::DoWhileStatement: {
        auto* d = s.as<DoWhileStatement>();
        enter(NodeKind::DoWhileStatement, d, &d->node_id);
        loop_body(d->body);
        expression(d->test);
        leave();
        break;
      }
      case StatementTag::WhileStatement: {
        auto* w = s.as<WhileStatement>();
        enter(NodeKind::WhileStatement, w, &w->node_id);
        expression(w->test);
        loop_body(w->body);
        leave();
        break;
      }
      case StatementTag::ExpressionStatement: {
        auto* e = s.as<ExpressionStatement>();
        enter(NodeKind::Statement, e, &e->node_id);
        expression(e->expression);
        leave();
        break;
      }
      case StatementTag::ForInStatement: for_each(NodeKind::ForInStatement, s.as<ForInStatement>()); break;
      case StatementTag::ForOfStatement: for_each(NodeKind::ForOfStatement, s.as<ForOfStatement>()); break;
      case StatementTag::ForStatement: {
        auto* f = s.as<ForStatement>();
        enter(NodeKind::ForStatement, f, &f->node_id);
        enter_scope(0, &f->scope_id);
        if (f->init.tag == static_cast<uint8_t>(ForInitTag::VariableDeclaration))
          variable_declaration(f->init.as<VariableDeclaration>());
        else if (f->init.tag != static_cast<uint8_t>(ForInitTag::Absent))
          expression(Expression{static_cast<ExpressionTag>(f->init.tag), f->init.node});
        expression(f->test);
        expression(f->update);
        loop_body(f->body);
        leave_scope();
        leave();
        break;
      }
      case StatementTag::IfStatement: {
        auto* i = s.as<IfStatement>();
        enter(NodeKind::Statement, i, &i->node_id);
        expression(i->test);
        if_branch(i->consequent);
        if_branch(i->alternate);
        leave();
        break;
      }
      case StatementTag::LabeledStatement: {
        auto* l = s.as<LabeledStatement>();
        enter(NodeKind::LabeledStatement, l, &l->node_id);
        leaf(NodeKind::LabelIdentifier, &l->label, &l->label.node_id);
        NodeId self = current_node_;
        if (!counting_) labels_.push_back({l->label.name.view(), self, false});
        statement(l->body);
        if (!counting_) {
          if (check_) check_duplicate_label(l);
          if (!labels_.empty()) {
            if (!labels_.back().used) unused_labels.push_back(labels_.back().node);
            labels_.pop_back();
          }
        }
        leave();
        break;
      }
      case StatementTag::ReturnStatement: {
        auto* r = s.as<ReturnStatement>();
        enter(NodeKind::Statement, r, &r->node_id);
        expression(r->argument);
        leave();
        break;
      }
      case StatementTag::SwitchStatement: {
        auto* sw = s.as<SwitchStatement>();
        enter(NodeKind::SwitchStatement, sw, &sw->node_id);
        expression(sw->discriminant);
        enter_scope(0, &sw->scope_id);
        for (SwitchCase& c : sw->cases) {
          enter(NodeKind::SwitchCase, &c, &c.node_id);
          expression(c.test);
          statements(c.consequent);
          leave();
        }
        leave_scope();
        if (!counting_ && check_) {
          const SwitchCase* first_default = nullptr;
          for (const SwitchCase& c : sw->cases) {
            if (c.test.node != nullptr) continue;
            if (!first_default) {
              first_default = &c;
              continue;
            }
            errors.push_back(diagnostics::duplicate_default_clause(first_default->span, c.span));
            break;
          }
        }
        leave();
        break;
      }
      case StatementTag::ThrowStatement: {
        auto* t = s.as<ThrowStatement>();
        enter(NodeKind::Statement, t, &t->node_id);
        expression(t->argument);
        leave();
        break;
      }
      case StatementTag::TryStatement: try_statement(s.as<TryStatement>()); break;
      case StatementTag::WithStatement: {
        auto* w = s.as<WithStatement>();
        enter(NodeKind::WithStatement, w, &w->node_id);
        if (!counting_ && check_ && (strict() || source_type.language != js_parser::Language::JavaScript))
          errors.push_back(diagnostics::with_statement({w->span.start, w->span.start + 4}));
        expression(w->object);
        enter_scope(scope_flags::With, &w->scope_id);
        loop_body(w->body);
        leave_scope();
        leave();
        break;
      }
      case StatementTag::VariableDeclaration: variable_declaration(s.as<VariableDeclaration>()); break;
      case StatementTag::FunctionDeclaration: function(s.as<Function>(), false); break;
      default: break;  // class and module statements are not built by the parser yet
    }
  }

  void if_branch(Statement s) {
    if (s.tag == StatementTag::FunctionDeclaration) {
      if (!counting_ && check_ && strict())
        errors.push_back(diagnostics::invalid_function_declaration(s.as<Function>()->span));
      function(s.as<Function>(), true);
    }
    else
      statement(s);
  }

  void try_statement(TryStatement* t) {
    enter(NodeKind::TryStatement, t, &t->node_id);
    block(t->block);
    if (CatchClause* c = t->handler) {
      enter(NodeKind::CatchClause, c, &c->node_id);
      enter_scope(scope_flags::CatchClause, &c->scope_id);
      if (c->has_param) {
        enter(NodeKind::CatchParameter, &c->param, &c->param.node_id);
        pattern(c->param.pattern);
        if (!counting_) {
          if (c->param.pattern.tag == BindingTag::Identifier) {
            auto* id = c->param.pattern.as<BindingIdentifier>();
            id->symbol_id = scoping.push_symbol(id->span, id->name.view(),
                                                symbol_flags::FunctionScopedVariable | symbol_flags::CatchVariable,
                                                current_scope_, current_node_);
            scoping.bind_name(current_scope_, id->name.view(), id->symbol_id);
          } else {
            declare_names(c->param.pattern, symbol_flags::BlockScopedVariable | symbol_flags::CatchVariable,
                          masks::LetExcludes);
          }
        }
        leave();
      }
      // The body's scope takes over the catch parameter's bindings.
      BlockStatement* body = c->body;
      enter(NodeKind::BlockStatement, body, &body->node_id);
      ScopeId catch_scope = current_scope_;
      enter_scope(0, &body->scope_id);
      if (!counting_) {
        std::vector<std::pair<std::string, SymbolId>> moved(scoping.bindings(catch_scope).begin(),
                                                            scoping.bindings(catch_scope).end());
        for (auto& [name, sym] : moved) {
          scoping.unbind_name(catch_scope, name);
          scoping.bind_name(current_scope_, name, sym);
          scoping.set_symbol_scope(sym, current_scope_);
        }
      }
      statements(body->body);
      leave_scope();
      leave();
      leave_scope();
      leave();
    }
    if (t->finalizer) block(t->finalizer);
    leave();
  }

  // ---- functions ----

  static bool simple_params(const FormalParameters* p) {
    if (p->rest) return false;
    for (const FormalParameter& f : p->items)
      if (f.pattern.tag != BindingTag::Identifier || f.initializer) return false;
    return true;
  }

  void params(FormalParameters* p, bool unique) {
    enter(NodeKind::FormalParameters, p, &p->node_id);
    bool no_dup = unique || strict() || !simple_params(p);
    uint32_t excludes = no_dup ? masks::ParamUniqueExcludes : masks::ParamExcludes;
    for (FormalParameter& f : p->items) {
      enter(NodeKind::FormalParameter, &f, &f.node_id);
      pattern(f.pattern);
      declare_names(f.pattern, symbol_flags::FunctionScopedVariable, excludes);
      if (f.initializer) expression(*f.initializer);
      leave();
    }
    if (p->rest) {
      enter(NodeKind::FormalParameter, p->rest, &p->rest->node_id);
      enter(NodeKind::Pattern, &p->rest->rest, &p->rest->rest.node_id);
      pattern(p->rest->rest.argument);
      leave();
      declare_names(p->rest->rest.argument, symbol_flags::FunctionScopedVariable, excludes);
      leave();
    }
    leave();
  }

  void body(FunctionBody* b) {
    enter(NodeKind::FunctionBody, b, &b->node_id);
    directives(b->directives);
    statements(b->statements);
    leave();
  }

  // A function declaration binds its name outside its own scope, an
  // expression inside it.
  void function(Function* f, bool if_child, uint16_t extra_flags = 0) {
    if (interrupted_) return;
    enter(NodeKind::Function, f, &f->node_id);
    bool declaration = f->type == FunctionType::FunctionDeclaration;
    bool js = source_type.language == js_parser::Language::JavaScript;
    bool sloppy_if = if_child && !strict();
    if (f->has_id && declaration) bind_function_name(f, sloppy_if ? 0 : masks::FunctionExcludes, js);
    uint16_t flags = scope_flags::Function | extra_flags;
    if (f->body && uses_strict(f->body->directives)) flags |= scope_flags::StrictMode;
    enter_scope(flags, &f->scope_id);
    if (f->has_id && !declaration) {
      leaf(NodeKind::BindingIdentifier, &f->id, &f->id.node_id);
      if (counting_)
        ++stats.symbols;
      else
        f->id.symbol_id =
            declare_in_scope(f->id.span, f->id.name.view(), current_scope_, symbol_flags::Function, masks::FunctionExcludes);
    }
    params(f->params, false);
    if (f->body) body(f->body);
    leave_scope();
    if (!counting_ && check_ && js && f->has_id && declaration && !sloppy_if) check_function_redeclaration(f);
    leave();
  }

  void bind_function_name(Function* f, uint32_t excludes, bool js) {
    if (counting_) {
      ++stats.nodes;
      ++stats.symbols;
      return;
    }
    leaf(NodeKind::BindingIdentifier, &f->id, &f->id.node_id);
    std::string_view name = f->id.name.view();
    SymbolId s = declare_in_scope(f->id.span, name, current_scope_, symbol_flags::Function, excludes);
    f->id.symbol_id = s;
    check_binding_name(&f->id);
    if (js && !f->async && !f->generator && !(scoping.scope_flags(current_scope_) & 0x0037)) {
      ScopeId v = current_scope_;
      while (!(scoping.scope_flags(v) & scope_flags::VarScope)) v = *scoping.scope_parent(v);
      if (!scoping.scope_binds(v, name)) {
        scoping.transfer_binding(current_scope_, v, name);
        scoping.set_symbol_scope(s, v);
        hoisting_[current_scope_].insert_or_assign(std::string(name), s);
      }
    }
  }

  void check_function_redeclaration(Function* f) {
    const auto& list = scoping.symbol_redeclarations(f->id.symbol_id);
    if (list.size() < 2) return;
    const Redeclaration& prev = list[list.size() - 2];
    uint16_t scope = scoping.scope_flags(current_scope_);
    if (prev.flags & symbol_flags::BlockScopedVariable) return;
    bool var_like = prev.flags & (symbol_flags::FunctionScopedVariable | symbol_flags::Function);
    if (var_like && (scope & (scope_flags::Function | scope_flags::ClassStaticBlock))) return;
    if (var_like && (scope & scope_flags::Top) && source_type.module_kind != js_parser::ModuleKind::Module) return;
    if (!(scope & scope_flags::StrictMode) && !f->async && !f->generator) {
      const NodeRecord& p = nodes.records[prev.declaration];
      if (p.kind == NodeKind::Function) {
        auto* pf = static_cast<const Function*>(p.node);
        if (!pf->async && !pf->generator) return;
      }
    }
    errors.push_back(diagnostics::redeclaration(f->id.name.view(), prev.span, f->id.span));
  }

  void arrow(ArrowFunctionExpression* a) {
    enter(NodeKind::ArrowFunctionExpression, a, &a->node_id);
    enter_scope(scope_flags::Function | scope_flags::Arrow, &a->scope_id);
    params(a->params, true);
    body(a->body);
    leave_scope();
    leave();
  }

  // ---- patterns and targets ----

  void property_key(PropertyName key) {
    if (key.tag == static_cast<uint8_t>(PropertyNameTag::StaticIdentifier)) {
      auto* n = key.as<IdentifierName>();
      leaf(NodeKind::IdentifierName, n, &n->node_id);
    } else if (key.tag == static_cast<uint8_t>(PropertyNameTag::PrivateIdentifier)) {
      auto* n = key.as<PrivateIdentifier>();
      leaf(NodeKind::PrivateIdentifier, n, &n->node_id);
    } else {
      expression(Expression{static_cast<ExpressionTag>(key.tag), key.node});
    }
  }

  void pattern(BindingPattern p) {
    if (interrupted_) return;
    switch (p.tag) {
      case BindingTag::Identifier: {
        auto* id = p.as<BindingIdentifier>();
        leaf(NodeKind::BindingIdentifier, id, &id->node_id);
        if (counting_) ++stats.symbols;
        check_binding_name(id);
        break;
      }
      case BindingTag::Object: {
        auto* o = p.as<ObjectPattern>();
        enter(NodeKind::Pattern, o, &o->node_id);
        for (BindingProperty& prop : o->properties) {
          enter(NodeKind::Property, &prop, &prop.node_id);
          property_key(prop.key);
          pattern(prop.value);
          leave();
        }
        if (o->rest) {
          enter(NodeKind::Pattern, o->rest, &o->rest->node_id);
          pattern(o->rest->argument);
          leave();
        }
        leave();
        break;
      }
      case BindingTag::Array: {
        auto* a = p.as<ArrayPattern>();
        enter(NodeKind::Pattern, a, &a->node_id);
        for (BindingPattern& el : a->elements) pattern(el);
        if (a->rest) {
          enter(NodeKind::Pattern, a->rest, &a->rest->node_id);
          pattern(a->rest->argument);
          leave();
        }
        leave();
        break;
      }
      case BindingTag::Assignment: {
        auto* a = p.as<AssignmentPattern>();
        enter(NodeKind::Pattern, a, &a->node_id);
        pattern(a->left);
        expression(a->right);
        leave();
        break;
      }
      case BindingTag::Absent: break;
    }
  }

  void check_binding_name(const BindingIdentifier* id) {
    if (counting_ || !check_ || !strict()) return;
    std::string_view name = id->name.view();
    if (name == "eval" || name == "arguments") errors.push_back(diagnostics::unexpected_identifier_assign(name, id->span));
  }

  // `eval = 1`, `arguments++` and the like in strict code.
  void check_assigned_name(const IdentifierReference* r) {
    if (counting_ || !check_ || !strict()) return;
    std::string_view name = r->name.view();
    if (name == "eval" || name == "arguments") errors.push_back(diagnostics::unexpected_identifier_assign(name, r->span));
  }

  void target(AssignmentTarget t, uint8_t flags) {
    if (interrupted_) return;
    switch (t.tag) {
      case TargetTag::Identifier:
        reference(t.as<IdentifierReference>(), flags);
        check_assigned_name(t.as<IdentifierReference>());
        break;
      case TargetTag::ComputedMemberExpression:
      case TargetTag::StaticMemberExpression:
      case TargetTag::PrivateFieldExpression:
        expression(Expression{static_cast<ExpressionTag>(t.tag), t.node});
        break;
      case TargetTag::ArrayAssignmentTarget: {
        auto* a = t.as<ArrayAssignmentTarget>();
        enter(NodeKind::AssignmentTarget, a, &a->node_id);
        for (AssignmentTarget& el : a->elements)
          if (el.tag != TargetTag::Hole) target(el, reference_flags::Write);
        if (a->rest) {
          enter(NodeKind::AssignmentTarget, a->rest, &a->rest->node_id);
          target(a->rest->target, reference_flags::Write);
          leave();
        }
        leave();
        break;
      }
      case TargetTag::ObjectAssignmentTarget: {
        auto* o = t.as<ObjectAssignmentTarget>();
        enter(NodeKind::AssignmentTarget, o, &o->node_id);
        for (AssignmentTargetProperty& p : o->properties) {
          if (p.tag == PropertyTargetTag::Identifier) {
            auto* pi = p.as<AssignmentTargetPropertyIdentifier>();
            enter(NodeKind::AssignmentTarget, pi, &pi->node_id);
            reference(&pi->binding, reference_flags::Write);
            check_assigned_name(&pi->binding);
            expression(pi->init);
            leave();
          } else {
            auto* pp = p.as<AssignmentTargetPropertyProperty>();
            enter(NodeKind::AssignmentTarget, pp, &pp->node_id);
            property_key(pp->name);
            target(pp->binding, reference_flags::Write);
            leave();
          }
        }
        if (o->rest) {
          enter(NodeKind::AssignmentTarget, o->rest, &o->rest->node_id);
          target(o->rest->target, reference_flags::Write);
          leave();
        }
        leave();
        break;
      }
      case TargetTag::WithDefault: {
        auto* d = t.as<AssignmentTargetWithDefault>();
        enter(NodeKind::AssignmentTarget, d, &d->node_id);
        target(d->binding, reference_flags::Write);
        expression(d->init);
        leave();
        break;
      }
      default: break;  // TypeScript wrappers come with the TypeScript syntax
    }
  }

  // ---- expressions ----

  void arguments(const List<Argument>& args) {
    for (const Argument& a : args) {
      if (a.tag == static_cast<uint8_t>(ArgumentTag::Spread)) {
        auto* sp = a.as<SpreadElement>();
        enter(NodeKind::Expression, sp, &sp->node_id);
        expression(sp->argument);
        leave();
      } else {
        expression(Expression{static_cast<ExpressionTag>(a.tag), a.node});
      }
    }
  }

  void template_literal(TemplateLiteral* t) {
    enter(NodeKind::TemplateLiteral, t, &t->node_id);
    for (TemplateElement& q : t->quasis) leaf(NodeKind::TemplateElement, &q, &q.node_id);
    for (const Expression& e : t->expressions) expression(e);
    leave();
  }

  template <class T>
  void simple(NodeKind kind, Expression e) {
    auto* n = e.as<T>();
    leaf(kind, n, &n->node_id);
  }

  void chain_element(ChainElement el) {
    switch (el.tag) {
      case ChainElementTag::CallExpression: expression({ExpressionTag::CallExpression, el.node}); break;
      case ChainElementTag::ComputedMemberExpression: expression({ExpressionTag::ComputedMemberExpression, el.node}); break;
      case ChainElementTag::StaticMemberExpression: expression({ExpressionTag::StaticMemberExpression, el.node}); break;
      case ChainElementTag::PrivateFieldExpression: expression({ExpressionTag::PrivateFieldExpression, el.node}); break;
      default: break;
    }
  }

  void expression(Expression e) {
    if (interrupted_ || e.node == nullptr) return;
    switch (e.tag) {
      case ExpressionTag::BooleanLiteral: simple<BooleanLiteral>(NodeKind::Expression, e); break;
      case ExpressionTag::NullLiteral: simple<NullLiteral>(NodeKind::Expression, e); break;
      case ExpressionTag::NumericLiteral: simple<NumericLiteral>(NodeKind::Expression, e); break;
      case ExpressionTag::BigIntLiteral: simple<BigIntLiteral>(NodeKind::Expression, e); break;
      case ExpressionTag::RegExpLiteral: simple<RegExpLiteral>(NodeKind::Expression, e); break;
      case ExpressionTag::StringLiteral: simple<StringLiteral>(NodeKind::StringLiteral, e); break;
      case ExpressionTag::ThisExpression: simple<ThisExpression>(NodeKind::Expression, e); break;
      case ExpressionTag::Super: simple<Super>(NodeKind::Super, e); break;
      case ExpressionTag::TemplateLiteral: template_literal(e.as<TemplateLiteral>()); break;
      case ExpressionTag::IdentifierReference: reference(e.as<IdentifierReference>(), reference_flags::Read); break;
      case ExpressionTag::MetaProperty: {
        auto* m = e.as<MetaProperty>();
        enter(NodeKind::MetaProperty, m, &m->node_id);
        leaf(NodeKind::IdentifierName, &m->meta, &m->meta.node_id);
        leaf(NodeKind::IdentifierName, &m->property, &m->property.node_id);
        leave();
        break;
      }
      case ExpressionTag::ArrayExpression: {
        auto* a = e.as<ArrayExpression>();
        enter(NodeKind::Expression, a, &a->node_id);
        for (ArrayExpressionElement& el : a->elements) {
          if (el.tag == static_cast<uint8_t>(ArrayElementTag::Elision)) {
            leaf(NodeKind::Elision, &el, nullptr);
          } else if (el.tag == static_cast<uint8_t>(ArrayElementTag::Spread)) {
            auto* sp = el.as<SpreadElement>();
            enter(NodeKind::Expression, sp, &sp->node_id);
            expression(sp->argument);
            leave();
          } else {
            expression(Expression{static_cast<ExpressionTag>(el.tag), el.node});
          }
        }
        leave();
        break;
      }
      case ExpressionTag::ObjectExpression: {
        auto* o = e.as<ObjectExpression>();
        enter(NodeKind::Expression, o, &o->node_id);
        for (ObjectPropertyKind& p : o->properties) {
          if (p.tag == ObjectPropertyTag::Spread) {
            auto* sp = p.as<SpreadElement>();
            enter(NodeKind::Expression, sp, &sp->node_id);
            expression(sp->argument);
            leave();
            continue;
          }
          auto* op = p.as<ObjectProperty>();
          enter(NodeKind::Property, op, &op->node_id);
          property_key(op->key);
          if (op->value.tag == ExpressionTag::FunctionExpression && (op->method || op->kind != PropertyKind::Init)) {
            uint16_t extra = op->kind == PropertyKind::Get   ? scope_flags::GetAccessor
                             : op->kind == PropertyKind::Set ? scope_flags::SetAccessor
                                                             : 0;
            function(op->value.as<Function>(), false, extra);
          } else {
            expression(op->value);
          }
          leave();
        }
        leave();
        break;
      }
      case ExpressionTag::ArrowFunctionExpression: arrow(e.as<ArrowFunctionExpression>()); break;
      case ExpressionTag::AssignmentExpression: {
        auto* a = e.as<AssignmentExpression>();
        enter(NodeKind::Expression, a, &a->node_id);
        uint8_t flags = a->op == AssignmentOperator::Assign ? reference_flags::Write
                                                             : reference_flags::Read | reference_flags::Write;
        target(a->left, flags);
        expression(a->right);
        leave();
        break;
      }
      case ExpressionTag::AwaitExpression: {
        auto* a = e.as<AwaitExpression>();
        enter(NodeKind::Expression, a, &a->node_id);
        expression(a->argument);
        leave();
        break;
      }
      case ExpressionTag::BinaryExpression: {
        auto* b = e.as<BinaryExpression>();
        enter(NodeKind::Expression, b, &b->node_id);
        expression(b->left);
        expression(b->right);
        leave();
        break;
      }
      case ExpressionTag::LogicalExpression: {
        auto* b = e.as<LogicalExpression>();
        enter(NodeKind::Expression, b, &b->node_id);
        expression(b->left);
        expression(b->right);
        leave();
        break;
      }
      case ExpressionTag::CallExpression: {
        auto* c = e.as<CallExpression>();
        enter(NodeKind::CallExpression, c, &c->node_id);
        expression(c->callee);
        arguments(c->arguments);
        // `eval(...)` called by its plain name (parentheses allowed) is a
        // direct eval; `(0, eval)(...)` and `x.eval(...)` are not.
        if (!counting_ && !c->optional) {
          Expression callee = c->callee;
          while (callee.tag == ExpressionTag::ParenthesizedExpression)
            callee = callee.as<ParenthesizedExpression>()->expression;
          if (callee.tag == ExpressionTag::IdentifierReference &&
              callee.as<IdentifierReference>()->name.view() == "eval")
            scoping.add_scope_flags(current_scope_, scope_flags::DirectEval);
        }
        leave();
        break;
      }
      case ExpressionTag::NewExpression: {
        auto* c = e.as<NewExpression>();
        enter(NodeKind::NewExpression, c, &c->node_id);
        expression(c->callee);
        arguments(c->arguments);
        leave();
        break;
      }
      case ExpressionTag::ChainExpression: {
        auto* c = e.as<ChainExpression>();
        enter(NodeKind::Expression, c, &c->node_id);
        chain_element(c->expression);
        leave();
        break;
      }
      case ExpressionTag::ConditionalExpression: {
        auto* c = e.as<ConditionalExpression>();
        enter(NodeKind::Expression, c, &c->node_id);
        expression(c->test);
        expression(c->consequent);
        expression(c->alternate);
        leave();
        break;
      }
      case ExpressionTag::FunctionExpression: function(e.as<Function>(), false); break;
      case ExpressionTag::ImportExpression: {
        auto* i = e.as<ImportExpression>();
        enter(NodeKind::Expression, i, &i->node_id);
        expression(i->source);
        expression(i->options);
        leave();
        break;
      }
      case ExpressionTag::ParenthesizedExpression: {
        auto* p = e.as<ParenthesizedExpression>();
        enter(NodeKind::Expression, p, &p->node_id);
        expression(p->expression);
        leave();
        break;
      }
      case ExpressionTag::SequenceExpression: {
        auto* s = e.as<SequenceExpression>();
        enter(NodeKind::Expression, s, &s->node_id);
        for (const Expression& x : s->expressions) expression(x);
        leave();
        break;
      }
      case ExpressionTag::TaggedTemplateExpression: {
        auto* t = e.as<TaggedTemplateExpression>();
        enter(NodeKind::Expression, t, &t->node_id);
        expression(t->tag);
        template_literal(&t->quasi);
        leave();
        break;
      }
      case ExpressionTag::UnaryExpression: {
        auto* u = e.as<UnaryExpression>();
        enter(NodeKind::Expression, u, &u->node_id);
        expression(u->argument);
        if (!counting_ && check_ && u->op == UnaryOperator::Delete && strict()) {
          Expression operand = u->argument;
          while (operand.tag == ExpressionTag::ParenthesizedExpression)
            operand = operand.as<ParenthesizedExpression>()->expression;
          if (operand.tag == ExpressionTag::IdentifierReference)
            errors.push_back(diagnostics::delete_of_unqualified(operand.as<IdentifierReference>()->span));
        }
        leave();
        break;
      }
      case ExpressionTag::UpdateExpression: {
        auto* u = e.as<UpdateExpression>();
        enter(NodeKind::Expression, u, &u->node_id);
        target(u->argument, reference_flags::Read | reference_flags::Write);
        leave();
        break;
      }
      case ExpressionTag::YieldExpression: {
        auto* y = e.as<YieldExpression>();
        enter(NodeKind::Expression, y, &y->node_id);
        expression(y->argument);
        leave();
        break;
      }
      case ExpressionTag::PrivateInExpression: {
        auto* p = e.as<PrivateInExpression>();
        enter(NodeKind::Expression, p, &p->node_id);
        leaf(NodeKind::PrivateIdentifier, &p->left, &p->left.node_id);
        expression(p->right);
        leave();
        break;
      }
      case ExpressionTag::ComputedMemberExpression: {
        auto* m = e.as<ComputedMemberExpression>();
        enter(NodeKind::Expression, m, &m->node_id);
        expression(m->object);
        expression(m->expression);
        leave();
        break;
      }
      case ExpressionTag::StaticMemberExpression: {
        auto* m = e.as<StaticMemberExpression>();
        enter(NodeKind::StaticMemberExpression, m, &m->node_id);
        expression(m->object);
        leaf(NodeKind::IdentifierName, &m->property, &m->property.node_id);
        leave();
        break;
      }
      case ExpressionTag::PrivateFieldExpression: {
        auto* m = e.as<PrivateFieldExpression>();
        enter(NodeKind::PrivateFieldExpression, m, &m->node_id);
        expression(m->object);
        leaf(NodeKind::PrivateIdentifier, &m->field, &m->field.node_id);
        leave();
        break;
      }
      case ExpressionTag::V8IntrinsicExpression: {
        auto* v = e.as<V8IntrinsicExpression>();
        enter(NodeKind::Expression, v, &v->node_id);
        leaf(NodeKind::IdentifierName, &v->name, &v->name.node_id);
        arguments(v->arguments);
        leave();
        break;
      }
      default: break;  // classes, JSX and TypeScript expressions are not built by the parser yet
    }
  }

  // ---- early errors of jumps and labels ----

  static bool is_iteration(NodeKind k) {
    return k == NodeKind::DoWhileStatement || k == NodeKind::WhileStatement || k == NodeKind::ForStatement ||
           k == NodeKind::ForInStatement || k == NodeKind::ForOfStatement;
  }

  void check_jump(Span span, const LabelIdentifier* label, bool is_continue) {
    NodeId n = current_node_;
    while (true) {
      n = nodes.parents[n];
      const NodeRecord& r = nodes.records[n];
      if (!label && (is_iteration(r.kind) || (!is_continue && r.kind == NodeKind::SwitchStatement))) return;
      if (label && r.kind == NodeKind::LabeledStatement) {
        auto* l = static_cast<const LabeledStatement*>(r.node);
        if (l->label.name.view() == label->name.view()) {
          for (Label& open : labels_)
            if (open.node == n) open.used = true;
          if (is_continue) {
            StatementTag t = l->body.tag;
            bool ok = t == StatementTag::DoWhileStatement || t == StatementTag::ForInStatement ||
                      t == StatementTag::ForOfStatement || t == StatementTag::ForStatement ||
                      t == StatementTag::WhileStatement || t == StatementTag::LabeledStatement;
            if (!ok) errors.push_back(diagnostics::continue_non_iteration_label(l->label.span, label->span));
          }
          return;
        }
      }
      if (r.kind == NodeKind::Function || r.kind == NodeKind::ArrowFunctionExpression) {
        if (label)
          errors.push_back(diagnostics::jump_across_function_boundary(label->span));
        else
          errors.push_back(is_continue ? diagnostics::invalid_continue(span) : diagnostics::invalid_break(span));
        return;
      }
      if (n == 0) {
        if (label)
          report_undefined_label(label);
        else
          errors.push_back(is_continue ? diagnostics::invalid_continue(span) : diagnostics::invalid_break(span));
        return;
      }
    }
  }

  void report_undefined_label(const LabelIdentifier* label) {
    std::string_view want = label->name.view();
    std::optional<std::string_view> best;
    uint32_t best_distance = 3;
    NodeId n = current_node_;
    while (n != 0) {
      n = nodes.parents[n];
      const NodeRecord& r = nodes.records[n];
      if (r.kind == NodeKind::Function) break;
      if (r.kind != NodeKind::LabeledStatement) continue;
      std::string_view name = static_cast<const LabeledStatement*>(r.node)->label.name.view();
      if ((name.size() > want.size() ? name.size() - want.size() : want.size() - name.size()) > 2) continue;
      uint32_t d = edit_distance(name, want);
      if (d == 0) {
        best.reset();
        break;
      }
      if (d < best_distance) {
        best_distance = d;
        best = name;
      }
    }
    errors.push_back(diagnostics::undefined_label(best, label->span));
  }

  void check_duplicate_label(const LabeledStatement* l) {
    NodeId n = current_node_;
    while (n != 0) {
      n = nodes.parents[n];
      const NodeRecord& r = nodes.records[n];
      if (r.kind == NodeKind::Function || r.kind == NodeKind::ArrowFunctionExpression) return;
      if (r.kind != NodeKind::LabeledStatement) continue;
      auto* outer = static_cast<const LabeledStatement*>(r.node);
      if (outer->label.name.view() == l->label.name.view()) {
        errors.push_back(diagnostics::duplicate_label(l->label.name.view(), outer->label.span, l->label.span));
        return;
      }
    }
  }

  // ---- resolution ----

  void resolve_pending() {
    std::vector<Pending> list = std::move(pending_);
    pending_.clear();
    for (const Pending& p : list) {
      ScopeId scope = scoping.reference(p.reference).scope;
      bool done = false;
      for (std::optional<ScopeId> s = scope; s; s = scoping.scope_parent(*s)) {
        if (auto sym = scoping.lookup_in_scope(*s, p.name)) {
          if (scoping.symbol_flags(*sym) & symbol_flags::Value) {
            scoping.bind_reference(p.reference, *sym);
            done = true;
            break;
          }
        }
      }
      if (!done) scoping.add_root_unresolved(p.name, p.reference);
    }
  }

  bool counting_;
  std::string_view source_;
};

uint32_t scale(uint32_t count, double excess) {
  double v = static_cast<double>(count) * (1.0 + excess);
  if (!(v > 0)) return 0;
  if (v >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(v);
}

}  // namespace

Stats count_program(const Program& program) {
  // The counting walk writes nothing into the tree; it takes the tree by
  // non-const pointer only because the semantic walk shares its code.
  Program& p = const_cast<Program&>(program);
  Walker w(true, program.source_text);
  w.source_type = program.source_type;
  w.stats = {1, 1, 0, 0};
  if (program.has_hashbang) ++w.stats.nodes;
  w.stats.nodes += 2 * program.directives.size();
  w.statements(p.body);
  return w.stats;
}

SemanticResult SemanticBuilder::build(SemanticBuilder builder, Program& program) {
  Walker w(false, program.source_text);
  w.source_type = program.source_type;
  w.check_ = builder.check_syntax_error;
  w.hook_ = builder.interrupt;

  Stats stats = builder.stats ? *builder.stats : count_program(program);
  if (!builder.stats) {
    stats.scopes = scale(stats.scopes, builder.excess_capacity);
    stats.symbols = scale(stats.symbols, builder.excess_capacity);
    stats.references = scale(stats.references, builder.excess_capacity);
  }
  w.nodes.records.reserve(stats.nodes);
  w.nodes.parents.reserve(stats.nodes);
  w.nodes.flags.reserve(stats.nodes);
  w.scoping.reserve(stats.symbols, stats.references, stats.scopes);

  if (w.nodes.size() != 0) internal_error("Program node must be the first node in the AST.");
  program.node_id = 0;
  w.nodes.records.push_back({NodeKind::Program, &program, 0});
  w.nodes.parents.push_back(0);
  w.nodes.flags.push_back(0);
  w.current_node_ = 0;

  uint16_t root_flags = scope_flags::Top;
  if (program.source_type.module_kind == js_parser::ModuleKind::Module || uses_strict(program.directives))
    root_flags |= scope_flags::StrictMode;
  program.scope_id = w.scoping.push_scope(std::nullopt, 0, root_flags);
  w.current_scope_ = program.scope_id;

  if (program.has_hashbang) w.leaf(NodeKind::Hashbang, &program.hashbang, nullptr);
  w.directives(program.directives);
  for (const Statement& s : program.body) {
    if (w.interrupted_) break;
    w.statement(s);
  }
  w.resolve_pending();

  SemanticResult result;
  result.nodes = std::move(w.nodes);
  result.scoping = std::move(w.scoping);
  result.unused_labels = std::move(w.unused_labels);
  result.source_type = program.source_type;
  result.source_text = program.source_text;
  result.errors = std::move(w.errors);
  result.interrupted = w.interrupted_;
  return result;
}

}  // namespace korva::js_semantic
