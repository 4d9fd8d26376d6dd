/*
 * Turns source text into a script record and runs it once in a realm. Compiling parses and checks
 * the text, gathers the names declared at top level, compiles the functions to initialize and the
 * body, and stores the result under a one-based handle in records shared through the agent.
 * Evaluation then pushes an execution context, creates the global bindings from the gathered
 * lists, takes the code out of the record and runs it. Parse and compile failures come back as
 * diagnostics, which run_script turns into a thrown error, while failures during evaluation are
 * JavaScript errors from the start.
 */
#include "korva/korva_vm/script/script.h"

#include "korva/korva_vm/script/give_back.h"

#include <unordered_set>

#include "korva/js_allocator/arena.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/functions.h"
#include "korva/korva_vm/env/declarations.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_body.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/compile_services.h"
#include "korva/korva_vm/script/dynamic_function.h"
#include "korva/korva_vm/script/eval.h"
#include "korva/korva_vm/script/first_call.h"
#include "korva/korva_vm/script/function_objects.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva::script {
namespace ast = js_ast;
using source_code::SourceCode;
using source_code::SourceKind;

// Bytes charged for the records kept here.
constexpr uint32_t kScriptRecordBytes = 96;

// The records are made on first use, so an agent that compiles no script carries none.
ScriptRecords& script_records(Agent& agent) {
    if (!agent.script_records) agent.script_records = std::make_shared<ScriptRecords>();
    return *agent.script_records;
}

std::string text_of_string(Agent& agent, Value source) {
    // The view into the string is turned into an owned copy before the NoGc scope ends.
    NoGc scope(agent);
    StringText text(scope, source);
    return wtf8_to_string_lossy(text.text().view());
}

// Stores a text and returns its one-based handle, leaving 0 free to mean no source. A handle from
// the free list is used before the list of records grows.
uint32_t alloc_source_code(Agent& agent, std::shared_ptr<const std::string> text,
                           bool compiled_as_script) {
    ScriptRecords& records = script_records(agent);
    agent.add_allocated(kSourceCodeRecordBytes);
    // The charge is cut to the room left in the 32-bit counter. With 10 bytes of room, a text of
    // 50 bytes adds 10, and the counter stops at its maximum instead of wrapping to a small
    // number.
    agent.add_payload(uint32_t(
        std::min<size_t>(text->size(), UINT32_MAX - agent.payload_bytes_since_collection)));
    if (!text) panic("a source record without a text");
    if (!records.free_source_codes.empty()) {
        const uint32_t handle = records.free_source_codes.back();
        records.free_source_codes.pop_back();
        SourceCodeRecord& reused = records.source_codes.at(handle - 1);
        // An entry on the free list must have been emptied when it was given back, as
        // give_back_script does. A text found here means the handle is still in use.
        if (reused.text) panic("a freed source handle that holds a text");
        reused = {std::move(text), compiled_as_script};
        return handle;
    }
    records.source_codes.push_back({std::move(text), compiled_as_script});
    return uint32_t(records.source_codes.size());
}

// Besides 0 and handles past the end, this refuses a handle whose record was given back, which
// shows by its missing text.
const SourceCodeRecord& source_code_record(Agent& agent, uint32_t handle) {
    ScriptRecords& records = script_records(agent);
    if (handle == 0 || handle > records.source_codes.size() ||
        !records.source_codes[handle - 1].text)
        invalid_handle_panic("SourceCode(" + std::to_string(handle) + ")");
    return records.source_codes[handle - 1];
}

// Stores a compiled script and returns its one-based handle. The body and the functions to
// initialize get global roots here, since the record alone does not keep their code alive;
// script_evaluation takes these roots back.
uint32_t alloc_script(Agent& agent, ScriptRecord record) {
    ScriptRecords& records = script_records(agent);
    agent.add_allocated(kScriptRecordBytes);
    if (!record.executable_roots.empty()) panic("a new Script already roots its code");
    auto root = [&](uint32_t executable) {
        // An executable of 0 means there is no code to root yet.
        if (executable != 0)
            record.executable_roots.push_back(
                global_root_record(agent, kRootExecutable, executable));
    };
    if (record.executable) root(*record.executable);
    for (const FunctionDeclarationEntry& f : record.functions_to_initialize)
        root(f.function.executable);
    records.scripts.push_back(std::move(record));
    return uint32_t(records.scripts.size());
}

