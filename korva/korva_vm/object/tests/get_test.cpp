/*
 * Reads properties through the full and the try forms and checks where the answers come from: own
 * slots, prototypes, the records of functions and errors, or the lookup cache. The try form
 * reports what it found without running script code, and finish_try_get() completes such a result.
 * Tests of the key index and the cache compare counters before and after a read, because a correct
 * value alone does not show which path was taken. The last test covers calls that must be refused
 * before the function body runs.
 */
#include "korva/korva_vm/object/internal_get.h"

#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

using GetTest = ObjectFixture;

// A getter answering its this value.
JsResult<Value> get_this_getter(Agent&, Value this_value, std::span<Value>, Value) {
    return this_value;
}
// Shared by the tests and never reset by counting(), so a test that checks it has to set it to 0
// first.
int calls = 0;
// Returns the running count, so the result also shows how often the body has run.
JsResult<Value> counting(Agent&, Value, std::span<Value>, Value) {
    ++calls;
    return Value::integer(calls);
}

TEST_F(GetTest, OwnDataAccessorsAndTheChain) {
    // The chain is top, middle, base. "x" is two steps away from top and "y" is one.
    Value base = object();
    Value middle = object(base);
    Value top = object(middle);
    define(base, "x", Value::integer(1));
    define(middle, "y", Value::integer(2));
    Value getter = builtin(get_this_getter);
    define_accessor(base, key("me"), getter, Value::undefined());
    define_accessor(base, key("set_only"), Value::undefined(), getter);

    EXPECT_VALUE(*get(agent, top, key("x")), Value::integer(1));
    EXPECT_VALUE(*get(agent, top, key("y")), Value::integer(2));
    EXPECT_TRUE(get(agent, top, key("missing"))->is_undefined());
    // The receiver is the object read from, down the whole chain.
    EXPECT_TRUE(get(agent, top, key("me"))->same_handle(top));
    // The receiver may differ from the object searched and may be a primitive. The getter gets the
    // 5 as it is, not an object made from it.
    EXPECT_TRUE(Object::internal_get(agent, middle, key("me"), Value::integer(5))
                    ->same_handle(Value::integer(5)));
    // An accessor without a getter reads as undefined and must not fall back to calling its
    // setter.
    EXPECT_TRUE(get(agent, top, key("set_only"))->is_undefined());

    // The try form does not call the getter but hands it back with the kind Get. A missing getter
    // gives Unset, the same as a missing property.
    TryGetResult r = Object::try_get(agent, top, key("me"), top);
    EXPECT_EQ(r.kind, TryGetResult::Kind::Get);
    EXPECT_TRUE(r.value.same_handle(getter));
    EXPECT_EQ(Object::try_get(agent, top, key("set_only"), top).kind, TryGetResult::Kind::Unset);
    // Completing the earlier result calls the getter with top as its this value.
    EXPECT_TRUE(finish_try_get(agent, top, key("me"), r)->same_handle(top));
}

TEST_F(GetTest, AProxyOnTheChainStopsTheTryForm) {
    // This is only a handle with the proxy tag; no proxy record is pushed. The try form has to
    // stop at the tag and return the handle without looking behind it.
    Value proxy = Value::heap(Tag::Proxy, 1);
    Value o = object(proxy);
    TryGetResult r = Object::try_get(agent, o, key("x"), o);
    EXPECT_EQ(r.kind, TryGetResult::Kind::Proxy);
    EXPECT_TRUE(r.value.same_handle(proxy));
    define(o, "x", Value::integer(3));
    // With an own "x" the search ends before it reaches the prototype, so the proxy no longer
    // matters.
    EXPECT_VALUE(Object::try_get(agent, o, key("x"), o).value, Value::integer(3));
}

TEST_F(GetTest, AMillionPrototypesAreReadAndMissedWithoutRecursion) {
    // The null prototype ends the chain here, so a miss stops at this object.
    Value end = object(Value::null());
    define(end, "deep", Value::integer(42));
    Value at = end;
    // Each new object has the previous one as its prototype, which puts "deep" a million steps
    // below the starting point. A search that called itself for each step would need as many
    // native stack frames. A hit and a miss both walk the whole length, and has_property() has to
    // do so as well.
    for (int i = 0; i < 1000000; ++i) at = object(at);
    EXPECT_VALUE(*get(agent, at, key("deep")), Value::integer(42));
    EXPECT_TRUE(get(agent, at, key("nowhere"))->is_undefined());
    EXPECT_TRUE(Object::internal_get(agent, at, key("nowhere"), at)->is_undefined());
    EXPECT_FALSE(*has_property(agent, at, key("nowhere")));
    EXPECT_TRUE(*has_property(agent, at, key("deep")));
}

