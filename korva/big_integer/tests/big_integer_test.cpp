/*
 * Checks the arithmetic in three ways: against rows of a table read from disk, against slower
 * methods or identities worked out here, and against exact digit patterns and block capacities.
 * Values enter through hex text, 64-bit integers, digit lists or generators with fixed seeds, so a
 * failing random operand is the same on each run. The identity checks lean on other operations: a
 * quotient is verified by multiplying back and adding the remainder, so a fault in add or mul can
 * also show up as a failed division test. Storage tests compare block addresses and capacities as
 * well as values, so a change to the growth rules fails them even when the arithmetic stays right.
 */
#include "mw_paths.h"
#include "korva/big_integer/big_integer.h"

#include <gtest/gtest.h>

#include "korva/korva_meter/meter.h"

#include <fstream>
#include <random>
#include <sstream>

namespace big_integer {
// Failure messages show values as signed hexadecimal.
void PrintTo(const BigInteger& v, std::ostream* os) {
    *os << v.to_string(16);
}
// gtest finds PrintTo by argument-dependent lookup, so both overloads must sit in the namespace of
// the types they print.
void PrintTo(const BigUint& v, std::ostream* os) {
    *os << to_str_radix(v, 16);
}
}  // namespace big_integer

namespace {

using namespace big_integer;

// The minus sign is taken off here because from_str_radix reads a magnitude and accepts only a
// leading "+". Text that does not parse records a failure and yields zero, so the calling test
// carries on. Example: "-ff" in radix 16 gives -255.
BigInteger parse(std::string_view text, uint32_t radix = 16) {
    bool negative = !text.empty() && text[0] == '-';
    if (negative) text.remove_prefix(1);
    auto m = from_str_radix(text, radix);
    EXPECT_TRUE(m.has_value()) << text;
    // Passing Positive is right for zero too: the constructor turns a zero magnitude into
    // Sign::Zero, and neg leaves that as it is (2 - 1 = 1).
    BigInteger v(Sign::Positive, m ? *m : BigUint());
    return negative ? neg(v) : v;
}

// Short form for signed 64-bit constants in the expectations.
BigInteger I(int64_t v) {
    return BigInteger::from_i64(v);
}

// The digits as stored, least significant first, so 2^32 reads {0, 1}.
std::vector<Digit> D(const BigUint& x) {
    return {x.digits.begin(), x.digits.end()};
}

// Multiplication by the plain quadratic method, for comparing the faster paths.
BigUint naive_mul(const BigUint& a, const BigUint& b) {
    std::vector<uint64_t> acc(a.len() + b.len() + 1, 0);
    BigUint r;
    // The product needs at most a.len() + b.len() digits; the array is zeroed because each row
    // adds into what the earlier rows left.
    r.digits.assign(a.len() + b.len() + 1, 0);
    for (size_t i = 0; i < a.len(); ++i) {
        uint64_t carry = 0;
        for (size_t j = 0; j < b.len(); ++j) {
            // This cannot overflow: with all three inputs at their largest, (2^32 - 1) + (2^32 -
            // 1)^2 + (2^32 - 1) is exactly 2^64 - 1.
            uint64_t t = uint64_t(r.digits[i + j]) + uint64_t(a.digits[i]) * b.digits[j] + carry;
            r.digits[i + j] = uint32_t(t);
            carry = t >> 32;
        }
        // Row i is the first to reach digit i + b.len(), which is still zero, so the carry is
        // stored there and the loop ends after at most one step.
        for (size_t k = i + b.len(); carry; ++k) {
            uint64_t t = uint64_t(r.digits[k]) + carry;
            r.digits[k] = uint32_t(t);
            carry = t >> 32;
        }
    }
    // Equality compares the digits as stored, so the unused zero digits at the top must go before
    // the result is compared.
    r.normalize();
    return r;
}

// Needs digits >= 1, since the top digit is modified after the loop. Each digit is the low 32 bits
// of one generator step.
BigUint random_magnitude(std::mt19937_64& rng, size_t digits) {
    BigUint r;
    for (size_t i = 0; i < digits; ++i) r.digits.push_back(uint32_t(rng()));
    // A non-zero top digit keeps the value normalised and its length exactly as asked, so the
    // shapes named in the tests are really the ones multiplied or divided.
    r.digits.back() |= 1;
    return r;
}

// Each row holds 14 fields: a, b, the shift count k, then a+b, a-b, a*b, a/b, a rem b, and, or,
// xor, a<<k, a>>k, and last a in decimal. The fields before the last are hexadecimal.
TEST(BigIntegerReference, AgreesWithExactArithmetic) {
    std::ifstream in(MW_SOURCE_DIR "/korva/big_integer/tests/reference.txt");
    ASSERT_TRUE(in) << "reference table missing";
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        // The fixed indexes below would read past the end of a short row, so the test stops here.
        // A blank line fails as well, having no fields. The message is cut to 40 characters
        // because operands can be very long.
        ASSERT_EQ(f.size(), 14u) << line.substr(0, 40);
        BigInteger a = parse(f[0]), b = parse(f[1]);
        uint64_t k = std::stoull(f[2], nullptr, 16);
        SCOPED_TRACE("row " + std::to_string(rows) + " bits " +
                     std::to_string(a.magnitude.bit_length()) + "/" +
                     std::to_string(b.magnitude.bit_length()));
        const BigInteger sum = parse(f[3]), difference = parse(f[4]);
        EXPECT_EQ(add(a, b), sum);
        EXPECT_EQ(sub(a, b), difference);
        // Owned operands give their storage to the result: every owned and
        // borrowed combination must agree.
        EXPECT_EQ(add(BigInteger(a), b), sum);
        // BigInteger(b) is a temporary copy that the call may consume, while a and b stay intact
        // for the checks that follow.
        EXPECT_EQ(add(a, BigInteger(b)), sum);
        EXPECT_EQ(add(BigInteger(a), BigInteger(b)), sum);
        EXPECT_EQ(sub(BigInteger(a), b), difference);
        EXPECT_EQ(sub(a, BigInteger(b)), difference);
        EXPECT_EQ(sub(BigInteger(a), BigInteger(b)), difference);
        EXPECT_EQ(mul(a, b), parse(f[5]));
        EXPECT_EQ(mul(BigInteger(a), BigInteger(b)), parse(f[5]));
        EXPECT_EQ(div(a, b), parse(f[6]));
        EXPECT_EQ(rem(a, b), parse(f[7]));
        EXPECT_EQ(rem(BigInteger(a), b), parse(f[7]));
        EXPECT_EQ(shl(BigInteger(a), k), parse(f[11]));
        EXPECT_EQ(shr(BigInteger(a), k), parse(f[12]));
        EXPECT_EQ(bitand_(a, b), parse(f[8]));
        EXPECT_EQ(bitor_(a, b), parse(f[9]));
        EXPECT_EQ(bitxor_(a, b), parse(f[10]));
        EXPECT_EQ(shl(a, k), parse(f[11]));
        EXPECT_EQ(shr(a, k), parse(f[12]));
        EXPECT_EQ(a.to_string(), f[13]);
        EXPECT_EQ(parse(f[13], 10), a);
        // The text must match character for character, so operands in the table are written in
        // lower case without leading zeros.
        EXPECT_EQ(a.to_string(16), f[0]);
        ++rows;
    }
    // Without this, an empty table would pass with nothing compared.
    EXPECT_GT(rows, 0);
}

