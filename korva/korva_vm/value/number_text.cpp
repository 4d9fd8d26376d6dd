/*
 * Turns doubles into decimal text, either the shortest form that reads back as the same double or
 * a form with a fixed count of decimals. `number_to_js_string` takes shortest digits from
 * std::to_chars, lets `apply_even_tie` settle exact ties, and lays them out in a NumberTextBuffer.
 * `number_to_fixed_text` rounds ties away from zero, in 128-bit integers where the scaled value
 * fits and otherwise on exact decimal text. The functions that take an Agent wrap the result in an
 * engine string.
 */
#include "korva/korva_vm/value/number_text.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/string/strings.h"

namespace korva {

// Copies what fits and drops the rest, where `write_str` takes all or nothing. Both rely on
// `length` staying within `data`, or the subtraction would wrap.
void NumberTextBuffer::push(std::string_view bytes) {
    uint32_t n = uint32_t(std::min<size_t>(bytes.size(), sizeof data - length));
    std::memcpy(data + length, bytes.data(), n);
    length += n;
}

bool NumberTextBuffer::write_str(std::string_view text) {
    if (text.size() > sizeof data - length) return false;
    std::memcpy(data + length, text.data(), text.size());
    length += uint32_t(text.size());
    return true;
}

// Encodes one code point in one to four bytes: 0x20AC becomes E2 82 AC. Surrogates take the
// three-byte branch, as in WTF-8. The bytes go through `write_str`, so a character that does not
// fit is refused whole.
bool NumberTextBuffer::write_char(uint32_t cp) {
    char b[4];
    uint32_t n;
    if (cp < 0x80) {
        b[0] = char(cp);
        n = 1;
    } else if (cp < 0x800) {
        b[0] = char(0xC0 | (cp >> 6));
        b[1] = char(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        b[0] = char(0xE0 | (cp >> 12));
        b[1] = char(0x80 | ((cp >> 6) & 0x3F));
        b[2] = char(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        b[0] = char(0xF0 | (cp >> 18));
        b[1] = char(0x80 | ((cp >> 12) & 0x3F));
        b[2] = char(0x80 | ((cp >> 6) & 0x3F));
        b[3] = char(0x80 | (cp & 0x3F));
        n = 4;
    }
    return write_str(std::string_view(b, n));
}

namespace {

// A 128-bit unsigned integer from two 64-bit halves (no compiler 128-bit
// type on 32-bit targets); only what the exact digit work below needs.
struct U128 {
    uint64_t hi = 0;
    uint64_t lo = 0;
};

// Multiplies the low half in two 32-bit parts so that no partial product overflows, then carries
// into the high half. Bits past 128 are lost, so callers must bound the product.
U128 mul_small(U128 a, uint32_t m) {
    uint64_t p0 = (a.lo & 0xFFFFFFFFull) * m;
    uint64_t p1 = (a.lo >> 32) * m;
    uint64_t lo = p0 + (p1 << 32);
    uint64_t carry = (lo < p0 ? 1 : 0) + (p1 >> 32);
    return {a.hi * m + carry, lo};
}

U128 shl(U128 a, int n) {
    // A zero count returns early because the last line would shift by 64, which is undefined.
    // Counts must stay below 128.
    if (n == 0) return a;
    if (n >= 64) return {a.lo << (n - 64), 0};
    return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
}

U128 shr(U128 a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {0, a.hi >> (n - 64)};
    return {a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
}

U128 add_small(U128 a, uint64_t b) {
    uint64_t lo = a.lo + b;
    return {a.hi + (lo < a.lo ? 1 : 0), lo};
}

bool is_zero(U128 a) {
    return a.hi == 0 && a.lo == 0;
}

// a /= 10 in place; answers the remainder.
uint32_t divmod10(U128& a) {
    uint32_t limbs[4] = {uint32_t(a.hi >> 32), uint32_t(a.hi), uint32_t(a.lo >> 32),
                         uint32_t(a.lo)};
    uint64_t r = 0;
    for (uint32_t& limb : limbs) {
        // The remainder is below 10, so `cur` is below 10 * 2^32 and each quotient fits its 32-bit
        // limb.
        uint64_t cur = (r << 32) | limb;
        limb = uint32_t(cur / 10);
        r = cur % 10;
    }
    a.hi = uint64_t(limbs[0]) << 32 | limbs[1];
    a.lo = uint64_t(limbs[2]) << 32 | limbs[3];
    return uint32_t(r);
}

uint64_t bits_of(double x) {
    uint64_t b;
    std::memcpy(&b, &x, 8);
    return b;
}

std::string u128_decimal(U128 v) {
    if (is_zero(v)) return "0";
    std::string s;
    while (!is_zero(v)) s.push_back(char('0' + int(divmod10(v))));
    return std::string(s.rbegin(), s.rend());
}

bool parses_back_to(const std::string& text, double want) {
    return parse_decimal_double(text) == want;
}

// When |x| lies exactly halfway between two k-digit candidates, the shortest
// generator may pick either; the even last digit is the one kept.
void apply_even_tie(double ax, std::string& s, int n) {
    // An even last digit is already the one to keep.
    if (((s.back() - '0') & 1) == 0) return;
    uint64_t bits = bits_of(ax);
    int biased = int(bits >> 52);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    int q;
    if (biased == 0) {
        q = -1074;
    } else {
        m |= uint64_t(1) << 52;
        q = biased - 1075;
    }
    if (m == 0) return;
    // Dropping trailing zero bits writes the value as an odd `m1` times 2^q1.
    int t = std::countr_zero(m);
    uint64_t m1 = m >> t;
    int q1 = q + t;
    // No tie lies outside this range. Below -26 the exact digits number more than 18, one past the
    // longest `s`; above 22, 5^23 would have to divide `m1`, which is below 2^53. The bounds also
    // keep the work below within 128 bits.
    if (q1 < -26 || q1 > 22) return;
    U128 exact{0, m1};
    if (q1 >= 0) {
        exact = shl(exact, q1);
    } else {
        // m1 * 2^-j equals m1 * 5^j * 10^-j, so multiplying by 5 yields the exact decimal digits.
        for (int i = 0; i < -q1; ++i) exact = mul_small(exact, 5);
    }
    std::string d = u128_decimal(exact);
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    size_t k = s.size();
    // Halfway means exactly one digit more than `s`, and that digit is 5.
    if (d.size() != k + 1 || d.back() != '5') return;
    // k <= 17 digits: both fit 64 bits.
    uint64_t lo = 0, sv = 0;
    for (size_t i = 0; i < k; ++i) lo = lo * 10 + uint64_t(d[i] - '0');
    for (char c : s) sv = sv * 10 + uint64_t(c - '0');
    uint64_t cand;
    if (sv == lo + 1)
        cand = lo;
    else if (sv == lo)
        cand = lo + 1;
    else
        return;
    std::string cs = std::to_string(cand);
    // A carry such as 99 to 100 adds a digit, which would no longer match `n`.
    if (cs.size() != k) return;
    std::string check = cs + "e" + std::to_string(n - int(k));
    // The gap below a power of two is half the gap above, so the even candidate may belong to
    // another double. For 2^-24, 5960464477539062 fails here and 5960464477539063 stays.
    if (!parses_back_to(check, ax)) return;
    s = cs;
}

}  // namespace

NumberTextBuffer number_to_js_string(double x) {
    NumberTextBuffer out;
    if (std::isnan(x)) {
        out.write_str("NaN");
        return out;
    }
    // This also catches -0, whose text has no sign.
    if (x == 0) {
        out.write_str("0");
        return out;
    }
    if (std::isinf(x)) {
        out.write_str(x > 0 ? "Infinity" : "-Infinity");
        return out;
    }
    double ax = std::fabs(x);
    char buf[40];
    auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific);
    std::string_view sci(buf, size_t(r.ptr - buf));
    size_t epos = sci.find('e');
    std::string s;
    for (char c : sci.substr(0, epos)) {
        if (c != '.') s.push_back(c);
    }
    if (s.size() > 17) s.resize(17);
    int e = 0;
    if (epos != std::string_view::npos) {
        std::string_view es = sci.substr(epos + 1);
        // std::from_chars accepts no leading plus sign.
        if (!es.empty() && es[0] == '+') es.remove_prefix(1);
        std::from_chars(es.data(), es.data() + es.size(), e);
    }
    // `n` counts the digits before the decimal point: 123.45 has digits 12345 and n = 3. Zero or
    // less means zeros after the point, so 0.00015 has n = -3.
    int n = e + 1;
    apply_even_tie(ax, s, n);
    int k = int(s.size());
    if (x < 0) out.write_str("-");
    // Plain digits run up to n = 21: 1500 is 15 plus two zeros, while 1e21 has n = 22 and takes
    // the exponent form. At the small end 0.000001 has n = -5 and stays plain, and 1e-7 has n = -6
    // and does not.
    if (k <= n && n <= 21) {
        out.write_str(s);
        for (int i = 0; i < n - k; ++i) out.write_str("0");
    } else if (0 < n && n <= 21) {
        out.write_str(std::string_view(s).substr(0, size_t(n)));
        out.write_str(".");
        out.write_str(std::string_view(s).substr(size_t(n)));
    } else if (-6 < n && n <= 0) {
        out.write_str("0.");
        for (int i = 0; i < -n; ++i) out.write_str("0");
        out.write_str(s);
    } else {
        out.write_str(std::string_view(s).substr(0, 1));
        if (k > 1) {
            out.write_str(".");
            out.write_str(std::string_view(s).substr(1));
        }
        out.write_str("e");
        out.write_str(n - 1 >= 0 ? "+" : "-");
        out.write_str(std::to_string(std::abs(n - 1)));
    }
    return out;
}

Value number_to_string_radix_10(Agent& agent, Value number) {
    switch (number.tag()) {
        // An Integer has at most 16 digits, under the 21-digit limit, so its plain digits match
        // what `number_to_js_string` would give.
        case Tag::Integer: {
            char buf[24];
            auto r = std::to_chars(buf, buf + sizeof buf, number.signed_payload());
            return String::from_str(agent, std::string_view(buf, size_t(r.ptr - buf)));
        }
        case Tag::SmallF64:
        case Tag::Number: {
            NumberTextBuffer text = number_to_js_string(Number::to_f64(agent, number));
            return String::from_str(agent, text.view());
        }
        default:
            panic("number text of a value that is not a number");
    }
}

Value number_to_fixed_text(Agent& agent, Value number, uint32_t f) {
    double x = Number::to_f64(agent, number);
    // NaN, infinities and magnitudes from 1e21 up get their ordinary text, without padding to `f`
    // decimals.
    if (!std::isfinite(x) || std::fabs(x) >= 1e21) return number_to_string_radix_10(agent, number);
    double ax = std::fabs(x);
    uint64_t bits = bits_of(ax);
    int biased = int(bits >> 52);
    uint64_t m = bits & ((uint64_t(1) << 52) - 1);
    if (biased != 0) m |= uint64_t(1) << 52;
    std::string digits;  // the decimal digits of n, |x| * 10^f rounded
    if (f <= 20 && biased < 1076) {
        U128 n;
        // `n` stays 0 for a biased exponent below 948: the value is under 2^-75, and even times
        // 10^20 it is less than one half.
        if (biased >= 948) {
            U128 p{0, m};
            // m is below 2^53 and 10^20 below 2^67, so the product fits 128 bits.
            for (uint32_t i = 0; i < f; ++i) p = mul_small(p, 10);
            int shift = 1075 - biased;
            if (shift == 0) {
                n = p;
            } else {
                // Adding the highest bit shifted out rounds halves up: 2.5 with f = 0 gives 2 + 1
                // = 3. A zero shift is handled apart, since shift - 1 would be negative.
                n = add_small(shr(p, shift), shr(p, shift - 1).lo & 1);
            }
        }
        digits = u128_decimal(n);
    } else {
        // Exact decimal formatting rounds half to even; an exact tie at the
        // digit after the last one must round up instead.
        int t = m == 0 ? 0 : std::countr_zero(m);
        // The value is an odd integer over 2^j, which has exactly j decimals, the last a 5. It is
        // a tie when j is f + 1: 2^-22 with f = 21 ends in 5625 and must give 563, not the even
        // 562.
        bool tie =
            biased <= 1075 && m != 0 && (1075 - (biased == 0 ? 1 : biased) - t) == int(f) + 1;
        char buf[1200];
        if (tie) {
            auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, int(f) + 1);
            std::string text(buf, size_t(r.ptr - buf));
            // With f + 1 decimals the text is exact, so the dropped digit is the 5 of the tie.
            text.pop_back();
            // Increment the remaining digits, skipping the point.
            size_t i = text.size();
            bool carry = true;
            while (carry && i-- > 0) {
                if (text[i] == '.') continue;
                if (text[i] == '9') {
                    text[i] = '0';
                } else {
                    ++text[i];
                    carry = false;
                }
            }
            if (carry) text.insert(text.begin(), '1');
            for (char c : text) {
                if (c != '.') digits.push_back(c);
            }
        } else {
            auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::fixed, int(f));
            for (const char* p = buf; p < r.ptr; ++p) {
                if (*p != '.') digits.push_back(*p);
            }
        }
        size_t nz = 0;
        while (nz + 1 < digits.size() && digits[nz] == '0') ++nz;
        digits.erase(0, nz);
    }
    // At least one digit must stand before the point: 0.05 with f = 2 has the digit 5, padded to
    // 005 and printed as 0.05.
    if (digits.size() < f + 1) digits.insert(0, f + 1 - digits.size(), '0');
    std::string text;
    // The sign follows `x`, not the rounded digits: -0.001 with f = 2 is -0.00, while -0 is 0.00.
    if (x < 0) text.push_back('-');
    text.append(digits, 0, digits.size() - f);
    if (f > 0) {
        text.push_back('.');
        text.append(digits, digits.size() - f, f);
    }
    return String::from_str(agent, text);
}

}  // namespace korva
