/*
 * Expands the `$` patterns of a replacement template into one text buffer, with helpers that
 * append part of a string and test the size built so far. The template is copied out of the heap
 * first and scanned left to right as bytes. Literal text is not copied as it is met: `pending`
 * marks where it begins, and it is flushed when a pattern is replaced or the scan ends, so an
 * unrecognised pattern stays in the output simply by leaving `pending` alone. Reading a named
 * capture can run script, so the values needed later are rooted before the scan and read back
 * through their roots.
 */
#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/string_substitution.h"

#include <algorithm>
#include <string>
#include <vector>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/string_arguments.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

bool is_digit(uint8_t c) {
    return c >= '0' && c <= '9';
}

}  // namespace

void push_utf16_range(Agent& agent, wtf8::TextBuffer& buffer, Value string, uint32_t start,
                      uint32_t end) {
    // Clamping end before start keeps start <= end <= length, so UINT32_MAX can stand for the end
    // of the string and a start past the end gives an empty range.
    end = std::min(end, string_utf16_len(agent, string));
    start = std::min(start, end);
    if (start == end) return;
    const Utf16ByteRange r = utf16_range_to_utf8(agent, string, start, end);
    // The halves go in around the whole characters in text order: a trail half at the start must
    // be pushed first so that it can meet a lead half already ending the buffer.
    if (r.lone_before) push_joined_code_point(buffer, *r.lone_before);
    if (r.end_byte > r.start_byte) {
        NoGc nogc(agent);
        const StringText text(nogc, string);
        buffer.push_text(text.text().data + r.start_byte, r.end_byte - r.start_byte);
    }
    if (r.lone_after) push_joined_code_point(buffer, *r.lone_after);
}

void push_joined_code_point(wtf8::TextBuffer& buffer, uint32_t code_point) {
    uint8_t bytes[4];
    const uint32_t n = wtf8::encode_code_point(code_point, bytes);
    buffer.push_text(bytes, n);
}

JsResult<> check_built_length(Agent& agent, uint32_t bytes) {
    if (bytes > kMaxStringLength)
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        messages::kInvalidStringLength));
    return reserve_heap_bytes(agent, bytes);
}

JsResult<Value> get_substitution(Agent& agent, Value matched, Value str, uint32_t position,
                                 std::span<const Value> captures,
                                 std::optional<Value> named_captures, Value replacement_template) {
    std::string t;
    {
        NoGc nogc(agent);
        t = std::string(StringText(nogc, replacement_template).view());
    }
    if (t.find('$') == std::string::npos) return replacement_template;
    RootScope scope(agent);
    const ScopedValue matched_root = ScopedValue::scope(agent, matched);
    const ScopedValue str_root = ScopedValue::scope(agent, str);
    const ScopedValue named_root =
        ScopedValue::scope(agent, named_captures.value_or(Value::undefined()));
    std::vector<ScopedValue> capture_roots;
    capture_roots.reserve(captures.size());
    for (Value c : captures) capture_roots.push_back(ScopedValue::scope(agent, c));
    const uint32_t match_length = string_utf16_len(agent, matched);
    const uint64_t m = captures.size();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(t.data());
    const size_t size = t.size();

    wtf8::TextBuffer out;
    size_t pending = 0;  // where the literal text not yet copied begins
    auto flush = [&](size_t upto) {
        if (upto > pending) out.push_text(bytes + pending, uint32_t(upto - pending));
    };
    size_t i = 0;
    while (i < size) {
        if (bytes[i] != '$') {
            ++i;
            continue;
        }
        if (auto polled = charge_poll(agent); !polled) return fail(polled.error());
        if (auto checked = check_built_length(agent, out.size()); !checked)
            return fail(checked.error());
        // A `$` as the last byte is literal; pending has not moved past it, so the flush after the
        // loop copies it.
        if (i + 1 == size) break;
        const uint8_t c = bytes[i + 1];
        if (c == '$') {
            flush(i);
            out.push_text("$");
            i += 2;
            pending = i;
        } else if (c == '&') {
            flush(i);
            push_string(agent, out, matched_root.get(agent));
            i += 2;
            pending = i;
        } else if (c == '`') {
            flush(i);
            push_utf16_range(agent, out, str_root.get(agent), 0, position);
            i += 2;
            pending = i;
        } else if (c == '\'') {
            flush(i);
            const Value s = str_root.get(agent);
            // Added in 64 bits so that the sum cannot wrap, then cut to the string's length:
            // position 2 and a match of 3 units in abcdefg give tail 5, so fg is appended.
            const uint32_t tail = uint32_t(
                std::min<uint64_t>(uint64_t(position) + match_length, string_utf16_len(agent, s)));
            push_utf16_range(agent, out, s, tail, UINT32_MAX);
            i += 2;
            pending = i;
        } else if (is_digit(c)) {
            // A second digit is taken only when the two-digit number is at most m. With 3
            // captures, `$10` is capture 1 followed by a literal 0, while `$03` is capture 3. An
            // index of 0 or above m leaves pending alone, so the pattern stays as text.
            uint64_t index = c - '0';
            size_t consumed = 2;
            if (i + 2 < size && is_digit(bytes[i + 2])) {
                const uint64_t two = index * 10 + (bytes[i + 2] - '0');
                if (two <= m) {
                    index = two;
                    consumed = 3;
                }
            }
            if (index >= 1 && index <= m) {
                flush(i);
                const Value capture = capture_roots[index - 1].get(agent);
                // An undefined capture adds nothing, but pending still moves past the pattern, so
                // it vanishes from the output.
                if (capture.is_string()) push_string(agent, out, capture);
                pending = i + consumed;
            }
            i += consumed;
        } else if (c == '<') {
            const size_t close = t.find('>', i + 2);
            // Without a closing `>` or named captures the two bytes are literal, and scanning
            // resumes right after them, so a `$` further on still counts.
            if (close == std::string::npos || !named_captures) {
                i += 2;
                continue;
            }
            flush(i);
            const Value name =
                String::from_str(agent, std::string_view(t).substr(i + 2, close - i - 2));
            JsResult<PropertyKey> key = property_key(agent, name);
            KORVA_RETURN_IF_ERROR(key);
            JsResult<Value> value = get(agent, named_root.get(agent), *key);
            if (!value) return value;
            if (!value->is_undefined()) {
                JsResult<Value> text = string_of(agent, *value);
                if (!text) return text;
                push_string(agent, out, *text);
            }
            i = close + 1;
            pending = i;
        } else {
            i += 1;
        }
    }
    flush(size);
    return String::from_buffer(agent, std::move(out));
}

}  // namespace korva
