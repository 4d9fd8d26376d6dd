// The text forms of a time value: the local date and time texts, the UTC
// text and the ISO text.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "korva/korva_vm/builtins/date_builtins.h"

namespace korva {

namespace {

// Indexed by week_day, which returns 0 for Sunday.
constexpr std::string_view kWeekDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Indexed by month_from_time, which returns 0 for January.
constexpr std::string_view kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Writes just the last two decimal digits, so 7 becomes "07" and 123 would become "23".
void two_digits(std::string& out, unsigned v) {
    out += char('0' + v / 10 % 10);
    out += char('0' + v % 10);
}

// "-" for a negative year, then at least four digits.
void year_text(std::string& out, int32_t year) {
    // Sixteen bytes hold a sign, the ten digits of the largest 32-bit year and the terminator.
    // Widening to 64 bits first keeps the negation from overflowing. Year -5 comes out as "-0005".
    char digits[16];
    const int64_t y = year;
    std::snprintf(digits, sizeof digits, "%s%04lld", y < 0 ? "-" : "",
                  static_cast<long long>(y < 0 ? -y : y));
    out += digits;
}

void clock_text(std::string& out, double t) {
    two_digits(out, hour_from_time(t));
    out += ':';
    two_digits(out, min_from_time(t));
    out += ':';
    two_digits(out, sec_from_time(t));
}

}  // namespace

// Formats t as it is, so the caller chooses the zone by shifting it beforehand. Time 0 gives "Thu
// Jan 01 1970".
std::string date_string(double t) {
    std::string out;
    out.reserve(16);
    out += kWeekDays[week_day(t)];
    out += ' ';
    out += kMonths[month_from_time(t)];
    out += ' ';
    two_digits(out, date_from_time(t));
    out += ' ';
    year_text(out, year_from_time(t));
    return out;
}

// Ends in " GMT" with no space after it, so that a zone text such as "+0200" can follow directly;
// utc_string uses it with nothing appended.
std::string time_string(double t) {
    std::string out;
    clock_text(out, t);
    out += " GMT";
    return out;
}

// Takes the UTC instant, not local time. The digits come from the magnitude, because flooring a
// negative offset would round away from zero: -12,600,000 ms gives 3 hours and 210 mod 60 = 30
// minutes, so "-0330".
std::string time_zone_string(Agent& agent, double t) {
    const double offset = local_offset_ms(agent, t);
    const double magnitude = std::fabs(offset);
    std::string out(1, offset >= 0 ? '+' : '-');
    two_digits(out, unsigned(std::fmod(std::floor(magnitude / kMsPerHour), 24)));
    two_digits(out, unsigned(std::fmod(std::floor(magnitude / kMsPerMinute), 60)));
    return out;
}

std::string to_date_string(Agent& agent, double t) {
    const double local = local_time(agent, t);
    // Only the first two parts use the shifted time.
    return date_string(local) + " " + time_string(local) + time_zone_string(agent, t);
}

// Differs from date_string in having a comma after the weekday and the day before the month.
std::string utc_string(double t) {
    std::string out;
    out += kWeekDays[week_day(t)];
    out += ", ";
    two_digits(out, date_from_time(t));
    out += ' ';
    out += kMonths[month_from_time(t)];
    out += ' ';
    year_text(out, year_from_time(t));
    out += ' ';
    out += time_string(t);
    return out;
}

std::string iso_string(double t) {
    // Years 0 to 9999 as four digits; the others as a sign and six digits.
    const int64_t y = year_from_time(t);
    char year[16];
    if (y >= 0 && y <= 9999)
        std::snprintf(year, sizeof year, "%04lld", static_cast<long long>(y));
    else
        std::snprintf(year, sizeof year, "%c%06lld", y < 0 ? '-' : '+',
                      static_cast<long long>(y < 0 ? -y : y));
    std::string out(year);
    out += '-';
    // Months count from 0 internally, so January needs the 1 added.
    two_digits(out, month_from_time(t) + 1u);
    out += '-';
    two_digits(out, date_from_time(t));
    out += 'T';
    clock_text(out, t);
    out += '.';
    const unsigned ms = ms_from_time(t);
    // The hundreds digit is written separately since two_digits covers only the rest: 7 ms gives
    // "0" and then "07".
    out += char('0' + ms / 100);
    two_digits(out, ms % 100);
    out += 'Z';
    return out;
}

}  // namespace korva
