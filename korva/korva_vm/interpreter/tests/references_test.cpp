// References, property lookup caches, binding sites and environments as
// the loop runs them, over hand-made instruction sequences in a realm with
// a global environment.
#include <gtest/gtest.h>

#include <string>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/binding_site.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_property_access.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva {
namespace {

using I = bytecode::Instruction;
using testing_code::Code;

// Trace of trap calls. The traps are plain functions with a fixed signature and no place for test
// state, so they append here; the fixture's constructor clears it so that one test's calls don't
// show in the next.
std::string logged;

// Answers false so that a with environment over the proxy disclaims the name and the resolution
// goes on to the outer environment.
JsResult<Value> has_trap(Agent&, Value, std::span<Value>, Value) {
    logged += "has;";
    return Value::boolean(false);
}

// Fails with an error of its own text, so a test can tell that the trap's exception came through
// and not one made by the resolution.
JsResult<Value> throwing_has_trap(Agent& agent, Value, std::span<Value>, Value) {
    return std::unexpected(
        throw_exception_with_static_message(agent, ExceptionType::RangeError, "trap threw"));
}

// Runs hand-made code in the one execution context the agent already has. Environments, the strict
// flag and the realm are set on that context and outlive a run, so a test that runs several codes
// has to put them back itself. The last Vm stays in `vm`, where a test can look at its stack,
// reference and result after the run.
struct ReferencesTest : object_testing::ObjectFixture {
    Value global_object;
    uint32_t global_env = 0;
    Vm vm;

    // The global object has to exist before its environment, and the environment before the
    // context can name it. Lexical and variable environment start out as the same global one, and
    // code starts sloppy.
    ReferencesTest() {
        install_interpreter(agent);
        global_object = object();
        global_env = make_global(realm, global_object);
        context().lexical_environment = EnvironmentIndex::global(global_env);
        context().variable_environment = context().lexical_environment;
        context().strict = 0;
        logged.clear();
    }

    // Passes one object for both object arguments of the environment and records the environment
    // in the realm, so that lookups by way of the realm and by way of the context reach the same
    // bindings.
    uint32_t make_global(uint32_t in_realm, Value object) {
        uint32_t env = GlobalEnvironment::create(agent, object, object);
        agent.heap.realms[RealmIndex{in_realm}].global_environment = env;
        return env;
    }
    ExecutionContext& context() { return agent.execution_context_stack.back(); }
    // Runs on in a second realm whose global object holds g = `g`, with
    // global bindings read in more than one realm; answers that global.
    Value enter_other_realm(int32_t g) {
        agent.global_binding_any_realm = 2;
        // The second realm starts as a copy of the fixture's record, so both share their
        // prototypes and differ only in the global environment that make_global then sets.
        uint32_t other = agent.heap.realms.push(realm_record()).one_based;
        Value other_global = object();
        define(other_global, "g", Value::integer(g));
        uint32_t other_env = make_global(other, other_global);
        // Only the realm and the lexical environment are switched. A test that wants to return
        // must save these two before the call and restore them afterwards.
        context().realm = other;
        context().lexical_environment = EnvironmentIndex::global(other_env);
        return other_global;
    }
    // The flag stays on the context until it is set again, so tests that mix both modes set it
    // before each group of runs.
    void strict(bool on) { context().strict = on ? 1 : 0; }

    // Answers the number of the installed code. `sites` is how many binding site caches it gets;
    // they belong to this code and fill as it runs, so a test of a filled site installs once and
    // runs the same number again.
    uint32_t install(const Code& c, std::vector<Value> constants, std::vector<uint32_t> caches = {},
                     uint32_t sites = 0) {
        testing_code::CodeTables tables;
        tables.constants = std::move(constants);
        tables.caches = std::move(caches);
        tables.sites = sites;
        return testing_code::install_code(agent, c.bytes, std::move(tables));
    }
    ExecutionResult run(uint32_t exe, std::vector<Value> stack = {}) {
        // Each run starts on a fresh Vm, so nothing but the given stack values is on the stack.
        // They are pushed in order: the first one lies at index 0, where instructions with a stack
        // index find it.
        vm = Vm::create(agent);
        for (Value v : stack) vm.stack.push_back(v);
        return Vm::run(agent, vm, exe);
    }
    // Installs the code anew on each call, so binding sites never carry over between two such
    // runs. Lookup caches do carry over, because they live in the heap and are named by number.
    ExecutionResult run(const Code& c, std::vector<Value> constants,
                        std::vector<uint32_t> caches = {}) {
        return run(install(c, std::move(constants), std::move(caches)));
    }
    // Gives a marker text instead of failing when nothing was thrown, so a comparison with the
    // expected message reports the missing throw by itself.
    std::string thrown(const ExecutionResult& r) {
        if (r.kind != ExecutionResultKind::Throw) return "<no throw>";
        return error_message(agent, r.value);
    }
    // The expectation doesn't stop the test: after an unexpected throw the caller gets the thrown
    // value and goes on, with the message already printed.
    Value ok(const ExecutionResult& r) {
        EXPECT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
        return r.value;
    }
    // The cache is looked up by key, so two calls with one name give the same cache. read, write
    // and the direct probes in the tests rely on this to meet each other's entries.
    uint32_t cache(std::string_view name) {
        return agent.heap.lookup_caches.cache_for_key(agent, key(name));
    }
    // Counts the records chained to a cache. Record numbers start at 1 and 0 ends the chain, hence
    // the subtraction when indexing.
    uint32_t records_of(uint32_t c) {
        uint32_t n = 0;
        for (uint32_t r = c; r != 0; r = agent.heap.lookup_caches.records[r - 1].next) ++n;
        return n;
    }
    // o.name through GetPropertyWithCache.
    Value read(Value o, std::string_view name) {
        Code c;
        // Constant 0 is the receiver, which goes into the result register; the instruction then
        // takes the name from constant 1 and the cache from entry 0 of the cache table.
        c.op(I::StoreConstant).u16(0).op(I::GetPropertyWithCache).u16(1).u16(0).op(I::Return);
        return ok(run(c, {o, str(name)}, {cache(name)}));
    }
    // o.name = v through PutPropertyWithCache.
    ExecutionResult write(Value o, std::string_view name, Value v) {
        Code c;
        // The receiver goes onto the stack and the value into the register before the put.
        // Afterwards the value is loaded once more and returned, so a normal return says nothing
        // about what was stored: tests check that with own.
        c.op(I::StoreConstant).u16(0).op(I::Load).op(I::StoreConstant).u16(2);
        c.op(I::PutPropertyWithCache).u16(1).u16(0).op(I::StoreConstant).u16(2).op(I::Return);
        return run(c, {o, str(name), v}, {cache(name)});
    }
    // Looks at the object itself and never at its prototype, so an empty value tells a property
    // that was not added from one that is merely inherited.
    Value own(Value o, std::string_view name) {
        auto p = OrdinaryObject::get_own_property(agent, o.heap_index(), key(name));
        return p ? p->value : Value::empty();
    }
    // A strict script function over `code`, without a function environment.
    Value function(const Code& code, std::vector<Value> constants,
                   std::vector<uint32_t> caches = {},
                   std::optional<uint16_t> registers = std::nullopt) {
        testing_code::CodeTables tables;
        tables.constants = std::move(constants);
        tables.caches = std::move(caches);
        tables.registers = registers;
        tables.mode = 2;
        return testing_code::script_function(
            agent, testing_code::install_code(agent, code.bytes, std::move(tables)),
            EnvironmentIndex::global(global_env), realm);
    }
    // The cached read of an ordinary object, empty on a miss.
    std::optional<Value> hit(uint32_t object, uint32_t c) {
        // Asks the cache alone, without the full lookup, so a miss here doesn't fill it. A
        // recorded absence counts as a hit as well.
        Value v;
        if (!cached_ordinary_read(agent, object, c, v)) return std::nullopt;
        return v;
    }
    // Code numbers start at 1 while the table starts at 0. Tests copy the fields into a
    // BindingSitePart where they need the state of the site at one moment.
    const bytecode::BindingSiteCache& site(uint32_t exe, uint32_t i) {
        return agent.executables[exe - 1].binding_site_caches[i];
    }
};

// Each message is compared whole. The cases share one loop, so a case gives its own code,
// constants and mode, and the cache of 'foo' is passed along even where no instruction uses it.
TEST_F(ReferencesTest, IdentifierAndPropertyErrorsHaveTheirTexts) {
    struct Case {
        const char* what;
        bool strict;
        Code code;
        std::vector<Value> constants;
        const char* message;
    };
    Value x = str("x");
    Code read_x;
    read_x.op(I::ResolveBinding).u16(0).op(I::GetValue).op(I::Return);
    Code assign_x;
    assign_x.op(I::ResolveBinding).u16(0).op(I::StoreConstant).u16(1).op(I::PutValue).op(I::Return);
    Code foo_of_undefined;
    foo_of_undefined.op(I::StoreConstant)
        .u16(0)
        .op(I::GetPropertyWithCache)
        .u16(1)
        .u16(0)
        .op(I::Return);
    // The binding is created but never initialized, so the name resolves and only the read of its
    // value throws.
    Code uninitialized;
    uninitialized.op(I::EnterDeclarativeEnvironment).op(I::CreateMutableBinding).u16(0);
    uninitialized.op(I::ResolveBinding).u16(0).op(I::GetValue).op(I::Return);
    Code assign_const;
    // The first resolution is followed by the initialization, which a const allows once; the
    // second is followed by an ordinary PutValue, and that one must throw.
    assign_const.op(I::EnterDeclarativeEnvironment).op(I::CreateImmutableBinding).u16(0);
    assign_const.op(I::ResolveBinding)
        .u16(0)
        .op(I::StoreConstant)
        .u16(1)
        .op(I::InitializeReferencedBinding);
    assign_const.op(I::ResolveBinding)
        .u16(0)
        .op(I::StoreConstant)
        .u16(1)
        .op(I::PutValue)
        .op(I::Return);
    // The receiver is the number 5, on which strict code can't create a property. Its value
    // appears in the message, so the base must still be at hand when the error is made.
    Code assign_foo;
    assign_foo.op(I::StoreConstant).u16(0).op(I::Load).op(I::StoreConstant).u16(2);
    assign_foo.op(I::PutPropertyWithCache).u16(1).u16(0).op(I::Return);
    std::vector<Case> cases = {
        {"read undeclared, sloppy", false, read_x, {x}, "x is not defined"},
        {"read undeclared, strict", true, read_x, {x}, "x is not defined"},
        {"assign undeclared, strict",
         true,
         assign_x,
         {x, Value::integer(1)},
         "Cannot assign to undeclared variable 'x'."},
        {"property of undefined",
         false,
         foo_of_undefined,
         {Value::undefined(), str("foo")},
         "Cannot read property 'foo' of undefined."},
        {"property of null",
         false,
         foo_of_undefined,
         {Value::null(), str("foo")},
         "Cannot read property 'foo' of null."},
        {"uninitialized binding",
         false,
         uninitialized,
         {x},
         "Could not get value of binding 'x': binding is uninitialized."},
        {"assignment to a const",
         true,
         assign_const,
         {x, Value::integer(1)},
         "invalid assignment to const 'x'"},
        {"property of a number, strict",
         true,
         assign_foo,
         {Value::integer(5), str("foo"), Value::integer(1)},
         "Could not set property 'foo' of 5."},
    };
    for (Case& c : cases) {
        // Two of the codes enter a declarative environment and throw before leaving it, so the
        // context would still point there; the next case needs the global one.
        context().lexical_environment = EnvironmentIndex::global(global_env);
        strict(c.strict);
        ExecutionResult r = run(c.code, c.constants, {cache("foo")});
        EXPECT_EQ(thrown(r), c.message) << c.what;
        // A throw between making a reference and using it must not leave the reference behind in
        // the register.
        EXPECT_FALSE(vm.reference.has_value()) << c.what;
    }
}

// The name resolves to nothing, and PutValue in sloppy code then creates the property on the
// global object. The second resolution must find it, so the first, failed one may not be
// remembered.
TEST_F(ReferencesTest, SloppyAssignmentToAnUndeclaredNameCreatesAGlobalProperty) {
    Code c;
    c.op(I::ResolveBinding).u16(0).op(I::StoreConstant).u16(1).op(I::PutValue);
    c.op(I::ResolveBinding).u16(0).op(I::GetValue).op(I::Return);
    EXPECT_EQ(ok(run(c, {str("x"), Value::integer(5)})).signed_payload(), 5);
    EXPECT_EQ(own(global_object, "x").signed_payload(), 5);
}

// Object i gets i padding properties before p, so the five objects have five shapes with p at
// slots 0 to 4, and the values 100 to 104 tell which slot was read. The fifth shape no longer fits
// beside the first four and takes the cache to two records.
TEST_F(ReferencesTest, AFifthShapeAppendsARecordAndAllFiveHit) {
    uint32_t c = cache("p");
    std::vector<Value> objects;
    for (int i = 0; i < 5; ++i) {
        Value o = object();
        for (int k = 0; k < i; ++k) define(o, "pad" + std::to_string(k), Value::integer(k));
        define(o, "p", Value::integer(100 + i));
        objects.push_back(o);
        EXPECT_EQ(read(o, "p").signed_payload(), 100 + i);
    }
    EXPECT_EQ(records_of(c), 2u);
    // Runs after all five are recorded, so it shows that the new record was added to the old one
    // and did not push any of the first four ways out.
    for (int i = 0; i < 5; ++i) {
        auto found = hit(objects[i].heap_index(), c);
        ASSERT_TRUE(found.has_value()) << i;
        EXPECT_EQ(found->signed_payload(), 100 + i);
    }
}

// The keys k0 to k8192 fill the storage indexes 0 to 8192. Index 8191 is the last one that a way
// is recorded for: k8191 hits after one read, while k8192 takes the full lookup each time and
// still gives its value.
TEST_F(ReferencesTest, APropertyAtStorageIndex8192IsReadButNeverCached) {
    Value o = object();
    for (int k = 0; k <= 8192; ++k) define(o, "k" + std::to_string(k), Value::integer(k));
    uint32_t c = cache("k8192");
    // The second round shows that a repeated read doesn't record the property either.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(read(o, "k8192").signed_payload(), 8192);
        EXPECT_FALSE(hit(o.heap_index(), c).has_value());
    }
    EXPECT_EQ(read(o, "k8191").signed_payload(), 8191);
    EXPECT_TRUE(hit(o.heap_index(), cache("k8191")).has_value());
}

