// Date as scripts use it: the constructor's argument forms, Date.UTC, the
// getters in UTC and in local time through a host offset the test sets,
// the text forms, toJSON and Symbol.toPrimitive. Each case runs a script
// in a fresh realm and compares its completion with the expected text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "korva/korva_vm/builtins/date_builtins.h"
#include "korva/korva_vm/interpreter/tests/script_fixture.h"

namespace korva {
namespace {

using testing_script::Case;
using testing_script::ScriptFixture;

// The host's offset: a fixed number of seconds, or a zone one hour ahead
// of UTC that moves to two hours from the instant `summer_from` on.
struct Zone {
    int32_t seconds = 0;
    // With this default the summer branch stays out of reach for the instants a Date can hold, so
    // the offset is fixed unless a test lowers it.
    int64_t summer_from = INT64_MAX;
    // Counts the calls to the callback, which lets a test prove that the host was not consulted.
    int64_t asked = 0;
};

// Host callback: `data` is the pointer stored next to it in the hooks. It receives seconds, while
// script times are in milliseconds.
int32_t zone_offset(void* data, int64_t utc_seconds) {
    Zone& zone = *static_cast<Zone*>(data);
    ++zone.asked;
    // The switch instant itself already counts as summer. With summer_from at 1'000'000, the
    // script time 1e9 ms is exactly that second and gets the extra hour.
    if (utc_seconds >= zone.summer_from) return zone.seconds + 3600;
    return zone.seconds;
}

struct DateScripts : ScriptFixture {
    // The host hooks keep a pointer to this member, so it has to stay in place while scripts run.
    Zone zone;

    // May be called again in the middle of a test to change the offset for the cases that follow.
    // It leaves `summer_from` and `asked` alone, so a test that uses them sets them itself.
    void use_offset(int32_t seconds) {
        zone.seconds = seconds;
        agent.host_hooks.data = &zone;
        agent.host_hooks.time_zone_offset = zone_offset;
    }

