/*
 * Compiles the source text of a module into a module record and answers its handle, or the
 * diagnostics that stopped it. The text is parsed and checked first; then the tree is walked for
 * var names, lexical declarations, imports and exports, while the function bodies and the module
 * body are compiled in one shared context. `ModuleBuilder` gathers the import and export tables in
 * its record, and needs all imports read before any export, because an exported local name may
 * turn out to be an imported one. The tree lives only as long as the compilation, so whatever the
 * record keeps is copied into engine strings or owned strings.
 */
#include "korva/korva_vm/script/module_compile.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "korva/js_allocator/arena.h"
#include "korva/js_ast/ast.h"
#include "korva/js_parser/parser.h"
#include "korva/source_code/source_code.h"
#include "korva/js_semantic/semantic.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/contains.h"
#include "korva/korva_vm/compiler/front_end_watch.h"
#include "korva/korva_vm/compiler/functions.h"
#include "korva/korva_vm/env/declarations.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

namespace {

namespace ast = js_ast;
using ST = ast::StatementTag;

using Diagnostics = std::vector<JsDiagnostic>;

// The front end's diagnostics; an interrupted parse or check also leaves
// the agent stopped, with the next poll acting at once.
Diagnostics front_end_failure(Agent& agent, Diagnostics diagnostics) {
    if (source_code::SourceCode::is_interruption(diagnostics)) {
        // A termination state already set by something else is kept; only a running agent becomes
        // interrupted.
        if (agent.termination_state == kTerminationRunning)
            agent.termination_state = kTerminationInterrupted;
        agent.poll_countdown = 1;
    }
    return diagnostics;
}

// The text of an export name in any of its three spellings, as in `export { a as b }` or `export {
// a as "b c" }`. An absent name gives an empty view; a caller for which absence matters tests the
// tag, since "" is also a possible string name. The view borrows from the tree.
std::string_view export_name_text(const ast::ModuleExportName& n) {
    switch (n.tag) {
        case ast::ModuleExportNameTag::IdentifierName:
            return n.identifier_name.name.view();
        case ast::ModuleExportNameTag::IdentifierReference:
            return n.identifier_reference.name.view();
        case ast::ModuleExportNameTag::StringLiteral:
            return n.string_literal.value.view();
        default:
            return {};
    }
}

// Fills the import and export tables of one module record. `imports` must have run for every
// import declaration before the first call of `exports`, which looks local names up in
// `imported_locals`.
struct ModuleBuilder {
    Agent& agent;
    SourceTextModuleRecord record;
    // Imported local names and the import entry that binds each.
    std::vector<std::pair<std::string_view, size_t>> imported_locals;

    Value string(std::string_view text) { return String::from_str(agent, text); }
    // One String for both names when their texts are equal.
    std::pair<Value, Value> pair(std::string_view a, std::string_view b) {
        // For `import { a }` both names are the same text and one String serves twice; `import { a
        // as b }` makes two.
        Value first = string(a);
        return {first, a == b ? first : string(b)};
    }

    // Makes the request for one `from` clause, with its attributes, and lists it in the record.
    // Each declaration adds its own entry, so two imports from "m" list two requests; equal
    // requests are not merged here.
    uint32_t request(const ast::StringLiteral& source, const ast::WithClause* with) {
        std::vector<std::pair<Value, Value>> attributes;
        if (with) {
            for (const ast::ImportAttribute& a : with->attributes) {
                std::string_view key = a.key.tag == ast::ImportAttributeKeyTag::Identifier
                                           ? a.key.identifier.name.view()
                                           : a.key.string_literal.value.view();
                attributes.emplace_back(string(key), string(a.value.value.view()));
            }
        }
        uint32_t r =
            create_module_request(agent, string(source.value.view()), std::move(attributes));
        record.requested_modules.push_back(r);
        return r;
    }

