// Function.prototype apply, bind, call, toString and [Symbol.hasInstance].
#include <cmath>
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/fundamental_objects.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/function_records.h"
#include "korva/korva_vm/object/instance_of.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/key_sets.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/prototypes.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/script/script.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// A bound name longer than this keeps the target's name without "bound ".
constexpr size_t kMaxPrefixedNameBytes = 4096;

// Calls `function` with the rooted argument list.
JsResult<Value> call_with_list(Agent& agent, Value function, Value this_argument,
                               std::vector<Value> list) {
    // The span points into `list`, which is taken by value and so stays alive until the call has
    // returned.
    return call(agent, function, this_argument, std::span<Value>(list.data(), list.size()));
}

// The bound function's "length" from the target's own "length": +Infinity
// stays, other numbers lose the bound argument count (never below 0),
// anything else is 0.
double bound_length(Agent& agent, Value target_length, size_t bound_count) {
    // A target length of 3 with 1 bound argument gives 2, and 1 with 4 bound gives 0. A fraction
    // is cut before the subtraction: 2.7 with 1 bound gives 1.
    if (!target_length.is_number()) return 0;
    const double length = Number::to_f64(agent, target_length);
    if (std::isnan(length)) return 0;
    if (std::isinf(length)) return length > 0 ? length : 0;
    const double integer = std::trunc(length);
    const double result = integer - double(bound_count);
    return result > 0 ? result : 0;
}

}  // namespace

JsResult<Value> function_prototype_apply(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    if (!this_value.is_function()) return fail(type_error(agent, messages::kNotCallableValue));
    const Value this_argument = argument(arguments, 0);
    const Value array_like = argument(arguments, 1);
    // f.apply(x) and f.apply(x, null) are calls without arguments; any other second argument must
    // convert to a list.
    if (array_like.is_undefined_or_null()) return call(agent, this_value, this_argument, {});
    // Reading the array-like's elements can run getters, and with them a collection. The function
    // and its this value are therefore rooted first and read back from their scopes for the call.
    RootScope scope(agent);
    const ScopedValue function = ScopedValue::scope(agent, this_value);
    const ScopedValue bound_this = ScopedValue::scope(agent, this_argument);
    JsResult<std::vector<Value>> list = create_list_from_array_like(agent, array_like);
    KORVA_RETURN_IF_ERROR(list);
    return call_with_list(agent, function.get(agent), bound_this.get(agent), std::move(*list));
}

JsResult<Value> function_prototype_call(Agent& agent, Value this_value, std::span<Value> arguments,
                                        Value) {
    if (!this_value.is_function()) return fail(type_error(agent, messages::kNotCallableValue));
    const Value this_argument = argument(arguments, 0);
    // f.call(o, 1, 2) passes o as this and (1, 2) as arguments. subspan(1) needs at least one
    // element, so an empty span is passed on as it is.
    return call(agent, this_value, this_argument,
                arguments.empty() ? arguments : arguments.subspan(1));
}

// Creates the bound function first, then gives it the target's prototype, and last works out its
// length and name. These are taken once, at bind time: a later change to the target's length or
// name doesn't reach the bound function.
JsResult<Value> function_prototype_bind(Agent& agent, Value this_value, std::span<Value> arguments,
                                        Value) {
    if (!this_value.is_function())
        return fail(type_error(agent, messages::kCannotBindNonCallableObject));
    RootScope scope(agent);
    const ScopedValue target = ScopedValue::scope(agent, this_value);
    const std::span<Value> bound_arguments = arguments.empty() ? arguments : arguments.subspan(1);
    // Asked before the bound function exists, so a failure here returns with nothing created.
    JsResult<std::optional<Value>> prototype = internal_get_prototype_of(agent, this_value);
    KORVA_RETURN_IF_ERROR(prototype);
    const Value made = create_bound_function(
        agent, target.get(agent), argument(arguments, 0),
        std::span<const Value>(bound_arguments.data(), bound_arguments.size()));
    // The target's prototype now, kept on a backing object unless it is
    // the default a bound function without one answers.
    const Value default_prototype = realm_record(agent, kHomeRealm).function_prototype;
    // An empty optional stands for a null prototype. It differs from the default too, so it must
    // be stored explicitly.
    if (!*prototype || !(*prototype)->same_handle(default_prototype))
        Object::internal_set_prototype(agent, made, *prototype);
    // The reads of the target's length and name below can run getters, so the new function is
    // rooted across them and read back afterwards.
    const ScopedValue bound = ScopedValue::scope(agent, made);

    double length = 0;
    // Only an own "length" counts: a target that merely inherits one leaves `length` at 0. The
    // value itself is then read with get, which also runs an accessor, and its error ends the
    // bind.
    JsResult<std::optional<PropertyDescriptor>> own_length =
        Object::internal_get_own_property(agent, target.get(agent), length_key());
    KORVA_RETURN_IF_ERROR(own_length);
    if (*own_length) {
        JsResult<Value> target_length = get(agent, target.get(agent), length_key());
        KORVA_RETURN_IF_ERROR(target_length);
        length = bound_length(agent, *target_length, bound_arguments.size());
    }
    JsResult<Value> target_name = get(agent, target.get(agent), name_key());
    KORVA_RETURN_IF_ERROR(target_name);
    // A name that isn't a string counts as empty, which leaves just "bound " with its trailing
    // space.
    Value name = Value::small_string("bound ");
    if (target_name->is_string()) {
        std::string text = text_for_message(agent, *target_name);
        // The limit is compared with the target's name alone: "add" becomes "bound add", a name of
        // exactly 4096 bytes still gets the prefix, and one of 4097 is reused unchanged.
        name = text.size() > kMaxPrefixedNameBytes ? *target_name
                                                   : String::from_str(agent, "bound " + text);
    }

    const Value function = bound.get(agent);
    BoundFunctionRecord& record =
        agent.heap.functions.bound[HeapIndex<BoundFunctionKind>{function.heap_index()}];
    // The record keeps the length in one byte, so 300 or +Infinity is stored as 255. The clamp
    // must come before the cast, since converting an out-of-range double to uint8_t is undefined.
    record.length = uint8_t(length > 255 ? 255 : length);
    record.name = name;
    const bool has_backing = record.backing_object != 0;
    // A real property is needed when a backing object already exists or when the byte above can't
    // hold the length. In the example of 300, the property carries the exact number.
    if (has_backing || length > 255) {
        const Value length_value = Number::from_f64(agent, length);
        auto defined = Object::internal_define_own_property(
            agent, function, length_key(),
            PropertyDescriptor::data(length_value, false, false, true));
        // Neither an error nor a refusal is expected on a function made just above, so both stop
        // the program instead of throwing into the script.
        if (!defined || !*defined) panic("Failed to allocate memory for the function length");
    }
    if (has_backing) {
        auto defined = Object::internal_define_own_property(
            agent, function, name_key(), PropertyDescriptor::data(name, false, false, true));
        if (!defined || !*defined) panic("Failed to allocate memory for the function name");
    }
    return function;
}

