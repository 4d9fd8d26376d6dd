// Constructors of the pattern checker's diagnostics. They sit on the cold
// path: the checker only carries the call.
#include "korva/js_regexp_syntax/regexp_diagnostics.h"

#include <string>

#include "korva/js_regexp_syntax/pattern.h"

namespace korva::regexp_diag {
namespace {

// Both `message` overloads put this in front, so callers pass the sentence alone.
constexpr std::string_view kPrefix = "Invalid regular expression:";
// Shared by the two diagnostics for a quantifier without an expression, so their advice stays the
// same.
constexpr std::string_view kQuantifierHelp =
    "Quantifiers must follow an expression. To match literally, escape it with `\\`";

std::string message(std::string_view sentence) {
    // The sentence is appended after the template is filled, so braces in it stay plain text.
    return fill_template("{} ", {kPrefix}).append(sentence);
}

std::string message(std::string_view sentence_template, std::string_view arg) {
    // The prefix takes the `{}` added in front, which leaves `arg` for the one in the sentence;
    // the template must therefore hold exactly one. "Unterminated {}" with "unicode property
    // escape" gives "Invalid regular expression: Unterminated unicode property escape".
    return fill_template(std::string("{} ").append(sentence_template), {kPrefix, arg});
}

// Separators go between items, so an empty list gives an empty string and a single item stands
// alone.
std::string join(const std::vector<std::string_view>& items) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        out += items[i];
    }
    return out;
}

// A message with one label over `span` and a help text.
JsDiagnostic labelled(std::string text, Span span, DiagText help) {
    // The help does not pass through `fill_template` here, so braces as in `{n,m}` stay as
    // written. A help text that needs a value must be filled by the caller, as `flag_unknown`
    // does.
    return JsDiagnostic::error(std::move(text)).with_label(span).with_help(std::move(help));
}

// For sentences without a value; one with a `{}` goes through the two-argument `message` and
// `labelled`.
JsDiagnostic simple(std::string_view sentence, Span span, DiagText help) {
    return labelled(message(sentence), span, std::move(help));
}

}  // namespace

// `noinline` keeps the string building out of the callers, and `cold` tells the compiler that
// paths leading to these calls are unlikely.
#define KORVA_COLD [[gnu::cold, gnu::noinline]]

// Labels follow the order of `spans`; `scan_capturing_groups` passes the earlier name first, then
// the one that repeats it.
KORVA_COLD JsDiagnostic group_names_duplicated(const std::vector<Span>& spans) {
    JsDiagnostic d = JsDiagnostic::error(message("Duplicated capturing group names"))
                         .with_help("Duplicate names must be in different alternatives");
    if (spans.size() == 2)
        return std::move(d).with_labels(LabeledSpan::at(spans[0]), LabeledSpan::at(spans[1]));
    // Handles other counts, and an empty list gives a diagnostic without labels. `d` is moved into
    // the call and assigned back, so it is whole again after each round.
    for (Span s : spans) d = std::move(d).and_label(LabeledSpan::at(s));
    return d;
}

KORVA_COLD JsDiagnostic capture_count_exhausted(Span span) {
    return simple("Too many capturing groups", span,
                  "Use non-capturing groups `(?:...)` to reduce the count");
}

KORVA_COLD JsDiagnostic pattern_not_consumed(Span span) {
    return simple("Could not parse the entire pattern", span,
                  "Check for unbalanced brackets or invalid escape sequences");
}

KORVA_COLD JsDiagnostic quantifier_without_atom_braced(Span span) {
    return simple("Invalid braced quantifier", span, kQuantifierHelp);
}

KORVA_COLD JsDiagnostic escape_not_extended_atom(Span span) {
    return simple("Invalid extended atom escape", span,
                  "Use a valid escape sequence or remove the backslash");
}

// The template supplies the backticks, so `kind` is passed bare.
KORVA_COLD JsDiagnostic quantifier_without_atom(Span span, std::string_view kind) {
    return labelled(message("Lone quantifier found, expected with `{}`", kind), span,
                    kQuantifierHelp);
}

KORVA_COLD JsDiagnostic quantifier_bound_too_large(Span span) {
    return simple("Number is too large in braced quantifier", span,
                  "Use a smaller number in the quantifier");
}

