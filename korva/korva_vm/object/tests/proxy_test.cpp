/*
 * Checks that proxy operations call the handler's trap with the right arguments, refuse answers
 * that contradict the target, and pass on to the target when there is no trap. A typical test
 * builds a target and a handler whose trap is a shared builtin, which returns a preset answer and
 * records its this value and arguments in globals. It then runs an internal method on the proxy
 * and compares the result or the error text. The globals hold a single answer, so a handler has to
 * be made just before its proxy is used. Tests that count scoped roots check that an operation
 * leaves none behind, even when it fails.
 */
#include "korva/korva_vm/object/proxy.h"

#include <cmath>
#include <vector>

#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/object/tests/prototype_checks.h"
#include "korva/korva_vm/value/number.h"

namespace korva::object_testing {
namespace {

// What the traps answer, and what they were given.
Value proxy_g_answer = Value::undefined();
// Replaced at each call of proxy_answering, so after several traps only the arguments of the last
// one remain.
std::vector<Value> g_arguments;
// The fixture does not reset this one, so it means something only after a call in the same test.
Value g_this = Value::undefined();
int g_calls = 0;

// Can serve as a trap of any name, because its answer does not depend on the arguments. Tests also
// use it as a call target or a setter.
JsResult<Value> proxy_answering(Agent&, Value this_value, std::span<Value> arguments, Value) {
    ++g_calls;
    g_this = this_value;
    g_arguments.assign(arguments.begin(), arguments.end());
    return proxy_g_answer;
}
// Hands back the receiver it was called with, which lets a test see whether a lookup kept the
// proxy as receiver or replaced it with the target.
JsResult<Value> proxy_this_getter(Agent&, Value this_value, std::span<Value>, Value) {
    return this_value;
}

struct ProxyTest : ObjectFixture {
    // The globals outlive a test, and a fixture is constructed anew for each one, so this is where
    // leftovers of the previous test are dropped.
    ProxyTest() {
        proxy_g_answer = Value::undefined();
        g_arguments.clear();
        g_calls = 0;
    }
    // Compared before and after an operation to show that the roots it pushed were cut back.
    size_t roots() { return agent.scoped_roots.borrow()->size(); }
    // A handler whose `trap` property is a function proxy_answering `answer`.
    Value handler_with(std::string_view trap, Value answer) {
        // The answer is shared by all handlers built on proxy_answering: making a second handler
        // also changes what the first one answers from then on.
        proxy_g_answer = answer;
        Value h = object();
        define(h, trap, builtin(proxy_answering));
        return h;
    }
    std::string error_text(const JsError& e) { return message(e); }
    // Builds an integer key, which takes another form than a string key inside the engine but must
    // look like a string to a trap.
    PropertyKey index(int64_t i) { return PropertyKey{Value::integer(i)}; }
    // {enumerable: true, configurable, writable, value} as an ordinary object
    // (absent: left out).
    Value descriptor_object(std::optional<bool> configurable, std::optional<bool> writable,
                            std::optional<Value> value) {
        Value d = object();
        define(d, "enumerable", Value::boolean(true));
        if (configurable) define(d, "configurable", Value::boolean(*configurable));
        if (writable) define(d, "writable", Value::boolean(*writable));
        if (value) define(d, "value", *value);
        return d;
    }
};

TEST_F(ProxyTest, AGetOwnPropertyDescriptorTrapAnsweringNullIsRefusedAndTheRootsAreCutBack) {
    Value p =
        create_proxy(agent, object(), handler_with("getOwnPropertyDescriptor", Value::null()));
    // Taken after the proxy and handler exist, so that only roots left by the operation itself can
    // make a difference.
    size_t before = roots();
    auto r = Object::internal_get_own_property(agent, p, key("x"));
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r.error()), "proxy [[GetOwnProperty]] must return an object or undefined");
    EXPECT_EQ(error_kind(agent, r.error().value), ExceptionType::TypeError);
    EXPECT_EQ(roots(), before);
}

TEST_F(ProxyTest, GetOwnPropertyDescriptorInvariants) {
    Value target = object();
    // The three flags are writable, enumerable and configurable, in that order. So fixed can be
    // neither written nor reconfigured, while held and 7 can be written but not reconfigured.
    define(target, key("fixed"), Value::integer(2), false, true, false);
    define(target, key("open"), Value::integer(2), true, true, true);
    define(target, key("held"), Value::integer(2), true, true, false);
    define(target, index(7), Value::integer(2), true, true, false);
    // The target stays extensible for the whole table. That is why open, which is configurable,
    // may be hidden by an undefined answer, while fixed and 7 may not. The last row repeats the
    // real attributes and value of fixed and so contradicts nothing.
    struct Case {
        PropertyKey key;
        Value answer;
        const char* message;  // null: accepted
    } cases[] = {
        {key("fixed"), Value::undefined(),
         "proxy can't report a non-configurable own property 'fixed' as non-existent."},
        {index(7), Value::undefined(),
         "proxy can't report a non-configurable own property '7' as non-existent."},
        {key("open"), descriptor_object(false, std::nullopt, std::nullopt),
         "proxy can't report a non-existent property 'open' as non-configurable"},
        {key("fixed"), descriptor_object(std::nullopt, std::nullopt, Value::integer(1)), "valid"},
        {key("held"), descriptor_object(false, false, Value::integer(2)),
         "proxy can't report existing writable property 'held' as non-writable"},
        {key("open"), Value::undefined(), nullptr},
        {key("fixed"), descriptor_object(false, false, Value::integer(2)), nullptr},
    };
    for (const Case& c : cases) {
        // The handler is made inside the loop because making it is what sets the answer for this
        // row.
        Value p = create_proxy(agent, target, handler_with("getOwnPropertyDescriptor", c.answer));
        auto r = Object::internal_get_own_property(agent, p, c.key);
        if (c.message) {
            ASSERT_FALSE(r) << c.message;
            EXPECT_EQ(error_text(r.error()), c.message);
        } else {
            EXPECT_TRUE(r) << error_text(r.error());
        }
    }
    // A non-extensible target may not lose an existing property.
    Object::internal_prevent_extensions(agent, target);
    // The same undefined answer for open was accepted in the table; only the loss of extensibility
    // makes it wrong now.
    Value p =
        create_proxy(agent, target, handler_with("getOwnPropertyDescriptor", Value::undefined()));
    auto r = Object::internal_get_own_property(agent, p, key("open"));
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r.error()),
              "proxy can't report a extensibleTarget own property 'open' as non-existent.");
}

