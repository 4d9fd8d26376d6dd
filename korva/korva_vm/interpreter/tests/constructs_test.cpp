// Constructs and super(...) calls run in the loop and through the general
// path: the this object and its prototype, the result checks of base and
// derived constructors, the this binding after super(...) with the class's
// field initializers, errors routed to the caller, and deep recursion.
#include <gtest/gtest.h>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/korva_vm/value/symbol.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;
using I = bytecode::Instruction;
using testing_code::Code;

constexpr uint8_t kInPlace = 2;  // the code needs no function environment
constexpr uint8_t kFullEnvironment = 0;
constexpr uint8_t kBase = 1;
constexpr uint8_t kDerived = 3;

// What the recording builtin saw: its calls and the last this, arguments
// and new target.
struct ConstructsSeen {
    int calls = 0;
    Value this_value = Value::empty();
    std::vector<Value> arguments;
    Value new_target = Value::empty();
};
ConstructsSeen& constructs_seen() {
    static ConstructsSeen s;
    return s;
}

JsResult<Value> constructs_recording_builtin(Agent& agent, Value this_value,
                                             std::span<Value> arguments, Value new_target) {
    ConstructsSeen& s = constructs_seen();
    ++s.calls;
    s.this_value = this_value;
    s.arguments.assign(arguments.begin(), arguments.end());
    s.new_target = new_target;
    if (new_target.is_empty()) return Value::undefined();
    return OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
}

struct ConstructsTest : ::testing::Test {
    EngineFixture e;
    Agent& agent = e.agent;

    void SetUp() override {
        install_interpreter(agent);
        agent.heap.realms[RealmIndex{e.realm}].function_prototype = object();
        constructs_seen() = ConstructsSeen{};
    }

    uint32_t install(const Code& c, uint8_t mode, std::vector<Value> constants = {},
                     uint32_t fields = 0) {
        testing_code::CodeTables tables;
        tables.mode = mode;
        tables.constants = std::move(constants);
        std::shared_ptr<bytecode::ExecutableCode> block;
        uint32_t handle = testing_code::install_code(agent, c.bytes, std::move(tables), &block);
        agent.executables[handle - 1].executable_word = fields;
        blocks.push_back(block);
        return handle;
    }
    void set_constants(uint32_t exe, std::vector<Value> constants) {
        blocks[exe - 1]->constants = std::move(constants);
    }

    Value function(uint32_t executable, uint8_t constructor_status) {
        return testing_code::script_function(
            agent, executable, EnvironmentIndex::global(e.global_env), e.realm, constructor_status);
    }
    // A function whose "prototype" property is a fresh object, answered.
    Value with_prototype_property(Value f) {
        Value proto = object();
        uint32_t backing = Object::create_backing_object(agent, f);
        auto defined =
            define_own_property(agent, OrdinaryObject::value_of(backing), key(agent, "prototype"),
                                PropertyDescriptor::data(proto, true, false, false));
        EXPECT_TRUE(defined && *defined);
        return proto;
    }
    // A derived constructor whose [[Prototype]] is `parent`.
    Value derived(uint32_t executable, Value parent) {
        Value d = function(executable, kDerived);
        auto set = internal_set_prototype_of(agent, d, parent);
        EXPECT_TRUE(set && *set);
        return d;
    }
    Value builtin_constructor() {
        BuiltinFunctionRecord r;
        r.behaviour = constructs_recording_builtin;
        r.realm = e.realm;
        r.constructor = true;
        return create_builtin_function(agent, r);
    }
    Value object() { return OrdinaryObject::value_of(create_empty_object(agent, Value::null())); }

