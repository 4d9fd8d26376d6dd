// Calls and constructs that leave the loop: builtin callees and every other
// function kind through their [[Call]], `new` through [[Construct]] with its
// this object, derived-constructor results and not-a-constructor errors, and
// new.target.
#include <gtest/gtest.h>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_calls_naming.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/interpreter/vm_operators.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/value/symbol.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;
using I = bytecode::Instruction;
using testing_code::Code;

// What the recording builtin saw on its last call.
struct Seen {
    Value this_value = Value::empty();
    std::vector<Value> arguments;
    Value new_target = Value::empty();
    int calls = 0;
};
Seen& seen() {
    static Seen s;
    return s;
}

JsResult<Value> recording_builtin(Agent&, Value this_value, std::span<Value> arguments,
                                  Value new_target) {
    Seen& s = seen();
    s.this_value = this_value;
    s.arguments.assign(arguments.begin(), arguments.end());
    s.new_target = new_target;
    ++s.calls;
    return Value::integer(int64_t(arguments.size()));
}

struct CallsTest : ::testing::Test {
    EngineFixture e;
    Agent& agent = e.agent;

    void SetUp() override {
        install_interpreter(agent);
        seen() = Seen{};
    }

    uint32_t install(const Code& c, uint8_t mode = 2) {
        std::shared_ptr<bytecode::ExecutableCode> block;
        testing_code::CodeTables tables;
        tables.mode = mode;
        uint32_t handle = testing_code::install_code(agent, c.bytes, std::move(tables), &block);
        blocks.push_back(block);
        return handle;
    }
    void set_constants(uint32_t exe, std::vector<Value> constants) {
        blocks[exe - 1]->constants = std::move(constants);
    }

    Value function(uint32_t executable, uint8_t constructor_status = 1,
                   uint8_t this_mode = kThisModeStrict) {
        ECMAScriptFunctionRecord f;
        f.script_or_module_kind = kScriptOrModuleScript;
        f.environment = EnvironmentIndex::global(e.global_env);
        f.realm = e.realm;
        f.strict = 1;
        f.this_mode = this_mode;
        f.constructor_status = constructor_status;
        f.executable = executable;
        return Value::heap(Tag::ECMAScriptFunction,
                           agent.heap.functions.ecmascript.push(f).one_based);
    }
    Value builtin(bool constructor = false) {
        BuiltinFunctionRecord r;
        r.behaviour = recording_builtin;
        r.realm = e.realm;
        r.constructor = constructor;
        return create_builtin_function(agent, r);
    }
    Value object() { return OrdinaryObject::value_of(create_empty_object(agent, Value::null())); }

    ExecutionResult run(uint32_t exe, std::vector<Value> stack = {}) {
        vm = Vm::create(agent);
        for (Value v : stack) vm.stack.push_back(v);
        contexts_before = agent.execution_context_stack.size();
        return Vm::run(agent, vm, exe);
    }
    // Runs code whose constants are `constants` and answers its completion.
    ExecutionResult run_code(const Code& c, std::vector<Value> constants,
                             std::vector<Value> stack = {}) {
        uint32_t exe = install(c);
        set_constants(exe, std::move(constants));
        return run(exe, std::move(stack));
    }
    std::string thrown(const ExecutionResult& r) {
        if (r.kind != ExecutionResultKind::Throw) return "(no throw)";
        return error_message(agent, r.value);
    }
    void expect_clean() {
        EXPECT_EQ(agent.execution_context_stack.size(), contexts_before);
        EXPECT_TRUE(agent.scoped_collections.borrow()->empty());
        EXPECT_TRUE(agent.vm_stack.empty());
    }

    std::vector<std::shared_ptr<bytecode::ExecutableCode>> blocks;
    size_t contexts_before = 0;
    Vm vm;
};

// --- calls ----------------------------------------------------------------------------

