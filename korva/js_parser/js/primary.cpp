// Primary, member, call and `new` expressions, literals and templates.
#include "korva/js_parser/lexer/number_value.h"
#include "korva/js_regexp_syntax/pattern.h"
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"
#include "platform/system/fatal.h"

namespace korva::js_parser {

using namespace js_ast;

namespace {

// Reads the Span through the bare node pointer without looking at the tag, so it holds only while
// a Span sits at the very address e.node carries for the expression passed in. The pointer is
// dereferenced, so an expression without a node, such as kNoExpression, must not be passed.
Span span_of(Expression e) {
    return *static_cast<const Span*>(e.node);
}

}  // namespace

// `function` settles the question at once. `async` may also be a plain identifier, so only that
// case pays for a look at the following token.
bool Parser::at_function_start() {
    if (at(Kind::Function)) return true;
    if (!at(Kind::Async)) return false;
    return async_function_follows();
}

// The line break matters: `async function f` on one line is an async function, while `async`
// followed by a newline and `function` is a reference to a name `async` and then a separate
// function. The token is only peeked at, so the current one stays `async`.
bool Parser::async_function_follows() {
    const Token next = peek_token();
    return next.kind == Kind::Function && !next.on_new_line;
}

// Alternates between member suffixes and calls until neither follows, wrapping lhs one level per
// step. For `a.b(1)?.c(2)` the member step gives `a.b`, the call wraps it, the next member step
// takes `?.c` and sets in_optional_chain, and a second call wraps that. The single ChainExpression
// is added at the end, around the whole result. `start` is the offset of the first token of the
// expression, so each wrapper's span begins there.
Expression Parser::parse_lhs_rest(uint32_t start, Expression lhs) {
    bool in_optional_chain = false;
    lhs = parse_member_expression_rest(start, lhs, in_optional_chain, true);
    while (!has_fatal()) {
        lhs = parse_member_expression_rest(start, lhs, in_optional_chain, true);
        bool optional = false;
        TSTypeParameterInstantiation* type_arguments = nullptr;
        // parse_member_expression_rest has already taken each `?.` that leads to a name, a bracket
        // or a template. What is left for this branch is `?.(`, `?.<T>(` and input that fits
        // neither form.
        if (at(Kind::QuestionDot)) {
            const Span q = cur_span();
            bump();
            in_optional_chain = true;
            if (is_ts()) type_arguments = try_parse_type_arguments_in_expression();
            // Reached for `a?.<T>` directly followed by a template. The type arguments are
            // attached afterwards because parse_tagged_template does not take them; passing true
            // makes it report the template as part of an optional chain.
            if (at(Kind::NoSubstitutionTemplate) || at(Kind::TemplateHead)) {
                lhs = parse_tagged_template(start, lhs, true);
                lhs.as<TaggedTemplateExpression>()->type_arguments = type_arguments;
                continue;
            }
            // With type arguments read but no `(` after them, control goes on to the expect()
            // below, which insists on the parenthesis. Without either, the error points at the
            // `?.` itself, whose span was saved before the bump.
            if (!at(Kind::LParen) && !type_arguments) {
                report_fatal<&diagnostics::identifier_expected_after_optional_chain>(q);
                lhs = placeholder_expression();
                break;
            }
            optional = true;
        } else if (!at(Kind::LParen)) {
            break;
        } else if (lhs.tag == ExpressionTag::TSInstantiationExpression) {
            // `f<T>(x)` first became an instantiation expression in the member step, since the `(`
            // was not yet considered. Here it is unwrapped again: the call takes over the type
            // arguments and the inner expression becomes the callee.
            TSInstantiationExpression* inst = lhs.as<TSInstantiationExpression>();
            type_arguments = inst->type_arguments;
            lhs = inst->expression;
        }
        const Span open = cur_span();
        expect(Kind::LParen);
        // Parentheses start a fresh context. `in` is an operator again even inside a `for` head,
        // and clearing Decorator lets `a[0]` be a member access within `@dec(a[0])`. The saved
        // bits must come back before the loop goes on, or suffixes after the call would be read
        // under the wrong rules.
        const uint8_t saved = ctx_;
        ctx_ = static_cast<uint8_t>((ctx_ | ctx::In) & ~ctx::Decorator);
        List<Argument> args = parse_call_arguments(open, nullptr);
        ctx_ = saved;
        expect(Kind::RParen);
        CallExpression* c = make<CallExpression>();
        c->optional = optional;
        c->callee = lhs;
        c->type_arguments = type_arguments;
        c->arguments = args;
        c->span = span_from(start);
        lhs = {ExpressionTag::CallExpression, c};
    }
    // The flag records that a `?.` occurred anywhere to the left, so `a?.b.c` is wrapped once
    // around `.c` although the last step is a plain one. Wrapping inside the loop would produce
    // nested chains instead.
    if (in_optional_chain) {
        if (ctx_ & ctx::Decorator) report<&diagnostics::decorator_needs_parentheses>(span_of(lhs));
        // For `a?.b<T>` the instantiation stays outermost and the chain goes inside it, because
        // map_to_chain_expression has no chain element for an instantiation and would hand it back
        // unwrapped.
        if (lhs.tag == ExpressionTag::TSInstantiationExpression) {
            TSInstantiationExpression* inst = lhs.as<TSInstantiationExpression>();
            inst->expression = map_to_chain_expression(span_from(start), inst->expression);
        } else {
            lhs = map_to_chain_expression(span_from(start), lhs);
        }
    }
    return lhs;
}

// Rewraps the same node pointer under a chain element tag; the node itself is neither copied nor
// changed. Expression kinds that cannot be a chain element are returned as they came, for example
// a tagged template, whose use in a chain parse_tagged_template has already reported.
Expression Parser::map_to_chain_expression(Span span, Expression e) {
    ChainElement el;
    switch (e.tag) {
        case ExpressionTag::CallExpression:
            el = {ChainElementTag::CallExpression, e.node};
            break;
        case ExpressionTag::TSNonNullExpression:
            el = {ChainElementTag::TSNonNullExpression, e.node};
            break;
        case ExpressionTag::ComputedMemberExpression:
            el = {ChainElementTag::ComputedMemberExpression, e.node};
            break;
        case ExpressionTag::StaticMemberExpression:
            el = {ChainElementTag::StaticMemberExpression, e.node};
            break;
        case ExpressionTag::PrivateFieldExpression:
            el = {ChainElementTag::PrivateFieldExpression, e.node};
            break;
        default:
            return e;
    }
    ChainExpression* c = make<ChainExpression>();
    c->span = span;
    c->expression = el;
    return {ExpressionTag::ChainExpression, c};
}

// Every level of a nested member chain such as a[a[a[0]]] passes through
// this frame, so the steps that do not nest are kept out of line.
Expression Parser::parse_member_expression_rest(uint32_t start, Expression object,
                                                bool& in_optional_chain, bool allow_optional) {
    // Each turn wraps `object` one level, so the tree leans left: `a.b[c]` makes `a.b` first,
    // which then becomes the object of the computed access. A call is never taken here; `(` ends
    // the loop and is left to the caller. In a decorator `[` ends it as well, because in `@dec
    // [key]() {}` the bracket opens the key of the decorated member.
    while (!has_fatal()) {
        bool optional = false;
        bool dot = false;
        // With allow_optional false the `?.` matches no branch and the object is returned with
        // that token still current, which lets parse_new_expression report it.
        if (at(Kind::QuestionDot) && allow_optional) {
            // The look ahead happens before the bump, so for `?.(` and `?.<` the `?.` is still
            // unread when parse_lhs_rest handles it.
            if (!optional_chain_continues()) return object;
            bump();
            in_optional_chain = true;
            optional = true;
        } else if (at(Kind::Dot)) {
            bump();
            dot = true;
        } else if (at(Kind::LBrack) && !(ctx_ & ctx::Decorator)) {
            // computed step below
        } else if (at(Kind::NoSubstitutionTemplate) || at(Kind::TemplateHead) ||
                   (is_ts() && ((at(Kind::Bang) && !token_.on_new_line) || at(Kind::LAngle) ||
                                at(Kind::ShiftLeft)))) {
            // Covers templates and the TypeScript suffixes. `<<` is let in because type arguments
            // may begin with two angle brackets, as in `f<<T>(x: T) => void>`. A false result
            // means the `<` opened no type arguments, so the member chain ends here.
            if (!member_suffix_step(start, object, in_optional_chain)) return object;
            continue;
        } else {
            return object;
        }
        // `a<T>.b` is reported, but the member node is still built around the instantiation so
        // that parsing can go on.
        if (object.tag == ExpressionTag::TSInstantiationExpression)
            report<&diagnostics::instantiation_expression_property_access>(span_from(start));
        // `a.[0]` is no member access: after a plain `.` only a name may follow,
        // which the named step below insists on.
        if (at(Kind::LBrack) && !dot) {
            // The brackets hold a full expression, so `a[b, c]` has a sequence as its property.
            // `in` is allowed between them whatever the surroundings, and the earlier setting is
            // put back before the closing bracket is checked.
            bump();
            const uint8_t saved = ctx_;
            ctx_ |= ctx::In;
            Expression property = parse_expression();
            ctx_ = saved;
            expect(Kind::RBrack);
            ComputedMemberExpression* m = make<ComputedMemberExpression>();
            m->optional = optional;
            m->object = object;
            m->expression = property;
            m->span = span_from(start);
            object = {ExpressionTag::ComputedMemberExpression, m};
            continue;
        }
        object = named_member_step(start, object, optional);
    }
    return object;
}

// Tells whether the `?.` belongs to a member step, by the token after it. Number and string kinds
// count as well, not because they are valid but so that named_member_step reports them as
// unexpected. That range test depends on Decimal to Str being one unbroken run in Kind. `(` and
// `<` give false and go to the call path of parse_lhs_rest.
bool Parser::optional_chain_continues() {
    const Kind k = peek_token().kind;
    return k == Kind::LBrack || k == Kind::NoSubstitutionTemplate || k == Kind::TemplateHead ||
           k == Kind::PrivateIdentifier || is_word(k) || (k >= Kind::Decimal && k <= Kind::Str);
}

// Applies one template, `!` or type argument suffix and replaces `object` in place. False comes
// only from the last case, with `object` untouched, so the caller can return it as it is. The
// caller must have checked that one of these tokens is current, and that a `!` stands on the same
// line.
bool Parser::member_suffix_step(uint32_t start, Expression& object, bool in_optional_chain) {
    if (at(Kind::NoSubstitutionTemplate) || at(Kind::TemplateHead)) {
        TSTypeParameterInstantiation* type_arguments = nullptr;
        // In ``f<T>`x` `` the type arguments belong to the template call, so the instantiation is
        // taken apart and its inner expression becomes the tag.
        if (object.tag == ExpressionTag::TSInstantiationExpression) {
            TSInstantiationExpression* inst = object.as<TSInstantiationExpression>();
            type_arguments = inst->type_arguments;
            object = inst->expression;
        }
        object = parse_tagged_template(start, object, in_optional_chain);
        object.as<TaggedTemplateExpression>()->type_arguments = type_arguments;
        return true;
    }
    if (at(Kind::Bang)) {
        bump();
        TSNonNullExpression* n = make<TSNonNullExpression>();
        n->expression = object;
        n->span = span_from(start);
        object = {ExpressionTag::TSNonNullExpression, n};
        return true;
    }
    // A null result is no error: `a < b` gets this far too, and is then left for the caller to
    // treat as a comparison.
    TSTypeParameterInstantiation* type_arguments = try_parse_type_arguments_in_expression();
    if (!type_arguments) return false;
    TSInstantiationExpression* inst = make<TSInstantiationExpression>();
    inst->expression = object;
    inst->type_arguments = type_arguments;
    inst->span = span_from(start);
    object = {ExpressionTag::TSInstantiationExpression, inst};
    return true;
}

// Runs with the `.` or `?.` already consumed. A template is accepted after `?.` only, where it is
// reported as part of a chain; after a plain `.` it falls through to the unexpected token error.
// The remaining forms are `#name` and any word, keywords included.
Expression Parser::named_member_step(uint32_t start, Expression object, bool optional) {
    if (optional && (at(Kind::NoSubstitutionTemplate) || at(Kind::TemplateHead)))
        return parse_tagged_template(start, object, true);
    if (at(Kind::PrivateIdentifier)) {
        PrivateFieldExpression* m = make<PrivateFieldExpression>();
        m->optional = optional;
        m->object = object;
        m->field.span = cur_span();
        m->field.name = lexer_.name_text(token_);
        bump();
        m->span = span_from(start);
        return {ExpressionTag::PrivateFieldExpression, m};
    }
    StaticMemberExpression* m = make<StaticMemberExpression>();
    m->optional = optional;
    m->object = object;
    if (is_word(cur_kind())) {
        m->property.span = cur_span();
        m->property.name = lexer_.name_text(token_);
        prev_end_ = token_.end;  // a keyword is a plain name here: no escape check
        token_ = lexer_.next_token();
    } else {
        // The member node is still returned, with an empty span as its property, so the caller's
        // loop gets a well-formed object and stops once the error counts as fatal.
        unexpected();
        m->property.span = {0, 0};
    }
    m->span = span_from(start);
    return {ExpressionTag::StaticMemberExpression, m};
}

// The caller has consumed `(` and checks `)` itself: the list stops in front of the closing token.
// `open` serves only the error message. `trailing_comma` may be null; otherwise it receives the
// comma's offset for `f(a,)` and is left alone when there is none, so the caller should start with
// it empty.
List<Argument> Parser::parse_call_arguments(Span open, std::optional<uint32_t>* trailing_comma) {
    // Built on the parser's argument stack: an argument may hold a call of
    // its own, whose list is taken before this one goes on.
    const size_t mark = argument_stack_.size();
    // Stopping quietly at the end of input is enough, since the caller's expect() for `)` then
    // raises the error. Nothing has been pushed above `mark`, so the list taken is empty.
    if (at(Kind::RParen) || at(Kind::Eof) || at(Kind::Undetermined) || has_fatal())
        return take_list(argument_stack_, mark);
    for (;;) {
        if (at(Kind::Dot3)) {
            // The offset of the dots is kept so that the spread's span covers `...x` and not
            // merely `x`.
            const uint32_t s = token_.start;
            bump();
            SpreadElement* sp = make<SpreadElement>();
            sp->argument = parse_assignment_expression(true);
            sp->span = span_from(s);
            push(argument_stack_, {static_cast<uint8_t>(ArgumentTag::Spread), sp});
        } else {
            Expression e = parse_assignment_expression(true);
            // An expression's raw tag is stored directly as the argument's tag, so the argument
            // tags must agree in number with the expression tags, and Spread must differ from all
            // of them.
            push(argument_stack_, {e.raw(), e.node});
        }
        if (at(Kind::RParen) || at(Kind::Eof) || at(Kind::Undetermined) || has_fatal()) break;
        if (!at(Kind::Comma)) {
            report_fatal<&diagnostics::expected_one_of_two>(",", ")", to_str(cur_kind()),
                                                            cur_span(), open);
            break;
        }
        const uint32_t comma = token_.start;
        bump();
        // `f(a,)` ends here with one argument. Without this test the loop would try to parse `)`
        // as another argument.
        if (at(Kind::RParen)) {
            if (trailing_comma) *trailing_comma = comma;
            break;
        }
    }
    // Takes what was pushed since `mark`. For `f(a, g(b))` the outer mark is 0 and `a` is pushed;
    // the inner call marks 1, pushes `b` and takes it off again, and then `g(b)` is pushed on top
    // of `a`.
    return take_list(argument_stack_, mark);
}

// Leaves type_arguments to the caller, since only the caller knows whether the tag came with any.
// The text is read as tagged, which permits invalid escapes. In an optional chain the error points
// at the template and the node is returned all the same.
Expression Parser::parse_tagged_template(uint32_t start, Expression tag, bool in_optional_chain) {
    TaggedTemplateExpression* t = make<TaggedTemplateExpression>();
    t->tag = tag;
    t->quasi = parse_template_literal(true);
    if (in_optional_chain) report<&diagnostics::tagged_template_in_optional_chain>(t->quasi.span);
    t->span = span_from(start);
    return {ExpressionTag::TaggedTemplateExpression, t};
}

// Collects text pieces and expressions in turn. `` `a${x}b${y}c` `` gives `a` from the head, `x`,
// then `b` from a middle token, `y`, and `c` from the tail: three quasis and two expressions. A
// template without substitutions has exactly one quasi.
TemplateLiteral Parser::parse_template_literal(bool tagged) {
    const uint32_t start = token_.start;
    std::vector<TemplateElement> quasis;
    std::vector<Expression> expressions;
    if (!at(Kind::NoSubstitutionTemplate) && !at(Kind::TemplateHead))
        platform::fatal_stop("internal error: entered unreachable code: parse_template_literal");
    // Has to be asked before push_template_element, which moves on to the next token.
    const bool substitutions = at(Kind::TemplateHead);
    push_template_element(quasis, tagged);
    if (substitutions) {
        for (;;) {
            const uint8_t saved = ctx_;
            ctx_ |= ctx::In;
            push(expressions, parse_expression());
            ctx_ = saved;
            // The order of the tests matters: after a fatal error the lexer is not asked for more
            // template text, and finish_template_literal supplies the missing quasi.
            if (has_fatal() || !template_continues(quasis, tagged)) break;
        }
    }
    return finish_template_literal(start, quasis, expressions);
}

void Parser::push_template_element(std::vector<TemplateElement>& quasis, bool tagged) {
    quasis.push_back(parse_template_element(tagged));
}

// After a substitution: reads the text up to the next one (true) or the end
// of the template (false).
bool Parser::template_continues(std::vector<TemplateElement>& quasis, bool tagged) {
    // The `}` was lexed as an ordinary token, since the lexer cannot know that it closes a
    // substitution. It is read again from there as template text, and the result replaces token_
    // instead of following it.
    token_ = lexer_.next_template_substitution_tail(token_);
    if (at(Kind::TemplateMiddle)) {
        push_template_element(quasis, tagged);
        return true;
    }
    if (at(Kind::TemplateTail)) {
        push_template_element(quasis, tagged);
        return false;
    }
    // Neither a middle nor a tail: the error is raised and the loop ended without a quasi, which
    // finish_template_literal then makes up.
    expect_fail(Kind::TemplateTail);
    bump();
    return false;
}

TemplateLiteral Parser::finish_template_literal(uint32_t start,
                                                std::vector<TemplateElement>& quasis,
                                                const std::vector<Expression>& expressions) {
    // A template cut short by a fatal error still has one more quasi than
    // expressions, so that every reader of the tree can rely on it.
    while (quasis.size() < expressions.size() + 1) {
        // The filler passes for an ordinary final piece with empty text: it is marked as the tail
        // and as having a cooked value, so a reader does not take it for an invalid escape.
        TemplateElement empty;
        empty.span = {0, 0};
        empty.tail = true;
        empty.has_cooked = true;
        quasis.push_back(empty);
    }
    TemplateLiteral t;
    t.span = span_from(start);
    t.quasis = list(quasis);
    t.expressions = list(expressions);
    return t;
}

// Cuts the delimiters off the current template token and works out its raw and cooked text.
// Everything taken from token_ must be read before the bump near the end, which replaces it.
TemplateElement Parser::parse_template_element(bool tagged) {
    TemplateElement e;
    const Kind k = cur_kind();
    // The opening delimiter is one character, a backtick or `}`; the closing one is `${` for a
    // head or middle piece and a backtick otherwise. A head `` `ab${ `` at 10 ends at 15, so the
    // text runs from 11 to 13.
    const uint32_t closing = (k == Kind::TemplateHead || k == Kind::TemplateMiddle) ? 2 : 1;
    uint32_t raw_start = token_.start + 1;
    // The comparison comes before the subtraction so that a token too short to hold both
    // delimiters yields an empty range rather than an end before its start.
    uint32_t raw_end = token_.end >= token_.start + 1 + closing ? token_.end - closing : raw_start;
    // An unterminated template has no closing character.
    if (raw_end < raw_start) raw_end = raw_start;
    if (k == Kind::NoSubstitutionTemplate || k == Kind::TemplateTail) {
        // Only a token reaching the end of the source can lack its backtick. For `` `abc `` at 1
        // to 5 the first estimate drops the `c` and ends at 4; since the last character is no
        // backtick, the end is moved back to 5.
        if (token_.end == lexer_.source.length &&
            (token_.end == raw_start || source_[token_.end - 1] != '`'))
            raw_end = token_.end;
    }
    e.span = {raw_start, raw_end};
    Atom raw(source_.substr(raw_start, raw_end - raw_start));
    bool invalid = false;
    Atom cooked = raw;
    // Without an escape the cooked text equals the raw text. With one, the lexer has stored the
    // cooked text under the token's start offset. A missing entry is an internal error, whereas an
    // entry holding no value means the escape was invalid.
    if (token_.has_escape) {
        const std::optional<Atom>* entry = lexer_.escaped_template(token_.start);
        if (!entry) platform::fatal_stop("internal error: no entry found for key");
        if (*entry)
            cooked = **entry;
        else
            invalid = true;
        if (raw.view().find('\r') != std::string_view::npos) {
            // Template text has its line endings normalized: `\r\n` and a lone `\r` both become
            // `\n`. Four bytes `a\r\nb` shrink to three, so the raw size is enough room in every
            // case.
            ArenaString normalized(raw.size(), arena_);
            const std::string_view r = raw.view();
            for (size_t i = 0; i < r.size(); ++i) {
                if (r[i] == '\r') {
                    normalized.push_byte('\n');
                    if (i + 1 < r.size() && r[i + 1] == '\n') ++i;
                } else {
                    normalized.push_byte(r[i]);
                }
            }
            raw = std::move(normalized).into_atom();
        }
    }
    e.tail = k == Kind::NoSubstitutionTemplate || k == Kind::TemplateTail;
    e.lone_surrogates = token_.has_lone_surrogate;
    bump();
    // An invalid escape is an error only without a tag. A tagged template keeps its raw text and
    // has no cooked value, which has_cooked set to false tells apart from an empty string.
    if (!tagged && invalid) report<&diagnostics::bad_escape_in_untagged_template>(e.span);
    e.raw = raw;
    e.cooked = invalid ? Atom() : cooked;
    e.has_cooked = !invalid;
    return e;
}

// Picks the parser for an operand by its first token. Functions are tested ahead of the switch
// because `async` needs a second token to decide. When enter_nesting() refuses, a placeholder is
// returned without consuming anything. Whatever no case claims, including `%` with intrinsics
// turned off, goes to parse_identifier_reference.
Expression Parser::parse_primary_expression() {
    if (!enter_nesting()) return placeholder_expression();
    if (at_function_start()) return parse_function_expression();
    switch (cur_kind()) {
        case Kind::True:
        case Kind::False:
        case Kind::Null:
        case Kind::Decimal:
        case Kind::Float:
        case Kind::Binary:
        case Kind::Octal:
        case Kind::Hex:
        case Kind::PositiveExponential:
        case Kind::NegativeExponential:
        case Kind::DecimalBigInt:
        case Kind::BinaryBigInt:
        case Kind::OctalBigInt:
        case Kind::HexBigInt:
        case Kind::Str:
            return parse_literal();
        case Kind::NoSubstitutionTemplate:
        case Kind::TemplateHead:
            return parse_template_expression();
        // Where an operand must begin, a slash cannot be a division, so `/` and `/=` are both
        // handed over to be read again as the start of a regular expression.
        case Kind::Slash:
        case Kind::SlashEq:
            return parse_regexp_literal();
        case Kind::Percent:
            if (options_.native_intrinsics) return parse_native_intrinsic();
            break;
        case Kind::LCurly:
            return parse_object_literal();
        case Kind::LBrack:
            return parse_array_literal();
        case Kind::LParen:
            return parse_parenthesized_expression();
        case Kind::This:
            return parse_this_expression();
        case Kind::Super:
            return parse_super();
        case Kind::New:
            return parse_new_expression();
        case Kind::Import:
            return parse_import_meta_or_call();
        case Kind::Class:
            return parse_class_expression();
        case Kind::At:
            return parse_decorated_class_expression();
        default:
            break;
    }
    return {ExpressionTag::IdentifierReference, parse_identifier_reference()};
}

Expression Parser::parse_this_expression() {
    ThisExpression* t = make<ThisExpression>();
    t->span = cur_span();
    bump();
    return {ExpressionTag::ThisExpression, t};
}

// Passing false marks the template as untagged, so invalid escapes in it are reported.
Expression Parser::parse_template_expression() {
    TemplateLiteral* t = make<TemplateLiteral>();
    *t = parse_template_literal(false);
    return {ExpressionTag::TemplateLiteral, t};
}

// The start is taken ahead of `async`, so the span includes that keyword. Whether the function is
// async or a generator must be known before its name is read, because parse_function_id takes both
// into account.
Expression Parser::parse_function_expression() {
    const uint32_t start = token_.start;
    bool is_async = false;
    if (at(Kind::Async)) {
        bump();
        is_async = true;
        if (!at(Kind::Function)) expect_fail(Kind::Function);
    }
    advance(Kind::Function);
    const bool generator = eat(Kind::Star);
    auto id = parse_function_id(FunctionSyntaxKind::Expression, is_async, generator);
    // The name is optional, and an anonymous function passes null. The pointer refers to the local
    // `id`, which lives only until this method returns.
    Function* f =
        parse_function_rest(start, id ? &*id : nullptr, is_async, generator,
                            FunctionSyntaxKind::Expression, FormalParameterKind::FormalParameter);
    return {ExpressionTag::FunctionExpression, f};
}

// Span and kind are saved first because bump() replaces the token they come from. The bigint and
// number cases also convert their value before the bump, as they still need the token's numeric
// separator flag.
Expression Parser::parse_literal() {
    const Span span = cur_span();
    const Kind k = cur_kind();
    switch (k) {
        case Kind::True:
        case Kind::False: {
            bump();
            BooleanLiteral* b = make<BooleanLiteral>();
            b->span = span;
            b->value = k == Kind::True;
            return {ExpressionTag::BooleanLiteral, b};
        }
        case Kind::Null: {
            bump();
            NullLiteral* n = make<NullLiteral>();
            n->span = span;
            return {ExpressionTag::NullLiteral, n};
        }
        case Kind::Str: {
            StringLiteral* s = make<StringLiteral>();
            *s = parse_string_literal();
            return {ExpressionTag::StringLiteral, s};
        }
        case Kind::DecimalBigInt:
        case Kind::BinaryBigInt:
        case Kind::OctalBigInt:
        case Kind::HexBigInt: {
            const std::string_view text = source_.substr(span.start, span.size());
            BigIntLiteral* b = make<BigIntLiteral>();
            b->span = span;
            b->raw = Atom(text);
            // The base is the kind's distance from DecimalBigInt, so decimal gives 0. The four
            // bigint kinds must therefore stay adjacent in Kind and in the same order as
            // BigintBase; inserting or moving one would silently change the base of the others.
            b->base = static_cast<BigintBase>(static_cast<uint8_t>(k) -
                                              static_cast<uint8_t>(Kind::DecimalBigInt));
            // A huge literal's conversion polls the interrupt; when it answers yes
            // the lexer has jumped to the end and the parse ends interrupted.
            const big_integer::StopCheck stop{
                &lexer_, [](void* lexer) { return static_cast<Lexer*>(lexer)->interrupt_now(); }};
            b->value = parse_bigint_value(text, k, token_.has_numeric_separator, arena_, stop)
                           .value_or(Atom());
            bump();
            return {ExpressionTag::BigIntLiteral, b};
        }
        default:
            break;
    }
    if (is_numeric_kind(k)) {
        const std::string_view text = source_.substr(span.start, span.size());
        NumericLiteral* n = make<NumericLiteral>();
        n->span = span;
        n->raw = Atom(text);
        auto value = parse_number_value(text, k, token_.has_numeric_separator);
        if (value) {
            n->value = value->value;
            n->base = static_cast<js_ast::NumberBase>(value->base);
        } else {
            // The node is completed with harmless contents even though the error is fatal, so the
            // tree holds no unset value or base.
            n->value = 0;
            n->base = js_ast::NumberBase::Float;
            report_fatal<&diagnostics::invalid_number>("invalid float", span);
        }
        bump();
        return {ExpressionTag::NumericLiteral, n};
    }
    unexpected();
    return placeholder_expression();
}

// Returns the literal by value, for the caller to place. If the token is no string, the error is
// raised, nothing is consumed here and the result has an empty span without has_raw being set.
StringLiteral Parser::parse_string_literal() {
    StringLiteral s;
    if (!at(Kind::Str)) {
        unexpected();
        s.span = {0, 0};
        return s;
    }
    s.span = cur_span();
    s.lone_surrogates = token_.has_lone_surrogate;
    // Both texts are taken while the token is current: `value` is what the string means with
    // escapes resolved, `raw` is how it was written.
    s.value = lexer_.string_value(token_);
    s.raw = token_text(token_);
    s.has_raw = true;
    bump();
    return s;
}

// An elision is recorded at a comma without consuming it; the separator step below then does that.
// In `[a,,b]` the first comma separates, the second is seen as an element and yields an elision,
// and `b` follows: three elements. `[,]` gives one elision and a trailing comma.
Expression Parser::parse_array_literal() {
    const Span open = cur_span();
    bump();
    const uint8_t saved = ctx_;
    ctx_ |= ctx::In;
    std::vector<ArrayExpressionElement> elements;
    if (!at(Kind::RBrack) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        for (;;) {
            if (at(Kind::Comma)) {
                push(elements, {static_cast<uint8_t>(ArrayElementTag::Elision), nullptr,
                                Elision{cur_span()}});
            } else if (at(Kind::Dot3)) {
                const uint32_t s = token_.start;
                bump();
                SpreadElement* sp = make<SpreadElement>();
                sp->argument = parse_assignment_expression(true);
                sp->span = span_from(s);
                push(elements, {static_cast<uint8_t>(ArrayElementTag::Spread), sp, {}});
            } else {
                Expression e = parse_assignment_expression(true);
                push(elements, {e.raw(), e.node, {}});
            }
            if (at(Kind::RBrack) || at(Kind::Eof) || at(Kind::Undetermined) || has_fatal()) break;
            if (!at(Kind::Comma)) {
                report_fatal<&diagnostics::expected_one_of_two>(",", "]", to_str(cur_kind()),
                                                                cur_span(), open);
                break;
            }
            const Span comma = cur_span();
            bump();
            if (at(Kind::RBrack)) {
                // A trailing comma adds no element, so it is noted on the side under the offset of
                // `[`, which is also the start of the finished array's span.
                trailing_commas_[open.start] = comma;
                break;
            }
        }
    }
    // The context is restored on the one path out of the loop, which each kind of early stop also
    // takes.
    ctx_ = saved;
    expect(Kind::RBrack);
    ArrayExpression* a = make<ArrayExpression>();
    a->span = span_from(open.start);
    a->elements = list(elements);
    return {ExpressionTag::ArrayExpression, a};
}

Expression Parser::parse_object_literal() {
    const Span open = cur_span();
    bump();
    // The `in` setting stays changed when this method hands over: parse_object_literal_rest parses
    // the later properties under it and restores `saved` at the end.
    const uint8_t saved = ctx_;
    ctx_ |= ctx::In;
    // The first entry is parsed from this thin frame: it is the one that nests.
    ObjectPropertyKind first{};
    const bool any = !at(Kind::RCurly) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal();
    if (any) first = parse_object_property();
    return parse_object_literal_rest(open, saved, any, first);
}

// Second half of parse_object_literal, entered after the first property. `first` has meaning only
// if `any` is true; for `{}` the loop is skipped and the list stays empty.
Expression Parser::parse_object_literal_rest(Span open, uint8_t saved, bool any,
                                             ObjectPropertyKind first) {
    std::vector<ObjectPropertyKind> properties;
    if (any) {
        push(properties, first);
        for (;;) {
            if (at(Kind::RCurly) || at(Kind::Eof) || at(Kind::Undetermined) || has_fatal()) break;
            if (!at(Kind::Comma)) {
                report_fatal<&diagnostics::expected_one_of_two>(",", "}", to_str(cur_kind()),
                                                                cur_span(), open);
                break;
            }
            const Span comma = cur_span();
            bump();
            // `{a,}` ends here, with the comma noted under the offset of `{`. Otherwise another
            // property must follow, so `{a,,b}` has its second comma handed to
            // parse_object_property, as objects have no elisions.
            if (at(Kind::RCurly)) {
                trailing_commas_[open.start] = comma;
                break;
            }
            push(properties, parse_object_property());
        }
    }
    ctx_ = saved;
    expect(Kind::RCurly);
    ObjectExpression* o = make<ObjectExpression>();
    o->span = span_from(open.start);
    o->properties = list(properties);
    return {ExpressionTag::ObjectExpression, o};
}

Expression Parser::parse_parenthesized_expression() {
    const uint32_t open_start = token_.start;
    // Must be read before the bump, which lexes the token after `(`; the flag is wanted as it
    // stood at the parenthesis.
    const bool no_side_effects = lexer_.no_side_effects_pending;
    bump();
    const uint8_t saved = ctx_;
    ctx_ = static_cast<uint8_t>((ctx_ | ctx::In) & ~ctx::Decorator);
    // Start of the first item, without the parenthesis, for the span of a possible sequence.
    const uint32_t items_start = token_.start;
    // The first item is parsed from this thin frame: it is the one that nests.
    const bool empty = at(Kind::RParen) || at(Kind::Eof) || at(Kind::Undetermined) || has_fatal();
    // An empty pair of parentheses is passed on as kNoExpression, which the second half recognizes
    // by its Absent tag. The changed context is restored there too, from `saved`.
    return parse_parenthesized_rest(open_start, no_side_effects, saved, items_start,
                                    empty ? kNoExpression : parse_assignment_expression(true));
}

Expression Parser::parse_parenthesized_rest(uint32_t open_start, bool no_side_effects,
                                            uint8_t saved, uint32_t items_start, Expression first) {
    const Span open{open_start, open_start + 1};
    std::vector<Expression> items;
    if (first.tag != ExpressionTag::Absent) {
        push(items, first);
        for (;;) {
            if (at(Kind::RParen) || at(Kind::Eof) || at(Kind::Undetermined) || has_fatal()) break;
            if (!at(Kind::Comma)) {
                report_fatal<&diagnostics::expected_one_of_two>(",", ")", to_str(cur_kind()),
                                                                cur_span(), open);
                break;
            }
            const Span comma = cur_span();
            bump();
            if (at(Kind::RParen)) {
                report_fatal<&diagnostics::trailing_comma_not_allowed>("Parenthesized expressions",
                                                                       comma);
                // This early return skips the common restore below, so the context has to be put
                // back here.
                ctx_ = saved;
                return placeholder_expression();
            }
            push(items, parse_assignment_expression(true));
        }
    }
    ctx_ = saved;
    // Taken before `)` is consumed, so a sequence ends with its last item. For `(a, b)` at 0 the
    // sequence spans 1 to 5 and the parenthesized expression 0 to 6.
    const uint32_t items_end = prev_end_;
    if (items.empty()) {
        // The closing parenthesis is consumed first so that the error's span covers the whole
        // `()`.
        expect(Kind::RParen);
        report_fatal<&diagnostics::empty_parenthesized_expression>(span_from(open.start));
        return placeholder_expression();
    }
    expect(Kind::RParen);
    Expression inner;
    if (items.size() == 1) {
        inner = items[0];
        // These marks are kept on the function itself, because the parentheses leave no node
        // behind when keep_parentheses is off. They apply only to a function that is the sole
        // item: `(a, function() {})` gets neither.
        if (inner.tag == ExpressionTag::FunctionExpression) {
            inner.as<Function>()->pife = true;
            if (no_side_effects) inner.as<Function>()->pure = true;
        } else if (inner.tag == ExpressionTag::ArrowFunctionExpression) {
            inner.as<ArrowFunctionExpression>()->pife = true;
            if (no_side_effects) inner.as<ArrowFunctionExpression>()->pure = true;
        }
    } else {
        SequenceExpression* s = make<SequenceExpression>();
        s->span = {items_start, items_end};
        s->expressions = list(items);
        inner = {ExpressionTag::SequenceExpression, s};
    }
    if (!options_.keep_parentheses) return inner;
    ParenthesizedExpression* p = make<ParenthesizedExpression>();
    p->span = span_from(open.start);
    p->expression = inner;
    return {ExpressionTag::ParenthesizedExpression, p};
}

// Checks only what follows: `super` must lead into a call, a `.` or a `[`, so `super?.x` is
// reported as well. The error is not fatal and the node is returned either way.
Expression Parser::parse_super() {
    const Span span = cur_span();
    bump();
    if (!at(Kind::LParen) && !at(Kind::Dot) && !at(Kind::LBrack))
        report<&diagnostics::invalid_super_use>(span);
    Super* s = make<Super>();
    s->span = span;
    return {ExpressionTag::Super, s};
}

namespace {

// Whether an import call is what a member access chain starts from:
// `import('')`, `import('').then`, `import.defer('')[k]`, `import('')`x``.
bool import_call_base(Expression e) {
    // Walks from the outermost access down its left side. `import('').then` steps from the member
    // to the import call and gives true; `import.meta.x` ends at a MetaProperty and gives false,
    // as does anything with a call in between.
    for (;;) {
        switch (e.tag) {
            case ExpressionTag::ImportExpression:
                return true;
            case ExpressionTag::StaticMemberExpression:
                e = e.as<StaticMemberExpression>()->object;
                break;
            case ExpressionTag::ComputedMemberExpression:
                e = e.as<ComputedMemberExpression>()->object;
                break;
            case ExpressionTag::PrivateFieldExpression:
                e = e.as<PrivateFieldExpression>()->object;
                break;
            case ExpressionTag::TaggedTemplateExpression:
                e = e.as<TaggedTemplateExpression>()->tag;
                break;
            default:
                return false;
        }
    }
}

}  // namespace

// The callee takes member suffixes but no call, so the first `(` belongs to `new`: in `new
// a.b(c).d` the callee is `a.b`, and `.d` is left for the caller. Nesting works through
// parse_primary_expression: in `new new A()()` the inner `new` takes the first pair of parentheses
// and the outer one the second.
Expression Parser::parse_new_expression() {
    const Span new_span = cur_span();
    const Atom meta = token_text(token_);
    bump();
    if (at(Kind::Dot)) {
        bump();
        if (at(Kind::Target)) {
            MetaProperty* m = make<MetaProperty>();
            m->meta.span = new_span;
            m->meta.name = meta;
            m->property.span = cur_span();
            m->property.name = token_text(token_);
            bump();
            m->span = span_from(new_span.start);
            return {ExpressionTag::MetaProperty, m};
        }
        // The wrong word is consumed first so that the error's span reaches over `new.` and the
        // word.
        bump();
        report_fatal<&diagnostics::new_meta_property>(span_from(new_span.start));
        return placeholder_expression();
    }
    // Remembered because the tree may not tell: without keep_parentheses, `new (import('x'))` and
    // `new import('x')` yield the same callee. The first token, `(` or `import`, separates the
    // allowed form from the one reported below.
    const Kind callee_kind = cur_kind();
    const uint32_t callee_start = token_.start;
    // Needed only as an argument; with allow_optional false it is never set.
    bool chain = false;
    Expression callee = parse_primary_expression();
    callee = parse_member_expression_rest(callee_start, callee, chain, false);
    if (at(Kind::QuestionDot)) {
        report_fatal<&diagnostics::optional_chain_from_new>(cur_span());
        return placeholder_expression();
    }
    TSTypeParameterInstantiation* type_arguments = nullptr;
    // In `new A<T>(x)` the member step has read `A<T>` as an instantiation. Its type arguments
    // move to the `new` node, also when no argument list follows.
    if (callee.tag == ExpressionTag::TSInstantiationExpression) {
        TSInstantiationExpression* inst = callee.as<TSInstantiationExpression>();
        type_arguments = inst->type_arguments;
        callee = inst->expression;
    }
    List<Argument> args;
    // The argument list is optional: `new A` is complete without it and gets an empty list.
    if (at(Kind::LParen)) {
        const Span open = cur_span();
        bump();
        const uint8_t saved = ctx_;
        ctx_ |= ctx::In;
        args = parse_call_arguments(open, nullptr);
        ctx_ = saved;
        expect(Kind::RParen);
    }
    // Both errors leave the tree intact. Only a bare `super` is refused as callee; `new super.x()`
    // has a member expression there and passes.
    if (callee_kind == Kind::Import && import_call_base(callee))
        report<&diagnostics::new_with_dynamic_import>(span_from(callee_start));
    else if (callee.tag == ExpressionTag::Super)
        report<&diagnostics::new_super>(span_from(callee_start));
    NewExpression* n = make<NewExpression>();
    n->callee = callee;
    n->type_arguments = type_arguments;
    n->arguments = args;
    n->span = span_from(new_span.start);
    return {ExpressionTag::NewExpression, n};
}

// Sorts out the expression forms of `import`: `import.meta`, the phased calls `import.source(...)`
// and `import.defer(...)`, and the plain call. A bare `import` is reported as unexpected.
Expression Parser::parse_import_meta_or_call() {
    const Span import_span = cur_span();
    const Atom meta = token_text(token_);
    bump();
    if (at(Kind::Dot)) {
        bump();
        if (at(Kind::Meta)) {
            MetaProperty* m = make<MetaProperty>();
            m->meta.span = import_span;
            m->meta.name = meta;
            m->property.span = cur_span();
            m->property.name = token_text(token_);
            bump();
            m->span = span_from(import_span.start);
            // The span is also entered in the module record, which has to wait until it has been
            // set on the node.
            module_record_.import_metas.push_back(m->span);
            return {ExpressionTag::MetaProperty, m};
        }
        if (at(Kind::Source) || at(Kind::Defer)) {
            const ImportPhase phase = at(Kind::Source) ? ImportPhase::Source : ImportPhase::Defer;
            bump();
            return parse_import_expression(import_span.start, phase);
        }
        bump();
        report_fatal<&diagnostics::import_meta_property>(span_from(import_span.start));
        return placeholder_expression();
    }
    if (at(Kind::LParen)) return parse_import_expression(import_span.start, ImportPhase::Absent);
    unexpected();
    return placeholder_expression();
}

// `import(source [, options] [,])`.
Expression Parser::parse_import_expression(uint32_t start, ImportPhase phase) {
    expect(Kind::LParen);
    if (at(Kind::RParen)) {
        bump();
        report_fatal<&diagnostics::import_requires_specifier>(span_from(start));
        return placeholder_expression();
    }
    const uint8_t saved = ctx_;
    ctx_ |= ctx::In;
    const Expression source = parse_assignment_expression(true);
    Expression options = kNoExpression;
    // The comma is consumed in either case, but options are read only if something other than `)`
    // follows. `import(a,)` therefore has none, and `import(a, b,)` gives up its last comma below.
    // A third argument leaves a token other than `)` and ends in the fatal error.
    if (eat(Kind::Comma) && !at(Kind::RParen)) {
        options = parse_assignment_expression(true);
        eat(Kind::Comma);
    }
    ctx_ = saved;
    if (!at(Kind::RParen)) {
        report_fatal<&diagnostics::dynamic_import_arguments>(span_from(start));
        return placeholder_expression();
    }
    bump();
    ImportExpression* i = make<ImportExpression>();
    i->phase = phase;
    i->source = source;
    i->options = options;
    i->span = span_from(start);
    // Only a completed call is recorded; each error path above returns before this point.
    module_record_.dynamic_imports.push_back({i->span, span_of(i->source)});
    return {ExpressionTag::ImportExpression, i};
}

// The token at hand is just `/` or `/=`, so the lexer reads again from it to the end of the flags.
// After a fatal error this is skipped and a placeholder returned.
Expression Parser::parse_regexp_literal() {
    if (has_fatal()) return placeholder_expression();
    RegExpToken rt = lexer_.next_regex(token_);
    token_ = rt.token;
    if (!lexer_.errors.empty()) {
        unexpected();
        RegExpLiteral* r = make<RegExpLiteral>();
        r->span = {0, 0};
        return {ExpressionTag::RegExpLiteral, r};
    }
    RegExpLiteral* r = make<RegExpLiteral>();
    r->span = cur_span();
    // pattern_end is the offset of the closing slash. For `/ab/g` at 10 it is 13, so the pattern
    // starts at 11 and is 13 - 10 - 1 = 2 long; further down the flags start at 14 and are 15 - 13
    // - 1 = 1 long.
    r->pattern = Atom(source_.substr(token_.start + 1, rt.pattern_end - token_.start - 1));
    r->flags = rt.flags;
    r->raw = token_text(token_);
    r->has_raw = true;
    bump();
    const bool u_and_v = (r->flags.bits & RegExpFlags::U) && (r->flags.bits & RegExpFlags::V);
    // `u` with `v` has an error of its own below; the pattern is not read then.
    if (options_.validate_regexp && !rt.flag_error && !u_and_v) {
        // The checked pattern is kept in the node, owned by the tree.
        js_regexp_syntax::PatternInput input;
        input.arena = &arena_;
        input.pattern = r->pattern.view();
        input.flags = source_.substr(rt.pattern_end + 1, r->span.end - rt.pattern_end - 1);
        // Both offsets are positions in the whole source, so that errors found in the cut-out text
        // can point into the file.
        input.pattern_span_offset = r->span.start + 1;
        input.flags_span_offset = rt.pattern_end + 1;
        // A long pattern's tree is work inside one token: the interrupt
        // check is asked as it grows.
        input.poll = {&lexer_, [](void* lexer, uint64_t bytes) {
                          return static_cast<Lexer*>(lexer)->interrupt_before(bytes);
                      }};
        auto checked = js_regexp_syntax::parse_pattern(input);
        if (checked)
            r->parsed_pattern = nodes_->adopt(std::move(*checked));
        else if (!lexer_.interrupted)
            error(std::move(checked.error()));
    }
    if (u_and_v) report<&diagnostics::regexp_flags_u_and_v>(r->span);
    return {ExpressionTag::RegExpLiteral, r};
}

// Reads `%Name(...)`, reached only with native_intrinsics on. The arguments go through a loop of
// their own, not parse_call_arguments, because a spread has to be reported here; it is still put
// in the list.
Expression Parser::parse_native_intrinsic() {
    const uint32_t start = token_.start;
    bump();
    V8IntrinsicExpression* v = make<V8IntrinsicExpression>();
    if (!is_word(cur_kind())) {
        unexpected();
        return placeholder_expression();
    }
    v->name.span = cur_span();
    v->name.name = lexer_.name_text(token_);
    // Moves on by hand, as named_member_step does, so that a keyword may serve as the name.
    prev_end_ = token_.end;
    token_ = lexer_.next_token();
    const Span open = cur_span();
    expect(Kind::LParen);
    const uint8_t saved = ctx_;
    ctx_ = static_cast<uint8_t>((ctx_ | ctx::In) & ~ctx::Decorator);
    std::vector<Argument> args;
    if (!at(Kind::RParen) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        for (;;) {
            if (at(Kind::Dot3)) {
                const Span dots = cur_span();
                report<&diagnostics::v8_runtime_call_spread>(dots);
                bump();
                SpreadElement* sp = make<SpreadElement>();
                sp->argument = parse_assignment_expression(true);
                sp->span = span_from(dots.start);
                push(args, {static_cast<uint8_t>(ArgumentTag::Spread), sp});
            } else {
                Expression e = parse_assignment_expression(true);
                push(args, {e.raw(), e.node});
            }
            if (at(Kind::RParen) || at(Kind::Eof) || at(Kind::Undetermined) || has_fatal()) break;
            if (!at(Kind::Comma)) {
                report_fatal<&diagnostics::expected_one_of_two>(",", ")", to_str(cur_kind()),
                                                                cur_span(), open);
                break;
            }
            bump();
            // A trailing comma is accepted and not recorded.
            if (at(Kind::RParen)) break;
        }
    }
    ctx_ = saved;
    expect(Kind::RParen);
    v->arguments = list(args);
    v->span = span_from(start);
    return {ExpressionTag::V8IntrinsicExpression, v};
}

// The result does not show whether the key was computed: `["x"]` and `"x"` both come back as a
// string literal. A caller that needs the difference has to look for `[` before calling.
PropertyName Parser::parse_property_name() {
    // A computed key nests: it is read from this thin frame.
    if (at(Kind::LBrack)) {
        bump();
        const uint8_t saved = ctx_;
        ctx_ |= ctx::In;
        Expression e = parse_assignment_expression(true);
        ctx_ = saved;
        expect(Kind::RBrack);
        return {static_cast<uint8_t>(e.tag), e.node};
    }
    return parse_plain_property_name();
}

// Any word will do as a key, keywords included, so `{class: 1}` needs no special case. Numbers and
// strings are kept as literal nodes under their expression tag.
PropertyName Parser::parse_plain_property_name() {
    const Kind k = cur_kind();
    if (is_word(k)) {
        IdentifierName* n = make<IdentifierName>();
        n->span = cur_span();
        n->name = lexer_.name_text(token_);
        prev_end_ = token_.end;
        token_ = lexer_.next_token();
        return {static_cast<uint8_t>(PropertyNameTag::StaticIdentifier), n};
    }
    if (is_numeric_kind(k) || k == Kind::Str) {
        Expression e = parse_literal();
        return {e.raw(), e.node};
    }
    if (k == Kind::PrivateIdentifier) {
        PrivateIdentifier* p = make<PrivateIdentifier>();
        p->span = cur_span();
        p->name = lexer_.name_text(token_);
        // `#x` is reported, yet still returned as a node of its own kind, so the rest of the
        // property can be parsed.
        report<&diagnostics::private_identifier_property_name>(p->name.view(), p->span);
        bump();
        return {static_cast<uint8_t>(PropertyNameTag::PrivateIdentifier), p};
    }
    // The caller still gets a real name node, recognizable by its empty span, and never a null
    // one.
    unexpected();
    IdentifierName* n = make<IdentifierName>();
    n->span = {0, 0};
    return {static_cast<uint8_t>(PropertyNameTag::StaticIdentifier), n};
}

}  // namespace korva::js_parser
