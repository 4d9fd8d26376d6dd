#include "korva/js_ast/dump.h"

#include <cstdio>

namespace korva::js_ast {
namespace {

class Dumper {
 public:
  std::string out;

  void open(std::string_view name) {
    if (!out.empty() && out.back() != '(') out += ' ';
    out += '(';
    out += name;
  }
  void close() { out += ')'; }
  void word(std::string_view w) {
    out += ' ';
    out += w;
  }
  void leaf(std::string_view name, std::string_view text) {
    open(name);
    word(text);
    close();
  }
  void none() { word("_"); }

  void statements(const List<Statement>& list) {
    for (const Statement& s : list) statement(s);
  }

  void statement(Statement s) {
    switch (s.tag) {
      case StatementTag::BlockStatement: open("Block"); statements(s.as<BlockStatement>()->body); close(); break;
      case StatementTag::BreakStatement: {
        auto* b = s.as<BreakStatement>();
        open("Break");
        if (b->has_label) word(b->label.name.view());
        close();
        break;
      }
      case StatementTag::ContinueStatement: {
        auto* b = s.as<ContinueStatement>();
        open("Continue");
        if (b->has_label) word(b->label.name.view());
        close();
        break;
      }
      case StatementTag::DebuggerStatement: open("Debugger"); close(); break;
      case StatementTag::DoWhileStatement: {
        auto* d = s.as<DoWhileStatement>();
        open("DoWhile"); statement(d->body); expression(d->test); close();
        break;
      }
      case StatementTag::EmptyStatement: open("Empty"); close(); break;
      case StatementTag::ExpressionStatement: open("Expr"); expression(s.as<ExpressionStatement>()->expression); close(); break;
      case StatementTag::ForInStatement: {
        auto* f = s.as<ForInStatement>();
        open("ForIn"); for_left(f->left); expression(f->right); statement(f->body); close();
        break;
      }
      case StatementTag::ForOfStatement: {
        auto* f = s.as<ForOfStatement>();
        open(f->is_await ? "ForAwaitOf" : "ForOf"); for_left(f->left); expression(f->right); statement(f->body); close();
        break;
      }
      case StatementTag::ForStatement: {
        auto* f = s.as<ForStatement>();
        open("For");
        if (f->init.tag == static_cast<uint8_t>(ForInitTag::Absent)) none();
        else if (f->init.tag == static_cast<uint8_t>(ForInitTag::VariableDeclaration)) variable_declaration(f->init.as<VariableDeclaration>());
        else expression({static_cast<ExpressionTag>(f->init.tag), f->init.node});
        expression(f->test); expression(f->update); statement(f->body); close();
        break;
      }
      case StatementTag::IfStatement: {
        auto* i = s.as<IfStatement>();
        open("If"); expression(i->test); statement(i->consequent);
        if (i->alternate.tag != StatementTag::Absent) statement(i->alternate);
        close();
        break;
      }
      case StatementTag::LabeledStatement: {
        auto* l = s.as<LabeledStatement>();
        open("Labeled"); word(l->label.name.view()); statement(l->body); close();
        break;
      }
      case StatementTag::ReturnStatement: open("Return"); expression(s.as<ReturnStatement>()->argument); close(); break;
      case StatementTag::SwitchStatement: {
        auto* sw = s.as<SwitchStatement>();
        open("Switch"); expression(sw->discriminant);
        for (const SwitchCase& c : sw->cases) {
          open(c.test.tag == ExpressionTag::Absent ? "Default" : "Case");
          if (c.test.tag != ExpressionTag::Absent) expression(c.test);
          statements(c.consequent);
          close();
        }
        close();
        break;
      }
      case StatementTag::ThrowStatement: open("Throw"); expression(s.as<ThrowStatement>()->argument); close(); break;
      case StatementTag::TryStatement: {
        auto* t = s.as<TryStatement>();
        open("Try"); open("Block"); statements(t->block->body); close();
        if (t->handler) {
          open("Catch");
          if (t->handler->has_param) binding(t->handler->param.pattern);
          open("Block"); statements(t->handler->body->body); close();
          close();
        }
        if (t->finalizer) { open("Finally"); statements(t->finalizer->body); close(); }
        close();
        break;
      }
      case StatementTag::WhileStatement: {
        auto* w = s.as<WhileStatement>();
        open("While"); expression(w->test); statement(w->body); close();
        break;
      }
      case StatementTag::WithStatement: {
        auto* w = s.as<WithStatement>();
        open("With"); expression(w->object); statement(w->body); close();
        break;
      }
      case StatementTag::VariableDeclaration: variable_declaration(s.as<VariableDeclaration>()); break;
      case StatementTag::FunctionDeclaration: function("FunctionDeclaration", s.as<Function>()); break;
      default: open("Statement"); word(std::to_string(static_cast<int>(s.tag))); close(); break;
    }
  }