// A valid memo finds its slot in a storage of its column with no bound test:
// the storage's row shifted by the row's width, plus the slot. A storage past
// the column (which a valid memo never meets) stops a checked build with the
// name of the path, including one whose row would wrap a 32-bit word back
// into the column.
TEST(PropertyMemoColumnTest, ASlotIsFoundInItsStorageRow) {
    // Each slot of the column holds its own index as its value, so a value read back names the
    // slot it came from.
    ElementArray array;
    for (int k = 0; k < 12; ++k) array.slots.column.push_back(Value::integer(k));
    bytecode::PropertySiteMemo memo;
    memo.values = &array;
    memo.column_shift = 2;  // three storages of four slots
    memo.slot = 3;
    struct Case {
        uint32_t storage;
        int slot;  // -1: past the column
    };
    // The slot is (storage - 1) * 4 + 3, so storage 2 gives 7 and storage 3 gives 11, the last of
    // twelve. Storage 4 would give 15. For 2^30 + 1 the row times four is 2^32, which is 0 in 32
    // bits and would land on slot 3 if the wrapped number were the one checked.
    const Case cases[] = {
        {1, 3},
        {2, 7},
        {3, 11},
        {4, -1},
        {0, -1},               // no storage: the row wraps
        {(1u << 30) + 1, -1},  // four times the row wraps to slot 3
        {(1u << 30) + 2, -1},  // ... and to slot 7
        {UINT32_MAX, -1},
    };
    for (const Case& c : cases) {
        if (c.slot >= 0) {
            EXPECT_EQ(memo_storage_slot(memo, c.storage, "a test read"),
                      array.slots.column.data() + c.slot)
                << c.storage;
            Value out;
            EXPECT_TRUE(memo_slot_value(memo, c.storage, out, "a test read")) << c.storage;
            EXPECT_EQ(out.signed_payload(), c.slot) << c.storage;
            continue;
        }
#ifdef KORVA_CHECKED
        // Only a checked build has the test that stops the program, so only there is the bad
        // storage passed in at all; the message must begin with the name that the caller gave for
        // the path.
        EXPECT_DEATH(memo_storage_slot(memo, c.storage, "a test read"),
                     "a test read: a valid memo meets a storage past its column")
            << c.storage;
#endif
    }
    // An empty slot (an accessor's) is no value.
    array.slots.column[7] = Value::empty();
    // Storage 2 leads to slot 7, which the loop above read successfully. The same memo must now
    // refuse, because the slot is empty.
    Value out;
    EXPECT_FALSE(memo_slot_value(memo, 2, out, "a test read"));
}

// A memo holds only under the epoch it was taken in, from the first epoch
// to the last, where the epoch stops: memos taken there never hold, and
// neither does a memo never taken.
TEST(PropertyMemoEpochTest, AMemoTakenBeforeTheEpochMovesNeverHoldsAfterIt) {
    constexpr uint32_t kLast = kLastMemoEpoch;
    // The first two starts have room for all three moves. From kLast - 2 and kLast - 1 the epoch
    // reaches its end on the way, and from kLast it can't move at all, which is where a memo could
    // wrongly seem current again.
    const uint32_t starts[] = {1, 2, kLast - 2, kLast - 1, kLast};
    for (const uint32_t start : starts) {
        Agent agent;
        agent.heap.site_memo_epoch = start;
        bytecode::PropertySiteMemo memo;
        EXPECT_FALSE(memo_valid(agent, memo)) << start;
        note_absent_memo(agent, memo, 5);
        // A memo taken in the last epoch is refused from the start: the epoch can't move on from
        // there, so nothing could make that memo invalid later.
        EXPECT_EQ(memo_valid(agent, memo), start != kLast) << start;
        // Three moves, by the cache generation and by collections.
        agent.heap.advance_cache_generation();
        EXPECT_FALSE(memo_valid(agent, memo)) << start;
        heap_gc::install_collector(agent);
        for (int i = 0; i < 2; ++i) {
            // Each collection has to keep the memo invalid, including those after the epoch has
            // stopped, when its number no longer changes.
            agent.collect_garbage(agent);
            EXPECT_FALSE(memo_valid(agent, memo)) << start << " collection " << i;
        }
        EXPECT_FALSE(memo_valid(agent, bytecode::PropertySiteMemo{})) << start;
        // A counter that wrapped round would come to 0; staying at the last value keeps old epoch
        // numbers from coming back.
        EXPECT_NE(agent.heap.site_memo_epoch, 0u) << start;
    }
}

