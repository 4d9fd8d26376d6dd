// The statement emitters: dispatch, blocks and their declarations, labels,
// break and continue, loops, if, switch, try, return, throw, with and
// variable declarations.
#include <algorithm>

#include "korva/js_ast_visit/visit.h"
#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/compiler/classes.h"
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/functions.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"

namespace korva::bytecode {

using I = Instruction;
using FK = FinaliserKind;
using ST = js_ast::StatementTag;
using ET = js_ast::ExpressionTag;
namespace ast = js_ast;

namespace {

// Guards cases that a parsed and checked program does not bring here, such as a loop head with two
// declarators. As it never returns, a switch may end in a call to it without a return value after
// it.
[[noreturn]] void unreachable_code() {
    panic("internal error: entered unreachable code");
}

// The answer of a statement whose expression was found to always throw while compiling it. Callers
// take it as a sign to emit nothing more for that statement.
StatementCompletion abrupt_throw() {
    return StatementCompletion::abrupt_with(AbruptKind::Throw);
}

// Peels nested parentheses, so that `((true))` is judged as `true`. The TypeScript wrappers are
// named in the loop condition only so that meeting one panics: their `as<>` type differs from the
// parenthesised one, and reading it as such would be wrong.
ast::Expression skip_parentheses(ast::Expression e) {
    while (e.tag == ET::ParenthesizedExpression || e.tag == ET::TSAsExpression ||
           e.tag == ET::TSSatisfiesExpression || e.tag == ET::TSNonNullExpression ||
           e.tag == ET::TSTypeAssertion) {
        if (e.tag != ET::ParenthesizedExpression) unreachable_code();
        e = e.as<ast::ParenthesizedExpression>()->expression;
    }
    return e;
}

// A purely syntactic test: `(true)` matches, `!0` does not. An absent test matches neither value,
// and that check has to come first because there is no node to look into.
bool is_literal_bool(const ast::Expression& test, bool value) {
    if (test.tag == ET::Absent) return false;
    const ast::Expression e = skip_parentheses(test);
    return e.tag == ET::BooleanLiteral && e.as<ast::BooleanLiteral>()->value == value;
}

// Every bound identifier of a pattern, in source order.
template <class F>
void for_each_bound_name(const ast::BindingPattern& p, F&& f) {
    // Recurses through nested patterns and calls f on the leaves only. Property keys and default
    // values are not names: `{a, b: [c = 1], ...d}` gives a, c, d.
    switch (p.tag) {
        case ast::BindingTag::Identifier:
            f(*p.as<ast::BindingIdentifier>());
            return;
        case ast::BindingTag::Object: {
            const ast::ObjectPattern& o = *p.as<ast::ObjectPattern>();
            for (const ast::BindingProperty& prop : o.properties)
                for_each_bound_name(prop.value, f);
            if (o.rest) for_each_bound_name(o.rest->argument, f);
            return;
        }
        case ast::BindingTag::Array: {
            const ast::ArrayPattern& a = *p.as<ast::ArrayPattern>();
            // Holes are elements with the Absent tag: `[a, , b]` has three elements and two names.
            for (const ast::BindingPattern e : a.elements)
                if (e.tag != ast::BindingTag::Absent) for_each_bound_name(e, f);
            if (a.rest) for_each_bound_name(a.rest->argument, f);
            return;
        }
        case ast::BindingTag::Assignment:
            for_each_bound_name(p.as<ast::AssignmentPattern>()->left, f);
            return;
        case ast::BindingTag::Absent:
            return;
    }
}

// Every kind other than `var` counts, so `using` and `await using` are lexical here too;
// compile_variable_declaration turns those two away before it asks.
bool is_lexical(ast::VariableDeclarationKind k) {
    return k != ast::VariableDeclarationKind::Var;
}

// ---- function objects -------------------------------------------------------------

// ---- block declaration instantiation ------------------------------------------------------

struct BlockScope {
    // The order in which slots and the environment were made. leave_block_scope undoes it
    // backwards, so each push here must match exactly one slot pushed or environment entered.
    std::vector<ScopeItem> items;
    // Filled by the first pass of instantiate_block_declarations, to find the names that more than
    // one function declaration of the block carries.
    std::vector<std::string_view> seen_functions;
    // Names seen a second time. A third declaration adds the name again, which does no harm
    // because the list is only searched.
    std::vector<std::string_view> duplicated;
    // The duplicated names that already have their binding. The first declaration of such a name
    // creates it, later ones assign to it.
    std::vector<std::string_view> bound_duplicates;
    // A scope has at most one environment, shared by those of its bindings that cannot live in a
    // slot.
    bool in_environment() const {
        return std::find(items.begin(), items.end(), ScopeItem::Environment) != items.end();
    }
};

// Answers the function that a statement declares, looking through labels (`a: b: function f() {}`)
// and through both export forms, or null for any other statement. An exported default function may
// have no name, so callers test has_id before using the id.
const ast::Function* function_declaration_of(ast::Statement s) {
    while (s.tag == ST::LabeledStatement) s = s.as<ast::LabeledStatement>()->body;
    if (s.tag == ST::FunctionDeclaration) return s.as<ast::Function>();
    if (s.tag == ST::ExportNamedDeclaration) {
        const ast::Declaration d = s.as<ast::ExportNamedDeclaration>()->declaration;
        if (d.tag == ast::DeclarationTag::FunctionDeclaration) return d.as<ast::Function>();
    }
    if (s.tag == ST::ExportDefaultDeclaration) {
        const auto& d = s.as<ast::ExportDefaultDeclaration>()->declaration;
        if (d.tag == ast::ExportDefaultKindTag::FunctionDeclaration) return d.as<ast::Function>();
    }
    return nullptr;
}

// The environment is entered at the first binding that needs one, so a block with slot bindings
// alone emits none. Its place in items matters: with `a` in a slot and then `b` in the
// environment, the items are StackSlot, Environment, and leaving exits the environment before it
// releases the slot.
void enter_block_environment(CompileContext& ctx, BlockScope& scope) {
    if (scope.in_environment()) return;
    ctx.enter_declarative_environment();
    scope.items.push_back(ScopeItem::Environment);
}

// Declares one name; answers true when it lives in the environment.
bool declare_block_binding(CompileContext& ctx, BlockScope& scope, uint32_t symbol,
                           const ast::Function* function) {
    // A name without a symbol id can only be found by name, hence in an environment. This path
    // merely makes sure that the environment exists: the caller, told true, must still create the
    // binding in it.
    if (symbol == ast::kUnsetId || ctx.must_live_in_environment(symbol)) {
        enter_block_environment(ctx, scope);
        return true;
    }
    // With no completion value to protect, the function object can be made in the result register
    // and pushed from there as the slot's first value.
    if (function && ctx.completion_value_ignored) {
        instantiate_function_declaration(ctx, *function);
        ctx.push_stack_value_or_undefined(symbol, true);
    } else if (function) {
        // Script code: the slot is reserved first, so that the completion
        // value kept above it goes back to the result register.
        const uint32_t slot = ctx.ec.stack_depth_;
        // The depth read before the push is the index of the slot the push makes: at depth 3 the
        // function goes to slot 3. PutValueToIndex below relies on nothing being pushed between
        // the two.
        ctx.push_stack_value_or_undefined(symbol, false);
        const KeptCompletion kept = ctx.keep_completion_value();
        instantiate_function_declaration(ctx, *function);
        ctx.ec.add_instruction_with_immediate(I::PutValueToIndex, slot);
        ctx.restore_completion_value(kept);
    } else {
        ctx.push_stack_value_or_undefined(symbol, false);
    }
    // One item per slot, whichever way it was filled, since leave_block_scope releases one slot
    // per item.
    scope.items.push_back(ScopeItem::StackSlot);
    return false;
}

// Only creates the binding. It stays uninitialised until a ResolveBinding and
// InitializeReferencedBinding pair gives it a value, so a read before that throws a
// ReferenceError.
void create_binding(CompileContext& ctx, std::string_view name, bool immutable) {
    ctx.ec.add_instruction_with_identifier(
        immutable ? I::CreateImmutableBinding : I::CreateMutableBinding,
        ctx.key_of(ctx.string_constant(name)));
}

// Makes the function object and stores it by name. With `first` the binding is created and
// initialised; without it the binding exists, and PutValue overwrites it, so that of two functions
// `f` in one block the later one wins.
void initialize_function_binding(CompileContext& ctx, const ast::Function& f, bool first) {
    const Value name = ctx.string_constant(f.id.name.view());
    if (first) create_binding(ctx, f.id.name.view(), false);
    // Making the function writes the result register, while a declaration must leave the
    // completion value so far alone; hence the pair of keep and restore around it.
    const KeptCompletion kept = ctx.keep_completion_value();
    instantiate_function_declaration(ctx, f);
    ctx.ec.add_instruction_with_identifier(I::ResolveBinding, ctx.key_of(name));
    if (first)
        ctx.ec.push_opcode(I::InitializeReferencedBinding);
    else
        ctx.ec.add_instruction(I::PutValue);
    ctx.restore_completion_value(kept);
}

void declare_function_declaration(CompileContext& ctx, BlockScope& scope, const ast::Function& f) {
    // An `export default function () {}` has no name to bind in the block.
    if (!f.has_id) return;
    const std::string_view name = f.id.name.view();
    // A name declared twice goes to the environment whatever its symbol says, because the second
    // declaration has to reach the first one's binding, and the stores here do that by name.
    if (std::find(scope.duplicated.begin(), scope.duplicated.end(), name) !=
        scope.duplicated.end()) {
        enter_block_environment(ctx, scope);
        // For `function f` declared three times the answers are true, false, false: one creation
        // and initialisation, then two assignments.
        const bool first = std::find(scope.bound_duplicates.begin(), scope.bound_duplicates.end(),
                                     name) == scope.bound_duplicates.end();
        if (first) scope.bound_duplicates.push_back(name);
        initialize_function_binding(ctx, f, first);
        return;
    }
    // When the name lives in a slot, declare_block_binding has stored the function already and
    // answers false; only an environment binding still has to be created and filled.
    if (declare_block_binding(ctx, scope, f.id.symbol_id, &f))
        initialize_function_binding(ctx, f, true);
}

// The evaluation of a block function that also binds a var: the block's
// binding is read and written to the var of the variable environment.
void copy_block_function_to_var(CompileContext& ctx, const ast::Function& f) {
    // A function declaration completes empty, yet the copy goes through the result register, so
    // the completion value is set aside for its length.
    const KeptCompletion kept = ctx.keep_completion_value();
    const std::string_view name = f.id.name.view();
    const PropertyKey key = ctx.key_of(ctx.string_constant(name));
    // A slot binding has no name at run time and is read by index. A symbol without an id has no
    // slot to look up, and a function put in the environment has none either; both are resolved by
    // name.
    if (auto slot =
            f.id.symbol_id == ast::kUnsetId ? std::nullopt : ctx.stack_slot_of(f.id.symbol_id)) {
        ctx.ec.add_instruction_with_immediate(I::GetValueFromIndex, *slot);
    } else {
        ctx.ec.add_instruction_with_identifier(I::ResolveBinding, key);
        ctx.ec.add_instruction(I::GetValue);
    }
    ctx.ec.add_instruction_with_identifier(I::PutVariableEnvironmentBinding, key);
    ctx.restore_completion_value(kept);
}

// Makes all bindings of a block before its first statement runs, and the function objects with
// them, which is why `{ f(); function f() {} }` works. Two passes are needed: the first of two
// equally named functions must already go to the environment, so the duplicates have to be known
// before any binding is made.
void instantiate_block_declarations(CompileContext& ctx, BlockScope& scope,
                                    const ast::List<ast::Statement>& body) {
    for (const ast::Statement s : body) {
        if (const ast::Function* f = function_declaration_of(s); f && f->has_id) {
            const std::string_view name = f->id.name.view();
            if (std::find(scope.seen_functions.begin(), scope.seen_functions.end(), name) !=
                scope.seen_functions.end())
                scope.duplicated.push_back(name);
            else
                scope.seen_functions.push_back(name);
        }
    }
    for (const ast::Statement s : body) {
        if (s.tag == ST::VariableDeclaration) {
            const ast::VariableDeclaration& d = *s.as<ast::VariableDeclaration>();
            // A `var` does not belong to the block that holds it, so it gets no binding here.
            if (!is_lexical(d.kind)) continue;
            const bool immutable = d.kind == ast::VariableDeclarationKind::Const;
            for (const ast::VariableDeclarator& decl : d.declarations) {
                // A slot binding is complete after the call; one in the environment is created
                // here by name, immutable for `const`. Either stays without its proper value until
                // the declaration itself is compiled.
                for_each_bound_name(decl.id, [&](const ast::BindingIdentifier& id) {
                    if (declare_block_binding(ctx, scope, id.symbol_id, nullptr))
                        create_binding(ctx, id.name.view(), immutable);
                });
            }
        } else if (s.tag == ST::ClassDeclaration) {
            // The class gets its binding now and its value when compile_statement_of_kind reaches
            // the declaration.
            const ast::Class& c = *s.as<ast::Class>();
            if (c.has_id && declare_block_binding(ctx, scope, c.id.symbol_id, nullptr))
                create_binding(ctx, c.id.name.view(), false);
        } else if (const ast::Function* f = function_declaration_of(s)) {
            declare_function_declaration(ctx, scope, *f);
        } else if (uint8_t(s.tag) >= 35 && uint8_t(s.tag) <= 40) {
            unreachable_code();
        }
    }
}

// Undoes the bindings newest first, because an environment and the slots around it are nested. The
// code emitted serves the path that runs off the end; a break or continue out of the scope gets
// its own exit code from jump_out.
void leave_block_scope(CompileContext& ctx, const std::vector<ScopeItem>& items) {
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (*it == ScopeItem::StackSlot)
            ctx.release_stack_binding();
        else
            ctx.exit_declarative_environment();
    }
}

// Stops at the first abrupt statement, since what follows it cannot run. Functions declared
// further down are not lost: the enclosing block made them beforehand. The answer is that of the
// last statement compiled, so `1; ;` answers empty, and the value of the 1 is remembered by
// ctx.completion_state.
StatementCompletion compile_statement_list(CompileContext& ctx,
                                           const ast::List<ast::Statement>& body) {
    StatementCompletion completion = StatementCompletion::normal_empty();
    for (const ast::Statement s : body) {
        completion = compile_statement(ctx, s);
        if (completion.abrupt) break;
    }
    return completion;
}

StatementCompletion compile_block(CompileContext& ctx, const ast::BlockStatement& block) {
    // An empty block needs no scope and leaves the completion value so far as it was.
    if (block.body.empty()) return StatementCompletion::normal_empty();
    BlockScope scope;
    instantiate_block_declarations(ctx, scope, block.body);
    StatementCompletion completion = compile_statement_list(ctx, block.body);
    // Reached after an abrupt body as well, so that each binding pushed on the way in is matched
    // on the way out.
    leave_block_scope(ctx, scope.items);
    return completion;
}

// ---- break, continue, labels
// ---------------------------------------------------------------------

bool labels_contain(const LabelSet& set, std::string_view label) {
    return std::find(set.begin(), set.end(), label) != set.end();
}

bool is_loop_kind(FK k) {
    return k == FK::Loop || k == FK::ForOfLoop || k == FK::ForAwaitOfLoop;
}

// Whether the exit code of an entry leaves a completion value in the result
// register: the undefined of a branch, the pushed value of a loop or switch,
// the saved value of a finally block.
bool exit_settles_completion(FK k) {
    return k == FK::IfBranch || is_loop_kind(k) || k == FK::Switch || k == FK::SavedCompletion;
}

// Two paths that meet with different states leave a state that only the running program knows,
// which is Either.
CompletionState join_completion_states(CompletionState a, CompletionState b) {
    return a == b ? a : CompletionState::Either;
}

// Once true it stays true for the rest of the walk. It counts fewer kinds than
// exit_settles_completion: crossing a Switch or a SavedCompletion changes the state but not this
// flag.
void update_settled(bool& settled, FK kind) {
    if (kind == FK::IfBranch || is_loop_kind(kind)) settled = true;
}

// Walks the finaliser stack from the top to the first entry `is_target`
// accepts, emitting the exit code of every entry crossed, and records an
// unresolved Jump in the target: the break or continue list of a loop, label
// or switch, or the labelled list of a finally block, which always
// intercepts. A walk that finds no target emits no jump.
template <class IsTarget>
void jump_out(CompileContext& ctx, std::optional<std::string_view> label, bool is_continue,
              IsTarget is_target) {
    // With completion values ignored there is nothing to settle, so the walk starts as if it were
    // done.
    bool settled = ctx.completion_value_ignored;
    CompletionState state = ctx.completion_state;
    // The entries are crossed but not removed: code after the break, such as the rest of `if (x)
    // break; y();`, is still inside them.
    for (size_t i = ctx.finalisers.size(); i-- > 0;) {
        const FK kind = ctx.finalisers[i].kind;
        // In `a: for (;;) { try { break a; } finally { g(); } }` the walk from the break meets the
        // Finally entry before the loop. The jump is stored there with its label, and
        // compile_finally_paths issues the break anew after its copy of the block.
        if (kind == FK::Finally || is_target(ctx.finalisers[i])) {
            const uint32_t operand = ctx.emit_jump();
            FinaliserEntry& e = ctx.finalisers[i];
            if (kind == FK::Finally)
                (is_continue ? e.finally_continues : e.finally_breaks).push_back({operand, label});
            else
                (is_continue ? e.continues : e.breaks).push_back(operand);
            // Each break to a label may bring another state. The first one is taken as it is,
            // later ones are joined with it, and compile_labelled reads the outcome.
            if (kind == FK::Label && !ctx.completion_value_ignored)
                e.break_state =
                    e.break_state ? join_completion_states(*e.break_state, state) : state;
            return;
        }
        // Exit code comes out innermost first, the order in which the scopes have to be left. The
        // flag is updated only afterwards, so that an entry's own exit code sees what the entries
        // inside it have done.
        ctx.emit_finaliser_exit(kind, settled);
        update_settled(settled, kind);
        if (exit_settles_completion(kind)) state = CompletionState::InResult;
    }
}

// Without a label the nearest loop or switch is the target, never a Label entry. With one, `a: for
// (;;) break a;` finds the loop first, as the loop carries the label in its own set; `a: { break
// a; }` has no such loop and ends at the Label entry.
void compile_break(CompileContext& ctx, std::optional<std::string_view> label) {
    jump_out(ctx, label, false, [&](const FinaliserEntry& e) {
        if (!label) return is_loop_kind(e.kind) || e.kind == FK::Switch;
        if (e.kind == FK::Label) return e.label && *e.label == *label;
        return (is_loop_kind(e.kind) || e.kind == FK::Switch) && labels_contain(e.labels, *label);
    });
}

// Only loops are targets, so a switch in between is crossed like a block. For `a: b: while (x)
// continue a;` the loop holds both labels and matches.
void compile_continue(CompileContext& ctx, std::optional<std::string_view> label) {
    jump_out(ctx, label, true, [&](const FinaliserEntry& e) {
        // The Label entry lies outside the loop that carries the label, so reaching it means that
        // no loop had it, as in `a: { continue a; }`, which JavaScript rejects as a syntax error.
        if (label && e.kind == FK::Label && e.label && *e.label == *label) unreachable_code();
        return is_loop_kind(e.kind) && (!label || labels_contain(e.labels, *label));
    });
}

StatementCompletion compile_labelled_body(CompileContext& ctx, const ast::Statement& body,
                                          LabelSet labels);

StatementCompletion compile_labelled(CompileContext& ctx, const ast::LabeledStatement& statement,
                                     LabelSet labels) {
    // The entry is filled in before the body is compiled, because the body pushes entries of its
    // own onto the same stack; later it is read from the entry taken off.
    FinaliserEntry& entry = ctx.push_finaliser(FK::Label);
    entry.label = statement.label.name.view();
    // The label is recorded twice: in the Label entry for plain statements and in the set handed
    // down to a loop or switch. In `a: b: while (x) ...` the loop ends up with a and b.
    labels.push_back(statement.label.name.view());
    StatementCompletion completion = compile_labelled_body(ctx, statement.body, std::move(labels));
    FinaliserEntry popped = ctx.take_finaliser(FK::Label);
    if (!popped.breaks.empty()) {
        // Read before the breaks land here: afterwards the place can be reached through them,
        // whether or not the body runs off its end.
        const bool falls_through = !completion.abrupt && !ctx.ec.unreachable_;
        ctx.patch_jumps_to_here(std::move(popped.breaks));
        // The completion after the statement is the one its breaks and its
        // end bring along (a break of an empty completion keeps it empty).
        if (!ctx.completion_value_ignored && popped.break_state) {
            CompletionState state = *popped.break_state;
            if (falls_through) state = join_completion_states(state, ctx.completion_state);
            ctx.completion_state = state;
        }
        // A break of this label ends the statement normally. An abrupt answer would make
        // compile_statement_list drop the statements after it, although the breaks lead there.
        completion = StatementCompletion::normal_empty();
    }
    return completion;
}

// ---- loops
// --------------------------------------------------------------------------------------------

struct LoopFrame {
    uint32_t handler = 0;  // operand of the loop's PushExceptionJumpTarget
};

// Opens what loop_epilogue closes; the two must be paired. The pushed undefined is what the loop
// completes with when no pass gives a value: `1; while (false) 2;` gives undefined, not 1.
LoopFrame loop_prologue(CompileContext& ctx, LabelSet labels) {
    if (!ctx.completion_value_ignored) ctx.ec.add_instruction(I::Empty);
    ctx.push_completion_value(Value::undefined());
    ctx.begin_completion_region();
    return LoopFrame{ctx.enter_loop(std::move(labels))};
}

// Closes a loop in a fixed order: the exception path, then the places where the test's exits and
// the jump over that path land, then the loop's own exit. The exits are patched after the Throw,
// so a normal end does not run into the exception code.
void loop_epilogue(CompileContext& ctx, const LoopFrame& frame, JumpList exits,
                   uint32_t continue_target, std::optional<uint32_t> after_exits = std::nullopt) {
    // The handler is the offset of a four-byte operand. With handler 21 the instruction starts at
    // 20 and ends before 25, so a length of 25 means that nothing was emitted since. A handler
    // that guards no code is removed from offset 20, and no exception path is needed.
    if (ctx.ec.unreachable_ && frame.handler + 4 == ctx.ec.length() &&
        ctx.ec.instruction_back_is(0, I::PushExceptionJumpTarget)) {
        ctx.ec.remove_instructions_from(frame.handler - 1, 1);
    } else {
        // An exception thrown in the loop arrives here, gives up the loop's completion value and
        // is thrown on to the next handler outside.
        ctx.patch_jump_to_here(frame.handler);
        ctx.ec.add_instruction(I::UpdateEmpty);
        ctx.ec.add_instruction(I::Throw);
    }
    if (!exits.empty()) ctx.patch_jumps_to_here(std::move(exits));
    if (after_exits) ctx.patch_jump_to_here(*after_exits);
    ctx.exit_loop(continue_target);
    ctx.pop_finaliser(FK::CompletionValue);
    // Lowers only the compile-time count by the slot that loop_prologue pushed; this line emits
    // nothing.
    --ctx.ec.stack_depth_;
}

// Script mode: a Jump over LoadReplace; the continue target is the LoadReplace.
uint32_t continue_point_with_replace(CompileContext& ctx, std::optional<uint32_t>& skip) {
    // The resulting layout is: jump to L; c: LoadReplace; L: test. A finished pass and a
    // `continue` enter at c to keep the value of the pass before the test overwrites the register.
    // The first entry has no pass behind it and jumps over.
    skip = ctx.emit_jump();
    const uint32_t c = ctx.ec.mark_jump_target();
    ctx.ec.add_instruction(I::LoadReplace);
    return c;
}

bool is_rotated_while_test(const ast::Expression& test);

StatementCompletion compile_while(CompileContext& ctx, const ast::WhileStatement& s,
                                  LabelSet labels) {
    const LoopFrame frame = loop_prologue(ctx, std::move(labels));
    // Allowed only when completion values are ignored, because this layout has no place for the
    // LoadReplace between two passes.
    if (ctx.completion_value_ignored && is_rotated_while_test(s.test)) {
        // The test runs before the first pass and again at the end of each
        // pass, jumping back into the body: one jump per pass fewer, and
        // the counter step and the compare at the end fuse.
        std::optional<JumpList> first = compile_condition_jumps(ctx, s.test, false);
        if (!first) {
            // The test always throws, so there is no body, and no `continue` can refer to the
            // target; the present end of the code serves as one.
            loop_epilogue(ctx, frame, {}, ctx.ec.length());
            return abrupt_throw();
        }
        const uint32_t body_start = ctx.ec.mark_jump_target();
        // The body's answer is not needed: the second test is emitted in either case, since a
        // `continue` may lead to it even when the body's end is not reached.
        compile_statement(ctx, s.body);
        const uint32_t c = ctx.ec.mark_jump_target();
        std::optional<uint32_t> over;
        // Compiled with true, the jumps are taken when the test holds and lead back to the body.
        // Falling through means that the test failed, and from there a jump has to lead over the
        // exception path that loop_epilogue puts next.
        if (std::optional<JumpList> again = compile_condition_jumps(ctx, s.test, true)) {
            for (uint32_t operand : *again) ctx.patch_jump(operand, body_start);
            if (!ctx.ec.unreachable_) over = ctx.emit_jump();
        }
        // The first test's exits and the jump over the exception path meet behind that path.
        loop_epilogue(ctx, frame, std::move(*first), c, over);
        return StatementCompletion::normal_computed();
    }
    uint32_t c;
    if (ctx.completion_value_ignored) {
        // Without a value to keep, the test itself is the continue target and no jump around
        // anything is needed.
        c = ctx.ec.mark_jump_target();
    } else {
        std::optional<uint32_t> skip;
        c = continue_point_with_replace(ctx, skip);
        ctx.patch_jump_to_here(*skip);
    }
    JumpList exits;
    StatementCompletion completion = StatementCompletion::normal_computed();
    bool test_abrupt = false;
    // `while (true)` gets no test and thus no exit; only a break, a return or an exception leaves
    // it.
    if (!is_literal_bool(s.test, true)) {
        std::optional<JumpList> jumps = compile_condition_jumps(ctx, s.test, false);
        if (!jumps) {
            // The body of a loop whose test always throws cannot run and is not compiled.
            test_abrupt = true;
            completion = abrupt_throw();
        } else {
            exits = std::move(*jumps);
        }
    }
    if (!test_abrupt) {
        const StatementCompletion body = compile_statement(ctx, s.body);
        // When the end of the body is not reached, the jump back is left out. A `continue` inside
        // does not need it: loop_epilogue hands c to exit_loop for those.
        if (!body.abrupt) ctx.patch_jump(ctx.emit_jump(), c);
    }
    loop_epilogue(ctx, frame, std::move(exits), c);
    return completion;
}

StatementCompletion compile_do_while(CompileContext& ctx, const ast::DoWhileStatement& s,
                                     LabelSet labels) {
    // The test is placed before the body and jumped over on entry: jump to B; c: test with its
    // exits; B: body; jump to c. A `continue` goes to c and so runs the test, as do-while demands.
    const LoopFrame frame = loop_prologue(ctx, std::move(labels));
    std::optional<uint32_t> to_body;
    uint32_t c;
    // For `do ... while (true)` without completion values nothing stands between c and the body,
    // so the entry jump would lead to the next instruction and is left out.
    if (ctx.completion_value_ignored && is_literal_bool(s.test, true)) {
        c = ctx.ec.mark_jump_target();
    } else {
        to_body = ctx.emit_jump();
        c = ctx.ec.mark_jump_target();
        if (!ctx.completion_value_ignored) ctx.ec.add_instruction(I::LoadReplace);
    }
    JumpList exits;
    // Three cases: true needs no exit, false is one unconditional exit without a test, and
    // anything else gets condition jumps. A test that always throws yields no list, and the exits
    // stay empty.
    if (is_literal_bool(s.test, true)) {
    } else if (is_literal_bool(s.test, false)) {
        exits.push_back(ctx.emit_jump());
    } else if (std::optional<JumpList> jumps = compile_condition_jumps(ctx, s.test, false)) {
        exits = std::move(*jumps);
    }
    if (to_body) ctx.patch_jump_to_here(*to_body);
    const StatementCompletion body = compile_statement(ctx, s.body);
    // A body that does not reach its end, such as `do { return; } while (x)`, gets no jump back.
    if (!body.abrupt) ctx.patch_jump(ctx.emit_jump(), c);
    loop_epilogue(ctx, frame, std::move(exits), c);
    return StatementCompletion::normal_computed();
}

// Picks operands small enough to be compiled twice. A minus sign is accepted before a number only,
// so `-x` fails.
bool is_simple_operand(const ast::Expression& expression, int depth = 0) {
    const ast::Expression e = skip_parentheses(expression);
    switch (e.tag) {
        case ET::BooleanLiteral:
        case ET::NullLiteral:
        case ET::NumericLiteral:
        case ET::StringLiteral:
        case ET::IdentifierReference:
        case ET::ThisExpression:
            return true;
        case ET::UnaryExpression: {
            const ast::UnaryExpression& u = *e.as<ast::UnaryExpression>();
            return u.op == ast::UnaryOperator::UnaryNegation &&
                   skip_parentheses(u.argument).tag == ET::NumericLiteral;
        }
        case ET::StaticMemberExpression: {
            const ast::StaticMemberExpression& m = *e.as<ast::StaticMemberExpression>();
            // Counts the member accesses: `a.b.c.d` asks at depths 0, 1 and 2 and reaches the name
            // at depth 3, which is accepted; `a.b.c.d.e` still has a member access at depth 3 and
            // is refused. Optional access is refused at each depth.
            return !m.optional && depth < 3 && is_simple_operand(m.object, depth + 1);
        }
        default:
            return false;
    }
}

// Accepts a name on the left compared with a simple operand: `i < a.length` passes, `a.length > i`
// does not.
bool is_fast_path_test(const ast::Expression& test) {
    if (test.tag == ET::Absent) return false;
    const ast::Expression e = skip_parentheses(test);
    if (e.tag != ET::BinaryExpression) return false;
    const ast::BinaryExpression& b = *e.as<ast::BinaryExpression>();
    // Leans on the numbering of BinaryOperator: whatever is numbered above GreaterEqualThan is no
    // comparison that this path takes. Moving operators in that enum changes which tests are
    // rotated.
    if (uint8_t(b.op) > uint8_t(ast::BinaryOperator::GreaterEqualThan)) return false;
    return skip_parentheses(b.left).tag == ET::IdentifierReference && is_simple_operand(b.left) &&
           is_simple_operand(b.right);
}

// A while test compiled twice without harm: a fast-path test, or a prefix
// step of a local compared with a simple operand (`--n >= 0`).
bool is_rotated_while_test(const ast::Expression& test) {
    if (is_fast_path_test(test)) return true;
    if (test.tag == ET::Absent) return false;
    const ast::Expression e = skip_parentheses(test);
    if (e.tag != ET::BinaryExpression) return false;
    const ast::BinaryExpression& b = *e.as<ast::BinaryExpression>();
    if (uint8_t(b.op) > uint8_t(ast::BinaryOperator::GreaterEqualThan)) return false;
    const ast::Expression left = skip_parentheses(b.left);
    if (left.tag != ET::UpdateExpression) return false;
    const ast::UpdateExpression& u = *left.as<ast::UpdateExpression>();
    // `--n >= 0` is accepted, `n-- > 0` and `--o.n > 0` are not. Although the step then stands in
    // the code twice, each evaluation of the test runs one of the two copies, so n changes once
    // per pass.
    return u.prefix && u.argument.tag == ast::TargetTag::Identifier && is_simple_operand(b.right);
}

// Replaces the loop's environment by a new one with the same values, so that closures made in the
// last pass keep the old one. The bare enter and exit instructions are used instead of the ctx
// methods because the scope's finaliser entry stays valid: it now stands for the new environment.
void copy_per_iteration_bindings(CompileContext& ctx, const std::vector<std::string_view>& names) {
    auto key = [&](std::string_view n) { return ctx.key_of(ctx.string_constant(n)); };
    // A single value can wait in the result register while the environments are exchanged, which
    // saves the trip over the stack.
    if (names.size() == 1) {
        ctx.ec.add_instruction_with_identifier(I::ResolveBinding, key(names[0]));
        ctx.ec.add_instruction(I::GetValue);
        ctx.ec.add_instruction(I::ExitDeclarativeEnvironment);
        ctx.ec.add_instruction(I::EnterDeclarativeEnvironment);
        ctx.ec.add_instruction_with_identifier(I::CreateMutableBinding, key(names[0]));
        ctx.ec.add_instruction_with_identifier(I::ResolveBinding, key(names[0]));
        ctx.ec.push_opcode(I::InitializeReferencedBinding);
        return;
    }
    // Several values wait on the stack. With a and b pushed in that order, b lies on top, hence
    // the reverse walk below: it takes b first, then a.
    for (std::string_view n : names) {
        ctx.ec.add_instruction_with_identifier(I::ResolveBinding, key(n));
        ctx.ec.add_instruction(I::GetValue);
        ctx.ec.add_instruction(I::Load);
    }
    ctx.ec.add_instruction(I::ExitDeclarativeEnvironment);
    ctx.ec.add_instruction(I::EnterDeclarativeEnvironment);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        ctx.ec.add_instruction_with_identifier(I::CreateMutableBinding, key(*it));
        // The reference is resolved before the value is taken off the stack, and the store needs
        // both: the reference resolved here and the value in the result register.
        ctx.ec.add_instruction_with_identifier(I::ResolveBinding, key(*it));
        ctx.ec.push_opcode(I::Store);
        ctx.ec.push_opcode(I::InitializeReferencedBinding);
    }
}

