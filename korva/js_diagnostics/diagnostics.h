#pragma once
// Diagnostic constructors, one per message. Each builds a JsDiagnostic with
// severity error and the labels, help and code its message carries.
#include <string_view>

#include "korva/js_diagnostics/diagnostic.h"

namespace korva::diagnostics {

// Errors of the lexer.
JsDiagnostic invalid_unicode_escape(Span span);
JsDiagnostic invalid_character(char32_t character, Span span);
JsDiagnostic binary_file();
JsDiagnostic unterminated_string(Span span);
JsDiagnostic html_comment_in_module(Span span);
JsDiagnostic invalid_number_end(Span span);
JsDiagnostic unexpected_end(Span span);
JsDiagnostic unterminated_multiline_comment(Span span);
JsDiagnostic invalid_escape_sequence(Span span);
JsDiagnostic unterminated_regexp(Span span);
JsDiagnostic unexpected_regexp_flag(char32_t flag, Span span);
JsDiagnostic duplicate_regexp_flag(char32_t flag, Span span);
JsDiagnostic jsx_unexpected_token_entity(char32_t character, std::string_view entity, Span span);

}  // namespace korva::diagnostics
