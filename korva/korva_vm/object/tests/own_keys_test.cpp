/*
 * Checks which own keys an object reports and in what order, for ordinary objects, arrays,
 * wrappers, functions, errors, namespaces, typed arrays and proxies. OwnKeysTest goes through
 * try_own_property_keys, which gives no answer for a proxy; OwnKeysTrapTest goes through
 * own_property_keys, which runs the "ownKeys" trap and checks its result. Builtin behaviours here
 * are plain functions without captured state, so they share answers and counters through globals.
 * The trap fixture's constructor resets the answer and the getter count for each test.
 */
#include <string>
#include <vector>

#include "korva/korva_vm/heap/arrays.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

JsResult<Value> own_keys_nothing(Agent&, Value, std::span<Value>, Value) {
    return Value::undefined();
}

// The "ownKeys" trap's answer and how often a getter ran.
Value g_answer = Value::undefined();
int own_keys_g_getter_calls = 0;
JsResult<Value> answering(Agent&, Value, std::span<Value>, Value) {
    return g_answer;
}
JsResult<Value> counted_getter(Agent& agent, Value, std::span<Value>, Value) {
    ++own_keys_g_getter_calls;
    return String::from_str(agent, "g");
}
JsResult<Value> own_keys_throwing(Agent& agent, Value, std::span<Value>, Value) {
    return fail(
        throw_exception_with_static_message(agent, ExceptionType::RangeError, "length refused"));
}

struct OwnKeysTest : ObjectFixture {
    // The keys as display texts, in order.
    std::vector<std::string> keys(Value o) {
        // An empty optional is a test failure here, but the helper then returns an empty list, so
        // a caller's comparison still runs.
        std::optional<std::vector<PropertyKey>> k = try_own_property_keys(agent, o);
        EXPECT_TRUE(k.has_value());
        std::vector<std::string> out;
        if (k)
            for (PropertyKey key : *k) out.push_back(display_key(agent, key));
        return out;
    }
    using Texts = std::vector<std::string>;
    PropertyKey index(int64_t i) { return PropertyKey{Value::integer(i)}; }
    PropertyKey symbol(std::string_view description) {
        // Each call pushes a fresh symbol, so two symbols with the same description are different
        // keys.
        return PropertyKey{Value::heap(
            Tag::Symbol, agent.heap.symbols.push(SymbolHeapData{str(description)}).one_based)};
    }
};

// The definition order is deliberately mixed. Index 2 is defined before 1 but listed after it, and
// symbol "s" is defined before "a" but listed after all strings. 4294967295 is 2^32 - 1, one past
// the largest array index, so it takes its place among the strings in creation order, after "b"
// and "a".
TEST_F(OwnKeysTest, OrdinaryKeysListIndexesAscendingThenStringsThenSymbolsInCreationOrder) {
    Value o = object();
    define(o, key("b"), Value::integer(0));
    define(o, index(2), Value::integer(0));
    define(o, symbol("s"), Value::integer(0));
    define(o, key("a"), Value::integer(0));
    define(o, index(1), Value::integer(0));
    define(o, index(4294967295), Value::integer(0));
    define(o, symbol("t"), Value::integer(0));
    EXPECT_EQ(keys(o), (Texts{"1", "2", "b", "a", "4294967295", "Symbol(\"s\")", "Symbol(\"t\")"}));
    EXPECT_TRUE(keys(object()).empty());
}

TEST_F(OwnKeysTest, ArrayKeysAreFilledSlotsAndDescribedHolesThenLengthThenNamedKeys) {
    Value a = *array_create(agent, 0, 5);
    for (int64_t i : {0, 3})
        ASSERT_TRUE(*Object::internal_define_own_property(
            agent, a, index(i), PropertyDescriptor::data(Value::integer(i), true, true, true)));
    // An accessor has no data value to fill the slot with, yet index 4 must be listed like 0 and
    // 3.
    PropertyDescriptor accessor;
    accessor.get = builtin(own_keys_nothing);
    accessor.enumerable = true;
    accessor.configurable = true;
    ASSERT_TRUE(*Object::internal_define_own_property(agent, a, index(4), accessor));
    // The array's length is neither enumerable nor configurable, so the descriptor repeats both as
    // false; asking for true would be refused. Raising the length to 7 adds no keys: 1, 2, 5 and 6
    // stay absent.
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, a, length_key(), PropertyDescriptor::data(Value::integer(7), true, false, false)));
    EXPECT_EQ(keys(a), (Texts{"0", "3", "4", "length"}));
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, a, key("x"), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_EQ(keys(a), (Texts{"0", "3", "4", "length", "x"}));
}

