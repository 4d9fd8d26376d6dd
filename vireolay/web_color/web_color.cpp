/*
 * Turns one CSS component value into a WebColor by trying hex digits, rgb(), hsl() and then names.
 * A name is looked up first in the built-in table and then through the optional resolver. The text
 * found is tokenized and sent through all the forms again, with a depth counter carried along to
 * end cycles. Both colour functions split their arguments at commas: one group means the
 * space-separated syntax, which they share, and three or four groups mean the comma syntax.
 * Failure is reported as nullopt throughout, and the angle parser also serves the hue channel.
 */
#include "vireolay/web_color/web_color.h"

#include <algorithm>
#include <cmath>

#include "vireolay/css_parser/component_values.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"

namespace vireolay {
namespace {

// A resolver may answer with another name; a chain longer than this is
// treated as no colour so that a cycle cannot recurse without end.
constexpr int32_t kMaxNameChain = 8;

int32_t hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Rounds half up, so 127.5 gives 128 and 255 stays 255. A value outside the byte range, or NaN,
// would make the cast undefined, so callers clamp first.
uint8_t round_byte(float v) {
    // v is already within 0-255.
    return static_cast<uint8_t>(std::floor(v + 0.5f));
}

bool is_ident(const ComponentValue& value, std::string_view word) {
    return value.kind == css_kind::kIdent && html::equals_ignoring_ascii_case(value.text, word);
}

// A number, a percentage or "none" (the number 0).
bool modern_channel(const ComponentValue& value, CssLength& out) {
    if (is_ident(value, "none")) {
        out = CssLength{};
        return true;
    }
    // Checking the kind first keeps out functions such as calc() and dimensions such as 1px before
    // the length parser sees them.
    if (value.kind != css_kind::kNumber && value.kind != css_kind::kPercentage) return false;
    return css_length::parse(out, value, css_length::kNumber | css_length::kPercentage, {});
}

// Declared ahead because parse_name and parse_chain call each other.
std::optional<WebColor> parse_chain(StringTable& names, const ComponentValue& value,
                                    const ColorResolver* resolver, int32_t depth);

std::optional<WebColor> parse_name(StringTable& names, const ComponentValue& value,
                                   const ColorResolver* resolver, int32_t depth) {
    if (value.kind != css_kind::kIdent) return std::nullopt;
    // Tested before the depth limit and the lookup, so neither the table nor a resolver can
    // redefine this word.
    if (html::equals_ignoring_ascii_case(value.text, "currentcolor")) return WebColor::current();
    // Depth counts the replacements made so far. Eight lookups are allowed, at depths 0 to 7; at
    // depth 8 the text may still be a hex, rgb() or hsl() colour, but not another name to look up.
    if (depth >= kMaxNameChain) return std::nullopt;
    const std::string replacement = web_color::lookup_named(value.text, resolver);
    if (replacement.empty()) return std::nullopt;
    std::vector<ComponentValue> values =
        css_parser::parse_component_values(replacement, css_parser::kGroupAndStrip);
    if (values.size() != 1) return std::nullopt;
    return parse_chain(names, values.front(), resolver, depth + 1);
}

std::optional<WebColor> parse_chain(StringTable& names, const ComponentValue& value,
                                    const ColorResolver* resolver, int32_t depth) {
    // The parsers check the value's kind or function name first, so a value of another form falls
    // through to the next one. A malformed rgb() ends as nullopt because the later forms refuse it
    // as well.
    if (auto c = web_color::parse_hex(value)) return c;
    if (auto c = web_color::parse_rgb_function(names, value)) return c;
    if (auto c = web_color::parse_hsl_function(names, value)) return c;
    return parse_name(names, value, resolver, depth);
}

}  // namespace

namespace web_color {

// Expects the text without its "#", since any character that is not a hex digit is refused.
std::optional<WebColor> parse_hex(const ComponentValue& value) {
    if (value.kind != css_kind::kHash) return std::nullopt;
    const std::string& t = value.text;
    const size_t n = t.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
    int32_t digits[8] = {};
    for (size_t i = 0; i < n; ++i) {
        digits[i] = hex_digit(t[i]);
        if (digits[i] < 0) return std::nullopt;
    }
    // Alpha starts at 255, so the forms with 3 and 6 digits are opaque.
    uint8_t channels[4] = {0, 0, 0, 255};
    if (n <= 4) {
        // Multiplying by 17 repeats the digit: f is 15 * 17 = 255 and 8 is 136, the same as 0x88.
        for (size_t i = 0; i < n; ++i) channels[i] = static_cast<uint8_t>(digits[i] * 17);
    } else {
        for (size_t i = 0; i < n / 2; ++i) {
            channels[i] = static_cast<uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
        }
    }
    return WebColor::rgba(channels[0], channels[1], channels[2], channels[3]);
}

uint8_t channel_to_byte(const CssLength& length, float scale) {
    float v = 0;
    if (length.is_predefined) {
        v = 0;
    } else if (length.unit == css_unit::kCalc) {
        v = css_length::fixed_value(length);
    } else {
        v = length.value;
    }
    if (length.unit == css_unit::kPercent && !length.is_predefined) v = v / 100.0f * scale;
    // NaN has to go before the clamp, because std::clamp would pass it through to the byte cast.
    if (std::isnan(v)) v = 0;
    v = std::clamp(v, 0.0f, scale);
    if (scale == 1.0f) v *= 255.0f;
    return round_byte(v);
}

// Shared by rgb() and hsl(). When it returns false, out may be partly filled and must not be used.
// Without alpha, out[3] is left untouched, so callers have to look at has_alpha before reading it.
bool parse_modern_channels(StringTable& names, const std::vector<ComponentValue>& values,
                           bool is_hsl, CssLength out[4], bool& has_alpha) {
    if (values.size() != 3 && values.size() != 5) return false;
    has_alpha = values.size() == 5;
    if (has_alpha && values[3].kind != '/') return false;
    for (size_t i = 0; i < 3; ++i) {
        if (is_hsl && i == 0) {
            if (is_ident(values[0], "none")) {
                out[0] = CssLength{};
                continue;
            }
            // A bare number is a hue in degrees. It is taken here because parse_angle refuses
            // unitless numbers other than zero.
            if (values[0].kind == css_kind::kNumber) {
                out[0] = CssLength{};
                out[0].value = values[0].number;
                continue;
            }
            const std::optional<float> angle = style::parse_angle(names, values[0], false);
            if (!angle) return false;
            out[0] = CssLength{};
            out[0].value = *angle;
            continue;
        }
        if (!modern_channel(values[i], out[i])) return false;
    }
    if (has_alpha && !modern_channel(values[4], out[3])) return false;
    return true;
}

std::optional<WebColor> parse_rgb_function(StringTable& names, const ComponentValue& value) {
    if (value.kind != css_kind::kFunction) return std::nullopt;
    const std::string name = html::ascii_lower(value.text);
    if (name != "rgb" && name != "rgba") return std::nullopt;
    const auto groups = css_parser::split_commas(value.children);
    CssLength channels[4];
    bool has_alpha = false;
    // A single group means no top-level comma, so the space syntax applies. An empty argument list
    // also lands here and fails on its value count.
    if (groups.size() == 1) {
        if (!parse_modern_channels(names, groups[0], false, channels, has_alpha))
            return std::nullopt;
    } else if (groups.size() == 3 || groups.size() == 4) {
        // Requiring one value per group permits the [0] indexing below. It also keeps the "/"
        // alpha notation out of the comma syntax.
        for (const auto& g : groups) {
            if (g.size() != 1) return std::nullopt;
        }
        // The first channel decides whether all three must be numbers or percentages, so "rgb(10,
        // 50%, 0)" is refused. Alpha is free to be either.
        uint32_t kind = 0;
        if (groups[0][0].kind == css_kind::kNumber) {
            kind = css_length::kNumber;
        } else if (groups[0][0].kind == css_kind::kPercentage) {
            kind = css_length::kPercentage;
        } else {
            return std::nullopt;
        }
        for (size_t i = 0; i < 3; ++i) {
            const ComponentValue& v = groups[i][0];
            if (v.kind != css_kind::kNumber && v.kind != css_kind::kPercentage) return std::nullopt;
            if (!css_length::parse(channels[i], v, kind, {})) return std::nullopt;
            if ((kind == css_length::kNumber) != (channels[i].unit == css_unit::kNone))
                return std::nullopt;
        }
        has_alpha = groups.size() == 4;
        if (has_alpha) {
            const ComponentValue& v = groups[3][0];
            if (v.kind != css_kind::kNumber && v.kind != css_kind::kPercentage) return std::nullopt;
            if (!css_length::parse(channels[3], v, css_length::kNumber | css_length::kPercentage,
                                   {})) {
                return std::nullopt;
            }
        }
    } else {
        return std::nullopt;
    }
    return WebColor::rgba(channel_to_byte(channels[0], 255), channel_to_byte(channels[1], 255),
                          channel_to_byte(channels[2], 255),
                          has_alpha ? channel_to_byte(channels[3], 1) : 255);
}

Rgb hsl_to_rgb(float hue, float saturation, float lightness) {
    float h = std::fmod(hue, 360.0f);
    // std::fmod keeps the sign of its first argument, so a hue of -120 is still negative here and
    // becomes 240.
    if (h < 0) h += 360.0f;
    const float s = saturation / 100.0f;
    const float l = lightness / 100.0f;
    const float a = s * std::min(l, 1.0f - l);
    // Computes one channel from its offset n. For hue 120, saturation 100 and lightness 50, a is
    // 0.5 and h / 30 is 4. Red has k = 4 and gives 0, green has k = 0 and gives 1, blue has k = 8
    // and gives 0. The result is not clamped: lightness 150 with saturation 0 gives 1.5.
    auto f = [&](float n) {
        const float k = std::fmod(n + h / 30.0f, 12.0f);
        return l - a * std::max(-1.0f, std::min({k - 3.0f, 9.0f - k, 1.0f}));
    };
    return Rgb{f(0), f(8), f(4)};
}

std::optional<WebColor> parse_hsl_function(StringTable& names, const ComponentValue& value) {
    if (value.kind != css_kind::kFunction) return std::nullopt;
    const std::string name = html::ascii_lower(value.text);
    if (name != "hsl" && name != "hsla") return std::nullopt;
    const auto groups = css_parser::split_commas(value.children);
    CssLength channels[4];
    bool has_alpha = false;
    if (groups.size() == 1) {
        if (!parse_modern_channels(names, groups[0], true, channels, has_alpha))
            return std::nullopt;
    } else if (groups.size() == 3 || groups.size() == 4) {
        for (const auto& g : groups) {
            if (g.size() != 1) return std::nullopt;
        }
        const ComponentValue& h = groups[0][0];
        if (h.kind == css_kind::kNumber) {
            channels[0].value = h.number;
        } else if (const std::optional<float> angle = style::parse_angle(names, h, false)) {
            channels[0].value = *angle;
        } else {
            return std::nullopt;
        }
        for (size_t i = 1; i < 3; ++i) {
            // Unlike the space syntax, the comma syntax refuses plain numbers for saturation and
            // lightness.
            if (groups[i][0].kind != css_kind::kPercentage) return std::nullopt;
            channels[i].unit = css_unit::kPercent;
            channels[i].value = groups[i][0].number;
        }
        has_alpha = groups.size() == 4;
        if (has_alpha) {
            const ComponentValue& v = groups[3][0];
            if (v.kind != css_kind::kNumber && v.kind != css_kind::kPercentage) return std::nullopt;
            css_length::parse(channels[3], v, css_length::kNumber | css_length::kPercentage, {});
        }
    } else {
        return std::nullopt;
    }
    // Percentages keep their number: "50%" is 50, like the number 50.
    const float saturation = std::max(0.0f, channels[1].is_predefined ? 0.0f : channels[1].value);
    const float lightness = channels[2].is_predefined ? 0.0f : channels[2].value;
    const Rgb rgb = hsl_to_rgb(channels[0].value, saturation, lightness);
    auto to_byte = [](float c) {
        if (std::isnan(c)) c = 0;
        return round_byte(std::clamp(c, 0.0f, 1.0f) * 255.0f);
    };
    return WebColor::rgba(to_byte(rgb.red), to_byte(rgb.green), to_byte(rgb.blue),
                          has_alpha ? channel_to_byte(channels[3], 1) : 255);
}

// The built-in table is searched first, so a resolver can add names but not replace standard ones.
// The result is unparsed text, and an empty string means that the name is unknown.
std::string lookup_named(std::string_view name, const ColorResolver* resolver) {
    for (const NamedColor& entry : named_colors()) {
        if (html::equals_ignoring_ascii_case(entry.name, name))
            return std::string(entry.replacement);
    }
    if (resolver != nullptr && resolver->resolve_color != nullptr) {
        return resolver->resolve_color(resolver->self, name);
    }
    return {};
}

// Only an identifier is accepted at this level, yet its replacement text may take any of the
// forms.
std::optional<WebColor> parse(StringTable& names, const ComponentValue& value,
                              const ColorResolver* resolver) {
    return parse_name(names, value, resolver, 0);
}

std::optional<WebColor> parse_any(StringTable& names, const ComponentValue& value,
                                  const ColorResolver* resolver) {
    return parse_chain(names, value, resolver, 0);
}

}  // namespace web_color

namespace style {

std::optional<WebColor> parse_color(StringTable& names, const std::vector<ComponentValue>& values,
                                    const ColorResolver* resolver) {
    if (values.size() != 1) return std::nullopt;
    return web_color::parse_any(names, values.front(), resolver);
}

std::optional<float> parse_angle(StringTable& names, const ComponentValue& value,
                                 bool percent_allowed) {
    if (value.kind == css_kind::kNumber) {
        // Zero is the one number allowed without a unit. Anything closer to zero than 0.0001
        // counts as zero and is returned as exactly 0.
        if (std::fabs(value.number) < 0.0001f) return 0.0f;
        return std::nullopt;
    }
    if (value.kind == css_kind::kPercentage) {
        if (!percent_allowed) return std::nullopt;
        return value.number * 360.0f / 100.0f;
    }
    if (value.kind != css_kind::kDimension) return std::nullopt;
    // Lower-casing first lets "90DEG" match. The switch compares with constants, so the table
    // passed in must give the unit words those fixed ids.
    const StringId unit = string_id::intern(names, html::ascii_lower(value.text));
    switch (unit) {
        case names::kDeg:
            // The other units are divided by their count in a full turn and multiplied by 360, so
            // 100grad is 100 / 400 * 360 = 90.
            return value.number;
        case names::kGrad:
            return value.number / 400.0f * 360.0f;
        case names::kRad:
            return value.number / 6.2831855f * 360.0f;
        case names::kTurn:
            return value.number * 360.0f;
        default:
            return std::nullopt;
    }
}

}  // namespace style
}  // namespace vireolay
