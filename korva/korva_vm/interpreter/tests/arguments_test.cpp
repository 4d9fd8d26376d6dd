// The arguments object of a call: its keys in order and their attributes,
// the values from the argument list's cursor on, shapes shared per
// argument count, and the list it is made from staying its own.
#include <gtest/gtest.h>

#include <functional>

#include "korva/korva_vm/compiler/executable.h"
#include "korva/korva_vm/compiler/instructions.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/interpreter/tests/code_builder.h"
#include "korva/korva_vm/interpreter/vm.h"
#include "korva/korva_vm/interpreter/vm_arguments.h"
#include "korva/korva_vm/interpreter/vm_internal.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/realm/intrinsics.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;
using I = bytecode::Instruction;
using testing_code::Code;

// What the builtin saw: the values the running call's list still gives.
std::vector<Value>& rest_of_list() {
    // The reader builtin in the cursor test captures nothing, so what it sees leaves through this
    // static list. The list lives on between calls, which is why the builtin clears it before
    // filling it.
    static std::vector<Value> v;
    return v;
}

// Puts just enough into a test realm for an arguments object to be made: a function prototype and
// the two intrinsics its properties refer to. Tests build a callee from bytecode with function()
// and run it through call(), which plays the caller in a new Vm.
struct ArgumentsTest : ::testing::Test {
    EngineFixture e;
    // Refers into `e`, so it has to stay declared after it: members are initialised in declaration
    // order.
    Agent& agent = e.agent;
    Value thrower, values;

    void SetUp() override {
        install_interpreter(agent);
        RealmRecord& realm = agent.heap.realms[RealmIndex{e.realm}];
        realm.function_prototype = object();
        thrower = builtin();
        values = builtin();
        // Two separate functions with the same behaviour: the tests tell them apart by handle, so
        // a mix-up of the two intrinsics would show.
        realm.intrinsics[uint8_t(RealmIntrinsic::ThrowTypeError)] = thrower;
        realm.intrinsics[uint8_t(RealmIntrinsic::ArrayPrototypeValues)] = values;
    }

    // Each call makes a new object, so it can also stand in as a prototype that differs from the
    // one the realm had before.
    Value object() { return OrdinaryObject::value_of(create_empty_object(agent, Value::null())); }
    // What the function returns plays no part in the checks on `thrower` and `values`; only its
    // identity is compared.
    Value builtin() {
        BuiltinFunctionRecord r;
        r.behaviour = [](Agent&, Value, std::span<Value>, Value) -> JsResult<Value> {
            return Value::undefined();
        };
        r.realm = e.realm;
        return create_builtin_function(agent, r);
    }
    // The operands of LoadConstant in `c` are indexes into `constants`, so the order of that list
    // and the bytecode must change together.
    uint32_t install(const Code& c, std::vector<Value> constants = {}) {
        testing_code::CodeTables tables;
        tables.mode = 2;
        tables.constants = std::move(constants);
        return testing_code::install_code(agent, c.bytes, std::move(tables));
    }
    Value function(uint32_t executable) {
        return testing_code::script_function(agent, executable,
                                             EnvironmentIndex::global(e.global_env), e.realm);
    }
    // Calls `callee` in place with the Integers 10, 11, ... and answers
    // what it returned.
    Value call(Value callee, uint16_t arguments) {
        // The callee is pushed first and the arguments after it in order. With `arguments` = 2 the
        // constants are {callee, 10, 11} and the code is LoadConstant 0, 1, 2, EvaluateCall 2,
        // Return.
        Code c;
        c.op(I::LoadConstant).u16(0);
        std::vector<Value> constants{callee};
        for (uint16_t i = 0; i < arguments; ++i) {
            c.op(I::LoadConstant).u16(uint16_t(1 + i));
            constants.push_back(Value::integer(10 + i));
        }
        c.op(I::EvaluateCall).u16(arguments).op(I::Return);
        Vm vm = Vm::create(agent);
        ExecutionResult r = Vm::run(agent, vm, install(c, std::move(constants)));
        EXPECT_EQ(r.kind, ExecutionResultKind::Return);
        // The argument list of a call is held as a scoped collection while the call runs. None may
        // be left afterwards, so every test that uses call() also checks that the list is
        // released.
        EXPECT_TRUE(agent.scoped_collections.borrow()->empty());
        return r.value;
    }
    // A callee that answers its arguments object.
    Value arguments_answerer() {
        // The new object is left in the result register, which is what Return answers, so nothing
        // has to go over the stack.
        return function(install(Code{}.op(I::CreateUnmappedArgumentsObject).op(I::Return)));
    }
    // Answers the index of the shape in the heap, so equal numbers mean one shared shape and not
    // merely two shapes with equal keys.
    uint32_t shape_of(Value arguments) {
        return OrdinaryObject::record(agent, arguments.heap_index()).shape;
    }
};

