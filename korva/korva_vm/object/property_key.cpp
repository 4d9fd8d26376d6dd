// Property keys from strings and back, and ToPropertyKey.
#include "korva/korva_vm/object/property_key_conversion.h"

#include <charconv>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The integer whose canonical decimal text is `text` ("0", or an optional
// "-" and a digit 1-9 followed by digits), when it is a safe integer.
std::optional<int64_t> canonical_integer(std::string_view text) {
    size_t at = 0;
    if (!text.empty() && text[0] == '-') at = 1;
    if (at >= text.size() || text.size() - at > 16) return std::nullopt;
    if (text[at] == '0') {
        if (text.size() == 1) return 0;
        return std::nullopt;  // "-0", "00", "007"
    }
    int64_t magnitude = 0;
    for (size_t i = at; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
    }
    if (magnitude > kMaxSafeInteger) return std::nullopt;
    return at ? -magnitude : magnitude;
}

}  // namespace

PropertyKey PropertyKey::from_string(Value string) {
    if (string.tag() != Tag::SmallString) return PropertyKey{string};
    uint8_t first = string.byte(1);
    if (!((first >= '0' && first <= '9') || first == '-')) return PropertyKey{string};
    if (auto i = canonical_integer(string.small_string_view()))
        return PropertyKey{Value::integer(*i)};
    return PropertyKey{string};
}

Value PropertyKey::to_value(Agent& agent) const {
    switch (value.tag()) {
        case Tag::String:
        case Tag::SmallString:
        case Tag::Symbol:
            return value;
        case Tag::Integer: {
            char text[24];
            auto [end, ec] = std::to_chars(text, text + sizeof text, value.signed_payload());
            (void)ec;
            return String::from_str(agent, std::string_view(text, size_t(end - text)));
        }
        default:
            panic("internal error: entered unreachable code");
    }
}

PropertyKey key_from_string_value(Agent& agent, Value name) {
    if (name.tag() != Tag::String) return PropertyKey::from_string(name);
    // A heap string holds 8 bytes or more: only the long integer texts up
    // to 2^53 - 1 (16 digits and a sign) can be canonical.
    const StringHeapData& record = agent.heap.strings[StringIndex{name.heap_index()}];
    if (record.len() > 17) return PropertyKey{name};
    std::optional<int64_t> i;
    if (record.storage() != StringStorage::Shared) {
        // The record's own text, read in place (a name written in the
        // source or made by a concatenation).
        i = record.with_text([](Text text) {
            // A name begins with neither a digit nor a sign.
            const uint8_t first = text.length != 0 ? text.data[0] : 0;
            return (first >= '0' && first <= '9') || first == '-' ? canonical_integer(text.view())
                                                                  : std::nullopt;
        });
    } else {
        NoGc scope(agent);
        StringText text(scope, name);
        i = canonical_integer(text.view());
    }
    if (i) return PropertyKey{Value::integer(*i)};
    return PropertyKey{name};
}

std::optional<PropertyKey> parse_integer_key(std::string_view text) {
    if (auto i = canonical_integer(text)) return PropertyKey{Value::integer(*i)};
    return std::nullopt;
}

std::optional<PropertyKey> to_property_key_fast(Agent& agent, Value value) {
    switch (value.tag()) {
        case Tag::Undefined:
            return PropertyKey{String::from_str(agent, "undefined")};
        case Tag::Null:
            return PropertyKey{Value::small_string("null")};
        case Tag::Boolean:
            return PropertyKey{Value::small_string(value.as_boolean() ? "true" : "false")};
        case Tag::String:
        case Tag::SmallString:
            return key_from_string_value(agent, value);
        case Tag::Symbol:
        case Tag::Integer:
            return PropertyKey{value};
        case Tag::SmallF64:
            // Only -0 is a zero stored so.
            if (value.small_f64() == 0) return PropertyKey{Value::integer(0)};
            return std::nullopt;
        case Tag::SmallBigInt: {
            int64_t i = value.signed_payload();
            if (i >= -kMaxSafeInteger && i <= kMaxSafeInteger)
                return PropertyKey{Value::integer(i)};
            return std::nullopt;
        }
        case Tag::Number:
        case Tag::BigInt:
            return std::nullopt;
        default:
            if (value.is_object()) return std::nullopt;
            panic("internal error: entered unreachable code: a value tag that names no kind");
    }
}

std::optional<JsResult<PropertyKey>> try_to_property_key(Agent& agent, Value value) {
    if (auto key = to_property_key_fast(agent, value)) return JsResult<PropertyKey>(*key);
    if (value.is_object()) return std::nullopt;
    // A number or BigInt without a fixed key: its text, which is never a
    // canonical integer.
    JsResult<Value> text = to_string(agent, value);
    if (!text) return JsResult<PropertyKey>(fail(text.error()));
    return JsResult<PropertyKey>(key_from_string_value(agent, *text));
}

JsResult<PropertyKey> to_property_key(Agent& agent, Value value) {
    if (auto quick = try_to_property_key(agent, value)) return *quick;
    JsResult<Value> primitive = to_primitive(agent, value, PreferredType::String);
    KORVA_RETURN_IF_ERROR(primitive);
    if (auto quick = try_to_property_key(agent, *primitive)) return *quick;
    panic("internal error: entered unreachable code: ToPrimitive answered an object");
}

}  // namespace korva