namespace {

constexpr std::string_view kNativeFunctionText = "function () { [ native code ] }";

// In UTF-8 the second and later bytes of a character have the top bits 10: 0xA9 masks to 0x80 and
// matches, 'a' (0x61) masks to 0x40 and doesn't.
bool is_continuation_byte(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The exact text a script function was written with: its slice of the
// source it was compiled from.
Value script_function_text(Agent& agent, Value function) {
    const ECMAScriptFunctionRecord& f =
        agent.heap.functions.ecmascript[HeapIndex<ECMAScriptFunctionKind>{function.heap_index()}];
    // Code compiled without a source record (straight into an Executable)
    // has no text to show: it answers the native form.
    if (f.source_code == 0) return String::from_str(agent, kNativeFunctionText);
    // The records are read in place: the script library sits above this one.
    const script::ScriptRecords* records = agent.script_records.get();
    // Source numbers start at 1, with 0 meaning none, so number 1 is source_codes[0] and the
    // largest valid number equals size().
    if (!records || f.source_code > records->source_codes.size() ||
        !records->source_codes[f.source_code - 1].text)
        panic("Function.prototype.toString: a script function with an unknown source");
    const std::string& text = *records->source_codes[f.source_code - 1].text;
    // Byte offsets, with the end exclusive: in "let f = function(){}" the function runs from 8 to
    // 20.
    const uint32_t start = f.source_start;
    const uint32_t end = f.source_end;
    // Ruling out start > end keeps the unsigned end - start below from wrapping, and the second
    // test keeps the slice inside the text.
    if (start > end || end > text.size())
        panic("Function.prototype.toString: a source slice outside its source");
    // An offset equal to text.size() has no byte to look at and counts as a boundary, hence the
    // size test before each read. A slice cut inside a character would not be valid UTF-8.
    if ((start < text.size() && is_continuation_byte(uint8_t(text[start]))) ||
        (end < text.size() && is_continuation_byte(uint8_t(text[end]))))
        panic("Function.prototype.toString: a source slice off a character boundary");
    return String::from_str(agent, std::string_view(text).substr(start, end - start));
}

}  // namespace

JsResult<Value> function_prototype_to_string(Agent& agent, Value this_value, std::span<Value>,
                                             Value) {
    // The tag alone picks the form, and a receiver with a tag not listed here gets the TypeError.
    switch (this_value.tag()) {
        case Tag::ECMAScriptFunction:
            return script_function_text(agent, this_value);
        case Tag::BuiltinFunction: {
            const BuiltinFunctionRecord& f =
                agent.heap.functions
                    .builtin[HeapIndex<BuiltinFunctionKind>{this_value.heap_index()}];
            if (f.name.is_empty()) return String::from_str(agent, kNativeFunctionText);
            // A builtin named "push" answers "function push() { [ native code ] }".
            return String::from_str(
                agent, "function " + text_for_message(agent, f.name) + "() { [ native code ] }");
        }
        case Tag::BuiltinConstructorFunction:
            return String::from_str(agent, "class { [ native code ] }");
        // These answer the nameless form, even though a bound function's record does hold a name.
        case Tag::BoundFunction:
        case Tag::BuiltinPromiseResolvingFunction:
        case Tag::BuiltinPromiseFinallyFunction:
            return String::from_str(agent, kNativeFunctionText);
        default:
            return fail(type_error(agent, messages::kNotCallableValue));
    }
}

JsResult<Value> function_prototype_has_instance(Agent& agent, Value this_value,
                                                std::span<Value> arguments, Value) {
    // The receiver isn't checked here but handed on as it is; a missing argument is tested as
    // undefined.
    JsResult<bool> answer = ordinary_has_instance(agent, this_value, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(answer);
    return Value::boolean(*answer);
}

}  // namespace korva