TEST(BigUintMul, FastPathsMatchTheQuadraticProduct) {
    std::mt19937_64 rng(7);
    // schoolbook, unbalanced split, Karatsuba, large balanced operands
    const std::pair<size_t, size_t> shapes[] = {{32, 1000}, {40, 100},  {33, 40},    {257, 300},
                                                {600, 610}, {300, 550}, {1100, 1200}};
    for (auto [la, lb] : shapes) {
        BigUint a = random_magnitude(rng, la), b = random_magnitude(rng, lb);
        EXPECT_EQ(mul(a, b), naive_mul(a, b)) << la << "x" << lb;
    }
    // All-ones digits carry through every partial sum; zero digits between them make
    // evaluation points vanish.
    for (auto [la, lb] : {std::pair<size_t, size_t>{300, 300}, {700, 1000}, {40, 70}}) {
        // The value is 2^(32 * la) - 1, whose partial products carry as much as digits can.
        BigUint a = BigUint::from_slice(std::vector<Digit>(la, 0xFFFFFFFFu));
        BigUint b = BigUint::from_slice(std::vector<Digit>(lb, 0xFFFFFFFFu));
        EXPECT_EQ(mul(a, b), naive_mul(a, b)) << "ones " << la << "x" << lb;
        // One non-zero digit above la - 1 zero digits, so the value still has length la and takes
        // the path for that length.
        BigUint sparse = shl(BigUint(1), 32 * (la - 1));  // x0 and x1 are zero
        EXPECT_EQ(mul(sparse, b), naive_mul(sparse, b)) << "sparse " << la << "x" << lb;
    }
    // Equal halves make the Karatsuba middle term vanish.
    BigUint half = random_magnitude(rng, 20);
    BigUint twin;
    twin.digits = half.digits;
    // The digits come from half and not from twin itself, because append must not be given a slice
    // of its own vector. The result is half * (2^640 + 1), 40 digits long.
    twin.digits.append(half.digits);
    twin.digits.resize(40);
    twin.normalize();
    BigUint other = random_magnitude(rng, 40);
    EXPECT_EQ(mul(twin, other), naive_mul(twin, other));
}

TEST(BigUintMul, SmallCases) {
    BigUint x(0x123456789ABCDEFull);
    EXPECT_TRUE(mul(BigUint(), x).is_zero());
    EXPECT_EQ(mul(x, BigUint(1)), x);
    // Multiplying by 2^7 must give the same value as a shift by 7 bits.
    EXPECT_EQ(mul(x, BigUint(1u << 7)), shl(x, 7));
    BigUint all_ones = BigUint::from_slice(std::vector<Digit>{0xFFFFFFFF});
    EXPECT_EQ(D(add(all_ones, BigUint(1))), (std::vector<Digit>{0, 1}));
    BigUint two_ones = BigUint::from_slice(std::vector<Digit>{0xFFFFFFFF, 0xFFFFFFFF});
    // The carry runs through both digits and out of the top, so the value gains a third digit:
    // 2^64 is {0, 0, 1}.
    increment(two_ones);
    EXPECT_EQ(D(two_ones), (std::vector<Digit>{0, 0, 1}));
}

