// Import and export declarations, their specifiers and attributes, and the
// entries they leave in the module record.
#include "korva/js_parser/js/kinds.h"
#include "korva/js_parser/parser.h"
#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_parser {

using namespace js_ast;

namespace {

// Names that cannot be exported as bindings without `from`.
constexpr bool is_reserved_export_binding(Kind k) {
    // The range depends on the order of the Kind enumeration, so moving a keyword there changes
    // what is refused. It starts at `await`, where is_reserved_word starts at `break`, and the
    // words reserved in strict code are listed one by one.
    return (k >= Kind::Await && k <= Kind::With) || k == Kind::Implements || k == Kind::Interface ||
           k == Kind::Package || k == Kind::Private || k == Kind::Protected || k == Kind::Public ||
           k == Kind::Static || k == Kind::Yield || k == Kind::True || k == Kind::False ||
           k == Kind::Null;
}

// Names that cannot be import bindings.
constexpr bool is_reserved_import_binding(Kind k) {
    // Shares the `await` to `with` range of the export list but leaves out words such as
    // `implements` and `static`. Applied to the local name, not to the name imported.
    return (k >= Kind::Await && k <= Kind::With) || k == Kind::Yield || k == Kind::True ||
           k == Kind::False || k == Kind::Null;
}

// An identifier, `await`, `yield` or a contextual word: a possible binding.
// After `type` in a specifier list: whether the word is a modifier of the
// name that follows (TypeScript).
constexpr bool names_after_type(Kind next) {
    // In `{ type a }` and `{ type "x" as y }` the word is a modifier. In `{ type }`, `{ type, b }`
    // and `{ type as t }` it is the name itself, which is why `as` is excluded.
    return next == Kind::Str || (is_word(next) && next != Kind::As);
}

// Decides whether an import clause opens with a default binding. The range begins at `async` like
// is_contextual but runs to `yield` instead of `static`, and it too depends on the enumeration's
// order.
constexpr bool begins_binding(Kind k) {
    return k == Kind::Ident || k == Kind::Await || (k >= Kind::Async && k <= Kind::Yield);
}

// Relies on the node beginning with its Span. A null pointer is not allowed.
Span span_of(const void* node) {
    return *static_cast<const Span*>(node);
}

// Gives the bare text whichever form the name took: `a` and `"a"` yield the same Atom. An absent
// name yields an empty one.
Atom export_name_text(const ModuleExportName& name) {
    switch (name.tag) {
        case ModuleExportNameTag::IdentifierName:
            return name.identifier_name.name;
        case ModuleExportNameTag::IdentifierReference:
            return name.identifier_reference.name;
        case ModuleExportNameTag::StringLiteral:
            return name.string_literal.value;
        default:
            return Atom();
    }
}

// Counterpart of export_name_text; an absent name gives the empty span at 0.
Span export_name_span(const ModuleExportName& name) {
    switch (name.tag) {
        case ModuleExportNameTag::IdentifierName:
            return name.identifier_name.span;
        case ModuleExportNameTag::IdentifierReference:
            return name.identifier_reference.span;
        case ModuleExportNameTag::StringLiteral:
            return name.string_literal.span;
        default:
            return {0, 0};
    }
}

// How a name is shown in a suggested `export { … } from` statement.
std::string shown_name(const ModuleExportName& name) {
    // String names get their quotes back, so the suggested statement reads as source: the name
    // `a-b` is shown as `"a-b"`.
    if (name.tag == ModuleExportNameTag::StringLiteral)
        return "\"" + std::string(name.string_literal.value.view()) + "\"";
    return std::string(export_name_text(name).view());
}

// Walks a pattern depth first and collects the names it binds in source order: `{ a, b: [c, ...d],
// e = 1 }` gives a, c, d, e. Property keys and default values are not names and are passed over.
// The pointers refer into the AST, so they hold only as long as its nodes do.
void bound_names(BindingPattern pattern, std::vector<const BindingIdentifier*>& out) {
    switch (pattern.tag) {
        case BindingTag::Identifier:
            out.push_back(pattern.as<BindingIdentifier>());
            break;
        case BindingTag::Object: {
            const ObjectPattern* o = pattern.as<ObjectPattern>();
            for (const BindingProperty& p : o->properties) bound_names(p.value, out);
            if (o->rest) bound_names(o->rest->argument, out);
            break;
        }
        case BindingTag::Array: {
            const ArrayPattern* a = pattern.as<ArrayPattern>();
            for (const BindingPattern e : a->elements) bound_names(e, out);
            if (a->rest) bound_names(a->rest->argument, out);
            break;
        }
        case BindingTag::Assignment:
            // A default wraps the target, and the names sit on its left side.
            bound_names(pattern.as<AssignmentPattern>()->left, out);
            break;
        default:
            break;
    }
}

}  // namespace

// --- shared helpers -----------------------------------------------------------------------

ModuleExportName Parser::parse_module_export_name() {
    // Accepts a string or a word of any sort, keywords included, since `default` is legal here.
    // Whether the name may also serve as a binding is left to the callers, who look at the token
    // kind they saved beforehand.
    ModuleExportName name{};
    if (at(Kind::Str)) {
        name.tag = ModuleExportNameTag::StringLiteral;
        name.string_literal = parse_string_literal();
        // Only a surrogate left unpaired in the decoded value is refused; a pair
        // written as two escapes is one well-formed character.
        if (name.string_literal.lone_surrogates)
            error(diagnostics::export_name_lone_surrogate(name.string_literal.span));
        return name;
    }
    name.tag = ModuleExportNameTag::IdentifierName;
    if (is_word(cur_kind())) {
        // Span and text must be taken from token_ before the next token replaces it. Since this
        // path steps forward without bump(), it also has to keep prev_end_ up to date itself.
        name.identifier_name.span = cur_span();
        name.identifier_name.name = lexer_.name_text(token_);
        prev_end_ = token_.end;  // a keyword is a plain name here
        token_ = lexer_.next_token();
        return name;
    }
    // After the report the caller still receives a usable IdentifierName, empty and with an empty
    // span.
    unexpected();
    name.identifier_name.span = {0, 0};
    return name;
}

