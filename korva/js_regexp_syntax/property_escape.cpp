// `\p{...}` and `\P{...}`: the property name and value are checked against
// the matching engine's Unicode name tables, the one list of the names a
// pattern may use; what they match is the engine's business.
#include "korva/js_regexp_syntax/parser.h"
#include "korva/js_regexp_syntax/regexp_diagnostics.h"
#include "korva/unicode_tables/property_lookup.h"

namespace korva::js_regexp_syntax {
namespace {

// The kNoUnit value that `peek` gives at the end of the text is outside both ranges, so
// `read_word` needs no end test of its own.
bool is_ascii_letter(uint32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The longest run of ASCII letters, `_` and (when `digits`) digits.
std::string_view read_word(PatternReader& r, bool digits) {
    // `offset()` is the end of the last consumed unit, which is also where the word begins. If the
    // first unit does not fit, the result is empty and the reader has not moved; it is up to the
    // caller to treat that as an error.
    const uint32_t start = r.offset();
    for (;;) {
        const uint32_t c = r.peek();
        if (!(is_ascii_letter(c) || c == '_' || (digits && c >= '0' && c <= '9'))) break;
        r.advance();
    }
    return r.slice(start, r.offset());
}

using unicode_tables::lookup_unicode_property;
using unicode_tables::PropertyLookupKind;
using unicode_tables::PropertyLookupResult;

bool is_general_category(std::string_view value) {
    return unicode_tables::general_category_index(value).has_value();
}

// What a name alone names: a binary property or a General_Category value
// (ranges), a property of strings, or nothing.
PropertyLookupResult::Form lone_property_form(std::string_view name) {
    return lookup_unicode_property(name, PropertyLookupKind::LoneName, true).form;
}

}  // namespace

// Names are compared exactly, case included. A name other than these four is refused whatever its
// value, so `Alphabetic=Yes` is false even though `Alphabetic` may stand alone.
bool is_valid_property_value(std::string_view name, std::string_view value) {
    if (name == "General_Category" || name == "gc") return is_general_category(value);
    if (name == "Script" || name == "sc" || name == "Script_Extensions" || name == "scx")
        return lookup_unicode_property(value, PropertyLookupKind::Script, false).found();
    return false;
}

// Expects the reader just after the backslash, whose offset is `backslash`. An empty optional
// means that this is no property escape and nothing was consumed, so the caller can try another
// reading. Once `p` or `P` is consumed, a failure is a diagnostic instead. On success the reader
// stands after the `}`.
Parsed<UnicodePropertyEscape> parse_property_escape(PatternParserState& s, uint32_t backslash) {
    PatternReader& r = s.reader;
    if (!s.unicode_mode || !(r.peek_is('p') || r.peek_is('P')))
        return std::optional<UnicodePropertyEscape>{};
    UnicodePropertyEscape escape;
    escape.negative = r.peek_is('P');
    r.advance();
    if (!r.eat('{'))
        return std::unexpected(regexp_diag::construct_unterminated(s.span(backslash, r.offset()),
                                                                   "unicode property escape"));
    // Both readings, `name=value` and a lone word, start here; the second one rewinds to this
    // mark.
    const PatternReader::Mark after_brace = r.mark();
    const uint32_t word_start = r.offset();

    bool have_pair = false;
    const std::string_view name = read_word(r, false);
    if (!name.empty() && r.eat('=')) {
        const uint32_t value_start = r.offset();
        const std::string_view value = read_word(r, true);
        if (!value.empty()) {
            // With both halves present the pair reading is final: a bad value is reported at once,
            // without trying the lone word. The label covers the value alone.
            if (!is_valid_property_value(name, value))
                return std::unexpected(
                    regexp_diag::property_unknown(s.span(value_start, r.offset()), "name"));
            escape.name = name;
            escape.value = value;
            have_pair = true;
        }
    }
    // For `\p{L}` the first reading takes `L`, finds no `=` and ends up here, where the word is
    // read again, this time with digits allowed. A name with `=` but no value comes here too.
    if (!have_pair) {
        r.restore(after_brace);
        const std::string_view word = read_word(r, true);
        if (word.empty())
            return std::unexpected(regexp_diag::construct_unterminated(
                s.span(backslash, r.offset()), "unicode property escape"));
        const PropertyLookupResult::Form lone = lone_property_form(word);
        // Must come before the test for Ranges, a form that General_Category values share:
        // `\p{Lu}` has to become General_Category with value `Lu`, not a property named `Lu`.
        if (is_general_category(word)) {
            escape.name = "General_Category";
            escape.value = word;
        } else if (lone == PropertyLookupResult::Form::Ranges) {
            escape.name = word;
        } else if (lone == PropertyLookupResult::Form::Strings) {
            if (!s.unicode_sets_mode)
                return std::unexpected(
                    regexp_diag::property_of_strings_needs_v(s.span(word_start, r.offset()), word));
            escape.name = word;
            escape.strings = true;
        } else {
            return std::unexpected(
                regexp_diag::property_unknown(s.span(word_start, r.offset()), "name and/or value"));
        }
    }
    // Also catches stray text after an accepted word, such as the `-` in `\p{L-}`.
    if (!r.eat('}'))
        return std::unexpected(regexp_diag::construct_unterminated(s.span(backslash, r.offset()),
                                                                   "unicode property escape"));
    escape.span = s.span(backslash, r.offset());
    // Tested after the `}` so that the label can cover the whole escape.
    if (escape.negative && escape.strings)
        return std::unexpected(regexp_diag::property_of_strings_negated(escape.span, escape.name));
    return escape;
}

}  // namespace korva::js_regexp_syntax
