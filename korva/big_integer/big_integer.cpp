/*
 * Implements integers of unbounded size as vectors of 32-bit digits, least significant first, with
 * a separate sign for signed values. DigitVector holds up to one digit inline and longer values in
 * metered heap blocks; BigUint arithmetic works on it, and BigInteger adds sign rules on top.
 * Products move from schoolbook to Karatsuba to Toom-3 as operands grow, and division from single
 * digits to Knuth's method to recursive blocks; radix conversion builds on both. Magnitudes are
 * kept without leading zero digits and zero has no digits, which comparisons and length checks
 * rely on. Broken preconditions such as a zero divisor end in platform::fatal_stop, while bad text
 * or non-finite doubles are reported to the caller.
 */
#include "korva/big_integer/big_integer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "korva/korva_meter/meter.h"
#include "platform/system/fatal.h"

namespace big_integer {

// --- digit storage -----------------------------------------------------

namespace {

// The largest block whose byte size, with the allocator's header, fits the
// allocator's 32-bit sizes.
constexpr size_t kMaxBlockDigits = (UINT32_MAX - 64) / sizeof(Digit);

uint32_t block_bytes(size_t digits) {
    // Checked before the narrowing cast below, which would otherwise turn an oversized request
    // into a small block.
    if (digits > kMaxBlockDigits) korva_meter::allocation_failed(digits * sizeof(Digit));
    return uint32_t(digits * sizeof(Digit));
}

Digit* allocate_digits(size_t digits) {
    uint32_t bytes = block_bytes(digits);
    void* p = korva_meter::MeteredAllocator::alloc(bytes, alignof(Digit));
    if (p == nullptr) korva_meter::allocation_failed(bytes);
    return static_cast<Digit*>(p);
}

}  // namespace

DigitVector::DigitVector(const DigitVector& other) : DigitVector() {
    // Starting from the empty inline state, append allocates a block of exactly the other's
    // length, or stays inline for zero or one digit. Spare capacity of the source isn't copied.
    append(other.span());
}

// cap_ also tells which of inl_ and heap_ is in use, so it is taken over together with the
// matching one. The source is then reset to empty inline, or both objects would release the same
// block.
DigitVector::DigitVector(DigitVector&& other) noexcept : cap_(other.cap_) {
    if (other.is_inline())
        inl_ = other.inl_;
    else
        heap_ = other.heap_;
    other.inline_reset();
}

DigitVector& DigitVector::operator=(const DigitVector& other) {
    if (this != &other) {
        // The copy is complete before the move assignment releases the old block.
        DigitVector copy(other);
        *this = std::move(copy);
    }
    return *this;
}

DigitVector& DigitVector::operator=(DigitVector&& other) noexcept {
    if (this != &other) {
        // The old block has to go before cap_ is overwritten, since cap_ gives both the inline
        // test and the size passed to dealloc.
        release_block();
        cap_ = other.cap_;
        if (other.is_inline())
            inl_ = other.inl_;
        else
            heap_ = other.heap_;
        other.inline_reset();
    }
    return *this;
}

// Frees the heap block, if there is one, but leaves the fields as they were. Callers must
// overwrite them at once, as release, shrink and the move assignment do, or the stale pointer
// would be freed again.
void DigitVector::release_block() {
    if (!is_inline())
        korva_meter::MeteredAllocator::dealloc(heap_.ptr, uint32_t(cap_ * sizeof(Digit)),
                                               alignof(Digit));
}

void DigitVector::release() {
    release_block();
    inline_reset();
}

void DigitVector::set_len(size_t n) {
    if (is_inline())
        inl_.len = uint32_t(n);
    else
        heap_.len = uint32_t(n);
}

// Moves the digits to a block of exactly `capacity` digits, growing or shrinking. An inline vector
// becomes a heap one here whatever the capacity, so callers handle the cases that can stay inline
// first.
void DigitVector::set_capacity(size_t capacity) {
    size_t len = size();
    if (capacity < len) platform::fatal_stop("DigitVector: capacity below the length");
    if (is_inline()) {
        Digit* block = allocate_digits(capacity);
        // Read out before heap_ is assigned below, while the inline fields are still the ones in
        // use.
        if (len == 1) block[0] = inl_.digit;
        heap_ = {block, uint32_t(len)};
        cap_ = uint32_t(capacity);
        return;
    }
    uint32_t bytes = block_bytes(capacity);
    // realloc needs the old size as well, so cap_ is updated only after the call.
    void* p =
        korva_meter::MeteredAllocator::realloc(heap_.ptr, uint32_t(cap_ * sizeof(Digit)), bytes);
    if (p == nullptr) korva_meter::allocation_failed(bytes);
    heap_.ptr = static_cast<Digit*>(p);
    cap_ = uint32_t(capacity);
}

// The first digit stays inline, the second moves both into a block of 2, and from then on a full
// block doubles: 4, 8, 16 and so on. Appending many digits one by one therefore costs constant
// time per digit on average.
void DigitVector::push_back(Digit d) {
    if (is_inline()) {
        if (inl_.len == 0) {
            inl_ = {1, d};
            return;
        }
        set_capacity(2);
    } else if (heap_.len == cap_) {
        set_capacity(std::max<size_t>(2 * size_t(cap_), 4));
    }
    heap_.ptr[heap_.len++] = d;
}

void DigitVector::reserve_more(size_t n) {
    size_t len = size();
    // Written as a subtraction so that len + n can't wrap around before it is checked.
    if (n > kMaxBlockDigits - len) korva_meter::allocation_failed((len + n) * sizeof(Digit));
    if (len + n <= capacity()) return;
    // At least doubles, so repeated small requests don't reallocate each time. With capacity 8,
    // length 6 and n = 5, the new capacity is max(16, 11, 4) = 16.
    set_capacity(std::max({2 * capacity(), len + n, size_t(4)}));
}

// `s` must not point into this vector's own digits when the block has to grow, because the
// reallocation may move them before the copy is made.
void DigitVector::append(std::span<const Digit> s) {
    size_t n = s.size();
    if (n == 0) return;
    size_t len = size();
    if (is_inline()) {
        if (len == 0 && n == 1) {
            inl_ = {1, s[0]};
            return;
        }
        // From inline storage the block gets exactly the needed size, without the doubling of
        // reserve_more. Copies and freshly sized results thus carry no slack.
        set_capacity(len + n);
    } else if (len + n > cap_) {
        reserve_more(n);
    }
    std::memcpy(heap_.ptr + len, s.data(), n * sizeof(Digit));
    heap_.len = uint32_t(len + n);
}

// Cutting the length keeps the block; growing fills the new digits with zeros. Multiplication
// depends on the zeros, since it adds into buffers made this way.
void DigitVector::resize(size_t n) {
    size_t len = size();
    if (n <= len) {
        set_len(n);
        return;
    }
    if (is_inline()) {
        if (n == 1) {
            inl_ = {1, 0};
            return;
        }
        set_capacity(n);
    } else if (n > cap_) {
        reserve_more(n - len);
    }
    std::memset(heap_.ptr + len, 0, (n - len) * sizeof(Digit));
    heap_.len = uint32_t(n);
}

void DigitVector::assign(size_t n, Digit v) {
    // Emptied first so that growing doesn't carry over digits that are about to be overwritten.
    clear();
    resize(n);
    std::fill(begin(), end(), v);
}

void DigitVector::erase_front(size_t n) {
    size_t len = size();
    if (n > len) platform::fatal_stop("DigitVector: erasing past the end");
    if (n == 0) return;
    // memmove, since the source and target ranges overlap whenever more than n digits remain. The
    // block keeps its size.
    std::memmove(data(), data() + n, (len - n) * sizeof(Digit));
    set_len(len - n);
}

// Gives memory back once fewer than half the digits are in use, keeping one spare digit for a
// carry. With capacity 16, length 8 changes nothing and length 7 moves to a block of 8. Zero or
// one digit returns to inline storage.
void DigitVector::shrink() {
    if (is_inline()) return;
    size_t len = heap_.len;
    if (len >= cap_ / 2) return;
    if (len <= 1) {
        // The digit is saved before the block that holds it is released.
        Digit d = len == 1 ? heap_.ptr[0] : 0;
        release_block();
        inl_ = {uint32_t(len), d};
        cap_ = kInlineMark;
        return;
    }
    set_capacity(len + 1);
}

bool operator==(const DigitVector& a, const DigitVector& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

namespace {

constexpr const char* kSubtractTooLarge = "Cannot subtract b from a because b is larger than a.";
constexpr const char* kCarryOverflow = "carry overflow during multiplication!";

// Length without leading zero digits, which sit at the end of the span. It lets raw slices be
// handled like normalized magnitudes.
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
        // `b` may be longer than `acc` as long as the excess digits are zero and no carry is left,
        // so product buffers with padding can be added as they are.
        if (i >= acc.size()) {
            if (b[i] != 0 || carry != 0) platform::fatal_stop(kCarryOverflow);
            continue;
        }
        DoubleDigit s = DoubleDigit(acc[i]) + b[i] + carry;
        acc[i] = Digit(s);
        carry = s >> 32;
    }
    for (; carry != 0; ++i) {
        if (i >= acc.size()) platform::fatal_stop(kCarryOverflow);
        // The carry is 0 or 1 from here on, and the loop stops at the first digit that doesn't
        // wrap to zero.
        DoubleDigit s = DoubleDigit(acc[i]) + carry;
        acc[i] = Digit(s);
        carry = s >> 32;
    }
}

// acc[0..] -= b; a borrow off the end, or a non-zero digit of b beyond acc,
// is a broken invariant.
void sub_from(std::span<Digit> acc, std::span<const Digit> b) {
    uint64_t borrow = 0;
    size_t i = 0;
    for (; i < b.size(); ++i) {
        if (i >= acc.size()) {
            if (b[i] != 0 || borrow != 0) platform::fatal_stop(kSubtractTooLarge);
            continue;
        }
        // When the digit is too small, the 64-bit result wraps and bit 32 is set. For 0 - 1 the
        // low half is 0xFFFFFFFF, the digit to store, and the borrow becomes 1.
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

// Returns |a - b| with the sign of a - b. Karatsuba needs this because its half differences can go
// either way, while sub stops on a negative result.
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

// Adds x * y into acc row by row: each digit of x multiplies all of y, shifted by its position.
// The quadratic cost is acceptable because the shorter operand has at most 32 digits.
void schoolbook(std::span<Digit> acc, std::span<const Digit> x, std::span<const Digit> y) {
    for (size_t i = 0; i < x.size(); ++i) {
        Digit xi = x[i];
        if (xi == 0) continue;
        DoubleDigit carry = 0;
        for (size_t j = 0; j < y.size(); ++j) {
            if (i + j >= acc.size()) {
                if (y[j] != 0 || carry != 0) platform::fatal_stop(kCarryOverflow);
                continue;
            }
            // This can't overflow: with M = 2^32 - 1, the largest sum is M + M*M + M = 2^64 - 1.
            DoubleDigit t = DoubleDigit(acc[i + j]) + DoubleDigit(y[j]) * xi + carry;
            acc[i + j] = Digit(t);
            carry = t >> 32;
        }
        if (carry != 0) {
            if (i + y.size() >= acc.size()) platform::fatal_stop(kCarryOverflow);
            Digit c1 = Digit(carry);
            // The digit above the row may already hold a value from acc, so the carry is added and
            // allowed to ripple upward instead of being stored.
            add_into(acc.subspan(i + y.size()), std::span<const Digit>(&c1, 1));
        }
    }
}

void mul_accumulate(std::span<Digit> acc, std::span<const Digit> b, std::span<const Digit> c) {
    // Skip low zero digits of either operand.
    size_t zb = 0;
    while (zb < b.size() && b[zb] == 0) ++zb;
    // An all-zero operand leaves acc as it was. Otherwise acc moves up along with the operand,
    // since dropping zb low digits divides the product by 2^(32*zb).
    if (zb == b.size()) return;
    b = b.subspan(zb);
    acc = acc.subspan(zb);
    size_t zc = 0;
    while (zc < c.size() && c[zc] == 0) ++zc;
    if (zc == c.size()) return;
    c = c.subspan(zc);
    acc = acc.subspan(zc);

    // x is the shorter operand from here on, and the size limits below are judged by it.
    std::span<const Digit> x = b.size() < c.size() ? b : c;
    std::span<const Digit> y = b.size() < c.size() ? c : b;
    if (x.size() <= 32) {
        schoolbook(acc, x, y);
        return;
    }
    // Karatsuba and Toom-3 need operands of similar length. For 40 by 100 digits, y is cut into
    // two parts of 50, and both 40-by-50 products then qualify for Karatsuba.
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
    // Karatsuba, with one scratch magnitude for the three partial products.
    size_t h = x.size() / 2;
    auto x0 = x.first(h), x1 = x.subspan(h);
    auto y0 = y.first(h), y1 = y.subspan(h);
    // Sized for the high halves, which are at least as long as the low ones, so the same buffer
    // fits all three products.
    size_t plen = x1.size() + y1.size() + 1;
    BigUint p;
    p.digits.resize(plen);
    mul_accumulate(p.digits.span(), x1, y1);
    p.normalize();
    // x1*y1 counts twice, once at 2h for its own place and once at h for the middle term. x0*y0 is
    // likewise added at 0 and at h.
    add_into(acc.subspan(h), p.digits);
    add_into(acc.subspan(2 * h), p.digits);
    // Cleared before resizing so that every digit is zero again; resize alone would keep the old
    // product's digits, and the next product would be added to them.
    p.digits.clear();
    p.digits.resize(plen);
    mul_accumulate(p.digits.span(), x0, y0);
    p.normalize();
    add_into(acc, p.digits);
    add_into(acc.subspan(h), p.digits);
    SignedDiff d0 = signed_difference(x1, x0);
    SignedDiff d1 = signed_difference(y1, y0);
    // With equal halves in either operand the last product is zero and the middle term is already
    // complete.
    if (d0.sign == Sign::Zero || d1.sign == Sign::Zero) return;
    // Equal signs make the product positive, and it has to be subtracted. This comes after both
    // additions at h, so acc doesn't drop below zero on the way. With opposite signs the product
    // is negative, and subtracting it means adding its magnitude.
    if (d0.sign == d1.sign) {
        p.digits.clear();
        p.digits.resize(plen);
        mul_accumulate(p.digits.span(), d0.value.digits, d1.value.digits);
        p.normalize();
        sub_from(acc.subspan(h), p.digits);
    } else {
        mul_accumulate(acc.subspan(h), d0.value.digits, d1.value.digits);
    }
}

BigInteger piece_of(std::span<const Digit> s, size_t offset, size_t count) {
    // A piece past the end is zero. For y of 600 and x of 301 digits, pieces have 201 digits, x0
    // and x1 use up x, and x2 is empty.
    if (offset >= s.size()) return BigInteger{};
    return BigInteger::from_slice(s.subspan(offset, std::min(count, s.size() - offset)));
}

BigInteger twice(BigInteger v) {
    mul_by_digit(v.magnitude, 2);
    return v;
}

// Toom-3 over the evaluation points 0, 1, -1, -2 and infinity; x is the
// shorter operand (more than 256 digits), y the longer.
void toom3(std::span<Digit> acc, std::span<const Digit> x, std::span<const Digit> y) {
    // Rounded up past a third, so three pieces of i digits always cover y, and therefore the
    // shorter x as well.
    size_t i = y.size() / 3 + 1;
    size_t lx0 = std::min(x.size(), i);
    size_t lx1 = std::min(x.size() - lx0, i);
    BigInteger x0 = piece_of(x, 0, lx0), x1 = piece_of(x, lx0, lx1),
               x2 = piece_of(x, lx0 + lx1, x.size());
    size_t ly1 = std::min(y.size() - i, i);
    BigInteger y0 = piece_of(y, 0, i), y1 = piece_of(y, i, ly1),
               y2 = piece_of(y, i + ly1, y.size());
    BigInteger p = add(x0, x2), q = add(y0, y2);
    // p2 and q2 are the operands' values at -1. They are computed before p and q are moved into
    // the sums for the value at 1.
    BigInteger p2 = sub(p, x1), q2 = sub(q, y1);
    BigInteger r0 = mul(x0, y0);
    BigInteger r4 = mul(x2, y2);
    BigInteger r1 = mul(add(std::move(p), x1), add(std::move(q), y1));
    BigInteger r2 = mul(p2, q2);
    // Doubling p2 + x2 and taking off x0 gives x0 - 2*x1 + 4*x2, the value at -2. p2 and q2 are
    // given away here, so r2 has to be computed first.
    BigInteger r3 =
        mul(sub(twice(add(std::move(p2), x2)), x0), sub(twice(add(std::move(q2), y2)), y0));
    // Solves for the middle coefficients of the product. The divisions leave no remainder: the
    // values at -2 and 1 differ by a multiple of 3, and those at 1 and -1 by a multiple of 2.
    BigInteger comp3 = div_by_digit(sub(std::move(r3), r1), 3);
    BigInteger comp1 = shr1(sub(std::move(r1), r2));
    BigInteger comp2 = sub(std::move(r2), r0);
    // Once comp3 is final, comp2 and comp1 are derived from it or from the earlier comp1, so the
    // order of these three lines matters: comp1 must still hold the sum of the first and third
    // coefficients when comp2 reads it.
    comp3 = add(shr1(sub(comp2, std::move(comp3))), shl(r4, 1));
    comp2 = add(std::move(comp2), sub(comp1, r4));
    comp1 = sub(std::move(comp1), comp3);
    const BigInteger* parts[5] = {&r0, &comp1, &comp2, &comp3, &r4};
    for (size_t j = 5; j-- > 0;) {
        const BigInteger& v = *parts[j];
        if (v.is_zero()) continue;
        size_t offset = i * j;
        // The first test catches a product i * j that wrapped around. An offset equal to
        // acc.size() passes with an empty span, in which any non-zero value then stops in add_into
        // or sub_from.
        if (offset / i != j || offset > acc.size())
            platform::fatal_stop("attempt to multiply with overflow");
        if (v.sign == Sign::Positive)
            add_into(acc.subspan(offset), v.magnitude.digits);
        else
            sub_from(acc.subspan(offset), v.magnitude.digits);
    }
}

}  // namespace

// --- BigUint basics ----------------------------------------------------

BigUint::BigUint(uint64_t v) {
    // Stores as many digits as the value needs, and none for 0, which keeps the result normalized
    // from the start.
    if (v >> 32) {
        Digit two[2] = {Digit(v), Digit(v >> 32)};
        digits.append(two);
    } else if (v != 0) {
        digits.push_back(Digit(v));
    }
}

BigUint BigUint::from_slice(std::span<const Digit> d) {
    BigUint r;
    r.digits.append(d.first(trimmed_len(d)));
    return r;
}

// Restores the rule that the top digit is non-zero, then returns excess memory. Code that works on
// raw digits calls it before handing out a value whose top digits may have become zero.
void BigUint::normalize() {
    while (!digits.empty() && digits.back() == 0) digits.pop_back();
    digits.shrink();
}

uint64_t BigUint::bit_length() const {
    if (digits.empty()) return 0;
    // The top digit is non-zero, so its leading zeros are the unused bits. Digits {0, 1} give 64 -
    // 31 = 33 bits, which is 2^32.
    return 32 * uint64_t(digits.size()) - uint64_t(std::countl_zero(digits.back()));
}

std::optional<uint64_t> BigUint::to_u64() const {
    // Relies on normalized input: a value with padding zeros above two digits would be refused
    // although it fits.
    if (digits.size() > 2) return std::nullopt;
    uint64_t v = 0;
    if (digits.size() > 0) v = digits[0];
    if (digits.size() > 1) v |= uint64_t(digits[1]) << 32;
    return v;
}

std::strong_ordering cmp(std::span<const Digit> a, std::span<const Digit> b) {
    // Leading zeros are ignored, so raw slices compare by value. The longer trimmed operand is
    // larger; at equal length the highest differing digit decides.
    size_t la = trimmed_len(a), lb = trimmed_len(b);
    if (la != lb) return la <=> lb;
    for (size_t i = la; i-- > 0;) {
        if (a[i] != b[i]) return a[i] <=> b[i];
    }
    return std::strong_ordering::equal;
}

std::strong_ordering cmp(const BigUint& a, const BigUint& b) {
    return cmp(a.digits.span(), b.digits.span());
}

void add_in_place(BigUint& a, const BigUint& b) {
    size_t la = a.len();
    // The digits of b above a's length are copied first. The loop then adds the common part, and
    // the second loop carries on through the copied ones.
    if (b.len() > la) a.digits.append(b.digits.span().subspan(la));
    DoubleDigit carry = 0;
    size_t n = std::min(la, b.len());
    Digit* d = a.digits.data();
    for (size_t i = 0; i < n; ++i) {
        DoubleDigit s = DoubleDigit(d[i]) + b.digits[i] + carry;
        d[i] = Digit(s);
        carry = s >> 32;
    }
    for (size_t i = n; carry != 0 && i < a.len(); ++i) {
        DoubleDigit s = DoubleDigit(d[i]) + carry;
        d[i] = Digit(s);
        carry = s >> 32;
    }
    // A carry out of the top digit is always 1, as in 0xFFFFFFFF + 1, which becomes digits {0, 1}.
    if (carry != 0) a.digits.push_back(1);
}

BigUint add(const BigUint& a, const BigUint& b) {
    const BigUint& longer = a.len() >= b.len() ? a : b;
    const BigUint& shorter = a.len() >= b.len() ? b : a;
    // Copying the longer operand means add_in_place has no missing digits to append.
    BigUint r = longer;
    add_in_place(r, shorter);
    return r;
}

BigUint add(BigUint&& a, BigUint&& b) {
    // Addition is symmetric, so the result is built in the operand with more room, which makes a
    // reallocation less likely.
    if (b.digits.capacity() > a.digits.capacity()) {
        add_in_place(b, a);
        return std::move(b);
    }
    add_in_place(a, b);
    return std::move(a);
}

void increment(BigUint& a) {
    Digit* d = a.digits.data();
    for (size_t i = 0; i < a.len(); ++i) {
        // A digit that wraps to 0 passes the carry on. If all of them wrap, or the value is zero
        // and has no digits, a new top digit 1 is pushed.
        if (++d[i] != 0) return;
    }
    a.digits.push_back(1);
}

// Requires a >= b; a smaller a stops in sub_from. Cancelled top digits are trimmed afterwards.
void sub_in_place(BigUint& a, const BigUint& b) {
    sub_from(a.digits.span(), b.digits);
    a.normalize();
}

BigUint sub(const BigUint& a, const BigUint& b) {
    BigUint r = a;
    sub_in_place(r, b);
    return r;
}

BigUint sub(BigUint&& a, const BigUint& b) {
    sub_in_place(a, b);
    return std::move(a);
}

// Computes b = a - b in b's storage, for callers who own the smaller operand and not the larger
// one. Requires a >= b.
void sub_reversed(const BigUint& a, BigUint& b) {
    size_t la = a.len(), lb = b.len();
    size_t n = std::min(la, lb);
    Digit* d = b.digits.data();
    uint64_t borrow = 0;
    for (size_t i = 0; i < n; ++i) {
        uint64_t t = uint64_t(a.digits[i]) - d[i] - borrow;
        d[i] = Digit(t);
        borrow = (t >> 32) & 1;
    }
    if (la <= lb) {
        if (borrow != 0) platform::fatal_stop(kSubtractTooLarge);
        // b isn't shorter than a, so its digits beyond a's length must be zero for the result not
        // to be negative.
        for (size_t i = la; i < lb; ++i) {
            if (d[i] != 0) platform::fatal_stop(kSubtractTooLarge);
        }
    } else {
        // Above b's own length the result is a's digits minus the borrow. The append may move the
        // block, so the data pointer is fetched again.
        b.digits.append(a.digits.span().subspan(lb));
        d = b.digits.data();
        for (size_t i = lb; borrow != 0 && i < la; ++i) {
            uint64_t t = uint64_t(d[i]) - borrow;
            d[i] = Digit(t);
            borrow = (t >> 32) & 1;
        }
        if (borrow != 0) platform::fatal_stop(kSubtractTooLarge);
    }
    b.normalize();
}

void mul_by_digit(BigUint& x, Digit d) {
    if (d == 0) {
        x.digits.clear();
        return;
    }
    if (d == 1 || x.is_zero()) return;
    // A power of two is one set bit, so the product is a shift by that bit's position, such as 3
    // for d = 8.
    if (std::has_single_bit(d)) {
        x = shl(std::move(x), uint64_t(std::countr_zero(d)));
        return;
    }
    DoubleDigit carry = 0;
    for (Digit& digit : x.digits) {
        DoubleDigit t = DoubleDigit(digit) * d + carry;
        digit = Digit(t);
        carry = t >> 32;
    }
    if (carry) x.digits.push_back(Digit(carry));
}

BigUint mul_slices(std::span<const Digit> a, std::span<const Digit> b) {
    BigUint r;
    // One digit more than the longest possible product, filled with zeros because mul_accumulate
    // adds to what it finds. normalize then drops what wasn't used.
    r.digits.resize(a.size() + b.size() + 1);
    mul_accumulate(r.digits.span(), a, b);
    r.normalize();
    return r;
}

BigUint mul(const BigUint& a, const BigUint& b) {
    if (a.is_zero() || b.is_zero()) return {};
    // A one-digit factor needs a single pass over the other operand and no product buffer.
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
    return mul_slices(a.digits, b.digits);
}

BigUint mul(BigUint&& a, BigUint&& b) {
    if (a.is_zero() || b.is_zero()) return {};
    if (a.len() == 1) {
        mul_by_digit(b, a.digits[0]);
        return std::move(b);
    }
    if (b.len() == 1) {
        mul_by_digit(a, b.digits[0]);
        return std::move(a);
    }
    return mul_slices(a.digits, b.digits);
}

// Repeated squaring. For e = 10 the first loop squares once and leaves e = 5 with x^2 in acc. The
// second loop reaches x^4, which is skipped, then x^8, which is multiplied in: x^2 * x^8 = x^10.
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
        // Tests the bit that the shift below brings to the lowest place; x has already been
        // squared for it.
        if (e & 2) acc = mul(acc, x);
        e >>= 1;
    }
    return acc;
}

