/*
 * Builds the bytecode of one function or script: instructions are emitted into `ec`, and `finish`
 * packs them into an Executable registered with the agent. While code is emitted, a stack of
 * finaliser entries records what is open at that point (scopes, iterators, stack values, loops),
 * so that jumps and returns can emit the matching exits. Three records must move in step with the
 * instructions: that stack, the compile-time value stack depth and the reachability flag. Reads
 * and writes are chosen from the form of an ExpressionResult, and the scope queries at the end
 * decide which forms a name may take.
 */
#include "korva/korva_vm/compiler/compile_context.h"
#include "korva/korva_vm/compiler/functions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "korva/korva_vm/base/panic.h"
#include "korva/korva_vm/heap/agent.h"
#include "korva/korva_vm/string/string_data.h"
#include "korva/korva_vm/string/strings.h"
#include "korva/korva_vm/value/number.h"
#include "korva/korva_vm/string/small_string.h"
#include "korva/wtf8/text_buffer.h"

namespace korva::bytecode {

using I = Instruction;
using FK = FinaliserKind;

namespace {

[[noreturn]] void unreachable_code() {
    panic("internal error: entered unreachable code");
}

// Kinds that a return has to deal with before it leaves. If none of them is open, compile_return
// emits a bare Return.
bool return_sensitive(FK kind) {
    switch (kind) {
        case FK::StackValue:
        case FK::CompletionValue:
        case FK::IfBranch:
        case FK::SavedCompletion:
        case FK::Finally:
        case FK::ClosingIterator:
        case FK::ForOfLoop:
        case FK::ForAwaitOfLoop:
            return true;
        default:
            return false;
    }
}

// Works on the numeric values of FinaliserKind, not on names: adding or reordering enumerators
// silently changes which entries compile_return unwinds, so both ranges must be checked again
// after such a change.
bool return_exited(FK kind) {
    const uint8_t k = uint8_t(kind);
    return (k >= 4 && k <= 8) || (k >= 12 && k <= 15);
}

// The binding-site cache key of a site's identifier.
BindingSiteCache site_cache(const std::vector<Value>& constants, uint16_t identifier) {
    // 0xFFFF marks a site without an identifier. It and an index past the constants give an empty
    // cache instead of a read out of bounds.
    if (identifier == 0xFFFF || identifier >= constants.size()) return BindingSiteCache{};
    return binding_site_cache_for(constants[identifier]);
}

uint32_t new_executable(ExecutableContext& ec);

// A stand-alone executable that does nothing but throw `message`. It and new_executable call each
// other, but the context made here holds no function expressions, so the recursion ends after one
// level.
uint32_t error_executable(Agent& agent, const CompileServices& services, std::string_view message,
                          uint16_t kind) {
    ExecutableContext ec(agent, services);
    ec.add_instruction_with_constant(I::StoreConstant, String::from_str(agent, message));
    ec.add_instruction_with_immediate(I::ThrowError, kind);
    return new_executable(ec);
}

// Moves the context's tables into an Executable, registers it and returns its handle. The context
// is drained by this, so it serves for one call only.
uint32_t new_executable(ExecutableContext& ec) {
    Agent& agent = ec.agent();
    for (FunctionExpressionRecord& f : ec.function_expressions_) {
        // A handle of 0 means that no code was compiled for this function expression. It gets code
        // that throws a TypeError, so that calling it has something to run.
        if (f.executable == 0)
            f.executable =
                error_executable(agent, ec.services(), "Class constructor was not compiled",
                                 uint16_t(ExceptionType::TypeError));
    }
    Executable e;
    // Code without a switch table keeps none (most functions): a block less
    // per function.
    if (!ec.case_tables_.empty()) {
        // Has to come before `ec.constants_` is moved out below, because building a table entry
        // reads or extends the constants.
        std::vector<CaseTableEntry> tables;
        tables.reserve(ec.case_tables_.size());
        for (std::vector<CasePair>& pairs : ec.case_tables_)
            tables.push_back(make_case_table_entry(std::move(pairs), ec.constants_));
        e.case_tables = std::make_shared<const std::vector<CaseTableEntry>>(std::move(tables));
    }

    std::vector<uint8_t> bytes = std::move(ec.instructions_);
    // The zero tail is part of the stored code: `instruction_length` is taken after this insert
    // and so counts the padding too.
    bytes.insert(bytes.end(), kZeroTailBytes, 0);
    bytes.shrink_to_fit();
    e.instruction_length = uint32_t(bytes.size());
    e.instructions = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));

    auto code = std::make_shared<ExecutableCode>();
    code->instructions = e.instructions;
    // One cache for each recorded site, in the order of the sites. This loop reads the constants,
    // so it too must stay ahead of the move that follows.
    e.binding_site_caches.reserve(ec.site_identifiers_.size());
    for (uint16_t id : ec.site_identifiers_)
        e.binding_site_caches.push_back(site_cache(ec.constants_, id));
    code->constants = std::move(ec.constants_);
    code->constants.shrink_to_fit();
    code->caches = std::move(ec.caches_);
    code->caches.shrink_to_fit();
    e.code = std::move(code);

    e.wide_constants = std::move(ec.wide_constants_);
    e.shapes = std::move(ec.shapes_);
    e.shapes.shrink_to_fit();
    NestedFunctionTables nested;
    nested.function_expressions = std::move(ec.function_expressions_);
    nested.function_expressions.shrink_to_fit();
    nested.arrow_function_expressions = std::move(ec.arrow_function_expressions_);
    nested.arrow_function_expressions.shrink_to_fit();
    nested.class_initializers = std::move(ec.class_initializers_);
    nested.class_initializers.shrink_to_fit();
    e.nested_functions.set(std::move(nested));
    e.direct_argument_count = ec.direct_argument_count_;
    e.executable_word = ec.executable_word_;
    e.executable_byte = ec.executable_byte_;

    return agent.add_executable(std::move(e));
}

}  // namespace

// Options left out get defaults: a missing function compiler becomes the standard one, and a null
// `strings` makes string_memo create a memo of its own on first use.
CompileContext::CompileContext(Agent& agent, const CompileServices& services,
                               const js_semantic::SemanticResult& semantic_result,
                               CompileOptions options)
    : ec(agent, services),
      semantic(semantic_result),
      completion_value_ignored(options.completion_value_ignored),
      strict(options.strict),
      async_generator(options.async_generator),
      global_sites_permitted(options.global_sites_permitted),
      function_compiler(options.function_compiler.compile ? options.function_compiler
                                                          : standard_function_compiler()),
      strings_(options.strings) {
    // Deep enough for most functions at once: growing the stack moves
    // every entry's lists.
    finalisers.reserve(8);
}