    ExecutionResult run(uint32_t exe) {
        vm = Vm::create(agent);
        contexts_before = agent.execution_context_stack.size();
        return Vm::run(agent, vm, exe);
    }
    // Runs `new (constant 0)(Integer 1)` and answers its completion.
    ExecutionResult construct(Value constructor) {
        Code c;
        c.op(I::LoadConstant)
            .u16(0)
            .op(I::LoadConstant)
            .u16(1)
            .op(I::EvaluateNew)
            .u16(1)
            .op(I::Return);
        return run(install(c, kInPlace, {constructor, Value::integer(1)}));
    }
    std::string thrown(const ExecutionResult& r) {
        if (r.kind != ExecutionResultKind::Throw) return "(no throw)";
        return error_message(agent, r.value);
    }
    bool ran_in_place() const { return !vm_pools(const_cast<Agent&>(agent)).frames.empty(); }
    void expect_clean() {
        EXPECT_EQ(vm.depth, 0u);
        EXPECT_EQ(vm_pools(agent).frames_in_use, 0u);
        EXPECT_EQ(agent.execution_context_stack.size(), contexts_before);
        EXPECT_TRUE(agent.scoped_collections.borrow()->empty());
        EXPECT_TRUE(agent.vm_stack.empty());
        EXPECT_TRUE(vm.stack.empty());
        EXPECT_FALSE(vm.reference.has_value());
    }
    void reset_pool() { vm_pools(agent).frames.clear(); }

    std::vector<std::shared_ptr<bytecode::ExecutableCode>> blocks;
    size_t contexts_before = 0;
    Vm vm;
};

// --- new ------------------------------------------------------------------------------

TEST_F(ConstructsTest, BaseConstructsAnswerAlikeInPlaceAndThroughTheGeneralPath) {
    Value returned = object();
    struct Body {
        const char* what;
        Code code;
        std::vector<Value> constants;
        bool answers_returned;
    };
    std::vector<Body> bodies = {
        {"return this", Code{}.op(I::ResolveThisBinding).op(I::Return), {}, false},
        {"return 5", Code{}.op(I::StoreConstant).u16(0).op(I::Return), {Value::integer(5)}, false},
        {"return an object", Code{}.op(I::StoreConstant).u16(0).op(I::Return), {returned}, true},
        {"no return", Code{}.op(I::StoreConstant).u16(0), {Value::integer(5)}, false},
    };
    // Code with a function environment of its own runs in place too, with
    // the constructor as its new.target.
    for (uint8_t mode : {kInPlace, kFullEnvironment}) {
        std::vector<Body> cases = bodies;
        if (mode == kFullEnvironment)
            cases.push_back(
                {"return new.target", Code{}.op(I::GetNewTarget).op(I::Return), {}, true});
        for (const Body& b : cases) {
            reset_pool();
            Value f = function(install(b.code, mode, b.constants), kBase);
            Value proto = with_prototype_property(f);
            ExecutionResult r = construct(f);
            ASSERT_EQ(r.kind, ExecutionResultKind::Return) << b.what << ": " << thrown(r);
            EXPECT_TRUE(ran_in_place()) << b.what;
            ASSERT_TRUE(r.value.is_object()) << b.what;
            if (b.answers_returned) {
                EXPECT_TRUE(
                    r.value.same_handle(b.code.bytes[0] == uint8_t(I::GetNewTarget) ? f : returned))
                    << b.what;
            } else {
                auto got = prototype_of(agent, r.value);
                ASSERT_TRUE(got) << b.what;
                EXPECT_TRUE(got->same_handle(proto)) << b.what << " in mode " << int(mode);
            }
            expect_clean();
        }
    }
}

TEST_F(ConstructsTest, ThePrototypePropertyThatNeedsScriptLeavesTheConstructToTheGeneralPath) {
    // A getter for "prototype" runs script: the loop refuses, and the
    // general path reads it (here through a builtin getter that answers
    // undefined, so the object gets %Object.prototype%).
    Value f = function(install(Code{}.op(I::ResolveThisBinding).op(I::Return), kInPlace), kBase);
    uint32_t backing = Object::create_backing_object(agent, f);
    BuiltinFunctionRecord getter;
    getter.behaviour = constructs_recording_builtin;
    getter.realm = e.realm;
    PropertyDescriptor accessor;
    accessor.get = create_builtin_function(agent, getter);
    accessor.set = Value::undefined();
    auto defined = define_own_property(agent, OrdinaryObject::value_of(backing),
                                       key(agent, "prototype"), accessor);
    ASSERT_TRUE(defined && *defined);
    ExecutionResult r = construct(f);
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
    EXPECT_FALSE(ran_in_place());
    EXPECT_EQ(constructs_seen().calls, 1);
    auto got = prototype_of(agent, r.value);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->same_handle(agent.heap.realms[RealmIndex{e.realm}].object_prototype));
    expect_clean();
}

