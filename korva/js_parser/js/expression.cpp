// Operator expressions: assignment, conditional, yield, arrows, binary and
// logical operators, unary, await and update expressions, sequences.
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"
#include "platform/system/fatal.h"

namespace korva::js_parser {

using namespace js_ast;

namespace {

// Kinds that may stand right after `(` as a parameter name in classify_arrow. `this` is included
// because a TypeScript parameter list may begin with `this: T`.
constexpr bool is_identifier_like(Kind k) {
    return k == Kind::Ident || k == Kind::Await || k == Kind::Yield || k == Kind::This ||
           is_contextual(k);
}
// A literal cannot name a rest parameter, so classify_arrow answers False when one of these kinds
// follows `(...`.
constexpr bool is_literal_kind(Kind k) {
    return is_numeric_kind(k) || k == Kind::Str || k == Kind::RegExp || k == Kind::True ||
           k == Kind::False || k == Kind::Null;
}

// Binding strength of a binary operator; a higher number binds tighter, and 0 means the token is
// no binary operator and ends the loop in parse_binary_rest. In `a + b * c` the right side of `+`
// is read with minimum 15, so `*` at 16 is taken into it and the result is `a + (b * c)`.
uint8_t binary_level(Kind k) {
    switch (k) {
        case Kind::Question2:
            return 6;
        case Kind::Pipe2:
            return 7;
        case Kind::Amp2:
            return 8;
        case Kind::Pipe:
            return 9;
        case Kind::Caret:
            return 10;
        case Kind::Amp:
            return 11;
        case Kind::Eq2:
        case Kind::Neq:
        case Kind::Eq3:
        case Kind::Neq2:
            return 12;
        case Kind::LAngle:
        case Kind::RAngle:
        case Kind::LtEq:
        case Kind::GtEq:
        case Kind::Instanceof:
        case Kind::In:
        // The two type operators rank with the relational ones, so `a + b as T` applies to the
        // sum: the right side of `+` is read with minimum 15 and stops at `as`, which has 13.
        case Kind::As:
        case Kind::Satisfies:
            return 13;
        case Kind::ShiftLeft:
        case Kind::ShiftRight:
        case Kind::ShiftRight3:
            return 14;
        case Kind::Plus:
        case Kind::Minus:
            return 15;
        case Kind::Star:
        case Kind::Slash:
        case Kind::Percent:
            return 16;
        case Kind::Star2:
            return 17;
        default:
            return 0;
    }
}

// Ends the process for a kind that the caller should have filtered out. Being noreturn, it lets
// the switches below have a default branch without a return value.
[[noreturn]] void unreachable_operator(const char* what, Kind k) {
    std::string message = std::string("internal error: entered unreachable code: ") + what + ": " +
                          std::string(kind_name(k));
    platform::fatal_stop(message.c_str());
}

BinaryOperator binary_operator(Kind k) {
    switch (k) {
        case Kind::Eq2:
            return BinaryOperator::Equality;
        case Kind::Neq:
            return BinaryOperator::Inequality;
        case Kind::Eq3:
            return BinaryOperator::StrictEquality;
        case Kind::Neq2:
            return BinaryOperator::StrictInequality;
        case Kind::LAngle:
            return BinaryOperator::LessThan;
        case Kind::LtEq:
            return BinaryOperator::LessEqualThan;
        case Kind::RAngle:
            return BinaryOperator::GreaterThan;
        case Kind::GtEq:
            return BinaryOperator::GreaterEqualThan;
        case Kind::Plus:
            return BinaryOperator::Addition;
        case Kind::Minus:
            return BinaryOperator::Subtraction;
        case Kind::Star:
            return BinaryOperator::Multiplication;
        case Kind::Slash:
            return BinaryOperator::Division;
        case Kind::Percent:
            return BinaryOperator::Remainder;
        case Kind::Star2:
            return BinaryOperator::Exponential;
        case Kind::ShiftLeft:
            return BinaryOperator::ShiftLeft;
        case Kind::ShiftRight:
            return BinaryOperator::ShiftRight;
        case Kind::ShiftRight3:
            return BinaryOperator::ShiftRightZeroFill;
        case Kind::Pipe:
            return BinaryOperator::BitwiseOR;
        case Kind::Caret:
            return BinaryOperator::BitwiseXOR;
        case Kind::Amp:
            return BinaryOperator::BitwiseAnd;
        case Kind::In:
            return BinaryOperator::In;
        case Kind::Instanceof:
            return BinaryOperator::Instanceof;
        default:
            unreachable_operator("Binary Operator", k);
    }
}

// The empty result doubles as the test for whether the current token is an assignment operator at
// all; parse_assignment_rest relies on that and has no separate check.
std::optional<AssignmentOperator> assignment_operator(Kind k) {
    switch (k) {
        case Kind::Eq:
            return AssignmentOperator::Assign;
        case Kind::PlusEq:
            return AssignmentOperator::Addition;
        case Kind::MinusEq:
            return AssignmentOperator::Subtraction;
        case Kind::StarEq:
            return AssignmentOperator::Multiplication;
        case Kind::SlashEq:
            return AssignmentOperator::Division;
        case Kind::PercentEq:
            return AssignmentOperator::Remainder;
        case Kind::Star2Eq:
            return AssignmentOperator::Exponential;
        case Kind::ShiftLeftEq:
            return AssignmentOperator::ShiftLeft;
        case Kind::ShiftRightEq:
            return AssignmentOperator::ShiftRight;
        case Kind::ShiftRight3Eq:
            return AssignmentOperator::ShiftRightZeroFill;
        case Kind::PipeEq:
            return AssignmentOperator::BitwiseOR;
        case Kind::CaretEq:
            return AssignmentOperator::BitwiseXOR;
        case Kind::AmpEq:
            return AssignmentOperator::BitwiseAnd;
        case Kind::Pipe2Eq:
            return AssignmentOperator::LogicalOr;
        case Kind::Amp2Eq:
            return AssignmentOperator::LogicalAnd;
        case Kind::Question2Eq:
            return AssignmentOperator::LogicalNullish;
        default:
            return std::nullopt;
    }
}

// Covers the same seven kinds as the prefix group in parse_unary_expression; the two lists have to
// change together, since a kind missing here is fatal.
UnaryOperator unary_operator(Kind k) {
    switch (k) {
        case Kind::Plus:
            return UnaryOperator::UnaryPlus;
        case Kind::Minus:
            return UnaryOperator::UnaryNegation;
        case Kind::Bang:
            return UnaryOperator::LogicalNot;
        case Kind::Tilde:
            return UnaryOperator::BitwiseNot;
        case Kind::Typeof:
            return UnaryOperator::Typeof;
        case Kind::Void:
            return UnaryOperator::Void;
        case Kind::Delete:
            return UnaryOperator::Delete;
        default:
            unreachable_operator("Unary Operator", k);
    }
}

// Reads the span without looking at the tag, so it depends on the span being the first thing in
// the node's memory. A node type laid out otherwise would yield garbage here.
Span span_of(Expression e) {
    // Every node begins with its span.
    return *static_cast<const Span*>(e.node);
}

}  // namespace

// Parses a full expression including the comma operator. A single expression comes back as it is;
// a sequence node appears only when a comma follows the first one.
Expression Parser::parse_expression() {
    const uint8_t saved = ctx_;
    // The Decorator flag is dropped for everything inside this expression, and the whole saved
    // mask is put back before returning.
    ctx_ &= static_cast<uint8_t>(~ctx::Decorator);
    const uint32_t start = token_.start;
    Expression first = parse_assignment_expression(true);
    if (at(Kind::Comma)) first = parse_sequence_rest(start, first);
    ctx_ = saved;
    return first;
}

// Expects the current token to be the first comma. For `a, b, c` it builds one flat node with
// three items whose span runs from `a` to the end of `c`. The fatal check comes before `eat`, so
// no further item is started once parsing has failed.
Expression Parser::parse_sequence_rest(uint32_t start, Expression first) {
    {
        std::vector<Expression> items{first};
        while (!has_fatal() && eat(Kind::Comma)) push(items, parse_assignment_expression(true));
        SequenceExpression* s = make<SequenceExpression>();
        s->span = span_from(start);
        s->expressions = list(items);
        first = {ExpressionTag::SequenceExpression, s};
    }
    return first;
}

// Entry point for one expression without a top-level comma. allow_return_type is false while the
// consequent of a conditional is read, where a `:` after `(a)` may belong to the conditional
// rather than to an arrow's return type. If enter_nesting refuses, a placeholder is returned and
// no token is read here.
Expression Parser::parse_assignment_expression(bool allow_return_type) {
    if (!enter_nesting()) return placeholder_expression();
    // The lexer's annotation marks must be looked at before parsing starts, because reading the
    // expression moves the lexer past the comment they describe.
    if (lexer_.no_side_effects_pending || lexer_.pure_comment_index.has_value())
        return parse_annotated_assignment_expression(allow_return_type);
    return parse_assignment_expression_inner(allow_return_type);
}

// An expression after a `#__PURE__` or `#__NO_SIDE_EFFECTS__` comment; the
// locals that hold the annotation stay out of the frame of the plain case.
Expression Parser::parse_annotated_assignment_expression(bool allow_return_type) {
    // Both marks are copied now; by the time the expression is complete the lexer may hold the
    // marks of a later comment.
    const bool no_side_effects = lexer_.no_side_effects_pending;
    const std::optional<uint32_t> pure_index = lexer_.pure_comment_index;
    Expression e = parse_assignment_expression_inner(allow_return_type);
    note_expression_annotations(e, pure_index, no_side_effects);
    return e;
}

// Applies the annotations to the finished expression. mark_pure_call does the marking as a side
// effect of the condition; when it finds no call to mark, the comment is downgraded from Pure to
// PureUnused, provided its index is in range and it still counts as Pure.
void Parser::note_expression_annotations(Expression e, std::optional<uint32_t> pure_index,
                                         bool no_side_effects) {
    if (pure_index && !mark_pure_call(e) && *pure_index < lexer_.comments.size() &&
        lexer_.comments[*pure_index].annotation == CommentAnnotation::Pure)
        lexer_.comments[*pure_index].annotation = CommentAnnotation::PureUnused;
    // Applies to a function or arrow that is itself the whole expression. For a call that merely
    // receives a function as an argument, nothing is marked.
    if (no_side_effects) {
        if (e.tag == ExpressionTag::FunctionExpression)
            e.as<Function>()->pure = true;
        else if (e.tag == ExpressionTag::ArrowFunctionExpression)
            e.as<ArrowFunctionExpression>()->pure = true;
    }
}

// Only these four tokens can open a `yield`, a parenthesized or generic arrow, or an async arrow,
// so other expressions skip the lookahead. An Absent head means the text was none of these and is
// parsed as an ordinary expression.
Expression Parser::parse_assignment_expression_inner(bool allow_return_type) {
    if (at(Kind::Yield) || at(Kind::Async) || at(Kind::LParen) || at(Kind::LAngle)) {
        Expression head = parse_assignment_head(allow_return_type);
        if (head.tag != ExpressionTag::Absent) return head;
    }
    // Start and parenthesis are recorded before the operand is parsed, since the resulting node
    // need not show that it was written in parentheses.
    const uint32_t start = token_.start;
    const bool starts_with_paren = at(Kind::LParen);
    return parse_assignment_tail(start, starts_with_paren, parse_binary_expression(1),
                                 allow_return_type);
}

// What follows the conditional expression `left`: `=>` after a lone name, an
// assignment operator, or nothing. The operand is handed over, not held in
// the frame above, which every nested expression passes through.
Expression Parser::parse_assignment_tail(uint32_t start, bool starts_with_paren, Expression left,
                                         bool allow_return_type) {
    // In `x => x + 1` the parameter has already been parsed as a plain reference, and
    // parse_simple_arrow turns it into the parameter. The `false` says that the arrow is not
    // async.
    if (left.tag == ExpressionTag::IdentifierReference && at(Kind::Arrow))
        return parse_simple_arrow(start, static_cast<IdentifierReference*>(left.node), false,
                                  allow_return_type);
    return parse_assignment_rest(start, starts_with_paren, left, allow_return_type);
}

// `yield`, arrows and async arrows; absent when the text is none of them.
Expression Parser::parse_assignment_head(bool allow_return_type) {
    // Inside a generator `yield` is an operator. Elsewhere it counts as one only if an operand
    // could begin on the same line, which leads to an error report in parse_yield_expression;
    // otherwise it falls through and is read as a name.
    if (at(Kind::Yield)) {
        bool is_operator = (ctx_ & ctx::Yield) != 0;
        if (!is_operator) {
            const Token next = peek_token();
            is_operator = !next.on_new_line && begins_operand_after_yield_or_await(next.kind);
        }
        if (is_operator) return parse_yield_expression();
    }
    if (at(Kind::Async) || at(Kind::LParen) || at(Kind::LAngle)) {
        // True commits to an arrow without a way back, Undecided asks for a trial parse that can
        // be undone, and False goes on to the remaining forms.
        const Tristate answer = classify_arrow_here();
        if (answer == Tristate::True) {
            ArrowHead head = parse_arrow_head();
            return parse_arrow_body(head, allow_return_type);
        }
        if (answer == Tristate::Undecided) {
            if (auto arrow = try_parse_parenthesized_arrow(allow_return_type)) return *arrow;
        }
    }
    // The classification above covers `async (` and `async <` but answers False for `async x =>
    // ...`, so that form gets its own attempt here.
    if (at(Kind::Async)) {
        if (auto arrow = try_async_simple_arrow(allow_return_type)) return *arrow;
    }
    return kNoExpression;
}

Expression Parser::parse_assignment_rest(uint32_t start, bool starts_with_paren, Expression left,
                                         bool allow_return_type) {
    // Needs the operator before `bump` moves past it; `op` holds it until the node is built.
    if (auto op = assignment_operator(cur_kind())) {
        // When parentheses are not kept in the tree, `([a]) = 1` and `[a] = 1` have the same tag
        // on the left, so the recorded opening parenthesis is what tells them apart. The report
        // does not stop the parse.
        if (starts_with_paren && !options_.keep_parentheses &&
            (left.tag == ExpressionTag::ArrayExpression ||
             left.tag == ExpressionTag::ObjectExpression))
            report<&diagnostics::cannot_assign_to_expression>(span_from(start));
        AssignmentTarget target = to_assignment_target(left);
        bump();
        AssignmentExpression* a = make<AssignmentExpression>();
        a->op = *op;
        a->left = target;
        // Recursing for the right side makes assignment right-associative: `a = b = 1` becomes `a
        // = (b = 1)`. The return-type restriction is passed on, because the right side may still
        // lie inside a conditional's consequent.
        a->right = parse_assignment_expression(allow_return_type);
        a->span = span_from(start);
        return {ExpressionTag::AssignmentExpression, a};
    }
    if (at(Kind::Question)) return parse_conditional(start, left);
    return left;
}

Expression Parser::parse_yield_expression() {
    const uint32_t start = token_.start;
    bump();
    // The token has already been consumed, so the span is rebuilt from the start and the five
    // letters of the keyword.
    if (!(ctx_ & ctx::Yield)) report<&diagnostics::yield_outside_generator>(Span{start, start + 5});
    YieldExpression* y = make<YieldExpression>();
    y->argument = kNoExpression;
    // A line break ends the expression: `yield` followed by `x` on the next line has no argument,
    // and `x` is left for the caller.
    if (!token_.on_new_line) {
        if (eat(Kind::Star)) y->delegate = true;
        // These tokens cannot begin an operand, so `[yield]` and `f(yield, 1)` give a node with an
        // absent argument. After `yield *` an operand is required and is parsed whatever comes
        // next.
        const bool ends = at(Kind::RParen) || at(Kind::RBrack) || at(Kind::RCurly) ||
                          at(Kind::Comma) || at(Kind::Semicolon) || at(Kind::Colon) ||
                          at(Kind::Eof);
        if (y->delegate || !ends) {
            const uint8_t saved = ctx_;
            // Setting the flag matters when the outer `yield` stood outside a generator: in `yield
            // yield x` the inner one is then taken as an operator without a second report.
            ctx_ |= ctx::Yield;
            y->argument = parse_assignment_expression(true);
            ctx_ = saved;
        }
    }
    y->span = span_from(start);
    return {ExpressionTag::YieldExpression, y};
}

// Kept out of line: the recursive descent would otherwise carry the
// checkpoint in every assignment-expression frame.
[[gnu::noinline]] Tristate Parser::classify_arrow_here() {
    // Pure lookahead: the parser is rewound whatever the answer, so the caller still stands on the
    // first token. classify_arrow only advances through tokens and builds no nodes.
    Checkpoint cp = checkpoint();
    const Tristate answer = classify_arrow();
    rewind(std::move(cp));
    return answer;
}

// Reads up to four tokens; the caller rewinds.
Tristate Parser::classify_arrow() {
    // `async` counts as a modifier only if the parenthesis or `<` follows on the same line; a line
    // break makes it an ordinary name.
    if (at(Kind::Async)) {
        bump();
        if (token_.on_new_line || !(at(Kind::LParen) || at(Kind::LAngle))) return Tristate::False;
    }
    if (at(Kind::LParen)) {
        bump();
        const Kind s = cur_kind();
        // `([` and `({` may open a destructuring pattern or a literal, and telling them apart
        // could take any number of tokens, so this is left to the trial parse.
        if (s == Kind::LBrack || s == Kind::LCurly) return Tristate::Undecided;
        bump();
        const Kind t = cur_kind();
        if (s == Kind::Dot3) {
            if (t == Kind::Ident) return Tristate::True;
            if (is_literal_kind(t)) return Tristate::False;
            return Tristate::Undecided;
        }
        // `()` is no expression by itself, so `=>` or `{` after it settles the matter. A colon is
        // ambiguous in TypeScript: in `a ? async() : b` it belongs to the conditional, in `(): T
        // => x` it opens a return type.
        if (s == Kind::RParen) {
            if (t == Kind::Arrow || t == Kind::LCurly) return Tristate::True;
            if (t == Kind::Colon) return is_ts() ? Tristate::Undecided : Tristate::False;
            return Tristate::False;
        }
        const bool modifier_word = s == Kind::Const || s == Kind::Default || s == Kind::Export ||
                                   s == Kind::In || s == Kind::Accessor || s == Kind::Abstract ||
                                   s == Kind::Declare || s == Kind::Out || s == Kind::Readonly ||
                                   s == Kind::Override || s == Kind::Private ||
                                   s == Kind::Protected || s == Kind::Public || s == Kind::Static;
        // Two words in a row, as in `(public x`, cannot be an expression, so a name after a
        // modifier means a parameter. `(readonly as T)` is the exception, a cast of a variable
        // with that name.
        if (modifier_word) {
            if (t == Kind::Ident) return Tristate::True;
            if (t == Kind::As) return Tristate::False;
            if (is_keyword_kind(t) && !is_reserved_word(t)) return Tristate::True;
            // These four are reserved and cannot be parameter names themselves. The other modifier
            // words can, so they continue below like any identifier.
            if (s == Kind::Const || s == Kind::Default || s == Kind::Export || s == Kind::In)
                return Tristate::False;
        } else if (!is_identifier_like(s)) {
            return Tristate::False;
        }
        if (t == Kind::Colon) return Tristate::True;
        // `(a, b)`, `(a = 1)` and `(a)` are valid both as expressions and as parameter lists; what
        // decides is whether `=>` comes after the closing parenthesis.
        if (t == Kind::Comma || t == Kind::Eq || t == Kind::RParen) return Tristate::Undecided;
        // An optional parameter is followed by one of the four tokens below, none of which can
        // begin the middle operand of a conditional. So `(a?: T)` is an arrow head and `(a ? b :
        // c)` is not.
        if (t == Kind::Question) {
            bump();
            const Kind u = cur_kind();
            return (u == Kind::Colon || u == Kind::Comma || u == Kind::RParen || u == Kind::Eq)
                       ? Tristate::True
                       : Tristate::False;
        }
        return Tristate::False;
    }
    if (at(Kind::LAngle)) {
        bump();
        Kind s = cur_kind();
        if (is_reserved_word(s) || (!is_keyword_kind(s) && s != Kind::Ident))
            return Tristate::False;
        // Without JSX, `<T` opens either a generic arrow or a type assertion, which only a trial
        // parse can separate. With JSX an element is possible as well, and the checks below look
        // further ahead.
        if (!(source_type_.jsx & 1)) return Tristate::Undecided;
        if (s == Kind::Const) {
            bump();
            s = cur_kind();
        }
        bump();
        const Kind t = cur_kind();
        // No JSX element name is followed directly by `,` or `=`, so `<T,>` and `<T = U>` are type
        // parameters.
        if (t == Kind::Comma || t == Kind::Eq) return Tristate::True;
        if (t == Kind::Extends) {
            bump();
            const Kind u = cur_kind();
            // Here `extends` is a JSX attribute, as in `<T extends=...`, `<T extends>` or `<T
            // extends/>`, rather than a type constraint.
            if (u == Kind::Eq || u == Kind::RAngle || u == Kind::Slash) return Tristate::False;
            if (u == Kind::Ident || u == Kind::Await ||
                (is_keyword_kind(u) && !is_reserved_word(u)))
                return Tristate::Undecided;
            return Tristate::True;
        }
        return Tristate::False;
    }
    return Tristate::False;
}

std::optional<Expression> Parser::try_parse_parenthesized_arrow(bool allow_return_type) {
    const uint32_t start = token_.start;
    // Start offsets that failed once are remembered. Without this, nested cases such as `(a = (b =
    // (c = 1)))` would retry each inner parenthesis for every outer attempt, and the work would
    // double with each level.
    if (rejected_arrows_.count(start)) return std::nullopt;
    // The trial may report errors, so the checkpoint includes a copy of the error state that a
    // rewind can restore.
    Checkpoint cp = checkpoint_copying_errors();
    ArrowHead head = parse_arrow_head();
    // A failed head means this is no arrow, and everything is undone. Once the head succeeds,
    // errors in the body no longer cause a retreat; they are reported as errors of the arrow.
    if (has_fatal() || at(Kind::Eof) || at(Kind::Undetermined)) {
        rejected_arrows_.insert(start);
        rewind(std::move(cp));
        return std::nullopt;
    }
    Expression arrow = parse_arrow_body(head, allow_return_type);
    // In the consequent of a conditional, `(a): b => c` is an arrow only when
    // the `:` of the conditional follows it.
    if (!allow_return_type && head.return_type && !at(Kind::Colon)) {
        rejected_arrows_.insert(start);
        rewind(std::move(cp));
        return std::nullopt;
    }
    // The trial stands: give back the fatal slot the checkpoint held.
    if (cp.fatal && !fatal_) {
        // A fatal error raised by the arrow itself takes precedence. The error count is restored
        // along with the slot it describes.
        fatal_ = std::move(cp.fatal);
        errors_at_fatal_ = cp.errors_at_fatal;
    }
    return arrow;
}

// Handles `async x => ...`. It first peeks for a name on the same line followed by `=>` and
// rewinds in either case, so when the form does not match, `async` is still there to be read as a
// name or call.
std::optional<Expression> Parser::try_async_simple_arrow(bool allow_return_type) {
    const uint32_t start = token_.start;
    Checkpoint cp = checkpoint();
    bump();
    bool arrow = false;
    const Kind k = cur_kind();
    if (!token_.on_new_line &&
        (k == Kind::Ident || k == Kind::Await || k == Kind::Yield || is_contextual(k))) {
        bump();
        arrow = at(Kind::Arrow);
    }
    rewind(std::move(cp));
    if (!arrow) return std::nullopt;
    bump();
    // The token after the name is known to be `=>`, which has no binary level, so this reads just
    // the name.
    Expression param = parse_binary_expression(1);
    // In a context where `await` is an operator, `async await => x` yields an await expression
    // here instead of a name.
    if (param.tag != ExpressionTag::IdentifierReference) {
        unexpected();
        return std::nullopt;
    }
    IdentifierReference* id = param.as<IdentifierReference>();
    // The name is reported but the arrow is still built, so parsing goes on with its body.
    if (id->name.view() == "await") report<&diagnostics::await_as_identifier_in_async>(id->span);
    return parse_simple_arrow(start, id, true, allow_return_type);
}

Expression Parser::parse_conditional(uint32_t start, Expression test) {
    // Kept so that a missing `:` can be reported together with the `?` it belongs to.
    const Span question = cur_span();
    bump();
    ConditionalExpression* c = make<ConditionalExpression>();
    c->test = test;
    const uint8_t saved = ctx_;
    // The consequent is enclosed by `?` and `:`, so `in` is an operator there even in a `for`
    // header that forbids it outside. The alternate has no such closing token and is parsed with
    // the restored flags.
    ctx_ |= ctx::In;
    // `false` makes an arrow with a return type prove that a `:` is left over for this
    // conditional.
    c->consequent = parse_assignment_expression(false);
    ctx_ = saved;
    if (!at(Kind::Colon))
        report_fatal<&diagnostics::expected_conditional_colon>(to_str(cur_kind()), cur_span(),
                                                               question);
    bump();
    c->alternate = parse_assignment_expression(true);
    c->span = span_from(start);
    return {ExpressionTag::ConditionalExpression, c};
}

// Reads one operand with its prefix and postfix operators but no binary ones. Callers that must
// not swallow a following `+` or `&&` use this: the binary loop, `await` and prefix `++`.
Expression Parser::parse_operand() {
    const uint32_t start = token_.start;
    switch (cur_kind()) {
        case Kind::Await:
        case Kind::Delete:
        case Kind::Typeof:
        case Kind::Void:
        case Kind::Bang:
        case Kind::Minus:
        case Kind::Plus:
        case Kind::Tilde:
            return parse_unary_expression(start);
        case Kind::LAngle:
            if (source_type_.jsx & 1) return parse_update_expression(start);
            return parse_unary_expression(start);
        default:
            return parse_update_expression(start);
    }
}

// Precedence climbing: reads an operand and then the operators that bind tighter than min_level.
// The lowest level in binary_level is 6, so a caller passing 1 accepts all of them.
Expression Parser::parse_binary_expression(uint8_t min_level) {
    if (!enter_nesting()) return placeholder_expression();
    const uint32_t start = token_.start;
    const Kind first_kind = cur_kind();
    // The operand goes straight to the rest: a local would hold it in this
    // frame, which every nested expression passes through.
    if (at(Kind::PrivateIdentifier) && (ctx_ & ctx::In))
        return parse_binary_rest(start, first_kind, parse_private_in(start, min_level), min_level,
                                 false);
    // Read into a local first because C++ does not fix the order in which call arguments are
    // evaluated; inside the call below it might be read after parse_operand has moved the lexer.
    const bool pure = lexer_.pure_comment_index.has_value();
    return parse_binary_rest(start, first_kind, parse_operand(), min_level, pure);
}

// Folds operators onto `left` until one is too weak. For `a - b - c`, the right side of the first
// `-` is read with minimum 15 and stops at the second, so `a - b` becomes the new left and the
// result is `(a - b) - c`.
Expression Parser::parse_binary_rest(uint32_t start, Kind first_kind, Expression left,
                                     uint8_t min_level, bool pure_operand) {
    if (pure_operand) mark_pure_call(left);
    while (!has_fatal()) {
        // A lone `>` may be the beginning of a longer operator. It has to be re-read before the
        // level is looked up, since `>` has 13 and `>>` has 14.
        if (at(Kind::RAngle)) token_ = lexer_.re_lex_right_angle(token_);
        const Kind k = cur_kind();
        const uint8_t level = binary_level(k);
        if (level == 0) break;
        // An equal level stops the loop, which gives left associativity. `**` is exempt and so
        // groups to the right: in `a ** b ** c` the inner call, with minimum 17, still takes the
        // second `**`.
        if (k != Kind::Star2 && level <= min_level) break;
        if (k == Kind::As || k == Kind::Satisfies) {
            // On a new line, `as` or `satisfies` is not an operator but the beginning of whatever
            // follows.
            if (token_.on_new_line) break;
            left = parse_as_or_satisfies(start, left);
            continue;
        }
        // With the In flag off, as in the head of `for (x in y)`, the keyword is left unread for
        // the caller.
        if (k == Kind::In && !(ctx_ & ctx::In)) break;
        bump();
        Expression right = parse_binary_expression(level);
        const Span whole = span_from(start);
        // `-a ** b` is a syntax error in JavaScript while `(-a) ** b` is not. The tag of `left`
        // may be the same in both, hence the check of the first token.
        if (k == Kind::Star2 && first_kind != Kind::LParen &&
            (left.tag == ExpressionTag::AwaitExpression ||
             left.tag == ExpressionTag::UnaryExpression))
            report<&diagnostics::unparenthesized_exponentiation>(
                left.tag == ExpressionTag::AwaitExpression ? "await" : "unary", span_of(left));
        if (k == Kind::Question2) {
            const bool right_logical = right.tag == ExpressionTag::LogicalExpression;
            if (right_logical) {
                LogicalExpression* r = right.as<LogicalExpression>();
                const bool right_parenthesized = r->span.start > 0 && source_[r->span.start] == '(';
                if (!right_parenthesized && r->op != LogicalOperator::Coalesce)
                    report<&diagnostics::mixed_logical_and_coalesce>(whole);
            } else if (first_kind != Kind::LParen && left.tag == ExpressionTag::LogicalExpression &&
                       left.as<LogicalExpression>()->op != LogicalOperator::Coalesce) {
                report<&diagnostics::mixed_logical_and_coalesce>(whole);
            }
        }
        // These three must be separated from the rest, because binary_operator has no case for
        // them and would stop the process.
        if (k == Kind::Amp2 || k == Kind::Pipe2 || k == Kind::Question2) {
            LogicalExpression* l = make<LogicalExpression>();
            l->op = k == Kind::Amp2    ? LogicalOperator::And
                    : k == Kind::Pipe2 ? LogicalOperator::Or
                                       : LogicalOperator::Coalesce;
            l->left = left;
            l->right = right;
            l->span = whole;
            left = {ExpressionTag::LogicalExpression, l};
        } else {
            BinaryExpression* b = make<BinaryExpression>();
            b->op = binary_operator(k);
            b->left = left;
            b->right = right;
            b->span = whole;
            left = {ExpressionTag::BinaryExpression, b};
        }
    }
    return left;
}

// Parses `#x in obj`, the one place where a private name stands as an operand by itself. It
// returns after the right side; further operators are folded on by parse_binary_rest.
Expression Parser::parse_private_in(uint32_t start, uint8_t min_level) {
    PrivateIdentifier name;
    name.span = cur_span();
    name.name = lexer_.name_text(token_);
    bump();
    // `in` has level 13, so at 13 or above the name would be the operand of a stronger or equal
    // operator. `1 + #x in o` arrives with 15 and is rejected, while `a == #x in o` arrives with
    // 12 and is accepted.
    if (min_level >= 13) {
        report_fatal<&diagnostics::unexpected_private_identifier>(name.span);
        return placeholder_expression();
    }
    expect(Kind::In);
    // Level 13 lets the right side take tighter operators only: `#x in a + b` tests the sum, while
    // in `#x in a < b` the `<` is left to the caller's loop.
    Expression right = parse_binary_expression(13);
    if (right.tag == ExpressionTag::PrivateInExpression) {
        report_fatal<&diagnostics::private_in_right_side>(span_of(right));
        return placeholder_expression();
    }
    PrivateInExpression* p = make<PrivateInExpression>();
    p->left = name;
    p->right = right;
    p->span = span_from(start);
    return {ExpressionTag::PrivateInExpression, p};
}

Expression Parser::parse_unary_expression(uint32_t start) {
    if (!enter_nesting()) return placeholder_expression();
    // Saved because the operator is needed for the node after `bump` has moved on.
    const Kind k = cur_kind();
    switch (k) {
        case Kind::Delete:
        case Kind::Typeof:
        case Kind::Void:
        case Kind::Bang:
        case Kind::Minus:
        case Kind::Plus:
        case Kind::Tilde: {
            bump();
            // Read after the bump, so it refers to a comment between the operator and its operand,
            // and before the recursion, which may change it.
            const std::optional<uint32_t> pure_index = lexer_.pure_comment_index;
            Expression arg = parse_unary_expression(token_.start);
            if (pure_index && !mark_pure_call(arg) && *pure_index < lexer_.comments.size() &&
                lexer_.comments[*pure_index].annotation == CommentAnnotation::Pure)
                lexer_.comments[*pure_index].annotation = CommentAnnotation::PureUnused;
            UnaryExpression* u = make<UnaryExpression>();
            u->op = unary_operator(k);
            u->argument = arg;
            u->span = span_from(start);
            return {ExpressionTag::UnaryExpression, u};
        }
        case Kind::Await: {
            // Outside an async context `await` may be a plain name. It is treated as one if the
            // next token is on a new line, is `using` or `of`, or cannot begin an operand;
            // otherwise it is reported and parsed as the operator.
            if (!(ctx_ & ctx::Await)) {
                const Token next = peek_token();
                if (next.on_new_line || next.kind == Kind::Using || next.kind == Kind::Of ||
                    !begins_operand_after_yield_or_await(next.kind))
                    return parse_update_expression(start);
                // Top-level await is legal in modules, so there the diagnostic is raised as one
                // that concerns scripts only.
                if (ctx_ & ctx::TopLevel)
                    report_script_only<&diagnostics::await_outside_async>(cur_span());
                else
                    report<&diagnostics::await_outside_async>(cur_span());
            }
            bump();
            const uint8_t saved = ctx_;
            // Lets a nested `await` in the operand be parsed as an operator without another report
            // when the outer one was misplaced.
            ctx_ |= ctx::Await;
            // Takes a single operand, so `await a + b` means `(await a) + b`.
            Expression arg = parse_operand();
            ctx_ = saved;
            AwaitExpression* a = make<AwaitExpression>();
            a->argument = arg;
            a->span = span_from(start);
            return {ExpressionTag::AwaitExpression, a};
        }
        case Kind::LAngle:
            if (source_type_.jsx & 1) return parse_update_expression(start);
            if (is_ts()) return parse_type_assertion(start);
            return reject_jsx();
        default:
            return parse_update_expression(start);
    }
}

// `x as T`, `x satisfies T`; in JavaScript sources reported and kept.
[[gnu::noinline]] Expression Parser::parse_as_or_satisfies(uint32_t start, Expression left) {
    // Must be read before the bump, which leaves the keyword behind.
    const bool satisfies = at(Kind::Satisfies);
    bump();
    TSType type = parse_ts_type();
    const Span whole = span_from(start);
    if (!is_ts()) {
        if (satisfies)
            report<&diagnostics::satisfies_outside_typescript>(whole);
        else
            report<&diagnostics::type_assertion_outside_typescript>(whole);
    }
    if (satisfies) {
        TSSatisfiesExpression* e = make<TSSatisfiesExpression>();
        e->expression = left;
        e->type_annotation = type;
        e->span = whole;
        return {ExpressionTag::TSSatisfiesExpression, e};
    }
    TSAsExpression* e = make<TSAsExpression>();
    e->expression = left;
    e->type_annotation = type;
    e->span = whole;
    return {ExpressionTag::TSAsExpression, e};
}

// `<T>x` in TypeScript sources without JSX.
[[gnu::noinline]] Expression Parser::parse_type_assertion(uint32_t start) {
    bump();  // `<`
    TSTypeAssertion* a = make<TSTypeAssertion>();
    a->type_annotation = parse_ts_type();
    expect(Kind::RAngle);
    // The assertion binds like a prefix operator: `<T>a + b` asserts the type of `a` alone.
    a->expression = parse_unary_expression(token_.start);
    a->span = span_from(start);
    if (source_type_.extension == 5 || source_type_.extension == 6)
        report<&diagnostics::angle_type_assertion_in_module_file>(a->span);
    return {ExpressionTag::TSTypeAssertion, a};
}

// `<` in operand position starts JSX, which this source does not have: a
// trial parse tells an element written by mistake from a stray `<`.
[[gnu::noinline]] Expression Parser::reject_jsx() {
    const uint32_t lt = token_.start;
    Checkpoint cp = checkpoint_copying_errors();
    const uint8_t saved_jsx = source_type_.jsx;
    // JSX is switched on just for the trial. The saved value is put back right afterwards, as
    // later decisions about `<` depend on it.
    source_type_.jsx |= 1;
    Expression element = parse_jsx_expression();
    source_type_.jsx = saved_jsx;
    (void)element;
    if (!has_fatal()) {
        // Has to be taken before the rewind, which moves the parser back to the `<`.
        const uint32_t end = prev_end_;
        rewind(std::move(cp));
        // Reported after the rewind, since restoring the checkpoint would discard an error raised
        // during the trial. The span covers the whole element.
        report_fatal<&diagnostics::jsx_disabled>(Span{lt, end});
    } else {
        rewind(std::move(cp));
        unexpected();
    }
    return placeholder_expression();
}

Expression Parser::parse_update_expression(uint32_t start) {
    if (at(Kind::Plus2) || at(Kind::Minus2)) return parse_prefix_update(start);
    if (at(Kind::LAngle) && (source_type_.jsx & 1)) return parse_jsx_expression();
    // The operand is parsed first and then handed over, so a postfix operator is looked for once
    // it is complete.
    return parse_postfix_update(start, parse_lhs_expression());
}

Expression Parser::parse_prefix_update(uint32_t start) {
    {
        const UpdateOperator op =
            at(Kind::Plus2) ? UpdateOperator::Increment : UpdateOperator::Decrement;
        bump();
        Expression arg = parse_operand();
        // The operand is read as a general expression and converted afterwards, so whether it can
        // be assigned to is decided in the conversion.
        AssignmentTarget target = to_simple_assignment_target(arg);
        UpdateExpression* u = make<UpdateExpression>();
        u->op = op;
        u->prefix = true;
        u->argument = target;
        u->span = span_from(start);
        return {ExpressionTag::UpdateExpression, u};
    }
}

Expression Parser::parse_postfix_update(uint32_t start, Expression lhs) {
    // A line break before `++` or `--` detaches it: `a`, newline, `++b` is two statements, with
    // the operator belonging to `b`.
    if (!(at(Kind::Plus2) || at(Kind::Minus2)) || token_.on_new_line) return lhs;
    {
        const UpdateOperator op =
            at(Kind::Plus2) ? UpdateOperator::Increment : UpdateOperator::Decrement;
        AssignmentTarget target = to_simple_assignment_target(lhs);
        bump();
        UpdateExpression* u = make<UpdateExpression>();
        u->op = op;
        u->prefix = false;
        u->argument = target;
        u->span = span_from(start);
        return {ExpressionTag::UpdateExpression, u};
    }
}

// Finds the call that a `#__PURE__` comment applies to and marks it. The comment stands before the
// first token, so the search follows the leftmost part: for `f() ? a : b` it marks `f()`. It
// returns false if that path ends in anything but a call or `new`. Marking the same call twice
// does no harm.
bool Parser::mark_pure_call(Expression e) {
    for (;;) {
        switch (e.tag) {
            case ExpressionTag::BinaryExpression:
                e = e.as<BinaryExpression>()->left;
                break;
            case ExpressionTag::LogicalExpression:
                e = e.as<LogicalExpression>()->left;
                break;
            case ExpressionTag::ConditionalExpression:
                e = e.as<ConditionalExpression>()->test;
                break;
            case ExpressionTag::ParenthesizedExpression:
                e = e.as<ParenthesizedExpression>()->expression;
                break;
            case ExpressionTag::ChainExpression: {
                ChainElement el = e.as<ChainExpression>()->expression;
                // The outermost link of the chain has to be the call: `a?.()` is marked, `a?.b` is
                // not.
                if (el.tag != ChainElementTag::CallExpression) return false;
                el.as<CallExpression>()->pure = true;
                return true;
            }
            case ExpressionTag::CallExpression:
                e.as<CallExpression>()->pure = true;
                return true;
            case ExpressionTag::NewExpression:
                e.as<NewExpression>()->pure = true;
                return true;
            default:
                return false;
        }
    }
}

}  // namespace korva::js_parser
