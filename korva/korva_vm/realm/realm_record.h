#pragma once
// The realm record as environments, calls and jobs read it: the global
// environment, the global object and the intrinsic prototypes they use. The
// realm code creates realms and fills the intrinsics; an Agent holds at most
// 256 realms.
#include <cstdint>
#include <string_view>

#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct RealmKind {
    static constexpr std::string_view name = "Realm";
};
using RealmIndex = HeapIndex<RealmKind>;

inline constexpr uint32_t kMaxRealms = 256;

// The agent's first realm. An object of a kind whose record names no realm
// (arrays, RegExps, keyed and weak collections, promises, dates, buffers and
// views, iterators, bound and promise functions) takes this realm's default
// prototype for its kind while it has no backing object; one made while
// another realm runs gets a backing object in that realm's prototype from
// the start (`Object::keep_running_realm_prototype`). Builtin functions read
// their own record's realm.
inline constexpr uint32_t kHomeRealm = 1;

// The prototype intrinsics, by the number that names each.
enum class ProtoIntrinsic : uint8_t {
    AggregateError = 0,
    Array = 1,
    ArrayBuffer = 2,
    ArrayIterator = 3,
    AsyncFunction = 4,
    AsyncGenerator = 5,
    AsyncGeneratorFunction = 6,
    BigInt = 7,
    BigInt64Array = 8,
    BigUint64Array = 9,
    Boolean = 10,
    DataView = 11,
    Date = 12,
    Error = 13,
    EvalError = 14,
    FinalizationRegistry = 15,
    Float32Array = 16,
    Float64Array = 17,
    Function = 18,
    Generator = 19,
    GeneratorFunction = 20,
    Int16Array = 21,
    Int32Array = 22,
    Int8Array = 23,
    Iterator = 24,
    Map = 25,
    MapIterator = 26,
    Number = 27,
    Object = 28,
    Promise = 29,
    RangeError = 30,
    ReferenceError = 31,
    RegExp = 32,
    Set = 33,
    SetIterator = 34,
    String = 35,
    StringIterator = 36,
    RegExpStringIterator = 37,
    Symbol = 38,
    SyntaxError = 39,
    TypeError = 40,
    Uint16Array = 41,
    Uint32Array = 42,
    Uint8Array = 43,
    Uint8ClampedArray = 44,
    URIError = 45,
    WeakMap = 46,
    WeakRef = 47,
    WeakSet = 48,
};
inline constexpr uint32_t kProtoIntrinsicCount = 49;

// The global functions (eval, isFinite, isNaN, parseFloat, parseInt,
// decodeURI, decodeURIComponent, encodeURI, encodeURIComponent, escape,
// unescape), in that order.
inline constexpr uint32_t kGlobalFunctionCount = 11;

// The intrinsics that have neither a prototype member nor a field of their
// own: constructors and objects without a ProtoIntrinsic, the namespaces,
// and the functions that the engine finds by identity.
enum class RealmIntrinsic : uint8_t {
    TypedArray = 0,               // %TypedArray%
    TypedArrayPrototype = 1,      // %TypedArray.prototype%
    Proxy = 2,                    // %Proxy%
    ThrowTypeError = 3,           // %ThrowTypeError%
    AsyncIteratorPrototype = 4,   // %AsyncIteratorPrototype%
    Json = 5,                     // %JSON%
    Math = 6,                     // %Math%
    Reflect = 7,                  // %Reflect%
    ObjectPrototypeToString = 8,  // %Object.prototype.toString%
    ArrayPrototypeSort = 9,
    ArrayPrototypeToString = 10,
    ArrayPrototypeValues = 11,
    ArrayIteratorNext = 12,  // %ArrayIteratorPrototype%.next
    DatePrototypeToUtcString = 13,
    GeneratorNext = 14,  // %GeneratorPrototype%.next
    MapPrototypeEntries = 15,
    SetPrototypeValues = 16,
    RegExpPrototypeExec = 17,
    StringPrototypeTrimEnd = 18,
    StringPrototypeTrimStart = 19,
    TypedArrayPrototypeValues = 20,
};
inline constexpr uint32_t kRealmIntrinsicCount = 21;

