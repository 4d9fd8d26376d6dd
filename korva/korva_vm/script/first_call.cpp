#include "korva/korva_vm/script/first_call.h"

#include <limits>
#include <unordered_set>
#include <vector>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/script/compile_services.h"

namespace korva::script {
namespace ast = js_ast;
using bytecode::FunctionExpressionRecord;

namespace {

// A body waiting for its first call: the function node in the kept tree
// and how the enclosing code would have compiled it.
struct WaitingBody final : bytecode::UncompiledBody {
    std::shared_ptr<KeptScript> script;
    ast::Expression function;
    bytecode::FunctionKind kind = bytecode::FunctionKind::Function;
    bool strict = false;
    bool global_sites_permitted = true;
};

// Enough for the names of the functions a program calls.
constexpr uint32_t kMemoSlots = 1024;

uint32_t source_length_of(const ast::Expression& function) {
    if (function.tag == ast::ExpressionTag::ArrowFunctionExpression) {
        const auto& a = *function.as<ast::ArrowFunctionExpression>();
        return a.span.end - a.span.start;
    }
    const auto& f = *function.as<ast::Function>();
    return f.span.end - f.span.start;
}

void compile_waiting_body(Agent& agent, uint32_t executable) {
    if (executable == 0 || executable > agent.executables.size())
        panic("a waiting body is not an Executable");
    // Held here: the record is replaced by the compiled one below.
    const std::shared_ptr<const bytecode::UncompiledBody> held =
        agent.executables[executable - 1].uncompiled;
    if (!held) return;
    const WaitingBody& body = static_cast<const WaitingBody&>(*held);
    KeptScript& script = *body.script;

    // The compiler's services read the running realm: compile in a context
    // of the script's realm that runs no code.
    ExecutionContext compiling;
    compiling.realm = script.realm;
    agent.execution_context_stack.push_back(compiling);
    struct Pop {
        Agent& agent;
        ~Pop() { agent.execution_context_stack.pop_back(); }
    } pop{agent};
    // A body below the size limit records no capacity error, and the early
    // errors of the compiler were ruled out for the whole script; the
    // driver's state stays as it was.
    const std::optional<std::string_view> pending = agent.pending_compile_error;

    if (!script.strings) script.strings = std::make_unique<bytecode::StringMemo>(kMemoSlots);
    const bytecode::EnclosingCode enclosing{agent,
                                            engine_compile_services(),
                                            *script.semantic,
                                            body.strict,
                                            body.global_sites_permitted,
                                            first_call_function_compiler(agent, script),
                                            script.strings.get()};
    const bytecode::FunctionBodyRequest request{body.kind, body.function, false, false};
    const uint32_t compiled = bytecode::compile_function_body(enclosing, request).executable;
    agent.pending_compile_error = pending;
    // The compiled body takes the waiting record's place, so every function
    // holding the handle finds it; nothing named its own handle yet.
    if (compiled == 0 || compiled > agent.executables.size() || compiled == executable)
        panic("a compiled body is not an Executable of its own");
    agent.executables[executable - 1] = std::move(agent.executables[compiled - 1]);
    agent.give_back_executable(compiled);
}

std::optional<FunctionExpressionRecord> compile_standard_later(void* data,
                                                               bytecode::CompileContext& parent,
                                                               const ast::Expression& function) {
    const bytecode::FunctionBodyRequest request{bytecode::function_kind_of(function), function,
                                                false, false};
    return leave_for_first_call(*static_cast<KeptScript*>(data), parent, request);
}

}  // namespace

bool may_compile_on_first_call(const ast::Program& program,
                               const js_semantic::SemanticResult& semantic) {
    return program.source_text.size() >= kFirstCallScriptBytes && !semantic.catch_patterns &&
           program.estimated_nesting <= kFirstCallNestingLimit;
}

bytecode::FunctionCompiler first_call_function_compiler(Agent& agent, KeptScript& script) {
    agent.compile_uncompiled_body = &compile_waiting_body;
    return bytecode::FunctionCompiler{&script, &compile_standard_later};
}

FunctionExpressionRecord leave_for_first_call(KeptScript& script, bytecode::CompileContext& parent,
                                              const bytecode::FunctionBodyRequest& request) {
    const bytecode::EnclosingCode enclosing = bytecode::enclosing_code_of(parent);
    if (source_length_of(request.function) >= kCompiledAtOnceBytes)
        return bytecode::compile_function_body(enclosing, request);
    auto body = std::make_shared<WaitingBody>();
    body->script = script.shared_from_this();
    body->function = request.function;
    body->kind = request.kind;
    body->strict = enclosing.strict || request.strict;
    body->global_sites_permitted = enclosing.global_sites_permitted;
    Agent& agent = parent.agent();
    bytecode::Executable waiting;
    waiting.uncompiled = std::move(body);
    const uint32_t handle = agent.add_executable(std::move(waiting));
    return bytecode::function_body_record(enclosing, request, handle);
}

void compile_waiting_bodies(Agent& agent, std::vector<uint32_t> executables) {
    std::unordered_set<uint32_t> seen;
    while (!executables.empty()) {
        const uint32_t handle = executables.back();
        executables.pop_back();
        if (handle == 0 || !seen.insert(handle).second) continue;
        if (handle > agent.executables.size()) panic("a waiting body is not an Executable");
        compile_waiting_body(agent, handle);
        const bytecode::Executable& e = agent.executables[handle - 1];
        for (const FunctionExpressionRecord& f : e.function_expressions())
            executables.push_back(f.executable);
        for (const FunctionExpressionRecord& f : e.arrow_function_expressions())
            executables.push_back(f.executable);
        for (const bytecode::ClassInitializerRecord& c : e.class_initializers())
            executables.push_back(c.field_initializers);
        executables.push_back(e.executable_word);
    }
}

uint32_t waiting_body_count(const Agent& agent) {
    uint32_t n = 0;
    for (const bytecode::Executable& e : agent.executables)
        if (e.uncompiled) ++n;
    return n;
}

}  // namespace korva::script