TEST(BigIntegerPow, Signs) {
    EXPECT_EQ(pow(I(0), 0), I(1));
    EXPECT_EQ(pow(I(7), 0), I(1));
    EXPECT_EQ(pow(I(0), 5), I(0));
    EXPECT_EQ(pow(I(0), 5).sign, Sign::Zero);
    EXPECT_EQ(pow(I(-2), 3), I(-8));
    EXPECT_EQ(pow(I(-2), 2), I(4));
    EXPECT_EQ(pow(I(3), 1), I(3));
    // 3^40 lies above the signed 64-bit maximum, so I() cannot express it and the decimal text is
    // compared instead.
    EXPECT_EQ(pow(I(3), 40).to_string(), "12157665459056928801");
}

TEST(BigUintDivRem, EdgeCases) {
    // The three cases are a dividend equal to the divisor, one below it (quotient zero, dividend
    // returned as remainder) and a zero dividend.
    auto dr = div_rem(BigUint(7), BigUint(7));
    EXPECT_EQ(dr.quotient, BigUint(1));
    EXPECT_TRUE(dr.remainder.is_zero());
    dr = div_rem(BigUint(6), BigUint(7));
    EXPECT_TRUE(dr.quotient.is_zero());
    EXPECT_EQ(dr.remainder, BigUint(6));
    dr = div_rem(BigUint(), BigUint(5));
    EXPECT_TRUE(dr.quotient.is_zero() && dr.remainder.is_zero());
}

TEST(BigUintDivRem, DigitPathsAgreeWithLongDivision) {
    std::mt19937_64 rng(11);
    BigUint u = random_magnitude(rng, 3);
    // 0xFFFF and 0x10000 lie on either side of the 16-bit bound, and 0xFFFFFFFF is the largest
    // divisor a digit can hold.
    for (Digit d : {0xFFFFu, 0x10000u, 3u, 0xFFFFFFFFu}) {
        // The division overwrites its operand with the quotient, so it works on a copy and u stays
        // available for the check.
        BigUint q = u;
        Digit r = div_rem_by_digit(q, d);
        EXPECT_EQ(add(mul(q, BigUint(d)), BigUint(r)), u) << d;
        EXPECT_LT(r, d);
    }
}

TEST(BigUintDivRem, RandomDividendsReassemble) {
    std::mt19937_64 rng(5);
    const std::pair<size_t, size_t> shapes[] = {{3, 2},     {10, 9},   {129, 65},   {128, 65},
                                                {300, 200}, {200, 70}, {1000, 400}, {2048, 1024},
                                                {600, 65},  {513, 257}};
    for (auto [lu, ld] : shapes) {
        BigUint u = random_magnitude(rng, lu), d = random_magnitude(rng, ld);
        // A top digit of 1 needs the largest normalisation shift.
        BigUint d1 = d;
        // d1 keeps the length of d, but its top digit has 31 leading zero bits.
        d1.digits.back() = 1;
        for (const BigUint& div : {d, d1}) {
            DivRem qr = div_rem(u, div);
            // Both checks are needed. Reassembly alone would accept quotient 0 with remainder u;
            // together with remainder < divisor it admits just one answer.
            EXPECT_TRUE(cmp(qr.remainder, div) < 0);
            EXPECT_EQ(add(mul(qr.quotient, div), qr.remainder), u) << lu << "/" << ld;
        }
    }
    // Knuth's estimate with equal top digits starts from the largest digit.
    BigUint u = BigUint::from_slice(std::vector<Digit>{5, 0x80000000, 0x80000000});
    // Here d is 2^63 + 7 and u is 2^95 + 2^63 + 5. The quotient is 2^32, leaving 2^63 + 5 - 7 *
    // 2^32, which is below d.
    BigUint d = BigUint::from_slice(std::vector<Digit>{7, 0x80000000});
    DivRem qr = div_rem(u, d);
    EXPECT_EQ(add(mul(qr.quotient, d), qr.remainder), u);
}

TEST(BigUintShift, DigitAndBitCounts) {
    // A shift by 31 fills the top bit of the single digit without a carry; a shift by 33 moves one
    // whole digit and one bit, giving {0, 2}.
    EXPECT_EQ(D(shl(BigUint(1), 31)), (std::vector<Digit>{0x80000000u}));
    EXPECT_EQ(D(shl(BigUint(1), 33)), (std::vector<Digit>{0, 2}));
    BigUint two32 = BigUint::from_slice(std::vector<Digit>{0, 1});
    EXPECT_EQ(D(shr(two32, 1)), (std::vector<Digit>{0x80000000u}));
    EXPECT_TRUE(shr(two32, 64).is_zero());
}

