#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/string/strings.h"

namespace korva::heap_gc {
namespace {

using I = bytecode::Instruction;

std::string text_of(Agent& agent, Value v) {
    EXPECT_EQ(v.tag(), Tag::String);
    Text t = agent.heap.strings[StringIndex{v.heap_index()}].as_text();
    return std::string(reinterpret_cast<const char*>(t.data), t.length);
}

struct Safepoints : ::testing::Test {
    Agent agent;
    void SetUp() override {
        install_interpreter(agent);
        install_collector(agent);
        ExecutionContext context;
        context.strict = 0;
        agent.execution_context_stack.push_back(context);
    }
    uint32_t install(const testing_code::Code& program, std::vector<Value> constants) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(program.bytes);
        bytes->insert(bytes->end(), 8, 0);
        auto code = std::make_shared<bytecode::ExecutableCode>();
        code->instructions = bytes;
        code->constants = std::move(constants);
        bytecode::Executable exe;
        exe.instructions = bytes;
        exe.instruction_length = uint32_t(bytes->size());
        exe.code = code;
        exe.case_tables = std::make_shared<std::vector<bytecode::CaseTableEntry>>();
        agent.executables.push_back(std::move(exe));
        return uint32_t(agent.executables.size());
    }
    ExecutionResult run(uint32_t exe, std::vector<Value> stack) {
        Vm vm = Vm::create(agent);
        for (Value v : stack) vm.stack.push_back(v);
        return Vm::run(agent, vm, exe);
    }
    void garbage(int n) {
        for (int i = 0; i < n; ++i) String::from_str(agent, "garbage string " + std::to_string(i));
    }
};

TEST_F(Safepoints, TheFirstThresholdIsTheFloorWithoutALimit) {
    EXPECT_EQ(agent.collection_threshold, agent.allowance_floor);
    EXPECT_NE(agent.collect_garbage, nullptr);
    AgentOptions options;
    options.heap_limit = 4u << 20;
    options.initial_heap_size = 3u << 20;
    Agent limited(options);
    install_collector(limited);
    EXPECT_EQ(limited.collection_threshold, 256u << 10);  // a quarter of 1 MiB headroom, at least 256 KiB
}

TEST_F(Safepoints, ARunningFrameIsCollectedWithItsValuesRewritten) {
    garbage(30);
    Value in_slot = String::from_str(agent, "a value in a register of the running frame");
    garbage(30);
    Value constant = String::from_str(agent, "a constant of the running code");
    // Two runs: one answers its register 0, the other its constant; each is
    // collected at its first safepoint, with its frame parked.
    testing_code::Code from_slot;
    from_slot.op(I::GetValueFromIndex).u16(0).op(I::Return);
    testing_code::Code from_constant;
    from_constant.op(I::StoreConstant).u16(0).op(I::Return);
    uint32_t slot_exe = install(from_slot, {});
    uint32_t constant_exe = install(from_constant, {constant});
    uint64_t before = agent.collection_counter;
    agent.collection_threshold = 0;  // due at the first safepoint
    ExecutionResult r = run(slot_exe, {in_slot});
    ASSERT_EQ(r.kind, ExecutionResultKind::Return);
    EXPECT_EQ(agent.collection_counter, before + 1);
    EXPECT_TRUE(agent.vm_stack.empty());
    // The garbage went; the register value and the constant moved down.
    EXPECT_EQ(agent.heap.strings.size(), 2u);
    EXPECT_EQ(text_of(agent, r.value), "a value in a register of the running frame");
    EXPECT_EQ(r.value.heap_index(), 1u);
    agent.collection_threshold = 0;
    garbage(5);
    ExecutionResult c = run(constant_exe, {});
    ASSERT_EQ(c.kind, ExecutionResultKind::Return);
    EXPECT_EQ(text_of(agent, c.value), "a constant of the running code");
    EXPECT_EQ(c.value.heap_index(), 1u);
    EXPECT_EQ(agent.heap.strings.size(), 1u);
    EXPECT_GT(agent.collection_threshold, 0u);
}

}  // namespace
}  // namespace korva::heap_gc