    void imports(const ast::ImportDeclaration& d) {
        uint32_t r = request(d.source, d.with_clause);
        // `import "m"` binds nothing, but its request is already listed, so the module is still
        // loaded.
        if (!d.has_specifiers) return;
        for (const ast::ImportDeclarationSpecifier s : d.specifiers) {
            std::string_view local;
            ModuleImportEntry entry;
            entry.request = r;
            switch (s.tag) {
                // A namespace import sets no import name. `exports` relies on that to tell `import
                // * as ns` from an import of a single name.
                case ast::ImportSpecifierTag::ImportNamespaceSpecifier:
                    local = s.as<ast::ImportNamespaceSpecifier>()->local.name.view();
                    entry.local_name = string(local);
                    break;
                case ast::ImportSpecifierTag::ImportDefaultSpecifier:
                    local = s.as<ast::ImportDefaultSpecifier>()->local.name.view();
                    entry.local_name = string(local);
                    entry.import_name = string("default");
                    break;
                case ast::ImportSpecifierTag::ImportSpecifier: {
                    const ast::ImportSpecifier& i = *s.as<ast::ImportSpecifier>();
                    local = i.local.name.view();
                    auto [import_name, local_name] = pair(export_name_text(i.imported), local);
                    entry.import_name = import_name;
                    entry.local_name = local_name;
                    break;
                }
                default:
                    continue;
            }
            // The index is taken before the push, so it is that of the entry added on the next
            // line.
            imported_locals.emplace_back(local, record.import_entries.size());
            record.import_entries.push_back(entry);
        }
    }

    // The entry that binds a local name, or null when the name is not imported. The pointer goes
    // into the entry vector and would dangle after another push, which is one more reason for
    // imports to be complete first.
    const ModuleImportEntry* import_binding(std::string_view local) const {
        for (const auto& [name, index] : imported_locals)
            if (name == local) return &record.import_entries[index];
        return nullptr;
    }

    void local_export(std::string_view exported, std::string_view local) {
        auto [e, l] = pair(exported, local);
        record.local_exports.push_back({e, l});
    }

    // Exports each name a declaration binds under that same name. Patterns are taken apart:
    // `export const { a, b: [c] } = o` exports a and c. An `export { x }` without a declaration
    // falls to the default case and adds nothing.
    void declaration_exports(const ast::Declaration& d) {
        switch (d.tag) {
            case ast::DeclarationTag::VariableDeclaration:
                for (const ast::VariableDeclarator& v :
                     d.as<ast::VariableDeclaration>()->declarations) {
                    std::vector<const ast::BindingIdentifier*> names;
                    bytecode::collect_bound_names(v.id, names);
                    for (const ast::BindingIdentifier* n : names)
                        local_export(n->name.view(), n->name.view());
                }
                return;
            case ast::DeclarationTag::FunctionDeclaration: {
                std::string_view n = d.as<ast::Function>()->id.name.view();
                local_export(n, n);
                return;
            }
            case ast::DeclarationTag::ClassDeclaration: {
                std::string_view n = d.as<ast::Class>()->id.name.view();
                local_export(n, n);
                return;
            }
            default:
                return;
        }
    }

