/*
 * Builds the heap records of script functions and adds what the language hangs on them: a name,
 * constructor status and a "prototype". Creation fills a record from the running execution
 * context, pushes it, and adds a backing object only when the record cannot express the prototype
 * or the parameter count. Naming and then constructor status come after that, and both look at the
 * record's backing object to decide whether a property has to be written too. For the common case
 * named_function_create folds these steps into a single push. The last two functions define a
 * property and turn a refusal into a TypeError.
 */
#include "korva/korva_vm/object/function_create.h"

#include <string>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/internal_methods.h"
#include "korva/korva_vm/object/set_property.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Gives a reference into the heap's table. define_prototype asks for it only after its
// definitions, with the rooted handle, and does not hold one across them.
ECMAScriptFunctionRecord& function_at(Agent& agent, Value function) {
    if (function.tag() != Tag::ECMAScriptFunction)
        panic("a script function operation on another kind of function");
    return agent.heap.functions
        .ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}];
}

// Indexed by the value of FunctionNamePrefix, so the order must follow that enum. None has no
// entry and has to be tested before indexing. The trailing space is part of the resulting name.
constexpr std::string_view kPrefixes[3] = {"get ", "set ", "bound "};

// Defines on a fresh object, where no definition can be refused.
void define_on_fresh(Agent& agent, Value object, PropertyKey key,
                     const PropertyDescriptor& descriptor) {
    auto defined = Object::internal_define_own_property(agent, object, key, descriptor);
    if (!defined || !*defined)
        panic("internal error: entered unreachable code: a definition on a fresh object failed");
}

// A function whose prototype is not the realm's Function.prototype, or
// whose parameter count does not fit the record's length byte, has a
// backing object from the start: it takes "length" and the (still empty)
// name from the record, and a count past the length byte is written in
// full.
[[gnu::noinline]] void give_backing_object(Agent& agent, Value function,
                                           const FunctionCreationParams& params) {
    // The comparison uses the function's own realm, as stored in its record, so that "the default
    // prototype" means the default for this function.
    const uint32_t realm =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}]
            .realm;
    const Value function_prototype = agent.heap.realms[RealmIndex{realm}].function_prototype;
    const bool other_prototype =
        !params.prototype.is_empty() && !params.prototype.same_handle(function_prototype);
    // The callers' test, backed_from_the_start, is coarser and sends every explicitly given
    // prototype here. A function with two parameters that was passed its realm's own
    // Function.prototype therefore leaves again without a backing object.
    if (!other_prototype && params.parameter_count <= 255) return;
    const uint32_t backing = Object::create_backing_object(agent, function);
    if (other_prototype) Object::internal_set_prototype(agent, function, params.prototype);
    // The record's byte stops at 255, and that is what the backing object took over. For 300
    // parameters the property is set from 255 to 300 here; exactly 255 is already right.
    if (params.parameter_count > 255) {
        auto set = PropertyStorage::set(
            agent, backing, function, length_key(),
            PropertyDescriptor::data(Value::integer(int64_t(params.parameter_count)), false, false,
                                     true));
        if (!set) panic("Should perform GC here");
    }
}

// The name SetFunctionName gives for a key that is not a string taken as
// it is: a prefixed string, a symbol's description in brackets, or an
// integer's digits.
[[gnu::noinline]] Value prefixed_function_name(Agent& agent, PropertyKey key,
                                               FunctionNamePrefix prefix) {
    // With the getter prefix, the key "x" becomes "get x", the integer 7 "get 7", and a symbol
    // described as "foo" "get [foo]". Without a prefix that symbol gives "[foo]".
    const std::string_view prefix_text =
        prefix == FunctionNamePrefix::None ? "" : kPrefixes[uint8_t(prefix)];
    switch (key.tag()) {
        case Tag::String:
        case Tag::SmallString:
            return String::concat(agent, String::from_str(agent, prefix_text), key.value);
        case Tag::Symbol: {
            Value description = agent.heap.symbols[SymbolIndex{key.value.heap_index()}].description;
            // A symbol without a description yields the bare prefix and no brackets, unlike one
            // whose description is present but has no characters, which gives "[]".
            if (description.is_empty()) return String::from_str(agent, prefix_text);
            Value open = String::from_str(agent, std::string(prefix_text) + "[");
            return String::concat(agent, String::concat(agent, open, description),
                                  String::from_str(agent, "]"));
        }
        case Tag::Integer:
            return String::from_str(
                agent, std::string(prefix_text) + std::to_string(key.value.signed_payload()));
        default:
            panic("SetFunctionName of a key that is neither a string, a symbol nor an integer");
    }
}

