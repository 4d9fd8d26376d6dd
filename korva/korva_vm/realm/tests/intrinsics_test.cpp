// Realm creation, the realm-root list, the builtin-function and object
// builders, and the intrinsics built so far.
#include "korva/korva_vm/realm/intrinsics.h"

#include <gtest/gtest.h>

#include "korva/korva_vm/realm/tests/realm_fixture.h"

#include <string>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/env/global_environment.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/exotic_objects.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/object_model.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {
namespace {

// Handles count from 1 and root slots from 0, so the two must not be mixed up: the fixture's realm
// is handle 1 in slot 0, and the next one is handle 2 in slot 1.
TEST_F(RealmFixture, FirstRealmIsHandleOneAtRootZeroAndFreedRootsAreReused) {
    EXPECT_EQ(realm, 1u);
    EXPECT_EQ(realm_by_root(agent, 0), 1u);
    const uint32_t second = create_realm(agent);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(realm_by_root(agent, 1), 2u);
    unroot_realm(agent, 0);
    // Reading an emptied slot aborts instead of answering handle 0. The death check runs its
    // statement in a child process, so the agent here lives on.
    EXPECT_DEATH(realm_by_root(agent, 0), "Couldn't find Realm by RealmRoot");
    // The emptied slot 0 is handed out again before the list grows to slot 2. Realm 2 now holds
    // two slots, 0 and 1, since nothing released its first one.
    EXPECT_EQ(root_realm(agent, second), 0u);
    EXPECT_EQ(realm_by_root(agent, 0), 2u);
}

// A global site's stamp names the realm it was issued for; the sites skip
// comparing it with the running realm only while the Agent has made one
// realm, in which every context runs. Another realm, made or already
// there, ends that for good.
TEST(RealmCreation, GlobalSitesSkipTheRealmComparisonOnlyWithOneRealm) {
    // The expected number is global_binding_any_realm after the realms are made: 1 while the
    // comparison may be skipped, 2 once it may not. It stays 2 for a third realm and does not
    // count on.
    struct Case {
        const char* name;
        bool record_first;  // a realm record there before the first is made
        uint32_t made;
        uint8_t expected;
    } cases[] = {
        {"one realm made", false, 1, 1},
        {"two realms made", false, 2, 2},
        {"three realms made", false, 3, 2},
        {"one made after a realm record", true, 1, 2},
    };
    for (const Case& c : cases) {
        Agent agent;
        install_object_model(agent);
        // With an object model but no realm yet, the flag must not already allow the skip.
        EXPECT_NE(agent.global_binding_any_realm, 1) << c.name;
        // A bare record goes into the heap without create_realm. The realm made next is the first
        // one created but not the sole one there, so counting create_realm calls alone would
        // wrongly give 1.
        if (c.record_first) agent.heap.realms.push(RealmRecord{});
        for (uint32_t i = 0; i < c.made; ++i) create_realm(agent);
        EXPECT_EQ(agent.global_binding_any_realm, c.expected) << c.name;
    }
}

// The agent has no realm record here, and root_realm still takes handle 1 each time. That lets the
// test fill the list cheaply, and shows that one handle rooted again gets a new slot, in rising
// order from 0.
TEST(RealmRoots, TheTwoHundredFiftySeventhRootAborts) {
    Agent agent;
    for (uint32_t i = 0; i < kMaxRealms; ++i) EXPECT_EQ(root_realm(agent, 1), i);
    EXPECT_DEATH(root_realm(agent, 1), "Only up to 256 simultaneous Realms are supported");
}

TEST_F(RealmFixture, BuiltinFunctionNamesLengthsAndBackingObjects) {
    struct Case {
        std::string_view name, prefix, expected;
        uint32_t length;
    };
    // A prefix is joined to the name with one space ("get" and "size" give "get size"), while an
    // empty prefix adds nothing. The length of 300 is there to go past one byte.
    for (const Case& c : {Case{"atob", "", "atob", 1}, Case{"size", "get", "get size", 0},
                          Case{"encodeURIComponent", "", "encodeURIComponent", 300}}) {
        const Value f = create_builtin_function(
            agent, unsupported_builtin, {.name = c.name, .length = c.length, .prefix = c.prefix});
        const BuiltinFunctionRecord& r =
            agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{f.heap_index()}];
        // The options name no realm, and the function ends up in the fixture's, the one whose
        // context runs.
        EXPECT_EQ(r.realm, realm);
        // Backing object 0 means that none was made. The name and length read below must therefore
        // be answered without property storage.
        EXPECT_EQ(r.backing_object, 0u);
        EXPECT_EQ(text(get(f, key("name"))), c.expected);
        // The low byte of the length is what reads back: 300 & 0xFF is 44, while 0 and 1 are
        // unchanged.
        EXPECT_TRUE(get(f, key("length")).same_handle(Value::integer(c.length & 0xFF)));
    }
    // A prototype other than the realm's function prototype gives a backing
    // object with "length" then "name", both read-only and hidden.
    const Value f = create_builtin_function(agent, unsupported_builtin,
                                            {.prototype = record().object_prototype,
                                             .name = "f",
                                             .length = 2,
                                             .realm = 0,
                                             .prefix = {}});
    EXPECT_NE(
        agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{f.heap_index()}].backing_object,
        0u);
    EXPECT_EQ(keys_of(f), (std::vector<std::string>{"length", "name"}));
    for (std::string_view k : {"length", "name"}) {
        const PropertyDescriptor d = own(f, key(k));
        EXPECT_EQ(d.writable, 0);
        EXPECT_FALSE(d.enumerable);
        EXPECT_TRUE(d.configurable);
    }
    EXPECT_TRUE(Object::internal_prototype(agent, f)->same_handle(record().object_prototype));
}

