/*
 * Parses by recursive descent over a single current token. `parse` refuses malformed UTF-8, builds
 * a Parser for the one text and runs it; the grammar methods consume tokens through the cursor and
 * make nodes in an arena that the finished Program takes over. Ordinary errors are collected while
 * parsing goes on, whereas a fatal error sends the lexer to the end of the text so that the
 * recursion unwinds. Where the grammar is ambiguous, a checkpoint is taken and rewound. Lists
 * under construction share a few stacks, and the parser watches its own stack depth.
 */
#pragma once
// The JavaScript parser: one call turns a UTF-8 source text into a syntax
// tree, the comments, the module record and the syntax errors.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <type_traits>
#include <vector>

#include "korva/js_allocator/arena.h"
#include "korva/js_ast/ast.h"
#include "korva/js_diagnostics/diagnostic.h"
#include "korva/js_parser/lexer/lexer.h"
#include "korva/js_parser/modifiers.h"
#include "korva/js_parser/module_record.h"

namespace korva::js_parser {

// The defaults are those for ordinary code: patterns are checked, parentheses are kept, and the
// remaining switches are off.
struct ParseOptions {
    // Check each RegExp literal's pattern and flags as the RegExp constructor
    // would. On for every text compiled to run; tools that only read the tree
    // may switch it off.
    bool validate_regexp = true;
    // Puts `ctx::Return` into the starting context. A CommonJs source gets that bit without this
    // option.
    bool top_level_return = false;
    bool keep_parentheses = true;
    bool native_intrinsics = false;
};

// The request borrows: `arena` is a reference and `text` a view. The result's `source_text` is the
// same view, so the text has to outlive the result as well as the call.
struct ParseRequest {
    ParseOptions options;
    SourceType source_type;
    Arena& arena;
    // Need not be checked beforehand; malformed UTF-8 and overlong texts come back as an aborted
    // result with one error.
    std::string_view text;
    std::optional<InterruptHook> interrupt;
};

// A result comes back for every text, and failure is told by the flags and `errors`. A result can
// carry both a full tree and errors, because ordinary syntax errors do not abort.
struct ParseResult {
    ModuleRecord module_record;
    // Grouped by origin rather than sorted by position: lexer errors, then parser errors, then
    // module errors, and last those that depend on how an Auto text was settled.
    std::vector<JsDiagnostic> errors;
    js_ast::Program program;
    std::vector<Span> irregular_whitespace;
    // Set for malformed UTF-8, an overlong text, a fatal error and an interrupt. The tree's counts
    // are then not filled in, so check this before relying on them.
    bool aborted = false;
    // Comes together with `aborted`, and the parsing-interrupted error is then the only one in
    // `errors`.
    bool interrupted = false;
    // Independent of `aborted`: a JavaScript text with only ordinary errors and an `@flow` first
    // comment sets this and still returns its tree.
    bool flow_detected = false;
};

// Grammar parameters of the part being parsed.
namespace ctx {
// All eight bits of the `uint8_t` are taken, so a further flag needs a wider type here and
// wherever the context is saved. A JavaScript module starts with In and Await, 0x05, and `run`
// adds TopLevel to make it 0x85.
inline constexpr uint8_t In = 0x01, Yield = 0x02, Await = 0x04, Return = 0x08, Decorator = 0x10,
                         NoConditionalType = 0x20, Ambient = 0x40, TopLevel = 0x80;
}

enum class StatementContext : uint8_t { StatementList, If, Label, Do, While, With, For };

enum class FunctionSyntaxKind : uint8_t {
    ClassConstructor,
    ClassMethod,
    ObjectMethod,
    Declaration,
    Expression,
    ExportDeclaration,
    DeclareDeclaration
};

// Not a drop-in for `bool`: True has the value 0 and False the value 1, so a cast would turn the
// answer round. Compare with the enumerators and handle Undecided on its own.
enum class Tristate : uint8_t { True, False, Undecided };

// One instance serves one text. The constructor is private and `run` moves the results out of the
// members, so an instance cannot be used a second time.
class Parser {
  public:
    static ParseResult parse(const ParseRequest& request);

    // The stack the parser may use below its entry frame before it stops a
    // too deeply nested text with an error. Script threads have 8 MiB; the
    // semantic pass walks the tree recursively afterwards and needs more stack
    // per level than the parser for some shapes (nested blocks), so the parser
    // stops while that walk still fits.
    static constexpr uintptr_t kStackBudget = 6u << 20;

  private:
    using Expression = js_ast::Expression;
    using Statement = js_ast::Statement;
    using BindingPattern = js_ast::BindingPattern;
    using AssignmentTarget = js_ast::AssignmentTarget;

