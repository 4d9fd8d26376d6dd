// TypeScript declarations: type aliases, interfaces, enums, namespaces,
// ambient modules, `declare global` and the ambient wrapper around them.
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_parser {

using namespace js_ast;
using MK = ModifierKind;

namespace {

// `await` and `yield` are tested apart from `is_contextual`, so they pass as possible names here.
// The test looks at the token kind alone; `parse_binding_identifier` reads the name later.
constexpr bool is_binding_word(Kind k) {
    return k == Kind::Ident || k == Kind::Await || k == Kind::Yield || is_contextual(k);
}

// Reads the span from the very start of the node, so each node type passed in must have its `Span`
// as the first member, and the pointer must not be null.
Span span_of_node(const void* node) {
    return *static_cast<const Span*>(node);
}

}  // namespace

// Whether the words at the cursor open a declaration: modifiers on one line,
// then a declaration keyword that is followed as a declaration needs.
bool Parser::ts_declaration_follows() {
    // The whole test is a trial: tokens are consumed freely below and the single exit rewinds to
    // this checkpoint, so the cursor stays where it was whatever the answer.
    Checkpoint cp = checkpoint();
    bool answer = false;
    // Each round consumes one word, and the round looks at that word and the token after it. A run
    // of 16 modifiers without a decision ends the loop with the answer still false.
    for (int steps = 0; steps < 16 && !has_fatal(); ++steps) {
        const Kind k = cur_kind();
        bump();
        const Kind next = cur_kind();
        const bool same_line = !token_.on_new_line;
        switch (k) {
            // `enum` is a reserved word and cannot be an expression by itself, so a line break
            // before the name does not matter. The cases below need `same_line`, because `type`,
            // `interface`, `namespace`, `module` and `global` are also ordinary identifiers, and a
            // line break can end a statement made of one.
            case Kind::Enum:
                answer = is_binding_word(next);
                break;
            case Kind::Interface:
            case Kind::Type:
                answer = same_line && is_binding_word(next);
                break;
            case Kind::Namespace:
                answer = same_line && is_binding_word(next);
                break;
            case Kind::Module:
                answer = same_line && (is_binding_word(next) || next == Kind::Str);
                break;
            case Kind::Global:
                answer = same_line && next == Kind::LCurly;
                break;
            case Kind::Abstract:
            case Kind::Declare:
            case Kind::Private:
            case Kind::Protected:
            case Kind::Public:
            case Kind::Readonly:
            case Kind::Static:
            case Kind::Accessor:
            case Kind::Async:
            case Kind::Const:
                if (!same_line) break;
                // These keywords settle the answer at once, without a look at what follows them.
                // `declare const enum E` is accepted here on seeing `declare` and then `const`.
                // After `const` itself the answer is false, so `const class` opens no declaration.
                if (next == Kind::Class || next == Kind::Function || next == Kind::Var ||
                    next == Kind::Let || (next == Kind::Const && k != Kind::Const)) {
                    answer = k != Kind::Const;
                    break;
                }
                // A `const` goes on only before `enum`. For `const x = 1` the next token is an
                // identifier, the switch ends and the answer is false. For `const enum E` the next
                // round sees `enum` and then `E`, and the answer is true.
                if (k == Kind::Const && next != Kind::Enum) break;
                // `continue` goes to the next round of the `for` loop, while a `break` in this
                // switch lands on the `break` after it and leaves the loop. A new case that needs
                // another round must therefore use `continue`.
                if (modifier_kind(next) != MK::None || next == Kind::Enum ||
                    next == Kind::Interface || next == Kind::Type || next == Kind::Namespace ||
                    next == Kind::Module || next == Kind::Global)
                    continue;
                break;
            default:
                break;
        }
        break;
    }
    rewind(std::move(cp));
    return answer;
}

// Consumes the modifiers and turns them into context bits before the declaration is parsed.
// `start` is the offset where the modifiers begin, so the node's span covers them.
Statement Parser::parse_ts_declaration_statement(uint32_t start) {
    const Modifiers modifiers = parse_declaration_modifiers();
    const uint8_t saved = ctx_;
    // `Await` is cleared first and set again only for `async`, so the surrounding function's
    // setting does not leak in. `Ambient` is only added: a declaration nested in an ambient one
    // stays ambient without its own `declare`. The saved bits are put back after the declaration.
    ctx_ &= static_cast<uint8_t>(~ctx::Await);
    if (modifiers.has(MK::Async)) ctx_ |= ctx::Await;
    if (modifiers.has(MK::Declare)) ctx_ |= ctx::Ambient;
    Statement s = parse_declaration(start, modifiers, {});
    ctx_ = saved;
    return s;
}

// Expects the cursor on the declaration keyword, with modifiers and decorators already consumed. A
// class takes the decorators, and its span then begins at the first of them; for other
// declarations each decorator is reported and parsing goes on.
Statement Parser::parse_declaration(uint32_t start, const Modifiers& modifiers,
                                    std::vector<Decorator> decorators) {
    if (at(Kind::Class)) {
        Class* c = parse_class(decorators.empty() ? start : decorators[0].span.start, decorators,
                               modifiers, true);
        return {StatementTag::ClassDeclaration, c};
    }
    for (const Decorator& d : decorators) report<&diagnostics::decorators_not_valid_here>(d.span);
    const bool declare = modifiers.has(MK::Declare);
    switch (cur_kind()) {
        case Kind::Var:
        case Kind::Let:
        case Kind::Const: {
            const VariableDeclarationKind kind = at(Kind::Var)   ? VariableDeclarationKind::Var
                                                 : at(Kind::Let) ? VariableDeclarationKind::Let
                                                                 : VariableDeclarationKind::Const;
            // The mask names the modifiers that this kind of declaration may carry. Each branch
            // passes its own: functions add `async` and enums add `const`.
            check_modifiers(modifiers, modifier_mask(MK::Declare), true);
            bump();
            VariableDeclaration* v = parse_variable_declaration(start, kind, true, declare);
            return {StatementTag::VariableDeclaration, v};
        }
        default:
            break;
    }
    // In plain JavaScript this switch is skipped, so a keyword such as `interface` falls through
    // to `unexpected()` at the end.
    if (is_ts()) {
        switch (cur_kind()) {
            case Kind::Namespace:
            case Kind::Module: {
                const TSModuleDeclarationKind kind = at(Kind::Namespace)
                                                         ? TSModuleDeclarationKind::Namespace
                                                         : TSModuleDeclarationKind::Module;
                bump();
                // A string name is taken after `module` but not after `namespace`: `module "fs"`
                // goes to the external form, while `namespace "fs"` goes to `parse_namespace`,
                // which asks for a binding identifier.
                if (kind == TSModuleDeclarationKind::Module && at(Kind::Str))
                    return parse_ambient_external_module(start, modifiers);
                return {StatementTag::TSModuleDeclaration, parse_namespace(start, kind, modifiers)};
            }
            case Kind::Global:
                return parse_global_declaration(start, modifiers);
            case Kind::Interface:
                return parse_interface(start, modifiers);
            case Kind::Enum:
                return parse_enum(start, modifiers);
            case Kind::Type:
                return parse_type_alias(start, modifiers);
            default:
                break;
        }
    }
    if ((at(Kind::Using) && is_using_declaration()) ||
        (at(Kind::Await) && is_await_using_declaration()))
        return {StatementTag::VariableDeclaration, parse_exported_using(start)};
    if (at(Kind::Function)) {
        check_modifiers(modifiers, modifier_mask(MK::Declare, MK::Async), true);
        bump();
        const bool is_async = modifiers.has(MK::Async);
        const bool generator = eat(Kind::Star);
        // The function's kind depends on `declare`, but its name is read with the plain
        // `Declaration` kind in both cases.
        const FunctionSyntaxKind kind =
            declare ? FunctionSyntaxKind::DeclareDeclaration : FunctionSyntaxKind::Declaration;
        auto id = parse_function_id(FunctionSyntaxKind::Declaration, is_async, generator);
        Function* f = parse_function_rest(start, id ? &*id : nullptr, is_async, generator, kind,
                                          FormalParameterKind::FormalParameter);
        f->declare = declare;
        // A body in a `declare function` is still parsed and kept on the node. The report is a
        // zero-width span at the opening brace, so it points at where the body begins, not at the
        // whole body.
        if (declare && f->body)
            report<&diagnostics::implementation_in_ambient_context>(
                Span{f->body->span.start, f->body->span.start});
        return {StatementTag::FunctionDeclaration, f};
    }
    // Callers receive a `Statement` on this path too, so a dummy stands in for the declaration
    // that could not be read.
    unexpected();
    return dummy_statement();
}

Statement Parser::parse_type_alias(uint32_t start, const Modifiers& modifiers) {
    bump();  // `type`
    TSTypeAliasDeclaration* t = make<TSTypeAliasDeclaration>();
    t->id = parse_binding_identifier();
    t->type_parameters = parse_type_parameters(nullptr);
    expect(Kind::Eq);
    // `intrinsic` is a keyword only when it is the whole right-hand side. In `type Upper<S> =
    // intrinsic;` the next token is `;` and the keyword node is made. In `type T = intrinsic.X` or
    // `intrinsic | A` the next token shows that it is an ordinary type name, and `parse_ts_type`
    // reads it.
    if (at(Kind::Intrinsic) && !has_fatal()) {
        const Kind next = peek_token().kind;
        if (next != Kind::Dot && next != Kind::LAngle && next != Kind::LBrack &&
            next != Kind::Pipe && next != Kind::Amp) {
            TSIntrinsicKeyword* k = make<TSIntrinsicKeyword>();
            k->span = cur_span();
            bump();
            t->type_annotation = {TSTypeTag::TSIntrinsicKeyword, k};
        }
    }
    // The `Absent` tag tells whether the branch above stored a type. That works because a new
    // alias node starts out with no annotation.
    if (t->type_annotation.tag == TSTypeTag::Absent) t->type_annotation = parse_ts_type();
    asi();
    check_modifiers(modifiers, modifier_mask(MK::Declare), true);
    t->declare = modifiers.has(MK::Declare);
    t->span = span_from(start);
    return {StatementTag::TSTypeAliasDeclaration, t};
}

Statement Parser::parse_interface(uint32_t start, const Modifiers& modifiers) {
    bump();  // `interface`
    TSInterfaceDeclaration* d = make<TSInterfaceDeclaration>();
    d->id = parse_binding_identifier();
    d->type_parameters = parse_type_parameters(nullptr);
    Heritage h;
    parse_heritage(h);
    std::vector<TSInterfaceHeritage> extends;
    // A heritage clause is parsed as expressions, so `Foo<string>` arrives as an instantiation
    // expression. It is split here into the expression `Foo` and its type arguments. The item's
    // span is taken before the split and so covers the whole of `Foo<string>`.
    for (Expression e : h.extends) {
        TSInterfaceHeritage item;
        item.span = *static_cast<const Span*>(e.node);
        if (e.tag == ExpressionTag::TSInstantiationExpression) {
            TSInstantiationExpression* inst = e.as<TSInstantiationExpression>();
            item.type_arguments = inst->type_arguments;
            e = inst->expression;
        }
        item.expression = e;
        extends.push_back(item);
    }
    const uint32_t body_start = token_.start;
    TSInterfaceBody* body = make<TSInterfaceBody>();
    body->body = parse_type_members();
    body->span = span_from(body_start);
    d->body = body;
    d->extends = list(extends);
    check_modifiers(modifiers, modifier_mask(MK::Declare), true);
    // Heritage problems are reported after the body has been read, so the interface node is
    // complete even when its clauses are not valid.
    if (h.implements_clause) report<&diagnostics::interface_implements>(*h.implements_clause);
    for (const TSInterfaceHeritage& h : d->extends) {
        if (has_fatal()) break;
        if (!valid_heritage_expression(h.expression))
            report<&diagnostics::interface_extends_expression>(h.span);
    }
    d->declare = modifiers.has(MK::Declare);
    d->span = span_from(start);
    return {StatementTag::TSInterfaceDeclaration, d};
}

// An identifier, `this` (parentheses looked through) or `x.name` on such an
// object; `(a.b)` is not one.
bool Parser::valid_heritage_expression(Expression e) {
    // Walks down the chain of objects until a tag decides. `a.b.c` steps to `a.b`, then to `a`,
    // and is accepted; `a[b]` and calls reach the default and are refused.
    for (;;) {
        switch (e.tag) {
            case ExpressionTag::IdentifierReference:
            case ExpressionTag::ThisExpression:
                return true;
            case ExpressionTag::ParenthesizedExpression: {
                Expression inner = e.as<ParenthesizedExpression>()->expression;
                // The inner tag is checked before the step, because the loop would otherwise
                // accept any member access found inside parentheses. `(a).b` passes: the member's
                // object is `(a)`, whose inside is an identifier. `(a.b).c` fails here.
                if (inner.tag != ExpressionTag::IdentifierReference &&
                    inner.tag != ExpressionTag::ThisExpression &&
                    inner.tag != ExpressionTag::ParenthesizedExpression)
                    return false;
                e = inner;
                break;
            }
            case ExpressionTag::StaticMemberExpression:
                e = e.as<StaticMemberExpression>()->object;
                break;
            default:
                return false;
        }
    }
}

Statement Parser::parse_enum(uint32_t start, const Modifiers& modifiers) {
    bump();  // `enum`
    TSEnumDeclaration* d = make<TSEnumDeclaration>();
    d->id = parse_binding_identifier();
    // Kept so that a missing separator can be reported together with the brace that opened the
    // body.
    const Span open = cur_span();
    const uint32_t body_start = token_.start;
    expect(Kind::LCurly);
    std::vector<TSEnumMember> members;
    // A trailing comma needs no special case: after `A,` the comma is consumed and the loop test
    // sees the `}`. At the end of input the loop stops quietly and leaves the missing brace to
    // `expect` below.
    while (!at(Kind::RCurly) && !at(Kind::Eof) && !has_fatal()) {
        push(members, parse_enum_member());
        if (at(Kind::RCurly) || has_fatal()) break;
        if (!at(Kind::Comma)) {
            report_fatal<&diagnostics::expected_one_of_two>(",", "}", to_str(cur_kind()),
                                                            cur_span(), open);
            break;
        }
        bump();
    }
    expect(Kind::RCurly);
    d->body.members = list(members);
    d->body.span = span_from(body_start);
    check_modifiers(modifiers, modifier_mask(MK::Declare, MK::Const), true);
    d->const_ = modifiers.has(MK::Const);
    d->declare = modifiers.has(MK::Declare);
    d->span = span_from(start);
    return {StatementTag::TSEnumDeclaration, d};
}

TSEnumMember Parser::parse_enum_member() {
    const uint32_t start = token_.start;
    TSEnumMember m;
    // Gives the member an identifier with an empty span after an error, so that `m.id` refers to a
    // node on every path out of the name branches.
    auto stand_in = [&] {
        IdentifierName* n = make<IdentifierName>();
        n->span = {0, 0};
        m.id = {TSEnumMemberNameTag::Identifier, n};
    };
    if (is_word(cur_kind())) {
        IdentifierName* n = make<IdentifierName>();
        n->span = cur_span();
        n->name = lexer_.name_text(token_);
        // The token is advanced by hand here instead of through `bump()`. `prev_end_` must be set
        // before the next token replaces `token_`, because spans are closed from it.
        prev_end_ = token_.end;
        if (token_.has_escape && is_keyword_kind(cur_kind())) {
            // a member name, also when written with escapes
        }
        token_ = lexer_.next_token();
        m.id = {TSEnumMemberNameTag::Identifier, n};
    } else if (at(Kind::Str)) {
        StringLiteral* s = make<StringLiteral>();
        *s = parse_string_literal();
        m.id = {TSEnumMemberNameTag::String, s};
    } else if (at(Kind::LBrack)) {
        bump();
        const uint8_t saved = ctx_;
        // `in` counts as an operator inside the brackets, whatever the surrounding context says.
        // The old bits are restored as soon as the expression ends; the initializer below does the
        // same.
        ctx_ |= ctx::In;
        Expression e = parse_assignment_expression(true);
        ctx_ = saved;
        if (e.tag == ExpressionTag::StringLiteral) {
            m.id = {TSEnumMemberNameTag::ComputedString, e.node};
        } else if (e.tag == ExpressionTag::TemplateLiteral &&
                   e.as<TemplateLiteral>()->expressions.empty()) {
            m.id = {TSEnumMemberNameTag::ComputedTemplateString, e.node};
        } else {
            // An expression that already failed fatally keeps its own error instead of getting a
            // second one about the name.
            if (!has_fatal()) {
                if (e.tag == ExpressionTag::NumericLiteral)
                    report_fatal<&diagnostics::enum_member_numeric_name>(span_of_node(e.node));
                else
                    report_fatal<&diagnostics::enum_member_computed_name>(span_of_node(e.node));
            }
            stand_in();
        }
        expect(Kind::RBrack);
    } else if (is_numeric_kind(cur_kind())) {
        report_fatal<&diagnostics::enum_member_numeric_name>(cur_span());
        stand_in();
    } else if (at(Kind::NoSubstitutionTemplate) || at(Kind::TemplateHead)) {
        report_fatal<&diagnostics::enum_member_computed_name>(cur_span());
        stand_in();
    } else {
        unexpected();
        stand_in();
    }
    m.initializer = kNoExpression;
    if (eat(Kind::Eq)) {
        const uint8_t saved = ctx_;
        ctx_ |= ctx::In;
        m.initializer = parse_assignment_expression(true);
        ctx_ = saved;
    }
    m.span = span_from(start);
    return m;
}

Statement Parser::parse_ambient_external_module(uint32_t start, const Modifiers& modifiers) {
    TSModuleDeclaration* d = make<TSModuleDeclaration>();
    d->id.tag = TSModuleDeclarationNameTag::StringLiteral;
    d->id.string_literal = parse_string_literal();
    d->kind = TSModuleDeclarationKind::Module;
    if (at(Kind::LCurly)) {
        // Without a block the declaration must end here: at `;`, before `}`, at the end of input
        // or at a line break. In `declare module "a" b` none of these holds, and the error is
        // placed with zero width right after `"a"`.
        d->body = {TSModuleDeclarationBodyTag::TSModuleBlock, parse_module_block()};
    } else if (!eat(Kind::Semicolon) && !at(Kind::RCurly) && !at(Kind::Eof) &&
               !token_.on_new_line) {
        report_fatal<&diagnostics::missing_semicolon>(Span{prev_end_, prev_end_});
    }
    check_modifiers(modifiers, modifier_mask(MK::Declare), true);
    d->declare = modifiers.has(MK::Declare);
    d->span = span_from(start);
    return {StatementTag::TSModuleDeclaration, d};
}

TSModuleDeclaration* Parser::parse_namespace(uint32_t start, TSModuleDeclarationKind kind,
                                             const Modifiers& modifiers) {
    // Each dotted name recurses once, so the nesting guard is needed for long chains. When it
    // refuses, the caller gets an empty node and no token is consumed.
    if (!enter_nesting()) return make<TSModuleDeclaration>();
    TSModuleDeclaration* d = make<TSModuleDeclaration>();
    d->id.tag = TSModuleDeclarationNameTag::Identifier;
    d->id.identifier = parse_binding_identifier();
    d->kind = kind;
    if (at(Kind::Dot)) {
        bump();
        const uint32_t inner_start = token_.start;
        // `namespace A.B.C {}` becomes `A` with the body `B`, whose body is `C`, whose body is the
        // block. The inner ones start at their own names and get empty modifiers, so `declare` is
        // recorded on `A` alone.
        d->body = {TSModuleDeclarationBodyTag::TSModuleDeclaration,
                   parse_namespace(inner_start, kind, Modifiers{})};
    } else {
        d->body = {TSModuleDeclarationBodyTag::TSModuleBlock, parse_module_block()};
    }
    check_modifiers(modifiers, modifier_mask(MK::Declare), true);
    d->declare = modifiers.has(MK::Declare);
    d->span = span_from(start);
    return d;
}

TSModuleBlock* Parser::parse_module_block() {
    const uint32_t start = token_.start;
    const Span open = cur_span();
    expect(Kind::LCurly);
    TSModuleBlock* b = make<TSModuleBlock>();
    const uint8_t saved = ctx_;
    // Statements in the block are not at the top level of the program. The bit is restored before
    // the closing brace is consumed.
    ctx_ &= static_cast<uint8_t>(~ctx::TopLevel);
    // Statements and directives gather on stacks shared by nested blocks. The marks note the
    // heights on entry, and `take_list` below takes what lies above them; without the marks this
    // block would also take the entries of the blocks around it.
    const size_t directives_mark = directive_stack_.size();
    const size_t statements_mark = statement_stack_.size();
    parse_statement_list();
    ctx_ = saved;
    if (!at(Kind::RCurly) && !has_fatal())
        report_fatal<&diagnostics::expected_but_found>("}", to_str(cur_kind()), cur_span(), open);
    bump();
    b->directives = take_list(directive_stack_, directives_mark);
    b->body = take_list(statement_stack_, statements_mark);
    b->span = span_from(start);
    return b;
}

Statement Parser::parse_global_declaration(uint32_t start, const Modifiers& modifiers) {
    bump();  // `global`
    TSGlobalDeclaration* g = make<TSGlobalDeclaration>();
    TSModuleBlock* block = parse_module_block();
    // The block is copied by value into the declaration node, which holds its body inline and not
    // as a pointer.
    g->body = *block;
    check_modifiers(modifiers, modifier_mask(MK::Declare), true);
    g->declare = modifiers.has(MK::Declare);
    g->span = span_from(start);
    return {StatementTag::TSGlobalDeclaration, g};
}

}  // namespace korva::js_parser
