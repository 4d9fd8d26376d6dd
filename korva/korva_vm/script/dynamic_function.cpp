// CreateDynamicFunction: the Function constructors' source text is parsed
// as a script that must be exactly one function declaration of the asked
// kind; its body is compiled and the function closes over the realm's
// global environment.
#include "korva/korva_vm/script/dynamic_function.h"

#include <memory>
#include <string>
#include <vector>

#include "korva/js_allocator/arena.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/functions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/interpreter/interpreter_operations.h"
#include "korva/korva_vm/object/constructor_prototypes.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/compile_services.h"
#include "korva/korva_vm/script/function_objects.h"
#include "korva/korva_vm/script/script.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/source_code/source_code.h"
#include "korva/propagate/propagate.h"

namespace korva::script {

namespace {

namespace ast = js_ast;
using source_code::SourceCode;
using source_code::SourceKind;

// One function kind: the source prefix that spells it, the flags its parsed declaration must show,
// and the prototype to fall back on. The flags have to agree with the prefix, since the parsed
// declaration is compared with them and a mismatch ends in a SyntaxError.
struct KindRow {
    std::string_view prefix;
    bool generator;
    bool async;
    ProtoIntrinsic fallback;
};
// Indexed directly by the `kind` argument, so the row order is part of the interface: kind 2
// selects "async function", with generator false and async true.
constexpr KindRow kKinds[] = {
    {"function", false, false, ProtoIntrinsic::Function},
    {"function*", true, false, ProtoIntrinsic::GeneratorFunction},
    {"async function", false, true, ProtoIntrinsic::AsyncFunction},
    {"async function*", true, true, ProtoIntrinsic::AsyncGeneratorFunction},
};

// Raises the exception in the agent; callers still wrap the result in `fail` to return it.
JsError syntax_error(Agent& agent, std::string_view text) {
    return throw_exception_with_message(agent, ExceptionType::SyntaxError, std::string(text));
}

}  // namespace

// Works in stages that must keep their order: convert the arguments to text, parse and check it,
// compile, look up the prototype, then build the function. Conversion and prototype lookup can run
// script, so values needed after them are held in roots and read back through `get`.
JsResult<Value> create_dynamic_function(Agent& agent, Value constructor, uint8_t kind,
                                        std::span<Value> parameters, Value body) {
    // The bound is the last index of `kKinds`, so a new row has to raise it too.
    if (kind > 3) panic("an unknown dynamic function kind");
    const KindRow& row = kKinds[kind];
    RootScope scope(agent);
    const ScopedValue constructor_root = ScopedValue::scope(agent, constructor);
    const ScopedValue body_root = ScopedValue::scope(agent, body);
    std::vector<ScopedValue> parameter_roots;
    parameter_roots.reserve(parameters.size());
    // All parameters are rooted before the first conversion, because a `toString` method run for
    // one of them may collect while the others still wait.
    for (Value p : parameters) parameter_roots.push_back(ScopedValue::scope(agent, p));

    // ToString of every parameter in order, then of the body.
    std::string source(row.prefix);
    // For kind 0, parameters "a" and "b" and body "return a", the finished text is `function
    // anonymous(a,b`, then `) {`, `return a` and `}`, each on its own line.
    source += " anonymous(";
    for (size_t i = 0; i < parameter_roots.size(); ++i) {
        JsResult<Value> text = to_string(agent, parameter_roots[i].get(agent));
        KORVA_RETURN_IF_ERROR(text);
        if (i > 0) source += ',';
        // The text is copied into `source` at once, so the converted string needs no root across
        // the next conversion.
        source += text_of_string(agent, *text);
    }
    JsResult<Value> body_text = to_string(agent, body_root.get(agent));
    KORVA_RETURN_IF_ERROR(body_text);
    // The line break before the parenthesis ends a `//` comment in the last parameter, which would
    // otherwise swallow `) {`. The one before the closing brace does the same for the body.
    source += "\n) {\n";
    source += text_of_string(agent, *body_text);
    source += "\n}";

    // Holds the parsed tree, so it has to outlive the compilation below.
    Arena arena;
    FrontEndWatch watch(agent);
    const std::optional<js_parser::InterruptHook> interrupt = watch.hook();
    auto parsed = SourceCode::parse_source(arena, source, SourceKind::script(), interrupt);
    Diagnostics errors;
    // Filled only when both parsing and checking succeed; the compile context dereferences it.
    std::optional<js_semantic::SemanticResult> semantic;
    if (!parsed) {
        errors = std::move(parsed.error());
    } else if (auto checked = SourceCode::check_program(*parsed, SourceKind::script(), interrupt);
               !checked) {
        errors = std::move(checked.error());
    } else {
        semantic.emplace(std::move(*checked));
    }
    if (!errors.empty()) apply_interruption_contract(agent, errors);
    // Tested before the diagnostics, so a terminated agent gets the termination Error and not a
    // SyntaxError.
    if (agent.termination_state != kTerminationRunning)
        return fail(throw_exception_with_static_message(
            agent, ExceptionType::Error,
            agent.termination_state == kTerminationOutOfMemory ? "Script terminated: out of memory"
                                                               : "Script terminated: interrupted"));
    if (!errors.empty()) return fail(syntax_error(agent, errors[0].message()));

    // Exactly one function declaration of the kind, no directive: text that
    // closes the function early parses as more than one statement.
    const ast::Program& program = *parsed;
    // A body of `} function g() {` yields two declarations, so the size is 2 and the text is
    // rejected.
    const bool single = program.directives.empty() && program.body.size() == 1 &&
                        program.body[0].tag == ast::StatementTag::FunctionDeclaration;
    const ast::Function* declaration = single ? program.body[0].as<ast::Function>() : nullptr;
    if (!declaration || declaration->generator != row.generator || declaration->async != row.async)
        return fail(syntax_error(agent, "Invalid function source text."));

    const uint32_t realm = current_realm(agent);
    // Cleared first, so that an error found after compiling belongs to this compilation.
    agent.pending_compile_error.reset();
    bytecode::FunctionExpressionRecord compiled;
    {
        ExecutionContext compiling;
        compiling.realm = realm;
        // Makes the function's realm the running one while compiling; it is popped before any
        // compile error is thrown, which leaves the caller's context on top again.
        agent.execution_context_stack.push_back(compiling);
        bytecode::CompileContext ctx(agent, engine_compile_services(), *semantic, {});
        ast::Expression node{ast::ExpressionTag::FunctionExpression,
                             const_cast<ast::Function*>(declaration)};
        compiled =
            bytecode::compile_function_body(ctx, {bytecode::function_kind_of(node), node, false});
        agent.execution_context_stack.pop_back();
    }
    if (agent.pending_compile_error) {
        // Copied out because the reset destroys the stored text.
        const std::string message(*agent.pending_compile_error);
        agent.pending_compile_error.reset();
        return fail(syntax_error(agent, message));
    }
    // The prototype's lookup may run script (a getter, a proxy trap) and so
    // collect: the compiled code is rooted until the function holds it.
    (void)Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable,
                                                         compiled.executable);
    JsResult<std::optional<Value>> prototype =
        get_prototype_from_constructor(agent, constructor_root.get(agent), row.fallback);
    KORVA_RETURN_IF_ERROR(prototype);
    if (!prototype->has_value()) {
        // The default is the one of the new target's realm, which differs
        // from the function's own only for a new target of another realm.
        const uint32_t target_realm = get_function_realm(agent, constructor_root.get(agent));
        if (target_realm != realm)
            *prototype = default_prototype(realm_record(agent, target_realm), row.fallback);
    }
    // Undefined only fills the root when there is no prototype; the presence test further down
    // keeps it from being installed.
    const ScopedValue prototype_root =
        ScopedValue::scope(agent, prototype->value_or(Value::undefined()));
    const RealmRecord& record = realm_record(agent, realm);
    // Closing over the global environment means that a body of `return x` reads the global `x`,
    // even when the calling function has a local of that name.
    const Value function =
        instantiate_function_template(agent, compiled, String::from_str(agent, "anonymous"),
                                      EnvironmentIndex::global(record.global_environment), 0);
    // The last use of `source`, which is moved from here. The function gets the assembled text as
    // its own source code.
    const uint32_t source_code =
        alloc_source_code(agent, std::make_shared<const std::string>(std::move(source)), true);
    ECMAScriptFunctionRecord& made =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}];
    made.source_code = source_code;
    made.script_or_module_kind = 2;
    made.script_or_module = 0;
    // Without a value, the function keeps the prototype it was instantiated with.
    if (prototype->has_value())
        Object::internal_set_prototype(agent, function, prototype_root.get(agent));
    return function;
}

}  // namespace korva::script
