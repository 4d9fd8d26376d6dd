/*
 * Checks how an iterator's result object is turned into a step: an error, nothing once the
 * iterator is done, or the value otherwise. done is read first, and value only if done is falsy.
 * The cases go from plain data properties and primitives to getters, whose runs are added up in a
 * shared counter. The last case also calls the quick lookup for objects with few keys, which
 * answers nothing where it can't serve and leaves the work to the full property read.
 */
#include "korva/korva_vm/object/iterator_results.h"

#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

// Both getters add to this count, so a test can tell how many times property reads ran a getter.
// It outlives a single test and needs a reset between them.
int getter_calls = 0;

JsResult<Value> false_getter(Agent&, Value, std::span<Value>, Value) {
    ++getter_calls;
    return Value::boolean(false);
}

JsResult<Value> iterator_results_throwing_getter(Agent& agent, Value, std::span<Value>, Value) {
    ++getter_calls;
    return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                    "value getter failed"));
}

// googletest builds a new fixture object for each test, so the constructor is enough to start
// every count at zero.
struct IteratorResultTest : ObjectFixture {
    IteratorResultTest() { getter_calls = 0; }
};

TEST_F(IteratorResultTest, DoneAndValueOfDataResults) {
    struct Case {
        const char* what;
        // No value here means that the property is left off the object, which is not the same as
        // defining it as undefined.
        std::optional<Value> done;
        std::optional<Value> value;
        std::optional<int32_t> expected;  // nothing: done
        // Needed because an empty expected already stands for done, and a step whose value is
        // undefined must be told apart from that.
        bool undefined_value = false;
    };
    // done is judged by truthiness, not by type. The string "false" is not empty and so means
    // done, 0 means not done, and a missing done reads as undefined, which also means not done.
    const Case cases[] = {
        {"not done", Value::boolean(false), Value::integer(5), 5},
        {"done", Value::boolean(true), Value::integer(5), std::nullopt},
        {"done as a non-empty string", Value::small_string("false"), Value::integer(5),
         std::nullopt},
        {"done as zero", Value::integer(0), Value::integer(6), 6},
        {"no done", std::nullopt, Value::integer(7), 7},
        {"no value", Value::boolean(false), std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        Value r = object();
        if (c.done) define(r, "done", *c.done);
        if (c.value) define(r, "value", *c.value);
        JsResult<std::optional<Value>> step = iterator_result_done_and_value(agent, r);
        ASSERT_TRUE(step) << c.what;
        // Tested first: the "no value" row has an empty expected too and would otherwise fall into
        // the done branch.
        if (c.undefined_value) {
            ASSERT_TRUE(step->has_value()) << c.what;
            EXPECT_TRUE((*step)->is_undefined()) << c.what;
        } else if (c.expected) {
            ASSERT_TRUE(step->has_value()) << c.what;
            EXPECT_VALUE(**step, Value::integer(*c.expected)) << c.what;
        } else {
            EXPECT_FALSE(step->has_value()) << c.what;
        }
    }
}

TEST_F(IteratorResultTest, APrimitiveResultIsATypeError) {
    for (Value v : {Value::integer(1), Value::undefined(), str("done")}) {
        JsResult<std::optional<Value>> step = iterator_result_done_and_value(agent, v);
        ASSERT_FALSE(step);
        EXPECT_EQ(message(step.error()), "Iterator returned a non-object result");
    }
}

TEST_F(IteratorResultTest, GettersRunOnceThroughTheFullPath) {
    Value r = object();
    define_accessor(r, key("done"), builtin(false_getter), Value::undefined());
    define(r, "value", Value::integer(3));
    JsResult<std::optional<Value>> step = iterator_result_done_and_value(agent, r);
    ASSERT_TRUE(step);
    ASSERT_TRUE(step->has_value());
    EXPECT_VALUE(**step, Value::integer(3));
    // One call shows that the quick lookup didn't run the getter before the full read did.
    EXPECT_EQ(getter_calls, 1);

    Value failing = object();
    define(failing, "done", Value::boolean(false));
    define_accessor(failing, key("value"), builtin(iterator_results_throwing_getter),
                    Value::undefined());
    JsResult<std::optional<Value>> error = iterator_result_done_and_value(agent, failing);
    ASSERT_FALSE(error);
    EXPECT_EQ(message(error.error()), "value getter failed");
    // The count carries on from the first half: one call for done there and one for value here
    // make 2.
    EXPECT_EQ(getter_calls, 2);

    // A done result never reads its value.
    Value finished = object();
    define(finished, "done", Value::boolean(true));
    define_accessor(finished, key("value"), builtin(iterator_results_throwing_getter),
                    Value::undefined());
    JsResult<std::optional<Value>> done = iterator_result_done_and_value(agent, finished);
    ASSERT_TRUE(done);
    EXPECT_FALSE(done->has_value());
    EXPECT_EQ(getter_calls, 2);
}

TEST_F(IteratorResultTest, SmallShapeLookupsAndTheirLimits) {
    Value r = object();
    define(r, "done", Value::boolean(false));
    define_accessor(r, key("value"), builtin(false_getter), Value::undefined());
    EXPECT_VALUE(*OrdinaryObject::find_small_shape_value(agent, r, key("done")),
                 Value::boolean(false));
    EXPECT_FALSE(OrdinaryObject::find_small_shape_value(agent, r, key("value")))
        << "an accessor is no data value";
    EXPECT_FALSE(OrdinaryObject::find_small_shape_value(agent, r, key("other")));
    EXPECT_FALSE(OrdinaryObject::find_small_shape_value(agent, object(), key("done"))) << "no keys";

    // Past eight keys the lookup gives up, and the full path still answers.
    Value big = object();
    // k0 to k7 are eight keys, so value becomes the ninth, one past the limit.
    for (int i = 0; i < 8; ++i) define(big, "k" + std::to_string(i), Value::integer(i));
    define(big, "value", Value::integer(42));
    EXPECT_FALSE(OrdinaryObject::find_small_shape_value(agent, big, key("value")));
    JsResult<std::optional<Value>> step = iterator_result_done_and_value(agent, big);
    ASSERT_TRUE(step);
    ASSERT_TRUE(step->has_value());
    EXPECT_VALUE(**step, Value::integer(42));
}

}  // namespace
}  // namespace korva::object_testing
