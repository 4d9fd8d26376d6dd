// The Math functions. The numeric operations of abs, ceil, floor, round,
// sign, sqrt, trunc, sin, cos, max, min, pow and random work on values that
// are already Numbers; they answer the argument Value itself where the
// result equals it, and make every computed double a Number only through
// Number::from_f64.
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/math_builtins.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Computes the Math functions in two layers: behaviours that script calls, which first turn their
// arguments into Numbers or machine values, and numeric operations that need no conversion and so
// run no script. Conversion can run script and fail, so a behaviour with several arguments roots
// those still waiting, converts them left to right and returns the first error. One-argument
// behaviours go through number_unary to math_unary, or through library_unary to a C library
// function wrapped with its special values. Special cases such as NaN, the infinities and minus
// zero are mostly tested before the general formula. Per-agent state is touched only by the random
// generator, which seeds itself on first use.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// 2^53 - 1, the largest integer up to which a double holds each integer exactly. The integer path
// of math_pow keeps its result only within plus or minus this bound.
constexpr int64_t kMaxSafe = 9007199254740991;

// Built straight from its bits, so it needs no agent, unlike a double that goes through
// Number::from_f64.
Value nan_value() {
    return Value::small_f64_bits(0x7FF8000000000000ull);
}
// Only the sign bit is set. An Integer cannot stand in for this value, because Integer 0 is plus
// zero.
Value minus_zero() {
    return Value::small_f64_bits(0x8000000000000000ull);
}

// The sign bit has to be tested, since -0.0 == 0 is true and a comparison cannot tell the zeros
// apart.
bool is_minus_zero(double d) {
    return d == 0 && std::signbit(d);
}

// ToNumber of the first argument (a Number as it is).
JsResult<Value> number_argument(Agent& agent, std::span<Value> arguments, size_t i = 0) {
    const Value v = argument(arguments, i);
    if (v.is_number()) return v;
    return to_number(agent, v);
}

// Same conversion as number_argument, so it may run script and fail. The answer is a plain double,
// which needs no root while later arguments are converted.
JsResult<double> double_argument(Agent& agent, std::span<Value> arguments, size_t i = 0) {
    JsResult<Value> n = number_argument(agent, arguments, i);
    KORVA_RETURN_IF_ERROR(n);
    return Number::to_f64(agent, *n);
}

// --- min and max ---------------------------------------------------------

// The running state of a min or max fold: integers and doubles apart.
struct Extremes {
    bool max;
    // Stays true until a Number that is not an Integer is folded; finish then answers from the
    // integer alone, without going through a double.
    bool all_integers = true;
    // Kept as a flag because comparisons with NaN are false, so the running double could not carry
    // it.
    bool nan_seen = false;
    int64_t integer;
    double floating;

    // Both halves start at the worst value for their direction, so the first value folded replaces
    // it: a max starts from the smallest int64 and minus infinity.
    explicit Extremes(bool is_max)
        : max(is_max),
          integer(is_max ? std::numeric_limits<int64_t>::min()
                         : std::numeric_limits<int64_t>::max()),
          floating(is_max ? -kInf : kInf) {}

    // Integers are compared as int64 and other Numbers as doubles; the two halves meet only in
    // finish. A NaN does not end the fold, so the caller can go on converting later arguments,
    // whose side effects and errors must still happen.
    void fold(const Agent& agent, Value n) {
        if (n.tag() == Tag::Integer) {
            const int64_t i = n.signed_payload();
            if (max ? i > integer : i < integer) integer = i;
            return;
        }
        all_integers = false;
        const double d = Number::to_f64(agent, n);
        if (std::isnan(d)) {
            nan_seen = true;
            return;
        }
        if (max ? d >= floating : d <= floating) floating = d;
    }

    // Joins the two halves. At least one value must have been folded, otherwise the start integer
    // itself would be answered; both callers deal with empty arguments beforehand.
    Value finish(Agent& agent) const {
        if (nan_seen) return nan_value();
        if (all_integers) return Value::integer(integer);
        const int64_t start =
            max ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
        // An integer still at its start value means that no Integer was folded, so the double
        // alone decides.
        if (integer == start) return Number::from_f64(agent, floating);
        const double i = double(integer);
        // On a tie the integer wins, which settles the zeros: for max(-0, 0), 0 >= -0 holds and
        // the answer is plus zero.
        if (max) return Number::from_f64(agent, i >= floating ? i : floating);
        // For min the zeros need their own test, since -0 < 0 is false and the line below would
        // pick plus zero.
        if (is_minus_zero(floating) && integer == 0) return minus_zero();
        return Number::from_f64(agent, floating < i ? floating : i);
    }
};

