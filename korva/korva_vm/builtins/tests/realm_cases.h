#pragma once
// Tables of script cases that each run in a realm of their own, for
// builtins whose cases replace or extend other builtins.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace korva::testing_script {

struct FreshRealm : ScriptFixture {
    void TestBody() override {}
};

// Defines a global function of the realm that runs `behaviour`, as a host
// would: the cases' own tools (detaching a buffer, reading records).
inline void define_global_function(ScriptFixture& f, std::string_view name,
                                   BuiltinBehaviour behaviour) {
    const Value fn = create_builtin_function(f.agent, behaviour,
                                             {.name = name, .length = 2, .realm = 0, .prefix = {}});
    const Value global = f.agent.heap.realms[RealmIndex{f.realm}].global_object;
    ASSERT_TRUE(create_data_property_or_throw(f.agent, global, intrinsic_key(f.agent, name), fn));
}

// Runs every case after `prelude` in a fresh realm; with `collect_everywhere`
// a collection runs at every safepoint of the interpreter.
inline void expect_cases_in_fresh_realms(std::string_view prelude,
                                         std::initializer_list<Case> cases,
                                         bool collect_everywhere = false) {
    for (const Case& c : cases) {
        FreshRealm realm;
        if (collect_everywhere) realm.collect_at_every_safepoint();
        const std::string source = std::string(prelude) + std::string(c.source);
        EXPECT_EQ(realm.eval(source), c.expected) << c.source;
    }
}

}  // namespace korva::testing_script