TEST_F(OwnKeysTest, AStringWrapperListsItsCodeUnitsThenExtraIndexesThenLengthThenNames) {
    Value w = create_primitive_object(agent, str("ab"));
    EXPECT_EQ(keys(w), (Texts{"0", "1", "length"}));
    // The name is defined before the index, yet the list below puts "5" right after the code units
    // "0" and "1", and "x" after "length".
    for (PropertyKey k : {key("x"), index(5)})
        ASSERT_TRUE(*Object::internal_define_own_property(
            agent, w, k, PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_EQ(keys(w), (Texts{"0", "1", "5", "length", "x"}));
    // A number wrapper has no code units and no "length", so its list is empty.
    EXPECT_TRUE(keys(create_primitive_object(agent, Value::integer(3))).empty());
}

TEST_F(OwnKeysTest, RecordKindsAnswerTheirOwnFactsUntilTheyHaveABackingObject) {
    Value f = builtin(own_keys_nothing);
    EXPECT_EQ(keys(f), (Texts{"length", "name"}));
    // A function has no backing object at first and answers "length" and "name" from its record.
    // Defining "x" creates the backing object, and the same two keys must still come first, once
    // each.
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, f, key("x"), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_NE(Object::backing_object(agent, f), 0u);
    EXPECT_EQ(keys(f), (Texts{"length", "name", "x"}));

    // An empty message and an empty cause mean the property is absent, not that it holds
    // undefined. The three errors cover neither, both and the cause alone; with both present,
    // "message" comes first.
    EXPECT_TRUE(keys(create_error(agent, ErrorHeapData{Value::empty(), Value::empty(), 0,
                                                       ExceptionType::TypeError}))
                    .empty());
    EXPECT_EQ(keys(create_error(
                  agent, ErrorHeapData{str("m"), Value::integer(1), 0, ExceptionType::TypeError})),
              (Texts{"message", "cause"}));
    EXPECT_EQ(keys(create_error(agent, ErrorHeapData{Value::empty(), Value::integer(1), 0,
                                                     ExceptionType::TypeError})),
              (Texts{"cause"}));
    Value r =
        Value::heap(Tag::RegExp, agent.heap.exotics.regexps.push(RegExpRecord{0, 0}).one_based);
    EXPECT_EQ(keys(r), (Texts{"lastIndex"}));
    Value m = Value::heap(Tag::Map, agent.heap.maps.push_empty().one_based);
    EXPECT_TRUE(keys(m).empty());
}

TEST_F(OwnKeysTest, ANamespaceListsItsExportsThenToStringTag) {
    ModuleNamespaceRecord r;
    r.export_names = {str("a"), str("b")};
    Value ns =
        Value::heap(Tag::Module, agent.heap.exotics.module_namespaces.push(std::move(r)).one_based);
    // Read as PropertyKeys and not as display texts, so the last key can be compared by its symbol
    // handle and not just by its description.
    std::vector<PropertyKey> k = *try_own_property_keys(agent, ns);
    ASSERT_EQ(k.size(), 3u);
    EXPECT_TRUE(k[0] == key("a") && k[1] == key("b"));
    EXPECT_TRUE(k[2] == PropertyKey{Value::heap(Tag::Symbol, 12)});
}

TEST_F(OwnKeysTest, ATypedArrayListsTheIndexesOfItsViewThenNamedKeys) {
    ArrayBufferRecord b;
    b.byte_length = 8;
    b.data = std::vector<uint8_t>(8);
    uint32_t buffer = agent.heap.exotics.array_buffers.push(std::move(b)).one_based;
    // The record's last field is the element count: 3 gives the keys 0, 1 and 2. The three 16-bit
    // elements take 6 of the buffer's 8 bytes.
    Value view = Value::heap(
        Tag::Uint16Array,
        agent.heap.exotics.typed_arrays.push(TypedArrayRecord{buffer, 0, 0, 2, 3}).one_based);
    EXPECT_EQ(keys(view), (Texts{"0", "1", "2"}));
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, view, key("x"), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_EQ(keys(view), (Texts{"0", "1", "2", "x"}));
    // Dropping the buffer's data leaves the view without elements, so its indexes vanish from the
    // list while the named key stays.
    agent.heap.exotics.array_buffers[HeapIndex<ArrayBufferKind>{buffer}].data.reset();
    EXPECT_EQ(keys(view), (Texts{"x"}));
}

// The limit is 4 MiB. At 8 bytes a key, 4,096 indexes need 32 KiB and fit, while 2^20 indexes need
// 8 MiB and do not. The call still returns a list in the second case, with the indexes left out
// and "x" kept, so the list alone does not show the failure: termination_state has to be read as
// well.
TEST_F(OwnKeysTest, AnIndexListTheHeapCannotTakeArmsTheOutOfMemoryTermination) {
    auto uint8_array = [&](uint32_t length) {
        ArrayBufferRecord b;
        b.byte_length = length;
        b.data = std::vector<uint8_t>(length);
        uint32_t buffer = agent.heap.exotics.array_buffers.push(std::move(b)).one_based;
        return Value::heap(Tag::Uint8Array, agent.heap.exotics.typed_arrays
                                                .push(TypedArrayRecord{buffer, 0, 0, 0, length})
                                                .one_based);
    };
    agent.heap_limit = 4u << 20;
    Value small = uint8_array(4096);
    EXPECT_EQ(try_own_property_keys(agent, small)->size(), 4096u);
    EXPECT_EQ(agent.termination_state, kTerminationRunning);
    Value large = uint8_array(1u << 20);
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, large, key("x"), PropertyDescriptor::data(Value::integer(1), true, true, true)));
    EXPECT_EQ(keys(large), (Texts{"x"}));
    EXPECT_EQ(agent.termination_state, kTerminationOutOfMemory);
}

