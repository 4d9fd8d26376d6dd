// Shortest decimal digits of a double, on integers alone.
//
// x = c * 2^q. The texts that read back as x are those in its rounding
// interval, from the midpoint with the lower neighbour to the midpoint with
// the upper one, both ends included when c is even (ties go to even). Scaled
// by 4 the ends are (4c - 2) * 2^(q-2) and (4c + 2) * 2^(q-2); when c is the
// least mantissa of a binade the lower neighbour is half as far, and the
// lower end is (4c - 1) * 2^(q-2).
//
// Let k = floor(log10(w)), w the interval's width. Divided by 10^k the
// interval is at least 1 and less than 10 wide, so it holds at least one
// integer and at most one multiple of ten:
// - if it holds a multiple of ten t, then t * 10^k is the one text of its
//   length or shorter that reads back (a shorter one would be a multiple of
//   ten as well), and its digits without trailing zeros are the answer;
// - otherwise the integers in it have the same number of digits (no power
//   of ten lies among them), and the answer is the one nearest to x / 10^k:
//   x / 10^k rounded to nearest, ties to even, or the other neighbour of
//   x / 10^k when that one falls outside the interval.
//
// Each quantity m * 2^(q-2) / 10^k (m < 2^56) is computed as m * g * 2^-S
// with g = 10^-k rounded up to 128 bits. The product is exact, so the
// computed value exceeds the true one by less than m * 2^-S; only when the
// fraction of the product is below that can the floor be off by one or the
// true value be an integer. Then divisibility settles whether it is an
// integer, and an exact big-integer comparison settles the floor.
#include "sandbox/json/shortest.h"

#include <array>
#include <bit>
#include <cstring>

#include "platform/cstd/fixed_big.h"
#include "platform/system/fatal.h"

