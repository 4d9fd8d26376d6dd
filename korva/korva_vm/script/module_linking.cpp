// Linking a loaded module graph: a depth-first walk over the requests that
// gives every module its environment (import bindings, var, lexical and
// function declarations), a strongly connected component at a time.
#include <algorithm>
#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/module_namespace.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/script/module.h"
#include "korva/korva_vm/script/module_internal.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

using Status = CyclicModuleRecordStatus;

// Stops at the largest value instead of wrapping to 0, which would give two modules on the stack
// the same index and break the comparison that closes a component.
uint32_t next_index(uint32_t index) {
    if (index == UINT32_MAX) panic("attempt to add with overflow");
    return index + 1;
}

JsError syntax_error(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::SyntaxError, text);
}

// Null means that no export was found and Ambiguous that several candidates clash. Linking treats
// both as a SyntaxError.
bool unresolvable(const ResolvedExport& r) {
    return r.kind == ResolvedExport::Kind::Null || r.kind == ResolvedExport::Kind::Ambiguous;
}

// OrdinaryFunctionCreate of a module's function declaration from its
// compiled template, closed over the module environment, then
// MakeConstructor (plain functions) or the prototype object (generators).
Value instantiate_module_function(Agent& agent, uint32_t module, const ModuleLexicalDeclaration& d,
                                  uint32_t env) {
    const SourceTextModuleRecord& m = source_text_module(agent, module);
    const bytecode::FunctionExpressionRecord& t = d.function;
    ECMAScriptFunctionRecord f;
    f.script_or_module_kind = kScriptOrModuleModule;
    f.script_or_module = module;
    f.environment = EnvironmentIndex::module(env);
    f.realm = m.realm;
    f.source_code = m.source_code;
    // Module code is strict by the language, so the flag and the this mode are fixed and not taken
    // from the template.
    f.strict = 1;
    f.this_mode = kThisModeStrict;
    f.body_kind = uint8_t(t.kind);
    set_function_code(agent, f, t.executable);
    // The limit is applied before the narrowing cast: 300 parameters give 255, whereas the cast
    // alone would give 44.
    f.length = uint8_t(std::min<uint32_t>(t.expected_argument_count, 255));
    f.name = String::from_str(agent, d.function_name);
    const bool plain = t.kind == bytecode::FunctionKind::Function;
    // Only a plain function can be used with new; generators and async functions get 0 here.
    f.constructor_status = plain ? 1 : 0;
    agent.add_allocated(kScriptFunctionRecordBytes);
    Value function =
        Value::heap(Tag::ECMAScriptFunction, agent.heap.functions.ecmascript.push(f).one_based);
    const ObjectOperations& ops = object_operations(agent);
    if (plain) {
        if (!ops.make_constructor) object_operation_missing("make_constructor");
        RootScope scope(agent);
        ScopedValue root = ScopedValue::scope(agent, function);
        ops.make_constructor(agent, function);
        // The function is read back from its root because make_constructor may have moved it.
        return root.get(agent);
    }
    // A generator function is no constructor, yet it needs a prototype object for the generators
    // it creates. Async functions have neither and go straight to the final return.
    if (t.kind == bytecode::FunctionKind::Generator ||
        t.kind == bytecode::FunctionKind::AsyncGenerator) {
        if (!ops.define_own_property) object_operation_missing("define_own_property");
        RootScope scope(agent);
        ScopedValue root = ScopedValue::scope(agent, function);
        RealmRecord& realm = agent.heap.realms[RealmIndex{m.realm}];
        Value default_prototype = t.kind == bytecode::FunctionKind::AsyncGenerator
                                      ? realm.async_generator_prototype
                                      : realm.generator_prototype;
        if (default_prototype.is_empty()) panic("the realm has no generator prototypes");
        Value prototype = OrdinaryObject::value_of(create_empty_object(agent, default_prototype));
        auto defined = ops.define_own_property(
            agent, root.get(agent), PropertyKey{String::from_str(agent, "prototype")},
            PropertyDescriptor::data(prototype, true, false, false));
        if (!defined || !*defined)
            panic("defining the prototype of a new generator function failed");
        return root.get(agent);
    }
    return function;
}