// The first message wins; later ones are dropped, so the reported error is the one met earliest.
void CompileContext::record_unsupported(std::string_view message) {
    if (!unsupported_error) unsupported_error = message;
}

// ---- finishing ------------------------------------------------------------------

uint32_t CompileContext::finish() {
    // Three outcomes, all of which yield a usable handle. An unsupported construct takes
    // precedence over an error of the instruction context, and either replaces the whole body with
    // code that throws a SyntaxError. Only the second kind is also noted on the agent, and there
    // too an earlier pending error is kept.
    uint32_t handle;
    if (unsupported_error) {
        handle = finish_with_error(*unsupported_error, kSyntaxErrorKind);
    } else if (auto error = ec.first_error()) {
        if (!agent().pending_compile_error) agent().pending_compile_error = *error;
        handle = finish_with_error(*error, kSyntaxErrorKind);
    } else {
        handle = new_executable(ec);
    }
    finalisers.clear();
    stack_bindings.clear();
    return handle;
}

// Discards what was emitted so far, then puts the message into the result register, where
// ThrowError finds it. The order of the two instructions matters for that reason.
uint32_t CompileContext::finish_with_error(std::string_view message, uint16_t kind) {
    ec.reset_for_error();
    ec.add_instruction_with_constant(I::StoreConstant, String::from_str(agent(), message));
    ec.add_instruction_with_immediate(I::ThrowError, kind);
    return new_executable(ec);
}

// ---- finaliser stack ---------------------------------------------------------------

FinaliserEntry& CompileContext::push_finaliser(FinaliserKind kind) {
    // The returned reference holds only until the next push, which may grow the stack and move its
    // entries. Fill in labels or lists before pushing anything else.
    finalisers.emplace_back();
    finalisers.back().kind = kind;
    return finalisers.back();
}

// The expected kind is a nesting check: an enter and an exit that do not pair up stop the compiler
// here, rather than producing code that unwinds the wrong thing.
void CompileContext::pop_finaliser(FinaliserKind kind) {
    if (finalisers.empty()) panic("finaliser stack popped while empty");
    if (finalisers.back().kind != kind) unreachable_code();
    finalisers.pop_back();
}

// Like pop_finaliser, but hands the entry over, so that its collected break and continue operands
// can still be patched after it has left the stack.
FinaliserEntry CompileContext::take_finaliser(FinaliserKind kind) {
    if (finalisers.empty()) panic("finaliser stack popped while empty");
    if (finalisers.back().kind != kind) unreachable_code();
    FinaliserEntry entry = std::move(finalisers.back());
    finalisers.pop_back();
    return entry;
}

// Emits the code that leaves one entry but does not pop the entry, because the statement around it
// is still being compiled and may have further exits. `settled` tells that the result register
// already holds the final value, so no undefined has to be supplied for an empty one.
void CompileContext::emit_finaliser_exit(FinaliserKind kind, bool settled) {
    // Pushes undefined, then UpdateEmpty takes it off again and uses it only where the register is
    // empty. The value stack ends at the height it had, which is why no depth is counted here.
    auto undefined_update = [&] {
        ec.add_instruction_with_constant(I::LoadConstant, Value::undefined());
        ec.add_instruction(I::UpdateEmpty);
    };
    switch (kind) {
        case FK::Label:
        case FK::CompletionValue:
            return;
        case FK::LexicalScope:
            return ec.add_instruction(I::ExitDeclarativeEnvironment);
        case FK::VariableScope:
            return ec.add_instruction(I::ExitVariableEnvironment);
        case FK::PrivateScope:
            return ec.add_instruction(I::ExitPrivateEnvironment);
        case FK::StackValue:
            return ec.push_opcode(I::PopStack);
        case FK::ExceptionTarget:
            return ec.add_instruction(I::PopExceptionJumpTarget);
        case FK::IfBranch:
            if (!settled) undefined_update();
            return;
        // After the optional default the register is filled, so the last UpdateEmpty merely takes
        // the completion saved by enter_finally_code off the stack. An abrupt exit from a finally
        // block thereby overrides the saved value.
        case FK::SavedCompletion:
            if (!settled) undefined_update();
            ec.add_instruction(I::UpdateEmpty);
            return;
        // A finally block cannot be left by unwinding alone, since its code has to run. Callers
        // stop above this entry and jump to it, as compile_return does.
        case FK::Finally:
            unreachable_code();
        case FK::Loop:
            ec.add_instruction(I::PopExceptionJumpTarget);
            ec.add_instruction(I::UpdateEmpty);
            return;
        case FK::Switch:
            return ec.add_instruction(I::UpdateEmpty);
        // Undoes begin_iterator in reverse, handler first and iterator second, without calling the
        // iterator's return().
        case FK::Iterator:
            ec.add_instruction(I::PopExceptionJumpTarget);
            ec.add_instruction(I::IteratorPop);
            return;
        case FK::ClosingIterator:
            ec.add_instruction(I::PopExceptionJumpTarget);
            close_and_pop_iterator();
            return;
        // The loop's handler goes first, so an error thrown by the iterator's return() propagates
        // outward instead of landing in the loop's own handler. The completion is settled before
        // the close runs.
        case FK::ForOfLoop:
            ec.add_instruction(I::PopExceptionJumpTarget);
            ec.add_instruction(I::UpdateEmpty);
            ec.add_instruction(I::IteratorClose);
            return;
        case FK::ForAwaitOfLoop:
            ec.add_instruction(I::PopExceptionJumpTarget);
            ec.add_instruction(I::UpdateEmpty);
            ec.add_instruction(I::AsyncIteratorClose);
            // The result of return() must be an object, or a TypeError with this text is raised.
            // The Store after it takes the value on top of the stack back into the result
            // register, which the check had been using.
            ec.add_instruction_with_identifier(
                I::VerifyIsObject,
                key_of(string_constant("iterator.return() returned a non-object value")));
            ec.push_opcode(I::Store);
            return;
        case FK::None:
            unreachable_code();
    }
}

// ---- completion values ----------------------------------------------------------------

