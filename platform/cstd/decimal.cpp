#include "platform/cstd/decimal.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/cstd/power_of_ten.h"
#include "platform/system/fatal.h"

namespace cstd {
namespace {

// The significant digits of a decimal and the power of ten of the last one,
// seen in the text itself. Past kMaxDigits digits the rest only tells
// whether something non-zero follows; a trailing 1 then stands for it. No
// midpoint between two doubles has more than 767 significant digits, so the
// cut never changes which side of one the value lies on.
constexpr size_t kMaxDigits = 800;

struct Digits {
    std::string_view mantissa;  // the digits and the point as written
    size_t first = 0;           // where the first non-zero digit is
    size_t kept = 0;            // significant digits kept, at most kMaxDigits
    bool dropped = false;       // a non-zero digit past the kept ones
    int64_t exponent = 0;       // power of ten of the last digit (or the 1 for the dropped ones)

    // Calls f with the value of each kept digit in order, then 1 for the
    // dropped ones.
    template <class F>
    void each(F f) const {
        size_t left = kept;
        for (size_t i = first; left > 0; ++i) {
            if (mantissa[i] == '.') continue;
            f(uint32_t(mantissa[i] - '0'));
            --left;
        }
        if (dropped) f(1);
    }
};

// An unsigned integer of up to kLimbs 32-bit limbs, least significant first.
class Big {
  public:
    static constexpr size_t kLimbs = 200;