// --- division ------------------------------------------------------------

namespace {

// Divides the digits d[0..n) by b from the most significant down, with a
// running remainder; the quotient digits are written back when `kStore`.
// Divisors below 2^16 divide each digit as two 16-bit halves in 32-bit
// arithmetic; larger ones use the 64-by-32-bit division.
template <bool kStore, class DigitPtr>
Digit divide_by_digit(DigitPtr d, size_t n, Digit b) {
    if (b == 0) platform::fatal_stop("attempt to divide by zero");
    uint32_t r = 0;
    if (b < 0x10000) {
        for (size_t i = n; i-- > 0;) {
            uint32_t x = d[i];
            // The remainder stays below b and so below 2^16, which leaves room for the next 16
            // bits. For the digit 65541 and b = 10, hi = 1 gives 0 with remainder 1, and lo =
            // 65541 gives 6554 with remainder 1.
            uint32_t hi = (r << 16) | (x >> 16);
            uint32_t qh = hi / b;
            r = hi % b;
            uint32_t lo = (r << 16) | (x & 0xFFFF);
            uint32_t ql = lo / b;
            r = lo % b;
            if constexpr (kStore) d[i] = (qh << 16) | ql;
        }
    } else {
        for (size_t i = n; i-- > 0;) {
            // r < b keeps the quotient of this step within one digit.
            DoubleDigit t = (DoubleDigit(r) << 32) | d[i];
            if constexpr (kStore) d[i] = Digit(t / b);
            r = Digit(t % b);
        }
    }
    return r;
}

}  // namespace

