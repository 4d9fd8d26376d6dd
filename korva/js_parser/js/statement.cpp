// Statement lists, directives and the statements without a grammar of their own.
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_parser {

using namespace js_ast;

namespace {

// An identifier, `await` or a word from `async` through `yield`.
constexpr bool is_using_binding_start(Kind k) {
    // The second test is a range check on enumerator values, so it depends on how `Kind` is
    // ordered. Moving a word into or out of the run from `Async` to `Yield` changes what every
    // `using` look-ahead accepts.
    return k == Kind::Ident || k == Kind::Await || (k >= Kind::Async && k <= Kind::Yield);
}
// Tells whether a `let` just consumed opens a declaration. `in` and `instanceof` are excluded
// because in `let in obj` the word is an ordinary variable used as an operand. `[` and `{` begin
// destructuring patterns.
constexpr bool can_follow_let(Kind k) {
    return k == Kind::Ident || (is_keyword_kind(k) && k != Kind::In && k != Kind::Instanceof) ||
           k == Kind::LBrack || k == Kind::LCurly;
}
// Every context except `StatementList` is a position where the grammar takes one statement, such
// as an `if` branch, a loop body or the target of a label. Lexical declarations are reported
// there.
constexpr bool is_single_statement(StatementContext sc) {
    return sc != StatementContext::StatementList;
}

}  // namespace

// Leaves its statements on the shared `statement_stack_` above whatever was there before, and its
// directives on `directive_stack_`. It collects neither, so the caller has to take them off.
void Parser::parse_statement_list() {
    const size_t mark = statement_stack_.size();
    const bool top_level = (ctx_ & ctx::TopLevel) != 0;
    // Tracking applies while it is still open whether the source is a script or a module: the kind
    // is `Auto`, the list is the top-level one, and `await` is not yet a keyword.
    bool tracking =
        source_type_.module_kind == ModuleKind::Auto && top_level && !(ctx_ & ctx::Await);
    bool prologue = true;
    // A `}` ends the list when it is nested, as in a function body. At top level nothing is open
    // for it to close, so it goes on to the statement parser instead of silently ending the
    // program.
    while (!(at(Kind::RCurly) && !top_level) && !at(Kind::Eof) && !at(Kind::Undetermined) &&
           !has_fatal()) {
        // Tested before each item, so the item that revealed the module syntax was still parsed
        // under the old reading of `await`, and the new one starts with the next item. Earlier
        // items that read `await` as a name are already in `reparse_points_`. The `Await` bit is
        // not cleared again when the list ends.
        if (tracking && module_record_.has_module_syntax) {
            ctx_ |= ctx::Await;
            tracking = false;
        }
        if (tracking)
            parse_tracked_item(mark);
        else
            push(statement_stack_, parse_statement_list_item(StatementContext::StatementList));
        // Must follow the push, since `take_directive` looks at the top of the stack. The first
        // item that is no directive ends the prologue for good: in `"a"; f(); "b"` just `"a"`
        // becomes a directive and `"b"` stays a statement.
        if (prologue) prologue = take_directive();
    }
}

// The statement just pushed, when it is a string-literal statement of the
// prologue, becomes a directive; tells whether the prologue goes on.
bool Parser::take_directive() {
    const Statement s = statement_stack_.back();
    if (s.tag != StatementTag::ExpressionStatement) return false;
    ExpressionStatement* es = s.as<ExpressionStatement>();
    // The start positions differ when the string is parenthesized. In `("use strict")` the
    // statement starts at the parenthesis and the literal one character later, so it stays an
    // ordinary expression statement.
    if (es->expression.tag != ExpressionTag::StringLiteral ||
        es->expression.as<StringLiteral>()->span.start != es->span.start)
        return false;
    StringLiteral* lit = es->expression.as<StringLiteral>();
    Directive d;
    d.span = es->span;
    d.expression = *lit;
    // Cuts the quotes off the source text and leaves escapes as written. For `'use strict'` at
    // offset 0 the literal is 12 long, so `substr(1, 10)` yields `use strict`.
    d.directive = Atom(source_.substr(lit->span.start + 1, lit->span.size() - 2));
    directive_stack_.push_back(d);
    // Popping keeps the string from showing up both as a directive and as a body statement. It
    // also means directives do not count in the indexes that `parse_tracked_item` records.
    statement_stack_.pop_back();
    return true;
}

// One top-level item of an `Auto` source, remembered for a second parse
// when it read `await` as an identifier (pushed on the statement stack of
// the list that starts at `mark`).
[[gnu::noinline]] void Parser::parse_tracked_item(size_t mark) {
    // Cleared for each item, so that a set flag after the parse speaks about this item alone.
    await_as_identifier_ = false;
    // Taken before the item's first token is consumed, so a second parse can begin exactly there.
    Checkpoint cp = checkpoint();  // no fatal error is recorded here
    Statement s = parse_statement_list_item(StatementContext::StatementList);
    // The index is computed before the push, which makes it the item's own position in the list.
    // With two statements already above `mark` it is 2. The checkpoint is moved into the record,
    // so it cannot be used after this.
    if (await_as_identifier_)
        reparse_points_.push_back(
            {static_cast<uint32_t>(statement_stack_.size() - mark), std::move(cp)});
    push(statement_stack_, s);
}

// Entry point for nested statements as well as list items: branches, loop bodies and labels come
// back through here. That is why the nesting guard sits here; when it refuses, the caller gets a
// dummy statement and no token is consumed by this method.
Statement Parser::parse_statement_list_item(StatementContext sc) {
    if (!enter_nesting()) return dummy_statement();
    // Both values are copied before parsing because they belong to the statement's first token,
    // and the lexer moves on as the statement is read.
    const std::optional<uint32_t> pure_index = lexer_.pure_comment_index;
    const bool no_side_effects = lexer_.no_side_effects_pending;
    Statement s = parse_statement_by_kind(sc);
    if (pure_index || no_side_effects) note_statement_annotations(s, pure_index, no_side_effects);
    return s;
}

// One call per statement kind and nothing else, so that the frame that
// every nested statement passes through stays thin.
Statement Parser::parse_statement_by_kind(StatementContext sc) {
    // Handed to the parsers that need the first token's position; the others read `token_.start`
    // themselves, so no token may be consumed before the switch.
    const uint32_t start = token_.start;
    switch (cur_kind()) {
        case Kind::LCurly:
            return parse_block_statement();
        case Kind::Semicolon:
            return parse_empty_statement();
        case Kind::Var:
            return parse_var_statement();
        // A `let` spelled with a unicode escape does not act as the keyword, so it is read as a
        // plain name.
        case Kind::Let:
            if (!token_.has_escape) return parse_let_statement(sc);
            return parse_expression_or_labeled_statement();
        case Kind::Const:
            // `const enum` is a TypeScript declaration, and one token of look-ahead separates it
            // from `const x = 1`.
            if (is_ts() && peek_token().kind == Kind::Enum)
                return parse_ts_declaration_statement(start);
            return parse_const_statement(sc);
        case Kind::Abstract:
        case Kind::Accessor:
        case Kind::Declare:
        case Kind::Enum:
        case Kind::Global:
        case Kind::Interface:
        case Kind::Module:
        case Kind::Namespace:
        case Kind::Private:
        case Kind::Protected:
        case Kind::Public:
        case Kind::Readonly:
        case Kind::Static:
        case Kind::Type:
            // These words are mostly valid names too, so the look-ahead decides. `type T = string`
            // is a declaration, while `type = 1` falls through to the expression path.
            if (is_ts() && ts_declaration_follows()) return parse_ts_declaration_statement(start);
            return parse_expression_or_labeled_statement();
        case Kind::Using:
            if (is_using_declaration()) return parse_using_statement(start, sc);
            return parse_expression_or_labeled_statement();
        case Kind::Await:
            // `await using x = f()` declares a resource, whereas `await using` followed by
            // something else is an expression that happens to mention a variable called `using`.
            if (is_await_using_declaration()) return parse_using_statement(start, sc);
            return parse_expression_or_labeled_statement();
        case Kind::Function:
            // The last argument tells the function parser that it stands where a single statement
            // is expected, such as an `if` branch.
            return parse_function_declaration(start, false, is_single_statement(sc));
        case Kind::Async:
            return parse_async_statement(sc);
        case Kind::Class:
            return parse_plain_class_statement(sc);
        case Kind::At:
            return parse_decorated_statement(sc);
        case Kind::Import:
            return parse_import_statement();
        case Kind::Export:
            return parse_plain_export_statement();
        case Kind::If:
            return parse_if_statement();
        case Kind::While:
            return parse_while_statement();
        case Kind::Do:
            return parse_do_while_statement();
        case Kind::For:
            return parse_for_statement();
        case Kind::Switch:
            return parse_switch_statement();
        case Kind::Try:
            return parse_try_statement();
        case Kind::With:
            return parse_with_statement();
        case Kind::Break:
            return parse_break_or_continue(true);
        case Kind::Continue:
            return parse_break_or_continue(false);
        case Kind::Return:
            return parse_return_statement();
        case Kind::Throw:
            return parse_throw_statement();
        case Kind::Debugger:
            return parse_debugger_statement();
        default:
            return parse_expression_or_labeled_statement();
    }
}

Statement Parser::parse_empty_statement() {
    const uint32_t start = token_.start;
    bump();
    EmptyStatement* e = make<EmptyStatement>();
    e->span = span_from(start);
    return {StatementTag::EmptyStatement, e};
}

Statement Parser::parse_var_statement() {
    const uint32_t start = token_.start;
    bump();
    // The flags select statement form, which includes the closing semicolon, and no `declare`
    // modifier. There is no single-statement check because `var` is legal as a bare body, as in
    // `if (a) var b;`.
    return {StatementTag::VariableDeclaration,
            parse_variable_declaration(start, VariableDeclarationKind::Var, true, false)};
}

Statement Parser::parse_const_statement(StatementContext sc) {
    const uint32_t start = token_.start;
    bump();
    return parse_lexical_declaration_statement(start, VariableDeclarationKind::Const, sc);
}

Statement Parser::parse_import_statement() {
    const uint32_t start = token_.start;
    Token next = peek_token();
    // `import(...)` and `import.meta` are expressions although they open with the keyword. The
    // keyword is only peeked past, so either parser still starts on `import`.
    if (next.kind == Kind::LParen || next.kind == Kind::Dot)
        return parse_expression_or_labeled_statement();
    return parse_import_declaration(start);
}

Statement Parser::parse_plain_export_statement() {
    return parse_export_statement(token_.start, {});
}

Statement Parser::parse_debugger_statement() {
    const uint32_t start = token_.start;
    bump();
    asi();
    DebuggerStatement* d = make<DebuggerStatement>();
    d->span = span_from(start);
    return {StatementTag::DebuggerStatement, d};
}

// A `#__PURE__` comment that no call took, and `#__NO_SIDE_EFFECTS__`.
void Parser::note_statement_annotations(Statement s, std::optional<uint32_t> pure_index,
                                        bool no_side_effects) {
    // A pure comment has to belong to a call, so one in front of a declaration or an `if` becomes
    // `PureUnused`. Testing for `Pure` leaves an annotation alone if its state has already
    // changed. The index predates the statement's parse and is therefore checked against the
    // current size.
    if (pure_index && s.tag != StatementTag::ExpressionStatement &&
        *pure_index < lexer_.comments.size() &&
        lexer_.comments[*pure_index].annotation == CommentAnnotation::Pure)
        lexer_.comments[*pure_index].annotation = CommentAnnotation::PureUnused;
    if (no_side_effects) mark_side_effect_free(s);
}

// The function a statement declares, under a no-side-effects annotation.
void Parser::mark_side_effect_free(Statement s) {
    // `tag` is an Expression tag or the export-default function tag.
    auto mark = [](uint8_t tag, void* node) {
        // One raw byte is compared with tags of two enums, so this holds only while their values
        // do not collide. A match also fixes the type of the cast, and any other tag leaves the
        // node untouched.
        if (tag == static_cast<uint8_t>(ExpressionTag::FunctionExpression) ||
            tag == static_cast<uint8_t>(ExportDefaultKindTag::FunctionDeclaration))
            static_cast<Function*>(node)->pure = true;
        else if (tag == static_cast<uint8_t>(ExpressionTag::ArrowFunctionExpression))
            static_cast<ArrowFunctionExpression*>(node)->pure = true;
    };
    // Looks through the export wrapper, so `export function f() {}` is handled like `function f()
    // {}`. An export without a declaration, such as `export { f }`, has nothing to mark.
    if (s.tag == StatementTag::ExportNamedDeclaration) {
        const Declaration d = s.as<ExportNamedDeclaration>()->declaration;
        if (d.tag == DeclarationTag::Absent) return;
        // Reuses the declaration's raw tag as a statement tag, which requires both enums to give
        // the same number to the same kind of declaration.
        s = {static_cast<StatementTag>(d.raw()), d.node};
    } else if (s.tag == StatementTag::ExportDefaultDeclaration) {
        const ExportDefaultDeclarationKind d = s.as<ExportDefaultDeclaration>()->declaration;
        if (d.tag != ExportDefaultKindTag::ClassDeclaration) mark(d.raw(), d.node);
        return;
    }
    if (s.tag == StatementTag::FunctionDeclaration) {
        s.as<Function>()->pure = true;
    } else if (s.tag == StatementTag::VariableDeclaration) {
        VariableDeclaration* v = s.as<VariableDeclaration>();
        // The annotation reaches the first declarator of a `const`: in `const f = () => 1, g = ()
        // => 2` just `f` is marked. `let` and `var` are left alone.
        if (v->kind == VariableDeclarationKind::Const && !v->declarations.empty())
            mark(v->declarations[0].init.raw(), v->declarations[0].init.node);
    }
}

[[gnu::noinline]] Statement Parser::parse_async_statement(StatementContext sc) {
    const uint32_t start = token_.start;
    const Token next = peek_token();
    // A line break matters here: `async` followed by `function` on the next line is an expression
    // statement and then a separate, ordinary function.
    if (next.kind == Kind::Function && !next.on_new_line) {
        // Consumes `async` so that the function parser begins on `function`, while `start` still
        // points at `async` and keeps it inside the node's span.
        bump();
        return parse_function_declaration(start, true, is_single_statement(sc));
    }
    return parse_expression_or_labeled_statement();
}

// Returns the bare node, since `try`, `catch` and `finally` store a block directly;
// `parse_block_statement` wraps it for use as a statement.
BlockStatement* Parser::parse_block() {
    const uint32_t start = token_.start;
    const Span open = cur_span();
    expect(Kind::LCurly);
    // Nested blocks share one stack. Each remembers the height at entry and later takes what lies
    // above it, so an inner block must have removed its own items before the outer one collects.
    const size_t mark = statement_stack_.size();
    const uint8_t saved = ctx_;
    // Statements inside braces are not top-level. The saved context is put back after the loop,
    // whether that ended at `}`, at the end of input or on a fatal error.
    ctx_ &= static_cast<uint8_t>(~ctx::TopLevel);
    while (!at(Kind::RCurly) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal())
        push(statement_stack_, parse_statement_list_item(StatementContext::StatementList));
    ctx_ = saved;
    // The opening brace's span goes along so that a missing `}` can be reported together with the
    // brace it should match.
    expect_closing(Kind::RCurly, open);
    BlockStatement* b = make<BlockStatement>();
    b->span = span_from(start);
    b->body = take_list(statement_stack_, mark);
    return b;
}

Statement Parser::parse_block_statement() {
    return {StatementTag::BlockStatement, parse_block()};
}

// Shared by `if`, `while`, `do`, `with` and `switch`. It takes a full expression, so a comma
// sequence such as `(a, b)` is accepted.
Expression Parser::parse_parenthesized_condition() {
    const Span open = cur_span();
    expect(Kind::LParen);
    Expression e = parse_expression();
    expect_closing(Kind::RParen, open);
    return e;
}

Statement Parser::finish_expression_statement(uint32_t start, Expression e) {
    // Comes before the span is taken, so that a written semicolon is part of the statement.
    asi();
    ExpressionStatement* s = make<ExpressionStatement>();
    s->span = span_from(start);
    s->expression = e;
    return {StatementTag::ExpressionStatement, s};
}

// A label looks like an expression until the colon, so the expression is parsed first and then
// reinterpreted. This avoids a look-ahead for every statement that starts with a name.
Statement Parser::parse_expression_or_labeled_statement() {
    const uint32_t start = token_.start;
    const bool starts_with_paren = at(Kind::LParen);
    Expression e = parse_expression();
    // `(a): b` yields the same identifier node as `a: b`, so the parenthesis has to be remembered
    // from before the parse to rule it out as a label.
    if (e.tag == ExpressionTag::IdentifierReference && at(Kind::Colon) && !starts_with_paren) {
        IdentifierReference* id = e.as<IdentifierReference>();
        bump();
        LabeledStatement* l = make<LabeledStatement>();
        l->label.span = id->span;
        l->label.name = id->name;
        // The `Label` context makes the body a single statement, so `a: const b = 1` is reported.
        // Labels may be stacked, as in `a: b: for (;;) {}`, because the body comes back through
        // this method.
        l->body = parse_statement_list_item(StatementContext::Label);
        l->span = span_from(start);
        return {StatementTag::LabeledStatement, l};
    }
    return finish_expression_statement(start, e);
}

LabelIdentifier Parser::parse_label_identifier() {
    const Kind k = cur_kind();
    LabelIdentifier label;
    // `yield` and `await` are valid label names just where they are not keywords, which the
    // current context bits decide.
    if (k == Kind::Ident || is_contextual(k) || (k == Kind::Yield && !(ctx_ & ctx::Yield)) ||
        (k == Kind::Await && !(ctx_ & ctx::Await))) {
        check_identifier(k, ctx_, cur_span());
        label.span = cur_span();
        label.name = lexer_.name_text(token_);
        bump();
        return label;
    }
    // The offending token is left in place and the caller receives a label with an empty span at
    // 0.
    unexpected();
    label.span = {0, 0};
    return label;
}

Statement Parser::parse_lexical_declaration_statement(uint32_t start, VariableDeclarationKind kind,
                                                      StatementContext sc) {
    VariableDeclaration* d = parse_variable_declaration(start, kind, true, false);
    // The declaration is still returned after the report, so the tree stays complete for `if (a)
    // const b = 1;`.
    if (is_single_statement(sc) && kind != VariableDeclarationKind::Var)
        report<&diagnostics::lexical_declaration_single_statement>(d->span);
    return {StatementTag::VariableDeclaration, d};
}

Statement Parser::parse_let_statement(StatementContext sc) {
    const uint32_t start = token_.start;
    // The token after `let` decides its meaning, so `let` is consumed provisionally and the
    // position kept for a return.
    Checkpoint cp = checkpoint();
    bump();
    if (sc == StatementContext::StatementList && can_follow_let(cur_kind())) {
        // Keeping the look-ahead means there is no rewind, so the fatal error state that the
        // checkpoint took over has to be handed back by hand.
        fatal_ = std::move(cp.fatal);
        return {StatementTag::VariableDeclaration,
                parse_variable_declaration(start, VariableDeclarationKind::Let, true, false)};
    }
    // Copied before the rewind, which makes `let` the current token again. The branches below rely
    // on that: the expression parsers read `let` as a name, and the declaration paths have to bump
    // it a second time.
    const Kind next = cur_kind();
    rewind(std::move(cp));
    switch (next) {
        // An operator after `let` makes it a variable: `let = 5`, `let in obj` and `let + 1` are
        // all expressions.
        case Kind::In:
        case Kind::Instanceof:
        case Kind::Amp:
        case Kind::Amp2Eq:
        case Kind::AmpEq:
        case Kind::Caret:
        case Kind::CaretEq:
        case Kind::Eq:
        case Kind::Eq2:
        case Kind::Eq3:
        case Kind::GtEq:
        case Kind::LAngle:
        case Kind::LtEq:
        case Kind::Minus:
        case Kind::MinusEq:
        case Kind::Neq:
        case Kind::Neq2:
        case Kind::Percent:
        case Kind::PercentEq:
        case Kind::Pipe:
        case Kind::Pipe2Eq:
        case Kind::PipeEq:
        case Kind::Plus:
        case Kind::PlusEq:
        case Kind::Question2Eq:
        case Kind::RAngle:
        case Kind::ShiftLeft:
        case Kind::ShiftLeftEq:
        case Kind::ShiftRight:
        case Kind::ShiftRight3:
        case Kind::ShiftRight3Eq:
        case Kind::ShiftRightEq:
        case Kind::Slash:
        case Kind::SlashEq:
        case Kind::Star:
        case Kind::Star2:
        case Kind::Star2Eq:
        case Kind::StarEq:
            return finish_expression_statement(start, parse_assignment_expression(true));
        // A member access or a call on a variable called `let`, as in `let.x` or `let(1)`.
        case Kind::Dot:
        case Kind::LParen:
        case Kind::QuestionDot:
            return finish_expression_statement(start, parse_expression());
        default:
            break;
    }
    if (sc == StatementContext::StatementList) {
        // `let;` is a lone reference to a variable. Anything else that gets this far, such as `let
        // 5`, is treated as a declaration, so the complaint comes from the binding parser.
        if (next == Kind::Semicolon) return finish_expression_statement(start, parse_expression());
        bump();
        return parse_lexical_declaration_statement(start, VariableDeclarationKind::Let, sc);
    }
    // The grammar does not let an expression statement begin with `let [`, so even as a single
    // statement this is parsed as a declaration and then reported as misplaced. In `if (a) let`
    // followed by a name on the next line, `let` is instead an expression.
    if (next == Kind::LBrack) {
        bump();
        return parse_lexical_declaration_statement(start, VariableDeclarationKind::Let, sc);
    }
    return parse_expression_or_labeled_statement();
}

Statement Parser::parse_if_statement() {
    const uint32_t start = token_.start;
    bump();
    IfStatement* s = make<IfStatement>();
    s->test = parse_parenthesized_condition();
    s->consequent = parse_statement_list_item(StatementContext::If);
    s->alternate = kNoStatement;
    // A nested `if` reaches this line before the outer one does, so an `else` attaches to the
    // nearest `if`. `else if` needs no special case: the alternate is simply another
    // `IfStatement`.
    if (eat(Kind::Else)) s->alternate = parse_statement_list_item(StatementContext::If);
    s->span = span_from(start);
    return {StatementTag::IfStatement, s};
}

Statement Parser::parse_while_statement() {
    const uint32_t start = token_.start;
    bump();
    WhileStatement* s = make<WhileStatement>();
    s->test = parse_parenthesized_condition();
    s->body = parse_statement_list_item(StatementContext::While);
    s->span = span_from(start);
    return {StatementTag::WhileStatement, s};
}

Statement Parser::parse_do_while_statement() {
    const uint32_t start = token_.start;
    bump();
    DoWhileStatement* s = make<DoWhileStatement>();
    s->body = parse_statement_list_item(StatementContext::Do);
    expect(Kind::While);
    s->test = parse_parenthesized_condition();
    // The semicolon after `do ... while (...)` is optional even without a line break, so `do x();
    // while (y) z()` is valid and the stricter `asi()` is not used.
    eat(Kind::Semicolon);
    s->span = span_from(start);
    return {StatementTag::DoWhileStatement, s};
}

Statement Parser::parse_with_statement() {
    const uint32_t start = token_.start;
    bump();
    WithStatement* s = make<WithStatement>();
    s->object = parse_parenthesized_condition();
    s->body = parse_statement_list_item(StatementContext::With);
    s->span = span_from(start);
    return {StatementTag::WithStatement, s};
}

Statement Parser::parse_switch_statement() {
    const uint32_t start = token_.start;
    bump();
    SwitchStatement* s = make<SwitchStatement>();
    s->discriminant = parse_parenthesized_condition();
    const Span open = cur_span();
    expect(Kind::LCurly);
    // Clauses gather in a local vector while their statements use the shared stack, so the two
    // lists cannot mix.
    std::vector<SwitchCase> cases;
    const uint8_t saved = ctx_;
    // Covers the whole case block, clause tests included, and is undone once after the loop. The
    // error exit below therefore uses `break` and does not return.
    ctx_ &= static_cast<uint8_t>(~ctx::TopLevel);
    while (!at(Kind::RCurly) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        SwitchCase c;
        const uint32_t case_start = token_.start;
        if (at(Kind::Case)) {
            bump();
            c.test = parse_expression();
        } else if (at(Kind::Default)) {
            bump();
            c.test = kNoExpression;
        } else {
            // Something other than a clause stands between the braces. The error is fatal, and an
            // empty clause without a test is pushed before the loop is left.
            report_fatal<&diagnostics::expected_switch_clause>(cur_span());
            c.span = {0, 0};
            c.test = kNoExpression;
            push(cases, c);
            break;
        }
        expect(Kind::Colon);
        // Each clause takes its own slice of the stack. In `case 1: a(); b(); case 2: c();` the
        // first gets two statements and the second one, and in `case 1: case 2:` the first body is
        // empty.
        const size_t body_mark = statement_stack_.size();
        while (!at(Kind::Case) && !at(Kind::Default) && !at(Kind::RCurly) && !at(Kind::Eof) &&
               !at(Kind::Undetermined) && !has_fatal()) {
            Statement item = parse_statement_list_item(StatementContext::StatementList);
            // Looks at the clause's direct statements. In `case 0: { using x = f(); }` the item is
            // a block, so the declaration inside it is accepted.
            if (item.tag == StatementTag::VariableDeclaration) {
                VariableDeclaration* d = item.as<VariableDeclaration>();
                if (d->kind == VariableDeclarationKind::Using ||
                    d->kind == VariableDeclarationKind::AwaitUsing)
                    report<&diagnostics::using_in_bare_case>(d->span);
            }
            push(statement_stack_, item);
        }
        c.consequent = take_list(statement_stack_, body_mark);
        c.span = span_from(case_start);
        push(cases, c);
    }
    ctx_ = saved;
    expect_closing(Kind::RCurly, open);
    s->cases = list(cases);
    s->span = span_from(start);
    return {StatementTag::SwitchStatement, s};
}

Statement Parser::parse_try_statement() {
    const uint32_t start = token_.start;
    bump();
    TryStatement* s = make<TryStatement>();
    s->block = parse_block();
    // Kept because the error for a lone `try` is reported as an empty span right behind the
    // block's closing brace.
    const uint32_t block_end = prev_end_;
    if (at(Kind::Catch)) {
        const uint32_t catch_start = token_.start;
        bump();
        CatchClause* c = make<CatchClause>();
        // The parameter is optional: `catch {}` leaves `has_param` as it was constructed and goes
        // straight to the block.
        if (at(Kind::LParen)) {
            bump();
            c->has_param = true;
            const uint32_t pstart = token_.start;
            c->param.pattern = parse_binding_pattern();
            c->param.type_annotation = parse_type_annotation();
            c->param.span = span_from(pstart);
            expect(Kind::RParen);
        }
        c->body = parse_block();
        c->span = span_from(catch_start);
        s->handler = c;
    }
    if (eat(Kind::Finally)) s->finalizer = parse_block();
    // Either clause is enough. With neither, the error is recorded and the node is still returned
    // with both pointers null.
    if (!s->handler && !s->finalizer)
        report<&diagnostics::try_without_catch_or_finally>(Span{block_end, block_end});
    s->span = span_from(start);
    return {StatementTag::TryStatement, s};
}

Statement Parser::parse_break_or_continue(bool is_break) {
    const uint32_t start = token_.start;
    bump();
    LabelIdentifier label;
    bool has_label = false;
    // A label has to stand on the keyword's line. `break` followed by `foo` on the next line is a
    // break without a label and then a separate statement.
    if (!at(Kind::Eof) && !at(Kind::RCurly) && !at(Kind::Semicolon) && !token_.on_new_line) {
        label = parse_label_identifier();
        // Set even if the label parser reported an error, so a label with an empty span can go
        // with `has_label` being true.
        has_label = true;
    }
    asi();
    if (is_break) {
        BreakStatement* s = make<BreakStatement>();
        s->span = span_from(start);
        s->label = label;
        s->has_label = has_label;
        return {StatementTag::BreakStatement, s};
    }
    ContinueStatement* s = make<ContinueStatement>();
    s->span = span_from(start);
    s->label = label;
    s->has_label = has_label;
    return {StatementTag::ContinueStatement, s};
}

Statement Parser::parse_return_statement() {
    const uint32_t start = token_.start;
    // `return` has six characters, so the error for a misplaced return underlines the keyword and
    // not its argument.
    const Span keyword{token_.start, token_.start + 6};
    bump();
    ReturnStatement* s = make<ReturnStatement>();
    s->argument = kNoExpression;
    if (at(Kind::Semicolon)) {
        // When there is neither a semicolon nor an argument, the line break, `}` or end of input
        // already ends the statement, so `asi()` is needed after an argument alone. `return` with
        // `x` on the next line returns nothing.
        bump();
    } else if (!at(Kind::Eof) && !at(Kind::RCurly) && !token_.on_new_line) {
        s->argument = parse_expression();
        asi();
    }
    if (!(ctx_ & ctx::Return)) report<&diagnostics::return_outside_function>(keyword);
    s->span = span_from(start);
    return {StatementTag::ReturnStatement, s};
}

Statement Parser::parse_throw_statement() {
    const uint32_t start = token_.start;
    const Span keyword = cur_span();
    bump();
    // Unlike `return`, `throw` needs an operand, so a line break is an error here. Parsing goes on
    // with the expression on the next line as the argument.
    if (token_.on_new_line) report<&diagnostics::newline_after_throw>(keyword, cur_span());
    ThrowStatement* s = make<ThrowStatement>();
    s->argument = parse_expression();
    asi();
    s->span = span_from(start);
    return {StatementTag::ThrowStatement, s};
}

// --- for ---------------------------------------------------------------------------

Statement Parser::parse_for_statement() {
    const uint32_t start = token_.start;
    bump();
    bool for_await = false;
    if (at(Kind::Await)) {
        // Outside an async context the `await` is still consumed and recorded, so the rest of the
        // header is parsed as a `for await`.
        if (!(ctx_ & ctx::Await)) report_script_only<&diagnostics::await_outside_async>(cur_span());
        bump();
        for_await = true;
    }
    const Span paren = cur_span();
    expect(Kind::LParen);
    if (at(Kind::Var) || at(Kind::Const)) {
        const VariableDeclarationKind kind =
            at(Kind::Var) ? VariableDeclarationKind::Var : VariableDeclarationKind::Const;
        // Keeps the keyword's position in a member, because `parse_for_with_declaration` starts
        // after the keyword has been consumed. It passes the value on before any initializer is
        // parsed, so a nested `for` inside an initializer can overwrite the member without harm.
        decl_start_ = token_.start;
        bump();
        return parse_for_with_declaration(start, paren, kind, for_await);
    }
    // As in `parse_let_statement`, the look-ahead is kept if a binding follows. Otherwise `let` is
    // read again as a name, as in `for (let in obj)` or `for (let = 0; ; )`.
    if (at(Kind::Let)) {
        Checkpoint cp = checkpoint();
        decl_start_ = token_.start;
        bump();
        if (can_follow_let(cur_kind())) {
            fatal_ = std::move(cp.fatal);
            return parse_for_with_declaration(start, paren, VariableDeclarationKind::Let,
                                              for_await);
        }
        rewind(std::move(cp));
    }
    // The initializer is empty, as in `for (;;)`. The semicolon is left for `parse_for_loop_rest`
    // to consume.
    if (at(Kind::Semicolon))
        return parse_for_loop_rest(start, paren,
                                   {static_cast<uint8_t>(ForInitTag::Absent), nullptr}, for_await);
    if ((at(Kind::Await) && is_for_await_using_declaration()) ||
        (at(Kind::Using) && is_for_using_declaration()))
        return parse_for_using(start, paren, for_await);

    const uint32_t init_start = token_.start;
    const bool starts_with_let = at(Kind::Let);
    const bool plain_async = at(Kind::Async) && !token_.has_escape;
    const uint8_t saved = ctx_;
    // With `In` off the expression parser stops at `in`. Otherwise `for (a in b)` would be
    // swallowed as one relational expression and the loop kind could not be told.
    ctx_ &= static_cast<uint8_t>(~ctx::In);
    Expression init = parse_expression();
    ctx_ = saved;
    if (at(Kind::In)) {
        // The left side was read as an expression and is converted once `in` or `of` shows that it
        // is assigned to. In `for ([a, b] of c)` an array literal turns into a pattern.
        AssignmentTarget t = to_assignment_target(init);
        return parse_for_in_rest(start, paren, for_await, {t.raw(), t.node});
    }
    if (at(Kind::Of)) {
        // `for (async of x)` is reserved because it looks like the start of an async arrow
        // function. The report needs an unescaped `async` that makes up the whole left side, so
        // `for (async.x of y)` passes. A left side starting with `let`, such as `let.x`, is also
        // refused. `for await` is exempt from both checks.
        if (!for_await) {
            if (init.tag == ExpressionTag::IdentifierReference && plain_async &&
                init.as<IdentifierReference>()->span.start == init_start &&
                init.as<IdentifierReference>()->span.end == prev_end_)
                report<&diagnostics::for_of_async_left_side>(span_from(init_start));
            else if (starts_with_let)
                report<&diagnostics::for_of_let_left_side>(span_from(init_start));
        }
        AssignmentTarget t = to_assignment_target(init);
        return parse_for_of_rest(start, paren, for_await, {t.raw(), t.node});
    }
    return parse_for_loop_rest(start, paren, {init.raw(), init.node}, for_await);
}

Statement Parser::parse_for_with_declaration(uint32_t start, Span paren,
                                             VariableDeclarationKind kind, bool for_await) {
    const uint8_t saved = ctx_;
    ctx_ &= static_cast<uint8_t>(~ctx::In);
    // The first `false` turns off statement form: no semicolon is taken and a missing initializer
    // is not reported, as `for (const x of y)` has none. `parse_for_loop_rest` makes that check
    // once the loop kind is known.
    VariableDeclaration* d = parse_variable_declaration(decl_start_, kind, false, false);
    ctx_ = saved;
    if (at(Kind::In))
        return parse_for_in_rest(start, paren, for_await,
                                 {static_cast<uint8_t>(ForLeftTag::VariableDeclaration), d});
    if (at(Kind::Of))
        return parse_for_of_rest(start, paren, for_await,
                                 {static_cast<uint8_t>(ForLeftTag::VariableDeclaration), d});
    return parse_for_loop_rest(
        start, paren, {static_cast<uint8_t>(ForInitTag::VariableDeclaration), d}, for_await);
}

Statement Parser::parse_for_loop_rest(uint32_t start, Span paren, ForStatementInit init,
                                      bool for_await) {
    expect(Kind::Semicolon);
    // Now that the header is known to be a three-part loop, the initializer check skipped during
    // parsing is made up for. `for (const x; ; )` is reported, while `let x` and `var x` are fine
    // without a value.
    if (init.tag == static_cast<uint8_t>(ForInitTag::VariableDeclaration) &&
        !(ctx_ & ctx::Ambient)) {
        VariableDeclaration* d = init.as<VariableDeclaration>();
        for (const VariableDeclarator& v : d->declarations) {
            if (v.init.tag != ExpressionTag::Absent) continue;
            // Points at the name alone where there is one, and at the whole declarator for a
            // pattern.
            const Span at_binding =
                v.id.tag == BindingTag::Identifier ? v.id.as<BindingIdentifier>()->span : v.span;
            if (v.id.tag == BindingTag::Object || v.id.tag == BindingTag::Array)
                report<&diagnostics::destructuring_without_initializer>(at_binding);
            else if (v.kind == VariableDeclarationKind::Using ||
                     v.kind == VariableDeclarationKind::AwaitUsing)
                report<&diagnostics::using_without_initializer>(at_binding);
            else if (v.kind == VariableDeclarationKind::Const)
                report<&diagnostics::const_without_initializer>(at_binding);
        }
    }
    ForStatement* s = make<ForStatement>();
    s->init = init;
    s->test = kNoExpression;
    s->update = kNoExpression;
    const uint8_t saved = ctx_;
    // Test and update may use the `in` operator even when the loop sits where it is turned off.
    // The old context returns before the body, which is parsed under the surrounding rules.
    ctx_ |= ctx::In;
    // The check for `)` leaves `for (a;)` to the `expect` below, which reports the missing
    // semicolon instead of a missing expression.
    if (!at(Kind::Semicolon) && !at(Kind::RParen)) s->test = parse_expression();
    expect(Kind::Semicolon);
    if (!at(Kind::RParen)) s->update = parse_expression();
    ctx_ = saved;
    expect_closing(Kind::RParen, paren);
    // `for await` exists for `of` loops alone. The error is recorded and the loop is still built
    // as an ordinary one.
    if (for_await) report<&diagnostics::for_await_without_of>(span_from(start));
    s->body = parse_statement_list_item(StatementContext::For);
    s->span = span_from(start);
    return {StatementTag::ForStatement, s};
}

Statement Parser::parse_for_in_rest(uint32_t start, Span paren, bool for_await,
                                    ForStatementLeft left) {
    bump();
    ForInStatement* s = make<ForInStatement>();
    s->left = left;
    const uint8_t saved = ctx_;
    ctx_ |= ctx::In;
    // A full expression, so `for (k in a, b)` is valid and iterates over `b`.
    s->right = parse_expression();
    ctx_ = saved;
    expect_closing(Kind::RParen, paren);
    if (for_await) report<&diagnostics::for_await_without_of>(span_from(start));
    s->body = parse_statement_list_item(StatementContext::For);
    s->span = span_from(start);
    return {StatementTag::ForInStatement, s};
}

Statement Parser::parse_for_of_rest(uint32_t start, Span paren, bool for_await,
                                    ForStatementLeft left) {
    bump();
    ForOfStatement* s = make<ForOfStatement>();
    s->left = left;
    s->is_await = for_await;
    const uint8_t saved = ctx_;
    ctx_ |= ctx::In;
    // The grammar allows a single assignment expression after `of`, so the parse stops at the
    // comma in `for (x of a, b)` and the closing parenthesis is found missing.
    s->right = parse_assignment_expression(true);
    ctx_ = saved;
    expect_closing(Kind::RParen, paren);
    s->body = parse_statement_list_item(StatementContext::For);
    s->span = span_from(start);
    return {StatementTag::ForOfStatement, s};
}

Statement Parser::parse_for_using(uint32_t start, Span paren, bool for_await) {
    // The `For` context keeps a missing initializer from being reported, since `for (using x of
    // y)` has none. Should the header be a three-part loop, `parse_for_loop_rest` reports it.
    VariableDeclaration* d = parse_using_declaration(token_.start, StatementContext::For);
    if (at(Kind::Of))
        return parse_for_of_rest(start, paren, for_await,
                                 {static_cast<uint8_t>(ForLeftTag::VariableDeclaration), d});
    // A resource declaration cannot head a `for in` loop. It is reported by its kind, and the loop
    // is built anyway.
    if (at(Kind::In)) {
        if (d->kind == VariableDeclarationKind::AwaitUsing)
            report<&diagnostics::for_in_await_using_declaration>(d->span);
        else
            report<&diagnostics::for_in_using_declaration>(d->span);
        return parse_for_in_rest(start, paren, for_await,
                                 {static_cast<uint8_t>(ForLeftTag::VariableDeclaration), d});
    }
    return parse_for_loop_rest(
        start, paren, {static_cast<uint8_t>(ForInitTag::VariableDeclaration), d}, for_await);
}

// --- using look-aheads ----------------------------------------------------------------

bool Parser::is_using_declaration() {
    Checkpoint cp = checkpoint();
    bump();
    // The binding must be on the same line, or `using` is a plain name. `{` counts as a start so
    // that a pattern reaches the declaration parser and its specific error. `[` does not, because
    // `using[0]` is an element access.
    const bool yes =
        !token_.on_new_line && (is_using_binding_start(cur_kind()) || at(Kind::LCurly));
    rewind(std::move(cp));
    return yes;
}

bool Parser::is_await_using_declaration() {
    Checkpoint cp = checkpoint();
    bump();
    bool yes = false;
    // Neither gap may hold a line break: not between `await` and `using`, nor between `using` and
    // the name.
    if (at(Kind::Using) && !token_.on_new_line) {
        bump();
        yes = !token_.on_new_line && is_using_binding_start(cur_kind());
    }
    rewind(std::move(cp));
    return yes;
}

bool Parser::is_for_await_using_declaration() {
    Checkpoint cp = checkpoint();
    bump();
    bool yes = false;
    if (at(Kind::Using) && !token_.on_new_line) {
        bump();
        // Looser than the statement form: whatever follows `using` on the same line is taken as
        // the binding, and the declaration parser deals with it if it is not one.
        yes = !token_.on_new_line;
    }
    rewind(std::move(cp));
    return yes;
}

bool Parser::is_for_using_declaration() {
    Checkpoint cp = checkpoint();
    bump();
    bool yes = !token_.on_new_line && is_using_binding_start(cur_kind());
    // `of` is ambiguous here. In `for (using of items)` the loop assigns to a variable called
    // `using`, but in `for (using of = f(); ; )` the resource itself is called `of`. The token
    // behind `of` decides: `items` gives false and `=` gives true.
    if (yes && at(Kind::Of)) {
        bump();
        yes = at(Kind::Colon) || at(Kind::Eq) || at(Kind::Semicolon);
    }
    rewind(std::move(cp));
    return yes;
}

// --- declarations -------------------------------------------------------------------

VariableDeclaration* Parser::parse_variable_declaration(uint32_t start,
                                                        VariableDeclarationKind kind,
                                                        bool statement_form, bool declare) {
    // The caller has already consumed the keyword, so the current token is the first binding, and
    // `start` brings the keyword into the span.
    std::vector<VariableDeclarator> decls;
    push(decls, parse_variable_declarator(statement_form, kind));
    // A comma commits to another declarator, unless a fatal error has already ended parsing.
    while (eat(Kind::Comma) && !has_fatal())
        push(decls, parse_variable_declarator(statement_form, kind));
    if (statement_form) asi();
    VariableDeclaration* d = make<VariableDeclaration>();
    d->span = span_from(start);
    d->kind = kind;
    d->declare = declare;
    d->declarations = list(decls);
    return d;
}

VariableDeclarator Parser::parse_variable_declarator(bool statement_form,
                                                     VariableDeclarationKind kind) {
    VariableDeclarator v;
    const uint32_t start = token_.start;
    v.kind = kind;
    v.id = parse_binding_target();
    if (lexer_.pure_comment_index && *lexer_.pure_comment_index < lexer_.comments.size() &&
        lexer_.comments[*lexer_.pure_comment_index].annotation == CommentAnnotation::Pure)
        lexer_.comments[*lexer_.pure_comment_index].annotation = CommentAnnotation::PureUnused;
    v.init = kNoExpression;
    if (is_ts()) {
        // `let x?: T` is not valid, but skipping the question mark lets the type and initializer
        // still be parsed.
        if (at(Kind::Question)) {
            report<&diagnostics::optional_declaration>(cur_span());
            bump();
        }
        Span bang{};
        // The `!` of `let x!: number` promises a later assignment. Its span is kept because both
        // errors about it are raised after further tokens have been read.
        if (at(Kind::Bang) && !token_.on_new_line) {
            bang = cur_span();
            v.definite = true;
            bump();
        }
        v.type_annotation = parse_type_annotation();
        if (eat(Kind::Eq)) {
            v.init = parse_assignment_expression(true);
            if (v.definite) report<&diagnostics::definite_with_initializer>(bang);
            // `declare const x = 1;` gives its value as written; an ambient `var`
            // or `let`, or a const with a type as well, may not have one.
            const bool plain_kind = kind == VariableDeclarationKind::Var ||
                                    kind == VariableDeclarationKind::Let ||
                                    kind == VariableDeclarationKind::Const;
            // `using` kinds are left out of this check. The report reads the span by casting the
            // untyped node pointer, so every expression node must have its span as its first
            // member.
            if ((ctx_ & ctx::Ambient) && plain_kind &&
                (kind != VariableDeclarationKind::Const || v.type_annotation))
                report<&diagnostics::initializer_in_ambient_context>(
                    *static_cast<const Span*>(v.init.node));
        } else if (v.definite && !v.type_annotation) {
            report<&diagnostics::definite_without_type>(bang);
        }
    } else if (eat(Kind::Eq)) {
        v.init = parse_assignment_expression(true);
    }
    // Runs for statements; loop headers are checked in `parse_for_loop_rest` instead. Ambient
    // declarations are exempt, since `declare const x: number;` has no value. A plain `let x;`
    // passes.
    if (statement_form && v.init.tag == ExpressionTag::Absent && !(ctx_ & ctx::Ambient)) {
        const Span at_binding = span_from(start);
        if (v.id.tag == BindingTag::Object || v.id.tag == BindingTag::Array)
            report<&diagnostics::destructuring_without_initializer>(at_binding);
        else if (kind == VariableDeclarationKind::Using ||
                 kind == VariableDeclarationKind::AwaitUsing)
            report<&diagnostics::using_without_initializer>(at_binding);
        else if (kind == VariableDeclarationKind::Const)
            report<&diagnostics::const_without_initializer>(at_binding);
    }
    v.span = span_from(start);
    return v;
}

VariableDeclaration* Parser::parse_using_declaration(uint32_t start, StatementContext sc) {
    VariableDeclarationKind kind = VariableDeclarationKind::Using;
    if (at(Kind::Await)) {
        bump();
        expect(Kind::Using);
        kind = VariableDeclarationKind::AwaitUsing;
    } else {
        advance(Kind::Using);
    }
    // Affects the missing-initializer check in the declarator. No semicolon is taken here in
    // either form, so `parse_using_statement` does that itself.
    const bool statement_form = sc != StatementContext::For;
    std::vector<VariableDeclarator> decls;
    for (;;) {
        VariableDeclarator v = parse_variable_declarator(statement_form, kind);
        // Patterns are refused, because a resource declaration binds plain names, yet the
        // declarator is kept in the list.
        if (v.id.tag != BindingTag::Identifier)
            report<&diagnostics::using_with_binding_pattern>(v.span);
        push(decls, v);
        if (has_fatal() || !eat(Kind::Comma)) break;
    }
    VariableDeclaration* d = make<VariableDeclaration>();
    d->span = span_from(start);
    d->kind = kind;
    d->declarations = list(decls);
    return d;
}

Statement Parser::parse_using_statement(uint32_t start, StatementContext sc) {
    VariableDeclaration* d = parse_using_declaration(start, sc);
    asi();
    // The span set by `parse_using_declaration` ends before the semicolon, so it is taken again
    // after `asi()`.
    d->span = span_from(start);
    // Skipped after a fatal error, so that a broken declaration does not bring a second message
    // about its position.
    if (is_single_statement(sc) && !has_fatal())
        report<&diagnostics::lexical_declaration_single_statement>(d->span);
    return {StatementTag::VariableDeclaration, d};
}

}  // namespace korva::js_parser
