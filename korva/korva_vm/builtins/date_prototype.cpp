// %Date.prototype%: the getters (one implementation for the local and the
// UTC forms), the text forms, toJSON and Symbol.toPrimitive.
#include <cmath>
#include <optional>
#include <string>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/date_builtins.h"
#include "korva/korva_vm/env/function_construct.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// thisTimeValue: the time value of a Date receiver (NaN: invalid), else
// TypeError before anything else is looked at.
JsResult<double> this_time_value(Agent& agent, Value this_value) {
    // The tag is tested first because date_time_value turns the value's heap index straight into a
    // slot of the dates table. An index belonging to another kind of object would select an
    // unrelated record.
    if (this_value.tag() != Tag::Date) return fail(not_a_date_error(agent));
    return date_time_value(agent, this_value);
}

// The order of these enumerators carries no meaning, since they are used only as switch cases. The
// setters have their own Field, whose order does matter because it indexes an array.
enum class Field : uint8_t { Date, Day, FullYear, Hours, Milliseconds, Minutes, Month, Seconds };

// Expects t to be shifted to the wanted base already and not to be NaN, which get_field makes sure
// of. Month counts from 0 for January and Day from 0 for Sunday, while Date counts from 1.
double field_of(Field field, double t) {
    switch (field) {
        case Field::Date:
            return date_from_time(t);
        case Field::Day:
            return week_day(t);
        case Field::FullYear:
            return year_from_time(t);
        case Field::Hours:
            return hour_from_time(t);
        case Field::Milliseconds:
            return ms_from_time(t);
        case Field::Minutes:
            return min_from_time(t);
        case Field::Month:
            return month_from_time(t);
        case Field::Seconds:
            return sec_from_time(t);
    }
    // Reached only by a value outside the enumerators, because every case above returns.
    panic("date field_of: unknown field");
}

enum class Base : uint8_t { Local, Utc };

// Shared body of all sixteen field getters. For example, with time value 0 and a host offset of
// minus one hour, local t is -3,600,000, so Hours gives 23 and FullYear gives 1969, while the Utc
// forms give 0 and 1970.
JsResult<Value> get_field(Agent& agent, Value this_value, Field field, Base base) {
    JsResult<double> tv = this_time_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(tv);
    // An invalid date answers NaN here, before the field functions. Those return integers and have
    // no way to express NaN.
    if (std::isnan(*tv)) return Number::from_f64(agent, *tv);
    const double t = base == Base::Local ? local_time(agent, *tv) : *tv;
    return Number::from_f64(agent, field_of(field, t));
}

// A text form: "Invalid Date" for an invalid time value.
template <typename Form>
JsResult<Value> text_form(Agent& agent, Value this_value, Form form) {
    // The receiver check and the invalid case are settled here, so a form is called only with a
    // time value that is not NaN. It receives the unshifted UTC value and does any local shift
    // itself.
    JsResult<double> tv = this_time_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(tv);
    if (std::isnan(*tv)) return String::from_str(agent, "Invalid Date");
    return String::from_str(agent, form(*tv));
}

// Only builds the error; the callers wrap it in fail to make it their result.
JsError not_implemented(Agent& agent, std::string_view text) {
    return throw_exception_with_static_message(agent, ExceptionType::Error, text);
}

}  // namespace

// Lives outside the unnamed namespace because the setters in date_setters.cpp raise the same
// error.
JsError not_a_date_error(Agent& agent) {
    return throw_exception_with_static_message(agent, ExceptionType::TypeError,
                                               messages::kThisNotDateObject);
}

// The body relies on KORVA_BUILTIN bringing agent, this_value, arguments and new_target into scope
// under exactly these names. Field and base are given as bare enumerator names, and the macro adds
// the qualifiers.
#define KORVA_DATE_GETTER(name, field, base)                           \
    KORVA_BUILTIN(name) {                                              \
        (void)arguments;                                               \
        (void)new_target;                                              \
        return get_field(agent, this_value, Field::field, Base::base); \
    }

