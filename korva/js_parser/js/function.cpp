// Functions, arrow functions, parameters and object-literal properties.
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_parser {

using namespace js_ast;

namespace {

// Parses functions, arrow functions, their parameters and bodies, and the entries of object
// literals into AST nodes. Declarations, object methods and accessors meet in parse_function_rest,
// which reads from the type parameters to the body; arrows go through parse_arrow_head or
// simple_arrow_parameters and then parse_arrow_body. Both routes read a braced body with
// parse_function_body. The methods share the current token and the grammar flags in ctx_, so flags
// changed for a nested part have to be put back once it is read. A reported error lets parsing go
// on, while a fatal one ends the parameter loop through has_fatal().
FunctionType function_type(FunctionSyntaxKind kind, bool has_body) {
    switch (kind) {
        case FunctionSyntaxKind::Declaration:
        case FunctionSyntaxKind::ExportDeclaration:
            return has_body ? FunctionType::FunctionDeclaration : FunctionType::TSDeclareFunction;
        case FunctionSyntaxKind::DeclareDeclaration:
            return FunctionType::TSDeclareFunction;
        default:
            return has_body ? FunctionType::FunctionExpression
                            : FunctionType::TSEmptyBodyFunctionExpression;
    }
}

}  // namespace

// `start` is the offset of `async` when there is one, so the node's span covers that word although
// it is already consumed. The name lives in a local optional; parse_function_rest copies it into
// the node, so the pointer need not outlast the call.
Statement Parser::parse_function_declaration(uint32_t start, bool is_async, bool single_statement) {
    expect(Kind::Function);  // `async` was consumed by the caller
    const bool generator = eat(Kind::Star);
    auto id = parse_function_id(FunctionSyntaxKind::Declaration, is_async, generator);
    Function* f =
        parse_function_rest(start, id ? &*id : nullptr, is_async, generator,
                            FunctionSyntaxKind::Declaration, FormalParameterKind::FormalParameter);
    // Where a single statement is expected, an async or generator function is reported but still
    // built. `async function* f() {}` gets the async message alone, because that test comes first;
    // a plain function passes without a report here.
    if (single_statement) {
        // The label runs from the start to the end of the parameter list, leaving the body out. If
        // that end does not lie after `start`, the label shrinks to an empty span: start 10 with
        // end 25 gives 10 to 25, start 10 with end 0 gives 10 to 10.
        const Span label{start, f->params->span.end > start ? f->params->span.end : start};
        if (is_async)
            report<&diagnostics::async_function_declaration_position>(label);
        else if (generator)
            report<&diagnostics::generator_declaration_position>(label);
    }
    return {StatementTag::FunctionDeclaration, f};
}

std::optional<BindingIdentifier> Parser::parse_function_id(FunctionSyntaxKind kind, bool is_async,
                                                           bool is_generator) {
    const Kind k = cur_kind();
    // `await` and `yield` are let in whatever the context, and check_identifier judges them by the
    // flags it is given.
    if (k == Kind::Ident || k == Kind::Await || k == Kind::Yield || is_contextual(k)) {
        uint8_t flags = ctx_;
        // The name of a function expression belongs to the function itself, so its own `async` and
        // `*` decide whether `await` and `yield` are names. For the other kinds the enclosing
        // context decides: `function await() {}` is judged by the flags around it, `(async
        // function await() {})` with Await set.
        if (kind == FunctionSyntaxKind::Expression) {
            flags = static_cast<uint8_t>(flags & ~(ctx::Await | ctx::Yield));
            if (is_async) flags |= ctx::Await;
            if (is_generator) flags |= ctx::Yield;
        }
        check_identifier(k, flags, cur_span());
        BindingIdentifier id;
        id.span = cur_span();
        // The text has to be read before bump(), which replaces token_.
        id.name = lexer_.name_text(token_);
        bump();
        return id;
    }
    // A name is demanded for plain declarations alone. With ExportDeclaration, as in `export
    // default function () {}`, the caller simply gets an empty optional.
    if (kind == FunctionSyntaxKind::Declaration) {
        if (is_reserved_word(k))
            expect_fail(Kind::Ident);
        else if (k == Kind::LParen)
            report<&diagnostics::expected_function_name>(cur_span());
    }
    return std::nullopt;
}

Function* Parser::parse_function_rest(uint32_t start, const BindingIdentifier* id, bool is_async,
                                      bool is_generator, FunctionSyntaxKind kind,
                                      FormalParameterKind pkind) {
    // Parameters and body take Yield and Await from this function, not from the one around it, and
    // In is switched on. Without the saved copy, `await` after a nested plain function would no
    // longer be read as it was before it.
    const uint8_t saved = ctx_;
    ctx_ = static_cast<uint8_t>((ctx_ & ~(ctx::Yield | ctx::Await)) | ctx::In);
    if (is_generator) ctx_ |= ctx::Yield;
    if (is_async) ctx_ |= ctx::Await;
    Function* f = make<Function>();
    if (id) {
        f->id = *id;
        f->has_id = true;
    }
    if (is_ts()) f->type_parameters = parse_type_parameters(nullptr);
    // A TypeScript `this` parameter goes to f->this_param and stays out of the ordinary list, so
    // it does not count among the items.
    f->params = parse_formal_parameters(kind, pkind, &f->this_param);
    if (is_ts()) f->return_type = parse_return_type();
    // A JavaScript function expression goes to the body parser even without a `{`, which leaves
    // the complaint to the brace expectation there. In TypeScript a function without a body is
    // accepted as a signature, except for an object method. The three declaration kinds then end
    // like a statement; other kinds consume nothing more here.
    if (at(Kind::LCurly) || (kind == FunctionSyntaxKind::Expression && !is_ts())) {
        f->body = parse_function_body();
    } else if (is_ts() && kind != FunctionSyntaxKind::ObjectMethod) {
        // An overload or an ambient signature ends like a statement.
        if (kind == FunctionSyntaxKind::Declaration ||
            kind == FunctionSyntaxKind::ExportDeclaration ||
            kind == FunctionSyntaxKind::DeclareDeclaration)
            asi();
    } else if (!has_fatal()) {
        // Raised only if no fatal error exists yet, so an earlier failure in the parameters is not
        // followed by a second one about the body.
        report_fatal<&diagnostics::expected_function_body>(span_from(start));
    }
    // Puts back just the three flags changed above and takes the others from the current ctx_.
    ctx_ = static_cast<uint8_t>((ctx_ & ~(ctx::In | ctx::Yield | ctx::Await)) |
                                (saved & (ctx::In | ctx::Yield | ctx::Await)));
    f->span = span_from(start);
    // Has to follow the body, since its presence picks the type: in TypeScript `function f();`
    // becomes TSDeclareFunction, while a class method without a body becomes
    // TSEmptyBodyFunctionExpression.
    f->type = function_type(kind, f->body != nullptr);
    f->generator = is_generator;
    f->async = is_async;
    return f;
}

FormalParameters* Parser::parse_formal_parameters(FunctionSyntaxKind kind,
                                                  FormalParameterKind pkind,
                                                  LoosePtr<TSThisParameter>* this_param) {
    const uint32_t start = token_.start;
    const Span open = cur_span();
    expect(Kind::LParen);
    std::vector<FormalParameter> items;
    FormalParameterRest* rest = nullptr;
    // Tells list_element_follows whether an element opens the list or has to be separated from the
    // one before it.
    bool first = true;
    if (is_ts() && at(Kind::This) && this_param) {
        TSThisParameter* t = make<TSThisParameter>();
        t->span.start = token_.start;
        bump();
        t->type_annotation = parse_type_annotation();
        t->span = span_from(t->span.start);
        *this_param = t;
        // In `(this, a)` the comma is eaten here, so `first` stays true and `a` is treated as the
        // opening element. In `(this a)` it turns false, and list_element_follows gets to see that
        // the comma is absent.
        if (!eat(Kind::Comma)) first = false;
        if (at(Kind::RParen)) first = true;
    }
    const bool member_kind =
        kind == FunctionSyntaxKind::ClassConstructor || kind == FunctionSyntaxKind::ClassMethod;
    // The end-of-input and fatal tests keep an unclosed list from looping for ever.
    while (!at(Kind::RParen) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        // The span of a rest element already read is passed along, because the loop goes on after
        // one: whatever follows `...a` is still checked here.
        if (!list_element_follows(first, Kind::RParen, ")", open, rest ? &rest->span : nullptr,
                                  true))
            break;
        // Taken before the decorators and modifiers, so the parameter's span covers them; tstart
        // below marks the pattern alone.
        const uint32_t pstart = token_.start;
        std::vector<Decorator> decorators = parse_decorators();
        // Parameter decorators are accepted in TypeScript on class constructors and class methods;
        // elsewhere each one is reported and still kept on the node.
        if (!is_ts() || !member_kind)
            for (const Decorator& d : decorators)
                report<&diagnostics::decorators_not_valid_here>(d.span);
        if (at(Kind::Dot3)) {
            rest = make<FormalParameterRest>();
            rest->decorators = list(decorators);
            const uint32_t dots = token_.start;
            bump();
            const uint32_t tstart = token_.start;
            BindingPattern target = parse_binding_target();
            // The `?` of `...a?` is reported and stepped over, so a type annotation after it can
            // still be read.
            if (is_ts() && at(Kind::Question)) {
                report<&diagnostics::optional_rest_parameter>(cur_span());
                bump();
            }
            // In is switched on so that `in` works as an operator inside the default, even if the
            // enclosing context has it off. A rest element takes no default; it is parsed so that
            // the report can cover it and parsing can continue.
            const uint8_t saved = ctx_;
            ctx_ |= ctx::In;
            BindingPattern pattern = parse_binding_default(tstart, target);
            ctx_ = saved;
            if (pattern.tag == BindingTag::Assignment)
                report<&diagnostics::rest_element_with_initializer>(
                    pattern.as<AssignmentPattern>()->span);
            rest->rest.span = span_from(dots);
            rest->rest.argument = pattern;
            rest->type_annotation = parse_type_annotation();
            rest->span = span_from(pstart);
            continue;
        }
        FormalParameter p;
        const Modifiers modifiers = parse_modifiers(false, false);
        if (is_ts()) {
            // Only a class constructor may turn parameters into properties, so elsewhere the mask
            // is 0. The loop below visits the modifiers outside the mask: `public` passes in a
            // constructor and is reported on a method's parameter.
            const ModifierMask allowed =
                kind == FunctionSyntaxKind::ClassConstructor
                    ? modifier_mask(ModifierKind::Private, ModifierKind::Protected,
                                    ModifierKind::Public, ModifierKind::Readonly,
                                    ModifierKind::Override)
                    : ModifierMask{0};
            for (const Modifier& m :
                 modifiers.in_source_order(static_cast<ModifierMask>(kAllModifiers & ~allowed)))
                report<&diagnostics::modifier_on_parameter>(m, allowed);
        } else {
            for (const Modifier& m : modifiers.in_source_order(kAllModifiers))
                report<&diagnostics::parameter_modifier_outside_typescript>(m);
        }
        p.accessibility = modifiers.accessibility();
        p.readonly = modifiers.has(ModifierKind::Readonly);
        p.override_ = modifiers.has(ModifierKind::Override);
        p.decorators = list(decorators);
        const uint32_t tstart = token_.start;
        BindingPattern target = parse_binding_target();
        // prev_end_ is the end of the last token consumed, and the clamp covers a target that
        // consumed nothing. Taken before `?` is eaten, the span for `a? = 1` marks just `a`.
        const Span target_span{tstart, prev_end_ > tstart ? prev_end_ : tstart};
        if (is_ts() && eat(Kind::Question)) p.optional = true;
        p.type_annotation = parse_type_annotation();
        const uint8_t saved = ctx_;
        ctx_ |= ctx::In;
        if (eat(Kind::Eq)) {
            Expression* init = make<Expression>();
            *init = parse_assignment_expression(true);
            p.initializer = init;
            if (p.optional) report<&diagnostics::optional_parameter_with_initializer>(target_span);
        }
        ctx_ = saved;
        p.pattern = target;
        p.span = span_from(pstart);
        // `constructor(private {a})` is reported because a parameter property needs a plain name.
        // The check comes after p.span is set, since the report uses it.
        if (is_ts() && target.tag != BindingTag::Identifier &&
            (p.accessibility != TSAccessibility::None || p.readonly || p.override_))
            report<&diagnostics::parameter_property_with_pattern>(p.span);
        push(items, p);
    }
    expect(Kind::RParen);
    FormalParameters* params = make<FormalParameters>();
    params->span = span_from(start);
    params->kind = pkind;
    params->items = list(items);
    params->rest = rest;
    return params;
}

// The statement list nests: it is read from this thin frame, between the
// frames that open and close the body.
FunctionBody* Parser::parse_function_body() {
    // ctx_ must be saved before open_function_body, which changes it and does not restore it.
    // Nested bodies share the directive and statement stacks, so the marks note where this body's
    // entries begin: with 3 statements already stacked, an inner body that pushes 2 takes entries
    // 3 and 4 and leaves the first 3 to the outer one.
    const uint8_t saved = ctx_;
    FunctionBody* body = open_function_body();
    const size_t directives_mark = directive_stack_.size();
    const size_t statements_mark = statement_stack_.size();
    parse_statement_list();
    ctx_ = saved;
    close_function_body(body, directives_mark, statements_mark);
    return body;
}

FunctionBody* Parser::open_function_body() {
    FunctionBody* body = make<FunctionBody>();
    body->span.start = token_.start;
    expect(Kind::LCurly);
    // `return` becomes legal and the code is no longer top level. The import and export parsers
    // test TopLevel before they write to the module record, so nothing nested in the body adds
    // entries there.
    ctx_ = static_cast<uint8_t>((ctx_ | ctx::Return) & ~ctx::TopLevel);
    return body;
}

void Parser::close_function_body(FunctionBody* body, size_t directives_mark,
                                 size_t statements_mark) {
    if (!at(Kind::RCurly)) expect_fail(Kind::RCurly);
    bump();
    body->span = span_from(body->span.start);
    body->directives = take_list(directive_stack_, directives_mark);
    body->statements = take_list(statement_stack_, statements_mark);
}

// Reads from the optional `async` through `=>` and leaves the token at the body, which
// parse_arrow_body takes up with the returned head.
Parser::ArrowHead Parser::parse_arrow_head() {
    ArrowHead head{token_.start, false, nullptr, nullptr, nullptr};
    const uint8_t saved = ctx_;
    if (at(Kind::Async)) {
        bump();
        head.is_async = true;
        // Await is on while the parameters are read, because they belong to the async arrow.
        // Below, this one bit is put back from `saved`.
        ctx_ |= ctx::Await;
    }
    if (at(Kind::LAngle)) {
        // In JavaScript there are no type parameters: the `(` expectation fails.
        bool trailing_comma = false;
        head.type_parameters = parse_type_parameters(&trailing_comma);
        // For these two extension values a lone type parameter needs a mark that sets it apart:
        // `<T>() => x` is reported, while `<T,>() => x`, `<T extends U>() => x` and `<T, U>() =>
        // x` pass.
        if (head.type_parameters && (source_type_.extension == 5 || source_type_.extension == 6) &&
            head.type_parameters->params.size() == 1 && !trailing_comma &&
            head.type_parameters->params[0].constraint.tag == TSTypeTag::Absent)
            report<&diagnostics::ambiguous_type_parameter_in_module_file>(
                head.type_parameters->params[0].span);
    }
    // Giving the parameter parser a place for `this` lets it be read in full and then reported,
    // instead of breaking the list.
    LoosePtr<TSThisParameter> this_param;
    head.params = parse_formal_parameters(FunctionSyntaxKind::Expression,
                                          FormalParameterKind::ArrowFormalParameters, &this_param);
    if (this_param) report<&diagnostics::arrow_this_parameter>(this_param->span);
    if (is_ts()) head.return_type = parse_return_type();
    ctx_ = static_cast<uint8_t>((ctx_ & ~ctx::Await) | (saved & ctx::Await));
    if (token_.on_new_line) report<&diagnostics::line_terminator_before_arrow>(cur_span());
    expect(Kind::Arrow);
    return head;
}

Expression Parser::parse_simple_arrow(uint32_t start, IdentifierReference* ident, bool is_async,
                                      bool allow_return_type) {
    // The identifier has already been consumed and the token stands at `=>`. This form has neither
    // type parameters nor a return type, hence the two null pointers.
    FormalParameters* params = simple_arrow_parameters(ident);
    return parse_arrow_body({start, is_async, params, nullptr, nullptr}, allow_return_type);
}

// The one parameter of `x => …` and the arrow itself.
FormalParameters* Parser::simple_arrow_parameters(IdentifierReference* ident) {
    // The name was first read as a reference and is rebuilt here as a binding. With no parentheses
    // around it, the binding, the parameter and the list share one span.
    FormalParameter p;
    BindingIdentifier* b = make<BindingIdentifier>();
    b->span = ident->span;
    b->name = ident->name;
    p.span = ident->span;
    p.pattern = {BindingTag::Identifier, b};
    FormalParameters* params = make<FormalParameters>();
    params->span = ident->span;
    params->kind = FormalParameterKind::ArrowFormalParameters;
    params->items = list(std::vector<FormalParameter>{p});
    if (token_.on_new_line) report<&diagnostics::line_terminator_before_arrow>(cur_span());
    expect(Kind::Arrow);
    return params;
}

Expression Parser::parse_arrow_body(ArrowHead head, bool allow_return_type) {
    const uint8_t saved = ctx_;
    // An arrow does not inherit `yield` or `await` as operators; Await returns if the arrow itself
    // is async. In is left alone, so an expression body follows the enclosing setting.
    ctx_ = static_cast<uint8_t>(ctx_ & ~(ctx::Yield | ctx::Await));
    if (head.is_async) ctx_ |= ctx::Await;
    ArrowFunctionExpression* a = make<ArrowFunctionExpression>();
    a->params = head.params;
    a->type_parameters = head.type_parameters;
    a->return_type = head.return_type;
    a->async = head.is_async;
    if (at(Kind::LCurly)) {
        a->body = parse_function_body();
    } else {
        ctx_ &= static_cast<uint8_t>(~ctx::TopLevel);
        // allow_return_type reaches an expression body, so a limit set by the caller also holds
        // for an arrow nested there, as in `a => b => c`. A braced body does not receive it.
        set_expression_body(a, parse_assignment_expression(allow_return_type));
    }
    ctx_ = saved;
    a->span = span_from(head.start);
    return {ExpressionTag::ArrowFunctionExpression, a};
}

// An expression body is one ExpressionStatement in a FunctionBody.
void Parser::set_expression_body(ArrowFunctionExpression* a, Expression e) {
    {
        // Reads the span through the untyped node pointer, which relies on an expression node
        // beginning with its Span and on the pointer not being null.
        const Span es = *static_cast<const Span*>(e.node);
        ExpressionStatement* s = make<ExpressionStatement>();
        s->span = es;
        s->expression = e;
        FunctionBody* body = make<FunctionBody>();
        body->span = es;
        body->statements = list(std::vector<Statement>{{StatementTag::ExpressionStatement, s}});
        a->body = body;
        // Both arrow forms hold a FunctionBody, so this flag is what tells `x => y` from `x => { y
        // }`.
        a->expression = true;
    }
}

ObjectPropertyKind Parser::parse_object_property() {
    const uint32_t start = token_.start;
    ObjectProperty* awaiting_value = nullptr;
    // The returned property and awaiting_value refer to the same node, so the value and span
    // filled in below show up in the result.
    ObjectPropertyKind property = parse_object_property_head(start, &awaiting_value);
    if (awaiting_value != nullptr) {
        // `key: value` nests through its value, parsed from this thin frame.
        awaiting_value->value = parse_assignment_expression(true);
        awaiting_value->span = span_from(start);
    }
    return property;
}

// Every entry form but the value of `key: value`: for that one the key and
// the colon are read and the property is handed back to take its value.
ObjectPropertyKind Parser::parse_object_property_head(uint32_t start,
                                                      ObjectProperty** awaiting_value) {
    if (at(Kind::Dot3)) {
        bump();
        SpreadElement* s = make<SpreadElement>();
        s->argument = parse_assignment_expression(true);
        s->span = span_from(start);
        return {ObjectPropertyTag::Spread, s};
    }
    const Modifiers modifiers = parse_modifiers(false, false);
    // `get` and `set` are accessors only when a property name follows. In `{ get: 1 }`, `{ get()
    // {} }` and `{ get }` the word is itself the key and falls through to the code below.
    if ((at(Kind::Get) || at(Kind::Set)) && at_accessor_key()) {
        const PropertyKind pk = at(Kind::Get) ? PropertyKind::Get : PropertyKind::Set;
        bump();
        ObjectPropertyKind accessor = parse_object_accessor(start, pk);
        check_modifiers(modifiers, 0, true);
        return accessor;
    }
    const bool generator = eat(Kind::Star);
    const Kind key_kind = cur_kind();
    // Worked out before the key is consumed: it tells whether the word could stand alone as a
    // shorthand. `yield` and `await` qualify only outside their own contexts.
    const bool may_be_reference = key_kind == Kind::Ident || is_contextual(key_kind) ||
                                  (key_kind == Kind::Yield && !(ctx_ & ctx::Yield)) ||
                                  (key_kind == Kind::Await && !(ctx_ & ctx::Await));
    const Token key_token = token_;
    const bool computed = at(Kind::LBrack);
    PropertyName key = parse_property_name();
    ObjectProperty* p = make<ObjectProperty>();
    p->key = key;
    p->computed = computed;
    if (generator || at(Kind::LParen) || at(Kind::LAngle)) {
        const bool is_async = modifiers.has(ModifierKind::Async);
        // `async` was read as a modifier, and it is the one modifier a method may carry.
        check_modifiers(modifiers, modifier_bit(ModifierKind::Async), true);
        // Type parameters do not exist in JavaScript, so the `<` fails as an absent `(` and the
        // property goes back without a value.
        if (at(Kind::LAngle) && !is_ts()) {
            expect_fail(Kind::LParen);
            return {ObjectPropertyTag::Property, p};
        }
        // The function's span begins at its parameters or type parameters; the property's span
        // begins at the entry and includes the key.
        Function* f = parse_function_rest(token_.start, nullptr, is_async, generator,
                                          FunctionSyntaxKind::ObjectMethod,
                                          FormalParameterKind::UniqueFormalParameters);
        p->method = true;
        p->value = {ExpressionTag::FunctionExpression, f};
        p->span = span_from(start);
        return {ObjectPropertyTag::Property, p};
    }
    check_modifiers(modifiers, 0, true);
    // `{ a }` and `{ a = 1 }` come this way. A reserved word such as `if`, a string or a computed
    // key does not, and must be followed by a colon.
    if (may_be_reference && !computed && !at(Kind::Colon)) {
        if (key.tag != static_cast<uint8_t>(PropertyNameTag::StaticIdentifier)) {
            unexpected();
            return {ObjectPropertyTag::Property, p};
        }
        IdentifierName* name = key.as<IdentifierName>();
        check_identifier(key_kind, ctx_, name->span);
        // Remembers that `await` served as a plain name outside an async context.
        if (key_kind == Kind::Await && !(ctx_ & ctx::Await)) await_as_identifier_ = true;
        (void)key_token;
        IdentifierReference* ref = make<IdentifierReference>();
        ref->span = name->span;
        ref->name = name->name;
        // `{ a = 1 }` has a meaning only if the literal turns out to be an assignment target. The
        // property keeps the bare reference, and the default waits in shorthand_initializers_
        // under the entry's start offset: in `({a = 1} = b)` that is key 2.
        if (at(Kind::Eq)) {
            bump();
            AssignmentTargetWithDefault* cover = make<AssignmentTargetWithDefault>();
            cover->binding = {TargetTag::Identifier, ref};
            cover->init = parse_assignment_expression(true);
            cover->span = span_from(start);
            shorthand_initializers_[start] = cover;
        }
        p->shorthand = true;
        p->value = {ExpressionTag::IdentifierReference, ref};
        p->span = span_from(start);
        return {ObjectPropertyTag::Property, p};
    }
    expect(Kind::Colon);
    *awaiting_value = p;
    return {ObjectPropertyTag::Property, p};
}

// After `get` or `set`: whether the next token begins a property name.
[[gnu::noinline]] bool Parser::at_accessor_key() {
    // Peeks, so the current `get` or `set` stays in place for the caller. A private name counts as
    // a key here, so `get #x` is read as an accessor.
    const Kind k = peek_token().kind;
    return k == Kind::Ident || is_keyword_kind(k) || is_numeric_kind(k) || k == Kind::Str ||
           k == Kind::LBrack || k == Kind::PrivateIdentifier;
}

ObjectPropertyKind Parser::parse_object_accessor(uint32_t start, PropertyKind kind) {
    // Entered with `get` or `set` consumed and the token at the key. Whether the key is computed
    // must be noted before parse_property_name moves past the `[`.
    const bool computed = at(Kind::LBrack);
    ObjectProperty* p = make<ObjectProperty>();
    p->key = parse_property_name();
    p->computed = computed;
    Function* f =
        parse_function_rest(token_.start, nullptr, false, false, FunctionSyntaxKind::ObjectMethod,
                            FormalParameterKind::UniqueFormalParameters);
    // The parameter list is read like a method's, and the rules that differ between getter and
    // setter are applied afterwards.
    check_accessor_parameters(*f->params, kind == PropertyKind::Get);
    p->kind = kind;
    p->value = {ExpressionTag::FunctionExpression, f};
    p->span = span_from(start);
    return {ObjectPropertyTag::Property, p};
}

}  // namespace korva::js_parser
