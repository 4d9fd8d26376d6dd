// The setters of %Date.prototype%: one implementation for the local and
// the UTC forms of each calendar field, and setTime.
#include <array>
#include <cmath>

#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/date_builtins.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// The calendar fields of a time value, in the order the setters fill them.
enum Field : uint8_t { Year, Month, Date, Hours, Minutes, Seconds, Milliseconds, kFieldCount };

enum class Base : uint8_t { Local, Utc };

// The number of fields a setter takes, from its first: up to the date for
// the date fields, up to the milliseconds for the time fields.
constexpr size_t setter_length(Field first) {
    // Setting the year takes 3 values (year, month, date) and setting the date takes 1. Setting
    // the hours takes 7 - 3 = 4 and the seconds 7 - 5 = 2. The largest result, 4, is the size of
    // the arrays in set_fields.
    return first <= Date ? size_t(Date + 1 - first) : size_t(kFieldCount - first);
}

// The conversion can run user code, so callers keep the values they still need in roots. The
// result is a plain double and needs none.
JsResult<double> number_of(Agent& agent, Value v) {
    JsResult<Value> n = to_number(agent, v);
    KORVA_RETURN_IF_ERROR(n);
    return Number::to_f64(agent, *n);
}

// Writes the value as given, so callers clip it first. The heap index is taken from the root at
// this moment, after all conversions have run.
void store(Agent& agent, const ScopedValue& date, double time_value) {
    agent.heap.exotics.dates[HeapIndex<DateKind>{date.get(agent).heap_index()}].time_value =
        time_value;
}

JsResult<Value> set_fields(Agent& agent, Value this_value, std::span<Value> arguments, Field first,
                           Base base) {
    const size_t length = setter_length(first);
    // At least one value is always processed, so a call without arguments converts a missing first
    // value to NaN and makes the date invalid. Surplus arguments are ignored.
    const size_t passed = std::max<size_t>(1, std::min(arguments.size(), length));
    RootScope scope(agent);
    std::array<ScopedValue, 4> rooted;
    // Slot 0 stays unused: the first argument is converted before any user code has run, so it can
    // be read directly.
    for (size_t i = 1; i < passed; ++i) rooted[i] = ScopedValue::scope(agent, arguments[i]);
    if (this_value.tag() != Tag::Date) return fail(not_a_date_error(agent));
    const ScopedValue date = ScopedValue::scope(agent, this_value);
    // Read before the conversions, so an argument whose valueOf changes this same date does not
    // alter the fields the calculation starts from.
    const double old = date_time_value(agent, this_value);

    // The full year's month and date are converted after the invalid check.
    std::array<double, 4> given{};
    // The year setter converts only its first argument ahead of the check; the other setters
    // convert everything they take.
    const size_t early = first == Year ? 1 : passed;
    for (size_t i = 0; i < early; ++i) {
        JsResult<double> n =
            number_of(agent, i == 0 ? argument(arguments, 0) : rooted[i].get(agent));
        KORVA_RETURN_IF_ERROR(n);
        given[i] = *n;
    }
    // A year set on an invalid date starts from 0, meaning 1 January 1970 at midnight. It is not
    // shifted to local time, so the fields left unset become 1 January, 00:00 in either base.
    double t = 0;
    if (std::isnan(old)) {
        // Returns without storing, though the arguments have already been converted and their side
        // effects have happened.
        if (first != Year) return Number::from_f64(agent, old);
    } else {
        t = base == Base::Local ? local_time(agent, old) : old;
    }
    for (size_t i = early; i < passed; ++i) {
        JsResult<double> n = number_of(agent, rooted[i].get(agent));
        KORVA_RETURN_IF_ERROR(n);
        given[i] = *n;
    }

    // The order must match the Field enumerators, because the next step writes at first + i.
    std::array<double, kFieldCount> f = {double(year_from_time(t)), double(month_from_time(t)),
                                         double(date_from_time(t)), double(hour_from_time(t)),
                                         double(min_from_time(t)),  double(sec_from_time(t)),
                                         double(ms_from_time(t))};
    // Values are not range checked; the overflow carries. Hours set to 25 on 10 January gives
    // 01:00 on 11 January.
    for (size_t i = 0; i < passed; ++i) f[first + i] = given[i];
    double next = make_date(make_day(f[Year], f[Month], f[Date]),
                            make_time(f[Hours], f[Minutes], f[Seconds], f[Milliseconds]));
    // The fields were split in local time, so the sum goes back to UTC before clipping; the range
    // limit applies to the UTC value.
    if (base == Base::Local) next = utc_time(agent, next);
    next = time_clip(next);
    store(agent, date, next);
    return Number::from_f64(agent, next);
}

}  // namespace

// The field is passed on unqualified because Field is an unscoped enum here, unlike Base.
#define KORVA_DATE_SETTER(name, first, base)                                \
    KORVA_BUILTIN(name) {                                                   \
        (void)new_target;                                                   \
        return set_fields(agent, this_value, arguments, first, Base::base); \
    }

KORVA_DATE_SETTER(date_prototype_set_date, Date, Local)
KORVA_DATE_SETTER(date_prototype_set_full_year, Year, Local)
KORVA_DATE_SETTER(date_prototype_set_hours, Hours, Local)
KORVA_DATE_SETTER(date_prototype_set_milliseconds, Milliseconds, Local)
KORVA_DATE_SETTER(date_prototype_set_minutes, Minutes, Local)
KORVA_DATE_SETTER(date_prototype_set_month, Month, Local)
KORVA_DATE_SETTER(date_prototype_set_seconds, Seconds, Local)
KORVA_DATE_SETTER(date_prototype_set_utc_date, Date, Utc)
KORVA_DATE_SETTER(date_prototype_set_utc_full_year, Year, Utc)
KORVA_DATE_SETTER(date_prototype_set_utc_hours, Hours, Utc)
KORVA_DATE_SETTER(date_prototype_set_utc_milliseconds, Milliseconds, Utc)
KORVA_DATE_SETTER(date_prototype_set_utc_minutes, Minutes, Utc)
KORVA_DATE_SETTER(date_prototype_set_utc_month, Month, Utc)
KORVA_DATE_SETTER(date_prototype_set_utc_seconds, Seconds, Utc)
#undef KORVA_DATE_SETTER

JsResult<Value> date_prototype_set_time(Agent& agent, Value this_value, std::span<Value> arguments,
                                        Value) {
    // Checked before the argument is converted, so a wrong receiver throws without running the
    // argument's valueOf.
    if (this_value.tag() != Tag::Date) return fail(not_a_date_error(agent));
    RootScope scope(agent);
    const ScopedValue date = ScopedValue::scope(agent, this_value);
    JsResult<double> n = number_of(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(n);
    // The old time value plays no part, so this also makes an invalid date valid again. A value
    // out of range is stored as NaN.
    const double next = time_clip(*n);
    store(agent, date, next);
    return Number::from_f64(agent, next);
}

}  // namespace korva
