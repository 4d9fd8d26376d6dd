// Constructors of the lexer's diagnostics. They sit on the cold path: the
// lexer's loops only carry the call.
#include <string>

#include "korva/js_diagnostics/diagnostics.h"
#include "platform/utf8/utf8.h"

namespace korva::diagnostics {
namespace {

// A UTF-8 sequence has at most four bytes, so the buffer holds the longest one. The string takes
// its length from what encode returns, so no terminator is needed; U+00D7, for example, gives two
// bytes.
std::string char_text(char32_t c) {
    char buf[4];
    return std::string(buf, platform::utf8::encode(c, buf));
}

}  // namespace

// cold lets the compiler keep these bodies away from hot code, and noinline keeps the string
// building out of the callers even under link-time optimisation.
#define KORVA_COLD [[gnu::cold, gnu::noinline]]

KORVA_COLD JsDiagnostic invalid_unicode_escape(Span span) {
    return JsDiagnostic::error("Invalid Unicode escape sequence").with_label(span);
}

KORVA_COLD JsDiagnostic invalid_character(char32_t character, Span span) {
    return JsDiagnostic::error(fill_template("Invalid Character `{}`", {char_text(character)}))
        .with_label(span);
}

// Takes no span and sets no label, because the complaint is about the file as a whole.
KORVA_COLD JsDiagnostic binary_file() {
    return JsDiagnostic::error("File appears to be binary.").with_error_code("TS", "1490");
}

KORVA_COLD JsDiagnostic unterminated_string(Span span) {
    return JsDiagnostic::error("Unterminated string").with_label(span);
}

KORVA_COLD JsDiagnostic html_comment_in_module(Span span) {
    return JsDiagnostic::error("HTML comments are not allowed in modules").with_label(span);
}

KORVA_COLD JsDiagnostic invalid_number_end(Span span) {
    return JsDiagnostic::error("Invalid characters after number").with_label(span);
}

KORVA_COLD JsDiagnostic unexpected_end(Span span) {
    return JsDiagnostic::error("Unexpected end of file").with_label(span);
}

KORVA_COLD JsDiagnostic unterminated_multiline_comment(Span span) {
    return JsDiagnostic::error("Unterminated multiline comment").with_label(span);
}

KORVA_COLD JsDiagnostic invalid_escape_sequence(Span span) {
    return JsDiagnostic::error("Invalid escape sequence").with_label(span);
}

KORVA_COLD JsDiagnostic unterminated_regexp(Span span) {
    return JsDiagnostic::error("Unterminated regular expression").with_label(span);
}

// The flag list in the help is plain text, so it has to be edited by hand if the accepted flags
// change.
KORVA_COLD JsDiagnostic unexpected_regexp_flag(char32_t flag, Span span) {
    return JsDiagnostic::error(
               fill_template("Unexpected flag {} in regular expression literal", {char_text(flag)}))
        .with_help(fill_template("The allowed flags are `{}`", {"gimsuydv"}))
        .with_label(span);
}

KORVA_COLD JsDiagnostic duplicate_regexp_flag(char32_t flag, Span span) {
    return JsDiagnostic::error(
               fill_template("Flag {} is mentioned twice in regular expression literal",
                             {char_text(flag)}))
        .with_help("Remove the duplicated flag here")
        .with_label(span);
}

KORVA_COLD JsDiagnostic jsx_unexpected_token_entity(char32_t character, std::string_view entity,
                                                    Span span) {
    // Only a `{}` pair is a placeholder; the `{'` and `'}` around the first one are printed as
    // they stand. The entity is passed without `&` and `;`, which the template adds: '}' with
    // "rbrace" reads `{'}'}` or `&rbrace;`.
    return JsDiagnostic::error(fill_template("Unexpected token. Did you mean `{'{}'}` or `&{};`?",
                                             {char_text(character), entity}))
        .with_label(span);
}

}  // namespace korva::diagnostics