  void for_left(ForStatementLeft left) {
    if (left.tag == static_cast<uint8_t>(ForLeftTag::VariableDeclaration)) variable_declaration(left.as<VariableDeclaration>());
    else target({static_cast<TargetTag>(left.tag), left.node});
  }

  void variable_declaration(const VariableDeclaration* d) {
    open(to_str(d->kind) == "await using" ? "AwaitUsing" : to_str(d->kind));
    for (const VariableDeclarator& v : d->declarations) {
      open("Declarator");
      binding(v.id);
      if (v.init.tag != ExpressionTag::Absent) expression(v.init);
      close();
    }
    close();
  }

  void function(std::string_view name, const Function* f) {
    open(name);
    if (f->async) word("async");
    if (f->generator) word("*");
    if (f->has_id) word(f->id.name.view());
    parameters(f->params);
    if (f->body) body(f->body);
    close();
  }

  void parameters(const FormalParameters* p) {
    open("Params");
    for (const FormalParameter& item : p->items) {
      if (item.initializer) {
        open("Default"); binding(item.pattern); expression(*item.initializer); close();
      } else {
        binding(item.pattern);
      }
    }
    if (p->rest) { open("Rest"); binding(p->rest->rest.argument); close(); }
    close();
  }

  void body(const FunctionBody* b) {
    open("Body");
    for (const Directive& d : b->directives) leaf("Directive", d.directive.view());
    statements(b->statements);
    close();
  }

  void binding(BindingPattern b) {
    switch (b.tag) {
      case BindingTag::Identifier: leaf("Binding", b.as<BindingIdentifier>()->name.view()); break;
      case BindingTag::Object: {
        auto* o = b.as<ObjectPattern>();
        open("ObjectPattern");
        for (const BindingProperty& p : o->properties) {
          open(p.shorthand ? "Shorthand" : "Property");
          if (!p.shorthand) property_name(p.key, p.computed);
          binding(p.value);
          close();
        }
        if (o->rest) { open("Rest"); binding(o->rest->argument); close(); }
        close();
        break;
      }
      case BindingTag::Array: {
        auto* a = b.as<ArrayPattern>();
        open("ArrayPattern");
        for (const BindingPattern& e : a->elements) {
          if (e.tag == BindingTag::Absent) none();
          else binding(e);
        }
        if (a->rest) { open("Rest"); binding(a->rest->argument); close(); }
        close();
        break;
      }
      case BindingTag::Assignment: {
        auto* a = b.as<AssignmentPattern>();
        open("AssignmentPattern"); binding(a->left); expression(a->right); close();
        break;
      }
      case BindingTag::Absent: none(); break;
    }
  }

  void target(AssignmentTarget t) {
    switch (t.tag) {
      case TargetTag::Identifier: leaf("Target", t.as<IdentifierReference>()->name.view()); break;
      case TargetTag::ComputedMemberExpression: expression({ExpressionTag::ComputedMemberExpression, t.node}); break;
      case TargetTag::StaticMemberExpression: expression({ExpressionTag::StaticMemberExpression, t.node}); break;
      case TargetTag::PrivateFieldExpression: expression({ExpressionTag::PrivateFieldExpression, t.node}); break;
      case TargetTag::ArrayAssignmentTarget: {
        auto* a = t.as<ArrayAssignmentTarget>();
        open("ArrayTarget");
        for (const AssignmentTarget& e : a->elements) {
          if (e.tag == TargetTag::Hole) none();
          else target(e);
        }
        if (a->rest) { open("Rest"); target(a->rest->target); close(); }
        close();
        break;
      }
      case TargetTag::ObjectAssignmentTarget: {
        auto* o = t.as<ObjectAssignmentTarget>();
        open("ObjectTarget");
        for (const AssignmentTargetProperty& p : o->properties) {
          if (p.tag == PropertyTargetTag::Identifier) {
            auto* pi = p.as<AssignmentTargetPropertyIdentifier>();
            open("Shorthand"); word(pi->binding.name.view());
            if (pi->init.tag != ExpressionTag::Absent) expression(pi->init);
            close();
          } else {
            auto* pp = p.as<AssignmentTargetPropertyProperty>();
            open("Property"); property_name(pp->name, pp->computed); target(pp->binding); close();
          }
        }
        if (o->rest) { open("Rest"); target(o->rest->target); close(); }
        close();
        break;
      }
      case TargetTag::WithDefault: {
        auto* d = t.as<AssignmentTargetWithDefault>();
        open("WithDefault"); target(d->binding); expression(d->init); close();
        break;
      }
      default: open("Target"); word(std::to_string(static_cast<int>(t.tag))); close(); break;
    }
  }