// Works in three stages: the fold over Numbers alone, then primitives converted up to the first
// object, then rooted conversion of the rest. With no arguments the answer is the fold's neutral
// value, so max() is minus infinity.
JsResult<Value> min_max(Agent& agent, bool max, std::span<Value> arguments) {
    if (arguments.empty()) return Number::from_f64(agent, max ? -kInf : kInf);
    if (std::optional<Value> quick = math_min_max(agent, max, arguments)) return *quick;
    // math_min_max gave up at a non-Number and its partial state is lost, so the fold starts again
    // from the first argument.
    Extremes state(max);
    size_t i = 0;
    for (; i < arguments.size() && !arguments[i].is_object(); ++i) {
        Value n = arguments[i];
        if (!n.is_number()) {
            JsResult<Value> converted = primitive_to_number(agent, n);
            KORVA_RETURN_IF_ERROR(converted);
            n = *converted;
        }
        // The state holds only integers, doubles and flags, no Value, so it needs no root while
        // the later conversions run script.
        state.fold(agent, n);
    }
    if (i < arguments.size()) {
        // The first object: every argument from it on is rooted before
        // anything runs script, then converted in order.
        RootScope scope(agent);
        std::vector<ScopedValue> rest;
        rest.reserve(arguments.size() - i);
        for (size_t k = i; k < arguments.size(); ++k)
            rest.push_back(ScopedValue::scope(agent, arguments[k]));
        for (const ScopedValue& held : rest) {
            JsResult<Value> n = to_number(agent, held.get(agent));
            KORVA_RETURN_IF_ERROR(n);
            state.fold(agent, *n);
        }
    }
    return state.finish(agent);
}

// --- the random generator ------------------------------------------------

uint64_t split_mix(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Seeds the agent's generator once: the clock, the agent's address and a
// process-wide count of seeded agents, so two agents never share a
// sequence.
void seed_random(Agent& agent) {
    static std::atomic<uint64_t> seeded{0};
    uint64_t state = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (uint64_t(reinterpret_cast<uintptr_t>(&agent)) << 16) ^
                     (seeded.fetch_add(1) * 0xD1B54A32D192ED03ull);
    // Setting the low bit keeps the first word from being zero. Two zero words mean "not seeded"
    // to math_random, and the generator could never leave that state.
    agent.math_random_state[0] = split_mix(state) | 1;
    agent.math_random_state[1] = split_mix(state);
}

// --- sums of squares -------------------------------------------------------

// The square root of the sum of squares; the squares are scaled by the
// largest magnitude when their plain sum leaves the normal range, so that
// large and tiny arguments neither overflow nor vanish.
double hypot_of(const std::vector<double>& values) {
    double sum = 0;
    double largest = 0;
    for (double d : values) {
        sum += d * d;
        largest = std::max(largest, std::fabs(d));
    }
    if (std::isfinite(sum) && sum >= std::numeric_limits<double>::min()) return std::sqrt(sum);
    // For 3e200 and 4e200 the plain sum overflows to infinity. Divided by the largest, the values
    // become 0.75 and 1, their squares add up to 1.5625, and 4e200 * 1.25 gives 5e200.
    double scaled = 0;
    for (double d : values) {
        const double r = d / largest;
        scaled += r * r;
    }
    return largest * std::sqrt(scaled);
}

// --- the behaviours ----------------------------------------------------------

using UnaryFunction = double (*)(double);

// Integers are turned into doubles here too, so f sees nothing else. Its parameter is a plain
// function pointer, so the lambdas passed in must capture nothing.
JsResult<Value> library_unary(Agent& agent, std::span<Value> arguments, UnaryFunction f) {
    JsResult<double> x = double_argument(agent, arguments);
    KORVA_RETURN_IF_ERROR(x);
    return Number::from_f64(agent, f(*x));
}

// The one-argument operations that take a Number as it is.
JsResult<Value> number_unary(Agent& agent, std::span<Value> arguments, uint8_t id) {
    const Value v = argument(arguments, 0);
    // ceil, floor and round answer an Integer before converting anything.
    if (v.tag() == Tag::Integer && (id == kMathCeil || id == kMathFloor || id == kMathRound))
        return v;
    JsResult<Value> n = number_argument(agent, arguments);
    KORVA_RETURN_IF_ERROR(n);
    return math_unary(agent, id, *n);
}

}  // namespace

