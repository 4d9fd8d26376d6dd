/*
 * Property writes go through two forms here, the full Object::internal_set and the garbage-free
 * Object::try_set, and the tests check that their answers agree. The full form ends in true or
 * false and may run a setter or a proxy trap on the way. The garbage-free form runs neither: it
 * answers with a kind that reports a finished write or says what stopped it, or breaks with no
 * answer. The recording setter leaves what it saw in globals that the fixture's constructor
 * resets.
 */
#include "korva/korva_vm/object/set_property.h"

#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

// A setter that records its this value and argument.
Value seen_this = Value::empty(), seen_value = Value::empty();
int setter_calls = 0;
JsResult<Value> recording(Agent&, Value this_value, std::span<Value> arguments, Value) {
    ++setter_calls;
    seen_this = this_value;
    seen_value = arguments.empty() ? Value::undefined() : arguments[0];
    // This return value must not matter: a set that reaches the setter answers true whatever comes
    // back.
    return Value::integer(99);
}
JsResult<Value> set_nothing(Agent&, Value, std::span<Value>, Value) {
    return Value::undefined();
}

struct SetTest : ObjectFixture {
    // Empty means not called yet, which differs from the undefined that recording stores when it
    // gets no argument.
    SetTest() { setter_calls = 0, seen_this = seen_value = Value::empty(); }
    // Makes the target its own receiver, as a plain assignment does. Tests that need another
    // receiver call internal_set directly.
    JsResult<bool> set(Value o, PropertyKey k, Value v) {
        return Object::internal_set(agent, o, k, v, o);
    }
    TrySetResult::Kind try_kind(Value o, PropertyKey k, Value v, Value receiver) {
        TryResult<TrySetResult> r = Object::try_set(agent, o, k, v, receiver);
        // Both layers must hold something before the kind is read. ADD_FAILURE marks the test as
        // failed without leaving it, so the Done returned here cannot make a broken set pass.
        if (!r || !*r) {
            ADD_FAILURE() << "the garbage-free set broke";
            return TrySetResult::Kind::Done;
        }
        return (*r)->kind;
    }
    std::optional<PropertyDescriptor> own(Value o, PropertyKey k) {
        // Strips the outer layers unchecked, so use it only where the garbage-free lookup
        // completes. The optional that remains is empty when the object lacks the key.
        return **Object::try_get_own_property(agent, o, k);
    }
    ErrorHeapData& error_record(Value e) { return agent.heap.errors[ErrorIndex{e.heap_index()}]; }
    void prevent_extensions(Value o) {
        // The flag shares a word with the rest of the shape, so it is or-ed in and the other bits
        // stay as they were.
        OrdinaryObject::record(agent, o.heap_index()).shape |= kNonExtensibleBit;
    }
};

TEST_F(SetTest, AFunctionsLengthAndNameAreReadOnlyWithoutABackingObject) {
    Value f = builtin(set_nothing);
    for (const char* k : {"length", "name"}) {
        EXPECT_FALSE(*set(f, key(k), Value::integer(5))) << k;
        EXPECT_EQ(try_kind(f, key(k), Value::integer(5), f), TrySetResult::Kind::Unwritable) << k;
    }
    // Index 0 stands for no backing object, so the refused writes above did not create one.
    EXPECT_EQ(Object::backing_object(agent, f), 0u);
    // Through the table, as a strict assignment sees it.
    EXPECT_FALSE(*object_operations(agent).set(agent, f, key("length"), Value::integer(5), f));
    EXPECT_EQ(Object::backing_object(agent, f), 0u);
    // Any other key gives the function a backing object.
    EXPECT_TRUE(*set(f, key("other"), Value::integer(1)));
    EXPECT_NE(Object::backing_object(agent, f), 0u);
    EXPECT_VALUE(*Object::internal_get(agent, f, key("other"), f), Value::integer(1));
    // "length" is still read-only on the backing object.
    EXPECT_FALSE(*set(f, key("length"), Value::integer(5)));
    // Still 0, so none of the refused writes of 5 left a trace.
    EXPECT_VALUE(*Object::internal_get(agent, f, key("length"), f), Value::integer(0));
}