  void property_name(PropertyName key, bool computed) {
    if (key.tag == static_cast<uint8_t>(PropertyNameTag::StaticIdentifier)) {
      leaf("Key", key.as<IdentifierName>()->name.view());
    } else if (key.tag == static_cast<uint8_t>(PropertyNameTag::PrivateIdentifier)) {
      leaf("PrivateKey", key.as<PrivateIdentifier>()->name.view());
    } else {
      if (computed) open("Computed");
      expression({static_cast<ExpressionTag>(key.tag), key.node});
      if (computed) close();
    }
  }

  void arguments(const List<Argument>& args) {
    for (const Argument& a : args) {
      if (a.tag == static_cast<uint8_t>(ArgumentTag::Spread)) {
        open("Spread"); expression(a.as<SpreadElement>()->argument); close();
      } else {
        expression({static_cast<ExpressionTag>(a.tag), a.node});
      }
    }
  }

  void template_literal(const TemplateLiteral& t) {
    open("Template");
    for (uint32_t i = 0; i < t.quasis.size(); ++i) {
      const TemplateElement& q = t.quasis[i];
      open("Quasi");
      word("\"" + std::string(q.raw.view()) + "\"");
      if (!q.has_cooked) word("invalid");
      close();
      if (i < t.expressions.size()) expression(t.expressions[i]);
    }
    close();
  }

