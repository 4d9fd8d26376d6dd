#include "platform/cstd/decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/system/fatal.h"

namespace cstd {
namespace {

// The significant digits of a decimal and the power of ten of the last one.
// Past kMaxDigits digits the rest only tells whether something non-zero
// follows; a trailing 1 then stands for it. No midpoint between two doubles
// has more than 767 significant digits, so the cut never changes which side
// of one the value lies on.
constexpr size_t kMaxDigits = 800;

struct Digits {
    std::string digits;  // without leading zeros; empty for zero
    int64_t exponent = 0;
};

Digits split(std::string_view text) {
    Digits d;
    const size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    int64_t exponent = 0;
    if (e != std::string_view::npos) {
        size_t i = e + 1;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        for (; i < text.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (text[i] - '0'), int64_t{1} << 40);
        if (negative) exponent = -exponent;
    }
    bool after_point = false;
    bool dropped = false;
    int64_t scale = 0;  // power of ten of the last kept digit, before the exponent
    for (char c : mantissa) {
        if (c == '.') {
            after_point = true;
            continue;
        }
        if (d.digits.empty() && c == '0') {
            if (after_point) --scale;
            continue;
        }
        if (d.digits.size() < kMaxDigits) {
            d.digits.push_back(c);
            if (after_point) --scale;
        } else {
            dropped |= c != '0';
            if (!after_point) ++scale;
        }
    }
    if (dropped) {
        d.digits.push_back('1');
        --scale;
    }
    d.exponent = scale + exponent;
    return d;
}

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
        if (size_ + limbs + 1 > kLimbs) platform::fatal_stop("cstd::decimal_to_double: number too large");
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
    for (char c : d.digits) left.multiply_add(10, uint32_t(c - '0'));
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
            if (compare_decimal(d, (uint64_t{1} << 54) - 1, 970) >= 0) return of_bits(kInfinityBits);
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
        const int down = binade_start ? compare_decimal(d, 4 * c - 1, q - 2) : compare_decimal(d, 2 * c - 1, q - 1);
        if (down < 0 || (down == 0 && odd)) {
            --b;
            continue;
        }
        return of_bits(b);
    }
    platform::fatal_stop("cstd::decimal_to_double: the first reading was far off");
}

}  // namespace

std::optional<double> decimal_to_double(std::string_view text) {
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '.')) return std::nullopt;
    if (text.find_first_of("xXpP") != std::string_view::npos) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (end != text.data() + text.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return std::nullopt;
    const Digits d = split(text);
    if (d.digits.empty()) return 0.0;
    // Ten to the power of the leading digit's place bounds the value.
    const int64_t place = d.exponent + int64_t(d.digits.size()) - 1;
    if (place > 309) return std::numeric_limits<double>::infinity();
    if (place < -325) return 0.0;
    if (ec == std::errc::result_out_of_range) value = place > 0 ? std::numeric_limits<double>::infinity() : 0.0;
#if defined(__i386__) && !defined(__SSE2_MATH__)
    // The library reads through x87 registers here and may round twice.
    // Integers below 2^53 are exact either way.
    if (!(d.exponent >= 0 && value < 9007199254740992.0 && d.digits.size() + size_t(d.exponent) <= 15))
        value = settle(d, value);
#else
    if (ec == std::errc::result_out_of_range) value = settle(d, value);
#endif
    return value;
}

}  // namespace cstd