    // The state a trial parse must put back. It leaves out the grammar context, the module record
    // and the list stacks, so code that rewinds has to restore those itself, as `run` does with
    // `ctx_` and `module_record_`. It is move-only in spirit: `rewind` takes it by value and
    // empties it, so one checkpoint serves one rewind.
    struct Checkpoint {
        LexerCheckpoint lexer;
        // Stored beside the lexer's state because the lexer already stands behind the current
        // token and would not produce it again.
        Token token;
        uint32_t prev_end;
        // A length and not a copy, which keeps checkpoints cheap; it relies on `errors_` growing
        // only at its end during a trial.
        uint32_t errors_len;
        // The fatal error pending when the checkpoint was taken, moved here from the parser and
        // moved back by `rewind`.
        std::optional<JsDiagnostic> fatal;
        uint32_t errors_at_fatal;
    };

    // What has been read of an arrow function before its body. It is passed by value from the step
    // that reads the head to the step that reads the body, and its pointers refer to nodes already
    // made.
    struct ArrowHead {
        uint32_t start;
        bool is_async;
        js_ast::FormalParameters* params;
        js_ast::TSTypeParameterDeclaration* type_parameters;
        js_ast::TSTypeAnnotation* return_type;
    };

    // `lexer_text` differs from `request.text` only for an overlong text. `source_` keeps the real
    // one, so its length can still be tested.
    Parser(const ParseRequest& request, std::string_view lexer_text);

    ParseResult run();
    ParseResult interrupted_result();

    // --- cursor ---
    Kind cur_kind() const { return token_.kind; }
    // A reference to the parser's own token, so it changes with the next `advance`. Copy the token
    // if it is needed after that.
    const Token& cur_token() const { return token_; }
    bool at(Kind k) const { return token_.kind == k; }
    Span cur_span() const { return {token_.start, token_.end}; }
    // From `start` to the end of the last consumed token; never inverted, also
    // when a fatal error left nothing consumed after `start`.
    Span span_from(uint32_t start) const { return {start, prev_end_ > start ? prev_end_ : start}; }
    // `kind` is what the caller takes the token to be and is not compared with it here. It matters
    // for the check of escaped keywords; `eat` and `expect` do the comparing.
    void advance(Kind kind);
    // Consumes the token as whatever it is, so it fits where the kind has been tested or does not
    // matter.
    void bump() { advance(token_.kind); }
    bool eat(Kind kind);
    void expect(Kind kind);
    // The closing token of a construct opened at `open`.
    void expect_closing(Kind kind, Span open);
    Token peek_token();
    void asi();
    bool can_insert_semicolon() const;
    // Takes the pending fatal error away from the parser, so keep the result and hand it to
    // `rewind` when the trial is to be undone.
    Checkpoint checkpoint();
    Checkpoint checkpoint_copying_errors();
    void rewind(Checkpoint cp);
    // The usual test of whether a trial failed, since a checkpoint leaves the parser with no fatal
    // error.
    bool has_fatal() const { return fatal_.has_value(); }
    // For errors the parser can continue after. Anything added after a fatal error is cut off
    // again at the end of the parse.
    void error(JsDiagnostic d) { errors_.push_back(std::move(d)); }
    // For a construct that is an error in a script but not in a module. In an Auto text it is held
    // back until the kind is settled; otherwise it is an ordinary error at once.
    void script_only_error(JsDiagnostic d);
    void set_fatal_error(JsDiagnostic d);
    // Build a diagnostic and record it from a frame of their own, so that the
    // diagnostic and its temporaries never take room in the recursive frames
    // of the grammar (every nesting level pays for what those frames hold).
    template <auto Make, class... Args>
    [[gnu::noinline, gnu::cold]] void report(Args... args) {
        // The arguments are taken by value and `Make` is fixed at compile time, so a call site
        // only loads a few small values. A view passed here must stay valid until the diagnostic
        // is built.
        error(Make(args...));
    }
    template <auto Make, class... Args>
    [[gnu::noinline, gnu::cold]] void report_fatal(Args... args) {
        // The diagnostic is built even if an earlier fatal error makes `set_fatal_error` ignore
        // it.
        set_fatal_error(Make(args...));
    }
    template <auto Make, class... Args>
    [[gnu::noinline, gnu::cold]] void report_script_only(Args... args) {
        script_only_error(Make(args...));
    }
    void expect_fail(Kind kind);
    void unexpected();
    std::optional<JsDiagnostic> diff_marker();
    bool starts_marker(const Token& t) const;
    // A too deep nesting stops the parse with an error instead of the stack.
    bool enter_nesting();
    // The text as written, so escapes in it are not decoded. A token from 4 to 7 gives the 3 bytes
    // from offset 4.
    Atom token_text(const Token& t) const { return Atom(source_.substr(t.start, t.end - t.start)); }

