/*
 * Reads one component value into a CssLength and later brings it down to pixels. A plain value is
 * kept as number and unit, while a math function becomes a shared, constant tree of CalcNode that
 * is evaluated once the percentage base is known. The pixel side takes font and viewport sizes
 * from a PxContext and hands evaluate a converter for the leaves. The readers without a context
 * pass no converter, so an em would count as its bare number there. Lengths therefore go through
 * resolve_to_px before those readers see them.
 */
#include "vireolay/css_length/css_length.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "vireolay/base/invariant.h"
#include "vireolay/css_parser/values.h"
#include "vireolay/html/strings.h"

namespace vireolay {

// The index lives in the bits of the float, so `value` is no usable number while is_predefined is
// set. Code that reads the number has to test that flag first.
uint32_t CssLength::keyword_index() const {
    return std::bit_cast<uint32_t>(value);
}

void CssLength::set_keyword(uint32_t index) {
    value = std::bit_cast<float>(index);
    is_predefined = true;
}

namespace css_length {
namespace {

// A power of two, so it is exact as a float and clamping to it adds no rounding.
constexpr float kClampBound = 33554432.0f;  // 2^25

// Unit names by unit number; a dimension may carry those from "in" to "ch".
constexpr std::string_view kUnitNames[] = {"none", "%",    "in",  "cm", "mm",      "em",
                                           "ex",   "pt",   "pc",  "px", "vw",      "vh",
                                           "vmin", "vmax", "rem", "ch", "-vl-calc"};

// The unit number of a dimension's unit, or -1 when it is not a length unit.
int32_t length_unit(std::string_view unit) {
    const std::string lower = html::ascii_lower(unit);
    // Unit numbers index kUnitNames directly, so the table must keep the order of the css_unit
    // constants. The loop leaves out "none", "%" and "-vl-calc", which a dimension could otherwise
    // claim as its unit.
    for (int32_t i = css_unit::kIn; i <= css_unit::kCh; ++i) {
        if (kUnitNames[i] == lower) return i;
    }
    return -1;
}

using css_parser::is_delim;
using css_parser::skip_whitespace;

bool is_plain_number(const CalcNode& node) {
    return node.op == CalcNode::kLeaf && node.unit == css_unit::kNone;
}

CalcNode leaf(int32_t unit, float value) {
    CalcNode node;
    node.unit = unit;
    node.value = value;
    return node;
}

// Multiplies `left` by the plain number `r`.
CalcNode scale(CalcNode left, float r) {
    // Number factors merge instead of nesting: 2px * 3 * 4 becomes one product with the factor 12
    // over the leaf 2px. Other operands, a single dimension included, are wrapped in a new
    // product.
    if (is_plain_number(left) || left.op == CalcNode::kProduct) {
        left.value *= r;
        return left;
    }
    CalcNode product;
    product.op = CalcNode::kProduct;
    product.value = r;
    product.children.push_back(std::move(left));
    return product;
}

// Recursive descent without state of its own: sum calls product, product calls value, and value
// calls item, which starts again for a nested list. This gives "*" and "/" their precedence. An
// empty result at any depth rejects the whole expression.
class ExpressionParser {
  public:
    std::optional<CalcNode> item(const ComponentValue& value, int32_t level) {
        // The level grows with each parenthesis or function, not with each operator. The bound
        // limits the recursion here and also keeps later walks over the finished tree shallow.
        if (level >= kMaxLevel) return std::nullopt;
        switch (value.kind) {
            case css_kind::kNumber:
                return leaf(css_unit::kNone, value.number);
            case css_kind::kPercentage:
                return leaf(css_unit::kPercent, value.number);
            case css_kind::kDimension: {
                const int32_t unit = length_unit(value.text);
                if (unit < 0) return std::nullopt;
                return leaf(unit, value.number);
            }
            // A parenthesised block is read just like a nested calc().
            case css_kind::kParenBlock:
                return whole_sum(value.children, level + 1);
            case css_kind::kFunction: {
                const std::string name = html::ascii_lower(value.text);
                if (name == "calc") return whole_sum(value.children, level + 1);
                if (name == "min") return arguments(value.children, level + 1, CalcNode::kMin);
                if (name == "max") return arguments(value.children, level + 1, CalcNode::kMax);
                if (name == "clamp") return arguments(value.children, level + 1, CalcNode::kClamp);
                return std::nullopt;
            }
            default:
                return std::nullopt;
        }
    }

  private:
    using List = std::vector<ComponentValue>;

