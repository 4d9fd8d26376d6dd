// The early errors that the grammar alone does not catch. Each check reads
// the node, the node table's kinds and parents and the scope tree, and only
// appends diagnostics.
#include <algorithm>

#include "korva/js_semantic/walker.h"

namespace korva::js_semantic {

using namespace js_ast;

namespace {

// A `switch` is left out on purpose: `break` may leave one but `continue` cannot target it, so
// check_jump tests it separately.
bool is_iteration(AstKind k) {
    return k == AstKind::DoWhileStatement || k == AstKind::WhileStatement ||
           k == AstKind::ForStatement || k == AstKind::ForInStatement ||
           k == AstKind::ForOfStatement;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Cuts a span down to its leading keyword without running past its end: {10, 30} with n = 6 gives
// {10, 16}, while {10, 13} stays as it is.
Span first_chars(Span span, uint32_t n) {
    return {span.start, std::min(span.end, span.start + n)};
}

}  // namespace

// ---- literals and directives ----

void Walker::check_string_literal(const StringLiteral* s) {
    // These escapes are errors in strict code only. The bounds tests keep `substr` from throwing
    // and the length from wrapping below zero.
    if (!strict() || s->span.end > source_.size() || s->span.start >= s->span.end) return;
    // Works on the source text, quotes included, because the evaluated string no longer shows
    // which escapes were written.
    std::string_view text = source_.substr(s->span.start, s->span.end - s->span.start);
    // Stops one short of the end so that `text[i + 1]` exists.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '\\') continue;
        char next = text[i + 1];
        // `\1` to `\7` are octal at once. `\0` alone is the NUL escape and is allowed; it turns
        // octal only when a digit follows, as in `'\01'`.
        if ((next >= '1' && next <= '7') ||
            (next == '0' && i + 2 < text.size() && is_digit(text[i + 2]))) {
            // The first bad escape ends the scan, so a literal gets at most one diagnostic.
            error(diagnostics::legacy_octal(s->span));
            return;
        }
        if (next == '8' || next == '9') {
            error(diagnostics::invalid_escape_eight_nine(s->span));
            return;
        }
        ++i;  // the escaped character, a backslash included, is not an escape of its own
    }
}

void Walker::check_number(const NumericLiteral* n) {
    std::string_view raw = n->raw.view();
    // Only a zero followed by another digit is a legacy form. `0`, `0.5` and `0x1F` all leave
    // here, while `017` and `089` go on.
    if (!strict() || raw.size() < 2 || raw[0] != '0' || !is_digit(raw[1])) return;
    // The base tells the two legacy forms apart: `089` is decimal in spite of its leading zero,
    // `017` is octal.
    if (n->base == NumberBase::Decimal || n->base == NumberBase::Float)
        error(diagnostics::legacy_decimal_leading_zero(n->span));
    else if (n->base == NumberBase::Octal)
        error(diagnostics::legacy_octal(n->span));
}

void Walker::check_directive(const Directive& d, const FormalParameters* params) {
    // `function f(a = 1) { "use strict"; }` is the case meant. With null `params` the directive
    // belongs to no parameter list and there is nothing to compare.
    if (params && d.directive.view() == "use strict" && !simple_parameters(params))
        error(diagnostics::use_strict_with_non_simple_parameters(d.span));
}

// ---- identifiers ----

void Walker::check_reserved(std::string_view name, Span span, std::optional<SymbolId> symbol) {
    if (source_type.language == js_parser::Language::TypeScriptDeclarations) return;
    uint16_t flags = scoping.scope_flags(current_scope_);
    // Only the flags of the innermost scope are read here, so a scope nested in the module block
    // is judged by its own flags.
    if (flags & scope_flags::TsModuleBlock) return;
    // An ambient declaration creates no run-time binding. References are passed in without a
    // symbol, so this exemption serves bindings only.
    if (symbol && *symbol != kUnsetId && (scoping.symbol_flags(*symbol) & symbol_flags::Ambient))
        return;
    // `await` does not depend on strict mode: it is reserved in modules and rejected directly in a
    // static block. It returns either way, as it is not in the list below.
    if (name.size() == 5 && name == "await") {
        if (module())
            error(diagnostics::reserved_keyword(name, span));
        else if (flags & scope_flags::ClassStaticBlock)
            error(diagnostics::await_in_static_block(span));
        return;
    }
    static constexpr std::string_view kStrictReserved[] = {"yield",     "let",       "static",
                                                           "public",    "package",   "private",
                                                           "interface", "protected", "implements"};
    // In sloppy code these nine words are ordinary identifiers.
    if (!(flags & scope_flags::StrictMode)) return;
    // Each of the words starts with one of these letters and has 3 to 10 bytes.
    if (name.size() < 3 || name.size() > 10 ||
        (name[0] != 'y' && name[0] != 'l' && name[0] != 's' && name[0] != 'p' && name[0] != 'i'))
        return;
    for (std::string_view word : kStrictReserved)
        if (name == word) {
            error(diagnostics::reserved_keyword(name, span));
            return;
        }
}

void Walker::check_binding_identifier(const BindingIdentifier* id) {
    // The reserved words come first; what follows handles names that are restricted without being
    // reserved, `eval` and `arguments` in strict code and `let` in sloppy code.
    check_reserved(id->name.view(), id->span, id->symbol_id);
    if (source_type.language == js_parser::Language::TypeScriptDeclarations) return;
    std::string_view name = id->name.view();
    if (strict()) {
        if (name != "eval" && name != "arguments") return;
        // A declare-only function's name and parameters bind nothing at run time.
        for (NodeId n = nodes.parents[current_node_];; n = nodes.parents[n]) {
            // The climb passes through parameter nodes only, so a function reached here directly
            // owns the name or parameter. Any other kind, a variable declarator for example, ends
            // it and the name is reported.
            const NodeView r = nodes.view(n);
            if (r.kind == AstKind::Function) {
                // `declare function f(eval: string): void` leaves here without an error.
                if (static_cast<const Function*>(r.node)->type == FunctionType::TSDeclareFunction)
                    return;
                break;
            }
            if (r.kind != AstKind::FormalParameter && r.kind != AstKind::FormalParameterRest &&
                r.kind != AstKind::FormalParameters && r.kind != AstKind::BindingRestElement)
                break;
        }
        error(diagnostics::strict_assignment_to_restricted_name(name, id->span));
        return;
    }
    // Reached in sloppy code only; strict code has already rejected `let` as a reserved word.
    if (name != "let") return;
    // Looks for the declarator that binds the name, through any destructuring pattern: `const
    // [let] = a` is found as well as `let let = 1`.
    for (NodeId n = nodes.parents[current_node_]; n != 0; n = nodes.parents[n]) {
        const NodeView r = nodes.view(n);
        // A function met first means that the name is its own name or a parameter, or lies in its
        // body, so an outer declarator has no say: `let f = function let() {}` passes.
        if (r.kind == AstKind::Function) return;
        if (r.kind == AstKind::VariableDeclarator) {
            VariableDeclarationKind kind = static_cast<const VariableDeclarator*>(r.node)->kind;
            // `var let = 1` is legal in sloppy code; the other kinds are lexical and may not bind
            // `let`.
            if (kind != VariableDeclarationKind::Var)
                error(diagnostics::let_in_lexical_declaration(to_str(kind), id->span));
            return;
        }
    }
}

void Walker::check_identifier_reference(const IdentifierReference* r, uint8_t flags) {
    // No symbol is passed, so the ambient exemption in check_reserved does not apply to
    // references.
    check_reserved(r->name.view(), r->span, std::nullopt);
    if (source_type.language == js_parser::Language::TypeScriptDeclarations) return;
    std::string_view name = r->name.view();
    // `eval = 1`, `arguments++`, `[eval] = x` in strict code: the name itself
    // is the target (`eval.x = 1` or `[x = eval] = y` assign something else).
    if (strict() && (flags & reference_flags::Write) && (name == "eval" || name == "arguments"))
        error(diagnostics::strict_assignment_to_restricted_name(name, r->span));
    // The rest concerns places where `arguments` may not be used even for reading.
    if (name != "arguments") return;
    // `child` trails one node behind `n`, so that at a class field the walk knows whether it came
    // up from the value or from the key.
    NodeId child = current_node_;
    for (NodeId n = nodes.parents[current_node_];; child = n, n = nodes.parents[n]) {
        const NodeView rec = nodes.view(n);
        // An ordinary function has its own `arguments`, which settles the matter. Arrow functions
        // are not tested for, because they see the `arguments` of what surrounds them.
        if (rec.kind == AstKind::Function || n == 0) return;
        if (rec.kind == AstKind::StaticBlock) {
            error(diagnostics::arguments_not_allowed("static initialization block", r->span));
            return;
        }
        // In `class C { [arguments] = 1 }` the walk comes from the key and climbs on; in `class C
        // { x = arguments }` it comes from the value and reports.
        if (rec.kind == AstKind::PropertyDefinition && property_value_is(n, child)) {
            error(diagnostics::arguments_not_allowed("class field initializer", r->span));
            return;
        }
    }
}

// ---- jumps and labels ----

void Walker::check_jump(Span span, const LabelIdentifier* label, bool is_continue) {
    // Climbs to the nearest statement that can take the jump. Within one step the targets are
    // tested before the function boundary and the root, and each of the three ends the walk.
    for (NodeId n = nodes.parents[current_node_];; n = nodes.parents[n]) {
        const NodeView r = nodes.view(n);
        // Without a label `break` stops at a loop or a `switch`, while `continue` looks past the
        // `switch` to the loop around it.
        if (!label &&
            (is_iteration(r.kind) || (!is_continue && r.kind == AstKind::SwitchStatement)))
            return;
        if (label && r.kind == AstKind::LabeledStatement) {
            auto* l = static_cast<const LabeledStatement*>(r.node);
            if (l->label.name.view() == label->name.view()) {
                // `break` may leave any labelled statement, so only `continue` needs a look at the
                // body.
                if (is_continue) {
                    StatementTag t = l->body.tag;
                    bool ok =
                        t == StatementTag::DoWhileStatement || t == StatementTag::ForInStatement ||
                        t == StatementTag::ForOfStatement || t == StatementTag::ForStatement ||
                        t == StatementTag::WhileStatement || t == StatementTag::LabeledStatement;
                    // A label on a label counts as well: in `a: b: for (;;) continue a;` the body
                    // of `a` is the statement labelled `b`.
                    if (!ok)
                        error(diagnostics::continue_to_non_iteration_label(l->label.span,
                                                                           label->span));
                }
                return;
            }
        }
        // Jumps cannot leave a function or static block. A labelled jump gets the same message
        // whether or not the label exists further out, since the walk ends here.
        if (r.kind == AstKind::Function || r.kind == AstKind::ArrowFunctionExpression ||
            r.kind == AstKind::StaticBlock) {
            if (label)
                error(diagnostics::jump_across_function(label->span));
            else
                error(is_continue ? diagnostics::illegal_continue(span)
                                  : diagnostics::illegal_break(span));
            return;
        }
        // Node 0 is the root. It is tested last, after the root has been looked at like any other
        // node, and it is what ends the loop.
        if (n == 0) {
            if (label)
                report_undefined_label(label);
            else
                error(is_continue ? diagnostics::illegal_continue(span)
                                  : diagnostics::illegal_break(span));
            return;
        }
    }
}

void Walker::report_undefined_label(const LabelIdentifier* label) {
    // Climbs a second time from the jump and offers each enclosing label as a spelling suggestion.
    // This is done only once the lookup has failed, so valid jumps do not pay for it.
    SuggestionSearch search(label->name.view());
    for (NodeId n = current_node_; n != 0;) {
        n = nodes.parents[n];
        const NodeView r = nodes.view(n);
        if (r.kind == AstKind::Function || r.kind == AstKind::StaticBlock) break;
        // `offer` returns false when the search should end, and the climb then stops early.
        if (r.kind == AstKind::LabeledStatement &&
            !search.offer(static_cast<const LabeledStatement*>(r.node)->label.name.view()))
            break;
    }
    // The error is reported even when the search found no similar name.
    error(diagnostics::undefined_label(search.result(), label->span));
}

void Walker::check_duplicate_label(const LabeledStatement* l) {
    // Only ancestors are compared, so `a: ; a: ;` is fine while `a: { a: ; }` is reported.
    // Stepping to the parent before looking keeps the statement from matching itself.
    for (NodeId n = current_node_; n != 0;) {
        n = nodes.parents[n];
        const NodeView r = nodes.view(n);
        // Labels do not reach into functions or static blocks, so the same name may be used again
        // inside one.
        if (r.kind == AstKind::Function || r.kind == AstKind::ArrowFunctionExpression ||
            r.kind == AstKind::StaticBlock)
            return;
        if (r.kind != AstKind::LabeledStatement) continue;
        auto* outer = static_cast<const LabeledStatement*>(r.node);
        if (outer->label.name.view() == l->label.name.view()) {
            error(diagnostics::label_redeclaration(l->label.name.view(), outer->label.span,
                                                   l->label.span));
            return;
        }
    }
}

// `a: function f() {}` is sloppy-only, and even there not as the body of an
// `if`, a loop or `with`.
void Walker::check_labeled_function(const LabeledStatement* l) {
    if (l->body.tag != StatementTag::FunctionDeclaration) return;
    Span span = l->body.as<Function>()->span;
    // Strict code rejects the form wherever it stands, so the surroundings matter only below.
    if (strict()) {
        error(diagnostics::invalid_function_declaration(span));
        return;
    }
    // Skips the whole chain of labels: in `if (x) a: b: function f() {}` the walk ends at the
    // `if`, and the function is reported.
    NodeId n = nodes.parents[current_node_];
    while (n != 0 && nodes.records[n].kind == AstKind::LabeledStatement) n = nodes.parents[n];
    AstKind k = nodes.records[n].kind;
    if (n != 0 && (k == AstKind::IfStatement || is_iteration(k) || k == AstKind::WithStatement))
        error(diagnostics::invalid_function_declaration_sloppy(span));
}

// A function declaration as the body of a loop or `with` is never allowed.
void Walker::check_statement_body(const Statement& body) {
    if (body.tag != StatementTag::FunctionDeclaration) return;
    Span span = body.as<Function>()->span;
    // Both cases are errors; strictness only picks the message.
    error(strict() ? diagnostics::invalid_function_declaration(span)
                   : diagnostics::invalid_function_declaration_sloppy(span));
}

// ---- declarations and loops ----

std::optional<ScopeId> Walker::first_function_scope() const {
    // Returns the nearest scope that is a function or a static block, or nothing at top level.
    // Callers check which of the two it is: a function inside a static block hides the block, so
    // an `await` in that function is not blamed on it.
    for (std::optional<ScopeId> s = current_scope_; s; s = scoping.scope_parent(*s))
        if (scoping.scope_flags(*s) & (scope_flags::Function | scope_flags::ClassStaticBlock))
            return s;
    return std::nullopt;
}

void Walker::check_using(const VariableDeclaration* v) {
    if (v->kind != VariableDeclarationKind::Using && v->kind != VariableDeclarationKind::AwaitUsing)
        return;
    // Only the top scope itself counts. In a script `{ using x = f(); }` is allowed, because the
    // block has its own scope.
    if (source_type.module_kind == js_parser::ModuleKind::Script &&
        (scoping.scope_flags(current_scope_) & scope_flags::Top))
        error(diagnostics::using_at_script_top_level(v->span));
    if (v->kind == VariableDeclarationKind::AwaitUsing) {
        // `await using` belongs to the nearest function, so the static block is at fault only when
        // no function lies between.
        auto f = first_function_scope();
        if (f && (scoping.scope_flags(*f) & scope_flags::ClassStaticBlock))
            error(diagnostics::await_using_in_static_block(v->span));
    }
}

void Walker::check_for_left(ForStatementLeft left, bool is_of) {
    // `for (x of xs)` assigns to an existing target and declares nothing, so the rules below do
    // not apply.
    if (left.tag != static_cast<uint8_t>(ForLeftTag::VariableDeclaration)) return;
    auto* v = left.as<VariableDeclaration>();
    // `for (let a = 1, b of xs)` gets this one error; returning here avoids a second one about the
    // initializer.
    if (v->declarations.size() > 1) {
        error(diagnostics::multiple_loop_declarations(is_of ? "of" : "in", v->span));
        return;
    }
    // Guards the `begin()` below against an empty declaration list.
    if (v->declarations.size() != 1) return;
    const VariableDeclarator& d = *v->declarations.begin();
    if (d.init.node == nullptr) return;
    // Sloppy code keeps the old `for (var x = 1 in o)`.
    if (!is_of && !strict() && v->kind == VariableDeclarationKind::Var &&
        d.id.tag == BindingTag::Identifier)
        return;
    // What remains is an initializer in `for-of`, in strict code, on `let` or `const`, or on a
    // pattern, such as `for (var [a] = 0 in o)`.
    error(diagnostics::loop_variable_initializer(is_of ? "for-of" : "for-in", v->span));
}

void Walker::check_for_await(const ForOfStatement* f) {
    // Nothing here tests whether the loop really has `await`, so callers must pass only `for
    // await` loops.
    auto s = first_function_scope();
    if (s && (scoping.scope_flags(*s) & scope_flags::ClassStaticBlock))
        error(diagnostics::for_await_in_static_block(f->span));
}

// ---- expressions ----

void Walker::check_assignment(const AssignmentExpression* a) {
    // Only plain `=` can destructure. `[a, b] = c` leaves here, whereas `[a, b] += c` goes on and
    // is rejected.
    if (a->op == AssignmentOperator::Assign) return;
    // The span is read straight through the node pointer, which relies on both target types
    // beginning with their `Span`.
    if (a->left.tag == TargetTag::ArrayAssignmentTarget ||
        a->left.tag == TargetTag::ObjectAssignmentTarget)
        error(diagnostics::invalid_assignment_left_side(*static_cast<const Span*>(a->left.node)));
}

void Walker::check_delete(const UnaryExpression* u) {
    Expression operand = u->argument;
    // Parentheses change nothing: `delete ((x))` is judged like `delete x`.
    while (operand.tag == ExpressionTag::ParenthesizedExpression)
        operand = operand.as<ParenthesizedExpression>()->expression;
    // Deleting a plain name is an error in strict code only; the private name cases below apply in
    // both modes.
    if (operand.tag == ExpressionTag::IdentifierReference && strict())
        error(diagnostics::delete_unqualified_identifier(operand.as<IdentifierReference>()->span));
    else if (operand.tag == ExpressionTag::PrivateFieldExpression)
        error(diagnostics::delete_private_name(operand.as<PrivateFieldExpression>()->span));
    else if (operand.tag == ExpressionTag::ChainExpression) {
        // `delete a?.#x` hides the private field inside the chain, so the chain has to be opened.
        // Here the error marks only the field name, not the whole expression.
        ChainElement el = operand.as<ChainExpression>()->expression;
        if (el.tag == ChainElementTag::PrivateFieldExpression)
            error(diagnostics::delete_private_name(
                static_cast<const PrivateFieldExpression*>(el.node)->field.span));
    }
}

void Walker::check_await_or_yield(Span span, bool is_await) {
    // Finds out whether the expression sits in a parameter, as in `function* g(a = yield) {}`. The
    // walk ends at the first function or arrow, so an `await` in the body of an async function
    // used as a default value is not reported.
    for (NodeId n = nodes.parents[current_node_];; n = nodes.parents[n]) {
        AstKind k = nodes.records[n].kind;
        if (k == AstKind::FormalParameter) {
            error(diagnostics::await_or_yield_in_parameters(is_await ? "await" : "yield", span));
            break;
        }
        if (n == 0 || k == AstKind::Function || k == AstKind::ArrowFunctionExpression) break;
    }
    // `yield` is finished here. An `await` goes on even after a parameter error, because the
    // static block rule is separate.
    if (!is_await) return;
    auto s = first_function_scope();
    // Five characters cover just the word `await`, not its operand.
    if (s && (scoping.scope_flags(*s) & scope_flags::ClassStaticBlock))
        error(diagnostics::await_in_static_block(first_chars(span, 5)));
}

void Walker::check_meta_property(const MetaProperty* m) {
    // `import.meta` depends only on the module kind; everything after this branch is about
    // `new.target`.
    if (m->meta.name.view() == "import") {
        if (!module()) error(diagnostics::import_meta_outside_module(m->span));
        return;
    }
    // CommonJS code runs inside a wrapper function, so `new.target` is valid even at its top
    // level.
    if (source_type.module_kind == js_parser::ModuleKind::CommonJs) return;
    // A field initialiser has new.target; a computed key is evaluated outside
    // the class and has only what encloses the class.
    NodeId child = current_node_;
    // First the nodes, to recognise a field value; at top level `class C { x = new.target }`
    // passes and `class C { [new.target] = 1 }` does not. A function ends this walk, and the scope
    // walk below then decides.
    for (NodeId n = nodes.parents[current_node_];; child = n, n = nodes.parents[n]) {
        AstKind k = nodes.records[n].kind;
        if ((k == AstKind::PropertyDefinition || k == AstKind::AccessorProperty) &&
            property_value_is(n, child))
            return;
        if (k == AstKind::Function || n == 0) break;
    }
    for (std::optional<ScopeId> s = current_scope_; s; s = scoping.scope_parent(*s)) {
        uint16_t f = scoping.scope_flags(*s);
        // An arrow function has no `new.target` of its own and is passed over; any other function
        // or a static block provides one.
        if ((f & (scope_flags::Function | scope_flags::ClassStaticBlock)) &&
            !(f & scope_flags::Arrow))
            return;
    }
    error(diagnostics::new_target_outside_function(m->span));
}

// `super` is allowed in methods (a call only in a derived constructor), in
// field initialisers and static blocks (no call), and in object-literal
// methods and accessors (no call); arrows pass it through to what encloses
// them.
void Walker::check_super(const Super* s) {
    NodeId parent = nodes.parents[current_node_];
    AstKind pk = nodes.records[parent].kind;
    // `new super()` is counted as a call too, so it falls under the stricter constructor rule.
    bool is_call = pk == AstKind::CallExpression || pk == AstKind::NewExpression;
    // A call is marked as a whole, a property access only at the word `super`.
    Span span = is_call ? nodes.span(parent) : s->span;
    std::optional<ClassId> cls = classes.current;
    // The scope the walk has just left. At a class scope it shows from which member the walk came
    // up.
    std::optional<ScopeId> left;
    for (std::optional<ScopeId> sc = current_scope_; sc;
         left = sc, sc = scoping.scope_parent(*sc)) {
        uint16_t flags = scoping.scope_flags(*sc);
        // `cls` moves outward together with the scopes: it names the next class whose scope,
        // stored by register_class, can be met.
        if (cls && *sc == class_scopes_[*cls]) {
            // Directly in a class: a field initialiser allows `super.x`.
            NodeId child = left ? scoping.scope_node(*left) : current_node_;
            for (NodeId n = nodes.parents[child]; n != 0; child = n, n = nodes.parents[n]) {
                AstKind k = nodes.records[n].kind;
                // Coming up through a method without meeting its function means a computed key or
                // the like, which does not get this class's `super`.
                if (k == AstKind::MethodDefinition) break;
                if (k == AstKind::PropertyDefinition || k == AstKind::AccessorProperty) {
                    // A computed field key is evaluated outside the class, so it too must look
                    // further out.
                    if (!property_value_is(n, child)) break;
                    if (is_call) error(diagnostics::super_call_outside_constructor(span));
                    return;
                }
            }
            // Goes on with the enclosing class, whose own method or field may still allow the
            // `super`. Without this step the outer class scope would not be recognised.
            cls = classes.parent(*cls);
            continue;
        }
        if (flags & scope_flags::ClassStaticBlock) {
            // `super.x` is fine in a static block; only the call is reported.
            if (is_call) error(diagnostics::super_call_outside_constructor(span));
            return;
        }
        // Blocks and arrow functions are passed over, so the first ordinary function decides and
        // nothing beyond it is looked at.
        if (!(flags & scope_flags::Function) || (flags & scope_flags::Arrow)) continue;
        NodeId function = scoping.scope_node(*sc);
        NodeId container = nodes.parents[function];
        const NodeView c = nodes.view(container);
        if (c.kind == AstKind::ObjectProperty) {
            auto* p = static_cast<const ObjectProperty*>(c.node);
            // `{ f() { super.x } }` and accessors qualify, but `{ f: function () { super.x } }`
            // does not. Comparing the value keeps out a function that stands in a computed key.
            if ((p->method || p->kind != PropertyKind::Init) &&
                p->value.node == nodes.node(function) && !is_call)
                return;
        } else if (c.kind == AstKind::MethodDefinition &&
                   method_super(container, function, is_call, span, s->span)) {
            return;
        }
        // An ordinary function that is no method ends the search with an error, even inside a
        // class.
        break;
    }
    error(is_call ? diagnostics::super_call_outside_constructor(span)
                  : diagnostics::super_outside_members(span));
}

// `super` in a class method: a property anywhere, a call only in the
// constructor of a class with `extends`. False when the function is not the
// method's own.
bool Walker::method_super(NodeId method, NodeId function, bool is_call, Span span,
                          Span super_span) {
    auto* m = static_cast<const MethodDefinition*>(nodes.node(method));
    // A function can also stand in the computed key of a method. It then has the method as parent
    // without being its value, and check_super reports it.
    if (m->value != nodes.node(function)) return false;
    if (!is_call) return true;
    // True means that the case is settled, here by an error of its own, so the caller must not add
    // another.
    if (m->kind != MethodDefinitionKind::Constructor) {
        error(diagnostics::super_call_outside_constructor(span));
        return true;
    }
    // Two steps up: from the method to the class body and from there to the class.
    NodeId class_node = nodes.parents[nodes.parents[method]];
    if (nodes.records[class_node].kind != AstKind::Class) return true;
    auto* cls = static_cast<const Class*>(nodes.node(class_node));
    // In a class without `extends` there is no parent constructor to call. The error points to
    // both the `super` and the class.
    if (cls->super_class.node == nullptr)
        error(diagnostics::super_in_base_class(super_span, cls->span));
    return true;
}

void Walker::check_object_expression(const ObjectExpression* o) {
    std::optional<Span> previous_proto;
    for (const ObjectPropertyKind p : o->properties) {
        if (p.tag != ObjectPropertyTag::Property) continue;
        auto* op = p.as<ObjectProperty>();
        // A getter or setter needs a body in an object literal. This runs before the filter below,
        // which drops accessors.
        if (op->kind != PropertyKind::Init && op->value.tag == ExpressionTag::FunctionExpression &&
            op->value.as<Function>()->body == nullptr)
            error(diagnostics::accessor_without_body(*static_cast<const Span*>(op->key.node)));
        // Only the plain form `__proto__: value` sets the prototype. A method, a shorthand, an
        // accessor or a computed key of that name is an ordinary property and may be repeated.
        if (op->kind != PropertyKind::Init || op->method || op->shorthand || op->computed) continue;
        // Keys carry tags from two enums, so each side is cast: an identifier has a property name
        // tag, a quoted key an expression tag.
        bool name_key = op->key.tag == static_cast<uint8_t>(PropertyNameTag::StaticIdentifier) ||
                        op->key.tag == static_cast<uint8_t>(ExpressionTag::StringLiteral);
        if (!name_key || !is_proto_key(op->key)) continue;
        Span key = *static_cast<const Span*>(op->key.node);
        if (previous_proto) error(diagnostics::redeclaration("__proto__", *previous_proto, key));
        // Moves on to the latest key, so a third `__proto__` is reported against the second and
        // not the first.
        previous_proto = key;
    }
}

void Walker::check_parameters(const FormalParameters* p) {
    bool optional_seen = false;
    for (const FormalParameter& f : p->items) {
        if (f.optional) {
            // Stays set for the rest of the list: `(a?, b, c)` reports both `b` and `c`.
            optional_seen = true;
            continue;
        }
        // A default value makes a parameter omittable, so `(a?, b = 1)` passes.
        if (optional_seen && !f.initializer)
            error(diagnostics::required_after_optional_parameter(f.span));
    }
}

// ---- modules ----

void Walker::check_module_item(Span span, bool is_import) {
    // Other languages are left alone here; the rules below are for JavaScript only.
    if (!javascript()) return;
    std::string_view word = is_import ? "import statement" : "export statement";
    // `import` and `export` both have six letters, so one length marks either keyword.
    Span keyword = first_chars(span, 6);
    switch (source_type.module_kind) {
        case js_parser::ModuleKind::Script:
        case js_parser::ModuleKind::CommonJs:
            error(diagnostics::module_syntax_in_script(word, keyword));
            break;
        case js_parser::ModuleKind::Module:
            // The parent of a top-level statement is the root, node 0; any other parent means the
            // item is nested.
            if (nodes.parents[current_node_] != 0)
                error(diagnostics::module_declaration_not_top_level(word, keyword));
            break;
        case js_parser::ModuleKind::Auto:
            break;
    }
}

// `export { y }` must name something the module declares.
void Walker::check_exports(Program& program) {
    // Filled at the first undefined export and then reused, so a module without such errors never
    // builds the list.
    std::optional<std::vector<std::string_view>> candidates;
    for (const Statement s : program.body) {
        if (s.tag != StatementTag::ExportNamedDeclaration) continue;
        for (const ExportSpecifier& specifier : s.as<ExportNamedDeclaration>()->specifiers) {
            if (specifier.local.tag != ModuleExportNameTag::IdentifierReference) continue;
            const IdentifierReference& local = specifier.local.identifier_reference;
            // Skips names without a recorded reference and those that resolved to a symbol; only a
            // reference known to have failed goes on.
            if (local.reference_id == kUnsetId ||
                scoping.reference(local.reference_id).symbol != kNoId)
                continue;
            if (!candidates) {
                candidates.emplace();
                for (const auto& [name, symbol] : scoping.bindings(0)) candidates->push_back(name);
            }
            // Each search costs as much as there are candidates and is charged beforehand. When
            // the charge is refused the whole check ends, leaving later exports unreported.
            if (charge(static_cast<uint32_t>(candidates->size()))) return;
            SuggestionSearch search(local.name.view());
            for (std::string_view candidate : *candidates)
                if (!search.offer(candidate)) break;
            error(diagnostics::undefined_export(local.name.view(), search.result(), local.span));
        }
    }
}

// An import that a `var`, `let`, class or function of the module redeclares.
void Walker::check_imports_redeclared() {
    for (const auto& [name, s] : scoping.bindings(0)) {
        uint32_t flags = scoping.symbol_flags(s);
        // Needs the import flag and at least one bit of the mask on the same symbol, which happens
        // when another declaration was merged into the import.
        if (!(flags & symbol_flags::Import) || !(flags & 0x2B)) continue;
        const auto& list = scoping.symbol_redeclarations(s);
        // Names the first and the last declaration, so three declarations of one name still give a
        // single error.
        if (list.size() >= 2)
            error(diagnostics::redeclaration(scoping.symbol_name(s), list.front().span,
                                             list.back().span));
    }
}

}  // namespace korva::js_semantic
