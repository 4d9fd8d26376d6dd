/*
 * Wraps the fallible prototype operations so that a thrown error is recorded as a test failure and
 * then reads as no prototype or as a refused change.
 */
#pragma once
// Reading and setting prototypes in tests, expecting no thrown error.
#include <gtest/gtest.h>

#include <optional>

#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/prototypes.h"

namespace korva::object_testing {

inline std::optional<Value> prototype_of(Agent& agent, Value o) {
    JsResult<std::optional<Value>> r = internal_get_prototype_of(agent, o);
    EXPECT_TRUE(r);
    return r ? *r : std::nullopt;
}
inline bool set_prototype(Agent& agent, Value o, std::optional<Value> p) {
    JsResult<bool> r = internal_set_prototype_of(agent, o, p);
    EXPECT_TRUE(r);
    return r && *r;
}
// Compares handles, so an equal but distinct object fails, and a null prototype matches nothing.
inline bool is(std::optional<Value> p, Value expected) {
    return p && p->same_handle(expected);
}
inline void freeze(Agent& agent, Value o) {
    ASSERT_TRUE(Object::internal_prevent_extensions(agent, o));
}

}  // namespace korva::object_testing
