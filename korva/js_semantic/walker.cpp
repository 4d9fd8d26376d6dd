#include "korva/js_semantic/walker.h"

#include <cstdio>
#include <cstdlib>

namespace korva::js_semantic {

using namespace js_ast;

void internal_error(const char* what) {
  std::fprintf(stderr, "js_semantic::SemanticBuilder: %s\n", what);
  std::abort();
}

bool simple_parameters(const FormalParameters* p) {
  if (p->rest) return false;
  for (const FormalParameter& f : p->items)
    if (f.pattern.tag != BindingTag::Identifier || f.initializer) return false;
  return true;
}

// ---- interruption ----

bool Walker::poll_interrupt() {
  poll_budget_ = 4096;
  if (interrupted_) return true;
  if (!hook_ || !hook_->ops || !hook_->ops->should_interrupt) return false;
  if (hook_->ops->should_interrupt(hook_->data)) interrupted_ = true;
  return interrupted_;
}

bool Walker::charge(uint32_t units) {
  if (poll_budget_ > units) {
    poll_budget_ -= units;
    return interrupted_;
  }
  return poll_interrupt();
}

// ---- nodes and scopes ----

void Walker::enter(AstKind kind, const void* node, uint32_t* cell) {
  if (counting_) {
    ++stats.nodes;
    return;
  }
  NodeId id = nodes.size();
  nodes.records.push_back({kind, node, current_scope_});
  nodes.parents.push_back(current_node_);
  nodes.flags.push_back(node_flags_);
  if (cell) *cell = id;
  current_node_ = id;
  if (id % 4096 == 0 && poll_interrupt()) check_ = false;
}

void Walker::enter_scope(uint16_t flags, uint32_t* cell) {
  if (counting_) {
    ++stats.scopes;
    return;
  }
  flags |= scoping.scope_flags(current_scope_) & scope_flags::StrictMode;
  ScopeId id = scoping.push_scope(current_scope_, current_node_, flags);
  if (cell) *cell = id;
  current_scope_ = id;
}

void Walker::leave_scope() {
  if (counting_) return;
  ScopeId parent = *scoping.scope_parent(current_scope_);
  if (scoping.scope_flags(current_scope_) & scope_flags::DirectEval)
    scoping.add_scope_flags(parent, scope_flags::DirectEval);
  current_scope_ = parent;
}

// ---- binding ----

std::optional<SymbolId> Walker::find_conflicting_symbol(ScopeId scope, Span span, std::string_view name,
                                                        uint32_t excludes) {
  std::optional<SymbolId> found = scoping.lookup_in_scope(scope, name);
  if (!found) {
    auto h = hoisting_.find(scope);
    if (h != hoisting_.end()) {
      auto it = h->second.find(name);
      if (it != h->second.end()) found = it->second;
    }
  }
  if (!found) return std::nullopt;
  if (scoping.symbol_flags(*found) & symbol_flags::Function) {
    // The name of a function expression is shadowed by its own body's
    // declarations, never in conflict with them.
    const NodeRecord& decl = nodes.records[scoping.symbol_declaration(*found)];
    if (decl.kind == AstKind::Function) {
      FunctionType t = static_cast<const Function*>(decl.node)->type;
      if (t == FunctionType::FunctionExpression || t == FunctionType::TSEmptyBodyFunctionExpression)
        return std::nullopt;
    }
  }
  if (check_ && (scoping.symbol_flags(*found) & excludes))
    error(diagnostics::redeclaration(name, scoping.symbol_span(*found), span));
  return found;
}

SymbolId Walker::declare_in_scope(Span span, std::string_view name, ScopeId scope, uint32_t includes,
                                  uint32_t excludes) {
  if (auto found = find_conflicting_symbol(scope, span, name, excludes)) {
    scoping.record_redeclaration(*found, includes, current_node_, span);
    scoping.add_symbol_flags(*found, includes);
    return *found;
  }
  SymbolId s = scoping.push_symbol(span, name, includes, scope, current_node_);
  scoping.bind_name(scope, name, s);
  return s;
}

void Walker::pattern_names(BindingPattern p, std::vector<BindingIdentifier*>& out) {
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

void Walker::declare_names(BindingPattern p, uint32_t includes, uint32_t excludes) {
  if (counting_) return;
  std::vector<BindingIdentifier*> ids;
  pattern_names(p, ids);
  for (BindingIdentifier* id : ids)
    id->symbol_id = declare_in_scope(id->span, id->name.view(), current_scope_, includes, excludes);
}

void Walker::declare_var(BindingPattern p, uint32_t includes) {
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
    for (ScopeId scope : passed) {
      auto& map = hoisting_[scope];
      auto it = map.find(name);
      if (it != map.end())
        it->second = id->symbol_id;
      else
        map.emplace(std::string(name), id->symbol_id);
    }
  }
}

// ---- references ----

void Walker::reference(IdentifierReference* r, uint8_t flags) {
  if (counting_) {
    ++stats.nodes;
    ++stats.references;
    return;
  }
  enter(AstKind::IdentifierReference, r, &r->node_id);
  r->reference_id = scoping.push_reference(r->node_id, current_scope_, flags);
  pending_.push_back({r->name.view(), r->reference_id});
  if (checking()) check_identifier_reference(r);
  leave();
}

bool Walker::try_bind_reference(ReferenceId reference, SymbolId symbol) {
  using namespace reference_flags;
  uint8_t r = scoping.reference(reference).flags;
  uint32_t s = scoping.symbol_flags(symbol);
  bool value_use = r & (Read | Write);
  bool namespace_only = (r & Namespace) && !value_use;
  if (namespace_only && !(s & symbol_flags::NamespaceLike) && !(r & ValueAsType)) return false;
  bool accept = (!namespace_only && (s & symbol_flags::Value) && value_use) ||
                ((s & symbol_flags::Type) && (r & Type)) ||
                ((s & symbol_flags::ValueOrTypeImport) && (r & ValueAsType));
  if (!accept) return false;
  uint8_t final_flags = (!(s & symbol_flags::Value) || !value_use) ? Type : static_cast<uint8_t>(r & ~Type);
  scoping.bind_reference(reference, symbol, final_flags);
  return true;
}

bool Walker::resolve_one(const Pending& p) {
  for (std::optional<ScopeId> s = scoping.reference(p.reference).scope; s; s = scoping.scope_parent(*s)) {
    if (scoping.bindings(*s).empty()) continue;
    if (auto sym = scoping.lookup_in_scope(*s, p.name))
      if (try_bind_reference(p.reference, *sym)) return true;
  }
  return false;
}

// References made inside a parameter list resolve against what is bound so
// far; the rest wait for the end of the pass, which sees the body's names.
void Walker::resolve_parameter_references() {
  if (counting_ || pending_.size() <= mark_) return;
  std::vector<Pending> taken(pending_.begin() + mark_, pending_.end());
  pending_.resize(mark_);
  for (const Pending& p : taken)
    if (!resolve_one(p)) pending_.push_back(p);
}

void Walker::resolve_all() {
  std::vector<Pending> list = std::move(pending_);
  pending_.clear();
  for (const Pending& p : list)
    if (!resolve_one(p)) scoping.add_root_unresolved(p.name, p.reference);
}

void Walker::final_checks(Program&) {}

// ---- statements ----

void Walker::statements(const List<Statement>& list) {
  for (const Statement& s : list) statement(s);
}

void Walker::directives(List<Directive>& list, const FormalParameters* params) {
  for (Directive& d : list) {
    enter(AstKind::Directive, &d, &d.node_id);
    enter(AstKind::StringLiteral, &d.expression, &d.expression.node_id);
    if (checking()) check_string_literal(&d.expression);
    leave();
    if (checking()) check_directive(d, params);
    leave();
  }
}

void Walker::block(BlockStatement* b) {
  enter(AstKind::BlockStatement, b, &b->node_id);
  ScopeId parent = current_scope_;
  enter_scope(0, &b->scope_id);
  // A catch body takes over the catch parameter's bindings.
  if (!counting_ && (scoping.scope_flags(parent) & scope_flags::CatchClause)) {
    std::vector<std::pair<std::string, SymbolId>> moved(scoping.bindings(parent).begin(),
                                                        scoping.bindings(parent).end());
    for (auto& [name, sym] : moved) {
      scoping.unbind_name(parent, name);
      scoping.bind_name(current_scope_, name, sym);
      scoping.set_symbol_scope(sym, current_scope_);
    }
  }
  statements(b->body);
  leave_scope();
  leave();
}

void Walker::variable_declaration(VariableDeclaration* v) {
  enter(AstKind::VariableDeclaration, v, &v->node_id);
  for (VariableDeclarator& d : v->declarations) {
    if (interrupted_) break;
    enter(AstKind::VariableDeclarator, &d, &d.node_id);
    uint32_t ambient = v->declare ? symbol_flags::Ambient : 0;
    if (d.kind == VariableDeclarationKind::Var) {
      declare_var(d.id, symbol_flags::FunctionScopedVariable | ambient);
    } else {
      uint32_t includes = symbol_flags::BlockScopedVariable | ambient;
      if (d.kind != VariableDeclarationKind::Let) includes |= symbol_flags::ConstVariable;
      declare_names(d.id, includes, masks::LetExcludes);
    }
    pattern(d.id);
    expression(d.init);
    // A var after a function of the same name in a block or at module level.
    if (checking() && d.kind == VariableDeclarationKind::Var && javascript()) {
      uint16_t f = scoping.scope_flags(current_scope_);
      if (!(f & (scope_flags::Top | scope_flags::Function)) || ((f & scope_flags::Top) && module())) {
        std::vector<BindingIdentifier*> ids;
        pattern_names(d.id, ids);
        for (BindingIdentifier* id : ids) {
          const auto& list = scoping.symbol_redeclarations(id->symbol_id);
          if (list.size() >= 2 && (list[list.size() - 2].flags & symbol_flags::Function))
            error(diagnostics::redeclaration(id->name.view(), list[list.size() - 2].span, id->span));
        }
      }
    }
    leave();
  }
  if (checking()) check_using(v);
  leave();
}

void Walker::for_left(ForStatementLeft left) {
  if (left.tag == static_cast<uint8_t>(ForLeftTag::VariableDeclaration))
    variable_declaration(left.as<VariableDeclaration>());
  else
    target(AssignmentTarget{static_cast<TargetTag>(left.tag), left.node}, reference_flags::Write);
}

// A function declaration as the body of a loop or `with` is never allowed.
void Walker::loop_body(Statement body) {
  if (checking() && body.tag == StatementTag::FunctionDeclaration) {
    Span span = body.as<Function>()->span;
    error(strict() ? diagnostics::invalid_function_declaration(span)
                   : diagnostics::invalid_function_declaration_sloppy(span));
  }
  statement(body);
}

template <class Loop>
void Walker::for_each(AstKind kind, Loop* f) {
  enter(kind, f, &f->node_id);
  enter_scope(0, &f->scope_id);
  for_left(f->left);
  expression(f->right);
  loop_body(f->body);
  leave_scope();
  if (checking()) check_for_left(f->left, kind == AstKind::ForOfStatement);
  leave();
}

void Walker::label_identifier(LabelIdentifier* l) {
  enter(AstKind::LabelIdentifier, l, &l->node_id);
  if (checking()) check_reserved(l->name.view(), l->span, std::nullopt);
  leave();
}

void Walker::jump(AstKind kind, const void* node, uint32_t* cell, Span span, LabelIdentifier* label, bool has_label) {
  enter(kind, node, cell);
  if (has_label) {
    if (!counting_)
      for (auto it = labels_.rbegin(); it != labels_.rend(); ++it)
        if (it->name == label->name.view()) {
          it->used = true;
          break;
        }
    label_identifier(label);
  }
  if (checking()) check_jump(span, has_label ? label : nullptr, kind == AstKind::ContinueStatement);
  leave();
}

void Walker::labeled(LabeledStatement* l) {
  enter(AstKind::LabeledStatement, l, &l->node_id);
  if (!counting_) labels_.push_back({l->label.name.view(), current_node_, false});
  label_identifier(&l->label);
  if (l->body.tag == StatementTag::FunctionDeclaration)
    function(l->body.as<Function>(), false);
  else
    statement(l->body);
  if (!counting_) {
    if (!labels_.back().used) unused_labels.push_back(labels_.back().node);
    labels_.pop_back();
    if (checking()) {
      check_duplicate_label(l);
      check_labeled_function(l);
    }
  }
  leave();
}

void Walker::switch_statement(SwitchStatement* sw) {
  enter(AstKind::SwitchStatement, sw, &sw->node_id);
  expression(sw->discriminant);
  enter_scope(0, &sw->scope_id);
  for (SwitchCase& c : sw->cases) {
    if (interrupted_) break;
    enter(AstKind::SwitchCase, &c, &c.node_id);
    expression(c.test);
    statements(c.consequent);
    leave();
  }
  leave_scope();
  if (checking()) {
    const SwitchCase* first_default = nullptr;
    for (const SwitchCase& c : sw->cases) {
      if (c.test.node != nullptr) continue;
      if (!first_default) {
        first_default = &c;
        continue;
      }
      error(diagnostics::duplicate_default_clause(first_default->span, c.span));
      break;
    }
  }
  leave();
}

void Walker::statement(Statement s) {
  if (interrupted_) return;
  switch (s.tag) {
    case StatementTag::BlockStatement: block(s.as<BlockStatement>()); break;
    case StatementTag::BreakStatement: {
      auto* b = s.as<BreakStatement>();
      jump(AstKind::BreakStatement, b, &b->node_id, b->span, &b->label, b->has_label);
      break;
    }
    case StatementTag::ContinueStatement: {
      auto* c = s.as<ContinueStatement>();
      jump(AstKind::ContinueStatement, c, &c->node_id, c->span, &c->label, c->has_label);
      break;
    }
    case StatementTag::DebuggerStatement: {
      auto* d = s.as<DebuggerStatement>();
      leaf(AstKind::DebuggerStatement, d, &d->node_id);
      break;
    }
    case StatementTag::EmptyStatement: {
      auto* d = s.as<EmptyStatement>();
      leaf(AstKind::EmptyStatement, d, &d->node_id);
      break;
    }
    case StatementTag::DoWhileStatement: {
      auto* d = s.as<DoWhileStatement>();
      enter(AstKind::DoWhileStatement, d, &d->node_id);
      loop_body(d->body);
      expression(d->test);
      leave();
      break;
    }
    case StatementTag::WhileStatement: {
      auto* w = s.as<WhileStatement>();
      enter(AstKind::WhileStatement, w, &w->node_id);
      expression(w->test);
      loop_body(w->body);
      leave();
      break;
    }
    case StatementTag::ExpressionStatement: {
      auto* e = s.as<ExpressionStatement>();
      enter(AstKind::ExpressionStatement, e, &e->node_id);
      expression(e->expression);
      leave();
      break;
    }
    case StatementTag::ForInStatement: for_each(AstKind::ForInStatement, s.as<ForInStatement>()); break;
    case StatementTag::ForOfStatement: {
      auto* f = s.as<ForOfStatement>();
      for_each(AstKind::ForOfStatement, f);
      if (checking() && f->is_await) check_for_await(f);
      break;
    }
    case StatementTag::ForStatement: {
      auto* f = s.as<ForStatement>();
      enter(AstKind::ForStatement, f, &f->node_id);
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
      enter(AstKind::IfStatement, i, &i->node_id);
      expression(i->test);
      if_branch(i->consequent);
      if_branch(i->alternate);
      leave();
      break;
    }
    case StatementTag::LabeledStatement: labeled(s.as<LabeledStatement>()); break;
    case StatementTag::ReturnStatement: {
      auto* r = s.as<ReturnStatement>();
      enter(AstKind::ReturnStatement, r, &r->node_id);
      expression(r->argument);
      leave();
      break;
    }
    case StatementTag::SwitchStatement: switch_statement(s.as<SwitchStatement>()); break;
    case StatementTag::ThrowStatement: {
      auto* t = s.as<ThrowStatement>();
      enter(AstKind::ThrowStatement, t, &t->node_id);
      expression(t->argument);
      leave();
      break;
    }
    case StatementTag::TryStatement: try_statement(s.as<TryStatement>()); break;
    case StatementTag::WithStatement: {
      auto* w = s.as<WithStatement>();
      enter(AstKind::WithStatement, w, &w->node_id);
      expression(w->object);
      enter_scope(scope_flags::With, &w->scope_id);
      loop_body(w->body);
      leave_scope();
      if (checking() && (strict() || !javascript()))
        error(diagnostics::with_statement({w->span.start, w->span.start + 4}));
      leave();
      break;
    }
    case StatementTag::VariableDeclaration: variable_declaration(s.as<VariableDeclaration>()); break;
    case StatementTag::FunctionDeclaration: function(s.as<Function>(), false); break;
    default: break;  // class and module statements are not built by the parser yet
  }
}

void Walker::if_branch(Statement s) {
  if (s.tag != StatementTag::FunctionDeclaration) {
    statement(s);
    return;
  }
  if (checking() && strict()) error(diagnostics::invalid_function_declaration(s.as<Function>()->span));
  function(s.as<Function>(), true);
}

void Walker::try_statement(TryStatement* t) {
  enter(AstKind::TryStatement, t, &t->node_id);
  block(t->block);
  if (CatchClause* c = t->handler; c && !interrupted_) {
    enter(AstKind::CatchClause, c, &c->node_id);
    enter_scope(scope_flags::CatchClause, &c->scope_id);
    if (c->has_param) {
      uint32_t saved_mark = mark_;
      mark_ = static_cast<uint32_t>(pending_.size());
      enter(AstKind::CatchParameter, &c->param, &c->param.node_id);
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
      pattern(c->param.pattern);
      leave();
      resolve_parameter_references();
      mark_ = saved_mark;
    }
    block(c->body);
    leave_scope();
    leave();
  }
  if (t->finalizer && !interrupted_) block(t->finalizer);
  leave();
}

// ---- functions ----

void Walker::params(FormalParameters* p) {
  enter(AstKind::FormalParameters, p, &p->node_id);
  bool unique = p->kind == FormalParameterKind::UniqueFormalParameters ||
                p->kind == FormalParameterKind::ArrowFormalParameters || strict() || !simple_parameters(p);
  uint32_t excludes = unique ? masks::ParamUniqueExcludes : masks::ParamExcludes;
  for (FormalParameter& f : p->items) {
    if (interrupted_) break;
    enter(AstKind::FormalParameter, &f, &f.node_id);
    declare_names(f.pattern, symbol_flags::FunctionScopedVariable, excludes);
    pattern(f.pattern);
    if (f.initializer) expression(*f.initializer);
    leave();
  }
  if (p->rest && !interrupted_) {
    enter(AstKind::FormalParameterRest, p->rest, &p->rest->node_id);
    declare_names(p->rest->rest.argument, symbol_flags::FunctionScopedVariable, excludes);
    enter(AstKind::BindingRestElement, &p->rest->rest, &p->rest->rest.node_id);
    pattern(p->rest->rest.argument);
    leave();
    leave();
  }
  if (checking()) check_parameters(p);
  leave();
}

void Walker::body(FunctionBody* b, const FormalParameters* params) {
  enter(AstKind::FunctionBody, b, &b->node_id);
  directives(b->directives, params);
  statements(b->statements);
  leave();
}

// A declaration binds its name in the enclosing scope before its own scope
// opens; an expression binds it inside its own scope.
void Walker::function(Function* f, bool if_child, uint16_t extra_flags) {
  if (interrupted_) return;
  enter(AstKind::Function, f, &f->node_id);
  NodeId saved_function = function_node_;
  if (!counting_) function_node_ = current_node_;
  bool declaration = f->type == FunctionType::FunctionDeclaration || f->type == FunctionType::TSDeclareFunction;
  bool sloppy_if = if_child && !strict();
  if (f->has_id && declaration) bind_function_name(f, sloppy_if ? 0 : masks::FunctionExcludes);
  uint16_t flags = scope_flags::Function | extra_flags;
  if (f->body && has_use_strict_in_directives(f->body->directives)) flags |= scope_flags::StrictMode;
  enter_scope(flags, &f->scope_id);
  if (f->has_id) {
    if (counting_) {
      ++stats.symbols;
    } else if (!declaration) {
      f->id.symbol_id =
          declare_in_scope(f->id.span, f->id.name.view(), current_scope_, symbol_flags::Function, masks::FunctionExcludes);
    }
    binding_identifier(&f->id);
  }
  uint32_t saved_mark = mark_;
  mark_ = static_cast<uint32_t>(pending_.size());
  params(f->params);
  if (!f->params->items.empty() || f->params->rest || f->return_type) resolve_parameter_references();
  mark_ = saved_mark;
  if (f->body && !interrupted_) body(f->body, f->params);
  leave_scope();
  if (checking() && javascript() && f->has_id && f->type == FunctionType::FunctionDeclaration && !sloppy_if)
    check_function_redeclaration(f);
  function_node_ = saved_function;
  leave();
}

void Walker::bind_function_name(Function* f, uint32_t excludes) {
  if (counting_) return;
  std::string_view name = f->id.name.view();
  uint32_t includes = symbol_flags::Function | (f->declare ? symbol_flags::Ambient : 0);
  if (!javascript()) excludes = 0x1C03;
  SymbolId s = declare_in_scope(f->id.span, name, current_scope_, includes, excludes);
  f->id.symbol_id = s;
  // Sloppy-mode block functions are also visible in the enclosing function.
  if (javascript() && !f->async && !f->generator && !(scoping.scope_flags(current_scope_) & 0x0037)) {
    ScopeId v = current_scope_;
    while (!(scoping.scope_flags(v) & scope_flags::VarScope)) v = *scoping.scope_parent(v);
    if (!scoping.scope_binds(v, name)) {
      scoping.transfer_binding(current_scope_, v, name);
      scoping.set_symbol_scope(s, v);
      hoisting_[current_scope_].insert_or_assign(std::string(name), s);
    }
  }
}

void Walker::check_function_redeclaration(Function* f) {
  const auto& list = scoping.symbol_redeclarations(f->id.symbol_id);
  if (list.size() < 2) return;
  const Redeclaration& prev = list[list.size() - 2];
  uint16_t scope = scoping.scope_flags(current_scope_);
  if (prev.flags & symbol_flags::BlockScopedVariable) return;
  bool var_like = prev.flags & (symbol_flags::FunctionScopedVariable | symbol_flags::Function);
  if (var_like && (scope & (scope_flags::Function | scope_flags::ClassStaticBlock))) return;
  if (var_like && (scope & scope_flags::Top) && !module()) return;
  if (!(scope & scope_flags::StrictMode) && !f->async && !f->generator) {
    const NodeRecord& p = nodes.records[prev.declaration];
    if (p.kind == AstKind::Function) {
      auto* pf = static_cast<const Function*>(p.node);
      if (!pf->async && !pf->generator) return;
    }
  }
  error(diagnostics::redeclaration(f->id.name.view(), prev.span, f->id.span));
}

void Walker::arrow(ArrowFunctionExpression* a) {
  enter(AstKind::ArrowFunctionExpression, a, &a->node_id);
  uint16_t flags = scope_flags::Function | scope_flags::Arrow;
  if (has_use_strict_in_directives(a->body->directives)) flags |= scope_flags::StrictMode;
  enter_scope(flags, &a->scope_id);
  uint32_t saved_mark = mark_;
  mark_ = static_cast<uint32_t>(pending_.size());
  params(a->params);
  if (!a->params->items.empty() || a->params->rest || a->return_type) resolve_parameter_references();
  mark_ = saved_mark;
  if (!interrupted_) body(a->body, a->params);
  leave_scope();
  leave();
}

// ---- patterns and targets ----

void Walker::binding_identifier(BindingIdentifier* id) {
  enter(AstKind::BindingIdentifier, id, &id->node_id);
  if (checking()) check_binding_identifier(id);
  leave();
}

void Walker::property_key(PropertyName key) {
  if (key.tag == static_cast<uint8_t>(PropertyNameTag::StaticIdentifier)) {
    auto* n = key.as<IdentifierName>();
    leaf(AstKind::IdentifierName, n, &n->node_id);
  } else if (key.tag == static_cast<uint8_t>(PropertyNameTag::PrivateIdentifier)) {
    auto* n = key.as<PrivateIdentifier>();
    leaf(AstKind::PrivateIdentifier, n, &n->node_id);
  } else {
    expression(Expression{static_cast<ExpressionTag>(key.tag), key.node});
  }
}

void Walker::pattern(BindingPattern p) {
  if (interrupted_) return;
  switch (p.tag) {
    case BindingTag::Identifier: {
      if (counting_) ++stats.symbols;
      binding_identifier(p.as<BindingIdentifier>());
      break;
    }
    case BindingTag::Object: {
      auto* o = p.as<ObjectPattern>();
      enter(AstKind::ObjectPattern, o, &o->node_id);
      for (BindingProperty& prop : o->properties) {
        enter(AstKind::BindingProperty, &prop, &prop.node_id);
        property_key(prop.key);
        pattern(prop.value);
        leave();
      }
      if (o->rest) {
        enter(AstKind::BindingRestElement, o->rest, &o->rest->node_id);
        pattern(o->rest->argument);
        leave();
      }
      leave();
      break;
    }
    case BindingTag::Array: {
      auto* a = p.as<ArrayPattern>();
      enter(AstKind::ArrayPattern, a, &a->node_id);
      for (BindingPattern& el : a->elements) pattern(el);
      if (a->rest) {
        enter(AstKind::BindingRestElement, a->rest, &a->rest->node_id);
        pattern(a->rest->argument);
        leave();
      }
      leave();
      break;
    }
    case BindingTag::Assignment: {
      auto* a = p.as<AssignmentPattern>();
      enter(AstKind::AssignmentPattern, a, &a->node_id);
      pattern(a->left);
      expression(a->right);
      leave();
      break;
    }
    case BindingTag::Absent: break;
  }
}

void Walker::target(AssignmentTarget t, uint8_t flags) {
  if (interrupted_) return;
  switch (t.tag) {
    case TargetTag::Identifier:
      reference(t.as<IdentifierReference>(), flags);
      if (checking()) check_assigned_name(t.as<IdentifierReference>());
      break;
    case TargetTag::ComputedMemberExpression:
    case TargetTag::StaticMemberExpression:
    case TargetTag::PrivateFieldExpression:
      // The object of a member target is only read.
      expression(Expression{static_cast<ExpressionTag>(t.tag), t.node});
      break;
    case TargetTag::ArrayAssignmentTarget: {
      auto* a = t.as<ArrayAssignmentTarget>();
      enter(AstKind::ArrayAssignmentTarget, a, &a->node_id);
      for (AssignmentTarget& el : a->elements)
        if (el.tag != TargetTag::Hole) target(el, reference_flags::Write);
      if (a->rest) {
        enter(AstKind::AssignmentTargetRest, a->rest, &a->rest->node_id);
        target(a->rest->target, reference_flags::Write);
        leave();
      }
      leave();
      break;
    }
    case TargetTag::ObjectAssignmentTarget: {
      auto* o = t.as<ObjectAssignmentTarget>();
      enter(AstKind::ObjectAssignmentTarget, o, &o->node_id);
      for (AssignmentTargetProperty& p : o->properties) {
        if (p.tag == PropertyTargetTag::Identifier) {
          auto* pi = p.as<AssignmentTargetPropertyIdentifier>();
          enter(AstKind::AssignmentTargetPropertyIdentifier, pi, &pi->node_id);
          reference(&pi->binding, reference_flags::Write);
          if (checking()) check_assigned_name(&pi->binding);
          expression(pi->init);
          leave();
        } else {
          auto* pp = p.as<AssignmentTargetPropertyProperty>();
          enter(AstKind::AssignmentTargetPropertyProperty, pp, &pp->node_id);
          property_key(pp->name);
          target(pp->binding, reference_flags::Write);
          leave();
        }
      }
      if (o->rest) {
        enter(AstKind::AssignmentTargetRest, o->rest, &o->rest->node_id);
        target(o->rest->target, reference_flags::Write);
        leave();
      }
      leave();
      break;
    }
    case TargetTag::WithDefault: {
      auto* d = t.as<AssignmentTargetWithDefault>();
      enter(AstKind::AssignmentTargetWithDefault, d, &d->node_id);
      target(d->binding, reference_flags::Write);
      expression(d->init);
      leave();
      break;
    }
    default: break;  // TypeScript wrappers come with the TypeScript syntax
  }
}

// ---- expressions ----

void Walker::spread(SpreadElement* sp) {
  enter(AstKind::SpreadElement, sp, &sp->node_id);
  expression(sp->argument);
  leave();
}

void Walker::arguments(const List<Argument>& args) {
  for (const Argument& a : args) {
    if (a.tag == static_cast<uint8_t>(ArgumentTag::Spread))
      spread(a.as<SpreadElement>());
    else
      expression(Expression{static_cast<ExpressionTag>(a.tag), a.node});
  }
}

void Walker::template_literal(TemplateLiteral* t) {
  enter(AstKind::TemplateLiteral, t, &t->node_id);
  for (TemplateElement& q : t->quasis) leaf(AstKind::TemplateElement, &q, &q.node_id);
  for (const Expression& e : t->expressions) expression(e);
  leave();
}

void Walker::chain_element(ChainElement el) {
  switch (el.tag) {
    case ChainElementTag::CallExpression: expression({ExpressionTag::CallExpression, el.node}); break;
    case ChainElementTag::ComputedMemberExpression: expression({ExpressionTag::ComputedMemberExpression, el.node}); break;
    case ChainElementTag::StaticMemberExpression: expression({ExpressionTag::StaticMemberExpression, el.node}); break;
    case ChainElementTag::PrivateFieldExpression: expression({ExpressionTag::PrivateFieldExpression, el.node}); break;
    default: break;
  }
}

void Walker::object_expression(ObjectExpression* o) {
  enter(AstKind::ObjectExpression, o, &o->node_id);
  for (ObjectPropertyKind& p : o->properties) {
    if (interrupted_) break;
    if (p.tag == ObjectPropertyTag::Spread) {
      spread(p.as<SpreadElement>());
      continue;
    }
    auto* op = p.as<ObjectProperty>();
    enter(AstKind::ObjectProperty, op, &op->node_id);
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
  if (checking()) check_object_expression(o);
  leave();
}

void Walker::call(CallExpression* c) {
  enter(AstKind::CallExpression, c, &c->node_id);
  // `eval(...)` called by its plain name (parentheses allowed) is a direct
  // eval; `(0, eval)(...)`, `x.eval(...)` and `eval?.(...)` are not.
  if (!counting_ && !c->optional) {
    Expression callee = c->callee;
    while (callee.tag == ExpressionTag::ParenthesizedExpression)
      callee = callee.as<ParenthesizedExpression>()->expression;
    if (callee.tag == ExpressionTag::IdentifierReference && callee.as<IdentifierReference>()->name.view() == "eval")
      scoping.add_scope_flags(current_scope_, scope_flags::DirectEval);
  }
  expression(c->callee);
  arguments(c->arguments);
  leave();
}

void Walker::expression(Expression e) {
  if (interrupted_ || e.node == nullptr) return;
  switch (e.tag) {
    case ExpressionTag::BooleanLiteral: simple<BooleanLiteral>(AstKind::BooleanLiteral, e); break;
    case ExpressionTag::NullLiteral: simple<NullLiteral>(AstKind::NullLiteral, e); break;
    case ExpressionTag::NumericLiteral: {
      auto* n = e.as<NumericLiteral>();
      enter(AstKind::NumericLiteral, n, &n->node_id);
      if (checking()) check_number(n);
      leave();
      break;
    }
    case ExpressionTag::BigIntLiteral: simple<BigIntLiteral>(AstKind::BigIntLiteral, e); break;
    case ExpressionTag::RegExpLiteral: simple<RegExpLiteral>(AstKind::RegExpLiteral, e); break;
    case ExpressionTag::StringLiteral: {
      auto* s = e.as<StringLiteral>();
      enter(AstKind::StringLiteral, s, &s->node_id);
      if (checking()) check_string_literal(s);
      leave();
      break;
    }
    case ExpressionTag::ThisExpression: simple<ThisExpression>(AstKind::ThisExpression, e); break;
    case ExpressionTag::Super: {
      auto* s = e.as<Super>();
      enter(AstKind::Super, s, &s->node_id);
      if (checking()) check_super(s);
      leave();
      break;
    }
    case ExpressionTag::TemplateLiteral: template_literal(e.as<TemplateLiteral>()); break;
    case ExpressionTag::IdentifierReference: reference(e.as<IdentifierReference>(), reference_flags::Read); break;
    case ExpressionTag::MetaProperty: {
      auto* m = e.as<MetaProperty>();
      enter(AstKind::MetaProperty, m, &m->node_id);
      leaf(AstKind::IdentifierName, &m->meta, &m->meta.node_id);
      leaf(AstKind::IdentifierName, &m->property, &m->property.node_id);
      if (checking()) check_meta_property(m);
      leave();
      break;
    }
    case ExpressionTag::ArrayExpression: {
      auto* a = e.as<ArrayExpression>();
      enter(AstKind::ArrayExpression, a, &a->node_id);
      for (ArrayExpressionElement& el : a->elements) {
        if (el.tag == static_cast<uint8_t>(ArrayElementTag::Elision))
          leaf(AstKind::Elision, &el.elision, nullptr);
        else if (el.tag == static_cast<uint8_t>(ArrayElementTag::Spread))
          spread(el.as<SpreadElement>());
        else
          expression(Expression{static_cast<ExpressionTag>(el.tag), el.node});
      }
      leave();
      break;
    }
    case ExpressionTag::ObjectExpression: object_expression(e.as<ObjectExpression>()); break;
    case ExpressionTag::ArrowFunctionExpression: arrow(e.as<ArrowFunctionExpression>()); break;
    case ExpressionTag::AssignmentExpression: {
      auto* a = e.as<AssignmentExpression>();
      enter(AstKind::AssignmentExpression, a, &a->node_id);
      uint8_t flags = a->op == AssignmentOperator::Assign ? reference_flags::Write
                                                           : reference_flags::Read | reference_flags::Write;
      target(a->left, flags);
      expression(a->right);
      if (checking()) check_assignment(a);
      leave();
      break;
    }
    case ExpressionTag::AwaitExpression: {
      auto* a = e.as<AwaitExpression>();
      enter(AstKind::AwaitExpression, a, &a->node_id);
      expression(a->argument);
      if (checking()) check_await_or_yield(a->span, true);
      leave();
      break;
    }
    case ExpressionTag::BinaryExpression: {
      auto* b = e.as<BinaryExpression>();
      enter(AstKind::BinaryExpression, b, &b->node_id);
      expression(b->left);
      expression(b->right);
      leave();
      break;
    }
    case ExpressionTag::LogicalExpression: {
      auto* b = e.as<LogicalExpression>();
      enter(AstKind::LogicalExpression, b, &b->node_id);
      expression(b->left);
      expression(b->right);
      leave();
      break;
    }
    case ExpressionTag::CallExpression: call(e.as<CallExpression>()); break;
    case ExpressionTag::NewExpression: {
      auto* c = e.as<NewExpression>();
      enter(AstKind::NewExpression, c, &c->node_id);
      expression(c->callee);
      arguments(c->arguments);
      leave();
      break;
    }
    case ExpressionTag::ChainExpression: {
      auto* c = e.as<ChainExpression>();
      enter(AstKind::ChainExpression, c, &c->node_id);
      chain_element(c->expression);
      leave();
      break;
    }
    case ExpressionTag::ConditionalExpression: {
      auto* c = e.as<ConditionalExpression>();
      enter(AstKind::ConditionalExpression, c, &c->node_id);
      expression(c->test);
      expression(c->consequent);
      expression(c->alternate);
      leave();
      break;
    }
    case ExpressionTag::FunctionExpression: function(e.as<Function>(), false); break;
    case ExpressionTag::ImportExpression: {
      auto* i = e.as<ImportExpression>();
      enter(AstKind::ImportExpression, i, &i->node_id);
      expression(i->source);
      expression(i->options);
      leave();
      break;
    }
    case ExpressionTag::ParenthesizedExpression: {
      auto* p = e.as<ParenthesizedExpression>();
      enter(AstKind::ParenthesizedExpression, p, &p->node_id);
      expression(p->expression);
      leave();
      break;
    }
    case ExpressionTag::SequenceExpression: {
      auto* s = e.as<SequenceExpression>();
      enter(AstKind::SequenceExpression, s, &s->node_id);
      for (const Expression& x : s->expressions) expression(x);
      leave();
      break;
    }
    case ExpressionTag::TaggedTemplateExpression: {
      auto* t = e.as<TaggedTemplateExpression>();
      enter(AstKind::TaggedTemplateExpression, t, &t->node_id);
      expression(t->tag);
      template_literal(&t->quasi);
      leave();
      break;
    }
    case ExpressionTag::UnaryExpression: {
      auto* u = e.as<UnaryExpression>();
      enter(AstKind::UnaryExpression, u, &u->node_id);
      expression(u->argument);
      if (checking() && u->op == UnaryOperator::Delete) check_delete(u);
      leave();
      break;
    }
    case ExpressionTag::UpdateExpression: {
      auto* u = e.as<UpdateExpression>();
      enter(AstKind::UpdateExpression, u, &u->node_id);
      target(u->argument, reference_flags::Read | reference_flags::Write);
      leave();
      break;
    }
    case ExpressionTag::YieldExpression: {
      auto* y = e.as<YieldExpression>();
      enter(AstKind::YieldExpression, y, &y->node_id);
      if (!counting_ && nodes.records[function_node_].kind == AstKind::Function)
        nodes.flags[function_node_] |= node_flags::HasYield;
      expression(y->argument);
      if (checking()) check_await_or_yield(y->span, false);
      leave();
      break;
    }
    case ExpressionTag::PrivateInExpression: {
      auto* p = e.as<PrivateInExpression>();
      enter(AstKind::PrivateInExpression, p, &p->node_id);
      leaf(AstKind::PrivateIdentifier, &p->left, &p->left.node_id);
      expression(p->right);
      leave();
      break;
    }
    case ExpressionTag::ComputedMemberExpression: {
      auto* m = e.as<ComputedMemberExpression>();
      enter(AstKind::ComputedMemberExpression, m, &m->node_id);
      expression(m->object);
      expression(m->expression);
      leave();
      break;
    }
    case ExpressionTag::StaticMemberExpression: {
      auto* m = e.as<StaticMemberExpression>();
      enter(AstKind::StaticMemberExpression, m, &m->node_id);
      expression(m->object);
      leaf(AstKind::IdentifierName, &m->property, &m->property.node_id);
      leave();
      break;
    }
    case ExpressionTag::PrivateFieldExpression: {
      auto* m = e.as<PrivateFieldExpression>();
      enter(AstKind::PrivateFieldExpression, m, &m->node_id);
      expression(m->object);
      leaf(AstKind::PrivateIdentifier, &m->field, &m->field.node_id);
      if (checking() && m->object.tag == ExpressionTag::Super) error(diagnostics::super_private(m->span));
      leave();
      break;
    }
    case ExpressionTag::V8IntrinsicExpression: {
      auto* v = e.as<V8IntrinsicExpression>();
      enter(AstKind::V8IntrinsicExpression, v, &v->node_id);
      leaf(AstKind::IdentifierName, &v->name, &v->name.node_id);
      arguments(v->arguments);
      leave();
      break;
    }
    default: break;  // classes, JSX and TypeScript expressions are not built by the parser yet
  }
}

}  // namespace korva::js_semantic