// The holder of q moves twice: nobody has it, then the prototype with 7, then o itself with 8.
// Each definition makes the recorded way out of date, the first one a recorded absence, and the
// following read must already see the new holder.
TEST_F(ReferencesTest, AKeyCachedAbsentThenAddedToThePrototypeReadsThePrototypesValue) {
    Value proto = object();
    Value o = object(proto);
    EXPECT_TRUE(read(o, "q").is_undefined());
    ASSERT_TRUE(hit(o.heap_index(), cache("q")).has_value());  // the absent way
    define(proto, "q", Value::integer(7));
    EXPECT_EQ(read(o, "q").signed_payload(), 7);
    define(o, "q", Value::integer(8));
    EXPECT_EQ(read(o, "q").signed_payload(), 8);
}

TEST_F(ReferencesTest, AKeyAddedBelowAnExoticHolderRedirectsItsCachedWays) {
    // Needs a realm made in full, whose array, function, number and string prototypes are exotic
    // objects. The assertion on the tag in the loop guards this: with ordinary prototypes the test
    // would pass without testing its case.
    context().realm = create_realm(agent);
    const RealmRecord& r = korva::realm_record(agent, context().realm);
    const Value prototypes[] = {r.array_prototype, r.function_prototype, r.number_prototype,
                                r.string_prototype};
    const PropertyKey probe = key("probe");
    int64_t n = 0;
    for (const Value exotic : prototypes) {
        ASSERT_NE(exotic.tag(), Tag::Object);
        // The value n, 1 to 4, names the exotic prototype that answers; 100 + n later names the
        // ordinary object in front of it. The key is the same in every round, so all ways collect
        // in one cache.
        ASSERT_TRUE(Object::internal_set(agent, exotic, probe, Value::integer(++n), exotic));
        // An ordinary prototype between the receiver and the exotic holder.
        const Value between = object(exotic);
        const Value receiver = object(between);
        EXPECT_EQ(read(receiver, "probe").signed_payload(), n);
        ASSERT_EQ(
            hit(receiver.heap_index(), cache("probe")).value_or(Value::empty()).signed_payload(),
            n);
        // between gains the key after the receiver's way to the exotic holder was recorded. The
        // receiver's own shape doesn't change by this, so its shape alone can't tell that the way
        // is out of date.
        ASSERT_TRUE(Object::internal_set(agent, between, probe, Value::integer(100 + n), between));
        EXPECT_EQ(read(receiver, "probe").signed_payload(), 100 + n) << n;
        EXPECT_EQ(
            hit(receiver.heap_index(), cache("probe")).value_or(Value::empty()).signed_payload(),
            100 + n);
    }
    // An exotic prototype gaining the key itself: the way found on the
    // array prototype, and the way cached absent, now name its own storage.
    Value array = *array_create(agent, 0, 0, std::nullopt);
    // The new array inherits from the array prototype of the realm, which got probe = 1 in the
    // first round of the loop above; 'missing' is on no object of the chain.
    const Value receiver = object(array);
    EXPECT_EQ(read(receiver, "probe").signed_payload(), 1);
    EXPECT_TRUE(read(receiver, "missing").is_undefined());
    for (const char* name : {"probe", "missing"}) {
        ASSERT_TRUE(Object::internal_set(agent, array, key(name), Value::integer(50), array));
        EXPECT_EQ(read(receiver, name).signed_payload(), 50) << name;
        EXPECT_EQ(hit(receiver.heap_index(), cache(name)).value_or(Value::empty()).signed_payload(),
                  50)
            << name;
    }
}

TEST_F(ReferencesTest, CachedWritesOverwriteAddAndRefuseOnTheirPaths) {
    // Two objects of one shape: the second write of each hits in place.
    Value a = object(), b = object();
    define(a, "v", Value::integer(1));
    define(b, "v", Value::integer(2));
    ok(write(a, "v", Value::integer(10)));
    ok(write(b, "v", Value::integer(20)));
    EXPECT_EQ(own(a, "v").signed_payload(), 10);
    EXPECT_EQ(own(b, "v").signed_payload(), 20);
    // Called directly, the cached write shows what the instructions alone can't: b's write is
    // answered from the cache, while a write by the full path would leave the same value behind.
    EXPECT_EQ(cached_ordinary_write(agent, b.heap_index(), cache("v"), Value::integer(21)),
              CachedWrite::Written);
    // A key read absent on a fresh object is added through the cache, and
    // the new shape then hits.
    Value fresh = object();
    EXPECT_TRUE(read(fresh, "n").is_undefined());
    // The answer Add differs from Written: the recorded absence says that the key may be added to
    // an object of this shape. The 3 checked below comes from the instruction that follows and not
    // from this call's 1.
    EXPECT_EQ(cached_ordinary_write(agent, fresh.heap_index(), cache("n"), Value::integer(1)),
              CachedWrite::Add);
    ok(write(fresh, "n", Value::integer(3)));
    EXPECT_EQ(own(fresh, "n").signed_payload(), 3);
    EXPECT_EQ(hit(fresh.heap_index(), cache("n"))->signed_payload(), 3);
    // A read-only property: unchanged, and strict code gets the TypeError.
    Value ro = object();
    define(ro, key("r"), Value::integer(1), false);
    // The read records where r is stored, so the writes below find a way in the cache and must
    // still respect that the property is read-only.
    EXPECT_TRUE(read(ro, "r").signed_payload() == 1);
    strict(false);
    ok(write(ro, "r", Value::integer(2)));
    EXPECT_EQ(own(ro, "r").signed_payload(), 1);
    strict(true);
    EXPECT_EQ(thrown(write(ro, "r", Value::integer(2))).rfind("Could not set property 'r'", 0), 0u);
    EXPECT_EQ(own(ro, "r").signed_payload(), 1);
    // A throw leaves the result register empty, so the value that was to be stored can't be taken
    // for a result.
    EXPECT_FALSE(vm.result.has_value());
}

// o.p = v where p is a data property of o's prototype: a writable one is
// shadowed by a new own property (through the cache from the first write on,
// without any read first), a read-only one refuses, and so does a receiver
// that is not extensible; the prototype keeps its value throughout.
TEST_F(ReferencesTest, WritesOfInheritedDataPropertiesShadowThemThroughTheCache) {
    Value proto = object();
    define(proto, "x", Value::integer(1));
    define(proto, key("ro"), Value::integer(2), false);
    Value first = object(proto), second = object(proto);
    // No read comes before this write, so it is the write itself that has to record the way which
    // second, still of first's old shape, then uses.
    ok(write(first, "x", Value::integer(10)));
    EXPECT_EQ(cached_ordinary_write(agent, second.heap_index(), cache("x"), Value::integer(20)),
              CachedWrite::Add);
    ok(write(second, "x", Value::integer(20)));
    EXPECT_EQ(own(first, "x").signed_payload(), 10);
    EXPECT_EQ(own(second, "x").signed_payload(), 20);
    EXPECT_EQ(own(proto, "x").signed_payload(), 1);
    EXPECT_EQ(hit(second.heap_index(), cache("x"))->signed_payload(), 20);

    strict(true);
    Value third = object(proto);
    EXPECT_EQ(thrown(write(third, "ro", Value::integer(3))).rfind("Could not set property 'ro'", 0),
              0u);
    // For a read-only inherited property the cache must not answer Add, even after a write was
    // tried; the full path has to decide and throw.
    EXPECT_EQ(cached_ordinary_write(agent, third.heap_index(), cache("ro"), Value::integer(3)),
              CachedWrite::NotHandled);
    EXPECT_TRUE(own(third, "ro").is_empty());

    // The prototype's property made read-only after the way was recorded.
    Value fourth = object(proto);
    // Same key and value, now not writable. The way recorded for objects with this prototype said
    // that x may be added, so keeping it would let fourth gain a property that the language
    // forbids.
    define(proto, key("x"), Value::integer(1), false);
    EXPECT_EQ(thrown(write(fourth, "x", Value::integer(4))).rfind("Could not set property 'x'", 0),
              0u);
    EXPECT_TRUE(own(fourth, "x").is_empty());

    // A receiver that may not gain properties.
    define(proto, "y", Value::integer(5));
    // Both objects start with one shape. The write to open records that y may be added to it, so
    // closed must stop matching that way once its extensions are prevented.
    Value open = object(proto), closed = object(proto);
    ok(write(open, "y", Value::integer(6)));
    ASSERT_TRUE(*Object::internal_prevent_extensions(agent, closed));
    EXPECT_EQ(thrown(write(closed, "y", Value::integer(7))).rfind("Could not set property 'y'", 0),
              0u);
    EXPECT_TRUE(own(closed, "y").is_empty());
    EXPECT_EQ(own(proto, "y").signed_payload(), 5);
    EXPECT_FALSE(vm.result.has_value());
}

