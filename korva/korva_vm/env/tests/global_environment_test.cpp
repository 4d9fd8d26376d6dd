// The global environment: lexical declarations with the redeclaration
// check, the global declaration operations, and DeleteBinding.
#include <gtest/gtest.h>

#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;

// `own` reads the global object directly, past the global environment, so a test sees what was
// really stored there. An empty optional means that the property does not exist.
struct GlobalDeclarations : EngineTest {
    uint32_t g() { return e.global_env; }
    std::optional<PropertyDescriptor> own(std::string_view k) {
        return *get_own_property(agent, e.global_object, key(agent, k));
    }
};

// Creating a name twice fails for mutable and immutable bindings alike. The refused attempt must
// change neither the value 1 nor the stamp.
TEST_F(GlobalDeclarations, RedeclaringALexicalNameThrowsAndKeepsTheBinding) {
    ASSERT_TRUE(GlobalEnvironment::create_immutable_binding(agent, g(), n("x")));
    uint32_t declarative = global_record(agent, g()).declarative;
    DeclarativeEnvironment::initialize_binding(agent, declarative, n("x"), Value::integer(1));
    // Gives the stamp some content, so that the checks below can tell an untouched stamp from an
    // emptied one.
    agent.heap.global_binding_stamp.storage_class = 3;
    for (bool immutable : {false, true}) {
        auto again = immutable
                         ? GlobalEnvironment::create_immutable_binding(agent, g(), n("x"))
                         : GlobalEnvironment::create_mutable_binding(agent, g(), n("x"), false);
        ASSERT_FALSE(again);
        EXPECT_EQ(e.kind(again.error()), ExceptionType::TypeError);
        EXPECT_EQ(e.message(again.error()), "Redeclaration of global binding 'x'.");
    }
    EXPECT_FALSE(agent.heap.global_binding_stamp.is_empty());
    EXPECT_TRUE(DeclarativeEnvironment::get_binding_value(agent, declarative, n("x"))
                    ->same_handle(Value::integer(1)));
    // A new lexical binding empties the stamp.
    ASSERT_TRUE(GlobalEnvironment::create_mutable_binding(agent, g(), n("y"), false));
    EXPECT_TRUE(agent.heap.global_binding_stamp.is_empty());
}

// A missing name can be declared while the object is extensible. A property that is not
// configurable qualifies only as a writable, enumerable data property: "fixed" does, "acc" is an
// accessor and "hidden" is not enumerable. A var asks less: that "acc" exists is enough.
TEST_F(GlobalDeclarations, CanDeclareGlobalFunctionByTheExistingProperty) {
    e.define(e.global_object, "fixed", Value::integer(1), true, true, false);
    // Setting `get` and `set`, even to undefined, makes this an accessor descriptor. It is stored
    // directly in the property storage.
    PropertyDescriptor accessor;
    accessor.get = Value::undefined();
    accessor.set = Value::undefined();
    accessor.configurable = false;
    (void)PropertyStorage::set(agent, e.global_object.heap_index(), e.global_object,
                               key(agent, "acc"), accessor);
    e.define(e.global_object, "hidden", Value::integer(1), true, false, false);
    EXPECT_TRUE(*GlobalEnvironment::can_declare_global_function(agent, g(), n("fixed")));
    EXPECT_FALSE(*GlobalEnvironment::can_declare_global_function(agent, g(), n("acc")));
    EXPECT_FALSE(*GlobalEnvironment::can_declare_global_function(agent, g(), n("hidden")));
    EXPECT_TRUE(*GlobalEnvironment::can_declare_global_function(agent, g(), n("fresh")));
    EXPECT_TRUE(*GlobalEnvironment::can_declare_global_var(agent, g(), n("acc")));
}

TEST_F(GlobalDeclarations, NonExtensibleGlobalObject) {
    // The top bit of the shape is what marks the object as not extensible here; the other bits
    // keep their value.
    OrdinaryObject::record(agent, e.global_object.heap_index()).shape |= 0x80000000u;
    EXPECT_FALSE(*GlobalEnvironment::can_declare_global_var(agent, g(), n("v")));
    EXPECT_FALSE(*GlobalEnvironment::can_declare_global_function(agent, g(), n("f")));
    // Creating the binding reports success although nothing was added. A caller has to ask
    // can_declare_global_var first to learn that the name cannot be declared.
    ASSERT_TRUE(GlobalEnvironment::create_global_var_binding(agent, g(), n("v"), false));
    EXPECT_FALSE(own("v").has_value());
}

