#pragma once
// Arbitrary-precision integers for the engine's BigInt values: an unsigned
// magnitude of 32-bit digits (least significant first, always normalised, so
// zero has no digits) and a signed value of magnitude and sign. The module
// sets no size limit; the engine bounds BigInt results before it calls.
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace big_integer {

using Digit = uint32_t;
using DoubleDigit = uint64_t;

// Sign byte of a BigInteger; the order and the values are relied on
// (negation is 2 - sign).
enum class Sign : uint8_t { Negative = 0, Zero = 1, Positive = 2 };

inline Sign negate(Sign s) { return Sign(2 - uint8_t(s)); }

enum class ParseBigIntError : uint8_t { Empty, InvalidDigit };

struct BigUint {
    std::vector<Digit> digits;  // normalised: no zero digit at the top

    BigUint() = default;
    explicit BigUint(uint64_t v);
    static BigUint from_slice(std::span<const Digit> d);

    bool is_zero() const { return digits.empty(); }
    size_t len() const { return digits.size(); }
    void normalize();
    uint64_t bit_length() const;
    std::optional<uint64_t> to_u64() const;

    friend bool operator==(const BigUint&, const BigUint&) = default;
};

// Ordering of two magnitudes (slices may carry zero digits at the top).
std::strong_ordering cmp(std::span<const Digit> a, std::span<const Digit> b);
std::strong_ordering cmp(const BigUint& a, const BigUint& b);

BigUint add(const BigUint& a, const BigUint& b);
void add_in_place(BigUint& a, const BigUint& b);
void increment(BigUint& a);
// a - b; a must not be smaller than b (a broken invariant otherwise).
BigUint sub(const BigUint& a, const BigUint& b);
void sub_in_place(BigUint& a, const BigUint& b);

BigUint mul(const BigUint& a, const BigUint& b);
void mul_by_digit(BigUint& x, Digit d);
BigUint pow(BigUint x, uint32_t e);

struct DivRem {
    BigUint quotient;
    BigUint remainder;
};
// u = q*d + r, r < d. A zero divisor is a broken invariant.
DivRem div_rem(const BigUint& u, const BigUint& d);
// u /= b in place; answers the remainder.
Digit div_rem_by_digit(BigUint& u, Digit b);

// n * 2^bits and floor(n / 2^bits).
BigUint shl(const BigUint& n, uint64_t bits);
BigUint shr(const BigUint& n, uint64_t bits);

// Digit characters of n in `radix` (2..36), least significant first; zero
// gives "0".
std::string to_radix_digits(const BigUint& n, uint32_t radix);
// Decimal text in reading order.
std::string to_str_radix(const BigUint& n, uint32_t radix = 10);
// Reads digit text: an optional leading "+", "_" separators after the first
// character, digits 0-9, a-z, A-Z below the radix.
std::expected<BigUint, ParseBigIntError> from_str_radix(std::string_view text, uint32_t radix);

struct BigInteger {
    BigUint magnitude;
    Sign sign = Sign::Zero;

    BigInteger() = default;
    BigInteger(Sign s, BigUint m);
    static BigInteger from_i64(int64_t v);
    static BigInteger from_u64(uint64_t v);
    // 128-bit integers given as their high and low 64-bit halves.
    static BigInteger from_i128(int64_t high, uint64_t low);
    static BigInteger from_u128(uint64_t high, uint64_t low);
    // Truncates toward zero; NaN and the infinities give none.
    static std::optional<BigInteger> from_f64(double d);

    bool is_zero() const { return sign == Sign::Zero; }
    bool is_negative() const { return sign == Sign::Negative; }
    std::optional<int64_t> to_i64() const;
    // Decimal (or other radix) text with "-" for negative values.
    std::string to_string(uint32_t radix = 10) const;

    friend bool operator==(const BigInteger&, const BigInteger&) = default;
};

std::strong_ordering cmp(const BigInteger& a, const BigInteger& b);
BigInteger neg(BigInteger x);
BigInteger add(const BigInteger& a, const BigInteger& b);
BigInteger sub(const BigInteger& a, const BigInteger& b);
BigInteger mul(const BigInteger& a, const BigInteger& b);
// Truncating division: the quotient rounds toward zero, the remainder has the
// sign of the dividend. The divisor must not be zero.
BigInteger div(const BigInteger& a, const BigInteger& b);
BigInteger rem(const BigInteger& a, const BigInteger& b);
// a rem b for a 64-bit dividend, sign of a.
BigInteger rem_of_i64(int64_t a, const BigInteger& b);
BigInteger pow(const BigInteger& base, uint32_t e);
// floor(x / 2).
BigInteger shr1(const BigInteger& x);
// x * 2^n and floor(x / 2^n).
BigInteger shl(const BigInteger& x, uint64_t n);
BigInteger shr(const BigInteger& x, uint64_t n);
// Two's-complement bitwise operations of unbounded width.
BigInteger bitand_(const BigInteger& x, const BigInteger& y);
BigInteger bitor_(const BigInteger& x, const BigInteger& y);
BigInteger bitxor_(const BigInteger& x, const BigInteger& y);
// 2^n as a signed 64-bit integer (n < 63).
int64_t pow2_i64(uint32_t n);

}  // namespace big_integer