// Listing a proxy's keys can run a trap, which this form does not do. It gives no answer even
// though the handler here has no trap at all.
TEST_F(OwnKeysTest, AProxyAnswersBreakRevokedOrNot) {
    Value p = create_proxy(agent, object(), object());
    EXPECT_FALSE(try_own_property_keys(agent, p).has_value());
}

struct OwnKeysTrapTest : OwnKeysTest {
    OwnKeysTrapTest() {
        g_answer = Value::undefined();
        own_keys_g_getter_calls = 0;
    }
    Value strings(std::initializer_list<const char*> texts) {
        std::vector<Value> v;
        for (const char* t : texts) v.push_back(str(t));
        return create_array_from_list(agent, v);
    }
    // The answer lives in a global, so a later call changes what earlier proxies report as well.
    // Make one proxy and use it before making the next.
    Value proxy_answering(Value target, Value answer) {
        g_answer = answer;
        Value h = object();
        define(h, "ownKeys", builtin(answering));
        return create_proxy(agent, target, h);
    }
    // The keys as texts, or the error's message prefixed with "error: ".
    std::vector<std::string> trap_keys(Value proxy) {
        // The scoped roots and collections are counted before the call and compared after it,
        // ahead of the error branch, so a path that returns early with an error must release what
        // it pushed just like a successful one.
        const size_t roots = agent.scoped_roots.borrow()->size();
        const size_t lists = agent.scoped_collections.borrow()->size();
        JsResult<std::vector<PropertyKey>> k = own_property_keys(agent, proxy);
        EXPECT_EQ(agent.scoped_roots.borrow()->size(), roots);
        EXPECT_EQ(agent.scoped_collections.borrow()->size(), lists);
        if (!k) return {"error: " + message(k.error())};
        std::vector<std::string> out;
        for (PropertyKey key : *k) out.push_back(display_key(agent, key));
        return out;
    }
};

