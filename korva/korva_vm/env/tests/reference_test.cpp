// References: ResolveBinding, GetValue and PutValue on every kind, both
// routes, their error texts, and the this keyword.
#include <gtest/gtest.h>

#include "korva/korva_vm/env/reference.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"
#include "korva/korva_vm/value/symbol.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;

// A test gets a Reference, from a resolver or a factory function, and then reads or writes through
// it on one of two routes. The fast calls, get_value and put_value, return two layers: an empty
// outer layer means that the route gave no answer, while a filled one holds either the outcome or
// a JsError. The full calls return one layer, so a failed result there is the error itself. This
// is why the assertions differ in shape from route to route.
struct References : EngineTest {
    // A declarative scope inside the global one, made the running scope.
    uint32_t enter_block() {
        // The new scope takes the present lexical environment as its outer one, so this has to run
        // before the next line replaces it. Repeated calls therefore nest, and nothing here goes
        // back to the earlier scope.
        uint32_t block = push_declarative_environment(agent, e.context().lexical_environment);
        e.context().lexical_environment = EnvironmentIndex::declarative(block);
        return block;
    }
    JsError get_error(const Reference& r) {
        auto v = Reference::get_value(agent, r, 0);
        // Both layers are checked: the fast route must have answered, and the answer must be an
        // error. EXPECT is used because gtest's ASSERT macros return without a value and so cannot
        // stand in a function that returns one.
        EXPECT_TRUE(v && !v->has_value());
        return v->error();
    }
};

TEST_F(References, UnresolvableReadsAndWrites) {
    for (bool strict : {false, true}) {
        // Strictness is set before resolving because the kind of the reference already records it.
        // The read fails with the same text in both modes.
        e.set_strict(strict);
        Reference r = resolve_binding(agent, n("x"), 0);
        ASSERT_EQ(r.kind, strict ? ReferenceKind::UnresolvableStrict : ReferenceKind::Unresolvable);
        JsError read = get_error(r);
        EXPECT_EQ(e.kind(read), ExceptionType::ReferenceError);
        EXPECT_EQ(e.message(read), "x is not defined");
    }
    // The strict write goes first, while no `x` exists. The sloppy write further down creates it,
    // and from then on `x` would resolve.
    e.set_strict(true);
    auto strict_write =
        Reference::put_value(agent, resolve_binding(agent, n("x"), 0), Value::integer(1), 0);
    ASSERT_TRUE(strict_write && !strict_write->has_value());
    EXPECT_EQ(e.message(strict_write->error()), "Cannot assign to undeclared variable 'x'.");
    // The refused write must leave no property behind on the global object.
    EXPECT_FALSE(get_own_property(agent, e.global_object, key(agent, "x"))->has_value());
    // Sloppy code creates a property of the global object, on both routes.
    e.set_strict(false);
    ASSERT_TRUE(
        Reference::put_value(agent, resolve_binding(agent, n("x"), 0), Value::integer(1), 0));
    // The full route gets a fresh name, since `x` was created by the write just above and would no
    // longer be unresolvable.
    ASSERT_TRUE(
        Reference::put_value_full(agent, resolve_binding(agent, n("y"), 0), Value::integer(2)));
    EXPECT_TRUE((*get_own_property(agent, e.global_object, key(agent, "x")))
                    ->value.same_handle(Value::integer(1)));
    EXPECT_TRUE((*get_own_property(agent, e.global_object, key(agent, "y")))
                    ->value.same_handle(Value::integer(2)));
}

TEST_F(References, ResolutionWalksDeclarativeScopesToTheGlobalObject) {
    // `g` is a property of the global object and not a declarative binding, so finding it means
    // passing both blocks and then looking into the object.
    e.define(e.global_object, "g", Value::integer(3));
    uint32_t outer = enter_block();
    DeclarativeEnvironment::create_mutable_binding(agent, outer, n("a"), false);
    DeclarativeEnvironment::initialize_binding(agent, outer, n("a"), Value::integer(1));
    // The second block stays empty, so the lookup of `a` must step outwards once before it finds
    // anything.
    enter_block();
    Reference a = resolve_binding(agent, n("a"), 0);
    ASSERT_TRUE(a.is_variable());
    // A reference names the environment that holds the binding, not the one where the lookup
    // began.
    EXPECT_EQ(a.environment, EnvironmentIndex::declarative(outer));
    EXPECT_TRUE((*Reference::get_value(agent, a, 0))->same_handle(Value::integer(1)));
    Reference g = resolve_binding(agent, n("g"), 0);
    EXPECT_EQ(g.environment, EnvironmentIndex::global(e.global_env));
    EXPECT_TRUE((*Reference::get_value(agent, g, 0))->same_handle(Value::integer(3)));
    EXPECT_TRUE(Reference::get_this_value(agent, g).same_handle(e.global_object));
    // The full resolver has to arrive at the same environment as the fast one did for `a`.
    auto full = resolve_binding_in_running_context(agent, n("a"), std::nullopt);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->environment, EnvironmentIndex::declarative(outer));
}