    // Cases run in list order under the offset set last. A mismatch is reported with its script
    // and the remaining cases still run.
    void expect_cases(std::initializer_list<Case> cases) {
        for (const Case& c : cases) EXPECT_EQ(eval(c.source), c.expected) << c.source;
    }
};

// Calls the calendar functions directly, with no script. Months count from zero here, as they do
// in script, so 1 is February.
TEST(DateArithmetic, CalendarFields) {
    struct DayCase {
        double year, month, date, expected;
    };
    // make_day returns a day number, so it has to be multiplied by kMsPerDay before the functions
    // that take a time can read it.
    const double feb29 = make_day(2024, 1, 29);
    EXPECT_EQ(month_from_time(feb29 * kMsPerDay), 1);
    EXPECT_EQ(date_from_time(feb29 * kMsPerDay), 29);
    // Days and months outside their range carry over: day 29 of February 2023 is March 1, day 31
    // is March 3, month -1 of 2020 is December 2019 and month 12 is January 2021. A fractional
    // month is truncated, so 1.9 counts as 1.
    for (const DayCase& c :
         {DayCase{2023, 1, 29, make_day(2023, 2, 1)}, DayCase{2023, 1, 31, make_day(2023, 2, 3)},
          DayCase{2020, -1, 1, make_day(2019, 11, 1)}, DayCase{2020, 12, 1, make_day(2021, 0, 1)},
          DayCase{2020, 1.9, 1, make_day(2020, 1, 1)}, DayCase{1970, 0, 1, 0}})
        EXPECT_EQ(make_day(c.year, c.month, c.date), c.expected)
            << c.year << "/" << c.month << "/" << c.date;
    EXPECT_TRUE(std::isnan(make_day(INFINITY, 0, 1)));
    // Checks only the clipped result, so make_day may treat a huge finite year in its own way as
    // long as no valid time comes out.
    EXPECT_TRUE(std::isnan(time_clip(make_date(make_day(1e300, 0, 1), 0))));

    struct YearCase {
        double t;
        int32_t year;
    };
    // A year of 365 days has 31,536,000,000 ms, so one less is still 1970. One millisecond before
    // the epoch must land in 1969, which a division truncating toward zero would get wrong. The
    // last two cases are the ends of the valid time range.
    for (const YearCase& c :
         {YearCase{-1, 1969}, YearCase{0, 1970}, YearCase{31'535'999'999, 1970},
          YearCase{63'071'999'999, 1971}, YearCase{8.64e15, 275760}, YearCase{-8.64e15, -271821}})
        EXPECT_EQ(year_from_time(c.t), c.year) << c.t;
    // Sunday is 0, so the epoch, a Thursday, gives 4. Both the last and the first millisecond of
    // the day before it give 3, which needs a remainder that does not go negative for times before
    // 1970.
    EXPECT_EQ(week_day(0), 4);
    EXPECT_EQ(week_day(-1), 3);
    EXPECT_EQ(week_day(-kMsPerDay), 3);

    // The limit itself is a valid time; one millisecond more is not.
    EXPECT_EQ(time_clip(8.64e15), 8.64e15);
    EXPECT_TRUE(std::isnan(time_clip(8.64e15 + 1)));
    // Truncating -0.5 gives negative zero, which has to become plain zero. The sign bit is tested
    // because -0 and 0 compare equal.
    EXPECT_FALSE(std::signbit(time_clip(-0.5)));
}

// The host's offset is taken in whole minutes, truncated toward zero.
TEST_F(DateScripts, OffsetInWholeMinutes) {
    struct OffsetCase {
        int32_t seconds;
        double ms;
    };
    // 3'599 seconds is 59 whole minutes, or 3'540'000 ms. Truncation shows on the negative side:
    // -90 seconds becomes -1 minute, where rounding down would give -2. Thirty seconds vanish
    // entirely.
    for (const OffsetCase& c :
         {OffsetCase{19'800, 19'800'000}, OffsetCase{3'599, 3'540'000},
          OffsetCase{-3'601, -3'600'000}, OffsetCase{-90, -60'000}, OffsetCase{30, 0}}) {
        use_offset(c.seconds);
        EXPECT_EQ(local_offset_ms(agent, 0), c.ms) << c.seconds;
    }
    // With no callback installed, local time is the same as UTC.
    agent.host_hooks.time_zone_offset = nullptr;
    EXPECT_EQ(local_time(agent, 5), 5);
}

// Covers the call without `new`, which returns text whatever its arguments, and construction with
// none, one or several arguments.
TEST_F(DateScripts, ConstructorForms) {
    // With a zero offset the local-time form of the constructor can be compared with plain UTC
    // numbers.
    use_offset(0);
    // A Date argument is copied from its stored time, so its overridden valueOf is not run
    // ("5:0"). Other objects are turned into a primitive first, and a string result is parsed.
    // Years 0 to 99 mean 1900 onward, so 99 gives 1999 while 100 and -1 stay as they are.
    // Arguments convert from left to right, stop at the first throw, and an eighth one is not
    // touched. A foreign prototype from Reflect.construct does not matter to getTime, which looks
    // for the Date's own stored time.
    expect_cases({
        {"typeof Date()", "string"},
        {"typeof Date(1, 2, 3)", "string"},
        {"typeof new Date()", "object"},
        {"var d = new Date(); var n = Date.now(); n - d.getTime() >= 0 && n - d.getTime() < 60000",
         "true"},
        {"new Date(undefined).getTime()", "NaN"},
        {"new Date(new Date(5)).getTime()", "5"},
        {"var n = 0; var d = new Date(5); d.valueOf = function() { n++; return 9; }; new "
         "Date(d).getTime() + ':' + n",
         "5:0"},
        {"new Date({valueOf() { return '2024-03-10'; }}).getTime()", "1710028800000"},
        {"new Date('2024-03-10T00:00Z').getTime()", "1710028800000"},
        {"new Date(true).getTime()", "1"},
        {"new Date(Symbol())", "throws TypeError: cannot convert symbol to number"},
        {"new Date(1n)", "throws TypeError: cannot convert bigint to number"},
        {"new Date(2019, 0).getTime()", "1546300800000"},
        {"new Date(99, 11, 31).getFullYear()", "1999"},
        {"new Date(100, 0).getFullYear()", "100"},
        {"new Date(-1, 0).getFullYear()", "-1"},
        {"new Date(2020, 0, 1, 0, 0, 0, 0.9).getMilliseconds()", "0"},
        {"new Date(8.64e15).getTime()", "8640000000000000"},
        {"new Date(8.64e15 + 1).getTime()", "NaN"},
        {"new Date(-0).getTime() === 0 && 1 / new Date(-0).getTime()", "Infinity"},
        {"var log = ''; var v = function(n) { return {valueOf() { log += n; return 1; }}; };"
         "new Date(v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8)); log",
         "1234567"},
        {"var log = ''; try { new Date({valueOf() { throw 1; }}, {valueOf() { log += 'm'; }}); } "
         "catch (e) { log += e; }"
         "log",
         "1"},
        {"var D = class extends Date {}; var d = new D(0); Object.getPrototypeOf(d) === "
         "D.prototype && d.getTime()",
         "0"},
        {"var F = function() {}; F.prototype = Array.prototype; var d = Reflect.construct(Date, "
         "[0], F);"
         "Object.getPrototypeOf(d) === Array.prototype && Date.prototype.getTime.call(d)",
         "0"},
    });
}

// Arguments stay valid while conversions run script and collect.
TEST_F(DateScripts, ArgumentsSurviveCollections) {
    use_offset(0);
    // Each valueOf allocates objects, so collections happen between one argument's conversion and
    // the next. In the first case `b` and 2 must still be intact after `a` has run; year 2020,
    // month 1, day 2 then gives 1580601600000.
    collect_at_every_safepoint();
    expect_cases({
        {"var a = {valueOf() { var g = []; for (var i = 0; i < 50; i++) g.push({i: i}); return "
         "2020; }};"
         "var b = {valueOf() { return 1; }}; new Date(a, b, 2).getTime()",
         "1580601600000"},
        {"new Date({valueOf() { var g = []; for (var i = 0; i < 50; i++) g.push([i]); return 7; "
         "}}).getTime()",
         "7"},
    });
}

TEST_F(DateScripts, DateUtc) {
    // No host offset is set, because Date.UTC takes its fields as UTC. Omitted fields fall back to
    // the start of the period, and two-digit years are mapped as in the constructor. September 13
    // of 275760 is the last valid instant, so one more millisecond gives NaN. The last case adds
    // two lengths of 7.
    expect_cases({
        {"Date.UTC()", "NaN"},
        {"Date.UTC(2020)", "1577836800000"},
        {"Date.UTC(2020, 12)", "1609459200000"},
        {"Date.UTC(NaN)", "NaN"},
        {"Date.UTC(99, 0)", "915148800000"},
        {"Date.UTC(2020, 1, 29, 12, 30, 15, 250)", "1582979415250"},
        {"Date.UTC(275760, 8, 13)", "8640000000000000"},
        {"Date.UTC(275760, 8, 13, 0, 0, 0, 1)", "NaN"},
        {"Date.UTC({valueOf() { throw 'y'; }}, {valueOf() { throw 2; }})", "throws y"},
        {"Date.UTC.length + Date.length", "14"},
    });
}

TEST_F(DateScripts, UtcGetters) {
    use_offset(0);
    // Under a zero offset the local getters must agree with the UTC ones. The time -1 checks every
    // field at once, since each must borrow from the one above it: 23:59:59.999 on December 31,
    // 1969. An invalid date gives NaN from the getters tried here, and getTime and valueOf must be
    // two separate function objects.
    expect_cases({
        {"var d = new Date(0); [d.getDay(), d.getFullYear(), d.getMonth(), d.getDate()].join()",
         "4,1970,0,1"},
        {"var d = new Date(-1); [d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate(), "
         "d.getUTCHours(),"
         " d.getUTCMinutes(), d.getUTCSeconds(), d.getUTCMilliseconds(), d.getUTCDay()].join()",
         "1969,11,31,23,59,59,999,3"},
        {"var d = new Date(Date.UTC(2024, 1, 29, 13, 45, 30, 123)); [d.getUTCFullYear(), "
         "d.getUTCMonth(),"
         " d.getUTCDate(), d.getUTCHours(), d.getUTCMinutes(), d.getUTCSeconds(), "
         "d.getUTCMilliseconds()].join()",
         "2024,1,29,13,45,30,123"},
        {"var d = new Date(NaN); [d.getDate(), d.getUTCDay(), d.getTime(), d.valueOf(), "
         "d.getTimezoneOffset()].join()",
         "NaN,NaN,NaN,NaN,NaN"},
        {"new Date(0).getTimezoneOffset()", "0"},
        {"new Date(0).getHours(1, 2)", "0"},
        {"Date.prototype.getTime !== Date.prototype.valueOf && new Date(3).valueOf()", "3"},
    });
}

TEST_F(DateScripts, NonDateReceiverThrowsFirst) {
    // What counts is a stored time value on the receiver itself. Inheriting from Date.prototype is
    // not enough, a Proxy around a Date does not pass, and Date.prototype is itself an ordinary
    // object.
    expect_cases({
        {"Date.prototype.getTime.call({})", "throws TypeError: this is not a Date object."},
        {"Date.prototype.getTime.call(Date.prototype)",
         "throws TypeError: this is not a Date object."},
        {"Date.prototype.getDate.call(Object.create(Date.prototype))",
         "throws TypeError: this is not a Date object."},
        {"Date.prototype.getUTCDay.call(0)", "throws TypeError: this is not a Date object."},
        {"Date.prototype.getTime.call(new Proxy(new Date(0), {}))",
         "throws TypeError: this is not a Date object."},
        {"Date.prototype.toString.call('x')", "throws TypeError: this is not a Date object."},
        {"Date.prototype.toISOString.call({})", "throws TypeError: this is not a Date object."},
    });
}

TEST_F(DateScripts, LocalGettersUseHostOffset) {
    // getTimezoneOffset is in minutes with the sign turned round, so one hour ahead of UTC reads
    // -60. Local midnight on January 1, 1970 then falls an hour before the epoch.
    use_offset(3600);
    expect_cases({
        {"var d = new Date(0); [d.getHours(), d.getUTCHours(), d.getTimezoneOffset()].join()",
         "1,0,-60"},
        {"new Date(1970, 0, 1).getTime()", "-3600000"},
    });
    // Less than a minute of offset is dropped, so the 30 seconds must not appear in getSeconds
    // either.
    use_offset(30);
    expect_cases({
        {"var d = new Date(0); [d.getHours(), d.getMinutes(), d.getSeconds(), "
         "d.getTimezoneOffset()].join()",
         "0,0,0,0"},
    });
    // 19'830 seconds is 5 h 30 min 30 s. The odd half minute is cut and the clock shows 5:30.
    use_offset(19'830);
    expect_cases({
        {"var d = new Date(0); [d.getHours(), d.getMinutes(), d.getDate(), d.getDay()].join()",
         "5,30,1,4"},
    });
    // Five hours behind UTC takes the epoch back to 19:00 on the previous day, so the year, month,
    // date and weekday all change with the hour.
    use_offset(-18'000);
    expect_cases({
        {"var d = new Date(0); [d.getFullYear(), d.getMonth(), d.getDate(), d.getDay(), "
         "d.getHours()].join()",
         "1969,11,31,3,19"},
    });
}

// Each instant gets the offset the host gives for it.
TEST_F(DateScripts, OffsetAskedPerInstant) {
    use_offset(3600);
    // Time 0 lies before the switch and 2e9 ms, or 2'000'000 s, after it, so one script sees both
    // offsets. 1e9 ms is the switch itself: 13:46:40 UTC already reads 15:46:40.
    zone.summer_from = 1'000'000;  // seconds
    expect_cases({
        {"[new Date(0).getTimezoneOffset(), new Date(2e9).getTimezoneOffset()].join()", "-60,-120"},
        {"[new Date(0).getHours(), new Date(1e9).getUTCHours(), new Date(1e9).getHours()].join()",
         "1,13,15"},
        {"new Date(0).toString()", "Thu Jan 01 1970 01:00:00 GMT+0100"},
        {"new Date(1e9).toTimeString()", "15:46:40 GMT+0200"},
    });
    // The cases above raised the counter, so it is cleared before the checks that expect no calls.
    zone.asked = 0;
    // An invalid date has no instant to ask about, so its local getters must return NaN before
    // reaching the host.
    eval("new Date(NaN).getTimezoneOffset(); new Date(NaN).getHours()");
    EXPECT_EQ(zone.asked, 0);
    // UTC getters have no use for an offset and must not ask for one.
    eval("new Date(0).getUTCHours() + new Date(0).getUTCDate()");
    EXPECT_EQ(zone.asked, 0);
}

TEST_F(DateScripts, TextForms) {
    use_offset(0);
    // ISO text writes years 0 to 9999 with four digits and others with a sign and six, as in
    // "+010000" and "-000001". The other forms pad to four digits and put a minus in front:
    // "-0001". For an invalid date toISOString throws, while the rest return "Invalid Date".
    // Adding a Date to a string uses its text, but subtracting from it uses its number. The full
    // text has no zone name in brackets, which makes it 33 characters long.
    expect_cases({
        {"new Date(0).toString()", "Thu Jan 01 1970 00:00:00 GMT+0000"},
        {"new Date(0).toDateString()", "Thu Jan 01 1970"},
        {"new Date(0).toTimeString()", "00:00:00 GMT+0000"},
        {"new Date(0).toUTCString()", "Thu, 01 Jan 1970 00:00:00 GMT"},
        {"new Date(0).toISOString()", "1970-01-01T00:00:00.000Z"},
        {"new Date(8.64e15).toISOString()", "+275760-09-13T00:00:00.000Z"},
        {"new Date(-8.64e15).toISOString()", "-271821-04-20T00:00:00.000Z"},
        {"new Date(-62009366400000).toISOString()", "0005-01-01T00:00:00.000Z"},
        {"new Date(-62167219200000).toISOString()", "0000-01-01T00:00:00.000Z"},
        {"new Date(253402300799999).toISOString()", "9999-12-31T23:59:59.999Z"},
        {"new Date(-62009366400000).toUTCString()", "Sat, 01 Jan 0005 00:00:00 GMT"},
        {"new Date(Date.UTC(10000, 0)).toISOString()", "+010000-01-01T00:00:00.000Z"},
        {"new Date(-62198755200000).toUTCString()", "Fri, 01 Jan -0001 00:00:00 GMT"},
        {"new Date(-62198755200000).toISOString()", "-000001-01-01T00:00:00.000Z"},
        {"new Date(-62198755200000).toDateString()", "Fri Jan 01 -0001"},
        {"[8.64e15, -8.64e15, -62198755200000].map(t => Date.parse(new Date(t).toISOString()) === "
         "t).join()",
         "true,true,true"},
        {"new Date(Date.UTC(2024, 11, 25, 7, 8, 9, 45)).toISOString()", "2024-12-25T07:08:09.045Z"},
        {"var d = new Date(NaN); [d.toString(), d.toDateString(), d.toTimeString(), "
         "d.toUTCString()].join()",
         "Invalid Date,Invalid Date,Invalid Date,Invalid Date"},
        {"new Date(NaN).toISOString()", "throws RangeError: Invalid Date"},
        {"Date.prototype.toUTCString.name", "toUTCString"},
        {"String(new Date(0))", "Thu Jan 01 1970 00:00:00 GMT+0000"},
        {"'' + new Date(0)", "Thu Jan 01 1970 00:00:00 GMT+0000"},
        {"new Date(5) - 0", "5"},
        {"typeof Date() === 'string' && Date().length", "33"},
    });
    // The offset is printed as a sign, two digits of hours and two of minutes: -300 minutes is
    // "-0500". toUTCString must ignore it and stay on January 1.
    use_offset(-18'000);
    expect_cases({
        {"new Date(0).toString()", "Wed Dec 31 1969 19:00:00 GMT-0500"},
        {"new Date(0).toDateString()", "Wed Dec 31 1969"},
        {"new Date(0).toTimeString()", "19:00:00 GMT-0500"},
        {"new Date(0).toUTCString()", "Thu, 01 Jan 1970 00:00:00 GMT"},
    });
    // A half-hour zone shows that the minutes are not printed as a decimal part: 330 minutes is
    // "+0530", not "+0550".
    use_offset(19'800);
    expect_cases({{"new Date(0).toString()", "Thu Jan 01 1970 05:30:00 GMT+0530"}});
}

TEST_F(DateScripts, ToJson) {
    use_offset(0);
    // toJSON also works on receivers that are not Dates: it takes the receiver's primitive value,
    // returns null if that is a number that is not finite, and otherwise calls the receiver's own
    // toISOString. In the ":0" case the counter shows that toISOString is not called for Infinity.
    // A receiver without that method fails with "not a function".
    expect_cases({
        {"new Date(0).toJSON()", "1970-01-01T00:00:00.000Z"},
        {"new Date(NaN).toJSON()", "null"},
        {"JSON.stringify({d: new Date(0)})", "{\"d\":\"1970-01-01T00:00:00.000Z\"}"},
        {"var n = 0; Date.prototype.toJSON.call({valueOf() { return Infinity; }, toISOString() { "
         "n++; }}) + ':' + n",
         "null:0"},
        {"Date.prototype.toJSON.call({valueOf() { return 1; }, toISOString() { return 'iso'; }})",
         "iso"},
        {"var o = {valueOf() { return 1; }, toISOString() { return 'v'; }};"
         "o[Symbol.toPrimitive] = function() { throw 'no'; }; Date.prototype.toJSON.call(o)",
         "v"},
        {"Date.prototype.toJSON.call(null)",
         "throws TypeError: Argument cannot be converted into an object"},
        {"Date.prototype.toJSON.call({valueOf() { return 1; }})",
         "throws TypeError: not a function"},
        {"Date.prototype.toJSON.call({valueOf() { throw 'v'; }})", "throws v"},
    });
}

TEST_F(DateScripts, ToPrimitive) {
    use_offset(0);
    // The hint must be one of three exact strings, so 'NUMBER' is refused. 'default' acts like
    // 'string', which is why adding to a Date gives text. An object is not converted into a hint;
    // its text appears only in the error. The receiver has to be an object but need not be a Date.
    // The property is read-only and hidden from enumeration, yet can be redefined.
    expect_cases({
        {"new Date(0)[Symbol.toPrimitive]('default')", "Thu Jan 01 1970 00:00:00 GMT+0000"},
        {"new Date(0)[Symbol.toPrimitive]('string')", "Thu Jan 01 1970 00:00:00 GMT+0000"},
        {"new Date(7)[Symbol.toPrimitive]('number')", "7"},
        {"new Date(7)[Symbol.toPrimitive]()",
         "throws TypeError: Expected 'hint' to be \"string\", \"default\", or \"number\", got "
         "undefined"},
        {"new Date(7)[Symbol.toPrimitive]('NUMBER')",
         "throws TypeError: Expected 'hint' to be \"string\", \"default\", or \"number\", got "
         "NUMBER"},
        {"new Date(7)[Symbol.toPrimitive]({toString() { return 'obj'; }})",
         "throws TypeError: Expected 'hint' to be \"string\", \"default\", or \"number\", got obj"},
        {"Date.prototype[Symbol.toPrimitive].call(1, 'number')",
         "throws TypeError: 1 is not an object"},
        {"Date.prototype[Symbol.toPrimitive].call({valueOf() { return 3; }}, 'number')", "3"},
        {"var d = Object.getOwnPropertyDescriptor(Date.prototype, Symbol.toPrimitive);"
         "[d.writable, d.enumerable, d.configurable, d.value.name, d.value.length].join()",
         "false,false,true,[Symbol.toPrimitive],1"},
    });
}

TEST_F(DateScripts, PrototypeObject) {
    // The counts fix the shape of the prototype: string names run from index 0 to 43, and with
    // Symbol.toPrimitive that makes 45 keys. Adding, removing or reordering a method changes these
    // numbers. Date.prototype has no time value of its own, hence "[object Object]".
    expect_cases({
        {"Reflect.ownKeys(Date.prototype).length", "45"},
        {"var k = Object.getOwnPropertyNames(Date.prototype); k[0] + ',' + k[1] + ',' + k[43]",
         "constructor,getDate,valueOf"},
        {"'toGMTString' in Date.prototype || 'getYear' in Date.prototype", "false"},
        {"Date.prototype.setHours.length + ':' + Date.prototype.toJSON.length", "4:1"},
        {"Object.prototype.toString.call(new Date(0))", "[object Date]"},
        {"Object.prototype.toString.call(Date.prototype)", "[object Object]"},
    });
}

TEST_F(DateScripts, LocaleFormsThrow) {
    // The undefined receiver shows that the "not implemented" error comes before any check of
    // `this`. It is a plain Error, not a TypeError.
    expect_cases({
        {"Date.prototype.toLocaleString.call(undefined)",
         "throws Error: Date.prototype.toLocaleString not implemented"},
        {"new Date(0).toLocaleDateString()",
         "throws Error: Date.prototype.toLocaleDateString not implemented"},
        {"new Date(0).toLocaleTimeString()",
         "throws Error: Date.prototype.toLocaleTimeString not implemented"},
    });
}

TEST_F(DateScripts, UtcSetters) {
    // An offset other than zero is set on purpose: a UTC setter that used local time would be
    // 19,800,000 ms off, as the setFullYear result in LocalSetters shows.
    use_offset(19'800);
    // Setting the year revives an invalid date by starting from time 0. Fields that are out of
    // range carry upward: in setUTCHours(25, 61, 61, 1001) the 1001 ms add a second, the 62
    // seconds add a minute, the 62 minutes add an hour and the 26 hours add a day, giving
    // 02:02:02.001 on January 2. Day 0 is the last day of the month before. A missing first
    // argument or an explicit undefined counts as NaN, which is stored as well as returned.
    expect_cases({
        {"var d = new Date(0); d.setUTCFullYear(2000)", "946684800000"},
        {"var d = new Date(NaN); d.setUTCFullYear(2000) + ':' + d.getTime()",
         "946684800000:946684800000"},
        {"var d = new Date(Date.UTC(2020, 5, 15, 10, 20, 30, 400)); d.setUTCMonth(12) + ':' + "
         "d.toISOString()",
         "1610706030400:2021-01-15T10:20:30.400Z"},
        {"var d = new Date(Date.UTC(2020, 5, 15)); d.setUTCMonth(-1); d.toISOString()",
         "2019-12-15T00:00:00.000Z"},
        {"var d = new Date(Date.UTC(2020, 2, 15)); d.setUTCDate(0); d.toISOString()",
         "2020-02-29T00:00:00.000Z"},
        {"var d = new Date(Date.UTC(2020, 0, 31)); d.setUTCMonth(1, 1); d.toISOString()",
         "2020-02-01T00:00:00.000Z"},
        {"var d = new Date(Date.UTC(2020, 0, 1)); d.setUTCFullYear(2021, 2, 3); d.toISOString()",
         "2021-03-03T00:00:00.000Z"},
        {"var d = new Date(0); d.setUTCHours(25, 61, 61, 1001); d.toISOString()",
         "1970-01-02T02:02:02.001Z"},
        {"var d = new Date(0); d.setUTCMinutes(5, 6); d.toISOString()", "1970-01-01T00:05:06.000Z"},
        {"var d = new Date(0); d.setUTCSeconds(7); d.toISOString()", "1970-01-01T00:00:07.000Z"},
        {"var d = new Date(0); d.setUTCMilliseconds(-1); d.toISOString()",
         "1969-12-31T23:59:59.999Z"},
        {"var d = new Date(0); [d.setUTCHours(), d.getTime()].join()", "NaN,NaN"},
        {"var d = new Date(0); [d.setUTCMinutes(30, undefined), d.getTime()].join()", "NaN,NaN"},
        {"var d = new Date(0); d.setUTCDate(Infinity)", "NaN"},
    });
}

TEST_F(DateScripts, SetTime) {
    // The return value is the time after clipping, so it matches what getTime reads next.
    // Fractions are cut toward zero in both directions, -0 becomes 0, and a missing argument makes
    // the date invalid. Unlike most field setters, setTime works on an invalid date because it
    // does not need the old value.
    expect_cases({
        {"new Date(0).setTime(8.64e15)", "8640000000000000"},
        {"var d = new Date(0); [d.setTime(8.64e15 + 1), d.getTime()].join()", "NaN,NaN"},
        {"new Date(0).setTime(Infinity)", "NaN"},
        {"new Date(0).setTime()", "NaN"},
        {"1 / new Date(5).setTime(-0)", "Infinity"},
        {"[new Date(0).setTime(1.9), new Date(0).setTime(-1.9), new Date(0).setTime('123')].join()",
         "1,-1,123"},
        {"var d = new Date(NaN); d.setTime(5); d.getTime()", "5"},
        {"new Date(0).setTime(1n)", "throws TypeError: cannot convert bigint to number"},
    });
}

TEST_F(DateScripts, LocalSetters) {
    use_offset(19'800);
    // Fields are changed in local time and the result is moved back to UTC. The epoch reads 05:30
    // here, so setHours(0) gives 00:30 local, which is 19:00 UTC on the day before. The revived
    // year 2000 starts at local midnight: 946684800000 - 19800000 = 946665000000.
    expect_cases({
        {"var d = new Date(NaN); d.setFullYear(2000)", "946665000000"},
        {"var d = new Date(0); d.setHours(0); d.toISOString()", "1969-12-31T19:00:00.000Z"},
        {"var d = new Date(0); d.setMinutes(0); d.getHours() + ':' + d.getMinutes()", "5:0"},
        {"var d = new Date(0); d.setDate(2); d.toISOString()", "1970-01-02T00:00:00.000Z"},
        {"var d = new Date(0); d.setMonth(1); d.toISOString()", "1970-02-01T00:00:00.000Z"},
        {"var d = new Date(0); d.setSeconds(9, 8); d.toISOString()", "1970-01-01T00:00:09.008Z"},
        {"var d = new Date(0); d.setMilliseconds(3); d.getTime()", "3"},
    });
    // The offset of the new instant is the one taken back out.
    use_offset(3600);
    // Time 0 is read with one hour of offset, so the local clock shows 01:00. January 20 lies
    // after the switch, so two hours are taken off and the result is 23:00 UTC on January 19.
    // Reusing the first offset would give midnight on January 20.
    zone.summer_from = 1'000'000;
    expect_cases({
        {"var d = new Date(0); d.setDate(20); d.toISOString()", "1970-01-19T23:00:00.000Z"},
    });
}

TEST_F(DateScripts, SetterConversions) {
    use_offset(0);
    // The receiver is checked before any argument is converted, so 'ran' is not thrown. An invalid
    // date still converts its arguments, in order, before giving NaN. The old time is read before
    // the conversions: a setTime inside valueOf is overwritten, and the result is 01:02 on the
    // original day. If a conversion throws, nothing is stored and the date stays at 5. Arguments
    // past the setter's last parameter are not read.
    expect_cases({
        {"Date.prototype.setHours.call({}, {valueOf() { throw 'ran'; }})",
         "throws TypeError: this is not a Date object."},
        {"Date.prototype.setTime.call(Date.prototype, {valueOf() { throw 'ran'; }})",
         "throws TypeError: this is not a Date object."},
        {"var n = 0; var d = new Date(NaN); [d.setHours({valueOf() { n++; return 1; }}), n, "
         "d.getTime()].join()",
         "NaN,1,NaN"},
        {"var log = ''; var d = new Date(NaN); d.setMinutes({valueOf() { log += 'a'; return 1; }},"
         " {valueOf() { log += 'b'; return 1; }}); log",
         "ab"},
        {"var d = new Date(0); d.setHours(1, {valueOf() { d.setTime(99999999); return 2; }}); "
         "d.toISOString()",
         "1970-01-01T01:02:00.000Z"},
        {"var log = ''; var d = new Date(5); try { d.setHours({valueOf() { throw 'x'; }}, "
         "{valueOf() { log += 'm'; }}); }"
         " catch (e) { log += e; } log + d.getTime()",
         "x5"},
        {"var d = new Date(NaN); d.setUTCFullYear(2000, {valueOf() { return 1; }}, 2); "
         "d.toISOString()",
         "2000-02-02T00:00:00.000Z"},
        {"var d = new Date(0); d.setUTCFullYear(2000, 0, 1, {valueOf() { throw 'not read'; }})",
         "946684800000"},
    });
}

TEST_F(DateScripts, SettersSurviveCollections) {
    use_offset(0);
    // Both conversions allocate while the setter holds its receiver and the second argument. The
    // trailing 4 is the time of another Date, which shows that the neighbouring dates kept their
    // values through the collections.
    collect_at_every_safepoint();
    expect_cases({
        {"var ds = []; for (var i = 0; i < 5; i++) ds.push(new Date(i));"
         "var d = new Date(0); var junk = function() { var g = []; for (var i = 0; i < 40; i++) "
         "g.push({i: i}); };"
         "d.setUTCHours({valueOf() { junk(); return 1; }}, {valueOf() { junk(); return 2; }});"
         "d.toISOString() + ds[4].getTime()",
         "1970-01-01T01:02:00.000Z4"},
    });
}

// Text that is not in the strict ISO form: the lenient ISO reader, then the
// free-form reader, with a host one hour ahead of UTC for the local forms.
TEST_F(DateScripts, LenientAndFreeFormStrings) {
    // Text without a zone is read as local time, so with this offset its result is 3,600,000 ms
    // below the UTC value. That difference shows which cases were treated as local.
    use_offset(3600);
    expect_cases({
        {"Date.parse('2024-03-10 ')", "1710025200000"},
        {"Date.parse('2024-03-10T10:00:00.5Z')", "1710064800500"},
        {"Date.parse('2024-03-10T10:00:00,123456789Z')", "1710064800123"},
        {"Date.parse('2024-03-10T10:00+0130')", "1710059400000"},
        {"Date.parse('2024-03-10T10:00:00 ')", "NaN"},
        {"Date.parse('2024-03-10t10:00')", "NaN"},
        {"Date.parse('2024-03-10z')", "1710028800000"},
        {"Date.parse('\u2212002024-03-10') === Date.UTC(-2024, 2, 10)", "true"},
        {"Date.parse('Tue, 10 Mar 2024 10:00:00 GMT')", "1710064800000"},
        {"Date.parse('Sun Mar 10 2024 10:00:00 GMT+0100 (Central European Standard Time)')",
         "1710061200000"},
        {"Date.parse('March 10, 2024')", "1710025200000"},
        {"Date.parse('3/10/2024')", "1710025200000"},
        {"Date.parse('10 Mar 24')", "1710025200000"},
        {"Date.parse('10 Mar 75') === Date.UTC(1975, 2, 10) - 3600000", "true"},
        {"Date.parse('1/15') === Date.UTC(2001, 0, 15) - 3600000", "true"},
        {"Date.parse('Jan 2024') === Date.UTC(2024, 0, 1) - 3600000", "true"},
        {"Date.parse('Jan 1 2000 12:30 am') === Date.UTC(2000, 0, 1, 0, 30) - 3600000", "true"},
        {"Date.parse('Jan 1 2000 0:30 PM') === Date.UTC(2000, 0, 1, 12, 30) - 3600000", "true"},
        {"Date.parse('Jan 1 2000 13:00 am')", "NaN"},
        {"Date.parse('Jan 1 2000 13:00 pm')", "NaN"},
        {"Date.parse('Jan 1 2000 10:00Z')", "NaN"},
        {"Date.parse('Jan 1 2000 10:00 Z') === Date.UTC(2000, 0, 1, 10)", "true"},
        {"Date.parse('Jan 1 2000 10:00:30.25 -0130') === Date.UTC(2000, 0, 1, 11, 30, 30, 250)",
         "true"},
        {"Date.parse('Jan 1 2000 EST') === Date.UTC(2000, 0, 1, 5)", "true"},
        {"Date.parse('jan 1 2000 est') === Date.UTC(2000, 0, 1, 5)", "true"},
        {"Date.parse('Jan 1 2000 CEST') === Date.UTC(1999, 11, 31, 22)", "true"},
        {"Date.parse('foo Jan 1 2000') === Date.UTC(2000, 0, 1) - 3600000", "true"},
        {"Date.parse('Jan 1 2000 foo')", "NaN"},
        {"Date.parse('(a (b) c) Jan 1 2000') === Date.UTC(2000, 0, 1) - 3600000", "true"},
        {"Date.parse('(Jan 1 2000')", "NaN"},
        {"Date.parse('Jan 1 2000 )')", "NaN"},
        {"Date.parse('1 2 3 4')", "NaN"},
        {"Date.parse('Jan 32 2000')", "NaN"},
        {"Date.parse('Jan 1 2000 25:00')", "NaN"},
        {"Date.parse('Jan 1 2000 24:00') === Date.UTC(2000, 0, 2) - 3600000", "true"},
        {"Date.parse('Jan -0 2000')", "NaN"},
        {"Date.parse('')", "NaN"},
        {"Date.parse('   ')", "NaN"},
        {"Date.parse('Jan 1 2000 \\u0000 junk') === Date.UTC(2000, 0, 1) - 3600000", "true"},
        {"Date.parse('Jan 1 2000' + ' '.repeat(200) + 'foo') === Date.UTC(2000, 0, 1) - 3600000",
         "true"},
        {"Date.parse('\\u65e5 Jan 1 2000') === Date.UTC(2000, 0, 1) - 3600000", "true"},
        {"Date.parse('Jan 1 2000 \\u65e5')", "NaN"},
        {"Date.parse('9'.repeat(40))", "NaN"},
        {"Date.parse('(' .repeat(1000))", "NaN"},
        {"new Date('Jan 1 2000 EST').getTime() === Date.UTC(2000, 0, 1, 5)", "true"},
    });
}

// The engine's own text forms read back as the same time value.
TEST_F(DateScripts, TextFormsRoundTrip) {
    // Zero, a half-hour zone ahead and a zone behind UTC cover both signs and offset minutes.
    for (int32_t offset : {0, 19'800, -18'000}) {
        use_offset(offset);
        // The times are whole seconds because these text forms carry no milliseconds. At 8.64e15
        // an offset ahead of UTC makes the local text pass the last valid instant, so the parser
        // has to take the offset off before it checks the range. On a mismatch `ok` holds the
        // failing time, which then appears in the test's output.
        expect_cases({
            {"var ok = true; for (var t of [0, -1000, 1710064800000, -62198755200000, "
             "-62167219200000, 8.64e15,"
             " -8.64e15, 253402300799000]) { var d = new Date(t);"
             " if (Date.parse(d.toString()) !== t || Date.parse(d.toUTCString()) !== t) ok = t; } "
             "ok",
             "true"},
            {"Date.parse(new Date(0).toISOString())", "0"},
        });
    }
}

TEST_F(DateScripts, StrictIsoStrings) {
    // One hour of offset separates the two rules: a date alone is UTC, while a date with a time
    // and no zone is local, 3,600,000 ms less.
    use_offset(3600);
    // Day 30 of February 2024 is accepted and carries over to March 1, the same instant as
    // '2024-03', but month 13 is refused. 24:00 means the next midnight and allows no seconds
    // after it. Year zero may not have a minus sign. A zone is subtracted, so 10:00-01 is 11:00
    // UTC, and a time needs minutes as well as hours.
    expect_cases({
        {"Date.parse('2024-03-10')", "1710028800000"},
        {"Date.parse('2024-03-10T00:00')", "1710025200000"},
        {"Date.parse('2024-03-10T00:00Z')", "1710028800000"},
        {"Date.parse('2024-03')", "1709251200000"},
        {"Date.parse('2024')", "1704067200000"},
        {"Date.parse('+002024-03-10') === Date.parse('2024-03-10')", "true"},
        {"Date.parse('-000000-01-01T00:00:00Z')", "NaN"},
        {"Date.parse('2024-02-30')", "1709251200000"},
        {"Date.parse('2024-03-10T24:00Z')", "1710115200000"},
        {"Date.parse('2024-03-10T24:00:01Z')", "NaN"},
        {"Date.parse('2024-03-10T10:00:00.250+01:00')", "1710061200250"},
        {"Date.parse('2024-03-10T10:00-01')", "1710068400000"},
        {"Date.parse('2024-13-10')", "NaN"},
        {"Date.parse('2024-03-10T10')", "NaN"},
        {"Date.parse('x')", "NaN"},
        {"Date.parse()", "NaN"},
        {"var d = new Date(Date.UTC(2024, 4, 6, 7, 8, 9, 10)); Date.parse(d.toISOString()) === "
         "d.getTime()",
         "true"},
    });
}

}  // namespace
}  // namespace korva