StringLiteral Parser::parse_module_source() {
    // Anything but a string is reported, and an empty literal is returned so that the statement
    // can still be built.
    if (!at(Kind::Str)) {
        unexpected();
        StringLiteral s;
        s.span = {0, 0};
        return s;
    }
    return parse_string_literal();
}

void Parser::end_module_statement() {
    asi();
}

// After one item of a `{ … }` specifier list: whether another one follows.
bool Parser::next_specifier(Span open) {
    // A true result means the comma has been consumed. For a trailing comma, as in `{ a, }`, it is
    // true as well, and the caller's loop then ends on seeing the `}`.
    if (at(Kind::RCurly) || has_fatal()) return false;
    if (!at(Kind::Comma)) {
        // The opening brace goes into the message too, so an unclosed list can be traced back to
        // where it began.
        set_fatal_error(
            diagnostics::expected_one_of_two(",", "}", to_str(cur_kind()), cur_span(), open));
        return false;
    }
    bump();
    return true;
}

WithClause* Parser::parse_with_clause() {
    // Returns null if no clause follows. `assert` counts only on the same line as the source
    // string, because on a new line it may begin a statement of its own; `with` has no such
    // condition.
    WithClauseKeyword keyword = WithClauseKeyword::With;
    if (at(Kind::With))
        keyword = WithClauseKeyword::With;
    else if (at(Kind::Assert) && !token_.on_new_line)
        keyword = WithClauseKeyword::Assert;
    else
        return nullptr;
    const uint32_t start = token_.start;
    bump();
    const Span open = cur_span();
    expect(Kind::LCurly);
    const uint8_t saved = ctx_;
    // Keys are plain names and values are strings, so no grammar flag applies inside the braces.
    // The saved flags return before the closing brace is checked.
    ctx_ = 0;
    std::vector<ImportAttribute> attributes;
    while (!at(Kind::RCurly) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        ImportAttribute a{};
        const uint32_t attr_start = token_.start;
        // A key is a string or a word, keywords included; the word is stepped over by hand, as in
        // parse_module_export_name.
        if (at(Kind::Str)) {
            a.key.tag = ImportAttributeKeyTag::StringLiteral;
            a.key.string_literal = parse_string_literal();
        } else if (is_word(cur_kind())) {
            a.key.tag = ImportAttributeKeyTag::Identifier;
            a.key.identifier = {};
            a.key.identifier.span = cur_span();
            a.key.identifier.name = lexer_.name_text(token_);
            prev_end_ = token_.end;
            token_ = lexer_.next_token();
        } else {
            unexpected();
            break;
        }
        expect(Kind::Colon);
        if (at(Kind::Str)) {
            a.value = parse_string_literal();
        } else {
            // A value that is not a string is fatal. The attribute is still stored, with an empty
            // span for its value, and the loop then stops through has_fatal() or at the absent
            // comma.
            set_fatal_error(diagnostics::import_attribute_value(cur_span()));
            a.value.span = {0, 0};
        }
        a.span = span_from(attr_start);
        attributes.push_back(a);
        if (!eat(Kind::Comma)) break;
    }
    ctx_ = saved;
    expect_closing(Kind::RCurly, open);

    // Keys are compared by text, so `type` and `"type"` clash. The map holds views, which requires
    // the text behind an Atom to outlive the local `key`.
    std::map<std::string_view, Span> seen;
    for (const ImportAttribute& a : attributes) {
        const bool is_string = a.key.tag == ImportAttributeKeyTag::StringLiteral;
        const Atom key = is_string ? a.key.string_literal.value : a.key.identifier.name;
        const Span key_span = is_string ? a.key.string_literal.span : a.key.identifier.span;
        auto [it, inserted] = seen.try_emplace(key.view(), key_span);
        if (!inserted) {
            error(diagnostics::redeclaration(key.view(), it->second, key_span));
            // Moves the remembered place forward, so a third use is reported against the second:
            // uses at A, B and C give the pairs A with B and B with C.
            it->second = key_span;
        }
    }
    WithClause* w = make<WithClause>();
    w->keyword = keyword;
    w->attributes = list(attributes);
    w->span = span_from(start);
    return w;
}

// --- imports --------------------------------------------------------------------------