// An import binding whose target module had no environment yet when the
// importing module was initialised (a cycle): made once the walk is done.
struct PendingImportBinding {
    // The importing module. Its environment exists when the entry is made; it is the target's that
    // is still to come.
    uint32_t module = 0;
    Value local_name;
    uint32_t target = 0;
    Value target_name;
};

// State shared by one whole linking walk: the modules whose component is still open, and the
// bindings that link_module makes after the walk has succeeded.
struct LinkWalk {
    std::vector<uint32_t> stack;
    std::vector<PendingImportBinding> pending;
};

// Builds the environment of one module after its requests have been walked. Exports are checked
// first, then come the imports and the module's own declarations. An error can leave a half-filled
// environment in the record, which link_module clears for the modules on its stack.
JsResult<> initialize_environment(Agent& agent, uint32_t module, LinkWalk& walk) {
    const std::vector<IndirectExportEntry> indirect =
        source_text_module(agent, module).indirect_exports;
    // Every re-export has to resolve even if nobody imports it. The check comes before the
    // environment is made, so a failure here leaves none behind.
    for (const IndirectExportEntry& e : indirect) {
        std::vector<std::pair<uint32_t, Value>> resolve_set;
        if (unresolvable(module_resolve_export(agent, module, e.export_name, resolve_set)))
            return fail(syntax_error(agent, "ambiguous imports"));
    }
    const uint32_t realm = source_text_module(agent, module).realm;
    const uint32_t global = agent.heap.realms[RealmIndex{realm}].global_environment;
    if (global == 0) panic("a realm without its global environment");
    const uint32_t env = push_module_environment(agent, EnvironmentIndex::global(global));
    const uint32_t declarative = module_record(agent, env).declarative;
    {
        SourceTextModuleRecord& m = source_text_module(agent, module);
        if (m.environment != 0) panic("Attempted to set module environment twice");
        // The environment is stored before the imports are handled, because bindings that point
        // back into this module need its index.
        m.environment = env;
    }

    const std::vector<ModuleImportEntry> imports = source_text_module(agent, module).import_entries;
    for (const ModuleImportEntry& in : imports) {
        uint32_t imported = get_imported_module(agent, module, in.request);
        auto bind_namespace = [&](uint32_t of) {
            Value ns = module_get_namespace(agent, of);
            DeclarativeEnvironment::create_immutable_binding(agent, declarative, in.local_name);
            DeclarativeEnvironment::initialize_binding(agent, declarative, in.local_name, ns);
        };
        // An empty import name asks for the whole namespace of the requested module. Its object
        // exists from now on, so the binding is initialized at once.
        if (in.import_name.is_empty()) {
            bind_namespace(imported);
            continue;
        }
        std::vector<std::pair<uint32_t, Value>> resolve_set;
        ResolvedExport r = module_resolve_export(agent, imported, in.import_name, resolve_set);
        if (unresolvable(r)) return fail(syntax_error(agent, "resolution is null or ambiguous"));
        if (r.kind == ResolvedExport::Kind::Namespace) {
            bind_namespace(r.module);
            continue;
        }
        // Zero means that the walk has not reached the target's own initialization, which happens
        // when the target lies further down the stack in the same cycle.
        const uint32_t target_env = source_text_module(agent, r.module).environment;
        bool direct = false;
        if (r.module != module && target_env != 0) {
            DeclarativeEnvironmentRecord& target =
                declarative_record(agent, module_record(agent, target_env).declarative);
            auto position = find_key_index(target, BindingKey::of(r.binding));
            if (!position) panic("internal error: entered unreachable code");
            // A value that cannot change after it is set may be copied into the importing module.
            // A mutable target needs an indirect binding, or later assignments in the exporting
            // module would not be seen.
            direct = target.bindings[*position].mutable_ == 0;
        }
        if (direct) {
            // The binding stays uninitialized here, since the target's body has not run.
            // refresh_direct_bindings fills it just before the importing body starts.
            DeclarativeEnvironment::create_immutable_binding(agent, declarative, in.local_name);
        } else if (target_env != 0 || r.module == module) {
            // A module that imports from itself uses its own new environment, whether or not the
            // target binding is mutable.
            ModuleEnvironment::create_import_binding(
                agent, env, in.local_name, r.module == module ? env : target_env, r.binding);
        } else {
            // The target has no environment yet (a cycle): an indirect
            // binding once the walk has made every environment.
            walk.pending.push_back({module, in.local_name, r.module, r.binding});
        }
    }

    push_module_context(agent, module);
    const SourceTextModuleRecord snapshot = source_text_module(agent, module);
    // The views point into the strings of snapshot, a local copy that lives until the function
    // returns, so they stay valid while the environments grow.
    std::vector<std::string_view> done;
    for (const std::string& name : snapshot.var_declared_names) {
        // A name may be declared by var several times, but its binding can be created only once:
        // for a, b, a the second a is skipped.
        if (std::find(done.begin(), done.end(), name) != done.end()) continue;
        done.push_back(name);
        Value n = String::from_str(agent, name);
        DeclarativeEnvironment::create_mutable_binding(agent, declarative, n, false);
        // A var binding starts as undefined and can be read before its declaration runs, unlike
        // the lexical bindings below.
        DeclarativeEnvironment::initialize_binding(agent, declarative, n, Value::undefined());
    }
    for (const ModuleLexicalDeclaration& d : snapshot.lexical_declarations) {
        Value n = String::from_str(agent, d.bound_name);
        if (d.is_constant) {
            DeclarativeEnvironment::create_immutable_binding(agent, declarative, n);
        } else {
            DeclarativeEnvironment::create_mutable_binding(agent, declarative, n, false);
        }
        // Functions are set up at linking, so they can be called before the body reaches them,
        // also by other modules of a cycle. Any other lexical declaration stays uninitialized, and
        // reading it early is an error.
        if (d.has_function) {
            RootScope scope(agent);
            // The name is rooted because creating the function allocates, and the binding is
            // looked up by that name afterwards.
            ScopedValue name_root = ScopedValue::scope(agent, n);
            Value function = instantiate_module_function(agent, module, d, env);
            DeclarativeEnvironment::initialize_binding(agent, declarative, name_root.get(agent),
                                                       function);
        }
    }
    // The name contains asterisks, which no identifier can, so it cannot clash with a declaration
    // of the script. The value is set when the body runs.
    if (snapshot.has_default_binding)
        DeclarativeEnvironment::create_immutable_binding(agent, declarative,
                                                         String::from_str(agent, "*default*"));
    pop_execution_context(agent);
    return {};
}