TEST(BigIntegerShift, RightShiftRoundsTowardMinusInfinity) {
    // The expected value is floor(x / 2^n). -3 / 2 = -1.5 gives -2, and -(2^40) >> 40 is exactly
    // -1, but one less than that drops a set bit and gives -2. A negative value shifted past its
    // length ends at -1, a positive one at 0.
    struct Case {
        int64_t x;
        uint64_t n;
        int64_t want;
    } cases[] = {{-3, 1, -2},
                 {-4, 1, -2},
                 {3, 1, 1},
                 {-1, 1, -1},
                 {-5, 1, -3},
                 {-1, 200, -1},
                 {-(int64_t(1) << 40), 40, -1},
                 {-(int64_t(1) << 40) - 1, 40, -2},
                 {5, 100, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(shr(I(c.x), c.n), I(c.want)) << c.x << ">>" << c.n;
    }
    EXPECT_EQ(shr1(I(-3)), I(-2));
}

TEST(BigIntegerBits, TwosComplementResults) {
    struct Case {
        // a, o and e are the expected and, or and xor. For 12 and -5 (pattern ...11110011 with bit
        // 3 set, that is ...11111011): and keeps bit 3 = 8, or gives all ones = -1, xor gives -9.
        // In each row e equals o - a.
        int64_t x, y, a, o, e;
    } cases[] = {{12, -5, 8, -1, -9},
                 {-12, 5, 4, -11, -15},
                 {-12, -5, -16, -1, 15},
                 {0, -5, 0, -5, -5},
                 {-1, 0x7FFFFFFFFFFF, 0x7FFFFFFFFFFF, -1, -0x800000000000}};
    for (const Case& c : cases) {
        EXPECT_EQ(bitand_(I(c.x), I(c.y)), I(c.a)) << c.x << "&" << c.y;
        EXPECT_EQ(bitor_(I(c.x), I(c.y)), I(c.o)) << c.x << "|" << c.y;
        EXPECT_EQ(bitxor_(I(c.x), I(c.y)), I(c.e)) << c.x << "^" << c.y;
    }
}

TEST(BigIntegerBits, MultiDigitCarryChains) {
    // Operands of different lengths, negative operands shorter than the
    // other, negations whose carry runs through zero digits, and results
    // whose magnitude needs a digit more than either operand.
    struct Case {
        // Values are signed magnitudes in hexadecimal, not bit patterns: "-100000000" is -2^32.
        // That first xor result needs two digits although both operands have one.
        const char* x;
        const char* y;
        const char* a;  // x & y
        const char* o;  // x | y
        const char* e;  // x ^ y
    } cases[] = {
        {"-1", "ffffffff", "ffffffff", "-1", "-100000000"},
        {"-10000000000000000", "10000000000000005", "10000000000000000", "-fffffffffffffffb",
         "-1fffffffffffffffb"},
        {"-10000000000000000", "-1", "-10000000000000000", "-1", "ffffffffffffffff"},
        {"-5", "1000000010000000000000007", "1000000010000000000000003", "-1",
         "-1000000010000000000000004"},
        {"-1000000000000000000000001", "100000000", "100000000", "-1000000000000000000000001",
         "-1000000000000000100000001"},
        {"-10000000000000001", "-3", "-10000000000000003", "-1", "10000000000000002"},
        {"10000000000000000", "100000000", "0", "10000000100000000", "10000000100000000"},
        {"-10000000000000000", "ffffffffffffffff", "0", "-1", "-1"},
        {"ffffffffffffffffffffffff", "-100000000", "ffffffffffffffff00000000", "-1",
         "-ffffffffffffffff00000001"},
    };
    for (const Case& c : cases) {
        BigInteger x = parse(c.x), y = parse(c.y);
        SCOPED_TRACE(std::string(c.x) + " op " + c.y);
        EXPECT_EQ(bitand_(x, y), parse(c.a));
        EXPECT_EQ(bitor_(x, y), parse(c.o));
        EXPECT_EQ(bitxor_(x, y), parse(c.e));
        // The operations commute; the other operand's storage is then the
        // one updated.
        EXPECT_EQ(bitand_(y, x), parse(c.a));
        EXPECT_EQ(bitor_(y, x), parse(c.o));
        EXPECT_EQ(bitxor_(y, x), parse(c.e));
    }
    // 2^64 and 2^32 share no set bit, so a three-digit operand must shrink to no digits, take
    // Sign::Zero and give up its block.
    BigInteger zero = bitand_(parse("10000000000000000"), parse("100000000"));
    EXPECT_EQ(zero.sign, Sign::Zero);
    EXPECT_TRUE(zero.magnitude.digits.is_inline());
    // An operand combined with itself.
    BigInteger v = parse("-123456789abcdef0123");
    // x and y are the same object here, so each digit written to x also changes y.
    bitxor_assign(v, v);
    EXPECT_EQ(v, I(0));
    v = parse("-123456789abcdef0123");
    bitand_assign(v, v);
    EXPECT_EQ(v, parse("-123456789abcdef0123"));
}

// Storage shapes: values of at most one digit stay inline; heap blocks grow
// and shrink by fixed rules.
TEST(DigitStorage, InlineAndHeapForms) {
    // 0xFFFFFFFF is the largest value that fits the inline digit; 2^32 is the smallest that needs
    // a block.
    EXPECT_TRUE(BigUint().digits.is_inline());
    EXPECT_TRUE(BigUint(0xFFFFFFFFu).digits.is_inline());
    BigUint two(uint64_t(1) << 32);
    EXPECT_FALSE(two.digits.is_inline());
    EXPECT_EQ(two.digits.capacity(), 2u);

    // A carry out of an inline digit moves to a block of exactly two.
    BigUint sum = add(BigUint(0xFFFFFFFFu), BigUint(1));
    EXPECT_EQ(D(sum), (std::vector<Digit>{0, 1}));
    EXPECT_EQ(sum.digits.capacity(), 2u);

    // Pushes: 1 inline, 2 in a block of 2, then 4, then 8.
    DigitVector v;
    const size_t want_capacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (size_t i = 0; i < std::size(want_capacity); ++i) {
        v.push_back(Digit(i + 1));
        EXPECT_EQ(v.capacity(), want_capacity[i]) << "after " << i + 1 << " pushes";
        EXPECT_EQ(v.size(), i + 1);
    }
    // The digits must have survived each move to a larger block.
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], Digit(i + 1));

    // Appends to inline values allocate exactly what they need.
    struct AppendCase {
        size_t start;  // digits already held (0 or 1)
        size_t added;
        size_t capacity;
        bool is_inline;
    } appends[] = {
        {0, 1, 1, true}, {0, 3, 3, false}, {1, 1, 2, false}, {1, 4, 5, false}, {0, 0, 1, true}};
    for (const AppendCase& c : appends) {
        DigitVector a;
        // start is 0 or 1, so a single push sets it up and the vector is still inline when append
        // runs.
        if (c.start) a.push_back(9);
        std::vector<Digit> more(c.added, 7);
        a.append(more);
        EXPECT_EQ(a.capacity(), c.capacity) << c.start << "+" << c.added;
        EXPECT_EQ(a.is_inline(), c.is_inline) << c.start << "+" << c.added;
        EXPECT_EQ(a.size(), c.start + c.added);
    }

    // Resizing an inline value allocates exactly n digits unless n is 1.
    DigitVector r;
    r.resize(1);
    EXPECT_TRUE(r.is_inline());
    r.resize(6);
    EXPECT_EQ(r.capacity(), 6u);
    // The digit that was already inline is zero too, so all six count.
    EXPECT_EQ(std::count(r.begin(), r.end(), 0u), 6);
    // Reserving grows to the larger of twice the capacity and length + n.
    r.reserve_more(1);
    // max(2 * 6, 6 + 1) = 12.
    EXPECT_EQ(r.capacity(), 12u);
    // Reserving leaves the length at 6, so this asks for max(2 * 12, 6 + 20) = 26.
    r.reserve_more(20);
    EXPECT_EQ(r.capacity(), 26u);

    // A copy holds exactly the length; a copy of one digit is inline.
    BigUint wide = BigUint::from_slice(std::vector<Digit>{1, 2, 3});
    // Gives the source spare capacity, so that the copy's capacity of 3 shows it follows the
    // length and not the source's block.
    wide.digits.reserve_more(10);
    BigUint copy = wide;
    EXPECT_EQ(copy.digits.capacity(), 3u);
    EXPECT_EQ(copy, wide);
    EXPECT_TRUE(BigUint::from_slice(std::vector<Digit>{5, 0, 0}).digits.is_inline());
}