// The last argument says whether the binding may be deleted and ends up as `configurable`: false
// for the var, true for the function.
TEST_F(GlobalDeclarations, VarAndFunctionBindingsBecomeGlobalObjectProperties) {
    ASSERT_TRUE(GlobalEnvironment::create_global_var_binding(agent, g(), n("v"), false));
    auto v = own("v");
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->value.is_undefined());
    EXPECT_FALSE(v->configurable);

    Value f = e.builtin([](Agent&, Value, std::span<Value>, Value) -> JsResult<Value> {
        return Value::undefined();
    });
    ASSERT_TRUE(GlobalEnvironment::create_global_function_binding(agent, g(), n("f"), f, true));
    EXPECT_TRUE(own("f")->value.same_handle(f));
    EXPECT_TRUE(own("f")->configurable);
}

// The call asks for a deletable binding, yet the existing property is not configurable, so its
// flags stay as they are and only the value goes from 1 to 2.
TEST_F(GlobalDeclarations, FunctionBindingOverANonConfigurablePropertyChangesOnlyItsValue) {
    e.define(e.global_object, "f", Value::integer(1), true, false, false);
    ASSERT_TRUE(GlobalEnvironment::create_global_function_binding(agent, g(), n("f"),
                                                                  Value::integer(2), true));
    auto f = own("f");
    EXPECT_TRUE(f->value.same_handle(Value::integer(2)));
    EXPECT_FALSE(f->enumerable);
    EXPECT_FALSE(f->configurable);
}

// A refused deletion is not an error: the operation succeeds and answers false, so each check
// unwraps the result with `*` to look at the answer.
TEST_F(GlobalDeclarations, DeleteBindingByWhereTheNameLives) {
    // var: not configurable.
    ASSERT_TRUE(GlobalEnvironment::create_global_var_binding(agent, g(), n("v"), false));
    EXPECT_FALSE(*GlobalEnvironment::delete_binding(agent, g(), n("v")));
    // A var of eval code is deletable.
    ASSERT_TRUE(GlobalEnvironment::create_global_var_binding(agent, g(), n("ev"), true));
    EXPECT_TRUE(*GlobalEnvironment::delete_binding(agent, g(), n("ev")));
    EXPECT_FALSE(own("ev").has_value());
    // Plain assignment: configurable.
    e.define(e.global_object, "plain", Value::integer(1));
    EXPECT_TRUE(*GlobalEnvironment::delete_binding(agent, g(), n("plain")));
    EXPECT_FALSE(own("plain").has_value());
    // Missing names delete as true; lexical bindings are not deletable.
    EXPECT_TRUE(*GlobalEnvironment::delete_binding(agent, g(), n("nothing")));
    // A lexical name is kept in the declarative half, not on the global object, and deleting it is
    // refused there.
    ASSERT_TRUE(GlobalEnvironment::create_mutable_binding(agent, g(), n("lex"), false));
    EXPECT_FALSE(*GlobalEnvironment::delete_binding(agent, g(), n("lex")));
}

// The name alone decides where an operation goes: "lex" is bound in the declarative record, "prop"
// is a property of the global object.
TEST_F(GlobalDeclarations, HasAndInitializeGoToTheHalfThatBindsTheName) {
    ASSERT_TRUE(GlobalEnvironment::create_mutable_binding(agent, g(), n("lex"), false));
    e.define(e.global_object, "prop", Value::integer(1));
    EXPECT_TRUE(*GlobalEnvironment::has_binding(agent, g(), n("lex")));
    EXPECT_TRUE(*GlobalEnvironment::has_binding(agent, g(), n("prop")));
    EXPECT_FALSE(*GlobalEnvironment::has_binding(agent, g(), n("none")));
    ASSERT_TRUE(Environment::initialize_binding(agent, EnvironmentIndex::global(g()), n("lex"),
                                                Value::integer(5)));
    ASSERT_TRUE(Environment::initialize_binding(agent, EnvironmentIndex::global(g()), n("prop"),
                                                Value::integer(6)));
    // Both values are read from the half itself, not through the global environment, so a value
    // written to the wrong half would show.
    EXPECT_TRUE(DeclarativeEnvironment::get_binding_value(
                    agent, global_record(agent, g()).declarative, n("lex"))
                    ->same_handle(Value::integer(5)));
    EXPECT_TRUE(own("prop")->value.same_handle(Value::integer(6)));
}

}  // namespace