TEST_F(ConstructsTest, ADerivedConstructInPlaceChecksItsResultInTheCaller) {
    Value returned = object();
    struct Case {
        const char* what;
        Code code;
        std::vector<Value> constants;
        const char* message;  // null: answers `returned`
    };
    std::vector<Case> cases = {
        {"return 5",
         Code{}.op(I::StoreConstant).u16(0).op(I::Return),
         {Value::integer(5)},
         "derived class constructor returned invalid value 5"},
        {"return a symbol",
         Code{}.op(I::StoreConstant).u16(0).op(I::Return),
         {Symbol::create(agent, Value::small_string("d"))},
         "derived class constructor returned invalid value Symbol(d)"},
        {"return nothing before super", Code{}.op(I::Return), {}, "Uninitialized this binding"},
        {"fall off before super", Code{}, {}, "Uninitialized this binding"},
        {"read this before super",
         Code{}.op(I::ResolveThisBinding).op(I::Return),
         {},
         "Uninitialized this binding"},
        {"return an object", Code{}.op(I::StoreConstant).u16(0).op(I::Return), {returned}, nullptr},
    };
    for (const Case& c : cases) {
        reset_pool();
        Value d = function(install(c.code, kFullEnvironment, c.constants), kDerived);
        // try { return new D(1) } catch (e) { return e }: the completion's
        // error is caught by the caller's own handler.
        Code caller;
        caller.op(I::PushExceptionJumpTarget);
        uint32_t at = caller.here();
        caller.u32(0)
            .op(I::LoadConstant)
            .u16(0)
            .op(I::LoadConstant)
            .u16(1)
            .op(I::EvaluateNew)
            .u16(1);
        caller.op(I::PopExceptionJumpTarget).op(I::Return);
        caller.patch(at, caller.here());
        caller.op(I::Return);
        ExecutionResult r = run(install(caller, kInPlace, {d, Value::integer(1)}));
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << c.what;
        EXPECT_TRUE(ran_in_place()) << c.what;
        if (c.message) {
            EXPECT_EQ(error_message(agent, r.value), c.message) << c.what;
        } else {
            EXPECT_TRUE(r.value.same_handle(returned)) << c.what;
        }
        EXPECT_TRUE(vm.exception_handler_stack.empty()) << c.what;
        expect_clean();
    }
}

// --- super(...) -----------------------------------------------------------------------

// The body of a derived constructor: super(...) with `arguments` Integer
// arguments 7, 8, ... as often as `times` says, then return this.
Code super_body(int times = 1, uint16_t arguments = 1) {
    Code c;
    for (int t = 0; t < times; ++t) {
        for (uint16_t i = 0; i < arguments; ++i) c.op(I::LoadConstant).u16(i);
        c.op(I::EvaluateSuper).u16(arguments);
    }
    c.op(I::ResolveThisBinding).op(I::Return);
    return c;
}
std::vector<Value> super_constants(uint16_t arguments = 1) {
    std::vector<Value> v;
    for (uint16_t i = 0; i < arguments; ++i) v.push_back(Value::integer(7 + i));
    return v;
}

