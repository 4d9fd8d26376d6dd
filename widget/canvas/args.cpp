/*
 * Converts JSON values into the tagged arguments that canvas commands read. parse_args and
 * parse_args_into run parse_arg over a list; it picks the tag from the JSON kind, or from the keys
 * of an object, and uses to_id for references and sizes and decode_base64_lenient for pixel bytes.
 * Text arguments are views into the JSON, so the parsed values must outlive the argument list.
 */
#include "widget/canvas/args.h"

#include <cmath>
#include <limits>

namespace canvas {

using json::JsonValue;

int32_t to_id(double v) {
    if (!std::isfinite(v)) return 0;
    // Truncating and range checking come before the cast, because casting a double outside the
    // int32 range is undefined. -3.9 gives -3 and 3e9 gives 2147483647.
    v = std::trunc(v);
    if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

int32_t to_id(const JsonValue* value) {
    // A null pointer also gives 0, which covers a lookup of an absent key such as "w".
    return value != nullptr && value->is_number() ? to_id(value->as_number()) : 0;
}

std::vector<uint8_t> decode_base64_lenient(std::string_view text) {
    std::vector<uint8_t> out;
    // Enough for input without skipped characters: 7 characters reserve 1 * 3 + 2 = 5 bytes, just
    // what they decode to.
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int count = 0;
    for (const char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else
            continue;
        // Four characters of 6 bits fill 24 bits, which are written as three bytes from the top
        // down.
        bits = bits << 6 | static_cast<uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<uint8_t>(bits >> 16));
            out.push_back(static_cast<uint8_t>(bits >> 8));
            out.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Left-over characters: two hold 12 bits and give one byte, three hold 18 bits and give two.
    // "QUI=" leaves 66824, so the shifts by 10 and 2 give 65 and 66. A single left-over character
    // has too few bits for a byte and is dropped.
    if (count == 2) {
        out.push_back(static_cast<uint8_t>(bits >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<uint8_t>(bits >> 10));
        out.push_back(static_cast<uint8_t>(bits >> 2));
    }
    return out;
}

CanvasArg parse_arg(const JsonValue& value) {
    CanvasArg a;
    switch (value.kind()) {
        case json::JsonKind::null:
            break;
        case json::JsonKind::boolean:
            a.tag = CanvasArg::Number;
            a.number = value.as_bool() ? 1.0 : 0.0;
            break;
        case json::JsonKind::number:
            a.tag = CanvasArg::Number;
            a.number = value.as_number();
            break;
        case json::JsonKind::string:
            a.tag = CanvasArg::Text;
            a.text = value.as_string();
            break;
        case json::JsonKind::array: {
            a.tag = CanvasArg::Numbers;
            const JsonValue::Array& items = value.as_array();
            a.numbers.reserve(items.size());
            for (const JsonValue& item : items) {
                a.numbers.push_back(item.is_number() ? static_cast<float>(item.as_number()) : 0.0f);
            }
            break;
        }
        case json::JsonKind::object:
            // The first key found decides the tag, in the order g, p, n, b64. A "g" that is not a
            // number still makes a gradient reference, with id 0.
            if (const JsonValue* g = value.get("g")) {
                a.tag = CanvasArg::GradientRef;
                a.id = to_id(g);
            } else if (const JsonValue* p = value.get("p")) {
                a.tag = CanvasArg::PathRef;
                a.id = to_id(p);
            } else if (const JsonValue* n = value.get("n")) {
                a.tag = CanvasArg::ImageRef;
                a.id = to_id(n);
            } else if (const JsonValue* b = value.get("b64"); b != nullptr && b->is_string()) {
                a.tag = CanvasArg::Pixels;
                a.id = to_id(value.get("w"));
                a.height = to_id(value.get("h"));
                a.pixels = std::make_shared<const std::vector<uint8_t>>(
                    decode_base64_lenient(b->as_string()));
            }
            break;
    }
    return a;
}

CanvasArgs parse_args(std::span<const JsonValue> values) {
    CanvasArgs args;
    parse_args_into(values, args);
    return args;
}

void parse_args_into(std::span<const JsonValue> values, CanvasArgs& args) {
    // clear keeps the vector's capacity, which saves an allocation when a caller passes the same
    // list again.
    args.clear();
    args.reserve(values.size());
    for (const JsonValue& v : values) args.push_back(parse_arg(v));
}

}  // namespace canvas
