// The checks that only TypeScript syntax can trip: misplaced modifiers and
// type operators, reserved type names, namespaces, enums, overloads, abstract
// members and export assignments.
#include <algorithm>

#include "korva/js_semantic/walker.h"

namespace korva::js_semantic {

using namespace js_ast;

namespace {

// Works because a node begins with its span, so the address of the node is also the address of the
// Span. The pointer must not be null and must point to a node of the tree.
Span span_of(const void* node) {
    return *static_cast<const Span*>(node);
}

// The match is exact and case-sensitive: `any` is reserved, `Any` is not.
bool reserved_type_name(std::string_view name) {
    static constexpr std::string_view kNames[] = {"any",     "void",    "never",    "number",
                                                  "bigint",  "string",  "symbol",   "object",
                                                  "unknown", "boolean", "undefined"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

// Whether a statement exports anything besides `export =`.
bool exports_something(const Statement& s) {
    switch (s.tag) {
        case StatementTag::ExportAllDeclaration:
        case StatementTag::ExportDefaultDeclaration:
            return true;
        case StatementTag::ExportNamedDeclaration: {
            const ExportNamedDeclaration* e = s.as<ExportNamedDeclaration>();
            // `export {}` has neither a declaration nor specifiers, so it counts as exporting
            // nothing and may stand beside `export =`.
            return e->declaration.tag != DeclarationTag::Absent || !e->specifiers.empty();
        }
        default:
            return false;
    }
}

// The initializer after which a member without one cannot be numbered on.
bool numbers_on(Expression e) {
    // Parentheses are peeled first, so `A = (1)` is judged like `A = 1` and gives true, while `A =
    // "x"` gives false. The test looks at syntax alone: an identifier is accepted without asking
    // what it is bound to.
    while (e.tag == ExpressionTag::ParenthesizedExpression)
        e = e.as<ParenthesizedExpression>()->expression;
    switch (e.tag) {
        case ExpressionTag::NumericLiteral:
        case ExpressionTag::IdentifierReference:
        case ExpressionTag::BinaryExpression:
        case ExpressionTag::UnaryExpression:
        case ExpressionTag::ComputedMemberExpression:
        case ExpressionTag::StaticMemberExpression:
        case ExpressionTag::PrivateFieldExpression:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A signature's key (`[k](k: K): void`) is read outside its parameters.
template <class S>
void Walker::signature_scope(AstKind kind, S& n) {
    // The node is entered before its scope so that enter_scope records this signature as the
    // scope's owner. The `requires` tests let one template serve signatures with and without a key
    // or a `this` parameter.
    enter(kind, &n, &n.node_id);
    if constexpr (requires { n.key; }) {
        if (!interrupted_) visit(n.key);
    }
    // References made from here to leave_scope are tried against this scope first, so in `<T>(x:
    // T) => T` both uses of T are looked up among the signature's own names before any outer ones.
    enter_scope(0, &n.scope_id);
    if (!interrupted_) {
        visit(n.type_parameters);
        if constexpr (requires { n.this_param; }) visit(n.this_param);
        visit(n.params);
        visit(n.return_type);
    }
    // Scope and node are closed even after an interruption. Skipping either would leave
    // current_scope_ or current_node_ pointing into this signature while the callers unwind.
    leave_scope();
    leave();
}

void Walker::visit_TSFunctionType(TSFunctionType& n) {
    signature_scope(AstKind::TSFunctionType, n);
}
void Walker::visit_TSConstructorType(TSConstructorType& n) {
    signature_scope(AstKind::TSConstructorType, n);
}
void Walker::visit_TSCallSignatureDeclaration(TSCallSignatureDeclaration& n) {
    signature_scope(AstKind::TSCallSignatureDeclaration, n);
}
void Walker::visit_TSConstructSignatureDeclaration(TSConstructSignatureDeclaration& n) {
    signature_scope(AstKind::TSConstructSignatureDeclaration, n);
}
void Walker::visit_TSMethodSignature(TSMethodSignature& n) {
    signature_scope(AstKind::TSMethodSignature, n);
}

void Walker::visit_TSMappedType(TSMappedType& n) {
    enter(AstKind::TSMappedType, &n, &n.node_id);
    // A mapped type gets a scope of its own, so references inside it are tried here before the
    // enclosing scopes.
    enter_scope(0, &n.scope_id);
    if (!interrupted_) walk_TSMappedType(n);
    leave_scope();
    leave();
}

// The body of `namespace A.B {}` is the scope of B's declaration, inside A's.
void Walker::visit_TSModuleDeclaration(TSModuleDeclaration& n) {
    enter(AstKind::TSModuleDeclaration, &n, &n.node_id);
    if (!interrupted_) visit(n.id);
    // A declaration without a body, such as `declare module "m";`, opens no scope and leaves
    // n.scope_id unwritten.
    if (n.body.tag != TSModuleDeclarationBodyTag::Absent) {
        uint16_t flags = scope_flags::TsModuleBlock;
        // The tag has to be tested before the cast: for `namespace A.B {}` the body of A is
        // another TSModuleDeclaration, which visit(n.body) brings back to this method, and not a
        // block with directives.
        if (n.body.tag == TSModuleDeclarationBodyTag::TSModuleBlock &&
            has_use_strict_in_directives(n.body.as<TSModuleBlock>()->directives))
            flags |= scope_flags::StrictMode;
        enter_scope(flags, &n.scope_id);
        if (!interrupted_) visit(n.body);
        leave_scope();
    }
    // Runs after the scope is closed but while the node is still current, since its checks climb
    // from current_node_. It also makes the closing call to leave().
    leave_TSModuleDeclaration(n);
}

void Walker::visit_TSGlobalDeclaration(TSGlobalDeclaration& n) {
    enter(AstKind::TSGlobalDeclaration, &n, &n.node_id);
    uint16_t flags = scope_flags::TsModuleBlock;
    // The body is held by value and is a block, so its directives can be read without the tag test
    // that visit_TSModuleDeclaration needs.
    if (has_use_strict_in_directives(n.body.directives)) flags |= scope_flags::StrictMode;
    enter_scope(flags, &n.scope_id);
    if (!interrupted_) visit(n.body);
    leave_scope();
    leave_TSGlobalDeclaration(n);
}

// `kind` is the word that the message uses for the declaration. Callers must have tested
// checking() themselves, as nothing here does.
void Walker::check_type_name(std::string_view kind, const BindingIdentifier& id) {
    if (reserved_type_name(id.name.view()))
        error(diagnostics::reserved_type_name(kind, id.name.view(), id.span));
}

bool Walker::inside_module_block() const {
    // The climb begins at the parent, so a `global` block or namespace being checked does not
    // count its own body. Node 0 ends the loop without being looked at.
    for (NodeId n = nodes.parents[current_node_]; n != 0; n = nodes.parents[n])
        if (nodes.records[n].kind == AstKind::TSModuleBlock) return true;
    return false;
}

void Walker::leave_TSTypeParameter(TSTypeParameter& n) {
    if (checking()) {
        if (n.in || n.out) {
            // The two levels above a type parameter are its list and the list's owner. For
            // `interface I<in T>` they are a TSTypeParameterDeclaration and a
            // TSInterfaceDeclaration, which is allowed; for `function f<in T>()` the owner is a
            // Function, which is an error.
            const NodeId list = nodes.parents[current_node_];
            const AstKind owner = nodes.records[nodes.parents[list]].kind;
            const bool allowed =
                nodes.records[list].kind == AstKind::TSTypeParameterDeclaration &&
                (owner == AstKind::Class || owner == AstKind::TSInterfaceDeclaration ||
                 owner == AstKind::TSTypeAliasDeclaration);
            if (!allowed) {
                // The modifiers are reported separately, so a misplaced `in out T` gives two
                // errors on the same span.
                if (n.in) error(diagnostics::type_parameter_modifier_position("in", n.span));
                if (n.out) error(diagnostics::type_parameter_modifier_position("out", n.span));
            }
        }
        check_type_name("Type parameter", n.name);
    }
    leave();
}

void Walker::leave_TSTypeAliasDeclaration(TSTypeAliasDeclaration& n) {
    if (checking()) check_type_name("Type alias", n.id);
    leave();
}

void Walker::leave_TSInterfaceDeclaration(TSInterfaceDeclaration& n) {
    if (checking()) check_type_name("Interface", n.id);
    leave();
}

void Walker::leave_TSEnumDeclaration(TSEnumDeclaration& n) {
    if (checking()) {
        check_type_name("Enum", n.id);
        // Set once an initializer is met that counting cannot go on from. In `enum E { A = "x", B
        // }` the string sets it and B is reported; in `enum E { A = 1, B }` it stays false and B
        // passes.
        bool needs_initializer = false;
        for (const TSEnumMember& m : n.body.members) {
            if (m.initializer.tag != ExpressionTag::Absent) {
                if (!numbers_on(m.initializer)) needs_initializer = true;
            } else if (needs_initializer) {
                error(diagnostics::enum_member_without_initializer(m.span));
            }
        }
    }
    leave();
}

void Walker::leave_TSInferType(TSInferType& n) {
    if (checking()) {
        bool inside = false;
        // Being below a conditional type is not enough, as `infer` belongs in its `extends` part.
        // Parent links do not tell which child was taken, so spans are compared. In `T extends
        // infer U ? U : never` both spans are 10 to 17, which passes; in `T extends X ? infer U :
        // never` the `extends` part is 10 to 11 and the infer 14 to 21. The climb then goes on,
        // because an outer conditional may still enclose it.
        for (NodeId a = nodes.parents[current_node_]; a != 0 && !inside; a = nodes.parents[a]) {
            if (nodes.records[a].kind != AstKind::TSConditionalType) continue;
            const TSConditionalType* c = static_cast<const TSConditionalType*>(nodes.node(a));
            if (c->extends_type.tag == TSTypeTag::Absent) continue;
            const Span e = span_of(c->extends_type.node);
            inside = e.start <= n.span.start && n.span.end <= e.end;
        }
        if (!inside) error(diagnostics::infer_outside_conditional(n.span));
    }
    leave();
}

void Walker::leave_TSTypeAnnotation(TSTypeAnnotation& n) {
    if (checking()) {
        // Just the outermost type of the annotation is looked at here; operators nested deeper in
        // it are not seen by this check.
        const TSType t = n.type_annotation;
        if (t.tag == TSTypeTag::JSDocNullableType || t.tag == TSTypeTag::JSDocNonNullableType) {
            const bool nullable = t.tag == TSTypeTag::JSDocNullableType;
            const TSType inner = nullable ? t.as<JSDocNullableType>()->type_annotation
                                          : t.as<JSDocNonNullableType>()->type_annotation;
            const bool postfix = nullable ? t.as<JSDocNullableType>()->postfix
                                          : t.as<JSDocNonNullableType>()->postfix;
            const Span is = span_of(inner.node);
            // The suggestion is cut from the source text, so it keeps the spelling of the inner
            // type: `?string` suggests `string | null | undefined`, and `string!` suggests
            // `string`.
            std::string suggestion(source_.substr(is.start, is.size()));
            if (nullable) suggestion += " | null | undefined";
            error(diagnostics::misplaced_type_operator(nullable ? '?' : '!', !postfix,
                                                       span_of(t.node), suggestion));
        }
    }
    leave();
}

void Walker::check_namespace_position(Span span) {
    // The loop has no end condition of its own and relies on reaching Program or some kind that
    // the switch does not skip. For `export namespace N {}` the export node is passed over and
    // Program accepts it; inside `{ }` the block statement falls to the default and is reported
    // once.
    for (NodeId a = nodes.parents[current_node_];; a = nodes.parents[a]) {
        switch (nodes.records[a].kind) {
            case AstKind::ImportDeclaration:
            case AstKind::ExportNamedDeclaration:
            case AstKind::ExportDefaultDeclaration:
            case AstKind::ExportAllDeclaration:
            case AstKind::TSExportAssignment:
            case AstKind::TSNamespaceExportDeclaration:
                continue;
            case AstKind::Program:
            case AstKind::TSModuleDeclaration:
            case AstKind::TSGlobalDeclaration:
            case AstKind::TSModuleBlock:
                return;
            default:
                error(diagnostics::namespace_not_top_level(span));
                return;
        }
    }
}

void Walker::leave_TSModuleDeclaration(TSModuleDeclaration& n) {
    if (checking()) check_namespace_position(n.span);
    leave();
}

void Walker::leave_TSGlobalDeclaration(TSGlobalDeclaration& n) {
    if (checking()) {
        check_namespace_position(n.span);
        // Three things excuse a missing `declare`: the keyword itself, a declaration file, and an
        // enclosing module block.
        if (!n.declare && source_type.language != js_parser::Language::TypeScriptDeclarations &&
            !inside_module_block()) {
            // The `global` keyword is the last word before the block.
            const size_t at = source_.rfind("global", n.body.span.start);
            const uint32_t start =
                at == std::string_view::npos ? n.span.start : static_cast<uint32_t>(at);
            error(diagnostics::global_augmentation_without_declare({start, start + 6}));
        }
    }
    leave();
}

void Walker::leave_TSImportEqualsDeclaration(TSImportEqualsDeclaration& n) {
    // `import type A = B.C` is reported, while `import type A = require("a")` refers to an
    // external module and passes.
    if (checking() && n.import_kind == ImportOrExportKind::Type &&
        n.module_reference.tag != TSModuleReferenceTag::ExternalModuleReference)
        error(diagnostics::import_alias_type_only(n.span));
    leave();
}

void Walker::leave_JSXExpressionContainer(JSXExpressionContainer& n) {
    // Just a bare sequence such as `{a, b}` matches. In `{(a, b)}` the outer tag is that of the
    // parentheses, so nothing is reported.
    if (checking() && n.expression.tag == static_cast<uint8_t>(ExpressionTag::SequenceExpression))
        error(diagnostics::jsx_comma_expression(span_of(n.expression.node)));
    leave();
}

void Walker::leave_TSModuleBlock(TSModuleBlock& n) {
    // A block is judged by its own statements alone. The program's top level has no such block and
    // is handled in final_checks.
    if (checking()) check_export_assignments(n.body);
    leave();
}

void Walker::check_export_assignments(List<Statement>& body) {
    bool other = false;
    // A first pass over the whole body is needed because the other export may come after the
    // `export =`. The second pass then reports each `export =` directly in this body.
    for (const Statement s : body) other = other || exports_something(s);
    if (!other) return;
    for (const Statement s : body)
        if (s.tag == StatementTag::TSExportAssignment)
            error(diagnostics::export_assignment_with_other_exports(
                s.as<TSExportAssignment>()->span));
}

void Walker::check_for_left_annotation(ForStatementLeft left, bool is_for_in) {
    // This return also guards the cast below: with any other tag, left.node points to an
    // assignment target and not to a declaration.
    if (left.tag != static_cast<uint8_t>(ForLeftTag::VariableDeclaration)) return;
    for (const VariableDeclarator& d : static_cast<VariableDeclaration*>(left.node)->declarations)
        if (d.type_annotation)
            error(diagnostics::for_in_of_type_annotation(d.type_annotation->span, is_for_in));
}

// Called once the class's scope is closed but with the class still the current node, so
// inside_module_block climbs from the class's parent. One pass over the elements handles both the
// `abstract` rules and the overload rules.
void Walker::check_typescript_class(Class& c) {
    if (c.has_id && !javascript()) check_type_name("Class", c.id);
    const bool implementations_required =
        !c.declare && source_type.language != js_parser::Language::TypeScriptDeclarations &&
        !inside_module_block();
    const List<js_ast::ClassElement>& elements = c.body->body;
    // True when the element before was a signature matched by its successor, that is, when the
    // current element continues a run of overloads.
    bool continuation = false;
    for (uint32_t i = 0; i < elements.size(); ++i) {
        const js_ast::ClassElement& el = elements[i];
        bool is_abstract = false, is_property = false;
        std::optional<PropertyName> key;
        if (el.tag == ClassElementTag::MethodDefinition) {
            const MethodDefinition* m = el.as<MethodDefinition>();
            key = m->key;
            is_abstract = m->type == MethodDefinitionType::TSAbstractMethodDefinition;
            if (is_abstract && m->kind == MethodDefinitionKind::Constructor)
                error(diagnostics::abstract_modifier_position(span_of(m->key.node)));
            // A constructor without a body is an overload signature, which has nothing to store a
            // parameter property in, so `constructor(private x: number);` is reported once for
            // each such parameter.
            if (m->kind == MethodDefinitionKind::Constructor && m->value && !m->value->body)
                for (const FormalParameter& p : m->value->params->items)
                    if (p.accessibility != TSAccessibility::None || p.readonly || p.override_)
                        error(diagnostics::parameter_property_outside_constructor(p.span));
        } else if (el.tag == ClassElementTag::PropertyDefinition) {
            const PropertyDefinition* p = el.as<PropertyDefinition>();
            key = p->key;
            is_property = true;
            is_abstract = p->type == PropertyDefinitionType::TSAbstractPropertyDefinition;
        } else if (el.tag == ClassElementTag::AccessorProperty) {
            const AccessorProperty* a = el.as<AccessorProperty>();
            key = a->key;
            is_property = true;
            is_abstract = a->type == AccessorPropertyType::TSAbstractAccessorProperty;
        }
        // Elements other than methods, properties and accessors, such as static blocks, have no
        // key here. They break a run of overloads.
        if (!key) {
            continuation = false;
            continue;
        }
        if (is_abstract && !c.abstract_)
            error(diagnostics::abstract_member_in_concrete_class(is_property, span_of(key->node)));
        if (is_abstract && key->tag == static_cast<uint8_t>(PropertyNameTag::PrivateIdentifier) &&
            el.tag != ClassElementTag::AccessorProperty)
            error(diagnostics::abstract_private_name(span_of(key->node)));

        // Overloads: a method without a body must be followed by one of the same name.
        const bool was_continuation = continuation;
        // Cleared before the early exits below, so a property or an implemented method between two
        // signatures also ends the run.
        continuation = false;
        if (el.tag != ClassElementTag::MethodDefinition || !implementations_required) continue;
        const MethodDefinition* m = el.as<MethodDefinition>();
        // These need no implementation: abstract and optional methods may lack a body, and a
        // method that has one ends its run. For `f(): void; f(): void; f() {}` the first two find
        // a successor and the third stops here, so nothing is reported.
        if (!m->value || m->value->body || is_abstract || m->optional) continue;
        const std::optional<std::string> name = static_name(m->key);
        bool followed = false;
        if (i + 1 < elements.size() && elements[i + 1].tag == ClassElementTag::MethodDefinition) {
            const MethodDefinition* next = elements[i + 1].as<MethodDefinition>();
            // Static and instance methods are separate, so `static f(): void; f() {}` reports the
            // static one. Two keys without a static name compare equal, because both optionals are
            // empty.
            followed = static_name(next->key) == name && next->static_ == m->static_;
        }
        if (followed) {
            continuation = true;
            continue;
        }
        // A lone signature whose name is not known statically is let through. One that ends a run
        // is still reported, since its predecessor counted on it.
        if (!name && !was_continuation) continue;
        const Span at = span_of(m->key.node);
        if (m->kind == MethodDefinitionKind::Constructor)
            error(diagnostics::missing_constructor_implementation(at));
        else
            error(diagnostics::missing_function_implementation(at));
    }
}

}  // namespace korva::js_semantic
