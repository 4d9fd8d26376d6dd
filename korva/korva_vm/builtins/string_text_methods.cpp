// String.prototype methods that treat the text as a whole: the string
// value, well-formedness, trimming, iteration and the HTML methods.
//
// Methods that treat the text as Unicode map the well-formed runs between its
// lone surrogates and keep each lone surrogate as it is; only toWellFormed
// replaces them. Trimming and toWellFormed answer the receiver string itself
// when nothing changes.
#include <optional>
#include <string>
#include <string_view>

#include "korva/korva_vm/builtins/builtin_messages.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/builtins/builtin_helpers.h"
#include "korva/korva_vm/builtins/string_arguments.h"
#include "korva/korva_vm/builtins/string_builtins.h"
#include "korva/korva_vm/env/function_call.h"
#include "korva/korva_vm/gc/roots.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/object/iterator_results.h"
#include "korva/korva_vm/object/string_iterator.h"
#include "korva/korva_vm/string/case_mapping.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/string/unicode_normalize.h"
#include "korva/korva_vm/object/internal_get.h"
#include "korva/wtf8/wtf8_text.h"

namespace korva {

namespace {

// Whether WTF-8 text holds an encoded lone surrogate.
bool has_lone_surrogate(std::string_view text) {
    // In WTF-8 the lead byte ED followed by A0 or above is a surrogate; ED 9F BF is still U+D7FF,
    // an ordinary character. Writing the bound as i + 1 < size also keeps empty text from wrapping
    // the unsigned size.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (uint8_t(text[i]) == 0xED && uint8_t(text[i + 1]) >= 0xA0) return true;
    return false;
}

std::string lossy_text(Agent& agent, Value s) {
    NoGc nogc(agent);
    return wtf8_to_string_lossy(StringText(nogc, s).view());
}

std::string stored_text(Agent& agent, Value s) {
    NoGc nogc(agent);
    return std::string(StringText(nogc, s).view());
}

// Applies `map` (well-formed UTF-8 in, UTF-8 out) to each run of WTF-8 text
// between lone surrogates and keeps the surrogates between the runs. A lone
// surrogate is a code point of its own that no case mapping or normalisation
// changes, combines with or looks across (it is neither cased nor
// case-ignorable, and a starter without a decomposition), so mapping the runs
// apart gives the mapping of the whole.
template <typename Map>
std::string map_between_lone_surrogates(std::string_view text, Map map) {
    if (!has_lone_surrogate(text)) return map(text);
    std::string out;
    size_t run = 0;
    size_t i = 0;
    // A surrogate takes three bytes, hence the bound. For ab, ED A0 80, c the loop emits map(ab)
    // and the three bytes, and the tail after the loop is map(c). A surrogate at either end, or
    // two in a row, makes map receive an empty run.
    while (i + 2 < text.size()) {
        if (uint8_t(text[i]) == 0xED && uint8_t(text[i + 1]) >= 0xA0) {
            out += map(text.substr(run, i - run));
            out.append(text.substr(i, 3));
            i += 3;
            run = i;
        } else {
            ++i;
        }
    }
    out += map(text.substr(run));
    return out;
}

}  // namespace

// --- the string value -----------------------------------------------------------

KORVA_STRING_BUILTIN(string_prototype_to_string) {
    (void)arguments;
    (void)new_target;
    // No conversion happens here: only a string or a wrapper holding one is accepted, and a
    // wrapped number or an ordinary object ends in the TypeError.
    if (this_value.is_string()) return this_value;
    if (this_value.tag() == Tag::PrimitiveObject) {
        const Value primitive =
            agent.heap.exotics
                .primitive_objects[HeapIndex<PrimitiveObjectKind>{this_value.heap_index()}]
                .primitive;
        if (primitive.is_string()) return primitive;
    }
    return fail(type_error(agent, messages::kNotStringValue));
}

KORVA_STRING_BUILTIN(string_prototype_is_well_formed) {
    (void)arguments;
    (void)new_target;
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    NoGc nogc(agent);
    return Value::boolean(!has_lone_surrogate(StringText(nogc, *s).view()));
}

KORVA_STRING_BUILTIN(string_prototype_to_well_formed) {
    (void)arguments;
    (void)new_target;
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    {
        // The block closes the NoGc scope before String::from_str below allocates; the well-formed
        // case leaves with the receiver's string and copies nothing.
        NoGc nogc(agent);
        if (!has_lone_surrogate(StringText(nogc, *s).view())) return *s;
    }
    return String::from_str(agent, lossy_text(agent, *s));
}

// --- normalisation and case mapping ------------------------------------------------

KORVA_STRING_BUILTIN(string_prototype_normalize) {
    (void)new_target;
    // The form is rooted before the receiver is converted, and the receiver's string before the
    // form is converted, because either conversion can run script and collect. Both are read back
    // through their roots afterwards.
    RootScope scope(agent);
    const ScopedValue form_root = ScopedValue::scope(agent, argument(arguments, 0));
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    const ScopedString string_root = ScopedString::scope(agent, *s);
    unicode::NormalizationForm form = unicode::NormalizationForm::NFC;
    if (!form_root.get(agent).is_undefined()) {
        JsResult<Value> f = string_of(agent, form_root.get(agent));
        if (!f) return f;
        std::string name;
        {
            NoGc nogc(agent);
            name = std::string(StringText(nogc, *f).view());
        }
        // The names match exactly, so nfc in lower case is a RangeError. Only an undefined form
        // falls back to NFC; null becomes the text null and is refused.
        if (name == "NFC")
            form = unicode::NormalizationForm::NFC;
        else if (name == "NFD")
            form = unicode::NormalizationForm::NFD;
        else if (name == "NFKC")
            form = unicode::NormalizationForm::NFKC;
        else if (name == "NFKD")
            form = unicode::NormalizationForm::NFKD;
        else
            return fail(throw_exception_with_static_message(
                agent, ExceptionType::RangeError, messages::kNormalizationFormShouldOneNFC));
    }
    const Value string = string_root.get(agent);
    std::optional<std::string> normalized;
    {
        NoGc nogc(agent);
        const StringText stored(nogc, string);
        const std::string_view text = stored.view();
        if (!has_lone_surrogate(text)) {
            normalized = unicode::normalize_text(text, form);
        } else {
            normalized = map_between_lone_surrogates(text, [form](std::string_view run) {
                // A run for which normalize_text gives no value is kept as it is, because the
                // neighbouring runs may still have changed.
                std::optional<std::string> n = unicode::normalize_text(run, form);
                return n ? std::move(*n) : std::string(run);
            });
        }
    }
    // No value is taken to mean unchanged text, so the receiver's string is answered. This happens
    // only for text without lone surrogates, since the branch that maps run by run always builds a
    // string.
    if (!normalized) return string;
    return String::from_str(agent, *normalized);
}

namespace {

// Shared by both case methods. The mapped text is held outside the NoGc block so that the new
// string can be allocated after it, and a new string is built even when the mapping changed
// nothing.
JsResult<Value> map_case(Agent& agent, Value this_value, unicode::CaseMapping mapping) {
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    std::string mapped;
    {
        NoGc nogc(agent);
        mapped = map_between_lone_surrogates(
            StringText(nogc, *s).view(),
            [mapping](std::string_view run) { return unicode::map_case(run, mapping); });
    }
    return String::from_str(agent, mapped);
}

}  // namespace

KORVA_STRING_BUILTIN(string_prototype_to_lower_case) {
    (void)arguments;
    (void)new_target;
    return map_case(agent, this_value, unicode::CaseMapping::Lower);
}

KORVA_STRING_BUILTIN(string_prototype_to_upper_case) {
    (void)arguments;
    (void)new_target;
    return map_case(agent, this_value, unicode::CaseMapping::Upper);
}

// --- trimming -------------------------------------------------------------------

namespace {

enum class TrimSides : uint8_t { Start = 0, End = 1, Both = 2 };

// The white space and line terminators that JavaScript trims. Any change to the set would show to
// script: U+200B and U+0085, for instance, are not trimmed.
bool is_trim_white_space(uint32_t cp) {
    switch (cp) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000:
        case 0xFEFF:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

JsResult<Value> trim_ends(Agent& agent, Value this_value, TrimSides sides) {
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    std::string kept;
    {
        // White space is never a surrogate, and the ends fall between code
        // points, so what is kept is stored text as it is.
        NoGc nogc(agent);
        const StringText text(nogc, *s);
        const std::string_view t = text.view();
        uint32_t start = 0;
        uint32_t end = uint32_t(t.size());
        // Start and Both enter here, End and Both enter the second loop. With Both, text that is
        // all white space brings start up to end, so the second loop does nothing and the result
        // is empty.
        if (sides != TrimSides::End) {
            while (start < end) {
                // decode_wtf8 advances its index past the character, so it works on a copy, and
                // start moves only once the character proved to be white space.
                uint32_t next = start;
                if (!is_trim_white_space(decode_wtf8(t, next))) break;
                start = next;
            }
        }
        if (sides != TrimSides::Start) {
            while (end > start) {
                // Steps back over continuation bytes (10xxxxxx) to the first byte of the last
                // character. With ab and U+3000, stored as E3 80 80, end is 5, lead goes 4, 3, 2,
                // and end becomes 2.
                uint32_t lead = end - 1;
                while (lead > start && (uint8_t(t[lead]) & 0xC0) == 0x80) --lead;
                uint32_t at = lead;
                if (!is_trim_white_space(decode_wtf8(t, at))) break;
                end = lead;
            }
        }
        if (start == 0 && end == t.size()) return *s;
        kept = std::string(t.substr(start, end - start));
    }
    return String::from_str(agent, kept);
}

}  // namespace

KORVA_STRING_BUILTIN(string_prototype_trim) {
    (void)arguments;
    (void)new_target;
    return trim_ends(agent, this_value, TrimSides::Both);
}

KORVA_STRING_BUILTIN(string_prototype_trim_start) {
    (void)arguments;
    (void)new_target;
    return trim_ends(agent, this_value, TrimSides::Start);
}

KORVA_STRING_BUILTIN(string_prototype_trim_end) {
    (void)arguments;
    (void)new_target;
    return trim_ends(agent, this_value, TrimSides::End);
}

// --- iteration ------------------------------------------------------------------

KORVA_STRING_BUILTIN(string_prototype_iterator) {
    (void)arguments;
    (void)new_target;
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    // The receiver is converted once, before this point, so the record holds a primitive string
    // and later changes to a receiver object do not reach the iteration.
    const uint32_t index =
        agent.heap.exotics.string_iterators.push({StringIteratorData{*s, 0}, 0}).one_based;
    agent.add_allocated(uint32_t(sizeof(StringIteratorRecord)));
    const Value iterator = Value::heap(Tag::StringIterator, index);
    Object::keep_running_realm_prototype(agent, iterator);
    return iterator;
}

KORVA_STRING_BUILTIN(string_iterator_prototype_next) {
    (void)arguments;
    (void)new_target;
    if (this_value.tag() != Tag::StringIterator)
        return fail(type_error(agent, messages::kNotStringIterator));
    // No code point means the string is used up, and the result is then undefined with done set. A
    // surrogate pair comes out as one value of two units.
    const std::optional<Value> code_point =
        StringIterator::next_code_point(agent, this_value.heap_index());
    const uint32_t realm = current_realm(agent);
    if (!code_point) return create_iter_result_object(agent, realm, Value::undefined(), true);
    return create_iter_result_object(agent, realm, *code_point, false);
}

// --- the HTML methods -------------------------------------------------------------

namespace {

// The views do not own their text; the specs are built from string literals in the macro below,
// which outlive the call.
struct HtmlMethodSpec {
    std::string_view tag;
    std::string_view attribute;  // empty: none
};

JsResult<Value> create_html(Agent& agent, Value this_value, std::span<Value> arguments,
                            HtmlMethodSpec spec) {
    if (this_value.is_undefined_or_null())
        return fail(type_error(agent, messages::kArgumentCannotConvertedIntoObject));
    RootScope scope(agent);
    // Rooted unconverted, since converting the receiver can run script. The receiver is converted
    // first and the argument second, an order that script can observe.
    const ScopedValue value_root = ScopedValue::scope(agent, argument(arguments, 0));
    JsResult<Value> s = this_string_value(agent, this_value);
    if (!s) return s;
    const ScopedString string_root = ScopedString::scope(agent, *s);
    std::string out = "<";
    out += spec.tag;
    // Methods without an attribute never convert their argument, so bold called with an object
    // does not run its toString.
    if (!spec.attribute.empty()) {
        JsResult<Value> v = string_of(agent, value_root.get(agent));
        if (!v) return v;
        out += ' ';
        out += spec.attribute;
        out += "=\"";
        // Only the double quote is replaced, so a"b becomes a&quot;b while < and & pass through.
        // Going byte by byte works because in WTF-8 the byte of a quote never occurs inside a
        // longer character.
        for (char c : stored_text(agent, *v)) {
            if (c == '"')
                out += "&quot;";
            else
                out += c;
        }
        out += '"';
    }
    out += '>';
    out += stored_text(agent, string_root.get(agent));
    out += "</";
    out += spec.tag;
    out += '>';
    return String::from_str(agent, out);
}

}  // namespace

// The braces build the HtmlMethodSpec, an empty attribute string standing for none. The macro is
// undefined after the table, which keeps it local to these methods.
#define KORVA_HTML_METHOD(name, tag, attribute)                             \
    KORVA_STRING_BUILTIN(name) {                                            \
        (void)new_target;                                                   \
        return create_html(agent, this_value, arguments, {tag, attribute}); \
    }
// anchor and link both write an a element and differ only in the attribute, name or href;
// fontcolor and fontsize share font in the same way.
KORVA_HTML_METHOD(string_prototype_anchor, "a", "name")
KORVA_HTML_METHOD(string_prototype_big, "big", "")
KORVA_HTML_METHOD(string_prototype_blink, "blink", "")
KORVA_HTML_METHOD(string_prototype_bold, "b", "")
KORVA_HTML_METHOD(string_prototype_fixed, "tt", "")
KORVA_HTML_METHOD(string_prototype_fontcolor, "font", "color")
KORVA_HTML_METHOD(string_prototype_fontsize, "font", "size")
KORVA_HTML_METHOD(string_prototype_italics, "i", "")
KORVA_HTML_METHOD(string_prototype_link, "a", "href")
KORVA_HTML_METHOD(string_prototype_small, "small", "")
KORVA_HTML_METHOD(string_prototype_strike, "strike", "")
KORVA_HTML_METHOD(string_prototype_sub, "sub", "")
KORVA_HTML_METHOD(string_prototype_sup, "sup", "")
#undef KORVA_HTML_METHOD

}  // namespace korva