// Each answer goes through a proxy over an empty, extensible target, so no rule about the target's
// own keys can interfere and the outcome depends on the answer alone. A number element is refused,
// not converted to a key. A plain object without "length" reads as a list of zero elements.
TEST_F(OwnKeysTrapTest, TheTrapsAnswerIsCheckedForKindsAndDuplicates) {
    struct Case {
        const char* name;
        Value answer;
        Texts expected;
    } cases[] = {
        {"two keys", strings({"b", "a"}), {"b", "a"}},
        {"1 and 01 differ", strings({"1", "01"}), {"1", "01"}},
        {"duplicate",
         strings({"a", "a"}),
         {"error: proxy [[OwnPropertyKeys]] can't report property 'a' more than once"}},
        {"a number",
         create_array_from_list(agent, std::vector<Value>{Value::integer(1)}),
         {"error: proxy [[OwnPropertyKeys]] must return an array with only string and symbol "
          "elements"}},
        {"not an object", str("a"), {"error: Not an object"}},
        {"empty array-like", object(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trap_keys(proxy_answering(object(), c.answer)), c.expected);
    }
    // The display texts cannot show how a key is stored. "1" becomes the integer key 1 while "01"
    // stays a string, which is why the two do not count as duplicates.
    std::vector<PropertyKey> k =
        *own_property_keys(agent, proxy_answering(object(), strings({"1", "01"})));
    EXPECT_EQ(k[0].tag(), Tag::Integer);
    EXPECT_NE(k[1].tag(), Tag::Integer);
}

// A "get" trap that claims a length of 2^40 and answers "k" for every index.
int g_index_reads = 0;
// The trap receives the target, the key and the receiver, so arguments[1] is the key being read.
JsResult<Value> huge_array_like(Agent& agent, Value, std::span<Value> arguments, Value) {
    if (text_for_message(agent, arguments[1]) == "length") return Value::integer(int64_t(1) << 40);
    ++g_index_reads;
    return Value::small_string("k");
}

TEST_F(OwnKeysTrapTest, AHugeClaimedLengthEndsAtTheHeapLimit) {
    g_index_reads = 0;
    Value handler = object();
    define(handler, "get", builtin(huge_array_like));
    Value array_like = create_proxy(agent, object(), handler);
    // The limit is 2^20 bytes, and 2^20 / 8 = 131,072 elements. With a check every 4,096 elements,
    // the reads must end above 126,976 and at or below 135,168, far short of the claimed 2^40. All
    // elements are the same "k", so the expected error also shows that the limit stops the reading
    // before duplicates are reported.
    agent.heap_limit = 1u << 20;
    EXPECT_EQ(trap_keys(proxy_answering(object(), array_like)),
              (std::vector<std::string>{"error: Out of memory: allocation over the heap limit"}));
    // Tested every 4,096 elements at 8 bytes each: it stops just past 1 MiB.
    EXPECT_GT(g_index_reads, (1 << 17) - 4096);
    EXPECT_LE(g_index_reads, (1 << 17) + 4096);
}

TEST_F(OwnKeysTrapTest, AnArrayLikesGettersRunOnceAndTheirErrorsPassThrough) {
    Value like = object();
    define(like, "length", Value::integer(1));
    // The getter's text "g" becomes the key. A second read of the element would be visible to
    // script, so the count must be exactly 1.
    define_accessor(like, index(0), builtin(counted_getter), Value::undefined());
    EXPECT_EQ(trap_keys(proxy_answering(object(), like)), (Texts{"g"}));
    EXPECT_EQ(own_keys_g_getter_calls, 1);
    Value refusing = object();
    // The error thrown while reading "length" must come out as it is, not be replaced by one of
    // the proxy's own messages.
    define_accessor(refusing, key("length"), builtin(own_keys_throwing), Value::undefined());
    EXPECT_EQ(trap_keys(proxy_answering(object(), refusing)), (Texts{"error: length refused"}));
}

TEST_F(OwnKeysTrapTest, TheAnswerMustCoverTheTargetsFixedKeysAndMatchANonExtensibleTarget) {
    Value held = object();
    // The last false makes "x" non-configurable. The target is still extensible, so an answer must
    // contain "x" but may add keys the target lacks, such as "y".
    define(held, key("x"), Value::integer(1), true, true, false);
    EXPECT_EQ(trap_keys(proxy_answering(held, strings({}))),
              (Texts{"error: proxy can't skip a non-configurable property 'x'"}));
    EXPECT_EQ(trap_keys(proxy_answering(held, strings({"x", "y"}))), (Texts{"x", "y"}));

    Value closed = object();
    define(closed, "a", Value::integer(1));
    define(closed, "b", Value::integer(1));
    // Both keys are configurable, but the target no longer accepts new ones, so the answer must
    // hold exactly "a" and "b". Leaving out "b" and adding "c" fail with different messages; the
    // order is free, as "b", "a" shows.
    ASSERT_TRUE(*Object::internal_prevent_extensions(agent, closed));
    EXPECT_EQ(trap_keys(proxy_answering(closed, strings({"a"}))),
              (Texts{"error: proxy can't report an existing own property 'b' as non-existent on a "
                     "non-extensible object"}));
    EXPECT_EQ(trap_keys(proxy_answering(closed, strings({"a", "b", "c"}))),
              (Texts{"error: trap returned extra keys but proxy target is non-extensible"}));
    EXPECT_EQ(trap_keys(proxy_answering(closed, strings({"b", "a"}))), (Texts{"b", "a"}));
}

TEST_F(OwnKeysTrapTest, WithoutATrapTheTargetAnswersAndARevokedProxyIsRefused) {
    Value target = object();
    define(target, "t", Value::integer(1));
    Value p = create_proxy(agent, target, object());
    EXPECT_EQ(trap_keys(p), (Texts{"t"}));
    // The target is itself a proxy without a trap, so the request passes through two proxies
    // before the ordinary object answers.
    EXPECT_EQ(trap_keys(create_proxy(agent, p, object())), (Texts{"t"}));
    // Revokes the proxy by setting its record's state directly. The same proxy that answered "t"
    // above must now fail.
    agent.heap.exotics.proxies[HeapIndex<ProxyKind>{p.heap_index()}].state =
        ProxyState::RevokedNotCallable;
    EXPECT_EQ(trap_keys(p), (Texts{"error: Proxy target is missing"}));
}

}  // namespace
}  // namespace korva::object_testing