// The shared unsupported_builtin behaviour serves many functions, so its message has to come from
// the function being called: the name "later" gives "later is not supported". thrown_by also
// checks that the error is a TypeError.
TEST_F(RealmFixture, UnwrittenBuiltinsThrowATypeErrorNamingThemselves) {
    const Value f = create_builtin_function(
        agent, unsupported_builtin, {.name = "later", .length = 0, .realm = 0, .prefix = {}});
    EXPECT_EQ(thrown_by(f, Value::undefined()), "later is not supported");
}

TEST_F(RealmFixture, ObjectPrototypeKeysAndPrototype) {
    const Value proto = record().object_prototype;
    // This object ends the prototype chain, so there is no prototype value to read, not even one
    // to compare.
    EXPECT_FALSE(Object::internal_prototype(agent, proto).has_value());
    // The comparison is between vectors, so the order of the keys counts as well as their
    // presence.
    EXPECT_EQ(keys_of(proto), (std::vector<std::string>{"constructor", "hasOwnProperty",
                                                        "isPrototypeOf", "propertyIsEnumerable",
                                                        "toLocaleString", "toString", "valueOf"}));
    EXPECT_TRUE(get(proto, key("constructor"))
                    .same_handle(record().constructors[uint8_t(ProtoIntrinsic::Object)]));
    // One method checks the attributes usual for built-in methods: writable, hidden from
    // enumeration and configurable.
    const PropertyDescriptor d = own(proto, key("hasOwnProperty"));
    EXPECT_EQ(d.writable, 1);
    EXPECT_FALSE(d.enumerable);
    EXPECT_TRUE(d.configurable);
    // The result has two layers. The outer one says that the lookup did not throw, the inner one
    // whether the property exists; "__proto__" must be found absent without an error.
    auto proto_key = Object::internal_get_own_property(agent, proto, key("__proto__"));
    ASSERT_TRUE(proto_key.has_value());
    EXPECT_FALSE(proto_key->has_value());
}

TEST_F(RealmFixture, GlobalFunctionRecords) {
    // The position in this table is the index into global_functions. The loop is bounded by
    // kGlobalFunctionCount and not by the array, so a new global function needs its name added
    // here at the same index.
    const char* names[] = {
        "eval",      "isFinite",           "isNaN",     "parseFloat",         "parseInt",
        "decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent", "escape",
        "unescape"};
    for (uint32_t i = 0; i < kGlobalFunctionCount; ++i) {
        const Value f = record().global_functions[i];
        EXPECT_EQ(text(get(f, key("name"))), names[i]);
        // Index 4 is parseInt, which takes a string and a radix and so has length 2; the other
        // entries have length 1.
        EXPECT_TRUE(get(f, key("length")).same_handle(Value::integer(i == 4 ? 2 : 1))) << names[i];
        // None of these may be used with new.
        EXPECT_FALSE(agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{f.heap_index()}]
                         .constructor);
    }
}

