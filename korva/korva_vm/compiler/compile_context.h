#pragma once
// The state of one compilation: the emission context of its Executable, the
// finaliser stack that mirrors what the running code has set up (so that
// break, continue, return and exceptions can undo it), the bindings kept in
// value-stack slots, and the modes and naming state the emitters share.
//
// Statements compile through `compile_statement`, expressions through
// `compile_expression`; `CompileContext::finish` turns the context into an
// Executable, or into one that throws the first recorded error.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "korva/js_ast/ast.h"
#include "korva/js_semantic/semantic.h"
#include "korva/korva_vm/compiler/executable_context.h"
#include "korva/korva_vm/heap/agent.h"

namespace korva::bytecode {

// ---- completions and expression results ------------------------------------------

enum class AbruptKind : uint8_t { Throw = 0, Return = 1, Break = 2, Continue = 3 };

// A value known while compiling, a value known only at run time, or code
// that always completes abruptly.
struct ValueResult {
    enum class Kind : uint8_t { Computed, Known, Abrupt };
    Kind kind = Kind::Computed;
    Value known = Value::empty();

    static ValueResult computed() { return {}; }
    static ValueResult of(Value v) { return {Kind::Known, v}; }
    static ValueResult abrupt() { return {Kind::Abrupt, Value::empty()}; }
    bool is_abrupt() const { return kind == Kind::Abrupt; }
    bool is_known() const { return kind == Kind::Known; }
};

struct StatementCompletion {
    bool abrupt = false;
    AbruptKind abrupt_kind = AbruptKind::Throw;
    // Normal: whether a value summary exists, and which.
    bool has_value = false;
    ValueResult value;

    static StatementCompletion normal_empty() { return {}; }
    static StatementCompletion normal(ValueResult v) { return {false, AbruptKind::Throw, true, v}; }
    static StatementCompletion normal_computed() { return normal(ValueResult::computed()); }
    static StatementCompletion abrupt_with(AbruptKind kind) { return {true, kind, false, {}}; }
};

// Where an expression's value ended up.
enum class ResultForm : uint8_t {
    StackSlot = 0,
    ResolvedReference = 1,
    BindingSite = 2,
    GlobalSite = 3,
    RuntimeReference = 4,
    NamedReference = 5,
    KeyedReference = 6,
    UninitializedBinding = 7,
    Value = 8,
    Abrupt = 9,
};

struct ExpressionResult {
    ResultForm form = ResultForm::Value;
    bool flag = false;       // StackSlot: may be assigned; GlobalSite: direct put
    uint32_t slot = 0;       // StackSlot
    uint16_t site = 0;       // BindingSite, GlobalSite, RuntimeReference with a site
    bool has_site = false;   // RuntimeReference
    uint16_t kept_flag = 0;  // BindingSite
    uint16_t kept_key = 0;   // BindingSite
    Value name =
        Value::empty();     // identifier key or name, or the property key (empty = computed key)
    std::string_view text;  // UninitializedBinding: the name as written
    ValueResult value;      // Value