TEST(DigitStorage, NormalisationShrinksUnderHalfUse) {
    struct Case {
        // Half of 8 is 4. Length 3 is below it and moves to a block of 3 + 1 = 4, length 2 to one
        // of 3, and lengths 1 and 0 become inline. Length 4 is not below half, so the block of 8
        // stays.
        size_t length;  // digits left out of a block of 8
        size_t capacity;
        bool is_inline;
    } cases[] = {{3, 4, false}, {1, 1, true}, {0, 1, true}, {4, 8, false}, {2, 3, false}};
    for (const Case& c : cases) {
        BigUint x;
        for (Digit i = 1; i <= 8; ++i) x.digits.push_back(i);
        ASSERT_EQ(x.digits.capacity(), 8u);
        // Zeroing the upper digits while the length is still 8 leaves a value that is not
        // normalised, which normalize() must repair.
        for (size_t i = c.length; i < 8; ++i) x.digits[i] = 0;
        x.normalize();
        EXPECT_EQ(x.len(), c.length);
        EXPECT_EQ(x.digits.capacity(), c.capacity) << c.length;
        EXPECT_EQ(x.digits.is_inline(), c.is_inline) << c.length;
        for (size_t i = 0; i < c.length; ++i) EXPECT_EQ(x.digits[i], Digit(i + 1));
    }
    // x - x is zero: no digits, back to inline.
    BigUint big = BigUint::from_slice(std::vector<Digit>{1, 2, 3, 4});
    sub_in_place(big, BigUint(big));
    EXPECT_TRUE(big.is_zero());
    EXPECT_TRUE(big.digits.is_inline());
}

