#pragma once
// The heap records of the function kinds that a call reads. A function is
// an object value whose tag selects the kind (13..19) and, except for the
// proxy revoker, indexes the kind's vector.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/env/environment_records.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// ECMAScript function record (tag 15). `this_mode`: 0 lexical, 1 strict,
// 2 global. `constructor_status`: 0 not a constructor, 1 base, 2 or more a
// class constructor. `body_kind`: 0, 4, 5 plain; 2 generator; 1, 6 async; 3
// async generator.
struct ECMAScriptFunctionRecord {
    uint8_t script_or_module_kind = 2;  // 0 script, 1 module, 2 none
    // "length" while the function has no backing object.
    uint8_t length = 0;
    uint32_t script_or_module = 0;
    EnvironmentIndex environment;
    uint32_t private_environment = 0;
    Value home_object = Value::empty();
    uint32_t realm = 0;
    uint32_t source_code = 0;
    uint8_t strict = 0;
    uint8_t this_mode = 0;
    uint8_t constructor_status = 0;
    uint8_t body_kind = 0;
    uint32_t executable = 0;  // 0: no compiled code
    // The Executable of a body not compiled yet (`executable` is 0 until
    // the first call compiles it).
    uint32_t uncompiled = 0;
    uint32_t backing_object = 0;
    // "name" while the function has no backing object (empty: the empty
    // string).
    Value name = Value::empty();
    // The function's text: byte offsets into the source `source_code`
    // names (a class constructor covers its whole class).
    uint32_t source_start = 0;
    uint32_t source_end = 0;
};
// A base constructor without a backing object has not made its
// "prototype" object yet: the first need of it (or of any own property
// but "length" and "name") makes both, as MakeConstructor would have.
// No other state has constructor status 1 without a backing object.
inline bool prototype_pending(const ECMAScriptFunctionRecord& f) {
    return f.constructor_status == 1 && f.backing_object == 0;
}
inline constexpr uint8_t kThisModeLexical = 0;
inline constexpr uint8_t kThisModeStrict = 1;
inline constexpr uint8_t kThisModeGlobal = 2;
inline constexpr uint32_t kScriptFunctionRecordBytes = 68;
static_assert(sizeof(ECMAScriptFunctionRecord) <= kScriptFunctionRecordBytes);

// A builtin's behaviour: (agent, this value, arguments, new target or
// empty) → completion.
using BuiltinBehaviour = JsResult<Value> (*)(Agent& agent, Value this_value,
                                             std::span<Value> arguments, Value new_target);

// Builtin function record (tag 14).
struct BuiltinFunctionRecord {
    BuiltinBehaviour behaviour = nullptr;
    uint32_t realm = 0;
    bool constructor = false;
    Value name = Value::empty();
    uint32_t length = 0;
    uint32_t backing_object = 0;
    // The id of a builtin the engine recognises by its behaviour (44: none).
    uint8_t known_builtin_id = 44;
};

// Bound function record (tag 13).
struct BoundFunctionRecord {
    Value bound_this = Value::undefined();
    Value target = Value::empty();  // a function value
    std::vector<Value> bound_arguments;
    uint32_t backing_object = 0;
    uint8_t length = 0;
    // Whether the function has [[Construct]]: its target's, fixed when it
    // is made.
    bool constructor = false;
    Value name = Value::empty();
};

// Promise resolving function record (tag 17). `kind`: 1 reject, otherwise
// resolve.
// The two functions of a pair name each other (`partner`) and share their
// already-resolved state: the first call of either one sets it on both.
struct PromiseResolvingFunctionRecord {
    uint32_t promise = 0;
    uint8_t must_be_unresolved = 0;
    uint8_t kind = 0;
    uint32_t backing_object = 0;
    uint32_t partner = 0;
    uint8_t already_resolved = 0;
};
inline constexpr uint8_t kResolvingReject = 1;

// Builtin constructor function record (tag 16): the default constructor of
// a class without a written one, made by the class instructions with its
// backing object ("length", "name", "prototype") from the start. It keeps
// what instance initialisation needs: the class scope and private
// environment the field code closes over, that code (0: none) and whether
// the class is derived.
struct BuiltinConstructorFunctionRecord {
    Value class_name = Value::empty_string();
    EnvironmentIndex environment;
    uint32_t realm = 0;
    uint32_t source_code = 0;
    uint32_t backing_object = 0;
    uint32_t field_initializer = 0;
    // The class prototype, which is also the fixed "prototype" of the
    // backing object: the home object of the field code.
    Value prototype = Value::empty();
    uint32_t private_environment = 0;
    uint32_t source_start = 0;
    uint32_t source_end = 0;
    uint8_t derived = 0;
    uint8_t script_or_module_kind = 2;
    uint32_t script_or_module = 0;
};
inline constexpr uint32_t kDefaultConstructorRecordBytes = 48;

// Promise finally function record (tag 18). `kind`: 0 thenFinally, 1
// catchFinally (`first` onFinally, `second` the constructor), 2 a value
// thunk (`first` the value), 3 a thrower (`first` the reason).
struct PromiseFinallyFunctionRecord {
    uint32_t kind = 0;
    Value first = Value::undefined();
    Value second = Value::undefined();
    uint32_t backing_object = 0;
};
inline constexpr uint32_t kFinallyThen = 0;
inline constexpr uint32_t kFinallyCatch = 1;
inline constexpr uint32_t kFinallyValueThunk = 2;
inline constexpr uint32_t kFinallyThrower = 3;
inline constexpr uint32_t kFinallyFunctionRecordBytes = 24;

struct BoundFunctionKind {
    static constexpr std::string_view name = "BoundFunction";
};
struct BuiltinFunctionKind {
    static constexpr std::string_view name = "BuiltinFunction";
};
struct ECMAScriptFunctionKind {
    static constexpr std::string_view name = "ECMAScriptFunction";
};
struct PromiseResolvingFunctionKind {
    static constexpr std::string_view name = "BuiltinPromiseResolvingFunction";
};
struct BuiltinConstructorFunctionKind {
    static constexpr std::string_view name = "BuiltinConstructorFunction";
};
struct PromiseFinallyFunctionKind {
    static constexpr std::string_view name = "BuiltinPromiseFinallyFunction";
};

struct FunctionVectors {
    HeapVector<BoundFunctionKind, BoundFunctionRecord> bound;
    HeapVector<BuiltinFunctionKind, BuiltinFunctionRecord> builtin;
    HeapVector<ECMAScriptFunctionKind, ECMAScriptFunctionRecord> ecmascript;
    HeapVector<PromiseResolvingFunctionKind, PromiseResolvingFunctionRecord> resolving;
    HeapVector<BuiltinConstructorFunctionKind, BuiltinConstructorFunctionRecord> constructors;
    HeapVector<PromiseFinallyFunctionKind, PromiseFinallyFunctionRecord> finally_functions;
};

}  // namespace korva