TEST_F(ArgumentsTest, TheObjectHoldsLengthCalleeIteratorAndTheValuesInThatOrder) {
    // No arguments, a count served by the shape cache, and 9, one past the largest cached count,
    // so the layout is checked for both ways of getting a shape.
    for (uint16_t n : {0, 2, 9}) {
        Value a = call(arguments_answerer(), n);
        ASSERT_EQ(a.tag(), Tag::Arguments) << n;
        const uint32_t object = a.heap_index();
        struct Key {
            PropertyKey key;
            uint32_t slot;
        };
        // Three fixed keys take slots 0 to 2 and the argument with index i takes slot 3 + i. With
        // n = 2 the keys 0 and 1 are in slots 3 and 4.
        std::vector<Key> keys = {{PropertyKey{Value::small_string("length")}, 0},
                                 {PropertyKey{Value::small_string("callee")}, 1},
                                 {well_known_key(WellKnownSymbol::Iterator), 2}};
        for (uint16_t i = 0; i < n; ++i) keys.push_back({PropertyKey{Value::integer(i)}, 3u + i});
        for (const Key& k : keys)
            EXPECT_EQ(OrdinaryObject::find_property(agent, object, k.key), k.slot) << n;
        // The loop above proves that the expected keys are there; the count proves that there are
        // no others. For n = 9 it is 12.
        EXPECT_EQ(agent.heap.shapes[shape_of(a)].key_count, 3u + n);

        auto length = ordinary_get_own_property(agent, object, keys[0].key);
        ASSERT_TRUE(length);
        EXPECT_EQ(length->value.signed_payload(), n);
        EXPECT_EQ(length->writable, 1);
        EXPECT_FALSE(length->enumerable);
        EXPECT_TRUE(length->configurable);
        auto callee = ordinary_get_own_property(agent, object, keys[1].key);
        // The getter and setter are read from the descriptor and not called. Both must be the
        // realm's one thrower, not two functions that behave alike.
        ASSERT_TRUE(callee && callee->is_accessor());
        EXPECT_TRUE(callee->get.same_handle(thrower));
        EXPECT_TRUE(callee->set.same_handle(thrower));
        EXPECT_FALSE(callee->enumerable);
        EXPECT_FALSE(callee->configurable);
        auto iterator = ordinary_get_own_property(agent, object, keys[2].key);
        ASSERT_TRUE(iterator);
        // The iterator is the realm's own function by handle, not a copy made for this object.
        EXPECT_TRUE(iterator->value.same_handle(values));
        EXPECT_FALSE(iterator->enumerable);
        for (uint16_t i = 0; i < n; ++i) {
            auto element = ordinary_get_own_property(agent, object, keys[3 + i].key);
            ASSERT_TRUE(element);
            // call() passes 10 + i as argument i, so with n = 9 the last element, index 8, holds
            // 18.
            EXPECT_EQ(element->value.signed_payload(), 10 + i);
            EXPECT_TRUE(element->enumerable && element->configurable && element->writable == 1);
        }
        auto proto = try_get_prototype_of(agent, a);
        ASSERT_TRUE(proto);
        EXPECT_TRUE(proto->same_handle(agent.heap.realms[RealmIndex{e.realm}].object_prototype));
    }
}