TEST(DigitStorage, OwnedOperandsKeepTheirStorage) {
    // The sum lives in the operand with the larger capacity.
    BigUint small(5);
    BigUint big = BigUint::from_slice(std::vector<Digit>{1, 2, 3, 4, 5});
    // The address is noted before the move; afterwards it identifies the block that the result
    // lives in.
    const Digit* block = big.digits.data();
    BigUint sum = add(std::move(small), std::move(big));
    EXPECT_EQ(sum.digits.data(), block);
    EXPECT_EQ(D(sum), (std::vector<Digit>{6, 2, 3, 4, 5}));

    // An owned right shift by whole digits moves the rest down and shrinks:
    // one digit left becomes inline.
    BigUint four = BigUint::from_slice(std::vector<Digit>{1, 2, 3, 4});
    // 96 bits are three whole digits, so only the digit 4 is left.
    BigUint top = shr(std::move(four), 96);
    EXPECT_EQ(D(top), (std::vector<Digit>{4}));
    EXPECT_TRUE(top.digits.is_inline());
    // An owned left shift within a digit stays in place when the carry fits.
    BigUint in_place = BigUint::from_slice(std::vector<Digit>{1, 2, 3});
    in_place.digits.reserve_more(1);
    // Taken after reserve_more, which may move the digits to another block. The reserved room
    // takes the carry digit: 3 << 31 plus the carry 1 from below gives 0x80000001 and carries 1
    // into a fourth digit.
    block = in_place.digits.data();
    BigUint shifted = shl(std::move(in_place), 31);
    EXPECT_EQ(shifted.digits.data(), block);
    EXPECT_EQ(D(shifted), (std::vector<Digit>{0x80000000u, 0, 0x80000001u, 1}));
    // A whole-digit left shift allocates exactly len + d + 1 digits.
    BigUint moved = shl(BigUint::from_slice(std::vector<Digit>{1, 2}), 64 + 1);
    // 65 bits are two whole digits and one bit, so {1, 2} becomes {2, 4} above two zeros. The
    // capacity is 2 + 2 + 1 = 5 even though no carry used the last digit.
    EXPECT_EQ(D(moved), (std::vector<Digit>{0, 0, 2, 4}));
    EXPECT_EQ(moved.digits.capacity(), 5u);
    BigUint one_digit = shl(BigUint(3), 32);
    EXPECT_EQ(D(one_digit), (std::vector<Digit>{0, 3}));
    EXPECT_EQ(one_digit.digits.capacity(), 3u);

    // b = a - b in b's storage, for both length orders.
    BigUint a = BigUint::from_slice(std::vector<Digit>{0, 0, 1});
    // from_slice drops the zeros and leaves one digit; the resize below puts them back on purpose,
    // making b longer than a although its value is 1.
    BigUint b = BigUint::from_slice(std::vector<Digit>{1, 0, 0, 0});
    b.digits.resize(4);  // a digit of b beyond a's length, zero
    sub_reversed(a, b);
    EXPECT_EQ(D(b), (std::vector<Digit>{0xFFFFFFFFu, 0xFFFFFFFFu}));
    BigUint c(1);
    // Here b's storage is shorter than a and must grow: 2^64 - 1 needs two digits.
    sub_reversed(a, c);
    EXPECT_EQ(D(c), (std::vector<Digit>{0xFFFFFFFFu, 0xFFFFFFFFu}));

    // Multiplying by a power-of-two digit shifts.
    BigUint m = BigUint::from_slice(std::vector<Digit>{0x80000001u, 1});
    mul_by_digit(m, 4);
    // 0x80000001 * 4 is 0x200000004, so digit 4 stays and 2 is carried into 1 * 4, giving 6.
    EXPECT_EQ(D(m), (std::vector<Digit>{4, 6}));
}

TEST(DigitStorage, HeapBlocksAreMetered) {
    using korva_meter::MeterSlot;
    MeterSlot slot = korva_meter::claim_slot();
    ASSERT_NE(slot.value, 0u);
    MeterSlot::set_current(slot);
    // Baseline for the checks below, read once the slot is current.
    uint32_t before = MeterSlot::usage(slot);
    {
        // The inner scope destroys these values before usage is compared with the baseline again.
        BigUint one(7);
        EXPECT_EQ(MeterSlot::usage(slot), before);  // inline: no block
        BigUint big = shl(BigUint(1), 32 * 999);
        // 2^(32 * 999) has 1000 digits of 4 bytes each, so at least 4000 bytes are charged.
        EXPECT_GE(MeterSlot::usage(slot), before + 1000 * 4);
        BigUint shrunk = shr(std::move(big), 32 * 998);
        // Two digits are left after the shift, so the large block must have been given back rather
        // than kept half empty.
        EXPECT_LT(MeterSlot::usage(slot), before + 64);
    }
    EXPECT_EQ(MeterSlot::usage(slot), before);
    // The slot is deselected before it is released, so nothing allocated afterwards is charged to
    // it.
    MeterSlot::set_current(MeterSlot{0});
    korva_meter::release_slot(slot);
}

TEST(BigUintRadix, DigitsAndText) {
    EXPECT_EQ(to_radix_digits(BigUint(), 10), "0");
    EXPECT_EQ(to_radix_digits(BigUint(), 36), "0");
    EXPECT_EQ(to_radix_digits(BigUint(255), 16), "ff");
    EXPECT_EQ(to_str_radix(BigUint(uint64_t(1) << 32), 2), "1" + std::string(32, '0'));
    // An octal digit covers three bits, which does not divide 32: bit 32 falls in the eleventh
    // octal digit with value 4, followed by ten zeros.
    EXPECT_EQ(to_str_radix(BigUint(uint64_t(1) << 32), 8), "40000000000");
    EXPECT_EQ(to_str_radix(BigUint(35), 36), "z");
    EXPECT_EQ(I(-42).to_string(), "-42");
    EXPECT_EQ(I(0).to_string(), "0");
}