// The reference is good until scripts are added or removed, so callers that run other code look
// the record up again by handle.
ScriptRecord& script_record(Agent& agent, uint32_t handle) {
    ScriptRecords& records = script_records(agent);
    if (handle == 0 || handle > records.scripts.size())
        invalid_handle_panic("Script(" + std::to_string(handle) + ")");
    return records.scripts[handle - 1];
}

// Makes an interrupted parse or check visible on the agent, so that run_script can tell it from a
// real syntax error. Other diagnostics change nothing.
void apply_interruption_contract(Agent& agent, const Diagnostics& diagnostics) {
    if (!SourceCode::is_interruption(diagnostics)) return;
    // A termination state set earlier is kept and not overwritten by the weaker news of an
    // interruption.
    if (agent.termination_state == kTerminationRunning)
        agent.termination_state = kTerminationInterrupted;
    agent.poll_countdown = 1;
}

std::string syntax_error_text(const Diagnostics& diagnostics) {
    // With several diagnostics the first one is reported; an empty list still gives a usable text.
    if (diagnostics.empty()) return "SyntaxError: invalid script";
    return "SyntaxError: " + std::string(diagnostics[0].message());
}

// ---- compilation
// ----------------------------------------------------------------------------------------------

namespace {

// Appends to the list without clearing it or dropping repeats. The pattern {a, b: [c]} adds a and
// c, because b is a property key and binds nothing.
void bound_names(const ast::BindingPattern& pattern, std::vector<std::string>& out) {
    std::vector<const ast::BindingIdentifier*> ids;
    bytecode::collect_bound_names(pattern, ids);
    for (const ast::BindingIdentifier* id : ids) out.emplace_back(id->name.view());
}

bool is_lexical(ast::VariableDeclarationKind kind) {
    return kind != ast::VariableDeclarationKind::Var;
}

}  // namespace

// Directives are held apart from the body statements, yet they count as expression statements for
// the script's completion value. The last one is therefore loaded before the body is compiled: a
// script of 'a'; 'b'; gives "b", and a later body statement with a value replaces it.
void compile_body_with_directives(bytecode::CompileContext& ctx, const ast::Program& program) {
    if (!program.directives.empty()) {
        const ast::StringLiteral& last =
            program.directives[program.directives.size() - 1].expression;
        ctx.ec.add_instruction_with_constant(
            bytecode::Instruction::StoreConstant,
            ctx.create_string_literal(last.value.view(), last.lone_surrogates));
        ctx.completion_state = bytecode::CompletionState::InResult;
    }
    bytecode::compile_script_body(ctx, program);
}

// Copies the source into a shared string, so the caller's buffer need not outlive the call.
std::expected<uint32_t, Diagnostics> compile_script(Agent& agent, std::string_view source,
                                                    uint32_t realm) {
    return compile_script(agent, std::make_shared<const std::string>(source), realm);
}

