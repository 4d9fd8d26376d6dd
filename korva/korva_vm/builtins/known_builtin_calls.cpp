// The fast paths of the Math functions, the global and Number predicates,
// hasOwnProperty, toFixed, repeat, RegExp exec and test,
// String.prototype.replace by a RegExp, charCodeAt, codePointAt, substring
// and concat of primitives, Map
// get/has/set and Set has/add, and the redirection of calls made through
// Function.prototype.call. Each computes
// exactly what the behaviour computes, through the same numeric
// operations, or declines.
#include "korva/korva_vm/builtins/known_builtin_calls.h"

#include <array>
#include <cmath>

#include "korva/korva_vm/builtins/array_operations.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/date_builtins.h"
#include "korva/korva_vm/builtins/math_builtins.h"
#include "korva/korva_vm/builtins/number_builtins.h"
#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/builtins/string_arguments.h"
#include "korva/korva_vm/builtins/string_builtins.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/heap/map_set.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/korva_vm/object/own_property.h"
#include "korva/korva_vm/object/property_key_conversion.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/value/number_text.h"

namespace korva {

namespace {

// Answers a call of a known builtin by switching on its one-byte id and doing the builtin's work
// directly on the receiver and the argument span. try_call_known_builtin is the entry for full
// calls; it checks what a case reads and hands the longer cases to helpers, which return none when
// a value would need a conversion or lies outside the range they cover. A second entry serves
// callers that want the length of a replace or split result alone. What the paths read or change
// lives in the agent's heap. A decline has to come before any observable change, because the
// caller then makes the call in full.
constexpr uint8_t kDateNow = 13;
constexpr uint8_t kGlobalIsNaN = 14;
constexpr uint8_t kGlobalIsFinite = 15;
// The ids taken from the header are named there for use outside this file too. The numbers here
// have to agree with the known_builtin_id the function records carry, since the switch below is
// driven by that field.
constexpr uint8_t kFunctionCall = kKnownFunctionCall;
// From 20 upwards known_builtin_uses_receiver reports that a path reads the this value, except for
// 22, 23 and 38. A new id whose path needs the receiver must fall on the right side of that test.
constexpr uint8_t kHasOwnProperty = 21;
constexpr uint8_t kToFixed = 24;
constexpr uint8_t kRepeat = 25;
constexpr uint8_t kRegExpExec = 27;
constexpr uint8_t kRegExpTest = 28;
constexpr uint8_t kStringReplace = kKnownStringReplace;
constexpr uint8_t kCharCodeAt = kKnownCharCodeAt;
constexpr uint8_t kCodePointAt = 31;
constexpr uint8_t kSubstring = 32;
constexpr uint8_t kStringConcat = 33;
// Bound on String::len of the receiver times the count. It is inclusive: length 16 repeated 256
// times gives 4096 and is answered.
constexpr uint32_t kRepeatFastBytes = 4096;
constexpr uint8_t kMapGet = 39;
constexpr uint8_t kMapHas = 40;
constexpr uint8_t kMapSet = 41;
constexpr uint8_t kSetHas = 42;
constexpr uint8_t kSetAdd = 43;

// Map get, has and set and Set has and add on a Map or Set receiver: the
// record operations the behaviours run, none of which runs script.
std::optional<Value> collection_fast(Agent& agent, uint8_t id, const Value* receiver,
                                     std::span<const Value> arguments) {
    // A missing key counts as undefined, which is itself a valid key, so has() asks for an entry
    // stored under undefined.
    const Value key = arguments.empty() ? Value::undefined() : arguments[0];
    const bool on_map = id == kMapGet || id == kMapHas || id == kMapSet;
    // The tag has to be settled first: a heap index names a record only together with its kind,
    // and the cases below turn it into a MapIndex or SetIndex unchecked.
    if (!receiver || receiver->tag() != (on_map ? Tag::Map : Tag::Set)) return std::nullopt;
    const uint32_t index = receiver->heap_index();
    switch (id) {
        case kMapGet:
            return map_get(agent, MapIndex{index}, key);
        case kMapHas:
            return Value::boolean(map_has(agent, MapIndex{index}, key));
        case kMapSet:
            map_set_entry(agent, MapIndex{index}, key,
                          arguments.size() > 1 ? arguments[1] : Value::undefined());
            // set and add answer the collection itself, which is what lets script chain the calls.
            return *receiver;
        case kSetHas:
            return Value::boolean(set_has(agent, SetIndex{index}, key));
        // Only kSetAdd gets here, as the caller passes five ids and the other four have cases
        // above. A further collection id needs its own case, or it would add to a Set.
        default:
            set_add(agent, SetIndex{index}, key);
            return *receiver;
    }
}

// Looks for the property in two stages: the presence check for ordinary objects, then the general
// own-property lookup where the first has no answer. Primitive receivers decline.
std::optional<Value> has_own_property_fast(Agent& agent, const Value* receiver,
                                           std::span<const Value> arguments) {
    if (!receiver || !receiver->is_object() || arguments.empty()) return std::nullopt;
    // Converting an object to a key can run its toString, so a key without a fast conversion is
    // left to the behaviour.
    const std::optional<PropertyKey> key = to_property_key_fast(agent, arguments[0]);
    if (!key) return std::nullopt;
    if (const std::optional<OwnPresence> presence =
            ordinary_own_presence(agent, *receiver, *key, false))
        return Value::boolean(*presence != OwnPresence::Absent);
    TryResult<std::optional<PropertyDescriptor>> own =
        Object::try_get_own_property(agent, *receiver, *key);
    // Two outer layers say whether the lookup succeeded and had an answer; without either the call
    // declines. The innermost optional is the property itself, so an empty one is a real answer,
    // false.
    if (!own || !*own) return std::nullopt;
    return Value::boolean((*own)->has_value());
}

// A missing or undefined digit count means 0 digits. A count held as an Integer from 0 to 100 is
// used as it is; for anything else the behaviour has to convert or throw.
std::optional<Value> to_fixed_fast(Agent& agent, const Value* receiver,
                                   std::span<const Value> arguments) {
    if (!receiver || !receiver->is_number()) return std::nullopt;
    uint32_t digits = 0;
    if (!arguments.empty() && !arguments[0].is_undefined()) {
        if (arguments[0].tag() != Tag::Integer) return std::nullopt;
        const int64_t f = arguments[0].signed_payload();
        // Tested while still signed: after the cast below, -1 would be 4294967295.
        if (f < 0 || f > 100) return std::nullopt;
        digits = uint32_t(f);
    }
    return number_to_fixed_text(agent, *receiver, digits);
}

std::optional<Value> repeat_fast(Agent& agent, const Value* receiver,
                                 std::span<const Value> arguments) {
    if (!receiver || !receiver->is_string() || arguments.empty() ||
        arguments[0].tag() != Tag::Integer)
        return std::nullopt;
    const int64_t n = arguments[0].signed_payload();
    // The upper bound keeps the later cast to uint32_t exact, and two factors below 2^32 have a
    // product that fits in 64 bits.
    if (n < 0 || n >= (int64_t(1) << 32)) return std::nullopt;
    const uint32_t length = String::len(agent, *receiver);
    // Comes before the size test because either zero settles the result, however large the other
    // factor is.
    if (n == 0 || length == 0) return Value::empty_string();
    if (n == 1) return *receiver;
    // With length 3, a count of 1365 gives 4095 and is answered, while 1366 gives 4098 and
    // declines.
    if (uint64_t(length) * uint64_t(n) > kRepeatFastBytes) return std::nullopt;
    return string_repeat(agent, *receiver, uint32_t(n));
}

// push, pop and isArray through the Array builtins' direct forms; anything
// else declines to the behaviour.
constexpr uint8_t kArrayPush = 36;
constexpr uint8_t kArrayPop = 37;
constexpr uint8_t kArrayIsArray = 38;
// substring of a string between positions that are Integers or
// undefined (a missing argument is undefined): no conversion runs.
std::optional<Value> substring_fast(Agent& agent, const Value* receiver,
                                    std::span<const Value> arguments) {
    if (!receiver || !receiver->is_string()) return std::nullopt;
    const Value start = arguments.empty() ? Value::undefined() : arguments[0];
    const Value end = arguments.size() < 2 ? Value::undefined() : arguments[1];
    const auto integer_or_undefined = [](Value v) {
        return v.tag() == Tag::Integer || v.is_undefined();
    };
    if (!integer_or_undefined(start) || !integer_or_undefined(end)) return std::nullopt;
    // Positions are passed on unclamped and in the order given, so negative ones, ones past the
    // end and a start beyond the end are left to substring. A missing end goes as none, not as a
    // number.
    return substring(
        agent, *receiver, start.is_undefined() ? 0 : start.signed_payload(),
        end.is_undefined() ? std::nullopt : std::optional<int64_t>(end.signed_payload()));
}

// concat of a string and up to seven primitives other than symbols (whose
// conversions run no script and cannot throw), joined short enough to need
// no length check. Past one argument the behaviour reserves the bytes
// against the heap limit, which could refuse: with a limit that call
// declines.
std::optional<Value> string_concat_fast(Agent& agent, const Value* receiver,
                                        std::span<const Value> arguments) {
    // Counts the receiver as well, so at most seven arguments pass and parts[i + 1] stays inside
    // the array.
    constexpr size_t kMostParts = 8;
    if (!receiver || !receiver->is_string() || arguments.empty() ||
        arguments.size() >= kMostParts || (arguments.size() > 1 && agent.heap_limit))
        return std::nullopt;
    // The whole list is tested before the first conversion: an object could run script through its
    // toString, and a symbol would throw.
    for (const Value& v : arguments)
        if (!v.is_primitive() || v.is_symbol()) return std::nullopt;
    // These strings are held unrooted, which relies on a fast path not collecting.
    std::array<Value, kMostParts> parts;
    parts[0] = *receiver;
    // Summed in 64 bits so that eight 32-bit lengths cannot wrap and slip under the limit.
    uint64_t total = String::len(agent, *receiver);
    for (size_t i = 0; i < arguments.size(); ++i) {
        JsResult<Value> part = string_of(agent, arguments[i]);
        if (!part) panic("a primitive other than a symbol refused its string");
        parts[i + 1] = *part;
        total += String::len(agent, *part);
    }
    // This test must wait for the conversions, since a number's length is known only from its
    // text. Declining here just drops the strings made so far, which script cannot observe.
    if (total > kConcatUncheckedBytes) return std::nullopt;
    // Only the filled slots are joined: with two arguments, three of the eight.
    return join_string_values(agent, std::span<const Value>(parts.data(), arguments.size() + 1));
}

// Turns the Array builtins' answer into the convention used here: Done yields the value, every
// other kind declines.
std::optional<Value> array_fast_answer(const DirectAnswer& answer) {
    if (answer.kind != DirectAnswer::Kind::Done) return std::nullopt;
    return answer.value;
}
// A Proxy declines because the answer depends on its target, and a revoked one throws. Other
// values are decided by their tag, and a missing argument gives false.
std::optional<Value> array_is_array_fast(std::span<const Value> arguments) {
    const Value v = arguments.empty() ? Value::undefined() : arguments[0];
    if (v.tag() == Tag::Proxy) return std::nullopt;
    return Value::boolean(v.tag() == Tag::Array);
}

}  // namespace

KORVA_ARGUMENTS_IN_REGISTERS std::optional<Value> try_call_known_builtin_for_length(
    Agent& agent, uint8_t id, const Value* receiver, std::span<const Value> arguments) {
    // Both routes below read the receiver and the first argument, so this guard has to stay ahead
    // of them.
    if (!receiver || arguments.empty()) return std::nullopt;
    // Split needs only the separator; a missing limit is passed as undefined. Replace, below,
    // needs both pattern and replacement.
    if (id == kKnownStringSplit)
        return regexp_split_count_without_call(
            agent, *receiver, arguments[0],
            arguments.size() > 1 ? arguments[1] : Value::undefined());
    if (id != kStringReplace || arguments.size() < 2) return std::nullopt;
    return regexp_replace_without_call(agent, *receiver, arguments[0], arguments[1], true);
}

KORVA_ARGUMENTS_IN_REGISTERS std::optional<Value> try_call_known_builtin(
    Agent& agent, uint8_t id, const Value* receiver, std::span<const Value> arguments) {
    // Tests without converting: a missing argument or a string such as "4" makes the case decline.
    auto first_number = [&]() { return !arguments.empty() && arguments[0].is_number(); };
    switch (id) {
        case kMathAbs:
        case kMathCeil:
        case kMathFloor:
        case kMathRound:
        case kMathSign:
        case kMathSqrt:
        case kMathTrunc:
        case kMathSin:
        case kMathCos:
            if (!first_number()) return std::nullopt;
            return math_unary(agent, id, arguments[0]);
        case kMathMax:
        case kMathMin:
            return math_min_max(agent, id == kMathMax, arguments);
        case kMathPow:
            if (arguments.size() < 2 || !arguments[0].is_number() || !arguments[1].is_number())
                return std::nullopt;
            return math_pow(agent, arguments[0], arguments[1]);
        case kMathRandom:
            return math_random(agent);
        case kDateNow:
            return Number::from_f64(agent, date_now());
        case kGlobalIsNaN:
        case kGlobalIsFinite: {
            if (!first_number()) return std::nullopt;
            const double d = Number::to_f64(agent, arguments[0]);
            // NaN answers true to the first and false to the second; an infinity answers false to
            // both.
            return Value::boolean(id == kGlobalIsNaN ? std::isnan(d) : std::isfinite(d));
        }
        // These ids share one call and number_static_predicate tells them apart. Unlike the global
        // pair above they accept a value of any type, because the Number predicates do not convert
        // their argument.
        case 16:
        case 17:
        case 18:
        case 19:
            return Value::boolean(number_static_predicate(
                agent, id, arguments.empty() ? Value::undefined() : arguments[0]));
        // Shifts the arguments by one: charCodeAt.call("abc", 1) arrives with the arguments "abc"
        // and 1, and goes on as id 30 with the receiver "abc" and the argument 1, answering 98.
        case kFunctionCall: {
            if (!receiver || receiver->tag() != Tag::BuiltinFunction) return std::nullopt;
            const uint8_t target =
                agent.heap.functions.builtin[HeapIndex<BuiltinFunctionKind>{receiver->heap_index()}]
                    .known_builtin_id;
            // Refusing call as its own target keeps the recursion one level deep.
            if (target == kFunctionCall || target == kNotAKnownBuiltin) return std::nullopt;
            // A call without arguments still passes a receiver, the value undefined, and not null,
            // which would mean that the call form has no this value.
            const Value this_argument = arguments.empty() ? Value::undefined() : arguments[0];
            // subspan(1) on an empty span is undefined behaviour, so the empty span goes through
            // as it is.
            return try_call_known_builtin(agent, target, &this_argument,
                                          arguments.empty() ? arguments : arguments.subspan(1));
        }
        case kHasOwnProperty:
            return has_own_property_fast(agent, receiver, arguments);
        case kToFixed:
            return to_fixed_fast(agent, receiver, arguments);
        case kRepeat:
            return repeat_fast(agent, receiver, arguments);
        case kRegExpExec:
        case kRegExpTest:
            if (!receiver || arguments.empty()) return std::nullopt;
            return regexp_exec_without_call(agent, *receiver, arguments[0], id == kRegExpTest);
        case kStringReplace:
            if (!receiver || arguments.size() < 2) return std::nullopt;
            return regexp_replace_without_call(agent, *receiver, arguments[0], arguments[1]);
        case kCharCodeAt:
            // A string at an Integer position needs no conversion: the code
            // unit, or NaN past either end.
            if (!receiver || !receiver->is_string() || arguments.empty() ||
                arguments[0].tag() != Tag::Integer)
                return std::nullopt;
            return utf16_code_unit_at(agent, *receiver, arguments[0].signed_payload());
        case kCodePointAt:
            // As charCodeAt: the code point, or undefined past either end.
            if (!receiver || !receiver->is_string() || arguments.empty() ||
                arguments[0].tag() != Tag::Integer)
                return std::nullopt;
            return utf16_code_point_at(agent, *receiver, arguments[0].signed_payload());
        case kSubstring:
            return substring_fast(agent, receiver, arguments);
        case kStringConcat:
            return string_concat_fast(agent, receiver, arguments);
        case kArrayPush:
            // The receiver may be null here and must not be dereferenced, hence the default
            // DirectAnswer in its place.
            return array_fast_answer(receiver ? array_push_directly(agent, *receiver, arguments)
                                              : DirectAnswer{});
        case kArrayPop:
            return array_fast_answer(receiver ? array_pop_directly(agent, *receiver)
                                              : DirectAnswer{});
        case kArrayIsArray:
            return array_is_array_fast(arguments);
        case kMapGet:
        case kMapHas:
        case kMapSet:
        case kSetHas:
        case kSetAdd:
            return collection_fast(agent, id, receiver, arguments);
        // Function.prototype.apply and split end here; split can be answered only through the
        // length entry.
        default:
            return std::nullopt;
    }
}

}  // namespace korva