TEST_F(References, UninitializedBindingsOnBothRoutes) {
    // The binding is created but never initialized. Resolving it still succeeds, and only the read
    // fails.
    ASSERT_TRUE(GlobalEnvironment::create_mutable_binding(agent, e.global_env, n("x"), false));
    Reference r = resolve_binding(agent, n("x"), 0);
    EXPECT_EQ(e.message(get_error(r)),
              "Could not get value of binding 'x': binding is uninitialized.");
    auto full = Reference::get_value_full(agent, r);
    ASSERT_FALSE(full);
    EXPECT_EQ(e.message(full.error()),
              "Could not get value of binding 'x': binding is uninitialized.");

    uint32_t module = push_module_environment(agent, EnvironmentIndex::global(e.global_env));
    ModuleEnvironment::create_binding(agent, module, n("m"), false);
    // This reference is built by hand, as the module environment is never made the running scope.
    // The read then reports the uninitialized binding in a different wording from the global one.
    Reference m = Reference::variable(EnvironmentIndex::module(module), n("m"), 0, true);
    JsError read = get_error(m);
    EXPECT_EQ(e.kind(read), ExceptionType::ReferenceError);
    EXPECT_EQ(e.message(read), "attempted to access uninitialized binding m");
}

TEST_F(References, ConstAssignmentThrowsThroughPutValue) {
    ASSERT_TRUE(GlobalEnvironment::create_immutable_binding(agent, e.global_env, n("x")));
    // The value goes straight into the declarative record of the global environment, so the writes
    // below meet an initialized const.
    DeclarativeEnvironment::initialize_binding(
        agent, global_record(agent, e.global_env).declarative, n("x"), Value::integer(1));
    // Sloppy mode does not soften the rule: assigning to a const gives the same TypeError in both
    // modes.
    for (bool strict : {false, true}) {
        e.set_strict(strict);
        auto w =
            Reference::put_value(agent, resolve_binding(agent, n("x"), 0), Value::integer(2), 0);
        ASSERT_TRUE(w && !w->has_value());
        EXPECT_EQ(e.kind(w->error()), ExceptionType::TypeError);
        EXPECT_EQ(e.message(w->error()), "invalid assignment to const 'x'");
    }
}

JsResult<Value> answer_seven(Agent&, Value, std::span<Value>, Value) {
    return Value::integer(7);
}

TEST_F(References, AGetterOnAWithObjectBreaksTheFastRoute) {
    Value target = e.object();
    e.define_getter(target, "x", e.builtin(answer_seven));
    // The object environment links to the current scope before it becomes the running one, which
    // keeps the outer scopes reachable.
    uint32_t with_env =
        push_object_environment(agent, target, true, e.context().lexical_environment);
    e.context().lexical_environment = EnvironmentIndex::object(with_env);
    Reference r = resolve_binding(agent, n("x"), 0);
    ASSERT_TRUE(r.is_variable());
    // The outer layer is empty here, which is no error: the fast route leaves a getter to the full
    // one, which calls it and gets 7.
    EXPECT_FALSE(Reference::get_value(agent, r, 0).has_value());
    auto full = Reference::get_value_full(agent, r);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->same_handle(Value::integer(7)));
    // A name found on the object of the environment has that object as its this value, where a
    // global name has the global object.
    EXPECT_TRUE(Reference::get_this_value(agent, r).same_handle(target));
}

// Handing back the this value lets a test see which receiver a getter was called with.
JsResult<Value> answer_this(Agent&, Value this_value, std::span<Value>, Value) {
    return this_value;
}

TEST_F(References, SuperReferencesReadWithTheirThisValue) {
    Value home_proto = e.object();
    e.define_getter(home_proto, "who", e.builtin(answer_this));
    Value receiver = e.object();
    // The getter is looked up on `home_proto` but must run with `receiver`. Had the base been
    // passed as this, the read would return `home_proto` and the comparison below would fail.
    Reference r = Reference::super_property(home_proto, key(agent, "who"), receiver, true);
    EXPECT_FALSE(Reference::get_value(agent, r, 0).has_value());
    auto full = Reference::get_value_full(agent, r);
    ASSERT_TRUE(full);
    EXPECT_TRUE(full->same_handle(receiver));
    EXPECT_TRUE(Reference::get_this_value(agent, r).same_handle(receiver));
    // This form takes a plain value as its key instead of a PropertyKey, and the read has to find
    // the same getter through it.
    Reference expression = Reference::super_expression(home_proto, n("who"), receiver, true);
    EXPECT_TRUE(Reference::get_value_full(agent, expression)->same_handle(receiver));
}

