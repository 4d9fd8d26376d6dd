// Filter function lists: the functions of `filter` and `backdrop-filter`
// read from component values, validated as a whole.

#include <algorithm>
#include <cmath>
#include <optional>

#include "vireolay/css_effects/css_effects.h"
#include "vireolay/css_length/css_length.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"
#include "vireolay/web_color/web_color.h"

namespace vireolay::css_effects {
namespace {

using css_parser::BorrowedValue;

struct FilterName {
    std::string_view name;
    FilterKind kind;
};

constexpr FilterName kFilterNames[] = {
    {"blur", FilterKind::kBlur},
    {"brightness", FilterKind::kBrightness},
    {"contrast", FilterKind::kContrast},
    {"grayscale", FilterKind::kGrayscale},
    {"hue-rotate", FilterKind::kHueRotate},
    {"invert", FilterKind::kInvert},
    {"opacity", FilterKind::kOpacity},
    {"saturate", FilterKind::kSaturate},
    {"sepia", FilterKind::kSepia},
    {"drop-shadow", FilterKind::kDropShadow},
};

std::optional<FilterKind> filter_kind(const std::string& name) {
    for (const FilterName& entry : kFilterNames) {
        if (entry.name == name) return entry.kind;
    }
    return std::nullopt;
}

bool holds_percentage(const CalcNode& node) {
    if (node.op == CalcNode::kLeaf) return node.unit == css_unit::kPercent;
    return std::any_of(node.children.begin(), node.children.end(), holds_percentage);
}

bool read_filter_length(const BorrowedValue& value, CssLength& out, bool non_negative) {
    static const std::vector<std::string_view> kNoKeywords;
    const ComponentValue& v = value.get();
    if (v.kind == css_kind::kFunction) {
        // An expression that could not be folded here (font-relative units)
        // stays for the computed value; it may hold lengths only. Its sign is
        // known only then, so a negative result is clamped there.
        CssLength parsed;
        if (!css_length::parse(parsed, v, css_length::kLength | css_length::kPercentage,
                               kNoKeywords))
            return false;
        if (!parsed.calc || holds_percentage(*parsed.calc)) return false;
        out = std::move(parsed);
        return true;
    }
    const uint32_t allowed = css_length::kLength | (non_negative ? css_length::kNonNegative : 0u);
    return css_length::parse(out, v, allowed, kNoKeywords);
}

// Brightness and the other colour-matrix functions: a non-negative number
// or percentage, 1 when none is given.
bool read_amount(const std::vector<BorrowedValue>& args, FilterFunction& f) {
    f.amount = 1.0f;
    if (args.size() > 1) return false;
    if (args.empty()) return true;
    const ComponentValue& v = args[0].get();
    if (v.kind == css_kind::kPercentage)
        f.amount = v.number / 100.0f;
    else if (v.kind == css_kind::kNumber)
        f.amount = v.number;
    else
        return false;
    if (f.amount < 0) return false;
    const bool capped = f.kind == FilterKind::kGrayscale || f.kind == FilterKind::kInvert ||
                        f.kind == FilterKind::kOpacity || f.kind == FilterKind::kSepia;
    if (capped) f.amount = std::min(f.amount, 1.0f);
    return true;
}

bool read_hue_rotation(StringTable& names, const std::vector<BorrowedValue>& args,
                       FilterFunction& f) {
    f.amount = 0;
    if (args.size() > 1) return false;
    if (args.empty()) return true;
    const ComponentValue& v = args[0].get();
    if (v.kind == css_kind::kNumber) return v.number == 0;
    if (v.kind == css_kind::kPercentage) return false;
    const std::optional<float> degrees = style::parse_angle(names, v, false);
    if (!degrees) return false;
    f.amount = *degrees;
    return true;
}

// Two or three lengths and at most one colour, in any order.
bool read_drop_shadow(StringTable& names, const std::vector<BorrowedValue>& args,
                      FilterFunction& f) {
    if (args.empty() || args.size() > 4) return false;
    CssLength* const lengths[] = {&f.offset_x, &f.offset_y, &f.blur};
    size_t taken = 0;
    bool has_color = false;
    for (const BorrowedValue& arg : args) {
        if (taken < 3 && read_filter_length(arg, *lengths[taken], false)) {
            ++taken;
            continue;
        }
        if (has_color) return false;
        const ComponentValue& v = arg.get();
        std::optional<WebColor> color = web_color::parse_hex(v);
        if (!color) color = web_color::parse_rgb_function(names, v);
        if (!color) color = web_color::parse_hsl_function(names, v);
        if (!color) color = web_color::parse(names, v, nullptr);
        if (!color) return false;
        f.color = *color;
        has_color = true;
    }
    if (taken < 2) return false;
    float blur = f.blur.calc ? css_length::evaluate(*f.blur.calc, nullptr, 0) : f.blur.value;
    if (!std::isfinite(blur)) blur = 0;
    return !(blur < 0);
}

bool read_filter(StringTable& names, const std::vector<BorrowedValue>& args, FilterFunction& f) {
    switch (f.kind) {
        case FilterKind::kBlur:
            if (args.size() > 1) return false;
            return args.empty() || read_filter_length(args[0], f.blur, true);
        case FilterKind::kHueRotate:
            return read_hue_rotation(names, args, f);
        case FilterKind::kDropShadow:
            return read_drop_shadow(names, args, f);
        default:
            return read_amount(args, f);
    }
}

}  // namespace

bool parse_filter_functions(StringTable& names, const std::vector<ComponentValue>& values,
                            std::vector<FilterFunction>& out) {
    out.clear();
    if (values.empty()) return true;
    if (values.size() == 1 && css_parser::ident_text(values[0]) == "none") return true;
    if (values.size() > kMaxFilterFunctions) return false;
    std::vector<BorrowedValue> args;
    for (const ComponentValue& value : values) {
        bool valid = value.kind == css_kind::kFunction;
        if (valid) {
            (void)css_parser::non_comma_values(value.children, args);
            // A calc() that cannot be folded now (font-relative units) stays for
            // the length reader, which keeps it for the computed value.
            for (BorrowedValue& arg : args) (void)fold_calc_value(arg);
        }
        FilterFunction f;
        std::optional<FilterKind> kind;
        if (valid) kind = filter_kind(html::ascii_lower(value.text));
        if (kind) {
            f.kind = *kind;
            valid = read_filter(names, args, f) && std::isfinite(f.amount);
        }
        if (!valid || !kind) {
            out.clear();
            return false;
        }
        out.push_back(std::move(f));
    }
    return true;
}

}  // namespace vireolay::css_effects