TEST(BigUintRadix, LongDecimalKeepsInnerZeros) {
    // 10^300 + 1 has 299 zeros between its two ones, so a piece of the conversion that lost its
    // leading zeros would shorten the text.
    BigUint big = pow(BigUint(10), 300);
    increment(big);
    std::string text = to_str_radix(big);
    EXPECT_EQ(text, "1" + std::string(299, '0') + "1");
    // A 40-digit magnitude goes through the split conversion; compare with
    // text built by repeated division.
    std::mt19937_64 rng(3);
    BigUint n = random_magnitude(rng, 40);
    std::string slow;
    BigUint m = n;
    while (!m.is_zero()) slow.push_back(char('0' + div_rem_by_digit(m, 10)));
    // Repeated division yields the lowest digit first, so the text is reversed into reading order.
    std::reverse(slow.begin(), slow.end());
    EXPECT_EQ(to_str_radix(n), slow);
    EXPECT_EQ(from_str_radix(slow, 10).value(), n);
}

// The conversion asks its stop check between steps: answering no gives the
// same text; answering yes at any step gives none.
TEST(BigUintRadix, StopCheckedConversion) {
    std::mt19937_64 rng(5);
    BigUint n = random_magnitude(rng, 400);
    struct Counter {
        uint32_t asked = 0;
        uint32_t stop_at = 0;  // 0: never
        static bool ask(void* data) {
            auto* c = static_cast<Counter*>(data);
            // The count goes up before the comparison, so the first question is number 1 and a
            // stop_at of 0 is not matched.
            return ++c->asked == c->stop_at;
        }
    };
    Counter never;
    std::optional<std::string> text = to_str_radix(n, 10, StopCheck{&never, &Counter::ask});
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, to_str_radix(n, 10));
    // With at least four questions, never.asked / 2 below is not 0, which would mean never
    // stopping.
    EXPECT_GT(never.asked, 3u);
    // Stops at the first, second, middle and last question of the complete run counted above.
    for (uint32_t at : {1u, 2u, never.asked / 2, never.asked}) {
        Counter stopping{0, at};
        EXPECT_FALSE(to_str_radix(n, 10, StopCheck{&stopping, &Counter::ask}).has_value()) << at;
        // An equal count shows that the conversion asked nothing more after the yes.
        EXPECT_EQ(stopping.asked, at);
    }
    // Powers of two need no division and are not asked.
    Counter hex;
    EXPECT_EQ(to_str_radix(n, 16, StopCheck{&hex, &Counter::ask}), to_str_radix(n, 16));
    EXPECT_EQ(hex.asked, 0u);
}

TEST(BigUintRadix, ParsesAndRejects) {
    struct Case {
        const char* text;
        uint32_t radix;
        // Where a value is given, the error field is ignored. A separator may not come first, even
        // after "+", so "+_5" and "_5" are rejected while "1_000" is read as 1000.
        std::optional<uint64_t> value;  // none: error
        ParseBigIntError error;
    } cases[] = {
        {"", 10, {}, ParseBigIntError::Empty},
        {"+", 10, {}, ParseBigIntError::Empty},
        {"+5", 10, 5, {}},
        {"++5", 10, {}, ParseBigIntError::InvalidDigit},
        {"+_5", 10, {}, ParseBigIntError::InvalidDigit},
        {"_5", 10, {}, ParseBigIntError::InvalidDigit},
        {"5x", 10, {}, ParseBigIntError::InvalidDigit},
        {"1_000", 10, 1000, {}},
        {"8", 8, {}, ParseBigIntError::InvalidDigit},
        {"777", 8, 511, {}},
        {"FF", 16, 255, {}},
        {"ff", 16, 255, {}},
        {"1234567890", 10, 1234567890, {}},
        {"zz", 36, 35 * 36 + 35, {}},
        {"000", 10, 0, {}},
    };
    for (const Case& c : cases) {
        auto r = from_str_radix(c.text, c.radix);
        if (c.value) {
            ASSERT_TRUE(r.has_value()) << c.text;
            EXPECT_EQ(r->to_u64(), c.value) << c.text;
        } else {
            // Must stop the test here, since error() may not be read from a result that holds a
            // value.
            ASSERT_FALSE(r.has_value()) << c.text;
            EXPECT_EQ(r.error(), c.error) << c.text;
        }
    }
}

