// Decorators, modifier lists, class declarations and expressions, and the
// elements of class bodies.
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_parser {

using namespace js_ast;
using MK = ModifierKind;

namespace {

// Tokens that may follow a modifier keyword for it to count as one.
constexpr bool can_follow_modifier(Kind k) {
    // A keyword followed by something outside this set is a name itself: in `async() {}` the `(`
    // is not listed, so `async` stays the method's name, while the `*` in `async *items() {}`
    // makes it a modifier.
    return k == Kind::Ident || k == Kind::Dot3 || k == Kind::LBrack || k == Kind::LCurly ||
           k == Kind::Star || k == Kind::PrivateIdentifier || is_keyword_kind(k) ||
           is_numeric_kind(k) || k == Kind::Str;
}

// Tokens that begin a class element name.
constexpr bool begins_element_name(Kind k) {
    // The set includes `*` because a generator's star comes before its name;
    // parse_property_or_method takes the star off before it reads the key.
    return k == Kind::Ident || is_keyword_kind(k) || k == Kind::LBrack || k == Kind::Star ||
           is_numeric_kind(k) || k == Kind::Str || k == Kind::PrivateIdentifier;
}

// Handed to the reports of check_method_modifiers as the set a method may carry. It takes no part
// in deciding what gets reported.
constexpr ModifierMask kMethodAllowed = modifier_mask(
    MK::Private, MK::Protected, MK::Public, MK::Static, MK::Abstract, MK::Override, MK::Async);
constexpr ModifierMask kAccessorConflicts = modifier_mask(
    MK::Declare, MK::Readonly, MK::Async, MK::Const, MK::In, MK::Out, MK::Default, MK::Export);

// The prefix of a class that has no decorators or modifiers.
const std::vector<Decorator> kNoDecorators;
constexpr Modifiers kNoModifiers{};

// Reads the node's first bytes as its Span, so each node type passed here must have its span as
// the first member, and the pointer must not be null. Moving that member would break this without
// a compile error.
Span span_of(const void* node) {
    return *static_cast<const Span*>(node);
}

// The name a non-computed identifier or string key stands for.
std::optional<std::string_view> plain_key_name(PropertyName key, bool computed) {
    // A computed key such as `["constructor"]` has no plain name, even when it is a literal, so
    // the checks on "constructor" and "prototype" skip it.
    if (computed) return std::nullopt;
    // Tags of two enums share the one byte in the key, so the values of PropertyNameTag and
    // ExpressionTag must not overlap. Numeric and private keys match neither test and yield
    // nullopt.
    if (key.tag == static_cast<uint8_t>(PropertyNameTag::StaticIdentifier))
        return key.as<IdentifierName>()->name.view();
    if (key.tag == static_cast<uint8_t>(ExpressionTag::StringLiteral))
        return key.as<StringLiteral>()->value.view();
    return std::nullopt;
}

}  // namespace

// --- decorators ----------------------------------------------------------------------

std::vector<Decorator> Parser::parse_decorators() {
    std::vector<Decorator> out;
    while (at(Kind::At) && !has_fatal()) {
        const uint32_t start = token_.start;
        bump();
        // The decorator context covers just this one expression. It is put back before the next
        // `@` or the decorated class is read, so neither of them is parsed under it.
        const uint8_t saved = ctx_;
        ctx_ |= ctx::Decorator;
        Decorator d;
        d.expression = parse_lhs_expression();
        ctx_ = saved;
        d.span = span_from(start);
        push(out, d);
    }
    return out;
}

// --- modifiers -----------------------------------------------------------------------

void Parser::add_modifier(Modifiers& modifiers, Modifier modifier) {
    // A clash is a modifier already read that must not come before the new one. Accessibility is
    // tested first, so a clash such as `public private` gets its own message instead of the one
    // for a plain duplicate or a wrong order.
    const ModifierMask clash = modifiers.kinds & modifiers_forbidden_before(modifier.kind);
    if (clash) {
        constexpr ModifierMask accessibility =
            modifier_mask(MK::Private, MK::Protected, MK::Public);
        if ((modifier_bit(modifier.kind) & accessibility) && (modifiers.kinds & accessibility)) {
            report<&diagnostics::duplicate_accessibility_modifier>(modifier);
        } else if (modifiers.has(modifier.kind)) {
            report<&diagnostics::duplicate_modifier>(modifier);
        } else {
            // Bit n of a mask stands for the ModifierKind with value n, so counting trailing zeros
            // turns the lowest clashing bit back into a kind: a clash of binary 1100 gives kind 2.
            // The builtin is undefined for zero, which the enclosing test rules out.
            const auto lowest = static_cast<MK>(__builtin_ctz(clash));
            report<&diagnostics::modifier_order>(modifier, lowest);
        }
    }
    // The modifier is recorded even after a report, so later checks and the node's flags still see
    // it.
    modifiers.add(modifier);
}

// Steps over the current modifier keyword when the token after it can follow
// a modifier (on the same line unless `any_line`); otherwise leaves it.
bool Parser::try_modifier(Modifiers& modifiers, bool any_line) {
    // Taken before bump(), which replaces the current token; the start and the kind would be lost
    // otherwise.
    const Modifier m{token_.start, modifier_kind(cur_kind())};
    Checkpoint cp = checkpoint();
    const Kind kind = cur_kind();
    bump();  // an escaped keyword is reported here and still counts
    // Without `any_line`, a line break ends the matter: `declare` on one line and `x` on the next
    // are two separate names. With it, `static` still modifies a name on the following line.
    if ((any_line || !token_.on_new_line) && can_follow_modifier(cur_kind())) {
        // On success the keyword stays consumed, so there is no rewind; just the fatal state held
        // by the checkpoint is put back by hand. The rewind below covers the other outcome.
        fatal_ = std::move(cp.fatal);
        errors_at_fatal_ = cp.errors_at_fatal;
        add_modifier(modifiers, m);
        return true;
    }
    (void)kind;
    rewind(std::move(cp));
    return false;
}

Modifiers Parser::parse_modifiers(bool permit_const, bool stop_on_static_block) {
    // Collects modifiers until a token is not a modifier keyword or serves as a name. In `static
    // static = 1` the first `static` is followed by a keyword and is taken; the second ends the
    // loop because the set already has one, and it becomes the field's name.
    Modifiers modifiers;
    while (!has_fatal()) {
        const MK kind = modifier_kind(cur_kind());
        if (kind == MK::None) break;
        if (kind == MK::Const && !permit_const) break;
        if (kind == MK::Static) {
            // `{` is among the tokens that may follow a modifier, so without this test the
            // `static` of a static block would be consumed here and parse_class_element could no
            // longer recognise the block.
            if (stop_on_static_block && peek_token().kind == Kind::LCurly) break;
            if (modifiers.has(MK::Static)) break;
        }
        if (!try_modifier(modifiers, kind == MK::Static)) break;
    }
    return modifiers;
}

Modifiers Parser::parse_declaration_modifiers() {
    Modifiers modifiers;
    while (!has_fatal()) {
        const MK kind = modifier_kind(cur_kind());
        if (kind == MK::None) break;
        // `const` is a modifier just in front of `enum`. In `const x = 1` it is left in place, as
        // the start of a variable declaration; the peek decides this without consuming anything.
        if (kind == MK::Const) {
            const Token next = peek_token();
            if (next.kind != Kind::Enum) break;
        }
        // `static` and `accessor` may be separated from the next token by a line break; other
        // modifiers must share its line.
        if (!try_modifier(modifiers, kind == MK::Static || kind == MK::Accessor)) break;
    }
    return modifiers;
}

void Parser::check_index_signature_modifiers(const Modifiers& modifiers, ModifierMask allowed) {
    // Inverting the allowed set gives the forbidden one, and each member present is reported where
    // it stands. With readonly and static allowed, `public static [k: string]: T` yields one
    // report, for `public`.
    for (const Modifier& m :
         modifiers.in_source_order(static_cast<ModifierMask>(kAllModifiers & ~allowed)))
        report<&diagnostics::modifier_on_index_signature>(m, allowed);
}

void Parser::check_modifiers(const Modifiers& modifiers, ModifierMask allowed, bool with_help) {
    for (const Modifier& m :
         modifiers.in_source_order(static_cast<ModifierMask>(kAllModifiers & ~allowed)))
        report<&diagnostics::modifier_not_allowed_here>(m, with_help, allowed);
}

// --- classes -------------------------------------------------------------------------

// `@` at the start of a statement: decorators for a class or an export.
Statement Parser::parse_decorated_statement(StatementContext sc) {
    const uint32_t start = token_.start;
    // Decorators come first and may precede `export`. In that case the export parser takes over
    // both them and the start, so that the position of the first `@` is not lost.
    std::vector<Decorator> decorators = parse_decorators();
    if (at(Kind::Export)) return parse_export_statement(start, std::move(decorators));
    Modifiers modifiers = parse_declaration_modifiers();
    if (!at(Kind::Class)) {
        unexpected();
        return dummy_statement();
    }
    return parse_class_statement(start, decorators, modifiers, sc);
}

Statement Parser::parse_class_statement(uint32_t start, const std::vector<Decorator>& decorators,
                                        const Modifiers& modifiers, StatementContext sc) {
    // The class is parsed in full before its position is judged, because the report covers the
    // head, from the start of the class to its body. parse_class sets the body even after errors,
    // so the dereference holds.
    Class* c = parse_class(start, decorators, modifiers, true);
    if (sc != StatementContext::StatementList)
        report<&diagnostics::class_declaration_position>(Span{c->span.start, c->body->span.start});
    return {StatementTag::ClassDeclaration, c};
}

Statement Parser::parse_plain_class_statement(StatementContext sc) {
    return parse_class_statement(token_.start, kNoDecorators, kNoModifiers, sc);
}

Expression Parser::parse_class_expression() {
    return {ExpressionTag::ClassExpression,
            parse_class(token_.start, kNoDecorators, kNoModifiers, false)};
}

// `@` in expression position: a decorated class expression.
Expression Parser::parse_decorated_class_expression() {
    const uint32_t start = token_.start;
    std::vector<Decorator> decorators = parse_decorators();
    Modifiers modifiers = parse_declaration_modifiers();
    // Decorators and modifiers have been consumed by now, so there is no way back to another kind
    // of expression; a placeholder is returned after the error.
    if (!at(Kind::Class)) {
        unexpected();
        return placeholder_expression();
    }
    return {ExpressionTag::ClassExpression,
            parse_class(start, std::move(decorators), modifiers, false)};
}

Class* Parser::parse_class(uint32_t start, const std::vector<Decorator>& decorators,
                           const Modifiers& modifiers, bool is_declaration) {
    // Heritage and body both nest; each is read from a thin frame.
    Class* c = parse_class_head(start, decorators, is_declaration);
    parse_heritage_clauses(c);
    parse_class_body(c);
    finish_class(c, decorators, modifiers);
    return c;
}

// `class` and the name; the span start is kept in the node until the end.
Class* Parser::parse_class_head(uint32_t start, const std::vector<Decorator>& decorators,
                                bool is_declaration) {
    Class* c = make<Class>();
    c->type = is_declaration ? ClassType::ClassDeclaration : ClassType::ClassExpression;
    c->span.start = decorators.empty() ? token_.start : start;
    advance(Kind::Class);
    const Kind k = cur_kind();
    // Contextual keywords can name a class, and the range test relies on the order of Kind from
    // Async to Yield. `implements` is left out so that `class implements I {}` is read as a class
    // without a name that has an implements clause.
    if ((k == Kind::Ident || k == Kind::Await || k == Kind::Yield ||
         (k >= Kind::Async && k <= Kind::Yield)) &&
        k != Kind::Implements) {
        c->id = parse_binding_identifier();
        c->has_id = true;
    }
    // Set explicitly because parse_heritage_clauses returns early, leaving this value alone, when
    // there is no `extends` item.
    c->super_class = kNoExpression;
    if (is_ts()) c->type_parameters = parse_type_parameters(nullptr);
    return c;
}

void Parser::parse_class_body(Class* c) {
    const Span open = cur_span();
    expect(Kind::LCurly);
    const uint8_t saved = ctx_;
    // Elements are not at the top level of the file. The outer context comes back after the loop,
    // before the closing brace is checked.
    ctx_ &= static_cast<uint8_t>(~ctx::TopLevel);
    const uint8_t body_ctx = ctx_;
    // element_stack_ is shared by nested classes. Entries from this mark upward belong to this
    // body, and a class inside an element has taken its own entries off before that element is
    // pushed.
    const size_t mark = element_stack_.size();
    // The end of the text, an undetermined token and a fatal error also stop the loop, so broken
    // input cannot keep it running; the missing `}` is then left to finish_class_body.
    while (!at(Kind::RCurly) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        // Stray semicolons between elements are legal and leave no node behind.
        if (eat(Kind::Semicolon)) continue;
        push(element_stack_, parse_class_element());
        ctx_ = body_ctx;  // an element under `declare` is read in the ambient context
    }
    ctx_ = saved;
    finish_class_body(c, open, mark);
}

void Parser::finish_class_body(Class* c, Span open, size_t elements_mark) {
    // The position of the opening brace is passed along so that an error about a missing `}` can
    // refer to it.
    expect_closing(Kind::RCurly, open);
    ClassBody* body = make<ClassBody>();
    body->span = span_from(open.start);
    body->body = take_list(element_stack_, elements_mark);
    c->body = body;
}

// The class's own modifiers and its span.
void Parser::finish_class(Class* c, const std::vector<Decorator>& decorators,
                          const Modifiers& modifiers) {
    // Only `declare` and `abstract` belong on a class. Others are reported, but the class is still
    // completed with its flags, decorators and span.
    if (modifiers.any(
            static_cast<ModifierMask>(kAllModifiers & ~modifier_mask(MK::Declare, MK::Abstract))))
        check_modifiers(modifiers, modifier_mask(MK::Declare, MK::Abstract), true);
    c->abstract_ = modifiers.has(MK::Abstract);
    c->declare = modifiers.has(MK::Declare);
    c->decorators = list(decorators);
    c->span = span_from(c->span.start);
}

// `extends` and `implements` clauses of a class or an interface, with the
// errors of their order; an `extends` item with type arguments is kept as
// an instantiation expression.
void Parser::parse_heritage(Heritage& h) {
    std::optional<Span> extends_clause;
    while ((at(Kind::Extends) || at(Kind::Implements)) && !has_fatal()) {
        const Span keyword = cur_span();
        if (at(Kind::Extends)) {
            if (extends_clause)
                report<&diagnostics::duplicate_extends_clause>(keyword);
            else if (h.implements_clause)
                report<&diagnostics::extends_after_implements>(keyword, *h.implements_clause);
            bump();
            // A repeated clause replaces the earlier one: after `extends A extends B` only B is
            // left in the list.
            h.extends.clear();
            for (;;) {
                const uint32_t item_start = token_.start;
                Expression item = parse_lhs_expression();
                // Type arguments that the expression parser left unread are attached here. The
                // span starts at the item, so for `Base<T>` it covers the name and the arguments.
                if (is_ts() && at(Kind::LAngle) && !has_fatal()) {
                    TSInstantiationExpression* inst = make<TSInstantiationExpression>();
                    inst->expression = item;
                    inst->type_arguments = parse_type_arguments();
                    inst->span = span_from(item_start);
                    item = {ExpressionTag::TSInstantiationExpression, inst};
                }
                push(h.extends, item);
                if (has_fatal() || !eat(Kind::Comma)) break;
            }
            extends_clause = span_from(keyword.start);
            continue;
        }
        if (h.implements_clause)
            report<&diagnostics::duplicate_implements_clause>(keyword, *h.implements_clause);
        // Outside TypeScript the clause is reported but still read, so parsing continues at the
        // class body.
        if (!is_ts()) report<&diagnostics::implements_outside_typescript>(keyword);
        bump();
        h.implements.clear();
        for (;;) {
            const uint32_t item_start = token_.start;
            TSClassImplements i;
            i.expression = parse_ts_type_name();
            i.type_arguments = parse_type_arguments_in_type();
            i.span = span_from(item_start);
            push(h.implements, i);
            if (has_fatal() || !eat(Kind::Comma)) break;
        }
        h.implements_clause = span_from(keyword.start);
    }
}

void Parser::parse_heritage_clauses(Class* c) {
    Heritage h;
    parse_heritage(h);
    c->implements = list(h.implements);
    if (h.extends.empty()) return;
    c->super_class = h.extends[0];
    // Undoes the wrapping done by parse_heritage: `extends Base<T>` ends up with Base as the
    // superclass and `<T>` in super_type_arguments.
    if (c->super_class.tag == ExpressionTag::TSInstantiationExpression) {
        TSInstantiationExpression* inst = c->super_class.as<TSInstantiationExpression>();
        c->super_type_arguments = inst->type_arguments;
        c->super_class = inst->expression;
    }
    // The grammar allows one superclass. In `extends A, B, C` the first is kept, and B and C are
    // each reported.
    for (size_t i = 1; i < h.extends.size(); ++i)
        report<&diagnostics::multiple_extends>(span_of(h.extends[i].node));
}

// Stands in for an element that could not be read, so callers get a real node and need no null
// check. Its span is 0 to 0 and its body is left empty.
ClassElement Parser::empty_class_element() {
    StaticBlock* b = make<StaticBlock>();
    b->span = {0, 0};
    return {ClassElementTag::StaticBlock, b};
}

// Sorts an element by its first tokens once decorators and modifiers are off. The order is part of
// the logic: static blocks, accessors, constructors and index signatures are tried before the
// general name test, which would accept the start of several of them.
ClassElement Parser::parse_class_element() {
    if (!enter_nesting()) return empty_class_element();
    // Taken before the decorators, so the element's span includes its whole prefix.
    const uint32_t start = token_.start;
    std::vector<Decorator> decorators = parse_decorators();
    // `const` is let through although no class element may have it; check_element_name_modifiers
    // then reports it by name instead of leaving a confusing syntax error.
    const Modifiers modifiers = parse_modifiers(true, true);

    if (at(Kind::Static) && next_is(Kind::LCurly))
        return parse_static_block(start, decorators, modifiers);

    if (modifiers.has(MK::Export))
        report<&diagnostics::modifier_on_class_element_kind>(modifiers.get(MK::Export), false, 0);

    // When no accessor key follows, `get` and `set` are left for the branches below as possible
    // element names.
    if ((at(Kind::Get) || at(Kind::Set)) && at_accessor_key()) {
        const MethodDefinitionKind kind =
            at(Kind::Get) ? MethodDefinitionKind::Get : MethodDefinitionKind::Set;
        bump();
        return parse_class_accessor_method(start, kind, modifiers, std::move(decorators));
    }

    // `static constructor` and `accessor constructor` are elements named "constructor".
    if (!modifiers.any(modifier_mask(MK::Static, MK::Accessor))) {
        // The bare word goes to parse_constructor whatever follows it, but a string needs a `(`
        // after it. So `"constructor" = 1` stays a field and is reported as a badly named one
        // further on.
        if (at(Kind::Constructor) || (at(Kind::Str) && at_constructor_string()))
            return parse_constructor(start, std::move(decorators), modifiers);
    }

    // `[` also opens a computed key, hence the lookahead before committing to an index signature.
    if (is_ts() && at(Kind::LBrack) && index_signature_follows()) {
        check_index_signature_modifiers(modifiers, modifier_mask(MK::Readonly, MK::Static));
        for (const Decorator& d : decorators)
            report<&diagnostics::decorators_not_valid_here>(d.span);
        TSIndexSignature* s = parse_index_signature(start, modifiers);
        // The separator is optional here: a semicolon, a comma or nothing at all ends the
        // signature.
        if (!eat(Kind::Semicolon)) eat(Kind::Comma);
        return {ClassElementTag::TSIndexSignature, s};
    }

    if (begins_element_name(cur_kind())) {
        // The class body restores the context after each element.
        const bool ambient = modifiers.has(MK::Declare) || (ctx_ & ctx::Ambient);
        // Methods learn of `declare` from the context, through check_method_definition, while
        // fields use the `ambient` argument. Both have to be set for the two paths to agree.
        if (modifiers.has(MK::Declare)) ctx_ |= ctx::Ambient;
        return parse_property_or_method(start, ambient, modifiers, std::move(decorators));
    }
    unexpected();
    return empty_class_element();
}

ClassElement Parser::parse_static_block(uint32_t start, const std::vector<Decorator>& decorators,
                                        const Modifiers& modifiers) {
    // Checked first so that errors about the prefix come before those from inside the block. The
    // block is parsed regardless.
    check_static_block_prefix(decorators, modifiers);
    const uint32_t block_start = token_.start;
    bump();  // `static`
    const Span open = cur_span();
    expect(Kind::LCurly);
    const uint8_t saved = ctx_;
    // A static block is a boundary of its own: `return` and `yield` of a surrounding function do
    // not reach into it, and its statements are not top-level ones. Await is switched on, whatever
    // the code around had.
    ctx_ = static_cast<uint8_t>((ctx_ | ctx::Await) & ~(ctx::Yield | ctx::Return | ctx::TopLevel));
    // Statements share one stack in the same way as class elements, so the mark separates this
    // block's statements from those of the enclosing code.
    const size_t mark = statement_stack_.size();
    while (!at(Kind::RCurly) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal())
        push(statement_stack_, parse_statement_list_item(StatementContext::StatementList));
    ctx_ = saved;
    return finish_static_block(open, decorators.empty() && modifiers.empty() ? block_start : start,
                               mark);
}

void Parser::check_static_block_prefix(const std::vector<Decorator>& decorators,
                                       const Modifiers& modifiers) {
    for (const Decorator& d : decorators) report<&diagnostics::decorators_not_valid_here>(d.span);
    for (const Modifier& m : modifiers.in_source_order(kAllModifiers))
        report<&diagnostics::modifiers_not_allowed>(m);
}

ClassElement Parser::finish_static_block(Span open, uint32_t start, size_t body_mark) {
    expect_closing(Kind::RCurly, open);
    StaticBlock* b = make<StaticBlock>();
    b->span = span_from(start);
    b->body = take_list(statement_stack_, body_mark);
    return {ClassElementTag::StaticBlock, b};
}

bool Parser::next_is(Kind kind) {
    return peek_token().kind == kind;
}

// A string key "constructor" followed by `(`.
bool Parser::at_constructor_string() {
    // The current token must already be a string, which the caller tests first. The lookahead runs
    // only when the text matches.
    return lexer_.string_value(token_).view() == "constructor" && peek_token().kind == Kind::LParen;
}

ClassElement Parser::parse_constructor(uint32_t start, std::vector<Decorator>&& decorators,
                                       const Modifiers& modifiers) {
    if (modifiers.has(MK::Declare))
        report<&diagnostics::declare_on_constructor>(modifiers.get(MK::Declare).span());
    MethodDefinition* m = make_method(modifiers, MethodDefinitionKind::Constructor);
    if (at(Kind::Str)) {
        // The literal comes back as an Expression, and its raw tag and node are copied into the
        // key; plain_key_name depends on that tag to recognise the string form.
        Expression key = parse_literal();
        m->key = {key.raw(), key.node};
    } else {
        IdentifierName* name = make<IdentifierName>();
        name->span = cur_span();
        name->name = lexer_.name_text(token_);
        // This steps to the next token without bump(), which would report a keyword written with
        // escapes. prev_end_ therefore has to be updated by hand, before token_ is replaced.
        prev_end_ = token_.end;  // a name here, also when written with escapes
        token_ = lexer_.next_token();
        m->key = {static_cast<uint8_t>(PropertyNameTag::StaticIdentifier), name};
    }
    // `async` was consumed as a modifier, so it must be passed on. check_method_definition later
    // finds it on the function and reports an async constructor.
    m->value = parse_function_rest(token_.start, nullptr, modifiers.has(MK::Async), false,
                                   FunctionSyntaxKind::ClassConstructor,
                                   FormalParameterKind::UniqueFormalParameters);
    m->span = span_from(start);
    check_method_definition(*m);
    // Without a body this is an overload signature, where decorators are not allowed. They are
    // reported and still stored on the node.
    if (!m->value->body)
        for (const Decorator& d : decorators) report<&diagnostics::decorator_on_overload>(d.span);
    m->decorators = list(decorators);
    return {ClassElementTag::MethodDefinition, m};
}

PropertyName Parser::parse_class_element_name(const Modifiers& modifiers) {
    // Shared by fields, methods and accessors, which makes it the one place where `const`, `in`
    // and `out` on an element are caught.
    if (modifiers.any(modifier_mask(MK::Const, MK::In, MK::Out)))
        check_element_name_modifiers(modifiers);
    if (at(Kind::PrivateIdentifier)) return parse_private_element_name();
    return parse_property_name();
}

void Parser::check_element_name_modifiers(const Modifiers& modifiers) {
    if (modifiers.has(MK::Const))
        report<&diagnostics::const_class_member>(modifiers.get(MK::Const).span());
    for (const Modifier& m : modifiers.in_source_order(modifier_mask(MK::In, MK::Out)))
        report<&diagnostics::modifier_only_on_class_type_parameter>(m.kind, m.span());
}

PropertyName Parser::parse_private_element_name() {
    {
        PrivateIdentifier* p = make<PrivateIdentifier>();
        p->span = cur_span();
        p->name = lexer_.name_text(token_);
        bump();
        // The stored name lacks the `#`, so `#constructor`, which the language forbids, is
        // compared as plain "constructor".
        if (p->name.view() == "constructor")
            report<&diagnostics::private_constructor_name>(p->span);
        return {static_cast<uint8_t>(PropertyNameTag::PrivateIdentifier), p};
    }
}

// The end of a field: `;`, `}`, the end of the text or a line break.
bool Parser::end_class_member(bool fatal_as_semicolon) {
    if (eat(Kind::Semicolon)) return true;
    // Nothing is consumed here: the `}` belongs to the class body, and a line break is enough to
    // separate two fields. `a b` on a single line meets none of these cases and fails.
    if (at(Kind::RCurly) || at(Kind::Eof) || token_.on_new_line) return true;
    // The flag picks the message. One names the token found in place of `;`, the other points with
    // an empty span just behind the previous token.
    if (fatal_as_semicolon)
        report_fatal<&diagnostics::expected_token>(";", to_str(cur_kind()), cur_span());
    else
        report_fatal<&diagnostics::missing_semicolon>(Span{prev_end_, prev_end_});
    return false;
}

std::string Parser::key_text(PropertyName key, bool computed) {
    // Gives the text of a key for messages: the decoded name if there is one, otherwise the source
    // under the key's span. The copy is owned, so it does not depend on the node.
    if (auto name = plain_key_name(key, computed)) return std::string(*name);
    const Span s = span_of(key.node);
    return std::string(source_.substr(s.start, s.size()));
}

ClassElement Parser::parse_property_or_method(uint32_t start, bool ambient,
                                              const Modifiers& modifiers,
                                              std::vector<Decorator>&& decorators) {
    // The key (a computed key nests) is read from this thin frame.
    const bool generator = eat(Kind::Star);
    // Has to be read before the key, since the `[` is gone once the name has been parsed.
    const bool computed = at(Kind::LBrack);
    const PropertyName key = parse_class_element_name(modifiers);
    bool optional = false;
    Span question{};
    // The `?` follows the name for fields and methods alike, so it is read before the two are told
    // apart. Its span is kept for the error on optional accessor properties.
    if (at(Kind::Question)) {
        question = cur_span();
        optional = true;
        bump();
    }
    // A method's body nests too: it is parsed below this frame, not below the
    // one of the fields.
    if (generator || at(Kind::LParen) || at(Kind::LAngle))
        return parse_class_method(start, modifiers, std::move(decorators), generator, key, computed,
                                  optional);
    return parse_property_or_method_rest(start, ambient, modifiers, std::move(decorators), key,
                                         computed, optional, question);
}

ClassElement Parser::parse_class_method(uint32_t start, const Modifiers& modifiers,
                                        std::vector<Decorator>&& decorators, bool generator,
                                        PropertyName key, bool computed, bool optional) {
    check_method_modifiers(modifiers);
    MethodDefinition* m = make_method(modifiers, MethodDefinitionKind::Method);
    m->key = key;
    m->computed = computed;
    // The async flag comes from the modifiers and the generator flag from the `*` before the name,
    // as the function parser starts only at the parameters and sees neither.
    m->value = parse_function_rest(token_.start, nullptr, modifiers.has(MK::Async), generator,
                                   FunctionSyntaxKind::ClassMethod,
                                   FormalParameterKind::UniqueFormalParameters);
    m->optional = optional;
    m->span = span_from(start);
    finish_class_method(m, modifiers, decorators);
    return {ClassElementTag::MethodDefinition, m};
}

void Parser::check_method_modifiers(const Modifiers& modifiers) {
    // The two get different reports: `declare` is wrong on this kind of element, while `readonly`
    // is meant for properties.
    for (const Modifier& m : modifiers.in_source_order(modifier_mask(MK::Declare, MK::Readonly))) {
        if (m.kind == MK::Declare)
            report<&diagnostics::modifier_on_class_element_kind>(m, true, kMethodAllowed);
        else
            report<&diagnostics::modifier_only_on_property>(m, true, kMethodAllowed);
    }
}

void Parser::finish_class_method(MethodDefinition* m, const Modifiers& modifiers,
                                 const std::vector<Decorator>& decorators) {
    check_method_definition(*m);
    // An abstract method must have no body. The reverse needs no error here, because a method
    // without a body may also be an overload signature.
    if (modifiers.has(MK::Abstract) && m->value->body)
        report<&diagnostics::abstract_method_implementation>(key_text(m->key, m->computed),
                                                             span_of(m->key.node));
    if (!m->value->body)
        for (const Decorator& d : decorators) report<&diagnostics::decorator_on_overload>(d.span);
    m->decorators = list(decorators);
}

ClassElement Parser::parse_property_or_method_rest(uint32_t start, bool ambient,
                                                   const Modifiers& modifiers,
                                                   std::vector<Decorator>&& decorators,
                                                   PropertyName key, bool computed, bool optional,
                                                   Span question) {
    const Span key_span = span_of(key.node);

    bool definite = false;
    // The `!` must be on the name's line. In `x!: number` it marks the field as definitely
    // assigned; combined with `?` it is reported, and both flags are kept.
    if (at(Kind::Bang) && !token_.on_new_line) {
        if (optional) report<&diagnostics::optional_and_definite_property>(cur_span());
        definite = true;
        bump();
    }
    TSTypeAnnotation* type_annotation = parse_type_annotation();

    // Field initializers see neither `yield` nor `await` of the code around.
    auto parse_initializer = [&]() -> Expression {
        if (!eat(Kind::Eq)) return kNoExpression;
        const uint8_t saved = ctx_;
        // `in` is switched on because a class can sit in the head of a `for` loop, where the
        // operator is otherwise held back; inside the initializer it is an ordinary operator
        // again.
        ctx_ = static_cast<uint8_t>((ctx_ | ctx::In) & ~(ctx::Yield | ctx::Await));
        Expression value = parse_assignment_expression(true);
        ctx_ = saved;
        return value;
    };

    if (modifiers.has(MK::Accessor)) {
        if (optional) report<&diagnostics::optional_accessor_property>(question);
        if (auto name = plain_key_name(key, computed);
            name && *name == "constructor" &&
            key.tag == static_cast<uint8_t>(ExpressionTag::StringLiteral))
            report<&diagnostics::field_named_constructor>(key_span);
        AccessorProperty* a = make<AccessorProperty>();
        a->key = key;
        a->computed = computed;
        a->type_annotation = type_annotation;
        a->value = parse_initializer();
        end_class_member(false);
        // Conflicts such as `readonly accessor x` are reported after the whole property has been
        // read, so they do not disturb its parsing.
        for (const Modifier& m : modifiers.in_source_order(kAccessorConflicts))
            report<&diagnostics::accessor_modifier_combination>(m);
        a->static_ = modifiers.has(MK::Static);
        a->override_ = modifiers.has(MK::Override);
        a->definite = definite;
        a->accessibility = modifiers.accessibility();
        a->type = modifiers.has(MK::Abstract) ? AccessorPropertyType::TSAbstractAccessorProperty
                                              : AccessorPropertyType::AccessorProperty;
        a->decorators = list(decorators);
        a->span = span_from(start);
        return {ClassElementTag::AccessorProperty, a};
    }

    PropertyDefinition* p = make<PropertyDefinition>();
    p->key = key;
    p->computed = computed;
    p->type_annotation = type_annotation;
    p->value = parse_initializer();
    // When the field does not end properly, a fatal error has been reported and the node is
    // dropped for a placeholder, skipping the checks below.
    if (!end_class_member(true)) return empty_class_element();
    p->static_ = modifiers.has(MK::Static);
    p->declare = modifiers.has(MK::Declare);
    p->override_ = modifiers.has(MK::Override);
    p->optional = optional;
    p->definite = definite;
    p->readonly = modifiers.has(MK::Readonly);
    p->accessibility = modifiers.accessibility();
    p->type = modifiers.has(MK::Abstract) ? PropertyDefinitionType::TSAbstractPropertyDefinition
                                          : PropertyDefinitionType::PropertyDefinition;
    // A plain `constructor` goes to parse_constructor, so this catches forms such as `static
    // constructor = 1` and `"constructor" = 1`. `prototype` is refused for static fields outside
    // ambient code.
    if (auto name = plain_key_name(key, computed)) {
        if (*name == "constructor")
            report<&diagnostics::class_field_named_constructor>(key_span);
        else if (p->static_ && *name == "prototype" && !ambient)
            report<&diagnostics::static_prototype_property>(key_span);
    }
    if (modifiers.has(MK::Abstract) && p->value.tag != ExpressionTag::Absent)
        report<&diagnostics::abstract_property_initializer>(key_text(key, computed), key_span);
    // In ambient code an initializer passes only on a readonly field without a type: `declare
    // readonly x = 1` is accepted, while `declare x = 1` and `declare readonly x: number = 1` are
    // reported.
    if (ambient && p->value.tag != ExpressionTag::Absent && (p->type_annotation || !p->readonly))
        report<&diagnostics::initializer_in_ambient_context>(span_of(p->value.node));
    p->decorators = list(decorators);
    p->span = span_from(start);
    return {ClassElementTag::PropertyDefinition, p};
}

ClassElement Parser::parse_class_accessor_method(uint32_t start, MethodDefinitionKind kind,
                                                 const Modifiers& modifiers,
                                                 std::vector<Decorator>&& decorators) {
    const bool computed = at(Kind::LBrack);
    MethodDefinition* m = make_method(modifiers, kind);
    m->key = parse_class_element_name(modifiers);
    m->computed = computed;
    // An `async` getter or setter is parsed as such and reported afterwards, so its body is read
    // in the matching mode.
    m->value = parse_function_rest(token_.start, nullptr, modifiers.has(MK::Async), false,
                                   FunctionSyntaxKind::ClassMethod,
                                   FormalParameterKind::UniqueFormalParameters);
    m->span = span_from(start);
    check_method_definition(*m);
    // Runs after the whole function is parsed, since the rules concern the finished parameter
    // list.
    check_accessor_parameters(*m->value->params, kind == MethodDefinitionKind::Get);
    if (modifiers.has(MK::Abstract) && m->value->body)
        report<&diagnostics::abstract_accessor_implementation>(key_text(m->key, computed),
                                                               span_of(m->key.node));
    // check_modifiers inverts the set it is given. Passing everything except `declare` and `async`
    // therefore makes it report exactly those two.
    if (modifiers.any(modifier_mask(MK::Declare, MK::Async)))
        check_modifiers(
            modifiers,
            static_cast<ModifierMask>(kAllModifiers & ~modifier_mask(MK::Declare, MK::Async)),
            false);
    if (!m->value->body)
        for (const Decorator& d : decorators) report<&diagnostics::decorator_on_overload>(d.span);
    m->decorators = list(decorators);
    return {ClassElementTag::MethodDefinition, m};
}

// A method with the flags its modifiers give.
MethodDefinition* Parser::make_method(const Modifiers& modifiers, MethodDefinitionKind kind) {
    // Only the flags that follow from the modifiers are set. The caller has to fill in key, value,
    // span and decorators before it runs check_method_definition.
    MethodDefinition* m = make<MethodDefinition>();
    m->kind = kind;
    m->static_ = modifiers.has(MK::Static);
    m->override_ = modifiers.has(MK::Override);
    m->accessibility = modifiers.accessibility();
    m->type = modifiers.has(MK::Abstract) ? MethodDefinitionType::TSAbstractMethodDefinition
                                          : MethodDefinitionType::MethodDefinition;
    return m;
}

void Parser::check_method_definition(const MethodDefinition& method) {
    // Expects key, flags and value to be set; the body may be null. Private and computed keys have
    // no plain name and skip the name rules, but not the ambient check at the end.
    if (auto name = plain_key_name(method.key, method.computed)) {
        const Span key_span = span_of(method.key.node);
        if (method.static_ && *name == "prototype" && !(ctx_ & ctx::Ambient))
            report<&diagnostics::static_prototype_property>(key_span);
        if (!method.static_ && *name == "constructor") {
            if (method.kind == MethodDefinitionKind::Get ||
                method.kind == MethodDefinitionKind::Set)
                report<&diagnostics::accessor_constructor>(key_span);
            // These tests are independent, so `async *constructor() {}` gets two reports.
            if (method.value->async) report<&diagnostics::async_constructor>(key_span);
            if (method.value->generator) report<&diagnostics::generator_constructor>(key_span);
        }
    }
    if ((ctx_ & ctx::Ambient) && method.value->body) {
        // The empty span marks the point where the body begins, not the whole implementation.
        const uint32_t at_body = method.value->body->span.start;
        report<&diagnostics::implementation_in_ambient_context>(Span{at_body, at_body});
    }
}

void Parser::check_accessor_parameters(const FormalParameters& params, bool is_getter) {
    // A getter takes nothing, not even a rest parameter, which is stored apart from the items and
    // so needs its own test.
    if (is_getter) {
        if (!params.items.empty() || params.rest)
            report<&diagnostics::getter_with_parameters>(params.span);
    } else if (params.rest) {
        report<&diagnostics::setter_rest_parameter>(params.rest->span);
    } else if (params.items.size() != 1) {
        // The flag tells too many from too few: `set x()` passes false and `set x(a, b)` passes
        // true. Once this branch is behind, there is exactly one item, so reading items[0] below
        // is valid.
        report<&diagnostics::setter_parameter_count>(params.span, params.items.size() > 1);
    } else if (is_ts() && params.items[0].initializer) {
        report<&diagnostics::setter_parameter_initializer>(params.span);
    }
}

}  // namespace korva::js_parser
