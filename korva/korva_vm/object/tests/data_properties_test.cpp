/*
 * Checks the listing of an object's enumerable entries, the copy of its properties into a new
 * object with some keys left out, and the creation of single data properties. Getters and proxy
 * handlers written as builtins run in the middle of these operations and delete a property, throw
 * or force a collection, to show that the operation copes with the change. They report through
 * file-level variables that the fixture resets for each test. Several tests also compare the
 * counts of scoped lists and roots, which have to return to their old level on success and on
 * error.
 */
#include "korva/korva_vm/object/data_properties.h"

#include <string>
#include <vector>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/array_create.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/own_keys.h"
#include "korva/korva_vm/object/proxy.h"
#include "korva/korva_vm/object/tests/object_fixture.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva::object_testing {
namespace {

using Texts = std::vector<std::string>;

// What the builtins below saw.
int g_getter_calls = 0;
Value g_victim = Value::undefined();
std::vector<std::string> g_traps;

// The count lets a test prove that reading a property ran its getter exactly once.
JsResult<Value> counting_getter(Agent&, Value, std::span<Value>, Value) {
    ++g_getter_calls;
    return Value::integer(5);
}
// Deletes "c" from the receiver while the caller is still walking a list of keys that it took
// earlier.
JsResult<Value> deleting_getter(Agent& agent, Value this_value, std::span<Value>, Value) {
    EXPECT_TRUE(Object::internal_delete(agent, this_value, PropertyKey{Value::small_string("c")}));
    return Value::integer(6);
}
JsResult<Value> throwing_getter(Agent& agent, Value, std::span<Value>, Value) {
    return fail(
        throw_exception_with_static_message(agent, ExceptionType::RangeError, "getter refused"));
}
// Forces a collection in the middle of the caller's work, after which a heap handle that the
// caller held without a root may be out of date.
JsResult<Value> collecting_getter(Agent& agent, Value, std::span<Value>, Value) {
    EXPECT_EQ(heap_gc::collect_and_resize(agent.gc()).outcome,
              heap_gc::CollectionOutcome::Collected);
    return Value::integer(7);
}
// Handler traps that record their name and forward to Reflect-like calls.
template <int Which>
JsResult<Value> recording_trap(Agent& agent, Value, std::span<Value> arguments, Value) {
    static const char* names[] = {"ownKeys", "getOwnPropertyDescriptor", "get"};
    std::string entry = names[Which];
    // ownKeys receives the target alone, so arguments[1] may be read just for the other two traps.
    // Their entries look like "get a".
    if (Which > 0) entry += " " + text_for_message(agent, arguments[1]);
    g_traps.push_back(entry);
    Value target = arguments[0];
    if (Which == 0) {
        std::vector<PropertyKey> keys = *own_property_keys(agent, target);
        std::vector<Value> values;
        for (PropertyKey k : keys) values.push_back(k.to_value(agent));
        return create_array_from_list(agent, values);
    }
    PropertyKey key = PropertyKey::from_string(arguments[1]);
    // The target is also passed as the receiver, so a getter would see the target and not the
    // proxy.
    if (Which == 2) return Object::internal_get(agent, target, key, target);
    std::optional<PropertyDescriptor> d = *Object::internal_get_own_property(agent, target, key);
    // Undefined is how this trap reports that the target has no such property.
    if (!d) return Value::undefined();
    Value object = OrdinaryObject::value_of(create_empty_object(agent, Value::null()));
    // Writes the field straight into storage as an ordinary data property. The null prototype
    // matters, because a descriptor object is read field by field and an inherited "get" or "set"
    // would count as present.
    auto put = [&](const char* name, Value v) {
        PropertyStorage::set(agent, object.heap_index(), object,
                             PropertyKey::from_string(String::from_str(agent, name)),
                             PropertyDescriptor::data(v, true, true, true));
    };
    // The target may hold data properties only: the fields of an accessor are not passed on.
    put("value", d->value);
    put("writable", Value::boolean(d->writable == 1));
    put("enumerable", Value::boolean(d->enumerable));
    put("configurable", Value::boolean(d->configurable));
    return object;
}

struct DataPropertiesTest : ObjectFixture {
    // The globals outlive a test, so counts and trap names from an earlier test have to be cleared
    // here.
    DataPropertiesTest() {
        g_getter_calls = 0;
        g_traps.clear();
    }
    // Number of scoped lists still held by the agent. An operation that ends with more than it
    // began with has leaked one.
    size_t lists() { return agent.scoped_collections.borrow()->size(); }
    size_t roots() { return agent.scoped_roots.borrow()->size(); }
    PropertyKey index(int64_t i) { return PropertyKey{Value::integer(i)}; }
    PropertyKey symbol(std::string_view description) {
        return PropertyKey{Symbol::create(agent, str(description))};
    }
    // Each entry as "key=value" (integer values).
    Texts entries(Value o) {
        // Each entry comes back as an array of key and value, read here through indexes 0 and 1.
        // signed_payload needs an integer value. On an error the test is marked as failed and the
        // list is empty.
        JsResult<std::vector<Value>> r = enumerable_own_entries(agent, o);
        EXPECT_TRUE(r);
        Texts out;
        if (!r) return out;
        for (Value pair : *r) {
            Value k = *Object::internal_get(agent, pair, index(0), pair);
            Value v = *Object::internal_get(agent, pair, index(1), pair);
            out.push_back(text(k) + "=" + std::to_string(v.signed_payload()));
        }
        return out;
    }
    // Own properties as "key=value" in key order.
    Texts properties(Value o) {
        Texts out;
        std::vector<PropertyKey> keys = *try_own_property_keys(agent, o);
        for (PropertyKey k : keys) {
            std::optional<PropertyDescriptor> d = own_property_descriptor(agent, o, k);
            // Requires a data property with all three flags set, so callers of this helper also
            // prove that a copy does not take over a getter or a cleared flag.
            EXPECT_TRUE(d && d->is_data() && d->writable == 1 && d->enumerable && d->configurable);
            out.push_back(display_key(agent, k) + "=" +
                          std::to_string(d ? d->value.signed_payload() : -1));
        }
        return out;
    }
    JsResult<Value> rest(Value source, std::vector<PropertyKey> excluded) {
        // The keys go into a scoped set, because a getter run by the copy may start a collection
        // that moves them.
        PropertyKeySet set(uint32_t(excluded.size()));
        for (PropertyKey k : excluded) set.insert(agent, k);
        return copy_data_properties_into_object(agent, source,
                                                ScopedPropertyKeySet::make(agent, std::move(set)));
    }
};

TEST_F(DataPropertiesTest, EntriesListEnumerableStringKeysWithTheirValues) {
    Value o = object();
    define(o, index(2), Value::integer(1));
    define(o, key("a"), Value::integer(2));
    define(o, symbol("s"), Value::integer(3));
    // The three flags are writable, enumerable and configurable, in this order; this key is left
    // out for not being enumerable.
    define(o, key("hidden"), Value::integer(4), true, false, true);
    define_accessor(o, key("g"), builtin(counting_getter), Value::undefined());
    // Key 2 holds the value 1, hence "2=1". The symbol and the hidden key are missing, and the
    // accessor shows the result of its getter.
    EXPECT_EQ(entries(o), (Texts{"2=1", "a=2", "g=5"}));
    EXPECT_EQ(g_getter_calls, 1);
    EXPECT_EQ(lists(), 0u);
}

TEST_F(DataPropertiesTest, AGetterThatDeletesALaterPropertyRemovesItsEntry) {
    Value o = object();
    define(o, key("a"), Value::integer(1));
    define_accessor(o, key("b"), builtin(deleting_getter), Value::undefined());
    define(o, key("c"), Value::integer(3));
    define(o, key("d"), Value::integer(4));
    // "c" was in the key list before the getter of "b" deleted it, so its entry has to be dropped
    // in the middle, while "d" behind it stays.
    EXPECT_EQ(entries(o), (Texts{"a=1", "b=6", "d=4"}));
    EXPECT_EQ(lists(), 0u);
}

TEST_F(DataPropertiesTest, AThrowingGetterEndsTheEntriesAndTakesTheListsBack) {
    Value o = object();
    define(o, key("a"), Value::integer(1));
    define_accessor(o, key("b"), builtin(throwing_getter), Value::undefined());
    // Taken before the call, since the fixture may hold roots of its own. The error path has to
    // release what the call added.
    size_t before = roots();
    JsResult<std::vector<Value>> r = enumerable_own_entries(agent, o);
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.error()), "getter refused");
    EXPECT_EQ(lists(), 0u);
    EXPECT_EQ(roots(), before);
}

