/*
 * Declares the constructors through which the semantic pass words its errors, each returning a
 * JsDiagnostic by value and leaving the reporting to the caller. Where two places are involved,
 * both spans are passed and each gets its own label. A suggestion is an optional similar name that
 * becomes a help line when present. Arguments of type string_view are inserted into fixed
 * sentences, so their form, with or without quotes or `#`, matters.
 */
#pragma once
// The errors the semantic pass reports, one constructor per message.
#include <optional>
#include <string_view>

#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_parser/parser_diagnostics.h"

namespace korva::js_semantic::diagnostics {

// Declarations, labels, classes and modules. The redeclaration error is the
// parser's own (it reports repeated names of signatures too).
using korva::diagnostics::redeclaration;
// first is the earlier declaration, second the clashing one; name excludes the `#`.
JsDiagnostic private_name_static_instance_clash(std::string_view name, Span first, Span second);
JsDiagnostic label_redeclaration(std::string_view name, Span first, Span second);
// Pass nullopt when no label is close enough; the help line is then left out.
JsDiagnostic undefined_label(std::optional<std::string_view> suggestion, Span span);
JsDiagnostic illegal_continue(Span span);
JsDiagnostic illegal_break(Span span);
JsDiagnostic jump_across_function(Span span);
// statement is the span of the jump, label that of the label it names.
JsDiagnostic continue_to_non_iteration_label(Span statement, Span label);
JsDiagnostic class_name_required(Span span);
JsDiagnostic duplicate_constructor(Span first, Span second);
JsDiagnostic accessor_without_body(Span span);
JsDiagnostic super_private(Span span);
JsDiagnostic private_name_outside_class(std::string_view name, Span span);
// name and suggestion both exclude the `#`.
JsDiagnostic undeclared_private_field(std::string_view name,
                                      std::optional<std::string_view> suggestion, Span span);
JsDiagnostic delete_private_name(Span span);
JsDiagnostic super_in_base_class(Span super_span, Span class_span);
JsDiagnostic super_outside_members(Span span);
JsDiagnostic super_call_outside_constructor(Span span);
JsDiagnostic new_target_outside_function(Span span);
JsDiagnostic import_meta_outside_module(Span span);
JsDiagnostic undefined_export(std::string_view name, std::optional<std::string_view> suggestion,
                              Span span);
// Takes a phrase such as "import statement", unlike the next constructor, which quotes a bare
// keyword.
JsDiagnostic module_syntax_in_script(std::string_view statement_word, Span span);
JsDiagnostic module_declaration_not_top_level(std::string_view statement_word, Span span);
JsDiagnostic using_at_script_top_level(Span span);
JsDiagnostic duplicate_default_clause(Span first, Span second);
JsDiagnostic required_after_optional_parameter(Span span);
JsDiagnostic export_assignment_with_other_exports(Span span);
JsDiagnostic jsx_comma_expression(Span span);
// suggested_type is the corrected type as source text, shown in the help.
JsDiagnostic misplaced_type_operator(char op, bool at_start, Span span,
                                     std::string_view suggested_type);
JsDiagnostic infer_outside_conditional(Span span);
JsDiagnostic type_parameter_modifier_position(std::string_view modifier, Span span);
// kind is matched exactly against "Interface", "Enum", "Type alias" and "Type parameter" to find
// the code; other values share one code.
JsDiagnostic reserved_type_name(std::string_view kind, std::string_view name, Span span);
JsDiagnostic import_alias_type_only(Span span);
JsDiagnostic global_augmentation_without_declare(Span span);
JsDiagnostic namespace_not_top_level(Span span);
JsDiagnostic enum_member_without_initializer(Span span);
JsDiagnostic abstract_member_in_concrete_class(bool is_property, Span span);
JsDiagnostic missing_constructor_implementation(Span span);
JsDiagnostic missing_function_implementation(Span span);
JsDiagnostic abstract_private_name(Span span);
JsDiagnostic abstract_modifier_position(Span span);
JsDiagnostic parameter_property_outside_constructor(Span span);
// The flag is true for `for...in` and false for `for...of`.
JsDiagnostic for_in_of_type_annotation(Span span, bool is_for_in);

// Strict mode and early errors.
JsDiagnostic strict_assignment_to_restricted_name(std::string_view name, Span span);
JsDiagnostic reserved_keyword(std::string_view keyword, Span span);
JsDiagnostic let_in_lexical_declaration(std::string_view declaration_keyword, Span span);
JsDiagnostic delete_unqualified_identifier(Span span);
JsDiagnostic legacy_decimal_leading_zero(Span span);
JsDiagnostic legacy_octal(Span span);
JsDiagnostic invalid_escape_eight_nine(Span span);
JsDiagnostic use_strict_with_non_simple_parameters(Span span);
JsDiagnostic with_statement(Span span);
// For strict mode; the `_sloppy` constructor has the same message but wider help.
JsDiagnostic invalid_function_declaration(Span span);
JsDiagnostic invalid_function_declaration_sloppy(Span span);
JsDiagnostic invalid_assignment_left_side(Span span);
JsDiagnostic arguments_not_allowed(std::string_view place, Span span);
JsDiagnostic await_in_static_block(Span span);
JsDiagnostic await_using_in_static_block(Span span);
JsDiagnostic for_await_in_static_block(Span span);
// Wants the full loop name, as in "for...of".
JsDiagnostic loop_variable_initializer(std::string_view loop_word, Span span);
// Wants only "in" or "of".
JsDiagnostic multiple_loop_declarations(std::string_view loop_word, Span span);
// keyword starts the message, so "yield" gives "yield expression not allowed in formal parameter".
JsDiagnostic await_or_yield_in_parameters(std::string_view keyword, Span span);

}  // namespace korva::js_semantic::diagnostics