TEST_F(GetTest, ThirtyOneKeysAreScannedAndThirtyTwoHashed) {
    for (uint32_t count : {31u, 32u}) {
        Value o = object();
        for (uint32_t i = 0; i < count; ++i)
            define(o, key("k" + std::to_string(i)), Value::integer(i));
        // Counted after the definitions. With 32 keys, the last definition searched a list of only
        // 31, so no index has been built yet, and the read below has to build it.
        size_t before = agent.heap.elements.key_index_count();
        EXPECT_VALUE(*get(agent, o, key("k" + std::to_string(count - 1))),
                     Value::integer(count - 1));
        EXPECT_TRUE(get(agent, o, key("absent"))->is_undefined());
        // With 31 keys the count stays the same. With 32 it grows by one and not two, since the
        // hit and the miss search the same list.
        EXPECT_EQ(agent.heap.elements.key_index_count(), before + (count >= 32 ? 1 : 0)) << count;
    }
}

// The position index of a long key list is memory the heap holds between
// collections: the heap-size estimate that the limit reads includes it, and
// gives it back when the index goes.
TEST_F(GetTest, TheKeyPositionIndexIsInTheHeapEstimate) {
    // 20 keys stay below the limit of 32 and are scanned; 2000 are well above it and get an index.
    Value small = object(), large = object();
    for (uint32_t i = 0; i < 20; ++i)
        define(small, key("s" + std::to_string(i)), Value::integer(i));
    for (uint32_t i = 0; i < 2000; ++i)
        define(large, key("k" + std::to_string(i)), Value::integer(i));
    ElementArrays& elements = agent.heap.elements;
    // The shape names the key list by its class and position. Both are needed to drop the index of
    // exactly this list.
    const ObjectShapeRecord& shape =
        agent.heap.shapes[OrdinaryObject::record(agent, large.heap_index()).shape];
    // Defining searched the long list, so it has its index already.
    const uint64_t with_index = elements.key_index_bytes();
    // Starting point for the comparisons below. They are exact, so a step added in between that
    // changes the estimate in any other way would break them.
    const uint32_t estimate = heap_estimate(agent);
    EXPECT_VALUE(*get(agent, small, key("s3")), Value::integer(3));
    EXPECT_EQ(elements.key_index_bytes(), with_index);  // scanned, not indexed
    // A list that drops its index gives its bytes back, in the estimate too.
    elements.forget_key_index(shape.keys_class, shape.keys);
    // Works with differences because other lists may have an index as well; this is the share of
    // the large list alone.
    const uint64_t dropped = with_index - elements.key_index_bytes();
    // At least 16 bytes for each of the 2000 keys, that is 32000 bytes.
    EXPECT_GE(dropped, 2000u * 16u);
    EXPECT_EQ(heap_estimate(agent), estimate - dropped);
    // The next search builds it again, and the estimate grows by it.
    EXPECT_VALUE(*get(agent, large, key("k1999")), Value::integer(1999));
    // The bracket is what remained after the drop. If 50000 bytes fell by 40000 to 10000 and now
    // read 50000 again, rebuilt is 40000.
    const uint64_t rebuilt = elements.key_index_bytes() - (with_index - dropped);
    EXPECT_GE(rebuilt, 2000u * 16u);
    EXPECT_EQ(heap_estimate(agent), estimate - dropped + rebuilt);
    // Reading again builds nothing more.
    EXPECT_VALUE(*get(agent, large, key("k7")), Value::integer(7));
    // Stays at the level reached by the rebuild, so the second read used the index that was
    // already there.
    EXPECT_EQ(elements.key_index_bytes(), with_index - dropped + rebuilt);
    // A collection drops every index, and the estimate with it.
    RootScope scope(agent);
    (void)Scoped<>::scope(agent, large);
    // The object is held by a scope and survives, so the zeros below show that the collection
    // drops the index even of a live key list.
    ASSERT_EQ(heap_gc::collect_and_resize(agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    EXPECT_EQ(elements.key_index_bytes(), 0u);
    EXPECT_EQ(elements.key_index_count(), 0u);
}

TEST_F(GetTest, TheLookupCacheAnswersOwnPrototypeAndAbsentReads) {
    Value proto = object();
    define(proto, "inherited", Value::integer(7));
    Value o = object(proto);
    define(o, "own", Value::integer(1));
    PropertyKey own = key("own"), inherited = key("inherited"), absent = key("absent");
    // Reads with the first record kept for the key, the way a read finds an earlier result.
    auto cached = [&](PropertyKey k) {
        return Object::try_get(agent, o, k, o,
                               agent.heap.lookup_caches.first_record(agent.heap, k));
    };
    // Passes a handle one past the existing records, so it cannot match and the read has to search
    // and record what it finds. The returned handle is 0 if nothing was recorded.
    auto fill = [&](PropertyKey k) {
        // A miss at a cache handle records the way for the next read.
        Object::try_get(agent, o, k, o, uint32_t(agent.heap.lookup_caches.records.size() + 1));
        return agent.heap.lookup_caches.first_record(agent.heap, k);
    };
    // Checks that all three outcomes are recorded, including that of an absent key, so the reads
    // below start from a real record.
    for (PropertyKey k : {own, inherited, absent}) ASSERT_NE(fill(k), 0u);
    // Hits add no ways.
    size_t records = agent.heap.lookup_caches.records.size();
    EXPECT_VALUE(cached(own).value, Value::integer(1));
    EXPECT_VALUE(cached(inherited).value, Value::integer(7));
    EXPECT_EQ(cached(absent).kind, TryGetResult::Kind::Unset);
    // A hit reads the slot now, not the value at the time of filling.
    define(o, "own", Value::integer(9));
    EXPECT_VALUE(cached(own).value, Value::integer(9));
    // An unchanged count shows that these reads were answered by the cache; a miss would have
    // added to it.
    EXPECT_EQ(agent.heap.lookup_caches.records.size(), records);
}

TEST_F(GetTest, FunctionsAnswerLengthAndNameFromTheirRecords) {
    BuiltinFunctionRecord r;
    r.behaviour = counting;
    r.realm = realm;
    r.length = 2;
    r.name = str("doSomething");
    Value f = create_builtin_function(agent, r);
    Value unnamed = builtin(counting);
    EXPECT_VALUE(*get(agent, f, key("length")), Value::integer(2));
    EXPECT_EQ(text(*get(agent, f, key("name"))), "doSomething");
    EXPECT_VALUE(*get(agent, unnamed, key("name")), Value::empty_string());
    // Other keys come from %Function.prototype%.
    define(realm_record().function_prototype, "shared", Value::integer(11));
    EXPECT_VALUE(*get(agent, f, key("shared")), Value::integer(11));

    // Once a backing object exists, it answers every key.
    Value backing = object(realm_record().function_prototype);
    define(backing, "length", Value::integer(5));
    agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{f.heap_index()}].backing_object =
        backing.heap_index();
    EXPECT_VALUE(*get(agent, f, key("length")), Value::integer(5));
    // The record still holds "doSomething", yet the answer is undefined: it is not a fallback for
    // keys that the backing object lacks.
    EXPECT_TRUE(get(agent, f, key("name"))->is_undefined());
    // Still reached, because the backing object has the function prototype as its own prototype.
    EXPECT_VALUE(*get(agent, f, key("shared")), Value::integer(11));
}

TEST_F(GetTest, AFunctionWithABackingObjectReadsThroughTheLookupCache) {
    Value f = builtin(counting);
    Value backing = object(realm_record().function_prototype);
    define(backing, "length", Value::integer(5));
    define(backing, "own", Value::integer(1));
    agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{f.heap_index()}].backing_object =
        backing.heap_index();
    define(realm_record().function_prototype, "shared", Value::integer(11));
    Value bare = builtin(counting);  // no backing object: its record answers "length"
    // Takes the handle from cache_for_key(), so the first read of a key can miss and record, and a
    // later one can hit.
    auto cached = [&](Value of, std::string_view name) {
        PropertyKey k = key(name);
        return Object::try_get(agent, of, k, of, agent.heap.lookup_caches.cache_for_key(agent, k));
    };
    // The keys cover a slot that hides the function's own record, a plain own slot, a prototype
    // slot and an absence. The 0 in the last row is not compared.
    struct Case {
        const char* name;
        TryGetResult::Kind kind;
        int64_t value;
    } cases[] = {{"length", TryGetResult::Kind::Value, 5},
                 {"own", TryGetResult::Kind::Value, 1},
                 {"shared", TryGetResult::Kind::Value, 11},
                 {"absent", TryGetResult::Kind::Unset, 0}};
    // The misses record ways under the backing object's shape.
    const uint32_t shape =
        OrdinaryObject::record(agent, backing.heap_index()).shape & ~kNonExtensibleBit;
    // Walks the records kept for a key. Record numbers start at 1, hence the r - 1, and 0 ends the
    // list. The shape compared has its non-extensible bit masked off.
    auto has_way = [&](std::string_view name) {
        LookupCaches& caches = agent.heap.lookup_caches;
        for (uint32_t r = caches.first_record(agent.heap, key(name)); r != 0;
             r = caches.records[r - 1].next)
            for (uint32_t s : caches.records[r - 1].shape)
                if (s == shape) return true;
        return false;
    };
    // The first round fills the cache. The ways must be found under the shape of the backing
    // object, as that is where the properties are looked up.
    for (const Case& c : cases) {
        (void)cached(f, c.name);
        EXPECT_TRUE(has_way(c.name)) << c.name;
    }
    const size_t records = agent.heap.lookup_caches.records.size();
    for (const Case& c : cases) {
        // The second round must give the same answers from the cache, which the unchanged record
        // count below confirms.
        TryGetResult r = cached(f, c.name);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        if (c.kind == TryGetResult::Kind::Value) {
            EXPECT_VALUE(r.value, Value::integer(c.value));
        }
    }
    EXPECT_EQ(agent.heap.lookup_caches.records.size(), records);
    // A hit reads the slot now; a function without a backing object never
    // reads the ways.
    define(backing, "own", Value::integer(2));
    EXPECT_VALUE(cached(f, "own").value, Value::integer(2));
    // The other function shares the cache handle for "length" but must answer 0 from its own
    // record, not the 5 cached for f.
    EXPECT_VALUE(cached(bare, "length").value, Value::integer(0));
    EXPECT_EQ(cached(bare, "own").kind, TryGetResult::Kind::Unset);
    // A key the backing object gains shadows the prototype's.
    define(backing, "shared", Value::integer(3));
    // An earlier read cached "shared" as the prototype's 11. After the backing object gains the
    // key, that way must no longer answer for f, while bare still reads 11.
    EXPECT_VALUE(cached(f, "shared").value, Value::integer(3));
    EXPECT_VALUE(cached(bare, "shared").value, Value::integer(11));
    // GetMethod reads through the cache the same way.
    define(realm_record().function_prototype, "method", f);
    // The first round can record a way and the second can use it; both must return the same
    // function.
    for (int round = 0; round < 2; ++round)
        for (Value of : {bare, f})
            EXPECT_TRUE(get_method(agent, of, key("method"))->value().same_handle(f)) << round;
}