KeptCompletion CompileContext::keep_completion_value() {
    // Puts the completion so far out of reach of a statement whose own value must not count, such
    // as one that yields an empty completion. The returned record must go to
    // restore_completion_value, in nested order, since the value sits on the stack in between.
    KeptCompletion kept{completion_state, false};
    if (completion_value_ignored || ec.unreachable_) return kept;
    if (completion_state == CompletionState::InResult) {
        push_stack_value();
        kept.on_stack = true;
    } else if (completion_state == CompletionState::Either) {
        // The register's value replaces the undefined pushed first; an
        // empty register keeps undefined.
        ec.add_instruction_with_constant(I::LoadConstant, Value::undefined());
        // LoadReplace overwrites the top slot instead of adding one, so the slot is counted once,
        // for the undefined pushed before it.
        record_stack_value();
        ec.add_instruction(I::LoadReplace);
        kept.on_stack = true;
    }
    return kept;
}

// Undoes keep_completion_value. Say the state was Either and the register held 5: the stack holds
// 5, the statement leaves 9 in the register, Empty clears the 9 and UpdateEmpty takes the 5 back.
void CompileContext::restore_completion_value(const KeptCompletion& kept) {
    if (completion_value_ignored) return;
    if (kept.on_stack && kept.state == CompletionState::InResult) {
        pop_stack_value_into_result();
    } else if (kept.on_stack) {
        // Only the bookkeeping happens here; the UpdateEmpty below does the actual pop. The
        // bookkeeping must run even in unreachable code, or later slots would be numbered wrongly.
        forget_stack_value();
        if (!ec.unreachable_) {
            ec.add_instruction(I::Empty);
            ec.add_instruction(I::UpdateEmpty);
        }
    } else if (!ec.unreachable_) {
        // The completion stays empty: what the statement left goes.
        ec.add_instruction(I::Empty);
    }
    // Either turns into InResult because the undefined pushed earlier has filled the case of an
    // empty register.
    completion_state =
        kept.state == CompletionState::Either ? CompletionState::InResult : kept.state;
}

// ---- stack values ---------------------------------------------------------------------

void CompileContext::push_stack_value() {
    ec.add_instruction(I::Load);
    record_stack_value();
}

void CompileContext::push_stack_value_copy() {
    ec.add_instruction(I::LoadCopy);
    record_stack_value();
}

// Counts a slot that an instruction has just pushed and emits nothing itself. The StackValue entry
// makes the exits of emit_finaliser_exit pop the slot again, so depth and entry must change
// together.
void CompileContext::record_stack_value() {
    ++ec.stack_depth_;
    push_finaliser(FK::StackValue);
}

// Counterpart of record_stack_value for a value that another instruction takes off the stack.
// Using pop_stack_value there would pop twice.
void CompileContext::forget_stack_value() {
    pop_finaliser(FK::StackValue);
    if (ec.stack_depth_ == 0) panic("value stack depth below zero");
    --ec.stack_depth_;
}

// Reserves a stack slot as the home of a binding. The slot starts with the register's value or
// with undefined, so that a read before any assignment finds a value.
void CompileContext::push_stack_value_or_undefined(uint32_t symbol, bool value_in_result) {
    if (value_in_result)
        ec.add_instruction(I::Load);
    else
        ec.add_instruction_with_constant(I::LoadConstant, Value::undefined());
    // Must precede record_stack_value: the slot number is the depth before the push. At depth 3
    // the binding gets slot 3 and the depth becomes 4.
    stack_bindings.push_back({StackBindingKind::Binding, symbol, ec.stack_depth_});
    record_stack_value();
}

// Drops the innermost entry whatever its kind, so it fits both push_stack_value and
// push_completion_value. The counts change in unreachable code as well, while the instruction is
// left out there.
void CompileContext::pop_stack_value_into_result() {
    if (finalisers.empty()) panic("finaliser stack popped while empty");
    finalisers.pop_back();
    if (ec.stack_depth_ == 0) panic("value stack depth below zero");
    --ec.stack_depth_;
    if (!ec.unreachable_) ec.push_opcode(I::Store);
}

void CompileContext::pop_stack_value() {
    if (finalisers.empty()) panic("finaliser stack popped while empty");
    finalisers.pop_back();
    if (ec.stack_depth_ == 0) panic("value stack depth below zero");
    --ec.stack_depth_;
    if (!ec.unreachable_) ec.push_opcode(I::PopStack);
}

// Pushes the constant or the register's value and returns its slot: at depth 2 the value lands in
// slot 2 and the depth becomes 3. The CompletionValue entry emits nothing on exit, unlike a
// StackValue, so whoever leaves the region has to consume the value.
uint32_t CompileContext::push_completion_value(std::optional<Value> constant) {
    if (constant)
        ec.add_instruction_with_constant(I::LoadConstant, *constant);
    else
        ec.add_instruction(I::Load);
    const uint32_t slot = ec.stack_depth_++;
    push_finaliser(FK::CompletionValue);
    return slot;
}

// Slots are released in the reverse order of their reservation, as the last binding is assumed to
// be the one on top of the value stack.
void CompileContext::release_stack_binding() {
    pop_finaliser(FK::StackValue);
    if (stack_bindings.empty()) panic("stack binding released without a reserved slot");
    // Both lookups refer to a slot that is about to go. Left set, arguments_object_slot and
    // forwarding_list_slot would go on handing out a slot that other values may reuse.
    if (stack_bindings.back().kind == StackBindingKind::ArgumentsObject) {
        arguments_slot.reset();
        forwarding_slot.reset();
    }
    stack_bindings.pop_back();
    if (ec.stack_depth_ == 0) panic("value stack depth below zero");
    --ec.stack_depth_;
    if (!ec.unreachable_) ec.push_opcode(I::PopStack);
}

// Brings the run-time stack down to the height the compiler counts at this point, for places that
// can be reached with surplus values on it.
void CompileContext::truncate_stack_to_depth() {
    ec.add_instruction_with_immediate(I::TruncateStack, ec.stack_depth_);
}

// Kind and symbol must both match, so a slot reserved for another purpose under the same symbol is
// not returned. No match means that the binding has no slot.
std::optional<uint32_t> CompileContext::stack_slot_of(uint32_t symbol,
                                                      StackBindingKind kind) const {
    for (const StackBinding& b : stack_bindings)
        if (b.kind == kind && b.symbol == symbol) return b.slot;
    return std::nullopt;
}

// ---- jumps ------------------------------------------------------------------------------

uint32_t CompileContext::emit_jump() {
    return ec.add_jump_instruction(I::Jump);
}
uint32_t CompileContext::emit_jump(Instruction op) {
    return ec.add_jump_instruction(op);
}

void CompileContext::patch_jump(uint32_t operand, uint32_t target) {
    ec.write_target(operand, target);
}