TEST_F(ProxyTest, WithoutATrapTheTargetAnswers) {
    Value target = object();
    define(target, "x", Value::integer(4));
    // The getter returns its this value, so reading me through the proxy must give the proxy that
    // was passed as receiver, not the target.
    define_accessor(target, key("me"), builtin(proxy_this_getter), Value::undefined());
    Value handler = object();
    // A trap property holding null counts as no trap, just like a missing one.
    define(handler, "get", Value::null());
    Value p = create_proxy(agent, target, handler);
    EXPECT_VALUE(*Object::internal_get(agent, p, key("x"), p), Value::integer(4));
    EXPECT_VALUE(*Object::internal_get(agent, p, key("me"), p), p);
    EXPECT_TRUE(*Object::internal_has_property(agent, p, key("x")));
    EXPECT_VALUE((*Object::internal_get_own_property(agent, p, key("x")))->value,
                 Value::integer(4));
    EXPECT_TRUE(*Object::internal_is_extensible(agent, p));
    // Without a trap this acts on the target itself, which the next line confirms by asking the
    // target and not the proxy.
    EXPECT_TRUE(*Object::internal_prevent_extensions(agent, p));
    EXPECT_FALSE(*Object::internal_is_extensible(agent, target));
}

TEST_F(ProxyTest, GetTrapInvariants) {
    Value target = object();
    // Only properties that can't be reconfigured restrict the answer: fixed and nan must be
    // reported with their stored value, while open may be reported as anything.
    define(target, key("fixed"), Value::integer(1), false, true, false);
    define(target, key("nan"), Number::from_f64(agent, std::nan("")), false, true, false);
    define(target, "open", Value::integer(1));
    // An accessor without a getter that can't be reconfigured always reads as undefined, so a trap
    // may report nothing else for it. The answer 1 in the table is therefore refused.
    PropertyDescriptor setter_only;
    setter_only.set = builtin(proxy_this_getter);
    setter_only.get = Value::undefined();
    setter_only.configurable = false;
    ASSERT_TRUE(PropertyStorage::set(agent, target.heap_index(), target, key("acc"), setter_only));
    // The nan row is accepted only if values are compared as the same value, because NaN is not
    // equal to itself under ordinary numeric comparison.
    struct Case {
        const char* key;
        Value answer;
        bool accepted;
    } cases[] = {{"fixed", Value::integer(1), true},
                 {"fixed", Value::integer(2), false},
                 {"nan", Number::from_f64(agent, std::nan("")), true},
                 {"open", Value::integer(9), true},
                 {"acc", Value::undefined(), true},
                 {"acc", Value::integer(1), false}};
    for (const Case& c : cases) {
        Value p = create_proxy(agent, target, handler_with("get", c.answer));
        size_t before = roots();
        JsResult<Value> r = Object::internal_get(agent, p, key(c.key), p);
        // Checked before the result is looked at, so it covers accepted and refused answers alike.
        EXPECT_EQ(roots(), before);
        if (c.accepted) {
            EXPECT_TRUE(r) << c.key;
        } else {
            ASSERT_FALSE(r) << c.key;
            EXPECT_EQ(error_text(r.error()), "Invalid Proxy [[Get]] method");
        }
    }
    // The trap gets (target, key as a value, receiver) with the handler as this.
    Value handler = handler_with("get", Value::integer(3));
    Value p = create_proxy(agent, target, handler);
    // The receiver is a number here, so the third argument can't be mistaken for the proxy or the
    // target.
    Object::internal_get(agent, p, index(5), Value::integer(11));
    ASSERT_EQ(g_arguments.size(), 3u);
    EXPECT_VALUE(g_arguments[0], target);
    // The integer key 5 reaches the trap as the string "5", since script code sees property keys
    // as strings or symbols.
    EXPECT_VALUE(g_arguments[1], str("5"));
    EXPECT_VALUE(g_arguments[2], Value::integer(11));
    EXPECT_VALUE(g_this, handler);
}

TEST_F(ProxyTest, ATrapPropertyThatIsNoFunctionIsRefused) {
    // The last value is an object, but a proxy over a plain object can't be called, so being an
    // object is not enough for a trap.
    for (Value trap : {Value::integer(5), str("get"), create_proxy(agent, object(), object())}) {
        Value handler = object();
        define(handler, "get", trap);
        Value p = create_proxy(agent, object(), handler);
        JsResult<Value> r = Object::internal_get(agent, p, key("x"), p);
        ASSERT_FALSE(r);
        EXPECT_EQ(error_text(r.error()), "not a function");
    }
}

TEST_F(ProxyTest, ATrapFoundThroughAGetterIsReadOnce) {
    // The getter makes a new function at each read and counts the reads. A count of 1 shows that
    // the function found by the lookup is the one called, with no second read of the property.
    JsResult<Value> (*trap_getter)(Agent&, Value, std::span<Value>, Value) =
        [](Agent& agent, Value, std::span<Value>, Value) -> JsResult<Value> {
        ++g_calls;
        BuiltinFunctionRecord r;
        r.behaviour = [](Agent&, Value, std::span<Value>, Value) -> JsResult<Value> {
            return Value::integer(8);
        };
        r.realm = 1;
        return create_builtin_function(agent, r);
    };
    Value handler = object();
    define_accessor(handler, key("get"), builtin(trap_getter), Value::undefined());
    Value p = create_proxy(agent, object(), handler);
    EXPECT_VALUE(*Object::internal_get(agent, p, key("x"), p), Value::integer(8));
    EXPECT_EQ(g_calls, 1);
}