// Shows by three signs that accessors run in place: the cache names the function, a frame appears
// in the pool, and the limit on contexts still holds for such calls.
TEST_F(ReferencesTest, CachedAccessorsRunInTheLoopUnlessTheCallIsRefused) {
    // get g() { return this } and set s(v) { this.w = v; return 99 } on a
    // prototype.
    Value getter = function(Code{}.op(I::ResolveThisBinding).op(I::Return), {});
    Code set_code;
    // Pushes the receiver, takes the argument v from index 0 of the function's frame and stores it
    // as w through a cache of its own. The returned 99 is there to be ignored, as an assignment's
    // value is never what its setter returns.
    set_code.op(I::ResolveThisBinding).op(I::Load).op(I::GetValueFromIndex).u16(0);
    set_code.op(I::PutPropertyWithCache).u16(0).u16(0).op(I::StoreConstant).u16(1).op(I::Return);
    Value setter = function(set_code, {str("w"), Value::integer(99)}, {cache("w")}, uint16_t(1));
    Value proto = object();
    define_accessor(proto, key("g"), getter, Value::empty());
    define_accessor(proto, key("s"), Value::empty(), setter);
    Value o = object(proto);
    // The first write adds "w" to o, so o keeps one shape from the second
    // round on; from then the setter is found through the cache.
    for (int round = 0; round < 3; ++round) {
        ExecutionResult r = write(o, "s", Value::integer(5 + round));
        EXPECT_EQ(ok(r).signed_payload(), 5 + round);
        EXPECT_EQ(own(o, "w").signed_payload(), 5 + round);
    }
    // The last argument chooses the setter, as against the getter below. The receiver holds
    // neither of them, so the way leads to the prototype.
    EXPECT_EQ(cached_accessor_function(agent, o.heap_index(), cache("s"), true),
              setter.heap_index());
    // A frame slot of the pool shows a call that ran in place.
    EXPECT_FALSE(vm_pools(agent).frames.empty());
    // Emptied so that a frame found after the next reads can only come from the getter and not
    // from the setter calls above.
    vm_pools(agent).frames.clear();
    for (int round = 0; round < 2; ++round) EXPECT_VALUE(read(o, "g"), o);
    EXPECT_EQ(cached_accessor_function(agent, o.heap_index(), cache("g"), false),
              getter.heap_index());
    EXPECT_FALSE(vm_pools(agent).frames.empty());
    // Past the context limit the in-loop call is refused and the full path
    // throws the RangeError.
    while (agent.execution_context_stack.size() <= kMaxExecutionContexts)
        agent.execution_context_stack.push_back(agent.execution_context_stack.back());
    // The context stack now holds more than kMaxExecutionContexts copies. The accessors are
    // already in the cache, so the reads and writes come as far as the call in place, which must
    // refuse and not run past the limit.
    EXPECT_EQ(thrown(run(Code{}
                             .op(I::StoreConstant)
                             .u16(0)
                             .op(I::GetPropertyWithCache)
                             .u16(1)
                             .u16(0)
                             .op(I::Return),
                         {o, str("g")}, {cache("g")})),
              "Maximum call stack size exceeded");
    EXPECT_EQ(thrown(write(o, "s", Value::integer(1))), "Maximum call stack size exceeded");
    // 7 is the value of the last of the three rounds (5 + 2), so the refused setter call has
    // stored nothing.
    EXPECT_EQ(own(o, "w").signed_payload(), 7);
}

TEST_F(ReferencesTest, ExpressionKeysConvertOnceAndKeepTheReference) {
    // o[k] += 1 with the key kept in the register after GetValueKeepReference.
    Value o = object();
    // The property is defined under the string '2' and addressed with the integer 2, so the key
    // has to be converted. The result 42 is read back under the string.
    define(o, "2", Value::integer(41));
    Code c;
    c.op(I::StoreConstant).u16(0).op(I::Load).op(I::StoreConstant).u16(1);
    // The read keeps the reference, so the PutValue at the end writes to the same object and key
    // without evaluating or converting the key a second time. An ordinary read would have used the
    // reference up.
    c.op(I::EvaluatePropertyAccessWithExpressionKey).op(I::GetValueKeepReference);
    c.op(I::Load).op(I::StoreConstant).u16(2).op(I::ApplyAdditionBinaryOperator).op(I::PutValue);
    c.op(I::StoreConstant)
        .u16(0)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(3)
        .op(I::GetValueWithExpressionKey)
        .op(I::Return);
    Value result = ok(run(c, {o, Value::integer(2), Value::integer(1), str("2")}));
    EXPECT_EQ(result.signed_payload(), 42);
    EXPECT_FALSE(vm.reference.has_value());
    // A property reference with an undefined base is made without error.
    Code made;
    // Making the reference doesn't look at the base; only a read or a write through it would
    // throw. Dropping it unused must therefore end normally.
    made.op(I::StoreConstant).u16(0).op(I::EvaluatePropertyAccessWithIdentifierKey).u16(1);
    made.op(I::DropReference).op(I::StoreConstant).u16(0).op(I::Return);
    EXPECT_TRUE(ok(run(made, {Value::undefined(), str("k")})).is_undefined());
}

TEST_F(ReferencesTest, ReferenceStackIsLastInFirstOut) {
    Code c;
    c.op(I::ResolveBinding)
        .u16(0)
        .op(I::PushReference)
        .op(I::ResolveBinding)
        .u16(1)
        .op(I::PushReference);
    // The reference to 'nowhere' is replaced by the first pop before anything reads it, so the
    // missing name causes no error. The first pop gives b, whose 2 goes onto the stack, and the
    // second gives a, whose 1 is returned.
    c.op(I::ResolveBinding).u16(2).op(I::PopReference).op(I::GetValue).op(I::Load);
    c.op(I::PopReference).op(I::GetValue).op(I::Return);
    define(global_object, "a", Value::integer(1));
    define(global_object, "b", Value::integer(2));
    ExecutionResult r = run(c, {str("a"), str("b"), str("nowhere")});
    EXPECT_EQ(ok(r).signed_payload(), 1);
    ASSERT_EQ(vm.stack.size(), 1u);
    EXPECT_EQ(vm.stack[0].signed_payload(), 2);
}

TEST_F(ReferencesTest, WithOverAProxyRunsTheHasTrapInsideResolveBinding) {
    Value handler = object();
    define(handler, "has", builtin(has_trap));
    Value proxy = create_proxy(agent, object(), handler);
    // The flag true makes this a with environment. Its outer environment is the global one, where
    // y = 3 is found once the trap has said no.
    uint32_t with_env =
        push_object_environment(agent, proxy, true, EnvironmentIndex::global(global_env));
    define(global_object, "y", Value::integer(3));
    Code c;
    c.op(I::ResolveBinding).u16(0).op(I::GetValue).op(I::Return);
    context().lexical_environment = EnvironmentIndex::object(with_env);
    EXPECT_EQ(ok(run(c, {str("y")})).signed_payload(), 3);
    // One entry only: the trap runs while the name is resolved, and GetValue then reads from the
    // environment already found without asking the proxy again.
    EXPECT_EQ(logged, "has;");
    // A throwing trap throws at the resolution and leaves the register.
    Value thrower = object();
    define(thrower, "has", builtin(throwing_has_trap));
    uint32_t throwing_env = push_object_environment(agent, create_proxy(agent, object(), thrower),
                                                    true, EnvironmentIndex::global(global_env));
    context().lexical_environment = EnvironmentIndex::object(throwing_env);
    Code w;
    // There is no GetValue in this code, so the error can come from nowhere but the resolution.
    w.op(I::ResolveBindingWithCache).u16(0).u16(0).op(I::Return);
    EXPECT_EQ(thrown(run(w, {str("y")}, {cache("y")})), "trap threw");
}