TEST_F(SetTest, AnErrorKeepsMessageAndCauseInItsRecord) {
    Value e =
        create_error(agent, ErrorHeapData{Value::empty(), Value::empty(), 0, ExceptionType::Error});
    EXPECT_TRUE(*set(e, key("message"), str("a string message")));
    EXPECT_TRUE(*set(e, key("cause"), Value::integer(3)));
    // Both slots started empty and now hold values, yet no backing object exists: the writes went
    // straight into the error's record.
    EXPECT_EQ(Object::backing_object(agent, e), 0u);
    EXPECT_EQ(text(error_record(e).message), "a string message");
    EXPECT_VALUE(error_record(e).cause, Value::integer(3));
    // The garbage-free form takes the same shortcut.
    EXPECT_EQ(try_kind(e, key("cause"), Value::integer(4), e), TrySetResult::Kind::Done);
    EXPECT_VALUE(error_record(e).cause, Value::integer(4));
    EXPECT_EQ(Object::backing_object(agent, e), 0u);
    // A number message goes through the ordinary path on a backing object,
    // which carries the stored slots over.
    EXPECT_TRUE(*set(e, key("message"), Value::integer(7)));
    ASSERT_NE(Object::backing_object(agent, e), 0u);
    EXPECT_VALUE(*Object::internal_get(agent, e, key("message"), e), Value::integer(7));
    EXPECT_VALUE(*Object::internal_get(agent, e, key("cause"), e), Value::integer(4));
    // From then on every key goes the ordinary way.
    EXPECT_TRUE(*set(e, key("message"), str("again")));
    EXPECT_EQ(text(*Object::internal_get(agent, e, key("message"), e)), "again");
}

TEST_F(SetTest, AnObjectInheritingFromAnErrorGetsItsOwnMessage) {
    Value e = create_error(
        agent, ErrorHeapData{str("original text"), Value::empty(), 0, ExceptionType::Error});
    Value child = object(e);
    // Writing a message to an error itself can go straight into its record. Here the error is only
    // the prototype, so that shortcut must not apply and the new property belongs on the child.
    EXPECT_TRUE(*set(child, key("message"), str("child's own")));
    EXPECT_EQ(text(own(child, key("message"))->value), "child's own");
    EXPECT_NE(Object::backing_object(agent, e), 0u);
    EXPECT_EQ(text(*Object::internal_get(agent, e, key("message"), e)), "original text");
}

TEST_F(SetTest, AccessorsOnTheChain) {
    Value base = object();
    Value getter = builtin(set_nothing);
    Value setter = builtin(recording);
    define_accessor(base, key("getter_only"), getter, Value::undefined());
    define_accessor(base, key("both"), getter, setter);
    Value o = object(base);
    EXPECT_FALSE(*set(o, key("getter_only"), Value::integer(1)));
    // Accessor means that there is no setter to call. It is kept apart from Setter, which carries
    // the function in its value.
    EXPECT_EQ(try_kind(o, key("getter_only"), Value::integer(1), o), TrySetResult::Kind::Accessor);
    EXPECT_EQ(setter_calls, 0);
    EXPECT_TRUE(*set(o, key("both"), Value::integer(2)));
    EXPECT_EQ(setter_calls, 1);
    // The setter sees the object that was written to, not the prototype that holds the accessor.
    EXPECT_VALUE(seen_this, o);
    EXPECT_VALUE(seen_value, Value::integer(2));
    // A write that ends in a setter must not also leave a property on the receiver.
    EXPECT_FALSE(own(o, key("both")));
    // The garbage-free form answers the setter without calling it.
    TryResult<TrySetResult> r = Object::try_set(agent, o, key("both"), Value::integer(3), o);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->kind, TrySetResult::Kind::Setter);
    EXPECT_VALUE((*r)->value, setter);
    EXPECT_EQ(setter_calls, 1);
    // A primitive receiver: data answers false, a setter still runs with it.
    define(base, "data", Value::integer(0));
    EXPECT_FALSE(
        *Object::internal_set(agent, o, key("data"), Value::integer(1), Value::integer(5)));
    // A key missing from the whole chain fails as well, because the new property would have to be
    // made on the receiver, here the integer 5.
    EXPECT_FALSE(
        *Object::internal_set(agent, o, key("nowhere"), Value::integer(1), Value::integer(5)));
    EXPECT_EQ(try_kind(o, key("data"), Value::integer(1), Value::integer(5)),
              TrySetResult::Kind::Unwritable);
    EXPECT_TRUE(*Object::internal_set(agent, o, key("both"), Value::integer(4), Value::integer(5)));
    EXPECT_VALUE(seen_this, Value::integer(5));
}