TEST_F(ProxyTest, HasTrapInvariants) {
    Value target = object();
    define(target, index(3), Value::integer(1), true, true, false);
    define(target, "open", Value::integer(1));
    // Answers are converted to a boolean first: 0 and null mean absent, and the string x means
    // present. Only an absent answer can contradict the target, here for key 3, which can't be
    // reconfigured.
    struct Case {
        PropertyKey key;
        Value answer;
        const char* message;
        bool expected;
    } cases[] = {{index(3), Value::integer(0),
                  "proxy can't report a non-configurable own property '3' as non-existent", false},
                 {index(3), str("x"), nullptr, true},
                 {key("open"), Value::boolean(false), nullptr, false},
                 {key("missing"), Value::null(), nullptr, false}};
    for (const Case& c : cases) {
        Value p = create_proxy(agent, target, handler_with("has", c.answer));
        JsResult<bool> r = Object::internal_has_property(agent, p, c.key);
        if (c.message) {
            ASSERT_FALSE(r);
            EXPECT_EQ(error_text(r.error()), c.message);
        } else {
            ASSERT_TRUE(r);
            EXPECT_EQ(*r, c.expected);
        }
    }
    Object::internal_prevent_extensions(agent, target);
    // Hiding open was accepted while the target was extensible; the property has not changed, only
    // the target has.
    Value p = create_proxy(agent, target, handler_with("has", Value::boolean(false)));
    JsResult<bool> r = Object::internal_has_property(agent, p, key("open"));
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r.error()), "proxy can't report an extensible object as non-extensible");
}

TEST_F(ProxyTest, ExtensibilityTrapsMustAgreeWithTheTarget) {
    Value target = object();
    Value p = create_proxy(agent, target, handler_with("isExtensible", Value::boolean(false)));
    JsResult<bool> r = Object::internal_is_extensible(agent, p);
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r.error()), "proxy must report same extensiblitity as target");
    // The answer 1 converts to true, which agrees with the target because nothing has made it
    // non-extensible yet.
    Value truthy = create_proxy(agent, target, handler_with("isExtensible", Value::integer(1)));
    EXPECT_TRUE(*Object::internal_is_extensible(agent, truthy));

    // A false answer is passed on as the result without an error. A true answer is a claim about
    // the target, and since the target is still extensible the second proxy throws.
    Value refusing =
        create_proxy(agent, target, handler_with("preventExtensions", Value::boolean(false)));
    EXPECT_FALSE(*Object::internal_prevent_extensions(agent, refusing));
    Value lying =
        create_proxy(agent, target, handler_with("preventExtensions", Value::boolean(true)));
    r = Object::internal_prevent_extensions(agent, lying);
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r.error()), "proxy can't report an extensible object as non-extensible");
}

TEST_F(ProxyTest, ARevokedProxyHasNoTarget) {
    // Pushes a record that is revoked from the start, so no target or handler was ever set for it.
    Value p = Value::heap(Tag::Proxy,
                          agent.heap.exotics.proxies.push({ProxyState::RevokedCallable}).one_based);
    JsResult<Value> r = Object::internal_get(agent, p, key("x"), p);
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r.error()), "Proxy target is missing");
    // Whether a proxy can be called is kept in its state, so it can still be told after the target
    // is gone.
    EXPECT_TRUE(proxy_is_callable(agent, p));
}

TEST_F(ProxyTest, CallsGoToTheApplyTrapWithTheArgumentsAsAnArray) {
    Value target = builtin(proxy_answering);
    // With no apply trap the call goes to the target, which records the two arguments as they were
    // passed.
    Value plain = create_proxy(agent, target, object());
    proxy_g_answer = Value::integer(6);
    Value arguments[2] = {Value::integer(1), Value::integer(2)};
    EXPECT_VALUE(*call_value(agent, plain, Value::integer(0), arguments), Value::integer(6));
    EXPECT_EQ(g_arguments.size(), 2u);

    Value handler = handler_with("apply", Value::integer(9));
    // The target of this proxy is a proxy too, and can be called only because its own target can.
    Value trapped = create_proxy(agent, create_proxy(agent, target, object()), handler);
    EXPECT_VALUE(*call_value(agent, trapped, Value::integer(0), arguments), Value::integer(9));
    // The same builtin now ran as the trap, so it recorded the target, the this value and one
    // array holding both arguments.
    ASSERT_EQ(g_arguments.size(), 3u);
    EXPECT_VALUE(g_arguments[1], Value::integer(0));
    ASSERT_EQ(g_arguments[2].tag(), Tag::Array);
    EXPECT_EQ(Array::length(agent, g_arguments[2].heap_index()), 2u);
    EXPECT_VALUE(Array::element(agent, g_arguments[2].heap_index(), 1), Value::integer(2));

    // An empty handler does not make a proxy callable; the target decides, and here it is a plain
    // object.
    JsResult<Value> r =
        call_value(agent, create_proxy(agent, object(), object()), Value::undefined(), {});
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r.error()), "not a function");
}

TEST_F(ProxyTest, ALongChainOfProxiesEndsInARangeError) {
    // Lowers the stack budget to 262144, so that the chain built below runs out of it long before
    // its innermost object.
    agent.native_stack_budget = 256u << 10;
    ScriptEntry entry(agent);
    Value at = object();
    // None of the handlers has a trap, so a lookup on the outermost proxy has to pass through one
    // proxy after another.
    for (int i = 0; i < 100000; ++i) at = create_proxy(agent, at, object());
    size_t before = roots();
    JsResult<Value> r = Object::internal_get(agent, at, key("x"), at);
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r.error()), "Maximum call stack size exceeded");
    // The error comes out of many nested levels, and each one entered must have dropped its roots
    // on the way.
    EXPECT_EQ(roots(), before);
}

// --- [[DefineOwnProperty]] -------------------------------------------------------

