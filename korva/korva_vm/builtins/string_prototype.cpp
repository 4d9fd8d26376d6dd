// String.prototype methods that work by UTF-16 positions: character access,
// slices, padding, searches, concat and localeCompare.
//
// Each method first tests for its fast path (a string receiver with
// arguments that need no conversion); otherwise it follows the standard
// steps, rooting what it still needs across every conversion that can run
// script.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/string_arguments.h"
#include "korva/korva_vm/builtins/string_builtins.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/string_query.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/conversions.h"
#include "korva/korva_vm/value/number.h"
#include "korva/wtf8/text_buffer.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// A position counted from the start (or, when negative, from the end) and
// clamped into [0, len], as slice and substr read theirs.
uint32_t relative_position(int64_t position, uint32_t len) {
    // For a length of 5, -2 gives 3 and -9 gives 0, while 7 is cut to 5. The work is done in 64
    // bits so that adding a negative position cannot wrap.
    if (position < 0) return uint32_t(std::max<int64_t>(int64_t(len) + position, 0));
    return uint32_t(std::min<int64_t>(position, len));
}

// The receiver as a string, and one position argument, for the methods
// that read a single position: the position is rooted across the
// receiver's conversion, the string across the position's.
struct StringAndPosition {
    // Read from its root after the position's conversion. The root ends with string_and_position,
    // so a caller has to use the value before anything that can collect.
    Value string;
    // Signed and not clamped: it can be negative or beyond the end, and each caller decides what
    // that means.
    int64_t position;
};
JsResult<StringAndPosition> string_and_position(Agent& agent, Value this_value, Value position) {
    RootScope scope(agent);
    const ScopedValue position_root = ScopedValue::scope(agent, position);
    JsResult<Value> s = this_string_value(agent, this_value);
    // The receiver is converted before the position, an order that script can observe through the
    // conversion methods of two objects.
    KORVA_RETURN_IF_ERROR(s);
    const ScopedString string_root = ScopedString::scope(agent, *s);
    JsResult<int64_t> p = integer_position(agent, position_root.get(agent));
    KORVA_RETURN_IF_ERROR(p);
    return StringAndPosition{string_root.get(agent), *p};
}

}  // namespace

// --- character access -------------------------------------------------------

namespace {

// charAt and charCodeAt: one body, differing in the final string operation.
template <Value (*Read)(Agent&, Value, int64_t)>
JsResult<Value> code_unit_method(Agent& agent, Value this_value, std::span<Value> arguments) {
    const Value position = argument(arguments, 0);
    // Only a position tagged Integer takes the short way. A missing argument is undefined and goes
    // through string_and_position like any other value that needs conversion.
    if (this_value.is_string() && position.tag() == Tag::Integer)
        return Read(agent, this_value, position.signed_payload());
    JsResult<StringAndPosition> r = string_and_position(agent, this_value, position);
    KORVA_RETURN_IF_ERROR(r);
    // The position is passed on without a range check, as in the fast path, so `Read` has to
    // answer for negative positions and those past the end.
    return Read(agent, r->string, r->position);
}

}  // namespace

KORVA_STRING_BUILTIN(string_prototype_char_at) {
    (void)new_target;
    return code_unit_method<char_at>(agent, this_value, arguments);
}

KORVA_STRING_BUILTIN(string_prototype_char_code_at) {
    (void)new_target;
    return code_unit_method<utf16_code_unit_at>(agent, this_value, arguments);
}

