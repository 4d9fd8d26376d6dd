/*
 * Builds a ready-to-use Agent for object tests and offers short helpers to make strings, keys,
 * objects, properties and builtin functions in it. The constructor installs the object model,
 * pushes a realm, fills its prototypes and then enters an execution context, so a test body starts
 * with all of that in place. The helpers go through the one agent and realm held by the fixture.
 * Text and error helpers turn heap values back into std::string for comparison.
 */
#pragma once
// An Agent with the object model installed, a realm whose intrinsic
// prototypes are plain objects, and a running context in that realm.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/string/strings.h"

namespace korva::object_testing {

// Two values are the same handle (inline values: the same payload).
#define EXPECT_VALUE(a, b) EXPECT_TRUE((a).same_handle(b))

// A host measurement of the heap that counts how often the heap-limit
// check asks for it.
struct Measure {
    uint32_t bytes = 0;
    int asked = 0;
};
inline std::optional<uint32_t> measured(void* data) {
    auto* m = static_cast<Measure*>(data);
    ++m->asked;
    return m->bytes;
}

struct ObjectFixture : ::testing::Test {
    Agent agent;
    uint32_t realm = 0;

    ObjectFixture() {
        install_object_model(agent);
        realm = agent.heap.realms.push(RealmRecord{}).one_based;
        RealmRecord& r = agent.heap.realms[RealmIndex{realm}];
        // The root prototype has null as its own prototype and must exist first: the loops below
        // link the other prototypes to it.
        r.object_prototype = object(Value::null());
        for (Value* p : {&r.boolean_prototype, &r.number_prototype, &r.bigint_prototype,
                         &r.string_prototype, &r.symbol_prototype, &r.function_prototype,
                         &r.map_prototype, &r.set_prototype, &r.promise_prototype})
            *p = object(r.object_prototype);
        for (Value& p : r.error_prototypes) p = object(r.object_prototype);
        r.array_prototype = object(r.object_prototype);
        for (Value& p : r.prototypes) p = object(r.object_prototype);
        ExecutionContext context;
        context.realm = realm;
        push_execution_context(agent, context);
    }

    RealmRecord& realm_record() { return agent.heap.realms[RealmIndex{realm}]; }
    Value str(std::string_view text) { return String::from_str(agent, text); }
    PropertyKey key(std::string_view text) { return PropertyKey::from_string(str(text)); }
    Value object(Value prototype) {
        return OrdinaryObject::value_of(create_empty_object(agent, prototype));
    }
    Value object() { return object(realm_record().object_prototype); }
    // Writes straight to PropertyStorage by heap index, not through
    // Object::internal_define_own_property. The ASSERT ends this helper on failure, not the
    // calling test.
    void define(Value o, PropertyKey k, Value v, bool writable = true, bool enumerable = true,
                bool configurable = true) {
        ASSERT_TRUE(
            PropertyStorage::set(agent, o.heap_index(), o, k,
                                 PropertyDescriptor::data(v, writable, enumerable, configurable)));
    }
    void define(Value o, std::string_view k, Value v) { define(o, key(k), v); }
    // Passing undefined for the setter still makes the field present, so the property is an
    // accessor with a getter alone.
    void define_accessor(Value o, PropertyKey k, Value getter, Value setter) {
        PropertyDescriptor d;
        d.get = getter;
        d.set = setter;
        d.enumerable = true;
        d.configurable = true;
        ASSERT_TRUE(PropertyStorage::set(agent, o.heap_index(), o, k, d));
    }
    Value builtin(BuiltinBehaviour behaviour, bool constructor = false) {
        BuiltinFunctionRecord r;
        r.behaviour = behaviour;
        // The function belongs to the fixture's realm, so the constructor must have set that index
        // first.
        r.realm = realm;
        r.constructor = constructor;
        return create_builtin_function(agent, r);
    }
    std::string message(const JsError& e) { return error_message(agent, e.value); }
    std::string text(Value s) { return text_for_message(agent, s); }
};

}  // namespace korva::object_testing
