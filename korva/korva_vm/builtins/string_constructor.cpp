// String.fromCharCode and String.fromCodePoint: strings built from UTF-16
// code units and from code points. A lead surrogate directly followed by a
// trail surrogate is stored as the one supplementary character they encode.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/string_builtins.h"
#include "korva/korva_vm/builtins/string_substitution.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"
#include "korva/wtf8/text_buffer.h"

namespace korva {

namespace {

// Four bytes hold the longest encoding, that of a code point above U+FFFF; a lone surrogate takes
// three.
Value single_code_point(uint32_t code_point) {
    uint8_t bytes[4];
    const uint32_t n = wtf8::encode_code_point(code_point, bytes);
    return Value::small_string(bytes, n);
}

}  // namespace

KORVA_STRING_BUILTIN(string_from_char_code) {
    (void)this_value;
    (void)new_target;
    if (arguments.empty()) return Value::empty_string();
    if (arguments.size() == 1) {
        const Value v = arguments[0];
        // The casts keep the low 16 bits, which is ToUint16 for integers: 65601 gives 65, "A", and
        // -1 gives 0xFFFF.
        if (v.tag() == Tag::Integer)
            return single_code_point(uint16_t(uint64_t(v.signed_payload())));
        JsResult<Value> n = to_number(agent, v);
        if (!n) return n;
        return single_code_point(to_uint16(agent, *n));
    }
    std::vector<uint16_t> units;
    units.reserve(arguments.size());
    // When each argument is already a number, conversion runs no script, so the values can be read
    // straight from the span without roots.
    const bool all_numbers =
        std::all_of(arguments.begin(), arguments.end(), [](Value v) { return v.is_number(); });
    if (all_numbers) {
        for (Value v : arguments) units.push_back(to_uint16(agent, v));
    } else {
        // ToNumber on an object may run script and so trigger a collection. Every argument is
        // therefore rooted before the first conversion and read back through its root.
        RootScope scope(agent);
        std::vector<ScopedValue> roots;
        roots.reserve(arguments.size());
        for (Value v : arguments) roots.push_back(ScopedValue::scope(agent, v));
        for (const ScopedValue& root : roots) {
            JsResult<Value> n = to_number(agent, root.get(agent));
            if (!n) return n;
            units.push_back(to_uint16(agent, *n));
        }
    }
    // Three bytes per unit is the most needed: a unit below 0x10000 encodes in at most three, and
    // a surrogate pair takes four for its two units.
    wtf8::TextBuffer buffer = wtf8::TextBuffer::with_capacity(uint32_t(units.size()) * 3);
    // Units go in one at a time so that neighbours can join: 0xD83D then 0xDE00 is stored as
    // U+1F600.
    for (uint16_t unit : units) push_joined_code_point(buffer, unit);
    return String::from_buffer(agent, std::move(buffer));
}

KORVA_STRING_BUILTIN(string_from_code_point) {
    (void)this_value;
    (void)new_target;
    if (arguments.empty()) return Value::empty_string();
    auto invalid = [&](double d) {
        std::string message(number_to_js_string(d).view());
        message += " is not a valid code point";
        return fail(throw_exception_with_message(agent, ExceptionType::RangeError, message));
    };
    if (arguments.size() == 1 && arguments[0].tag() == Tag::Integer) {
        const int64_t cp = arguments[0].signed_payload();
        if (cp < 0 || cp > 0x10FFFF) return invalid(double(cp));
        // A surrogate is within range but not returned here; it falls through to the buffer path
        // below, which accepts it too.
        if (cp < 0xD800 || cp > 0xDFFF) return single_code_point(uint32_t(cp));
    }
    RootScope scope(agent);
    std::vector<ScopedValue> roots;
    roots.reserve(arguments.size());
    for (Value v : arguments) roots.push_back(ScopedValue::scope(agent, v));
    wtf8::TextBuffer buffer;
    // Conversion and range check alternate per argument, so an invalid value stops the loop before
    // later arguments are converted.
    for (const ScopedValue& root : roots) {
        const Value v = root.get(agent);
        double d;
        if (v.tag() == Tag::Integer) {
            d = double(v.signed_payload());
        } else {
            JsResult<Value> n = to_number(agent, v);
            if (!n) return n;
            d = Number::to_f64(agent, *n);
        }
        // The range test is negated so that NaN, for which both comparisons are false, is rejected
        // along with the infinities. The trunc test then rejects fractions such as 1.5.
        if (!(d >= 0 && d <= 0x10FFFF) || std::trunc(d) != d) return invalid(d);
        push_joined_code_point(buffer, uint32_t(d));
    }
    return String::from_buffer(agent, std::move(buffer));
}

}  // namespace korva