// Leaves the quotient in u and returns the remainder. Calling it repeatedly peels off groups of
// digits in another base, as write_radix does.
Digit div_rem_by_digit(BigUint& u, Digit b) {
    Digit r = divide_by_digit<true>(u.digits.data(), u.len(), b);
    u.normalize();
    return r;
}

Digit rem_by_digit(const BigUint& u, Digit b) {
    return divide_by_digit<false>(u.digits.data(), u.len(), b);
}

namespace {

// Knuth's algorithm D; a is the working remainder, b has its top bit set and
// at least two digits, len(a) >= len(b).
DivRem div_rem_knuth(BigUint&& a, const BigUint& b) {
    size_t n = b.len();
    size_t m = a.len() - n;
    BigUint q;
    // One more quotient digit than the difference in length, since the leading digits of a may
    // already be worth one times b.
    q.digits.resize(m + 1);
    const Digit b0 = b.digits[n - 1];
    const Digit b1 = b.digits[n - 2];
    a.digits.push_back(0);  // a0, the digit above the current top
    // Taken after the push above, which may have moved the block.
    Digit* ad = a.digits.data();
    const Digit* bd = b.digits.data();
    for (size_t j = m + 1; j-- > 0;) {
        DoubleDigit a0 = ad[j + n];
        DoubleDigit a1 = ad[j + n - 1];
        DoubleDigit a2 = ad[j + n - 2];
        DoubleDigit qhat, rhat;
        // Estimates the quotient digit from the top two digits of the remainder and the top digit
        // of b. If a0 equals b0 the true ratio may not fit a digit, so the estimate is capped at
        // 2^32 - 1, for which the rest is b0 + a1.
        if (a0 < b0) {
            DoubleDigit top = (a0 << 32) | a1;
            qhat = top / b0;
            rhat = top % b0;
        } else {
            qhat = 0xFFFFFFFFull;
            rhat = a0 + a1;
        }
        // The second divisor digit corrects the estimate until it is at most one too large. Once
        // rhat reaches 2^32 no further correction can apply, and shifting it left would overflow.
        while (rhat < (DoubleDigit(1) << 32) && qhat * b1 > ((rhat << 32) | a2)) {
            --qhat;
            rhat += b0;
        }
        // a[j..j+n] -= qhat * b
        uint64_t borrow = 0;
        DoubleDigit carry = 0;
        for (size_t i = 0; i < n; ++i) {
            DoubleDigit p = qhat * bd[i] + carry;
            carry = p >> 32;
            uint64_t d = uint64_t(ad[j + i]) - Digit(p) - borrow;
            ad[j + i] = Digit(d);
            borrow = (d >> 32) & 1;
        }
        uint64_t d = uint64_t(ad[j + n]) - carry - borrow;
        ad[j + n] = Digit(d);
        // A borrow out of the top means that the estimate was still one too large and the digits
        // now hold a negative value in wrapped form.
        if ((d >> 32) & 1) {
            // Overshot by one: add b back.
            --qhat;
            DoubleDigit c = 0;
            for (size_t i = 0; i < n; ++i) {
                DoubleDigit s = DoubleDigit(ad[j + i]) + bd[i] + c;
                ad[j + i] = Digit(s);
                c = s >> 32;
            }
            // The carry of the addition cancels that borrow, so the wrap at 32 bits is wanted.
            ad[j + n] = Digit(ad[j + n] + c);
        }
        q.digits[j] = Digit(qhat);
    }
    q.normalize();
    // What is left in a is the remainder, with zeros above it from the digits already divided.
    a.normalize();
    return {std::move(q), std::move(a)};
}

struct Split {
    BigUint hi;
    BigUint lo;
};

// (x without its lowest n digits, x's lowest n digits).
Split split_digits(const BigUint& x, size_t n) {
    // If x is no longer than n digits the high part is zero, which lets callers split short values
    // into blocks without checks of their own.
    if (x.len() <= n) return {{}, x};
    Split r;
    r.lo = BigUint::from_slice(x.digits.span().first(n));
    r.hi = BigUint::from_slice(x.digits.span().subspan(n));
    return r;
}

// lo + hi * B^n; lo has at most n digits.
BigUint join_digits(const BigUint& hi, BigUint lo, size_t n) {
    if (lo.len() > n) platform::fatal_stop("join_digits: the low part is longer than its block");
    if (hi.is_zero()) return lo;
    // Reserves for both parts at once, so that the padding and the append don't reallocate
    // separately.
    lo.digits.reserve_more(n - lo.len() + hi.len());
    lo.digits.resize(n);
    lo.digits.append(hi.digits);
    return lo;
}

DivRem div_2n_by_n(const BigUint& hi, const BigUint& lo, const BigUint& b, size_t n);

// A1*B^(2n) + A2*B^n + A3 divided by B1*B^n + B2.
DivRem div_3h_by_2h(const BigUint& a1, const BigUint& a2, const BigUint& a3, const BigUint& b1,
                    const BigUint& b2, size_t n) {
    BigUint q, r1, d;
    // Divides the upper two blocks by b1 alone. Leaving b2 out can only make the quotient too
    // large, and the loop further down corrects that.
    if (cmp(a1, b1) < 0) {
        DivRem qr = div_2n_by_n(a1, a2, b1, n);
        q = std::move(qr.quotient);
        r1 = std::move(qr.remainder);
        d = mul(q, b2);
    } else {
        if (uint64_t(n) * 32 > 0xFFFFFFFFull)
            platform::fatal_stop("attempt to multiply with overflow");
        // With a1 >= b1 the quotient of the upper blocks wouldn't fit n digits, so the largest
        // n-digit value, B^n - 1, is used. The matching remainder is (a1 - b1)*B^n + a2 + b1.
        q.digits.assign(n, 0xFFFFFFFFu);
        r1 = join_digits(sub(a1, b1), a2, n);
        add_in_place(r1, b1);
        // This is q * b2 with q = B^n - 1, worked out as b2*B^n - b2 to replace a multiplication
        // by a shift and a subtraction.
        d = b2.is_zero() ? BigUint() : sub(shl(b2, 32 * uint64_t(n)), b2);
    }
    BigUint r = join_digits(r1, a3, n);
    BigUint b = join_digits(b1, b2, n);
    // r - d would be negative while q is too large, so q goes down and the divisor is added back
    // before subtracting. Because b1 has its top bit set, two rounds are enough.
    for (int k = 0; k < 2 && cmp(r, d) < 0; ++k) {
        sub_in_place(q, BigUint(1));
        add_in_place(r, b);
    }
    sub_in_place(r, d);
    return {std::move(q), std::move(r)};
}

// hi*B^n + lo by b, where b has exactly 32n bits.
DivRem div_2n_by_n_core(const BigUint& hi, const BigUint& lo, const BigUint& b, size_t n) {
    // Long division with half blocks as digits: the first step divides the upper three halves, the
    // second brings down the last one. n is even here, since blocks are powers of two and those of
    // 64 digits or fewer are handled in div_2n_by_n.
    size_t h = n / 2;
    Split a12 = split_digits(hi, h), a34 = split_digits(lo, h), b12 = split_digits(b, h);
    DivRem first = div_3h_by_2h(a12.hi, a12.lo, a34.hi, b12.hi, b12.lo, h);
    Split r = split_digits(first.remainder, h);
    DivRem second = div_3h_by_2h(r.hi, r.lo, a34.lo, b12.hi, b12.lo, h);
    return {join_digits(first.quotient, std::move(second.quotient), h),
            std::move(second.remainder)};
}

// hi*B^n + lo by b, with hi < b < B^n.
DivRem div_2n_by_n(const BigUint& hi, const BigUint& lo, const BigUint& b, size_t n) {
    // Ends the recursion. b has at most 64 digits here, so div_rem goes on to Knuth's method or a
    // simpler case and doesn't come back to block division.
    if (n <= 64) return div_rem(join_digits(hi, lo, n), b);
    int64_t t = int64_t(32 * uint64_t(n)) - int64_t(b.bit_length());
    if (t < 0) platform::fatal_stop("div_2n_by_n: the divisor is wider than its block");
    if (t == 0) return div_2n_by_n_core(hi, lo, b, n);
    // Shifts both operands so that b fills its block to the top bit, as the core requires. The
    // quotient is unaffected, and the remainder is shifted back afterwards.
    BigUint bs = shl(b, uint64_t(t));
    Split u = split_digits(shl(join_digits(hi, lo, n), uint64_t(t)), n);
    DivRem qr = div_2n_by_n_core(u.hi, u.lo, bs, n);
    qr.remainder = shr(std::move(qr.remainder), uint64_t(t));
    return qr;
}

// Recursive block division for large operands.
DivRem div_rem_recursive(const BigUint& a, const BigUint& b) {
    // Picks a power of two n that is at least b's length, so blocks can be halved evenly. a then
    // has fewer than 2n digits. For 200 by 100 digits n is 128; for 200 by 150 it is 256.
    size_t n = std::bit_floor(a.len());
    if (n < b.len()) n *= 2;
    Split s = split_digits(a, n);
    if (cmp(s.hi, b) < 0) return div_2n_by_n(s.hi, s.lo, b, n);
    // The upper part isn't below b, which div_2n_by_n requires, so the block size doubles and all
    // of a becomes the low part. For 200 by 70 digits, the top 72 digits form hi, which exceeds b,
    // and the block becomes 256.
    return div_2n_by_n(BigUint(), a, b, 2 * n);
}

DivRem div_rem_normalized(BigUint&& a, const BigUint& b) {
    // Block division pays off only for large operands. The rest goes to Knuth's method, which
    // reuses a's storage for the remainder.
    if (!a.digits.is_inline() && !b.digits.is_inline() && a.len() > 128 && b.len() > 64)
        return div_rem_recursive(a, b);
    return div_rem_knuth(std::move(a), b);
}

}  // namespace

