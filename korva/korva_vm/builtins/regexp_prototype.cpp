// RegExp.prototype: exec, test, compile, the flag getters, flags, source
// and toString.
#include <string>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/errors.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/regexp_objects.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/object_operations.h"
#include "korva/korva_vm/object/operations_on_objects.h"
#include "korva/korva_vm/object/type_conversion.h"
#include "korva/korva_vm/realm/intrinsics.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/propagate/propagate.h"

namespace korva {

namespace {

// Compares by identity with the RegExp prototype of the running realm only: the prototype object
// of another realm gives false, and the callers then answer it with a TypeError.
bool is_current_regexp_prototype(Agent& agent, Value v) {
    return v.same_handle(
        default_prototype(realm_record(agent, current_realm(agent)), ProtoIntrinsic::RegExp));
}

// RegExpHasFlag: a Boolean, undefined for %RegExp.prototype%.
JsResult<Value> has_flag(Agent& agent, Value this_value, uint8_t bit) {
    if (!this_value.is_object()) return fail(type_error(agent, messages::kNotObject2));
    // The tag decides, not the prototype chain: an ordinary object that merely inherits from
    // RegExp.prototype has no record to read and falls through to the checks below.
    if (this_value.tag() == Tag::RegExp)
        return Value::boolean((regexp_record(agent, this_value).flag_bits & bit) != 0);
    // The undefined given here lets the flags getter run on the prototype itself: each flag reads
    // as falsy there, so the result is an empty string instead of an error.
    if (is_current_regexp_prototype(agent, this_value)) return Value::undefined();
    return fail(type_error(agent, messages::kNotRegExpObject));
}

// EscapeRegExpPattern: every character the table names is written as an
// escape; all of them are ASCII, so other bytes are copied as they are. A
// character that a backslash already escapes keeps that backslash: "\/"
// stays as it is (escaping its slash again would end the literal there),
// and an escaped line feed or carriage return only needs its letter. A
// backspace is copied: written as "\b" it would read as a word boundary.
void push_escaped_source(Agent& agent, std::string& out, Value source) {
    const std::string text = regexp_string_bytes(agent, source);
    // An empty pattern written between two slashes would read as the start of a line comment, so
    // it is given as an empty non-capturing group, which matches the same.
    if (text.empty()) {
        out += "(?:)";
        return;
    }
    // True only for the character right after an unescaped backslash. Two backslashes and a slash
    // show why a flag is needed and not a look at the previous character: the second backslash
    // clears the mark, so the slash counts as bare and gets a backslash of its own.
    bool escaped = false;
    for (char c : text) {
        if (escaped) {
            escaped = false;
            out.push_back(c == '\n' ? 'n' : c == '\r' ? 'r' : c);
            continue;
        }
        // Only the mark is set here; the backslash itself is written by the default case below.
        // That is why the branch above adds just the letter for a line feed or carriage return.
        if (c == '\\') escaped = true;
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '/':
                out += "\\/";
                break;
            default:
                out.push_back(c);
        }
    }
}

// One flag in its three forms: the property that the flags getter reads, the bit in the record's
// flag_bits, and the letter in the flags string.
struct FlagRow {
    const char* name;
    uint8_t bit;
    char letter;
};
// The row order is the order of the letters in the result, "dgimsuvy", and also the order in which
// the flags getter reads the properties, which script can observe. The bits follow another order,
// so rows must not be sorted by them: flag_bits 0x23 is 0x20, 0x02 and 0x01 and gives "giy". Each
// bit must agree with the one its getter below passes to has_flag.
constexpr FlagRow kFlagRows[] = {
    {"hasIndices", 0x40, 'd'},  {"global", 0x01, 'g'}, {"ignoreCase", 0x02, 'i'},
    {"multiline", 0x04, 'm'},   {"dotAll", 0x08, 's'}, {"unicode", 0x10, 'u'},
    {"unicodeSets", 0x80, 'v'}, {"sticky", 0x20, 'y'},
};

}  // namespace