[[gnu::noinline]] void set_backing_name(Agent& agent, uint32_t backing, Value function,
                                        Value name) {
    // This is a set and not a push, because a backing object made before the naming already took
    // the empty name from the record. The attributes are those the language gives a function's
    // name: only configurable.
    auto set = PropertyStorage::set(agent, backing, function, name_key(),
                                    PropertyDescriptor::data(name, false, false, true));
    if (!set) panic("Failed to allocate memory for the function name");
}

// MakeConstructor's definitions: a "prototype" object made now (or the one
// given), and the function's "prototype" property.
[[gnu::noinline]] void define_prototype(Agent& agent, Value function, bool writable_prototype,
                                        Value prototype) {
    // Creating the object and defining on it can allocate, so from here on the function is reached
    // through `held` and not through the parameter.
    RootScope scope(agent);
    ScopedValue held = ScopedValue::scope(agent, function);
    // A given prototype is used as it is and gets no "constructor" here. One made now inherits
    // from the running realm's Object.prototype and points back to the function.
    if (prototype.is_empty()) {
        const uint32_t realm = current_realm(agent);
        prototype = OrdinaryObject::value_of(
            create_empty_object(agent, agent.heap.realms[RealmIndex{realm}].object_prototype));
        define_on_fresh(agent, prototype, intrinsic_key(agent, "constructor"),
                        PropertyDescriptor::data(held.get(agent), true, false, true));
    }
    // Neither enumerable nor configurable; writability is the only attribute left to the caller.
    define_on_fresh(agent, held.get(agent), intrinsic_key(agent, "prototype"),
                    PropertyDescriptor::data(prototype, writable_prototype, false, false));
    // Set once "prototype" is defined: a base constructor without a backing
    // object would read as one whose prototype object is still to be made.
    function_at(agent, held.get(agent)).constructor_status = 1;
}

}  // namespace

ScriptOrModule running_script_or_module(const Agent& agent) {
    // Searches from the newest context to the oldest, passing over those that belong to no script
    // or module. Testing before the decrement keeps the unsigned index in range: three contexts
    // are visited as 2, 1, 0, and an empty stack goes straight to the empty result.
    for (size_t i = agent.execution_context_stack.size(); i-- > 0;) {
        const ExecutionContext& c = agent.execution_context_stack[i];
        if (c.script_or_module_kind != kScriptOrModuleNone)
            return {c.script_or_module_kind, c.script_or_module};
    }
    return {};
}

void set_function_code(const Agent& agent, ECMAScriptFunctionRecord& f, uint32_t executable) {
    // `executable` is one-based, so 5 reads entry 4 and 0 means no code. At most one of the
    // record's two fields ends up non-zero, and both are written each time so that no old number
    // stays behind.
    if (executable != 0 && executable <= agent.executables.size() &&
        agent.executables[executable - 1].uncompiled) {
        f.executable = 0;
        f.uncompiled = executable;
        return;
    }
    f.executable = executable;
    f.uncompiled = 0;
}