TEST_F(ReferencesTest, EnvironmentSitesFillOnceAndHitByDepth) {
    // let x in a block two declarative environments out.
    Code c;
    c.op(I::EnterDeclarativeEnvironment).op(I::CreateMutableBinding).u16(0);
    c.op(I::ResolveBinding).u16(0).op(I::StoreConstant).u16(1).op(I::InitializeReferencedBinding);
    // Two empty environments stand between the code and the binding, so the site has to record the
    // distance to walk outwards as well as the slot.
    c.op(I::EnterDeclarativeEnvironment).op(I::EnterDeclarativeEnvironment);
    // The first read fills the site and pushes 1, the write then goes through the same site, and
    // the last read must give the 2 just written. The 1 left on the stack shows that the first
    // read came before the write.
    c.op(I::GetBindingAtSite).u16(0).u16(0).op(I::Load);
    c.op(I::StoreConstant).u16(2).op(I::PutBindingAtSite).u16(0).u16(0);
    c.op(I::GetBindingAtSite).u16(0).u16(0).op(I::Return);
    uint32_t exe = install(c, {str("x"), Value::integer(1), Value::integer(2)}, {}, 1);
    ExecutionResult r = run(exe);
    EXPECT_EQ(ok(r).signed_payload(), 2);
    ASSERT_EQ(vm.stack.size(), 1u);
    EXPECT_EQ(vm.stack[0].signed_payload(), 1);
    // For a declarative binding the site's kind is the number of environments to walk out, 2 here,
    // and the slot is the place within the one reached, 0 for its first binding.
    EXPECT_EQ(site(exe, 0).kind, 2u);
    EXPECT_EQ(site(exe, 0).slot, 0u);
    // A site read of a binding not initialized yet misses and throws
    // through the general path.
    context().lexical_environment = EnvironmentIndex::global(global_env);
    Code early;
    early.op(I::EnterDeclarativeEnvironment).op(I::CreateMutableBinding).u16(0);
    early.op(I::GetBindingAtSite).u16(0).u16(0).op(I::Return);
    EXPECT_EQ(thrown(run(install(early, {str("x")}, {}, 1))),
              "Could not get value of binding 'x': binding is uninitialized.");
}

TEST_F(ReferencesTest, GlobalVarSitesMissAfterACollectionAndRefill) {
    heap_gc::install_collector(agent);
    define(global_object, "g", Value::integer(5));
    Code c;
    c.op(I::GetGlobalAtSite).u16(0).u16(0).op(I::Return);
    uint32_t exe = install(c, {str("g")}, {}, 1);
    // Code nothing names is freed by a collection: the root keeps it.
    RootScope scope(agent);
    Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, exe);
    EXPECT_EQ(ok(run(exe)).signed_payload(), 5);
    ASSERT_EQ(site(exe, 0).kind, kSiteGlobalProperty);
    // For a global property the site's slot field holds a stamp and not a place in an environment;
    // the place is in property_index. The stamp is what a collection makes out of date.
    uint32_t stamp = site(exe, 0).slot;
    // A copy of the site as it was filled. The later run refills the site itself, so only the copy
    // can show that the old contents are refused after the collection.
    BindingSitePart filled{site(exe, 0).slot, uint16_t(site(exe, 0).kind),
                           uint16_t(site(exe, 0).property_index)};
    ASSERT_TRUE(get_binding_value_at_site(agent, filled, str("g")).has_value());
    agent.collect_garbage(agent);
    EXPECT_FALSE(get_binding_value_at_site(agent, filled, str("g")).has_value());
    EXPECT_EQ(ok(run(exe)).signed_payload(), 5);
    // Reading the right value alone would also work by the general path each time; the changed
    // stamp shows that the site was filled again.
    EXPECT_NE(site(exe, 0).slot, stamp);
    BindingSitePart refilled{site(exe, 0).slot, uint16_t(site(exe, 0).kind),
                             uint16_t(site(exe, 0).property_index)};
    EXPECT_TRUE(get_binding_value_at_site(agent, refilled, str("g")).has_value());
}

TEST_F(ReferencesTest, GlobalLetSitesKeepHittingAcrossCollections) {
    heap_gc::install_collector(agent);
    // A let binding needs both steps, since a read before the initialization would throw and the
    // site could not be filled.
    ASSERT_TRUE(GlobalEnvironment::create_mutable_binding(agent, global_env, str("l"), false));
    DeclarativeEnvironment::initialize_binding(agent, global_record(agent, global_env).declarative,
                                               str("l"), Value::integer(9));
    Code c;
    c.op(I::GetGlobalAtSite).u16(0).u16(0).op(I::Return);
    uint32_t exe = install(c, {str("l")}, {}, 1);
    RootScope scope(agent);
    Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, exe);
    EXPECT_EQ(ok(run(exe)).signed_payload(), 9);
    ASSERT_EQ(site(exe, 0).kind, kSiteGlobalLexical);
    agent.collect_garbage(agent);
    // Taken after the collection but without another run, so these are the contents from before
    // it. Unlike a global property's site, they must still find the 9.
    BindingSitePart p{site(exe, 0).slot, uint16_t(site(exe, 0).kind), 0};
    EXPECT_EQ(get_binding_value_at_site(agent, p, str("l"))->signed_payload(), 9);
}

TEST_F(ReferencesTest, AGlobalPropertySiteMissesInAnotherRealm) {
    define(global_object, "g", Value::integer(1));
    Code c;
    c.op(I::GetGlobalAtSite).u16(0).u16(0).op(I::Return);
    uint32_t exe = install(c, {str("g")}, {}, 1);
    EXPECT_EQ(ok(run(exe)).signed_payload(), 1);
    BindingSitePart p{site(exe, 0).slot, uint16_t(site(exe, 0).kind),
                      uint16_t(site(exe, 0).property_index)};
    ASSERT_EQ(p.depth_or_marker, kSiteGlobalProperty);
    // The site was filled with g = 1 in the first realm. The same code then runs where g is 2, so
    // a hit on the old contents would give another realm's value.
    enter_other_realm(2);
    EXPECT_FALSE(get_binding_value_at_site(agent, p, str("g")).has_value());
    EXPECT_EQ(ok(run(exe)).signed_payload(), 2);
}

TEST_F(ReferencesTest, AGlobalPropertySiteWritesOnlyInItsOwnRealm) {
    define(global_object, "g", Value::integer(1));
    Code c;
    c.op(I::StoreConstant).u16(1).op(I::PutGlobalAtSite).u16(0).u16(0);
    c.op(I::GetGlobalAtSite).u16(0).u16(0).op(I::Return);
    uint32_t exe = install(c, {str("g"), Value::integer(5)}, {}, 1);
    EXPECT_EQ(ok(run(exe)).signed_payload(), 5);
    BindingSitePart p{site(exe, 0).slot, uint16_t(site(exe, 0).kind),
                      uint16_t(site(exe, 0).property_index)};
    ASSERT_EQ(p.depth_or_marker, kSiteGlobalProperty);
    // enter_other_realm changes exactly these two fields of the context, and the last part of the
    // test has to undo it.
    const uint32_t home = context().realm;
    const EnvironmentIndex home_environment = context().lexical_environment;
    const Value other_global = enter_other_realm(2);
    // From the other realm the site misses, and neither global changes.
    EXPECT_FALSE(try_put_cached_global_binding(agent, p, str("g"), Value::integer(7)));
    // 5 and 2 are the values from before the refused write of 7, so the attempt may neither write
    // through to the home realm nor touch the current one.
    EXPECT_EQ(own(global_object, "g").signed_payload(), 5);
    EXPECT_EQ(own(other_global, "g").signed_payload(), 2);
    // Back home, the same site writes in place.
    context().realm = home;
    context().lexical_environment = home_environment;
    EXPECT_TRUE(try_put_cached_global_binding(agent, p, str("g"), Value::integer(8)));
    EXPECT_EQ(own(global_object, "g").signed_payload(), 8);
}

TEST_F(ReferencesTest, ACachedWriteNeverOverwritesANonWritableGlobal) {
    // g = 1 as a compound target writes with PutGlobalAtSite; a plain
    // assignment resolves first (CheckGlobalAtSite for a side-effect-free
    // value, ResolveGlobalAtSite otherwise) and writes with PutValueAtSite.
    const std::vector<I> forms[] = {{I::PutGlobalAtSite},
                                    {I::CheckGlobalAtSite, I::PutValueAtSite},
                                    {I::ResolveGlobalAtSite, I::PutValueAtSite}};
    for (const std::vector<I>& form : forms) {
        // Every form starts from a writable g with the value 0, so the 1 returned by the first
        // runs can only come from the write.
        define(global_object, "g", Value::integer(0));
        Code c;
        c.op(I::GetGlobalAtSite).u16(0).u16(0);
        // The forms of two instructions resolve the name before the value is loaded; the form of
        // one goes straight to the write. All of them share site 0 with the reads around them.
        if (form.size() == 2) c.op(form[0]).u16(0).u16(0);
        c.op(I::StoreConstant).u16(1).op(form.back()).u16(0).u16(0);
        c.op(I::GetGlobalAtSite).u16(0).u16(0).op(I::Return);
        uint32_t exe = install(c, {str("g"), Value::integer(1)}, {}, 1);
        strict(false);
        EXPECT_EQ(ok(run(exe)).signed_payload(), 1);  // writable: the cached write hits
        EXPECT_EQ(ok(run(exe)).signed_payload(), 1);
        ASSERT_EQ(site(exe, 0).kind, kSiteGlobalProperty);
        // Object.defineProperty(globalThis, 'g', {writable: false}): the shape
        // stays, so the site still passes its tests; the descriptor refuses.
        define(global_object, key("g"), Value::integer(0), false);
        // Sloppy code ignores the refused write, and the read behind it must give 0. A cached
        // write that went by the shape alone would give 1.
        EXPECT_EQ(ok(run(exe)).signed_payload(), 0);
        strict(true);
        EXPECT_EQ(thrown(run(exe)).rfind("Could not set property 'g'", 0), 0u);
        EXPECT_EQ(own(global_object, "g").signed_payload(), 0);
        // Makes g writable again for the next form.
        define(global_object, key("g"), Value::integer(0), true);
    }
}

