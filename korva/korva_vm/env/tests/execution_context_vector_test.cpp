// The vector of execution contexts that a 32-bit build's stack is: pushes through growth keep every
// context, a push from the stack's own top survives the growth it causes, and a moved or swapped
// stack takes its contexts along.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "korva/korva_vm/env/execution_context.h"

namespace {

using namespace korva;

// A context told apart by `n` in several of its fields.
ExecutionContext numbered(uint32_t n) {
    ExecutionContext c(kScriptOrModuleScript, n, EnvironmentIndex::declarative(n), n + 1, n + 2,
                       uint8_t(n % 2), Value::integer(n), n + 3);
    c.this_override = ThisOverride{EnvironmentIndex::declarative(n), Value::integer(n * 10)};
    c.note_this();
    return c;
}

void expect_numbered(const ExecutionContext& c, uint32_t n) {
    EXPECT_EQ(c.script_or_module, n);
    EXPECT_EQ(c.lexical_environment, EnvironmentIndex::declarative(n));
    EXPECT_EQ(c.variable_environment, EnvironmentIndex::declarative(n));
    EXPECT_EQ(c.source_code, n + 1);
    EXPECT_EQ(c.private_environment, n + 2);
    EXPECT_EQ(c.strict, uint8_t(n % 2));
    EXPECT_TRUE(c.function.bits_equal(Value::integer(n)));
    EXPECT_EQ(c.realm, n + 3);
    ASSERT_TRUE(c.this_override.has_value());
    EXPECT_TRUE(c.this_override->value.bits_equal(Value::integer(n * 10)));
    EXPECT_TRUE(c.this_ready);
}

TEST(ExecutionContextVector, PushesThroughGrowthKeepEveryContextInOrder) {
    ExecutionContextVector stack;
    EXPECT_TRUE(stack.empty());
    for (uint32_t n = 0; n < 100; ++n) {
        const ExecutionContext& top =
            n % 2 ? stack.push_back(numbered(n)) : stack.emplace_back(numbered(n));
        EXPECT_EQ(&top, &stack.back());
        ASSERT_EQ(stack.size(), n + 1);
    }
    EXPECT_GE(stack.capacity(), stack.size());
    for (uint32_t n = 0; n < 100; ++n) expect_numbered(stack[n], n);

    uint32_t n = 99;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) expect_numbered(*it, n--);
    for (uint32_t k = 100; k-- > 50;) {
        expect_numbered(stack.back(), k);
        stack.pop_back();
    }
    EXPECT_EQ(stack.size(), 50u);
    stack.clear();
    EXPECT_TRUE(stack.empty());
}

// The pushes of a copy of the running context (a nested run of the same
// code) name a context of the stack itself; when the stack is full, the
// growth frees what the argument refers to.
TEST(ExecutionContextVector, PushOfItsOwnTopSurvivesTheGrowth) {
    for (uint32_t size = 1; size <= 17; ++size) {
        ExecutionContextVector stack;
        for (uint32_t n = 0; n < size; ++n) stack.push_back(numbered(n));
        while (stack.size() < stack.capacity()) stack.push_back(numbered(size - 1));
        const size_t full = stack.size();
        stack.push_back(stack.back());
        ASSERT_EQ(stack.size(), full + 1) << size;
        expect_numbered(stack.back(), size - 1);
        stack.emplace_back(stack[0]);
        expect_numbered(stack.back(), 0);
    }
}

TEST(ExecutionContextVector, ConstructsInPlaceFromTheFieldsOfAContext) {
    ExecutionContextVector stack;
    ExecutionContext& c = stack.emplace_back(kScriptOrModuleModule, 7u, EnvironmentIndex::module(3),
                                             4u, 0u, uint8_t(1), Value::integer(5), 6u);
    EXPECT_EQ(c.script_or_module_kind, kScriptOrModuleModule);
    EXPECT_EQ(c.variable_environment, EnvironmentIndex::module(3));
    EXPECT_FALSE(c.this_override.has_value());
    EXPECT_FALSE(c.this_ready);
    ExecutionContext& blank = stack.emplace_back();
    EXPECT_FALSE(blank.runs_script());
    EXPECT_EQ(stack.size(), 2u);
}

TEST(ExecutionContextVector, MovesAndSwapsTakeTheContextsAlong) {
    ExecutionContextVector running;
    for (uint32_t n = 0; n < 5; ++n) running.push_back(numbered(n));
    ExecutionContextVector kept;
    std::swap(kept, running);
    EXPECT_TRUE(running.empty());
    ASSERT_EQ(kept.size(), 5u);
    expect_numbered(kept[4], 4);

    running.push_back(numbered(9));
    std::swap(kept, running);
    ASSERT_EQ(running.size(), 5u);
    ASSERT_EQ(kept.size(), 1u);
    expect_numbered(kept.back(), 9);

    ExecutionContextVector moved(std::move(running));
    EXPECT_TRUE(running.empty());
    EXPECT_EQ(running.capacity(), 0u);
    ASSERT_EQ(moved.size(), 5u);
    for (uint32_t n = 0; n < 5; ++n) expect_numbered(moved[n], n);
    moved = std::move(kept);
    ASSERT_EQ(moved.size(), 1u);
    expect_numbered(moved.back(), 9);
    // A stack emptied by a move takes pushes again.
    running.push_back(numbered(2));
    expect_numbered(running.back(), 2);
}

}  // namespace