// Each getter exists as a Local and a Utc form that differ only in the base. Because
// local_offset_ms yields whole minutes, the seconds and milliseconds getters give the same answer
// in both forms.
KORVA_DATE_GETTER(date_prototype_get_date, Date, Local)
KORVA_DATE_GETTER(date_prototype_get_day, Day, Local)
KORVA_DATE_GETTER(date_prototype_get_full_year, FullYear, Local)
KORVA_DATE_GETTER(date_prototype_get_hours, Hours, Local)
KORVA_DATE_GETTER(date_prototype_get_milliseconds, Milliseconds, Local)
KORVA_DATE_GETTER(date_prototype_get_minutes, Minutes, Local)
KORVA_DATE_GETTER(date_prototype_get_month, Month, Local)
KORVA_DATE_GETTER(date_prototype_get_seconds, Seconds, Local)
KORVA_DATE_GETTER(date_prototype_get_utc_date, Date, Utc)
KORVA_DATE_GETTER(date_prototype_get_utc_day, Day, Utc)
KORVA_DATE_GETTER(date_prototype_get_utc_full_year, FullYear, Utc)
KORVA_DATE_GETTER(date_prototype_get_utc_hours, Hours, Utc)
KORVA_DATE_GETTER(date_prototype_get_utc_milliseconds, Milliseconds, Utc)
KORVA_DATE_GETTER(date_prototype_get_utc_minutes, Minutes, Utc)
KORVA_DATE_GETTER(date_prototype_get_utc_month, Month, Utc)
KORVA_DATE_GETTER(date_prototype_get_utc_seconds, Seconds, Utc)
#undef KORVA_DATE_GETTER

JsResult<Value> date_prototype_get_time(Agent& agent, Value this_value, std::span<Value>, Value) {
    // NaN needs no branch of its own here, since an invalid date reports its time value unchanged.
    JsResult<double> tv = this_time_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(tv);
    return Number::from_f64(agent, *tv);
}

JsResult<Value> date_prototype_get_timezone_offset(Agent& agent, Value this_value, std::span<Value>,
                                                   Value) {
    JsResult<double> tv = this_time_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(tv);
    if (std::isnan(*tv)) return Number::from_f64(agent, *tv);
    // The sign is UTC minus local, so zones ahead of UTC give negative numbers. Two hours ahead,
    // the difference is -7,200,000 ms and the result is -120.
    return Number::from_f64(agent, (*tv - local_time(agent, *tv)) / kMsPerMinute);
}

JsResult<Value> date_prototype_to_string(Agent& agent, Value this_value, std::span<Value>, Value) {
    // Passes t unshifted, because to_date_string needs both the local time and the original
    // instant.
    return text_form(agent, this_value, [&](double t) { return to_date_string(agent, t); });
}

JsResult<Value> date_prototype_to_date_string(Agent& agent, Value this_value, std::span<Value>,
                                              Value) {
    // date_string does no zone conversion, so the shift to local time has to happen here.
    return text_form(agent, this_value,
                     [&](double t) { return date_string(local_time(agent, t)); });
}

JsResult<Value> date_prototype_to_time_string(Agent& agent, Value this_value, std::span<Value>,
                                              Value) {
    return text_form(agent, this_value, [&](double t) {
        // The two calls need different inputs: the clock text takes the shifted time, but the zone
        // text looks up the offset at the UTC instant. Giving the shifted time to both could pick
        // the wrong offset near a zone transition.
        return time_string(local_time(agent, t)) + time_zone_string(agent, t);
    });
}

JsResult<Value> date_prototype_to_utc_string(Agent& agent, Value this_value, std::span<Value>,
                                             Value) {
    // No shift is applied, so this text does not depend on the host's time zone.
    return text_form(agent, this_value, [](double t) { return utc_string(t); });
}

