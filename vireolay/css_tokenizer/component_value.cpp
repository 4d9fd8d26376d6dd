/*
 * The code copies CSS token records, creates new ones and writes a token back as CSS text.
 * make_token fills the fields that belong to the kind and then stores the result of token_repr in
 * the token. token_repr chooses by kind among the append helpers, which escape names and strings
 * and format numbers at the end of a string the caller owns.
 */
#include "vireolay/css_tokenizer/component_value.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "vireolay/css_tokenizer/utf8.h"

namespace vireolay {

// Fields that are not copied keep their member defaults, so an ident whose number was set to 3 is
// copied with 0. A new field must be added here by hand or copies lose it; the defaulted moves
// carry it along unaided.
ComponentValue::ComponentValue(const ComponentValue& other)
    : text(other.text), repr(other.repr), kind(other.kind) {
    if (!css_kind::is_token(kind)) children = other.children;
    if (kind == css_kind::kNumber || kind == css_kind::kPercentage ||
        kind == css_kind::kDimension) {
        number = other.number;
        number_type = other.number_type;
    }
    if (kind == css_kind::kHash) hash_is_id = other.hash_is_id;
}

ComponentValue& ComponentValue::operator=(const ComponentValue& other) {
    // The temporary is complete before the old content is released. Assigning a value from its own
    // children therefore works, and a failed allocation leaves the target unchanged.
    if (this != &other) *this = ComponentValue(other);
    return *this;
}

namespace css_tokenizer {
namespace {

void append_hex_escape(std::string& out, unsigned char c) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('\\');
    if (c >= 16) out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 15]);
    // The space ends the escape; without it a following hex digit would be read as part of the
    // code. Byte 0x0A gives "\a " and 0x1F gives "\1f ".
    out.push_back(' ');
}

// Bytes from 0x80 up count as name bytes, so multi-byte UTF-8 sequences pass through whole.
bool is_name_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c >= 0x80;
}

// Escapes `name` so that it reads back as the same name; `as_identifier`
// also keeps it from starting like a number.
void append_name(std::string& out, std::string_view name, bool as_identifier) {
    // A lone "-" would read back as a delimiter, not as an identifier.
    if (as_identifier && name == "-") {
        out.append("\\-");
        return;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // A digit needs the hex form, since a backslash before a digit already starts a hex
        // escape. "1a" becomes "\31 a", and "-1" becomes "-\31 ".
        const bool leading_digit =
            as_identifier && c >= '0' && c <= '9' && (i == 0 || (i == 1 && name[0] == '-'));
        if (c == 0) {
            out.append("\xEF\xBF\xBD");
        } else if (c < 0x20 || c == 0x7F || leading_digit) {
            append_hex_escape(out, c);
        } else if (is_name_byte(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            // Only printable ASCII outside the name bytes gets here, so no hex digit can follow
            // the backslash: "a.b" becomes "a\.b".
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        }
    }
}

void append_number(std::string& out, float number) {
    if (std::isnan(number)) number = 0;
    // CSS has no infinity; the largest finite number stands in for it.
    if (std::isinf(number)) {
        number = std::copysign(std::numeric_limits<float>::max(), number);
    }
    char buffer[64];
    // Without a format or precision, to_chars writes the shortest text that reads back as the same
    // float, regardless of locale.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

void append_quoted(std::string& out, std::string_view text) {
    out.push_back('"');
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0) {
            out.append("\xEF\xBF\xBD");
        } else if (c < 0x20 || c == 0x7F) {
            // A raw newline would end the string early, so control characters are written as
            // escapes.
            append_hex_escape(out, c);
        } else {
            if (c == '"' || c == '\\') out.push_back('\\');
            out.push_back(ch);
        }
    }
    out.push_back('"');
}

}  // namespace

std::string token_repr(const ComponentValue& value) {
    std::string out;
    switch (value.kind) {
        case css_kind::kIdent:
            append_name(out, value.text, true);
            break;
        case css_kind::kFunctionToken:
            append_name(out, value.text, true);
            out.push_back('(');
            break;
        case css_kind::kAtKeyword:
            out.push_back('@');
            append_name(out, value.text, true);
            break;
        case css_kind::kHash:
            out.push_back('#');
            // A hash name may start with a digit, so "#1x" needs no escape for it.
            append_name(out, value.text, false);
            break;
        case css_kind::kString:
            append_quoted(out, value.text);
            break;
        case css_kind::kUrl:
            out.append("url(");
            append_quoted(out, value.text);
            out.push_back(')');
            break;
        case css_kind::kNumber:
            append_number(out, value.number);
            break;
        case css_kind::kPercentage:
            append_number(out, value.number);
            out.push_back('%');
            break;
        case css_kind::kDimension: {
            append_number(out, value.number);
            std::string_view unit = value.text;
            // A unit such as "e3" would read as an exponent: escape its "e".
            if (!unit.empty() && (unit[0] == 'e' || unit[0] == 'E') && unit.size() > 1 &&
                ((unit[1] >= '0' && unit[1] <= '9') || unit[1] == '-' || unit[1] == '+')) {
                append_hex_escape(out, static_cast<unsigned char>(unit[0]));
                unit.remove_prefix(1);
            }
            // After the escape above the rest is no longer the start of the name, so a leading
            // digit can stay. The number 1 with unit "e3" gives "1\65 3".
            append_name(out, unit, unit.size() == value.text.size());
            break;
        }
        case css_kind::kCdc:
            out.append("-->");
            break;
        case css_kind::kCdo:
            out.append("<!--");
            break;
        case css_kind::kWhitespace:
            out.push_back(' ');
            break;
        default:
            // A kind of zero or more is itself the code point to write. Negative kinds without a
            // case, such as functions and blocks, give an empty string.
            if (value.kind >= 0) utf8::append(out, static_cast<uint32_t>(value.kind));
            break;
    }
    return out;
}

ComponentValue make_token(int32_t kind, std::string text, float number, uint8_t number_type) {
    ComponentValue token;
    token.kind = kind;
    token.text = std::move(text);
    if (kind == css_kind::kNumber || kind == css_kind::kPercentage ||
        kind == css_kind::kDimension) {
        token.number = number;
        // A percentage drops the caller's number_type and stores 0.
        token.number_type = kind == css_kind::kPercentage ? 0 : number_type;
    }
    if (kind == css_kind::kHash && !token.text.empty()) {
        // As the tokenizer decides it: would the name start an identifier?
        const auto c0 = static_cast<unsigned char>(token.text[0]);
        // A missing second byte counts as 0, which fails both tests, so "-" alone is no identifier
        // start. "--x" and "-a" are, "-1" and "1x" are not.
        const auto c1 = token.text.size() > 1 ? static_cast<unsigned char>(token.text[1]) : 0;
        auto name_start = [](unsigned char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
        };
        token.hash_is_id = name_start(c0) || (c0 == '-' && (name_start(c1) || c1 == '-')) ? 1 : 0;
    }
    // This must come last, because token_repr reads the kind, text and number set above.
    token.repr = token_repr(token);
    return token;
}

}  // namespace css_tokenizer
}  // namespace vireolay