JsResult<Value> regexp_prototype_has_indices(Agent& agent, Value this_value, std::span<Value>,
                                             Value) {
    return has_flag(agent, this_value, 0x40);
}
JsResult<Value> regexp_prototype_global(Agent& agent, Value this_value, std::span<Value>, Value) {
    return has_flag(agent, this_value, 0x01);
}
JsResult<Value> regexp_prototype_ignore_case(Agent& agent, Value this_value, std::span<Value>,
                                             Value) {
    return has_flag(agent, this_value, 0x02);
}
JsResult<Value> regexp_prototype_multiline(Agent& agent, Value this_value, std::span<Value>,
                                           Value) {
    return has_flag(agent, this_value, 0x04);
}
JsResult<Value> regexp_prototype_dot_all(Agent& agent, Value this_value, std::span<Value>, Value) {
    return has_flag(agent, this_value, 0x08);
}
JsResult<Value> regexp_prototype_unicode(Agent& agent, Value this_value, std::span<Value>, Value) {
    return has_flag(agent, this_value, 0x10);
}
JsResult<Value> regexp_prototype_unicode_sets(Agent& agent, Value this_value, std::span<Value>,
                                              Value) {
    // With this bit all eight bits of the uint8_t are in use; a further flag needs a wider type
    // here, in FlagRow and in the record.
    return has_flag(agent, this_value, 0x80);
}
JsResult<Value> regexp_prototype_sticky(Agent& agent, Value this_value, std::span<Value>, Value) {
    return has_flag(agent, this_value, 0x20);
}

// Works on any object, since it reads the flag properties instead of the record: an object with
// global true and sticky 1 gives "gy", and a getter that a script has overridden is respected.
JsResult<Value> regexp_prototype_flags(Agent& agent, Value this_value, std::span<Value>, Value) {
    if (!this_value.is_object()) return fail(type_error(agent, messages::kValueNotObject2));
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, this_value);
    std::string letters;
    for (const FlagRow& row : kFlagRows) {
        // Each read may run a getter, and so may collect; the object is therefore taken from its
        // scoped handle again on every pass. A getter that throws ends the walk, and the later
        // flags are never read.
        JsResult<Value> v = get(agent, object.get(agent), intrinsic_key(agent, row.name));
        KORVA_RETURN_IF_ERROR(v);
        if (to_boolean(agent, *v)) letters.push_back(row.letter);
    }
    return String::from_str(agent, letters);
}

JsResult<Value> regexp_prototype_source(Agent& agent, Value this_value, std::span<Value>, Value) {
    if (!this_value.is_object()) return fail(type_error(agent, messages::kNotObject2));
    if (this_value.tag() == Tag::RegExp) {
        std::string out;
        // The record keeps the pattern as it was given; escaping happens on each read. A pattern
        // made from the string "a/b" is answered as "a\/b".
        push_escaped_source(agent, out, regexp_record(agent, this_value).source_text);
        return String::from_str(agent, out);
    }
    if (is_current_regexp_prototype(agent, this_value)) return String::from_str(agent, "(?:)");
    return fail(type_error(agent, messages::kExpectedRegExpObjectRegExpPrototype));
}

JsResult<Value> regexp_prototype_to_string(Agent& agent, Value this_value, std::span<Value>,
                                           Value) {
    if (!this_value.is_object()) {
        const std::string text = display_text(agent, this_value) + " is not an object";
        return fail(throw_exception_with_message(agent, ExceptionType::TypeError, text));
    }
    std::string out = "/";
    if (this_value.tag() == Tag::RegExp) {
        const RegExpRecord& r = regexp_record(agent, this_value);
        const uint8_t bits = r.flag_bits;
        push_escaped_source(agent, out, r.source_text);
        out.push_back('/');
        for (const FlagRow& row : kFlagRows)
            if (bits & row.bit) out.push_back(row.letter);
        return String::from_str(agent, out);
    }
    // Any other object is served through its "source" and "flags" properties, with nothing
    // escaped: source "a" and flags "g" give "/a/g". Source is read and converted to a string
    // before flags is read, an order that script can observe.
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, this_value);
    JsResult<Value> source = get(agent, object.get(agent), intrinsic_key(agent, "source"));
    KORVA_RETURN_IF_ERROR(source);
    JsResult<Value> pattern = to_string(agent, *source);
    KORVA_RETURN_IF_ERROR(pattern);
    // Reading and converting the flags can run script, so the finished pattern string has to be
    // rooted until it is appended.
    const ScopedValue held_pattern = ScopedValue::scope(agent, *pattern);
    JsResult<Value> flags_value = get(agent, object.get(agent), intrinsic_key(agent, "flags"));
    KORVA_RETURN_IF_ERROR(flags_value);
    JsResult<Value> flags = to_string(agent, *flags_value);
    KORVA_RETURN_IF_ERROR(flags);
    out += text_for_message(agent, held_pattern.get(agent));
    out.push_back('/');
    out += text_for_message(agent, *flags);
    return String::from_str(agent, out);
}

