#pragma once
// Scripts run from source text: parsed, compiled with the object model's
// own shapes and lookup caches, and run by the interpreter in a fresh realm
// whose context runs script code. A test reads the completion as text, or
// inspects the returned value through the object model.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "korva/js_allocator/arena.h"
#include "korva/js_parser/parser.h"
#include "korva/js_semantic/semantic.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/compile_services.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/shapes.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/value/number_text.h"

namespace korva::testing_script {

inline uint32_t cache_for(void*, Agent& agent, PropertyKey key) { return agent.heap.lookup_caches.cache_for_key(agent, key); }

inline uint32_t literal_shape(void*, Agent& agent, bool null_prototype, const PropertyKey* keys, uint32_t count) {
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    uint32_t shape = ObjectShape::get_shape_for_prototype(agent, null_prototype ? Value::null() : realm.object_prototype);
    for (uint32_t i = 0; i < count; ++i) {
        auto next = ObjectShape::add_property(agent, shape, keys[i]);
        if (!next) ADD_FAILURE() << "a literal shape could not be made";
        shape = next ? *next : shape;
    }
    return shape;
}

inline Value function_prototype_of(void*, Agent& agent) {
    return agent.heap.realms[RealmIndex{current_realm(agent)}].function_prototype;
}

struct ScriptFixture : ::testing::Test {
    Agent agent;
    uint32_t realm = 0;

    ScriptFixture() {
        install_object_model(agent);
        install_interpreter(agent);
        realm = create_realm(agent);
        ExecutionContext context;
        context.script_or_module_kind = kScriptOrModuleScript;
        context.realm = realm;
        context.lexical_environment = EnvironmentIndex::global(agent.heap.realms[RealmIndex{realm}].global_environment);
        context.variable_environment = context.lexical_environment;
        context.strict = 0;
        agent.execution_context_stack.push_back(context);
    }

    bytecode::CompileServices services() {
        bytecode::CompileServices s;
        s.lookup_cache_for_key = cache_for;
        s.shape_for_object_literal = literal_shape;
        s.function_prototype = function_prototype_of;
        return s;
    }

    // Defines a global data property, so that a script can read a value
    // made here (a symbol, a proxy).
    void define_global(std::string_view name, Value value) {
        Value global = agent.heap.realms[RealmIndex{realm}].global_object;
        auto defined = Object::internal_define_own_property(agent, global, intrinsic_key(agent, name),
                                                            PropertyDescriptor::data(value, true, true, true));
        ASSERT_TRUE(defined && *defined);
    }

    // Compiles and runs the source; the completion value or the thrown value.
    ExecutionResult run(std::string_view source) {
        Arena arena;
        std::string text(source);
        js_parser::ParseResult parsed =
            js_parser::Parser::parse(js_parser::ParseRequest{{}, {}, arena, text, std::nullopt});
        EXPECT_TRUE(parsed.errors.empty()) << source;
        js_semantic::SemanticResult semantic = js_semantic::SemanticBuilder::build({}, parsed.program);
        const bytecode::CompileServices table = services();
        const uint32_t exe = bytecode::compile_script(agent, table, parsed.program, semantic, {});
        Vm vm = Vm::create(agent);
        ExecutionResult result = Vm::run(agent, vm, exe);
        Vm::release_buffers(agent, vm);
        return result;
    }

    static std::string_view kind_name(ExceptionType kind) {
        switch (kind) {
            case ExceptionType::RangeError: return "RangeError";
            case ExceptionType::ReferenceError: return "ReferenceError";
            case ExceptionType::SyntaxError: return "SyntaxError";
            case ExceptionType::TypeError: return "TypeError";
            default: return "Error";
        }
    }

    // A primitive as text ("undefined", "true", "1.5", a string as it is);
    // an object as "[object]".
    std::string text_of(Value v) {
        if (v.is_string()) return text_for_message(agent, v);
        if (v.is_undefined()) return "undefined";
        if (v.is_null()) return "null";
        if (v.tag() == Tag::Boolean) return v.bytes[1] ? "true" : "false";
        if (v.is_number()) return text_for_message(agent, number_to_string_radix_10(agent, v));
        if (v.tag() == Tag::Error) {
            const ErrorHeapData& e = agent.heap.errors[ErrorIndex{v.heap_index()}];
            return std::string(kind_name(e.kind)) + ": " + error_message(agent, v);
        }
        if (v.is_symbol()) return "[symbol]";
        return "[object]";
    }

    // The completion as text; a thrown value is "throws " and its text.
    std::string eval(std::string_view source) {
        ExecutionResult r = run(source);
        if (r.kind == ExecutionResultKind::Throw) return "throws " + text_of(r.value);
        return text_of(r.value);
    }

    // The returned object's own property.
    std::optional<PropertyDescriptor> own(Value object, std::string_view key) {
        auto d = Object::internal_get_own_property(agent, object, intrinsic_key(agent, key));
        if (!d) return std::nullopt;
        return *d;
    }
};

// One script and the text its completion must give.
struct Case {
    std::string_view source;
    std::string_view expected;
};

inline void expect_all(ScriptFixture& f, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(f.eval(c.source), c.expected) << c.source;
}

}  // namespace korva::testing_script