JsResult<Value> date_prototype_to_iso_string(Agent& agent, Value this_value, std::span<Value>,
                                             Value) {
    // Does not go through text_form because an invalid date must throw a RangeError here instead
    // of producing a text.
    JsResult<double> tv = this_time_value(agent, this_value);
    KORVA_RETURN_IF_ERROR(tv);
    if (std::isnan(*tv))
        return fail(throw_exception_with_static_message(agent, ExceptionType::RangeError,
                                                        messages::kInvalidDate));
    return String::from_str(agent, iso_string(*tv));
}

// Accepts any receiver that to_object can convert, not just a Date; the object only needs a
// callable toISOString by the time it is invoked.
JsResult<Value> date_prototype_to_json(Agent& agent, Value this_value, std::span<Value>, Value) {
    JsResult<Value> object = to_object(agent, this_value);
    KORVA_RETURN_IF_ERROR(object);
    RootScope scope(agent);
    // The conversion below can run user code through valueOf or toString, and that can trigger a
    // collection. The object is therefore read back from its root for the final call.
    const ScopedValue rooted = ScopedValue::scope(agent, *object);
    JsResult<Value> tv = ordinary_to_primitive(agent, *object, PreferredType::Number);
    KORVA_RETURN_IF_ERROR(tv);
    // Only a number that is not finite gives null; a string result passes on to the call. An
    // invalid Date thus serializes as null and does not reach toISOString, which would throw.
    if (tv->is_number() && !std::isfinite(Number::to_f64(agent, *tv))) return Value::null();
    const PropertyKey key = intrinsic_key(agent, "toISOString");
    // The method is looked up on the object, so an override of toISOString takes effect and its
    // result is returned as it is.
    return invoke(agent, rooted.get(agent), key, {});
}

// Throws whatever the receiver is: there is no Date check first, and the error is a plain Error,
// not a TypeError. The two locale methods below behave the same way.
JsResult<Value> date_prototype_to_locale_date_string(Agent& agent, Value, std::span<Value>, Value) {
    return fail(not_implemented(agent, messages::kDatePrototypeToLocaleDateStringNotImplemented));
}

JsResult<Value> date_prototype_to_locale_string(Agent& agent, Value, std::span<Value>, Value) {
    return fail(not_implemented(agent, messages::kDatePrototypeToLocaleStringNotImplemented));
}

JsResult<Value> date_prototype_to_locale_time_string(Agent& agent, Value, std::span<Value>, Value) {
    return fail(not_implemented(agent, messages::kDatePrototypeToLocaleTimeStringNotImplemented));
}

JsResult<Value> date_prototype_to_primitive(Agent& agent, Value this_value,
                                            std::span<Value> arguments, Value) {
    const Value hint = argument(arguments, 0);
    // Any object is accepted as receiver, Date or not; only primitives are refused.
    if (!this_value.is_object()) {
        const std::string text = text_for_message(agent, value_text_for_message(agent, this_value));
        return fail(throw_exception_with_message(agent, ExceptionType::TypeError,
                                                 text + " is not an object"));
    }
    std::optional<PreferredType> order;
    // The hint is compared as it stands, with no conversion to a string, so a String object
    // holding "number" is refused. Mapping "default" to String is what makes adding to a Date
    // concatenate its text instead of doing arithmetic.
    if (hint.bits_equal(String::from_str(agent, "string")) ||
        hint.bits_equal(String::from_str(agent, "default")))
        order = PreferredType::String;
    else if (hint.bits_equal(String::from_str(agent, "number")))
        order = PreferredType::Number;
    // An order still unset means the hint matched none of the three texts.
    if (!order) {
        const std::string text = text_for_message(agent, value_text_for_message(agent, hint));
        return fail(throw_exception_with_message(
            agent, ExceptionType::TypeError,
            "Expected 'hint' to be \"string\", \"default\", or \"number\", got " + text));
    }
    // This step tries toString and valueOf in the chosen order and does not consult
    // Symbol.toPrimitive, so it cannot recurse into this method.
    return ordinary_to_primitive(agent, this_value, *order);
}

}  // namespace korva
