// TypeScript types: annotations, type arguments and parameters, and the type
// grammar from function types down to primary types.
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_parser {

using namespace js_ast;

namespace {

// Reads a `Span` from the first bytes of the node, so the node must be non-null and begin with its
// span. The tagged type and literal nodes below are passed in through their untyped `node`
// pointer.
Span span_of_node(const void* node) {
    return *static_cast<const Span*>(node);
}

// The parameter modifier words stepped over when a `(` is tested for the
// start of a function type.
constexpr bool is_parameter_modifier_word(Kind k) {
    switch (k) {
        case Kind::Const:
        case Kind::Default:
        case Kind::Export:
        case Kind::In:
        case Kind::Async:
        case Kind::Accessor:
        case Kind::Abstract:
        case Kind::Declare:
        case Kind::Out:
        case Kind::Readonly:
        case Kind::Override:
        case Kind::Private:
        case Kind::Protected:
        case Kind::Public:
        case Kind::Static:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A zero-width `any` that lets callers go on with a real node after the nesting guard or a fatal
// error has stopped a type. `parse_import_type` notices the empty span and reports at the token
// instead.
TSType Parser::placeholder_type() {
    TSAnyKeyword* t = make<TSAnyKeyword>();
    t->span = {0, 0};
    return {TSTypeTag::TSAnyKeyword, t};
}

// Tells whether the token can begin a type, and leaves the cursor in place. With
// `in_start_of_parameter` set, `function`, `(` and `-` are refused. `parse_postfix_types` relies
// on the answer to tell `T[K]` from `T[]` and a postfix `?` from the `?` of a conditional type.
bool Parser::is_start_of_type(bool in_start_of_parameter) {
    const Kind k = cur_kind();
    switch (k) {
        case Kind::Ident:
        case Kind::Break:
        case Kind::Import:
        case Kind::New:
        case Kind::This:
        case Kind::Typeof:
        case Kind::Void:
        case Kind::True:
        case Kind::False:
        case Kind::Null:
        case Kind::Amp:
        case Kind::Dot3:
        case Kind::LAngle:
        case Kind::LBrack:
        case Kind::LCurly:
        case Kind::Pipe:
        case Kind::Question:
        case Kind::Star:
        case Kind::Str:
        case Kind::NoSubstitutionTemplate:
        case Kind::TemplateHead:
            return true;
        case Kind::Function:
            return !in_start_of_parameter;
        case Kind::LParen: {
            if (in_start_of_parameter) return false;
            // A parenthesis counts if what follows it can open a parameter list or a type. For
            // `((A))` the second `(` is not in the list, so the test calls itself on it, and each
            // level rewinds its own checkpoint.
            Checkpoint cp = checkpoint();
            bump();
            const Kind n = cur_kind();
            bool answer = n == Kind::RParen || n == Kind::Dot3 || n == Kind::LBrack ||
                          n == Kind::LCurly || n == Kind::At || n == Kind::Ident ||
                          is_contextual(n) || n == Kind::This;
            if (!answer) answer = is_start_of_type(false);
            rewind(std::move(cp));
            return answer;
        }
        case Kind::Minus: {
            if (in_start_of_parameter) return false;
            // `-1` begins a literal type, but a minus before anything other than a number does
            // not.
            const Kind n = peek_token().kind;
            return is_numeric_kind(n);
        }
        // Contextual words can name types, and the numeric kinds begin literal types, so neither
        // group is listed above.
        default:
            return is_contextual(k) || is_numeric_kind(k);
    }
}

// --- annotations -----------------------------------------------------------------

TSTypeAnnotation* Parser::parse_type_annotation() {
    if (!is_ts() || !at(Kind::Colon)) return nullptr;
    const uint32_t start = token_.start;
    bump();
    TSTypeAnnotation* a = make<TSTypeAnnotation>();
    a->type_annotation = parse_ts_type();
    a->span = span_from(start);
    return a;
}

TSTypeAnnotation* Parser::parse_return_type() {
    if (!at(Kind::Colon)) return nullptr;
    const uint32_t start = token_.start;
    bump();
    const uint8_t saved = ctx_;
    // A return type is a fresh place for conditional types even inside an `extends` clause. In `A
    // extends { m(): B extends C ? D : E } ? F : G` the method's return type may be a conditional
    // of its own, and the ban is back in force once it has been read.
    ctx_ &= static_cast<uint8_t>(~ctx::NoConditionalType);
    TSTypeAnnotation* a = make<TSTypeAnnotation>();
    a->type_annotation = parse_type_or_predicate();
    ctx_ = saved;
    a->span = span_from(start);
    return a;
}

// `name is T` (tried first in return position), or a type.
TSType Parser::parse_type_or_predicate() {
    // `this` is left out because `parse_primary_type` handles `this is T` itself. `asserts` goes
    // to its own parser when a name or `this` follows on the same line; otherwise it is tried as a
    // parameter name like any other word.
    if (at(Kind::Asserts) || (is_word(cur_kind()) && !at(Kind::This))) {
        if (at(Kind::Asserts)) {
            const Token next = peek_token();
            if (!next.on_new_line &&
                (next.kind == Kind::Ident || next.kind == Kind::This || is_contextual(next.kind)))
                return parse_asserts_predicate();
        }
        const uint32_t start = token_.start;
        // The word may be a parameter name or the start of a type, and only the next token tells.
        // For `x is string` the trial stands; for `Foo<T>` the token after the word is not `is`,
        // so the cursor goes back and the word is read again as a type.
        Checkpoint cp = checkpoint();
        IdentifierName name;
        name.span = cur_span();
        name.name = lexer_.name_text(token_);
        bump();
        if (at(Kind::Is) && !token_.on_new_line) {
            // A trial that succeeds is not rewound, so the fatal state held by the checkpoint has
            // to be put back by hand. The other trials in this file that keep their result do the
            // same.
            fatal_ = std::move(cp.fatal);
            errors_at_fatal_ = cp.errors_at_fatal;
            bump();
            TSTypePredicate* p = make<TSTypePredicate>();
            p->parameter_name.tag = TSTypePredicateNameTag::Identifier;
            p->parameter_name.identifier = name;
            TSTypeAnnotation* a = make<TSTypeAnnotation>();
            const uint32_t type_start = token_.start;
            a->type_annotation = parse_ts_type();
            // The inner annotation begins at the type and leaves out the word `is`, while the
            // predicate's own span begins at the parameter name.
            a->span = span_from(type_start);
            p->type_annotation = a;
            p->span = span_from(start);
            return {TSTypeTag::TSTypePredicate, p};
        }
        rewind(std::move(cp));
    }
    return parse_ts_type();
}

// Expects the cursor on `asserts`. The callers have already seen a name or `this` after it on the
// same line, so the last branch serves as a fallback that still gives the predicate a name with an
// empty span.
TSType Parser::parse_asserts_predicate() {
    const uint32_t start = token_.start;
    bump();  // `asserts`
    TSTypePredicate* p = make<TSTypePredicate>();
    p->asserts = true;
    if (at(Kind::This)) {
        p->parameter_name.tag = TSTypePredicateNameTag::This;
        p->parameter_name.this_type = TSThisType{};
        p->parameter_name.this_type.span = cur_span();
        bump();
    } else if (is_word(cur_kind())) {
        p->parameter_name.tag = TSTypePredicateNameTag::Identifier;
        p->parameter_name.identifier = IdentifierName{};
        p->parameter_name.identifier.span = cur_span();
        p->parameter_name.identifier.name = lexer_.name_text(token_);
        bump();
    } else {
        unexpected();
        p->parameter_name.tag = TSTypePredicateNameTag::Identifier;
        p->parameter_name.identifier = IdentifierName{};
        p->parameter_name.identifier.span = {0, 0};
    }
    // `asserts x` is complete without a type, and `type_annotation` is then left unset. An `is` on
    // the next line does not belong to the predicate.
    if (at(Kind::Is) && !token_.on_new_line) {
        bump();
        TSTypeAnnotation* a = make<TSTypeAnnotation>();
        const uint32_t type_start = token_.start;
        a->type_annotation = parse_ts_type();
        a->span = span_from(type_start);
        p->type_annotation = a;
    }
    p->span = span_from(start);
    return {TSTypeTag::TSTypePredicate, p};
}

// --- the type grammar ----------------------------------------------------------

TSType Parser::parse_ts_type() {
    if (!enter_nesting()) return placeholder_type();
    // After a fatal error nothing more is consumed; the caller gets a placeholder and unwinds.
    if (has_fatal()) return placeholder_type();
    if (at_function_type_start()) return parse_function_type();
    const uint32_t start = token_.start;
    TSType check = parse_ts_union_type();
    // The `extends` is left alone when an enclosing clause has banned conditionals or when it
    // stands on a new line. The type read so far is then the result, and the caller sees the
    // `extends` token.
    if ((ctx_ & ctx::NoConditionalType) || token_.on_new_line || !at(Kind::Extends) || has_fatal())
        return check;
    return parse_conditional_type(start, check);
}

TSType Parser::parse_conditional_type(uint32_t start, TSType check) {
    bump();  // `extends`
    TSConditionalType* c = make<TSConditionalType>();
    c->check_type = check;
    const uint8_t saved = ctx_;
    // With the ban set, the type after `extends` stops before a second `extends`, so the `?` is
    // still there for this conditional. `parse_infer_type` reads the same bit to decide who owns a
    // `?`.
    ctx_ |= ctx::NoConditionalType;
    c->extends_type = parse_ts_type();
    ctx_ = saved;
    const Span question = cur_span();
    expect(Kind::Question);
    // Both branches may hold conditionals of their own, so the ban is lifted for them even if it
    // was in force outside. `A extends B ? C : D extends E ? F : G` therefore nests to the right:
    // the second conditional becomes the `false_type` of the first.
    ctx_ &= static_cast<uint8_t>(~ctx::NoConditionalType);
    c->true_type = parse_ts_type();
    // A missing colon is fatal, and the error carries the position of the `?` that it should
    // match.
    if (!at(Kind::Colon))
        report_fatal<&diagnostics::expected_conditional_colon>(to_str(cur_kind()), cur_span(),
                                                               question);
    bump();
    c->false_type = parse_ts_type();
    ctx_ = saved;
    c->span = span_from(start);
    return {TSTypeTag::TSConditionalType, c};
}

// `new`, `abstract new`, `<` and a `(` that opens a parameter list.
bool Parser::at_function_type_start() {
    switch (cur_kind()) {
        case Kind::New:
        case Kind::LAngle:
            return true;
        case Kind::Abstract:
            return peek_token().kind == Kind::New;
        case Kind::LParen:
            return function_type_follows();
        default:
            return false;
    }
}

// Tells `(a: T) => U` from a parenthesized type by reading just past the first parameter, then
// rewinds. Being out of line, it keeps its checkpoint off the stack frames of the recursive type
// parsers that call it.
[[gnu::noinline]] bool Parser::function_type_follows() {
    Checkpoint cp = checkpoint();
    bump();  // `(`
    bool answer = false;
    // `()` and `(...` cannot begin a parenthesized type, so they settle the question without a
    // look for the arrow.
    if (at(Kind::RParen) || at(Kind::Dot3)) {
        answer = true;
    } else {
        bool skipped = false;
        // Modifiers are stepped over so that the name behind them can be tested. The result is
        // dropped, and the real parse reads them again after the rewind.
        if (is_parameter_modifier_word(cur_kind())) (void)parse_modifiers(true, false);
        if (at(Kind::Ident) || at(Kind::This) || is_contextual(cur_kind())) {
            bump();
            skipped = true;
        } else if (at(Kind::LBrack) || at(Kind::LCurly)) {
            // A pattern counts as a parameter only if it parsed without any new error, which is
            // why the error count is compared as well as the fatal state. A type literal that is
            // no valid binding pattern is ruled out here.
            const size_t errors_before = errors_.size();
            (void)parse_binding_pattern();
            skipped = !has_fatal() && errors_.size() == errors_before;
        }
        if (skipped) {
            const Kind k = cur_kind();
            // After one parameter, `:`, `,`, `=` or `?` settles it. A `)` needs the arrow as well:
            // `(a) => b` is a function type, but `(a)` and `({ a: b })` are not. In `(A | B)` the
            // token after `A` is `|`, so the answer is false.
            if (k == Kind::Colon || k == Kind::Comma || k == Kind::Eq || k == Kind::Question) {
                answer = true;
            } else if (k == Kind::RParen) {
                bump();
                answer = at(Kind::Arrow);
            }
        }
    }
    rewind(std::move(cp));
    return answer;
}

TSType Parser::parse_function_type() {
    const uint32_t start = token_.start;
    bool abstract = false;
    if (at(Kind::Abstract)) {
        abstract = true;
        bump();
    }
    // `abstract` has been consumed already, and `at_function_type_start` accepted it only before
    // `new`, so an abstract type is also a constructor type.
    const bool constructor = eat(Kind::New);
    const uint8_t saved = ctx_;
    // Parameters and the return type are read with conditional types allowed, also when the
    // function type stands in an `extends` clause. The old setting returns before the node is
    // built.
    ctx_ &= static_cast<uint8_t>(~ctx::NoConditionalType);
    TSTypeParameterDeclaration* type_parameters = parse_type_parameters(nullptr);
    LoosePtr<TSThisParameter> this_param;
    FormalParameters* params = parse_formal_parameters(FunctionSyntaxKind::Declaration,
                                                       FormalParameterKind::Signature, &this_param);
    TSTypeAnnotation* return_type = nullptr;
    // When the parameter list failed fatally, the arrow and the return type are not tried and
    // `return_type` stays null in the node.
    if (!has_fatal()) {
        // The return annotation's span begins at the `=>`, just as an ordinary annotation's begins
        // at its colon.
        const uint32_t arrow = token_.start;
        expect(Kind::Arrow);
        return_type = make<TSTypeAnnotation>();
        return_type->type_annotation = parse_type_or_predicate();
        return_type->span = span_from(arrow);
    }
    ctx_ = saved;
    if (constructor) {
        // A `this` parameter is an error in a constructor type. It is reported and then dropped,
        // whereas a function type keeps it on the node.
        if (this_param) report<&diagnostics::constructor_this_parameter>(this_param->span);
        TSConstructorType* t = make<TSConstructorType>();
        t->abstract_ = abstract;
        t->type_parameters = type_parameters;
        t->params = params;
        t->return_type = return_type;
        t->span = span_from(start);
        return {TSTypeTag::TSConstructorType, t};
    }
    TSFunctionType* t = make<TSFunctionType>();
    t->type_parameters = type_parameters;
    t->this_param = this_param;
    t->params = params;
    t->return_type = return_type;
    t->span = span_from(start);
    return {TSTypeTag::TSFunctionType, t};
}

TSType Parser::parse_ts_union_type() {
    return parse_ts_type_list(Kind::Pipe);
}
TSType Parser::parse_ts_intersection_type() {
    return parse_ts_type_list(Kind::Amp);
}

// `A | B | …` (operands: intersections) or `A & B & …` (operands: type
// operators and postfix types), with an optional leading separator; a lone
// operand stands for itself.
TSType Parser::parse_ts_type_list(Kind separator) {
    const uint32_t start = token_.start;
    const bool leading = eat(separator);
    // The operand of a union is an intersection, and the operand of an intersection is an operator
    // type, so `&` binds tighter than `|`: `A | B & C` is a union of `A` and the intersection `B &
    // C`.
    auto operand = [&] {
        return separator == Kind::Pipe ? parse_ts_intersection_type()
                                       : parse_type_operator_or_higher();
    };
    TSType first = operand();
    // The common case of a lone operand returns before a vector is built, and no union or
    // intersection node is wrapped around it.
    if (!leading && !at(separator)) return first;
    std::vector<TSType> types{first};
    while (!has_fatal() && eat(separator)) push(types, operand());
    // With a leading separator and one operand, as in `| A`, the result is `A` itself with its own
    // span. With two or more, the node's span starts at the leading separator.
    if (types.size() == 1) return first;
    if (separator == Kind::Pipe) {
        TSUnionType* u = make<TSUnionType>();
        u->types = list(types);
        u->span = span_from(start);
        return {TSTypeTag::TSUnionType, u};
    }
    TSIntersectionType* t = make<TSIntersectionType>();
    t->types = list(types);
    t->span = span_from(start);
    return {TSTypeTag::TSIntersectionType, t};
}

TSType Parser::parse_type_operator_or_higher() {
    // Operators recurse through this method without passing `parse_ts_type`, as in `keyof keyof
    // T`, so the nesting guard is needed here too.
    if (!enter_nesting()) return placeholder_type();
    const uint32_t start = token_.start;
    switch (cur_kind()) {
        // `infer` leaves before the conditional ban is lifted below, because `parse_infer_type`
        // has to see the bit as the caller set it.
        case Kind::Infer:
            return parse_infer_type();
        case Kind::KeyOf:
        case Kind::Unique:
        case Kind::Readonly: {
            const Kind k = cur_kind();
            bump();
            TSTypeOperator* op = make<TSTypeOperator>();
            op->operator_ = k == Kind::KeyOf    ? TSTypeOperatorKind::Keyof
                            : k == Kind::Unique ? TSTypeOperatorKind::Unique
                                                : TSTypeOperatorKind::Readonly;
            // The operand is read with its postfix parts, so `keyof A[]` applies `keyof` to the
            // array `A[]`.
            op->type_annotation = parse_type_operator_or_higher();
            op->span = span_from(start);
            // `readonly` goes with array and tuple types. `readonly string[]` passes because the
            // operand comes back as an array type; `readonly Foo` is reported, and the node is
            // still returned.
            if (k == Kind::Readonly && op->type_annotation.tag != TSTypeTag::TSArrayType &&
                op->type_annotation.tag != TSTypeTag::TSTupleType)
                report<&diagnostics::readonly_type_modifier_target>(op->span);
            return {TSTypeTag::TSTypeOperator, op};
        }
        default:
            break;
    }
    // Primary types bring their own delimiters, such as parentheses, brackets and braces, so
    // conditionals are allowed inside them even in an `extends` clause. The old setting returns
    // before the postfix parts are read.
    const uint8_t saved = ctx_;
    ctx_ &= static_cast<uint8_t>(~ctx::NoConditionalType);
    TSType t = parse_primary_type();
    ctx_ = saved;
    return parse_postfix_types(start, t);
}

// Wraps `t` once for each suffix, from left to right: `A[]["x"]` first becomes an array of `A`,
// then an indexed access on that array. `start` stays the same, so each wrapper's span covers
// everything before it.
TSType Parser::parse_postfix_types(uint32_t start, TSType t) {
    // A suffix must begin on the same line. In an interface body, a `[` on the next line opens a
    // new member, not an index on the type before it.
    while (!has_fatal() && !token_.on_new_line) {
        if (at(Kind::Question)) {
            Checkpoint cp = checkpoint();
            bump();
            // A `?` followed by a type belongs to a conditional. In `A extends B ? C : D` the
            // trial after `B` sees `C`, rewinds and leaves the `?` to the conditional. In `[A?,
            // B]` a comma follows, so the `?` is a suffix of `A`.
            if (is_start_of_type(false)) {
                rewind(std::move(cp));
                break;
            }
            fatal_ = std::move(cp.fatal);
            errors_at_fatal_ = cp.errors_at_fatal;
            JSDocNullableType* n = make<JSDocNullableType>();
            n->type_annotation = t;
            // `parse_tuple_element` reads this flag to tell `T?`, an optional element, from the
            // prefix form `?T`.
            n->postfix = true;
            n->span = span_from(start);
            t = {TSTypeTag::JSDocNullableType, n};
        } else if (at(Kind::Bang)) {
            bump();
            JSDocNonNullableType* n = make<JSDocNonNullableType>();
            n->type_annotation = t;
            n->postfix = true;
            n->span = span_from(start);
            t = {TSTypeTag::JSDocNonNullableType, n};
        } else if (at(Kind::LBrack)) {
            bump();
            // `T[K]` is an indexed access and `T[]` an array type; what decides is whether a type
            // can start after the bracket.
            if (is_start_of_type(false)) {
                TSIndexedAccessType* a = make<TSIndexedAccessType>();
                a->object_type = t;
                a->index_type = parse_ts_type();
                expect(Kind::RBrack);
                a->span = span_from(start);
                t = {TSTypeTag::TSIndexedAccessType, a};
            } else {
                expect(Kind::RBrack);
                TSArrayType* a = make<TSArrayType>();
                a->element_type = t;
                a->span = span_from(start);
                t = {TSTypeTag::TSArrayType, a};
            }
        } else {
            break;
        }
    }
    return t;
}

// Parses `infer U`, with an optional constraint. The type parameter's span first covers the name
// alone and grows when a constraint is accepted.
TSType Parser::parse_infer_type() {
    const uint32_t start = token_.start;
    bump();  // `infer`
    TSTypeParameter* p = make<TSTypeParameter>();
    p->name = parse_binding_identifier();
    p->span = p->name.span;
    p->constraint = {TSTypeTag::Absent, nullptr};
    p->default_ = {TSTypeTag::Absent, nullptr};
    // `extends` after the name may give a constraint or may begin a conditional with `infer U` as
    // its checked type, so the constraint is read as a trial.
    if (at(Kind::Extends) && !has_fatal()) {
        const bool was_forbidden = (ctx_ & ctx::NoConditionalType) != 0;
        Checkpoint cp = checkpoint();
        bump();
        const uint8_t saved = ctx_;
        ctx_ |= ctx::NoConditionalType;
        TSType constraint = parse_ts_type();
        ctx_ = saved;
        // A `?` after the constraint decides, together with the outer context. In `A extends infer
        // U extends string ? X : Y` conditionals were banned, so the `?` is the outer one's and
        // `string` stays a constraint. In `(infer U extends string ? X : Y)` they were allowed, so
        // the trial is undone and `parse_ts_type` reads the `extends` as a conditional.
        if (has_fatal() || (!was_forbidden && at(Kind::Question))) {
            rewind(std::move(cp));
        } else {
            fatal_ = std::move(cp.fatal);
            errors_at_fatal_ = cp.errors_at_fatal;
            p->constraint = constraint;
            p->span = span_from(p->name.span.start);
        }
    }
    TSInferType* t = make<TSInferType>();
    t->type_parameter = p;
    t->span = span_from(start);
    return {TSTypeTag::TSInferType, t};
}

// Builds a one-token type node. The span must be taken before `bump()` moves the cursor, and the
// tag passed in must be the one for `T`, since nothing here checks the pair.
template <class T>
TSType Parser::keyword_type(TSTypeTag tag) {
    T* t = make<T>();
    t->span = cur_span();
    bump();
    return {tag, t};
}

// Chooses by the first token and reads one type without suffixes. What no case claims goes to
// `parse_type_reference`, which also reports a token that cannot begin a type.
TSType Parser::parse_primary_type() {
    switch (cur_kind()) {
        case Kind::Any:
        case Kind::BigInt:
        case Kind::Boolean:
        case Kind::Never:
        case Kind::Null:
        case Kind::Number:
        case Kind::Object:
        case Kind::String:
        case Kind::Symbol:
        case Kind::Undefined:
        case Kind::Unknown: {
            // `string.x` names a member of a namespace called `string`.
            if (peek_token().kind == Kind::Dot) return parse_type_reference();
            // The default stands for `unknown`, the one kind of the outer list without an inner
            // case. A keyword added to the outer list alone would come out as `unknown`.
            switch (cur_kind()) {
                case Kind::Any:
                    return keyword_type<TSAnyKeyword>(TSTypeTag::TSAnyKeyword);
                case Kind::BigInt:
                    return keyword_type<TSBigIntKeyword>(TSTypeTag::TSBigIntKeyword);
                case Kind::Boolean:
                    return keyword_type<TSBooleanKeyword>(TSTypeTag::TSBooleanKeyword);
                case Kind::Never:
                    return keyword_type<TSNeverKeyword>(TSTypeTag::TSNeverKeyword);
                case Kind::Null:
                    return keyword_type<TSNullKeyword>(TSTypeTag::TSNullKeyword);
                case Kind::Number:
                    return keyword_type<TSNumberKeyword>(TSTypeTag::TSNumberKeyword);
                case Kind::Object:
                    return keyword_type<TSObjectKeyword>(TSTypeTag::TSObjectKeyword);
                case Kind::String:
                    return keyword_type<TSStringKeyword>(TSTypeTag::TSStringKeyword);
                case Kind::Symbol:
                    return keyword_type<TSSymbolKeyword>(TSTypeTag::TSSymbolKeyword);
                case Kind::Undefined:
                    return keyword_type<TSUndefinedKeyword>(TSTypeTag::TSUndefinedKeyword);
                default:
                    return keyword_type<TSUnknownKeyword>(TSTypeTag::TSUnknownKeyword);
            }
        }
        case Kind::Void:
            return keyword_type<TSVoidKeyword>(TSTypeTag::TSVoidKeyword);
        case Kind::This: {
            const uint32_t start = token_.start;
            const Span this_span = cur_span();
            bump();
            // `this is T` is a predicate when `is` stands on the same line; otherwise `this` is a
            // type of its own. `parse_type_or_predicate` leaves this form to be read here.
            if (at(Kind::Is) && !token_.on_new_line) {
                bump();
                TSTypePredicate* p = make<TSTypePredicate>();
                p->parameter_name.tag = TSTypePredicateNameTag::This;
                p->parameter_name.this_type = TSThisType{};
                p->parameter_name.this_type.span = this_span;
                TSTypeAnnotation* a = make<TSTypeAnnotation>();
                const uint32_t type_start = token_.start;
                a->type_annotation = parse_ts_type();
                a->span = span_from(type_start);
                p->type_annotation = a;
                p->span = span_from(start);
                return {TSTypeTag::TSTypePredicate, p};
            }
            TSThisType* t = make<TSThisType>();
            t->span = this_span;
            return {TSTypeTag::TSThisType, t};
        }
        case Kind::True:
        case Kind::False:
        case Kind::Str:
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
            return literal_type(parse_literal());
        case Kind::Minus: {
            const Token next = peek_token();
            // A minus before a number makes a negative literal: `-1` becomes a unary expression
            // inside a literal type. Otherwise the type-reference path reports the minus, as it is
            // not a word.
            if (!is_numeric_kind(next.kind)) return parse_type_reference();
            const uint32_t start = token_.start;
            bump();
            UnaryExpression* u = make<UnaryExpression>();
            u->op = UnaryOperator::UnaryNegation;
            u->argument = parse_literal();
            u->span = span_from(start);
            TSLiteralType* t = make<TSLiteralType>();
            t->literal = {TSLiteralTag::UnaryExpression, u};
            t->span = u->span;
            return {TSTypeTag::TSLiteralType, t};
        }
        // A template without substitutions is kept as an expression literal, while one with `${`
        // becomes a type of its own with nested types.
        case Kind::NoSubstitutionTemplate: {
            TemplateLiteral* tl = make<TemplateLiteral>();
            *tl = parse_template_literal(false);
            TSLiteralType* t = make<TSLiteralType>();
            t->literal = {TSLiteralTag::TemplateLiteral, tl};
            t->span = tl->span;
            return {TSTypeTag::TSLiteralType, t};
        }
        case Kind::TemplateHead:
            return parse_template_literal_type();
        case Kind::Typeof:
            return parse_type_query();
        case Kind::Import: {
            TSImportType* t = parse_import_type();
            return {TSTypeTag::TSImportType, t};
        }
        // The same lookahead as in `parse_type_or_predicate`, for `asserts x` reached as a primary
        // type. With no name on the same line, `asserts` is a plain type name.
        case Kind::Asserts: {
            const Token next = peek_token();
            if (!next.on_new_line &&
                (next.kind == Kind::Ident || next.kind == Kind::This || is_contextual(next.kind)))
                return parse_asserts_predicate();
            return parse_type_reference();
        }
        case Kind::LCurly:
            // Both forms open with `{`, so a trial has to tell `{ [K in T]: U }` from a list of
            // members.
            if (mapped_type_follows()) return parse_mapped_type();
            {
                const uint32_t start = token_.start;
                TSTypeLiteral* t = make<TSTypeLiteral>();
                t->members = parse_type_members();
                t->span = span_from(start);
                return {TSTypeTag::TSTypeLiteral, t};
            }
        case Kind::LBrack:
            return parse_tuple_type();
        case Kind::LParen: {
            const uint32_t start = token_.start;
            bump();
            TSType inner = parse_ts_type();
            expect(Kind::RParen);
            // With the option off, no node marks the parentheses: `(A | B)[]` becomes an array
            // whose element type is the union itself. Code that compares type tags sees the inner
            // type directly.
            if (!options_.keep_parentheses) return inner;
            TSParenthesizedType* p = make<TSParenthesizedType>();
            p->type_annotation = inner;
            p->span = span_from(start);
            return {TSTypeTag::TSParenthesizedType, p};
        }
        case Kind::Question: {
            const uint32_t start = token_.start;
            const Span q = cur_span();
            bump();
            const Kind k = cur_kind();
            // A `?` with nothing to apply to is a type of its own, and these tokens show that none
            // follows. Before anything else it is a prefix on a full type, and `postfix` is not
            // set.
            if (k == Kind::Comma || k == Kind::Eq || k == Kind::Pipe || k == Kind::RAngle ||
                k == Kind::RCurly || k == Kind::RParen) {
                JSDocUnknownType* u = make<JSDocUnknownType>();
                u->span = q;
                return {TSTypeTag::JSDocUnknownType, u};
            }
            JSDocNullableType* n = make<JSDocNullableType>();
            n->type_annotation = parse_ts_type();
            n->span = span_from(start);
            return {TSTypeTag::JSDocNullableType, n};
        }
        case Kind::Bang: {
            // `!` calls this method directly and passes neither `parse_ts_type` nor the operator
            // level, so a chain such as `!!!T` needs its own nesting guard.
            if (!enter_nesting()) return placeholder_type();
            const uint32_t start = token_.start;
            bump();
            JSDocNonNullableType* n = make<JSDocNonNullableType>();
            n->type_annotation = parse_primary_type();
            n->span = span_from(start);
            return {TSTypeTag::JSDocNonNullableType, n};
        }
        default:
            return parse_type_reference();
    }
}

// Moves an expression literal into a literal type under the matching tag. The node is shared, not
// copied, and the type takes over its span.
TSType Parser::literal_type(Expression literal) {
    TSLiteralType* t = make<TSLiteralType>();
    switch (literal.tag) {
        case ExpressionTag::BooleanLiteral:
            t->literal = {TSLiteralTag::BooleanLiteral, literal.node};
            break;
        case ExpressionTag::NumericLiteral:
            t->literal = {TSLiteralTag::NumericLiteral, literal.node};
            break;
        case ExpressionTag::BigIntLiteral:
            t->literal = {TSLiteralTag::BigIntLiteral, literal.node};
            break;
        case ExpressionTag::StringLiteral:
            t->literal = {TSLiteralTag::StringLiteral, literal.node};
            break;
        default: {
            // `null` is a keyword type; the literal parser gives nothing else here.
            TSNullKeyword* n = make<TSNullKeyword>();
            n->span = span_of_node(literal.node);
            return {TSTypeTag::TSNullKeyword, n};
        }
    }
    t->span = span_of_node(literal.node);
    return {TSTypeTag::TSLiteralType, t};
}

TSTypeName Parser::parse_ts_type_name() {
    const uint32_t start = token_.start;
    TSTypeName name;
    if (at(Kind::This)) {
        ThisExpression* t = make<ThisExpression>();
        t->span = cur_span();
        bump();
        name = {TSTypeNameTag::ThisExpression, t};
    } else {
        IdentifierReference* r = make<IdentifierReference>();
        if (is_word(cur_kind())) {
            r->span = cur_span();
            r->name = lexer_.name_text(token_);
            bump();
        } else {
            unexpected();
            r->span = {0, 0};
        }
        name = {TSTypeNameTag::IdentifierReference, r};
    }
    // Each step wraps the name so far as the left side, so `A.B.C` becomes `A.B` with `C` on the
    // right. Every level begins at the same offset, that of `A`.
    while (!has_fatal() && at(Kind::Dot)) {
        bump();
        TSQualifiedName* q = make<TSQualifiedName>();
        q->left = name;
        if (is_word(cur_kind())) {
            q->right.span = cur_span();
            q->right.name = lexer_.name_text(token_);
            // After a dot any word is allowed, keywords included. The token is advanced by hand,
            // as for enum member names, and `prev_end_` must be set first because the span below
            // is closed from it.
            prev_end_ = token_.end;
            token_ = lexer_.next_token();
        } else {
            unexpected();
            q->right.span = {0, 0};
        }
        q->span = span_from(start);
        name = {TSTypeNameTag::QualifiedName, q};
    }
    return name;
}

TSType Parser::parse_type_reference() {
    const uint32_t start = token_.start;
    TSTypeReference* r = make<TSTypeReference>();
    r->type_name = parse_ts_type_name();
    // Arguments attach to the complete name, so in `A.B<T>` they belong to `A.B`.
    r->type_arguments = parse_type_arguments_in_type();
    r->span = span_from(start);
    return {TSTypeTag::TSTypeReference, r};
}

TSTypeParameterInstantiation* Parser::parse_type_arguments_in_type() {
    // A `<` on a new line does not continue the type. In an interface, `a: Foo` followed by a line
    // with `<T>(x: T): void` gives a property and then a generic call signature.
    if (token_.on_new_line) return nullptr;
    return parse_type_arguments();
}

TSTypeParameterInstantiation* Parser::parse_type_arguments() {
    // Null means that no argument list begins here, which is not an error. The token goes through
    // the lexer again because a `<` in a type may have been read as part of a longer operator.
    if (has_fatal() || !lexer_.re_lex_as_typescript_l_angle(token_)) return nullptr;
    const Span open = cur_span();
    bump();
    TSTypeParameterInstantiation* t = make<TSTypeParameterInstantiation>();
    t->params = parse_type_argument_list(open);
    expect(Kind::RAngle);
    t->span = span_from(open.start);
    // `Foo<>` is reported but still returns a node with an empty list, so the caller can tell it
    // from having no arguments.
    if (t->params.empty()) report<&diagnostics::empty_type_argument_list>(t->span);
    return t;
}

// Types separated by commas up to the `>` of the list opened at `open`.
List<TSType> Parser::parse_type_argument_list(Span open) {
    std::vector<TSType> types;
    // Stops in front of the `>` and leaves it to the caller, which checks that it is there. A
    // trailing comma is accepted, since after it the loop test sees the `>`.
    while (!at(Kind::RAngle) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        push(types, parse_ts_type());
        if (has_fatal()) break;
        // Lists can close back to back, as in `A<B<C>>`. The token is read again as a single `>`,
        // so the inner list takes one and the outer list finds the other.
        token_ = lexer_.re_lex_as_typescript_r_angle(token_);
        if (at(Kind::RAngle) || at(Kind::Eof) || at(Kind::Undetermined)) break;
        if (!at(Kind::Comma)) {
            report_fatal<&diagnostics::expected_one_of_two>(",", ">", to_str(cur_kind()),
                                                            cur_span(), open);
            break;
        }
        bump();
    }
    return list(types);
}

TSTypeParameterInstantiation* Parser::try_parse_type_arguments_in_expression() {
    if (!is_ts() || has_fatal()) return nullptr;
    // A `<` that did not open type arguments is not tried again: `a < b < c …`
    // would otherwise read the rest of the chain as types once per `<`. The
    // offsets share the memo of rejected arrows, under the top bit (offsets
    // stay below 2^31).
    const uint32_t memo_key = token_.start | 0x80000000u;
    if (rejected_arrows_.count(memo_key)) return nullptr;
    // Taken before the token is re-lexed, because that step may already change `token_`. The
    // rewind on failure then restores the expression reading of `<`.
    Checkpoint cp = checkpoint();
    bool found = lexer_.re_lex_as_typescript_l_angle(token_);
    const Span open = cur_span();
    List<TSType> types;
    if (found) {
        bump();
        types = parse_type_argument_list(open);
        if (!has_fatal()) token_ = lexer_.re_lex_as_typescript_r_angle(token_);
        // The list may contain anything that can be read as types, so a fatal error in it only
        // means that this was no argument list, and the rewind drops it.
        found = !has_fatal() && at(Kind::RAngle);
    }
    if (found) {
        bump();
        // A well-formed `<...>` is not enough: `a < b > c` has the same shape. The token after the
        // `>` makes the final choice.
        found = type_arguments_may_end_here();
    }
    if (!found) {
        rewind(std::move(cp));
        rejected_arrows_.insert(memo_key);
        return nullptr;
    }
    fatal_ = std::move(cp.fatal);
    errors_at_fatal_ = cp.errors_at_fatal;
    TSTypeParameterInstantiation* t = make<TSTypeParameterInstantiation>();
    t->params = types;
    // The last token consumed is the `>`, since the check after it only looks ahead, so
    // `prev_end_` is the end of the list.
    t->span = {open.start, prev_end_};
    if (types.empty()) report<&diagnostics::empty_type_argument_list>(t->span);
    return t;
}

// After the `>` of type arguments in an expression: whether the list stands.
bool Parser::type_arguments_may_end_here() {
    const Kind k = cur_kind();
    switch (k) {
        case Kind::LParen:
        case Kind::NoSubstitutionTemplate:
        case Kind::TemplateHead:
            return true;
        case Kind::LAngle:
        case Kind::RAngle:
        case Kind::Plus:
        case Kind::Minus:
            return false;
        default:
            break;
    }
    if (token_.on_new_line) return true;
    if (k == Kind::In) return !(ctx_ & ctx::In);
    // These operators need a complete operand on their left, so in `f<T> === g` the `f<T>` must be
    // that operand and the list stands.
    switch (k) {
        case Kind::Instanceof:
        case Kind::Amp:
        case Kind::Caret:
        case Kind::Eq2:
        case Kind::Eq3:
        case Kind::GtEq:
        case Kind::LtEq:
        case Kind::Neq:
        case Kind::Neq2:
        case Kind::Percent:
        case Kind::Pipe:
        case Kind::ShiftLeft:
        case Kind::ShiftRight:
        case Kind::ShiftRight3:
        case Kind::Slash:
        case Kind::Star:
        case Kind::Star2:
            return true;
        default:
            break;
    }
    // Tokens that begin an expression end the trial: `a < b > c` compares.
    if (is_numeric_kind(k) || k == Kind::Str || k == Kind::RegExp || k == Kind::SlashEq ||
        k == Kind::LBrack || k == Kind::LCurly || k == Kind::Ident)
        return false;
    // Keywords and prefix operators that begin an operand mean that the `>` was a comparison: `a <
    // b > !c` and `a < b > new C` are not type arguments.
    switch (k) {
        case Kind::Class:
        case Kind::Function:
        case Kind::New:
        case Kind::Super:
        case Kind::This:
        case Kind::True:
        case Kind::False:
        case Kind::Null:
        case Kind::Await:
        case Kind::Delete:
        case Kind::Typeof:
        case Kind::Void:
        case Kind::Yield:
        case Kind::Private:
        case Kind::Bang:
        case Kind::Tilde:
        case Kind::Plus2:
        case Kind::Minus2:
        case Kind::At:
            return false;
        case Kind::Import: {
            // `import.`, `import<` and `import(` begin an expression, so the `>` before them
            // compares. Any other `import` lets the list stand.
            const Kind n = peek_token().kind;
            return !(n == Kind::Dot || n == Kind::LAngle || n == Kind::LParen);
        }
        // What is left cannot begin an operand, for example `;`, `,` or `)`. In `const g =
        // f<string>;` the list therefore stands without a call.
        default:
            return true;
    }
}

// --- queries, imports and templates ----------------------------------------------

TSType Parser::parse_type_query() {
    const uint32_t start = token_.start;
    bump();  // `typeof`
    TSTypeQuery* q = make<TSTypeQuery>();
    if (at(Kind::Import)) {
        q->expr_name = {TSTypeQueryExprNameTag::TSImportType, parse_import_type()};
    } else {
        TSTypeName name = parse_ts_type_name();
        // The tag is carried over by its number, so the name variants must have the same values in
        // `TSTypeNameTag` and `TSTypeQueryExprNameTag`. Changing one enum without the other would
        // mislabel the node.
        q->expr_name = {static_cast<TSTypeQueryExprNameTag>(name.raw()), name.node};
    }
    // As in a type reference, a `<` on the next line is not taken; here the check is made
    // directly.
    if (!token_.on_new_line) q->type_arguments = parse_type_arguments();
    q->span = span_from(start);
    return {TSTypeTag::TSTypeQuery, q};
}

// Reads `import("x").A.B<T>`: the module name, optional options, an optional dotted qualifier and
// optional type arguments. It also serves `typeof import("x")`, so it returns the bare node and
// leaves the tag to the caller.
TSImportType* Parser::parse_import_type() {
    const uint32_t start = token_.start;
    expect(Kind::Import);
    expect(Kind::LParen);
    TSImportType* t = make<TSImportType>();
    if (at(Kind::Str)) {
        t->argument = parse_string_literal();
    } else {
        const Span at_token = cur_span();
        // An argument that is not a string is read as a type, which moves the cursor past it so
        // that parsing can go on. If the result is an empty placeholder, the error is placed at
        // the token where the argument began.
        TSType other = parse_ts_type();
        Span s = span_of_node(other.node);
        if (s.start == s.end) s = at_token;
        report<&diagnostics::string_literal_expected>(s);
        t->argument.span = s;
    }
    // A comma directly before `)` is accepted as a trailing comma and leaves the options unset.
    if (eat(Kind::Comma) && !at(Kind::RParen)) t->options = parse_import_type_options();
    expect(Kind::RParen);
    if (at(Kind::Dot)) {
        bump();
        const uint32_t qstart = token_.start;
        // Reads one qualifier name and accepts any word, keywords included. On a token that is not
        // a word it reports the error and returns a name with an empty span, so the qualifier
        // still has a node.
        auto word = [&]() {
            IdentifierName n;
            if (is_word(cur_kind())) {
                n.span = cur_span();
                n.name = lexer_.name_text(token_);
                prev_end_ = token_.end;
                token_ = lexer_.next_token();
            } else {
                unexpected();
                n.span = {0, 0};
            }
            return n;
        };
        IdentifierName* first = make<IdentifierName>();
        *first = word();
        TSImportTypeQualifier q{TSImportTypeQualifierTag::Identifier, first};
        // Builds the qualifier from the left, like `parse_ts_type_name`. Its spans begin after the
        // first dot and do not include the import itself.
        while (!has_fatal() && eat(Kind::Dot)) {
            TSImportTypeQualifiedName* qn = make<TSImportTypeQualifiedName>();
            qn->left = q;
            qn->right = word();
            qn->span = span_from(qstart);
            q = {TSImportTypeQualifierTag::QualifiedName, qn};
        }
        t->qualifier = q;
    }
    t->type_arguments = parse_type_arguments_in_type();
    t->span = span_from(start);
    return t;
}

// `{ with: { … } }` after the module name of an import type.
ObjectExpression* Parser::parse_import_type_options() {
    const uint32_t start = token_.start;
    const Span open = cur_span();
    expect(Kind::LCurly);
    ObjectExpression* o = make<ObjectExpression>();
    std::vector<ObjectPropertyKind> properties;
    // At most one property is read, with one optional comma after it. A second property is left
    // standing and fails at the closing brace.
    if (!at(Kind::RCurly) && !has_fatal()) {
        const uint32_t pstart = token_.start;
        // The key must be `with` or `assert`, written without escapes. Any other token is reported
        // and then still taken as the key, so the value behind it can be read.
        const bool keyword_ok = (at(Kind::With) || at(Kind::Assert)) && !token_.has_escape;
        if (!keyword_ok) report<&diagnostics::import_type_options_expected_with>(cur_span());
        ObjectProperty* p = make<ObjectProperty>();
        IdentifierName* key = make<IdentifierName>();
        key->span = cur_span();
        key->name = lexer_.name_text(token_);
        prev_end_ = token_.end;
        token_ = lexer_.next_token();
        p->key = {static_cast<uint8_t>(PropertyNameTag::StaticIdentifier), key};
        expect(Kind::Colon);
        if (at(Kind::LCurly)) {
            const uint32_t vstart = token_.start;
            const Span vopen = cur_span();
            bump();
            ObjectExpression* value = make<ObjectExpression>();
            std::vector<ObjectPropertyKind> entries;
            while (!at(Kind::RCurly) && !has_fatal()) {
                // The loop condition does not test for the end of input, so it is handled here
                // before an entry is tried.
                if (at(Kind::Eof)) {
                    expect_fail(Kind::RCurly);
                    break;
                }
                const uint32_t estart = token_.start;
                if (at(Kind::Dot3)) {
                    report<&diagnostics::import_type_options_spread>(cur_span());
                } else if (at(Kind::LBrack)) {
                    report<&diagnostics::import_type_options_invalid_key>(cur_span());
                    expect(Kind::RBrack);
                    break;
                } else {
                    ObjectProperty* e = make<ObjectProperty>();
                    e->key = parse_property_name();
                    expect(Kind::Colon);
                    e->value = parse_assignment_expression(true);
                    e->span = span_from(estart);
                    push(entries, {ObjectPropertyTag::Property, e});
                }
                if (at(Kind::RCurly) || has_fatal()) break;
                if (!at(Kind::Comma)) {
                    report_fatal<&diagnostics::expected_one_of_two>(",", "}", to_str(cur_kind()),
                                                                    cur_span(), vopen);
                    break;
                }
                bump();
            }
            expect(Kind::RCurly);
            value->properties = list(entries);
            value->span = span_from(vstart);
            p->value = {ExpressionTag::ObjectExpression, value};
        } else {
            p->value = parse_assignment_expression(true);
        }
        p->span = span_from(pstart);
        push(properties, {ObjectPropertyTag::Property, p});
        eat(Kind::Comma);
    }
    expect_closing(Kind::RCurly, open);
    o->properties = list(properties);
    o->span = span_from(start);
    return o;
}

TSType Parser::parse_template_literal_type() {
    const uint32_t start = token_.start;
    std::vector<TemplateElement> quasis;
    std::vector<TSType> types;
    // Text pieces and types alternate, beginning and ending with text. For `a${T}b${U}c` the loop
    // gathers the types `T` and `U` around the pieces `a`, `b` and `c`.
    push_template_element(quasis, false);
    for (;;) {
        push(types, parse_ts_type());
        if (has_fatal() || !template_continues(quasis, false)) break;
    }
    // Keeps the rule that there is one more text piece than there are types. If an error ends the
    // loop after one piece and one type, one empty tail piece is added to make two.
    while (quasis.size() < types.size() + 1) {
        TemplateElement empty;
        empty.span = {0, 0};
        empty.tail = true;
        empty.has_cooked = true;
        quasis.push_back(empty);
    }
    TSTemplateLiteralType* t = make<TSTemplateLiteralType>();
    t->quasis = list(quasis);
    t->types = list(types);
    t->span = span_from(start);
    return {TSTypeTag::TSTemplateLiteralType, t};
}

// --- mapped types, tuples and type members ---------------------------------------

bool Parser::mapped_type_follows() {
    Checkpoint cp = checkpoint();
    bump();  // `{`
    bool answer = false;
    if (at(Kind::Plus) || at(Kind::Minus)) {
        bump();
        // A sign before `readonly` occurs in mapped types but not in member lists, so the bracket
        // need not be checked.
        answer = at(Kind::Readonly);
    } else {
        eat(Kind::Readonly);
        // A word at this point is a member name, as in `{ a: T }`, which settles the answer
        // without further steps.
        if (!is_word(cur_kind())) {
            if (at(Kind::LBrack)) bump();
            bump();
            answer = at(Kind::In);
        }
    }
    rewind(std::move(cp));
    return answer;
}

TSType Parser::parse_mapped_type() {
    const uint32_t start = token_.start;
    expect(Kind::LCurly);
    TSMappedType* m = make<TSMappedType>();
    // The modifier has four states: none, plain `readonly`, `+readonly` and `-readonly`. The sign
    // is recorded before it is consumed, and after a sign the keyword is required. `optional`
    // below works the same way with `?`.
    m->readonly = TSMappedTypeModifier::Absent;
    if (at(Kind::Plus) || at(Kind::Minus)) {
        m->readonly = at(Kind::Plus) ? TSMappedTypeModifier::Plus : TSMappedTypeModifier::Minus;
        bump();
        expect(Kind::Readonly);
    } else if (eat(Kind::Readonly)) {
        m->readonly = TSMappedTypeModifier::True;
    }
    expect(Kind::LBrack);
    TSTypeParameter* p = make<TSTypeParameter>();
    if (is_word(cur_kind())) {
        p->name.span = cur_span();
        p->name.name = lexer_.name_text(token_);
        bump();
    } else {
        unexpected();
        p->name.span = {0, 0};
    }
    expect(Kind::In);
    p->constraint = parse_ts_type();
    p->default_ = {TSTypeTag::Absent, nullptr};
    // The parameter's span runs from its name to the end of the type after `in`, which is stored
    // as the constraint.
    p->span = span_from(p->name.span.start);
    m->type_parameter = p;
    m->name_type = {TSTypeTag::Absent, nullptr};
    // The `as` clause stands inside the brackets, so it must be read before the `]` is expected.
    // Without one, `name_type` keeps the `Absent` tag.
    if (eat(Kind::As)) m->name_type = parse_ts_type();
    expect(Kind::RBrack);
    m->optional = TSMappedTypeModifier::Absent;
    if (at(Kind::Plus) || at(Kind::Minus)) {
        m->optional = at(Kind::Plus) ? TSMappedTypeModifier::Plus : TSMappedTypeModifier::Minus;
        bump();
        expect(Kind::Question);
    } else if (eat(Kind::Question)) {
        m->optional = TSMappedTypeModifier::True;
    }
    m->type_annotation = {TSTypeTag::Absent, nullptr};
    // The value type may be missing, and the `Absent` tag set above records that.
    if (eat(Kind::Colon)) m->type_annotation = parse_ts_type();
    eat(Kind::Semicolon);
    expect(Kind::RCurly);
    m->span = span_from(start);
    return {TSTypeTag::TSMappedType, m};
}

TSType Parser::parse_tuple_type() {
    const uint32_t start = token_.start;
    const Span open = cur_span();
    expect(Kind::LBrack);
    std::vector<TSTupleElement> elements;
    // Both remember the first element of their kind, so later reports can point back to it:
    // `array_rest` the first rest element over an array type, `optional_seen` the first optional
    // one.
    std::optional<Span> array_rest, optional_seen;
    while (!at(Kind::RBrack) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        const TSTupleElement e = parse_tuple_element();
        // After a fatal error the element may be incomplete, so it is dropped before its span and
        // tag are used.
        if (has_fatal()) break;
        const Span es = span_of_node(e.node);
        bool is_rest = false, is_optional = false, array_like = false;
        if (e.tag == TSTupleElementTag::TSRestType) {
            is_rest = true;
            const TSType inner = e.as<TSRestType>()->type_annotation;
            array_like = rest_is_array_type(inner);
        } else if (e.tag == TSTupleElementTag::TSOptionalType) {
            is_optional = true;
        } else if (e.tag == TSTupleElementTag::TSNamedTupleMember) {
            is_optional = e.as<TSNamedTupleMember>()->optional;
        }
        // Two array rests are an error, as in `[...A[], ...B[]]`. A rest over another type, as in
        // `[...T, ...U]`, is not counted, so any number of those may appear.
        if (is_rest && array_like) {
            if (array_rest)
                report<&diagnostics::rest_after_rest_element>(*array_rest, es);
            else
                array_rest = es;
        } else if (is_optional) {
            if (array_rest) report<&diagnostics::optional_after_rest_element>(es, *array_rest);
            if (!optional_seen) optional_seen = es;
        } else if (!is_rest && optional_seen) {
            report<&diagnostics::required_after_optional_element>(es, *optional_seen);
        }
        push(elements, e);
        if (at(Kind::RBrack)) break;
        if (!at(Kind::Comma)) {
            report_fatal<&diagnostics::expected_one_of_two>(",", "]", to_str(cur_kind()),
                                                            cur_span(), open);
            break;
        }
        bump();
    }
    expect(Kind::RBrack);
    TSTupleType* t = make<TSTupleType>();
    t->element_types = list(elements);
    t->span = span_from(start);
    return {TSTypeTag::TSTupleType, t};
}

// A rest element's type is an array type: `T[]` or `Array<T>` (labelled
// members take no part in the order checks).
bool Parser::rest_is_array_type(TSType t) {
    // The test goes by form alone. `Array` is matched by its text, without looking up what the
    // name refers to, and `ns.Array` is a qualified name and does not match.
    if (t.tag == TSTypeTag::TSArrayType) return true;
    if (t.tag == TSTypeTag::TSTypeReference) {
        const TSTypeName n = t.as<TSTypeReference>()->type_name;
        return n.tag == TSTypeNameTag::IdentifierReference &&
               n.as<IdentifierReference>()->name.view() == "Array";
    }
    return false;
}

TSTupleElement Parser::parse_tuple_element() {
    const uint32_t start = token_.start;
    const Span dots = cur_span();
    const bool rest = eat(Kind::Dot3);
    // The dots are consumed before this test, so a label is found in both `a: T` and `...a: T`.
    if (is_word(cur_kind()) && named_tuple_member_follows()) {
        TSNamedTupleMember* m = make<TSNamedTupleMember>();
        m->label.span = cur_span();
        m->label.name = lexer_.name_text(token_);
        prev_end_ = token_.end;
        token_ = lexer_.next_token();
        const Span question = cur_span();
        m->optional = eat(Kind::Question);
        expect(Kind::Colon);
        const Span inner_dots = cur_span();
        const bool inner_rest = eat(Kind::Dot3);
        // The dots belong before the label. `a: ...T` is reported, yet its type is read and the
        // element is not turned into a rest.
        if (inner_rest) report<&diagnostics::labeled_tuple_rest_position>(inner_dots);
        TSType type = parse_ts_type();
        // The question mark belongs after the label: `a?: T` sets `optional`, while `a: T?` is
        // reported at the type. The check goes by the tag, so the prefix form `a: ?T` is reported
        // as well.
        if (type.tag == TSTypeTag::JSDocNullableType)
            report<&diagnostics::labeled_tuple_optional_position>(span_of_node(type.node));
        if (rest && m->optional)
            report<&diagnostics::tuple_member_optional_and_rest>(Span{dots.start, question.end});
        // Tuple elements reuse the type tags by number, so every type must have the same value in
        // `TSTupleElementTag` and `TSTypeTag`. The unlabelled return at the end relies on this
        // too.
        m->element_type = {static_cast<TSTupleElementTag>(type.raw()), type.node};
        // For `...a: T` the member starts at the label, and the rest node around it starts at the
        // dots.
        m->span = span_from(rest ? m->label.span.start : start);
        if (!rest) return {TSTupleElementTag::TSNamedTupleMember, m};
        TSRestType* r = make<TSRestType>();
        r->type_annotation = {TSTypeTag::TSNamedTupleMember, m};
        r->span = span_from(start);
        return {TSTupleElementTag::TSRestType, r};
    }
    TSType type = parse_ts_type();
    if (rest) {
        TSRestType* r = make<TSRestType>();
        r->type_annotation = type;
        r->span = span_from(start);
        return {TSTupleElementTag::TSRestType, r};
    }
    // A postfix `?` directly in a tuple means an optional element, so the nullable node is
    // replaced by an optional one around its inner type, with the same span. A prefix `?T` stays a
    // nullable type.
    if (type.tag == TSTypeTag::JSDocNullableType && type.as<JSDocNullableType>()->postfix) {
        TSOptionalType* o = make<TSOptionalType>();
        o->type_annotation = type.as<JSDocNullableType>()->type_annotation;
        o->span = span_of_node(type.node);
        return {TSTupleElementTag::TSOptionalType, o};
    }
    return {static_cast<TSTupleElementTag>(type.raw()), type.node};
}

// A word is a label when `:` or `?:` follows it. `[a?: T]` passes, while in `[A?, B]` a comma
// follows the `?`, so `A` is read as a type.
[[gnu::noinline]] bool Parser::named_tuple_member_follows() {
    Checkpoint cp = checkpoint();
    bump();
    eat(Kind::Question);
    const bool answer = at(Kind::Colon);
    rewind(std::move(cp));
    return answer;
}

// Reads the braces and members of both type literals and interface bodies. After each member one
// `;` or one `,` is consumed if present.
List<TSSignature> Parser::parse_type_members() {
    const Span open = cur_span();
    expect(Kind::LCurly);
    std::vector<TSSignature> members;
    while (!at(Kind::RCurly) && !has_fatal()) {
        // The loop condition does not cover the end of input, so an unclosed body is caught here,
        // with the opening brace named in the error.
        if (at(Kind::Eof) || at(Kind::Undetermined)) {
            report_fatal<&diagnostics::expected_but_found>("}", to_str(cur_kind()), cur_span(),
                                                           open);
            break;
        }
        push(members, parse_type_member());
        if (!eat(Kind::Semicolon)) eat(Kind::Comma);
    }
    expect(Kind::RCurly);
    return list(members);
}

// The order of tests matters: call and construct signatures are recognised before modifiers are
// read, index signatures after them, then accessors. What is left is a key followed by a method or
// a property.
TSSignature Parser::parse_type_member() {
    if (!enter_nesting()) return {TSSignatureTag::TSPropertySignature, make<TSPropertySignature>()};
    const uint32_t start = token_.start;
    if (at(Kind::LParen) || at(Kind::LAngle)) {
        TSCallSignatureDeclaration* c = make<TSCallSignatureDeclaration>();
        c->type_parameters = parse_type_parameters(nullptr);
        c->params = parse_formal_parameters(FunctionSyntaxKind::Declaration,
                                            FormalParameterKind::Signature, &c->this_param);
        c->return_type = parse_return_type();
        c->span = span_from(start);
        return {TSSignatureTag::TSCallSignatureDeclaration, c};
    }
    if (at(Kind::New)) {
        const Kind next = peek_token().kind;
        // `new` opens a construct signature only before `(` or `<`. In `{ new: T }` it is a
        // property name and falls through to the end.
        if (next == Kind::LParen || next == Kind::LAngle) {
            bump();
            TSConstructSignatureDeclaration* c = make<TSConstructSignatureDeclaration>();
            c->type_parameters = parse_type_parameters(nullptr);
            LoosePtr<TSThisParameter> this_param;
            c->params = parse_formal_parameters(FunctionSyntaxKind::Declaration,
                                                FormalParameterKind::Signature, &this_param);
            if (this_param) report<&diagnostics::constructor_this_parameter>(this_param->span);
            c->return_type = parse_return_type();
            c->span = span_from(start);
            return {TSSignatureTag::TSConstructSignatureDeclaration, c};
        }
    }
    const Modifiers modifiers = parse_modifiers(true, false);
    if (at(Kind::LBrack) && index_signature_follows()) {
        check_index_signature_modifiers(modifiers, modifier_mask(ModifierKind::Readonly));
        return {TSSignatureTag::TSIndexSignature, parse_index_signature(start, modifiers)};
    }
    // `readonly` is the one modifier that a type member may have, so it is left out of this loop.
    // An index signature has returned by now, after its own check.
    for (const Modifier& m : modifiers.in_source_order(
             static_cast<ModifierMask>(kAllModifiers & ~modifier_mask(ModifierKind::Readonly))))
        report<&diagnostics::modifier_on_type_member>(m);
    // `get` and `set` are also valid member names. `at_accessor_key` tells `get x(): T` from a
    // member that is itself called `get`.
    if ((at(Kind::Get) || at(Kind::Set)) && at_accessor_key()) {
        const bool getter = at(Kind::Get);
        bump();
        TSMethodSignature* m = make<TSMethodSignature>();
        m->kind = getter ? TSMethodSignatureKind::Get : TSMethodSignatureKind::Set;
        // Must be read before `parse_property_name` consumes the bracket.
        m->computed = at(Kind::LBrack);
        m->key = parse_property_name();
        m->type_parameters = parse_type_parameters(nullptr);
        m->params = parse_formal_parameters(FunctionSyntaxKind::Declaration,
                                            FormalParameterKind::Signature, &m->this_param);
        m->return_type = parse_return_type();
        m->span = span_from(start);
        if (m->this_param) report<&diagnostics::accessor_this_parameter>(m->this_param->span);
        if (getter) {
            check_accessor_parameters(*m->params, true);
        } else {
            if (m->return_type) report<&diagnostics::setter_return_type>(m->return_type->span);
            // A setter needs exactly one parameter, neither rest nor optional. The chain gives at
            // most one report on the parameters: `set x()` and `set x(a, b)` both reach the count
            // check, whose flag is false for none and true for too many.
            if (m->params->rest)
                report<&diagnostics::setter_rest_parameter>(m->params->rest->span);
            else if (m->params->items.size() == 1 && m->params->items[0].optional)
                report<&diagnostics::setter_optional_parameter>(m->params->items[0].span);
            else if (m->params->items.size() != 1)
                report<&diagnostics::setter_parameter_count>(m->params->span,
                                                             m->params->items.size() > 1);
        }
        return {TSSignatureTag::TSMethodSignature, m};
    }
    const bool computed = at(Kind::LBrack);
    PropertyName key = parse_property_name();
    const bool optional = eat(Kind::Question);
    if (at(Kind::LParen) || at(Kind::LAngle)) {
        // `readonly` got through the loop above because the member might have been a property. Now
        // that a parameter list follows, it is reported.
        for (const Modifier& m : modifiers.in_source_order(modifier_mask(ModifierKind::Readonly)))
            report<&diagnostics::modifier_only_on_property>(m, true, 0);
        TSMethodSignature* m = make<TSMethodSignature>();
        m->key = key;
        m->computed = computed;
        m->optional = optional;
        m->type_parameters = parse_type_parameters(nullptr);
        m->params = parse_formal_parameters(FunctionSyntaxKind::Declaration,
                                            FormalParameterKind::Signature, &m->this_param);
        m->return_type = parse_return_type();
        m->span = span_from(start);
        return {TSSignatureTag::TSMethodSignature, m};
    }
    TSPropertySignature* p = make<TSPropertySignature>();
    p->key = key;
    p->computed = computed;
    p->optional = optional;
    p->readonly = modifiers.has(ModifierKind::Readonly);
    p->type_annotation = parse_type_annotation();
    p->span = span_from(start);
    return {TSSignatureTag::TSPropertySignature, p};
}

// Tells `[key: string]: T` from a computed key such as `[Symbol.iterator]: T`. After `key` comes a
// colon and the answer is true; after `Symbol` comes a dot and the answer is false.
[[gnu::noinline]] bool Parser::index_signature_follows() {
    Checkpoint cp = checkpoint();
    bump();  // `[`
    bool answer = false;
    // These tokens make the answer true at once, so it is `parse_index_signature` that reports
    // them as unexpected.
    if (at(Kind::Dot3) || at(Kind::LBrack)) {
        answer = true;
    } else if (modifier_kind(cur_kind()) != ModifierKind::None &&
               peek_token().kind != Kind::Colon && peek_token().kind != Kind::Comma &&
               peek_token().kind != Kind::Question) {
        // A modifier word followed by another word, as in `[readonly k: string]`, counts as an
        // index signature. A modifier word directly before `:`, `,` or `?` is itself the parameter
        // name, and the next branch handles it.
        bump();
        answer = is_word(cur_kind());
    } else if (is_word(cur_kind())) {
        bump();
        if (at(Kind::Colon) || at(Kind::Comma)) {
            answer = true;
        } else if (at(Kind::Question)) {
            bump();
            // A `?` after the name could also be a conditional expression in a computed key, so
            // one more token is needed: `[k?: string]` and `[k?]` pass, `[a ? b : c]` does not.
            answer = at(Kind::Colon) || at(Kind::Comma) || at(Kind::RBrack);
        }
    }
    rewind(std::move(cp));
    return answer;
}

TSIndexSignature* Parser::parse_index_signature(uint32_t start, const Modifiers& modifiers) {
    const Span open = cur_span();
    expect(Kind::LBrack);
    std::vector<TSIndexSignatureName> parameters;
    // Several parameters are accepted by the loop and counted afterwards, so `[a: string, b:
    // string]` gets one clear report instead of a syntax error at the comma.
    while (!at(Kind::RBrack) && !has_fatal()) {
        TSIndexSignatureName n;
        const uint32_t pstart = token_.start;
        if (is_word(cur_kind())) {
            n.name = lexer_.name_text(token_);
            bump();
        } else {
            unexpected();
            break;
        }
        if (at(Kind::Question)) {
            report<&diagnostics::index_signature_optional_parameter>(cur_span());
            bump();
        }
        n.type_annotation = parse_type_annotation();
        // The type of the key is required, while `parse_type_annotation` treats a missing one as
        // normal and returns null, so the check is made here.
        if (!n.type_annotation && !has_fatal()) unexpected();
        n.span = span_from(pstart);
        push(parameters, n);
        if (at(Kind::RBrack) || has_fatal()) break;
        if (!at(Kind::Comma)) {
            report_fatal<&diagnostics::expected_one_of_two>(",", "]", to_str(cur_kind()),
                                                            cur_span(), open);
            break;
        }
        const Span comma = cur_span();
        bump();
        // A comma directly before `]` is reported at the comma, which has already been consumed,
        // hence the span saved above.
        if (at(Kind::RBrack))
            report<&diagnostics::trailing_comma_not_allowed>("Index signature declarations", comma);
    }
    expect(Kind::RBrack);
    TSIndexSignature* s = make<TSIndexSignature>();
    if (parameters.size() != 1 && !has_fatal())
        report<&diagnostics::index_signature_parameter_count>(span_from(start));
    s->parameters = list(parameters);
    s->type_annotation = parse_type_annotation();
    // A missing value type is fatal, unlike a wrong number of parameters, which is reported before
    // parsing goes on to the value type.
    if (!s->type_annotation && !has_fatal())
        report_fatal<&diagnostics::index_signature_without_type>(span_from(start));
    s->readonly = modifiers.has(ModifierKind::Readonly);
    s->static_ = modifiers.has(ModifierKind::Static);
    s->span = span_from(start);
    return s;
}

// --- type parameters ---------------------------------------------------------------

TSTypeParameterDeclaration* Parser::parse_type_parameters(bool* trailing_comma) {
    if (!is_ts() || !at(Kind::LAngle)) return nullptr;
    const Span open = cur_span();
    bump();
    std::vector<TSTypeParameter> params;
    while (!at(Kind::RAngle) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        push(params, parse_type_parameter());
        if (at(Kind::RAngle) || has_fatal()) break;
        if (!at(Kind::Comma)) {
            report_fatal<&diagnostics::expected_one_of_two>(",", ">", to_str(cur_kind()),
                                                            cur_span(), open);
            break;
        }
        bump();
        if (at(Kind::RAngle) && trailing_comma) *trailing_comma = true;
    }
    expect(Kind::RAngle);
    TSTypeParameterDeclaration* d = make<TSTypeParameterDeclaration>();
    d->span = span_from(open.start);
    d->params = list(params);
    // An empty `<>` is reported, but the node is still returned with an empty list.
    if (params.empty()) report<&diagnostics::empty_type_parameter_list>(d->span);
    return d;
}

TSTypeParameter Parser::parse_type_parameter() {
    const uint32_t start = token_.start;
    const Modifiers modifiers = parse_modifiers(true, false);
    // `const`, `in` and `out` are the modifiers a type parameter may carry; each other one is
    // reported in source order and then ignored.
    for (const Modifier& m : modifiers.in_source_order(static_cast<ModifierMask>(
             kAllModifiers &
             ~modifier_mask(ModifierKind::Const, ModifierKind::In, ModifierKind::Out))))
        report<&diagnostics::modifier_on_type_parameter>(m);
    TSTypeParameter p;
    p.in = modifiers.has(ModifierKind::In);
    p.out = modifiers.has(ModifierKind::Out);
    p.const_ = modifiers.has(ModifierKind::Const);
    p.name = parse_binding_identifier();
    p.constraint = {TSTypeTag::Absent, nullptr};
    p.default_ = {TSTypeTag::Absent, nullptr};
    // The constraint comes before the default, as in `<T extends A = B>`. In the opposite order
    // the `extends` would be left for the list parser, which expects a comma or `>`.
    if (eat(Kind::Extends)) p.constraint = parse_ts_type();
    if (eat(Kind::Eq)) p.default_ = parse_ts_type();
    p.span = span_from(start);
    return p;
}

}  // namespace korva::js_parser
