/*
 * Carries values across the boundary between the engine and its host: script results and thrown
 * values go out as plain C++ data, host bytes and global reads come in. A finished run passes
 * through `completion_to_host`, which sends a throw, or its own failed heap reservation, through
 * `error_to_text`. That function checks the agent's termination state before and after it builds
 * the text, because building it can run script. Values needed after a call that may run script or
 * allocate are held in a `ScopedValue` under a `RootScope` and read back from there.
 */
#include "sandbox/korva_embed/embed_values.h"

#include "sandbox/korva_embed/utf8_text.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/set_failure.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/symbol.h"

namespace korva_embed {

using namespace korva;

namespace {

// Longest heap string, by `String::len`, that `completion_to_host` copies out without reserving
// heap bytes first: 4096 is copied directly, 4097 reserves.
inline constexpr uint32_t kUncheckedStringBytes = 4096;

// Any other state gives nullopt, which tells `error_to_text` to carry on with the thrown value.
std::optional<ScriptError> termination_error(uint8_t state) {
    if (state == kTerminationInterrupted) return ScriptError{ScriptError::Kind::Interrupted, {}};
    if (state == kTerminationOutOfMemory) return ScriptError{ScriptError::Kind::OutOfMemory, {}};
    return std::nullopt;
}

// A property read that never throws: a throw or a value that is not a
// string is absent.
std::optional<std::string> string_property(Agent& agent, const ScopedValue& object,
                                           std::string_view name) {
    // The object comes as a handle and is read anew on each call, since a getter run by an earlier
    // read may have triggered a collection.
    auto v = get(agent, object.get(agent), intrinsic_key(agent, name));
    if (!v || !v->is_string()) return std::nullopt;
    return text_for_message(agent, *v);
}

std::string primitive_text(Agent& agent, Value value) {
    if (value.is_string()) return text_for_message(agent, value);
    // Symbols are handled ahead of `to_string`, which throws a TypeError for them.
    if (value.is_symbol()) return text_for_message(agent, Symbol::descriptive_string(agent, value));
    RootScope scope(agent);
    const ScopedValue held = ScopedValue::scope(agent, value);
    auto s = to_string(agent, value);
    if (s) return text_for_message(agent, *s);
    // Reached only when the conversion threw. Its error is dropped, and the value is read from the
    // handle because the conversion may have run script.
    const Value v = held.get(agent);
    if (v.is_object()) return "[object " + std::string(builtin_tag(agent, v)) + "]";
    return "[object Object]";
}

}  // namespace

std::string string_bytes(Agent& agent, Value string) {
    // The view borrows the string's own storage, so collection is held off until the bytes are
    // copied into the result.
    NoGc nogc(agent);
    StringText text(nogc, string);
    return std::string(text.view());
}

ScriptError error_to_text(Agent& agent, Value thrown) {
    if (auto stop = termination_error(reset_termination(agent))) return *stop;
    std::string text;
    {
        RootScope scope(agent);
        bool done = false;
        if (thrown.is_object()) {
            const ScopedValue object = ScopedValue::scope(agent, thrown);
            const auto name = string_property(agent, object, "name");
            const auto message = string_property(agent, object, "message");
            const auto stack = string_property(agent, object, "stack");
            // One of the two is enough: a lone message "x" gives "Error: x", a lone name
            // "TypeError" gives "TypeError: ". An object with neither goes to `primitive_text`,
            // and its stack is not used.
            if (name || message) {
                text = name.value_or("Error") + ": " + message.value_or("");
                if (stack) text += "\n" + *stack;
                done = true;
            } else {
                // The three reads may have run getters, so the raw value taken on entry is
                // replaced by the rooted one.
                thrown = object.get(agent);
            }
        }
        if (!done) text = primitive_text(agent, thrown);
    }
    // A getter or toString run above may itself have been stopped. `string_property` and
    // `primitive_text` swallow that failure, so the state is where it still shows, and it takes
    // precedence over the text built so far.
    if (auto stop = termination_error(reset_termination(agent))) return *stop;
    // With a heap limit set, an allocation failure can also arrive as an ordinary thrown
    // RangeError. It is recognised by the start of its text, so a stack appended after the message
    // does not matter.
    if (agent.heap_limit &&
        text.starts_with("RangeError: Out of memory: allocation over the heap limit"))
        return ScriptError{ScriptError::Kind::OutOfMemory, {}};
    return ScriptError{ScriptError::Kind::Thrown, utf8_lossy(text)};
}

Completion completion_to_host(Agent& agent, const JsResult<Value>& result) {
    if (!result) return std::unexpected(error_to_text(agent, result.error().value));
    const Value v = *result;
    if (v.is_string()) {
        if (v.is_heap_string()) {
            const uint32_t length = String::len(agent, v);
            if (length > kUncheckedStringBytes) {
                RootScope scope(agent);
                const ScopedValue held = ScopedValue::scope(agent, v);
                // The reservation comes before the copy, so a long string that does not fit under
                // the limit ends as an error. The string is rooted across it and read back
                // afterwards.
                if (auto r = reserve_heap_bytes(agent, length); !r)
                    return std::unexpected(error_to_text(agent, r.error().value));
                return HostValue::string(string_bytes(agent, held.get(agent)));
            }
        }
        return HostValue::string(string_bytes(agent, v));
    }
    if (v.is_number()) return HostValue::of_number(Number::to_f64(agent, v));
    return HostValue::none();
}

Value string_from_host_bytes(Agent& agent, std::string_view bytes) {
    // Bytes that fail this check are converted first: ED A0 BD ED B8 80, an encoded surrogate
    // pair, becomes F0 9F 98 80.
    if (is_utf8(bytes)) return String::from_str(agent, bytes);
    return String::from_str(agent, wtf8_from_host_bytes(bytes));
}

JsResult<Value> get_global(Agent& agent, std::string_view name) {
    const PropertyKey key = property_key_from_string(agent, String::from_str(agent, name));
    const Value global = realm_record(agent, current_realm(agent)).global_object;
    // A getter on the global object can run here, so the result may be a throw; a name that is not
    // defined reads as undefined.
    return get(agent, global, key);
}

JsError invalid_character_error(Agent& agent, std::string_view message) {
    const JsError error = throw_exception_with_message(agent, ExceptionType::Error, message);
    RootScope scope(agent);
    // Making the property values below allocates, so the error is rooted here, and both the
    // definitions and the returned `JsError` read it through the handle.
    const ScopedValue held = ScopedValue::scope(agent, error.value);
    const auto define = [&](std::string_view key, Value v) {
        auto r =
            Object::internal_define_own_property(agent, held.get(agent), intrinsic_key(agent, key),
                                                 PropertyDescriptor::data(v, true, false, true));
        if (!r || !*r) panic("the InvalidCharacterError properties could not be defined");
    };
    define("name", String::from_str(agent, "InvalidCharacterError"));
    define("code", Number::from_f64(agent, 5));
    return JsError{held.get(agent)};
}

}  // namespace korva_embed