// Compiles a script without running any of it and returns its handle, or the diagnostics. The
// order matters: parse, check, gather declarations, compile the functions, compile the body, and
// store the record last, when nothing can fail any more.
std::expected<uint32_t, Diagnostics> compile_script(Agent& agent,
                                                    std::shared_ptr<const std::string> text,
                                                    uint32_t realm) {
    const std::string_view source = *text;
    // Code compiled here may call eval.
    if (!agent.perform_eval) agent.perform_eval = &perform_eval;
    if (!agent.create_dynamic_function) agent.create_dynamic_function = &create_dynamic_function;
    // The tree and its tables stay with the functions whose bodies wait for
    // their first call.
    const auto kept = std::make_shared<KeptScript>();
    // This second owner keeps the characters in place after the text is moved into the source
    // record below, and for functions compiled later from the same tree.
    kept->text = text;
    kept->realm = realm;
    FrontEndWatch watch(agent);
    const std::optional<js_parser::InterruptHook> interrupt = watch.hook();
    auto parsed = SourceCode::parse_source(kept->arena, source, SourceKind::script(), interrupt);
    if (!parsed) {
        apply_interruption_contract(agent, parsed.error());
        return std::unexpected(std::move(parsed.error()));
    }
    // The program is moved to its lasting place before the check, so the semantic result is built
    // for the tree that the compiler will use.
    ast::Program& program = kept->program.emplace(std::move(*parsed));
    auto checked = SourceCode::check_program(program, SourceKind::script(), interrupt);
    if (!checked) {
        apply_interruption_contract(agent, checked.error());
        return std::unexpected(std::move(checked.error()));
    }
    const js_semantic::SemanticResult& semantic = kept->semantic.emplace(std::move(*checked));
    // This one decision governs both the functions nested in the code and the top-level ones
    // below, so a script is either compiled in full now or leaves function bodies to their first
    // call.
    const bool later = may_compile_on_first_call(program, semantic);
    const uint32_t source_code = alloc_source_code(agent, std::move(text), true);
    const bool strict = ast::has_use_strict_in_directives(program.directives);
    // Cleared so that an error found after the compile belongs to this script and not to an
    // earlier one.
    agent.pending_compile_error.reset();

    ScriptRecord record;
    record.realm = realm;
    record.source_code = source_code;
    record.strict = strict;
    // Gathers the let, const and class names of the top level. Lexical names inside blocks belong
    // to their blocks and are not looked for here.
    for (const ast::Statement s : program.body) {
        if (s.tag == ast::StatementTag::VariableDeclaration) {
            const ast::VariableDeclaration& d = *s.as<ast::VariableDeclaration>();
            if (!is_lexical(d.kind)) continue;
            for (const ast::VariableDeclarator& v : d.declarations) {
                std::vector<std::string> names;
                bound_names(v.id, names);
                for (std::string& name : names) {
                    // The name is copied here and moved in the next statement; the other order
                    // would store an empty name.
                    record.lexically_declared_names.push_back(name);
                    record.lexically_scoped_declarations.push_back(
                        {std::move(name), d.kind == ast::VariableDeclarationKind::Const});
                }
            }
        } else if (s.tag == ast::StatementTag::ClassDeclaration) {
            const ast::Class& c = *s.as<ast::Class>();
            if (!c.has_id) continue;
            record.lexically_declared_names.emplace_back(c.id.name.view());
            // A class binding is marked as not const, so instantiation makes it mutable, like let.
            record.lexically_scoped_declarations.push_back({std::string(c.id.name.view()), false});
        }
    }
    const std::vector<VarScopedDeclaration> declarations =
        collect_var_scoped_declarations(program.body);
    // Two lists come out of this. var_names holds vars and functions and is checked against
    // lexical bindings; declared_var_names holds vars alone and decides which var bindings are
    // made. For var a; function f(){} they are a, f and a.
    for (const VarScopedDeclaration& d : declarations) {
        if (d.kind == VarScopedKind::VariableDeclarator) {
            bound_names(d.declarator()->id, record.var_names);
            bound_names(d.declarator()->id, record.declared_var_names);
        } else if (d.function()->has_id) {
            record.var_names.emplace_back(d.function()->id.name.view());
        }
    }

    // The compiler's services read the running realm: compile in a context
    // of the script's realm that runs no code.
    ExecutionContext compiling;
    compiling.realm = realm;
    agent.execution_context_stack.push_back(compiling);
    // Takes the compiling context off again on the error return as well as on success.
    struct Pop {
        Agent& agent;
        ~Pop() { agent.execution_context_stack.pop_back(); }
    } pop{agent};

    bytecode::CompileOptions options;
    options.strict = strict;
    if (later) options.function_compiler = first_call_function_compiler(agent, *kept);
    bytecode::CompileContext ctx(agent, engine_compile_services(), semantic, options);
    // Outside strict mode a function declared in a block can also make a var of the same name.
    // Each such function is marked for the compiler, while its name is listed once even when two
    // blocks declare it.
    if (!strict) {
        std::unordered_set<std::string_view> names;
        for (const ast::Function* f : bytecode::var_bound_block_functions(program.body, nullptr)) {
            ctx.var_bound_functions.insert(f);
            if (names.insert(f->id.name.view()).second)
                record.block_function_names.emplace_back(f->id.name.view());
        }
    }
    // The functions to initialize: the last declaration of each name, at
    // its own place in source order.
    std::unordered_set<std::string_view> seen;
    std::vector<FunctionDeclarationEntry> functions;
    // Walking backwards makes the last declaration of a name win, as the first one met is kept.
    // For f, g, f the walk keeps the second f and then g; the reversal after the loop gives g, f,
    // which is source order.
    for (auto it = declarations.rbegin(); it != declarations.rend(); ++it) {
        if (it->kind != VarScopedKind::FunctionDeclaration) continue;
        const ast::Function& f = *it->function();
        if (!f.has_id) panic("a hoisted function declaration has a name");
        if (!f.body) panic("ECMAScriptFunction cannot refer to a TypeScript function declaration");
        if (!seen.insert(f.id.name.view()).second) continue;
        // The declaration is wrapped as a function expression node, the form the body request
        // carries. The tree itself is not changed.
        ast::Expression node{ast::ExpressionTag::FunctionExpression,
                             const_cast<ast::Function*>(&f)};
        bytecode::FunctionBodyRequest request{bytecode::function_kind_of(node), node, strict};
        FunctionDeclarationEntry entry{std::string(f.id.name.view()),
                                       later ? leave_for_first_call(*kept, ctx, request)
                                             : bytecode::compile_function_body(ctx, request)};
        // The name is left empty in the template, since instantiation supplies it from the entry's
        // own text.
        entry.function.name = Value::empty();
        functions.push_back(std::move(entry));
    }
    record.functions_to_initialize.assign(std::make_move_iterator(functions.rbegin()),
                                          std::make_move_iterator(functions.rend()));

    compile_body_with_directives(ctx, program);
    const uint32_t executable = ctx.finish();
    // An error left on the agent while compiling is handed back in the same form as a parse error,
    // so callers handle one kind of failure.
    if (agent.pending_compile_error) {
        std::string_view message = *agent.pending_compile_error;
        agent.pending_compile_error.reset();
        Diagnostics only;
        only.push_back(JsDiagnostic::error(std::string(message)));
        return std::unexpected(std::move(only));
    }
    record.executable = executable;
    return alloc_script(agent, std::move(record));
}