JsResult<Value> regexp_prototype_exec(Agent& agent, Value this_value, std::span<Value> arguments,
                                      Value) {
    if (!this_value.is_object()) {
        const std::string text = display_text(agent, this_value) + " is not an object";
        return fail(throw_exception_with_message(agent, ExceptionType::TypeError, text));
    }
    // The receiver is checked before the argument is converted, so a wrong receiver throws without
    // running the argument's toString.
    if (this_value.tag() != Tag::RegExp)
        return fail(type_error(agent, messages::kExpectedThisRegExp));
    RootScope scope(agent);
    const ScopedValue regexp = ScopedValue::scope(agent, this_value);
    JsResult<Value> subject = to_string(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(subject);
    // Goes straight to the builtin matcher without looking up an "exec" property, unlike test
    // below. The RegExp is read back from its handle because the conversion above may have run
    // script.
    return regexp_builtin_exec(agent, regexp.get(agent), *subject);
}

JsResult<Value> regexp_prototype_compile(Agent& agent, Value this_value, std::span<Value> arguments,
                                         Value) {
    if (this_value.tag() != Tag::RegExp)
        return fail(type_error(agent, messages::kRegExpPrototypeCompileCalledObject));
    const Value pattern = argument(arguments, 0);
    const Value flags = argument(arguments, 1);
    // A RegExp as pattern supplies both source and flags, so a flags argument beside it is
    // refused, even an empty string.
    if (pattern.tag() == Tag::RegExp) {
        if (!flags.is_undefined())
            return fail(type_error(agent, messages::kRegExpPrototypeCompileTakesNo));
        const RegExpRecord& r = regexp_record(agent, pattern);
        // The bits replace the flags argument, which is why undefined can be passed for it. Source
        // and bits are handed over by value, so recompiling a RegExp from itself works too.
        return regexp_initialize(agent, this_value, r.source_text, Value::undefined(), r.flag_bits);
    }
    // The conversion to strings is left to regexp_initialize. Called with no arguments, compile
    // leaves an empty pattern without flags, whose source then reads "(?:)".
    return regexp_initialize(agent, this_value, pattern, flags);
}

JsResult<Value> regexp_prototype_test(Agent& agent, Value this_value, std::span<Value> arguments,
                                      Value) {
    // Any object will do at this point, not just a RegExp, because the object may bring an "exec"
    // of its own.
    if (!this_value.is_object()) return fail(type_error(agent, messages::kNotObject2));
    RootScope scope(agent);
    const ScopedValue object = ScopedValue::scope(agent, this_value);
    JsResult<Value> subject = to_string(agent, argument(arguments, 0));
    KORVA_RETURN_IF_ERROR(subject);
    // Plain locals, because the first stage takes both by reference and updates them; the calls
    // after it must use these and not this_value or the earlier subject.
    Value o = object.get(agent);
    Value s = *subject;
    JsResult<Value> first = regexp_exec_first_stage(agent, o, s);
    KORVA_RETURN_IF_ERROR(first);
    // A result that is not empty came from a user's exec: an object counts as a match, null as
    // none.
    if (!first->is_empty()) return Value::boolean(first->is_object());
    // The builtin run needs only the yes or no, so no match array is made.
    JsResult<bool> matched = regexp_builtin_test(agent, o, s);
    KORVA_RETURN_IF_ERROR(matched);
    return Value::boolean(*matched);
}

}  // namespace korva
