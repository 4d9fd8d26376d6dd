/*
 * Calls the Vm's iterator step functions directly from C++, without running a script, against a
 * hand-built Vm placed on the agent's vm_stack. That Vm holds two iterator records, so the tests
 * can tell a change to the top one from a change to the one below. A step that succeeds must leave
 * both alone, and a step that fails must blank the top record in place.
 */
#include <gtest/gtest.h>

#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

JsResult<Value> failing_done(Agent& agent, Value, std::span<Value>, Value) {
    return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                    "done getter failed"));
}

// The caller of a step: a parked Vm with two loop iterators, the inner one
// on top.
struct IteratorStepTest : ObjectFixture {
    Vm caller;
    Value outer = Value::undefined();
    Value inner = Value::undefined();

    IteratorStepTest() {
        outer = object();
        inner = object();
        caller.iterator_stack.push_back(VmIteratorRecord::generic(outer, object()));
        caller.iterator_stack.push_back(VmIteratorRecord::generic(inner, object()));
        // The agent holds a plain pointer to this member, so the entry has to be removed before
        // the fixture's members are destroyed; the destructor body does that.
        agent.vm_stack.push_back(&caller);
    }
    ~IteratorStepTest() override { agent.vm_stack.pop_back(); }

    void expect_entries_intact() {
        ASSERT_EQ(caller.iterator_stack.size(), 2u);
        EXPECT_EQ(caller.iterator_stack[1].kind, VmIteratorKind::GenericIterator);
        EXPECT_VALUE(caller.iterator_stack[1].iterator, inner);
        EXPECT_VALUE(caller.iterator_stack[0].iterator, outer);
    }
};

// The finished object has no value property: done being true is enough for an empty optional,
// which is distinct from an error.
TEST_F(IteratorStepTest, DoneAndValueLeaveTheIteratorStackAlone) {
    Value more = object();
    define(more, "done", Value::boolean(false));
    define(more, "value", Value::integer(4));
    JsResult<std::optional<Value>> step = Vm::iterator_step_result(agent, more);
    ASSERT_TRUE(step);
    ASSERT_TRUE(step->has_value());
    EXPECT_VALUE(**step, Value::integer(4));
    expect_entries_intact();

    Value finished = object();
    define(finished, "done", Value::boolean(true));
    JsResult<std::optional<Value>> done = Vm::iterator_step_result(agent, finished);
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->has_value());
    expect_entries_intact();
}

TEST_F(IteratorStepTest, AFailedStepReleasesOnlyTheTopEntry) {
    struct Case {
        const char* what;
        Value result;
        std::string message;
    };
    Value throwing = object();
    define_accessor(throwing, key("done"), builtin(failing_done), Value::undefined());
    const Case cases[] = {
        {"a primitive result", Value::integer(1), "Iterator returned a non-object result"},
        {"a throwing done getter", throwing, "done getter failed"},
    };
    for (const Case& c : cases) {
        // The previous case blanked this record, so it is set up again before each step.
        caller.iterator_stack[1] = VmIteratorRecord::generic(inner, object());
        JsResult<std::optional<Value>> step = Vm::iterator_step_result(agent, c.result);
        ASSERT_FALSE(step) << c.what;
        EXPECT_EQ(message(step.error()), c.message) << c.what;
        // The failed step overwrites the record rather than popping it, so the stack keeps its
        // depth of two.
        ASSERT_EQ(caller.iterator_stack.size(), 2u) << c.what;
        EXPECT_EQ(caller.iterator_stack[1].kind, VmIteratorKind::EmptySliceIterator) << c.what;
        EXPECT_TRUE(caller.iterator_stack[1].iterator.is_undefined()) << c.what;
        EXPECT_TRUE(caller.iterator_stack[1].next_method.is_undefined()) << c.what;
        EXPECT_EQ(caller.iterator_stack[0].kind, VmIteratorKind::GenericIterator) << c.what;
        EXPECT_VALUE(caller.iterator_stack[0].iterator, outer) << c.what;
    }
}

TEST_F(IteratorStepTest, ReleasingAnEmptyStackDoesNothing) {
    std::vector<VmIteratorRecord> none;
    Vm::release_top_iterator(none);
    EXPECT_TRUE(none.empty());
}

TEST_F(IteratorStepTest, AFailedStepWithoutAParkedVmStopsTheProcess) {
    // The primitive result makes the step fail, and with no Vm on the stack there is no record to
    // release.
    agent.vm_stack.clear();
    EXPECT_DEATH((void)Vm::iterator_step_result(agent, Value::integer(1)), "No VM found");
    // EXPECT_DEATH runs its statement in a child process, so this process goes on and the
    // destructor needs an entry to pop.
    agent.vm_stack.push_back(&caller);
}

}  // namespace
}  // namespace korva::object_testing