KORVA_STRING_BUILTIN(string_prototype_at) {
    (void)new_target;
    JsResult<StringAndPosition> r = string_and_position(agent, this_value, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(r);
    const int64_t len = string_utf16_len(agent, r->string);
    // Negative positions count from the end. For a length of 3, -1 reads index 2, and -4 gives -1,
    // which the next line turns into undefined instead of clamping it to 0.
    const int64_t k = r->position >= 0 ? r->position : len + r->position;
    if (k < 0 || k >= len) return Value::undefined();
    return char_at(agent, r->string, k);
}

KORVA_STRING_BUILTIN(string_prototype_code_point_at) {
    (void)new_target;
    JsResult<StringAndPosition> r = string_and_position(agent, this_value, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(r);
    // No range check is made here; utf16_code_point_at receives the position as converted,
    // negative or too large included.
    return utf16_code_point_at(agent, r->string, r->position);
}

// --- slices -----------------------------------------------------------------

KORVA_STRING_BUILTIN(string_prototype_slice) {
    (void)new_target;
    const Value start = argument(arguments, 0);
    const Value end = argument(arguments, 1);
    // Nothing in this branch needs a conversion, so no roots are needed either. An undefined end
    // is accepted because it means the length of the string.
    if (this_value.is_string() && start.tag() == Tag::Integer &&
        (end.is_undefined() || end.tag() == Tag::Integer)) {
        const uint32_t len = string_utf16_len(agent, this_value);
        const uint32_t from = relative_position(start.signed_payload(), len);
        const uint32_t to = end.is_undefined() ? len : relative_position(end.signed_payload(), len);
        // Raising the end to the start makes a reversed range empty: slice(3, 1) on "abcde"
        // becomes [3, 3). Unlike substring, slice does not swap the two.
        return substring_utf16(agent, this_value, from, std::max(from, to));
    }
    RootScope scope(agent);
    const ScopedValue start_root = ScopedValue::scope(agent, start);
    const ScopedValue end_root = ScopedValue::scope(agent, end);
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    const ScopedString string_root = ScopedString::scope(agent, *s);
    JsResult<int64_t> int_start = integer_position(agent, start_root.get(agent));
    KORVA_RETURN_IF_ERROR(int_start);
    // Read only after the start's conversion, which could have run script and a collection.
    const Value end_value = end_root.get(agent);
    // Stays empty for an undefined end, so that "up to the length" is kept apart from a position
    // of 0.
    std::optional<int64_t> int_end;
    if (!end_value.is_undefined()) {
        JsResult<int64_t> e = integer_position(agent, end_value);
        KORVA_RETURN_IF_ERROR(e);
        int_end = *e;
    }
    const Value string = string_root.get(agent);
    // The length is needed only once both conversions are over, as the positions are made relative
    // to it here and not while they are converted.
    const uint32_t len = string_utf16_len(agent, string);
    const uint32_t from = relative_position(*int_start, len);
    const uint32_t to = int_end ? relative_position(*int_end, len) : len;
    return substring_utf16(agent, string, from, std::max(from, to));
}

KORVA_STRING_BUILTIN(string_prototype_substring) {
    (void)new_target;
    RootScope scope(agent);
    const ScopedValue start_root = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue end_root = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    const ScopedString string_root = ScopedString::scope(agent, *s);
    JsResult<int64_t> int_start = integer_position(agent, start_root.get(agent));
    KORVA_RETURN_IF_ERROR(int_start);
    const Value end_value = end_root.get(agent);
    std::optional<int64_t> int_end;
    if (!end_value.is_undefined()) {
        JsResult<int64_t> e = integer_position(agent, end_value);
        KORVA_RETURN_IF_ERROR(e);
        int_end = *e;
    }
    // Both positions go on as converted, neither clamped nor put in order: for substring(3, 1) the
    // helper receives 3 and 1. An empty `int_end` says that no end was given.
    return substring(agent, string_root.get(agent), *int_start, int_end);
}

KORVA_STRING_BUILTIN(string_prototype_substr) {
    (void)new_target;
    RootScope scope(agent);
    const ScopedValue start_root = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue length_root = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    const ScopedString string_root = ScopedString::scope(agent, *s);
    // Taken right after the receiver's conversion, while `*s` can still be used. The number stays
    // right across the later conversions because strings do not change.
    const uint32_t size = string_utf16_len(agent, *s);
    JsResult<int64_t> int_start = integer_position(agent, start_root.get(agent));
    KORVA_RETURN_IF_ERROR(int_start);
    const uint32_t from = relative_position(*int_start, size);
    const Value length_value = length_root.get(agent);
    // An undefined length means the whole size, which the minimum below cuts to what is left after
    // `from`.
    int64_t int_length = size;
    if (!length_value.is_undefined()) {
        JsResult<int64_t> l = integer_position(agent, length_value);
        KORVA_RETURN_IF_ERROR(l);
        // The clamp turns a negative length into 0 and keeps the sum below small enough that it
        // cannot overflow for a huge length.
        int_length = std::clamp<int64_t>(*l, 0, size);
    }
    // With size 5, substr(-3, 2) starts at 2 and ends at 4; substr(4, 10) has its length clamped
    // to 5, and the sum 9 is cut to 5.
    const uint32_t to = uint32_t(std::min<int64_t>(int64_t(from) + int_length, size));
    return substring_utf16(agent, string_root.get(agent), from, to);
}

// --- padding ----------------------------------------------------------------

namespace {

JsResult<Value> string_pad_impl(Agent& agent, Value this_value, std::span<Value> arguments,
                                PadPlacement placement) {
    if (this_value.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    RootScope scope(agent);
    const ScopedValue max_length_root = ScopedValue::scope(agent, argument(arguments, 0));
    const ScopedValue fill_root = ScopedValue::scope(agent, argument(arguments, 1));
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    const ScopedString string_root = ScopedString::scope(agent, *s);
    JsResult<int64_t> max_length = to_length(agent, max_length_root.get(agent));
    KORVA_RETURN_IF_ERROR(max_length);
    Value string = string_root.get(agent);
    // Returns before the fill is looked at, so a fill object's conversion does not run when the
    // string is already long enough.
    if (uint64_t(*max_length) <= string_utf16_len(agent, string)) return string;
    Value fill = fill_root.get(agent);
    if (fill.is_undefined()) {
        fill = Value::small_string(" ");
    } else if (!fill.is_string()) {
        // Only a fill that is neither undefined nor a string is converted. An empty string is
        // therefore not replaced by a space but reaches string_pad as it is.
        JsResult<Value> f = string_of(agent, fill);
        if (!f) return f;
        fill = *f;
        // Read again because converting the fill can run script and a collection, after which the
        // earlier copy must not be used.
        string = string_root.get(agent);
    }
    return string_pad(agent, string, uint64_t(*max_length), fill, placement);
}

}  // namespace

KORVA_STRING_BUILTIN(string_prototype_pad_start) {
    (void)new_target;
    return string_pad_impl(agent, this_value, arguments, PadPlacement::Start);
}

KORVA_STRING_BUILTIN(string_prototype_pad_end) {
    (void)new_target;
    return string_pad_impl(agent, this_value, arguments, PadPlacement::End);
}

// --- prefix, suffix and substring tests ---------------------------------------

namespace {

// Selects the final test in search_result. It also decides in string_search whether a regular
// expression is refused, which is the case for all kinds but IndexOf.
enum class SearchKind : uint8_t { Includes, IndexOf, StartsWith, EndsWith };

Value search_result(Agent& agent, SearchKind kind, Value s, Value search,
                    std::optional<uint32_t> position) {
    // An empty `position` means that none was given. The default depends on the kind: the start of
    // the string for three of them, the end for EndsWith.
    const uint32_t len = string_utf16_len(agent, s);
    switch (kind) {
        case SearchKind::Includes:
            // The start is cut to the length, so a position of 10 in "abc" searches from 3, where
            // an empty search string can still match.
            return Value::boolean(
                index_of(agent, s, search, std::min(position.value_or(0), len)).has_value());
        case SearchKind::IndexOf: {
            const std::optional<uint32_t> found =
                index_of(agent, s, search, std::min(position.value_or(0), len));
            return Value::integer(found ? int64_t(*found) : -1);
        }
        case SearchKind::StartsWith:
            // The empty string is a prefix at any position, even past the end, so it is answered
            // before matches_at receives a position that is not clamped.
            if (string_utf16_len(agent, search) == 0) return Value::boolean(true);
            return Value::boolean(matches_at(agent, s, search, position.value_or(0)));
        case SearchKind::EndsWith:
            // UINT32_MAX stands for the end of the string, so without a position the whole string
            // is tested.
            return Value::boolean(
                string_ends_with(agent, s, search, position.value_or(UINT32_MAX)));
    }
    // The enumerators all return above; this line only gives the function a value on its last
    // path.
    return Value::undefined();
}

JsResult<Value> string_search(Agent& agent, Value this_value, std::span<Value> arguments,
                              SearchKind kind) {
    const Value search = argument(arguments, 0);
    const Value position = argument(arguments, 1);
    // The search value is already a string here, so the regular-expression check of the slow path
    // can be left out: only an object can be one.
    if (this_value.is_string() && search.is_string() &&
        (position.is_undefined() || position.tag() == Tag::Integer)) {
        std::optional<uint32_t> p;
        if (!position.is_undefined()) p = saturate_u32(position.signed_payload());
        return search_result(agent, kind, this_value, search, p);
    }
    RootScope scope(agent);
    ScopedValue search_root = ScopedValue::scope(agent, search);
    const ScopedValue position_root = ScopedValue::scope(agent, position);
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    const ScopedString string_root = ScopedString::scope(agent, *s);
    // The check has to come before string_of, which would turn the regular expression into plain
    // text. indexOf accepts one and searches for that text.
    if (kind != SearchKind::IndexOf) {
        JsResult<bool> regexp = is_reg_exp(agent, search_root.get(agent));
        KORVA_RETURN_IF_ERROR(regexp);
        if (*regexp) return fail(type_error(agent, messages::kSearchStringRegExp));
    }
    JsResult<Value> search_string = string_of(agent, search_root.get(agent));
    if (!search_string) return search_string;
    // The root now holds the converted text, which has to survive the position's conversion below.
    search_root.replace(agent, *search_string);
    const Value position_value = position_root.get(agent);
    std::optional<uint32_t> p;
    // Undefined is kept as "no position" and not converted to 0; for endsWith a 0 would compare
    // with the empty text before the first character.
    if (!position_value.is_undefined()) {
        JsResult<int64_t> converted = integer_position(agent, position_value);
        KORVA_RETURN_IF_ERROR(converted);
        p = saturate_u32(*converted);
    }
    return search_result(agent, kind, string_root.get(agent), search_root.get(agent), p);
}

}  // namespace

KORVA_STRING_BUILTIN(string_prototype_includes) {
    (void)new_target;
    return string_search(agent, this_value, arguments, SearchKind::Includes);
}

KORVA_STRING_BUILTIN(string_prototype_index_of) {
    (void)new_target;
    return string_search(agent, this_value, arguments, SearchKind::IndexOf);
}

KORVA_STRING_BUILTIN(string_prototype_starts_with) {
    (void)new_target;
    return string_search(agent, this_value, arguments, SearchKind::StartsWith);
}

KORVA_STRING_BUILTIN(string_prototype_ends_with) {
    (void)new_target;
    return string_search(agent, this_value, arguments, SearchKind::EndsWith);
}

KORVA_STRING_BUILTIN(string_prototype_last_index_of) {
    (void)new_target;
    if (this_value.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    Value s = this_value;
    Value search = argument(arguments, 0);
    const Value position = argument(arguments, 1);
    // Starts as "from the end" and keeps that value for an undefined position as well as for one
    // that converts to NaN.
    uint32_t pos = UINT32_MAX;
    if (s.is_string() && search.is_string() &&
        (position.is_undefined() || position.tag() == Tag::Integer)) {
        if (!position.is_undefined()) pos = saturate_u32(position.signed_payload());
    } else {
        RootScope scope(agent);
        ScopedValue search_root = ScopedValue::scope(agent, search);
        const ScopedValue position_root = ScopedValue::scope(agent, position);
        JsResult<Value> string = this_string_value(agent, this_value);
        if (!string) return string;
        const ScopedString string_root = ScopedString::scope(agent, *string);
        JsResult<Value> search_string = string_of(agent, search_root.get(agent));
        if (!search_string) return search_string;
        search_root.replace(agent, *search_string);
        // Converted to a number first, and not straight to an integer, because an integer
        // conversion turns NaN into 0 and the search would then look at the start only.
        JsResult<Value> number = to_number(agent, position_root.get(agent));
        if (!number) return number;
        const double d = Number::to_f64(agent, *number);
        if (!std::isnan(d)) pos = saturate_u32(Number::to_integer_or_infinity_i64(agent, *number));
        s = string_root.get(agent);
        search = search_root.get(agent);
    }
    const uint32_t len = string_utf16_len(agent, s);
    const uint32_t search_len = string_utf16_len(agent, search);
    // Besides giving the answer early, this keeps the unsigned subtraction below from wrapping.
    if (search_len > len) return Value::integer(-1);
    // The last place where a match still fits. For "abc" in "abcabc" it is 6 - 3 = 3; with
    // position 2 the backward search starts at 2 and finds 0.
    const uint32_t start = std::min(pos, len - search_len);
    // The empty string matches wherever the search starts: in "abc" the result is 3 without a
    // position and 1 for position 1.
    if (search_len == 0) return Value::integer(start);
    const std::optional<uint32_t> found = reverse_index_of(agent, s, search, start);
    return Value::integer(found ? int64_t(*found) : -1);
}

// --- concat and localeCompare -------------------------------------------------

Value join_string_values(Agent& agent, std::span<const Value> parts) {
    // The parts must already be strings, and their total length must have been checked by the
    // caller: the sum below is 64 bits wide but is narrowed to 32 for the buffer. Two parts skip
    // the count and go straight to the pairwise concatenation.
    if (parts.size() == 2) return String::concat(agent, parts[0], parts[1]);
    uint64_t total = 0;
    const Value* only = nullptr;
    uint32_t non_empty = 0;
    for (const Value& part : parts) {
        const uint32_t n = String::len(agent, part);
        total += n;
        if (n != 0) {
            ++non_empty;
            only = &part;
        }
    }
    if (non_empty == 0) return Value::empty_string();
    // If just one part has text, that string itself is the result and nothing is copied: "", "ab"
    // and "" give the existing "ab".
    if (non_empty == 1) return *only;
    wtf8::TextBuffer buffer = wtf8::TextBuffer::with_capacity(uint32_t(total));
    for (const Value& part : parts) push_string(agent, buffer, part);
    return String::from_buffer(agent, std::move(buffer));
}

KORVA_STRING_BUILTIN(string_prototype_concat) {
    (void)new_target;
    if (this_value.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    // Decides whether plain values can be kept in `parts` during the conversions. One object among
    // the receiver and arguments is enough to require roots for all of them.
    const bool all_primitive =
        this_value.is_primitive() &&
        std::all_of(arguments.begin(), arguments.end(), [](Value v) { return v.is_primitive(); });
    std::vector<Value> parts;
    parts.reserve(arguments.size() + 1);
    if (all_primitive) {
        // Primitive conversions run no script and collect nothing.
        JsResult<Value> s = string_of(agent, this_value);
        if (!s) return s;
        parts.push_back(*s);
        for (Value v : arguments) {
            JsResult<Value> part = string_of(agent, v);
            // A primitive can still fail to convert, as a symbol does, so the error is passed on
            // in this branch too.
            if (!part) return part;
            parts.push_back(*part);
        }
    } else {
        RootScope scope(agent);
        std::vector<ScopedValue> roots;
        roots.reserve(arguments.size() + 1);
        roots.push_back(ScopedValue::scope(agent, this_value));
        for (Value v : arguments) roots.push_back(ScopedValue::scope(agent, v));
        // Converts from left to right, receiver first, and puts each result back into its own
        // root, because the conversion of the next value can run script and a collection.
        for (ScopedValue& root : roots) {
            JsResult<Value> part = string_of(agent, root.get(agent));
            if (!part) return part;
            root.replace(agent, *part);
        }
        // The values are copied out only after the last conversion, so none of them is older than
        // a collection that script caused.
        for (const ScopedValue& root : roots) parts.push_back(root.get(agent));
    }
    if (parts.size() == 1) return parts[0];
    // Only the failure is used here. The check has to come before join_string_values, which
    // narrows the total length without testing it.
    if (auto checked = String::allocate_concatenation_many(agent, parts); !checked)
        return fail(checked.error());
    return join_string_values(agent, parts);
}

KORVA_STRING_BUILTIN(string_prototype_locale_compare) {
    (void)new_target;
    RootScope scope(agent);
    const ScopedValue that_root = ScopedValue::scope(agent, argument(arguments, 0));
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    const ScopedString string_root = ScopedString::scope(agent, *s);
    JsResult<Value> that = string_of(agent, that_root.get(agent));
    if (!that) return that;
    const Value string = string_root.get(agent);
    // No collection may happen while the two views are open. The receiver was read from its root
    // just before, after the argument's conversion had ended.
    NoGc nogc(agent);
    const StringText left(nogc, string);
    const StringText right(nogc, *that);
    // Compares the stored bytes and applies no locale rules: "a" (0x61) comes after "B" (0x42),
    // and a prefix such as "ab" comes before "abc".
    const int order = left.view().compare(right.view());
    // string_view::compare promises only the sign of its result, so it is reduced to exactly -1, 0
    // or 1.
    return Value::integer(order < 0 ? -1 : order > 0 ? 1 : 0);
}

}  // namespace korva
