// The intrinsic objects of a new realm: their own keys in order, their
// prototypes, the functions shared between keys, the restricted accessors
// of Function.prototype and the global object's standard bindings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "korva/korva_vm/gc/collector.h"
#include "korva/korva_vm/realm/tests/realm_fixture.h"
#include "korva/korva_vm/value/number.h"

namespace korva {
namespace {

using P = ProtoIntrinsic;
using R = RealmIntrinsic;
using Keys = std::vector<std::string>;

// Symbol keys print as "@n", n the well-known symbol's handle.
constexpr std::string_view kIterator = "@4";
// The handles run in the order of Symbol's own well-known keys in the first test below:
// asyncIterator is 1, hasInstance 2, isConcatSpreadable 3, iterator 4, and species comes out
// ninth. A symbol added in the middle would shift every later number, here and in the literal "@n"
// strings of the tables.
constexpr std::string_view kSpecies = "@9";
// The tag is often the last key of a prototype, but not by rule: Math and %TypedArray.prototype%
// place one more key after it.
constexpr std::string_view kToStringTag = "@12";

// Adds the few lookups these tests need on top of the shared realm fixture, which supplies the
// agent, the realm under test and the readers such as get, own, keys_of and attributes.
struct IntrinsicTables : RealmFixture {
    PropertyKey symbol(WellKnownSymbol s) { return well_known_key(s); }
    // Reads the flag straight from the function's heap record instead of trying a construct call,
    // so no behaviour runs. The argument must be a builtin function, because its heap index is
    // used as an index into the builtin function table without looking at the tag.
    bool is_constructor(Value f) {
        return agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{f.heap_index()}]
            .constructor;
    }
    // Gives a double for comparison by value, which fractions, infinities and NaN need. Whole
    // numbers are mostly compared through same_handle with Value::integer instead, which also pins
    // how the value is represented.
    double number(Value v) { return Number::to_f64(agent, v); }
};

// Each row compares the complete key list, so a key that is added, dropped or moved in a
// constructor's table fails its row. "length" and "name" come before the table's own keys in every
// row.
TEST_F(IntrinsicTables, ConstructorsHoldTheirTablesInOrder) {
    // The three error constructors listed below carry nothing beyond these keys, so one list
    // serves them all.
    const Keys error_keys = {"length", "name", "prototype"};
    struct Case {
        // Used only for the trace, to tell which row failed.
        const char* label;
        Value constructor;
        Keys keys;
    };
    // Function.prototype sits among the constructors because it is itself a builtin function, so
    // it starts with "length" and "name" and meets the tag check in the loop. Its "@2" is the
    // hasInstance symbol.
    const Case cases[] = {
        {"Object",
         constructor(P::Object),
         {"length",
          "name",
          "assign",
          "create",
          "defineProperties",
          "defineProperty",
          "entries",
          "freeze",
          "fromEntries",
          "getOwnPropertyDescriptor",
          "getOwnPropertyDescriptors",
          "getOwnPropertyNames",
          "getOwnPropertySymbols",
          "getPrototypeOf",
          "groupBy",
          "hasOwn",
          "is",
          "isExtensible",
          "isFrozen",
          "isSealed",
          "keys",
          "preventExtensions",
          "prototype",
          "seal",
          "setPrototypeOf",
          "values"}},
        {"Function.prototype",
         record().function_prototype,
         {"length", "name", "caller", "arguments", "apply", "bind", "call", "constructor",
          "toString", "@2"}},
        {"Function", constructor(P::Function), {"length", "name", "prototype"}},
        {"Boolean", constructor(P::Boolean), {"length", "name", "prototype"}},
        {"Symbol",
         constructor(P::Symbol),
         {"length", "name", "asyncIterator", "for", "hasInstance", "isConcatSpreadable", "iterator",
          "keyFor", "match", "matchAll", "prototype", "replace", "search", "species", "split",
          "toPrimitive", "toStringTag", "unscopables"}},
        {"Error", constructor(P::Error), error_keys},
        {"RangeError", constructor(P::RangeError), error_keys},
        {"AggregateError", constructor(P::AggregateError), error_keys},
        {"Number",
         constructor(P::Number),
         {"length", "name", "EPSILON", "isFinite", "isInteger", "isNaN", "isSafeInteger",
          "MAX_SAFE_INTEGER", "MAX_VALUE", "MIN_SAFE_INTEGER", "MIN_VALUE", "NaN",
          "NEGATIVE_INFINITY", "parseFloat", "parseInt", "POSITIVE_INFINITY", "prototype"}},
        {"BigInt", constructor(P::BigInt), {"length", "name", "asIntN", "asUintN", "prototype"}},
        {"Date", constructor(P::Date), {"length", "name", "now", "parse", "prototype", "UTC"}},
        {"String",
         constructor(P::String),
         {"length", "name", "fromCharCode", "fromCodePoint", "prototype", "raw"}},
        {"RegExp",
         constructor(P::RegExp),
         {"length", "name", "prototype", "escape", std::string(kSpecies)}},
        {"Array",
         constructor(P::Array),
         {"length", "name", "from", "isArray", "of", "prototype", std::string(kSpecies)}},
        {"TypedArray",
         intrinsic(R::TypedArray),
         {"length", "name", "from", "of", "prototype", std::string(kSpecies)}},
        {"Uint8Array",
         constructor(P::Uint8Array),
         {"length", "name", "BYTES_PER_ELEMENT", "prototype"}},
        {"Map",
         constructor(P::Map),
         {"length", "name", "groupBy", "prototype", std::string(kSpecies)}},
        {"Set", constructor(P::Set), {"length", "name", "prototype", std::string(kSpecies)}},
        {"WeakSet", constructor(P::WeakSet), {"length", "name", "prototype"}},
        {"ArrayBuffer",
         constructor(P::ArrayBuffer),
         {"length", "name", "isView", "prototype", std::string(kSpecies)}},
        {"DataView", constructor(P::DataView), {"length", "name", "prototype"}},
        {"WeakRef", constructor(P::WeakRef), {"length", "name", "prototype"}},
        {"FinalizationRegistry",
         constructor(P::FinalizationRegistry),
         {"length", "name", "prototype"}},
        {"Promise",
         constructor(P::Promise),
         {"length", "name", "all", "allSettled", "any", "prototype", "race", "reject", "resolve",
          "try", "withResolvers", std::string(kSpecies)}},
        {"AsyncFunction", constructor(P::AsyncFunction), {"length", "name", "prototype"}},
        {"Proxy", intrinsic(R::Proxy), {"length", "name", "revocable"}},
        {"Iterator", constructor(P::Iterator), {"length", "name", "prototype"}},
    };
    // The trace lives for one pass of the loop, so a failure message carries the label of its own
    // row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fatal check: an object of another kind here ends the whole test, while a wrong key
        // list below only fails its row and lets the next one run.
        ASSERT_EQ(c.constructor.tag(), Tag::BuiltinFunction);
        EXPECT_EQ(keys_of(c.constructor), c.keys);
    }
}