// The "@n" entries are symbol keys by heap index, listed after the string keys. Key 11 holds the
// method named "[Symbol.toPrimitive]" and key 12 a text tag, such as "BigInt" on the BigInt
// prototype.
TEST_F(RealmFixture, PrimitivePrototypeTables) {
    struct Case {
        Value object;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {record().boolean_prototype, {"constructor", "toString", "valueOf"}},
        {record().symbol_prototype,
         {"constructor", "description", "toString", "valueOf", "@11", "@12"}},
        {record().number_prototype,
         {"constructor", "toExponential", "toFixed", "toLocaleString", "toPrecision", "toString",
          "valueOf"}},
        {record().bigint_prototype,
         {"constructor", "toLocaleString", "toString", "valueOf", "@12"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keys_of(c.object), c.keys);
        EXPECT_TRUE(
            Object::internal_prototype(agent, c.object)->same_handle(record().object_prototype));
    }
    // The Boolean and Number prototypes are wrappers of false and 0.
    for (auto [object, primitive] : {std::pair{record().boolean_prototype, Value::boolean(false)},
                                     std::pair{record().number_prototype, Value::integer(0)}}) {
        // This must be an ASSERT: the heap index is used next to read the table of primitive
        // objects, and under another tag it would point into a different table.
        ASSERT_EQ(object.tag(), Tag::PrimitiveObject);
        EXPECT_TRUE(agent.heap.exotics
                        .primitive_objects[HeapIndex<PrimitiveObjectKind>{object.heap_index()}]
                        .primitive.same_handle(primitive));
    }
    const Value symbol_proto = record().symbol_prototype;
    const PropertyKey to_primitive{Value::heap(Tag::Symbol, 11)};
    const PropertyDescriptor tp = own(symbol_proto, to_primitive);
    // Unlike ordinary methods this one is read-only, yet it can still be redefined because it is
    // configurable.
    EXPECT_EQ(tp.writable, 0);
    EXPECT_TRUE(tp.configurable);
    EXPECT_EQ(text(get(tp.value, key("name"))), "[Symbol.toPrimitive]");
    EXPECT_TRUE(get(tp.value, key("length")).same_handle(Value::integer(1)));
    // The method must be a function object of its own and not an alias of valueOf.
    EXPECT_FALSE(tp.value.same_handle(get(symbol_proto, key("valueOf"))));
    const PropertyDescriptor description = own(symbol_proto, key("description"));
    // A getter must be there before its name is read. That name carries the "get" prefix, as for
    // any accessor function built with one.
    ASSERT_FALSE(description.get.is_empty());
    EXPECT_EQ(text(get(description.get, key("name"))), "get description");
    // A missing setter may show up as an empty value or as undefined, and either is accepted.
    EXPECT_TRUE(description.set.is_empty() || description.set.same_handle(Value::undefined()));
    EXPECT_FALSE(description.enumerable);
    EXPECT_TRUE(description.configurable);
    EXPECT_EQ(text(get(record().bigint_prototype, PropertyKey{Value::heap(Tag::Symbol, 12)})),
              "BigInt");
}

TEST_F(RealmFixture, ObjectBuilderStopsOnBrokenTables) {
    const Value proto = record().object_prototype;
    // With capacity 1 the second with_data call has to abort by itself, since build() is never
    // called here.
    EXPECT_DEATH(OrdinaryObjectBuilder(agent, realm, proto, 1)
                     .with_data(key("a"), Value::integer(1), IntrinsicAttributes::Plain)
                     .with_data(key("b"), Value::integer(2), IntrinsicAttributes::Plain),
                 "with_property_capacity value exceeded");
    // The capacity matches the two calls, so the repeated key is the one thing that can stop this
    // table. The message names that key.
    EXPECT_DEATH(OrdinaryObjectBuilder(agent, realm, proto, 2)
                     .with_data(key("a"), Value::integer(1), IntrinsicAttributes::Plain)
                     .with_data(key("a"), Value::integer(2), IntrinsicAttributes::Plain)
                     .build(),
                 "Duplicate key found: a");
    // Too few properties are an error too: build() wants the declared capacity filled exactly, and
    // here one of two is given.
    EXPECT_DEATH(OrdinaryObjectBuilder(agent, realm, proto, 2)
                     .with_data(key("a"), Value::integer(1), IntrinsicAttributes::Plain)
                     .build(),
                 "intrinsic property count");
}

TEST_F(RealmFixture, TwoRealmsHaveTheirOwnIntrinsics) {
    const uint32_t second = create_realm(agent);
    const RealmRecord& b = agent.heap.realms[RealmIndex{second}];
    EXPECT_FALSE(b.object_prototype.same_handle(record().object_prototype));
    // The running context still belongs to the first realm, so a function that took its realm from
    // the context instead of from the realm being built would fail the next check.
    const Value f = get(b.object_prototype, key("toString"));
    EXPECT_EQ(agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{f.heap_index()}].realm,
              second);
    // The well-known symbols are made once, for the agent.
    EXPECT_EQ(agent.heap.symbols.size(), kWellKnownSymbolCount);
    // Well-known symbols sit at fixed heap indexes, which is why tests can build keys such as
    // index 11 directly; index 4 is Symbol.iterator.
    EXPECT_EQ(text(agent.heap.symbols[HeapIndex<SymbolKind>{4}].description), "Symbol.iterator");
}

