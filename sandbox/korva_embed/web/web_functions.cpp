/*
 * Implements the two base64 globals as engine builtins that turn their first argument to text and
 * answer a string or a JavaScript error. Both charge the meter for the input before working on it,
 * check the result's length, and reserve heap bytes before building the string. Bytes and code
 * points U+0000 to U+00FF stand for each other one to one, so each function converts between that
 * form and the engine's WTF-8 text.
 */
#include "sandbox/korva_embed/web/web_functions.h"

#include <algorithm>

#include "sandbox/korva_embed/embed_values.h"
#include "sandbox/korva_embed/web/base64.h"
#include "korva/korva_meter/meter.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/strings.h"

namespace korva_embed {

using namespace korva;

namespace {

constexpr uint32_t kMaxStringBytes = (uint32_t(1) << 30) - 1;
// At 4 characters a group this allows 2^30 - 4 characters, the largest multiple of 4 within
// kMaxStringBytes.
constexpr uint64_t kMaxBase64Groups = (uint64_t(1) << 28) - 1;

// Charges one unit per whole 1024 bytes and at least one, so 5000 bytes cost 4 and an empty text
// costs 1.
JsResult<> charge_bytes(Agent& agent, uint64_t bytes) {
    return charge_poll(agent, uint32_t(std::clamp<uint64_t>(bytes / 1024, 1, UINT32_MAX)));
}

// ToString of the first argument (undefined when there is none), as bytes.
JsResult<std::string> argument_text(Agent& agent, std::span<Value> arguments) {
    auto s = to_string(agent, arguments.empty() ? Value::undefined() : arguments[0]);
    if (!s) return fail(s.error());
    return string_bytes(agent, *s);
}

}  // namespace

JsResult<Value> atob_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    auto input = argument_text(agent, arguments);
    if (!input) return fail(input.error());
    if (auto c = charge_bytes(agent, input->size()); !c) return fail(c.error());
    auto decoded = web::forgiving_base64_decode(*input);
    if (!decoded)
        return fail(
            invalid_character_error(agent, "The string to be decoded is not correctly encoded"));
    if (auto c = charge_bytes(agent, decoded->size()); !c) return fail(c.error());
    if (decoded->size() > kMaxStringBytes)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        "Invalid string length"));
    if (auto r = reserve_heap_bytes(agent, uint32_t(decoded->size())); !r) return fail(r.error());
    std::string text;
    text.reserve(decoded->size() + decoded->size() / 4);
    for (const uint8_t b : *decoded) {
        if (b < 0x80) {
            text += char(b);
        } else {
            // Bytes from 0x80 up become two-byte sequences: 0xE9 turns into 0xC3 0xA9.
            text += char(0xC0 | (b >> 6));
            text += char(0x80 | (b & 0x3F));
        }
    }
    return String::from_str(agent, text);
}

JsResult<Value> btoa_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    auto input = argument_text(agent, arguments);
    if (!input) return fail(input.error());
    if (auto c = charge_bytes(agent, input->size()); !c) return fail(c.error());
    std::string bytes;
    bytes.reserve(input->size());
    // The loop has no step of its own; it relies on decode_wtf8 to move i past each code point.
    for (uint32_t i = 0; i < input->size();) {
        const uint32_t cp = decode_wtf8(*input, i);
        if (cp > 0xFF)
            return fail(invalid_character_error(agent, "String contains an invalid character"));
        bytes += char(cp);
    }
    const uint64_t groups = (uint64_t(bytes.size()) + 2) / 3;
    if (groups > kMaxBase64Groups)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        "Invalid string length"));
    const uint32_t length = uint32_t(groups * 4);
    if (auto r = reserve_heap_bytes(agent, length); !r) return fail(r.error());
    // An empty input gives length 0, so at least one byte is requested; dealloc must be given the
    // same size and alignment.
    auto* out =
        static_cast<char*>(korva_meter::MeteredAllocator::alloc(std::max<uint32_t>(length, 1), 1));
    if (!out) return fail(throw_or_terminate(agent, "Out of memory"));
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    uint32_t o = 0;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Missing bytes count as zero: a lone 0x04 gives 0x040000, written as "BA==".
        const uint32_t v = (uint32_t(in[i]) << 16) | (left > 1 ? uint32_t(in[i + 1]) << 8 : 0) |
                           (left > 2 ? uint32_t(in[i + 2]) : 0);
        out[o++] = kAlphabet[(v >> 18) & 63];
        out[o++] = kAlphabet[(v >> 12) & 63];
        out[o++] = left > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out[o++] = left > 2 ? kAlphabet[v & 63] : '=';
    }
    const Value result = String::from_str(agent, std::string_view(out, length));
    // The buffer is released only after the string has been built from it, and before the last
    // charge, so a failure there does not leak it.
    korva_meter::MeteredAllocator::dealloc(out, std::max<uint32_t>(length, 1), 1);
    if (auto c = charge_bytes(agent, length); !c) return fail(c.error());
    return result;
}

}  // namespace korva_embed