TEST_F(DataPropertiesTest, AProxyRunsItsTrapsForEachKey) {
    Value target = object();
    define(target, key("a"), Value::integer(1));
    define(target, key("hidden"), Value::integer(2), true, false, true);
    Value handler = object();
    define(handler, "ownKeys", builtin(recording_trap<0>));
    define(handler, "getOwnPropertyDescriptor", builtin(recording_trap<1>));
    define(handler, "get", builtin(recording_trap<2>));
    Value p = create_proxy(agent, target, handler);
    EXPECT_EQ(entries(p), (Texts{"a=1"}));
    // Each descriptor request is followed at once by the get for the same key, not by all
    // descriptors first. "hidden" is asked for its descriptor but never read, as it is not
    // enumerable.
    EXPECT_EQ(g_traps, (Texts{"ownKeys", "getOwnPropertyDescriptor a", "get a",
                              "getOwnPropertyDescriptor hidden"}));

    g_traps.clear();
    JsResult<Value> r = rest(p, {key("hidden")});
    ASSERT_TRUE(r);
    EXPECT_EQ(properties(*r), (Texts{"a=1"}));
    // The excluded key causes no trap call at all after ownKeys, so the exclusion is tested before
    // the descriptor is requested.
    EXPECT_EQ(g_traps, (Texts{"ownKeys", "getOwnPropertyDescriptor a", "get a"}));
}