// Checks what a builtin function says about itself: its name, its length, how fixed that length
// is, and whether it counts as a constructor. Function.prototype and %ThrowTypeError% are the two
// rows that are functions but not constructors.
TEST_F(IntrinsicTables, ConstructorNamesLengthsAndKinds) {
    struct Case {
        Value function;
        // Doubles as the trace label, so the two rows with an empty name show an empty trace.
        const char* name;
        int32_t length;
        bool constructor;
    };
    // The lengths vary enough to show that each comes from its own row: Symbol, Map and Iterator
    // have 0, AggregateError, RegExp and Proxy 2, Float64Array 3 and Date 7.
    const Case cases[] = {
        {constructor(P::Object), "Object", 1, true},
        {constructor(P::Function), "Function", 1, true},
        {record().function_prototype, "", 0, false},
        {constructor(P::Symbol), "Symbol", 0, true},
        {constructor(P::AggregateError), "AggregateError", 2, true},
        {constructor(P::TypeError), "TypeError", 1, true},
        {constructor(P::Date), "Date", 7, true},
        {constructor(P::RegExp), "RegExp", 2, true},
        {intrinsic(R::TypedArray), "TypedArray", 0, true},
        {constructor(P::Float64Array), "Float64Array", 3, true},
        {constructor(P::Map), "Map", 0, true},
        {constructor(P::WeakRef), "WeakRef", 1, true},
        {constructor(P::AsyncGeneratorFunction), "AsyncGeneratorFunction", 1, true},
        {intrinsic(R::Proxy), "Proxy", 2, true},
        {constructor(P::Iterator), "Iterator", 0, true},
        {intrinsic(R::ThrowTypeError), "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(get(c.function, "name")), c.name);
        // Compares handles, so a length of 7 must be exactly the value that Value::integer(7)
        // makes, not merely a number equal to 7.
        EXPECT_TRUE(get(c.function, "length").same_handle(Value::integer(c.length)));
        EXPECT_EQ(is_constructor(c.function), c.constructor);
        // Only %ThrowTypeError% fixes its "length" for good.
        const bool thrower = c.function.same_handle(intrinsic(R::ThrowTypeError));
        // The three places stand for writable, enumerable and configurable, with a dash where the
        // attribute is off. "--C" therefore means that a plain write does not change the length,
        // but a redefinition or a delete can.
        EXPECT_EQ(attributes(c.function, key("length")), thrower ? "---" : "--C");
    }
}

// Covers objects that hold methods, both prototypes and namespaces such as JSON and Reflect. Most
// are ordinary objects, so unlike the constructor test this one does not demand a builtin function
// tag.
TEST_F(IntrinsicTables, PrototypesHoldTheirTablesInOrder) {
    // These have no "toString" of their own, unlike Error.prototype; they reach it through their
    // prototype link, which PrototypeChains checks on RangeError.prototype.
    const Keys native_error = {"constructor", "message", "name"};
    struct Case {
        const char* label;
        // The realm record keeps prototypes in several places: some have a named field, others sit
        // in the prototypes array indexed by ProtoIntrinsic, and the error prototypes have an
        // array of their own. A few shared objects are reached through RealmIntrinsic.
        Value object;
        Keys keys;
    };
    // The error_prototypes index is a position, not a ProtoIntrinsic: 0 is Error, 1
    // AggregateError, 3 RangeError and 6 TypeError in the rows of this file. Reordering that array
    // in the realm record means changing these numbers too.
    const Case cases[] = {
        {"Error.prototype",
         record().error_prototypes[0],
         {"constructor", "message", "name", "toString"}},
        {"TypeError.prototype", record().error_prototypes[6], native_error},
        {"AggregateError.prototype", record().error_prototypes[1], native_error},
        {"Iterator.prototype",
         record().prototypes[uint8_t(P::Iterator)],
         {std::string(kIterator), "every", "find", "forEach", "some", "reduce", "toArray",
          std::string(kToStringTag)}},
        {"AsyncIteratorPrototype", intrinsic(R::AsyncIteratorPrototype), {"@1"}},
        {"ArrayIteratorPrototype",
         record().prototypes[uint8_t(P::ArrayIterator)],
         {"next", std::string(kToStringTag)}},
        {"RegExp.prototype",
         record().prototypes[uint8_t(P::RegExp)],
         {"constructor", "exec",      "dotAll", "flags",    "global",  "hasIndices",  "ignoreCase",
          "source",      "sticky",    "test",   "toString", "unicode", "unicodeSets", "@5",
          "@6",          "multiline", "@7",     "@8",       "@10",     "compile"}},
        {"Float32Array.prototype",
         record().prototypes[uint8_t(P::Float32Array)],
         {"BYTES_PER_ELEMENT", "constructor"}},
        {"Map.prototype",
         record().map_prototype,
         {"clear", "constructor", "delete", "entries", "forEach", "get", "has", "keys", "set",
          "size", "values", std::string(kIterator), std::string(kToStringTag)}},
        {"Set.prototype",
         record().set_prototype,
         {"add", "clear", "constructor", "delete", "difference", "entries", "forEach", "has",
          "intersection", "isDisjointFrom", "isSubsetOf", "isSupersetOf", "keys", "size",
          "symmetricDifference", "union", "values", std::string(kIterator),
          std::string(kToStringTag)}},
        {"WeakMap.prototype",
         record().prototypes[uint8_t(P::WeakMap)],
         {"constructor", "delete", "get", "has", "set", std::string(kToStringTag)}},
        {"ArrayBuffer.prototype",
         record().prototypes[uint8_t(P::ArrayBuffer)],
         {"byteLength", "constructor", "detached", "maxByteLength", "resizable", "resize", "slice",
          "transfer", "transferToFixedLength", std::string(kToStringTag)}},
        {"DataView.prototype",
         record().prototypes[uint8_t(P::DataView)],
         {"buffer",       "byteLength", "byteOffset", "constructor", "getBigInt64",
          "getBigUint64", "getFloat32", "getFloat64", "getInt8",     "getInt16",
          "getInt32",     "getUint8",   "getUint16",  "getUint32",   "setBigInt64",
          "setBigUint64", "setFloat32", "setFloat64", "setInt8",     "setInt16",
          "setInt32",     "setUint8",   "setUint16",  "setUint32",   std::string(kToStringTag)}},
        {"Promise.prototype",
         record().promise_prototype,
         {"catch", "constructor", "finally", "then", std::string(kToStringTag)}},
        {"GeneratorFunction.prototype",
         record().prototypes[uint8_t(P::GeneratorFunction)],
         {"constructor", "prototype", std::string(kToStringTag)}},
        {"GeneratorPrototype",
         record().generator_prototype,
         {"constructor", "next", "return", "throw", std::string(kToStringTag)}},
        {"AsyncGeneratorPrototype",
         record().async_generator_prototype,
         {"constructor", "next", "return", "throw", std::string(kToStringTag)}},
        {"AsyncFunction.prototype",
         record().prototypes[uint8_t(P::AsyncFunction)],
         {"constructor", std::string(kToStringTag)}},
        {"JSON", intrinsic(R::Json), {"parse", "stringify", std::string(kToStringTag)}},
        {"Reflect",
         intrinsic(R::Reflect),
         {"apply", "construct", "defineProperty", "deleteProperty", "get",
          "getOwnPropertyDescriptor", "getPrototypeOf", "has", "isExtensible", "ownKeys",
          "preventExtensions", "set", "setPrototypeOf", std::string(kToStringTag)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The comparison follows the table's order and does not group strings before symbols.
        // RegExp.prototype shows it: "@5" and "@6" stand before "multiline", and "compile" comes
        // after "@10".
        EXPECT_EQ(keys_of(c.object), c.keys);
    }
}

// These tables are too long to list in full, so each is pinned by its total count and by the keys
// at a few fixed places. Adding or removing one entry changes the count, and the number here must
// follow.
TEST_F(IntrinsicTables, LargePrototypeTables) {
    // Array.prototype: 41 entries, "constructor" third, then the two symbols.
    const Keys array = keys_of(record().array_prototype);
    // Fatal, because the iterator arithmetic below is only valid when the vector holds at least
    // four keys.
    ASSERT_EQ(array.size(), 41u);
    EXPECT_EQ(Keys(array.begin(), array.begin() + 4),
              (Keys{"at", "concat", "constructor", "copyWithin"}));
    // The last two are the iterator and unscopables symbols, in that order, after the last string
    // key.
    EXPECT_EQ(Keys(array.end() - 4, array.end()), (Keys{"values", "with", "@4", "@13"}));
    // It is an array of length 0, and String.prototype wraps "".
    EXPECT_TRUE(get(record().array_prototype, "length").same_handle(Value::integer(0)));
    // The length of the wrapped empty string, read with the same helper as the array's.
    EXPECT_TRUE(get(record().string_prototype, "length").same_handle(Value::integer(0)));
    // String.prototype: 52 entries, "constructor" sixth, the aliases last.
    const Keys string = keys_of(record().string_prototype);
    // Fatal for the same reason as above: reading index 5 needs at least six keys.
    ASSERT_EQ(string.size(), 52u);
    EXPECT_EQ(string[5], "constructor");
    // Both aliases point at functions that already exist under other keys;
    // KeysThatShareOneFunction checks that identity.
    EXPECT_EQ(Keys(string.end() - 2, string.end()), (Keys{"trimLeft", "trimRight"}));
    // Math: eight constants, 36 functions, its tag before sumPrecise.
    const Keys math = keys_of(intrinsic(R::Math));
    // The sum is 8 constants, 36 functions and 1 tag, which makes 45.
    ASSERT_EQ(math.size(), 45u);
    EXPECT_EQ(math[0], "E");
    // The constants fill indices 0 to 7, so the first function lands at 8.
    EXPECT_EQ(math[8], "abs");
    // With 45 keys the tag is at index 43 and sumPrecise at 44. The other 35 functions fill 8 to
    // 42.
    EXPECT_EQ(Keys(math.end() - 2, math.end()), (Keys{"@12", "sumPrecise"}));
    // Date.prototype: "constructor" first, toPrimitive last.
    const Keys date = keys_of(record().prototypes[uint8_t(P::Date)]);
    ASSERT_EQ(date.size(), 45u);
    EXPECT_EQ(date.front(), "constructor");
    // "@11" is the toPrimitive symbol, the only symbol among these last three keys.
    EXPECT_EQ(Keys(date.end() - 3, date.end()), (Keys{"toUTCString", "valueOf", "@11"}));
    // %TypedArray.prototype%: 38 entries, the tag getter then the iterator.
    const Keys typed = keys_of(intrinsic(R::TypedArrayPrototype));
    ASSERT_EQ(typed.size(), 38u);
    // Four keys come before "constructor" here, compared with two in Array.prototype and five in
    // String.prototype.
    EXPECT_EQ(typed[4], "constructor");
    // This is the reverse of Map.prototype and Set.prototype, where the iterator comes before the
    // tag.
    EXPECT_EQ(Keys(typed.end() - 2, typed.end()), (Keys{"@12", "@4"}));
}

// Checks one prototype link per row, by identity. Longer chains follow from several rows:
// RangeError links to Error, Error to Function.prototype, and Function.prototype to
// Object.prototype.
TEST_F(IntrinsicTables, PrototypeChains) {
    const Value function_prototype = record().function_prototype;
    // Error appears both as an object with its own link and as the expected parent of the other
    // error constructors, so it is read once.
    const Value error = constructor(P::Error);
    struct Case {
        const char* label;
        Value object;
        Value prototype;
    };
    // Not every constructor links to Function.prototype. The error constructors inherit from
    // Error, the element-typed arrays from %TypedArray%, and GeneratorFunction and AsyncFunction
    // from Function, which is what lets static members pass down.
    const Case cases[] = {
        {"Function.prototype", function_prototype, record().object_prototype},
        {"Object", constructor(P::Object), function_prototype},
        {"Error", error, function_prototype},
        {"RangeError", constructor(P::RangeError), error},
        {"AggregateError", constructor(P::AggregateError), error},
        {"Int8Array", constructor(P::Int8Array), intrinsic(R::TypedArray)},
        {"Uint8Array", constructor(P::Uint8Array), intrinsic(R::TypedArray)},
        {"GeneratorFunction", constructor(P::GeneratorFunction), constructor(P::Function)},
        {"AsyncFunction", constructor(P::AsyncFunction), constructor(P::Function)},
        {"Iterator", constructor(P::Iterator), function_prototype},
        {"%ThrowTypeError%", intrinsic(R::ThrowTypeError), function_prototype},
        {"a method", get(record().object_prototype, "valueOf"), function_prototype},
        {"RangeError.prototype", record().error_prototypes[3], record().error_prototypes[0]},
        {"Int8Array.prototype", record().prototypes[uint8_t(P::Int8Array)],
         intrinsic(R::TypedArrayPrototype)},
        {"StringIteratorPrototype", record().prototypes[uint8_t(P::StringIterator)],
         record().prototypes[uint8_t(P::Iterator)]},
        {"GeneratorPrototype", record().generator_prototype,
         record().prototypes[uint8_t(P::Iterator)]},
        {"AsyncGeneratorPrototype", record().async_generator_prototype,
         intrinsic(R::AsyncIteratorPrototype)},
        {"GeneratorFunction.prototype", record().prototypes[uint8_t(P::GeneratorFunction)],
         function_prototype},
        {"Array.prototype", record().array_prototype, record().object_prototype},
        {"Reflect", intrinsic(R::Reflect), record().object_prototype},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty expected value would mean that its realm slot was never filled. Stopping here
        // keeps an equally empty answer from counting as a match.
        ASSERT_FALSE(c.prototype.is_empty());
        EXPECT_TRUE(prototype_of(c.object).same_handle(c.prototype));
    }
    // The unscopables object has no prototype, so names inherited from Object.prototype, such as
    // "toString", are not found on it when a with statement asks which names to hide.
    EXPECT_TRUE(prototype_of(get(record().array_prototype, symbol(WellKnownSymbol::Unscopables)))
                    .same_handle(Value::null()));
}

// Each row names two routes to one function or object: two keys of a table, or a key and a realm
// slot. Equal behaviour is not enough, since scripts can see whether two properties hold the same
// object.
TEST_F(IntrinsicTables, KeysThatShareOneFunction) {
    const Value array = record().array_prototype;
    const Value set = record().set_prototype;
    const Value map = record().map_prototype;
    const Value string = record().string_prototype;
    struct Case {
        const char* label;
        // The order of the pair does not matter for the comparison, but only the first is checked
        // for being empty.
        Value a, b;
    };
    // The global_functions indices follow the order of the global object's functions: eval 0,
    // isFinite 1, isNaN 2, parseFloat 3, parseInt 4. The last row compares ordinary objects,
    // because a generator prototype's "constructor" is GeneratorFunction.prototype and not a
    // function.
    const Case cases[] = {
        {"Array values / iterator", get(array, "values"),
         get(array, symbol(WellKnownSymbol::Iterator))},
        {"Array values slot", get(array, "values"), intrinsic(R::ArrayPrototypeValues)},
        {"Array sort slot", get(array, "sort"), intrinsic(R::ArrayPrototypeSort)},
        {"Set keys / values", get(set, "keys"), get(set, "values")},
        {"Set iterator", get(set, symbol(WellKnownSymbol::Iterator)),
         intrinsic(R::SetPrototypeValues)},
        {"Map entries / iterator", get(map, "entries"),
         get(map, symbol(WellKnownSymbol::Iterator))},
        {"trimLeft / trimStart", get(string, "trimLeft"), get(string, "trimStart")},
        {"trimRight / trimEnd", get(string, "trimRight"), intrinsic(R::StringPrototypeTrimEnd)},
        {"TypedArray toString", get(intrinsic(R::TypedArrayPrototype), "toString"),
         intrinsic(R::ArrayPrototypeToString)},
        {"TypedArray values / iterator", get(intrinsic(R::TypedArrayPrototype), "values"),
         get(intrinsic(R::TypedArrayPrototype), symbol(WellKnownSymbol::Iterator))},
        {"Number.parseInt", get(constructor(P::Number), "parseInt"), record().global_functions[4]},
        {"Number.parseFloat", get(constructor(P::Number), "parseFloat"),
         record().global_functions[3]},
        {"Object.prototype.toString", get(record().object_prototype, "toString"),
         intrinsic(R::ObjectPrototypeToString)},
        {"RegExp exec", get(record().prototypes[uint8_t(P::RegExp)], "exec"),
         intrinsic(R::RegExpPrototypeExec)},
        {"Generator next", get(record().generator_prototype, "next"), intrinsic(R::GeneratorNext)},
        {"Function.prototype.constructor", get(record().function_prototype, "constructor"),
         constructor(P::Function)},
        {"Error.prototype.constructor", get(record().error_prototypes[0], "constructor"),
         constructor(P::Error)},
        {"GeneratorPrototype.constructor", get(record().generator_prototype, "constructor"),
         record().prototypes[uint8_t(P::GeneratorFunction)]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Two failed lookups could otherwise agree with each other and pass the row.
        ASSERT_FALSE(c.a.is_empty());
        EXPECT_TRUE(c.a.same_handle(c.b));
    }
    // One function has one name, so the second key shows the name of the first: the function under
    // Set's "keys" calls itself "values", and the one under "trimLeft" calls itself "trimStart".
    EXPECT_EQ(text(get(get(set, "keys"), "name")), "values");
    EXPECT_EQ(text(get(get(string, "trimLeft"), "name")), "trimStart");
    // Rows that share a behaviour are still distinct objects.
    EXPECT_FALSE(get(map, "keys").same_handle(get(map, "values")));
    EXPECT_FALSE(get(string, "toString").same_handle(get(string, "valueOf")));
    // Takes the getter out of the property descriptor. The object of interest is the accessor
    // function itself, not the value it answers when the property is read.
    const Value map_species = own(constructor(P::Map), symbol(WellKnownSymbol::Species)).get;
    // Without this, a missing getter on Map would differ from Set's and make the next check pass
    // for the wrong reason.
    ASSERT_EQ(map_species.tag(), Tag::BuiltinFunction);
    EXPECT_FALSE(
        map_species.same_handle(own(constructor(P::Set), symbol(WellKnownSymbol::Species)).get));
}

// Checks the attributes that tables give their entries, with rows chosen where neighbours differ.
// Methods are "W-C", constants such as Math.PI and Number.EPSILON are "---", and the toStringTag
// of Map.prototype is "--C".
TEST_F(IntrinsicTables, AttributesOfTheTables) {
    const Value array = constructor(P::Array);
    const Value function_prototype = record().function_prototype;
    struct Case {
        const char* label;
        Value object;
        // Held as a PropertyKey so that string and symbol keys can share one table.
        PropertyKey key;
        // For an accessor the text first names the halves that are present, then gives enumerable
        // and configurable; writable has no meaning there. "get -C" is a getter without a setter
        // that is not enumerable but configurable.
        const char* expected;
    };
    // Two pairs are easy to mix up. "constructor" is writable on Function.prototype but not on
    // AsyncFunction.prototype, and the tag is a plain value on Map.prototype but a getter and
    // setter pair on Iterator.prototype. The entries inside the unscopables object are the only
    // enumerable ones here.
    const Case cases[] = {
        {"Array.prototype link", array, key("prototype"), "---"},
        {"Array.length", array, key("length"), "--C"},
        {"Array.from", array, key("from"), "W-C"},
        {"Array species", array, symbol(WellKnownSymbol::Species), "get -C"},
        {"Function.prototype caller", function_prototype, key("caller"), "get set -C"},
        {"Function.prototype hasInstance", function_prototype, symbol(WellKnownSymbol::HasInstance),
         "---"},
        {"Function.prototype.constructor", function_prototype, key("constructor"), "W-C"},
        {"Symbol.iterator", constructor(P::Symbol), key("iterator"), "---"},
        {"Number.EPSILON", constructor(P::Number), key("EPSILON"), "---"},
        {"Number.parseInt", constructor(P::Number), key("parseInt"), "W-C"},
        {"Float64Array BYTES_PER_ELEMENT", record().prototypes[uint8_t(P::Float64Array)],
         key("BYTES_PER_ELEMENT"), "---"},
        {"Error.prototype.message", record().error_prototypes[0], key("message"), "W-C"},
        {"Iterator.prototype tag", record().prototypes[uint8_t(P::Iterator)],
         symbol(WellKnownSymbol::ToStringTag), "get set -C"},
        {"Map.prototype.size", record().map_prototype, key("size"), "get -C"},
        {"Map.prototype tag", record().map_prototype, symbol(WellKnownSymbol::ToStringTag), "--C"},
        {"Date toPrimitive", record().prototypes[uint8_t(P::Date)],
         symbol(WellKnownSymbol::ToPrimitive), "--C"},
        {"GeneratorFunction.prototype.prototype",
         record().prototypes[uint8_t(P::GeneratorFunction)], key("prototype"), "--C"},
        {"AsyncFunction.prototype.constructor", record().prototypes[uint8_t(P::AsyncFunction)],
         key("constructor"), "--C"},
        {"Array unscopables", record().array_prototype, symbol(WellKnownSymbol::Unscopables),
         "--C"},
        {"unscopables.at", get(record().array_prototype, symbol(WellKnownSymbol::Unscopables)),
         key("at"), "WEC"},
        {"Math.PI", intrinsic(R::Math), key("PI"), "---"},
        {"JSON.parse", intrinsic(R::Json), key("parse"), "W-C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(attributes(c.object, c.key), c.expected);
    }
}

// Checks how a function's name is built from its key. A string key is used as it is, a symbol key
// becomes "[Symbol.split]", and an accessor half gets "get " or "set " in front, as in "get size".
TEST_F(IntrinsicTables, FunctionNamesAndLengthsFromTheTables) {
    struct Case {
        Value function;
        const char* name;
        int32_t length;
    };
    // Fetched through the descriptor because the row needs the getter function; the getters listed
    // here have length 0 and the one setter has length 1.
    const Value species = own(constructor(P::Map), symbol(WellKnownSymbol::Species)).get;
    const Case cases[] = {
        {get(constructor(P::Object), "defineProperty"), "defineProperty", 3},
        {get(constructor(P::Object), "groupBy"), "groupBy", 2},
        {get(record().function_prototype, "call"), "call", 1},
        {get(record().function_prototype, symbol(WellKnownSymbol::HasInstance)),
         "[Symbol.hasInstance]", 1},
        {species, "get [Symbol.species]", 0},
        {own(record().map_prototype, key("size")).get, "get size", 0},
        {own(record().prototypes[uint8_t(P::Iterator)], symbol(WellKnownSymbol::ToStringTag)).set,
         "set [Symbol.toStringTag]", 1},
        {get(record().prototypes[uint8_t(P::RegExp)], symbol(WellKnownSymbol::Split)),
         "[Symbol.split]", 2},
        {get(record().promise_prototype, "then"), "then", 2},
        {get(constructor(P::Promise), "withResolvers"), "withResolvers", 0},
        {get(intrinsic(R::Json), "stringify"), "stringify", 3},
        {get(intrinsic(R::Reflect), "defineProperty"), "defineProperty", 3},
        {get(record().prototypes[uint8_t(P::Date)], "setHours"), "setHours", 4},
        {get(constructor(P::Date), "UTC"), "UTC", 7},
        {get(record().string_prototype, "substr"), "substr", 2},
        {get(record().string_prototype, symbol(WellKnownSymbol::Iterator)), "[Symbol.iterator]", 0},
        {get(intrinsic(R::Math), "sumPrecise"), "sumPrecise", 1},
        {get(record().prototypes[uint8_t(P::DataView)], "setUint8"), "setUint8", 2},
        {get(record().array_prototype, "splice"), "splice", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the two reads below, which expect a function; a missing table entry ends the test
        // here.
        ASSERT_EQ(c.function.tag(), Tag::BuiltinFunction);
        EXPECT_EQ(text(get(c.function, "name")), c.name);
        EXPECT_TRUE(get(c.function, "length").same_handle(Value::integer(c.length)));
    }
}

// Reading or writing either property must throw, and both halves of both accessors must be the
// realm's single thrower function.
TEST_F(IntrinsicTables, TheRestrictedAccessorsOfFunctionPrototype) {
    const Value thrower = intrinsic(R::ThrowTypeError);
    for (std::string_view k : {"caller", "arguments"}) {
        // Looks at the descriptor because an ordinary read of the property would run the getter,
        // and that getter throws.
        const PropertyDescriptor d = own(record().function_prototype, key(k));
        EXPECT_TRUE(d.get.same_handle(thrower)) << k;
        EXPECT_TRUE(d.set.same_handle(thrower)) << k;
    }
    // The thrower accepts no new properties, and its "length" and "name" are neither writable nor
    // configurable; the length is checked in ConstructorNamesLengthsAndKinds. One function serves
    // both properties, so a change to it would be visible through each.
    EXPECT_FALSE(Object::internal_extensible(agent, thrower));
    EXPECT_EQ(attributes(thrower, key("name")), "---");
    EXPECT_EQ(text(get(thrower, "name")), "");
    // The function is called directly here, with undefined as its this value, and the full message
    // text is compared.
    EXPECT_EQ(thrown_by(thrower, Value::undefined()),
              "'caller', 'callee', and 'arguments' properties may not be accessed on strict mode "
              "functions or the "
              "arguments objects for calls to them");
    // Function.prototype answers undefined for any call.
    auto r = call(agent, record().function_prototype, Value::integer(3), {});
    // Must hold before the result is dereferenced; a call that threw has no value.
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->same_handle(Value::undefined()));
}

// The species getter and the two iterator methods share one simple behaviour, returning the this
// value they were called with. Here they are called for real, where the earlier tests only look at
// their properties.
TEST_F(IntrinsicTables, WrittenBehavioursAnswerTheirThisValue) {
    const Value species = own(constructor(P::Map), symbol(WellKnownSymbol::Species)).get;
    const Value iterator =
        get(record().prototypes[uint8_t(P::Iterator)], symbol(WellKnownSymbol::Iterator));
    const Value async_iterator =
        get(intrinsic(R::AsyncIteratorPrototype), symbol(WellKnownSymbol::AsyncIterator));
    // The same behaviour still has to be two function objects, since each carries its own name.
    EXPECT_FALSE(iterator.same_handle(async_iterator));
    // A constructor is a natural receiver for the species getter but not for an iterator method.
    // Using it for all three shows that none of them checks what kind of object it was given.
    const Value receiver = constructor(P::Map);
    for (Value f : {species, iterator, async_iterator}) {
        auto r = call(agent, f, receiver, {});
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->same_handle(receiver));
    }
    // A table's method is bound to its behaviour, not to the stand-in.
    auto is_view = call(agent, get(constructor(P::ArrayBuffer), "isView"), Value::undefined(), {});
    // The call passes no arguments, so isView looks at undefined and must answer false instead of
    // throwing.
    ASSERT_TRUE(is_view.has_value());
    EXPECT_TRUE(is_view->same_handle(Value::boolean(false)));
    // An ordinary call, without new, has to be refused by the constructor itself.
    EXPECT_EQ(thrown_by(constructor(P::ArrayBuffer), Value::undefined()),
              "Constructor ArrayBuffer requires 'new'");
}

// The constants are compared exactly, without a tolerance, because each has to be one particular
// double.
TEST_F(IntrinsicTables, NumberConstants) {
    const Value n = constructor(P::Number);
    // 2 to the power -52 is the distance from 1.0 to the next larger double.
    EXPECT_EQ(number(get(n, "EPSILON")), std::ldexp(1.0, -52));
    // 9007199254740991 is 2 to the power 53 minus 1. It is expected as an integer value, not as a
    // heap number or a double.
    EXPECT_TRUE(get(n, "MAX_SAFE_INTEGER").same_handle(Value::integer(9007199254740991)));
    EXPECT_TRUE(get(n, "MIN_SAFE_INTEGER").same_handle(Value::integer(-9007199254740991)));
    EXPECT_GT(number(get(n, "MIN_VALUE")), 0.0);
    // Half of the smallest positive double rounds to zero, while half of any larger one does not.
    // Together with the check above, this pins the value without writing it out.
    EXPECT_EQ(number(get(n, "MIN_VALUE")) / 2, 0.0);
    EXPECT_EQ(number(get(n, "MAX_VALUE")), 1.7976931348623157e308);
    // NaN is unequal to itself, so an equality check could not pass even when the constant is
    // right.
    EXPECT_TRUE(std::isnan(number(get(n, "NaN"))));
    EXPECT_EQ(number(get(n, "NEGATIVE_INFINITY")), -INFINITY);
    EXPECT_EQ(number(get(n, "POSITIVE_INFINITY")), INFINITY);
    EXPECT_EQ(number(get(intrinsic(R::Math), "PI")), 3.141592653589793);
    EXPECT_EQ(number(get(intrinsic(R::Math), "SQRT2")), 1.4142135623730951);
    // An element of this array type takes 64 bits, which is 8 bytes.
    EXPECT_TRUE(get(record().prototypes[uint8_t(P::BigUint64Array)], "BYTES_PER_ELEMENT")
                    .same_handle(Value::integer(8)));
}

// Checks the global object's keys, attributes and values first and deletes from it last, because
// the deletion changes the object that the earlier checks describe.
TEST_F(IntrinsicTables, GlobalObjectStandardBindings) {
    const Value global = record().global_object;
    // The list goes in groups: globalThis, the three constants, the functions, the constructors,
    // the namespace objects, and finally atob and btoa. The loop below reuses it, so a new binding
    // added here has its attributes checked as well.
    const Keys expected = {"globalThis",
                           "Infinity",
                           "NaN",
                           "undefined",
                           "eval",
                           "isFinite",
                           "isNaN",
                           "parseFloat",
                           "parseInt",
                           "decodeURI",
                           "decodeURIComponent",
                           "encodeURI",
                           "encodeURIComponent",
                           "escape",
                           "unescape",
                           "AggregateError",
                           "Array",
                           "ArrayBuffer",
                           "BigInt",
                           "BigInt64Array",
                           "BigUint64Array",
                           "Boolean",
                           "DataView",
                           "Date",
                           "Error",
                           "EvalError",
                           "FinalizationRegistry",
                           "Float32Array",
                           "Float64Array",
                           "Function",
                           "Int8Array",
                           "Int16Array",
                           "Int32Array",
                           "Iterator",
                           "Map",
                           "Number",
                           "Object",
                           "Promise",
                           "Proxy",
                           "RangeError",
                           "ReferenceError",
                           "RegExp",
                           "Set",
                           "String",
                           "Symbol",
                           "SyntaxError",
                           "TypeError",
                           "Uint8Array",
                           "Uint8ClampedArray",
                           "Uint16Array",
                           "Uint32Array",
                           "URIError",
                           "WeakMap",
                           "WeakRef",
                           "WeakSet",
                           "JSON",
                           "Math",
                           "Reflect",
                           "atob",
                           "btoa"};
    EXPECT_EQ(keys_of(global), expected);
    for (const std::string& name : expected) {
        // These three can be neither overwritten nor deleted; every other name in the list is an
        // ordinary writable binding that does not show up in enumeration.
        const bool constant = name == "Infinity" || name == "NaN" || name == "undefined";
        EXPECT_EQ(attributes(global, key(name)), constant ? "---" : "W-C") << name;
    }
    // The global object refers to itself under this key.
    EXPECT_TRUE(get(global, "globalThis").same_handle(global));
    EXPECT_TRUE(get(global, "undefined").same_handle(Value::undefined()));
    EXPECT_TRUE(std::isnan(number(get(global, "NaN"))));
    EXPECT_EQ(number(get(global, "Infinity")), INFINITY);
    EXPECT_TRUE(get(global, "Proxy").same_handle(intrinsic(R::Proxy)));
    EXPECT_TRUE(get(global, "Math").same_handle(intrinsic(R::Math)));
    // This is the same function that Number.parseInt is compared with, so the two routes to
    // parseInt are tied together.
    EXPECT_TRUE(get(global, "parseInt").same_handle(record().global_functions[4]));
    EXPECT_TRUE(get(global, "Uint8ClampedArray").same_handle(constructor(P::Uint8ClampedArray)));
    // Constructors can be deleted; the three constants cannot.
    auto deleted = [&](std::string_view name) {
        // The result has two layers: no value means that the operation threw, while a value of
        // false means that the delete was refused.
        auto r = Object::internal_delete(agent, global, key(name));
        // A non-fatal check, since the fatal kind returns without a value and cannot be used in a
        // lambda that returns bool. The return below therefore tests the result again before
        // reading it.
        EXPECT_TRUE(r.has_value());
        return r && *r;
    };
    // This really removes the binding. "Array" appears in the list of absent names below to
    // confirm it.
    EXPECT_TRUE(deleted("Array"));
    EXPECT_FALSE(deleted("undefined"));
    EXPECT_FALSE(deleted("NaN"));
    // TypedArray and AsyncFunction exist as intrinsics of the realm but have no global name; a
    // script reaches them only through other objects.
    for (std::string_view absent :
         {"Array", "Atomics", "SharedArrayBuffer", "Float16Array", "TypedArray", "AsyncFunction"}) {
        auto d = Object::internal_get_own_property(agent, global, key(absent));
        // The outer value says that the lookup did not throw, the inner one whether the property
        // exists. An absent property is thus a successful lookup with nothing inside.
        ASSERT_TRUE(d.has_value());
        EXPECT_FALSE(d->has_value()) << absent;
    }
}

// Both realms live in one agent. Well-known symbols belong to the agent, so an object that defines
// an iterator in one realm works in the other, while constructors and prototypes are made anew for
// each realm.
TEST_F(IntrinsicTables, TwoRealmsShareTheWellKnownSymbolsOnly) {
    const uint32_t second = create_realm(agent);
    // The record is looked up by the index that create_realm returned, once the realm has been
    // created.
    const RealmRecord& b = agent.heap.realms[RealmIndex{second}];
    EXPECT_TRUE(get(b.constructors[uint8_t(P::Symbol)], "iterator")
                    .same_handle(get(constructor(P::Symbol), "iterator")));
    EXPECT_FALSE(b.constructors[uint8_t(P::Array)].same_handle(constructor(P::Array)));
    EXPECT_FALSE(b.function_prototype.same_handle(record().function_prototype));
    // The links stay inside the new realm: its Array points at its own Function.prototype, which
    // the line above has shown to be a different object from the first realm's.
    EXPECT_TRUE(prototype_of(b.constructors[uint8_t(P::Array)]).same_handle(b.function_prototype));
}

TEST_F(IntrinsicTables, TheIntrinsicsSurviveACollection) {
    // Garbage between the realms moves the second realm's objects down.
    for (int i = 0; i < 50; ++i) create_empty_object(agent, record().object_prototype);
    const uint32_t second = create_realm(agent);
    const auto report = heap_gc::collect_and_resize(agent.gc());
    // Without a real collection the checks below would prove nothing, so any other outcome ends
    // the test and prints the kind that blocked it.
    ASSERT_EQ(report.outcome, heap_gc::CollectionOutcome::Collected) << report.blocking_kind;
    // Looked up again from the index after the collection, so no record or handle from before it
    // is used.
    const RealmRecord& b = agent.heap.realms[RealmIndex{second}];
    EXPECT_EQ(keys_of(b.array_prototype).size(), 41u);
    // The property and the realm slot are separate references to one function. If the collector
    // updated only one of them after a move, the handles would no longer match.
    EXPECT_TRUE(get(b.array_prototype, symbol(WellKnownSymbol::Iterator))
                    .same_handle(realm_intrinsic(b, R::ArrayPrototypeValues)));
    EXPECT_TRUE(get(b.global_object, "Reflect").same_handle(realm_intrinsic(b, R::Reflect)));
    // Reflect has 13 functions and its tag, 14 keys in all, the same as in its full list above.
    EXPECT_EQ(keys_of(realm_intrinsic(b, R::Reflect)).size(), 14u);
}

// The capacity passed to the builder is an exact count, not just an upper limit. Going past it
// stops the process at the property that does not fit, and falling short stops it in build.
TEST_F(IntrinsicTables, FunctionBuilderStopsPastItsCapacity) {
    // A bare function is enough, because only its property table matters here and its behaviour is
    // never called.
    const Value f = create_builtin_function(agent, unsupported_builtin,
                                            {.name = "f", .length = 0, .realm = 0, .prefix = {}});
    // With a capacity of 1 the first property fits and the second does not. The death check runs
    // its statement in a child process, so f is still untouched in this one and can be used again
    // below.
    EXPECT_DEATH(BuiltinFunctionBuilder(agent, realm, f, 1)
                     .with_prototype_property(record().object_prototype)
                     .with_prototype_property(record().object_prototype),
                 "BuiltinFunctionBuilder::with_property_capacity value exceeded");
    // Nothing was added, so build finds 0 properties where 1 was announced.
    EXPECT_DEATH(BuiltinFunctionBuilder(agent, realm, f, 1).build(), "intrinsic property count");
    // Built, the function reports its table.
    BuiltinFunctionBuilder b(agent, realm, f, 1);
    // Fills the single announced place, so build accepts the count.
    b.with_species_getter();
    b.build();
    // "length" and "name" are not part of the capacity: one announced property gives three keys.
    EXPECT_EQ(keys_of(f), (Keys{"length", "name", std::string(kSpecies)}));
    // No prototype was given to the builder, so the function keeps the realm's Function.prototype.
    EXPECT_TRUE(prototype_of(f).same_handle(record().function_prototype));
}

}  // namespace
}  // namespace korva
