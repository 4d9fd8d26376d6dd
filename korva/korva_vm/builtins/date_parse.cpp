// Date strings: the strict ISO date-time form on the text itself, then on a
// normalised copy of its start a lenient ISO-like reader and a free-form
// reader of numbers, month names, zone names and comments.
#include <cmath>
#include <cstdint>
#include <array>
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
        // The position never passes the end, so the subtraction cannot wrap. It moves only once
        // all n digits are read, so a failed read consumes nothing.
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
        // Hour 24 passes here and is checked once the whole time is known: only 24:00:00.000 is
        // kept, so 2020-01-01T24:00 is midnight at the start of January 2.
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
            // Stored as the minutes to add to reach UTC, so the sign is turned round: +05:30 gives
            // 330 and is kept as -330. Fields::offset has the opposite sign.
            offset_minutes = sign == '+' ? -total : total;
        }
        if (hour == 24 && (minute != 0 || second != 0 || ms != 0)) return std::nullopt;
    }
    // Trailing text fails the strict form, +0530 without a colon included; the later readers get
    // another try.
    if (!r.done()) return std::nullopt;
    double t =
        make_date(make_day(year, double(month) - 1, day),
                  (second * kMsPerSecond + (minute * kMsPerMinute + hour * kMsPerHour)) + ms);
    t = local ? utc_time(agent, t) : t + double(offset_minutes) * kMsPerMinute;
    t = time_clip(t);
    if (std::isnan(t)) return std::nullopt;
    return t;
}

// --- the normalised copy --------------------------------------------------------

constexpr size_t kNormalisedUnits = 127;

// At most 127 UTF-16 units of the text, one byte each: the spaces of
// Unicode as ' ', the minus sign as '-', other units above U+00FF as 'x'.
// Reads past the end give NUL.
struct Normalised {
    std::array<char, kNormalisedUnits + 1> bytes{};
    size_t size = 0;

    char at(size_t i) const { return i < size ? bytes[i] : '\0'; }
    // The guard is for the second half of a surrogate pair: normalise checks the room once per
    // code point, yet may push twice.
    void push(uint32_t unit) {
        if (size >= kNormalisedUnits) return;
        char c = 'x';
        // U+00A0 is below U+0100, so the space test has to come before the branch that keeps such
        // units as they are.
        if ((unit >= 0x09 && unit <= 0x0D) || unit == 0x20 || unit == 0xA0 || unit == 0x1680 ||
            (unit >= 0x2000 && unit <= 0x200A) || unit == 0x202F || unit == 0x205F ||
            unit == 0x3000 || unit == 0xFEFF)
            c = ' ';
        else if (unit == 0x2212)
            c = '-';
        else if (unit <= 0xFF)
            c = char(uint8_t(unit));
        bytes[size++] = c;
    }
};

