#pragma once
// Number parsing with the C library's grammar, without locale or global
// state. Every function reads a byte range and never looks past it.
#include <cstdint>
#include <string>
#include <string_view>

namespace cstd {

// A parse result: the value and the bytes consumed from the start of the
// input (leading white space and sign included). No number gives (0, 0).
struct IntParse {
    int64_t value = 0;
    size_t end = 0;
};

// C white space: the bytes 0x09 to 0x0D and 0x20.
inline bool is_c_space(unsigned char c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

// A decimal integer: white space, an optional sign, one or more digits. Any
// number of digits is read; the value is clamped to the signed 32-bit range
// and returned as a 64-bit integer.
IntParse strtoll(std::string_view text);

struct DoubleParse {
    double value = 0;
    size_t end = 0;
};

struct FloatParse {
    float value = 0;
    size_t end = 0;
};

// A floating-point number: white space, an optional sign, then "nan"
// (with an optional parenthesised tail), "inf" or "infinity", a
// hexadecimal float after "0x", or a decimal one with an optional
// exponent. Correctly rounded (to nearest, ties to even); out-of-range
// values become infinity or zero. A NaN keeps the sign that was read.
DoubleParse strtod_exact(std::string_view text);
// The same grammar rounded directly to single precision.
FloatParse strtof(std::string_view text);

// What printf's %g writes (six significant digits).
std::string format_g(double x);
// What printf's %.*f writes: the exact decimal expansion rounded to
// `decimals` places, ties to even.
std::string format_fixed(double x, int32_t decimals);

}  // namespace cstd
