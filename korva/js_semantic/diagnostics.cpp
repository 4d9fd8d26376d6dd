/*
 * Builds the errors of the semantic pass as JsDiagnostic values. Nothing here decides when an
 * error applies or reports it: the caller picks the constructor, passes the spans and words, and
 * receives the finished value. The constructors start from JsDiagnostic::error, directly or
 * through the small helpers of the unnamed namespace, and chain labels, help, a code or a kind
 * onto the result. Codes are given as "TS" plus the number under which the TypeScript compiler
 * knows the rule. No state is shared, so calls may come in any order.
 */
#include "korva/js_semantic/diagnostics.h"

namespace korva::js_semantic::diagnostics {

namespace {

// The span is marked without a text of its own, so the message alone has to say what is wrong
// there.
JsDiagnostic marked(DiagText message, Span span) {
    return JsDiagnostic::error(std::move(message)).with_label(span);
}

// For errors with a fixed remedy; where the advice depends on a similar name being found,
// with_suggestion adds it instead.
JsDiagnostic marked_with_help(DiagText message, DiagText help, Span span) {
    return JsDiagnostic::error(std::move(message)).with_help(std::move(help)).with_label(span);
}

// Adds help only when the caller found a similar name; with nullopt the diagnostic comes back as
// it was. The test is for presence, not for text, so a present but empty suggestion would still
// produce "Did you mean ''?". help_template needs one `{}` for the suggestion.
JsDiagnostic with_suggestion(JsDiagnostic d, std::string_view help_template,
                             std::optional<std::string_view> suggestion) {
    // with_help runs on the moved d and its result is assigned back, so d holds a full value again
    // at the return.
    if (suggestion) d = std::move(d).with_help(fill_template(help_template, {*suggestion}));
    return d;
}

// "`name` has already been declared here" at the first span, "It can not be
// redeclared here" at the second.
JsDiagnostic declared_twice(std::string message, std::string first_label, Span first, Span second) {
    // The label texts are tied to the argument order: first must be the earlier declaration,
    // second the one that clashes with it.
    return JsDiagnostic::error(std::move(message))
        .with_labels(LabeledSpan::with_text(first, std::move(first_label)),
                     LabeledSpan::with_text(second, "It can not be redeclared here"));
}

}  // namespace

// The name is passed without its `#`, since the templates add it: "x" gives "Duplicate identifier
// `#x`". Applies to a class holding both `static #x` and `#x`.
JsDiagnostic private_name_static_instance_clash(std::string_view name, Span first, Span second) {
    return declared_twice(fill_template("Duplicate identifier `#{}`. Static and instance elements "
                                        "cannot share the same private name.",
                                        {name}),
                          fill_template("`#{}` has already been declared here", {name}), first,
                          second)
        .with_error_code("TS", "2804");
}

// Labels clash only when nested, as in `a: a: for (;;) {}`; two statements in a row may use the
// same label. So first is the enclosing label and second the inner one.
JsDiagnostic label_redeclaration(std::string_view name, Span first, Span second) {
    return declared_twice(fill_template("Label `{}` has already been declared", {name}),
                          fill_template("`{}` has already been declared here", {name}), first,
                          second);
}

JsDiagnostic undefined_label(std::optional<std::string_view> suggestion, Span span) {
    return with_suggestion(marked("Use of undefined label", span), "Did you mean '{}'?",
                           suggestion);
}

// A `switch` is no target for `continue`, which is why this help names loops only, while that of
// illegal_break names switch too.
JsDiagnostic illegal_continue(Span span) {
    return marked_with_help(
        "Illegal continue statement: no surrounding iteration statement",
        "A `continue` statement can only be used within an enclosing `for`, `while` or `do while` ",
        span);
}

JsDiagnostic illegal_break(Span span) {
    return marked_with_help(
        "Illegal break statement",
        "A `break` statement can only be used within an enclosing iteration or switch statement.",
        span);
}

// For a label that does enclose the jump in the text but belongs to an outer function, as in `a:
// for (;;) { function f() { break a; } }`.
JsDiagnostic jump_across_function(Span span) {
    return marked("Jump target cannot cross function boundary.", span);
}

// For `a: { continue a; }`: the label is found, so undefined_label does not fit, but what it names
// is not a loop. The two spans get different texts and must not be swapped.
JsDiagnostic continue_to_non_iteration_label(Span statement, Span label) {
    return JsDiagnostic::error(
               fill_template(
                   "A `{}` statement can only jump to a label of an enclosing `for`, `while` "
                   "or `do while` statement.",
                   {"continue"}))
        .with_labels(LabeledSpan::with_text(statement, "This is an non-iteration statement"),
                     LabeledSpan::with_text(label, "for this label"));
}

// A class declaration needs a name, whereas a class expression or `export default class {}` may go
// without.
JsDiagnostic class_name_required(Span span) {
    return marked("A class name is required.", span);
}

// Written out rather than built with declared_twice, whose fixed second label is worded
// differently. Only implementations clash; TypeScript overload signatures without a body may
// repeat.
JsDiagnostic duplicate_constructor(Span first, Span second) {
    return JsDiagnostic::error("Multiple constructor implementations are not allowed.")
        .with_labels(LabeledSpan::with_text(first, "constructor has already been declared here"),
                     LabeledSpan::with_text(second, "it cannot be redeclared here"));
}

JsDiagnostic accessor_without_body(Span span) {
    return marked("Getters and setters must have an implementation.", span);
}

// `super.#x` can't work because private names are not looked up through prototypes, which is what
// `super` does.
JsDiagnostic super_private(Span span) {
    return marked("Private fields cannot be accessed on super", span);
}

// For `#x` with no class around it at all; inside a class that lacks the name,
// undeclared_private_field is the fitting error.
JsDiagnostic private_name_outside_class(std::string_view name, Span span) {
    return marked(
        fill_template("Private identifier '#{}' is not allowed outside class bodies", {name}),
        span);
}

// Both name and suggestion come without the `#`. With "cout" and "count" the message says "Private
// field '#cout' must be declared in an enclosing class" and the help "Did you mean '#count'?".
JsDiagnostic undeclared_private_field(std::string_view name,
                                      std::optional<std::string_view> suggestion, Span span) {
    return with_suggestion(
        marked(fill_template("Private field '#{}' must be declared in an enclosing class", {name}),
               span),
        "Did you mean '#{}'?", suggestion);
}

JsDiagnostic delete_private_name(Span span) {
    return marked("The operand of a 'delete' operator cannot be a private identifier.", span);
}

// The `super` gets a bare mark because the message already speaks of it; the class span carries
// the text that points to the missing `extends`.
JsDiagnostic super_in_base_class(Span super_span, Span class_span) {
    return JsDiagnostic::error("'super' can only be referenced in a derived class.")
        .with_help("either remove this super, or extend the class")
        .with_labels(LabeledSpan::at(super_span),
                     LabeledSpan::with_text(class_span, "class does not have `extends`"));
}

// One of the three constructors here that set a DiagnosticKind, which identifies the error apart
// from its wording. The other two are super_call_outside_constructor and
// new_target_outside_function.
JsDiagnostic super_outside_members(Span span) {
    return marked(
               "'super' can only be referenced in members of derived classes or object literal "
               "expressions.",
               span)
        .with_kind(DiagnosticKind::SuperOutsideMembers);
}

// `super()` is bound more tightly than `super.x`: a method of a derived class may use the second
// but not the first. Code and kind are independent; this error carries both.
JsDiagnostic super_call_outside_constructor(Span span) {
    return marked(
               "Super calls are not permitted outside constructors or in nested functions inside "
               "constructors.",
               span)
        .with_error_code("TS", "2337")
        .with_kind(DiagnosticKind::SuperCallOutsideConstructor);
}

// Arrow functions take new.target from the code around them, so wrapping it in a top-level arrow
// function does not make it legal.
JsDiagnostic new_target_outside_function(Span span) {
    return marked_with_help("Unexpected new.target expression",
                            "new.target is only allowed in constructors, functions, and class "
                            "field initializers",
                            span)
        .with_kind(DiagnosticKind::NewTargetOutsideFunction);
}

JsDiagnostic import_meta_outside_module(Span span) {
    return marked_with_help("Unexpected import.meta expression",
                            "import.meta is only allowed in module code", span);
}

JsDiagnostic undefined_export(std::string_view name, std::optional<std::string_view> suggestion,
                              Span span) {
    return with_suggestion(marked(fill_template("Export '{}' is not defined", {name}), span),
                           "Did you mean '{}'?", suggestion);
}

// The word goes in unquoted and must read as a noun phrase: "import statement" gives "Cannot use
// import statement outside a module".
JsDiagnostic module_syntax_in_script(std::string_view statement_word, Span span) {
    return marked(fill_template("Cannot use {} outside a module", {statement_word}), span);
}

// Here the template adds the quotes, so pass the bare keyword: "import" gives "'import'
// declaration can only be used at the top level of a module".
JsDiagnostic module_declaration_not_top_level(std::string_view statement_word, Span span) {
    return marked(fill_template("'{}' declaration can only be used at the top level of a module",
                                {statement_word}),
                  span);
}

// A `using` resource is disposed when its enclosing block, function body or module ends. The top
// level of a script offers no such point, hence the two remedies in the help.
JsDiagnostic using_at_script_top_level(Span span) {
    return marked_with_help("'using' declarations are not allowed at the top level of a script",
                            "Wrap this code in a block or use a module", span);
}

JsDiagnostic duplicate_default_clause(Span first, Span second) {
    return JsDiagnostic::error(
               "A 'default' clause cannot appear more than once in a 'switch' statement.")
        .with_error_code("TS", "1113")
        .with_labels(
            LabeledSpan::with_text(first, "First 'default' clause is here."),
            LabeledSpan::with_text(second, "Another 'default' clause cannot appear here."));
}

// For `(a?: number, b: string)`: a caller could not leave out `a` and still pass `b` by position.
JsDiagnostic required_after_optional_parameter(Span span) {
    return marked("A required parameter cannot follow an optional parameter.", span)
        .with_error_code("TS", "1016");
}

// `export = x` makes x the whole export of the module, leaving no place for named exports beside
// it.
JsDiagnostic export_assignment_with_other_exports(Span span) {
    return marked_with_help(
               "An export assignment cannot be used in a module with other exported elements",
               "If you want to use `export =`, remove other `export`s and put all of them to the "
               "right hand "
               "value of `export =`. If you want to use `export`s, remove `export =` statement.",
               span)
        .with_error_code("TS", "2309");
}

// For `{a, b}` inside JSX, where the help hints at `{[a, b]}`.
JsDiagnostic jsx_comma_expression(Span span) {
    return marked_with_help("JSX expressions may not use the comma operator",
                            "Did you mean to write an array?", span)
        .with_error_code("TS", "18007");
}

// at_start picks both the wording and the code, so the two can't disagree. With '!', false and
// "string" the message is "'!' at the end of a type is not valid TypeScript syntax.", the help
// "Did you mean to write 'string'?" and the code 17020.
JsDiagnostic misplaced_type_operator(char op, bool at_start, Span span,
                                     std::string_view suggested_type) {
    // The terminating zero turns the single character into a C string, so that its length can be
    // found when it is used as text.
    const char text[2] = {op, 0};
    return marked_with_help(
               fill_template("'{}' at the {} of a type is not valid TypeScript syntax.",
                             {text, at_start ? "start" : "end"}),
               fill_template("Did you mean to write '{}'?", {suggested_type}), span)
        .with_error_code("TS", at_start ? "17019" : "17020");
}

// Legal use is `T extends (infer U)[] ? U : never`, where U is inferred by the match.
JsDiagnostic infer_outside_conditional(Span span) {
    return marked(
               "'infer' declarations are only permitted in the 'extends' clause of a conditional "
               "type.",
               span)
        .with_error_code("TS", "1338");
}

// Meant for the variance modifiers `in` and `out`, for example on a type parameter of a function.
JsDiagnostic type_parameter_modifier_position(std::string_view modifier, Span span) {
    return marked(fill_template("'{}' modifier can only appear on a type parameter of a class, "
                                "interface or type alias.",
                                {modifier}),
                  span)
        .with_error_code("TS", "1274");
}

// kind serves twice, as the first words of the message and as the key for the code. "Enum" with
// "any" gives "Enum name cannot be 'any'" and code 2431.
JsDiagnostic reserved_type_name(std::string_view kind, std::string_view name, Span span) {
    // The comparison is exact, including case and the space in "Type alias". Whatever matches none
    // of the four, "enum" in lower case included, falls through to 2414, so a new kind needs its
    // own branch here.
    const char* code = kind == "Interface"        ? "2427"
                       : kind == "Enum"           ? "2431"
                       : kind == "Type alias"     ? "2457"
                       : kind == "Type parameter" ? "2368"
                                                  : "2414";
    return marked(fill_template("{} name cannot be '{}'", {kind, name}), span)
        .with_error_code("TS", code);
}

// For `import type A = N.B`, where the alias stands for a name in a namespace.
JsDiagnostic import_alias_type_only(Span span) {
    return marked("An import alias cannot use 'import type'", span).with_error_code("TS", "1392");
}

// In a module this means writing `declare global { }` rather than `global { }`; inside a `declare
// module` block the modifier is already implied.
JsDiagnostic global_augmentation_without_declare(Span span) {
    return marked(
               "Augmentations for the global scope should have 'declare' modifier unless they "
               "appear in already "
               "ambient context.",
               span)
        .with_error_code("TS", "2670");
}

JsDiagnostic namespace_not_top_level(Span span) {
    return marked(
               "A namespace declaration is only allowed at the top level of a namespace or module.",
               span)
        .with_error_code("TS", "1235");
}

// Automatic numbering continues only from a numeric constant, so in `enum E { A = "a", B }` the
// member B has no value to take.
JsDiagnostic enum_member_without_initializer(Span span) {
    return marked("Enum member must have initializer.", span);
}

// The flag chooses word and code together: true gives "Abstract properties" with 1253, false
// "Abstract methods" with 1244. Keep the two choices in step.
JsDiagnostic abstract_member_in_concrete_class(bool is_property, Span span) {
    return marked(fill_template("Abstract {} can only appear within an abstract class.",
                                {is_property ? "properties" : "methods"}),
                  span)
        .with_error_code("TS", is_property ? "1253" : "1244");
}

// For a class that has constructor overload signatures but no constructor with a body.
JsDiagnostic missing_constructor_implementation(Span span) {
    return marked("Constructor implementation is missing.", span).with_error_code("TS", "2390");
}

// Overload signatures must be followed directly by the body they describe, so a statement in
// between triggers this as much as a missing body does.
JsDiagnostic missing_function_implementation(Span span) {
    return marked(
               "Function implementation is missing or not immediately following the declaration.",
               span)
        .with_error_code("TS", "2391");
}

// A subclass can't see the private names of its parent, so it could never supply the
// implementation.
JsDiagnostic abstract_private_name(Span span) {
    return marked("'abstract' modifier cannot be used with a private identifier.", span)
        .with_error_code("TS", "18019");
}

JsDiagnostic abstract_modifier_position(Span span) {
    return marked(
               "'abstract' modifier can only appear on a class, method, or property declaration.",
               span)
        .with_error_code("TS", "1242");
}

// For `f(private x: number)` in an ordinary method: the shorthand declares a field and fills it
// during construction.
JsDiagnostic parameter_property_outside_constructor(Span span) {
    return marked("A parameter property is only allowed in a constructor implementation.", span)
        .with_error_code("TS", "2369");
}

// is_for_in selects the quoted statement and the code: for...in goes with 2404, for...of with
// 2483. The help text is the same for both.
JsDiagnostic for_in_of_type_annotation(Span span, bool is_for_in) {
    return marked_with_help(
               fill_template("The left-hand side of a '{}' statement cannot use a type annotation.",
                             {is_for_in ? "for...in" : "for...of"}),
               "This iterator's type will be inferred from the iterable. You can safely remove the "
               "type "
               "annotation.",
               span)
        .with_error_code("TS", is_for_in ? "2404" : "2483");
}

// The restricted names of strict mode are `eval` and `arguments`.
JsDiagnostic strict_assignment_to_restricted_name(std::string_view name, Span span) {
    return marked(fill_template("Cannot assign to '{}' in strict mode", {name}), span);
}

JsDiagnostic reserved_keyword(std::string_view keyword, Span span) {
    return marked(fill_template("The keyword '{}' is reserved", {keyword}), span);
}

// `let let = 1` is refused in sloppy mode too, although `var let = 1` is legal there. With "const"
// the message ends in "inside of a `const` declaration".
JsDiagnostic let_in_lexical_declaration(std::string_view declaration_keyword, Span span) {
    return marked(
        fill_template("`let` cannot be declared as a variable name inside of a `{}` declaration",
                      {declaration_keyword}),
        span);
}

// Concerns `delete x` on a plain name; `delete o.x` remains legal in strict mode.
JsDiagnostic delete_unqualified_identifier(Span span) {
    return marked("Delete of an unqualified identifier in strict mode.", span);
}

// For literals such as `089`, whose digits 8 and 9 keep them from being octal. One like `077`
// belongs to legacy_octal.
JsDiagnostic legacy_decimal_leading_zero(Span span) {
    return marked_with_help("Decimals with leading zeros are not allowed in strict mode",
                            "remove the leading zero", span);
}

// Covers literals such as `010`, which is 8, and escapes such as `\01`; the help speaks of
// literals only.
JsDiagnostic legacy_octal(Span span) {
    return marked_with_help("'0'-prefixed octal literals and octal escape sequences are deprecated",
                            "for octal literals use the '0o' prefix instead", span);
}

// The doubled backslashes are C++ escapes, so the user reads \8 and \9.
JsDiagnostic invalid_escape_eight_nine(Span span) {
    return marked_with_help("Invalid escape sequence", "\\8 and \\9 are not allowed in strict mode",
                            span);
}

// A parameter list is non-simple once it has a default value, a rest element or destructuring. The
// directive would have to apply to parameters already parsed without it.
JsDiagnostic use_strict_with_non_simple_parameters(Span span) {
    return marked_with_help(
        "Illegal 'use strict' directive in function with non-simple parameter list",
        "Wrap this function with an IIFE with a 'use strict' directive that returns this function",
        span);
}

JsDiagnostic with_statement(Span span) {
    return marked("'with' statements are not allowed", span);
}

// Shares its message with invalid_function_declaration_sloppy; only the help differs, because
// sloppy mode also accepts a function as the body of an `if`. The caller must choose by the mode
// in force at the span.
JsDiagnostic invalid_function_declaration(Span span) {
    return marked_with_help(
        "Invalid function declaration",
        "In strict mode code, functions can only be declared at top level or inside a block", span);
}

JsDiagnostic invalid_function_declaration_sloppy(Span span) {
    return marked_with_help("Invalid function declaration",
                            "In non-strict mode code, functions can only be declared at top level, "
                            "inside a block, or as "
                            "the body of an if statement",
                            span);
}

JsDiagnostic invalid_assignment_left_side(Span span) {
    return marked("Invalid left-hand side in assignment", span);
}

// place completes the sentence after "in", so "static initialization block" would give
// "'arguments' is not allowed in static initialization block".
JsDiagnostic arguments_not_allowed(std::string_view place, Span span) {
    return marked_with_help(fill_template("'arguments' is not allowed in {}", {place}),
                            "Assign the 'arguments' variable to a temporary variable outside",
                            span);
}

// Holds even when the class itself sits in an async function, since the block is a boundary for
// `await`. The next two constructors cover the `await using` and `for await` forms.
JsDiagnostic await_in_static_block(Span span) {
    return marked("Cannot use await in class static initialization block", span);
}

JsDiagnostic await_using_in_static_block(Span span) {
    return marked("Cannot use 'await using' in class static initialization block", span);
}

JsDiagnostic for_await_in_static_block(Span span) {
    return marked("Cannot use 'for await' in class static initialization block", span);
}

// loop_word opens the sentence and has to be the whole name of the loop: "for...in" gives
// "for...in loop variable declaration may not have an initializer".
JsDiagnostic loop_variable_initializer(std::string_view loop_word, Span span) {
    return marked(
        fill_template("{} loop variable declaration may not have an initializer", {loop_word}),
        span);
}

// Here loop_word is only the part after the dots, "in" or "of", because the template already holds
// `for...`. Passing "for...in" as to loop_variable_initializer would print `for...for...in`.
JsDiagnostic multiple_loop_declarations(std::string_view loop_word, Span span) {
    return marked(fill_template("Only a single declaration is allowed in a `for...{}` statement",
                                {loop_word}),
                  span);
}

JsDiagnostic await_or_yield_in_parameters(std::string_view keyword, Span span) {
    std::string message = fill_template("{} expression not allowed in formal parameter", {keyword});
    // The message is repeated as the label at the span. It is passed to error without std::move
    // because the label still needs its text.
    return JsDiagnostic::error(message).with_labeled_span(LabeledSpan::with_text(span, message));
}

}  // namespace korva::js_semantic::diagnostics