TEST_F(SetTest, TheReceiversOwnPropertyDecides) {
    Value base = object();
    define(base, "k", Value::integer(1));
    Value getter = builtin(set_nothing);
    Value accessor_receiver = object();
    define_accessor(accessor_receiver, key("k"), getter, Value::undefined());
    Value read_only_receiver = object();
    define(read_only_receiver, key("k"), Value::integer(2), false, true, true);
    Value plain_receiver = object();
    // The flags after the value start with writable, then enumerable. This property is not
    // enumerable, so an update that keeps its flags can be told from a replacement, which would
    // come out enumerable like the fresh one below.
    define(plain_receiver, key("k"), Value::integer(3), true, false, true);
    // The base holds a writable "k", so the lookup itself never refuses; the outcome rests on what
    // each receiver already has under that key.
    struct Case {
        Value receiver;
        bool answer;
        TrySetResult::Kind kind;
    };
    for (const Case& c : {Case{accessor_receiver, false, TrySetResult::Kind::Accessor},
                          Case{read_only_receiver, false, TrySetResult::Kind::Unwritable},
                          Case{plain_receiver, true, TrySetResult::Kind::Done}}) {
        // Both forms run on the same receiver. For plain_receiver the first turns 3 into 9 and the
        // second writes 9 again; the other two refuse both times.
        EXPECT_EQ(try_kind(base, key("k"), Value::integer(9), c.receiver), c.kind);
        EXPECT_EQ(*Object::internal_set(agent, base, key("k"), Value::integer(9), c.receiver),
                  c.answer);
    }
    // Only the value changed on the receiver that took it.
    std::optional<PropertyDescriptor> d = own(plain_receiver, key("k"));
    EXPECT_VALUE(d->value, Value::integer(9));
    EXPECT_FALSE(d->enumerable);
    EXPECT_VALUE(own(read_only_receiver, key("k"))->value, Value::integer(2));
    // The lookup started at the base, but the value goes to the receiver, so the base keeps its 1.
    EXPECT_VALUE(own(base, key("k"))->value, Value::integer(1));
    // A receiver without the key gets a new enumerable, configurable one.
    Value fresh = object();
    EXPECT_TRUE(*Object::internal_set(agent, base, key("k"), Value::integer(5), fresh));
    EXPECT_TRUE(own(fresh, key("k"))->enumerable);
}

TEST_F(SetTest, ANullPrototypeObjectAppendsUnlessNotExtensible) {
    Value o = object(Value::null());
    // Done means that the garbage-free form has already made the write, as the next check shows;
    // the caller has nothing left to do.
    EXPECT_EQ(try_kind(o, key("a"), Value::integer(1), o), TrySetResult::Kind::Done);
    EXPECT_VALUE(own(o, key("a"))->value, Value::integer(1));
    EXPECT_TRUE(own(o, key("a"))->enumerable);
    prevent_extensions(o);
    EXPECT_EQ(try_kind(o, key("b"), Value::integer(1), o), TrySetResult::Kind::Unwritable);
    EXPECT_FALSE(*set(o, key("b"), Value::integer(1)));
    EXPECT_FALSE(own(o, key("b")));
    // Existing writable properties still change.
    EXPECT_EQ(try_kind(o, key("a"), Value::integer(2), o), TrySetResult::Kind::Done);
    EXPECT_TRUE(*set(o, key("a"), Value::integer(3)));
    EXPECT_VALUE(own(o, key("a"))->value, Value::integer(3));
    // A read-only property refuses.
    Value frozen = object();
    define(frozen, key("r"), Value::integer(1), false, true, true);
    EXPECT_EQ(try_kind(object(frozen), key("r"), Value::integer(2), frozen),
              TrySetResult::Kind::Unwritable);
    // The child has no "r" of its own, yet the read-only one it inherits blocks the write instead
    // of being shadowed by a new property.
    EXPECT_FALSE(*set(object(frozen), key("r"), Value::integer(2)));
}

