#pragma once
// Decimal text to double, correctly rounded (to nearest, ties to even) on
// every build, in one pass over the text and without allocating. The first
// 19 significant digits gather into an integer as the text is read; one
// product with a 128-bit power of ten settles nearly every value, exact
// integer arithmetic the few that lie next to a midpoint between two
// doubles, and the rest goes to the standard library's reader, whose answer
// on x87 builds (where it may round twice) is checked against the decimal
// exactly and moved to the nearest double when it is one step off.
#include <cstddef>
#include <optional>
#include <string_view>

namespace cstd {

// `text` is digits with an optional point and fraction (at least one digit
// in all), then an optional exponent ("e" or "E", an optional sign, digits);
// no sign, no white space. Values past the largest double give infinity,
// values below half the least one give zero. Nothing when `text` is not
// such a decimal as a whole.
std::optional<double> decimal_to_double(std::string_view text);

// The longest decimal of that form at the start of `text`, read the same
// way, with what a stricter grammar checks of it. An exponent mark without
// digits after it ends the decimal before the mark.
struct DecimalRead {
    double value = 0;
    size_t size = 0;            // bytes read; 0 when no decimal starts the text
    size_t integer_digits = 0;  // digits before the point, leading zeros included
    size_t fraction_digits = 0;
    bool point = false;
    bool exponent = false;
};
DecimalRead read_decimal(std::string_view text);

}  // namespace cstd
