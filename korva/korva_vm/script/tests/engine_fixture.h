#pragma once
// A fresh engine for end-to-end tests: the object model and the interpreter
// installed, one realm, and the completion of a script as text.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/script.h"
#include "korva/korva_vm/string/strings.h"

namespace korva::script::test_engine {

constexpr const char* kKindNames[] = {"Error",          "AggregateError", "EvalError", "RangeError",
                                      "ReferenceError", "SyntaxError",    "TypeError", "URIError"};

struct Engine {
    Agent agent;
    uint32_t realm = 0;

    Engine() {
        install_object_model(agent);
        install_interpreter(agent);
        realm = create_realm(agent);
    }

    std::string describe(Value v) {
        if (v.is_string()) return "'" + text_for_message(agent, v) + "'";
        if (v.is_undefined()) return "undefined";
        if (v.tag() == Tag::Integer) return std::to_string(v.signed_payload());
        if (v.tag() == Tag::Boolean) return v.as_boolean() ? "true" : "false";
        if (v.tag() == Tag::Number) {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g",
                          agent.heap.numbers[NumberIndex{v.heap_index()}]);
            return text;
        }
        if (v.tag() == Tag::Error)
            return std::string(kKindNames[uint8_t(error_kind(agent, v))]) + ": " +
                   error_message(agent, v);
        return "<value of tag " + std::to_string(int(v.tag())) + ">";
    }
    // The completion value, or "throws " and the thrown value.
    std::string run(std::string_view source) {
        JsResult<Value> r = run_script(agent, realm, source);
        if (!r) return "throws " + describe(r.error().value);
        return describe(*r);
    }
    // `run` with a collection at every safepoint (which renumbers the
    // objects and the keys that caches hold), collecting no more after it;
    // the run must have collected.
    std::string run_collecting(std::string_view source) {
        const uint64_t before = agent.collection_counter;
        heap_gc::install_collector_at_every_safepoint(agent);
        std::string completion = run(source);
        agent.collect_garbage = nullptr;
        EXPECT_GT(agent.collection_counter, before) << "no collection ran: " << source;
        return completion;
    }
    // The polls for an interrupt and the bytes of the work bound that
    // running `source` takes from a full budget, with its completion.
    struct WorkUsed {
        std::string completion;
        uint32_t polls = 0;
        uint32_t budget = 0;
    };
    WorkUsed run_counting_work(std::string_view source) {
        WorkUsed used;
        agent.host_hooks.data = &used.polls;
        agent.host_hooks.interrupt_requested = [](void* data) {
            ++*static_cast<uint32_t*>(data);
            return false;
        };
        agent.interpreter_poll_countdown = kPollInterval;
        used.completion = run(source);
        used.budget = kPollInterval - agent.interpreter_poll_countdown;
        agent.host_hooks.interrupt_requested = nullptr;
        agent.host_hooks.data = nullptr;
        return used;
    }
    Value global_object() { return realm_record(agent, realm).global_object; }
    std::optional<PropertyDescriptor> global_property(std::string_view name) {
        auto d = Object::internal_get_own_property(
            agent, global_object(), PropertyKey::from_string(String::from_str(agent, name)));
        EXPECT_TRUE(d.has_value());
        return d ? *d : std::nullopt;
    }
};

// A script and the completion `Engine::run` is to give for it.
struct Case {
    const char* source;
    const char* expected;
};

// Runs each case in an engine of its own.
inline void expect_completions(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        Engine engine;
        EXPECT_EQ(engine.run(cases[i].source), cases[i].expected) << cases[i].source;
    }
}

// A script run after a prelude, named in the failure message.
struct NamedCase {
    const char* name;
    const char* source;
    const char* expected;
    // Also run with a collection at every safepoint.
    bool collecting = true;
};

// Runs each case after `prelude` in an engine of its own, then again with a
// collection at every safepoint (which renumbers the objects and the keys
// that caches hold).
inline void expect_completions_collecting(std::string_view prelude,
                                          std::span<const NamedCase> cases) {
    for (bool collecting : {false, true}) {
        for (const NamedCase& c : cases) {
            if (collecting && !c.collecting) continue;
            Engine engine;
            const std::string source = std::string(prelude) + c.source;
            EXPECT_EQ(collecting ? engine.run_collecting(source) : engine.run(source), c.expected)
                << c.name << (collecting ? " (collecting)" : "");
        }
    }
}

}  // namespace korva::script::test_engine
