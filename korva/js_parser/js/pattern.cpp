// Names, binding patterns and the conversion of expressions into
// assignment targets.
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_parser {

using namespace js_ast;

namespace {

// Reads a node's span without knowing its type: the node is reinterpreted as a Span, so this holds
// only for nodes whose Span sits at offset zero, and `node` must not be null.
Span span_of(const void* node) {
    return *static_cast<const Span*>(node);
}

}  // namespace

// Await and yield are errors as names only while the matching bit is set in `flags`; any other
// kind passes silently. Nothing is consumed, and the result reaches callers only through the
// diagnostics.
void Parser::check_identifier(Kind kind, uint8_t flags, Span span) {
    if (kind == Kind::Await && (flags & ctx::Await)) {
        report<&diagnostics::await_as_identifier_in_async>(span);
    } else if (kind == Kind::Yield && (flags & ctx::Yield)) {
        const Token next = peek_token();
        // The second argument is true only when the next token is on the same line and can begin
        // an operand, which lets the message tell a likely yield expression from a plain name.
        report<&diagnostics::yield_as_identifier_in_generator>(
            span, !next.on_new_line && begins_operand_after_yield_or_await(next.kind));
    }
}

IdentifierReference* Parser::parse_identifier_reference() {
    const Kind k = cur_kind();
    IdentifierReference* r = make<IdentifierReference>();
    if (k == Kind::Ident || k == Kind::Await || k == Kind::Yield || is_contextual(k)) {
        // Outside an await context the name is accepted but remembered in this flag. Inside one,
        // check_identifier reports it instead, so the two outcomes never overlap.
        if (k == Kind::Await && !(ctx_ & ctx::Await)) await_as_identifier_ = true;
        check_identifier(k, ctx_, cur_span());
        r->span = cur_span();
        // The name and the end offset come from token_, so both must be taken before next_token()
        // overwrites it.
        r->name = lexer_.name_text(token_);
        prev_end_ = token_.end;
        token_ = lexer_.next_token();
        return r;
    }
    unexpected();
    // Even on failure the caller gets a non-null node, with a zero span and no name set here.
    r->span = {0, 0};
    return r;
}

BindingIdentifier Parser::parse_binding_identifier() {
    const Kind k = cur_kind();
    BindingIdentifier b;
    if (k == Kind::Ident || k == Kind::Await || k == Kind::Yield ||
        (k >= Kind::Async && k <= Kind::Yield)) {
        check_identifier(k, ctx_, cur_span());
        b.span = cur_span();
        b.name = lexer_.name_text(token_);
        prev_end_ = token_.end;
        token_ = lexer_.next_token();
        return b;
    }
    // A reserved word gets a message that quotes it; any other token falls to the general error.
    // The token is not consumed in either case here.
    if (is_reserved_word(k))
        report_fatal<&diagnostics::reserved_word_as_identifier>(to_str(k), cur_span());
    else
        unexpected();
    b.span = {0, 0};
    return b;
}

// Stands in for a pattern that could not be parsed, so callers can read the tag and node without a
// null check.
BindingPattern Parser::placeholder_binding() {
    BindingIdentifier* b = make<BindingIdentifier>();
    b->span = {0, 0};
    return {BindingTag::Identifier, b};
}

BindingPattern Parser::parse_binding_target() {
    // When the nesting limit refuses, no token is consumed and a placeholder goes back. Nested
    // patterns re-enter through this method, so each level passes this check.
    if (!enter_nesting()) return placeholder_binding();
    if (at(Kind::LBrack)) return parse_array_pattern();
    if (at(Kind::LCurly)) return parse_object_pattern();
    BindingIdentifier* b = make<BindingIdentifier>();
    *b = parse_binding_identifier();
    return {BindingTag::Identifier, b};
}

BindingPattern Parser::parse_binding_pattern() {
    return parse_binding_target();
}

// `start` is where the pattern began, not where the `=` is: in `[a = 1]` it is 1, so the resulting
// span covers `a = 1`. Without an `=` the pattern comes back untouched.
BindingPattern Parser::parse_binding_default(uint32_t start, BindingPattern pattern) {
    if (!at(Kind::Eq)) return pattern;
    bump();
    AssignmentPattern* a = make<AssignmentPattern>();
    a->left = pattern;
    a->right = parse_assignment_expression(true);
    a->span = span_from(start);
    return {BindingTag::Assignment, a};
}

BindingRestElement* Parser::parse_binding_rest() {
    const uint32_t start = token_.start;
    bump();
    const uint32_t tstart = token_.start;
    BindingPattern target = parse_binding_target();
    const uint8_t saved = ctx_;
    // An initializer inside a pattern may use the `in` operator even where the surrounding code
    // forbids it, so the bit is on for the default only. The saved value must go back before
    // returning.
    ctx_ |= ctx::In;
    BindingPattern pattern = parse_binding_default(tstart, target);
    ctx_ = saved;
    // A rest element takes no default, yet it is parsed first so that the error can cover all of
    // `b = 1` in `...b = 1` and the tokens are consumed. The error is not fatal here and the
    // argument keeps its Assignment tag.
    if (pattern.tag == BindingTag::Assignment)
        report<&diagnostics::rest_element_with_initializer>(pattern.as<AssignmentPattern>()->span);
    BindingRestElement* r = make<BindingRestElement>();
    r->argument = pattern;
    r->span = span_from(start);
    return r;
}

// Reads the comma before the next element of a bracketed list of patterns
// or parameters; false when the list ends there, at its closing token after
// a trailing comma or at an error. `rest` is the span of a rest element or
// parameter already read: nothing may follow it.
bool Parser::list_element_follows(bool& first, Kind close, const char* close_text, Span open,
                                  const Span* rest, bool parameters) {
    // The first element has no comma before it. For `[a, b]` the first call only clears `first`,
    // and the second one consumes the comma.
    if (!first) {
        if (!at(Kind::Comma)) {
            report_fatal<&diagnostics::expected_one_of_two>(",", close_text, to_str(cur_kind()),
                                                            cur_span(), open);
            return false;
        }
        // The comma's span is saved before bump() moves past it, since the trailing comma error
        // must point at it.
        const Span comma = cur_span();
        bump();
        if (at(close)) {
            // `[...a,]` ends up here: the comma is reported unless the context is ambient, and the
            // list still ends normally.
            if (rest && !(ctx_ & ctx::Ambient))
                report<&diagnostics::trailing_comma_not_allowed>(
                    "A rest parameter or binding pattern", comma);
            return false;
        }
    }
    first = false;
    // Reaching this with a rest element means a comma and then something other than the closing
    // token, as in `[...a, b]`, so the list is abandoned with a fatal error.
    if (rest) {
        if (parameters)
            report_fatal<&diagnostics::rest_parameter_not_last>(*rest);
        else
            report_fatal<&diagnostics::rest_element_not_last>(*rest);
        return false;
    }
    return true;
}

BindingPattern Parser::parse_array_pattern() {
    const Span open = cur_span();
    expect(Kind::LBrack);
    std::vector<BindingPattern> elements;
    BindingRestElement* rest = nullptr;
    bool first = true;
    // Besides the closing bracket, end of input, an undetermined token or a fatal error must stop
    // the loop; otherwise it could spin on a token that no branch consumes.
    while (!at(Kind::RBrack) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        if (!list_element_follows(first, Kind::RBrack, "]", open, rest ? &rest->span : nullptr,
                                  false))
            break;
        if (at(Kind::Dot3)) {
            rest = parse_binding_rest();
            continue;
        }
        // A hole leaves its comma for the next turn, where list_element_follows consumes it.
        // `[a,,b]` thus gives a, Absent, b, and `[,]` gives a single Absent.
        if (at(Kind::Comma)) {
            push(elements, {BindingTag::Absent, nullptr});
            continue;
        }
        const uint32_t start = token_.start;
        BindingPattern target = parse_binding_target();
        const uint8_t saved = ctx_;
        // Set after the target is parsed, so it governs only this element's default; nested
        // patterns set it for their own.
        ctx_ |= ctx::In;
        push(elements, parse_binding_default(start, target));
        ctx_ = saved;
    }
    expect(Kind::RBrack);
    ArrayPattern* a = make<ArrayPattern>();
    a->span = span_from(open.start);
    a->elements = list(elements);
    a->rest = rest;
    return {BindingTag::Array, a};
}

BindingPattern Parser::parse_object_pattern() {
    const Span open = cur_span();
    expect(Kind::LCurly);
    std::vector<BindingProperty> properties;
    BindingRestElement* rest = nullptr;
    bool first = true;
    while (!at(Kind::RCurly) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        if (!list_element_follows(first, Kind::RCurly, "}", open, rest ? &rest->span : nullptr,
                                  false))
            break;
        if (at(Kind::Dot3)) {
            rest = parse_binding_rest();
            continue;
        }
        const uint32_t start = token_.start;
        // The kind of the key and whether it opens with a bracket must be read now, because
        // parse_property_name moves past that token.
        const Kind key_kind = cur_kind();
        BindingProperty p;
        const bool computed = at(Kind::LBrack);
        p.key = parse_property_name();
        p.computed = computed;
        const uint8_t saved = ctx_;
        ctx_ |= ctx::In;
        const bool name_like = key_kind == Kind::Ident || key_kind == Kind::Await ||
                               key_kind == Kind::Yield ||
                               (key_kind >= Kind::Async && key_kind <= Kind::Yield);
        // A plain name with no colon after it is shorthand: `{a}` or `{a = 1}`. Reserved words,
        // strings and numbers are not name_like, so `{if}` goes to the other branch and fails at
        // the expected colon.
        if (name_like && !computed && !at(Kind::Colon)) {
            IdentifierName* key = p.key.as<IdentifierName>();
            // The key doubles as the bound name here, so await and yield need the check. In
            // `{yield: x}` the word is just a property name and is not checked.
            check_identifier(key_kind, ctx_, key->span);
            // Key and value are separate nodes sharing one span and name; the default, if there is
            // one, wraps the value only.
            BindingIdentifier* b = make<BindingIdentifier>();
            b->span = key->span;
            b->name = key->name;
            p.shorthand = true;
            p.value = parse_binding_default(start, {BindingTag::Identifier, b});
        } else {
            expect(Kind::Colon);
            const uint32_t vstart = token_.start;
            BindingPattern target = parse_binding_target();
            p.value = parse_binding_default(vstart, target);
        }
        ctx_ = saved;
        p.span = span_from(start);
        push(properties, p);
    }
    // An object rest must be a bare name, so `{...[a]}` is rejected although `[...[a]]` is
    // accepted. The has_fatal() test keeps an earlier fatal error from being followed by this one.
    if (rest && rest->argument.tag != BindingTag::Identifier && !has_fatal()) {
        report_fatal<&diagnostics::invalid_rest_element>(span_of(rest->argument.node));
        return placeholder_binding();
    }
    expect(Kind::RCurly);
    ObjectPattern* o = make<ObjectPattern>();
    o->span = span_from(open.start);
    o->properties = list(properties);
    o->rest = rest;
    return {BindingTag::Object, o};
}

// --- assignment targets -------------------------------------------------------------

AssignmentTarget Parser::placeholder_target() {
    // Returned after a fatal error so that conversions have a non-null node to store.
    IdentifierReference* r = make<IdentifierReference>();
    r->span = {0, 0};
    return {TargetTag::Identifier, r};
}

// Retags the expression's own node as a target, without copying it. Parentheses are peeled one
// layer per turn, so `((a))` becomes the plain identifier target a.
AssignmentTarget Parser::to_simple_assignment_target(Expression e) {
    for (;;) {
        switch (e.tag) {
            case ExpressionTag::IdentifierReference:
                return {TargetTag::Identifier, e.node};
            case ExpressionTag::ComputedMemberExpression:
                return {TargetTag::ComputedMemberExpression, e.node};
            case ExpressionTag::StaticMemberExpression:
                return {TargetTag::StaticMemberExpression, e.node};
            case ExpressionTag::PrivateFieldExpression:
                return {TargetTag::PrivateFieldExpression, e.node};
            case ExpressionTag::TSAsExpression:
                return {TargetTag::TSAsExpression, e.node};
            case ExpressionTag::TSSatisfiesExpression:
                return {TargetTag::TSSatisfiesExpression, e.node};
            case ExpressionTag::TSNonNullExpression:
                return {TargetTag::TSNonNullExpression, e.node};
            case ExpressionTag::TSTypeAssertion:
                return {TargetTag::TSTypeAssertion, e.node};
            case ExpressionTag::ParenthesizedExpression: {
                const Span outer = span_of(e.node);
                Expression inner = e.as<ParenthesizedExpression>()->expression;
                // A parenthesized pattern such as `([a]) = b` is not a valid target. Without this
                // test the loop would still fail in the default case, but the error would cover
                // the inner expression rather than the parentheses.
                if (inner.tag == ExpressionTag::ArrayExpression ||
                    inner.tag == ExpressionTag::ObjectExpression) {
                    report_fatal<&diagnostics::cannot_assign_to_expression>(outer);
                    return placeholder_target();
                }
                e = inner;
                continue;
            }
            default:
                report_fatal<&diagnostics::cannot_assign_to_expression>(span_of(e.node));
                return placeholder_target();
        }
    }
}

namespace {

// Walks inward through parentheses to the expression a rest target names.
Expression unwrap_parentheses(Expression e) {
    // Used only to classify a rest argument; the conversion itself receives the original
    // expression, parentheses included. So `[...([a])]` passes the rest check but is then refused
    // by to_simple_assignment_target.
    while (e.tag == ExpressionTag::ParenthesizedExpression)
        e = e.as<ParenthesizedExpression>()->expression;
    return e;
}

// These tags must match the ones to_simple_assignment_target accepts, or the rest checks and the
// conversion would disagree.
bool is_simple_target_expression(ExpressionTag t) {
    return t == ExpressionTag::IdentifierReference ||
           t == ExpressionTag::ComputedMemberExpression ||
           t == ExpressionTag::StaticMemberExpression ||
           t == ExpressionTag::PrivateFieldExpression || t == ExpressionTag::TSAsExpression ||
           t == ExpressionTag::TSSatisfiesExpression || t == ExpressionTag::TSNonNullExpression ||
           t == ExpressionTag::TSTypeAssertion;
}

}  // namespace

// Turns an already parsed array or object literal into a pattern, recursing into its elements;
// anything else goes to to_simple_assignment_target. A fatal error stops the loops, and the target
// then holds just the elements converted so far.
AssignmentTarget Parser::to_assignment_target(Expression e) {
    if (e.tag == ExpressionTag::ArrayExpression) {
        ArrayExpression* a = e.as<ArrayExpression>();
        ArrayAssignmentTarget* t = make<ArrayAssignmentTarget>();
        t->span = a->span;
        std::vector<AssignmentTarget> elements;
        for (uint32_t i = 0; i < a->elements.size() && !has_fatal(); ++i) {
            const ArrayExpressionElement& el = a->elements[i];
            if (el.tag == static_cast<uint8_t>(ArrayElementTag::Elision)) {
                // A hole has a null node, so readers must look at the tag before using it.
                push(elements, {TargetTag::Hole, nullptr});
            } else if (el.tag == static_cast<uint8_t>(ArrayElementTag::Spread)) {
                SpreadElement* sp = el.as<SpreadElement>();
                // For `[...a, b]` the spread is at i = 0 of 2 elements, and 1 is not 2, so it is
                // fatal.
                if (i + 1 != a->elements.size()) {
                    report_fatal<&diagnostics::spread_not_last>(sp->span);
                    break;
                }
                const Expression end = unwrap_parentheses(sp->argument);
                if (!is_simple_target_expression(end.tag) &&
                    end.tag != ExpressionTag::ArrayExpression &&
                    end.tag != ExpressionTag::ObjectExpression)
                    report<&diagnostics::invalid_rest_argument>(span_of(sp->argument.node));
                // A comma after the final spread adds no element, so it is looked up by the
                // literal's start offset instead.
                auto comma = trailing_commas_.find(a->span.start);
                if (comma != trailing_commas_.end())
                    report<&diagnostics::trailing_comma_not_allowed>(
                        "A rest parameter or binding pattern", comma->second);
                AssignmentTargetRest* r = make<AssignmentTargetRest>();
                r->span = sp->span;
                r->target = to_assignment_target(sp->argument);
                t->rest = r;
            } else {
                // Element tags other than Elision and Spread are expression tags, which is why the
                // cast is valid.
                push(elements, to_assignment_target_maybe_default(
                                   {static_cast<ExpressionTag>(el.tag), el.node}));
            }
        }
        t->elements = list(elements);
        return {TargetTag::ArrayAssignmentTarget, t};
    }
    if (e.tag == ExpressionTag::ObjectExpression) {
        ObjectExpression* o = e.as<ObjectExpression>();
        ObjectAssignmentTarget* t = make<ObjectAssignmentTarget>();
        t->span = o->span;
        std::vector<AssignmentTargetProperty> properties;
        for (uint32_t i = 0; i < o->properties.size() && !has_fatal(); ++i) {
            const ObjectPropertyKind& item = o->properties[i];
            if (item.tag == ObjectPropertyTag::Spread) {
                SpreadElement* sp = item.as<SpreadElement>();
                if (i + 1 != o->properties.size()) {
                    report_fatal<&diagnostics::spread_not_last>(sp->span);
                    break;
                }
                // Stricter than the array case: nested array and object patterns are reported too.
                // The report is not fatal by itself, so the conversion below still runs.
                if (!is_simple_target_expression(unwrap_parentheses(sp->argument).tag))
                    report<&diagnostics::invalid_rest_argument>(span_of(sp->argument.node));
                auto comma = trailing_commas_.find(o->span.start);
                if (comma != trailing_commas_.end())
                    report<&diagnostics::trailing_comma_not_allowed>(
                        "A rest parameter or binding pattern", comma->second);
                AssignmentTargetRest* r = make<AssignmentTargetRest>();
                r->span = sp->span;
                r->target = to_assignment_target(sp->argument);
                t->rest = r;
                continue;
            }
            ObjectProperty* p = item.as<ObjectProperty>();
            if (p->shorthand) {
                if (p->value.tag != ExpressionTag::IdentifierReference) {
                    unexpected();
                    break;
                }
                AssignmentTargetPropertyIdentifier* pi = make<AssignmentTargetPropertyIdentifier>();
                pi->span = p->span;
                pi->binding = *p->value.as<IdentifierReference>();
                pi->init = kNoExpression;
                // `{a = 1}` is not a valid object literal, so its default is kept aside under the
                // property's start offset. It is moved into the target here and erased, so an
                // entry that remains was not claimed by a pattern.
                auto it = shorthand_initializers_.find(p->span.start);
                if (it != shorthand_initializers_.end()) {
                    pi->init = it->second->init;
                    shorthand_initializers_.erase(it);
                }
                push(properties, {PropertyTargetTag::Identifier, pi});
                continue;
            }
            // Methods, getters and setters have no value that could be assigned to.
            if (p->method || p->kind != PropertyKind::Init) {
                report_fatal<&diagnostics::cannot_assign_to_expression>(p->span);
                break;
            }
            AssignmentTargetPropertyProperty* pp = make<AssignmentTargetPropertyProperty>();
            pp->span = p->span;
            pp->computed = p->computed;
            pp->name = p->key;
            // In `{a: b = 1}` the value is an assignment expression, which becomes the target b
            // with default 1.
            pp->binding = to_assignment_target_maybe_default(p->value);
            push(properties, {PropertyTargetTag::Property, pp});
        }
        t->properties = list(properties);
        return {TargetTag::ObjectAssignmentTarget, t};
    }
    return to_simple_assignment_target(e);
}

// Only a bare assignment counts as a default. `[(a = 1)]` arrives with a parenthesized tag, goes
// on to to_assignment_target and is rejected there.
AssignmentTarget Parser::to_assignment_target_maybe_default(Expression e) {
    if (e.tag == ExpressionTag::AssignmentExpression) {
        AssignmentExpression* a = e.as<AssignmentExpression>();
        // `[a += 1]` is reported, but the node is still built so that conversion can go on.
        if (a->op != AssignmentOperator::Assign)
            report<&diagnostics::invalid_default_value_operator>(a->span);
        AssignmentTargetWithDefault* d = make<AssignmentTargetWithDefault>();
        d->span = a->span;
        // The left side of an assignment expression is already a target, so it is reused without
        // another conversion.
        d->binding = a->left;
        d->init = a->right;
        return {TargetTag::WithDefault, d};
    }
    return to_assignment_target(e);
}

}  // namespace korva::js_parser