// ---- global declaration instantiation
// ----------------------------------------------------------------------

namespace {

JsError syntax_error(Agent& agent, std::string_view before, std::string_view name,
                     std::string_view after) {
    return throw_exception_with_message(
        agent, ExceptionType::SyntaxError,
        std::string(before) + std::string(name) + std::string(after));
}
JsError type_error(Agent& agent, std::string_view before, std::string_view name,
                   std::string_view after) {
    return throw_exception_with_message(
        agent, ExceptionType::TypeError,
        std::string(before) + std::string(name) + std::string(after));
}

}  // namespace

// Creates a script's global bindings in two phases. First the names are checked against what the
// global environment already holds, and a refusal ends the call before this script has made a
// binding. Then the bindings are made: vars of block functions, lexical names, functions, and last
// the remaining vars.
JsResult<> global_declaration_instantiation(Agent& agent, uint32_t script,
                                            uint32_t global_environment) {
    RootScope scope(agent);
    // The script's lists are read by index: the records may move while
    // functions are instantiated (nothing here adds a script, but stay safe).
    const uint32_t declarative = global_record(agent, global_environment).declarative;
    const Value global_object = GlobalEnvironment::global_object(agent, global_environment);
    auto name_value = [&](std::string_view name) { return String::from_str(agent, name); };

    for (const std::string& name : script_record(agent, script).lexically_declared_names) {
        const Value n = name_value(name);
        bool conflict = DeclarativeEnvironment::has_binding(agent, declarative, n);
        if (!conflict) {
            KORVA_TRY(property, Object::internal_get_own_property(agent, global_object,
                                                                  PropertyKey::from_string(n)));
            // A property that cannot be reconfigured blocks a lexical name. So let undefined is
            // refused, while let Array is allowed and shadows the global property.
            conflict = property->has_value() && !(*property)->configurable;
        }
        if (conflict)
            return std::unexpected(
                syntax_error(agent, "Redeclaration of restricted global property '", name, "'."));
    }
    // The reverse check: a var or function may not take a name that an earlier script declared
    // with let, const or class.
    for (const std::string& name : script_record(agent, script).var_names)
        if (DeclarativeEnvironment::has_binding(agent, declarative, name_value(name)))
            return std::unexpected(
                syntax_error(agent, "Redeclaration of lexical binding '", name, "'."));

    std::unordered_set<std::string> declared_functions;
    {
        const auto& functions = script_record(agent, script).functions_to_initialize;
        for (size_t i = functions.size(); i-- > 0;) {
            const std::string name = script_record(agent, script).functions_to_initialize[i].name;
            // Names gathered here are skipped when vars are made, so var f; function f(){} makes
            // one binding, holding the function.
            declared_functions.insert(name);
            KORVA_TRY(can, GlobalEnvironment::can_declare_global_function(agent, global_environment,
                                                                          name_value(name)));
            if (!*can)
                return std::unexpected(
                    type_error(agent, "Cannot declare of global function '", name, "'."));
        }
    }
    std::vector<std::string> vars_to_create;
    std::unordered_set<std::string> vars_seen;
    for (const std::string& name : script_record(agent, script).declared_var_names) {
        if (declared_functions.contains(name)) continue;
        auto can =
            GlobalEnvironment::can_declare_global_var(agent, global_environment, name_value(name));
        KORVA_RETURN_IF_ERROR(can);
        if (!*can)
            return std::unexpected(
                type_error(agent, "Cannot declare global variable '", name, "'."));
        // Repeated vars are made once, in the order of their first appearance.
        if (vars_seen.insert(name).second) vars_to_create.push_back(name);
    }

    // A block function's var is made unless a lexical binding or the global
    // object stands in the way; its block then only binds it there.
    const size_t block_function_count = script_record(agent, script).block_function_names.size();
    for (size_t i = 0; i < block_function_count; ++i) {
        const std::string name = script_record(agent, script).block_function_names[i];
        if (DeclarativeEnvironment::has_binding(agent, declarative, name_value(name))) continue;
        auto can =
            GlobalEnvironment::can_declare_global_var(agent, global_environment, name_value(name));
        KORVA_RETURN_IF_ERROR(can);
        // Names that a function or var of this script already covers are left to the steps below.
        // A name that cannot be declared is skipped silently here, whereas for a plain var it is a
        // TypeError.
        if (!*can || declared_functions.contains(name) || vars_seen.contains(name)) continue;
        JsResult<> bound = GlobalEnvironment::create_global_var_binding(agent, global_environment,
                                                                        name_value(name), false);
        if (!bound) return bound;
        vars_seen.insert(name);
    }

    const size_t lexical_count = script_record(agent, script).lexically_scoped_declarations.size();
    for (size_t i = 0; i < lexical_count; ++i) {
        // The entry is copied, so it stays whole if creating the binding moves the script records.
        const LexicalDeclarationEntry entry =
            script_record(agent, script).lexically_scoped_declarations[i];
        const Value n = name_value(entry.name);
        JsResult<> created =
            entry.is_const
                ? GlobalEnvironment::create_immutable_binding(agent, global_environment, n)
                : GlobalEnvironment::create_mutable_binding(agent, global_environment, n, false);
        if (!created) return created;
    }
    const size_t function_count = script_record(agent, script).functions_to_initialize.size();
    for (size_t i = 0; i < function_count; ++i) {
        const FunctionDeclarationEntry entry =
            script_record(agent, script).functions_to_initialize[i];
        // A scope for each function, so the roots of its name and object are dropped at the end of
        // the step and do not pile up over a long list.
        RootScope step(agent);
        ScopedValue name = ScopedValue::scope(agent, name_value(entry.name));
        const Value function =
            instantiate_function_template(agent, entry.function, name.get(agent),
                                          EnvironmentIndex::global(global_environment), 0);
        // The new function is rooted because creating its binding may allocate and so start a
        // collection.
        ScopedValue function_root = ScopedValue::scope(agent, function);
        JsResult<> bound = GlobalEnvironment::create_global_function_binding(
            agent, global_environment, name.get(agent), function_root.get(agent), false);
        if (!bound) return bound;
    }
    for (const std::string& name : vars_to_create) {
        JsResult<> bound = GlobalEnvironment::create_global_var_binding(agent, global_environment,
                                                                        name_value(name), false);
        if (!bound) return bound;
    }
    return {};
}

