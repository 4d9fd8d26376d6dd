// Builds two signed big integers from the input (lengths up to 700 digits,
// so that every product and division method is reached, with runs of zero
// and all-one digits that stretch the carry chains) and checks the
// arithmetic, the two's-complement bit operations and the shifts against
// identities that hold for exact integers, in owned and borrowed forms.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "korva/big_integer/big_integer.h"

namespace {

using namespace big_integer;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// Sign and magnitude agree and no zero digit stands at the top.
void check_normalised(const BigInteger& v, const char* what) {
    check(v.is_zero() == v.magnitude.is_zero(), what);
    check(v.magnitude.is_zero() || v.magnitude.digits.back() != 0, what);
}

struct Reader {
    const uint8_t* p;
    size_t n;
    size_t at = 0;
    uint8_t byte() { return at < n ? p[at++] : 0; }
};

BigInteger operand(Reader& in, const uint8_t* data, size_t size) {
    uint8_t flags = in.byte();
    size_t len = (size_t(in.byte()) << 8 | in.byte()) % 701;
    uint64_t state = 0x9E3779B97F4A7C15ull ^ (uint64_t(in.byte()) << 32) ^ in.byte();
    BigUint m;
    for (size_t i = 0; i < len; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        Digit d = Digit(state >> 16);
        switch ((flags >> 1) & 3) {
            case 1:
                d = (i / 3) % 2 ? 0 : d;
                break;  // zero runs
            case 2:
                d = (i / 5) % 2 ? 0xFFFFFFFFu : d;
                break;  // all-one runs
            case 3:
                d = size ? Digit(data[i % size]) * 0x01010101u : d;
                break;
            default:
                break;
        }
        m.digits.push_back(d);
    }
    m.normalize();
    return BigInteger((flags & 1) ? Sign::Negative : Sign::Positive, std::move(m));
}

BigInteger floor_div_pow2_check(const BigInteger& a, uint64_t k) {
    BigInteger q = shr(a, k);
    BigInteger scale = shl(BigInteger::from_i64(1), k);
    // q * 2^k <= a < (q + 1) * 2^k
    check(cmp(mul(q, scale), a) <= 0, "shr rounds down");
    check(cmp(a, mul(add(q, BigInteger::from_i64(1)), scale)) < 0,
          "shr rounds down by less than one");
    return q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    BigInteger a = operand(in, data, size);
    BigInteger b = operand(in, data, size);
    uint64_t k = in.byte() + (uint64_t(in.byte() & 3) << 8);
    check_normalised(a, "operand a");
    check_normalised(b, "operand b");

    // Sums and differences, in every owned and borrowed combination.
    BigInteger sum = add(a, b);
    check_normalised(sum, "sum");
    check(add(BigInteger(a), b) == sum && add(a, BigInteger(b)) == sum &&
              add(BigInteger(a), BigInteger(b)) == sum,
          "owned sums agree");
    BigInteger diff = sub(a, b);
    check(sub(BigInteger(a), b) == diff && sub(a, BigInteger(b)) == diff &&
              sub(BigInteger(a), BigInteger(b)) == diff,
          "owned differences agree");
    check(sub(sum, b) == a, "(a + b) - b = a");
    check(add(diff, b) == a, "(a - b) + b = a");

    // Products, quotients and remainders.
    BigInteger prod = mul(a, b);
    check_normalised(prod, "product");
    check(mul(BigInteger(a), BigInteger(b)) == prod, "owned product agrees");
    if (!b.is_zero()) {
        BigInteger q = div(a, b), r = rem(a, b);
        check_normalised(q, "quotient");
        check_normalised(r, "remainder");
        check(add(mul(q, b), r) == a, "q * b + r = a");
        check(cmp(r.magnitude, b.magnitude) < 0, "|r| < |b|");
        check(r.is_zero() || r.sign == a.sign, "remainder has the dividend's sign");
        check(rem(BigInteger(a), b) == r && div(BigInteger(a), b) == q, "owned division agrees");
        if (!a.is_zero()) check(div(prod, b) == a && rem(prod, b).is_zero(), "(a * b) / b = a");
    }

    // Two's-complement bit operations.
    BigInteger x_and = bitand_(a, b), x_or = bitor_(a, b), x_xor = bitxor_(a, b);
    check_normalised(x_and, "and");
    check_normalised(x_or, "or");
    check_normalised(x_xor, "xor");
    check(bitand_(b, a) == x_and && bitor_(b, a) == x_or && bitxor_(b, a) == x_xor,
          "bit operations commute");
    check(add(x_and, x_or) == sum, "(a & b) + (a | b) = a + b");
    check(sub(x_or, x_and) == x_xor, "(a | b) - (a & b) = a ^ b");
    check(bitxor_(x_xor, b) == a, "a ^ b ^ b = a");
    BigInteger not_a = sub(neg(a), BigInteger::from_i64(1));
    check(bitand_(a, not_a).is_zero(), "a & ~a = 0");
    check(bitor_(a, not_a) == BigInteger::from_i64(-1), "a | ~a = -1");

    // Shifts.
    check(shr(shl(a, k), k) == a, "(a << k) >> k = a");
    check(shl(BigInteger(a), k) == shl(a, k), "owned left shift agrees");
    BigInteger q = floor_div_pow2_check(a, k);
    check(shr(BigInteger(a), k) == q, "owned right shift agrees");
    check(shr1(a) == shr(a, 1), "shr1 is a shift by one");
    return 0;
}