TEST_F(ReferencesTest, GlobalPropertySitesOfDifferentNamesStayValidTogether) {
    define(global_object, "a", Value::integer(1));
    define(global_object, "b", Value::integer(2));
    Code c;
    c.op(I::GetGlobalAtSite)
        .u16(0)
        .u16(0)
        .op(I::Load)
        .op(I::GetGlobalAtSite)
        .u16(1)
        .u16(1)
        .op(I::Return);
    uint32_t exe = install(c, {str("a"), str("b")}, {}, 2);
    EXPECT_EQ(ok(run(exe)).signed_payload(), 2);
    ASSERT_EQ(site(exe, 0).kind, kSiteGlobalProperty);
    ASSERT_EQ(site(exe, 1).kind, kSiteGlobalProperty);
    // Equal stamps mean that filling the second site didn't make the first one out of date.
    // Otherwise two names used in turn would keep evicting each other, and neither would ever hit.
    EXPECT_EQ(site(exe, 0).slot, site(exe, 1).slot);
    BindingSitePart pa{site(exe, 0).slot, uint16_t(site(exe, 0).kind),
                       uint16_t(site(exe, 0).property_index)};
    BindingSitePart pb{site(exe, 1).slot, uint16_t(site(exe, 1).kind),
                       uint16_t(site(exe, 1).property_index)};
    EXPECT_EQ(get_binding_value_at_site(agent, pa, str("a"))->signed_payload(), 1);
    EXPECT_EQ(get_binding_value_at_site(agent, pb, str("b"))->signed_payload(), 2);
    // Inside the loop too: the second run finds both sites filled and the
    // stamp unchanged.
    const uint32_t counter = agent.heap.global_binding_stamp.counter;
    EXPECT_EQ(ok(run(exe)).signed_payload(), 2);
    EXPECT_EQ(agent.heap.global_binding_stamp.counter, counter);
}

TEST_F(ReferencesTest, OnceFormsKeepTheFirstValueThatIsNotUndefined) {
    define(global_object, "u", Value::undefined());
    Code c;
    c.op(I::GetBindingAtSiteOnce).u16(0).u16(0).u16(0).u16(0).op(I::Return);
    uint32_t exe = install(c, {str("u")}, {}, 1);
    // Stack index 0 is the memo. The binding holds undefined, which can't be told from an empty
    // memo, so nothing is kept and the next run asks the binding again: that is how the later 4 is
    // seen. With 8 in the memo the binding's 4 is not read at all.
    EXPECT_TRUE(ok(run(exe, {Value::undefined()})).is_undefined());
    EXPECT_TRUE(vm.stack[0].is_undefined());
    define(global_object, "u", Value::integer(4));
    EXPECT_EQ(ok(run(exe, {Value::undefined()})).signed_payload(), 4);
    // A memo that holds a value answers without the binding.
    EXPECT_EQ(ok(run(exe, {Value::integer(8)})).signed_payload(), 8);
}

TEST_F(ReferencesTest, CheckGlobalAtSiteLeavesAnUnresolvableReference) {
    Code c;
    // The check itself must not throw for an unknown name: the value is still to be evaluated
    // after it. The error, or in sloppy code the new global property, comes only with
    // PutValueAtSite.
    c.op(I::CheckGlobalAtSite)
        .u16(0)
        .u16(0)
        .op(I::StoreConstant)
        .u16(1)
        .op(I::PutValueAtSite)
        .u16(0)
        .u16(0);
    c.op(I::StoreConstant).u16(1).op(I::Return);
    uint32_t exe = install(c, {str("z"), Value::integer(6)}, {}, 1);
    // The strict run goes first, since the sloppy one creates z and the name would then resolve.
    strict(true);
    EXPECT_EQ(thrown(run(exe)), "Cannot assign to undeclared variable 'z'.");
    strict(false);
    ok(run(exe));
    EXPECT_EQ(own(global_object, "z").signed_payload(), 6);
}

TEST_F(ReferencesTest, VariableEnvironmentsSeparateLexicalBindingsInSloppyCode) {
    for (uint16_t strict_flag : {0, 1}) {
        // The code never leaves the environment it makes, so the second round would otherwise
        // start inside the first round's.
        context().lexical_environment = EnvironmentIndex::global(global_env);
        Code d;
        // The value 3 is pushed before the name 'v', the order in which the instruction expects
        // its one pair.
        d.op(I::StoreConstant).u16(1).op(I::Load).op(I::StoreConstant).u16(0).op(I::Load);
        d.op(I::InitializeVariableEnvironment).u16(1).u16(strict_flag);
        d.op(I::ResolveBinding).u16(0).op(I::GetValue).op(I::Return);
        EXPECT_EQ(ok(run(d, {str("v"), Value::integer(3)})).signed_payload(), 3);
        EnvironmentIndex lexical = context().lexical_environment;
        EnvironmentIndex variable = context().variable_environment;
        // Only the sloppy form, flag 0, puts a separate lexical environment inside the variable
        // environment; with flag 1 both are one. In either case v is found from the lexical side,
        // and the variable environment hangs directly off the global one.
        EXPECT_EQ(lexical == variable, strict_flag == 1);
        ASSERT_EQ(variable.kind, EnvironmentKind::Declarative);
        EXPECT_EQ(declarative_record(agent, variable.index).outer,
                  EnvironmentIndex::global(global_env));
    }
}

// Body for builtin functions whose call doesn't matter; the tests below only read their
// properties.
JsResult<Value> nothing(Agent&, Value, std::span<Value>, Value) {
    return Value::undefined();
}

TEST_F(ReferencesTest, CachedReadsOfPrimitivesAndArrays) {
    // Plain integers stand in the place of the methods, so the answers 71 and 72 can be compared
    // as numbers and name the prototype they came from.
    define(realm_record().number_prototype, "toFixed", Value::integer(71));
    define(realm_record().string_prototype, "charAt", Value::integer(72));
    // One character outside the basic plane: four bytes in UTF-8 but two UTF-16 units, and length
    // must count the latter.
    Value astral = str("\xF0\x9F\x98\x80");
    Value array = Value::empty();
    {
        auto made = array_create(agent, 3, 3, std::nullopt);
        ASSERT_TRUE(made.has_value());
        array = *made;
    }
    struct Case {
        Value receiver;
        const char* key;
        std::optional<int64_t> answer;  // none: undefined
    } cases[] = {{str("abc"), "length", 3},  {astral, "length", 2},
                 {array, "length", 3},       {Value::integer(5), "toFixed", 71},
                 {str("abc"), "charAt", 72}, {array, "nothing", std::nullopt}};
    for (const Case& c : cases) {
        // The first round fills the caches and the second reads through them; both have to give
        // the same answer, for a missing key as well.
        for (int round = 0; round < 2; ++round) {
            Value v = read(c.receiver, c.key);
            if (c.answer) {
                EXPECT_EQ(v.signed_payload(), *c.answer) << c.key;
            } else {
                EXPECT_TRUE(v.is_undefined()) << c.key;
            }
        }
    }
    // Once filled, the prototypes answer through the cache.
    Value hit;
    EXPECT_TRUE(
        cached_read_of_value(agent, Value::integer(5), str("toFixed"), cache("toFixed"), hit));
    EXPECT_EQ(hit.signed_payload(), 71);
    // 'xyz' was never read before. The way recorded for 'abc' leads through the prototype, so it
    // must serve any other string.
    EXPECT_TRUE(cached_read_of_value(agent, str("xyz"), str("charAt"), cache("charAt"), hit));
    // An index of a string is read on the full path.
    EXPECT_FALSE(cached_read_of_value(agent, str("abc"), Value::integer(0), cache("charAt"), hit));
    Code c;
    c.op(I::StoreConstant)
        .u16(0)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(1)
        .op(I::GetValueWithExpressionKey)
        .op(I::Return);
    EXPECT_EQ(text(ok(run(c, {str("abc"), Value::integer(0)}))), "a");
}

