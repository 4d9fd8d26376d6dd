/*
 * Builds small module graphs by hand and checks the namespace objects made from them: which names
 * they list, what reads answer and which definitions they accept. A module points to a module
 * environment, which points to the declarative environment holding the bindings. Reads go through
 * to those bindings, so a test can change a binding after the namespace exists and see the new
 * value. Exports and requests must be recorded before the namespace is made, because its list of
 * names is stored. A separate fixture checks the lookup of binding names by itself.
 */
#include "korva/korva_vm/object/module_namespace.h"

#include <vector>

#include "korva/korva_vm/env/environment.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/tests/object_fixture.h"

namespace korva::object_testing {
namespace {

struct ModuleNamespaceTest : ObjectFixture {
    // A linked module with its own environment; answers its 0-based index.
    uint32_t module() {
        // Built from the inside out, since each record stores the index of the one before it. The
        // environment indices are 1-based, but the module's own index is 0-based.
        uint32_t declarative = agent.heap.environments.declarative.push({}).one_based;
        ModuleEnvironmentRecord env;
        env.declarative = declarative;
        uint32_t environment = agent.heap.environments.module.push(std::move(env)).one_based;
        SourceTextModuleRecord m;
        m.environment = environment;
        agent.heap.modules.modules.push_back(std::move(m));
        return uint32_t(agent.heap.modules.modules.size() - 1);
    }
    // The reference points into a list that module() appends to, so look it up again after adding
    // a module and don't keep it.
    SourceTextModuleRecord& record(uint32_t m) { return agent.heap.modules.modules[m]; }
    void bind(uint32_t m, std::string_view name, Value value) {
        uint32_t d =
            agent.heap.environments.module[HeapIndex<ModuleEnvironmentKind>{record(m).environment}]
                .declarative;
        // Creates the binding on the first call and replaces its value on later ones, which lets a
        // test change an export while a namespace is in use.
        DeclarativeEnvironment::set_or_create_binding(
            agent, agent.heap.environments.declarative[HeapIndex<DeclarativeEnvironmentKind>{d}],
            Binding{BindingKey::of(str(name)), value});
    }
    void export_local(uint32_t m, std::string_view name, Value value) {
        bind(m, name, value);
        // The exported name and the name of the binding are the same in these tests.
        record(m).local_exports.push_back({str(name), str(name)});
    }
    // A request of `from` answered by module `to`.
    uint32_t request(uint32_t from, uint32_t to, std::string_view specifier) {
        uint32_t r = agent.heap.modules.requests.push({str(specifier), {}}).one_based;
        // Pairs the 1-based request with the 0-based module that answers it, so the request counts
        // as loaded and no loader is needed.
        record(from).loaded_modules.emplace_back(r, to);
        return r;
    }
    // Gives the names in the order in which they are stored, without sorting, so a test can check
    // that order.
    std::vector<std::string> names(Value ns) {
        std::vector<std::string> out;
        for (Value n :
             agent.heap.exotics.module_namespaces[HeapIndex<ModuleNamespaceKind>{ns.heap_index()}]
                 .export_names)
            out.push_back(text(n));
        return out;
    }
    JsResult<Value> read(Value ns, PropertyKey k) { return Object::internal_get(agent, ns, k, ns); }
    PropertyKey to_string_tag() { return PropertyKey{Value::heap(Tag::Symbol, 12)}; }
};

TEST_F(ModuleNamespaceTest, NamesAreListedInByteOrderAndAmbiguousStarsAreLeftOut) {
    uint32_t main = module();
    uint32_t left = module();
    uint32_t right = module();
    for (const char* n : {"a", "ab", "B"}) export_local(main, n, Value::integer(1));
    // Both starred modules export their own y, which makes the name ambiguous in main: it is
    // dropped from the list, and reading it gives undefined, not an error.
    export_local(left, "y", Value::integer(2));
    export_local(right, "y", Value::integer(3));
    // A star export doesn't pass on default, so this name must not reach main, while z from the
    // same module does.
    export_local(left, "default", Value::integer(4));
    export_local(left, "z", Value::integer(5));
    record(main).star_exports = {request(main, left, "./left"), request(main, right, "./right")};
    Value ns = module_get_namespace(agent, main);
    // Capitals have lower byte values than small letters, so "B" comes first, and "a" comes before
    // "ab" because it is a prefix of it.
    EXPECT_EQ(names(ns), (std::vector<std::string>{"B", "a", "ab", "z"}));
    // A second request must give the same object, not a new namespace with equal content.
    EXPECT_VALUE(module_get_namespace(agent, main), ns);
    EXPECT_VALUE(*read(ns, key("z")), Value::integer(5));
    EXPECT_TRUE(read(ns, key("y"))->is_undefined());
}

TEST_F(ModuleNamespaceTest, TheToStringTagIsTheOnlySymbolProperty) {
    Value ns = module_get_namespace(agent, module());
    EXPECT_VALUE(*read(ns, to_string_tag()), str("Module"));
    auto d = *Object::internal_get_own_property(agent, ns, to_string_tag());
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->writable == 1 || d->enumerable || d->configurable);
    EXPECT_FALSE(
        *Object::internal_has_property(agent, ns, PropertyKey{Value::heap(Tag::Symbol, 3)}));
    EXPECT_FALSE(*Object::internal_is_extensible(agent, ns));
    // The namespace isn't extensible to begin with, so preventing extensions has nothing to change
    // and succeeds.
    EXPECT_TRUE(*Object::internal_prevent_extensions(agent, ns));
    EXPECT_FALSE(Object::internal_prototype(agent, ns));
}

TEST_F(ModuleNamespaceTest, ReadsSeeTheBindingsCurrentValueOrItsTemporalDeadZone) {
    uint32_t m = module();
    // The empty value marks a binding that exists but isn't initialised yet: the name is listed,
    // but reading it throws.
    export_local(m, "later", Value::empty());
    export_local(m, "0", Value::integer(10));
    Value ns = module_get_namespace(agent, m);
    JsResult<Value> early = read(ns, key("later"));
    ASSERT_FALSE(early);
    EXPECT_EQ(message(early.error()), "attempted to access uninitialized binding later");
    TryGetResult t = Object::try_get(agent, ns, key("later"), ns);
    // The quick path can't answer with a value either; it reports the exception as a Break.
    EXPECT_EQ(t.kind, TryGetResult::Kind::Break);
    // Only the environment changes here. The same namespace object must show 1 and then 2, so it
    // can't hold a copy of the value.
    bind(m, "later", Value::integer(1));
    EXPECT_VALUE(*read(ns, key("later")), Value::integer(1));
    bind(m, "later", Value::integer(2));
    EXPECT_VALUE(*read(ns, key("later")), Value::integer(2));
    // The number 0 and the string "0" name one export.
    EXPECT_VALUE(*read(ns, PropertyKey{Value::integer(0)}), Value::integer(10));
    EXPECT_TRUE(*Object::internal_has_property(agent, ns, PropertyKey{Value::integer(0)}));
    auto d = *Object::internal_get_own_property(agent, ns, key("later"));
    // The export is described as writable even though assignment through the namespace is refused;
    // the flag reflects that the module itself may change the binding.
    EXPECT_TRUE(d->writable == 1 && d->enumerable && !d->configurable);
}

TEST_F(ModuleNamespaceTest, AnUnlinkedModuleAndANamespaceReexport) {
    uint32_t main = module();
    uint32_t other = module();
    export_local(other, "x", Value::integer(1));
    // An empty import name stands for the whole namespace of the requested module, so reading "m"
    // gives an object and not a binding's value.
    record(main).indirect_exports.push_back(
        {str("m"), Value::empty(), request(main, other, "./other")});
    record(main).indirect_exports.push_back({str("x"), str("x"), request(main, other, "./other")});
    Value ns = module_get_namespace(agent, main);
    Value inner = *read(ns, key("m"));
    EXPECT_VALUE(inner, module_get_namespace(agent, other));
    EXPECT_VALUE(*read(ns, key("m")), inner);
    // Environment indices start at 1, so 0 means none. The namespace was made while the module
    // still had one, so the failure comes up only on the read, and the two read paths word it
    // differently.
    record(other).environment = 0;
    JsResult<Value> unlinked = read(ns, key("x"));
    ASSERT_FALSE(unlinked);
    EXPECT_EQ(message(unlinked.error()), "Could not resolve module 'x'.");
    TryGetResult t = Object::try_get(agent, ns, key("x"), ns);
    ASSERT_EQ(t.kind, TryGetResult::Kind::Break);
    EXPECT_EQ(message(JsError{t.value}), "Attempted to access unlinked module's environment");
}

struct BindingNameLookup : ObjectFixture {};

TEST_F(BindingNameLookup, SmallMapsAreScannedAndLargeOnesFilteredAndHinted) {
    DeclarativeEnvironmentRecord record;
    auto name = [&](int i) { return Value::small_string("n" + std::to_string(i)); };
    for (int i = 0; i < 16; ++i)
        DeclarativeEnvironment::set_or_create_binding(agent, record,
                                                      Binding{BindingKey::of(name(i))});
    // Sixteen names are still few enough to be scanned without an index; the forty below get one.
    EXPECT_FALSE(record.index);
    EXPECT_EQ(find_key_index(record, BindingKey::of(name(7))), 7u);
    EXPECT_FALSE(find_key_index(record, BindingKey::of(name(99))));
    DeclarativeEnvironmentRecord large;
    for (int i = 0; i < 40; ++i)
        DeclarativeEnvironment::set_or_create_binding(agent, large,
                                                      Binding{BindingKey::of(name(i))});
    ASSERT_TRUE(large.index);
    EXPECT_EQ(find_key_index(large, BindingKey::of(name(33))), 33u);
    // The position of the last match is remembered as a hint for the next lookup.
    EXPECT_EQ(large.last_hit, 33u);
    EXPECT_FALSE(find_key_index(large, BindingKey::of(name(1000))));
}

TEST_F(ModuleNamespaceTest, DefinitionsOnlyConfirmWhatIsThere) {
    uint32_t m = module();
    export_local(m, "count", Value::integer(3));
    Value ns = module_get_namespace(agent, m);
    auto value_only = [](Value v) {
        PropertyDescriptor d;
        d.value = v;
        // Clearing both flags makes the two attributes count as absent, so the definition asks
        // about the value alone.
        d.has_enumerable = d.has_configurable = false;
        return d;
    };
    PropertyDescriptor writable;
    writable.writable = 1;
    writable.has_enumerable = writable.has_configurable = false;
    PropertyDescriptor configurable = value_only(Value::integer(3));
    // The value matches the export's current 3, so only the request to be configurable can cause
    // the refusal.
    configurable.has_configurable = configurable.configurable = true;
    struct Case {
        const char* what;
        PropertyKey key;
        PropertyDescriptor d;
        bool answer;
    };
    for (const Case& c :
         {Case{"tag as it is", to_string_tag(), value_only(Value::small_string("Module")), true},
          Case{"tag writable", to_string_tag(), writable, false},
          Case{"tag another value", to_string_tag(), value_only(Value::small_string("x")), false},
          Case{"another symbol", PropertyKey{Value::heap(Tag::Symbol, 1)},
               value_only(Value::null()), false},
          Case{"export, same value", key("count"), value_only(Value::integer(3)), true},
          Case{"export, other value", key("count"), value_only(Value::integer(4)), false},
          Case{"export, configurable", key("count"), configurable, false},
          Case{"not exported", key("other"), value_only(Value::integer(3)), false}}) {
        JsResult<bool> r = Object::internal_define_own_property(agent, ns, c.key, c.d);
        ASSERT_TRUE(r) << c.what;
        // A refused definition is a plain false, which is why the result itself must hold no error
        // in any row.
        EXPECT_EQ(*r, c.answer) << c.what;
    }
    // The refused attempt to define 4 must have left the binding alone.
    EXPECT_VALUE(*read(ns, key("count")), Value::integer(3));
    // Assignments are refused in both forms.
    EXPECT_FALSE(*Object::internal_set(agent, ns, key("count"), Value::integer(5), ns));
    TryResult<TrySetResult> t = Object::try_set(agent, ns, key("count"), Value::integer(5), ns);
    ASSERT_TRUE(t && *t);
    // The quick path names the reason for the refusal, where the full one only answers false.
    EXPECT_EQ((*t)->kind, TrySetResult::Kind::Unwritable);
}

}  // namespace
}  // namespace korva::object_testing