TEST_F(RealmFixture, GlobalObjectAndGlobalEnvironment) {
    const Value global = record().global_object;
    ASSERT_EQ(global.tag(), Tag::Object);
    EXPECT_TRUE(Object::internal_prototype(agent, global)->same_handle(record().object_prototype));
    // Handle 0 means that there is no environment, so the checks below, which look the environment
    // up by handle, must not run on it.
    ASSERT_NE(record().global_environment, 0u);
    EXPECT_TRUE(
        GlobalEnvironment::global_object(agent, record().global_environment).same_handle(global));
    EXPECT_TRUE(agent.heap.environments
                    .global[HeapIndex<GlobalEnvironmentKind>{record().global_environment}]
                    .global_this.same_handle(global));
    // The host globals: writable, hidden, configurable functions of length 1
    // whose [[Prototype]] is the realm's function prototype.
    for (std::string_view name : {"atob", "btoa"}) {
        const PropertyDescriptor d = own(global, key(name));
        EXPECT_EQ(d.writable, 1) << name;
        EXPECT_FALSE(d.enumerable) << name;
        EXPECT_TRUE(d.configurable) << name;
        ASSERT_EQ(d.value.tag(), Tag::BuiltinFunction);
        EXPECT_EQ(text(get(d.value, key("name"))), name);
        EXPECT_TRUE(get(d.value, key("length")).same_handle(Value::integer(1)));
        // The fixture passes no host behaviours to create_realm, so both functions get the
        // throwing behaviour.
        EXPECT_EQ(thrown_by(d.value, Value::undefined()), std::string(name) + " is not supported");
    }
}

// Ignores its arguments, so a result of 7 shows that this very behaviour was reached.
JsResult<Value> answer_seven(Agent&, Value, std::span<Value>, Value) {
    return Value::integer(7);
}

TEST_F(RealmFixture, HostGlobalsTakeTheEmbeddingsBehaviours) {
    const uint32_t second = create_realm(agent, {.atob = answer_seven, .btoa = answer_seven});
    const Value global = agent.heap.realms[RealmIndex{second}].global_object;
    // The function is read from the second realm's global object but called while the first
    // realm's context is on the stack.
    auto r = call(agent, get(global, key("btoa")), Value::undefined(), {});
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->same_handle(Value::integer(7)));
}

TEST_F(RealmFixture, ArraysAndWrappersWithoutBackingObjectsShareTheRealmsRootShapes) {
    // The number is the first of four shapes in a row, for the object, array, number and string
    // prototypes at offsets 0 to 3.
    const uint32_t first = record().intrinsic_shapes;
    ASSERT_NE(first, 0u);
    // The order here must match the order of the run, because the loop adds the position to the
    // first shape.
    const Value prototypes[4] = {record().object_prototype, record().array_prototype,
                                 record().number_prototype, record().string_prototype};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(agent.heap.shapes[first + i].prototype.same_handle(prototypes[i])) << i;
        // These are root shapes: they fix the prototype and have no keys yet.
        EXPECT_EQ(agent.heap.shapes[first + i].key_count, 0u);
        // The prototype root map answers the same shapes.
        EXPECT_EQ(ObjectShape::get_shape_for_prototype(agent, prototypes[i]), first + i) << i;
    }
    const Value array = create_array_from_list(agent, {});
    // An empty array has no properties of its own that need storage, so its shape comes straight
    // from the run, at offset 1. The wrapper of 5 below takes offset 2 and the wrapper of "ab"
    // offset 3.
    EXPECT_EQ(Object::object_shape(agent, array), first + 1);
    EXPECT_TRUE(Object::internal_prototype(agent, array)->same_handle(record().array_prototype));
    EXPECT_EQ(Object::object_shape(agent, create_primitive_object(agent, Value::integer(5))),
              first + 2);
    EXPECT_EQ(
        Object::object_shape(agent, create_primitive_object(agent, String::from_str(agent, "ab"))),
        first + 3);
    const Value wrapper = create_primitive_object(agent, Value::integer(5));
    EXPECT_TRUE(Object::internal_prototype(agent, wrapper)->same_handle(record().number_prototype));
    // A plain object of %Object.prototype% takes the first shape, and the
    // exotic prototypes themselves inherit from %Object.prototype%.
    const Value plain =
        OrdinaryObject::value_of(create_empty_object(agent, record().object_prototype));
    EXPECT_EQ(Object::object_shape(agent, plain), first);
    // The loop starts at 1 because entry 0, the object prototype, has no prototype to read.
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_TRUE(Object::internal_prototype(agent, prototypes[i])
                        ->same_handle(record().object_prototype))
            << i;
    // The string prototype wraps the empty string.
    EXPECT_EQ(text(agent.heap.exotics
                       .primitive_objects[HeapIndex<PrimitiveObjectKind>{
                           record().string_prototype.heap_index()}]
                       .primitive),
              "");
    // A second realm has a run of its own.
    const uint32_t second = create_realm(agent);
    EXPECT_NE(agent.heap.realms[RealmIndex{second}].intrinsic_shapes, first);
}

}  // namespace
}  // namespace korva