StatementCompletion compile_for(CompileContext& ctx, const ast::ForStatement& s, LabelSet labels) {
    std::vector<ScopeItem> head_items;
    std::vector<std::string_view> per_iteration;
    StatementCompletion completion = StatementCompletion::normal_computed();
    // The init is either a declaration or an expression. Both share one raw tag, which is why it
    // can be turned into an ExpressionTag below once the declaration and absent cases are
    // excluded.
    const uint8_t init_tag = s.init.raw();
    bool head_abrupt = false;
    if (init_tag == uint8_t(ast::ForInitTag::VariableDeclaration)) {
        const ast::VariableDeclaration& d = *s.init.as<ast::VariableDeclaration>();
        if (is_lexical(d.kind)) {
            const bool immutable = d.kind == ast::VariableDeclarationKind::Const;
            for (const ast::VariableDeclarator& decl : d.declarations) {
                for_each_bound_name(decl.id, [&](const ast::BindingIdentifier& id) {
                    if (id.symbol_id == ast::kUnsetId ||
                        ctx.must_live_in_environment(id.symbol_id)) {
                        // All environment bindings of the head share one environment, entered at
                        // the first that needs it; a mix like slot, environment, slot is recorded
                        // in that order.
                        if (std::find(head_items.begin(), head_items.end(),
                                      ScopeItem::Environment) == head_items.end()) {
                            ctx.enter_declarative_environment();
                            head_items.push_back(ScopeItem::Environment);
                        }
                        create_binding(ctx, id.name.view(), immutable);
                        // A `const` cannot change between passes, so closures of different passes
                        // may share it, and only `let` bindings are copied. Slot bindings are not
                        // copied either; the same slot serves each pass.
                        if (!immutable) per_iteration.push_back(id.name.view());
                    } else {
                        ctx.push_stack_value_or_undefined(id.symbol_id, false);
                        head_items.push_back(ScopeItem::StackSlot);
                    }
                });
            }
        }
        // Runs after all names of the head are bound, so an initialiser that refers to a later
        // name finds that binding, not one outside the loop.
        head_abrupt = compile_variable_declaration(ctx, d);
    } else if (init_tag != uint8_t(ast::ForInitTag::Absent)) {
        const ast::Expression init{ET(init_tag), s.init.node};
        head_abrupt = compile_expression_value(ctx, init).is_abrupt();
    }
    // The loop does not exist yet, so only the head's bindings have to be undone.
    if (head_abrupt) {
        leave_block_scope(ctx, head_items);
        return abrupt_throw();
    }
    // The first copy is made before the first test. A closure made in the head, as in `for (let i
    // = 0, f = () => i; ...; i++)`, thus keeps the initial environment, where i stays 0.
    if (!per_iteration.empty()) copy_per_iteration_bindings(ctx, per_iteration);
    const LoopFrame frame = loop_prologue(ctx, std::move(labels));
    JumpList exits;
    uint32_t c;
    const bool has_update = s.update.tag != ET::Absent;
    // Rotation as in compile_while, with the update at the end of the body. Per-iteration copies
    // rule it out because they would have to run between the passes as well.
    if (ctx.completion_value_ignored && per_iteration.empty() && is_fast_path_test(s.test)) {
        std::optional<JumpList> first = compile_condition_jumps(ctx, s.test, false);
        if (!first) {
            loop_epilogue(ctx, frame, {}, ctx.ec.length());
            leave_block_scope(ctx, head_items);
            return abrupt_throw();
        }
        exits = std::move(*first);
        const uint32_t body_start = ctx.ec.mark_jump_target();
        compile_statement(ctx, s.body);
        // A `continue` has to run the update, so its target lies before the update and not at the
        // second test.
        c = ctx.ec.mark_jump_target();
        if (has_update) compile_expression_for_effect(ctx, s.update);
        std::optional<uint32_t> over;
        if (std::optional<JumpList> again = compile_condition_jumps(ctx, s.test, true)) {
            for (uint32_t operand : *again) ctx.patch_jump(operand, body_start);
            if (!ctx.ec.unreachable_) over = ctx.emit_jump();
        }
        loop_epilogue(ctx, frame, std::move(exits), c, over);
        leave_block_scope(ctx, head_items);
        return completion;
    }
    // With no value to keep, no bindings to copy and no update, `continue` can go straight to the
    // test, and the jump around the step is saved.
    if (ctx.completion_value_ignored && per_iteration.empty() && !has_update) {
        c = ctx.ec.mark_jump_target();
    } else {
        // The layout is: jump to T; c: keep the value, copy the bindings, update; T: test; body;
        // jump to c. The first pass must skip the step, or `for (i = 0; ...; i++)` would begin
        // with 1.
        const uint32_t skip = ctx.emit_jump();
        c = ctx.ec.mark_jump_target();
        if (!ctx.completion_value_ignored) ctx.ec.add_instruction(I::LoadReplace);
        // The copy has to precede the update. With i at 0 the new environment starts at 0 and the
        // update makes it 1 there, while a closure of the finished pass still sees 0. In the other
        // order the closures of three passes would give 1, 2, 3 instead of 0, 1, 2.
        if (!per_iteration.empty()) copy_per_iteration_bindings(ctx, per_iteration);
        if (has_update) {
            if (ctx.completion_value_ignored)
                compile_expression_for_effect(ctx, s.update);
            else
                compile_expression_value(ctx, s.update);
        }
        ctx.patch_jump_to_here(skip);
    }
    bool test_abrupt = false;
    // A missing test counts as true: there are no exits, and the loop ends by a break, a return or
    // an exception.
    if (s.test.tag != ET::Absent) {
        if (std::optional<JumpList> jumps = compile_condition_jumps(ctx, s.test, false)) {
            exits = std::move(*jumps);
        } else {
            test_abrupt = true;
            completion = abrupt_throw();
        }
    }
    if (!test_abrupt) {
        const StatementCompletion body = compile_statement(ctx, s.body);
        if (!body.abrupt) ctx.patch_jump(ctx.emit_jump(), c);
    }
    loop_epilogue(ctx, frame, std::move(exits), c);
    // The test's exits and the breaks have met by now, so one piece of code leaves the head's
    // scope for all of them.
    leave_block_scope(ctx, head_items);
    return completion;
}