    static ExpressionResult of_value(ValueResult v) {
        ExpressionResult r;
        if (v.is_abrupt()) {
            r.form = ResultForm::Abrupt;
        } else {
            r.value = v;
        }
        return r;
    }
    static ExpressionResult abrupt() { return of_value(ValueResult::abrupt()); }
    bool is_abrupt() const { return form == ResultForm::Abrupt; }
    bool is_value() const { return form == ResultForm::Value; }
};

// What the result register holds of the statement completion value at a
// position of script code (completion values not ignored). Empty: the
// completion so far is empty; the register holds nothing that counts (a
// left-over operand at most). InResult: the register holds the completion
// value. Either: one of the two, which only the run knows.
enum class CompletionState : uint8_t { Empty = 0, InResult = 1, Either = 2 };

// The completion value kept aside while a statement whose own completion is
// empty (a declaration) runs code that writes the result register.
struct KeptCompletion {
    CompletionState state = CompletionState::Empty;
    bool on_stack = false;
};

// ---- the finaliser stack ----------------------------------------------------------------

enum class FinaliserKind : uint8_t {
    Label = 0,
    LexicalScope = 1,
    VariableScope = 2,
    PrivateScope = 3,
    StackValue = 4,
    CompletionValue = 5,
    ExceptionTarget = 6,
    IfBranch = 7,
    SavedCompletion = 8,
    Finally = 9,
    Loop = 10,
    Switch = 11,
    Iterator = 12,
    ClosingIterator = 13,
    ForOfLoop = 14,
    ForAwaitOfLoop = 15,
    None = 16,
};

using LabelSet = std::vector<std::string_view>;
using JumpList = std::vector<uint32_t>;

struct LabeledJump {
    uint32_t position = 0;
    std::optional<std::string_view> label;
};

struct FinaliserEntry {
    FinaliserKind kind = FinaliserKind::None;
    std::optional<std::string_view> label;  // Label
    LabelSet labels;                        // Loop, Switch, ForOfLoop, ForAwaitOfLoop
    uint32_t position = 0;                  // Finally: its PushExceptionJumpTarget operand
    JumpList breaks;                        // Label, Loop kinds, Switch
    // Label: the completion state at its break jumps, joined (none before
    // the first break).
    std::optional<CompletionState> break_state;
    JumpList continues;  // Loop kinds
    std::vector<LabeledJump> finally_breaks;
    std::vector<LabeledJump> finally_continues;
    JumpList returns;  // Finally
};

enum class StackBindingKind : uint8_t { Binding = 0, ArgumentsObject = 1, KeptCapture = 2 };

// The stack slot of the function's arguments object while it is reserved.
struct ArgumentsSlot {
    uint32_t slot = 0;
    uint32_t scope = 0;  // the function's scope
};

struct StackBinding {
    StackBindingKind kind = StackBindingKind::Binding;
    uint32_t symbol = 0;
    uint32_t slot = 0;
};

// A scope item of a block, loop head or iteration: an entered environment or
// a stack slot.
enum class ScopeItem : uint8_t { StackSlot = 0, Environment = 1 };

// Compiles a function, arrow or class body into an Executable of its own and
// answers its handle and description; installed by the function compiler.
struct FunctionCompiler {
    void* data = nullptr;
    std::optional<FunctionExpressionRecord> (*compile)(
        void* data, class CompileContext& parent, const js_ast::Expression& function) = nullptr;
};

// The engine strings of the texts one compile has made, by text, so that a
// name met again takes neither the heap's keyed hash nor its string table.
// Only a shortcut: a slot holds one text, and a text that falls on a taken
// slot (by chance or by design) evicts the other and is made again. Strings
// stay where they are until a collection, which no compile runs; should one
// run, the memo starts over.
class StringMemo {
  public:
    // `slot_count`: a power of two.
    explicit StringMemo(uint32_t slot_count);
    Value string(Agent& agent, std::string_view text);

  private:
    struct Slot {
        Value string = Value::empty();
        uint32_t hash = 0;
        uint32_t size = 0;
    };
    std::vector<Slot> slots_;
    uint64_t collections_ = 0;
};

struct CompileOptions {
    bool completion_value_ignored = false;  // function bodies
    bool strict = false;
    bool async_generator = false;
    bool global_sites_permitted = true;
    FunctionCompiler function_compiler;  // none: the standard function compiler
    StringMemo* strings = nullptr;       // none: the context makes its own when first needed
};

class CompileContext {
  public:
    CompileContext(Agent& agent, const CompileServices& services,
                   const js_semantic::SemanticResult& semantic, CompileOptions options);

    ExecutableContext ec;
    const js_semantic::SemanticResult& semantic;
    const js_semantic::Scoping& scoping() const { return semantic.scoping; }
    Agent& agent() { return ec.agent(); }

