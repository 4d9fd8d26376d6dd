// Binding-site caches: computing the cacheable part of a resolved
// reference, the global binding stamp, cached global writes and reads, and
// the Executable accessors that go through a scoped root.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "korva/korva_vm/env/binding_site.h"
#include "korva/korva_vm/env/tests/engine_doubles.h"

namespace {

using namespace korva;
using namespace korva::testing_doubles;

struct BindingSites : EngineTest {
    BindingSitePart site_of(std::string_view identifier, bool global_caching = true) {
        Reference r = resolve_binding(agent, n(identifier), 0);
        return compute_binding_site(agent, r, global_caching);
    }
    // A function scope (function record over a declarative one) inside
    // `outer`, made the running scope.
    EnvironmentIndex enter_function(EnvironmentIndex outer) {
        FunctionEnvironmentRecord record;
        record.declarative = push_declarative_environment(agent, outer);
        EnvironmentIndex env =
            EnvironmentIndex::function(agent.heap.environments.function.push(record).one_based);
        e.context().lexical_environment = env;
        return env;
    }
};

TEST_F(BindingSites, DeclarativeBindingsByDepthAndPosition) {
    EnvironmentIndex outer = enter_function(EnvironmentIndex::global(e.global_env));
    uint32_t outer_declarative = function_record(agent, outer.index).declarative;
    DeclarativeEnvironment::create_mutable_binding(agent, outer_declarative, n("pad"), false);
    DeclarativeEnvironment::create_mutable_binding(agent, outer_declarative, n("x"), false);
    EnvironmentIndex middle = enter_function(outer);
    enter_function(middle);
    BindingSitePart p = site_of("x");
    EXPECT_EQ(p.depth_or_marker, 2);
    EXPECT_EQ(p.index, 1u);
    DeclarativeEnvironment::initialize_binding(agent, outer_declarative, n("x"), Value::integer(8));
    EXPECT_TRUE(get_binding_value_at_site(agent, p, n("x"))->same_handle(Value::integer(8)));
    EXPECT_FALSE(get_binding_value_at_site(agent, p, n("pad")).has_value());
}

// A depth site walks exactly its number of links, through block and
// function records alike, and answers the binding at its position only
// where that record holds one of its name; the walk gives up at a link
// that is neither kind (an object environment, a function record without
// its declarative part).
TEST_F(BindingSites, DepthSitesWalkTheirLinksThroughBlocksAndFunctions) {
    // Innermost first: block, function, block, function, and above them
    // a function record without its declarative part.
    const EnvironmentIndex bare = EnvironmentIndex::function(
        agent.heap.environments.function.push(FunctionEnvironmentRecord{}).one_based);
    const EnvironmentIndex f3 = enter_function(bare);
    const EnvironmentIndex b2 =
        EnvironmentIndex::declarative(push_declarative_environment(agent, f3));
    const EnvironmentIndex f1 = enter_function(b2);
    const EnvironmentIndex b0 =
        EnvironmentIndex::declarative(push_declarative_environment(agent, f1));
    const uint32_t records[] = {b0.index, function_record(agent, f1.index).declarative, b2.index,
                                function_record(agent, f3.index).declarative};
    // Each record binds "pad" and then "v<depth>" = depth; the block at
    // depth 2 leaves its binding uninitialized.
    for (uint32_t depth = 0; depth < 4; ++depth) {
        DeclarativeEnvironment::create_mutable_binding(agent, records[depth], n("pad"), false);
        const std::string name = "v" + std::to_string(depth);
        DeclarativeEnvironment::create_mutable_binding(agent, records[depth], n(name), false);
        if (depth != 2)
            DeclarativeEnvironment::initialize_binding(agent, records[depth], n(name),
                                                       Value::integer(depth));
    }
    e.context().lexical_environment = b0;
    struct Case {
        uint16_t depth;
        uint32_t index;
        const char* name;
        std::optional<int64_t> read;  // nullopt: a miss
    } cases[] = {
        {0, 1, "v0", 0},   {1, 1, "v1", 1},   {2, 1, "v2", std::nullopt},
        {3, 1, "v3", 3},   {0, 1, "v1", {}},  {1, 1, "v0", {}},
        {3, 0, "pad", {}}, {1, 2, "v1", {}},  {2, 7, "v2", {}},
        {4, 0, "pad", {}}, {5, 0, "pad", {}}, {kSiteMaxDepth, 1, "v0", {}},
    };
    for (const Case& c : cases) {
        const BindingSitePart p{c.index, c.depth, 0};
        const std::optional<Value> v = get_binding_value_at_site(agent, p, n(c.name));
        ASSERT_EQ(v.has_value(), c.read.has_value()) << c.depth << " " << c.name;
        if (c.read) {
            EXPECT_TRUE(v->same_handle(Value::integer(*c.read))) << c.depth;
        }
    }
    // A with object on the way ends the walk as well.
    const uint32_t with_env = push_object_environment(agent, e.object(), true, f1);
    const uint32_t in_with =
        push_declarative_environment(agent, EnvironmentIndex::object(with_env));
    DeclarativeEnvironment::create_mutable_binding(agent, in_with, n("w"), false);
    EXPECT_NE(binding_at_depth_site(agent, EnvironmentIndex::declarative(in_with),
                                    BindingSitePart{0, 0, 0}, n("w")),
              nullptr);
    EXPECT_EQ(binding_at_depth_site(agent, EnvironmentIndex::declarative(in_with),
                                    BindingSitePart{1, 2, 0}, n("v1")),
              nullptr);
    // The found binding is the record's own, which a write through the
    // site changes; an uninitialized one is found too (its reader decides).
    Binding* b = binding_at_depth_site(agent, b0, BindingSitePart{1, 3, 0}, n("v3"));
    ASSERT_NE(b, nullptr);
    b->value = Value::integer(30);
    EXPECT_TRUE(get_binding_value_at_site(agent, BindingSitePart{1, 3, 0}, n("v3"))
                    ->same_handle(Value::integer(30)));
    DeclarativeEnvironmentRecord* record = nullptr;
    b = binding_at_depth_site(agent, b0, BindingSitePart{1, 2, 0}, BindingKey::of(n("v2")),
                              &record);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(record, &declarative_record(agent, b2.index));
    EXPECT_FALSE(b->initialized());
}

TEST_F(BindingSites, WithScopesOnTheWayAreNotCacheable) {
    EnvironmentIndex outer = enter_function(EnvironmentIndex::global(e.global_env));
    DeclarativeEnvironment::create_mutable_binding(
        agent, function_record(agent, outer.index).declarative, n("x"), false);
    uint32_t with_env = push_object_environment(agent, e.object(), true, outer);
    e.context().lexical_environment = EnvironmentIndex::object(with_env);
    EXPECT_EQ(site_of("x").depth_or_marker, kSiteNotCacheable);
}

TEST_F(BindingSites, MarkersForOtherReferences) {
    Reference property = Reference::property(e.object(), key(agent, "p"), false);
    EXPECT_EQ(compute_binding_site(agent, property, true).depth_or_marker, kSiteNotVariable);
    EXPECT_EQ(compute_binding_site(agent, property, false).depth_or_marker, kSiteNotCacheable);
    e.define(e.global_object, "g", Value::integer(1));
    EXPECT_EQ(site_of("g", false).depth_or_marker, kSiteNotCacheable);
    EXPECT_EQ(site_of("nowhere").depth_or_marker, kSiteNotVariable);
}

TEST_F(BindingSites, GlobalLexicalBindingsAndCachedWrites) {
    ASSERT_TRUE(GlobalEnvironment::create_mutable_binding(agent, e.global_env, n("let_x"), false));
    ASSERT_TRUE(GlobalEnvironment::create_immutable_binding(agent, e.global_env, n("const_y")));
    uint32_t declarative = global_record(agent, e.global_env).declarative;
    DeclarativeEnvironment::initialize_binding(agent, declarative, n("const_y"), Value::integer(1));
    BindingSitePart let_site = site_of("let_x");
    EXPECT_EQ(let_site.depth_or_marker, kSiteGlobalLexical);
    EXPECT_EQ(let_site.index, 0u);
    // Uninitialized: no cached write.
    EXPECT_FALSE(try_put_cached_global_binding(agent, let_site, n("let_x"), Value::integer(2)));
    DeclarativeEnvironment::initialize_binding(agent, declarative, n("let_x"), Value::integer(1));
    EXPECT_TRUE(try_put_cached_global_binding(agent, let_site, n("let_x"), Value::integer(2)));
    EXPECT_TRUE(
        get_binding_value_at_site(agent, let_site, n("let_x"))->same_handle(Value::integer(2)));
    // A const is written only by the ordinary route, which throws.
    BindingSitePart const_site = site_of("const_y");
    EXPECT_FALSE(try_put_cached_global_binding(agent, const_site, n("const_y"), Value::integer(2)));
    // A site whose name no longer matches misses.
    EXPECT_FALSE(try_put_cached_global_binding(agent, const_site, n("let_x"), Value::integer(2)));
}

TEST_F(BindingSites, GlobalObjectPropertiesValidateByTheStamp) {
    e.define(e.global_object, "first", Value::integer(1));
    e.define(e.global_object, "x", Value::integer(2));
    BindingSitePart site = site_of("x");
    ASSERT_EQ(site.depth_or_marker, kSiteGlobalProperty);
    EXPECT_EQ(site.offset, 1);
    EXPECT_EQ(site_of("x").index, site.index);  // the same key keeps its stamp
    EXPECT_TRUE(try_put_cached_global_binding(agent, site, n("x"), Value::integer(5)));
    EXPECT_TRUE((*get_own_property(agent, e.global_object, key(agent, "x")))
                    ->value.same_handle(Value::integer(5)));
    // A global lexical declaration empties the stamp: the site no longer
    // validates, and computing it again issues a new stamp.
    ASSERT_TRUE(GlobalEnvironment::create_mutable_binding(agent, e.global_env, n("other"), false));
    EXPECT_FALSE(try_put_cached_global_binding(agent, site, n("x"), Value::integer(6)));
    EXPECT_FALSE(get_binding_value_at_site(agent, site, n("x")).has_value());
    BindingSitePart again = site_of("x");
    EXPECT_EQ(again.index, site.index + 1);
    // Writes that the element storage refuses stay refused.
    e.define(e.global_object, "ro", Value::integer(1), false, true, true);
    BindingSitePart ro = site_of("ro");
    ASSERT_EQ(ro.depth_or_marker, kSiteGlobalProperty);
    EXPECT_FALSE(try_put_cached_global_binding(agent, ro, n("ro"), Value::integer(2)));
}

TEST_F(BindingSites, FarGlobalPropertiesAreNotCached) {
    for (uint32_t i = 0; i <= kSiteMaxGlobalOffset; ++i)
        e.define(e.global_object, "p" + std::to_string(i), Value::integer(i));
    EXPECT_EQ(site_of("p8191").depth_or_marker, kSiteGlobalProperty);
    EXPECT_EQ(site_of("p8192").depth_or_marker, kSiteGlobalUncached);
}

TEST_F(BindingSites, StampCounterSaturates) {
    GlobalBindingStampKey k{1, 2, 3, 4, 5, 6, 7};
    uint32_t first = refresh_global_binding_stamp(agent, k);
    EXPECT_EQ(refresh_global_binding_stamp(agent, k), first);
    k.shape = 9;
    EXPECT_EQ(refresh_global_binding_stamp(agent, k), first + 1);
    agent.heap.global_binding_stamp.counter = UINT32_MAX - 1;
    k.shape = 10;
    // From 2^32 - 2 on no key is stored any more: a site can never match.
    EXPECT_EQ(refresh_global_binding_stamp(agent, k), UINT32_MAX);
    EXPECT_TRUE(agent.heap.global_binding_stamp.is_empty());
    k.shape = 11;
    EXPECT_EQ(refresh_global_binding_stamp(agent, k), UINT32_MAX);
    EXPECT_TRUE(agent.heap.global_binding_stamp.is_empty());
    EXPECT_EQ(refresh_global_binding_stamp(agent, k), UINT32_MAX);
    EXPECT_TRUE(agent.heap.global_binding_stamp.is_empty());
}

// A stamp of a column class names that class's column and rows of its
// capacity, and a stamp issued again for another class names the new one;
// the empty and boxed classes have none (their reads find the storage from
// the class).
TEST_F(BindingSites, StampsOfColumnClassesKeepTheirColumnAndRowShift) {
    GlobalBindingStampKey k{1, 2, 3, 4, 5, 6, 0};
    const GlobalBindingStamp& stamp = agent.heap.global_binding_stamp;
    for (uint8_t cls = 0; cls <= uint8_t(ElementArrayKey::E32); ++cls) {
        k.storage_class = cls;
        refresh_global_binding_stamp(agent, k);
        ASSERT_FALSE(stamp.is_empty()) << int(cls);
        const ElementArrayKey key{cls};
        if (cls < 2 || is_boxed_class(key)) {
            EXPECT_EQ(stamp.column, nullptr) << int(cls);
            continue;
        }
        EXPECT_EQ(stamp.column, &agent.heap.elements.values(key)) << int(cls);
        EXPECT_EQ(uint64_t(1) << stamp.column_shift, capacity(key)) << int(cls);
    }
}

TEST_F(BindingSites, ExecutableTablesThroughAScopedRoot) {
    FakeExecutable code;
    code.constants = {Value::integer(10), n("a constant string")};
    code.sites.resize(2);
    uint32_t handle = e.interpreter.add(code);
    RootScope scope(agent);
    uint32_t slot = Scoped<OneKind<kRootExecutable>>::scope_record(agent, kRootExecutable, handle)
                        .raw()
                        .heap_index();
    EXPECT_TRUE(fetch_constant(agent, slot, 0).same_handle(Value::integer(10)));
    EXPECT_TRUE(fetch_constant(agent, slot, 1).same_handle(n("a constant string")));
    store_binding_site(agent, slot, 1, BindingSitePart{4, 2, 0});
    store_binding_site(agent, slot, 5, BindingSitePart{9, 9, 9});  // past the table: nothing
    EXPECT_EQ(fake_executable(handle).sites[1].index, 4u);
    EXPECT_EQ(fake_executable(handle).sites[1].depth_or_marker, 2);
    EXPECT_DEATH(fetch_constant(agent, slot, 2), "index out of bounds");
    ScopedValue other = ScopedValue::scope(agent, n("not an executable"));
    EXPECT_DEATH(fetch_constant(agent, other.raw().heap_index(), 0),
                 "Attempted to convert mismatched Scoped");
    EXPECT_DEATH(fetch_constant(agent, 999, 0), "Attempted to access dropped Scoped");
}

}  // namespace