// ---- for-in and for-of
// ------------------------------------------------------------------------------------

enum class IterationKind : uint8_t { Enumerate = 0, Iterate = 1, AsyncIterate = 2 };
// Assignment writes to an existing target (`for (a.b of x)`), Var to a binding of the function or
// script, Lexical to a binding made anew for each pass.
enum class LeftKind : uint8_t { Assignment = 0, Var = 1, Lexical = 2 };

// The outcome of evaluating the head. handler is patched by the body's exception path. exit_jump
// has a meaning only with status 1, and with status 2 neither is read, as compile_for_in_of
// returns first.
struct ForInOfHead {
    uint32_t handler = 0;
    uint8_t status = 0;  // 0 iterator, 1 enumeration with an exit jump, 2 abrupt
    uint32_t exit_jump = 0;
};

LeftKind for_in_of_lhs_kind(CompileContext& ctx, const ast::ForStatementLeft& left,
                            std::vector<std::string_view>& names,
                            std::vector<uint32_t>& slot_symbols) {
    // Without a declaration the raw tag is that of an assignment target. Member accesses and
    // patterns are valid targets; anything else panics.
    if (left.raw() != uint8_t(ast::ForLeftTag::VariableDeclaration)) {
        switch (ast::TargetTag(left.raw())) {
            case ast::TargetTag::Identifier:
            case ast::TargetTag::ComputedMemberExpression:
            case ast::TargetTag::StaticMemberExpression:
            case ast::TargetTag::PrivateFieldExpression:
            case ast::TargetTag::ArrayAssignmentTarget:
            case ast::TargetTag::ObjectAssignmentTarget:
                return LeftKind::Assignment;
            default:
                unreachable_code();
        }
    }
    const ast::VariableDeclaration& d = *left.as<ast::VariableDeclaration>();
    if (!is_lexical(d.kind)) return LeftKind::Var;
    for (const ast::VariableDeclarator& decl : d.declarations)
        for_each_bound_name(decl.id, [&](const ast::BindingIdentifier& id) {
            // Sorts the names by where they live, because the two groups are kept from early use
            // in different ways: names go into a temporary environment, symbols into
            // ctx.unbound_slots, both for the head's expression only.
            if (id.symbol_id == ast::kUnsetId || ctx.must_live_in_environment(id.symbol_id))
                names.push_back(id.name.view());
            else
                slot_symbols.push_back(id.symbol_id);
        });
    return LeftKind::Lexical;
}