DivRem div_rem(BigUint&& u, const BigUint& d) {
    if (d.is_zero()) platform::fatal_stop("attempt to divide by zero");
    if (u.is_zero()) return {};
    // A one-digit divisor is settled before the shift, because Knuth's method reads the top two
    // digits of the divisor.
    if (d.len() == 1) {
        if (d.digits[0] == 1) return {std::move(u), {}};
        Digit r = div_rem_by_digit(u, d.digits[0]);
        return {std::move(u), BigUint(r)};
    }
    auto c = cmp(u, d);
    if (c < 0) return {{}, std::move(u)};
    if (c == 0) return {BigUint(1), {}};
    // Both operands are shifted left until the divisor's top bit is set, which the quotient
    // estimates depend on. The quotient stays the same and the remainder comes out 2^s times too
    // large, so it is shifted back.
    int s = std::countl_zero(d.digits.back());
    if (s == 0) return div_rem_normalized(std::move(u), d);
    DivRem r = div_rem_normalized(shl(std::move(u), uint64_t(s)), shl(d, uint64_t(s)));
    r.remainder = shr(std::move(r.remainder), uint64_t(s));
    return r;
}

DivRem div_rem(const BigUint& u, const BigUint& d) {
    return div_rem(BigUint(u), d);
}

// --- shifts --------------------------------------------------------------