    bool completion_value_ignored;
    // The completion state at the current position (script code only).
    CompletionState completion_state = CompletionState::Empty;
    bool strict;
    bool async_generator;
    bool global_sites_permitted;
    NamedEvaluationName named_evaluation = NamedEvaluationName::None;
    uint8_t pattern_mode = 0;  // 1 initialise, 0 assign
    // The code is the body of a function (no arrow, no class constructor)
    // whose this binding is bound from its call on: `this` there can neither
    // throw nor change, so `this.p = v` may read it after `v`.
    bool this_bound_from_call = false;
    // The `with` bodies around the code being compiled, in this function.
    uint32_t with_depth = 0;
    FunctionCompiler function_compiler;
    std::optional<std::string_view> unsupported_error;

    std::vector<FinaliserEntry> finalisers;
    std::vector<StackBinding> stack_bindings;
    std::optional<ArgumentsSlot> arguments_slot;
    // A function whose every use of `arguments` is `E.apply(T, arguments)`
    // makes no arguments object: the slot holds the position of its
    // argument list among the scoped collections, and each such call reads
    // it through ArgumentsOfForwardingCall. `forwarding_argument` is the
    // `arguments` of the call being compiled.
    std::optional<ArgumentsSlot> forwarding_slot;
    const js_ast::IdentifierReference* forwarding_argument = nullptr;
    // Stack-slot bindings not initialised yet while code that can name them
    // runs (a parameter list with expressions, a lexical declaration's
    // initialiser, a for-in or for-of head): a use of one is a ReferenceError.
    std::vector<uint32_t> unbound_slots;
    void parameter_bound(uint32_t symbol) {
        if (!unbound_slots.empty()) std::erase(unbound_slots, symbol);
    }
    bool is_unbound_slot(uint32_t symbol) const {
        return !unbound_slots.empty() &&
               std::ranges::find(unbound_slots, symbol) != unbound_slots.end();
    }
    // The block function declarations whose evaluation also writes the
    // function to the var of its name in the variable environment (sloppy
    // code; set by the function, script or eval instantiation).
    std::unordered_set<const js_ast::Function*> var_bound_functions;
    bool is_var_bound_function(const js_ast::Function* f) const {
        return !var_bound_functions.empty() && var_bound_functions.contains(f);
    }
    // A sloppy block function whose name the semantic pass bound in the
    // enclosing var scope: inside its block the name is the block's binding.
    bool is_hoisted_block_function(uint32_t symbol) const;
    // The jumps that leave the optional chain being compiled (none outside
    // one); whether a call's callee is a chain whose reference must be kept;
    // the `+` node whose concatenation was already considered.
    std::optional<JumpList> optional_jumps;
    bool callee_is_chain = false;
    const void* concatenation_memo = nullptr;

    // Records an unsupported-syntax message unless one is recorded already.
    void record_unsupported(std::string_view message);

    // --- finishing -------------------------------------------------------------
    // Always an Executable handle: the compiled code, or code that throws
    // the first recorded error.
    uint32_t finish();
    uint32_t finish_with_error(std::string_view message, uint16_t kind);

    // --- finaliser stack ----------------------------------------------------------
    FinaliserEntry& push_finaliser(FinaliserKind kind);
    // Pops the top entry, which must be of `kind`; `take_finaliser` answers
    // it, for the kinds whose jumps the caller patches.
    void pop_finaliser(FinaliserKind kind);
    FinaliserEntry take_finaliser(FinaliserKind kind);
    void emit_finaliser_exit(FinaliserKind kind, bool settled);

    // --- completion values --------------------------------------------------------
    // Before and after the code of a statement whose completion is empty:
    // the completion value so far is pushed when the register holds it, and
    // is back in the register afterwards (an empty completion stays empty).
    KeptCompletion keep_completion_value();
    void restore_completion_value(const KeptCompletion& kept);
    // A region whose own completion starts empty (a loop or switch body, a
    // branch, a try or catch block, a finally block).
    void begin_completion_region() { completion_state = CompletionState::Empty; }