// Lands a list of jumps at the current end of the code. A final Jump that would only skip to the
// next instruction is removed: with its opcode at 20 the operand is 21, and 21 + 4 equals a length
// of 25, so the code is cut back to 20. Only the last operand is tested, so the newest jump
// belongs at the end of the list.
void CompileContext::patch_jumps_to_here(JumpList jumps) {
    if (!jumps.empty() && ec.unreachable_ && jumps.back() + 4 == ec.length() &&
        ec.instruction_back_is(0, I::Jump)) {
        ec.remove_instructions_from(jumps.back() - 1, 1);
        jumps.pop_back();
    }
    // Taken after the removal, because the position has moved back by then. It runs for an empty
    // list too: the removed jump's path now falls through to here, so the place must still count
    // as reachable.
    const uint32_t here = ec.mark_jump_target();
    for (uint32_t operand : jumps) ec.write_target(operand, here);
}

void CompileContext::patch_jump_to_here(uint32_t operand) {
    patch_jumps_to_here(JumpList{operand});
}

// ---- environments, loops, exception targets ------------------------------------------------

void CompileContext::enter_declarative_environment() {
    ec.add_instruction(I::EnterDeclarativeEnvironment);
    push_finaliser(FK::LexicalScope);
}

void CompileContext::exit_declarative_environment() {
    pop_finaliser(FK::LexicalScope);
    if (!ec.unreachable_) ec.add_instruction(I::ExitDeclarativeEnvironment);
}

void CompileContext::exit_private_environment() {
    pop_finaliser(FK::PrivateScope);
    if (!ec.unreachable_) ec.add_instruction(I::ExitPrivateEnvironment);
}

// The variable environment lies inside the lexical one, so both the entries and the instructions
// are undone from the inside out.
void CompileContext::exit_variable_environment() {
    pop_finaliser(FK::VariableScope);
    pop_finaliser(FK::LexicalScope);
    if (!ec.unreachable_) {
        ec.add_instruction(I::ExitVariableEnvironment);
        ec.add_instruction(I::ExitDeclarativeEnvironment);
    }
}

// Returns the operand of the loop's exception target, which the caller has to patch to the
// handler. The labels are stored first, while the reference to the new entry is still good.
uint32_t CompileContext::enter_loop(LabelSet labels) {
    FinaliserEntry& entry = push_finaliser(FK::Loop);
    entry.labels = std::move(labels);
    return ec.add_jump_instruction(I::PushExceptionJumpTarget);
}

// Continues go to the given target, while breaks land here and share the tail with normal
// fall-through. A break therefore arrives with the loop's handler and its completion value still
// in place.
void CompileContext::exit_loop(uint32_t continue_target) {
    FinaliserEntry entry = take_finaliser(FK::Loop);
    for (uint32_t operand : entry.continues) ec.write_target(operand, continue_target);
    // Read before the breaks are patched, since marking a jump target changes the flag. The
    // patching is skipped for an empty list for the same reason: an endless loop without a break
    // must leave the code after it unreachable.
    const bool reachable = !ec.unreachable_;
    const bool any_break = !entry.breaks.empty();
    if (any_break) patch_jumps_to_here(std::move(entry.breaks));
    if (reachable || any_break) {
        ec.add_instruction(I::PopExceptionJumpTarget);
        ec.add_instruction(I::UpdateEmpty);
    }
}

// An `if` whose branch yields no value completes with undefined: `if (x) {}` evaluates to
// undefined, not to the value of the statement before it. Nothing is needed when no one reads the
// completion or the branch cannot reach its end.
void CompileContext::exit_if_branch(bool branch_abrupt) {
    pop_finaliser(FK::IfBranch);
    if (completion_value_ignored || branch_abrupt || ec.unreachable_) return;
    ec.add_instruction_with_constant(I::LoadConstant, Value::undefined());
    ec.add_instruction(I::UpdateEmpty);
}

// The returned operand must be patched to the code that handles the exception. The body is then
// compiled with ExceptionTarget on the stack, so that jumps out of it also remove the handler.
uint32_t CompileContext::enter_try_block() {
    const uint32_t operand = ec.add_jump_instruction(I::PushExceptionJumpTarget);
    push_finaliser(FK::ExceptionTarget);
    return operand;
}

void CompileContext::exit_try_block() {
    pop_finaliser(FK::ExceptionTarget);
    if (!ec.unreachable_) ec.add_instruction(I::PopExceptionJumpTarget);
}

// Expects the iterable in the result register. `kind` settles how exits treat the iterator later:
// Iterator just pops it, ClosingIterator closes and pops it, and the for-of kinds also settle the
// completion. The returned operand belongs to the handler that runs when the body throws.
uint32_t CompileContext::begin_iterator(bool async, FinaliserKind kind) {
    push_finaliser(kind);
    ec.add_instruction(async ? I::GetIteratorAsync : I::GetIteratorSync);
    return ec.add_jump_instruction(I::PushExceptionJumpTarget);
}

// Closes the iterator under a temporary handler, so that it leaves the iterator stack even when
// its return() throws. On success the handler and the iterator are popped and a jump skips the
// rest; on failure the iterator is popped and the error thrown again.
void CompileContext::close_and_pop_iterator() {
    const uint32_t failed = ec.add_jump_instruction(I::PushExceptionJumpTarget);
    ec.add_instruction(I::IteratorClose);
    ec.add_instruction(I::PopExceptionJumpTarget);
    ec.add_instruction(I::IteratorPop);
    const uint32_t over = emit_jump();
    // This path has no PopExceptionJumpTarget, since the throw that led here has already used the
    // target up.
    patch_jump_to_here(failed);
    ec.add_instruction(I::IteratorPop);
    ec.add_instruction(I::Throw);
    patch_jump_to_here(over);
}

// The ending for an iterator that needs no closing, for instance one that has run to its end.
void CompileContext::end_iterator() {
    ec.add_instruction(I::PopExceptionJumpTarget);
    ec.add_instruction(I::IteratorPop);
}

// Parks the pending completion on the stack while the finally block runs. An empty one is turned
// into undefined first, unless the caller says it is settled, so the parked value is never empty.
void CompileContext::enter_finally_code(bool settled) {
    push_finaliser(FK::SavedCompletion);
    if (!settled) {
        ec.add_instruction_with_constant(I::LoadConstant, Value::undefined());
        ec.add_instruction(I::UpdateEmpty);
    }
    // The slot is counted by hand because its entry is SavedCompletion; record_stack_value would
    // add a StackValue entry, with a different exit, on top.
    ec.push_opcode(I::Load);
    ++ec.stack_depth_;
    begin_completion_region();
}

