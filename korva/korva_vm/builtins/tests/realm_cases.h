#pragma once
// Tables of script cases that each run in a realm of their own, for
// builtins whose cases replace or extend other builtins.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva::testing_script {

struct FreshRealm : ScriptFixture {
    void TestBody() override {}
};

// Runs every case after `prelude` in a fresh realm; with `collect_everywhere`
// a collection runs at every safepoint of the interpreter.
inline void expect_cases_in_fresh_realms(std::string_view prelude, std::initializer_list<Case> cases,
                                         bool collect_everywhere = false) {
    for (const Case& c : cases) {
        FreshRealm realm;
        if (collect_everywhere) realm.collect_at_every_safepoint();
        const std::string source = std::string(prelude) + std::string(c.source);
        EXPECT_EQ(realm.eval(source), c.expected) << c.source;
    }
}

}  // namespace korva::testing_script