ForInOfHead for_in_of_head_evaluation(CompileContext& ctx,
                                      const std::vector<std::string_view>& names,
                                      const ast::Expression& expression, IterationKind kind) {
    ForInOfHead head;
    ValueResult v;
    // For environment names the expression runs inside an environment where they exist without a
    // value, so `for (let x of x)` throws a ReferenceError and does not read an outer x.
    if (!names.empty()) {
        ctx.enter_declarative_environment();
        for (std::string_view n : names) create_binding(ctx, n, false);
        v = compile_expression_value(ctx, expression);
        if (v.is_abrupt()) {
            // Behind code that always throws no exit instruction is needed, but the scope's entry
            // must still come off the finaliser stack.
            ctx.pop_finaliser(FK::LexicalScope);
        } else {
            // This environment ends with the expression. The passes make their own in
            // bind_for_left.
            ctx.exit_declarative_environment();
        }
    } else {
        v = compile_expression_value(ctx, expression);
    }
    if (v.is_abrupt()) {
        head.status = 2;
        return head;
    }
    if (kind != IterationKind::Enumerate) {
        head.handler = ctx.begin_iterator(kind == IterationKind::AsyncIterate);
        head.status = 0;
        return head;
    }
    // Enumerating null or undefined runs no pass and throws nothing. If the value is known while
    // compiling, the run-time check is left out and the exit is a plain jump; the statement then
    // completes with undefined.
    if (v.is_known() && v.known.is_undefined_or_null()) {
        ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
        head.exit_jump = ctx.emit_jump();
    } else {
        // The check overwrites the result register with its answer, so a copy of the value waits
        // on the stack. Both ways out take it off again, one with PopStack, the other with Store,
        // so that the stack is equally high on each.
        ctx.ec.push_opcode(I::LoadCopy);
        ctx.ec.add_instruction(I::IsNullOrUndefined);
        const uint32_t not_nullish = ctx.emit_jump(I::JumpIfNot);
        ctx.ec.push_opcode(I::PopStack);
        ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
        head.exit_jump = ctx.emit_jump();
        ctx.patch_jump_to_here(not_nullish);
        // The copy is the value to enumerate: it goes back to the result.
        ctx.ec.push_opcode(I::Store);
    }
    ctx.ec.add_instruction(I::EnumerateObjectProperties);
    // The handler is pushed only once the enumeration exists, because its code starts with
    // IteratorPop; a failure of the enumeration itself must not reach it.
    head.handler = ctx.ec.add_jump_instruction(I::PushExceptionJumpTarget);
    ctx.push_finaliser(FK::Iterator);
    head.status = 1;
    return head;
}

// Binds the value in the result register to the loop's left side; true when
// abrupt.
bool bind_for_left(CompileContext& ctx, const ast::ForStatementLeft& left, LeftKind kind,
                   std::vector<ScopeItem>& items) {
    if (kind == LeftKind::Lexical) {
        // The grammar allows one declarator without an initialiser in such a head; only a sloppy
        // `for (var x = 1 in o)` differs, and that is not lexical.
        const ast::VariableDeclaration& d = *left.as<ast::VariableDeclaration>();
        if (d.declarations.size() != 1 || d.declarations[0].init.tag != ET::Absent)
            unreachable_code();
        const ast::BindingPattern& p = d.declarations[0].id;
        const bool immutable = d.kind == ast::VariableDeclarationKind::Const;
        if (p.tag == ast::BindingTag::Identifier) {
            const ast::BindingIdentifier& id = *p.as<ast::BindingIdentifier>();
            if (id.symbol_id == ast::kUnsetId || ctx.must_live_in_environment(id.symbol_id)) {
                // A new environment in each pass gives closures of different passes different
                // bindings. The pass's value rests in the result register while the binding is
                // created and resolved, and then initialises it.
                ctx.enter_declarative_environment();
                items.push_back(ScopeItem::Environment);
                create_binding(ctx, id.name.view(), immutable);
                ctx.ec.add_instruction_with_identifier(
                    I::ResolveBinding, ctx.key_of(ctx.string_constant(id.name.view())));
                ctx.ec.push_opcode(I::InitializeReferencedBinding);
            } else {
                // The value in the result register becomes the slot itself, so no later store is
                // needed.
                ctx.push_stack_value_or_undefined(id.symbol_id, true);
                items.push_back(ScopeItem::StackSlot);
            }
            return false;
        }
        std::vector<const ast::BindingIdentifier*> names;
        collect_bound_names(p, names);
        bool environment = false;
        // One name that needs the environment takes the others with it: in `for (const [a, b] of
        // x)` with only b captured, a lives there too. The pattern's names are thus either all in
        // slots or all in the environment.
        for (const ast::BindingIdentifier* id : names)
            environment |=
                id->symbol_id == ast::kUnsetId || ctx.must_live_in_environment(id->symbol_id);
        if (environment) {
            ctx.enter_declarative_environment();
            items.push_back(ScopeItem::Environment);
            for (const ast::BindingIdentifier* id : names)
                create_binding(ctx, id->name.view(), immutable);
        } else {
            for (const ast::BindingIdentifier* id : names) {
                // The slots are made first, in the order of the names, and the pattern fills them
                // afterwards.
                ctx.push_stack_value_or_undefined(id->symbol_id, false);
                items.push_back(ScopeItem::StackSlot);
            }
        }
        // The mode tells bind_pattern how to store: 1 initialises lexical bindings, 0 assigns to
        // vars. It is restored because this loop may itself be compiled in the midst of other work
        // that has set it.
        const uint8_t saved = ctx.pattern_mode;
        ctx.pattern_mode = 1;
        const bool abrupt = bind_pattern(ctx, p);
        ctx.pattern_mode = saved;
        return abrupt;
    }
    if (kind == LeftKind::Var) {
        const ast::VariableDeclaration& d = *left.as<ast::VariableDeclaration>();
        if (d.declarations.size() != 1) unreachable_code();
        // The var exists already, so nothing is added to items and there is nothing to undo after
        // the pass.
        const uint8_t saved = ctx.pattern_mode;
        ctx.pattern_mode = 0;
        const bool abrupt = bind_pattern(ctx, d.declarations[0].id);
        ctx.pattern_mode = saved;
        return abrupt;
    }
    if (ast::TargetTag(left.raw()) == ast::TargetTag::Identifier) {
        // Resolving the target may use the result register, so the pass's value waits on the stack
        // meanwhile. The bare Load and Store opcodes go with record_stack_value and
        // forget_stack_value, which keep the compiler's own account of the stack in step.
        ctx.ec.push_opcode(I::Load);
        ctx.record_stack_value();
        const ast::Expression target{ET::IdentifierReference, left.node};
        const ExpressionResult r = compile_expression(ctx, target);
        ctx.forget_stack_value();
        ctx.ec.push_opcode(I::Store);
        return ctx.store_to_binding(r);
    }
    return assign_to_target(ctx, ast::AssignmentTarget{ast::TargetTag(left.raw()), left.node});
}