    template <class T>
    T* make() {
        // Counting here ties the totals to allocation. A node created on `nodes_` directly would
        // be missing from the counts given to the Program.
        counts_ += js_ast::counts_of<T>();
        return nodes_->make<T>();
    }
    // What the items of a list held in place count for the semantic pass.
    template <class T>
    void count_items(std::span<const T> items) {
        // Array elements differ from item to item, so a fixed count per item would be wrong: just
        // the holes add a node here. `[a,,b]` has three elements and adds 1, because the
        // comparison yields 1 for the hole and 0 for the others.
        if constexpr (std::is_same_v<T, js_ast::ArrayExpressionElement>) {
            for (const T& e : items)
                counts_.nodes += e.tag == static_cast<uint8_t>(js_ast::ArrayElementTag::Elision);
        } else {
            // For other types each item counts the same, so the count of one is multiplied by the
            // length; an empty list adds nothing.
            counts_ += js_ast::counts_of<T>().times(static_cast<uint32_t>(items.size()));
        }
    }
    template <class T>
    [[gnu::noinline]] js_ast::List<T> list(const std::vector<T>& v) {
        // Items held in place do not go through `make`, so this is where they enter the totals.
        count_items(std::span<const T>(v));
        return nodes_->list(v);
    }
    // Appends one item of a list being built; kept out of line so that the
    // growth code stays out of the frames that recurse while a list is built.
    template <class T>
    [[gnu::noinline]] static void push(std::vector<T>& items, std::type_identity_t<T> item) {
        // `type_identity_t` keeps the item out of template deduction: the vector alone fixes `T`,
        // and an item of another type is converted to it.
        items.push_back(item);
    }
    // The items a list being built has pushed on one of the parser's list
    // stacks since `mark`, moved into the tree; the stack is cut back to `mark`.
    // Nested lists are built above and taken before their parent's.
    template <class T>
    [[gnu::noinline]] js_ast::List<T> take_list(std::vector<T>& stack, size_t mark) {
        // `mark` is the stack's size from before the first item was pushed. With 5 entries and a
        // mark of 3, entries 3 and 4 form the list and 3 entries stay. A mark above the size would
        // make the subtraction wrap. The span points into the stack, so the list has to be built
        // before the stack is cut.
        const std::span<const T> items(stack.data() + mark, stack.size() - mark);
        count_items(items);
        js_ast::List<T> out = nodes_->list(items);
        stack.resize(mark);
        return out;
    }

    Expression placeholder_expression();
    Statement dummy_statement();
    // True for each source language other than plain JavaScript, declaration files included.
    bool is_ts() const { return ts_; }

    // --- statements ---
    // Pushes the directives and statements on `directive_stack_` and
    // `statement_stack_`.
    void parse_statement_list();
    [[gnu::noinline]] bool take_directive();
    // Returns the statement without pushing it, which lets `run` parse a single recorded statement
    // again and put it in its old slot.
    Statement parse_statement_list_item(StatementContext sc);
    Statement parse_statement_by_kind(StatementContext sc);
    [[gnu::noinline]] Statement parse_empty_statement();
    [[gnu::noinline]] Statement parse_var_statement();
    [[gnu::noinline]] Statement parse_const_statement(StatementContext sc);
    [[gnu::noinline]] Statement parse_plain_class_statement(StatementContext sc);
    [[gnu::noinline]] Statement parse_import_statement();
    [[gnu::noinline]] Statement parse_plain_export_statement();
    [[gnu::noinline]] Statement parse_debugger_statement();
    [[gnu::noinline]] void note_statement_annotations(Statement s,
                                                      std::optional<uint32_t> pure_index,
                                                      bool no_side_effects);
    Statement parse_block_statement();
    js_ast::BlockStatement* parse_block();
    Expression parse_parenthesized_condition();
    Statement parse_expression_or_labeled_statement();
    Statement finish_expression_statement(uint32_t start, Expression e);
    js_ast::LabelIdentifier parse_label_identifier();
    Statement parse_let_statement(StatementContext sc);
    // `start` is handed in because the declaration may begin before the current token, when its
    // keyword has already been consumed. Other methods with a `start` parameter follow the same
    // convention.
    Statement parse_lexical_declaration_statement(uint32_t start,
                                                  js_ast::VariableDeclarationKind kind,
                                                  StatementContext sc);
    Statement parse_if_statement();
    Statement parse_while_statement();
    Statement parse_do_while_statement();
    Statement parse_with_statement();
    Statement parse_switch_statement();
    Statement parse_try_statement();
    Statement parse_break_or_continue(bool is_break);
    Statement parse_return_statement();
    Statement parse_throw_statement();
    Statement parse_for_statement();
    Statement parse_for_with_declaration(uint32_t start, Span paren,
                                         js_ast::VariableDeclarationKind kind, bool for_await);
    Statement parse_for_loop_rest(uint32_t start, Span paren, js_ast::ForStatementInit init,
                                  bool for_await);
    Statement parse_for_in_rest(uint32_t start, Span paren, bool for_await,
                                js_ast::ForStatementLeft left);
    Statement parse_for_of_rest(uint32_t start, Span paren, bool for_await,
                                js_ast::ForStatementLeft left);
    Statement parse_for_using(uint32_t start, Span paren, bool for_await);
    bool is_using_declaration();
    bool is_await_using_declaration();
    bool is_for_using_declaration();
    bool is_for_await_using_declaration();

