#pragma once
// The global functions: eval, isFinite, isNaN, parseFloat, parseInt, the
// URI coders and the legacy escape pair. The behaviours are bound on every
// realm's global object; the text forms below them are what the behaviours
// compute once their argument is a string.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// --- number parsing ----------------------------------------------------------

// The text after the leading white space of the number parsers (the
// StrWhiteSpaceChar set; U+0085 is not in it).
std::string_view skip_str_white_space(std::string_view text);

// parseFloat of a string's text: the longest StrDecimalLiteral prefix after
// the white space, NaN when there is none.
double parse_float_text(std::string_view text);

// parseInt of a string's text with the radix already converted by ToInt32.
// Answers NaN, an exact integer (below 2^53) or the nearest double to the
// digit run; a zero with a minus sign is -0.
double parse_int_text(std::string_view text, int32_t radix);

// --- URI and escape coding ----------------------------------------------------

// The encoders' texts: the UTF-8 bytes outside the pass-through set as
// "%XX". Fails with "ill-formed Unicode string" for a lone surrogate. An
// empty answer with `unchanged` set means the text needs no change.
struct CodedText {
    std::string text;
    bool unchanged = false;
};
enum class UriSet : uint8_t { Uri, Component };
std::expected<CodedText, std::string_view> encode_uri_text(std::string_view text, UriSet set);

// The decoders' texts: every escape decoded, except that `decodeURI` (set
// Uri) keeps the escapes of the reserved characters "#$&+,/:;=?@" as
// written. Fails with one of the fixed URIError messages.
std::expected<std::string, std::string_view> decode_uri_text(std::string_view text, UriSet set);

// escape and unescape of WTF-8 text; `unchanged` when nothing changes.
CodedText escape_text(std::string_view text);
CodedText unescape_text(std::string_view text);

// --- the behaviours -------------------------------------------------------------

JsResult<Value> global_is_finite(Agent& agent, Value this_value, std::span<Value> arguments,
                                 Value new_target);
JsResult<Value> global_is_nan(Agent& agent, Value this_value, std::span<Value> arguments,
                              Value new_target);
JsResult<Value> global_parse_float(Agent& agent, Value this_value, std::span<Value> arguments,
                                   Value new_target);
JsResult<Value> global_parse_int(Agent& agent, Value this_value, std::span<Value> arguments,
                                 Value new_target);
JsResult<Value> global_decode_uri(Agent& agent, Value this_value, std::span<Value> arguments,
                                  Value new_target);
JsResult<Value> global_decode_uri_component(Agent& agent, Value this_value,
                                            std::span<Value> arguments, Value new_target);
JsResult<Value> global_encode_uri(Agent& agent, Value this_value, std::span<Value> arguments,
                                  Value new_target);
JsResult<Value> global_encode_uri_component(Agent& agent, Value this_value,
                                            std::span<Value> arguments, Value new_target);
JsResult<Value> global_escape(Agent& agent, Value this_value, std::span<Value> arguments,
                              Value new_target);
JsResult<Value> global_unescape(Agent& agent, Value this_value, std::span<Value> arguments,
                                Value new_target);

}  // namespace korva