TEST_F(References, PropertyReadsOnUndefinedAndNull) {
    Value symbol = Symbol::create(agent, n("tag"));
    // The cases cover an integer, a string and a symbol key, since each is turned into text
    // differently: 3 becomes '3' and the symbol becomes 'Symbol(tag)'.
    struct Case {
        Value base;
        PropertyKey key;
        const char* message;
    } cases[] = {
        {Value::undefined(), PropertyKey{Value::integer(3)},
         "Cannot read property '3' of undefined."},
        {Value::null(), key(agent, "name"), "Cannot read property 'name' of null."},
        {Value::undefined(), PropertyKey{symbol},
         "Cannot read property 'Symbol(tag)' of undefined."},
    };
    for (const Case& c : cases) {
        // Building a reference on undefined or null does not fail; the read does, even though the
        // reference is not strict.
        JsError err = get_error(Reference::property(c.base, c.key, false));
        EXPECT_EQ(e.kind(err), ExceptionType::TypeError);
        EXPECT_EQ(e.message(err), c.message);
    }
}

TEST_F(References, PrimitiveBasesReadTheirOwnPropertiesAndPrototypes) {
    Value s = n("hello");
    EXPECT_TRUE(
        (*Reference::get_value(agent, Reference::property(s, key(agent, "length"), false), 0))
            ->same_handle(Value::integer(5)));
    // The two dereferences strip the two layers of the fast result. Index 1 of "hello" is "e", and
    // it must have the same handle as a small string made directly.
    Value second = **Reference::get_value(
        agent, Reference::property(s, PropertyKey{Value::integer(1)}, false), 0);
    EXPECT_TRUE(second.same_handle(Value::small_string("e")));
    RealmRecord& realm = agent.heap.realms[RealmIndex{e.realm}];
    // The number 1 has no property `half` of its own, so the 50 can only come from the realm's
    // number prototype.
    e.define(realm.number_prototype, "half", Value::integer(50));
    EXPECT_TRUE((*Reference::get_value(
                     agent, Reference::property(Value::integer(1), key(agent, "half"), false), 0))
                    ->same_handle(Value::integer(50)));
    // An expression key is converted first.
    Value obj = e.object();
    e.define(obj, "k", Value::integer(4));
    EXPECT_TRUE(
        (*Reference::get_value(agent, Reference::property_expression(obj, n("k"), false), 0))
            ->same_handle(Value::integer(4)));
}

TEST_F(References, StrictPropertyWriteThatFailsThrows) {
    Value obj = e.object();
    // The first flag, false, makes the property read-only.
    e.define(obj, "ro", Value::integer(1), false, true, true);
    // Only the outer layer is asserted: the fast route finishes the sloppy write and does not hand
    // it on to the full one.
    ASSERT_TRUE(Reference::put_value(agent, Reference::property(obj, key(agent, "ro"), false),
                                     Value::integer(2), 0));
    auto strict = Reference::put_value(agent, Reference::property(obj, key(agent, "ro"), true),
                                       Value::integer(2), 0);
    ASSERT_TRUE(strict && !strict->has_value());
    EXPECT_EQ(e.message(strict->error()), "Could not set property 'ro' of [object Object].");
    // A write to undefined fails with the text of the object conversion, unlike the reads, whose
    // message names the property.
    auto on_undefined =
        Reference::put_value(agent, Reference::property(Value::undefined(), key(agent, "p"), true),
                             Value::integer(2), 0);
    ASSERT_TRUE(on_undefined && !on_undefined->has_value());
    EXPECT_EQ(e.message(on_undefined->error()), "Argument cannot be converted into an object");
    // Called directly, set_property gives a shorter text without the object; the longer one
    // belongs to put_value.
    auto set = set_property(agent, obj, key(agent, "ro"), Value::integer(3), true);
    ASSERT_FALSE(set);
    EXPECT_EQ(e.message(set.error()), "Could not set property 'ro'.");
}

// Private names in this test: small strings that begin with '#'.
struct PrivateNames {
    static bool is_private(PropertyKey k) {
        // The text of a small string begins at byte 1, so that is where the '#' is looked for.
        return k.value.is_small_string() && k.value.byte(1) == '#';
    }
    // The object is ignored, so each base seems to own all four names. A case that fails for
    // `#field` must therefore be refused because of its base.
    static std::optional<PrivateElement> find(Agent&, Value, PropertyKey k) {
        if (k.value.same_handle(Value::small_string("#field")))
            return PrivateElement{PrivateElement::Kind::Field, Value::integer(1)};
        if (k.value.same_handle(Value::small_string("#method")))
            return PrivateElement{PrivateElement::Kind::Method, Value::integer(2)};
        // An accessor carries its getter and then its setter, with an empty value for the missing
        // half. The integer 3 is a mere placeholder that cannot be called, so no test may run it.
        if (k.value.same_handle(Value::small_string("#getter")))
            return PrivateElement{PrivateElement::Kind::Accessor, Value::undefined(),
                                  Value::integer(3), Value::empty()};
        if (k.value.same_handle(Value::small_string("#setter")))
            return PrivateElement{PrivateElement::Kind::Accessor, Value::undefined(),
                                  Value::empty(), Value::integer(3)};
        return std::nullopt;
    }
};