    std::optional<CalcNode> value(const List& list, size_t& pos, int32_t level) {
        skip_whitespace(list, pos);
        if (pos >= list.size()) return std::nullopt;
        return item(list[pos++], level);
    }

    std::optional<CalcNode> product(const List& list, size_t& pos, int32_t level) {
        std::optional<CalcNode> left = value(list, pos, level);
        if (!left) return std::nullopt;
        while (true) {
            skip_whitespace(list, pos);
            if (pos >= list.size()) return left;
            const bool multiply = is_delim(list[pos], '*');
            // Any other token ends the product and stays unread, so that sum can see its "+" or
            // "-" and arguments its comma.
            if (!multiply && !is_delim(list[pos], '/')) return left;
            ++pos;
            std::optional<CalcNode> right = value(list, pos, level);
            if (!right) return std::nullopt;
            if (!multiply) {
                // Division only by a plain number that is not zero (NaN is not zero).
                if (!is_plain_number(*right) || right->value == 0) return std::nullopt;
                // Division is stored as multiplication by the reciprocal, so evaluate needs no
                // case for it: 10px / 4 becomes 10px with the factor 0.25.
                left = scale(std::move(*left), 1.0f / right->value);
            } else if (is_plain_number(*right)) {
                left = scale(std::move(*left), right->value);
            } else {
                // One side of "*" has to be a plain number: 2 * 10px is stored as the factor 2
                // over 10px, while 2px * 3px is refused.
                if (!is_plain_number(*left)) return std::nullopt;
                CalcNode node;
                node.op = CalcNode::kProduct;
                node.value = left->value;
                node.children.push_back(std::move(*right));
                left = std::move(node);
            }
        }
    }

    std::optional<CalcNode> sum(const List& list, size_t& pos, int32_t level) {
        std::optional<CalcNode> first = product(list, pos, level);
        if (!first) return std::nullopt;
        CalcNode node;
        node.op = CalcNode::kSum;
        node.children.push_back(std::move(*first));
        // `signs` runs parallel to `children` and evaluate indexes both together, so each push to
        // one needs a push to the other. 1px + 2px - 3px gives 1, 1, -1.
        node.signs.push_back(1);
        while (true) {
            skip_whitespace(list, pos);
            if (pos >= list.size()) break;
            const bool plus = is_delim(list[pos], '+');
            if (!plus && !is_delim(list[pos], '-')) break;
            ++pos;
            std::optional<CalcNode> term = product(list, pos, level);
            if (!term) return std::nullopt;
            node.children.push_back(std::move(*term));
            node.signs.push_back(plus ? 1 : -1);
        }
        // A single term is passed up without a sum around it. Thus calc(5px) is just a leaf, and
        // parse can recognise calc(5) as a plain number.
        if (node.children.size() == 1) return std::move(node.children.front());
        return node;
    }

    // A sum that uses up the whole list apart from whitespace.
    std::optional<CalcNode> whole_sum(const List& list, int32_t level) {
        size_t pos = 0;
        std::optional<CalcNode> result = sum(list, pos, level);
        if (!result) return std::nullopt;
        skip_whitespace(list, pos);
        // Leftover tokens refuse the expression, as in calc(1px 2px).
        if (pos != list.size()) return std::nullopt;
        return result;
    }