    // --- declarations ---
    js_ast::VariableDeclaration* parse_variable_declaration(uint32_t start,
                                                            js_ast::VariableDeclarationKind kind,
                                                            bool statement_form, bool declare);
    js_ast::VariableDeclarator parse_variable_declarator(bool statement_form,
                                                         js_ast::VariableDeclarationKind kind);
    js_ast::VariableDeclaration* parse_using_declaration(uint32_t start, StatementContext sc);
    Statement parse_using_statement(uint32_t start, StatementContext sc);

    // --- expressions ---
    Expression parse_expression();
    [[gnu::noinline]] Expression parse_sequence_rest(uint32_t start, Expression first);
    Expression parse_assignment_expression(bool allow_return_type);
    [[gnu::noinline]] Expression parse_annotated_assignment_expression(bool allow_return_type);
    [[gnu::noinline]] void note_expression_annotations(Expression e,
                                                       std::optional<uint32_t> pure_index,
                                                       bool no_side_effects);
    // Folded into their callers: each frame a nesting level passes through costs
    // its saved registers and return address.
    [[gnu::always_inline]] inline Expression parse_assignment_expression_inner(
        bool allow_return_type);
    // The parts of a nesting step that do not nest are split off into frames
    // of their own, so that each nesting level keeps only a thin frame on the
    // stack.
    [[gnu::noinline]] Expression parse_assignment_head(bool allow_return_type);
    [[gnu::noinline]] Expression parse_assignment_tail(uint32_t start, bool starts_with_paren,
                                                       Expression left, bool allow_return_type);
    [[gnu::noinline]] Expression parse_assignment_rest(uint32_t start, bool starts_with_paren,
                                                       Expression left, bool allow_return_type);
    Expression parse_yield_expression();
    Tristate classify_arrow();
    Tristate classify_arrow_here();
    Expression reject_jsx();
    Expression parse_as_or_satisfies(uint32_t start, Expression left);
    Expression parse_type_assertion(uint32_t start);
    Statement parse_async_statement(StatementContext sc);
    void mark_side_effect_free(Statement s);
    void parse_tracked_item(size_t mark);
    bool at_accessor_key();
    std::optional<Expression> try_parse_parenthesized_arrow(bool allow_return_type);
    std::optional<Expression> try_async_simple_arrow(bool allow_return_type);
    Expression parse_conditional(uint32_t start, Expression test);
    Expression parse_binary_expression(uint8_t min_level);
    // `pure_operand`: `left` followed a `#__PURE__` comment.
    [[gnu::noinline]] Expression parse_binary_rest(uint32_t start, Kind first_kind, Expression left,
                                                   uint8_t min_level, bool pure_operand);
    [[gnu::always_inline]] inline Expression parse_operand();
    Expression parse_unary_expression(uint32_t start);
    Expression parse_update_expression(uint32_t start);
    [[gnu::noinline]] Expression parse_prefix_update(uint32_t start);
    // `lhs` itself when no `++` or `--` follows on its line.
    [[gnu::noinline]] Expression parse_postfix_update(uint32_t start, Expression lhs);
    Expression parse_private_in(uint32_t start, uint8_t min_level);
    bool mark_pure_call(Expression e);
    [[gnu::always_inline]] Expression parse_lhs_expression() {
        // Read before the primary expression is parsed, as that moves `token_` on; the member and
        // call suffixes need the start of the whole expression.
        const uint32_t start = token_.start;
        return parse_lhs_rest(start, parse_primary_expression());
    }
    [[gnu::noinline]] Expression parse_lhs_rest(uint32_t start, Expression lhs);
    Expression parse_primary_expression();
    // `in_optional_chain` is a reference, so a chain that begins in here is visible to the caller;
    // it must be initialized before the call.
    Expression parse_member_expression_rest(uint32_t start, Expression object,
                                            bool& in_optional_chain, bool allow_optional);
    [[gnu::noinline]] bool optional_chain_continues();
    [[gnu::noinline]] bool member_suffix_step(uint32_t start, Expression& object,
                                              bool in_optional_chain);
    [[gnu::noinline]] Expression named_member_step(uint32_t start, Expression object,
                                                   bool optional);
    js_ast::List<js_ast::Argument> parse_call_arguments(Span open,
                                                        std::optional<uint32_t>* trailing_comma);
    Expression parse_tagged_template(uint32_t start, Expression tag, bool in_optional_chain);
    Expression map_to_chain_expression(Span span, Expression e);
    js_ast::TemplateLiteral parse_template_literal(bool tagged);
    [[gnu::noinline]] void push_template_element(std::vector<js_ast::TemplateElement>& quasis,
                                                 bool tagged);
    [[gnu::noinline]] bool template_continues(std::vector<js_ast::TemplateElement>& quasis,
                                              bool tagged);
    [[gnu::noinline]] js_ast::TemplateLiteral finish_template_literal(
        uint32_t start, std::vector<js_ast::TemplateElement>& quasis,
        const std::vector<Expression>& expressions);
    js_ast::TemplateElement parse_template_element(bool tagged);
    Expression parse_array_literal();
    Expression parse_object_literal();
    [[gnu::noinline]] Expression parse_object_literal_rest(Span open, uint8_t saved, bool any,
                                                           js_ast::ObjectPropertyKind first);
    Expression parse_parenthesized_expression();
    [[gnu::noinline]] Expression parse_parenthesized_rest(uint32_t open_start, bool no_side_effects,
                                                          uint8_t saved, uint32_t items_start,
                                                          Expression first);
    Expression parse_super();
    Expression parse_new_expression();
    Expression parse_import_meta_or_call();
    Expression parse_import_expression(uint32_t start, js_ast::ImportPhase phase);
    Expression parse_regexp_literal();
    Expression parse_native_intrinsic();
    Expression parse_literal();
    js_ast::StringLiteral parse_string_literal();
    // A key written in brackets is computed: callers tell it by the `[`.
    js_ast::PropertyName parse_property_name();
    [[gnu::noinline]] js_ast::PropertyName parse_plain_property_name();
    Expression parse_function_expression();
    Expression parse_decorated_class_expression();