void Parser::parse_import_named_specifiers(std::vector<ImportDeclarationSpecifier>& out) {
    // Appends to `out`, which already holds the default specifier in `import a, { b } from "m"`.
    const Span open = cur_span();
    expect(Kind::LCurly);
    const uint8_t saved = ctx_;
    // With the flags cleared, words are read alike in any context; the check on local_kind below
    // decides which of them may be bound.
    ctx_ = 0;
    while (!at(Kind::RCurly) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        const uint32_t start = token_.start;
        ImportSpecifier* s = make<ImportSpecifier>();
        // `type` written with an escape sequence is not taken as the modifier and is read as a
        // name.
        if (is_ts() && at(Kind::Type) && !token_.has_escape &&
            names_after_type(peek_token().kind)) {
            bump();
            s->import_kind = ImportOrExportKind::Type;
        }
        // The local name starts out equal to the imported one and is replaced after `as`: `{ a }`
        // imports and binds a, `{ a as b }` imports a and binds b. The kind is saved first,
        // because parsing the name moves the token on.
        Kind local_kind = cur_kind();
        s->imported = parse_module_export_name();
        Span local_span = export_name_span(s->imported);
        Atom local_name = export_name_text(s->imported);
        bool local_is_string = s->imported.tag == ModuleExportNameTag::StringLiteral;
        if (at(Kind::As)) {
            bump();
            local_kind = cur_kind();
            local_span = cur_span();
            local_is_string = at(Kind::Str);
            // A string after `as` cannot be a binding, but it is consumed so that the list can go
            // on; the check below reports it.
            if (local_is_string) {
                local_name = parse_string_literal().value;
            } else if (is_word(cur_kind())) {
                local_name = lexer_.name_text(token_);
                prev_end_ = token_.end;
                token_ = lexer_.next_token();
            } else {
                unexpected();
            }
        }
        // Only the local name has to be bindable. `{ default as d }` and `{ "a-b" as c }` pass,
        // while `{ default }` and `{ "a-b" }` are errors because the imported name would become
        // the binding.
        if (local_is_string)
            error(diagnostics::identifier_expected(local_span));
        else if (is_reserved_import_binding(local_kind))
            error(diagnostics::reserved_word_as_identifier(to_str(local_kind), local_span));
        s->local.span = local_span;
        s->local.name = local_name;
        s->span = span_from(start);
        out.push_back({ImportSpecifierTag::ImportSpecifier, s});
        if (!next_specifier(open)) break;
    }
    ctx_ = saved;
    expect(Kind::RCurly);
}

ImportDeclarationSpecifier Parser::parse_import_namespace_specifier() {
    // Entered at `*`, so the span covers `* as name` from the star on.
    const uint32_t start = token_.start;
    bump();  // `*`
    expect(Kind::As);
    ImportNamespaceSpecifier* s = make<ImportNamespaceSpecifier>();
    s->local = parse_binding_identifier();
    s->span = span_from(start);
    return {ImportSpecifierTag::ImportNamespaceSpecifier, s};
}

// Entered at `import`, which does not begin `import(` or `import.`.
Statement Parser::parse_import_declaration(uint32_t start) {
    advance(Kind::Import);
    ImportDeclaration* d = make<ImportDeclaration>();
    d->phase = ImportPhase::Absent;
    std::vector<ImportDeclarationSpecifier> specifiers;
    bool has_specifiers = true;

    // Phase words in front of the bindings.
    if (at(Kind::Source) && !token_.has_escape) {
        const Span word = cur_span();
        const Kind next = peek_token().kind;
        // `source` is a phase word only if a binding follows, as in `import source x from "m"`. In
        // `import source from "m"` and `import source, { a } from "m"` it stays in place and is
        // read as the default binding.
        if (next == Kind::Ident ||
            (is_contextual(next) && next != Kind::From && next != Kind::As)) {
            bump();
            d->phase = ImportPhase::Source;
        } else if (next == Kind::Star || next == Kind::LCurly) {
            // Source-phase imports have no namespace or named form. The word is reported and
            // skipped, and the phase stays Absent.
            error(diagnostics::source_phase_import_bindings(word));
            bump();
        }
    } else if (at(Kind::Defer) && !token_.has_escape) {
        const Span word = cur_span();
        const Kind next = peek_token().kind;
        // `import defer * as ns from "m"` is the one accepted form. With `{` or a default binding
        // next, the word is reported and the phase is set to Defer all the same; before `from`,
        // `as` or a comma it is an ordinary name.
        if (next == Kind::Star) {
            bump();
            d->phase = ImportPhase::Defer;
        } else if (next == Kind::LCurly) {
            error(diagnostics::deferred_import_named_bindings(word));
            bump();
            d->phase = ImportPhase::Defer;
        } else if ((next == Kind::Ident || (is_keyword_kind(next) && !is_reserved_word(next))) &&
                   next != Kind::From && next != Kind::As) {
            error(diagnostics::deferred_import_default_binding(word));
            bump();
            d->phase = ImportPhase::Defer;
        }
    }

    bool type_only = false;
    // Not tried once a phase has been set, so `type` after such a word is read as a name.
    if (is_ts() && at(Kind::Type) && !token_.has_escape && d->phase == ImportPhase::Absent) {
        const Token next = peek_token();
        // `import type from "m"` imports a binding called `type`, hence the exclusion of `from`.
        // In `import type T from "m"` and `import type { T } from "m"` the word is a modifier.
        const bool binding =
            next.kind == Kind::Ident || (is_contextual(next.kind) && next.kind != Kind::From);
        if (next.kind == Kind::LCurly || next.kind == Kind::Star || binding) {
            bump();
            type_only = true;
        }
    }
    if (at(Kind::Str)) {
        // Separates `import "m"` from `import {} from "m"`: both have an empty list, but only the
        // second has a specifier clause.
        has_specifiers = false;
    } else {
        bool need_from = true;
        // If the token fits none of the three branches, nothing is consumed and the expectation of
        // `from` below fails on it.
        if (begins_binding(cur_kind())) {
            const uint32_t s_start = token_.start;
            BindingIdentifier id = parse_binding_identifier();
            // Only the `=` after the first name shows that this is `import x = …`. The statement
            // is then handed over whole, and the ImportDeclaration begun above is dropped without
            // being recorded.
            if (at(Kind::Eq) && d->phase == ImportPhase::Absent) {
                Statement s = parse_import_equals(start, id);
                // Set after the call, because parse_import_equals stores Value itself.
                if (type_only)
                    s.as<TSImportEqualsDeclaration>()->import_kind = ImportOrExportKind::Type;
                return s;
            }
            ImportDefaultSpecifier* s = make<ImportDefaultSpecifier>();
            s->local = id;
            s->span = span_from(s_start);
            specifiers.push_back({ImportSpecifierTag::ImportDefaultSpecifier, s});
            // After a default binding and its comma, a namespace or a named list may follow, but
            // no second default.
            if (eat(Kind::Comma)) {
                if (at(Kind::Star))
                    specifiers.push_back(parse_import_namespace_specifier());
                else if (at(Kind::LCurly))
                    parse_import_named_specifiers(specifiers);
                else
                    unexpected();
            }
        } else if (at(Kind::Star)) {
            specifiers.push_back(parse_import_namespace_specifier());
        } else if (at(Kind::LCurly)) {
            parse_import_named_specifiers(specifiers);
        }
        if (need_from) expect(Kind::From);
    }
    d->source = parse_module_source();
    d->with_clause = parse_with_clause();
    end_module_statement();
    d->specifiers = list(specifiers);
    d->has_specifiers = has_specifiers;
    d->import_kind = type_only ? ImportOrExportKind::Type : ImportOrExportKind::Value;
    d->span = span_from(start);
    // Recorded last, since the entries copy the finished span, source and import kind. Outside the
    // top level nothing is recorded; parse_export_statement uses this to read an import after
    // `export` without leaving an entry.
    if (ctx_ & ctx::TopLevel) record_import_declaration(*d);
    return {StatementTag::ImportDeclaration, d};
}

