// JSX: elements, fragments, element names, attributes and children.
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_parser {

using namespace js_ast;

namespace {

// Only ASCII `a` to `z` counts, and an empty name gives false, so `div` passes while `Foo`, `_x`
// and `$x` do not.
bool lowercase_start(std::string_view name) {
    return !name.empty() && name[0] >= 'a' && name[0] <= 'z';
}

// Reads the span without looking at the tag, so each node type that a name can point to must begin
// with its Span. The node must not be null.
Span name_span(const JSXElementName& n) {
    return *static_cast<const Span*>(n.node);
}

}  // namespace

// Consumes `kind` and reads the next token as a JSX child (text, `<`, `{`
// or the end of the text).
void Parser::advance_jsx_child(Kind kind) {
    if (!at(kind)) expect_fail(kind);
    // prev_end_ has to be taken before token_ is overwritten, since it records where the consumed
    // token ended.
    prev_end_ = token_.end;
    // After a fatal error the rest is read as ordinary tokens, not as child text.
    token_ = has_fatal() ? lexer_.next_token() : lexer_.next_jsx_child();
}

// At `<` in operand position with JSX on.
Expression Parser::parse_jsx_expression() {
    if (!enter_nesting()) return placeholder_expression();
    // Taken before `<` is consumed, so that the spans built from it include the bracket.
    const uint32_t start = token_.start;
    bump();  // `<`
    if (at(Kind::RAngle)) return {ExpressionTag::JSXFragment, parse_jsx_fragment(start, false)};
    const Kind k = cur_kind();
    // This accepts more kinds than the child and attribute paths do. Numbers, strings and private
    // names go on to parse_jsx_identifier, whose is_word test decides about them.
    if (k == Kind::Ident || is_keyword_kind(k) || is_numeric_kind(k) || k == Kind::Str ||
        k == Kind::PrivateIdentifier)
        return {ExpressionTag::JSXElement, parse_jsx_element(start, false)};
    unexpected();
    return placeholder_expression();
}

// Reads one name part. The lexer has already cut an ordinary word, so the token is extended in
// place to take in the rest of a JSX name: `data-id` starts as the word `data` and becomes one
// token.
JSXIdentifier Parser::parse_jsx_identifier() {
    JSXIdentifier id;
    if (!is_word(cur_kind())) {
        unexpected();
        // No name token is taken on this path, so loops that call this must also test has_fatal()
        // to stop.
        id.span = {0, 0};
        return id;
    }
    token_ = lexer_.continue_jsx_identifier(token_);
    id.span = cur_span();
    id.name = token_text(token_);
    // The extended token is stepped over by hand, and prev_end_ must match its new end, not that
    // of the original word.
    prev_end_ = token_.end;
    token_ = lexer_.next_token();
    return id;
}

// The first part is read, then the next token picks the shape: `:` gives a namespaced name, `.` a
// member chain, and anything else a single name sorted by its spelling.
JSXElementName Parser::parse_jsx_element_name() {
    if (has_fatal()) {
        // After an earlier fatal error, a node with a zero span stands in for the name and no
        // token is consumed.
        ThisExpression* t = make<ThisExpression>();
        t->span = {0, 0};
        return {JSXElementNameTag::ThisExpression, t};
    }
    const uint32_t start = token_.start;
    const JSXIdentifier first = parse_jsx_identifier();
    if (at(Kind::Colon)) {
        bump();
        JSXNamespacedName* n = make<JSXNamespacedName>();
        n->namespace_ = first;
        n->name = parse_jsx_identifier();
        n->span = span_from(start);
        return {JSXElementNameTag::NamespacedName, n};
    }
    const std::string_view text = first.name.view();
    if (at(Kind::Dot)) {
        JSXMemberExpressionObject object;
        // The object of a member chain is `this` or a reference whatever its case, so `a.b` refers
        // to a variable `a` although a lone `a` would be a plain tag name.
        if (text == "this") {
            ThisExpression* t = make<ThisExpression>();
            t->span = first.span;
            object = {JSXMemberExpressionObjectTag::ThisExpression, t};
        } else {
            IdentifierReference* r = make<IdentifierReference>();
            r->span = first.span;
            r->name = first.name;
            object = {JSXMemberExpressionObjectTag::IdentifierReference, r};
        }
        // Stays null when a fatal error keeps the loop from running, so callers must test
        // has_fatal() before they follow the name's node.
        JSXMemberExpression* m = nullptr;
        // Builds the chain leftwards: for `a.b.c` the first round makes `a.b`, and the second
        // makes a member with that as object and `c` as property. Each level's span begins at `a`.
        while (!has_fatal() && eat(Kind::Dot)) {
            m = make<JSXMemberExpression>();
            m->object = object;
            m->property = parse_jsx_identifier();
            if (m->property.name.view().find('-') != std::string_view::npos)
                report_fatal<&diagnostics::jsx_identifier_hyphen>(m->property.span);
            m->span = span_from(start);
            object = {JSXMemberExpressionObjectTag::MemberExpression, m};
        }
        return {JSXElementNameTag::MemberExpression, m};
    }
    // A lowercase start or a hyphen makes a plain tag name, so `div` and `My-el` are Identifier
    // while `Foo` becomes a reference. `this` also starts in lowercase, so it has to be picked out
    // inside this branch.
    if (lowercase_start(text) || text.find('-') != std::string_view::npos) {
        if (text == "this") {
            ThisExpression* t = make<ThisExpression>();
            t->span = first.span;
            return {JSXElementNameTag::ThisExpression, t};
        }
        JSXIdentifier* id = make<JSXIdentifier>();
        *id = first;
        return {JSXElementNameTag::Identifier, id};
    }
    IdentifierReference* r = make<IdentifierReference>();
    r->span = first.span;
    r->name = first.name;
    return {JSXElementNameTag::IdentifierReference, r};
}

// Entered with `<` consumed and the name as current token; start is the offset of `<`. in_child
// says how to read on after the element's last `>`: as child text if it sits among another
// element's children, as ordinary code if not.
JSXElement* Parser::parse_jsx_element(uint32_t start, bool in_child) {
    JSXOpeningElement* opening = make<JSXOpeningElement>();
    opening->name = parse_jsx_element_name();
    if (is_ts() && at(Kind::LAngle)) opening->type_arguments = parse_type_arguments();
    std::vector<JSXAttributeItem> attributes;
    // A stray `<` or the end of the text also ends the list; the check for `>` further down then
    // fails on that token.
    while (!at(Kind::RAngle) && !at(Kind::Slash) && !at(Kind::LAngle) && !at(Kind::Eof) &&
           !has_fatal())
        push(attributes, parse_jsx_attribute());
    opening->attributes = list(attributes);
    JSXElement* e = make<JSXElement>();
    e->opening_element = opening;
    if (at(Kind::Slash)) {
        bump();
        // The slash is already consumed, so token_ is the final `>`: `<a/>` at offset 0 gives {0,
        // 4}.
        opening->span = {start, token_.end};
        if (in_child)
            advance_jsx_child(Kind::RAngle);
        else
            expect(Kind::RAngle);
        e->span = span_from(start);
        return e;
    }
    // `>` is still the current token here. For `<a>b</a>` at offset 0 the opening span is {0, 3}
    // and the whole element ends up as {0, 8}.
    opening->span = {start, token_.end};
    // What follows this `>` is always child content, whatever in_child says.
    advance_jsx_child(Kind::RAngle);
    JSXClosingElement* closing = nullptr;
    Span fragment_close{};
    e->children = parse_jsx_children(in_child, &closing, &fragment_close);
    if (!has_fatal()) {
        const Span opening_name = name_span(opening->name);
        // Taking the name from the source text covers dotted and namespaced names without putting
        // them together again.
        const std::string_view shown = source_.substr(opening_name.start, opening_name.size());
        // No closing element means the children ended at `</>`, and fragment_close holds its span
        // for the message.
        if (!closing) {
            report_fatal<&diagnostics::jsx_closing_tag_mismatch>(shown, opening_name,
                                                                 fragment_close);
        } else if (!jsx_names_equal(opening->name, closing->name)) {
            report_fatal<&diagnostics::jsx_closing_tag_mismatch>(shown, opening_name,
                                                                 name_span(closing->name));
        }
    }
    e->closing_element = closing;
    e->span = span_from(start);
    return e;
}

// Entered with the `>` of `<>` as current token, so the opening span covers both brackets.
JSXFragment* Parser::parse_jsx_fragment(uint32_t start, bool in_child) {
    JSXFragment* f = make<JSXFragment>();
    f->opening_fragment.span = {start, token_.end};
    advance_jsx_child(Kind::RAngle);
    JSXClosingElement* closing = nullptr;
    Span fragment_close{};
    f->children = parse_jsx_children(in_child, &closing, &fragment_close);
    // A named closing tag such as `</a>` is reported here without stopping the parse, unlike a
    // mismatch in parse_jsx_element. Its span then serves as the closing fragment's.
    if (closing && !has_fatal()) {
        report<&diagnostics::jsx_fragment_closing_mismatch>(f->opening_fragment.span,
                                                            closing->span);
        fragment_close = closing->span;
    }
    f->closing_fragment.span = fragment_close;
    f->span = span_from(start);
    return f;
}

// Collects children up to and including the closing tag. `</name>` is handed back through closing
// and `</>` through closing_fragment; the one not met is left untouched. Each round must begin
// with a token read in child mode or directly after text, or text would be split into code tokens.
List<JSXChild> Parser::parse_jsx_children(bool in_child, JSXClosingElement** closing,
                                          Span* closing_fragment) {
    std::vector<JSXChild> children;
    while (!has_fatal()) {
        if (at(Kind::JSXText)) {
            JSXText* t = make<JSXText>();
            t->span = cur_span();
            t->value = token_text(token_);
            t->raw = t->value;
            // Text stops before markup or the end of the text, so an ordinary read is enough for
            // the token after it.
            bump();
            push(children, {JSXChildTag::Text, t});
            continue;
        }
        if (at(Kind::LCurly)) {
            const uint32_t start = token_.start;
            bump();
            if (at(Kind::Dot3)) {
                bump();
                JSXSpreadChild* s = make<JSXSpreadChild>();
                s->expression = parse_expression();
                // Consuming `}` comes before span_from so that the span takes in the brace, and it
                // puts the lexer back into child mode.
                advance_jsx_child(Kind::RCurly);
                s->span = span_from(start);
                push(children, {JSXChildTag::SpreadChild, s});
            } else {
                // Passes true, not in_child: after this `}` more children of the same parent
                // follow, while in_child concerns only what comes after the closing tag.
                push(children, {JSXChildTag::ExpressionContainer,
                                parse_jsx_expression_container(start, true, false)});
            }
            continue;
        }
        if (at(Kind::LAngle)) {
            // Each `<` counts towards the nesting limit before the parser recurses. At the limit
            // the loop ends without a second error from unexpected().
            if (!enter_nesting()) break;
            const uint32_t start = token_.start;
            bump();
            if (at(Kind::Slash)) {
                bump();
                if (at(Kind::RAngle)) {
                    *closing_fragment = {start, token_.end};
                } else {
                    JSXClosingElement* c = make<JSXClosingElement>();
                    c->name = parse_jsx_element_name();
                    c->span = {start, token_.end};
                    *closing = c;
                }
                // In `<a><b>x</b>y</a>;` the `>` of `</b>` must be followed by the text `y`, but
                // the `>` of `</a>` by the ordinary token `;`.
                if (in_child)
                    advance_jsx_child(Kind::RAngle);
                else
                    expect(Kind::RAngle);
                break;
            }
            if (at(Kind::RAngle)) {
                push(children, {JSXChildTag::Fragment, parse_jsx_fragment(start, true)});
                continue;
            }
            const Kind k = cur_kind();
            if (k == Kind::Ident || is_keyword_kind(k)) {
                push(children, {JSXChildTag::Element, parse_jsx_element(start, true)});
                continue;
            }
        }
        // Reached by a `<` with no usable name after it, and by the end of the text before a
        // closing tag.
        unexpected();
        break;
    }
    return list(children);
}

// After `{`: an expression or nothing, then `}`.
JSXExpressionContainer* Parser::parse_jsx_expression_container(uint32_t start, bool in_child,
                                                               bool in_attribute) {
    // The caller has consumed `{` and passes its offset as start.
    JSXExpressionContainer* c = make<JSXExpressionContainer>();
    if (at(Kind::RCurly)) {
        c->expression.tag = static_cast<uint8_t>(JSXExpressionTag::EmptyExpression);
        c->expression.empty.span = {start + 1, token_.start};
        if (in_attribute)
            report<&diagnostics::jsx_empty_attribute_expression>(Span{start, token_.end});
    } else {
        const uint8_t saved = ctx_;
        // Braces allow the `in` operator again even where the surrounding code bars it, as in `for
        // (let x = <a b={k in o}/>; ...)`. The saved flags must come back afterwards for the outer
        // code.
        ctx_ |= ctx::In;
        Expression e = parse_expression();
        ctx_ = saved;
        // The tag is copied as a raw number, so JSXExpressionTag must give the shared expression
        // kinds the same values as ExpressionTag.
        c->expression.tag = e.raw();
        c->expression.node = e.node;
    }
    if (in_child)
        advance_jsx_child(Kind::RCurly);
    else
        expect(Kind::RCurly);
    c->span = span_from(start);
    return c;
}

// Reads one `name`, `ns:name`, `name=value` or `{...x}`. A name with no `=`, like `disabled`, gets
// no value assigned.
JSXAttributeItem Parser::parse_jsx_attribute() {
    const uint32_t start = token_.start;
    if (at(Kind::LCurly)) {
        bump();
        expect(Kind::Dot3);
        JSXSpreadAttribute* s = make<JSXSpreadAttribute>();
        const uint8_t saved = ctx_;
        ctx_ |= ctx::In;
        // An assignment expression, not a full one, so a comma is not taken as part of the
        // argument.
        s->argument = parse_assignment_expression(true);
        ctx_ = saved;
        expect(Kind::RCurly);
        s->span = span_from(start);
        return {JSXAttributeItemTag::SpreadAttribute, s};
    }
    JSXAttribute* a = make<JSXAttribute>();
    const JSXIdentifier first = parse_jsx_identifier();
    if (at(Kind::Colon)) {
        bump();
        a->name.tag = JSXAttributeNameTag::NamespacedName;
        a->name.namespaced_name = JSXNamespacedName{};
        a->name.namespaced_name.namespace_ = first;
        a->name.namespaced_name.name = parse_jsx_identifier();
        a->name.namespaced_name.span = span_from(start);
    } else {
        a->name.tag = JSXAttributeNameTag::Identifier;
        a->name.identifier = first;
    }
    if (at(Kind::Eq) && !has_fatal()) {
        // The value is read in the lexer's attribute-string mode.
        lexer_.context = LexerContext::JsxAttributeValue;
        // Stepping over `=` is what reads the value token, so the mode must be set before this
        // call and reset right after it. Otherwise strings inside a `{...}` value would be read by
        // attribute rules too.
        bump();
        lexer_.context = LexerContext::Regular;
        a->value = parse_jsx_attribute_value();
    }
    a->span = span_from(start);
    return {JSXAttributeItemTag::Attribute, a};
}

// Nested elements, fragments and containers get in_child as false, because another attribute or
// the end of the tag follows them, not text.
JSXAttributeValue Parser::parse_jsx_attribute_value() {
    const uint32_t start = token_.start;
    switch (cur_kind()) {
        case Kind::Str: {
            StringLiteral* s = make<StringLiteral>();
            *s = parse_string_literal();
            return {JSXAttributeValueTag::StringLiteral, s};
        }
        case Kind::LCurly:
            bump();
            return {JSXAttributeValueTag::ExpressionContainer,
                    parse_jsx_expression_container(start, false, true)};
        case Kind::LAngle: {
            if (!enter_nesting()) break;
            bump();
            if (at(Kind::RAngle))
                return {JSXAttributeValueTag::Fragment, parse_jsx_fragment(start, false)};
            const Kind k = cur_kind();
            if (k == Kind::Ident || is_keyword_kind(k))
                return {JSXAttributeValueTag::Element, parse_jsx_element(start, false)};
            break;
        }
        default:
            break;
    }
    // Every failed case ends here, including the nesting limit, and gives an Absent value with a
    // null node.
    unexpected();
    return {JSXAttributeValueTag::Absent, nullptr};
}

bool Parser::jsx_names_equal(const JSXElementName& a, const JSXElementName& b) {
    // Different shapes never match: `<Foo></foo>` pairs a reference with a plain identifier.
    if (a.tag != b.tag) return false;
    switch (a.tag) {
        case JSXElementNameTag::Identifier:
            return a.as<JSXIdentifier>()->name.view() == b.as<JSXIdentifier>()->name.view();
        case JSXElementNameTag::IdentifierReference:
            return a.as<IdentifierReference>()->name.view() ==
                   b.as<IdentifierReference>()->name.view();
        case JSXElementNameTag::NamespacedName: {
            const JSXNamespacedName* x = a.as<JSXNamespacedName>();
            const JSXNamespacedName* y = b.as<JSXNamespacedName>();
            return x->namespace_.name.view() == y->namespace_.name.view() &&
                   x->name.name.view() == y->name.name.view();
        }
        case JSXElementNameTag::ThisExpression:
            return true;
        case JSXElementNameTag::MemberExpression: {
            // The whole name is wrapped as an object so that the loop can treat it like the inner
            // levels.
            JSXMemberExpressionObject x{JSXMemberExpressionObjectTag::MemberExpression, a.node};
            JSXMemberExpressionObject y{JSXMemberExpressionObjectTag::MemberExpression, b.node};
            // Compares from the last property inwards, so `a.b.c` and `a.b.d` differ in the first
            // round.
            while (x.tag == JSXMemberExpressionObjectTag::MemberExpression &&
                   y.tag == JSXMemberExpressionObjectTag::MemberExpression) {
                const JSXMemberExpression* mx = x.as<JSXMemberExpression>();
                const JSXMemberExpression* my = y.as<JSXMemberExpression>();
                if (mx->property.name.view() != my->property.name.view()) return false;
                x = mx->object;
                y = my->object;
            }
            // Chains of different length stop here: for `a.b.c` and `b.c`, after `c` one side is
            // still the member `a.b` and the other the reference `b`.
            if (x.tag != y.tag) return false;
            if (x.tag == JSXMemberExpressionObjectTag::IdentifierReference)
                return x.as<IdentifierReference>()->name.view() ==
                       y.as<IdentifierReference>()->name.view();
            // Both chains start with `this`, which has no name to compare.
            return true;
        }
    }
    return false;
}

}  // namespace korva::js_parser