// A finally block that ends normally has its own value discarded: the Store overwrites the
// register with the parked one.
void CompileContext::exit_finally_code() {
    pop_finaliser(FK::SavedCompletion);
    if (ec.stack_depth_ == 0) panic("value stack depth below zero");
    --ec.stack_depth_;
    if (!ec.unreachable_) ec.push_opcode(I::Store);
    // The saved value is back, never empty: undefined replaced an empty one.
    if (!completion_value_ignored) completion_state = CompletionState::InResult;
}

// Emits a return in one of three ways, depending on the open entries. The entries stay on the
// stack in each case, because the code after the return is still compiled inside them. In an async
// generator the operand is awaited first, while the surrounding handlers are still active, so a
// rejection can be caught there.
void CompileContext::compile_return(bool has_value) {
    if (has_value && async_generator) ec.add_instruction(I::Await);
    bool sensitive = false;
    std::optional<size_t> nearest_finally;
    // Runs from the innermost entry outward, so the first Finally met is the nearest one.
    for (size_t i = finalisers.size(); i-- > 0;) {
        if (return_sensitive(finalisers[i].kind)) sensitive = true;
        if (finalisers[i].kind == FK::Finally && !nearest_finally) nearest_finally = i;
    }
    // Scopes, labels, plain loops, switches and exception targets need no unwinding code here;
    // Return leaves them as it is.
    if (!sensitive) {
        ec.add_instruction(I::Return);
        return;
    }
    if (nearest_finally) {
        // Unwinds what lies above the Finally entry, innermost first. With five entries and the
        // Finally at index 2, entries 4 and 3 are exited. The jump is then recorded in that entry,
        // whose owner patches it to a copy of the finally code that ends in the return.
        for (size_t i = finalisers.size(); i-- > *nearest_finally + 1;)
            emit_finaliser_exit(finalisers[i].kind, true);
        const uint32_t operand = emit_jump();
        finalisers[*nearest_finally].returns.push_back(operand);
        return;
    }
    // Without a finally block the whole stack is walked, but only the kinds picked by
    // return_exited emit code; the others end with the function.
    for (size_t i = finalisers.size(); i-- > 0;)
        if (return_exited(finalisers[i].kind)) emit_finaliser_exit(finalisers[i].kind, true);
    ec.add_instruction(I::Return);
}

// ---- reads and writes ---------------------------------------------------------------------------

void CompileContext::emit_throw_error(std::string_view message, ExceptionType kind) {
    ec.add_instruction_with_constant(I::StoreConstant, String::from_str(agent(), message));
    ec.add_instruction_with_immediate(I::ThrowError, uint32_t(kind));
}

namespace {

std::string uninitialized_message(std::string_view name) {
    std::string m = "can't access lexical declaration '";
    m.append(name).append("' before initialization");
    return m;
}

}  // namespace

// Turns a result of any form into a value in the result register. False means that the emitted
// code always throws or has already ended, so the caller can stop compiling the expression.
bool CompileContext::compile_get_value(const ExpressionResult& r) {
    switch (r.form) {
        case ResultForm::StackSlot:
            ec.add_instruction_with_immediate(I::GetValueFromIndex, r.slot);
            return true;
        case ResultForm::ResolvedReference:
        case ResultForm::RuntimeReference:
            ec.add_instruction(I::GetValue);
            return true;
        case ResultForm::KeyedReference:
            // An empty name means that the key was only known at run time, as in `a[k]`, so there
            // is no identifier to attach a property cache to.
            if (r.name.is_empty()) {
                ec.add_instruction(I::GetValue);
                return true;
            }
            ec.add_instruction_with_cache(I::GetValueWithCache, key_of(r.name));
            return true;
        case ResultForm::NamedReference:
            ec.add_instruction_with_cache(I::GetValueWithCache, key_of(r.name));
            return true;
        case ResultForm::BindingSite:
            compile_get_binding_site(r.name, r.site, r.kept_flag != 0, r.kept_key);
            return true;
        case ResultForm::GlobalSite: {
            // The global `undefined`, `NaN` and `Infinity` can be neither written nor redefined,
            // so a constant replaces the lookup. This relies on the name having been resolved to
            // the global scope; a local variable called `undefined` arrives in another form.
            if (r.name.is_small_string() || r.name.is_heap_string()) {
                const std::string text = string_value_text(agent(), r.name);
                if (text == "undefined") {
                    ec.add_instruction_with_constant(I::StoreConstant, Value::undefined());
                    return true;
                }
                if (text == "NaN") {
                    ec.add_instruction_with_constant(I::StoreConstant,
                                                     Number::from_f64(agent(), std::nan("")));
                    return true;
                }
                if (text == "Infinity") {
                    ec.add_instruction_with_constant(
                        I::StoreConstant,
                        Number::from_f64(agent(), std::numeric_limits<double>::infinity()));
                    return true;
                }
            }
            ec.add_instruction_with_binding_site(I::GetGlobalAtSite, key_of(r.name), r.site);
            return true;
        }
        case ResultForm::UninitializedBinding:
            emit_throw_error(uninitialized_message(r.text), ExceptionType::ReferenceError);
            return false;
        case ResultForm::Value:
            return true;
        case ResultForm::Abrupt:
            return false;
    }
    return true;
}

// The read half of an operation that writes back, such as `a.b += 1`: the reference survives the
// read, so the object and key are evaluated once.
bool CompileContext::compile_get_value_keep_reference(const ExpressionResult& r) {
    switch (r.form) {
        case ResultForm::ResolvedReference:
        case ResultForm::RuntimeReference:
            ec.add_instruction(I::GetValueKeepReference);
            return true;
        case ResultForm::KeyedReference:
            if (r.name.is_empty()) {
                ec.add_instruction(I::GetValueKeepReference);
                return true;
            }
            ec.add_instruction_with_cache(I::GetValueWithCacheKeepReference, key_of(r.name));
            return true;
        case ResultForm::NamedReference:
            ec.add_instruction_with_cache(I::GetValueWithCacheKeepReference, key_of(r.name));
            return true;
        case ResultForm::GlobalSite:
            ec.add_instruction_with_binding_site(I::GetGlobalAtSite, key_of(r.name), r.site);
            return true;
        // A stack slot or a binding site is found again from the numbers in `r`, so a plain read
        // loses nothing that the later write needs.
        default:
            return compile_get_value(r);
    }
}

