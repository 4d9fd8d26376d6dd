#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/generator_records.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/string/strings.h"

namespace korva::heap_gc {
namespace {

using I = bytecode::Instruction;

std::string safepoint_text_of(Agent& agent, Value v) {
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
        return agent.add_executable(std::move(exe));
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
    EXPECT_EQ(limited.collection_threshold,
              256u << 10);  // a quarter of 1 MiB headroom, at least 256 KiB
}

TEST_F(Safepoints, ARunningFrameIsCollectedWithItsValuesRewritten) {
    RootScope scope(agent);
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
    // The first run's code is named only by its running frame; the second
    // run's code waits in a root.
    Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, constant_exe);
    uint64_t before = agent.collection_counter;
    agent.collection_threshold = 0;  // due at the first safepoint
    ExecutionResult r = run(slot_exe, {in_slot});
    ASSERT_EQ(r.kind, ExecutionResultKind::Return);
    EXPECT_EQ(agent.collection_counter, before + 1);
    EXPECT_TRUE(agent.vm_stack.empty());
    // The garbage went; the register value and the constant moved down.
    EXPECT_EQ(agent.heap.strings.size(), 2u);
    EXPECT_EQ(safepoint_text_of(agent, r.value), "a value in a register of the running frame");
    EXPECT_EQ(r.value.heap_index(), 1u);
    agent.collection_threshold = 0;
    garbage(5);
    ExecutionResult c = run(constant_exe, {});
    ASSERT_EQ(c.kind, ExecutionResultKind::Return);
    EXPECT_EQ(safepoint_text_of(agent, c.value), "a constant of the running code");
    EXPECT_EQ(c.value.heap_index(), 1u);
    EXPECT_EQ(agent.heap.strings.size(), 1u);
    EXPECT_GT(agent.collection_threshold, 0u);
}

// Large texts bring the next collection on with the bytes they use, not only
// the 44 bytes of their records: a heap of a few records holding megabytes
// of text (a host's inputs) is collected at the next safepoint once the
// allowance is used, and the texts nothing names are freed.
TEST_F(Safepoints, LargeTextsBringTheCollectionOnAsRecordsDo) {
    struct Case {
        const char* what;
        // Makes texts of about `bytes` in all; none is kept.
        void (*make)(Agent&, uint32_t bytes);
    };
    const Case cases[] = {
        {"one heap string",
         [](Agent& a, uint32_t bytes) { String::from_str(a, std::string(bytes, 'x')); }},
        // The operands use half the allowance, the store the rest.
        {"a concatenation into a shared store",
         [](Agent& a, uint32_t bytes) {
             RootScope scope(a);
             ScopedValue left =
                 ScopedValue::scope(a, String::from_str(a, std::string(bytes / 4, 'l')));
             Value right = String::from_str(a, std::string(bytes / 4, 'r'));
             String::concat(a, left.get(a), right);
         }},
    };
    testing_code::Code body;
    body.op(I::StoreConstant).u16(0).op(I::Return);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
        const uint32_t threshold = agent.collection_threshold;
        ASSERT_GT(threshold, 4096u);
        // A small text takes its length off the allowance.
        String::from_str(agent, std::string(1000, 's'));
        EXPECT_EQ(agent.collection_threshold, threshold - 1000);
        EXPECT_FALSE(agent.allocated_since_collection >= agent.collection_threshold);
        c.make(agent, threshold);
        EXPECT_TRUE(agent.allocated_since_collection >= agent.collection_threshold);
        const uint64_t before = agent.collection_counter;
        const uint32_t exe = install(body, {Value::empty()});
        ASSERT_EQ(run(exe, {}).kind, ExecutionResultKind::Return);
        EXPECT_EQ(agent.collection_counter, before + 1);
        EXPECT_EQ(agent.heap.strings.size(), 0u);
        EXPECT_EQ(agent.string_store_accounting->live_bytes.load(), 0u);
    }
}

