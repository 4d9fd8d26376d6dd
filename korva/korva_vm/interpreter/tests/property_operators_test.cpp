// The in and instanceof operators run from bytecode: the right-hand side's
// checks and messages, the key conversion, the prototype-chain walk through
// a constructor's "prototype", bound targets and Symbol.hasInstance.
#include <gtest/gtest.h>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/value/symbol.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;
using I = bytecode::Instruction;
using testing_code::Code;

// Default behaviour for builtin(): it ignores its arguments and returns undefined, for functions
// whose identity and "prototype" matter but whose result does not.
JsResult<Value> nothing(Agent&, Value, std::span<Value>, Value) {
    return Value::undefined();
}
// Returns the integer 1 rather than true, so a test expecting "true" also shows that the operator
// turns the method's result into a boolean.
JsResult<Value> answers_one(Agent&, Value, std::span<Value>, Value) {
    return Value::integer(1);
}

struct PropertyOperatorsTest : ::testing::Test {
    EngineFixture e;
    Agent& agent = e.agent;

    void SetUp() override {
        install_interpreter(agent);
        // An empty object with a null prototype. A function that inherits from it finds no
        // Symbol.hasInstance there, which leaves instanceof to its ordinary prototype walk.
        agent.heap.realms[RealmIndex{e.realm}].function_prototype = object(Value::null());
    }

    Value object(Value prototype) {
        return OrdinaryObject::value_of(create_empty_object(agent, prototype));
    }
    // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this helper, and
    // the calling test carries on.
    void define(Value holder, PropertyKey k, Value v) {
        Value target = holder;
        // A function value keeps its ordinary properties on a backing object, so the definition is
        // made there instead of on the function value itself.
        if (holder.is_function())
            target = OrdinaryObject::value_of(Object::create_backing_object(agent, holder));
        // The result is checked twice: first that the call did not throw, then that the definition
        // was accepted.
        auto done =
            define_own_property(agent, target, k, PropertyDescriptor::data(v, true, true, true));
        ASSERT_TRUE(done && *done);
    }
    Value builtin(BuiltinBehaviour behaviour = nothing) {
        BuiltinFunctionRecord r;
        r.behaviour = behaviour;
        r.realm = e.realm;
        return create_builtin_function(agent, r);
    }
    // A function whose "prototype" is `prototype`.
    Value constructor_with(Value prototype) {
        Value f = builtin();
        define(f, key(agent, "prototype"), prototype);
        return f;
    }

    // left <op> right, the left operand on the stack and the right one in
    // the result register.
    ExecutionResult apply(I op, Value left, Value right) {
        Code c;
        // LoadConstant puts constant 0 in the result register; StoreConstant then moves that value
        // to the stack and loads constant 1 in its place. The operator's boolean is left in the
        // result register for Return.
        c.op(I::LoadConstant).u16(0).op(I::StoreConstant).u16(1).op(op).op(I::Return);
        std::shared_ptr<bytecode::ExecutableCode> block;
        testing_code::CodeTables tables;
        uint32_t exe = testing_code::install_code(agent, c.bytes, std::move(tables), &block);
        // The order must match the indexes in the bytecode: left is constant 0 and right is
        // constant 1. They have to be in place before Vm::run reads them.
        block->constants = {left, right};
        vm = Vm::create(agent);
        ExecutionResult r = Vm::run(agent, vm, exe);
        EXPECT_TRUE(vm.stack.empty()) << "the operands are consumed";
        EXPECT_TRUE(agent.vm_stack.empty());
        return r;
    }
    // Folds a boolean answer and a thrown message into one string, so each table row needs a
    // single expected value. Any other completion gives a text that no row expects.
    std::string outcome(const ExecutionResult& r) {
        if (r.kind == ExecutionResultKind::Throw) return error_message(agent, r.value);
        if (r.kind != ExecutionResultKind::Return || !r.value.is_boolean())
            return "(not a boolean)";
        return r.value.as_boolean() ? "true" : "false";
    }

    // Replaced by apply() on each call, so one row's stack cannot carry over into the next.
    Vm vm;
};