  void expression(Expression e) {
    switch (e.tag) {
      case ExpressionTag::Absent: none(); break;
      case ExpressionTag::BooleanLiteral: leaf("Boolean", e.as<BooleanLiteral>()->value ? "true" : "false"); break;
      case ExpressionTag::NullLiteral: open("Null"); close(); break;
      case ExpressionTag::NumericLiteral: {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", e.as<NumericLiteral>()->value);
        leaf("Number", buf);
        break;
      }
      case ExpressionTag::BigIntLiteral: leaf("BigInt", e.as<BigIntLiteral>()->value.view()); break;
      case ExpressionTag::RegExpLiteral: {
        auto* r = e.as<RegExpLiteral>();
        open("RegExp"); word(r->pattern.view()); word(r->flags.to_inline_string().view()); close();
        break;
      }
      case ExpressionTag::StringLiteral: leaf("String", "\"" + std::string(e.as<StringLiteral>()->value.view()) + "\""); break;
      case ExpressionTag::TemplateLiteral: template_literal(*e.as<TemplateLiteral>()); break;
      case ExpressionTag::IdentifierReference: leaf("Id", e.as<IdentifierReference>()->name.view()); break;
      case ExpressionTag::MetaProperty: {
        auto* m = e.as<MetaProperty>();
        leaf("Meta", std::string(m->meta.name.view()) + "." + std::string(m->property.name.view()));
        break;
      }
      case ExpressionTag::Super: open("Super"); close(); break;
      case ExpressionTag::ThisExpression: open("This"); close(); break;
      case ExpressionTag::ArrayExpression: {
        open("Array");
        for (const ArrayExpressionElement& el : e.as<ArrayExpression>()->elements) {
          if (el.tag == static_cast<uint8_t>(ArrayElementTag::Elision)) none();
          else if (el.tag == static_cast<uint8_t>(ArrayElementTag::Spread)) { open("Spread"); expression(el.as<SpreadElement>()->argument); close(); }
          else expression({static_cast<ExpressionTag>(el.tag), el.node});
        }
        close();
        break;
      }
      case ExpressionTag::ObjectExpression: {
        open("Object");
        for (const ObjectPropertyKind& p : e.as<ObjectExpression>()->properties) {
          if (p.tag == ObjectPropertyTag::Spread) { open("Spread"); expression(p.as<SpreadElement>()->argument); close(); continue; }
          auto* op = p.as<ObjectProperty>();
          open(op->kind == PropertyKind::Get ? "Get" : op->kind == PropertyKind::Set ? "Set" : op->method ? "Method" : op->shorthand ? "Shorthand" : "Property");
          property_name(op->key, op->computed);
          if (!op->shorthand) expression(op->value);
          close();
        }
        close();
        break;
      }
      case ExpressionTag::ArrowFunctionExpression: {
        auto* a = e.as<ArrowFunctionExpression>();
        open("Arrow");
        if (a->async) word("async");
        parameters(a->params);
        if (a->expression) expression(a->body->statements[0].as<ExpressionStatement>()->expression);
        else body(a->body);
        close();
        break;
      }
      case ExpressionTag::AssignmentExpression: {
        auto* a = e.as<AssignmentExpression>();
        open("Assign"); word(to_str(a->op)); target(a->left); expression(a->right); close();
        break;
      }
      case ExpressionTag::AwaitExpression: open("Await"); expression(e.as<AwaitExpression>()->argument); close(); break;
      case ExpressionTag::BinaryExpression: {
        auto* b = e.as<BinaryExpression>();
        open("Binary"); word(to_str(b->op)); expression(b->left); expression(b->right); close();
        break;
      }
      case ExpressionTag::LogicalExpression: {
        auto* b = e.as<LogicalExpression>();
        open("Logical"); word(to_str(b->op)); expression(b->left); expression(b->right); close();
        break;
      }
      case ExpressionTag::CallExpression: {
        auto* c = e.as<CallExpression>();
        open(c->optional ? "OptionalCall" : "Call"); expression(c->callee); arguments(c->arguments); close();
        break;
      }
      case ExpressionTag::NewExpression: {
        auto* c = e.as<NewExpression>();
        open("New"); expression(c->callee); arguments(c->arguments); close();
        break;
      }
      case ExpressionTag::ChainExpression: {
        ChainElement el = e.as<ChainExpression>()->expression;
        open("Chain"); expression({static_cast<ExpressionTag>(el.tag == ChainElementTag::CallExpression ? 15 : static_cast<uint8_t>(el.tag)), el.node}); close();
        break;
      }
      case ExpressionTag::ConditionalExpression: {
        auto* c = e.as<ConditionalExpression>();
        open("Conditional"); expression(c->test); expression(c->consequent); expression(c->alternate); close();
        break;
      }
      case ExpressionTag::FunctionExpression: function("Function", e.as<Function>()); break;
      case ExpressionTag::ImportExpression: {
        auto* i = e.as<ImportExpression>();
        open("Import"); expression(i->source);
        if (i->options.tag != ExpressionTag::Absent) expression(i->options);
        close();
        break;
      }
      case ExpressionTag::ParenthesizedExpression: open("Paren"); expression(e.as<ParenthesizedExpression>()->expression); close(); break;
      case ExpressionTag::SequenceExpression: {
        open("Sequence");
        for (const Expression& x : e.as<SequenceExpression>()->expressions) expression(x);
        close();
        break;
      }
      case ExpressionTag::TaggedTemplateExpression: {
        auto* t = e.as<TaggedTemplateExpression>();
        open("Tagged"); expression(t->tag); template_literal(t->quasi); close();
        break;
      }
      case ExpressionTag::UnaryExpression: {
        auto* u = e.as<UnaryExpression>();
        open("Unary"); word(to_str(u->op)); expression(u->argument); close();
        break;
      }
      case ExpressionTag::UpdateExpression: {
        auto* u = e.as<UpdateExpression>();
        open(u->prefix ? "Prefix" : "Postfix"); word(to_str(u->op)); target(u->argument); close();
        break;
      }
      case ExpressionTag::YieldExpression: {
        auto* y = e.as<YieldExpression>();
        open(y->delegate ? "YieldStar" : "Yield");
        if (y->argument.tag != ExpressionTag::Absent) expression(y->argument);
        close();
        break;
      }
      case ExpressionTag::PrivateInExpression: {
        auto* p = e.as<PrivateInExpression>();
        open("PrivateIn"); word(p->left.name.view()); expression(p->right); close();
        break;
      }
      case ExpressionTag::ComputedMemberExpression: {
        auto* m = e.as<ComputedMemberExpression>();
        open(m->optional ? "OptionalIndex" : "Index"); expression(m->object); expression(m->expression); close();
        break;
      }
      case ExpressionTag::StaticMemberExpression: {
        auto* m = e.as<StaticMemberExpression>();
        open(m->optional ? "OptionalMember" : "Member"); expression(m->object); word(m->property.name.view()); close();
        break;
      }
      case ExpressionTag::PrivateFieldExpression: {
        auto* m = e.as<PrivateFieldExpression>();
        open(m->optional ? "OptionalPrivate" : "Private"); expression(m->object); word(m->field.name.view()); close();
        break;
      }
      case ExpressionTag::V8IntrinsicExpression: {
        auto* v = e.as<V8IntrinsicExpression>();
        open("Intrinsic"); word(v->name.name.view()); arguments(v->arguments); close();
        break;
      }
      default: open("Expression"); word(std::to_string(static_cast<int>(e.tag))); close(); break;
    }
  }
};

}  // namespace

std::string dump(const Program& program) {
  Dumper d;
  d.open("Program");
  for (const Directive& dir : program.directives) d.leaf("Directive", dir.directive.view());
  d.statements(program.body);
  d.close();
  return d.out;
}

std::string dump(Statement statement) {
  Dumper d;
  d.statement(statement);
  return d.out;
}

std::string dump(Expression expression) {
  Dumper d;
  d.expression(expression);
  return d.out;
}

}  // namespace korva::js_ast
