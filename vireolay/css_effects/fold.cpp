#include <algorithm>
#include <cmath>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"

namespace vireolay::css_effects {
namespace {

using css_parser::skip_whitespace;

// A whole nested list folded as one sum, with nothing left over.
bool fold_whole(std::span<const ComponentValue> values, Dimension& out, int32_t depth) {
    size_t p = 0;
    if (!fold_sum(values, p, out, depth)) return false;
    skip_whitespace(values, p);
    return p == values.size();
}

bool fold_math_function(const std::string& name, std::span<const ComponentValue> args,
                        Dimension& out, int32_t depth) {
    std::vector<Dimension> values;
    size_t p = 0;
    for (;;) {
        Dimension d;
        if (!fold_sum(args, p, d, depth)) return false;
        values.push_back(std::move(d));
        if (values.size() > kMaxArguments) return false;
        skip_whitespace(args, p);
        if (p == args.size()) break;
        if (args[p].kind != css_kind::kComma) return false;
        ++p;
    }
    if (name == "clamp" && values.size() != 3) return false;
    std::string unit;
    for (const Dimension& d : values) {
        if (!d.unit.empty()) {
            unit = d.unit;
            break;
        }
    }
    for (const Dimension& d : values) {
        if (d.unit != unit && !(d.unit.empty() && d.value == 0)) return false;
    }
    double result = values[0].value;
    if (name == "min") {
        for (const Dimension& d : values) result = std::min(result, d.value);
    } else if (name == "max") {
        for (const Dimension& d : values) result = std::max(result, d.value);
    } else {
        result = std::max(values[0].value, std::min(values[1].value, values[2].value));
    }
    out.value = result;
    out.unit = unit;
    return true;
}

}  // namespace

bool fold_term(std::span<const ComponentValue> values, size_t& cursor, Dimension& out,
               int32_t depth) {
    size_t p = cursor;
    skip_whitespace(values, p);
    if (p >= values.size() || depth > kMaxDepth) return false;
    const ComponentValue& v = values[p++];
    Dimension d;
    switch (v.kind) {
        case css_kind::kNumber:
            d.value = v.number;
            break;
        case css_kind::kPercentage:
            d.value = v.number;
            d.unit = "%";
            break;
        case css_kind::kDimension:
            d.value = v.number;
            d.unit = html::ascii_lower(v.text);
            break;
        case css_kind::kParenBlock:
            if (!fold_whole(v.children, d, depth + 1)) return false;
            break;
        case css_kind::kFunction: {
            const std::string name = html::ascii_lower(v.text);
            if (name == "calc") {
                if (!fold_whole(v.children, d, depth + 1)) return false;
            } else if (name == "min" || name == "max" || name == "clamp") {
                if (!fold_math_function(name, v.children, d, depth + 1)) return false;
            } else {
                return false;
            }
            break;
        }
        default:
            return false;
    }
    if (!std::isfinite(d.value)) return false;
    out = std::move(d);
    cursor = p;
    return true;
}

bool fold_product(std::span<const ComponentValue> values, size_t& cursor, Dimension& out,
                  int32_t depth) {
    size_t p = cursor;
    Dimension left;
    if (!fold_term(values, p, left, depth)) return false;
    for (;;) {
        size_t q = p;
        skip_whitespace(values, q);
        if (q >= values.size() || (values[q].kind != '*' && values[q].kind != '/')) break;
        const bool multiply = values[q].kind == '*';
        ++q;
        Dimension right;
        if (!fold_term(values, q, right, depth)) return false;
        if (multiply) {
            if (left.unit.empty()) {
                left.value *= right.value;
                left.unit = right.unit;
            } else {
                if (!right.unit.empty()) return false;
                left.value *= right.value;
            }
        } else {
            if (!right.unit.empty() || right.value == 0) return false;
            left.value /= right.value;
        }
        if (!std::isfinite(left.value)) return false;
        p = q;
    }
    out = std::move(left);
    cursor = p;
    return true;
}

bool fold_sum(std::span<const ComponentValue> values, size_t& cursor, Dimension& out,
              int32_t depth) {
    size_t p = cursor;
    Dimension left;
    if (!fold_product(values, p, left, depth)) return false;
    for (;;) {
        size_t q = p;
        skip_whitespace(values, q);
        if (q >= values.size() || (values[q].kind != '+' && values[q].kind != '-')) break;
        const bool add = values[q].kind == '+';
        ++q;
        Dimension right;
        if (!fold_product(values, q, right, depth)) return false;
        if (left.unit != right.unit && left.value != 0 && right.value != 0) return false;
        if (left.unit.empty()) left.unit = right.unit;
        left.value = add ? left.value + right.value : left.value - right.value;
        if (!std::isfinite(left.value)) return false;
        p = q;
    }
    out = std::move(left);
    cursor = p;
    return true;
}

ComponentValue dimension_to_value(const Dimension& d) {
    const auto value = static_cast<float>(d.value);
    if (d.unit.empty()) return css_tokenizer::make_token(css_kind::kNumber, "", value, 1);
    if (d.unit == "%") return css_tokenizer::make_token(css_kind::kPercentage, "", value, 1);
    return css_tokenizer::make_token(css_kind::kDimension, d.unit, value, 1);
}

uint32_t viewport_unit_kind(const ComponentValue& value) {
    if (value.kind != css_kind::kDimension) return 0;
    std::string unit = html::ascii_lower(value.text);
    if (unit.size() > 2 && (unit[0] == 'd' || unit[0] == 'l' || unit[0] == 's')) {
        const std::string rest = unit.substr(1);
        if (rest == "vw" || rest == "vh" || rest == "vmin" || rest == "vmax") unit = rest;
    }
    if (unit == "vw") return 1;
    if (unit == "vh") return 2;
    if (unit == "vmin") return 3;
    if (unit == "vmax") return 4;
    return 0;
}

}  // namespace vireolay::css_effects