TEST_F(PropertyOperatorsTest, InAsksTheObjectAndItsChain) {
    Value base = object(Value::null());
    define(base, key(agent, "inherited"), Value::integer(1));
    Value o = object(base);
    define(o, key(agent, "own"), Value::integer(2));
    // Stored under an integer key, yet the rows look it up both as 3 and as "3": key conversion
    // must bring the two to the same property.
    define(o, PropertyKey{Value::integer(3)}, Value::integer(3));
    // The last four rows have a right-hand side that is not an object. The message names its
    // typeof, which is why null is reported as "got object".
    struct Case {
        Value key;
        Value object;
        const char* answer;
    } cases[] = {
        {Value::small_string("own"), o, "true"},
        {name(agent, "inherited"), o, "true"},
        {Value::small_string("missing"), o, "false"},
        {Value::integer(3), o, "true"},
        {Value::small_string("3"), o, "true"},
        {Value::small_string("a"), Value::small_string("s"),
         "right-hand side of 'in' should be an object, got string"},
        {Value::small_string("a"), Value::integer(5),
         "right-hand side of 'in' should be an object, got number"},
        {Value::small_string("a"), Value::null(),
         "right-hand side of 'in' should be an object, got object"},
        {Value::small_string("a"), Value::undefined(),
         "right-hand side of 'in' should be an object, got undefined"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(apply(I::HasProperty, c.key, c.object)), c.answer);
}

TEST_F(PropertyOperatorsTest, InstanceofWalksTheChainToTheConstructorsPrototype) {
    Value proto = object(Value::null());
    Value f = constructor_with(proto);
    Value direct = object(proto);
    // Three links from proto: the walk passes two intermediate objects before it matches, so
    // checking only the immediate prototype would fail here.
    Value deep = object(object(object(proto)));
    Value stranger = object(object(Value::null()));
    Value bound = create_bound_function(agent, f, Value::undefined(), {});
    // Used with two left operands. An object reaches the check of "prototype" and throws, while
    // the integer 1 gives false, because a primitive value is answered before "prototype" is
    // examined.
    Value primitive_prototype = constructor_with(Value::integer(3));
    struct Case {
        const char* what;
        Value value;
        Value target;
        const char* answer;
    } cases[] = {
        {"direct", direct, f, "true"},
        {"deep", deep, f, "true"},
        {"not on the chain", stranger, f, "false"},
        {"primitive value", Value::integer(1), f, "false"},
        {"through a bound target", deep, bound, "true"},
        {"bound, not on the chain", stranger, bound, "false"},
        {"non-object prototype", direct, primitive_prototype, "Non-object prototype found"},
        {"non-object prototype, primitive value", Value::integer(1), primitive_prototype, "false"},
        {"primitive target", direct, Value::integer(5), "Invalid instanceof target 5."},
        {"symbol target", direct, Symbol::create(agent, Value::small_string("d")),
         "Invalid instanceof target Symbol(d)."},
        // The object has no toString of its own: its kind name stands in.
        {"object target", direct, object(Value::null()),
         "Invalid instanceof target Object is not a function."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(apply(I::InstanceofOperator, c.value, c.target)), c.answer) << c.what;
}

TEST_F(PropertyOperatorsTest, ASymbolHasInstanceMethodDecides) {
    Value target = object(Value::null());
    // The target is a plain object that cannot be called, and the value is a primitive. The answer
    // is still true, since the method is consulted before either of those is considered.
    define(target, well_known_key(WellKnownSymbol::HasInstance), builtin(answers_one));
    EXPECT_EQ(outcome(apply(I::InstanceofOperator, Value::integer(1), target)), "true");
    // A Symbol.hasInstance that is present but not callable throws its own error; it is not
    // treated as absent, which would have given the "Invalid instanceof target" message.
    Value not_callable = object(Value::null());
    define(not_callable, well_known_key(WellKnownSymbol::HasInstance), Value::integer(1));
    EXPECT_EQ(outcome(apply(I::InstanceofOperator, Value::integer(1), not_callable)),
              "not a function");
}

}  // namespace