TEST_F(DataPropertiesTest, ARestCopyLeavesOutTheNamedKeysAndGetsTheObjectPrototype) {
    Value o = object();
    define(o, key("a"), Value::integer(1));
    define(o, key("b"), Value::integer(2));
    define(o, key("c"), Value::integer(3));
    define(o, key("hidden"), Value::integer(4), true, false, true);
    PropertyKey s = symbol("s");
    define(o, s, Value::integer(5));
    size_t before = roots();
    JsResult<Value> r = rest(o, {key("a")});
    ASSERT_TRUE(r);
    // Unlike the entries, the copy includes enumerable symbol keys, placed after the strings. "a"
    // is excluded by name and "hidden" by its flag.
    EXPECT_EQ(properties(*r), (Texts{"b=2", "c=3", "Symbol(\"s\")=5"}));
    EXPECT_VALUE(*Object::internal_prototype(agent, *r), realm_record().object_prototype);
    EXPECT_EQ(lists(), 0u);
    EXPECT_EQ(roots(), before);
}

TEST_F(DataPropertiesTest, AGetterTurnsTheRestOfTheCopyIntoDefinitions) {
    Value o = object();
    define(o, key("a"), Value::integer(1));
    define_accessor(o, key("b"), builtin(counting_getter), Value::undefined());
    define(o, key("c"), Value::integer(3));
    JsResult<Value> r = rest(o, {});
    ASSERT_TRUE(r);
    // "b" arrives as a data property holding 5: the getter's result is stored, not the getter.
    EXPECT_EQ(properties(*r), (Texts{"a=1", "b=5", "c=3"}));
    EXPECT_EQ(g_getter_calls, 1);

    // The new key comes last, so "a", "b" and "c" are already handled when the getter throws; the
    // call still gives just the error.
    define_accessor(o, key("d"), builtin(throwing_getter), Value::undefined());
    JsResult<Value> refused = rest(o, {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(message(refused.error()), "getter refused");
    EXPECT_EQ(lists(), 0u);
}

TEST_F(DataPropertiesTest, AnExcludedSymbolStaysExcludedAfterACollectionMovesIt) {
    // Garbage symbols first, so that the live ones move down.
    for (int i = 0; i < 50; ++i) Symbol::create(agent, str("garbage " + std::to_string(i)));
    // The collection may move the object, so a root is needed to find it again afterwards; the
    // plain handle "o" must not be used after the copy.
    RootScope scope(agent);
    Value o = object();
    ScopedValue o_root = ScopedValue::scope(agent, o);
    PropertyKey kept = symbol("kept");
    PropertyKey left_out = symbol("left out");
    define(o, key("a"), Value::integer(1));
    // String keys come before symbols in key order, so the collection happens before either symbol
    // is compared with the excluded set.
    define_accessor(o, key("collects"), builtin(collecting_getter), Value::undefined());
    define(o, left_out, Value::integer(2));
    define(o, kept, Value::integer(3));
    const uint32_t before = left_out.value.heap_index();
    JsResult<Value> r = rest(o, {left_out});
    ASSERT_TRUE(r);
    EXPECT_EQ(properties(*r), (Texts{"a=1", "collects=7", "Symbol(\"kept\")=3"}));
    // The symbol did move.
    std::vector<PropertyKey> keys = *try_own_property_keys(agent, o_root.get(agent));
    ASSERT_EQ(keys.size(), 4u);
    // The order is "a", "collects", "left out", "kept", which makes index 2 the excluded symbol.
    // Had it stayed in place, the test would pass without proving anything.
    EXPECT_NE(keys[2].value.heap_index(), before);
}

TEST_F(DataPropertiesTest, CreateDataPropertyRefusesOnANonExtensibleObject) {
    Value o = object();
    ASSERT_TRUE(ordinary_create_data_property(agent, o, key("a"), Value::integer(1)));
    EXPECT_EQ(properties(o), (Texts{"a=1"}));
    ASSERT_TRUE(*Object::internal_prevent_extensions(agent, o));
    JsResult<> r = ordinary_create_data_property(agent, o, key("b"), Value::integer(2));
    ASSERT_FALSE(r);
    EXPECT_EQ(message(r.error()), "Could not create property 'b'.");

    Value a = *array_create(agent, 0, 0);
    TryResult<bool> added =
        array_try_create_data_property(agent, a.heap_index(), index(3), Value::integer(4));
    // Three layers are checked: the attempt ran to its end, it did not throw, and the property was
    // created. Creating index 3 in an empty array raises the length to 3 + 1 = 4.
    ASSERT_TRUE(added && *added && **added);
    EXPECT_VALUE(own_property_descriptor(agent, a, length_key())->value, Value::integer(4));
    // Keeps the length at 4 but makes it read-only. Index 4 would need a length of 5, so it is
    // refused, with a plain false and not an error.
    ASSERT_TRUE(*Object::internal_define_own_property(
        agent, a, length_key(), PropertyDescriptor::data(Value::integer(4), false, false, false)));
    TryResult<bool> refused =
        array_try_create_data_property(agent, a.heap_index(), index(4), Value::integer(5));
    ASSERT_TRUE(refused && *refused);
    EXPECT_FALSE(**refused);
}

}  // namespace
}  // namespace korva::object_testing