TEST_F(SetTest, AProxyOnTheChainOrAsReceiverLeavesTheGarbageFreeForm) {
    // Only a value with the proxy tag; the test creates no proxy behind it. The garbage-free walk
    // stops at it and hands it back.
    Value proxy = Value::heap(Tag::Proxy, 1);
    Value o = object(proxy);
    TryResult<TrySetResult> r = Object::try_set(agent, o, key("x"), Value::integer(1), o);
    ASSERT_TRUE(r && *r);
    EXPECT_EQ((*r)->kind, TrySetResult::Kind::Proxy);
    EXPECT_VALUE((*r)->value, proxy);
    // Found before the proxy: no proxy involved.
    define(o, "x", Value::integer(0));
    EXPECT_EQ(try_kind(o, key("x"), Value::integer(1), o), TrySetResult::Kind::Done);
    // A proxy receiver: its own read breaks.
    Value plain = object();
    // The outer result itself is empty here, unlike the Proxy kind above: a proxy on the chain is
    // reported with its value, while one as the receiver leaves no answer at all.
    EXPECT_FALSE(Object::try_set(agent, plain, key("y"), Value::integer(1), proxy));
    EXPECT_FALSE(
        object_operations(agent).try_set(agent, plain, key("y"), Value::integer(1), proxy, 0));
}

TEST_F(SetTest, TheFullFormHandsAProxyToItsTrap) {
    // Static, so the lambda below can reach them without a capture and still convert to a plain
    // function pointer.
    static Value trap_proxy = Value::empty(), trap_receiver = Value::empty();
    // Replacing the trap in a copy leaves the original table unchanged and keeps the other
    // operations working.
    ObjectOperations ops = *agent.object_operations;
    ops.proxy_set = [](Agent&, Value p, PropertyKey, Value, Value receiver) -> JsResult<bool> {
        trap_proxy = p;
        trap_receiver = receiver;
        return true;
    };
    agent.object_operations = &ops;
    Value proxy = Value::heap(Tag::Proxy, 2);
    Value o = object(proxy);
    size_t roots = agent.scoped_roots.borrow()->size();
    EXPECT_TRUE(*set(o, key("x"), Value::integer(1)));
    EXPECT_VALUE(trap_proxy, proxy);
    // The trap gets the object that was assigned to, not the proxy on which the walk stopped.
    EXPECT_VALUE(trap_receiver, o);
    // Whatever the set rooted around the trap call must be released by the time it returns, so the
    // count is back where it was.
    EXPECT_EQ(agent.scoped_roots.borrow()->size(), roots);
}

TEST_F(SetTest, AMillionPrototypesAreWalkedWithoutRecursion) {
    Value end = object(Value::null());
    Value setter = builtin(recording);
    define_accessor(end, key("deep"), Value::undefined(), setter);
    Value at = end;
    // Each new object takes the previous one as its prototype, so "at" ends up a million links
    // away from "end". A walk that recursed once per link would need a million stack frames.
    for (int i = 0; i < 1000000; ++i) at = object(at);
    EXPECT_TRUE(*set(at, key("deep"), Value::integer(1)));
    EXPECT_EQ(setter_calls, 1);
    // No object on the chain has this key, so the walk runs to the null at its end before the
    // property is added to the object it started from.
    EXPECT_TRUE(*set(at, key("fresh"), Value::integer(2)));
    EXPECT_VALUE(own(at, key("fresh"))->value, Value::integer(2));
    // The garbage-free form must also cover the full distance and finish the write, not break off
    // because the chain is long.
    EXPECT_EQ(try_kind(at, key("other"), Value::integer(3), at), TrySetResult::Kind::Done);
}

}  // namespace
}  // namespace korva::object_testing