    std::optional<CalcNode> arguments(const List& list, int32_t level, uint8_t op) {
        CalcNode node;
        node.op = op;
        size_t pos = 0;
        while (true) {
            // An empty list and a trailing comma both fail here, because sum finds no value to
            // read.
            std::optional<CalcNode> argument = sum(list, pos, level);
            if (!argument) return std::nullopt;
            node.children.push_back(std::move(*argument));
            if (node.children.size() > kMaxArguments) return std::nullopt;
            skip_whitespace(list, pos);
            if (pos >= list.size()) break;
            if (list[pos].kind != css_kind::kComma) return std::nullopt;
            ++pos;
        }
        // evaluate reads the three clamp() operands by position.
        if (op == CalcNode::kClamp && node.children.size() != 3) return std::nullopt;
        return node;
    }
};

// Inner nodes count as well: calc(1px + 50%) has three, the sum and its two leaves.
size_t count_nodes(const CalcNode& node) {
    size_t count = 1;
    for (const CalcNode& child : node.children) count += count_nodes(child);
    return count;
}

float clamp_bound(float v) {
    // fmax and fmin pass over a NaN operand, so a NaN would come out as -2^25. Callers that may
    // hold one test for it beforehand.
    return std::fmin(std::fmax(v, -kClampBound), kClampBound);
}

}  // namespace

// `out` is written only on success, so a refused value leaves the caller's old length in place.
// `allowed` is a set of flags that decides which kinds of value pass.
bool parse(CssLength& out, const ComponentValue& value, uint32_t allowed,
           const std::vector<std::string_view>& keywords) {
    const bool numeric = value.kind == css_kind::kNumber || value.kind == css_kind::kPercentage ||
                         value.kind == css_kind::kDimension;
    // Only literal values can be tested for their sign. The result of a math function is unknown
    // until it is evaluated, so calc(-5px) gets past this check.
    if ((allowed & kNonNegative) != 0 && numeric && value.number < 0) return false;

    CssLength result;
    switch (value.kind) {
        case css_kind::kIdent: {
            const std::string text = html::ascii_lower(value.text);
            for (size_t i = 0; i < keywords.size(); ++i) {
                // The stored index is the position in `keywords`, so the caller's order gives it
                // its meaning. Entries must be lower case to match, and the first of two equal
                // ones wins.
                if (keywords[i] == text) {
                    result.set_keyword(static_cast<uint32_t>(i));
                    out = std::move(result);
                    return true;
                }
            }
            return false;
        }
        case css_kind::kNumber: {
            const bool zero = std::fabs(value.number) < 0.0001f;
            // Zero may stand without a unit wherever a length is allowed, and anything below
            // 0.0001 in magnitude counts as zero. Other plain numbers need kNumber or kInteger.
            const uint32_t needs = zero ? (kLength | kNumber | kInteger) : (kNumber | kInteger);
            if ((allowed & needs) == 0) return false;
            if ((allowed & kInteger) != 0 && value.number_type != 0) return false;
            result.unit = css_unit::kNone;
            result.value = value.number;
            break;
        }
        case css_kind::kPercentage:
            if ((allowed & kPercentage) == 0) return false;
            result.unit = css_unit::kPercent;
            result.value = value.number;
            break;
        case css_kind::kDimension: {
            if ((allowed & kLength) == 0) return false;
            const int32_t unit = length_unit(value.text);
            if (unit < 0) return false;
            result.unit = unit;
            result.value = value.number;
            break;
        }
        case css_kind::kFunction: {
            // The tree may mix lengths and percentages, so a property has to allow both before any
            // math function is accepted.
            if ((allowed & kLength) == 0 || (allowed & kPercentage) == 0) return false;
            const std::string name = html::ascii_lower(value.text);
            if (name != "calc" && name != "min" && name != "max" && name != "clamp") return false;
            std::optional<CalcNode> tree = ExpressionParser().item(value, 0);
            // A lone number such as calc(5) is no length and is refused, as is a tree with more
            // than kMaxNodes nodes.
            if (!tree || is_plain_number(*tree) || count_nodes(*tree) > kMaxNodes) return false;
            result.unit = css_unit::kCalc;
            // Copies of the length share this tree, so it is const and must be copied before any
            // change.
            result.calc = std::make_shared<const CalcNode>(std::move(*tree));
            break;
        }
        default:
            return false;
    }
    out = std::move(result);
    return true;
}

// Percentages are taken of `base`. Without a converter every other leaf yields its bare number,
// which is right only for trees whose lengths are already in px.
float evaluate(const CalcNode& node, const UnitConverter* converter, float base) {
    switch (node.op) {
        case CalcNode::kLeaf:
            if (node.unit == css_unit::kPercent) return base * node.value / 100.0f;
            if (node.unit == css_unit::kNone || node.unit == css_unit::kPx ||
                converter == nullptr || converter->convert == nullptr) {
                return node.value;
            }
            return converter->convert(converter->context, node.unit, node.value);
        case CalcNode::kSum: {
            if (node.signs.size() < node.children.size()) {
                invariant_failed("css_length::evaluate: a sum with fewer signs than terms");
            }
            float total = 0;
            for (size_t i = 0; i < node.children.size(); ++i) {
                total +=
                    static_cast<float>(node.signs[i]) * evaluate(node.children[i], converter, base);
            }
            return total;
        }
        case CalcNode::kProduct:
            if (node.children.empty())
                invariant_failed("css_length::evaluate: a product without operand");
            // A product has a single operand, and its factor sits in the node's own value.
            return evaluate(node.children.front(), converter, base) * node.value;
        case CalcNode::kMin:
        case CalcNode::kMax: {
            if (node.children.empty())
                invariant_failed("css_length::evaluate: min() or max() without arguments");
            // Starts from the first argument and not from zero, which would win every min() of
            // positive lengths. Comparisons with NaN are false, so a NaN in a later argument is
            // passed over.
            float running = evaluate(node.children.front(), converter, base);
            for (size_t i = 1; i < node.children.size(); ++i) {
                const float v = evaluate(node.children[i], converter, base);
                if (node.op == CalcNode::kMin ? v < running : v > running) running = v;
            }
            return running;
        }
        case CalcNode::kClamp: {
            if (node.children.size() < 3)
                invariant_failed("css_length::evaluate: clamp() without three arguments");
            const float min = evaluate(node.children[0], converter, base);
            const float val = evaluate(node.children[1], converter, base);
            const float max = evaluate(node.children[2], converter, base);
            // The upper bound is applied first, so the lower one wins when they cross: clamp(10px,
            // 5px, 3px) goes from 5 to 3 and ends at 10.
            const float t = val > max ? max : val;
            return t > min ? t : min;
        }
        default:
            invariant_failed("css_length::evaluate: unknown expression node");
    }
}

float relative_value_against(const CssLength& length, float base) {
    if (length.is_predefined) return 0;
    if (length.unit == css_unit::kPercent) {
        const float v = base * length.value / 100.0f;
        // Has to come before clamp_bound, which would turn NaN into -2^25.
        if (std::isnan(v)) return 0.0f;
        // Whole 1/64 px, cut toward zero: the browser's layout unit, whose
        // sums the boxes of percentages then keep exactly.
        // (|v| stays within 2^25, so the 64ths fit an int64 and the cast's
        // truncation is the cut.)
        return static_cast<float>(static_cast<int64_t>(clamp_bound(v) * 64.0f)) / 64.0f;
    }
    if (length.unit == css_unit::kCalc) {
        if (!length.calc) return 0;
        const float v = evaluate(*length.calc, nullptr, base);
        // Unlike the percentage branch, this keeps fractions finer than 1/64, and an infinite
        // result becomes 0 instead of the bound.
        return std::isfinite(v) ? clamp_bound(v) : 0.0f;
    }
    return length.value;
}

float fixed_value(const CssLength& length) {
    if (length.is_predefined) return 0;
    if (length.unit == css_unit::kCalc) {
        if (!length.calc) return 0;
        // With a base of 0 the percentages drop out: calc(10px + 50%) yields 10. The result is not
        // clamped here.
        const float v = evaluate(*length.calc, nullptr, 0);
        return std::isfinite(v) ? v : 0.0f;
    }
    return length.value;
}

}  // namespace css_length
}  // namespace vireolay