    // --- stack values -------------------------------------------------------------
    void push_stack_value();
    void push_stack_value_copy();
    void push_stack_value_or_undefined(uint32_t symbol, bool value_in_result);
    void pop_stack_value_into_result();
    void pop_stack_value();
    // The model only: one stack value less (an instruction consumed it).
    void forget_stack_value();
    void record_stack_value();
    uint32_t push_completion_value(std::optional<Value> constant);
    void release_stack_binding();
    void truncate_stack_to_depth();
    std::optional<uint32_t> stack_slot_of(uint32_t symbol,
                                          StackBindingKind kind = StackBindingKind::Binding) const;
    // The slot of the arguments object for a reference named `arguments`
    // resolved to `symbol` (or to none): none when the name is declared
    // inside the function or the object is not in a slot.
    std::optional<uint32_t> arguments_object_slot(uint32_t symbol) const;
    // The same for the argument-list slot of a forwarding function.
    std::optional<uint32_t> forwarding_list_slot(uint32_t symbol) const;

    // --- jumps ---------------------------------------------------------------------
    // An unconditional Jump with an unresolved target; answers the operand.
    uint32_t emit_jump();
    // A jump of any kind with an unresolved target (compare fusions apply).
    uint32_t emit_jump(Instruction op);
    // Writes `target` into the jump operand.
    void patch_jump(uint32_t operand, uint32_t target);
    // Resolves every jump of the list to the current position, removing a
    // final Jump to the next instruction; the position becomes a jump target.
    void patch_jumps_to_here(JumpList jumps);
    void patch_jump_to_here(uint32_t operand);

    // --- environments, loops, exception targets -------------------------------
    void enter_declarative_environment();
    void exit_declarative_environment();
    void exit_private_environment();
    void exit_variable_environment();
    uint32_t enter_loop(LabelSet labels);
    void exit_loop(uint32_t continue_target);
    void exit_if_branch(bool branch_abrupt);
    uint32_t enter_try_block();
    void exit_try_block();
    // A destructuring pattern's iterator is a ClosingIterator: a return
    // (a generator resumed by return inside the pattern) closes it.
    uint32_t begin_iterator(bool async, FinaliserKind kind = FinaliserKind::Iterator);
    // Closes and pops the top iterator once its handler is removed. An error
    // of return() pops the entry before it propagates, so no enclosing
    // handler closes this iterator again.
    void close_and_pop_iterator();
    void end_iterator();
    void enter_finally_code(bool settled);
    void exit_finally_code();
    void compile_return(bool has_value);

    // --- reads and writes of references ------------------------------------------
    // Reads a reference form into the result register; false when abrupt.
    bool compile_get_value(const ExpressionResult& r);
    bool compile_get_value_keep_reference(const ExpressionResult& r);
    void compile_put_value(const ExpressionResult& r, bool value_in_place);
    void compile_get_binding_site(Value key, uint16_t site, bool kept, uint16_t kept_key);
    ExpressionResult compile_property_key(std::string_view name);
    // Assigning write; answers true when the code always throws.
    bool store_to_binding(const ExpressionResult& r);

    // --- strings --------------------------------------------------------------------
    Value create_string_literal(std::string_view text, bool lone_surrogates);
    Value string_constant(std::string_view text);
    // The memo of this compile, for the contexts of the functions it holds.
    StringMemo* string_memo();
    PropertyKey key_of(Value string) const { return PropertyKey{string}; }
    // Emits StoreConstant of a message and ThrowError of `kind`.
    void emit_throw_error(std::string_view message, ExceptionType kind);

    // --- bindings ------------------------------------------------------------------------
    bool must_live_in_environment(uint32_t symbol) const;
    bool scope_reachable_statically(uint32_t from_scope, std::optional<uint32_t> target) const;
    // Whether a global binding named from `from_scope` can be reached through
    // a global site: no scope on the way to the top level holds a direct
    // eval (which could declare a var that shadows it) or is a `with` body
    // (whose object may hold the name). Function scopes may be crossed,
    // since all their bindings are known here.
    bool global_site_reachable(uint32_t from_scope) const;
    // Whether a binding of an enclosing function's scope `target` can be read
    // through a binding site from `from_scope`: no scope passed on the way
    // holds a direct eval or is a `with` body.
    bool binding_site_reachable(uint32_t from_scope, uint32_t target) const;
    // Whether a var name a pattern binds here may be found in an object
    // environment (a `with` body, or eval code, whose caller may be in one):
    // its reference must then be made before the value is read.
    bool var_names_may_resolve_dynamically() const {
        return pattern_mode == 0 && (with_depth != 0 || !global_sites_permitted);
    }