TEST_F(GetTest, ErrorsAnswerMessageAndCauseFromTheirRecords) {
    Value with = create_error(
        agent, ErrorHeapData{str("went wrong"), Value::integer(3), 0, ExceptionType::TypeError});
    // Empty values in the record mean that the error has no such property, which differs from
    // holding undefined.
    Value without = create_error(
        agent, ErrorHeapData{Value::empty(), Value::empty(), 0, ExceptionType::TypeError});
    define(realm_record().error_prototypes[uint8_t(ExceptionType::TypeError)], "message",
           Value::small_string("dflt"));
    EXPECT_EQ(text(*get(agent, with, key("message"))), "went wrong");
    EXPECT_VALUE(*get(agent, with, key("cause")), Value::integer(3));
    // Without a message of its own the error inherits the prototype's text, while a missing cause
    // is simply undefined.
    EXPECT_EQ(text(*get(agent, without, key("message"))), "dflt");
    EXPECT_TRUE(get(agent, without, key("cause"))->is_undefined());
}

TEST_F(GetTest, GetVReadsPrimitivesThroughTheirPrototypes) {
    Value getter = builtin(get_this_getter);
    define_accessor(realm_record().boolean_prototype, key("self"), getter, Value::undefined());
    // The getter sees the primitive true and not a wrapper object, although it was found on the
    // prototype.
    EXPECT_TRUE(get_v(agent, Value::boolean(true), key("self"))->same_handle(Value::boolean(true)));
    define(realm_record().string_prototype, "shared", Value::integer(1));
    EXPECT_VALUE(*get_v(agent, str("abc"), key("length")), Value::integer(3));
    // Code units are answered from the string itself: index 1 of "abc" is "b", and index 3 is past
    // the end and gives undefined.
    EXPECT_EQ(text(*get_v(agent, str("abc"), PropertyKey{Value::integer(1)})), "b");
    EXPECT_TRUE(get_v(agent, str("abc"), PropertyKey{Value::integer(3)})->is_undefined());
    EXPECT_VALUE(*get_v(agent, str("abc"), key("shared")), Value::integer(1));
    // Undefined and null have no prototype to read from, so any key is an error.
    for (Value v : {Value::undefined(), Value::null()}) {
        JsResult<Value> r = get_v(agent, v, key("x"));
        ASSERT_FALSE(r);
        EXPECT_EQ(message(r.error()), "Argument cannot be converted into an object");
    }
}