namespace json::detail {
namespace {

constexpr uint64_t kPowersOfFive[] = {1,
                                      5,
                                      25,
                                      125,
                                      625,
                                      3125,
                                      15625,
                                      78125,
                                      390625,
                                      1953125,
                                      9765625,
                                      48828125,
                                      244140625,
                                      1220703125,
                                      6103515625,
                                      30517578125,
                                      152587890625,
                                      762939453125,
                                      3814697265625,
                                      19073486328125,
                                      95367431640625,
                                      476837158203125,
                                      2384185791015625,
                                      11920928955078125,
                                      59604644775390625};  // 5^24, the last below 2^56

struct Scaled {
    uint64_t floor;
    bool integer;
};

// A 192-bit product, most significant word first.
struct U192 {
    uint64_t high, middle, low;
};

inline U192 multiply(uint64_t m, const U128& g) {
    const U128 low = multiply_64(m, g.lo);
    const U128 high = multiply_64(m, g.hi);
    const uint64_t middle = low.hi + high.lo;
    return {high.hi + (middle < low.hi ? 1 : 0), middle, low.lo};
}

inline U192 plus(const U192& a, const U128& g) {
    const uint64_t low = a.low + g.lo;
    const uint64_t carry = low < g.lo ? 1 : 0;
    const uint64_t middle = a.middle + g.hi + carry;
    const uint64_t carry2 = (middle < g.hi || (carry != 0 && middle == g.hi)) ? 1 : 0;
    return {a.high + carry2, middle, low};
}

inline U192 minus(const U192& a, const U128& g) {
    const uint64_t low = a.low - g.lo;
    const uint64_t borrow = a.low < g.lo ? 1 : 0;
    const uint64_t middle = a.middle - g.hi - borrow;
    const uint64_t borrow2 = (a.middle < g.hi || (borrow != 0 && a.middle == g.hi)) ? 1 : 0;
    return {a.high - borrow2, middle, low};
}

// floor(m * 2^a / 10^k) and whether it is exact, for m < 2^56, from the
// exact product m * g, where g * 2^-shift = 10^-k rounded up and
// 126 <= shift <= 129.
inline Scaled scale(const U192& product, uint64_t m, int32_t shift, int32_t a, int32_t k) {
    // The value's integer part is the product's bits from `shift` up, and
    // its fraction the bits below.
    uint64_t n;
    uint64_t fraction_high;
    if (shift >= 128) {
        n = product.high >> (shift - 128);
        fraction_high = (product.high & ((uint64_t{1} << (shift - 128)) - 1)) | product.middle;
    } else {
        n = (product.high << (128 - shift)) | (product.middle >> (shift - 64));
        fraction_high = product.middle & ((uint64_t{1} << (shift - 64)) - 1);
    }
    if (fraction_high != 0 || product.low >= m) [[likely]]
        return {n, false};
    // The true value lies in (n - 1, n]: an integer only if it is n.
    const int32_t twos = a - k;
    const bool twos_divide = twos >= 0 || std::countr_zero(m) >= -twos;
    const bool fives_divide = k <= 0 || (k < 25 && m % kPowersOfFive[k] == 0);
    if (twos_divide && fives_divide) return {n, true};
    if (compare_scaled(m, a, n, k) > 0) return {n, false};
    return {n - 1, false};
}

}  // namespace

// log10(2) * 2^22 = 1262611.2; log10(3/4) * 2^22 = -524031.3. Checked for
// every exponent a double has in the tests.
int32_t floor_log10_pow2(int32_t q) {
    return (q * 1262611) >> 22;
}
int32_t floor_log10_three_quarters_pow2(int32_t q) {
    return (q * 1262611 - 524032) >> 22;
}

int compare_scaled(uint64_t m, int32_t a, uint64_t n, int32_t k) {
    cstd::FixedBig left(m);
    cstd::FixedBig right(n);
    if (a >= 0) {
        left.shift_left(a);
    } else {
        right.shift_left(-a);
    }
    if (k >= 0) {
        right.multiply_pow5(k);
        right.shift_left(k);
    } else {
        left.multiply_pow5(-k);
        left.shift_left(-k);
    }
    return cstd::compare(left, right);
}

Decimal shortest_decimal(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    const int32_t biased = static_cast<int32_t>(bits >> 52) & 0x7FF;
    uint64_t c;
    int32_t q;
    if (biased == 0) {
        c = fraction;
        q = -1074;
    } else {
        c = fraction | (uint64_t{1} << 52);
        q = biased - 1075;
    }
    const bool closer_below = fraction == 0 && biased > 1;
    const int32_t k = closer_below ? floor_log10_three_quarters_pow2(q) : floor_log10_pow2(q);
    const PowerOfTen& power = cstd::kPowersOfTen[static_cast<size_t>(-k - kLeastPower)];
    const int32_t a = q - 2;
    const int32_t shift = -(a + power.binary_exponent);
    const bool ends_included = (c & 1) == 0;

    // One product, 4c * g; the others differ from it by g or 2g.
    const U192 middle = multiply(4 * c, power.g);
    const U192 upper = plus(plus(middle, power.g), power.g);
    const U192 lower =
        closer_below ? minus(middle, power.g) : minus(minus(middle, power.g), power.g);
    const Scaled low = scale(lower, 4 * c - (closer_below ? 1 : 2), shift, a, k);
    const Scaled high = scale(upper, 4 * c + 2, shift, a, k);
    const auto above_low = [&](uint64_t v) {
        return v > low.floor || (v == low.floor && low.integer && ends_included);
    };
    const auto below_high = [&](uint64_t v) {
        return v < high.floor || (v == high.floor && (!high.integer || ends_included));
    };

    const uint64_t ten = high.floor / 10 * 10;
    if (ten != 0 && above_low(ten) && below_high(ten)) return {ten, k};

    // 2x / 10^k: its floor's low bit says whether x / 10^k is past the
    // half; exact and odd means a tie.
    const U192 doubled = {(middle.high << 1) | (middle.middle >> 63),
                          (middle.middle << 1) | (middle.low >> 63), middle.low << 1};
    const Scaled twice = scale(doubled, 8 * c, shift, a, k);
    const uint64_t below = twice.floor >> 1;
    const bool past_half = (twice.floor & 1) != 0 && (!twice.integer || (below & 1) != 0);
    uint64_t digits = below + (past_half ? 1 : 0);
    if (!above_low(digits) || !below_high(digits)) digits = past_half ? below : below + 1;
    return {digits, k};
}

}  // namespace json::detail