  private:
    StringMemo* strings_;
    std::unique_ptr<StringMemo> own_strings_;
};

// ---- entry points -----------------------------------------------------------------------

StatementCompletion compile_statement(CompileContext& ctx, const js_ast::Statement& statement);
ExpressionResult compile_expression(CompileContext& ctx, const js_ast::Expression& expression);
// Operators, members, calls, chains, assignments, array and object literals,
// tagged templates, unary and update expressions. Without `result_needed`
// an assignment or update may leave another value in the result register.
ExpressionResult compile_expression_form(CompileContext& ctx, const js_ast::Expression& expression,
                                         bool result_needed = true);
// The expression compiled and read into the result register.
ValueResult compile_expression_value(CompileContext& ctx, const js_ast::Expression& expression);
// Compiled without keeping its value; true when it always completes abruptly.
bool compile_expression_for_effect(CompileContext& ctx, const js_ast::Expression& expression);
// Conditional jumps taken when the test has the truth value `when_true`;
// none when the test always completes abruptly.
std::optional<JumpList> compile_condition_jumps(CompileContext& ctx, const js_ast::Expression& test,
                                                bool when_true);
// A boolean, null, numeric, BigInt, RegExp or string literal.
bool is_literal_expression(const js_ast::Expression& e);
// An arrow function, or a function or class expression without a name,
// looking through parentheses.
bool is_anonymous_function_definition(const js_ast::Expression& e);
// The forms whose reference waits in the reference register.
bool is_register_reference(ResultForm form);
ValueResult join_value_hints(const Agent& agent, ValueResult a, ValueResult b);
// Returns true when abrupt.
bool compile_variable_declaration(CompileContext& ctx,
                                  const js_ast::VariableDeclaration& declaration);
ExpressionResult resolve_declared_binding(CompileContext& ctx, const js_ast::BindingIdentifier& id);
// Stores the value in the result register to an assignment target of any
// kind (destructuring included); true when the code always throws.
bool assign_to_target(CompileContext& ctx, const js_ast::AssignmentTarget& target);
// The identifiers a pattern binds, in source order.
void collect_bound_names(const js_ast::BindingPattern& pattern,
                         std::vector<const js_ast::BindingIdentifier*>& out);
// Binds the value in the result register to a pattern; true when abrupt.
bool bind_pattern(CompileContext& ctx, const js_ast::BindingPattern& pattern);
// The same with a default for an undefined value; true when abrupt.
bool bind_pattern_with_initializer(CompileContext& ctx, const js_ast::BindingPattern& target,
                                   const js_ast::Expression& init);
// A computed key or a default value at any depth.
bool binding_pattern_has_expression(const js_ast::BindingPattern& pattern);
// Whether every key of the pattern can be a constant of the simple pattern instructions.
bool binding_pattern_has_simple_keys(CompileContext& ctx, const js_ast::BindingPattern& pattern);
// One element, and the rest (or the finish), of a simple array pattern begun
// with BeginSimpleArrayBindingPattern.
void bind_simple_element(CompileContext& ctx, const js_ast::BindingPattern& element);
void bind_simple_rest(CompileContext& ctx, const js_ast::BindingRestElement* rest);
// A private name's description, the text with its `#`: the one key by which
// a class declares the name and its members look it up.
Value private_description(CompileContext& ctx, const js_ast::PrivateIdentifier& name);
// The RegExp object a literal's evaluations copy.
Value create_regexp_literal_object(CompileContext& ctx, Value pattern, uint8_t flags);

// Compiles a script body into the context: its statements, then Return.
void compile_script_body(CompileContext& ctx, const js_ast::Program& program);
// The same in a context of its own, finished. Answers the Executable handle.
uint32_t compile_script(Agent& agent, const CompileServices& services,
                        const js_ast::Program& program, const js_semantic::SemanticResult& semantic,
                        CompileOptions options = {});

}  // namespace korva::bytecode