// For bounds such as `{3,1}`; equal bounds as in `{2,2}` are in order.
KORVA_COLD JsDiagnostic quantifier_bounds_reversed(Span span) {
    return simple("Numbers out of order in braced quantifier", span,
                  "In `{n,m}`, the minimum `n` must be less than or equal to the maximum `m`");
}

// `kind` is both part of the sentence and the selector of the help: exactly "hex" gets the code
// point range, any other word the general text.
KORVA_COLD JsDiagnostic digits_overflow(Span span, std::string_view kind) {
    return labelled(message("Number is too large in {} digits", kind), span,
                    kind == "hex" ? "Use a valid code point value (0x0 to 0x10FFFF)"
                                  : "The number exceeds the maximum allowed value");
}

KORVA_COLD JsDiagnostic modifiers_empty(Span span) {
    return simple("Empty modifiers", span,
                  "Use `(?:...)` for non-capturing groups or add modifiers");
}

// For a modifier on both sides of the dash, as in `(?i-i:a)`; a repeat on one side, as in
// `(?ii:a)`, is the case of `modifier_repeated`.
KORVA_COLD JsDiagnostic modifiers_conflicting(Span span) {
    return simple("Invalid modifiers", span, "A modifier cannot be both enabled and disabled");
}

KORVA_COLD JsDiagnostic modifier_repeated(Span span) {
    return simple("Duplicated modifier", span, "Each modifier can only appear once");
}

KORVA_COLD JsDiagnostic modifiers_unknown(Span span) {
    // This list is written by hand and has to be kept in step with the modifiers that the parser
    // accepts.
    return simple("Unknown modifiers", span, fill_template("Valid modifiers are: {}", {"i, m, s"}));
}

// `construct` completes the sentence "Unterminated ...". `parse_property_escape` uses this for a
// missing `{`, an empty word and a missing `}`, with a label from the backslash to where reading
// stopped.
KORVA_COLD JsDiagnostic construct_unterminated(Span span, std::string_view construct) {
    return labelled(message("Unterminated {}", construct), span,
                    "Add the missing closing delimiter");
}

KORVA_COLD JsDiagnostic surrogate_pair_invalid(Span span) {
    return simple(
        "Invalid surrogate pair", span,
        "A high surrogate (0xD800-0xDBFF) must be followed by a low surrogate (0xDC00-0xDFFF)");
}

KORVA_COLD JsDiagnostic unicode_escape_invalid(Span span) {
    return simple("Invalid unicode escape sequence", span,
                  "Use `\\uXXXX` or `\\u{XXXXX}` format for unicode escapes");
}

// The count changes only the help: 0 and 1 have sentences of their own, the latter for the
// singular, and 3 gives "This pattern only has 3 capturing groups".
KORVA_COLD JsDiagnostic backreference_index_invalid(Span span, uint32_t capture_count) {
    JsDiagnostic d = JsDiagnostic::error(message("Invalid indexed reference")).with_label(span);
    if (capture_count == 0)
        return std::move(d).with_help("There are no capturing groups defined in this pattern");
    if (capture_count == 1)
        return std::move(d).with_help("This pattern only has 1 capturing group");
    return std::move(d).with_help(fill_template("This pattern only has {} capturing groups",
                                                {std::to_string(capture_count)}));
}

KORVA_COLD JsDiagnostic backreference_name_invalid(Span span,
                                                   const std::vector<std::string_view>& names) {
    JsDiagnostic d = JsDiagnostic::error(message("Invalid named reference")).with_label(span);
    // Without this case the help would end right after its colon. Otherwise the names are listed
    // in the order given.
    if (names.empty())
        return std::move(d).with_help(
            "There are no named capturing groups defined in this pattern");
    return std::move(d).with_help(fill_template("Valid group names are: {}", {join(names)}));
}

KORVA_COLD JsDiagnostic group_specifier_missing(Span span) {
    return simple("Group specifier is empty", span,
                  "Provide a name for the capturing group: `(?<name>...)`");
}

// `what` ends the sentence: `parse_property_escape` passes "name" when the value of a pair is
// refused, and "name and/or value" for an unknown lone word.
KORVA_COLD JsDiagnostic property_unknown(Span span, std::string_view what) {
    return labelled(message("Invalid unicode property {}", what), span,
                    "Check the property name spelling or use a valid Unicode property");
}

