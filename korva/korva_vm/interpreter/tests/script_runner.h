#pragma once
// Scripts run from source text in a fresh realm. `run_script` takes the
// path the engine's hosts take: the script is compiled, its global
// declarations are instantiated and its body is evaluated. `compile` and
// `run_compiled` keep the body alone, compiled once and run any number of
// times, for measured scripts that declare nothing. The tests' fixture and
// the benchmarks stand on it.
#include <optional>
#include <string>
#include <string_view>

#include "korva/js_allocator/arena.h"
#include "korva/js_parser/parser.h"
#include "korva/js_semantic/semantic.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/compiler/compile_services.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/script.h"
#include "korva/korva_vm/string/strings.h"

namespace korva::testing_script {

inline uint32_t cache_for(void*, Agent& agent, PropertyKey key) {
    return agent.heap.lookup_caches.cache_for_key(agent, key);
}

inline uint32_t literal_shape(void*, Agent& agent, bool null_prototype, const PropertyKey* keys,
                              uint32_t count) {
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    uint32_t shape = ObjectShape::get_shape_for_prototype(
        agent, null_prototype ? Value::null() : realm.object_prototype);
    for (uint32_t i = 0; i < count; ++i) {
        auto next = ObjectShape::add_property(agent, shape, keys[i]);
        if (!next) panic("a literal shape could not be made");
        shape = *next;
    }
    return shape;
}

inline Value function_prototype_of(void*, Agent& agent) {
    return agent.heap.realms[RealmIndex{current_realm(agent)}].function_prototype;
}

struct ScriptRunner {
    Agent agent;
    uint32_t realm = 0;

    ScriptRunner() {
        install_object_model(agent);
        install_interpreter(agent);
        realm = create_realm(agent);
        ExecutionContext context;
        context.script_or_module_kind = kScriptOrModuleScript;
        context.realm = realm;
        context.lexical_environment =
            EnvironmentIndex::global(agent.heap.realms[RealmIndex{realm}].global_environment);
        context.variable_environment = context.lexical_environment;
        context.strict = 0;
        agent.execution_context_stack.push_back(context);
    }

    // A collection at every safepoint of the interpreter: entries into
    // script (getters, conversions, constructors), backward jumps and the
    // end of every out-of-line instruction.
    void collect_at_every_safepoint() {
        agent.collect_garbage = [](Agent& a) {
            heap_gc::collect_and_resize(a.gc());
            a.collection_threshold = 0;
        };
        agent.collection_threshold = 0;
    }

    bytecode::CompileServices services() {
        bytecode::CompileServices s;
        s.lookup_cache_for_key = cache_for;
        s.shape_for_object_literal = literal_shape;
        s.function_prototype = function_prototype_of;
        s.create_reg_exp = [](void*, Agent& a, Value pattern, uint8_t flags) {
            return regexp_literal_template(a, pattern, flags);
        };
        return s;
    }

    // Defines a global data property, so that a script can read a value
    // made here (a symbol, a proxy).
    void define_global(std::string_view name, Value value) {
        Value global = agent.heap.realms[RealmIndex{realm}].global_object;
        auto defined =
            Object::internal_define_own_property(agent, global, intrinsic_key(agent, name),
                                                 PropertyDescriptor::data(value, true, true, true));
        if (!defined || !*defined) panic("a global of the script runner could not be defined");
    }

    // Runs the source as a script of the realm: the completion value or the
    // thrown value; none when it does not compile.
    std::optional<ExecutionResult> run_script(std::string_view source) {
        auto compiled = script::compile_script(agent, source, realm);
        if (!compiled) return std::nullopt;
        JsResult<Value> completion = script::script_evaluation(agent, *compiled);
        if (!completion)
            return ExecutionResult{ExecutionResultKind::Throw, completion.error().value, nullptr};
        return ExecutionResult{ExecutionResultKind::Return, *completion, nullptr};
    }

    // Compiles the body alone into an Executable of the Agent (0 when it
    // does not parse): no global declaration is instantiated.
    uint32_t compile(std::string_view source) {
        Arena arena;
        std::string text(source);
        js_parser::ParseResult parsed =
            js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, text, std::nullopt});
        if (!parsed.errors.empty()) return 0;
        js_semantic::SemanticResult semantic =
            js_semantic::SemanticBuilder::build({}, parsed.program);
        const bytecode::CompileServices table = services();
        return bytecode::compile_script(agent, table, parsed.program, semantic, {});
    }
    ExecutionResult run_compiled(uint32_t executable) {
        Vm vm = Vm::create(agent);
        ExecutionResult result = Vm::run(agent, vm, executable);
        Vm::release_buffers(agent, vm);
        return result;
    }
};

}  // namespace korva::testing_script