// Takes a value that is already a Number. Cases that leave the value unchanged return n itself,
// which keeps minus zero and NaN as they came and makes no new Number.
Value math_unary(Agent& agent, uint8_t id, Value n) {
    const bool integer = n.tag() == Tag::Integer;
    const double d = Number::to_f64(agent, n);
    switch (id) {
        case kMathAbs:
            return Number::abs(agent, n);
        case kMathCeil:
        case kMathFloor: {
            if (integer || !std::isfinite(d)) return n;
            const double c = id == kMathCeil ? std::ceil(d) : std::floor(d);
            // Rounding a small negative up keeps its sign: std::ceil(-0.5) is -0.0, which differs
            // from d and goes on to from_f64.
            return c == d ? n : Number::from_f64(agent, c);
        }
        case kMathRound: {
            // Whole doubles leave here, minus zero and the very large ones included, so the steps
            // below see only values with a fraction.
            if (integer || !std::isfinite(d) || std::trunc(d) == d) return n;
            // The largest double below 0.5 must give 0; adding 0.5 and taking the floor would
            // round that sum up to 1.
            if (d > 0 && d < 0.5) return Value::integer(0);
            if (d >= -0.5 && d < 0) return minus_zero();
            const double f = std::floor(d);
            // Halves go towards plus infinity: 2.5 has floor 2 and difference 0.5, giving 3, while
            // -2.5 has floor -3 and difference 0.5, giving -2.
            return Number::from_f64(agent, d - f < 0.5 ? f : f + 1);
        }
        case kMathSign:
            if (integer) return Value::integer(d > 0 ? 1 : d < 0 ? -1 : 0);
            // Either zero and NaN are their own sign, so minus zero stays minus zero.
            if (d == 0 || std::isnan(d)) return n;
            return Value::integer(d < 0 ? -1 : 1);
        case kMathSqrt:
            // Zero is tested before the negative case, and minus zero is its own square root.
            // Minus infinity falls through to the next line and gives NaN.
            if (d == kInf || d == 0 || std::isnan(d)) return n;
            if (d < 0) return nan_value();
            return Number::from_f64(agent, std::sqrt(d));
        case kMathTrunc:
            if (integer || d == 0 || !std::isfinite(d)) return n;
            if (d > 0 && d < 1) return Value::integer(0);
            // Values between -1 and 0 lose their digits but keep their sign, so -0.7 gives minus
            // zero rather than Integer 0.
            if (d < 0 && d > -1) return minus_zero();
            return Number::from_f64(agent, std::trunc(d));
        case kMathSin:
            if (d == 0 || std::isnan(d)) return n;
            if (std::isinf(d)) return nan_value();
            return Number::from_f64(agent, std::sin(d));
        case kMathCos:
            if (!std::isfinite(d)) return nan_value();
            if (d == 0) return Value::integer(1);
            return Number::from_f64(agent, std::cos(d));
        // The ids of max, min, pow and random end here, since those operations have functions of
        // their own.
        default:
            panic("math_unary of an id without a one-argument operation");
    }
}

std::optional<Value> math_min_max(Agent& agent, bool max, std::span<const Value> arguments) {
    if (arguments.empty()) return std::nullopt;
    // Two Integers are the short case: no fold is set up and one of the two argument Values is
    // answered as it is.
    if (arguments.size() == 2 && arguments[0].tag() == Tag::Integer &&
        arguments[1].tag() == Tag::Integer) {
        const int64_t a = arguments[0].signed_payload();
        const int64_t b = arguments[1].signed_payload();
        return (max ? a >= b : a <= b) ? arguments[0] : arguments[1];
    }
    Extremes state(max);
    for (Value v : arguments) {
        // Gives up at the first non-Number without converting it, so the caller can start over
        // with nothing observable having happened.
        if (!v.is_number()) return std::nullopt;
        state.fold(agent, v);
    }
    return state.finish(agent);
}