    void multiply_add(uint32_t factor, uint32_t addend) {
        uint64_t carry = addend;
        for (size_t i = 0; i < size_; ++i) {
            const uint64_t v = uint64_t(limbs_[i]) * factor + carry;
            limbs_[i] = uint32_t(v);
            carry = v >> 32;
        }
        if (carry != 0) push(uint32_t(carry));
    }
    void multiply_pow5(int64_t n) {
        for (; n >= 13; n -= 13) multiply_add(1220703125u, 0);  // 5^13
        uint32_t rest = 1;
        for (; n > 0; --n) rest *= 5;
        if (rest != 1) multiply_add(rest, 0);
    }
    void shift_left(int64_t bits) {
        if (size_ == 0 || bits == 0) return;
        const size_t limbs = size_t(bits / 32);
        const uint32_t within = uint32_t(bits % 32);
        if (size_ + limbs + 1 > kLimbs)
            platform::fatal_stop("cstd::decimal_to_double: number too large");
        if (within != 0) {
            uint32_t carry = 0;
            for (size_t i = 0; i < size_; ++i) {
                const uint32_t v = limbs_[i];
                limbs_[i] = (v << within) | carry;
                carry = v >> (32 - within);
            }
            if (carry != 0) limbs_[size_++] = carry;
        }
        if (limbs != 0) {
            std::memmove(limbs_ + limbs, limbs_, size_ * sizeof(uint32_t));
            std::memset(limbs_, 0, limbs * sizeof(uint32_t));
            size_ += limbs;
        }
    }
    static Big of(uint64_t v) {
        Big b;
        if (v != 0) b.push(uint32_t(v));
        if ((v >> 32) != 0) b.push(uint32_t(v >> 32));
        return b;
    }
    friend int compare(const Big& a, const Big& b) {
        if (a.size_ != b.size_) return a.size_ < b.size_ ? -1 : 1;
        for (size_t i = a.size_; i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
        return 0;
    }

  private:
    void push(uint32_t v) {
        if (size_ == kLimbs) platform::fatal_stop("cstd::decimal_to_double: number too large");
        limbs_[size_++] = v;
    }
    uint32_t limbs_[kLimbs];
    size_t size_ = 0;
};

// The sign of digits * 10^exponent - m * 2^p.
int compare_decimal(const Digits& d, uint64_t m, int64_t p) {
    Big left;
    d.each([&left](uint32_t digit) { left.multiply_add(10, digit); });
    Big right = Big::of(m);
    // digits * 5^e * 2^e against m * 2^p.
    if (d.exponent >= 0) {
        left.multiply_pow5(d.exponent);
    } else {
        right.multiply_pow5(-d.exponent);
    }
    const int64_t twos = d.exponent - p;
    if (twos >= 0) {
        left.shift_left(twos);
    } else {
        right.shift_left(-twos);
    }
    return compare(left, right);
}

uint64_t bits_of(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double of_bits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

constexpr uint64_t kInfinityBits = 0x7FF0000000000000ull;

// Moves `guess` (a non-negative double or infinity near the value) to the
// double nearest the decimal: while the value lies past the midpoint to a
// neighbour (or on it with an odd significand), take that neighbour.
double settle(const Digits& d, double guess) {
    uint64_t b = bits_of(guess);
    for (int steps = 0; steps < 4; ++steps) {
        if (b >= kInfinityBits) {
            // Up from the largest double the midpoint is (2^54 - 1) * 2^970;
            // a tie goes to the even neighbour, infinity.
            if (compare_decimal(d, (uint64_t{1} << 54) - 1, 970) >= 0)
                return of_bits(kInfinityBits);
            b = kInfinityBits - 1;
            continue;
        }
        const uint32_t biased = uint32_t(b >> 52);
        const uint64_t fraction = b & ((uint64_t{1} << 52) - 1);
        const uint64_t c = biased == 0 ? fraction : fraction | (uint64_t{1} << 52);
        const int64_t q = biased == 0 ? -1074 : int64_t(biased) - 1075;
        const bool odd = (c & 1) != 0;
        // The midpoint up: (2c + 1) * 2^(q - 1).
        const int up = compare_decimal(d, 2 * c + 1, q - 1);
        if (up > 0 || (up == 0 && odd)) {
            ++b;
            continue;
        }
        if (b == 0) return 0.0;
        // The midpoint down: half a step below, or a quarter where the
        // binade starts and the lower neighbour is closer.
        const bool binade_start = fraction == 0 && biased > 1;
        const int down = binade_start ? compare_decimal(d, 4 * c - 1, q - 2)
                                      : compare_decimal(d, 2 * c - 1, q - 1);
        if (down < 0 || (down == 0 && odd)) {
            --b;
            continue;
        }
        return of_bits(b);
    }
    platform::fatal_stop("cstd::decimal_to_double: the first reading was far off");
}

// A 128-bit unsigned integer in two halves, with the few operations the
// exact readings below need, native where the compiler has a 128-bit type.
struct Wide {
    uint64_t high = 0;
    uint64_t low = 0;
};

Wide multiply(uint64_t a, uint64_t b) {
    const U128 p = multiply_64(a, b);
    return Wide{p.hi, p.lo};
}

int32_t bit_length(uint64_t v) {
    return 64 - std::countl_zero(v);
}
int32_t bit_length(Wide w) {
    return w.high != 0 ? 64 + bit_length(w.high) : bit_length(w.low);
}

// w shifted left by n (0 <= n < 128) bits, which must not lose any.
Wide shift_left(Wide w, int32_t n) {
    if (n == 0) return w;
    if (n >= 64) return Wide{w.low << (n - 64), 0};
    return Wide{(w.high << n) | (w.low >> (64 - n)), w.low << n};
}

// The low 64 bits of w shifted right by n (0 <= n < 128).
uint64_t shift_right(Wide w, int32_t n) {
    if (n == 0) return w.low;
    if (n >= 64) return w.high >> (n - 64);
    return (w.low >> n) | (w.high << (64 - n));
}

// Whether any of the n lowest bits of w (0 < n < 128) is set.
bool low_bits_set(Wide w, int32_t n) {
    if (n >= 64) return w.low != 0 || (n > 64 && (w.high << (128 - n)) != 0);
    return (w.low << (64 - n)) != 0;
}

// w / d and whether a remainder is left; w.high < d < 2^63, so the quotient
// fits in 64 bits.
uint64_t divide(Wide w, uint64_t d, bool& remainder) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 n = (static_cast<unsigned __int128>(w.high) << 64) | w.low;
    remainder = n % d != 0;
    return uint64_t(n / d);
#else
    uint64_t q = 0;
    uint64_t r = w.high;
    for (int32_t i = 63; i >= 0; --i) {
        r = (r << 1) | ((w.low >> i) & 1);
        if (r >= d) {
            r -= d;
            q |= uint64_t{1} << i;
        }
    }
    remainder = r != 0;
    return q;
#endif
}

// The double nearest to (m + a fraction below one when `inexact`) * 2^e,
// for m non-zero and a result in the normal range; nothing outside it.
std::optional<double> round_to_double(Wide m, int32_t e, bool inexact) {
    const int32_t shift = bit_length(m) - 53;
    uint64_t mantissa;
    if (shift <= 0) {
        if (inexact) return std::nullopt;  // never the case: callers keep 55 bits or more
        mantissa = m.low << -shift;
    } else {
        mantissa = shift_right(m, shift);
        const bool half = (shift_right(m, shift - 1) & 1) != 0;
        const bool below = inexact || (shift > 1 && low_bits_set(m, shift - 1));
        if (half && (below || (mantissa & 1) != 0)) ++mantissa;
    }
    double value;
    if (!detail::normal_double(mantissa, e + shift, value)) return std::nullopt;
    return value;
}

constexpr uint64_t kPowersOfFive[] = {1ull,
                                      5ull,
                                      25ull,
                                      125ull,
                                      625ull,
                                      3125ull,
                                      15625ull,
                                      78125ull,
                                      390625ull,
                                      1953125ull,
                                      9765625ull,
                                      48828125ull,
                                      244140625ull,
                                      1220703125ull,
                                      6103515625ull,
                                      30517578125ull,
                                      152587890625ull,
                                      762939453125ull,
                                      3814697265625ull,
                                      19073486328125ull,
                                      95367431640625ull,
                                      476837158203125ull,
                                      2384185791015625ull,
                                      11920928955078125ull,
                                      59604644775390625ull,
                                      298023223876953125ull,
                                      1490116119384765625ull,
                                      7450580596923828125ull};
constexpr int64_t kMaxFivePower = 27;

// The correctly rounded w * 10^scale (w non-zero, below 2^64) in integers
// alone, so the same on every build; nothing where the scale is past what
// 128 bits hold exactly.
std::optional<double> exact_reading(uint64_t w, int64_t scale) {
    if (scale >= 0) {
        if (scale > 19) return std::nullopt;
        // 10^scale = 5^scale * 2^scale, and w * 5^scale < 2^64 * 2^45.
        const Wide m = multiply(w, kPowersOfFive[scale]);
        return round_to_double(m, int32_t(scale), false);
    }
    if (-scale > kMaxFivePower) return std::nullopt;
    // w / 10^k = (w * 2^s / 5^k) * 2^(-s-k), with s such that the quotient
    // keeps 56 bits or more.
    const int32_t k = int32_t(-scale);
    const uint64_t d = kPowersOfFive[k];
    const int32_t s = std::max(0, 56 + bit_length(d) - bit_length(w));
    bool inexact = false;
    const uint64_t q = divide(shift_left(Wide{0, w}, s), d, inexact);
    return round_to_double(Wide{0, q}, -s - k, inexact);
}

// The first 19 significant digits of a decimal gathered into an integer.
struct Leading {
    uint64_t value = 0;
    int64_t kept = 0;         // digits in value
    int64_t significant = 0;  // digits from the first non-zero one on
    bool tail = false;        // a non-zero digit past the kept ones
};

// Reads the run of digits at p into `lead`; the run's first digit is
// significant or lead already holds one. Eight bytes are looked at once:
// the digits that start them (all eight, or the end of the run) join
// `lead` in one step while it has room for them.
[[gnu::always_inline]] inline const char* read_digits(const char* p, const char* end,
                                                      Leading& lead) {
    const char* const start = p;
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            uint64_t v;
            std::memcpy(&v, p, 8);
            const int32_t n = leading_digit_count(v);
            if (n == 0) {
                lead.significant += p - start;
                return p;
            }
            if (lead.kept + n > 19) break;
            lead.value = append_digits(lead.value, v, n);
            lead.kept += n;
            p += n;
            if (n < 8) {
                lead.significant += p - start;
                return p;
            }
        }
    }
    for (; p < end; ++p) {
        const uint32_t c = uint32_t(uint8_t(*p)) - '0';
        if (c >= 10) break;
        if (lead.kept < 19) {
            lead.value = lead.value * 10 + c;
            ++lead.kept;
        } else {
            lead.tail |= c != 0;
        }
    }
    lead.significant += p - start;
    return p;
}

// The reading of a decimal with more significant digits than the exact
// readings take, or a power of ten past them: the library's reader, checked
// against the digits where it may round twice or has left the range.
[[gnu::noinline]] double library_reading(std::string_view text, size_t mantissa_size,
                                         int64_t significant, int64_t last, int64_t place) {
    Digits d;
    d.mantissa = text.substr(0, mantissa_size);
    while (d.mantissa[d.first] == '0' || d.mantissa[d.first] == '.') ++d.first;
    d.kept = size_t(std::min<int64_t>(significant, int64_t(kMaxDigits)));
    d.exponent = last + (significant - int64_t(d.kept));
    if (significant > int64_t(kMaxDigits)) {
        // Whether a non-zero digit follows the kept ones.
        size_t seen = 0;
        for (size_t i = d.first; i < d.mantissa.size() && !d.dropped; ++i) {
            if (d.mantissa[i] == '.') continue;
            d.dropped = seen++ >= kMaxDigits && d.mantissa[i] != '0';
        }
        if (d.dropped) --d.exponent;
    }
    double value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (stop != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        platform::fatal_stop("cstd::decimal_to_double: the library refused a checked decimal");
    if (ec == std::errc::result_out_of_range)
        value = place > 0 ? std::numeric_limits<double>::infinity() : 0.0;
#if defined(__i386__) && !defined(__SSE2_MATH__)
    // The library reads through x87 registers here and may round twice.
    value = settle(d, value);
#else
    if (ec == std::errc::result_out_of_range) value = settle(d, value);
#endif
    return value;
}

}  // namespace

bool detail::exact_decimal(uint64_t digits, int64_t scale, double& value) {
    const std::optional<double> read = exact_reading(digits, scale);
    if (!read) return false;
    value = *read;
    return true;
}

DecimalRead read_decimal(std::string_view text) {
    // One pass: the integer digits, the point and the fraction, then the
    // exponent; the first 19 significant digits gather on the way.
    DecimalRead r;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* p = begin;
    Leading lead;
    while (p < end && *p == '0') ++p;  // leading zeros
    p = read_digits(p, end, lead);
    r.integer_digits = size_t(p - begin);
    int64_t fraction = 0;  // digits after the point
    if (p < end && *p == '.') {
        const char* const after = p + 1;
        const char* q = after;
        if (lead.significant == 0) {
            while (q < end && *q == '0') ++q;
        }
        q = read_digits(q, end, lead);
        fraction = q - after;
        if (r.integer_digits == 0 && fraction == 0) return r;  // a point alone
        r.point = true;
        r.fraction_digits = size_t(fraction);
        p = q;
    } else if (r.integer_digits == 0) {
        return r;
    }
    const size_t mantissa_size = size_t(p - begin);
    int64_t exponent = 0;
    if (end - p >= 2 && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        bool negative = false;
        if (*q == '+' || *q == '-') negative = *q++ == '-';
        const char* const digits = q;
        for (; q < end; ++q) {
            const uint32_t c = uint32_t(uint8_t(*q)) - '0';
            if (c >= 10) break;
            exponent = std::min<int64_t>(exponent * 10 + c, int64_t{1} << 40);
        }
        if (q > digits) {
            if (negative) exponent = -exponent;
            r.exponent = true;
            p = q;
        } else {
            exponent = 0;
        }
    }
    r.size = size_t(p - begin);
    if (lead.significant == 0) return r;  // zero
    // The power of ten of the last digit, and of the leading one, which
    // bounds the value.
    const int64_t last = exponent - fraction;
    const int64_t place = last + lead.significant - 1;
    if (place > 309) {
        r.value = std::numeric_limits<double>::infinity();
        return r;
    }
    if (place < -325) return r;
    if (!lead.tail) {
        // The value is lead.value * 10^scale exactly.
        const int64_t scale = last + (lead.significant - lead.kept);
        if (quick_decimal(lead.value, scale, r.value)) return r;
    } else {
        // More digits follow the kept ones: the value lies strictly between
        // lead.value and lead.value + 1 times 10^scale, and takes the double
        // both ends round to when they agree.
        const int64_t scale = last + (lead.significant - lead.kept);
        double below, above;
        if (detail::product_reading(lead.value, scale, below) &&
            detail::product_reading(lead.value + 1, scale, above) && below == above) {
            r.value = below;
            return r;
        }
    }
    r.value = library_reading(text.substr(0, r.size), mantissa_size, lead.significant, last, place);
    return r;
}

std::optional<double> decimal_to_double(std::string_view text) {
    const DecimalRead r = read_decimal(text);
    if (r.size != text.size() || r.size == 0) return std::nullopt;
    return r.value;
}

}  // namespace cstd
