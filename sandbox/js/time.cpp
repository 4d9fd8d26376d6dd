#include "sandbox/js/time.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/system/clock.h"

namespace sandbox::js {
namespace {

std::atomic<Clock> g_clock{nullptr};

constexpr uint32_t kNanosPerSec = 1'000'000'000;

// `m` × 10^9 × 2^-`shift`, rounded to the nearest integer, ties to even.
// `m` < 2^53 and 0 < `shift`, so the product fits in 83 bits.
uint64_t scale_fraction(uint64_t m, int shift) {
    // 128-bit product hi:lo = m × 10^9.
    const uint64_t lo32 = (m & 0xFFFF'FFFFu) * kNanosPerSec;
    const uint64_t hi32 = (m >> 32) * kNanosPerSec;
    uint64_t lo = lo32 + (hi32 << 32);
    uint64_t hi = (hi32 >> 32) + (lo < lo32 ? 1 : 0);
    if (shift >= 128) return 0;
    // Quotient and remainder of hi:lo >> shift.
    uint64_t q, rem_hi, rem_lo;  // remainder as a 128-bit value
    if (shift >= 64) {
        q = shift == 64 ? hi : hi >> (shift - 64);
        rem_hi = shift == 64 ? 0 : hi & ((uint64_t{1} << (shift - 64)) - 1);
        rem_lo = lo;
    } else {
        q = (lo >> shift) | (hi << (64 - shift));
        rem_hi = 0;
        rem_lo = lo & ((uint64_t{1} << shift) - 1);
    }
    // Compare the remainder with half of 2^shift.
    uint64_t half_hi = 0, half_lo = 0;
    if (shift - 1 >= 64)
        half_hi = uint64_t{1} << (shift - 1 - 64);
    else
        half_lo = uint64_t{1} << (shift - 1);
    bool above = rem_hi > half_hi || (rem_hi == half_hi && rem_lo > half_lo);
    bool tie = rem_hi == half_hi && rem_lo == half_lo;
    if (above || (tie && (q & 1) != 0)) ++q;
    return q;
}

}  // namespace

Duration duration_from_seconds(double seconds) {
    if (!(seconds > 0)) return Duration{};  // negative, zero or NaN
    if (seconds >= 18446744073709551616.0) return Duration{0x7FFF'FFFF'FFFF'FFFFu, 999'999'999};
    double whole = std::floor(seconds);
    double fraction = seconds - whole;  // exact
    Duration d{static_cast<uint64_t>(whole), 0};
    if (fraction > 0) {
        uint64_t bits = std::bit_cast<uint64_t>(fraction);
        int exponent = static_cast<int>((bits >> 52) & 0x7FF);
        uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
        int shift;
        if (exponent == 0) {
            shift = 1074;  // subnormal: mantissa × 2^-1074
        } else {
            mantissa |= uint64_t{1} << 52;
            shift = 1075 - exponent;  // value = mantissa × 2^(exponent - 1075)
        }
        uint64_t nanos = scale_fraction(mantissa, shift);
        if (nanos >= kNanosPerSec) {
            d.secs += 1;
            nanos -= kNanosPerSec;
        }
        d.nanos = static_cast<uint32_t>(nanos);
    }
    return d;
}

std::optional<Instant> add_duration(Instant at, Duration d) {
    uint64_t secs = at.secs + d.secs;
    if (secs < at.secs) return std::nullopt;
    uint32_t nanos = at.nanos + d.nanos;
    if (nanos >= kNanosPerSec) {
        nanos -= kNanosPerSec;
        if (secs == UINT64_MAX) return std::nullopt;
        ++secs;
    }
    return Instant{secs, nanos};
}

std::optional<uint32_t> wait_millis(Instant deadline, Instant now) {
    uint64_t secs = deadline.secs - now.secs;
    uint32_t nanos;
    if (deadline.nanos >= now.nanos) {
        nanos = deadline.nanos - now.nanos;
    } else {
        --secs;
        nanos = deadline.nanos + kNanosPerSec - now.nanos;
    }
    if (secs > UINT64_MAX / 1000) return std::nullopt;
    uint64_t millis = secs * 1000;
    uint64_t part = nanos / 1'000'000 + (nanos % 1'000'000 != 0 ? 1 : 0);
    if (millis > UINT64_MAX - part) return std::nullopt;
    millis += part;
    if (millis >= 0xFFFF'FFFFu) return std::nullopt;
    return static_cast<uint32_t>(millis);
}

Instant steady_now() {
    int64_t ns = platform::steady_nanos();
    return Instant{static_cast<uint64_t>(ns / kNanosPerSec),
                   static_cast<uint32_t>(ns % kNanosPerSec)};
}

void set_clock_for_testing(Clock clock) {
    g_clock.store(clock, std::memory_order_release);
}

Instant clock_now() {
    Clock clock = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? clock() : steady_now();
}

}  // namespace sandbox::js