StatementCompletion for_in_of_body_evaluation(CompileContext& ctx,
                                              const ast::ForStatementLeft& left,
                                              const ast::Statement& body, IterationKind kind,
                                              LeftKind left_kind, LabelSet labels,
                                              uint32_t head_handler) {
    ctx.push_completion_value(Value::undefined());
    ctx.begin_completion_region();
    uint32_t inner = 0;
    // For the synchronous kinds one handler covers the whole loop and is pushed before its start.
    // The asynchronous kind pushes its handler inside each pass, further down.
    if (kind == IterationKind::Enumerate) {
        inner = ctx.enter_loop(std::move(labels));
    } else if (kind == IterationKind::Iterate) {
        ctx.push_finaliser(FK::ForOfLoop).labels = std::move(labels);
        inner = ctx.ec.add_jump_instruction(I::PushExceptionJumpTarget);
    }
    const uint32_t loop_start = ctx.ec.mark_jump_target();
    uint32_t done;
    // An error from the next call or its await must not close the iterator. The closing handler is
    // therefore pushed only after the value is there; until then the head's handler is in force,
    // which just drops the iterator and throws on.
    if (kind == IterationKind::AsyncIterate) {
        ctx.ec.add_instruction(I::IteratorCallNextMethod);
        ctx.ec.add_instruction(I::Await);
        done = ctx.ec.add_jump_instruction(I::IteratorComplete);
        ctx.ec.add_instruction(I::IteratorValue);
        ctx.push_finaliser(FK::ForAwaitOfLoop).labels = std::move(labels);
        inner = ctx.ec.add_jump_instruction(I::PushExceptionJumpTarget);
    } else {
        // Steps the iterator and leaves the value in the result register for bind_for_left, or
        // jumps to the place patched as `done` when there is no further value.
        done = ctx.ec.add_jump_instruction(I::IteratorStepValue);
    }
    std::vector<ScopeItem> items;
    const bool bind_abrupt = bind_for_left(ctx, left, left_kind, items);
    StatementCompletion completion = StatementCompletion::normal_computed();
    // If the binding always throws, the body is not compiled, but the paths below still are, since
    // the exception has to pass through them.
    if (bind_abrupt) {
        completion = abrupt_throw();
    } else {
        compile_statement(ctx, body);
    }
    // The pass's bindings are left before the continue target. A `continue` has emitted that exit
    // code itself in jump_out and would otherwise leave the scope twice.
    leave_block_scope(ctx, items);
    const FK loop_kind = kind == IterationKind::Enumerate ? FK::Loop
                         : kind == IterationKind::Iterate ? FK::ForOfLoop
                                                          : FK::ForAwaitOfLoop;
    const uint32_t continue_label = ctx.ec.mark_jump_target();
    const bool body_reachable = !ctx.ec.unreachable_ || !ctx.finalisers.back().continues.empty();
    // Matches the push made in this pass; without it each pass would leave one more handler
    // behind.
    if (kind == IterationKind::AsyncIterate) ctx.ec.add_instruction(I::PopExceptionJumpTarget);
    if (!ctx.completion_value_ignored) ctx.ec.add_instruction(I::LoadReplace);
    ctx.patch_jump(ctx.emit_jump(), loop_start);
    (void)body_reachable;
    // An exception in the loop arrives here with the iterator still open, so the iterator is
    // closed first. The code then drops the head's handler and runs on into that handler's code,
    // where both paths remove the iterator and throw on.
    ctx.patch_jump_to_here(inner);
    ctx.ec.add_instruction(I::UpdateEmpty);
    if (kind == IterationKind::Iterate) {
        ctx.ec.add_instruction(I::IteratorCloseWithError);
    } else if (kind == IterationKind::AsyncIterate) {
        ctx.ec.add_instruction(I::AsyncIteratorCloseWithError);
        ctx.ec.add_instruction(I::PopExceptionJumpTarget);
        ctx.ec.push_opcode(I::Store);
    }
    ctx.ec.add_instruction(I::PopExceptionJumpTarget);
    ctx.patch_jump_to_here(head_handler);
    ctx.ec.add_instruction(I::IteratorPop);
    ctx.ec.add_instruction(I::Throw);
    if (loop_kind == FK::Loop) {
        ctx.exit_loop(continue_label);
    } else {
        // Does for these loops what exit_loop does for a plain one. jump_out emits exit code for
        // the entries it crosses but none for its target, so the loop's own exit code is emitted
        // here, once for all breaks.
        FinaliserEntry entry = ctx.take_finaliser(loop_kind);
        for (uint32_t operand : entry.continues) ctx.patch_jump(operand, continue_label);
        const bool reachable = !ctx.ec.unreachable_;
        const bool any_break = !entry.breaks.empty();
        if (any_break) ctx.patch_jumps_to_here(std::move(entry.breaks));
        // Left out when nothing arrives here: the loop itself ends only through `done`, and
        // without a break this place has no way in.
        if (reachable || any_break) ctx.emit_finaliser_exit(loop_kind, true);
    }
    ctx.pop_finaliser(FK::CompletionValue);
    --ctx.ec.stack_depth_;
    std::optional<uint32_t> to_end;
    if (!ctx.ec.unreachable_) to_end = ctx.emit_jump();
    // The iterator is used up and needs no closing. The synchronous kinds still have their loop
    // handler in force and drop it; the asynchronous one has not pushed it in this pass. The Store
    // then moves the loop's completion value from the stack into the result register.
    ctx.patch_jump_to_here(done);
    if (kind != IterationKind::AsyncIterate) ctx.ec.add_instruction(I::PopExceptionJumpTarget);
    ctx.ec.push_opcode(I::Store);
    if (to_end) ctx.patch_jump_to_here(*to_end);
    return completion;
}

StatementCompletion compile_for_in_of(CompileContext& ctx, const ast::ForStatementLeft& left,
                                      const ast::Expression& right, const ast::Statement& body,
                                      IterationKind kind, LabelSet labels) {
    std::vector<std::string_view> names;
    std::vector<uint32_t> slot_symbols;
    const LeftKind left_kind = for_in_of_lhs_kind(ctx, left, names, slot_symbols);
    // The head's expression sees the loop's stack-slot bindings uninitialised.
    // Sloppy `for (var x = init in o)` assigns its initialiser first.
    if (kind == IterationKind::Enumerate &&
        left.raw() == uint8_t(ast::ForLeftTag::VariableDeclaration)) {
        const ast::VariableDeclaration& d = *left.as<ast::VariableDeclaration>();
        if (d.kind == ast::VariableDeclarationKind::Var && !d.declarations.empty() &&
            d.declarations[0].init.tag != ET::Absent && compile_variable_declaration(ctx, d))
            return abrupt_throw();
    }
    // The slot symbols count as unbound only while the head's expression is compiled. Cutting the
    // list back to its old height removes just these and leaves those of enclosing declarations.
    const size_t unbound_height = ctx.unbound_slots.size();
    ctx.unbound_slots.insert(ctx.unbound_slots.end(), slot_symbols.begin(), slot_symbols.end());
    const ForInOfHead head = for_in_of_head_evaluation(ctx, names, right, kind);
    ctx.unbound_slots.resize(unbound_height);
    if (head.status == 2) return abrupt_throw();
    StatementCompletion completion = for_in_of_body_evaluation(ctx, left, body, kind, left_kind,
                                                               std::move(labels), head.handler);
    // The iterator entry was still on the stack during the body, so that a return or an outer
    // break would clean up the iterator on its way out.
    ctx.pop_finaliser(FK::Iterator);
    if (!ctx.ec.unreachable_) ctx.end_iterator();
    if (kind == IterationKind::Enumerate) {
        // The path for null and undefined joins after end_iterator, because it never made an
        // iterator to end.
        ctx.patch_jump_to_here(head.exit_jump);
        return StatementCompletion::normal_computed();
    }
    return completion;
}

// ---- if, expression, return, throw, with
// ------------------------------------------------------------------

// A function declaration as an `if` branch (sloppy code) is bound as if
// the branch were a block holding it.
StatementCompletion compile_if_branch(CompileContext& ctx, const ast::Statement& branch) {
    if (branch.tag != ST::FunctionDeclaration) return compile_statement(ctx, branch);
    const ast::Function& f = *branch.as<ast::Function>();
    BlockScope scope;
    if (f.has_id) {
        // The scope holds this one function, so it cannot be a duplicate and gets a slot or an
        // environment binding like any block function.
        scope.seen_functions.push_back(f.id.name.view());
        declare_function_declaration(ctx, scope, f);
    }
    // The function object exists by now; compiling the declaration only copies it to the var when
    // the function is also bound as one.
    const StatementCompletion completion = compile_statement(ctx, branch);
    leave_block_scope(ctx, scope.items);
    return completion;
}

StatementCompletion compile_if(CompileContext& ctx, const ast::IfStatement& s) {
    // The list holds the jumps taken when the test fails; they are patched to the else part or to
    // the end. An absent list means that the test always throws and neither branch can run.
    std::optional<JumpList> f = compile_condition_jumps(ctx, s.test, false);
    if (!f) return abrupt_throw();
    ctx.push_finaliser(FK::IfBranch);
    // Each branch is a region of its own, so that an empty one completes with undefined and not
    // with the value of an earlier statement: `1; if (true) {}` gives undefined.
    ctx.begin_completion_region();
    const StatementCompletion consequent = compile_if_branch(ctx, s.consequent);
    ctx.exit_if_branch(consequent.abrupt);
    const bool has_else = s.alternate.tag != ST::Absent;
    // Function code without an else needs nothing for the failed test: its jumps land right behind
    // the branch.
    if (ctx.completion_value_ignored && !has_else) {
        ctx.patch_jumps_to_here(std::move(*f));
        return StatementCompletion::normal_computed();
    }
    std::optional<uint32_t> e;
    // The jump over the else part is needed only when the first branch can reach its end.
    if (!consequent.abrupt) e = ctx.emit_jump();
    ctx.patch_jumps_to_here(std::move(*f));
    if (!has_else) {
        // In script code a failed test without an else also completes with undefined: `1; if
        // (false) 2;` does not give 1.
        ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
    } else {
        ctx.push_finaliser(FK::IfBranch);
        ctx.begin_completion_region();
        const StatementCompletion alternate = compile_if_branch(ctx, s.alternate);
        ctx.exit_if_branch(alternate.abrupt);
    }
    if (e) ctx.patch_jump_to_here(*e);
    return StatementCompletion::normal_computed();
}

