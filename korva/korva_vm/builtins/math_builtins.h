#pragma once
// The Math functions and the numeric operations behind them, which the
// builtin-call fast paths share.
#include <cstdint>
#include <optional>
#include <span>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// The known-builtin ids of the Math functions.
inline constexpr uint8_t kMathAbs = 0;
inline constexpr uint8_t kMathCeil = 1;
inline constexpr uint8_t kMathFloor = 2;
inline constexpr uint8_t kMathMax = 3;
inline constexpr uint8_t kMathMin = 4;
inline constexpr uint8_t kMathRound = 5;
inline constexpr uint8_t kMathSign = 6;
inline constexpr uint8_t kMathSqrt = 7;
inline constexpr uint8_t kMathTrunc = 8;
inline constexpr uint8_t kMathSin = 9;
inline constexpr uint8_t kMathCos = 10;
inline constexpr uint8_t kMathPow = 11;
inline constexpr uint8_t kMathRandom = 12;

// abs, ceil, floor, round, sign, sqrt, trunc, sin and cos of a Number (by
// id); never runs script.
Value math_unary(Agent& agent, uint8_t id, Value n);
// The fold of min or max over arguments that are all Numbers; none when
// one is not (or there are none).
std::optional<Value> math_min_max(Agent& agent, bool max, std::span<const Value> arguments);
Value math_pow(Agent& agent, Value base, Value exponent);
// One step of the agent's generator: a Number in [0, 1).
Value math_random(Agent& agent);

#define KORVA_BUILTIN(name)                                                          \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)
KORVA_BUILTIN(math_abs_behaviour);
KORVA_BUILTIN(math_acos_behaviour);
KORVA_BUILTIN(math_acosh_behaviour);
KORVA_BUILTIN(math_asin_behaviour);
KORVA_BUILTIN(math_asinh_behaviour);
KORVA_BUILTIN(math_atan_behaviour);
KORVA_BUILTIN(math_atanh_behaviour);
KORVA_BUILTIN(math_atan2_behaviour);
KORVA_BUILTIN(math_cbrt_behaviour);
KORVA_BUILTIN(math_ceil_behaviour);
KORVA_BUILTIN(math_clz32_behaviour);
KORVA_BUILTIN(math_cos_behaviour);
KORVA_BUILTIN(math_cosh_behaviour);
KORVA_BUILTIN(math_exp_behaviour);
KORVA_BUILTIN(math_expm1_behaviour);
KORVA_BUILTIN(math_floor_behaviour);
KORVA_BUILTIN(math_fround_behaviour);
KORVA_BUILTIN(math_hypot_behaviour);
KORVA_BUILTIN(math_imul_behaviour);
KORVA_BUILTIN(math_log_behaviour);
KORVA_BUILTIN(math_log1p_behaviour);
KORVA_BUILTIN(math_log10_behaviour);
KORVA_BUILTIN(math_log2_behaviour);
KORVA_BUILTIN(math_max_behaviour);
KORVA_BUILTIN(math_min_behaviour);
KORVA_BUILTIN(math_pow_behaviour);
KORVA_BUILTIN(math_random_behaviour);
KORVA_BUILTIN(math_round_behaviour);
KORVA_BUILTIN(math_sign_behaviour);
KORVA_BUILTIN(math_sin_behaviour);
KORVA_BUILTIN(math_sinh_behaviour);
KORVA_BUILTIN(math_sqrt_behaviour);
KORVA_BUILTIN(math_tan_behaviour);
KORVA_BUILTIN(math_tanh_behaviour);
KORVA_BUILTIN(math_trunc_behaviour);
KORVA_BUILTIN(math_sum_precise_behaviour);
#undef KORVA_BUILTIN

}  // namespace korva