    void exports(const ast::Statement& s) {
        switch (s.tag) {
            case ST::ExportAllDeclaration: {
                const ast::ExportAllDeclaration& d = *s.as<ast::ExportAllDeclaration>();
                uint32_t r = request(d.source, d.with_clause);
                // `export * from "m"` is a star export. `export * as ns from "m"` is an indirect
                // export whose empty import name stands for the whole namespace.
                if (d.exported.tag == ast::ModuleExportNameTag::Absent) {
                    record.star_exports.push_back(r);
                } else {
                    record.indirect_exports.push_back(
                        {string(export_name_text(d.exported)), Value::empty(), r});
                }
                return;
            }
            case ST::ExportNamedDeclaration: {
                const ast::ExportNamedDeclaration& d = *s.as<ast::ExportNamedDeclaration>();
                // With a `from` clause the local side names an export of the other module, not a
                // binding here, so imports are not consulted: `export { a as b } from "m"` records
                // b, taken from a of "m".
                if (d.has_source) {
                    uint32_t r = request(d.source, d.with_clause);
                    for (const ast::ExportSpecifier& e : d.specifiers) {
                        auto [exported, local] =
                            pair(export_name_text(e.exported), export_name_text(e.local));
                        record.indirect_exports.push_back({exported, local, r});
                    }
                    return;
                }
                for (const ast::ExportSpecifier& e : d.specifiers) {
                    std::string_view exported = export_name_text(e.exported);
                    std::string_view local = export_name_text(e.local);
                    const ModuleImportEntry* in = import_binding(local);
                    // A name imported singly is passed on as an indirect export: after `import { x
                    // as y } from "m"`, `export { y as z }` records z, taken from x of the request
                    // for "m". A namespace import is exported as a local name, like a declaration
                    // of this module.
                    if (!in || in->import_name.is_empty()) {
                        local_export(exported, local);
                    } else {
                        record.indirect_exports.push_back(
                            {string(exported), in->import_name, in->request});
                    }
                }
                declaration_exports(d.declaration);
                return;
            }
            case ST::ExportDefaultDeclaration: {
                const ast::ExportDefaultDeclarationKind& k =
                    s.as<ast::ExportDefaultDeclaration>()->declaration;
                // The binding that holds a default export without a name of its own. The asterisks
                // keep it apart from any identifier the module could declare. `export default 1`
                // exports "default" from "*default*", while `export default function f() {}`
                // exports it from f.
                std::string_view local = "*default*";
                if (k.tag == ast::ExportDefaultKindTag::FunctionDeclaration &&
                    k.as<ast::Function>()->has_id)
                    local = k.as<ast::Function>()->id.name.view();
                if (k.tag == ast::ExportDefaultKindTag::ClassDeclaration &&
                    k.as<ast::Class>()->has_id)
                    local = k.as<ast::Class>()->id.name.view();
                local_export("default", local);
                return;
            }
            default:
                return;
        }
    }
};

// VarDeclaredNames of the module items: var declarations at any depth
// outside functions, exported ones included.
void var_declared_names(const ast::Program& program, std::vector<std::string>& out) {
    // The declarations are gathered first and their names extracted in a second loop, so plain
    // statements and exported vars share the same pattern handling.
    std::vector<VarScopedDeclaration> found;
    for (const ast::Statement s : program.body) {
        if (s.tag == ST::ImportDeclaration || s.tag == ST::ExportAllDeclaration ||
            s.tag == ST::ExportDefaultDeclaration)
            continue;
        if (s.tag == ST::ExportNamedDeclaration) {
            const ast::Declaration& d = s.as<ast::ExportNamedDeclaration>()->declaration;
            // `export let`, `export const`, functions and classes are passed over here;
            // `lexical_declarations` picks them up.
            if (d.tag == ast::DeclarationTag::VariableDeclaration &&
                d.as<ast::VariableDeclaration>()->kind == ast::VariableDeclarationKind::Var)
                for (const ast::VariableDeclarator& v :
                     d.as<ast::VariableDeclaration>()->declarations)
                    found.push_back({VarScopedKind::VariableDeclarator, &v});
            continue;
        }
        collect_var_scoped_declarations_of(s, found);
    }
    for (const VarScopedDeclaration& d : found) {
        // Top-level functions of a module are lexical declarations.
        if (d.kind != VarScopedKind::VariableDeclarator) continue;
        std::vector<const ast::BindingIdentifier*> names;
        bytecode::collect_bound_names(d.declarator()->id, names);
        // Names are copied out of the tree, and repeats are kept: `var a; var a;` gives a twice.
        for (const ast::BindingIdentifier* n : names) out.emplace_back(n->name.view());
    }
}

// A lexical declaration and, for a function, its node.
struct LexicalItem {
    // Filled in order with the bound name, whether it is const, whether it is a function, the
    // function's own name, and the compiled function, which stays empty until `compile_module`
    // sets it.
    ModuleLexicalDeclaration declaration;
    // Null for anything but a function; `compile_module` tests it to decide whether there is a
    // body to compile. It points into the tree and is not kept in the record.
    const ast::Function* function = nullptr;
};

// Appends one item per bound name, so `let [a, b] = c` gives two. A var declaration adds nothing,
// as its names go to `var_declared_names`, and a declaration of any other kind is ignored.
void lexical_of_declaration(const ast::Declaration& d, std::vector<LexicalItem>& out) {
    switch (d.tag) {
        case ast::DeclarationTag::VariableDeclaration: {
            const ast::VariableDeclaration& v = *d.as<ast::VariableDeclaration>();
            if (v.kind == ast::VariableDeclarationKind::Var) return;
            for (const ast::VariableDeclarator& e : v.declarations) {
                std::vector<const ast::BindingIdentifier*> names;
                bytecode::collect_bound_names(e.id, names);
                for (const ast::BindingIdentifier* n : names)
                    out.push_back({{std::string(n->name.view()),
                                    v.kind == ast::VariableDeclarationKind::Const,
                                    false,
                                    {},
                                    {}},
                                   nullptr});
            }
            return;
        }
        case ast::DeclarationTag::FunctionDeclaration: {
            const ast::Function* f = d.as<ast::Function>();
            // Bound name and function name are the same here; they differ only for an anonymous
            // default function.
            out.push_back(
                {{std::string(f->id.name.view()), false, true, std::string(f->id.name.view()), {}},
                 f});
            return;
        }
        case ast::DeclarationTag::ClassDeclaration:
            out.push_back(
                {{std::string(d.as<ast::Class>()->id.name.view()), false, false, {}, {}}, nullptr});
            return;
        default:
            return;
    }
}

// The lexically scoped declarations of the module items, in order; sets
// `has_default` for a default export of any form.
std::vector<LexicalItem> lexical_declarations(const ast::Program& program, bool& has_default) {
    std::vector<LexicalItem> out;
    for (const ast::Statement item : program.body) {
        // Labels are peeled off first, however many are nested, so that the switch sees the
        // statement under them.
        ast::Statement s = item;
        while (s.tag == ST::LabeledStatement) s = s.as<ast::LabeledStatement>()->body;
        switch (s.tag) {
            case ST::VariableDeclaration:
                // The statement and declaration tags are different enumerations over the same
                // node, so the pair is rebuilt with the declaration tag to share one routine with
                // exported declarations.
                lexical_of_declaration({ast::DeclarationTag::VariableDeclaration, s.node}, out);
                break;
            case ST::FunctionDeclaration:
                lexical_of_declaration({ast::DeclarationTag::FunctionDeclaration, s.node}, out);
                break;
            case ST::ClassDeclaration:
                lexical_of_declaration({ast::DeclarationTag::ClassDeclaration, s.node}, out);
                break;
            case ST::ExportNamedDeclaration:
                lexical_of_declaration(s.as<ast::ExportNamedDeclaration>()->declaration, out);
                break;
            case ST::ExportDefaultDeclaration: {
                const ast::ExportDefaultDeclarationKind& k =
                    s.as<ast::ExportDefaultDeclaration>()->declaration;
                // An anonymous default function leaves before the flag is set: its item already
                // declares "*default*" as a function, which is instantiated with the others.
                if (k.tag == ast::ExportDefaultKindTag::FunctionDeclaration &&
                    !k.as<ast::Function>()->has_id) {
                    // A hoisted function like any other, bound as "*default*"
                    // and named "default".
                    out.push_back(
                        {{"*default*", false, true, "default", {}}, k.as<ast::Function>()});
                    break;
                }
                // Set for expressions and for anonymous classes, and also for named functions and
                // classes, which in addition declare their own name below: `export default class C
                // {}` sets the flag and adds C.
                has_default = true;
                if (k.tag == ast::ExportDefaultKindTag::FunctionDeclaration &&
                    k.as<ast::Function>()->has_id)
                    lexical_of_declaration({ast::DeclarationTag::FunctionDeclaration, k.node}, out);
                if (k.tag == ast::ExportDefaultKindTag::ClassDeclaration &&
                    k.as<ast::Class>()->has_id)
                    lexical_of_declaration({ast::DeclarationTag::ClassDeclaration, k.node}, out);
                break;
            }
            default:
                break;
        }
    }
    return out;
}

}  // namespace

