// Date strings: the strict ISO date-time form.
#include <cmath>
#include <cstdint>
#include <optional>

#include "korva/korva_vm/builtins/date_builtins.h"

namespace korva {

namespace {

// A forward reader over the bytes of the text.
struct Reader {
    std::string_view text;
    size_t at = 0;

    bool done() const { return at >= text.size(); }
    char peek() const { return done() ? '\0' : text[at]; }
    bool take(char c) {
        if (peek() != c) return false;
        ++at;
        return true;
    }
    // Exactly `n` ASCII digits.
    std::optional<uint32_t> digits(size_t n) {
        if (text.size() - at < n) return std::nullopt;
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') return std::nullopt;
            v = v * 10 + uint32_t(c - '0');
        }
        at += n;
        return v;
    }
    std::optional<uint32_t> digits_in(size_t n, uint32_t low, uint32_t high) {
        const size_t start = at;
        std::optional<uint32_t> v = digits(n);
        if (v && (*v < low || *v > high)) {
            at = start;
            return std::nullopt;
        }
        return v;
    }
};

// The strict ISO form: YYYY[-MM[-DD]][THH:mm[:ss[.sss]][Z|(+|-)HH[:mm]]]
// and the six-digit signed years. Date-only forms are UTC, date-time
// forms without a designator local.
std::optional<double> parse_iso_strict(Agent& agent, std::string_view text) {
    Reader r{text};
    int32_t year = 0;
    if (r.peek() == '+' || r.peek() == '-') {
        const bool negative = r.peek() == '-';
        ++r.at;
        std::optional<uint32_t> y = r.digits(6);
        if (!y || (negative && *y == 0)) return std::nullopt;
        year = negative ? -int32_t(*y) : int32_t(*y);
    } else {
        std::optional<uint32_t> y = r.digits(4);
        if (!y) return std::nullopt;
        year = int32_t(*y);
    }
    uint32_t month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
    int64_t offset_minutes = 0;
    bool local = false;
    if (r.take('-')) {
        std::optional<uint32_t> m = r.digits_in(2, 1, 12);
        if (!m) return std::nullopt;
        month = *m;
        if (r.take('-')) {
            std::optional<uint32_t> d = r.digits_in(2, 1, 31);
            if (!d) return std::nullopt;
            day = *d;
        }
    }
    if (r.take('T')) {
        std::optional<uint32_t> h = r.digits_in(2, 0, 24);
        if (!h || !r.take(':')) return std::nullopt;
        std::optional<uint32_t> mi = r.digits_in(2, 0, 59);
        if (!mi) return std::nullopt;
        hour = *h;
        minute = *mi;
        if (r.take(':')) {
            std::optional<uint32_t> s = r.digits_in(2, 0, 59);
            if (!s) return std::nullopt;
            second = *s;
            if (r.take('.')) {
                std::optional<uint32_t> f = r.digits(3);
                if (!f) return std::nullopt;
                ms = *f;
            }
        }
        if (r.done()) {
            local = true;
        } else if (!r.take('Z')) {
            const char sign = r.peek();
            if (sign != '+' && sign != '-') return std::nullopt;
            ++r.at;
            std::optional<uint32_t> oh = r.digits_in(2, 0, 23);
            if (!oh) return std::nullopt;
            uint32_t om = 0;
            if (r.take(':')) {
                std::optional<uint32_t> m = r.digits_in(2, 0, 59);
                if (!m) return std::nullopt;
                om = *m;
            }
            const int64_t total = int64_t(*oh) * 60 + om;
            offset_minutes = sign == '+' ? -total : total;
        }
        if (hour == 24 && (minute != 0 || second != 0 || ms != 0)) return std::nullopt;
    }
    if (!r.done()) return std::nullopt;
    double t = make_date(make_day(year, double(month) - 1, day),
                         (second * kMsPerSecond + (minute * kMsPerMinute + hour * kMsPerHour)) + ms);
    t = local ? utc_time(agent, t) : t + double(offset_minutes) * kMsPerMinute;
    t = time_clip(t);
    if (std::isnan(t)) return std::nullopt;
    return t;
}

}  // namespace

double parse_date_string(Agent& agent, std::string_view text) {
    if (std::optional<double> t = parse_iso_strict(agent, text)) return *t;
    return std::nan("");
}

}  // namespace korva