// Returns the next free index, as the evaluation walk does. For A and B that import each other, A
// gets 0 and B gets 1; B finds A still Linking and lowers its ancestor index to 0. B therefore
// closes nothing, and A then takes both off the stack.
JsResult<uint32_t> inner_module_linking(Agent& agent, uint32_t module, LinkWalk& walk,
                                        uint32_t index) {
    {
        SourceTextModuleRecord& m = source_text_module(agent, module);
        // Linking means a cycle back into the stack; the other states were linked before. Neither
        // needs a new index or a second environment.
        if (m.status == Status::Linking || m.status == Status::Linked ||
            m.status == Status::EvaluatingAsync || m.status == Status::Evaluated)
            return index;
        if (m.status != Status::Unlinked) panic("assertion failed: module.status == Unlinked");
        m.status = Status::Linking;
        m.dfs_index = index;
        m.dfs_ancestor_index = index;
    }
    index = next_index(index);
    walk.stack.push_back(module);
    const std::vector<uint32_t> requests = source_text_module(agent, module).requested_modules;
    for (uint32_t request : requests) {
        uint32_t required = get_imported_module(agent, module, request);
        KORVA_TRY(next, inner_module_linking(agent, required, walk, index));
        index = *next;
        const SourceTextModuleRecord& r = source_text_module(agent, required);
        // Only a dependency still on the stack can lower the ancestor index. One that is Linked
        // belongs to a closed component and says nothing about this one.
        if (r.status == Status::Linking) {
            SourceTextModuleRecord& m = source_text_module(agent, module);
            m.dfs_ancestor_index =
                std::min(module_dfs_ancestor_index(m), module_dfs_ancestor_index(r));
        }
    }
    // The requests come first, so outside a cycle each target already has its environment here and
    // the choice between direct and indirect bindings can be made at once.
    if (auto done = initialize_environment(agent, module, walk); !done) return fail(done.error());
    SourceTextModuleRecord& m = source_text_module(agent, module);
    if (module_dfs_ancestor_index(m) == module_dfs_index(m)) {
        for (;;) {
            uint32_t top = walk.stack.back();
            walk.stack.pop_back();
            // The whole component becomes Linked together, once each of its members has an
            // environment.
            source_text_module(agent, top).status = Status::Linked;
            if (top == module) break;
        }
    }
    return index;
}

}  // namespace