// Tries exact integer arithmetic first and falls back to doubles when a product overflows int64 or
// the result leaves the safe range.
Value math_pow(Agent& agent, Value base, Value exponent) {
    if (base.tag() == Tag::Integer && exponent.tag() == Tag::Integer &&
        exponent.signed_payload() >= 0 && exponent.signed_payload() < (int64_t(1) << 32)) {
        uint64_t e = uint64_t(exponent.signed_payload());
        // Must come before the loop, which ends at e == 1: with e at 0 and base 1, it would never
        // end.
        if (e == 0) return Value::integer(1);
        int64_t r = 1;
        int64_t p = base.signed_payload();
        bool overflow = false;
        // Square and multiply, at most 32 rounds. For 3^5: e = 5 makes r 3 and p 9, e = 2 only
        // squares p to 81, and e = 1 makes r 3 * 81 = 243.
        for (;;) {
            if ((e & 1) && __builtin_mul_overflow(r, p, &r)) {
                overflow = true;
                break;
            }
            // Leaves before a square that nobody needs. For 3^32, p is then 3^32 and the result
            // fits, but squaring p once more would overflow and lose the exact answer.
            if (e == 1) break;
            if (__builtin_mul_overflow(p, p, &p)) {
                overflow = true;
                break;
            }
            e >>= 1;
        }
        if (!overflow && r >= -kMaxSafe && r <= kMaxSafe) return Value::integer(r);
    }
    const double b = Number::to_f64(agent, base);
    const double e = Number::to_f64(agent, exponent);
    // Decides the sign for negative bases and minus zero. fmod keeps the sign of x, so -3 gives
    // -1, which is lifted to 1. An infinite x gives NaN and counts as not odd.
    auto odd_integer = [](double x) {
        double m = std::fmod(x, 2.0);
        if (m < 0) m += 2;
        return m == 1;
    };
    // The order of the tests matters: a NaN exponent wins over all else, then a zero exponent
    // gives 1 even for a NaN base. The special cases cannot be left to std::pow, which answers 1
    // for pow(1, NaN) and pow(-1, infinity) where JavaScript wants NaN.
    double r;
    if (std::isnan(e))
        r = kNaN;
    else if (e == 0)
        return Value::integer(1);
    else if (std::isnan(b))
        r = kNaN;
    else if (b == kInf)
        r = e > 0 ? kInf : 0;
    else if (b == -kInf)
        r = e > 0 ? (odd_integer(e) ? -kInf : kInf) : (odd_integer(e) ? -0.0 : 0.0);
    else if (b == 0 && !std::signbit(b))
        r = e > 0 ? 0 : kInf;
    else if (b == 0)
        r = e > 0 ? (odd_integer(e) ? -0.0 : 0.0) : (odd_integer(e) ? -kInf : kInf);
    else if (std::isinf(e)) {
        const double m = std::fabs(b);
        if (m == 1)
            r = kNaN;
        else
            r = (m > 1) != (e < 0) ? kInf : 0;
    } else if (b < 0 && std::trunc(e) != e)
        r = kNaN;
    else
        r = std::pow(b, e);
    return Number::from_f64(agent, r);
}

// A xorshift128+ step on the agent's two words. From a state that is not all zero it never reaches
// all zero, so the seeding test succeeds only before first use.
Value math_random(Agent& agent) {
    if (agent.math_random_state[0] == 0 && agent.math_random_state[1] == 0) seed_random(agent);
    uint64_t s0 = agent.math_random_state[0];
    const uint64_t s1 = agent.math_random_state[1];
    const uint64_t t = s0 ^ (s0 << 23);
    const uint64_t y = t ^ (t >> 17) ^ s1 ^ (s1 >> 26);
    agent.math_random_state[0] = s1;
    agent.math_random_state[1] = y;
    const uint64_t r = y + s1;
    // The top 53 bits, scaled by 2^-53, fit a double exactly, and the largest result is 1 - 2^-53,
    // so 1 is never reached. For r = 2^63 the shifted value is 2^52 and the result 0.5.
    return Number::from_f64(agent, std::ldexp(double(r >> 11), -53));
}

// Each generated behaviour leaves this_value and new_target unnamed, as it uses neither, and binds
// one id for number_unary.
#define KORVA_NUMBER_UNARY(name, id)                                               \
    JsResult<Value> name(Agent& agent, Value, std::span<Value> arguments, Value) { \
        return number_unary(agent, arguments, id);                                 \
    }