TEST_F(ArgumentsTest, UpToEightArgumentsShareAShapeAndMoreBuildTheirOwn) {
    Value f = arguments_answerer();
    // Each call makes a new object, so an equal index can only come from the shape being shared.
    // The counts 2 and 8 are both within the cache, 8 being its last.
    EXPECT_EQ(shape_of(call(f, 2)), shape_of(call(f, 2)));
    EXPECT_EQ(shape_of(call(f, 8)), shape_of(call(f, 8)));
    EXPECT_NE(shape_of(call(f, 2)), shape_of(call(f, 3)));
    // Nine values are past the cache: the shape is walked again each time
    // and lands on the same tree shape.
    EXPECT_EQ(shape_of(call(f, 9)), shape_of(call(f, 9)));
    // The cache is indexed by the argument count itself, so the shape for eight arguments is entry
    // 8 and entry 0 belongs to a call without arguments.
    EXPECT_EQ(vm_pools(agent).arguments_shapes.shapes[8], shape_of(call(f, 8)));
    // Another prototype is another shape.
    Value first = call(f, 1);
    // The call before this one has used the shape for one argument under the old prototype.
    // Replacing the prototype checks that this shape is not handed out again for the same count.
    agent.heap.realms[RealmIndex{e.realm}].object_prototype = object();
    Value second = call(f, 1);
    EXPECT_NE(shape_of(first), shape_of(second));
}

TEST_F(ArgumentsTest, TheObjectTakesTheListFromItsCursorAndStaysApartFromIt) {
    // The callee reads one value of its list, makes the arguments object,
    // then asks the builtin in constant 0 for what the list still gives.
    BuiltinFunctionRecord r;
    // Takes values until the list has none left. It is called from the callee's body after the
    // arguments object is made, so it records what the making left in the list.
    r.behaviour = [](Agent& a, Value, std::span<Value>, Value) -> JsResult<Value> {
        // The caller's list is the first scoped collection.
        rest_of_list().clear();
        while (auto v = scoped_arguments_next(a, 0)) rest_of_list().push_back(*v);
        return Value::undefined();
    };
    r.realm = e.realm;
    Value reader = create_builtin_function(agent, r);
    struct Step {
        // Takes one value and so moves the list's cursor by one. The test passes three arguments,
        // so the list is not yet empty here and the fallback is not reached.
        static JsResult<Value> take_one(Agent& a, Value, std::span<Value>, Value) {
            auto v = scoped_arguments_next(a, 0);
            return v ? *v : Value::empty_string();
        }
    };
    BuiltinFunctionRecord t;
    t.behaviour = Step::take_one;
    t.realm = e.realm;
    Value taker = create_builtin_function(agent, t);
    Code body;
    // Constant 1 is `taker`. Calling it first moves the cursor past 10, so the arguments object is
    // made from a list that is already partly read.
    body.op(I::LoadConstant).u16(1).op(I::EvaluateCall).u16(0);
    // Load keeps the object on the stack, because the call of `reader` below puts its own result
    // into the result register. Store brings the object back for Return.
    body.op(I::CreateUnmappedArgumentsObject).op(I::Load);
    body.op(I::LoadConstant).u16(0).op(I::EvaluateCall).u16(0).op(I::Store).op(I::Return);
    // The order matters: the body loads `reader` as constant 0 and `taker` as constant 1.
    Value f = function(install(body, {reader, taker}));
    Value a = call(f, 3);
    ASSERT_EQ(a.tag(), Tag::Arguments);
    auto length = ordinary_get_own_property(agent, a.heap_index(),
                                            PropertyKey{Value::small_string("length")});
    ASSERT_TRUE(length);
    // Of 10, 11 and 12 the first was taken, so the length counts the two that remain, not the
    // three that were passed.
    EXPECT_EQ(length->value.signed_payload(), 2);
    auto first = ordinary_get_own_property(agent, a.heap_index(), PropertyKey{Value::integer(0)});
    ASSERT_TRUE(first);
    // Index 0 is the value at the cursor, 11, so indexes start from the cursor and not from the
    // first argument passed.
    EXPECT_EQ(first->value.signed_payload(), 11);
    // Making the object took nothing from the list.
    ASSERT_EQ(rest_of_list().size(), 2u);
    EXPECT_EQ(rest_of_list()[0].signed_payload(), 11);
    EXPECT_EQ(rest_of_list()[1].signed_payload(), 12);
}