// Initialises a binding, in contrast to store_to_binding, which assigns: this is what ends the
// uninitialised state of `let`, `const` and `class`. `value_in_place` is for a slot that already
// received its value when it was pushed.
void CompileContext::compile_put_value(const ExpressionResult& r, bool value_in_place) {
    switch (r.form) {
        case ResultForm::StackSlot:
            if (!value_in_place) ec.add_instruction_with_immediate(I::PutValueToIndex, r.slot);
            return;
        // A site only says where to look, so a reference has to be resolved first for
        // InitializeReferencedBinding to act on. The reference forms below have theirs already.
        case ResultForm::BindingSite:
            ec.add_instruction_with_binding_site(I::ResolveBindingAtSite, key_of(r.name), r.site);
            ec.push_opcode(I::InitializeReferencedBinding);
            return;
        case ResultForm::GlobalSite:
            ec.add_instruction_with_binding_site(I::ResolveGlobalAtSite, key_of(r.name), r.site);
            ec.push_opcode(I::InitializeReferencedBinding);
            return;
        case ResultForm::ResolvedReference:
        case ResultForm::RuntimeReference:
        case ResultForm::NamedReference:
        case ResultForm::KeyedReference:
            ec.push_opcode(I::InitializeReferencedBinding);
            return;
        default:
            unreachable_code();
    }
}

void CompileContext::compile_get_binding_site(Value key, uint16_t site, bool kept,
                                              uint16_t kept_key) {
    if (!kept) {
        ec.add_instruction_with_binding_site(I::GetBindingAtSite, key_of(key), site);
        return;
    }
    // A kept read is announced to the context and uses an instruction with two more operands, the
    // kept key and a zero. They must follow it directly, since whatever is emitted in between
    // would be decoded as operands.
    ec.note_kept_read(kept_key);
    ec.add_instruction_with_binding_site(I::GetBindingAtSiteOnce, key_of(key), site);
    ec.add_index(kept_key);
    ec.add_index(0);
}

// Expects the base object in the result register and leaves a property reference. The name is
// returned only with the identifier form, which is what makes compile_get_value and
// store_to_binding use a property cache.
ExpressionResult CompileContext::compile_property_key(std::string_view name) {
    const Value key = string_constant(name);
    ExpressionResult r;
    r.form = ResultForm::KeyedReference;
    if (ec.can_add_identifier(key_of(key))) {
        ec.add_instruction_with_identifier(I::EvaluatePropertyAccessWithIdentifierKey, key_of(key));
        r.name = key;
        return r;
    }
    // When the key no longer fits as an identifier operand, the access is done like
    // `base["name"]`: the base moves to the stack, the key takes the register, and the name in `r`
    // stays empty.
    push_stack_value();
    ec.add_instruction_with_constant(I::StoreConstant, key);
    // The access instruction below takes the base off the stack, so only the count is corrected
    // here and no pop is emitted.
    forget_stack_value();
    ec.add_instruction(I::EvaluatePropertyAccessWithExpressionKey);
    return r;
}

// Assigns the result register to an existing binding or property. Returns true when the emitted
// code always throws, as for a const slot or a name still in its dead zone.
bool CompileContext::store_to_binding(const ExpressionResult& r) {
    switch (r.form) {
        case ResultForm::StackSlot:
            // For a stack slot the flag tells whether it may be assigned to. A slot has no
            // run-time record of being const, so the TypeError has to be emitted here.
            if (r.flag) {
                ec.add_instruction_with_immediate(I::PutValueToIndex, r.slot);
                return false;
            } else {
                std::string m = "invalid assignment to const '";
                m.append(wtf8_to_string_lossy(string_value_text(agent(), r.name))).append("'");
                emit_throw_error(m, ExceptionType::TypeError);
                return true;
            }
        case ResultForm::ResolvedReference:
            ec.add_instruction(I::PutValue);
            return false;
        case ResultForm::BindingSite:
            ec.add_instruction_with_binding_site(I::PutBindingAtSite, key_of(r.name), r.site);
            return false;
        case ResultForm::GlobalSite:
            if (r.flag) {
                ec.add_instruction_with_binding_site(I::PutGlobalAtSite, key_of(r.name), r.site);
            } else {
                ec.add_instruction_with_binding_site(I::ResolveGlobalAtSite, key_of(r.name),
                                                     r.site);
                ec.add_instruction_with_binding_site(I::PutValueAtSite, key_of(r.name), r.site);
            }
            return false;
        case ResultForm::RuntimeReference:
            if (r.has_site)
                ec.add_instruction_with_binding_site(I::PutValueAtSite, key_of(r.name), r.site);
            else
                ec.add_instruction(I::PutValue);
            return false;
        case ResultForm::NamedReference:
            ec.add_instruction_with_cache(I::PutValueWithCache, key_of(r.name));
            return false;
        case ResultForm::KeyedReference:
            if (r.name.is_empty())
                ec.add_instruction(I::PutValue);
            else
                ec.add_instruction_with_cache(I::PutValueWithCache, key_of(r.name));
            return false;
        case ResultForm::UninitializedBinding:
            emit_throw_error(uninitialized_message(r.text), ExceptionType::ReferenceError);
            return true;
        default:
            panic("store to a result that is no reference");
    }
}

// ---- strings
// ------------------------------------------------------------------------------------------

StringMemo::StringMemo(uint32_t slot_count) : slots_(slot_count) {}

Value StringMemo::string(Agent& agent, std::string_view text) {
    // Short texts are values of their own, and no heap string.
    if (text.size() <= kSmallStringMax) return String::from_str(agent, text);
    // The slots hold heap indices that the collector does not know about, so after a collection
    // they may refer to other strings. A changed counter therefore empties the whole memo before
    // any slot is read.
    if (collections_ != agent.collection_counter) {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        collections_ = agent.collection_counter;
    }
    // The first and the last eight bytes and the length: enough to tell
    // the names of one program apart, and cheap. A clash costs a miss.
    uint64_t head, tail;
    // Both copies need at least eight bytes. The early return for short texts provides that as
    // long as kSmallStringMax is 7 or more. Between 8 and 15 bytes the two parts simply overlap.
    std::memcpy(&head, text.data(), 8);
    std::memcpy(&tail, text.data() + text.size() - 8, 8);
    uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ text.size();
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    const uint32_t hash = uint32_t(h >> 32);
    // The mask works as a remainder only for a power of two: 64 slots give the mask 63. Each hash
    // has a single slot, and a newer text replaces the older one.
    Slot& slot = slots_[hash & (slots_.size() - 1)];
    // Hash and length are a cheap filter; the full comparison decides, as two texts that differ
    // only in the middle can share both.
    if (slot.hash == hash && slot.size == text.size()) {
        const bool same = agent.heap.strings[StringIndex{slot.string.heap_index()}].with_text(
            [&](Text t) { return t.view() == text; });
        if (same) return slot.string;
    }
    const Value made = String::from_str(agent, text);
    slot = Slot{made, hash, uint32_t(text.size())};
    return made;
}