// Decodes UTF-8 by the lead byte and counts in UTF-16 units: U+1F600 becomes D83D and DE00 and so
// takes two of the 127 places, as two 'x' bytes.
Normalised normalise(std::string_view text) {
    Normalised out;
    size_t i = 0;
    while (i < text.size() && out.size < kNormalisedUnits) {
        const uint8_t b = uint8_t(text[i]);
        uint32_t cp = b;
        size_t len = 1;
        if (b >= 0xF0) {
            len = 4;
            cp = b & 0x07;
        } else if (b >= 0xE0) {
            len = 3;
            cp = b & 0x0F;
        } else if (b >= 0xC0) {
            len = 2;
            cp = b & 0x1F;
        }
        // A sequence cut off by the end of the text is shortened, so the loop below reads no byte
        // past it.
        if (i + len > text.size()) len = text.size() - i;
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (uint8_t(text[i + k]) & 0x3F);
        i += len;
        if (cp > 0xFFFF) {
            out.push(0xD800 + ((cp - 0x10000) >> 10));
            out.push(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out.push(cp);
        }
    }
    return out;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}

// A further digit is taken only while the value is at or below this limit, so a number stays under
// 1'000'000'000 and cannot overflow.
constexpr uint64_t kDigitLimit = 99'999'999;

// The fields the lenient and the free-form reader fill.
struct Fields {
    // When time_value_of reads them, month is 0-based and offset counts minutes east of UTC,
    // ignored while local is true. The free-form reader keeps month 1-based until its last step.
    // The year 2001 stays when a free-form text names none, so "Mar 5" is March 5, 2001.
    int64_t year = 2001, month = 0, day = 1, hour = 0, minute = 0, second = 0, ms = 0, offset = 0;
    bool local = true;
};

// A zone offset at `pos`: "Z", or a sign and digits (two or four when
// strict; the last pairs dropped past four when lenient), optionally
// ":mm" after one or two digits. Minutes east of UTC.
std::optional<int64_t> read_offset(const Normalised& b, size_t& pos, bool strict) {
    size_t p = pos;
    if (b.at(p) == 'Z') {
        pos = p + 1;
        return 0;
    }
    const char sign = b.at(p);
    if (sign != '+' && sign != '-') return std::nullopt;
    ++p;
    if (!is_digit(b.at(p))) return std::nullopt;
    uint64_t value = 0;
    int n = 0;
    while (is_digit(b.at(p)) && value <= kDigitLimit) {
        value = value * 10 + uint64_t(b.at(p) - '0');
        ++n;
        ++p;
    }
    if (strict && n != 2 && n != 4) return std::nullopt;
    // Pairs are cut from the right until three or four digits are left: +123456 becomes 1234, read
    // as 12:34, and +12345 becomes 123, read as 1:23.
    while (n > 4) {
        value /= 100;
        n -= 2;
    }
    uint64_t hours = value, minutes = 0;
    // Three or four digits hold both parts: 530 is 5 hours and 30 minutes. With one or two, the
    // value is the hours and the minutes need a colon, as in +5:30.
    if (n >= 3) {
        hours = value / 100;
        minutes = value % 100;
    } else if (b.at(p) == ':') {
        if (!is_digit(b.at(p + 1)) || !is_digit(b.at(p + 2))) return std::nullopt;
        minutes = uint64_t(b.at(p + 1) - '0') * 10 + uint64_t(b.at(p + 2) - '0');
        p += 3;
    }
    if (minutes > 59 || hours > 23) return std::nullopt;
    pos = p;
    const int64_t total = int64_t(hours * 60 + minutes);
    return sign == '+' ? total : -total;
}

// Exactly `n` digits at `pos`.
std::optional<int64_t> fixed_digits(const Normalised& b, size_t& pos, size_t n) {
    int64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = b.at(pos + i);
        if (!is_digit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    pos += n;
    return v;
}

// '.' or ',' and 1 to 9 digits: the milliseconds of the first three.
std::optional<int64_t> read_fraction(const Normalised& b, size_t& pos) {
    const char mark = b.at(pos);
    if ((mark != '.' && mark != ',') || !is_digit(b.at(pos + 1))) return std::nullopt;
    size_t p = pos + 1;
    int64_t ms = 0;
    int n = 0;
    constexpr int64_t kScale[3] = {100, 10, 1};
    // Digits after the third are consumed but not rounded in: .5 is 500 ms and .1239 is 123 ms. A
    // tenth digit is left unread.
    while (is_digit(b.at(p)) && n < 9) {
        if (n < 3) ms += (b.at(p) - '0') * kScale[n];
        ++n;
        ++p;
    }
    pos = p;
    return ms;
}

// Invalid ends the parse with NaN. FreeForm hands the same text to the free-form reader, which
// resets the fields, so values half written by the lenient reader have no effect.
enum class Lenient : uint8_t { Accepted, Invalid, FreeForm };

// The ISO-like form: signed six-digit or four-digit year, optional month
// and day, optional time with a fraction of any precision and an offset.
Lenient read_lenient_iso(const Normalised& b, Fields& f) {
    size_t p = 0;
    const char first = b.at(0);
    if (first == '+' || first == '-') {
        p = 1;
        std::optional<int64_t> y = fixed_digits(b, p, 6);
        if (!y || (first == '-' && *y == 0)) return Lenient::FreeForm;
        f.year = first == '-' ? -*y : *y;
    } else {
        std::optional<int64_t> y = fixed_digits(b, p, 4);
        if (!y) return Lenient::FreeForm;
        f.year = *y;
    }
    // UTC holds for a date alone. A time sets local again, and an offset after it clears local
    // once more, so the order of these assignments decides the zone.
    f.local = false;
    if (b.at(p) == '-') {
        ++p;
        std::optional<int64_t> m = fixed_digits(b, p, 2);
        // Only the lower bound is tested here. 2020-13-01 is accepted by this reader and then
        // becomes NaN in time_value_of, while 2020-1-5 lacks the two digits and goes to the
        // free-form reader, which takes it as January 5, local time.
        if (!m || *m < 1) return Lenient::FreeForm;
        f.month = *m - 1;
        if (b.at(p) == '-') {
            ++p;
            std::optional<int64_t> d = fixed_digits(b, p, 2);
            if (!d || *d < 1) return Lenient::FreeForm;
            f.day = *d;
        }
    }
    if (b.at(p) == 'T') {
        ++p;
        std::optional<int64_t> h = fixed_digits(b, p, 2);
        // After the date part and a T there is no way back to the free form: a missing hour, colon
        // or minute makes the date invalid.
        if (!h || b.at(p) != ':') return Lenient::Invalid;
        ++p;
        std::optional<int64_t> mi = fixed_digits(b, p, 2);
        if (!mi) return Lenient::Invalid;
        f.hour = *h;
        f.minute = *mi;
        f.local = true;
        if (b.at(p) == ':') {
            ++p;
            std::optional<int64_t> s = fixed_digits(b, p, 2);
            if (!s) return Lenient::FreeForm;
            f.second = *s;
            if (std::optional<int64_t> ms = read_fraction(b, p)) f.ms = *ms;
        }
    }
    if (b.at(p) != '\0') {
        std::optional<int64_t> offset = read_offset(b, p, true);
        // A space after the date lands here too, so 2020-01-01 10:00 is read by the free-form
        // reader, as local time.
        if (!offset) return Lenient::FreeForm;
        f.offset = *offset;
        f.local = false;
        if (b.at(p) != '\0') return Lenient::FreeForm;
    }
    return Lenient::Accepted;
}

constexpr std::string_view kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
// After the three letters of a month, everything up to one of these is skipped: the rest of
// "March", and also a point or comma.
constexpr std::string_view kMonthStops = "0123456789 -/(";

struct ZoneName {
    std::string_view name;
    int16_t offset;
};
// Minutes east of UTC. The first name that matches as a prefix wins, so UTC has to precede UT,
// which would otherwise leave a C behind, refused as an unknown word once a field has been seen.
constexpr ZoneName kZoneNames[] = {
    {"GMT", 0},    {"UTC", 0},    {"UT", 0},     {"Z", 0},      {"EDT", -240}, {"EST", -300},
    {"CDT", -300}, {"CST", -360}, {"MDT", -360}, {"MST", -420}, {"PDT", -420}, {"PST", -480},
    {"WET", 0},    {"WEST", 60},  {"CET", 60},   {"CEST", 120}, {"EET", 120},  {"EEST", 180},
};

bool matches_folded(const Normalised& b, size_t pos, std::string_view word) {
    for (size_t i = 0; i < word.size(); ++i)
        if (lower(b.at(pos + i)) != lower(word[i])) return false;
    return true;
}

int64_t two_digit_year(int64_t v) {
    // 49 becomes 2049 and 50 becomes 1950.
    if (v >= 100) return v;
    return v + 1900 + (v < 50 ? 100 : 0);
}

// Digits at `p` while they come, stopping when the value passes the limit
// with another digit to come. None when that happens (nothing consumed).
struct DigitRun {
    int64_t value;
    size_t digits;
};
std::optional<DigitRun> read_number(const Normalised& b, size_t& pos) {
    size_t p = pos;
    int64_t v = 0;
    size_t n = 0;
    while (is_digit(b.at(p))) {
        // 999999999 is still read, but a tenth digit after it gives none. The position is then
        // unmoved, and the free-form reader treats the digits as a word.
        if (uint64_t(v) > kDigitLimit) return std::nullopt;
        v = v * 10 + (b.at(p) - '0');
        ++n;
        ++p;
    }
    pos = p;
    return DigitRun{v, n};
}

// One or two digits.
std::optional<int64_t> short_number(const Normalised& b, size_t& pos) {
    if (!is_digit(b.at(pos))) return std::nullopt;
    int64_t v = b.at(pos++) - '0';
    if (is_digit(b.at(pos))) v = v * 10 + (b.at(pos++) - '0');
    return v;
}

// The free-form reader: false when the text is not a date.
bool read_free_form(const Normalised& b, Fields& f) {
    f = Fields{};
    f.month = 1;
    bool year_seen = false, month_seen = false, time_seen = false;
    // Numbers from 1 to 31 wait here in text order, as only the end of the text tells which is
    // month, day or year.
    std::array<int64_t, 3> pending{};
    size_t pending_count = 0;
    size_t p = 0;
    for (;;) {
        while (b.at(p) == ' ') ++p;
        const char c = b.at(p);
        if (c == '\0') break;
        // Separators after a token are skipped, except after a zone name or am and pm. In 10:00
        // GMT-0500 the sign must survive, to be read next as the offset -300 that replaces the 0
        // of GMT.
        bool separators = true;
        bool handled = false;
        if (c == '+' || c == '-') {
            handled = true;
            size_t q = p;
            std::optional<int64_t> offset;
            if (time_seen) offset = read_offset(b, q, false);
            if (offset) {
                f.offset = *offset;
                f.local = false;
                p = q;
            } else {
                q = p + 1;
                std::optional<DigitRun> n = is_digit(b.at(q)) ? read_number(b, q) : std::nullopt;
                if (!n) {
                    p = p + 1;
                } else {
                    if (c == '-' && n->value == 0) return false;
                    f.year = c == '-' ? -n->value : n->value;
                    year_seen = true;
                    p = q;
                }
            }
        } else if (is_digit(c)) {
            size_t q = p;
            if (std::optional<DigitRun> n = read_number(b, q)) {
                handled = true;
                p = q;
                if (b.at(p) == ':') {
                    ++p;
                    std::optional<int64_t> minute = short_number(b, p);
                    if (!minute) return false;
                    const char after = b.at(p);
                    if (after != '\0' && after != ' ' && after != ':') return false;
                    // The colon made the number an hour, whatever its size; time_value_of checks
                    // the range. A later time replaces an earlier one whole, hence the seconds and
                    // milliseconds are cleared.
                    f.hour = n->value;
                    f.minute = *minute;
                    f.second = 0;
                    f.ms = 0;
                    if (after == ':') {
                        ++p;
                        std::optional<int64_t> second = short_number(b, p);
                        if (!second) return false;
                        f.second = *second;
                        if (std::optional<int64_t> ms = read_fraction(b, p)) f.ms = *ms;
                    }
                    time_seen = true;
                } else if (n->digits > 2) {
                    if (year_seen) return false;
                    f.year = n->value;
                    year_seen = true;
                } else if (n->value >= 1 && n->value <= 31) {
                    if (pending_count == pending.size()) return false;
                    pending[pending_count++] = n->value;
                } else {
                    // 0 and 32 to 99 can be neither month nor day, so they are a year at once: 0
                    // is 2000 and 75 is 1975.
                    if (year_seen) return false;
                    f.year = two_digit_year(n->value);
                    year_seen = true;
                }
            }
        }
        if (!handled) {
            handled = true;
            std::optional<size_t> month;
            for (size_t m = 0; m < 12 && !month; ++m)
                if (matches_folded(b, p, kMonthNames.substr(m * 3, 3))) month = m;
            const ZoneName* zone = nullptr;
            if (!month)
                for (const ZoneName& z : kZoneNames)
                    if (matches_folded(b, p, z.name)) {
                        zone = &z;
                        break;
                    }
            if (month) {
                f.month = int64_t(*month) + 1;
                month_seen = true;
                p += 3;
                while (b.at(p) != '\0' && kMonthStops.find(b.at(p)) == std::string_view::npos) ++p;
            } else if (time_seen && (matches_folded(b, p, "am") || matches_folded(b, p, "pm"))) {
                // 12 am is hour 0 and 12 pm stays 12; 1 pm becomes 13. An hour of 13 with pm
                // becomes 25 and is refused by time_value_of.
                if (lower(c) == 'a') {
                    if (f.hour > 12) return false;
                    if (f.hour == 12) f.hour = 0;
                } else if (f.hour != 12) {
                    f.hour += 12;
                }
                p += 2;
                separators = false;
            } else if (zone) {
                f.offset = zone->offset;
                f.local = false;
                p += zone->name.size();
                separators = false;
            } else if (c == '(') {
                int depth = 0;
                // Comments may nest; depth returns to 0 at the matching bracket. One left open
                // meets the NUL and refuses the text, which also ends the loop.
                do {
                    const char k = b.at(p);
                    if (k == '\0') return false;
                    if (k == '(') ++depth;
                    if (k == ')') --depth;
                    ++p;
                } while (depth > 0);
            } else if (c == ')') {
                return false;
            } else {
                // An unknown word, such as a weekday, may only come before the first date or time
                // field. A token that starts with / moves nothing here and relies on the separator
                // loop below for progress.
                if (year_seen || month_seen || time_seen || pending_count > 0) return false;
                while (b.at(p) != '\0' && b.at(p) != ' ' && b.at(p) != '(' && b.at(p) != '-' &&
                       b.at(p) != '/')
                    ++p;
            }
        }
        if (separators)
            while (b.at(p) == ',' || b.at(p) == '-' || b.at(p) == '.' || b.at(p) == '/') ++p;
    }

    // A date has at most three parts, so Jan 1 2 2020 fails. With this bound, two pending numbers
    // and a year imply that no month name was seen.
    if (pending_count + (year_seen ? 1 : 0) + (month_seen ? 1 : 0) > 3) return false;
    switch (pending_count) {
        case 0:
            if (!year_seen) return false;
            f.day = 1;
            break;
        case 1:
            // 5 Mar 2020 takes 5 as the day; 5/2020 has no month name and takes it as the month,
            // giving May 1.
            if (month_seen) {
                f.day = pending[0];
            } else {
                f.month = pending[0];
                f.day = 1;
            }
            break;
        case 2:
            // 5 Mar 20 is March 5, 2020. Without a month name the month comes first: 3/5/2020 is
            // March 5, and 3/5 falls in 2001.
            if (month_seen && !year_seen) {
                f.year = two_digit_year(pending[1]);
                f.day = pending[0];
            } else {
                f.month = pending[0];
                f.day = pending[1];
            }
            break;
        default:
            f.year = two_digit_year(pending[2]);
            f.month = pending[0];
            f.day = pending[1];
            break;
    }
    if (f.month < 1 || f.day < 1) return false;
    // Back to 0-based for make_day. A month above 12, as in 13/5/2020, is left for time_value_of
    // to refuse.
    f.month -= 1;
    return true;
}

// The range check and the time value of the fields of the lenient and the
// free-form reader.
double time_value_of(Agent& agent, const Fields& f) {
    // The day is checked against 31, not against the length of the month: 2/30/2020 passes, and
    // make_day carries it over to March 1.
    if (f.month < 0 || f.month > 11 || f.day > 31 || f.hour > 24 || f.minute > 59 || f.second > 59)
        return std::nan("");
    if (f.hour == 24 && (f.minute != 0 || f.second != 0 || f.ms != 0)) return std::nan("");
    double t = make_date(make_day(double(f.year), double(f.month), double(f.day)),
                         double(f.hour) * kMsPerHour + double(f.minute) * kMsPerMinute +
                             double(f.second) * kMsPerSecond + double(f.ms));
    // The offset is east of UTC, so it is subtracted: 10:00 GMT+0200 is 08:00 UTC.
    t = f.local ? utc_time(agent, t) : t - double(f.offset) * kMsPerMinute;
    return time_clip(t);
}

}  // namespace

double parse_date_string(Agent& agent, std::string_view text) {
    if (std::optional<double> t = parse_iso_strict(agent, text)) return *t;
    const Normalised normalised = normalise(text);
    Fields fields;
    switch (read_lenient_iso(normalised, fields)) {
        case Lenient::Accepted:
            return time_value_of(agent, fields);
        case Lenient::Invalid:
            return std::nan("");
        case Lenient::FreeForm:
            break;
    }
    if (!read_free_form(normalised, fields)) return std::nan("");
    return time_value_of(agent, fields);
}

}  // namespace korva
