// The String constructor and String.prototype.repeat.
#include <algorithm>
#include <cmath>
#include <string>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/symbol.h"
#include "korva/wtf8/text_buffer.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The WTF-8 text of a string value.
std::string text_of(Agent& agent, Value string) {
    wtf8::TextBuffer buffer;
    push_string(agent, buffer, string);
    return std::string(buffer.view());
}

// WTF-8 holds a lone surrogate as ED A0..BF xx.
bool has_surrogate(std::string_view text) {
    // The second byte matters because ED 80..9F starts the ordinary characters U+D000..U+D7FF.
    // Writing the bound as i + 1 keeps an empty text from wrapping size() - 1.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (uint8_t(text[i]) == 0xED && uint8_t(text[i + 1]) >= 0xA0) return true;
    return false;
}

// Product clamped to UINT32_MAX. The division tests for overflow before multiplying, and a == 0 is
// excluded first to avoid dividing by zero. With a = 3 and n = 2^31, the quotient 1431655765 is
// below n, so the result is UINT32_MAX.
uint32_t saturating_product(uint64_t a, uint64_t n) {
    if (a != 0 && n > UINT32_MAX / a) return UINT32_MAX;
    return uint32_t(a * n);
}

}  // namespace

// Does no length check itself; string_prototype_repeat checks the length and reserves memory
// before calling. The text is copied out of the heap first, so s is not needed once the result is
// allocated.
Value string_repeat(Agent& agent, Value s, uint32_t n) {
    const std::string text = text_of(agent, s);
    if (!has_surrogate(text)) {
        std::string out;
        out.reserve(text.size() * n);
        for (uint32_t i = 0; i < n; ++i) out += text;
        return String::from_str(agent, out);
    }
    // A trail surrogate at the start and a lead surrogate at the end join
    // into one character at every seam.
    wtf8::TextBuffer buffer = wtf8::TextBuffer::with_capacity(uint32_t(text.size()) * n);
    // Copies are pushed separately so that each seam is seen: DE00 D83D repeated twice becomes
    // DE00, U+1F600, D83D.
    for (uint32_t i = 0; i < n; ++i) buffer.push_text(text);
    return String::from_buffer(agent, std::move(buffer));
}

// An empty new_target marks a plain call, which returns the string itself; otherwise the string is
// wrapped in an object. Only the plain call accepts a symbol, giving its description, while with
// new it reaches ToString, which throws.
JsResult<Value> string_constructor(Agent& agent, Value, std::span<Value> arguments,
                                   Value new_target) {
    Value s = Value::empty_string();
    if (!arguments.empty()) {
        const Value value = arguments[0];
        if (new_target.is_empty() && value.is_symbol())
            return Symbol::descriptive_string(agent, value);
        if (value.is_string()) {
            s = value;
        } else {
            // ToString may run script, so new_target is rooted across it. Undefined fills the root
            // for a plain call, and new_target is then left empty for the test after this block.
            RootScope scope(agent);
            const ScopedValue target =
                ScopedValue::scope(agent, new_target.is_empty() ? Value::undefined() : new_target);
            JsResult<Value> text = to_string(agent, value);
            KORVA_RETURN_IF_ERROR(text);
            s = *text;
            if (!new_target.is_empty()) new_target = target.get(agent);
        }
    }
    if (new_target.is_empty()) return s;
    return create_primitive_wrapper(agent, s, new_target, ProtoIntrinsic::String);
}

JsResult<Value> string_prototype_repeat(Agent& agent, Value this_value, std::span<Value> arguments,
                                        Value) {
    RootScope scope(agent);
    // The count is rooted before the receiver is converted, since that conversion may run script.
    // The receiver is converted first, so its error wins over one from the count.
    const ScopedValue count = ScopedValue::scope(agent, argument(arguments, 0));
    if (this_value.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    JsResult<Value> converted =
        this_value.is_string() ? JsResult<Value>(this_value) : to_string(agent, this_value);
    KORVA_RETURN_IF_ERROR(converted);
    const ScopedValue s_root = ScopedValue::scope(agent, *converted);
    JsResult<double> n = to_integer_or_infinity(agent, count.get(agent));
    KORVA_RETURN_IF_ERROR(n);
    // The bound is 2^63, which also catches infinity and keeps the later cast to uint64_t in
    // range.
    if (*n >= 9223372036854775808.0)
        return fail(throw_exception_with_message(agent, ExceptionType::RangeError,
                                                 "count must be less than infinity"));
    // The count is already truncated, so -0.5 has become zero and passes.
    if (*n < 0)
        return fail(throw_exception_with_message(agent, ExceptionType::RangeError,
                                                 "count must not be negative"));
    const Value s = s_root.get(agent);
    const uint32_t bytes = String::len(agent, s);
    // Coming after the range checks, this still lets an empty string with count -1 throw, yet
    // spares it a long loop for a huge count.
    if (*n == 0 || bytes == 0) return Value::empty_string();
    if (*n == 1) return s;
    const uint64_t times = uint64_t(*n);
    const std::string text = text_of(agent, s);
    // The length limit counts UTF-16 units while memory counts bytes: "é" is one unit but two
    // bytes. Joining surrogates at a seam leaves the unit count unchanged, as a pair is still two
    // units.
    const uint32_t units = saturating_product(
        wtf8::utf16_length(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())),
        times);
    if (units > kMaxStringLength)
        return fail(throw_exception_with_message(agent, ExceptionType::RangeError,
                                                 "Invalid string length"));
    if (auto reserved =
            reserve_heap_bytes(agent, std::max(units, saturating_product(bytes, times)));
        !reserved)
        return fail(reserved.error());
    // The text is not empty here, so an unsaturated units is at least times, and the narrowing
    // keeps the full count.
    return string_repeat(agent, s, uint32_t(times));
}

}  // namespace korva