namespace vireolay::css_length {
namespace {

// The absolute units other than px pass through points, so a host that supplies pt_to_px scales
// them all in one place. Without it 72pt make 96px.
float points_to_px(const PxContext& c, float points) {
    if (c.pt_to_px != nullptr) return c.pt_to_px(c.host, points);
    return points * 96.0f / 72.0f;
}

float unit_to_px(const PxContext& c, int32_t unit, float v) {
    // Absolute units are first turned into points: 1in is 72pt and so 96px by default, and 1pc is
    // 12pt or 16px. Units not listed, px and none among them, keep their number.
    switch (unit) {
        case css_unit::kIn:
            return points_to_px(c, v * 72.0f);
        case css_unit::kCm:
            return points_to_px(c, v * 72.0f / 2.54f);
        case css_unit::kMm:
            return points_to_px(c, v * 72.0f / 25.4f);
        case css_unit::kPt:
            return points_to_px(c, v);
        case css_unit::kPc:
            return points_to_px(c, v * 12.0f);
        case css_unit::kEm:
            return v * c.font_size;
        case css_unit::kEx:
            return v * c.ex_size;
        case css_unit::kCh:
            return v * c.ch_size;
        case css_unit::kVw:
            return v / 100.0f * c.viewport_width;
        case css_unit::kVh:
            return v / 100.0f * c.viewport_height;
        case css_unit::kVmin:
            return v / 100.0f * std::fmin(c.viewport_width, c.viewport_height);
        case css_unit::kVmax:
            return v / 100.0f * std::fmax(c.viewport_width, c.viewport_height);
        case css_unit::kRem:
            return v * c.root_font_size;
        default:
            return v;
    }
}

// Fits unit_to_px to the untyped callback of UnitConverter. The context must point to a PxContext,
// as in the pair that to_px builds.
float convert_leaf(const void* context, int32_t unit, float value) {
    return unit_to_px(*static_cast<const PxContext*>(context), unit, value);
}

bool leaf_resolved(int32_t unit) {
    return unit == css_unit::kNone || unit == css_unit::kPercent || unit == css_unit::kPx;
}

bool resolved(const CalcNode& node) {
    if (node.op == CalcNode::kLeaf) return leaf_resolved(node.unit);
    for (const CalcNode& child : node.children) {
        if (!resolved(child)) return false;
    }
    return true;
}

bool has_percent(const CalcNode& node) {
    if (node.op == CalcNode::kLeaf) return node.unit == css_unit::kPercent;
    for (const CalcNode& child : node.children) {
        if (has_percent(child)) return true;
    }
    return false;
}

// Changes the tree in place, so it may only run on a private copy, never on a tree that lengths
// share. Percentages stay as they are, since their base is not known yet.
void leaves_to_px(const PxContext& c, CalcNode& node) {
    if (node.op == CalcNode::kLeaf) {
        if (!leaf_resolved(node.unit)) {
            CssLength leaf;
            leaf.unit = node.unit;
            leaf.value = node.value;
            // The base of 0 does not matter, because percentage leaves were ruled out above. Going
            // through to_px also clamps each leaf and turns NaN into 0.
            node.value = to_px(c, leaf, 0);
            node.unit = css_unit::kPx;
        }
        return;
    }
    for (CalcNode& child : node.children) leaves_to_px(c, child);
}

}  // namespace

// The result is always finite and within 2^25 either way. Keywords give 0, so callers must deal
// with them beforehand if they mean something else.
float to_px(const PxContext& context, const CssLength& length, float base) {
    if (length.is_predefined) return 0;
    float v = 0;
    if (length.unit == css_unit::kPercent) {
        v = length.value * base / 100.0f;
    } else if (length.unit == css_unit::kCalc) {
        if (length.calc) {
            // The converter borrows `context` and is used only during this call.
            const UnitConverter converter{&context, convert_leaf};
            v = evaluate(*length.calc, &converter, base);
            if (!std::isfinite(v)) v = 0;
        }
    } else {
        v = unit_to_px(context, length.unit, length.value);
    }
    if (std::isnan(v)) return 0;
    return clamp_bound(v);
}

// A returned tree still needs a percentage base, and `out` is then 0. A null return means that
// `out` holds the final value, which is also 0 for a null tree. With a font size of 16, calc(1em +
// 50%) returns the tree 16px + 50%, while calc(1em + 2px) returns null and 18.
std::shared_ptr<const CalcNode> fold_calc(const std::shared_ptr<const CalcNode>& tree,
                                          const PxContext& context, float& out) {
    out = 0;
    if (!tree) return nullptr;
    std::shared_ptr<const CalcNode> t = tree;
    if (!resolved(*t)) {
        // The given tree may be shared with other lengths, so the conversion works on a deep copy.
        // A tree already in px is reused without copying.
        auto copy = std::make_shared<CalcNode>(*t);
        leaves_to_px(context, *copy);
        t = std::move(copy);
    }
    if (has_percent(*t)) return t;
    // No converter or base is needed, as only px and plain numbers are left in the tree.
    const float v = evaluate(*t, nullptr, 0);
    out = std::isfinite(v) ? v : 0.0f;
    return nullptr;
}

void resolve_to_px(const PxContext& context, CssLength& length) {
    // A percentage has to wait for its base, and a keyword's value holds an index that conversion
    // would destroy.
    if (length.is_predefined || length.unit == css_unit::kPercent) return;
    if (length.unit == css_unit::kCalc) {
        float folded = 0;
        std::shared_ptr<const CalcNode> tree = fold_calc(length.calc, context, folded);
        if (tree) {
            length.value = 0;
            length.calc = std::move(tree);
            return;
        }
        // With no percentage left the expression shrinks to a plain px length, so later reads need
        // no tree.
        length.unit = css_unit::kPx;
        length.value = std::isnan(folded) ? 0.0f : clamp_bound(folded);
        length.calc.reset();
        return;
    }
    // The conversion reads the old unit, so it must run before the unit is set to px. 2em at a
    // font size of 16 becomes 32px, and a second call changes nothing.
    length.value = to_px(context, length, 0);
    length.unit = css_unit::kPx;
    length.calc.reset();
}

}  // namespace vireolay::css_length
