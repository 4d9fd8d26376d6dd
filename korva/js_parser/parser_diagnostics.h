/*
 * Builds the error reports the parser hands out. A caller that finds a problem passes where it is,
 * plus any words or names the message quotes, and gets back a finished JsDiagnostic by value. None
 * of these functions takes a parser or an error list, so recording the report, and choosing
 * between going on and giving up, is left to the caller. Positions travel as Span values, or
 * inside a Modifier where the report is about a modifier word, and some functions take a second
 * position so that the report can show two places.
 */
#pragma once
// Constructors of the parser's diagnostics, one per message.
#include <string_view>
#include <vector>

#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_parser/modifiers.h"

namespace korva::diagnostics {

// Tokens, literals and the whole source.
JsDiagnostic expected_token(std::string_view expected, std::string_view found, Span span);
// Takes a second position, the opening token, for pairs whose other half is missing. Both are
// plain Span values, so swapping them compiles and merely points the report at the wrong places.
JsDiagnostic expected_but_found(std::string_view expected, std::string_view found, Span span,
                                Span opening);
JsDiagnostic expected_one_of_two(std::string_view first, std::string_view second,
                                 std::string_view found, Span span, Span opening);
// Has no `expected` argument because the missing token is fixed, a colon. The last argument is the
// place of the conditional that still waits for it.
JsDiagnostic expected_conditional_colon(std::string_view found, Span span, Span conditional);
JsDiagnostic unexpected_token(Span span);
JsDiagnostic reserved_word_as_identifier(std::string_view word, Span span);
// In a class body this is not the only report for a missing semicolon: `accessor x = 1 y` gets the
// semicolon wording, while `x = 1 y = 2` gets "Expected `;` but found `Identifier`". Both end the
// parse.
JsDiagnostic missing_semicolon(Span span);
JsDiagnostic escaped_keyword(Span span);
JsDiagnostic invalid_number(std::string_view reason, Span span);
JsDiagnostic bad_escape_in_untagged_template(Span span);
JsDiagnostic regexp_flags_u_and_v(Span span);
JsDiagnostic newline_after_throw(Span keyword, Span next);
JsDiagnostic line_terminator_before_arrow(Span span);
// Takes no position, since the complaint is about the source as a whole.
JsDiagnostic source_length_exceeds_limit();
JsDiagnostic parsing_interrupted();
// Only the opening marker is required; the separator and the closing marker are optional because a
// conflict block may lack either.
JsDiagnostic diff_marker(Span opening, std::optional<Span> separator, std::optional<Span> closing);
JsDiagnostic flow_not_supported(Span span);
JsDiagnostic v8_runtime_call_spread(Span span);
JsDiagnostic jsx_disabled(Span span);
JsDiagnostic invalid_utf8(Span span);
JsDiagnostic nesting_too_deep(Span span);

// Statements, declarations and bindings.
JsDiagnostic class_declaration_position(Span span);
JsDiagnostic async_function_declaration_position(Span span);
JsDiagnostic generator_declaration_position(Span span);
JsDiagnostic lexical_declaration_single_statement(Span span);
JsDiagnostic expected_function_body(Span span);
JsDiagnostic expected_function_name(Span span);
JsDiagnostic try_without_catch_or_finally(Span span);
JsDiagnostic expected_switch_clause(Span span);
// A class static block counts as outside, even when the class itself stands inside a function.
JsDiagnostic return_outside_function(Span span);
JsDiagnostic for_of_async_left_side(Span span);
JsDiagnostic for_of_let_left_side(Span span);
JsDiagnostic for_await_without_of(Span span);
JsDiagnostic for_in_using_declaration(Span span);
JsDiagnostic for_in_await_using_declaration(Span span);
JsDiagnostic const_without_initializer(Span span);
JsDiagnostic destructuring_without_initializer(Span span);
JsDiagnostic using_without_initializer(Span span);
JsDiagnostic using_with_binding_pattern(Span span);
JsDiagnostic using_in_bare_case(Span span);
JsDiagnostic rest_parameter_not_last(Span span);
JsDiagnostic rest_element_not_last(Span span);
JsDiagnostic spread_not_last(Span span);
JsDiagnostic invalid_rest_element(Span span);
JsDiagnostic invalid_rest_argument(Span span);
JsDiagnostic rest_element_with_initializer(Span span);
JsDiagnostic invalid_default_value_operator(Span span);
JsDiagnostic cover_initialized_name(Span span);
JsDiagnostic invalid_assignment_target(Span span);
JsDiagnostic cannot_assign_to_expression(Span span);
JsDiagnostic await_outside_async(Span span);
JsDiagnostic await_as_identifier_in_async(Span span);
JsDiagnostic yield_outside_generator(Span span);
JsDiagnostic yield_as_identifier_in_generator(Span span, bool with_help);
JsDiagnostic trailing_comma_not_allowed(std::string_view construct, Span span);

// Expressions.
JsDiagnostic new_meta_property(Span span);
JsDiagnostic import_meta_property(Span span);
JsDiagnostic mixed_logical_and_coalesce(Span span);
JsDiagnostic unparenthesized_exponentiation(std::string_view operand, Span span);
JsDiagnostic empty_parenthesized_expression(Span span);
JsDiagnostic invalid_super_use(Span span);
JsDiagnostic new_super(Span span);
JsDiagnostic new_with_dynamic_import(Span span);
JsDiagnostic optional_chain_from_new(Span span);
JsDiagnostic tagged_template_in_optional_chain(Span span);
JsDiagnostic identifier_expected_after_optional_chain(Span span);
JsDiagnostic private_in_right_side(Span span);
JsDiagnostic unexpected_private_identifier(Span span);
JsDiagnostic private_identifier_property_name(std::string_view name, Span span);
JsDiagnostic getter_with_parameters(Span span);
// The message is the same for both values; `too_many` picks the help. False, as for `set x() {}`,
// says to add a parameter, and true, as for `set x(a, b) {}`, says to remove those after the
// first.
JsDiagnostic setter_parameter_count(Span span, bool too_many);
// Takes the place of the count report rather than adding to it: `set x(a, ...b) {}` has two
// parameters but gets this message alone.
JsDiagnostic setter_rest_parameter(Span span);
JsDiagnostic import_requires_specifier(Span span);
JsDiagnostic dynamic_import_arguments(Span span);

// Classes, accessors and decorators.
JsDiagnostic static_prototype_property(Span span);
// A field named constructor has two wordings: the class tests expect "can't have" for a plain
// field and "may not have" for an `accessor` field with a string key. Merging this function with
// the next would change reported text.
JsDiagnostic class_field_named_constructor(Span span);
JsDiagnostic field_named_constructor(Span span);
JsDiagnostic private_constructor_name(Span span);
JsDiagnostic async_constructor(Span span);
JsDiagnostic generator_constructor(Span span);
// Accessor means get or set here, not the `accessor` keyword: `accessor constructor = 1` parses
// without a report.
JsDiagnostic accessor_constructor(Span span);
JsDiagnostic setter_parameter_initializer(Span span);
JsDiagnostic const_class_member(Span span);
JsDiagnostic decorator_needs_parentheses(Span span);
JsDiagnostic decorators_not_valid_here(Span span);
JsDiagnostic decorators_before_and_after_export(Span span);
JsDiagnostic decorator_on_overload(Span span);

// Modifiers and the TypeScript forms of class syntax.
JsDiagnostic duplicate_modifier(js_parser::Modifier modifier);
// Meant for any second accessibility word, not just a repeat of the same one: `public private x`
// and `public public x` give the same message.
JsDiagnostic duplicate_accessibility_modifier(js_parser::Modifier modifier);
// The first argument is the word that came too late, and it supplies the position. For `static
// public x` that is `public`, with static as `must_precede`, giving "'public' modifier must
// precede 'static' modifier."
JsDiagnostic modifier_order(js_parser::Modifier modifier, js_parser::ModifierKind must_precede);
// The help is worded from the `allowed` mask: several kinds become a list, a single one becomes
// "Only 'async' modifier is allowed here.", and none becomes "No modifiers are allowed here."
JsDiagnostic modifier_not_allowed_here(js_parser::Modifier modifier, bool with_help,
                                       js_parser::ModifierMask allowed);
JsDiagnostic modifier_only_on_property(js_parser::Modifier modifier, bool with_help,
                                       js_parser::ModifierMask allowed);
JsDiagnostic modifier_on_class_element_kind(js_parser::Modifier modifier, bool with_help,
                                            js_parser::ModifierMask allowed);
// The argument is the other modifier, whichever came first: both `accessor readonly x` and `async
// accessor x` are worded with 'accessor' in front.
JsDiagnostic accessor_modifier_combination(js_parser::Modifier modifier);
JsDiagnostic modifiers_not_allowed(js_parser::Modifier modifier);
// Made once per modifier and not once per parameter, so `public readonly x, private y` yields
// three reports.
JsDiagnostic parameter_modifier_outside_typescript(js_parser::Modifier modifier);
JsDiagnostic modifier_only_on_class_type_parameter(js_parser::ModifierKind kind, Span span);
JsDiagnostic declare_on_constructor(Span span);
JsDiagnostic optional_accessor_property(Span span);
JsDiagnostic optional_and_definite_property(Span span);
// For this and the next two, `name` is the text shown between quotes. A computed key is shown as
// written inside its brackets, so `abstract [a + b]() {}` reports 'a + b', and a string key loses
// its own quotes.
JsDiagnostic abstract_property_initializer(std::string_view name, Span span);
JsDiagnostic abstract_method_implementation(std::string_view name, Span span);
JsDiagnostic abstract_accessor_implementation(std::string_view name, Span span);
JsDiagnostic duplicate_extends_clause(Span span);
// The later clause comes first here, while duplicated_export takes the earlier position first. The
// compiler cannot catch a mix-up, so check the order at each call.
JsDiagnostic duplicate_implements_clause(Span repeated, Span earlier);
// The labels come out the other way round from the arguments: the 'implements' clause is label 0
// and the 'extends' clause label 1.
JsDiagnostic extends_after_implements(Span extends_clause, Span implements_clause);
JsDiagnostic multiple_extends(Span span);
JsDiagnostic implements_outside_typescript(Span span);
JsDiagnostic implementation_in_ambient_context(Span span);
JsDiagnostic initializer_in_ambient_context(Span span);

// Modules, imports and exports.
JsDiagnostic duplicated_export(std::string_view name, Span earlier, Span repeated);
// Takes all the default exports at once, so a module with several gets one report that can point
// at each of them.
JsDiagnostic multiple_default_exports(std::vector<Span> defaults);
JsDiagnostic unexpected_export(Span span);
JsDiagnostic string_literal_export_without_from(std::string_view local, std::string_view exported,
                                                Span span);
JsDiagnostic reserved_word_export_without_from(std::string_view local, std::string_view exported,
                                               Span span);
JsDiagnostic export_name_lone_surrogate(Span span);
JsDiagnostic import_attribute_value(Span span);
JsDiagnostic deferred_import_named_bindings(Span span);
JsDiagnostic deferred_import_default_binding(Span span);
JsDiagnostic source_phase_import_bindings(Span span);
JsDiagnostic exported_using_declaration(std::string_view name, Span span);
JsDiagnostic import_equals_outside_typescript(Span span);
JsDiagnostic identifier_expected(Span span);
JsDiagnostic redeclaration(std::string_view name, Span first, Span second);

// TypeScript types, signatures and declarations.
JsDiagnostic satisfies_outside_typescript(Span span);
JsDiagnostic type_assertion_outside_typescript(Span span);
JsDiagnostic instantiation_expression_property_access(Span span);
JsDiagnostic interface_extends_expression(Span span);
JsDiagnostic interface_implements(Span span);
JsDiagnostic empty_type_argument_list(Span span);
JsDiagnostic empty_type_parameter_list(Span span);
JsDiagnostic angle_type_assertion_in_module_file(Span span);
JsDiagnostic ambiguous_type_parameter_in_module_file(Span span);
JsDiagnostic labeled_tuple_rest_position(Span span);
JsDiagnostic labeled_tuple_optional_position(Span span);
JsDiagnostic tuple_member_optional_and_rest(Span span);
JsDiagnostic optional_after_rest_element(Span optional_element, Span rest_element);
JsDiagnostic required_after_optional_element(Span required_element, Span optional_element);
// The earlier element comes first, unlike the two functions above, which take the offending
// element first and the earlier one second.
JsDiagnostic rest_after_rest_element(Span first_rest, Span second_rest);
JsDiagnostic index_signature_parameter_count(Span span);
JsDiagnostic index_signature_optional_parameter(Span span);
JsDiagnostic index_signature_without_type(Span span);
JsDiagnostic readonly_type_modifier_target(Span span);
JsDiagnostic enum_member_numeric_name(Span span);
JsDiagnostic enum_member_computed_name(Span span);
JsDiagnostic constructor_this_parameter(Span span);
JsDiagnostic arrow_this_parameter(Span span);
JsDiagnostic accessor_this_parameter(Span span);
JsDiagnostic setter_return_type(Span span);
JsDiagnostic setter_optional_parameter(Span span);
JsDiagnostic string_literal_expected(Span span);
JsDiagnostic import_type_options_expected_with(Span span);
JsDiagnostic import_type_options_spread(Span span);
JsDiagnostic import_type_options_invalid_key(Span span);
JsDiagnostic modifier_on_type_member(js_parser::Modifier modifier);
JsDiagnostic modifier_on_index_signature(js_parser::Modifier modifier,
                                         js_parser::ModifierMask allowed);
JsDiagnostic modifier_on_type_parameter(js_parser::Modifier modifier);
JsDiagnostic modifier_on_parameter(js_parser::Modifier modifier, js_parser::ModifierMask allowed);
JsDiagnostic optional_rest_parameter(Span span);
JsDiagnostic optional_parameter_with_initializer(Span span);
JsDiagnostic parameter_property_with_pattern(Span span);
JsDiagnostic definite_with_initializer(Span span);
JsDiagnostic definite_without_type(Span span);
JsDiagnostic optional_declaration(Span span);

// JSX.
JsDiagnostic jsx_identifier_hyphen(Span span);
JsDiagnostic jsx_empty_attribute_expression(Span span);
JsDiagnostic jsx_closing_tag_mismatch(std::string_view opening_name, Span opening, Span closing);
JsDiagnostic jsx_fragment_closing_mismatch(Span opening, Span closing);

}  // namespace korva::diagnostics