namespace {

// r <<= s for the digits from `from` upward; a carry out of the top is
// pushed as a new digit.
void shift_bits_left(BigUint& r, size_t from, unsigned s) {
    if (s >= 32) platform::fatal_stop("shl: bit count of 32 or more");
    // Besides saving work, this keeps the loop from shifting by 32 - 0 = 32, which is undefined
    // for a 32-bit digit.
    if (s == 0) return;
    Digit carry = 0;
    Digit* p = r.digits.data();
    for (size_t i = from; i < r.len(); ++i) {
        Digit x = p[i];
        p[i] = (x << s) | carry;
        carry = x >> (32 - s);
    }
    if (carry) r.digits.push_back(carry);
}

// d zero digits followed by n's digits, in a block of exactly len(n) + d + 1
// digits (room for the carry of the bit shift).
BigUint digits_shifted(std::span<const Digit> n, size_t d) {
    BigUint r;
    r.digits.resize(n.size() + d + 1);  // from inline: a block of exactly this size
    std::copy(n.begin(), n.end(), r.digits.begin() + d);
    // Drops the spare digit from the length but keeps its room, so a carry pushed by
    // shift_bits_left needs no reallocation.
    r.digits.pop_back();
    return r;
}

// n / 2^(32*d + s) rounded down, s < 32; n's storage is reused.
BigUint shr_digits(BigUint&& n, size_t d, unsigned s) {
    if (s >= 32) platform::fatal_stop("shr: bit count of 32 or more");
    // All bits are shifted out, so the result is zero, which has no digits.
    if (d >= n.len()) {
        n.digits.clear();
        return std::move(n);
    }
    if (d > 0) {
        n.digits.erase_front(d);
        n.digits.shrink();
    }
    if (s > 0) {
        Digit carry = 0;
        Digit* p = n.digits.data();
        // Runs from the top down, because the low bits of a digit become the high bits of the one
        // below it.
        for (size_t i = n.len(); i-- > 0;) {
            Digit x = p[i];
            p[i] = (x >> s) | carry;
            carry = x << (32 - s);
        }
        // A shift of less than a digit can empty only the top digit: {0, 1} >> 1 gives
        // {0x80000000, 0}, and the next one down then holds the bits that left it.
        if (n.digits.back() == 0) n.digits.pop_back();
    }
    return std::move(n);
}

}  // namespace

BigUint shl(BigUint&& n, uint64_t bits) {
    if (n.is_zero()) return std::move(n);
    size_t d = size_t(bits / 32);
    if (d > 0) {
        // Copied into a new block at its final place. The old block is released before the move to
        // keep the memory use down during the bit shift.
        BigUint r = digits_shifted(n.digits, d);
        n.digits.release();
        n = std::move(r);
    }
    // The d low digits are zero, so the bit shift starts above them.
    shift_bits_left(n, d, unsigned(bits % 32));
    return std::move(n);
}

BigUint shl(const BigUint& n, uint64_t bits) {
    if (n.is_zero()) return {};
    size_t d = size_t(bits / 32);
    BigUint r = d > 0 ? digits_shifted(n.digits, d) : n;
    shift_bits_left(r, d, unsigned(bits % 32));
    return r;
}

BigUint shr(BigUint&& n, uint64_t bits) {
    uint64_t d = bits / 32;
    // Compared as 64-bit values before the narrowing to size_t below, so a huge shift count gives
    // zero and not a truncated offset.
    if (d >= n.len()) {
        n.digits.clear();
        return std::move(n);
    }
    return shr_digits(std::move(n), size_t(d), unsigned(bits % 32));
}

