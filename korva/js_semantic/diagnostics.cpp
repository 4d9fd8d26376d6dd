#include "korva/js_semantic/diagnostics.h"

namespace korva::js_semantic::diagnostics {

namespace {

JsDiagnostic marked(DiagText message, Span span) { return JsDiagnostic::error(std::move(message)).with_label(span); }

JsDiagnostic marked_with_help(DiagText message, DiagText help, Span span) {
  return JsDiagnostic::error(std::move(message)).with_help(std::move(help)).with_label(span);
}

JsDiagnostic with_suggestion(JsDiagnostic d, std::string_view help_template, std::optional<std::string_view> suggestion) {
  if (suggestion) d = std::move(d).with_help(fill_template(help_template, {*suggestion}));
  return d;
}

// "`name` has already been declared here" at the first span, "It can not be
// redeclared here" at the second.
JsDiagnostic declared_twice(std::string message, std::string first_label, Span first, Span second) {
  return JsDiagnostic::error(std::move(message))
      .with_labels(LabeledSpan::with_text(first, std::move(first_label)),
                   LabeledSpan::with_text(second, "It can not be redeclared here"));
}

}  // namespace

JsDiagnostic private_name_static_instance_clash(std::string_view name, Span first, Span second) {
  return declared_twice(
             fill_template("Duplicate identifier `#{}`. Static and instance elements cannot share the same private name.",
                           {name}),
             fill_template("`#{}` has already been declared here", {name}), first, second)
      .with_error_code("TS", "2804");
}

JsDiagnostic label_redeclaration(std::string_view name, Span first, Span second) {
  return declared_twice(fill_template("Label `{}` has already been declared", {name}),
                        fill_template("`{}` has already been declared here", {name}), first, second);
}

JsDiagnostic undefined_label(std::optional<std::string_view> suggestion, Span span) {
  return with_suggestion(marked("Use of undefined label", span), "Did you mean '{}'?", suggestion);
}

JsDiagnostic illegal_continue(Span span) {
  return marked_with_help("Illegal continue statement: no surrounding iteration statement",
                          "A `continue` statement can only be used within an enclosing `for`, `while` or `do while` ",
                          span);
}

JsDiagnostic illegal_break(Span span) {
  return marked_with_help("Illegal break statement",
                          "A `break` statement can only be used within an enclosing iteration or switch statement.",
                          span);
}

JsDiagnostic jump_across_function(Span span) { return marked("Jump target cannot cross function boundary.", span); }

JsDiagnostic continue_to_non_iteration_label(Span statement, Span label) {
  return JsDiagnostic::error(fill_template("A `{}` statement can only jump to a label of an enclosing `for`, `while` "
                                           "or `do while` statement.",
                                           {"continue"}))
      .with_labels(LabeledSpan::with_text(statement, "This is an non-iteration statement"),
                   LabeledSpan::with_text(label, "for this label"));
}

JsDiagnostic class_name_required(Span span) { return marked("A class name is required.", span); }

JsDiagnostic duplicate_constructor(Span first, Span second) {
  return JsDiagnostic::error("Multiple constructor implementations are not allowed.")
      .with_labels(LabeledSpan::with_text(first, "constructor has already been declared here"),
                   LabeledSpan::with_text(second, "it cannot be redeclared here"));
}

JsDiagnostic accessor_without_body(Span span) { return marked("Getters and setters must have an implementation.", span); }

JsDiagnostic super_private(Span span) { return marked("Private fields cannot be accessed on super", span); }

JsDiagnostic private_name_outside_class(std::string_view name, Span span) {
  return marked(fill_template("Private identifier '#{}' is not allowed outside class bodies", {name}), span);
}

JsDiagnostic undeclared_private_field(std::string_view name, std::optional<std::string_view> suggestion, Span span) {
  return with_suggestion(marked(fill_template("Private field '#{}' must be declared in an enclosing class", {name}), span),
                         "Did you mean '#{}'?", suggestion);
}

JsDiagnostic delete_private_name(Span span) {
  return marked("The operand of a 'delete' operator cannot be a private identifier.", span);
}

JsDiagnostic super_in_base_class(Span super_span, Span class_span) {
  return JsDiagnostic::error("'super' can only be referenced in a derived class.")
      .with_help("either remove this super, or extend the class")
      .with_labels(LabeledSpan::at(super_span), LabeledSpan::with_text(class_span, "class does not have `extends`"));
}

JsDiagnostic super_outside_members(Span span) {
  return marked("'super' can only be referenced in members of derived classes or object literal expressions.", span)
      .with_kind(DiagnosticKind::SuperOutsideMembers);
}

JsDiagnostic super_call_outside_constructor(Span span) {
  return marked("Super calls are not permitted outside constructors or in nested functions inside constructors.", span)
      .with_error_code("TS", "2337")
      .with_kind(DiagnosticKind::SuperCallOutsideConstructor);
}

JsDiagnostic new_target_outside_function(Span span) {
  return marked_with_help("Unexpected new.target expression",
                          "new.target is only allowed in constructors, functions, and class field initializers", span)
      .with_kind(DiagnosticKind::NewTargetOutsideFunction);
}

JsDiagnostic import_meta_outside_module(Span span) {
  return marked_with_help("Unexpected import.meta expression", "import.meta is only allowed in module code", span);
}

JsDiagnostic undefined_export(std::string_view name, std::optional<std::string_view> suggestion, Span span) {
  return with_suggestion(marked(fill_template("Export '{}' is not defined", {name}), span), "Did you mean '{}'?",
                         suggestion);
}

JsDiagnostic module_syntax_in_script(std::string_view statement_word, Span span) {
  return marked(fill_template("Cannot use {} outside a module", {statement_word}), span);
}

JsDiagnostic module_declaration_not_top_level(std::string_view statement_word, Span span) {
  return marked(fill_template("'{}' declaration can only be used at the top level of a module", {statement_word}), span);
}

JsDiagnostic using_at_script_top_level(Span span) {
  return marked_with_help("'using' declarations are not allowed at the top level of a script",
                          "Wrap this code in a block or use a module", span);
}

JsDiagnostic duplicate_default_clause(Span first, Span second) {
  return JsDiagnostic::error("A 'default' clause cannot appear more than once in a 'switch' statement.")
      .with_error_code("TS", "1113")
      .with_labels(LabeledSpan::with_text(first, "First 'default' clause is here."),
                   LabeledSpan::with_text(second, "Another 'default' clause cannot appear here."));
}

JsDiagnostic required_after_optional_parameter(Span span) {
  return marked("A required parameter cannot follow an optional parameter.", span).with_error_code("TS", "1016");
}

JsDiagnostic strict_assignment_to_restricted_name(std::string_view name, Span span) {
  return marked(fill_template("Cannot assign to '{}' in strict mode", {name}), span);
}

JsDiagnostic reserved_keyword(std::string_view keyword, Span span) {
  return marked(fill_template("The keyword '{}' is reserved", {keyword}), span);
}

JsDiagnostic let_in_lexical_declaration(std::string_view declaration_keyword, Span span) {
  return marked(fill_template("`let` cannot be declared as a variable name inside of a `{}` declaration",
                              {declaration_keyword}),
                span);
}

JsDiagnostic delete_unqualified_identifier(Span span) {
  return marked("Delete of an unqualified identifier in strict mode.", span);
}

JsDiagnostic legacy_decimal_leading_zero(Span span) {
  return marked_with_help("Decimals with leading zeros are not allowed in strict mode", "remove the leading zero", span);
}

JsDiagnostic legacy_octal(Span span) {
  return marked_with_help("'0'-prefixed octal literals and octal escape sequences are deprecated",
                          "for octal literals use the '0o' prefix instead", span);
}

JsDiagnostic invalid_escape_eight_nine(Span span) {
  return marked_with_help("Invalid escape sequence", "\\8 and \\9 are not allowed in strict mode", span);
}

JsDiagnostic use_strict_with_non_simple_parameters(Span span) {
  return marked_with_help("Illegal 'use strict' directive in function with non-simple parameter list",
                          "Wrap this function with an IIFE with a 'use strict' directive that returns this function",
                          span);
}

JsDiagnostic with_statement(Span span) { return marked("'with' statements are not allowed", span); }

JsDiagnostic invalid_function_declaration(Span span) {
  return marked_with_help("Invalid function declaration",
                          "In strict mode code, functions can only be declared at top level or inside a block", span);
}

JsDiagnostic invalid_function_declaration_sloppy(Span span) {
  return marked_with_help("Invalid function declaration",
                          "In non-strict mode code, functions can only be declared at top level, inside a block, or as "
                          "the body of an if statement",
                          span);
}

JsDiagnostic invalid_assignment_left_side(Span span) { return marked("Invalid left-hand side in assignment", span); }

JsDiagnostic arguments_not_allowed(std::string_view place, Span span) {
  return marked_with_help(fill_template("'arguments' is not allowed in {}", {place}),
                          "Assign the 'arguments' variable to a temporary variable outside", span);
}

JsDiagnostic await_in_static_block(Span span) {
  return marked("Cannot use await in class static initialization block", span);
}

JsDiagnostic await_using_in_static_block(Span span) {
  return marked("Cannot use 'await using' in class static initialization block", span);
}

JsDiagnostic for_await_in_static_block(Span span) {
  return marked("Cannot use 'for await' in class static initialization block", span);
}

JsDiagnostic loop_variable_initializer(std::string_view loop_word, Span span) {
  return marked(fill_template("{} loop variable declaration may not have an initializer", {loop_word}), span);
}

JsDiagnostic multiple_loop_declarations(std::string_view loop_word, Span span) {
  return marked(fill_template("Only a single declaration is allowed in a `for...{}` statement", {loop_word}), span);
}

JsDiagnostic await_or_yield_in_parameters(std::string_view keyword, Span span) {
  std::string message = fill_template("{} expression not allowed in formal parameter", {keyword});
  return JsDiagnostic::error(message).with_labeled_span(LabeledSpan::with_text(span, message));
}

}  // namespace korva::js_semantic::diagnostics