KORVA_NUMBER_UNARY(math_abs_behaviour, kMathAbs)
KORVA_NUMBER_UNARY(math_ceil_behaviour, kMathCeil)
KORVA_NUMBER_UNARY(math_floor_behaviour, kMathFloor)
KORVA_NUMBER_UNARY(math_round_behaviour, kMathRound)
KORVA_NUMBER_UNARY(math_sign_behaviour, kMathSign)
KORVA_NUMBER_UNARY(math_sqrt_behaviour, kMathSqrt)
KORVA_NUMBER_UNARY(math_trunc_behaviour, kMathTrunc)
KORVA_NUMBER_UNARY(math_sin_behaviour, kMathSin)
KORVA_NUMBER_UNARY(math_cos_behaviour, kMathCos)
#undef KORVA_NUMBER_UNARY

JsResult<Value> math_max_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return min_max(agent, true, arguments);
}
JsResult<Value> math_min_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return min_max(agent, false, arguments);
}

JsResult<Value> math_pow_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    const Value base = argument(arguments, 0);
    const Value exponent = argument(arguments, 1);
    if (base.is_number() && exponent.is_number()) return math_pow(agent, base, exponent);
    RootScope scope(agent);
    // Converting the base may run script and collect, so the exponent is rooted first and read
    // back from its root afterwards.
    const ScopedValue exponent_root = ScopedValue::scope(agent, exponent);
    JsResult<Value> b = base.is_number() ? JsResult<Value>(base) : to_number(agent, base);
    KORVA_RETURN_IF_ERROR(b);
    // The converted base is itself a Value, so it too needs a root while the exponent is
    // converted.
    const ScopedValue base_root = ScopedValue::scope(agent, *b);
    JsResult<Value> e = to_number(agent, exponent_root.get(agent));
    KORVA_RETURN_IF_ERROR(e);
    return math_pow(agent, base_root.get(agent), *e);
}

JsResult<Value> math_random_behaviour(Agent& agent, Value, std::span<Value>, Value) {
    return math_random(agent);
}

// --- the library functions and their special values ---------------------------