TEST_F(CallsTest, ABuiltinCalleeGetsItsThisFromTheCallForm) {
    Value f = builtin();
    Value receiver = object();
    Value below = object();
    // Each form calls constant 0 with the Integers 1 and 2.
    auto with_args = [](Code& c) {
        c.op(I::StoreConstant).u16(1).op(I::Load).op(I::StoreConstant).u16(2).op(I::Load);
        return std::ref(c);
    };
    struct Case {
        const char* what;
        Code code;
        Value expected_this;
    };
    std::vector<Case> cases;
    {
        Code c;
        c.op(I::LoadConstant).u16(0);
        with_args(c).get().op(I::EvaluateCall).u16(2).op(I::Return);
        cases.push_back({"no reference", c, Value::undefined()});
    }
    {
        // The this slot lies below the callee.
        Code c;
        c.op(I::LoadConstant).u16(3).op(I::LoadConstant).u16(0);
        with_args(c).get().op(I::EvaluateCallOnThis).u16(2).op(I::Return);
        cases.push_back({"this slot", c, below});
    }
    for (Case& c : cases) {
        seen() = Seen{};
        ExecutionResult r = run_code(c.code, {f, Value::integer(1), Value::integer(2), below});
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << c.what << ": " << thrown(r);
        EXPECT_EQ(r.value.signed_payload(), 2) << c.what;
        ASSERT_EQ(seen().arguments.size(), 2u) << c.what;
        EXPECT_EQ(seen().arguments[0].signed_payload(), 1) << c.what;
        EXPECT_EQ(seen().arguments[1].signed_payload(), 2) << c.what;
        EXPECT_TRUE(seen().this_value.same_handle(c.expected_this)) << c.what;
        EXPECT_TRUE(seen().new_target.is_empty()) << c.what;
        EXPECT_TRUE(vm.stack.empty()) << c.what;
        expect_clean();
    }
    // A property reference in the register gives its base, unconverted.
    for (Value base : {receiver, Value::small_string("abc")}) {
        seen() = Seen{};
        uint32_t exe =
            install(Code{}.op(I::LoadConstant).u16(0).op(I::EvaluateCall).u16(0).op(I::Return));
        set_constants(exe, {f});
        vm = Vm::create(agent);
        vm.reference = Reference::property(base, PropertyKey{Value::small_string("m")}, false);
        contexts_before = agent.execution_context_stack.size();
        ExecutionResult r = Vm::run(agent, vm, exe);
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
        EXPECT_TRUE(seen().this_value.same_handle(base));
        EXPECT_EQ(seen().this_value.tag(), base.tag());
    }
}

TEST_F(CallsTest, ASpreadCallTakesItsCountFromTheResultAndDropsTheCountSlot) {
    Value f = builtin();
    struct Case {
        int64_t count;
    } cases[] = {{0}, {1}, {3}};
    for (const Case& c : cases) {
        seen() = Seen{};
        // stack: 7, callee, count slot, arguments...; result: the count.
        Code code;
        code.op(I::LoadConstant).u16(0).op(I::LoadConstant).u16(1);
        for (int64_t i = 0; i < c.count; ++i) code.op(I::LoadConstant).u16(2);
        code.op(I::StoreConstant).u16(3).op(I::EvaluateCall).u16(0xFFFF).op(I::Return);
        ExecutionResult r =
            run_code(code, {f, Value::integer(99), Value::integer(5), Value::integer(c.count)},
                     {Value::integer(7)});
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << c.count << ": " << thrown(r);
        EXPECT_EQ(seen().arguments.size(), size_t(c.count));
        ASSERT_EQ(vm.stack.size(), 1u) << c.count;
        EXPECT_EQ(vm.stack[0].signed_payload(), 7);
    }
}

TEST_F(CallsTest, CallingWhatCannotBeCalledThrowsAndConsumesTheCall) {
    uint32_t body = install(Code{}.op(I::Return));
    struct Case {
        const char* what;
        Value callee;
        const char* message;
    } cases[] = {
        {"number", Value::integer(5), "not a function"},
        {"object", object(), "not a function"},
        {"class constructor", function(body, 2), "class constructors must be invoked with 'new'"},
        {"derived class constructor", function(body, 3),
         "class constructors must be invoked with 'new'"},
    };
    for (const Case& c : cases) {
        ExecutionResult r = run_code(
            Code{}.op(I::LoadConstant).u16(0).op(I::LoadConstant).u16(1).op(I::EvaluateCall).u16(1),
            {c.callee, Value::integer(1)});
        EXPECT_EQ(thrown(r), c.message) << c.what;
        expect_clean();
    }
}