namespace {

// The record OrdinaryFunctionCreate makes, not yet in the heap.
[[gnu::always_inline]] inline ECMAScriptFunctionRecord function_record_of(
    const Agent& agent, const FunctionCreationParams& params) {
    // The realm and the source code come from the running context, so a function cannot be made on
    // an empty stack.
    if (agent.execution_context_stack.empty()) panic("Agent is corrupted");
    const ExecutionContext& running = agent.execution_context_stack.back();
    ECMAScriptFunctionRecord f;
    // With an explicit private environment, strictness comes from the parameters alone and the
    // running context need not be running script. Otherwise both are inherited, and the parameters
    // can add strictness but not remove it.
    if (params.explicit_private_environment) {
        f.private_environment = params.private_environment;
        f.strict = params.strict ? 1 : 0;
    } else {
        if (!running.runs_script()) panic("Agent is corrupted");
        f.private_environment = running.private_environment;
        f.strict = (running.strict == 1 || params.strict) ? 1 : 0;
    }
    f.realm = running.realm;
    // This may come from an older context than the realm and source code do, because the search
    // passes over contexts without a script or module.
    const ScriptOrModule script = running_script_or_module(agent);
    f.script_or_module_kind = script.kind;
    f.script_or_module = script.index;
    f.source_code = running.source_code;
    f.environment = params.environment;
    // Needs `f.strict` set above. Lexical is tested first, so an arrow function in strict code is
    // lexical and not strict.
    f.this_mode = params.lexical_this ? kThisModeLexical
                  : f.strict          ? kThisModeStrict
                                      : kThisModeGlobal;
    f.constructor_status = 0;
    f.body_kind = params.kind;
    set_function_code(agent, f, params.executable);
    // Saturates instead of wrapping: 256 is stored as 255, not as 0, and give_backing_object
    // writes the full count afterwards.
    f.length = uint8_t(params.parameter_count >= 255 ? 255 : params.parameter_count);
    f.source_start = params.source_start;
    f.source_end = params.source_end;
    return f;
}

[[gnu::always_inline]] inline Value push_function_record(Agent& agent,
                                                         const ECMAScriptFunctionRecord& f) {
    agent.add_allocated(kScriptFunctionRecordBytes);
    return Value::heap(Tag::ECMAScriptFunction,
                       agent.heap.functions.ecmascript.push_in_line(f).one_based);
}

// Whether a function made with `params` has a backing object from the start.
bool backed_from_the_start(const FunctionCreationParams& params) {
    return !params.prototype.is_empty() || params.parameter_count > 255;
}

}  // namespace

Value ordinary_function_create(Agent& agent, const FunctionCreationParams& params) {
    // The record must be in the heap first, since give_backing_object finds it through the handle
    // and reads the realm from it.
    const Value function = push_function_record(agent, function_record_of(agent, params));
    if (backed_from_the_start(params)) [[unlikely]]
        give_backing_object(agent, function, params);
    return function;
}

Value named_function_create(Agent& agent, const FunctionCreationParams& params, PropertyKey key,
                            bool constructor) {
    // A symbol or integer key needs a name string to be built, and a function with a backing
    // object needs its name written there too. Both take the separate steps, in this order:
    // create, name, make a constructor.
    if (!key.value.is_string() || backed_from_the_start(params)) [[unlikely]] {
        const Value function = ordinary_function_create(agent, params);
        set_function_name(agent, function, key, FunctionNamePrefix::None);
        if (constructor) make_constructor(agent, function, true);
        return function;
    }
    // Without a backing object the name is the record's, and a constructor
    // makes its "prototype" when first needed (see `make_constructor`).
    ECMAScriptFunctionRecord f = function_record_of(agent, params);
    // These are the values that set_function_name and make_constructor would write into a record
    // without a backing object. Filling them in before the push saves looking the record up again.
    f.name = key.value;
    f.constructor_status = constructor ? 1 : 0;
    return push_function_record(agent, f);
}

void set_function_name(Agent& agent, Value function, PropertyKey key, FunctionNamePrefix prefix) {
    // The name is finished before the record reference is taken, as building it can allocate
    // strings. A string key without a prefix is used directly.
    const Value name = prefix == FunctionNamePrefix::None && key.value.is_string()
                           ? key.value
                           : prefixed_function_name(agent, key, prefix);
    ECMAScriptFunctionRecord& f = function_at(agent, function);
    // A function is named once; callers must not name one that already has a name.
    if (!f.name.is_empty()) panic("assertion failed: function.name.is_none()");
    f.name = name;
    // Once a backing object exists it holds "name" as a property, so writing the record alone
    // would leave that property empty.
    if (f.backing_object != 0) set_backing_name(agent, f.backing_object, function, name);
}