JsResult<Value> math_acos_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) { return x == 1 ? 0.0 : std::acos(x); });
}
JsResult<Value> math_acosh_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) {
        return x == kInf ? kInf : x == 1 ? 0.0 : std::acosh(x);
    });
}
JsResult<Value> math_asin_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) {
        // Returning x keeps the sign of a minus zero; the other functions here with an x == 0 case
        // that answers x do it for the same reason.
        if (std::isnan(x) || x == 0) return x;
        return std::fabs(x) > 1 ? kNaN : std::asin(x);
    });
}
JsResult<Value> math_asinh_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments,
                         [](double x) { return x == 0 || std::isinf(x) ? x : std::asinh(x); });
}
JsResult<Value> math_atan_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) {
        if (std::isnan(x) || x == 0) return x;
        // The limits at the two infinities are plus and minus half of pi.
        if (x == kInf) return 1.5707963267948966;
        if (x == -kInf) return -1.5707963267948966;
        return std::atan(x);
    });
}
JsResult<Value> math_atanh_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) {
        if (std::isnan(x) || x == 0) return x;
        if (x == 1) return kInf;
        if (x == -1) return -kInf;
        if (std::fabs(x) > 1) return kNaN;
        // Uses atanh(x) = ln((1 + x) / (1 - x)) / 2 with the quotient written as 1 + 2x / (1 - x),
        // so log1p stays accurate near zero. For 0.5 the argument is 2, and half of ln 3 is about
        // 0.5493. The tests above keep the divisor from being zero.
        return 0.5 * std::log1p(2 * x / (1 - x));
    });
}
JsResult<Value> math_atan2_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    // x is rooted because y is converted first and may run script. The converted y is a double and
    // needs no such care.
    const ScopedValue x_root = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<double> y = double_argument(agent, arguments, 0);
    KORVA_RETURN_IF_ERROR(y);
    JsResult<double> x = to_number_f64(agent, x_root.get(agent));
    KORVA_RETURN_IF_ERROR(x);
    return Number::from_f64(agent, std::atan2(*y, *x));
}
JsResult<Value> math_cbrt_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) { return std::cbrt(x); });
}
JsResult<Value> math_clz32_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<uint32_t> x = to_uint32(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(x);
    // Counts over 32 bits: 1 gives 31, and 0 gives 32.
    return Value::integer(std::countl_zero(*x));
}
JsResult<Value> math_cosh_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) { return x == 0 ? 1.0 : std::cosh(x); });
}
JsResult<Value> math_exp_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) {
        if (x == kInf) return kInf;
        if (x == -kInf) return 0.0;
        return x == 0 ? 1.0 : std::exp(x);
    });
}
JsResult<Value> math_expm1_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments,
                         [](double x) { return x == kInf || x == 0 ? x : std::expm1(x); });
}
JsResult<Value> math_fround_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<Value> n = number_argument(agent, arguments);
    KORVA_RETURN_IF_ERROR(n);
    const double d = Number::to_f64(agent, *n);
    // These values are unchanged by single precision, so the Number itself is answered.
    if (std::isnan(d) || d == 0 || std::isinf(d)) return *n;
    // Stored through memory, so a wider register cannot skip the rounding.
    volatile float single = float(d);
    return Number::from_f64(agent, double(single));
}
JsResult<Value> math_hypot_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    if (arguments.empty()) return Value::integer(0);
    std::vector<double> values;
    values.reserve(arguments.size());
    bool all_numbers = true;
    for (Value v : arguments) all_numbers = all_numbers && v.is_number();
    if (all_numbers) {
        for (Value v : arguments) values.push_back(Number::to_f64(agent, v));
    } else {
        RootScope scope(agent);
        std::vector<ScopedValue> held;
        held.reserve(arguments.size());
        // Every argument is rooted before the first conversion, as script run for one could
        // otherwise leave a later one unreachable.
        for (Value v : arguments) held.push_back(ScopedValue::scope(agent, v));
        for (const ScopedValue& h : held) {
            JsResult<double> d = to_number_f64(agent, h.get(agent));
            KORVA_RETURN_IF_ERROR(d);
            values.push_back(*d);
        }
    }
    // Special values are weighed only after all conversions succeeded, so an infinity does not
    // hide an error from a later argument.
    bool infinity = false;
    bool nan = false;
    std::vector<double> finite;
    for (double d : values) {
        if (std::isinf(d))
            infinity = true;
        else if (std::isnan(d))
            nan = true;
        else if (d != 0)
            finite.push_back(d);
    }
    // Infinity is tested before NaN, so hypot(NaN, Infinity) is Infinity.
    if (infinity) return Number::from_f64(agent, kInf);
    if (nan) return nan_value();
    if (finite.empty()) return Value::integer(0);
    return Number::from_f64(agent, hypot_of(finite));
}
JsResult<Value> math_imul_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    const ScopedValue b_root = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<int32_t> a = to_int32(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(a);
    JsResult<int32_t> b = to_int32(agent, b_root.get(agent));
    KORVA_RETURN_IF_ERROR(b);
    // Multiplied as unsigned, because signed overflow is undefined in C++ while unsigned wraps.
    // For -1 and 5, 4294967295 * 5 wraps to 4294967291, which is -5 as an int32.
    return Value::integer(int32_t(uint32_t(*a) * uint32_t(*b)));
}
JsResult<Value> math_log_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) {
        if (x == kInf) return kInf;
        if (x == 1) return 0.0;
        // Catches both zeros, and has to precede the sign test, which would turn minus zero into
        // NaN.
        if (x == 0) return -kInf;
        if (std::signbit(x)) return kNaN;
        return std::log(x);
    });
}
JsResult<Value> math_log1p_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    // Answers the pole at -1 directly; other values, including those below -1, go to the library.
    return library_unary(agent, arguments,
                         [](double x) { return x == -1 ? -kInf : std::log1p(x); });
}
JsResult<Value> math_log10_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) {
        return x == kInf ? kInf : x == 1 ? 0.0 : std::log10(x);
    });
}
JsResult<Value> math_log2_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) {
        return x == kInf ? kInf : x == 1 ? 0.0 : std::log2(x);
    });
}
JsResult<Value> math_sinh_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    // Zeros and infinities are their own result, so the argument comes back with its sign.
    return library_unary(agent, arguments,
                         [](double x) { return x == 0 || std::isinf(x) ? x : std::sinh(x); });
}
JsResult<Value> math_tan_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) { return x == 0 ? x : std::tan(x); });
}
JsResult<Value> math_tanh_behaviour(Agent& agent, Value, std::span<Value> arguments, Value) {
    return library_unary(agent, arguments, [](double x) {
        // The limits at the infinities are answered exactly as 1 and -1.
        if (x == kInf) return 1.0;
        if (x == -kInf) return -1.0;
        return x == 0 ? x : std::tanh(x);
    });
}

}  // namespace korva