TEST_F(CallsTest, PopReferenceAndEvaluateCallTakesTheThisFromTheReferenceStack) {
    Value f = builtin();
    Value receiver = object();
    uint32_t exe = install(
        Code{}.op(I::LoadConstant).u16(0).op(I::PopReferenceAndEvaluateCall).u16(0).op(I::Return));
    set_constants(exe, {f});
    vm = Vm::create(agent);
    vm.reference_stack.push_back(
        Reference::property(receiver, PropertyKey{Value::small_string("m")}, false));
    ExecutionResult r = Vm::run(agent, vm, exe);
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
    EXPECT_TRUE(seen().this_value.same_handle(receiver));
    EXPECT_TRUE(vm.reference_stack.empty());
}

// --- construction ---------------------------------------------------------------------

// new (constant 0)(Integer 1) and return what it answered.
Code construct_code() {
    Code c;
    c.op(I::LoadConstant).u16(0).op(I::LoadConstant).u16(1).op(I::EvaluateNew).u16(1).op(I::Return);
    return c;
}

TEST_F(CallsTest, ABaseConstructorAnswersItsThisUnlessItReturnsAnObject) {
    Value returned = object();
    // Bodies: return this; return 5; return an object; fall off the end.
    uint32_t gives_this = install(Code{}.op(I::ResolveThisBinding).op(I::Return), 0);
    uint32_t gives_five = install(Code{}.op(I::StoreConstant).u16(0).op(I::Return), 0);
    set_constants(gives_five, {Value::integer(5)});
    uint32_t gives_object = install(Code{}.op(I::StoreConstant).u16(0).op(I::Return), 0);
    set_constants(gives_object, {returned});
    uint32_t falls_off = install(Code{}.op(I::ResolveThisBinding), 2);
    struct Case {
        const char* what;
        uint32_t body;
        bool answers_returned;
    } cases[] = {{"return this", gives_this, false},
                 {"return 5", gives_five, false},
                 {"return object", gives_object, true},
                 {"no return, closure environment", falls_off, false}};
    agent.heap.realms[RealmIndex{e.realm}].function_prototype = object();
    for (const Case& c : cases) {
        // A base constructor whose "prototype" is no object (as after
        // `F.prototype = 5`).
        Value f = function(c.body, 0);
        auto defined = define_own_property(
            agent, OrdinaryObject::value_of(Object::create_backing_object(agent, f)),
            key(agent, "prototype"),
            PropertyDescriptor::data(Value::integer(5), true, false, false));
        ASSERT_TRUE(defined && *defined);
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{f.heap_index()}]
            .constructor_status = 1;
        ExecutionResult r = run_code(construct_code(), {f, Value::integer(1)});
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << c.what << ": " << thrown(r);
        ASSERT_EQ(r.value.tag(), Tag::Object) << c.what;
        if (c.answers_returned) {
            EXPECT_TRUE(r.value.same_handle(returned)) << c.what;
        } else {
            EXPECT_FALSE(r.value.same_handle(returned)) << c.what;
            // A "prototype" that is no object gives its realm's
            // %Object.prototype%.
            auto proto = prototype_of(agent, r.value);
            ASSERT_TRUE(proto) << c.what;
            EXPECT_TRUE(proto->same_handle(agent.heap.realms[RealmIndex{e.realm}].object_prototype))
                << c.what;
        }
        expect_clean();
    }
}

TEST_F(CallsTest, TheNewObjectTakesTheConstructorsPrototypeProperty) {
    uint32_t body = install(Code{}.op(I::ResolveThisBinding).op(I::Return), 0);
    Value f = function(body);
    Value proto = object();
    agent.heap.realms[RealmIndex{e.realm}].function_prototype = object();
    uint32_t backing = Object::create_backing_object(agent, f);
    auto defined =
        define_own_property(agent, OrdinaryObject::value_of(backing), key(agent, "prototype"),
                            PropertyDescriptor::data(proto, true, false, false));
    ASSERT_TRUE(defined && *defined);
    ExecutionResult r = run_code(construct_code(), {f, Value::integer(1)});
    ASSERT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
    auto got = prototype_of(agent, r.value);
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->same_handle(proto));
}

