#pragma once
// Arbitrary-precision integers for the engine's BigInt values: an unsigned
// magnitude of 32-bit digits (least significant first, always normalised, so
// zero has no digits) and a signed value of magnitude and sign. The module
// sets no size limit; the engine bounds BigInt results before it calls.
//
// Operands are passed borrowed (const&, never modified; copied where the
// operation must write) or owned (&&: the storage is consumed, and reused for
// the result where it fits).
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace big_integer {

using Digit = uint32_t;
using DoubleDigit = uint64_t;

// The digits of a magnitude: a small vector with one inline digit, so that
// values of at most one digit need no heap block. Heap blocks come from the
// metered allocator.
//
// Growth: a push onto a full heap block doubles its capacity (at least 4);
// reserving room for n more digits grows to the larger of twice the capacity
// and length + n (at least 4); a push onto an inline digit moves to a block
// of exactly 2; appending n digits to an empty inline value stays inline for
// n = 1 and otherwise allocates exactly n, and to an inline digit exactly
// n + 1; resizing an inline value to n digits allocates exactly n unless
// n <= 1. A copy holds exactly the source's length.
class DigitVector {
  public:
    // The capacity word of the inline form.
    static constexpr uint32_t kInlineMark = 0x80000000u;

    DigitVector() noexcept { inline_reset(); }
    DigitVector(const DigitVector& other);
    DigitVector(DigitVector&& other) noexcept;
    DigitVector& operator=(const DigitVector& other);
    DigitVector& operator=(DigitVector&& other) noexcept;
    ~DigitVector() { release_block(); }

    bool is_inline() const { return cap_ == kInlineMark; }
    size_t size() const { return is_inline() ? inl_.len : heap_.len; }
    bool empty() const { return size() == 0; }
    // An inline value counts as capacity 1.
    size_t capacity() const { return is_inline() ? 1 : cap_; }

    Digit* data() { return is_inline() ? &inl_.digit : heap_.ptr; }
    const Digit* data() const { return is_inline() ? &inl_.digit : heap_.ptr; }
    Digit* begin() { return data(); }
    Digit* end() { return data() + size(); }
    const Digit* begin() const { return data(); }
    const Digit* end() const { return data() + size(); }
    Digit& operator[](size_t i) { return data()[i]; }
    const Digit& operator[](size_t i) const { return data()[i]; }
    Digit& back() { return data()[size() - 1]; }
    Digit back() const { return data()[size() - 1]; }
    std::span<Digit> span() { return {data(), size()}; }
    std::span<const Digit> span() const { return {data(), size()}; }
    operator std::span<const Digit>() const { return span(); }

    void push_back(Digit d);
    void pop_back() { set_len(size() - 1); }
    // Length 0; the storage is kept.
    void clear() { set_len(0); }
    // Room for n more digits.
    void reserve_more(size_t n);
    // Appends the digits of `s`, which must not alias this vector.
    void append(std::span<const Digit> s);
    // Sets the length; new digits are zero.
    void resize(size_t n);
    // n copies of v.
    void assign(size_t n, Digit v);
    // Removes the lowest n digits (n <= size), moving the rest down.
    void erase_front(size_t n);
    // After the length fell: a length below half the capacity releases the
    // block (one digit or none become inline) or moves to a block of exactly
    // length + 1 digits, so that a following carry does not reallocate.
    void shrink();
    // Gives the block back and becomes the empty inline value.
    void release();

    friend bool operator==(const DigitVector& a, const DigitVector& b);

  private:
    struct Heap {
        Digit* ptr;
        uint32_t len;
    };
    struct Inline {
        uint32_t len;  // 0 or 1
        Digit digit;
    };

    void inline_reset() {
        cap_ = kInlineMark;
        inl_ = {0, 0};
    }
    void set_len(size_t n);
    // Moves to a heap block of exactly `capacity` digits (>= size).
    void set_capacity(size_t capacity);
    void release_block();

    uint32_t cap_;  // kInlineMark, or the heap block's capacity in digits
    union {
        Heap heap_;
        Inline inl_;
    };
};

// Sign byte of a BigInteger; the order and the values are relied on
// (negation is 2 - sign).
enum class Sign : uint8_t { Negative = 0, Zero = 1, Positive = 2 };

inline Sign negate(Sign s) {
    return Sign(2 - uint8_t(s));
}

enum class ParseBigIntError : uint8_t { Empty, InvalidDigit };

struct BigUint {
    DigitVector digits;  // normalised: no zero digit at the top

    BigUint() = default;
    // One digit (or none) inline, else a block of exactly two.
    explicit BigUint(uint64_t v);
    // A normalised copy (one digit stays inline).
    static BigUint from_slice(std::span<const Digit> d);

    bool is_zero() const { return digits.empty(); }
    size_t len() const { return digits.size(); }
    // Drops zero digits at the top and shrinks storage that is less than
    // half used (DigitVector::shrink).
    void normalize();
    uint64_t bit_length() const;
    std::optional<uint64_t> to_u64() const;

    friend bool operator==(const BigUint&, const BigUint&) = default;
};

// Ordering of two magnitudes (slices may carry zero digits at the top).
std::strong_ordering cmp(std::span<const Digit> a, std::span<const Digit> b);
std::strong_ordering cmp(const BigUint& a, const BigUint& b);

// Borrowed operands: a copy of the longer one (exactly its length) with the
// other added in. Owned operands: the sum in the storage of the operand with
// the larger capacity (the left one on a tie).
BigUint add(const BigUint& a, const BigUint& b);
BigUint add(BigUint&& a, BigUint&& b);
// a += b; a carry out of the top pushes a digit 1.
void add_in_place(BigUint& a, const BigUint& b);
void increment(BigUint& a);
// a - b; a must not be smaller than b (a broken invariant otherwise).
BigUint sub(const BigUint& a, const BigUint& b);
BigUint sub(BigUint&& a, const BigUint& b);
void sub_in_place(BigUint& a, const BigUint& b);
// b = a - b in b's storage.
void sub_reversed(const BigUint& a, BigUint& b);

BigUint mul(const BigUint& a, const BigUint& b);
// The single-digit case multiplies the other operand in its own storage.
BigUint mul(BigUint&& a, BigUint&& b);
// The general product of two slices of two or more digits each.
BigUint mul_slices(std::span<const Digit> a, std::span<const Digit> b);
void mul_by_digit(BigUint& x, Digit d);
BigUint pow(BigUint x, uint32_t e);

struct DivRem {
    BigUint quotient;
    BigUint remainder;
};
// u = q*d + r, r < d. A zero divisor is a broken invariant. An owned
// dividend is the working remainder.
DivRem div_rem(const BigUint& u, const BigUint& d);
DivRem div_rem(BigUint&& u, const BigUint& d);
// u /= b in place; answers the remainder.
Digit div_rem_by_digit(BigUint& u, Digit b);
// u mod b, u unchanged.
Digit rem_by_digit(const BigUint& u, Digit b);

// n * 2^bits and floor(n / 2^bits); an owned operand is shifted in place
// when the shift moves no whole digits.
BigUint shl(const BigUint& n, uint64_t bits);
BigUint shl(BigUint&& n, uint64_t bits);
BigUint shr(const BigUint& n, uint64_t bits);
BigUint shr(BigUint&& n, uint64_t bits);

// a |= b digit by digit; a longer b gives a its higher digits.
void bitor_in_place(BigUint& a, const BigUint& b);

// Asked between the steps of a long conversion whether to give it up (an
// embedder's interrupt); never asked when `stop` is null.
struct StopCheck {
    void* data = nullptr;
    bool (*stop)(void* data) = nullptr;
    bool operator()() const { return stop != nullptr && stop(data); }
};

// Digit characters of n in `radix` (2..36), least significant first; zero
// gives "0".
std::string to_radix_digits(const BigUint& n, uint32_t radix);
// Decimal text in reading order.
std::string to_str_radix(const BigUint& n, uint32_t radix = 10);
// As to_str_radix; none once `stop` answered yes. A radix that is not a power
// of two asks before each squaring and each division of the conversion.
std::optional<std::string> to_str_radix(const BigUint& n, uint32_t radix, StopCheck stop);
// Reads digit text: an optional leading "+", "_" separators after the first
// character, digits 0-9, a-z, A-Z below the radix.
std::expected<BigUint, ParseBigIntError> from_str_radix(std::string_view text, uint32_t radix);

struct BigInteger {
    BigUint magnitude;
    Sign sign = Sign::Zero;

    BigInteger() = default;
    // Normalises the magnitude; a zero magnitude gets Sign::Zero and a
    // non-zero one given Sign::Zero becomes positive.
    BigInteger(Sign s, BigUint m);
    // Positive with a normalised copy of the digits, or zero.
    static BigInteger from_slice(std::span<const Digit> d);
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
// Sums and differences; an owned operand's storage holds the result where
// the magnitudes are added into or subtracted from it.
BigInteger add(const BigInteger& a, const BigInteger& b);
BigInteger add(BigInteger&& a, const BigInteger& b);
BigInteger add(const BigInteger& a, BigInteger&& b);
BigInteger add(BigInteger&& a, BigInteger&& b);
BigInteger sub(const BigInteger& a, const BigInteger& b);
BigInteger sub(BigInteger&& a, const BigInteger& b);
BigInteger sub(const BigInteger& a, BigInteger&& b);
BigInteger sub(BigInteger&& a, BigInteger&& b);
BigInteger mul(const BigInteger& a, const BigInteger& b);
BigInteger mul(BigInteger&& a, BigInteger&& b);
// Truncating division: the quotient rounds toward zero, the remainder has the
// sign of the dividend. The divisor must not be zero.
BigInteger div(const BigInteger& a, const BigInteger& b);
BigInteger div(BigInteger&& a, const BigInteger& b);
BigInteger rem(const BigInteger& a, const BigInteger& b);
BigInteger rem(BigInteger&& a, const BigInteger& b);
// a rem b for a 64-bit dividend, sign of a.
BigInteger rem_of_i64(int64_t a, const BigInteger& b);
// x / d truncated, the sign kept; d must not be zero.
BigInteger div_by_digit(BigInteger&& x, Digit d);
BigInteger pow(const BigInteger& base, uint32_t e);
// floor(x / 2).
BigInteger shr1(const BigInteger& x);
// x * 2^n and floor(x / 2^n).
BigInteger shl(const BigInteger& x, uint64_t n);
BigInteger shl(BigInteger&& x, uint64_t n);
BigInteger shr(const BigInteger& x, uint64_t n);
BigInteger shr(BigInteger&& x, uint64_t n);
// Two's-complement bitwise operations of unbounded width, computed in x's
// storage in one pass over sign and magnitude: the patterns of negative
// operands are produced digit by digit, never copied.
void bitand_assign(BigInteger& x, const BigInteger& y);
void bitor_assign(BigInteger& x, const BigInteger& y);
void bitxor_assign(BigInteger& x, const BigInteger& y);
BigInteger bitand_(BigInteger x, const BigInteger& y);
BigInteger bitor_(BigInteger x, const BigInteger& y);
BigInteger bitxor_(BigInteger x, const BigInteger& y);
// 2^n as a signed 64-bit integer (n < 63).
int64_t pow2_i64(uint32_t n);

}  // namespace big_integer