StringMemo* CompileContext::string_memo() {
    if (!strings_) {
        // About one slot per 128 bytes of source, within bounds.
        const size_t wanted = semantic.source_text.size() / 128;
        // For 100,000 bytes of source, 781 slots are wanted and doubling from 64 stops at 1024.
        // Starting at 64 and doubling keeps the count a power of two, which StringMemo's mask
        // requires.
        uint32_t slots = 64;
        while (slots < wanted && slots < 4096) slots *= 2;
        own_strings_ = std::make_unique<StringMemo>(slots);
        strings_ = own_strings_.get();
    }
    return strings_;
}

Value CompileContext::string_constant(std::string_view text) {
    return string_memo()->string(agent(), text);
}

// With `lone_surrogates` set, the text carries each lone surrogate as U+FFFD followed by four
// lower-case hex digits, and these are decoded to WTF-8. A genuine U+FFFD must be written the same
// way, with the digits fffd, since every marker is decoded.
Value CompileContext::create_string_literal(std::string_view text, bool lone_surrogates) {
    if (!lone_surrogates) return string_constant(text);
    static constexpr std::string_view kMarker = "\xEF\xBF\xBD";  // U+FFFD
    std::string out;
    out.reserve(text.size());
    auto push_code_point = [&](uint32_t cp) {
        uint8_t bytes[4];
        const uint32_t n = wtf8::encode_code_point(cp, bytes);
        out.append(reinterpret_cast<const char*>(bytes), n);
    };
    size_t at = 0;
    while (true) {
        const size_t found = text.find(kMarker, at);
        if (found == std::string_view::npos) break;
        out.append(text.substr(at, found - at));
        const size_t digits = found + kMarker.size();
        if (digits + 4 > text.size()) panic("a lone-surrogate marker without its four digits");
        uint32_t unit = 0;
        for (size_t i = 0; i < 4; ++i) {
            const char c = text[digits + i];
            uint32_t d;
            if (c >= '0' && c <= '9')
                d = uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = uint32_t(c - 'a' + 10);
            else
                panic("a lone-surrogate marker without its four digits");
            unit = unit * 16 + d;
        }
        const size_t n = out.size();
        // WTF-8 does not allow a surrogate pair as two separate units, so a trail unit is merged
        // with a lead just written. For d83d then de00, the bytes ED A0 BD give back 0xD83D, are
        // cut off, and 0x10000 + (0x3D << 10) + 0x200 yields U+1F600.
        if (unit >= 0xDC00 && unit <= 0xDFFF && n >= 3 &&
            wtf8::is_lead_surrogate(reinterpret_cast<const uint8_t*>(out.data()) + n - 3)) {
            const uint32_t high = 0xD000u + ((uint32_t(uint8_t(out[n - 2])) & 0x3F) << 6) +
                                  (uint32_t(uint8_t(out[n - 1])) & 0x3F);
            out.resize(n - 3);
            push_code_point(0x10000u + ((high - 0xD800u) << 10) + (unit - 0xDC00u));
        } else {
            push_code_point(unit);
        }
        // Continues after the marker and its digits, so decoded output is never searched again.
        at = digits + 4;
    }
    out.append(text.substr(at));
    return String::from_str(agent(), out);
}

// ---- binding placement
// ------------------------------------------------------------------------------------

bool CompileContext::must_live_in_environment(uint32_t symbol) const {
    using namespace js_semantic;
    // Decides whether a binding needs a real environment (true) or can be a stack slot (false). A
    // slot works only if every use is known at compile time and runs in the same frame, so each
    // check below looks for a way to break that. A wrong true costs speed, a wrong false gives
    // wrong code.
    const Scoping& s = scoping();
    const AstNodes& nodes = semantic.nodes;
    // A name declared more than once is one binding in a slot only where
    // every declaration is a plain `var` of the same function (`for (var
    // i ...)` in two loops); a parameter, a function, a catch parameter or
    // a lexical declaration among them keeps the environment's rules.
    const std::vector<Redeclaration>& redeclarations = s.symbol_redeclarations(symbol);
    for (const Redeclaration& r : redeclarations) {
        if (r.flags != symbol_flags::FunctionScopedVariable || r.declaration >= nodes.size() ||
            nodes.records[r.declaration].kind != AstKind::VariableDeclarator)
            return true;
    }
    const ScopeId declaring = s.symbol_scope(symbol);
    // Code run by a direct eval can use any visible name, and it finds names through environments,
    // not slots.
    if (s.scope_flags(declaring) & scope_flags::DirectEval) return true;
    const uint32_t sflags = s.symbol_flags(symbol);
    // A lexical declaration of a switch's cases can be reached past, from a
    // later case: only the environment keeps it uninitialised there.
    if ((sflags & (symbol_flags::BlockScopedVariable | symbol_flags::Class)) &&
        !(sflags & symbol_flags::Function)) {
        const NodeId owner = s.scope_node(declaring);
        if (owner < nodes.size() && nodes.records[owner].kind == AstKind::SwitchStatement)
            return true;
    }
    // A var declared inside a `with` body is initialised by name, and the
    // object may not hold it.
    if ((sflags & (symbol_flags::FunctionScopedVariable | symbol_flags::BlockScopedVariable)) ==
        symbol_flags::FunctionScopedVariable) {
        // Climbs from a declaration to its function or to the program. A `with` outside that
        // function does not count, because the var belongs to the function inside it.
        auto inside_with = [&](NodeId node) {
            while (node < nodes.size()) {
                const AstKind kind = nodes.records[node].kind;
                if (kind == AstKind::WithStatement) return true;
                if (kind == AstKind::Function || kind == AstKind::ArrowFunctionExpression ||
                    kind == AstKind::Program)
                    break;
                const NodeId parent = nodes.parents[node];
                // A node that is its own parent is the root; without this test the climb would not
                // end.
                if (parent == node) break;
                node = parent;
            }
            return false;
        };
        if (inside_with(s.symbol_declaration(symbol))) return true;
        for (const Redeclaration& r : redeclarations)
            if (inside_with(r.declaration)) return true;
    }
    // Scopes that a slot cannot be used across. A function may run after the frame is gone, as in
    // `let a = 1; return () => a;`, and a `with` or a direct eval may change what the name means.
    constexpr uint16_t kCrossing = scope_flags::Top | scope_flags::Function |
                                   scope_flags::ClassStaticBlock | scope_flags::TsModuleBlock |
                                   scope_flags::DirectEval | scope_flags::With;
    return s.any_resolved_reference(symbol, [&](ReferenceId ref) {
        const ReferenceRecord& rec = s.reference(ref);
        if (!(sflags & symbol_flags::BlockScopedVariable) && rec.node < nodes.size() &&
            nodes.records[rec.node].kind == AstKind::UnaryExpression &&
            (nodes.records[rec.node].flags & node_flags::Delete))
            return true;
        // Walks from the reference out to the declaring scope, whose own flags are not tested: a
        // variable used directly in its function crosses nothing. Not meeting the declaring scope
        // means the semantic data is inconsistent, hence the panic.
        std::optional<ScopeId> scope = rec.scope;
        while (scope && *scope != declaring) {
            if (s.scope_flags(*scope) & kCrossing) return true;
            scope = s.scope_parent(*scope);
        }
        if (!scope) panic("reference in a different scope?");
        NodeId node = rec.node;
        // Scopes alone do not show this case: a field initialiser runs when an instance is made,
        // not where it is written. So the syntax tree is climbed as well, up to the first node
        // that lies in the declaring scope.
        while (node < nodes.size() && nodes.scopes[node] != declaring) {
            const AstKind kind = nodes.records[node].kind;
            if (kind == AstKind::PropertyDefinition || kind == AstKind::AccessorProperty)
                return true;
            const NodeId parent = nodes.parents[node];
            if (parent == node || parent >= nodes.size()) break;
            node = parent;
        }
        // A class read from inside its own declaration (its span holds all
        // of its nodes and none else: the reference lies below it).
        if (sflags & symbol_flags::Class) {
            const NodeId decl = s.symbol_declaration(symbol);
            if (decl < nodes.size()) {
                // Node 0 is the root, where the climb must stop.
                for (NodeId n = rec.node; n < nodes.size(); n = nodes.parents[n]) {
                    if (n == decl) return true;
                    if (n == 0) break;
                }
            }
        }
        return false;
    });
}

