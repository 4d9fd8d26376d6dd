#pragma once
// The script tests' fixture: a script runner whose completions read as text
// ("throws TypeError: ..." for a thrown error), and tables of cases.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "korva/korva_vm/interpreter/tests/script_runner.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/value/number_text.h"

namespace korva::testing_script {

struct ScriptFixture : ::testing::Test, ScriptRunner {
    // Runs the source as a script; the completion value or the thrown value.
    ExecutionResult run(std::string_view source) {
        std::optional<ExecutionResult> r = run_script(source);
        EXPECT_TRUE(r.has_value()) << "does not compile: " << source;
        if (!r) return ExecutionResult{ExecutionResultKind::Throw, Value::undefined(), nullptr};
        return std::move(*r);
    }

    static std::string_view kind_name(ExceptionType kind) {
        switch (kind) {
            case ExceptionType::RangeError:
                return "RangeError";
            case ExceptionType::ReferenceError:
                return "ReferenceError";
            case ExceptionType::SyntaxError:
                return "SyntaxError";
            case ExceptionType::TypeError:
                return "TypeError";
            default:
                return "Error";
        }
    }

    // A primitive as text ("undefined", "true", "1.5", a string as it is);
    // an object as "[object]".
    std::string text_of(Value v) {
        if (v.is_string()) return text_for_message(agent, v);
        if (v.is_undefined()) return "undefined";
        if (v.is_null()) return "null";
        if (v.tag() == Tag::Boolean) return v.as_boolean() ? "true" : "false";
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

    // A second realm, its global object reachable as `other`.
    void share_a_second_realm() {
        const Value global = run("this").value;
        const uint32_t second = create_realm(agent);
        ASSERT_TRUE(create_data_property_or_throw(agent, global, intrinsic_key(agent, "other"),
                                                  realm_record(agent, second).global_object)
                        .has_value());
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
