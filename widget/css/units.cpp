// Lengths, angles and times of stand-alone values, with a small calc()
// evaluator over px and % or over s and ms.

#include <cmath>
#include <numbers>

#include "widget/css/css.h"

namespace css {
namespace {

bool at_space(const CalcState& s) {
    return s.position < s.text.size() &&
           is_css_space(static_cast<unsigned char>(s.text[s.position]));
}

void skip_spaces(CalcState& s) {
    while (at_space(s)) ++s.position;
}

// Needs position to be at most the text size, since substr throws beyond it; the parser keeps to
// this by moving only over characters it has matched. The words are lower case, so the text must
// be too.
bool next_is(const CalcState& s, std::string_view word) {
    return s.text.substr(s.position, word.size()) == word;
}

CalcResult fail() {
    return CalcResult{};
}

// Lowest level of the calc() grammar: a bracketed expression, or one signed number with an
// optional unit. Brackets go back to eval_calc with depth raised by one, the only place where it
// grows.
CalcResult factor(CalcState& s, int32_t depth) {
    skip_spaces(s);
    const bool calc = s.text.size() - s.position > 4 && next_is(s, "calc(");
    if (calc || next_is(s, "(")) {
        s.position += calc ? 5 : 1;
        const CalcResult inner = eval_calc(s, depth + 1);
        if (!inner.ok) return fail();
        skip_spaces(s);
        if (!next_is(s, ")")) return fail();
        ++s.position;
        return inner;
    }
    const size_t start = s.position;
    if (next_is(s, "+") || next_is(s, "-")) ++s.position;
    while (s.position < s.text.size() &&
           (is_ascii_digit(static_cast<unsigned char>(s.text[s.position])) ||
            s.text[s.position] == '.')) {
        ++s.position;
    }
    if (s.position == start) return fail();
    const std::optional<double> number = parse_number(s.text.substr(start, s.position - start));
    if (!number) return fail();
    CalcResult r{*number, false, true};
    if (s.time_mode) {
        if (next_is(s, "ms")) {
            s.position += 2;
            r = {*number / 1000, true, true};
        } else if (next_is(s, "s")) {
            s.position += 1;
            r.dimension = true;
        }
    } else if (next_is(s, "px")) {
        s.position += 2;
        r.dimension = true;
    } else if (next_is(s, "%")) {
        s.position += 1;
        // Percentages become absolute values at once, so they can be added to px: with base 200,
        // 25% is 50.
        r = {*number * s.base / 100, true, true};
    }
    return r;
}

CalcResult product(CalcState& s, int32_t depth) {
    CalcResult left = factor(s, depth);
    while (left.ok) {
        skip_spaces(s);
        const bool times = next_is(s, "*");
        if (!times && !next_is(s, "/")) break;
        ++s.position;
        const CalcResult right = factor(s, depth);
        if (!right.ok) return fail();
        if (times) {
            // Two dimensioned factors would give a squared unit, which has no meaning here. With
            // one plain side the unit carries over: 2 * 3px is 6px.
            if (left.dimension && right.dimension) return fail();
            left = {left.value * right.value, left.dimension || right.dimension, true};
        } else {
            if (right.dimension || right.value == 0) return fail();
            left.value /= right.value;
        }
    }
    return left;
}

// Whole-text calc() in either mode; `zero_number` admits a plain 0.
std::optional<double> whole_calc(std::string_view lowered, double base, bool time_mode,
                                 bool zero_number) {
    if (lowered.size() > kMaxCalcText) return std::nullopt;
    CalcState state{lowered, 0, base, time_mode};
    const CalcResult r = eval_calc(state, 0);
    skip_spaces(state);
    // The text must be used up, so "calc(1px) x" fails, and a result that overflowed to infinity
    // is refused here too.
    if (!r.ok || state.position != lowered.size() || !std::isfinite(r.value)) return std::nullopt;
    if (!r.dimension && !(zero_number && r.value == 0)) return std::nullopt;
    return r.value;
}

// "calc(" in any letter case, without lower-casing the whole text.
bool starts_calc(std::string_view text) {
    if (text.size() < 5) return false;
    for (size_t i = 0; i < 5; ++i) {
        if (ascii_lower(text[i]) != "calc("[i]) return false;
    }
    return true;
}

}  // namespace

// Handles + and -, while product handles * and /, so those bind tighter: 2px + 3 * 4px is 14px.
// eval_calc, product and factor call each other in a ring, and the depth limit keeps nested
// brackets from using up the stack.
CalcResult eval_calc(CalcState& s, int32_t depth) {
    if (depth > kMaxCalcDepth) return fail();
    CalcResult left = product(s, depth);
    while (left.ok) {
        skip_spaces(s);
        const bool plus = next_is(s, "+");
        if (!plus && !next_is(s, "-")) break;
        ++s.position;
        const CalcResult right = product(s, depth);
        // Both sides must be of the same kind, so "10px + 0" fails because the 0 has no unit.
        if (!right.ok || right.dimension != left.dimension) return fail();
        left.value = plus ? left.value + right.value : left.value - right.value;
    }
    return left;
}

// Returns px, with percentages taken of base. A number without a unit passes only when it is 0,
// and other units such as em are refused.
std::optional<double> parse_length(std::string_view text, double base) {
    const std::string_view trimmed = trim_view(text);
    if (starts_calc(trimmed)) return whole_calc(ascii_lowercase(trimmed), base, false, true);
    const std::optional<NumberUnit> n = split_number_unit(text);
    if (!n) return std::nullopt;
    if (n->unit == "px") return n->value;
    if (n->unit.empty()) return n->value == 0 ? std::optional<double>(0.0) : std::nullopt;
    if (n->unit == "%") return base * n->value / 100;
    return std::nullopt;
}

// Returns radians: 90deg, 100grad and 0.25turn each give pi / 2. A number without a unit passes
// only when it is 0.
std::optional<double> parse_angle(std::string_view text) {
    const std::optional<NumberUnit> n = split_number_unit(text);
    if (!n) return std::nullopt;
    constexpr double kPi = std::numbers::pi;
    if (n->unit.empty()) return n->value == 0 ? std::optional<double>(0.0) : std::nullopt;
    if (n->unit == "rad") return n->value;
    if (n->unit == "deg") return n->value * kPi / 180;
    if (n->unit == "turn") return n->value * 2 * kPi;
    if (n->unit == "grad") return n->value * kPi / 200;
    return std::nullopt;
}

// Returns seconds. A unit is required even for zero, so "0s" passes and "0" does not; calc() is
// held to the same rule by the false passed as zero_number.
std::optional<double> parse_time(std::string_view text) {
    const std::string lowered = ascii_lowercase(trim_view(text));
    if (lowered.size() < 2) return std::nullopt;
    if (starts_calc(lowered)) return whole_calc(lowered, 0, true, false);
    const std::string_view t = lowered;
    // Tested before "s" because "250ms" also ends in s, and the "250m" left over would not parse
    // as a number.
    if (t.ends_with("ms")) {
        const std::optional<double> n = parse_number(t.substr(0, t.size() - 2));
        if (!n) return std::nullopt;
        return *n / 1000;
    }
    if (t.ends_with("s")) return parse_number(t.substr(0, t.size() - 1));
    return std::nullopt;
}

}  // namespace css