StatementCompletion compile_expression_statement(CompileContext& ctx,
                                                 const ast::ExpressionStatement& s) {
    // Nobody reads the value here, so the expression may be compiled for its effects alone.
    if (ctx.completion_value_ignored)
        return compile_expression_for_effect(ctx, s.expression)
                   ? abrupt_throw()
                   : StatementCompletion::normal_computed();
    const ExpressionResult r = compile_expression(ctx, s.expression);
    if (r.is_abrupt()) return abrupt_throw();
    // A value already worked out while compiling is passed on with the completion. A reference
    // such as the statement `x;` must still be read, because the read itself can throw.
    if (r.is_value()) return StatementCompletion::normal(r.value);
    if (!ctx.compile_get_value(r)) return abrupt_throw();
    return StatementCompletion::normal_computed();
}

AbruptKind compile_return_statement(CompileContext& ctx, const ast::ReturnStatement& s) {
    if (s.argument.tag == ET::Absent) {
        ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
        // The flag tells compile_return whether the statement had an argument of its own. A return
        // resumed after a finally block passes false as well.
        ctx.compile_return(false);
        return AbruptKind::Return;
    }
    // If the argument always throws, no return is reached, and the statement counts as a throw.
    if (compile_expression_value(ctx, s.argument).is_abrupt()) return AbruptKind::Throw;
    ctx.compile_return(true);
    return AbruptKind::Return;
}

StatementCompletion compile_with(CompileContext& ctx, const ast::WithStatement& s) {
    if (compile_expression_value(ctx, s.object).is_abrupt()) return abrupt_throw();
    ctx.ec.add_instruction(I::ToObject);
    // The body runs in an object environment over the object; every exit
    // from it leaves the environment as a block's does.
    ctx.ec.add_instruction(I::EnterObjectEnvironment);
    // Pushed by hand because the environment was entered with a bare instruction. It lets jumps
    // out of the body emit the exit, and exit_declarative_environment in `leave` takes it off
    // again.
    ctx.push_finaliser(FK::LexicalScope);
    ++ctx.with_depth;
    // Takes the finished completion as its argument, so the body is compiled before the depth goes
    // down and the exit is emitted. Both ways out of the method use it.
    auto leave = [&](StatementCompletion body) {
        --ctx.with_depth;
        ctx.exit_declarative_environment();
        return body;
    };
    if (ctx.completion_value_ignored) return leave(compile_statement(ctx, s.body));
    // The body's completion, undefined when empty: a region like a branch.
    ctx.ec.add_instruction(I::Empty);
    ctx.push_finaliser(FK::IfBranch);
    ctx.begin_completion_region();
    const StatementCompletion body = compile_statement(ctx, s.body);
    ctx.exit_if_branch(body.abrupt);
    return leave(body.abrupt ? body : StatementCompletion::normal_computed());
}

// ---- switch
// ----------------------------------------------------------------------------------------------