TEST_F(References, PrivateElementRules) {
    // The hooks are replaced in a local copy, and the agent keeps a pointer to it, so the copy has
    // to outlive the calls made below.
    ObjectOperations ops = object_model();
    ops.is_private_name = PrivateNames::is_private;
    ops.private_element_find = PrivateNames::find;
    agent.object_operations = &ops;
    Value obj = e.object();
    auto pk = [](const char* s) { return PropertyKey{Value::small_string(s)}; };
    EXPECT_TRUE((*Reference::get_value(agent, Reference::property(obj, pk("#field"), true), 0))
                    ->same_handle(Value::integer(1)));
    // As with an ordinary getter, the fast route gives no answer instead of an error.
    EXPECT_FALSE(
        Reference::get_value(agent, Reference::property(obj, pk("#getter"), true), 0).has_value());
    struct Case {
        Value base;
        const char* key;
        bool write;
        ExceptionType kind;
        const char* message;
    } cases[] = {
        {obj, "#other", false, ExceptionType::TypeError,
         "can't access private field or method: object is not the right class"},
        {Value::integer(1), "#field", false, ExceptionType::TypeError,
         "can't access private field or method: object is not the right class"},
        {obj, "#setter", false, ExceptionType::TypeError,
         "can't access private field or method: field was defined without a getter"},
        {obj, "#method", true, ExceptionType::TypeError, "cannot assign to private method"},
        {obj, "#getter", true, ExceptionType::TypeError, "setting getter-only private field"},
        {Value::heap(Tag::Proxy, 1), "#field", false, ExceptionType::Error,
         "can't access private field or method: proxy private fields are not supported yet"},
    };
    // The proxy case uses a handle with index 1 for which this test creates no proxy, so the error
    // must follow from the tag alone.
    for (const Case& c : cases) {
        Reference r = Reference::property(c.base, pk(c.key), true);
        // The lambda is called on the spot, so that the write and the read both yield a JsError
        // for the shared checks. The key is printed on failure to tell which case broke.
        JsError err = c.write ? [&] {
            auto w = Reference::put_value(agent, r, Value::integer(9), 0);
            EXPECT_TRUE(w && !w->has_value()) << c.key;
            return w->error();
        }()
                              : get_error(r);
        EXPECT_EQ(e.kind(err), c.kind) << c.key;
        EXPECT_EQ(e.message(err), c.message) << c.key;
    }
}

TEST_F(References, ThisBeforeSuperIsUninitialized) {
    // The record is filled in by hand to get the state of a function whose this is not bound yet.
    // It needs a declarative record of its own, linked here to the global environment.
    FunctionEnvironmentRecord record;
    record.this_binding_status = ThisBindingStatus::Uninitialized;
    record.declarative =
        push_declarative_environment(agent, EnvironmentIndex::global(e.global_env));
    // Environment handles count from one, so the one-based form of the new index is what goes into
    // the EnvironmentIndex.
    uint32_t env = agent.heap.environments.function.push(record).one_based;
    e.context().lexical_environment = EnvironmentIndex::function(env);
    Value result = Value::empty();
    auto r = resolve_this_binding(agent, result);
    ASSERT_FALSE(r);
    EXPECT_EQ(e.kind(r.error()), ExceptionType::ReferenceError);
    EXPECT_EQ(e.message(r.error()), "Uninitialized this binding");
    // Binding this changes the status on the same record, and the lookup that just failed now
    // succeeds and writes 5 into `result`.
    ASSERT_TRUE(bind_this_value(agent, env, Value::integer(5)));
    ASSERT_TRUE(resolve_this_binding(agent, result));
    EXPECT_TRUE(result.same_handle(Value::integer(5)));
}

TEST_F(References, TheThisOverrideIsFilledOnFirstUse) {
    // The override pairs an environment with a value, and the empty value marks that this has not
    // been looked up yet. The first lookup must both return the global object and store it here.
    e.context().this_override = ThisOverride{e.context().lexical_environment, Value::empty()};
    Value result = Value::empty();
    ASSERT_TRUE(resolve_this_binding(agent, result));
    EXPECT_TRUE(result.same_handle(e.global_object));
    EXPECT_TRUE(e.context().this_override->value.same_handle(e.global_object));
}

}  // namespace