TEST_F(CallsTest, ADerivedConstructorsResultIsCheckedAgainstItsThisBinding) {
    Value returned = object();
    uint32_t gives_five = install(Code{}.op(I::StoreConstant).u16(0).op(I::Return), 0);
    set_constants(gives_five, {Value::integer(5)});
    uint32_t gives_symbol = install(Code{}.op(I::StoreConstant).u16(0).op(I::Return), 0);
    set_constants(gives_symbol, {Symbol::create(agent, Value::small_string("d"))});
    uint32_t gives_nothing = install(Code{}.op(I::Return), 0);
    uint32_t gives_object = install(Code{}.op(I::StoreConstant).u16(0).op(I::Return), 0);
    set_constants(gives_object, {returned});
    uint32_t gives_nothing_closure = install(Code{}, 2);
    struct Case {
        const char* what;
        uint32_t body;
        const char* message;  // null: answers `returned`
    } cases[] = {
        {"5", gives_five, "derived class constructor returned invalid value 5"},
        {"symbol", gives_symbol, "derived class constructor returned invalid value Symbol(d)"},
        {"undefined before super", gives_nothing, "Uninitialized this binding"},
        {"undefined, closure environment", gives_nothing_closure, "Uninitialized this binding"},
        {"object", gives_object, nullptr},
    };
    for (const Case& c : cases) {
        ExecutionResult r = run_code(construct_code(), {function(c.body, 3), Value::integer(1)});
        if (c.message) {
            EXPECT_EQ(thrown(r), c.message) << c.what;
        } else {
            ASSERT_EQ(r.kind, ExecutionResultKind::Return) << c.what << ": " << thrown(r);
            EXPECT_TRUE(r.value.same_handle(returned)) << c.what;
        }
        expect_clean();
    }
}

TEST_F(CallsTest, NewOnWhatIsNotAConstructorNamesTheValue) {
    uint32_t body = install(Code{}.op(I::Return));
    struct Case {
        const char* what;
        Value constructor;
        const char* message;
    } cases[] = {
        {"number", Value::integer(5), "'5' is not a constructor."},
        {"string", Value::small_string("abc"), "'abc' is not a constructor."},
        {"symbol", Symbol::create(agent, Value::small_string("d")),
         "'Symbol(d)' is not a constructor."},
        // A function's string conversion belongs to the object model; only
        // the form of the message is checked.
        {"arrow or method", function(body, 0), nullptr},
        {"builtin that is not a constructor", builtin(false), nullptr},
    };
    for (const Case& c : cases) {
        ExecutionResult r = run_code(construct_code(), {c.constructor, Value::integer(1)});
        std::string message = thrown(r);
        if (!c.message) {
            EXPECT_TRUE(message.starts_with("'") && message.ends_with("' is not a constructor."))
                << message;
        } else {
            EXPECT_EQ(message, c.message) << c.what;
        }
        EXPECT_EQ(seen().calls, 0) << c.what;
        EXPECT_TRUE(vm.stack.empty()) << c.what;
        expect_clean();
    }
}

TEST_F(CallsTest, BuiltinAndBoundConstructorsGetTheirNewTarget) {
    Value target = builtin(true);
    // The builtin answers an Integer; constructing through it must answer an
    // object, so give it a behaviour that does.
    agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{target.heap_index()}].behaviour =
        [](Agent& a, Value t, std::span<Value> args, Value nt) -> JsResult<Value> {
        recording_builtin(a, t, args, nt);
        return OrdinaryObject::value_of(create_empty_object(a, Value::null()));
    };
    Value bound_argument = Value::integer(10);
    Value bound = create_bound_function(agent, target, Value::undefined(),
                                        std::span<const Value>(&bound_argument, 1));
    Value twice = create_bound_function(agent, bound, Value::undefined(), {});
    for (Value constructor : {target, bound, twice}) {
        seen() = Seen{};
        ExecutionResult r = run_code(construct_code(), {constructor, Value::integer(1)});
        ASSERT_EQ(r.kind, ExecutionResultKind::Return) << thrown(r);
        EXPECT_EQ(r.value.tag(), Tag::Object);
        EXPECT_TRUE(seen().new_target.same_handle(target))
            << "the innermost target is the new target";
        const bool through_bound = !constructor.same_handle(target);
        ASSERT_EQ(seen().arguments.size(), through_bound ? 2u : 1u);
        EXPECT_EQ(seen().arguments.back().signed_payload(), 1);
        if (through_bound) {
            EXPECT_EQ(seen().arguments[0].signed_payload(), 10);
        }
        expect_clean();
    }
    EXPECT_TRUE(is_constructor(agent, twice));
    Value not_constructor = builtin(false);
    EXPECT_FALSE(is_constructor(
        agent, create_bound_function(agent, not_constructor, Value::undefined(), {})));
}