void Parser::record_import_declaration(const ImportDeclaration& d) {
    // Shared by the entries below, one for each specifier, and by the single module request at the
    // end.
    const NameSpan request{d.source.value, d.source.span};
    const bool statement_type = d.import_kind == ImportOrExportKind::Type;
    for (const ImportDeclarationSpecifier specifier : d.specifiers) {
        ImportEntry e;
        e.statement_span = d.span;
        e.module_request = request;
        switch (specifier.tag) {
            case ImportSpecifierTag::ImportSpecifier: {
                const ImportSpecifier* s = specifier.as<ImportSpecifier>();
                e.import_kind = ImportEntry::ImportName::Name;
                e.import_name = {export_name_text(s->imported), export_name_span(s->imported)};
                e.local_name = {s->local.name, s->local.span};
                // A specifier is type-only through its own `type` or through the statement's:
                // `import { type T }` and `import type { T }` both mark T. Default and namespace
                // specifiers carry no mark of their own and take the statement's.
                e.is_type = statement_type || s->import_kind == ImportOrExportKind::Type;
                break;
            }
            case ImportSpecifierTag::ImportDefaultSpecifier: {
                const ImportDefaultSpecifier* s = specifier.as<ImportDefaultSpecifier>();
                e.import_kind = ImportEntry::ImportName::Default;
                // A default import has no written import name, so the text is empty, import_kind
                // carries the meaning, and the span borrows the local name's place. The namespace
                // case does the same.
                e.import_name = {Atom(), s->local.span};
                e.local_name = {s->local.name, s->local.span};
                e.is_type = statement_type;
                break;
            }
            case ImportSpecifierTag::ImportNamespaceSpecifier: {
                const ImportNamespaceSpecifier* s = specifier.as<ImportNamespaceSpecifier>();
                e.import_kind = ImportEntry::ImportName::NamespaceObject;
                e.import_name = {Atom(), s->local.span};
                e.local_name = {s->local.name, s->local.span};
                e.is_type = statement_type;
                break;
            }
        }
        module_record_.add_import_entry(e);
    }
    // Added outside the loop, so `import "m"` requests its module although it makes no entry. The
    // final flag is true for imports and false on the export paths.
    module_record_.add_requested_module(request, {d.span, d.source.span, statement_type, true});
    module_record_.has_module_syntax = true;
}

// `import x = …` in a JavaScript source: built, and reported.
Statement Parser::parse_import_equals(uint32_t start, BindingIdentifier id) {
    bump();  // `=`
    // Entered at the `=` with the name already read. What follows is `require("m")` or a possibly
    // dotted name such as `A.B`.
    TSImportEqualsDeclaration* d = make<TSImportEqualsDeclaration>();
    d->id = id;
    // `require` has its special meaning only before `(`; in `import x = require.y` it begins an
    // ordinary dotted name.
    if (at(Kind::Require) && peek_token().kind == Kind::LParen) {
        const uint32_t ref_start = token_.start;
        bump();
        expect(Kind::LParen);
        TSExternalModuleReference* r = make<TSExternalModuleReference>();
        r->expression = parse_module_source();
        expect(Kind::RParen);
        r->span = span_from(ref_start);
        d->module_reference = {TSModuleReferenceTag::ExternalModuleReference, r};
    } else if (is_word(cur_kind())) {
        if (at(Kind::This)) {
            // Reported, and read as a name like any other.
            error(diagnostics::reserved_word_as_identifier("this", cur_span()));
            // Relabelling the token lets parse_ts_type_name accept the `this` just reported, so
            // one mistake does not cause a second error.
            token_.kind = Kind::Ident;
        }
        const TSTypeName name = parse_ts_type_name();
        // The name's node is reused as it is; just the tag is translated, with anything that is
        // not a qualified name treated as a single identifier.
        d->module_reference = {name.tag == TSTypeNameTag::QualifiedName
                                   ? TSModuleReferenceTag::QualifiedName
                                   : TSModuleReferenceTag::IdentifierReference,
                               name.node};
    } else {
        unexpected();
        // An empty reference stands in, so module_reference has a node even after the error.
        IdentifierReference* r = make<IdentifierReference>();
        r->span = {0, 0};
        d->module_reference = {TSModuleReferenceTag::IdentifierReference, r};
    }
    end_module_statement();
    d->import_kind = ImportOrExportKind::Value;
    d->span = span_from(start);
    // Comes last because the message marks the whole statement, whose span has only just been set.
    if (!is_ts()) error(diagnostics::import_equals_outside_typescript(d->span));
    return {StatementTag::TSImportEqualsDeclaration, d};
}

