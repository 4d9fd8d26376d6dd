#pragma once
// GetSubstitution: the expansion of the `$` patterns of a replacement
// template for one match, shared by String.prototype.replace / replaceAll
// and the RegExp replace.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"
#include "korva/wtf8/text_buffer.h"

namespace korva {

struct Agent;

// `captures` are Strings or undefined (capture 1 first); `named_captures`
// is absent or an object whose properties are read by name (which may run
// script). A template without `$` is answered itself.
JsResult<Value> get_substitution(Agent& agent, Value matched, Value str, uint32_t position,
                                 std::span<const Value> captures,
                                 std::optional<Value> named_captures, Value replacement_template);

// Appends the UTF-16 units [start, end) of a string (end clamped to its
// length, start to end); a bound between the halves of a pair appends the
// half inside the range as a lone surrogate, which joins a lead surrogate
// already ending the buffer.
void push_utf16_range(Agent& agent, wtf8::TextBuffer& buffer, Value string, uint32_t start,
                      uint32_t end);

// Appends one code unit or code point; a trail surrogate joins a lead
// surrogate that ends the buffer into one supplementary character.
void push_joined_code_point(wtf8::TextBuffer& buffer, uint32_t code_point);

// The output-size check of the text builders: RangeError "Invalid string
// length" past 2^30 - 1 bytes, else the heap guard for the bytes so far.
JsResult<> check_built_length(Agent& agent, uint32_t bytes);

}  // namespace korva