struct RealmRecord {
    uint32_t global_environment = 0;  // 0: none yet
    // The first of the realm's run of intrinsic shapes (0: not made yet):
    // first + 1 an array with the realm's array prototype and no backing
    // object, first + 2 a Number wrapper, first + 3 a String wrapper.
    uint32_t intrinsic_shapes = 0;
    Value global_object = Value::empty();
    // The prototypes that property reads on primitives and the starts of
    // generator functions use (empty until the intrinsics exist).
    Value object_prototype = Value::empty();
    Value boolean_prototype = Value::empty();
    Value number_prototype = Value::empty();
    Value bigint_prototype = Value::empty();
    Value string_prototype = Value::empty();
    Value symbol_prototype = Value::empty();
    Value generator_prototype = Value::empty();
    Value async_generator_prototype = Value::empty();
    // The default prototypes of exotic objects that have no backing object
    // (empty until the intrinsics exist): functions, arrays, promises, maps,
    // sets, and errors by their ExceptionType.
    Value function_prototype = Value::empty();
    Value array_prototype = Value::empty();
    Value promise_prototype = Value::empty();
    Value map_prototype = Value::empty();
    Value set_prototype = Value::empty();
    Value error_prototypes[8] = {Value::empty(), Value::empty(), Value::empty(), Value::empty(),
                                 Value::empty(), Value::empty(), Value::empty(), Value::empty()};
    // The default prototypes of the other kinds, by ProtoIntrinsic (the
    // members with a field above are read there: `default_prototype`).
    Value prototypes[kProtoIntrinsicCount] = {};
    // The intrinsic constructors, by ProtoIntrinsic (empty for the members
    // without one and until the intrinsics exist).
    Value constructors[kProtoIntrinsicCount] = {};
    // The global function records, in the order of kGlobalFunctionCount
    // (empty until the intrinsics exist).
    Value global_functions[kGlobalFunctionCount] = {};
    // The intrinsics named by RealmIntrinsic (empty until they exist).
    Value intrinsics[kRealmIntrinsicCount] = {};
};

inline Value realm_intrinsic(const RealmRecord& realm, RealmIntrinsic member) {
    return realm.intrinsics[uint8_t(member)];
}

// The field that holds the realm's prototype intrinsic `member`.
inline Value& prototype_slot(RealmRecord& realm, ProtoIntrinsic member) {
    switch (member) {
        case ProtoIntrinsic::Object:
            return realm.object_prototype;
        case ProtoIntrinsic::Boolean:
            return realm.boolean_prototype;
        case ProtoIntrinsic::Number:
            return realm.number_prototype;
        case ProtoIntrinsic::BigInt:
            return realm.bigint_prototype;
        case ProtoIntrinsic::String:
            return realm.string_prototype;
        case ProtoIntrinsic::Symbol:
            return realm.symbol_prototype;
        case ProtoIntrinsic::Generator:
            return realm.generator_prototype;
        case ProtoIntrinsic::AsyncGenerator:
            return realm.async_generator_prototype;
        case ProtoIntrinsic::Function:
            return realm.function_prototype;
        case ProtoIntrinsic::Array:
            return realm.array_prototype;
        case ProtoIntrinsic::Promise:
            return realm.promise_prototype;
        case ProtoIntrinsic::Map:
            return realm.map_prototype;
        case ProtoIntrinsic::Set:
            return realm.set_prototype;
        case ProtoIntrinsic::Error:
            return realm.error_prototypes[0];
        case ProtoIntrinsic::AggregateError:
            return realm.error_prototypes[1];
        case ProtoIntrinsic::EvalError:
            return realm.error_prototypes[2];
        case ProtoIntrinsic::RangeError:
            return realm.error_prototypes[3];
        case ProtoIntrinsic::ReferenceError:
            return realm.error_prototypes[4];
        case ProtoIntrinsic::SyntaxError:
            return realm.error_prototypes[5];
        case ProtoIntrinsic::TypeError:
            return realm.error_prototypes[6];
        case ProtoIntrinsic::URIError:
            return realm.error_prototypes[7];
        default:
            return realm.prototypes[uint8_t(member)];
    }
}

// The realm's prototype intrinsic `member` (empty until it exists).
inline Value default_prototype(const RealmRecord& realm, ProtoIntrinsic member) {
    return prototype_slot(const_cast<RealmRecord&>(realm), member);
}

}  // namespace korva