struct ProxyDefineTest : ProxyTest {
    // Builds a partial descriptor: an attribute that is not given is marked as absent, which is
    // different from being false. The enumerable attribute is always left out.
    static PropertyDescriptor data(Value v, std::optional<bool> configurable = std::nullopt,
                                   std::optional<bool> writable = std::nullopt) {
        PropertyDescriptor d;
        d.value = v;
        d.has_enumerable = false;
        d.has_configurable = configurable.has_value();
        d.configurable = configurable.value_or(false);
        // writable is stored as a number, and a descriptor without it keeps the default, which
        // means it was not given.
        if (writable) d.writable = *writable ? 1 : 0;
        return d;
    }
    JsResult<bool> define_on(Value o, PropertyKey k, const PropertyDescriptor& d) {
        return Object::internal_define_own_property(agent, o, k, d);
    }
};

TEST_F(ProxyDefineTest, WithoutATrapTheTargetIsDefinedOn) {
    // There are two layers to pass: the outer handler has a null trap and the inner one has none,
    // and both must hand the definition on.
    Value target = object();
    Value inner = create_proxy(agent, target, object());
    Value handler = object();
    define(handler, "defineProperty", Value::null());
    Value outer = create_proxy(agent, inner, handler);
    ASSERT_TRUE(*define_on(outer, key("x"), data(Value::integer(1), true, true)));
    EXPECT_VALUE(*Object::internal_get(agent, target, key("x"), target), Value::integer(1));
    EXPECT_EQ(g_calls, 0);
}

TEST_F(ProxyDefineTest, TheTrapGetsTheDescriptorAsAnObjectAndAFalsyAnswerEndsIt) {
    Value target = object();
    Value p = create_proxy(agent, target, handler_with("defineProperty", Value::integer(0)));
    size_t before = roots();
    // Making a new property non-configurable would be refused if the trap answered true. The
    // answer 0 is falsy, so the result is plain false and that check is not reached.
    EXPECT_FALSE(*define_on(p, index(5), data(Value::integer(7), false)));
    EXPECT_EQ(roots(), before);
    ASSERT_EQ(g_calls, 1);
    ASSERT_EQ(g_arguments.size(), 3u);
    EXPECT_VALUE(g_arguments[0], target);
    EXPECT_EQ(text(g_arguments[1]), "5");
    Value d = g_arguments[2];
    EXPECT_VALUE(*Object::internal_get(agent, d, key("value"), d), Value::integer(7));
    EXPECT_VALUE(*Object::internal_get(agent, d, key("configurable"), d), Value::boolean(false));
    // Attributes the caller left out must be missing from the object given to the trap, not
    // present as false or undefined.
    EXPECT_FALSE(*has_property(agent, d, key("enumerable")));
    EXPECT_FALSE(*has_property(agent, d, key("writable")));
    // Nothing reached the target.
    EXPECT_FALSE(**Object::try_get_own_property(agent, target, index(5)));
}

TEST_F(ProxyDefineTest, ATrueAnswerIsCheckedAgainstTheTarget) {
    // existing is put on the target before the call, and asked is what gets defined through the
    // proxy. With existing empty the target has no x.
    struct Case {
        const char* what;
        bool extensible;
        std::optional<PropertyDescriptor> existing;
        PropertyDescriptor asked;
        const char* message;  // null: true
    };
    // The three possible states of x differ in one step each: fully open, then locked against
    // reconfiguring but still writable, then locked against both.
    const PropertyDescriptor configurable =
        PropertyDescriptor::data(Value::integer(1), true, true, true);
    const PropertyDescriptor fixed_writable =
        PropertyDescriptor::data(Value::integer(1), true, true, false);
    const PropertyDescriptor frozen =
        PropertyDescriptor::data(Value::integer(1), false, true, false);
    // An asked descriptor holding just a value sets no other attribute. So value 1 fits the frozen
    // property that already holds 1, while value 2 does not.
    for (const Case& c : {
             Case{"new on non-extensible", false, std::nullopt, data(Value::integer(1)),
                  "proxy can't define a new property 'x' on a non-extensible object"},
             Case{"new as non-configurable", true, std::nullopt, data(Value::integer(1), false),
                  "proxy can't define a non-existent 'x' property as non-configurable"},
             Case{"new", true, std::nullopt, data(Value::integer(1)), nullptr},
             Case{"incompatible", true, frozen, data(Value::integer(2)),
                  "proxy can't define an incompatible property descriptor ('x', proxy can't report "
                  "an existing "
                  "non-configurable property as configurable)"},
             Case{"configurable as non-configurable", true, configurable,
                  data(Value::integer(1), false),
                  "proxy can't define an incompatible property descriptor ('x', proxy can't define "
                  "an existing "
                  "configurable property as non-configurable)"},
             Case{"non-configurable writable as non-writable", true, fixed_writable,
                  data(Value::integer(1), std::nullopt, false),
                  "proxy can't define an incompatible property descriptor ('x', proxy can't define "
                  "an existing "
                  "non-configurable writable property as non-writable)"},
             Case{"same frozen value", true, frozen, data(Value::integer(1)), nullptr},
         }) {
        Value target = object();
        if (c.existing)
            define(target, key("x"), c.existing->value, c.existing->writable == 1, true,
                   c.existing->configurable);
        // Extensibility is a bit of the shape number, so setting that bit is enough to make this
        // target non-extensible.
        if (!c.extensible)
            OrdinaryObject::record(agent, target.heap_index()).shape |= kNonExtensibleBit;
        Value p = create_proxy(agent, target, handler_with("defineProperty", Value::boolean(true)));
        JsResult<bool> r = define_on(p, key("x"), c.asked);
        if (!c.message) {
            ASSERT_TRUE(r) << c.what;
            EXPECT_TRUE(*r) << c.what;
            // Rows that expect success stop here; below, r is read as an error, which it holds
            // only when the call failed.
            continue;
        }
        ASSERT_FALSE(r) << c.what;
        EXPECT_EQ(error_kind(agent, r.error().value), ExceptionType::TypeError);
        EXPECT_EQ(error_text(r.error()), c.message) << c.what;
    }
}