BigUint shr(const BigUint& n, uint64_t bits) {
    uint64_t d = bits / 32;
    if (d >= n.len()) return {};
    // A borrowed operand is copied from digit d on.
    BigUint r = BigUint::from_slice(n.digits.span().subspan(size_t(d)));
    return shr_digits(std::move(r), 0, unsigned(bits % 32));
}

// --- bitwise -------------------------------------------------------------

void bitor_in_place(BigUint& a, const BigUint& b) {
    size_t la = a.len();
    if (b.len() > la) a.digits.append(b.digits.span().subspan(la));
    Digit* d = a.digits.data();
    // Digits above the shorter operand come unchanged from the longer one, so only the common part
    // is combined.
    for (size_t i = 0, n = std::min(la, b.len()); i < n; ++i) d[i] |= b.digits[i];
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
    // For radix 10 this stops at 10^9 with exponent 9, since 10^10 no longer fits 32 bits.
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
    // For radix 10 this gives 10^4 with exponent 4; for radix 36 it is 36^3 = 46656 with exponent
    // 3.
    while (base * radix < 0x10000u) {
        base *= radix;
        ++power;
    }
    return {base, power};
}

constexpr char kDigitChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Writes exactly `count` characters of n (least significant first) when
// `count` is set, else all of n; n is consumed.
void write_radix(BigUint n, uint32_t radix, BigBase bb, std::string& out, size_t count,
                 bool exact) {
    size_t start = out.size();
    // While digits remain above the lowest, each remainder stands for a full group and is written
    // with its zeros. The final digit is written separately so that no zeros are added above the
    // value.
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
    // Lower parts of a split number must have full width. 42 with a count of 8 becomes 24000000,
    // least significant first; without the padding, the higher part would land in the wrong place.
    if (exact) {
        if (out.size() - start > count)
            platform::fatal_stop("assertion failed: &digit_2 < big_base");
        out.append(count - (out.size() - start), '0');
    }
}

}  // namespace

namespace {

// The digits least significant first; none once `stop` answered yes.
std::optional<std::string> radix_digits(const BigUint& n, uint32_t radix, StopCheck stop) {
    if (radix < 2 || radix > 36) platform::fatal_stop("The radix must be within 2...36");
    if (n.is_zero()) return "0";
    std::string out;
    // Each character covers exactly k bits, so the bits can be read off without dividing. For
    // radix 8 the 11th character takes bits 30 to 32 and crosses into the second digit, hence the
    // lookup per bit.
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
    // Below 32 digits the quadratic conversion is used directly, without a table of powers and
    // without asking `stop`.
    if (n.len() < 32) {
        write_radix(n, radix, bb, out, 0, false);
        return out;
    }
    std::vector<BigUint> powers;
    std::vector<size_t> counts;
    powers.reserve(32);
    counts.reserve(32);
    powers.emplace_back(bb.base);
    counts.push_back(bb.power);
    // Squares the last entry until it is longer than half of n. powers[i] is the base to the power
    // 2^i, and counts[i] is the number of characters that stand for it: 4, 8, 16 for radix 10.
    while (powers.back().len() <= n.len() / 2 + 1) {
        if (stop()) return std::nullopt;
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
        StopCheck stop;
        bool stopped = false;
        // Writes exactly c[i] characters of n < p[i] (i >= 1), or all when
        // `exact` is false.
        void run(BigUint&& n, size_t i, bool exact) {
            if (stopped) return;
            // Small pieces go to write_radix, which pads to the full width when `exact` asks for
            // it.
            if (i == 0 || n.len() < 8) {
                write_radix(std::move(n), radix, bb, out, exact ? c[i] : 0, exact);
                return;
            }
            if (stop()) {
                stopped = true;
                return;
            }
            DivRem d = div_rem(std::move(n), p[i - 1]);
            // n < p[i] means that the quotient by p[i - 1], whose square is p[i], must be below
            // p[i - 1]. Otherwise the fixed character counts wouldn't hold.
            if (cmp(d.quotient, p[i - 1]) >= 0)
                platform::fatal_stop("assertion failed: &digit_1 < big_base");
            // The remainder goes first because characters are written least significant first. It
            // always has full width, while the quotient inherits `exact`, since it may be the top
            // of the whole number.
            run(std::move(d.remainder), i - 1, true);
            run(std::move(d.quotient), i - 1, exact);
        }
    } conv{powers, counts, radix, bb, out, stop};
    // The last entry squared exceeds n, so one split by it leaves two halves
    // below it.
    size_t k = powers.size() - 1;
    if (stop()) return std::nullopt;
    DivRem top = div_rem(n, powers[k]);
    conv.run(std::move(top.remainder), k, true);
    conv.run(std::move(top.quotient), k, false);
    // The text in `out` is incomplete in this case, so none of it is returned.
    if (conv.stopped) return std::nullopt;
    while (out.size() > 1 && out.back() == '0') out.pop_back();
    return out;
}

}  // namespace

std::string to_radix_digits(const BigUint& n, uint32_t radix) {
    // Dereferenced without a check, so this relies on a default StopCheck never answering yes.
    return *radix_digits(n, radix, StopCheck{});
}

std::string to_str_radix(const BigUint& n, uint32_t radix) {
    std::string s = to_radix_digits(n, radix);
    std::reverse(s.begin(), s.end());
    return s;
}

