#pragma once
// JSON: the text parser, JSON.parse with its reviver walk, JSON.stringify
// and its string quoting, and the enumerable own keys they share.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/value/property_key.h"
#include "korva/korva_vm/value/value.h"

namespace korva::wtf8 {
class TextBuffer;
}

namespace korva {

struct Agent;

JsResult<Value> json_parse(Agent& agent, Value this_value, std::span<Value> arguments,
                           Value new_target);
JsResult<Value> json_stringify(Agent& agent, Value this_value, std::span<Value> arguments,
                               Value new_target);

// The deepest nesting of non-empty containers a JSON text may have.
inline constexpr uint32_t kJsonMaxDepth = 5000;

// A failed parse: a SyntaxError, or a RangeError for the depth limit.
struct JsonParseError {
    ExceptionType type = ExceptionType::SyntaxError;
    std::string message;
};

// Parses one JSON text (WTF-8 bytes) into values of the running realm:
// strings, numbers, booleans, null, Arrays and ordinary objects. Runs no
// script and never collects, so it holds what it builds unrooted.
std::expected<Value, JsonParseError> parse_json_text(Agent& agent, std::string_view text);

// Appends the quoted JSON form of a string value to `out`; every lone
// surrogate is escaped. RangeError "Invalid string length" when the output
// would pass 2^30 - 1 bytes (tested when the worst case reaches into another
// 4,096-byte block); the heap-limit guard's errors as they are.
JsResult<> quote_json_string(Agent& agent, wtf8::TextBuffer& out, Value string);

// EnumerableOwnProperties(object, key): the own enumerable string and
// integer keys in [[OwnPropertyKeys]] order. Plain objects are read without
// script; other kinds switch to the full internal methods (which may run
// script) only where a garbage-free answer cannot be had.
JsResult<std::vector<PropertyKey>> enumerable_own_keys(Agent& agent, Value object);

}  // namespace korva