TEST_F(ProxyDefineTest, ARevokedProxyIsRefusedBeforeItsHandler) {
    Value p = create_proxy(agent, object(), handler_with("defineProperty", Value::boolean(true)));
    // Overwrites the record of a proxy that had a working trap. The trap would have answered true,
    // so the error and the count of 0 show that the revoked state is looked at first.
    agent.heap.exotics.proxies[HeapIndex<ProxyKind>{p.heap_index()}] =
        ProxyRecord{ProxyState::RevokedNotCallable};
    JsResult<bool> r = define_on(p, key("x"), data(Value::integer(1)));
    ASSERT_FALSE(r);
    EXPECT_EQ(error_text(r.error()), "Proxy target is missing");
    EXPECT_EQ(g_calls, 0);
}

TEST_F(ProxyDefineTest, AProxyReceiverIsReadAndDefinedThroughItsTraps) {
    // One builtin serves both traps and answers undefined to both. As a descriptor this means that
    // there is no such property, and as the answer to a definition it is falsy.
    Value handler = object();
    define(handler, "getOwnPropertyDescriptor", builtin(proxy_answering));
    define(handler, "defineProperty", builtin(proxy_answering));
    proxy_g_answer = Value::undefined();
    Value target = object();
    Value p = create_proxy(agent, target, handler);
    Value o = object();
    // o has no x, so the write moves on to the receiver p. It asks p for its own x, is told there
    // is none, then defines x on p, and the falsy answer makes the whole set false.
    EXPECT_FALSE(*Object::internal_set(agent, o, key("x"), Value::integer(1), p));
    EXPECT_EQ(g_calls, 2);
    ASSERT_EQ(g_arguments.size(), 3u);  // the defineProperty trap was the last
    EXPECT_VALUE(*Object::internal_get(agent, g_arguments[2], key("value"), g_arguments[2]),
                 Value::integer(1));
    EXPECT_FALSE(**Object::try_get_own_property(agent, target, key("x")));
}

// --- [[GetPrototypeOf]] and [[SetPrototypeOf]] ------------------------------------

struct ProxyPrototypeTest : ProxyTest {
    std::optional<Value> proto_of(Value o) { return prototype_of(agent, o); }
    bool set(Value o, std::optional<Value> p) { return set_prototype(agent, o, p); }
    void freeze(Value o) { object_testing::freeze(agent, o); }
    // Made without a target or handler, so an attempt to use it as a live proxy has nothing to go
    // on to.
    Value revoked() {
        return Value::heap(
            Tag::Proxy,
            agent.heap.exotics.proxies.push({ProxyState::RevokedNotCallable}).one_based);
    }
};

TEST_F(ProxyPrototypeTest, WithoutATrapTheTargetAnswersAndIsChanged) {
    Value p0 = object();
    Value target = object(p0);
    Value p = create_proxy(agent, target, object());
    EXPECT_TRUE(is(proto_of(p), p0));
    Value q = object();
    // Goes through the proxy but is read back from the target, which shows where the change was
    // made.
    EXPECT_TRUE(set(p, q));
    EXPECT_TRUE(is(proto_of(target), q));
}

TEST_F(ProxyPrototypeTest, GetPrototypeOfTrapAnswersAreChecked) {
    Value p0 = object();
    Value other = object();
    Value target = object(p0);
    // The frozen rows come last because the target is shared and can't be made extensible again.
    // Before that, any object or null is taken; after it, only the real prototype p0 is.
    struct Case {
        Value answer;
        bool frozen;
        const char* message;  // null: the answer is taken
    } cases[] = {
        {Value::integer(3), false, "Handler prototype must be an object or null"},
        {other, false, nullptr},
        {Value::null(), false, nullptr},
        {p0, true, nullptr},
        {other, true, "handlerProto and targetProto are not the same value"},
        {Value::null(), true, "handlerProto and targetProto are not the same value"},
    };
    for (const Case& c : cases) {
        // Runs again for later frozen rows, where the target is already non-extensible and the
        // call simply succeeds once more.
        if (c.frozen) freeze(target);
        Value p = create_proxy(agent, target, handler_with("getPrototypeOf", c.answer));
        size_t before = roots();
        JsResult<std::optional<Value>> r = internal_get_prototype_of(agent, p);
        // Comes before the branches, so the roots are compared for refused answers as well as for
        // accepted ones.
        EXPECT_EQ(roots(), before);
        ASSERT_EQ(g_arguments.size(), 1u);
        EXPECT_VALUE(g_arguments[0], target);
        if (c.message) {
            ASSERT_FALSE(r);
            EXPECT_EQ(message(r.error()), c.message);
            EXPECT_EQ(error_kind(agent, r.error().value), ExceptionType::TypeError);
            continue;
        }
        ASSERT_TRUE(r);
        // A null answer comes back as an empty optional, so it can't be compared by handle like
        // the objects.
        if (c.answer.is_null())
            EXPECT_FALSE(*r);
        else
            EXPECT_TRUE(is(*r, c.answer));
    }
}

