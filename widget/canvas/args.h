#pragma once
// The arguments of a canvas command or query, converted from JSON values.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "sandbox/json/json.h"

namespace canvas {

struct CanvasArg {
    enum Tag : uint8_t {
        None = 0,         // null, an object with none of the keys
        Number = 1,       // a number; a boolean gives 1 or 0
        Text = 2,         // a string, viewed in place
        Numbers = 3,      // an array: numbers as f32, anything else 0
        GradientRef = 4,  // {"g": id}
        PathRef = 5,      // {"p": id}
        ImageRef = 6,     // {"n": node id}
        Pixels = 7,       // {"b64": text, "w": width, "h": height}
    };
    Tag tag = None;
    double number = 0;
    std::string_view text;
    std::vector<float> numbers;
    int32_t id = 0;  // references; the width of pixels
    int32_t height = 0;
    std::shared_ptr<const std::vector<uint8_t>> pixels;
};
using CanvasArgs = std::vector<CanvasArg>;

// A JSON number as a signed 32-bit id: truncated toward zero and clamped;
// NaN, infinities and non-numbers give 0.
int32_t to_id(const json::JsonValue* value);
int32_t to_id(double value);

// Base64 of the standard alphabet; every other character ("=" included)
// is skipped.
std::vector<uint8_t> decode_base64_lenient(std::string_view text);

CanvasArg parse_arg(const json::JsonValue& value);
CanvasArgs parse_args(std::span<const json::JsonValue> values);
// The same into a list whose storage is kept from one operation to the
// next.
void parse_args_into(std::span<const json::JsonValue> values, CanvasArgs& args);

// Argument i as a number when it is a finite number, else the fallback.
inline double number_arg(const CanvasArgs& args, size_t i, double fallback = 0) {
    if (i >= args.size() || args[i].tag != CanvasArg::Number) return fallback;
    const double v = args[i].number;
    return v - v == 0 ? v : fallback;
}

// Whether argument i is the text "evenodd": the even-odd rule (1), else
// nonzero (0).
inline uint8_t fill_rule_arg(const CanvasArgs& args, size_t i) {
    return i < args.size() && args[i].tag == CanvasArg::Text && args[i].text == "evenodd" ? 1 : 0;
}

}  // namespace canvas