    // --- decorators, modifiers and classes ---
    std::vector<js_ast::Decorator> parse_decorators();
    Modifiers parse_modifiers(bool permit_const, bool stop_on_static_block);
    Modifiers parse_declaration_modifiers();
    bool try_modifier(Modifiers& modifiers, bool any_line);
    // Any test against `modifiers_forbidden_before` must come before the kind is added. That mask
    // contains the kind itself, so afterwards each modifier would look like a repeat of itself.
    void add_modifier(Modifiers& modifiers, Modifier modifier);
    // `allowed` is a bit set made with `modifier_mask`. Declare is bit 0 and Abstract bit 6, so
    // allowing those two is 0x41, and `in_source_order` on the complement yields the offending
    // ones as written.
    void check_modifiers(const Modifiers& modifiers, ModifierMask allowed, bool with_help);
    Statement parse_decorated_statement(StatementContext sc);
    [[gnu::always_inline]] inline Statement parse_class_statement(
        uint32_t start, const std::vector<js_ast::Decorator>& decorators,
        const Modifiers& modifiers, StatementContext sc);
    js_ast::Class* parse_class(uint32_t start, const std::vector<js_ast::Decorator>& decorators,
                               const Modifiers& modifiers, bool is_declaration);
    [[gnu::noinline]] js_ast::Class* parse_class_head(
        uint32_t start, const std::vector<js_ast::Decorator>& decorators, bool is_declaration);
    void parse_class_body(js_ast::Class* c);
    // `elements_mark` belongs to `element_stack_` and follows the rule of `take_list`: it is the
    // size from before this body's first element, so the elements of an enclosing class lie below
    // it.
    [[gnu::noinline]] void finish_class_body(js_ast::Class* c, Span open, size_t elements_mark);
    [[gnu::noinline]] void finish_class(js_ast::Class* c,
                                        const std::vector<js_ast::Decorator>& decorators,
                                        const Modifiers& modifiers);
    // Filled through the reference given to `parse_heritage`. `extends` is a vector and so can
    // hold more than the one superclass a class may have, and `implements_clause` stays empty
    // unless a span is stored.
    struct Heritage {
        std::vector<Expression> extends;
        std::vector<js_ast::TSClassImplements> implements;
        std::optional<Span> implements_clause;
    };
    void parse_heritage(Heritage& h);
    void parse_heritage_clauses(js_ast::Class* c);
    js_ast::ClassElement parse_class_element();
    js_ast::ClassElement parse_static_block(uint32_t start,
                                            const std::vector<js_ast::Decorator>& decorators,
                                            const Modifiers& modifiers);
    [[gnu::noinline]] void check_static_block_prefix(
        const std::vector<js_ast::Decorator>& decorators, const Modifiers& modifiers);
    [[gnu::noinline]] js_ast::ClassElement finish_static_block(Span open, uint32_t start,
                                                               size_t body_mark);
    [[gnu::noinline]] bool next_is(Kind kind);
    [[gnu::noinline]] bool at_constructor_string();
    // The decorators come by rvalue reference, so the caller must treat its vector as used up
    // after the call. The same holds for the other member methods with such a parameter.
    js_ast::ClassElement parse_constructor(uint32_t start,
                                           std::vector<js_ast::Decorator>&& decorators,
                                           const Modifiers& modifiers);
    js_ast::PropertyName parse_class_element_name(const Modifiers& modifiers);
    [[gnu::noinline]] void check_element_name_modifiers(const Modifiers& modifiers);
    [[gnu::noinline]] js_ast::PropertyName parse_private_element_name();
    js_ast::ClassElement parse_property_or_method(uint32_t start, bool ambient,
                                                  const Modifiers& modifiers,
                                                  std::vector<js_ast::Decorator>&& decorators);
    [[gnu::noinline]] js_ast::ClassElement parse_property_or_method_rest(
        uint32_t start, bool ambient, const Modifiers& modifiers,
        std::vector<js_ast::Decorator>&& decorators, js_ast::PropertyName key, bool computed,
        bool optional, Span question);
    [[gnu::noinline]] js_ast::ClassElement parse_class_method(
        uint32_t start, const Modifiers& modifiers, std::vector<js_ast::Decorator>&& decorators,
        bool generator, js_ast::PropertyName key, bool computed, bool optional);
    [[gnu::noinline]] void check_method_modifiers(const Modifiers& modifiers);
    [[gnu::noinline]] void finish_class_method(js_ast::MethodDefinition* m,
                                               const Modifiers& modifiers,
                                               const std::vector<js_ast::Decorator>& decorators);
    js_ast::ClassElement parse_class_accessor_method(uint32_t start,
                                                     js_ast::MethodDefinitionKind kind,
                                                     const Modifiers& modifiers,
                                                     std::vector<js_ast::Decorator>&& decorators);
    void check_method_definition(const js_ast::MethodDefinition& method);
    js_ast::MethodDefinition* make_method(const Modifiers& modifiers,
                                          js_ast::MethodDefinitionKind kind);
    void check_accessor_parameters(const js_ast::FormalParameters& params, bool is_getter);
    bool end_class_member(bool fatal_as_semicolon);
    js_ast::ClassElement empty_class_element();
    std::string key_text(js_ast::PropertyName key, bool computed);