TEST_F(ProxyPrototypeTest, SetPrototypeOfTrapAnswersAreChecked) {
    Value p0 = object();
    Value other = object();
    Value target = object(p0);
    // Frozen rows are last here as well, since freezing lasts for the rest of the table. expected
    // is not read in a row that has a message.
    struct Case {
        std::optional<Value> prototype;
        Value answer;
        bool frozen;
        bool expected;
        const char* message;
    } cases[] = {
        {other, Value::boolean(false), false, false, nullptr},
        {other, Value::integer(1), false, true, nullptr},
        {std::nullopt, Value::boolean(true), false, true, nullptr},
        {p0, Value::boolean(true), true, true, nullptr},
        {other, Value::boolean(true), true, false,
         "'setPrototypeOf' on proxy: trap returned truish for setting a new prototype on the "
         "non-extensible proxy "
         "target"},
    };
    for (const Case& c : cases) {
        if (c.frozen) freeze(target);
        Value p = create_proxy(agent, target, handler_with("setPrototypeOf", c.answer));
        size_t before = roots();
        JsResult<bool> r = internal_set_prototype_of(agent, p, c.prototype);
        EXPECT_EQ(roots(), before);
        ASSERT_EQ(g_arguments.size(), 2u);
        EXPECT_VALUE(g_arguments[0], target);
        // An empty optional must reach the trap as a null value, because script code has no other
        // way to see a missing prototype.
        EXPECT_VALUE(g_arguments[1], c.prototype ? *c.prototype : Value::null());
        if (c.message) {
            ASSERT_FALSE(r);
            EXPECT_EQ(message(r.error()), c.message);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(*r, c.expected);
    }
    // The trap changes nothing itself.
    EXPECT_TRUE(is(proto_of(target), p0));
}

TEST_F(ProxyPrototypeTest, AFalseAnswerDoesNotConsultTheTarget) {
    // The target is itself a revoked proxy: asking it would throw.
    Value p = create_proxy(agent, revoked(), handler_with("setPrototypeOf", Value::boolean(false)));
    // Success is the proof: with a true answer the target would have to be asked, and it is
    // revoked.
    JsResult<bool> r = internal_set_prototype_of(agent, p, object());
    ASSERT_TRUE(r);
    EXPECT_FALSE(*r);
    EXPECT_EQ(g_calls, 1);
}

TEST_F(ProxyPrototypeTest, ARevokedProxyIsRefusedBeforeAnyTrap) {
    Value p = revoked();
    JsResult<std::optional<Value>> got = internal_get_prototype_of(agent, p);
    ASSERT_FALSE(got);
    EXPECT_EQ(message(got.error()), "Proxy target is missing");
    JsResult<bool> put = internal_set_prototype_of(agent, p, std::nullopt);
    ASSERT_FALSE(put);
    EXPECT_EQ(message(put.error()), "Proxy target is missing");
    EXPECT_EQ(g_calls, 0);
}

TEST_F(ProxyPrototypeTest, ATrapBehindAGetterIsReadOnceThenCalled) {
    // The getter counts once and the proxy_answering it makes counts again when called. Reading
    // the trap property twice would bring the total to 3.
    JsResult<Value> (*trap_getter)(Agent&, Value, std::span<Value>, Value) =
        [](Agent& agent, Value, std::span<Value>, Value) -> JsResult<Value> {
        ++g_calls;
        BuiltinFunctionRecord r;
        r.behaviour = proxy_answering;
        r.realm = 1;
        return create_builtin_function(agent, r);
    };
    Value handler = object();
    define_accessor(handler, key("getPrototypeOf"), builtin(trap_getter), Value::undefined());
    Value answer = object();
    // Set by hand because the handler is not made by handler_with, and set before the call because
    // the trap reads it only when it runs.
    proxy_g_answer = answer;
    Value p = create_proxy(agent, object(), handler);
    EXPECT_TRUE(is(proto_of(p), answer));
    EXPECT_EQ(g_calls, 2);  // the getter, then the trap
}

TEST_F(ProxyPrototypeTest, ATrapPropertyThatIsNoFunctionIsRefused) {
    Value handler = object();
    // The number 4 is neither undefined nor null, so it does not count as a missing trap and the
    // target is not asked instead.
    define(handler, "setPrototypeOf", Value::integer(4));
    JsResult<bool> r =
        internal_set_prototype_of(agent, create_proxy(agent, object(), handler), std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.error()), "not a function");
}

TEST_F(ProxyPrototypeTest, ALongChainOfProxiesEndsInARangeError) {
    agent.native_stack_budget = 256u << 10;
    ScriptEntry entry(agent);
    Value at = object();
    for (int i = 0; i < 100000; ++i) at = create_proxy(agent, at, object());
    size_t before = roots();
    JsResult<std::optional<Value>> got = internal_get_prototype_of(agent, at);
    ASSERT_FALSE(got);
    EXPECT_EQ(message(got.error()), "Maximum call stack size exceeded");
    // Runs on the same chain after the first failure, so the agent must still be able to work and
    // to find the limit again.
    JsResult<bool> put = internal_set_prototype_of(agent, at, std::nullopt);
    ASSERT_FALSE(put);
    EXPECT_EQ(message(put.error()), "Maximum call stack size exceeded");
    EXPECT_EQ(roots(), before);
}

// --- [[Set]] and [[Delete]] ------------------------------------------------------

