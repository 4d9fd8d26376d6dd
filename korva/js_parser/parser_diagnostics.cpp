// Constructors of the parser's diagnostics. They sit on the cold path: the
// grammar only carries the call.
#include "korva/js_parser/parser_diagnostics.h"

#include <string>

namespace korva::diagnostics {

// The attributes keep the string building out of the parser's hot code: noinline stops a
// constructor from being copied into a grammar function, and cold lets the compiler treat the
// branch leading to the call as unlikely.
#define KORVA_COLD [[gnu::cold, gnu::noinline]]

namespace {

// Base for errors whose whole text is fixed: one message and one label with no text of its own. It
// returns by value, so a caller can go on chaining, as with_error_code is chained after it below.
JsDiagnostic mark(std::string_view message, Span span) {
    return JsDiagnostic::error(message).with_label(span);
}
// As mark, with a help line. Message and help have the same type and stand side by side, so
// swapping them still compiles and merely prints the two sentences in each other's place.
JsDiagnostic mark_help(std::string_view message, std::string_view help, Span span) {
    return JsDiagnostic::error(message).with_help(help).with_label(span);
}
// Fills the {} places of a pattern from args, in order, so the number of args has to match the
// number of pairs. The result is an owned string, so it does not depend on the argument list,
// which lives only until the end of the calling expression. Text that should show a literal {}
// must bypass this function and go through mark or mark_help.
std::string text(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return fill_template(pattern, args);
}

}  // namespace

// The expected token is used twice, in the headline and in the label. With expected ) and found ;
// the headline reads Expected `)` but found `;` and the label reads `)` expected.
KORVA_COLD JsDiagnostic expected_token(std::string_view expected, std::string_view found,
                                       Span span) {
    return JsDiagnostic::error(text("Expected `{}` but found `{}`", {expected, found}))
        .with_labeled_span(LabeledSpan::with_text(span, text("`{}` expected", {expected})));
}
// Variant for a missing closer: the second label points back at the token that opened the
// construct. Both spans have the same type, so their order matters: first the place of the error,
// then the opening.
KORVA_COLD JsDiagnostic expected_but_found(std::string_view expected, std::string_view found,
                                           Span span, Span opening) {
    // The extra true goes to the label at the offending token only; the opening is passed without
    // it, which keeps the two labels distinguishable.
    return JsDiagnostic::error(text("Expected `{}` but found `{}`", {expected, found}))
        .with_labels(LabeledSpan::with_text(span, text("`{}` expected", {expected}), true),
                     LabeledSpan::with_text(opening, "Opened here"));
}
// For places where two tokens would do, such as a comma or a closing bracket in a list. Three
// string views in a row are easy to mix up: the two accepted tokens come first, the one that was
// found comes last.
KORVA_COLD JsDiagnostic expected_one_of_two(std::string_view first, std::string_view second,
                                            std::string_view found, Span span, Span opening) {
    return JsDiagnostic::error(text("Expected `{}` or `{}` but found `{}`", {first, second, found}))
        .with_labels(
            LabeledSpan::with_text(span, text("`{}` or `{}` expected", {first, second}), true),
            LabeledSpan::with_text(opening, "Opened here"));
}
// The missing token is known to be the colon of a ternary, so only the found token is a parameter.
// The second label marks where the conditional began, since that can be far from the error in a
// nested expression.
KORVA_COLD JsDiagnostic expected_conditional_colon(std::string_view found, Span span,
                                                   Span conditional) {
    return JsDiagnostic::error(text("Expected `:` but found `{}`", {found}))
        .with_labels(LabeledSpan::with_text(span, "`:` expected", true),
                     LabeledSpan::with_text(conditional, "Conditional starts here"));
}
// The least specific error here: it names neither the token found nor the one wanted. Where the
// grammar knows what it wants, expected_token tells the user more.
KORVA_COLD JsDiagnostic unexpected_token(Span span) {
    return mark("Unexpected token", span);
}
KORVA_COLD JsDiagnostic reserved_word_as_identifier(std::string_view word, Span span) {
    return JsDiagnostic::error(
               text("Identifier expected. '{}' is a reserved word that cannot be used here.",
                    {word}))
        .with_label(span);
}
// The help says "here", so the span has to mark the spot where the semicolon would go, not the
// whole statement.
KORVA_COLD JsDiagnostic missing_semicolon(Span span) {
    return mark_help(
        "Expected a semicolon or an implicit semicolon after a statement, but found none",
        "Try inserting a semicolon here", span);
}
KORVA_COLD JsDiagnostic escaped_keyword(Span span) {
    return mark("Keywords cannot contain escape characters", span);
}
// The reason is appended straight after "Invalid Number", so it has to read as the rest of that
// phrase and not as a sentence of its own.
KORVA_COLD JsDiagnostic invalid_number(std::string_view reason, Span span) {
    return JsDiagnostic::error(text("Invalid Number {}", {reason})).with_label(span);
}
// Untagged is the point: a tagged template may contain such an escape, because the tag function
// can still read the raw text. The caller has to know whether a tag precedes the literal.
KORVA_COLD JsDiagnostic bad_escape_in_untagged_template(Span span) {
    return mark("Bad escape sequence in untagged template literal", span);
}
// Error codes are passed as two strings, a scope and a number, here TS and 1502. The same split is
// used wherever a code is attached below.
KORVA_COLD JsDiagnostic regexp_flags_u_and_v(Span span) {
    return mark_help("The 'u' and 'v' regular expression flags cannot be enabled at the same time",
                     "v flag enables additional syntax over u flag", span)
        .with_error_code("TS", "1502");
}
// JavaScript ends a statement at a newline after throw, which would leave it without its operand.
// One label marks the keyword and the other what follows, so the user sees both sides of the line
// break.
KORVA_COLD JsDiagnostic newline_after_throw(Span keyword, Span next) {
    return JsDiagnostic::error(text("Illegal newline after {}", {"throw"}))
        .with_labels(LabeledSpan::with_text(keyword, text("{} starts here", {"throw"})),
                     LabeledSpan::with_text(next, "A newline is not expected here"));
}
KORVA_COLD JsDiagnostic line_terminator_before_arrow(Span span) {
    return mark_help("Line terminator not permitted before arrow",
                     "Remove the line break before here", span);
}
// Takes no span and so attaches no label. Code that displays or sorts diagnostics by their labels
// has to cope with a diagnostic that has none; parsing_interrupted is the same.
KORVA_COLD JsDiagnostic source_length_exceeds_limit() {
    return JsDiagnostic::error("Source length exceeds 4 GiB limit");
}
KORVA_COLD JsDiagnostic parsing_interrupted() {
    return JsDiagnostic::error("Parsing interrupted");
}
// Reports a leftover merge conflict. Only the opening marker is required; the other two are looked
// at independently. With all three spans the result has three labels, with the opening alone it
// has one label and the help about an incomplete marker.
KORVA_COLD JsDiagnostic diff_marker(Span opening, std::optional<Span> separator,
                                    std::optional<Span> closing) {
    // The opening label is attached before any branch, so it is present and first in every
    // outcome. The later and_label calls add to it.
    JsDiagnostic d =
        JsDiagnostic::error("Encountered diff marker")
            .and_label(LabeledSpan::with_text(
                opening, "between this marker and `=======` is the code that we're merging into",
                true));
    // The separator alone selects the help text. When it is present the user gets the full guide
    // to resolving a conflict and a second label; whether a closing marker was found plays no part
    // in this choice.
    if (separator) {
        // The builder is called on a moved-from d and its result is assigned straight back, so d
        // holds a usable value again before the next step reads it.
        d = std::move(d)
                .with_help(
                    "Conflict markers indicate that a merge was started but could not be completed "
                    "due to merge "
                    "conflicts.\nTo resolve a conflict, keep only the code you want and then "
                    "delete the lines containing "
                    "conflict markers.\nIf you're having merge conflicts after pulling new code, "
                    "the top section is the "
                    "code you already had and the bottom section is the remote code.\nIf you're in "
                    "the middle of a "
                    "rebase, the top section is the code being rebased onto and the bottom section "
                    "is the code coming "
                    "from the current commit being rebased.\nIf you have nested conflicts, resolve "
                    "the outermost "
                    "conflict first.")
                .and_label(LabeledSpan::with_text(
                    *separator, "between this marker and `>>>>>>>` is the incoming code"));
    } else {
        // Without a separator the two sides of the conflict cannot be told apart, so the help
        // describes a damaged marker and no label is added in this branch.
        d = std::move(d).with_help(
            "This conflict marker appears to be incomplete (missing `=======` or "
            "`>>>>>>>`).\nCheck if the conflict "
            "markers were accidentally modified or partially deleted.");
    }
    // Runs after both branches, so a closing marker gets its label even if the separator was not
    // found.
    if (closing)
        d = std::move(d).and_label(
            LabeledSpan::with_text(*closing, "this marker concludes the conflict region"));
    return d;
}
KORVA_COLD JsDiagnostic flow_not_supported(Span span) {
    return mark("Flow is not supported", span);
}
KORVA_COLD JsDiagnostic v8_runtime_call_spread(Span span) {
    return mark("V8 runtime calls cannot have spread elements as arguments", span);
}
KORVA_COLD JsDiagnostic jsx_disabled(Span span) {
    return mark_help("Unexpected JSX expression",
                     "JSX syntax is disabled and should be enabled via the parser options", span);
}
KORVA_COLD JsDiagnostic invalid_utf8(Span span) {
    return mark("Source text is not valid UTF-8", span);
}
KORVA_COLD JsDiagnostic nesting_too_deep(Span span) {
    return mark_help("Nesting is too deep",
                     "Split deeply nested expressions or statements into smaller parts", span);
}

// Concerns a class used as the direct body of a statement, as in if (a) class B {}. Wrapping it in
// braces makes it legal, since a block is one of the accepted places.
KORVA_COLD JsDiagnostic class_declaration_position(Span span) {
    return mark_help("Invalid class declaration",
                     "Classes can only be declared at top level or inside a block", span);
}
// Same placement rule as for classes, with its own wording. Plain functions are absent because
// sloppy-mode JavaScript tolerates them directly under an if, while async functions and generators
// have no such exception.
KORVA_COLD JsDiagnostic async_function_declaration_position(Span span) {
    return mark("Async functions can only be declared at the top level or inside a block", span);
}
KORVA_COLD JsDiagnostic generator_declaration_position(Span span) {
    return mark("Generators can only be declared at the top level or inside a block", span);
}
// A let or const directly under if, while or a similar head would have no scope of its own to live
// in. The block proposed by the help supplies one.
KORVA_COLD JsDiagnostic lexical_declaration_single_statement(Span span) {
    return mark_help("Lexical declaration cannot appear in a single-statement context",
                     "Wrap this declaration in a block statement", span);
}
// The braces in the help are meant literally. They survive because mark_help passes its text on
// without the template filling that text would apply.
KORVA_COLD JsDiagnostic expected_function_body(Span span) {
    return mark_help("Expected function body", "Add a function body (`{}`).", span);
}
// The name may be missing in an expression or in a default export, so the caller has to rule those
// out before using this.
KORVA_COLD JsDiagnostic expected_function_name(Span span) {
    return mark_help("Expected function name",
                     "Function name is required in function declaration or named export", span);
}
KORVA_COLD JsDiagnostic try_without_catch_or_finally(Span span) {
    return mark_help("Missing catch or finally clause",
                     "Either unwrap this try block or add catch / finally clause", span);
}
// The help assumes the user wrote the condition and left out the keyword, so the span should mark
// the token standing where case or default belongs.
KORVA_COLD JsDiagnostic expected_switch_clause(Span span) {
    return JsDiagnostic::error("Expected switch clause")
        .with_help(
            "If this is intended to be the condition for the switch statement, add `case` before "
            "it.")
        .with_labeled_span(
            LabeledSpan::with_text(span, "`case` or `default` clause expected here"));
}
// Carries a TypeScript code although the rule is one of plain JavaScript as well: the code says
// which known error this matches, not which language the file is in.
KORVA_COLD JsDiagnostic return_outside_function(Span span) {
    return mark("A 'return' statement can only be used within a function body.", span)
        .with_error_code("TS", "1108");
}
// The grammar bars async directly before of, because for (async of could also start an arrow
// function with a parameter named of. The for await form has no such clash, which is why the help
// points to it.
KORVA_COLD JsDiagnostic for_of_async_left_side(Span span) {
    return mark_help("The left-hand side of a `for...of` statement may not be `async`",
                     "Did you mean to use a for await...of statement?", span);
}
// Covers let used as an ordinary name, as in for (let of xs) or for (let.a of xs). The declaration
// for (let a of xs) is a different production and is legal.
KORVA_COLD JsDiagnostic for_of_let_left_side(Span span) {
    return mark("The left-hand side of a `for...of` statement may not start with `let`", span);
}
// Raised for for await with an in head or a three-part head. The await applies to each value of an
// async iterable, which exists only in the of form.
KORVA_COLD JsDiagnostic for_await_without_of(Span span) {
    return mark_help("await can only be used in conjunction with `for...of` statements",
                     "Did you mean to use a for...of statement?", span);
}
// The await using form has its own constructor below because the keyword is part of a fixed
// message. A change to the help should be made in both.
KORVA_COLD JsDiagnostic for_in_using_declaration(Span span) {
    return mark_help("The left-hand side of a for...in statement cannot be an using declaration.",
                     "Did you mean to use a for...of statement?", span);
}
KORVA_COLD JsDiagnostic for_in_await_using_declaration(Span span) {
    return mark_help(
        "The left-hand side of a for...in statement cannot be an await using declaration.",
        "Did you mean to use a for...of statement?", span);
}
// Not for for-in and for-of heads, where a const gets its value from the loop and needs no
// initializer. The help says "here", so the span belongs where the initializer would be written.
KORVA_COLD JsDiagnostic const_without_initializer(Span span) {
    return mark_help("Missing initializer in const declaration",
                     "Add an initializer (e.g. ` = undefined`) here", span);
}
// Unlike the const rule this applies to let and var too: let a; is legal, let {a}; is not, since a
// pattern needs a value to take apart.
KORVA_COLD JsDiagnostic destructuring_without_initializer(Span span) {
    return mark_help("Missing initializer in destructuring declaration",
                     "Add an initializer (e.g. ` = undefined`) here", span);
}
// The declaration manages the resource it is initialized with, so this holds for using whatever
// the scope, and without the exceptions that a plain let enjoys.
KORVA_COLD JsDiagnostic using_without_initializer(Span span) {
    return mark_help("Using declarations must have an initializer.",
                     "Add an initializer (e.g. ` = undefined`) here", span);
}
KORVA_COLD JsDiagnostic using_with_binding_pattern(Span span) {
    return mark("Using declarations may not have binding patterns.", span);
}
// The clauses of a switch share one scope, so a resource declared directly in a case has no clear
// end of life. The suggested block gives it one.
KORVA_COLD JsDiagnostic using_in_bare_case(Span span) {
    return mark_help("Using declaration cannot appear in the bare case statement.",
                     "Wrap this declaration in a block statement", span);
}
// This and the next two state one rule for three places: a parameter list, a destructuring pattern
// and a spread. Keep them apart, as the message names the construct the user has to edit.
KORVA_COLD JsDiagnostic rest_parameter_not_last(Span span) {
    return mark("A rest parameter must be last in a parameter list", span);
}
KORVA_COLD JsDiagnostic rest_element_not_last(Span span) {
    return mark("A rest element must be last in a destructuring pattern", span);
}
KORVA_COLD JsDiagnostic spread_not_last(Span span) {
    return mark("Spread must be last element", span);
}
// For something other than a usable binding after the three dots. The position of the rest element
// is a separate matter, handled by rest_element_not_last.
KORVA_COLD JsDiagnostic invalid_rest_element(Span span) {
    return mark_help("Invalid rest element", "Expected identifier in rest element", span);
}
KORVA_COLD JsDiagnostic invalid_rest_argument(Span span) {
    return mark("Invalid rest operator's argument.", span);
}
// For forms such as [...a = []]. A rest element collects what is left and yields an empty array at
// worst, so a default could never take effect.
KORVA_COLD JsDiagnostic rest_element_with_initializer(Span span) {
    return mark("A rest element cannot have an initializer.", span);
}
// The help says "this operator", so the span has to cover the operator itself, for instance the +=
// in (a += 1) => a.
KORVA_COLD JsDiagnostic invalid_default_value_operator(Span span) {
    return mark_help("Only '=' operator can be used for specifying default value.",
                     "Replace this operator with `=`.", span);
}
// An object such as {a = 1} is legal only if it turns out to be a pattern, as in ({a = 1} = b).
// The parser cannot decide that while reading the property, so this error is due only once it is
// clear that no assignment or arrow follows.
KORVA_COLD JsDiagnostic cover_initialized_name(Span span) {
    return mark_help("Invalid assignment in object literal",
                     "Did you mean to use a ':'? An '=' can only follow a property name when the "
                     "containing object "
                     "literal is part of a destructuring pattern.",
                     span);
}
// This states what a target may be, while cannot_assign_to_expression only rejects the one at
// hand. Neither has a code, so the message text is what tells them apart.
KORVA_COLD JsDiagnostic invalid_assignment_target(Span span) {
    return mark(
        "The left-hand side of an assignment expression must be a variable or a property access.",
        span);
}
KORVA_COLD JsDiagnostic cannot_assign_to_expression(Span span) {
    return mark("Cannot assign to this expression", span);
}
// The counterpart of await_as_identifier_in_async: here await is used as an operator where it is
// not one, there it is used as a name where it is reserved.
KORVA_COLD JsDiagnostic await_outside_async(Span span) {
    return mark_help(
        "`await` is only allowed within async functions and at the top levels of modules",
        "Either remove this `await` or add the `async` keyword to the enclosing function", span);
}
KORVA_COLD JsDiagnostic await_as_identifier_in_async(Span span) {
    return JsDiagnostic::error(
               text("Cannot use `{}` as an identifier in an async context", {"await"}))
        .with_label(span);
}
KORVA_COLD JsDiagnostic yield_outside_generator(Span span) {
    return mark_help("A 'yield' expression is only allowed in a generator body.",
                     "Either remove this `yield` or change the enclosing function to a generator "
                     "function (`function*`)",
                     span);
}
// The help is optional because advice to add parentheses suits only places where a yield
// expression was plausibly meant. The caller decides that through with_help; message and label are
// the same either way.
KORVA_COLD JsDiagnostic yield_as_identifier_in_generator(Span span, bool with_help) {
    JsDiagnostic d = JsDiagnostic::error(
        text("Cannot use `{}` as an identifier in a generator context", {"yield"}));
    if (with_help)
        d = std::move(d).with_help(
            text("Wrap this in parentheses if you want to use a `{}` expression here", {"yield"}));
    // The label is attached after the optional help so that both paths end the same way and no
    // path returns without a location.
    return std::move(d).with_label(span);
}
// The construct opens the sentence, so pass it capitalized and in a form that fits "may not have":
// "A rest element" gives "A rest element may not have a trailing comma." The span should be the
// comma, as the help says to remove it "here".
KORVA_COLD JsDiagnostic trailing_comma_not_allowed(std::string_view construct, Span span) {
    return JsDiagnostic::error(text("{} may not have a trailing comma.", {construct}))
        .with_help("Remove the trailing comma here")
        .with_label(span);
}

// For new. followed by a name other than target. The message gives the single valid choice, so the
// wrong name is visible only through the span.
KORVA_COLD JsDiagnostic new_meta_property(Span span) {
    return mark("The only valid meta property for new is new.target", span);
}
KORVA_COLD JsDiagnostic import_meta_property(Span span) {
    return mark("The only valid meta property for import is import.meta", span);
}
KORVA_COLD JsDiagnostic mixed_logical_and_coalesce(Span span) {
    return mark_help("Logical expressions and coalesce expressions cannot be mixed",
                     "Wrap either expression by parentheses", span);
}
// For -a ** b, where it is unclear whether the minus or the power binds first. The operand
// describes the left side and is placed before the word "expression", so "unary" gives "Wrap unary
// expression in parentheses" and so on.
KORVA_COLD JsDiagnostic unparenthesized_exponentiation(std::string_view operand, Span span) {
    return JsDiagnostic::error("Unexpected exponentiation expression")
        .with_help(
            text("Wrap {} expression in parentheses to enforce operator precedence", {operand}))
        .with_label(span);
}
// Empty parentheses are fine as the parameter list of an arrow function, so the parser has to look
// for the arrow before it reports this.
KORVA_COLD JsDiagnostic empty_parenthesized_expression(Span span) {
    return mark("Empty parenthesized expression", span);
}
// A bare super has no value of its own. The help lists the three forms that give it a meaning: a
// call, a named property and a computed property.
KORVA_COLD JsDiagnostic invalid_super_use(Span span) {
    return mark_help("'super' can only be used with function calls or in property accesses",
                     "Replace with `super()` or `super.prop` or `super[prop]`", span);
}
// Only the direct call is forbidden. An expression such as new super.a() is legal, because there
// super.a is an ordinary property access.
KORVA_COLD JsDiagnostic new_super(Span span) {
    return mark("'new super()' is not allowed", span);
}
// An import call cannot be the direct operand of new. In parentheses it becomes an ordinary
// expression that the grammar accepts there.
KORVA_COLD JsDiagnostic new_with_dynamic_import(Span span) {
    return mark_help("Cannot use new with dynamic import", "Wrap this with parenthesis", span);
}
// For forms like new A?.b(). The grammar does not let the callee of new be an optional chain, so
// the chain has to follow a complete new expression with its arguments.
KORVA_COLD JsDiagnostic optional_chain_from_new(Span span) {
    return mark("Invalid optional chain from new expression.", span);
}
// Applies to a template placed directly on a chain, as in a?.b followed by a template literal.
// This includes a template on the next line, since no semicolon is inserted there.
KORVA_COLD JsDiagnostic tagged_template_in_optional_chain(Span span) {
    return mark("Tagged template expressions are not permitted in an optional chain", span);
}
KORVA_COLD JsDiagnostic identifier_expected_after_optional_chain(Span span) {
    return mark_help("Identifier expected after '?.'", "Add an identifier after '?.'", span);
}
// In #a in b the left side is a bare private name, which is legal in this position alone. The
// right side has to be an ordinary operand, so another private-in test there, as in #a in #b in c,
// is rejected.
KORVA_COLD JsDiagnostic private_in_right_side(Span span) {
    return mark("Unexpected right-hand side of private-in expression", span);
}
KORVA_COLD JsDiagnostic unexpected_private_identifier(Span span) {
    return mark("Unexpected private identifier", span);
}
// Pass the name without its leading hash, because the message adds one: a yields '#a', while #a
// would yield '##a'.
KORVA_COLD JsDiagnostic private_identifier_property_name(std::string_view name, Span span) {
    return JsDiagnostic::error(
               text("Private identifier '#{}' is not allowed in property names", {name}))
        .with_label(span);
}
KORVA_COLD JsDiagnostic getter_with_parameters(Span span) {
    return mark_help("A 'get' accessor must not have any formal parameters.",
                     "Remove these parameters here", span);
}
// One rule broken in two ways. The flag changes nothing but the help, and the span should agree
// with it: the surplus parameters when there are too many, the empty list when there are none.
KORVA_COLD JsDiagnostic setter_parameter_count(Span span, bool too_many) {
    return mark_help(
               "A 'set' accessor must have exactly one parameter.",
               too_many ? "Remove parameters except the first one here" : "Add a parameter here",
               span)
        .with_error_code("TS", "1049");
}
KORVA_COLD JsDiagnostic setter_rest_parameter(Span span) {
    return mark("A 'set' accessor cannot have rest parameter.", span);
}
// For import() with nothing inside the parentheses. Surplus arguments are the business of
// dynamic_import_arguments.
KORVA_COLD JsDiagnostic import_requires_specifier(Span span) {
    return mark("import() requires a specifier.", span);
}
KORVA_COLD JsDiagnostic dynamic_import_arguments(Span span) {
    return mark(
        "Dynamic imports can only accept a module specifier and an optional set of attributes as "
        "arguments",
        span);
}

// --- classes, accessors and decorators ---------------------------------------------

KORVA_COLD JsDiagnostic static_prototype_property(Span span) {
    // A class already has its own prototype property, which is not writable, so a static member of
    // that name would collide with it. An instance member called prototype is no problem.
    return mark("Classes may not have a static property named 'prototype'", span);
}
KORVA_COLD JsDiagnostic class_field_named_constructor(Span span) {
    return mark("Classes can't have a field named 'constructor'", span);
}
KORVA_COLD JsDiagnostic field_named_constructor(Span span) {
    // Says the same as class_field_named_constructor, with "may not" in place of "can't". Neither
    // carries an error code, so the wording is all that separates them in the output.
    return mark("Classes may not have a field named 'constructor'", span);
}
KORVA_COLD JsDiagnostic private_constructor_name(Span span) {
    // The language reserves this private name for methods, accessors and fields alike, so the
    // message speaks of an element and not of a field.
    return mark("Classes can't have an element named '#constructor'", span);
}
// This and the next two keep one rule: a constructor is a plain method. Each names the single
// modifier that broke it, so a caller has to choose by what it saw before the name.
KORVA_COLD JsDiagnostic async_constructor(Span span) {
    return mark("Constructor can't be an async method", span);
}
KORVA_COLD JsDiagnostic generator_constructor(Span span) {
    return mark("Constructor can't be a generator", span);
}
KORVA_COLD JsDiagnostic accessor_constructor(Span span) {
    return mark("Constructor can't have get/set modifier", span);
}
// Plain JavaScript accepts a default value on a setter's parameter; the restriction comes from
// TypeScript.
KORVA_COLD JsDiagnostic setter_parameter_initializer(Span span) {
    return mark("A 'set' accessor cannot have an initializer.", span);
}
KORVA_COLD JsDiagnostic const_class_member(Span span) {
    return mark_help("A class member cannot have the 'const' keyword.", "Did you mean `readonly`?",
                     span)
        .with_error_code("TS", "1248");
}
// Without parentheses a decorator may be a dotted name, optionally followed by a call. Something
// like @a[b] has to be written as @(a[b]).
KORVA_COLD JsDiagnostic decorator_needs_parentheses(Span span) {
    return mark("Expression must be enclosed in parentheses to be used as a decorator.", span);
}
KORVA_COLD JsDiagnostic decorators_not_valid_here(Span span) {
    return mark("Decorators are not valid here.", span);
}
// Decorators may stand on one side of export only. Either @a export class B {} or export @a class
// B {} will do; using both positions at once is the error.
KORVA_COLD JsDiagnostic decorators_before_and_after_export(Span span) {
    return mark(
        "Decorators may not appear after 'export' or 'export default' if they also appear before "
        "'export'.",
        span);
}
// An overload is only a signature with no body, so there is nothing at run time for a decorator to
// receive.
KORVA_COLD JsDiagnostic decorator_on_overload(Span span) {
    return mark_help("A decorator can only decorate a method implementation, not an overload.",
                     "Move this after all the overloads", span)
        .with_error_code("TS", "1249");
}

// --- modifiers ----------------------------------------------------------------------

namespace {

using js_parser::Modifier;
using js_parser::ModifierKind;
using js_parser::ModifierMask;

// The help that names the modifiers a place accepts.
JsDiagnostic with_allowed_help(JsDiagnostic d, bool with_help, ModifierMask allowed) {
    // Lets callers hand over the mask unconditionally and leave it to the flag whether help is
    // shown. Without it the diagnostic comes back unchanged.
    if (!with_help) return d;
    // Has to come before the next test. Zero also satisfies the single-bit check below and would
    // then produce "Only '' modifier is allowed here."
    if (allowed == 0) return std::move(d).with_help("No modifiers are allowed here.");
    // Clearing the lowest set bit leaves zero exactly when one bit was set. For 0b0100 the result
    // of 0b0100 & 0b0011 is 0, so one modifier is allowed; for 0b0110 the result of 0b0110 &
    // 0b0101 is 0b0100, so there are several.
    if ((allowed & (allowed - 1)) == 0)
        return std::move(d).with_help(
            text("Only '{}' modifier is allowed here.", {js_parser::modifier_list(allowed)}));
    return std::move(d).with_help(
        text("Allowed modifiers are: {}", {js_parser::modifier_list(allowed)}));
}
// Shared by errors about a single modifier: the keyword comes from its kind and the label from its
// span, so the two cannot disagree. The pattern needs exactly one {} place. An empty code means
// that the error has none.
JsDiagnostic on_modifier(std::string_view pattern, Modifier m, std::string_view code) {
    JsDiagnostic d = JsDiagnostic::error(text(pattern, {js_parser::modifier_keyword(m.kind)}))
                         .with_label(m.span());
    // Skipped for an empty code, so that no TS scope is attached without a number.
    // modifier_not_allowed_here relies on this.
    if (!code.empty()) d = std::move(d).with_error_code("TS", code);
    return d;
}

}  // namespace

KORVA_COLD JsDiagnostic duplicate_modifier(Modifier modifier) {
    return on_modifier("'{}' modifier already seen.", modifier, "1030")
        .with_help("Remove the duplicate modifier.");
}
// Covers any second accessibility modifier, as in public private a, where the keywords differ and
// duplicate_modifier would not fit. The text names no keyword, so mark_help is enough and the
// modifier supplies only its span.
KORVA_COLD JsDiagnostic duplicate_accessibility_modifier(Modifier modifier) {
    return mark_help("Accessibility modifier already seen.", "Remove the duplicate modifier.",
                     modifier.span())
        .with_error_code("TS", "1028");
}
// Despite its name, must_precede is the modifier that has to come second. For readonly static a,
// pass static as the modifier and readonly as must_precede: the message is "'static' modifier must
// precede 'readonly' modifier." and the label sits on static.
KORVA_COLD JsDiagnostic modifier_order(Modifier modifier, ModifierKind must_precede) {
    return JsDiagnostic::error(text("'{}' modifier must precede '{}' modifier.",
                                    {js_parser::modifier_keyword(modifier.kind),
                                     js_parser::modifier_keyword(must_precede)}))
        .with_label(modifier.span())
        .with_error_code("TS", "1029");
}
// The general refusal, and the one in this group without an error code. The variants below should
// be preferred where the place is known, since they name it.
KORVA_COLD JsDiagnostic modifier_not_allowed_here(Modifier modifier, bool with_help,
                                                  ModifierMask allowed) {
    return with_allowed_help(on_modifier("'{}' modifier cannot be used here.", modifier, ""),
                             with_help, allowed);
}
KORVA_COLD JsDiagnostic modifier_only_on_property(Modifier modifier, bool with_help,
                                                  ModifierMask allowed) {
    return with_allowed_help(
        on_modifier("'{}' modifier can only appear on a property declaration or index signature.",
                    modifier, "1024"),
        with_help, allowed);
}
// Shares code 1031 with declare_on_constructor, so the code alone does not identify which of the
// two was raised.
KORVA_COLD JsDiagnostic modifier_on_class_element_kind(Modifier modifier, bool with_help,
                                                       ModifierMask allowed) {
    return with_allowed_help(
        on_modifier("'{}' modifier cannot appear on class elements of this kind.", modifier,
                    "1031"),
        with_help, allowed);
}
// The modifier is the one that clashes with accessor: readonly accessor a gives "'accessor'
// modifier cannot be used with 'readonly' modifier." The allowed list is written out by hand and
// not derived from a mask, so it must be kept in step with what the parser accepts.
KORVA_COLD JsDiagnostic accessor_modifier_combination(Modifier modifier) {
    return on_modifier("'accessor' modifier cannot be used with '{}' modifier.", modifier, "1243")
        .with_help("Allowed modifiers are: private, protected, public, static, abstract, override");
}
// Only the span of the modifier is used. The place accepts none at all, so naming the keyword
// would wrongly suggest that another one might do.
KORVA_COLD JsDiagnostic modifiers_not_allowed(Modifier modifier) {
    return mark("Modifiers cannot appear here.", modifier.span()).with_error_code("TS", "1184");
}
KORVA_COLD JsDiagnostic parameter_modifier_outside_typescript(Modifier modifier) {
    return mark_help("Parameter modifiers can only be used in TypeScript files.",
                     "No modifiers are allowed here.", modifier.span())
        .with_error_code("TS", "8012");
}
// Takes a kind and a span separately where its neighbours take a Modifier, so the caller is free
// to choose what the label covers.
KORVA_COLD JsDiagnostic modifier_only_on_class_type_parameter(ModifierKind kind, Span span) {
    return JsDiagnostic::error(text("'{}' modifier can only appear on a type parameter of a class, "
                                    "interface or type alias.",
                                    {js_parser::modifier_keyword(kind)}))
        .with_label(span)
        .with_error_code("TS", "1274");
}
KORVA_COLD JsDiagnostic declare_on_constructor(Span span) {
    return mark("'declare' modifier cannot appear on a constructor declaration.", span)
        .with_error_code("TS", "1031");
}
// "Remove this" in the help refers to the label, so the span must be the question mark and not the
// property.
KORVA_COLD JsDiagnostic optional_accessor_property(Span span) {
    return mark_help("An 'accessor' property cannot be declared optional.", "Remove this `?`", span)
        .with_error_code("TS", "1276");
}
KORVA_COLD JsDiagnostic optional_and_definite_property(Span span) {
    return mark_help("A property cannot be both optional and definite.",
                     "Remove either the `?` or the `!`", span);
}
// First of three constructors for abstract members: property, method and accessor. Each has its
// own code, so choose by the kind of member. The name is inserted as it is given, between single
// quotes.
KORVA_COLD JsDiagnostic abstract_property_initializer(std::string_view name, Span span) {
    return JsDiagnostic::error(
               text("Property '{}' cannot have an initializer because it is marked abstract.",
                    {name}))
        .with_label(span)
        .with_error_code("TS", "1267");
}
KORVA_COLD JsDiagnostic abstract_method_implementation(std::string_view name, Span span) {
    return JsDiagnostic::error(
               text("Method '{}' cannot have an implementation because it is marked abstract.",
                    {name}))
        .with_label(span)
        .with_error_code("TS", "1245");
}
KORVA_COLD JsDiagnostic abstract_accessor_implementation(std::string_view name, Span span) {
    return JsDiagnostic::error(
               text("Accessor '{}' cannot have an implementation because it is marked abstract.",
                    {name}))
        .with_label(span)
        .with_error_code("TS", "1318");
}
KORVA_COLD JsDiagnostic duplicate_extends_clause(Span span) {
    return mark("'extends' clause already seen", span).with_error_code("TS", "1172");
}
// The repeated clause is the first parameter, yet the labels are attached in source order with the
// earlier one first. Both labels are bare, as the message already says what they are.
KORVA_COLD JsDiagnostic duplicate_implements_clause(Span repeated, Span earlier) {
    return JsDiagnostic::error("'implements' clause already seen")
        .with_help("Merge the two 'implements' clauses into one by a ','")
        .with_labels(LabeledSpan::at(earlier), LabeledSpan::at(repeated))
        .with_error_code("TS", "1175");
}
// For class A implements B extends C. Both clauses are labelled, and the one that has to move,
// extends, is the one given the extra true.
KORVA_COLD JsDiagnostic extends_after_implements(Span extends_clause, Span implements_clause) {
    return JsDiagnostic::error("'extends' clause must precede 'implements' clause")
        .with_help("Move the 'extends' clause before the 'implements' clause")
        .with_labels(LabeledSpan::with_text(implements_clause, "'implements' clause found here"),
                     LabeledSpan::with_text(extends_clause, "'extends' clause found here", true))
        .with_error_code("TS", "1173");
}
// For class A extends B, C. The span should cover the extra base class, since the help tells the
// user to remove it.
KORVA_COLD JsDiagnostic multiple_extends(Span span) {
    return mark_help("Classes can only extend a single class.",
                     "Remove the extra base class or use interfaces for multiple inheritance", span)
        .with_error_code("TS", "1174");
}
KORVA_COLD JsDiagnostic implements_outside_typescript(Span span) {
    return mark("'implements' clauses can only be used in TypeScript files.", span)
        .with_error_code("TS", "8005");
}
// For a body in a declaration that only describes code living elsewhere, such as declare function
// a() {}. The caller has to track whether it is inside such a context.
KORVA_COLD JsDiagnostic implementation_in_ambient_context(Span span) {
    return mark("An implementation cannot be declared in ambient contexts.", span)
        .with_error_code("TS", "1183");
}
// TypeScript lets an ambient const without a type take a literal value, as in declare const a = 1,
// so the caller has to let that case through.
KORVA_COLD JsDiagnostic initializer_in_ambient_context(Span span) {
    return mark("Initializers are not allowed in ambient contexts.", span)
        .with_error_code("TS", "1039");
}

// --- modules ------------------------------------------------------------------------

KORVA_COLD JsDiagnostic duplicated_export(std::string_view name, Span earlier, Span repeated) {
    // Here the earlier span comes before the repeated one, the reverse of
    // duplicate_implements_clause. Swapping them compiles and puts each text on the wrong export.
    return JsDiagnostic::error(text("Duplicated export '{}'", {name}))
        .with_labels(LabeledSpan::with_text(earlier, "Export has already been declared here"),
                     LabeledSpan::with_text(repeated, "It cannot be redeclared here"));
}
// Collects all default exports into one diagnostic instead of reporting each clash by itself, so
// the caller has to gather the spans first. Labels follow the order of the vector.
KORVA_COLD JsDiagnostic multiple_default_exports(std::vector<Span> defaults) {
    JsDiagnostic d = JsDiagnostic::error("A module cannot have multiple default exports.")
                         .with_error_code("TS", "2528");
    // An empty list gives the bare message. The return is also what makes the access to
    // defaults[0] below valid.
    if (defaults.empty()) return d;
    // The first span starts the labels and the loop adds the others from index 1. Three exports
    // thus give three labels with none repeated.
    d = std::move(d).with_label(defaults[0]);
    for (size_t i = 1; i < defaults.size(); ++i)
        d = std::move(d).and_label(LabeledSpan::at(defaults[i]));
    return d;
}
KORVA_COLD JsDiagnostic unexpected_export(Span span) {
    return mark("Unexpected export.", span);
}
// A string can name an export of another module, but without from the left side must be a local
// binding, and a string cannot be one. The help therefore repeats the user's names in the form
// that works.
KORVA_COLD JsDiagnostic string_literal_export_without_from(std::string_view local,
                                                           std::string_view exported, Span span) {
    return JsDiagnostic::error(
               "A string literal cannot be used as an exported binding without `from`")
        .with_help(
            text("Did you mean `export { {} as {} } from 'some-module'`?", {local, exported}))
        .with_label(span);
}
// Same reasoning as for string literals: a reserved word cannot be a local binding, but it can be
// the name of an export in another module.
KORVA_COLD JsDiagnostic reserved_word_export_without_from(std::string_view local,
                                                          std::string_view exported, Span span) {
    return JsDiagnostic::error(
               "A reserved word cannot be used as an exported binding without `from`")
        .with_help(
            text("Did you mean `export { {} as {} } from 'some-module'`?", {local, exported}))
        .with_label(span);
}
// An export name written as a string has to be well-formed Unicode, so half of a surrogate pair,
// such as an escaped D800 on its own, is refused.
KORVA_COLD JsDiagnostic export_name_lone_surrogate(Span span) {
    return mark("An export name cannot include a unicode lone surrogate", span);
}
// For an attribute such as type: json without quotes. The span should be the value alone, since
// the help asks to wrap "this".
KORVA_COLD JsDiagnostic import_attribute_value(Span span) {
    return mark_help("Only string literals are allowed as module attribute values.",
                     "Wrap this with quotes", span);
}
// A deferred import must keep the module unevaluated until it is used, so only the namespace form,
// import defer * as a, is accepted. Default bindings have their own error and code below.
KORVA_COLD JsDiagnostic deferred_import_named_bindings(Span span) {
    return mark("Named imports are not allowed in a deferred import.", span)
        .with_error_code("TS", "18059");
}
KORVA_COLD JsDiagnostic deferred_import_default_binding(Span span) {
    return mark("Default imports are not allowed in a deferred import.", span)
        .with_error_code("TS", "18058");
}
// The reverse of the deferred form: import source a from a module is legal, while named and
// namespace bindings are not.
KORVA_COLD JsDiagnostic source_phase_import_bindings(Span span) {
    return mark("Only a single default import is allowed in a source phase import.", span);
}
// The name goes only into the help, where it completes a ready export statement: for a the
// suggestion is export { a }. As above, the outer braces are literal text and the inner pair is
// the place to fill.
KORVA_COLD JsDiagnostic exported_using_declaration(std::string_view name, Span span) {
    return JsDiagnostic::error("Using declarations cannot be exported directly.")
        .with_help(text("Remove the `export` here and add `export { {} }` as a separate statement "
                        "to export the "
                        "declaration",
                        {name}))
        .with_label(span);
}
KORVA_COLD JsDiagnostic import_equals_outside_typescript(Span span) {
    return mark_help("'import ... =' can only be used in TypeScript files.",
                     "TypeScript transforms 'import ... =' to 'const ... ='", span)
        .with_error_code("TS", "8002");
}
KORVA_COLD JsDiagnostic identifier_expected(Span span) {
    return mark("Identifier expected.", span);
}
// The name appears in the message and in the first label. Spans are passed in the order first
// declaration, then the clash, matching the two label texts.
KORVA_COLD JsDiagnostic redeclaration(std::string_view name, Span first, Span second) {
    return JsDiagnostic::error(text("Identifier `{}` has already been declared", {name}))
        .with_labels(
            LabeledSpan::with_text(first, text("`{}` has already been declared here", {name})),
            LabeledSpan::with_text(second, "It can not be redeclared here"));
}

// --- TypeScript types, signatures and declarations ------------------------------------

namespace {

// mark plus a TypeScript code, for errors that need no help text. The code stands between message
// and span; as it has the same type as the message, the compiler will not notice the two being
// swapped.
JsDiagnostic ts_mark(std::string_view message, std::string_view code, Span span) {
    return mark(message, span).with_error_code("TS", code);
}

}  // namespace

KORVA_COLD JsDiagnostic satisfies_outside_typescript(Span span) {
    return ts_mark("Type satisfaction expressions can only be used in TypeScript files.", "8037",
                   span);
}
KORVA_COLD JsDiagnostic type_assertion_outside_typescript(Span span) {
    return ts_mark("Type assertion expressions can only be used in TypeScript files.", "8016",
                   span);
}
// For a.b with type arguments directly before another dot. Parentheses around the part with the
// type arguments make it legal.
KORVA_COLD JsDiagnostic instantiation_expression_property_access(Span span) {
    return ts_mark("An instantiation expression cannot be followed by a property access.", "1477",
                   span);
}
KORVA_COLD JsDiagnostic interface_extends_expression(Span span) {
    return ts_mark(
        "An interface can only extend an identifier/qualified-name with optional type arguments.",
        "2499", span);
}
KORVA_COLD JsDiagnostic interface_implements(Span span) {
    return ts_mark("Interface declaration cannot have 'implements' clause.", "1176", span);
}
// For a use, such as a call with empty angle brackets; the next one is for a declaration. Codes
// 1099 and 1098 keep arguments and parameters apart.
KORVA_COLD JsDiagnostic empty_type_argument_list(Span span) {
    return ts_mark("Type argument list cannot be empty.", "1099", span);
}
KORVA_COLD JsDiagnostic empty_type_parameter_list(Span span) {
    return ts_mark("Type parameter list cannot be empty.", "1098", span);
}
// Files with these extensions reserve the angle bracket syntax, so a type assertion has to be
// written with as. The next constructor is for the same rule on an arrow function's type
// parameter, where a trailing comma resolves it.
KORVA_COLD JsDiagnostic angle_type_assertion_in_module_file(Span span) {
    return ts_mark(
        "This syntax is reserved in files with the .mts or .cts extension. Use an `as` expression "
        "instead.",
        "7059", span);
}
KORVA_COLD JsDiagnostic ambiguous_type_parameter_in_module_file(Span span) {
    return ts_mark(
        "This syntax is reserved in files with the .mts or .cts extension. Add a trailing comma or "
        "explicit constraint.",
        "7060", span);
}
// The dots belong to the label and not to the type: [a: ...B[]] has to be [...a: B[]].
KORVA_COLD JsDiagnostic labeled_tuple_rest_position(Span span) {
    return ts_mark(
        "A labeled tuple element is declared as rest with a '...' before the name, rather than "
        "before the type.",
        "5087", span);
}
// The question mark belongs to the label as well: [a: B?] has to be [a?: B].
KORVA_COLD JsDiagnostic labeled_tuple_optional_position(Span span) {
    return ts_mark(
        "A labeled tuple element is declared as optional with a question mark after the name and "
        "before the "
        "colon, rather than after the type.",
        "5086", span);
}
KORVA_COLD JsDiagnostic tuple_member_optional_and_rest(Span span) {
    return ts_mark("A tuple member cannot be both optional and rest.", "5085", span);
}
// The offending element is the first parameter and the first label; the element that makes it
// wrong comes second. required_after_optional_element follows the same order.
KORVA_COLD JsDiagnostic optional_after_rest_element(Span optional_element, Span rest_element) {
    return JsDiagnostic::error("An optional element cannot follow a rest element.")
        .with_error_code("TS", "1266")
        .with_labels(LabeledSpan::with_text(optional_element, "Optional element here"),
                     LabeledSpan::with_text(rest_element, "Rest element seen here"));
}
KORVA_COLD JsDiagnostic required_after_optional_element(Span required_element,
                                                        Span optional_element) {
    return JsDiagnostic::error("A required element cannot follow an optional element.")
        .with_error_code("TS", "1257")
        .with_labels(LabeledSpan::with_text(required_element, "Required element here"),
                     LabeledSpan::with_text(optional_element, "Optional element seen here"));
}
// Breaks the pattern of the two above: the parameters are in source order, the earlier rest first,
// while the labels put the second rest, the offending one, in front.
KORVA_COLD JsDiagnostic rest_after_rest_element(Span first_rest, Span second_rest) {
    return JsDiagnostic::error("A rest element cannot follow another rest element.")
        .with_error_code("TS", "1265")
        .with_labels(LabeledSpan::with_text(second_rest, "Second rest element here"),
                     LabeledSpan::with_text(first_rest, "First seen here"));
}
// Covers both an empty list and more than one parameter, and the message is the same for both, so
// only the span shows which it was.
KORVA_COLD JsDiagnostic index_signature_parameter_count(Span span) {
    return ts_mark("An index signature must have exactly one parameter.", "1096", span);
}
KORVA_COLD JsDiagnostic index_signature_optional_parameter(Span span) {
    return ts_mark("An index signature parameter cannot have a question mark.", "1019", span);
}
KORVA_COLD JsDiagnostic index_signature_without_type(Span span) {
    return ts_mark("An index signature must have a type annotation.", "1021", span);
}
// readonly A[] and readonly [A, B] are accepted, but readonly Array with type arguments is not,
// since that is a type reference and not array syntax.
KORVA_COLD JsDiagnostic readonly_type_modifier_target(Span span) {
    return ts_mark("'readonly' type modifier is only permitted on array and tuple literal types.",
                   "1354", span);
}
KORVA_COLD JsDiagnostic enum_member_numeric_name(Span span) {
    return ts_mark("An enum member cannot have a numeric name.", "2452", span);
}
KORVA_COLD JsDiagnostic enum_member_computed_name(Span span) {
    return ts_mark("Computed property names are not allowed in enums.", "1164", span);
}
KORVA_COLD JsDiagnostic constructor_this_parameter(Span span) {
    return ts_mark("A constructor cannot have a `this` parameter.", "2681", span);
}
// Built with mark_help and not ts_mark because it has a help line to carry; the code is chained
// afterwards.
KORVA_COLD JsDiagnostic arrow_this_parameter(Span span) {
    return mark_help("An arrow function cannot have a `this` parameter.",
                     "Arrow function does not bind `this` and inherits `this` from the outer scope",
                     span)
        .with_error_code("TS", "2730");
}
KORVA_COLD JsDiagnostic accessor_this_parameter(Span span) {
    return ts_mark("'get' and 'set' accessors cannot declare 'this' parameters.", "2784", span);
}
// Setter rules are spread over several constructors with separate codes: 1095 for a return type,
// 1051 for an optional parameter and 1049 for a wrong parameter count.
KORVA_COLD JsDiagnostic setter_return_type(Span span) {
    return ts_mark("A 'set' accessor cannot have a return type annotation.", "1095", span);
}
KORVA_COLD JsDiagnostic setter_optional_parameter(Span span) {
    return ts_mark("A 'set' accessor cannot have an optional parameter.", "1051", span);
}
KORVA_COLD JsDiagnostic string_literal_expected(Span span) {
    return ts_mark("String literal expected.", "1141", span);
}
// The second argument of an import type has a fixed shape, an object whose with key holds the
// attributes. This error is for the outer key, the two after it for entries that do not fit.
KORVA_COLD JsDiagnostic import_type_options_expected_with(Span span) {
    return mark("Expected 'with' in import type options", span);
}
KORVA_COLD JsDiagnostic import_type_options_spread(Span span) {
    return mark("Spread elements are not allowed in import type options.", span);
}
KORVA_COLD JsDiagnostic import_type_options_invalid_key(Span span) {
    return mark("Import attributes keys must be identifier or string literal.", span);
}
// The help is fixed because readonly is the one modifier it names for this place. If type members
// come to accept another, this text has to change by hand.
KORVA_COLD JsDiagnostic modifier_on_type_member(Modifier modifier) {
    return on_modifier("'{}' modifier cannot appear on a type member.", modifier, "1070")
        .with_help("Only 'readonly' modifier is allowed here.");
}
// The help is unconditional here, hence the constant true. A mask of zero still gives a sensible
// text, "No modifiers are allowed here."
KORVA_COLD JsDiagnostic modifier_on_index_signature(Modifier modifier, ModifierMask allowed) {
    return with_allowed_help(
        on_modifier("'{}' modifier cannot appear on an index signature.", modifier, "1071"), true,
        allowed);
}
KORVA_COLD JsDiagnostic modifier_on_type_parameter(Modifier modifier) {
    return on_modifier("'{}' modifier cannot be used on a type parameter.", modifier, "1273");
}
KORVA_COLD JsDiagnostic modifier_on_parameter(Modifier modifier, ModifierMask allowed) {
    return with_allowed_help(
        on_modifier("'{}' modifier cannot appear on a parameter.", modifier, "1090"), true,
        allowed);
}
// A rest parameter that receives nothing is an empty array and not undefined, so optional would
// add no meaning. The help tells the user exactly that.
KORVA_COLD JsDiagnostic optional_rest_parameter(Span span) {
    return mark_help("A rest parameter cannot be optional",
                     "Remove this `?`. The default value is an empty array", span);
}
// For a? = 1. The initializer already makes the parameter optional for callers, so the question
// mark is redundant and TypeScript refuses it.
KORVA_COLD JsDiagnostic optional_parameter_with_initializer(Span span) {
    return ts_mark("A parameter cannot have a question mark and an initializer.", "1015", span);
}
// For constructor(public {a}). An accessibility modifier turns the parameter into a property,
// which needs a single name that a pattern does not offer.
KORVA_COLD JsDiagnostic parameter_property_with_pattern(Span span) {
    return ts_mark("A parameter property may not be declared using a binding pattern.", "1187",
                   span);
}
// The exclamation mark in let a!: B promises a later assignment, which an initializer contradicts.
// The next constructor covers the other misuse, an exclamation mark with no type beside it.
KORVA_COLD JsDiagnostic definite_with_initializer(Span span) {
    return ts_mark(
        "Declarations with initializers cannot also have definite assignment assertions.", "1263",
        span);
}
KORVA_COLD JsDiagnostic definite_without_type(Span span) {
    return ts_mark(
        "Declarations with definite assignment assertions must also have type annotations.", "1264",
        span);
}
KORVA_COLD JsDiagnostic optional_declaration(Span span) {
    return mark_help("Optional declaration is not allowed here", "Remove the `?`", span);
}

// --- JSX ----------------------------------------------------------------------------------

KORVA_COLD JsDiagnostic jsx_identifier_hyphen(Span span) {
    // JSX allows hyphens in plain element and attribute names, so this is for places that need a
    // real identifier, such as the parts of a dotted tag name.
    return mark_help("Identifiers in JSX cannot contain hyphens",
                     "Remove the hyphen from the identifier", span);
}
// For an attribute written as a={}. Empty braces are legal among the children of an element, so
// the caller has to know that it is reading an attribute.
KORVA_COLD JsDiagnostic jsx_empty_attribute_expression(Span span) {
    return ts_mark("JSX attributes must only be assigned a non-empty 'expression'.", "17000", span);
}
// The parameters run opening, then closing, but the labels start with the closing tag, where the
// error is seen. For an opening name of div the message ends in 'div' and the first label asks for
// the closing div tag.
KORVA_COLD JsDiagnostic jsx_closing_tag_mismatch(std::string_view opening_name, Span opening,
                                                 Span closing) {
    return JsDiagnostic::error(
               text("Expected corresponding JSX closing tag for '{}'.", {opening_name}))
        .with_labels(LabeledSpan::with_text(closing, text("Expected `</{}>`", {opening_name})),
                     LabeledSpan::with_text(opening, "Opened here"));
}
// A fragment has no name to quote, so both labels are bare and the message alone explains them.
// Here the opening comes first among the labels, unlike in jsx_closing_tag_mismatch.
KORVA_COLD JsDiagnostic jsx_fragment_closing_mismatch(Span opening, Span closing) {
    return JsDiagnostic::error("Expected corresponding closing tag for JSX fragment.")
        .with_labels(LabeledSpan::at(opening), LabeledSpan::at(closing));
}

}  // namespace korva::diagnostics