std::optional<std::string> to_str_radix(const BigUint& n, uint32_t radix, StopCheck stop) {
    std::optional<std::string> s = radix_digits(n, radix, stop);
    if (s) std::reverse(s->begin(), s->end());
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
    // 10000 values become two halves of 5000, then four of 2500, which are converted directly. The
    // recursion therefore stays shallow even for very long texts.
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
    r.digits.reserve_more(size_t(std::ceil(double(v.size()) * std::log2(double(radix)) / 32)));
    // The odd-sized group comes first, so all later ones are full. For 1234567890123 in radix 10,
    // 13 % 9 = 4 gives 1234, and the next step computes 1234 * 10^9 + 567890123.
    size_t first = v.size() % bb.power;
    if (first == 0) first = std::min<size_t>(bb.power, v.size());
    size_t i = 0;
    Digit acc = 0;
    for (; i < first; ++i) acc = acc * radix + v[i];
    // A zero group isn't stored, so r stays the normalized zero. The low half of a split text can
    // start with zeros.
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

// Accepts an optional plus sign and underscores between or after digits, so 1_000 reads as 1000. A
// minus sign is an invalid digit here; signs belong to the callers.
std::expected<BigUint, ParseBigIntError> from_str_radix(std::string_view text, uint32_t radix) {
    if (radix < 2 || radix > 36) platform::fatal_stop("The radix must be within 2...36");
    if (text.empty()) return std::unexpected(ParseBigIntError::Empty);
    if (text[0] == '+') {
        if (text.size() == 1) return std::unexpected(ParseBigIntError::Empty);
        if (text[1] == '_') return std::unexpected(ParseBigIntError::InvalidDigit);
        // With two plus signs nothing is removed, and the first one then fails as an invalid
        // digit.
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
    // The text held zeros and underscores only, so the value is zero and not an error.
    if (v.empty()) return BigUint{};
    if (std::has_single_bit(radix)) {
        unsigned k = unsigned(std::countr_zero(radix));
        BigUint r;
        // Room for k bits per value, rounded up to whole digits. The spill into di + 1 below stays
        // inside, because bit + k never passes k * v.size().
        r.digits.assign(size_t((uint64_t(k) * v.size() + 31) / 32), 0);
        uint64_t bit = 0;
        for (size_t i = v.size(); i-- > 0; bit += k) {
            uint64_t val = v[i];
            size_t di = size_t(bit / 32);
            unsigned off = unsigned(bit % 32);
            r.digits[di] |= Digit(val << off);
            // Happens when k doesn't divide 32. In radix 8 the value at bit 30 puts two bits into
            // this digit and its third into the next.
            if (off + k > 32) r.digits[di + 1] |= Digit(val >> (32 - off));
        }
        r.normalize();
        return r;
    }
    return from_values(v, radix, big_base(radix));
}

// --- signed values -------------------------------------------------------

BigInteger::BigInteger(Sign s, BigUint m) : magnitude(std::move(m)), sign(s) {
    // Enforces the rule that the sign is Zero exactly when the magnitude is. Callers may therefore
    // pass the sign they computed without checking for a zero result; a non-zero magnitude given
    // with Sign::Zero becomes positive.
    magnitude.normalize();
    if (magnitude.is_zero())
        sign = Sign::Zero;
    else if (sign == Sign::Zero)
        sign = Sign::Positive;
}

BigInteger BigInteger::from_slice(std::span<const Digit> d) {
    return BigInteger(Sign::Positive, BigUint::from_slice(d));
}

BigInteger BigInteger::from_u64(uint64_t v) {
    return BigInteger(Sign::Positive, BigUint(v));
}

BigInteger BigInteger::from_i64(int64_t v) {
    // Negated as unsigned, which is well defined for INT64_MIN too and gives 2^63.
    uint64_t m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    return BigInteger(v < 0 ? Sign::Negative : Sign::Positive, BigUint(m));
}

BigInteger BigInteger::from_u128(uint64_t high, uint64_t low) {
    Digit d[4] = {Digit(low), Digit(low >> 32), Digit(high), Digit(high >> 32)};
    return BigInteger(Sign::Positive, BigUint::from_slice(d));
}

BigInteger BigInteger::from_i128(int64_t high, uint64_t low) {
    if (high >= 0) return from_u128(uint64_t(high), low);
    if (high == INT64_MIN && low == 0) platform::fatal_stop("attempt to negate with overflow");
    // Two's-complement negation of the 128-bit pattern.
    uint64_t nlo = ~low + 1;
    // Adding one to the inverted low half carries into the high half only if the low half was 0.
    // For -1, both halves all ones, this gives nhi = 0 and nlo = 1.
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
    // The stored exponent has a bias of 1023, and the mantissa counts as an integer 52 bits up.
    // For 3.5 the exponent is 1024, so the shift is -51 and the mantissa shifted down gives 3:
    // fractions are cut toward zero.
    int shift = exp - 1075;
    // Right shifts of 64 or more are answered with zero, as shifting a 64-bit value that far is
    // undefined. The constructor turns a small negative input such as -0.5 into plain zero.
    BigUint m = shift >= 0 ? shl(BigUint(mant), uint64_t(shift))
                           : (shift <= -64 ? BigUint() : BigUint(mant >> -shift));
    return BigInteger(negative ? Sign::Negative : Sign::Positive, std::move(m));
}

std::optional<int64_t> BigInteger::to_i64() const {
    auto m = magnitude.to_u64();
    if (!m) return std::nullopt;
    if (sign == Sign::Negative) {
        // The negative side reaches one further than the positive: magnitude 2^63 is accepted here
        // as INT64_MIN and refused below.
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
    // The characters are still least significant first, so the sign is appended and the reversal
    // brings it to the front.
    if (sign == Sign::Negative) digits.push_back('-');
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::strong_ordering cmp(const BigInteger& a, const BigInteger& b) {
    // Relies on the Sign values rising from Negative through Zero to Positive. For two negatives
    // the order of magnitudes is turned around, so -5 is below -3.
    if (a.sign != b.sign) return uint8_t(a.sign) <=> uint8_t(b.sign);
    auto m = cmp(a.magnitude, b.magnitude);
    return a.sign == Sign::Negative ? 0 <=> m : m;
}

BigInteger neg(BigInteger x) {
    x.sign = negate(x.sign);
    return x;
}

namespace {

// x + y when y's sign is taken as `ys` (the negated sign for subtraction).
// Owned operands (null pointers for borrowed ones) give their storage.
BigInteger add_signed(const BigInteger& x, BigInteger* xo, const BigInteger& y, Sign ys,
                      BigInteger* yo) {
    // Zero operands are settled first, so both signs are non-zero below and differing signs mean a
    // real subtraction of magnitudes.
    if (y.is_zero()) return xo ? std::move(*xo) : x;
    if (x.is_zero()) {
        BigInteger r = yo ? std::move(*yo) : y;
        r.sign = ys;
        return r;
    }
    if (x.sign == ys) {
        // Equal signs add the magnitudes and keep the sign. With both operands owned, the BigUint
        // overload picks the storage with more room.
        if (xo && yo)
            return BigInteger(ys, add(std::move(xo->magnitude), std::move(yo->magnitude)));
        if (xo) {
            add_in_place(xo->magnitude, y.magnitude);
            return std::move(*xo);
        }
        if (yo) {
            add_in_place(yo->magnitude, x.magnitude);
            yo->sign = ys;
            return std::move(*yo);
        }
        return BigInteger(ys, add(x.magnitude, y.magnitude));
    }
    // With opposite signs the smaller magnitude is taken from the larger one, since sub stops on a
    // negative result. Equal magnitudes cancel to zero and return before any subtraction.
    auto c = cmp(x.magnitude, y.magnitude);
    if (c == 0) return {};
    if (c > 0) {
        // |x| - |y| with x's sign.
        if (xo) {
            sub_in_place(xo->magnitude, y.magnitude);
            return std::move(*xo);
        }
        if (yo) {
            // y owns the storage but is the smaller operand, so the reversed subtraction writes
            // |x| - |y| into it.
            sub_reversed(x.magnitude, yo->magnitude);
            yo->sign = x.sign;
            return std::move(*yo);
        }
        return BigInteger(x.sign, sub(x.magnitude, y.magnitude));
    }
    // |y| - |x| with y's (effective) sign.
    if (yo) {
        sub_in_place(yo->magnitude, x.magnitude);
        yo->sign = ys;
        return std::move(*yo);
    }
    if (xo) {
        sub_reversed(y.magnitude, xo->magnitude);
        xo->sign = ys;
        return std::move(*xo);
    }
    return BigInteger(ys, sub(y.magnitude, x.magnitude));
}

}  // namespace

BigInteger add(const BigInteger& a, const BigInteger& b) {
    return add_signed(a, nullptr, b, b.sign, nullptr);
}
BigInteger add(BigInteger&& a, const BigInteger& b) {
    return add_signed(a, &a, b, b.sign, nullptr);
}
BigInteger add(const BigInteger& a, BigInteger&& b) {
    return add_signed(a, nullptr, b, b.sign, &b);
}
BigInteger add(BigInteger&& a, BigInteger&& b) {
    return add_signed(a, &a, b, b.sign, &b);
}
BigInteger sub(const BigInteger& a, const BigInteger& b) {
    // Subtraction is addition with b's sign flipped as an argument; b itself isn't changed.
    return add_signed(a, nullptr, b, negate(b.sign), nullptr);
}
BigInteger sub(BigInteger&& a, const BigInteger& b) {
    return add_signed(a, &a, b, negate(b.sign), nullptr);
}
BigInteger sub(const BigInteger& a, BigInteger&& b) {
    return add_signed(a, nullptr, b, negate(b.sign), &b);
}
BigInteger sub(BigInteger&& a, BigInteger&& b) {
    return add_signed(a, &a, b, negate(b.sign), &b);
}

BigInteger mul(const BigInteger& a, const BigInteger& b) {
    if (a.is_zero() || b.is_zero()) return {};
    return BigInteger(a.sign == b.sign ? Sign::Positive : Sign::Negative,
                      mul(a.magnitude, b.magnitude));
}

BigInteger mul(BigInteger&& a, BigInteger&& b) {
    // Returned early because the sign rule below compares signs and would call zero times a
    // negative Negative.
    if (a.is_zero() || b.is_zero()) return {};
    Sign s = a.sign == b.sign ? Sign::Positive : Sign::Negative;
    return BigInteger(s, mul(std::move(a.magnitude), std::move(b.magnitude)));
}

// Truncates toward zero: -7 by 2 gives -3. A zero dividend needs no special case because the
// constructor resets the sign, and a zero divisor stops in div_rem.
BigInteger div(BigInteger&& a, const BigInteger& b) {
    Sign s = a.sign == b.sign ? Sign::Positive : Sign::Negative;
    DivRem qr = div_rem(std::move(a.magnitude), b.magnitude);
    return BigInteger(s, std::move(qr.quotient));
}

BigInteger div(const BigInteger& a, const BigInteger& b) {
    return div(BigInteger(a), b);
}

BigInteger rem(BigInteger&& a, const BigInteger& b) {
    if (b.is_zero()) platform::fatal_stop("attempt to divide by zero");
    if (a.is_zero()) return {};
    // The remainder takes the dividend's sign, in step with the truncating division: -7 by 3
    // leaves -1.
    Sign s = a.sign;
    if (b.magnitude.len() == 1) {
        Digit r = div_rem_by_digit(a.magnitude, b.magnitude.digits[0]);
        return BigInteger(s, BigUint(r));
    }
    return BigInteger(s, div_rem(std::move(a.magnitude), b.magnitude).remainder);
}

BigInteger rem(const BigInteger& a, const BigInteger& b) {
    // The zero divisor is tested before the shortcuts, so 0 rem 0 stops as well.
    if (b.is_zero()) platform::fatal_stop("attempt to divide by zero");
    if (a.is_zero()) return {};
    // A one-digit divisor needs only the running remainder: no copy.
    if (b.magnitude.len() == 1)
        return BigInteger(a.sign, BigUint(rem_by_digit(a.magnitude, b.magnitude.digits[0])));
    if (cmp(a.magnitude, b.magnitude) < 0) return a;
    return rem(BigInteger(a), b);
}

BigInteger rem_of_i64(int64_t a, const BigInteger& b) {
    if (b.is_zero()) platform::fatal_stop("attempt to divide by zero");
    uint64_t m = a < 0 ? uint64_t(0) - uint64_t(a) : uint64_t(a);
    // A divisor of more than two digits exceeds every 64-bit magnitude.
    std::optional<uint64_t> d = b.magnitude.to_u64();
    // With no 64-bit divisor the dividend is the smaller one and is its own remainder.
    uint64_t r = d ? m % *d : m;
    return BigInteger(a < 0 ? Sign::Negative : Sign::Positive, BigUint(r));
}

BigInteger div_by_digit(BigInteger&& x, Digit d) {
    div_rem_by_digit(x.magnitude, d);
    // Rebuilt through the constructor, because the quotient may have become zero while x still
    // carried its old sign.
    return BigInteger(x.sign, std::move(x.magnitude));
}

BigInteger pow(const BigInteger& base, uint32_t e) {
    // Exponent 0 gives 1 for every base, zero included. Otherwise a negative base keeps its sign
    // for odd exponents only.
    if (e == 0) return BigInteger(Sign::Positive, BigUint(1));
    Sign s = base.sign;
    if (s == Sign::Negative && (e & 1) == 0) s = Sign::Positive;
    return BigInteger(s, pow(base.magnitude, e));
}

namespace {

// Whether any of the lowest n bits of a non-zero magnitude is set.
bool low_bits_set(const BigUint& m, uint64_t n) {
    uint64_t whole = n / 32;
    for (size_t i = 0; i < m.len() && i < whole; ++i) {
        if (m.digits[i] != 0) return true;
    }
    // Needs m to be non-zero, which the callers ensure by asking for negative values only.
    if (whole >= m.len()) return true;  // every bit of a non-zero value goes
    return n % 32 != 0 && (m.digits[size_t(whole)] & ((Digit(1) << (n % 32)) - 1)) != 0;
}

}  // namespace

// Halves with rounding toward minus infinity: -3 becomes magnitude 1, then 2, so the result is -2.
// Toom-3 uses it for values that are even, where no rounding takes place.
BigInteger shr1(const BigInteger& x) {
    BigInteger r(x.sign, shr(x.magnitude, 1));
    if (x.is_negative()) {
        // The lowest non-zero digit decides whether a bit is shifted out.
        const Digit* d = x.magnitude.digits.begin();
        const Digit* end = x.magnitude.digits.end();
        while (d != end && *d == 0) ++d;
        if (d == end) platform::fatal_stop("negative values are non-zero");
        if (d == x.magnitude.digits.begin() && (*d & 1) != 0) {
            increment(r.magnitude);
            // For -1 the shifted magnitude was zero and the constructor set the sign to Zero, so
            // it has to be set again after the increment.
            r.sign = Sign::Negative;
        }
    }
    return r;
}

BigInteger shl(BigInteger&& x, uint64_t n) {
    x.magnitude = shl(std::move(x.magnitude), n);
    return std::move(x);
}

BigInteger shl(const BigInteger& x, uint64_t n) {
    return BigInteger(x.sign, shl(x.magnitude, n));
}

BigInteger shr(BigInteger&& x, uint64_t n) {
    if (x.is_zero()) return std::move(x);
    // Round toward minus infinity: any 1-bit shifted out of a negative value
    // adds one to the magnitude.
    bool round_up = x.is_negative() && low_bits_set(x.magnitude, n);
    Sign s = x.sign;
    BigUint m = shr(std::move(x.magnitude), n);
    if (round_up) increment(m);
    return BigInteger(s, std::move(m));
}

BigInteger shr(const BigInteger& x, uint64_t n) {
    if (x.is_zero()) return {};
    bool round_up = x.is_negative() && low_bits_set(x.magnitude, n);
    BigUint m = shr(x.magnitude, n);
    if (round_up) increment(m);
    return BigInteger(x.sign, std::move(m));
}

namespace {

enum class BitOp : uint8_t { And, Or, Xor };

// One digit of the two's-complement negation: ~v + carry, the carry running
// on to the next digit.
inline Digit negated_digit(Digit v, Digit& carry) {
    DoubleDigit t = DoubleDigit(Digit(~v)) + carry;
    carry = Digit(t >> 32);
    return Digit(t);
}

// x = x op y on the two's-complement patterns of unbounded width, in x's
// storage. A negative operand's pattern digit is its inverted magnitude digit
// plus a running carry (beyond its length: all ones); a negative result's
// magnitude is read back from the combined pattern through a third carry.
void bitop_assign(BigInteger& x, const BigInteger& y, BitOp op) {
    // Zero is an all-zero pattern: AND gives zero, while OR and XOR give the other operand.
    if (y.is_zero()) {
        if (op == BitOp::And) x = BigInteger{};
        return;
    }
    if (x.is_zero()) {
        if (op != BitOp::And) x = y;
        return;
    }
    const bool nx = x.is_negative(), ny = y.is_negative();
    // The result's sign is the operation applied to the sign bits, since a negative pattern
    // continues upward with ones.
    const bool nr = op == BitOp::And ? (nx && ny) : op == BitOp::Or ? (nx || ny) : (nx != ny);
    const size_t lx = x.magnitude.len(), ly = y.magnitude.len();
    // A non-negative AND ends with its shorter non-negative operand, whose
    // pattern continues with zero bits.
    size_t n = std::max(lx, ly);
    // With one negative operand, the pattern of ones above its length keeps the other's digits, so
    // the non-negative operand sets the length. Digits of x cut off by the resize would be masked
    // to zero anyway.
    if (op == BitOp::And && !nr) n = !nx && !ny ? std::min(lx, ly) : !nx ? lx : ly;
    DigitVector& d = x.magnitude.digits;
    d.resize(n);
    // Each negation starts with the added one as its carry. For -4 | 1, magnitude 4 becomes
    // 0xFFFFFFFC, OR gives 0xFFFFFFFD, and negating it back yields 3, so the result is -3.
    Digit cx = 1, cy = 1, cr = 1;
    for (size_t i = 0; i < n; ++i) {
        Digit px = d[i];
        if (nx) px = negated_digit(px, cx);
        // Past y's end the digit is 0. Its carry has been used up by then, so a negative y yields
        // 0xFFFFFFFF there.
        Digit py = i < ly ? y.magnitude.digits[i] : 0;
        if (ny) py = negated_digit(py, cy);
        Digit r = op == BitOp::And ? (px & py) : op == BitOp::Or ? (px | py) : (px ^ py);
        d[i] = nr ? negated_digit(r, cr) : r;
    }
    // All n pattern digits zero with ones above: the magnitude is 2^(32n).
    if (nr && cr != 0) d.push_back(1);
    x.magnitude.normalize();
    // Set directly, because the digits were changed in place without going through the constructor
    // that keeps sign and magnitude consistent.
    x.sign = x.magnitude.is_zero() ? Sign::Zero : nr ? Sign::Negative : Sign::Positive;
}

}  // namespace

void bitand_assign(BigInteger& x, const BigInteger& y) {
    bitop_assign(x, y, BitOp::And);
}
void bitor_assign(BigInteger& x, const BigInteger& y) {
    bitop_assign(x, y, BitOp::Or);
}
void bitxor_assign(BigInteger& x, const BigInteger& y) {
    bitop_assign(x, y, BitOp::Xor);
}

// Takes x by value, so a caller can move in an operand it no longer needs and its storage holds
// the result.
BigInteger bitand_(BigInteger x, const BigInteger& y) {
    bitand_assign(x, y);
    return x;
}
BigInteger bitor_(BigInteger x, const BigInteger& y) {
    bitor_assign(x, y);
    return x;
}
BigInteger bitxor_(BigInteger x, const BigInteger& y) {
    bitxor_assign(x, y);
    return x;
}

int64_t pow2_i64(uint32_t n) {
    // The largest power of two in an int64_t is 2^62; shifting by 63 would reach the sign bit.
    if (n >= 63) platform::fatal_stop("attempt to multiply with overflow");
    return int64_t(1) << n;
}

}  // namespace big_integer
