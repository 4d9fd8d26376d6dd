#include "korva/big_integer/big_integer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/system/fatal.h"

namespace big_integer {

namespace {

constexpr const char* kSubtractTooLarge = "Cannot subtract b from a because b is larger than a.";

size_t trimmed_len(std::span<const Digit> d) {
    size_t n = d.size();
    while (n > 0 && d[n - 1] == 0) --n;
    return n;
}

// acc[0..] += b; the carry runs up through acc. Running off the end is a
// broken invariant.
void add_into(std::span<Digit> acc, std::span<const Digit> b) {
    DoubleDigit carry = 0;
    size_t i = 0;
    for (; i < b.size(); ++i) {
        if (i >= acc.size()) {
            if (b[i] != 0 || carry != 0) platform::fatal_stop("carry overflow during multiplication!");
            continue;
        }
        DoubleDigit s = DoubleDigit(acc[i]) + b[i] + carry;
        acc[i] = Digit(s);
        carry = s >> 32;
    }
    for (; carry != 0; ++i) {
        if (i >= acc.size()) platform::fatal_stop("carry overflow during multiplication!");
        DoubleDigit s = DoubleDigit(acc[i]) + carry;
        acc[i] = Digit(s);
        carry = s >> 32;
    }
}

// acc[0..] -= b; a borrow off the end is a broken invariant.
void sub_from(std::span<Digit> acc, std::span<const Digit> b) {
    uint64_t borrow = 0;
    size_t i = 0;
    for (; i < b.size(); ++i) {
        if (i >= acc.size()) {
            if (b[i] != 0 || borrow != 0) platform::fatal_stop(kSubtractTooLarge);
            continue;
        }
        uint64_t d = uint64_t(acc[i]) - b[i] - borrow;
        acc[i] = Digit(d);
        borrow = (d >> 32) & 1;
    }
    for (; borrow != 0; ++i) {
        if (i >= acc.size()) platform::fatal_stop(kSubtractTooLarge);
        uint64_t d = uint64_t(acc[i]) - borrow;
        acc[i] = Digit(d);
        borrow = (d >> 32) & 1;
    }
}

struct SignedDiff {
    Sign sign;
    BigUint value;
};

SignedDiff signed_difference(std::span<const Digit> a, std::span<const Digit> b) {
    a = a.first(trimmed_len(a));
    b = b.first(trimmed_len(b));
    auto c = cmp(a, b);
    if (c == 0) return {Sign::Zero, {}};
    if (c > 0) return {Sign::Positive, sub(BigUint::from_slice(a), BigUint::from_slice(b))};
    return {Sign::Negative, sub(BigUint::from_slice(b), BigUint::from_slice(a))};
}

void mul_accumulate(std::span<Digit> acc, std::span<const Digit> b, std::span<const Digit> c);
void toom3(std::span<Digit> acc, std::span<const Digit> x, std::span<const Digit> y);

void schoolbook(std::span<Digit> acc, std::span<const Digit> x, std::span<const Digit> y) {
    for (size_t i = 0; i < x.size(); ++i) {
        Digit xi = x[i];
        if (xi == 0) continue;
        DoubleDigit carry = 0;
        for (size_t j = 0; j < y.size(); ++j) {
            if (i + j >= acc.size()) {
                if (y[j] != 0 || carry != 0) platform::fatal_stop("carry overflow during multiplication!");
                continue;
            }
            DoubleDigit t = DoubleDigit(acc[i + j]) + DoubleDigit(y[j]) * xi + carry;
            acc[i + j] = Digit(t);
            carry = t >> 32;
        }
        if (carry != 0) {
            if (i + y.size() >= acc.size()) platform::fatal_stop("carry overflow during multiplication!");
            Digit c1 = Digit(carry);
            add_into(acc.subspan(i + y.size()), std::span<const Digit>(&c1, 1));
        }
    }
}

void mul_accumulate(std::span<Digit> acc, std::span<const Digit> b, std::span<const Digit> c) {
    // Skip low zero digits of either operand.
    size_t zb = 0;
    while (zb < b.size() && b[zb] == 0) ++zb;
    if (zb == b.size()) return;
    b = b.subspan(zb);
    acc = acc.subspan(zb);
    size_t zc = 0;
    while (zc < c.size() && c[zc] == 0) ++zc;
    if (zc == c.size()) return;
    c = c.subspan(zc);
    acc = acc.subspan(zc);

    std::span<const Digit> x = b.size() < c.size() ? b : c;
    std::span<const Digit> y = b.size() < c.size() ? c : b;
    if (x.size() <= 32) {
        schoolbook(acc, x, y);
        return;
    }
    if (2 * x.size() <= y.size()) {
        // Unbalanced: split the longer operand in halves.
        size_t m = y.size() / 2;
        mul_accumulate(acc, x, y.first(m));
        mul_accumulate(acc.subspan(m), x, y.subspan(m));
        return;
    }
    if (x.size() > 256) {
        toom3(acc, x, y);
        return;
    }
    // Karatsuba.
    size_t h = x.size() / 2;
    auto x0 = x.first(h), x1 = x.subspan(h);
    auto y0 = y.first(h), y1 = y.subspan(h);
    std::vector<Digit> p(x1.size() + y1.size() + 1, 0);
    mul_accumulate(p, x1, y1);
    size_t pl = trimmed_len(p);
    add_into(acc.subspan(h), std::span<const Digit>(p.data(), pl));
    add_into(acc.subspan(2 * h), std::span<const Digit>(p.data(), pl));
    std::fill(p.begin(), p.end(), 0);
    mul_accumulate(p, x0, y0);
    pl = trimmed_len(p);
    add_into(acc, std::span<const Digit>(p.data(), pl));
    add_into(acc.subspan(h), std::span<const Digit>(p.data(), pl));
    SignedDiff d0 = signed_difference(x1, x0);
    SignedDiff d1 = signed_difference(y1, y0);
    if (d0.sign == Sign::Zero || d1.sign == Sign::Zero) return;
    if (d0.sign == d1.sign) {
        std::fill(p.begin(), p.end(), 0);
        p.resize(std::max(p.size(), d0.value.len() + d1.value.len() + 1), 0);
        mul_accumulate(p, d0.value.digits, d1.value.digits);
        pl = trimmed_len(p);
        sub_from(acc.subspan(h), std::span<const Digit>(p.data(), pl));
    } else {
        mul_accumulate(acc.subspan(h), d0.value.digits, d1.value.digits);
    }
}

// Toom-3 over the evaluation points 0, 1, -1, -2 and infinity; x is the
// shorter operand (more than 256 digits), y the longer.
void toom3(std::span<Digit> acc, std::span<const Digit> x, std::span<const Digit> y) {
    size_t i = y.size() / 3 + 1;
    auto piece = [](std::span<const Digit> s, size_t offset, size_t count) {
        if (offset >= s.size()) return BigInteger{};
        count = std::min(count, s.size() - offset);
        return BigInteger(Sign::Positive, BigUint::from_slice(s.subspan(offset, count)));
    };
    size_t lx0 = std::min(x.size(), i);
    size_t lx1 = std::min(x.size() - lx0, i);
    BigInteger x0 = piece(x, 0, lx0), x1 = piece(x, lx0, lx1), x2 = piece(x, lx0 + lx1, x.size());
    size_t ly1 = std::min(y.size() - i, i);
    BigInteger y0 = piece(y, 0, i), y1 = piece(y, i, ly1), y2 = piece(y, i + ly1, y.size());
    auto twice = [](BigInteger v) {
        mul_by_digit(v.magnitude, 2);
        return v;
    };
    BigInteger p = add(x0, x2), q = add(y0, y2);
    BigInteger p2 = sub(p, x1), q2 = sub(q, y1);
    BigInteger r0 = mul(x0, y0);
    BigInteger r4 = mul(x2, y2);
    BigInteger r1 = mul(add(p, x1), add(q, y1));
    BigInteger r2 = mul(p2, q2);
    BigInteger r3 = mul(sub(twice(add(p2, x2)), x0), sub(twice(add(q2, y2)), y0));
    BigInteger comp3 = div(sub(r3, r1), BigInteger::from_u64(3));
    BigInteger comp1 = shr(sub(r1, r2), 1);
    BigInteger comp2 = sub(r2, r0);
    comp3 = add(shr(sub(comp2, comp3), 1), shl(r4, 1));
    comp2 = add(comp2, sub(comp1, r4));
    comp1 = sub(comp1, comp3);
    const BigInteger* parts[5] = {&r0, &comp1, &comp2, &comp3, &r4};
    for (size_t j = 5; j-- > 0;) {
        const BigInteger& v = *parts[j];
        if (v.is_zero()) continue;
        size_t offset = i * j;
        if (offset / i != j || offset > acc.size()) platform::fatal_stop("attempt to multiply with overflow");
        if (v.sign == Sign::Positive) add_into(acc.subspan(offset), v.magnitude.digits);
        else sub_from(acc.subspan(offset), v.magnitude.digits);
    }
}

}  // namespace

// --- BigUint basics ----------------------------------------------------

BigUint::BigUint(uint64_t v) {
    if (v != 0) digits.push_back(Digit(v));
    if (v >> 32) digits.push_back(Digit(v >> 32));
}

BigUint BigUint::from_slice(std::span<const Digit> d) {
    BigUint r;
    r.digits.assign(d.begin(), d.begin() + trimmed_len(d));
    return r;
}

void BigUint::normalize() {
    while (!digits.empty() && digits.back() == 0) digits.pop_back();
    if (digits.size() < digits.capacity() / 2) digits.shrink_to_fit();
}

uint64_t BigUint::bit_length() const {
    if (digits.empty()) return 0;
    return 32 * uint64_t(digits.size()) - uint64_t(std::countl_zero(digits.back()));
}

std::optional<uint64_t> BigUint::to_u64() const {
    if (digits.size() > 2) return std::nullopt;
    uint64_t v = 0;
    if (digits.size() > 0) v = digits[0];
    if (digits.size() > 1) v |= uint64_t(digits[1]) << 32;
    return v;
}

std::strong_ordering cmp(std::span<const Digit> a, std::span<const Digit> b) {
    size_t la = trimmed_len(a), lb = trimmed_len(b);
    if (la != lb) return la <=> lb;
    for (size_t i = la; i-- > 0;) {
        if (a[i] != b[i]) return a[i] <=> b[i];
    }
    return std::strong_ordering::equal;
}

std::strong_ordering cmp(const BigUint& a, const BigUint& b) { return cmp(std::span(a.digits), std::span(b.digits)); }

void add_in_place(BigUint& a, const BigUint& b) {
    if (b.len() > a.len()) a.digits.resize(b.len(), 0);
    a.digits.push_back(0);
    add_into(a.digits, b.digits);
    a.normalize();
}

BigUint add(const BigUint& a, const BigUint& b) {
    BigUint r = a.len() >= b.len() ? a : b;
    add_in_place(r, a.len() >= b.len() ? b : a);
    return r;
}

void increment(BigUint& a) { add_in_place(a, BigUint(1)); }

void sub_in_place(BigUint& a, const BigUint& b) {
    sub_from(a.digits, b.digits);
    a.normalize();
}

BigUint sub(const BigUint& a, const BigUint& b) {
    BigUint r = a;
    sub_in_place(r, b);
    return r;
}

void mul_by_digit(BigUint& x, Digit d) {
    if (d == 0) {
        x.digits.clear();
        return;
    }
    if (d == 1 || x.is_zero()) return;
    DoubleDigit carry = 0;
    for (Digit& digit : x.digits) {
        DoubleDigit t = DoubleDigit(digit) * d + carry;
        digit = Digit(t);
        carry = t >> 32;
    }
    if (carry) x.digits.push_back(Digit(carry));
}

BigUint mul(const BigUint& a, const BigUint& b) {
    if (a.is_zero() || b.is_zero()) return {};
    if (a.len() == 1) {
        BigUint r = b;
        mul_by_digit(r, a.digits[0]);
        return r;
    }
    if (b.len() == 1) {
        BigUint r = a;
        mul_by_digit(r, b.digits[0]);
        return r;
    }
    BigUint r;
    r.digits.assign(a.len() + b.len() + 1, 0);
    mul_accumulate(r.digits, a.digits, b.digits);
    r.normalize();
    return r;
}

BigUint pow(BigUint x, uint32_t e) {
    if (e == 0) return BigUint(1);
    while ((e & 1) == 0) {
        x = mul(x, x);
        e >>= 1;
    }
    if (e == 1) return x;
    BigUint acc = x;
    while (e > 1) {
        x = mul(x, x);
        if (e & 2) acc = mul(acc, x);
        e >>= 1;
    }
    return acc;
}

// --- division ------------------------------------------------------------

Digit div_rem_by_digit(BigUint& u, Digit b) {
    if (b == 0) platform::fatal_stop("attempt to divide by zero");
    uint32_t r = 0;
    if (b < 0x10000) {
        for (size_t i = u.len(); i-- > 0;) {
            uint32_t d = u.digits[i];
            uint32_t hi = (r << 16) | (d >> 16);
            uint32_t qh = hi / b;
            r = hi % b;
            uint32_t lo = (r << 16) | (d & 0xFFFF);
            uint32_t ql = lo / b;
            r = lo % b;
            u.digits[i] = (qh << 16) | ql;
        }
    } else {
        for (size_t i = u.len(); i-- > 0;) {
            DoubleDigit t = (DoubleDigit(r) << 32) | u.digits[i];
            u.digits[i] = Digit(t / b);
            r = Digit(t % b);
        }
    }
    u.normalize();
    return r;
}

namespace {

// Knuth's algorithm D; b has its top bit set and at least two digits.
DivRem div_rem_knuth(BigUint a, const BigUint& b) {
    size_t n = b.len();
    size_t m = a.len() - n;
    BigUint q;
    q.digits.assign(m + 1, 0);
    const Digit b0 = b.digits[n - 1];
    const Digit b1 = b.digits[n - 2];
    a.digits.push_back(0);  // a0, the digit above the current top
    for (size_t j = m + 1; j-- > 0;) {
        DoubleDigit a0 = a.digits[j + n];
        DoubleDigit a1 = a.digits[j + n - 1];
        DoubleDigit a2 = a.digits[j + n - 2];
        DoubleDigit qhat, rhat;
        if (a0 < b0) {
            DoubleDigit top = (a0 << 32) | a1;
            qhat = top / b0;
            rhat = top % b0;
        } else {
            qhat = 0xFFFFFFFFull;
            rhat = a0 + a1;
        }
        while (rhat < (DoubleDigit(1) << 32) && qhat * b1 > ((rhat << 32) | a2)) {
            --qhat;
            rhat += b0;
        }
        // a[j..j+n] -= qhat * b
        uint64_t borrow = 0;
        DoubleDigit carry = 0;
        for (size_t i = 0; i < n; ++i) {
            DoubleDigit p = qhat * b.digits[i] + carry;
            carry = p >> 32;
            uint64_t d = uint64_t(a.digits[j + i]) - Digit(p) - borrow;
            a.digits[j + i] = Digit(d);
            borrow = (d >> 32) & 1;
        }
        uint64_t d = uint64_t(a.digits[j + n]) - carry - borrow;
        a.digits[j + n] = Digit(d);
        if ((d >> 32) & 1) {
            // Overshot by one: add b back.
            --qhat;
            DoubleDigit c = 0;
            for (size_t i = 0; i < n; ++i) {
                DoubleDigit s = DoubleDigit(a.digits[j + i]) + b.digits[i] + c;
                a.digits[j + i] = Digit(s);
                c = s >> 32;
            }
            a.digits[j + n] = Digit(a.digits[j + n] + c);
        }
        q.digits[j] = Digit(qhat);
    }
    q.normalize();
    a.normalize();
    return {std::move(q), std::move(a)};
}

struct Split {
    BigUint hi;
    BigUint lo;
};

// (x without its lowest n digits, x's lowest n digits).
Split split_digits(const BigUint& x, size_t n) {
    if (x.len() <= n) return {{}, x};
    Split r;
    r.lo = BigUint::from_slice(std::span(x.digits).first(n));
    r.hi = BigUint::from_slice(std::span(x.digits).subspan(n));
    return r;
}

// lo + hi * B^n; lo has at most n digits.
BigUint join_digits(const BigUint& hi, const BigUint& lo, size_t n) {
    if (lo.len() > n) platform::fatal_stop("join_digits: the low part is longer than its block");
    if (hi.is_zero()) return lo;
    BigUint r;
    r.digits.reserve(n + hi.len());
    r.digits = lo.digits;
    r.digits.resize(n, 0);
    r.digits.insert(r.digits.end(), hi.digits.begin(), hi.digits.end());
    return r;
}

DivRem div_2n_by_n(const BigUint& hi, const BigUint& lo, const BigUint& b, size_t n);

// A1*B^(2n) + A2*B^n + A3 divided by B1*B^n + B2.
DivRem div_3h_by_2h(const BigUint& a1, const BigUint& a2, const BigUint& a3, const BigUint& b1, const BigUint& b2,
                    size_t n) {
    BigUint q, r1, d;
    if (cmp(a1, b1) < 0) {
        DivRem qr = div_2n_by_n(a1, a2, b1, n);
        q = std::move(qr.quotient);
        r1 = std::move(qr.remainder);
        d = mul(q, b2);
    } else {
        if (uint64_t(n) * 32 > 0xFFFFFFFFull) platform::fatal_stop("attempt to multiply with overflow");
        q.digits.assign(n, 0xFFFFFFFFu);
        r1 = add(join_digits(sub(a1, b1), a2, n), b1);
        d = b2.is_zero() ? BigUint() : sub(shl(b2, 32 * uint64_t(n)), b2);
    }
    BigUint r = join_digits(r1, a3, n);
    BigUint b = join_digits(b1, b2, n);
    for (int k = 0; k < 2 && cmp(r, d) < 0; ++k) {
        sub_in_place(q, BigUint(1));
        add_in_place(r, b);
    }
    sub_in_place(r, d);
    return {std::move(q), std::move(r)};
}

// hi*B^n + lo by b, where b has exactly 32n bits.
DivRem div_2n_by_n_core(const BigUint& hi, const BigUint& lo, const BigUint& b, size_t n) {
    size_t h = n / 2;
    Split a12 = split_digits(hi, h), a34 = split_digits(lo, h), b12 = split_digits(b, h);
    DivRem first = div_3h_by_2h(a12.hi, a12.lo, a34.hi, b12.hi, b12.lo, h);
    Split r = split_digits(first.remainder, h);
    DivRem second = div_3h_by_2h(r.hi, r.lo, a34.lo, b12.hi, b12.lo, h);
    return {join_digits(first.quotient, second.quotient, h), std::move(second.remainder)};
}

// hi*B^n + lo by b, with hi < b < B^n.
DivRem div_2n_by_n(const BigUint& hi, const BigUint& lo, const BigUint& b, size_t n) {
    if (n <= 64) return div_rem(join_digits(hi, lo, n), b);
    int64_t t = int64_t(32 * uint64_t(n)) - int64_t(b.bit_length());
    if (t < 0) platform::fatal_stop("div_2n_by_n: the divisor is wider than its block");
    if (t == 0) return div_2n_by_n_core(hi, lo, b, n);
    BigUint bs = shl(b, uint64_t(t));
    Split u = split_digits(shl(join_digits(hi, lo, n), uint64_t(t)), n);
    DivRem qr = div_2n_by_n_core(u.hi, u.lo, bs, n);
    qr.remainder = shr(qr.remainder, uint64_t(t));
    return qr;
}

// Recursive block division for large operands.
DivRem div_rem_recursive(const BigUint& a, const BigUint& b) {
    size_t n = std::bit_floor(a.len());
    if (n < b.len()) n *= 2;
    Split s = split_digits(a, n);
    if (cmp(s.hi, b) < 0) return div_2n_by_n(s.hi, s.lo, b, n);
    return div_2n_by_n(BigUint(), a, b, 2 * n);
}

DivRem div_rem_normalized(const BigUint& a, const BigUint& b) {
    if (a.len() > 128 && b.len() > 64) return div_rem_recursive(a, b);
    return div_rem_knuth(a, b);
}

}  // namespace

DivRem div_rem(const BigUint& u, const BigUint& d) {
    if (d.is_zero()) platform::fatal_stop("attempt to divide by zero");
    if (u.is_zero()) return {};
    if (d.len() == 1) {
        if (d.digits[0] == 1) return {u, {}};
        BigUint q = u;
        Digit r = div_rem_by_digit(q, d.digits[0]);
        return {std::move(q), BigUint(r)};
    }
    auto c = cmp(u, d);
    if (c < 0) return {{}, u};
    if (c == 0) return {BigUint(1), {}};
    int s = std::countl_zero(d.digits.back());
    if (s == 0) return div_rem_normalized(u, d);
    DivRem r = div_rem_normalized(shl(u, uint64_t(s)), shl(d, uint64_t(s)));
    r.remainder = shr(r.remainder, uint64_t(s));
    return r;
}

// --- shifts --------------------------------------------------------------

BigUint shl(const BigUint& n, uint64_t bits) {
    if (n.is_zero()) return {};
    size_t d = size_t(bits / 32);
    unsigned s = unsigned(bits % 32);
    BigUint r;
    r.digits.reserve(n.len() + d + 1);
    r.digits.assign(d, 0);
    if (s == 0) {
        r.digits.insert(r.digits.end(), n.digits.begin(), n.digits.end());
    } else {
        Digit carry = 0;
        for (Digit x : n.digits) {
            r.digits.push_back((x << s) | carry);
            carry = x >> (32 - s);
        }
        if (carry) r.digits.push_back(carry);
    }
    return r;
}

BigUint shr(const BigUint& n, uint64_t bits) {
    uint64_t d = bits / 32;
    unsigned s = unsigned(bits % 32);
    if (d >= n.len()) return {};
    BigUint r;
    r.digits.assign(n.digits.begin() + ptrdiff_t(d), n.digits.end());
    if (s > 0) {
        Digit carry = 0;
        for (size_t i = r.len(); i-- > 0;) {
            Digit x = r.digits[i];
            r.digits[i] = (x >> s) | carry;
            carry = x << (32 - s);
        }
    }
    r.normalize();
    return r;
}

// --- radix text ----------------------------------------------------------

namespace {

// The largest power of `radix` that fits a digit, and its exponent.
struct BigBase {
    Digit base;
    uint32_t power;
};

BigBase big_base(uint32_t radix) {
    uint64_t base = radix;
    uint32_t power = 1;
    while (base * radix <= 0xFFFFFFFFull) {
        base *= radix;
        ++power;
    }
    return {Digit(base), power};
}

// For output: the largest power below 2^16, so that every division step
// takes the half-digit path and needs no 64-bit division.
BigBase small_big_base(uint32_t radix) {
    uint32_t base = radix;
    uint32_t power = 1;
    while (base * radix < 0x10000u) {
        base *= radix;
        ++power;
    }
    return {base, power};
}

constexpr char kDigitChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Writes exactly `count` characters of n (least significant first) when
// `count` is set, else all of n; n is consumed.
void write_radix(BigUint n, uint32_t radix, BigBase bb, std::string& out, size_t count, bool exact) {
    size_t start = out.size();
    while (n.len() > 1) {
        Digit r = div_rem_by_digit(n, bb.base);
        for (uint32_t i = 0; i < bb.power; ++i) {
            out.push_back(kDigitChars[r % radix]);
            r /= radix;
        }
    }
    Digit last = n.is_zero() ? 0 : n.digits[0];
    while (last != 0) {
        out.push_back(kDigitChars[last % radix]);
        last /= radix;
    }
    if (exact) {
        if (out.size() - start > count) platform::fatal_stop("assertion failed: &digit_2 < big_base");
        out.append(count - (out.size() - start), '0');
    }
}

}  // namespace

std::string to_radix_digits(const BigUint& n, uint32_t radix) {
    if (radix < 2 || radix > 36) platform::fatal_stop("The radix must be within 2...36");
    if (n.is_zero()) return "0";
    std::string out;
    if (std::has_single_bit(radix)) {
        unsigned k = unsigned(std::countr_zero(radix));
        uint64_t bits = n.bit_length();
        out.reserve(size_t((bits + k - 1) / k));
        for (uint64_t pos = 0; pos < bits; pos += k) {
            uint32_t v = 0;
            for (unsigned b = 0; b < k && pos + b < bits; ++b) {
                uint64_t bit = pos + b;
                v |= ((n.digits[size_t(bit / 32)] >> (bit % 32)) & 1u) << b;
            }
            out.push_back(kDigitChars[v]);
        }
        return out;
    }
    BigBase bb = small_big_base(radix);
    out.reserve(size_t(double(n.bit_length()) / std::log2(double(radix))) + 1);
    if (n.len() < 32) {
        write_radix(n, radix, bb, out, 0, false);
        return out;
    }
    std::vector<BigUint> powers{BigUint(bb.base)};
    std::vector<size_t> counts{bb.power};
    while (powers.back().len() <= n.len() / 2 + 1) {
        powers.push_back(mul(powers.back(), powers.back()));
        counts.push_back(counts.back() * 2);
    }
    // Recursive conversion with explicit widths.
    struct Conv {
        const std::vector<BigUint>& p;
        const std::vector<size_t>& c;
        uint32_t radix;
        BigBase bb;
        std::string& out;
        // Writes exactly c[i] characters of n < p[i] (i >= 1), or all when
        // `exact` is false.
        void run(const BigUint& n, size_t i, bool exact) {
            if (i == 0 || n.len() < 8) {
                write_radix(n, radix, bb, out, exact ? c[i] : 0, exact);
                return;
            }
            DivRem d = div_rem(n, p[i - 1]);
            if (cmp(d.quotient, p[i - 1]) >= 0) platform::fatal_stop("assertion failed: &digit_1 < big_base");
            run(d.remainder, i - 1, true);
            run(d.quotient, i - 1, exact);
        }
    } conv{powers, counts, radix, bb, out};
    // The last entry squared exceeds n, so one split by it leaves two halves
    // below it.
    size_t k = powers.size() - 1;
    DivRem top = div_rem(n, powers[k]);
    conv.run(top.remainder, k, true);
    conv.run(top.quotient, k, false);
    while (out.size() > 1 && out.back() == '0') out.pop_back();
    return out;
}

std::string to_str_radix(const BigUint& n, uint32_t radix) {
    std::string s = to_radix_digits(n, radix);
    std::reverse(s.begin(), s.end());
    return s;
}

namespace {

int digit_value(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 10;
    return -1;
}

// Values most significant first, each below the radix, into a magnitude.
BigUint from_values(std::span<const uint8_t> v, uint32_t radix, BigBase bb) {
    // Long texts are split in halves and joined as hi * radix^len(lo) + lo,
    // which keeps the conversion close to the cost of one product.
    constexpr size_t kSplit = 4096;
    if (v.size() > kSplit) {
        size_t lo_len = v.size() / 2;
        BigUint hi = from_values(v.first(v.size() - lo_len), radix, bb);
        BigUint lo = from_values(v.subspan(v.size() - lo_len), radix, bb);
        BigUint scale = pow(BigUint(radix), uint32_t(lo_len));
        BigUint r = mul(hi, scale);
        add_in_place(r, lo);
        return r;
    }
    BigUint r;
    size_t first = v.size() % bb.power;
    if (first == 0) first = std::min<size_t>(bb.power, v.size());
    size_t i = 0;
    Digit acc = 0;
    for (; i < first; ++i) acc = acc * radix + v[i];
    if (acc) r.digits.push_back(acc);
    while (i < v.size()) {
        Digit g = 0;
        for (uint32_t j = 0; j < bb.power; ++j, ++i) g = g * radix + v[i];
        mul_by_digit(r, bb.base);
        add_in_place(r, BigUint(g));
    }
    r.normalize();
    return r;
}

}  // namespace

std::expected<BigUint, ParseBigIntError> from_str_radix(std::string_view text, uint32_t radix) {
    if (radix < 2 || radix > 36) platform::fatal_stop("The radix must be within 2...36");
    if (text.empty()) return std::unexpected(ParseBigIntError::Empty);
    if (text[0] == '+') {
        if (text.size() == 1) return std::unexpected(ParseBigIntError::Empty);
        if (text[1] == '_') return std::unexpected(ParseBigIntError::InvalidDigit);
        if (text[1] != '+') text.remove_prefix(1);
    }
    if (text[0] == '_') return std::unexpected(ParseBigIntError::InvalidDigit);
    std::vector<uint8_t> values;
    values.reserve(text.size());
    for (char ch : text) {
        if (ch == '_') continue;
        int v = digit_value(ch);
        if (v < 0 || uint32_t(v) >= radix) return std::unexpected(ParseBigIntError::InvalidDigit);
        values.push_back(uint8_t(v));
    }
    // Leading zeros carry no value.
    size_t lead = 0;
    while (lead < values.size() && values[lead] == 0) ++lead;
    std::span<const uint8_t> v(values.data() + lead, values.size() - lead);
    if (v.empty()) return BigUint{};
    if (std::has_single_bit(radix)) {
        unsigned k = unsigned(std::countr_zero(radix));
        BigUint r;
        r.digits.assign(size_t((uint64_t(k) * v.size() + 31) / 32), 0);
        uint64_t bit = 0;
        for (size_t i = v.size(); i-- > 0; bit += k) {
            uint64_t val = v[i];
            size_t di = size_t(bit / 32);
            unsigned off = unsigned(bit % 32);
            r.digits[di] |= Digit(val << off);
            if (off + k > 32) r.digits[di + 1] |= Digit(val >> (32 - off));
        }
        r.normalize();
        return r;
    }
    return from_values(v, radix, big_base(radix));
}

// --- signed values -------------------------------------------------------

BigInteger::BigInteger(Sign s, BigUint m) : magnitude(std::move(m)), sign(s) {
    magnitude.normalize();
    if (magnitude.is_zero()) sign = Sign::Zero;
    else if (sign == Sign::Zero) sign = Sign::Positive;
}

BigInteger BigInteger::from_u64(uint64_t v) { return BigInteger(Sign::Positive, BigUint(v)); }

BigInteger BigInteger::from_i64(int64_t v) {
    uint64_t m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    return BigInteger(v < 0 ? Sign::Negative : Sign::Positive, BigUint(m));
}

BigInteger BigInteger::from_u128(uint64_t high, uint64_t low) {
    BigUint m;
    m.digits = {Digit(low), Digit(low >> 32), Digit(high), Digit(high >> 32)};
    return BigInteger(Sign::Positive, std::move(m));
}

BigInteger BigInteger::from_i128(int64_t high, uint64_t low) {
    if (high >= 0) return from_u128(uint64_t(high), low);
    if (high == INT64_MIN && low == 0) platform::fatal_stop("attempt to negate with overflow");
    // Two's-complement negation of the 128-bit pattern.
    uint64_t nlo = ~low + 1;
    uint64_t nhi = ~uint64_t(high) + (nlo == 0 ? 1 : 0);
    return neg(from_u128(nhi, nlo));
}

std::optional<BigInteger> BigInteger::from_f64(double d) {
    if (!std::isfinite(d)) return std::nullopt;
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    int exp = int((bits >> 52) & 0x7FF);
    uint64_t mant = bits & ((uint64_t(1) << 52) - 1);
    bool negative = bits >> 63;
    if (exp == 0) return BigInteger{};  // zero or subnormal: truncates to 0
    mant |= uint64_t(1) << 52;
    int shift = exp - 1075;
    BigUint m = shift >= 0 ? shl(BigUint(mant), uint64_t(shift))
                           : (shift <= -64 ? BigUint() : BigUint(mant >> -shift));
    return BigInteger(negative ? Sign::Negative : Sign::Positive, std::move(m));
}

std::optional<int64_t> BigInteger::to_i64() const {
    auto m = magnitude.to_u64();
    if (!m) return std::nullopt;
    if (sign == Sign::Negative) {
        if (*m > (uint64_t(1) << 63)) return std::nullopt;
        return int64_t(uint64_t(0) - *m);
    }
    if (*m > uint64_t(INT64_MAX)) return std::nullopt;
    return int64_t(*m);
}

std::string BigInteger::to_string(uint32_t radix) const {
    std::string digits = to_radix_digits(magnitude, radix);
    for (char c : digits) {
        if (uint8_t(c) >= 0x80) platform::fatal_stop("radix digits are ASCII");
    }
    if (sign == Sign::Negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::strong_ordering cmp(const BigInteger& a, const BigInteger& b) {
    if (a.sign != b.sign) return uint8_t(a.sign) <=> uint8_t(b.sign);
    auto m = cmp(a.magnitude, b.magnitude);
    return a.sign == Sign::Negative ? 0 <=> m : m;
}

BigInteger neg(BigInteger x) {
    x.sign = negate(x.sign);
    return x;
}

BigInteger add(const BigInteger& a, const BigInteger& b) {
    if (b.is_zero()) return a;
    if (a.is_zero()) return b;
    if (a.sign == b.sign) return BigInteger(a.sign, add(a.magnitude, b.magnitude));
    auto c = cmp(a.magnitude, b.magnitude);
    if (c == 0) return {};
    if (c > 0) return BigInteger(a.sign, sub(a.magnitude, b.magnitude));
    return BigInteger(b.sign, sub(b.magnitude, a.magnitude));
}

BigInteger sub(const BigInteger& a, const BigInteger& b) { return add(a, neg(b)); }

BigInteger mul(const BigInteger& a, const BigInteger& b) {
    if (a.is_zero() || b.is_zero()) return {};
    return BigInteger(a.sign == b.sign ? Sign::Positive : Sign::Negative, mul(a.magnitude, b.magnitude));
}

BigInteger div(const BigInteger& a, const BigInteger& b) {
    DivRem qr = div_rem(a.magnitude, b.magnitude);
    return BigInteger(a.sign == b.sign ? Sign::Positive : Sign::Negative, std::move(qr.quotient));
}

BigInteger rem(const BigInteger& a, const BigInteger& b) {
    if (b.is_zero()) platform::fatal_stop("attempt to divide by zero");
    if (a.is_zero()) return {};
    if (b.magnitude.len() == 1) {
        BigUint q = a.magnitude;
        Digit r = div_rem_by_digit(q, b.magnitude.digits[0]);
        return BigInteger(a.sign, BigUint(r));
    }
    return BigInteger(a.sign, div_rem(a.magnitude, b.magnitude).remainder);
}

BigInteger rem_of_i64(int64_t a, const BigInteger& b) { return rem(BigInteger::from_i64(a), b); }

BigInteger pow(const BigInteger& base, uint32_t e) {
    if (e == 0) return BigInteger(Sign::Positive, BigUint(1));
    Sign s = base.sign;
    if (s == Sign::Negative && (e & 1) == 0) s = Sign::Positive;
    return BigInteger(s, pow(base.magnitude, e));
}

BigInteger shr1(const BigInteger& x) { return shr(x, 1); }

BigInteger shl(const BigInteger& x, uint64_t n) { return BigInteger(x.sign, shl(x.magnitude, n)); }

BigInteger shr(const BigInteger& x, uint64_t n) {
    BigUint m = shr(x.magnitude, n);
    if (x.sign == Sign::Negative) {
        // Round toward minus infinity: any 1-bit shifted out adds one.
        uint64_t whole = n / 32;
        bool lost = false;
        for (size_t i = 0; i < x.magnitude.len() && i < whole && !lost; ++i) lost = x.magnitude.digits[i] != 0;
        if (!lost && whole < x.magnitude.len() && n % 32 != 0)
            lost = (x.magnitude.digits[size_t(whole)] & ((Digit(1) << (n % 32)) - 1)) != 0;
        if (!lost && whole >= x.magnitude.len()) lost = true;  // all bits shifted out of a non-zero value
        if (lost) increment(m);
    }
    return BigInteger(x.sign, std::move(m));
}

namespace {

// The two's-complement digits of x over `len` digits (len > magnitude).
std::vector<Digit> twos(const BigInteger& x, size_t len) {
    std::vector<Digit> d(len, 0);
    std::copy(x.magnitude.digits.begin(), x.magnitude.digits.end(), d.begin());
    if (x.is_negative()) {
        DoubleDigit carry = 1;
        for (Digit& v : d) {
            DoubleDigit t = DoubleDigit(Digit(~v)) + carry;
            v = Digit(t);
            carry = t >> 32;
        }
    }
    return d;
}

BigInteger from_twos(std::vector<Digit> d) {
    bool negative = !d.empty() && (d.back() >> 31);
    if (negative) {
        DoubleDigit carry = 1;
        for (Digit& v : d) {
            DoubleDigit t = DoubleDigit(Digit(~v)) + carry;
            v = Digit(t);
            carry = t >> 32;
        }
    }
    BigUint m;
    m.digits = std::move(d);
    m.normalize();
    return BigInteger(negative ? Sign::Negative : Sign::Positive, std::move(m));
}

template <class Op>
BigInteger bitop(const BigInteger& x, const BigInteger& y, Op op) {
    size_t len = std::max(x.magnitude.len(), y.magnitude.len()) + 1;
    std::vector<Digit> a = twos(x, len), b = twos(y, len);
    for (size_t i = 0; i < len; ++i) a[i] = op(a[i], b[i]);
    return from_twos(std::move(a));
}

}  // namespace

BigInteger bitand_(const BigInteger& x, const BigInteger& y) {
    return bitop(x, y, [](Digit a, Digit b) { return a & b; });
}
BigInteger bitor_(const BigInteger& x, const BigInteger& y) {
    return bitop(x, y, [](Digit a, Digit b) { return a | b; });
}
BigInteger bitxor_(const BigInteger& x, const BigInteger& y) {
    return bitop(x, y, [](Digit a, Digit b) { return a ^ b; });
}

int64_t pow2_i64(uint32_t n) { return int64_t(uint64_t(1) << n); }

}  // namespace big_integer