namespace set_delete {

using Texts = std::vector<std::string>;

struct ProxySetDeleteTest : ProxyTest {
    // Uses the object as its own receiver, as a plain assignment does. Tests that need another
    // receiver call internal_set directly.
    JsResult<bool> set_on(Value o, PropertyKey k, Value v) {
        return Object::internal_set(agent, o, k, v, o);
    }
    JsResult<bool> delete_on(Value o, PropertyKey k) {
        return Object::internal_delete(agent, o, k);
    }
    // A target that throws from [[GetOwnProperty]]: a revoked proxy.
    Value revoked() {
        // Made as a normal proxy first, after which only the state is changed; the rest of its
        // record stays as create_proxy left it.
        Value p = create_proxy(agent, object(), object());
        agent.heap.exotics.proxies[HeapIndex<ProxyKind>{p.heap_index()}].state =
            ProxyState::RevokedNotCallable;
        return p;
    }
    // The property must exist on o itself, because the descriptor is dereferenced straight away.
    Value value_of(Value o, PropertyKey k) { return own_property_descriptor(agent, o, k)->value; }
};

TEST_F(ProxySetDeleteTest, WithoutATrapTheTargetIsWrittenAndDeletedThroughNestedProxies) {
    Value target = object();
    Value inner = create_proxy(agent, target, object());
    // Together the two handlers cover the three ways of having no trap: undefined for set, null
    // for deleteProperty, and no property at all on the inner handler.
    Value handler = object();
    define(handler, "set", Value::undefined());
    define(handler, "deleteProperty", Value::null());
    Value p = create_proxy(agent, inner, handler);
    size_t before = roots();
    // With the target as receiver the value is defined on it directly at the end, and not through
    // the proxies once more.
    EXPECT_TRUE(*Object::internal_set(agent, p, key("x"), Value::integer(4), target));
    EXPECT_VALUE(value_of(target, key("x")), Value::integer(4));
    EXPECT_TRUE(*delete_on(p, key("x")));
    EXPECT_FALSE(own_property_descriptor(agent, target, key("x")));
    EXPECT_EQ(roots(), before);
}

TEST_F(ProxySetDeleteTest, TheTrapsGetTheirArgumentsWithIntegerKeysAsStrings) {
    Value target = object();
    Value set_trapped = create_proxy(agent, target, handler_with("set", Value::boolean(true)));
    // A receiver that is neither the proxy nor the target makes the fourth argument of the set
    // trap unmistakable.
    Value receiver = object();
    EXPECT_TRUE(*Object::internal_set(agent, set_trapped, index(3), Value::integer(8), receiver));
    ASSERT_EQ(g_arguments.size(), 4u);
    EXPECT_VALUE(g_arguments[0], target);
    EXPECT_EQ(text(g_arguments[1]), "3");
    EXPECT_VALUE(g_arguments[2], Value::integer(8));
    EXPECT_VALUE(g_arguments[3], receiver);
    Value delete_trapped =
        create_proxy(agent, target, handler_with("deleteProperty", Value::boolean(true)));
    EXPECT_TRUE(*delete_on(delete_trapped, index(3)));
    ASSERT_EQ(g_arguments.size(), 2u);
    EXPECT_EQ(text(g_arguments[1]), "3");
    // One call for each of the two traps; comparing the answers with the target calls neither
    // again.
    EXPECT_EQ(g_calls, 2);
}

TEST_F(ProxySetDeleteTest, AFalsyAnswerEndsItWithoutConsultingTheTarget) {
    // Tries one falsy value each of number, string, null and boolean. The target is a revoked
    // proxy, which throws when asked, so a plain false result shows that it was left alone.
    for (Value answer :
         {Value::integer(0), Value::empty_string(), Value::null(), Value::boolean(false)}) {
        Value s = create_proxy(agent, revoked(), handler_with("set", answer));
        JsResult<bool> set = set_on(s, key("x"), Value::integer(1));
        ASSERT_TRUE(set);
        EXPECT_FALSE(*set);
        Value d = create_proxy(agent, revoked(), handler_with("deleteProperty", answer));
        JsResult<bool> deleted = delete_on(d, key("x"));
        ASSERT_TRUE(deleted);
        EXPECT_FALSE(*deleted);
    }
}

TEST_F(ProxySetDeleteTest, ATrueSetIsCheckedAgainstAFixedTargetProperty) {
    const double nan = std::nan("");
    // A true answer is compared with the target only if the stored property is neither writable
    // nor configurable. The last two rows loosen one of these each, and then writing 2 over a
    // stored 1 is accepted.
    struct Case {
        const char* name;
        Value stored;
        bool writable;
        bool configurable;
        Value written;
        bool refused;
    } cases[] = {
        {"same value", Value::integer(1), false, false, Value::integer(1), false},
        {"other value", Value::integer(1), false, false, Value::integer(2), true},
        {"NaN is NaN", Number::from_f64(agent, nan), false, false, Number::from_f64(agent, nan),
         false},
        {"+0 is not -0", Value::integer(0), false, false, Number::from_f64(agent, -0.0), true},
        {"writable", Value::integer(1), true, false, Value::integer(2), false},
        {"configurable", Value::integer(1), false, true, Value::integer(2), false},
    };
    for (const Case& c : cases) {
        Value target = object();
        // The property is always enumerable, so only the writable and configurable columns differ
        // between rows.
        define(target, key("x"), c.stored, c.writable, true, c.configurable);
        Value p = create_proxy(agent, target, handler_with("set", Value::boolean(true)));
        JsResult<bool> r = set_on(p, key("x"), c.written);
        if (c.refused) {
            ASSERT_FALSE(r) << c.name;
            EXPECT_EQ(error_text(r.error()), "Invalid Proxy [[Set]] method") << c.name;
        } else {
            ASSERT_TRUE(r) << c.name;
            EXPECT_TRUE(*r) << c.name;
        }
    }
    // Accessors: non-configurable without a setter refuses.
    struct Accessor {
        // An undefined setter means the property can't be written, so a trap claiming success
        // contradicts it unless the property can still be reconfigured.
        Value setter;
        bool configurable;
        bool refused;
    } accessors[] = {{Value::undefined(), false, true},
                     {builtin(proxy_answering), false, false},
                     {Value::undefined(), true, false}};
    for (const Accessor& a : accessors) {
        Value target = object();
        PropertyDescriptor d;
        // The getter is the same in all three rows, so the outcome depends on the setter and on
        // configurable alone.
        d.get = builtin(proxy_this_getter);
        d.set = a.setter;
        d.configurable = a.configurable;
        ASSERT_TRUE(PropertyStorage::set(agent, target.heap_index(), target, key("x"), d));
        Value p = create_proxy(agent, target, handler_with("set", Value::boolean(true)));
        JsResult<bool> r = set_on(p, key("x"), Value::integer(1));
        // !r is true when the set threw, which is what refused stands for; a plain false result
        // would not count as a refusal here.
        EXPECT_EQ(!r, a.refused);
        if (!r) {
            EXPECT_EQ(error_text(r.error()), "Invalid Proxy [[Set]] method");
        }
    }
}

TEST_F(ProxySetDeleteTest, ATrueDeleteIsCheckedAgainstTheTarget) {
    Value target = object();
    define(target, key("fixed"), Value::integer(1), true, true, false);
    define(target, key("free"), Value::integer(1));
    Value p = create_proxy(agent, target, handler_with("deleteProperty", Value::boolean(true)));
    // The target has no such property, so the claim that it was deleted holds.
    EXPECT_TRUE(*delete_on(p, key("absent")));
    // free still exists on the target, but it is configurable and the target is extensible, so the
    // claim is let through.
    EXPECT_TRUE(*delete_on(p, key("free")));
    JsResult<bool> fixed = delete_on(p, key("fixed"));
    ASSERT_FALSE(fixed);
    EXPECT_EQ(error_text(fixed.error()),
              "property 'fixed' is non-configurable and can't be deleted");
    // The trap did nothing: the property is still there.
    EXPECT_TRUE(own_property_descriptor(agent, target, key("free")));

    // freeze only prevents extensions and leaves free configurable. So it is the lost
    // extensibility alone that turns the accepted answer for free into an error.
    freeze(agent, target);
    JsResult<bool> sealed = delete_on(p, key("free"));
    ASSERT_FALSE(sealed);
    EXPECT_EQ(error_text(sealed.error()),
              "proxy can't delete property 'free' on a non-extensible object");
    // A property that really is missing may be reported as deleted even on a non-extensible
    // target.
    EXPECT_TRUE(*delete_on(p, key("absent")));
}

TEST_F(ProxySetDeleteTest, TrapsFoundThroughGettersRunThroughTheFullLookup) {
    // A getter that yields undefined means there is no trap, but that is known only once it has
    // run, so it must be counted once and the set must then go on to the target.
    JsResult<Value> (*undefined_getter)(Agent&, Value, std::span<Value>, Value) =
        [](Agent&, Value, std::span<Value>, Value) -> JsResult<Value> {
        ++g_calls;
        return Value::undefined();
    };
    // This getter yields a function whose answer is 0, so the delete ends as refused. The function
    // itself does not count its calls.
    JsResult<Value> (*trap_getter)(Agent&, Value, std::span<Value>, Value) =
        [](Agent& agent, Value, std::span<Value>, Value) -> JsResult<Value> {
        ++g_calls;
        BuiltinFunctionRecord r;
        r.behaviour = [](Agent&, Value, std::span<Value>, Value) -> JsResult<Value> {
            return Value::integer(0);
        };
        r.realm = 1;
        return create_builtin_function(agent, r);
    };
    Value target = object();
    define(target, key("x"), Value::integer(1));
    Value handler = object();
    define_accessor(handler, key("set"), builtin(undefined_getter), Value::undefined());
    define_accessor(handler, key("deleteProperty"), builtin(trap_getter), Value::undefined());
    Value p = create_proxy(agent, target, handler);
    Value receiver = object();
    // The target has no y, so the write ends on the receiver, which is a separate object and gets
    // the value 6.
    EXPECT_TRUE(*Object::internal_set(agent, p, key("y"), Value::integer(6), receiver));
    EXPECT_VALUE(value_of(receiver, key("y")), Value::integer(6));
    EXPECT_EQ(g_calls, 1);
    EXPECT_FALSE(*delete_on(p, key("x")));
    // One read of set and one of deleteProperty make 2; a repeated lookup of either would add to
    // it.
    EXPECT_EQ(g_calls, 2);
    EXPECT_TRUE(own_property_descriptor(agent, target, key("x")));
}

TEST_F(ProxySetDeleteTest, NonFunctionTrapsAndRevokedProxiesAreRefused) {
    for (const char* trap : {"set", "deleteProperty"}) {
        // A number and a proxy over a plain object: the second is an object but can't be called,
        // and both give the same error.
        for (Value bad : {Value::integer(5), create_proxy(agent, object(), object())}) {
            Value handler = object();
            define(handler, trap, bad);
            Value p = create_proxy(agent, object(), handler);
            // The name is turned into a std::string because == on two char pointers would compare
            // addresses and not the text.
            JsResult<bool> r = std::string(trap) == "set" ? set_on(p, key("x"), Value::integer(1))
                                                          : delete_on(p, key("x"));
            ASSERT_FALSE(r);
            EXPECT_EQ(error_text(r.error()), "not a function");
        }
        // A revoked proxy is refused before its handler is read.
        Value handler = object();
        // If the handler were read, the 5 would lead to "not a function". The different message
        // shows that the revoked state is checked before it.
        define(handler, trap, Value::integer(5));
        Value p = create_proxy(agent, object(), handler);
        agent.heap.exotics.proxies[HeapIndex<ProxyKind>{p.heap_index()}].state =
            ProxyState::RevokedNotCallable;
        JsResult<bool> r = std::string(trap) == "set" ? set_on(p, key("x"), Value::integer(1))
                                                      : delete_on(p, key("x"));
        ASSERT_FALSE(r);
        EXPECT_EQ(error_text(r.error()), "Proxy target is missing");
    }
}

TEST_F(ProxySetDeleteTest, APromiseFinallyFunctionIsACallableTrap) {
    // A value thunk answers what it holds when called.
    Value thunk = create_promise_finally_function(
        agent, {kFinallyValueThunk, Value::boolean(true), Value::undefined()});
    Value handler = object();
    // The thunk is a kind of function of its own and not a plain builtin, so this shows that a
    // trap needs only to be callable. It holds true, which becomes the answer of the trap.
    define(handler, "set", thunk);
    Value target = object();
    Value p = create_proxy(agent, target, handler);
    JsResult<bool> r = set_on(p, key("x"), Value::integer(1));
    ASSERT_TRUE(r);
    EXPECT_TRUE(*r);
    // The trap answered in place of the target and wrote nothing, so a true result does not mean
    // that the property exists.
    EXPECT_FALSE(own_property_descriptor(agent, target, key("x")));
}

TEST_F(ProxySetDeleteTest, ALongChainOfProxiesEndsInARangeError) {
    agent.native_stack_budget = 256u << 10;
    ScriptEntry entry(agent);
    // As no handler has a trap, both the set and the delete have to travel inward, and each must
    // run out of stack by itself and report it as an error.
    Value at = object();
    for (int i = 0; i < 100000; ++i) at = create_proxy(agent, at, object());
    size_t before = roots();
    JsResult<bool> set = set_on(at, key("x"), Value::integer(1));
    ASSERT_FALSE(set);
    EXPECT_EQ(error_text(set.error()), "Maximum call stack size exceeded");
    JsResult<bool> deleted = delete_on(at, key("x"));
    ASSERT_FALSE(deleted);
    EXPECT_EQ(error_text(deleted.error()), "Maximum call stack size exceeded");
    // Compared once after both failures, so roots left behind by either of them would show.
    EXPECT_EQ(roots(), before);
}

}  // namespace set_delete

}  // namespace
}  // namespace korva::object_testing
