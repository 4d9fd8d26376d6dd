// Property keys from strings and back, and ToPropertyKey.
#include "korva/korva_vm/object/property_key_conversion.h"

#include <charconv>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/handles.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/strings.h"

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
    uint8_t first = string.bytes[1];
    if (!((first >= '0' && first <= '9') || first == '-')) return PropertyKey{string};
    if (auto i = canonical_integer(string.small_string_view())) return PropertyKey{Value::integer(*i)};
    return PropertyKey{string};
}

Value PropertyKey::to_value(Agent& agent) const {
    switch (value.tag()) {
        case Tag::String:
        case Tag::SmallString:
        case Tag::Symbol: return value;
        case Tag::Integer: {
            char text[24];
            auto [end, ec] = std::to_chars(text, text + sizeof text, value.signed_payload());
            (void)ec;
            return String::from_str(agent, std::string_view(text, size_t(end - text)));
        }
        default: panic("internal error: entered unreachable code");
    }
}

PropertyKey key_from_string_value(Agent& agent, Value name) {
    if (name.tag() != Tag::String) return PropertyKey::from_string(name);
    // A heap string holds 8 bytes or more: only the long integer texts up
    // to 2^53 - 1 (16 digits and a sign) can be canonical.
    if (String::len(agent, name) > 17) return PropertyKey{name};
    NoGc scope(agent);
    StringText text(scope, name);
    if (auto i = canonical_integer(text.view())) return PropertyKey{Value::integer(*i)};
    return PropertyKey{name};
}

std::optional<JsResult<PropertyKey>> try_to_property_key(Agent& agent, Value value) {
    switch (value.tag()) {
        case Tag::String:
        case Tag::SmallString: return JsResult<PropertyKey>(key_from_string_value(agent, value));
        case Tag::Symbol: return JsResult<PropertyKey>(PropertyKey{value});
        case Tag::Integer: return JsResult<PropertyKey>(PropertyKey{value});
        default: break;
    }
    if (value.is_object()) return std::nullopt;
    JsResult<Value> text = to_string(agent, value);
    if (!text) return JsResult<PropertyKey>(fail(text.error()));
    return JsResult<PropertyKey>(key_from_string_value(agent, *text));
}

JsResult<PropertyKey> to_property_key(Agent& agent, Value value) {
    if (auto quick = try_to_property_key(agent, value)) return *quick;
    JsResult<Value> key = to_primitive(agent, value, PreferredType::String);
    if (!key) return fail(key.error());
    if (key->is_symbol()) return PropertyKey{*key};
    JsResult<Value> text = to_string(agent, *key);
    if (!text) return fail(text.error());
    return key_from_string_value(agent, *text);
}

}  // namespace korva