// --- exports --------------------------------------------------------------------------

Statement Parser::parse_export_statement(uint32_t start, std::vector<Decorator> decorators) {
    // Chooses the form by the word after `export`. A case that breaks instead of returning leaves
    // the token unconsumed and ends at parse_export_declaration below.
    advance(Kind::Export);
    // Only a class takes the decorators written before `export`; the forms
    // that hold no declaration would otherwise drop them unseen.
    if (at(Kind::LCurly) || at(Kind::Star) || at(Kind::Import))
        for (const Decorator& d : decorators) error(diagnostics::decorators_not_valid_here(d.span));
    switch (cur_kind()) {
        case Kind::Default: {
            // Saved before bump(): the export entry uses the place of the `default` keyword as the
            // span of its name.
            const Span default_span = cur_span();
            bump();
            return parse_export_default(start, std::move(decorators), default_span);
        }
        case Kind::Import: {
            const uint8_t saved = ctx_;
            // Only `export import x = …` is legal. An ordinary import must be read in full before
            // it can be told apart, and clearing TopLevel keeps that attempt out of the module
            // record.
            ctx_ &= static_cast<uint8_t>(~ctx::TopLevel);
            const uint32_t import_start = token_.start;
            Statement inner = parse_import_declaration(import_start);
            ctx_ = saved;
            if (inner.tag != StatementTag::TSImportEqualsDeclaration) {
                set_fatal_error(diagnostics::unexpected_export(span_from(import_start)));
                return dummy_statement();
            }
            ExportNamedDeclaration* e = make<ExportNamedDeclaration>();
            e->declaration = {DeclarationTag::TSImportEqualsDeclaration, inner.node};
            e->span = span_from(start);
            return {StatementTag::ExportNamedDeclaration, e};
        }
        case Kind::LCurly:
            return parse_export_named_specifiers(start);
        case Kind::Star:
            return parse_export_all(start);
        case Kind::Eq:
            // In JavaScript `export =` is left to parse_export_declaration, which finds no
            // declaration and reports the token.
            if (is_ts()) return parse_export_assignment(start);
            break;
        case Kind::As:
            // `as` has a meaning here only before `namespace`, so the next token is checked before
            // anything is consumed.
            if (is_ts() && peek_token().kind == Kind::Namespace)
                return parse_namespace_export(start);
            break;
        case Kind::Type:
            if (is_ts() && !token_.has_escape) {
                const Kind next = peek_token().kind;
                // `export type { T }` and `export type * from "m"` are lists. `export type T = …`
                // declares an alias and goes on to parse_export_declaration with `type` still
                // unread.
                if (next == Kind::LCurly || next == Kind::Star) {
                    bump();
                    Statement s = at(Kind::LCurly) ? parse_export_named_specifiers(start)
                                                   : parse_export_all(start);
                    if (s.tag == StatementTag::ExportNamedDeclaration)
                        s.as<ExportNamedDeclaration>()->export_kind = ImportOrExportKind::Type;
                    else if (s.tag == StatementTag::ExportAllDeclaration)
                        s.as<ExportAllDeclaration>()->export_kind = ImportOrExportKind::Type;
                    return s;
                }
            }
            break;
        case Kind::At: {
            // Decorators may stand before or after `export`, not on both sides. Noted before the
            // loop, because the loop itself fills the list; in `@a export @b class C {}` the
            // report falls on `@b`, and both reach the class in source order.
            const bool before = !decorators.empty();
            for (Decorator& d : parse_decorators()) {
                if (before) error(diagnostics::decorators_before_and_after_export(d.span));
                decorators.push_back(d);
            }
            return parse_export_declaration(start, std::move(decorators));
        }
        case Kind::Export:
            // `export export` is reported once and the second word skipped, so the declaration
            // behind it is still parsed.
            error(diagnostics::duplicate_modifier({token_.start, ModifierKind::Export}));
            bump();
            return parse_export_declaration(start, std::move(decorators));
        default:
            break;
    }
    return parse_export_declaration(start, std::move(decorators));
}