TEST_F(GetTest, GetMethodAndInvoke) {
    Value o = object();
    define(o, "u", Value::undefined());
    define(o, "n", Value::null());
    define(o, "one", Value::integer(1));
    Value f = builtin(counting);
    define(o, "f", f);
    // Both undefined and null mean that there is no method: the call succeeds and holds an empty
    // optional. Any other value that cannot be called is an error.
    EXPECT_FALSE(get_method(agent, o, key("u"))->has_value());
    EXPECT_FALSE(get_method(agent, o, key("n"))->has_value());
    EXPECT_TRUE(get_method(agent, o, key("f"))->value().same_handle(f));
    JsResult<std::optional<Value>> bad = get_method(agent, o, key("one"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(message(bad.error()), "not a function");

    calls = 0;
    // The counter was just reset, so the 1 shows that the function ran exactly once.
    EXPECT_VALUE(*invoke(agent, o, key("f"), {}), Value::integer(1));
    JsResult<Value> not_callable = invoke(agent, o, key("one"), {});
    ASSERT_FALSE(not_callable);
    EXPECT_EQ(message(not_callable.error()), "not a function");
    // The failed invoke() must not have run any function, so the count is still 1.
    EXPECT_EQ(calls, 1);
}

TEST_F(GetTest, LengthOfArrayLikeClampsThroughToLength) {
    struct Case {
        Value length;
        int64_t expected;
    };
    // A negative length becomes 0, the string "12" is converted to 12, undefined counts as 0, and
    // the last value is cut off at kMaxSafeInteger.
    for (Case c : {Case{Value::integer(-3), 0}, Case{Value::small_string("12"), 12},
                   Case{Value::undefined(), 0},
                   Case{Value::small_f64_bits(0x7FF0000000000000ull), kMaxSafeInteger}}) {
        Value o = object();
        define(o, "length", c.length);
        EXPECT_EQ(*length_of_array_like(agent, o), c.expected);
    }
}

// What the calls guarantee to the object model's callers.
TEST_F(GetTest, CallsHonourTerminationDepthAndConstructability) {
    calls = 0;
    Value f = builtin(counting);
    // The countdown of 1 makes the next poll ask the host, whose hook always says to stop. The
    // call must end with the termination error before the body runs.
    agent.host_hooks.interrupt_requested = [](void*) { return true; };
    agent.poll_countdown = 1;
    JsResult<Value> stopped = call(agent, f, Value::undefined(), {});
    ASSERT_FALSE(stopped);
    EXPECT_EQ(message(stopped.error()), "Script terminated: interrupted");
    EXPECT_EQ(calls, 0);
    // Removes the hook and clears the termination state. Otherwise the calls below would be
    // stopped for this reason and not for the one they test.
    agent.host_hooks.interrupt_requested = nullptr;
    reset_termination(agent);

    // The last argument makes this a construct call with f as the new target, which a plain
    // builtin has to refuse.
    JsResult<Value> constructed =
        builtin_call_or_construct(agent, f.heap_index(), Value::undefined(), {}, f);
    ASSERT_FALSE(constructed);
    EXPECT_EQ(message(constructed.error()), "Not a constructor");

    // Remembers the depth so that exactly the contexts pushed here are popped again.
    size_t depth = agent.execution_context_stack.size();
    // Copies the running context until 3501 are on the stack, which reaches the depth limit
    // without any real nested calls.
    while (agent.execution_context_stack.size() <= 3500)
        push_execution_context(agent, running_context(agent));
    JsResult<Value> deep = call(agent, f, Value::undefined(), {});
    ASSERT_FALSE(deep);
    EXPECT_EQ(message(deep.error()), "Maximum call stack size exceeded");
    while (agent.execution_context_stack.size() > depth) pop_execution_context(agent);
    // None of the three refused calls, interrupted, constructed or too deep, has entered the body.
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace korva::object_testing