// Code that no root, function, generator, other code or frame names gives
// back its code and constants; the handles of all Executables stay, and a
// freed one is never handed out again.
TEST_F(Safepoints, CodeNothingNamesIsFreedAndItsHandleMadeAgain) {
    RootScope scope(agent);
    testing_code::Code body;
    body.op(I::StoreConstant).u16(0).op(I::Return);
    auto code_with = [&](const std::string& text) {
        return install(body, {String::from_str(agent, text)});
    };
    const uint32_t dead = code_with("dead code's constant");
    const uint32_t rooted = code_with("rooted code's constant");
    Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, rooted);
    const uint32_t fields = code_with("field code's constant");
    const uint32_t function_code = code_with("function code's constant");
    agent.executables[function_code - 1].executable_word = fields;
    ECMAScriptFunctionRecord f;
    f.executable = function_code;
    ScopedValue function = ScopedValue::scope(
        agent,
        Value::heap(Tag::ECMAScriptFunction, agent.heap.functions.ecmascript.push(f).one_based));
    const uint32_t generator_code = code_with("generator code's constant");
    GeneratorRecord g;
    g.state = uint32_t(GeneratorState::Completed);
    g.executable = generator_code;
    ScopedValue generator = ScopedValue::scope(
        agent,
        Value::heap(Tag::Generator, agent.heap.generators.generators.push(std::move(g)).one_based));
    const uint32_t also_dead = code_with("other dead code's constant");

    ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
    const InterpreterOperations& ops = *agent.interpreter_operations;
    for (uint32_t e : {rooted, fields, function_code, generator_code}) {
        EXPECT_TRUE(ops.is_executable(agent, e)) << e;
        ASSERT_EQ(agent.executables[e - 1].code->constants.size(), 1u);
        EXPECT_EQ(agent.executables[e - 1].code->constants[0].tag(), Tag::String);
    }
    for (uint32_t e : {dead, also_dead}) EXPECT_FALSE(ops.is_executable(agent, e)) << e;
    EXPECT_FALSE(agent.executables[dead - 1].code);
    // The dead record after the last live one is cut.
    EXPECT_EQ(agent.executables.size(), generator_code);
    // The constants of the freed code died with it; the others moved down.
    EXPECT_EQ(agent.heap.strings.size(), 4u);
    EXPECT_EQ(safepoint_text_of(agent, agent.executables[rooted - 1].code->constants[0]),
              "rooted code's constant");
    EXPECT_EQ(run(rooted, {}).value.heap_index(), 1u);
    // Nothing names the freed handle any more: new code takes it first.
    EXPECT_EQ(code_with("new code"), dead);
    EXPECT_EQ(code_with("more new code"), also_dead);
    EXPECT_EQ(function.get(agent).heap_index(), 1u);
    EXPECT_EQ(generator.get(agent).heap_index(), 1u);
}

// A binding site's name that is a heap string lives while its code does,
// though nothing else names it, and the site names it where it moved.
TEST_F(Safepoints, BindingSiteNamesKeepTheirStrings) {
    RootScope scope(agent);
    testing_code::Code body;
    body.op(I::Return);
    String::from_str(agent, "a string nothing names");
    const uint32_t code = install(body, {});
    Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, code);
    const Value name = String::from_str(agent, "a name only a binding site holds");
    ASSERT_EQ(name.heap_index(), 2u);
    agent.executables[code - 1].binding_site_caches.push_back(
        bytecode::binding_site_cache_for(name));

    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(collect_and_resize(agent.gc()).outcome, CollectionOutcome::Collected);
        ASSERT_EQ(agent.heap.strings.size(), 1u);
        BindingKey key;
        std::memcpy(key.bytes, agent.executables[code - 1].binding_site_caches[0].name, 8);
        ASSERT_EQ(key.bytes[0], 0) << "the name is no heap string";
        EXPECT_EQ(safepoint_text_of(agent, Value::heap(Tag::String, uint32_t(key.number()) + 1)),
                  "a name only a binding site holds");
    }
}

}  // namespace
}  // namespace korva::heap_gc