TEST_F(ConstructsTest, SuperCallsBindThisFromEveryKindOfParent) {
    // Each parent stores its first argument... through the this value it
    // answers: the test reads the prototype of what `new D` answers.
    Value base_in_place =
        function(install(Code{}.op(I::ResolveThisBinding).op(I::Return), kInPlace), kBase);
    Value base_general =
        function(install(Code{}.op(I::ResolveThisBinding).op(I::Return), kFullEnvironment), kBase);
    Value grand = function(install(Code{}.op(I::Return), kInPlace), kBase);
    Value derived_parent =
        derived(install(super_body(), kFullEnvironment, super_constants()), grand);
    Value builtin = builtin_constructor();
    struct Case {
        const char* what;
        Value parent;
        bool in_place;           // the super call runs in the loop
        bool parent_makes_this;  // the this object comes from D's "prototype"
    } cases[] = {
        {"base parent in place", base_in_place, true, true},
        {"base parent with its own environment", base_general, true, true},
        {"derived parent in place", derived_parent, true, true},
        {"builtin parent", builtin, false, false},
    };
    for (const Case& c : cases) {
        reset_pool();
        constructs_seen() = ConstructsSeen{};
        Value d = derived(install(super_body(), kFullEnvironment, super_constants()), c.parent);
        Value proto = with_prototype_property(d);
        ExecutionResult r = construct(d);
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << c.what << ": " << thrown(r);
        ASSERT_TRUE(r.value.is_object()) << c.what;
        // new D runs in place; the pool has a second slot only when the
        // super call ran in place too.
        EXPECT_EQ(vm_pools(agent).frames.size() >= 2, c.in_place) << c.what;
        if (c.parent_makes_this) {
            auto got = prototype_of(agent, r.value);
            ASSERT_TRUE(got) << c.what;
            EXPECT_TRUE(got->same_handle(proto)) << c.what;
        } else {
            EXPECT_EQ(constructs_seen().calls, 1) << c.what;
            EXPECT_TRUE(constructs_seen().new_target.same_handle(d)) << c.what;
            ASSERT_EQ(constructs_seen().arguments.size(), 1u) << c.what;
            EXPECT_EQ(constructs_seen().arguments[0].signed_payload(), 7) << c.what;
        }
        expect_clean();
    }
    // A base parent with an environment of its own has D as its new.target:
    // answered by the parent, it becomes D's this.
    reset_pool();
    Value reads_target =
        function(install(Code{}.op(I::GetNewTarget).op(I::Return), kFullEnvironment), kBase);
    Value d = derived(install(super_body(), kFullEnvironment, super_constants()), reads_target);
    ExecutionResult r = construct(d);
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
    EXPECT_TRUE(r.value.same_handle(d));
    EXPECT_GE(vm_pools(agent).frames.size(), 2u);
    expect_clean();
}

TEST_F(ConstructsTest, ASecondSuperCallRunsTheParentAgainAndThrows) {
    Value in_place = function(install(Code{}.op(I::Return), kInPlace), kBase);
    for (Value parent : {in_place, builtin_constructor()}) {
        constructs_seen() = ConstructsSeen{};
        Value d = derived(install(super_body(2), kFullEnvironment, super_constants()), parent);
        ExecutionResult r = construct(d);
        EXPECT_EQ(thrown(r), "[[ThisBindingStatus]] is INITIALIZED");
        if (parent.tag() == Tag::BuiltinFunction) {
            EXPECT_EQ(constructs_seen().calls, 2);
        }
        expect_clean();
    }
}