// Runs the whole compilation, from the source string to the allocated record. Syntax errors, early
// errors, an interruption and errors raised by the compiler itself all come back as diagnostics;
// only missing compiler services stop the engine.
std::expected<uint32_t, Diagnostics> compile_module(Agent& agent, Value source,
                                                    const ModuleOptions& options) {
    if (!options.services) panic("compile_module without compiler services");
    std::string text;
    {
        // The string's text is viewed only while collection is held off, and copied, because
        // everything after this block may allocate in the engine's heap.
        NoGc scope(agent);
        StringText t(scope, source);
        text = std::string(t.view());
    }
    // Holds the syntax tree, and with it the names that the builder and the lexical items view. It
    // is declared before them and so outlives them, and it goes when this function returns.
    Arena arena;
    // Lets the parser and the checker be interrupted on a long source; the same hook serves both.
    FrontEndWatch watch(agent);
    const std::optional<js_parser::InterruptHook> interrupt = watch.hook();
    using source_code::SourceCode;
    const source_code::SourceKind kind = source_code::SourceKind::module();
    auto parsed = SourceCode::parse_source(arena, text, kind, interrupt);
    if (!parsed) return std::unexpected(front_end_failure(agent, std::move(parsed.error())));
    js_ast::Program& program = *parsed;
    // The checks run on the parsed tree before anything is compiled, since the compiler reads the
    // semantic tables they produce.
    auto checked = SourceCode::check_program(program, kind, interrupt);
    if (!checked) return std::unexpected(front_end_failure(agent, std::move(checked.error())));
    const js_semantic::SemanticResult& semantic = *checked;
    // Cleared so that an error left by an earlier compilation is not taken for one of this module
    // when the field is read at the end.
    agent.pending_compile_error.reset();

    // The builder's record is the one filled from here to the end; `record` is a reference to it,
    // not a copy.
    ModuleBuilder b{agent, {}, {}};
    SourceTextModuleRecord& record = b.record;
    var_declared_names(program, record.var_declared_names);
    std::vector<LexicalItem> lexical = lexical_declarations(program, record.has_default_binding);

    if (agent.trace) std::fprintf(stderr, "\n=== Compiling Module ===\n\n");
    bytecode::CompileOptions compile_options;
    // Module code is strict by definition, whether or not it has a directive.
    compile_options.strict = true;
    // A module's evaluation yields no completion value, so the code need not track one.
    compile_options.completion_value_ignored = true;
    // Module bindings live in the module environment, never on the global object.
    compile_options.global_sites_permitted = false;
    bytecode::CompileContext ctx(agent, *options.services, semantic, compile_options);
    // Function bodies are compiled ahead of the module body, and each is stored in its
    // declaration, ready to be instantiated without running the module body.
    for (LexicalItem& item : lexical) {
        if (item.function) {
            // The body compiler takes expressions, so the declaration's node is presented as a
            // function expression; the cast only fits the node type, which holds a plain pointer.
            const ast::Expression e{ast::ExpressionTag::FunctionExpression,
                                    const_cast<ast::Function*>(item.function)};
            item.declaration.function = bytecode::compile_function_body(
                ctx, {bytecode::function_kind_of(e), e, true, false});
            // The function's own name, not its binding: an anonymous default function is bound as
            // "*default*" but named "default".
            item.declaration.function.name = b.string(item.declaration.function_name);
        }
        record.lexical_declarations.push_back(std::move(item.declaration));
    }
    bytecode::compile_script_body(ctx, program);
    // Ends the shared context after the functions and the body are in, and yields the executable
    // of the module body.
    record.executable = ctx.finish();

    // A separate pass over all imports, since `export { x }` may stand above the `import { x }
    // from "m"` that binds x. In a single pass x would be recorded as a local export.
    for (const ast::Statement s : program.body)
        if (s.tag == ST::ImportDeclaration) b.imports(*s.as<ast::ImportDeclaration>());
    for (const ast::Statement s : program.body) b.exports(s);
    // Looks for an await in each top-level statement and stops at the first one found. The flag
    // marks a module whose evaluation may suspend.
    for (const ast::Statement s : program.body) {
        if (bytecode::contains::check_early_errors(s, bytecode::contains::Selector::Await)) {
            record.has_tla = true;
            break;
        }
    }
    record.realm = options.realm;
    record.host_defined = options.host_defined;
    record.status = CyclicModuleRecordStatus::New;
    // The record is moved into the agent here, so neither `record` nor the builder may be read
    // afterwards; the handle is the way to reach it.
    const uint32_t module = alloc_module(agent, std::move(record));
    if (agent.pending_compile_error) {
        std::string_view message = *agent.pending_compile_error;
        agent.pending_compile_error.reset();
        Diagnostics d;
        d.push_back(JsDiagnostic::error(message));
        return std::unexpected(std::move(d));
    }
    return module;
}

}  // namespace korva