void make_constructor(Agent& agent, Value function, bool writable_prototype, Value prototype) {
    // Only a writable prototype that was not supplied can wait, because the object made later has
    // no place to find a given value or a read-only wish.
    if (prototype.is_empty() && writable_prototype && function.tag() == Tag::ECMAScriptFunction) {
        // Most functions made this way are never read for their
        // "prototype": its object, and the backing object that holds it,
        // are made when first needed (object/backing_objects.cpp).
        ECMAScriptFunctionRecord& f = function_at(agent, function);
        // Status 1 stands for a pending "prototype" only while there is no backing object. With
        // one, the property has to be defined at once below.
        if (f.backing_object == 0) {
            f.constructor_status = 1;
            return;
        }
    }
    define_prototype(agent, function, writable_prototype, prototype);
}

void make_generator_prototype(Agent& agent, Value function, bool async) {
    const RealmRecord& realm = agent.heap.realms[RealmIndex{current_realm(agent)}];
    const Value parent = async ? realm.async_generator_prototype : realm.generator_prototype;
    // Unlike define_prototype, this gives the object no "constructor" and leaves the constructor
    // status alone, since generator functions cannot be called with `new`.
    const Value prototype = OrdinaryObject::value_of(create_empty_object(agent, parent));
    define_on_fresh(agent, function, intrinsic_key(agent, "prototype"),
                    PropertyDescriptor::data(prototype, true, false, false));
}

JsResult<> create_data_property_or_throw(Agent& agent, Value object, PropertyKey key, Value value) {
    JsResult<bool> defined = false;
    // The quick attempt needs no roots. Its result may be an error or a refusal as well as a
    // success, and all three are handled by the common code below.
    if (auto quick = try_create_data_property(agent, object, key, value)) {
        defined = *quick;
    } else {
        RootScope scope(agent);
        const bool heap_key = key.tag() == Tag::String || key.tag() == Tag::Symbol;
        // Undefined only fills the slot for keys that need no rooting; it is not read back, as the
        // same flag guards the read.
        ScopedValue key_root = ScopedValue::scope(agent, heap_key ? key.value : Value::undefined());
        defined = Object::internal_define_own_property(
            agent, object, key, PropertyDescriptor::data(value, true, true, true));
        // Taken back while the root scope is still open, because the error message below displays
        // the key after the scope has closed.
        if (heap_key) key = PropertyKey{key_root.get(agent)};
    }
    // The error has to be returned first; only then does the result hold a boolean to test.
    KORVA_RETURN_IF_ERROR(defined);
    if (*defined) return {};
    return fail(throw_exception_with_message(
        agent, ExceptionType::TypeError,
        "Could not create property '" + display_key(agent, key) + "'."));
}

// Takes a whole descriptor, accessors included, and goes straight to the full method without a
// quick attempt.
JsResult<> define_property_or_throw(Agent& agent, Value object, PropertyKey key,
                                    const PropertyDescriptor& descriptor) {
    RootScope scope(agent);
    // Heap keys move in a collection; inline keys and private names do not.
    const bool heap_key = key.tag() == Tag::String || key.tag() == Tag::Symbol;
    ScopedValue key_root = ScopedValue::scope(agent, heap_key ? key.value : Value::undefined());
    KORVA_TRY(defined, Object::internal_define_own_property(agent, object, key, descriptor));
    if (*defined) return {};
    // Only a refusal needs the key again, for the message; an error from the definition has
    // already been returned as it is.
    const PropertyKey again = heap_key ? PropertyKey{key_root.get(agent)} : key;
    return fail(throw_exception_with_message(
        agent, ExceptionType::TypeError,
        "Failed to defined property '" + display_key(agent, again) + "' on object"));
}

}  // namespace korva