// IteratorStepValueOrUndefined and IteratorRestIntoArray over the call's
// argument list: one cursor in program order. The callee starts with three
// slots holding the sentinel "s", runs `steps` and answers the result
// register.
TEST_F(ArgumentsTest, ParameterStepsShareTheListCursor) {
    const Value sentinel = Value::small_string("s");
    // The expected answer is chosen in this order: `integer` if it is set, then undefined if
    // `undefined` is true, else the sentinel.
    struct Case {
        const char* what;
        uint16_t arguments;
        std::function<void(Code&)> steps;
        std::optional<int64_t> integer;  // else the sentinel, or undefined when `undefined`
        bool undefined = false;
    };
    // Reads slot `i` into the result register, so as the last step it decides what the callee
    // answers.
    auto slot = [](uint16_t i) { return [i](Code& c) { c.op(I::GetValueFromIndex).u16(i); }; };
    // The next argument into the slot `i`.
    auto take = [](uint16_t i) {
        return
            [i](Code& c) { c.op(I::IteratorStepValueOrUndefined).op(I::PutValueToIndex).u16(i); };
    };
    // The parts are copied into a vector that the returned lambda owns. The array behind an
    // initializer_list is gone once the full expression ends, while these steps run later, in the
    // loop.
    auto seq = [](std::initializer_list<std::function<void(Code&)>> parts) {
        std::vector<std::function<void(Code&)>> all(parts);
        return [all](Code& c) {
            for (const auto& p : all) p(c);
        };
    };
    auto op = [](I i) { return [i](Code& c) { c.op(i); }; };
    // The slot written does not choose the argument. In the case of the second take, take(0) gets
    // 10 and take(2) gets 11, and slot 1 keeps the sentinel. A step past the end still writes:
    // with one argument, take(1) replaces the sentinel in slot 1 by undefined.
    const Case cases[] = {
        {"the first slot", 3, seq({take(0), take(1), take(2), slot(0)}), 10},
        {"the last slot", 3, seq({take(0), take(1), take(2), slot(2)}), 12},
        {"a slot left alone keeps its value", 3, seq({take(0), slot(1)}), std::nullopt},
        {"a slot past the arguments", 1, seq({take(0), take(1), slot(1)}), std::nullopt, true},
        {"a second take goes on from the cursor", 3, seq({take(0), take(2), slot(2)}), 11},
        {"the step past the end", 1, seq({take(0), op(I::IteratorStepValueOrUndefined)}),
         std::nullopt, true},
        {"the step after the rest", 3,
         seq({op(I::IteratorRestIntoArray), op(I::IteratorStepValueOrUndefined)}), std::nullopt,
         true},
    };
    for (const Case& c : cases) {
        Code body;
        // Pushes the sentinel three times to make slots 0 to 2. This has to come before the steps,
        // which write and read these slots by index.
        for (int i = 0; i < 3; ++i) body.op(I::LoadConstant).u16(0);
        c.steps(body);
        body.op(I::Return);
        Value answer = call(function(install(body, {sentinel})), c.arguments);
        if (c.integer) {
            EXPECT_TRUE(answer.same_handle(Value::integer(*c.integer))) << c.what;
        } else if (c.undefined) {
            EXPECT_TRUE(answer.is_undefined()) << c.what;
        } else {
            EXPECT_TRUE(answer.same_handle(sentinel)) << c.what;
        }
    }
}

// The rest of up to 16 arguments is made in the loop, more out of line:
// both are arrays of the remaining values in order.
TEST_F(ArgumentsTest, TheRestArrayHoldsTheRemainingArguments) {
    // An empty rest, a single value, both sides of the limit of 16, and a count well past it.
    for (uint16_t rest : {0, 1, 16, 17, 30}) {
        Code body;
        // Makes slot 0, which the step below writes the first argument to.
        body.op(I::LoadConstant).u16(0);
        body.op(I::IteratorStepValueOrUndefined).op(I::PutValueToIndex).u16(0);
        body.op(I::IteratorRestIntoArray).op(I::Return);
        // One more argument than `rest` is passed, because the first goes into slot 0.
        Value array = call(function(install(body, {Value::undefined()})), uint16_t(rest + 1));
        ASSERT_EQ(array.tag(), Tag::Array) << rest;
        // Stops the test on a wrong length, so the loop below does not read past the end of a
        // shorter array.
        ASSERT_EQ(Array::length(agent, array.heap_index()), rest) << rest;
        // The value 10 went to slot 0, so element i is 11 + i; with a rest of 30 the last one is
        // 40.
        for (uint32_t i = 0; i < rest; ++i)
            EXPECT_EQ(Array::element(agent, array.heap_index(), i).signed_payload(),
                      int64_t(11 + i))
                << rest;
    }
}

}  // namespace
