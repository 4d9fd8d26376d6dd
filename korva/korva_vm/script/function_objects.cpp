/*
 * Turns a compiled function template into a live function object, in one pass from record to heap
 * object. The template supplies strictness, kind, length, source range and code; the caller
 * supplies the name and the environments; the running execution context supplies the realm, source
 * and script or module. So the context of the declaring code must be running when this is called.
 * Generators and async generators also get a fresh "prototype" object before the function is
 * handed back. A step that cannot fail on a new object stops the engine if it does.
 */
#include "korva/korva_vm/script/function_objects.h"

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/properties.h"
#include "korva/korva_vm/object/function_create.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"

namespace korva::script {
namespace {

using bytecode::FunctionKind;

// A refusal (false) stops just as a thrown error does: the object was made a moment ago, so no
// script can have frozen it or defined the key.
void define_or_stop(Agent& agent, Value object, std::string_view key, const PropertyDescriptor& d) {
    auto defined = Object::internal_define_own_property(
        agent, object, PropertyKey{String::from_str(agent, key)}, d);
    if (!defined || !*defined) panic("defining a property of a new function failed");
}

}  // namespace

Value instantiate_function_template(Agent& agent,
                                    const bytecode::FunctionExpressionRecord& function, Value name,
                                    EnvironmentIndex environment, uint32_t private_environment) {
    const ExecutionContext& running = running_context(agent);
    ECMAScriptFunctionRecord f;
    f.script_or_module_kind = running.script_or_module_kind;
    f.script_or_module = running.script_or_module;
    f.environment = environment;
    f.private_environment = private_environment;
    f.realm = running.realm;
    f.source_code = running.source_code;
    f.strict = function.strict ? 1 : 0;
    f.this_mode = function.strict ? kThisModeStrict : kThisModeGlobal;
    f.body_kind = uint8_t(function.kind);
    // A plain function is a constructor whose "prototype" object is made
    // when first needed (the function has no backing object until then).
    f.constructor_status = function.kind == FunctionKind::Function ? 1 : 0;
    set_function_code(agent, f, function.executable);
    const uint32_t count = function.expected_argument_count;
    // The record holds the length in one byte, so 3 is stored as 3 and 255 as 255, while 300 is
    // stored as 255 and corrected on the backing object below.
    f.length = uint8_t(count >= 255 ? 255 : count);
    f.name = name;
    f.source_start = function.source_start;
    f.source_end = function.source_end;
    if (function.executable == 0) panic("a hoisted function is created with its compiled code");
    agent.add_allocated(kScriptFunctionRecordBytes);
    // The object is rooted from here on, since the allocations below may collect; it is read back
    // through the scope each time instead of being kept in a plain Value.
    RootScope scope(agent);
    ScopedValue object = ScopedValue::scope(
        agent,
        Value::heap(Tag::ECMAScriptFunction, agent.heap.functions.ecmascript.push(f).one_based));
    if (count > 255) {
        // A count past the record's length byte is written in full on the
        // backing object.
        const uint32_t backing = Object::create_backing_object(agent, object.get(agent));
        // The same attributes as an ordinary function length: not writable, not enumerable, but
        // configurable.
        auto set = PropertyStorage::set(
            agent, backing, object.get(agent), length_key(),
            PropertyDescriptor::data(Value::integer(int64_t(count)), false, false, true));
        if (!set) panic("Should perform GC here");
    }
    const RealmRecord& realm = realm_record(agent, running.realm);
    Value prototype_parent = Value::empty();
    // Only the two generator kinds go on; every other kind is complete here and returns.
    switch (function.kind) {
        case FunctionKind::Generator:
            prototype_parent = realm.generator_prototype;
            break;
        case FunctionKind::AsyncGenerator:
            prototype_parent = realm.async_generator_prototype;
            break;
        default:
            return object.get(agent);
    }
    if (prototype_parent.is_empty())
        panic("the realm has no prototype for a new function's prototype object");
    ScopedValue prototype = ScopedValue::scope(
        agent, OrdinaryObject::value_of(create_empty_object(agent, prototype_parent)));
    // Writable, but neither enumerable nor configurable, and the prototype object gets no
    // "constructor" property pointing back, since generators cannot be constructed.
    define_or_stop(agent, object.get(agent), "prototype",
                   PropertyDescriptor::data(prototype.get(agent), true, false, false));
    return object.get(agent);
}

}  // namespace korva::script