    // --- modules ---
    Statement parse_import_declaration(uint32_t start);
    Statement parse_export_statement(uint32_t start, std::vector<js_ast::Decorator> decorators);
    Statement parse_export_default(uint32_t start, std::vector<js_ast::Decorator> decorators,
                                   Span default_span);
    Statement parse_export_named_specifiers(uint32_t start);
    Statement parse_export_all(uint32_t start);
    Statement parse_export_declaration(uint32_t start, std::vector<js_ast::Decorator> decorators);
    Statement parse_import_equals(uint32_t start, js_ast::BindingIdentifier id);
    js_ast::ModuleExportName parse_module_export_name();
    js_ast::StringLiteral parse_module_source();
    js_ast::WithClause* parse_with_clause();
    void parse_import_named_specifiers(std::vector<js_ast::ImportDeclarationSpecifier>& out);
    js_ast::ImportDeclarationSpecifier parse_import_namespace_specifier();
    void end_module_statement();
    bool next_specifier(Span open);
    void visit_export_named_declaration(const js_ast::ExportNamedDeclaration& decl);
    void record_import_declaration(const js_ast::ImportDeclaration& decl);

    // --- functions ---
    Statement parse_function_declaration(uint32_t start, bool is_async, bool single_statement);
    std::optional<js_ast::BindingIdentifier> parse_function_id(FunctionSyntaxKind kind,
                                                               bool is_async, bool is_generator);
    // `id` is null for a function without a name.
    js_ast::Function* parse_function_rest(uint32_t start, const js_ast::BindingIdentifier* id,
                                          bool is_async, bool is_generator, FunctionSyntaxKind kind,
                                          js_ast::FormalParameterKind pkind);
    // `this_param` defaults to null, so test it before storing through it.
    js_ast::FormalParameters* parse_formal_parameters(
        FunctionSyntaxKind kind, js_ast::FormalParameterKind pkind,
        LoosePtr<js_ast::TSThisParameter>* this_param = nullptr);
    js_ast::FunctionBody* parse_function_body();
    [[gnu::noinline]] js_ast::FunctionBody* open_function_body();
    // Directives and statements lie on separate stacks, hence two marks. Both have to be taken
    // before the body's first item is parsed, or items of the enclosing function would end up in
    // this body.
    [[gnu::noinline]] void close_function_body(js_ast::FunctionBody* body, size_t directives_mark,
                                               size_t statements_mark);
    ArrowHead parse_arrow_head();
    Expression parse_simple_arrow(uint32_t start, js_ast::IdentifierReference* ident, bool is_async,
                                  bool allow_return_type);
    [[gnu::noinline]] js_ast::FormalParameters* simple_arrow_parameters(
        js_ast::IdentifierReference* ident);
    Expression parse_arrow_body(ArrowHead head, bool allow_return_type);
    [[gnu::noinline]] void set_expression_body(js_ast::ArrowFunctionExpression* a, Expression e);
    js_ast::ObjectPropertyKind parse_object_property();
    [[gnu::noinline]] js_ast::ObjectPropertyKind parse_object_property_head(
        uint32_t start, js_ast::ObjectProperty** awaiting_value);
    js_ast::ObjectPropertyKind parse_object_accessor(uint32_t start, js_ast::PropertyKind kind);
    bool at_function_start();
    [[gnu::noinline]] bool async_function_follows();
    [[gnu::noinline]] Expression parse_template_expression();
    [[gnu::noinline]] Expression parse_class_expression();
    [[gnu::noinline]] Expression parse_this_expression();