TEST_F(ConstructsTest, FieldInitializersSeeTheNewThisRightAfterSuper) {
    // The field code calls the recording builtin with its this value; the
    // constructor then answers this.
    Value recorder = [&] {
        BuiltinFunctionRecord r;
        r.behaviour = constructs_recording_builtin;
        r.realm = e.realm;
        return create_builtin_function(agent, r);
    }();
    Code field;
    field.op(I::LoadConstant)
        .u16(0)
        .op(I::ResolveThisBinding)
        .op(I::Load)
        .op(I::EvaluateCall)
        .u16(1);
    uint32_t fields = install(field, kFullEnvironment, {recorder});
    Value in_place = function(install(Code{}.op(I::Return), kInPlace), kBase);
    for (Value parent : {in_place, builtin_constructor()}) {
        constructs_seen() = ConstructsSeen{};
        Value d =
            derived(install(super_body(), kFullEnvironment, super_constants(), fields), parent);
        ExecutionResult r = construct(d);
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
        ASSERT_EQ(constructs_seen().arguments.size(), 1u);
        EXPECT_TRUE(constructs_seen().arguments[0].same_handle(r.value));
        expect_clean();
    }
    // A throwing field initializer is the error of super(...).
    uint32_t throwing = install(Code{}.op(I::StoreConstant).u16(0).op(I::Throw), kFullEnvironment,
                                {Value::small_string("field")});
    for (Value parent : {in_place, builtin_constructor()}) {
        Value d =
            derived(install(super_body(), kFullEnvironment, super_constants(), throwing), parent);
        ExecutionResult r = construct(d);
        ASSERT_EQ(r.kind, ExecutionResultKind::Throw);
        EXPECT_EQ(r.value.small_string_view(), "field");
        expect_clean();
    }
}

TEST_F(ConstructsTest, SuperWhereItCannotRunThrows) {
    // At the top level there is no function environment.
    ExecutionResult top = run(install(Code{}.op(I::EvaluateSuper).u16(0).op(I::Return), kInPlace));
    EXPECT_EQ(thrown(top), "new.target or super is not available here");
    expect_clean();
    // A parent that is not a constructor: a plain object.
    Value d = derived(install(super_body(), kFullEnvironment, super_constants()), object());
    ExecutionResult r = construct(d);
    std::string message = thrown(r);
    EXPECT_TRUE(message.starts_with("'") && message.ends_with("' is not a constructor."))
        << message;
    expect_clean();
    // A spread super call takes the general path with its count from the
    // result register; the counted slot below the arguments is dropped.
    Code spread;
    spread.op(I::LoadConstant).u16(0).op(I::LoadConstant).u16(1).op(I::LoadConstant).u16(2);
    spread.op(I::StoreConstant)
        .u16(3)
        .op(I::EvaluateSuper)
        .u16(0xFFFF)
        .op(I::ResolveThisBinding)
        .op(I::Return);
    constructs_seen() = ConstructsSeen{};
    Value s = derived(
        install(spread, kFullEnvironment,
                {Value::integer(0), Value::integer(1), Value::integer(2), Value::integer(2)}),
        builtin_constructor());
    ExecutionResult sr = construct(s);
    ASSERT_EQ(sr.kind, ExecutionResultKind::Return) << thrown(sr);
    ASSERT_EQ(constructs_seen().arguments.size(), 2u);
    EXPECT_EQ(constructs_seen().arguments[0].signed_payload(), 1);
    EXPECT_EQ(constructs_seen().arguments[1].signed_payload(), 2);
    expect_clean();
}

TEST_F(ConstructsTest, AConstructorThatThrowsInPlaceLeavesNothingOnItsCallersStack) {
    // try { new F(1) } catch (e) { return e }, with F a base constructor
    // that throws, and the same through a derived constructor whose super
    // call reaches it; both frames take a this object below the callee.
    Value thrower = function(install(Code{}.op(I::StoreConstant).u16(0).op(I::Throw), kInPlace,
                                     {Value::small_string("boom")}),
                             kBase);
    Value through_super =
        derived(install(super_body(), kFullEnvironment, super_constants()), thrower);
    for (Value constructor : {thrower, through_super}) {
        reset_pool();
        Code caller;
        caller.op(I::PushExceptionJumpTarget);
        uint32_t at = caller.here();
        caller.u32(0)
            .op(I::LoadConstant)
            .u16(0)
            .op(I::LoadConstant)
            .u16(1)
            .op(I::EvaluateNew)
            .u16(1);
        caller.op(I::PopExceptionJumpTarget).op(I::Return);
        caller.patch(at, caller.here());
        caller.op(I::Return);
        ExecutionResult r = run(install(caller, kInPlace, {constructor, Value::integer(1)}));
        ASSERT_EQ(r.kind, ExecutionResultKind::Return);
        EXPECT_EQ(r.value.small_string_view(), "boom");
        EXPECT_TRUE(ran_in_place());
        expect_clean();
    }
}