// A depth-first index exists only after a walk has entered the module. The panic keeps an unset
// index from being taken for 0, which is a real index.
uint32_t module_dfs_index(const SourceTextModuleRecord& m) {
    if (!m.dfs_index) panic("Attempted to get [[DFSIndex]] of new module");
    return *m.dfs_index;
}

// The linking and evaluation walks both read the index through here, and each sets it on entering
// a module before anything compares it.
uint32_t module_dfs_ancestor_index(const SourceTextModuleRecord& m) {
    if (!m.dfs_ancestor_index) panic("Attempted to get [[DFSAncestorIndex]] of new module");
    return *m.dfs_ancestor_index;
}

// Links everything reachable from the module. Bindings into a cycle are postponed until the walk
// has succeeded, because their target environments do not exist earlier.
JsResult<> link_module(Agent& agent, uint32_t module) {
    LinkWalk walk;
    RootScope scope(agent);
    auto result = inner_module_linking(agent, module, walk, 0);
    if (!result) {
        // The modules go back to Unlinked without their environments, so a
        // later link builds them again.
        for (uint32_t m : walk.stack) {
            SourceTextModuleRecord& record = source_text_module(agent, m);
            record.status = Status::Unlinked;
            // Clearing the index matters: initialize_environment stops the agent if it finds an
            // environment already set.
            record.environment = 0;
        }
        return fail(result.error());
    }
    for (const PendingImportBinding& p : walk.pending) {
        uint32_t target = source_text_module(agent, p.target).environment;
        // A successful walk has given each module it entered an environment, so a missing one here
        // is an internal error.
        if (target == 0) panic("internal error: entered unreachable code");
        ModuleEnvironment::create_import_binding(agent,
                                                 source_text_module(agent, p.module).environment,
                                                 p.local_name, target, p.target_name);
    }
    return {};
}

// Pushes a context that runs as the module itself, for linking and for the body. The environment
// must be set first, and the caller has to pop the context again on every path.
void push_module_context(Agent& agent, uint32_t module) {
    const SourceTextModuleRecord& m = source_text_module(agent, module);
    ExecutionContext context;
    context.script_or_module_kind = kScriptOrModuleModule;
    context.script_or_module = module;
    context.lexical_environment = EnvironmentIndex::module(m.environment);
    // Top-level var and lexical declarations of a module share one environment, so both fields
    // refer to the same one.
    context.variable_environment = context.lexical_environment;
    context.source_code = m.source_code;
    context.strict = 1;
    context.function = Value::unit(Tag::Object);
    context.realm = m.realm;
    push_execution_context(agent, context);
}

}  // namespace korva