// ---- evaluation
// ---------------------------------------------------------------------------------------------

void give_back_script(Agent& agent, uint32_t script, uint64_t executables_before) {
    ScriptRecords& records = script_records(agent);
    // Handles are positions in the list, so the last script alone can be removed without shifting
    // the others.
    if (script == 0 || script != records.scripts.size()) return;
    const ScriptRecord& record = records.scripts.back();
    // The script made its source record itself, when it was compiled.
    const uint32_t source = record.source_code;
    // A script that still has its code or its roots has not been evaluated and must stay.
    if (record.executable || !record.executable_roots.empty() || source == 0 ||
        source > records.source_codes.size())
        return;
    // Code made since the caller took the count could belong to a function that still names this
    // source.
    if (agent.executables_made != executables_before) return;
    // Classes and dynamic imports can hold on to the source or script after the run. The search is
    // a plain text match, so a string that merely contains "class" also keeps the records, which
    // costs memory and nothing else.
    const std::shared_ptr<const std::string>& text = records.source_codes[source - 1].text;
    if (!text || text->find("class") != std::string::npos ||
        text->find("import") != std::string::npos)
        return;
    records.scripts.pop_back();
    if (source == records.source_codes.size()) {
        records.source_codes.pop_back();
    } else {
        // Records further down the list must keep their positions, so this one is emptied and its
        // handle put up for reuse. The empty text is what source_code_record and alloc_source_code
        // test for.
        records.source_codes[source - 1] = SourceCodeRecord{};
        records.free_source_codes.push_back(source);
    }
    // Takes back the two record charges made by alloc_script and alloc_source_code.
    agent.release_allocated(kScriptRecordBytes + kSourceCodeRecordBytes);
}