std::optional<Value> case_constant_value(CompileContext& ctx, const ast::Expression& test) {
    // Accepts literals and a minus sign before a number literal. Parentheses are not looked
    // through, so `case (1):` gives no constant and sends the whole switch down the comparing
    // path.
    switch (test.tag) {
        case ET::BooleanLiteral:
            return Value::boolean(test.as<ast::BooleanLiteral>()->value);
        case ET::NullLiteral:
            return Value::null();
        case ET::NumericLiteral:
            return Number::from_f64(ctx.agent(), test.as<ast::NumericLiteral>()->value);
        case ET::StringLiteral: {
            const ast::StringLiteral& s = *test.as<ast::StringLiteral>();
            return ctx.create_string_literal(s.value.view(), s.lone_surrogates);
        }
        case ET::UnaryExpression: {
            const ast::UnaryExpression& u = *test.as<ast::UnaryExpression>();
            if (u.op == ast::UnaryOperator::UnaryNegation && u.argument.tag == ET::NumericLiteral)
                return Number::from_f64(ctx.agent(), -u.argument.as<ast::NumericLiteral>()->value);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// How control gets to a clause: through an entry of the case table or through a jump to patch. The
// default clause keeps the kind Default but sets has_jump when it gets its jump; so does not a
// clause whose test was never compiled.
struct CaseDispatch {
    enum class Kind : uint8_t { Default, Table, Jump } kind = Kind::Default;
    uint32_t table_entry = 0;
    uint32_t jump = 0;
    bool has_jump = false;
};

StatementCompletion compile_switch(CompileContext& ctx, const ast::SwitchStatement& s,
                                   LabelSet labels) {
    if (compile_expression_value(ctx, s.discriminant).is_abrupt()) return abrupt_throw();
    // The discriminant has been evaluated for its effects; without clauses the statement completes
    // with undefined.
    if (s.cases.empty()) {
        ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
        return StatementCompletion::normal(ValueResult::of(Value::undefined()));
    }
    // The slot has two uses in turn: during the dispatch it holds the discriminant that the cases
    // are compared with, and after it, in script code, the completion value of the switch.
    const uint32_t slot = ctx.push_completion_value(std::nullopt);
    ctx.push_finaliser(FK::Switch).labels = std::move(labels);
    ctx.begin_completion_region();

    BlockScope scope;
    {
        // All clauses share one scope, so their statements are joined into one list: a `let` in
        // the first case is the same binding in the second. The list only points into the local
        // vector and must not outlive these braces.
        std::vector<ast::List<ast::Statement>::Item> all;
        for (const ast::SwitchCase& c : s.cases)
            for (const ast::Statement st : c.consequent) all.push_back(st);
        ast::List<ast::Statement> list{all.data(), uint32_t(all.size())};
        instantiate_block_declarations(ctx, scope, list);
    }

    // The case table, when every test is a literal constant.
    std::vector<Value> values;
    bool table = true;
    for (const ast::SwitchCase& c : s.cases) {
        if (c.test.tag == ET::Absent) continue;
        std::optional<Value> v = case_constant_value(ctx, c.test);
        if (!v) {
            // A single test that is no constant rules the table out for the whole switch, since
            // tests with effects have to run in order and only as far as needed.
            table = false;
            break;
        }
        values.push_back(*v);
    }
    const uint32_t table_index = uint32_t(ctx.ec.case_tables_.size());
    // Both numbers go into 16-bit operands. The OR exceeds 0xFFFF exactly when one of them does:
    // slot 3 with index 0x10000 gives 0x10003.
    if (table && (slot | table_index) > 0xFFFF) table = false;
    // The table stores 16-bit constant indices. The bound counts each value as a new constant:
    // 59990 constants and 10 values make 60000, and the comparing path is used.
    if (table && ctx.ec.constants_.size() + values.size() > 59999) table = false;

    std::vector<CaseDispatch> dispatch(s.cases.size());
    bool dispatch_abrupt = false;
    uint32_t recorded = 0;
    if (table) {
        std::vector<CasePair> pairs;
        // The targets start as 0 and are filled in when the clauses are placed further down.
        for (Value v : values) pairs.push_back({uint16_t(ctx.ec.add_constant(v)), 0});
        ctx.ec.case_tables_.push_back(std::move(pairs));
        ctx.ec.add_instruction_with_two_immediates(I::JumpToCase, slot, table_index);
        uint32_t entry = 0;
        for (uint32_t i = 0; i < s.cases.size(); ++i) {
            // The default clause has no entry, so clause and entry numbers can differ: for `case
            // 1, default, case 2` the clauses 0 and 2 get the entries 0 and 1.
            if (s.cases[i].test.tag == ET::Absent) continue;
            dispatch[i].kind = CaseDispatch::Kind::Table;
            dispatch[i].table_entry = entry++;
            ++recorded;
        }
    } else {
        for (uint32_t i = 0; i < s.cases.size(); ++i) {
            if (s.cases[i].test.tag == ET::Absent) continue;
            // The discriminant is fetched from its slot for each comparison and pushed, because
            // evaluating the test overwrites the result register.
            ctx.ec.add_instruction_with_immediate(I::GetValueFromIndex, slot);
            ctx.push_stack_value();
            const ValueResult test = compile_expression_value(ctx, s.cases[i].test);
            ctx.forget_stack_value();
            // A test that always throws ends the dispatch. Clauses before it can still be reached
            // by their jumps and are compiled; later ones and the default have no jump.
            if (test.is_abrupt()) {
                dispatch_abrupt = true;
                break;
            }
            ctx.ec.add_instruction(I::IsStrictlyEqual);
            dispatch[i].kind = CaseDispatch::Kind::Jump;
            dispatch[i].jump = ctx.emit_jump(I::JumpIfTrue);
            dispatch[i].has_jump = true;
            ++recorded;
        }
    }
    StatementCompletion completion = StatementCompletion::normal_computed();
    // The first test already throws, so no clause can be reached and none is compiled.
    if (dispatch_abrupt && recorded == 0) {
        completion = abrupt_throw();
    } else {
        std::optional<uint32_t> to_end;
        int32_t default_case = -1;
        for (uint32_t i = 0; i < s.cases.size(); ++i)
            if (s.cases[i].test.tag == ET::Absent) default_case = int32_t(i);
        if (!dispatch_abrupt) {
            // Reached when no case matched. The default clause may stand anywhere, so it is
            // entered by a jump, and its position matters only for falling through.
            if (default_case >= 0) {
                dispatch[default_case].jump = ctx.emit_jump();
                dispatch[default_case].has_jump = true;
            } else {
                // The slot still holds the discriminant here. Without this reset `switch (5) {
                // case 1: }` would complete with 5 instead of undefined.
                if (!ctx.completion_value_ignored) {
                    ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
                    ctx.ec.add_instruction_with_immediate(I::PutValueToIndex, slot);
                }
                to_end = ctx.emit_jump();
            }
        }
        bool previous_falls_through = false;
        for (uint32_t i = 0; i < s.cases.size(); ++i) {
            const CaseDispatch& d = dispatch[i];
            // A clause is emitted if the dispatch leads to it or the clause before runs into it;
            // otherwise it is dead code.
            const bool placed = d.kind == CaseDispatch::Kind::Table || d.has_jump;
            if (!placed && !previous_falls_through) continue;
            std::optional<uint32_t> keep;
            // A clause entered from the one above keeps the value collected so far, so it jumps
            // over the reset to undefined: `switch (1) { case 1: 5; case 2: }` gives 5.
            if (previous_falls_through && !ctx.completion_value_ignored) keep = ctx.emit_jump();
            if (d.kind == CaseDispatch::Kind::Table) {
                const uint32_t here = ctx.ec.mark_jump_target();
                ctx.ec.case_tables_[table_index][d.table_entry].target = here;
            } else if (d.has_jump) {
                ctx.patch_jump_to_here(d.jump);
            } else {
                ctx.ec.mark_jump_target();
            }
            if (!ctx.completion_value_ignored) {
                ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
                ctx.ec.add_instruction_with_immediate(I::PutValueToIndex, slot);
            }
            if (keep) ctx.patch_jump_to_here(*keep);
            const ast::List<ast::Statement>& body = s.cases[i].consequent;
            // `case 1: case 2: x();` has an empty first clause: it has no code of its own beyond
            // the entry and runs into the next.
            if (body.empty()) {
                previous_falls_through = true;
                continue;
            }
            if (!ctx.completion_value_ignored) {
                // The value so far goes onto the stack above the bindings. When the body completes
                // empty, UpdateEmpty takes this value for the result, and the store back into the
                // slot hands it to the next clause.
                ctx.ec.add_instruction_with_immediate(I::GetValueFromIndex, slot);
                ctx.push_stack_value();
            }
            ctx.begin_completion_region();
            bool all_normal = true;
            for (const ast::Statement st : body) {
                if (compile_statement(ctx, st).abrupt) {
                    all_normal = false;
                    break;
                }
            }
            if (!ctx.completion_value_ignored) {
                ctx.forget_stack_value();
                if (all_normal) {
                    if (!ctx.ec.unreachable_) ctx.ec.add_instruction(I::UpdateEmpty);
                    ctx.ec.add_instruction_with_immediate(I::PutValueToIndex, slot);
                }
            }
            // Decides whether the next clause can be entered from here. A body that ends in a
            // break, return or throw, or whose end is not reached, does not fall through.
            previous_falls_through = all_normal && !ctx.ec.unreachable_;
        }
        if (to_end) ctx.patch_jump_to_here(*to_end);
    }
    leave_block_scope(ctx, scope.items);
    FinaliserEntry entry = ctx.take_finaliser(FK::Switch);
    // The breaks land behind the code that leaves the scope, because jump_out emitted the exits of
    // the entries above the switch at each break.
    if (!entry.breaks.empty()) ctx.patch_jumps_to_here(std::move(entry.breaks));
    ctx.pop_finaliser(FK::CompletionValue);
    --ctx.ec.stack_depth_;
    // Replaces an empty result by the slot's value and takes the slot off the stack, which is why
    // it is emitted in function code too: the depth lowered just above counts on it.
    if (!ctx.ec.unreachable_) ctx.ec.add_instruction(I::UpdateEmpty);
    return completion;
}

// ---- try
// ------------------------------------------------------------------------------------------------------

StatementCompletion compile_block_ptr(CompileContext& ctx, const ast::BlockStatement* block) {
    if (!block) return StatementCompletion::normal_empty();
    return compile_block(ctx, *block);
}

// The var names of a catch body (for a pattern parameter, which no var of
// its body may redeclare; a var, for-of heads included, may redeclare a
// simple parameter and then names it).
struct CatchVarScan : js_ast_visit::Visitor<CatchVarScan> {
    std::vector<const ast::BindingIdentifier*> names;
    // Functions, arrows and classes are not entered, since a `var` inside them belongs to their
    // own code and cannot clash with the parameter. Nested blocks and loops are entered: `catch
    // ([e]) { if (x) { var e; } }` is a clash.
    bool enter_Function(ast::Function&) { return false; }
    bool enter_ArrowFunctionExpression(ast::ArrowFunctionExpression&) { return false; }
    bool enter_Class(ast::Class&) { return false; }
    bool enter_VariableDeclaration(ast::VariableDeclaration& d) {
        if (d.kind == ast::VariableDeclarationKind::Var)
            for (const ast::VariableDeclarator& decl : d.declarations)
                collect_bound_names(decl.id, names);
        return true;
    }
};

constexpr std::string_view kCatchParameterRedeclared =
    "Identifier has already been declared as a catch parameter";

bool catch_parameter_redeclared(const ast::CatchClause& clause) {
    // `catch (e) { var e; }` is allowed and left alone, `catch ([e]) { var e; }` is not. Names are
    // compared as text, each name of the pattern with each var found.
    if (!clause.body || clause.param.pattern.tag == ast::BindingTag::Identifier) return false;
    CatchVarScan scan;
    for (auto& st : clause.body->body) scan.visit(st);
    if (scan.names.empty()) return false;
    bool found = false;
    for_each_bound_name(clause.param.pattern, [&](const ast::BindingIdentifier& id) {
        for (const ast::BindingIdentifier* v : scan.names)
            if (v->name.view() == id.name.view()) found = true;
    });
    return found;
}

// The block of a try or catch: in script code a region whose completion
// starts empty and becomes undefined when it stays so (also on the way out
// of a break or continue); the try statement's end settles the normal path.
StatementCompletion compile_try_region(CompileContext& ctx, const ast::BlockStatement* block) {
    if (ctx.completion_value_ignored) return compile_block_ptr(ctx, block);
    ctx.push_finaliser(FK::IfBranch);
    ctx.begin_completion_region();
    const StatementCompletion completion = compile_block_ptr(ctx, block);
    ctx.pop_finaliser(FK::IfBranch);
    return completion;
}

StatementCompletion compile_catch_clause(CompileContext& ctx, const ast::CatchClause& clause) {
    // An exception can strike in the middle of an expression with values still on the stack. They
    // have to go first, because slots are addressed by index and the compiler goes on counting
    // from its own depth.
    ctx.truncate_stack_to_depth();
    if (!clause.has_param) {
        // The thrown value is no completion of the block.
        if (!ctx.completion_value_ignored) ctx.ec.add_instruction(I::Empty);
        return compile_try_region(ctx, clause.body);
    }
    // An early error: the compilation fails as a whole.
    if (catch_parameter_redeclared(clause)) ctx.ec.record_error(kCatchParameterRedeclared);
    // The parameter gets an environment of its own around the body. Its names are created before
    // the pattern runs, which takes the thrown value from the result register.
    ctx.enter_declarative_environment();
    for_each_bound_name(clause.param.pattern, [&](const ast::BindingIdentifier& id) {
        create_binding(ctx, id.name.view(), false);
    });
    const uint8_t saved = ctx.pattern_mode;
    ctx.pattern_mode = 1;
    const bool abrupt = bind_pattern(ctx, clause.param.pattern);
    ctx.pattern_mode = saved;
    if (abrupt) {
        ctx.exit_declarative_environment();
        return abrupt_throw();
    }
    // After the binding the register may still hold the thrown value or a part of it, which must
    // not pass for the completion of the body.
    if (!ctx.completion_value_ignored) ctx.ec.add_instruction(I::Empty);
    const StatementCompletion completion = compile_try_region(ctx, clause.body);
    ctx.exit_declarative_environment();
    return completion;
}

// Compiles one copy of the finally block between its enter and exit code. The block's own answer
// is dropped, as a block that ends normally does not change how the try statement ends; an abrupt
// one shows in ec.unreachable_.
void compile_finally_code(CompileContext& ctx, const ast::BlockStatement& block, bool settled) {
    ctx.enter_finally_code(settled);
    compile_block(ctx, block);
    ctx.exit_finally_code();
}

// Emits a copy of the finally block for each abrupt way into it: one for exceptions, one per break
// or continue, and one shared by all returns. With two breaks and a return that makes four copies,
// and compile_try adds a fifth for the normal end. A long finally block therefore costs code for
// each jump.
void compile_finally_paths(CompileContext& ctx, const ast::BlockStatement& block, uint32_t handler,
                           FinaliserEntry& jumps) {
    ctx.patch_jump_to_here(handler);
    ctx.truncate_stack_to_depth();
    compile_finally_code(ctx, block, true);
    // A finally block that itself ends in a return, break or throw overrides what led into it. Its
    // end is then not reached, and no path goes on with the old exception, jump or return.
    const bool ends_unreachable = ctx.ec.unreachable_;
    if (!ends_unreachable) ctx.ec.add_instruction(I::Throw);
    for (const LabeledJump& j : jumps.finally_breaks) {
        ctx.patch_jump_to_here(j.position);
        // A break or continue arrives with the finally handler still in force, so it must be
        // dropped before the block runs; otherwise an exception in the block would run the block
        // again. The exception path above needs no such step.
        ctx.ec.add_instruction(I::PopExceptionJumpTarget);
        compile_finally_code(ctx, block, false);
        // The Finally entry is off the stack by now, so the break walks on from outside the try.
        // It may meet another finally block there, which intercepts it in the same way.
        if (!ends_unreachable && !ctx.ec.unreachable_) compile_break(ctx, j.label);
    }
    for (const LabeledJump& j : jumps.finally_continues) {
        ctx.patch_jump_to_here(j.position);
        ctx.ec.add_instruction(I::PopExceptionJumpTarget);
        compile_finally_code(ctx, block, false);
        if (!ends_unreachable && !ctx.ec.unreachable_) compile_continue(ctx, j.label);
    }
    if (!jumps.returns.empty()) {
        // Returns carry no label and all go on alike, so one copy serves them all.
        ctx.patch_jumps_to_here(std::move(jumps.returns));
        ctx.ec.add_instruction(I::PopExceptionJumpTarget);
        compile_finally_code(ctx, block, false);
        if (!ends_unreachable && !ctx.ec.unreachable_) ctx.compile_return(false);
    }
}

StatementCompletion compile_try(CompileContext& ctx, const ast::TryStatement& s) {
    if (!ctx.completion_value_ignored) ctx.ec.add_instruction(I::Empty);
    uint32_t finally_handler = 0;
    if (s.finalizer) {
        // Pushed before the catch handler, so it lies outside it and also covers exceptions thrown
        // by the catch clause.
        finally_handler = ctx.ec.add_jump_instruction(I::PushExceptionJumpTarget);
        ctx.push_finaliser(FK::Finally).position = finally_handler;
    }
    std::optional<uint32_t> over_catch;
    if (!s.handler) {
        compile_try_region(ctx, s.block);
    } else {
        const uint32_t catch_handler = ctx.enter_try_block();
        const StatementCompletion t = compile_try_region(ctx, s.block);
        ctx.exit_try_block();
        // Needed only if the try block can reach its end; it leads over the catch code that
        // follows.
        if (!t.abrupt && !ctx.ec.unreachable_) over_catch = ctx.emit_jump();
        ctx.patch_jump_to_here(catch_handler);
        compile_catch_clause(ctx, *s.handler);
    }
    if (s.finalizer) {
        // Taken off after the catch clause, whose jumps must be intercepted too, and before any
        // copy of the finally block is compiled, since a break inside the block must not lead into
        // the block again.
        FinaliserEntry entry = ctx.take_finaliser(FK::Finally);
        // Here the end of the try block and the end of the catch clause both need the normal copy.
        // The abrupt paths come first, and the two ends jump over them to one shared copy at the
        // bottom.
        if (over_catch) {
            std::optional<uint32_t> x;
            if (!ctx.ec.unreachable_) x = ctx.emit_jump();
            compile_finally_paths(ctx, *s.finalizer, finally_handler, entry);
            ctx.patch_jump_to_here(*over_catch);
            if (x) ctx.patch_jump_to_here(*x);
            ctx.ec.add_instruction(I::PopExceptionJumpTarget);
            compile_finally_code(ctx, *s.finalizer, false);
        } else {
            std::optional<uint32_t> x;
            // Only one place runs off its end here, so the normal copy follows it directly, and a
            // jump then leads over the abrupt paths.
            if (!ctx.ec.unreachable_) {
                ctx.ec.add_instruction(I::PopExceptionJumpTarget);
                compile_finally_code(ctx, *s.finalizer, false);
                if (!ctx.ec.unreachable_) x = ctx.emit_jump();
            }
            compile_finally_paths(ctx, *s.finalizer, finally_handler, entry);
            if (x) ctx.patch_jump_to_here(*x);
        }
    } else if (over_catch) {
        ctx.patch_jump_to_here(*over_catch);
    }
    // Settles the value for the try block and the catch clause alike: if the region stayed empty,
    // the statement completes with undefined.
    if (!ctx.completion_value_ignored && !ctx.ec.unreachable_) {
        ctx.ec.add_instruction_with_constant(I::LoadConstant, Value::undefined());
        ctx.ec.add_instruction(I::UpdateEmpty);
    }
    return StatementCompletion::normal_computed();
}

StatementCompletion compile_labelled_body(CompileContext& ctx, const ast::Statement& body,
                                          LabelSet labels) {
    // Only loops, switches and nested labels take the label set. For other statements it is
    // dropped, and a break finds the Label entry that compile_labelled pushed.
    switch (body.tag) {
        case ST::DoWhileStatement:
            return compile_do_while(ctx, *body.as<ast::DoWhileStatement>(), std::move(labels));
        case ST::WhileStatement:
            return compile_while(ctx, *body.as<ast::WhileStatement>(), std::move(labels));
        case ST::ForStatement:
            return compile_for(ctx, *body.as<ast::ForStatement>(), std::move(labels));
        case ST::ForInStatement: {
            const ast::ForInStatement& f = *body.as<ast::ForInStatement>();
            return compile_for_in_of(ctx, f.left, f.right, f.body, IterationKind::Enumerate,
                                     std::move(labels));
        }
        case ST::ForOfStatement: {
            const ast::ForOfStatement& f = *body.as<ast::ForOfStatement>();
            return compile_for_in_of(
                ctx, f.left, f.right, f.body,
                f.is_await ? IterationKind::AsyncIterate : IterationKind::Iterate,
                std::move(labels));
        }
        case ST::SwitchStatement:
            return compile_switch(ctx, *body.as<ast::SwitchStatement>(), std::move(labels));
        case ST::LabeledStatement:
            return compile_labelled(ctx, *body.as<ast::LabeledStatement>(), std::move(labels));
        default:
            return compile_statement(ctx, body);
    }
}

}  // namespace

// ---- variable declarations
// ---------------------------------------------------------------------------------

namespace {

// Steps I1 to I5: the identifier resolved, the initialiser evaluated with the
// reference kept aside. Answers the form, or none when abrupt.
std::optional<ExpressionResult> initialise_identifier(CompileContext& ctx,
                                                      const ast::BindingIdentifier& id,
                                                      const ast::Expression& init) {
    // The target is resolved before the initialiser runs, in the order JavaScript prescribes, so
    // effects of the initialiser cannot change which binding is written.
    const ExpressionResult target = resolve_declared_binding(ctx, id);
    // A reference held in the register would be overwritten by other references in the
    // initialiser, so it is pushed. Loading a literal touches none, and `var x = 1` gets by
    // without the pair of instructions.
    const bool pushed = is_register_reference(target.form) && !is_literal_expression(init);
    if (pushed) ctx.ec.add_instruction(I::PushReference);
    // In `let f = () => 1` the function takes the name f. The name is put into the result
    // register, and the flag tells the function's emitter to fetch it there.
    if (is_anonymous_function_definition(init)) {
        ctx.ec.add_instruction_with_constant(I::StoreConstant, ctx.string_constant(id.name.view()));
        ctx.named_evaluation = NamedEvaluationName::InResultRegister;
    }
    const bool abrupt = compile_expression_value(ctx, init).is_abrupt();
    // Cleared also when the initialiser is abrupt, so that the name does not stick to an unrelated
    // function compiled later.
    ctx.named_evaluation = NamedEvaluationName::None;
    if (abrupt) return std::nullopt;
    if (pushed) ctx.ec.add_instruction(I::PopReference);
    return target;
}

}  // namespace

bool compile_variable_declaration(CompileContext& ctx, const ast::VariableDeclaration& d) {
    if (d.kind == ast::VariableDeclarationKind::Using ||
        d.kind == ast::VariableDeclarationKind::AwaitUsing) {
        // The error is recorded and the answer is false, not abrupt, so compilation goes on to the
        // end of the code.
        ctx.record_unsupported(d.kind == ast::VariableDeclarationKind::Using
                                   ? "using declarations are not supported"
                                   : "await using declarations are not supported");
        return false;
    }
    const bool lexical = is_lexical(d.kind);
    const uint8_t saved_mode = ctx.pattern_mode;
    ctx.pattern_mode = lexical ? 1 : 0;
    // Each way out after this point goes through here, so the mode of an enclosing pattern is not
    // lost.
    auto done = [&](bool abrupt) {
        ctx.pattern_mode = saved_mode;
        return abrupt;
    };
    for (const ast::VariableDeclarator& decl : d.declarations) {
        const bool has_init = decl.init.tag != ET::Absent;
        // A lexical binding in a stack slot is uninitialised in its own
        // initialiser (and, for a pattern, until the pattern binds it).
        const size_t unbound_height = ctx.unbound_slots.size();
        if (lexical && has_init)
            for_each_bound_name(decl.id, [&](const ast::BindingIdentifier& id) {
                // In `let x = x` the slot already holds undefined, which would hide the mistake,
                // so the compiler tracks such slots. Environment bindings are not listed, as they
                // are uninitialised at run time.
                if (id.symbol_id != ast::kUnsetId && ctx.stack_slot_of(id.symbol_id))
                    ctx.unbound_slots.push_back(id.symbol_id);
            });
        auto initialised = [&] {
            // The minimum ensures that the resize can only shorten the list, never add entries.
            ctx.unbound_slots.resize(std::min(unbound_height, ctx.unbound_slots.size()));
        };
        if (decl.id.tag != ast::BindingTag::Identifier) {
            if (!has_init) {
                if (lexical) unreachable_code();
                continue;
            }
            const bool abrupt =
                compile_expression_value(ctx, decl.init).is_abrupt() || bind_pattern(ctx, decl.id);
            initialised();
            if (abrupt) return done(true);
            continue;
        }
        const ast::BindingIdentifier& id = *decl.id.as<ast::BindingIdentifier>();
        if (!has_init) {
            // A `var` without an initialiser does nothing: after `var x = 1; var x;` x is still 1.
            // A `let` in the same place sets undefined.
            if (!lexical) continue;
            const ExpressionResult r = resolve_declared_binding(ctx, id);
            switch (r.form) {
                case ResultForm::StackSlot:
                    // The slot was made holding undefined when the block was entered, so `let x;`
                    // needs no code.
                    continue;
                case ResultForm::BindingSite:
                    ctx.ec.add_instruction_with_binding_site(I::ResolveBindingAtSite,
                                                             ctx.key_of(r.name), r.site);
                    break;
                case ResultForm::GlobalSite:
                    ctx.ec.add_instruction_with_binding_site(I::ResolveGlobalAtSite,
                                                             ctx.key_of(r.name), r.site);
                    break;
                case ResultForm::UninitializedBinding:
                    unreachable_code();
                default:
                    break;
            }
            // The reference is resolved by now, either by the site instructions above or by
            // resolve_declared_binding itself, and the binding gets its undefined.
            ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
            ctx.ec.push_opcode(I::InitializeReferencedBinding);
            continue;
        }
        std::optional<ExpressionResult> target = initialise_identifier(ctx, id, decl.init);
        initialised();
        if (!target) return done(true);
        // A lexical binding is initialised. A `var` is an ordinary assignment, which can fail and
        // be found abrupt, and then the remaining declarators are not compiled.
        if (lexical) {
            ctx.compile_put_value(*target, false);
        } else if (ctx.store_to_binding(*target)) {
            return done(true);
        }
    }
    return done(false);
}

// ---- dispatch
// --------------------------------------------------------------------------------------------------

namespace {

// Whether a declaration statement runs code that writes the result register:
// an initialiser, or a lexical binding set to undefined.
bool declaration_writes_result(const ast::VariableDeclaration& d) {
    if (is_lexical(d.kind)) return true;
    for (const ast::VariableDeclarator& decl : d.declarations)
        if (decl.init.tag != ET::Absent) return true;
    return false;
}

StatementCompletion compile_statement_of_kind(CompileContext& ctx, const ast::Statement& s) {
    switch (s.tag) {
        case ST::BlockStatement:
            return compile_block(ctx, *s.as<ast::BlockStatement>());
        case ST::BreakStatement: {
            const ast::BreakStatement& b = *s.as<ast::BreakStatement>();
            compile_break(ctx, b.has_label ? std::optional<std::string_view>(b.label.name.view())
                                           : std::nullopt);
            // The abrupt answer ends the enclosing statement list, whether the jump went to its
            // target or to a finally block on the way.
            return StatementCompletion::abrupt_with(AbruptKind::Break);
        }
        case ST::ContinueStatement: {
            const ast::ContinueStatement& c = *s.as<ast::ContinueStatement>();
            compile_continue(ctx, c.has_label ? std::optional<std::string_view>(c.label.name.view())
                                              : std::nullopt);
            return StatementCompletion::abrupt_with(AbruptKind::Continue);
        }
        case ST::DebuggerStatement:
            ctx.ec.add_instruction(I::Debug);
            return StatementCompletion::normal_empty();
        case ST::DoWhileStatement:
            return compile_do_while(ctx, *s.as<ast::DoWhileStatement>(), {});
        case ST::EmptyStatement:
            return StatementCompletion::normal_empty();
        case ST::ExpressionStatement:
            return compile_expression_statement(ctx, *s.as<ast::ExpressionStatement>());
        case ST::ForInStatement:
        case ST::ForOfStatement:
        case ST::ForStatement:
        case ST::SwitchStatement:
        case ST::WhileStatement:
            // Without labels the set is empty, and only an unlabelled break or continue can match
            // the loop or switch.
            return compile_labelled_body(ctx, s, {});
        case ST::IfStatement:
            return compile_if(ctx, *s.as<ast::IfStatement>());
        case ST::LabeledStatement:
            return compile_labelled(ctx, *s.as<ast::LabeledStatement>(), {});
        case ST::ReturnStatement:
            return StatementCompletion::abrupt_with(
                compile_return_statement(ctx, *s.as<ast::ReturnStatement>()));
        case ST::ThrowStatement:
            // When the argument itself always throws, the Throw would not be reached and is left
            // out; the statement is abrupt either way.
            if (!compile_expression_value(ctx, s.as<ast::ThrowStatement>()->argument).is_abrupt())
                ctx.ec.add_instruction(I::Throw);
            return abrupt_throw();
        case ST::TryStatement:
            return compile_try(ctx, *s.as<ast::TryStatement>());
        case ST::WithStatement:
            return compile_with(ctx, *s.as<ast::WithStatement>());
        // Declarations complete empty: the completion value so far is kept
        // around the code that writes the result register.
        case ST::VariableDeclaration: {
            const ast::VariableDeclaration& d = *s.as<ast::VariableDeclaration>();
            if (!declaration_writes_result(d))
                return compile_variable_declaration(ctx, d) ? abrupt_throw()
                                                            : StatementCompletion::normal_empty();
            // `5; let x = 1;` completes with 5, although evaluating the initialiser writes the
            // result register.
            const KeptCompletion kept = ctx.keep_completion_value();
            const bool abrupt = compile_variable_declaration(ctx, d);
            ctx.restore_completion_value(kept);
            return abrupt ? abrupt_throw() : StatementCompletion::normal_empty();
        }
        case ST::FunctionDeclaration: {
            const ast::Function* f = s.as<ast::Function>();
            // The function object was made when the scope was entered. What is left for the
            // declaration's own place is the copy to the var, for functions that are bound as one
            // as well.
            if (ctx.is_var_bound_function(f)) copy_block_function_to_var(ctx, *f);
            return StatementCompletion::normal_empty();
        }
        case ST::ClassDeclaration: {
            const KeptCompletion kept = ctx.keep_completion_value();
            const bool abrupt = compile_class_declaration(ctx, *s.as<ast::Class>());
            ctx.restore_completion_value(kept);
            return abrupt ? abrupt_throw() : StatementCompletion::normal_empty();
        }
        case ST::ImportDeclaration:
        case ST::ExportAllDeclaration:
            return StatementCompletion::normal_empty();
        case ST::ExportDefaultDeclaration:
            return compile_export_default(ctx, *s.as<ast::ExportDefaultDeclaration>());
        case ST::ExportNamedDeclaration:
            return compile_export_named(ctx, *s.as<ast::ExportNamedDeclaration>());
        default:
            unreachable_code();
    }
}

}  // namespace

StatementCompletion compile_statement(CompileContext& ctx, const ast::Statement& s) {
    // Emits nothing for code that cannot be reached. The kind Return says nothing about an actual
    // return; it only makes the callers stop as after any abrupt statement.
    if (ctx.ec.unreachable_) return StatementCompletion::abrupt_with(AbruptKind::Return);
    const StatementCompletion completion = compile_statement_of_kind(ctx, s);
    // A statement with a value leaves it in the result register; one that
    // completes empty leaves the state as it found it.
    if (!ctx.completion_value_ignored && !completion.abrupt && completion.has_value)
        ctx.completion_state = CompletionState::InResult;
    return completion;
}

// ---- the script driver
// ------------------------------------------------------------------------------------------

void compile_script_body(CompileContext& ctx, const ast::Program& program) {
    // A directive can only switch strict mode on; a mode set from outside stays.
    if (ast::has_use_strict_in_directives(program.directives)) ctx.strict = true;
    // The plain list is compiled, not a block: no BlockScope is made, so the script's top-level
    // declarations are not bound here.
    compile_statement_list(ctx, program.body);
    if (!ctx.ec.unreachable_) {
        // When completion values are kept, the register holds the script's value and Return hands
        // it out. When they are ignored the register may hold any leftover, so it is set to
        // undefined first.
        if (ctx.completion_value_ignored)
            ctx.ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
        ctx.ec.add_instruction(I::Return);
    }
}

uint32_t compile_script(Agent& agent, const CompileServices& services, const ast::Program& program,
                        const js_semantic::SemanticResult& semantic, CompileOptions options) {
    // The context lives for this one script; everything emitted is gathered in it until finish
    // ends the compilation and gives the answer.
    CompileContext ctx(agent, services, semantic, options);
    compile_script_body(ctx, program);
    return ctx.finish();
}

}  // namespace korva::bytecode