    // --- TypeScript types ---
    js_ast::TSType placeholder_type();
    bool is_start_of_type(bool in_start_of_parameter);
    js_ast::TSTypeAnnotation* parse_type_annotation();
    js_ast::TSTypeAnnotation* parse_return_type();
    js_ast::TSType parse_type_or_predicate();
    js_ast::TSType parse_asserts_predicate();
    js_ast::TSType parse_ts_type();
    js_ast::TSType parse_conditional_type(uint32_t start, js_ast::TSType check);
    bool at_function_type_start();
    bool function_type_follows();
    js_ast::TSType parse_function_type();
    js_ast::TSType parse_ts_union_type();
    js_ast::TSType parse_ts_intersection_type();
    js_ast::TSType parse_ts_type_list(Kind separator);
    js_ast::TSType parse_type_operator_or_higher();
    js_ast::TSType parse_postfix_types(uint32_t start, js_ast::TSType t);
    js_ast::TSType parse_infer_type();
    template <class T>
    js_ast::TSType keyword_type(js_ast::TSTypeTag tag);
    js_ast::TSType parse_primary_type();
    js_ast::TSType literal_type(Expression literal);
    js_ast::TSTypeName parse_ts_type_name();
    js_ast::TSType parse_type_reference();
    js_ast::TSTypeParameterInstantiation* parse_type_arguments_in_type();
    js_ast::TSTypeParameterInstantiation* parse_type_arguments();
    js_ast::List<js_ast::TSType> parse_type_argument_list(Span open);
    js_ast::TSTypeParameterInstantiation* try_parse_type_arguments_in_expression();
    bool type_arguments_may_end_here();
    js_ast::TSType parse_type_query();
    js_ast::TSImportType* parse_import_type();
    js_ast::ObjectExpression* parse_import_type_options();
    js_ast::TSType parse_template_literal_type();
    bool mapped_type_follows();
    js_ast::TSType parse_mapped_type();
    js_ast::TSType parse_tuple_type();
    bool rest_is_array_type(js_ast::TSType t);
    js_ast::TSTupleElement parse_tuple_element();
    bool named_tuple_member_follows();
    js_ast::List<js_ast::TSSignature> parse_type_members();
    js_ast::TSSignature parse_type_member();
    bool index_signature_follows();
    js_ast::TSIndexSignature* parse_index_signature(uint32_t start, const Modifiers& modifiers);
    void check_index_signature_modifiers(const Modifiers& modifiers, ModifierMask allowed);
    js_ast::TSTypeParameterDeclaration* parse_type_parameters(bool* trailing_comma);
    js_ast::TSTypeParameter parse_type_parameter();

    // --- TypeScript declarations ---
    bool ts_declaration_follows();
    Statement parse_ts_declaration_statement(uint32_t start);
    Statement parse_declaration(uint32_t start, const Modifiers& modifiers,
                                std::vector<js_ast::Decorator> decorators);
    Statement parse_type_alias(uint32_t start, const Modifiers& modifiers);
    Statement parse_interface(uint32_t start, const Modifiers& modifiers);
    bool valid_heritage_expression(Expression e);
    Statement parse_enum(uint32_t start, const Modifiers& modifiers);
    js_ast::TSEnumMember parse_enum_member();
    Statement parse_ambient_external_module(uint32_t start, const Modifiers& modifiers);
    js_ast::TSModuleDeclaration* parse_namespace(uint32_t start,
                                                 js_ast::TSModuleDeclarationKind kind,
                                                 const Modifiers& modifiers);
    js_ast::TSModuleBlock* parse_module_block();
    Statement parse_global_declaration(uint32_t start, const Modifiers& modifiers);
    Statement parse_export_assignment(uint32_t start);
    js_ast::VariableDeclaration* parse_exported_using(uint32_t start);
    Statement parse_namespace_export(uint32_t start);

    // --- JSX ---
    Expression parse_jsx_expression();
    js_ast::JSXElement* parse_jsx_element(uint32_t start, bool in_child);
    js_ast::JSXFragment* parse_jsx_fragment(uint32_t start, bool in_child);
    js_ast::JSXIdentifier parse_jsx_identifier();
    js_ast::JSXElementName parse_jsx_element_name();
    js_ast::JSXAttributeItem parse_jsx_attribute();
    js_ast::JSXAttributeValue parse_jsx_attribute_value();
    js_ast::JSXExpressionContainer* parse_jsx_expression_container(uint32_t start, bool in_child,
                                                                   bool in_attribute);
    // The children up to the closing tag; the closing element, or null when the
    // closing tag was a fragment's `</>` (`closing_fragment` then holds its span).
    js_ast::List<js_ast::JSXChild> parse_jsx_children(bool in_child,
                                                      js_ast::JSXClosingElement** closing,
                                                      Span* closing_fragment);
    bool jsx_names_equal(const js_ast::JSXElementName& a, const js_ast::JSXElementName& b);
    void advance_jsx_child(Kind kind);

