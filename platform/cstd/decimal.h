#pragma once
// Decimal text to double, correctly rounded (to nearest, ties to even) on
// every build. The standard library's reader answers first; on x87 builds,
// where it may round twice, its answer is checked against the decimal
// exactly and moved to the nearest double when it is one step off.
#include <optional>
#include <string_view>

namespace cstd {

// `text` is digits with an optional point and fraction (at least one digit
// in all), then an optional exponent ("e" or "E", an optional sign, digits);
// no sign, no white space. Values past the largest double give infinity,
// values below half the least one give zero. Nothing when `text` is not
// such a decimal as a whole.
std::optional<double> decimal_to_double(std::string_view text);

}  // namespace cstd
