#pragma once
// The behaviours of Date, its statics and %Date.prototype%, and the time
// value arithmetic they share: calendar fields, local time through the
// host's offset at an instant, and the clock.
#include <cstdint>
#include <span>
#include <string>

#include "korva/korva_vm/base/js_error.h"
#include "korva/korva_vm/value/value.h"

namespace korva {

struct Agent;

// --- time values (date_time_value.cpp) -----------------------------------------

inline constexpr double kMsPerDay = 86'400'000.0;
inline constexpr double kMsPerHour = 3'600'000.0;
inline constexpr double kMsPerMinute = 60'000.0;
inline constexpr double kMsPerSecond = 1'000.0;
inline constexpr double kTimeValueLimit = 8.64e15;

// The day number of a year, month (0-based, any integer) and date; NaN
// when an argument is not finite or the year overflows.
double make_day(double year, double month, double date);
// Milliseconds within a day of the four fields; NaN for a non-finite one.
double make_time(double hour, double minute, double second, double ms);
// day * ms per day + time; NaN for a non-finite part or result.
double make_date(double day, double time);
// A valid time value (integral, |t| <= 8.64e15, never -0) or NaN.
double time_clip(double t);
// A two-digit year 0..99 becomes 1900 + year; NaN stays NaN.
double make_full_year(double year);

// Calendar fields of a finite time value of the valid range.
int32_t year_from_time(double t);
double day_from_year(double year);
bool in_leap_year(int32_t year);
uint16_t day_within_year(double t);
uint8_t month_from_time(double t);
uint8_t date_from_time(double t);
uint8_t week_day(double t);
uint8_t hour_from_time(double t);
uint8_t min_from_time(double t);
uint8_t sec_from_time(double t);
uint16_t ms_from_time(double t);

// The whole-minute offset in ms of local time ahead of UTC at the instant
// t (finite), as the host's hook answers it (none: 0).
double local_offset_ms(Agent& agent, double t);
// t + offset(t); UTC(t) = t - offset(t) with the offset asked for t itself.
// A non-finite t is left as it is.
double local_time(Agent& agent, double t);
double utc_time(Agent& agent, double t);

// The current time in whole ms since the epoch, floored.
double date_now();

// The Date's stored time value (NaN: invalid).
double date_time_value(const Agent& agent, Value date);
// A new Date object holding the clipped time value, in `new_target`'s
// prototype (%Date.prototype% when it names none).
JsResult<Value> create_date(Agent& agent, double time_value, Value new_target);

// TypeError "this is not a Date object." (date_prototype.cpp).
JsError not_a_date_error(Agent& agent);

// --- text forms (date_text.cpp) --------------------------------------------------

// "Www Mmm DD YYYY HH:MM:SS GMT+hhmm" of a valid time value.
std::string to_date_string(Agent& agent, double t);
// Www Mmm DD YYYY of a (local) time.
std::string date_string(double t);
// HH:MM:SS GMT of a (local) time.
std::string time_string(double t);
// +hhmm / -hhmm of the offset at t.
std::string time_zone_string(Agent& agent, double t);
// Www, DD Mmm YYYY HH:MM:SS GMT of a UTC time.
std::string utc_string(double t);
// YYYY-MM-DDTHH:MM:SS.mmmZ of a UTC time.
std::string iso_string(double t);

// --- date strings (date_parse.cpp) -------------------------------------------------

// A time value read from a date string, or NaN. Never throws.
double parse_date_string(Agent& agent, std::string_view text);

#define KORVA_BUILTIN(name)                                                          \
    JsResult<Value> name(Agent& agent, Value this_value, std::span<Value> arguments, \
                         Value new_target)

// Date and its statics (date_constructor.cpp)
KORVA_BUILTIN(date_constructor);
KORVA_BUILTIN(date_now_behaviour);
KORVA_BUILTIN(date_parse);
KORVA_BUILTIN(date_utc);

// %Date.prototype% (date_prototype.cpp)
KORVA_BUILTIN(date_prototype_get_date);
KORVA_BUILTIN(date_prototype_get_day);
KORVA_BUILTIN(date_prototype_get_full_year);
KORVA_BUILTIN(date_prototype_get_hours);
KORVA_BUILTIN(date_prototype_get_milliseconds);
KORVA_BUILTIN(date_prototype_get_minutes);
KORVA_BUILTIN(date_prototype_get_month);
KORVA_BUILTIN(date_prototype_get_seconds);
KORVA_BUILTIN(date_prototype_get_time);
KORVA_BUILTIN(date_prototype_get_timezone_offset);
KORVA_BUILTIN(date_prototype_get_utc_date);
KORVA_BUILTIN(date_prototype_get_utc_day);
KORVA_BUILTIN(date_prototype_get_utc_full_year);
KORVA_BUILTIN(date_prototype_get_utc_hours);
KORVA_BUILTIN(date_prototype_get_utc_milliseconds);
KORVA_BUILTIN(date_prototype_get_utc_minutes);
KORVA_BUILTIN(date_prototype_get_utc_month);
KORVA_BUILTIN(date_prototype_get_utc_seconds);
KORVA_BUILTIN(date_prototype_to_date_string);
KORVA_BUILTIN(date_prototype_to_iso_string);
KORVA_BUILTIN(date_prototype_to_json);
KORVA_BUILTIN(date_prototype_to_locale_date_string);
KORVA_BUILTIN(date_prototype_to_locale_string);
KORVA_BUILTIN(date_prototype_to_locale_time_string);
KORVA_BUILTIN(date_prototype_to_string);
KORVA_BUILTIN(date_prototype_to_time_string);
KORVA_BUILTIN(date_prototype_to_utc_string);
KORVA_BUILTIN(date_prototype_to_primitive);

// The setters (date_setters.cpp)
KORVA_BUILTIN(date_prototype_set_date);
KORVA_BUILTIN(date_prototype_set_full_year);
KORVA_BUILTIN(date_prototype_set_hours);
KORVA_BUILTIN(date_prototype_set_milliseconds);
KORVA_BUILTIN(date_prototype_set_minutes);
KORVA_BUILTIN(date_prototype_set_month);
KORVA_BUILTIN(date_prototype_set_seconds);
KORVA_BUILTIN(date_prototype_set_time);
KORVA_BUILTIN(date_prototype_set_utc_date);
KORVA_BUILTIN(date_prototype_set_utc_full_year);
KORVA_BUILTIN(date_prototype_set_utc_hours);
KORVA_BUILTIN(date_prototype_set_utc_milliseconds);
KORVA_BUILTIN(date_prototype_set_utc_minutes);
KORVA_BUILTIN(date_prototype_set_utc_month);
KORVA_BUILTIN(date_prototype_set_utc_seconds);

}  // namespace korva
