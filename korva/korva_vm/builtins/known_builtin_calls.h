#pragma once
// The builtin-call fast paths: for a callee whose record carries a known
// id, the interpreter first offers the call here. A fast path answers the
// value the behaviour would answer, or declines (none) before anything
// observable happens; it never throws, runs script or collects.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/calling_convention.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// Function.prototype.call and Function.prototype.apply, which the
// interpreter runs in place when they call a script function.
inline constexpr uint8_t kKnownFunctionCall = 20;
inline constexpr uint8_t kKnownFunctionApply = 26;
constexpr bool known_builtin_forwards_call(uint8_t id) {
    return id == kKnownFunctionCall || id == kKnownFunctionApply;
}

// Whether the fast path of `id` reads the call's this value (the ids below
// 20 and the constructors and Array.isArray do not).
constexpr bool known_builtin_uses_receiver(uint8_t id) {
    return id >= 20 && id != 22 && id != 23 && id != 38;
}

// The call of the known builtin `id` with `*receiver` (null when the call
// form carries no this value) and `arguments`; none declines. A call of
// Function.prototype.call (20) whose receiver is a builtin with a known id
// is answered as a call of that builtin. On 32-bit x86 the agent and the id
// come in registers, the receiver and the arguments in three stack words.
KORVA_ARGUMENTS_IN_REGISTERS std::optional<Value> try_call_known_builtin(
    Agent& agent, uint8_t id, const Value* receiver, std::span<const Value> arguments);

// String.prototype.charCodeAt, whose calls on a string at an Integer
// position the interpreter answers itself (the code unit, or NaN past
// either end), as the fast path would.
inline constexpr uint8_t kKnownCharCodeAt = 30;

// Whether the fast path of `id` can answer the "length" of its result
// alone (String.prototype.replace: the length of the replaced text;
// String.prototype.split, which has no fast path of its own: the number of
// its pieces).
inline constexpr uint8_t kKnownStringReplace = 29;
inline constexpr uint8_t kKnownStringSplit = 34;
constexpr bool known_builtin_answers_length(uint8_t id) {
    return id == kKnownStringReplace || id == kKnownStringSplit;
}
// The same call when all that is read of its answer is "length", which no
// script can observe on a string: the answer is that length, and the
// string itself is not made. None declines, as the full call's fast path
// would.
KORVA_ARGUMENTS_IN_REGISTERS std::optional<Value> try_call_known_builtin_for_length(
    Agent& agent, uint8_t id, const Value* receiver, std::span<const Value> arguments);

}  // namespace korva
