// Array literals built from bytecode: from the values on the stack, or
// element by element with holes.
#include <gtest/gtest.h>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/object_model.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;
using I = bytecode::Instruction;
using testing_code::Code;

// Runs literal bytecode in a realm with an array prototype. The Vm is a member, so a test can look
// at the stack that a run left behind as well as at its result.
struct ArrayLiteralsTest : ::testing::Test {
    EngineFixture e;
    Agent& agent = e.agent;

    void SetUp() override {
        install_interpreter(agent);
        // Array "length" writes need the object model's own array rules.
        install_object_model(agent);
        RealmRecord& r = agent.heap.realms[RealmIndex{e.realm}];
        r.array_prototype =
            OrdinaryObject::value_of(create_empty_object(agent, r.object_prototype));
    }

    // The constants are set through the block that install_code hands back, which has to happen
    // before Vm::run. The values in `stack` lie below whatever the code pushes.
    ExecutionResult run(const Code& c, std::vector<Value> constants,
                        std::vector<Value> stack = {}) {
        std::shared_ptr<bytecode::ExecutableCode> block;
        uint32_t exe =
            testing_code::install_code(agent, c.bytes, testing_code::CodeTables{}, &block);
        block->constants = std::move(constants);
        // A new Vm for each run drops the stack of the run before, so only the values given here
        // are below the literal's.
        vm = Vm::create(agent);
        for (Value v : stack) vm.stack.push_back(v);
        return Vm::run(agent, vm, exe);
    }
    // The elements as integers, -1 for a hole.
    std::vector<int64_t> elements(Value array) {
        std::vector<int64_t> out;
        const uint32_t n = Array::length(agent, array.heap_index());
        for (uint32_t i = 0; i < n; ++i) {
            Value v = Array::element(agent, array.heap_index(), i);
            // A hole is stored as the empty value, which has no integer payload to read. The
            // marker -1 is unambiguous because the tests store positive integers only.
            out.push_back(v.is_empty() ? -1 : v.signed_payload());
        }
        return out;
    }

    Vm vm;
};

TEST_F(ArrayLiteralsTest, ArrayFromStackTakesTheTopValuesInSourceOrder) {
    // With n = 0 the instruction has to give an empty array and leave the stack alone.
    for (uint16_t n : {uint16_t(0), uint16_t(1), uint16_t(3)}) {
        Code c;
        for (uint16_t i = 0; i < n; ++i) c.op(I::LoadConstant).u16(i);
        c.op(I::ArrayFromStack).u16(n).op(I::Return);
        // All three constants are given each time, but only the first n are loaded. For n = 1 the
        // stack is 9, 1 before the instruction, and afterwards it is 9 with the array [1] as the
        // result.
        ExecutionResult r =
            run(c, {Value::integer(1), Value::integer(2), Value::integer(3)}, {Value::integer(9)});
        ASSERT_EQ(r.kind, ExecutionResultKind::Return);
        ASSERT_EQ(r.value.tag(), Tag::Array);
        std::vector<int64_t> expected;
        for (int64_t i = 1; i <= n; ++i) expected.push_back(i);
        EXPECT_EQ(elements(r.value), expected);
        ASSERT_EQ(vm.stack.size(), 1u) << "the values are taken, the one below stays";
        EXPECT_EQ(vm.stack[0].signed_payload(), 9);
    }
}

TEST_F(ArrayLiteralsTest, PushesAndElisionsFillACreatedArray) {
    // [1, , 2, , ] with capacity 0: the storage grows with the pushes.
    Code c;
    // Load moves the new array to the stack, where the pushes and elisions find it, because the
    // result register is needed for each value to be pushed.
    c.op(I::ArrayCreate).u16(0).op(I::Load);
    c.op(I::StoreConstant).u16(0).op(I::ArrayPush).op(I::ArrayElision);
    c.op(I::StoreConstant).u16(1).op(I::ArrayPush).op(I::ArrayElision);
    // Five more pushes bring the array to nine elements.
    for (int i = 0; i < 5; ++i) c.op(I::StoreConstant).u16(2).op(I::ArrayPush);
    // Store takes the array off the stack into the result register for Return. This is also why
    // the stack is empty at the end.
    c.op(I::Store).op(I::Return);
    ExecutionResult r = run(c, {Value::integer(1), Value::integer(2), Value::integer(3)});
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << error_message(agent, r.value);
    ASSERT_EQ(r.value.tag(), Tag::Array);
    EXPECT_EQ(elements(r.value), (std::vector<int64_t>{1, -1, 2, -1, 3, 3, 3, 3, 3}));
    EXPECT_TRUE(vm.stack.empty());
}

}  // namespace