    // --- patterns ---
    void check_identifier(Kind kind, uint8_t flags, Span span);
    js_ast::IdentifierReference* parse_identifier_reference();
    js_ast::BindingIdentifier parse_binding_identifier();
    BindingPattern parse_binding_pattern();
    BindingPattern parse_binding_target();
    BindingPattern parse_array_pattern();
    BindingPattern parse_object_pattern();
    BindingPattern parse_binding_default(uint32_t start, BindingPattern pattern);
    js_ast::BindingRestElement* parse_binding_rest();
    bool list_element_follows(bool& first, Kind close, const char* close_text, Span open,
                              const Span* rest, bool parameters);
    AssignmentTarget to_assignment_target(Expression e);
    AssignmentTarget to_simple_assignment_target(Expression e);
    AssignmentTarget to_assignment_target_maybe_default(Expression e);
    AssignmentTarget placeholder_target();
    BindingPattern placeholder_binding();

    // --- state ---
    Lexer lexer_;
    // The parser's own ordinary errors; the lexer keeps its own list. Live checkpoints hold
    // lengths of this vector, so entries must not be reordered or removed from its middle.
    std::vector<JsDiagnostic> errors_;
    // Filled only for Auto texts, and reported only if the text turns out to be a script.
    std::vector<JsDiagnostic> script_only_errors_;
    // A top-level statement to be parsed again with `await` as an operator if the text proves to
    // be a module.
    struct ReparsePoint {
        // Position in `statement_stack_` counted from the bottom, which equals the position in the
        // Program's body because the top-level list starts at 0.
        uint32_t index;
        // The state right before the statement, used up by the rewind that starts the second
        // reading.
        Checkpoint cp;
    };
    std::vector<ReparsePoint> reparse_points_;
    std::unordered_set<uint32_t> rejected_arrows_;
    // Object shorthands with an initializer, such as `{a = 1}`, that are valid only if the object
    // becomes a pattern. Whatever is left at the end is an error, and the ordered map yields those
    // by rising offset. The pointers refer into `nodes_`, so the map is emptied before that arena
    // is replaced.
    std::map<uint32_t, js_ast::AssignmentTargetWithDefault*> shorthand_initializers_;
    std::unordered_map<uint32_t, Span> trailing_commas_;
    bool await_as_identifier_ = false;
    // Not covered by checkpoints. Parsing a statement twice would enter its imports and exports
    // twice, so `run` sets a copy aside before its second readings.
    ModuleRecord module_record_;
    ParseOptions options_;
    SourceType source_type_;
    // The token being looked at, not yet consumed. The lexer has already moved past it.
    Token token_;
    // The full source text. For an overlong text the lexer works on a different one, and offsets
    // then do not refer to this view.
    std::string_view source_;
    Arena& arena_;
    // Holds a value once the parse has to stop. If it is still set at the end, the tree is thrown
    // away and the result is aborted.
    std::optional<JsDiagnostic> fatal_;
    // Meaningful only while `fatal_` is set: the number of errors recorded before it. With 2
    // before and 3 after, the value is 2, and the 3 later ones are dropped.
    uint32_t errors_at_fatal_ = 0;
    // End of the last consumed token. Spans end here and not at `token_.start`, so trailing blanks
    // and comments stay outside a node.
    uint32_t prev_end_ = 0;
    bool ts_ = false;
    // The `ctx` bits in force. Code that changes them keeps the old byte and writes it back when
    // done, since neither `rewind` nor a fatal error resets them.
    uint8_t ctx_ = 0;
    // Owns the nodes while parsing. Ownership goes to the Program at the end, so node pointers
    // stay valid in the result; after a fatal error an empty arena is put in its place first.
    std::unique_ptr<js_ast::NodeArena> nodes_;
    // Running totals from `make` and `count_items`. The Program, its scope and its hashbang are
    // added at the end, and an aborted parse does not hand the totals on.
    js_ast::TreeCounts counts_;
    // The items of the lists being built, innermost list on top (see
    // `take_list`): one stack each instead of a vector in every nesting frame.
    std::vector<Statement> statement_stack_;
    // Kept apart from the statements so that a body's directives and statements can be taken as
    // two lists, though they are parsed in one pass.
    std::vector<js_ast::Directive> directive_stack_;
    std::vector<js_ast::ClassElement> element_stack_;
    std::vector<js_ast::Argument> argument_stack_;
    // Frame address of `run`, set before the first token is read. `enter_nesting` measures from
    // it, so it gives no useful answer before that.
    uintptr_t stack_base_ = 0;
    // Set when the stack budget ran out: rewinds no longer undo the parse.
    bool nesting_exhausted_ = false;
    uint32_t decl_start_ = 0;  // keyword start of a declaration in a `for` head
};

}  // namespace korva::js_parser