// Runs a compiled script in its own realm and returns its completion value or the thrown error.
// The code is taken out of the record on the way, so a second call with the same handle panics.
JsResult<Value> script_evaluation(Agent& agent, uint32_t script) {
    const ScriptRecord& record = script_record(agent, script);
    const uint32_t global_environment = realm_record(agent, record.realm).global_environment;
    if (global_environment == 0) panic("a realm without a global environment evaluates a script");
    ExecutionContext context;
    context.script_or_module_kind = kScriptOrModuleScript;
    context.script_or_module = script;
    context.lexical_environment = EnvironmentIndex::global(global_environment);
    context.variable_environment = context.lexical_environment;
    context.source_code = record.source_code;
    context.strict = record.strict ? 1 : 0;
    context.realm = record.realm;
    const size_t depth = agent.execution_context_stack.size();
    agent.execution_context_stack.push_back(context);
    struct Pop {
        Agent& agent;
        size_t depth;
        ~Pop() {
            // Pops just when the stack is deeper than before the push, so a stack already unwound
            // by other code does not lose a context of the caller.
            if (agent.execution_context_stack.size() > depth)
                agent.execution_context_stack.pop_back();
        }
    } pop{agent, depth};

    if (!record.executable) panic("a Script is evaluated once");
    // An error is held back until the code and lists are released below. Returning at once would
    // leave the roots in place for a script that can no longer run.
    JsResult<> declared = global_declaration_instantiation(agent, script, global_environment);
    if (agent.execution_context_stack.empty()) panic("Agent is corrupted");
    // Instantiation may run other code; this makes sure the context on top is again the one pushed
    // here before its script is looked up.
    const ExecutionContext& top = agent.execution_context_stack.back();
    if (top.script_or_module_kind != kScriptOrModuleScript || top.script_or_module != script)
        panic("Expected Script");

    // The code is taken: from here the running frame (or nothing, after a
    // failed instantiation) keeps it alive.
    ScriptRecord& running = script_record(agent, top.script_or_module);
    const uint32_t executable = *running.executable;
    running.executable.reset();
    // Once these roots are gone, nothing here keeps the executable alive until it is scoped below,
    // so no step that could collect may be put between the two.
    for (uint32_t slot : running.executable_roots)
        (void)global_take_record(agent, slot, kRootExecutable);
    running.executable_roots.clear();
    // The declaration lists served the instantiation alone.
    ScriptRecord emptied;
    emptied.realm = running.realm;
    emptied.source_code = running.source_code;
    emptied.strict = running.strict;
    running = std::move(emptied);
    KORVA_RETURN_IF_ERROR(declared);

    JsResult<Value> result;
    {
        RootScope scope(agent);
        // The scoped slot roots the executable while it runs. The block ends before the executable
        // is given back, so the root is gone by then.
        const Value slot =
            Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, executable)
                .raw();
        result = into_js_result(ArgumentsList::with_scoped(agent, slot.heap_index(), std::nullopt));
    }
    // The body ran once and nothing names it: its Executable goes at once.
    agent.give_back_executable(executable);
    return result;
}

// Compiles and runs in one step. The script record stays afterwards; this function does not call
// give_back_script.
JsResult<Value> run_script(Agent& agent, uint32_t realm, std::string_view source) {
    auto compiled = compile_script(agent, source, realm);
    if (!compiled) {
        // The message is a view into the diagnostics, so it must be used while compiled is alive.
        const std::string_view message = compiled.error().empty()
                                             ? std::string_view("invalid script")
                                             : compiled.error()[0].message();
        // An interrupted parse also arrives as a failed compile. The agent's state tells the two
        // apart, and the caller then gets a termination error instead of a SyntaxError.
        if (agent.termination_state != kTerminationRunning)
            return std::unexpected(throw_termination_error(agent));
        return std::unexpected(
            throw_exception_with_message(agent, ExceptionType::SyntaxError, message));
    }
    return script_evaluation(agent, *compiled);
}

}  // namespace korva::script