bool CompileContext::is_hoisted_block_function(uint32_t symbol) const {
    using namespace js_semantic;
    const Scoping& s = scoping();
    if (!(s.symbol_flags(symbol) & symbol_flags::Function)) return false;
    const NodeId decl = s.symbol_declaration(symbol);
    const AstNodes& nodes = semantic.nodes;
    if (decl >= nodes.size() || nodes.records[decl].kind != AstKind::Function ||
        !(nodes.records[decl].flags & node_flags::DeclaredFunction))
        return false;
    // The name belongs to an outer scope while the declaration sits in a block, as in `{ function
    // f() {} } f();`. That difference in scope is what marks the function as hoisted out of its
    // block.
    if (nodes.scopes[decl] != s.symbol_scope(symbol)) return true;
    // A function as an `if` branch has the block of its own that the
    // branch stands for.
    const NodeId parent = nodes.parents[decl];
    return parent < nodes.size() && nodes.records[parent].kind == AstKind::IfStatement;
}

namespace {

// The slot when `symbol` (a reference's resolution) is no binding of the
// function's scope or of a scope inside it.
std::optional<uint32_t> function_arguments_slot(const js_semantic::Scoping& s,
                                                const std::optional<ArgumentsSlot>& slot,
                                                uint32_t symbol) {
    // No slot is in use, so the caller has to read the name in the ordinary way.
    if (!slot) return std::nullopt;
    // An unresolved name has no declaration that could shadow the function's own object, so the
    // slot applies.
    if (symbol == js_semantic::kNoId || symbol == js_ast::kUnsetId) return slot->slot;
    // Climbs from the scope that declares the symbol. Meeting the function's scope means the name
    // is declared in the function or deeper, for instance by `let arguments`, and shadows the
    // object. Otherwise the declaration lies outside the function and is itself shadowed by the
    // object, so the slot is right.
    for (std::optional<js_semantic::ScopeId> scope = s.symbol_scope(symbol); scope;
         scope = s.scope_parent(*scope))
        if (*scope == slot->scope) return std::nullopt;
    return slot->slot;
}

}  // namespace

std::optional<uint32_t> CompileContext::arguments_object_slot(uint32_t symbol) const {
    return function_arguments_slot(scoping(), arguments_slot, symbol);
}

std::optional<uint32_t> CompileContext::forwarding_list_slot(uint32_t symbol) const {
    return function_arguments_slot(scoping(), forwarding_slot, symbol);
}

bool CompileContext::scope_reachable_statically(uint32_t from_scope,
                                                std::optional<uint32_t> target) const {
    using namespace js_semantic;
    // Asks whether nothing between the two scopes starts a new frame or looks names up
    // dynamically. Without a target, the top level is the goal. A scope's flags are tested only
    // when the walk leaves it, so a function's own scope is reachable from inside it, but nothing
    // beyond is.
    const Scoping& s = scoping();
    std::optional<ScopeId> scope = from_scope;
    while (scope) {
        if (target && *scope == *target) return true;
        const std::optional<ScopeId> parent = s.scope_parent(*scope);
        if (!target && !parent) return true;  // the top level
        if (s.scope_flags(*scope) &
            (scope_flags::Function | scope_flags::ClassStaticBlock | scope_flags::With))
            return false;
        scope = parent;
    }
    return false;
}

bool CompileContext::binding_site_reachable(uint32_t from_scope, uint32_t target) const {
    using namespace js_semantic;
    // Function boundaries do not stop this walk, unlike the one in scope_reachable_statically, as
    // a site may lie in an enclosing function's environment. Only scopes that can gain names at
    // run time do. The target is compared before its flags, so its own direct eval does no harm.
    const Scoping& s = scoping();
    for (std::optional<ScopeId> scope = from_scope; scope; scope = s.scope_parent(*scope)) {
        if (*scope == target) return true;
        if (s.scope_flags(*scope) & (scope_flags::DirectEval | scope_flags::With)) return false;
    }
    return false;
}

bool CompileContext::global_site_reachable(uint32_t from_scope) const {
    using namespace js_semantic;
    // The walk covers the whole chain, because any scope on the way could hide the global name.
    const Scoping& s = scoping();
    for (std::optional<ScopeId> scope = from_scope; scope; scope = s.scope_parent(*scope)) {
        // A direct eval at the top level declares its vars on the global
        // object, which the site's general path finds.
        const uint16_t flags = s.scope_flags(*scope);
        // Inside a function, `eval("var x")` can create a local x, so a later read of `x` there
        // must not go straight to the global one.
        if ((flags & scope_flags::DirectEval) && !(flags & scope_flags::Top)) return false;
        if (flags & scope_flags::With) return false;
    }
    return true;
}

}  // namespace korva::bytecode
