// Cached property and global access from bytecode: a counted loop whose
// body reads or writes one named property of an object through its lookup
// cache, or reads a global variable through its binding site. Items are
// property reads, property writes or global reads; the loop around them
// costs what BM_CountedLoop measures per instruction.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/string/strings.h"

namespace {

using namespace korva;
using bytecode::Instruction;

// Both the limit placed in constant 0 of each program and the item factor in Setup::run, so a loop
// body has to make exactly one measured access per pass.
constexpr int64_t kIterations = 100000;

// Appends bytecode in execution order. The body has to start at offset 0, since loop_back always
// jumps there, and constant 0 has to hold the loop limit.
struct Program {
    std::vector<uint8_t> bytes;
    Program& op(Instruction i) {
        bytes.push_back(uint8_t(i));
        return *this;
    }
    // Operands are stored low byte first: 0x1234 becomes 34 12.
    Program& u16(uint16_t v) {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    // Low half first, so all four bytes run from least to most significant: 0x00012345 becomes 45
    // 23 01 00.
    Program& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    // i++ < N (slot 0, constant 0), back to the start.
    void loop_back() { op(Instruction::IncrementIndexJumpIfLessThanConstant).u16(0).u16(0).u32(0); }
};

// An Agent with the object model, one realm with a global environment and
// a running script context in it.
struct Setup {
    Agent agent;
    Value global_object;
    Setup() {
        install_object_model(agent);
        install_interpreter(agent);
        uint32_t realm = agent.heap.realms.push(RealmRecord{}).one_based;
        // The environment is built around this object and the context refers to the environment,
        // so the three are made in that order.
        global_object = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
        uint32_t env = GlobalEnvironment::create(agent, global_object, global_object);
        agent.heap.realms[RealmIndex{realm}].global_environment = env;
        ExecutionContext context;
        context.realm = realm;
        context.strict = 0;
        context.lexical_environment = EnvironmentIndex::global(env);
        context.variable_environment = context.lexical_environment;
        push_execution_context(agent, context);
    }
    Value str(const char* s) { return String::from_str(agent, s); }
    // Gives the cache for a key, not for an object, so it can be requested before the object that
    // will be read exists.
    uint32_t cache(const char* key) {
        return agent.heap.lookup_caches.cache_for_key(agent, PropertyKey::from_string(str(key)));
    }
    // Program operands index these tables by position: `constants` and `caches` from 0, and
    // `sites` is the number of binding sites the program uses.
    uint32_t install(const Program& p, std::vector<Value> constants, std::vector<uint32_t> caches,
                     uint32_t sites) {
        auto bytes = std::make_shared<std::vector<uint8_t>>(p.bytes);
        // The programs emit no Return of their own; when the closing jump is not taken, execution
        // runs on into these zero bytes.
        bytes->insert(bytes->end(), 8, 0);
        auto code = std::make_shared<bytecode::ExecutableCode>();
        code->instructions = bytes;
        code->constants = std::move(constants);
        code->caches = std::move(caches);
        bytecode::Executable exe;
        exe.instructions = bytes;
        // Counts the padding too: the read loop has 9 + 3 + 9 = 21 bytes, giving 29.
        exe.instruction_length = uint32_t(bytes->size());
        exe.code = code;
        exe.binding_site_caches.resize(sites);
        agent.executables.push_back(std::move(exe));
        // The size after the push is a one-based index, so the first executable is 1.
        return uint32_t(agent.executables.size());
    }
    // The Vm is new for each iteration, while the agent and executable stay, so cache entries
    // filled by an early pass can serve later iterations.
    void run(benchmark::State& state, uint32_t exe, Value object) {
        for (auto _ : state) {
            Vm vm = Vm::create(agent);
            // Slot 0 is the counter, slot 1 the object, slot 2 the result. Starting at 0 with the
            // test after the body gives exactly kIterations passes.
            vm.stack = {Value::integer(0), object, Value::undefined()};
            ExecutionResult r = Vm::run(agent, vm, exe);
            if (r.kind != ExecutionResultKind::Return) state.SkipWithError("the loop threw");
            Vm::release_buffers(agent, vm);
        }
        state.SetItemsProcessed(state.iterations() * kIterations);
    }
    // The prototype is null, so the key can only be found on the object itself.
    Value object_with(const char* key) {
        Value o = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
        (void)PropertyStorage::set(agent, o.heap_index(), o, PropertyKey::from_string(str(key)),
                                   PropertyDescriptor::data(Value::integer(1), true, true, true));
        return o;
    }
};

// t = o.p (o in slot 1, t in slot 2).
void BM_CachedPropertyRead(benchmark::State& state) {
    Setup s;
    Program p;
    p.op(Instruction::GetIndexPropertyWithCache).u16(1).u16(0).u16(1).u16(0);
    p.op(Instruction::PutValueToIndex).u16(2);
    p.loop_back();
    uint32_t exe = s.install(p, {Value::integer(kIterations), s.str("p")}, {s.cache("p")}, 0);
    s.run(state, exe, s.object_with("p"));
}

// o.p = i.
void BM_CachedPropertyWrite(benchmark::State& state) {
    Setup s;
    Program p;
    // The object is pushed on the value stack while i stays in the result register, where the
    // store takes its value.
    p.op(Instruction::LoadFromIndex).u16(1).op(Instruction::GetValueFromIndex).u16(0);
    p.op(Instruction::PutPropertyWithCache).u16(1).u16(0);
    p.loop_back();
    uint32_t exe = s.install(p, {Value::integer(kIterations), s.str("p")}, {s.cache("p")}, 0);
    s.run(state, exe, s.object_with("p"));
}

// t = g, a var of the global object.
void BM_GlobalRead(benchmark::State& state) {
    // The property goes straight onto the global object before the run, so the name resolves from
    // the first pass.
    Setup s;
    (void)PropertyStorage::set(s.agent, s.global_object.heap_index(), s.global_object,
                               PropertyKey::from_string(s.str("g")),
                               PropertyDescriptor::data(Value::integer(1), true, true, true));
    Program p;
    // Operand 1 picks the name "g" from the constants, operand 0 the single binding site that
    // install reserves.
    p.op(Instruction::GetGlobalAtSite).u16(1).u16(0).op(Instruction::PutValueToIndex).u16(2);
    p.loop_back();
    uint32_t exe = s.install(p, {Value::integer(kIterations), s.str("g")}, {}, 1);
    // The loop never reads slot 1; undefined just keeps the result in slot 2.
    s.run(state, exe, Value::undefined());
}

}  // namespace

// One benchmark iteration is a whole loop of 100000 accesses, so the reported time is per loop and
// the item rate per access.
BENCHMARK(BM_CachedPropertyRead);
BENCHMARK(BM_CachedPropertyWrite);
BENCHMARK(BM_GlobalRead);