// --- new.target -----------------------------------------------------------------------

TEST_F(CallsTest, NewTargetIsTheConstructorUnderNewAndUndefinedInACall) {
    uint32_t body = install(Code{}.op(I::GetNewTarget).op(I::Return), 0);
    Value f = function(body);
    // In a call there is no new target.
    ExecutionResult called =
        run_code(Code{}.op(I::LoadConstant).u16(0).op(I::EvaluateCallOnThis).u16(0).op(I::Return),
                 {f}, {Value::undefined()});
    ASSERT_EQ(called.kind, ExecutionResultKind::Return) << thrown(called);
    EXPECT_TRUE(called.value.is_undefined());

    // A derived body that answers new.target (an object) gives it back.
    Value g = function(body, 3);
    ExecutionResult constructed = run_code(construct_code(), {g, Value::integer(1)});
    ASSERT_EQ(constructed.kind, ExecutionResultKind::Return) << thrown(constructed);
    EXPECT_TRUE(constructed.value.same_handle(g));

    // At the top level of a script there is no function environment.
    ExecutionResult top = run_code(Code{}.op(I::GetNewTarget).op(I::Return), {});
    EXPECT_EQ(thrown(top), "new.target or super is not available here");
}

// --- names from values ---------------------------------------------------------------

TEST_F(CallsTest, AFunctionNameFromAValueIsItsStringOrBracketedSymbolText) {
    struct Case {
        const char* what;
        Value value;
        const char* name;  // null: the conversion throws
    } cases[] = {
        {"string", Value::small_string("abc"), "abc"},
        {"symbol with a description", Symbol::create(agent, Value::small_string("d")), "[d]"},
        {"symbol without one", Symbol::create(agent, Value::empty()), ""},
        {"number", Value::integer(5), "5"},
        {"undefined", Value::undefined(), "undefined"},
        // No toString or valueOf on a null-prototype object.
        {"object that cannot be converted", object(), nullptr},
    };
    for (const Case& c : cases) {
        vm = Vm::create(agent);
        auto name = function_name_text(agent, vm, c.value);
        EXPECT_TRUE(agent.vm_stack.empty()) << c.what;
        if (!c.name) {
            ASSERT_FALSE(name) << c.what;
            continue;
        }
        ASSERT_TRUE(name) << c.what;
        ASSERT_TRUE(name->is_string()) << c.what;
        NoGc scope(agent);
        StringText text(scope, *name);
        EXPECT_EQ(text.view(), c.name) << c.what;
    }
}

// --- typeof of proxies ----------------------------------------------------------------

TEST_F(CallsTest, AProxyIsAFunctionForTypeofExactlyWhenItsInnermostTargetIs) {
    uint32_t body = install(Code{}.op(I::Return));
    struct Case {
        const char* what;
        Value target;
        const char* text;
    } cases[] = {
        {"script function", function(body), "function"},
        {"builtin", builtin(), "function"},
        {"bound function", create_bound_function(agent, builtin(), Value::undefined(), {}),
         "function"},
        {"ordinary object", object(), "object"},
    };
    for (const Case& c : cases) {
        Value once = create_proxy(agent, c.target, object());
        Value twice = create_proxy(agent, once, object());
        for (Value proxy : {once, twice}) {
            Value text = typeof_operator(agent, proxy);
            NoGc scope(agent);
            EXPECT_EQ(StringText(scope, text).view(), c.text) << c.what;
        }
    }
}

}  // namespace