TEST_F(ConstructsTest, CollectionsWhileConstructorsRunInPlaceKeepTheirObjectsAndEnvironments) {
    // new D(1), D derived from a base B, both in place; every frame entry
    // collects. Objects and environments made and dropped before move the
    // kept ones when the heap is compacted.
    heap_gc::install_collector(agent);
    // Every safepoint after the run's start collects (the collector's own
    // threshold is put back to 0 each time): the dropped records made here
    // are still there when D's environment is made, and go at D's entry.
    static decltype(agent.collect_garbage) collector;
    static int safepoints;
    collector = agent.collect_garbage;
    safepoints = 0;
    agent.collect_garbage = [](Agent& a) {
        if (++safepoints > 1) collector(a);
        a.collection_threshold = 0;
    };
    Value base = function(install(Code{}.op(I::ResolveThisBinding).op(I::Return), kInPlace), kBase);
    // super(7); return undefined: the answer is read from D's environment.
    Code body;
    body.op(I::LoadConstant)
        .u16(0)
        .op(I::EvaluateSuper)
        .u16(1)
        .op(I::StoreConstant)
        .u16(1)
        .op(I::Return);
    Value d =
        derived(install(body, kFullEnvironment, {Value::integer(7), Value::undefined()}), base);
    Value proto = with_prototype_property(d);
    for (int i = 0; i < 4; ++i) {
        object();
        FunctionEnvironmentRecord dropped;
        dropped.declarative =
            push_declarative_environment(agent, EnvironmentIndex::global(e.global_env));
        agent.heap.environments.function.push(dropped);
    }
    uint32_t caller = install(Code{}
                                  .op(I::LoadConstant)
                                  .u16(0)
                                  .op(I::LoadConstant)
                                  .u16(1)
                                  .op(I::EvaluateNew)
                                  .u16(1)
                                  .op(I::Return),
                              kInPlace, {d, Value::integer(1)});
    const uint64_t collections = agent.collection_counter;
    agent.collection_threshold = 0;
    ExecutionResult r = run(caller);
    agent.collect_garbage = collector;
    agent.collection_threshold = UINT32_MAX;
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
    EXPECT_GE(agent.collection_counter, collections + 2);
    EXPECT_LE(agent.heap.environments.function.size(), 1u) << "the dropped environments went";
    ASSERT_TRUE(r.value.is_object());
    // The answer is the object made for B, with D's "prototype", both found
    // again after the compaction (D through the caller's constants).
    const Value moved_d = blocks.back()->constants[0];
    auto d_proto = Object::internal_get(agent, moved_d, key(agent, "prototype"), moved_d);
    ASSERT_TRUE(d_proto);
    auto got = prototype_of(agent, r.value);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->same_handle(*d_proto));
    EXPECT_FALSE(proto.is_empty());
    expect_clean();
}

TEST_F(ConstructsTest, ClassElementEnvironmentsHaveNoNewTargetAndNoSuperCall) {
    // A static block's environment (its class in the new-target slot) and
    // a field initializer's (the home object there).
    Value parent = function(install(Code{}.op(I::Return), kInPlace), kBase);
    Value klass = derived(install(Code{}.op(I::Return), kFullEnvironment), parent);
    for (int flag = 0; flag < 2; ++flag) {
        FunctionEnvironmentRecord record;
        record.this_value = object();
        record.new_target = klass;
        record.function = klass;
        record.declarative =
            push_declarative_environment(agent, EnvironmentIndex::global(e.global_env));
        record.this_binding_status = ThisBindingStatus::Initialized;
        (flag == 0 ? record.class_element_environment : record.override_flag) = 1;
        const EnvironmentIndex env =
            EnvironmentIndex::function(agent.heap.environments.function.push(record).one_based);
        ExecutionContext context = e.context();
        context.lexical_environment = env;
        context.variable_environment = env;
        context.strict = 1;
        push_execution_context(agent, context);
        ExecutionResult target = run(install(Code{}.op(I::GetNewTarget).op(I::Return), kInPlace));
        ASSERT_EQ(target.kind, ExecutionResultKind::Return) << thrown(target);
        EXPECT_TRUE(target.value.is_undefined()) << flag;
        ExecutionResult super_call =
            run(install(Code{}.op(I::EvaluateSuper).u16(0).op(I::Return), kInPlace));
        EXPECT_EQ(thrown(super_call), "new.target or super is not available here") << flag;
        EXPECT_TRUE(vm_pools(agent).frames.empty()) << flag;
        pop_execution_context(agent);
    }
}