// Raised for a name that the tables do know as a property of strings, so the help points to the
// missing mode and not to the spelling.
KORVA_COLD JsDiagnostic property_of_strings_needs_v(Span span, std::string_view word) {
    return labelled(message("Invalid unicode property `{}`", word), span,
                    "Enable `UnicodeSetsMode` to use this property");
}

// `parse_property_escape` raises this for `\P{...}`, once the property is known to match strings
// and the mode allows it.
KORVA_COLD JsDiagnostic property_of_strings_negated(Span span, std::string_view name) {
    return labelled(message("Property name `{}` is not allowed here", name), span,
                    "Negated character classes cannot contain properties that match string related "
                    "unicode properties");
}

KORVA_COLD JsDiagnostic negated_class_with_strings(Span span) {
    return simple("Invalid character class with strings unicode property", span,
                  "Properties that match string related unicode properties require the `v` flag");
}

// Differs from `class_range_reversed` in its help, which points to set subtraction instead of the
// order of the endpoints.
KORVA_COLD JsDiagnostic class_range_reversed_dash(Span span) {
    return simple("Character class range out of order", span,
                  "If you meant to use set subtraction `--`, enable the `v` flag");
}

// `what` goes between "Character" and "range out of order". `[z-a]` is such a range, since z is
// 0x7A and a is 0x61.
KORVA_COLD JsDiagnostic class_range_reversed(Span span, std::string_view what) {
    return labelled(message("Character {} range out of order", what), span,
                    "In a character range `[a-z]`, the first character must have a smaller code "
                    "point than the second");
}

// For an endpoint that stands for a set of characters, as in `[\d-z]`, where no single code point
// could bound the range.
KORVA_COLD JsDiagnostic class_range_endpoint_invalid(Span span) {
    return simple("Character class range with invalid atom", span,
                  "Character class ranges must use single characters, not character classes or "
                  "escape sequences like "
                  "`\\d`");
}

KORVA_COLD JsDiagnostic class_set_empty(Span span) {
    return simple("Expected nonempty class set expression", span,
                  "Add characters or properties to the class set expression");
}

// `where` follows "inside of", so it has to be a noun phrase naming the surrounding construct.
KORVA_COLD JsDiagnostic class_set_operator_expected(Span span, std::string_view where) {
    return labelled(message("Unexpected character inside of {}", where), span,
                    "Escape this character with `\\` or remove it");
}

KORVA_COLD JsDiagnostic class_set_third_ampersand(Span span) {
    return simple("Unexpected `&` inside of class intersection", span,
                  "A third `&` is not allowed after `&&`. Did you mean `[a&&[b]]`?");
}

KORVA_COLD JsDiagnostic negated_nested_class_with_strings(Span span) {
    return simple("Invalid class operands inside of character class contents", span,
                  "Negated character classes cannot contain string related unicode properties");
}

KORVA_COLD JsDiagnostic class_escape_invalid(Span span) {
    return simple("Invalid class atom", span,
                  "This character or escape sequence is not valid inside a character class");
}

KORVA_COLD JsDiagnostic flags_u_and_v(Span span) {
    return simple("Invalid unicode flags combination `u` and `v`", span,
                  "The `v` flag is a superset of `u`. Use only either of them");
}

KORVA_COLD JsDiagnostic flag_unknown(Span span, std::string_view flag) {
    // Another list kept by hand: a flag added to the checker has to be added here as well.
    return labelled(message("Unknown flag: `{}` found", flag), span,
                    fill_template("Valid flags are: {}", {"d, g, i, m, s, u, v, y"}));
}

KORVA_COLD JsDiagnostic flag_repeated(Span span, std::string_view flag) {
    return labelled(message("Duplicated flag: `{}` found", flag), span,
                    "Remove the duplicate flag");
}

KORVA_COLD JsDiagnostic check_stopped(Span span) {
    // Built directly, because `simple` and `labelled` require a help text and a stopped check has
    // no advice to give.
    return JsDiagnostic::error(message("The check was stopped")).with_label(span);
}

KORVA_COLD JsDiagnostic nesting_too_deep(Span span) {
    // The number comes from `kMaxNesting`, so the text follows when the limit changes.
    return simple("Groups and classes are nested too deeply", span,
                  fill_template("Nest groups, lookarounds and classes at most {} deep",
                                {std::to_string(js_regexp_syntax::kMaxNesting)}));
}

}  // namespace korva::regexp_diag