Statement Parser::parse_export_default(uint32_t start, std::vector<Decorator> decorators,
                                       Span default_span) {
    if (at(Kind::At)) {
        // The same rule as after a bare `export`: decorators behind `default` are reported if some
        // already stood in front.
        const bool before = !decorators.empty();
        for (Decorator& d : parse_decorators()) {
            if (before) error(diagnostics::decorators_before_and_after_export(d.span));
            decorators.push_back(d);
        }
    }
    // Only the class branches hand the decorators on. The function and expression branches call
    // this so that none vanish without a report.
    auto reject_decorators = [&] {
        for (const Decorator& d : decorators) error(diagnostics::decorators_not_valid_here(d.span));
    };
    ExportDefaultDeclaration* e = make<ExportDefaultDeclaration>();
    const uint32_t decl_start = token_.start;
    ExportEntry entry;
    // The starting state means that the export has no local name, as in `export default 1` or
    // `export default class {}`; the branches below replace it when they find one.
    entry.local_kind = ExportEntry::LocalName::Null;
    Span declaration_span{};
    const Token next = peek_token();
    // `abstract` is a modifier only with `class` on the same line. Otherwise it is an ordinary
    // identifier, and the expression branch exports it.
    if (at(Kind::Abstract) && next.kind == Kind::Class && !next.on_new_line) {
        Modifiers modifiers;
        // The word was not read by the modifier parser, so its record is built by hand; the offset
        // must be taken before bump() moves on.
        modifiers.add({token_.start, ModifierKind::Abstract});
        bump();
        Class* c = parse_class(decorators.empty() ? token_.start : decorators[0].span.start,
                               std::move(decorators), modifiers, true);
        e->declaration = {ExportDefaultKindTag::ClassDeclaration, c};
        if (c->has_id)
            entry.local_kind = ExportEntry::LocalName::Name,
            entry.local_name = {c->id.name, c->id.span};
        entry.is_type = true;
        declaration_span = c->span;
    } else if (at(Kind::Class)) {
        Class* c = parse_class(decorators.empty() ? token_.start : decorators[0].span.start,
                               std::move(decorators), {}, true);
        e->declaration = {ExportDefaultKindTag::ClassDeclaration, c};
        if (c->has_id)
            entry.local_kind = ExportEntry::LocalName::Name,
            entry.local_name = {c->id.name, c->id.span};
        entry.is_type = c->declare || c->abstract_;
        declaration_span = c->span;
    } else if (at_function_start()) {
        reject_decorators();
        const bool is_async = at(Kind::Async);
        if (is_async) bump();
        advance(Kind::Function);
        const bool generator = eat(Kind::Star);
        // parse_function_declaration is not used, since it demands a name. With ExportDeclaration,
        // `export default function () {}` passes without one, and has_id tells below whether the
        // entry gets a local name.
        auto id = parse_function_id(FunctionSyntaxKind::ExportDeclaration, is_async, generator);
        Function* f = parse_function_rest(decl_start, id ? &*id : nullptr, is_async, generator,
                                          FunctionSyntaxKind::ExportDeclaration,
                                          FormalParameterKind::FormalParameter);
        e->declaration = {ExportDefaultKindTag::FunctionDeclaration, f};
        if (f->has_id)
            entry.local_kind = ExportEntry::LocalName::Name,
            entry.local_name = {f->id.name, f->id.span};
        // A function without a body, such as an overload signature, leaves nothing to run, so its
        // entry counts as a type.
        entry.is_type = !f->body || f->type == FunctionType::TSDeclareFunction ||
                        f->type == FunctionType::TSEmptyBodyFunctionExpression || f->declare;
        declaration_span = f->span;
    } else {
        reject_decorators();
        Expression value = parse_assignment_expression(true);
        end_module_statement();
        // The cast requires ExportDefaultKindTag to use the same numbers as the expression tags;
        // the two enumerations have to change together.
        e->declaration = {static_cast<ExportDefaultKindTag>(value.raw()), value.node};
        // `export default a` keeps the name a under the kind Default, which differs from the Name
        // given to a named class or function. Other expressions leave the entry without a local
        // name.
        if (value.tag == ExpressionTag::IdentifierReference) {
            entry.local_kind = ExportEntry::LocalName::Default;
            entry.local_name = {value.as<IdentifierReference>()->name,
                                value.as<IdentifierReference>()->span};
        }
        // The span of the expression itself, without the statement's ending.
        declaration_span = span_of(value.node);
    }
    e->span = span_from(start);
    if (ctx_ & ctx::TopLevel) {
        // entry.span covers the exported declaration or expression, while statement_span runs from
        // `export` on.
        entry.span = declaration_span;
        entry.statement_span = e->span;
        entry.export_kind = ExportEntry::ExportName::Default;
        entry.export_name = {Atom("default"), default_span};
        module_record_.export_entries.push_back(entry);
        module_record_.has_module_syntax = true;
    }
    return {StatementTag::ExportDefaultDeclaration, e};
}

Statement Parser::parse_export_named_specifiers(uint32_t start) {
    const Span open = cur_span();
    expect(Kind::LCurly);
    const uint8_t saved = ctx_;
    ctx_ = 0;
    std::vector<ExportSpecifier> specifiers;
    // Runs parallel to `specifiers`, index by index. The reserved-word check has to wait until it
    // is known whether `from` follows: `export { default } from "m"` is legal, `export { default
    // }` is not.
    std::vector<Kind> local_kinds;
    while (!at(Kind::RCurly) && !at(Kind::Eof) && !at(Kind::Undetermined) && !has_fatal()) {
        const uint32_t s_start = token_.start;
        ExportSpecifier s{};
        if (is_ts() && at(Kind::Type) && !token_.has_escape &&
            names_after_type(peek_token().kind)) {
            bump();
            s.export_kind = ImportOrExportKind::Type;
        }
        local_kinds.push_back(cur_kind());
        s.local = parse_module_export_name();
        // Without `as` the exported name is a copy of the local one. It is made here, so turning
        // the local name into a reference further down leaves the exported name a plain one.
        if (eat(Kind::As))
            s.exported = parse_module_export_name();
        else
            s.exported = s.local;
        s.span = span_from(s_start);
        specifiers.push_back(s);
        if (!next_specifier(open)) break;
    }
    ctx_ = saved;
    expect(Kind::RCurly);

    ExportNamedDeclaration* e = make<ExportNamedDeclaration>();
    e->declaration = {DeclarationTag::Absent, nullptr};
    if (at(Kind::From)) {
        advance(Kind::From);
        const Kind k = cur_kind();
        // A string here makes the statement a re-export; the other listed tokens go to
        // parse_module_source, which reports them. After anything else has_source stays false, and
        // the names are treated as local.
        if (is_numeric_kind(k) || k == Kind::Str || k == Kind::RegExp || k == Kind::Slash ||
            k == Kind::SlashEq || k == Kind::True || k == Kind::False || k == Kind::Null) {
            e->source = parse_module_source();
            e->has_source = true;
            e->with_clause = parse_with_clause();
        }
    }
    if (!e->has_source) {
        for (uint32_t i = 0; i < specifiers.size(); ++i) {
            ExportSpecifier& s = specifiers[i];
            // A string cannot name a local binding, so `export { "a-b" }` needs a source. It is
            // reported with the suggested statement and keeps its string form.
            if (s.local.tag == ModuleExportNameTag::StringLiteral) {
                error(diagnostics::string_literal_export_without_from(
                    shown_name(s.local), shown_name(s.exported), s.local.string_literal.span));
                continue;
            }
            if (is_reserved_export_binding(local_kinds[i]))
                error(diagnostics::reserved_word_export_without_from(
                    shown_name(s.local), shown_name(s.exported), s.local.identifier_name.span));
            // A local name without `from` refers to a binding of this module.
            const IdentifierName name = s.local.identifier_name;
            s.local.tag = ModuleExportNameTag::IdentifierReference;
            s.local.identifier_reference = {};
            s.local.identifier_reference.span = name.span;
            s.local.identifier_reference.name = name.name;
        }
    }
    end_module_statement();
    e->specifiers = list(specifiers);
    e->export_kind = ImportOrExportKind::Value;
    e->span = span_from(start);
    // Comes after the specifiers, source and span are stored, because the entries are built from
    // them.
    if (ctx_ & ctx::TopLevel) visit_export_named_declaration(*e);
    return {StatementTag::ExportNamedDeclaration, e};
}