// --- deep recursion -------------------------------------------------------------------

// f(..., n): n === 0 ? 0 : self(n - 1), with n in register `slot` of
// `registers`; `self` is constant 1 of the body.
uint32_t install_countdown(Agent& agent, uint16_t registers, uint16_t slot,
                           std::shared_ptr<bytecode::ExecutableCode>* block) {
    Code body;
    body.op(I::JumpIfIndexStrictlyEqualConstant).u16(slot).u16(0);
    uint32_t at = body.here();
    body.u32(0)
        .op(I::DecrementIndex)
        .u16(slot)
        .op(I::LoadConstant)
        .u16(1)
        .op(I::LoadFromIndex)
        .u16(slot);
    body.op(I::EvaluateCall).u16(1).op(I::Return);
    body.patch(at, body.here());
    body.op(I::StoreConstant).u16(0).op(I::Return);
    testing_code::CodeTables tables;
    tables.registers = registers;
    tables.mode = kInPlace;
    return testing_code::install_code(agent, body.bytes, std::move(tables), block);
}

TEST_F(ConstructsTest, DeepRecursionRunsInPlaceUntilTheContextLimit) {
    // In place: f(n) calls f. Out of the loop: f(b, n) calls a bound
    // function with the bound argument b, which the loop never enters in
    // place, so every level recurses on the native stack.
    std::shared_ptr<bytecode::ExecutableCode> in_place_block, general_block;
    Value f = function(install_countdown(agent, 1, 0, &in_place_block), 0);
    in_place_block->constants = {Value::integer(0), f};
    Value g = function(install_countdown(agent, 2, 1, &general_block), 0);
    Value bound_argument[] = {Value::integer(0)};
    Value through_bound = create_bound_function(agent, g, Value::undefined(), bound_argument);
    general_block->constants = {Value::integer(0), through_bound};

    auto call_with = [&](Value callee, int64_t n) {
        Code c;
        c.op(I::LoadConstant)
            .u16(0)
            .op(I::LoadConstant)
            .u16(1)
            .op(I::EvaluateCall)
            .u16(1)
            .op(I::Return);
        return run(install(c, kInPlace, {callee, Value::integer(n)}));
    };
    // A native stack budget far too small for 3,500 nested native calls.
    ScriptEntry entry(agent);
    agent.native_stack_budget = 512 * 1024;

    // One context is the script's: 3,500 calls run in place.
    ExecutionResult deep = call_with(f, 3499);
    ASSERT_EQ(deep.kind, ExecutionResultKind::Return) << thrown(deep);
    EXPECT_EQ(deep.value.signed_payload(), 0);
    EXPECT_EQ(vm_pools(agent).frames.size(), kIdleFramePoolSlots) << "the idle pool is cut back";
    expect_clean();
    // The next one takes the general path, whose guard refuses it.
    ExecutionResult deeper = call_with(f, 3500);
    EXPECT_EQ(thrown(deeper), "Maximum call stack size exceeded");
    expect_clean();
    // The same depth out of the loop ends on the native stack guard.
    ExecutionResult native = call_with(through_bound, 3499);
    EXPECT_EQ(thrown(native), "Maximum call stack size exceeded");
    expect_clean();
    ExecutionResult shallow = call_with(through_bound, 4);
    ASSERT_EQ(shallow.kind, ExecutionResultKind::Return) << thrown(shallow);
    expect_clean();
}

}  // namespace