// The fixture's own realm is the home realm, whose arrays take its
// %Array.prototype% without a backing object; an array made while another
// realm runs carries that realm's on a backing object, and its named
// properties are read and cached through it whichever realm runs.
TEST_F(ReferencesTest, ArraysOfAnotherRealmReadNamedPropertiesThroughTheirBackingObjects) {
    context().realm = create_realm(agent);
    const Value array_prototype = korva::realm_record(agent, context().realm).array_prototype;
    Value array = *array_create(agent, 2, 2, std::nullopt);
    ASSERT_NE(agent.heap.arrays.backing_object(ArrayIndex{array.heap_index()}), 0u);
    EXPECT_TRUE(Object::internal_prototype(agent, array)->same_handle(array_prototype));
    // On the array prototype, on %Object.prototype% through it, and absent.
    for (const char* name : {"push", "hasOwnProperty", "nothing"}) {
        // The ordinary read comes first because it fills the cache. The direct probe must then hit
        // and give the identical object, and so must a second run of the instruction.
        const Value full = read(array, name);
        Value hit = Value::empty();
        ASSERT_TRUE(cached_read_of_value(agent, array, str(name), cache(name), hit)) << name;
        EXPECT_TRUE(hit.same_handle(full)) << name;
        EXPECT_TRUE(read(array, name).same_handle(full)) << name;
    }
    EXPECT_TRUE(read(array, "push").is_function());
    // "length" and elements are the array's own.
    Value hit;
    // The cache passed in holds a filled way for 'push', so an element key must be refused because
    // of the key itself and not for want of an entry.
    EXPECT_FALSE(cached_read_of_value(agent, array, Value::integer(0), cache("push"), hit));
    EXPECT_EQ(read(array, "length").signed_payload(), 2);
    // A key cached absent and then added to the array prototype reads its value.
    ASSERT_TRUE(Object::internal_set(agent, array_prototype, key("nothing"), Value::integer(5),
                                     array_prototype));
    EXPECT_EQ(read(array, "nothing").signed_payload(), 5);
    EXPECT_EQ(read(array, "nothing").signed_payload(), 5);
    // An own named property sits beside the prototype on the backing object.
    Value other = *array_create(agent, 0, 0, std::nullopt);
    // An own 'push' on one array must hide the inherited function for that array only; the check
    // on the first array shows that it still reads the prototype's.
    ASSERT_TRUE(Object::internal_set(agent, other, key("push"), Value::integer(9), other));
    EXPECT_EQ(read(other, "push").signed_payload(), 9);
    EXPECT_EQ(read(other, "push").signed_payload(), 9);
    EXPECT_TRUE(read(array, "push").is_function());
    // Read while the home realm runs, the array still answers its own
    // realm's properties; an array of the home realm does not.
    const Value pushed = read(array, "push");
    // From here on the running realm is not the array's. What it inherits depends on where the
    // array was made, so the earlier answers, including the 5 added later, must stay.
    context().realm = realm;
    EXPECT_TRUE(read(array, "push").same_handle(pushed));
    EXPECT_EQ(read(array, "nothing").signed_payload(), 5);
    Value home = *array_create(agent, 0, 0, std::nullopt);
    EXPECT_EQ(agent.heap.arrays.backing_object(ArrayIndex{home.heap_index()}), 0u);
    EXPECT_FALSE(read(home, "push").same_handle(pushed));
    // A third realm's array reads neither realm's ways.
    context().realm = create_realm(agent);
    Value foreign = *array_create(agent, 0, 0, std::nullopt);
    EXPECT_FALSE(read(foreign, "push").same_handle(pushed));
}

TEST_F(
    ReferencesTest,
    FunctionsTypedArraysDataViewsAndBuffersReadInheritedPropertiesThroughTheirPrototypesRootShapes) {
    // Two bytes, 1 and 2, seen by the typed array and the data view and, in the last case, read as
    // the buffer object itself.
    ArrayBufferRecord buffer;
    buffer.data = std::vector<uint8_t>{1, 2};
    buffer.byte_length = 2;
    const uint32_t b = agent.heap.exotics.array_buffers.push(std::move(buffer)).one_based;
    struct Case {
        Value receiver;
        // A typed array treats strings that spell a number as element keys: '1' gives its element,
        // while '-1', 'Infinity' and 'NaN' give undefined without a look at the prototype.
        std::vector<const char*> own_keys;  // keys the kind answers itself
    } cases[] = {
        {builtin(nothing), {"name", "length"}},
        {Value::heap(Tag::Uint8Array,
                     agent.heap.exotics.typed_arrays.push({b, 0, 2, 0, 2}).one_based),
         {"1", "-1", "Infinity", "NaN"}},
        {Value::heap(Tag::DataView,
                     agent.heap.exotics.data_views.push(DataViewRecord{b, 0, 2, 0}).one_based),
         {}},
        {Value::heap(Tag::ArrayBuffer, b), {}},
    };
    for (const Case& c : cases) {
        const Value proto = *Object::internal_prototype(agent, c.receiver);
        define(proto, "inherited", Value::integer(21));
        for (const char* name : {"inherited", "nothing"}) {
            const Value full = read(c.receiver, name);
            Value hit = Value::empty();
            ASSERT_TRUE(cached_read_of_value(agent, c.receiver, str(name), cache(name), hit))
                << name;
            EXPECT_TRUE(hit.same_handle(full)) << name;
        }
        EXPECT_EQ(read(c.receiver, "inherited").signed_payload(), 21);
        // An ordinary object of the same root shape fills ways for the keys
        // the kind answers itself; the kind never reads them.
        const Value plain = object(proto);
        for (const char* name : c.own_keys) {
            // 99 marks the prototype's value. The plain object reads it and thereby records a way
            // under the root shape that the special receiver shares, which is the way the receiver
            // must not follow for its own keys.
            define(proto, key(name), Value::integer(99));
            EXPECT_EQ(read(plain, name).signed_payload(), 99) << name;
            const Value full = read(c.receiver, name);
            EXPECT_FALSE(full.tag() == Tag::Integer && full.signed_payload() == 99) << name;
            Value hit;
            EXPECT_FALSE(cached_read_of_value(agent, c.receiver, str(name), cache(name), hit))
                << name;
        }
        // Own named properties live on a backing object of their own shape.
        ASSERT_TRUE(Object::internal_set(agent, c.receiver, key("inherited"), Value::integer(5),
                                         c.receiver));
        EXPECT_EQ(read(c.receiver, "inherited").signed_payload(), 5);
        EXPECT_EQ(read(c.receiver, "inherited").signed_payload(), 5);
        // The own 5 was put on the receiver alone, so the plain object with the same prototype
        // must still see 21.
        EXPECT_EQ(read(plain, "inherited").signed_payload(), 21);
    }
}

TEST_F(ReferencesTest, KeyedAccessOfTypedArrayElements) {
    ArrayBufferRecord buffer;
    buffer.data = std::vector<uint8_t>{1, 2};
    buffer.byte_length = 2;
    const uint32_t b = agent.heap.exotics.array_buffers.push(std::move(buffer)).one_based;
    const Value view = Value::heap(Tag::Uint8Array,
                                   agent.heap.exotics.typed_arrays.push({b, 0, 2, 0, 2}).one_based);
    Code put;  // a[k] = v; then a[k]
    put.op(I::StoreConstant)
        .u16(0)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(1)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(2);
    put.op(I::PutValueWithExpressionKey)
        .op(I::StoreConstant)
        .u16(0)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(1);
    put.op(I::GetValueWithExpressionKey).op(I::Return);
    // Strict mode makes a refused write throw, so the normal return for index 5 shows that a write
    // past the view is ignored and not refused.
    strict(true);
    struct Case {
        int64_t index;
        Value value;
        bool fast;                     // written without the full path
        std::optional<int64_t> after;  // the element read back; none: undefined
    } cases[] = {
        {0, Value::integer(7), true, 7},
        {1, Value::integer(300), true, 44},          // the element type wraps
        {5, Value::integer(9), true, std::nullopt},  // past the view: ignored, no error
        {0, str("8"), false, 8},                     // converted on the full path
    };
    for (const Case& c : cases) {
        Value read_back;
        // The fast read also handles an index past the view, answering undefined, so it reports
        // success for all four cases; only the kind of value tells them apart.
        const bool valid = keyed_fast_read(agent, view, Value::integer(c.index), read_back);
        EXPECT_TRUE(valid) << c.index;
        EXPECT_EQ(read_back.tag() == Tag::Integer, c.index < 2) << c.index;
        const Value before = read_back;
        // 300 is stored in one byte as 300 - 256 = 44. The string '8' is not written here, since
        // its conversion to a number belongs to the full path, which the instructions below take.
        EXPECT_EQ(keyed_fast_write(agent, view, Value::integer(c.index), c.value), c.fast)
            << c.index;
        if (c.fast && c.index < 2) {  // undo, so that the instructions write it again
            ASSERT_TRUE(keyed_fast_write(agent, view, Value::integer(c.index), before));
        }
        const Value v = ok(run(put, {view, Value::integer(c.index), c.value}));
        EXPECT_EQ(
            v.tag() == Tag::Integer ? std::optional<int64_t>(v.signed_payload()) : std::nullopt,
            c.after)
            << c.index;
    }
    // A string key is no element key of the fast path.
    Value v;
    EXPECT_FALSE(keyed_fast_read(agent, view, str("0"), v));
    // Looks at the byte in the buffer itself, so the earlier answers can't have come from a value
    // kept beside it.
    EXPECT_EQ((*agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{b}].data)[1], 44);
}