// A `using` declaration after `export`: parsed, then refused.
VariableDeclaration* Parser::parse_exported_using(uint32_t start) {
    VariableDeclaration* v = parse_using_declaration(start, StatementContext::StatementList);
    // The message names the first declaration if it is a plain identifier; with no declaration or
    // with a pattern the name stays empty.
    std::string_view name;
    if (!v->declarations.empty() && v->declarations[0].id.tag == BindingTag::Identifier)
        name = v->declarations[0].id.as<BindingIdentifier>()->name.view();
    // Fatal, although the parsed node is still returned so that the caller can finish building its
    // statement.
    set_fatal_error(diagnostics::exported_using_declaration(name, v->span));
    return v;
}

// `export = expression;`
Statement Parser::parse_export_assignment(uint32_t start) {
    bump();  // `=`
    TSExportAssignment* e = make<TSExportAssignment>();
    e->expression = parse_assignment_expression(true);
    asi();
    e->span = span_from(start);
    // The statement marks the source as a module but adds no export entry, since it exports a
    // value without a name.
    if (ctx_ & ctx::TopLevel) module_record_.has_module_syntax = true;
    return {StatementTag::TSExportAssignment, e};
}

// `export as namespace Name;`
Statement Parser::parse_namespace_export(uint32_t start) {
    bump();  // `as`
    bump();  // `namespace`
    TSNamespaceExportDeclaration* e = make<TSNamespaceExportDeclaration>();
    // Any word is taken as the name, keywords included; something else is reported and leaves an
    // empty span.
    if (is_word(cur_kind())) {
        e->id.span = cur_span();
        e->id.name = lexer_.name_text(token_);
        bump();
    } else {
        unexpected();
        e->id.span = {0, 0};
    }
    asi();
    e->span = span_from(start);
    return {StatementTag::TSNamespaceExportDeclaration, e};
}

Statement Parser::parse_export_all(uint32_t start) {
    bump();  // `*`
    ExportAllDeclaration* e = make<ExportAllDeclaration>();
    // Absent marks the plain `export * from "m"`, and the recording step below tells the two forms
    // apart by it.
    e->exported.tag = ModuleExportNameTag::Absent;
    if (eat(Kind::As)) e->exported = parse_module_export_name();
    expect(Kind::From);
    e->source = parse_module_source();
    e->with_clause = parse_with_clause();
    end_module_statement();
    e->export_kind = ImportOrExportKind::Value;
    e->span = span_from(start);
    if (ctx_ & ctx::TopLevel) {
        ExportEntry entry;
        entry.span = e->span;
        entry.statement_span = e->span;
        entry.module_request = NameSpan{e->source.value, e->source.span};
        // `export * as ns from "m"` exports one known name, ns, so it is also added to the
        // exported bindings. For `export * from "m"` the names depend on the other module, so no
        // binding is added; that form passes on everything but the default export.
        if (e->exported.tag != ModuleExportNameTag::Absent) {
            entry.import_kind = ExportEntry::ImportName::All;
            entry.export_kind = ExportEntry::ExportName::Name;
            entry.export_name = {export_name_text(e->exported), export_name_span(e->exported)};
            module_record_.add_exported_binding(entry.export_name.name, entry.export_name.span);
        } else {
            entry.import_kind = ExportEntry::ImportName::AllButDefault;
        }
        module_record_.export_entries.push_back(entry);
        module_record_.add_requested_module(*entry.module_request,
                                            {e->span, e->source.span, false, false});
        module_record_.has_module_syntax = true;
    }
    return {StatementTag::ExportAllDeclaration, e};
}

