#pragma once
// What the embedding hands its users of the engine: the value of a script or
// host call (`HostValue`), the embedding's error (`ScriptError`) and a run's
// completion; the turning of a thrown value into text, of host bytes into an
// engine string, and the read of a global.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva_embed {

// Undefined, null, booleans, symbols, BigInts and objects are all `None`; a
// string keeps its stored bytes (WTF-8).
struct HostValue {
    enum class Kind : uint8_t { None = 0, String = 1, Number = 2 };
    Kind kind = Kind::None;
    std::string bytes;
    double number = 0;

    static HostValue none() { return {}; }
    static HostValue string(std::string b) { return {Kind::String, std::move(b), 0}; }
    static HostValue of_number(double n) { return {Kind::Number, {}, n}; }
};

struct ScriptError {
    enum class Kind : uint8_t {
        Thrown = 0,         // a thrown value, as text
        NotAFunction = 1,   // a global that is not a function; `text` is its name
        Interrupted = 2,    // the interrupt request stopped the script
        OutOfMemory = 3,    // the heap limit stopped the script
        EngineFailure = 4,  // creation failed or the engine broke; `text` says how
        CopyFailure = 5,    // a compiled script could not be copied; `text` says why
    };
    Kind kind = Kind::Thrown;
    std::string text;
};

using Completion = std::expected<HostValue, ScriptError>;

// The embedding's text of a thrown value. The termination states become
// `Interrupted` and `OutOfMemory` (the state is reset to running); an error
// object gives "name: message" and "\n" with its stack when it has one; other
// values their string conversion, or their builtin tag when that throws.
// Runs script (getters, toString) but never throws. Needs a context of the
// engine's realm on the stack.
ScriptError error_to_text(korva::Agent& agent, korva::Value thrown);

// A run's outcome for the embedder: the error text of a throw, the bytes of
// a string (a long one reserved against the heap limit first), a number, or
// none for anything else.
Completion completion_to_host(korva::Agent& agent, const korva::JsResult<korva::Value>& result);

// An engine string of host bytes: valid UTF-8 as it stands; otherwise
// encoded surrogates are kept as such (a high and low half joined into
// their code point), and every other invalid sequence becomes U+FFFD.
korva::Value string_from_host_bytes(korva::Agent& agent, std::string_view bytes);

// [[Get]] of the global `name` on the running context's realm's global
// object.
korva::JsResult<korva::Value> get_global(korva::Agent& agent, std::string_view name);

// An Error whose message is `message` with the own properties name
// "InvalidCharacterError" and code 5 (writable, not enumerable,
// configurable), as the thrown value.
korva::JsError invalid_character_error(korva::Agent& agent, std::string_view message);

// The stored bytes of a string value.
std::string string_bytes(korva::Agent& agent, korva::Value string);

}  // namespace korva_embed
