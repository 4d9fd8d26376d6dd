#pragma once

// Lengths, percentages, plain numbers and calc(), min(), max() and clamp()
// expressions, parsed from one component value and evaluated.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "vireolay/css_tokenizer/component_value.h"

namespace vireolay {

namespace css_unit {
inline constexpr int32_t kNone = 0;
inline constexpr int32_t kPercent = 1;
inline constexpr int32_t kIn = 2;
inline constexpr int32_t kCm = 3;
inline constexpr int32_t kMm = 4;
inline constexpr int32_t kEm = 5;
inline constexpr int32_t kEx = 6;
inline constexpr int32_t kPt = 7;
inline constexpr int32_t kPc = 8;
inline constexpr int32_t kPx = 9;
inline constexpr int32_t kVw = 10;
inline constexpr int32_t kVh = 11;
inline constexpr int32_t kVmin = 12;
inline constexpr int32_t kVmax = 13;
inline constexpr int32_t kRem = 14;
inline constexpr int32_t kCh = 15;
inline constexpr int32_t kCalc = 16;
}  // namespace css_unit

// One node of an expression tree; trees are immutable once built.
struct CalcNode {
    enum Op : uint8_t { kLeaf = 0, kSum = 1, kProduct = 2, kMin = 3, kMax = 4, kClamp = 5 };

    int32_t unit = css_unit::kNone;  // a leaf's unit
    std::vector<CalcNode> children;  // sum terms, the product's operand, arguments
    std::vector<int8_t> signs;       // a sum's sign per term, +1 or -1
    float value = 0;                 // a leaf's number, a product's factor
    uint8_t op = kLeaf;
};

struct CssLength {
    int32_t unit = css_unit::kNone;
    // The number as written; for a keyword the same four bytes hold its index
    // in the caller's keyword list (see keyword_index).
    float value = 0;
    std::shared_ptr<const CalcNode> calc;  // set only for unit 16
    bool is_predefined = false;

    uint32_t keyword_index() const;
    void set_keyword(uint32_t index);
};

namespace css_length {

// Allowed-kind flags of parse.
inline constexpr uint32_t kLength = 1;
inline constexpr uint32_t kPercentage = 2;
inline constexpr uint32_t kNumber = 4;
inline constexpr uint32_t kInteger = 8;
inline constexpr uint32_t kNonNegative = 16;

// Expression limits.
inline constexpr int32_t kMaxLevel = 17;
inline constexpr size_t kMaxArguments = 32;
inline constexpr size_t kMaxNodes = 128;

// Parses `value` into `out` under the allowed kinds; `keywords` are lower
// case. On failure `out` is left as it was.
bool parse(CssLength& out, const ComponentValue& value, uint32_t allowed,
           const std::vector<std::string_view>& keywords);

// The caller's conversion of a leaf number of a unit other than none, px and
// percent into pixels.
struct UnitConverter {
    const void* context = nullptr;
    float (*convert)(const void* context, int32_t unit, float value) = nullptr;
};

// Evaluates a tree in f32; percentages are taken of `base`. Without a
// converter, leaves of other units are taken as they are.
float evaluate(const CalcNode& node, const UnitConverter* converter, float base);

// The value of a percentage or an expression against `base`, clamped to
// +-2^25.
float relative_value_against(const CssLength& length, float base);

// The value against `base` without unit conversion, clamped to +-2^25 for
// percentages and expressions. Inline: every box's edges are read through it.
inline float value_against(const CssLength& length, float base) {
    if (length.is_predefined) return 0;
    if (length.unit != css_unit::kPercent && length.unit != css_unit::kCalc) return length.value;
    return relative_value_against(length, base);
}

// The value that needs no base and no conversion.
float fixed_value(const CssLength& length);

// What converting a length to pixels needs: the viewport, the root font
// size, the element's font (size for em, the sizes behind ex and ch) and
// the host's points-to-pixels conversion (96 / 72 when none is given).
struct PxContext {
    float viewport_width = 0;
    float viewport_height = 0;
    float root_font_size = 0;
    float font_size = 0;
    float ex_size = 0;
    float ch_size = 0;
    const void* host = nullptr;
    float (*pt_to_px)(const void* host, float points) = nullptr;
};

// The length in px; percentages are taken of `base`. Clamped to +-2^25,
// NaN gives 0; a keyword length gives 0.
float to_px(const PxContext& context, const CssLength& length, float base);

// Converts the length to px in place as far as no containing size is
// needed: keywords and percentages stay, calc() trees that keep a
// percentage are folded around it.
void resolve_to_px(const PxContext& context, CssLength& length);

// Folds a tree: a tree that still holds a percentage comes back (with its
// other leaves in px) and `out` is 0; otherwise no tree and `out` is the
// value in px.
std::shared_ptr<const CalcNode> fold_calc(const std::shared_ptr<const CalcNode>& tree,
                                          const PxContext& context, float& out);

}  // namespace css_length
}  // namespace vireolay