TEST_F(ReferencesTest, KeyedAccessOfHolesLargeIndexesAndInheritedKeys) {
    // Length 2 with no element stored, so both places are holes.
    Value array = *array_create(agent, 2, 2, std::nullopt);
    Code put;  // a[k] = v; then a[k]
    put.op(I::StoreConstant)
        .u16(0)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(1)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(2);
    put.op(I::PutValueWithExpressionKey)
        .op(I::StoreConstant)
        .u16(0)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(1);
    put.op(I::GetValueWithExpressionKey).op(I::Return);
    Code get;  // a[k]
    get.op(I::StoreConstant)
        .u16(0)
        .op(I::Load)
        .op(I::StoreConstant)
        .u16(1)
        .op(I::GetValueWithExpressionKey)
        .op(I::Return);
    // A hole reads the prototype's element; writing it fills the hole.
    define(realm_record().array_prototype, key("1"), Value::integer(11));
    EXPECT_EQ(ok(run(get, {array, Value::integer(1)})).signed_payload(), 11);
    EXPECT_EQ(ok(run(put, {array, Value::integer(1), Value::integer(12)})).signed_payload(), 12);
    // The element is read from the array's own storage: the 12 must have gone there and not to the
    // prototype, which still holds its 11.
    EXPECT_EQ(Array::element(agent, array.heap_index(), 1).signed_payload(), 12);
    // 2^32 - 1 and -1 are no element indexes: ordinary properties.
    for (int64_t k : {int64_t(4294967295), int64_t(-1)}) {
        EXPECT_EQ(ok(run(put, {array, Value::integer(k), Value::integer(7)})).signed_payload(), 7)
            << k;
    }
    // Had either key counted as an element index, 4294967295 would have raised the length, so an
    // unchanged 2 shows both were kept as ordinary properties.
    EXPECT_EQ(Array::length(agent, array.heap_index()), 2u);
    // A string key names an own property in place, an inherited one on the
    // full path; a frozen (read-only) one is left alone in sloppy code.
    Value proto = object();
    define(proto, "inherited", Value::integer(1));
    Value o = object(proto);
    define(o, "own", Value::integer(2));
    define(o, key("fixed"), Value::integer(3), false);
    EXPECT_EQ(ok(run(get, {o, str("own")})).signed_payload(), 2);
    EXPECT_EQ(ok(run(get, {o, str("inherited")})).signed_payload(), 1);
    EXPECT_EQ(ok(run(put, {o, str("own"), Value::integer(20)})).signed_payload(), 20);
    // Answers 3, the old value: the write is dropped silently in sloppy code. The strict run below
    // repeats it and must throw.
    EXPECT_EQ(ok(run(put, {o, str("fixed"), Value::integer(30)})).signed_payload(), 3);
    strict(true);
    EXPECT_EQ(thrown(run(put, {o, str("fixed"), Value::integer(30)}))
                  .rfind("Could not set property 'fixed'", 0),
              0u);
}

// Keys past the index range or below 0 read and write no element, among
// them those whose low 32 bits name a stored one (2^32 + 1 is element 1's
// low word): the in-line element path bounds the whole key.
TEST_F(ReferencesTest, KeysPastTheIndexRangeNeverReachAStoredElement) {
    const Value elements[] = {Value::integer(10), Value::integer(11)};
    const Value array = create_array_from_list(agent, elements);
    constexpr int64_t k32 = int64_t(1) << 32;
    // Several keys have a low word of 0 or 1, for instance 2^40 + 1 and -2^32 + 1, and would reach
    // the stored 10 or 11 if the key were cut to 32 bits before the comparison with the length.
    const int64_t keys[] = {
        k32, k32 + 1,         int64_t(1) << 40, -k32,           -k32 + 1,
        -1,  kMaxSafeInteger, -kMaxSafeInteger, (k32 << 8) + 1, int64_t(1) << 48};
    for (int64_t k : keys) {
        Value v = Value::undefined();
        EXPECT_FALSE(dense_element_read(agent, array, Value::integer(k), v)) << k;
        EXPECT_FALSE(dense_element_write(agent, array, Value::integer(k), Value::integer(99))) << k;
        // The general path finds no such property.
        if (keyed_fast_read(agent, array, Value::integer(k), v)) {
            EXPECT_TRUE(v.is_undefined()) << k;
        }
    }
    // In-range keys still take the in-line path.
    for (int64_t k : {0, 1}) {
        Value v;
        ASSERT_TRUE(dense_element_read(agent, array, Value::integer(k), v)) << k;
        EXPECT_EQ(v.signed_payload(), 10 + k);
    }
    // Index 2 is the first one past the end, so the bound is the length itself and not one more.
    // The two elements checked after it show that none of the refused writes of 99 got through.
    Value past;
    EXPECT_FALSE(dense_element_read(agent, array, Value::integer(2), past));
    EXPECT_EQ(Array::element(agent, array.heap_index(), 0).signed_payload(), 10);
    EXPECT_EQ(Array::element(agent, array.heap_index(), 1).signed_payload(), 11);
    EXPECT_EQ(Array::length(agent, array.heap_index()), 2u);
}

TEST_F(ReferencesTest, CachedStepsOfAPropertyStayInTheSafeRange) {
    struct Case {
        int64_t start;
        uint16_t flags;
        double stored;
        // The rows show the flags at work: with 4 the old value is answered, with 2 the new one
        // and with neither undefined, while 1 steps down, from 0 to -1. The first row steps from
        // 2^53 - 1 to 2^53, just outside the safe integers.
        std::optional<double> kept;
    } cases[] = {{kMaxSafeInteger, 4, 9007199254740992.0, double(kMaxSafeInteger)},
                 {0, 1 | 4, -1, 0},
                 {5, 0, 6, std::nullopt},
                 {5, 2, 6, 6}};
    for (const Case& c : cases) {
        Value o = object();
        define(o, "n", Value::integer(c.start));
        EXPECT_EQ(read(o, "n").signed_payload(), c.start);  // fills the own way
        Code code;
        // The reference is kept because the step still has to write through it after the value was
        // read. The read above has filled the cache, so the step starts with a known own property.
        code.op(I::StoreConstant).u16(0).op(I::GetPropertyWithCacheKeepReference).u16(1).u16(0);
        code.op(I::StepValueWithCache).u16(0).u16(c.flags).op(I::Return);
        ExecutionResult r = run(code, {o, str("n")}, {cache("n")});
        Value stored = own(o, "n");
        // Compared as doubles, since the first row's result need not be stored as an integer
        // value.
        EXPECT_EQ(Number::to_f64(agent, stored), c.stored) << c.start;
        if (c.kept) {
            EXPECT_EQ(Number::to_f64(agent, ok(r)), *c.kept) << c.start;
        } else {
            EXPECT_TRUE(ok(r).is_undefined()) << c.start;
        }
        EXPECT_FALSE(vm.reference.has_value());
    }
}

TEST_F(ReferencesTest, AClassStaticElementEnvironmentBindsThisToTheClassAndIsUndone) {
    Value klass = builtin(nothing, true);
    EnvironmentIndex lexical = context().lexical_environment,
                     variable = context().variable_environment;
    Code c;
    // The class is on the stack when the code starts and becomes the this value of the new
    // environment. The last check finds it still there, so entering only looks at it and doesn't
    // take it away.
    c.op(I::EnterClassStaticElementEnvironment).op(I::ResolveThisBinding);
    // Entering sets both the lexical and the variable environment, and each has an exit of its
    // own; with either left out, one of the two comparisons below would fail.
    c.op(I::ExitDeclarativeEnvironment).op(I::ExitVariableEnvironment).op(I::Return);
    ExecutionResult r = run(install(c, {}), {klass});
    EXPECT_VALUE(ok(r), klass);
    EXPECT_EQ(context().lexical_environment, lexical);
    EXPECT_EQ(context().variable_environment, variable);
    EXPECT_VALUE(vm.stack.back(), klass);
}

// Names are numbered across the whole agent: the outer class takes 0 to 2 and the inner one starts
// at 3, which leaves the counter at 5. Overlapping ranges would let one class's private name match
// another's.
TEST_F(ReferencesTest, ClassesEvaluatedInTurnGetDisjointPrivateNames) {
    Code c;
    c.op(I::EnterPrivateEnvironment).u16(3).op(I::EnterPrivateEnvironment).u16(2).op(I::Return);
    ok(run(c, {}));
    const auto& records = agent.heap.environments.private_environments;
    // The context keeps the private environment after the run has ended, so the records can be
    // reached from it: the inner one first, then the outer one through its link.
    uint32_t inner = context().private_environment;
    ASSERT_NE(inner, 0u);
    const PrivateEnvironmentRecord& second = records[HeapIndex<PrivateEnvironmentKind>{inner}];
    const PrivateEnvironmentRecord& first =
        records[HeapIndex<PrivateEnvironmentKind>{second.outer}];
    EXPECT_EQ(first.first_name, 0u);
    EXPECT_EQ(first.unassigned, 3u);
    EXPECT_EQ(second.first_name, 3u);
    EXPECT_EQ(agent.private_name_counter, 5u);
    // A second piece of code leaves both, one exit for each enter, and 0 means that no private
    // environment is left.
    ok(run(Code{}.op(I::ExitPrivateEnvironment).op(I::ExitPrivateEnvironment).op(I::Return), {}));
    EXPECT_EQ(context().private_environment, 0u);
}

}  // namespace
}  // namespace korva