TEST(BigInteger, ConversionsAndOrder) {
    EXPECT_EQ(BigInteger::from_f64(-3.9)->to_i64(), -3);
    EXPECT_EQ(BigInteger::from_f64(0.5)->sign, Sign::Zero);
    EXPECT_FALSE(BigInteger::from_f64(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(BigInteger::from_f64(-std::numeric_limits<double>::infinity()));
    // 2^70 is 4 * 16^17, a 4 followed by 17 zeros.
    EXPECT_EQ(BigInteger::from_f64(0x1p70)->to_string(16), "400000000000000000");
    // The magnitude 2^63 fits only as a negative value; the next line shows that +2^63 gives none.
    EXPECT_EQ(I(INT64_MIN).to_i64(), INT64_MIN);
    EXPECT_FALSE(add(I(INT64_MAX), I(1)).to_i64());
    EXPECT_EQ(BigInteger::from_i128(-(int64_t(1) << 36), 0).to_string(16),
              "-1" + std::string(25, '0'));
    // The value is high * 2^64 + low, so -2^64 + (2^64 - 1) = -1, and with a low half of 0 it is
    // -2^64.
    EXPECT_EQ(BigInteger::from_i128(-1, ~uint64_t(0)).to_string(), "-1");
    EXPECT_EQ(BigInteger::from_i128(-1, 0).to_string(16), "-10000000000000000");
    EXPECT_EQ(BigInteger::from_u128(~uint64_t(0), ~uint64_t(0)).to_string(16),
              std::string(32, 'f'));
    EXPECT_EQ(BigInteger::from_u128(0, 0).sign, Sign::Zero);
    EXPECT_TRUE(cmp(I(-5), I(3)) < 0);
    EXPECT_TRUE(cmp(I(-5), I(-6)) > 0);
    EXPECT_EQ(sub(I(-5), I(-5)).sign, Sign::Zero);
    EXPECT_EQ(add(I(-5), I(3)), I(-2));
    EXPECT_EQ(add(I(3), I(-5)), I(-2));
    EXPECT_EQ(sub(I(0), I(7)), I(-7));
    // The remainder takes the sign of the dividend, whatever the divisor's sign.
    EXPECT_EQ(rem(I(-7), I(2)), I(-1));
    EXPECT_EQ(rem(I(7), I(-2)), I(1));
    EXPECT_EQ(rem_of_i64(-7, I(3)), I(-1));
}

TEST(BigInteger, RemaindersBySmallAndLargeDivisors) {
    const BigInteger two64_plus7 = add(shl(I(1), 64), I(7));
    struct Case {
        BigInteger a, b, want;
    } cases[] = {
        {two64_plus7, I(0xFFFF), I(8)},         // half-digit divisor: 2^16 = 1 (mod 65535)
        {neg(two64_plus7), I(0x10000), I(-7)},  // full-digit divisor, sign of the dividend
        {I(5), shl(I(1), 40), I(5)},            // a smaller dividend is the remainder
        {I(-6), I(3), I(0)},
        {add(shl(I(3), 100), I(5)), neg(shl(I(1), 100)), I(5)},  // long division
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rem(c.a, c.b), c.want) << c.a.to_string() << " rem " << c.b.to_string();
        EXPECT_EQ(rem(BigInteger(c.a), c.b), c.want)
            << c.a.to_string() << " rem " << c.b.to_string();
    }
    EXPECT_EQ(rem(I(-6), I(3)).sign, Sign::Zero);
    // A 64-bit dividend: divisors of one or two digits use the 64-bit
    // remainder; longer ones leave the dividend.
    EXPECT_EQ(rem_of_i64(INT64_MIN, I(3)), I(-2));
    EXPECT_EQ(rem_of_i64((int64_t(1) << 62) + 5, shl(I(1), 32)), I(5));
    EXPECT_EQ(rem_of_i64(-7, shl(I(1), 40)), I(-7));
    EXPECT_EQ(rem_of_i64(-100, shl(I(1), 70)), I(-100));
    EXPECT_EQ(rem_of_i64(0, I(5)).sign, Sign::Zero);
    // The divisor's magnitude is 2^63, a full two digits and equal to the dividend's.
    EXPECT_EQ(rem_of_i64(INT64_MIN, neg(shl(I(1), 63))), I(0));
}

TEST(BigUintBits, OrInPlaceTakesTheLongerOperandsDigits) {
    BigUint a = BigUint::from_slice(std::vector<Digit>{1, 2});
    // 1 | 4 = 5 and 2 | 0 = 2; the third digit, 8, is taken over as it is.
    bitor_in_place(a, BigUint::from_slice(std::vector<Digit>{4, 0, 8}));
    EXPECT_EQ(D(a), (std::vector<Digit>{5, 2, 8}));
    BigUint b = BigUint::from_slice(std::vector<Digit>{7, 7, 7});
    // The shorter operand touches just the lowest digit: 7 | 8 = 15.
    bitor_in_place(b, BigUint(8));
    EXPECT_EQ(D(b), (std::vector<Digit>{15, 7, 7}));
}

TEST(BigUintDeath, BrokenInvariantsStop) {
    // The death tests run the statement in a child process and match the text as a pattern against
    // its error output.
    EXPECT_DEATH(sub(BigUint(1), BigUint(2)),
                 "Cannot subtract b from a because b is larger than a.");
    EXPECT_DEATH(div_rem(BigUint(1), BigUint()), "attempt to divide by zero");
    // 2^62 is the largest power of two that a signed 64-bit integer holds, so 62 is the last
    // accepted exponent.
    EXPECT_EQ(pow2_i64(62), int64_t(1) << 62);
    EXPECT_DEATH(pow2_i64(63), "attempt to multiply with overflow");
    EXPECT_DEATH(pow2_i64(64), "attempt to multiply with overflow");
}

}  // namespace