Statement Parser::parse_export_declaration(uint32_t start, std::vector<Decorator> decorators) {
    ExportNamedDeclaration* e = make<ExportNamedDeclaration>();
    // Taken after `export`, so the declaration's span leaves that word out while the statement's
    // span includes it.
    const uint32_t decl_start = token_.start;
    if (at(Kind::Class)) {
        Class* c = parse_class(decorators.empty() ? decl_start : decorators[0].span.start,
                               std::move(decorators), {}, true);
        e->declaration = {DeclarationTag::ClassDeclaration, c};
    } else {
        // A class is the one declaration that takes decorators; on the others each is reported and
        // then dropped.
        for (const Decorator& d : decorators) error(diagnostics::decorators_not_valid_here(d.span));
        switch (cur_kind()) {
            case Kind::Var:
            case Kind::Let:
            case Kind::Const: {
                // The keyword picks the kind and must be looked at before bump() consumes it.
                const VariableDeclarationKind kind = at(Kind::Var) ? VariableDeclarationKind::Var
                                                     : at(Kind::Let)
                                                         ? VariableDeclarationKind::Let
                                                         : VariableDeclarationKind::Const;
                bump();
                e->declaration = {DeclarationTag::VariableDeclaration,
                                  parse_variable_declaration(decl_start, kind, true, false)};
                break;
            }
            default:
                // `using` and `await` are also ordinary names, so the word alone is not enough and
                // a lookahead has to confirm the declaration.
                if ((at(Kind::Using) && is_using_declaration()) ||
                    (at(Kind::Await) && is_await_using_declaration())) {
                    e->declaration = {DeclarationTag::VariableDeclaration,
                                      parse_exported_using(decl_start)};
                } else if (at_function_start()) {
                    const bool is_async = at(Kind::Async);
                    if (is_async) bump();
                    // Unlike the default export, this form needs a name, which the shared
                    // declaration parser demands. Passing false for single_statement turns off its
                    // report about async and generator functions.
                    Statement f = parse_function_declaration(decl_start, is_async, false);
                    e->declaration = {DeclarationTag::FunctionDeclaration, f.node};
                } else if (is_ts()) {
                    const Modifiers modifiers = parse_declaration_modifiers();
                    const uint8_t saved = ctx_;
                    // `declare` makes the content ambient, and the saved flags return straight
                    // after, so the setting does not reach the next statement.
                    if (modifiers.has(ModifierKind::Declare)) ctx_ |= ctx::Ambient;
                    Statement s = parse_declaration(decl_start, modifiers, {});
                    ctx_ = saved;
                    // Only statement tags 32 through 40 may become a DeclarationTag; 31 or 41
                    // gives the dummy statement. The cast below relies on both enumerations using
                    // the same numbers in that range, so a new declaration kind has to fit in or
                    // widen it.
                    if (static_cast<uint8_t>(s.tag) < 32 || static_cast<uint8_t>(s.tag) > 40)
                        return dummy_statement();
                    e->declaration = {static_cast<DeclarationTag>(s.raw()), s.node};
                } else {
                    // In JavaScript nothing else may follow `export`, so the token is reported and
                    // no export node is returned.
                    unexpected();
                    return dummy_statement();
                }
                break;
        }
    }
    e->export_kind = ImportOrExportKind::Value;
    e->span = span_from(start);
    if (ctx_ & ctx::TopLevel) visit_export_named_declaration(*e);
    return {StatementTag::ExportNamedDeclaration, e};
}

void Parser::visit_export_named_declaration(const ExportNamedDeclaration& decl) {
    std::optional<NameSpan> request;
    // A source makes this a re-export: the module is requested once, however many specifiers there
    // are, even for `export {} from "m"`.
    if (decl.has_source) {
        request = NameSpan{decl.source.value, decl.source.span};
        module_record_.add_requested_module(*request, {decl.span, decl.source.span, false, false});
    }
    const bool statement_type = decl.export_kind == ImportOrExportKind::Type;
    std::vector<const BindingIdentifier*> names;
    switch (decl.declaration.tag) {
        case DeclarationTag::VariableDeclaration:
            // One statement can export many names: `export const { a, b: [c] } = o, d = 1`
            // collects a, c and d.
            for (const VariableDeclarator& v :
                 decl.declaration.as<VariableDeclaration>()->declarations)
                bound_names(v.id, names);
            break;
        case DeclarationTag::FunctionDeclaration: {
            const Function* f = decl.declaration.as<Function>();
            if (f->has_id) names.push_back(&f->id);
            break;
        }
        case DeclarationTag::ClassDeclaration: {
            const Class* c = decl.declaration.as<Class>();
            if (c->has_id) names.push_back(&c->id);
            break;
        }
        default:
            break;
    }
    // A declared name is exported under itself, so the local name and the export name are the same
    // text at the same place.
    for (const BindingIdentifier* b : names) {
        ExportEntry entry;
        entry.span = b->span;
        entry.statement_span = decl.span;
        entry.export_kind = ExportEntry::ExportName::Name;
        entry.export_name = {b->name, b->span};
        entry.local_kind = ExportEntry::LocalName::Name;
        entry.local_name = {b->name, b->span};
        entry.is_type = statement_type;
        module_record_.export_entries.push_back(entry);
        module_record_.add_exported_binding(b->name, b->span);
    }
    for (const ExportSpecifier& s : decl.specifiers) {
        ExportEntry entry;
        entry.span = s.span;
        entry.statement_span = decl.span;
        const NameSpan local{export_name_text(s.local), export_name_span(s.local)};
        // `export { a as b } from "m"` imports a from the module and exports it as b, with no
        // local name involved. Without the source, a is a local binding, and the import fields
        // stay unset.
        if (request) {
            entry.module_request = request;
            entry.import_kind = ExportEntry::ImportName::Name;
            entry.import_name = local;
        } else {
            entry.local_kind = ExportEntry::LocalName::Name;
            entry.local_name = local;
        }
        entry.export_kind = ExportEntry::ExportName::Name;
        entry.export_name = {export_name_text(s.exported), export_name_span(s.exported)};
        // As with imports, `type` on the statement or on the single specifier is enough.
        entry.is_type = statement_type || s.export_kind == ImportOrExportKind::Type;
        module_record_.export_entries.push_back(entry);
        module_record_.add_exported_binding(entry.export_name.name, entry.export_name.span);
    }
    // Set outside the loops, so `export {}` marks the source as a module although it adds no
    // entry.
    module_record_.has_module_syntax = true;
}

}  // namespace korva::js_parser
