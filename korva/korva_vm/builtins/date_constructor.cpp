// The Date constructor, Date.now, Date.UTC and Date.parse.
#include <array>
#include <cmath>
#include <string>

#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/date_builtins.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Turns script arguments into time values for the constructor, Date.now, Date.UTC and Date.parse.
// Field lists are rooted first, converted to doubles in order, and only then combined by the
// shared arithmetic of date_builtins.h. The constructor reads several fields as local time,
// Date.UTC reads the same fields as UTC. Constructed dates are clipped in create_date, while
// Date.UTC clips its own result.
constexpr size_t kDateFields = 7;

// The UTF-8 text of a string value, lone surrogates replaced by U+FFFD.
std::string lossy_text(Agent& agent, Value s) {
    // The guard has to cover the view only until its bytes are copied; the returned string owns
    // its text and needs no root.
    NoGc nogc(agent);
    return wtf8_to_string_lossy(StringText(nogc, s).view());
}

// The first seven arguments, rooted so that conversions which run script
// and collect leave them valid.
struct RootedFields {
    std::array<ScopedValue, kDateFields> values;
    size_t count;

    // Needs a RootScope open in the caller. Arguments past the seventh are dropped.
    RootedFields(Agent& agent, std::span<Value> arguments, size_t first)
        : count(std::min(arguments.size(), kDateFields)) {
        for (size_t i = first; i < count; ++i) values[i] = ScopedValue::scope(agent, arguments[i]);
    }
};

// The calendar fields: ToNumber in argument order; past the list the year
// is NaN, the date 1 and the others 0. The first error ends the
// conversions.
JsResult<std::array<double, kDateFields>> to_fields(Agent& agent, const RootedFields& fields) {
    // Missing fields keep these defaults: the single argument 2020 gives 2020, 0, 1, 0, 0, 0, 0,
    // the first instant of that year.
    std::array<double, kDateFields> out = {std::nan(""), 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < fields.count; ++i) {
        JsResult<Value> n = to_number(agent, fields.values[i].get(agent));
        KORVA_RETURN_IF_ERROR(n);
        out[i] = Number::to_f64(agent, *n);
    }
    return out;
}

double date_from_fields(const std::array<double, kDateFields>& f) {
    return make_date(make_day(make_full_year(f[0]), f[1], f[2]), make_time(f[3], f[4], f[5], f[6]));
}

}  // namespace

JsResult<Value> date_constructor(Agent& agent, Value, std::span<Value> arguments,
                                 Value new_target) {
    // Called without new: the arguments are ignored and the text of the current time comes back,
    // not an object.
    if (new_target.is_empty() || new_target.is_undefined())
        return String::from_str(agent, to_date_string(agent, date_now()));
    RootScope scope(agent);
    const ScopedValue target = ScopedValue::scope(agent, new_target);
    double tv = 0;
    if (arguments.empty()) {
        tv = date_now();
    } else if (arguments.size() == 1) {
        const Value v = arguments[0];
        // A Date's time value is copied as a number, without to_primitive, so no script runs and
        // the milliseconds, which the text form lacks, survive.
        if (v.tag() == Tag::Date) {
            tv = date_time_value(agent, v);
        } else {
            JsResult<Value> p = to_primitive(agent, v);
            KORVA_RETURN_IF_ERROR(p);
            if (p->is_string()) {
                tv = parse_date_string(agent, lossy_text(agent, *p));
            } else {
                JsResult<Value> n = primitive_to_number(agent, *p);
                KORVA_RETURN_IF_ERROR(n);
                tv = Number::to_f64(agent, *n);
            }
        }
    } else {
        const RootedFields fields(agent, arguments, 0);
        JsResult<std::array<double, kDateFields>> f = to_fields(agent, fields);
        KORVA_RETURN_IF_ERROR(f);
        // Two or more arguments name a local time, hence the shift to UTC; a NaN passes through
        // unchanged.
        tv = utc_time(agent, date_from_fields(*f));
    }
    return create_date(agent, tv, target.get(agent));
}

JsResult<Value> date_now_behaviour(Agent& agent, Value, std::span<Value>, Value) {
    return Number::from_f64(agent, date_now());
}

JsResult<Value> date_utc(Agent& agent, Value, std::span<Value> arguments, Value) {
    RootScope scope(agent);
    const RootedFields fields(agent, arguments, 0);
    JsResult<std::array<double, kDateFields>> f = to_fields(agent, fields);
    KORVA_RETURN_IF_ERROR(f);
    // No object is made, so the clipping that create_date does has to happen here.
    return Number::from_f64(agent, time_clip(date_from_fields(*f)));
}

JsResult<Value> date_parse(Agent& agent, Value, std::span<Value> arguments, Value) {
    JsResult<Value> s = to_string(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(s);
    return Number::from_f64(agent, parse_date_string(agent, lossy_text(agent, *s)));
}

}  // namespace korva
