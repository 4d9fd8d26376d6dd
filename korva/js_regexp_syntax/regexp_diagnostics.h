#pragma once
// The pattern checker's diagnostics, one constructor per message. Every
// message is "Invalid regular expression:", a space and one sentence.
#include <cstdint>
#include <string_view>
#include <vector>

#include "korva/js_diagnostics/diagnostic.h"

namespace korva::regexp_diag {

JsDiagnostic group_names_duplicated(const std::vector<Span>& spans);
JsDiagnostic capture_count_exhausted(Span span);
JsDiagnostic pattern_not_consumed(Span span);
JsDiagnostic quantifier_without_atom_braced(Span span);
JsDiagnostic escape_not_extended_atom(Span span);
// `kind` is "Atom" or "ExtendedAtom".
JsDiagnostic quantifier_without_atom(Span span, std::string_view kind);
JsDiagnostic quantifier_bound_too_large(Span span);
JsDiagnostic quantifier_bounds_reversed(Span span);
// `kind` is "decimal" or "hex".
JsDiagnostic digits_overflow(Span span, std::string_view kind);
JsDiagnostic modifiers_empty(Span span);
JsDiagnostic modifiers_conflicting(Span span);
JsDiagnostic modifier_repeated(Span span);
JsDiagnostic modifiers_unknown(Span span);
// `construct` names what is left open, e.g. "capturing group".
JsDiagnostic construct_unterminated(Span span, std::string_view construct);
JsDiagnostic surrogate_pair_invalid(Span span);
JsDiagnostic unicode_escape_invalid(Span span);
JsDiagnostic backreference_index_invalid(Span span, uint32_t capture_count);
JsDiagnostic backreference_name_invalid(Span span, const std::vector<std::string_view>& names);
JsDiagnostic group_specifier_missing(Span span);
// `what` is "name" or "name and/or value".
JsDiagnostic property_unknown(Span span, std::string_view what);
JsDiagnostic property_of_strings_needs_v(Span span, std::string_view word);
JsDiagnostic property_of_strings_negated(Span span, std::string_view name);
JsDiagnostic negated_class_with_strings(Span span);
JsDiagnostic class_range_reversed_dash(Span span);
// `what` is "class atom" (without `v`) or "class set" (with `v`).
JsDiagnostic class_range_reversed(Span span, std::string_view what);
JsDiagnostic class_range_endpoint_invalid(Span span);
JsDiagnostic class_set_empty(Span span);
// `where` is "class intersection" or "class subtraction".
JsDiagnostic class_set_operator_expected(Span span, std::string_view where);
JsDiagnostic class_set_third_ampersand(Span span);
JsDiagnostic negated_nested_class_with_strings(Span span);
JsDiagnostic class_escape_invalid(Span span);
JsDiagnostic flags_u_and_v(Span span);
JsDiagnostic flag_unknown(Span span, std::string_view flag);
JsDiagnostic flag_repeated(Span span, std::string_view flag);
// Groups, lookarounds and nested classes open past the nesting limit.
JsDiagnostic nesting_too_deep(Span span);
// The caller's poll stopped the check (PatternInput::poll).
JsDiagnostic check_stopped(Span span);

}  // namespace korva::regexp_diag
